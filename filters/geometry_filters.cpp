// Flips, free rotation, scaling, polar coordinates, wave and twirl. Every
// kernel reads the untouched work image and writes the layer through the
// selection weight; the 16.16 steps and their Single roundings are the ones
// the recorded events were made with, so replays give the same bytes.
#include "filters/geometry_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "document/layer_data.h"
#include "document/layer_mode.h"
#include "filters/filter_loops.h"
#include "filters/filters4.h"
#include "filters/samplers.h"
#include "filters/scale_image_filter.h"
#include "raster/ex_utils.h"
#include "raster/mtc.h"
#include "raster/scale_image.h"

namespace Filters4 {

namespace {

using exUtils::fixMul;
using exUtils::floatToFix;

constexpr long double kPi = 3.14159265358979323846264338327950288L;

// A kernel runs only with parameters that pass checkFlt4Params and a record length equal to its
// logical size: 8 for an sFltObj2 record, 16 for sFltObj4, and 0 for the flips, which take no
// record.
bool usable(const sFlt4Params* p, int32_t len, int32_t want)
{
    return p && FilterUtil4::checkFlt4Params(*p) && len == want;
}

// The centre of the filter rectangle in 16.16, each half width through a Single.
int32_t centreOf(int32_t a0, int32_t a1) { return floatToFix(float(a1 - a0) / 2.0f + float(a0)); }

// Picks the colour adjuster by layer protection: mixColor when the layer is protected, scaleAlpha
// otherwise.
fptrAdjustColor adjustOf(bool protect) { return protect ? FilterUtil4::mixColor : FilterUtil4::scaleAlpha; }

// ---- flips

// Mirror: 1 columns, 2 rows, 3 both. The source is the work image with its
// alpha scaled by the source pixel's selection weight, one weight row per row.
template <int Mirror> bool flip(const sFlt4Params* p, const void*, int32_t len)
{
    // Flips take no record, so the length must be 0.
    if (!usable(p, len, 0)) return false;
    const sRect& m = p->maskRect;
    // One weight per column of the mask rectangle, indexed by sx - x0.
    std::vector<uint8_t> srcW(size_t(m.x1 - m.x0));
    // The row whose weights srcW currently holds; -1 forces a fetch on the first pixel.
    int32_t rowOf = -1;
    return FilterUtil4::withLayerPut(p->layerPrt, [&]<fptrPixelPut4core Put>() {
        FilterUtil4::forEachDstPixel(*p, [&](psBGRA q, uint32_t w, int32_t x, int32_t y) {
            // Example: for mask rows y0 = 10 to y1 = 20 (exclusive), y = 10 maps to sy = 19.
            const int32_t sy = (Mirror & 2) ? m.y0 + m.y1 - 1 - y : y;
            const int32_t sx = (Mirror & 1) ? m.x0 + m.x1 - 1 - x : x;
            // Weights are fetched again only when the source row differs from the last row
            // fetched.
            if (sy != rowOf) {
                FilterUtil4::maskRowWeights(*p, sy, m.x0, m.x1, srcW.data());
                rowOf = sy;
            }
            sBGRA c = *p->flowTC->seekBGRA(sx, sy);
            // Integer scaling: alpha 200 with weight 128 gives 200 * 128 / 255 = 100.
            c.A = uint8_t(uint32_t(c.A) * srcW[size_t(sx - m.x0)] / 255);
            Put(q, c.all, w);
        });
        return true;
    });
}

// ---- rotation

struct SRotate {
    float a;
    bool protect;
    uint8_t flag;
};
SRotate rotateRecord(const void* obj)
{
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    // The remainder keeps the sign; worked in extended precision, stored as a Single.
    const long double a = r.data0._float;
    // Example: 370 gives 10, -370 gives -10 and 720 gives 0. data1.b0 is the protection, and
    // data1.b1 is the flag that sends the record to the V1 path when it is 0.
    return SRotate{float(a - std::trunc(a / 360.0L) * 360.0L), r.data1.b0 != 0, r.data1.b1};
}

// fn(q, w, sx, sy) with the rotated source point of every destination pixel.
template <class Fn> void rotateWalk(const sFlt4Params& p, float a, Fn&& fn)
{
    // The angle is negated so that each destination pixel is mapped back to its source point by
    // the opposite rotation.
    const long double th = -static_cast<long double>(a) * kPi / 180.0L;
    // cos and sin are rounded to Single before they become 16.16 factors.
    const int32_t C = floatToFix(float(std::cos(th))), S = floatToFix(float(std::sin(th)));
    const int32_t cx = centreOf(p.maskRect.x0, p.maskRect.x1), cy = centreOf(p.maskRect.y0, p.maskRect.y1);
    FilterUtil4::forEachDstPixel(p, [&](psBGRA q, uint32_t w, int32_t x, int32_t y) {
        // Pixel centres, x << 16 plus half a pixel (0x8000), taken relative to the 16.16 centre.
        const int32_t dx = (x << 16) + 0x8000 - cx, dy = (y << 16) + 0x8000 - cy;
        // A 2D rotation of the offset in 16.16 through fixMul, shifted back by the centre.
        const int32_t sx = fixMul(dx, C) - fixMul(dy, S) + cx;
        const int32_t sy = fixMul(dx, S) + fixMul(dy, C) + cy;
        fn(q, w, sx, sy);
    });
}

// The shortcuts of 0 and 180 degrees; false when neither applies.
bool rotateShortcut(const sFlt4Params* p, float a, bool& ok)
{
    // At 0 degrees the work image is copied straight to the layer, and at plus or minus 180 the
    // both-axes mirror is used; both skip resampling.
    if (a == 0.0f) {
        ok = FilterUtil4::putFlowToLayer(p, nullptr, 0);
        return true;
    }
    if (std::fabs(a) == 180.0f) {
        ok = rotate180(p, nullptr, 0);
        return true;
    }
    return false;
}

template <bool Premul> bool rotateArea(const sFlt4Params* p, const void* obj, int32_t len)
{
    // The length must be 8, the size of an sFltObj2 record.
    if (!usable(p, len, 8)) return false;
    const SRotate r = rotateRecord(obj);
    // Records with flag 0 go to the V1 kernel, which makes its own checks.
    if (r.flag == 0) return rotateV1(p, obj, len);
    // A NaN or infinite angle is rejected before the shortcuts compare it.
    if (!std::isfinite(r.a)) return false;
    bool ok = false;
    if (rotateShortcut(p, r.a, ok)) return ok;
    // The kernel refuses a record whose protection differs from the layer's.
    if (r.protect != p->layerPrt) return false;
    // Protected layers sample with UndefOutside and others with NoOutside.
    CScaleImageFilter sampler(p, r.protect ? UndefOutside : NoOutside, false);
    return FilterUtil4::withLayerPut(p->layerPrt, [&]<fptrPixelPut4core Put>() {
        rotateWalk(*p, r.a, [&](psBGRA q, uint32_t w, int32_t sx, int32_t sy) {
            sBGRA col;
            // Premul selects GetColorAA2; the Old entry point instantiates the GetColorAA branch.
            if constexpr (Premul)
                sampler.GetColorAA2(&col, sFXPos{sx, sy});
            else
                sampler.GetColorAA(&col, sFXPos{sx, sy});
            Put(q, col.all, w);
        });
        return true;
    });
}

// ---- scaling

struct SScale {
    int32_t tw, th;
    bool protect;
    uint8_t flag;
};
SScale scaleRecord(const void* obj)
{
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    // data0 and data1 are the target width and height in pixels, where a negative value mirrors
    // that axis; data2.b0 is the protection and data2.b1 the V1 flag.
    return SScale{r.data0.all, r.data1.all, r.data2.b0 != 0, r.data2.b1};
}

// The identity and mirror shortcuts against a w x h reference.
bool scaleShortcut(const sFlt4Params* p, const SScale& s, int32_t w, int32_t h, bool& ok)
{
    // Only exact matches take a shortcut. Against a 100 x 50 reference, a target of -100 x 50 is a
    // left-right flip and -100 x -50 a half turn; any other size returns false and is resampled.
    if (s.th == h && s.tw == w) ok = FilterUtil4::putFlowToLayer(p, nullptr, 0);
    else if (s.th == h && s.tw == -w) ok = flipLR(p, nullptr, 0);
    else if (s.th == -h && s.tw == w) ok = flipTB(p, nullptr, 0);
    else if (s.th == -h && s.tw == -w) ok = rotate180(p, nullptr, 0);
    else return false;
    return true;
}

// The source extent of one destination row (or column) starting at d.
void scaleSpan(int32_t d, int32_t step, int32_t c, int32_t& s0, int32_t& s1)
{
    int32_t a, b;
    // Steps under one pixel (enlarging) sample a one-pixel box around the mapped point, while
    // larger steps map both edges of the destination pixel.
    if (std::abs(step) < 0x10000) {
        a = fixMul(d + 0x8000, step) + c - 0x8000;
        b = a + 0x10000;
    } else {
        a = fixMul(d, step) + c;
        b = fixMul(d + 0x10000, step) + c;
    }
    // min and max put the edges in order, so the negative step of a mirrored target still gives s0
    // <= s1.
    s0 = std::min(a, b);
    s1 = std::max(a, b);
}

// fn(col, rect) samples the source rectangle; outside the target the layer's
// present pixel is faded toward undef by adjust.
template <class Sample>
bool scaleWalk(const sFlt4Params& p, const SScale& s, int32_t rx, int32_t ry, const sBGRA& undef, Sample&& sample)
{
    const int32_t cx = centreOf(p.maskRect.x0, p.maskRect.x1), cy = centreOf(p.maskRect.y0, p.maskRect.y1);
    // Half the target extent plus half a pixel, taken through a Single: a target of 101 gives 50.5
    // + 0.5 = 51.0 in 16.16.
    const int32_t hw = floatToFix(std::fabs(float(s.tw) / 2.0f)) + 0x8000;
    const int32_t hh = floatToFix(std::fabs(float(s.th) / 2.0f)) + 0x8000;
    const fptrAdjustColor adjust = adjustOf(p.layerPrt);
    return FilterUtil4::withLayerPut(p.layerPrt, [&]<fptrPixelPut4core Put>() {
        FilterUtil4::forEachDstPixel(p, [&](psBGRA q, uint32_t w, int32_t x, int32_t y) {
            // These offsets use the pixel's corner, not its centre as the rotation walk does.
            const int32_t dy = (y << 16) - cy, dx = (x << 16) - cx;
            sBGRA col;
            // Pixels inside the half-open target box are resampled; the others take the layer's
            // current colour passed through adjust toward undef.
            if (-hw <= dx && dx < hw && -hh <= dy && dy < hh) {
                sRect r;
                scaleSpan(dy, ry, cy, r.y0, r.y1);
                scaleSpan(dx, rx, cx, r.x0, r.x1);
                sample(col, r);
            } else {
                col = *q;
                adjust(col, undef, 0.0f);
            }
            Put(q, col.all, w);
        });
        return true;
    });
}

bool scaleSizeOk(const SScale& s)
{
    // Taken in 64 bits, so std::abs of the most negative int32 cannot overflow.
    return std::abs(int64_t(s.tw)) <= kScaleMaxSize && std::abs(int64_t(s.th)) <= kScaleMaxSize;
}

template <bool Premul> bool scaleArea(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!usable(p, len, 16)) return false;
    const SScale s = scaleRecord(obj);
    if (s.flag == 0) return scaleV1(p, obj, len);
    if (s.protect != p->layerPrt || !scaleSizeOk(s)) return false;
    const int32_t W = p->maskRect.x1 - p->maskRect.x0, H = p->maskRect.y1 - p->maskRect.y0;
    // A zero width or height clears the destination rectangle instead of dividing by it.
    if (s.tw == 0 || s.th == 0) return FilterUtil4::clearDstRect(p, nullptr, 0);
    bool ok = false;
    if (scaleShortcut(p, s, W, H, ok)) return ok;
    // Source pixels per destination pixel in 16.16. W 200 with a target of 100 gives 2.0, which is
    // 0x20000, and a negative target gives a negative step.
    const int32_t rx = floatToFix(float(W) / float(s.tw)), ry = floatToFix(float(H) / float(s.th));
    CScaleImageFilter sampler(p, s.protect ? UndefOutside : NoOutside, false);
    // The sampler's FUndefCol is the colour that pixels outside the target box are adjusted
    // toward.
    return scaleWalk(*p, s, rx, ry, sampler.FUndefCol, [&](sBGRA& col, const sRect& r) {
        if constexpr (Premul)
            sampler.GetColorAA2(&col, r);
        else
            sampler.GetColorAA(&col, r);
    });
}

sBGRA neutralOf(const sFlt4Params& p)
{
    sBGRA c;
    // The layer mode's background colour, made opaque; the V1 kernels use it as their fallback
    // colour.
    c.all = getLayerModeBgColor(p.layerMode);
    c.A = 255;
    return c;
}

// The mask rectangle in 16.16, the bounds that the clipped samplers test against.
sRect boundsOf(const sRect& m) { return sRect{m.x0 << 16, m.y0 << 16, m.x1 << 16, m.y1 << 16}; }

}  // namespace

