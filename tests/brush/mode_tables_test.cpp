/*
 * Checks the brush mode tables against expectations written out by hand rather than derived the
 * way the tables are built. Each test lists one row per enumeration value and, where it can, first
 * asserts that the row count equals the enumeration's count, so adding a value fails the test
 * until a row is written for it. It then runs every conversion in each direction: paint mode to
 * level, draw mode, profile type and parameters; old and new pen kinds to modes; render
 * attributes; blend and layer modes; density profiles and their curves. Values past each
 * enumeration are fed in as well, and must come back as the matching "no" value, a null pointer or
 * the generic caption.
 */
#include "brush/mode_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <ostream>
#include <set>
#include <string>

#include "brush/pen_shape.h"

// The enumerations are bytes; show them as numbers in failure messages.
void PrintTo(TPaintMode v, std::ostream* os) { *os << int(v); }
void PrintTo(TPaintLevel v, std::ostream* os) { *os << int(v); }
void PrintTo(TDrawMode v, std::ostream* os) { *os << int(v); }
void PrintTo(TPenMethodType v, std::ostream* os) { *os << int(v); }
void PrintTo(TPenParamZB2Type v, std::ostream* os) { *os << int(v); }
void PrintTo(TPaintAirMap v, std::ostream* os) { *os << int(v); }
void PrintTo(TPaintAirMapType v, std::ostream* os) { *os << int(v); }
void PrintTo(TBlendMode v, std::ostream* os) { *os << int(v); }
void PrintTo(TLayerMode v, std::ostream* os) { *os << int(v); }
void PrintTo(eAirMap v, std::ostream* os) { *os << int(v); }
void PrintTo(eGradeMap v, std::ostream* os) { *os << int(v); }

