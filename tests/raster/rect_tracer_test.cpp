/*
 * Tests the rectangle tracer, which gathers added rectangles into at most four, each clipped to
 * the image size set by resetRectTracer. An added rectangle merges with any it touches, edges and
 * corners included, and a merge that then reaches others pulls them in; once four exist, a new one
 * goes into the nearest, ties going to the smaller area and then the earlier one. The last test
 * checks these rules on random input.
 */
#include "raster/rect_tracer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/raster_fixtures.h"

using namespace exUtils2;

namespace {

using testsupport::rect;

// Lists the rectangles in stored order, so the expected strings check order as well as shape.
std::string show(const SRectTracer& t)
{
    std::string s;
    for (int i = 0; i < t.cnt; ++i) {
        const sRect& r = t.rects[i];
        s += "(" + std::to_string(r.x0) + "," + std::to_string(r.y0) + "," + std::to_string(r.x1) + "," +
             std::to_string(r.y1) + ")";
    }
    return s;
}

SRectTracer tracer(int w, int h, std::initializer_list<sRect> adds)
{
    SRectTracer t;
    resetRectTracer(t, sSize{w, h});
    for (const sRect& r : adds) EXPECT_TRUE(addTraceRect(t, r)) << show(t);
    return t;
}

// True when the rectangles overlap or share an edge or corner; the comparisons are closed, so a
// rectangle ending at 5 and one starting at 6 do not touch.
bool gapZero(const sRect& a, const sRect& b)
{
    return a.x1 >= b.x0 && a.x0 <= b.x1 && a.y1 >= b.y0 && a.y0 <= b.y1;
}

}  // namespace

TEST(RectTracer, MergesAndPlacesAsExpected)
{
    // In the tie case the fifth rectangle, at x 6 to 8, lies 2 from both (0,0,4,4) and
    // (10,0,12,2); their areas are 16 and 4, so it joins the second.
    struct Case {
        const char* what;
        std::vector<sRect> adds;
        const char* expect;
    } cases[] = {
        {"side by side", {rect(0, 0, 10, 10), rect(10, 0, 20, 10)}, "(0,0,20,10)"},
        {"corner to corner", {rect(0, 0, 5, 5), rect(5, 5, 8, 8)}, "(0,0,8,8)"},
        {"one pixel apart stays apart", {rect(0, 0, 5, 5), rect(6, 0, 8, 5)}, "(0,0,5,5)(6,0,8,5)"},
        {"clipped to the image", {rect(-5, -5, 3, 3), rect(95, 90, 120, 130)}, "(0,0,3,3)(95,90,100,100)"},
        // The fifth goes into the nearest of the first four.
        {"fifth into nearest",
         {rect(0, 0, 2, 2), rect(50, 0, 52, 2), rect(0, 50, 2, 52), rect(50, 50, 52, 52), rect(45, 47, 46, 48)},
         "(0,0,2,2)(50,0,52,2)(0,50,2,52)(45,47,52,52)"},
        // Equal distance: the smaller area wins.
        {"tie on distance, smaller area",
         {rect(0, 0, 4, 4), rect(10, 0, 12, 2), rect(0, 80, 2, 82), rect(80, 80, 82, 82), rect(6, 0, 8, 2)},
         "(0,0,4,4)(6,0,12,2)(0,80,2,82)(80,80,82,82)"},
        // Equal distance and area: the earlier wins.
        {"tie on both, earlier",
         {rect(0, 0, 2, 2), rect(10, 0, 12, 2), rect(0, 80, 2, 82), rect(80, 80, 82, 82), rect(5, 0, 7, 2)},
         "(0,0,7,2)(10,0,12,2)(0,80,2,82)(80,80,82,82)"},
        // A merge that reaches other rectangles pulls them in as well.
        {"cascade",
         {rect(0, 0, 2, 2), rect(10, 0, 12, 2), rect(20, 0, 22, 2), rect(0, 80, 2, 82), rect(1, 0, 21, 1)},
         "(0,0,22,2)(0,80,2,82)"},
    };
    for (const Case& c : cases) {
        SRectTracer t;
        resetRectTracer(t, sSize{100, 100});
        for (const sRect& r : c.adds) ASSERT_TRUE(addTraceRect(t, r)) << c.what;
        EXPECT_EQ(show(t), c.expect) << c.what;
    }
}

TEST(RectTracer, RefusesWhatLiesOutsideOrIsEmpty)
{
    SRectTracer t = tracer(50, 40, {rect(1, 1, 4, 4)});
    // Refused in turn: starting at the right edge, ending at the left edge, starting at the bottom
    // edge, no width, and reversed corners; none of them changes the tracer.
    for (const sRect& r : {rect(50, 0, 60, 10), rect(-10, 0, 0, 10), rect(0, 40, 5, 45), rect(5, 5, 5, 9), rect(9, 9, 3, 3)})
        EXPECT_FALSE(addTraceRect(t, r));
    EXPECT_EQ(show(t), "(1,1,4,4)");

    SRectTracer none;
    clearRectTracer(none);  // no size: everything is outside
    EXPECT_FALSE(addTraceRect(none, rect(0, 0, 1, 1)));
    EXPECT_EQ(none.cnt, 0);

    resetRectTracer(t, sSize{8, 8});
    EXPECT_EQ(t.cnt, 0);
    EXPECT_EQ(t.allSize.x, 8);
    // freeRectTracer forgets the image size as well as the rectangles.
    freeRectTracer(t);
    EXPECT_EQ(t.allSize.x, 0);
}

TEST(RectTracer, StaysSmallSeparateAndCoversEverythingAdded)
{
    const int W = 48, H = 36;
    // A fixed seed makes every run draw the same rectangles.
    uint32_t seed = 7;
    auto rnd = [&](int n) {
        seed = seed * 134775813u + 1;
        return int((seed >> 16) % uint32_t(n));
    };
    for (int round = 0; round < 60; ++round) {
        SRectTracer t;
        resetRectTracer(t, sSize{W, H});
        std::vector<uint8_t> added(W * H, 0);
        for (int step = 0; step < 12; ++step) {
            // Rectangles may stick out up to 5 pixels past each side, so both clipping and
            // outright refusal get exercised.
            int x0 = rnd(W + 10) - 5, y0 = rnd(H + 10) - 5;
            sRect r = rect(x0, y0, x0 + 1 + rnd(8), y0 + 1 + rnd(8));
            if (!addTraceRect(t, r)) continue;
            // Marks only the clipped part, which is all the tracer must cover.
            for (int y = std::max(r.y0, 0); y < std::min(r.y1, H); ++y)
                for (int x = std::max(r.x0, 0); x < std::min(r.x1, W); ++x) added[y * W + x] = 1;

            ASSERT_GE(t.cnt, 1);
            ASSERT_LE(t.cnt, 4);
            for (int i = 0; i < t.cnt; ++i) {
                const sRect& a = t.rects[i];
                ASSERT_TRUE(a.x0 >= 0 && a.y0 >= 0 && a.x1 <= W && a.y1 <= H && a.x0 < a.x1 && a.y0 < a.y1)
                    << show(t);
                // No two stored rectangles may touch, since touching ones are merged.
                for (int j = i + 1; j < t.cnt; ++j) ASSERT_FALSE(gapZero(a, t.rects[j])) << show(t);
            }
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    if (!added[y * W + x]) continue;
                    bool covered = false;
                    for (int i = 0; i < t.cnt; ++i) {
                        const sRect& a = t.rects[i];
                        covered |= x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1;
                    }
                    ASSERT_TRUE(covered) << x << "," << y << " " << show(t);
                }
        }
    }
}
