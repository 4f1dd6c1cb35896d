/*
 * Defines the tables that mode_tables.h declares and answers every lookup from them. The per-mode
 * parameter sets are assembled at compile time from bit groups. Each lookup first takes its
 * argument's low seven bits. Forward lookups then index a table directly, so their rows must
 * follow the enumeration order. Reverse lookups scan a table and return the first matching row, so
 * row order decides ties. Values outside a table get the header's "none" answers. Render
 * attributes go to a paint mode and back through subRenderMode and bits 0 and 4 of renderType.
 */
#include "brush/mode_tables.h"

#include <algorithm>
#include <cmath>

#include "brush/pen_shape.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace modedef2 {

namespace {

// ORs together the bit of each listed type; for example {ppDensity, ppRadius} gives bit 2 | bit 14
// = 0x4004. Because it is constexpr, every parameter set below is fixed at compile time.
constexpr TPaintParamTypes bits(std::initializer_list<TPaintParamType> list)
{
    TPaintParamTypes s = 0;
    for (TPaintParamType t : list) s |= ppBit(t);
    return s;
}

// Supported by every mode.
constexpr TPaintParamTypes kBase = bits({ppDensity, ppPrsGamma, ppPrsRadius, ppRadius, ppMinRadius});
constexpr TPaintParamTypes kEffect1 = ppBit(ppEffect1);
constexpr TPaintParamTypes kEffects = bits({ppEffect1, ppEffect2, ppEffect3});
constexpr TPaintParamTypes kLevel4 =
    kBase | bits({ppItemName, ppUserIcon, ppSpace, ppPrsDensity, ppUseGradient, ppUseTone, ppAspect, ppRotation,
                  ppAirMap, ppFlat, ppAdd, ppShapeImage, ppDigitize});
// Level 5 supports everything level 4 does, plus the interpolation type and the smoothing level.
constexpr TPaintParamTypes kLevel5 = kLevel4 | bits({ppInterpolateType, ppSmoothLevel});
// The first-generation burn and dodge modes share this one set.
constexpr TPaintParamTypes kBurnDodge1 = kBase | bits({ppSpace, ppEffect1, ppPrsDensity, ppUseTone, ppAirMap});

// The argument as the stored forms give it: its low seven bits.
constexpr int low7(int v) { return v & 0x7F; }

// Tests v >= 0 before the cast to size_t, so a negative kind such as the one
// paintModeToPenMethodType computes is rejected rather than wrapped.
template <std::size_t N>
constexpr bool inTable(int v)
{
    return v >= 0 && std::size_t(v) < N;
}

}  // namespace

// modeInfo indexes this table by the masked mode, so row n must describe mode n.
constexpr std::array<SPaintModeInfo, zbPaintModeCount> tblPaintModeInfo = {{
    {pmPencil1, pl2, DM_PEN, pamtNo, kBase | bits({ppPrsDensity, ppUseGradient, ppUseTone})},
    {pmEraser1, pl2, DM_ERASE, pamtNo, kBase | bits({ppPrsDensity, ppSmoothEdge})},
    {pmWaterColor1, pl2, DM_WC, pamtNo,
     kBase | kEffects | bits({ppPrsDensity, ppUseGradient, ppUseTone, ppSmoothEdge})},
    {pmAirBrush1, pl2, DM_AIRBRUSH, pamt2,
     kBase | bits({ppSpace, ppPrsDensity, ppUseGradient, ppUseTone, ppAirMap})},
    {pmBlur1, pl2, DM_BLUR, pamtNo, kBase | kEffect1 | ppBit(ppUseTone)},
    {pmBlur2, pl1, DM_BLUR2, pamtNo, kBase | kEffect1},
    {pmFingerTip1, pl2, DM_RUBPEN, pamt2, kBase | bits({ppSpace, ppPrsDensity, ppUseTone, ppAirMap})},
    {pmBurn1, pl2, DM_DARKEN, pamt2, kBurnDodge1},
    {pmDodge1, pl2, DM_LIGHTEN, pamt2, kBurnDodge1},
    {pmPencil4, pl4, DM_PEN, pamt4, kLevel4},
    {pmEraser4, pl4, DM_ERASE, pamt4, kLevel4},
    {pmWaterColor4, pl4, DM_WC, pamt4, kLevel4 | kEffects},
    {pmAirBrush4, pl4, DM_AIRBRUSH, pamt4, kLevel4},
    {pmBlur4, pl4, DM_BLUR, pamt4, kLevel4 | kEffect1},
    {pmFingerTip4, pl4, DM_RUBPEN, pamt4, kLevel4},
    {pmSpread4, pl4, DM_RUBPEN, pamt4, kLevel4},
    {pmBurn4, pl4, DM_DARKEN, pamt4, kLevel4 | kEffect1},
    {pmDodge4, pl4, DM_LIGHTEN, pamt4, kLevel4 | kEffect1},
    {pmPencil5, pl5, DM_PEN, pamt4, kLevel5},
    {pmEraser5, pl5, DM_ERASE, pamt4, kLevel5},
    {pmWaterColor5, pl5, DM_WC, pamt4, kLevel5 | kEffects},
    {pmAirBrush5, pl5, DM_AIRBRUSH, pamt4, kLevel5},
}};

