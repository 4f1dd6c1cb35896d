// Flips, rotation, scaling, polar coordinates, wave and twirl: exact mirrors
// and their shortcuts, the geometry of each mapping, the older event codes
// and the values the replay refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "filters/geometry_filters.h"

#include "filter_fixture.h"

using namespace filtertest;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds the rotation record: the angle in degrees as a float in the first word and the sampler
// flag in byte 1 of the second word. Flag 1 selects the current sampler, and flag 0 on the rotate
// filter replays the first generation, as RotationSamplerGenerations checks. The record is 8
// bytes, the length every rotate call below passes.
sFltObj2 rotRec(float a, uint8_t flag = 1)
{
    sFltObj2 r;
    fltObj::initFltObj2(r);
    r.data0._float = a;
    r.data1.b1 = flag;
    return r;
}

// Builds the 16-byte scale record: the signed target width and height in pixels, where a negative
// size mirrors that axis, then the protection byte in byte 0 and the sampler flag in byte 1 of the
// third word. The protection byte must match the layer's protection or the run is refused.
sFltObj4 scaleRec(int32_t tw, int32_t th, bool protect = false, uint8_t flag = 1)
{
    sFltObj4 r;
    fltObj::initFltObj4(r);
    r.data0.all = tw;
    r.data1.all = th;
    r.data2.b0 = protect ? 1 : 0;
    r.data2.b1 = flag;
    return r;
}

// Fills the four bytes of the first word and the float of the second word. Polar reads byte 0 as
// its direction, with 0 going there and 1 coming back. Wave takes all four bytes and the float.
// Twirl overwrites the first two bytes with its angle through s0.
sFltObj2 byteRec(uint8_t b0, uint8_t b1, uint8_t b2 = 0, uint8_t b3 = 0, float f = 0.0f)
{
    sFltObj2 r;
    fltObj::initFltObj2(r);
    r.data0.b0 = b0;
    r.data0.b1 = b1;
    r.data0.b2 = b2;
    r.data0.b3 = b3;
    r.data1._float = f;
    return r;
}

// Pixels are packed as 0xAARRGGBB, so alpha is the top byte: 0xFF336699 gives 0xFF.
uint8_t alphaOf(uint32_t c) { return uint8_t(c >> 24); }

// The colour bits of a transparent pixel carry nothing: compared as 0.
Grid visible(Grid g)
{
    // Zeroing the colour of every alpha-0 pixel lets two grids compare equal when they differ only
    // in colours that no one can see.
    for (uint32_t& c : g)
        if (alphaOf(c) == 0) c = 0;
    return g;
}

}  // namespace

class Geometry : public FilterTest {
protected:
    void SetUp() override
    {
        FilterTest::SetUp();
        // Clears the geometry filters' remembered state before each test, so a value one test
        // stores cannot change another test's result, whatever the order of the tests.
        fltGeometry::resetLast();
    }

    // The layer after fn with rec on a fresh w x h paper holding in.
    Grid after(int32_t w, int32_t h, const Grid& in, fptrFilter4 fn, const void* rec, int32_t len,
               bool protect = false)
    {
        // Every call gets its own paper, so results from separate calls never share a layer.
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only compile in
        // functions that return void.
        auto r = rig(w, h, in, protect);
        EXPECT_TRUE(run(r, fn, rec, len));
        return layerOf(r);
    }
};

