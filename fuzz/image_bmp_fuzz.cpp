// The imaging library's BMP reader, from the bytes to a new image, as
// loadImageFile reads a .bmp file.
#include <cstddef>
#include <cstdint>

#include "raster/mtc.h"
#include "recording/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int dpi = 0;
    gdll::imageFromMemory(gdll::TImageFileType::bmp, data, size, &dpi);
    return 0;
}
