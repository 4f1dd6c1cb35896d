#include "raster/ant_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// A view that scales canvas points and shifts them; rotation and mirroring
// are given separately, as the segment direction reads them.
class FakeView : public IAntView {
public:
    float zoom = 1.0f;
    float sn = 0.0f;
    float cs = 1.0f;
    bool mirrored = false;
    TPoint shift{0, 0};

    float GetZoomScale() const override { return zoom; }
    float viewSin() const override { return sn; }
    float viewCos() const override { return cs; }
    bool bVisReverse() const override { return mirrored; }
    void convToViewPos(psPos pos) const override
    {
        pos->x = int32_t(std::trunc(float(pos->x) * zoom + 0.01f)) + shift.x;
        pos->y = int32_t(std::trunc(float(pos->y) * zoom + 0.01f)) + shift.y;
    }
};

// Rows of '.' (0), '1' (1), '+' (128) and '#' (255).
TChannel channelOf(const std::vector<std::string>& rows)
{
    TChannel ch(int32_t(rows[0].size()), int32_t(rows.size()));
    for (int y = 0; y < ch.m_dwHeight; ++y)
        for (int x = 0; x < ch.m_dwWidth; ++x) {
            const char c = rows[size_t(y)][size_t(x)];
            *ch.seek(x, y) = c == '#' ? 255 : c == '+' ? 128 : c == '1' ? 1 : 0;
        }
    return ch;
}

std::string points(const CPointList& l)
{
    std::string s;
    for (int t = 0; t < l.Count(); ++t)
        for (int k = 0; k < l.getTableCount(t); ++k) {
            const TPoint& p = l.getTable(t)[k];
            s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        }
    return s;
}

std::string points(const std::vector<TPoint>& v)
{
    std::string s;
    for (const TPoint& p : v) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

// The image as rows: 'B' black, 'W' white, '.' untouched.
std::vector<std::string> picture(const TMTC& tc)
{
    std::vector<std::string> rows;
    for (int y = 0; y < tc.m_dwHeight; ++y) {
        std::string r;
        for (int x = 0; x < tc.m_dwWidth; ++x) {
            const uint32_t c = tc.getColor(x, y);
            r += c == 0xFF000000u ? 'B' : c == 0xFFFFFFFFu ? 'W' : c == 0 ? '.' : '?';
        }
        rows.push_back(r);
    }
    return rows;
}

std::string joined(const std::vector<std::string>& rows)
{
    std::string s;
    for (const auto& r : rows) s += r + "\n";
    return s;
}

}  // namespace

TEST(AntPoints, OutlinesOfSmallMasks)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        const char* xon;
        const char* xoff;
        const char* yon;
        const char* yoff;
    } cases[] = {
        {"square", {"....", ".##.", ".##.", "...."}, "(1,1)(1,2)", "(3,1)(3,2)", "(1,1)(2,1)", "(1,3)(2,3)"},
        // Any non-zero value is inside.
        {"L shape", {"1...", "+...", "##..", "...."}, "(0,0)(0,1)(0,2)", "(1,0)(1,1)(2,2)", "(0,0)(1,2)",
         "(0,3)(1,3)"},
        {"ring with a hole",
         {"####", "#..#", "#..#", "####"},
         "(0,0)(0,1)(3,1)(0,2)(3,2)(0,3)",
         "(4,0)(1,1)(4,1)(1,2)(4,2)(4,3)",
         "(0,0)(1,0)(1,3)(2,0)(2,3)(3,0)",
         "(0,4)(1,1)(1,4)(2,1)(2,4)(3,4)"},
        {"touching every edge", {"###", "###", "###"}, "(0,0)(0,1)(0,2)", "(3,0)(3,1)(3,2)", "(0,0)(1,0)(2,0)",
         "(0,3)(1,3)(2,3)"},
        {"single pixel",
         {"........", "........", "........", "........", "........", "........", "........", ".....#..",
          "........", "........"},
         "(5,7)", "(6,7)", "(5,7)", "(5,8)"},
        {"one by one", {"#"}, "(0,0)", "(1,0)", "(0,0)", "(0,1)"},
    };
    for (const Case& c : cases) {
        TChannel ch = channelOf(c.rows);
        CAntPoints ants(nullptr, 204);
        EXPECT_TRUE(ants.findEdge(&ch, false)) << c.what;
        EXPECT_EQ(points(ants.xonList), c.xon) << c.what;
        EXPECT_EQ(points(ants.xoffList), c.xoff) << c.what;
        EXPECT_EQ(points(ants.yonList), c.yon) << c.what;
        EXPECT_EQ(points(ants.yoffList), c.yoff) << c.what;
        EXPECT_TRUE(ants.hasPoint()) << c.what;
    }
}

