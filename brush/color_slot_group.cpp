/*
 * Keeps a gradient as a growable array of colour slots, of which indices 0..slotMaxIdx are in use.
 * Editing calls set widths, colours and positions, and refresh turns the widths of the usable
 * slots between the first one (topIdx) and the last one (endIdx) into 16.16 start positions (left)
 * and shares (rate). getColor, the position lookups and drawPreview read those derived values, so
 * they must follow a refresh; reset and setSlotImage clear them. getColor and DeleteSlot treat
 * neighbouring indices as neighbouring stops, which holds in a packed group, where every slot is
 * usable, as makePacked builds.
 */
#include "brush/color_slot_group.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "raster/mtc.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// Saturates a 64-bit difference of positions into an int32 width, instead of letting it wrap.
int32_t sat32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// At least 4 slots are added per growth; one slot is allocated at once, yet slotMaxIdx -1 means
// none is in use.
CColorSlotGroup::CColorSlotGroup(int32_t gr)
    : growNum(std::max(gr, 4)), slotMaxIdx(-1), widthSum(0), topIdx(-1), endIdx(-1), enbNum(0),
      name(zbRes::loadString(zbStr::S_GRAD_UNTITLED))
{
    dynArray::initDynArray(slotList);
    ensureSlots(1);
}

CColorSlotGroup::~CColorSlotGroup() { dynArray::freeDynArray(slotList); }

// A gr of 0 or below keeps the current growth step.
void CColorSlotGroup::reset(int32_t gr)
{
    dynArray::freeDynArray(slotList);
    if (gr > 0) growNum = std::max(gr, 4);
    slotMaxIdx = -1;
    widthSum = 0;
    topIdx = endIdx = -1;
    enbNum = 0;
    ensureSlots(1);
}

// A cleared slot is opaque black with alpha 255, and its id is its index.
void CColorSlotGroup::clearSlot(sCRSlot& s, int32_t idx)
{
    s = sCRSlot{};
    s.union_ = 1;
    s.opaque = 255;
    s.id = idx;
    s.col.all = 0;
    s.col.A = 255;
}

// Grows in whole multiples of growNum, at most to kMaxSlots - 1 slots. With 4 slots held, a step
// of 4 and count 5, want is 4 + (1+3)/4*4 = 8.
bool CColorSlotGroup::ensureSlots(int32_t count)
{
    if (count >= kMaxSlots) return false;
    int32_t have = slotList.ptr ? slotList.num : 0;
    if (have >= count) return true;
    int32_t want = have + (count - have + growNum - 1) / growNum * growNum;
    want = std::min(want, kMaxSlots - 1);
    if (!dynArray::reallocDynArray(slotList, int32_t(sizeof(sCRSlot)), want)) return false;
    sCRSlot* s = slots();
    // Only the newly added slots are cleared; the existing ones keep their contents.
    for (int32_t i = have; i < want; ++i) clearSlot(s[i], i);
    return true;
}

bool CColorSlotGroup::getSlotImage(const void*& ptr, int32_t& len) const
{
    if (slotMaxIdx < 0 || !slotList.ptr) {
        ptr = nullptr;
        len = 0;
        return false;
    }
    ptr = slotList.ptr;
    // The image covers slots 0..slotMaxIdx only, as raw sCRSlot bytes; slots allocated past that
    // are left out.
    len = (slotMaxIdx + 1) * int32_t(sizeof(sCRSlot));
    return true;
}

bool CColorSlotGroup::setSlotImage(const void* ptr, int32_t len)
{
    constexpr int32_t sz = int32_t(sizeof(sCRSlot));
    // len must be a whole number of slots; 0 bytes is refused, not taken as an empty gradient.
    if (!ptr || len <= 0 || len % sz != 0) return false;
    const int32_t count = len / sz;
    if (!ensureSlots(count)) return false;
    sCRSlot* s = slots();
    std::memcpy(s, ptr, size_t(len));
    // Slots that were in use past the new count are cleared, so no old stop survives behind the
    // copied ones.
    for (int32_t i = count; i <= slotMaxIdx; ++i) clearSlot(s[i], i);
    slotMaxIdx = count - 1;
    // Derived values are reset, and isRefreshed stays false until refresh runs again.
    widthSum = 0;
    topIdx = endIdx = -1;
    enbNum = 0;
    return true;
}

