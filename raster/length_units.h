// Lengths in pixels, inches, centimetres and millimetres at a resolution in
// pixels per inch, and the size and resolution limits the document dialogs
// enforce (a side of 8 to 10000 pixels, 72 to 600 pixels per inch).
// Per cent is a unit of the dialogs only: it has no conversion here.
#pragma once

#include <cstdint>

enum TUnitType : std::uint8_t { utpixel = 0, utinch = 1, utcm = 2, utmm = 3, utpercent = 4 };

namespace zBUnit {

inline constexpr int kMinSidePixels = 8;
inline constexpr int kMaxSidePixels = 10000;
inline constexpr float kMinResolution = 72.0f;
inline constexpr float kMaxResolution = 600.0f;

// "px", "in", "cm", "mm", "%".
const char* unitShortName(TUnitType unit);

// value converted from one unit to another at resolution (pixels per inch),
// worked out in extended precision and rounded to single precision. Per cent
// (either side) gives the value unchanged.
float convertUnit(TUnitType from, TUnitType to, float value, float resolution);

// 8 and 10000 pixels expressed in unit at resolution.
void getSizeRange(float& minimum, float& maximum, TUnitType unit, float resolution);

// The resolutions that keep a side of lengthInch between 8 and 10000 pixels,
// within 72 .. 600.
void getResolutionRange(float& minimum, float& maximum, float lengthInch);

}  // namespace zBUnit
