// Clouds, plasma and clouds/rock: the midpoint grid's narrow and one-pixel
// cases, worked values of the octave and softening steps, the same record
// giving the same pixels, blend modes and alpha, and the refused records.
#include <gtest/gtest.h>

#include <set>

#include "brush/mode_tables.h"
#include "document/layer_mode.h"
#include "filter_fixture.h"
#include "filters/clouds.h"
#include "filters/render_last.h"

using namespace filtertest;

namespace {

sFltObj4 cloudsRec(uint32_t c0, uint32_t c1, uint32_t seed, uint16_t contrast, uint8_t mode, uint8_t opacity)
{
    sFltObj4 r{};
    r.data0.all = int32_t(c0);
    r.data1.all = int32_t(c1);
    r.data2.all = int32_t(seed);
    r.data3.w0 = contrast;
    r.data3.b2 = mode;
    r.data3.b3 = opacity;
    return r;
}

sFltObj4 plasmaRec(uint32_t seed, bool mono, uint16_t contrast, uint8_t mode, uint8_t opacity)
{
    sFltObj4 r{};
    r.data0.all = int32_t(seed);
    r.data1.b0 = mono ? 1 : 0;
    r.data1.w1 = contrast;
    r.data2.b0 = mode;
    r.data2.b1 = opacity;
    return r;
}

sFltObj6 rockRec(uint32_t c2, uint32_t c1, uint32_t seed, uint16_t w, uint16_t h, uint16_t contrast,
                 uint16_t softness)
{
    sFltObj6 r{};
    r.data0.all = int32_t(c2);
    r.data1.all = int32_t(c1);
    r.data2.all = int32_t(seed);
    r.data3.w0 = w;
    r.data3.w1 = h;
    r.data4.w0 = contrast;
    r.data4.w1 = softness;
    return r;
}

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

}  // namespace

class Clouds : public FilterTest {
protected:
    void SetUp() override
    {
        FilterTest::SetUp();
        fltRender::resetLast();
    }
};

TEST_F(Clouds, NarrowAndOnePixelGridsKeepTheFillOutsideTheSeedPoints)
{
    // A column one pixel wide: no pass has cells along x, so only the seed
    // points (0, 0) and (0, 4) move away from 128.
    TPlasma col;
    const Filters4::SNoiseGrid& g = col.Generate(1, 7, 99, 100.0f);
    ASSERT_EQ(g.w, 1);
    ASSERT_EQ(g.h, 8);
    for (int32_t y = 0; y < 8; ++y)
        if (y != 0 && y != 4) {
            EXPECT_EQ(g.at(0, y), 128) << "y " << y;
        }
    EXPECT_TRUE(g.at(0, 0) != 128 || g.at(0, 4) != 128);

    // One pixel: the refinement reaches cell size 0 and stops.
    TPlasma one;
    EXPECT_EQ(one.Generate(1, 1, 5, 256.0f).v.size(), 1u);
    TPlasma3 one3;
    one3.Generate(1, 1, 5, 256.0f);
    EXPECT_EQ(one3.FChannel3.v.size(), 1u);
    // Both kernels paint a one-pixel selection.
    std::vector<uint8_t> m(20, 0);
    m[7] = 255;
    for (int mono = 0; mono < 2; ++mono) {
        auto r = rig(5, 4, uniform(5, 4, 0xFF406080u));
        select(r, 5, 4, m);
        const sFltObj4 rec = plasmaRec(77, mono != 0, 2560, 0, 255);
        ASSERT_TRUE(run(r, Filters4::plasma, &rec, 16));
        const Grid out = layerOf(r);
        for (size_t i = 0; i < out.size(); ++i)
            if (i != 7) {
                EXPECT_EQ(out[i], 0xFF406080u);
            }
    }
}

