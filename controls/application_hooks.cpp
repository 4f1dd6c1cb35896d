#include "controls/application_hooks.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace Appearance {

namespace {

class MessageFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        bool handled = false;
        // A copy: the handler may replace itself while it runs.
        const TMessageEvent handler = applicationOnMessage();
        if (handler) handler(receiver, event, handled);
        return handled;
    }
};

}  // namespace

TMessageEvent& applicationOnMessage()
{
    static TMessageEvent slot;
    static QPointer<MessageFilter> filter;
    if (!filter && QCoreApplication::instance()) {
        filter = new MessageFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
    return slot;
}

}  // namespace Appearance
