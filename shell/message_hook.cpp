// The application's message hook of the main window: keys to the active
// document window's accelerators and then the palette's shortcuts, tablet
// packets to the active window's stroke road, the pen's eraser end, and the
// handlers of activation and hints.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include "brush/tablet.h"
#include "docwindow/draw_window.h"
#include "docwindow/draw_window_keys.h"
#include "docwindow/text_tool.h"
#include "docwindow/transform_window.h"
#include "platform/key_state.h"
#include "platform/qt/qt_virtual_keys.h"
#include "platform/virtual_keys.h"
#include "shell/app_profile.h"
#include "shell/event_commands.h"
#include "shell/main_commands.h"
#include "shell/main_form.h"
#include "shell/main_form_docs.h"
#include "toolpalette/tool_form.h"

namespace {

// The shift state that belongs to the key being handled: its own modifiers,
// not the keyboard's state now (keys pressed while the program was busy
// are handled after their modifiers have been let go).
std::uint32_t shiftStateOf(const QKeyEvent& ke)
{
    std::uint32_t s = 0;
    const Qt::KeyboardModifiers m = ke.modifiers();
    if (m & Qt::ShiftModifier) s |= platform::ssShift;
    if (m & Qt::AltModifier) s |= platform::ssAlt;
    if (m & Qt::ControlModifier) s |= platform::ssCtrl;
    const Qt::MouseButtons b = QGuiApplication::mouseButtons();
    if (b & Qt::LeftButton) s |= platform::ssLeft;
    if (b & Qt::RightButton) s |= platform::ssRight;
    if (b & Qt::MiddleButton) s |= platform::ssMiddle;
    return s;
}

// Exactly a plain edit or a page control: derived classes (the numeric
// edits of the control library) do not hold keys back, except the digits
// they are there to take (a digit typed into a number is not the opacity
// shortcut).
bool isPlainEdit(const QWidget* w) { return w && w->metaObject() == &QLineEdit::staticMetaObject; }
// Keys a number edit types with stay in it: digits, sign, decimal point,
// deleting, and Enter, which commits the edit (in the document it would
// apply a free transform).
bool isNumberEditKey(const QWidget* w, int key)
{
    const bool digit = (key >= '0' && key <= '9') || (key >= 0x60 && key <= 0x69);
    const bool editing = key == VK_OEM_MINUS || key == VK_SUBTRACT || key == VK_OEM_PERIOD || key == VK_DECIMAL ||
                         key == VK_BACK || key == VK_DELETE || key == VK_RETURN;
    return (digit || editing) && qobject_cast<const QLineEdit*>(w) != nullptr;
}
bool isPageControl(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (w->metaObject() == &QTabWidget::staticMetaObject) return true;
    return false;
}

// What the document window's accelerators reach outside the window.
drawKeys::SDrawKeyOps keyOpsOf(TMainForm& m)
{
    drawKeys::SDrawKeyOps ops;
    TToolForm* tool = m.tool();
    ops.isFreeTransform = [tool](TDrawWindow&) {
        return tool->Host.isFreeTransform && tool->Host.isFreeTransform();
    };
    ops.transformEnd = [&m](TDrawWindow& w, bool apply) {
        drawTransform::transformEnd(w, apply);
        m.updateCommands();
    };
    ops.togglePause = [&m](TDrawWindow& w) {
        if (TEventReplay* r = eventCmd::replayOf(&w)) m.outputStatusText(eventCmd::togglePause(*r), stiHint);
    };
    ops.switchWindow = [&m](bool previous) {
        previous ? m.mdiArea()->activatePreviousSubWindow() : m.mdiArea()->activateNextSubWindow();
    };
    ops.closeMain = [&m] { QMetaObject::invokeMethod(&m, &QWidget::close, Qt::QueuedConnection); };
    ops.filterRepeat = [&m] {
        if (QAction* a = m.commands().find("ActFilterRepeat")) a->trigger();
    };
    return ops;
}

// The active document window's accelerators (sys: the Alt keys and F10),
// with the shift state of the key being handled.
bool keyAccelerator(TMainForm& m, int vk, bool repeat, bool sys, std::uint32_t shift)
{
    auto* dw = qobject_cast<TDrawWindow*>(m.activeSubWindow());
    if (!dw) return false;
    const std::uint32_t data = repeat ? drawKeys::kKeyRepeatBit : 0;
    drawKeys::SDrawKeyOps ops = keyOpsOf(m);
    ops.shift = shift;
    return sys ? drawKeys::checkSysKeyAccelarator(*dw, vk, data, ops)
               : drawKeys::checkKeyboardAccelarator(*dw, vk, data, ops);
}

// The input a hooked modal loop takes away from every window but its own.
constexpr QEvent::Type kUserInput[] = {
    QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseMove,
    QEvent::NonClientAreaMouseButtonPress, QEvent::NonClientAreaMouseButtonRelease,
    QEvent::NonClientAreaMouseButtonDblClick, QEvent::NonClientAreaMouseMove, QEvent::Wheel, QEvent::ContextMenu,
    QEvent::KeyPress, QEvent::KeyRelease, QEvent::ShortcutOverride, QEvent::Shortcut, QEvent::InputMethod,
    QEvent::TabletPress, QEvent::TabletMove, QEvent::TabletRelease, QEvent::TouchBegin, QEvent::TouchUpdate,
    QEvent::TouchEnd, QEvent::TouchCancel, QEvent::DragEnter, QEvent::DragMove, QEvent::Drop,
};
bool isUserInput(const QEvent& e)
{
    // A close from the window system (a frame's close box) is input too;
    // the program's own closes are not.
    if (e.type() == QEvent::Close) return e.spontaneous();
    return std::find(std::begin(kUserInput), std::end(kUserInput), e.type()) != std::end(kUserInput);
}

// The widget an event is for: the widget itself, or the top-level widget of
// a window, which sees the window system's input before any of its widgets
// (and before a press moves the keyboard focus or activates a document).
QWidget* widgetOf(QObject* o)
{
    if (o->isWidgetType()) return static_cast<QWidget*>(o);
    if (o->isWindowType())
        for (QWidget* w : QApplication::topLevelWidgets())
            if (static_cast<QObject*>(w->windowHandle()) == o) return w;
    return nullptr;
}

// A press on a window as its widget under the point sees it.
bool forwardToChild(QWidget& top, const QEvent& e, const std::function<bool(QObject*, QEvent*)>& hook)
{
    const QEvent::Type t = e.type();
    if (!hook || (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick))
        return false;
    const auto& me = static_cast<const QMouseEvent&>(e);
    QWidget* child = top.childAt(me.position().toPoint());
    if (!child) return false;
    QMouseEvent local(t, child->mapFrom(&top, me.position()), me.scenePosition(), me.globalPosition(), me.button(),
                      me.buttons(), me.modifiers(), me.pointingDevice());
    return hook(child, &local);
}

}  // namespace

