#include "document/seed_fill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "tests/support/test_support.h"

using testsupport::gridsEqual;

namespace {

constexpr uint32_t W = 0xFFFFFFFFu;  // opaque white
constexpr uint32_t K = 0xFF000000u;  // opaque black

struct Grid {
    TMTC img;
    TChannel out;
    Grid(int w, int h, const std::vector<uint32_t>& px) : img(w, h), out(w, h)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.seekBGRA(x, y)->all = px[size_t(y * w + x)];
        out.PixelFill(0);
    }
    std::vector<uint8_t> marks() const
    {
        std::vector<uint8_t> v;
        for (int y = 0; y < out.m_dwHeight; ++y)
            for (int x = 0; x < out.m_dwWidth; ++x) v.push_back(out.getColor(x, y));
        return v;
    }
    sRect all() const { return sRect{{{0, 0, img.m_dwWidth, img.m_dwHeight}}}; }
};

// Keeps the graded marks visible: finishing would set them all to 255.
template <class Base>
struct Unfinished : Base {
    using Base::Base;
    int finishes = 0;
    bool finish() override
    {
        ++finishes;
        return true;
    }
};

// Runs the given kind over one row and answers the marks.
template <class Fill>
std::vector<uint8_t> fillRow(const std::vector<uint32_t>& row, int32_t val, int32_t startLimit = 0)
{
    Grid g(int(row.size()), 1, row);
    Unfinished<Fill> f(64, &g.img, &g.out, g.all());
    if (startLimit > 0) f.limitVal = startLimit;
    EXPECT_TRUE(f.start(TPoint{0, 0}, val));
    return g.marks();
}

}  // namespace

