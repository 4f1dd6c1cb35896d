// The library's image readers by kind: a whole file, or the same bytes already
// in memory (the second form is also what a fuzzer drives).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "recording/imaging/dib_image.h"

namespace gutil {

enum class TImageKind { bmp, jpeg, png };

// Decodes a whole image file of the given kind held in memory.
GDllErr decodeImage(TImageKind kind, const uint8_t* data, size_t len, SDibImage& out);

// Reads the named file and decodes it; GDLLERR_OPEN when it cannot be read.
GDllErr readImageFile(TImageKind kind, const std::string& fileName, SDibImage& out);

inline GDllErr bmpGetImage(const std::string& fileName, SDibImage& out) { return readImageFile(TImageKind::bmp, fileName, out); }
inline GDllErr jpegGetImage(const std::string& fileName, SDibImage& out) { return readImageFile(TImageKind::jpeg, fileName, out); }
inline GDllErr pngGetImage(const std::string& fileName, SDibImage& out) { return readImageFile(TImageKind::png, fileName, out); }

}  // namespace gutil
