#include "recording/imaging/png_reader.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace gutil {

namespace {

// Everything the decode touches after setjmp lives here, reached through a
// pointer, so a longjmp from libpng leaves no stale register copies behind.
struct PngJob {
    const uint8_t* data = nullptr;
    size_t len = 0;
    size_t pos = 0;
    SDibImage* out = nullptr;
    std::vector<png_bytep> rows;
    GDllErr err = GDLLERR_FORMAT;
    jmp_buf jump;
};

void pngFail(png_structp png, png_const_charp)
{
    PngJob* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::longjmp(job->jump, 1);
}

void pngWarn(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep dst, size_t n)
{
    PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (job->len - job->pos < n) png_error(png, "cut");
    std::memcpy(dst, job->data + job->pos, n);
    job->pos += n;
}

// Runs libpng; kept free of C++ objects of its own so the jump skips no destructor.
void runDecode(PngJob* job, png_structp png, png_infop info)
{
    if (setjmp(job->jump)) return;
    png_set_read_fn(png, job, pngRead);
    // Only the chunks the picture needs are read; text, profiles and the rest
    // are skipped unread (libpng would take a buffer of any stated length).
    static const png_byte kSkipped[] =
        "iCCP\0sPLT\0tEXt\0zTXt\0iTXt\0eXIf\0hIST\0sCAL\0pCAL\0sBIT\0tIME\0oFFs\0bKGD\0cHRM\0gAMA\0sRGB";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, int(sizeof kSkipped / 5));
    png_set_chunk_malloc_max(png, 8u << 20);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A fuzzer cannot mend checksums: let it past them to the decoding.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif
    png_read_info(png, info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    if (!isImageSizeAllowed(w, h)) {
        job->err = GDLLERR_TOO_LARGE;
        return;
    }
    // Deflate unpacks at most 1032 bytes from each packed byte: a file too
    // small to hold the stated picture is refused before its pixels are taken.
    const uint64_t rawBits = uint64_t(w) * h * png_get_channels(png, info) * uint64_t(depth);
    if (rawBits / 8 > uint64_t(job->len) * 1032) return;
    png_set_expand(png);  // palette, low-depth grey and tRNS to 8-bit channels
    png_set_scale_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // no effect when alpha is already there
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4) return;

    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    int32_t xppm = 0, yppm = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX <= 0x7FFFFFFF &&
        resY <= 0x7FFFFFFF) {
        xppm = int32_t(resX);
        yppm = int32_t(resY);
    }
    GDllErr e = allocDibImage(*job->out, int(w), int(h), 40, xppm, yppm);
    if (e != GDLLERR_NOTHING) {
        job->err = e;
        return;
    }
    job->rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) job->rows[y] = job->out->bits.data() + size_t(y) * w * 4;
    png_read_image(png, job->rows.data());
    png_read_end(png, nullptr);
    job->err = GDLLERR_NOTHING;
}

}  // namespace

GDllErr pngDecode(const uint8_t* data, size_t len, SDibImage& out)
{
    out = SDibImage{};
    if (!data || len < 8 || png_sig_cmp(data, 0, 8) != 0) return GDLLERR_FORMAT;
    PngJob job;
    job.data = data;
    job.len = len;
    job.out = &out;
    job.rows.reserve(kMaxImageSide);  // no allocation between the jump points
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngFail, pngWarn);
    if (!png) return GDLLERR_MEMORY;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return GDLLERR_MEMORY;
    }
    runDecode(&job, png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    if (job.err != GDLLERR_NOTHING) out = SDibImage{};
    return job.err;
}

}  // namespace gutil
