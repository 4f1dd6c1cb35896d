// The decoded form of an image file: a bitmap information header and 32-bit
// top-down sBGRA pixels. Every reader of the library hands back this form;
// bmpConv32 turns it (or a plain 24/32-bit bitmap) into an image's pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/bmp_file.h"
#include "raster/colour.h"
#include "recording/imaging/gdll_err.h"

namespace gutil {

// A decoded picture: info says 32 bits, top-down (biHeight = -height), and
// carries the file's resolution for TrueCnvs::dpiFromBitmapInfo, its biSize
// being the header size the file had (40 for PNG and JPEG); bits holds
// width * height sBGRA pixels.
struct SDibImage {
    BITMAPINFOHEADER info{};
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

// Pixels per metre for a resolution in dots per inch (0 for none).
int32_t pelsPerMeterFromDpi(double dpi);

// Writes width x height top-down sBGRA pixels to dst from an uncompressed 24- or
// 32-bit bitmap (either row order) of bitsLen bytes; 24-bit pixels get alpha 255.
// The sizes must agree with info, and the rows must lie inside the bits.
GDllErr bmpConv32(const BITMAPINFOHEADER& info, const void* bits, size_t bitsLen, int width, int height, sBGRA* dst);

}  // namespace gutil
