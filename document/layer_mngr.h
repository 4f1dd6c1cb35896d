// The layer stack of a paper: owned layers, index 0 at the bottom, with the
// current index, default captions, visibility operations, layer groups
// (a layer's members are the run directly above it with a deeper group level)
// and clipping groups (a clipped layer shows only where the layers below it,
// down to the first unclipped one, its base, have alpha).
//
// Rules of use:
// - The stack owns its layers. removeAt / extractAt / __replaceLayerData hand
//   a layer back to the caller; deleteAt and deleteAll free.
// - The stack holds at most limitNum (10000) layers; insertions beyond answer -1.
// - Group queries read groupAry, a copy of the levels: the `mk` argument
//   rebuilds it from the layers first (pass true unless the copy is current).
// - Index errors of queries answer -1, false or nullptr without a message;
//   the creating calls warn through zbConfig.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/layer_data.h"
#include "document/layer_undo_seam.h"
#include "document/undo_object.h"

class CLayerMngr : public CUndoObject {
public:
    static constexpr int32_t kLimitNum = 10000;

    int32_t limitNum = kLimitNum;
    int32_t curIndex = -1;
    sSize wholeSize{0, 0};
    sSize prevSize{0, 0};
    int32_t totalNum = 0;
    std::vector<uint8_t> groupAry;

    // limit: the list's initial capacity only.
    explicit CLayerMngr(int32_t limit);
    ~CLayerMngr() override;
    CLayerMngr(const CLayerMngr&) = delete;
    CLayerMngr& operator=(const CLayerMngr&) = delete;

    // ---- captions ----
    // "レイヤ" followed by totalNum + d.
    std::string makeDefaultCaption(int32_t d) const;
    std::string getNextCaption() const { return makeDefaultCaption(1); }
    void setDefaultCaption(int32_t idx, int32_t d);
    void copyCaption(int32_t dst, int32_t src);

    // ---- list ----
    int32_t getLayerCount() const { return int32_t(m_list.size()); }
    int32_t getMaxIndex() const { return getLayerCount() - 1; }
    bool chkIndex(int32_t idx) const { return idx >= 0 && idx < getLayerCount(); }
    bool canAddLayer() const { return getLayerCount() < limitNum; }
    CLayerData* getLayer(int32_t idx) const { return chkIndex(idx) ? m_list[size_t(idx)] : nullptr; }
    // Only a valid index is taken; answers the current index.
    int32_t setCurIndex(int32_t idx);
    // A current index at or beyond the count becomes count - 1.
    void chkCurIndex();
    void renumberIndex();
    // Takes a layer out without renumbering; nullptr for a bad index.
    CLayerData* extractAt(int32_t idx);
    // Takes a layer out, fixes the current index, renumbers.
    CLayerData* removeAt(int32_t idx);
    bool deleteAt(int32_t idx);
    int32_t deleteAll();
    // An index outside 0..count-1 appends; answers the position, -1 when the
    // stack is full or ld is nullptr. Does not renumber.
    int32_t insertAt(int32_t idx, CLayerData* ld);
    // Puts ld at idx, renumbers, answers the old layer (nullptr for a bad index).
    CLayerData* __replaceLayerData(int32_t idx, CLayerData* ld);
    // Exchanges layer idx0 with layer idx1 of mngr (which may be this stack).
    bool swapLayer(int32_t idx0, CLayerMngr* mngr, int32_t idx1, bool renum);
    bool copyLayer(int32_t dst, int32_t src);
    // dst clamped into 0..count-1; answers it, -1 when it equals src or src is bad.
    int32_t moveLayer(int32_t dst, int32_t src);
    void updatePreviewAll();
    bool resizeLayerPreview(int32_t idx);
    bool resizeLayerPreview(int32_t idx, int32_t w, int32_t h);

    // ---- creation ----
    int32_t addLayer(int32_t w, int32_t h, int lm, bool undo, uint8_t trans, bool vis);
    int32_t addLayerAt(int32_t idx, int32_t w, int32_t h, int lm, bool undo, uint8_t trans, bool vis);
    int32_t insertLayer(int32_t idx, int32_t w, int32_t h, int lm, bool undo, uint8_t trans, bool vis);
    // Inserts an existing layer (the stack takes it); -1 with the warning for
    // a negative index, -1 when the stack is full (the layer stays the caller's).
    int32_t insertLayer(int32_t idx, CLayerData* ld);
    bool deleteLayer(int32_t idx);

