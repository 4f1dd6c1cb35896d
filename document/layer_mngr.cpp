/*
 * Keeps an owned, ordered list of layers (index 0 at the bottom) and answers list, visibility,
 * group, clipping, id, merge and history questions about it. Group queries read groupAry, a copy
 * of each layer's level that makeGroupAry rebuilds, while clipping queries read each layer's
 * underLyrClip flag directly. Most changes to the list end with renumberIndex, which writes each
 * layer's position back into its index field; extractAt and insertAt leave that to their callers.
 * bindLayer builds a new layer sized to the union of two layers, swaps it in for dst and mixes src
 * into it, leaving src in the stack.
 */
#include "document/layer_mngr.h"

#include <algorithm>

#include "document/list_preview.h"
#include "platform/zb_config.h"
#include "raster/ex_utils.h"
#include "raster/std_paint.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

CLayerMngr::CLayerMngr(int32_t limit)
{
    // The limit only sizes the initial reservation, clamped into 0..kLimitNum; the real cap is
    // limitNum, checked by canAddLayer.
    m_list.reserve(size_t(std::clamp(limit, 0, kLimitNum)));
    // Thumbnails start square, with the list preview's edge on both sides; resizeLayerPreview(idx)
    // uses this size.
    const int32_t edge = listPreview::getLayerPreviewSize();
    prevSize = sSize{edge, edge};
}

// Frees every owned layer.
CLayerMngr::~CLayerMngr() { deleteAll(); }

// ---- captions ----

std::string CLayerMngr::makeDefaultCaption(int32_t d) const
{
    // The sum is taken in 64 bits so totalNum + d cannot overflow; with totalNum 3 and d 1 the
    // caption ends in "4".
    return zbRes::loadString(zbStr::S_LAYER_CAPTION) + std::to_string(int64_t(totalNum) + d);
}

void CLayerMngr::setDefaultCaption(int32_t idx, int32_t d)
{
    // The counter moves by d before the caption is made with d = 0, so the title shows the
    // advanced count; it moves even when idx is bad.
    totalNum += d;
    if (CLayerData* ld = getLayer(idx)) ld->title = makeDefaultCaption(0);
}

void CLayerMngr::copyCaption(int32_t dst, int32_t src)
{
    CLayerData* d = getLayer(dst);
    const CLayerData* s = getLayer(src);
    if (d && s) d->title = s->title;
}

// ---- list ----

int32_t CLayerMngr::setCurIndex(int32_t idx)
{
    if (chkIndex(idx)) curIndex = idx;
    return curIndex;
}

void CLayerMngr::chkCurIndex()
{
    // On an empty stack this sets curIndex to -1.
    if (curIndex >= getLayerCount()) curIndex = getLayerCount() - 1;
}

void CLayerMngr::renumberIndex()
{
    for (size_t i = 0; i < m_list.size(); ++i) m_list[i]->__setIndex(int32_t(i));
}

CLayerData* CLayerMngr::extractAt(int32_t idx)
{
    // Neither curIndex nor the layers' index fields are updated here; removeAt and the move
    // routines do that.
    if (!chkIndex(idx)) return nullptr;
    CLayerData* ld = m_list[size_t(idx)];
    m_list.erase(m_list.begin() + idx);
    return ld;
}

CLayerData* CLayerMngr::removeAt(int32_t idx)
{
    CLayerData* ld = extractAt(idx);
    if (!ld) return nullptr;
    chkCurIndex();
    renumberIndex();
    return ld;
}

bool CLayerMngr::deleteAt(int32_t idx)
{
    // Deleting nullptr does nothing, so a bad index just answers false.
    CLayerData* ld = removeAt(idx);
    delete ld;
    return ld != nullptr;
}

int32_t CLayerMngr::deleteAll()
{
    // The count is taken before the list is emptied so the caller learns how many layers were
    // freed.
    const int32_t n = getLayerCount();
    for (CLayerData* ld : m_list) delete ld;
    m_list.clear();
    curIndex = -1;
    return n;
}

