/*
 * Manages the ordered list of masks of one paper, owning each entry as a raw pointer. Asking for
 * the index just past the end appends an empty slot, and removeAt keeps at least one entry.
 * Selections arrive as channels; combine merges them with an existing mask (new, add, subtract or
 * intersect), createMask runs it under a commit-failure watch, and the result is then inserted or
 * swapped in. Most swaps return the displaced mask through an out-parameter, and the caller then
 * owns it. Mask rectangles are united in 64-bit paper coordinates, so images may reach beyond the
 * paper. Further parts crop masks to the paper or extend them over it, draw previews, trace
 * marching ants and rescale the whole list.
 */
#include "document/mask_mngr.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "document/commit_failure_watch.h"
#include "document/list_preview.h"
#include "document/mask_scale.h"
#include "platform/cursor.h"
#include "raster/ex_utils.h"
#include "raster/std_paint.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// A rectangle in paper coordinates formed in 64 bits: mask offsets and the
// offsets of a source channel may come from files.
struct Rect64 {
    // Half-open bounds in paper pixels.
    int64_t x0, y0, x1, y1;
    int64_t w() const { return x1 - x0; }
    int64_t h() const { return y1 - y0; }
};

// Returns the bounding box of both rectangles, not their intersection; for example, x 0..100 and x
// 80..150 give x 0..150.
Rect64 unite(const Rect64& a, const Rect64& b)
{
    return Rect64{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The mask image's rectangle in paper coordinates; md must have pixels.
Rect64 rectOf(const CMaskData* md)
{
    const int64_t x0 = -int64_t(md->viewPos.x), y0 = -int64_t(md->viewPos.y);
    return Rect64{x0, y0, x0 + md->maskTC->imageSize.x, y0 + md->maskTC->imageSize.y};
}

bool fitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// A blit position: far positions are kept far (nothing overlaps there)
// without wrapping in the clipping arithmetic.
int32_t blitPos(int64_t v) { return int32_t(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); }

TPoint blitPoint(int64_t x, int64_t y) { return TPoint{blitPos(x), blitPos(y)}; }

// A box covering a whole image, used to copy it entire.
sBox wholeBox(const CBlockVCH& img) { return sBox{{{0, 0, img.imageSize.x, img.imageSize.y}}}; }

// Add: in combine, *d already holds the new selection and v is the old mask value, and the larger
// of the two is kept.
void putMax(uint8_t* d, uint32_t v) { *d = std::max<uint8_t>(*d, uint8_t(v)); }

// Intersect: combines the new selection with the old mask value through stdPaint::mulDiv255, using
// only the low 8 bits of v.
void putProduct(uint8_t* d, uint32_t v) { *d = uint8_t(stdPaint::mulDiv255(*d, v & 255)); }

// The subtraction in one put: 255 - max(source, 255 - mask) = min(255 - source, mask).
void putSubtract(uint8_t* d, uint32_t v) { *d = std::min<uint8_t>(uint8_t(255 - *d), uint8_t(v)); }

// A mask with image img placed at viewPos -(x0, y0); nullptr when the
// position does not fit.
CMaskData* newMaskWith(int32_t idx, std::unique_ptr<CBlockVCH> img, int64_t vx, int64_t vy)
{
    // A viewPos outside int32 cannot be stored, so the image is dropped together with img and null
    // is returned.
    if (!img || !fitsInt32(vx) || !fitsInt32(vy)) return nullptr;
    // The new mask takes a fresh id, and its 1 x 1 preview is left for the caller to redraw.
    CMaskData* md = new (std::nothrow) CMaskData(idx);
    if (!md) return nullptr;
    md->maskTC = std::move(img);
    md->viewPos = TPoint{int32_t(vx), int32_t(vy)};
    return md;
}

}  // namespace

// ---- construction ----

CMaskMngr::CMaskMngr(IMaskOwner* obj, int32_t cap) : ownerObj(obj)
{
    // Room is reserved for 0 to 1024 entries up front; the list can still grow past that.
    m_list.reserve(size_t(std::clamp(cap, 0, 1024)));
    totalNum = 0;
    // The list is empty here, so index 0 equals the count and an empty slot is appended.
    setCurIndex(0);
    // Moves the counter from 0 to 1, so the first slot's title ends in 1.
    setDefaultCaption(0, 1);
    // -1 means the ants belong to no mask yet.
    idxAnts = -1;
    // The ants draw into the owner's view when there is an owner.
    curAnts = std::make_unique<CAntPoints>(obj ? obj->getAntView() : nullptr, kAntPattern);
}

CMaskMngr::~CMaskMngr()
{
    // The manager owns every entry.
    for (CMaskData* md : m_list) delete md;
}

// Without an owner, the paper counts as 0 x 0.
sSize CMaskMngr::paperSize() const { return ownerObj ? ownerObj->getPaperSize() : sSize{0, 0}; }

std::string CMaskMngr::defaultTitle() const
{
    // The caption resource followed by the running counter; for example, a counter of 3 appends
    // "3".
    return zbRes::loadString(zbStr::S_MASK_CAPTION) + std::to_string(totalNum);
}

// Returns the previous value so that a caller can restore it.
int32_t CMaskMngr::resetTotalNum(int32_t n)
{
    const int32_t old = totalNum;
    totalNum = n;
    return old;
}

// An invalid idx leaves the counter unchanged. Otherwise the counter moves by d before the title
// is formed, so the title shows the advanced count.
void CMaskMngr::setDefaultCaption(int32_t idx, int32_t d)
{
    if (!chkIndex(idx)) return;
    totalNum += d;
    m_list[size_t(idx)]->title = defaultTitle();
}

// An idx equal to the count appends an empty slot first. An out-of-range idx, or a failed
// allocation, keeps the current index, which is what is returned.
int32_t CMaskMngr::setCurIndex(int32_t idx)
{
    if (idx == getMaskCount()) {
        CMaskData* md = new (std::nothrow) CMaskData(idx);
        if (md) m_list.push_back(md);
    }
    if (chkIndex(idx)) curIndex = idx;
    return curIndex;
}

// Pulls curIndex back into range after removals; it ends up -1 only when the list is empty.
void CMaskMngr::chkCurIndex()
{
    if (curIndex >= getMaskCount()) curIndex = getMaskCount() - 1;
    if (curIndex < 0 && !m_list.empty()) curIndex = 0;
}

void CMaskMngr::renumberIndex()
{
    // Keeps each mask's index equal to its position, which inserts, moves and removals all
    // require.
    for (size_t i = 0; i < m_list.size(); ++i) m_list[i]->__setIndex(int32_t(i));
}

// ---- queries ----

int32_t CMaskMngr::findLastIndexMaskImage() const
{
    // Scans from the end and returns the highest index that has pixels, or -1.
    for (int32_t i = getMaxIndex(); i >= 0; --i)
        if (m_list[size_t(i)]->hasMask()) return i;
    return -1;
}

bool CMaskMngr::hasExtendSize(int32_t idx) const
{
    const CMaskData* md = getMask(resolveIndex(idx));
    if (!md || !md->hasMask()) return false;
    const sSize ps = paperSize();
    // True when either side is larger than the paper's, even if the other side is smaller.
    return md->maskTC->imageSize.x > ps.x || md->maskTC->imageSize.y > ps.y;
}

int64_t CMaskMngr::calcMemSize() const
{
    int64_t sum = 0;
    // Empty slots contribute 0.
    for (const CMaskData* md : m_list) sum += md->calcMemSize();
    return sum;
}

// Answers whether the mask lies wholly within the paper; for a mask with pixels, r is filled
// either way.
bool CMaskMngr::getMaskRect(const CMaskData* md, sRect& r) const
{
    if (!md || !md->hasMask()) return false;
    md->getMaskRect(r);
    const sSize ps = paperSize();
    return r.x0 >= 0 && r.y0 >= 0 && r.x1 <= ps.x && r.y1 <= ps.y;
}

// ar is widened, not reset, so the caller must seed it. Only masks with pixels count toward the
// returned number.
int32_t CMaskMngr::findMaxRect(sRect& ar) const
{
    int32_t n = 0;
    for (const CMaskData* md : m_list) {
        if (!md->hasMask()) continue;
        sRect r{};
        md->getMaskRect(r);
        ar.x0 = std::min(ar.x0, r.x0);
        ar.y0 = std::min(ar.y0, r.y0);
        ar.x1 = std::max(ar.x1, r.x1);
        ar.y1 = std::max(ar.y1, r.y1);
        ++n;
    }
    return n;
}

// ---- plain list operations ----

bool CMaskMngr::holds(const CMaskData* md) const { return std::find(m_list.begin(), m_list.end(), md) != m_list.end(); }

// idx may equal the count, which appends. Indices are not renumbered here.
int32_t CMaskMngr::insertAt(int32_t idx, CMaskData* md)
{
    // A mask already in the list would be owned twice.
    if (!md || idx < 0 || idx > getMaskCount() || holds(md)) return -1;
    m_list.insert(m_list.begin() + idx, md);
    return idx;
}

// An out-of-range idx appends md and returns null, and a refused md also gives null. A valid idx
// returns the displaced mask, which the caller then owns.
CMaskData* CMaskMngr::replaceAt(int32_t idx, CMaskData* md)
{
    if (!md || holds(md)) return nullptr;
    if (!chkIndex(idx)) {
        m_list.push_back(md);
        return nullptr;
    }
    CMaskData* old = m_list[size_t(idx)];
    m_list[size_t(idx)] = md;
    return old;
}

CMaskData* CMaskMngr::removeAt(int32_t idx)
{
    // The last entry stays: the list is never empty.
    if (!chkIndex(idx) || getMaskCount() <= 1) return nullptr;
    CMaskData* md = m_list[size_t(idx)];
    m_list.erase(m_list.begin() + idx);
    // curIndex may point past the end after the erase.
    chkCurIndex();
    return md;
}

bool CMaskMngr::deleteAt(int32_t idx)
{
    // removeAt refuses the last entry, so for it this returns false and nothing is deleted.
    CMaskData* md = removeAt(idx);
    delete md;
    return md != nullptr;
}

// Unlike removeAt, this leaves the list empty with curIndex at -1; setCurIndex(0) adds a slot
// again.
int32_t CMaskMngr::deleteAll()
{
    const int32_t n = getMaskCount();
    for (CMaskData* md : m_list) delete md;
    m_list.clear();
    chkCurIndex();
    // The ants' index would otherwise refer to a mask that no longer exists.
    idxAnts = -1;
    return n;
}

// ---- masks in the list ----

int32_t CMaskMngr::insertMask(int32_t idx)
{
    // md may be null after a failed allocation. insertAt refuses null, and deleting null does
    // nothing.
    const int32_t i = resolveIndex(idx);
    CMaskData* md = new (std::nothrow) CMaskData(i);
    const int32_t pos = insertAt(i, md);
    if (pos < 0) {
        delete md;
        return -1;
    }
    // A new empty mask advances the counter and takes the default title.
    setDefaultCaption(pos, 1);
    renumberIndex();
    return pos;
}

int32_t CMaskMngr::insertMask(int32_t idx, CMaskData* md)
{
    // On success the list owns md; on -1 the caller keeps it.
    const int32_t pos = insertAt(resolveIndex(idx), md);
    if (pos >= 0) renumberIndex();
    return pos;
}

int32_t CMaskMngr::duplicateMask(int32_t idx)
{
    const int32_t i = resolveIndex(idx);
    const CMaskData* src = getMask(i);
    if (!src) return -1;
    CMaskData* copy = new (std::nothrow) CMaskData(src);
    // A copy that lost pixels its source had is discarded rather than inserted as an empty slot.
    // The copy goes in before the source, which moves down one place.
    if (!copy || (src->hasMask() && !copy->hasMask()) || insertAt(i, copy) < 0) {
        delete copy;
        return -1;
    }
    renumberIndex();
    return i;
}

// The mask is taken out and reinserted at dst in the shortened list; for example, moving 0 to 2 in
// [A, B, C] gives [B, C, A].
int32_t CMaskMngr::moveMask(int32_t dst, int32_t src)
{
    if (!chkIndex(dst) || !chkIndex(src) || dst == src) return -1;
    CMaskData* md = m_list[size_t(src)];
    m_list.erase(m_list.begin() + src);
    m_list.insert(m_list.begin() + dst, md);
    renumberIndex();
    return dst;
}

// ---- combination ----

CMaskData* CMaskMngr::createMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs,
                                 eMaskAddType mat)
{
    // A block commit that failed anywhere during the combination voids the result, even when
    // combine returned a mask.
    CCommitFailureWatch watch;
    CMaskData* md = combine(idx, src, sz, ofs, mat);
    if (md && watch.failed()) {
        delete md;
        return nullptr;
    }
    // Only a result that is kept gets its preview drawn.
    if (md) updatePreview(md);
    return md;
}

