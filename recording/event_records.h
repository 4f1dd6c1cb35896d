// Two packet heads that several packet writers build: the gradient type (status
// record 5, and the head of the gradient group record 40) and the head of a filter
// packet that carries a parameter block (group 38). Both are written to streams
// byte for byte, so they are packed plain data.
#pragma once

#include "raster/geometry.h"

#include <cstdint>

#pragma pack(push, 1)

// 12 bytes: gradient kind, mapping, repetition, repeat count, then the byte length
// of the colour slots that follow (0 in the status record).
struct SEvGradType {
    std::uint8_t kind;      // 0
    std::uint8_t map;       // 1
    std::uint8_t rep;       // 2
    std::uint8_t resv0;     // 3
    std::uint16_t repCnt;   // 4
    std::uint16_t slotlen;  // 6
    std::uint32_t resv1;    // 8
};

// 50 bytes, then allLen bytes of data (count items of eachLen bytes).
struct SEvFilterComplex {
    std::uint16_t layer;    // 0
    std::uint16_t select;   // 2: mask index
    std::uint16_t allLen;   // 4
    std::uint16_t count;    // 6
    std::uint16_t eachLen;  // 8
    std::uint32_t resv0;    // 10
    std::uint32_t resv1;    // 14
    LDATA data0, data1, data2, data3, data4, data5, data6, data7;  // 18 .. 49
};

#pragma pack(pop)

static_assert(sizeof(SEvGradType) == 12);
static_assert(sizeof(SEvFilterComplex) == 50);

namespace evnt {

// Clears rec and fills it from a gradient's kind, mapping, repetition and repeat
// count. The count travels as 16 bits; one outside 0..65535 is held at the nearer
// end rather than wrapped (a wrapped 65536 would replay as 0 repeats).
void makeGradTypeRecord(SEvGradType& rec, std::uint8_t kind, std::uint8_t map, std::uint8_t rep,
                        std::int32_t repCnt, std::uint16_t slotlen);

// The same from a gradient attribute record (gradType, gradMap, gradRep, gradRepCnt).
template <class GradAttr>
void makeGradTypeRecord(SEvGradType& rec, const GradAttr& gt, std::uint16_t slotlen)
{
    makeGradTypeRecord(rec, static_cast<std::uint8_t>(gt.gradType), static_cast<std::uint8_t>(gt.gradMap),
                       static_cast<std::uint8_t>(gt.gradRep), static_cast<std::int32_t>(gt.gradRepCnt),
                       slotlen);
}

// Clears rec and stores the layer and mask index (low 16 bits: -1 becomes 65535,
// "the active one"), count, eachLen and allLen = count * eachLen. When that product
// does not fit in 16 bits the head could not describe its data: answers false and
// leaves count, eachLen and allLen 0, so a writer cannot store a wrong length.
bool initFilterComplex(SEvFilterComplex& rec, std::int32_t layer, std::int32_t select, std::uint16_t count,
                       std::uint16_t eachLen);

}  // namespace evnt