int32_t CLayerMngr::insertAt(int32_t idx, CLayerData* ld)
{
    // Checked first, so a refused layer stays the caller's.
    if (!ld || !canAddLayer()) return -1;
    // Both a negative index and idx == count fail chkIndex, so both append.
    if (!chkIndex(idx)) idx = getLayerCount();
    m_list.insert(m_list.begin() + idx, ld);
    return idx;
}

CLayerData* CLayerMngr::__replaceLayerData(int32_t idx, CLayerData* ld)
{
    // The old layer is handed back, not freed; renumbering gives ld the position it now holds.
    if (!chkIndex(idx) || !ld) return nullptr;
    CLayerData* old = m_list[size_t(idx)];
    m_list[size_t(idx)] = ld;
    renumberIndex();
    return old;
}

bool CLayerMngr::swapLayer(int32_t idx0, CLayerMngr* mngr, int32_t idx1, bool renum)
{
    if (!mngr || !chkIndex(idx0) || !mngr->chkIndex(idx1)) return false;
    // Layers may move between two stacks here; without renum both keep stale index fields.
    std::swap(m_list[size_t(idx0)], mngr->m_list[size_t(idx1)]);
    if (renum) {
        renumberIndex();
        if (mngr != this) mngr->renumberIndex();
    }
    return true;
}

bool CLayerMngr::copyLayer(int32_t dst, int32_t src)
{
    CLayerData* d = getLayer(dst);
    const CLayerData* s = getLayer(src);
    return d && s && d->copy(*s);
}

int32_t CLayerMngr::moveLayer(int32_t dst, int32_t src)
{
    if (!chkIndex(src)) return -1;
    // Once src is taken out, count - 1 layers remain, so any clamped dst is a valid insert
    // position and the layer ends up exactly at dst; curIndex is not changed.
    dst = std::clamp(dst, 0, getMaxIndex());
    if (dst == src) return -1;
    CLayerData* ld = extractAt(src);
    m_list.insert(m_list.begin() + dst, ld);
    renumberIndex();
    return dst;
}

void CLayerMngr::updatePreviewAll()
{
    for (CLayerData* ld : m_list) ld->updatePreview();
}

bool CLayerMngr::resizeLayerPreview(int32_t idx) { return resizeLayerPreview(idx, prevSize.x, prevSize.y); }

bool CLayerMngr::resizeLayerPreview(int32_t idx, int32_t w, int32_t h)
{
    CLayerData* ld = getLayer(idx);
    return ld && ld->resizePreview(w, h);
}

// ---- creation ----

int32_t CLayerMngr::createAt(int32_t idx, int32_t w, int32_t h, int lm, bool undo, uint8_t trans, bool vis)
{
    // Unlike insertAt, a negative index is refused with a warning instead of appending.
    if (idx < 0) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_LAYER_BAD_INDEX));
        return -1;
    }
    // Checked before allocating, so insertAt below cannot refuse the layer.
    if (!canAddLayer()) return -1;
    auto* ld = new CLayerData(idx, undo);
    if (!ld->createLayer(w, h, lm)) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_LAYER_INIT_FAILED));
        delete ld;
        return -1;
    }
    ld->trans = trans;
    ld->visible = vis;
    // createLayer set viewSize to (w, h); the stack's paper size replaces it.
    ld->viewSize = wholeSize;
    const int32_t pos = insertAt(idx, ld);
    // A layer slid under a clipped layer joins that clipping group.
    if (const CLayerData* above = getLayer(pos + 1)) ld->underLyrClip = above->underLyrClip;
    // Only a stack that was empty gets a current layer here.
    if (curIndex == -1) curIndex = 0;
    renumberIndex();
    return pos;
}

int32_t CLayerMngr::addLayer(int32_t w, int32_t h, int lm, bool undo, uint8_t trans, bool vis)
{
    return createAt(getLayerCount(), w, h, lm, undo, trans, vis);
}

int32_t CLayerMngr::addLayerAt(int32_t idx, int32_t w, int32_t h, int lm, bool undo, uint8_t trans, bool vis)
{
    return createAt(idx, w, h, lm, undo, trans, vis);
}

