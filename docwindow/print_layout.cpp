/*
 * Works out where the copies of a picture land on a printed page: the size of one copy in printer
 * pixels and the top-left of the block of copies. The size either fits one share of the printable
 * area or follows from the picture's resolution and a scale; the position is either centred on the
 * whole page or taken from millimetre offsets. placeCopies is the entry point, and fitCopy and
 * printResolution are its steps.
 */
#include "docwindow/print_layout.h"

#include <algorithm>

#include "raster/length_units.h"

namespace printLayout {

float printResolution(std::int32_t paperDpi)
{
    return std::clamp(static_cast<float>(paperDpi), zBUnit::kMinResolution, zBUnit::kMaxResolution);
}

// The smaller of the two cell-to-paper ratios sets the size. Example: a 1000 x 1000 cell and a 200
// x 100 picture give sx 5 and sy 10, so the width stays 1000 and the height becomes 100 * 5 = 500.
void fitCopy(double cellW, double cellH, int paperW, int paperH, double& width, double& height)
{
    const double sx = cellW / paperW, sy = cellH / paperH;
    width = cellW;
    height = cellH;
    if (sx < sy) height = paperH * sx;
    else if (sx > sy) width = paperW * sy;
}

bool placeCopies(int paperW, int paperH, std::int32_t paperDpi, const TPrintValue& v, const TPrintPage& page,
                 TPrintPlacement& out)
{
    // These checks keep the divisions by paper size, repeat counts and resolutions in fitCopy and
    // below away from zero.
    if (paperW <= 0 || paperH <= 0 || v.RepeatX <= 0 || v.RepeatY <= 0 || page.dpiX <= 0 || page.dpiY <= 0)
        return false;
    const double res = printResolution(paperDpi);
    double width = 0, height = 0;
    if (v.Auto) {
        fitCopy(double(page.printRight - page.printLeft) / v.RepeatX, double(page.printBottom - page.printTop) / v.RepeatY,
                paperW, paperH, width, height);
    } else {
        // This keeps the physical size. Example: a 300 pixel wide picture at resolution 300 on a
        // 600 dpi printer with scale 1 is 600 printer pixels wide, one inch either way.
        width = paperW * double(page.dpiX) * v.Scale / res;
        height = paperH * double(page.dpiY) * v.Scale / res;
    }
    double x = 0, y = 0;
    if (v.Center) {
        // Centring uses the whole physical page, not the printable area, and a block wider than
        // the page gets a negative offset.
        x = (page.physicalW - v.RepeatX * width) / 2;
        y = (page.physicalH - v.RepeatY * height) / 2;
    } else {
        x = zBUnit::convertUnit(utmm, utpixel, v.Left, float(page.dpiX));
        y = zBUnit::convertUnit(utmm, utpixel, v.Top, float(page.dpiY));
    }
    // Each value is rounded to the nearest pixel. A copy that rounds to zero width or height makes
    // the call fail.
    out.x = int(x + 0.5);
    out.y = int(y + 0.5);
    out.width = int(width + 0.5);
    out.height = int(height + 0.5);
    return out.width > 0 && out.height > 0;
}

}  // namespace printLayout
