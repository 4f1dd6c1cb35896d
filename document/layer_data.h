// One layer of a paper: a tiled 32-bit image that may be larger than the paper
// (viewPos is the paper's origin inside it: layer pixel = paper pixel +
// viewPos), its thumbnail, the attributes of SLayerAttr, a position in the
// stack, a unique id and an optional image history of its own.
//
// Rules of use:
// - The layer owns imageTC and previewTC (either may be nullptr before
//   createLayer and after destroyLayer); replaceImage hands the old image to
//   the caller.
// - uniqueID comes from a counter shared by the whole program: every
//   construction takes the next value, copies included, so an id is never
//   reused. A layer that replaces another (a merged or resized copy) takes the
//   old id over through __setUniqueID.
// - Blend modes read from outside are checked by the reader; the routines
//   here answer false for a mode outside the table.
#pragma once

#include <cstdint>
#include <memory>

#include "document/layer_attr.h"
#include "document/undo_mngr.h"
#include "document/undo_object.h"
#include "raster/block_vmtc.h"
#include "raster/mtc.h"

namespace layerData {

// a - b per axis, saturated to 32 bits (view positions may come from files).
inline TPoint offsetOf(TPoint a, TPoint b)
{
    auto sat = [](int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v)); };
    return TPoint{sat(int64_t(a.x) - b.x), sat(int64_t(a.y) - b.y)};
}

}  // namespace layerData

class CLayerData : public SLayerAttr, public CUndoObject {
public:
    static constexpr int32_t kMaxGroupLevel = 250;
    static constexpr int32_t kUndoMax = 8;

    int32_t index = 0;
    int32_t uniqueID = 0;
    TPoint viewPos{0, 0};
    sSize viewSize{0, 0};
    CBlockVMTC* imageTC = nullptr;
    TMTC* previewTC = nullptr;
    int32_t previewPos = 0;
    std::unique_ptr<CUndoMngr> undoMngr;

    // undo: give the layer its own image history (8 undo, 8 redo).
    CLayerData(int32_t idx, bool undo);
    ~CLayerData() override;
    CLayerData(const CLayerData&) = delete;
    CLayerData& operator=(const CLayerData&) = delete;

    // The value the next construction takes.
    static int32_t peekNextUniqueID();

    // A w x h image filled with the mode's neutral colour, visible, opacity
    // 255, not protected, not clipped, viewPos (0, 0), viewSize (w, h), a
    // fresh thumbnail. False (and no image) when the image cannot be made or
    // lm is outside the table.
    bool createLayer(int32_t w, int32_t h, int lm);
    // ld's image size and mode, then copy(ld).
    bool createLayer(const CLayerData& ld);
    // Hidden, image and thumbnail freed, own history cleared.
    void destroyLayer();

    // Title, visibility, protection, opacity, mode, dithering and its
    // generator, group level and clipping.
    void copyAttr(const CLayerData& src);
    // Pixels, thumbnail, attributes, viewPos, viewSize, and the history when
    // both layers have one. False when an image cannot be copied.
    bool copy(const CLayerData& src);

    // The thumbnail fitted to the paper's aspect in the list's box (or w x h),
    // filled with transparent white.
    bool resizePreview();
    bool resizePreview(int32_t w, int32_t h);
    // The paper area of the image shrunk into the thumbnail (the thumbnail
    // rectangle dx, dy, dw, dh only).
    void updatePreview();
    void updatePreview(int32_t dx, int32_t dy, int32_t dw, int32_t dh);
    // The thumbnail filled with the mode's neutral colour, alpha 0 when tp else 255.
    void initPreview(bool tp);

