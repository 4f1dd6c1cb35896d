// The geometric filters: flips, free rotation and scaling (three sampler
// generations), polar coordinates, wave and twirl. Kernels under the core's
// contract (filters/filter_core.h); the last-used values of their units; the
// replay entries of their current and older event codes.
#pragma once

#include <cstdint>

#include "filters/filter_core.h"

namespace Filters4 {

// Multiplies the alpha of tc's pixels in rect (layer coordinates; nullptr:
// the filter rectangle) by the selection weight.
bool maskAlphaOfTC(TMTC* tc, const sFlt4Params* param, const sRect* rect);

bool flipLR(const sFlt4Params* p, const void* obj, int32_t len);
bool flipTB(const sFlt4Params* p, const void* obj, int32_t len);
bool rotate180(const sFlt4Params* p, const void* obj, int32_t len);
// Rotate record (sFltObj2): angle Single, protection byte, sampler flag.
bool rotateV1(const sFlt4Params* p, const void* obj, int32_t len);
bool rotateOld(const sFlt4Params* p, const void* obj, int32_t len);
bool rotate(const sFlt4Params* p, const void* obj, int32_t len);
// Scale record (sFltObj4): width, height (negative: mirrored), protection, flag.
bool scaleV1(const sFlt4Params* p, const void* obj, int32_t len);
bool scaleOld(const sFlt4Params* p, const void* obj, int32_t len);
bool scale(const sFlt4Params* p, const void* obj, int32_t len);
// Target sizes beyond this would overflow the 16.16 half extents.
constexpr int32_t kScaleMaxSize = 65534;

// Polar record (sFltObj2): mode byte (0 to polar, 1 back), protection byte.
bool rectToPolar(const sFlt4Params* p, const void* obj, int32_t len);
bool rectToPolarOld(const sFlt4Params* p, const void* obj, int32_t len);
bool polarToRect(const sFlt4Params* p, const void* obj, int32_t len);
bool polarToRectOld(const sFlt4Params* p, const void* obj, int32_t len);
bool polar(const sFlt4Params* p, const void* obj, int32_t len);
bool polarOld(const sFlt4Params* p, const void* obj, int32_t len);

// Wave record (sFltObj2): counts x, y, strengths x, y, phase Single.
bool waveRect(const sFlt4Params* p, const void* obj, int32_t len, int32_t kind);
bool waveKind0(const sFlt4Params* p, const void* obj, int32_t len);
bool waveKind1(const sFlt4Params* p, const void* obj, int32_t len);
bool wave(const sFlt4Params* p, const void* obj, int32_t len);
// Twirl record (sFltObj2): angle int16 in degrees, sampler byte.
bool twirl(const sFlt4Params* p, const void* obj, int32_t len);

}  // namespace Filters4

// Last-used values of the dialog units (run-time only) and the repeat path's
// records built from them.
namespace Rotate4 {
struct SLast {
    float angle = 0.0f;  // the stored, negated form
    bool preview = true;
};
SLast& last();
bool loadLastParams(sFltObj2& rec, CFlt4Core& core);
}  // namespace Rotate4

namespace Scale4 {
struct SLast {
    float widthPct = 100.0f;  // negative: mirrored
    float heightPct = 100.0f;
    bool keepRatio = true;
    bool preview = true;
};
SLast& last();
bool loadLastParams(sFltObj4& rec, CFlt4Core& core);
}  // namespace Scale4

namespace PolarCoordinates4 {
struct SLast {
    uint8_t mode = 0;
    bool preview = true;
};
SLast& last();
bool loadLastParams(sFltObj2& rec, CFlt4Core& core);
}  // namespace PolarCoordinates4

namespace Wave4 {
struct SLast {
    uint8_t countX = 1, countY = 1, strengthX = 10, strengthY = 10;
    float phase = 0.0f;  // radians
    bool preview = true;
};
SLast& last();
bool loadLastParams(sFltObj2& rec, CFlt4Core& core);
}  // namespace Wave4

namespace Twirl4 {
struct SLast {
    int16_t angle = 50;
    bool preview = true;
};
SLast& last();
bool loadLastParams(sFltObj2& rec, CFlt4Core& core);
}  // namespace Twirl4

namespace fltGeometry {
// Every unit above back to its start values.
void resetLast();
}  // namespace fltGeometry
