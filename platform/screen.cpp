#include "platform/screen.h"

#include "platform/fakes.h"

namespace platform {

namespace {
std::shared_ptr<IScreen>& slot()
{
    static std::shared_ptr<IScreen> p;
    return p;
}
}  // namespace

IScreen& screen()
{
    auto& p = slot();
    if (!p) p = std::make_shared<FakeScreen>();
    return *p;
}

std::shared_ptr<IScreen> install(std::shared_ptr<IScreen> impl)
{
    auto old = std::move(slot());
    slot() = std::move(impl);
    return old;
}

}  // namespace platform
