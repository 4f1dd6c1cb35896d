/*
 * Reads and writes BMP files, and builds in-memory BMP pixel blocks, for 32-bit images and 8-bit
 * channels. Each writer fills a BITMAPINFOHEADER through fillInfoHeader and derives the file
 * header from it. It then writes rows from the image's last row to its first, through a file
 * stream that is committed only after every write succeeded and discarded otherwise. The stream
 * loader checks both headers and the stream's remaining length before it resizes the image, then
 * reads file rows into image rows 0 upward. The path and memory loaders only wrap the stream
 * loader, and makeBMP24/makeBMP32 pack rows the way the writers do, but into one allocated block.
 */
#include "raster/bmp_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "raster/channel.h"
#include "raster/dib_core.h"
#include "raster/file_stream.h"
#include "raster/fixed_mem_stream.h"
#include "raster/true_cnvs.h"
#include "raster/vcl_util.h"

namespace bmpFile {

namespace {

// 14 + 40 bytes, so without a palette the pixel data starts at offset 54.
constexpr uint32_t kHeadersBytes = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);  // 54
// 256 four-byte entries (1024 bytes); a grey file's pixel data therefore starts at 54 + 1024 =
// 1078.
constexpr uint32_t kGreyPaletteBytes = 256 * 4;

std::unique_ptr<uint8_t[]> tryAlloc(int64_t bytes)
{
    // A zero or negative request answers null, so callers' null checks also cover empty sizes;
    // nothrow turns a failed allocation into null instead of an exception.
    if (bytes <= 0) return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(bytes)]);
}

// Any bit count other than 8 or 24 is given 32-bit rows.
int32_t rowBytesFor(int32_t width, uint16_t bitCount)
{
    switch (bitCount) {
    case 8: return rowBytes8(width);
    case 24: return rowBytes24(width);
    default: return rowBytes32(width);
    }
}

BITMAPFILEHEADER fileHeader(uint32_t offBits, uint32_t imageBytes)
{
    BITMAPFILEHEADER fh{};
    fh.bfType = kBfType;
    // bfSize counts the whole file; the reserved fields stay zero from the value-initialisation.
    fh.bfSize = offBits + imageBytes;
    fh.bfOffBits = offBits;
    return fh;
}

// B, G, R of w pixels into dst; the padding after them is the caller's.
void packRow24(uint8_t* dst, const uint8_t* src, int32_t w)
{
    // src steps over four bytes and dst over three, so the fourth source byte (alpha) is dropped.
    for (int32_t x = 0; x < w; ++x, dst += 3, src += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
    }
}

// Moves the stream n bytes forward; false when it ends first.
bool skipForward(TStream& fio, int64_t n)
{
    // Reads and discards at most 512 bytes per call; n of zero or less answers true at once.
    uint8_t buf[512];
    while (n > 0) {
        const int64_t k = std::min<int64_t>(n, sizeof buf);
        if (!fio.ReadBuffer(buf, k)) return false;
        n -= k;
    }
    return true;
}

bool writeImage(const CDibCore& img, const std::string& path, int32_t dpi, uint16_t bitCount)
{
    // Only 4-byte pixels can be packed; an empty image writes nothing.
    if (img.getPixelBytes() != 4 || !img.isEnable()) return false;
    BITMAPINFOHEADER info;
    // Any bitCount other than 24 is written as 32-bit.
    const int32_t rb = bitCount == 24 ? setupInfoHeader24(img, info, dpi) : setupInfoHeader32(img, info, dpi);
    const BITMAPFILEHEADER fh = fileHeader(kHeadersBytes, info.biSizeImage);

    auto row = tryAlloc(rb);
    if (!row) return false;
    // packRow24 overwrites only the first 3w bytes, so the zeroing done here lasts for every row;
    // for w = 5, 15 pixel bytes are followed by 1 padding byte (rb 16).
    std::memset(row.get(), 0, size_t(rb));  // the padding stays zero

    auto f = vclUtil::tryCreateFileStream(path, fmCreate);
    if (!f) return false;
    bool ok = f->WriteBuffer(&fh, sizeof fh) && f->WriteBuffer(&info, sizeof info);
    // The image's last row goes first, right after the headers.
    for (int32_t y = img.m_dwHeight - 1; ok && y >= 0; --y) {
        const uint8_t* src = img.seek(0, y);
        if (bitCount == 24) {
            packRow24(row.get(), src, img.m_dwWidth);
            ok = f->WriteBuffer(row.get(), rb);
        } else {
            // For 32 bits rb is 4w, so the image row is written as it lies, with no padding.
            ok = f->WriteBuffer(src, rb);
        }
    }
    // Any failed header or row write discards the temporary file, leaving an existing target
    // untouched.
    if (!ok) {
        f->Discard();
        return false;
    }
    return f->Commit();
}

}  // namespace

