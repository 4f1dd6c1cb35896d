// The parameter records byte for byte: the layouts are what filter events
// store, so the expected bytes below are worked out from the field tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "filters/flt_obj.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Copies the first n bytes of v's object representation; a smaller n lets a test compare only a
// prefix of a record.
template <class T> Bytes bytesOf(const T& v, size_t n = sizeof(T))
{
    Bytes b(n);
    std::memcpy(b.data(), &v, n);
    return b;
}

void cat(Bytes& b, std::initializer_list<uint8_t> more) { b.insert(b.end(), more); }

}  // namespace

TEST(FltObj, CellRecordsAreTheirCellsInOrder)
{
    sFltObj6 r;
    fltObj::initFltObj6(r);
    // Six four-byte cells, all zero after initialisation.
    EXPECT_EQ(bytesOf(r), Bytes(24, 0));
    r.data0.all = 0x04030201;
    r.data1.s0 = -2;    // FE FF
    r.data1.w1 = 0x1234;
    r.data2._float = 1.0f;
    r.data5.b3 = 0x99;
    // Cells are little-endian: 0x04030201 gives 01 02 03 04, s0 = -2 gives FE FF, w1 gives 34 12,
    // 1.0f is 0x3F800000 stored 00 00 80 3F, and b3 of data5 is byte 23.
    Bytes want = {1, 2, 3, 4, 0xFE, 0xFF, 0x34, 0x12, 0, 0, 0x80, 0x3F};
    cat(want, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x99});
    EXPECT_EQ(bytesOf(r), want);
    sFltObj2 a{}, b{};
    b.data1.b2 = 1;
    // Equality sees a change in one byte of data1.
    EXPECT_FALSE(fltObj::equalFltObj2(a, b));
    b.data1.b2 = 0;
    EXPECT_TRUE(fltObj::equalFltObj2(a, b));
}

TEST(FltObj, ComplexHeadsInMemoryAndOnTheWireAreDifferentLayouts)
{
    sFltObjComplex rec;
    rec.resv0 = 0x11223344;
    rec.resv1 = 0x55667788;
    fltObj::initFltObjComplex(rec, 3, 56);
    // allLen is count times eachLen: 3 × 56 = 168, or 0xA8.
    EXPECT_EQ(+rec.allLen, 168);
    const uint8_t* none = rec.data;
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(+rec.resv0, 0x11223344u) << "the reserved words are left as they were";
    rec.data0.all = 0x0A0B0C0D;
    rec.data7.all = -1;

    // In memory: allLen, count, eachLen, resv0, resv1, eight cells, then the address.
    Bytes mem = {0xA8, 0, 3, 0, 56, 0, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0x0D, 0x0C, 0x0B, 0x0A};
    mem.insert(mem.end(), 24, 0);
    cat(mem, {0xFF, 0xFF, 0xFF, 0xFF});
    // 18 bytes of lengths and reserved words, eight 4-byte cells, and the trailing -1 cell make
    // 46; the data address after them is left out of the comparison.
    ASSERT_EQ(mem.size(), kFltObjComplexHeadBytes);
    EXPECT_EQ(bytesOf(rec, kFltObjComplexHeadBytes), mem);

    // On the wire: layer, mask, allLen, count, eachLen, reserved words zero, cells.
    SEvFilterComplex head;
    // Layer 2 and mask -1 lead the wire head as 02 00 and FF FF, and the reserved words go out as
    // zero.
    ASSERT_TRUE(fltObj::complexToWire(rec, 2, -1, head));
    Bytes wire = {2, 0, 0xFF, 0xFF, 0xA8, 0, 3, 0, 56, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A};
    wire.insert(wire.end(), 24, 0);
    cat(wire, {0xFF, 0xFF, 0xFF, 0xFF});
    // 4 bytes of layer and mask, 6 of lengths, 8 reserved, 32 of cells.
    ASSERT_EQ(wire.size(), 50u);
    EXPECT_EQ(bytesOf(head), wire);

    // And back: the cells and lengths, the block by address.
    const uint8_t block[168] = {};
    sFltObjComplex back;
    // The rebuilt record points at the block passed in, as the address check below shows.
    fltObj::complexFromWire(head, block, back);
    // The first six bytes are allLen, count and eachLen.
    EXPECT_EQ(bytesOf(back, 6), bytesOf(rec, 6));
    EXPECT_EQ(+back.data0.all, +rec.data0.all);
    EXPECT_EQ(+back.data7.all, -1);
    const uint8_t* at = back.data;
    EXPECT_EQ(at, block);

    // A head whose allLen does not describe its items, or an index beyond a word, is refused.
    rec.allLen = 100;
    // 100 is not 3 × 56.
    EXPECT_FALSE(fltObj::complexToWire(rec, 0, 0, head));
    fltObj::initFltObjComplex(rec, 1, 108);
    // 70000 does not fit a 16-bit layer index.
    EXPECT_FALSE(fltObj::complexToWire(rec, 70000, 0, head));
    EXPECT_TRUE(fltObj::complexToWire(rec, 0, 0, head));
}

