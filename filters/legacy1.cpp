// The first kernel generation's sharpens, grayscale and posterize. The
// three-tap sharpens keep only the middle row's weights on the middle
// column's pixels, so they work vertically: recorded drawings depend on it.
#include "filters/legacy1.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "filters/filter_loops.h"
#include "filters/filters4.h"
#include "raster/color_h.h"

namespace {

// Accepts only record-less replays: non-null parameters that pass the core check, a backup image
// to read from, and a record length of exactly 0.
bool noRecord(const sFlt4Params* p, int32_t len)
{
    return p && FilterUtil4::checkFlt4Params(*p) && p->bkupTC && len == 0;
}

// The pixel above, the pixel itself and the pixel below, weighed by the middle
// row's three weights and divided by their sum (0 counts as 1).
bool verticalTaps(const sFlt4Params& p, float above, float centre, float below)
{
    // The sum normalises the taps. For sharpen it is -1 + 9 - 1 = 7, for sharpenMore -1 + 3 - 1 =
    // 1, so the latter is not divided down at all.
    float s = above + centre + below;
    if (s == 0) s = 1;
    const CBlockVMTC& src = *p.bkupTC;
    FilterUtil4::forEachDstPixel(p, [&](psBGRA px, uint32_t w, int32_t x, int32_t y) {
        sBGRA t[3];
        // Reads the unchanged backup, so pixels already written never feed their neighbours. Only
        // rows y - 1 and y + 1 of the same column are taken, which is what makes the filter
        // vertical.
        t[0].all = src.PixelGet(x, y - 1), t[1].all = src.PixelGet(x, y), t[2].all = src.PixelGet(x, y + 1);
        uint32_t c = 0;
        // All four bytes are filtered, alpha (shift 24) included. Example for sharpen, centre 200
        // with 100 above and below: (-100 + 1800 - 100) / 7 = 228.57, truncated to 228.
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
        // Transparent pixels keep their colour; alpha itself is never mapped through the table.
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
    // The record-less check also demands a backup image, although the grey value is read from the
    // layer image.
    if (!noRecord(p, len)) return false;
    const CBlockVMTC& img = *p->layerTC;
    FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t w, int32_t x, int32_t y) {
        if (px->A == 0) return;
        // One luminance value from the layer image becomes R, G and B, and the pixel's own alpha
        // is kept.
        const uint32_t g = img.PixelGetY(x, y);
        stdPaint::putAlphaRGB(px, uint32_t(px->A) << 24 | g << 16 | g << 8 | g, w);
    });
    return true;
}

bool posterize(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj2Len || !FilterUtil4::checkFlt4Params(*p)) return false;
    const int32_t n = static_cast<const sFltObj2*>(obj)->data0.all;
    // Fewer than 2 or more than 254 levels rejects the record.
    if (n < 2 || n > 254) return false;
    // a is the input width of one step, b the output height of one step. With n = 2, a = 127.5 and
    // b = 255: indices up to 128 get 0, and the step at i = 128 makes 129 and above 255.
    const float a = 255.0f / float(n), b = 255.0f / float(n - 1);
    float level = 0, value = 0;
    std::array<uint8_t, 256> t{};
    // Each step takes effect one index after its threshold.
    for (int32_t i = 0; i < 256; ++i) {
        // The cap at 255 guards the last step, whose value can pass 255 once it is taken at i =
        // 255.
        t[size_t(i)] = uint8_t(std::min<int64_t>(int64_t(std::trunc(value)), 255));
        if (double(i) >= double(level) + a) {
            level = level + a;
            value = value + b;
        }
    }
    return applyTable(*p, t);
}

bool oldLevelsValid(const sFltObj6& r)
{
    // The five values are, in the order levels reads them, input low, input middle, input high,
    // output low and output high, each one a byte.
    for (const LDATA c : {r.data0, r.data1, r.data2, r.data3, r.data4})
        if (c.all < 0 || c.all > 255) return false;
    // Every table reaches inMax, which divides by inMax - mid; with inMin above
    // inMax every level is inMax, below a mid of inMin it divides by 0 too.
    const int32_t lo = r.data0.all, mid = r.data1.all, hi = r.data2.all;
    return hi != mid && !(lo > hi && mid == lo);
}

