/*
 * Answers key and button queries in the program's virtual-key codes. Modifiers and mouse buttons
 * come from Qt's own state; other keys come from a set kept by an application-wide event filter
 * installed in the constructor, and Caps Lock comes from a flag that the same filter updates. Keys
 * pressed before the filter was installed are not in the set.
 */
#include "platform/qt/qt_key_state.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include "platform/qt/qt_virtual_keys.h"
#include "platform/virtual_keys.h"

namespace platform {

QtKeyState::QtKeyState()
{
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

QtKeyState::~QtKeyState()
{
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool QtKeyState::isKeyDown(int vk)
{
    switch (vk) {
    // queryKeyboardModifiers asks the window system at the time of the call rather than relying on
    // the last event.
    case VK_SHIFT: return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    case VK_CONTROL: return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    case VK_MENU: return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    case VK_LBUTTON: return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    case VK_RBUTTON: return QGuiApplication::mouseButtons().testFlag(Qt::RightButton);
    case VK_MBUTTON: return QGuiApplication::mouseButtons().testFlag(Qt::MiddleButton);
    default: return m_down.count(vk) != 0;
    }
}

bool QtKeyState::isKeyToggled(int vk) { return vk == VK_CAPITAL && m_capsLock; }

uint32_t QtKeyState::shiftState()
{
    // Unlike isKeyDown, this reads the modifiers as of the last event Qt processed, without a
    // fresh query.
    Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
    Qt::MouseButtons b = QGuiApplication::mouseButtons();
    uint32_t s = 0;
    if (m.testFlag(Qt::ShiftModifier)) s |= ssShift;
    if (m.testFlag(Qt::AltModifier)) s |= ssAlt;
    if (m.testFlag(Qt::ControlModifier)) s |= ssCtrl;
    if (b.testFlag(Qt::LeftButton)) s |= ssLeft;
    if (b.testFlag(Qt::RightButton)) s |= ssRight;
    if (b.testFlag(Qt::MiddleButton)) s |= ssMiddle;
    return s;
}

bool QtKeyState::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        // Repeats are skipped, so repeated release-and-press pairs never drop a held key from the
        // set.
        if (k->isAutoRepeat()) break;
        int vk = qtKeyToVirtualKey(k->key(), k->modifiers());
        // Keys that map to no virtual-key code (0) are not tracked.
        if (!vk) break;
        if (event->type() == QEvent::KeyPress) {
            // The filter sees a key once for each widget it climbs through: only the first counts.
            if (vk == VK_CAPITAL && !m_down.count(vk)) m_capsLock = !m_capsLock;
            const QString t = k->text();
            // A letter typed shows the lock: upper case without Shift, or lower case with it.
            if (vk >= 'A' && vk <= 'Z' && t.size() == 1 && t[0].isLetter())
                m_capsLock = t[0].isUpper() != k->modifiers().testFlag(Qt::ShiftModifier);
        }
        if (event->type() == QEvent::KeyPress) m_down.insert(vk);
        else m_down.erase(vk);
        break;
    }
    case QEvent::ApplicationDeactivate: m_down.clear(); break;
    default: break;
    }
    // The event is never consumed; the filter only watches.
    return QObject::eventFilter(watched, event);
}

}  // namespace platform