// Rounds up to a multiple of 4: width 5 gives 8.
int32_t rowBytes8(int32_t width) { return (width + 3) & ~3; }
// Width 5 gives 15 pixel bytes, rounded up to 16.
int32_t rowBytes24(int32_t width) { return (width * 3 + 3) & ~3; }
// Width 5 gives 20; four-byte pixels never need padding.
int32_t rowBytes32(int32_t width) { return width * 4; }

int32_t pelsPerMeter(int32_t dpi)
{
    // For 96 dpi: 9600 / 2.54 = 3779.53, truncated to 3779; the long double and the clamp keep
    // extreme dpi values inside int32_t.
    const long double v = std::trunc(dpi * 100.0L / 2.54L);
    return static_cast<int32_t>(std::clamp<long double>(v, INT32_MIN, INT32_MAX));
}

int32_t fillInfoHeader(BITMAPINFOHEADER& info, int32_t width, int32_t height, uint16_t bitCount, uint32_t clrUsed,
                       int32_t dpi)
{
    const int32_t rb = rowBytesFor(width, bitCount);
    info = BITMAPINFOHEADER{};
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = bitCount;
    info.biCompression = BI_RGB;
    // The product is formed in 64 bits and then cut to 32 bits for the header field.
    info.biSizeImage = uint32_t(int64_t(rb) * height);
    info.biXPelsPerMeter = pelsPerMeter(dpi);
    // Both axes get the same resolution.
    info.biYPelsPerMeter = info.biXPelsPerMeter;
    info.biClrUsed = clrUsed;
    info.biClrImportant = 0;
    return rb;
}

int32_t setupInfoHeader8(const CDibCore& buf, BITMAPINFOHEADER& info, uint32_t col, int32_t dpi)
{
    return fillInfoHeader(info, buf.m_dwWidth, buf.m_dwHeight, 8, col, dpi);
}

int32_t setupInfoHeader24(const CDibCore& buf, BITMAPINFOHEADER& info, int32_t dpi)
{
    return fillInfoHeader(info, buf.m_dwWidth, buf.m_dwHeight, 24, 0, dpi);
}

int32_t setupInfoHeader32(const CDibCore& buf, BITMAPINFOHEADER& info, int32_t dpi)
{
    return fillInfoHeader(info, buf.m_dwWidth, buf.m_dwHeight, 32, 0, dpi);
}