namespace {

using namespace modedef2;

// Builds a parameter mask with one bit per listed parameter, using the parameter value as the bit
// index. The 1 is shifted as a TPaintParamTypes rather than an int, so the mask's own width limits
// the bit positions. An empty list gives 0.
TPaintParamTypes set(std::initializer_list<TPaintParamType> l)
{
    TPaintParamTypes s = 0;
    for (TPaintParamType t : l) s |= TPaintParamTypes(1) << t;
    return s;
}

// Level, draw mode, profile choice and parameters of every mode, written out
// from the mode list rather than built the way the table is.
TEST(ModeTables, PerModeTable) {
    // base is the set every mode supports. l4 adds the level-4 parameters to it and l5 adds
    // interpolation and smoothing on top, so every level-5 set contains every level-4 set.
    const TPaintParamTypes base = set({ppDensity, ppPrsGamma, ppPrsRadius, ppRadius, ppMinRadius});
    const TPaintParamTypes l4 = base | set({ppItemName, ppUserIcon, ppSpace, ppPrsDensity, ppUseGradient, ppUseTone,
                                            ppAspect, ppRotation, ppAirMap, ppFlat, ppAdd, ppShapeImage, ppDigitize});
    const TPaintParamTypes l5 = l4 | set({ppInterpolateType, ppSmoothLevel});
    const TPaintParamTypes e123 = set({ppEffect1, ppEffect2, ppEffect3});
    const TPaintParamTypes e1 = set({ppEffect1});
    // The first-generation burn and dodge modes share one parameter set; their level-4 forms add
    // only the first effect to l4.
    const TPaintParamTypes burnDodge1 = base | set({ppSpace, ppEffect1, ppPrsDensity, ppUseTone, ppAirMap});
    struct Row {
        TPaintMode pm;
        TPaintLevel level;
        TDrawMode dm;
        TPaintAirMapType amt;
        TPaintParamTypes params;
    };
    // Twenty-two rows, nine first-generation, nine level-4 and four level-5, keyed by mode value
    // rather than by position, so the order here does not matter.
    const Row rows[] = {
        {pmPencil1, pl2, DM_PEN, pamtNo, base | set({ppPrsDensity, ppUseGradient, ppUseTone})},
        {pmEraser1, pl2, DM_ERASE, pamtNo, base | set({ppPrsDensity, ppSmoothEdge})},
        {pmWaterColor1, pl2, DM_WC, pamtNo, base | e123 | set({ppPrsDensity, ppUseGradient, ppUseTone, ppSmoothEdge})},
        {pmAirBrush1, pl2, DM_AIRBRUSH, pamt2, base | set({ppSpace, ppPrsDensity, ppUseGradient, ppUseTone, ppAirMap})},
        {pmBlur1, pl2, DM_BLUR, pamtNo, base | set({ppEffect1, ppUseTone})},
        {pmBlur2, pl1, DM_BLUR2, pamtNo, base | e1},
        {pmFingerTip1, pl2, DM_RUBPEN, pamt2, base | set({ppSpace, ppPrsDensity, ppUseTone, ppAirMap})},
        {pmBurn1, pl2, DM_DARKEN, pamt2, burnDodge1},
        {pmDodge1, pl2, DM_LIGHTEN, pamt2, burnDodge1},
        {pmPencil4, pl4, DM_PEN, pamt4, l4},
        {pmEraser4, pl4, DM_ERASE, pamt4, l4},
        {pmWaterColor4, pl4, DM_WC, pamt4, l4 | e123},
        {pmAirBrush4, pl4, DM_AIRBRUSH, pamt4, l4},
        {pmBlur4, pl4, DM_BLUR, pamt4, l4 | e1},
        {pmFingerTip4, pl4, DM_RUBPEN, pamt4, l4},
        {pmSpread4, pl4, DM_RUBPEN, pamt4, l4},
        {pmBurn4, pl4, DM_DARKEN, pamt4, l4 | e1},
        {pmDodge4, pl4, DM_LIGHTEN, pamt4, l4 | e1},
        {pmPencil5, pl5, DM_PEN, pamt4, l5},
        {pmEraser5, pl5, DM_ERASE, pamt4, l5},
        {pmWaterColor5, pl5, DM_WC, pamt4, l5 | e123},
        {pmAirBrush5, pl5, DM_AIRBRUSH, pamt4, l5},
    };
    // Equal counts show that no mode is left out only while no row is repeated.
    ASSERT_EQ(std::size(rows), std::size_t(zbPaintModeCount));
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.pm));
        // tblPaintModeInfo is indexed by mode value and each entry records its own mode, so an
        // entry placed at the wrong index is caught here.
        EXPECT_EQ(tblPaintModeInfo[r.pm].paintMode, r.pm);
        EXPECT_EQ(paintModeToPaintLevel(r.pm), r.level);
        EXPECT_EQ(paintModeToDrawMode(r.pm), r.dm);
        EXPECT_EQ(paintModeToPaintAirMapType(r.pm), r.amt);
        EXPECT_EQ(paintModeSupportParams(r.pm), r.params);
        // Stored forms carry the mode in seven bits; the eighth is ignored.
        EXPECT_EQ(paintModeToPaintLevel(r.pm | 0x80), r.level);
        // Only levels 1 and 2 count as old. Level 4, level 5 and noPaintLevel do not.
        EXPECT_EQ(isOldPaintLevel(r.level), r.level == pl1 || r.level == pl2);
    }
    // 22 is the first value past the 22 modes. 127 is the largest seven-bit value, 255 is 127 once
    // the eighth bit is dropped, and -1 checks negative input. Every lookup must answer its "none"
    // value and an empty parameter mask.
    for (int bad : {22, 100, 127, 255, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(paintModeToPaintLevel(bad), noPaintLevel);
        EXPECT_EQ(paintModeToDrawMode(bad), noDrawMode);
        EXPECT_EQ(paintModeToPaintAirMapType(bad), pamtNo);
        EXPECT_EQ(paintModeSupportParams(bad), 0u);
    }
    EXPECT_FALSE(isOldPaintLevel(noPaintLevel));
}

