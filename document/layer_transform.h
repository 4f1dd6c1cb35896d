// Geometric operations on whole layers. Each builder makes a new layer (or a
// new layer stack) holding the transformed copy and leaves the source as it
// was, so that the caller can exchange new for old and keep the old for undo.
//
// Rules of use:
// - Builders answer nullptr, with every partial result freed, when a layer,
//   image or stack cannot be made (images are limited to sides of
//   kMaxLayerSide); the caller owns what they answer.
// - A new layer takes the source layer's index, blend mode and own-history
//   switch; its view size is the paper size and, unless said otherwise, its
//   thumbnail has the layer list's edge. Uniform blocks of its image are
//   released before it is handed out.
// - The source layers are taken by reference because their images release
//   uniform blocks (shrinkMemory) first; their pixels stay as they were.
// - Masks are read in paper coordinates; a point outside a mask image is 0.
#pragma once

#include <cstdint>
#include <memory>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "raster/block_vmtc.h"
#include "raster/mtc.h"
#include "raster/std_paint.h"

namespace layer2 {

constexpr int32_t kMaxLayerSide = 32767;
// The initial capacity of the stacks built here.
constexpr int32_t kNewStackCapacity = 24;

// A blank layer of size with the old image copied whole at dpos. mode 0
// copies only opacity, visibility and title, any other mode every attribute
// and re-fits the result to the paper afterwards. viewPos := vp, view size
// the old layer's, thumbnail of prevSize.
std::unique_ptr<CLayerData> makeMovedLayer(CLayerData& ld, const sSize& size, const sSize& prevSize,
                                           const sSize& paperSize, TPoint vp, TPoint dpos, int32_t mode);

// The extent that holds the visible pixels and the paper, in whole blocks:
// ld itself when its block counts already fit, else a new re-fitted layer
// (the caller's). nullptr when the new layer cannot be made.
CLayerData* makeRefitLayer(const sSize& paperSize, CLayerData* ld);
// Replaces ld by its re-fitted copy, freeing the old one; true when it replaced.
bool refitLayer(const sSize& paperSize, std::unique_ptr<CLayerData>& ld);

// Turned by 90 degrees about the paper's centre.
std::unique_ptr<CLayerData> makeRotate90Layer(const sSize& paperSize, CLayerData& ld, bool right);

// Turned by deg degrees about the paper's centre, bilinear in 16.16; the
// second form weights the colours by alpha.
std::unique_ptr<CLayerData> makeRotatedLayer(const sSize& paperSize, CLayerData& ld, float deg);
std::unique_ptr<CLayerData> makeRotatedLayer2(const sSize& paperSize, CLayerData& ld, float deg);

// The image scaled to w x h (straight / alpha-weighted area average); the new
// image is never smaller than the paper beyond the new view position.
std::unique_ptr<CLayerData> makeZoomedLayer(const sSize& paperSize, CLayerData& ld, int32_t w, int32_t h);
std::unique_ptr<CLayerData> makeZoomedLayer2(const sSize& paperSize, CLayerData& ld, int32_t w, int32_t h);

// Removes the selection from the layer's alpha in place. formula 0:
// (255 - m) * a * 255 / (65025 - m * a), formula 1: (255 - m) * a / 255.
// False when the mask has no pixels, misses the layer or the formula is unknown.
bool cutLayerBySelection(CLayerData& ld, const CMaskData& md, int32_t formula);
// Alpha outside the mask's blocks becomes 0, inside it is multiplied by the
// mask. False when the mask has no pixels.
bool keepInsideSelection(CLayerData& ld, const CMaskData& md);
// A copy of the layer reduced to the selection; nullptr when the mask has no
// pixels or the copy cannot be made.
std::unique_ptr<CLayerData> makeSplitLayer(CLayerData& ld, const CMaskData& md);

// Canvas resize: the new paper starts at -ofs in old paper coordinates; each
// layer grows to hold both its old extent and the new paper.
std::unique_ptr<CLayerMngr> makeResizeLayerEx(CLayerMngr& lm, TPoint ofs, const sSize& size, bool copyAll);
// The same without a second stack: each layer is replaced in turn (for
// when memory does not hold two stacks). False when a layer could not be made.
bool resizeLayersInPlace(CLayerMngr& lm, TPoint ofs, const sSize& size, bool copyAll);
// Crop: each layer becomes exactly size, starting at paper point org.
std::unique_ptr<CLayerMngr> makeResizeLayer(CLayerMngr& lm, TPoint org, const sSize& size, bool copyAll);

// The whole source scaled into the whole destination, then dst's uniform
// blocks released.
bool zoomLayerImage(CBlockVMTC* src, CBlockVMTC* dst);
bool zoomLayerImage2(CBlockVMTC* src, CBlockVMTC* dst);

// Resolution change to a paper of size, with the progress window: every
// layer scaled by the block image's fast reduction / zoomLayerImage /
// zoomLayerImage2.
std::unique_ptr<CLayerMngr> makeZoomLayersOld(CLayerMngr& lm, const sSize& size, bool copyAll);
std::unique_ptr<CLayerMngr> makeZoomLayersHQ(CLayerMngr& lm, const sSize& size, bool copyAll);
std::unique_ptr<CLayerMngr> makeZoomLayersHQ2(CLayerMngr& lm, const sSize& size, bool copyAll);
// The same in place, layer by layer; kind 0 old, 1 HQ, 2 HQ2.
bool zoomLayersInPlace(CLayerMngr& lm, const sSize& size, bool copyAll, int32_t kind);

// Each pixel of box of src whose mask value (at the paper point under its
// layer pixel) is above 0 put at dpos + its offset into the layer through
// fnPut with that value. False when the clipped area is empty.
bool bltLayerToLayerMasked(CLayerData& ld, const TMTC& src, TPoint dpos, fptrPixelPut4core fnPut,
                           const CMaskData& md, sBox box);
// With the colour put that keeps the layer's alpha / that then sets the alpha
// to mask value * source alpha / 255.
bool bltLayerToLayer(CLayerData& ld, const TMTC& src, TPoint dpos, const CMaskData& md, const sBox& box);
bool bltLayerToLayerAlpha(CLayerData& ld, const TMTC& src, TPoint dpos, const CMaskData& md, const sBox& box);

// The put of bltLayerToLayerAlpha.
void putAlphaRGBSetAlpha(psBGRA p, uint32_t c, uint32_t w);

}  // namespace layer2