// ---------------------------------------------------------------- hooked modal loops

bool TMainForm::isWindowOrChild(const QObject* parent, const QObject* o)
{
    if (!parent) return false;
    for (; o; o = o->parent())
        if (o == parent) return true;
    return false;
}

bool TMainForm::modalFilter(QObject* receiver, QEvent*, bool& Handled)
{
    // The window handles its own keys, clipboard keys and close box.
    Handled = false;
    const QWidget* w = widgetOf(receiver);
    return isWindowOrChild(formModal, w ? static_cast<const QObject*>(w) : receiver);
}

bool TMainForm::dlgProcessFont(QObject* receiver, QEvent* event, const fptrHookProc& textPos)
{
    bool handled = false;
    if (modalFilter(receiver, event, handled)) return handled;
    // Another window of ours that the window system activated (a click on
    // it) gives the keyboard back: typing and Esc belong to the text window.
    if (event->type() == QEvent::WindowActivate && receiver->isWidgetType() &&
        static_cast<QWidget*>(receiver)->isWindow()) {
        QPointer<QWidget> modal = formModal;
        QTimer::singleShot(0, modal, [modal] {
            if (modal && modal->isVisible() && !modal->isActiveWindow()) modal->activateWindow();
        });
        return false;
    }
    if (!isUserInput(*event)) return false;
    // An open list of the text window follows its own rules.
    if (const auto* font = qobject_cast<const TFontWindow*>(formModal.data()); font && font->isComboDropped())
        return false;
    // A press on the document being written on moves the text.
    QObject* target = receiver;
    if (receiver->isWindowType()) {
        if (QWidget* top = widgetOf(receiver)) {
            forwardToChild(*top, *event, textPos);
            target = top->focusWidget() ? top->focusWidget() : top;
        }
    } else if (textPos && textPos(receiver, event)) {
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* ke = static_cast<const QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Tab) keyDownRoute(target, VK_TAB, ke->isAutoRepeat(), shiftStateOf(*ke));
    }
    return true;
}

// ---------------------------------------------------------------- keys

