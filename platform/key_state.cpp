/*
 * Hands out the key state from a service slot whose default is FakeKeyState; install swaps in
 * another implementation, and the exUtils helpers forward each query to whatever is installed.
 */
#include "platform/key_state.h"

#include "platform/fakes.h"
#include "platform/scoped_install.h"

namespace platform {

IKeyState& keyState() { return ServiceSlot<IKeyState, FakeKeyState>::get(); }

std::shared_ptr<IKeyState> install(std::shared_ptr<IKeyState> impl)
{
    return ServiceSlot<IKeyState, FakeKeyState>::exchange(std::move(impl));
}

}  // namespace platform

namespace exUtils {
bool isKeyDown(int vk) { return platform::keyState().isKeyDown(vk); }
bool isKeyToggled(int vk) { return platform::keyState().isKeyToggled(vk); }
}  // namespace exUtils