CMaskData* CMaskMngr::combine(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs,
                              eMaskAddType mat)
{
    // sz is the source channel's size and ofs its viewPos, so the source starts at -ofs on the
    // paper.
    if (!src || !src->isEnable() || sz.x <= 0 || sz.y <= 0) return nullptr;
    const sBox srcBox{{{0, 0, sz.x, sz.y}}};
    // The source rectangle in paper coordinates.
    const Rect64 rs{-int64_t(ofs.x), -int64_t(ofs.y), int64_t(sz.x) - ofs.x, int64_t(sz.y) - ofs.y};
    // An out-of-range idx gives no existing mask, and then only matNew and matAdd can succeed.
    CMaskData* m = getMask(idx);
    const bool mHas = m && m->hasMask();

    CMaskData* md = nullptr;
    // Adding to a mask without pixels is the same as starting a new one: the source is copied
    // whole at its own offset.
    if (mat == matNew || (mat == matAdd && !mHas)) {
        std::unique_ptr<CBlockVCH> img = CMaskData::newImage(sz.x, sz.y);
        if (!img || !img->copy(src, TPoint{0, 0}, srcBox)) return nullptr;
        img->shrinkMemory();
        md = newMaskWith(idx, std::move(img), ofs.x, ofs.y);
    } else if (mat == matAdd || mat == matAnd) {
        if (!mHas) return nullptr;
        // Add and intersect build an image over the union of the source and the old mask; for
        // example, a source at x 0..100 and a mask at x 50..300 give an image 300 wide starting at
        // 0.
        const Rect64 rm = rectOf(m);
        const Rect64 u = unite(rs, rm);
        std::unique_ptr<CBlockVCH> img = CMaskData::newImage(u.w(), u.h());
        // The source is placed first at its offset inside the union; the old mask is then merged
        // over it using the put function.
        if (!img || !img->copy(src, blitPoint(rs.x0 - u.x0, rs.y0 - u.y0), srcBox)) return nullptr;
        const TPoint mPos = blitPoint(rm.x0 - u.x0, rm.y0 - u.y0);
        if (!img->copyArea(m->maskTC.get(), mPos, wholeBox(*m->maskTC), mat == matAdd ? putMax : putProduct))
            return nullptr;
        if (mat == matAnd) {
            // Nothing outside the old mask survives an intersection.
            img->fillOutside(sBox{{{mPos.x, mPos.y, m->maskTC->imageSize.x, m->maskTC->imageSize.y}}}, 0);
        }
        img->shrinkMemory();
        // The new viewPos is the negated top-left corner of the union.
        md = newMaskWith(idx, std::move(img), -u.x0, -u.y0);
    } else if (mat == matSub) {
        if (!mHas) return nullptr;
        // Subtraction keeps the old mask's rectangle and viewPos, and places the source relative
        // to it.
        const Rect64 rm = rectOf(m);
        std::unique_ptr<CBlockVCH> img = CMaskData::newImage(m->maskTC->imageSize.x, m->maskTC->imageSize.y);
        if (!img) return nullptr;
        // What lies outside the old mask is dropped. A source missing it
        // entirely gives no mask, so a replace changes nothing rather than
        // putting an equal copy (with a new id and an undo step) in its place.
        if (!img->copy(src, blitPoint(rs.x0 - rm.x0, rs.y0 - rm.y0), srcBox)) return nullptr;
        // Where the source does not reach, the blank image value leaves the old mask value
        // unchanged.
        if (!img->copyArea(m->maskTC.get(), TPoint{0, 0}, wholeBox(*m->maskTC), putSubtract)) return nullptr;
        img->shrinkMemory();
        md = newMaskWith(idx, std::move(img), m->viewPos.x, m->viewPos.y);
    }
    return md;
}