bool levels(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj6Len || !FilterUtil4::checkFlt4Params(*p)) return false;
    const sFltObj6& r = *static_cast<const sFltObj6*>(obj);
    if (!oldLevelsValid(r)) return false;
    const int32_t lo = r.data0.all, mid = r.data1.all, hi = r.data2.all, outLo = r.data3.all, outHi = r.data4.all;
    std::array<uint8_t, 256> t{};
    for (int32_t i = 0; i < 256; ++i) {
        // Clamps i into lo .. hi; max runs before min, so when lo > hi every index becomes hi.
        const int32_t v = std::min(std::max(i, lo), hi);
        // The two halves map lo .. mid to 0 .. 0.5 and mid .. hi to 0.5 .. 1. Example lo 0, mid
        // 128, hi 255, output 0 .. 255: i = 200 gives 72 / 127 * 0.5 + 0.5 = 0.783, then 255 *
        // 0.783 = 199.78, truncated to 199.
        const float f = v < mid ? float(double(v - lo) / double(mid - lo) * 0.5)
                                : float(double(v - mid) / double(hi - mid) * 0.5 + 0.5);
        // An output low above output high simply inverts the ramp; the clamp keeps the sum a byte.
        const int64_t e = int64_t(std::trunc(double(outHi - outLo) * f)) + outLo;
        t[size_t(i)] = uint8_t(std::clamp<int64_t>(e, 0, 255));
    }
    return applyTable(*p, t);
}

bool oldBrightnessContrastValid(const sFltObj2& r)
{
    // Both record values must lie within -100 .. 100.
    return r.data0.all >= -100 && r.data0.all <= 100 && r.data1.all >= -100 && r.data1.all <= 100;
}

bool brightnessContrast(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj2Len || !FilterUtil4::checkFlt4Params(*p)) return false;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    if (!oldBrightnessContrastValid(r)) return false;
    float d[256];
    // The record's second value is passed first and its first value second; d receives one
    // difference per level.
    Filters4::brightnessContrastDiff(float(r.data1.all), float(r.data0.all), d);
    // Unlike the current curve, the level and its difference add as Singles
    // on the 0 .. 1 scale before the clamp.
    std::array<uint8_t, 256> t{};
    for (int32_t i = 0; i < 256; ++i) {
        const float x = float(i / 255.0L);
        const float v = std::clamp(float((long double)x + d[i]), 0.0f, 1.0f);
        // Scales back to 0 .. 255 with truncation, so 1.0 gives 255 and 0.999 gives 254.
        t[size_t(i)] = uint8_t(std::clamp<int64_t>(int64_t(std::trunc(v * 255.0L)), 0, 255));
    }
    return applyTable(*p, t);
}

bool oldHueSaturationValid(const sFltObj4& r)
{
    // The first value, added to the hue component, may reach 3600 either way; the other two values
    // may reach 100 either way.
    return std::abs(r.data0.all) <= 3600 && std::abs(r.data1.all) <= 100 && std::abs(r.data2.all) <= 100;
}

