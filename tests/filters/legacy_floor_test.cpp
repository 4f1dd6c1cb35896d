// The version-0 floor of old event files: the level view and the middle row
// of an odd height worked out, the fog distance of maxfar 0, a literal form
// of the renderer's node tables and modes, a missing texture, and a packet
// of version 0 replayed as its kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "filter_fixture.h"
#include "filters/floor.h"
#include "filters/wave_old.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/mtc.h"
#include "raster/paper_pixel.h"

using namespace filtertest;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kUpper = 0xFF204060u, kLower = 0xFF6080A0u, kTransparentWhite = 0x00FFFFFFu;

// Both planes from texture images.
SFltFloorParam legacyParam()
{
    SFltFloorParam f = floorParam(0);
    f.texTypeFlag = 3;
    return f;
}

// A texture of varied colours with alpha 0xC0.
std::unique_ptr<TMTC> variedTexture()
{
    auto t = std::make_unique<TMTC>(256, 256);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) t->seekBGRA(x, y)->all = 0xC0000000u | uint32_t(x * 0x010203 + y * 0x030201);
    return t;
}

// The renderer as written: Initialize, SetCamera, SetHeadingPitch into node
// tables, then Rendering over every pixel with the weights given.
Grid literalFloor(const Grid& in, int32_t w, int32_t h, const SFltFloorParam& f, const TMTC* tex[2], bool prt,
                  const std::vector<uint8_t>& weights)
{
    const int32_t bx = w + 1, by = h + 1;
    const uint32_t maxnear = uint32_t((w + h) / 4);
    const uint32_t maxfar = uint32_t(std::trunc(std::pow(std::max<int>(f.maxfar, 1) / 100.0, 1.5) *
                                                    (200.0 * maxnear - maxnear) +
                                                maxnear));
    const double m = std::max(w, h);
    const double mx = f.x * m / 100, my = f.y * m / 100, mz = f.z * m / 100, H = f.head, P = f.pitch;
    const double e = f.eye2scr * m / 100, sky = f.skyheight * m / 100;
    std::vector<int> index(size_t(bx * by));
    std::vector<double> us(index.size()), vs(index.size()), zs(index.size());
    for (int32_t j = 0; j < by; ++j)
        for (int32_t i = 0; i < bx; ++i) {
            const double X = i - bx / 2.0, Y = j - by / 2.0;
            const double ry = Y * std::cos(P) - e * std::sin(P), r = Y * std::sin(P) + e * std::cos(P);
            const double rx = X * std::cos(H) - r * std::sin(H), rz = X * std::sin(H) + r * std::cos(H);
            const double plane = ry > 0 ? sky : 0;
            double u = 0, v = 1073741824.0;
            if (ry != 0) {
                u = (plane - my) / ry * rx + mx;
                v = (plane - my) / ry * rz + mz;
            }
            double d = std::sqrt((u - mx) * (u - mx) + (v - mz) * (v - mz));
            if (d > maxfar) d = maxfar;
            if (d < maxnear) d = maxnear;
            const size_t n = size_t(j * bx + i);
            index[n] = ry >= 0 ? 1 : 0;
            us[n] = u;
            vs[n] = ry >= 0 ? -v : v;
            zs[n] = d;
        }
    Grid out = in;
    const int32_t alpha = f.alpha * 255 / 100;
    for (int32_t j = 0; j < h; ++j) {
        const bool beyond = !f.drawfar && zs[size_t(j * bx)] >= maxfar;
        for (int32_t i = 0; i < w; ++i) {
            const uint32_t wt = weights[size_t(j * w + i)];
            if (wt == 0) continue;
            const size_t n = size_t(j * bx + i);
            int32_t weight = 0, fog = 0;
            uint32_t colour = kTransparentWhite;
            if (!beyond) {
                const int32_t d = int32_t(zs[n]);
                fog = uint32_t(d) < maxfar ? d * 255 / int32_t(maxfar) : 255;
                weight = 255 - fog + alpha;
                colour = FilterUtil::sampleBilinearTC(*tex[index[n]], int64_t(65536 * us[n]),
                                                      int64_t(65536 * vs[n]), true);
            }
            const uint32_t put = uint32_t(std::min<int32_t>(int32_t(wt), weight));
            sBGRA px;
            px.all = out[size_t(j * w + i)];
            sBGRA t;
            t.all = kTransparentWhite;
            if (!f.clear) {
                sBGRA c;
                c.all = colour;
                if (!beyond) Paper::pixelPutOver(&c, f.farcol.all, uint32_t(fog));
                if (prt) {
                    Paper::pixelPutColor(&px, c.all, put);
                } else {
                    if (!f.useOrgPic) px.all = kTransparentWhite;
                    Paper::pixelPutOver(&px, c.all, put);
                }
            } else if (prt) {
                Paper::pixelPutOver(&t, colour, colour >> 24);
                Paper::pixelPutColor(&px, t.all, put);
            } else if (f.useOrgPic) {
                Paper::pixelPutBlend(&t, colour, put);
                Paper::pixelPutOver(&px, t.all, t.A);
            } else {
                px.all = kTransparentWhite;
                Paper::pixelPutOver(&t, colour, colour >> 24);
                Paper::pixelPutBlend(&px, t.all, put);
            }
            out[size_t(j * w + i)] = px.all;
        }
    }
    return out;
}

}  // namespace

