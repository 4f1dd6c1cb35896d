/*
 * Builds, copies and queries one mask: its tiled coverage image, its thumbnail and its placement
 * on the paper. Each constructor takes a fresh id from a file-level counter. Images come from
 * newImage, which refuses sizes outside 1..kMaxSide. Both layer-based creators go through
 * createFromLayer, which replaces the pixels only once the new image is fully made, and then
 * redraws the preview. copyTo and effectTo find the overlap of mask and target in paper
 * coordinates, formed in 64 bits and clamped to 32, and walk it row by row through a single line
 * buffer.
 */
#include "document/mask_data.h"

#include <algorithm>
#include <new>
#include <vector>

#include "document/commit_failure_watch.h"
#include "document/layer_data.h"
#include "document/list_preview.h"
#include "raster/ex_utils.h"
#include "raster/std_paint.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// The next id to hand out. It is shared by every mask and read without advancing by
// peekNextUniqueID.
int32_t g_nextUniqueID = 0;

// Post-increment returns the current value and then advances it, so the first mask ever made gets
// 0.
int32_t takeUniqueID() { return g_nextUniqueID++; }

// The overlap of the mask image and another rectangle, both in paper
// coordinates, formed in 64 bits (offsets may come from files).
struct Overlap {
    // The bounds are half-open: x1 and y1 lie one past the last pixel, as the row loops and buffer
    // widths below assume.
    int32_t x0, y0, x1, y1;
    // This is also true when the rectangles do not meet at all, because the larger low bound then
    // passes the smaller high bound.
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Intersects the a and b rectangles by taking the larger low bounds and the smaller high bounds,
// then clamps each bound into int32. Example: a mask spanning x 0..100 and a layer spanning x
// 50..200 overlap at x 50..100.
Overlap overlapOf(int64_t ax0, int64_t ay0, int64_t ax1, int64_t ay1, int64_t bx0, int64_t by0, int64_t bx1,
                  int64_t by1)
{
    // Clamping after the 64-bit min and max keeps far offsets from wrapping back into the visible
    // range.
    auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return Overlap{clamp32(std::max(ax0, bx0)), clamp32(std::max(ay0, by0)), clamp32(std::min(ax1, bx1)),
                   clamp32(std::min(ay1, by1))};
}

// The resource string for titleId, followed by the layer name in parentheses.
std::string titleOf(int titleId, const std::string& name)
{
    return zbRes::loadString(titleId) + "(" + name + ")";
}

}  // namespace

namespace mask2 {

// Maps each of the four combination types to its resource caption.
std::string maskAddTypeCaption(int32_t type)
{
    switch (type) {
    case matNew:
        return zbRes::loadString(zbStr::S_MASK_ADD_NEW);
    case matAdd:
        return zbRes::loadString(zbStr::S_MASK_ADD_ADD);
    case matSub:
        return zbRes::loadString(zbStr::S_MASK_ADD_SUB);
    case matAnd:
        return zbRes::loadString(zbStr::S_MASK_ADD_AND);
    default:
        return std::string();
    }
}

}  // namespace mask2

// ---- construction ----

CMaskData::CMaskData(int32_t idx) : index(idx), uniqueID(takeUniqueID())
{
    // With nothrow, previewTC stays null when the 1 x 1 preview cannot be allocated; makePreview
    // creates it again later.
    previewTC.reset(new (std::nothrow) TTC(1, 1));
}

// Delegates for the id and the preview, then takes a blank image. newImage leaves maskTC null for
// a refused size, which makes this an empty slot.
CMaskData::CMaskData(int32_t idx, int32_t w, int32_t h) : CMaskData(idx) { maskTC = newImage(w, h); }

