// Key and mouse-button state as the core asks for it: whether a virtual key is
// held now, and the modifier and button bits of the current input event.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// Bits of a shift state.
enum : uint32_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };

class IKeyState {
public:
    using Interface = IKeyState;
    virtual ~IKeyState() = default;
    // True while the virtual key (platform/virtual_keys.h) is held down.
    virtual bool isKeyDown(int vk) = 0;
    // The ss... bits at the time of the input event being handled.
    virtual uint32_t shiftState() = 0;
    // True while a toggle key (Caps Lock) is on.
    virtual bool isKeyToggled(int vk)
    {
        (void)vk;
        return false;
    }
};

// The installed implementation (by default every key is up).
IKeyState& keyState();
std::shared_ptr<IKeyState> install(std::shared_ptr<IKeyState> impl);

}  // namespace platform

namespace exUtils {
bool isKeyDown(int vk);
bool isKeyToggled(int vk);
}  // namespace exUtils
