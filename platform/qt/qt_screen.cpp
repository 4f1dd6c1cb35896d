/*
 * Answers screen queries from Qt's primary screen, and measures or moves top-level widgets found
 * by casting the window handle back to a QWidget pointer.
 */
#include "platform/qt/qt_screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform {

sBox QtScreen::virtualScreen()
{
    QScreen* s = QGuiApplication::primaryScreen();
    // With no primary screen, both the box and the size come back empty (0 x 0).
    if (!s) return {};
    QRect r = s->virtualGeometry();
    sBox b;
    b.x = r.x();
    b.y = r.y();
    b.w = r.width();
    b.h = r.height();
    return b;
}

sSize QtScreen::primaryScreenSize()
{
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return {0, 0};
    return {s->size().width(), s->size().height()};
}

bool QtScreen::windowRect(TWindowHandle window, sBox& box)
{
    QWidget* w = widgetOf(window);
    if (!w) return false;
    // frameGeometry includes the window frame, which is the same origin that move uses for a
    // top-level widget.
    QRect r = w->frameGeometry();
    box.x = r.x();
    box.y = r.y();
    box.w = r.width();
    box.h = r.height();
    return true;
}

bool QtScreen::moveWindow(TWindowHandle window, TPoint pos)
{
    QWidget* w = widgetOf(window);
    if (!w) return false;
    w->move(pos.x, pos.y);  // top-level widgets move by their frame
    return true;
}

}  // namespace platform
