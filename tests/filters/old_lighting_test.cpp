// The older lighting: the ambient offset, a light on a pixel, the list order
// that lets an unreaching light cut off the ones after it, warm and spot
// lights without a direction or a cone, and replay from a complex packet.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "filter_fixture.h"
#include "filters/lighting_old.h"
#include "recording/event_records.h"

using namespace filtertest;

namespace {

// Builds one light with power 100 and cone width 30. In the cases below, posx and posy act as
// fractions of the picture: 0.25 on 8 columns lands on pixel 2, and 0.875 lands on pixel 7. posz
// is a whole-number height above the layer.
SFltLight light(int32_t kind, float px, float py, int32_t pz, int32_t range, uint32_t colour)
{
    SFltLight l{};
    l.kind = kind;
    l.power = 100;
    l.color.all = colour;
    l.range = range;
    l.posx = px, l.posy = py, l.posz = pz;
    l.wide = 30;
    return l;
}

// Holds a light list together with the complex record that describes it. data0 carries the ambient
// colour and data1 the brightness percentage.
struct SLights {
    std::vector<SFltLight> list;
    sFltObjComplex rec{};
    SLights(std::vector<SFltLight> l, uint32_t ambient, int32_t bright) : list(std::move(l))
    {
        rec.count = uint16_t(list.size());
        rec.eachLen = sizeof(SFltLight);
        rec.allLen = uint16_t(list.size() * sizeof(SFltLight));
        rec.data0.all = int32_t(ambient);
        rec.data1.all = bright;
        // rec.data points into this object's own vector, so the SLights must stay alive and
        // unresized until the filter has run. A copy would still point at the source's list.
        rec.data = reinterpret_cast<const uint8_t*>(list.data());
    }
};

}  // namespace

class OldLighting : public FilterTest {};

TEST_F(OldLighting, AmbientOffsetAlone)
{
    const Grid in = pattern(6, 4);
    auto r = rig(6, 4, in);
    // With an empty list, only the ambient term acts, so this run checks the offset alone.
    SLights white({}, 0xFFFFFFFFu, 100);
    ASSERT_TRUE(run(r, Filters2::lighting, &white.rec, kFltObjComplexLen));
    EXPECT_EQ(layerOf(r), in) << "white at 100 per cent adds 0";

    auto d = rig(6, 4, in);
    std::vector<uint8_t> m(24, 0);
    // On a 6-wide grid, indices 8 to 15 are row 1 columns 2 to 5 and row 2 columns 0 to 3.
    for (size_t i = 8; i < 16; ++i) m[i] = 255;
    select(d, 6, 4, m);
    // Brightness 0 drives the selected colour channels to 0, while their alpha and every
    // unselected pixel stay as they were.
    SLights dark({}, 0xFFFFFFFFu, 0);
    ASSERT_TRUE(run(d, Filters2::lighting, &dark.rec, kFltObjComplexLen));
    const Grid out = layerOf(d);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(out[i], m[i] ? in[i] & 0xFF000000u : in[i]) << i << ": black inside, alpha kept";
}

TEST_F(OldLighting, ListOrderDecidesWhatReachesAPixel)
{
    // Black opaque 8 x 1; colours (R / 2 + 128) at power 100.
    const Grid black = uniform(8, 1, 0xFF000000u);
    const uint32_t red = 0x00640032u;  // R 100, B 50: adds 178, 128, 153
    struct SCase {
        const char* what;
        std::vector<SFltLight> lights;
        int32_t x;
        uint32_t want;
    } cases[] = {
        {"a point light on the pixel gives its full colour, the next light ignored",
         {light(0, 0.25f, 0, 0, 4, red), light(0, 0.25f, 0, 0, 4, 0x00FFFFFFu)}, 2, 0xFFB28099u},
        {"beyond the first light's reach the second adds nothing",
         {light(0, 0, 0, 0, 2, red), light(0, 0.875f, 0, 0, 2, red)}, 7, 0xFF000000u},
        {"listed first, the second light reaches its pixel",
         {light(0, 0.875f, 0, 0, 2, red), light(0, 0, 0, 0, 2, red)}, 7, 0xFFB28099u},
        {"a warm light at height 0 has no direction and cuts off the rest",
         {light(1, 0.5f, 0, 0, 10, red), light(0, 0.5f, 0, 0, 10, red)}, 4, 0xFF000000u},
        {"a spot light at height 0 likewise", {light(2, 0.5f, 0, 0, 10, red), light(0, 0.5f, 0, 0, 10, red)}, 4,
         0xFF000000u},
    };
    // Each case starts from a fresh black picture and checks only the one pixel x. Each list is
    // built from its own copy of the lights.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = rig(8, 1, black);
        SLights l(c.lights, 0xFFFFFFFFu, 100);
        ASSERT_TRUE(run(r, Filters2::lighting, &l.rec, kFltObjComplexLen));
        EXPECT_EQ(layerOf(r)[size_t(c.x)], c.want) << std::hex << layerOf(r)[size_t(c.x)];
    }
    // A spot light above the middle lights pixels in its cone; with wide 0 the
    // cone test always fails and nothing is lit.
    for (const int32_t wide : {30, 0}) {
        // Kind 2 at height 1 above pixel 4, the only case here with a height above 0.
        SFltLight s = light(2, 0.5f, 0, 1, 10, red);
        s.wide = wide;
        auto r = rig(8, 1, black);
        SLights l({s}, 0xFFFFFFFFu, 100);
        ASSERT_TRUE(run(r, Filters2::lighting, &l.rec, kFltObjComplexLen));
        // The whole layer is compared with black, so any lit pixel counts for wide 30. For wide 0,
        // every pixel must stay black.
        EXPECT_EQ(layerOf(r) != black, wide != 0) << wide;
    }
}

