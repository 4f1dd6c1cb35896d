#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/memory_stream.h"
#include "recording/event_mngr.h"
#include "recording/imaging/map_dd.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

constexpr uint32_t kSeg = 65536;

// A manager recording, as the paper starts it (the application record is
// then the open unit's first packet).
std::unique_ptr<CEventMngr> recorder(uint32_t usz = kSeg, uint32_t ring = 40)
{
    auto m = std::make_unique<CEventMngr>(nullptr, 1u << 20, usz);
    EXPECT_TRUE(m->startRecording(nullptr, nullptr, ring, ring));
    return m;
}

std::vector<uint8_t> streamBytes(const CEventMngr& m, uint32_t from, uint32_t len)
{
    std::vector<uint8_t> b(len);
    EXPECT_EQ(m.readDataEx(from, b.data(), len), len);
    return b;
}

// One finished unit: a 4-byte layer command whose indices are v.
bool unit(CEventMngr& m, uint16_t v)
{
    uint16_t d[2] = {v, v};
    return m.writeUnitPacket(4, 1, d, 4);
}

// An information record of exactly `total` bytes, header included (total >= 6).
bool filler(CEventMngr& m, uint32_t total, bool close = false)
{
    uint32_t n = total - 6;
    std::vector<uint8_t> body(n, 0xAB);
    return close ? m.writeUnitPacket(1, 99, &n, 4, body.data(), n) : m.writeEventPacket(1, 99, &n, 4, body.data(), n);
}

// Segment memory that runs out after `left` more allocations, or throws.
int g_left = 0;
bool g_throw = false;
void* limitedAlloc(uint32_t size)
{
    if (g_left-- > 0) return std::malloc(size);
    if (g_throw) throw std::runtime_error("segment");
    return nullptr;
}
struct AllocLimit {
    explicit AllocLimit(int left, bool doThrow = false)
    {
        g_left = left;
        g_throw = doThrow;
        CMemSeg::setAllocHook(limitedAlloc);
    }
    ~AllocLimit() { CMemSeg::setAllocHook(nullptr); }
};

TEST(MemSeg, CopiesAreClippedToTheSegment)
{
    CMemSeg s;
    uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(s.writeData(buf, 0, 8), 0u);
    ASSERT_TRUE(s.alloc(6));
    EXPECT_EQ(s.status, essMemory);
    EXPECT_EQ(s.writeData(buf, 2, 8), 4u);
    EXPECT_EQ(s.writeData(buf, 6, 1), 0u);
    uint8_t out[8] = {};
    EXPECT_EQ(s.readData(4, out, 8), 2u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 4);
    {
        AllocLimit none(0);
        EXPECT_FALSE(s.alloc(100));  // the old buffer stays
    }
    EXPECT_EQ(s.length, 6u);
    EXPECT_EQ(s.readData(2, out, 1), 1u);
    s.freeBuf();
    EXPECT_EQ(s.status, essNoUse);
    EXPECT_EQ(s.length, 0u);
}

