// The scanner frame decoder over stated layouts and bytes a device sends.
// Input: up to four records of seven little-endian 32-bit words (format,
// last frame, bytes per line, pixels per line, lines, depth, data length)
// each followed by its data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/sane/scan_frames.h"
#include "raster/mtc.h"

namespace {
int32_t word(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<scanFrames::SFrame> frames;
    size_t at = 0;
    while (frames.size() < 4 && size - at >= 28) {
        const uint8_t* h = data + at;
        scanFrames::SFrame f;
        f.params = {word(h), word(h + 4) != 0, word(h + 8), word(h + 12), word(h + 16), word(h + 20)};
        const size_t len = std::min<size_t>(uint32_t(word(h + 24)), size - at - 28);
        // What a device read keeps: never past the frame's limit.
        const size_t keep = std::min(len, scanFrames::frameByteLimit(f.params));
        f.data.assign(h + 28, h + 28 + keep);
        at += 28 + len;
        frames.push_back(std::move(f));
    }
    // Pictures above 4 million pixels are slow to fill, not wrong.
    for (const auto& f : frames)
        if (int64_t(f.params.pixelsPerLine) * (f.params.lines < 0 ? 10000 : f.params.lines) > (int64_t(1) << 22))
            return 0;
    std::unique_ptr<TMTC> img;
    scanFrames::decodeFrames(frames, img);
    return 0;
}