// Indexed by TBlendMode in blendModeToLayerMode and scanned by layer mode in the reverse
// direction, which relies on each layer mode appearing once.
constexpr std::array<SBlendModeRow, zbBlendModeCount> tblBlendMode = {{
    {bmStandard, LM_STD},
    {bmLighten, LM_LIGHT},
    {bmScreen, LM_SCR},
    {bmDodge, LM_DODGE},
    {bmDodgeLinear, LM_ADD},
    {bmDarken, LM_DARK},
    {bmMultiple, LM_MUL},
    {bmBurn, LM_BURN},
    {bmBurnLinear, LM_SUBNEG},
    {bmBurnLinearNega, LM_SUB},
    {bmOverlay, LM_OVLY},
    {bmSoftlight, LM_SOFTLIGHT},
    {bmHardlight, LM_HARDLIGHT},
    {bmVividlight, LM_VIVIDLIGHT},
    {bmLinearlight, LM_LINEARLIGHT},
    {bmPinlight, LM_PINLIGHT},
    {bmDifference, LM_DIF},
    {bmExclusion, LM_EXCLUSION},
    {bmHue, LM_HUE},
    {bmSaturation, LM_SATURATION},
    {bmColor, LM_COLOR},
    {bmLuminosity, LM_LUMINOSITY},
}};

// The old engines know no gamma or square profile and take their flat one;
// the newer engines draw pamFlat as a circle (flat and add do the rest).
constexpr std::array<SAirMapRow, zbPaintAirMapCount> tblAirMap = {{
    {pamLinear, ABMAP_LINEAR, GMAP_LINEAR},
    {pamGamma, ABMAP_FLAT90, GMAP_GAMMA},
    {pamFlat, ABMAP_FLAT90, GMAP_CIRCLE},
    {pamCircle, ABMAP_CIRCLE, GMAP_CIRCLE},
    {pamSquare, ABMAP_FLAT90, GMAP_SQUARE},
    {pamRoundTop, ABMAP_ROUNDTOP, GMAP_ROUNDTOP},
    {pamPinTop, ABMAP_PINTOP, GMAP_PINTOP},
    {pamNo, noAirMap, noGradeMap},
}};

// Bit 0 of the render type sends the pencils' dabs to the flow alpha; bit 4
// marks the fifth generation.
constexpr std::array<SRenderAttrRow, zbPenMethodTypeCount> tblRenderAttr = {{
    {pmPencil4, PRMODE_Std, 0, 1},
    {pmEraser4, PRMODE_Erase, 0, 0},
    {pmWaterColor4, PRMODE_WC, 0, 0},
    {pmAirBrush4, PRMODE_Std, 0, 0},
    {pmBlur4, PRMODE_Blur, 0, 0},
    {pmFingerTip4, PRMODE_RubDouble, 0, 0},
    {pmSpread4, PRMODE_RubSingle, 0, 0},
    {pmBurn4, PRMODE_GammaL, 0, 0},
    {pmDodge4, PRMODE_GammaL, 1, 0},
    {pmPencil5, PRMODE_Std, 0, 17},
    {pmEraser5, PRMODE_Erase, 0, 16},
    {pmWaterColor5, PRMODE_WC, 0, 16},
    {pmAirBrush5, PRMODE_Std, 0, 16},
}};

