#include "brush/pen_setting.h"

#include <cmath>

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
    if (std::isnan(v)) return def;
    if (v < lo) return lo;
    if (v > hi) return hi;
    return static_cast<float>(v);
}

eAirMap airMapOf(int32_t v, eAirMap def)
{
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
    key = root + "\\penSetting\\" + tblDrawModeInfo[dm].name + std::to_string(slot);
    return true;
}

bool getPenSettingKey(int32_t dm, int32_t slot, std::string& key)
{
    return makePenSettingKey(dm, slot, platform::kProgramRegistryKey, key);
}

bool initPenParamZB2(SPenParamZB2& rec, int32_t dm)
{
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

namespace {

// Reads a group of floats only when every one is there and is a number.
template <size_t N> bool readFloats(platform::TRegistry& reg, const char* const (&names)[N], double (&v)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (!reg.ReadFloat(names[i], v[i]) || std::isnan(v[i])) return false;
    return true;
}

template <size_t N> bool readBools(platform::TRegistry& reg, const char* const (&names)[N], bool (&v)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (!reg.ReadBool(names[i], v[i])) return false;
    return true;
}

}  // namespace

// The record is packed: its fields are assigned, never addressed.
bool readPenParamZB2(platform::TRegistry& reg, SPenParamZB2& rec)
{
    using namespace penLimit;
    double f[3];
    bool b[3];
    if (!readFloats(reg, {penValue::kMin, penValue::kWidth, penValue::kGamma}, f)) return false;
    rec.min = clampValue(f[0], kPercentMin, kPercentMax, kPercentMin);
    rec.width = clampValue(f[1], kWidthMin, kWidthMax, kWidthMin);
    rec.gamma = clampValue(f[2], kGammaMin, kGammaMax, kGammaMin);
    if (!readFloats(reg, {penValue::kEffect, penValue::kEnv, penValue::kSpeed}, f)) return false;
    rec.effect = clampValue(f[0], kPercentMin, kPercentMax, kPercentMin);
    rec.env = clampValue(f[1], kPercentMin, kPercentMax, kPercentMin);
    rec.speed = clampValue(f[2], kPercentMin, kPercentMax, kPercentMin);
    if (!readBools(reg, {penValue::kIfSize, penValue::kIfTrans, penValue::kIfEdge}, b)) return false;
    rec.ifSize = b[0];
    rec.ifTrans = b[1];
    rec.ifEdge = b[2];
    bool tone[1];
    if (!readBools(reg, {penValue::kUseTone}, tone)) return false;
    rec.useTone = tone[0];
    // The last group: all four or none.
    bool grad;
    double g[2];
    int32_t airMap;
    if (!reg.ReadBool(penValue::kUseGrad, grad) || !readFloats(reg, {penValue::kOpaque, penValue::kSpacing}, g) ||
        !reg.ReadInteger(penValue::kAirMap, airMap))
        return false;
    rec.useGrad = grad;
    rec.opaque = clampValue(g[0], kOpaqueMin, kOpaqueMax, kOpaqueMin);
    rec.spacing = clampValue(g[1], kSpacingMin, kSpacingMax, kSpacingMin);
    rec.airMap = airMapOf(airMap, airMapOf(rec.airMap, ABMAP_LINEAR));
    return true;
}

bool writePenParamZB2(platform::TRegistry& reg, const SPenParamZB2& rec)
{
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
    ok &= reg.WriteInteger(penValue::kAirMap, rec.airMap);
    return ok;
}

}  // namespace Stroke
