// The floor filter: the horizon row, the camera on the floor, the selection
// weight, tiny rectangles, refused records, and image textures replayed from
// their packets at any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "filter_fixture.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "filters/floor.h"
#include "raster/mtc.h"

using namespace filtertest;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kCeil = 0xFF204060u, kFloor = 0xFF6080A0u, kTransparentWhite = 0x00FFFFFFu;

SFltFloorParam baseParam() { return floorParam(3); }


}  // namespace

class Floor : public FilterTest {
protected:
    std::unique_ptr<TMTC> ceil = flatTexture(kCeil), floor = flatTexture(kFloor);
    SFltFloor record(const SFltFloorParam& f)
    {
        SFltFloor r;
        fltObj::initFltFloor(r);
        r.sfloor = f;
        r.stex[0].tc = ceil.get();
        r.stex[1].tc = floor.get();
        return r;
    }
};

TEST_F(Floor, LevelViewShowsCeilingAboveFloorBelowAndTheByteAverageOnTheHorizon)
{
    // Nine rows, tilt 0: row 4 looks straight at the horizon.
    const Grid in = pattern(7, 9, true);
    auto r = rig(7, 9, in);
    std::vector<uint8_t> m(63, 255);
    for (int32_t y = 0; y < 9; ++y) m[size_t(y * 7 + 6)] = 0;  // the last column is not selected
    select(r, 7, 9, m);
    const SFltFloor rec = record(baseParam());
    ASSERT_TRUE(run(r, Filters4::floor, &rec, kFltFloorLen));
    const Grid out = layerOf(r);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const uint32_t want = x == 6 ? in[size_t(y * 7 + x)] : y < 4 ? kCeil : y > 4 ? kFloor : 0xFF406080u;
            EXPECT_EQ(out[size_t(y * 7 + x)], want) << x << "," << y;
        }
}

TEST_F(Floor, CameraOnTheFloorLeavesTheFloorRowsUntextured)
{
    const Grid in = pattern(6, 8, true);
    SFltFloorParam f = baseParam();
    f.y = 100;  // = skyheight
    struct SCase {
        const char* what;
        uint8_t clear, keep;
        uint32_t floorRow;  // 0: the input
    } cases[] = {{"coloured fog: untouched", 0, 1, 0},
                 {"coloured fog, layer not kept: untouched", 0, 0, 0},
                 {"transparent fog, layer kept: kept", 1, 1, 0},
                 {"transparent fog: cleared", 1, 0, kTransparentWhite}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        f.clear = c.clear;
        f.useOrgPic = c.keep;
        auto r = rig(6, 8, in);
        const SFltFloor rec = record(f);
        ASSERT_TRUE(run(r, Filters4::floor, &rec, kFltFloorLen));
        const Grid out = layerOf(r);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                const size_t i = size_t(y * 6 + x);
                if (y >= 4)
                    EXPECT_EQ(out[i], c.floorRow ? c.floorRow : in[i]) << x << "," << y;
                else
                    EXPECT_NE(out[i], in[i]) << "the ceiling is drawn " << x << "," << y;
            }
    }
}

TEST_F(Floor, TinyRectanglesAndBothKernelsPaintWithoutFault)
{
    // Width plus height below 4 leaves no fog distance; the kernels still paint.
    for (const fptrFilter4 kernel : {Filters4::floor, Filters4::floorOld}) {
        for (const int32_t w : {1, 2}) {
            const Grid in = uniform(w, 1, 0xFF000000u);
            auto r = rig(w, 1, in);
            SFltFloorParam f = baseParam();
            f.clear = 0;
            f.farcol.all = 0xFF00FF00u;
            const SFltFloor rec = record(f);
            EXPECT_TRUE(run(r, kernel, &rec, kFltFloorLen));
        }
    }
    // Coloured fog at full opacity far away: the fog colour; the two kernels
    // agree on flat textures.
    const Grid in = pattern(16, 16, true);
    auto a = rig(16, 16, in), b = rig(16, 16, in);
    SFltFloorParam f = baseParam();
    f.clear = 0;
    f.maxfar = 0;
    f.farcol.all = 0xFF00FF00u;
    const SFltFloor rec = record(f);
    ASSERT_TRUE(run(a, Filters4::floor, &rec, kFltFloorLen));
    ASSERT_TRUE(run(b, Filters4::floorOld, &rec, kFltFloorLen));
    EXPECT_EQ(layerOf(a), layerOf(b));
    EXPECT_EQ(layerOf(a)[size_t(7 * 16 + 3)], 0xFF00FF00u) << "next to the horizon";
}

