// PNG reader over libpng: every colour type and depth comes back as 8-bit
// sBGRA, top row first, with the resolution of a metric pHYs chunk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recording/imaging/dib_image.h"

namespace gutil {

// Decodes a whole PNG file held in memory; damaged or cut data gives GDLLERR_FORMAT.
GDllErr pngDecode(const uint8_t* data, size_t len, SDibImage& out);

}  // namespace gutil
