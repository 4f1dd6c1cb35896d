// The area-averaging scaler bound to two tiled masks, for the resolution
// change of a paper's masks.
//
// The source is read without committing: a uniform block gives the address
// of a constant byte holding its value. Neither side's rows are contiguous
// in memory, so the kernel asks for every pixel.
#pragma once

#include "raster/block_vch.h"
#include "raster/scale_image.h"

class CScaleMaskImage : public CScaleImage8 {
public:
    CScaleMaskImage(CBlockVCH* src, CBlockVCH* dst);

    const uint8_t* seekSrc(int32_t x, int32_t y) const override;
    // Commits the destination block.
    uint8_t* seekDst(int32_t x, int32_t y) const override;

    // The whole source into the whole destination; false when either is
    // missing or empty.
    bool scaleAll();

protected:
    CBlockVCH* m_src;
    CBlockVCH* m_dst;
};

namespace mask2 {

// Scales the whole src into the whole dst, then releases dst's uniform blocks.
bool scaleMaskImage(CBlockVCH* src, CBlockVCH* dst);

}  // namespace mask2
