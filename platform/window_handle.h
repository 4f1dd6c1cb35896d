// An opaque reference to a top-level window of the program (the Qt layer
// passes a QWidget*). The core never looks inside; nullptr means "no window".
#pragma once

namespace platform {
using TWindowHandle = void*;
}  // namespace platform