namespace {

// Old pen kind -> its first-generation mode and draw mode.
struct SOldPenRow {
    TPenParamZB2Type kind;
    TPaintMode paintMode;
    TDrawMode drawMode;
};
// Indexed by the old pen kind, so its rows follow TPenParamZB2Type. It is scanned by paint mode
// and by draw mode for the reverse lookups. pmBlur2 and DM_BLUR2 have no row here, so their
// callers handle them first.
constexpr std::array<SOldPenRow, zbPenParamZB2TypeCount> tblOldPen = {{
    {pp2Pencil, pmPencil1, DM_PEN},
    {pp2Eraser, pmEraser1, DM_ERASE},
    {pp2WaterColor, pmWaterColor1, DM_WC},
    {pp2AirBrush, pmAirBrush1, DM_AIRBRUSH},
    {pp2Blur, pmBlur1, DM_BLUR},
    {pp2FingerTip, pmFingerTip1, DM_RUBPEN},
    {pp2Burn, pmBurn1, DM_DARKEN},
    {pp2Dodge, pmDodge1, DM_LIGHTEN},
}};

// Subtracting this from a level-4 or level-5 mode gives its pen-method kind: pmPencil4 gives 0 and
// pmAirBrush5 gives 12, as the assert checks.
constexpr int kFirstPenMethodMode = pmPencil4;
static_assert(pmAirBrush5 - kFirstPenMethodMode == pmtAirBrush5);

// Effect captions by mode; modes not listed read "効果" in all three slots.
struct SEffectCaptionRow {
    TPaintMode paintMode;
    int editor[3];
    int palette[3];
};
constexpr int kWcEditor[3] = {zbStr::S_EFFECT_WC_SPREAD, zbStr::S_EFFECT_WC_BLUR, zbStr::S_EFFECT_WC_REACH};
constexpr int kWcPalette[3] = {zbStr::S_EFFECT_WC_SPREAD, zbStr::S_EFFECT_WC_BLUR, zbStr::S_EFFECT_WC_REACH_LONG};
// Scanned linearly by effectCaptionId; a mode with no row gets S_EFFECT for all three slots.
constexpr SEffectCaptionRow tblEffectCaption[] = {
    {pmWaterColor1, {kWcEditor[0], kWcEditor[1], kWcEditor[2]}, {kWcPalette[0], kWcPalette[1], kWcPalette[2]}},
    {pmWaterColor4, {kWcEditor[0], kWcEditor[1], kWcEditor[2]}, {kWcPalette[0], kWcPalette[1], kWcPalette[2]}},
    // The editor never gave the newest watercolour its captions.
    {pmWaterColor5,
     {zbStr::S_EFFECT, zbStr::S_EFFECT, zbStr::S_EFFECT},
     {kWcPalette[0], kWcPalette[1], kWcPalette[2]}},
#define ZB_SAME(pm, a, b, c) {pm, {a, b, c}, {a, b, c}}
    ZB_SAME(pmBlur1, zbStr::S_EFFECT_BLUR_STRENGTH, zbStr::S_EFFECT_BLUR, zbStr::S_EFFECT_BLUR),
    ZB_SAME(pmBlur2, zbStr::S_EFFECT_BLUR_STRENGTH, zbStr::S_EFFECT_BLUR, zbStr::S_EFFECT_BLUR),
    ZB_SAME(pmBlur4, zbStr::S_EFFECT_BLUR_STRENGTH, zbStr::S_EFFECT_BLUR, zbStr::S_EFFECT_BLUR),
    ZB_SAME(pmBurn1, zbStr::S_EFFECT_EXPOSURE, zbStr::S_EFFECT_BURN, zbStr::S_EFFECT_BURN),
    ZB_SAME(pmBurn4, zbStr::S_EFFECT_EXPOSURE, zbStr::S_EFFECT_BURN, zbStr::S_EFFECT_BURN),
    ZB_SAME(pmDodge1, zbStr::S_EFFECT_EXPOSURE, zbStr::S_EFFECT_DODGE, zbStr::S_EFFECT_DODGE),
    ZB_SAME(pmDodge4, zbStr::S_EFFECT_EXPOSURE, zbStr::S_EFFECT_DODGE, zbStr::S_EFFECT_DODGE),
#undef ZB_SAME
};

// An index outside 0..2 gets the generic caption. The mode must already be masked by the caller.
int effectCaptionId(int pm, int index, bool palette)
{
    if (index < 0 || index > 2) return zbStr::S_EFFECT;
    for (const SEffectCaptionRow& row : tblEffectCaption)
        if (row.paintMode == pm) return palette ? row.palette[index] : row.editor[index];
    return zbStr::S_EFFECT;
}

// Masks first, so an argument of 0x85 reads as mode 5. A masked value at or beyond
// zbPaintModeCount gets nullptr, which the column lookups below turn into their "none" answers.
const SPaintModeInfo* modeInfo(int pm)
{
    pm = low7(pm);
    return inTable<zbPaintModeCount>(pm) ? &tblPaintModeInfo[pm] : nullptr;
}

// Density curves over t = 0 .. 1.
float curveLinear(float t) { return 1.0f - t; }
// kPower is about 1.737 and is computed once, on the first call. The max keeps pow away from a
// negative base when t is beyond 1.
float curveGamma(float t)
{
    // ln 0.3 / ln 0.5: the curve passes through 0.3 at t = 0.5.
    static const float kPower = float(std::log(0.3) / std::log(0.5));
    return std::pow(std::max(0.0f, 1.0f - t), kPower);
}
// A quarter circle: 1 at the centre and about 0.866 at t = 0.5. The max keeps sqrt from a negative
// argument when t is beyond 1.
float curveCircle(float t) { return std::sqrt(std::max(0.0f, 1.0f - t * t)); }
// 0.75 at t = 0.5.
float curveSquare(float t) { return 1.0f - t * t; }
// Falls from 1 to 0 with a flat slope at both ends; 0.5 at t = 0.5.
float curveRoundTop(float t) { return 2.0f * t * t * t - 3.0f * t * t + 1.0f; }
// Falls steeply right after the centre: at t = 0.5 it gives 1 - sqrt(0.75), about 0.134.
float curvePinTop(float t)
{
    const float u = 1.0f - t;
    return 1.0f - std::sqrt(std::max(0.0f, 1.0f - u * u));
}
float curveFlat(float) { return 1.0f; }

// Indexed by TPaintAirMap. pamFlat and pamNo both get the flat curve, while gamma and square get
// their own curves here.
constexpr Appearance::TMapProc tblAirMapProc[zbPaintAirMapCount] = {
    curveLinear, curveGamma, curveFlat, curveCircle, curveSquare, curveRoundTop, curvePinTop, curveFlat,
};

}  // namespace