// The column scan reads rows in strips; its lists must equal a plain
// column-by-column walk for any width around the strip size.
TEST(AntPoints, OutlinesMatchAPlainWalkOnRandomMasks)
{
    std::mt19937 rng(12345);
    const struct {
        int w, h, percent;
    } sizes[] = {{1, 1, 50}, {1, 40, 50}, {63, 5, 50}, {64, 3, 80}, {65, 7, 30}, {130, 17, 5}, {200, 150, 95}};
    for (const auto& sz : sizes) {
        TChannel ch(sz.w, sz.h);
        for (int y = 0; y < sz.h; ++y)
            for (int x = 0; x < sz.w; ++x)
                *ch.seek(x, y) = int(rng() % 100) < sz.percent ? uint8_t(1 + rng() % 255) : 0;
        auto set = [&](int x, int y) { return *ch.seek(x, y) != 0; };
        std::vector<TPoint> xon, xoff, yon, yoff;
        for (int y = 0; y < sz.h; ++y)
            for (int x = 0; x <= sz.w; ++x) {
                const bool here = x < sz.w && set(x, y);
                const bool left = x > 0 && set(x - 1, y);
                if (here && !left) xon.push_back({x, y});
                if (!here && left) xoff.push_back({x, y});
            }
        for (int x = 0; x < sz.w; ++x)
            for (int y = 0; y <= sz.h; ++y) {
                const bool here = y < sz.h && set(x, y);
                const bool up = y > 0 && set(x, y - 1);
                if (here && !up) yon.push_back({x, y});
                if (!here && up) yoff.push_back({x, y});
            }
        CAntPoints ants(nullptr, 204);
        const bool any = !xon.empty();
        EXPECT_EQ(ants.findEdge(&ch, false), any) << sz.w << "x" << sz.h;
        EXPECT_EQ(points(ants.xonList), points(xon)) << sz.w << "x" << sz.h;
        EXPECT_EQ(points(ants.xoffList), points(xoff)) << sz.w << "x" << sz.h;
        EXPECT_EQ(points(ants.yonList), points(yon)) << sz.w << "x" << sz.h;
        EXPECT_EQ(points(ants.yoffList), points(yoff)) << sz.w << "x" << sz.h;
    }
}

// A full large mask: one "on" point per row and column at 0, one "off" at the
// far edge, over several tables.
TEST(AntPoints, FullLargeMaskGivesOnePointPerRowAndColumn)
{
    const int w = 3000, h = 2000;
    TChannel ch(w, h);
    ch.PixelFill(255);
    CAntPoints ants(nullptr, 204);
    ASSERT_TRUE(ants.findEdge(&ch, false));
    ASSERT_EQ(ants.xonList.getCount(), h);
    ASSERT_EQ(ants.xoffList.getCount(), h);
    ASSERT_EQ(ants.yonList.getCount(), w);
    ASSERT_EQ(ants.yoffList.getCount(), w);
    std::vector<TPoint> xon, xoff, yon, yoff;
    for (int y = 0; y < h; ++y) {
        xon.push_back({0, y});
        xoff.push_back({w, y});
    }
    for (int x = 0; x < w; ++x) {
        yon.push_back({x, 0});
        yoff.push_back({x, h});
    }
    EXPECT_EQ(points(ants.xonList), points(xon));
    EXPECT_EQ(points(ants.xoffList), points(xoff));
    EXPECT_EQ(points(ants.yonList), points(yon));
    EXPECT_EQ(points(ants.yoffList), points(yoff));
}

