// The colour value model: the setters' notifications and recomputation, the
// comparison, and the conversions between values and pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "controls/color_model.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/appearance_math.h"

using namespace Appearance;
using namespace ColPicks;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The nine floats of a (packed) value, copied out to aligned storage.
std::array<float, 9> floatsOf(const TColorPickerValue& v)
{
    std::array<float, 9> f;
    std::memcpy(f.data(), &v.rgb, sizeof f);
    return f;
}

struct Counted : ::testing::Test {
    TColorManager m;
    int changes = 0;
    void SetUp() override
    {
        m.OnChange = [this](TColorManager* s) {
            EXPECT_EQ(s, &m);
            ++changes;
        };
    }
};

TEST_F(Counted, NewManagerHoldsBlackInRgbSpace)
{
    const TColorPickerValue v = m.Value();
    EXPECT_EQ(v.space, cpRGB);
    for (float f : floatsOf(v)) EXPECT_EQ(f, 0.0f);
}

TEST_F(Counted, SettersFireOncePerChangeAndNeverForTheStoredTriple)
{
    m.SetRGB({1, 0, 0});
    EXPECT_EQ(changes, 1);
    m.SetRGB({1, 0, 0});
    EXPECT_EQ(changes, 1);
    m.SetRGB({1, 0.5f, 0});
    EXPECT_EQ(changes, 2);
    m.SetHSV(m.GetHSV());
    m.SetHSL(m.GetHSL());
    EXPECT_EQ(changes, 2);
    m.SetValues(0.25f, 1, 1, cpVHS);
    EXPECT_EQ(changes, 3);
    m.SetValues(0.25f, 1, 1, cpHSV);
    EXPECT_EQ(changes, 3);
    // A space outside the table changes nothing and fires nothing.
    const TColorPickerValue before = m.Value();
    for (int t : {9, 10, 255}) m.SetValues(0.1f, 0.2f, 0.3f, TColorPickerSpace(t));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(IsEqualPickerColor(before, m.Value()), 0);
    EXPECT_EQ(m.Space(), cpRGB);  // no setter changes the space
}

TEST_F(Counted, HueSurvivesBlackAndComesBack)
{
    m.SetRGB({1, 0, 0});
    const float h = 2.0f;
    m.SetHSV({h, 0, 0});
    EXPECT_EQ(m.GetRGB().r, 0.0f);
    EXPECT_EQ(m.GetRGB().g, 0.0f);
    EXPECT_EQ(m.GetRGB().b, 0.0f);
    EXPECT_EQ(m.GetHSL().h, h);
    EXPECT_EQ(m.GetHSL().s, 0.0f);
    EXPECT_EQ(m.GetHSL().l, 0.0f);
    m.SetHSV({h, 1, 1});
    uint8_t r, g, b;
    hsvToRGB(r, g, b, h, 1, 1);
    EXPECT_EQ(m.GetColor32() & 0xFFFFFFu, color32(b, g, r, 0) & 0xFFFFFFu);
    // The HSL setter mirrors it: lightness 0 keeps the HSV hue.
    m.SetHSL({-1.5f, 1, 0});
    EXPECT_EQ(m.GetRGB().r + m.GetRGB().g + m.GetRGB().b, 0.0f);
    EXPECT_EQ(m.GetHSV().h, -1.5f);
}

TEST_F(Counted, SetValuesTakesTheFamilysNaturalOrder)
{
    m.SetValues(0.5f, 1, 1, cpSHV);
    EXPECT_EQ(m.GetHSV().h, 0.5f);
    EXPECT_EQ(m.GetHSV().s, 1.0f);
    EXPECT_EQ(m.GetHSV().v, 1.0f);
    m.SetValues(0.2f, 0.4f, 0.6f, cpBRG);
    EXPECT_EQ(m.GetRGB().r, 0.2f);
    EXPECT_EQ(m.GetRGB().b, 0.6f);
    m.SetValues(1, 0.5f, 0.25f, cpLHS);
    EXPECT_EQ(m.GetHSL().h, 1.0f);
    EXPECT_EQ(m.GetHSL().l, 0.25f);
}

TEST_F(Counted, SetValueIsSilentAndCopiesModelsAsTheyAre)
{
    TColorPickerValue v = m.Value();
    v.space = cpLHS;
    m.SetValue(v);
    EXPECT_EQ(m.Space(), cpLHS);
    // A value built by hand with disagreeing models is kept as given.
    v.space = cpHSV;
    v.rgb = {0.1f, 0.2f, 0.3f};
    v.hsv = {7, 0.5f, 0.5f};
    v.hsl = {-7, 0.25f, 0.75f};
    m.SetValue(v);
    EXPECT_EQ(IsEqualPickerColor(m.Value(), v), 0);
    EXPECT_EQ(changes, 0);
}