// Each of the four wrappers fixes the combination type.
CMaskData* CMaskMngr::createNewMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs)
{
    return createMask(idx, src, sz, ofs, matNew);
}

CMaskData* CMaskMngr::createAddMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs)
{
    return createMask(idx, src, sz, ofs, matAdd);
}

CMaskData* CMaskMngr::createSubMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs)
{
    return createMask(idx, src, sz, ofs, matSub);
}

CMaskData* CMaskMngr::createAndMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs)
{
    return createMask(idx, src, sz, ofs, matAnd);
}

int32_t CMaskMngr::insertMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs,
                              eMaskAddType mat)
{
    // The combined mask goes in at index i, and the mask it was combined with moves down one
    // place.
    const int32_t i = resolveIndex(idx);
    CMaskData* md = createMask(i, src, sz, ofs, mat);
    if (!md) return -1;
    const int32_t pos = insertAt(i, md);
    if (pos < 0) {
        delete md;
        return -1;
    }
    // Inserted as made: no default title, and the counter that numbers new
    // empty masks does not move.
    renumberIndex();
    return pos;
}

// old receives the displaced mask, or null when idx was out of range and md was appended; in the
// first case md takes the old title.
void CMaskMngr::putKeepingTitle(int32_t idx, CMaskData* md, CMaskData*& old)
{
    old = replaceAt(idx, md);
    if (old) md->title = old->title;
    renumberIndex();
}

