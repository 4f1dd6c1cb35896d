#include "raster/true_cnvs.h"

#include <cmath>

namespace TrueCnvs {

int32_t dpiFromBitmapInfo(const BITMAPINFOHEADER& header)
{
    if (header.biSize != 40 && header.biSize != 108 && header.biSize != 124) return 0;
    // Extended precision as the original; every int32 value stays in range.
    const long double v = header.biXPelsPerMeter * 2.54L / 100 + 0.41L;
    return static_cast<int32_t>(std::trunc(v));
}

}  // namespace TrueCnvs
