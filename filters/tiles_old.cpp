// The older tiles of event 36 (replay only): coverage channels (a square, or
// an upward and a downward anti-aliased triangle) stamped tile by tile over
// the layer, later tiles over earlier ones.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "filters/filter_loops.h"
#include "filters/render_filters.h"
#include "raster/channel.h"
#include "raster/channel_draw.h"
#include "raster/ex_utils.h"
#include "raster/paper_pixel.h"

namespace Filters2 {

namespace {

// The selection weights of dstRect, one byte per pixel.
std::vector<uint8_t> dstWeights(const sFlt4Params& p)
{
    const sRect& d = p.dstRect;
    std::vector<uint8_t> w(size_t(d.x1 - d.x0) * size_t(d.y1 - d.y0));
    for (int32_t y = d.y0; y < d.y1; ++y)
        FilterUtil4::maskRowWeights(p, y, d.x0, d.x1, w.data() + size_t(y - d.y0) * size_t(d.x1 - d.x0));
    return w;
}

int32_t ceilDiv(int32_t a, int32_t b) { return int32_t(std::ceil(double(a) / b)); }

}  // namespace

bool oldTilesValid(const sFltObj4& rec)
{
    const int32_t count = rec.data0.b0, size = rec.data0.w1;
    if (size == 0) return true;
    // The colour index runs over three cells; triangles step by half the
    // size, so they need 2 pixels; four times the largest size the dialog
    // offers bounds their two channels (about 7 MB).
    return count >= 1 && count <= 3 && rec.data0.b1 <= 1 && (rec.data0.b1 == 0 || (size >= 2 && size <= 2048));
}

bool tiles(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj4Len || !FilterUtil4::checkFlt4Params(*p)) return false;
    const sFltObj4& rec = *static_cast<const sFltObj4*>(obj);
    if (!oldTilesValid(rec)) return false;
    const int32_t count = rec.data0.b0, size = rec.data0.w1;
    if (size == 0) return true;
    const sRect& r = p->maskRect;
    const sRect& d = p->dstRect;
    const uint32_t colours[3] = {uint32_t(rec.data1.all), uint32_t(rec.data2.all), uint32_t(rec.data3.all)};
    std::vector<uint8_t> weights;
    TChannel up, down;
    int32_t sx = size, sy = size, cw = size, ch = size;
    const bool squares = rec.data0.b1 == 0;
    try {
        weights = dstWeights(*p);
        if (!squares) {
            const float hw = size / 2.0f, th = float(std::sqrt(3.0L) * size / 2);
            sx = int32_t(hw);
            sy = int32_t(th);
            cw = 2 * sx + 2;
            ch = std::max(sy, 1) + 2;
            if (!up.Resize(cw, ch) || !down.Resize(cw, ch)) return false;
            up.PixelFill(0);
            down.PixelFill(0);
            auto corner = [](float x, float y) {
                TPoint q = exUtils::fposToPoint(sFPos{x, y});
                return TPoint{q.x + 1, q.y + 1};
            };
            const TPoint pu[3] = {corner(hw, 0), corner(float(size), th), corner(0, th)};
            const TPoint pd[3] = {corner(0, 0), corner(float(size), 0), corner(hw, th)};
            channelDraw::DrawPolygon(up, pu, 3);
            channelDraw::DrawPolygon(down, pd, 3);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int32_t dw = d.x1 - d.x0;
    // One tile: coverage (a channel, or full for squares) at (x, y) in colour c.
    auto stamp = [&]<fptrPixelPut4core Put>(const TChannel* cov, int32_t x, int32_t y, uint32_t c) {
        const int32_t x0 = std::max(x, d.x0), x1 = std::min(x + cw, d.x1);
        const int32_t y0 = std::max(y, d.y0), y1 = std::min(y + ch, d.y1);
        const uint32_t alpha = c >> 24;
        for (int32_t yy = y0; yy < y1; ++yy)
            for (int32_t xx = x0; xx < x1; ++xx) {
                if (!weights[size_t(yy - d.y0) * size_t(dw) + size_t(xx - d.x0)]) continue;
                const uint32_t w = cov ? std::min<uint32_t>(alpha, cov->getColor(xx - x, yy - y)) : alpha;
                Put(p->layerTC->seekPixelNC(xx, yy), c, w);
            }
    };
    auto paint = [&]<fptrPixelPut4core Put>() {
        if (squares) {
            const int32_t cols = ceilDiv(r.x1, size), rows = ceilDiv(r.y1, size);
            for (int32_t j = 0; j < rows && r.y0 + j * size < d.y1; ++j)
                for (int32_t i = 0; i < cols && r.x0 + i * size < d.x1; ++i)
                    stamp.template operator()<Put>(nullptr, r.x0 + i * size, r.y0 + j * size,
                                                   colours[(i + j) % count]);
            return true;
        }
        const int32_t rows = ceilDiv(r.y1, std::max(sy, 1));
        int32_t cols = ceilDiv(r.x1, sx) + 1;
        for (int32_t j = 0; j < rows; ++j) {
            if (j % 2 == 1) ++cols;
            const int32_t y = sy * j + r.y0 - 1;
            if (y >= d.y1) break;
            if (y + ch <= d.y0) continue;
            const int32_t shift = j % 2 == 1 ? sx + 1 : 1;
            // Tiles right of the destination paint nothing.
            for (int32_t i = 0; i < cols && sx * i + (r.x0 - sx) - shift < d.x1; ++i)
                stamp.template operator()<Put>(i % 2 == 0 ? &up : &down, sx * i + (r.x0 - sx) - shift, y,
                                               colours[i % count]);
        }
        return true;
    };
    return p->layerPrt ? paint.template operator()<Paper::pixelPutColor>()
                       : paint.template operator()<Paper::pixelPutOver>();
}

}  // namespace Filters2
