/*
 * Draws brush dabs and blits onto a true-colour canvas or an 8-bit channel: airbrush dabs,
 * antialiased spans and discs, box-blur dabs averaged from a layer, an older quarter-pixel blur, a
 * 3x3 flow blur and coverage blits. Each dab entry first rejects a radius or centre that is not
 * finite or reaches kMaxCoord, then clips its bounding square before touching a pixel. The box
 * blurs come in premultiplied and plain-colour forms; the fast sliding-window form falls back to
 * the slow full-window one when its buffer cannot be allocated. installStrokeProcs lets strokes
 * reach drawBlurDabOld through a paper's layer image.
 */
#include "brush/ex_paint2.h"

#include <algorithm>
#include <cmath>

#include "brush/gradation.h"
#include "brush/pen_util.h"
#include "brush/stroke.h"
#include "brush/stroke_target.h"
#include "document/paint_procs.h"
#include "raster/block_vmtc.h"
#include "raster/color_h.h"
#include "raster/dyn_array.h"
#include "raster/ex_utils.h"
#include "raster/paper_pixel.h"

namespace exPaint2 {

namespace {

// Beyond this the 16.16 and int arithmetic below would overflow; images are
// far smaller.
constexpr float kMaxCoord = 16777216.0f;

bool finiteIn(float v) { return std::isfinite(v) && std::fabs(v) < kMaxCoord; }

bool validDab(float r, float x, float y) { return finiteIn(r) && r > 0.0f && finiteIn(x) && finiteIn(y); }

int32_t floorI(float v) { return static_cast<int32_t>(std::floor(v)); }
int32_t ceilI(float v) { return static_cast<int32_t>(std::ceil(v)); }
// Rounds toward zero, so -0.5 gives 0 where floorI gives -1.
int32_t truncI(float v) { return static_cast<int32_t>(v); }

// A half width of 0 or less becomes 1, so the window side N = 2L + 1 is at least 3.
int32_t clampHalf(int32_t L) { return std::clamp(L, 1, kMaxBlurHalf); }

// Truncates a fraction to a weight 0..255: 0.5 gives 127, NaN and values at or below 0 give 0, and
// 1 or more gives 255.
uint32_t weightOf(float a)
{
    const float w = a * 255.0f;
    if (!(w > 0.0f)) return 0;
    return w >= 255.0f ? 255u : static_cast<uint32_t>(w);
}

inline uint32_t packBGRA(uint32_t b, uint32_t g, uint32_t r, uint32_t a)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// One column of the window: premultiplied (or plain) colour sums and alpha.

// The colour a box-blur window hands over; false when nothing is put.
template <bool Premul>
bool windowColour(const SColumnSum& t, uint32_t n2, uint32_t& col)
{
    // Premultiplied sums are divided back by the alpha sum, giving an alpha-weighted mean colour
    // with the mean alpha. A 3x3 window holding one opaque red pixel gives red 255 with alpha 255
    // / 9 = 28, and an all-transparent window puts nothing.
    if (Premul) {
        if (t.a == 0) return false;
        col = packBGRA(uint64_t(t.b) * 255 / t.a, uint64_t(t.g) * 255 / t.a, uint64_t(t.r) * 255 / t.a, t.a / n2);
    } else {
        col = packBGRA(t.b / n2, t.g / n2, t.r / n2, 255);
    }
    return true;
}

// rc is the clipped dab square, fr the radius in fixed point, s the strength weight 0..255, L the
// window half width, N its side and n2 its pixel count.
struct SBlurDab {
    sRect rc;
    fixp fr;
    uint32_t s;
    int32_t L, N;
    uint32_t n2;
};

// Fails on a bad dab, a non-finite strength, a square clipped to nothing or a radius whose
// fixed-point form is not above 0.
bool setupBlurDab(const TMTC& tc, int32_t L, float strength, float r, float x, float y, SBlurDab& d)
{
    if (!validDab(r, x, y) || !std::isfinite(strength)) return false;
    TPoint sh;
    if (!calcDabRect(tc, d.rc, sh, r, x, y)) return false;
    d.fr = exUtils::floatToFix(r);
    if (d.fr <= 0) return false;
    d.s = weightOf(strength);
    d.L = clampHalf(L);
    d.N = 2 * d.L + 1;
    d.n2 = static_cast<uint32_t>(d.N * d.N);
    return true;
}

// Falls linearly from s at the centre to 0 at the rim: with s = 255 and dist = fr / 2 (fr even) it
// gives 255 - 127 = 128. Callers pass only dist < fr, so the result stays positive.
inline uint32_t blurWeight(fixp dist, fixp fr, uint32_t s)
{
    return static_cast<uint32_t>((255 - int64_t(dist) * 255 / fr) * s / 255);
}

// Slides a window of N column sums along each row. The first disc pixel of a row sums N whole
// columns, and each later pixel drops one column and adds the next, so a step costs one column
// instead of N.
template <bool Premul>
void boxBlurFast(TMTC& tc, const CBlockVMTC& layer, int32_t L, float strength, float r, float x, float y)
{
    SBlurDab d;
    if (!setupBlurDab(tc, L, strength, r, x, y, d)) return;
    SDynArray win{};
    // Without the ring buffer, the matching slow form draws the dab instead.
    if (!dynArray::allocDynArray(win, sizeof(SColumnSum), d.N)) {
        if (Premul)
            drawBoxBlurDabSlow(tc, layer, L, strength, r, x, y);
        else
            drawBoxBlurDabProtectedSlow(tc, layer, L, strength, r, x, y);
        return;
    }
    SColumnSum* ring = dynArray::items<SColumnSum>(win);
    const fptrImagePut put = TrueCnvs::exPutProc();
    for (int32_t j = d.rc.y0; j < d.rc.y1; ++j) {
        bool filled = false;
        // Once filled, ring[head] holds the column that leaves the window on the next step, and t
        // is the sum of all N slots.
        int32_t head = 0;
        SColumnSum t{0, 0, 0, 0};
        const fixp dy = exUtils::floatToFix(static_cast<float>(j) + 0.5f - y);
        for (int32_t i = d.rc.x0; i < d.rc.x1; ++i) {
            const fixp dist = exUtils::fixHypot(exUtils::floatToFix(static_cast<float>(i) + 0.5f - x), dy);
            if (dist >= d.fr) {
                if (filled) break;  // a disc's pixels in a row are contiguous
                continue;
            }
            if (!filled) {
                for (int32_t k = 0; k < d.N; ++k) {
                    ring[k] = columnSum<Premul>(layer, i - d.L + k, j - d.L, j + d.L);
                    t.b += ring[k].b;
                    t.g += ring[k].g;
                    t.r += ring[k].r;
                    t.a += ring[k].a;
                }
                filled = true;
            } else {
                SColumnSum& o = ring[head];
                t.b -= o.b;
                t.g -= o.g;
                t.r -= o.r;
                t.a -= o.a;
                // The slot of column i - L - 1 is refilled with column i + L, keeping the window
                // centred on i.
                o = columnSum<Premul>(layer, i + d.L, j - d.L, j + d.L);
                t.b += o.b;
                t.g += o.g;
                t.r += o.r;
                t.a += o.a;
                head = (head + 1) % d.N;
            }
            uint32_t col;
            if (windowColour<Premul>(t, d.n2, col)) put(&tc, i, j, col, blurWeight(dist, d.fr, d.s));
        }
    }
    dynArray::freeDynArray(win);
}

// Sums the whole (2L + 1)² window afresh for every disc pixel. It needs no buffer, so nothing can
// fail, at the cost of N² reads per pixel.
template <bool Premul>
void boxBlurSlow(TMTC& tc, const CBlockVMTC& layer, int32_t L, float strength, float r, float x, float y)
{
    SBlurDab d;
    if (!setupBlurDab(tc, L, strength, r, x, y, d)) return;
    const fptrImagePut put = TrueCnvs::exPutProc();
    for (int32_t j = d.rc.y0; j < d.rc.y1; ++j) {
        const fixp dy = exUtils::floatToFix(static_cast<float>(j) + 0.5f - y);
        for (int32_t i = d.rc.x0; i < d.rc.x1; ++i) {
            const fixp dx = exUtils::floatToFix(static_cast<float>(i) + 0.5f - x);
            const fixp dist = exUtils::fixSqrt(exUtils::fixMul(dx, dx) + exUtils::fixMul(dy, dy));
            if (dist >= d.fr) continue;
            SColumnSum t{0, 0, 0, 0};
            for (int32_t v = j - d.L; v <= j + d.L; ++v) {
                for (int32_t u = i - d.L; u <= i + d.L; ++u) {
                    sBGRA p;
                    p.all = layer.PixelGet(u, v);
                    if (Premul) {
                        t.b += stdPaint::mul255(p.A, p.B);
                        t.g += stdPaint::mul255(p.A, p.G);
                        t.r += stdPaint::mul255(p.A, p.R);
                    } else {
                        t.b += p.B;
                        t.g += p.G;
                        t.r += p.R;
                    }
                    t.a += p.A;
                }
            }
            uint32_t col;
            if (windowColour<Premul>(t, d.n2, col)) put(&tc, i, j, col, blurWeight(dist, d.fr, d.s));
        }
    }
}

}  // namespace

// Each blit wrapper returns false for a null source, or else what the source's own blit returns;
// this one puts with Paper::pixelPutColor at the given alpha.
bool bltPartStd(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos)
{
    return src && src->bltPartEx2(dst, pos, box, alpha, Paper::pixelPutColor);
}

bool bltPartMul(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos)
{
    return src && src->BltMulPart(dst, box.x, box.y, box.w, box.h, pos.x, pos.y, alpha);
}

bool bltPartAdd(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos)
{
    return src && src->BltAddPart(dst, box.x, box.y, box.w, box.h, pos.x, pos.y, alpha);
}

bool bltPartSub(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos)
{
    return src && src->BltSubPart(dst, box.x, box.y, box.w, box.h, pos.x, pos.y, alpha);
}

// Clips the dab's bounding square floor(x - r)..ceil(x + r) to the image; shift is how far
// clipping moved its top-left corner. For x = 3.2, r = 5 the raw columns -2..9 become 0..9 with
// shift.x = 2. Returns false when the image is disabled, a value is not finite or nothing is left.
bool calcDabRect(const CDibCore& img, sRect& rect, TPoint& shift, float r, float x, float y)
{
    if (!img.isEnable() || !finiteIn(r) || !finiteIn(x) || !finiteIn(y)) return false;
    const sRect raw{{{floorI(x - r), floorI(y - r), ceilI(x + r), ceilI(y + r)}}};
    rect.x0 = std::max(raw.x0, 0);
    rect.y0 = std::max(raw.y0, 0);
    rect.x1 = std::min(raw.x1, img.m_dwWidth);
    rect.y1 = std::min(raw.y1, img.m_dwHeight);
    shift = TPoint{rect.x0 - raw.x0, rect.y0 - raw.y0};
    return rect.x0 < rect.x1 && rect.y0 < rect.y1;
}

namespace {

// The opacity, capped at 1, becomes 16.16 fixed point. The distance to each pixel centre picks one
// of 2048 entries of Paper::tblAirMap, and the product's top bits, masked to 16, are the weight.
// Pixels at or beyond r are still put, with weight 0, and colourAt gets the offset from the
// clipped square's corner.
template <class ColourAt>
void airDab(TMTC& tc, float opacity, float r, float x, float y, const sRect& rc, ColourAt colourAt)
{
    const int64_t o = exUtils::floatToFix(std::min(opacity, 1.0f));
    for (int32_t j = rc.y0; j < rc.y1; ++j) {
        const float dy = static_cast<float>(j) + 0.5f - y;
        psBGRA p = tc.seekBGRA(rc.x0, j);
        for (int32_t i = rc.x0; i < rc.x1; ++i, ++p) {
            const float dx = static_cast<float>(i) + 0.5f - x;
            const float d = std::sqrt(dx * dx + dy * dy);
            int64_t v = 0;
            // For d = r / 2 the index is trunc(1023.5) = 1023; the min keeps float rounding from
            // reaching 2048.
            if (d < r) v = Paper::tblAirMap[std::min(truncI(2047.0f * d / r), 2047)];
            const uint32_t w = static_cast<uint32_t>((v * o) >> 32) & 0xFFFF;
            Paper::fnPutTC(p, i, j, colourAt(i - rc.x0, j - rc.y0), w);
        }
    }
}

}  // namespace

void drawAirDab(TMTC& tc, uint32_t color, float opacity, float r, float x, float y)
{
    if (!(opacity > 0.0f) || !validDab(r, x, y)) return;
    sRect rc;
    TPoint sh;
    if (!calcDabRect(tc, rc, sh, r, x, y)) return;
    airDab(tc, opacity, r, x, y, rc, [color](int32_t, int32_t) { return color; });
}

void drawAirDabFromPatch(TMTC& tc, uint32_t color, const CPenTC& patch, float opacity, float r, float x, float y)
{
    if (!(opacity > 0.0f) || !validDab(r, x, y) || !patch.isEnable()) return;
    sRect rc;
    TPoint sh;
    if (!calcDabRect(tc, rc, sh, r, x, y)) return;
    TPoint ofs;
    // The patch offset for this radius plus the clipping shift lines patch pixels up with the
    // clipped square.
    if (!patch.getOffset(ofs, r)) return;
    ofs.x += sh.x;
    ofs.y += sh.y;
    // A patch taken at another place may not reach over the whole dab.
    if (ofs.x < 0 || ofs.y < 0 || ofs.x + (rc.x1 - rc.x0) > patch.m_dwWidth ||
        ofs.y + (rc.y1 - rc.y0) > patch.m_dwHeight)
        return;
    airDab(tc, opacity, r, x, y, rc, [&](int32_t i, int32_t j) {
        const uint32_t c = patch.getColor(ofs.x + i, ofs.y + j);
        // Patch pixels with alpha byte 0 fall back to the pen colour.
        return (c >> 24) == 0 ? color : c;
    });
}

namespace {

// The span walk shared by rows and columns: n pixels from start along one
// line, `at(k)` the byte of the k-th.
template <class At>
void antiSpan(uint32_t value, float a, float h, float c, int32_t limit, int32_t line, bool rows, At at)
{
    // Covers c - h..c + h, with partial first and last pixels. For c = 5, h = 1.25 this gives
    // pixels 3..6 with coverage 0.25, 1, 1 and 0.25 times a. A span inside a single pixel gets
    // coverage 2h.
    const float lo = c - h, hi = c + h;
    int32_t x0 = floorI(lo);
    int32_t n = ceilI(hi) - x0;
    float firstCov, lastCov;
    if (n > 1) {
        firstCov = static_cast<float>(x0 + 1) - lo;
        lastCov = 1.0f - (static_cast<float>(ceilI(hi)) - hi);
    } else {
        firstCov = lastCov = 2.0f * h;
        n = 1;
    }
    uint32_t firstW = weightOf(firstCov * a);
    const uint32_t lastW = weightOf(lastCov * a);
    const uint32_t midW = weightOf(a);
    // Pixels left of 0 are dropped; the new first pixel is a whole one, so it takes the full
    // weight.
    if (x0 < 0) {
        n += x0;
        x0 = 0;
        firstW = midW;
        if (n <= 0) return;
    }
    auto put = [&](int32_t k, uint32_t w) {
        const int32_t pos = x0 + k;
        if (pos >= limit) return;
        if (rows)
            Paper::fnPutCh(at(pos), pos, line, value, w);
        else
            Paper::fnPutCh(at(pos), line, pos, value, w);
    };
    int32_t k = 0;
    if (n > 1) put(k++, firstW);
    for (; k < n - 1; ++k) put(k, midW);
    put(n - 1, lastW);
}

}  // namespace

// Draws the span x - h..x + h on row floor(y); a row outside the channel draws nothing.
void drawAntiSpanRow(TChannel& ch, uint32_t value, float alpha, float h, float y, float x)
{
    if (!(alpha > 0.0f) || !ch.isEnable() || !finiteIn(h) || !finiteIn(x) || !finiteIn(y)) return;
    const int32_t row = floorI(y);
    if (row < 0 || row >= ch.m_dwHeight) return;
    uint8_t* base = channel::seekPixel8(ch, 0, row);
    antiSpan(value, alpha, h, x, ch.m_dwWidth, row, true, [base](int32_t i) { return base + i; });
}

void drawAntiSpanColumn(TChannel& ch, uint32_t value, float alpha, float h, float x, float y)
{
    if (!(alpha > 0.0f) || !ch.isEnable() || !finiteIn(h) || !finiteIn(x) || !finiteIn(y)) return;
    const int32_t col = floorI(x);
    if (col < 0 || col >= ch.m_dwWidth) return;
    const TChannel* c = &ch;
    antiSpan(value, alpha, h, y, ch.m_dwHeight, col, false,
             [c, col](int32_t j) { return channel::seekPixel8(*c, col, j); });
}

namespace {

template <class Span>
void antiDisc(float alpha, float r, float along, float across, Span span)
{
    if (!(alpha > 0.0f) || !validDab(r, along, across)) return;
    if (r < 0.5f) {
        span(alpha * 0.5f, r, across);
        return;
    }
    const int32_t first = floorI(across - r), last = ceilI(across + r) - 1;
    for (int32_t j = first; j <= last; ++j) {
        const float dj = static_cast<float>(j) - across;
        const float sq = r * r - dj * dj;
        if (!(sq > 0.0f)) continue;
        float a = alpha;
        if (j == first)
            a = alpha * (static_cast<float>(first + 1) - (across - r));
        else if (j == last)
            a = alpha * ((across + r) - static_cast<float>(last));
        span(a, std::sqrt(sq), static_cast<float>(j));
    }
}

}  // namespace

void drawAntiDiscRows(TChannel& ch, uint32_t value, float alpha, float r, float x, float y)
{
    antiDisc(alpha, r, x, y, [&](float a, float h, float row) { drawAntiSpanRow(ch, value, a, h, row, x); });
}

void drawAntiDiscColumns(TChannel& ch, uint32_t value, float alpha, float r, float x, float y)
{
    antiDisc(alpha, r, y, x, [&](float a, float h, float col) { drawAntiSpanColumn(ch, value, a, h, col, y); });
}

void drawBoxBlurDab(TMTC& tc, const CBlockVMTC& layer, int32_t L, float strength, float r, float x, float y)
{
    boxBlurFast<true>(tc, layer, L, strength, r, x, y);
}

void drawBoxBlurDabProtected(TMTC& tc, const CBlockVMTC& layer, int32_t L, float strength, float r, float x,
                             float y)
{
    boxBlurFast<false>(tc, layer, L, strength, r, x, y);
}

void drawBoxBlurDabSlow(TMTC& tc, const CBlockVMTC& layer, int32_t L, float strength, float r, float x, float y)
{
    boxBlurSlow<true>(tc, layer, L, strength, r, x, y);
}

void drawBoxBlurDabProtectedSlow(TMTC& tc, const CBlockVMTC& layer, int32_t L, float strength, float r, float x,
                                 float y)
{
    boxBlurSlow<false>(tc, layer, L, strength, r, x, y);
}

// Works in quarter-pixel units, measuring each pixel from its top-left corner. A pixel is put only
// when all four corners lie strictly inside R, with weight 255 - dist² * 255 / R², its window's
// plain mean colour and alpha 0. For r = 2.5 at (5, 5), R = 10 and pixel (4, 4) has corner (-4,
// -4), giving 255 - 32 * 255 / 100 = 174.
void drawBlurDabOld(TMTC& tc, const CBlockVMTC& layer, int32_t L, float r, float x, float y)
{
    if (!tc.isEnable() || !validDab(r, x, y)) return;
    L = clampHalf(L);  // 0 means 1
    const int64_t R = truncI(4.0f * r);
    const int64_t R2 = R * R;
    if (R2 == 0) return;
    const int32_t qx = truncI(4.0f * x), qy = truncI(4.0f * y);
    // Pixels outside the image are dropped by the put; skip them up front.
    const int32_t row0 = std::max(truncI(y - r), 0), row1 = std::min(truncI(y + r + 1.0f), tc.m_dwHeight - 1);
    const int32_t col0 = std::max(truncI(x - r), 0), col1 = std::min(truncI(x + r + 1.0f), tc.m_dwWidth - 1);
    const uint32_t n2 = static_cast<uint32_t>((2 * L + 1) * (2 * L + 1));
    auto inside = [R2](int64_t ex, int64_t ey) { return ex * ex + ey * ey < R2; };
    for (int32_t j = row0; j <= row1; ++j) {
        const int64_t ey = 4 * int64_t(j) - qy;
        for (int32_t i = col0; i <= col1; ++i) {
            const int64_t ex = 4 * int64_t(i) - qx;
            if (!inside(ex, ey) || !inside(ex + 4, ey) || !inside(ex, ey + 4) || !inside(ex + 4, ey + 4)) continue;
            const int64_t w = std::max<int64_t>(0, 255 - (ex * ex + ey * ey) * 255 / R2);
            uint32_t sb = 0, sg = 0, sr = 0;
            for (int32_t v = j - L; v <= j + L; ++v) {
                for (int32_t u = i - L; u <= i + L; ++u) {
                    sBGRA p;
                    p.all = layer.PixelGet(u, v);
                    sb += p.B;
                    sg += p.G;
                    sr += p.R;
                }
            }
            tc.zb11_PixelPut(i, j, packBGRA(sb / n2, sg / n2, sr / n2, 0), static_cast<uint32_t>(w));
        }
    }
}

// Blurs each pixel toward its 3x3 neighbourhood by its flow byte, scaled by the mask if one is
// enabled. With c = min(flow, 31), the centre weighs 32 - c and each neighbour 1, over a total of
// 40 - c: flow 16 gives the centre 16 of 24, and flow 31 or more gives an even nine-pixel mean.
// Every put is opaque.
void applyFlowBlur3x3(TMTC& tc, const CBlockVMTC& layer, const TChannel& flow, const TChannel* mask, sBox box)
{
    if (!tc.isEnable() || !flow.isEnable()) return;
    const int32_t x0 = std::max(box.x, 0), y0 = std::max(box.y, 0);
    // The end is clipped to both the canvas and the flow channel, in 64 bits so box.x + box.w
    // cannot overflow.
    const int32_t x1 = std::min({int64_t(box.x) + box.w, int64_t(tc.m_dwWidth), int64_t(flow.m_dwWidth)});
    const int32_t y1 = std::min({int64_t(box.y) + box.h, int64_t(tc.m_dwHeight), int64_t(flow.m_dwHeight)});
    const bool useMask = mask && mask->isEnable();
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            uint32_t a = *channel::seekPixel8(flow, x, y);
            if (useMask) {
                // Mask pixels outside the mask count as 0; a full 255 leaves the flow as it is.
                const uint32_t m = (x < mask->m_dwWidth && y < mask->m_dwHeight) ? *channel::seekPixel8(*mask, x, y) : 0;
                if (m != 255) a = (a * m) >> 8;
            }
            if (a <= 1) {
                tc.zb11_PixelPut(x, y, layer.PixelGet(x, y), 255);
                continue;
            }
            const uint32_t c = std::min(a, 31u);
            uint32_t sb = 0, sg = 0, sr = 0;
            for (int32_t v = -1; v <= 1; ++v) {
                for (int32_t u = -1; u <= 1; ++u) {
                    sBGRA p;
                    p.all = layer.PixelGet(x + u, y + v);
                    const uint32_t k = (u == 0 && v == 0) ? 32 - c : 1;
                    sb += p.B * k;
                    sg += p.G * k;
                    sr += p.R * k;
                }
            }
            const uint32_t n = 40 - c;
            tc.zb11_PixelPut(x, y, packBGRA(sb / n, sg / n, sr / n, 255), 255);
        }
    }
}