bool CMaskMngr::replaceMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs,
                            CMaskData*& mask, eMaskAddType mat)
{
    // mask is cleared first, so a failure reports no displaced mask.
    mask = nullptr;
    if (!chkIndex(idx)) return false;
    CMaskData* md = createMask(idx, src, sz, ofs, mat);
    if (!md) return false;
    putKeepingTitle(idx, md, mask);
    // An add can grow the image past the paper, so it is cropped back to what the selection needs;
    // the intermediate mask displaced by that crop is deleted.
    if (mat == matAdd) shrinkSize(idx);
    return true;
}

bool CMaskMngr::deleteMask(int32_t idx, CMaskData*& md)
{
    md = nullptr;
    if (!chkIndex(idx)) return false;
    // Clearing puts a fresh empty slot in place with the same title; the old mask goes to md.
    CMaskData* slot = new (std::nothrow) CMaskData(idx);
    if (!slot) return false;
    putKeepingTitle(idx, slot, md);
    return true;
}

bool CMaskMngr::removeMask(int32_t idx, CMaskData*& md)
{
    // removeAt refuses the last entry, so this fails on a list of one.
    md = removeAt(idx);
    if (!md) return false;
    chkCurIndex();
    renumberIndex();
    return true;
}

bool CMaskMngr::replaceMask(int32_t idx, CMaskData*& md)
{
    // On success md holds the displaced mask. On failure md is unchanged and still belongs to the
    // caller.
    if (!md || !chkIndex(idx) || holds(md)) return false;
    md = replaceAt(idx, md);
    chkCurIndex();
    renumberIndex();
    return true;
}