TEST(AntPoints, EmptyOrMissingChannelLeavesNoOutline)
{
    TChannel full = channelOf({"##", "##"});
    TChannel empty = channelOf({"...", "..."});
    TChannel none;
    CAntPoints ants(nullptr, 204);
    ASSERT_TRUE(ants.findEdge(&full, false));
    ants.viewOfs = TPoint{3, 4};

    EXPECT_FALSE(ants.findEdge(&empty, false));
    EXPECT_FALSE(ants.hasPoint());
    EXPECT_EQ(ants.viewOfs.x, 0);
    EXPECT_EQ(ants.viewOfs.y, 0);

    ASSERT_TRUE(ants.findEdge(&full, false));
    EXPECT_FALSE(ants.findEdge(&none, false));
    EXPECT_FALSE(ants.hasPoint());
    ASSERT_TRUE(ants.findEdge(&full, false));
    EXPECT_FALSE(ants.findEdge(nullptr, false));
    EXPECT_FALSE(ants.hasPoint());

    ASSERT_TRUE(ants.findEdge(&full, false));
    ants.clear();
    EXPECT_FALSE(ants.hasPoint());
}

// A list that cannot store its next point ends the scan with false, whichever
// list it is; the caller then clears the ants.
TEST(AntPoints, AFullListFailsTheScan)
{
    // 1025 one-pixel stripes on two rows: more than one table in every list.
    TChannel ch(2050, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2050; ++x) *ch.seek(x, y) = x % 2 ? 0 : 255;
    for (int which = 0; which < 4; ++which) {
        CAntPoints ants(nullptr, 204);
        CPointList* lists[] = {&ants.xonList, &ants.xoffList, &ants.yonList, &ants.yoffList};
        lists[which]->maxTables = 1;
        EXPECT_FALSE(ants.findEdge(&ch, false)) << which;
        EXPECT_EQ(lists[which]->getCount(), CPointList::kTableSize) << which;
    }
    CAntPoints ants(nullptr, 204);
    EXPECT_TRUE(ants.findEdge(&ch, false));
    EXPECT_EQ(ants.xonList.getCount(), 2050);
    EXPECT_EQ(ants.yoffList.getCount(), 1025);
}

TEST(AntPoints, AddingKeepsTheEarlierPoints)
{
    TChannel a = channelOf({"#.", ".."});
    TChannel b = channelOf({"..", ".#"});
    TChannel empty = channelOf({"..", ".."});
    CAntPoints ants(nullptr, 204);
    ASSERT_TRUE(ants.findEdge(&a, false));
    ants.viewOfs = TPoint{5, 5};
    ASSERT_TRUE(ants.findEdge(&b, true));
    EXPECT_EQ(points(ants.xonList), "(0,0)(1,1)");
    EXPECT_EQ(points(ants.yoffList), "(0,1)(1,2)");
    EXPECT_EQ(ants.viewOfs.x, 0);
    // An added empty channel stores nothing and says so; the earlier points stay.
    EXPECT_FALSE(ants.findEdge(&empty, true));
    EXPECT_TRUE(ants.hasPoint());
    EXPECT_EQ(ants.xoffList.getCount(), 2);
}

TEST(AntPoints, PatternPhaseSteps)
{
    CAntPoints ants(nullptr, 204);
    const uint8_t phases[] = {0xCC, 0x66, 0x33, 0x99, 0xCC};
    for (uint8_t want : phases) {
        EXPECT_EQ(ants.curMask, want);
        ants.nextPattern();
    }
    EXPECT_EQ(ants.patMask, 204);

    // Bit 0 moves to bit 7; any pattern returns after eight steps.
    CAntPoints one(nullptr, 0x01);
    one.nextPattern();
    EXPECT_EQ(one.curMask, 0x80);
    for (int pat = 0; pat < 256; ++pat) {
        CAntPoints p(nullptr, uint8_t(pat));
        for (int i = 0; i < 8; ++i) p.nextPattern();
        ASSERT_EQ(p.curMask, pat);
    }
}

