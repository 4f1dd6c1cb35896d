#include "docwindow/image_save.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <png.h>

#include "raster/dib_core.h"
#include "raster/file_stream.h"
#include "raster/vcl_util.h"

namespace imageSave {

namespace {

bool usable(const CDibCore& img)
{
    return img.isEnable() && img.getPixelBytes() == 4 && img.m_dwWidth > 0 && img.m_dwHeight > 0;
}

// ---- JPEG ----
// The library reports errors by longjmp: nothing with a destructor lives in
// the frames it jumps over.
struct JpegErr {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr c)
{
    std::longjmp(reinterpret_cast<JpegErr*>(c->err)->jump, 1);
}

// rows: packed RGB or grey rows, row after row.
bool jpegCompress(const std::uint8_t* rows, int w, int h, bool grey, std::int32_t dpi, const TJpegSaveRecord& opt,
                  unsigned char** mem, unsigned long* memLen)
{
    jpeg_compress_struct cinfo;
    JpegErr err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, mem, memLen);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    int q = opt.quality < 0 ? 0 : opt.quality > 100 ? 100 : opt.quality;
    jpeg_set_quality(&cinfo, q, TRUE);
    if (opt.smoothOn) cinfo.smoothing_factor = opt.smoothing < 0 ? 0 : opt.smoothing > 100 ? 100 : opt.smoothing;
    if (opt.progressive) jpeg_simple_progression(&cinfo);
    if (dpi > 0 && dpi <= 65535) {
        cinfo.density_unit = 1;  // dots per inch
        cinfo.X_density = UINT16(dpi);
        cinfo.Y_density = UINT16(dpi);
    }
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = std::size_t(w) * (grey ? 1 : 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows + stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// ---- PNG ----
struct PngSink {
    std::vector<std::uint8_t>* out;
};

void pngWrite(png_structp p, png_bytep data, png_size_t len)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(p));
    sink->out->insert(sink->out->end(), data, data + len);
}

void pngFlush(png_structp) {}

bool pngCompress(const CDibCore& img, std::int32_t dpi, bool alpha, std::vector<std::uint8_t>& out)
{
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!p) return false;
    png_infop info = png_create_info_struct(p);
    if (!info) {
        png_destroy_write_struct(&p, nullptr);
        return false;
    }
    PngSink sink{&out};
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        return false;
    }
    png_set_write_fn(p, &sink, pngWrite, pngFlush);
    png_set_IHDR(p, info, png_uint_32(img.m_dwWidth), png_uint_32(img.m_dwHeight), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (dpi > 0) {
        const auto ppm = png_uint_32(dpi / 0.0254 + 0.5);
        png_set_pHYs(p, info, ppm, ppm, PNG_RESOLUTION_METER);
    }
    png_write_info(p, info);
    png_set_bgr(p);  // rows are B, G, R(, A)
    if (!alpha) png_set_filler(p, 0, PNG_FILLER_AFTER);  // drop the fourth byte
    for (int32_t y = 0; y < img.m_dwHeight; ++y) png_write_row(p, img.seek(0, y));
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return true;
}

}  // namespace

TJpegSaveRecord jpegRecordOf(const TJpegSaveOption& opt)
{
    TJpegSaveRecord r;
    r.progressive = opt.Progressive ? -1 : 0;
    r.grayscale = opt.Grayscale ? -1 : 0;
    r.smoothOn = opt.Smooth > 0 ? -1 : 0;
    r.quality = opt.Quality;
    r.smoothing = opt.Smooth;
    return r;
}

int jpegEncode(const CDibCore& img, std::int32_t dpi, const TJpegSaveRecord& opt, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (!usable(img)) return kSaveBadImage;
    const int w = img.m_dwWidth, h = img.m_dwHeight;
    const bool grey = opt.grayscale != 0;
    std::vector<std::uint8_t> rows;
    try {
        rows.resize(std::size_t(w) * std::size_t(h) * (grey ? 1 : 3));
    } catch (const std::bad_alloc&) {
        return kSaveBadImage;
    }
    std::uint8_t* d = rows.data();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = img.seek(0, y);
        if (grey) {
            // Rec. 601 luma in integers, as the library's own RGB->grey conversion.
            for (int x = 0; x < w; ++x, s += 4)
                *d++ = std::uint8_t((s[2] * 19595u + s[1] * 38470u + s[0] * 7471u + 32768u) >> 16);
        } else {
            for (int x = 0; x < w; ++x, s += 4) {
                *d++ = s[2];
                *d++ = s[1];
                *d++ = s[0];
            }
        }
    }
    unsigned char* mem = nullptr;
    unsigned long memLen = 0;
    const bool ok = jpegCompress(rows.data(), w, h, grey, dpi, opt, &mem, &memLen);
    if (ok) out.assign(mem, mem + memLen);
    std::free(mem);
    return ok ? kSaveOk : kSaveEncode;
}

int jpegSaveImage(const CDibCore& img, std::int32_t dpi, const TJpegSaveRecord& opt, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (const int r = jpegEncode(img, dpi, opt, bytes)) return r;
    return writeWholeFile(path, bytes);
}

int pngEncode(const CDibCore& img, std::int32_t dpi, bool alpha, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (!usable(img)) return kSaveBadImage;
    return pngCompress(img, dpi, alpha, out) ? kSaveOk : kSaveEncode;
}

int pngSaveImage(const CDibCore& img, std::int32_t dpi, bool alpha, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (const int r = pngEncode(img, dpi, alpha, bytes)) return r;
    return writeWholeFile(path, bytes);
}

int writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    auto f = vclUtil::tryCreateFileStream(path, fmCreate | fmShareExclusive);
    if (!f) return kSaveWrite;
    if (!f->WriteBuffer(bytes.data(), int64_t(bytes.size()))) {
        f->Discard();
        return kSaveWrite;
    }
    return f->Commit() ? kSaveOk : kSaveWrite;
}

}  // namespace imageSave
