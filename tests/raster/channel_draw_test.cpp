#include "raster/channel_draw.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

using testsupport::gridsEqual;
using Bytes = std::vector<uint8_t>;

namespace {

TChannel filled(int w, int h, uint8_t v)
{
    TChannel ch(w, h);
    ch.PixelFill(v);
    return ch;
}

Bytes grid(const TChannel& ch)
{
    Bytes out;
    for (int y = 0; y < ch.m_dwHeight; ++y)
        for (int x = 0; x < ch.m_dwWidth; ++x) out.push_back(ch.getColor(x, y));
    return out;
}

Bytes row(const TChannel& ch, int y)
{
    Bytes out;
    for (int x = 0; x < ch.m_dwWidth; ++x) out.push_back(ch.getColor(x, y));
    return out;
}

Bytes column(const TChannel& ch, int x)
{
    Bytes out;
    for (int y = 0; y < ch.m_dwHeight; ++y) out.push_back(ch.getColor(x, y));
    return out;
}

// Restores the initial channel put when a test leaves.
struct PutGuard {
    ~PutGuard() { channel::setExPutProc(nullptr); }
};

}  // namespace

TEST(ChannelDraw, SpanCoverageInSixtyFourths)
{
    struct Case {
        float x1, x2;
        uint32_t color;
        float alpha;
        bool keepLarger;
        uint8_t before;
        Bytes expected;  // pixels 0..8
    };
    const Case cases[] = {
        // Pixels 1..7 are visited: the sample at exactly 2.0 is outside, so
        // pixel 2 gets 63 of 64; the outer pixels are written with 0.
        {2.0f, 6.0f, 255, 1.0f, false, 9, {9, 0, 251, 255, 255, 255, 0, 0, 9}},
        // Half a pixel on each end: the sample at exactly 2.5 is outside, the
        // one at 5.5 - 1/64 inside; pixels 1..6 are visited.
        {2.5f, 5.5f, 255, 1.0f, false, 9, {9, 0, 123, 255, 255, 127, 0, 9, 9}},
        // full = trunc(color * alpha) = 100; pixel 2 = 100 * 63 >> 6.
        {2.0f, 6.0f, 200, 0.5f, false, 0, {0, 0, 98, 100, 100, 100, 0, 0, 0}},
        // Keep-larger leaves every pixel that is already as high.
        {2.0f, 6.0f, 255, 1.0f, true, 252, {252, 252, 252, 255, 255, 255, 252, 252, 252}},
    };
    for (const Case& c : cases) {
        TChannel h = filled(9, 3, c.before);
        channelDraw::zb61DrawAntiXLine(h, c.x1, c.x2, 1, c.color, c.alpha, c.keepLarger);
        EXPECT_TRUE(gridsEqual(c.expected, row(h, 1), 9)) << c.x1 << ".." << c.x2;
        EXPECT_TRUE(gridsEqual(Bytes(9, c.before), row(h, 0), 9));

        TChannel v = filled(3, 9, c.before);
        channelDraw::zb61DrawAntiYLine(v, c.x1, c.x2, 2, c.color, c.alpha, c.keepLarger);
        EXPECT_TRUE(gridsEqual(c.expected, column(v, 2), 1)) << c.x1 << ".." << c.x2;
    }
}

TEST(ChannelDraw, SpanOutsideOrHugeIsHarmless)
{
    TChannel ch = filled(8, 2, 7);
    channelDraw::zb61DrawAntiXLine(ch, 1.0f, 4.0f, -1, 255, 1.0f, false);
    channelDraw::zb61DrawAntiXLine(ch, 1.0f, 4.0f, 2, 255, 1.0f, false);
    EXPECT_TRUE(gridsEqual(Bytes(16, 7), grid(ch), 8));
    // A span from an event stream reaching far beyond the channel.
    channelDraw::zb61DrawAntiXLine(ch, -3e9f, 3e9f, 0, 255, 1.0f, false);
    EXPECT_TRUE(gridsEqual(Bytes(8, 255), row(ch, 0), 8));
    TChannel empty;
    channelDraw::zb61DrawAntiYLine(empty, 0.0f, 5.0f, 0, 255, 1.0f, true);
}

