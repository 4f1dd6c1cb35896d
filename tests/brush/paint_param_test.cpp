/*
 * Exercises TPaintParam, the brush settings object, against the engine records it converts to and
 * from. The tests cover per-mode defaults on construction and copies, and Write into stroke, pen,
 * render-attribute, grade-map and old pen records. They also cover Read back from those records,
 * from live engine objects and from pen-method and stroke objects, with round trips that must keep
 * every setting. Worked numbers show the fixed-point scales: density and spacing in thousandths,
 * radius in hundredths, rotation in tenths of a degree. The last tests draw the profile graph and
 * the icon and nib previews into memory bitmaps.
 */
#include "brush/paint_param.h"

#include <gtest/gtest.h>

#include <cstring>

#include "brush/grade_map.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke.h"
#include "raster/channel.h"
#include "raster/mtc.h"

namespace {

// Constructing from a mode fills that mode's defaults: name, density, spacing, radius,
// interpolation, smoothing, profile, and no shape id.
TEST(PaintParam, ModeDefaults)
{
    TPaintParam p5{pmPencil5};
    EXPECT_EQ(p5.FItemName, "鉛筆");
    EXPECT_FLOAT_EQ(p5.FDensity, 1.0f);
    EXPECT_FLOAT_EQ(p5.FSpace, 0.1f);
    EXPECT_FLOAT_EQ(p5.Radius(), 1.0f);
    EXPECT_EQ(p5.FInterpolateType, itBSpline);
    EXPECT_EQ(p5.FSmoothLevel, 2);
    EXPECT_EQ(p5.FAirMap, pamLinear);
    EXPECT_EQ(p5.FShapeId, -1);
    TPaintParam b2{pmBlur2};
    EXPECT_EQ(b2.PaintLevel(), pl1);
    EXPECT_EQ(b2.FAirMap, pamNo);
    EXPECT_EQ(b2.FItemName, "ぼかし");
    EXPECT_EQ(TPaintParam{pmSpread4}.FItemName, "のばし");
    EXPECT_EQ(TPaintParam{pmFingerTip1}.FAirMap, pamRoundTop);
    bool ok = true;
    // A null source leaves ok false rather than copying anything; a real source copies its values
    // and its mode.
    TPaintParam copy{static_cast<const TPaintParam*>(nullptr), ok};
    EXPECT_FALSE(ok);
    p5.FDensity = 0.25f;
    TPaintParam copied{&p5, ok};
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(copied.FDensity, 0.25f);
    EXPECT_EQ(copied.Mode(), pmPencil5);
}

TEST(PaintParam, WorkedConversionsIntoTheEngineRecords)
{
    TPaintParam p{pmPencil5};
    // 0.7f is held as 0.69999999, so times 1000 it truncates to 699 rather than rounding to 700.
    p.FDensity = 0.7f;  // held just below 0.7: the product truncates to 699
    p.FSpace = 0.123f;
    p.FPrsGamma = 1.0f;
    p.FWholeDrawRadius = 2.5f;
    p.FRotation = 370.0f;
    p.FAspect = 1.5f;
    SStrokeParam sp;
    ASSERT_TRUE(p.Write(sp));
    EXPECT_EQ(int(sp.opaque), 699);
    // Spacing is also in thousandths but comes out at 120 from 0.123, so only hundredths of
    // spacing are kept.
    EXPECT_EQ(int(sp.spacing), 120);
    EXPECT_EQ(int(sp.prsGamma), 100);
    // A whole-draw radius of 2.5 becomes 3, and smooth 2 is pmPencil5's default smoothing level.
    EXPECT_EQ(int(sp.everyFreqR), 3);
    EXPECT_EQ(int(sp.smooth), 2);
    EXPECT_EQ(int(sp.startDist), 10);  // kept at the initial value
    SPenParam pp;
    ASSERT_TRUE(p.Write(pp));
    // The rotation 370 is reduced to 10 degrees and stored in tenths, 100. The radius 1.0 default
    // is stored in hundredths, 100.
    EXPECT_EQ(int(pp.degree), 100);
    EXPECT_EQ(int(pp.flatRate), 1000);
    EXPECT_EQ(int(pp.radius), 100);
}

TEST(PaintParam, RenderAttributesOnlyForTheNewerGenerations)
{
    // First-generation modes have no render attributes. Write answers false but still zeroes every
    // byte of the 0x5A-filled record.
    TPaintParam old{pmPencil1};
    SPenRenderAttr a;
    std::memset(&a, 0x5A, sizeof a);
    EXPECT_FALSE(old.Write(a));
    const SPenRenderAttr cleared{};
    EXPECT_EQ(std::memcmp(&a, &cleared, sizeof a), 0);
    TPaintParam dodge{pmDodge4};
    dodge.FEffect1 = 1.6f;
    dodge.FEffect2 = 70000.0f;
    dodge.FEffect3 = 9.4f;
    ASSERT_TRUE(dodge.Write(a));
    EXPECT_EQ(a.renderMode, PRMODE_GammaL);
    EXPECT_EQ(a.subRenderMode, 1);
    // Effect 1 (1.6) rounds to 2 in the low 16 bits. Effect 2 (70000) is held at 0xFFFF in the
    // high 16 bits. Effect 3 (9.4) becomes 9 in param2.
    EXPECT_EQ(uint32_t(a.param1.all), 2u | 0xFFFFu << 16);
    EXPECT_EQ(int(a.param2.all), 9);
}

// Profiles with no grade map or old profile never reach an engine as the
// "none" byte: a substitute is stored and the Write answers false.
TEST(PaintParam, ProfilesWithoutAMappingGetASoundSubstitute)
{
    // For each mode, profile and smooth-edge choice: what Write answers and the grade-map type and
    // flat rate it stores. The one mapped case, pmPencil4 with pamGamma, answers true. For
    // pmPencil1 without a profile, smooth edge gives a circle with flat 0, and otherwise linear
    // with flat 900.
    struct Case {
        TPaintMode pm;
        TPaintAirMap map;
        bool smoothEdge;
        bool ok;
        uint8_t type;
        int32_t flat;
    } cases[] = {
        {pmAirBrush1, pamFlat, false, false, GMAP_LINEAR, 900},
        {pmAirBrush1, pamNo, false, false, GMAP_LINEAR, 900},
        {pmPencil4, pamNo, false, false, GMAP_LINEAR, 0},
        {pmPencil1, pamNo, true, false, GMAP_CIRCLE, 0},
        {pmPencil1, pamNo, false, false, GMAP_LINEAR, 900},
        {pmPencil4, pamGamma, false, true, GMAP_GAMMA, 0},
    };
    for (const Case& c : cases) {
        TPaintParam p{c.pm};
        p.FAirMap = c.map;
        p.FSmoothEdge = c.smoothEdge;
        SGradeMapParam g;
        EXPECT_EQ(p.Write(g), c.ok) << int(c.pm) << " " << int(c.map);
        EXPECT_EQ(int(g.mapType), int(c.type)) << int(c.pm) << " " << int(c.map);
        EXPECT_EQ(int(g.flatRate), c.flat) << int(c.pm) << " " << int(c.map);
    }
    TPaintParam air{pmAirBrush1};
    air.FAirMap = pamNo;
    // The old pen record and the stroke get ABMAP_FLAT90 for an air brush without a profile.
    SPenParamZB2 z{};
    air.Write(z);
    EXPECT_EQ(int(z.airMap), ABMAP_FLAT90);
    TStroke s;
    ASSERT_TRUE(air.Write(&s));
    EXPECT_EQ(s.m_abMap, ABMAP_FLAT90);
}

// The old 41-byte record sets only its own fields: what an object held
// beyond them (name, smoothing, aspect, rotation) stays.
TEST(PaintParam, TheOldPenRecordKeepsTheObjectsOwnFields)
{
    // Settings the old record has no field for are set first, so Read can be seen to leave them.
    TPaintParam p{pmPencil1};
    p.FItemName = "私のペン";
    p.FSmoothLevel = 5;
    p.FInterpolateType = itBSpline;
    p.FAspect = 0.5f;
    p.FRotation = 30.0f;
    SPenParamZB2 z{};
    p.Write(z);
    z.opaque = 0.25f;
    z.width = 7.0f;
    ASSERT_TRUE(p.Read(z));
    EXPECT_EQ(p.FDensity, 0.25f);
    EXPECT_EQ(p.FRadius, 7.0f);
    EXPECT_EQ(p.FItemName, "私のペン");
    EXPECT_EQ(p.FSmoothLevel, 5);
    EXPECT_EQ(p.FInterpolateType, itBSpline);
    EXPECT_EQ(p.FAspect, 0.5f);
    EXPECT_EQ(p.FRotation, 30.0f);
    // Made from a record, the rest are the mode's defaults.
    bool ok = false;
    // Constructing from the record instead takes the record's fields and the mode's defaults for
    // everything else.
    TPaintParam fresh(z, pmPencil1, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(fresh.FSmoothLevel, TPaintParam{pmPencil1}.FSmoothLevel);
    EXPECT_EQ(fresh.FDensity, 0.25f);
}

TEST(PaintParam, NibImageRadiusAndRoundTripThroughAPenMethod)
{
    TPaintParam p{pmWaterColor5};
    const uint8_t nib[6] = {0, 50, 255, 10, 20, 30};
    // A 3 x 2 nib image; its six bytes are compared after the round trip.
    p.SetShapeImage(nib, sSize{3, 2});
    p.FShapeImageScale = 2.0f;
    p.setRadius(7.0f);
    // With an image nib, setRadius does not set the round radius: Radius() is 0 and RealRadius()
    // comes from the image and its scale.
    EXPECT_FLOAT_EQ(p.Radius(), 0.0f);
    EXPECT_FLOAT_EQ(p.RealRadius(), 3.0f);
    p.FItemName = "水";
    p.FEffect1 = 12;
    p.FEffect2 = 34;
    p.FEffect3 = 56;
    p.FUseTone = true;
    p.FPrsDensity = true;
    p.FFlat = 0.25f;
    p.FAirMap = pamPinTop;
    p.FRotation = 45;

    // Write stores every setting in a pen-method object, and constructing from it must bring each
    // one back, together with the mode and the nib image.
    CPenMethodObj m;
    ASSERT_TRUE(p.Write(&m));
    SPenParam pp = m.getShapeObj()->getPenParam();
    EXPECT_EQ(int(pp.radius), 20000);  // an image nib's radius field carries its zoom: 2.0 x 100, in hundredths
    bool ok = false;
    TPaintParam back{&m, ok};
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.Mode(), pmWaterColor5);
    EXPECT_EQ(back.FItemName, "水");
    EXPECT_FLOAT_EQ(back.FEffect1, 12);
    EXPECT_FLOAT_EQ(back.FEffect2, 34);
    EXPECT_FLOAT_EQ(back.FEffect3, 56);
    EXPECT_TRUE(back.FUseTone);
    EXPECT_TRUE(back.FPrsDensity);
    EXPECT_FLOAT_EQ(back.FFlat, 0.25f);
    EXPECT_EQ(back.FAirMap, pamPinTop);
    EXPECT_FLOAT_EQ(back.FRotation, 45);
    ASSERT_TRUE(back.UseShapeImage());
    EXPECT_EQ(back.ShapeImageSize().x, 3);
    EXPECT_EQ(std::memcmp(back.ShapeImage(), nib, 6), 0);
    EXPECT_FLOAT_EQ(back.FShapeImageScale, 2.0f);

    bool none = true;
    // From a null pen method ok is false and the fields stay zero, not the mode's defaults.
    TPaintParam empty{static_cast<const CPenMethodObj*>(nullptr), none};
    EXPECT_FALSE(none);
    EXPECT_FLOAT_EQ(empty.FDensity, 0.0f);
}

// Builds live engine state by hand and reads it back. A square grade map with flat 250 and add 100
// gives 0.25 and 0.1. A shape radius of 1250 is 12.5 and a degree of 900 is 90. The burn render
// attribute carries effects 7 and 9 in its two halves, and the stroke's opaque 500 and spacing 250
// read back as 0.5 and 0.25.
TEST(PaintParam, LiveEngineStateReadsBack)
{
    CGradeMapObj g(16);
    SGradeMapParam gm{GMAP_SQUARE, 250, 100};
    g.setParam(&gm);
    SPenShapeData d;
    initPenShapeData(d);
    d.param.radius = 1250;
    d.param.degree = 900;
    CPenShapeObj shp(&d);
    SPenRenderAttr attr;
    ASSERT_TRUE(modedef2::paintModeToRenderAttr(pmBurn4, attr));
    attr.param1.all = 7 | 9 << 16;
    SStrokeParam sp;
    initStrokeParam(sp);
    sp.opaque = 500;
    sp.spacing = 250;
    sp.smooth = 9;  // the live record's smoothing is not taken
    TPaintParam p{pmPencil1};
    // Without a grade map Read fails, so this call answers false.
    EXPECT_FALSE(p.Read(nullptr, &shp, attr, sp));
    ASSERT_TRUE(p.Read(&g, &shp, attr, sp));
    // The mode comes from the render attribute, replacing the pmPencil1 the object was made with.
    EXPECT_EQ(p.Mode(), pmBurn4);
    EXPECT_FLOAT_EQ(p.FDensity, 0.5f);
    EXPECT_FLOAT_EQ(p.FSpace, 0.25f);
    EXPECT_EQ(p.FSmoothLevel, 0);
    EXPECT_FLOAT_EQ(p.FEffect1, 7);
    EXPECT_FLOAT_EQ(p.FEffect2, 9);
    EXPECT_FLOAT_EQ(p.Radius(), 12.5f);
    EXPECT_FLOAT_EQ(p.FRotation, 90);
    EXPECT_EQ(p.FAirMap, pamSquare);
    EXPECT_FLOAT_EQ(p.FFlat, 0.25f);
    EXPECT_FLOAT_EQ(p.FAdd, 0.1f);
    EXPECT_EQ(p.FShapeId, shp.ID());
}

TEST(PaintParam, StrokeRoundTripForTheOldEngines)
{
    // The first-generation watercolour settings go out to a stroke as DM_WC and must come back
    // unchanged.
    TPaintParam p{pmWaterColor1};
    p.FDensity = 0.5f;
    p.FRadius = 12.0f;
    p.FMinRadius = 0.3f;
    p.FEffect2 = 40;
    p.FSmoothEdge = true;
    TStroke s;
    ASSERT_TRUE(p.Write(&s));
    EXPECT_EQ(s.m_drawMode, DM_WC);
    bool ok = false;
    TPaintParam back{&s, ok};
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.Mode(), pmWaterColor1);
    EXPECT_FLOAT_EQ(back.FDensity, 0.5f);
    EXPECT_FLOAT_EQ(back.FRadius, 12.0f);
    // The minimum radius is compared within 1e-6 rather than exactly.
    EXPECT_NEAR(back.FMinRadius, 0.3f, 1e-6);
    EXPECT_FLOAT_EQ(back.FEffect2, 40);
    EXPECT_TRUE(back.FSmoothEdge);
}

