// The brush vocabulary shared by the paint parameters, the presets, the tool
// palette and the editors: engine generations, pen kinds, paint parameters,
// density profiles and blend modes; the per-mode table binding every
// TPaintMode to its generation, draw mode, profile choice and parameters; and
// the mappings between these words and the engines' own (TDrawMode, eAirMap,
// eGradeMap, TLayerMode, SPenRenderAttr).
//
// Every lookup is derived from the tables in mode_tables.cpp and keeps no
// state. Arguments are bytes that may come from settings, presets and event
// streams: each lookup takes its argument's low seven bits, as the stored
// forms always have, and answers a value outside its table with its "none"
// answer (the byte 255, false, an empty set or an empty name). A 255 answer is
// never an index: pass it back only to these lookups, which refuse it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "brush/grade_map.h"
#include "brush/pen_render_types.h"
#include "brush/pen_setting.h"
#include "brush/stroke_param.h"
#include "brush/tool_vocab.h"
#include "document/layer_mode.h"
#include "raster/geometry.h"
#include "raster/memory_graphic.h"

class TMTC;

// Engine generations; pl1 and pl2 are driven by TStroke alone.
enum TPaintLevel : std::uint8_t { pl1, pl2, pl4, pl5 };

// The eight pen kinds of the old levels.
enum TPenParamZB2Type : std::uint8_t {
    pp2Pencil,     // 0
    pp2Eraser,     // 1
    pp2WaterColor, // 2
    pp2AirBrush,   // 3
    pp2Blur,       // 4
    pp2FingerTip,  // 5
    pp2Burn,       // 6
    pp2Dodge,      // 7
};

// Five stored pens per old pen kind.
enum TPenSlotZB2Type : std::uint8_t { ps2Slot1, ps2Slot2, ps2Slot3, ps2Slot4, ps2Slot5 };

// Pen-method kinds of levels 4 and 5; the paint mode is the kind plus 9.
enum TPenMethodType : std::uint8_t {
    pmtPencil,       // 0
    pmtEraser,       // 1
    pmtWaterColor,   // 2
    pmtAirBrush,     // 3
    pmtBlur,         // 4
    pmtFingerTip,    // 5
    pmtSpread,       // 6
    pmtBurn,         // 7
    pmtDodge,        // 8
    pmtPencil5,      // 9
    pmtEraser5,      // 10
    pmtWaterColor5,  // 11
    pmtAirBrush5,    // 12
};

enum TPaintParamType : std::uint8_t {
    ppItemName,         // 0
    ppUserIcon,         // 1
    ppDensity,          // 2
    ppSpace,            // 3
    ppEffect1,          // 4
    ppEffect2,          // 5
    ppEffect3,          // 6
    ppPrsGamma,         // 7
    ppPrsDensity,       // 8
    ppPrsRadius,        // 9
    ppUseGradient,      // 10
    ppUseTone,          // 11
    ppInterpolateType,  // 12
    ppSmoothLevel,      // 13
    ppRadius,           // 14
    ppMinRadius,        // 15
    ppAspect,           // 16
    ppRotation,         // 17
    ppAirMap,           // 18
    ppFlat,             // 19
    ppAdd,              // 20
    ppShapeImage,       // 21
    ppSmoothEdge,       // 22
    ppDigitize,         // 23
};

// A set of TPaintParamType: bit n stands for value n.
typedef std::uint32_t TPaintParamTypes;

constexpr TPaintParamTypes ppBit(TPaintParamType t) { return TPaintParamTypes(1) << t; }
constexpr bool ppHas(TPaintParamTypes s, TPaintParamType t) { return (s & ppBit(t)) != 0; }

// Density profile of a dab from centre to rim, as the user chooses it.
enum TPaintAirMap : std::uint8_t {
    pamLinear,    // 0
    pamGamma,     // 1
    pamFlat,      // 2
    pamCircle,    // 3
    pamSquare,    // 4
    pamRoundTop,  // 5
    pamPinTop,    // 6
    pamNo,        // 7
};

// Which profile choice a tool offers.
enum TPaintAirMapType : std::uint8_t {
    pamtNo,  // no choice
    pamt2,   // the old airbrush-style choice
    pamt4,   // the full choice of the newer engines
};

