#include "controls/application_hooks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QWidget>

namespace Appearance {

namespace {

class MessageFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* receiver, QEvent* event) override;
};

// Hints of two pieces, "short|long": the tool tip shows the short piece,
// the status line the long one (the whole hint when it has no bar). The
// long piece goes out as a status-tip event whenever the pointer enters a
// widget or the widget under it changes its hint; the nearest widget with a
// hint, up to its window, gives it.
QString s_statusHint;

void sendLongHint(QWidget* w)
{
    QString hint;
    for (const QWidget* h = w; h && hint.isEmpty(); h = h->isWindow() ? nullptr : h->parentWidget())
        hint = h->toolTip();
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    const QString text = bar < 0 ? hint : hint.mid(bar + 1);
    if (text == s_statusHint) return;
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(w, &tip);
}

// True when the event was a tool tip shown here.
bool twoPieceHint(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        s_statusHint = static_cast<QStatusTipEvent*>(event)->tip();
        return false;
    }
    if (!receiver->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(receiver);
    switch (event->type()) {
    case QEvent::Enter: sendLongHint(w); return false;
    case QEvent::ToolTipChange:
        if (w->underMouse()) sendLongHint(w);
        return false;
    case QEvent::ToolTip: {
        const QString hint = w->toolTip();
        const qsizetype bar = hint.indexOf(QLatin1Char('|'));
        if (bar < 0) return false;
        if (bar == 0) QToolTip::hideText();
        else QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint.left(bar), w);
        return true;
    }
    default: return false;
    }
}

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
    if (twoPieceHint(receiver, event)) return true;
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
