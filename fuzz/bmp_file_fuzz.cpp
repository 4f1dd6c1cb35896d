// The raster core's BMP reader over the bytes, read in place.
#include <cstddef>
#include <cstdint>

#include "raster/bmp_file.h"
#include "raster/mtc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMTC img;
    int32_t dpi = 0;
    bmpFile::loadBitmap(img, data, int64_t(size), &dpi);
    return 0;
}