int32_t CLayerMngr::insertLayer(int32_t idx, int32_t w, int32_t h, int lm, bool undo, uint8_t trans, bool vis)
{
    return createAt(idx, w, h, lm, undo, trans, vis);
}

int32_t CLayerMngr::insertLayer(int32_t idx, CLayerData* ld)
{
    if (idx < 0) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_LAYER_BAD_INDEX));
        return -1;
    }
    const int32_t pos = insertAt(idx, ld);
    if (pos < 0) return -1;
    if (curIndex == -1) curIndex = 0;
    renumberIndex();
    return pos;
}

bool CLayerMngr::deleteLayer(int32_t idx) { return deleteAt(idx); }

// ---- visibility ----

int32_t CLayerMngr::getVisibleCount() const
{
    return int32_t(std::count_if(m_list.begin(), m_list.end(), [](const CLayerData* ld) { return ld->visible; }));
}

int32_t CLayerMngr::getFirstVisIndex() const
{
    for (size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i]->visible) return int32_t(i);
    return -1;
}

bool CLayerMngr::makeVisBackup(std::vector<uint8_t>& ptr, bool bk) const
{
    ptr.clear();
    // Without bk the vector is emptied and its storage released; the answer is true either way.
    if (!bk) {
        ptr.shrink_to_fit();
        return true;
    }
    ptr.reserve(m_list.size());
    for (const CLayerData* ld : m_list) ptr.push_back(ld->visible ? 1 : 0);
    return true;
}

void CLayerMngr::visFlip()
{
    for (CLayerData* ld : m_list) ld->visible = !ld->visible;
}

void CLayerMngr::visAll(bool vis)
{
    for (CLayerData* ld : m_list) ld->visible = vis;
}

bool CLayerMngr::visOnly(int32_t idx)
{
    if (!chkIndex(idx)) return false;
    for (size_t i = 0; i < m_list.size(); ++i) m_list[i]->visible = int32_t(i) == idx;
    return true;
}

int32_t CLayerMngr::changeVis(int32_t idx, int32_t cnt, bool vis)
{
    if (!chkIndex(idx) || cnt <= 0) return 0;
    // The count is cut to the layers left; with 5 layers, idx 3 and cnt 10, two layers change.
    cnt = std::min(cnt, getLayerCount() - idx);
    for (int32_t i = 0; i < cnt; ++i) m_list[size_t(idx + i)]->visible = vis;
    return cnt;
}

// ---- groups ----

bool CLayerMngr::makeGroupAry()
{
    groupAry.resize(m_list.size());
    for (size_t i = 0; i < m_list.size(); ++i)
        groupAry[i] = uint8_t(std::clamp(m_list[i]->groupLevel, 0, CLayerData::kMaxGroupLevel));
    return true;
}

int32_t CLayerMngr::getMaxGroupLevel()
{
    // Reads the layers, not groupAry, so it needs no rebuild; an empty stack answers -1.
    if (m_list.empty()) return -1;
    int32_t m = 0;
    for (const CLayerData* ld : m_list) m = std::max(m, ld->groupLevel);
    return m;
}

int32_t CLayerMngr::countGroupMember(int32_t idx, bool mk)
{
    // A stale copy of another length is rebuilt rather than read past its end.
    if ((mk || groupAry.size() != m_list.size()) && !makeGroupAry()) return -1;
    if (!chkIndex(idx)) return -1;
    const int32_t lvl = levelAt(idx);
    // Members are the contiguous run above idx with a deeper level: levels [0,1,2,1,0] give idx 0
    // three members, stopping at index 4.
    int32_t i = idx + 1;
    while (i < getLayerCount() && levelAt(i) > lvl) ++i;
    return i - idx - 1;
}

