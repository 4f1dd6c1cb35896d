/*
 * Carries the selection's mask bytes and the layer's pixels through the frame's four corners into
 * their destination. Every routine first cuts the frame's bounds to the destination with cut, so
 * nothing is written outside it. The moving routines copy or composite whole pixels at an offset.
 * The mapping routines build the bilinear coefficients once with SBilinear::of. They then map each
 * destination pixel back to a (u, v) with findInside, relative to corner 0, and scale that into
 * the source. Pixels outside the frame keep their value. transformImage can sample rows on worker
 * threads into its own buffers and write them back on the calling thread.
 */
#include "docwindow/transform_resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "docwindow/transform_geometry.h"
#include "raster/ex_utils.h"
#include "raster/scale_image.h"
#include "raster/work_spread.h"

namespace transformPix {

namespace {

using transformGeo::SBilinear;

// Ties-to-even, as the geometry rounds, so offsets from corner 0 land on the same whole pixels
// there.
int32_t roundi(float v) { return exUtils::roundF(v); }
// Source positions lie within the source, so the conversion holds.
int32_t roundd(double v) { return int32_t(std::nearbyint(v)); }

// The inclusive range lo..hi cut to 0..n - 1; false when nothing is left.
bool cut(int32_t lo, int32_t hi, int32_t n, int32_t& a, int32_t& b)
{
    // For example, lo -3, hi 10, n 8 gives 0..7 and true; lo 9, hi 12, n 8 gives 9..7 and false.
    a = std::max(lo, 0);
    b = std::min(hi, n - 1);
    return a <= b;
}

uint8_t clampByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

void blendOver(sBGRA& d, const sBGRA& s)
{
    // Without this, the formula would mix in the colour hidden under a transparent pixel; here d
    // takes s's colour and alpha as they are.
    if (d.A == 0) {
        d = s;
        return;
    }
    const int32_t a = s.A;
    // Each term is truncated on its own; for a 128, dc 200, sc 0 the result is 127 * 200 / 255 =
    // 99.
    const auto mix = [a](uint8_t dc, uint8_t sc) { return clampByte((255 - a) * dc / 255 + sc * a / 255); };
    d.B = mix(d.B, s.B);
    d.G = mix(d.G, s.G);
    d.R = mix(d.R, s.R);
    // For a 128 over an opaque d: 127 * 255 / 255 + 128 = 255.
    d.A = clampByte((255 - a) * d.A / 255 + a);
}

void moveMaskSimple(TChannel& dst, const TChannel& src, const sRect& b)
{
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!channel::isImageReady(&dst) || !channel::isImageReady(&src)) return;
    // b is half-open, so its last column and row are b.x1 - 1 and b.y1 - 1.
    if (!cut(b.x0, b.x1 - 1, dst.m_dwWidth, x0, x1) || !cut(b.y0, b.y1 - 1, dst.m_dwHeight, y0, y1)) return;
    // The source starts where the cut destination starts.
    const int32_t sx0 = x0 - b.x0, sy0 = y0 - b.y0;
    // Width and height are held to what src has from sx0, sy0; when the cut start is beyond src, w
    // or h is negative, and nothing is copied.
    const int32_t w = std::min(x1 - x0 + 1, src.m_dwWidth - sx0), h = std::min(y1 - y0 + 1, src.m_dwHeight - sy0);
    for (int32_t j = 0; j < h; ++j) std::copy_n(src.seek(sx0, sy0 + j), std::max(w, 0), dst.seek(x0, y0 + j));
}

void mapMask(TChannel& dst, const TChannel& src, const sFPos* c, const sRect& b)
{
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!channel::isImageReady(&dst) || !channel::isImageReady(&src)) return;
    if (!cut(b.x0, b.x1 - 1, dst.m_dwWidth, x0, x1) || !cut(b.y0, b.y1 - 1, dst.m_dwHeight, y0, y1)) return;
    const SBilinear k = SBilinear::of(c);
    const double W = src.m_dwWidth, H = src.m_dwHeight;
    const int32_t mx = src.m_dwWidth - 1, my = src.m_dwHeight - 1;
    for (int32_t y = y0; y <= y1; ++y) {
        uint8_t* d = dst.seek(x0, y);
        // The row's offset from corner 0 is taken once per row; each pixel's offset is rounded the
        // same way.
        const int32_t dy = roundi(float(y) - c[0].y);
        for (int32_t x = x0; x <= x1; ++x, ++d) {
            double u = 0, v = 0;
            if (!transformGeo::findInside(k, roundi(float(x) - c[0].x), dy, u, v)) continue;
            // u runs 0..1 and is scaled by the full width, then rounded half up; for W 10 and u 1
            // that is 10, held to column 9.
            const int32_t sx = std::clamp(int32_t(std::trunc(W * u + 0.5)), 0, mx);
            const int32_t sy = std::clamp(int32_t(std::trunc(H * v + 0.5)), 0, my);
            *d = src.getColor(sx, sy);
        }
    }
}

