// The brush set reader over the bytes, read from a memory stream into a set.
#include <cstddef>
#include <cstdint>

#include "brush/brush_set_file.h"
#include "brush/pen_method.h"
#include "raster/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream s;
    s.Write(data, int64_t(size));
    s.SetPosition(0);
    CPenMethodMngr m;
    int missing = 0;
    penFile2::readPenMethodStream(s, m, false, "fuzz.pmt", &missing);
    return 0;
}
