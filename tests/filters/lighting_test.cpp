// The lighting filter: the light models' worked values, the kernel's ambient
// term, selection and alpha, refusals of hostile records, and record ->
// replay -> undo on a real paper.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "filters/lighting.h"
#include "raster/channel.h"
#include "raster/mtc.h"

#include "filter_fixture.h"

using namespace filtertest;
using Bytes = std::vector<uint8_t>;

namespace {

// The light's posx and posy are fractions of the area, posz is a height in pixels, and range and
// power are percentages. Range is a percentage of the side: on a 100 x 100 area, range 100 reaches
// 100 pixels.
SFltLight pointLight(float px, float py, int32_t pz, int32_t range, int32_t power)
{
    SFltLight l;
    fltObj::initFltLight(l);
    l.kind = flkPoint;
    l.power = power;
    l.color.all = 0xFFC86428u;  // R 200, G 100, B 40
    l.range = range;
    l.posx = px, l.posy = py, l.posz = pz;
    return l;
}

// A light at the centre with range 100 and power 100. It gets the given kind, tilt phi and spread
// wide in degrees: the replay accepts 1 and 359, and 0 is refused.
SFltLight spotLight(int32_t kind, float phi, int32_t wide, int32_t pz)
{
    SFltLight l = pointLight(0.5f, 0.5f, pz, 100, 100);
    l.kind = kind;
    l.phi = phi;
    l.wide = wide;
    return l;
}

// The complex record over light; ambient as sBGRA bits.
sFltObjComplex record(const SFltLight& light, uint32_t ambient, int32_t lightness)
{
    sFltObjComplex rec;
    // One light of sizeof(SFltLight) bytes. Ambient goes in data0 and lightness in data1. data
    // points at the caller's light, so that light must outlive the record.
    fltObj::initFltObjComplex(rec, 1, sizeof(SFltLight));
    rec.resv0 = rec.resv1 = 0;
    rec.data0.all = int32_t(ambient);
    rec.data1.all = lightness;
    rec.data = reinterpret_cast<const uint8_t*>(&light);
    return rec;
}

// The 50-byte player header is followed by count copies of the light, each cut or zero-padded to
// eachLen. eachLen is 56 in the recorded payload; 55 and 60 are refused. Layer 0xFFFF is written
// into the header, and the ambient is all bits set, which is white.
Bytes lightPacket(const SFltLight& l, int32_t lightness, uint16_t count = 1, uint16_t eachLen = 56)
{
    SEvFilterComplex h{};
    h.layer = 0xFFFF;
    h.count = count;
    h.eachLen = eachLen;
    h.allLen = uint16_t(count * eachLen);
    h.data0.all = int32_t(0xFFFFFFFFu);
    h.data1.all = lightness;
    Bytes b(sizeof h);
    std::memcpy(b.data(), &h, sizeof h);
    for (uint16_t k = 0; k < count; ++k) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&l);
        b.insert(b.end(), p, p + std::min<size_t>(eachLen, sizeof l));
        if (eachLen > sizeof l) b.insert(b.end(), eachLen - sizeof l, 0);
    }
    return b;
}

}  // namespace