// Scales, in place, the alpha of every pixel in rect (or in the mask rectangle when rect is null)
// by that pixel's selection weight. An empty or inverted rect gives zero weights to fetch and no
// iterations.
bool maskAlphaOfTC(TMTC* tc, const sFlt4Params* param, const sRect* rect)
{
    if (!tc || !param || !FilterUtil4::checkFlt4Params(*param)) return false;
    const sRect r = rect ? *rect : param->maskRect;
    std::vector<uint8_t> w(size_t(std::max(r.x1 - r.x0, 0)));
    for (int32_t y = r.y0; y < r.y1; ++y) {
        FilterUtil4::maskRowWeights(*param, y, r.x0, r.x1, w.data());
        for (int32_t x = r.x0; x < r.x1; ++x) {
            psBGRA c = tc->seekBGRA(x, y);
            c->A = uint8_t(uint32_t(c->A) * w[size_t(x - r.x0)] / 255);
        }
    }
    return true;
}

// obj is passed through unused, and flip requires len to be 0.
bool flipLR(const sFlt4Params* p, const void* obj, int32_t len) { return flip<1>(p, obj, len); }
bool flipTB(const sFlt4Params* p, const void* obj, int32_t len) { return flip<2>(p, obj, len); }
bool rotate180(const sFlt4Params* p, const void* obj, int32_t len) { return flip<3>(p, obj, len); }

