// The work image of one document window: strokes are painted into the image
// (a flat copy of the layer being painted) and the alpha (what the current
// stroke has laid down), then written back into the layer. The window owns
// it; it never owns its paper.
//
// Loading is deferred: SetFlow and changeSize size the buffers at once (so a
// size that cannot be had is refused where it always was) but leave the
// pixels to the first reader of image() or alpha(), which gets exactly what
// an immediate load would have given. Opening or creating a large picture,
// or switching layers without painting, so touches none of the work image's
// memory. A block image a pending load reads from is watched: should it be
// resized or destroyed first, the load reads a copy of it taken then.
#pragma once

#include <cstdint>
#include <memory>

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

class TFlowImage : private CBlockVMTC::IReleaseWatch {
public:
    explicit TFlowImage(TPaper* paper);
    ~TFlowImage() override;
    TFlowImage(const TFlowImage&) = delete;
    TFlowImage& operator=(const TFlowImage&) = delete;

    TPaper* m_paper;
    int32_t m_layerIdx = -1;
    eFlowImageType m_imageType = fitEmpty;
    alignas(4) TPoint viewPos{0, 0};  // aligned: the geometry records are packed
    alignas(4) sSize viewSize{0, 0};

    // The pixels, loaded first when a load is pending.
    TMTC& image()
    {
        if (m_pending != pendNone) load();
        return m_image;
    }
    TChannel& alpha()
    {
        if (m_pending != pendNone) load();
        return m_alpha;
    }
    // The image's size and whether it is allocated; its pixels may not be
    // loaded yet, so read none through it.
    const TMTC& shape() const { return m_image; }
    // Both buffers are allocated (loaded or not).
    bool allocated() const { return m_image.isEnable() && m_alpha.isEnable(); }
    // No load is waiting.
    bool loaded() const { return m_pending == pendNone; }
    // A load of blk is waiting: copying blk in now would change nothing.
    bool pendingOn(const CBlockVMTC* blk) const { return m_pending == pendLayer && m_pendingBlk == blk; }
    // Copying the whole of blk in (alpha cleared) when blk covers the whole
    // work image: the same as loading it, so it is deferred like a load.
    // False (nothing done) when blk is smaller or the image not allocated.
    bool deferCopyOver(CBlockVMTC* blk);

    // Loads the block image of layer idx (see the source for when the pixels
    // are copied), first sizing the work image to the paper's largest layer. True when the work image was (re)loaded; false, nothing
    // loaded, when it cannot grow.
    bool SetFlow(int32_t idx, CBlockVMTC* blk, bool force);
    // Sizes the work image to the paper's largest layer (never smaller
    // unless shrink), emptied. False when there are no layers or the size is
    // unchanged (or cannot be had).
    bool changeSize(bool shrink);
    void clearAlpha();
    // A pending load is forgotten and nothing counts as loaded: for a window
    // closing, whose paper goes first (its layers going would otherwise be
    // copied for a load no one will read).
    void dropPending();

    // A stroke on a layer smaller than the work image paints beyond the
    // layer too: that part of box is set back to the value a load leaves
    // there (its alpha to 0), so what later dabs read near the layer's edge
    // does not depend on strokes an undo has taken back.
    void resetBeyond(const sSize& layer, const sBox& box);
private:
    enum ePending : uint8_t { pendNone, pendEmpty, pendLayer };
    void load();
    void defer(ePending what, CBlockVMTC* blk);
    void released(CBlockVMTC* img) override;

    TMTC m_image;
    TChannel m_alpha;
    ePending m_pending = pendNone;
    CBlockVMTC* m_pendingBlk = nullptr;  // pendLayer: the image to copy, watched unless it is m_kept
    std::unique_ptr<CBlockVMTC> m_kept;   // a copy taken of a watched image that went
};