class LegacyFloor : public FilterTest {
protected:
    std::unique_ptr<TMTC> upper = flatTexture(kUpper), lower = flatTexture(kLower);
    SFltFloor record(const SFltFloorParam& f)
    {
        SFltFloor r;
        fltObj::initFltFloor(r);
        r.sfloor = f;
        r.stex[0].tc = upper.get();
        r.stex[1].tc = lower.get();
        return r;
    }
    Grid floorOf(const Grid& in, int32_t w, int32_t h, const SFltFloorParam& f)
    {
        auto r = rig(w, h, in);
        SFltFloor rec = record(f);
        EXPECT_TRUE(run(r, Filters2::floor, &rec, kFltFloorLen));
        return layerOf(r);
    }
};

// Level view: the nodes at the pixels' top-left corners put the rows above
// the middle node row on slot 0 and the others on slot 1; with an odd height
// the middle row looks along the plane and lies at the fog distance.
TEST_F(LegacyFloor, LevelViewRowsAndTheMiddleRowOfAnOddHeight)
{
    const Grid even = floorOf(pattern(6, 8, true), 6, 8, legacyParam());
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(even[size_t(y * 6 + 2)], y <= 4 ? kUpper : kLower) << y;

    const Grid in = pattern(6, 7, true);
    EXPECT_EQ(floorOf(in, 6, 7, legacyParam())[4 * 6 + 1], kLower) << "drawn at the fog distance";
    // Not drawn beyond the fog distance: the clearing mode clears it, the
    // keeping mode keeps it, the rows before and after are drawn.
    SFltFloorParam f = legacyParam();
    f.drawfar = 0;
    const Grid cleared = floorOf(in, 6, 7, f);
    f.useOrgPic = 1;
    const Grid kept = floorOf(in, 6, 7, f);
    for (int32_t x = 0; x < 6; ++x) {
        EXPECT_EQ(cleared[size_t(4 * 6 + x)], kTransparentWhite);
        EXPECT_EQ(kept[size_t(4 * 6 + x)], in[size_t(4 * 6 + x)]);
        EXPECT_EQ(kept[size_t(3 * 6 + x)], kUpper);
        EXPECT_EQ(kept[size_t(5 * 6 + x)], kLower);
    }
}

TEST_F(LegacyFloor, FogDistanceOfMaxfarZeroIsThatOfOne)
{
    const Grid in = pattern(16, 12, true);
    SFltFloorParam f = legacyParam();
    f.clear = 0;
    f.alpha = 0;
    f.farcol.all = 0xFFFFFFFFu;
    f.pitch = 0.3f;
    f.maxfar = 0;
    const Grid zero = floorOf(in, 16, 12, f);
    f.maxfar = 1;
    EXPECT_EQ(floorOf(in, 16, 12, f), zero);
    f.maxfar = 100;
    EXPECT_NE(floorOf(in, 16, 12, f), zero);
}

