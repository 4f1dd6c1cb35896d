#include "controls/application_hooks.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>

namespace Appearance {

namespace {

class MessageFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* receiver, QEvent* event) override;
};

void installFeeds()
{
    static QPointer<MessageFilter> filter;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (filter || !QCoreApplication::instance()) return;
    filter = new MessageFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
    if (app)
        QObject::connect(app, &QGuiApplication::applicationStateChanged, filter,
                         [](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive) return;
                             const TNotifyEvent handler = applicationOnDeactivate();
                             if (handler) handler(QCoreApplication::instance());
                         });
}

bool MessageFilter::eventFilter(QObject* receiver, QEvent* event)
{
    bool handled = false;
    if (event->type() == QEvent::Shortcut || event->type() == QEvent::ShortcutOverride) {
        // A copy: the handler may replace itself while it runs.
        const TShortCutEvent shortCut = applicationOnShortCut();
        if (shortCut) shortCut(event, handled);
        if (handled) {
            // An accepted override makes the key an ordinary key press, so no short-cut fires.
            event->accept();
            return event->type() == QEvent::Shortcut;
        }
    }
    const TMessageEvent handler = applicationOnMessage();
    if (handler) handler(receiver, event, handled);
    return handled;
}

}  // namespace

TMessageEvent& applicationOnMessage()
{
    static TMessageEvent slot;
    installFeeds();
    return slot;
}

TShortCutEvent& applicationOnShortCut()
{
    static TShortCutEvent slot;
    installFeeds();
    return slot;
}

TNotifyEvent& applicationOnDeactivate()
{
    static TNotifyEvent slot;
    installFeeds();
    return slot;
}

}  // namespace Appearance