TEST(LightModels, PointLightFallsOffAsCosineSquared)
{
    // 100 x 100 area, reach 100 % of the side: t = distance / 100 px.
    struct SCase {
        const char* what;
        SFltLight light;
        int32_t x, y;
        bool lit;
        int32_t r, g, b;
    };
    const SCase cases[] = {
        {"on the pixel at height 0: full colour", pointLight(0, 0, 0, 100, 100), 0, 0, true, 200, 100, 40},
        {"power 150 multiplies first", pointLight(0, 0, 0, 100, 150), 0, 0, true, 300, 150, 60},
        {"t = 0.5: factor cos^2(pi/4) = 0.5", pointLight(0, 0, 0, 100, 100), 50, 0, true, 100, 50, 20},
        {"height counts: 50 px above, t = 0.5", pointLight(0, 0, 50, 100, 100), 0, 0, true, 100, 50, 20},
        {"t = 1 gets nothing", pointLight(0, 0, 0, 100, 100), 100, 0, false, 0, 0, 0},
        {"beyond the reach", pointLight(0, 0, 0, 100, 100), 90, 90, false, 0, 0, 0},
        {"position as a fraction: centre", pointLight(0.5f, 0.5f, 0, 100, 100), 50, 50, true, 200, 100, 40},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = Lighting4::createLight(c.light, 100, 100);
        ASSERT_TRUE(m);
        // Starting the channels at -1 shows whether CalcPixel wrote them. Unlit cases expect 0, so
        // CalcPixel must zero the channels even when it returns false.
        int32_t r = -1, g = -1, b = -1;
        EXPECT_EQ(m->CalcPixel(r, g, b, c.x, c.y), c.lit);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

TEST(LightModels, SpotPiecesMeetAtTheirJoinsAndWarmFadesToTheEdge)
{
    Lighting4::TSpotLight spot;
    struct SJoin {
        float c, k;
    };
    // At each join, the float just below, the join itself and the float just above must all come
    // within 2e-6 of the joint's value: 0.8 at 0.9 and 0.2 at 0.95. This shows the spot pieces
    // meet with no step.
    for (const SJoin& j : {SJoin{0.9f, 0.8f}, SJoin{0.95f, 0.2f}}) {
        SCOPED_TRACE(j.c);
        for (float c : {std::nextafter(j.c, 0.0f), j.c, std::nextafter(j.c, 1.0f)})
            EXPECT_NEAR(spot.Filter(0.0f, c), j.k, 2e-6f);
    }
    EXPECT_FLOAT_EQ(spot.Filter(0.0f, 0.0f), 1.0f);
    EXPECT_NEAR(spot.Filter(0.0f, 0.999999f), 0.0f, 1e-5f);
    EXPECT_NEAR(spot.Filter(0.5f, 0.0f), std::sqrt(0.5f), 1e-6f);
    Lighting4::TWarmLight warm;
    EXPECT_FLOAT_EQ(warm.Filter(0.0f, 0.0f), 1.0f);
    // At c = 0.5 the warm light gives 0.75^1.2, and it falls to 0 as c nears 1.
    EXPECT_NEAR(warm.Filter(0.0f, 0.5f), std::pow(0.75, 1.2), 1e-6);
    EXPECT_NEAR(warm.Filter(0.0f, 0.999999f), 0.0f, 1e-4f);
}

TEST(LightModels, SpotStraightDownAtHeightZeroLightsNothing)
{
    // Every pixel lies at 90 degrees from the axis: c > 1; the pixel under
    // the light itself has no direction at all.
    for (int32_t kind : {int32_t(flkWarm), int32_t(flkSpot)}) {
        // The light sits at the centre of a 10 x 10 area, at height 0, with tilt 0, spread 90 and
        // kind 3. createLight refuses kind 3 outright.
        auto m = Lighting4::createLight(spotLight(kind, 0.0f, 90, 0), 10, 10);
        ASSERT_TRUE(m);
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                int32_t r, g, b;
                EXPECT_FALSE(m->CalcPixel(r, g, b, x, y)) << x << "," << y;
                EXPECT_EQ(r | g | b, 0);
            }
        // Raised, the same light shines on the pixel under it at full cone strength.
        auto up = Lighting4::createLight(spotLight(kind, 0.0f, 90, 20), 10, 10);
        int32_t r, g, b;
        EXPECT_TRUE(up->CalcPixel(r, g, b, 5, 5));
        EXPECT_GT(r, 0);
    }
    EXPECT_FALSE(Lighting4::createLight(spotLight(3, 0.0f, 90, 0), 10, 10));
}

class LightingKernel : public FilterTest {};

TEST_F(LightingKernel, AmbientTermSelectionAndAlpha)
{
    // A light far outside (reach 1 %) leaves only the ambient term.
    const SFltLight away = pointLight(100.0f, 100.0f, 0, 1, 100);
    const Grid in = pattern(6, 4);
    {
        SCOPED_TRACE("white ambient at lightness 100 leaves unlit pixels alone");
        auto r = rig(6, 4, in);
        const sFltObjComplex rec = record(away, 0xFFFFFFFFu, 100);
        ASSERT_TRUE(run(r, Filters4::lighting, &rec, kFltObjComplexLen));
        EXPECT_EQ(layerOf(r), in);
    }
    {
        SCOPED_TRACE("lightness 0 turns unlit pixels black, alpha kept, transparent ones too");
        auto r = rig(6, 4, in);
        const sFltObjComplex rec = record(away, 0xFFFFFFFFu, 0);
        ASSERT_TRUE(run(r, Filters4::lighting, &rec, kFltObjComplexLen));
        Grid want;
        for (uint32_t c : in) want.push_back(c & 0xFF000000u);
        EXPECT_EQ(layerOf(r), want) << hexGrid(layerOf(r), 6);
    }
    {
        SCOPED_TRACE("weight 0 untouched, 128 half way, 255 fully");
        auto r = rig(3, 1, uniform(3, 1, 0xFFC8C8C8u));
        // Grey 200 at lightness 0 goes to 0 in full. At weight 128 it goes to about 200 × 127 /
        // 255 ≈ 100.
        select(r, 3, 1, {0, 128, 255});
        const sFltObjComplex rec = record(away, 0xFFFFFFFFu, 0);
        ASSERT_TRUE(run(r, Filters4::lighting, &rec, kFltObjComplexLen));
        const Grid out = layerOf(r);
        EXPECT_EQ(out[0], 0xFFC8C8C8u);
        EXPECT_NEAR(int(out[1] & 0xFF), 100, 1);
        EXPECT_EQ(out[1] & 0xFF000000u, 0xFF000000u);
        EXPECT_EQ(out[2], 0xFF000000u);
    }
    {
        SCOPED_TRACE("the light adds to the picture: 5 x 1, light on pixel 0");
        // Alpha 0x80 with each colour at 16. Pixel 0 gets 16 + 200 = 0xD8, 16 + 100 = 0x74 and 16
        // + 40 = 0x38, and its alpha stays 0x80.
        auto r = rig(5, 1, uniform(5, 1, 0x80101010u));
        const SFltLight light = pointLight(0, 0, 0, 100, 100);
        const sFltObjComplex rec = record(light, 0xFFFFFFFFu, 100);
        ASSERT_TRUE(run(r, Filters4::lighting, &rec, kFltObjComplexLen));
        const Grid out = layerOf(r);
        EXPECT_EQ(out[0], 0x80D87438u);  // 16 + (200, 100, 40)
        // t = 0.2: cos^2(0.1 pi) = 0.9045 of 200 is 180.
        EXPECT_EQ((out[1] >> 16) & 0xFF, 16u + 180u);
    }
}

TEST_F(LightingKernel, RefusedRecordsLeaveTheLayer)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SCase {
        const char* what;
        SFltLight light;
        int32_t lightness;
    };
    SFltLight noRange = pointLight(0.5f, 0.5f, 0, 0, 100);
    SFltLight nanPos = pointLight(nan, 0.5f, 0, 100, 100);
    SFltLight hugePower = pointLight(0.5f, 0.5f, 0, 100, 2000000000);
    SFltLight spotNoCone = spotLight(flkSpot, 0.3f, 0, 50);
    SFltLight warmNoCone = spotLight(flkWarm, 0.3f, 0, 50);
    SFltLight spotNanTilt = spotLight(flkSpot, nan, 60, 50);
    SFltLight kind3 = spotLight(3, 0.3f, 60, 50);
    SFltLight kindNeg = spotLight(-1, 0.3f, 60, 50);
    // Each bad value is refused in two ways: directly by the kernel, and again inside a 38/74
    // packet. The packet refusal must fill the report, and neither refusal may touch the layer.
    const SCase cases[] = {
        {"range 0", noRange, 0},          {"posx NaN", nanPos, 0},          {"power overflows", hugePower, 0},
        {"spot spread 0", spotNoCone, 0}, {"warm spread 0", warmNoCone, 0}, {"spot tilt NaN", spotNanTilt, 0},
        {"kind 3", kind3, 0},             {"kind -1", kindNeg, 0},
        {"lightness overflows", pointLight(0.5f, 0.5f, 0, 100, 100), 2000000000},
    };
    const Grid in = pattern(6, 5);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = rig(6, 5, in);
        const sFltObjComplex rec = record(c.light, 0xFFFFFFFFu, c.lightness);
        EXPECT_FALSE(run(r, Filters4::lighting, &rec, kFltObjComplexLen));
        EXPECT_EQ(layerOf(r), in);
        // The same record from a stream is refused before the kernel.
        const Bytes pkt = lightPacket(c.light, c.lightness);
        std::string report;
        EXPECT_FALSE(flt4::playFilterPacket(*r.paper, r.flow.get(), {38, 74, pkt.data(), uint32_t(pkt.size())}, false,
                                            false, &report));
        EXPECT_FALSE(report.empty());
        EXPECT_EQ(layerOf(r), in);
    }
    // Packet shapes: no light, a short light record.
    const SFltLight ok = spotLight(flkSpot, 0.3f, 60, 50);
    // Packets holding no light, a 55-byte light or a 60-byte light are refused.
    for (const Bytes& pkt : {lightPacket(ok, 0, 0), lightPacket(ok, 0, 1, 55), lightPacket(ok, 0, 1, 60)}) {
        auto r = rig(6, 5, in);
        std::string report;
        EXPECT_FALSE(flt4::playFilterPacket(*r.paper, r.flow.get(), {38, 74, pkt.data(), uint32_t(pkt.size())}, false,
                                            false, &report));
        EXPECT_EQ(layerOf(r), in);
    }
    // In-range neighbours replay: spread 1 and 359, range 1, two lights of which the first counts.
    for (const Bytes& pkt : {lightPacket(spotLight(flkSpot, 0.3f, 1, 50), 0),
                             lightPacket(spotLight(flkWarm, 0.3f, 359, 50), -100),
                             lightPacket(pointLight(0.5f, 0.5f, 0, 1, 500), 100), lightPacket(ok, 0, 2)}) {
        auto r = rig(6, 5, in);
        std::string report;
        EXPECT_TRUE(flt4::playFilterPacket(*r.paper, r.flow.get(), {38, 74, pkt.data(), uint32_t(pkt.size())}, false,
                                           false, &report))
            << report;
    }
}

