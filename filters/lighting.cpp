// The lighting filter: one coloured light (point, warm or spot) placed
// relative to the filter rectangle plus an ambient term. The light depends
// on the pixel's position only; alpha is never changed.
#include "filters/lighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "filters/filter_loops.h"
#include "filters/filters4.h"

namespace Lighting4 {

namespace {
// cos(kHalfPi * t) falls from 1 at t = 0 to 0 at t = 1, which makes t the fraction of the light's
// reach that has been used up.
const long double kHalfPi = 1.570796326794896619231321691639751442L;
const long double kDegToRad = 0.017453292519943295769236907684886127L;
const long double kTwoNinths = 2.0L / 9.0L;
// These constants keep the spot curve continuous. At 0.9 both 1 - 0.2 and 11.6 - 10.8 give 0.8. At
// 0.95 both 11.6 - 11.4 and 4 - 3.8 give 0.2.
const long double kEdge0 = 0.9L, kEdge1 = 0.95L, kMid = 11.6L;
}  // namespace

// ---- point light

float TLight4::Attenuation(float t) const
{
    // The result is cos² of a quarter turn times t, so t = 0.5 gives cos²(π/4) = 0.5.
    const long double c = std::cos(kHalfPi * t);
    return float(c * c);
}

void TLight4::Create()
{
    // Everything starts at zero, and SetParam then fills in the real values.
    FR = FG = FB = FX = FY = FZ = FRange = 0.0f;
}

void TLight4::Create(const SFltLight& light, int32_t x, int32_t y)
{
    Create();
    SetParam(light, x, y);
}

void TLight4::SetParam(const SFltLight& light, int32_t x, int32_t y)
{
    // The reach is range percent of the longer side: range 50 with m = 200 gives FRange 0.01, so t
    // hits 1 at 100 px. Colour is channel times power / 100, so 200 at power 150 gives 300, which
    // can pass 255. posx and posy scale the rectangle's sides, while posz is a percentage of m.
    const int32_t m = std::max(x, y);
    FR = float((long double)(int32_t(light.color.R) * light.power) / 100.0L);
    FG = float((long double)(int32_t(light.color.G) * light.power) / 100.0L);
    FB = float((long double)(int32_t(light.color.B) * light.power) / 100.0L);
    FRange = float(100.0L / ((long double)light.range * m));
    FX = float((long double)x * light.posx);
    FY = float((long double)y * light.posy);
    FZ = float((long double)(int64_t(light.posz) * m) / 100.0L);
}

bool TLight4::CalcPixel(int32_t& r, int32_t& g, int32_t& b, int32_t x, int32_t y) const
{
    r = g = b = 0;
    // t at or past 1 is out of reach and leaves r, g and b at 0. A t at or below 0 gets the full
    // colour with no attenuation.
    const long double dx = (long double)FX - x, dy = (long double)FY - y, dz = FZ;
    const long double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float t = float(d * FRange);
    if (t >= 1.0f) return false;
    if (t <= 0.0f) {
        r = int32_t(FR), g = int32_t(FG), b = int32_t(FB);
        return true;
    }
    const float f = Attenuation(t);
    r = int32_t((long double)FR * f);
    g = int32_t((long double)FG * f);
    b = int32_t((long double)FB * f);
    return true;
}

bool TLight4::CalcPixelPreview(int32_t& r, int32_t& g, int32_t& b, int32_t x, int32_t y) const
{
    return TLight4::CalcPixel(r, g, b, x, y);
}

// ---- lights with an axis and a cone

void TDirLight4::Create()
{
    // The default axis points straight down the negative z axis, and the cone factor is 0.
    TLight4::Create();
    FU = FV = 0.0f;
    FW = -1.0f;
    FWide = 0.0f;
}

void TDirLight4::SetParam(const SFltLight& light, int32_t x, int32_t y)
{
    TLight4::SetParam(light, x, y);
    // theta turns the axis about z and phi tilts it away from -z, so phi = 0 gives (0, 0, -1).
    FU = float(std::cos((long double)light.theta) * std::sin((long double)light.phi));
    FV = float(std::sin((long double)light.theta) * std::sin((long double)light.phi));
    FW = float(-std::cos((long double)light.phi));
    // This is 1 / (1 - cos of half the spread). A spread of 90 gives cos 45° ≈ 0.7071, so FWide ≈
    // 3.414.
    const long double a = ((long double)light.wide / 2.0L) * kDegToRad;
    FWide = float(1.0L / (1.0L - std::cos(a)));
}

bool TDirLight4::CalcPixel(int32_t& r, int32_t& g, int32_t& b, int32_t x, int32_t y) const
{
    r = g = b = 0;
    const float dx = float((long double)FX - x), dy = float((long double)FY - y);
    // A light sitting on the pixel at zero height gives d = 0, which would be divided by in the
    // next steps, so the pixel is left unlit.
    if (dx == 0.0f && dy == 0.0f && FZ == 0.0f) return false;
    const float d = float(std::sqrt((long double)dx * dx + (long double)dy * dy + (long double)FZ * FZ));
    // dot is taken against the vector from the pixel to the light, so a pixel on the axis has dot
    // = -1 and c = 0. A pixel is lit only while c < 1, which means it lies inside half the spread
    // from the axis.
    const float dot = float(((long double)FU * dx + (long double)FV * dy + (long double)FW * FZ) / d);
    const float t = float((long double)d * FRange);
    const float c = float((1.0L + dot) * FWide);
    if (!(t < 1.0f && c < 1.0f)) return false;
    const float f = Filter(t, c);
    r = int32_t((long double)FR * f);
    g = int32_t((long double)FG * f);
    b = int32_t((long double)FB * f);
    return true;
}

float TWarmLight::Filter(float distance, float dotProduct) const
{
    const long double c = dotProduct;
    // The warm light is full strength on the axis (c = 0) and drops to 0 as c nears 1, on top of
    // the distance cosine.
    return float(std::cos(kHalfPi * distance) * std::pow(1.0L - c * c, 1.2L));
}

float TSpotLight::Filter(float distance, float dotProduct) const
{
    const long double c = dotProduct;
    long double k;
    // The spot factor slopes gently from 1 to 0.8 up to c = 0.9, drops steeply to 0.2 by 0.95, and
    // then falls to 0 at c = 1.
    if (c < kEdge0)
        k = 1.0L - kTwoNinths * c;
    else if (c < kEdge1)
        k = kMid - 12.0L * c;
    else
        k = 4.0L - 4.0L * c;
    return float(std::cos(kHalfPi * distance) * k);
}

// An unknown kind returns null, and lighting treats that as a failure.
std::unique_ptr<TLight4> createLight(const SFltLight& light, int32_t x, int32_t y)
{
    std::unique_ptr<TLight4> l;
    switch (light.kind) {
    case flkPoint: l = std::make_unique<TLight4>(); break;
    case flkWarm: l = std::make_unique<TWarmLight>(); break;
    case flkSpot: l = std::make_unique<TSpotLight>(); break;
    default: return nullptr;
    }
    l->Create(light, x, y);
    return l;
}

bool validLight(const SFltLight& l)
{
    auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
    auto withinF = [](float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; };
    if (!within(l.kind, flkPoint, flkSpot)) return false;
    // Range 0 would make the reach infinite; the others keep the integer
    // products (colour times power, posz times side) and the sums 32-bit.
    if (!within(l.range, 1, 100000) || !within(l.power, 0, 100000) || !within(l.posz, -100000, 100000)) return false;
    if (!withinF(l.posx, -10000.0f, 10000.0f) || !withinF(l.posy, -10000.0f, 10000.0f)) return false;
    if (l.kind == flkPoint) return true;
    // A spread of 0 (or a whole turn) makes the cone factor 1 / (1 - cos 0).
    return withinF(l.theta, -1000.0f, 1000.0f) && withinF(l.phi, -1000.0f, 1000.0f) && within(l.wide, 1, 359);
}

}  // namespace Lighting4

