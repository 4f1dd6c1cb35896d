/*
 * QtProgressDlg places three labels and a bar at fixed spots and keeps a progress model; each step
 * change goes through the model, and showModel copies its percent to the bar and its text to the
 * third label. QtProgressDlgOpener::open wraps a new dialog in a file-local Window that forwards
 * the TProgressDlg calls and deletes the dialog, then sets the caption and both messages before
 * start shows it.
 */
#include "platform/qt/qt_progress_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace platform {

QtProgressDlg::QtProgressDlg(QWidget* owner, QString versionCaption)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_versionCaption(std::move(versionCaption)),
      m_label1(new QLabel(this)),
      m_label2(new QLabel(this)),
      m_label3(new QLabel(this)),
      m_bar(new QProgressBar(this))
{
    setWindowTitle(QString::fromUtf8(zbRes::loadStr(zbStr::S_PROGRESS_CAPTION)));
    // The labels start at x 16 and are 240 wide; the bar covers 16..221, and the percent label
    // covers 224..256, so 16 pixels are left on the right.
    setFixedSize(272, 88);
    m_label1->setGeometry(16, 8, 240, 16);
    m_label2->setGeometry(16, 30, 240, 16);
    m_bar->setGeometry(16, 56, 205, 16);
    // The range is 0..100 because the bar is given the model's percent, not its raw step.
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_label3->setGeometry(224, 56, 32, 16);
    m_label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setModal(false);
}

void QtProgressDlg::setCaption(const QString& text)
{
    if (!text.isEmpty())
        setWindowTitle(text);
    else
        setWindowTitle(m_versionCaption.isEmpty() ? QApplication::applicationName() : m_versionCaption);
}

void QtProgressDlg::setMsg1(const std::string& text)
{
    m_label1->setText(QString::fromStdString(text));
    // repaint draws at once, while update would wait for the event loop to run.
    m_label1->repaint();
}

void QtProgressDlg::setMsg2(const std::string& text)
{
    m_label2->setText(QString::fromStdString(text));
    m_label2->repaint();
}

void QtProgressDlg::start(int32_t steps, int32_t value)
{
    reset(steps, value);
    // The dialog's centre is moved onto the owner's centre; without a parent it stays where Qt
    // placed it.
    if (QWidget* o = parentWidget()) move(o->geometry().center() - rect().center());
    show();
    repaint();
}

void QtProgressDlg::reset(int32_t steps, int32_t value)
{
    m_model.reset(steps, value);
    showModel();
}

int32_t QtProgressDlg::setStep(int32_t v)
{
    m_model.setStep(v);
    showModel();
    return m_model.getPercent();
}

void QtProgressDlg::showModel()
{
    m_bar->setValue(m_model.getPercent());
    m_label3->setText(QString::fromStdString(m_model.percentText()));
    m_bar->repaint();
    m_label3->repaint();
}

namespace {

class Window : public progDlg::TProgressDlg {
public:
    Window(QWidget* owner, const std::string& caption) : dlg(new QtProgressDlg(owner, QString::fromStdString(caption))) {}
    ~Window() override { delete dlg; }
    void incStep(int32_t n) override { dlg->incStep(n); }
    void setMsg2(const std::string& msg) override { dlg->setMsg2(msg); }
    void reset(int32_t steps, int32_t value) override { dlg->reset(steps, value); }
    QtProgressDlg* dlg;
};

}  // namespace

std::unique_ptr<progDlg::TProgressDlg> QtProgressDlgOpener::open(int32_t steps, const std::string& title,
                                                                 const std::string& msg)
{
    // A destroyed owner gives a null parent through QPointer, and the empty caption set next makes
    // the title show the version caption.
    auto w = std::make_unique<Window>(m_owner.data(), m_versionCaption);
    w->dlg->setCaption(QString());
    w->dlg->setMsg1(title);
    w->dlg->setMsg2(msg);
    w->dlg->start(steps, 0);
    return w;
}

}  // namespace platform