TEST_F(Clouds, ContrastZeroGivesTheMiddleColourAndPowerOfTwoGridsWrap)
{
    // RandValue 0: every draw is 0, every average of 128 stays 128, so the
    // colour is black moved halfway (128/255) to white.
    auto r = rig(6, 5, pattern(6, 5, true));
    const sFltObj4 rec = cloudsRec(kBlack, kWhite, 1234, 0, 0, 255);
    ASSERT_TRUE(run(r, Filters4::clouds, &rec, 16));
    EXPECT_EQ(layerOf(r), uniform(6, 5, 0xFF808080u));

    // The grid of a 12 x 5 rectangle is 16 x 8 and wraps at its size: the
    // values it holds lie in 0..255 for a strong contrast without runaway.
    TPlasma p;
    const Filters4::SNoiseGrid& g = p.Generate(12, 5, 42, 4.0f);
    EXPECT_EQ(g.w, 16);
    EXPECT_EQ(g.h, 8);
    std::set<int> values(g.v.begin(), g.v.end());
    EXPECT_GT(values.size(), 4u) << "the grid is displaced";
}

TEST_F(Clouds, SameRecordSamePixelsAndAPreviewMatchesTheFinalRun)
{
    const Grid in = pattern(24, 18);
    const sFltObj4 recs[] = {cloudsRec(0xFF102030u, 0xFFF0E0D0u, 777, 256, 0, 200),
                             plasmaRec(777, false, 300, 16, 255), plasmaRec(777, true, 300, 6, 128)};
    const fptrFilter4 kernels[] = {Filters4::clouds, Filters4::plasma, Filters4::plasma};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        auto a = rig(24, 18, in), b = rig(24, 18, in);
        ASSERT_TRUE(run(a, kernels[k], &recs[k], 16));
        ASSERT_TRUE(run(b, kernels[k], &recs[k], 16));
        EXPECT_EQ(layerOf(a), layerOf(b));
        EXPECT_NE(layerOf(a), in);
        // A preview of the lower right part paints exactly the final pixels there.
        auto c = rig(24, 18, in);
        CFlt4Core core(c.paper.get(), c.flow.get(), 0, kernels[k], false);
        ASSERT_TRUE(core.CheckParams());
        const sRect part{10, 7, 24, 18};
        ASSERT_TRUE(core.Filter(&recs[k], 16, &part));
        const Grid pa = layerOf(a), pc = layerOf(c);
        for (int32_t y = 7; y < 18; ++y)
            for (int32_t x = 10; x < 24; ++x) EXPECT_EQ(pc[size_t(y * 24 + x)], pa[size_t(y * 24 + x)]);
    }
    // Monochrome plasma is clouds from opaque black to opaque white.
    auto m = rig(24, 18, in), c = rig(24, 18, in);
    const sFltObj4 pm = plasmaRec(31, true, 512, 2, 99), cm = cloudsRec(kBlack, kWhite, 31, 512, 2, 99);
    ASSERT_TRUE(run(m, Filters4::plasma, &pm, 16));
    ASSERT_TRUE(run(c, Filters4::clouds, &cm, 16));
    EXPECT_EQ(layerOf(m), layerOf(c));
}

