/*
 * Fills the two packed packet heads: each builder first zeroes the whole record, so reserved
 * fields go out as zeros, then stores the given values.
 */
#include "recording/event_records.h"

#include <algorithm>
#include <cstring>

namespace evnt {

void makeGradTypeRecord(SEvGradType& rec, std::uint8_t kind, std::uint8_t map, std::uint8_t rep,
                        std::int32_t repCnt, std::uint16_t slotlen)
{
    std::memset(&rec, 0, sizeof rec);
    rec.kind = kind;
    rec.map = map;
    rec.rep = rep;
    rec.repCnt = static_cast<std::uint16_t>(std::clamp<std::int32_t>(repCnt, 0, 0xFFFF));
    rec.slotlen = slotlen;
}

bool initFilterComplex(SEvFilterComplex& rec, std::int32_t layer, std::int32_t select, std::uint16_t count,
                       std::uint16_t eachLen)
{
    std::memset(&rec, 0, sizeof rec);
    rec.layer = static_cast<std::uint16_t>(layer);
    rec.select = static_cast<std::uint16_t>(select);
    // Multiplied in 32 bits so the product cannot wrap: 300 items of 300 bytes give 90000, which
    // is over 0xFFFF and refused.
    const std::uint32_t all = std::uint32_t{count} * eachLen;
    if (all > 0xFFFF) return false;
    rec.count = count;
    rec.eachLen = eachLen;
    rec.allLen = static_cast<std::uint16_t>(all);
    return true;
}

}  // namespace evnt
