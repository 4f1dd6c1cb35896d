/*
 * Checks the exact packets that CEventMngr writes for fills, selections, images and alpha
 * coverage, using the Rig and the packet readers from status_fakes. Each test notes curLength
 * before a push, then reads back only what was written after it, through packetListFrom or
 * lastCommandFrom, and compares group, code and payload bytes. Group-0 status packets written
 * ahead of a command are gathered by statusBefore, which shows which settings records go out with
 * it. Refusal tests check that a rejected push returns false and leaves curLength unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/channel.h"
#include "raster/mtc.h"
#include "recording/event_mngr.h"
#include "recording/imaging/block_pack.h"
#include "status_fakes.h"

using namespace statusfakes;
using Bytes = std::vector<uint8_t>;

namespace {

// The top byte is widened to uint32_t before shifting, so a byte of 0x80 or more is never shifted
// into the sign bit of an int.
uint32_t u32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
uint16_t u16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Keeps the codes of group-0 packets in write order and drops every command packet.
std::vector<int> statusBefore(const std::vector<SPacket>& packets)
{
    std::vector<int> out;
    for (const SPacket& p : packets)
        if (p.group == 0) out.push_back(p.code);
    return out;
}

// A channel w x h of zeros with the given pixels set.
std::unique_ptr<TChannel> coverage(int32_t w, int32_t h, std::initializer_list<std::array<int32_t, 3>> set)
{
    auto ch = std::make_unique<TChannel>(w, h);
    // The channel is cleared first so that every pixel not listed in set reads as zero.
    ch->PixelFill(0);
    for (auto [x, y, v] : set) *ch->seek(x, y) = uint8_t(v);
    return ch;
}

// head is where the packed stream starts in the payload and stored is its packed length. An unpack
// error fails the calling test, but the buffer is still returned so the later checks run.
Bytes unpacked(const Bytes& payload, size_t head, uint32_t stored, uint32_t n)
{
    Bytes out(n);
    EXPECT_EQ(gutil::unpackBlock(payload.data() + head, stored, out.data(), n), gutil::GDLLERR_NOTHING);
    return out;
}

}  // namespace

TEST(ImagePackets, FillsAndSelectionsAreByteExact)
{
    Rig r;
    CEventMngr& m = *r.m;
    const sFPos a{1.0f, 2.0f}, b{-1.0f, 0.5f};
    const sFPos tri[3] = {{0, 0}, {1.0f, 0}, {0, 2.0f}};

    struct SCase {
        const char* what;
        std::function<bool()> write;
        int group, code;
        Bytes payload;
    };
    // pa and pb are a and b written as pairs of little-endian IEEE floats: 1.0f is 00 00 80 3F,
    // 2.0f is 00 00 00 40, -1.0f is 00 00 80 BF and 0.5f is 00 00 00 3F.
    const Bytes pa = {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}, pb = {0, 0, 0x80, 0xBF, 0, 0, 0, 0x3F};
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // The fill payload traces as layer 1 in 16 bits, 0xFF102030 little-endian, point a, and eight
    // zero bytes in place of the missing second point. The polygon gives its 16-bit count 3 and
    // then the three points. The mask move writes -3 as the 32-bit two's complement FD FF FF FF.
    const std::vector<SCase> cases = {
        {"fill", [&] { return m.pushEventFillCmd(1, 0xFF102030, &a, nullptr, 0); }, 6, 0,
         cat({{1, 0, 0x30, 0x20, 0x10, 0xFF}, pa, Bytes(8, 0)})},
        // Only the plain fills carry a colour, the deletion no points.
        {"rectangle", [&] { return m.pushEventFillCmd(1, 0xFF102030, &a, &b, 1); }, 6, 1,
         cat({{1, 0, 0, 0, 0, 0}, pa, pb})},
        {"delete selected", [&] { return m.pushEventFillCmd(2, 0xFFFFFFFF, &a, &b, 5); }, 6, 5,
         cat({{2, 0, 0xFF, 0xFF, 0xFF, 0xFF}, Bytes(16, 0)})},
        {"polygon of 3", [&] { return m.pushEventFillPoly(1, 3, tri); }, 6, 4,
         cat({{1, 0, 3, 0}, Bytes(8, 0), {0, 0, 0x80, 0x3F, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0x40}})},
        {"select rectangle", [&] { return m.pushEventSelectDrawCmd(1, -1, &a, &b, 2, 16); }, 10, 16,
         cat({{1, 0, 0xFF, 0xFF, 2, 0}, pa, pb})},
        {"select polygon", [&] { return m.pushEventSelectPoly(1, 0, 1, tri, 1); }, 10, 18,
         cat({{1, 0, 0, 0, 1, 0, 1, 0}, Bytes(8, 0)})},
        {"select all", [&] { return m.pushEventSelectCmd(1, 2, 20); }, 10, 20, {1, 0, 2, 0}},
        {"move active mask", [&] { return m.pushEventSelectCmdData2(1, 2, -3, 4, 8); }, 10, 8,
         {1, 0, 2, 0, 0xFD, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0}},
        {"mask name", [&] { return m.pushEventSelectName(2, u"m"); }, 10, 15, {2, 0, 4, 0, 'm', 0, 0, 0}},
        {"mask transform", [&] { return m.pushEventSelectFreeTransform(a, a, b, b, false, 32); }, 10, 32,
         cat({pa, pa, pb, pb, {0, 0}})},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // from marks where this case's output begins, so packets from earlier cases are skipped.
        uint32_t from = m.curLength;
        ASSERT_TRUE(c.write());
        SPacket p = lastCommandFrom(m, from);
        EXPECT_EQ(p.group, c.group);
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(p.payload, c.payload);
        // Equality means the command left no open unit. The floor-texture image below is the case
        // where the two values differ.
        EXPECT_EQ(m.curLength, m.topEventPos);
    }
}

TEST(ImagePackets, FillsWriteEveryStatusSetAndAGradientFillItsGradientEachTime)
{
    Rig r;
    CEventMngr& m = *r.m;
    const sFPos a{0, 0}, b{10, 10};
    uint32_t from = m.curLength;
    ASSERT_TRUE(m.pushEventFillCmd(0, 0, &a, &b, 2));
    std::vector<int> first = statusBefore(packetListFrom(m, from));
    EXPECT_NE(std::find(first.begin(), first.end(), 66), first.end()) << "engine-5 set written";
    // On the first gradient fill every status set goes out, and 40 is always the last status
    // packet before the command.
    EXPECT_EQ(first.back(), 40);

    // Nothing changed: the target record and the gradient again.
    from = m.curLength;
    ASSERT_TRUE(m.pushEventFillCmd(0, 0, &a, &b, 2));
    // Only 8 and 40 are written again; status sets that are unchanged are not repeated.
    EXPECT_EQ(statusBefore(packetListFrom(m, from)), (std::vector<int>{8, 40}));
    from = m.curLength;
    ASSERT_TRUE(m.pushEventFillCmd(0, 0, &a, &b, 1));
    // The plain fill (code 1) leaves out the 40 record.
    EXPECT_EQ(statusBefore(packetListFrom(m, from)), (std::vector<int>{8}));
}

TEST(ImagePackets, ImageWithNameAndLayerHeader)
{
    Rig r;
    CEventMngr& m = *r.m;
    TMTC tc(100, 50);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 100; ++x) tc.seekBGRA(x, y)->all = uint32_t(y << 16 | x);
    SOlyHeader hdr{};
    hdr.index = 3;
    hdr.flags = kOlyFlagVisible | kOlyFlagDitherValid;
    hdr.trans = 99;
    hdr.dizSeed = 0xCAFEF00D;

    uint32_t from = m.curLength;
    ASSERT_TRUE(m.pushEventImage(3, &tc, &hdr, u"a", 4));
    std::vector<SPacket> packets = packetListFrom(m, from);
    EXPECT_EQ(statusBefore(packets), (std::vector<int>{2, 3, 4, 5, 8, 12, 36, 40}));  // the basic set
    const SPacket& p = packets.back();
    ASSERT_EQ(p.group, 12);
    ASSERT_EQ(p.code, 4);
    const Bytes& b = p.payload;
    // 22 head bytes, the 72-byte layer header, 4 name bytes and 100 × 50 × 4 = 20000 pixel bytes.
    ASSERT_EQ(b.size(), 22u + 72 + 4 + 20000);
    // The head traces as index 3, width 100 and height 50 in 32 bits, the bytes 32 and 1, then
    // 0x4E6C = 20076 = 72 + 4 + 20000 bytes that follow, the 16-bit name length 4, and 0x4E20 =
    // 20000 pixel bytes.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 22),
              (Bytes{3, 0, 100, 0, 0, 0, 50, 0, 0, 0, 32, 1, 0x6C, 0x4E, 0, 0, 4, 0, 0x20, 0x4E, 0, 0}));
    EXPECT_EQ(std::memcmp(b.data() + 22, &hdr, 72), 0);
    EXPECT_EQ(Bytes(b.begin() + 94, b.begin() + 98), (Bytes{'a', 0, 0, 0}));
    EXPECT_EQ(u32(b, 98), 0u);                            // pixel (0, 0)
    // Pixel (7, 49) is found at 98 + (49 × 100 + 7) × 4 and holds 0x310007 (0x31 = 49), so row 49
    // follows row 0 in the payload.
    EXPECT_EQ(u32(b, 98 + (49 * 100 + 7) * 4), 0x310007u);  // rows top-down
    EXPECT_EQ(m.curLength, m.topEventPos);

    // Without header and name; a floor texture leaves the unit open.
    from = m.curLength;
    ASSERT_TRUE(m.pushEventImagePacket(0, &tc, nullptr, nullptr, 0, 129));
    packets = packetListFrom(m, from);
    ASSERT_EQ(packets.size(), 1u);
    // Without header and name, byte 11 drops from 1 to 0, the following-bytes count falls from
    // 20076 to the bare 20000, and the name length is 0.
    EXPECT_EQ(packets[0].payload[11], 0);
    EXPECT_EQ(u32(packets[0].payload, 12), 20000u);
    EXPECT_EQ(u16(packets[0].payload, 16), 0);
    EXPECT_NE(m.curLength, m.topEventPos);
}

TEST(ImagePackets, ImagesThatCannotBeDescribedAreRefused)
{
    // Sides whose byte count passes the 32-bit field; never allocated.
    struct HugeImage : TMTC {
        HugeImage()
        {
            // 40000 × 30000 × 4 = 4 800 000 000 bytes, more than the 4 294 967 295 a 32-bit field
            // can hold.
            m_dwWidth = 40000;
            m_dwHeight = 30000;
        }
        // No pixel buffer exists, so the image is made to report itself usable. The refusal then
        // has to come from its sides alone.
        bool isEnable() const override { return true; }
    } huge;
    TMTC small(2, 2), empty;
    // The name's byte length is kept in a 16-bit field (offset 16 of the image head); a name of
    // this many units is refused.
    const std::u16string tooLong(32767, u'n');
    Rig r;
    CEventMngr& m = *r.m;
    uint32_t len = m.curLength;
    EXPECT_FALSE(m.pushEventImage(0, &huge, nullptr, nullptr, 0));
    EXPECT_FALSE(m.pushEventImage(0, &empty, nullptr, nullptr, 0));
    EXPECT_FALSE(m.pushEventImage(0, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(m.pushEventImage(0, &small, nullptr, tooLong.c_str(), 0));
    EXPECT_FALSE(m.pushEventImage(0, &small, nullptr, nullptr, 2));  // read-only form
    EXPECT_FALSE(m.pushEventImagePacket(0, &small, nullptr, nullptr, 0, 5));
    EXPECT_FALSE(m.pushEventImagePacket(0, &small, nullptr, nullptr, 13, 0));
    // Each of these refusals leaves curLength where it was, so no partial packet is left behind.
    EXPECT_EQ(m.curLength, len);
}

TEST(ImagePackets, AlphaHeadsCarryTheBoxOfTheCoverage)
{
    Rig r;
    CEventMngr& m = *r.m;
    // The alpha head reports this 64 × 32 layer size, not the 10 × 8 of the channel.
    r.paper.layerSize = sSize{64, 32};
    // The set pixels span x 2..5 and y 3..6, a 4 × 4 box at (2, 3), and only that box is packed.
    auto ch = coverage(10, 8, {{2, 3, 200}, {5, 4, 1}, {3, 6, 255}});
    const TPoint seed{7, -1}, ofs{-5, 6};
    const sSize sz{30, 20};

    uint32_t from = m.curLength;
    ASSERT_TRUE(m.pushEventAlpha(1, -1, ch.get(), &seed, 2, 3, 0x1234, 1, 1));
    SPacket p = lastCommandFrom(m, from);
    ASSERT_EQ(p.group, 13);
    ASSERT_EQ(p.code, 1);
    const Bytes& b = p.payload;
    ASSERT_GE(b.size(), 54u);
    // The head traces as layer 1, select -1 as FF FF, the 64 × 32 layer size, seed (7, -1), and
    // then from offset 26 the box 2, 3, 4, 4.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 42),
              (Bytes{1, 0, 0xFF, 0xFF, 64, 0, 0, 0, 32, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 1,
                     0x34, 0x12, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0}));
    uint32_t stored = u32(b, 42), packed = u32(b, 50);
    // 16 = 4 × 4, the size of the box once unpacked.
    EXPECT_EQ(u32(b, 46), 16u);
    // The stored length is the packed length rounded up to even: a packed length of 7 would be
    // stored as 8.
    EXPECT_EQ(stored, (packed + 1) & ~1u);
    EXPECT_EQ(b.size(), 54u + stored);
    Bytes box = unpacked(b, 54, packed, 16);
    // The box is read row by row from (2, 3): 200 at its top-left corner, 1 at (5, 4) and 255 at
    // (3, 6).
    EXPECT_EQ(box, (Bytes{200, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 255, 0, 0}));

    from = m.curLength;
    ASSERT_TRUE(m.pushEventAlphaEx(1, 0, ch.get(), &seed, &ofs, &sz, 0, 4, 9, 0, 3));
    p = lastCommandFrom(m, from);
    ASSERT_EQ(p.code, 3);
    ASSERT_GE(p.payload.size(), 72u);
    // In place of the layer size the Ex head gives sz 30 × 20, then the offset (-5, 6) and the
    // seed (7, -1) as 32-bit values. The box is still 2, 3, 4, 4, and its unpacked size sits at
    // offset 64.
    EXPECT_EQ(Bytes(p.payload.begin(), p.payload.begin() + 60),
              (Bytes{1, 0, 0, 0, 30, 0, 0, 0, 20, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 6, 0, 0, 0, 7, 0, 0, 0,
                     0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 4, 0, 9, 0, 0, 0,
                     2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(u32(p.payload, 64), 16u);
}

TEST(ImagePackets, AlphaFontAndColourRangeWriteTheirRecordsFirst)
{
    Rig r;
    CEventMngr& m = *r.m;
    auto ch = coverage(4, 4, {{1, 1, 9}});
    SLogFontW lf{};
    lf.lfHeight = -12;
    uint32_t from = m.curLength;
    ASSERT_TRUE(m.pushEventAlphaFont(0, -1, ch.get(), nullptr, 0, u"字", &lf, 2, 3, 17));
    std::vector<SPacket> packets = packetListFrom(m, from);
    ASSERT_GE(packets.size(), 3u);
    EXPECT_EQ(packets[packets.size() - 3].code, 34);
    EXPECT_EQ(packets[packets.size() - 2].code, 33);
    EXPECT_EQ(packets.back().group, 13);
    EXPECT_EQ(packets.back().payload[20], 3);  // text into the selection
    EXPECT_EQ(u16(packets.back().payload, 22), 0);  // no target or anti-aliasing

    SColorMask cm{};
    SPicCol cols[2] = {};
    // cnt matches the two entries in cols.
    cm.cnt = 2;
    from = m.curLength;
    ASSERT_TRUE(m.pushEventAlphaColorRange(0, 1, &cm, cols, ch.get(), 1));
    packets = packetListFrom(m, from);
    ASSERT_GE(packets.size(), 2u);
    EXPECT_EQ(packets[packets.size() - 2].code, 136);
    EXPECT_EQ(packets.back().code, 32);
    // Here the coverage command is code 32 with 6 at byte 20, and the 136 record is written just
    // before it.
    EXPECT_EQ(packets.back().payload[20], 6);
}

TEST(ImagePackets, AnEmptyCoverageOrAnUnlistedCodeWritesNothing)
{
    Rig r;
    CEventMngr& m = *r.m;
    auto empty = coverage(8, 8, {});
    auto one = coverage(8, 8, {{0, 0, 1}});
    const TPoint p{0, 0};
    const sSize sz{8, 8};
    uint32_t len = m.curLength;
    // An all-zero coverage has no box to write, so nothing is written.
    EXPECT_FALSE(m.pushEventAlpha(0, 0, empty.get(), &p, 0, 0, 0, 0, 1));  // a wand that found nothing
    EXPECT_FALSE(m.pushEventAlpha(0, 0, nullptr, &p, 0, 0, 0, 0, 1));
    // The last argument becomes the packet code. 1, 3 and 17 were accepted above; 2, 0 and 16 are
    // refused here.
    EXPECT_FALSE(m.pushEventAlpha(0, 0, one.get(), &p, 0, 0, 0, 0, 2));
    EXPECT_FALSE(m.pushEventAlphaEx(0, 0, one.get(), &p, &p, &sz, 0, 0, 0, 0, 0));
    EXPECT_FALSE(m.pushEventAlphaFont(0, 0, one.get(), &p, 0, u"a", nullptr, 0, 0, 16));
    EXPECT_EQ(m.curLength, len);
}

TEST(ImagePackets, ABottomUpImageGoesOutTopDown)
{
    Rig r;
    CEventMngr& m = *r.m;
    TMTC tc(2, 3);
    std::swap(tc.m_pTable[0], tc.m_pTable[2]);  // rows kept bottom-up in memory
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 2; ++x) tc.seekBGRA(x, y)->all = uint32_t(y * 10 + x);
    uint32_t from = m.curLength;
    ASSERT_TRUE(m.pushEventImage(0, &tc, nullptr, nullptr, 3));
    SPacket p = lastCommandFrom(m, from);
    // 22 head bytes plus 2 × 3 × 4 = 24 pixel bytes; with no header or name nothing else follows.
    ASSERT_EQ(p.payload.size(), 22u + 24);
    std::vector<uint32_t> px;
    for (size_t at = 22; at < p.payload.size(); at += 4) px.push_back(u32(p.payload, at));
    EXPECT_EQ(px, (std::vector<uint32_t>{0, 1, 10, 11, 20, 21}));
    EXPECT_EQ(tc.getColor(1, 2), 21u) << "the image itself is left as it was";
}
