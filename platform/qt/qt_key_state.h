// Key and button state from Qt: modifiers and mouse buttons as Qt reports
// them; other keys tracked from the key events the application sees (the
// window system offers no query of arbitrary keys). Tracked keys are
// forgotten when the application loses the focus, since their releases go
// elsewhere. Caps Lock flips with each press of its key and is read again
// from the case of every typed letter (it may have changed elsewhere).
#pragma once

#include <QObject>
#include <set>

#include "platform/key_state.h"

namespace platform {

class QtKeyState : public QObject, public IKeyState {
public:
    // Watches the application's key events from now on.
    QtKeyState();
    ~QtKeyState() override;

    bool isKeyDown(int vk) override;
    uint32_t shiftState() override;
    bool isKeyToggled(int vk) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::set<int> m_down;
    bool m_capsLock = false;
};

}  // namespace platform