TEST(PaintParam, AirMapProfileGraphFillsFromTheBottom)
{
    TMemoryGraphic g(4, 4, 0xFF000000u);
    ASSERT_TRUE(g.GetPrepared());
    // A rectangle five pixels wide does not fit the 4 x 4 bitmap, so nothing is drawn and the call
    // answers false.
    EXPECT_FALSE(modedef2::drawAirMapProfile(g, TRectL{0, 0, 5, 4}, pamLinear, 0, 0, 0xFFFFFFFFu));
    // Without a profile the graph is full: every pixel white.
    ASSERT_TRUE(modedef2::drawAirMapProfile(g, TRectL{0, 0, 4, 4}, pamNo, 0, 0, 0xFFFFFFFFu));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(*g.Seek(x, y), 0xFFFFFFFFu) << x << "," << y;
    // The linear profile peaks in the middle: the bottom of the middle is
    // full, the edge column covers 10 of its 16 samples there, the top corner none.
    TMemoryGraphic l(4, 4, 0xFF000000u);
    ASSERT_TRUE(modedef2::drawAirMapProfile(l, TRectL{0, 0, 4, 4}, pamLinear, 0, 0, 0xFFFFFFFFu));
    EXPECT_EQ(*l.Seek(2, 3), 0xFFFFFFFFu);
    EXPECT_EQ(*l.Seek(0, 3) & 0xFF, uint32_t(255 * 10 / 16));
    EXPECT_EQ(*l.Seek(0, 0), 0xFF000000u);
}

