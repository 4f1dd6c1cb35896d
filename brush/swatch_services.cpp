/*
 * Finds and replaces the shell services through a platform::ServiceSlot that defaults to
 * MemorySwatchServices; install returns the implementation it replaced.
 */
#include "brush/swatch_services.h"

#include "platform/scoped_install.h"

namespace Swatch {

ISwatchServices& swatchServices() { return platform::ServiceSlot<ISwatchServices, MemorySwatchServices>::get(); }

std::shared_ptr<ISwatchServices> install(std::shared_ptr<ISwatchServices> impl)
{
    return platform::ServiceSlot<ISwatchServices, MemorySwatchServices>::exchange(std::move(impl));
}

}  // namespace Swatch