bool CMaskMngr::copyMask(int32_t dst, int32_t src, CMaskData*& md)
{
    md = nullptr;
    const CMaskData* s = getMask(src);
    if (!s || !chkIndex(dst)) return false;
    CMaskData* copy = new (std::nothrow) CMaskData(s);
    // A copy missing pixels that the source had is discarded.
    if (!copy || (s->hasMask() && !copy->hasMask())) {
        delete copy;
        return false;
    }
    // The copy carries the source's title; bindMask restores the destination's title afterwards.
    md = replaceAt(dst, copy);
    renumberIndex();
    return true;
}

bool CMaskMngr::bindMask(int32_t dst, int32_t src, CMaskData*& md, eMaskAddType mat)
{
    md = nullptr;
    const CMaskData* s = getMask(src);
    if (!s || !s->hasMask() || !chkIndex(dst)) return false;
    // When both masks have pixels, the source mask is rendered into a temporary channel of its own
    // size and combined at its viewPos like a new selection.
    if (mat != matNew && getMask(dst)->hasMask()) {
        TChannel ch;
        const sSize sz = s->maskTC->imageSize;
        if (!ch.Resize(sz.x, sz.y) || !s->maskTC->copyTo(&ch, 0, 0, false)) return false;
        CMaskData* nm = createMask(dst, &ch, sz, s->viewPos, mat);
        if (!nm) return false;
        putKeepingTitle(dst, nm, md);
        return true;
    }
    // Nothing to subtract from or intersect with.
    if (mat != matNew && mat != matAdd) return false;
    // A new mask, or an add onto an empty destination, copies the source but keeps the
    // destination's title.
    const std::string oldTitle = getMask(dst)->title;
    if (!copyMask(dst, src, md)) return false;
    getMask(dst)->title = oldTitle;
    return true;
}

// ---- size and inversion ----

bool CMaskMngr::invertMask(int32_t idx)
{
    CMaskData* md = getMask(idx);
    if (!md || !md->hasMask()) return false;
    // Works on the image alone; invertMaskEx covers the paper outside it.
    md->maskTC->FilterXor(255);
    md->maskTC->shrinkMemory();
    return true;
}