// This constructor does not delegate, so a null src leaves index at 0 while still using up an id.
CMaskData::CMaskData(const CMaskData* src) : uniqueID(takeUniqueID())
{
    previewTC.reset(new (std::nothrow) TTC(1, 1));
    if (!src) return;
    index = src->index;
    viewPos = src->viewPos;
    title = src->title;
    if (src->hasMask()) {
        // A copy missing blocks is no copy: it is left without pixels.
        CCommitFailureWatch watch;
        maskTC.reset(new (std::nothrow) CBlockVCH(src->maskTC.get()));
        // Both a disabled copy and a commit failure caught by the watch during the copy drop the
        // pixels. The manager detects this by comparing hasMask on the source and the copy.
        if (maskTC && (!maskTC->isEnable() || watch.failed())) maskTC.reset();
    }
    // The preview is copied only after this one is resized to the source's size; if any step
    // fails, the preview is not copied.
    if (previewTC && src->previewTC && src->previewTC->isEnable() &&
        previewTC->Resize(src->previewTC->m_dwWidth, src->previewTC->m_dwHeight))
        previewTC->copyImage(src->previewTC.get());
}

CMaskData::~CMaskData() = default;

// Reads without advancing, so the result equals the id that the next constructor will take.
int32_t CMaskData::peekNextUniqueID() { return g_nextUniqueID; }

std::unique_ptr<CBlockVCH> CMaskData::newImage(int64_t w, int64_t h)
{
    // Sizes arrive as 64 bits so that rectangles united by the manager are checked before
    // narrowing. For example, 40000 x 10 is refused because 40000 exceeds kMaxSide.
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return nullptr;
    std::unique_ptr<CBlockVCH> img(new (std::nothrow) CBlockVCH(int32_t(w), int32_t(h)));
    // A grid that could not be allocated or enabled counts as refused too.
    if (!img || !img->isEnable()) return nullptr;
    return img;
}

bool CMaskData::createMask(int32_t w, int32_t h)
{
    // The old pixels are released even when the new size is refused.
    maskTC = newImage(w, h);
    return hasMask();
}

bool CMaskData::createFromLayer(const CLayerData& ld, int titleId, bool (*make)(CBlockVCH&, const CLayerData&, bool),
                                bool inv)
{
    // Fails without touching the mask when the layer has no enabled image.
    if (!ld.imageTC || !ld.imageTC->isEnable()) return false;
    CCommitFailureWatch watch;
    std::unique_ptr<CBlockVCH> img = newImage(ld.imageTC->imageSize.x, ld.imageTC->imageSize.y);
    // maskTC, viewPos and the title change only after make succeeded and no commit failed; on
    // failure the current mask is kept whole.
    if (!img || !make(*img, ld, inv) || watch.failed()) return false;
    img->shrinkMemory();
    maskTC = std::move(img);
    // Taking the layer's viewPos unchanged places the mask exactly over the layer image.
    viewPos = ld.viewPos;
    title = titleOf(titleId, ld.title);
    // The layer's view size serves as the paper size when fitting the thumbnail.
    makePreview(ld.viewSize.x, ld.viewSize.y);
    return true;
}

bool CMaskData::createMaskFromValue(const CLayerData& ld, bool inv)
{
    // The inv flag is passed on to makeFromValue.
    return createFromLayer(
        ld, zbStr::S_MASK_VALUE_CAPTION,
        [](CBlockVCH& img, const CLayerData& l, bool i) { return img.makeFromValue(l.imageTC, i); }, inv);
}

bool CMaskData::createMaskFromLayerMask(const CLayerData& ld)
{
    // The inv argument is ignored here: the layer's mask is taken as it is.
    return createFromLayer(
        ld, zbStr::S_MASK_CAPTION, [](CBlockVCH& img, const CLayerData& l, bool) { return img.makeFromMask(l.imageTC); },
        false);
}

// ---- into layers and images ----

namespace {

// Both images in paper coordinates: mask from -viewPos, layer from -ld.viewPos.
Overlap maskLayerOverlap(const CMaskData& md, const CLayerData& ld)
{
    // Each image starts at its negated viewPos in paper coordinates. The values are widened first,
    // so negating INT32_MIN cannot overflow.
    const int64_t mx = -int64_t(md.viewPos.x), my = -int64_t(md.viewPos.y);
    const int64_t lx = -int64_t(ld.viewPos.x), ly = -int64_t(ld.viewPos.y);
    return overlapOf(mx, my, mx + md.maskTC->imageSize.x, my + md.maskTC->imageSize.y, lx, ly,
                     lx + ld.imageTC->imageSize.x, ly + ld.imageTC->imageSize.y);
}

}  // namespace