// The pen kinds of both vocabularies, their modes and draw modes.
TEST(ModeTables, PenKinds) {
    // Levels 4 and 5: the mode is the pen-method kind plus 9, whatever the level says.
    for (int kind = 0; kind < zbPenMethodTypeCount; ++kind) {
        SCOPED_TRACE(kind);
        // The third argument, the old pen kind, is ignored at levels 4 and 5. pp2Dodge is passed
        // to prove it cannot change the answer. With 13 kinds this maps kinds 0 to 12 onto modes 9
        // to 21.
        for (TPaintLevel level : {pl4, pl5}) EXPECT_EQ(penKindToPaintMode(level, kind, pp2Dodge), kind + 9);
        EXPECT_EQ(paintModeToPenMethodType(kind + 9), kind);
        // Newer modes have no old pen kind, and the loop checks the reverse mapping gives back the
        // same kind.
        EXPECT_EQ(paintModeToPenParamZB2Type(kind + 9), noPenParamZB2Type);
    }
    EXPECT_EQ(penKindToPaintMode(pl4, pmtPencil, 0), pmPencil4);
    EXPECT_EQ(penKindToPaintMode(pl5, pmtAirBrush5, 0), pmAirBrush5);

    struct OldRow {
        TPenParamZB2Type kind;
        TPaintMode pm;
        TDrawMode dm;
    };
    // Each of the eight old pen kinds maps to its first-generation mode and to that mode's draw
    // mode.
    const OldRow old[] = {
        {pp2Pencil, pmPencil1, DM_PEN},           {pp2Eraser, pmEraser1, DM_ERASE},
        {pp2WaterColor, pmWaterColor1, DM_WC},    {pp2AirBrush, pmAirBrush1, DM_AIRBRUSH},
        {pp2Blur, pmBlur1, DM_BLUR},              {pp2FingerTip, pmFingerTip1, DM_RUBPEN},
        {pp2Burn, pmBurn1, DM_DARKEN},            {pp2Dodge, pmDodge1, DM_LIGHTEN},
    };
    for (const OldRow& r : old) {
        SCOPED_TRACE(int(r.kind));
        // At levels 1 and 2 the new pen-method kind is ignored, so pmtAirBrush5 is passed. Even at
        // pl1, pp2Blur gives pmBlur1 and not the level-1 pmBlur2.
        for (TPaintLevel level : {pl1, pl2}) EXPECT_EQ(penKindToPaintMode(level, pmtAirBrush5, r.kind), r.pm);
        EXPECT_EQ(paintModeToPenParamZB2Type(r.pm), r.kind);
        EXPECT_EQ(penParamZB2TypeToDrawMode(r.kind), r.dm);
        EXPECT_EQ(paintModeToPenMethodType(r.pm), noPenMethodType);
        // Preloaded with a mode different from every expected answer, so the check proves
        // drawModeToPaintMode wrote the result.
        TPaintMode pm = pmAirBrush5;
        ASSERT_TRUE(drawModeToPaintMode(r.dm, pm));
        EXPECT_EQ(pm, r.pm);
    }
    // pmBlur2 maps back to pp2Blur although no pen kind leads forward to it. Only its own draw
    // mode, DM_BLUR2, selects it.
    EXPECT_EQ(paintModeToPenParamZB2Type(pmBlur2), pp2Blur);
    TPaintMode pm = pmAirBrush5;
    ASSERT_TRUE(drawModeToPaintMode(DM_BLUR2, pm));
    EXPECT_EQ(pm, pmBlur2);

    // Kinds and levels outside their enumerations answer none; the answer
    // passed back in stays none.
    EXPECT_EQ(penKindToPaintMode(pl2, 0, 8), mode::noPaintMode);
    EXPECT_EQ(penKindToPaintMode(pl5, 13, 0), mode::noPaintMode);
    EXPECT_EQ(penKindToPaintMode(4, 0, 0), mode::noPaintMode);
    EXPECT_EQ(penKindToPaintMode(noPaintLevel, 0, 0), mode::noPaintMode);
    EXPECT_EQ(penParamZB2TypeToDrawMode(8), noDrawMode);
    EXPECT_EQ(penParamZB2TypeToDrawMode(noPenParamZB2Type), noDrawMode);
    EXPECT_EQ(paintModeToPenMethodType(mode::noPaintMode), noPenMethodType);
    EXPECT_EQ(paintModeToPenParamZB2Type(mode::noPaintMode), noPenParamZB2Type);
    // On a false answer drawModeToPaintMode leaves its output untouched, as the final check shows.
    pm = pmAirBrush5;
    EXPECT_FALSE(drawModeToPaintMode(DM_MAX_NUM, pm));
    EXPECT_FALSE(drawModeToPaintMode(noDrawMode, pm));
    EXPECT_EQ(pm, pmAirBrush5);
}

