// The PSD reader over the bytes, through to the layers and masks it makes.
#include <cstddef>
#include <cstdint>

#include "recording/psd_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    psdExchange::SPsdImport out;
    psdExchange::importPSD(data, size, out);
    return 0;
}