TEST(FltObj, CustomLightFloorAndColourMaskLayouts)
{
    SFltCustom c;
    fltObj::initFltCustom(c);
    EXPECT_EQ(c.scale, 1);
    c.matrix[0] = 1;
    c.matrix[12] = -1;
    c.scale = 4;
    c.offset = -2;
    // The matrix cells are four bytes each, so matrix[12] fills bytes 48 to 51; scale sits at 100
    // and offset at 104, with -2 as FE FF FF FF.
    Bytes want(108, 0);
    want[0] = 1;
    for (int k = 48; k < 52; ++k) want[size_t(k)] = 0xFF;
    want[100] = 4;
    want[104] = 0xFE, want[105] = want[106] = want[107] = 0xFF;
    EXPECT_EQ(bytesOf(c), want);

    SFltLight l;
    fltObj::initFltLight(l);
    l.kind = flkSpot;
    l.power = 150;
    l.color.all = 0x80112233;
    l.range = 300;
    l.posx = 0.5f;
    l.posy = 1.0f;
    l.posz = 100;
    l.theta = -1.0f;
    l.phi = 2.0f;
    l.wide = 45;
    // range 300 = 0x12C gives 2C 01; 0.5f, 1.0f, -1.0f and 2.0f appear as 3F000000, 3F800000,
    // BF800000 and 40000000, low byte first.
    Bytes lw = {2, 0, 0, 0, 150, 0, 0, 0, 0x33, 0x22, 0x11, 0x80, 0x2C, 1, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F,
                100, 0, 0, 0, 0, 0, 0x80, 0xBF, 0, 0, 0, 0x40, 45, 0, 0, 0};
    lw.insert(lw.end(), 16, 0);
    EXPECT_EQ(bytesOf(l), lw);
    SFltLight m = l;
    m.resv3 = 7;
    // resv3 differs but the lights still compare equal; posz does count.
    EXPECT_TRUE(fltObj::equalFltLight(l, m)) << "reserved words are not compared";
    m.posz = 101;
    EXPECT_FALSE(fltObj::equalFltLight(l, m));

    SFltFloorParam f;
    fltObj::initFltFloorParam(f);
    EXPECT_EQ(f.drawfar, 1);
    EXPECT_EQ(f.maxfar, 30);
    f.x = 1;
    f.y = 2.0f;
    f.z = 3;
    f.head = 0.5f;
    f.pitch = -0.5f;
    f.eye2scr = 7;
    f.skyheight = 8;
    f.alpha = 255;
    f.farcol.all = 0x11223344;
    f.useOrgPic = 1;
    f.texEnbFlag = 3;
    f.texTypeFlag = 1;
    f.version = 3;
    f.tex0w = 256;
    f.tex0h = 128;
    f.tex1w = 64;
    f.tex1h = 32;
    f.resv4 = 0xDEADBEEF;
    // The source sizes are 16-bit little-endian, so 256 is 00 01, and resv4 fills the last four
    // bytes.
    Bytes fw = {1, 0, 0, 0, 0, 0, 0, 0x40, 3, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0xBF, 0, 0, 0, 0, 7, 0, 0, 0,
                8, 0, 0, 0, 255, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 1, 0, 3, 1, 1, 3, 30, 0, 1, 128, 0, 64, 0, 32,
                0, 0, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE};
    EXPECT_EQ(bytesOf(f), fw);
    EXPECT_TRUE(fltObj::isCeilTexImage(f));
    EXPECT_FALSE(fltObj::isFloorTexImage(f)) << "bit 1 set in texEnbFlag only: no floor image packet";

    SPicCol pc{};
    pc.col.all = 0x01020304;
    pc.sign = 1;
    pc.range = 20;
    // Colour, sign and range take six bytes, and the two after them are zero.
    EXPECT_EQ(bytesOf(pc), (Bytes{4, 3, 2, 1, 1, 20, 0, 0}));
    SColorMask cm;
    fltObj::initColorMask(cm);
    cm.cnt = 2;
    cm.isVRAM = 1;
    cm.mode = 3;
    Bytes cmw(20, 0);
    cmw[0] = 2, cmw[4] = 1, cmw[8] = 3;
    // cnt, isVRAM and mode each open a four-byte slot.
    EXPECT_EQ(bytesOf(cm), cmw);

    sFltObjGradientMap g;
    g.reverse = true;
    g.protect = false;
    // Initialisation overwrites the reverse and protect values set just before it.
    fltObj::initFltObjGradientMap(g);
    EXPECT_EQ(g.crsg, nullptr);
    EXPECT_FALSE(g.reverse);
    EXPECT_TRUE(g.protect);
    EXPECT_EQ(g.attr.gradRepCnt, 1);
}