TEST_F(Floor, RefusedRecordsLeaveTheLayer)
{
    const Grid in = pattern(8, 8, true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto small = flatTexture(kCeil, 64, 64);
    struct SCase {
        const char* what;
        SFltFloorParam f;
        const TMTC* tex0;
        int32_t len;
    };
    auto with = [](auto fn) {
        SFltFloorParam f = baseParam();
        fn(f);
        return f;
    };
    const SCase cases[] = {
        {"record size", baseParam(), ceil.get(), 63},
        {"ceiling texture not 256 x 256", baseParam(), small.get(), kFltFloorLen},
        {"drawn ceiling without texture", baseParam(), nullptr, kFltFloorLen},
        {"ceiling source width 0", with([](SFltFloorParam& f) { f.tex0w = 0; }), ceil.get(), kFltFloorLen},
        {"floor source height 0", with([](SFltFloorParam& f) { f.tex1h = 0; }), ceil.get(), kFltFloorLen},
        {"heading NaN", with([&](SFltFloorParam& f) { f.head = nan; }), ceil.get(), kFltFloorLen},
        {"camera x beyond 16.16", with([](SFltFloorParam& f) { f.x = 20000; }), ceil.get(), kFltFloorLen},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = rig(8, 8, in);
        SFltFloor rec = record(c.f);
        rec.stex[0].tc = c.tex0;
        EXPECT_FALSE(run(r, Filters4::floor, &rec, c.len));
        EXPECT_EQ(layerOf(r), in);
        if (c.len != kFltFloorLen || c.tex0 != ceil.get()) continue;
        // The replay check refuses the same parameters before any kernel runs.
        auto q = rig(8, 8, in);
        const Bytes pkt = floorPacket(c.f);
        std::string report;
        EXPECT_FALSE(flt4::playFilterPacket(*q.paper, q.flow.get(), {38, 99, pkt.data(), uint32_t(pkt.size())},
                                            false, false, &report));
        EXPECT_FALSE(report.empty());
        EXPECT_EQ(layerOf(q), in);
    }
    // Version 0 belongs to the legacy renderer: the current kernels refuse it.
    {
        auto r = rig(8, 8, in);
        SFltFloor rec = record(with([](SFltFloorParam& f) { f.version = 0; }));
        EXPECT_FALSE(run(r, Filters4::floor, &rec, kFltFloorLen));
        EXPECT_FALSE(run(r, Filters4::floorOld, &rec, kFltFloorLen));
        EXPECT_EQ(layerOf(r), in);
    }
    // A plane that is not drawn may lack its source size and texture.
    SFltFloorParam f = baseParam();
    f.texEnbFlag = 2;
    f.tex0w = 0;
    SFltFloor rec = record(f);
    rec.stex[0].tc = nullptr;
    auto r = rig(8, 8, in);
    EXPECT_TRUE(run(r, Filters4::floor, &rec, kFltFloorLen));
}

TEST_F(Floor, ImageTexturesReplayFromTheirPacketsAtAnySize)
{
    const Grid in = pattern(12, 10, true);
    SFltFloorParam f = baseParam();
    f.texTypeFlag = 1;  // the ceiling is an image, the floor the layer
    f.clear = 0;
    f.pitch = 0.2f;
    f.head = 0.5f;
    // Recorded with the image as the kernel reads it.
    auto a = rig(12, 10, in);
    auto img = flatTexture(0xFF808000u, 40, 24);
    std::unique_ptr<TMTC> fitted;
    const TMTC* tex = Floor4::fitTexture(img.get(), fitted);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->m_dwWidth, 256);
    EXPECT_EQ(tex->getColor(100, 200), 0xFF808000u);
    TMTC layerTex;
    {
        CFlt4Core core(a.paper.get(), a.flow.get(), 0, Filters4::floor, true);
        ASSERT_TRUE(core.CheckParams());
        sFlt4Params kp;
        ASSERT_TRUE(FilterUtil4::makeFlt4Params(kp, core, nullptr));
        ASSERT_TRUE(Floor4::makeTexture(layerTex, *kp.flowTC, kp.maskRect));
        SFltFloor rec;
        fltObj::initFltFloor(rec);
        rec.sfloor = f;
        rec.stex[0].tc = tex;
        rec.stex[1].tc = &layerTex;
        const uint32_t from = a.paper->eventMngr->curLength;
        ASSERT_TRUE(core.EventFilter(99, rec));
        ASSERT_EQ(commandsFrom(*a.paper->eventMngr, from).size(), 1u);
    }
    // Without the image its packet carried, the ceiling is drawn from the
    // layer after a warning, and the replay goes on.
    const Bytes pkt = floorPacket(f);
    flt4::SFilterPacket p{38, 99, pkt.data(), uint32_t(pkt.size())};
    std::string report;
    {
        auto boxes = std::make_shared<platform::FakeMessageBoxes>();
        platform::Scoped<platform::IMessageBoxes> use(boxes);
        auto c = rig(12, 10, in);
        EXPECT_TRUE(flt4::playFilterPacket(*c.paper, c.flow.get(), p, false, false, &report)) << report;
        EXPECT_EQ(boxes->shown.size(), 1u);
        EXPECT_NE(layerOf(c), in);
        EXPECT_NE(layerOf(c), layerOf(a));
    }
    // Replayed from the 40 x 24 image its packet carried.
    auto b = rig(12, 10, in);
    p.floorTex[0] = img.get();
    ASSERT_TRUE(flt4::playFilterPacket(*b.paper, b.flow.get(), p, false, false, &report)) << report;
    EXPECT_EQ(layerOf(b), layerOf(a));
    // Undo puts the layer back exactly.
    sRect rr;
    ASSERT_TRUE(a.paper->eventLayerUndo(a.flow.get(), 0, rr));
    EXPECT_EQ(layerOf(a), in);
}

