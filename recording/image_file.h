// Image files and block packing as the document and preset code use them:
// the reader is chosen by the file name's extension, packed blocks go to a
// stream or a growable buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "raster/geometry.h"
#include "recording/imaging/block_pack.h"
#include "recording/imaging/dib_image.h"

class TStream;
class TMTC;

namespace gdll {

// The reader a file name's extension selects (from the last "." after the last
// "/", compared without regard to case).
enum class TImageFileType { none, bmp, jpeg, png, psd };
TImageFileType imageFileTypeOfName(const std::string& fileName);

// Reads a BMP, JPEG or PNG file, chosen by its extension, into top-down sBGRA
// pixels; any other extension is GDLLERR_NO_SUPPORT (PSD files go through
// the PSD reader in loadImageFile).
gutil::GDllErr loadImageData(const std::string& fileName, gutil::SDibImage& out);

// A new image of the bitmap's width and height (pixels not set), or nullptr.
std::unique_ptr<TMTC> imageFromDib(const BITMAPINFOHEADER& info);

// Loads a BMP, JPEG, PNG or PSD (its merged image) file, the reader chosen by the name's extension,
// into a new image; nullptr when the file cannot be read or has another
// extension. dpi, when given, receives the file's resolution (0 when it has
// none) if an image was made.
std::unique_ptr<TMTC> loadImageFile(const std::string& fileName, int* dpi);

// The preview of a ".psd" file and, in docSize, the document's size; nullptr
// for any other name (the file is then not read) or a file that cannot be read.
std::unique_ptr<TMTC> loadPsdImage(const std::string& fileName, sSize& docSize);

// What loadImageFile does after reading the file, on its bytes in memory;
// err, when given, receives why there is no image (GDLLERR_NOTHING with one).
std::unique_ptr<TMTC> imageFromMemory(TImageFileType type, const uint8_t* data, size_t len, int* dpi,
                                      gutil::GDllErr* err = nullptr);


// Packs len bytes of src into the stream through the work buffer (grown with
// std::realloc when missing; the caller frees it with std::free). Answers the
// packed bytes written, 0 on failure; on failure some bytes may have reached
// the stream, which the caller cuts back. With a shape, whole blocks of it
// are packed predicted (see recording/imaging/block_pack.h).
size_t compressToStream(const void* src, size_t len, void*& buf, size_t& bufSize, TStream& stream,
                        const gutil::SBlockShape* shape = nullptr);

// Packs len bytes of src to the start of buf, enlarging it (std::realloc) as
// needed. Answers the packed length, 0 on failure.
size_t compressToMemory(const void* src, size_t len, void*& buf, size_t& bufSize);

// Unpacks what compressToStream or compressToMemory packed into exactly dstLen
// bytes; packedLen bytes are readable (the packed block may end before them).
// False for damaged data or a block of another length (dst is then zeroed).
bool decompressToMemory(const void* packed, size_t packedLen, void* dst, size_t dstLen);

}  // namespace gdll
