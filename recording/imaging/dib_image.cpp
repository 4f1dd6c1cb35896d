/*
 * Holds the size limits shared by every decoder, sets up the 32-bit top-down SDibImage they fill,
 * converts dots per inch to pixels per metre, and copies plain 24- or 32-bit bitmaps into top-down
 * sBGRA rows.
 */
#include "recording/imaging/dib_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace gutil {

bool isImageSizeAllowed(int64_t width, int64_t height)
{
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A fuzzer explores the decoders on pictures of up to a million pixels:
    // larger ones are slow to fill, not different.
    if (width * height > (int64_t(1) << 20)) return false;
#endif
    // Example: 32767 x 16384 needs 2,147,418,112 bytes and passes, while 32767 x 32767 needs about
    // 4.3e9 and fails, so the byte count always fits biSizeImage.
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height * 4 < (int64_t(1) << 31);
}

bool isImageSizePlausible(int64_t width, int64_t height, size_t fileBytes)
{
    // The file size is capped at 2^40 before it is multiplied by kMaxPixelsPerFileByte.
    return width * height <= int64_t(std::min<size_t>(fileBytes, size_t(1) << 40)) * kMaxPixelsPerFileByte;
}

GDllErr allocDibImage(SDibImage& out, int width, int height, uint32_t headerSize, int32_t xPelsPerMeter,
                      int32_t yPelsPerMeter)
{
    // Cleared before any test, so every failure leaves out with no pixels.
    out.info = BITMAPINFOHEADER{};
    out.bits.clear();
    if (!isImageSizeAllowed(width, height)) return GDLLERR_TOO_LARGE;
    try {
        out.bits.assign(size_t(width) * size_t(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        return GDLLERR_MEMORY;
    }
    BITMAPINFOHEADER& h = out.info;
    h.biSize = headerSize;
    h.biWidth = width;
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = bmpFile::BI_RGB;
    h.biSizeImage = uint32_t(out.bits.size());
    h.biXPelsPerMeter = xPelsPerMeter;
    h.biYPelsPerMeter = yPelsPerMeter;
    return GDLLERR_NOTHING;
}

int32_t pelsPerMeterFromDpi(double dpi)
{
    // The negated test also turns away NaN.
    if (!(dpi > 0) || dpi > 1e6) return 0;
    // Example: 96 dpi gives 96 * 100 / 2.54 = 3779.5, which rounds to 3780.
    return int32_t(std::nearbyint(dpi * 100 / 2.54));
}

GDllErr bmpConv32(const BITMAPINFOHEADER& info, const void* bits, size_t bitsLen, int width, int height, sBGRA* dst)
{
    if (!bits || !dst) return GDLLERR_PARAM;
    if (info.biCompression != bmpFile::BI_RGB || (info.biBitCount != 24 && info.biBitCount != 32)) return GDLLERR_NO_SUPPORT;
    const int64_t h = info.biHeight < 0 ? -int64_t(info.biHeight) : int64_t(info.biHeight);
    if (info.biWidth != width || h != height) return GDLLERR_PARAM;
    if (!isImageSizeAllowed(width, height)) return GDLLERR_TOO_LARGE;
    const size_t bpp = info.biBitCount / 8;
    // Rows are padded to four bytes: 3 pixels of 24 bits take 9 bytes and a stride of 12.
    const size_t stride = (size_t(width) * bpp + 3) & ~size_t(3);
    // Dividing rather than multiplying stride by height keeps this check from overflowing.
    if (bitsLen / stride < size_t(height)) return GDLLERR_FORMAT;
    const bool topDown = info.biHeight < 0;
    const uint8_t* base = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
        // Bottom-up data stores the last row first, so destination row y comes from source row
        // height - 1 - y.
        const uint8_t* s = base + stride * size_t(topDown ? y : height - 1 - y);
        sBGRA* d = dst + size_t(y) * size_t(width);
        if (bpp == 4) {
            std::memcpy(d, s, size_t(width) * 4);
        } else {
            for (int x = 0; x < width; ++x, s += 3) {
                d[x].B = s[0];
                d[x].G = s[1];
                d[x].R = s[2];
                d[x].A = 255;
            }
        }
    }
    return GDLLERR_NOTHING;
}

}  // namespace gutil