TEST_F(LightingKernel, SpotRecordReplaysBitForBitAndUndoesExactly)
{
    // execFilterLighting takes its parameters from these remembered values. Spread 70 reappears as
    // the recorded light's wide.
    fltLast::SLighting4& l = fltLast::last().lighting;
    l.kind = flkSpot;
    l.tilt = 35;
    l.heading = -45;
    l.spread = 70;
    l.posx = 0.2f;
    l.posy = 0.3f;
    l.posz = 40;
    l.lightness = 60;
    const Grid in = pattern(23, 17);
    auto a = rig(23, 17, in);
    std::vector<uint8_t> sel(23 * 17);
    for (size_t k = 0; k < sel.size(); ++k) sel[k] = uint8_t(k * 37);
    select(a, 23, 17, sel);
    // The event stream's length before the run marks where commandsFrom begins. The run adds
    // exactly one command: a 50-byte header followed by a 56-byte light.
    const uint32_t from = a.paper->eventMngr->curLength;
    ASSERT_TRUE(flt4::execFilterLighting(*a.paper, a.flow.get(), 0, false));
    const Grid after = layerOf(a);
    EXPECT_NE(after, in);
    const auto cmds = commandsFrom(*a.paper->eventMngr, from);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].group, 38);
    EXPECT_EQ(cmds[0].code, 74);
    ASSERT_EQ(cmds[0].payload.size(), 50u + 56u);
    SFltLight rec;
    std::memcpy(&rec, cmds[0].payload.data() + 50, sizeof rec);
    EXPECT_EQ(rec.kind, flkSpot);
    EXPECT_EQ(rec.wide, 70);

    // The recorded payload is replayed onto a second paper with the same graded selection and must
    // match pixel for pixel. Undoing on the first paper must then bring back the input.
    auto b = rig(23, 17, in);
    select(b, 23, 17, sel);
    std::string report;
    ASSERT_TRUE(flt4::playFilterPacket(*b.paper, b.flow.get(),
                                       {38, 74, cmds[0].payload.data(), uint32_t(cmds[0].payload.size())}, false,
                                       false, &report))
        << report;
    EXPECT_EQ(layerOf(b), after) << hexGrid(layerOf(b), 23);

    sRect rr;
    ASSERT_TRUE(a.paper->eventLayerUndo(a.flow.get(), 0, rr));
    EXPECT_EQ(layerOf(a), in);
}

