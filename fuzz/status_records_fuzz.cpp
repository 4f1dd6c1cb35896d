// Status and information records from outside: a run of group-0 and group-1
// packets read into a fresh manager's caches, every record checked.
#include <cstddef>
#include <cstdint>

#include "recording/status_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lorvaneFuzzStatusRecords(data, size);
    return 0;
}
