// A gradient's colour stops: an array of 24-byte slots, stored byte for byte
// in gradient set files and in the event stream's gradient record.
//
// A stop is usable when both enable and used are set. refresh() recomputes the
// usable range, the width sum and each stop's left and rate (16.16); setColor,
// setWidth, setLeft and setSlotColor leave the refresh to the caller, the
// editing calls (InsertSlot, DeleteSlot, setColors, CopyAll, makePacked)
// refresh themselves. Slots are addressed by physical index; getColor and
// DeleteSlot expect a packed, refreshed group (every slot in use usable).
// A request for 2730 slots or more fails, so the slot bytes always fit a
// 16-bit length.
//
// Slots may come from files and event streams: refresh refuses widths that
// are negative or sum past 32 bits, and lookups stay inside the array and
// never divide by a zero rate whatever the stored left and rate say.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "raster/colour.h"
#include "raster/dyn_array.h"
#include "raster/geometry.h"

class TMTC;

#pragma pack(push, 1)
struct sCRSlot {
    uint8_t enable;
    uint8_t used;
    uint8_t union_;  // "union" in the stored layout
    uint8_t opaque;  // the stop's alpha
    int32_t id;
    sRGBA col;       // A: 0 foreground, 1 background, else a fixed colour
    int32_t width;   // length to the next usable stop, any unit
    int32_t left;    // 16.16 position, computed
    int32_t rate;    // 16.16 share of the whole length, computed
};
#pragma pack(pop)
static_assert(sizeof(sCRSlot) == 24);

class CColorSlotGroup {
public:
    explicit CColorSlotGroup(int32_t gr);
    ~CColorSlotGroup();
    CColorSlotGroup(const CColorSlotGroup&) = delete;
    CColorSlotGroup& operator=(const CColorSlotGroup&) = delete;

    // Frees the slots and starts again with growth step gr (the old one when
    // gr is not positive).
    void reset(int32_t gr);

    // The slots in use as raw bytes (24 per slot); false when empty.
    bool getSlotImage(const void*& ptr, int32_t& len) const;
    // Replaces every slot by len bytes of stored slots; len must be a positive
    // multiple of 24 within the slot limit, else false and nothing changes.
    // The group is not refreshed.
    bool setSlotImage(const void* ptr, int32_t len);

    bool setColor(int32_t idx, const sCRSlot& slot);
    bool setColor(int32_t idx, sRGBA c, int32_t w, uint8_t a);
    // Stops marked 0 take f, stops marked 1 take b (markers kept); then
    // refresh. False with fewer than two slots in use.
    bool setColors(sRGBA f, sRGBA b);
    void setName(const std::string& t) { name = t; }

    bool refresh();
    // A new group (same growth step and name) of the usable stops only, in
    // order, refreshed; nullptr on failure.
    std::unique_ptr<CColorSlotGroup> makePacked();
    // Both refreshed, same slots in use, byte-identical slots.
    bool compare(const CColorSlotGroup& obj) const;
    bool isRefreshed() const;
    bool isPacked() const;

    sCRSlot* getSlot(int32_t idx) const;
    // Effective colour (alpha = opacity) at 16.16 position n.
    sRGBA getColor(int32_t n) const;

    int32_t findNext(int32_t idx) const;
    int32_t findPrev(int32_t idx) const;

    // These act only on topIdx..endIdx; the getters give 0 elsewhere.
    int32_t getWidth(int32_t idx) const;
    bool setWidth(int32_t idx, int32_t w);
    int32_t getLeft(int32_t idx) const;
    bool setLeft(int32_t idx, int32_t left);
    sRGBA getSlotColor(int32_t idx) const;
    // A fixed colour (marker 255); opacity from c's alpha when trans, else 255.
    bool setSlotColor(int32_t idx, sRGBA c, bool trans);

    // Moves a stop with usable neighbours on both sides to 16.16 position fx
    // (held between the neighbours).
    bool changeLeft(int32_t idx, int32_t fx);

    int32_t getPrevIdx_Pos(int32_t fx) const;
    int32_t getNextIdx_Pos(int32_t fx) const;
    int32_t getNearIdx_Pos(int32_t fx) const;
    bool getIdxRange(int32_t from_fx, int32_t to_fx, int32_t& from_idx, int32_t& to_idx) const;

    bool InsertSlot(int32_t idx, int32_t fx, sRGBA c, bool trans);
    bool DeleteSlot(int32_t idx);
    // From a packed group only: name and stops into dst, dst refreshed.
    bool CopyAll(CColorSlotGroup& dst) const;

    // The stops across box (clipped to tc), left to right, over every row.
    bool drawPreview(TMTC& tc, sBox box) const;

    static constexpr int32_t kMaxSlots = 2730;  // requests of this many slots fail

    int32_t growNum;
    int32_t slotMaxIdx;
    SDynArray slotList;
    int32_t widthSum;
    int32_t topIdx, endIdx;
    int32_t enbNum;
    std::string name;

private:
    bool ensureSlots(int32_t count);
    sCRSlot* slots() const { return dynArray::items<sCRSlot>(slotList); }
    bool inRange(int32_t idx) const { return topIdx >= 0 && idx >= topIdx && idx <= endIdx; }
    sRGBA effectiveColor(int32_t idx) const;
    static void clearSlot(sCRSlot& s, int32_t idx);
    static bool usable(const sCRSlot& s) { return s.enable && s.used; }
};