TEST_F(Geometry, FlipsAreExactMirrors)
{
    const Grid in = pattern(7, 5);
    // Each of these three mappings undoes itself. One run must change the picture, and a second
    // run on the result must bring back the input.
    for (fptrFilter4 fn : {Filters4::flipLR, Filters4::flipTB, Filters4::rotate180}) {
        auto r = rig(7, 5, in);
        ASSERT_TRUE(run(r, fn, nullptr, 0));
        EXPECT_NE(layerOf(r), in);
        r.paper->setFlow(r.flow.get(), 0, true);
        ASSERT_TRUE(run(r, fn, nullptr, 0));
        EXPECT_EQ(visible(layerOf(r)), visible(in)) << "twice is the identity";
    }
    const Grid lr = after(7, 5, in, Filters4::flipLR, nullptr, 0);
    // In a 7-wide row, the left-right mirror sends column x to column 6 - x. Column 0 takes column
    // 6, and in row 4, column 2 (index 30) takes column 4 (index 32).
    EXPECT_EQ(lr[0], in[6]);
    EXPECT_EQ(lr[7 * 4 + 2], in[7 * 4 + 4]);
    auto both = rig(7, 5, in);
    ASSERT_TRUE(run(both, Filters4::flipLR, nullptr, 0));
    both.paper->setFlow(both.flow.get(), 0, true);
    ASSERT_TRUE(run(both, Filters4::flipTB, nullptr, 0));
    EXPECT_EQ(visible(layerOf(both)), visible(after(7, 5, in, Filters4::rotate180, nullptr, 0))) << "180 = both flips";
    // A flip given a 4-byte record is refused, so flips accept only length 0.
    EXPECT_FALSE(run(both, Filters4::flipLR, nullptr, 4)) << "flips take no record";
}

TEST_F(Geometry, FlipMovesOnlySelectedContent)
{
    // Left half selected: its mirrored sources lie in the unselected right half
    // and arrive transparent.
    auto r = rig(8, 2, uniform(8, 2, 0xFF336699));
    // Columns 0..2 of both rows get full weight, and every other pixel gets weight 0.
    std::vector<uint8_t> m(16, 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) m[size_t(y * 8 + x)] = 255;
    select(r, 8, 2, m);
    ASSERT_TRUE(run(r, Filters4::flipLR, nullptr, 0));
    const Grid out = layerOf(r);
    // The filter rectangle is columns 0..2: the mirror stays inside it.
    EXPECT_EQ(out[0], 0xFF336699u);
    EXPECT_EQ(out[5], 0xFF336699u) << "outside the selection unchanged";
}

TEST_F(Geometry, WholeTurnsAndHalfTurnsAreExact)
{
    const Grid in = pattern(9, 7);
    const Grid half = after(9, 7, in, Filters4::rotate180, nullptr, 0);
    // Whole turns must give the input bit for bit, with no resampling. Half turns must match
    // rotate180 exactly, and this holds for the older rotate kernel too.
    for (float a : {0.0f, 360.0f, -360.0f, 720.0f}) {
        const sFltObj2 rec = rotRec(a);
        EXPECT_EQ(after(9, 7, in, Filters4::rotate, &rec, 8), in) << a;
    }
    for (float a : {180.0f, -180.0f, 540.0f}) {
        const sFltObj2 rec = rotRec(a);
        EXPECT_EQ(after(9, 7, in, Filters4::rotate, &rec, 8), half) << a;
        EXPECT_EQ(after(9, 7, in, Filters4::rotateOld, &rec, 8), half) << a;
    }
    // Other angles resample; a protection byte that differs is refused.
    const sFltObj2 turn = rotRec(30.0f);
    EXPECT_NE(after(9, 7, in, Filters4::rotate, &turn, 8), in);
    // The layer is protected, but rotRec leaves the record's protection byte unset. The run is
    // refused and the layer is left as it was.
    auto p = rig(9, 7, in, true);
    EXPECT_FALSE(run(p, Filters4::rotate, &turn, 8));
    EXPECT_EQ(layerOf(p), in);
}

