/*
 * Works out the payload size of every (group, code) pair in the event stream. A constant table
 * lists, per group, ranges of codes with a fixed byte count and an optional length field. On first
 * use an 82 by 256 lookup is built that maps each pair to its table line. getPacketRule answers
 * from that lookup, except for the point-list groups 17 and 18, whose size comes from the code
 * itself. payloadSize reads the length field out of the payload, and sizeWithin checks the
 * resulting size against the bytes the stream still holds.
 */
#include "recording/event_packet_size.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

// One line of the size table: a group, its codes (inclusive ranges), the rule.
struct SCodeRange {
    // Both ends are inclusive, so {52, 53} covers two codes and {0, 0} covers one.
    uint8_t lo, hi;
};

struct SRuleLine {
    uint8_t group;
    std::vector<SCodeRange> codes;  // empty: every code
    // These four fields carry the same meaning as in SEvPacketRule and are copied into it
    // unchanged by getPacketRule.
    uint32_t fixed;
    uint8_t lenBytes, lenOfs, lenMul;
};

// These are the two lenBytes widths used in the table: a 2-byte or a 4-byte length field.
constexpr uint8_t W = 2, L = 4;

// clang-format off
const std::vector<SRuleLine>& rules()
{
// Two worked lines: {0, {{36,36}}, 160, L, 156, 1} with a 4-byte value of 40 at offset 156 gives
// 160 + 40 = 200 bytes, and {6, {{4,4}}, 4, W, 2, 8} with a 2-byte value of 3 at offset 2 gives 4
// + 3 * 8 = 28 bytes. A line with fixed 0 and no length field, such as group 2 code 255, has an
// empty payload.
static const std::vector<SRuleLine> kRules = {
    // group 0: status records and objects
    {0, {{0, 0}, {5, 5}, {52, 53}, {66, 67}}, 12, 0, 0, 0},
    {0, {{2, 3}, {8, 8}, {58, 58}, {70, 70}}, 4, 0, 0, 0},
    {0, {{4, 4}, {57, 57}, {60, 60}, {69, 69}}, 16, 0, 0, 0},
    {0, {{12, 13}}, 2, 0, 0, 0},
    {0, {{16, 17}, {48, 48}, {50, 50}, {56, 56}, {64, 65}, {68, 68}}, 8, 0, 0, 0},
    {0, {{18, 18}}, 22, 0, 0, 0},
    {0, {{32, 32}}, 68, 0, 0, 0},
    {0, {{33, 33}}, 2, W, 0, 1},
    {0, {{34, 34}}, 100, 0, 0, 0},
    {0, {{36, 36}}, 160, L, 156, 1},
    {0, {{37, 37}}, 20, 0, 0, 0},
    {0, {{40, 40}}, 12, W, 6, 1},
    {0, {{44, 44}, {74, 74}}, 40, L, 36, 1},
    {0, {{45, 45}, {75, 75}}, 24, 0, 0, 0},
    {0, {{71, 71}}, 32, 0, 0, 0},
    {0, {{128, 129}}, 22, L, 12, 1},
    {0, {{136, 136}}, 4, L, 0, 1},
    // group 1: information records
    {1, {}, 4, L, 0, 1},
    // group 2: paper and whole image
    {2, {{0, 0}}, 16, 0, 0, 0},
    {2, {{1, 1}, {24, 26}}, 4, 0, 0, 0},
    {2, {{2, 3}, {9, 9}, {12, 12}}, 10, 0, 0, 0},
    {2, {{4, 5}, {7, 7}, {16, 19}, {32, 35}, {254, 255}}, 0, 0, 0, 0},
    {2, {{6, 6}}, 18, 0, 0, 0},
    {2, {{8, 8}}, 28, 0, 0, 0},
    {2, {{10, 10}}, 12, 0, 0, 0},
    {2, {{11, 11}}, 20, 0, 0, 0},
    // group 4: layers
    {4, {{0, 0}}, 14, 0, 0, 0},
    {4, {{1, 5}, {8, 9}, {24, 25}, {32, 37}}, 4, 0, 0, 0},
    {4, {{6, 7}, {10, 10}, {38, 41}, {48, 51}, {54, 55}}, 12, 0, 0, 0},
    {4, {{11, 11}, {14, 14}}, 42, W, 40, 1},
    {4, {{12, 13}}, 20, 0, 0, 0},
    {4, {{16, 18}, {20, 20}, {52, 53}}, 6, 0, 0, 0},
    {4, {{19, 19}, {26, 26}}, 4, W, 2, 1},
    {4, {{21, 21}}, 18, 0, 0, 0},
    {4, {{56, 57}}, 34, 0, 0, 0},
    // group 5: layer groups
    {5, {{0, 1}}, 24, L, 12, 1},
    {5, {{8, 8}, {11, 13}, {16, 16}}, 12, 0, 0, 0},
    {5, {{9, 10}}, 20, 0, 0, 0},
    // group 6: fills
    {6, {{0, 3}, {5, 6}}, 22, 0, 0, 0},
    {6, {{4, 4}}, 4, W, 2, 8},
    // group 10: selections
    {10, {{0, 6}, {11, 11}, {20, 21}}, 4, 0, 0, 0},
    {10, {{7, 10}, {13, 14}, {22, 22}, {24, 26}}, 12, 0, 0, 0},
    {10, {{12, 12}, {15, 15}}, 4, W, 2, 1},
    {10, {{16, 17}, {19, 19}}, 22, 0, 0, 0},
    {10, {{18, 18}}, 8, W, 6, 8},
    {10, {{32, 32}}, 34, 0, 0, 0},
    // group 12: images; group 13: alpha channels
    {12, {{0, 5}}, 22, L, 12, 1},
    {13, {{0, 1}, {4, 4}, {16, 17}, {32, 32}}, 54, L, 42, 1},
    {13, {{2, 3}, {5, 5}}, 72, L, 60, 1},
    // stroke begins
    {16, {{0, 0}}, 4, 0, 0, 0},
    {20, {{0, 0}}, 4, 0, 0, 0},
    {21, {{0, 0}}, 4, 0, 0, 0},
    {22, {{0, 0}}, 4, 0, 0, 0},
    {23, {{0, 0}}, 4, 0, 0, 0},
    {24, {{0, 0}}, 4, 0, 0, 0},
    {48, {{0, 0}}, 4, 0, 0, 0},
    {49, {{0, 0}}, 4, 0, 0, 0},
    {80, {{0, 0}}, 4, 0, 0, 0},
    {81, {{0, 0}}, 4, 0, 0, 0},
    // groups 17 and 18 (point lists) are sized by their code: see getPacketRule
    // filters with 0, 2, 4, 6 parameter cells
    {32, {{0, 1}, {8, 9}, {12, 13}, {20, 20}, {52, 53}, {56, 56}, {64, 65}, {81, 84}, {87, 87}}, 4, 0, 0, 0},
    {33, {{2, 2}, {4, 4}, {10, 10}, {14, 14}, {18, 18}, {21, 23}, {26, 27}, {32, 32}, {34, 34}, {49, 49},
          {55, 55}, {58, 58}, {63, 63}, {66, 69}, {80, 80}, {85, 86}, {97, 98}}, 12, 0, 0, 0},
    {34, {{3, 3}, {17, 17}, {19, 19}, {24, 25}, {33, 33}, {36, 36}, {48, 48}, {50, 50}, {57, 57}, {59, 59},
          {61, 62}, {70, 71}, {73, 73}, {96, 96}}, 20, 0, 0, 0},
    {35, {{16, 16}, {35, 35}, {37, 38}, {60, 60}, {72, 72}}, 28, 0, 0, 0},
    // filters with a parameter block
    {38, {}, 50, W, 4, 1},
};
return kRules;
}
// clang-format on