bool CMaskMngr::invertMaskEx(int32_t idx, CMaskData*& omd)
{
    omd = nullptr;
    CMaskData* md = getMask(idx);
    if (!md || !md->hasMask()) return false;
    const sSize ps = paperSize();
    const Rect64 rm = rectOf(md);
    // Inverting in place is right only when the mask covers the whole paper:
    // paper pixels outside the image are 0 and must become selected.
    if (rm.x0 <= 0 && rm.y0 <= 0 && rm.x1 >= ps.x && rm.y1 >= ps.y) return invertMask(idx);
    CMaskData* nmd = nullptr;
    // Otherwise the mask is first extended over the whole paper and the extended copy is inverted;
    // the original goes back to the caller in omd.
    if (!makeExtendMask(md, nmd)) return false;
    nmd->maskTC->FilterXor(255);
    nmd->maskTC->shrinkMemory();
    updatePreview(nmd);
    omd = replaceAt(idx, nmd);
    renumberIndex();
    return true;
}

bool CMaskMngr::makeExtendMask(const CMaskData* md, CMaskData*& nmd) const
{
    nmd = nullptr;
    if (!md || !md->hasMask()) return false;
    const sSize ps = paperSize();
    const Rect64 rm = rectOf(md);
    // The new image spans the union of the mask and the paper. For example, a mask at x -10..50 on
    // a paper 100 wide gives x -10..100: 110 wide, with viewPos.x 10.
    const Rect64 u = unite(rm, Rect64{0, 0, ps.x, ps.y});
    CCommitFailureWatch watch;
    std::unique_ptr<CBlockVCH> img = CMaskData::newImage(u.w(), u.h());
    // Only the old image is copied in; the rest stays blank, that is, unselected.
    if (!img || !img->copyArea(md->maskTC.get(), blitPoint(rm.x0 - u.x0, rm.y0 - u.y0), wholeBox(*md->maskTC)))
        return false;
    if (watch.failed()) return false;
    // The extended mask keeps the old index but gets a new id.
    nmd = newMaskWith(md->index, std::move(img), -u.x0, -u.y0);
    if (!nmd) return false;
    nmd->title = md->title;
    return true;
}

bool CMaskMngr::putCutOf(int32_t idx, const CMaskData* m, const sBox& area, CMaskData*& md)
{
    CCommitFailureWatch watch;
    // area is given in mask pixels; a failure during the copy shows up through the watch.
    std::unique_ptr<CBlockVCH> img = CMaskData::newImage(area.w, area.h);
    if (!img) return false;
    img->copyArea(m->maskTC.get(), TPoint{0, 0}, area);
    if (watch.failed()) return false;
    img->shrinkMemory();
    // The paper keeps its place over the cut: it stays at viewPos - area.
    CMaskData* nmd =
        newMaskWith(m->index, std::move(img), int64_t(m->viewPos.x) - area.x, int64_t(m->viewPos.y) - area.y);
    // For example, viewPos.x 30 with area.x 30 leaves viewPos.x 0, so the paper's left edge lies
    // at the cut's left edge.
    if (!nmd) return false;
    updatePreview(nmd);
    putKeepingTitle(idx, nmd, md);
    return true;
}

CMaskData* CMaskMngr::maskReachingOutside(int32_t idx) const
{
    // Only masks with pixels whose rectangle leaves the paper qualify; the others need no
    // cropping.
    CMaskData* m = getMask(idx);
    sRect r{};
    return m && m->hasMask() && !getMaskRect(m, r) ? m : nullptr;
}

bool CMaskMngr::cutOutside(int32_t idx, CMaskData*& md)
{
    md = nullptr;
    const CMaskData* m = maskReachingOutside(idx);
    if (!m) return false;
    const sSize ps = paperSize();
    // Paper pixel (x, y) is mask pixel (x + viewPos.x, y + viewPos.y).
    return putCutOf(idx, m, sBox{{{m->viewPos.x, m->viewPos.y, ps.x, ps.y}}}, md);
}

bool CMaskMngr::cutOutside(int32_t idx)
{
    CMaskData* md = nullptr;
    const bool ok = cutOutside(idx, md);
    // The displaced mask is not needed here and is freed.
    delete md;
    return ok;
}

bool CMaskMngr::shrinkSize(int32_t idx, CMaskData*& md)
{
    md = nullptr;
    const CMaskData* m = maskReachingOutside(idx);
    if (!m) return false;
    sRect b{};
    // When there are no non-zero pixels, the crop falls back to the paper's area.
    if (!m->maskTC->findRect(b)) return cutOutside(idx, md);
    const sSize ps = paperSize();
    // The cut starts at the non-zero bounds but is at least paper-sized on each side; for example,
    // bounds 20 wide on a paper 100 wide give a cut 100 wide.
    const int32_t w = std::max(b.x1 - b.x0, ps.x), h = std::max(b.y1 - b.y0, ps.y);
    return putCutOf(idx, m, sBox{{{b.x0, b.y0, w, h}}}, md);
}

