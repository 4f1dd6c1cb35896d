/*
 * Provides the clearing and default-setting helpers for the filter parameter records, equality
 * tests over their scalar cells, and conversion of a complex record's head to and from the packet
 * head. The fixed-size records are cleared byte for byte, while the complex head has its lengths
 * set and its cells and block address cleared. complexToWire and complexFromWire copy the eight
 * cells as one run of bytes, which relies on data0 to data7 lying next to each other in both
 * heads.
 */
#include "filters/flt_obj.h"

#include <cstring>


namespace fltObj {

// Each of these memsets the whole record, so every byte of every cell becomes 0.
void initFltObj2(sFltObj2& rec) { std::memset(&rec, 0, sizeof rec); }
void initFltObj4(sFltObj4& rec) { std::memset(&rec, 0, sizeof rec); }
void initFltObj6(sFltObj6& rec) { std::memset(&rec, 0, sizeof rec); }

void initFltObjComplex(sFltObjComplex& rec, uint16_t count, uint16_t eachLen)
{
    rec.count = count;
    rec.eachLen = eachLen;
    // The product is taken in 32 bits and then cut to 16. Count 1 with eachLen 108 gives 108, but
    // a product past 65535 wraps, and complexToWire later rejects such a head.
    rec.allLen = static_cast<uint16_t>(uint32_t(count) * eachLen);
    rec.data0.all = rec.data1.all = rec.data2.all = rec.data3.all = 0;
    rec.data4.all = rec.data5.all = rec.data6.all = rec.data7.all = 0;
    rec.data = nullptr;
}

// This record holds a pointer and a gradient attribute, so it is set field by field; protection
// defaults to on.
void initFltObjGradientMap(sFltObjGradientMap& rec)
{
    rec.crsg = nullptr;
    gradate::initGradAttr(rec.attr);
    rec.reverse = false;
    rec.protect = true;
}

void initFltCustom(SFltCustom& rec)
{
    std::memset(&rec, 0, sizeof rec);
    // After the clear the divisor is 1 rather than 0; the matrix and offset stay 0.
    rec.scale = 1;
}

void initFltLight(SFltLight& rec) { std::memset(&rec, 0, sizeof rec); }

// path is cleared with its own member call instead of by bytes.
void initFltTexture(SFltTexture& tex)
{
    tex.dpi = 0;
    tex.tc = nullptr;
    tex.path.clear();
}

void initFltFloorParam(SFltFloorParam& p)
{
    std::memset(&p, 0, sizeof p);
    p.drawfar = 1;
    p.maxfar = 30;
}

void initFltFloor(SFltFloor& f)
{
    initFltFloorParam(f.sfloor);
    initFltTexture(f.stex[0]);
    initFltTexture(f.stex[1]);
}

void initColorMask(SColorMask& m) { std::memset(&m, 0, sizeof m); }

namespace {
// The eight scalar cells, data0 .. data7, lie one after another in both heads.
void copyCells8(LDATA* dst, const LDATA* src) { std::memcpy(dst, src, 8 * sizeof(LDATA)); }

// Compares n cells by their whole 32-bit value, so float cells compare as bit patterns: 0.0 and
// -0.0 differ, and a NaN equals an identical NaN.
bool equalCells(const LDATA* a, const LDATA* b, int n)
{
    for (int k = 0; k < n; ++k)
        if (a[k].all != b[k].all) return false;
    return true;
}
}  // namespace

bool equalFltObj2(const sFltObj2& a, const sFltObj2& b) { return equalCells(&a.data0, &b.data0, 2); }
bool equalFltObj4(const sFltObj4& a, const sFltObj4& b) { return equalCells(&a.data0, &b.data0, 4); }
bool equalFltObj6(const sFltObj6& a, const sFltObj6& b) { return equalCells(&a.data0, &b.data0, 6); }

// Compares field by field with float ==, unlike the cell comparisons, so here 0.0 equals -0.0 and
// a NaN position never compares equal.
bool equalFltLight(const SFltLight& a, const SFltLight& b)
{
    return a.kind == b.kind && a.power == b.power && a.color.all == b.color.all && a.range == b.range &&
           a.posz == b.posz && a.wide == b.wide && a.posx == b.posx && a.posy == b.posy && a.theta == b.theta &&
           a.phi == b.phi;
}

bool complexToWire(const sFltObjComplex& rec, int32_t layer, int32_t mask, SEvFilterComplex& head)
{
    // A head whose allLen disagrees with count * eachLen is rejected before anything is written.
    if (uint32_t(rec.count) * rec.eachLen != rec.allLen) return false;
    // Layer and mask each accept -1 as well as 0 to 65535.
    if (layer < -1 || layer > 0xFFFF || mask < -1 || mask > 0xFFFF) return false;
    SEvFilterComplex h;
    // The head is built in a local, so the caller's head stays untouched when initFilterComplex
    // fails.
    if (!evnt::initFilterComplex(h, layer, mask, rec.count, rec.eachLen)) return false;
    copyCells8(&h.data0, &rec.data0);
    head = h;
    return true;
}

// No length is checked here. The block pointer is stored as given, and the reserved words are
// zeroed.
void complexFromWire(const SEvFilterComplex& head, const uint8_t* data, sFltObjComplex& rec)
{
    rec.allLen = head.allLen;
    rec.count = head.count;
    rec.eachLen = head.eachLen;
    rec.resv0 = 0;
    rec.resv1 = 0;
    copyCells8(&rec.data0, &head.data0);
    rec.data = data;
}

}  // namespace fltObj