// The flag-0 path samples each pixel with clipping against the mask bounds, using the neutral
// colour and the protection adjuster as the fallback.
bool rotateV1(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!usable(p, len, 8)) return false;
    const SRotate r = rotateRecord(obj);
    if (!std::isfinite(r.a)) return false;
    bool ok = false;
    if (rotateShortcut(p, r.a, ok)) return ok;
    if (r.protect != p->layerPrt) return false;
    const sBGRA fallback = neutralOf(*p);
    const sRect bounds = boundsOf(p->maskRect);
    CScaleImageTMTC scaler(p->flowTC);
    const fptrAdjustColor adjust = adjustOf(p->layerPrt);
    return FilterUtil4::withLayerPut(p->layerPrt, [&]<fptrPixelPut4core Put>() {
        rotateWalk(*p, r.a, [&](psBGRA q, uint32_t w, int32_t sx, int32_t sy) {
            sBGRA col;
            FilterUtil4::samplePixelClipped(&col, &fallback, scaler, sFXPos{sx, sy}, bounds, adjust);
            Put(q, col.all, w);
        });
        return true;
    });
}
// Both go through rotateArea, rotate with the alpha-weighted sampler and rotateOld with the plain
// one; both send flag-0 records to rotateV1.
bool rotateOld(const sFlt4Params* p, const void* obj, int32_t len) { return rotateArea<false>(p, obj, len); }
bool rotate(const sFlt4Params* p, const void* obj, int32_t len) { return rotateArea<true>(p, obj, len); }

