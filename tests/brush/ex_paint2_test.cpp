#include "brush/ex_paint2.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

using Pixels = std::vector<uint32_t>;

using namespace testsupport;

namespace {

struct BlitCase {
    const char* name;
    exPaint2::fptrBltPart fn;
    uint32_t alpha;
    Pixels expected;  // 3 by 2
};

}  // namespace

// The source's box (1, 0, 2, 2) lands at (2, 0) of a 3 by 2 destination: only
// its first column fits.
TEST(ExPaint2, PartBlitsOnSmallGrids)
{
    const Pixels src = {
        0xFF000000u, 0xFF0000FFu, 0xFF00FF00u,  //
        0xFF000000u, 0x80A01010u, 0xFF00FF00u,  //
    };
    const Pixels dst = {
        0x10808080u, 0x10808080u, 0x10808080u,  //
        0x10808080u, 0x10808080u, 0x10808080u,  //
    };
    const BlitCase cases[] = {
        // Normal blend: opacity x source alpha; 0x80 alpha moves half way.
        {"std", exPaint2::bltPartStd, 255,
         {0x10808080u, 0x10808080u, 0x100000FFu, 0x10808080u, 0x10808080u, 0x10904747u}},
        {"std half", exPaint2::bltPartStd, 128,
         {0x10808080u, 0x10808080u, 0x103F3FBFu, 0x10808080u, 0x10808080u, 0x10886363u}},
        // Multiply, add and subtract ignore the source alpha.
        {"mul", exPaint2::bltPartMul, 255,
         {0x10808080u, 0x10808080u, 0x10000080u, 0x10808080u, 0x10808080u, 0x10500808u}},
        {"add", exPaint2::bltPartAdd, 255,
         {0x10808080u, 0x10808080u, 0x108080FFu, 0x10808080u, 0x10808080u, 0x10FF9090u}},
        {"add half", exPaint2::bltPartAdd, 128,
         {0x10808080u, 0x10808080u, 0x108080FFu, 0x10808080u, 0x10808080u, 0x10D08888u}},
        {"sub", exPaint2::bltPartSub, 255,
         {0x10808080u, 0x10808080u, 0x10808000u, 0x10808080u, 0x10808080u, 0x10007070u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMTC s, d;
        loadPixels(s, 3, 2, src);
        loadPixels(d, 3, 2, dst);
        sBox box{};
        box.x = 1;
        box.y = 0;
        box.w = 2;
        box.h = 2;
        EXPECT_TRUE(c.fn(&d, &s, c.alpha, box, TPoint{2, 0}));
        EXPECT_TRUE(gridsEqual(c.expected, pixelsOf(d), 3));

        // Nothing left after clipping, or no source: false, nothing drawn.
        loadPixels(d, 3, 2, dst);
        EXPECT_FALSE(c.fn(&d, &s, c.alpha, box, TPoint{3, 0}));
        EXPECT_FALSE(c.fn(&d, &s, c.alpha, box, TPoint{0, -2}));
        EXPECT_FALSE(c.fn(&d, nullptr, c.alpha, box, TPoint{0, 0}));
        EXPECT_FALSE(c.fn(nullptr, &s, c.alpha, box, TPoint{0, 0}));
        EXPECT_TRUE(gridsEqual(dst, pixelsOf(d), 3));
    }
}
