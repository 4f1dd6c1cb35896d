#include "document/scale_layer_image.h"

namespace {

sSize sizeOf(const CBlockVMTC* img) { return img && img->isEnable() ? img->imageSize : sSize{0, 0}; }

}  // namespace

void CScaleLayerImage::Create(CBlockVMTC* src, CBlockVMTC* dst)
{
    srcImage = src;
    dstImage = dst;
    srcSize = sizeOf(src);
    dstSize = sizeOf(dst);
    m_srcView = nullptr;
    m_srcRowsContiguous = false;
}

const uint8_t* CScaleLayerImage::seekSrc(int32_t x, int32_t y) const
{
    // The kernel reads each pixel before it seeks the next, so one scratch
    // pixel serves; uniform blocks are read as their value without a commit.
    m_srcPixel = srcImage->getColor(x, y);
    return reinterpret_cast<const uint8_t*>(&m_srcPixel);
}

uint8_t* CScaleLayerImage::seekDst(int32_t x, int32_t y) const
{
    return reinterpret_cast<uint8_t*>(dstImage->seekPixel(x, y));
}

bool CScaleLayerImage::scaleEach(const sBox& src, const sBox& dst, bool premul)
{
    srcBox = src;
    dstBox = dst;
    if (!srcImage || !dstImage || !setupRate()) return false;
    // Sides stay below 32768, so 16.16 positions fit the rectangle's fields.
    int32_t y0 = srcBox.y << 16;
    for (int32_t y = dstBox.y; y < dstBox.y + dstBox.h; ++y, y0 += rate.y) {
        int32_t x0 = srcBox.x << 16;
        for (int32_t x = dstBox.x; x < dstBox.x + dstBox.w; ++x, x0 += rate.x) {
            sRect r;
            r.x0 = x0;
            r.y0 = y0;
            r.x1 = x0 + rate.x;
            r.y1 = y0 + rate.y;
            if (premul)
                calcSrcRectNC2(seekDst(x, y), r);
            else
                calcSrcRectNC(seekDst(x, y), r);
        }
    }
    return true;
}

bool CScaleLayerImage::scale(const sBox& src, const sBox& dst) { return scaleEach(src, dst, false); }

bool CScaleLayerImage::scale2(const sBox& src, const sBox& dst) { return scaleEach(src, dst, true); }