bool CColorSlotGroup::setColor(int32_t idx, const sCRSlot& slot)
{
    if (idx < 0 || !ensureSlots(idx + 1)) return false;
    // The whole slot is copied, including left and rate, and nothing is recomputed until refresh.
    slots()[idx] = slot;
    slotMaxIdx = std::max(slotMaxIdx, idx);
    return true;
}

bool CColorSlotGroup::setColor(int32_t idx, sRGBA c, int32_t w, uint8_t a)
{
    if (idx < 0 || !ensureSlots(idx + 1)) return false;
    sCRSlot& s = slots()[idx];
    s.enable = 1;
    s.used = 1;
    s.opaque = a;
    s.col = c;
    s.width = w;
    // left and rate are zeroed and stay so until refresh fills them.
    s.left = 0;
    s.rate = 0;
    slotMaxIdx = std::max(slotMaxIdx, idx);
    return true;
}

bool CColorSlotGroup::setColors(sRGBA f, sRGBA b)
{
    // Needs at least two slots in use.
    if (slotMaxIdx < 1) return false;
    sCRSlot* s = slots();
    for (int32_t i = 0; i <= slotMaxIdx; ++i) {
        // col.A is not the drawn alpha, since effectiveColor takes opaque instead; 0 and 1 here
        // mark slots that take f or b, and the mark is kept.
        if (s[i].col.A == 0) {
            s[i].col = f;
            s[i].col.A = 0;
        } else if (s[i].col.A == 1) {
            s[i].col = b;
            s[i].col.A = 1;
        }
    }
    return refresh();
}

sCRSlot* CColorSlotGroup::getSlot(int32_t idx) const
{
    if (idx < 0 || idx > slotMaxIdx) return nullptr;
    return slots() + idx;
}

bool CColorSlotGroup::refresh()
{
    enbNum = 0;
    widthSum = 0;
    topIdx = endIdx = -1;
    sCRSlot* s = slots();
    for (int32_t i = 0; i <= slotMaxIdx; ++i) {
        if (!usable(s[i])) continue;
        if (topIdx < 0) topIdx = i;
        endIdx = i;
    }
    if (topIdx < 0) return false;
    // A single usable stop covers the whole span alone.
    if (topIdx == endIdx) {
        enbNum = 1;
        widthSum = 0x10000;
        s[topIdx].left = 0;
        s[topIdx].rate = 0x10000;
        return true;
    }
    int64_t sum = 0;
    int32_t cnt = 0;
    bool negative = false;
    // The last stop's own width is not summed: widths are the spans from each stop to the next
    // one.
    for (int32_t i = topIdx; i < endIdx; ++i) {
        if (!usable(s[i])) continue;
        sum += s[i].width;
        negative |= s[i].width < 0;
        ++cnt;
    }
    // enbNum counts the stops from topIdx to endIdx, the last included, and is set even when the
    // widths are refused.
    enbNum = cnt + 1;
    // A negative width would make the positions run backwards and the rates
    // overflow; such slots only come from damaged files.
    if (sum <= 0 || sum > INT32_MAX || negative) return false;
    widthSum = int32_t(sum);
    int64_t total = 0;
    for (int32_t i = topIdx; i < endIdx; ++i) {
        if (!usable(s[i])) continue;
        s[i].left = int32_t(total);
        // Shares are rounded to 16.16 and left accumulates them. Widths 1 and 3 give rates 16384
        // and 49152 and lefts 0 and 16384.
        s[i].rate = int32_t(std::nearbyint((long double)s[i].width / widthSum * 65536.0L));
        total += s[i].rate;
    }
    // The last stop is pinned at 0x10000, whatever the rounded shares add up to.
    s[endIdx].left = 0x10000;
    s[endIdx].rate = 0;
    return true;
}