int32_t CLayerMngr::findGroupParent(int32_t idx, int32_t& lvlmax, bool mk)
{
    if (mk || groupAry.size() != m_list.size()) makeGroupAry();
    lvlmax = 0;
    if (!chkIndex(idx)) return -1;
    const int32_t lvl = levelAt(idx);
    // The parent is the nearest layer below with a lower level; lvlmax is the deepest level from
    // just above it up to idx. For levels [0,1,2,1] and idx 3 the walk passes 2 and 1, stops at 0,
    // and lvlmax is 2.
    int32_t i = idx - 1;
    while (i >= 0 && levelAt(i) >= lvl) --i;
    for (int32_t k = i + 1; k <= idx; ++k) lvlmax = std::max(lvlmax, levelAt(k));
    // A top-level layer has no lower-level layer below, so the answer is -1.
    return i;
}

int32_t CLayerMngr::findGroupVisibleParent(int32_t idx, bool mk)
{
    int32_t lvlmax = 0;
    int32_t p = findGroupParent(idx, lvlmax, mk);
    while (p >= 0 && !m_list[size_t(p)]->visible) p = findGroupParent(p, lvlmax, false);
    return p;
}

bool CLayerMngr::isTopParentVis(int32_t idx, bool mk)
{
    // Index 0 and any top-level layer have no parent and answer false.
    if (idx < 1) return false;
    int32_t lvlmax = 0;
    int32_t p = findGroupParent(idx, lvlmax, mk);
    if (p < 0) return false;
    // True only when every parent up to a level-0 one is visible; a chain that ends without
    // reaching level 0 answers false.
    while (p >= 0) {
        if (!m_list[size_t(p)]->visible) return false;
        if (levelAt(p) == 0) return true;
        p = findGroupParent(p, lvlmax, false);
    }
    return false;
}

bool CLayerMngr::canGroupIn(int32_t idx, bool mk)
{
    if (mk || groupAry.size() != m_list.size()) makeGroupAry();
    if (!chkIndex(idx) || idx < 1) return false;
    // chkIndex and idx >= 1 above guarantee at least two entries, so max_element is never
    // dereferenced on an empty array.
    const int32_t maxLvl = *std::max_element(groupAry.begin(), groupAry.end());
    // The layer below must be at least as deep, so one more level makes idx its member: levels
    // [0,0] at idx 1 allow it, [0,1] at idx 1 do not.
    return maxLvl < 249 && levelAt(idx - 1) >= levelAt(idx);
}

bool CLayerMngr::canGroupOut(int32_t idx, bool mk)
{
    if (mk || groupAry.size() != m_list.size()) makeGroupAry();
    return chkIndex(idx) && idx >= 1 && levelAt(idx) > 0;
}

bool CLayerMngr::changeGroupLevel(const std::vector<uint8_t>& tbl, int32_t idx, int32_t cnt)
{
    // Bounds are checked in 64 bits so idx + cnt cannot overflow; tbl is indexed by stack
    // position, not relative to idx.
    if (!chkIndex(idx) || cnt <= 0 || idx + int64_t(cnt) > getLayerCount() || int64_t(idx) + cnt > int64_t(tbl.size()))
        return false;
    for (int32_t i = idx; i < idx + cnt; ++i) m_list[size_t(i)]->setGroupLevel(tbl[size_t(i)]);
    return true;
}

bool CLayerMngr::doGroup(int32_t idx, bool in, bool mk)
{
    if (in ? !canGroupIn(idx, mk) : !canGroupOut(idx, mk)) return false;
    // The layer moves with all its members: levels [0,0,1] indented at idx 1 become [0,1,2].
    const int32_t cnt = countGroupMember(idx, false) + 1;
    // groupAry is changed in place first, so it stays current after the write-back.
    for (int32_t i = idx; i < idx + cnt; ++i) groupAry[size_t(i)] = uint8_t(levelAt(i) + (in ? 1 : -1));
    return changeGroupLevel(groupAry, idx, cnt);
}

int32_t CLayerMngr::modifyGroup(int32_t idx, int32_t cnt, int32_t d, bool mk)
{
    if (mk || groupAry.size() != m_list.size()) makeGroupAry();
    if (!chkIndex(idx) || cnt <= 0) return 0;
    cnt = std::min(cnt, getLayerCount() - idx);
    for (int32_t i = idx; i < idx + cnt; ++i)
        groupAry[size_t(i)] = uint8_t(std::clamp(levelAt(i) + d, 0, CLayerData::kMaxGroupLevel));
    return changeGroupLevel(groupAry, idx, cnt) ? cnt : 0;
}

