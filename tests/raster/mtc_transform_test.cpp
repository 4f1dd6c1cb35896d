#include "raster/mtc_transform.h"

#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

using Pixels = std::vector<uint32_t>;

using namespace testsupport;

namespace {

// Pixel values with a distinct alpha, so that alpha is seen to travel too.
constexpr uint32_t P(uint32_t k) { return k << 24 | k; }

TMTC image(int w, int h, const Pixels& px)
{
    TMTC tc(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) tc.seekBGRA(x, y)->all = px[size_t(y * w + x)];
    return tc;
}

TMTC filled(int w, int h, uint32_t v)
{
    TMTC tc(w, h);
    tc.fillAll(v);
    return tc;
}

const Pixels k3x2 = {P(1), P(2), P(3), P(4), P(5), P(6)};

}  // namespace

TEST(MtcTransform, MirrorsInPlace)
{
    struct Case {
        const char* name;
        bool (*op)(TMTC&);
        Pixels expected;
    };
    const Case cases[] = {
        {"flipLR", mtcTransform::flipLR, {P(3), P(2), P(1), P(6), P(5), P(4)}},
        {"FilterMirror", mtcTransform::FilterMirror, {P(3), P(2), P(1), P(6), P(5), P(4)}},
        {"flipTB", mtcTransform::flipTB, {P(4), P(5), P(6), P(1), P(2), P(3)}},
        {"FilterUpsideDown", mtcTransform::FilterUpsideDown, {P(4), P(5), P(6), P(1), P(2), P(3)}},
        {"rot180", mtcTransform::rot180, {P(6), P(5), P(4), P(3), P(2), P(1)}},
    };
    for (const Case& c : cases) {
        TMTC tc = image(3, 2, k3x2);
        EXPECT_TRUE(c.op(tc)) << c.name;
        EXPECT_TRUE(gridsEqual(c.expected, pixelsOf(tc), 3)) << c.name;
    }

    // Odd sizes: the middle column, row or pixel stays.
    TMTC sq = image(3, 3, {P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9)});
    mtcTransform::rot180(sq);
    EXPECT_TRUE(gridsEqual(Pixels{P(9), P(8), P(7), P(6), P(5), P(4), P(3), P(2), P(1)}, pixelsOf(sq), 3));
}

TEST(MtcTransform, MirrorsOfABox)
{
    const Pixels src = {P(1), P(2), P(3), P(4),   //
                        P(5), P(6), P(7), P(8),   //
                        P(9), P(10), P(11), P(12)};
    // Clipped to columns 1..3, rows 0..2.
    TMTC lr = image(4, 3, src);
    EXPECT_TRUE(mtcTransform::flipLR(lr, box(1, 0, 9, 9)));
    EXPECT_TRUE(gridsEqual(Pixels{P(1), P(4), P(3), P(2), P(5), P(8), P(7), P(6), P(9), P(12), P(11), P(10)},
                           pixelsOf(lr), 4));

    TMTC tb = image(4, 3, src);
    EXPECT_TRUE(mtcTransform::flipTB(tb, box(0, 1, 2, 2)));
    EXPECT_TRUE(gridsEqual(Pixels{P(1), P(2), P(3), P(4), P(9), P(10), P(7), P(8), P(5), P(6), P(11), P(12)},
                           pixelsOf(tb), 4));

    TMTC half = image(4, 3, src);
    EXPECT_TRUE(mtcTransform::rot180(half, box(1, 0, 3, 3)));
    EXPECT_TRUE(gridsEqual(Pixels{P(1), P(12), P(11), P(10), P(5), P(8), P(7), P(6), P(9), P(4), P(3), P(2)},
                           pixelsOf(half), 4));

    TMTC out = image(4, 3, src);
    EXPECT_FALSE(mtcTransform::flipLR(out, box(4, 0, 2, 2)));
    EXPECT_FALSE(mtcTransform::rot180(out, box(0, 0, 0, 3)));
    EXPECT_TRUE(gridsEqual(src, pixelsOf(out), 4));
    TMTC empty;
    EXPECT_FALSE(mtcTransform::flipTB(empty));
}