// Copies the usable slots from topIdx to endIdx into consecutive indices of a new group, skipping
// the unusable ones. Any failure gives nullptr.
std::unique_ptr<CColorSlotGroup> CColorSlotGroup::makePacked()
{
    if (!refresh()) return nullptr;
    auto g = std::make_unique<CColorSlotGroup>(growNum);
    g->growNum = growNum;
    g->name = name;
    int32_t k = 0;
    for (int32_t i = topIdx; i <= endIdx; ++i) {
        if (!usable(slots()[i])) continue;
        if (!g->setColor(k++, slots()[i])) return nullptr;
    }
    if (!g->refresh()) return nullptr;
    return g;
}

bool CColorSlotGroup::isRefreshed() const
{
    // Checks only that the derived indices are in range, not that they match the slots' present
    // contents.
    return enbNum >= 1 && topIdx >= 0 && topIdx <= slotMaxIdx && endIdx >= 0 && endIdx <= slotMaxIdx;
}

bool CColorSlotGroup::isPacked() const
{
    if (!isRefreshed()) return false;
    for (int32_t i = 0; i <= slotMaxIdx; ++i)
        if (!usable(slots()[i])) return false;
    return true;
}

bool CColorSlotGroup::compare(const CColorSlotGroup& obj) const
{
    if (!isRefreshed() || !obj.isRefreshed() || slotMaxIdx != obj.slotMaxIdx) return false;
    // Compares raw bytes over slots 0..slotMaxIdx, left and rate included, so both groups must be
    // refreshed alike.
    return std::memcmp(slotList.ptr, obj.slotList.ptr, size_t(slotMaxIdx + 1) * sizeof(sCRSlot)) == 0;
}

sRGBA CColorSlotGroup::effectiveColor(int32_t idx) const
{
    sRGBA c{};
    // An index past the allocation gives a zeroed colour; the real alpha comes from opaque, not
    // from col.A.
    if (!slotList.ptr || idx < 0 || idx >= slotList.num) return c;
    c = slots()[idx].col;
    c.A = slots()[idx].opaque;
    return c;
}

sRGBA CColorSlotGroup::getColor(int32_t n) const
{
    // n is a 16.16 position over 0..0x10000. Fewer than two stops, or n at or below 0, gives slot
    // 0's colour.
    if (enbNum < 2 || n <= 0) return effectiveColor(0);
    const int32_t last = (endIdx >= 0 && endIdx <= slotMaxIdx) ? endIdx : 0;
    if (n >= 0x10000) return effectiveColor(last);
    const sCRSlot* s = slots();
    // Indexes slots from 0 directly, so stop k and stop k+1 must be slots k and k+1, as in a
    // packed group.
    for (int32_t k = 0; k <= enbNum - 2 && k + 1 <= slotMaxIdx; ++k) {
        const int64_t left = s[k].left, rate = s[k].rate;
        if (left + rate < n) continue;
        // Stored rates of 0 (or below) cannot be divided by: take the far end.
        int64_t t = 0x10000;
        // The fraction inside the segment, in 16.16. With left 0, rate 16384 and n 8192, t is
        // 32768, halfway.
        if (rate > 0) t = std::llrint(std::nearbyint((long double)(n - left) / rate * 65536.0L));
        t = std::clamp<int64_t>(t, 0, 0x10000);
        const sRGBA c0 = effectiveColor(k), c1 = effectiveColor(k + 1);
        auto mix = [t](uint8_t a, uint8_t b) {
            // Blends each channel linearly. From 200 to 100 at t 32768, (-100*32768)>>16 is -50,
            // which gives 150.
            return uint8_t((a + ((int64_t(b) - a) * t >> 16)) & 0xFF);  // >> floors negatives
        };
        sRGBA c;
        c.R = mix(c0.R, c1.R);
        c.G = mix(c0.G, c1.G);
        c.B = mix(c0.B, c1.B);
        c.A = mix(c0.A, c1.A);
        return c;
    }
    return effectiveColor(last);
}

// Returns the nearest usable slot after idx, or -1 when there is none or idx is outside
// 0..slotMaxIdx.
int32_t CColorSlotGroup::findNext(int32_t idx) const
{
    if (idx < 0 || idx > slotMaxIdx) return -1;
    for (int32_t i = idx + 1; i <= slotMaxIdx; ++i)
        if (usable(slots()[i])) return i;
    return -1;
}

