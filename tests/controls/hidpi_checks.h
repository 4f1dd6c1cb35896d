// Telling a picture drawn per device pixel from a doubled one, for the tests
// that run at a device pixel ratio of 2.
#pragma once

#include <QImage>

namespace hidpi {

// 2 x 2 blocks (at even positions) whose four pixels differ: none at all in
// a picture that was drawn at half the resolution and doubled.
inline int splitBlocks(const QImage& src)
{
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y + 1 < img.height(); y += 2)
        for (int x = 0; x + 1 < img.width(); x += 2) {
            const QRgb a = img.pixel(x, y);
            if (img.pixel(x + 1, y) != a || img.pixel(x, y + 1) != a || img.pixel(x + 1, y + 1) != a) ++n;
        }
    return n;
}

// Odd device columns where the picture changes from the column before: none
// in a doubled picture, many where text or a hairline is drawn per device pixel.
inline int oddEdgeColumns(const QImage& src)
{
    const QImage img = src.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int x = 1; x < img.width(); x += 2)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) != img.pixel(x - 1, y)) {
                ++n;
                break;
            }
    return n;
}

}  // namespace hidpi
