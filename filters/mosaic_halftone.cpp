// Mosaic cells and colour halftone screens: both average areas of the
// unfiltered work image and paint the result over the selection.
#include <algorithm>
#include <cmath>
#include <vector>

#include "filters/filter_loops.h"
#include "filters/render_filters.h"
#include "raster/mtc.h"

namespace FilterUtil4 {

// Each row with any alpha adds its alpha-weighted mean to a Single total, divided by the height
// and truncated; alpha is the total over the area, truncated. Example: 2 by 2, top row opaque with
// red 200, bottom row clear: R 100, A 510 / 4 = 127. An empty or fully clear rectangle gives 0 in
// every byte.
void averageRect(sBGRA& c, const TMTC& src, const sRect& r)
{
    c.all = 0;
    const int32_t h = r.y1 - r.y0;
    const uint32_t area = uint32_t(r.x1 - r.x0) * uint32_t(h);
    float fR = 0, fG = 0, fB = 0;
    uint32_t tA = 0;
    for (int32_t y = r.y0; y < r.y1; ++y) {
        const sBGRA* px = src.seekBGRA(r.x0, y);
        uint32_t sR = 0, sG = 0, sB = 0, sA = 0;
        for (int32_t x = r.x0; x < r.x1; ++x, ++px) {
            sR += uint32_t(px->R) * px->A;
            sG += uint32_t(px->G) * px->A;
            sB += uint32_t(px->B) * px->A;
            sA += px->A;
        }
        if (sA == 0) continue;
        fR = float(double(fR) + double(sR) / sA);
        fG = float(double(fG) + double(sG) / sA);
        fB = float(double(fB) + double(sB) / sA);
        tA += sA;
    }
    if (tA == 0) return;
    c.R = uint8_t(int32_t(double(fR) / h));
    c.G = uint8_t(int32_t(double(fG) / h));
    c.B = uint8_t(int32_t(double(fB) / h));
    c.A = uint8_t(tA / area);
}

}  // namespace FilterUtil4

namespace Filters4 {

bool mosaic(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != 8 || !FilterUtil4::checkFlt4Params(*p)) return false;
    const sFltObj2& rec = *static_cast<const sFltObj2*>(obj);
    const int32_t s = rec.data0.all;
    if (s < 1) return false;
    const sRect& m = p->maskRect;
    const sRect& d = p->dstRect;
    // Averages of the cells under dstRect; each cell starts on the grid and
    // stops at maskRect, so a preview of part of it sees the final colours.
    const int32_t cx0 = d.x0 / s, cy0 = d.y0 / s;
    // Cells touched by dstRect: x0 5, x1 23 and size 8 give cx0 0 and cols 3, the cells at 0, 8
    // and 16.
    const int32_t cols = (d.x1 - 1) / s + 1 - cx0, rows = (d.y1 - 1) / s + 1 - cy0;
    // An empty dstRect paints nothing and still succeeds.
    if (d.x1 <= d.x0 || d.y1 <= d.y0) return true;
    std::vector<uint32_t> avg(size_t(cols) * size_t(rows));
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < cols; ++i) {
            const int32_t x = (cx0 + i) * s, y = (cy0 + j) * s;
            const sRect cell{x, y, std::min(x + s, m.x1), std::min(y + s, m.y1)};
            sBGRA a;
            FilterUtil4::averageRect(a, *p->flowTC, cell);
            avg[size_t(j) * size_t(cols) + size_t(i)] = a.all;
        }
    return FilterUtil4::withLayerPut(rec.data1.all != 0 || p->layerPrt, [&]<fptrPixelPut4core Put>() {
        FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t w, int32_t x, int32_t y) {
            // Integer division finds each pixel's cell on the same grid the averages were taken
            // from.
            Put(px, avg[size_t(y / s - cy0) * size_t(cols) + size_t(x / s - cx0)], w);
        });
        return true;
    });
}

namespace {

// work holds one pixel per maskRect pixel, mw to a row; each dot lowers one byte of it, and ink[v]
// is a dot's depth for darkness v.
struct SHalftoneRun {
    const sFlt4Params* p;
    std::vector<uint32_t> work;  // maskRect-sized, opaque white at the start
    int32_t ink[256];
    int32_t s;
    int32_t mw;