// Every mode, turned and tilted, on varied textures under a graded selection:
// the kernel gives the literal renderer's pixels.
TEST_F(LegacyFloor, EveryModeFollowsTheLiteralRenderer)
{
    upper = variedTexture();
    lower = variedTexture();
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) lower->seekBGRA(x, y)->all ^= 0x7F00FF00u;
    const TMTC* tex[2] = {upper.get(), lower.get()};
    const int32_t w = 14, h = 11;
    const Grid in = pattern(w, h);
    std::vector<uint8_t> weights(size_t(w * h));
    for (size_t i = 0; i < weights.size(); ++i) weights[i] = i % 9 == 0 ? 0 : uint8_t(i * 7);
    int32_t tried = 0;
    for (const bool prt : {false, true})
        for (const uint8_t clear : {0, 1})
            for (const uint8_t keep : {0, 1})
                for (const uint8_t drawfar : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << "prt " << prt << " clear " << int(clear) << " keep "
                                                    << int(keep) << " drawfar " << int(drawfar));
                    SFltFloorParam f = legacyParam();
                    f.clear = clear;
                    f.useOrgPic = keep;
                    f.drawfar = drawfar;
                    f.head = 0.7f;
                    f.pitch = -0.25f;
                    f.x = 37;
                    f.y = 61.5f;
                    f.z = -12;
                    f.alpha = 40;
                    f.maxfar = 3;
                    f.farcol.all = 0xFF3366CCu;
                    auto r = rig(w, h, in, prt);
                    select(r, w, h, weights);
                    SFltFloor rec = record(f);
                    ASSERT_TRUE(run(r, Filters2::floor, &rec, kFltFloorLen));
                    const Grid want = literalFloor(in, w, h, f, tex, prt, weights);
                    EXPECT_EQ(layerOf(r), want);
                    EXPECT_NE(want, in);
                    ++tried;
                }
    EXPECT_EQ(tried, 16);
}

TEST_F(LegacyFloor, APlaneWithoutItsTextureLeavesTheLayer)
{
    const Grid in = pattern(8, 6);
    auto r = rig(8, 6, in);
    SFltFloor rec = record(legacyParam());
    rec.stex[1].tc = nullptr;
    EXPECT_TRUE(run(r, Filters2::floor, &rec, kFltFloorLen));
    EXPECT_EQ(layerOf(r), in);
    // Records of later versions are not the legacy renderer's.
    SFltFloorParam f = legacyParam();
    f.version = 3;
    f.tex0w = f.tex0h = f.tex1w = f.tex1h = 256;
    rec = record(f);
    EXPECT_FALSE(run(r, Filters2::floor, &rec, kFltFloorLen));
}

// Codes 40 and 99 of version 0 replay through the legacy renderer with the
// texture images their packets brought, and record nothing.
TEST_F(LegacyFloor, AVersionZeroPacketReplaysAsTheLegacyKernel)
{
    upper = variedTexture();
    const Grid in = pattern(12, 8);
    SFltFloorParam f = legacyParam();
    f.clear = 0;
    f.pitch = 0.2f;
    f.head = -0.4f;
    f.alpha = 20;
    f.farcol.all = 0xFF102030u;
    auto a = rig(12, 8, in);
    SFltFloor rec = record(f);
    ASSERT_TRUE(run(a, Filters2::floor, &rec, kFltFloorLen));
    ASSERT_NE(layerOf(a), in);
    for (const uint8_t code : {uint8_t(40), uint8_t(99)}) {
        SCOPED_TRACE(int(code));
        auto b = rig(12, 8, in);
        const Bytes pkt = floorPacket(f);
        flt4::SFilterPacket p{38, code, pkt.data(), uint32_t(pkt.size())};
        p.floorTex[0] = upper.get();
        p.floorTex[1] = lower.get();
        std::string report;
        ASSERT_TRUE(flt4::playFilterPacket(*b.paper, b.flow.get(), p, false, false, &report)) << report;
        EXPECT_EQ(layerOf(b), layerOf(a));
        EXPECT_FALSE(b.paper->CanLayerUndo(0)) << "a replay records nothing";
        // Seeds of the replay fuzz target (byte 2, bit 1: it hands over texture images).
        Bytes seed = {38, code, 2};
        seed.insert(seed.end(), pkt.begin(), pkt.end());
        keepSeed("fuzz/filter_replay", "legacyFloor" + std::to_string(code) + ".bin", seed);
    }
    // Both planes from the layer's filter rectangle.
    f.texTypeFlag = 0;
    auto c = rig(12, 8, in);
    const Bytes pkt = floorPacket(f);
    std::string report;
    EXPECT_TRUE(flt4::playFilterPacket(*c.paper, c.flow.get(), {38, 99, pkt.data(), uint32_t(pkt.size())}, false,
                                       false, &report))
        << report;
    EXPECT_NE(layerOf(c), in);
    Bytes seed = {38, 99, 0};
    seed.insert(seed.end(), pkt.begin(), pkt.end());
    keepSeed("fuzz/filter_replay", "legacyFloorFromLayer.bin", seed);
}

