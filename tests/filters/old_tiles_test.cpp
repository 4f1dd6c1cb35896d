// The older tiles of event 36: squares anchored at the filter rectangle in
// colour order, the opacity as the weight, triangles stamped from their
// coverage channels, and the replay from the four cells.
#include <gtest/gtest.h>

#include <set>

#include "filter_fixture.h"
#include "filters/render_filters.h"

using namespace filtertest;

namespace {

// Packs the count and shape into the low bytes of data0 and the size into its upper word. The
// three colours go into data1 to data3.
sFltObj4 oldTiles(uint8_t count, uint8_t shape, uint16_t size, uint32_t c1, uint32_t c2, uint32_t c3)
{
    sFltObj4 r{};
    r.data0.b0 = count;
    r.data0.b1 = shape;
    r.data0.w1 = size;
    r.data1.all = int32_t(c1);
    r.data2.all = int32_t(c2);
    r.data3.all = int32_t(c3);
    return r;
}

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

}  // namespace

class OldTiles : public FilterTest {};

TEST_F(OldTiles, SquaresStartAtTheFilterRectangleInColourOrder)
{
    const Grid in = uniform(13, 9, 0xFF808080u);
    auto r = rig(13, 9, in);
    // With three colours of size 4, the colour index is (x / 4 + y / 4) % 3. For example, (4, 0)
    // gives 1, blue, and (4, 4) gives 2, green.
    const sFltObj4 rec = oldTiles(3, 0, 4, kRed, kBlue, kGreen);
    ASSERT_TRUE(run(r, Filters2::tiles, &rec, 16));
    const uint32_t c[3] = {kRed, kBlue, kGreen};
    Grid want;
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 13; ++x) want.push_back(c[(x / 4 + y / 4) % 3]);
    EXPECT_EQ(layerOf(r), want) << hexGrid(layerOf(r), 13);

    // A selection from (3, 2) moves the grid with it; unselected pixels stay.
    auto s = rig(13, 9, in);
    std::vector<uint8_t> m(13 * 9, 0);
    for (int32_t y = 2; y < 9; ++y)
        for (int32_t x = 3; x < 13; ++x) m[size_t(y * 13 + x)] = 40;  // partial values paint fully
    select(s, 13, 9, m);
    // With count 2, only the first two colours are used, and the third cell is 0. The second
    // colour is blue at alpha 0x80.
    const sFltObj4 two = oldTiles(2, 0, 4, kRed, 0x800000FFu, 0);
    ASSERT_TRUE(run(s, Filters2::tiles, &two, 16));
    const Grid out = layerOf(s);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 13; ++x) {
            const uint32_t px = out[size_t(y * 13 + x)];
            // Pixels above row 2 or left of column 3 lie outside the selection.
            if (x < 3 || y < 2) {
                EXPECT_EQ(px, 0xFF808080u) << x << "," << y;
            } else if (((x - 3) / 4 + (y - 2) / 4) % 2 == 0) {
                EXPECT_EQ(px, kRed) << x << "," << y;
            } else {
                // Red and green of grey 128 fall to 0x3F under the half-opaque blue. The blue byte
                // is not checked.
                EXPECT_EQ(px & 0xFFFFFF00u, 0xFF3F3F00u) << "blue at opacity 128 over grey " << x << "," << y;
            }
        }
}

TEST_F(OldTiles, TrianglesMixAlongTheirEdgesAndReplayFromTheCells)
{
    const Grid in = uniform(40, 30, 0xFFFFFFFFu);
    // Shape 1 gives triangles, two colours, size 16 on a white 40 x 30 picture.
    const sFltObj4 rec = oldTiles(2, 1, 16, kRed, kBlue, 0);
    auto a = rig(40, 30, in);
    ASSERT_TRUE(run(a, Filters2::tiles, &rec, 16));
    const Grid out = layerOf(a);
    std::set<uint32_t> seen(out.begin(), out.end());
    EXPECT_TRUE(seen.count(kRed) && seen.count(kBlue));
    // Pure red, pure blue and at least two mixed edge colours must appear.
    EXPECT_GT(seen.size(), 3u) << "anti-aliased edges mix the colours";

    auto b = rig(40, 30, in);
    const std::vector<uint8_t> pkt = cellPacket(0, {rec.data0.all, rec.data1.all, rec.data2.all, rec.data3.all});
    std::string report;
    // Replaying as group 34, code 36 from the four packed cells must reproduce the direct run
    // pixel for pixel.
    ASSERT_TRUE(flt4::playFilterPacket(*b.paper, b.flow.get(), {34, 36, pkt.data(), uint32_t(pkt.size())}, false,
                                       false, &report))
        << report;
    EXPECT_EQ(layerOf(b), out);

    // Size 0 has nothing to do; records the tiles cannot draw are refused.
    auto z = rig(40, 30, in);
    const sFltObj4 none = oldTiles(2, 1, 0, kRed, kBlue, 0);
    // Size 0 is accepted as a no-op rather than refused.
    EXPECT_TRUE(run(z, Filters2::tiles, &none, 16));
    // These are refused: count 0 or 4, triangle size 1, shape 2, and size 2049.
    const sFltObj4 bad[] = {oldTiles(0, 0, 8, kRed, kBlue, 0), oldTiles(4, 0, 8, kRed, kBlue, 0),
                            oldTiles(2, 1, 1, kRed, kBlue, 0), oldTiles(2, 2, 8, kRed, kBlue, 0),
                            oldTiles(2, 1, 2049, kRed, kBlue, 0)};
    for (const sFltObj4& r : bad) EXPECT_FALSE(run(z, Filters2::tiles, &r, 16));
    // Neither the accepted size-0 run nor any refused record changed the layer.
    EXPECT_EQ(layerOf(z), in);
}