// (group, code) -> index + 1 into kRules, 0 when unknown.
struct SRuleIndex {
    // There is one row per group from 0 to kMaxGroup and one cell per code. Each cell holds the
    // table index plus one, so the zero-initialised cells mean unknown. This holds only while the
    // table has fewer than 255 lines.
    std::array<std::array<uint8_t, 256>, evPacket::kMaxGroup + 1> idx{};

    SRuleIndex()
    {
        const std::vector<SRuleLine>& all = rules();
        for (size_t i = 0; i < all.size(); ++i) {
            const SRuleLine& r = all[i];
            // An empty code list claims the whole row, as groups 1 and 38 do.
            if (r.codes.size() == 0) {
                for (int c = 0; c < 256; ++c) idx[r.group][c] = uint8_t(i + 1);
                continue;
            }
            // The loop counter is an int so that a range ending at 255 terminates; an 8-bit
            // counter would wrap back to 0.
            for (const SCodeRange& cr : r.codes)
                for (int c = cr.lo; c <= cr.hi; ++c) idx[r.group][c] = uint8_t(i + 1);
        }
    }
};

const SRuleIndex& ruleIndex()
{
    // The index is built once, on the first size query, after the table itself exists.
    static const SRuleIndex index;
    return index;
}

}  // namespace

namespace evPacket {

bool getPacketRule(uint8_t group, uint8_t code, SEvPacketRule& rule)
{
    // For example, code 5 gives 5 * 12 = 60 bytes and code 0 gives an empty payload. Neither group
    // needs a row in the index.
    if (group == 17 || group == 18) {  // the code is the point count, 12 bytes each
        rule = {12u * code, 0, 0, 0};
        return true;
    }
    // A larger group would index past the last row of the lookup.
    if (group > kMaxGroup) return false;
    uint8_t i = ruleIndex().idx[group][code];
    if (i == 0) return false;
    const SRuleLine& r = rules()[i - 1];
    rule = {r.fixed, r.lenBytes, r.lenOfs, r.lenMul};
    return true;
}

int32_t payloadSize(uint8_t group, uint8_t code, const uint8_t* payload, uint64_t avail)
{
    SEvPacketRule rule;
    if (!getPacketRule(group, code, rule)) return -1;
    // The fixed head, which holds any length field, must be present before that field is read.
    if (avail < rule.fixed) return -1;
    uint32_t lenValue = 0;
    if (rule.lenBytes == 2) {
        uint16_t w;
        // memcpy reads the field at any alignment, in host byte order.
        std::memcpy(&w, payload + rule.lenOfs, 2);
        lenValue = w;
    } else if (rule.lenBytes == 4) {
        std::memcpy(&lenValue, payload + rule.lenOfs, 4);
    }
    // For example, group 4 code 11 with a word of 7 at offset 40 gives 42 + 7 = 49, which is
    // accepted only if avail is at least 49.
    return sizeWithin(rule, lenValue, avail);
}

int32_t sizeWithin(const SEvPacketRule& rule, uint32_t lenValue, uint64_t avail)
{
    int64_t size = rule.sizeWith(lenValue);
    // The size is never negative, so the unsigned cast is exact. A size that fits avail but
    // exceeds INT32_MAX still fails, because the result must fit the int32 return.
    if (uint64_t(size) > avail || size > INT32_MAX) return -1;
    return int32_t(size);
}

}  // namespace evPacket
