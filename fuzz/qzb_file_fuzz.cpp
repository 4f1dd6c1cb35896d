// A version-1.1 image file from outside, read into a new headless paper with
// its event section. Pictures above the fuzz limit (fuzz/fuzz_limits.h) are
// left out: their layers are slow to unpack and fill, not wrong.
#include <cstddef>
#include <cstdint>

#include "document/flow_image.h"
#include "document/paper.h"
#include "fuzz/fuzz_limits.h"
#include "fuzz/input_file.h"
#include "recording/event_packet11.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 20) {
        const uint64_t w = data[12] | uint64_t(data[13]) << 8 | uint64_t(data[14]) << 16 | uint64_t(data[15]) << 24;
        const uint64_t h = data[16] | uint64_t(data[17]) << 8 | uint64_t(data[18]) << 16 | uint64_t(data[19]) << 24;
        if (w * h > fuzzLimits::kMaxPixels) return 0;
    }
    auto paper = TPaper::Create(nullptr);
    if (!paper) return 0;
    TFlowImage flow(paper.get());
    FuzzInputFile in(data, size);
    TEventPacket event;
    paper->LoadFromFile2(&flow, in.path(), event);
    return 0;
}
