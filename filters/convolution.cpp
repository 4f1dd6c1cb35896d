// The integer convolutions and the kernels beside them: blur, sharpen, the
// custom 5 x 5, find edges and emboss.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "filters/filter_loops.h"
#include "filters/filters4.h"
#include "filters/samplers.h"
#include "raster/draw_trunc.h"
#include "raster/ex_utils.h"
#include "raster/mtc.h"
#include "raster/scale_image.h"

namespace FilterUtil4 {

namespace {

// The source pixel of a kernel cell, clipped into C so edge pixels repeat.
inline const sBGRA& cellPixel(const TMTC& src, const sRect& c, int32_t x, int32_t y)
{
    // Clamping into C, not into the whole image, means a cell beyond an image edge takes the
    // nearest pixel inside the kernel's clipped footprint. A cell inside the image always lies
    // inside C, because C is the footprint clipped to the image.
    return *src.seekBGRA(std::clamp(x, c.x0, c.x1 - 1), std::clamp(y, c.y0, c.y1 - 1));
}

// C is the kernel's footprint at (x, y), clipped to the image. For example, at x = 0 with the 3 x
// 3 box, x0 = max(-1, 0) = 0 and x1 = min(2, width). The result is false only when nothing of the
// kernel overlaps the image.
bool kernelRect(const sSize& bounds, int32_t x, int32_t y, const sBox& k, sRect& c)
{
    c.x0 = std::max(x + k.x, 0);
    c.y0 = std::max(y + k.y, 0);
    c.x1 = std::min(x + k.x + k.w, bounds.x);
    c.y1 = std::min(y + k.y + k.h, bounds.y);
    return c.x0 < c.x1 && c.y0 < c.y1;
}

}  // namespace

// Cuts away the zero rows and columns around the weights and shifts the box origin to match.
// Example: the weights {0,0,0, 0,999,0, 0,0,0} on the box at (-1, -1) become a 1 x 1 box at (0,
// 0). When every weight is zero, left stays at w and right ends at 1, so the trimmed width is 1 -
// w, which is at most 0. The caller treats that as nothing to do.
void trimKernel(const int32_t* weights, const sBox& kernel, sBox& trimmed, std::vector<int32_t>& out)
{
    int32_t left = kernel.w, top = kernel.h, right = 0, bottom = 0;
    for (int32_t r = 0; r < kernel.h; ++r)
        for (int32_t c = 0; c < kernel.w; ++c)
            if (weights[r * kernel.w + c]) {
                left = std::min(left, c);
                top = std::min(top, r);
                right = std::max(right, c);
                bottom = std::max(bottom, r);
            }
    ++right;
    ++bottom;
    out.clear();
    for (int32_t r = top; r < bottom; ++r)
        for (int32_t c = left; c < right; ++c) out.push_back(weights[r * kernel.w + c]);
    trimmed = sBox{.x = kernel.x + left, .y = kernel.y + top, .w = right - left, .h = bottom - top};
}

// Colour is the alpha-weighted mean, sum(c * A * w) / sum(A * w), and alpha is sum(A * w) /
// sum(w). Both are integer quotients, and the offset is added before clamping. Example: the blur
// kernel (weights sum 8) over opaque pixels of value 100 gives 100 * 255 * 8 / (255 * 8) = 100,
// and alpha 255 * 8 / 8 = 255.
bool convolvePixel(sBGRA& result, const TMTC& src, const sSize& bounds, int32_t x, int32_t y, const sBox& k,
                   const int32_t* weights, int32_t offset)
{
    sRect c;
    if (!kernelRect(bounds, x, y, k, c)) return false;
    int32_t sR = 0, sG = 0, sB = 0, sAW = 0, sW = 0;
    for (int32_t r = 0; r < k.h; ++r)
        for (int32_t q = 0; q < k.w; ++q) {
            const int32_t w = weights[r * k.w + q];
            if (w == 0) continue;
            const sBGRA& s = cellPixel(src, c, x + k.x + q, y + k.y + r);
            const int32_t aw = s.A * w;
            sR += s.R * aw;
            sG += s.G * aw;
            sB += s.B * aw;
            sAW += aw;
            sW += w;
        }
    // Either sum can be zero: all cells fully transparent, or weights that cancel out. In that
    // case the pixel under (x, y) plus the offset is written, and the result is false.
    if (sAW != 0 && sW != 0) {
        result.R = uint8_t(std::clamp(sR / sAW + offset, 0, 255));
        result.G = uint8_t(std::clamp(sG / sAW + offset, 0, 255));
        result.B = uint8_t(std::clamp(sB / sAW + offset, 0, 255));
        result.A = uint8_t(std::clamp(sAW / sW + offset, 0, 255));
        return true;
    }
    const sBGRA& s = cellPixel(src, c, x, y);
    result.R = uint8_t(std::clamp(s.R + offset, 0, 255));
    result.G = uint8_t(std::clamp(s.G + offset, 0, 255));
    result.B = uint8_t(std::clamp(s.B + offset, 0, 255));
    result.A = uint8_t(std::clamp(s.A + offset, 0, 255));
    return false;
}

bool applyConvolution(const sFlt4Params* p, const int32_t* weights, const sBox& kernel, int32_t offset)
{
    // The caller's table is never changed; the trimmed copy in w is what gets applied.
    if (!p || !checkFlt4Params(*p)) return false;
    sBox k;
    std::vector<int32_t> w;
    trimKernel(weights, kernel, k, w);
    // An all-zero table paints nothing and still counts as success.
    if (k.w <= 0 || k.h <= 0) return true;
    const sSize bounds = p->layerTC->imageSize;
    // withLayerPut chooses the put routine for the layer, and the lambda is instantiated with it
    // as Put.
    return withLayerPut(p->layerPrt, [&]<fptrPixelPut4core Put>() {
        forEachDstPixel(*p, [&](psBGRA q, uint32_t m, int32_t x, int32_t y) {
            sBGRA res;
            sRect c;
            // Pixels whose trimmed kernel misses the image entirely are left untouched. Past this
            // check convolvePixel always fills every channel of res, so its return value is not
            // needed.
            if (!kernelRect(bounds, x, y, k, c)) return;
            convolvePixel(res, *p->flowTC, bounds, x, y, k, w.data(), offset);
            Put(q, res.all, m);
        });
        return true;
    });
}

// Unlike applyConvolution, the kernel is not trimmed and colours are not weighted by alpha. The
// plain weighted sum is divided by scale, so a zero scale is refused. Destination alpha is kept,
// and only RGB goes through putAlphaRGB with the mask value.
bool applyCustom55(const sFlt4Params* p, const int32_t* weights, const sBox& k, int32_t offset, int32_t scale)
{
    if (!p || !checkFlt4Params(*p) || scale == 0) return false;
    const sSize bounds = p->layerTC->imageSize;
    forEachDstPixel(*p, [&](psBGRA q, uint32_t m, int32_t x, int32_t y) {
        sRect c;
        if (!kernelRect(bounds, x, y, k, c)) return;
        int32_t sR = 0, sG = 0, sB = 0;
        for (int32_t r = 0; r < k.h; ++r)
            for (int32_t col = 0; col < k.w; ++col) {
                const int32_t w = weights[r * k.w + col];
                if (w == 0) continue;
                const sBGRA& s = cellPixel(*p->flowTC, c, x + k.x + col, y + k.y + r);
                sR += s.R * w;
                sG += s.G * w;
                sB += s.B * w;
            }
        sBGRA res = *q;
        res.R = uint8_t(std::clamp(sR / scale + offset, 0, 255));
        res.G = uint8_t(std::clamp(sG / scale + offset, 0, 255));
        res.B = uint8_t(std::clamp(sB / scale + offset, 0, 255));
        stdPaint::putAlphaRGB(q, res.all, m);
    });
    return true;
}

}  // namespace FilterUtil4

