// The mask list of a paper: its masks (selections) in order, the active one
// (curIndex) that limits painting and shows marching ants, the combination of
// a new selection with a mask (new, add, subtract, intersect), inversion,
// extension to the paper, cutting and shrinking, and the resampling of every
// mask for a new paper size.
//
// Rules of use:
// - The list owns its masks. Calls that hand a mask back (removeAt,
//   replaceAt, and the CMaskData*& out-parameters) give it to the caller;
//   insertAt and replaceAt take the mask they are given only when they
//   succeed (insertAt answers >= 0).
// - The list holds at least one entry: it starts with one empty slot,
//   setCurIndex(count) appends one, and the calls that take an entry out
//   refuse the last one. deleteAll alone empties it, for a document reader
//   that appends the stored masks next; setCurIndex(0) then gives a list
//   left empty its slot.
// - Paper sizes are read from the owner when a call needs them.
// - Operations that build a new mask change nothing when it cannot be made
//   (nullptr or false).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/mask_data.h"
#include "document/mask_owner.h"
#include "document/undo_object.h"
#include "raster/ant_points.h"
#include "raster/channel.h"
#include "raster/geometry.h"
#include "raster/mtc.h"

class CMaskMngr : public CUndoObject {
public:
    // The dash pattern of the mask outline.
    static constexpr uint8_t kAntPattern = 204;

    IMaskOwner* ownerObj;
    int32_t curIndex = -1;
    int32_t totalNum = 0;
    int32_t idxAnts = -1;
    std::unique_ptr<CAntPoints> curAnts;

    // One empty slot titled as the first default mask; capacity cap.
    CMaskMngr(IMaskOwner* obj, int32_t cap);
    ~CMaskMngr() override;
    CMaskMngr(const CMaskMngr&) = delete;
    CMaskMngr& operator=(const CMaskMngr&) = delete;

    // Answers the old value.
    int32_t resetTotalNum(int32_t n);
    // With an entry at idx: totalNum += d and the entry gets the default title.
    void setDefaultCaption(int32_t idx, int32_t d);

    bool chkIndex(int32_t idx) const { return idx >= 0 && idx < getMaskCount(); }
    // idx == count first appends an empty slot; a valid idx becomes current.
    int32_t setCurIndex(int32_t idx);
    void chkCurIndex();
    void renumberIndex();

    int32_t getMaskCount() const { return int32_t(m_list.size()); }
    int32_t getMaxIndex() const { return getMaskCount() - 1; }
    CMaskData* getMask(int32_t idx) const { return chkIndex(idx) ? m_list[size_t(idx)] : nullptr; }
    CMaskData* getActiveMask() const { return getMask(curIndex); }
    // An entry at idx (idx < 0: the active one, for the calls that say so).
    bool hasMask(int32_t idx) const { return chkIndex(idx); }
    bool hasActiveMask() const { return chkIndex(curIndex); }
    bool hasMask() const { return !m_list.empty(); }
    // Highest index whose entry has pixels; -1 when none.
    int32_t findLastIndexMaskImage() const;
    // The entry (idx < 0: the active one) has pixels and is wider or higher than the paper.
    bool hasExtendSize(int32_t idx) const;
    int64_t calcMemSize() const override;

    // md has pixels; r := its rectangle in paper coordinates; true only when
    // that lies wholly inside the paper.
    bool getMaskRect(const CMaskData* md, sRect& r) const;
    // Grows ar to the union of the rectangles of the entries with pixels;
    // answers how many there are.
    int32_t findMaxRect(sRect& ar) const;

    // ---- plain list operations ----
    // 0 <= idx < count inserts, idx == count appends, else -1 (md not taken,
    // as for a mask already in the list).
    int32_t insertAt(int32_t idx, CMaskData* md);
    // md put at a valid idx, the old entry answered; an invalid idx appends md
    // and answers nullptr. A mask already in the list is not taken (nullptr).
    CMaskData* replaceAt(int32_t idx, CMaskData* md);
    // Takes the entry out; nullptr for an invalid index or the last entry.
    CMaskData* removeAt(int32_t idx);
    bool deleteAt(int32_t idx);
    // Frees every entry; answers how many there were.
    int32_t deleteAll();

    // ---- masks in the list ----
    // A new empty slot with a default title at idx (the current index when
    // idx < 0); answers the index or -1.
    int32_t insertMask(int32_t idx);
    int32_t insertMask(int32_t idx, CMaskData* md);
    // A copy of the entry at idx (current when idx < 0) inserted before it.
    int32_t duplicateMask(int32_t idx);
    // Answers dst, or -1 when either index is invalid or they are equal.
    int32_t moveMask(int32_t dst, int32_t src);