TEST(SeedFill, CoverageFallsFrom255AtTheKeyTo1AtTheTolerance)
{
    const uint32_t key = 0xFF646464u;  // grey 100
    auto red = [](int dr) { return uint32_t(0xFF006464u | uint32_t(100 + dr) << 16); };
    struct Case {
        const char* what;
        int32_t val, startLimit;
        std::vector<uint32_t> row;
        std::vector<uint8_t> marks;
    } cases[] = {
        // d = 25 gives 75 * 255 / 100 = 191; d = 100 is the tolerance; d = 121 stops the run.
        {"tolerance 100", 100, 0, {key, red(5), red(10), red(11), key}, {255, 191, 1, 0, 0}},
        {"tolerance 1", 1, 0, {key, red(1), red(-1), red(2)}, {255, 1, 1, 0}},
        // A fresh finder's tolerance is 10: d = 9 gives 25, d = 10 gives 1.
        {"val 0 keeps 10", 0, 0, {key, red(3), red(-3), red(0), red(4)}, {255, 25, 25, 255, 0}},
        {"val -7 keeps 10", -7, 0, {key, red(3), red(4)}, {255, 25, 0}},
        {"val 0 keeps an earlier 1", 0, 1, {key, red(1), red(2)}, {255, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(gridsEqual(c.marks, fillRow<CSeedFillTC>(c.row, c.val, c.startLimit), int(c.row.size())));
    }
}

TEST(SeedFill, LargeToleranceDoesNotOverflowTheCoverage)
{
    // (limit - d) * 255 exceeds 32 bits here; the marks must still fall from 255.
    const int32_t lim = 0x7FFFFFFF;
    EXPECT_TRUE(gridsEqual<uint8_t>({255, 254, 254}, fillRow<CSeedFillTC>({K, 0xFF0000FFu, W}, lim), 3));
}

TEST(SeedFill, ClosedShapeFillsToItsBorderAndAGapLeaks)
{
    // A ring of black; inside and outside white. Only a side gap joins them;
    // a corner touching diagonally does not (4-connected).
    const std::vector<uint32_t> closed = {
        W, W, W, W, W, W,  //
        W, K, K, K, K, W,  //
        W, K, W, W, K, W,  //
        W, K, W, W, K, W,  //
        W, K, K, K, W, W,  //
        W, W, W, W, W, W,  //
    };
    std::vector<uint32_t> open = closed;
    open[2 * 6 + 4] = W;  // gap in the right side

    const std::vector<uint8_t> inside = {
        0, 0, 0,   0,   0, 0,  //
        0, 0, 0,   0,   0, 0,  //
        0, 0, 255, 255, 0, 0,  //
        0, 0, 255, 255, 0, 0,  //
        0, 0, 0,   0,   0, 0,  //
        0, 0, 0,   0,   0, 0,  //
    };
    {
        Grid g(6, 6, closed);
        CSeedFillTC f(64, &g.img, &g.out, g.all());
        EXPECT_TRUE(f.start(TPoint{3, 3}, 10));
        EXPECT_FALSE(f.overflow);
        EXPECT_TRUE(gridsEqual(inside, g.marks(), 6));
    }
    {
        Grid g(6, 6, open);
        CSeedFillTC f(64, &g.img, &g.out, g.all());
        EXPECT_TRUE(f.start(TPoint{3, 3}, 10));
        std::vector<uint8_t> leaked(36);
        for (size_t i = 0; i < 36; ++i) leaked[i] = open[i] == W ? 255 : 0;
        EXPECT_TRUE(gridsEqual(leaked, g.marks(), 6));
    }
    {
        // Seeded on the border itself: the ring alone.
        Grid g(6, 6, closed);
        CSeedFillTC f(64, &g.img, &g.out, g.all());
        EXPECT_TRUE(f.start(TPoint{1, 1}, 10));
        std::vector<uint8_t> ring(36);
        for (size_t i = 0; i < 36; ++i) ring[i] = closed[i] == K ? 255 : 0;
        EXPECT_TRUE(gridsEqual(ring, g.marks(), 6));
    }
}

TEST(SeedFill, MatchesAPlainFloodFillOnRandomImages)
{
    // Two colours at random: the region must be exactly the 4-connected
    // component of the seed, whatever turns the spans take.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20; ++round) {
        const int w = 40, h = 30;
        std::vector<uint32_t> px(size_t(w * h));
        for (uint32_t& p : px) p = (rng() % 100) < 58 ? W : K;
        const int sx = int(rng() % w), sy = int(rng() % h);

        std::vector<uint8_t> expect(px.size(), 0);
        std::deque<std::pair<int, int>> q{{sx, sy}};
        expect[size_t(sy * w + sx)] = 255;
        while (!q.empty()) {
            auto [x, y] = q.front();
            q.pop_front();
            const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (auto& s : d) {
                const int nx = x + s[0], ny = y + s[1];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const size_t i = size_t(ny * w + nx);
                if (expect[i] || px[i] != px[size_t(sy * w + sx)]) continue;
                expect[i] = 255;
                q.emplace_back(nx, ny);
            }
        }

        Grid g(w, h, px);
        CSeedFillTC f(8192, &g.img, &g.out, g.all());
        SCOPED_TRACE(round);
        ASSERT_TRUE(f.start(TPoint{sx, sy}, 10));
        ASSERT_FALSE(f.overflow);
        ASSERT_TRUE(gridsEqual(expect, g.marks(), w));
    }
}

// A kind derived once more, overriding nothing that changes the result: it
// runs the loops that call the pixel slots virtually.
template <class Base>
struct Derived : Base {
    using Base::Base;
    bool isDone(int32_t x, int32_t y) override { return Base::isDone(x, y); }
};

template <class Fill, class... Extra>
void expectBothPathsAgree(std::mt19937& rng, Extra... extra)
{
    const uint32_t palette[] = {W, K, 0xFFF0F0F0u, 0xFF0A0A0Au, 0x80FFFFFFu, 0x7FF8F8F8u, 0x00000000u, 0x03000000u};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const int w = 37, h = 23;
        std::vector<uint32_t> px(size_t(w * h));
        for (uint32_t& p : px) p = palette[rng() % (round % 2 ? 8 : 4)];
        const TPoint seed{int32_t(rng() % w), int32_t(rng() % h)};
        const int32_t tol = int32_t(rng() % 3000) + 1;
        Grid a(w, h, px), b(w, h, px);
        Fill fast(8192, &a.img, &a.out, a.all(), extra...);
        Derived<Fill> slow(8192, &b.img, &b.out, b.all(), extra...);
        fast.useAntiAlias = slow.useAntiAlias = true;
        ASSERT_EQ(fast.start(seed, tol), slow.start(seed, tol));
        ASSERT_TRUE(gridsEqual(b.marks(), a.marks(), w));
        // The graded marks of every pixel, reachable or not.
        a.out.PixelFill(0);
        b.out.PixelFill(0);
        for (int y = 0; y < h; ++y) {
            fast.fillLine(0, y, w);
            slow.fillLine(0, y, w);
        }
        ASSERT_TRUE(gridsEqual(b.marks(), a.marks(), w));
    }
}