TEST(EventMngr, StartWritesTheApplicationRecordIntoTheOpenUnit)
{
    auto m = recorder();
    EXPECT_TRUE(m->isRecording());
    EXPECT_EQ(m->curLength, 14u);
    EXPECT_EQ(m->topEventPos, 0u);
    EXPECT_EQ(m->eventCnt, 0u);
    EXPECT_EQ(m->Count(), 1);
    EXPECT_EQ(streamBytes(*m, 0, 14), (std::vector<uint8_t>{0, 0, 5, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(m->evEnbStat.has(enbAppStat));
    // Unchanged: not written again.
    EXPECT_TRUE(m->writeControlStatus());
    EXPECT_EQ(m->curLength, 14u);

    EXPECT_TRUE(m->stopRecording());
    EXPECT_EQ(m->curStatus, esNothing);
    EXPECT_EQ(m->Count(), 0);
    EXPECT_EQ(m->limitLen, 0u);
    EXPECT_EQ(m->curLength, 0u);
    EXPECT_TRUE(m->evEnbStat.empty());
    // A new stream holds no tone or nib image yet, whatever the last one held.
    ASSERT_TRUE(m->mapToneObj->setAt(5, 100));
    ASSERT_TRUE(m->startRecording(nullptr, nullptr, 8, 8));
    uint32_t v;
    EXPECT_FALSE(m->mapToneObj->lookup(5, v));

    CEventMngr bad(nullptr, 0, 0);
    EXPECT_FALSE(bad.isInitOK());
    EXPECT_FALSE(bad.startRecording(nullptr, nullptr, 8, 8));
    EXPECT_FALSE(bad.stopRecording());
}

TEST(EventMngr, PacketsAtAndAcrossSegmentBoundaries)
{
    // A packet ending exactly at the segment's end appends the next segment
    // at once; the next packet starts at its offset 0.
    auto m = recorder();
    ASSERT_TRUE(filler(*m, kSeg - 14));
    EXPECT_EQ(m->curLength, kSeg);
    EXPECT_EQ(m->Count(), 2);
    EXPECT_EQ(m->limitLen, 2 * kSeg);
    ASSERT_TRUE(unit(*m, 0x0102));
    EXPECT_EQ(m->Items(1)->buffer[0], 4);
    EXPECT_EQ(m->Items(1)->buffer[1], 1);
    EXPECT_EQ(m->getDataSegCount(), 2u);

    // A 10-byte packet at 65,530: 6 bytes in the first segment, 4 in the second.
    m = recorder();
    ASSERT_TRUE(filler(*m, 65530 - 14));
    EXPECT_EQ(m->Count(), 1);
    const uint8_t rec[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(m->writeEventPacket(0, 16, rec, 8));
    EXPECT_EQ(m->Count(), 2);
    const uint8_t* s0 = m->Items(0)->buffer + 65530;
    const uint8_t* s1 = m->Items(1)->buffer;
    EXPECT_EQ(std::vector<uint8_t>(s0, s0 + 6), (std::vector<uint8_t>{0, 16, 1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint8_t>(s1, s1 + 4), (std::vector<uint8_t>{5, 6, 7, 8}));

    // Pixel data beyond 64 KB goes through the extra-data path, across
    // several segments, and reads back whole.
    m = recorder();
    std::vector<uint8_t> pixels(200000);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + (i >> 9));
    uint8_t head[22] = {};
    uint32_t n = uint32_t(pixels.size());
    std::memcpy(head + 12, &n, 4);
    ASSERT_TRUE(m->writeUnitPacket(12, 0, head, 22, pixels.data(), n));
    EXPECT_EQ(m->Count(), 4);
    SEventHdr hdr{12, 0};
    EXPECT_EQ(m->getPacketSize(hdr, 14 + 2), int32_t(22 + n));
    EXPECT_EQ(streamBytes(*m, 14 + 24, n), pixels);
    EXPECT_EQ(m->curLength, 14 + 24 + n);
}

TEST(EventMngr, APictureIsKeptPackedAndReadsWritesAndSavesTheSame)
{
    // A picture's payload fills segments whole as it is written: those are
    // packed at once (a smooth picture takes a small part of its size),
    // while the segments the stream only passes through stay plain.
    auto m = recorder();
    std::vector<uint8_t> pixels(6 * kSeg);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i / 4) % 251 + (i % 4) * 3);
    const uint32_t at = 14 + 24;  // where the payload starts in the stream
    uint32_t rnd = 7;             // stream segment 4 is incompressible
    for (size_t i = 4 * kSeg - at; i < 5 * kSeg - at; ++i) pixels[i] = uint8_t((rnd = rnd * 1103515245u + 12345u) >> 23);
    // Segment 5 is a grainy gradient, as a photograph is: it packs well only
    // as the differences from the pixel before.
    for (size_t i = 5 * kSeg - at; i < 6 * kSeg - at; ++i) {
        rnd = rnd * 1103515245u + 12345u;
        pixels[i] = uint8_t(i / 4 % 4096 / 16 + (i % 4) * 40 + (rnd >> 29));
    }
    uint8_t head[22] = {};
    uint32_t n = uint32_t(pixels.size());
    std::memcpy(head + 12, &n, 4);
    ASSERT_TRUE(m->writeUnitPacket(12, 0, head, 22, pixels.data(), n));
    ASSERT_EQ(m->Count(), 7);
    EXPECT_FALSE(m->Items(0)->isPacked());  // the packet began in it
    uint32_t held = 0;
    for (int s = 1; s < 6; ++s) {
        EXPECT_EQ(m->Items(s)->isPacked(), s != 4) << s;
        held += m->Items(s)->heldBytes();
    }
    EXPECT_FALSE(m->Items(6)->isPacked());  // not full
    EXPECT_LT(held, 2 * kSeg);
    EXPECT_EQ(streamBytes(*m, at, n), pixels);

    // Saved, it is the bytes written; a write into a packed segment takes
    // its plain buffer back and lands where it was asked.
    std::vector<uint8_t> want(at);
    ASSERT_EQ(m->readDataEx(0, want.data(), at), at);
    want.insert(want.end(), pixels.begin(), pixels.end());
    TMemoryStream out;
    ASSERT_EQ(m->saveData(out, 0, int32_t(m->curLength)), m->curLength);
    EXPECT_EQ(out.Bytes(), want);
    const uint8_t mark[3] = {1, 2, 3};
    ASSERT_EQ(m->writeDataEx(2 * kSeg + 10, mark, 3), 3u);
    EXPECT_FALSE(m->Items(2)->isPacked());
    EXPECT_TRUE(m->Items(3)->isPacked());
    std::memcpy(want.data() + 2 * kSeg + 10, mark, 3);
    EXPECT_EQ(streamBytes(*m, 0, m->curLength), want);

    // With no memory for the plain buffer the write fails and the packed
    // bytes stay readable.
    {
        AllocLimit none(0);
        EXPECT_EQ(m->writeDataEx(3 * kSeg + 5, mark, 3), 0u);
    }
    EXPECT_TRUE(m->Items(3)->isPacked());
    EXPECT_EQ(streamBytes(*m, 0, m->curLength), want);
}

TEST(EventMngr, NotRecordingWritesNothingAndAnswersTrue)
{
    CEventMngr m(nullptr, 0, kSeg);
    uint8_t d[4] = {};
    EXPECT_TRUE(m.writeEventPacket(4, 1, d, 4));
    EXPECT_TRUE(m.writeUnitPacket(4, 1, d, 4));
    EXPECT_TRUE(m.writeControlStatus());
    EXPECT_EQ(m.curLength, 0u);
    EXPECT_EQ(m.eventCnt, 0u);
    EXPECT_FALSE(m.pushEventFin());

    auto r = recorder();
    ASSERT_TRUE(r->pushEventFin());
    EXPECT_EQ(r->curStatus, esEnd);
    uint32_t len = r->curLength;
    EXPECT_TRUE(r->writeUnitPacket(4, 1, d, 4));
    EXPECT_EQ(r->curLength, len);
}

TEST(EventMngr, FailedWritesRollBackThePacket)
{
    // Out of memory for the next segment: the stream is set back to where
    // the packet began, quietly, and recording goes on.
    auto m = recorder();
    ASSERT_TRUE(unit(*m, 1));
    uint32_t len = m->curLength;
    std::vector<uint8_t> big(150000, 1);  // two more segments; the second fails
    uint8_t head[22] = {};
    uint32_t n = uint32_t(big.size());
    std::memcpy(head + 12, &n, 4);
    {
        AllocLimit oneMore(1);
        EXPECT_FALSE(m->writeUnitPacket(12, 0, head, 22, big.data(), n));
    }
    EXPECT_EQ(m->curLength, len);
    EXPECT_EQ(m->topEventPos, len);
    EXPECT_EQ(m->eventCnt, 1u);
    EXPECT_EQ(m->curStatus, esRecording);
    ASSERT_TRUE(unit(*m, 2));
    EXPECT_EQ(m->eventCnt, 2u);

    // The size cap is met like running out of memory.
    m = recorder(64);
    m->setMaxLength(256);
    ASSERT_TRUE(filler(*m, 200, true));
    uint32_t before = m->curLength;
    EXPECT_FALSE(filler(*m, 60, true));
    EXPECT_EQ(m->curLength, before);
    EXPECT_EQ(m->limitLen, 256u);
    EXPECT_TRUE(filler(*m, 40, true));  // still room below the cap
    EXPECT_LT(m->curLength, m->limitLen);

    // A failed status write leaves the record uncached, so that the next
    // writer tries it again instead of trusting a record the stream lacks.
    m = recorder(64);
    m->setMaxLength(64);
    ASSERT_TRUE(filler(*m, 40, true));
    uint8_t attr[8] = {1, 2, 3, 4, 5, 6, 7, 8}, cache[8] = {};
    auto build = [&](void* rec) {
        std::memcpy(rec, attr, 8);
        return 0;
    };
    EXPECT_EQ(m->writeStatusIfChanged(16, cache, 8, build), 2);
    EXPECT_FALSE(m->evEnbStat.has(enbPenAttr));
    EXPECT_EQ(m->writeStatusIfChanged(1, cache, 8, build), 2);  // group 0 has no code 1
}

TEST(EventMngr, AnExceptionInAWriteWarnsAndStopsRecording)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped use(boxes);
    auto m = recorder(64);
    ASSERT_TRUE(unit(*m, 1));
    uint32_t len = m->curLength;
    {
        AllocLimit throwing(0, true);
        EXPECT_FALSE(filler(*m, 100));
    }
    EXPECT_EQ(m->curLength, len);
    EXPECT_EQ(m->curStatus, esEnd);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, zbRes::loadString(zbStr::S_EV_RECORD_EXCEPTION));
    // What was written stays and can be saved.
    TMemoryStream out;
    EXPECT_EQ(m->saveDataAll(out), len);
}

TEST(EventMngr, UndoAndRedoMoveByUnits)
{
    auto m = recorder();
    std::vector<uint32_t> starts;
    for (uint16_t i = 0; i < 5; ++i) {
        starts.push_back(m->topEventPos);
        ASSERT_TRUE(unit(*m, i));
    }
    uint32_t full = m->curLength;
    EXPECT_EQ(m->getUndoCnt(), 5);
    EXPECT_EQ(m->getRedoCnt(), 0);
    for (int i = 4; i >= 0; --i) {
        ASSERT_TRUE(m->undoEvent()) << i;
        EXPECT_EQ(m->curLength, starts[size_t(i)]);
        EXPECT_EQ(m->topEventPos, starts[size_t(i)]);
    }
    EXPECT_EQ(m->curLength, 0u);  // the start of the first unit
    EXPECT_EQ(m->eventCnt, 0u);
    EXPECT_EQ(m->getRedoCnt(), 5);
    EXPECT_FALSE(m->undoEvent());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(m->redoEvent()) << i;
    EXPECT_EQ(m->curLength, full);
    EXPECT_EQ(m->eventCnt, 5u);
    EXPECT_EQ(m->getRedoCnt(), 0);
    EXPECT_FALSE(m->redoEvent());

    // After one undo, a new action takes the undone unit's place and the
    // redo side is gone.
    ASSERT_TRUE(m->undoEvent());
    EXPECT_EQ(m->getRedoCnt(), 1);
    ASSERT_TRUE(unit(*m, 77));
    EXPECT_EQ(m->getRedoCnt(), 0);
    EXPECT_EQ(m->curLength, full);
    EXPECT_EQ(streamBytes(*m, starts[4], 6), (std::vector<uint8_t>{4, 1, 77, 0, 77, 0}));
    EXPECT_FALSE(m->redoEvent());
    ASSERT_TRUE(m->undoEvent());
    EXPECT_EQ(m->curLength, starts[4]);

    // clearUndo and clearRedo both drop the redo side.
    EXPECT_TRUE(m->clearRedo());
    EXPECT_FALSE(m->redoEvent());
    EXPECT_FALSE(m->clearUndo());
}

TEST(EventMngr, RingCapacityBoundsTheUndo)
{
    // Back capacity 8, ten units: 8 can be counted, and 7 undone, since the
    // end entry of the first undo takes the oldest start's place.
    auto m = recorder(kSeg, 8);
    for (uint16_t i = 0; i < 10; ++i) ASSERT_TRUE(unit(*m, i));
    EXPECT_EQ(m->getUndoCnt(), 8);
    int undone = 0;
    while (m->undoEvent()) ++undone;
    EXPECT_EQ(undone, 7);
    EXPECT_EQ(m->eventCnt, 3u);
    EXPECT_EQ(m->getRedoCnt(), 7);
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(m->redoEvent());
    EXPECT_EQ(m->eventCnt, 10u);

    // A smaller ring keeps the newest starts.
    ASSERT_TRUE(m->changeBufSize(3, 3));
    EXPECT_EQ(m->getUndoCnt(), 3);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m->undoEvent()) << i;
    EXPECT_FALSE(m->undoEvent());
}