    // ---- combination ----
    // A new mask from src (an 8-bit channel whose box (0, 0, sz) is used; its
    // pixel (x, y) covers paper pixel (x - ofs.x, y - ofs.y)) combined with
    // the entry at idx by mat, preview made. The caller owns it; nullptr when
    // it cannot be made.
    CMaskData* createMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs, eMaskAddType mat);
    CMaskData* createNewMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs);
    CMaskData* createAddMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs);
    CMaskData* createSubMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs);
    CMaskData* createAndMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs);
    // createMask, then inserted at idx; the title is left to the caller.
    int32_t insertMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs, eMaskAddType mat);
    // createMask, then put at idx with the old title; mask receives the old entry.
    bool replaceMask(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs, CMaskData*& mask,
                     eMaskAddType mat);

    // The entry at idx becomes an empty slot with the same title; md receives the old one.
    bool deleteMask(int32_t idx, CMaskData*& md);
    // The entry taken out into md (refused for the last entry).
    bool removeMask(int32_t idx, CMaskData*& md);
    // Exchanges the entry at idx with md.
    bool replaceMask(int32_t idx, CMaskData*& md);
    // A copy of entry src put at dst; md receives the old entry at dst.
    bool copyMask(int32_t dst, int32_t src, CMaskData*& md);
    // Mask src combined into mask dst by mat; md receives the old dst entry.
    bool bindMask(int32_t dst, int32_t src, CMaskData*& md, eMaskAddType mat);

    // ---- size and inversion ----
    // Every value XOR 255; false without pixels.
    bool invertMask(int32_t idx);
    // The same; a mask that does not cover the whole paper is first extended
    // over it and the inverted extension replaces it (omd receives the old
    // entry, else nullptr).
    bool invertMaskEx(int32_t idx, CMaskData*& omd);
    // nmd := a new mask over the union of md's rectangle and the paper.
    bool makeExtendMask(const CMaskData* md, CMaskData*& nmd) const;
    // A mask reaching outside the paper replaced by a paper-sized one.
    bool cutOutside(int32_t idx, CMaskData*& md);
    bool cutOutside(int32_t idx);
    // A mask reaching outside the paper cut down to its non-zero pixels,
    // never below the paper's size.
    bool shrinkSize(int32_t idx, CMaskData*& md);
    bool shrinkSize(int32_t idx);

    // ---- previews ----
    void updatePreview(CMaskData* md);
    void updatePreview();
    void updatePreviewAll();

    // ---- marching ants ----
    bool hasAnts() const { return curAnts && curAnts->hasPoint(); }
    // The outline of the paper's area of the mask (idx < 0: the active one)
    // at paper size sz.
    bool createAnts(const sSize& sz, int32_t idx);
    // The outline of the whole mask image, in the mask's own pixels, placed
    // on the paper by the ants' offset (minus the mask's viewPos).
    bool createAntsEx(int32_t idx);
    // Empties the outline; answers whether it held points.
    bool deleteAnts();
    // The ants' offset: where the outline's origin lies on the canvas.
    void setAntsOfs(const TPoint& ofs);
    void getAntsOfs(TPoint& ofs) const;
    bool showAnts(TMTC* dc, const sSize& sz);
    bool walkAnts();

    // ---- resolution ----
    // A new mask for the entry at idx scaled for a paper of the new size
    // (measured against the owner's current paper size); caller owns it.
    CMaskData* makeResizeMaskOld(int32_t idx, const sSize& size) const;
    CMaskData* makeResizeMaskHQ(int32_t idx, const sSize& size) const;
    // Every entry replaced by its scaled mask; nothing changes when one
    // cannot be made. Call before the paper takes the new size.
    bool changeResolutionOld(const sSize& size);
    bool changeResolutionHQ(const sSize& size);
    // A new list of the scaled masks, this one untouched; caller owns it.
    // It keeps this list's title counter.
    CMaskMngr* makeResizeMaskMngrOld(const sSize& size) const;
    CMaskMngr* makeResizeMaskMngrHQ(const sSize& size) const;

private:
    sSize paperSize() const;
    bool holds(const CMaskData* md) const;
    int32_t resolveIndex(int32_t idx) const { return idx < 0 ? curIndex : idx; }
    std::string defaultTitle() const;
    // Puts md at idx keeping the old title; old receives the old entry.
    void putKeepingTitle(int32_t idx, CMaskData* md, CMaskData*& old);
    // The entry at idx when it has pixels and reaches outside the paper.
    CMaskData* maskReachingOutside(int32_t idx) const;
    // The mask m cut to area (in its own pixels) put in place of entry idx.
    bool putCutOf(int32_t idx, const CMaskData* m, const sBox& area, CMaskData*& md);
    CMaskData* combine(int32_t idx, const TChannel* src, const sSize& sz, const TPoint& ofs, eMaskAddType mat);
    CMaskData* makeResizeMask(int32_t idx, const sSize& size, bool hq) const;
    bool changeResolution(const sSize& size, bool hq);
    CMaskMngr* makeResizeMaskMngr(const sSize& size, bool hq) const;

    std::vector<CMaskData*> m_list;
};