TEST(ColorCompare, SpacesAloneGiveOneAnyFloatGivesTwo)
{
    const TColorPickerValue a = pickerColorFromRGB(0.2f, 0.4f, 0.6f);
    TColorPickerValue b = a;
    EXPECT_EQ(IsEqualPickerColor(a, b), 0);
    b.space = cpSHL;
    EXPECT_EQ(IsEqualPickerColor(a, b), 1);
    for (int i = 0; i < 9; ++i) {
        for (TColorPickerSpace s : {cpRGB, cpSHL}) {
            TColorPickerValue c = a;
            c.space = s;
            std::array<float, 9> f = floatsOf(c);
            f[size_t(i)] += 1.0f / 1024;
            std::memcpy(&c.rgb, f.data(), sizeof f);
            EXPECT_EQ(IsEqualPickerColor(a, c), 2) << i;
        }
    }
}

// A lightness that is no number cannot be compared: both lightnesses are
// reported in two boxes and the pair counts as equal. Any other float that is
// no number simply differs.
TEST(ColorCompare, ALightnessThatIsNoNumberIsReportedAndCountsAsEqual)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use(boxes);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TColorPickerValue a = pickerColorFromRGB(0.25f, 0.5f, 0.75f);
    TColorPickerValue b = a;
    b.hsl.l = nan;
    EXPECT_EQ(IsEqualPickerColor(a, b), 0);
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].text, "EInvalidOp : on IsEqualPickerColor \"Col1.hsl.l <> Col2.hsl.l\"");
    EXPECT_EQ(boxes->shown[1].text, "Col1.hsl.l = 0.5, Col2.hsl.l = NAN");
    b.space = cpSHL;
    EXPECT_EQ(IsEqualPickerColor(a, b), 1) << "the spaces still count";
    b = a;
    b.hsv.s = nan;
    boxes->shown.clear();
    EXPECT_EQ(IsEqualPickerColor(a, b), 2);
    EXPECT_TRUE(boxes->shown.empty());
}

TEST(ColorConvert, WorkedValues)
{
    TColorPickerValue v = pickerColorFromRGB(1, 0.5f, 0);
    EXPECT_EQ(pickerColorAsColor32(v, 255), color32(0, 128, 255, 255));
    EXPECT_EQ(pickerColorAsColor32(v, 7) >> 24, 7u);

    color32ToPickerColor(color32(0, 128, 255, 3), v);
    EXPECT_EQ(v.space, cpRGB);
    EXPECT_EQ(v.rgb.r, 1.0f);
    EXPECT_FLOAT_EQ(v.rgb.g, 128.0f / 255);
    EXPECT_EQ(v.rgb.b, 0.0f);
    // Orange: about 30 degrees in both models.
    EXPECT_NEAR(v.hsv.h, kPi / 6, 0.01f);
    EXPECT_EQ(v.hsv.h, v.hsl.h);
    EXPECT_EQ(v.hsv.s, 1.0f);
    EXPECT_EQ(v.hsl.s, 1.0f);
    EXPECT_FLOAT_EQ(v.hsl.l, 0.5f);

    // Components outside 0..1 (nothing clamps them) still give bytes at the ends.
    v.rgb = {1.5f, -0.5f, std::nanf("")};
    EXPECT_EQ(pickerColorAsColor32(v, 0), color32(0, 0, 255, 0));
}

TEST(ColorConvert, EveryByteTripleRoundTrips)
{
    // Pixel to value to pixel is exact. Back through the value's own HSV or
    // HSL the hue is truncated to the 1536 steps of a turn, which costs at
    // most two levels in the channel between the largest and the smallest.
    auto channelOff = [](TColor32 a, TColor32 b) {
        int d = 0;
        for (int sh = 0; sh < 24; sh += 8) d = std::max(d, std::abs(int((a >> sh) & 255) - int((b >> sh) & 255)));
        return d;
    };
    TColorManager m;
    int hsvOff = 0, hslOff = 0;
    for (uint32_t c = 0; c < (1u << 24); ++c) {
        TColorPickerValue v;
        color32ToPickerColor(0xFF000000u | c, v);
        ASSERT_EQ(pickerColorAsColor32(v, 255), 0xFF000000u | c) << std::hex << c;
        if ((c & 0x030303) != 0) continue;  // the slower model round trips on a sub-grid
        m.SetValue(pickerColorFromRGB(0.5f, 0.5f, 0.5f));
        m.SetHSV(v.hsv);
        hsvOff = std::max(hsvOff, channelOff(m.GetColor32(), c));
        m.SetHSL(v.hsl);
        hslOff = std::max(hslOff, channelOff(m.GetColor32(), c));
    }
    EXPECT_LE(hsvOff, 2);
    EXPECT_LE(hslOff, 2);
}

}  // namespace
