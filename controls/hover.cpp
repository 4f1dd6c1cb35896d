/*
 * Decides whether custom controls react to the mouse and keeps hover states exclusive among
 * siblings. A control accepts the mouse while visible, enabled and not opted out through a dynamic
 * property. Entering or moving over it sends Leave to every sibling widget that is not a window.
 * hoverEnter and hoverLeave refuse while another widget has grabbed the mouse.
 */
#include "controls/hover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace ModCtrls {

namespace {

// Name of the dynamic property written by setNoStdEvents and read by controlAcceptsMouse; an unset
// property reads as false.
const char* const kNoStdEvents = "lorvaneNoStdEvents";

// Another control holds the mouse.
bool captured(const QWidget* control)
{
    const QWidget* grabber = QWidget::mouseGrabber();
    return grabber && grabber != control;
}

void leaveSiblings(QWidget* control)
{
    QWidget* parent = control->parentWidget();
    if (!parent) return;
    const QObjectList children = parent->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        // Top-level windows among the children are skipped, as is the control itself.
        if (!w || w == control || w->isWindow()) continue;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
    }
}

}  // namespace

void setNoStdEvents(QWidget* control, bool on) { control->setProperty(kNoStdEvents, on); }

bool controlAcceptsMouse(const QWidget* control)
{
    return control->isVisible() && control->isEnabled() && !control->property(kNoStdEvents).toBool();
}

bool hoverEnter(QWidget* control)
{
    if (!controlAcceptsMouse(control) || captured(control)) return false;
    leaveSiblings(control);
    return true;
}

bool hoverLeave(const QWidget* control) { return controlAcceptsMouse(control) && !captured(control); }

// Unlike hoverEnter, this does not check for another widget's grab.
bool hoverMouseMove(QWidget* control)
{
    if (!controlAcceptsMouse(control)) return false;
    leaveSiblings(control);
    return true;
}

}  // namespace ModCtrls