TPaintLevel paintModeToPaintLevel(int pm)
{
    const SPaintModeInfo* row = modeInfo(pm);
    return row ? row->level : noPaintLevel;
}

TDrawMode paintModeToDrawMode(int pm)
{
    const SPaintModeInfo* row = modeInfo(pm);
    return row ? row->drawMode : noDrawMode;
}

TPaintAirMapType paintModeToPaintAirMapType(int pm)
{
    const SPaintModeInfo* row = modeInfo(pm);
    return row ? row->airMapType : pamtNo;
}

TPaintParamTypes paintModeSupportParams(int pm)
{
    const SPaintModeInfo* row = modeInfo(pm);
    return row ? row->params : 0;
}

bool isOldPaintLevel(int level)
{
    level = low7(level);
    return level == pl1 || level == pl2;
}

// At pl4 and pl5 the kind indexes tblRenderAttr, whose paintMode column gives the mode. A masked
// level that is none of the four generations gives none.
TPaintMode penKindToPaintMode(int level, int penMethodType, int penParamZB2Type)
{
    level = low7(level);
    if (level == pl1 || level == pl2) {
        const int kind = low7(penParamZB2Type);
        return inTable<zbPenParamZB2TypeCount>(kind) ? tblOldPen[kind].paintMode : mode::noPaintMode;
    }
    if (level == pl4 || level == pl5) {
        const int kind = low7(penMethodType);
        return inTable<zbPenMethodTypeCount>(kind) ? tblRenderAttr[kind].paintMode : mode::noPaintMode;
    }
    return mode::noPaintMode;
}

