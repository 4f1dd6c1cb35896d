// The application's handlers: slots that see every event the application
// delivers (before its receiver does), every short-cut before it fires, and
// the application losing activation. Whoever installs a handler keeps the
// previous one and puts it back when done, so that handlers chain and can be
// borrowed and restored.
//
// What feeds them also splits the hints of two pieces ("short|long") that
// the controls carry as tool tips: the tool tip shows the short piece, and
// the long one goes out as a status-tip event (which the message handler
// sees) when the pointer enters a widget or that widget's hint changes.
#pragma once

#include <functional>

class QEvent;
class QObject;

namespace Appearance {

// (receiver, event, Handled): setting Handled stops the event.
using TMessageEvent = std::function<void(QObject* receiver, QEvent* event, bool& Handled)>;
// (key event, Handled): setting Handled keeps the short-cut from firing.
using TShortCutEvent = std::function<void(QEvent* event, bool& Handled)>;
// (Sender): the application stopped being the active one.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// The slots. The first call of any installs what feeds them on the running
// application (a no-op until an application exists).
TMessageEvent& applicationOnMessage();
TShortCutEvent& applicationOnShortCut();
TNotifyEvent& applicationOnDeactivate();

}  // namespace Appearance
