// The decoded form of an image file: a bitmap information header and 32-bit
// top-down sBGRA pixels. Every reader of the library hands back this form;
// bmpConv32 turns it (or a plain 24/32-bit bitmap) into an image's pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/colour.h"
#include "recording/imaging/gdll_err.h"

namespace gutil {

#pragma pack(push, 1)
struct SBitmapInfoHeader {
    uint32_t biSize;  // the header size the file had (40 for PNG and JPEG)
    int32_t biWidth;
    int32_t biHeight;  // negative: rows stored top-down
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(SBitmapInfoHeader) == 40);

constexpr uint32_t BI_RGB = 0;

// A decoded picture: info says 32 bits, top-down (biHeight = -height), and
// carries the file's resolution; bits holds width * height sBGRA pixels.
struct SDibImage {
    SBitmapInfoHeader info{};
    std::vector<uint8_t> bits;

    int width() const { return info.biWidth; }
    int height() const { return info.biHeight < 0 ? -info.biHeight : info.biHeight; }
};

// Image size limits of every reader: sides 1..32767 and width * height * 4 below 2^31.
constexpr int kMaxImageSide = 32767;
bool isImageSizeAllowed(int64_t width, int64_t height);

// Sets up out for a width x height picture (zeroed pixels); GDLLERR_TOO_LARGE
// beyond the limits, GDLLERR_MEMORY when the pixels cannot be had.
GDllErr allocDibImage(SDibImage& out, int width, int height, uint32_t headerSize, int32_t xPelsPerMeter,
                      int32_t yPelsPerMeter);

// Dots per inch of a header whose biSize is 40, 108 or 124, else 0.
int dpiFromInfoHeader(const SBitmapInfoHeader& info);
// Pixels per metre for a resolution in dots per inch (0 for none).
int32_t pelsPerMeterFromDpi(double dpi);

// Writes width x height top-down sBGRA pixels to dst from an uncompressed 24- or
// 32-bit bitmap (either row order) of bitsLen bytes; 24-bit pixels get alpha 255.
// The sizes must agree with info, and the rows must lie inside the bits.
GDllErr bmpConv32(const SBitmapInfoHeader& info, const void* bits, size_t bitsLen, int width, int height, sBGRA* dst);

}  // namespace gutil