TEST(LightingOrigin, LightIsPlacedFromTheRectangleCornerLessTheLayerOrigin)
{
    // A 20 x 1 layer whose paper origin lies at (10, 0): the filter rectangle
    // is columns 10 .. 19, the reference corner is column 10 - 10 = 0, so a
    // light at posx 1 (10 px of a 10 px rectangle) sits on column 10.
    CBlockVMTC layer(20, 1);
    TMTC flow(20, 1);
    for (int32_t x = 0; x < 20; ++x) {
        layer.setPixel(x, 0, 0xFF000000u);
        flow.seekBGRA(x, 0)->all = 0xFF000000u;
    }
    CBlockVMTC backup(&layer);
    TChannel alpha(20, 1);
    CMaskData mask(0);
    sFlt4Params p;
    p.layerTC = &layer;
    p.layerPos = TPoint{10, 0};
    p.maskData = &mask;
    p.maskRect = sRect{.x0 = 10, .y0 = 0, .x1 = 20, .y1 = 1};
    p.dstRect = p.maskRect;
    p.bkupTC = &backup;
    p.flowTC = &flow;
    p.flowCh = &alpha;
    p.fnEffectMask = FilterUtil4::maskWeightFull;
    // posx 1 of the 10-pixel rectangle, measured from the corner at column 0, puts the light on
    // column 10. At column 19 the factor 0.0245 turns 200, 100 and 40 into 4.9, 2.45 and 0.98,
    // which truncate to 4, 2 and 0.
    const SFltLight light = pointLight(1.0f, 0.0f, 0, 100, 100);
    const sFltObjComplex rec = record(light, 0xFFFFFFFFu, 100);
    ASSERT_TRUE(Filters4::lighting(&p, &rec, kFltObjComplexLen));
    EXPECT_EQ(layer.getColor(10, 0), 0xFFC86428u);  // t = 0: the full colour
    EXPECT_EQ(layer.getColor(9, 0), 0xFF000000u);   // outside the rectangle
    EXPECT_EQ(layer.getColor(19, 0), 0xFF040200u);  // 9 px away: t = 0.9, cos^2(0.45 pi) = 0.0245
}