// Render attributes of the pen-method modes, and reading them back.
TEST(ModeTables, RenderAttributes) {
    struct Row {
        TPaintMode pm;
        uint8_t renderMode, sub, type;
    };
    // One row per pen-method kind. Level-5 modes set the 16 bit in renderType: pmPencil5 is 17,
    // which is 16 | 1 against pmPencil4's 1. Dodge differs from burn only by sub mode 1.
    const Row rows[] = {
        {pmPencil4, PRMODE_Std, 0, 1},      {pmPencil5, PRMODE_Std, 0, 17},
        {pmAirBrush4, PRMODE_Std, 0, 0},    {pmAirBrush5, PRMODE_Std, 0, 16},
        {pmEraser4, PRMODE_Erase, 0, 0},    {pmEraser5, PRMODE_Erase, 0, 16},
        {pmWaterColor4, PRMODE_WC, 0, 0},   {pmWaterColor5, PRMODE_WC, 0, 16},
        {pmBlur4, PRMODE_Blur, 0, 0},       {pmFingerTip4, PRMODE_RubDouble, 0, 0},
        {pmSpread4, PRMODE_RubSingle, 0, 0}, {pmBurn4, PRMODE_GammaL, 0, 0},
        {pmDodge4, PRMODE_GammaL, 1, 0},
    };
    ASSERT_EQ(std::size(rows), std::size_t(zbPenMethodTypeCount));
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.pm));
        SPenRenderAttr attr;
        // Every byte is filled with 0xAB first, so any field or padding the call fails to clear
        // shows up in the byte comparison below.
        std::memset(&attr, 0xAB, sizeof attr);
        ASSERT_TRUE(paintModeToRenderAttr(r.pm, attr));
        SPenRenderAttr want{};
        want.renderMode = r.renderMode;
        want.subRenderMode = r.sub;
        want.renderType = r.type;
        // memcmp compares padding too, so paintModeToRenderAttr must clear the whole record and
        // not just assign the three fields.
        EXPECT_EQ(std::memcmp(&attr, &want, sizeof attr), 0) << "every other field is cleared";
        EXPECT_EQ(renderAttrToPaintMode(attr), r.pm);
        // A pen method also carries its shape mode and parameters; they do not decide.
        attr.shapeMode = PSMODE_RealTimeXY;
        attr.param1.all = attr.param2.all = attr.param3.all = 77;
        // pm starts as pmPencil1, which no row expects, so a successful call must overwrite it.
        TPaintMode pm = pmPencil1;
        ASSERT_TRUE(getPenMethodPaintMode(pm, attr));
        EXPECT_EQ(pm, r.pm);
        // The pen-method kind is the mode minus 9, the same offset the PenKinds test walks
        // through.
        EXPECT_EQ(penMethodToPenMethodType(attr), r.pm - 9);
    }
    // Level-4-only render modes ignore the level bit; any non-zero sub mode is dodge.
    SPenRenderAttr a{};
    // GammaL, with the level-5 bit set in renderType 17 and sub mode 200, still yields pmDodge4.
    a.renderMode = PRMODE_GammaL;
    a.subRenderMode = 200;
    a.renderType = 16 | 1;
    EXPECT_EQ(renderAttrToPaintMode(a), pmDodge4);
    a.renderMode = PRMODE_Blur;
    EXPECT_EQ(renderAttrToPaintMode(a), pmBlur4);

    // First-generation modes and bytes outside the modes have no render
    // attributes: false, and the record is cleared all the same.
    for (int pm : {int(pmPencil1), int(pmBlur2), int(pmDodge1), 22, 255}) {
        SCOPED_TRACE(pm);
        SPenRenderAttr attr;
        std::memset(&attr, 0xAB, sizeof attr);
        EXPECT_FALSE(paintModeToRenderAttr(pm, attr));
        const SPenRenderAttr cleared{};
        EXPECT_EQ(std::memcmp(&attr, &cleared, sizeof attr), 0);
    }
    // Render modes beyond PRMODE_GammaL match nothing.
    for (uint8_t rm : {uint8_t(PRMODE_MAX_NUM), uint8_t(0x80), uint8_t(0xFF)}) {
        SCOPED_TRACE(int(rm));
        SPenRenderAttr attr{};
        attr.renderMode = rm;
        EXPECT_EQ(renderAttrToPaintMode(attr), mode::noPaintMode);
        // On failure getPenMethodPaintMode must leave pm as it was, so pmBlur2 is preset and
        // checked afterwards.
        TPaintMode pm = pmBlur2;
        EXPECT_FALSE(getPenMethodPaintMode(pm, attr));
        EXPECT_EQ(pm, pmBlur2);
        EXPECT_EQ(penMethodToPenMethodType(attr), noPenMethodType);
    }
}