TEST(SeedFill, EachKindGivesTheSameBytesThroughTheVirtualSlots)
{
    std::mt19937 rng(777);
    expectBothPathsAgree<CSeedFillTC>(rng);
    expectBothPathsAgree<CSeedFillTCWithAlpha>(rng);
    CBlockVCH sel(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) sel.setPixel(x, y, rng() % 5 ? 200 : 0);
    expectBothPathsAgree<CSeedFillTCWithMask>(rng, TPoint{2, 3}, &sel);
}

TEST(SeedFill, SeedsAreTakenOldestFirst)
{
    // Rows filled from the middle of a 3 x 5 area: both neighbours of a row
    // are queued before either grows further.
    struct Spy : CSeedFillTC {
        using CSeedFillTC::CSeedFillTC;
        std::vector<int32_t> rows;
        void fillLine(int32_t x, int32_t y, int32_t n) override
        {
            rows.push_back(y);
            CSeedFillTC::fillLine(x, y, n);
        }
    };
    Grid g(3, 5, std::vector<uint32_t>(15, W));
    Spy f(8, &g.img, &g.out, g.all());
    EXPECT_TRUE(f.start(TPoint{1, 2}, 10));
    EXPECT_EQ(f.rows, (std::vector<int32_t>{2, 1, 3, 0, 4}));
}

TEST(SeedFill, NeverCrossesTheClipRectangle)
{
    const std::vector<uint32_t> white(6 * 5, W);
    {
        // Right and bottom edges excluded.
        Grid g(6, 5, white);
        CSeedFillTC f(64, &g.img, &g.out, sRect{{{1, 1, 4, 3}}});
        EXPECT_TRUE(f.start(TPoint{2, 2}, 10));
        const std::vector<uint8_t> expect = {
            0, 0,   0,   0,   0, 0,  //
            0, 255, 255, 255, 0, 0,  //
            0, 255, 255, 255, 0, 0,  //
            0, 0,   0,   0,   0, 0,  //
            0, 0,   0,   0,   0, 0,  //
        };
        EXPECT_TRUE(gridsEqual(expect, g.marks(), 6));
    }
    {
        // A clip larger than the image is limited to it.
        Grid g(6, 5, white);
        CSeedFillTC f(64, &g.img, &g.out, sRect{{{-50, -50, 1000, 1000}}});
        EXPECT_TRUE(f.start(TPoint{5, 4}, 10));
        EXPECT_TRUE(gridsEqual(std::vector<uint8_t>(30, 255), g.marks(), 6));
    }
    {
        // And to a channel smaller than the image.
        Grid g(6, 5, white);
        TChannel small(3, 2);
        small.PixelFill(0);
        CSeedFillTC f(64, &g.img, &small, g.all());
        EXPECT_TRUE(f.start(TPoint{0, 0}, 10));
        EXPECT_EQ(f.clipRect.x1, 3);
        EXPECT_EQ(f.clipRect.y1, 2);
        EXPECT_FALSE(f.start(TPoint{4, 4}, 10));
    }
}

