#include "brush/color_slot_group.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CColorSlotGroup::CColorSlotGroup(int32_t gr)
    : growNum(std::max(gr, 4)), slotMaxIdx(-1), widthSum(0), topIdx(-1), endIdx(-1), enbNum(0), name("untitled")
{
    dynArray::initDynArray(slotList);
    ensureSlots(1);
}

CColorSlotGroup::~CColorSlotGroup() { dynArray::freeDynArray(slotList); }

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

void CColorSlotGroup::clearSlot(sCRSlot& s, int32_t idx)
{
    s = sCRSlot{};
    s.union_ = 1;
    s.opaque = 255;
    s.id = idx;
    s.col.all = 0;
    s.col.A = 255;
}

bool CColorSlotGroup::ensureSlots(int32_t count)
{
    if (count >= kMaxSlots) return false;
    int32_t have = slotList.ptr ? slotList.num : 0;
    if (have >= count) return true;
    int32_t want = have + (count - have + growNum - 1) / growNum * growNum;
    want = std::min(want, kMaxSlots - 1);
    if (!dynArray::reallocDynArray(slotList, int32_t(sizeof(sCRSlot)), want)) return false;
    auto* s = dynArray::items<sCRSlot>(slotList);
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
    len = (slotMaxIdx + 1) * int32_t(sizeof(sCRSlot));
    return true;
}

bool CColorSlotGroup::setColor(int32_t idx, const sCRSlot& slot)
{
    if (idx < 0 || !ensureSlots(idx + 1)) return false;
    dynArray::items<sCRSlot>(slotList)[idx] = slot;
    slotMaxIdx = std::max(slotMaxIdx, idx);
    return true;
}

bool CColorSlotGroup::setColor(int32_t idx, sRGBA c, int32_t w, uint8_t a)
{
    if (idx < 0 || !ensureSlots(idx + 1)) return false;
    sCRSlot& s = dynArray::items<sCRSlot>(slotList)[idx];
    s.enable = 1;
    s.used = 1;
    s.opaque = a;
    s.col = c;
    s.width = w;
    s.left = 0;
    s.rate = 0;
    slotMaxIdx = std::max(slotMaxIdx, idx);
    return true;
}

sCRSlot* CColorSlotGroup::getSlot(int32_t idx) const
{
    if (idx < 0 || idx > slotMaxIdx) return nullptr;
    return dynArray::items<sCRSlot>(slotList) + idx;
}

bool CColorSlotGroup::refresh()
{
    enbNum = 0;
    widthSum = 0;
    topIdx = endIdx = -1;
    sCRSlot* s = dynArray::items<sCRSlot>(slotList);
    for (int32_t i = 0; i <= slotMaxIdx; ++i) {
        if (!usable(s[i])) continue;
        if (topIdx < 0) topIdx = i;
        endIdx = i;
    }
    if (topIdx < 0) return false;
    if (topIdx == endIdx) {
        enbNum = 1;
        widthSum = 0x10000;
        s[topIdx].left = 0;
        s[topIdx].rate = 0x10000;
        return true;
    }
    int64_t sum = 0;
    int32_t cnt = 0;
    for (int32_t i = topIdx; i < endIdx; ++i) {
        if (!usable(s[i])) continue;
        sum += s[i].width;
        ++cnt;
    }
    enbNum = cnt + 1;
    if (sum <= 0 || sum > INT32_MAX) return false;
    widthSum = int32_t(sum);
    int64_t total = 0;
    for (int32_t i = topIdx; i < endIdx; ++i) {
        if (!usable(s[i])) continue;
        s[i].left = int32_t(total);
        s[i].rate = int32_t(std::nearbyint((long double)s[i].width / widthSum * 65536.0L));
        total += s[i].rate;
    }
    s[endIdx].left = 0x10000;
    s[endIdx].rate = 0;
    return true;
}

bool CColorSlotGroup::isRefreshed() const
{
    return enbNum >= 1 && topIdx >= 0 && topIdx <= slotMaxIdx && endIdx >= 0 && endIdx <= slotMaxIdx;
}

bool CColorSlotGroup::compare(const CColorSlotGroup& obj) const
{
    if (!isRefreshed() || !obj.isRefreshed() || slotMaxIdx != obj.slotMaxIdx) return false;
    return std::memcmp(slotList.ptr, obj.slotList.ptr, size_t(slotMaxIdx + 1) * sizeof(sCRSlot)) == 0;
}
