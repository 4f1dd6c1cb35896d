/*
 * Reads image files into TMTC images, choosing the reader from the name's extension, and wraps
 * block packing for callers. BMP, JPEG and PNG files pass through an SDibImage that imageFromData
 * sizes and converts into a new image; PSD files are read whole into memory and handed to the PSD
 * exchange code. The pack functions fill an SPackContext whose callbacks write to a TStream and
 * grow the work buffer.
 */
#include "raster/true_cnvs.h"
#include "recording/image_file.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "raster/mtc.h"
#include "raster/stream.h"
#include "recording/imaging/block_pack.h"
#include "recording/imaging/image_readers.h"
#include "recording/psd_exchange.h"

using namespace gutil;

namespace gdll {

namespace {

// Lower-case extensions with their point; imageFileTypeOfName lowers the input before comparing.
const struct {
    const char* ext;
    TImageFileType type;
} kExtensions[] = {
    {".bmp", TImageFileType::bmp},  {".jpg", TImageFileType::jpeg}, {".jpeg", TImageFileType::jpeg},
    {".jpe", TImageFileType::jpeg}, {".jif", TImageFileType::jpeg}, {".jfif", TImageFileType::jpeg},
    {".jfi", TImageFileType::jpeg}, {".png", TImageFileType::png},  {".psd", TImageFileType::psd},
};

// Write callback for packBlock: writes elemSize*count bytes and answers whole elements written, 0
// on a failed or empty write.
size_t streamWrite(const void* data, size_t elemSize, size_t count, void* user)
{
    // Guards the division below.
    if (elemSize == 0) return 0;
    int64_t n = static_cast<TStream*>(user)->Write(data, int64_t(elemSize * count));
    return n > 0 ? size_t(n) / elemSize : 0;
}

void* growBlock(void* block, size_t newSize) { return std::realloc(block, newSize); }

}  // namespace

TImageFileType imageFileTypeOfName(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    const size_t slash = fileName.rfind('/');
    // A dot before the last slash belongs to a folder: "a.b/c" gives none.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return TImageFileType::none;
    std::string ext = fileName.substr(dot);
    // Only ASCII letters are lowered, so ".PNG" becomes ".png".
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    for (const auto& e : kExtensions)
        if (ext == e.ext) return e.type;
    return TImageFileType::none;
}

namespace {

std::unique_ptr<TMTC> imageFromData(const SDibImage& data, GDllErr& err, int* dpi)
{
    // An error from the reader passes straight through with no image.
    if (err != GDLLERR_NOTHING) return nullptr;
    std::unique_ptr<TMTC> img = imageFromDib(data.info);
    if (!img) {
        const int64_t w = data.info.biWidth, h = data.info.biHeight;
        // No image: a size that isImageSizeAllowed accepts means allocation failed
        // (GDLLERR_MEMORY), otherwise the size itself is refused (GDLLERR_TOO_LARGE); a negative
        // height marks a top-down bitmap and counts by its magnitude.
        err = isImageSizeAllowed(w, h < 0 ? -h : h) ? GDLLERR_MEMORY : GDLLERR_TOO_LARGE;
        return nullptr;
    }
    err = bmpConv32(data.info, data.bits.data(), data.bits.size(), data.width(), data.height(),
                    reinterpret_cast<sBGRA*>(img->seek(0, 0)));
    if (err != GDLLERR_NOTHING) return nullptr;
    // dpi is written only once an image exists.
    if (dpi) *dpi = TrueCnvs::dpiFromBitmapInfo(data.info);
    return img;
}

}  // namespace

std::unique_ptr<TMTC> imageFromDib(const BITMAPINFOHEADER& info)
{
    // biHeight is widened to 64 bits before negating so the most negative value cannot overflow.
    const int64_t w = info.biWidth, h = info.biHeight < 0 ? -int64_t(info.biHeight) : int64_t(info.biHeight);
    if (!isImageSizeAllowed(w, h)) return nullptr;
    auto img = std::make_unique<TMTC>();
    if (!img->Resize(int32_t(w), int32_t(h)) || !img->isEnable()) return nullptr;
    return img;
}

namespace {
bool readFileBytes(const std::string& fileName, std::vector<uint8_t>& bytes)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    // Reads the whole file; an empty file gives an empty vector and still true.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
}  // namespace

std::unique_ptr<TMTC> loadImageFile(const std::string& fileName, int* dpi)
{
    // PSD files skip the DIB readers and go through imageFromMemory on their bytes.
    if (imageFileTypeOfName(fileName) == TImageFileType::psd) {
        std::vector<uint8_t> bytes;
        return readFileBytes(fileName, bytes) ? imageFromMemory(TImageFileType::psd, bytes.data(), bytes.size(), dpi)
                                              : nullptr;
    }
    SDibImage data;
    GDllErr err = loadImageData(fileName, data);
    return imageFromData(data, err, dpi);
}

std::unique_ptr<TMTC> imageFromMemory(TImageFileType type, const uint8_t* data, size_t len, int* dpi, GDllErr* errOut)
{
    SDibImage decoded;
    // Stays GDLLERR_NO_SUPPORT for TImageFileType::none.
    GDllErr err = GDLLERR_NO_SUPPORT;
    std::unique_ptr<TMTC> img;
    switch (type) {
    case TImageFileType::bmp: err = decodeImage(TImageKind::bmp, data, len, decoded); break;
    case TImageFileType::jpeg: err = decodeImage(TImageKind::jpeg, data, len, decoded); break;
    case TImageFileType::png: err = decodeImage(TImageKind::png, data, len, decoded); break;
    case TImageFileType::psd:
        img = psdExchange::mergedImage(data, len, dpi);
        err = img ? GDLLERR_NOTHING : GDLLERR_FORMAT;
        break;
    default: break;
    }
    // For the DIB formats imageFromData returns nullptr at once when decoding failed, keeping err.
    if (type != TImageFileType::psd) img = imageFromData(decoded, err, dpi);
    if (errOut) *errOut = err;
    return img;
}

std::unique_ptr<TMTC> loadPsdImage(const std::string& fileName, sSize& docSize)
{
    if (imageFileTypeOfName(fileName) != TImageFileType::psd) return nullptr;
    std::vector<uint8_t> bytes;
    return readFileBytes(fileName, bytes) ? psdExchange::previewImage(bytes.data(), bytes.size(), docSize) : nullptr;
}

GDllErr loadImageData(const std::string& fileName, SDibImage& out)
{
    // Reset first so a failed or unsupported read leaves an empty image.
    out = SDibImage{};
    switch (imageFileTypeOfName(fileName)) {
    case TImageFileType::bmp: return bmpGetImage(fileName, out);
    case TImageFileType::jpeg: return jpegGetImage(fileName, out);
    case TImageFileType::png: return pngGetImage(fileName, out);
    default: return GDLLERR_NO_SUPPORT;
    }
}

size_t compressToStream(const void* src, size_t len, void*& buf, size_t& bufSize, TStream& stream,
                        const SBlockShape* shape)
{
    SPackContext ctx;
    ctx.shape = shape;
    ctx.user = &stream;
    ctx.fnWrite = streamWrite;
    ctx.fnGrow = growBlock;
    // packedLen counts only on success; any error answers 0.
    return packBlock(src, len, buf, bufSize, ctx) == GDLLERR_NOTHING ? ctx.packedLen : 0;
}

size_t compressToMemory(const void* src, size_t len, void*& buf, size_t& bufSize)
{
    SPackContext ctx;
    // No write callback, so the packed bytes stay in buf.
    ctx.fnGrow = growBlock;
    return packBlock(src, len, buf, bufSize, ctx) == GDLLERR_NOTHING ? ctx.packedLen : 0;
}

bool decompressToMemory(const void* packed, size_t packedLen, void* dst, size_t dstLen)
{
    return unpackBlock(packed, packedLen, dst, dstLen) == GDLLERR_NOTHING;
}

}  // namespace gdll