int32_t CColorSlotGroup::findPrev(int32_t idx) const
{
    if (idx < 0 || idx > slotMaxIdx) return -1;
    for (int32_t i = idx - 1; i >= 0; --i)
        if (usable(slots()[i])) return i;
    return -1;
}

int32_t CColorSlotGroup::getWidth(int32_t idx) const { return inRange(idx) ? slots()[idx].width : 0; }

bool CColorSlotGroup::setWidth(int32_t idx, int32_t w)
{
    if (!inRange(idx)) return false;
    slots()[idx].width = w;
    return true;
}

int32_t CColorSlotGroup::getLeft(int32_t idx) const { return inRange(idx) ? slots()[idx].left : 0; }

bool CColorSlotGroup::setLeft(int32_t idx, int32_t left)
{
    if (!inRange(idx)) return false;
    slots()[idx].left = left;
    return true;
}

sRGBA CColorSlotGroup::getSlotColor(int32_t idx) const
{
    if (!inRange(idx)) return sRGBA{};
    return effectiveColor(idx);
}

bool CColorSlotGroup::setSlotColor(int32_t idx, sRGBA c, bool trans)
{
    if (!inRange(idx)) return false;
    sCRSlot& s = slots()[idx];
    // Without trans the slot is fully opaque. col.A is set to 255 in both cases, which drops any 0
    // or 1 mark that setColors looks for.
    s.opaque = trans ? c.A : 255;
    s.col = c;
    s.col.A = 255;
    return true;
}

bool CColorSlotGroup::changeLeft(int32_t idx, int32_t fx)
{
    // Only an inner stop moves: it needs a usable stop on each side, so the first and last stops
    // stay fixed.
    if (!inRange(idx) || !usable(slots()[idx])) return false;
    const int32_t prev = findPrev(idx), next = findNext(idx);
    if (prev < 0 || next < 0) return false;
    sCRSlot* s = slots();
    const int64_t lp = s[prev].left, ln = s[next].left;
    // Held between the neighbours: a stop dragged past one would leave a
    // negative width behind.
    const int64_t x = ln >= lp ? std::clamp<int64_t>(fx, lp, ln) : fx;
    const int64_t oldSum = int64_t(s[prev].width) + s[idx].width;
    s[idx].left = int32_t(x);
    s[prev].width = sat32(x - lp);
    s[idx].width = sat32(ln - x);
    // A refresh runs only when the pair's total width changes.
    if (int64_t(s[prev].width) + s[idx].width != oldSum) refresh();
    return true;
}

int32_t CColorSlotGroup::getPrevIdx_Pos(int32_t fx) const
{
    if (!isRefreshed()) return -1;
    // Walks the usable stops in order; findNext's -1 ends the walk.
    for (int32_t i = topIdx; i >= 0 && i <= endIdx; i = findNext(i)) {
        if (slots()[i].left < fx) continue;
        const int32_t p = findPrev(i);
        // Returns the stop before the first one at or past fx, or that first stop itself when it
        // is the top one. With no stop at or past fx, the result is topIdx.
        return p >= topIdx ? p : i;
    }
    return topIdx;
}

int32_t CColorSlotGroup::getNextIdx_Pos(int32_t fx) const
{
    if (!isRefreshed()) return -1;
    for (int32_t i = topIdx; i >= 0 && i <= endIdx; i = findNext(i))
        if (slots()[i].left >= fx) return i;
    // With no stop at or past fx, the last stop is the answer.
    return endIdx;
}

int32_t CColorSlotGroup::getNearIdx_Pos(int32_t fx) const
{
    const int32_t a = getPrevIdx_Pos(fx);
    if (a < 0) return -1;
    const int32_t b = findNext(a);
    if (b < 0 || b > endIdx) return a;
    const int64_t da = std::llabs(int64_t(fx) - slots()[a].left);
    const int64_t db = std::llabs(int64_t(slots()[b].left) - fx);
    // A tie goes to the later stop.
    return db <= da ? b : a;
}