// Blend modes in the order the user sees them (layers store TLayerMode).
enum TBlendMode : std::uint8_t {
    bmStandard,        // 0
    bmLighten,         // 1
    bmScreen,          // 2
    bmDodge,           // 3
    bmDodgeLinear,     // 4
    bmDarken,          // 5
    bmMultiple,        // 6
    bmBurn,            // 7
    bmBurnLinear,      // 8
    bmBurnLinearNega,  // 9
    bmOverlay,         // 10
    bmSoftlight,       // 11
    bmHardlight,       // 12
    bmVividlight,      // 13
    bmLinearlight,     // 14
    bmPinlight,        // 15
    bmDifference,      // 16
    bmExclusion,       // 17
    bmHue,             // 18
    bmSaturation,      // 19
    bmColor,           // 20
    bmLuminosity,      // 21
};

enum TInterpolateType : std::uint8_t { itLinear, itBSpline };
static_assert(int(itLinear) == int(iptLinear) && int(itBSpline) == int(iptBSpline));

inline constexpr int zbPaintLevelCount = 4;
inline constexpr int zbPenParamZB2TypeCount = 8;
inline constexpr int zbPenSlotZB2Count = 5;
inline constexpr int zbPenMethodTypeCount = 13;
inline constexpr int zbPaintParamTypeCount = 24;
inline constexpr int zbPaintAirMapCount = 8;
inline constexpr int zbBlendModeCount = 22;
static_assert(pl5 + 1 == zbPaintLevelCount);
static_assert(pp2Dodge + 1 == zbPenParamZB2TypeCount);
static_assert(ps2Slot5 + 1 == zbPenSlotZB2Count);
static_assert(pmtAirBrush5 + 1 == zbPenMethodTypeCount);
static_assert(ppDigitize + 1 == zbPaintParamTypeCount);
static_assert(pamNo + 1 == zbPaintAirMapCount);
static_assert(bmLuminosity + 1 == zbBlendModeCount);
static_assert(zbBlendModeCount == LM_MAX_NUM);

// The tool palette's stored old pens, per pen kind and slot.
using TPenParamZB2Array = std::array<std::array<SPenParamZB2, zbPenSlotZB2Count>, zbPenParamZB2TypeCount>;
typedef TPenParamZB2Array* PPenParamZB2Array;