void TMainForm::appMessage(QObject* receiver, QEvent* event, bool& Handled)
{
    if (!FCreated) return;
    // While a hooked modal loop runs its handler stands in for this one.
    if (bModalLoop) {
        if (hookHandler) Handled = hookHandler(receiver, event);
        return;
    }
    const QEvent::Type t = event->type();
    if (t == QEvent::TabletPress || t == QEvent::TabletMove || t == QEvent::TabletRelease) {
        // With the context open the hook feeds freehand strokes itself: the
        // document's own widgets must not paint the packet a second time.
        if (Ftablet && Ftablet->isOpened() && FTool->FToolSubMode == tskDrawLocus && receiver->isWidgetType()) {
            QMdiSubWindow* dw = activeSubWindow();
            auto* w = static_cast<QWidget*>(receiver);
            if (dw && w != dw && dw->isAncestorOf(w)) {
                event->accept();
                Handled = true;
            }
        }
        return;
    }
    if (t == QEvent::StatusTip) {
        appHint(static_cast<QStatusTipEvent*>(event)->tip());
        return;
    }
    // A short-cut runs only when its command's rule allows it now: the
    // states kept from the last refresh may predate the stroke or selection
    // just made. Asked once per key, before Qt looks the key up.
    if (t == QEvent::ShortcutOverride) {
        const std::uint64_t stamp = static_cast<QKeyEvent*>(event)->timestamp();
        if (!FShortcutAsked || stamp != FShortcutStamp) updateCommands();
        FShortcutAsked = true;
        FShortcutStamp = stamp;
    } else if (t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::Shortcut) {
        FShortcutAsked = false;
    }
    if (t != QEvent::ShortcutOverride && t != QEvent::KeyPress && t != QEvent::KeyRelease) return;
    auto* ke = static_cast<QKeyEvent*>(event);
    if (!receiver->isWidgetType()) return;
    if (t == QEvent::KeyRelease) {
        if (!ke->isAutoRepeat()) keyUpRoute();
        return;
    }
    // A press is routed once: at its short-cut override when there is one,
    // so that the routes see it before the menus' short-cuts; the press that
    // follows takes the same answer.
    if (t == QEvent::KeyPress && FRoutedKey == ke->key()) {
        FRoutedKey = 0;
        Handled = FRoutedHandled;
        return;
    }
    const int vk = platform::qtKeyToVirtualKey(ke->key(), ke->modifiers());
    if (vk == 0) return;
    // The system-key route takes Alt without Ctrl, and F10: Ctrl+Alt
    // combinations are ordinary keys for the accelerators.
    const Qt::KeyboardModifiers mods = ke->modifiers();
    const bool sys = ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)) || vk == VK_F1 + 9;
    const std::uint32_t shift = shiftStateOf(*ke);
    const bool handled = sys ? sysKeyDownRoute(receiver, vk, ke->isAutoRepeat(), shift)
                             : keyDownRoute(receiver, vk, ke->isAutoRepeat(), shift);
    if (t == QEvent::ShortcutOverride) {
        FRoutedKey = ke->key();
        FRoutedHandled = handled;
        if (handled) event->accept();
        Handled = handled;
        return;
    }
    Handled = handled;
}

bool TMainForm::isDocumentTarget(const QObject* target) const
{
    if (!target) return false;
    if (target == this || target == FMdi || target == FMdi->viewport()) return true;
    QMdiSubWindow* dw = activeSubWindow();
    for (const QObject* o = target; o; o = o->parent())
        if (dw && o == dw) return true;
    return false;
}

bool TMainForm::keyDownRoute(QObject* target, int key, bool isRepeat, std::uint32_t modifiers)
{
    if (mainDocs::activeFacts(*this).stroking) return false;
    const bool inDocument = isDocumentTarget(target);
    const auto* w = qobject_cast<const QWidget*>(target);
    if (!inDocument && !(w && FTool->HasWindow(w))) return false;
    const QWidget* focus = QApplication::focusWidget();
    if (!isRepeat) {
        if (isPlainEdit(focus) || isNumberEditKey(focus, key)) return false;
        if (isPageControl(focus) && key == VK_TAB && (modifiers & platform::ssCtrl)) return false;
    }
    bool handled = keyAccelerator(*this, key, isRepeat, false, modifiers);
    if (!handled) handled = FTool->ProcessKey(key, modifiers);
    afterKeyRoute(inDocument, isRepeat);
    return handled;
}

bool TMainForm::sysKeyDownRoute(QObject* target, int key, bool isRepeat, std::uint32_t modifiers)
{
    afterKeyRoute(isDocumentTarget(target), isRepeat);
    bool handled = keyAccelerator(*this, key, isRepeat, true, modifiers);
    if (!handled) handled = FTool->ProcessKey(key, modifiers);
    return handled;
}