// Checks the 22 blend/layer pairs in both directions, and that each pair's blend and layer names
// are the same non-empty text.
TEST(ModeTables, BlendAndLayerModes) {
    const std::pair<TBlendMode, TLayerMode> rows[] = {
        {bmStandard, LM_STD},         {bmLighten, LM_LIGHT},          {bmScreen, LM_SCR},
        {bmDodge, LM_DODGE},          {bmDodgeLinear, LM_ADD},        {bmDarken, LM_DARK},
        {bmMultiple, LM_MUL},         {bmBurn, LM_BURN},              {bmBurnLinear, LM_SUBNEG},
        {bmBurnLinearNega, LM_SUB},   {bmOverlay, LM_OVLY},           {bmSoftlight, LM_SOFTLIGHT},
        {bmHardlight, LM_HARDLIGHT},  {bmVividlight, LM_VIVIDLIGHT},  {bmLinearlight, LM_LINEARLIGHT},
        {bmPinlight, LM_PINLIGHT},    {bmDifference, LM_DIF},         {bmExclusion, LM_EXCLUSION},
        {bmHue, LM_HUE},              {bmSaturation, LM_SATURATION},  {bmColor, LM_COLOR},
        {bmLuminosity, LM_LUMINOSITY},
    };
    ASSERT_EQ(std::size(rows), std::size_t(zbBlendModeCount));
    std::set<int> layerModes;
    for (const auto& [bm, lm] : rows) {
        SCOPED_TRACE(int(bm));
        EXPECT_EQ(blendModeToLayerMode(bm), lm);
        EXPECT_EQ(layerModeToBlendMode(lm), bm);
        layerModes.insert(lm);
        std::string layerName;
        ASSERT_TRUE(getLayerModeName(lm, layerName));
        EXPECT_FALSE(layerName.empty());
        EXPECT_EQ(getBlendModeName(bm), layerName);
    }
    // As many distinct layer modes as LM_MAX_NUM means no two blend modes share a layer mode.
    EXPECT_EQ(layerModes.size(), std::size_t(LM_MAX_NUM));
    // Both directions are the identity when composed, over every value.
    for (int v = 0; v < zbBlendModeCount; ++v) {
        EXPECT_EQ(layerModeToBlendMode(blendModeToLayerMode(v)), v);
        EXPECT_EQ(blendModeToLayerMode(layerModeToBlendMode(v)), v);
    }
    for (int bad : {22, 127, 255}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(blendModeToLayerMode(bad), noLayerMode);
        EXPECT_EQ(layerModeToBlendMode(bad), noBlendMode);
        // An unknown blend mode gives an empty name rather than failing.
        EXPECT_EQ(getBlendModeName(bad), "");
    }
}

