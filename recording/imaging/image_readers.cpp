/*
 * Reads a whole file into memory and hands its bytes to the BMP, JPEG or PNG decoder chosen by
 * kind. Both entry points reset out first, and a bad_alloc thrown by a decoder becomes
 * GDLLERR_MEMORY with out emptied.
 */
#include "recording/imaging/image_readers.h"

#include <cstdio>
#include <sys/stat.h>
#include <memory>
#include <new>
#include <vector>

#include "recording/imaging/bmp_reader.h"
#include "recording/imaging/jpeg_reader.h"
#include "recording/imaging/png_reader.h"

namespace gutil {

namespace {

// No file of an allowed picture is larger: the biggest uncompressed one holds
// just under 2 GiB of pixels.
constexpr int64_t kMaxFileBytes = int64_t(1) << 32;

// Deleter that closes the file on every return path of readWholeFile.
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

GDllErr readWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes)
{
    std::unique_ptr<std::FILE, FileClose> f(std::fopen(fileName.c_str(), "rb"));
    if (!f) return GDLLERR_OPEN;
    struct stat st {};
    // Only regular files pass, so pipes, devices and directories give GDLLERR_OPEN before their
    // size is asked for.
    if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return GDLLERR_OPEN;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return GDLLERR_OPEN;
    const long size = std::ftell(f.get());
    if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return GDLLERR_OPEN;
    if (size > kMaxFileBytes) return GDLLERR_TOO_LARGE;
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return GDLLERR_MEMORY;
    }
    // An empty file reads no bytes and is left to the decoder to refuse.
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return GDLLERR_OPEN;
    return GDLLERR_NOTHING;
}

}  // namespace

GDllErr decodeImage(TImageKind kind, const uint8_t* data, size_t len, SDibImage& out)
{
    try {
        switch (kind) {
        case TImageKind::bmp: return bmpDecode(data, len, out);
        case TImageKind::jpeg: return jpegDecode(data, len, out);
        case TImageKind::png: return pngDecode(data, len, out);
        }
    } catch (const std::bad_alloc&) {
        out = SDibImage{};
        return GDLLERR_MEMORY;
    }
    // Reached only for a kind value outside the enum.
    return GDLLERR_NO_SUPPORT;
}

GDllErr readImageFile(TImageKind kind, const std::string& fileName, SDibImage& out)
{
    // Reset first, so a file that cannot be read also leaves out empty.
    out = SDibImage{};
    std::vector<uint8_t> bytes;
    GDllErr e = readWholeFile(fileName, bytes);
    if (e != GDLLERR_NOTHING) return e;
    return decodeImage(kind, bytes.data(), bytes.size(), out);
}

}  // namespace gutil
