// The program's own BMP files and in-memory bitmaps: 24- and 32-bit images
// read and written, 8-bit grey channels written with a grey-ramp palette, and
// the bottom-up pixel blocks handed to the imaging library and the clipboard.
// General image files chosen by the user go through recording/imaging.
//
// The image functions take any 32-bit buffer (TMTC and its subclasses) as a
// CDibCore and refuse buffers of another pixel size.
//
// Reading treats the file as hostile: sides must be 1..32767 with
// w * h * 4 below 2^31, rows stored bottom-up (a negative height is refused),
// a 40-byte information header, no compression or plain B, G, R bit fields,
// and enough bytes left in the stream for every row; all of that is checked
// before the image is resized. A loaded picture lies upside down in the image
// (file row 0 is the bottom row): callers that show it call flipTB.
//
// Writing goes through a temporary file beside the target that replaces it
// only when complete; every writer answers false for a file that cannot be
// created or a write that fails, and the old file is then left as it was.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include "raster/geometry.h"

class CDibCore;
class TChannel;
class TStream;

static_assert(std::endian::native == std::endian::little, "BMP headers are read and written as packed records");

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;
};

struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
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

static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == 40);

namespace bmpFile {

constexpr uint16_t kBfType = 0x4D42;  // "BM"
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

// Row bytes of a file row: 8 bits (w + 3) and not 3, 24 bits (3w + 3) and
// not 3, 32 bits 4w.
int32_t rowBytes8(int32_t width);
int32_t rowBytes24(int32_t width);
int32_t rowBytes32(int32_t width);

// Pixels per metre stored for a resolution: Trunc (dpi * 100 / 2.54).
int32_t pelsPerMeter(int32_t dpi);

// Fill info for a width by height bitmap of bitCount bits (8, 24 or 32);
// clrUsed goes into biClrUsed. Answers the row bytes.
int32_t fillInfoHeader(BITMAPINFOHEADER& info, int32_t width, int32_t height, uint16_t bitCount, uint32_t clrUsed,
                       int32_t dpi);

// Fill info for the buffer's own width and height; each answers the row bytes.
int32_t setupInfoHeader8(const CDibCore& buf, BITMAPINFOHEADER& info, uint32_t col, int32_t dpi);
int32_t setupInfoHeader24(const CDibCore& buf, BITMAPINFOHEADER& info, int32_t dpi);
int32_t setupInfoHeader32(const CDibCore& buf, BITMAPINFOHEADER& info, int32_t dpi);

// Reads a 24- or 32-bit BMP from the stream's current position into img.
// When dpi is given it receives the header's resolution, also for a header
// that is then refused. A 24-bit load sets every alpha byte to 255. False on
// any refusal; the image is left as far as the read got (untouched for every
// refusal found in the headers or the stream size).
bool loadBitmap(CDibCore& img, TStream& fio, int32_t* dpi);
// The same from a file opened read-only; false when it cannot be opened.
bool loadBitmap(CDibCore& img, const std::string& path, int32_t* dpi);
// The same from len bytes at ptr, read in place (the built-in pictures).
bool loadBitmap(CDibCore& img, const void* ptr, int64_t len, int32_t* dpi);

// Writes the image as a 24-bit BMP file (alpha dropped).
bool saveBitmap(const CDibCore& img, const std::string& path, int32_t dpi);
// Writes the image as a 32-bit BMP file, alpha included.
bool saveBitmap32(const CDibCore& img, const std::string& path, int32_t dpi);
// Writes the channel as an 8-bit BMP file with the grey-ramp palette.
bool save(const TChannel& ch, const std::string& path, int32_t dpi);

// The whole image as the pixel data of a 24-bit file (bottom row first,
// B, G, R, rows padded with zeros) in new memory of info.biSizeImage bytes.
// False (ptr empty) for an empty image or when the memory cannot be had.
bool makeBMP24(const CDibCore& img, int32_t dpi, BITMAPINFOHEADER& info, std::unique_ptr<uint8_t[]>& ptr);
// box clipped to the image as a 32-bit bottom-up block of box.w * 4 * box.h
// bytes whose first row is the box's last row. False when the clipped box is
// empty or the memory cannot be had.
bool makeBMP32(const CDibCore& img, int32_t dpi, sBox box, BITMAPINFOHEADER& info, std::unique_ptr<uint8_t[]>& ptr);

}  // namespace bmpFile