    // ---- visibility ----
    int32_t getVisibleCount() const;
    int32_t getFirstVisIndex() const;
    // bk: ptr receives one entry per layer, 1 where visible; else ptr is freed.
    bool makeVisBackup(std::vector<uint8_t>& ptr, bool bk) const;
    void visFlip();
    void visAll(bool vis);
    bool visOnly(int32_t idx);
    // cnt layers from idx (cut to the stack); answers how many were set.
    int32_t changeVis(int32_t idx, int32_t cnt, bool vis);

    // ---- groups ----
    bool makeGroupAry();
    int32_t getMaxGroupLevel();
    int32_t countGroupMember(int32_t idx, bool mk);
    int32_t findGroupParent(int32_t idx, int32_t& lvlmax, bool mk);
    int32_t findGroupVisibleParent(int32_t idx, bool mk);
    bool isTopParentVis(int32_t idx, bool mk);
    bool canGroupIn(int32_t idx, bool mk);
    bool canGroupOut(int32_t idx, bool mk);
    // Writes tbl[idx .. idx + cnt) back into the layers.
    bool changeGroupLevel(const std::vector<uint8_t>& tbl, int32_t idx, int32_t cnt);
    bool doGroup(int32_t idx, bool in, bool mk);
    int32_t modifyGroup(int32_t idx, int32_t cnt, int32_t d, bool mk);
    bool canMoveLayers(int32_t dst, int32_t src, int32_t cnt, bool mk);
    int32_t moveLayers(int32_t dst, int32_t src, int32_t cnt);
    bool canBindBelow(int32_t idx);

    // ---- clipping ----
    int32_t countClipMember(int32_t idx) const;
    int32_t getClipParent(int32_t idx) const;
    bool isUnderLayerClip(int32_t idx) const;
    bool isClippingLayer(int32_t idx) const { return isUnderLayerClip(idx); }
    bool isClippingGroup(int32_t idx) const;
    bool isClippingOfUpperLayer(int32_t idx) const;
    bool releaseClipGroup(int32_t idx);
    // A new layer: the base of idx's clipping group with every visible member
    // painted on it. The caller puts it in place. nullptr after the warning.
    CLayerData* bindClipGroup(int32_t idx);

    // ---- ids ----
    int32_t index2id(int32_t idx) const;
    int32_t findLayer(int32_t id) const;
    bool findLayer(int32_t id, int32_t& idx, CLayerData*& ld) const;

    // ---- merging ----
    // Merges layer src into layer dst (see the source for the steps). ver:
    // low word 0 mixes through tblLayerMix, 1..3 through the versioned mixer;
    // bit 0x20000 gives the merged layer all of dst's attributes (else title
    // and opacity). With undo the old dst object is left to the caller's undo
    // record, else freed. A clipped src (under an unclipped result) is painted
    // clipped whatever the version. False, the stack unchanged, for a bad
    // index or a mix version outside 0..3.
    bool bindLayer(int32_t dst, int32_t src, int32_t ver, bool undo);

    // ---- history ----
    bool hasUndoMngr() const;
    void freeUndoMngrAll();
    int64_t calcUndoMemSize() const;
    int64_t calcMemSize() const override;
    // A stack kept by an undo record lets go of its layers above idx (they
    // are back in the document) without freeing them.
    void takeOutLayersAbove(int32_t idx) override;
    // One document undo (redo) step of a layer record: idx receives the
    // layer's position, rect the record's rectangle, ut its update flags.
    bool doUndo(ILayerStackUndo* um, int32_t& idx, sRect& rect, udUpdateType& ut);
    bool doRedo(ILayerStackUndo* um, int32_t& idx, sRect& rect, udUpdateType& ut);

private:
    std::vector<CLayerData*> m_list;

    bool stepUndo(ILayerStackUndo* um, bool redo, int32_t& idx, sRect& rect, udUpdateType& ut);
    int32_t createAt(int32_t idx, int32_t w, int32_t h, int lm, bool undo, uint8_t trans, bool vis);
    int32_t levelAt(int32_t idx) const { return groupAry[size_t(idx)]; }
};