bool loadBitmap(CDibCore& img, TStream& fio, int32_t* dpi)
{
    if (img.getPixelBytes() != 4) return false;

    BITMAPFILEHEADER fh;
    // The header must start with kBfType; a short read also refuses.
    if (!fio.ReadBuffer(&fh, sizeof fh) || fh.bfType != kBfType) return false;
    BITMAPINFOHEADER info;
    if (!fio.ReadBuffer(&info, sizeof info)) return false;
    // dpi is set before the checks below, so it is filled even for a refused file.
    if (dpi) *dpi = TrueCnvs::dpiFromBitmapInfo(info);

    if (info.biSize != sizeof(BITMAPINFOHEADER)) return false;
    if (info.biBitCount != 24 && info.biBitCount != 32) return false;
    int64_t consumed = kHeadersBytes;
    // With BI_BITFIELDS and three colours, three 32-bit masks follow the 40-byte header; they
    // count towards the consumed bytes so that the gap below is measured after them.
    if (info.biCompression == BI_BITFIELDS && info.biClrUsed == 3) {
        // The reader takes pixels as B, G, R(, A): masks that say otherwise
        // would give wrong colours, so only the plain layout is accepted.
        uint32_t masks[3];
        if (!fio.ReadBuffer(masks, sizeof masks)) return false;
        if (masks[0] != 0x00FF0000 || masks[1] != 0x0000FF00 || masks[2] != 0x000000FF) return false;
        consumed += sizeof masks;
    } else if (info.biCompression != BI_RGB) {
        return false;
    }

    // Top-down files (negative height) are not ours; sides and the byte count
    // stay within what any image of the program may have.
    const int32_t w = info.biWidth;
    const int32_t h = info.biHeight;
    // The byte count is formed in 64 bits, so sides near kMaxSide cannot overflow the comparison.
    if (w < 1 || h < 1 || w >= CDibCore::kMaxSide || h >= CDibCore::kMaxSide ||
        int64_t(w) * h * 4 >= CDibCore::kMaxBytes)
        return false;
    const int32_t rb = info.biBitCount == 24 ? rowBytes24(w) : rowBytes32(w);

    // Pixel data may follow a gap (a colour table, another writer's padding);
    // an offset into the headers is ignored and the data taken to follow them.
    const int64_t gap = fh.bfOffBits > consumed ? int64_t(fh.bfOffBits) - consumed : 0;
    // A file too short for its rows is refused before anything is allocated.
    const int64_t pos = fio.Position();
    // Size is asked only when the position is known; a negative position leaves size at -1, which
    // skips the length check and leaves it to the row reads to fail. Example: 24-bit, w = 3, h = 2
    // gives rb 12, so gap + 24 bytes must remain.
    const int64_t size = pos >= 0 ? fio.Size() : -1;
    if (size >= 0 && size - pos < gap + int64_t(rb) * h) return false;
    // Skips the gap after the check, so a gap that is too long has already been refused.
    if (!skipForward(fio, gap)) return false;

    // The row buffer is allocated before Resize, so running out of memory here still leaves the
    // image untouched.
    auto row = tryAlloc(rb);
    if (!row) return false;
    if (!img.Resize(w, h) || !img.isEnable()) return false;

    // A read that fails midway answers false with the rows before it already copied into the
    // image.
    for (int32_t y = 0; y < h; ++y) {
        if (!fio.ReadBuffer(row.get(), rb)) return false;
        uint8_t* dst = img.seek(0, y);
        if (info.biBitCount == 32) {
            // For 32 bits rb equals 4w, so the whole file row is copied.
            std::memcpy(dst, row.get(), size_t(w) * 4);
        } else {
            const uint8_t* src = row.get();
            // Each 3-byte file pixel widens to a 4-byte image pixel.
            for (int32_t x = 0; x < w; ++x, src += 3, dst += 4) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst[3] = 255;  // defined alpha: the file has none
            }
        }
    }
    return true;
}

bool loadBitmap(CDibCore& img, const std::string& path, int32_t* dpi)
{
    // Opened for reading while denying other writers during the load.
    auto f = TFileStream::Open(path, fmOpenRead | fmShareDenyWrite);
    if (!f) return false;
    return loadBitmap(img, *f, dpi);
}

bool loadBitmap(CDibCore& img, const void* ptr, int64_t len, int32_t* dpi)
{
    // Null or empty memory is refused before a stream is built over it.
    if (!ptr || len <= 0) return false;
    // The stream reads the caller's bytes in place, so they must stay valid for the call.
    CFixedMemStream s(ptr, len);
    return loadBitmap(img, s, dpi);
}

bool saveBitmap(const CDibCore& img, const std::string& path, int32_t dpi)
{
    return writeImage(img, path, dpi, 24);
}

bool saveBitmap32(const CDibCore& img, const std::string& path, int32_t dpi)
{
    return writeImage(img, path, dpi, 32);
}

