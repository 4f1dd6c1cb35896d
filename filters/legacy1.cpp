// The first kernel generation's sharpens, grayscale and posterize. The
// three-tap sharpens keep only the middle row's weights on the middle
// column's pixels, so they work vertically: recorded drawings depend on it.
#include "filters/legacy1.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "filters/filter_loops.h"

namespace {

bool noRecord(const sFlt4Params* p, int32_t len)
{
    return p && FilterUtil4::checkFlt4Params(*p) && p->bkupTC && len == 0;
}

// The pixel above, the pixel itself and the pixel below, weighed by the middle
// row's three weights and divided by their sum (0 counts as 1).
bool verticalTaps(const sFlt4Params& p, float above, float centre, float below)
{
    float s = above + centre + below;
    if (s == 0) s = 1;
    const CBlockVMTC& src = *p.bkupTC;
    FilterUtil4::forEachDstPixel(p, [&](psBGRA px, uint32_t w, int32_t x, int32_t y) {
        sBGRA t[3];
        t[0].all = src.PixelGet(x, y - 1), t[1].all = src.PixelGet(x, y), t[2].all = src.PixelGet(x, y + 1);
        uint32_t c = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            auto at = [&](int k) { return double((t[k].all >> sh) & 255); };
            const double v = std::trunc((at(0) * above + at(1) * centre + at(2) * below) / s);
            c |= uint32_t(std::clamp(v, 0.0, 255.0)) << sh;
        }
        stdPaint::putAlphaRGB(px, c, w);
    });
    return true;
}

// The same table on R, G and B of the layer pixel itself; alpha 0 is left.
bool applyTable(const sFlt4Params& p, const std::array<uint8_t, 256>& t)
{
    FilterUtil4::forEachDstPixel(p, [&](psBGRA px, uint32_t w, int32_t, int32_t) {
        if (px->A == 0) return;
        const uint32_t c = uint32_t(px->A) << 24 | uint32_t(t[px->R]) << 16 | uint32_t(t[px->G]) << 8 | t[px->B];
        stdPaint::putAlphaRGB(px, c, w);
    });
    return true;
}

}  // namespace

namespace Filters {

bool sharpen(const sFlt4Params* p, const void*, int32_t len)
{
    return noRecord(p, len) && verticalTaps(*p, -1, 9, -1);
}

bool sharpenMore(const sFlt4Params* p, const void*, int32_t len)
{
    return noRecord(p, len) && verticalTaps(*p, -1, 3, -1);
}

bool grayscale(const sFlt4Params* p, const void*, int32_t len)
{
    if (!noRecord(p, len)) return false;
    const CBlockVMTC& img = *p->layerTC;
    FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t w, int32_t x, int32_t y) {
        if (px->A == 0) return;
        const uint32_t g = img.PixelGetY(x, y);
        stdPaint::putAlphaRGB(px, uint32_t(px->A) << 24 | g << 16 | g << 8 | g, w);
    });
    return true;
}

bool posterize(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj2Len || !FilterUtil4::checkFlt4Params(*p)) return false;
    const int32_t n = static_cast<const sFltObj2*>(obj)->data0.all;
    if (n < 2 || n > 254) return false;
    const float a = 255.0f / float(n), b = 255.0f / float(n - 1);
    float level = 0, value = 0;
    std::array<uint8_t, 256> t{};
    // Each step takes effect one index after its threshold.
    for (int32_t i = 0; i < 256; ++i) {
        t[size_t(i)] = uint8_t(std::min<int64_t>(int64_t(std::trunc(value)), 255));
        if (double(i) >= double(level) + a) {
            level = level + a;
            value = value + b;
        }
    }
    return applyTable(*p, t);
}

}  // namespace Filters

namespace Filters2 {

double sharpenWeight(float amount)
{
    const double k = 1.0 - double(amount);
    return k * k * k * 15.9 + 4.1;
}

bool oldSharpenValid(const sFltObj2& r) { return std::isfinite(r.data0._float) && std::fabs(r.data0._float) <= 1e6f; }

bool sharpenCustom(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj2Len || !FilterUtil4::checkFlt4Params(*p) || !p->bkupTC) return false;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    if (!oldSharpenValid(r)) return false;
    if (r.data0._float <= 0) return true;
    const double w = sharpenWeight(r.data0._float);
    const double m[9] = {0, -1, 0, -1, w, -1, 0, -1, 0};
    double s = 0;
    for (double v : m) s += v;
    if (s == 0) s = 1;
    double n[9];
    for (int k = 0; k < 9; ++k) n[k] = m[k] / s;
    const CBlockVMTC& src = *p->bkupTC;
    FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t wt, int32_t x, int32_t y) {
        sBGRA t[9];
        for (int k = 0; k < 9; ++k) t[k].all = src.PixelGet(x + k % 3 - 1, y + k / 3 - 1);
        uint32_t c = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            double v = 0;
            for (int k = 0; k < 9; ++k) v += double((t[k].all >> sh) & 255) * n[k];
            c |= (v < 0 ? 0u : v >= 255 ? 255u : uint32_t(std::trunc(v))) << sh;
        }
        stdPaint::putAlphaRGB(px, c, wt);
    });
    return true;
}

}  // namespace Filters2
