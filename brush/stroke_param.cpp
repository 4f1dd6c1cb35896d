/*
 * Converts the packed stroke record's integer fields to and from float scales and brings records
 * from outside into range. Getters divide by a fixed scale: per mille for opacity and spacing, per
 * cent for the pressure gamma. Setters scale the float up, truncate it, store the result and
 * report whether the stored value differs. normalizeStrokeParam clamps a copy of the fields in
 * place and compares the result with a snapshot it took first.
 */
#include "brush/stroke_param.h"

#include "brush/nib_math.h"

namespace {

// Fields of the packed record may be misaligned: they are read and written
// by value, never bound to references.
bool changed(int32_t before, int32_t after) { return before != after; }

// When v lies inside lo..hi it is returned unchanged, so values in range survive a clamp.
int32_t clampValue(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

void initStrokeParam(SStrokeParam& p)
{
    p.enbPrsRadius = 0;
    p.enbPrsOpaque = 0;
    // Defaults: 1000 is fully opaque, a gamma of 100 is linear, and a spacing of 100 is a tenth of
    // the radius.
    p.opaque = 1000;
    p.prsGamma = 100;
    p.spacing = 100;
    p.everyFreqR = 0;
    p.highDensityR = 0;
    p.smooth = 1;
    p.interpolateType = iptBSpline;
    p.startDist = 10;
    p.endDist = 10;
    p.strokeVersion = 0;
}

float getOpaqueSingle(const SStrokeParam& p) { return static_cast<float>(p.opaque) / 1000.0f; }

int32_t getOpaque(const SStrokeParam& p) { return p.opaque; }

// Products are formed in double and truncated, so 0.7f (just below 0.7) gives 699.
bool setOpaqueSingle(SStrokeParam& p, float v)
{
    const int32_t before = p.opaque;
    p.opaque = nibMath::truncGuard(double(v) * 1000.0);
    return changed(before, p.opaque);
}

float getPrsGammaSingle(const SStrokeParam& p) { return static_cast<float>(p.prsGamma) / 100.0f; }

bool setPrsGamma(SStrokeParam& p, int32_t n)
{
    const int32_t before = p.prsGamma;
    p.prsGamma = n;
    return changed(before, n);
}

bool setPrsGammaSingle(SStrokeParam& p, float v) { return setPrsGamma(p, nibMath::truncGuard(double(v) * 100.0)); }

float getSpacingSingle(const SStrokeParam& p) { return static_cast<float>(p.spacing) / 1000.0f; }

bool setSpacingPercent(SStrokeParam& p, int32_t n)
{
    const int32_t before = p.spacing;
    // Clamping happens in whole per cent and the result is scaled to per mille, so it always lands
    // on a step of 10. For example, 0 stores 10 and 7000 stores 65530.
    p.spacing = clampValue(n, kMinStrokeSpacing / 10, kMaxStrokeSpacing / 10) * 10;
    return changed(before, p.spacing);
}

bool setSpacingSingle(SStrokeParam& p, float v)
{
    // Adding 0.5 rounds a positive fraction to the nearest per cent. For example, 0.25 gives 25.5,
    // truncates to 25 and stores 250.
    return setSpacingPercent(p, nibMath::truncGuard(double(v) * 100.0 + 0.5));
}

bool normalizeStrokeParam(SStrokeParam& p)
{
    // Taking the whole-record snapshot first lets each field be compared by value afterwards,
    // because packed fields cannot be bound to references.
    const SStrokeParam before = p;
    p.enbPrsRadius = p.enbPrsRadius ? 1 : 0;
    p.enbPrsOpaque = p.enbPrsOpaque ? 1 : 0;
    p.opaque = clampValue(p.opaque, 0, 1000);
    p.spacing = clampValue(p.spacing, kMinStrokeSpacing, kMaxStrokeSpacing);
    p.smooth = clampValue(p.smooth, 0, kMaxSmoothLevel);
    // Because the field is unsigned, this one test catches every out-of-range byte, 2 to 255.
    if (p.interpolateType >= iptMaxNum) p.interpolateType = iptBSpline;
    // Only the fields that normalizeStrokeParam touches are compared.
    return before.enbPrsRadius != p.enbPrsRadius || before.enbPrsOpaque != p.enbPrsOpaque ||
           before.opaque != p.opaque || before.spacing != p.spacing || before.smooth != p.smooth ||
           before.interpolateType != p.interpolateType;
}