bool CLayerMngr::canMoveLayers(int32_t dst, int32_t src, int32_t cnt, bool mk)
{
    if (!chkIndex(src) || dst < 0 || dst > getLayerCount()) return false;
    // Only a whole group, the layer and all its members, may move.
    if (cnt != countGroupMember(src, mk) + 1) return false;
    // dst is a gap 0..count; gaps inside the block or right after it would leave the block where
    // it is.
    return dst < src || dst > src + cnt;
}

int32_t CLayerMngr::moveLayers(int32_t dst, int32_t src, int32_t cnt)
{
    if (!canMoveLayers(dst, src, cnt, true)) return -1;
    int32_t newLevel = 0;
    // The block takes the level of the layer below the gap, one deeper when that layer has
    // members, so it joins that group; groupAry still holds the old levels here.
    if (dst > 0) {
        newLevel = levelAt(dst - 1);
        if (countGroupMember(dst - 1, false) > 0) ++newLevel;
    }
    const int32_t delta = newLevel - levelAt(src);
    // Levels go straight into the layers, clamped by setGroupLevel; groupAry is rebuilt at the
    // end.
    for (int32_t k = 0; k < cnt; ++k) m_list[size_t(src + k)]->addGroupLevel(delta);
    int32_t result;
    if (src >= dst) {
        // Moving down, each insertion below src shifts the rest of the block up one, so src + k
        // finds the next layer: [a,b,c,X,Y] with src 3, dst 1 becomes [a,X,Y,b,c].
        for (int32_t k = 0; k < cnt; ++k) {
            CLayerData* ld = extractAt(src + k);
            m_list.insert(m_list.begin() + dst + k, ld);
        }
        result = dst;
    } else {
        // Moving up, the block's bottom layer is always at src and goes just under the gap:
        // [X,Y,a,b,c] with src 0, dst 4 becomes [a,b,X,Y,c] and the answer is 2.
        for (int32_t k = 0; k < cnt; ++k) {
            CLayerData* ld = extractAt(src);
            m_list.insert(m_list.begin() + dst - 1, ld);
        }
        result = dst - cnt;
    }
    renumberIndex();
    makeGroupAry();
    return result;
}

bool CLayerMngr::canBindBelow(int32_t idx)
{
    if (idx < 1 || idx >= getLayerCount()) return false;
    // Rebuilds groupAry before levelAt reads it; a layer with members cannot be merged down.
    if (countGroupMember(idx, true) != 0) return false;
    const int32_t below = levelAt(idx - 1), lvl = levelAt(idx);
    // The layer below must be a sibling at the same level or the direct parent.
    return below == lvl || below == lvl - 1;
}

// ---- clipping ----

int32_t CLayerMngr::countClipMember(int32_t idx) const
{
    // Only an unclipped base below the top has members; flags [F,T,T,F] give idx 0 two members.
    if (!chkIndex(idx) || idx == getMaxIndex() || m_list[size_t(idx)]->underLyrClip) return 0;
    int32_t n = 0;
    for (int32_t i = idx + 1; i < getLayerCount() && m_list[size_t(i)]->underLyrClip; ++i) ++n;
    return n;
}

int32_t CLayerMngr::getClipParent(int32_t idx) const
{
    if (!chkIndex(idx)) return -1;
    while (idx > 0 && m_list[size_t(idx)]->underLyrClip) --idx;
    return idx;
}

bool CLayerMngr::isUnderLayerClip(int32_t idx) const
{
    const CLayerData* ld = getLayer(idx);
    return ld && ld->underLyrClip;
}

bool CLayerMngr::isClippingGroup(int32_t idx) const
{
    const int32_t base = getClipParent(idx);
    return base >= 0 && !m_list[size_t(base)]->underLyrClip && isUnderLayerClip(base + 1);
}

bool CLayerMngr::isClippingOfUpperLayer(int32_t idx) const { return isUnderLayerClip(idx + 1); }