namespace Filters4 {

bool lighting(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !FilterUtil4::checkFlt4Params(*p) || len != kFltObjComplexLen || !obj) return false;
    const auto* head = static_cast<const sFltObjComplex*>(obj);
    if (!head->data || head->count < 1 || head->eachLen != sizeof(SFltLight)) return false;
    SFltLight light;
    std::memcpy(&light, head->data, sizeof light);
    if (!Lighting4::validLight(light)) return false;
    // Ambient is the channel times lightness / 100, minus 255. A channel of 255 at lightness 100
    // adds 0, and lightness 0 subtracts 255.
    const int32_t lightness = head->data1.all;
    if (lightness < -10000 || lightness > 10000) return false;
    const LDATA amb = head->data0;  // B, G, R, A
    const int32_t aB = int32_t(amb.b0) * lightness / 100 - 255;
    const int32_t aG = int32_t(amb.b1) * lightness / 100 - 255;
    const int32_t aR = int32_t(amb.b2) * lightness / 100 - 255;

    const sRect& m = p->maskRect;
    const int32_t w = m.x1 - m.x0, h = m.y1 - m.y0;
    // The light is placed in the mask rectangle's own coordinates, so refX and refY turn layer
    // coordinates into offsets inside that rectangle.
    const int32_t refX = m.x0 - p->layerPos.x, refY = m.y0 - p->layerPos.y;
    const std::unique_ptr<Lighting4::TLight4> model = Lighting4::createLight(light, w, h);
    if (!model) return false;
    const TMTC& src = *p->flowTC;
    FilterUtil4::forEachDstPixel(*p, [&](psBGRA q, uint32_t wt, int32_t x, int32_t y) {
        int32_t lR, lG, lB;
        // The return value is ignored: an unlit pixel still has lR, lG and lB set to 0 by
        // CalcPixel.
        model->CalcPixel(lR, lG, lB, x - refX, y - refY);
        sBGRA c = *src.seekBGRA(x, y);
        c.R = uint8_t(std::clamp(int32_t(c.R) + lR + aR, 0, 255));
        c.G = uint8_t(std::clamp(int32_t(c.G) + lG + aG, 0, 255));
        c.B = uint8_t(std::clamp(int32_t(c.B) + lB + aB, 0, 255));
        // putAlphaRGB gets the sum clamped from flowTC plus the light and ambient terms, mixed in
        // by the mask weight.
        stdPaint::putAlphaRGB(q, c.all, wt);
    });
    return true;
}

}  // namespace Filters4
