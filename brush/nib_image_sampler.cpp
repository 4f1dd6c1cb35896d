#include "brush/nib_image_sampler.h"

#include <algorithm>
#include <cstring>

#include "raster/ex_utils.h"
#include "raster/scale_image.h"

namespace nibImage {

bool sampleCoverage(const TChannel* image, const SNibImageGrid& g, int32_t* cells)
{
    if (!channel::isImageReady(image) || !cells || g.rate < 1) return false;
    const int64_t count = static_cast<int64_t>(g.shapeSize.x) * g.shapeSize.y;
    if (count <= 0) return true;
    if (g.zoomRate <= 0) {
        // A zoom of 0 has no source area per dab pixel: the nib draws nothing.
        std::memset(cells, 0, static_cast<size_t>(count) * sizeof(int32_t));
        return true;
    }
    CScaleImageCH_fixp scaler(image);
    const int32_t flat = std::clamp(g.flatRate, 1, 100);
    const fixp step = 65536 / g.rate, half = step / 2;
    const fixp aspect = (100 << 16) / flat;
    const fixp zx = static_cast<fixp>((int64_t(100) << 16) / g.zoomRate / 2);
    const fixp zy = exUtils::fixMul(zx, aspect);
    const fixp ox = g.center.x - g.rotateHalf.x + g.bitmapHalf.x;
    const fixp oy = g.center.y - g.rotateHalf.y + g.bitmapHalf.y;
    auto mul = [](int64_t a, int64_t b) { return (a * b) >> 16; };
    for (int32_t j = 0; j < g.shapeSize.y; ++j) {
        const int64_t dy = int64_t(half) - g.center.y + int64_t(j) * step;
        int32_t* row = cells + static_cast<int64_t>(j) * g.shapeSize.x;
        for (int32_t i = 0; i < g.shapeSize.x; ++i) {
            const int64_t dx = int64_t(half) - g.center.x + int64_t(i) * step;
            const int64_t u = mul(dx, g.fcos) - mul(dy, g.fsin);
            const int64_t v = mul(mul(dx, g.fsin) + mul(dy, g.fcos), aspect);
            const int64_t sx = mul(u, 2 * int64_t(zx)) + ox;
            const int64_t sy = mul(v, 2 * int64_t(zy)) + oy;
            const int64_t x0 = sx - zx, y0 = sy - zy, x1 = sx + zx, y1 = sy + zy;
            int32_t avg = 0, cov = 0;
            // Rectangles beyond the 16.16 range cannot meet the image.
            const int64_t lim = int64_t(1) << 31;
            if (x1 > 0 && y1 > 0 && x0 < lim && y0 < lim) {
                sRect r{};
                r.x0 = static_cast<int32_t>(std::max<int64_t>(x0, 0));
                r.y0 = static_cast<int32_t>(std::max<int64_t>(y0, 0));
                r.x1 = static_cast<int32_t>(std::min<int64_t>(x1, lim - 1));
                r.y1 = static_cast<int32_t>(std::min<int64_t>(y1, lim - 1));
                if (scaler.calcSrcRect(&avg, r)) cov = 65536 - avg;
            }
            row[i] = cov;
        }
    }
    return true;
}

}  // namespace nibImage
