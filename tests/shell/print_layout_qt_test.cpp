#include "docwindow/print_layout.h"

#include <gtest/gtest.h>

namespace {

// An A4 portrait page at 600 dpi: 4960 x 7016 with 100-pixel margins.
TPrintPage a4()
{
    TPrintPage p;
    p.physicalW = 4960;
    p.physicalH = 7016;
    p.printLeft = 100;
    p.printTop = 100;
    p.printRight = 4860;
    p.printBottom = 6916;
    p.dpiX = p.dpiY = 600;
    return p;
}

TEST(PrintLayout, CopiesFitCentreOrSitWhereAsked)
{
    struct Case {
        const char* name;
        int w, h, dpi;
        TPrintValue v;
        TPrintPlacement expect;
    };
    TPrintValue twoAcross;
    twoAcross.RepeatX = 2;
    TPrintValue actual;
    actual.Auto = false;
    TPrintValue placed = actual;
    placed.Center = false;
    placed.Left = 25.4f;
    placed.Top = 12.7f;
    placed.Scale = 0.5f;
    const Case cases[] = {
        // A wide document, two copies side by side in the printable width, aspect kept:
        // cell 2380 x 6816; sx = 2.38 < sy, so 2380 x 1190, centred.
        {"auto 2x1", 1000, 500, 72, twoAcross, {100, 2913, 2380, 1190}},
        // At its own resolution: 300 px at 150 ppi is 2 in = 1200 printer pixels.
        {"actual size", 300, 150, 150, actual, {1880, 3208, 1200, 600}},
        // 1200 ppi prints as 600.
        {"resolution capped", 600, 600, 1200, actual, {2180, 3208, 600, 600}},
        // At 1 in and 0.5 in from the corner, half size.
        {"placed", 300, 150, 150, placed, {600, 300, 600, 300}},
    };
    for (const Case& c : cases) {
        TPrintPlacement p;
        ASSERT_TRUE(printLayout::placeCopies(c.w, c.h, c.dpi, c.v, a4(), p)) << c.name;
        EXPECT_EQ(p.x, c.expect.x) << c.name;
        EXPECT_EQ(p.y, c.expect.y) << c.name;
        EXPECT_EQ(p.width, c.expect.width) << c.name;
        EXPECT_EQ(p.height, c.expect.height) << c.name;
    }
    TPrintPlacement p;
    TPrintValue none;
    none.RepeatX = 0;
    EXPECT_FALSE(printLayout::placeCopies(100, 100, 72, none, a4(), p));
    EXPECT_FALSE(printLayout::placeCopies(0, 100, 72, TPrintValue{}, a4(), p));
    EXPECT_EQ(printLayout::printResolution(30), 72);
}

}  // namespace
