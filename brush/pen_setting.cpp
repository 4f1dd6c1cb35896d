/*
 * Keeps the per-draw-mode table and the factory pen records, builds pen-setting key names, and
 * moves a pen record to and from an open settings key. Reading goes through readPenValues, which
 * fills a copy from a range of values and commits it only when the whole range was present,
 * holding each float to its field's limits. readPenParamZB2 runs it over five consecutive ranges
 * and stops at the first that fails, so earlier ranges stay committed. Writing stores all fourteen
 * values and reports whether any write failed.
 */
#include "brush/pen_setting.h"

#include <cmath>
#include <iterator>

#include "platform/registry.h"

//   name        spacing  min    size   trans  edge   effect env    speed  tone   grad
const SDrawModeInfo tblDrawModeInfo[DM_MAX_NUM] = {
    {"pen",      1.0f / 6, true,  true,  true,  false, false, false, false, true,  true},
    {"wc",       1.0f / 12, true, true,  true,  true,  true,  true,  true,  true,  true},
    {"blur",     0.25f,   true,  true,  false, false, true,  false, false, true,  false},
    {"eraser",   0.25f,   true,  true,  true,  true,  false, false, false, false, false},
    {"blur2",    0.25f,   false, false, false, false, false, false, false, false, false},
    {"airbrush", -1.0f,   true,  true,  true,  false, true,  false, false, true,  true},
    {"rubpen",   -1.0f,   true,  true,  true,  false, true,  false, false, true,  false},
    {"darken",   -1.0f,   true,  true,  true,  false, true,  true,  false, true,  false},
    {"lighten",  -1.0f,   true,  true,  true,  false, true,  true,  false, true,  false},
};

namespace penLimit {

float clampValue(double v, float lo, float hi, float def)
{
    // NaN is tested first because every comparison with NaN is false, so it would otherwise reach
    // the cast unchanged. Example: clampValue(600, 0.1f, 500, 0.1f) gives 500.
    if (std::isnan(v)) return def;
    if (v < lo) return lo;
    if (v > hi) return hi;
    return static_cast<float>(v);
}

eAirMap airMapOf(int32_t v, eAirMap def)
{
    // Example: 3 gives ABMAP_LINEAR, while 5 or -1 give def.
    return (v >= 0 && v < ABMAP_MAX_NUM) ? static_cast<eAirMap>(v) : def;
}

}  // namespace penLimit