// clipBltArea trims box and dpos to both images, and each pixel is put with weight coverage *
// opacity / 255, zero coverage included. Returns false when either image is disabled or nothing is
// left after clipping.
bool bltAlphaColor(TMTC& dst, const TChannel& cov, TPoint dpos, uint32_t opacity, uint32_t color, sBox box)
{
    if (!dst.isEnable() || !cov.isEnable()) return false;
    if (!channel::clipBltArea(dst.m_size, cov.m_size, dpos, box)) return false;
    const uint32_t op = opacity & 255;
    for (int32_t j = 0; j < box.h; ++j) {
        const uint8_t* s = channel::seekPixel8(cov, box.x, box.y + j);
        psBGRA d = dst.seekBGRA(dpos.x, dpos.y + j);
        for (int32_t i = 0; i < box.w; ++i)
            Paper::fnPutTC(d + i, box.x + i, box.y + j, color, stdPaint::mulDiv255(s[i], op));
    }
    return true;
}

// Like bltAlphaColor, but the colour comes from the gradation at each destination point, turned to
// BGRA, and its alpha also scales the weight. Zero-coverage pixels are skipped, and a null put
// returns false.
bool bltAlphaGradation(TMTC& dst, const TChannel& cov, const CGradation& grad, uint32_t opacity, sBox box,
                       TPoint dpos, fptrPixelPut4core put)
{
    if (!put || !dst.isEnable() || !cov.isEnable()) return false;
    if (!channel::clipBltArea(dst.m_size, cov.m_size, dpos, box)) return false;
    const uint32_t op = opacity & 255;
    for (int32_t j = 0; j < box.h; ++j) {
        const uint8_t* s = channel::seekPixel8(cov, box.x, box.y + j);
        psBGRA d = dst.seekBGRA(dpos.x, dpos.y + j);
        for (int32_t i = 0; i < box.w; ++i) {
            if (s[i] == 0) continue;
            const uint32_t c = colorH::rgbaToBgra(grad.getColor(TPoint{dpos.x + i, dpos.y + j}).all);
            put(d + i, c, stdPaint::mulDiv255(stdPaint::mulDiv255(s[i], op), c >> 24));
        }
    }
    return true;
}