bool hueSaturation(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj4Len || !FilterUtil4::checkFlt4Params(*p)) return false;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    if (!oldHueSaturationValid(r)) return false;
    const int32_t hue = r.data0.all;
    int32_t st[256], lt[256];
    // k runs from -255 to 255. Negative k shrinks the component table linearly: with k = -127,
    // index 255 maps to 129 in 16.16.
    const int32_t k = int32_t(std::trunc(r.data1.all * 2.55L));
    if (k < 0) {
        for (int32_t i = 0; i < 256; ++i) st[i] = int32_t(std::trunc((long double)(k + 256) * i / 255 * 65536));
    } else {
        // Positive k stretches it, saturating from index 256 - k on. With a record value of 100, k
        // = 255 and mk = 1, so index 0 stays 0 and every index from 1 up becomes 255.
        const int32_t mk = 256 - k;
        for (int32_t i = 0; i < 256; ++i)
            st[i] = i <= mk ? int32_t(std::trunc((long double)i * 255 / mk * 65536)) : 255 * 65536;
    }
    Filters4::makeLightTableCurve(lt, r.data2.all);
    FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t w, int32_t, int32_t) {
        if (px->A == 0) return;
        uint8_t rgb[3] = {px->R, px->G, px->B};
        int32_t hls[3];
        colorH::rgbToHls(rgb, hls);
        // The shift is added in 16.16, like the components; at 3600 it stays near 236 million,
        // inside int32.
        hls[0] += hue * 65536;
        // Both table lookups take the integer part of the 16.16 component, clamped to a table
        // index.
        hls[2] = st[std::clamp(hls[2] >> 16, 0, 255)];
        hls[1] = lt[std::clamp(hls[1] >> 16, 0, 255)];
        colorH::hlsToRgb(hls, rgb);
        const uint32_t c = uint32_t(px->A) << 24 | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        stdPaint::putAlphaRGB(px, c, w);
    });
    return true;
}

// The noise amount must lie within 0 .. 1000.
bool oldNoiseValid(const sFltObj2& r) { return r.data0.all >= 0 && r.data0.all <= 1000; }

bool noise(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj2Len || !FilterUtil4::checkFlt4Params(*p) || !p->bkupTC) return false;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    if (!oldNoiseValid(r)) return false;
    // Subtracting half centres the draws on zero.
    const int32_t amount = r.data0.all, half = amount / 2;
    const bool mono = r.data1.all != 0;
    // The seed starts at 0 on every call, and each drawn pixel advances it.
    uint32_t s = 0;
    const CBlockVMTC& src = *p->bkupTC;
    // Pixels of weight 0 or alpha 0 cost no draw.
    FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t w, int32_t x, int32_t y) {
        if (px->A == 0) return;
        int32_t d[3];
        if (mono) {
            // In mono mode one draw shifts R, G and B alike; otherwise each channel draws its own.
            d[0] = d[1] = d[2] = int32_t(FilterUtil4::randomBelow(s, uint32_t(amount))) - half;
        } else {
            for (int32_t& v : d) v = int32_t(FilterUtil4::randomBelow(s, uint32_t(amount))) - half;
        }
        sBGRA c;
        // The colour and the alpha come from the backup, not from the layer.
        c.all = src.PixelGet(x, y);
        c.R = uint8_t(std::clamp(c.R + d[0], 0, 255));
        c.G = uint8_t(std::clamp(c.G + d[1], 0, 255));
        c.B = uint8_t(std::clamp(c.B + d[2], 0, 255));
        stdPaint::putAlphaRGB(px, c.all, w);
    });
    return true;
}

// Cell sizes must lie within 2 .. 1024.
bool oldMosaicValid(const sFltObj2& r) { return r.data0.all >= 2 && r.data0.all <= 1024; }

