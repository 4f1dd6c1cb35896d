// TSwatchItem: one named colour of the swatch set.
#pragma once

#include <string>

#include "raster/colour.h"

// Fourth byte of a swatch colour: the colour model the colour came from.
enum TSwatchSource : uint8_t { ssRGB = 0, ssHSB = 1, ssGray = 2, ssCMYK = 3 };

constexpr uint8_t swatchSource(TColor32 c) { return uint8_t(c >> 24); }
// B, G, R bytes and the source byte, as a swatch colour holds them.
constexpr TColor32 makeSwatchColor(uint8_t r, uint8_t g, uint8_t b, uint8_t source = ssRGB)
{
    return TColor32(b) | (TColor32(g) << 8) | (TColor32(r) << 16) | (TColor32(source) << 24);
}

class TSwatchItem {
public:
    TSwatchItem() = default;
    TSwatchItem(TColor32 color, std::string name) : FColor(color), FName(std::move(name)) {}

    TColor32 Color() const { return FColor; }
    void setColor(TColor32 c) { FColor = c; }
    const std::string& Name() const { return FName; }
    void setName(const std::string& n) { FName = n; }

private:
    TColor32 FColor = 0;  // bytes B, G, R, source (TSwatchSource)
    std::string FName;
};
