/*
 * Picks the put for each compositing call from a layer's attributes and leaves the pixel work to
 * CBlockVMTC. Most routines go through makeLayerParam, which copies the blend mode's table row
 * and, for a dithering layer, swaps its put for the dithering one. The two layerBlt overloads read
 * the row directly, so they never dither and accept opacity 0. clearImage takes only the mode's
 * neutral colour from the row.
 */
#include "document/layer_blt.h"

#include "raster/ex_utils.h"
#include "raster/std_paint.h"

namespace layerAttr {

bool makeLayerParam(const SLayerAttr& obj, SLayerParam& row)
{
    const SLayerParam* info = getLayerModeInfo(obj.mode);
    if (!info) return false;
    row = *info;
    if (obj.ditherEnable) {
        // The mode's own put is handed over before fnPutA is overwritten; with the two lines
        // swapped, putDither would be registered as its own inner put.
        stdPaint::setDitherPut(row.fnPutA, obj.dizRand, obj.dither);
        row.fnPutA = stdPaint::putDither;
    }
    return true;
}

}  // namespace layerAttr

namespace layerBlt {

// Opacity 0 is refused before the mode lookup. The trailing bool is ignored.
bool layerBltTo(CBlockVMTC* img, TMTC* dst, const SLayerAttr& obj, TPoint dpos, sBox box, bool)
{
    SLayerParam row;
    if (!img || obj.trans == 0 || !layerAttr::makeLayerParam(obj, row)) return false;
    return img->layerBltTo(dst, dpos, box, obj.trans, row.fnPutA);
}

// Exactly layerBltTo, with the same put and checks.
bool clipLayerBltTo(CBlockVMTC* img, TMTC* dst, const SLayerAttr& obj, TPoint dpos, sBox box, bool part)
{
    return layerBltTo(img, dst, obj, dpos, box, part);
}

// Only a missing image or an unknown mode is refused. The put comes straight from the table, so
// obj's dithering settings have no effect here.
bool layerBlt(CBlockVMTC* img, CBlockVMTC* src, const SLayerAttr& obj, TPoint dpos, sBox box)
{
    const SLayerParam* row = getLayerModeInfo(obj.mode);
    if (!img || !row) return false;
    return img->layerBlt(src, dpos, box, obj.trans, row->fnPutA);
}

bool layerBlt(CBlockVMTC* img, CBlockVMTC* src, const SLayerAttr& obj, int32_t dx, int32_t dy)
{
    if (!src) return false;
    // src is placed whole, its full image box starting at (dx, dy).
    return layerBlt(img, src, obj, TPoint{dx, dy}, exUtils::sizeToBox(src->imageSize));
}

bool clipBltBlkTCToLyr(CBlockVMTC* img, CBlockVMTC* src, const SLayerAttr& obj, TPoint dpos, sBox box, bool)
{
    SLayerParam row;
    if (!img || obj.trans == 0 || !layerAttr::makeLayerParam(obj, row)) return false;
    return img->clipBltBlkTCFrom(src, dpos, box, obj.trans, row.fnPutA);
}

bool ClipBltTcToLyr(CBlockVMTC* img, const TMTC* src, const SLayerAttr& obj, TPoint dpos, sBox box, bool)
{
    SLayerParam row;
    if (!img || obj.trans == 0 || !layerAttr::makeLayerParam(obj, row)) return false;
    return img->clipBltTcFrom(src, dpos, box, obj.trans, row.fnPutA);
}

bool clipBltTo(CBlockVMTC* base, CBlockVMTC* src, const sBox& dstBox, const sBox& srcBox, const SLayerAttr& obj)
{
    SLayerParam row;
    if (!base || !layerAttr::makeLayerParam(obj, row)) return false;
    return base->clipBltTo(src, dstBox, srcBox, obj.trans, row.fnPutA);
}

bool clearImage(CBlockVMTC* img, const sBox& box, int lm)
{
    const SLayerParam* row = getLayerModeInfo(lm);
    if (!img || !row) return false;
    // The 0x00FFFFFF mask limits the write to the colour bytes, so each pixel's alpha survives the
    // reset.
    return img->maskImage(box, 0x00FFFFFFu, row->bg.all);
}

bool clearImage(CBlockVMTC* img, int lm)
{
    if (!img) return false;
    return clearImage(img, exUtils::sizeToBox(img->imageSize), lm);
}

}  // namespace layerBlt
