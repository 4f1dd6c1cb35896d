// The older lighting. A light that does not reach a pixel ends the list for
// that pixel, so lights after it add nothing there; recorded drawings depend
// on that order.
#include "filters/lighting_old.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "filters/filter_loops.h"

namespace Filters2 {

namespace {

// Components are Singles: size sums the squares at double width and rounds the root back to a
// Single, and setSize rescales through a double factor, so a negative n reverses the vector.
struct SVec3 {
    float x = 0, y = 0, z = 0;
    float size() const { return float(std::sqrt(double(x) * x + double(y) * y + double(z) * z)); }
    // A zero vector stays zero.
    void setSize(double n)
    {
        const float len = size();
        if (len == 0) return;
        const double k = n / len;
        x = float(x * k), y = float(y * k), z = float(z * k);
    }
    double dot(const SVec3& v) const { return double(x) * v.x + double(y) * v.y + double(z) * v.z; }
};

// kind picks the model in lightAt: 0 a point light, 1 and 2 lights with an axis dir and a cone
// whose edge cosine is wide; pos and range are in pixels.
struct SLight {
    int32_t kind = 0;
    SVec3 pos, dir;
    double r = 0, g = 0, b = 0, range = 0, wide = 0;
};

constexpr int32_t kMaxLights = 16;
constexpr int32_t kLimit = 1000000;

// Fails, leaving l untouched, when range or posz times the longer image side leaves 32 bits; both
// are per cent of that side. Example: at 800 by 600, a range of 50 gives 400 pixels.
bool setParam(SLight& l, const SFltLight& p, int32_t w, int32_t h)
{
    const int64_t m = std::max(w, h);
    const int64_t rangeM = int64_t(p.range) * m, zM = int64_t(p.posz) * m;
    if (std::abs(rangeM) > INT32_MAX || std::abs(zM) > INT32_MAX) return false;
    l.kind = p.kind;
    // Each channel is lifted to 128 .. 255.5, then scaled by power per cent: colour 0 at power 50
    // gives 64.
    l.r = (p.color.R / 2.0 + 128) * p.power / 100;
    l.g = (p.color.G / 2.0 + 128) * p.power / 100;
    l.b = (p.color.B / 2.0 + 128) * p.power / 100;
    // A wide of 30 gives an edge cosine of 0.7; a wide of 0 or less gives 1 or more, and lightAt
    // then ends the list there.
    l.wide = 1 - p.wide / 100.0;
    l.range = double(rangeM) / 100;
    const double x = double(w) * p.posx, y = double(h) * p.posy, z = double(zM) / 100;
    SVec3 d{0, 0, -1};
    if (p.kind != 0) {
        // A negative phi gives the same axis as its positive: x1 changes sign, z1 does not, and
        // the half turn of theta undoes the sign.
        const double ph = p.phi, t = p.phi < 0 ? p.theta - std::numbers::pi : double(p.theta);
        // Around Y by phi, then around Z by theta, each result a Single.
        const float x1 = float(d.x * std::cos(ph) - d.z * std::sin(ph)), z1 = float(d.x * std::sin(ph) + d.z * std::cos(ph));
        d = SVec3{float(x1 * std::cos(t) - d.y * std::sin(t)), float(x1 * std::sin(t) + d.y * std::cos(t)), z1};
    }
    // Scaling by the height first: height 0 leaves no direction, a negative
    // height reverses it.
    d.setSize(z);
    l.pos = SVec3{float(x), float(y), float(z)};
    d.setSize(1.0);
    l.dir = d;
    return true;
}

// Falloff across a cone, a = 0 on the axis to 1 at the edge: from 1 to 0.8 by a = 0.9, to 0.2 by
// 0.95, to 0 at 1; a = 0.925 gives 0.5.
double spotCone(double a)
{
    if (a < 0.9) return 1 - 0.2 * (a / 0.9);
    if (a < 0.95) return 0.8 - 0.6 * ((a - 0.9) / 0.05);
    return 0.2 - 0.2 * ((a - 0.95) / 0.05);
}

// The lights' sum at (x, y), in list order.
void lightAt(const std::vector<SLight>& lights, float x, float y, double* sum)
{
    const SVec3 px{x, y, 0};
    for (const SLight& l : lights) {
        const double dx = double(l.pos.x) - px.x, dy = double(l.pos.y) - px.y, dz = double(l.pos.z);
        const double dist = std::sqrt(dx * dx + dy * dy + dz * dz), v = dist / l.range;
        double k;
        if (l.kind == 0) {
            // Only at height 0 over the pixel; the full colour is added and, as with a miss, the
            // list ends.
            if (dist <= 0) {
                sum[0] += l.r, sum[1] += l.g, sum[2] += l.b;
                return;
            }
            if (dist >= l.range) return;
            // Example: a pixel at half the reach gets cos²(π/4) = 0.5 of the colour.
            const double c = std::cos(std::numbers::pi * v / 2);
            k = c * c;
        } else if (l.kind == 1 || l.kind == 2) {
            if (dist == 0 || dist >= l.range) return;
            SVec3 L{float(dx), float(dy), float(dz)};
            L.setSize(1.0);
            const double dot = l.dir.dot(L);
            if (dot >= -l.wide || l.wide >= 1) return;
            // Example: wide 0.7 and dot -0.85 give a = 0.5; kind 1 weights by 0.75^1.2, kind 2 by
            // about 0.889, and the reach factor here is not squared.
            const double a = (1 - std::fabs(dot)) / (1 - l.wide);
            const double cone = l.kind == 1 ? std::pow(1 - a * a, 1.2) : spotCone(a);
            k = std::cos(std::numbers::pi * v / 2) * cone;
        } else {
            // An unknown kind adds nothing but, unlike a miss, lets later lights count.
            continue;
        }
        sum[0] += l.r * k, sum[1] += l.g * k, sum[2] += l.b * k;
    }
}

}  // namespace

bool oldLightValid(const SFltLight& l)
{
    auto fin = [](float f) { return std::isfinite(f) && std::fabs(f) <= float(kLimit); };
    auto lim = [](int32_t v) { return v >= -kLimit && v <= kLimit; };
    return fin(l.posx) && fin(l.posy) && fin(l.theta) && fin(l.phi) && lim(l.power) && lim(l.range) &&
           lim(l.posz) && lim(l.wide);
}

bool lighting(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !FilterUtil4::checkFlt4Params(*p) || len != kFltObjComplexLen || !obj || !p->bkupTC) return false;
    const auto* head = static_cast<const sFltObjComplex*>(obj);
    if (head->count > 0 && (!head->data || head->eachLen != sizeof(SFltLight))) return false;
    const int32_t bright = head->data1.all;
    if (bright < -10000 || bright > 10000) return false;
    const int32_t w = p->bkupTC->imageSize.x, h = p->bkupTC->imageSize.y;
    std::vector<SLight> lights;
    // Records past the sixteenth are not read; one invalid record fails the call before any pixel
    // is written.
    for (int32_t i = 0; i < std::min<int32_t>(head->count, kMaxLights); ++i) {
        SFltLight rec;
        std::memcpy(&rec, head->data + size_t(i) * sizeof rec, sizeof rec);
        SLight l;
        if (!oldLightValid(rec) || !setParam(l, rec, w, h)) return false;
        lights.push_back(l);
    }
    // An offset: 0 for white at 100 per cent, -255 for black or 0 per cent.
    const LDATA amb = head->data0;  // B, G, R, A
    // Example: white at bright 100 gives 0; at 50 it gives -127.5, taken off each channel before
    // the lights add.
    const double ambR = double(amb.b2 * bright) / 100 - 255, ambG = double(amb.b1 * bright) / 100 - 255;
    const double ambB = double(amb.b0 * bright) / 100 - 255;
    const CBlockVMTC& src = *p->bkupTC;
    FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t m, int32_t x, int32_t y) {
        sBGRA s;
        s.all = src.PixelGet(x, y);
        double sum[3] = {0, 0, 0};
        lightAt(lights, float(x), float(y), sum);
        auto ch = [](double c, double add, double off) {
            // Example: source 100, lights 60 and offset -127.5 give 32.5, truncated to 32.
            return uint32_t(std::trunc(std::clamp(float(c + add + off), 0.0f, 255.0f)));
        };
        const uint32_t c = 0xFF000000u | ch(s.R, sum[0], ambR) << 16 | ch(s.G, sum[1], ambG) << 8 | ch(s.B, sum[2], ambB);
        stdPaint::putAlphaRGB(px, c, m);
    });
    return true;
}

}  // namespace Filters2
