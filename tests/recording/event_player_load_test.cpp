/*
 * Exercises the event manager's segment-based storage, filled from a memory stream by loadData and
 * reached through the manager's public fields and counters. Each test starts a recording manager
 * whose segments are kSeg bytes, then loads a pattern, a short stream or nothing. It checks the
 * length, the unit count, the play position and the segment count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/memory_stream.h"
#include "recording/event_mngr.h"

namespace {

// Every size below is a multiple of this segment size plus a remainder, so the expected Count()
// follows from the byte count.
constexpr uint32_t kSeg = 4096;

std::unique_ptr<CEventMngr> manager()
{
    auto m = std::make_unique<CEventMngr>(nullptr, 1u << 16, kSeg);
    EXPECT_TRUE(m->startRecording(nullptr, nullptr, 40, 40));
    return m;
}

std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    // The i >> 8 term makes bytes 256 apart differ, since i * 7 alone repeats every 256 and a
    // misplaced block would read back equal.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + (i >> 8));
    return v;
}

TEST(EventPlayerLoad, LoadsAcrossSegmentsAndSetsThePlayPosition)
{
    auto m = manager();
    // A recorded packet before the load; the readback from offset 0 shows the loaded bytes
    // replaced it.
    ASSERT_TRUE(m->writeUnitPacket(4, 1, "\1\0\1\0", 4));
    // 3 * 4096 + 123 = 12411 bytes fill three segments and 123 bytes of a fourth, hence Count() ==
    // 4.
    const auto bytes = pattern(3 * kSeg + 123);  // ends inside the fourth segment
    TMemoryStream ms;
    ms.Write(bytes.data(), int64_t(bytes.size()));
    ms.SetPosition(0);
    EXPECT_EQ(m->loadData(ms, int32_t(bytes.size()), 9), bytes.size());
    EXPECT_EQ(m->curStatus, esNothing);
    EXPECT_EQ(m->curLength, bytes.size());
    EXPECT_EQ(m->topEventPos, bytes.size());
    EXPECT_EQ(m->eventCnt, 9u);
    EXPECT_EQ(m->playTopPos, 0u);
    EXPECT_EQ(m->playEventCnt, 0u);
    std::vector<uint8_t> back(bytes.size());
    ASSERT_EQ(m->readDataEx(0, back.data(), uint32_t(back.size())), back.size());
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(m->Count(), 4);
}

// A file that claims far more than it holds: the count loaded tells the
// caller, and memory follows the bytes that came, not the claim.
TEST(EventPlayerLoad, ShortFileLoadsWhatArrivedWithoutAllocatingTheClaim)
{
    auto m = manager();
    const auto bytes = pattern(kSeg + 10);
    TMemoryStream ms;
    ms.Write(bytes.data(), int64_t(bytes.size()));
    ms.SetPosition(0);
    EXPECT_EQ(m->loadData(ms, INT32_MAX, 3), bytes.size());
    EXPECT_LE(m->Count(), 3);
    EXPECT_EQ(m->eventCnt, 0u);  // not a full load: the play position is not set up
}

TEST(EventPlayerLoad, EmptyLoadAndRestart)
{
    auto m = manager();
    TMemoryStream ms;
    EXPECT_EQ(m->loadData(ms, 0, 5), 0u);
    EXPECT_EQ(m->curLength, 0u);
    EXPECT_EQ(m->eventCnt, 5u);
    EXPECT_TRUE(m->isActive());

    CEventMngr never(nullptr, 1u << 16, kSeg);  // no ring yet
    EXPECT_FALSE(never.restart());
}

TEST(EventPlayerLoad, ShrinkBufferDropsSegmentsBehindTheEnd)
{
    auto m = manager();
    const auto bytes = pattern(3 * kSeg);
    TMemoryStream ms;
    ms.Write(bytes.data(), int64_t(bytes.size()));
    ms.SetPosition(0);
    ASSERT_EQ(m->loadData(ms, int32_t(bytes.size()), 1), bytes.size());
    // Cutting the length to 4096 + 5 leaves data in two segments, so the third is dropped; the
    // second call has nothing to drop and answers false.
    m->curLength = kSeg + 5;
    EXPECT_TRUE(m->shrinkBuffer());
    EXPECT_EQ(m->Count(), 2);
    EXPECT_FALSE(m->shrinkBuffer());
}

}  // namespace
