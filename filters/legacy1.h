// The first kernel generation, replay only: the vertical three-tap sharpens
// (events 8, 9), the 3x3 sharpen with an amount (event 10), grayscale (20)
// and posterize (21). They read the untouched copy of the layer, limited at
// its edges, or the layer pixel itself, and put the colour keeping alpha.
#pragma once

#include "filters/filter_core.h"

namespace Filters {
// Vertical three-tap filters (no record).
bool sharpen(const sFlt4Params* p, const void* obj, int32_t len);
bool sharpenMore(const sFlt4Params* p, const void* obj, int32_t len);
// Luminance as grey (no record); pixels of alpha 0 are left.
bool grayscale(const sFlt4Params* p, const void* obj, int32_t len);
// sFltObj2, data0: levels 2 .. 254.
bool posterize(const sFlt4Params* p, const void* obj, int32_t len);
// sFltObj6, data0 .. data4: inMin, mid, inMax, outMin, outMax, each 0 .. 255,
// with no step dividing by zero.
bool oldLevelsValid(const sFltObj6& rec);
bool levels(const sFlt4Params* p, const void* obj, int32_t len);
// sFltObj2: contrast, brightness, each -100 .. 100.
bool oldBrightnessContrastValid(const sFltObj2& rec);
bool brightnessContrast(const sFlt4Params* p, const void* obj, int32_t len);
// sFltObj4: hue in degrees (-3600 .. 3600), saturation and lightness
// (-100 .. 100). Saturation 0 still scales by 255 / 256.
bool oldHueSaturationValid(const sFltObj4& rec);
bool hueSaturation(const sFlt4Params* p, const void* obj, int32_t len);
// sFltObj2: amount 0 .. 1000, monochrome when data1 is not 0; seeded with 0.
bool oldNoiseValid(const sFltObj2& rec);
bool noise(const sFlt4Params* p, const void* obj, int32_t len);
// sFltObj2, data0: cell size 2 .. 1024, cells aligned to the layer's origin.
bool oldMosaicValid(const sFltObj2& rec);
bool mosaic(const sFlt4Params* p, const void* obj, int32_t len);
// sFltObj2: distance 1 .. 1000 pixels (integer), angle in radians (Single).
bool oldMotionValid(const sFltObj2& rec);
bool motionBlur(const sFlt4Params* p, const void* obj, int32_t len);
// sFltObj4: amount 1 .. 1000 (integer), centre x and y in layer pixels.
bool oldRadialValid(const sFltObj4& rec);
bool radialBlur(const sFlt4Params* p, const void* obj, int32_t len);
}  // namespace Filters

namespace Filters2 {
// (1 - amount)^3 * 15.9 + 4.1.
double sharpenWeight(float amount);
bool oldSharpenValid(const sFltObj2& rec);
// sFltObj2, data0: amount (Single); 0 or below changes nothing.
bool sharpenCustom(const sFlt4Params* p, const void* obj, int32_t len);
}  // namespace Filters2
