// Packet framing of the event stream and the payload-size rule.
//
// A stream is a plain run of packets: a group byte, a code byte, then a
// payload whose size follows from (group, code) alone or from a length field
// inside the payload's fixed head. This rule is the only authority on where a
// packet ends; every reader steps by it and every writer must produce exactly
// these sizes. Length fields come from files, so the size is worked out in
// 64 bits and the caller checks it against the stream's end.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct SEventHdr {
    uint8_t group;
    uint8_t code;
};
#pragma pack(pop)
static_assert(sizeof(SEventHdr) == 2);

// How the payload size of one (group, code) is found: fixed bytes, plus
// lenMul times the lenBytes-wide (2 or 4; 0 = none) little-endian value at
// payload offset lenOfs. The length field always lies inside the fixed head.
struct SEvPacketRule {
    uint32_t fixed;
    uint8_t lenBytes;
    uint8_t lenOfs;
    uint8_t lenMul;

    // The whole payload size for the length field's value (0..2^32-1): never
    // wraps.
    int64_t sizeWith(uint32_t lenValue) const { return int64_t(fixed) + int64_t(lenMul) * lenValue; }
};

namespace evPacket {

// The highest group number a stream may hold.
constexpr uint8_t kMaxGroup = 81;

// False for an unknown (group, code); else the rule.
bool getPacketRule(uint8_t group, uint8_t code, SEvPacketRule& rule);

// The payload size by the rule with the length field's value, or -1 when it
// exceeds `avail`, the stream bytes from the payload's start on.
int32_t sizeWithin(const SEvPacketRule& rule, uint32_t lenValue, uint64_t avail);

// The payload size of the packet whose payload starts at `payload`, with
// `avail` bytes of the stream from there on; -1 when the pair is unknown, the
// fixed head is cut off, or the payload runs past `avail`.
int32_t payloadSize(uint8_t group, uint8_t code, const uint8_t* payload, uint64_t avail);

}  // namespace evPacket