bool scaleV1(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!usable(p, len, 16)) return false;
    const SScale s = scaleRecord(obj);
    if (s.protect != p->layerPrt || !scaleSizeOk(s)) return false;
    if (s.tw == 0 || s.th == 0) return FilterUtil4::clearDstRect(p, nullptr, 0);
    bool ok = false;
    // Unlike scaleArea, V1 compares the target with the whole layer image size, not with the mask
    // rectangle.
    const sSize& img = p->layerTC->imageSize;
    if (scaleShortcut(p, s, img.x, img.y, ok)) return ok;
    const sBGRA fallback = neutralOf(*p);
    // The step here divides the mask rectangle's right and bottom edges, x1 and y1, not its width
    // and height.
    const int32_t rx = floatToFix(float(p->maskRect.x1) / float(s.tw));
    const int32_t ry = floatToFix(float(p->maskRect.y1) / float(s.th));
    const sRect bounds = boundsOf(p->maskRect);
    CScaleImageTMTC scaler(p->flowTC);
    const fptrAdjustColor adjust = adjustOf(p->layerPrt);
    return scaleWalk(*p, s, rx, ry, fallback, [&](sBGRA& col, const sRect& r) {
        FilterUtil4::sampleBoxClipped(&col, &fallback, scaler, r, bounds, adjust);
    });
}
bool scaleOld(const sFlt4Params* p, const void* obj, int32_t len) { return scaleArea<false>(p, obj, len); }
bool scale(const sFlt4Params* p, const void* obj, int32_t len) { return scaleArea<true>(p, obj, len); }

// ---- polar coordinates

