/*
 * Rasterises rectangles, ellipses and polygons given in float shape coordinates into an 8-bit
 * channel. A pixel i counts as inside when its centre i + 0.5 lies in the shape; results are
 * shifted by ofs, clipped to the channel and written as 255, or graded from 16 sub-samples for an
 * anti-aliased ellipse. Pixels outside the shape are never written. Coordinates are clamped to
 * ±1e9 so the 64-bit sums with ofs cannot overflow; each function answers whether it wrote any
 * pixel.
 */
#include "document/shape_cover.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Pixel edges of a float coordinate: centres at i + 0.5 lie inside [a, b).
int64_t pixelEdge(float v)
{
    // Rounding to nearest gives the first pixel whose centre is not below v: edges 2.4 and 5.6
    // round to 2 and 6, covering pixels 2..5, whose centres 2.5..5.5 lie in [2.4, 5.6).
    const double r = std::nearbyint(double(v));
    return int64_t(std::clamp(r, -1.0e9, 1.0e9));
}

int64_t clampCoord(double v) { return int64_t(std::clamp(v, -1.0e9, 1.0e9)); }

// Rows [y0, y1) clipped to the channel.
struct SRows {
    int64_t y0, y1;
};

SRows clipRows(const TChannel& ch, int64_t a, int64_t b)
{
    return SRows{std::max<int64_t>(a, 0), std::min<int64_t>(b, ch.m_dwHeight)};
}

bool fillSpan(TChannel& ch, int64_t y, int64_t x0, int64_t x1)
{
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, ch.m_dwWidth);
    if (x0 >= x1) return false;
    std::fill_n(ch.seek(int32_t(x0), int32_t(y)), size_t(x1 - x0), uint8_t(255));
    return true;
}

}  // namespace

namespace shapeCover {

bool rect(TChannel& ch, TPoint ofs, const sFPos& p0, const sFPos& p1)
{
    if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) || !std::isfinite(p1.y)) return false;
    const int64_t x0 = pixelEdge(std::min(p0.x, p1.x)) + ofs.x, x1 = pixelEdge(std::max(p0.x, p1.x)) + ofs.x;
    const SRows r = clipRows(ch, pixelEdge(std::min(p0.y, p1.y)) + ofs.y, pixelEdge(std::max(p0.y, p1.y)) + ofs.y);
    bool any = false;
    for (int64_t y = r.y0; y < r.y1; ++y) any = fillSpan(ch, y, x0, x1) || any;
    return any;
}

bool ellipse(TChannel& ch, TPoint ofs, const sFPos& p0, const sFPos& p1, bool aa)
{
    const double cx = (double(p0.x) + p1.x) / 2, cy = (double(p0.y) + p1.y) / 2;
    const double rx = std::fabs(double(p1.x) - p0.x) / 2, ry = std::fabs(double(p1.y) - p0.y) / 2;
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry)) return false;
    if (rx <= 0 || ry <= 0) return false;
    const SRows r = clipRows(ch, clampCoord(std::floor(cy - ry)) + ofs.y, clampCoord(std::ceil(cy + ry)) + 1 + ofs.y);
    bool any = false;
    if (!aa) {
        for (int64_t y = r.y0; y < r.y1; ++y) {
            const double dy = (double(y - ofs.y) + 0.5 - cy) / ry;
            if (dy * dy >= 1) continue;
            const double hw = rx * std::sqrt(1 - dy * dy);
            // Pixels whose centre lies inside the ellipse.
            const int64_t x0 = clampCoord(std::ceil(cx - hw - 0.5)), x1 = clampCoord(std::floor(cx + hw - 0.5)) + 1;
            any = fillSpan(ch, y, x0 + ofs.x, x1 + ofs.x) || any;
        }
        return any;
    }
    // Four sample rows per pixel row, four sample columns per pixel.
    const int64_t left = std::max<int64_t>(clampCoord(std::floor(cx - rx)) + ofs.x, 0);
    const int64_t right = std::min<int64_t>(clampCoord(std::ceil(cx + rx)) + 1 + ofs.x, ch.m_dwWidth);
    if (left >= right) return false;
    std::vector<uint8_t> count(size_t(right - left));
    for (int64_t y = r.y0; y < r.y1; ++y) {
        std::fill(count.begin(), count.end(), uint8_t(0));
        bool row = false;
        for (int s = 0; s < 4; ++s) {
            const double dy = (double(y - ofs.y) + (s + 0.5) / 4 - cy) / ry;
            if (dy * dy >= 1) continue;
            const double hw = rx * std::sqrt(1 - dy * dy);
            // Sample k sits at k / 4 + 1 / 8 (shape units, before ofs).
            const int64_t k0 = std::max(clampCoord(std::ceil((cx - hw - 0.125) * 4)), (left - ofs.x) * 4);
            const int64_t k1 = std::min(clampCoord(std::floor((cx + hw - 0.125) * 4)), (right - ofs.x) * 4 - 1);
            for (int64_t k = k0; k <= k1; ++k) {
                ++count[size_t((k >> 2) + ofs.x - left)];
                row = true;
            }
        }
        if (!row) continue;
        uint8_t* p = ch.seek(int32_t(left), int32_t(y));
        for (size_t i = 0; i < count.size(); ++i)
            if (count[i]) p[i] = uint8_t((count[i] * 255 + 8) / 16);
        any = true;
    }
    return any;
}

bool polygon(TChannel& ch, TPoint ofs, const sFPos* plist, int32_t n)
{
    if (!plist || n < 3) return false;
    for (int32_t i = 0; i < n; ++i)
        if (!std::isfinite(plist[i].x) || !std::isfinite(plist[i].y)) return false;
    double ymin = plist[0].y, ymax = plist[0].y;
    for (int32_t i = 1; i < n; ++i) ymin = std::min<double>(ymin, plist[i].y), ymax = std::max<double>(ymax, plist[i].y);
    const SRows r = clipRows(ch, clampCoord(std::floor(ymin)) + ofs.y, clampCoord(std::ceil(ymax)) + 1 + ofs.y);
    std::vector<double> xs;
    bool any = false;
    for (int64_t y = r.y0; y < r.y1; ++y) {
        const double py = double(y - ofs.y) + 0.5;
        xs.clear();
        for (int32_t i = 0, j = n - 1; i < n; j = i++) {
            const double ay = plist[j].y, by = plist[i].y;
            // Only edges whose ends lie on opposite sides of the row centre count, an end exactly
            // on it grouping with the smaller y; so each vertex is crossed once, horizontal edges
            // never, the division never divides by zero and each row gets an even number of
            // crossings.
            if ((ay <= py) == (by <= py)) continue;
            xs.push_back(plist[j].x + (py - ay) * (double(plist[i].x) - plist[j].x) / (by - ay));
        }
        std::sort(xs.begin(), xs.end());
        // Crossings are filled in pairs, the even-odd rule, so areas enclosed twice by a
        // self-crossing outline stay empty. Square (1,1), (4,1), (4,3), (1,3) crosses row 1 at 1
        // and 4: x0 = ceil(0.5) = 1, x1 = ceil(3.5) = 4, pixels 1..3.
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            const int64_t x0 = clampCoord(std::ceil(xs[k] - 0.5)), x1 = clampCoord(std::ceil(xs[k + 1] - 0.5));
            any = fillSpan(ch, y, x0 + ofs.x, x1 + ofs.x) || any;
        }
    }
    return any;
}

}  // namespace shapeCover
