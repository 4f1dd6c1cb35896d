// JPEG reader over libjpeg-turbo: grey, YCbCr, RGB and CMYK/YCCK files come
// back as opaque sBGRA, top row first, with the JFIF density as resolution.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recording/imaging/dib_image.h"

namespace gutil {

// Decodes a whole JPEG file held in memory; damaged or cut data gives GDLLERR_FORMAT.
GDllErr jpegDecode(const uint8_t* data, size_t len, SDibImage& out);

}  // namespace gutil