// pmBlur2 is tested first because tblOldPen has no row for it. Level-4 and level-5 modes match no
// row and fall through to none.
TPenParamZB2Type paintModeToPenParamZB2Type(int pm)
{
    pm = low7(pm);
    if (pm == pmBlur2) return pp2Blur;
    for (const SOldPenRow& row : tblOldPen)
        if (row.paintMode == pm) return row.kind;
    return noPenParamZB2Type;
}

TDrawMode penParamZB2TypeToDrawMode(int kind)
{
    kind = low7(kind);
    return inTable<zbPenParamZB2TypeCount>(kind) ? tblOldPen[kind].drawMode : noDrawMode;
}

// For the first generations the subtraction goes negative, and masked values past pmAirBrush5
// exceed 12; inTable rejects both.
TPenMethodType paintModeToPenMethodType(int pm)
{
    const int kind = low7(pm) - kFirstPenMethodMode;
    return inTable<zbPenMethodTypeCount>(kind) ? TPenMethodType(kind) : noPenMethodType;
}

// The record is cleared first, so a refused mode leaves it zeroed. The kind can index
// tblRenderAttr directly because its rows follow TPenMethodType.
bool paintModeToRenderAttr(int pm, SPenRenderAttr& attr)
{
    attr = SPenRenderAttr{};
    const TPenMethodType kind = paintModeToPenMethodType(pm);
    if (kind == noPenMethodType) return false;
    const SRenderAttrRow& row = tblRenderAttr[kind];
    attr.renderMode = row.renderMode;
    attr.subRenderMode = row.subRenderMode;
    attr.renderType = row.renderType;
    return true;
}

// Bit 4 of renderType tells level 5. Only the standard, watercolour and eraser modes have level-5
// modes, so the other cases ignore that bit. For the standard mode, bit 0 separates pencil from
// airbrush: the pencil5 row's 17 (16 | 1) gives pmPencil5, and its 16 would give pmAirBrush5. For
// PRMODE_GammaL, dodge's subRenderMode of 1 is what separates it from burn.
TPaintMode renderAttrToPaintMode(const SPenRenderAttr& attr)
{
    const bool level5 = (attr.renderType & 16) != 0;
    switch (attr.renderMode) {
    case PRMODE_Std:
        if (attr.renderType & 1) return level5 ? pmPencil5 : pmPencil4;
        return level5 ? pmAirBrush5 : pmAirBrush4;
    case PRMODE_WC: return level5 ? pmWaterColor5 : pmWaterColor4;
    case PRMODE_Erase: return level5 ? pmEraser5 : pmEraser4;
    case PRMODE_Blur: return pmBlur4;
    case PRMODE_RubSingle: return pmSpread4;
    case PRMODE_RubDouble: return pmFingerTip4;
    case PRMODE_GammaL: return attr.subRenderMode != 0 ? pmDodge4 : pmBurn4;
    default: return mode::noPaintMode;
    }
}

// pm is written only when a mode is found.
bool getPenMethodPaintMode(TPaintMode& pm, const SPenRenderAttr& attr)
{
    const TPaintMode found = renderAttrToPaintMode(attr);
    if (found == mode::noPaintMode) return false;
    pm = found;
    return true;
}

// Passes through the paint mode, so it inherits both the level-5 bit handling and the subtraction
// above.
TPenMethodType penMethodToPenMethodType(const SPenRenderAttr& attr)
{
    const TPaintMode pm = renderAttrToPaintMode(attr);
    return pm == mode::noPaintMode ? noPenMethodType : paintModeToPenMethodType(pm);
}

// DM_BLUR2 is tested first because tblOldPen lacks it. Any other draw mode takes the first row
// with that draw mode, so DM_BLUR gives pmBlur1.
bool drawModeToPaintMode(int dm, TPaintMode& pm)
{
    dm = low7(dm);
    if (dm == DM_BLUR2) {
        pm = pmBlur2;
        return true;
    }
    for (const SOldPenRow& row : tblOldPen)
        if (row.drawMode == dm) {
            pm = row.paintMode;
            return true;
        }
    return false;
}

TLayerMode blendModeToLayerMode(int bm)
{
    bm = low7(bm);
    return inTable<zbBlendModeCount>(bm) ? tblBlendMode[bm].layerMode : noLayerMode;
}