bool CLayerMngr::releaseClipGroup(int32_t idx)
{
    const int32_t base = getClipParent(idx);
    // The base is found first, so idx may be any layer of the group; a bad idx reaches here as -1
    // and counts no members.
    const int32_t n = countClipMember(base);
    if (n <= 0) return false;
    for (int32_t i = base + 1; i <= base + n; ++i) m_list[size_t(i)]->underLyrClip = false;
    return true;
}

CLayerData* CLayerMngr::bindClipGroup(int32_t idx)
{
    const int32_t base = getClipParent(idx);
    const CLayerData* b = getLayer(base);
    // The new layer takes the base's index, has no own history and gets a fresh unique id; the
    // stack itself is not changed.
    auto* nl = b ? new CLayerData(b->index, false) : nullptr;
    if (!nl || !nl->createLayer(*b)) {
        delete nl;
        zbConfig::showWarning(zbRes::loadString(zbStr::S_LAYER_INIT_FAILED));
        return nullptr;
    }
    const int32_t n = countClipMember(base);
    for (int32_t i = base + 1; i <= base + n; ++i) {
        const CLayerData* m = m_list[size_t(i)];
        // Hidden members are left out of the flattened image.
        if (m->visible) nl->clipBltToLayer(*m);
    }
    return nl;
}

// ---- ids ----

int32_t CLayerMngr::index2id(int32_t idx) const
{
    const CLayerData* ld = getLayer(idx);
    return ld ? ld->uniqueID : -1;
}

int32_t CLayerMngr::findLayer(int32_t id) const
{
    // Linear search; ids are unique, so the first match is the only one.
    for (size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i]->uniqueID == id) return int32_t(i);
    return -1;
}

bool CLayerMngr::findLayer(int32_t id, int32_t& idx, CLayerData*& ld) const
{
    idx = findLayer(id);
    // For an unknown id idx is -1 and ld nullptr.
    ld = getLayer(idx);
    return ld != nullptr;
}

// ---- merging ----

bool CLayerMngr::bindLayer(int32_t dst, int32_t src, int32_t ver, bool undo)
{
    CLayerData* d = getLayer(dst);
    CLayerData* s = getLayer(src);
    const int32_t mixVer = ver & 0xFFFF;
    if (!d || !s || d == s || !d->imageTC || !s->imageTC) return false;
    // The merged layer is clipped only when it takes all of dst's attributes.
    const bool newClipped = (ver & 0x20000) && d->underLyrClip;
    const bool clippedMerge = s->underLyrClip && !newClipped;
    // Checked before anything changes, so a refused merge leaves the stack as it was.
    if (!clippedMerge && mixVer > 3) return false;

    // The union of both layers' rectangles, in 64 bits: view positions may come from files.
    auto rect64 = [](const CLayerData* ld, int64_t r[4]) {
        // A layer's origin in paper coordinates is -viewPos, because layer pixel = paper pixel +
        // viewPos.
        r[0] = -int64_t(ld->viewPos.x);
        r[1] = -int64_t(ld->viewPos.y);
        r[2] = r[0] + ld->imageTC->imageSize.x;
        r[3] = r[1] + ld->imageTC->imageSize.y;
    };
    int64_t rd[4], rs[4];
    rect64(d, rd);
    rect64(s, rs);
    const int64_t x0 = std::min(rd[0], rs[0]), y0 = std::min(rd[1], rs[1]);
    // Example: d at viewPos (10, 0), 100 x 50, gives [-10, 0, 90, 50]; s at (20, 5), 120 x 60,
    // gives [-20, -5, 100, 55]; the union is 120 x 60 and d's image goes at pos (10, 5).
    const int64_t w = std::max(rd[2], rs[2]) - x0, h = std::max(rd[3], rs[3]) - y0;
    const bool fits = w < CDibCore::kMaxSide && h < CDibCore::kMaxSide;
    // When the union is too large a 0 x 0 size at (0, 0) is asked for instead of a truncated one.
    const sSize size{fits ? int32_t(w) : 0, fits ? int32_t(h) : 0};
    const TPoint pos{int32_t(fits ? rd[0] - x0 : 0), int32_t(fits ? rd[1] - y0 : 0)};
    CLayerData* nl = d->createResizeLayer(size, pos);
    if (!nl) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_LAYER_BIND_RESIZE_FAILED));
        return false;
    }
    nl->resizePreview(prevSize.x, prevSize.y);
    // The merged layer keeps dst's id so records and lookups naming dst find it.
    nl->__setUniqueID(d->uniqueID);
    if (ver & 0x20000) {
        nl->copyAttr(*d);
    } else {
        nl->title = d->title;
        nl->trans = d->trans;
    }
    // The old dst is not freed by the replace; only without undo is it deleted here.
    __replaceLayerData(dst, nl);
    if (!undo) delete d;

    const uint8_t srcTrans = s->trans;
    // A src deeper in the groups than the result is mixed at its opacity scaled by the result's
    // opacity; the original is put back after mixing.
    if (s->groupLevel > nl->groupLevel) s->trans = stdPaint::mul255(s->trans, nl->trans);
    if (clippedMerge) {
        nl->clipBltToLayer(*s);
    } else if (mixVer == 0) {
        nl->mixWith(*s);
    } else {
        // Where src's image origin falls in the new image: continuing the example, nl's viewPos is
        // (20, 5), the same as s's, so spos is (0, 0).
        const TPoint spos = layerData::offsetOf(nl->viewPos, s->viewPos);
        nl->mixWithEx(*s, spos, exUtils::sizeToBox(s->imageTC->imageSize), ver);
    }
    s->trans = srcTrans;
    nl->imageTC->shrinkMemory();
    nl->updatePreview();
    // src is still in the stack; taking it out is the caller's work.
    renumberIndex();
    return true;
}