void simpleMoveImage(CBlockVMTC& dst, const TMTC& src, const sFPos* c)
{
    if (!dst.isEnable() || !channel::isImageReady(&src)) return;
    // The frame's whole-pixel bounds are the min and max of the rounded corners.
    int32_t xmin = roundi(c[0].x), xmax = xmin, ymin = roundi(c[0].y), ymax = ymin;
    for (int i = 1; i < 4; ++i) {
        xmin = std::min(xmin, roundi(c[i].x)), xmax = std::max(xmax, roundi(c[i].x));
        ymin = std::min(ymin, roundi(c[i].y)), ymax = std::max(ymax, roundi(c[i].y));
    }
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!cut(xmin, xmax, dst.imageSize.x, x0, x1) || !cut(ymin, ymax, dst.imageSize.y, y0, y1)) return;
    // Source column x - xmin + 1: the border of src lines up with xmin - 1.
    x1 = std::min(x1, xmin - 2 + src.m_dwWidth);
    // For ymin 5 and a src of 12 rows, the last row is 15, which reads src row 15 - 5 + 1 = 11,
    // the last one.
    y1 = std::min(y1, ymin - 2 + src.m_dwHeight);
    for (int32_t y = y0; y <= y1; ++y) {
        // A frame cut at the left or top starts that many columns or rows into src.
        const sBGRA* s = src.seekBGRA(x0 - xmin + 1, y - ymin + 1);
        for (int32_t x = x0; x <= x1; ++x, ++s) blendOver(*dst.seekPixel(x, y), *s);
    }
}

