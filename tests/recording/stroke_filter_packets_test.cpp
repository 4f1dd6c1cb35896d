/*
 * Checks the command packets CEventMngr writes for strokes and filters. A stroke goes begin, add,
 * end. The begin packet's group depends on the paper's paint level and the figure switch, points
 * travel in 12-byte entries of three floats up to sixteen per packet, and the end closes one undo
 * unit. Each filter call writes one packet and one unit, refusing codes outside its group and
 * values that do not fit; the floor filter stores its texture images first. The helpers drop group
 * 0 and 1 packets so the checks see commands only.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "raster/mtc.h"
#include "recording/event_mngr.h"
#include "status_fakes.h"

using namespace statusfakes;
using Bytes = std::vector<uint8_t>;
using GC = std::vector<std::pair<int, int>>;

namespace {

// (group, code) of the command packets from pos on.
GC commandsFrom(const CEventMngr& m, uint32_t pos)
{
    GC out;
    // Groups 0 and 1 hold the status and info records written around each command.
    for (auto [g, c] : packetsFrom(m, pos))
        if (g > 1) out.emplace_back(g, c);
    return out;
}

float floatAt(const Bytes& b, size_t at)
{
    float f;
    // memcpy reads the four bytes as a float without an unaligned, type-punned load.
    std::memcpy(&f, b.data() + at, 4);
    return f;
}

// A stroke of n points: (k, 2k, k / 100).
bool stroke(CEventMngr& m, int n)
{
    // The begin carries the first point, so n points take n - 1 adds, and n = 1 sends no add at
    // all.
    if (!m.pushEventStrokeBegin(0, 0, 0)) return false;
    for (int k = 1; k < n; ++k)
        if (!m.pushEventStrokeAdd(float(k), float(2 * k), float(k) / 100)) return false;
    return m.pushEventStrokeEnd();
}

}  // namespace

TEST(StrokePackets, PointsTravelSixteenAtATimeAndTheEndClosesTheUnit)
{
    // After the begin packet (80, 0), every full packet of 16 points is 17 and the last is 18 with
    // its count. For example, 33 points give 16 + 16 + 1.
    const std::vector<std::pair<int, GC>> cases = {
        {1, {{80, 0}, {18, 1}}},
        {16, {{80, 0}, {18, 16}}},
        {17, {{80, 0}, {17, 16}, {18, 1}}},
        {33, {{80, 0}, {17, 16}, {17, 16}, {18, 1}}},
    };
    Rig r;
    // Mask 3 and draw layer 2 appear as the begin payload {2, 0, 3, 0}: the layer word, then the
    // mask word.
    r.paper.mask = 3;
    r.stroke.m_drawLayer = 2;
    CEventMngr& m = *r.m;
    // All cases share one Rig, so every stroke after the first also checks that earlier strokes
    // leave nothing open.
    for (const auto& [n, expected] : cases) {
        SCOPED_TRACE(n);
        uint32_t from = m.curLength;
        int32_t units = m.getUndoCnt();
        ASSERT_TRUE(stroke(m, n));
        EXPECT_EQ(commandsFrom(m, from), expected);
        EXPECT_EQ(m.getUndoCnt(), units + 1) << "one unit per stroke";
        // Once the end is written, the write position and topEventPos coincide.
        EXPECT_EQ(m.curLength, m.topEventPos);
        EXPECT_FALSE(m.isStroking());
        std::vector<SPacket> packets = packetListFrom(m, from);
        // Status records come first, so the command packets are the last expected.size() packets.
        size_t begin = packets.size() - expected.size();
        EXPECT_EQ(packets[begin].payload, (Bytes{2, 0, 3, 0}));
        const Bytes& last = packets.back().payload;
        // Each point takes 12 bytes, three floats.
        ASSERT_EQ(last.size() % 12, 0u);
        // The last point of the stroke ends the last packet.
        EXPECT_EQ(floatAt(last, last.size() - 12), float(n - 1));
        EXPECT_EQ(floatAt(last, last.size() - 8), float(2 * (n - 1)));
        EXPECT_FLOAT_EQ(floatAt(last, last.size() - 4), float(n - 1) / 100);
    }
}

TEST(StrokePackets, ASecondIdenticalStrokeBeginsAfterTheTargetRecordAlone)
{
    Rig r;
    CEventMngr& m = *r.m;
    ASSERT_TRUE(stroke(m, 3));
    uint32_t from = m.curLength;
    ASSERT_TRUE(stroke(m, 3));
    // Three points fit in the end packet, so no 17 packet appears. The unchanged settings bring
    // only status code 8 before the begin.
    EXPECT_EQ(packetsFrom(m, from), (GC{{0, 8}, {80, 0}, {18, 3}}));
}

TEST(StrokePackets, TheBeginGroupFollowsThePaintLevelAndTheFigureSwitch)
{
    struct SCase {
        evBrush::ePaintLevel level;
        bool shape;
        int group;
    };
    // At each level the figure switch moves the begin to the next group. The points still travel
    // in group 18 at every level.
    const SCase cases[] = {
        {evBrush::PAINT_LEVEL_zB2, false, 23}, {evBrush::PAINT_LEVEL_zB2, true, 24},
        {evBrush::PAINT_LEVEL_zB4, false, 48}, {evBrush::PAINT_LEVEL_zB4, true, 49},
        {evBrush::PAINT_LEVEL_zB5, false, 80}, {evBrush::PAINT_LEVEL_zB5, true, 81},
    };
    Rig r;
    CEventMngr& m = *r.m;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.group);
        r.paper.level = c.level;
        r.stroke.m_bDrawShape = c.shape;
        uint32_t from = m.curLength;
        ASSERT_TRUE(stroke(m, 1));
        EXPECT_EQ(commandsFrom(m, from), (GC{{c.group, 0}, {18, 1}}));
    }
    // The first generation is not recorded this way.
    r.paper.level = evBrush::PAINT_LEVEL_zB1;
    uint32_t len = m.curLength;
    // The refusal comes before any status record is written, since curLength does not move.
    EXPECT_FALSE(m.pushEventStrokeBegin(0, 0, 1));
    EXPECT_EQ(m.curLength, len);
}

TEST(StrokePackets, PointsWithoutABeginAreRefused)
{
    Rig r;
    CEventMngr& m = *r.m;
    uint32_t len = m.curLength;
    // Without an open stroke, add and end both fail and write nothing.
    EXPECT_FALSE(m.pushEventStrokeAdd(1, 1, 1));
    EXPECT_FALSE(m.pushEventStrokeEnd());
    EXPECT_EQ(m.curLength, len);
    ASSERT_TRUE(stroke(m, 2));
    len = m.curLength;
    EXPECT_FALSE(m.pushEventStrokeEnd());  // ended already
    EXPECT_EQ(m.curLength, len);

    FakePaper paper;
    FakeStroke s;
    // The manager named idle is built straight from its constructor. Begin and filter calls on it
    // fail and leave its stream empty.
    CEventMngr idle(&paper, 1u << 20, 65536);
    idle.ownerStroke = &s;
    EXPECT_FALSE(idle.pushEventStrokeBegin(0, 0, 0));
    EXPECT_FALSE(idle.pushEventFilter0(0, 0, 0));
    EXPECT_EQ(idle.curLength, 0u);
}

TEST(FilterPackets, CellsFollowTheLayerAndMaskWords)
{
    Rig r;
    CEventMngr& m = *r.m;
    // A cell is built through its all word: 0x030201 lies in memory as bytes 1, 2, 3, 0.
    auto cell = [](int32_t v) {
        LDATA d;
        d.all = v;
        return d;
    };
    uint32_t from = m.curLength;
    int32_t units = m.getUndoCnt();
    // Layer 1 is the first word, and -1 is stored as 0xFFFF.
    ASSERT_TRUE(m.pushEventFilter0(1, -1, 81));
    ASSERT_TRUE(m.pushEventFilter2(1, 0, 4, cell(0x030201), cell(-1)));
    // Each code lies in the group of its own call, 32 to 35, so all four packets are written.
    ASSERT_TRUE(m.pushEventFilter4(2, 1, 96, cell(1), cell(2), cell(3), cell(4)));
    ASSERT_TRUE(m.pushEventFilter6(2, 1, 72, cell(1), cell(2), cell(3), cell(4), cell(5), cell(6)));
    std::vector<SPacket> cmds;
    for (SPacket& p : packetListFrom(m, from))
        if (p.group > 1) cmds.push_back(std::move(p));
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(cmds[0].group, 32);
    EXPECT_EQ(cmds[0].payload, (Bytes{1, 0, 0xFF, 0xFF}));
    EXPECT_EQ(cmds[1].group, 33);
    EXPECT_EQ(cmds[1].payload, (Bytes{1, 0, 0, 0, 1, 2, 3, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(cmds[2].group, 34);
    EXPECT_EQ(cmds[2].payload, (Bytes{2, 0, 1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(cmds[3].group, 35);
    // Two words and six 4-byte cells make 4 + 24 = 28 bytes. Byte 24 is the low byte of the sixth
    // cell, 6.
    EXPECT_EQ(cmds[3].payload.size(), 28u);
    EXPECT_EQ(cmds[3].payload[24], 6);
    // Each filter is its own undo unit: four calls, four units.
    EXPECT_EQ(m.getUndoCnt(), units + 4);
    EXPECT_EQ(m.curLength, m.topEventPos);
}

TEST(FilterPackets, CodesOfAnotherGroupAndWrappedBlocksAreRefused)
{
    Rig r;
    CEventMngr& m = *r.m;
    LDATA z{};
    const uint8_t block[8] = {};
    SEvFilterComplex wrapped{};
    // Two blocks of 40000 bytes total 80000, more than 65535, so the init refuses. The fields are
    // then set by hand, with allLen wrapping to 14464, to check that the push tests them itself.
    ASSERT_FALSE(evnt::initFilterComplex(wrapped, 0, 0, 2, 40000));
    wrapped.count = 2;
    wrapped.eachLen = 40000;
    wrapped.allLen = uint16_t(80000);  // what a wrapping writer would store
    SEvFilterComplex lacking{};
    // A valid head for one block of 8 bytes.
    ASSERT_TRUE(evnt::initFilterComplex(lacking, 0, 0, 1, 8));

    uint32_t len = m.curLength;
    EXPECT_FALSE(m.pushEventFilter2(0, 0, 0, z, z));  // a code of group 32
    // Code 2 is not in filter0's group, nor 3 in filter6's.
    EXPECT_FALSE(m.pushEventFilter0(0, 0, 2));
    EXPECT_FALSE(m.pushEventFilter4(0, 0, 2, z, z, z, z));
    EXPECT_FALSE(m.pushEventFilter6(0, 0, 3, z, z, z, z, z, z));
    EXPECT_FALSE(m.pushEventFilterComplex(40, &lacking, block));  // the older floor form
    EXPECT_FALSE(m.pushEventFilterComplex(51, &wrapped, block));
    // A null data block is refused even with a valid head.
    EXPECT_FALSE(m.pushEventFilterComplex(51, &lacking, nullptr));
    // 70000 does not fit the 16-bit layer word.
    EXPECT_FALSE(m.pushEventFilter0(70000, 0, 0));
    EXPECT_EQ(m.curLength, len);

    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(m.pushEventFilterComplex(51, &lacking, data));
    SPacket p = lastCommandFrom(m, len);
    EXPECT_EQ(p.group, 38);
    // A 50-byte head followed by the 8 data bytes makes 58. Byte 4 carries the block length 8.
    ASSERT_EQ(p.payload.size(), 58u);
    EXPECT_EQ(p.payload[4], 8);
    EXPECT_EQ(Bytes(p.payload.begin() + 50, p.payload.end()), Bytes(data, data + 8));
}

TEST(FilterPackets, FloorStoresItsImageTexturesFirst)
{
    Rig r;
    CEventMngr& m = *r.m;
    // A 4 x 2 image of one colour serves as the ceiling texture's picture.
    TMTC ceiling(4, 2);
    ceiling.fillAll(0xFF00FF00);
    SFltFloor floor;
    floor.sfloor.version = 3;
    floor.sfloor.texEnbFlag = 3;
    floor.sfloor.texTypeFlag = 1;  // the floor texture is the layer's: not stored
    floor.stex[0] = SFltTexture{150, &ceiling, "/tex/天井.png"};
    floor.stex[1] = SFltTexture{0x10048, nullptr, ""};

    uint32_t from = m.curLength;
    ASSERT_TRUE(m.pushEventFilterFloor(1, -1, &floor));
    std::vector<SPacket> packets = packetListFrom(m, from);
    ASSERT_GE(packets.size(), 2u);
    // The texture packet, group 0 code 128, lands just before the floor packet.
    const SPacket& tex = packets[packets.size() - 2];
    EXPECT_EQ(tex.group, 0);
    EXPECT_EQ(tex.code, 128);
    // The path is 11 UTF-16 characters, starting at byte 22 of the texture payload.
    std::u16string name(reinterpret_cast<const char16_t*>(tex.payload.data() + 22), 11);
    EXPECT_EQ(name, std::u16string(u"/tex/天井.png"));
    const SPacket& f = packets.back();
    EXPECT_EQ(f.group, 38);
    EXPECT_EQ(f.code, 99);
    // A 50-byte head plus the 63 bytes copied from sfloor.
    ASSERT_EQ(f.payload.size(), 50u + 63u);
    EXPECT_EQ(Bytes(f.payload.begin(), f.payload.begin() + 10), (Bytes{1, 0, 0xFF, 0xFF, 63, 0, 1, 0, 63, 0}));
    // The two texture ids keep their low 16 bits: 150, and 0x10048 becomes 0x0048.
    EXPECT_EQ(Bytes(f.payload.begin() + 18, f.payload.begin() + 22), (Bytes{150, 0, 0x48, 0}));
    EXPECT_EQ(std::memcmp(f.payload.data() + 50, &floor.sfloor, 63), 0);

    // A texture that should travel but has no image fails the packet.
    floor.sfloor.texTypeFlag = 3;
    EXPECT_FALSE(m.pushEventFilterFloor(1, -1, &floor));
}

TEST(StrokePackets, ABeginDuringAStrokeEndsThatStrokeFirst)
{
    Rig r;
    CEventMngr& m = *r.m;
    uint32_t from = m.curLength;
    ASSERT_TRUE(m.pushEventStrokeBegin(0, 0, 1));
    ASSERT_TRUE(m.pushEventStrokeAdd(1, 1, 1));
    ASSERT_TRUE(m.pushEventStrokeBegin(5, 5, 1));
    ASSERT_TRUE(m.pushEventStrokeEnd());
    // The second begin first writes the end of the open stroke with its two points, then starts
    // anew with one point.
    EXPECT_EQ(commandsFrom(m, from), (GC{{80, 0}, {18, 2}, {80, 0}, {18, 1}}));
}
