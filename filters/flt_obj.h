// The filter parameter records: the cells the dialogs fill, the kernels read
// and the filter events carry.
//
// Two forms of the record with a data block must not be confused: the head
// the kernels take (sFltObjComplex, allLen first, the block by address) and
// the head a filter packet carries (SEvFilterComplex, layer and mask first,
// the block following it). They are converted field by field, never copied.
//
// Kernels check the record length they are handed against the logical sizes
// below. Those are the sizes the records had when the block address took four
// bytes; in memory here the address is wider, so sizeof differs for the
// records that hold one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "brush/grad_attr.h"
#include "raster/colour.h"
#include "raster/geometry.h"
#include "recording/event_records.h"
#include "recording/floor_filter_records.h"
#include "recording/status_records.h"  // SColorMask, SPicCol

class CColorSlotGroup;

// Logical record lengths handed to the kernels.
constexpr int32_t kFltObj2Len = 8;
constexpr int32_t kFltObj4Len = 16;
constexpr int32_t kFltObj6Len = 24;
constexpr int32_t kFltObjComplexLen = 50;
constexpr int32_t kFltObjGradientMapLen = 14;
constexpr int32_t kFltFloorLen = 87;
// The part of sFltObjComplex before the block address.
constexpr size_t kFltObjComplexHeadBytes = 46;

#pragma pack(push, 1)

struct sFltObj2 {
    LDATA data0, data1;
};
struct sFltObj4 {
    LDATA data0, data1, data2, data3;
};
struct sFltObj6 {
    LDATA data0, data1, data2, data3, data4, data5;
};

struct sFltObjComplex {
    uint16_t allLen;   // 0: count * eachLen
    uint16_t count;    // 2
    uint16_t eachLen;  // 4
    uint32_t resv0;    // 6
    uint32_t resv1;    // 10
    LDATA data0, data1, data2, data3, data4, data5, data6, data7;  // 14 .. 45
    const uint8_t* data;  // 46: the block, not owned
};

// 25 weights row by row, then the divisor and the offset.
typedef int32_t AMatrix[25];
struct SFltCustom {
    AMatrix matrix;  // 0
    int32_t scale;   // 100
    int32_t offset;  // 104
};

enum eFltLightKind : int32_t { flkPoint = 0, flkWarm = 1, flkSpot = 2, flkMaxNum = 3 };

struct SFltLight {
    int32_t kind;    // 0
    int32_t power;   // 4
    sBGRA color;     // 8
    int32_t range;   // 12
    float posx;      // 16
    float posy;      // 20
    int32_t posz;    // 24
    float theta;     // 28
    float phi;       // 32
    int32_t wide;    // 36
    uint32_t resv1, resv2, resv3, resv4;  // 40 .. 55
};

#pragma pack(pop)

// In memory only: the gradient travels in the event as a gradient chunk.
struct sFltObjGradientMap {
    CColorSlotGroup* crsg = nullptr;  // not owned
    SGradAttr attr{};
    bool reverse = false;
    bool protect = true;
};

static_assert(sizeof(sFltObj2) == 8 && sizeof(sFltObj4) == 16 && sizeof(sFltObj6) == 24);
static_assert(offsetof(sFltObjComplex, count) == 2 && offsetof(sFltObjComplex, resv0) == 6 &&
              offsetof(sFltObjComplex, resv1) == 10 && offsetof(sFltObjComplex, data0) == 14 &&
              offsetof(sFltObjComplex, data7) == 42 && offsetof(sFltObjComplex, data) == kFltObjComplexHeadBytes);
static_assert(sizeof(SFltCustom) == 108 && offsetof(SFltCustom, scale) == 100);
static_assert(sizeof(SFltLight) == 56 && offsetof(SFltLight, wide) == 36);

namespace fltObj {

void initFltObj2(sFltObj2& rec);
void initFltObj4(sFltObj4& rec);
void initFltObj6(sFltObj6& rec);
// The reserved words are left as they are.
void initFltObjComplex(sFltObjComplex& rec, uint16_t count, uint16_t eachLen);
void initFltObjGradientMap(sFltObjGradientMap& rec);
void initFltCustom(SFltCustom& rec);
void initFltLight(SFltLight& rec);
void initFltTexture(SFltTexture& tex);
void initFltFloorParam(SFltFloorParam& p);
void initFltFloor(SFltFloor& f);
void initColorMask(SColorMask& m);

bool equalFltObj2(const sFltObj2& a, const sFltObj2& b);
bool equalFltObj4(const sFltObj4& a, const sFltObj4& b);
bool equalFltObj6(const sFltObj6& a, const sFltObj6& b);
// The reserved words are not compared.
bool equalFltLight(const SFltLight& a, const SFltLight& b);

// The packet head of a complex record: layer and mask words, the three
// lengths, reserved words 0 and the eight cells. False (head untouched) when
// an index does not fit a word or allLen is not count * eachLen.
bool complexToWire(const sFltObjComplex& rec, int32_t layer, int32_t mask, SEvFilterComplex& head);
// The kernel record from a packet head; data points to the block that
// followed it. The lengths are the caller's to check first.
void complexFromWire(const SEvFilterComplex& head, const uint8_t* data, sFltObjComplex& rec);

}  // namespace fltObj