// Returns the first row with this layer mode; with the one-to-one table that is the only one.
TBlendMode layerModeToBlendMode(int lm)
{
    lm = low7(lm);
    for (const SBlendModeRow& row : tblBlendMode)
        if (row.layerMode == lm) return row.blendMode;
    return noBlendMode;
}

// Stays empty when the blend mode is out of range, because getLayerModeName is never called then.
std::string getBlendModeName(int bm)
{
    std::string name;
    const TLayerMode lm = blendModeToLayerMode(bm);
    if (lm != noLayerMode) getLayerModeName(lm, name);
    return name;
}

eAirMap paintAirMapToAirMap(int pam)
{
    pam = low7(pam);
    return inTable<zbPaintAirMapCount>(pam) ? tblAirMap[pam].airMap : noAirMap;
}

TPaintAirMap airMapToPaintAirMap(int am)
{
    // ABMAP_FLAT90 reads back as the flat profile; gamma and square only fold into it.
    am = low7(am);
    // Among the ABMAP_FLAT90 rows (gamma, flat and square), only pamFlat passes the filter. The
    // pamNo row holds 255, which a value masked to at most 127 never equals, so pamNo comes only
    // from the fallback below.
    for (const SAirMapRow& row : tblAirMap)
        if (row.airMap == am && row.paintAirMap != pamGamma && row.paintAirMap != pamSquare) return row.paintAirMap;
    return pamNo;
}

eGradeMap paintAirMapToGradeMap(int pam)
{
    pam = low7(pam);
    return inTable<zbPaintAirMapCount>(pam) ? tblAirMap[pam].gradeMap : noGradeMap;
}

TPaintAirMap gradeMapToPaintAirMap(int gm)
{
    // GMAP_CIRCLE reads back as the circle; pamFlat only folds into it.
    gm = low7(gm);
    // Both pamFlat and pamCircle carry GMAP_CIRCLE, and skipping pamFlat makes the circle the
    // answer.
    for (const SAirMapRow& row : tblAirMap)
        if (row.gradeMap == gm && row.paintAirMap != pamFlat) return row.paintAirMap;
    return pamNo;
}

Appearance::TMapProc getAirMapProc(int pam)
{
    pam = low7(pam);
    // Out-of-range profiles get curveFlat rather than nullptr, so callers always receive a
    // callable curve.
    return inTable<zbPaintAirMapCount>(pam) ? tblAirMapProc[pam] : curveFlat;
}

const TMTC* getDefaultToolIcon(int pm)
{
    // Spread shares DM_RUBPEN with the finger tip, so it is tested before the draw-mode lookup,
    // which would give the finger-tip icon.
    if (low7(pm) == pmSpread4) return penShp::getDefaultSpreadIcon(0);
    const TDrawMode dm = paintModeToDrawMode(pm);
    return dm == noDrawMode ? nullptr : penShp::getDefaultIcon(dm);
}

void getShapeImageScaleRange(float& min, float& max, const sSize& size)
{
    // By value: size may be a member of a packed record, which a reference
    // (std::min's) must not bind to.
    const int32_t w = size.x, h = size.y;
    const int32_t s = std::min(w, h);
    const int32_t l = std::max(w, h);
    // Example: for a 200 x 50 image, s = 50, so min = max(4/50, 0.01) = 0.08, and l = 200, so max
    // = min(512/200, 5) = 2.56. A side of 0 or less gives the limits 0.01 and 5.
    min = s <= 0 ? 0.01f : std::max(4.0f / float(s), 0.01f);
    max = l <= 0 ? 5.0f : std::min(512.0f / float(l), 5.0f);
}

// Uses the editor column of tblEffectCaption and writes the loaded text into caption.
void getEffectCaption(int pm, int index, std::string& caption)
{
    caption = zbRes::loadString(effectCaptionId(low7(pm), index, false));
}

std::string getPaletteEffectCaption(int pm, int index)
{
    // Uses the palette column, which differs for watercolour (longer third caption) and for
    // pmWaterColor5 (real captions instead of S_EFFECT).
    return zbRes::loadString(effectCaptionId(low7(pm), index, true));
}

}  // namespace modedef2
