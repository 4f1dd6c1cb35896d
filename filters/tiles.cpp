// Tiles: squares or equilateral triangles in two or three colours, each with
// its own opacity, anchored at the selection's bounding rectangle.
#include <algorithm>
#include <cmath>

#include "filters/filter_loops.h"
#include "filters/render_filters.h"
#include "raster/paper_pixel.h"

namespace Filters4 {

namespace {

// n is the number of colours (2 or 3), and w is the tile width in pixels.
struct STileColours {
    int32_t n = 2;
    int32_t w = 0;
    sBGRA c[3]{};  // opacity in the alpha byte
};

// False for records the kernels cannot draw: a width below 8 (the grid
// divides by it) or a colour flag other than 0 and 1 (the colour index runs
// over the three cells).
bool readTiles(const sFltObj4& rec, STileColours& t)
{
    if (rec.data0.b1 > 1) return false;
    t.n = rec.data0.b1 + 2;
    t.w = rec.data0.w1;
    t.c[0].all = uint32_t(rec.data1.all);
    t.c[1].all = uint32_t(rec.data2.all);
    t.c[2].all = uint32_t(rec.data3.all);
    return t.w >= 8;
}

}  // namespace

// The height of an equilateral triangle of side w, rounded to the nearest pixel (w 32 gives 28).
int32_t triangleRowHeight(int32_t w) { return int32_t(std::trunc(w * 0.8660254L + 0.5L)); }

bool tilesSquare(const sFlt4Params* p, const sFltObj4& rec)
{
    STileColours t;
    if (!readTiles(rec, t)) return false;
    const sRect& m = p->maskRect;
    return FilterUtil4::withLayerPut(p->layerPrt, [&]<fptrPixelPut4core Put>() {
        FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t mw, int32_t x, int32_t y) {
            // The colour index is (column + row) modulo n, counted from the mask rectangle's
            // corner.
            const sBGRA c = t.c[((x - m.x0) / t.w + (y - m.y0) / t.w) % t.n];
            // The colour is drawn opaque, so its opacity acts only through the weight: opacity 128
            // on a fully selected pixel gives weight 128.
            const uint32_t weight = c.A * mw / 255;
            Put(px, c.all | 0xFF000000u, weight);
        });
        return true;
    });
}

bool tilesTriangle(const sFlt4Params* p, const sFltObj4& rec)
{
    STileColours t;
    if (!readTiles(rec, t)) return false;
    const int32_t W = t.w;
    const int32_t H = triangleRowHeight(W);
    const float half = float(W) / 2;
    const sRect& m = p->maskRect;
    return FilterUtil4::withLayerPut(p->layerPrt, [&]<fptrPixelPut4core Put>() {
        FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t mw, int32_t x, int32_t y) {
            // pc and q are the pixel's offsets inside its cell.
            const int32_t col = (x - m.x0) / W, row = (y - m.y0) / H;
            const int32_t pc = (x - m.x0) - col * W, q = (y - m.y0) - row * H;
            // Each tile moves the row's colour index on by two.
            const int32_t i = int32_t((int64_t(row) + 2 * int64_t(col)) % t.n);
            // b fills the middle tile, and a and e fill its left and right neighbours.
            const sBGRA a = t.c[i], b = t.c[(i + 1) % t.n], e = t.c[(i + 2) % t.n];
            // On odd rows the vertical offset is flipped, so each row of triangles points the
            // other way.
            const int32_t v = row % 2 == 0 ? q : H - 1 - q;
            // s is how far the pixel lies past the slanted edges of the middle tile, in pixels,
            // limited to 0..1. Edges therefore blend over one pixel: a value of 0.3 gives the side
            // colour weight 0.3 and the middle colour 0.7.
            const float s = std::clamp(
                float(((std::fabs(half - pc) + 0.5L) / W + (v + 0.5L) * 0.5L / H - 0.5L) * W), 0.0f, 1.0f);
            const float k = 1.0f - s;
            const float wB = float(b.A * k / 255.0L);
            float side[3];
            float opSide;
            // This case is only possible for an odd W: the centre column (pc 17 when W is 33)
            // averages both side colours.
            if (W == 2 * pc - 1) {
                side[0] = float((a.B + e.B) * 0.5L);
                side[1] = float((a.G + e.G) * 0.5L);
                side[2] = float((a.R + e.R) * 0.5L);
                opSide = float((a.A + e.A) * 0.5L);
            } else {
                const sBGRA& sc = pc < half ? a : e;
                side[0] = sc.B, side[1] = sc.G, side[2] = sc.R;
                opSide = sc.A;
            }
            // A is the combined opacity, 0..255. The colours are mixed by their opacity-weighted
            // shares, and a pixel where both are 0 is left as it is.
            const float A = float(b.A * (long double)k + opSide * (long double)s);
            const float wS = float(opSide * (long double)s / 255);
            const float sum = float((long double)wB + wS);
            if (A == 0 || sum == 0) return;
            auto mix = [&](uint8_t cb, float cs) {
                return uint32_t(std::trunc((cb * (long double)wB + cs * (long double)wS) / sum + 0.5L));
            };
            const uint32_t colour =
                0xFF000000u | (mix(b.R, side[2]) << 16) | (mix(b.G, side[1]) << 8) | mix(b.B, side[0]);
            Put(px, colour, uint32_t(std::trunc(mw * (long double)A / 255 + 0.5L)));
        });
        return true;
    });
}

bool tiles(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != 16 || !FilterUtil4::checkFlt4Params(*p)) return false;
    const sFltObj4& rec = *static_cast<const sFltObj4*>(obj);
    // b0 picks the shape: 1 gives squares, 0 gives triangles, and any other value is refused.
    switch (rec.data0.b0) {
    case 1: return tilesSquare(p, rec);
    case 0: return tilesTriangle(p, rec);
    default: return false;
    }
}

}  // namespace Filters4
