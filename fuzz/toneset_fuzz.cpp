// The tone set file (".lts") from outside, replacing and then appending to a
// set that holds the built-in patterns.
#include <cstddef>
#include <cstdint>

#include "brush/tone_file.h"
#include "brush/tone_mngr.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInputFile file(data, size);
    CToneMngr m;
    m.makeDefault();
    ReadToneSetFile(file.path(), m, false);
    ReadToneSetFile(file.path(), m, true);
    return 0;
}
