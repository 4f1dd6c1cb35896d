#include "recording/imaging/jpeg_reader.h"

#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace gutil {

namespace {

// A progressive file may hold any number of scans, each one a pass over the
// whole picture; real files have a dozen or so.
constexpr int kMaxScans = 500;

struct JpegJob {
    jpeg_error_mgr err{};  // first, so the library's pointer is also the job's
    jpeg_progress_mgr progress{};
    jmp_buf jump;
    SDibImage* out = nullptr;
    std::vector<uint8_t> cmykRow;
    GDllErr result = GDLLERR_FORMAT;
};

void jpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegJob*>(cinfo->err)->jump, 1); }

void jpegMessage(j_common_ptr cinfo, int level)
{
    // libjpeg pads a cut file with an end marker and only warns: refuse it instead.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpegFail(cinfo);
}

void jpegProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        jpegFail(cinfo);
}

int32_t pelsPerMeter(const jpeg_decompress_struct& c, UINT16 density)
{
    if (!c.saw_JFIF_marker || density == 0) return 0;
    if (c.density_unit == 1) return pelsPerMeterFromDpi(density);
    if (c.density_unit == 2) return int32_t(density) * 100;
    return 0;  // a pixel aspect ratio only
}

void runDecode(JpegJob* job, jpeg_decompress_struct* c, const uint8_t* data, size_t len)
{
    if (setjmp(job->jump)) return;
    jpeg_create_decompress(c);
    jpeg_mem_src(c, data, static_cast<unsigned long>(len));
    c->progress = &job->progress;
    if (jpeg_read_header(c, TRUE) != JPEG_HEADER_OK) return;
    // Checked before jpeg_start_decompress, which takes the whole-picture
    // coefficient memory of a progressive file.
    if (!isImageSizeAllowed(c->image_width, c->image_height) ||
        !isImageSizePlausible(c->image_width, c->image_height, len)) {
        job->result = GDLLERR_TOO_LARGE;
        return;
    }
    const bool cmyk = c->jpeg_color_space == JCS_CMYK || c->jpeg_color_space == JCS_YCCK;
    c->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(c);
    const int w = int(c->output_width), h = int(c->output_height);
    if (c->output_components != 4) return;
    GDllErr e = allocDibImage(*job->out, w, h, 40, pelsPerMeter(*c, c->X_density), pelsPerMeter(*c, c->Y_density));
    if (e != GDLLERR_NOTHING) {
        job->result = e;
        return;
    }
    if (cmyk) {
        // Thrown past here, an exception would skip the library's clean-up.
        try {
            job->cmykRow.resize(size_t(w) * 4);
        } catch (const std::bad_alloc&) {
            job->result = GDLLERR_MEMORY;
            return;
        }
    }
    // Files with an Adobe marker store CMYK inverted.
    const bool inverted = c->saw_Adobe_marker;
    while (c->output_scanline < c->output_height) {
        uint8_t* row = job->out->bits.data() + size_t(c->output_scanline) * size_t(w) * 4;
        JSAMPROW target = cmyk ? job->cmykRow.data() : row;
        if (jpeg_read_scanlines(c, &target, 1) != 1) return;
        if (cmyk) {
            const uint8_t* s = job->cmykRow.data();
            for (int x = 0; x < w; ++x, s += 4, row += 4) {
                unsigned C = s[0], M = s[1], Y = s[2], K = s[3];
                if (!inverted) C = 255 - C, M = 255 - M, Y = 255 - Y, K = 255 - K;
                row[0] = uint8_t((Y * K + 127) / 255);
                row[1] = uint8_t((M * K + 127) / 255);
                row[2] = uint8_t((C * K + 127) / 255);
                row[3] = 255;
            }
        }
    }
    jpeg_finish_decompress(c);
    job->result = GDLLERR_NOTHING;
}

}  // namespace

GDllErr jpegDecode(const uint8_t* data, size_t len, SDibImage& out)
{
    out = SDibImage{};
    if (!data || len < 4 || data[0] != 0xFF || data[1] != 0xD8) return GDLLERR_FORMAT;
    JpegJob job;
    job.out = &out;
    jpeg_decompress_struct c{};
    c.err = jpeg_std_error(&job.err);
    job.err.error_exit = jpegFail;
    job.err.emit_message = jpegMessage;
    job.err.output_message = [](j_common_ptr) {};
    job.progress.progress_monitor = jpegProgress;
    runDecode(&job, &c, data, len);
    jpeg_destroy_decompress(&c);
    if (job.result != GDLLERR_NOTHING) out = SDibImage{};
    return job.result;
}

}  // namespace gutil