TEST_F(Floor, OnlyTheFloorDrawnAndNothingBeyondTheFogDistance)
{
    const Grid in = pattern(16, 12, true);
    // Only the floor, coloured fog: the ceiling half is left alone.
    SFltFloorParam f = baseParam();
    f.texEnbFlag = 2;
    f.clear = 0;
    auto r = rig(16, 12, in);
    SFltFloor rec = record(f);
    ASSERT_TRUE(run(r, Filters4::floor, &rec, kFltFloorLen));
    Grid out = layerOf(r);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 6 * 16, in.begin()));
    EXPECT_FALSE(std::equal(out.begin() + 6 * 16, out.end(), in.begin() + 6 * 16));

    // Transparent fog, layer not kept, not drawn beyond the fog distance: the
    // rows next to the horizon (far away) are cleared, the nearest rows drawn.
    // Fog distance 30: 7 + 0.3^1.5 * 199 * 7 = 235 pixels; the rows beside the
    // horizon hit the planes 256 pixels away, the bottom row 23.
    f = baseParam();
    f.maxfar = 30;
    f.drawfar = 0;
    auto c = rig(16, 12, in);
    rec = record(f);
    ASSERT_TRUE(run(c, Filters4::floor, &rec, kFltFloorLen));
    out = layerOf(c);
    for (int32_t x = 0; x < 16; ++x) {
        EXPECT_EQ(out[size_t(5 * 16 + x)], kTransparentWhite) << x;
        EXPECT_EQ(out[size_t(6 * 16 + x)], kTransparentWhite) << x;
        EXPECT_EQ(out[size_t(11 * 16 + x)], kFloor) << x;
    }
}

