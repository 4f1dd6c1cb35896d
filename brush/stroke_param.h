// The stroke parameters of the two newer engine generations (SStrokeParam):
// pressure switches, opacity, pressure curve, dab spacing, the small-radius
// density switches of the fourth generation and the smoothing and
// interpolation of the newest one. The record is stored with exactly this
// layout in pen-method presets and event packets and copied whole between
// the tool palette, the stroke managers and the event player.
//
// Presets and event streams are outside input: a manager takes a record only
// through normalizeStrokeParam, which keeps every stored value a stroke can
// run with (spacing never 0, smoothing level bounded).
#pragma once

#include <cstdint>

enum eInterpolateType : uint8_t { iptLinear = 0, iptBSpline = 1, iptMaxNum = 2 };

#pragma pack(push, 1)
struct SStrokeParam {
    uint8_t enbPrsRadius;     // Boolean (any non-zero byte): pressure scales the dab radius
    uint8_t enbPrsOpaque;     // Boolean: pressure scales the dab opacity
    int32_t opaque;           // per mille, 1000 = opaque
    int32_t prsGamma;         // pressure exponent in per cent, 100 = linear
    int32_t spacing;          // dab distance in per mille of the radius, steps of 10
    int32_t everyFreqR;       // radius (px) below which generation 4 puts a dab at every step
    int32_t highDensityR;     // radius (px) below which generation 4 halves or thirds its step
    int32_t smooth;           // smoothing level of the newest generation
    uint8_t interpolateType;  // eInterpolateType
    int32_t startDist;        // carried, not read by the managers
    int32_t endDist;          // carried, not read by the managers
    int32_t strokeVersion;    // carried, not read by the managers
};
#pragma pack(pop)

static_assert(sizeof(SStrokeParam) == 39);

typedef SStrokeParam* PStrokeParam;

// Bounds a manager holds its record to.
constexpr int32_t kMinStrokeSpacing = 10;   // per mille: 1 per cent
// The stroke-status records hold the spacing in 16 bits; set in steps of 10.
constexpr int32_t kMaxStrokeSpacing = 65530;
constexpr int32_t kMaxSmoothLevel = 255;    // the event record stores the level in a byte

void initStrokeParam(SStrokeParam& p);

float getOpaqueSingle(const SStrokeParam& p);
int32_t getOpaque(const SStrokeParam& p);
// The setters answer true when the stored value changed.
bool setOpaqueSingle(SStrokeParam& p, float v);

float getPrsGammaSingle(const SStrokeParam& p);
bool setPrsGamma(SStrokeParam& p, int32_t n);
bool setPrsGammaSingle(SStrokeParam& p, float v);

float getSpacingSingle(const SStrokeParam& p);
// n whole per cent; below 1 per cent stores 1 per cent (a spacing of 0 would
// never advance a stroke).
bool setSpacingPercent(SStrokeParam& p, int32_t n);
bool setSpacingSingle(SStrokeParam& p, float v);

// Brings a record from a preset or a stream into the range a stroke can run
// with: spacing kMinStrokeSpacing..kMaxStrokeSpacing, opacity 0..1000,
// smoothing level 0..kMaxSmoothLevel, Booleans 0/1, an unknown interpolation
// type becomes the default. Values in range are kept. Answers true when
// anything had to change.
bool normalizeStrokeParam(SStrokeParam& p);