TEST(SeedFill, StartsOutsideTheImageOrWithoutPixelsFail)
{
    const std::vector<uint32_t> white(4 * 3, W);
    const struct {
        const char* what;
        sRect clip;
        TPoint pos;
    } cases[] = {
        {"left of the image", {{{-10, -10, 10, 10}}}, {-1, 0}},
        {"below the image", {{{-10, -10, 10, 10}}}, {0, 3}},
        {"right of the clip", {{{0, 0, 2, 2}}}, {2, 0}},
        {"empty clip", {{{0, 0, 0, 0}}}, {0, 0}},
        {"far away", {{{0, 0, 4, 3}}}, {INT32_MIN, INT32_MAX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g(4, 3, white);
        CSeedFillTCWithAlpha f(64, &g.img, &g.out, c.clip);
        EXPECT_FALSE(f.start(c.pos, 10));
        EXPECT_FALSE(f.overflow);
        EXPECT_TRUE(gridsEqual(std::vector<uint8_t>(12, 0), g.marks(), 4));
    }

    TMTC none;
    TChannel out(4, 3);
    CSeedFillTC noImage(64, &none, &out, sRect{{{0, 0, 4, 3}}});
    EXPECT_FALSE(noImage.start(TPoint{0, 0}, 10));
    CSeedFillTC nothing(64, nullptr, nullptr, sRect{{{0, 0, 4, 3}}});
    EXPECT_FALSE(nothing.start(TPoint{0, 0}, 10));
    CSeedFillTC noQueue(0, &none, &out, sRect{{{0, 0, 4, 3}}});
    EXPECT_FALSE(noQueue.start(TPoint{0, 0}, 10));
}

TEST(SeedFill, OverflowStopsWithoutFinishingAndAResetClearsIt)
{
    // Five white teeth over a white bottom row: filling the bottom row queues
    // five seeds in the row above at once.
    const std::vector<uint32_t> comb = {
        W, K, W, K, W, K, W, K, W,  //
        W, K, W, K, W, K, W, K, W,  //
        W, W, W, W, W, W, W, W, W,  //
    };
    {
        Grid g(9, 3, comb);
        Unfinished<CSeedFillTC> f(4, &g.img, &g.out, g.all());
        EXPECT_TRUE(f.start(TPoint{0, 2}, 10));
        EXPECT_TRUE(f.overflow);
        EXPECT_EQ(f.finishes, 0);
        // Only what was marked before the overflow.
        const std::vector<uint8_t> partial = {
            0, 0, 0, 0, 0, 0, 0, 0, 0,  //
            0, 0, 0, 0, 0, 0, 0, 0, 0,  //
            255, 255, 255, 255, 255, 255, 255, 255, 255,  //
        };
        EXPECT_TRUE(gridsEqual(partial, g.marks(), 9));

        // The same finder on a simple area runs to the end.
        Grid plain(9, 3, std::vector<uint32_t>(27, K));
        f.imageTC = &plain.img;
        f.maskTC = &plain.out;
        EXPECT_TRUE(f.start(TPoint{4, 1}, 10));
        EXPECT_FALSE(f.overflow);
        EXPECT_EQ(f.finishes, 1);
    }
    {
        Grid g(9, 3, comb);
        Unfinished<CSeedFillTC> f(5, &g.img, &g.out, g.all());
        EXPECT_TRUE(f.start(TPoint{0, 2}, 10));
        EXPECT_FALSE(f.overflow);
        EXPECT_EQ(f.finishes, 1);
        std::vector<uint8_t> full(27);
        for (size_t i = 0; i < 27; ++i) full[i] = comb[i] == W ? 255 : 0;
        EXPECT_TRUE(gridsEqual(full, g.marks(), 9));
    }
}

TEST(SeedFill, FinishingGrowsTheRegionAndAnswersWhetherAnythingIsMarked)
{
    // One white pixel among black ones.
    std::vector<uint32_t> px(5 * 5, K);
    px[12] = W;
    const std::vector<uint8_t> plain = {
        0, 0, 0,   0, 0,  //
        0, 0, 0,   0, 0,  //
        0, 0, 255, 0, 0,  //
        0, 0, 0,   0, 0,  //
        0, 0, 0,   0, 0,  //
    };
    const std::vector<uint8_t> grown = {
        0, 0,  0,   0,  0,  //
        0, 42, 84,  42, 0,  //
        0, 84, 255, 84, 0,  //
        0, 42, 84,  42, 0,  //
        0, 0,  0,   0,  0,  //
    };
    for (bool anti : {false, true}) {
        SCOPED_TRACE(anti);
        Grid g(5, 5, px);
        CSeedFillTC f(64, &g.img, &g.out, g.all());
        f.useAntiAlias = anti;
        EXPECT_TRUE(f.start(TPoint{2, 2}, 10));
        EXPECT_TRUE(gridsEqual(anti ? grown : plain, g.marks(), 5));
    }
    {
        // Nothing fillable at the seed: nothing marked, false.
        Grid g(5, 5, px);
        CSeedFillTCWithMask f(64, &g.img, &g.out, g.all(), TPoint{0, 0}, nullptr);
        EXPECT_FALSE(f.start(TPoint{2, 2}, 10));
    }
}

TEST(SeedFillWithAlpha, TransparentSeedComparesAlphaOnly)
{
    // Colour is ignored; a pixel of alpha a lies at 2 * a * a. Tolerance 200:
    // a = 5 gives 150 * 255 / 200 = 191, a = 10 is the edge, a = 11 stops.
    const std::vector<uint32_t> row = {0x00000000u, 0x00FF8040u, 0x05123456u, 0x0A000000u, 0x0B000000u, 0x00000000u};
    EXPECT_TRUE(gridsEqual<uint8_t>({255, 255, 191, 1, 0, 0}, fillRow<CSeedFillTCWithAlpha>(row, 200), 6));
    // The plain kind compares colour only and crosses the alpha step.
    EXPECT_TRUE(gridsEqual<uint8_t>({255, 0, 0, 0, 0, 0}, fillRow<CSeedFillTC>(row, 200), 6));
}

TEST(SeedFillWithAlpha, ColoursCompareAsTheyLookOverAContrastingBackground)
{
    struct Case {
        const char* what;
        int32_t val;
        std::vector<uint32_t> row;
        std::vector<uint8_t> marks;
        uint32_t bg, key;
    } cases[] = {
        // Light key: judged over black, half white looks like grey 128.
        {"light half-transparent key", 10, {0x80FFFFFFu, 0xFF808080u, 0xFFFFFFFFu}, {255, 255, 0}, 0, 0x00808080u},
        // Dark key: over white, half black looks like grey 127.
        {"dark half-transparent key", 10, {0x80000000u, 0xFF7F7F7Fu, 0xFF000000u}, {255, 255, 0}, 0x00FFFFFFu,
         0x007F7F7Fu},
        // Luma exactly 128 is not above it: the background stays white.
        // (1, 1, 1) at half over white is 127: d = 3 gives 7 * 255 / 10 = 178 (over black it would fail).
        {"luma 128", 10, {0xFF808080u, 0x80010101u}, {255, 178}, 0x00FFFFFFu, 0x00808080u},
        // A transparent pixel against a coloured key lies at 0x30000.
        {"transparent vs colour", 0x2FFFF, {0xFFFF0000u, 0x00FF0000u}, {255, 0}, 0x00FFFFFFu, 0x00FF0000u},
        {"transparent at the edge", 0x30000, {0xFFFF0000u, 0x00FF0000u}, {255, 1}, 0x00FFFFFFu, 0x00FF0000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g(int(c.row.size()), 1, c.row);
        Unfinished<CSeedFillTCWithAlpha> f(16, &g.img, &g.out, g.all());
        EXPECT_TRUE(f.start(TPoint{0, 0}, c.val));
        EXPECT_FALSE(f.bAlpha);
        EXPECT_EQ(uint32_t(f.bgColor.all), c.bg);
        EXPECT_EQ(uint32_t(f.keyColor.all & 0x00FFFFFFu), c.key);
        EXPECT_TRUE(gridsEqual(c.marks, g.marks(), int(c.row.size())));
    }
}

TEST(SeedFillWithMask, UnselectedPixelsStopTheFillLikeABorder)
{
    const std::vector<uint32_t> white(6 * 4, W);
    // Selection image 8 x 6; the paper sits at (1, 1) inside it. Selected:
    // selection columns 2..5 of rows 1..3, plus a pixel of value 1.
    CBlockVCH sel(8, 6);
    sel.fillArea(sBox{{{2, 1, 4, 3}}}, 255);
    sel.setPixel(1, 2, 1);
    sel.setPixel(3, 2, 0);  // a hole
    const std::vector<uint8_t> expect = {
        0,   255, 255, 255, 255, 0,  //
        255, 255, 0,   255, 255, 0,  //
        0,   255, 255, 255, 255, 0,  //
        0,   0,   0,   0,   0,   0,  //
    };
    {
        Grid g(6, 4, white);
        CSeedFillTCWithMask f(64, &g.img, &g.out, g.all(), TPoint{1, 1}, &sel);
        EXPECT_TRUE(f.start(TPoint{3, 1}, 10));
        EXPECT_TRUE(gridsEqual(expect, g.marks(), 6));
        // A seed on an unselected pixel marks nothing.
        Grid h(6, 4, white);
        CSeedFillTCWithMask u(64, &h.img, &h.out, h.all(), TPoint{1, 1}, &sel);
        EXPECT_FALSE(u.start(TPoint{5, 3}, 10));
        EXPECT_TRUE(gridsEqual(std::vector<uint8_t>(24, 0), h.marks(), 6));
    }
    {
        // The paper reaching past the selection image: outside it nothing is selected.
        CBlockVCH full(3, 3);
        full.fillArea(sBox{{{0, 0, 3, 3}}}, 255);
        Grid g(6, 4, white);
        CSeedFillTCWithMask f(64, &g.img, &g.out, g.all(), TPoint{-1, 0}, &full);
        EXPECT_TRUE(f.start(TPoint{2, 1}, 10));
        const std::vector<uint8_t> inside = {
            0, 255, 255, 255, 0, 0,  //
            0, 255, 255, 255, 0, 0,  //
            0, 255, 255, 255, 0, 0,  //
            0, 0,   0,   0,   0, 0,  //
        };
        EXPECT_TRUE(gridsEqual(inside, g.marks(), 6));
    }
}

TEST(SeedFill, LargeImagesFinishWithinTheQueue)
{
    // A big uniform area and a comb of one-pixel teeth across a wide image:
    // many seeds wait at once, none is lost, and the fill ends.
    const int w = 3000, h = 400;
    std::vector<uint32_t> px(size_t(w) * h, W);
    for (int x = 1; x < w; x += 2)
        for (int y = 0; y < h - 1; ++y) px[size_t(y) * w + x] = K;
    Grid g(w, h, px);
    CSeedFillTC f(8192, &g.img, &g.out, g.all());
    ASSERT_TRUE(f.start(TPoint{0, h - 1}, 10));
    EXPECT_FALSE(f.overflow);
    sRect r{};
    ASSERT_TRUE(g.out.findRect(r));
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.x1, w);
    EXPECT_EQ(g.out.getColor(0, 0), 255);
    EXPECT_EQ(g.out.getColor(w - 2, 0), 255);
    EXPECT_EQ(g.out.getColor(1, 0), 0);

    // The same comb with a queue too small for its teeth overflows instead.
    TChannel out2(w, h);
    out2.PixelFill(0);
    CSeedFillTC small(100, &g.img, &out2, g.all());
    EXPECT_TRUE(small.start(TPoint{0, h - 1}, 10));
    EXPECT_TRUE(small.overflow);
}
