// The hover tests of the owner-drawn controls: whether a control takes the
// mouse at all, and whether it may enter or leave its hover state now (not
// while some window holds the mouse capture). Entering tells the control's
// siblings that the mouse left them, so a quick move between neighbours
// never leaves two of them hot.
#pragma once

class QWidget;

namespace ModCtrls {

// Read-only controls set this so that they ignore the mouse.
void setNoStdEvents(QWidget* control, bool on);
bool controlAcceptsMouse(const QWidget* control);
bool hoverEnter(QWidget* control);
bool hoverLeave(const QWidget* control);
bool hoverMouseMove(QWidget* control);

}  // namespace ModCtrls