    void dot(int32_t k, float cx, float cy)
    {
        const float r = float(s);
        const sRect& m = p->maskRect;
        // The dot's square of radius s, clipped to maskRect for the average so a partial preview
        // averages the same area; only its part inside dstRect is lowered.
        sRect box{int32_t(std::trunc(cx - r)), int32_t(std::trunc(cy - r)), int32_t(std::ceil(cx + r)),
                  int32_t(std::ceil(cy + r))};
        box = {std::max(box.x0, m.x0), std::max(box.y0, m.y0), std::min(box.x1, m.x1), std::min(box.y1, m.y1)};
        if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
        sBGRA a;
        FilterUtil4::averageRect(a, *p->flowTC, box);
        const uint8_t under = k == 0 ? a.B : (k == 1 ? a.G : a.R);
        // With distance scaled by 255 per pixel and d = 255 - under, the dot lowers fully out to
        // radius s·d/255 - 1 and fades to 0 at s·d/255. Example: s 4 and under 128 give full depth
        // within about 1 pixel, none past about 2.
        const int32_t t = ink[255 - under];
        const sRect& d = p->dstRect;
        box = {std::max(box.x0, d.x0), std::max(box.y0, d.y0), std::min(box.x1, d.x1), std::min(box.y1, d.y1)};
        for (int32_t y = box.y0; y < box.y1; ++y) {
            const float dy = std::fabs(float(y) - cy) - 0.5f;
            uint8_t* row = reinterpret_cast<uint8_t*>(&work[size_t(y - m.y0) * size_t(mw)]) + k;
            for (int32_t x = box.x0; x < box.x1; ++x) {
                const float dx = std::fabs(float(x) - cx) - 0.5f;
                const int32_t dist = int32_t(std::nearbyint(std::sqrt(dx * dx + dy * dy) * 255.0f));
                const int32_t q = std::clamp(t - dist, 0, 255);
                uint8_t& b = row[size_t(x - m.x0) * 4];
                // Overlapping dots subtract again, floored at 0.
                b = uint8_t(std::max(int32_t(b) - q, 0));
            }
        }
    }
};

}  // namespace

bool colorHalftone(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != 16 || !FilterUtil4::checkFlt4Params(*p)) return false;
    const sFltObj4& rec = *static_cast<const sFltObj4*>(obj);
    // Size 1 is a stored event's (the dialog gives 3 and up): dots of one
    // pixel on a grid of 1.4, drawn as any other size.
    const int32_t s = rec.data0.all;
    if (s < 1) return false;
    const sRect& m = p->maskRect;
    const int32_t w = m.x1 - m.x0, h = m.y1 - m.y0;
    if (w <= 0 || h <= 0) return false;
    SHalftoneRun run{p, std::vector<uint32_t>(size_t(w) * size_t(h), 0xFFFFFFFFu), {}, s, w};
    for (int32_t v = 0; v < 256; ++v) run.ink[v] = s * v;
    // Channel order blue, green, red.
    const int32_t angles[3] = {rec.data3.all, rec.data2.all, rec.data1.all};
    const long double pi = 3.14159265358979323846264338327950288L;
    const long double root2 = std::sqrt(2.0L);
    // Enough legs that the spiral's half-width, about legs/4 steps of s·√2, reaches half the
    // mask's diagonal, so dots cover the mask from its centre.
    const int32_t legs = int32_t(std::ceil(std::sqrt(double(w) * w + double(h) * h) * double(root2) / s)) + 1;
    const float centreX = float(m.x0 + w / 2.0L), centreY = float(m.y0 + h / 2.0L);
    for (int32_t k = 0; k < 3; ++k) {
        int32_t a = angles[k] % 360;
        // Adding 90 rather than 360 keeps the same four step directions a + j·90, in another
        // order: -30 becomes 60.
        if (a < 0) a += 90;
        float stepX[4], stepY[4];
        for (int32_t j = 0; j < 4; ++j) {
            const long double th = (j * 90 + a) * pi / 180;
            stepX[j] = float(std::cos(th) * s * 2 / root2);
            stepY[j] = float(std::sin(th) * s * 2 / root2);
        }
        float px = centreX, py = centreY;
        for (int32_t i = 0; i <= legs; ++i)
            for (int32_t n = i / 2 + 1; n > 0; --n) {
                run.dot(k, px, py);
                px += stepX[i % 4];
                py += stepY[i % 4];
            }
    }
    FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t wt, int32_t x, int32_t y) {
        stdPaint::putAlphaRGB(px, run.work[size_t(y - m.y0) * size_t(w) + size_t(x - m.x0)], wt);
    });
    return true;
}

}  // namespace Filters4