bool mosaic(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj2Len || !FilterUtil4::checkFlt4Params(*p) || !p->bkupTC) return false;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    if (!oldMosaicValid(r)) return false;
    const int32_t s = r.data0.all;
    const sRect& R = p->dstRect;
    if (R.x1 <= R.x0 || R.y1 <= R.y0) return false;
    const CBlockVMTC& src = *p->bkupTC;
    CBlockVMTC& dst = *p->layerTC;
    // Holds the selection weights of one cell row and is reused for every row of every cell.
    std::vector<uint8_t> wrow(static_cast<size_t>(s));
    return FilterUtil4::withLayerPut(p->layerPrt, [&]<fptrPixelPut4core Put>() {
        // Cells are aligned to multiples of s in layer coordinates and may reach past the filter
        // rectangle. With s = 4 and x from 5 to 12, cells 1 .. 3 cover x 4 .. 15, and the
        // per-pixel weights decide which of those pixels are written.
        for (int32_t cy = R.y0 / s; cy <= (R.y1 - 1) / s; ++cy)
            for (int32_t cx = R.x0 / s; cx <= (R.x1 - 1) / s; ++cx) {
                // 64-bit sums: a cell of 1024 x 1024 overflows 32 bits.
                uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
                for (int32_t y = cy * s; y < cy * s + s; ++y)
                    for (int32_t x = cx * s; x < cx * s + s; ++x) {
                        sBGRA c;
                        c.all = src.PixelGet(x, y);
                        sa += c.A, sr += uint64_t(c.R) * c.A, sg += uint64_t(c.G) * c.A, sb += uint64_t(c.B) * c.A;
                    }
                // A fully transparent cell is left as it is.
                if (sa == 0) continue;
                // Alpha is the mean over all s * s pixels, while colour is weighted by alpha. With
                // s = 2 and alphas 255, 255, 0, 0, alpha becomes 127 and colour the mean of the
                // two opaque pixels.
                const uint32_t col = uint32_t(sa / (uint64_t(s) * s)) << 24 | uint32_t(sr / sa) << 16 |
                                     uint32_t(sg / sa) << 8 | uint32_t(sb / sa);
                // The weight at the cell position; the put at the limited one.
                for (int32_t y = cy * s; y < cy * s + s; ++y) {
                    FilterUtil4::maskRowWeights(*p, y, cx * s, cx * s + s, wrow.data());
                    for (int32_t x = cx * s; x < cx * s + s; ++x)
                        if (const uint32_t w = wrow[size_t(x - cx * s)]) Put(dst.seekPixel(x, y), col, w);
                }
            }
        return true;
    });
}

namespace {

// Samples of src along a line from (x, y) + start, n steps; colour weighted
// by alpha, alpha the plain mean; an alpha sum of 0 leaves the pixel.
template <fptrPixelPut4core Put>
void putLineMean(const CBlockVMTC& src, psBGRA px, uint32_t w, int32_t x, int32_t y, int64_t sx, int64_t sy,
                 int64_t stepX, int64_t stepY, int32_t n)
{
    // The offsets are 16.16, and dividing by 65536 truncates toward zero. count always ends equal
    // to n.
    uint32_t sa = 0, sr = 0, sg = 0, sb = 0, count = 0;
    for (int32_t k = 0; k < n; ++k, sx += stepX, sy += stepY) {
        sBGRA c;
        c.all = src.PixelGet(int32_t(x + sx / 65536), int32_t(y + sy / 65536));
        sa += c.A, sr += uint32_t(c.R) * c.A, sg += uint32_t(c.G) * c.A, sb += uint32_t(c.B) * c.A;
        ++count;
    }
    if (sa == 0) return;
    Put(px, (sa / count) << 24 | (sr / sa) << 16 | (sg / sa) << 8 | sb / sa, w);
}

}  // namespace

bool oldMotionValid(const sFltObj2& r)
{
    // The distance must lie within 1 .. 1000, and the angle must be a finite Single.
    return r.data0.all >= 1 && r.data0.all <= 1000 && std::isfinite(r.data1._float);
}

bool motionBlur(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj2Len || !FilterUtil4::checkFlt4Params(*p) || !p->bkupTC) return false;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    if (!oldMotionValid(r)) return false;
    const float d = float(r.data0.all), a = r.data1._float;
    const float dx = float(std::cos((long double)a) * d), dy = float(std::sin((long double)a) * d);
    const int64_t startX = int64_t(std::trunc(dx * 65536.0L)), startY = int64_t(std::trunc(dy * 65536.0L));
    // Each step is -2 / 3 of the unit direction, and 3d steps sweep from +d to -d. For d = 1 and
    // angle 0 the offsets are 65536, 21846, -21844 and -65534, which truncate to pixel offsets 1,
    // 0, 0 and 0.
    const int64_t stepX = int64_t(std::trunc(((long double)-dx - dx) / d / 3 * 65536));
    const int64_t stepY = int64_t(std::trunc(((long double)-dy - dy) / d / 3 * 65536));
    const int32_t n = int32_t(std::trunc(3.0L * d)) + 1;
    const CBlockVMTC& src = *p->bkupTC;
    FilterUtil4::withLayerPut(p->layerPrt, [&]<fptrPixelPut4core Put>() {
        FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t w, int32_t x, int32_t y) {
            putLineMean<Put>(src, px, w, x, y, startX, startY, stepX, stepY, n);
        });
        return true;
    });
    return true;
}