namespace {

// The Single nearest a value known to lie within |v| * 2^-40 of v: false
// when a rounding boundary of float lies that close (it could go either way).
inline bool nearestFloat(double v, float& out)
{
    // Rounds to Single, then finds the midpoints to the two neighbouring Singles; the rounding
    // counts as certain only when v is farther than the margin from both.
    const float f = float(v);
    if (!std::isfinite(f)) return false;
    const double lo = (double(f) + double(std::nextafter(f, -HUGE_VALF))) / 2;
    const double hi = (double(f) + double(std::nextafter(f, HUGE_VALF))) / 2;
    // Example: v = 1.0 gives a margin of about 9.1e-13.
    const double margin = std::fabs(v) * 0x1p-40;
    // Written negated so that a NaN difference also returns false.
    if (!(v - lo > margin && hi - v > margin)) return false;
    out = f;
    return true;
}

// float(a * k) with a = atan2(nx, ny) in extended precision, from the double
// form where that is far enough from a rounding boundary of float to give the
// same Single; false (fall back on the extended form) near one.
inline bool quickAngle(float nx, float ny, long double k, float& out)
{
    // Works the angle in double first; the long double form is computed only when this result lies
    // too near a rounding boundary.
    const double v = std::atan2(double(nx), double(ny)) * double(k);
    return nearestFloat(v, out);
}

// float(sqrt(nx * nx + ny * ny) * H) the same way.
inline bool quickRadius(float nx, float ny, int32_t H, float& out)
{
    const double v = std::sqrt(double(nx) * nx + double(ny) * ny) * H;
    return nearestFloat(v, out);
}

// Premul: the alpha-weighted box sampler; ToPolar: the direction.
template <bool Premul, bool ToPolar> bool polarWalk(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!usable(p, len, 8)) return false;
    const sFltObj2& rec = *static_cast<const sFltObj2*>(obj);
    // data0.b1 is the record's protection and must equal the layer's.
    if ((rec.data0.b1 != 0) != p->layerPrt) return false;
    const sRect& m = p->maskRect;
    const int32_t W = m.x1 - m.x0, H = m.y1 - m.y0;
    const float hw = float(W) / 2.0f, hh = float(H) / 2.0f;
    const sRect bounds = boundsOf(m);
    const fptrAdjustColor adjust = FilterUtil4::mixColor;
    // Per-row and per-pixel source points of the two directions.
    const float cxf = float(m.x0) + hw - 0.5f, cyf = float(m.y0) + hh - 0.5f;
    // k turns radians into columns: hw / pi, so an angle of pi reaches half the width from the
    // centre.
    const float k = float(static_cast<long double>(hw) / kPi);
    const float ax = float(m.x0) - 0.5f + hw, top = float(m.y0) - 0.5f;
    // ka is the inverse, turning columns into radians for the rectangular direction.
    const float ka = float(kPi / static_cast<long double>(hw));
    const float kx = hw / float(H), ky = hh / float(H);
    const int32_t ox = floatToFix(float(m.x0) + hw);
    // Going to polar, the radius is measured down from the top edge; going back, the source is
    // centred vertically as well.
    const int32_t oy = ToPolar ? m.y0 << 16 : floatToFix(float(m.y0) + hh);
    const float invW = 1.0f / hw, invH = 1.0f / hh;
    // The angle of the rectangular direction depends on the column alone: its
    // sine and cosine once per column of the destination.
    const sRect& d = p->dstRect;
    std::vector<long double> sines, cosines;
    if constexpr (!ToPolar) {
        // One sine and cosine per destination column, indexed by x - d.x0 in the pixel loop.
        for (int32_t x = d.x0; x < d.x1; ++x) {
            // The angle is rounded to Single and then widened to long double before sin and cos.
            const long double a = static_cast<long double>(float((float(x) - ax) * ka));
            sines.push_back(std::sin(a));
            cosines.push_back(std::cos(a));
        }
    }
    return FilterUtil4::withLayerPut(p->layerPrt, [&]<fptrPixelPut4core Put>() {
        // The factory builds one CScaleImageTMTC for each band.
        FilterUtil4::forEachDstPixelBandsWith(
            *p, [&] { return CScaleImageTMTC(p->flowTC); },
            [&](CScaleImageTMTC& scaler, psBGRA q, uint32_t w, int32_t x, int32_t y) {
                sFXPos s;
                if constexpr (ToPolar) {
                    // Offsets from the rectangle's pixel-centre midpoint, normalised to -1 .. 1
                    // across each axis.
                    const float ny = (float(y) - cyf) * invH, nx = (float(x) - cxf) * invW;
                    float fa, fr;
                    if (!quickAngle(nx, ny, k, fa)) {
                        const long double a = std::atan2(static_cast<long double>(nx), static_cast<long double>(ny));
                        fa = float(a * k);
                    }
                    // atan2(nx, ny) takes x first, so angle 0 lies along the vertical axis; k
                    // spreads the angle over columns around ox.
                    s.x = floatToFix(fa) + ox;
                    if (!quickRadius(nx, ny, H, fr)) {
                        const long double r =
                            std::sqrt(static_cast<long double>(nx) * nx + static_cast<long double>(ny) * ny);
                        fr = float(r * H);
                    }
                    // A normalised radius of 1 lands H rows below oy, the top edge.
                    s.y = floatToFix(fr) + oy;
                } else {
                    // dd is the distance from the top edge in rows; the column's sine and cosine,
                    // scaled by kx and ky, place the source on an ellipse of that size around the
                    // centre.
                    const float dd = float(y) - top, dy = dd * ky;
                    const size_t i = size_t(x - d.x0);
                    s.x = floatToFix(float(sines[i] * dd * kx)) + ox;
                    s.y = floatToFix(float(cosines[i] * dy)) + oy;
                }
                sBGRA col;
                if constexpr (Premul)
                    FilterUtil4::samplePixelInside2(&col, scaler, s, bounds, adjust);
                else
                    FilterUtil4::samplePixelInside(&col, scaler, s, bounds, adjust);
                Put(q, col.all, w);
            });
        return true;
    });
}

