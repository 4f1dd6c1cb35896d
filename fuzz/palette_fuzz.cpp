// The palette files from outside: the same bytes through the native (".lpl"),
// text (".pcs", ".txt") and swatch exchange (".aco") readers.
#include <cstddef>
#include <cstdint>

#include "brush/pal_file.h"
#include "raster/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream s;
    s.WriteBuffer(data, int64_t(size));
    SDynArray list{};
    sSize item{16, 16}, repeat{8, 4};
    int32_t announced = 0;
    s.SetPosition(0);
    palFile::readNativePalette(s, list, item, repeat, announced);
    s.SetPosition(0);
    palFile::readTextPalette(s, list, item, repeat);
    s.SetPosition(0);
    palFile::readAcoFile(s, list, announced);
    dynArray::freeDynArray(list);
    return 0;
}
