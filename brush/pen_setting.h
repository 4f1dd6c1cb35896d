// Draw modes of the oldest engines, the airbrush falloff kinds, the older pen
// record and the pen settings stored in the settings file: one key per draw
// mode and slot, "<program key>\penSetting\<mode name><slot>", fourteen values.
//
// Everything read back from the settings file is limited to the range its
// field may hold before it is used: the store is outside input, and the
// falloff kind indexes a table of five builders.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class TRegistry;
}

enum TDrawMode : uint8_t {
    DM_PEN,       // 0
    DM_WC,        // 1 watercolour
    DM_BLUR,      // 2
    DM_ERASE,     // 3
    DM_BLUR2,     // 4
    DM_AIRBRUSH,  // 5
    DM_RUBPEN,    // 6 rubbing pen
    DM_DARKEN,    // 7
    DM_LIGHTEN,   // 8
    DM_MAX_NUM,   // 9: the count, not a mode
};

enum eAirMap : uint8_t {
    ABMAP_FLAT90,    // 0
    ABMAP_CIRCLE,    // 1
    ABMAP_ROUNDTOP,  // 2
    ABMAP_LINEAR,    // 3
    ABMAP_PINTOP,    // 4
    ABMAP_MAX_NUM,   // 5: the count, not a kind
};

#pragma pack(push, 1)
// The older pen record the palette keeps per pen kind and slot.
struct SPenParamZB2 {
    float min;  // size at zero pressure, per cent of the width
    float width;
    float gamma;
    float effect;
    float env;
    float speed;
    bool ifSize;
    bool ifTrans;
    bool ifEdge;
    bool useTone;
    bool useGrad;
    float opaque;
    float spacing;
    int32_t airMap;  // eAirMap
};
#pragma pack(pop)
static_assert(sizeof(SPenParamZB2) == 41);

// What each draw mode offers; one row per TDrawMode.
struct SDrawModeInfo {
    const char* name;    // the key name in the settings file
    float fixedSpacing;  // negative: the user's spacing applies
    bool penMin, penIfSize, penIfTrans, penIfEdge, penEffect, penEnv, penSpeed;
    bool screenTone, gradation;
};
extern const SDrawModeInfo tblDrawModeInfo[DM_MAX_NUM];

// Limits of the pen values; the settings readers hold stored values to them.
namespace penLimit {
inline constexpr float kPercentMin = 0.0f, kPercentMax = 100.0f;  // min, effect, env, speed
inline constexpr float kWidthMin = 0.1f, kWidthMax = 500.0f;
inline constexpr float kGammaMin = 0.01f, kGammaMax = 6.0f;
inline constexpr float kOpaqueMin = 0.01f, kOpaqueMax = 1.0f;
inline constexpr float kSpacingMin = 0.02f, kSpacingMax = 2.0f;

// v limited to lo..hi; a value that is not a number gives def.
float clampValue(double v, float lo, float hi, float def);
// A stored falloff kind limited to the five kinds; def when out of range.
eAirMap airMapOf(int32_t v, eAirMap def);
}  // namespace penLimit

// The value names of one pen-setting key.
namespace penValue {
inline constexpr const char* kMin = "MIN";
inline constexpr const char* kWidth = "WIDTH";
inline constexpr const char* kGamma = "GAMMA";
inline constexpr const char* kEffect = "EFFECT";
inline constexpr const char* kEnv = "ENV";
inline constexpr const char* kSpeed = "SPEED";
inline constexpr const char* kIfSize = "ifSIZE";
inline constexpr const char* kIfTrans = "ifTRANSPARENCY";
inline constexpr const char* kIfEdge = "ifEDGE";
inline constexpr const char* kUseTone = "useTone";
inline constexpr const char* kUseGrad = "useGradation";
inline constexpr const char* kOpaque = "opaque";
inline constexpr const char* kSpacing = "penSpacing";
inline constexpr const char* kAirMap = "airMap";
}  // namespace penValue

namespace Stroke {

// The key name of a draw mode; "" outside 0..8.
std::string getDrawModeName(int32_t dm);
// root\penSetting\<name><slot>; false (key untouched) when dm lies outside 0..8.
bool makePenSettingKey(int32_t dm, int32_t slot, const std::string& root, std::string& key);
// The same under the program's own key.
bool getPenSettingKey(int32_t dm, int32_t slot, std::string& key);

// Factory record of a draw mode; false for blur2 and values outside the
// modes, whose record keeps the general values.
bool initPenParamZB2(SPenParamZB2& rec, int32_t dm);
// The fourteen values of a pen-setting key, in their stored order.
enum ePenValue : int32_t {
    PV_MIN,
    PV_WIDTH,
    PV_GAMMA,
    PV_EFFECT,
    PV_ENV,
    PV_SPEED,
    PV_IFSIZE,
    PV_IFTRANS,
    PV_IFEDGE,
    PV_USETONE,
    PV_USEGRAD,
    PV_OPAQUE,
    PV_SPACING,
    PV_AIRMAP,
    PV_COUNT,
};
// Reads values [first, last) from an open key into rec, each held to its
// field's range, only when every one is there (a float must be a number);
// false otherwise, rec untouched. The one reader of the stored values.
bool readPenValues(platform::TRegistry& reg, int32_t first, int32_t last, SPenParamZB2& rec);
// Reads the record from an open key in five groups and stops at the first
// group not wholly present (false), keeping the rest of the record.
bool readPenParamZB2(platform::TRegistry& reg, SPenParamZB2& rec);
// Writes all fourteen values; false when the store refused one.
bool writePenParamZB2(platform::TRegistry& reg, const SPenParamZB2& rec);

}  // namespace Stroke
