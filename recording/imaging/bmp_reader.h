// Reader of Windows bitmap files of any common kind: 1, 4, 8 (also RLE), 16,
// 24 and 32 bits, bit-field masks, 40/52/56/108/124-byte headers, rows in
// either order. The picture comes back upright in 32 bits; files without an
// alpha channel (and 32-bit files whose alpha bytes are all zero) are opaque.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recording/imaging/dib_image.h"

namespace gutil {

// Decodes a whole BMP file held in memory. Never reads outside data[0..len).
GDllErr bmpDecode(const uint8_t* data, size_t len, SDibImage& out);

}  // namespace gutil