TEST_F(Clouds, DifferenceKeepsAlphaStandardAddsItAndUnknownModesAreRefused)
{
    const Grid clear = uniform(8, 8, 0x00000000u);
    auto d = rig(8, 8, clear);
    const sFltObj4 diff = cloudsRec(kBlack, kWhite, 5, 256, 16, 255);
    ASSERT_TRUE(run(d, Filters4::clouds, &diff, 16));
    for (uint32_t px : layerOf(d)) EXPECT_EQ(px >> 24, 0u) << "difference keeps the layer's alpha";
    auto s = rig(8, 8, clear);
    const sFltObj4 std0 = cloudsRec(kBlack, kWhite, 5, 256, 0x80, 255);  // only the low 7 bits count
    ASSERT_TRUE(run(s, Filters4::clouds, &std0, 16));
    for (uint32_t px : layerOf(s)) EXPECT_EQ(px >> 24, 255u) << "the standard mode puts over";
    // On a protected layer the standard mode keeps alpha too.
    auto p = rig(8, 8, clear, true);
    ASSERT_TRUE(run(p, Filters4::clouds, &std0, 16));
    for (uint32_t px : layerOf(p)) EXPECT_EQ(px >> 24, 0u);

    const Grid in = pattern(8, 8);
    struct SBad {
        const char* what;
        fptrFilter4 kernel;
        sFltObj4 rec;
    } bad[] = {{"clouds mode 22", Filters4::clouds, cloudsRec(kBlack, kWhite, 5, 256, 22, 255)},
               {"clouds mode 127", Filters4::clouds, cloudsRec(kBlack, kWhite, 5, 256, 0xFF, 255)},
               {"colour plasma mode 22", Filters4::plasma, plasmaRec(5, false, 256, 22, 255)},
               {"mono plasma mode 200", Filters4::plasma, plasmaRec(5, true, 256, 200, 255)}};
    for (const SBad& b : bad) {
        SCOPED_TRACE(b.what);
        auto r = rig(8, 8, in);
        EXPECT_FALSE(run(r, b.kernel, &b.rec, 16));
        EXPECT_EQ(layerOf(r), in);
    }
    auto r = rig(8, 8, in);
    const sFltObj4 ok = cloudsRec(kBlack, kWhite, 5, 256, 0, 255);
    EXPECT_FALSE(run(r, Filters4::clouds, &ok, 8)) << "record size";
}

// Every mode but the standard one puts the pattern with the operator of the
// layer mode it is named after, except that the filters' table holds the two
// subtractions the other way round (8, linear burn, subtracts; 9 subtracts
// the negative): a flat colour on a varied picture gives what that operator
// gives, on protected layers too.
TEST_F(Clouds, EachBlendModePutsWithItsOwnOperator)
{
    const uint32_t flat = 0xC0508CE0u;
    const Grid in = pattern(6, 4);
    for (int mode = 1; mode < 22; ++mode)
        for (bool prot : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << (prot ? " protected" : ""));
            const TLayerMode op = mode == bmBurnLinear       ? LM_SUB
                                  : mode == bmBurnLinearNega ? LM_SUBNEG
                                                             : modedef2::blendModeToLayerMode(mode);
            const SLayerParam* lm = getLayerModeInfo(op);
            ASSERT_TRUE(lm);
            Grid want = in;
            for (uint32_t& px : want) lm->fnPut(reinterpret_cast<psBGRA>(&px), flat, 255);
            auto r = rig(6, 4, in, prot);
            const sFltObj4 rec = cloudsRec(flat, flat, 7, 256, uint8_t(mode), 255);
            ASSERT_TRUE(run(r, Filters4::clouds, &rec, 16));
            EXPECT_EQ(layerOf(r), want) << hexGrid(layerOf(r), 6) << "want\n" << hexGrid(want, 6);
        }
}

TEST_F(Clouds, OctaveAndSofteningWorkedValues)
{
    Filters4::SNoiseGrid big, small;
    big.resize(6, 4, 128);
    small.resize(2, 2, 128);
    Filters4::addNoiseOctave(big, small, 0.7f);
    EXPECT_EQ(big.v, std::vector<uint8_t>(24, 128)) << "a flat 128 grid adds nothing";
    small.resize(2, 2, 255);
    Filters4::addNoiseOctave(big, small, 0.5f);
    EXPECT_EQ(big.v, std::vector<uint8_t>(24, 192)) << "128 + 127 * 0.5 + 0.5, truncated";

    // The contraharmonic mean of a flat field is the field; an all-0 window gives 0.
    Filters4::SNoiseGrid src, dst;
    for (uint8_t v : {uint8_t(0), uint8_t(200), uint8_t(255)}) {
        src.resize(16, 12, v);
        dst.resize(16, 12, 17);
        Filters4::softenNoise(dst, src, 1.5);
        EXPECT_EQ(dst.v, std::vector<uint8_t>(192, v)) << int(v);
    }
    // Bright samples weigh more: one bright pixel lifts its neighbours above
    // the plain mean of a dark field.
    src.resize(16, 12, 10);
    src.at(8, 6) = 250;
    Filters4::softenNoise(dst, src, 1.5);
    EXPECT_GT(dst.at(8, 6), 10);
    EXPECT_GT(dst.at(9, 6), 10);
    EXPECT_EQ(dst.at(0, 0), 10);
}

