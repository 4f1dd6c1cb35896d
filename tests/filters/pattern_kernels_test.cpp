// Mosaic, colour halftone and tiles: worked values, the selection anchoring,
// record -> replay equality and the refused sizes.
#include <gtest/gtest.h>

#include <cstring>

#include "filter_fixture.h"
#include "filters/render_filters.h"
#include "raster/mtc.h"

using namespace filtertest;

namespace {

sFltObj4 tileRec(uint8_t shape, uint8_t three, uint16_t w, uint32_t c1, uint32_t c2, uint32_t c3)
{
    sFltObj4 r{};
    r.data0.b0 = shape;
    r.data0.b1 = three;
    r.data0.w1 = w;
    r.data1.all = int32_t(c1);
    r.data2.all = int32_t(c2);
    r.data3.all = int32_t(c3);
    return r;
}

sFltObj4 halftoneRec(int32_t s, int32_t r, int32_t g, int32_t b)
{
    sFltObj4 h{};
    h.data0.all = s, h.data1.all = r, h.data2.all = g, h.data3.all = b;
    return h;
}

// A mask selecting columns x0 .. x1 - 1 and rows y0 .. y1 - 1 fully.
std::vector<uint8_t> box(int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    std::vector<uint8_t> m(size_t(w * h), 0);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) m[size_t(y * w + x)] = 255;
    return m;
}

}  // namespace

class PatternKernels : public FilterTest {};

TEST_F(PatternKernels, MosaicCellsLieOnTheLayerGridAndStopAtTheSelection)
{
    // R = x, G = 2x: the cells of size 16 over columns 5 .. 39 start at 0, 16
    // and 32; the last averages only columns 32 .. 39.
    Grid in;
    for (int32_t x = 0; x < 48; ++x) in.push_back(0xFF000000u | uint32_t(x) << 16 | uint32_t(2 * x) << 8);
    auto r = rig(48, 1, in);
    select(r, 48, 1, box(48, 1, 5, 0, 40, 1));
    sFltObj2 rec{};
    rec.data0.all = 16;
    ASSERT_TRUE(run(r, Filters4::mosaic, &rec, 8));
    const Grid out = layerOf(r);
    for (int32_t x = 0; x < 48; ++x) {
        uint32_t want = in[size_t(x)];
        if (x >= 5 && x < 16) want = 0xFF070F00;        // mean R 7.5, G 15
        if (x >= 16 && x < 32) want = 0xFF172F00;       // 23.5, 47
        if (x >= 32 && x < 40) want = 0xFF234700;       // 35.5, 71
        EXPECT_EQ(out[size_t(x)], want) << "x " << x;
    }
}

TEST_F(PatternKernels, TransparentRowsCountInTheAverageHeight)
{
    TMTC src(16, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) src.seekBGRA(x, y)->all = y < 8 ? 0u : 0xFFFF0000u;
    sBGRA c;
    FilterUtil4::averageRect(c, src, sRect{0, 0, 16, 16});
    EXPECT_EQ(c.all, 0x7F7F0000u);
    FilterUtil4::averageRect(c, src, sRect{0, 0, 16, 8});
    EXPECT_EQ(c.all, 0u);

    // The kernel on a protected layer keeps every alpha, whatever the record says.
    Grid in;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) in.push_back(y < 8 ? 0u : 0xFFFF0000u);
    auto r = rig(16, 16, in, true);
    sFltObj2 rec{};
    rec.data0.all = 16;
    ASSERT_TRUE(run(r, Filters4::mosaic, &rec, 8));
    const Grid out = layerOf(r);
    EXPECT_EQ(out[0], 0x007F0000u);
    EXPECT_EQ(out[255], 0xFF7F0000u);
}

