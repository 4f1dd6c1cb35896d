// The colour value that the colour controls and the program's colour-choosing
// code exchange: one colour held at once as RGB, HSV and HSL (three floats
// each, 0..1, hues in radians and never normalised: every reader wraps a
// hue itself), plus the colour space it was last shown or picked in.
// TColorManager holds one such value for one control and keeps the three
// models in step; it clamps nothing (the controls clamp what they write).
// Nothing shares a manager between two live controls.
#pragma once

#include <cstdint>
#include <functional>

#include "raster/colour.h"

struct TRGBSingle {
    float r, g, b;
};
struct THSVSingle {
    float h, s, v;
};
struct THSLSingle {
    float h, s, l;
};

// The component order (main, second, third) of each space is in
// colorSpaceComponents; the main one is the bar or slider of a picker.
enum TColorPickerSpace : uint8_t { cpRGB, cpGRB, cpBRG, cpHSV, cpSHV, cpVHS, cpHSL, cpSHL, cpLHS };
constexpr int kColorPickerSpaceCount = 9;

// Bit n for space n.
typedef uint16_t TColorPickerSpaces;
constexpr TColorPickerSpaces colorSpaceBit(TColorPickerSpace s) { return TColorPickerSpaces(1u << s); }
constexpr bool colorSpaceIn(TColorPickerSpace s, TColorPickerSpaces set) { return (set >> s) & 1u; }

enum TColorFamily : uint8_t { cfRGB, cfHSV, cfHSL };
constexpr TColorFamily colorFamily(TColorPickerSpace s) { return TColorFamily(s / 3); }

// Which of the family's natural (r, g, b) / (h, s, v) / (h, s, l) components
// are the main, second and third of a space.
struct TColorSpaceComponents {
    uint8_t main, second, third;
};
extern const TColorSpaceComponents colorSpaceComponents[kColorPickerSpaceCount];

// In memory with natural alignment; a stored form is the 37-byte packed
// record (space, then the nine floats), written and read field by field.
struct TColorPickerValue {
    TColorPickerSpace space;
    TRGBSingle rgb;
    THSVSingle hsv;
    THSLSingle hsl;
};

class TColorManager {
public:
    using TNotifyEvent = std::function<void(TColorManager* Sender)>;

    TColorManager() = default;
    ~TColorManager() { OnChange = nullptr; }
    TColorManager(const TColorManager&) = delete;
    TColorManager& operator=(const TColorManager&) = delete;

    // Each setter does nothing for the stored triple, else sets its model,
    // recomputes the other two and fires OnChange once. HSV and HSL keep the
    // hue that was given even where RGB determines none (greys).
    void SetRGB(const TRGBSingle& Value);
    void SetHSV(const THSVSingle& Value);
    void SetHSL(const THSLSingle& Value);
    TRGBSingle GetRGB() const { return FRGB; }
    THSVSingle GetHSV() const { return FHSV; }
    THSLSingle GetHSL() const { return FHSL; }
    // The components in the family's natural order; AType picks the family
    // only. A space outside 0..8 does nothing.
    void SetValues(float AC0, float AC1, float AC2, TColorPickerSpace AType);
    // Silent assignment of a whole value, models copied as they are.
    void SetValue(const TColorPickerValue& Value);
    void GetValue(TColorPickerValue& Value) const;
    TColorPickerValue Value() const
    {
        TColorPickerValue v;
        GetValue(v);
        return v;
    }
    TColorPickerSpace Space() const { return FSpace; }
    // The RGB model as a pixel; its alpha byte means nothing.
    TColor32 GetColor32() const;
    void DoChange();

    TNotifyEvent OnChange;

private:
    TColorPickerSpace FSpace = cpRGB;
    TRGBSingle FRGB{0, 0, 0};
    THSVSingle FHSV{0, 0, 0};
    THSLSingle FHSL{0, 0, 0};
};

namespace ColPicks {

// 0 equal, 1 only the spaces differ, 2 a float differs (no tolerance).
int IsEqualPickerColor(const TColorPickerValue& Col1, const TColorPickerValue& Col2);
// One component 0..1 as a byte, Trunc(c * 255 + 0.5).
uint8_t componentByte(float c);
TColor32 pickerColorAsColor32(const TColorPickerValue& Value, uint8_t Alpha);
void rgbToPickerColor(const TRGBSingle& RGB, TColorPickerValue& Value);
// The pixel's alpha is ignored.
void color32ToPickerColor(TColor32 Color, TColorPickerValue& Value);
TColorPickerValue pickerColorFromRGB(float r, float g, float b);

}  // namespace ColPicks
