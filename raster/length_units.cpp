/*
 * Converts lengths between pixels and physical units through inches: pixel values scale by the
 * resolution, the others by the kPerInch table. The range helpers reuse convertUnit on the fixed
 * pixel limits.
 */
#include "raster/length_units.h"

#include <algorithm>

namespace zBUnit {

namespace {

// How many of each unit make an inch (pixels go through the resolution).
constexpr long double kPerInch[] = {0.0L, 1.0L, 2.54L, 25.4L};

}  // namespace

const char* unitShortName(TUnitType unit)
{
    static const char* const kNames[] = {"px", "in", "cm", "mm", "%"};
    return unit <= utpercent ? kNames[unit] : "";
}

float convertUnit(TUnitType from, TUnitType to, float value, float resolution)
{
    // Per cent or any higher unit value returns the value unchanged; kPerInch has no entry for
    // them.
    if (from == to || from >= utpercent || to >= utpercent) return value;
    const long double d = resolution;
    const long double v = value;
    // Example: 300 px at 150 pixels per inch in cm is 2.54 * 300 / 150 = 5.08.
    if (from == utpixel) return static_cast<float>(kPerInch[to] * v / d);
    if (to == utpixel) return static_cast<float>(v * d / kPerInch[from]);
    if (from == utinch) return static_cast<float>(kPerInch[to] * v);
    if (to == utinch) return static_cast<float>(v / kPerInch[from]);
    // Only cm and mm are left here: cm to mm multiplies by 10, mm to cm divides.
    return static_cast<float>(from == utcm ? v * 10.0L : v / 10.0L);
}

void getSizeRange(float& minimum, float& maximum, TUnitType unit, float resolution)
{
    minimum = convertUnit(utpixel, unit, static_cast<float>(kMinSidePixels), resolution);
    maximum = convertUnit(utpixel, unit, static_cast<float>(kMaxSidePixels), resolution);
}

void getResolutionRange(float& minimum, float& maximum, float lengthInch)
{
    minimum = kMinResolution;
    maximum = kMaxResolution;
    // A length of zero or less keeps the full 72 .. 600 range.
    if (lengthInch <= 0.0f) return;
    // Example: for 2 inches, 8 / 2 = 4 is raised to 72 and 10000 / 2 = 5000 is lowered to 600.
    minimum = std::max(kMinResolution, static_cast<float>(kMinSidePixels / static_cast<long double>(lengthInch)));
    maximum = std::min(kMaxResolution, static_cast<float>(kMaxSidePixels / static_cast<long double>(lengthInch)));
}

}  // namespace zBUnit
