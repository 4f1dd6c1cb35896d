// One mask (selection) of a paper: an 8-bit coverage image (0 outside the
// selection, 255 fully inside) in a tiled CBlockVCH that may be larger or
// smaller than the paper, its thumbnail for the mask list, a title, a
// position in the list and a unique id.
//
// Rules of use:
// - viewPos is the paper's top-left pixel inside the mask image: mask pixel
//   (mx, my) covers paper pixel (mx - viewPos.x, my - viewPos.y). Outside its
//   image a mask is 0.
// - A mask owns maskTC and previewTC. A mask without pixels (maskTC missing or
//   not enabled) is an empty slot of the list.
// - uniqueID comes from a counter shared by the whole program, starting at 0:
//   every construction takes the next value, copies included, so an id is
//   never reused. Undo records find masks by it.
// - Mask sides are limited to kMaxSide; larger sizes are refused like a
//   failed allocation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/paint_procs.h"
#include "document/undo_object.h"
#include "raster/block_vch.h"
#include "raster/geometry.h"
#include "raster/mtc.h"
#include "raster/ttc.h"

class CLayerData;

// How a new selection combines with an existing mask.
enum eMaskAddType : int32_t { matNew = 0, matAdd = 1, matSub = 2, matAnd = 3 };

// How a mask is made from a layer.
enum eMaskLayerConv : int32_t { mlcValue = 0, mlcMask = 1 };

namespace mask2 {

// The drop-menu caption of a combination type; empty for any other value.
std::string maskAddTypeCaption(int32_t type);

// The first menu entry id of the captions (matNew); the others follow in order.
constexpr int32_t kMaskAddMenuFirstId = 1000;

}  // namespace mask2

// The paint procedures read a mask through Paper::IPaintMask.
class CMaskData : public CUndoObject, public Paper::IPaintMask {
public:
    static constexpr int32_t kMaxSide = 32767;

    int32_t index = 0;
    int32_t uniqueID = 0;
    std::unique_ptr<CBlockVCH> maskTC;
    std::unique_ptr<TTC> previewTC;
    std::string title;
    TPoint viewPos{0, 0};

    // An empty slot: no pixels, a 1 x 1 preview.
    explicit CMaskData(int32_t idx);
    // With a blank w x h image (no pixels when the size is refused).
    CMaskData(int32_t idx, int32_t w, int32_t h);
    // A copy of src (pixels when it has any, preview, index, viewPos, title)
    // with a new unique id.
    explicit CMaskData(const CMaskData* src);
    ~CMaskData() override;
    CMaskData(const CMaskData&) = delete;
    CMaskData& operator=(const CMaskData&) = delete;

    // The value the next construction takes.
    static int32_t peekNextUniqueID();

    // Replaces the pixels by a blank w x h image; answers hasMask.
    bool createMask(int32_t w, int32_t h);
    // Pixels of the layer image's size from its luma times alpha (inverted
    // luma with inv) / from its alpha; viewPos and the preview follow the
    // layer; the title names the layer. False when the image cannot be made.
    bool createMaskFromValue(const CLayerData& ld, bool inv);
    bool createMaskFromLayerMask(const CLayerData& ld);
    // The layer's whole alpha set to 0, then the mask values copied into the
    // alpha of the layer pixels the mask covers. False when they do not overlap.
    bool copyTo(CLayerData& ld) const;
    // Whether copyTo would succeed (short of memory): the mask has pixels
    // and overlaps the layer's enabled image.
    bool canCopyTo(const CLayerData& ld) const;
    // Alpha of each pixel of a paper-sized image that the mask covers times
    // the mask value / 255. True at once without pixels.
    bool effectTo(TMTC* tc) const;

    bool hasMask() const override { return maskTC && maskTC->isEnable(); }
    // Bytes of the allocated blocks; 0 without pixels.
    int64_t calcMemSize() const override;

    // The mask rectangle in paper coordinates (empty without pixels).
    void getMaskRect(sRect& r) const;
    // Bounds of the non-zero pixels in paper coordinates; false when none.
    bool getMaskEnbRect(sRect& r) const;
    // The same rounded out to whole blocks, clipped to the image.
    bool getMaskEnbBlkRect(sRect& r) const;

    // The value at paper point (x, y); -1 outside the mask image.
    int32_t getMaskValue(int32_t x, int32_t y) const;
    // a times the value at mask point (x, y) / 255; 0 outside the image.
    uint32_t effectMask(int32_t x, int32_t y, uint32_t a) const override;
    // The same without the bounds check: (x, y) must lie in the image.
    uint32_t effectMaskNC(int32_t x, int32_t y, uint32_t a) const;

    // The preview fitted to a pw x ph paper in the mask list's square.
    bool makePreview(int32_t pw, int32_t ph);
    // Fitted into w x h; then drawn when the size could be had.
    bool makePreview(int32_t pw, int32_t ph, int32_t w, int32_t h);
    // Draws the paper's area of the mask into the whole preview.
    void updatePreview(int32_t pw, int32_t ph);

    void __setUniqueID(int32_t id) { uniqueID = id; }
    void __setIndex(int32_t idx) { index = idx; }

    // A blank image of w x h, or nullptr when the size is refused or the
    // grid cannot be built.
    static std::unique_ptr<CBlockVCH> newImage(int64_t w, int64_t h);
    // The preview edge sizes for a pw x ph paper in a w x h box.
    static sSize previewSizeFor(int32_t pw, int32_t ph, int32_t w, int32_t h);

private:
    bool createFromLayer(const CLayerData& ld, int titleId, bool (*make)(CBlockVCH&, const CLayerData&, bool),
                         bool inv);
};
