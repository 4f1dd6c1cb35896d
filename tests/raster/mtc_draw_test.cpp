#include "raster/mtc_draw.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

using Pixels = std::vector<uint32_t>;

using namespace testsupport;

namespace {

constexpr uint32_t kBlank = 0x11111111u;

TMTC filled(int w, int h, uint32_t v)
{
    TMTC tc(w, h);
    tc.fillAll(v);
    return tc;
}

// The blue bytes only: the coverage of a white draw over black.
Pixels blue(const TMTC& tc)
{
    Pixels out;
    for (uint32_t p : pixelsOf(tc)) out.push_back(p & 255);
    return out;
}

// Records the weight a put received, marked with an opaque alpha.
void recordWeight(psBGRA p, uint32_t, uint32_t w) { p->all = 0xFF000000u | w; }

// Stores the colour and counts the visits in the alpha byte.
void countVisit(psBGRA p, uint32_t c, uint32_t) { p->all = (c & 0x00FFFFFFu) | uint32_t(p->A + 1) << 24; }

struct PutGuard {
    ~PutGuard() { TrueCnvs::setExPutProc(nullptr); }
};

}  // namespace

TEST(MtcDraw, IntegerLineRampsTheOpacity)
{
    TMTC tc = filled(5, 3, kBlank);
    mtcDraw::drawLine(tc, 0, 0, 0, 4, 2, 255, 0, recordWeight);
    const uint32_t B = kBlank, W = 0xFF000000u;
    const Pixels expected = {
        W | 0, W | 63, B,       B,       B,  //
        B,     B,      W | 127, W | 191, B,  //
        B,     B,      B,       B,       W | 255,
    };
    EXPECT_TRUE(gridsEqual(expected, pixelsOf(tc), 5));

    // Run backwards, the truncations towards zero pick other pixels and
    // opacities: the line is not its own mirror.
    TMTC back = filled(5, 3, kBlank);
    mtcDraw::drawLine(back, 4, 2, 255, 0, 0, 0, 0, recordWeight);
    const Pixels backwards = {
        W | 0, B,      B,       B,       B,  //
        B,     W | 64, W | 128, B,       B,  //
        B,     B,      B,       W | 192, W | 255,
    };
    EXPECT_TRUE(gridsEqual(backwards, pixelsOf(back), 5));

    // A single point.
    TMTC dot = filled(2, 2, kBlank);
    mtcDraw::drawLine(dot, 1, 1, 9, 1, 1, 200, 0, recordWeight);
    EXPECT_TRUE(gridsEqual(Pixels{B, B, B, W | 9}, pixelsOf(dot), 2));
}

TEST(MtcDraw, IntegerLineClippedKeepsItsRamp)
{
    // Steps outside the image are not drawn but still count in the ramp.
    TMTC tc = filled(4, 1, kBlank);
    mtcDraw::drawLine(tc, -4, 0, 0, 4, 0, 8, 0, recordWeight);
    const uint32_t W = 0xFF000000u;
    EXPECT_TRUE(gridsEqual(Pixels{W | 4, W | 5, W | 6, W | 7}, pixelsOf(tc), 4));

    // Ends far outside, as a hostile stream may give: only the steps inside are walked.
    TMTC far = filled(3, 2, kBlank);
    mtcDraw::drawLine(far, -2000000000, 1, 0, 2000000000, 1, 255, 0, recordWeight);
    EXPECT_TRUE(gridsEqual(Pixels{kBlank, kBlank, kBlank, W | 127, W | 127, W | 127}, pixelsOf(far), 3));
    mtcDraw::drawLine(far, INT32_MIN, INT32_MIN, 0, INT32_MAX, INT32_MAX, 255, 0, recordWeight);
}

