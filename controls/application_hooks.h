// The application's message handler: one slot that sees every event the
// application delivers, before its receiver does. Whoever installs a handler
// keeps the previous one, calls it from its own, and puts it back when done,
// so that handlers chain and can be borrowed and restored.
#pragma once

#include <functional>

class QEvent;
class QObject;

namespace Appearance {

// (receiver, event, Handled): setting Handled stops the event.
using TMessageEvent = std::function<void(QObject* receiver, QEvent* event, bool& Handled)>;

// The slot. The first call installs the filter on the running application
// that feeds it (a no-op until an application exists).
TMessageEvent& applicationOnMessage();

}  // namespace Appearance