bool save(const TChannel& ch, const std::string& path, int32_t dpi)
{
    // A channel has one byte per pixel, so only isEnable is checked.
    if (!ch.isEnable()) return false;
    BITMAPINFOHEADER info;
    // biClrUsed is 256: one palette entry per possible byte value.
    const int32_t rb = setupInfoHeader8(ch, info, 256, dpi);
    // The pixel data follows the headers and the 1024-byte palette.
    const BITMAPFILEHEADER fh = fileHeader(kHeadersBytes + kGreyPaletteBytes, info.biSizeImage);

    uint8_t palette[kGreyPaletteBytes];
    // Entry i is B = G = R = i with a zero reserved byte, so byte value i shows as grey level i.
    for (int i = 0; i < 256; ++i) {
        palette[i * 4 + 0] = uint8_t(i);
        palette[i * 4 + 1] = uint8_t(i);
        palette[i * 4 + 2] = uint8_t(i);
        palette[i * 4 + 3] = 0;
    }
    auto row = tryAlloc(rb);
    if (!row) return false;
    // Only the first width bytes are overwritten per row; width 5 gives rb 8 and 3 padding bytes
    // that stay zero.
    std::memset(row.get(), 0, size_t(rb));

    // Unlike writeImage, the new file is also opened exclusively.
    auto f = vclUtil::tryCreateFileStream(path, fmCreate | fmShareExclusive);
    if (!f) return false;
    // Every write is checked: a short file must not be reported as saved.
    bool ok = f->WriteBuffer(&fh, sizeof fh) && f->WriteBuffer(&info, sizeof info) &&
              f->WriteBuffer(palette, sizeof palette);
    for (int32_t y = ch.m_dwHeight - 1; ok && y >= 0; --y) {
        std::memcpy(row.get(), ch.seek(0, y), size_t(ch.m_dwWidth));
        ok = f->WriteBuffer(row.get(), rb);
    }
    if (!ok) {
        f->Discard();
        return false;
    }
    return f->Commit();
}

bool makeBMP24(const CDibCore& img, int32_t dpi, BITMAPINFOHEADER& info, std::unique_ptr<uint8_t[]>& ptr)
{
    // ptr is emptied first, so it is empty on every false answer.
    ptr.reset();
    if (img.getPixelBytes() != 4 || !img.isEnable()) return false;
    const int32_t rb = setupInfoHeader24(img, info, dpi);
    // info.biSizeImage is rb * height, the size of the whole pixel block.
    auto block = tryAlloc(info.biSizeImage);
    if (!block) return false;
    const int32_t h = img.m_dwHeight;
    for (int32_t i = 0; i < h; ++i) {
        // Block row i receives image row h - 1 - i, so the block's first row is the image's last.
        uint8_t* dst = block.get() + int64_t(i) * rb;
        packRow24(dst, img.seek(0, h - 1 - i), img.m_dwWidth);
        // The block comes from new[] and is not zeroed, so each row's padding is cleared here;
        // width 5 leaves 1 byte.
        std::memset(dst + int64_t(img.m_dwWidth) * 3, 0, size_t(rb - img.m_dwWidth * 3));
    }
    ptr = std::move(block);
    return true;
}

bool makeBMP32(const CDibCore& img, int32_t dpi, sBox box, BITMAPINFOHEADER& info, std::unique_ptr<uint8_t[]>& ptr)
{
    ptr.reset();
    // clipping adjusts box to the image, so every use of box below refers to the clipped box.
    if (img.getPixelBytes() != 4 || !img.isEnable() || !img.clipping(box)) return false;
    // The header describes the clipped box, not the whole image.
    const int32_t rb = fillInfoHeader(info, box.w, box.h, 32, 0, dpi);
    auto block = tryAlloc(info.biSizeImage);
    if (!block) return false;
    for (int32_t i = 0; i < box.h; ++i)
        std::memcpy(block.get() + int64_t(i) * rb, img.seek(box.x, box.y + box.h - 1 - i), size_t(rb));
    ptr = std::move(block);
    return true;
}

}  // namespace bmpFile
