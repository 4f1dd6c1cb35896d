// The screen as far as window placement needs it: the virtual screen's box
// and the outer rectangle of a top-level window.
#pragma once

#include <memory>

#include "platform/window_handle.h"
#include "raster/geometry.h"

namespace platform {

class IScreen {
public:
    using Interface = IScreen;
    virtual ~IScreen() = default;
    // The box covering all screens; a zero size where it is not known.
    virtual sBox virtualScreen() = 0;
    virtual sSize primaryScreenSize() = 0;
    // The window's outer rectangle (frame included); false for no window.
    virtual bool windowRect(TWindowHandle window, sBox& box) = 0;
    // Moves the window's outer top-left corner.
    virtual bool moveWindow(TWindowHandle window, TPoint pos) = 0;
};

// The installed implementation (by default no screen and no windows).
IScreen& screen();
std::shared_ptr<IScreen> install(std::shared_ptr<IScreen> impl);

}  // namespace platform
