// Where the copies of a document land on a printed page: the size of one
// copy in printer pixels and the position of the block of copies.
#pragma once

#include <cstdint>

struct TPrintValue {
    int RepeatX = 1, RepeatY = 1;  // copies across and down
    bool Auto = true;              // fit the copies to the printable area
    bool Center = true;            // centre the block on the page
    float Left = 0, Top = 0;       // millimetres, when not centred
    float Scale = 1.0f;            // when not fitting; 1 prints at the document's resolution
};

struct TPrintPage {
    int physicalW = 0, physicalH = 0;                              // the whole page
    int printLeft = 0, printTop = 0, printRight = 0, printBottom = 0;  // printable area
    int dpiX = 0, dpiY = 0;
};

struct TPrintPlacement {
    int x = 0, y = 0, width = 0, height = 0;  // the first copy; copy (i, j) is at x + i*width, y + j*height
};

namespace printLayout {

// The document resolution used for printing: clamped to 72 .. 600.
float printResolution(std::int32_t paperDpi);

// One copy fitted into a cell of cellW x cellH printer pixels, keeping the
// picture's aspect.
void fitCopy(double cellW, double cellH, int paperW, int paperH, double& width, double& height);

// false when the values cannot place anything (no copies, empty page or paper).
bool placeCopies(int paperW, int paperH, std::int32_t paperDpi, const TPrintValue& v, const TPrintPage& page,
                 TPrintPlacement& out);

}  // namespace printLayout
