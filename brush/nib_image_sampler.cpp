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
    const int64_t imgW = int64_t(image->m_dwWidth) << 16, imgH = int64_t(image->m_dwHeight) << 16;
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
            // The part of the rectangle on the image; outside it there is no ink.
            const int64_t cx0 = std::max<int64_t>(x0, 0), cy0 = std::max<int64_t>(y0, 0);
            const int64_t cx1 = std::min(x1, imgW), cy1 = std::min(y1, imgH);
            if (cx1 > cx0 && cy1 > cy0) {
                sRect r{};
                r.x0 = static_cast<int32_t>(cx0);
                r.y0 = static_cast<int32_t>(cy0);
                r.x1 = static_cast<int32_t>(cx1);
                r.y1 = static_cast<int32_t>(cy1);
                if (scaler.calcSrcRect(&avg, r)) {
                    cov = 65536 - avg;
                    // A rectangle reaching over the edge: ink in proportion to the
                    // part on the image, so edges fade instead of smearing the
                    // edge pixel outwards.
                    const int64_t full = (x1 - x0) * (y1 - y0), part = (cx1 - cx0) * (cy1 - cy0);
                    if (part < full) cov = static_cast<int32_t>(static_cast<double>(cov) * part / full);
                }
            }
            row[i] = cov;
        }
    }
    return true;
}

}  // namespace nibImage
