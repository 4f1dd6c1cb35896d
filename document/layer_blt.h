// Compositing of tiled layer images by a layer's attributes: the blend mode's
// put (dithered when the layer dithers) at the layer's opacity. The pixel
// work is CBlockVMTC's (raster/block_vmtc.h); these routines choose the put.
// Each answers false, changing nothing, for a disabled image, opacity 0 where
// said, or a blend mode outside the table.
#pragma once

#include <cstdint>

#include "document/layer_attr.h"
#include "raster/block_vmtc.h"

namespace layerBlt {

// A box of img onto a flat image through obj's mode and opacity, over img's
// tracer rectangles. False when obj's opacity is 0. `part` does not change
// the result.
bool layerBltTo(CBlockVMTC* img, TMTC* dst, const SLayerAttr& obj, TPoint dpos, sBox box, bool part);
bool clipLayerBltTo(CBlockVMTC* img, TMTC* dst, const SLayerAttr& obj, TPoint dpos, sBox box, bool part);
// A box of src into img through obj's mode and opacity, without dithering.
bool layerBlt(CBlockVMTC* img, CBlockVMTC* src, const SLayerAttr& obj, TPoint dpos, sBox box);
bool layerBlt(CBlockVMTC* img, CBlockVMTC* src, const SLayerAttr& obj, int32_t dx, int32_t dy);
// src (the upper layer's image) merged into img as a clipping group. False
// when obj's opacity is 0.
bool clipBltBlkTCToLyr(CBlockVMTC* img, CBlockVMTC* src, const SLayerAttr& obj, TPoint dpos, sBox box, bool part);
bool ClipBltTcToLyr(CBlockVMTC* img, const TMTC* src, const SLayerAttr& obj, TPoint dpos, sBox box, bool part);
// The clipping blit of a whole layer image onto its base (see
// CBlockVMTC::clipBltTo), through obj's mode with dithering at obj's opacity.
bool clipBltTo(CBlockVMTC* base, CBlockVMTC* src, const sBox& dstBox, const sBox& srcBox, const SLayerAttr& obj);

// Colour bytes reset to the neutral colour of blend mode lm, alpha kept.
bool clearImage(CBlockVMTC* img, const sBox& box, int lm);
bool clearImage(CBlockVMTC* img, int lm);

}  // namespace layerBlt
