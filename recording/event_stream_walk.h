// Walking a whole event stream that came from outside, packet by packet by
// the payload-size rule: the seam a fuzzer drives. The bytes go into a fresh
// event manager, so the walk runs through the same segmented reads and size
// checks as a loaded stream.
#pragma once

#include <cstddef>
#include <cstdint>

struct SEvStreamWalk {
    bool loaded;      // the bytes fit into a stream
    bool complete;    // the last packet ends exactly at the end
    uint32_t packets; // whole packets walked
    uint32_t stopPos; // where the walk stopped: the end, or the first bad header
};

namespace evStreamWalk {

// usz: the segment length of the manager that holds the bytes.
SEvStreamWalk walkStreamBytes(const uint8_t* data, size_t size, uint32_t usz = 65536);

}  // namespace evStreamWalk

// Fuzzer entry: walks the bytes as a stream (also with the undo's forget
// walk); always answers 0.
extern "C" int lorvaneFuzzEventStream(const uint8_t* data, size_t size);
