// CScaleImageFilter: an area-averaging sampler whose source is the layer as
// the selection shows it. Selected pixels read as they are, unselected ones
// and points outside the layer as FUndefCol (the blend mode's neutral colour,
// opaque on a protected layer, transparent otherwise), partly selected ones
// in between by the layer's put rule. Made per kernel call; owns nothing.
#pragma once

#include <cstdint>

#include "filters/filter_core.h"
#include "raster/scale_image.h"

class CScaleImageFilter;

// eEdgeType: stored with the sampler; every type reads outside points as FUndefCol.
enum eEdgeType : uint8_t { NoOutside = 0, UndefOutside = 1, RepeatOutside = 2, WrapOutside = 3 };

typedef const sBGRA* (CScaleImageFilter::*fptrScaleImageSeek)(int32_t x, int32_t y) const;

class CScaleImageFilter : public CScaleImage {
public:
    CScaleImageFilter(const sFlt4Params* AParam, eEdgeType AEdgeType, bool AUseOutMask);

    sFlt4Params Param;
    mutable sBGRA SrcCol{};
    bool FUseOutMask = false;
    eEdgeType FEdgeType = NoOutside;
    sBGRA FUndefCol{};
    fptrScaleImageSeek fnSeek = nullptr;
    fptrPixelPut4core fnPut = nullptr;

    // Straight (AA) and alpha-weighted (AA2) averages of a 16.16 rectangle,
    // or of the box one pixel plus 1/65536 wide centred on pos.
    void GetColorAA(psBGRA col, const sRect& rect);
    void GetColorAA(psBGRA col, const sFXPos& pos);
    void GetColorAA2(psBGRA col, const sRect& rect);
    void GetColorAA2(psBGRA col, const sFXPos& pos);

    void setEdgeType(eEdgeType e);
    void setUseOutMask(bool b);
    void updateSeek() { fnSeek = &CScaleImageFilter::seekClamped; }

    const uint8_t* seekSrc(int32_t x, int32_t y) const override;
    uint8_t* seekDst(int32_t x, int32_t y) const override;

    const sBGRA* seekClamped(int32_t x, int32_t y) const;

private:
    void averageArea(psBGRA col, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool premul);
};