bool oldRadialValid(const sFltObj4& r)
{
    constexpr int32_t kFar = 1 << 20;
    return r.data0.all >= 1 && r.data0.all <= 1000 && std::abs(int64_t(r.data1.all)) <= kFar &&
           std::abs(int64_t(r.data2.all)) <= kFar;
}

bool radialBlur(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj4Len || !FilterUtil4::checkFlt4Params(*p) || !p->bkupTC) return false;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    if (!oldRadialValid(r)) return false;
    const float A = float(r.data0.all);
    const int32_t cx = r.data1.all, cy = r.data2.all;
    // R is the half diagonal of the layer, about 70.71 for 100 x 100.
    const int64_t hw = p->layerTC->imageSize.x / 2, hh = p->layerTC->imageSize.y / 2;
    const float R = float(std::sqrt((long double)(hw * hw + hh * hh)));
    // A one-pixel layer has no radius to scale by.
    if (R == 0) return false;
    const float k = A / R;
    const int32_t n = int32_t(std::trunc(2.0L * A)) + 1;
    // e is half the distance from the centre times k. The 2A + 1 samples then run from -e to +e in
    // steps of e / A. With A = 10, R = 70.71 and a pixel 50 right of the centre, e is about 3.54.
    auto offset = [&](int32_t v, int32_t c, int64_t& start, int64_t& step) {
        const float e = float((long double)float(int64_t(v) - c) * k / 2);
        step = int64_t(std::trunc(((long double)e + e) / A / 2 * 65536));
        start = int64_t(std::trunc(-(long double)e * 65536));
    };
    const CBlockVMTC& src = *p->bkupTC;
    FilterUtil4::withLayerPut(p->layerPrt, [&]<fptrPixelPut4core Put>() {
        // INT32_MIN forces the row offsets to be computed on the first pixel; after that they are
        // recomputed only when y changes.
        int32_t rowY = INT32_MIN;
        int64_t startY = 0, stepY = 0;
        FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t w, int32_t x, int32_t y) {
            if (y != rowY) offset(rowY = y, cy, startY, stepY);
            int64_t startX, stepX;
            offset(x, cx, startX, stepX);
            putLineMean<Put>(src, px, w, x, y, startX, startY, stepX, stepY, n);
        });
        return true;
    });
    return true;
}

}  // namespace Filters

namespace Filters2 {

double sharpenWeight(float amount)
{
    // The weight falls from 20 at amount 0 through 6.09 at 0.5 to 4.1 at 1. Amounts below 0 are
    // stopped by the caller.
    const double k = 1.0 - double(amount);
    return k * k * k * 15.9 + 4.1;
}

bool oldSharpenValid(const sFltObj2& r) { return std::isfinite(r.data0._float) && std::fabs(r.data0._float) <= 1e6f; }

bool sharpenCustom(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj2Len || !FilterUtil4::checkFlt4Params(*p) || !p->bkupTC) return false;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    if (!oldSharpenValid(r)) return false;
    // Amounts of zero or below change nothing but still report success.
    if (r.data0._float <= 0) return true;
    const double w = sharpenWeight(r.data0._float);
    const double m[9] = {0, -1, 0, -1, w, -1, 0, -1, 0};
    double s = 0;
    for (double v : m) s += v;
    // The kernel sums to w - 4. At amount 1 that is 0.1, giving a normalised centre of 41 and
    // neighbours of -10.
    if (s == 0) s = 1;
    double n[9];
    for (int k = 0; k < 9; ++k) n[k] = m[k] / s;
    const CBlockVMTC& src = *p->bkupTC;
    FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t wt, int32_t x, int32_t y) {
        sBGRA t[9];
        // k % 3 picks the column offset and k / 3 the row offset. Alpha is filtered with the
        // colour.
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