TEST_F(Clouds, RockTilesRepeatSoftnessOneIsTwoColoursAndContrastZeroPaintsNothing)
{
    const Grid in = pattern(20, 12, true);
    const uint32_t c2 = 0xFF2040A0u, c1 = 0xFFE0C080u;
    auto r = rig(20, 12, in);
    const sFltObj6 rock = rockRec(c2, c1, 4321, 8, 5, 300, 1);
    ASSERT_TRUE(run(r, Filters4::cloudsRocks, &rock, 24));
    const Grid out = layerOf(r);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const uint32_t px = out[size_t(y * 20 + x)];
            EXPECT_TRUE(px == c2 || px == c1) << x << "," << y;
            if (x + 8 < 20) {
                EXPECT_EQ(px, out[size_t(y * 20 + x + 8)]);
            }
            if (y + 5 < 12) {
                EXPECT_EQ(px, out[size_t((y + 5) * 20 + x)]);
            }
        }
    // Clouds (softness 0) shade between the colours; the same record repeats.
    auto a = rig(20, 12, in), b = rig(20, 12, in);
    const sFltObj6 cl = rockRec(c2, c1, 99, 256, 256, 100, 0);
    ASSERT_TRUE(run(a, Filters4::cloudsRocks, &cl, 24));
    ASSERT_TRUE(run(b, Filters4::cloudsRocks, &cl, 24));
    EXPECT_EQ(layerOf(a), layerOf(b));
    const Grid shaded = layerOf(a);
    EXPECT_GT(std::set<uint32_t>(shaded.begin(), shaded.end()).size(), 3u);

    auto z = rig(20, 12, in);
    const sFltObj6 none = rockRec(c2, c1, 99, 8, 8, 0, 10);
    EXPECT_TRUE(run(z, Filters4::cloudsRocks, &none, 24));
    EXPECT_EQ(layerOf(z), in);
    // A tile without area cannot repeat: refused, layer kept.
    const sFltObj6 flat = rockRec(c2, c1, 99, 0, 8, 100, 10);
    EXPECT_FALSE(run(z, Filters4::cloudsRocks, &flat, 24));
    EXPECT_EQ(layerOf(z), in);
}

TEST_F(Clouds, CommandsTakeTheDrawingColoursAndTheRepeatKeepsThem)
{
    filterMain.stroke.m_drawColor = 0x00112233;
    filterMain.stroke.m_bgCol = 0x00445566;
    auto r = rig(10, 6, pattern(10, 6, true));
    uint32_t from = r.paper->eventMngr->curLength;
    ASSERT_TRUE(flt4::execFilterRock(*r.paper, r.flow.get(), 0, false));
    auto cmds = commandsFrom(*r.paper->eventMngr, from);
    ASSERT_EQ(cmds.size(), 1u);
    ASSERT_EQ(cmds[0].payload.size(), 4u + 24u);
    sFltObj6 rec;
    std::memcpy(&rec, cmds[0].payload.data() + 4, 24);
    EXPECT_EQ(uint32_t(rec.data0.all), 0xFF445566u) << "colour 2: background";
    EXPECT_EQ(uint32_t(rec.data1.all), 0xFF112233u) << "colour 1: drawing colour";
    EXPECT_EQ(rec.data3.w0, 256);
    EXPECT_EQ(rec.data4.w0, 100);
    EXPECT_EQ(rec.data4.w1, 0) << "clouds kind";
    // The repeat reads the kept colours even after the drawing colour changed.
    filterMain.stroke.m_drawColor = 0x00FFFFFF;
    from = r.paper->eventMngr->curLength;
    ASSERT_TRUE(flt4::repeatFilter(*r.paper, r.flow.get(), 0, true));
    cmds = commandsFrom(*r.paper->eventMngr, from);
    ASSERT_EQ(cmds.size(), 1u);
    std::memcpy(&rec, cmds[0].payload.data() + 4, 24);
    EXPECT_EQ(uint32_t(rec.data1.all), 0xFF112233u);

    // The second clouds command is the difference mode with full opacity.
    from = r.paper->eventMngr->curLength;
    ASSERT_TRUE(flt4::execFilterCloud2(*r.paper, r.flow.get(), 0, false));
    cmds = commandsFrom(*r.paper->eventMngr, from);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].code, 70);
    EXPECT_EQ(cmds[0].payload[4 + 14], 16);
    EXPECT_EQ(cmds[0].payload[4 + 15], 255);
    EXPECT_EQ(cmds[0].payload[4 + 12] | cmds[0].payload[4 + 13] << 8, 256);
}