template <bool Premul> bool polarKernel(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!usable(p, len, 8)) return false;
    // data0.b0 picks the direction, 0 to polar and 1 back to rectangular; any other value fails.
    switch (static_cast<const sFltObj2*>(obj)->data0.b0) {
    case 0: return polarWalk<Premul, true>(p, obj, len);
    case 1: return polarWalk<Premul, false>(p, obj, len);
    default: return false;
    }
}

}  // namespace

bool rectToPolar(const sFlt4Params* p, const void* obj, int32_t len) { return polarWalk<true, true>(p, obj, len); }
bool rectToPolarOld(const sFlt4Params* p, const void* obj, int32_t len) { return polarWalk<false, true>(p, obj, len); }
bool polarToRect(const sFlt4Params* p, const void* obj, int32_t len) { return polarWalk<true, false>(p, obj, len); }
bool polarToRectOld(const sFlt4Params* p, const void* obj, int32_t len)
{
    return polarWalk<false, false>(p, obj, len);
}
// polar and polarOld follow the record's data0.b0, while the four entries above fix the direction
// regardless of it.
bool polar(const sFlt4Params* p, const void* obj, int32_t len) { return polarKernel<true>(p, obj, len); }
bool polarOld(const sFlt4Params* p, const void* obj, int32_t len) { return polarKernel<false>(p, obj, len); }

// ---- wave and twirl

namespace {

// Goes through a Single before the 16.16 conversion.
int32_t fixOf(double v) { return floatToFix(float(v)); }

template <fptrBilinearSample Sample>
bool waveApply(const sFlt4Params& p, const std::vector<int32_t>& colX, const std::vector<int32_t>& colY,
               const std::vector<int32_t>& rowX, const std::vector<int32_t>& rowY)
{
    // Wrap moduli, the whole layer image in 16.16, held in 64 bits.
    const int64_t WM = int64_t(p.layerTC->imageSize.x) << 16, HM = int64_t(p.layerTC->imageSize.y) << 16;
    const sRect& m = p.maskRect;
    return FilterUtil4::withLayerPut(p.layerPrt, [&]<fptrPixelPut4core Put>() {
        FilterUtil4::forEachDstPixel(p, [&](psBGRA q, uint32_t w, int32_t x, int32_t y) {
            const size_t i = size_t(x - m.x0), j = size_t(y - m.y0);
            // The table offsets are summed and wrapped. C++ % keeps the sign, so -0x8000 stays
            // negative and is raised by the modulus just below.
            int64_t u = ((int64_t(x) << 16) + rowX[j] + colX[i]) % WM;
            int64_t v = ((int64_t(y) << 16) + rowY[j] + colY[i]) % HM;
            if (u < 0) u += WM;
            if (v < 0) v += HM;
            Put(q, Sample(*p.flowTC, uint32_t(u), uint32_t(v)), w);
        });
        return true;
    });
}

}  // namespace