TEST(EventMngr, UndoForgetsTheUnitsStatusAndImages)
{
    auto m = recorder();
    ASSERT_TRUE(unit(*m, 0));  // the begin unit
    uint32_t start = m->topEventPos;
    uint8_t size8[8] = {0, 0, 0x80, 0x3F, 0, 0, 0, 0}, cache[8] = {};
    ASSERT_EQ(m->writeStatusIfChanged(17, cache, 8, [&](void* r) {
        std::memcpy(r, size8, 8);
        return 0;
    }), 1);
    // A tone image (serial 42) and an engine-5 nib image (serial 7), mapped
    // as their writers map them.
    std::vector<uint8_t> tone(160, 0);
    tone[0] = 42;
    ASSERT_TRUE(m->writeEventPacket(0, 36, tone.data(), 160));
    ASSERT_TRUE(m->mapToneObj->setAt(42, start + 10));
    std::vector<uint8_t> nib(40 + 2, 0);
    nib[0] = 7;
    nib[36] = 2;
    ASSERT_TRUE(m->writeEventPacket(0, 74, nib.data(), 42));
    ASSERT_TRUE(m->mapPenShapeObj->setAt(7, start + 172));
    m->evEnbStat.include(enbToneObj);
    m->evEnbStat.include(enbPen5ShapeID);
    ASSERT_TRUE(unit(*m, 1));
    EXPECT_EQ(m->writeStatusIfChanged(17, cache, 8, [&](void* r) {
        std::memcpy(r, size8, 8);
        return 0;
    }), 0);

    ASSERT_TRUE(m->undoEvent());
    EXPECT_FALSE(m->evEnbStat.has(enbPenSize));
    EXPECT_FALSE(m->evEnbStat.has(enbToneObj));
    EXPECT_FALSE(m->evEnbStat.has(enbPen5ShapeID));
    EXPECT_TRUE(m->evEnbStat.has(enbAppStat));  // written by an earlier unit
    uint32_t v;
    EXPECT_FALSE(m->mapToneObj->lookup(42, v));
    EXPECT_FALSE(m->mapPenShapeObj->lookup(7, v));

    // Redo puts the images' serials back (their packets are in the stream
    // again), not the cached records.
    ASSERT_TRUE(m->redoEvent());
    EXPECT_TRUE(m->mapToneObj->lookup(42, v));
    EXPECT_EQ(v, start + 10);
    EXPECT_TRUE(m->mapPenShapeObj->lookup(7, v));
    EXPECT_EQ(v, start + 172);
    EXPECT_FALSE(m->evEnbStat.has(enbPenSize));

    // An unmapped serial counts as forgotten already.
    m->mapToneObj->removeAll();
    EXPECT_TRUE(m->undoEvent());
}