TEST_F(Geometry, RotationSamplerGenerations)
{
    const Grid in = pattern(9, 9);
    const sFltObj2 v1 = rotRec(25.0f, 0), area = rotRec(25.0f, 1);
    const Grid first = after(9, 9, in, Filters4::rotateV1, &v1, 8);
    EXPECT_EQ(after(9, 9, in, Filters4::rotate, &v1, 8), first) << "flag 0 on event 97 is the first generation";
    EXPECT_EQ(after(9, 9, in, Filters4::rotateOld, &v1, 8), first);
    // With flag 1, the older kernel averages colours straight, while the current one weights them
    // by alpha. The pattern holds transparency, so the two outputs must differ.
    const Grid aa = after(9, 9, in, Filters4::rotateOld, &area, 8);
    const Grid aa2 = after(9, 9, in, Filters4::rotate, &area, 8);
    EXPECT_NE(aa, aa2) << "straight and alpha-weighted averages differ on a picture with transparency";
    // A quarter turn of a 9 x 3 rectangle: the corners turn out of it and
    // destination pixels whose source lies outside the layer are empty.
    const sFltObj2 q = rotRec(90.0f);
    // The 9 x 3 layer turns a quarter about its centre (4, 1). Pixel (0, 0) lies 4 columns left of
    // the centre, so its source lies 4 rows away, outside the 3 rows, and it comes out with alpha
    // 0. The centre pixel (4, 1), index 13, maps onto itself and stays opaque.
    const Grid out = after(9, 3, uniform(9, 3, 0xFF808080), Filters4::rotate, &q, 8);
    EXPECT_EQ(alphaOf(out[0]), 0);
    EXPECT_EQ(alphaOf(out[9 + 4]), 255);
}

TEST_F(Geometry, ScaleShortcutsAndTargets)
{
    const Grid in = pattern(10, 6);
    // Each target size is paired with the filter it must equal exactly: the same size copies the
    // flow back, and a negative width, height or both mirror like the flips.
    struct {
        int32_t tw, th;
        fptrFilter4 same;
    } cases[] = {{10, 6, FilterUtil4::putFlowToLayer},
                 {-10, 6, Filters4::flipLR},
                 {10, -6, Filters4::flipTB},
                 {-10, -6, Filters4::rotate180}};
    for (const auto& c : cases) {
        const sFltObj4 rec = scaleRec(c.tw, c.th);
        // The shortcut results are compared with the length-0 filters run on their own fresh
        // papers.
        EXPECT_EQ(after(10, 6, in, Filters4::scale, &rec, 16), after(10, 6, in, c.same, nullptr, 0))
            << c.tw << " x " << c.th;
    }
    // Width 0 erases, also on a protected layer.
    for (bool protect : {false, true}) {
        const sFltObj4 rec = scaleRec(0, 6, protect);
        for (uint32_t c : after(10, 6, uniform(10, 6, 0xFF204060), Filters4::scale, &rec, 16, protect))
            EXPECT_EQ(alphaOf(c), 0);
    }
    // Half of 10 columns: 5 + 1 target columns about the centre, the rest empty.
    const sFltObj4 half = scaleRec(5, 6);
    const Grid out = after(10, 6, uniform(10, 6, 0xFF204060), Filters4::scale, &half, 16);
    // Only row 1 (index 10 + x) is checked. Columns 2..7 keep some alpha, and columns 0, 1, 8 and
    // 9 are empty.
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(alphaOf(out[size_t(10 + x)]) != 0, x >= 2 && x <= 7) << x;
    // One pixel past kScaleMaxSize is refused.
    const sFltObj4 huge = scaleRec(Filters4::kScaleMaxSize + 1, 6);
    auto r = rig(10, 6, in);
    EXPECT_FALSE(run(r, Filters4::scale, &huge, 16));
}

TEST_F(Geometry, RepeatedScaleAppliesThePercentages)
{
    Scale4::last().widthPct = 50.0f;
    Scale4::last().heightPct = -200.0f;
    auto r = rig(30, 10, pattern(30, 10));
    // CheckParams has to succeed before loadLastParams reads the layer size from the core.
    CFlt4Core core(r.paper.get(), r.flow.get(), 0, Filters4::scale, false);
    ASSERT_TRUE(core.CheckParams());
    sFltObj4 rec;
    ASSERT_TRUE(Scale4::loadLastParams(rec, core));
    // 50 % of the 30 columns is 15, and -200 % of the 10 rows is -20. The minus sign carries over
    // into a mirrored height, and the sampler flag comes back as 1.
    EXPECT_EQ(rec.data0.all, 15);
    EXPECT_EQ(rec.data1.all, -20);
    EXPECT_EQ(rec.data2.b1, 1);
}

