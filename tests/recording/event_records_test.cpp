/*
 * Checks that the evnt record builders fill a gradient-type record and a filter-complex record
 * byte for byte, and how they treat values that don't fit 16 bits. Each record is first filled
 * with 0xCD and then compared as raw bytes, so any byte the builder skips shows up. A repeat count
 * is clamped into 0..65535, while a filter length that would wrap makes the builder refuse.
 */
#include "recording/event_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copies the whole object representation, padding included, so a byte the builder leaves at the
// 0xCD fill fails the comparison.
template <class T>
std::vector<std::uint8_t> bytesOf(const T& rec)
{
    std::vector<std::uint8_t> v(sizeof rec);
    std::memcpy(v.data(), &rec, sizeof rec);
    return v;
}

// Shaped like the paper's gradient attribute record.
struct FakeGradAttr {
    bool enbAttr;
    std::uint8_t gradType, gradMap, gradRep;
    std::int32_t gradRepCnt;
};

}  // namespace

TEST(EventRecords, GradTypeBytes)
{
    SEvGradType rec;
    std::memset(&rec, 0xCD, sizeof rec);  // every byte must be written
    evnt::makeGradTypeRecord(rec, FakeGradAttr{true, 2, 1, 1, 0x0304}, 72);
    // The expected bytes trace the inputs: the 8-bit values 2, 1, 1, a zero byte, 0x0304 stored
    // little-endian as 04 03, then 72 and zeros to the end.
    EXPECT_EQ(bytesOf(rec), (std::vector<std::uint8_t>{2, 1, 1, 0, 0x04, 0x03, 72, 0, 0, 0, 0, 0}));
}

TEST(EventRecords, GradTypeRepeatCountIsHeldIn16Bits)
{
    struct Case {
        std::int32_t in;
        std::uint16_t out;
    } cases[] = {{1, 1}, {65535, 65535}, {65536, 65535}, {0x7FFFFFFF, 65535}, {-1, 0}};
    for (const auto& c : cases) {
        SEvGradType rec;
        // Only the repeat count varies here: 65536 and 0x7FFFFFFF saturate at 65535 instead of
        // wrapping (65536 would wrap to 0), and -1 gives 0.
        evnt::makeGradTypeRecord(rec, 0, 0, 0, c.in, 0);
        EXPECT_EQ(rec.repCnt, c.out) << c.in;
    }
}

TEST(EventRecords, FilterComplexBytes)
{
    SEvFilterComplex rec;
    std::memset(&rec, 0xCD, sizeof rec);
    ASSERT_TRUE(evnt::initFilterComplex(rec, 3, -1, 2, 56));
    std::vector<std::uint8_t> want(50, 0);
    want[0] = 3;                    // layer
    want[2] = 0xFF, want[3] = 0xFF; // select: -1 is "the active mask"
    want[4] = 112;                  // allLen = 2 * 56
    want[6] = 2;                    // count
    want[8] = 56;                   // eachLen
    EXPECT_EQ(bytesOf(rec), want);
}

TEST(EventRecords, FilterComplexLengthLimits)
{
    SEvFilterComplex rec;
    // 1 × 65535 is the largest total that fits, and it is stored unchanged.
    ASSERT_TRUE(evnt::initFilterComplex(rec, 0, 0, 1, 65535));
    EXPECT_EQ(rec.allLen, 65535);
    ASSERT_TRUE(evnt::initFilterComplex(rec, 0, 0, 0, 108));
    EXPECT_EQ(rec.allLen, 0);

    // 1171 lights of 56 bytes would wrap to 40 bytes: refused, no length stored.
    EXPECT_FALSE(evnt::initFilterComplex(rec, 5, 1, 1171, 56));
    // eachLen was 108 after the previous call, so reading 0 here shows that a refused call zeroes
    // the lengths while still storing layer and select.
    EXPECT_EQ(rec.layer, 5);
    EXPECT_EQ(rec.select, 1);
    EXPECT_EQ(rec.count, 0);
    EXPECT_EQ(rec.eachLen, 0);
    EXPECT_EQ(rec.allLen, 0);
}
