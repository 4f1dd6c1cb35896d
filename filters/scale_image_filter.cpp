/*
 * A CScaleImage source that reads the flow image through the effect mask and writes to the layer.
 * The constructor copies the parameters, sets a 1:1 rate and the put rule, and sets an undefined
 * colour that follows the layer mode and protection. seekSrc dispatches through fnSeek; updateSeek
 * always sets it to seekClamped, whatever edge type or out-mask flag is stored. averageArea reads
 * every pixel through seekSrc, which overwrites the single mutable SrcCol on each call, so a
 * returned pointer holds only until the next seek.
 */
#include "filters/scale_image_filter.h"

#include <cstring>

#include "document/layer_mode.h"
#include "raster/block_vmtc.h"
#include "raster/ex_utils.h"
#include "raster/mtc.h"
#include "raster/paper_pixel.h"

CScaleImageFilter::CScaleImageFilter(const sFlt4Params* AParam, eEdgeType AEdgeType, bool AUseOutMask)
{
    Param = *AParam;
    const sSize sz = Param.layerTC ? Param.layerTC->imageSize : sSize{0, 0};
    // The sizes are one pixel larger than the layer image on each axis.
    srcSize = sSize{sz.x + 1, sz.y + 1};
    dstSize = srcSize;
    srcBox = dstBox = sBox{};
    rate = sFXPos{0x10000, 0x10000};
    setUseOutMask(AUseOutMask);
    setEdgeType(AEdgeType);
    fnPut = Param.layerPrt ? stdPaint::putAlphaRGB : Paper::pixelPutBlend;
    FUndefCol.all = getLayerModeBgColor(Param.layerMode);
    FUndefCol.A = Param.layerPrt ? 255 : 0;
}

void CScaleImageFilter::setEdgeType(eEdgeType e)
{
    FEdgeType = e;
    updateSeek();
}

void CScaleImageFilter::setUseOutMask(bool b)
{
    FUseOutMask = b;
    updateSeek();
}

const sBGRA* CScaleImageFilter::seekClamped(int32_t x, int32_t y) const
{
    // SrcCol restarts from the undefined colour on each call. The unsigned comparison also rejects
    // negative coordinates, so points outside the layer stay undefined. Inside, the flow pixel is
    // put onto SrcCol by its effect-mask weight, using the layer's put rule.
    SrcCol = FUndefCol;
    const sSize sz = Param.layerTC->imageSize;
    if (uint32_t(x) < uint32_t(sz.x) && uint32_t(y) < uint32_t(sz.y)) {
        const uint32_t m = Param.fnEffectMask(Param.maskData, &Param.layerPos, x, y);
        const uint32_t c = Param.flowTC->seekBGRA(x, y)->all;
        if (Param.layerPrt)
            stdPaint::putAlphaRGB(&SrcCol, c, m);
        else
            Paper::pixelPutBlend(&SrcCol, c, m);
    }
    return &SrcCol;
}

const uint8_t* CScaleImageFilter::seekSrc(int32_t x, int32_t y) const
{
    return reinterpret_cast<const uint8_t*>((this->*fnSeek)(x, y));
}

uint8_t* CScaleImageFilter::seekDst(int32_t x, int32_t y) const
{
    return reinterpret_cast<uint8_t*>(Param.layerTC->seekPixelNC(x, y));
}

