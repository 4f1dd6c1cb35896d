/*
 * TColorManager holds one colour in RGB, HSV and HSL at once, plus a space tag. Each of SetRGB,
 * SetHSV and SetHSL stores the triple given, derives the other two from it and fires OnChange,
 * unless the triple is unchanged; SetValue copies a whole TColorPickerValue without firing. The
 * ColPicks helpers compare picker values, turn components into bytes and build picker values from
 * RGB components or a TColor32.
 */
#include "controls/color_model.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "raster/appearance_math.h"

using namespace Appearance;

// Each row is a permutation of 0, 1 and 2, and the same three patterns repeat for each of the
// three families.
const TColorSpaceComponents colorSpaceComponents[kColorPickerSpaceCount] = {
    {0, 1, 2}, {1, 0, 2}, {2, 0, 1},  // RGB, GRB, BRG
    {0, 1, 2}, {1, 0, 2}, {2, 0, 1},  // HSV, SHV, VHS
    {0, 1, 2}, {1, 0, 2}, {2, 0, 1},  // HSL, SHL, LHS
};

void TColorManager::SetRGB(const TRGBSingle& V)
{
    // Exact float comparison: setting the same triple again fires nothing. None of the setters
    // touches FSpace.
    if (V.r == FRGB.r && V.g == FRGB.g && V.b == FRGB.b) return;
    FRGB = V;
    rgbToHSV(FHSV.h, FHSV.s, FHSV.v, V.r, V.g, V.b);
    rgbToHSL(FHSL.h, FHSL.s, FHSL.l, V.r, V.g, V.b);
    DoChange();
}

void TColorManager::SetHSV(const THSVSingle& V)
{
    if (V.h == FHSV.h && V.s == FHSV.s && V.v == FHSV.v) return;
    FHSV = V;
    hsvToRGBSingle(FRGB.r, FRGB.g, FRGB.b, V.h, V.s, V.v);
    rgbToHSL(FHSL.h, FHSL.s, FHSL.l, FRGB.r, FRGB.g, FRGB.b);
    // The entered hue is kept, because for a grey (s = 0) RGB yields no hue to derive; this keeps
    // hsv.h and hsl.h equal.
    FHSL.h = V.h;
    DoChange();
}

void TColorManager::SetHSL(const THSLSingle& V)
{
    if (V.h == FHSL.h && V.s == FHSL.s && V.l == FHSL.l) return;
    FHSL = V;
    hslToRGBSingle(FRGB.r, FRGB.g, FRGB.b, V.h, V.s, V.l);
    rgbToHSV(FHSV.h, FHSV.s, FHSV.v, FRGB.r, FRGB.g, FRGB.b);
    // Same hue carry-over as in SetHSV, in the other direction.
    FHSV.h = V.h;
    DoChange();
}

void TColorManager::SetValues(float AC0, float AC1, float AC2, TColorPickerSpace AType)
{
    // A space outside the table is ignored without any change.
    if (uint8_t(AType) >= kColorPickerSpaceCount) return;
    switch (colorFamily(AType)) {
    case cfRGB:
        SetRGB({AC0, AC1, AC2});
        break;
    case cfHSV:
        SetHSV({AC0, AC1, AC2});
        break;
    case cfHSL:
        SetHSL({AC0, AC1, AC2});
        break;
    }
}

void TColorManager::SetValue(const TColorPickerValue& Value)
{
    // A result of 1 changes only the space; a result of 2 replaces all three triples. Neither
    // fires OnChange.
    const int d = ColPicks::IsEqualPickerColor(this->Value(), Value);
    if (d == 0) return;
    FSpace = Value.space;
    if (d == 2) {
        FRGB = Value.rgb;
        FHSV = Value.hsv;
        FHSL = Value.hsl;
    }
}

void TColorManager::GetValue(TColorPickerValue& Value) const
{
    Value.space = FSpace;
    Value.rgb = FRGB;
    Value.hsv = FHSV;
    Value.hsl = FHSL;
}

