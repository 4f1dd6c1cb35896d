/*
 * Rasterises lines, box outlines and discs onto a TMTC, working out every pixel position and
 * opacity in integer or long double arithmetic so that the same inputs give the same bytes. The
 * integer line drawLine walks its steps with rampStep, after insideSteps has narrowed them to
 * those that land in the image. frameBox splits an outline into four drawLine calls that meet
 * without overlap, and the drawBox, drawEdge and drawTextBox forms feed it. The float line
 * DrawLine hands its longer axis to floatLine, and both disc routines share drawDisc4, differing
 * only in the per-pixel put they pass in. Float inputs are first clamped by limitCoord, which
 * keeps the scaled 64-bit products in range.
 */
#include "raster/mtc_draw.h"

#include <algorithm>
#include <cmath>

#include "raster/draw_trunc.h"
#include "raster/ex_utils.h"

using drawTrunc::trunc64;

namespace mtcDraw {

namespace {

// trunc(d * i / n) without overflow for any 32-bit d and n.
int64_t rampStep(int64_t d, int64_t i, int64_t n)
{
    // The product goes through 128 bits because d and i can each reach about 2^32 in magnitude;
    // the division truncates towards zero, so d = -3, i = 1, n = 2 gives -1, not -2.
    return static_cast<int64_t>(static_cast<__int128>(d) * i / n);
}

// The steps i in lo .. hi for which s + rampStep(d, i, n) lies in 0 .. size - 1.
// The values are monotonic in i, so the steps inside form one interval.
void insideSteps(int64_t s, int64_t d, int64_t n, int64_t size, int64_t& lo, int64_t& hi)
{
    auto value = [&](int64_t i) { return s + rampStep(d, i, n); };
    // First i in [a, b] where pred holds, for a pred false then true; b + 1 if none.
    auto first = [](int64_t a, int64_t b, auto pred) {
        // b is moved one past the range, so an answer of b + 1 means pred never held.
        ++b;
        while (a < b) {
            const int64_t m = a + (b - a) / 2;
            if (pred(m))
                b = m;
            else
                a = m + 1;
        }
        return a;
    };
    // Rising values: lo becomes the first step at or above 0, and hi the step before the first
    // that reaches size. Example: s = -2, d = 10, n = 10, size = 5 gives the values -2 .. 8, so lo
    // = 2 and hi = 6.
    if (d >= 0) {
        lo = std::max(lo, first(lo, hi, [&](int64_t i) { return value(i) >= 0; }));
        // This search starts from the lo just found; when no step reached 0, lo is hi + 1 and the
        // range stays empty.
        hi = std::min(hi, first(lo, hi, [&](int64_t i) { return value(i) >= size; }) - 1);
    } else {
        // Falling values: lo is the first step below size, and hi the step before the first below
        // 0.
        lo = std::max(lo, first(lo, hi, [&](int64_t i) { return value(i) < size; }));
        hi = std::min(hi, first(lo, hi, [&](int64_t i) { return value(i) < 0; }) - 1);
    }
}

// Clamps to plus or minus 2^24, so the products by 4 in the discs and by 65536 in the float line
// stay well inside 64 bits.
float limitCoord(float v)
{
    constexpr float kFar = 16777216.0f;
    return v > kFar ? kFar : (v < -kFar ? -kFar : v);
}

// Counts the pixel's four corners, in quarter-pixel units (dx, dy) to (dx + 4, dy + 4), that lie
// strictly inside the disc of squared radius r2. 0 skips the pixel and 4 marks it as wholly
// covered.
int cornersInside(int64_t dx, int64_t dy, int64_t r2)
{
    const int64_t dx2 = dx * dx, ex2 = (dx + 4) * (dx + 4);
    const int64_t dy2 = dy * dy, ey2 = (dy + 4) * (dy + 4);
    return int(dx2 + dy2 < r2) + int(ex2 + dy2 < r2) + int(dx2 + ey2 < r2) + int(ex2 + ey2 < r2);
}

// Counts the 16 samples (dx + i, dy + j), with i and j from 0 to 3, that lie strictly inside the
// disc; the far edge at + 4 belongs to the next pixel and is not sampled.
int64_t samplesInside(int64_t dx, int64_t dy, int64_t r2)
{
    int64_t n = 0;
    for (int64_t j = 0; j < 4; ++j)
        for (int64_t i = 0; i < 4; ++i) n += (dx + i) * (dx + i) + (dy + j) * (dy + j) < r2;
    return n;
}

// The 4 by 4 supersampled disc; put(x, y, opacity) writes one pixel.
template <class Put>
void drawDisc4(TMTC& tc, float mx, float my, float r, float alpha, bool antialias, bool doSmooth, Put put)
{
    if (!tc.isEnable()) return;
    // Below radius 3 the smoothing request is dropped and the disc is drawn flat.
    const bool smooth = doSmooth && r >= 3;
    mx = limitCoord(mx);
    my = limitCoord(my);
    r = limitCoord(r);
    // Opacity, radius and centre are truncated into 0..255 and quarter pixels: r = 2.6 gives R =
    // 10 and r2 = 100, and alpha 0.5 gives full = 127.
    const int64_t full = trunc64(255.0L * alpha);
    const int64_t R = trunc64(4.0L * r);
    const int64_t r2 = R * R;
    const int64_t cx = trunc64(4.0L * mx), cy = trunc64(4.0L * my);
    // Only the disc's bounding square, clamped to the image, is visited, so no put lands outside
    // the image.
    const int64_t y0 = std::max<int64_t>(trunc64(static_cast<long double>(my) - r), 0);
    const int64_t y1 = std::min<int64_t>(trunc64(static_cast<long double>(my) + r), tc.m_dwHeight - 1);
    const int64_t x0 = std::max<int64_t>(trunc64(static_cast<long double>(mx) - r), 0);
    const int64_t x1 = std::min<int64_t>(trunc64(static_cast<long double>(mx) + r), tc.m_dwWidth - 1);
    for (int64_t y = y0; y <= y1; ++y) {
        const int64_t dy = 4 * y - cy;
        for (int64_t x = x0; x <= x1; ++x) {
            const int64_t dx = 4 * x - cx;
            const int corners = cornersInside(dx, dy, r2);
            if (corners == 0) continue;
            // r >= 3 under smoothing, so r2 >= 144.
            const int64_t fall = smooth ? std::max<int64_t>(255 - (dx * dx + dy * dy) * 255 / r2, 0) : 0;
            // fall runs from 255 at the centre to 0 at the rim: with r2 = 144, a pixel at d2 = 36
            // (half the radius) gives 255 - 63 = 192.
            int64_t a;
            // Full cover takes full, scaled by fall / 256 when smoothing. Partial cover with
            // antialias takes full times the share of 16 samples inside: full 255 with 8 samples
            // gives 127. With smoothing as well, the divisor is 16 * 256 = 4096. Without
            // antialias, any corner inside gives full.
            if (corners == 4) {
                a = smooth ? (full * fall) >> 8 : full;
            } else if (antialias) {
                const int64_t n = samplesInside(dx, dy, r2);
                a = smooth ? (full * n * fall) >> 12 : full * n / 16;
            } else {
                a = full;
            }
            put(int32_t(x), int32_t(y), uint32_t(a));
        }
    }
}

// One axis of the float line: the pixels along the major axis from ms to me,
// the minor coordinate from ns to ne in 16.16; put(major, minor pixel, opacity).
template <class Put>
void floatLine(float ms, float ns, float me, float ne, int32_t majorSize, bool antialias, Put put)
{
    // The minor coordinate moves by (ne - ns) / (run + 1) per major step in 16.16. A run of 4 with
    // a minor change of 5 steps by exactly 1.0 and so ends one unit short. A run of zero steps by
    // 0.
    const int64_t step = me == ms ? 0 : trunc64((static_cast<long double>(ne) - ns) /
                                               ((static_cast<long double>(me) - ms) + 1) * 65536);
    const int64_t m0 = trunc64(ms), m1 = trunc64(me);
    // Only major positions inside the image are walked; the minor coordinate is not limited here
    // and is left to the put.
    const int64_t from = std::max<int64_t>(m0, 0), to = std::min<int64_t>(m1, int64_t(majorSize) - 1);
    // Steps before the image's first line are skipped, not walked.
    int64_t v = trunc64(static_cast<long double>(ns) * 65536) + (from - m0) * step;
    for (int64_t m = from; m <= to; ++m, v += step) {
        const int64_t p = v >> 16;  // floor
        // A pixel is skipped when it, or its neighbour p + 1, would not fit in int32.
        if (p < INT32_MIN || p >= INT32_MAX) continue;
        if (antialias) {
            // The top 8 bits of the fraction split 255 between the two pixels: v = 2.5 in 16.16
            // gives f = 128, so pixel 2 gets 127 and pixel 3 gets 128.
            const uint32_t f = uint32_t((v & 0xFFFF) >> 8);
            put(int32_t(m), int32_t(p), 255 - f);
            put(int32_t(m), int32_t(p + 1), f);
        } else {
            put(int32_t(m), int32_t(p), 255);
        }
    }
}

}  // namespace

void drawLine(TMTC& tc, int32_t x0, int32_t y0, int32_t a0, int32_t x1, int32_t y1, int32_t a1, uint32_t col,
              fptrPixelPut4core fnPut)
{
    if (!tc.isEnable()) return;
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0, da = int64_t(a1) - a0;
    // A zero-length line is one pixel at opacity a0; the ramp would otherwise divide by n = 0.
    if (dx == 0 && dy == 0) {
        if (exUtils::pointInSize(x0, y0, tc.m_dwWidth, tc.m_dwHeight)) fnPut(tc.seekBGRA(x0, y0), col, uint32_t(a0));
        return;
    }
    const int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    // Only the steps that land inside the image are walked.
    int64_t lo = 0, hi = n;
    insideSteps(x0, dx, n, tc.m_dwWidth, lo, hi);
    // The y search runs only when the x search left some steps, and it narrows the same range, so
    // lo .. hi ends as the steps inside on both axes.
    if (lo <= hi) insideSteps(y0, dy, n, tc.m_dwHeight, lo, hi);
    for (int64_t i = lo; i <= hi; ++i) {
        const int64_t x = x0 + rampStep(dx, i, n), y = y0 + rampStep(dy, i, n);
        if (!exUtils::pointInSize(int32_t(x), int32_t(y), tc.m_dwWidth, tc.m_dwHeight)) continue;
        // The opacity of step i is a0 + trunc(da * i / n): going from 0 to 255 with n = 4 gives 0,
        // 63, 127, 191 and 255.
        fnPut(tc.seekBGRA(int32_t(x), int32_t(y)), col, uint32_t(a0 + rampStep(da, i, n)));
    }
}

void frameBox(TMTC& tc, const sBox& box, uint32_t colTL, uint32_t colBR, uint32_t a, fptrPixelPut4core fnPut)
{
    if (box.w <= 0 || box.h <= 0) return;
    const int32_t x = box.x, y = box.y;
    // The far edges in 64 bits first: boxes may come from event streams.
    const int32_t r = int32_t(std::clamp<int64_t>(int64_t(x) + box.w - 1, INT32_MIN, INT32_MAX));
    const int32_t b = int32_t(std::clamp<int64_t>(int64_t(y) + box.h - 1, INT32_MIN, INT32_MAX));
    // A box that starts right of or below the image, or ends left of or above it, draws nothing;
    // partly visible edges are clipped by drawLine.
    if (x >= tc.m_dwWidth || y >= tc.m_dwHeight || r < 0 || b < 0) return;  // wholly outside
    const int32_t ia = int32_t(a);
    if (box.w == 1) {
        drawLine(tc, x, y, ia, x, b, ia, colTL, fnPut);
        return;
    }
    if (box.h == 1) {
        drawLine(tc, x, y, ia, r, y, ia, colTL, fnPut);
        return;
    }
    // Each edge leaves out its last pixel, and the next edge starts there. For a 3 by 3 box at (0,
    // 0): the top draws (0, 0) and (1, 0), the left (0, 2) and (0, 1), the right (2, 0) and (2,
    // 1), and the bottom (2, 2) and (1, 2), eight pixels in all.
    drawLine(tc, x, y, ia, r - 1, y, ia, colTL, fnPut);
    drawLine(tc, x, b, ia, x, y + 1, ia, colTL, fnPut);
    drawLine(tc, r, y, ia, r, b - 1, ia, colBR, fnPut);
    drawLine(tc, r, b, ia, x + 1, b, ia, colBR, fnPut);
}

void frameBox(TMTC& tc, const sBox& box, uint32_t col, uint32_t a, fptrPixelPut4core fnPut)
{
    frameBox(tc, box, col, col, a, fnPut);
}

void drawBox(TMTC& tc, const sBox& box, uint32_t col, uint32_t a)
{
    frameBox(tc, box, col, col, a, stdPaint::putAlphaRGB);
}

void drawBox(TMTC& tc, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col, uint32_t a)
{
    sBox b{};
    b.x = x;
    b.y = y;
    b.w = w;
    b.h = h;
    drawBox(tc, b, col, a);
}

void drawBox(TMTC& tc, const sBox& box, uint32_t colTL, uint32_t colBR, uint32_t a)
{
    frameBox(tc, box, colTL, colBR, a, stdPaint::putAlphaRGB);
}

void drawEdge(TMTC& tc, uint32_t colTL, uint32_t colBR, uint32_t a)
{
    sBox b{};
    // When getBox fails, nothing is drawn.
    if (!tc.getBox(b)) return;
    drawBox(tc, b, colTL, colBR, a);
}

void drawTextBox(TMTC& tc, const sBox& box, uint32_t bg, uint32_t edge, uint32_t a)
{
    sBox fill = box;  // fillBox clips its box in place
    tc.fillBox(fill, bg);
    // The outline uses the unclipped box, so its edges stay where the caller placed them even when
    // the fill was cut.
    drawBox(tc, box, edge, a);
}

void DrawLine(TMTC& tc, float x1, float y1, float x2, float y2, uint32_t color, bool antialias)
{
    if (!tc.isEnable()) return;
    x1 = limitCoord(x1);
    y1 = limitCoord(y1);
    x2 = limitCoord(x2);
    y2 = limitCoord(y2);
    // Ties go to the steep branch, so a line at exactly 45 degrees steps along y; the differences
    // are taken in long double.
    const bool steep = std::fabs(static_cast<long double>(x1) - x2) <= std::fabs(static_cast<long double>(y1) - y2);
    if (steep) {
        // The endpoints are swapped so the major coordinate rises, since floatLine walks from ms
        // up to me.
        if (y2 < y1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        // Here the major axis is y, so the put turns (row, px) back into setColor(px, row).
        floatLine(y1, x1, y2, x2, tc.m_dwHeight, antialias,
                  [&tc, color](int32_t row, int32_t px, uint32_t a) { tc.setColor(px, row, color, a); });
    } else {
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        floatLine(x1, y1, x2, y2, tc.m_dwWidth, antialias,
                  [&tc, color](int32_t col, int32_t py, uint32_t a) { tc.setColor(col, py, color, a); });
    }
}

void zb11_DrawCircle(TMTC& tc, float mx, float my, float r, uint32_t color, float alpha, bool antialias,
                     bool doSmooth)
{
    drawDisc4(tc, mx, my, r, alpha, antialias, doSmooth,
              [&tc, color](int32_t x, int32_t y, uint32_t a) { tc.zb11_PixelPut(x, y, color, a); });
}

void exDrawCircle(TMTC& tc, float mx, float my, float r, uint32_t color, float alpha, bool antialias, bool doSmooth)
{
    // The put is read once per disc, so every pixel of one disc goes through the same routine.
    const fptrImagePut put = TrueCnvs::exPutProc();
    drawDisc4(tc, mx, my, r, alpha, antialias, doSmooth,
              [&tc, color, put](int32_t x, int32_t y, uint32_t a) { put(&tc, x, y, color, a); });
}

}  // namespace mtcDraw
