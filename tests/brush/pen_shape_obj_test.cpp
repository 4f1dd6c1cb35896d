/*
 * Tests CPenShapeObj, a single nib. The tests cover a fresh object's defaults, the zoom range and
 * starting zoom derived from an attached image's size, zoom changes within that range, and refusal
 * of empty images. They also cover turning a colour picture into a grey image, copying, the small
 * setters and ID handling, and reading the nib through IPenShapeObj. makeChannel gives each case a
 * channel of the wanted size.
 */
#include "brush/pen_shape_obj.h"

#include <memory>

#include <gtest/gtest.h>

#include "raster/mtc.h"

namespace {

std::unique_ptr<TChannel> makeChannel(int32_t w, int32_t h, uint8_t v = 0)
{
    auto ch = std::make_unique<TChannel>(w, h);
    // The fill happens only when the channel was allocated, so a zero-sized channel comes back
    // unfilled.
    if (ch->isEnable()) ch->PixelFill(v);
    return ch;
}

}  // namespace

TEST(PenShapeObj, FreshNibIsDisabledWithTheDefaultRecords)
{
    CPenShapeObj a, b;
    EXPECT_FALSE(a.isEnable());
    // Each new object gets a larger ID than the ones made before it.
    EXPECT_GT(b.ID(), a.ID());
    SPenShapeData d;
    // A fresh nib is disabled, so getData fails even though its getters already report defaults.
    EXPECT_FALSE(a.getData(d));
    EXPECT_EQ(+a.getPenParam().radius, 1000);
    EXPECT_EQ(+a.getGradeMap().mapType, GMAP_LINEAR);
    EXPECT_EQ(a.getZoomRate(), 100);
    EXPECT_EQ(a.Image(), nullptr);

    SPenShapeData in;
    initPenShapeData(in);
    in.param.radius = 250;
    // A nib built from records is enabled. A radius of 250 gives a real radius of 2.5, that is
    // radius / 100.
    CPenShapeObj c(&in);
    ASSERT_TRUE(c.getData(d));
    EXPECT_EQ(+d.param.radius, 250);
    EXPECT_FLOAT_EQ(c.getRealRadiusSingle(), 2.5f);
}

TEST(PenShapeObj, AttachedImageSetsZoomRange)
{
    struct Case {
        int32_t w, h;
        int32_t zmin, zmax, zoom;
    } cases[] = {
        {40, 200, 10, 256, 100},
        {2, 1000, 200, 51, 200},  // inverted range: the lower bound wins
        {1, 1, 400, 500, 400},
        {1000, 1000, 1, 51, 51},
    };
    for (const Case& c : cases) {
        CPenShapeObj o;
        const int32_t oldId = o.ID();
        ASSERT_TRUE(o.attachImage(makeChannel(c.w, c.h), true));
        EXPECT_EQ(o.ZoomRange().min, c.zmin) << c.w << "x" << c.h;
        EXPECT_EQ(o.ZoomRange().max, c.zmax);
        EXPECT_EQ(o.getZoomRate(), c.zoom);
        EXPECT_EQ(+o.getPenParam().radius, c.zoom * 100);
        // ImageR is the larger side of the image.
        EXPECT_EQ(o.ImageR(), std::max(c.w, c.h));
        // Attaching an image gives the nib a new ID.
        EXPECT_NE(o.ID(), oldId);
        EXPECT_TRUE(o.hasImage());
    }
}

TEST(PenShapeObj, ChangeZoomStaysInRange)
{
    CPenShapeObj o;
    o.attachImage(makeChannel(40, 200), false);
    // 300 is above the maximum of 256, and 100 is already the current zoom, so both return false.
    EXPECT_FALSE(o.changeZoom(300));
    EXPECT_FALSE(o.changeZoom(100));  // unchanged
    EXPECT_TRUE(o.changeZoom(256));
    EXPECT_EQ(+o.getPenParam().radius, 25600);
    // With an image, the real radius is zoom / 100 × ImageR / 2: 2.56 × 200 / 2 = 256.
    EXPECT_FLOAT_EQ(o.getRealRadiusSingle(), 2.56f * 200 / 2);

    CPenShapeObj inv;
    inv.attachImage(makeChannel(2, 1000), false);
    // With the inverted range 200 .. 51, neither 100 nor 0 is accepted.
    EXPECT_FALSE(inv.changeZoom(100));
    EXPECT_FALSE(inv.changeZoom(0));
}

TEST(PenShapeObj, EmptyImagesAreRefused)
{
    CPenShapeObj o;
    // A zero-width channel, a null pointer and a default-built channel are all refused, and the
    // nib stays standard.
    EXPECT_FALSE(o.attachImage(std::make_unique<TChannel>(0, 5), true));
    EXPECT_FALSE(o.attachImage(nullptr, true));
    TChannel empty;
    EXPECT_FALSE(o.setImage(&empty, true));
    EXPECT_FALSE(o.hasImage());
    EXPECT_EQ(o.getShapeType(), evBrush::pstStd);
}