TEST_F(Clouds, OlderRendererFollowsTheSelectionsTopRowAndItsSoftness)
{
    // A one-to-one upsample gives the small grid back.
    Filters4::SNoiseGrid small, work;
    small.resize(5, 3, 0);
    for (size_t i = 0; i < small.v.size(); ++i) small.v[i] = uint8_t(i * 37 + 11);
    work.resize(5, 3, 0);
    Filters2::upsampleNoise(small, work);
    EXPECT_EQ(work.v, small.v);

    const Grid in = pattern(12, 14, true);
    const uint32_t colourA = 0xFF3060C0u, colourB = 0xFFC09030u;
    sFltObj6 rec = rockRec(colourA, colourB, 2024, 6, 5, 40, 0);
    // Event 37 over the whole layer, and over rows 3 .. 13 only: the texture
    // starts again at the selection's top row.
    auto whole = rig(12, 14, in), part = rig(12, 14, in);
    ASSERT_TRUE(run(whole, Filters2::cloudsRocks, &rec, 24));
    std::vector<uint8_t> m(12 * 14, 0);
    std::fill(m.begin() + 3 * 12, m.end(), 128);  // partial values paint fully
    select(part, 12, 14, m);
    ASSERT_TRUE(run(part, Filters2::cloudsRocks, &rec, 24));
    const Grid w = layerOf(whole), pt = layerOf(part);
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(pt[size_t((y + 3) * 12 + x)], w[size_t(y * 12 + x)]) << x << "," << y;
    EXPECT_TRUE(std::equal(pt.begin(), pt.begin() + 36, in.begin())) << "rows above the selection stay";

    // Event 38 with softness 0 or 1 paints colour A wherever it paints.
    for (const uint16_t soft : {uint16_t(0), uint16_t(1)}) {
        auto r = rig(12, 14, in);
        rec.data4.w1 = soft;
        ASSERT_TRUE(run(r, Filters2::cloudsRocks2, &rec, 24));
        EXPECT_EQ(layerOf(r), uniform(12, 14, colourA)) << soft;
    }
    // Amount 0 leaves the layer.
    auto z = rig(12, 14, in);
    rec.data4.w0 = 0;
    EXPECT_TRUE(run(z, Filters2::cloudsRocks, &rec, 24));
    EXPECT_EQ(layerOf(z), in);

    // Both codes replay their kernels from the six cells.
    rec = rockRec(colourA, colourB, 77, 9, 7, 120, 30);
    for (const uint8_t code : {uint8_t(37), uint8_t(38)}) {
        auto a = rig(12, 14, in), b = rig(12, 14, in);
        ASSERT_TRUE(run(a, code == 37 ? Filters2::cloudsRocks : Filters2::cloudsRocks2, &rec, 24));
        std::vector<uint8_t> pkt = cellPacket(0, {rec.data0.all, rec.data1.all, rec.data2.all, rec.data3.all,
                                                  rec.data4.all, rec.data5.all});
        std::string report;
        ASSERT_TRUE(flt4::playFilterPacket(*b.paper, b.flow.get(), {35, code, pkt.data(), uint32_t(pkt.size())},
                                           false, false, &report))
            << report;
        EXPECT_EQ(layerOf(b), layerOf(a)) << int(code);
    }
}