// A version-0 record's planes without an image packet take a copy of the
// whole layer, whatever the drawn-plane flags say; a plane marked as an
// image whose packet is missing is warned about once and takes the layer
// too, and the replay goes on.
TEST_F(LegacyFloor, PlanesWithoutTheirImageTakeTheWholeLayer)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use(boxes);
    const Grid in = pattern(12, 8);
    // A selection smaller than the layer, so that the filter rectangle is not the layer.
    std::vector<uint8_t> sel(96, 0);
    for (size_t i = 26; i < 70; ++i) sel[i] = 255;
    auto layerCopy = [&] {
        auto t = std::make_unique<TMTC>(12, 8);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 12; ++x) t->seekBGRA(x, y)->all = in[size_t(y * 12 + x)];
        return t;
    };
    const std::unique_ptr<TMTC> copy = layerCopy();
    SFltFloorParam f = legacyParam();
    f.clear = 0;
    f.pitch = 0.2f;
    f.head = -0.4f;
    f.alpha = 20;
    struct SCase {
        const char* what;
        uint8_t enb, type;
        bool image0, image1;  // packets that came
        bool warned;
    } cases[] = {
        {"no images, both planes drawn", 3, 0, false, false, false},
        {"no images, no plane marked drawn", 0, 0, false, false, false},
        {"no images, the floor only", 2, 0, false, false, false},
        {"ceiling image missing", 3, 3, false, true, true},
        {"floor image missing", 3, 3, true, false, true},
        {"both images missing", 3, 3, false, false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        boxes->shown.clear();
        f.texEnbFlag = c.enb;
        f.texTypeFlag = c.type;
        auto want = rig(12, 8, in);
        select(want, 12, 8, sel);
        SFltFloor rec = record(f);
        rec.stex[0].tc = c.image0 ? upper.get() : copy.get();
        rec.stex[1].tc = c.image1 ? lower.get() : copy.get();
        ASSERT_TRUE(run(want, Filters2::floor, &rec, kFltFloorLen));
        auto got = rig(12, 8, in);
        select(got, 12, 8, sel);
        const Bytes pkt = floorPacket(f);
        flt4::SFilterPacket p{38, 99, pkt.data(), uint32_t(pkt.size())};
        p.floorTex[0] = c.image0 ? upper.get() : nullptr;
        p.floorTex[1] = c.image1 ? lower.get() : nullptr;
        std::string report;
        ASSERT_TRUE(flt4::playFilterPacket(*got.paper, got.flow.get(), p, false, false, &report)) << report;
        EXPECT_EQ(layerOf(got), layerOf(want));
        ASSERT_EQ(boxes->shown.size(), c.warned ? 1u : 0u);
        if (c.warned) EXPECT_NE(boxes->shown[0].text.find("(38, 40)"), std::string::npos) << boxes->shown[0].text;
    }
}

// A current record whose image packet is missing is warned about and takes
// the layer's filter rectangle, as a plane that is no image does.
TEST_F(LegacyFloor, ACurrentRecordWithoutItsImageWarnsAndTakesTheLayer)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use(boxes);
    const Grid in = pattern(12, 8);
    SFltFloorParam f = floorParam(3);
    f.texEnbFlag = 3;
    f.texTypeFlag = 2;  // the floor an image, the ceiling from the layer
    auto want = rig(12, 8, in);
    const Bytes wantPkt = floorPacket(f);
    flt4::SFilterPacket w{38, 99, wantPkt.data(), uint32_t(wantPkt.size())};
    w.floorTex[1] = lower.get();
    std::string report;
    ASSERT_TRUE(flt4::playFilterPacket(*want.paper, want.flow.get(), w, false, false, &report)) << report;
    f.texTypeFlag = 3;  // the ceiling's image never came
    auto got = rig(12, 8, in);
    const Bytes pkt = floorPacket(f);
    flt4::SFilterPacket p{38, 99, pkt.data(), uint32_t(pkt.size())};
    p.floorTex[1] = lower.get();
    ASSERT_TRUE(flt4::playFilterPacket(*got.paper, got.flow.get(), p, false, false, &report)) << report;
    EXPECT_EQ(layerOf(got), layerOf(want));
    EXPECT_NE(layerOf(got), in);
    EXPECT_EQ(boxes->shown.size(), 1u);
}
