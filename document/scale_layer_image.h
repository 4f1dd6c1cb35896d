// The area-averaging scaler between two tiled layer images. Destination
// pixels are reached through seekPixel (blocks are committed as they are
// written); source pixels are read without committing, uniform blocks giving
// their value. Neither side's rows are contiguous, so the kernel asks for
// every pixel.
#pragma once

#include "raster/block_vmtc.h"
#include "raster/scale_image.h"

class CScaleLayerImage : public CScaleImage {
public:
    CScaleLayerImage()
    {
        m_srcRowsContiguous = false;
        m_dstRowsContiguous = false;
    }
    CScaleLayerImage(CBlockVMTC* src, CBlockVMTC* dst) : CScaleLayerImage() { Create(src, dst); }

    CBlockVMTC* srcImage = nullptr;
    CBlockVMTC* dstImage = nullptr;

    // Binds both images (either may be nullptr: its size is then 0).
    void Create(CBlockVMTC* src, CBlockVMTC* dst);

    const uint8_t* seekSrc(int32_t x, int32_t y) const override;
    uint8_t* seekDst(int32_t x, int32_t y) const override;

private:
    mutable uint32_t m_srcPixel = 0;
};
