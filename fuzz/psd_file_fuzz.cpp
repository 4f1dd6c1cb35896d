// The PSD reader over the bytes, through to the layers and masks it makes.
// Every canvas the paper can hold is fed on, the largest included: what an
// import holds follows the file's bytes (uniform parts stay uniform blocks,
// the budget refuses the rest), so a few bytes of small layers on a large
// canvas cost little. The budget's floor is the fuzzing limit's, so that a
// run stays quick; larger declared sizes must be refused before any memory
// is taken for them.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_limits.h"
#include "recording/psd_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    psdExchange::SImportLimits limits;
    limits.floorBytes = int64_t(fuzzLimits::kMaxBlockBytes) * 16;
    psdExchange::SPsdImport out;
    psdExchange::importPSD(data, size, out, limits);
    return 0;
}
