/*
 * Checks the document packets written by the event manager: each pushEvent writer must append
 * exactly the expected last packet, close one undo unit and, except when creating a paper, write
 * the target record as well. A Rig supplies a fake paper and a recording manager, and
 * packetListFrom and lastCommandFrom parse what was written from a saved curLength onward, so each
 * case measures only its own bytes. Refused calls must leave curLength untouched. pushEventFin
 * stops further writes until removeEventFin takes the end back off. A segment allocation made to
 * fail through the allocation hook must remove the half-written command and end recording with one
 * message box.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "recording/event_mngr.h"
#include "recording/mem_seg.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "status_fakes.h"

using namespace statusfakes;
using Bytes = std::vector<uint8_t>;

namespace {

sFPos fp(float x, float y) { return sFPos{x, y}; }

// Joins byte runs in order, so long payloads can mix literal bytes with zeros().
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes zeros(size_t n) { return Bytes(n, 0); }

// Layer 1 hidden and protected, screen mode; layer 2 shown, clipped and
// dithering, standard mode.
void setUpLayers(FakePaper& paper)
{
    // Layer writers copy opacity and other flags from the paper's layer, so these values show up
    // in the expected payloads: 200 is layer 1's opacity and 128 is layer 2's.
    SLayerAttr& a = paper.layers[1];
    a.visible = false;
    a.maskProtected = true;
    a.mode = LM_SCR;
    a.trans = 200;
    a.dither = 7;
    a.dizRand.val = 0x11223344;
    SLayerAttr& b = paper.layers[2];
    b.visible = true;
    b.underLyrClip = true;
    b.ditherEnable = true;
    b.mode = LM_STD;
    b.trans = 128;
}

// One writer call, plus the group, code and payload its last packet must have.
struct SWriterCase {
    const char* what;
    std::function<bool(CEventMngr&)> write;
    int group, code;
    Bytes payload;
};

}  // namespace

TEST(DocPackets, PayloadsAreByteExactAndEachClosesItsUnitAfterATargetRecord)
{
    const TPoint ofs{4, -4}, grp{3, 4};
    const sBox crop{-2, 3, 10, 20};
    const uint8_t t0[3] = {1, 2, 3}, t1[3] = {4, 5, 6};
    float angle = 45.0f;
    uint32_t angleBits;
    // The rotate case passes the float's bit pattern as an integer; 45.0f is 0x42340000, which
    // appears in the payload low byte first as 0, 0, 0x34, 0x42.
    std::memcpy(&angleBits, &angle, 4);

    // Payloads are little-endian: in the resize case the single bytes 4 and 1 come first, then 640
    // as 0x80, 2, 0, 0 and 480 as 0xE0, 1, 0, 0. Created names are a 16-bit byte count followed by
    // UTF-16LE text and its terminator, so "ab" takes 6 bytes and the empty name 2.
    const std::vector<SWriterCase> cases = {
        {"create paper", [](CEventMngr& m) { return m.pushEventCreatePaperEx(300, 200, 320, 240, 350, true, false); },
         2, 8, cat({{0x2C, 1, 0, 0, 0xC8, 0, 0, 0, 0x40, 1, 0, 0, 0xF0, 0, 0, 0, 0x5E, 1, 0, 0, 0, 0xFF}, zeros(6)})},
        {"paper colour", [](CEventMngr& m) { return m.pushEventPaperColor(0x80FF0010); }, 2, 1, {0x10, 0, 0xFF, 0x80}},
        {"resize", [](CEventMngr& m) { return m.pushEventResize(640, 480, 4, 1); }, 2, 2,
         {4, 1, 0x80, 2, 0, 0, 0xE0, 1, 0, 0}},
        {"resolution old", [](CEventMngr& m) { return m.pushEventResolutionOld(100, 50, 2); }, 2, 3,
         {2, 0, 100, 0, 0, 0, 50, 0, 0, 0}},
        {"resolution HQ", [](CEventMngr& m) { return m.pushEventResolutionHQ(100, 50, 2); }, 2, 9,
         {2, 0, 100, 0, 0, 0, 50, 0, 0, 0}},
        {"resolution HQ2", [](CEventMngr& m) { return m.pushEventResolutionHQ2(100, 50, 2); }, 2, 12,
         {2, 0, 100, 0, 0, 0, 50, 0, 0, 0}},
        {"crop", [&](CEventMngr& m) { return m.pushEventCropEx(1, &crop, 2); }, 2, 11,
         {1, 0, 2, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0}},
        {"rotate 180", [](CEventMngr& m) { return m.pushEventGlobalCmd(34); }, 2, 34, {}},
        {"merge visible", [](CEventMngr& m) { return m.pushEventGlobalData2(10, 3, 2, 0x0201, 0); }, 2, 10,
         {3, 0, 2, 0, 1, 2, 0, 0, 0, 0, 0, 0}},
        {"visible only", [](CEventMngr& m) { return m.pushEventGlobalVis(-1, 0, 25); }, 2, 25, {0xFF, 0xFF, 0, 0}},
        {"layer create", [](CEventMngr& m) { return m.pushEventLayerCreate(2, 320, 240, LM_SCR, 200, true, true); },
         4, 0, {2, 0, 0x40, 1, 0, 0, 0xF0, 0, 0, 0, 4, 0xC8, 3, 0}},
        {"layer create, empty name",
         [](CEventMngr& m) { return m.pushEventLayerCreateEx(0, 16, 8, LM_STD, 255, 0xFF112233, u"", true, false); },
         4, 14,
         cat({{0, 0, 16, 0, 0, 0, 8, 0, 0, 0}, zeros(8), {3, 0xFF, 1, 0, 0x33, 0x22, 0x11, 0xFF}, zeros(14), {2, 0},
              {0, 0}})},
        {"layer create, named",
         [](CEventMngr& m) { return m.pushEventLayerCreateEx(1, 16, 8, LM_MUL, 10, 0, u"ab", false, true); }, 4, 14,
         cat({{1, 0, 16, 0, 0, 0, 8, 0, 0, 0}, zeros(8), {0, 10, 2, 0}, zeros(18), {6, 0},
              {'a', 0, 'b', 0, 0, 0}})},
        // Opacity and the other flags come from the layer.
        {"blend mode of a hidden protected layer", [](CEventMngr& m) { return m.pushEventLayerMode(1, LM_OVLY); }, 4,
         16, {1, 0, LM_OVLY, 200, 2, 0}},
        {"opacity", [](CEventMngr& m) { return m.pushEventLayerTrans(2, 10); }, 4, 17, {2, 0, 3, 10, 0x15, 0}},
        {"visible", [](CEventMngr& m) { return m.pushEventLayerVisible(1, true); }, 4, 18, {1, 0, 4, 200, 3, 0}},
        {"protect", [](CEventMngr& m) { return m.pushEventLayerMaskProtected(2, true); }, 4, 20,
         {2, 0, 3, 128, 0x17, 0}},
        {"clipping on", [](CEventMngr& m) { return m.pushEventLayerClipping(1, true); }, 4, 52, {1, 0, 4, 200, 6, 0}},
        {"clipping off", [](CEventMngr& m) { return m.pushEventLayerClipping(2, false); }, 4, 53,
         {2, 0, 3, 128, 0x11, 0}},
        {"dither", [](CEventMngr& m) { return m.pushEventLayerDither(1, true, 9, 0xA1B2C3D4); }, 4, 21,
         cat({{1, 0, 4, 200, 0x12, 0, 9, 0, 0xD4, 0xC3, 0xB2, 0xA1}, zeros(6)})},
        {"bind clipping group", [](CEventMngr& m) { return m.pushEventLayerClippingGroupData(55, 2, 3, 4, 0); }, 4, 55,
         {2, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0}},
        {"delete", [](CEventMngr& m) { return m.pushEventLayerCmd(1, 1, 1); }, 4, 1, {1, 0, 1, 0}},
        {"cut", [](CEventMngr& m) { return m.pushEventLayerCmd(2, -1, 9); }, 4, 9, {2, 0, 0xFF, 0xFF}},
        {"rotate", [&](CEventMngr& m) { return m.pushEventLayerCmdEx(2, 0, angleBits, 0, 38); }, 4, 38,
         {2, 0, 0, 0, 0, 0, 0x34, 0x42, 0, 0, 0, 0}},
        {"move", [](CEventMngr& m) { return m.pushEventLayerMove(2, -1, 5); }, 4, 6,
         {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0}},
        {"move ex", [](CEventMngr& m) { return m.pushEventLayerMoveEx(2, 0x101, 7, 8, 3); }, 4, 7,
         {2, 0, 1, 3, 7, 0, 0, 0, 8, 0, 0, 0}},
        {"move selected part", [&](CEventMngr& m) { return m.pushEventLayerSelectMove(1, -1, &ofs); }, 4, 12,
         cat({{1, 0, 0xFF, 0xFF, 4, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF}, zeros(8)})},
        {"move selected part ex", [&](CEventMngr& m) { return m.pushEventLayerSelectMoveEx(1, 0, 2, &ofs); }, 4, 13,
         cat({{1, 0, 0, 0, 4, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF, 2, 0}, zeros(6)})},
        {"name", [](CEventMngr& m) { return m.pushEventLayerName(3, u"a"); }, 4, 26, {3, 0, 4, 0, 'a', 0, 0, 0}},
        {"free transform",
         [](CEventMngr& m) {
             // The four corners go in argument order as 32-bit floats, the first corner (0, 0)
             // being the eight zero bytes; 1.0 is 0, 0, 0x80, 0x3F, -1.0 is 0, 0, 0x80, 0xBF, and
             // the flag true ends the payload as 1, 0.
             return m.pushEventLayerFreeTransform(fp(0, 0), fp(1, 0), fp(2, 0.5f), fp(0, -1), true, 57);
         },
         4, 57,
         cat({zeros(8), {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 0x80, 0xBF},
              {1, 0}})},
        {"link down", [&](CEventMngr& m) { return m.pushEventGroupIn(1, true, 3, t0, t1); }, 5, 0,
         cat({{1, 0, 3, 0, 0, 0, 1, 2, 0, 0, 0, 0, 6, 0, 0, 0}, zeros(8), {1, 2, 3, 4, 5, 6}})},
        {"link up", [&](CEventMngr& m) { return m.pushEventGroupIn(1, false, 0, nullptr, nullptr); }, 5, 1,
         cat({{1, 0, 0, 0, 0, 0, 1, 2}, zeros(16)})},
        {"group visibility", [](CEventMngr& m) { return m.pushEventGroupData2(16, 2, 5, 0x00020001, 0); }, 5, 16,
         {2, 0, 5, 0, 1, 0, 2, 0, 0, 0, 0, 0}},
        {"group move", [&](CEventMngr& m) { return m.pushEventGroupMovePos(9, 2, -1, &grp, 2, 5); }, 5, 9,
         {2, 0, 0xFF, 0xFF, 3, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0}},
    };

    // All cases share one manager, so each measures from the curLength and undo count it finds.
    Rig r;
    setUpLayers(r.paper);
    CEventMngr& m = *r.m;
    for (const SWriterCase& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t from = m.curLength;
        int32_t units = m.getUndoCnt();
        ASSERT_TRUE(c.write(m));
        std::vector<SPacket> packets = packetListFrom(m, from);
        ASSERT_FALSE(packets.empty());
        const SPacket& cmd = packets.back();
        EXPECT_EQ(cmd.group, c.group);
        EXPECT_EQ(cmd.code, c.code);
        EXPECT_EQ(cmd.payload, c.payload);
        EXPECT_EQ(m.curLength, m.topEventPos) << "the unit is closed";
        // Each writer makes exactly one undo unit, however many packets it emits.
        EXPECT_EQ(m.getUndoCnt(), units + 1);
        // Creating a paper writes the application record only; every other
        // command writes the target record, changed or not.
        bool target = false;
        for (const SPacket& p : packets) target |= p.group == 0 && p.code == 8;
        EXPECT_EQ(target, c.group != 2 || c.code != 8);
    }
}

TEST(DocPackets, BeginWritesTheTimeRecordAndTheEndPacketComesOffAgain)
{
    Rig r;
    CEventMngr& m = *r.m;
    uint32_t from = m.curLength;
    // Begin must leave at least three packets: the group 1, code 17 time record second to last and
    // a group 2, code 254 packet last.
    ASSERT_TRUE(m.pushEventBegin());
    std::vector<SPacket> p = packetListFrom(m, from);
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[p.size() - 2].group, 1);
    EXPECT_EQ(p[p.size() - 2].code, 17);
    EXPECT_EQ(p.back().group, 2);
    EXPECT_EQ(p.back().code, 254);

    ASSERT_TRUE(m.pushEventFin());
    EXPECT_FALSE(m.pushEventLayerName(0, u"x"));  // finished: no longer recording
    // Taking the end packet off lets layer writers record again.
    ASSERT_TRUE(m.removeEventFin());
    EXPECT_TRUE(m.pushEventLayerName(0, u"x"));
    // There was only one end packet to remove.
    EXPECT_FALSE(m.removeEventFin());
}

TEST(DocPackets, UnlistedCodesAndValuesThatDoNotFitAreRefusedUnwritten)
{
    // 32766 characters are 65532 bytes plus a 2-byte terminator, 65534, the largest even count a
    // 16-bit length holds; one more character would need 65536.
    const std::u16string longest(32766, u'x'), tooLong(32767, u'x');
    const uint8_t t[1] = {0};
    const TPoint ofs{0, 0};
    // Every entry must return false and write nothing, whether the cause is an unlisted code, an
    // index of 65535 or -2 (while -1 is accepted above), an oversized string, count or opacity, a
    // missing table or box, or an unknown mode.
    const std::vector<std::pair<const char*, std::function<bool(CEventMngr&)>>> refused = {
        {"layer command 6", [](CEventMngr& m) { return m.pushEventLayerCmd(0, 0, 6); }},
        {"layer command ex 1", [](CEventMngr& m) { return m.pushEventLayerCmdEx(0, 0, 0, 0, 1); }},
        {"free transform 32", [](CEventMngr& m) { return m.pushEventLayerFreeTransform({}, {}, {}, {}, false, 32); }},
        {"global command 7", [](CEventMngr& m) { return m.pushEventGlobalCmd(7); }},
        {"global vis 1", [](CEventMngr& m) { return m.pushEventGlobalVis(0, 0, 1); }},
        {"global data 11", [](CEventMngr& m) { return m.pushEventGlobalData2(11, 0, 0, 0, 0); }},
        {"clipping group data 6", [](CEventMngr& m) { return m.pushEventLayerClippingGroupData(6, 0, 0, 0, 0); }},
        {"group data 9", [](CEventMngr& m) { return m.pushEventGroupData2(9, 0, 0, 0, 0); }},
        {"group move 8", [&](CEventMngr& m) { return m.pushEventGroupMovePos(8, 0, 0, &ofs, 0, 0); }},
        {"index 65535", [](CEventMngr& m) { return m.pushEventLayerCmd(65535, 0, 1); }},
        {"index -2", [](CEventMngr& m) { return m.pushEventLayerName(-2, u"a"); }},
        {"name of 32767 characters", [&](CEventMngr& m) { return m.pushEventLayerName(0, tooLong.c_str()); }},
        {"created name of 32767 characters",
         [&](CEventMngr& m) { return m.pushEventLayerCreateEx(0, 1, 1, LM_STD, 255, 0, tooLong, true, false); }},
        {"opacity 256", [](CEventMngr& m) { return m.pushEventLayerCreateEx(0, 1, 1, LM_STD, 256, 0, u"", true, false); }},
        {"attribute of a missing layer", [](CEventMngr& m) { return m.pushEventLayerMode(9, LM_STD); }},
        {"layer created with mode 22",
         [](CEventMngr& m) { return m.pushEventLayerCreate(0, 1, 1, TLayerMode(22), 255, true, false); }},
        {"layer created with mode 200",
         [](CEventMngr& m) { return m.pushEventLayerCreateEx(0, 1, 1, TLayerMode(200), 255, 0, u"", true, false); }},
        {"blend mode 22", [](CEventMngr& m) { return m.pushEventLayerMode(0, TLayerMode(22)); }},
        {"visibility of a layer holding mode 22", [](CEventMngr& m) { return m.pushEventLayerVisible(3, true); }},
        {"resize version 256", [](CEventMngr& m) { return m.pushEventResize(1, 1, 0, 256); }},
        {"link table of 65536", [&](CEventMngr& m) { return m.pushEventGroupIn(0, true, 65536, t, t); }},
        {"link tables missing", [](CEventMngr& m) { return m.pushEventGroupIn(0, true, 1, nullptr, nullptr); }},
        {"crop without box", [](CEventMngr& m) { return m.pushEventCropEx(0, nullptr, 0); }},
    };
    Rig r;
    r.paper.layers[3].mode = TLayerMode(22);  // as a damaged file could leave it
    CEventMngr& m = *r.m;
    for (const auto& [what, write] : refused) {
        SCOPED_TRACE(what);
        uint32_t len = m.curLength;
        EXPECT_FALSE(write(m));
        // An unchanged curLength shows that no partial packet is left behind.
        EXPECT_EQ(m.curLength, len);
    }
    // The longest name that fits: 65534 bytes, across segments.
    uint32_t from = m.curLength;
    ASSERT_TRUE(m.pushEventLayerName(0, longest.c_str()));
    // The payload is the 2-byte layer index, the 2-byte byte count and then the text with its
    // terminator.
    SPacket p = lastCommandFrom(m, from);
    ASSERT_EQ(p.payload.size(), 4u + 65534u);
    // The count reads 65534, and index 65536 is 4 + 65532, the first terminator byte.
    EXPECT_EQ(p.payload[2] | p.payload[3] << 8, 65534);
    EXPECT_EQ(p.payload[4], 'x');
    EXPECT_EQ(p.payload[65536], 0);
}

TEST(DocPackets, NotRecordingWritesNothingAndOnlyBeginAndCreateAnswerTrue)
{
    FakePaper paper;
    // Built directly rather than through Rig, this manager is not recording.
    CEventMngr m(&paper, 1u << 20, 65536);
    // Begin and paper creation still answer true, yet curLength stays 0 below.
    EXPECT_TRUE(m.pushEventBegin());
    EXPECT_TRUE(m.pushEventCreatePaperEx(1, 1, 1, 1, 72, false, false));
    EXPECT_FALSE(m.pushEventPaperColor(0));
    EXPECT_FALSE(m.pushEventGlobalCmd(4));
    EXPECT_FALSE(m.pushEventLayerCmd(0, 0, 1));
    EXPECT_FALSE(m.pushEventLayerName(0, u"a"));
    EXPECT_FALSE(m.pushEventLayerMode(0, LM_STD));
    EXPECT_FALSE(m.pushEventGroupData2(8, 0, 0, 0, 0));
    EXPECT_EQ(m.curLength, 0u);
}

namespace {

// While installed, this makes every segment allocation throw.
void* throwingAlloc(uint32_t) { throw std::runtime_error("segment"); }

}  // namespace

TEST(DocPackets, AFailedSegmentTakesTheCommandBackAndStopsRecording)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    // Captures message boxes so the test can count them and read their text.
    platform::Scoped use(boxes);
    Rig r;
    CEventMngr& m = *r.m;
    ASSERT_TRUE(m.pushEventLayerCmd(1, 1, 2));  // every status record is cached now
    // Link tables that cannot fit in the segment in hand: the packet needs a
    // new one, and getting it throws.
    const uint16_t n = uint16_t((m.limitLen - m.curLength) / 2);
    const std::vector<uint8_t> t(n, 1);
    const uint32_t from = m.curLength;
    // The hook is static and shared by every segment, so the old one is restored right after the
    // call, before any assertion can end the test early.
    CMemSeg::AllocHook old = CMemSeg::setAllocHook(throwingAlloc);
    const bool ok = m.pushEventGroupIn(0, true, n, t.data(), t.data());
    CMemSeg::setAllocHook(old);
    EXPECT_FALSE(ok);
    // Only the target record stays; the command is gone.
    EXPECT_EQ(m.curLength, from + 2 + sizeof(SEvTrgtObj));
    EXPECT_EQ(m.curStatus, esEnd);
    // Exactly one box is shown, carrying the resource string for a recording exception.
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, zbRes::loadString(zbStr::S_EV_RECORD_EXCEPTION));
}