void transformImage(CBlockVMTC& dst, const TMTC& src, const sFPos* c, bool aa, int32_t threads)
{
    if (!dst.isEnable() || !channel::isImageReady(&src)) return;
    // Without aa, the mapping skips src's first row and column and ends one short of its last: m
    // is 1 there.
    const int32_t m = aa ? 0 : 1;
    float fx0 = c[0].x, fx1 = c[0].x, fy0 = c[0].y, fy1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        const float x = c[i].x, y = c[i].y;
        fx0 = std::min(fx0, x), fx1 = std::max(fx1, x);
        fy0 = std::min(fy0, y), fy1 = std::max(fy1, y);
    }
    const int32_t rx0 = roundi(fx0), rx1 = roundi(fx1), ry0 = roundi(fy0), ry1 = roundi(fy1);
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!cut(rx0, rx1, dst.imageSize.x, x0, x1) || !cut(ry0, ry1, dst.imageSize.y, y0, y1)) return;
    const int32_t sw = src.m_dwWidth, sh = src.m_dwHeight;
    // Source pixels per destination pixel; at least one, so that an
    // enlargement samples a pixel's worth instead of an empty area.
    int32_t stepX = 1, stepY = 1;
    if (aa) {
        // For sw 102 over 50 destination columns, 100 / 50 gives 2 columns a pixel; for sw 12 over
        // 100 columns, 0.1 rounds to 0 and is raised to 1.
        if (rx1 > rx0) stepX = std::max(1, int32_t(std::trunc(double(sw - 2) / (rx1 - rx0) + 0.5)));
        if (ry1 > ry0) stepY = std::max(1, int32_t(std::trunc(double(sh - 2) / (ry1 - ry0) + 0.5)));
    }
    const SBilinear k = SBilinear::of(c);
    const double kx = double(sw - 1 - m), ky = double(sh - 1 - m);
    const float p0x = c[0].x, p0y = c[0].y;
    // The new value of destination pixel (x, y) over its value d; false
    // where (x, y) lies outside the frame.
    const auto sample = [&](int32_t x, int32_t dy, sBGRA& d) {
        double u = 0, v = 0;
        if (!transformGeo::findInside(k, roundi(float(x) - p0x), dy, u, v)) return false;
        // For sw 10 without aa, kx is 8: u 0 gives column 1 and u 1 gives column 9.
        const double sx = kx * u + m, sy = ky * v + m;
        if (aa) {
            const sFRect r{{{float(sx), float(sy), float(sx + stepX), float(sy + stepY)}}};
            gutil::getAreaAverage(&d, &src, r);
        } else {
            // Nearest pixel, rounded by nearbyint and held within src, then composited over d.
            const int32_t px = std::clamp(roundd(sx), 0, sw - 1), py = std::clamp(roundd(sy), 0, sh - 1);
            blendOver(d, *src.seekBGRA(px, py));
        }
        return true;
    };
    if (threads <= 0) threads = workSpread::defaultThreads();
    if (threads == 1) {
        for (int32_t y = y0; y <= y1; ++y) {
            const int32_t dy = roundi(float(y) - p0y);
            for (int32_t x = x0; x <= x1; ++x) {
                // d starts as the destination's current colour, so blendOver composites over what
                // is there.
                sBGRA d{};
                d.all = dst.getColor(x, y);
                if (sample(x, dy, d)) dst.seekPixel(x, y)->all = d.all;
            }
        }
        return;
    }
    // Rows in chunks: sampled on the threads from the destination as it
    // was, then written back in order (writes commit blocks, which only
    // this thread may do).
    const int32_t w = x1 - x0 + 1;
    constexpr int32_t kChunk = 128;
    // Both buffers hold one chunk and are reused for each chunk.
    std::vector<uint32_t> out(size_t(w) * kChunk);
    std::vector<uint8_t> hit(size_t(w) * kChunk);
    for (int32_t top = y0; top <= y1; top += kChunk) {
        const int32_t n = std::min(kChunk, y1 - top + 1);
        // Row i of a chunk uses only its own slice of out and hit; the destination is only read
        // here.
        workSpread::run(n, threads, [&](int32_t i) {
            const int32_t y = top + i;
            const int32_t dy = roundi(float(y) - p0y);
            uint32_t* o = out.data() + size_t(i) * size_t(w);
            uint8_t* h = hit.data() + size_t(i) * size_t(w);
            for (int32_t x = x0; x <= x1; ++x) {
                sBGRA d{};
                d.all = dst.getColor(x, y);
                // A miss leaves d as it was read; hit keeps it from being written back.
                h[x - x0] = sample(x, dy, d);
                o[x - x0] = d.all;
            }
        });
        // The write-back runs after every row of the chunk is sampled, in row order, on this
        // thread.
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t* o = out.data() + size_t(i) * size_t(w);
            const uint8_t* h = hit.data() + size_t(i) * size_t(w);
            for (int32_t x = x0; x <= x1; ++x)
                if (h[x - x0]) dst.seekPixel(x, top + i)->all = o[x - x0];
        }
    }
}

}  // namespace transformPix
