// Shared by the imaging tests: readable result codes, pixel grids, and PNG and
// JPEG files written by their own libraries.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include "recording/imaging/dib_image.h"

namespace gutil {
// gtest finds PrintTo overloads by argument-dependent lookup, which is why this sits in namespace
// gutil. A failed comparison of GDllErr values then prints as "GDllErr" and its number.
inline void PrintTo(GDllErr e, std::ostream* os) { *os << "GDllErr " << int(e); }
}  // namespace gutil

// The pixels of a decoded picture as 0xAARRGGBB values, top row first.
inline std::vector<uint32_t> pixelsOf(const gutil::SDibImage& img)
{
    // One value per four bytes. Trailing bytes short of a whole pixel are dropped.
    std::vector<uint32_t> v(img.bits.size() / 4);
    // Bytes are read little-endian: bytes 0x10, 0x20, 0x30, 0xFF become 0xFF302010. Under the
    // 0xAARRGGBB reading, that puts blue first in memory and alpha last.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = uint32_t(img.bits[4 * i]) | uint32_t(img.bits[4 * i + 1]) << 8 | uint32_t(img.bits[4 * i + 2]) << 16 |
               uint32_t(img.bits[4 * i + 3]) << 24;
    return v;
}

// The defaults give a 3x2 RGBA image with 8 bits per sample. The test fills rows to match width,
// colour type and depth.
struct PngSpec {
    int width = 3, height = 2;
    int colour = PNG_COLOR_TYPE_RGB_ALPHA;
    int depth = 8;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows;  // packed as PNG stores them (big-endian 16-bit)
    // Written as a PLTE chunk only when non-empty.
    std::vector<png_color> palette;
    // Transparency entries, written as a tRNS chunk only when non-empty.
    std::vector<uint8_t> trns;
    int physUnit = -1;  // -1: no pHYs
    // Pixels per unit along both axes. Written only when physUnit is not negative.
    uint32_t physX = 0;
};

// Encodes the spec with libpng into memory. On a libpng error it reports a test failure and
// returns an empty vector. libpng's error path longjmps back to the setjmp below, which is how
// control gets there.
inline std::vector<uint8_t> writePng(const PngSpec& s)
{
    std::vector<uint8_t> out;
    // No error callbacks are given, so libpng's default error handling longjmps to this struct's
    // jump buffer, which the setjmp below arms.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng could not write the test file";
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // The write callback appends each block libpng emits to out. No flush callback is given.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, size_t n) {
            // The io pointer is the &out passed to png_set_write_fn above.
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colour,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.trns.empty()) png_set_tRNS(png, info, s.trns.data(), int(s.trns.size()), nullptr);
    // The same value goes in for both horizontal and vertical pixels per unit.
    if (s.physUnit >= 0) png_set_pHYs(png, info, s.physX, s.physX, s.physUnit);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // libpng's row type is non-const, so the const rows are cast for the call. s.rows must hold at
    // least height rows, each packed for the chosen colour type and depth.
    for (auto& r : s.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    // png_write_image runs the Adam7 passes itself when interlaced is set, so the rows are always
    // given whole.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct JpegSpec {
    int width = 16, height = 16;
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    std::vector<uint8_t> pixels;  // width * height * components
    int quality = 100;
    bool progressive = false;
    int densityUnit = 0;
    int density = 0;
};

// Compresses with libjpeg into a memory buffer that libjpeg allocates, copies the result out and
// frees the buffer. jpeg_std_error's handler exits the process on a fatal error instead of
// returning.
inline std::vector<uint8_t> writeJpeg(const JpegSpec& s)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = s.width;
    c.image_height = s.height;
    c.input_components = s.components;
    c.in_color_space = s.space;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set before this call.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, s.quality, TRUE);
    if (s.progressive) jpeg_simple_progression(&c);
    // Density fields are set after jpeg_set_defaults, which would otherwise reset them.
    c.density_unit = UINT8(s.densityUnit);
    c.X_density = c.Y_density = UINT16(s.density);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // Row n starts at n * width * components. pixels must therefore hold height full rows.
        JSAMPROW row = const_cast<JSAMPROW>(s.pixels.data() + size_t(c.next_scanline) * s.width * s.components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // mem and size hold the whole file only once jpeg_finish_compress has run.
    std::vector<uint8_t> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    // jpeg_mem_dest allocated mem, and jpeg_destroy_compress leaves it alive, so it is freed here
    // after the copy.
    free(mem);
    return out;
}