    bool hasExtendSize() const;
    // The image's rectangle in paper coordinates.
    void getLayerRect(sRect& r) const;
    sRect getLayerRect() const;
    // True when the paper lies inside the image; with correct, viewPos is clamped so that it does.
    bool checkViewPos(bool correct);
    // viewPos -= ofs, thumbnail redrawn; answers checkViewPos(false).
    bool moveParallel(TPoint ofs);
    // A new layer of size and this mode (same index, a history when this has
    // one), viewPos = pos + viewPos, this image copied in at pos. nullptr when
    // it cannot be made. Attributes other than the mode are the caller's.
    CLayerData* createResizeLayer(const sSize& size, TPoint pos) const;

    void fillAlpha(uint32_t cc);
    void notAlpha();
    // Takes tc; answers the old image (the caller's now).
    CBlockVMTC* replaceImage(CBlockVMTC* tc);
    // The colour of every pixel becomes the mode's neutral colour; alpha kept.
    void clearImage();

    // ---- own history ----
    bool hasUndo() const { return undoMngr != nullptr; }
    void disposeUndo();
    void freeUndo();
    bool canUndo() const;
    bool canRedo() const;
    int64_t calcUndoMemSize() const;
    bool pushImageAll();
    bool pushImagePart(sBox box);
    // One step on the image; view (when given) gets the restored box copied in
    // at the same coordinates; r receives the box.
    bool doUndo(TMTC* view, sBox& r);
    bool doRedo(TMTC* view, sBox& r);
    // Image bytes plus thumbnail bytes.
    int64_t calcMemSize() const override;

    // ---- flat images ----
    // Straight copy of the image (or its box) into dst at the same coordinates.
    bool copyTo(TMTC* dst) const;
    bool copyTo(TMTC* dst, const sBox& box) const;
    // Composed through the mode: the whole image with the paper's origin at
    // (x, y) of dst / the paper rectangle (x, y, w, h) at the same place of dst.
    bool bltTo(TMTC* dst, int32_t x, int32_t y);
    bool bltPartTo(TMTC* dst, int32_t x, int32_t y, int32_t w, int32_t h);
    // The same through the older routines of the mode (no dithering).
    bool oldBltTo(TMTC* dst, int32_t x, int32_t y);
    bool oldBltPartTo(TMTC* dst, int32_t x, int32_t y, int32_t w, int32_t h);
    // This image drawn into dst's image, aligned on the paper.
    bool oldBltTo(CLayerData* dst);

    // ---- merging ----
    // ld merged in through tblLayerMix of ld's mode at ld's and this opacity;
    // this opacity becomes 255. The whole form aligns the images on the paper;
    // the other merges box of ld's image at pos of this one.
    bool mixWith(const CLayerData& ld);
    bool mixWith(const CLayerData& ld, TPoint pos, const sBox& box);
    // Merge keeping alpha by mix version (low word of ver; bit 0 of the high
    // word adds mtfNopSrcTP): the shortcut of the two modes, else the general
    // mixer, then the colour inverted when this mode carries mtfNega.
    bool mixWithEx(const CLayerData& ld, TPoint pos, const sBox& box, int ver);
    // Box of this image into a flat image keeping alpha, as if dst were a
    // normal layer at full opacity.
    bool mixToEx(TMTC* dst, TPoint pos, const sBox& box, int ver);

    // ---- clipping ----
    // Answers the old value.
    bool ChangeUnderLyrClip(bool clip);
    bool getUnderLyrClip() const { return underLyrClip; }
    // src_ld painted onto this image only where this image has alpha, through
    // src_ld's mode (dithered when it dithers) at its opacity.
    bool clipBltToLayer(const CLayerData& src_ld);

    void __setIndex(int32_t idx) { index = idx; }
    void __setUniqueID(int32_t id) { uniqueID = id; }
    // Stored within 0..250; answers the stored value.
    int32_t setGroupLevel(int32_t v);
    int32_t addGroupLevel(int32_t d) { return setGroupLevel(groupLevel + d); }
    // Reseeds the dithering generator.
    void setDitherState(uint32_t val);

private:
    sBox imageBox() const;
};