TEST(MtcTransform, TurnsIntoAnotherImage)
{
    const TMTC src = image(3, 2, k3x2);
    TMTC right = filled(2, 3, 0), left = filled(2, 3, 0), half = filled(3, 2, 0);
    EXPECT_TRUE(mtcTransform::FilterRotateRight(src, right));
    EXPECT_TRUE(gridsEqual(Pixels{P(4), P(1), P(5), P(2), P(6), P(3)}, pixelsOf(right), 2));
    EXPECT_TRUE(mtcTransform::FilterRotateLeft(src, left));
    EXPECT_TRUE(gridsEqual(Pixels{P(3), P(6), P(2), P(5), P(1), P(4)}, pixelsOf(left), 2));
    EXPECT_TRUE(mtcTransform::FilterRotate180(src, half));
    EXPECT_TRUE(gridsEqual(Pixels{P(6), P(5), P(4), P(3), P(2), P(1)}, pixelsOf(half), 3));

    // Two pixels side by side turn right into a column with the first on top.
    TMTC col = filled(1, 2, 0);
    EXPECT_TRUE(mtcTransform::FilterRotateRight(image(2, 1, {P(1), P(2)}), col));
    EXPECT_TRUE(gridsEqual(Pixels{P(1), P(2)}, pixelsOf(col), 1));

    // A destination of the wrong shape is refused untouched.
    TMTC wrong = filled(3, 2, 7);
    EXPECT_FALSE(mtcTransform::FilterRotateRight(src, wrong));
    EXPECT_FALSE(mtcTransform::FilterRotate180(src, right));
    EXPECT_TRUE(gridsEqual(Pixels(6, 7), pixelsOf(wrong), 3));

    // A square image turned into itself is read before it is written.
    TMTC self = image(2, 2, {P(1), P(2), P(3), P(4)});
    EXPECT_TRUE(mtcTransform::FilterRotateRight(self, self));
    EXPECT_TRUE(gridsEqual(Pixels{P(3), P(1), P(4), P(2)}, pixelsOf(self), 2));
}

TEST(MtcTransform, StretchNearestNeighbour)
{
    // One pixel into a 4 by 4 box.
    TMTC big = filled(5, 5, 0);
    EXPECT_TRUE(mtcTransform::stretchImage(big, image(2, 2, {P(1), P(2), P(3), P(4)}), box(1, 1, 4, 4),
                                           box(1, 0, 1, 1)));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(big.getColor(x, y), x && y ? P(2) : 0u) << x << "," << y;

    // Doubling and halving.
    TMTC wide = filled(6, 2, 0);
    EXPECT_TRUE(mtcTransform::stretchImage(wide, image(3, 1, {P(1), P(2), P(3)}), box(0, 0, 6, 2), box(0, 0, 3, 1)));
    const Pixels doubled = {P(1), P(1), P(2), P(2), P(3), P(3)};
    Pixels twice = doubled;
    twice.insert(twice.end(), doubled.begin(), doubled.end());
    EXPECT_TRUE(gridsEqual(twice, pixelsOf(wide), 6));
    TMTC narrow = filled(2, 1, 0);
    EXPECT_TRUE(mtcTransform::stretchImage(narrow, image(4, 1, {P(1), P(2), P(3), P(4)}), box(0, 0, 2, 1),
                                           box(0, 0, 4, 1)));
    EXPECT_TRUE(gridsEqual(Pixels{P(1), P(3)}, pixelsOf(narrow), 2));

    // The scale comes from the clipped boxes.
    TMTC clipped = filled(2, 1, 0);
    EXPECT_TRUE(mtcTransform::stretchImage(clipped, image(2, 1, {P(1), P(2)}), box(-2, 0, 4, 1), box(0, 0, 2, 1)));
    EXPECT_TRUE(gridsEqual(Pixels{P(1), P(2)}, pixelsOf(clipped), 2));

    EXPECT_FALSE(mtcTransform::stretchImage(clipped, image(2, 1, {P(1), P(2)}), box(0, 0, 2, 1), box(2, 0, 2, 1)));
    EXPECT_FALSE(mtcTransform::stretchImage(clipped, image(2, 1, {P(1), P(2)}), box(0, 1, 2, 1), box(0, 0, 2, 1)));
}