bool TMainForm::keyUpRoute()
{
    afterKeyRoute(false, false);
    return false;
}

void TMainForm::afterKeyRoute(bool inDocument, bool repeat)
{
    // The document's cursor follows the keys; its canvas, when the key goes
    // to it, tells it itself.
    const bool canvasGetsIt = inDocument && QApplication::focusWidget() == mainDocs::activeClient(*this);
    if (!repeat && !canvasGetsIt) mainDocs::updateControls(*this);
}

// ---------------------------------------------------------------- tablet

void TMainForm::tabletMessage(const wintab::TTabletMsg& msg)
{
    if (!FCreated) return;
    // A hooked modal loop's handler stands in for the whole hook: no packet paints meanwhile.
    if (bModalLoop) return;
    if (!Ftablet || !Ftablet->isOpened()) return;
    bool gotPacket = false;
    if (!Ftablet->GetPacket(msg, gotPacket)) return;
    const mainDocs::SDocFacts dw = mainDocs::activeFacts(*this);
    // The return from the tail: when the pen leaves, or once the stroke has ended.
    if (m_autoerased && (!Ftablet->m_recognition || (m_stopEraser && dw.exists && !dw.stroking)))
        restoreStylusNib(dw.exists && dw.stroking);
    if (!gotPacket || !dw.exists || dw.sizeMove) return;

    float x = Ftablet->m_packet.X, y = Ftablet->m_packet.Y;
    if (!appProfile().DrawToolMode) {
        // The system coordinates are the cursor's whole pixels.
        x = std::floor(x);
        y = std::floor(y);
    }
    const float pressure = Ftablet->Pressure();
    if (pressure == 0.0f) {
        if (FTool->FToolSubMode == tskDrawLocus) mainDocs::tabletStrokeEnd(*this, x, y);
        if (Ftablet->Altitude() < 0) switchStylusTail();
        mainDocs::setAutoScroll(*this, false);
        return;
    }
    if (!canPaintTablet(x, y)) return;
    mainDocs::tabletPaint(*this, x, y, pressure);
    mainDocs::setAutoScroll(*this, true);
}

bool TMainForm::canPaintTablet(float x, float y)
{
    if (FTool->FToolSubMode != tskDrawLocus) return false;
    const mainDocs::SDocFacts dw = mainDocs::activeFacts(*this);
    if (!dw.exists) return false;
    // A stroke under way goes on, even outside the window.
    if (dw.stroking) return true;
    QMdiSubWindow* sub = activeSubWindow();
    QWidget* client = mainDocs::activeClient(*this);
    if (!sub || !client) return false;
    const QPoint pt(int(std::floor(x)), int(std::floor(y)));
    // The window under the point must be the document window itself...
    QWidget* under = QApplication::widgetAt(pt);
    if (!under || !(under == sub || sub->isAncestorOf(under))) return false;
    // ...while this program's frame is the active window (or its palette,
    // which a click on a tool button activates here)...
    QWidget* active = QApplication::activeWindow();
    if (!isDocumentTarget(active) && !(active && FTool->HasWindow(active))) return false;
    // ...and the point inside its client area.
    return client->rect().contains(client->mapFromGlobal(pt));
}

bool TMainForm::switchStylusTail()
{
    const mainDocs::SDocFacts dw = mainDocs::activeFacts(*this);
    if (!dw.exists || dw.replaying || m_autoerased) return false;
    m_autoerased = true;
    m_stopEraser = false;
    FTool->SetStylus(ssTail);
    return true;
}

bool TMainForm::restoreStylusNib(bool stroking)
{
    if (stroking) {
        m_stopEraser = true;
        return false;
    }
    FTool->SetStylus(ssNib);
    m_autoerased = m_stopEraser = false;
    return true;
}

// ---------------------------------------------------------------- activation, hints

void TMainForm::appActivate()
{
    // An activation while the window is still being built (a box shown
    // meanwhile) waits: the first one comes once it is shown.
    if (!FCreated) return;
    if (firstActivate) doFirstActivate();
    UpdateEnable(true);
    openTablet();
    mainDocs::activateWindow(*this, true);
}

void TMainForm::appDeactivate()
{
    if (!FCreated || firstActivate) return;
    mainDocs::activateWindow(*this, false);
    closeTablet();
}

void TMainForm::appHint(const QString& text) { outputStatusText(text.toStdString(), stiHint); }