TEST(ChannelDraw, SmallDiscSupersamplesItsWholeSquare)
{
    // Centre (2, 2), radius 1: the square is pixels 1..3; samples sit at
    // fifths from each pixel's top-left corner.
    TChannel ch = filled(5, 5, 0);
    channelDraw::exDrawCircle8(ch, 2.0f, 2.0f, 1.0f, 255, 1.0f, true, false);
    const Bytes expected = {
        0, 0,   0,   0, 0,  //
        0, 132, 173, 0, 0,  // 13 and 17 of 25 samples
        0, 173, 224, 0, 0,  // 22 of 25
        0, 0,   0,   0, 0,  //
        0, 0,   0,   0, 0,
    };
    EXPECT_TRUE(gridsEqual(expected, grid(ch), 5));

    // Keep-larger writes the coverage itself, only where it is higher.
    TChannel kl = filled(5, 5, 150);
    channelDraw::exDrawCircle8(kl, 2.0f, 2.0f, 1.0f, 255, 1.0f, true, true);
    EXPECT_EQ(kl.getColor(1, 1), 150);
    EXPECT_EQ(kl.getColor(2, 1), 173);
    EXPECT_EQ(kl.getColor(2, 2), 224);

    // Without anti-aliasing a small disc covers its square at full opacity.
    TChannel hard = filled(5, 5, 0);
    channelDraw::exDrawCircle8(hard, 2.0f, 2.0f, 1.0f, 255, 1.0f, false, false);
    EXPECT_TRUE(gridsEqual(Bytes{0, 255, 255, 255, 0}, row(hard, 3), 5));
}

TEST(ChannelDraw, DiscOfNoRadiusDrawsNothing)
{
    for (float r : {0.0f, -2.0f}) {
        TChannel ch = filled(6, 6, 3);
        channelDraw::exDrawCircle8(ch, 3.0f, 3.0f, r, 255, 1.0f, true, false);
        channelDraw::zb11_DrawCircle(ch, 3.0f, 3.0f, r, 255, 1.0f, false, true);
        EXPECT_TRUE(gridsEqual(Bytes(36, 3), grid(ch), 6)) << r;
    }
    // A radius below 0.2 has no sample inside and must not divide by zero.
    TChannel tiny = filled(6, 6, 3);
    channelDraw::zb11_DrawCircle(tiny, 3.0f, 3.0f, 0.1f, 255, 1.0f, false, true);
    EXPECT_TRUE(gridsEqual(Bytes(36, 3), grid(tiny), 6));
}

TEST(ChannelDraw, LargeDiscRowAndCornerTest)
{
    // Radius 4 about (5, 5): on row 5, pixel 0 has every corner outside and
    // is skipped, pixel 1 has 20 of 25 samples, pixel 8 all 25 although a
    // corner is outside, pixel 9 none.
    TChannel ch = filled(10, 10, 9);
    channelDraw::exDrawCircle8(ch, 5.0f, 5.0f, 4.0f, 255, 1.0f, true, false);
    // 204 of the way from 9 towards 255 is 205.
    EXPECT_TRUE(gridsEqual(Bytes{9, 205, 255, 255, 255, 255, 255, 255, 255, 9}, row(ch, 5), 10));

    // The version-1.1 disc with fall-off: inside pixels take the value
    // directly ((255 * fall) >> 8), rim pixels move by the half-difference put.
    TChannel old = filled(10, 10, 0);
    channelDraw::zb11_DrawCircle(old, 5.0f, 5.0f, 4.0f, 255, 1.0f, false, true);
    EXPECT_EQ(old.getColor(5, 5), 254);  // fall 255
    EXPECT_EQ(old.getColor(4, 5), 239);  // fall 240
    EXPECT_EQ(old.getColor(8, 5), 110);  // a = 111, half-difference step from 0
    EXPECT_EQ(old.getColor(1, 5), 0);    // fall 0
    EXPECT_EQ(old.getColor(0, 5), 0);
}

