// The older wave (event 35; sFltObj6 of Singles: strength x, strength y,
// count x, count y, phase) and twirl (event 33; sFltObj4: angle in turns,
// circle byte, centre x and y as fractions of the layer image), replay only,
// and the plain bilinear sampler they read through.
#pragma once

#include <cstdint>

#include "filters/filter_core.h"

namespace Filters2 {
bool oldWaveValid(const sFltObj6& rec);
bool oldTwistValid(const sFltObj4& rec);
bool wave(const sFlt4Params* p, const void* obj, int32_t len);
bool twist(const sFlt4Params* p, const void* obj, int32_t len);
}  // namespace Filters2

namespace FilterUtil {
// v modulo n in 0 .. n - 1 for any sign (n > 0).
int32_t wrapMod(int64_t v, int32_t n);
// The plain (not alpha-weighted) bilinear average at 16.16 (fx, fy) with
// 8-bit fractions; wrap folds the points into the image, otherwise points
// outside drop out (all outside: 0).
uint32_t sampleBilinearTC(const TMTC& img, int64_t fx, int64_t fy, bool wrap);
}  // namespace FilterUtil