namespace {

// Draws only when paper also offers layer images and has one for layer; otherwise the slot does
// nothing.
void strokeBlurSlot(TMTC& dst, const IStrokePaper* paper, int32_t layer, int32_t L, float r, float x, float y)
{
    const auto* src = dynamic_cast<const IStrokeMngrPaper*>(paper);
    const CBlockVMTC* img = src ? src->getLayerImage(layer) : nullptr;
    if (img) drawBlurDabOld(dst, *img, L, r, x, y);
}

}  // namespace

void installStrokeProcs() { strokeProcs().drawBlurDabOld = strokeBlurSlot; }

// Sums column x over rows y0..y1 inclusive, premultiplying each channel by alpha / 255 in the
// premultiplied form. lastA gets the alpha of row y1's pixel, or 0 when y0 > y1.
template <bool Premul>
SColumnSum columnSum(const CBlockVMTC& layer, int32_t x, int32_t y0, int32_t y1, uint32_t* lastA)
{
    SColumnSum s{0, 0, 0, 0};
    uint32_t a = 0;
    for (int32_t y = y0; y <= y1; ++y) {
        sBGRA p;
        p.all = layer.PixelGet(x, y);
        if (Premul) {
            s.b += stdPaint::mulDiv255(p.B, p.A);
            s.g += stdPaint::mulDiv255(p.G, p.A);
            s.r += stdPaint::mulDiv255(p.R, p.A);
        } else {
            s.b += p.B;
            s.g += p.G;
            s.r += p.R;
        }
        s.a += p.A;
        a = p.A;
    }
    if (lastA) *lastA = a;
    return s;
}

template SColumnSum columnSum<true>(const CBlockVMTC&, int32_t, int32_t, int32_t, uint32_t*);
template SColumnSum columnSum<false>(const CBlockVMTC&, int32_t, int32_t, int32_t, uint32_t*);

}  // namespace exPaint2