// A user icon of two pixels with bytes 10, 20, 30 and 40, 50, 60 becomes 0x1E140A and 0x3C3228
// once drawn, so the first stored byte is the lowest.
TEST(PaintParam, IconAndNibPreviews)
{
    TPaintParam p{pmPencil4};
    TMTC icon(2, 1);
    uint8_t* px = icon.seek(0, 0);
    const uint8_t bytes[8] = {10, 20, 30, 255, 40, 50, 60, 255};
    std::memcpy(px, bytes, 8);
    p.SetIconImage(&icon);
    EXPECT_TRUE(p.UserIcon());
    TMemoryGraphic g(6, 3, 0x80FFFFFFu);
    g.Clear();
    // A rectangle with equal left and right edges has no width and is refused.
    EXPECT_FALSE(p.DrawIcon(g, TRectL{2, 1, 2, 3}));
    ASSERT_TRUE(p.DrawIcon(g, TRectL{2, 1, 6, 2}));
    // Stretched over four pixels; the alpha is the fill colour's, the rest untouched.
    EXPECT_EQ(*g.Seek(2, 1), 0x801E140Au);
    EXPECT_EQ(*g.Seek(5, 1), 0x803C3228u);
    EXPECT_EQ(*g.Seek(1, 1), 0x80FFFFFFu);

    // A digitized image nib covers exactly the nib's bytes in the heavy colour.
    TPaintParam n{pmPencil4};
    // Only the centre byte is set, so only the centre pixel takes the heavy colour and the zero
    // bytes leave white.
    const uint8_t nib[9] = {0, 0, 0, 0, 255, 0, 0, 0, 0};
    n.SetShapeImage(nib, sSize{3, 3});
    n.FDigitize = true;
    TMemoryGraphic s(3, 3, 0xFFFFFFFFu);
    ASSERT_TRUE(n.DrawShape(s, 0xFF000000u, 0xFF808080u, false, 1.0f));
    EXPECT_EQ(*s.Seek(1, 1), 0xFF000000u);
    EXPECT_EQ(*s.Seek(0, 0), 0xFFFFFFFFu);
    // A round nib without an image draws an ellipse about the centre.
    TPaintParam r{pmPencil4};
    // A radius of 1.5 in a 5 x 5 bitmap: the centre is covered and the corner lies outside the
    // ellipse.
    r.setRadius(1.5f);
    TMemoryGraphic e(5, 5, 0xFFFFFFFFu);
    ASSERT_TRUE(r.DrawShape(e, 0xFF000000u, 0xFF000000u, false, 1.0f));
    EXPECT_EQ(*e.Seek(2, 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(*e.Seek(0, 0), 0xFFFFFFFFu);
}

}  // namespace