bool waveRect(const sFlt4Params* p, const void* obj, int32_t len, int32_t kind)
{
    if (!usable(p, len, 8)) return false;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    // The counts and strengths of the two axes are the bytes of data0; data1 is the phase in
    // radians.
    const int32_t nx = r.data0.b0, ny = r.data0.b1, sx = r.data0.b2, sy = r.data0.b3;
    const float ph = r.data1._float;
    // When neither axis has both a count and a strength, nothing moves: the layer is left as it is
    // and the call succeeds.
    if (!((nx && sx) || (ny && sy))) return true;
    if (!std::isfinite(ph)) return false;
    const double W = p->layerTC->imageSize.x, H = p->layerTC->imageSize.y;
    // The wrap periods of the four offsets. Kind 0 uses the width for the column Y offset and the
    // height for the row X offset; kinds 1 and 2 swap them.
    const double P1 = W, P2 = kind == 0 ? W : H, P3 = kind == 0 ? H : W, P4 = H;
    const double twoPi = 6.283185307179586;
    const sRect& m = p->maskRect;
    const int32_t mw = m.x1 - m.x0, mh = m.y1 - m.y0;
    std::vector<int32_t> colX(static_cast<size_t>(mw)), colY(static_cast<size_t>(mw));
    std::vector<int32_t> rowX(static_cast<size_t>(mh)), rowY(static_cast<size_t>(mh));
    // A rectangle one pixel wide or high has the angle step 0 on that axis.
    const double dx = mw > 1 ? double(mw - 1) : 0.0, dy = mh > 1 ? double(mh - 1) : 0.0;
    for (int32_t i = 0; i < mw; ++i) {
        // The column angle runs over nx full turns across the rectangle plus the phase, wrapped by
        // fmodPositive and rounded to Single. With mw 11 and nx 1, i = 5 gives pi + ph.
        const float a = float(fmodPositive((dx > 0 ? i * twoPi / dx : 0.0) * nx + ph, twoPi));
        // Each offset is the strength times a sine or cosine, wrapped by fmodPositive to its
        // period and stored in 16.16.
        colX[size_t(i)] = fixOf(fmodPositive(std::sin(a) * sx, P1));
        colY[size_t(i)] = fixOf(fmodPositive(std::cos(a) * sx, P2));
    }
    for (int32_t j = 0; j < mh; ++j) {
        const float b = float(fmodPositive((dy > 0 ? j * twoPi / dy : 0.0) * ny + ph, twoPi));
        rowX[size_t(j)] = fixOf(fmodPositive(std::cos(b) * sy, P3));
        rowY[size_t(j)] = fixOf(fmodPositive(std::sin(b) * sy, P4));
    }
    // Kind 2 samples with bilinearWrapSat and the other kinds with bilinearWrap.
    return kind == 2 ? waveApply<bilinearWrapSat>(*p, colX, colY, rowX, rowY)
                     : waveApply<bilinearWrap>(*p, colX, colY, rowX, rowY);
}
bool waveKind0(const sFlt4Params* p, const void* obj, int32_t len) { return waveRect(p, obj, len, 0); }
bool waveKind1(const sFlt4Params* p, const void* obj, int32_t len) { return waveRect(p, obj, len, 1); }
bool wave(const sFlt4Params* p, const void* obj, int32_t len) { return waveRect(p, obj, len, 2); }

namespace {

template <fptrBilinearSample Sample> bool twirlApply(const sFlt4Params& p, float angle)
{
    const sRect& m = p.maskRect;
    // The centre is the rectangle's midpoint minus half a pixel, in 16.16; rx and ry are the half
    // extents.
    const int32_t cx = fixOf((m.x0 + m.x1) / 2.0) - 0x8000, cy = fixOf((m.y0 + m.y1) / 2.0) - 0x8000;
    const int32_t rx = fixOf((m.x1 - m.x0) / 2.0), ry = fixOf((m.y1 - m.y0) / 2.0);
    const double kx = 1.0 / rx, ky = 1.0 / ry;
    // m01 and m10 stretch one axis's offset to the other axis's scale: a 200 x 100 rectangle gives
    // m01 = 2.0 and m10 = 0.5.
    const int32_t m01 = fixOf(double(rx) / ry), m10 = fixOf(double(ry) / rx);
    // The last pixel of the image in 16.16, the clamp limit for the source point.
    const int32_t umax = (p.layerTC->imageSize.x - 1) << 16, vmax = (p.layerTC->imageSize.y - 1) << 16;
    const sRect& d = p.dstRect;
    const int32_t dy0 = (d.y0 << 16) - cy, dx0 = (d.x0 << 16) - cx;
    return FilterUtil4::withLayerPut(p.layerPrt, [&]<fptrPixelPut4core Put>() {
        FilterUtil4::forEachDstPixel(p, [&](psBGRA q, uint32_t w, int32_t x, int32_t y) {
            const int32_t dy = (y << 16) - cy, dx = (x << 16) - cx;
            // Pixels outside the half extents are skipped and keep the layer's colour.
            if (std::abs(dy) >= ry || std::abs(dx) >= rx) return;
            // The scaled offsets grow by one factor per row and per column.
            const int64_t dyS = int64_t(fixMul(dy0, m01)) + int64_t(y - d.y0) * m01;
            const int64_t dxS = int64_t(fixMul(dx0, m10)) + int64_t(x - d.x0) * m10;
            const double ny = dy * ky, nx = dx * kx;
            const double dist = std::sqrt(nx * nx + ny * ny);
            // Pixels outside the ellipse, and the exact centre, are skipped.
            if (dist <= 0.0 || dist >= 1.0) return;
            // The turn falls off with the square of the distance to the edge, from the full angle
            // at the centre to 0 at the edge; dist 0.5 gives a quarter of it.
            const double t = (1.0 - dist) * (1.0 - dist) * angle;
            const double s = std::sin(t), c = std::cos(t);
            // The turned point is rounded and clamped to 0 .. umax (and 0 .. vmax for v).
            const int32_t u = std::clamp(exUtils::roundF(float(dx * c - double(dyS) * s)) + cx, 0, umax);
            const int32_t v = std::clamp(exUtils::roundF(float(double(dxS) * s + dy * c)) + cy, 0, vmax);
            Put(q, Sample(*p.flowTC, uint32_t(u), uint32_t(v)), w);
        });
        return true;
    });
}

}  // namespace

