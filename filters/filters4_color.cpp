// The per-pixel colour kernels and the table loops they end in.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/gradation.h"
#include "filters/filter_loops.h"
#include "filters/filters4.h"
#include "raster/color_h.h"
#include "raster/draw_trunc.h"

using FilterUtil4::TLut;

namespace {

// Used on every computed table value, so entries far outside 0..255 end at 0 or 255.
int32_t clampByte(int32_t v) { return std::clamp(v, 0, 255); }

// A table entry with equal B, G and R. The callers pass a = i, so in a per-channel table the alpha
// column maps each value to itself.
sBGRA grey(int32_t v, int32_t a)
{
    sBGRA e;
    e.B = e.G = e.R = uint8_t(v);
    e.A = uint8_t(a);
    return e;
}

// Truncation of a table value; the cells are validated finite, so this only
// guards the conversion itself.
int32_t truncI(long double v) { return drawTrunc::trunc32(v); }

// Rounds to Single. The kernels round every intermediate this way, so the recorded arithmetic
// repeats step for step.
float single(long double v) { return static_cast<float>(v); }

// Answers the record only when the kernel record passes checkFlt4Params, len equals want exactly
// and obj is non-null. On nullptr the kernel refuses before anything is written.
template <class Rec> const Rec* recordOf(const sFlt4Params* p, const void* obj, int32_t len, int32_t want)
{
    if (!p || !FilterUtil4::checkFlt4Params(*p) || len != want || !obj) return nullptr;
    return static_cast<const Rec*>(obj);
}

// The check for kernels without a record: len must be 0, and obj is never read.
bool noRecord(const sFlt4Params* p, int32_t len) { return p && FilterUtil4::checkFlt4Params(*p) && len == 0; }

}  // namespace

// ---- table loops

namespace FilterUtil4 {

// Each channel is looked up in its own column, so a pixel with B = 10 takes t[10].B. The result
// goes through the put withLayerPut picks, with the pixel's weight. The lambda touches only its
// own pixel, so the banded walk may split the rows over workers.
bool applyChannelLUT(const sFlt4Params& p, const TLut& t, bool keepAlpha)
{
    if (!checkFlt4Params(p)) return false;
    return withLayerPut(keepAlpha, [&]<fptrPixelPut4core Put>() {
        forEachDstPixelBands(p, [&](psBGRA q, uint32_t w, int32_t, int32_t) {
            sBGRA n;
            n.B = t[q->B].B;
            n.G = t[q->G].G;
            n.R = t[q->R].R;
            n.A = t[q->A].A;
            Put(q, n.all, w);
        });
        return true;
    });
}

bool applyLumaTable(const sFlt4Params& p, const TLut& t, bool keepAlpha)
{
    if (!checkFlt4Params(p)) return false;
    return withLayerPut(keepAlpha, [&]<fptrPixelPut4core Put>() {
        // The pixel's luminance picks the whole entry, alpha column included.
        forEachDstPixelBands(p, [&](psBGRA q, uint32_t w, int32_t, int32_t) { Put(q, t[colorH::getLuma(*q)].all, w); });
        return true;
    });
}

bool applyLumaTableAlpha(const sFlt4Params& p, const TLut& t, bool keepAlpha)
{
    if (!checkFlt4Params(p)) return false;
    return withLayerPut(keepAlpha, [&]<fptrPixelPut4core Put>() {
        forEachDstPixelBands(p, [&](psBGRA q, uint32_t w, int32_t, int32_t) {
            // Colour is chosen by luminance, but alpha goes through the table's A column indexed
            // by the pixel's own alpha.
            sBGRA n = t[colorH::getLuma(*q)];
            n.A = t[q->A].A;
            Put(q, n.all, w);
        });
        return true;
    });
}

}  // namespace FilterUtil4

// ---- shared arithmetic

namespace Filters {

float gammaCurve(float x, float g) { return single(static_cast<long double>(std::pow(x, g)) / std::pow(1.0f, g)); }

}  // namespace Filters