namespace Filters4 {

namespace {
// The boxes start at -1 and -2, so each kernel is centred on the pixel.
constexpr sBox k33{.x = -1, .y = -1, .w = 3, .h = 3};
constexpr sBox k55{.x = -2, .y = -2, .w = 5, .h = 5};
const int32_t kBlurOld[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
const int32_t kBlur[9] = {0, 1, 0, 1, 4, 1, 0, 1, 0};
const int32_t kBlurStrongOld[25] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const int32_t kBlurStrong[9] = {1, 2, 1, 2, 2, 2, 1, 2, 1};
const int32_t kSharpen[9] = {0, -1, 0, -1, 8, -1, 0, -1, 0};
const int32_t kSharpenStrong[9] = {-1, -1, -1, -1, 12, -1, -1, -1, -1};
}  // namespace

// The fixed tables do not look at the record.
bool blurOld(const sFlt4Params* p, const void*, int32_t) { return FilterUtil4::applyConvolution(p, kBlurOld, k33, 0); }
bool blur(const sFlt4Params* p, const void*, int32_t) { return FilterUtil4::applyConvolution(p, kBlur, k33, 0); }
bool blurStrongOld(const sFlt4Params* p, const void*, int32_t)
{
    return FilterUtil4::applyConvolution(p, kBlurStrongOld, k55, 0);
}
bool blurStrong(const sFlt4Params* p, const void*, int32_t)
{
    return FilterUtil4::applyConvolution(p, kBlurStrong, k33, 0);
}
bool sharpen(const sFlt4Params* p, const void*, int32_t) { return FilterUtil4::applyConvolution(p, kSharpen, k33, 0); }
bool sharpenStrong(const sFlt4Params* p, const void*, int32_t)
{
    return FilterUtil4::applyConvolution(p, kSharpenStrong, k33, 0);
}

// k = trunc((240^1.5 * a + 0.5)^(2/3)). An amount of 0 gives 0.5^(2/3), which is about 0.63, so k
// = 0. An amount of 1 gives about 240.02, so k = 240, leaving a centre sum of 999 - 4 * 240 = 39.
int32_t sharpenAmountWeight(float a)
{
    const long double base = std::pow(240.0L, 1.5L) * a + 0.5L;
    return drawTrunc::trunc32(std::pow(base, 2.0L / 3.0L));
}

bool sharpenCustom(const sFlt4Params* p, const void* obj, int32_t len)
{
    // The params pointer is checked later, inside applyConvolution.
    if (len != kFltObj2Len || !obj) return false;
    const int32_t k = sharpenAmountWeight(static_cast<const sFltObj2*>(obj)->data0._float);
    const int32_t w[9] = {0, -k, 0, -k, 999, -k, 0, -k, 0};
    return FilterUtil4::applyConvolution(p, w, k33, 0);
}

bool custom55(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (len != kFltObjComplexLen || !obj) return false;
    const auto* head = static_cast<const sFltObjComplex*>(obj);
    // Exactly one entry of SFltCustom size is accepted, and it is copied byte-wise into a local
    // before its fields are read.
    if (!head->data || head->count != 1 || head->eachLen != sizeof(SFltCustom) || head->allLen != sizeof(SFltCustom))
        return false;
    SFltCustom c;
    std::memcpy(&c, head->data, sizeof c);
    return FilterUtil4::applyCustom55(p, c.matrix, k55, c.offset, c.scale);
}

bool findEdges(const sFlt4Params* p, const void*, int32_t len)
{
    // This filter takes no record, so any non-zero length is refused.
    if (!p || !FilterUtil4::checkFlt4Params(*p) || len != 0) return false;
    static const int32_t dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static const int32_t dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    // Diagonal neighbours weigh 2 and orthogonal ones weigh 3, for a total of 20.
    static const int32_t wt[8] = {2, 3, 2, 3, 3, 2, 3, 2};
    const TMTC& src = *p->flowTC;
    FilterUtil4::forEachDstPixel(*p, [&](psBGRA q, uint32_t m, int32_t x, int32_t y) {
        const sBGRA c = *src.seekBGRA(x, y);
        int32_t sR = 0, sG = 0, sB = 0;
        for (int k = 0; k < 8; ++k) {
            sBGRA n;
            n.all = src.PixelGet(x + dx[k], y + dy[k]);
            sR += wt[k] * std::abs(int32_t(c.R) - n.R);
            sG += wt[k] * std::abs(int32_t(c.G) - n.G);
            sB += wt[k] * std::abs(int32_t(c.B) - n.B);
        }
        sBGRA res = *q;
        // Flat areas stay white (255). One orthogonal neighbour off by 100 gives 255 - 300 / 5 =
        // 195. All eight off by 255 give 255 - 1020 = -765, which clamps to 0. Destination alpha
        // is kept.
        res.R = uint8_t(std::clamp(255 - sR / 5, 0, 255));
        res.G = uint8_t(std::clamp(255 - sG / 5, 0, 255));
        res.B = uint8_t(std::clamp(255 - sB / 5, 0, 255));
        stdPaint::putAlphaRGB(q, res.all, m);
    });
    return true;
}

// The offset is half the height along the angle, in degrees measured from the +x axis; emboss
// samples at ± this offset.
TPoint embossOffset(int32_t angle, float height)
{
    // A Single angle; cosine and sine at full width, the product rounded to a
    // Single by floatToFix.
    const long double th = static_cast<float>(angle * 3.14159265358979323846L / 180);
    const long double half = static_cast<long double>(height) / 2;
    return {exUtils::floatToFix(static_cast<float>(std::cos(th) * half)),
            exUtils::floatToFix(static_cast<float>(std::sin(th) * half))};
}

bool emboss(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !FilterUtil4::checkFlt4Params(*p) || len != kFltObj4Len || !obj) return false;
    const auto* r = static_cast<const sFltObj4*>(obj);
    // The gain is data2 in hundredths, so 150 means 1.5.
    const float f = static_cast<float>(r->data2.all / 100.0L);
    const float height = r->data1._float;
    int64_t dx[2], dy[2];
    for (int i = 0; i < 2; ++i) {
        // The second sample uses the opposite direction, the angle plus 180. Because % keeps the
        // sign, a negative angle stays negative, and cos and sin accept that.
        const TPoint d = embossOffset(int32_t((int64_t(r->data0.all) + 180 * i) % 360), height);
        // Positions are in 1/65536 of a pixel, since the caller scales x and y by 65536. Adding
        // 32768 moves each sample to the pixel centre.
        dx[i] = int64_t(d.x) + 32768;
        dy[i] = int64_t(d.y) + 32768;
    }
    CScaleImageTMTC scaler(p->flowTC);
    const sSize sz = p->layerTC->imageSize;
    // The bounds are in the same 1/65536 units, so samples are confined to the layer image.
    const sRect bounds{.x0 = 0, .y0 = 0, .x1 = sz.x * 65536, .y1 = sz.y * 65536};
    FilterUtil4::forEachDstPixel(*p, [&](psBGRA q, uint32_t m, int32_t x, int32_t y) {
        sBGRA c[2];
        for (int i = 0; i < 2; ++i)
            FilterUtil4::samplePixelInside(&c[i], scaler,
                                           FilterUtil4::boxPos(int64_t(x) * 65536 + dx[i], int64_t(y) * 65536 + dy[i]),
                                           bounds, FilterUtil4::mixColor);
        auto ch = [&](int32_t a, int32_t b) {
            // The difference of the two samples is scaled by the gain and centred on 127.5. Equal
            // samples give mid grey. A difference of 40 at gain 1.5 gives 187.5 before trunc32.
            return uint8_t(std::clamp(drawTrunc::trunc32((a - b) * static_cast<long double>(f) + 127.5L), 0, 255));
        };
        sBGRA res = *q;
        res.R = ch(c[0].R, c[1].R);
        res.G = ch(c[0].G, c[1].G);
        res.B = ch(c[0].B, c[1].B);
        stdPaint::putAlphaRGB(q, res.all, m);
    });
    return true;
}

}  // namespace Filters4