bool CMaskMngr::shrinkSize(int32_t idx)
{
    CMaskData* md = nullptr;
    const bool ok = shrinkSize(idx, md);
    delete md;
    return ok;
}

// ---- previews ----

void CMaskMngr::updatePreview(CMaskData* md)
{
    // Fits the preview to the current paper within the mask list's square edge.
    if (!md) return;
    const sSize ps = paperSize();
    const int32_t s = listPreview::getMaskPreviewSize();
    md->makePreview(ps.x, ps.y, s, s);
}

// getActiveMask may return null, which the overload ignores.
void CMaskMngr::updatePreview() { updatePreview(getActiveMask()); }

void CMaskMngr::updatePreviewAll()
{
    for (CMaskData* md : m_list) updatePreview(md);
}

// ---- marching ants ----

bool CMaskMngr::createAnts(const sSize& sz, int32_t idx)
{
    const int32_t i = resolveIndex(idx);
    const CMaskData* md = getMask(i);
    if (!md) return false;
    // A mask without pixels has no ants, so any existing ants are removed.
    if (!md->hasMask()) {
        deleteAnts();
        return false;
    }
    TChannel ch;
    if (!ch.Resize(sz.x, sz.y)) {
        curAnts->clear();
        return false;
    }
    // Cleared first so that paper pixels outside the mask image read as 0.
    ch.PixelFill(0);
    // Copies the paper's area of the mask: it starts at viewPos in mask pixels and is sz wide and
    // high.
    if (!md->maskTC->copyTo(&ch, TPoint{0, 0}, sBox{{{md->viewPos.x, md->viewPos.y, sz.x, sz.y}}}, true)) {
        curAnts->clear();
        return false;
    }
    if (!curAnts->findEdge(&ch, false)) {
        curAnts->clear();
        return false;
    }
    // Records which mask the ants belong to.
    idxAnts = i;
    return true;
}

// Unlike createAnts, this traces the whole mask image instead of the paper's area, and places the
// result with an offset.
bool CMaskMngr::createAntsEx(int32_t idx)
{
    const int32_t i = resolveIndex(idx);
    const CMaskData* md = getMask(i);
    if (!md) return false;
    if (!md->hasMask()) {
        deleteAnts();
        return false;
    }
    TChannel ch;
    if (!ch.Resize(md->maskTC->imageSize.x, md->maskTC->imageSize.y)) {
        curAnts->clear();
        return false;
    }
    ch.PixelFill(0);
    if (!md->maskTC->copyTo(&ch, 0, 0, true) || !curAnts->findEdge(&ch, false)) {
        curAnts->clear();
        return false;
    }
    // The points stay in mask pixels; mask pixel (x, y) is paper pixel
    // (x, y) - viewPos, which the ants' offset says.
    curAnts->viewOfs = TPoint{blitPos(-int64_t(md->viewPos.x)), blitPos(-int64_t(md->viewPos.y))};
    idxAnts = i;
    return true;
}

bool CMaskMngr::deleteAnts()
{
    // Reports whether ants existed before they were cleared.
    const bool had = hasAnts();
    curAnts->clear();
    return had;
}

// Overwrites the offset that createAntsEx set.
void CMaskMngr::setAntsOfs(const TPoint& ofs) { curAnts->viewOfs = ofs; }

void CMaskMngr::getAntsOfs(TPoint& ofs) const { ofs = curAnts->viewOfs; }

bool CMaskMngr::showAnts(TMTC* dc, const sSize& sz) { return curAnts->showAnts(dc, sBox{{{0, 0, sz.x, sz.y}}}); }

// Advances the pattern only when ants exist, so the caller knows whether to redraw.
bool CMaskMngr::walkAnts()
{
    if (!hasAnts()) return false;
    curAnts->nextPattern();
    return true;
}

// ---- resolution ----