TEST(MtcTransform, StretchFillsWholeBoxWhenTheStepRoundsUp)
{
    // One pixel over 1000: the step 65.536 rounds to 66 and the source runs
    // out after 993 steps; the rest repeats the last pixel (rows and columns).
    TMTC row = filled(1000, 1, 0);
    EXPECT_TRUE(mtcTransform::stretchImage(row, image(1, 1, {P(7)}), box(0, 0, 1000, 1), box(0, 0, 1, 1)));
    EXPECT_TRUE(gridsEqual(Pixels(1000, P(7)), pixelsOf(row), 100));
    TMTC column = filled(1, 1000, 0);
    EXPECT_TRUE(mtcTransform::stretchImage(column, image(1, 1, {P(7)}), box(0, 0, 1, 1000), box(0, 0, 1, 1)));
    EXPECT_TRUE(gridsEqual(Pixels(1000, P(7)), pixelsOf(column), 100));
}

TEST(MtcTransform, RotatedBlitWithoutTurn)
{
    // rot 0, zoom 1: dest (x, y) shows src (cp.x + x - 5 div 2 + 1, cp.y + y - 4 div 2 + 1).
    const TMTC src = image(4, 3, {P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), P(12)});
    TMTC dest = filled(5, 4, 0);
    EXPECT_TRUE(mtcTransform::BltRotation(src, dest, TPoint{2, 1}, 0.0f, 1.0f));
    const uint32_t O = TrueCnvs::kDefaultOutsideColor;
    const Pixels expected = {
        P(2),  P(3),  P(4),  O, O,  //
        P(6),  P(7),  P(8),  O, O,  //
        P(10), P(11), P(12), O, O,  //
        O,     O,     O,     O, O,
    };
    EXPECT_TRUE(gridsEqual(expected, pixelsOf(dest), 5));

    // Source points left of or above the source are outside too, in the
    // colour that is set at the time.
    TrueCnvs::outsideColor = 0x12345678u;
    TMTC part = filled(5, 4, 0);
    EXPECT_TRUE(mtcTransform::BltRotationPart(src, part, TPoint{0, 0}, box(0, 0, 2, 2), 0.0f, 1.0f));
    TrueCnvs::outsideColor = TrueCnvs::kDefaultOutsideColor;
    const uint32_t Q = 0x12345678u;
    EXPECT_TRUE(gridsEqual(Pixels{Q, Q, 0, 0, 0, Q, P(1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, pixelsOf(part), 5));

    EXPECT_FALSE(mtcTransform::BltRotationPart(src, part, TPoint{0, 0}, box(5, 0, 2, 2), 0.0f, 1.0f));
    EXPECT_FALSE(mtcTransform::BltReversePart(src, part, TPoint{0, 0}, box(0, -3, 5, 3), 0.0f, 1.0f));
}

TEST(MtcTransform, RotatedBlitQuarterTurnAndMirror)
{
    // A quarter turn magnified twice (zoom 0.5 source pixels per destination
    // pixel): sx = 2.25 - y / 2, sy = 0.75 + x / 2.
    const uint32_t A = P(1), B = P(2), C = P(3), D = P(4), O = TrueCnvs::kDefaultOutsideColor;
    const TMTC src = image(2, 2, {A, B, C, D});
    const float quarter = float(std::numbers::pi / 2);
    TMTC turned = filled(4, 4, 0);
    EXPECT_TRUE(mtcTransform::BltRotation(src, turned, TPoint{1, 1}, quarter, 0.5f));
    const Pixels expected = {
        O, O, O, O,  //
        B, D, D, O,  //
        B, D, D, O,  //
        A, C, C, O,
    };
    EXPECT_TRUE(gridsEqual(expected, pixelsOf(turned), 4));

    // Mirrored: the same picture reflected about the centre line of an even-width dest.
    TMTC mirrored = filled(4, 4, 0);
    EXPECT_TRUE(mtcTransform::BltReverse(src, mirrored, TPoint{1, 1}, quarter, 0.5f));
    const Pixels reflected = {
        O, O, O, O,  //
        O, D, D, B,  //
        O, D, D, B,  //
        O, C, C, A,
    };
    EXPECT_TRUE(gridsEqual(reflected, pixelsOf(mirrored), 4));

    TMTC plain = filled(4, 2, 0);
    EXPECT_TRUE(mtcTransform::BltReverse(image(4, 2, {P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8)}), plain,
                                         TPoint{1, 0}, 0.0f, 1.0f));
    EXPECT_TRUE(gridsEqual(Pixels{P(4), P(3), P(2), P(1), P(8), P(7), P(6), P(5)}, pixelsOf(plain), 4));
}