// Maps the profile enumeration to the two engine vocabularies. Both are lossy: gamma, flat and
// square all become ABMAP_FLAT90, and flat becomes GMAP_CIRCLE.
TEST(ModeTables, DensityProfileMappings) {
    struct Row {
        TPaintAirMap pam;
        eAirMap am;
        eGradeMap gm;
    };
    const Row rows[] = {
        {pamLinear, ABMAP_LINEAR, GMAP_LINEAR},     {pamGamma, ABMAP_FLAT90, GMAP_GAMMA},
        {pamFlat, ABMAP_FLAT90, GMAP_CIRCLE},       {pamCircle, ABMAP_CIRCLE, GMAP_CIRCLE},
        {pamSquare, ABMAP_FLAT90, GMAP_SQUARE},     {pamRoundTop, ABMAP_ROUNDTOP, GMAP_ROUNDTOP},
        {pamPinTop, ABMAP_PINTOP, GMAP_PINTOP},     {pamNo, noAirMap, noGradeMap},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.pam));
        EXPECT_EQ(paintAirMapToAirMap(r.pam), r.am);
        EXPECT_EQ(paintAirMapToGradeMap(r.pam), r.gm);
    }
    // Reading back, ABMAP_FLAT90 gives pamFlat, so gamma and square do not survive a round trip
    // through the old profile.
    const std::pair<int, TPaintAirMap> fromOld[] = {
        {ABMAP_FLAT90, pamFlat},   {ABMAP_CIRCLE, pamCircle}, {ABMAP_ROUNDTOP, pamRoundTop},
        {ABMAP_LINEAR, pamLinear}, {ABMAP_PINTOP, pamPinTop}, {ABMAP_MAX_NUM, pamNo},
        // A stored record may hold any number, among them pamNo's 255 cut to 127.
        {6, pamNo}, {127, pamNo}, {255, pamNo}, {-1, pamNo},
    };
    for (const auto& [am, pam] : fromOld) EXPECT_EQ(airMapToPaintAirMap(am), pam) << am;
    // Likewise GMAP_CIRCLE gives pamCircle, so pamFlat does not survive a trip through the grade
    // map.
    const std::pair<int, TPaintAirMap> fromGrade[] = {
        {GMAP_CIRCLE, pamCircle},  {GMAP_SQUARE, pamSquare}, {GMAP_ROUNDTOP, pamRoundTop},
        {GMAP_LINEAR, pamLinear},  {GMAP_GAMMA, pamGamma},   {GMAP_PINTOP, pamPinTop},
        {GMAP_MAX_NUM, pamNo},     {7, pamNo},               {255, pamNo},
    };
    for (const auto& [gm, pam] : fromGrade) EXPECT_EQ(gradeMapToPaintAirMap(gm), pam) << gm;
    for (int bad : {8, 127, 255}) {
        EXPECT_EQ(paintAirMapToAirMap(bad), noAirMap);
        EXPECT_EQ(paintAirMapToGradeMap(bad), noGradeMap);
    }
}

// Each profile's curve maps a distance from 0 to 1 onto a density starting at 1. Linear is 1 - t.
// Circle at 0.5 is sqrt(0.75) = 0.8660254, and square is 1 - t² = 0.75. PinTop is one minus the
// circle value, 0.1339746. Flat and no profile stay at 1.
TEST(ModeTables, DensityCurves) {
    struct Row {
        TPaintAirMap pam;
        float at0, atHalf, at1;
    };
    const Row rows[] = {
        {pamLinear, 1, 0.5f, 0},        {pamGamma, 1, 0.3f, 0},
        {pamFlat, 1, 1, 1},             {pamCircle, 1, 0.8660254f, 0},
        {pamSquare, 1, 0.75f, 0},       {pamRoundTop, 1, 0.5f, 0},
        {pamPinTop, 1, 0.1339746f, 0},  {pamNo, 1, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.pam));
        const Appearance::TMapProc f = getAirMapProc(r.pam);
        ASSERT_NE(f, nullptr);
        EXPECT_NEAR(f(0.0f), r.at0, 1e-6f);
        EXPECT_NEAR(f(0.5f), r.atHalf, 1e-6f);
        EXPECT_NEAR(f(1.0f), r.at1, 1e-6f);
    }
    // RoundTop is 2t³ - 3t² + 1; at t = 0.25 that is 0.03125 - 0.1875 + 1 = 0.84375.
    EXPECT_NEAR(getAirMapProc(pamRoundTop)(0.25f), 2 * 0.015625f - 3 * 0.0625f + 1, 1e-6f);
    // A profile byte outside the enumeration still gets a curve to call.
    ASSERT_NE(getAirMapProc(200), nullptr);
    EXPECT_EQ(getAirMapProc(200)(0.7f), 1.0f);
}

TEST(ModeTables, ShapeImageScaleRange) {
    struct Row {
        int32_t w, h;
        float min, max;
    };
    const Row rows[] = {
        {8, 1024, 0.5f, 0.5f},    {1024, 8, 0.5f, 0.5f}, {2, 2, 2.0f, 5.0f},   {0, 0, 0.01f, 5.0f},
        {1000, 1000, 0.01f, 0.512f},  // shrinking to 4 pixels would pass the 0.01 floor
        {1, 50, 4.0f, 5.0f},       // may grow to 512 only up to the 5 ceiling
        {0, 256, 0.01f, 2.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + " x " + std::to_string(r.h));
        // Both outputs start at -1, so every row must overwrite them.
        float mn = -1, mx = -1;
        getShapeImageScaleRange(mn, mx, sSize{r.w, r.h});
        EXPECT_FLOAT_EQ(mn, r.min);
        EXPECT_FLOAT_EQ(mx, r.max);
    }
}