bool CMaskData::canCopyTo(const CLayerData& ld) const
{
    // Makes the same checks as copyTo, short of the allocation and commit failures that can occur
    // during the copy.
    return ld.imageTC && ld.imageTC->isEnable() && hasMask() && !maskLayerOverlap(*this, ld).empty();
}

bool CMaskData::copyTo(CLayerData& ld) const
{
    CBlockVMTC* img = ld.imageTC;
    if (!img || !img->isEnable()) return false;
    // The alpha is cleared before the mask checks, so the layer ends up fully transparent even
    // when copyTo then answers false.
    img->setAlphaAll(0);
    if (!hasMask()) return false;
    const int64_t mx = -int64_t(viewPos.x), my = -int64_t(viewPos.y);
    const int64_t lx = -int64_t(ld.viewPos.x), ly = -int64_t(ld.viewPos.y);
    const Overlap o = maskLayerOverlap(*this, ld);
    if (o.empty()) return false;
    // One buffer, sized to the overlap width, is reused for every row.
    std::vector<uint8_t> row(size_t(o.x1 - o.x0));
    CCommitFailureWatch watch;
    blockImage::CommitWarningScope scope;
    // Paper row y maps to mask row y - my and to layer row y - ly. For example, a mask viewPos.y
    // of 10 gives my = -10, so paper row 0 reads mask row 10.
    for (int32_t y = o.y0; y < o.y1; ++y) {
        maskTC->getLine(int32_t(o.x0 - mx), int32_t(y - my), row.data(), int32_t(row.size()));
        img->copyLine(int32_t(o.x0 - lx), int32_t(y - ly), 3, row.data(), int32_t(row.size()));
    }
    // A commit failure anywhere in the loop is reported as false; the rows already written stay in
    // place.
    return !watch.failed();
}

bool CMaskData::effectTo(TMTC* tc) const
{
    // A mask without pixels restricts nothing, so the image is left as it is and the call
    // succeeds.
    if (!hasMask()) return true;
    if (!tc || !tc->isEnable()) return false;
    const int64_t mx = -int64_t(viewPos.x), my = -int64_t(viewPos.y);
    // The target image occupies the paper rectangle from (0, 0) to its width and height.
    const Overlap o = overlapOf(mx, my, mx + maskTC->imageSize.x, my + maskTC->imageSize.y, 0, 0, tc->m_dwWidth,
                                tc->m_dwHeight);
    if (o.empty()) return true;
    std::vector<uint8_t> row(size_t(o.x1 - o.x0));
    for (int32_t y = o.y0; y < o.y1; ++y) {
        maskTC->getLine(int32_t(o.x0 - mx), int32_t(y - my), row.data(), int32_t(row.size()));
        psBGRA p = tc->seekBGRA(o.x0, y);
        // Each alpha is scaled by the mask value: 255 keeps it, 0 clears it. Pixels of tc outside
        // the mask image are not touched.
        for (size_t i = 0; i < row.size(); ++i) p[i].A = stdPaint::mul255(p[i].A, row[i]);
    }
    return true;
}

// ---- queries ----

int64_t CMaskData::calcMemSize() const { return hasMask() ? maskTC->getImageDataBytes() : 0; }

void CMaskData::getMaskRect(sRect& r) const
{
    if (!hasMask()) {
        r = sRect{};
        return;
    }
    // Example: viewPos (10, 5) with a 100 x 50 image gives (-10, -5) to (90, 45).
    r.x0 = -viewPos.x;
    r.y0 = -viewPos.y;
    r.x1 = maskTC->imageSize.x - viewPos.x;
    r.y1 = maskTC->imageSize.y - viewPos.y;
}

bool CMaskData::getMaskEnbRect(sRect& r) const
{
    // findRect works in mask pixels; offsetting by -viewPos converts the result to paper
    // coordinates.
    if (!hasMask() || !maskTC->findRect(r)) return false;
    exUtils::offsetRect(r, -viewPos.x, -viewPos.y);
    return true;
}