TEST_F(Geometry, PolarTopRowGathersInTheCentre)
{
    // Top row red, bottom row blue, rows between grey.
    const int32_t n = 21;
    // The layer is n = 21 pixels square, so its centre is (10, 10) and the rim checked below is
    // column 10 of row 20.
    Grid in = uniform(n, n, 0xFF808080);
    for (int32_t x = 0; x < n; ++x) {
        in[size_t(x)] = 0xFFFF0000;
        in[size_t((n - 1) * n + x)] = 0xFF0000FF;
    }
    // Direction byte 0 maps into the ellipse. Byte 2 is not a direction and is refused below.
    const sFltObj2 rec = byteRec(0, 0);
    for (fptrFilter4 fn : {Filters4::polar, Filters4::polarOld}) {
        const Grid out = after(n, n, in, fn, &rec, 8);
        EXPECT_EQ(out[size_t(10 * n + 10)], 0xFFFF0000u) << "centre = top row";
        const uint32_t rim = out[size_t(20 * n + 10)];
        EXPECT_GT(rim & 0xFF, (rim >> 16) & 0xFF) << "bottom of the ellipse leans to the bottom row";
    }
    const sFltObj2 bad = byteRec(2, 0);
    auto r = rig(n, n, in);
    EXPECT_FALSE(run(r, Filters4::polar, &bad, 8));
}

TEST_F(Geometry, PolarRoundTripInsideTheEllipse)
{
    // Smooth rows: the mapping there and back loses only resampling blur.
    const int32_t n = 41;
    Grid in;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) in.push_back(0xFF000000u | uint32_t(y * 6) << 16 | 0x8000u | uint32_t(x));
    auto r = rig(n, n, in);
    const sFltObj2 to = byteRec(0, 0), back = byteRec(1, 0);
    ASSERT_TRUE(run(r, Filters4::polar, &to, 8));
    r.paper->setFlow(r.flow.get(), 0, true);
    ASSERT_TRUE(run(r, Filters4::polar, &back, 8));
    const Grid out = layerOf(r);
    int32_t worst = 0;
    // The two-pixel border is skipped. A tolerance of 12 red levels is the step of two rows of
    // blur.
    for (int32_t y = 2; y < n - 2; ++y)
        for (int32_t x = 2; x < n - 2; ++x) {
            const int32_t a = int32_t(in[size_t(y * n + x)] >> 16 & 0xFF), b = int32_t(out[size_t(y * n + x)] >> 16 & 0xFF);
            worst = std::max(worst, std::abs(a - b));
        }
    EXPECT_LE(worst, 12);
}

TEST_F(Geometry, WaveKindsAndNoOp)
{
    const Grid rect = pattern(40, 20), square = pattern(20, 20);
    // Bytes 2, 3, 6 and 5 go in the first word and 0.7 in the float. The still record below zeroes
    // bytes 2 and 3.
    const sFltObj2 rec = byteRec(2, 3, 6, 5, 0.7f);
    EXPECT_NE(after(40, 20, rect, Filters4::waveKind0, &rec, 8), after(40, 20, rect, Filters4::waveKind1, &rec, 8))
        << "a negative row displacement is raised by H, not W";
    // On a square, H equals W, so the two ways of raising the displacement give the same result.
    EXPECT_EQ(after(20, 20, square, Filters4::waveKind0, &rec, 8),
              after(20, 20, square, Filters4::waveKind1, &rec, 8));
    EXPECT_NE(after(40, 20, rect, Filters4::wave, &rec, 8), rect);
    const sFltObj2 still = byteRec(2, 3, 0, 0, 0.7f);
    EXPECT_EQ(after(40, 20, rect, Filters4::wave, &still, 8), rect) << "no strength: true, unchanged";
}