// Captions for the three effect sliders, from the editor and from the palette. pmWaterColor5's
// editor captions are the same as the ones pmPencil5 gets, while its palette captions are the
// watercolour ones.
TEST(ModeTables, EffectCaptions) {
    struct Row {
        TPaintMode pm;
        const char* editor[3];
        const char* palette[3];
    };
    const Row rows[] = {
        {pmWaterColor1, {"のばし効果", "ぼかし効果", "影響距離"}, {"のばし効果", "ぼかし効果", "効果の影響距離"}},
        {pmWaterColor4, {"のばし効果", "ぼかし効果", "影響距離"}, {"のばし効果", "ぼかし効果", "効果の影響距離"}},
        {pmWaterColor5, {"効果", "効果", "効果"}, {"のばし効果", "ぼかし効果", "効果の影響距離"}},
        {pmBlur1, {"ぼかし強度", "ぼかし", "ぼかし"}, {"ぼかし強度", "ぼかし", "ぼかし"}},
        {pmBlur2, {"ぼかし強度", "ぼかし", "ぼかし"}, {"ぼかし強度", "ぼかし", "ぼかし"}},
        {pmBlur4, {"ぼかし強度", "ぼかし", "ぼかし"}, {"ぼかし強度", "ぼかし", "ぼかし"}},
        {pmBurn1, {"露出量", "焼き込み", "焼き込み"}, {"露出量", "焼き込み", "焼き込み"}},
        {pmBurn4, {"露出量", "焼き込み", "焼き込み"}, {"露出量", "焼き込み", "焼き込み"}},
        {pmDodge1, {"露出量", "覆い焼き", "覆い焼き"}, {"露出量", "覆い焼き", "覆い焼き"}},
        {pmDodge4, {"露出量", "覆い焼き", "覆い焼き"}, {"露出量", "覆い焼き", "覆い焼き"}},
        {pmPencil5, {"効果", "効果", "効果"}, {"効果", "効果", "効果"}},
        {pmSpread4, {"効果", "効果", "効果"}, {"効果", "効果", "効果"}},
        {mode::noPaintMode, {"効果", "効果", "効果"}, {"効果", "効果", "効果"}},
    };
    for (const Row& r : rows)
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::to_string(int(r.pm)) + "/" + std::to_string(i));
            // "stale" is preset so the check proves getEffectCaption replaces the string rather
            // than leaving it.
            std::string caption = "stale";
            getEffectCaption(r.pm, i, caption);
            EXPECT_EQ(caption, r.editor[i]);
            EXPECT_EQ(getPaletteEffectCaption(r.pm, i), r.palette[i]);
        }
    // A slot index outside 0 to 2, even for a mode with named slots, gets the caption that
    // pmPencil5, pmSpread4 and noPaintMode get.
    for (int i : {-1, 3, 100}) {
        std::string caption;
        getEffectCaption(pmWaterColor4, i, caption);
        EXPECT_EQ(caption, "効果");
        EXPECT_EQ(getPaletteEffectCaption(pmWaterColor5, i), "効果");
    }
}

TEST(ModeTables, DefaultToolIcons) {
    // Every mode's icon is its draw mode's default icon, except pmSpread4, which takes spread icon
    // 0.
    for (int pm = 0; pm < zbPaintModeCount; ++pm) {
        SCOPED_TRACE(pm);
        const TMTC* icon = getDefaultToolIcon(pm);
        ASSERT_NE(icon, nullptr);
        if (pm == pmSpread4)
            EXPECT_EQ(icon, penShp::getDefaultSpreadIcon(0));
        else
            EXPECT_EQ(icon, penShp::getDefaultIcon(tblPaintModeInfo[pm].drawMode));
    }
    // Modes with one draw mode share one icon; the spread tool does not share its draw mode's.
    EXPECT_EQ(getDefaultToolIcon(pmPencil1), getDefaultToolIcon(pmPencil5));
    EXPECT_NE(getDefaultToolIcon(pmSpread4), getDefaultToolIcon(pmFingerTip4));
    // Modes past the table and noPaintMode have no icon: a null pointer.
    EXPECT_EQ(getDefaultToolIcon(22), nullptr);
    EXPECT_EQ(getDefaultToolIcon(mode::noPaintMode), nullptr);
}

}  // namespace