namespace Stroke {

std::string getDrawModeName(int32_t dm)
{
    return (dm >= 0 && dm < DM_MAX_NUM) ? tblDrawModeInfo[dm].name : "";
}

bool makePenSettingKey(int32_t dm, int32_t slot, const std::string& root, std::string& key)
{
    if (dm < 0 || dm >= DM_MAX_NUM) return false;
    // The slot is appended with no range check: dm 1, slot 3 and root R give R\penSetting\wc3, and
    // slot -1 gives wc-1.
    key = root + "\\penSetting\\" + tblDrawModeInfo[dm].name + std::to_string(slot);
    return true;
}

bool getPenSettingKey(int32_t dm, int32_t slot, std::string& key)
{
    return makePenSettingKey(dm, slot, platform::kProgramRegistryKey, key);
}

bool initPenParamZB2(SPenParamZB2& rec, int32_t dm)
{
    // Value-initialising first zeroes every field and flag, so each mode sets only what differs
    // from the general values below; an unknown mode returns false but still leaves those general
    // values in rec.
    rec = SPenParamZB2{};
    rec.min = 100;
    rec.width = 1;
    rec.gamma = 1;
    rec.opaque = 1;
    rec.spacing = 0.5f;
    rec.airMap = ABMAP_LINEAR;
    switch (dm) {
    case DM_PEN:
        rec.min = 75;
        rec.ifSize = rec.ifTrans = true;
        return true;
    case DM_WC:
        rec.min = 33.3f;
        rec.width = 16;
        rec.effect = 65;
        rec.env = 40;
        rec.speed = 30;
        rec.ifSize = rec.ifTrans = true;
        return true;
    case DM_BLUR:
        rec.width = 12;
        rec.effect = 10;
        return true;
    case DM_ERASE:
        rec.width = 12;
        rec.ifTrans = rec.ifEdge = true;
        return true;
    case DM_AIRBRUSH:
        rec.min = 60;
        rec.width = 30;
        rec.spacing = 0.15f;
        rec.opaque = 0.1f;
        rec.ifSize = rec.ifTrans = true;
        return true;
    case DM_RUBPEN:
        rec.min = 60;
        rec.width = 15;
        rec.spacing = 0.04f;
        rec.opaque = 0.6f;
        rec.ifTrans = true;
        return true;
    case DM_DARKEN:
    case DM_LIGHTEN:
        rec.min = 60;
        rec.width = 25;
        rec.effect = 50;
        rec.spacing = 0.15f;
        rec.opaque = 0.2f;
        rec.ifSize = rec.ifTrans = true;
        return true;
    default:
        return false;
    }
}

// The record is packed: its fields are assigned, never addressed.
bool readPenValues(platform::TRegistry& reg, int32_t first, int32_t last, SPenParamZB2& rec)
{
    using namespace penLimit;
    // Indexed by ePenValue, so this order must match that enum.
    static const char* const names[PV_COUNT] = {
        penValue::kMin,     penValue::kWidth,   penValue::kGamma,   penValue::kEffect,  penValue::kEnv,
        penValue::kSpeed,   penValue::kIfSize,  penValue::kIfTrans, penValue::kIfEdge,  penValue::kUseTone,
        penValue::kUseGrad, penValue::kOpaque,  penValue::kSpacing, penValue::kAirMap,
    };
    // An empty or reversed range reads nothing and returns true with rec unchanged.
    if (first < 0 || last > PV_COUNT) return false;
    // Values go into a copy, so a value missing part-way through leaves rec untouched.
    SPenParamZB2 r = rec;
    for (int32_t v = first; v < last; ++v) {
        double f = 0;
        bool b = false;
        int32_t i = 0;
        // The first switch only fetches the value with the reader of its stored type; the second
        // assigns it, so a failed read never reaches a field.
        switch (v) {
        case PV_IFSIZE:
        case PV_IFTRANS:
        case PV_IFEDGE:
        case PV_USETONE:
        case PV_USEGRAD:
            if (!reg.ReadBool(names[v], b)) return false;
            break;
        case PV_AIRMAP:
            if (!reg.ReadInteger(names[v], i)) return false;
            break;
        default:
            if (!reg.ReadFloat(names[v], f) || std::isnan(f)) return false;
            break;
        }
        switch (v) {
        case PV_MIN: r.min = clampValue(f, kPercentMin, kPercentMax, kPercentMin); break;
        case PV_WIDTH: r.width = clampValue(f, kWidthMin, kWidthMax, kWidthMin); break;
        case PV_GAMMA: r.gamma = clampValue(f, kGammaMin, kGammaMax, kGammaMin); break;
        case PV_EFFECT: r.effect = clampValue(f, kPercentMin, kPercentMax, kPercentMin); break;
        case PV_ENV: r.env = clampValue(f, kPercentMin, kPercentMax, kPercentMin); break;
        case PV_SPEED: r.speed = clampValue(f, kPercentMin, kPercentMax, kPercentMin); break;
        case PV_IFSIZE: r.ifSize = b; break;
        case PV_IFTRANS: r.ifTrans = b; break;
        case PV_IFEDGE: r.ifEdge = b; break;
        case PV_USETONE: r.useTone = b; break;
        case PV_USEGRAD: r.useGrad = b; break;
        case PV_OPAQUE: r.opaque = clampValue(f, kOpaqueMin, kOpaqueMax, kOpaqueMin); break;
        case PV_SPACING: r.spacing = clampValue(f, kSpacingMin, kSpacingMax, kSpacingMin); break;
        // An out-of-range stored kind falls back to the copy's current kind when that is valid,
        // else to linear: stored 9 with a current 2 gives 2, and with a current 42 gives 3.
        case PV_AIRMAP: r.airMap = airMapOf(i, airMapOf(r.airMap, ABMAP_LINEAR)); break;
        }
    }
    rec = r;
    return true;
}

bool readPenParamZB2(platform::TRegistry& reg, SPenParamZB2& rec)
{
    // Five groups; the last one is all four values or none.
    static const int32_t groups[] = {PV_MIN, PV_EFFECT, PV_IFSIZE, PV_USETONE, PV_USEGRAD, PV_COUNT};
    // Walks the six bounds as five consecutive ranges; if the useTone range fails, min through
    // ifEdge already come from the store and the rest keep rec's earlier values.
    for (size_t g = 0; g + 1 < std::size(groups); ++g)
        if (!readPenValues(reg, groups[g], groups[g + 1], rec)) return false;
    return true;
}

bool writePenParamZB2(platform::TRegistry& reg, const SPenParamZB2& rec)
{
    // With &= every value is still written after a refusal, so one failure does not stop the
    // others being stored.
    bool ok = true;
    ok &= reg.WriteFloat(penValue::kMin, rec.min);
    ok &= reg.WriteFloat(penValue::kWidth, rec.width);
    ok &= reg.WriteFloat(penValue::kGamma, rec.gamma);
    ok &= reg.WriteFloat(penValue::kEffect, rec.effect);
    ok &= reg.WriteFloat(penValue::kEnv, rec.env);
    ok &= reg.WriteFloat(penValue::kSpeed, rec.speed);
    ok &= reg.WriteBool(penValue::kIfSize, rec.ifSize);
    ok &= reg.WriteBool(penValue::kIfTrans, rec.ifTrans);
    ok &= reg.WriteBool(penValue::kIfEdge, rec.ifEdge);
    ok &= reg.WriteBool(penValue::kUseTone, rec.useTone);
    ok &= reg.WriteBool(penValue::kUseGrad, rec.useGrad);
    ok &= reg.WriteFloat(penValue::kOpaque, rec.opaque);
    ok &= reg.WriteFloat(penValue::kSpacing, rec.spacing);
    // The falloff kind is written as it stands; only reading holds it to the five kinds.
    ok &= reg.WriteInteger(penValue::kAirMap, rec.airMap);
    return ok;
}

}  // namespace Stroke
