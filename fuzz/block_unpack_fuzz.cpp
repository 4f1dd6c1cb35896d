// Block unpacking as a file reader meets it: packed blocks one after another,
// each unpacked into the length its record states. The input is a 3-byte
// little-endian length (the caller's own; taken up to the fuzz limit, as a
// larger one only costs a fresh mapping each run) followed by the packed
// bytes; the blocks are unpacked in turn for as long as they unpack.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_limits.h"
#include "recording/image_file.h"
#include "recording/imaging/block_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        gdll::decompressToMemory(data, size, nullptr, 0);
        return 0;
    }
    const size_t stated = size_t(data[0]) | size_t(data[1]) << 8 | (size_t(data[2]) & 0x0F) << 16;
    const size_t dstLen = std::min<size_t>(stated, size_t(fuzzLimits::kMaxBlockBytes));
    std::vector<uint8_t> dst(dstLen);
    const uint8_t* p = data + 3;
    size_t left = size - 3;
    while (left > 0) {
        size_t used = 0;
        if (gutil::unpackBlock(p, left, dst.data(), dstLen, &used) != gutil::GDLLERR_NOTHING || used == 0) break;
        p += used;
        left -= used;
    }
    gdll::decompressToMemory(data + 3, size - 3, dst.data(), dstLen);
    return 0;
}