TEST(MtcDraw, FrameDrawsEachPixelOnce)
{
    const uint32_t TL = 0x000000AAu, BR = 0x000000BBu, B = kBlank;
    auto once = [](uint32_t c) { return 0x12000000u | c; };  // kBlank's alpha 0x11 plus one visit

    TMTC one = filled(3, 3, kBlank);
    mtcDraw::frameBox(one, box(1, 1, 1, 1), TL, BR, 255, countVisit);
    EXPECT_TRUE(gridsEqual(Pixels{B, B, B, B, once(TL), B, B, B, B}, pixelsOf(one), 3));

    TMTC two = filled(2, 2, kBlank);
    mtcDraw::frameBox(two, box(0, 0, 2, 2), TL, BR, 255, countVisit);
    EXPECT_TRUE(gridsEqual(Pixels{once(TL), once(BR), once(TL), once(BR)}, pixelsOf(two), 2));

    TMTC big = filled(5, 4, kBlank);
    mtcDraw::frameBox(big, box(0, 0, 4, 3), TL, BR, 255, countVisit);
    const Pixels expected = {
        once(TL), once(TL), once(TL), once(BR), B,  //
        once(TL), B,        B,        once(BR), B,  //
        once(TL), once(BR), once(BR), once(BR), B,  //
        B,        B,        B,        B,        B,
    };
    EXPECT_TRUE(gridsEqual(expected, pixelsOf(big), 5));

    // One pixel high: a single line in the top-left colour.
    TMTC flat = filled(3, 1, kBlank);
    mtcDraw::frameBox(flat, box(0, 0, 3, 1), TL, BR, 255, countVisit);
    EXPECT_TRUE(gridsEqual(Pixels{once(TL), once(TL), once(TL)}, pixelsOf(flat), 3));

    // Empty or far-away boxes draw nothing.
    TMTC none = filled(2, 2, kBlank);
    mtcDraw::frameBox(none, box(0, 0, 0, 3), TL, BR, 255, countVisit);
    mtcDraw::frameBox(none, box(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX), TL, BR, 255, countVisit);
    EXPECT_TRUE(gridsEqual(Pixels(4, B), pixelsOf(none), 2));
}

TEST(MtcDraw, TextBoxFillsThenOutlines)
{
    TMTC tc = filled(4, 4, 0);
    mtcDraw::drawTextBox(tc, box(-1, -1, 4, 4), 0x80102030u, 0x00FFFFFFu, 255);
    // The fill is a value fill (alpha included); the outline is the colour
    // put (alpha kept); the box's top-left corner lies outside.
    const uint32_t F = 0x80102030u, E = 0x80FFFFFFu;
    const Pixels expected = {
        F, F, E, 0,  //
        F, F, E, 0,  //
        E, E, E, 0,  //
        0, 0, 0, 0,
    };
    EXPECT_TRUE(gridsEqual(expected, pixelsOf(tc), 4));

    TMTC edge = filled(3, 3, 0xFF000000u);
    mtcDraw::drawEdge(edge, 0x000000AAu, 0x000000BBu, 255);
    EXPECT_EQ(edge.getColor(0, 2), 0xFF0000AAu);
    EXPECT_EQ(edge.getColor(2, 0), 0xFF0000BBu);
    EXPECT_EQ(edge.getColor(1, 1), 0xFF000000u);
}

TEST(MtcDraw, FloatLineSteps)
{
    // Steep, without anti-aliasing: ten rows at full opacity.
    TMTC steep = filled(2, 10, 0);
    mtcDraw::DrawLine(steep, 0.0f, 0.0f, 0.0f, 9.0f, 0xFFFFFF, false);
    EXPECT_TRUE(gridsEqual(Pixels{255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0},
                           blue(steep), 2));

    // |dx| = 10 > |dy| = 9: flat, one pixel in each of 11 columns; the step
    // is 9 / 11 of a row, so the line ends on row 8.
    TMTC flat = filled(11, 10, 0);
    mtcDraw::DrawLine(flat, 0.0f, 0.0f, 10.0f, 9.0f, 0xFFFFFF, false);
    int lit = 0;
    for (uint32_t v : blue(flat)) lit += v == 255;
    EXPECT_EQ(lit, 11);
    EXPECT_EQ(flat.getColor(10, 8) & 255, 255u);

    // Anti-aliased: step trunc(2 / 5 * 65536) = 26214; the pair of pixels
    // share 255 by the fraction's high byte.
    TMTC aa = filled(5, 3, 0);
    mtcDraw::DrawLine(aa, 4.0f, 2.0f, 0.0f, 0.0f, 0xFFFFFF, true);
    const Pixels expected = {
        255, 153, 51,  0,   0,    //
        0,   102, 204, 204, 102,  //
        0,   0,   0,   51,  153,
    };
    EXPECT_TRUE(gridsEqual(expected, blue(aa), 5));
}