TEST_F(PatternKernels, HalftoneWorkedValues)
{
    // White keeps white (alpha kept); black at s = 8, angles 0 is black all over.
    auto white = rig(20, 14, uniform(20, 14, 0x80FFFFFF), true);
    const sFltObj4 zero = halftoneRec(8, 0, 0, 0);
    ASSERT_TRUE(run(white, Filters4::colorHalftone, &zero, 16));
    EXPECT_EQ(layerOf(white), uniform(20, 14, 0x80FFFFFF));
    auto black = rig(20, 14, uniform(20, 14, 0xFF000000));
    ASSERT_TRUE(run(black, Filters4::colorHalftone, &zero, 16));
    EXPECT_EQ(layerOf(black), uniform(20, 14, 0xFF000000));

    // Angle 90 lays the same grid as angle 0; other angles differ.
    const Grid in = pattern(21, 15, true);
    auto a = rig(21, 15, in), b = rig(21, 15, in), c = rig(21, 15, in);
    const sFltObj4 r0 = halftoneRec(4, 0, 0, 0), r90 = halftoneRec(4, 90, 90, 90), r30 = halftoneRec(4, 30, 30, 30);
    ASSERT_TRUE(run(a, Filters4::colorHalftone, &r0, 16));
    ASSERT_TRUE(run(b, Filters4::colorHalftone, &r90, 16));
    ASSERT_TRUE(run(c, Filters4::colorHalftone, &r30, 16));
    EXPECT_EQ(layerOf(a), layerOf(b));
    EXPECT_NE(layerOf(a), layerOf(c));
    EXPECT_NE(layerOf(a), in);
}

TEST_F(PatternKernels, SquareTilesAlternateFromTheSelectionCorner)
{
    // Selection from (3, 2): tile index (row + column) mod n counted from there;
    // colour 3's opacity 0 leaves its tiles untouched.
    const uint32_t bg = 0xFF101010;
    struct Case {
        uint8_t three;
        uint32_t c3;
    } cases[] = {{0, 0}, {1, 0xFF0000FF}, {1, 0x000000FF}};
    for (const Case& k : cases) {
        auto r = rig(40, 30, uniform(40, 30, bg));
        select(r, 40, 30, box(40, 30, 3, 2, 36, 27));
        const sFltObj4 rec = tileRec(1, k.three, 8, 0xFFFF0000, 0xFF00FF00, k.c3);
        ASSERT_TRUE(run(r, Filters4::tiles, &rec, 16));
        const Grid out = layerOf(r);
        const uint32_t colours[3] = {0xFFFF0000, 0xFF00FF00, k.c3 | 0xFF000000};
        const int32_t n = k.three + 2;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                uint32_t want = bg;
                if (x >= 3 && x < 36 && y >= 2 && y < 27) {
                    const int32_t idx = ((x - 3) / 8 + (y - 2) / 8) % n;
                    if (idx < 2 || (k.c3 >> 24) != 0) want = colours[idx];
                }
                ASSERT_EQ(out[size_t(y * 40 + x)], want) << "three " << int(k.three) << " at " << x << "," << y;
            }
    }
}

TEST_F(PatternKernels, TriangleRowsAndTheirColours)
{
    EXPECT_EQ(Filters4::triangleRowHeight(16), 14);
    EXPECT_EQ(Filters4::triangleRowHeight(8), 7);
    const uint32_t red = 0xFFFF0000, green = 0xFF00FF00;
    auto r = rig(40, 30, uniform(40, 30, 0xFF000000));
    const sFltObj4 rec = tileRec(0, 0, 16, red, green, 0);
    ASSERT_TRUE(run(r, Filters4::tiles, &rec, 16));
    const Grid out = layerOf(r);
    // Left corners take the row's first colour; rows are 14 high.
    EXPECT_EQ(out[13 * 40 + 0], red);
    EXPECT_EQ(out[14 * 40 + 0], green);
    // Centre of the first tile's top row: the downward triangle, colour b.
    EXPECT_EQ(out[8], green);
    // The first tile's right colour e (index 0 + 2 mod 2) at its bottom-right corner.
    EXPECT_EQ(out[13 * 40 + 15], red);

    // Odd W = 9 (H 8): the side colour is the mean of a and e only in column
    // p = 5; column 4 takes a, column 6 takes e. b has opacity 0, so its
    // central triangle keeps the layer's black.
    EXPECT_EQ(Filters4::triangleRowHeight(9), 8);
    auto odd = rig(40, 30, uniform(40, 30, 0xFF000000));
    const sFltObj4 oddRec = tileRec(0, 1, 9, red, 0x00FFFFFF, 0xFF0000FF);
    ASSERT_TRUE(run(odd, Filters4::tiles, &oddRec, 16));
    const Grid o = layerOf(odd);
    EXPECT_EQ(o[4], 0xFF000000u);
    const sBGRA left{.all = o[7 * 40 + 4]}, mid{.all = o[7 * 40 + 5]}, right{.all = o[7 * 40 + 6]};
    EXPECT_GT(left.R, 0);
    EXPECT_EQ(left.B, 0);
    EXPECT_EQ(right.R, 0);
    EXPECT_GT(right.B, 0);
    EXPECT_GT(mid.R, 0);
    EXPECT_EQ(mid.R, mid.B);
    EXPECT_EQ(mid.G, 0);
}

