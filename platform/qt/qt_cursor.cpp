/*
 * Maps the program's cursor ids onto Qt shapes and keeps at most one override cursor of its own on
 * Qt's stack, tracked by m_active. A zero-delay timer pops that override once control returns to
 * the event loop.
 */
#include "platform/qt/qt_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace platform {

namespace {
struct CursorEntry {
    int id;
    Qt::CursorShape shape;
};
constexpr CursorEntry kCursors[] = {
    {IDC_ARROW, Qt::ArrowCursor},         {IDC_IBEAM, Qt::IBeamCursor},       {IDC_WAIT, Qt::WaitCursor},
    {IDC_CROSS, Qt::CrossCursor},         {IDC_UPARROW, Qt::UpArrowCursor},   {IDC_SIZENWSE, Qt::SizeFDiagCursor},
    {IDC_SIZENESW, Qt::SizeBDiagCursor},  {IDC_SIZEWE, Qt::SizeHorCursor},    {IDC_SIZENS, Qt::SizeVerCursor},
    {IDC_SIZEALL, Qt::SizeAllCursor},     {IDC_NO, Qt::ForbiddenCursor},      {IDC_HAND, Qt::PointingHandCursor},
    {IDC_APPSTARTING, Qt::BusyCursor},    {IDC_HELP, Qt::WhatsThisCursor},
};
}  // namespace

QtCursor::~QtCursor()
{
    if (m_active && QGuiApplication::instance()) QGuiApplication::restoreOverrideCursor();
}

void QtCursor::restore()
{
    m_restorePending = false;
    if (!m_active) return;
    QGuiApplication::restoreOverrideCursor();
    m_active = false;
}

void QtCursor::setCursorById(int id)
{
    if (!QGuiApplication::instance()) return;
    // The arrow needs no override: dropping ours brings back each widget's own cursor.
    if (id == IDC_ARROW) {
        restore();
        return;
    }
    Qt::CursorShape shape = Qt::ArrowCursor;
    for (const auto& e : kCursors)
        if (e.id == id) shape = e.shape;
    // Changing rather than pushing keeps one stack entry, so a single restoreOverrideCursor undoes
    // any number of calls in a row.
    if (m_active) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        m_active = true;
    }
    // One timer per burst of calls; restore clears the flag, so the first call after the loop runs
    // arms a new timer.
    if (!m_restorePending) {
        m_restorePending = true;
        QTimer::singleShot(0, this, [this] { restore(); });
    }
}

}  // namespace platform