TEST(EventMngr, UndoOfADamagedUnitChangesNothing)
{
    auto m = recorder();
    ASSERT_TRUE(unit(*m, 0));
    // The writers refuse such a packet; a damaged stream holds it anyway.
    const SEventHdr bad{0, 1};  // group 0 has no code 1
    uint8_t junk[4] = {};
    ASSERT_EQ(m->writeDataEx(&bad, 2), 2u);
    ASSERT_EQ(m->writeDataEx(junk, 4), 4u);
    ASSERT_TRUE(m->closeEventUnit());
    uint32_t len = m->curLength, cnt = m->eventCnt;
    EXPECT_FALSE(m->undoEvent());
    EXPECT_EQ(m->curLength, len);
    EXPECT_EQ(m->topEventPos, len);
    EXPECT_EQ(m->eventCnt, cnt);
}

// A command refused after an undo wrote over the undone bytes: they come
// back with the unit table, and the redo gives the undone unit as it was.
TEST(EventMngr, RedoAfterARefusedWriteGivesTheUndoneBytesBack)
{
    auto bytes = [](const CEventMngr& e, uint32_t n) {
        std::vector<uint8_t> b(n);
        e.readDataEx(0, b.data(), n);
        return b;
    };
    auto m = recorder(64);
    ASSERT_TRUE(unit(*m, 0));
    ASSERT_TRUE(filler(*m, 30, true));
    const uint32_t full = m->curLength;
    const std::vector<uint8_t> before = bytes(*m, full);
    ASSERT_TRUE(m->undoEvent());
    // A command whose status record went in but whose packet failed.
    uint8_t rec[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(m->writeEventPacket(0, 16, rec, 8));
    m->setMaxLength(m->limitLen);
    EXPECT_FALSE(filler(*m, 200, true));
    m->abandonOpenUnit();
    ASSERT_TRUE(m->redoEvent());
    EXPECT_EQ(m->curLength, full);
    EXPECT_EQ(bytes(*m, full), before);

    // The failed packet rolled back completely: its header went over the
    // undone unit's; the redo still gives the undone unit back.
    m = recorder(64);
    ASSERT_TRUE(unit(*m, 0));
    ASSERT_TRUE(unit(*m, 1));
    const uint32_t two = m->curLength;
    const std::vector<uint8_t> both = bytes(*m, two);
    ASSERT_TRUE(m->undoEvent());
    m->setMaxLength(m->limitLen);
    std::vector<uint8_t> bulk(200, 1);  // more than the stream may grow by
    uint8_t head[22] = {};
    const uint32_t n = uint32_t(bulk.size());
    std::memcpy(head + 12, &n, 4);
    EXPECT_FALSE(m->writeUnitPacket(12, 0, head, 22, bulk.data(), n));
    EXPECT_EQ(m->curLength, m->topEventPos);
    m->abandonOpenUnit();
    ASSERT_TRUE(m->redoEvent());
    EXPECT_EQ(bytes(*m, two), both);

    // A picture written over an undone picture: the segments its bytes may
    // go back into stay plain, so giving them back needs no memory.
    m = recorder(64);
    ASSERT_TRUE(unit(*m, 0));
    std::vector<uint8_t> picture(640, 3);
    const uint32_t pn = uint32_t(picture.size());
    std::memcpy(head + 12, &pn, 4);
    ASSERT_TRUE(m->writeUnitPacket(12, 0, head, 22, picture.data(), pn));
    const uint32_t drawn = m->curLength;
    const std::vector<uint8_t> first = bytes(*m, drawn);
    ASSERT_TRUE(m->undoEvent());
    std::fill(picture.begin(), picture.end(), uint8_t(4));
    ASSERT_TRUE(m->writeEventPacket(12, 0, head, 22, picture.data(), pn));
    {
        AllocLimit none(0);
        m->abandonOpenUnit();
    }
    ASSERT_TRUE(m->redoEvent());
    EXPECT_EQ(m->curLength, drawn);
    EXPECT_EQ(bytes(*m, drawn), first);
}

// Every packet, status and information records included, goes through the
// one checked writer: a packet whose size its (group, code) does not give,
// or a code no reader knows, is refused and nothing is written.
TEST(EventMngr, EveryWriterRefusesAPacketItsSizeRuleDoesNotGive)
{
    auto m = recorder();
    ASSERT_TRUE(unit(*m, 0));
    uint8_t rec[16] = {};
    uint32_t len4 = 3;
    struct Case {
        const char* what;
        std::function<bool()> write;
    };
    const Case cases[] = {
        {"status record one byte short", [&] { return m->writeEventPacket(0, 16, rec, 7); }},
        {"status record one byte long", [&] { return m->writeEventPacket(0, 16, rec, 9); }},
        {"unknown status code", [&] { return m->writeEventPacket(0, 1, rec, 4); }},
        {"unknown status code closing a unit", [&] { return m->writeUnitPacket(0, 1, rec, 4); }},
        {"information whose length field says more", [&] { return m->writeEventPacket(1, 99, &len4, 4, rec, 2); }},
        {"layer command too long", [&] { return m->writeUnitPacket(4, 1, rec, 6); }},
        {"head without its length field", [&] { return m->writeEventPacket(12, 0, rec, 8); }},
    };
    for (const Case& c : cases) {
        const uint32_t len = m->curLength, cnt = m->eventCnt;
        EXPECT_FALSE(c.write()) << c.what;
        EXPECT_EQ(m->curLength, len) << c.what;
        EXPECT_EQ(m->eventCnt, cnt) << c.what;
    }
    // The same packets at their sizes go in.
    EXPECT_TRUE(m->writeEventPacket(0, 16, rec, 8));
    EXPECT_TRUE(m->writeEventPacket(1, 99, &len4, 4, rec, 3));
    EXPECT_TRUE(m->writeUnitPacket(4, 1, rec, 4));
    EXPECT_TRUE(m->writeInfoSysTime());
}

TEST(EventMngr, EndPacketComesAndGoes)
{
    auto m = recorder();
    ASSERT_TRUE(unit(*m, 0));
    uint32_t len = m->curLength;
    EXPECT_FALSE(m->removeEventFin());  // still recording
    ASSERT_TRUE(m->pushEventFin());
    SEventHdr hdr;
    ASSERT_TRUE(m->peekLastUnitHeader(hdr));
    EXPECT_EQ(hdr.group, 2);
    EXPECT_EQ(hdr.code, 255);
    EXPECT_TRUE(m->removeEventFin());
    EXPECT_EQ(m->curStatus, esRecording);
    EXPECT_EQ(m->curLength, len);
    EXPECT_EQ(m->eventCnt, 1u);
    EXPECT_FALSE(m->removeEventFin());

    // The header of a unit is its first packet past the status records.
    uint8_t trg[4] = {};
    ASSERT_TRUE(m->writeEventPacket(0, 8, trg, 4));
    ASSERT_TRUE(unit(*m, 5));
    ASSERT_TRUE(m->peekLastUnitHeader(hdr));
    EXPECT_EQ(hdr.group, 4);
    m->curStatus = esEnd;
    EXPECT_FALSE(m->removeEventFin());  // not an end packet
    EXPECT_EQ(m->eventCnt, 2u);
}

// A stream that takes only `room` bytes.
class ShortStream : public TMemoryStream {
public:
    int64_t room = 0;
    int64_t Write(const void* buffer, int64_t count) override
    {
        int64_t n = std::min(count, room);
        room -= n;
        return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
    }
};

TEST(EventMngr, SavingStopsAtTheLastFinishedUnit)
{
    auto m = recorder(64);
    CEventMngr empty(nullptr, 0, kSeg);
    EXPECT_EQ(empty.getDataSegCount(), 0u);

    for (uint16_t i = 0; i < 20; ++i) ASSERT_TRUE(unit(*m, i));
    uint32_t done = m->topEventPos;
    ASSERT_TRUE(filler(*m, 40));  // a unit under way
    TMemoryStream out;
    EXPECT_EQ(m->saveDataAll(out), done);
    EXPECT_EQ(out.Bytes(), streamBytes(*m, 0, done));
    EXPECT_EQ(m->getDataSegCount(), (done + 63) / 64);

    ShortStream shortOut;
    shortOut.room = 100;
    EXPECT_EQ(m->saveDataAll(shortOut), 100u);
    EXPECT_EQ(shortOut.Bytes(), streamBytes(*m, 0, 100));

    // Finished units ending exactly at 65,536 touch one segment.
    m = recorder();
    ASSERT_TRUE(filler(*m, kSeg - 14, true));
    EXPECT_EQ(m->topEventPos, kSeg);
    EXPECT_EQ(m->getDataSegCount(), 1u);
}

}  // namespace