TEST(ChannelDraw, PatternStampsDiscsOnAGrid)
{
    // Discs of radius 1 at (2, 2), (7, 2), (2, 7) and (7, 7); the limits
    // are cut to the channel.
    TChannel ch = filled(10, 10, 0);
    channelDraw::drawPattern(ch, 2.0f, 2.0f, 100.0f, 100.0f, 5.0f, 5.0f, 1.0f);
    const Bytes cell = {132, 173, 173, 224};
    for (int cy : {1, 6})
        for (int cx : {1, 6})
            EXPECT_TRUE(gridsEqual(cell,
                                   Bytes{ch.getColor(cx, cy), ch.getColor(cx + 1, cy), ch.getColor(cx, cy + 1),
                                         ch.getColor(cx + 1, cy + 1)},
                                   2))
                << cx << "," << cy;
    EXPECT_EQ(ch.getColor(4, 4), 0);

    // A pitch that is not positive would never end: nothing is stamped.
    TChannel none = filled(6, 6, 0);
    channelDraw::drawPattern(none, 2.0f, 2.0f, 6.0f, 6.0f, 0.0f, 3.0f, 1.0f);
    channelDraw::drawPattern(none, 2.0f, 2.0f, 6.0f, 6.0f, 3.0f, -1.0f, 1.0f);
    EXPECT_TRUE(gridsEqual(Bytes(36, 0), grid(none), 6));
}

TEST(ChannelDraw, DiscGoesThroughTheExchangeablePut)
{
    PutGuard guard;
    static int calls;
    calls = 0;
    channel::setExPutProc([](TChannel* ch, int32_t x, int32_t y, uint32_t, uint32_t) {
        ++calls;
        *ch->seek(x, y) = 77;
        return true;
    });
    TChannel ch = filled(5, 5, 0);
    channelDraw::exDrawCircle8(ch, 2.0f, 2.0f, 1.0f, 255, 1.0f, true, false);
    EXPECT_EQ(calls, 9);
    EXPECT_EQ(ch.getColor(3, 3), 77);
    // The version-1.1 disc writes directly.
    TChannel direct = filled(5, 5, 0);
    channelDraw::zb11_DrawCircle(direct, 2.0f, 2.0f, 1.0f, 255, 1.0f, false, false);
    EXPECT_EQ(calls, 9);
}

TEST(ChannelDraw, DiscClippedAtTheEdges)
{
    TChannel ch = filled(4, 4, 0);
    channelDraw::exDrawCircle8(ch, 0.0f, 0.0f, 6.0f, 255, 1.0f, true, true);
    EXPECT_TRUE(gridsEqual(Bytes(16, 255), grid(ch), 4));
    channelDraw::exDrawCircle8(ch, 1e9f, -1e9f, 1e9f, 0, 1.0f, true, false);
    EXPECT_TRUE(gridsEqual(Bytes(16, 255), grid(ch), 4));
    TChannel empty;
    channelDraw::exDrawCircle8(empty, 1.0f, 1.0f, 5.0f, 255, 1.0f, true, true);
}

TEST(ChannelDraw, SquarePolygonFillsItsPixels)
{
    // Rows and columns each cover pixels 1..4 with 251 on the near end; the
    // two passes keep the larger value, so only the corner keeps 251. The
    // vertical edges take part only in the row pass, the horizontal ones only
    // in the column pass.
    const Bytes expected = {
        0, 0,   0,   0,   0,   0, 0,  //
        0, 251, 255, 255, 255, 0, 0,  //
        0, 255, 255, 255, 255, 0, 0,  //
        0, 255, 255, 255, 255, 0, 0,  //
        0, 255, 255, 255, 255, 0, 0,  //
        0, 0,   0,   0,   0,   0, 0,  //
        0, 0,   0,   0,   0,   0, 0,
    };
    const TPoint closed[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}};
    TChannel a = filled(7, 7, 0);
    channelDraw::DrawPolyRect(a, closed, 5);
    EXPECT_TRUE(gridsEqual(expected, grid(a), 7));

    // DrawPolygon closes the figure itself; repeated points are dropped.
    const TPoint open[] = {{1, 1}, {5, 1}, {5, 1}, {5, 5}, {1, 5}};
    TChannel b = filled(7, 7, 0);
    channelDraw::DrawPolygon(b, open, 5);
    EXPECT_TRUE(gridsEqual(expected, grid(b), 7));

    // A thick horizontal line of width 4 is the same rectangle.
    TChannel c = filled(7, 7, 0);
    channelDraw::DrawNLine(c, 1.0f, 3.0f, 5.0f, 3.0f, 4.0f, 0);
    EXPECT_TRUE(gridsEqual(expected, grid(c), 7));
}

