#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "recording/event_mngr.h"
#include "recording/event_packet_size.h"
#include "recording/event_stream_walk.h"

namespace {

// A packet: header, then `bytes` payload bytes of 0x5A with the length field
// (lenBytes wide at lenOfs; 0 = none) set to lenValue.
std::vector<uint8_t> packet(uint8_t group, uint8_t code, uint32_t bytes, uint8_t lenOfs = 0, uint8_t lenBytes = 0,
                            uint32_t lenValue = 0)
{
    std::vector<uint8_t> p(2 + size_t(bytes), 0x5A);
    p[0] = group;
    p[1] = code;
    if (lenBytes) std::memcpy(p.data() + 2 + lenOfs, &lenValue, lenBytes);
    return p;
}

// The bytes as the content of a manager's stream.
struct Stream {
    CEventMngr m;
    Stream(const std::vector<uint8_t>& bytes, uint32_t usz = 65536) : m(nullptr, 0, usz)
    {
        if (!bytes.empty()) {
            EXPECT_EQ(m.writeDataEx(bytes.data(), int32_t(bytes.size())), bytes.size());
        }
    }
    int32_t sizeAt(uint32_t pos)
    {
        SEventHdr hdr;
        EXPECT_EQ(m.readAt(pos, &hdr, 2), 2u);
        return m.getPacketSize(hdr, pos + 2);
    }
};

struct SizeCase {
    uint8_t group, code;
    uint32_t bytes;  // payload bytes present
    uint8_t lenOfs, lenBytes;
    uint32_t lenValue;
    int32_t expected;
};

// clang-format off
const SizeCase kKnown[] = {
    // group 0: every size class, with the length fields
    {0, 0, 12, 0, 0, 0, 12},   {0, 67, 12, 0, 0, 0, 12},  {0, 2, 4, 0, 0, 0, 4},      {0, 70, 4, 0, 0, 0, 4},
    {0, 4, 16, 0, 0, 0, 16},   {0, 69, 16, 0, 0, 0, 16},  {0, 12, 2, 0, 0, 0, 2},     {0, 13, 2, 0, 0, 0, 2},
    {0, 16, 8, 0, 0, 0, 8},    {0, 68, 8, 0, 0, 0, 8},    {0, 18, 22, 0, 0, 0, 22},   {0, 32, 68, 0, 0, 0, 68},
    {0, 33, 8, 0, 2, 6, 8},    {0, 34, 100, 0, 0, 0, 100},{0, 36, 163, 156, 4, 3, 163},{0, 37, 20, 0, 0, 0, 20},
    {0, 40, 60, 6, 2, 48, 60}, {0, 44, 45, 36, 4, 5, 45}, {0, 74, 40, 36, 4, 0, 40},  {0, 45, 24, 0, 0, 0, 24},
    {0, 75, 24, 0, 0, 0, 24},  {0, 71, 32, 0, 0, 0, 32},  {0, 128, 23, 12, 4, 1, 23}, {0, 129, 22, 12, 4, 0, 22},
    {0, 136, 24, 0, 4, 20, 24},
    // group 1: any code, length first
    {1, 17, 20, 0, 4, 16, 20}, {1, 200, 4, 0, 4, 0, 4},
    // group 2
    {2, 0, 16, 0, 0, 0, 16},   {2, 26, 4, 0, 0, 0, 4},    {2, 12, 10, 0, 0, 0, 10},   {2, 254, 0, 0, 0, 0, 0},
    {2, 255, 0, 0, 0, 0, 0},   {2, 35, 0, 0, 0, 0, 0},    {2, 6, 18, 0, 0, 0, 18},    {2, 8, 28, 0, 0, 0, 28},
    {2, 10, 12, 0, 0, 0, 12},  {2, 11, 20, 0, 0, 0, 20},
    // group 4
    {4, 0, 14, 0, 0, 0, 14},   {4, 37, 4, 0, 0, 0, 4},    {4, 55, 12, 0, 0, 0, 12},   {4, 14, 44, 40, 2, 2, 44},
    {4, 11, 47, 40, 2, 5, 47}, {4, 13, 20, 0, 0, 0, 20},  {4, 53, 6, 0, 0, 0, 6},     {4, 26, 10, 2, 2, 6, 10},
    {4, 19, 4, 2, 2, 0, 4},    {4, 21, 18, 0, 0, 0, 18},  {4, 57, 34, 0, 0, 0, 34},
    // group 5
    {5, 1, 30, 12, 4, 6, 30},  {5, 16, 12, 0, 0, 0, 12},  {5, 10, 20, 0, 0, 0, 20},
    // group 6: the point list counts 8 bytes per entry
    {6, 6, 22, 0, 0, 0, 22},   {6, 4, 28, 2, 2, 3, 28},
    // group 10
    {10, 21, 4, 0, 0, 0, 4},   {10, 26, 12, 0, 0, 0, 12}, {10, 15, 9, 2, 2, 5, 9},    {10, 19, 22, 0, 0, 0, 22},
    {10, 18, 24, 6, 2, 2, 24}, {10, 32, 34, 0, 0, 0, 34},
    // groups 12, 13: images and channels with bulk data
    {12, 5, 30, 12, 4, 8, 30}, {13, 32, 57, 42, 4, 3, 57},{13, 5, 73, 60, 4, 1, 73},
    // stroke begins and point lists (the code is the count)
    {16, 0, 4, 0, 0, 0, 4},    {49, 0, 4, 0, 0, 0, 4},    {81, 0, 4, 0, 0, 0, 4},     {17, 3, 36, 0, 0, 0, 36},
    {18, 0, 0, 0, 0, 0, 0},    {18, 255, 3060, 0, 0, 0, 3060},
    // filters
    {32, 87, 4, 0, 0, 0, 4},   {33, 98, 12, 0, 0, 0, 12}, {34, 96, 20, 0, 0, 0, 20},  {35, 72, 28, 0, 0, 0, 28},
    {38, 7, 60, 4, 2, 10, 60},
};

// Unknown pairs, and packets that do not fit the stream: all -1.
const SizeCase kRefused[] = {
    {0, 1, 64, 0, 0, 0, -1},   {0, 255, 64, 0, 0, 0, -1}, {2, 13, 64, 0, 0, 0, -1},  {2, 253, 64, 0, 0, 0, -1},
    {3, 0, 64, 0, 0, 0, -1},   {4, 15, 64, 0, 0, 0, -1},  {5, 2, 64, 0, 0, 0, -1},   {6, 7, 64, 0, 0, 0, -1},
    {10, 27, 64, 0, 0, 0, -1}, {12, 6, 64, 0, 0, 0, -1},  {13, 6, 64, 0, 0, 0, -1},  {16, 1, 64, 0, 0, 0, -1},
    {81, 1, 64, 0, 0, 0, -1},  {32, 2, 64, 0, 0, 0, -1},  {33, 0, 64, 0, 0, 0, -1},  {34, 0, 64, 0, 0, 0, -1},
    {35, 0, 64, 0, 0, 0, -1},  {37, 0, 64, 0, 0, 0, -1},  {82, 0, 64, 0, 0, 0, -1},  {255, 0, 64, 0, 0, 0, -1},
    // a fixed payload cut off by the end
    {4, 0, 13, 0, 0, 0, -1},   {17, 2, 23, 0, 0, 0, -1},  {2, 8, 0, 0, 0, 0, -1},
    // the fixed head holding the length field is cut off
    {0, 36, 159, 156, 0, 0, -1}, {0, 33, 1, 0, 0, 0, -1}, {1, 0, 3, 0, 0, 0, -1},    {38, 0, 49, 4, 2, 0, -1},
    // the length runs past the end, also where 32 bits would wrap
    {12, 0, 22, 12, 4, 1, -1}, {12, 0, 64, 12, 4, 0xFFFFFFFFu, -1}, {13, 2, 80, 60, 4, 0xFFFFFFF0u, -1},
    {0, 136, 4, 0, 4, 0xFFFFFFFCu, -1}, {6, 4, 20, 2, 2, 0xFFFF, -1}, {10, 18, 8, 6, 2, 1, -1},
};
// clang-format on

TEST(EventPacketSize, EveryGroupByTheRuleAtAnyPlace)
{
    for (const SizeCase* set : {kKnown, kRefused}) {
        size_t n = set == kKnown ? std::size(kKnown) : std::size(kRefused);
        for (size_t i = 0; i < n; ++i) {
            const SizeCase& c = set[i];
            SCOPED_TRACE(testing::Message() << "group " << int(c.group) << " code " << int(c.code) << " bytes "
                                            << c.bytes);
            auto p = packet(c.group, c.code, c.bytes, c.lenOfs, c.lenBytes, c.lenValue);
            EXPECT_EQ(Stream(p).sizeAt(0), c.expected);
            EXPECT_EQ(evPacket::payloadSize(c.group, c.code, p.data() + 2, c.bytes), c.expected);
            // Again in 16-byte segments, shifted so that the length field (or
            // the payload) straddles a segment boundary.
            uint32_t lead = (16 + 14 - (2 + c.lenOfs) % 16) % 16;
            std::vector<uint8_t> shifted(lead, 0xEE);
            shifted.insert(shifted.end(), p.begin(), p.end());
            EXPECT_EQ(Stream(shifted, 16).sizeAt(lead), c.expected);
        }
    }
}

TEST(EventPacketSize, WalkStopsAtTheFirstBadPacket)
{
    std::vector<uint8_t> s;
    for (auto p : {packet(0, 0, 12), packet(1, 17, 20, 0, 4, 16), packet(2, 254, 0), packet(17, 2, 24),
                   packet(12, 0, 22 + 70000, 12, 4, 70000), packet(2, 255, 0)})
        s.insert(s.end(), p.begin(), p.end());
    SEvStreamWalk w = evStreamWalk::walkStreamBytes(s.data(), s.size(), 4096);
    EXPECT_TRUE(w.loaded);
    EXPECT_TRUE(w.complete);
    EXPECT_EQ(w.packets, 6u);
    EXPECT_EQ(w.stopPos, s.size());

    // The last header names an unknown pair: the walk stops on that header.
    auto bad = s;
    bad.push_back(2);
    bad.push_back(13);
    w = evStreamWalk::walkStreamBytes(bad.data(), bad.size(), 4096);
    EXPECT_FALSE(w.complete);
    EXPECT_EQ(w.packets, 6u);
    EXPECT_EQ(w.stopPos, s.size());

    // A lone byte after the last packet is no header.
    auto tail = s;
    tail.push_back(0);
    w = evStreamWalk::walkStreamBytes(tail.data(), tail.size());
    EXPECT_FALSE(w.complete);
    EXPECT_EQ(w.stopPos, s.size());

    w = evStreamWalk::walkStreamBytes(nullptr, 0);
    EXPECT_TRUE(w.complete);
    EXPECT_EQ(w.packets, 0u);
}

TEST(EventPacketSize, FuzzEntryTakesAnyBytes)
{
    // Headers whose length fields point far beyond, status codes with tone
    // and nib serials, and plain noise.
    std::vector<std::vector<uint8_t>> inputs = {
        {0, 36}, {0, 44, 1, 2, 3}, packet(0, 36, 160, 156, 4, 0), packet(0, 74, 40, 36, 4, 0),
        packet(13, 2, 72, 60, 4, 0x7FFFFFFF), {255, 255, 255, 255},
    };
    std::vector<uint8_t> noise(5000);
    uint32_t x = 12345;
    for (auto& b : noise) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    inputs.push_back(noise);
    for (const auto& in : inputs) EXPECT_EQ(lorvaneFuzzEventStream(in.data(), in.size()), 0);
}

}  // namespace
