#include "platform/qt/qt_message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/qt/qt_screen.h"

namespace platform {

namespace {
struct ButtonEntry {
    TMsgDlgBtn button;
    QMessageBox::StandardButton qt;
    int result;
};
constexpr ButtonEntry kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},         {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},            {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},   {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
};
}  // namespace

QWidget* QtMessageBoxes::defaultParent() const
{
    // A modal dialog (a filter dialog, stay-on-top) owns every box raised
    // while it runs: the window manager may have handed the activation to
    // the main window after a file chooser closed, and a box owned by that
    // would open under the dialog, out of reach.
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    if (QWidget* w = QApplication::activeWindow()) return w;
    return m_main.data();
}

namespace {
// A box over a stay-on-top window stays on top too, so that it is never
// stacked below its own owner.
void keepAboveOwner(QMessageBox& box, const QWidget* owner)
{
    if (owner && owner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}
}  // namespace

void QtMessageBoxes::warning(const std::string& text, TWindowHandle parent, const std::string& caption)
{
    QWidget* p = parent ? widgetOf(parent) : defaultParent();
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, p);
    keepAboveOwner(box, p);
    box.exec();
}

void QtMessageBoxes::information(const std::string& text, const std::string& caption)
{
    QWidget* p = defaultParent();
    QMessageBox box(QMessageBox::Information, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, p);
    keepAboveOwner(box, p);
    box.exec();
}

int QtMessageBoxes::confirm(const std::string& text, const std::string& caption, TMsgDlgButtons buttons)
{
    QMessageBox::StandardButtons qb;
    for (const auto& e : kButtons)
        if (buttons & msgButton(e.button)) qb |= e.qt;
    if (!qb) qb = QMessageBox::Ok;
    QWidget* p = defaultParent();
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text), qb, p);
    keepAboveOwner(box, p);
    int r = box.exec();
    for (const auto& e : kButtons)
        if (r == e.qt) return e.result;
    return mrNone;
}

}  // namespace platform