TEST_F(Geometry, TwirlKeepsCentreAndOutside)
{
    // The layer is 21 x 15, so the centre is (10, 7), index 7 * 21 + 10. The checked corners and
    // (1, 1) lie outside the inscribed ellipse and must be kept.
    const Grid in = pattern(21, 15, true);
    // Byte 2 is set to 1. The angle in s0 is 0 here and is set to 120 and -120 below.
    const sFltObj2 rec = byteRec(0, 0, 1);
    sFltObj2 turn = rec;
    turn.data0.s0 = 120;
    const Grid out = after(21, 15, in, Filters4::twirl, &turn, 8);
    EXPECT_EQ(out[size_t(7 * 21 + 10)], in[size_t(7 * 21 + 10)]) << "exact centre";
    for (size_t i : {size_t(0), size_t(20), size_t(14 * 21), size_t(14 * 21 + 20), size_t(21 + 1)})
        EXPECT_EQ(out[i], in[i]) << "outside the ellipse " << i;
    EXPECT_NE(out, in);
    EXPECT_EQ(after(21, 15, in, Filters4::twirl, &rec, 8), in) << "angle 0";
    sFltObj2 back = turn;
    back.data0.s0 = -120;
    EXPECT_NE(after(21, 15, in, Filters4::twirl, &back, 8), out) << "the sign turns the other way";
}

TEST_F(Geometry, OldCodesReplayTheirKernels)
{
    const Grid in = pattern(15, 11);
    struct {
        const char* what;
        uint8_t group, code;
        Bytes pkt;
        fptrFilter4 fn;
        std::vector<uint8_t> rec;
    } cases[] = {
        {"58: rotate, straight area", 33, 58, cellPacket(0, {f2i(-20.0f), 1 << 8}), Filters4::rotateOld, {}},
        {"97 flag 0: first generation", 33, 97, cellPacket(0, {f2i(-20.0f), 0}), Filters4::rotateV1, {}},
        {"57: scale, straight area", 34, 57, cellPacket(0, {9, -7, 1 << 8, 0}), Filters4::scaleOld, {}},
        {"57 flag 0: first generation", 34, 57, cellPacket(0, {9, -7, 0, 0}), Filters4::scaleV1, {}},
        {"55: polar, straight", 33, 55, cellPacket(0, {0, 0}), Filters4::polarOld, {}},
        {"80: wave kind 1", 33, 80, cellPacket(0, {2 | 1 << 8 | 4 << 16 | 3 << 24, f2i(0.3f)}), Filters4::waveKind1, {}},
        {"69: wave kind 0", 33, 69, cellPacket(0, {2 | 1 << 8 | 4 << 16 | 3 << 24, f2i(0.3f)}), Filters4::waveKind0, {}},
        {"68: twirl", 33, 68, cellPacket(0, {70 | 1 << 16, 0}), Filters4::twirl, {}},
    };
    // Each packet is replayed through the player. Its bytes after the first four are then run as a
    // record straight through the kernel expected, and both results must match. The packets' words
    // mirror the record builders: the flag byte at 1 << 8, the wave bytes 2, 1, 4, 3 with 0.3, and
    // the twirl angle 70 with byte 2 set to 1.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = rig(15, 11, in);
        std::string report;
        ASSERT_TRUE(flt4::playFilterPacket(*a.paper, a.flow.get(), {c.group, c.code, c.pkt.data(),
                                                                      uint32_t(c.pkt.size())},
                                           false, false, &report))
            << report;
        Bytes rec(c.pkt.begin() + 4, c.pkt.end());
        EXPECT_EQ(layerOf(a), after(15, 11, in, c.fn, rec.data(), int32_t(rec.size())));
        // The replay must also change the layer, so a replay that does nothing cannot pass just by
        // matching.
        EXPECT_NE(layerOf(a), in);
    }
}

TEST_F(Geometry, ReplayTakesThePlayersProtection)
{
    // The hostile values of these codes are in the replay test's table.
    const Grid in = pattern(9, 7);
    // The player's protection reaches the record: an unprotected layer refuses
    // a protected replay of a 30-degree turn.
    auto r = rig(9, 7, in);
    const Bytes turn = cellPacket(0, {f2i(30.0f), 0});
    EXPECT_FALSE(flt4::playFilterPacket(*r.paper, r.flow.get(), {33, 97, turn.data(), uint32_t(turn.size())}, true,
                                        false, nullptr));
    EXPECT_EQ(layerOf(r), in);
    // On the same paper, the same packet replays once the player's protection is false. The
    // refusal above therefore came only from the protection.
    EXPECT_TRUE(flt4::playFilterPacket(*r.paper, r.flow.get(), {33, 97, turn.data(), uint32_t(turn.size())}, false,
                                       false, nullptr));
}