CMaskData* CMaskMngr::makeResizeMask(int32_t idx, const sSize& size, bool hq) const
{
    const CMaskData* m = getMask(idx);
    const sSize ps = paperSize();
    if (!m || ps.x <= 0 || ps.y <= 0 || size.x <= 0 || size.y <= 0) return nullptr;
    // The ratios are 16.16 fixed point, new paper size over old, rounded; for example, 200 over
    // 100 gives 131072.
    const int64_t rx = int64_t(std::nearbyint(static_cast<long double>(size.x) / ps.x * 65536.0L));
    const int64_t ry = int64_t(std::nearbyint(static_cast<long double>(size.y) / ps.y * 65536.0L));
    // An empty slot yields a new empty slot with the same index and title.
    if (!m->hasMask()) {
        CMaskData* slot = new (std::nothrow) CMaskData(m->index);
        if (slot) slot->title = m->title;
        return slot;
    }
    // A side scaled below one pixel keeps one.
    const int64_t w = std::max<int64_t>(1, (int64_t(m->maskTC->imageSize.x) * rx) >> 16);
    const int64_t h = std::max<int64_t>(1, (int64_t(m->maskTC->imageSize.y) * ry) >> 16);
    CCommitFailureWatch watch;
    std::unique_ptr<CBlockVCH> img = CMaskData::newImage(w, h);
    if (!img) return nullptr;
    // Both paths write into the preallocated w x h target.
    const bool ok = hq ? mask2::scaleMaskImage(m->maskTC.get(), img.get()) : m->maskTC->FilterSmallenHQ(img.get());
    if (!ok || watch.failed()) return nullptr;
    // viewPos scales by the same ratios; for example, viewPos.x 10 at a ratio of 131072 gives 20.
    CMaskData* md = newMaskWith(m->index, std::move(img), (int64_t(m->viewPos.x) * rx) >> 16,
                                (int64_t(m->viewPos.y) * ry) >> 16);
    if (!md) return nullptr;
    md->title = m->title;
    // The preview is fitted to the new paper size.
    md->makePreview(size.x, size.y);
    return md;
}

CMaskData* CMaskMngr::makeResizeMaskOld(int32_t idx, const sSize& size) const
{
    return makeResizeMask(idx, size, false);
}

CMaskData* CMaskMngr::makeResizeMaskHQ(int32_t idx, const sSize& size) const
{
    return makeResizeMask(idx, size, true);
}

bool CMaskMngr::changeResolution(const sSize& size, bool hq)
{
    exUtils::setWaitCursor();
    // Every mask is made before any is exchanged, so a failure changes nothing.
    std::vector<CMaskData*> made;
    made.reserve(m_list.size());
    for (int32_t i = 0; i < getMaskCount(); ++i) {
        CMaskData* md = makeResizeMask(i, size, hq);
        if (!md) {
            for (CMaskData* p : made) delete p;
            return false;
        }
        made.push_back(md);
    }
    // Every allocation succeeded, so the old masks are freed and replaced in place with their
    // positions unchanged.
    for (size_t i = 0; i < m_list.size(); ++i) {
        delete m_list[i];
        m_list[i] = made[i];
    }
    return true;
}

bool CMaskMngr::changeResolutionOld(const sSize& size) { return changeResolution(size, false); }

bool CMaskMngr::changeResolutionHQ(const sSize& size) { return changeResolution(size, true); }

CMaskMngr* CMaskMngr::makeResizeMaskMngr(const sSize& size, bool hq) const
{
    exUtils::setWaitCursor();
    std::unique_ptr<CMaskMngr> mngr(new (std::nothrow) CMaskMngr(ownerObj, 16));
    if (!mngr) return nullptr;
    // The constructor made one empty slot; clearing it leaves the new list holding only resized
    // masks.
    mngr->deleteAll();
    for (int32_t i = 0; i < getMaskCount(); ++i) {
        CMaskData* md = makeResizeMask(i, size, hq);
        // On failure, unique_ptr frees the partial manager, and its destructor frees the masks
        // already added.
        if (!md) return nullptr;
        mngr->m_list.push_back(md);
    }
    // The counter goes along, as the layer stack's does: masks inserted
    // after the change are numbered on, live as in a replay, which scales
    // the list in place.
    mngr->totalNum = totalNum;
    // The current index is copied and then brought into range.
    mngr->curIndex = curIndex;
    mngr->chkCurIndex();
    return mngr.release();
}

CMaskMngr* CMaskMngr::makeResizeMaskMngrOld(const sSize& size) const { return makeResizeMaskMngr(size, false); }

CMaskMngr* CMaskMngr::makeResizeMaskMngrHQ(const sSize& size) const { return makeResizeMaskMngr(size, true); }
