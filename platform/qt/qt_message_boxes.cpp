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
    if (QWidget* w = QApplication::activeWindow()) return w;
    return m_main.data();
}

void QtMessageBoxes::warning(const std::string& text, TWindowHandle parent, const std::string& caption)
{
    QWidget* p = parent ? widgetOf(parent) : defaultParent();
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, p);
    box.exec();
}

void QtMessageBoxes::information(const std::string& text, const std::string& caption)
{
    QMessageBox box(QMessageBox::Information, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, defaultParent());
    box.exec();
}

int QtMessageBoxes::confirm(const std::string& text, const std::string& caption, TMsgDlgButtons buttons)
{
    QMessageBox::StandardButtons qb;
    for (const auto& e : kButtons)
        if (buttons & msgButton(e.button)) qb |= e.qt;
    if (!qb) qb = QMessageBox::Ok;
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text), qb,
                    defaultParent());
    int r = box.exec();
    for (const auto& e : kButtons)
        if (r == e.qt) return e.result;
    return mrNone;
}

}  // namespace platform
