#include "platform/key_state.h"

#include "platform/fakes.h"

namespace platform {

namespace {
std::shared_ptr<IKeyState>& slot()
{
    static std::shared_ptr<IKeyState> p;
    return p;
}
}  // namespace

IKeyState& keyState()
{
    auto& p = slot();
    if (!p) p = std::make_shared<FakeKeyState>();
    return *p;
}

std::shared_ptr<IKeyState> install(std::shared_ptr<IKeyState> impl)
{
    auto old = std::move(slot());
    slot() = std::move(impl);
    return old;
}

}  // namespace platform

namespace exUtils {
bool isKeyDown(int vk) { return platform::keyState().isKeyDown(vk); }
}  // namespace exUtils
