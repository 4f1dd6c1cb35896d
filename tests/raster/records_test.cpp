/*
 * Checks that the union views of the geometry and colour records share the same bytes; the
 * expected low word and top byte of LDATA assume a little-endian host.
 */
#include "raster/colour.h"
#include "raster/geometry.h"

#include <gtest/gtest.h>

TEST(Records, ViewsShareStorage)
{
    sRect r{};
    r.x0 = 1; r.y0 = 2; r.x1 = 3; r.y1 = 4;
    EXPECT_EQ(r._p1.x, 3);
    EXPECT_EQ(r._r.bottom, 4);
    sBox b{};
    b.x = 5; b.w = 7; b.h = 8;
    EXPECT_EQ(b._size.x, 7);
    EXPECT_EQ(b._size.y, 8);
    LDATA d{};
    d.all = 0x12345678;
    EXPECT_EQ(d.w0, 0x5678);
    EXPECT_EQ(d.b3, 0x12);
    sBGRA p{};
    p.all = 0x80112233;
    EXPECT_EQ(p.A, 0x80);
    EXPECT_EQ(p.R, 0x11);
    EXPECT_EQ(p.B, 0x33);
}
