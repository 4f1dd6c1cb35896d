// A layer thumbnail redrawn after a change only over smallenCover's pixels
// holds the bytes of a whole redraw: every thumbnail pixel outside the cover
// reads no changed pixel, however the sizes, the layer's offset and the
// image's edges fall.
#include <cstdint>
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "raster/block_vmtc.h"
#include "raster/mtc.h"
#include "tests/support/raster_fixtures.h"

namespace {

struct Rng {
    uint32_t s;
    uint32_t next() { return s = s * 1664525u + 1013904223u; }
    int32_t in(int32_t lo, int32_t hi) { return lo + int32_t(next() % uint32_t(hi - lo + 1)); }
};

TEST(SmallenCover, APartialRedrawOverTheCoverEqualsAWholeOne)
{
    Rng r{99};
    struct Shape {
        int32_t imgW, imgH, thumbW, thumbH, viewW, viewH;
    };
    const Shape shapes[] = {{300, 200, 48, 32, 300, 200},  {300, 200, 7, 5, 300, 200},   {64, 40, 64, 40, 64, 40},
                            {50, 30, 80, 60, 50, 30},      {333, 97, 41, 13, 280, 120},  {129, 257, 16, 32, 129, 257}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(testing::Message() << s.imgW << "x" << s.imgH << " to " << s.thumbW << "x" << s.thumbH);
        for (int round = 0; round < 12; ++round) {
            CBlockVMTC img(s.imgW, s.imgH);
            for (int32_t y = 0; y < s.imgH; y += 3)
                for (int32_t x = 0; x < s.imgW; x += 2) img.setPixel(x, y, r.next());
            const int32_t sx = r.in(-20, 20), sy = r.in(-20, 20);
            TMTC thumb(s.thumbW, s.thumbH), whole(s.thumbW, s.thumbH);
            img.FilterSmallenPart(&thumb, 0, 0, s.thumbW, s.thumbH, sx, sy, s.viewW, s.viewH);
            // A changed box anywhere, the edges and beyond included.
            const sBox box{.x = r.in(-10, s.imgW), .y = r.in(-10, s.imgH), .w = r.in(1, 90), .h = r.in(1, 90)};
            for (int32_t y = std::max(box.y, 0); y < std::min(box.y + box.h, s.imgH); ++y)
                for (int32_t x = std::max(box.x, 0); x < std::min(box.x + box.w, s.imgW); ++x)
                    img.setPixel(x, y, r.next() | 0x01000000u);
            const sBox c = img.smallenCover(thumb, sx, sy, s.viewW, s.viewH, box);
            if (c.w > 0 && c.h > 0) img.FilterSmallenPart(&thumb, c.x, c.y, c.w, c.h, sx, sy, s.viewW, s.viewH);
            img.FilterSmallenPart(&whole, 0, 0, s.thumbW, s.thumbH, sx, sy, s.viewW, s.viewH);
            ASSERT_EQ(testsupport::pixelsOf(thumb), testsupport::pixelsOf(whole)) << "round " << round;
        }
    }
}

// The cover is no more than the pixels that read the box: a box inside one
// thumbnail pixel's square covers that pixel and its neighbours whose
// squares overlap it, not a margin around them.
TEST(SmallenCover, CoversOnlyThePixelsThatReadTheBox)
{
    CBlockVMTC img(400, 400);
    TMTC thumb(40, 40);  // each pixel reads an 11 x 11 square from every 10th source pixel
    const sBox c = img.smallenCover(thumb, 0, 0, 400, 400, sBox{.x = 105, .y = 203, .w = 2, .h = 2});
    EXPECT_EQ(c.x, 10);
    EXPECT_EQ(c.w, 1);
    EXPECT_EQ(c.y, 20);
    EXPECT_EQ(c.h, 1);
    const sBox edge = img.smallenCover(thumb, 0, 0, 400, 400, sBox{.x = 100, .y = 0, .w = 1, .h = 1});
    EXPECT_EQ(edge.x, 9) << "the square of pixel 9 ends on source 100";
    EXPECT_EQ(edge.w, 2);
    EXPECT_EQ(img.smallenCover(thumb, 0, 0, 400, 400, sBox{.x = 500, .y = 0, .w = 5, .h = 5}).w, 0);
}

}  // namespace
