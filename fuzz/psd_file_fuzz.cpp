// The PSD reader over the bytes, through to the layers and masks it makes.
// Documents of more than 4 million pixels that the paper can hold are left
// out: the layer thumbnails scan the whole paper, which is slow, not wrong,
// and would stall the fuzzer. Larger declared sizes are fed on: the reader
// must refuse them before it takes any memory for them.
#include <cstddef>
#include <cstdint>

#include "recording/psd_exchange.h"
#include "recording/zbi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 22) {
        const uint64_t h = uint64_t(data[14]) << 24 | uint64_t(data[15]) << 16 | uint64_t(data[16]) << 8 | data[17];
        const uint64_t w = uint64_t(data[18]) << 24 | uint64_t(data[19]) << 16 | uint64_t(data[20]) << 8 | data[21];
        const uint64_t side = uint64_t(zbiFile::kMaxPaperSide);
        if (w * h > (uint64_t(1) << 22) && w <= side && h <= side) return 0;
    }
    psdExchange::SPsdImport out;
    psdExchange::importPSD(data, size, out);
    return 0;
}