bool CMaskData::getMaskEnbBlkRect(sRect& r) const
{
    // The block-rounded bounds are clipped to the image before they are converted to paper
    // coordinates.
    if (!hasMask() || !maskTC->findBlockRect(r) || !maskTC->clipping(r)) return false;
    exUtils::offsetRect(r, -viewPos.x, -viewPos.y);
    return true;
}

int32_t CMaskData::getMaskValue(int32_t x, int32_t y) const
{
    if (!hasMask()) return -1;
    // Adding viewPos to the paper point gives the mask point, computed in 64 bits so edge values
    // cannot wrap.
    const int64_t mx = int64_t(x) + viewPos.x, my = int64_t(y) + viewPos.y;
    // -1 marks a point outside the image, which keeps it distinct from a stored 0.
    if (mx < 0 || my < 0 || mx >= maskTC->imageSize.x || my >= maskTC->imageSize.y) return -1;
    return int32_t(maskTC->getColor(int32_t(mx), int32_t(my)));
}

uint32_t CMaskData::effectMask(int32_t x, int32_t y, uint32_t a) const
{
    // Unlike getMaskValue, these coordinates are mask pixels, not paper pixels.
    if (!hasMask() || !exUtils::pointInSize(x, y, maskTC->imageSize.x, maskTC->imageSize.y)) return 0;
    return effectMaskNC(x, y, a);
}

uint32_t CMaskData::effectMaskNC(int32_t x, int32_t y, uint32_t a) const
{
    // Callers must check hasMask and the bounds first, as effectMask does.
    return stdPaint::mul255(a, maskTC->getColor(x, y));
}

// ---- preview ----

sSize CMaskData::previewSizeFor(int32_t pw, int32_t ph, int32_t w, int32_t h)
{
    // Any non-positive side gives 0 x 0, which makePreview treats as failure.
    if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return sSize{0, 0};
    // The longer paper side fills the box and the other side scales in proportion, keeping at
    // least 1. Examples: a 200 x 100 paper in a 40 x 40 box gives 40 x 20, and a 1 x 1000 paper
    // gives 1 x 40.
    if (pw <= ph) return sSize{int32_t(std::max<int64_t>(1, int64_t(pw) * h / ph)), h};
    return sSize{w, int32_t(std::max<int64_t>(1, int64_t(ph) * w / pw))};
}

bool CMaskData::makePreview(int32_t pw, int32_t ph)
{
    // Uses the square edge that the mask list sets.
    const int32_t s = listPreview::getMaskPreviewSize();
    return makePreview(pw, ph, s, s);
}

bool CMaskData::makePreview(int32_t pw, int32_t ph, int32_t w, int32_t h)
{
    const sSize sz = previewSizeFor(pw, ph, w, h);
    if (sz.x <= 0) return false;
    // Recreates a preview lost to an earlier failed allocation before resizing it.
    if (!previewTC) previewTC.reset(new (std::nothrow) TTC(1, 1));
    if (!previewTC || !previewTC->Resize(sz.x, sz.y)) return false;
    // The preview is drawn after the resize because updatePreview fills the whole preview.
    updatePreview(pw, ph);
    return true;
}

void CMaskData::updatePreview(int32_t pw, int32_t ph)
{
    if (!previewTC || !previewTC->isEnable() || pw <= 0 || ph <= 0) return;
    // Where the paper lies outside the mask image the mask is 0: start from
    // that, so no earlier picture shows through after the mask moved.
    if (!hasMask()) {
        previewTC->fillAll(0);
        return;
    }
    // The preview is filled with a fixed value first. makePreviewImg then draws the paper's area
    // into it: the source box starts at viewPos in mask pixels and is pw x ph.
    previewTC->fillAll(0xFF000000u);
    maskTC->makePreviewImg(previewTC.get(), exUtils::sizeToBox(previewTC->m_size),
                           sBox{{{viewPos.x, viewPos.y, pw, ph}}});
}