namespace modedef2 {

// The "none" answers.
inline constexpr std::uint8_t none = 255;
inline constexpr TPaintLevel noPaintLevel = static_cast<TPaintLevel>(none);
inline constexpr TPenParamZB2Type noPenParamZB2Type = static_cast<TPenParamZB2Type>(none);
inline constexpr TPenMethodType noPenMethodType = static_cast<TPenMethodType>(none);
inline constexpr TPaintAirMap noPaintAirMap = static_cast<TPaintAirMap>(none);
inline constexpr TBlendMode noBlendMode = static_cast<TBlendMode>(none);
inline constexpr TLayerMode noLayerMode = static_cast<TLayerMode>(none);
inline constexpr TDrawMode noDrawMode = static_cast<TDrawMode>(none);
inline constexpr eAirMap noAirMap = static_cast<eAirMap>(none);
inline constexpr eGradeMap noGradeMap = static_cast<eGradeMap>(none);

// One row per TPaintMode, in enumeration order.
struct SPaintModeInfo {
    TPaintMode paintMode;
    TPaintLevel level;
    TDrawMode drawMode;  // the draw mode of TStroke
    TPaintAirMapType airMapType;
    TPaintParamTypes params;
};
extern const std::array<SPaintModeInfo, zbPaintModeCount> tblPaintModeInfo;

// One row per TBlendMode, in enumeration order.
struct SBlendModeRow {
    TBlendMode blendMode;
    TLayerMode layerMode;
};
extern const std::array<SBlendModeRow, zbBlendModeCount> tblBlendMode;

// The three density-profile words side by side, one row per TPaintAirMap.
struct SAirMapRow {
    TPaintAirMap paintAirMap;
    eAirMap airMap;      // noAirMap: the old engines have no such profile
    eGradeMap gradeMap;  // noGradeMap: the newer engines have none
};
extern const std::array<SAirMapRow, zbPaintAirMapCount> tblAirMap;

// The render attributes of a pen-method mode, one row per mode from pmPencil4.
struct SRenderAttrRow {
    TPaintMode paintMode;
    ePenRenderMode renderMode;
    std::uint8_t subRenderMode;
    std::uint8_t renderType;  // bit 0: dabs go to the flow alpha; bit 4: level 5
};
extern const std::array<SRenderAttrRow, zbPenMethodTypeCount> tblRenderAttr;

// Columns of the per-mode table; none (an empty set) outside TPaintMode.
TPaintLevel paintModeToPaintLevel(int pm);
TDrawMode paintModeToDrawMode(int pm);
TPaintAirMapType paintModeToPaintAirMapType(int pm);  // pamtNo outside
TPaintParamTypes paintModeSupportParams(int pm);

// True for pl1 and pl2.
bool isOldPaintLevel(int level);

// The mode of a pen: the old pen kind decides at pl1 and pl2, the pen-method
// kind (mode = kind + 9) at pl4 and pl5; none when the deciding kind or the
// level lies outside its enumeration.
TPaintMode penKindToPaintMode(int level, int penMethodType, int penParamZB2Type);

// A first-generation mode's old pen kind (both blur modes give pp2Blur);
// none for levels 4 and 5.
TPenParamZB2Type paintModeToPenParamZB2Type(int pm);
// The draw mode under which TStroke keeps an old pen kind's settings.
TDrawMode penParamZB2TypeToDrawMode(int kind);
// pmPencil4 .. pmAirBrush5 to their kind (mode minus 9); none for the first
// generations.
TPenMethodType paintModeToPenMethodType(int pm);

// Fills a cleared record for a level-4 or level-5 mode; false, the record
// cleared, for every other value.
bool paintModeToRenderAttr(int pm, SPenRenderAttr& attr);
// The mode that render attributes stand for; none for a render mode beyond
// PRMODE_GammaL.
TPaintMode renderAttrToPaintMode(const SPenRenderAttr& attr);
// The paint mode of a pen method with these render attributes; false, `pm`
// untouched, when none matches.
bool getPenMethodPaintMode(TPaintMode& pm, const SPenRenderAttr& attr);
// The pen-method kind of a pen method with these render attributes; none when
// they match no pen-method mode.
TPenMethodType penMethodToPenMethodType(const SPenRenderAttr& attr);

// The first-generation mode of a draw mode; false, `pm` untouched, otherwise.
bool drawModeToPaintMode(int dm, TPaintMode& pm);

// Between the user's order and the layers' storage order, one to one.
TLayerMode blendModeToLayerMode(int bm);
TBlendMode layerModeToBlendMode(int lm);
// The display name of the blend mode's layer mode; empty outside TBlendMode.
std::string getBlendModeName(int bm);

// Density-profile mappings. Old airMap values and grade maps outside their
// enumerations (a stored record may hold any number) read as pamNo, the same
// as the enumerations' own "no profile" ends.
eAirMap paintAirMapToAirMap(int pam);
TPaintAirMap airMapToPaintAirMap(int am);
eGradeMap paintAirMapToGradeMap(int pam);
TPaintAirMap gradeMapToPaintAirMap(int gm);

// The density curve of a profile over t = 0 (centre) .. 1 (rim); a value
// outside TPaintAirMap gets the flat curve of pamNo.
Appearance::TMapProc getAirMapProc(int pam);

// The built-in icon of a mode, by its draw mode (pmSpread4 has its own); owned
// by the nib-shape unit; nullptr outside TPaintMode or before the icons exist.
const TMTC* getDefaultToolIcon(int pm);

// Smallest and largest zoom of a nib image of `size`: it may neither shrink
// below 4 pixels nor grow beyond 512, within 0.01 .. 5.
void getShapeImageScaleRange(float& min, float& max, const sSize& size);

// Caption of effect slider `index` (0..2) of a mode in the brush editor.
void getEffectCaption(int pm, int index, std::string& caption);
// The same in the tool palette (its third watercolour caption is longer, and
// the fifth-generation watercolour has its own captions there).
std::string getPaletteEffectCaption(int pm, int index);

}  // namespace modedef2