TEST_F(Floor, RepeatDrawsTheKeptImageAndRecordsItForTheReplay)
{
    const Grid in = pattern(12, 10, true);
    Floor4::resetLast();
    Floor4::SLast& l = Floor4::last();
    l.clearFog = false;
    l.tilt = 10;
    l.heading = 30;
    // The ceiling was a browsed image; one that is not 256 x 256 is fitted first.
    auto img = flatTexture(0xFF808000u, 40, 24);
    l.ceilingImage = true;
    l.image[0] = std::shared_ptr<const TMTC>(new TMTC(*img));
    l.srcW[0] = 40;
    l.srcH[0] = 24;

    auto a = rig(12, 10, in);
    const uint32_t from = a.paper->eventMngr->curLength;
    ASSERT_TRUE(flt4::execFilterFloor(*a.paper, a.flow.get(), 0, true));

    // The stream: the ceiling image (status 128, as the kernels read it), then the floor event.
    std::vector<SCmd> all;
    for (uint32_t pos = from; pos < a.paper->eventMngr->curLength;) {
        SEventHdr h{};
        ASSERT_EQ(a.paper->eventMngr->readAt(pos, &h, 2), 2u);
        const int32_t size = a.paper->eventMngr->getPacketSize(h, pos + 2);
        ASSERT_GE(size, 0);
        all.push_back(SCmd{h.group, h.code, {}});
        pos += 2 + uint32_t(size);
    }
    auto at = [&](int g, int c) {
        return std::find_if(all.begin(), all.end(), [&](const SCmd& s) { return s.group == g && s.code == c; });
    };
    ASSERT_NE(at(0, 128), all.end());
    EXPECT_EQ(at(0, 129), all.end()) << "the floor is the layer's: rebuilt, not stored";
    ASSERT_NE(at(38, 99), all.end());
    EXPECT_LT(at(0, 128), at(38, 99));
    const auto cmds = commandsFrom(*a.paper->eventMngr, from);
    ASSERT_EQ(cmds.size(), 1u);
    SFltFloorParam f;
    ASSERT_EQ(cmds[0].payload.size(), sizeof(SEvFilterComplex) + sizeof f);
    std::memcpy(&f, cmds[0].payload.data() + sizeof(SEvFilterComplex), sizeof f);
    EXPECT_EQ(int(f.texTypeFlag), 1);
    EXPECT_EQ(int(f.tex0w), 40);
    EXPECT_EQ(int(f.tex0h), 24);
    EXPECT_EQ(int(f.tex1w), 12);

    // The same pixels as the kernel given the fitted image and the layer's texture.
    auto k = rig(12, 10, in);
    {
        CFlt4Core core(k.paper.get(), k.flow.get(), 0, Filters4::floor, false);
        ASSERT_TRUE(core.CheckParams());
        sFlt4Params kp;
        ASSERT_TRUE(FilterUtil4::makeFlt4Params(kp, core, nullptr));
        TMTC layerTex;
        ASSERT_TRUE(Floor4::makeTexture(layerTex, *kp.flowTC, kp.maskRect));
        std::unique_ptr<TMTC> fitted;
        SFltFloor rec;
        fltObj::initFltFloor(rec);
        rec.sfloor = f;
        rec.stex[0].tc = Floor4::fitTexture(img.get(), fitted);
        rec.stex[1].tc = &layerTex;
        ASSERT_TRUE(core.Filter(&rec, kFltFloorLen, nullptr));
    }
    EXPECT_EQ(layerOf(a), layerOf(k));
    EXPECT_NE(layerOf(a), in);

    // Replayed with the image its packet carries: the same pixels.
    auto b = rig(12, 10, in);
    std::unique_ptr<TMTC> fitted;
    const flt4::SFilterPacket p{38, 99, cmds[0].payload.data(), uint32_t(cmds[0].payload.size()),
                                {Floor4::fitTexture(img.get(), fitted), nullptr}};
    std::string report;
    ASSERT_TRUE(flt4::playFilterPacket(*b.paper, b.flow.get(), p, false, false, &report)) << report;
    EXPECT_EQ(layerOf(b), layerOf(a));

    // A plane marked as an image with none kept is refused before anything changes.
    l.image[0].reset();
    auto c = rig(12, 10, in);
    EXPECT_FALSE(flt4::execFilterFloor(*c.paper, c.flow.get(), 0, true));
    EXPECT_EQ(layerOf(c), in);
    Floor4::resetLast();
}