TEST(MtcDraw, DiscSupersamplesFourByFour)
{
    // Centre (2, 2), radius 1: 8, 11 and 15 of 16 samples.
    TMTC ex = filled(4, 4, 0xFF000000u);
    mtcDraw::exDrawCircle(ex, 2.0f, 2.0f, 1.0f, 0xFFFFFF, 1.0f, true, false);
    EXPECT_TRUE(gridsEqual(Pixels{0, 0, 0, 0, 0, 127, 175, 0, 0, 175, 239, 0, 0, 0, 0, 0}, blue(ex), 4));
    EXPECT_EQ(ex.getColor(2, 2) >> 24, 0xFFu);  // alpha kept

    // The version-1.1 disc puts the same opacities with the half-difference step.
    TMTC old = filled(4, 4, 0);
    mtcDraw::zb11_DrawCircle(old, 2.0f, 2.0f, 1.0f, 0xFFFFFF, 1.0f, true, false);
    EXPECT_TRUE(gridsEqual(Pixels{0, 0, 0, 0, 0, 126, 174, 0, 0, 174, 238, 0, 0, 0, 0, 0}, blue(old), 4));

    // Without anti-aliasing every touched pixel is full; radius 0 draws nothing.
    TMTC hard = filled(4, 4, 0);
    mtcDraw::exDrawCircle(hard, 2.0f, 2.0f, 1.0f, 0xFFFFFF, 1.0f, false, false);
    mtcDraw::exDrawCircle(hard, 0.5f, 3.5f, 0.0f, 0xFFFFFF, 1.0f, true, false);
    EXPECT_TRUE(gridsEqual(Pixels{0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0, 0}, blue(hard), 4));
}

TEST(MtcDraw, DiscFallOffFromRadiusThree)
{
    struct Case {
        float r;
        bool smooth;
        uint32_t centre, left;
    };
    const Case cases[] = {
        {3.0f, true, 254, 226},   // fall 255 and 255 - 16 * 255 / 144
        {3.0f, false, 255, 255},  // no smoothing asked
        {2.9f, true, 255, 255},   // below 3 smoothing is off
    };
    for (const Case& c : cases) {
        TMTC tc = filled(10, 10, 0);
        mtcDraw::exDrawCircle(tc, 5.0f, 5.0f, c.r, 0xFFFFFF, 1.0f, true, c.smooth);
        EXPECT_EQ(tc.getColor(5, 5) & 255, c.centre) << c.r << " " << c.smooth;
        EXPECT_EQ(tc.getColor(4, 5) & 255, c.left) << c.r << " " << c.smooth;
    }
    // Half opacity: full = trunc(255 * 0.5).
    TMTC half = filled(10, 10, 0);
    mtcDraw::exDrawCircle(half, 5.0f, 5.0f, 3.0f, 0xFFFFFF, 0.5f, true, false);
    EXPECT_EQ(half.getColor(5, 5) & 255, 127u);
}

TEST(MtcDraw, DiscGoesThroughTheImagePut)
{
    PutGuard guard;
    static std::vector<std::pair<int, int>> visits;
    visits.clear();
    TrueCnvs::setExPutProc([](TMTC*, int32_t x, int32_t y, uint32_t, uint32_t) {
        visits.push_back({x, y});
        return true;
    });
    TMTC tc = filled(4, 4, 0);
    mtcDraw::exDrawCircle(tc, 2.0f, 2.0f, 1.0f, 0xFFFFFF, 1.0f, true, false);
    EXPECT_EQ(visits, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    EXPECT_TRUE(gridsEqual(Pixels(16, 0), pixelsOf(tc), 4));
    // Far beyond the image: nothing to visit.
    mtcDraw::exDrawCircle(tc, -1e30f, 1e30f, 1e30f, 0xFFFFFF, 1.0f, true, true);
}