// A 4 x 4 square drawn at zoom 1: every edge pixel of it, in diagonal dashes
// two black and two white ((x + y) mod 4 of 0 or 1 is black), shifted by one
// pixel after a step.
TEST(AntPoints, DrawsTheOutlineInCrawlingDashes)
{
    TChannel ch = channelOf({"........", "........", "..####..", "..####..", "..####..", "..####..", "........",
                             "........"});
    FakeView view;
    CAntPoints ants(&view, 204);
    ASSERT_TRUE(ants.findEdge(&ch, false));
    TMTC tc(8, 8);
    tc.fillAll(0);
    sBox box{};
    box.w = 8;
    box.h = 8;
    ASSERT_TRUE(ants.showAnts(&tc, box));
    const std::vector<std::string> phase0 = {"........", "........", "..BBWW..", "..B..B..",
                                             "..W..B..", "..WBBW..", "........", "........"};
    EXPECT_EQ(joined(picture(tc)), joined(phase0));

    ants.nextPattern();
    tc.fillAll(0);
    ASSERT_TRUE(ants.showAnts(&tc, box));
    const std::vector<std::string> phase1 = {"........", "........", "..WBBW..", "..B..W..",
                                             "..B..B..", "..WWBB..", "........", "........"};
    EXPECT_EQ(joined(picture(tc)), joined(phase1));
}

// One pixel at (5, 7): at zoom 2 each edge draws a 2-pixel segment (the four
// together fill the pixel's 2 x 2 window square); at 0.5 each draws a single
// pixel, "off" edges stepping one pixel outward.
TEST(AntPoints, SegmentLengthFollowsTheZoom)
{
    TChannel ch(8, 10);
    ch.PixelFill(0);
    *ch.seek(5, 7) = 255;
    const struct {
        float zoom;
        std::vector<TPoint> lit;
    } cases[] = {
        {1.0f, {{5, 7}}},
        {2.0f, {{10, 14}, {11, 14}, {10, 15}, {11, 15}}},
        {0.5f, {{2, 3}, {4, 3}, {2, 5}}},
    };
    for (const auto& c : cases) {
        FakeView view;
        view.zoom = c.zoom;
        CAntPoints ants(&view, 204);
        ASSERT_TRUE(ants.findEdge(&ch, false));
        TMTC tc(24, 24);
        tc.fillAll(0);
        sBox box{};
        box.w = 24;
        box.h = 24;
        ASSERT_TRUE(ants.showAnts(&tc, box));
        std::vector<TPoint> lit;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if (tc.getColor(x, y) != 0) lit.push_back({x, y});
        EXPECT_EQ(points(lit), points(c.lit)) << "zoom " << c.zoom << "\n" << joined(picture(tc));
    }
}

