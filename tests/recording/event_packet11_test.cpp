/*
 * Tests TEventPacket's loading, validating, reading and saving of opcode streams built with
 * ev11test::Stream. Bytes reach a packet either through load, which copies them into a TMyMemory
 * and calls LoadFromMemory, or through LoadFromFile. Either way the TEventChecker and the protect
 * flag report what the load found. The tests then compare the kept buffer from streamBytes, pop
 * instructions one by one with the Pop readers, or write files with SaveToFile. Files are written
 * with or without the sixteen guard markers 768 to 783, and each save is read back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "brush/stroke.h"
#include "recording/event_packet11.h"
#include "tests/recording/ev11_builder.h"
#include "tests/support/test_support.h"

using ev11test::Bytes;
using ev11test::Stream;

namespace {

// Rewinds the memory with First before loading, so LoadFromMemory reads from offset 0; check and
// protect are passed by reference so the caller can see what the load set.
bool load(TEventPacket& ev, const Bytes& b, TEventChecker& check, bool& protect)
{
    TMyMemory m(16);
    m.WriteFromBuffer(b.data(), int32_t(b.size()));
    m.First();
    return ev.LoadFromMemory(m, check, protect);
}

// Copies the event buffer from its start up to m_writed, so a comparison covers all that the load
// kept, including markers and any bytes after the end opcode.
Bytes streamBytes(TEventPacket& ev)
{
    return Bytes(ev.Event().BeginBuffer(), ev.Event().BeginBuffer() + ev.Event().m_writed);
}

// Appends every opcode from first to last inclusive: 768 to 783 gives the sixteen markers in
// order, 768 to 782 only fifteen.
Stream markers(Stream s, int first, int last)
{
    for (int m = first; m <= last; ++m) s.op(uint16_t(m));
    return s;
}

// A create, n - 2 layer activations and the end marker: n events.
Stream eventsOf(int n)
{
    Stream s;
    s.create(40, 30);
    // Each activation is opcode 273 with one payload byte; with the create and the end that makes
    // n events, so eventsOf(54) holds 52 activations.
    for (int i = 0; i < n - 2; ++i) s.op(273).u8(0);
    return s.end();
}

}  // namespace

TEST(EventPacket11, ValidationTable)
{
    Stream polygon;
    // The count field holds 65535, the largest a u16 can hold, and exactly that many points
    // follow, so the full count range must be accepted.
    polygon.create(8, 8).op(297).u8(0).u16(65535);
    for (int i = 0; i < 65535; ++i) polygon.i16(i % 8).i16(i % 5);
    polygon.end();
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
        bool protect;
    } cases[] = {
        {"create and end", Stream().create(10, 20).end().b, true, false},
        {"second create form", Stream().op(520).u16(10).u16(20).end().b, true, false},
        {"first opcode a resample", Stream().op(515).u16(10).u16(20).end().b, false, false},
        {"first opcode a colour", Stream().op(513).bytes({1, 2, 3}).create(4, 4).end().b, false, false},
        {"no end marker", Stream().create(10, 20).op(516).b, false, false},
        {"unknown opcode", Stream().create(10, 20).op(600).end().b, false, false},
        {"marker beyond the guard range", Stream().create(10, 20).op(784).end().b, false, false},
        {"payload cut short", Stream().create(10, 20).op(293).u8(0).u8(1).b, false, false},
        {"stroke of no further points", Stream().create(10, 20).stroke(0, 0, 0, {{1, 1}}).end().b, true, false},
        {"stroke count beyond its points", [] {
             Stream s;
             s.create(10, 20).stroke(0, 0, 0, {{1, 1}, {2, 2}});
             s.b[6 + 25] = 2;  // the count claims two points, one follows
             return s.end().b;
         }(),
         false, false},
        {"polygon of 65535 points", polygon.b, true, false},
        {"polygon count beyond its points", Stream().create(10, 20).op(304).u8(0).bytes({1, 2, 3}).u16(3).i16(1).i16(1).end().b,
         false, false},
        {"all 16 markers", markers(Stream().create(10, 20), 768, 783).end().b, true, true},
        {"markers spread out", [] {
             Stream s;
             // Marker 770 comes before the create and each other marker follows an opcode 516, so
             // markers need neither be adjacent nor come after the create.
             s.op(770).create(10, 20);
             for (int m = 768; m <= 783; ++m)
                 if (m != 770) s.op(516).op(uint16_t(m));
             return s.end().b;
         }(),
         true, true},
        {"15 markers", markers(Stream().create(10, 20), 768, 782).end().b, false, false},
        {"one marker twice, another missing", markers(Stream().create(10, 20), 768, 782).op(768).end().b, false,
         false},
        {"bytes after the end", Stream().create(10, 20).end().bytes({9, 9, 9}).b, true, false},
        {"empty", Bytes{}, false, false},
        {"one byte", Bytes{0}, false, false},
    };
    // Each case gets a fresh packet with protect preset to true, so an accepted unguarded stream
    // must clear it, and every accepted load must leave m_position at 0.
    for (const Case& c : cases) {
        TEventPacket ev;
        TEventChecker check;
        bool protect = true;
        EXPECT_EQ(load(ev, c.bytes, check, protect), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(protect, c.protect) << c.what;
            EXPECT_EQ(streamBytes(ev), c.bytes) << c.what << ": the whole buffer, markers and tail included";
            EXPECT_EQ(ev.Event().m_position, 0) << c.what;
        }
    }
}

TEST(EventPacket11, RefusedStreamLeavesTheOldOne)
{
    TEventPacket ev;
    TEventChecker check;
    bool protect = false;
    const Bytes good = Stream().create(10, 20).end().b;
    ASSERT_TRUE(load(ev, good, check, protect));
    // The refused stream holds the unknown opcode 600; the earlier 10 by 20 stream, whose create
    // and end make two events, must still be there.
    EXPECT_FALSE(load(ev, Stream().create(30, 30).op(600).end().b, check, protect));
    EXPECT_EQ(streamBytes(ev), good);
    EXPECT_EQ(ev.EventNum(), 2);
}

TEST(EventPacket11, CheckerCountsSizesAndCriticalEvents)
{
    TEventPacket ev;
    TEventChecker check;
    bool protect = false;
    // Create, one stroke, one activation and the end: create and end count.
    ASSERT_TRUE(load(ev, Stream().create(100, 50).stroke(1, 0, 0xFF0000, {{1, 1}, {3, 3}}).op(273).u8(0).end().b,
                     check, protect));
    EXPECT_EQ(check.m_criticalEvent, 2);
    EXPECT_EQ(ev.EventNum(), 4);
    // The checker keeps the largest sizes seen: x is 300 from opcode 514's first field and y is 90
    // from opcode 515's second, both above the create's 100 by 50.
    ASSERT_TRUE(load(ev, Stream().create(100, 50).op(514).u16(300).u16(20).u8(4).op(515).u16(40).u16(90).end().b,
                     check, protect));
    EXPECT_EQ(check.m_maxX, 300);
    EXPECT_EQ(check.m_maxY, 90);
}

TEST(EventPacket11, SaveWithoutGuardKeepsTheStreamUpToItsEnd)
{
    const std::string dir = testsupport::makeTempDir("ev11_save");
    TEventPacket ev;
    TEventChecker check;
    bool protect = false;
    const Bytes body = Stream().create(10, 20).op(293).bytes({0, 1, 2, 3}).stroke(0, 0, 0, {{1, 1}, {2, 2}}).end().b;
    // One byte after the end marker: the load keeps it, but an unguarded save writes only up to
    // the end marker, so the file must equal body.
    Bytes withTail = body;
    withTail.push_back(7);
    ASSERT_TRUE(load(ev, withTail, check, protect));
    ASSERT_TRUE(ev.SaveToFile(dir + "/a.qze", false));
    EXPECT_EQ(testsupport::fileBytes(dir + "/a.qze"), body);
    TEventPacket back;
    ASSERT_TRUE(back.LoadFromFile(dir + "/a.qze", check, protect));
    EXPECT_FALSE(protect);
    EXPECT_EQ(streamBytes(back), body);
}

TEST(EventPacket11, GuardedSavePlacesSixteenMarkersAndLoadsProtected)
{
    const std::string dir = testsupport::makeTempDir("ev11_lock");
    TEventPacket ev;
    TEventChecker check;
    bool protect = false;
    // 47 events are too few: no file.
    ASSERT_TRUE(load(ev, eventsOf(47).b, check, protect));
    EXPECT_FALSE(ev.SaveToFile(dir + "/few.qze", true));
    EXPECT_TRUE(testsupport::fileBytes(dir + "/few.qze").empty());

    // 54 events: every third opcode gets a marker, the 16th before the 48th.
    ASSERT_TRUE(load(ev, eventsOf(54).b, check, protect));
    ASSERT_TRUE(ev.SaveToFile(dir + "/locked.qze", true));
    const Bytes saved = testsupport::fileBytes(dir + "/locked.qze");
    std::vector<int> markerBefore;  // the number of the opcode each marker precedes
    std::vector<uint16_t> values;
    int opcodes = 0;
    // Walks the file two bytes per opcode, taking 768 to 783 as markers and noting which opcode
    // each precedes; payloads are skipped by hand: 4 bytes after 512, 1 after 273, none otherwise.
    for (size_t i = 0; i + 1 < saved.size();) {
        const uint16_t op = uint16_t(saved[i] | saved[i + 1] << 8);
        if (op >= 768 && op <= 783) {
            markerBefore.push_back(opcodes + 1);
            values.push_back(op);
            i += 2;
            continue;
        }
        ++opcodes;
        i += op == 512 ? 6 : op == 273 ? 3 : 2;
    }
    EXPECT_EQ(opcodes, 54);
    ASSERT_EQ(markerBefore.size(), 16u);
    // Marker k, counted from 0, must come before opcode 3(k+1): the 3rd, the 6th, and so on up to
    // the 48th.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(markerBefore[k], 3 * (k + 1));
    // Sorting checks that each value from 768 to 783 occurs once; the order in which they appear
    // is not checked.
    std::sort(values.begin(), values.end());
    for (int k = 0; k < 16; ++k) EXPECT_EQ(values[k], 768 + k);
    TEventPacket back;
    ASSERT_TRUE(back.LoadFromFile(dir + "/locked.qze", check, protect));
    EXPECT_TRUE(protect);
    EXPECT_EQ(back.EventNum(), 54);
}

// A save that fails part-way leaves the previous file as it was (no
// truncated file in its place).
TEST(EventPacket11, FailedSaveKeepsThePreviousFile)
{
    const std::string dir = testsupport::makeTempDir("ev11_fail");
    const std::string path = dir + "/keep.qze";
    const Bytes old = Stream().create(5, 5).end().b;
    testsupport::writeFile(path, old);
    TEventPacket ev;
    // No end marker: the save runs out of data after writing two opcodes.
    Stream cut;
    // Written straight into the buffer, so the load's checks never run and it is the save that
    // meets the missing end marker.
    cut.create(10, 20).op(516).op(517);
    ev.Event().WriteFromBuffer(cut.b.data(), int32_t(cut.b.size()));
    EXPECT_FALSE(ev.SaveToFile(path, false));
    EXPECT_EQ(testsupport::fileBytes(path), old);
    // A guarded stream holds markers, which a save does not copy: refused.
    TEventChecker check;
    bool protect = false;
    ASSERT_TRUE(load(ev, markers(Stream().create(10, 20), 768, 783).end().b, check, protect));
    EXPECT_FALSE(ev.SaveToFile(path, false));
    EXPECT_EQ(testsupport::fileBytes(path), old);
    // A path whose folder does not exist makes the save fail too.
    EXPECT_FALSE(ev.SaveToFile(dir + "/no/such/folder.qze", false));
}

TEST(EventPacket11, ReadersTakeTheirPayloads)
{
    TEventPacket ev;
    TEventChecker check;
    bool protect = false;
    Stream s;
    s.create(64, 48);
    // Width 3*256+64 = 832 must read back as 3.25 and gamma 512 as 2.0, so both are counted in
    // 256ths; the first point's 512 reads as pressure 0.5.
    s.op(2).u8(3).bytes({0x12, 0x34, 0x56}).u8(5).u16(128).u16(3 * 256 + 64).u16(512).u16(256).u16(0).u16(768);
    s.i16(-5).i16(7).i16(512).u16(1).i16(9).i16(10).i16(1024);
    // The second point's 1024 reads as pressure 1.0, so pressure is counted in 1024ths; the u16(1)
    // before it means one point follows the first.
    s.op(256).u8(7).op(256).u8(2).op(274).u8(1).u8(2).op(304).u8(1).bytes({0xAA, 0xBB, 0xCC}).u16(2).i16(-1).i16(2).i16(30).i16(40);
    s.end();
    ASSERT_TRUE(load(ev, s.b, check, protect));
    TStroke stroke;
    int32_t w = 0, h = 0;
    EXPECT_EQ(ev.PopInstruction(), 512);
    ev.PopEventEditCreate(w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(ev.PopInstruction(), 2);
    float x = 0, y = 0, p = 0;
    ev.PopEventStrokeBegin(&stroke, x, y, p);
    EXPECT_TRUE(ev.IfStroking());
    EXPECT_EQ(stroke.m_drawLayer, 3);
    EXPECT_EQ(stroke.m_drawColor, 0x123456u);
    EXPECT_TRUE(stroke.m_penIfSize);
    EXPECT_FALSE(stroke.m_penIfTrans);
    EXPECT_TRUE(stroke.m_penIfEdge);
    EXPECT_FLOAT_EQ(stroke.m_penWidth, 3.25f);
    EXPECT_FLOAT_EQ(stroke.m_penGamma, 2.0f);
    EXPECT_FLOAT_EQ(x, -5.0f);
    EXPECT_FLOAT_EQ(y, 7.0f);
    EXPECT_FLOAT_EQ(p, 0.5f);
    // The count said one more point, so after it the stroke is finished and IfStroking turns
    // false.
    EXPECT_TRUE(ev.PopEventStroke(x, y, p));
    EXPECT_FALSE(ev.IfStroking());
    EXPECT_FLOAT_EQ(p, 1.0f);
    int lm = 3;
    EXPECT_EQ(ev.PopInstruction(), 256);
    ev.PopEventLayerAdd(lm);
    EXPECT_EQ(lm, 3) << "byte 7 is no blend mode of a new layer";
    EXPECT_EQ(ev.PopInstruction(), 256);
    ev.PopEventLayerAdd(lm);
    EXPECT_EQ(lm, 2);
    uint8_t layer = 0;
    bool vis = true;
    EXPECT_EQ(ev.PopInstruction(), 274);
    ev.PopEventLayerVisible(layer, vis);
    EXPECT_FALSE(vis) << "only the byte 1 means visible";
    uint32_t col = 0;
    std::vector<TPoint> pts;
    EXPECT_EQ(ev.PopInstruction(), 304);
    ev.PopEventLayerPolyFill(layer, col, pts);
    EXPECT_EQ(col, 0xAABBCCu);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].x, -1);
    EXPECT_EQ(pts[1].y, 40);
    // Once the polygon, the last event before the end, has been read, PopInstruction answers
    // 65535.
    EXPECT_EQ(ev.PopInstruction(), 65535);
}

TEST(EventPacket11, FinAndModeProcedure)
{
    TEventPacket ev;
    // One end opcode: one event and two written bytes; AddModeProcedure then leaves m_writed at 0,
    // and a second call on the empty packet keeps it there.
    ev.PushEventFin();
    EXPECT_EQ(ev.EventNum(), 1);
    EXPECT_EQ(ev.Event().m_writed, 2);
    ev.AddModeProcedure();
    EXPECT_EQ(ev.Event().m_writed, 0);
    ev.AddModeProcedure();
    EXPECT_EQ(ev.Event().m_writed, 0);
}

TEST(EventPacket11, BrokenFilesAreRefused)
{
    for (const char* name : {"qze_first_opcode_515.qze", "qze_no_end_marker.qze", "qze_unknown_opcode_600.qze",
                             "qze_marker_784.qze", "qze_15_markers.qze", "qze_marker_twice_one_missing.qze",
                             "qze_payload_cut_short.qze", "qze_stroke_count_past_end.qze",
                             "qze_polygon_65535_points_cut.qze"}) {
        TEventPacket ev;
        TEventChecker check;
        bool protect = false;
        EXPECT_FALSE(ev.LoadFromFile(testsupport::dataPath(std::string("bad/") + name), check, protect)) << name;
        // A fresh packet that refuses a file keeps m_writed at 0, so nothing of the broken stream
        // is left in it.
        EXPECT_EQ(ev.Event().m_writed, 0) << name;
    }
    TEventPacket ev;
    TEventChecker check;
    bool protect = false;
    EXPECT_FALSE(ev.LoadFromFile("/nonexistent/file.qze", check, protect));
}