namespace Filters4 {

// f = 1 - |a| * 0.007, in Single. For a >= 0 the answer is 1 / f, otherwise f. So a = 100 gives
// about 3.33, a = -100 gives 0.3, and a = 0 gives 1.
float amountFactor(float a)
{
    const float f = single(1.0L - std::fabs(static_cast<long double>(a)) * 0.007L);
    return a >= 0 ? single(1.0L / f) : f;
}

// ---- brightness and contrast

bool brightnessContrast(const sFlt4Params* p, const void* obj, int32_t len)
{
    const auto* r = recordOf<sFltObj4>(p, obj, len, kFltObj4Len);
    if (!r) return false;
    // data2.b0 non-zero selects the linear table, zero the curve. Both forms check the record
    // again themselves.
    return r->data2.b0 ? brightnessContrastLinear(p, obj, len) : brightnessContrastCurve(p, obj, len);
}

bool brightnessContrastLinear(const sFlt4Params* p, const void* obj, int32_t len)
{
    const auto* r = recordOf<sFltObj4>(p, obj, len, kFltObj4Len);
    if (!r) return false;
    // Each entry i is ((b - 127 + i) * num) / den + b + 127. With b = 0: c = 0 gives num = den and
    // the identity. c = -100 gives num = 1, so every level truncates to 127. c = 100 gives den =
    // 100: level 128 clamps to 255 and level 126 to 0.
    const int32_t b = r->data0.all, c = r->data1.all;
    const int32_t lo = b - 127, hi = b + 127;
    int32_t num = 65536, den = 65536;
    if (c < 0)
        num = std::min((c * 65536 + 50) / 100 + 65536, 65536);
    else
        den = 65536 - std::min((c * 65436 + 50) / 100, 65535);
    TLut t;
    for (int32_t i = 0; i < 256; ++i) t[size_t(i)] = grey(clampByte(((lo + i) * num) / den + hi), i);
    return FilterUtil4::applyChannelLUT(*p, t, true);
}

void brightnessContrastDiff(float b, float c, float* d)
{
    // An exponent of amountFactor(-b) brightens for b > 0, since b = 100 gives 0.3. b = c = 0 give
    // exponent 1 for every curve.
    const float gb = amountFactor(-b), g1 = amountFactor(c), g2 = amountFactor(-c);
    for (int32_t i = 0; i < 256; ++i) {
        const float x = single(i / 255.0L);
        d[i] = single(static_cast<long double>(std::pow(x, gb)) - x);
    }
    // Contrast bends each half separately, with x running 0..1 across levels 0..127 and again
    // across 128..255. The lower half uses g1, the upper g2.
    for (int32_t i = 0; i < 128; ++i) {
        const float x = single(i / 127.0L);
        d[i] = single(static_cast<long double>(d[i]) + std::pow(x, g1) - x);
        d[128 + i] = single(static_cast<long double>(d[128 + i]) + std::pow(x, g2) - x);
    }
}

bool brightnessContrastCurve(const sFlt4Params* p, const void* obj, int32_t len)
{
    const auto* r = recordOf<sFltObj4>(p, obj, len, kFltObj4Len);
    if (!r) return false;
    const float b = float(r->data0.all), c = float(r->data1.all);
    float d[256];
    brightnessContrastDiff(b, c, d);
    TLut t;
    for (int32_t i = 0; i < 256; ++i)
        t[size_t(i)] = grey(clampByte(truncI(i + static_cast<long double>(d[i]) * 255)), i);
    return FilterUtil4::applyChannelLUT(*p, t, true);
}

// ---- colour balance, posterize, threshold, negative, grayscale, solarization

bool colorBalance(const sFlt4Params* p, const void* obj, int32_t len)
{
    const auto* r = recordOf<sFltObj4>(p, obj, len, kFltObj4Len);
    if (!r) return false;
    // The three Single gammas of the record become per-channel exponents. Each entry is trunc(x^g
    // * 255), clamped.
    const float gr = r->data0._float, gg = r->data1._float, gbl = r->data2._float;
    TLut t;
    for (int32_t i = 0; i < 256; ++i) {
        const float x = single(i / 255.0L);
        sBGRA e;
        e.R = uint8_t(clampByte(truncI(static_cast<long double>(Filters::gammaCurve(x, gr)) * 255)));
        e.G = uint8_t(clampByte(truncI(static_cast<long double>(Filters::gammaCurve(x, gg)) * 255)));
        e.B = uint8_t(clampByte(truncI(static_cast<long double>(Filters::gammaCurve(x, gbl)) * 255)));
        e.A = uint8_t(i);
        t[size_t(i)] = e;
    }
    return FilterUtil4::applyChannelLUT(*p, t, true);
}

bool posterize(const sFlt4Params* p, const void* obj, int32_t len)
{
    const auto* r = recordOf<sFltObj2>(p, obj, len, kFltObj2Len);
    if (!r) return false;
    // n is the level count, kept in 2..255. With n = 4, level 100 gives 1 * 255 / 3 = 85 and 192
    // gives 255, so the outputs are 0, 85, 170 and 255. Level 255 computes 340 and is clamped.
    const int32_t n = std::clamp(r->data0.all, 2, 255);
    TLut t;
    for (int32_t i = 0; i < 256; ++i) t[size_t(i)] = grey(clampByte(((i * n) / 255) * 255 / (n - 1)), i);
    return FilterUtil4::applyChannelLUT(*p, t, true);
}

bool threshold(const sFlt4Params* p, const void* obj, int32_t len)
{
    const auto* r = recordOf<sFltObj2>(p, obj, len, kFltObj2Len);
    if (!r) return false;
    // tp = b0 - 1. Levels up to tp become 0 and every level above it 255, since (i - tp) * 255 is
    // at least 255. b0 = 128 whitens luminance 128 and up.
    const int32_t tp = std::clamp(int32_t(r->data0.b0) - 1, 0, 254);
    TLut t;
    for (int32_t i = 0; i < 256; ++i) t[size_t(i)] = grey(clampByte((i - tp) * 255), i);
    // b1 non-zero selects the loop that takes alpha through the A column, which here maps each
    // alpha to itself.
    return r->data0.b1 ? FilterUtil4::applyLumaTableAlpha(*p, t, true) : FilterUtil4::applyLumaTable(*p, t, true);
}

bool negative(const sFlt4Params* p, const void*, int32_t len)
{
    if (!noRecord(p, len)) return false;
    TLut t;
    for (int32_t i = 0; i < 256; ++i) t[size_t(i)] = grey(255 - i, i);
    return FilterUtil4::applyChannelLUT(*p, t, true);
}

bool grayscale(const sFlt4Params* p, const void*, int32_t len)
{
    if (!noRecord(p, len)) return false;
    TLut t;
    // Every pixel becomes the grey of its own luminance.
    for (int32_t i = 0; i < 256; ++i) t[size_t(i)] = grey(i, i);
    return FilterUtil4::applyLumaTable(*p, t, true);
}

bool solarization(const sFlt4Params* p, const void*, int32_t len)
{
    if (!noRecord(p, len)) return false;
    TLut t;
    // Levels above 127 fold back: 200 becomes 55.
    for (int32_t i = 0; i < 256; ++i) t[size_t(i)] = grey(std::min(i, 255 - i), i);
    return FilterUtil4::applyChannelLUT(*p, t, true);
}

// ---- gradient map and luminance to alpha

bool gradientMap(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !FilterUtil4::checkFlt4Params(*p) || len != kFltObjGradientMapLen || !obj) return false;
    const auto* r = static_cast<const sFltObjGradientMap*>(obj);
    // Without colours there is nothing to map to: refuse rather than guess.
    if (!r->crsg) return false;
    CGradation g(TPoint{0, 0}, TPoint{510 * 65536, 0}, r->crsg);
    TLut t;
    for (int32_t i = 0; i < 256; ++i) {
        // Entry i is sampled at 2i + 1 along the gradation, giving 256 samples from 1 to 511.
        // reverse fills the table from the end, so luminance 0 takes the last sample.
        const sRGBA c = g.getColor(TPoint{2 * i + 1, 0});
        sBGRA e;
        e.R = c.R;
        e.G = c.G;
        e.B = c.B;
        e.A = c.A;
        t[size_t(r->reverse ? 255 - i : i)] = e;
    }
    // The pixel's alpha selects the alpha of the gradation sample at that index. The record's
    // protect flag decides whether the put keeps the layer's alpha.
    return FilterUtil4::applyLumaTableAlpha(*p, t, r->protect);
}