bool twirl(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!usable(p, len, 8)) return false;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    // Whole degrees from data0.s0, negated and turned into radians; a nonzero data0.b2 selects the
    // saturating sampler.
    const float angle = float(-double(r.data0.s0) * (kPi / 180.0L));
    // A zero angle writes nothing and succeeds.
    if (angle == 0.0f) return true;
    return r.data0.b2 == 0 ? twirlApply<bilinearEdge>(*p, angle) : twirlApply<bilinearEdgeSat>(*p, angle);
}

}  // namespace Filters4

// ---- last-used values

namespace {
// True when the core has layer data with a protected mask; a core without layer data counts as
// unprotected.
bool protectOf(const CFlt4Core& core) { return core.FLayerData && core.FLayerData->maskProtected; }
// One run-time store per unit.
template <class T> T& lastStore()
{
    // A separate static for each T, so each unit's SLast lives for the whole run.
    static T s;
    return s;
}
}  // namespace

namespace Rotate4 {
SLast& last() { return lastStore<SLast>(); }
bool loadLastParams(sFltObj2& rec, CFlt4Core& core)
{
    fltObj::initFltObj2(rec);
    rec.data0._float = last().angle;
    rec.data1.b0 = protectOf(core) ? 1 : 0;
    // Flag 1 keeps the record off the V1 path in rotateArea.
    rec.data1.b1 = 1;
    return true;
}
}  // namespace Rotate4

namespace Scale4 {
SLast& last() { return lastStore<SLast>(); }
bool loadLastParams(sFltObj4& rec, CFlt4Core& core)
{
    fltObj::initFltObj4(rec);
    const sRect& m = core.FMaskRect;
    // The target size comes from the mask rectangle and the kept percentages: a width of 301 at 50
    // percent gives 150.5, rounded half away from zero to 151.
    rec.data0.all = int32_t(FilterUtil4::roundHalfAway(static_cast<long double>(m.x1 - m.x0) * last().widthPct / 100));
    rec.data1.all =
        int32_t(FilterUtil4::roundHalfAway(static_cast<long double>(m.y1 - m.y0) * last().heightPct / 100));
    rec.data2.b0 = protectOf(core) ? 1 : 0;
    // Flag 1 keeps the record off scaleV1.
    rec.data2.b1 = 1;
    return true;
}
}  // namespace Scale4

namespace PolarCoordinates4 {
SLast& last() { return lastStore<SLast>(); }
bool loadLastParams(sFltObj2& rec, CFlt4Core& core)
{
    fltObj::initFltObj2(rec);
    // mode becomes data0.b0, where 0 goes to polar and 1 back to rectangular.
    rec.data0.b0 = last().mode;
    rec.data0.b1 = protectOf(core) ? 1 : 0;
    return true;
}
}  // namespace PolarCoordinates4

namespace Wave4 {
SLast& last() { return lastStore<SLast>(); }
// Wave records carry no protection, so the core is not used.
bool loadLastParams(sFltObj2& rec, CFlt4Core&)
{
    fltObj::initFltObj2(rec);
    const SLast& l = last();
    rec.data0.b0 = l.countX;
    rec.data0.b1 = l.countY;
    rec.data0.b2 = l.strengthX;
    rec.data0.b3 = l.strengthY;
    rec.data1._float = l.phase;
    return true;
}
}  // namespace Wave4

namespace Twirl4 {
SLast& last() { return lastStore<SLast>(); }
bool loadLastParams(sFltObj2& rec, CFlt4Core&)
{
    fltObj::initFltObj2(rec);
    // The angle in whole degrees; b2 = 1 makes twirl use the saturating sampler.
    rec.data0.s0 = last().angle;
    rec.data0.b2 = 1;
    return true;
}
}  // namespace Twirl4

namespace fltGeometry {
// Resets each unit's store by assigning an empty-braced SLast.
void resetLast()
{
    Rotate4::last() = {};
    Scale4::last() = {};
    PolarCoordinates4::last() = {};
    Wave4::last() = {};
    Twirl4::last() = {};
}
}  // namespace fltGeometry