TColor32 TColorManager::GetColor32() const
{
    // Each component is rounded by componentByte, and the alpha is always 255.
    return color32(ColPicks::componentByte(FRGB.b), ColPicks::componentByte(FRGB.g), ColPicks::componentByte(FRGB.r),
                   255);
}

void TColorManager::DoChange()
{
    if (OnChange) OnChange(this);
}

namespace ColPicks {

namespace {
std::string floatText(float v)
{
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    char buf[32];
    // Fifteen significant digits are enough to show two different floats as different texts.
    std::snprintf(buf, sizeof buf, "%.15g", double(v));
    return buf;
}

// Two lightnesses that cannot be compared (one is no number) are reported
// and count as equal.
bool sameLightness(float l1, float l2)
{
    // A NaN never equals itself, so any NaN lightness leads to the two messages.
    if (!std::isnan(l1) && !std::isnan(l2)) return l1 == l2;
    platform::IMessageBoxes& boxes = platform::messageBoxes();
    boxes.information("EInvalidOp : on IsEqualPickerColor \"Col1.hsl.l <> Col2.hsl.l\"", "");
    boxes.information("Col1.hsl.l = " + floatText(l1) + ", Col2.hsl.l = " + floatText(l2), "");
    return true;
}
}  // namespace

int IsEqualPickerColor(const TColorPickerValue& a, const TColorPickerValue& b)
{
    // sameLightness comes last, so it is reached, and can show its messages, only when every other
    // component is equal.
    if (a.rgb.r != b.rgb.r || a.rgb.g != b.rgb.g || a.rgb.b != b.rgb.b || a.hsv.h != b.hsv.h || a.hsv.s != b.hsv.s ||
        a.hsv.v != b.hsv.v || a.hsl.h != b.hsl.h || a.hsl.s != b.hsl.s || !sameLightness(a.hsl.l, b.hsl.l))
        return 2;
    // 0 means identical, 1 means only the space differs and 2 means a component differs.
    return a.space != b.space ? 1 : 0;
}

uint8_t componentByte(float c)
{
    // Components outside 0..1 (nothing here clamps) still give a byte.
    const float v = c * 255 + 0.5f;
    // c = 0.5 gives 128; NaN gives 0 because !(v > 0) holds for it; c = 1.2 gives 255.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return uint8_t(v);
}

TColor32 pickerColorAsColor32(const TColorPickerValue& Value, uint8_t Alpha)
{
    return color32(componentByte(Value.rgb.b), componentByte(Value.rgb.g), componentByte(Value.rgb.r), Alpha);
}

void rgbToPickerColor(const TRGBSingle& RGB, TColorPickerValue& Value)
{
    THSVSingle hsv;
    THSLSingle hsl;
    rgbToHSV(hsv.h, hsv.s, hsv.v, RGB.r, RGB.g, RGB.b);
    rgbToHSL(hsl.h, hsl.s, hsl.l, RGB.r, RGB.g, RGB.b);
    Value.space = cpRGB;
    Value.rgb = RGB;
    Value.hsv = hsv;
    Value.hsl = hsl;
}

void color32ToPickerColor(TColor32 Color, TColorPickerValue& Value)
{
    // Byte 255 maps to 1 within float rounding, 0 to 0, and 128 to about 0.502. The result's space
    // is cpRGB.
    constexpr long double k = 1.0L / 255;
    rgbToPickerColor({float(red32(Color) * k), float(green32(Color) * k), float(blue32(Color) * k)}, Value);
}

// The returned value has the space cpRGB, with HSV and HSL derived from r, g and b.
TColorPickerValue pickerColorFromRGB(float r, float g, float b)
{
    TColorPickerValue v;
    rgbToPickerColor({r, g, b}, v);
    return v;
}

}  // namespace ColPicks
