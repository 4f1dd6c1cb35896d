#include "docwindow/image_save.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include <jpeglib.h>
#include <zlib.h>

#include "raster/dib_core.h"
#include "raster/file_stream.h"
#include "raster/row_bands.h"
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
// Written here rather than through libpng so that large pictures compress on
// several threads: the rows go in bands of fixed height, each band filtered
// and deflated on its own and ended with a sync flush, and the bands joined
// into one zlib stream. The bands do not depend on the threads, so neither do
// the bytes.
constexpr std::int32_t kPngBandRows = 128;
constexpr std::size_t kPngChunk = std::size_t(1) << 20;

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    const std::uint8_t b[4] = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t len)
{
    putU32(out, std::uint32_t(len));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    if (len) out.insert(out.end(), data, data + len);
    putU32(out, std::uint32_t(crc32(0, out.data() + at, uInt(len + 4))));
}

// Signed magnitude of a filtered byte: summed over a row, the usual guess at
// which filter compresses it best.
inline std::uint32_t magnitude(int v) { return std::uint8_t(v) < 128 ? std::uint8_t(v) : 256u - std::uint8_t(v); }

// What filter K subtracts from a byte, given the byte to its left (a), above
// (b) and above-left (c).
template <int K>
inline int predict(int a, int b, int c)
{
    if constexpr (K == 0) return 0;
    else if constexpr (K == 1) return a;
    else if constexpr (K == 2) return b;
    else if constexpr (K == 3) return (a + b) >> 1;
    else {
        // Paeth: the neighbour nearest a + b - c.
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
}

// The row through filter K. The first pixel has nothing to its left.
template <int K>
void writeFiltered(const std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::size_t bpp, std::uint8_t* d)
{
    for (std::size_t i = 0; i < bpp; ++i) d[i] = std::uint8_t(row[i] - predict<K>(0, prev[i], 0));
    for (std::size_t i = bpp; i < n; ++i) d[i] = std::uint8_t(row[i] - predict<K>(row[i - bpp], prev[i], prev[i - bpp]));
}

// The five filters' sums over bytes [from, to), which start past the first pixel.
void addFilterSums(const std::uint8_t* row, const std::uint8_t* prev, std::size_t from, std::size_t to,
                   std::size_t bpp, std::uint64_t sum[5])
{
    // 32-bit sums over pieces short enough not to overflow.
    for (; from < to; from += std::size_t(1) << 20) {
        const std::size_t end = std::min(to, from + (std::size_t(1) << 20));
        std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
        for (std::size_t i = from; i < end; ++i) {
            const int x = row[i], a = row[i - bpp], b = prev[i], c = prev[i - bpp];
            s0 += magnitude(x);
            s1 += magnitude(x - predict<1>(a, b, c));
            s2 += magnitude(x - predict<2>(a, b, c));
            s3 += magnitude(x - predict<3>(a, b, c));
            s4 += magnitude(x - predict<4>(a, b, c));
        }
        sum[0] += s0;
        sum[1] += s1;
        sum[2] += s2;
        sum[3] += s3;
        sum[4] += s4;
    }
}

// The row with the filter whose bytes sum smallest, after its type byte.
// prev is the row above, zeros for the first row.
void filterRow(const std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::size_t bpp, std::uint8_t* out)
{
    std::uint64_t sum[5] = {};
    for (std::size_t i = 0; i < bpp; ++i) {
        const int x = row[i], b = prev[i];
        sum[0] += magnitude(x);
        sum[1] += magnitude(x - predict<1>(0, b, 0));
        sum[2] += magnitude(x - predict<2>(0, b, 0));
        sum[3] += magnitude(x - predict<3>(0, b, 0));
        sum[4] += magnitude(x - predict<4>(0, b, 0));
    }
    addFilterSums(row, prev, bpp, n, bpp, sum);
    int best = 0;
    for (int k = 1; k < 5; ++k)
        if (sum[k] < sum[best]) best = k;
    out[0] = std::uint8_t(best);
    switch (best) {
    case 0: std::memcpy(out + 1, row, n); break;
    case 1: writeFiltered<1>(row, prev, n, bpp, out + 1); break;
    case 2: writeFiltered<2>(row, prev, n, bpp, out + 1); break;
    case 3: writeFiltered<3>(row, prev, n, bpp, out + 1); break;
    default: writeFiltered<4>(row, prev, n, bpp, out + 1); break;
    }
}

// One band of rows as raw deflate data, with the Adler-32 of what went in.
struct PngBand {
    std::vector<std::uint8_t> bytes;
    uLong adler = 1;
    uLong length = 0;
    bool ok = false;
};

void packRow(const CDibCore& img, std::int32_t y, bool alpha, std::uint8_t* d)
{
    const std::uint8_t* s = img.seek(0, y);
    const int w = img.m_dwWidth;
    if (alpha) {
        for (int x = 0; x < w; ++x, s += 4, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
    } else {
        for (int x = 0; x < w; ++x, s += 4, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
}

// A band's buffers, grown without clearing: they are written before they
// are read.
struct PngScratch {
    std::unique_ptr<std::uint8_t[]> rows, filtered, out;
    std::size_t rowsHave = 0, filteredHave = 0, outHave = 0;

    static std::uint8_t* grow(std::unique_ptr<std::uint8_t[]>& buf, std::size_t& have, std::size_t need)
    {
        if (have < need) {
            buf.reset(new std::uint8_t[need]);
            have = need;
        }
        return buf.get();
    }
};

// The scratch buffers of one encoding, passed from band to band so that each
// thread faults in its buffers once rather than once a band; freed with the
// encoding.
class PngScratchPool {
public:
    std::unique_ptr<PngScratch> take()
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FFree.empty()) return std::make_unique<PngScratch>();
        std::unique_ptr<PngScratch> s = std::move(FFree.back());
        FFree.pop_back();
        return s;
    }
    void give(std::unique_ptr<PngScratch> s)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FFree.push_back(std::move(s));
    }

private:
    std::mutex FLock;
    std::vector<std::unique_ptr<PngScratch>> FFree;
};

void deflateBand(const CDibCore& img, bool alpha, std::int32_t y0, std::int32_t y1, bool last, PngScratch& sc,
                 PngBand& band)
{
    const std::size_t bpp = alpha ? 4 : 3;
    const std::size_t n = std::size_t(img.m_dwWidth) * bpp;
    std::uint8_t* rows = PngScratch::grow(sc.rows, sc.rowsHave, 2 * n);
    std::uint8_t* prev = rows;
    std::uint8_t* row = rows + n;
    const std::size_t length = (n + 1) * std::size_t(y1 - y0);
    std::uint8_t* filtered = PngScratch::grow(sc.filtered, sc.filteredHave, length);
    if (y0 > 0) packRow(img, y0 - 1, alpha, prev);
    else std::memset(prev, 0, n);
    for (std::int32_t y = y0; y < y1; ++y) {
        packRow(img, y, alpha, row);
        filterRow(row, prev, n, bpp, filtered + (n + 1) * std::size_t(y - y0));
        std::swap(row, prev);
    }
    band.length = uLong(length);
    band.adler = adler32(1, filtered, uInt(length));
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    const std::size_t room = deflateBound(&z, uLong(length)) + 16;
    std::uint8_t* out = PngScratch::grow(sc.out, sc.outHave, room);
    z.next_in = filtered;
    z.avail_in = uInt(length);
    z.next_out = out;
    z.avail_out = uInt(room);
    const int r = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = last ? r == Z_STREAM_END : r == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    band.bytes.assign(out, out + (room - z.avail_out));
    deflateEnd(&z);
}

bool pngCompress(const CDibCore& img, std::int32_t dpi, bool alpha, std::vector<std::uint8_t>& out)
{
    const std::int32_t w = img.m_dwWidth, h = img.m_dwHeight;
    const std::int32_t bands = (h + kPngBandRows - 1) / kPngBandRows;
    std::vector<PngBand> parts(static_cast<std::size_t>(bands));
    PngScratchPool pool;
    rowBands::spread(bands, rowBands::threadsFor(int64_t(w) * h), [&](std::int32_t i) {
        std::unique_ptr<PngScratch> sc = pool.take();
        deflateBand(img, alpha, i * kPngBandRows, std::min(h, (i + 1) * kPngBandRows), i == bands - 1, *sc,
                    parts[std::size_t(i)]);
        pool.give(std::move(sc));
    });
    // The zlib stream: its header, the bands in order, and the Adler-32 of all.
    std::vector<std::uint8_t> z = {0x78, 0x9C};
    uLong adler = 1;
    for (const PngBand& b : parts) {
        if (!b.ok) return false;
        z.insert(z.end(), b.bytes.begin(), b.bytes.end());
        adler = adler32_combine(adler, b.adler, z_off_t(b.length));
    }
    putU32(z, std::uint32_t(adler));

    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.assign(signature, signature + 8);
    std::vector<std::uint8_t> head;
    putU32(head, std::uint32_t(w));
    putU32(head, std::uint32_t(h));
    head.insert(head.end(), {8, std::uint8_t(alpha ? 6 : 2), 0, 0, 0});
    putChunk(out, "IHDR", head.data(), head.size());
    if (dpi > 0) {
        const auto ppm = std::uint32_t(dpi / 0.0254 + 0.5);
        std::vector<std::uint8_t> phys;
        putU32(phys, ppm);
        putU32(phys, ppm);
        phys.push_back(1);  // per metre
        putChunk(out, "pHYs", phys.data(), phys.size());
    }
    for (std::size_t at = 0; at < z.size(); at += kPngChunk)
        putChunk(out, "IDAT", z.data() + at, std::min(kPngChunk, z.size() - at));
    putChunk(out, "IEND", nullptr, 0);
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
    try {
        return pngCompress(img, dpi, alpha, out) ? kSaveOk : kSaveEncode;
    } catch (const std::bad_alloc&) {
        out.clear();
        return kSaveEncode;
    }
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