TEST(PenShapeObj, ImageFromPictureLumaAndCopies)
{
    TMTC tc(3, 2);
    // A 3x2 white picture with one black pixel at (1,1). As an image, black becomes 0 and white
    // 255.
    tc.fillAll(0xFFFFFFFFu);
    tc.seekBGRA(1, 1)->all = 0xFF000000u;
    CPenShapeObj o;
    ASSERT_TRUE(o.setImage(&tc));
    ASSERT_TRUE(o.hasImage());
    EXPECT_EQ(o.Image()->getColor(1, 1), 0);
    EXPECT_EQ(o.Image()->getColor(0, 0), 255);
    o.setName(u"筆");
    ASSERT_TRUE(o.changeZoom(300));  // range 200 .. 500

    CPenShapeObj c;
    // The copy gets its own image (a different pointer) with the same pixels, zoom and name.
    ASSERT_TRUE(c.copy(o));
    EXPECT_TRUE(c.hasImage());
    EXPECT_NE(c.Image(), o.Image());
    EXPECT_EQ(c.Image()->getColor(1, 1), 0);
    EXPECT_EQ(c.getZoomRate(), 300);
    EXPECT_EQ(c.Name(), u"筆");

    // A standard source drops the copy's image.
    CPenShapeObj s;
    // With null records, s becomes an enabled standard nib, which is why copying from it succeeds.
    s.setData(nullptr, nullptr, nullptr);
    ASSERT_TRUE(c.copy(s));
    EXPECT_FALSE(c.hasImage());
    EXPECT_EQ(c.Image(), nullptr);

    CPenShapeObj disabled;
    EXPECT_FALSE(c.copy(disabled));

    // setData keeps the image allocated but unused; clearImage frees it.
    o.setData(nullptr, nullptr, nullptr);
    EXPECT_NE(o.Image(), nullptr);
    EXPECT_FALSE(o.hasImage());
    // clearImage also resets the radius to 1000 and the zoom to 100.
    o.clearImage();
    EXPECT_EQ(o.Image(), nullptr);
    EXPECT_EQ(+o.getPenParam().radius, 1000);
    EXPECT_EQ(o.getZoomRate(), 100);
}

TEST(PenShapeObj, SmallChangers)
{
    CPenShapeObj o;
    // These setters return true only when the value actually changes.
    EXPECT_TRUE(o.setGradeMapType(GMAP_CIRCLE));
    EXPECT_FALSE(o.setGradeMapType(GMAP_CIRCLE));
    EXPECT_TRUE(o.setAntiOff(true));
    EXPECT_FALSE(o.setAntiOff(true));
    EXPECT_TRUE(o.isAntiOff());
    o.setRadiusSingle(3.456f);
    // 3.456 is stored in hundredths, rounded: 345.6 becomes 346.
    EXPECT_EQ(o.getRadiusIntX100(), 346);
    const int32_t id = o.ID();
    // Both __setID and setNewID return the previous ID. setNewID then assigns a fresh one larger
    // than any earlier ID.
    EXPECT_EQ(o.__setID(-3), id);
    EXPECT_EQ(o.ID(), -3);
    EXPECT_EQ(o.setNewID(), -3);
    EXPECT_GT(o.ID(), id);
}

TEST(PenShapeObj, TheRecorderReadsTheNibThroughItsInterface)
{
    CPenShapeObj o;
    // A const interface reference to o, so later changes to o show through it.
    const IPenShapeObj& seen = o;
    EXPECT_FALSE(seen.isEnable());
    EXPECT_EQ(seen.getShapeType(), evBrush::pstStd);
    EXPECT_EQ(seen.getShapeCH(), nullptr);
    EXPECT_FALSE(seen.hasImage());

    ASSERT_TRUE(o.attachImage(makeChannel(40, 20), true));
    ASSERT_TRUE(o.changeZoom(150));
    EXPECT_TRUE(seen.isEnable());
    EXPECT_EQ(seen.getShapeType(), evBrush::pstImage);
    EXPECT_TRUE(seen.hasImage());
    EXPECT_EQ(seen.getId(), o.ID());
    EXPECT_EQ(seen.getZoomRate(), 150);
    EXPECT_EQ(seen.getZoomRng().min, o.ZoomRange().min);
    EXPECT_EQ(seen.getZoomRng().max, o.ZoomRange().max);
    // getShapeCH hands out the nib's own channel, the same pointer as Image().
    EXPECT_EQ(seen.getShapeCH(), o.Image());
    // Handed out as the interface, the engines get the object itself back.
    const IPenShapeObj* handed = &o;
    EXPECT_EQ(dynamic_cast<const CPenShapeObj*>(handed), &o);
}