bool CColorSlotGroup::getIdxRange(int32_t from_fx, int32_t to_fx, int32_t& from_idx, int32_t& to_idx) const
{
    // Starting the bounds at the opposite ends lets min and max narrow them onto the stops found
    // within from_fx..to_fx.
    from_idx = endIdx;
    to_idx = topIdx;
    if (isRefreshed()) {
        for (int32_t i = topIdx; i >= 0 && i <= endIdx; i = findNext(i)) {
            const int32_t l = slots()[i].left;
            if (l < from_fx || l > to_fx) continue;
            from_idx = std::min(from_idx, i);
            to_idx = std::max(to_idx, i);
        }
        if (from_idx <= to_idx) return true;
    }
    from_idx = to_idx = -1;
    return false;
}

bool CColorSlotGroup::InsertSlot(int32_t idx, int32_t fx, sRGBA c, bool trans)
{
    // s is taken only after ensureSlots, because growing may move the array.
    if (!inRange(idx) || !ensureSlots(slotMaxIdx + 2)) return false;
    sCRSlot* s = slots();
    // Shifts idx and every slot after it up by one, so the end stop moves up as well, and endIdx
    // follows below.
    std::memmove(s + idx + 1, s + idx, size_t(slotMaxIdx + 1 - idx) * sizeof(sCRSlot));
    ++slotMaxIdx;
    clearSlot(s[idx], idx);
    // The new slot starts with width 0, and changeLeft then places it between its neighbours and
    // splits the previous width there.
    setColor(idx, c, 0, 255);
    setSlotColor(idx, c, trans);
    ++endIdx;
    changeLeft(idx, fx);
    return refresh();
}

bool CColorSlotGroup::DeleteSlot(int32_t idx)
{
    // Only inner stops can be deleted; the first and last ones stay.
    if (topIdx < 0 || idx <= topIdx || idx >= endIdx) return false;
    sCRSlot* s = slots();
    // The previous slot takes over the gap up to the next stop's position, so the positions after
    // it do not shift.
    s[idx - 1].width = sat32(int64_t(s[idx + 1].left) - s[idx - 1].left);
    std::memmove(s + idx, s + idx + 1, size_t(slotMaxIdx - idx) * sizeof(sCRSlot));
    // The vacated last slot is cleared before the count drops.
    clearSlot(s[slotMaxIdx], slotMaxIdx);
    --slotMaxIdx;
    --endIdx;
    return refresh();
}

bool CColorSlotGroup::CopyAll(CColorSlotGroup& dst) const
{
    // The source must be packed, so topIdx is 0 and its slots copy index for index.
    if (!isPacked()) return false;
    if (&dst == this) return true;
    dst.name = name;
    // Down to two slots, the first and the last in use, as deleting every inner
    // stop of a packed target leaves it; for any other target too, and it ends.
    if (dst.slotMaxIdx > 1) {
        sCRSlot* d = dst.slots();
        // The target's last slot in use moves to index 1, and every slot after it is cleared.
        d[1] = d[dst.slotMaxIdx];
        for (int32_t i = 2; i <= dst.slotMaxIdx; ++i) dst.clearSlot(d[i], i);
        dst.slotMaxIdx = 1;
        dst.topIdx = dst.endIdx = -1;
        dst.enbNum = 0;
    }
    // setColor grows the target as needed and raises its slotMaxIdx to the source's.
    for (int32_t i = topIdx; i <= endIdx; ++i)
        if (!dst.setColor(i, slots()[i])) return false;
    return dst.refresh();
}

bool CColorSlotGroup::drawPreview(TMTC& tc, sBox box) const
{
    // Nothing is drawn when clipping refuses the box.
    if (!tc.clipping(box)) return false;
    const int32_t w = box.w;
    std::vector<sBGRA> row;
    row.resize(size_t(w));
    for (int32_t x = 0; x < w; ++x) {
        // One column has no span to spread the stops over: the first stop.
        const int32_t n = w > 1 ? int32_t(std::nearbyint((long double)x / (w - 1) * 65536.0L)) : 0;
        const sRGBA c = getColor(n);
        row[size_t(x)].R = c.R;
        row[size_t(x)].G = c.G;
        row[size_t(x)].B = c.B;
        row[size_t(x)].A = c.A;
    }
    // One row is computed and then copied into every line of the box.
    for (int32_t y = box.y; y < box.y + box.h; ++y)
        std::memcpy(tc.seekBGRA(box.x, y), row.data(), size_t(w) * sizeof(sBGRA));
    return true;
}
