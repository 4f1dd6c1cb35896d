// Area colour sums of TMemoryGraphic: each pixel under a real-valued area adds
// its channels / 255 times the fraction of the pixel the area covers (pixel
// (x, y) is the square x .. x + 1, y .. y + 1). Whole pixels weigh 1.
#include <algorithm>
#include <cmath>

#include "raster/memory_graphic.h"
#include "raster/memory_graphic_pixel.h"

using namespace Appearance;

namespace {

// The polygon clipped to one side of a line: keep where inside(p) holds,
// cut where the edge crosses at(p, q).
template <class Inside, class At>
int32_t clipSide(const TPointSingle* in, int32_t n, TPointSingle* out, Inside inside, At at)
{
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TPointSingle p = in[i], q = in[(i + 1) % n];
        const bool pin = inside(p), qin = inside(q);
        if (pin) out[k++] = p;
        if (pin != qin) out[k++] = at(p, q);
    }
    return k;
}

// The area of the convex or simple polygon inside the unit square at (x, y).
float coveredArea(const TPointSingle* poly, int32_t n, float x0, float y0)
{
    // A cut at most doubles the corners: 4 -> 64 over the four sides.
    TPointSingle a[64], b[64];
    const float x1 = x0 + 1, y1 = y0 + 1;
    auto atX = [](float x) {
        return [x](TPointSingle p, TPointSingle q) {
            return TPointSingle{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)};
        };
    };
    auto atY = [](float y) {
        return [y](TPointSingle p, TPointSingle q) {
            return TPointSingle{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y};
        };
    };
    int32_t k = clipSide(poly, n, a, [&](TPointSingle p) { return p.x >= x0; }, atX(x0));
    k = clipSide(a, k, b, [&](TPointSingle p) { return p.x <= x1; }, atX(x1));
    k = clipSide(b, k, a, [&](TPointSingle p) { return p.y >= y0; }, atY(y0));
    k = clipSide(a, k, b, [&](TPointSingle p) { return p.y <= y1; }, atY(y1));
    double area = 0;
    for (int32_t i = 0; i < k; ++i) {
        const TPointSingle p = b[i], q = b[(i + 1) % k];
        area += double(p.x) * q.y - double(q.x) * p.y;
    }
    return float(std::fabs(area) / 2);
}

}  // namespace

float TMemoryGraphic::sumPolygon(TColorSingle& color, const TPointSingle* pts, int32_t n) const
{
    float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (int32_t i = 1; i < n; ++i) {
        minX = std::min(minX, pts[i].x);
        maxX = std::max(maxX, pts[i].x);
        minY = std::min(minY, pts[i].y);
        maxY = std::max(maxY, pts[i].y);
    }
    const int32_t left = mgPixel::floorI(minX), top = mgPixel::floorI(minY);
    int32_t dx, dy, dw, dh;
    if (!CalcDrawRect(dx, dy, dw, dh, left, top,
                      int32_t(std::clamp<int64_t>(int64_t(mgPixel::ceilI(maxX)) - left, 0, INT32_MAX)),
                      int32_t(std::clamp<int64_t>(int64_t(mgPixel::ceilI(maxY)) - top, 0, INT32_MAX))))
        return 0;
    float total = 0;
    for (int32_t y = dy; y < dy + dh; ++y) {
        const TColor32* p = Seek(dx, y);
        for (int32_t x = dx; x < dx + dw; ++x, ++p) {
            const float w = coveredArea(pts, n, float(x), float(y));
            if (!(w > 0)) continue;
            color.b += float(blue32(*p)) / 255 * w;
            color.g += float(green32(*p)) / 255 * w;
            color.r += float(red32(*p)) / 255 * w;
            color.a += float(alpha32(*p)) / 255 * w;
            total += w;
        }
    }
    return total;
}

float TMemoryGraphic::GetSumColor(TColorSingle& color, const TRectSingle& r) const
{
    const TPointSingle pts[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    return sumPolygon(color, pts, 4);
}

float TMemoryGraphic::GetSumColor(TColorSingle& color, const TRectSingle& r, TSumColorDirection direction) const
{
    const TPointSingle tl{r.Left, r.Top}, tr{r.Right, r.Top}, bl{r.Left, r.Bottom}, br{r.Right, r.Bottom};
    TPointSingle pts[3];
    switch (direction) {
    case scTopLeft: pts[0] = tl, pts[1] = tr, pts[2] = bl; break;
    case scTopRight: pts[0] = tr, pts[1] = br, pts[2] = tl; break;
    case scBottomLeft: pts[0] = bl, pts[1] = tl, pts[2] = br; break;
    default: pts[0] = br, pts[1] = bl, pts[2] = tr; break;
    }
    return sumPolygon(color, pts, 3);
}

float TMemoryGraphic::GetSumColor(TColorSingle& color, TPointSingle pos0, TPointSingle pos1, TPointSingle pos2,
                                  TPointSingle pos3) const
{
    const TPointSingle pts[4] = {pos0, pos1, pos2, pos3};
    return sumPolygon(color, pts, 4);
}
