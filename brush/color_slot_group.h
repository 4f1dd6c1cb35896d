// A gradient's colour stops: an array of 24-byte slots, stored byte for byte
// in gradient set files and in the event stream's gradient record.
//
// A stop is usable when both enable and used are set. refresh() recomputes the
// usable range, the width sum and each stop's left and rate (16.16); setters
// leave the refresh to the caller. Slots are addressed by physical index; a
// request for 2730 slots or more fails, so the slot bytes always fit a 16-bit
// length.
#pragma once

#include <cstdint>
#include <string>

#include "raster/colour.h"
#include "raster/dyn_array.h"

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
    bool setColor(int32_t idx, const sCRSlot& slot);
    bool setColor(int32_t idx, sRGBA c, int32_t w, uint8_t a);
    void setName(const std::string& t) { name = t; }
    sCRSlot* getSlot(int32_t idx) const;

    bool refresh();
    bool isRefreshed() const;
    // Both refreshed, same slots in use, byte-identical slots.
    bool compare(const CColorSlotGroup& obj) const;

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
    static void clearSlot(sCRSlot& s, int32_t idx);
    static bool usable(const sCRSlot& s) { return s.enable && s.used; }
};
