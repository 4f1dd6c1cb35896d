// The older gaussian blur (event 32; sFltObj2: sigma as a Single) and emboss
// (event 34; sFltObj2: light angle in radians, height in pixels, Singles),
// replay only. Both read the untouched copy of the layer.
#pragma once

#include "filters/filter_core.h"

namespace Filters2 {
bool oldGaussValid(const sFltObj2& rec);
bool oldEmbossValid(const sFltObj2& rec);
bool gaussianBlur(const sFlt4Params* p, const void* obj, int32_t len);
bool emboss(const sFlt4Params* p, const void* obj, int32_t len);
}  // namespace Filters2