// ---- history ----

bool CLayerMngr::hasUndoMngr() const
{
    return std::any_of(m_list.begin(), m_list.end(), [](const CLayerData* ld) { return ld->hasUndo(); });
}

void CLayerMngr::freeUndoMngrAll()
{
    for (CLayerData* ld : m_list) ld->freeUndo();
}

int64_t CLayerMngr::calcUndoMemSize() const
{
    int64_t n = 0;
    for (const CLayerData* ld : m_list) n += ld->calcUndoMemSize();
    return n;
}

int64_t CLayerMngr::calcMemSize() const
{
    int64_t n = 0;
    for (const CLayerData* ld : m_list) n += ld->calcMemSize();
    return n;
}

void CLayerMngr::takeOutLayersAbove(int32_t idx)
{
    while (getLayerCount() > std::max(idx + 1, 0)) m_list.pop_back();
    chkCurIndex();
}

bool CLayerMngr::stepUndo(ILayerStackUndo* um, bool redo, int32_t& idx, sRect& rect, udUpdateType& ut)
{
    const CUndoData* top = um ? um->getTop(redo) : nullptr;
    if (!top) return false;
    // ut is written before any check, so it is set even when the step fails.
    ut = top->getUpdateType();
    idx = findLayer(top->layerID);
    // A complex record needs no single layer, so it goes on with idx -1 and a nullptr layer.
    if (idx < 0 && top->dataType != uddtComplex) {
        // The layer it names is gone: the record can never apply.
        um->dropTop(redo);
        return false;
    }
    if (!um->popTop(redo, getLayer(idx), idx, rect)) {
        if (!redo) zbConfig::showWarning(zbRes::loadString(zbStr::S_LAYER_UNDO_FAILED));
        // A failed step empties the whole history; only undo warns.
        um->clearAll();
        return false;
    }
    return true;
}

bool CLayerMngr::doUndo(ILayerStackUndo* um, int32_t& idx, sRect& rect, udUpdateType& ut)
{
    return stepUndo(um, false, idx, rect, ut);
}

bool CLayerMngr::doRedo(ILayerStackUndo* um, int32_t& idx, sRect& rect, udUpdateType& ut)
{
    return stepUndo(um, true, idx, rect, ut);
}