namespace {
// Records the half-range of each diamond and square pass.
class TPlasmaProbe : public TPlasma {
public:
    std::vector<int32_t> ranges;

protected:
    void DiamondStep() override
    {
        ranges.push_back(FRandValue);
        TPlasma::DiamondStep();
    }
    void SquareStep() override
    {
        ranges.push_back(FRandValue);
        TPlasma::SquareStep();
    }
};
}  // namespace

TEST_F(Clouds, DisplacementHalfRangesShrinkBySquareRootOfTwo)
{
    // Contrast 256 on a 1024 square: 512 / sqrt 2 -> 362, then 362 / sqrt 2
    // -> 256; the last round (cell size 2) uses Trunc(2 / sqrt 2 + 0.5) = 1.
    TPlasmaProbe p;
    const Filters4::SNoiseGrid& g = p.Generate(1024, 1024, 9, 1.0f);
    ASSERT_GE(p.ranges.size(), 4u);
    EXPECT_EQ(p.ranges[0], 362);
    EXPECT_EQ(p.ranges[1], 256);
    EXPECT_EQ(p.ranges.size(), 18u) << "nine rounds: cell sizes 512 down to 2";
    EXPECT_EQ(p.ranges[16], 1);
    EXPECT_EQ(p.ranges[17], 1);
    EXPECT_EQ(g.v.size(), 1024u * 1024u);
}

TEST_F(Clouds, SmallGridWorkedOutFromTheSeed)
{
    // 6 x 3 rounds up to 8 x 4; seed points at (0, 0), (4, 0), (0, 2), (4, 2),
    // then one round of cell size 4 (half-range 28, then 20) and one of cell
    // size 2 (14, then 10), each pass restarting the generator from 12345.
    // Worked out step by step from the generator and the pass rules.
    const std::vector<uint8_t> want = {125, 116, 116, 108, 123, 112, 101, 108,  //
                                       111, 113, 116, 113, 111, 102, 98,  113,  //
                                       111, 105, 117, 125, 121, 106, 112, 109,  //
                                       122, 120, 113, 114, 123, 112, 104, 100};
    TPlasma p;
    const Filters4::SNoiseGrid& g = p.Generate(6, 3, 12345, 10.0f);
    ASSERT_EQ(g.w, 8);
    ASSERT_EQ(g.h, 4);
    EXPECT_EQ(g.v, want);
}

TEST_F(Clouds, ThreeChannelsDrawInTurnFromOneGenerator)
{
    // 4 x 4, seed 777, RandValue 6: each seed point draws channel 1, 2, 3;
    // each cell's centre three numbers, its top edges three, its left edges
    // three. Worked out step by step from the generator and the pass rules.
    const std::vector<uint8_t> want[3] = {
        {126, 126, 132, 127, 132, 126, 127, 133, 126, 126, 126, 129, 121, 126, 131, 126},
        {130, 130, 123, 126, 122, 129, 121, 120, 130, 132, 125, 126, 122, 129, 120, 123},
        {124, 123, 127, 129, 125, 122, 123, 125, 132, 128, 126, 127, 128, 133, 126, 125}};
    TPlasma3 p;
    p.Generate(4, 4, 777, 6.0f);
    EXPECT_EQ(p.FChannel1.v, want[0]);
    EXPECT_EQ(p.FChannel2.v, want[1]);
    EXPECT_EQ(p.FChannel3.v, want[2]);
}
