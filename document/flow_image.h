// The work image of one document window: strokes are painted into m_image
// (a flat copy of the layer being painted) and m_alpha (what the current
// stroke has laid down), then written back into the layer. The window owns
// it; it never owns its paper.
#pragma once

#include <cstdint>

#include "raster/block_vmtc.h"
#include "raster/channel.h"
#include "raster/geometry.h"
#include "raster/mtc.h"

class TPaper;

enum eFlowImageType : uint8_t {
    fitEmpty = 0,        // nothing loaded
    fitActiveLayer = 1,  // holds layer m_layerIdx
    fitVramCache = 2,    // holds a copy of the composed image
};

class TFlowImage {
public:
    explicit TFlowImage(TPaper* paper);
    ~TFlowImage() = default;
    TFlowImage(const TFlowImage&) = delete;
    TFlowImage& operator=(const TFlowImage&) = delete;

    TPaper* m_paper;
    TMTC m_image;
    TChannel m_alpha;
    int32_t m_layerIdx = -1;
    eFlowImageType m_imageType = fitEmpty;
    alignas(4) TPoint viewPos{0, 0};  // aligned: the geometry records are packed
    alignas(4) sSize viewSize{0, 0};

    // Loads the block image of layer idx (see the source for when the pixels
    // are copied), first sizing the work image to the paper's largest layer. True when the work image was (re)loaded; false, nothing
    // loaded, when it cannot grow.
    bool SetFlow(int32_t idx, CBlockVMTC* blk, bool force);
    // Sizes the work image to the paper's largest layer (never smaller
    // unless shrink), emptied. False when there are no layers or the size is
    // unchanged (or cannot be had).
    bool changeSize(bool shrink);
    void clearAlpha();
    // A stroke on a layer smaller than the work image paints beyond the
    // layer too: that part of box is set back to the value a load leaves
    // there (its alpha to 0), so what later dabs read near the layer's edge
    // does not depend on strokes an undo has taken back.
    void resetBeyond(const sSize& layer, const sBox& box);
};