TEST_F(PatternKernels, RecordedEventsReplayToTheSamePixelsAndBadSizesAreRefused)
{
    using Bytes = std::vector<uint8_t>;
    const Grid in = pattern(23, 17);
    struct Case {
        const char* name;
        uint8_t group, code;
        fptrFilter4 kernel;
        sFltObj4 rec;
        int32_t len;
    } cases[] = {
        {"mosaic", 33, 26, Filters4::mosaic, {{.all = 5}, {.all = 0}, {}, {}}, 8},
        {"halftone", 34, 48, Filters4::colorHalftone, halftoneRec(3, 18, 72, 0), 16},
        {"square tiles", 34, 73, Filters4::tiles, tileRec(1, 1, 8, 0xC0FF0000, 0xFF00FF00, 0x400000FF), 16},
        {"triangle tiles", 34, 73, Filters4::tiles, tileRec(0, 1, 11, 0xC0FF0000, 0xFF00FF00, 0x400000FF), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = rig(23, 17, in);
        select(a, 20, 15, std::vector<uint8_t>(300, 200));
        const uint32_t from = a.paper->eventMngr->curLength;
        {
            CFlt4Core core(a.paper.get(), a.flow.get(), 0, c.kernel, true);
            ASSERT_TRUE(core.CheckParams());
            ASSERT_TRUE(c.len == 8 ? core.EventFilter(c.code, sFltObj2{c.rec.data0, c.rec.data1})
                                   : core.EventFilter(c.code, c.rec));
        }
        const auto cmds = commandsFrom(*a.paper->eventMngr, from);
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(cmds[0].group, c.group);
        EXPECT_EQ(cmds[0].code, c.code);
        EXPECT_NE(layerOf(a), in);
        ASSERT_TRUE(a.paper->CanLayerUndo(0));

        auto b = rig(23, 17, in);
        select(b, 20, 15, std::vector<uint8_t>(300, 200));
        std::string report;
        Bytes payload = cmds[0].payload;
        ASSERT_TRUE(flt4::playFilterPacket(*b.paper, b.flow.get(),
                                           {c.group, c.code, payload.data(), uint32_t(payload.size())}, false,
                                           false, &report))
            << report;
        EXPECT_EQ(layerOf(b), layerOf(a));

        // The size cell broken (0, which no grid can step by); the layer is left alone.
        auto z = rig(23, 17, in);
        if (c.code == 73)
            payload[4 + 2] = payload[4 + 3] = 0;
        else {
            const int32_t bad = 0;
            std::memcpy(&payload[4], &bad, 4);
        }
        EXPECT_FALSE(flt4::playFilterPacket(*z.paper, z.flow.get(),
                                            {c.group, c.code, payload.data(), uint32_t(payload.size())}, false,
                                            false, &report));
        EXPECT_EQ(layerOf(z), in);
    }
    // Tiles: a shape or colour flag outside 0 .. 1 is refused (the colour index
    // would run past the three cells).
    for (const sFltObj4& bad : {tileRec(2, 0, 8, 0, 0, 0), tileRec(1, 5, 8, 0, 0, 0)}) {
        auto z = rig(23, 17, in);
        Bytes p(4 + 16, 0);
        p[0] = p[1] = 0xFF;
        std::memcpy(&p[4], &bad, 16);
        std::string report;
        EXPECT_FALSE(flt4::playFilterPacket(*z.paper, z.flow.get(), {34, 73, p.data(), uint32_t(p.size())}, false,
                                            false, &report));
        EXPECT_FALSE(report.empty());
        EXPECT_FALSE(run(z, Filters4::tiles, &bad, 16));
        EXPECT_EQ(layerOf(z), in);
    }
}