bool lumaToAlpha(const sFlt4Params* p, const void* obj, int32_t len)
{
    const auto* r = recordOf<sFltObj2>(p, obj, len, kFltObj2Len);
    if (!r) return false;
    // Under transparency protection nothing is written, and the answer is still true, a success
    // rather than a refusal.
    if (p->layerPrt) return true;
    const sBGRA col = [&] {
        sBGRA c;
        c.all = uint32_t(r->data0.all);
        return c;
    }();
    const bool mix = r->data1.b0 != 0;
    FilterUtil4::forEachDstPixel(*p, [&](psBGRA q, uint32_t w, int32_t x, int32_t y) {
        // The source comes from the work image, not from the layer pixel being rewritten.
        const sBGRA s = *p->flowTC->seekBGRA(x, y);
        // Black sources become opaque and white ones transparent: luminance 0 gives a = 255.
        const uint32_t a = 255 - colorH::getLuma(s);
        sBGRA n;
        // Without mix the record's colour is used. With mix, a fully transparent result (a == 0)
        // keeps the source colour.
        if (!mix || a == 0) {
            n = mix ? s : col;
        } else {
            // The selection weight w is the mixing factor between the record's colour and the
            // source.
            n.R = uint8_t(stdPaint::lerpByte(col.R, s.R, w));
            n.G = uint8_t(stdPaint::lerpByte(col.G, s.G, w));
            n.B = uint8_t(stdPaint::lerpByte(col.B, s.B, w));
        }
        // The result alpha also scales with the source alpha: a = 255 and s.A = 128 give 128.
        n.A = uint8_t(stdPaint::mulDiv255(a, s.A));
        Paper::pixelPutBlend(q, n.all, w);
    });
    return true;
}

}  // namespace Filters4