// Segment directions: x lists run along (sin, cos), y lists along (cos, -sin),
// the x component negated in a mirrored view. One xon and one yon point at
// window (6, 6), zoom 3; the other lists lie outside the clip box.
TEST(AntPoints, SegmentsTurnAndMirrorWithTheView)
{
    const float r = std::sqrt(0.5f);
    const struct {
        const char* what;
        float sn, cs;
        bool mirrored;
        std::vector<TPoint> xseg, yseg;
    } cases[] = {
        {"upright", 0, 1, false, {{6, 6}, {6, 7}, {6, 8}}, {{6, 6}, {7, 6}, {8, 6}}},
        {"-90 degrees", -1, 0, false, {{6, 6}, {5, 6}, {4, 6}}, {{6, 6}, {6, 7}, {6, 8}}},
        {"mirrored", 0, 1, true, {{6, 6}, {6, 7}, {6, 8}}, {{6, 6}, {5, 6}, {4, 6}}},
        {"mirrored -90 degrees", -1, 0, true, {{6, 6}, {7, 6}, {8, 6}}, {{6, 6}, {6, 7}, {6, 8}}},
        {"45 degrees", r, r, false, {{6, 6}, {7, 7}}, {{6, 6}, {7, 5}, {7, 4}}},
    };
    for (const auto& c : cases) {
        for (bool xList : {true, false}) {
            FakeView view;
            view.zoom = 3.0f;
            view.sn = c.sn;
            view.cs = c.cs;
            view.mirrored = c.mirrored;
            CAntPoints ants(&view, 204);
            ants.rewindLists();
            for (CPointList* l : {&ants.xonList, &ants.xoffList, &ants.yonList, &ants.yoffList})
                ASSERT_TRUE(l->addPos(100, 100));
            CPointList& on = xList ? ants.xonList : ants.yonList;
            ASSERT_TRUE(on.start());
            ASSERT_TRUE(on.addPos(2, 2));
            TMTC tc(16, 16);
            tc.fillAll(0);
            sBox box{};
            box.w = 16;
            box.h = 16;
            ASSERT_TRUE(ants.showAnts(&tc, box));
            std::vector<TPoint> lit;
            for (const TPoint& p : xList ? c.xseg : c.yseg) {
                EXPECT_NE(tc.getColor(p.x, p.y), 0u) << c.what << (xList ? " x" : " y") << " at " << p.x << ","
                                                     << p.y;
                tc.seekBGRA(p.x, p.y)->all = 0;
            }
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    EXPECT_EQ(tc.getColor(x, y), 0u) << c.what << (xList ? " x" : " y") << " stray at " << x << ","
                                                     << y;
        }
    }
}

// Points outside the clip box are skipped; a box reaching past the image
// never writes outside it; the view offset moves every point.
TEST(AntPoints, ClipBoxAndViewOffset)
{
    TChannel ch = channelOf({"####", "####", "####", "####"});
    FakeView view;
    view.zoom = 4.0f;
    CAntPoints ants(&view, 204);
    ASSERT_TRUE(ants.findEdge(&ch, false));

    TMTC tc(16, 16);
    tc.fillAll(0);
    sBox box{};
    box.x = 8;
    box.y = 0;
    box.w = 100;
    box.h = 8;
    ASSERT_TRUE(ants.showAnts(&tc, box));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x < 8 || y >= 8) {
                EXPECT_EQ(tc.getColor(x, y), 0u) << x << "," << y;
            }
    // The top edge's right half and the right side's upper half are drawn.
    EXPECT_NE(tc.getColor(8, 0), 0u);
    EXPECT_NE(tc.getColor(15, 0), 0u);
    EXPECT_NE(tc.getColor(15, 7), 0u);

    // Shifted left by 2 canvas pixels (8 window pixels at zoom 4), the whole
    // square's left half lands on the box's left part; its right half falls
    // off the image.
    tc.fillAll(0);
    ants.viewOfs = TPoint{-2, 0};
    box.x = -100;
    box.y = -100;
    box.w = 300;
    box.h = 300;
    ASSERT_TRUE(ants.showAnts(&tc, box));
    EXPECT_NE(tc.getColor(0, 0), 0u);
    EXPECT_NE(tc.getColor(0, 15), 0u);
    EXPECT_NE(tc.getColor(7, 15), 0u);
    EXPECT_EQ(tc.getColor(8, 15), 0u);
}

TEST(AntPoints, NothingToDrawWithoutPoints)
{
    FakeView view;
    CAntPoints ants(&view, 204);
    TMTC tc(4, 4);
    tc.fillAll(0);
    sBox box{};
    box.w = 4;
    box.h = 4;
    EXPECT_FALSE(ants.showAnts(&tc, box));
    // Three lists with points are not enough.
    ants.rewindLists();
    ASSERT_TRUE(ants.xonList.addPos(1, 1));
    ASSERT_TRUE(ants.xoffList.addPos(2, 1));
    ASSERT_TRUE(ants.yonList.addPos(1, 1));
    EXPECT_FALSE(ants.showAnts(&tc, box));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(tc.getColor(x, y), 0u);
}