TEST_F(OldLighting, ReplaysFromItsPacketAndRefusesBadLights)
{
    const Grid in = pattern(10, 6);
    const std::vector<SFltLight> lights = {light(2, 0.4f, 0.5f, 30, 80, 0x00FF8040u),
                                           light(0, 0.7f, 0.2f, 10, 60, 0x0020FF20u)};
    // Lays out an SEvFilterComplex header with ambient 0xFFC0C0C0 and brightness 90, then the raw
    // light structs. eachLen only fills the header; the body is always sizeof(SFltLight) per
    // light.
    auto packet = [](const std::vector<SFltLight>& l, uint16_t eachLen) {
        SEvFilterComplex h{};
        h.count = uint16_t(l.size());
        h.eachLen = eachLen;
        h.allLen = uint16_t(l.size() * eachLen);
        h.data0.all = int32_t(0xFFC0C0C0u);
        h.data1.all = 90;
        std::vector<uint8_t> b(sizeof h);
        std::memcpy(b.data(), &h, sizeof h);
        const auto* p = reinterpret_cast<const uint8_t*>(l.data());
        b.insert(b.end(), p, p + l.size() * sizeof(SFltLight));
        return b;
    };
    auto a = rig(10, 6, in), b = rig(10, 6, in);
    std::vector<uint8_t> m(60, 0);
    // Graded selection values i * 4, from 20 up to 216, leaving the first and last five pixels
    // unselected. Partial coverage must therefore mix the same way on both paths.
    for (size_t i = 5; i < 55; ++i) m[i] = uint8_t(i * 4);
    select(a, 10, 6, m);
    select(b, 10, 6, m);
    SLights rec(lights, 0xFFC0C0C0u, 90);
    ASSERT_TRUE(run(a, Filters2::lighting, &rec.rec, kFltObjComplexLen));
    const auto pkt = packet(lights, sizeof(SFltLight));
    std::string report;
    // Replaying the packet as group 38, code 39 must give exactly the direct kernel's result on an
    // identically selected layer.
    ASSERT_TRUE(flt4::playFilterPacket(*b.paper, b.flow.get(), {38, 39, pkt.data(), uint32_t(pkt.size())}, false,
                                       false, &report))
        << report;
    EXPECT_EQ(layerOf(b), layerOf(a));
    EXPECT_NE(layerOf(a), in);

    // A packet is refused whole, even when its first light is valid. Here a NaN position sits in
    // the second light, or a single light has range 2000000.
    SFltLight nan = lights[0];
    nan.posx = std::numeric_limits<float>::quiet_NaN();
    SFltLight far = lights[0];
    far.range = 2000000;
    for (const auto& bad : {packet({lights[0], nan}, sizeof(SFltLight)), packet({far}, sizeof(SFltLight))}) {
        auto r = rig(10, 6, in);
        EXPECT_FALSE(flt4::playFilterPacket(*r.paper, r.flow.get(), {38, 39, bad.data(), uint32_t(bad.size())}, false,
                                            false, &report));
        // A refused packet leaves the layer as it was.
        EXPECT_EQ(layerOf(r), in);
    }
}
