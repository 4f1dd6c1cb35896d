// Module routines of the 32-bit image unit that the imaging library uses
// without the image class.
#pragma once

#include <cstdint>

#include "raster/bmp_file.h"

namespace TrueCnvs {

// Dots per inch of an information header whose biSize is 40, 108 or 124:
// Trunc (biXPelsPerMeter * 2.54 / 100 + 0.41); 0 for any other header size.
int32_t dpiFromBitmapInfo(const BITMAPINFOHEADER& header);

}  // namespace TrueCnvs
