/*
 * Keeps the installed IScreen in a ServiceSlot, making a FakeScreen on first use when none is
 * installed.
 */
#include "platform/screen.h"

#include "platform/fakes.h"
#include "platform/scoped_install.h"

namespace platform {

IScreen& screen() { return ServiceSlot<IScreen, FakeScreen>::get(); }

std::shared_ptr<IScreen> install(std::shared_ptr<IScreen> impl)
{
    return ServiceSlot<IScreen, FakeScreen>::exchange(std::move(impl));
}

}  // namespace platform