TEST(MtcTransform, Reductions)
{
    // B = 10 x + 40 y, A = 80 y over a 4 by 4 image.
    TMTC src(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.seekBGRA(x, y)->all = uint32_t(80 * y) << 24 | uint32_t(10 * x + 40 * y);
    auto px = [](uint32_t a, uint32_t b) { return a << 24 | b; };

    // Blocks of 3 by 3 (nx = ny = 2), the last column and row counted again at the edge.
    TMTC box3 = filled(2, 2, 0);
    EXPECT_TRUE(mtcTransform::FilterSmallen(src, box3));
    EXPECT_TRUE(gridsEqual(Pixels{px(80, 50), px(80, 66), px(213, 116), px(213, 133)}, pixelsOf(box3), 2));

    // 4 by 4 samples at half-pixel steps: each 2 by 2 block four times.
    TMTC hq = filled(2, 2, 0);
    EXPECT_TRUE(mtcTransform::FilterSmallenHQ(src, hq));
    EXPECT_TRUE(gridsEqual(Pixels{px(40, 25), px(40, 45), px(200, 105), px(200, 125)}, pixelsOf(hq), 2));

    // Only the asked part; clipped to dest.
    TMTC part = filled(2, 2, 7);
    EXPECT_TRUE(mtcTransform::FilterSmallenPart(src, part, 1, -1, 5, 5));
    EXPECT_TRUE(gridsEqual(Pixels{7, px(80, 66), 7, px(213, 133)}, pixelsOf(part), 2));
    EXPECT_FALSE(mtcTransform::FilterSmallenPart(src, part, 2, 0, 1, 1));

    // A larger destination repeats pixels; an empty one is refused.
    TMTC grow = filled(4, 4, 0);
    EXPECT_TRUE(mtcTransform::FilterSmallen(image(2, 2, {P(1), P(2), P(3), P(4)}), grow));
    EXPECT_EQ(grow.getColor(1, 1), P(1));
    EXPECT_EQ(grow.getColor(2, 3), P(4));
    TMTC none;
    EXPECT_FALSE(mtcTransform::FilterSmallen(src, none));
    EXPECT_FALSE(mtcTransform::FilterSmallenHQ(src, none));
}

// The fast reduction gives the bytes of sampling each of the 4 x 4 points
// through PixelGet: shrinking, growing (a small paper's 256-pixel
// thumbnail), uneven steps and an image reduced into itself.
TEST(MtcTransform, SmallenHQMatchesPlainSampling)
{
    auto plain = [](const TMTC& tc, int w, int h) {
        TMTC out = filled(w, h, 0);
        const int64_t stepX = (int64_t(tc.m_dwWidth) << 10) / w, stepY = (int64_t(tc.m_dwHeight) << 10) / h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint64_t sum[4] = {};
                for (int64_t j = 0; j < 4; ++j)
                    for (int64_t i = 0; i < 4; ++i) {
                        const uint32_t px = tc.PixelGet(int32_t((x * stepX + i * (stepX / 4)) >> 10),
                                                        int32_t((y * stepY + j * (stepY / 4)) >> 10));
                        for (int c = 0; c < 4; ++c) sum[c] += (px >> (8 * c)) & 255;
                    }
                uint32_t v = 0;
                for (int c = 0; c < 4; ++c) v |= uint32_t(sum[c] >> 4) << (8 * c);
                out.seekBGRA(x, y)->all = v;
            }
        return out;
    };
    auto noise = [](int w, int h, uint32_t seed) {
        TMTC tc = filled(w, h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                tc.seekBGRA(x, y)->all = seed;
            }
        return tc;
    };
    const struct {
        int sw, sh, dw, dh;
    } cases[] = {{32, 32, 256, 256}, {2000, 1500, 256, 192}, {97, 61, 13, 7}, {5, 3, 11, 17}, {1, 1, 3, 2}};
    for (const auto& c : cases) {
        const TMTC src = noise(c.sw, c.sh, uint32_t(c.sw * 31 + c.dh));
        TMTC fast = filled(c.dw, c.dh, 0);
        ASSERT_TRUE(mtcTransform::FilterSmallenHQ(src, fast));
        EXPECT_EQ(pixelsOf(fast), pixelsOf(plain(src, c.dw, c.dh))) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    }
    TMTC self = noise(40, 30, 5);
    const TMTC want = plain(self, 40, 30);
    ASSERT_TRUE(mtcTransform::FilterSmallenHQ(self, self));
    EXPECT_EQ(pixelsOf(self), pixelsOf(want));
}
