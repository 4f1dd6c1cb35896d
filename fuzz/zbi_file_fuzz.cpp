// The native document reader over a file of the bytes, into a headless
// paper. Papers above the fuzz limit (fuzz/fuzz_limits.h) are left out: their
// view images and layer previews are large and slow to make, not wrong.
#include <cstddef>
#include <cstdint>

#include "document/flow_image.h"
#include "document/paper.h"
#include "fuzz/fuzz_limits.h"
#include "fuzz/input_file.h"
#include "recording/zbi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 16) {
        const uint64_t w = uint64_t(data[8]) | uint64_t(data[9]) << 8 | uint64_t(data[10]) << 16;
        const uint64_t h = uint64_t(data[12]) | uint64_t(data[13]) << 8 | uint64_t(data[14]) << 16;
        if (w * h > fuzzLimits::kMaxPixels) return 0;
    }
    auto paper = TPaper::Create(nullptr);
    if (!paper) return 0;
    FuzzInputFile in(data, size);
    zbiFile::loadZBI(in.path(), *paper);
    return 0;
}