// The walk of both averages: partial edge columns and rows weighted by their
// coverage, whole pixels between; nothing is limited to the source, since the
// seek answers for every point.
void CScaleImageFilter::averageArea(psBGRA col, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool premul)
{
    using exUtils::fixToFloat;
    // ax rounds x0 up and bx rounds x1 down to whole pixels. fl and fr are the partial widths at
    // the two ends, and nx counts the whole pixels between them; nx is negative when the box lies
    // inside one column. Example: 1.5 .. 3.5 gives pixel 1 at 0.5, pixel 2 at 1, pixel 3 at 0.5,
    // and width 2.
    const int32_t ax = int32_t((uint32_t(x0) + 0xFFFFu) & 0xFFFF0000u);
    const int32_t ay = int32_t((uint32_t(y0) + 0xFFFFu) & 0xFFFF0000u);
    const int32_t bx = int32_t(uint32_t(x1) & 0xFFFF0000u), by = int32_t(uint32_t(y1) & 0xFFFF0000u);
    const int32_t fl = ax - x0, ft = ay - y0, fr = x1 - bx, fb = y1 - by;
    const int32_t nx = (bx - ax) >> 16, ny = (by - ay) >> 16;
    const float wd = fixToFloat(x1 - x0), ht = fixToFloat(y1 - y0);
    const int32_t px = x0 >> 16;
    int32_t py = y0 >> 16;
    auto add = [&](float* acc, int32_t x, int32_t y) {
        if (premul)
            addPixelPremul(acc, seekSrc(x, y));
        else
            addPixel(acc, seekSrc(x, y));
    };
    auto addW = [&](float* acc, int32_t x, int32_t y, float w) {
        if (premul)
            addPixelPremulW(acc, seekSrc(x, y), w);
        else
            addPixelW(acc, seekSrc(x, y), w);
    };
    auto addRow = [&](float* acc, int32_t r) {
        int32_t c = px;
        if (fl > 0) addW(acc, c++, r, fixToFloat(fl));
        for (int32_t k = 0; k < nx; ++k) add(acc, c++, r);
        if (fr > 0) addW(acc, c, r, fixToFloat(fr));
    };
    auto put = [&](const float* acc, float area) {
        if (premul)
            putPixelPremul(col, acc, area);
        else
            putPixel(col, acc, area);
    };
    float sum[4] = {0, 0, 0, 0};
    if (nx < 0 && ny < 0) {
        add(sum, px, py);
        put(sum, 1.0f);
    } else if (nx < 0) {
        if (ft > 0) addW(sum, px, py++, fixToFloat(ft));
        for (int32_t k = 0; k < ny; ++k) add(sum, px, py++);
        if (fb > 0) addW(sum, px, py, fixToFloat(fb));
        put(sum, ht);
    } else if (ny < 0) {
        addRow(sum, py);
        put(sum, wd);
    } else {
        // The top partial row is scaled before the other rows are added, because sum holds only
        // that row at this point.
        if (ft > 0) {
            addRow(sum, py++);
            for (float& s : sum) s *= fixToFloat(ft);
        }
        for (int32_t k = 0; k < ny; ++k) {
            float t[4] = {0, 0, 0, 0};
            addRow(t, py++);
            for (int i = 0; i < 4; ++i) sum[i] += t[i];
        }
        if (fb > 0) {
            float t[4] = {0, 0, 0, 0};
            addRow(t, py);
            for (int i = 0; i < 4; ++i) sum[i] += t[i] * fixToFloat(fb);
        }
        put(sum, wd * ht);
    }
}

void CScaleImageFilter::GetColorAA(psBGRA col, const sRect& r) { averageArea(col, r.x0, r.y0, r.x1, r.y1, false); }
void CScaleImageFilter::GetColorAA2(psBGRA col, const sRect& r) { averageArea(col, r.x0, r.y0, r.x1, r.y1, true); }

void CScaleImageFilter::GetColorAA(psBGRA col, const sFXPos& p)
{
    // For a centre of 0x18000, the box runs from 0x10000 to 0x20001. Pixel 1 counts fully and
    // pixel 2 at 1/65536.
    averageArea(col, p.x - 0x8000, p.y - 0x8000, p.x + 0x8001, p.y + 0x8001, false);
}

void CScaleImageFilter::GetColorAA2(psBGRA col, const sFXPos& p)
{
    averageArea(col, p.x - 0x8000, p.y - 0x8000, p.x + 0x8001, p.y + 0x8001, true);
}
