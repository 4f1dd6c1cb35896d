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
    m_dstRowsContiguous = false;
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