TEST(ChannelDraw, TriangleMixesBothPasses)
{
    // A flat edge from (0, 0) to (8, 2): the row pass narrows its span end by
    // half the slope, the column pass gives the pixels along it.
    const TPoint tri[] = {{0, 0}, {8, 2}, {0, 2}};
    TChannel ch = filled(10, 4, 0);
    channelDraw::DrawPolygon(ch, tri, 3);
    EXPECT_EQ(ch.getColor(0, 0), 223);
    EXPECT_EQ(ch.getColor(0, 1), 251);
    EXPECT_EQ(ch.getColor(1, 1), 255);
    EXPECT_EQ(ch.getColor(3, 1), 251);
    EXPECT_TRUE(gridsEqual(Bytes(10, 0), row(ch, 3), 10));
}

TEST(ChannelDraw, DegeneratePolygonsDrawNothing)
{
    TChannel ch = filled(6, 6, 0);
    const TPoint two[] = {{1, 1}, {4, 4}, {4, 4}, {1, 1}};
    channelDraw::DrawPolygon(ch, two, 4);  // closes to 1,1 4,4 1,1 after repeats go
    channelDraw::DrawPolyRect(ch, two, 4);
    channelDraw::DrawPolygon(ch, two, 0);
    channelDraw::DrawPolygon(ch, nullptr, 3);
    channelDraw::DrawNLine(ch, 2.0f, 2.0f, 2.0f, 2.0f, 3.0f, 255);  // coinciding ends
    EXPECT_TRUE(gridsEqual(Bytes(36, 0), grid(ch), 6));
    // Wholly outside the channel.
    const TPoint away[] = {{-20, -20}, {-10, -20}, {-10, -10}, {-20, -10}};
    channelDraw::DrawPolygon(ch, away, 4);
    EXPECT_TRUE(gridsEqual(Bytes(36, 0), grid(ch), 6));
}

TEST(ChannelDraw, PolygonWithThousandsOfCrossings)
{
    // A comb of 700 teeth: every row through the teeth crosses 1400 edges.
    // The last tooth must come out exactly like the first.
    const int teeth = 700, w = teeth * 4 + 2;
    std::vector<TPoint> p;
    p.push_back({0, 10});
    for (int k = 0; k < teeth; ++k) {
        p.push_back({4 * k + 1, 10});
        p.push_back({4 * k + 1, 1});
        p.push_back({4 * k + 3, 1});
        p.push_back({4 * k + 3, 10});
    }
    p.push_back({4 * teeth, 10});
    p.push_back({4 * teeth, 12});
    p.push_back({0, 12});
    TChannel ch = filled(w, 14, 0);
    channelDraw::DrawPolygon(ch, p.data(), int32_t(p.size()));

    auto tooth = [&](int k) {
        Bytes out;
        for (int y = 0; y < 14; ++y)
            for (int x = 4 * k; x < 4 * k + 4; ++x) out.push_back(ch.getColor(x, y));
        return out;
    };
    const Bytes first = tooth(1);
    EXPECT_EQ(first[2 * 4 + 1], 255);  // inside the tooth
    EXPECT_EQ(first[2 * 4 + 3], 0);    // the gap between teeth
    EXPECT_TRUE(gridsEqual(first, tooth(teeth - 2), 4));
}

TEST(ChannelDraw, CraftedPolygonOfManyPoints)
{
    // A version-1.1 stream may carry thousands of points: a zig-zag over the whole
    // channel, far beyond any fixed crossing table.
    std::vector<TPoint> p;
    for (int i = 0; i < 5000; ++i) p.push_back({(i * 37) % 130 - 5, (i * 53) % 90 - 5});
    TChannel ch = filled(120, 80, 0);
    channelDraw::DrawPolygon(ch, p.data(), int32_t(p.size()));
    TChannel again = filled(120, 80, 0);
    channelDraw::DrawPolygon(again, p.data(), int32_t(p.size()));
    EXPECT_TRUE(gridsEqual(grid(ch), grid(again), 120));
}
