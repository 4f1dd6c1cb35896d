// The four colour picker kinds: layouts, the pointer mapped to components
// through real mouse events, markers, notifications, the kind exchange, and
// a sheet of every kind for a person to look at.
#include <cmath>
#include <numbers>
#include <ostream>

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/color_pickers.h"
#include "controls/color_ring_pickers.h"
#include "tests/support/screen_checks.h"

// Rectangles compared and printed (found by argument lookup: TRectL is global).
inline bool operator==(const TRectL& a, const TRectL& b)
{
    // EXPECT_EQ on TRectL compares all four edges. PrintTo is the hook gtest calls to print a
    // rectangle when a check fails.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const TRectL& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

using namespace Appearance;
using ColPicks::pickerColorFromRGB;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Pickers fixture: every picker is made as a child of host, which deletes it when the fixture
// ends. The raw pointers are not owned.
struct Pickers : ::testing::Test {
    static void SetUpTestSuite() { initAppearance(); }
    static void TearDownTestSuite() { finalAppearance(); }
    QWidget host;
    void SetUp() override
    {
        host.resize(420, 320);
        host.show();
    }
    template <class P>
    P* make(int w, int h, TColorPickerSpace space)
    {
        auto* p = new P(&host);
        p->setGeometry(0, 0, w, h);
        p->show();
        // The colour space is set after the picker is sized and shown.
        p->SetColorSpace(space);
        return p;
    }
    // A press at an image point (the picker's margin added).
    static void press(TCustomColorPicker* p, int x, int y)
    {
        // Tests give positions in Work() pixels; adding Margin turns them into widget coordinates.
        // Margin can be negative, as with the slider's -8.
        QTest::mousePress(p, Qt::LeftButton, {}, QPoint(x + p->Margin().x, y + p->Margin().y));
    }
    static void click(TCustomColorPicker* p, int x, int y)
    {
        press(p, x, y);
        QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(x + p->Margin().x, y + p->Margin().y));
    }
};

TEST_F(Pickers, SquareLayoutFollowsTheControlSize)
{
    // For 200x150 the work image is 168x150, centred with (200-168)/2 = 16 pixels of margin on
    // each side.
    auto* p = make<TColorPicker>(200, 150, cpHSV);
    EXPECT_EQ(p->Work().FWidth, 168);
    EXPECT_EQ(p->Work().FHeight, 150);
    EXPECT_EQ(p->Margin().x, 16);
    EXPECT_EQ(p->Margin().y, 0);
    // The field spans 5..144, which is 140 pixels and 139 steps; the bar spans 153..163.
    EXPECT_EQ(p->SquareRect(), (TRectL{5, 5, 145, 145}));
    EXPECT_EQ(p->BarRect(), (TRectL{153, 5, 164, 145}));
    // Every size draws, down to nothing at all.
    for (QSize s : {QSize(1, 1), QSize(18, 5), QSize(19, 40), QSize(30, 300), QSize(400, 20)}) {
        p->resize(s);
        // Sizes down to 1x1 and extreme aspect ratios must paint without a fatal test failure.
        EXPECT_NO_FATAL_FAILURE(p->Paint());
    }
}

TEST_F(Pickers, SquareFieldAndBarEndsInHueSpaces)
{
    auto* p = make<TColorPicker>(200, 150, cpSHV);
    p->SetValue(pickerColorFromRGB(0.2f, 0.6f, 0.4f));
    click(p, 5, 70);
    // In cpSHV the field's x axis is hue: its left column gives 0 and column 144 (5+139) gives 2
    // pi.
    EXPECT_EQ(p->Value().hsv.h, 0.0f);
    click(p, 5 + 139, 70);
    EXPECT_EQ(p->Value().hsv.h, 2 * kPi);
    click(p, 200, 70);  // right of the field, in the gap: nothing is dragged
    EXPECT_EQ(p->DragPart(), cpNone);

    p->SetColorSpace(cpHSV);
    // In cpHSV the bar carries the hue: its top row gives 2 pi with marker y 0, and row 144 gives
    // 0 with marker y 139. Marker y is counted from the field's top.
    click(p, 155, 5);
    EXPECT_EQ(p->Value().hsv.h, 2 * kPi);
    EXPECT_EQ(p->Markers()[1].y, 0);
    click(p, 155, 144);
    EXPECT_EQ(p->Value().hsv.h, 0.0f);
    EXPECT_EQ(p->Markers()[1].y, 139);
    // A negative hue wraps: -pi/2 stands three quarters of the way up.
    TColorPickerValue v = p->Value();
    v.hsv.h = -kPi / 2;
    p->SetValue(v);
    // -pi/2 wraps to 3 pi/2, three quarters of a turn, so the marker sits 139*(1-0.75) = 34.75,
    // rounded to 35, below the top.
    EXPECT_EQ(p->Markers()[1].y, 35);
    EXPECT_EQ(p->Markers()[1].x, 153);
}

TEST_F(Pickers, SquareRgbCornersCarryTheCurrentColour)
{
    auto* p = make<TColorPicker>(200, 150, cpRGB);
    p->SetValue(pickerColorFromRGB(0.2f, 0.4f, 0.6f));
    const TMemoryGraphic& w = p->Work();
    // color32 takes blue, green, red, alpha. Red 0.2 gives 51 throughout.
    EXPECT_EQ(getPixel32(w, 5, 5), color32(255, 0, 51, 255));      // r current, g 0, b 255
    EXPECT_EQ(getPixel32(w, 144, 144), color32(0, 255, 51, 255));  // g 255, b 0
    // The bar keeps the current blue 153 (0.6) and green 102 (0.4) and runs red from 255 at the
    // top to 0 at the bottom.
    EXPECT_EQ(getPixel32(w, 153, 5), color32(153, 102, 255, 255));
    EXPECT_EQ(getPixel32(w, 153, 144), color32(153, 102, 0, 255));
    p->SetSliderColorChange(false);
    // With SliderColorChange off, the bar no longer mixes in the current colour, so its top is
    // plain red.
    EXPECT_EQ(getPixel32(p->Work(), 153, 5), clRed32);
}

TEST_F(Pickers, SquareDragFollowsTheMouseAndClampsOutside)
{
    auto* p = make<TColorPicker>(200, 150, cpHSV);
    p->SetValue(pickerColorFromRGB(1, 0, 0));
    int changes = 0;
    p->OnChange = [&](TCustomColorPicker* s) {
        EXPECT_EQ(s, p);
        ++changes;
    };
    // In cpHSV the field's top right is saturation 1 and value 1. Saturation runs along x and
    // value falls downwards.
    press(p, 5 + 139, 5);
    EXPECT_EQ(p->DragPart(), cpSquare);
    EXPECT_EQ(p->Value().hsv.s, 1.0f);
    EXPECT_EQ(p->Value().hsv.v, 1.0f);
    // mouseMove takes widget coordinates, so the margin 16 is added by hand. Field x 70 at the
    // bottom row gives s = 70/139 and v = 0.
    QTest::mouseMove(p, QPoint(16 + 5 + 70, 5 + 139));
    EXPECT_NEAR(p->Value().hsv.s, 70.0f / 139, 1e-6f);
    EXPECT_EQ(p->Value().hsv.v, 0.0f);
    const int afterMove = changes;
    // The press and the move each fire at least one change.
    EXPECT_GE(afterMove, 2);
    // Outside the control the components stop at the field's edges.
    QTest::mouseMove(p, QPoint(-50, -50));
    EXPECT_EQ(p->Value().hsv.s, 0.0f);
    EXPECT_EQ(p->Value().hsv.v, 1.0f);
    QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(-50, -50));
    // The release ends the drag.
    EXPECT_EQ(p->DragPart(), cpNone);
    // The field marker's centre sits on the pointer's field pixel.
    click(p, 5 + 20, 5 + 30);
    EXPECT_EQ(p->Markers()[0].x, 20);
    EXPECT_EQ(p->Markers()[0].y, 30);
}

TEST_F(Pickers, SetValueNotifiesPerKind)
{
    const TColorPickerValue orange = pickerColorFromRGB(1, 0.5f, 0);
    struct Case {
        TCustomColorPicker* p;
        int sameValueChanges;
    };
    auto* square = make<TColorPicker>(200, 150, cpHSV);
    auto* slider = make<TSliderColorPicker>(200, 150, cpRGB);
    auto* ring = make<TTriangleColorPicker>(150, 150, cpHSL);
    auto* disc = make<TCircleColorPicker>(200, 150, cpLHS);
    // The square kind's component setters fire even for the colour it holds.
    for (Case c : {Case{square, 2}, Case{slider, 0}, Case{ring, 0}, Case{disc, 0}}) {
        c.p->SetValue(orange);
        int changes = 0;
        c.p->OnChange = [&](TCustomColorPicker*) { ++changes; };
        c.p->SetValue(orange);
        // The square kind fires twice for the colour it already holds. The other kinds fire
        // nothing.
        EXPECT_EQ(changes, c.sameValueChanges) << ColPicks::getPickerKind(c.p);
        changes = 0;
        c.p->SetValue(pickerColorFromRGB(0.1f, 0.2f, 0.9f));
        EXPECT_GE(changes, 1);
        if (c.p != square) {
            // For a new colour every kind but the square fires exactly once.
            EXPECT_EQ(changes, 1);
        }
        EXPECT_EQ(ColPicks::IsEqualPickerColor(c.p->Value(), pickerColorFromRGB(0.1f, 0.2f, 0.9f)), 0);
    }
}

TEST_F(Pickers, SliderLayoutMapsPressesThroughTheMargin)
{
    auto* p = make<TSliderColorPicker>(10, 40, cpRGB);
    EXPECT_EQ(p->Work().FWidth, 10);
    // For 10x40 the slider's work image is 57 pixels tall, taller than the widget. Margin y -8
    // moves it up, since (57-40)/2 = 8.5.
    EXPECT_EQ(p->Work().FHeight, 57);
    EXPECT_EQ(p->Margin().x, 0);
    EXPECT_EQ(p->Margin().y, -8);
    for (int i = 0; i < 3; ++i) {
        const TRectL& r = p->BarRect(i);
        // The margin is added by hand because mousePress is called directly. Pressing the middle
        // row of bar i makes i the dragged bar, and the release resets DragIndex to -1.
        QTest::mousePress(p, Qt::LeftButton, {}, QPoint(5, (r.top + r.bottom) / 2 + p->Margin().y));
        EXPECT_EQ(p->DragIndex(), i);
        QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(5, 0));
        EXPECT_EQ(p->DragIndex(), -1);
    }
}

TEST_F(Pickers, SliderChangesOnlyItsComponent)
{
    auto* p = make<TSliderColorPicker>(200, 120, cpHSV);
    p->SetValue(pickerColorFromRGB(0.2f, 0.6f, 0.4f));
    const THSVSingle before = p->Value().hsv;
    int changes = 0;
    p->OnChange = [&](TCustomColorPicker*) { ++changes; };
    const TRectL r = p->BarRect(2);
    // Bar 2 carries value in cpHSV. A press at the bar's middle column sets v to that column over
    // the bar's width minus one, and leaves h and s alone.
    press(p, r.left + (r.right - r.left - 1) / 2, r.top + 2);
    EXPECT_EQ(p->Value().hsv.h, before.h);
    EXPECT_EQ(p->Value().hsv.s, before.s);
    EXPECT_FLOAT_EQ(p->Value().hsv.v, float((r.right - r.left - 1) / 2) / float(r.right - r.left - 1));
    EXPECT_EQ(changes, 1);
    // Moving vertically off the slider keeps dragging it; the same x fires nothing.
    QTest::mouseMove(p, QPoint(r.left + (r.right - r.left - 1) / 2, 0));
    EXPECT_EQ(changes, 1);
    QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(0, 0));
    // The hue slider spans a whole turn.
    click(p, p->BarRect(0).right - 1, p->BarRect(0).top);
    EXPECT_EQ(p->Value().hsv.h, 2 * kPi);
}

TEST_F(Pickers, SliderPalettePicksThePixelUnderThePointer)
{
    auto* p = make<TSliderColorPicker>(100, 120, cpHSV);
    const TRectL a = p->AreaRect();
    ASSERT_GT(a.bottom - a.top, 4);
    for (QPoint at : {QPoint(50, 80), QPoint(a.left, a.top), QPoint(a.right - 1, a.bottom - 1)}) {
        const TColor32 under = getPixel32(p->Work(), at.x(), at.y());
        click(p, at.x(), at.y());
        // The palette click takes exactly the work-image pixel under the pointer and keeps the
        // picker's cpHSV space.
        EXPECT_EQ(p->Manager()->GetColor32(), under) << at.x() << "," << at.y();
        EXPECT_EQ(p->ColorSpace(), cpHSV);
        EXPECT_EQ(p->Value().space, cpHSV);
    }
}

TEST_F(Pickers, KindExchangeCarriesColourBoundsAndHandler)
{
    TCustomColorPicker* p = make<TColorPicker>(200, 150, cpHSV);
    p->setGeometry(20, 30, 200, 150);
    const TColorPickerValue c = pickerColorFromRGB(0.3f, 0.7f, 0.2f);
    p->SetValue(c);
    int changes = 0;
    p->OnChange = [&](TCustomColorPicker*) { ++changes; };
    TCustomColorPicker* same = p;
    // Asking for the kind already in use keeps the same object and its space, ignoring the cpRGB
    // argument.
    EXPECT_TRUE(ColPicks::changePickerKind(p, 0, cpRGB));
    EXPECT_EQ(p, same);
    EXPECT_EQ(p->ColorSpace(), cpHSV);

    // A different kind replaces the object behind p, which is passed by reference. Geometry,
    // parent, visibility, colour and OnChange carry over. A space the new kind lacks falls back to
    // one it has, here cpLHS.
    EXPECT_TRUE(ColPicks::changePickerKind(p, 3, cpHSV));
    EXPECT_EQ(ColPicks::getPickerKind(p), 3);
    EXPECT_EQ(p->ColorSpace(), cpLHS);  // cpHSV is not among its spaces
    EXPECT_EQ(p->geometry(), QRect(20, 30, 200, 150));
    EXPECT_EQ(p->parentWidget(), &host);
    EXPECT_TRUE(p->isVisible());
    TColorPickerValue v = p->Value();
    EXPECT_EQ(v.rgb.r, c.rgb.r);
    EXPECT_EQ(v.rgb.g, c.rgb.g);
    changes = 0;
    click(p, 75, 75);
    EXPECT_EQ(changes, 1);

    // Kind 7 is refused and leaves the picker as it was. Kind 2 accepts cpHSV; kind 1 turns cpSHL
    // into cpRGB.
    EXPECT_FALSE(ColPicks::changePickerKind(p, 7, cpHSV));
    EXPECT_EQ(ColPicks::getPickerKind(p), 3);
    EXPECT_TRUE(ColPicks::changePickerKind(p, 2, cpHSV));
    EXPECT_EQ(p->ColorSpace(), cpHSV);
    EXPECT_TRUE(ColPicks::changePickerKind(p, 1, cpSHL));
    EXPECT_EQ(p->ColorSpace(), cpRGB);
}

TEST_F(Pickers, RingLayoutAndHueBelowTheCentre)
{
    auto* p = make<TTriangleColorPicker>(120, 100, cpHSL);
    // For 120x100 the ring's work image is 100 square, with (120-100)/2 = 10 pixels of margin.
    EXPECT_EQ(p->Work().FWidth, 100);
    EXPECT_EQ(p->Margin().x, 10);
    EXPECT_EQ(p->Margin().y, 0);
    EXPECT_EQ(p->AreaRect(), (TRectL{34, 23, 81, 77}));  // the triangle in a circle of 63
    p->SetValue(pickerColorFromRGB(0.8f, 0.3f, 0.3f));
    click(p, 50, 94);
    // (50,94) is straight below the centre, so the hue is -pi/2 in both models.
    EXPECT_EQ(p->Value().hsl.h, -kPi / 2);
    EXPECT_EQ(p->Value().hsv.h, -kPi / 2);
    const auto ring = p->Markers()[0];
    // Markers hold a top-left corner 5 pixels from the marker's centre.
    EXPECT_EQ(ring.x + 5, 50);
    EXPECT_GT(ring.y + 5, 85);

    // A square picker shows the same hue three quarters of the way up its bar.
    auto* square = make<TColorPicker>(200, 150, cpHSV);
    square->SetValue(p->Value());
    // The hue -pi/2 lands on the same bar row 35 as worked out for the square picker earlier.
    EXPECT_EQ(square->Markers()[1].y, 35);
}

TEST_F(Pickers, RingTriangleMapsEveryRegion)
{
    auto* p = make<TTriangleColorPicker>(120, 100, cpHSL);
    p->SetValue(pickerColorFromRGB(0.8f, 0.3f, 0.3f));
    const float h = p->Value().hsl.h;
    struct Case {
        int x, y;
        float s, l;
    };
    // Lightness runs linearly from 1 on row 23 to 0 on row 76: row 50 gives (76-50)/53 = 26/53.
    const float t = float(26 * 92) / float(92 * 92 + 53 * 53);
    const Case cases[] = {
        {30, 50, 0, 26.0f / 53},  // left of the left side: the row's lightness
        {85, 50, 1, 0.5f},        // beyond the right vertex, between the normals
        {34, 23, 0, 1},           // upper left corner: white
        {34, 76, 0, 0},           // lower left corner: black
        {60, 76, 1, t},           // below the lower side: projected onto it
    };
    for (const Case& c : cases) {
        click(p, c.x, c.y);
        // After the release no part is dragged, and the hue stays as it was in every region.
        EXPECT_EQ(p->DragPart(), tcpNone);
        EXPECT_NEAR(p->Value().hsl.s, c.s, 1e-5f) << c.x << "," << c.y;
        EXPECT_NEAR(p->Value().hsl.l, c.l, 1e-5f) << c.x << "," << c.y;
        EXPECT_EQ(p->Value().hsl.h, h);
    }
    // The area setter repaints without rebuilding the background.
    p->SetValue(pickerColorFromRGB(0.8f, 0.3f, 0.3f));
    // copy() detaches the snapshot from the FImage buffer, so later drawing into Work cannot alter
    // it.
    const QImage before = QImage(reinterpret_cast<const uchar*>(p->Work().FImage), 100, 100, QImage::Format_ARGB32).copy();
    p->SetAreaValues(0.3f, 0.3f);
    EXPECT_EQ(QImage(reinterpret_cast<const uchar*>(p->Work().FImage), 100, 100, QImage::Format_ARGB32), before);
}

TEST_F(Pickers, RingSquareInHsv)
{
    auto* p = make<TTriangleColorPicker>(100, 100, cpHSV);
    const TRectL a = p->AreaRect();
    // In cpHSV the area inside the ring is a square.
    EXPECT_EQ(a.right - a.left, a.bottom - a.top);
    click(p, a.left, a.top);
    // The top left gives s 0 and v 1, and the bottom right gives s 1 and v 0.
    EXPECT_EQ(p->Value().hsv.s, 0.0f);
    EXPECT_EQ(p->Value().hsv.v, 1.0f);
    click(p, a.right - 1, a.bottom - 1);
    EXPECT_EQ(p->Value().hsv.s, 1.0f);
    EXPECT_EQ(p->Value().hsv.v, 0.0f);
    click(p, 99, 99);  // outside the ring's circle: nothing
    EXPECT_EQ(p->Value().hsv.s, 1.0f);
}

TEST_F(Pickers, DiscCentreRimAndTheGapBeforeTheBar)
{
    auto* p = make<TCircleColorPicker>(200, 150, cpLHS);
    EXPECT_EQ(p->Work().FHeight, 150);
    // The disc's bar takes the same place as the square picker's bar.
    EXPECT_EQ(p->BarRect(), (TRectL{153, 5, 164, 145}));
    p->SetValue(pickerColorFromRGB(0.2f, 0.6f, 0.4f));
    const float l = p->Value().hsl.l;
    // The disc's centre gives saturation 0 and hue 0 and keeps lightness. The rim at x 1 gives
    // saturation 1 and hue plus or minus pi.
    click(p, 75, 75);
    EXPECT_EQ(p->Value().hsl.s, 0.0f);
    EXPECT_EQ(p->Value().hsl.h, 0.0f);
    EXPECT_EQ(p->Value().hsl.l, l);
    click(p, 1, 75);
    EXPECT_EQ(p->Value().hsl.s, 1.0f);
    EXPECT_NEAR(std::abs(p->Value().hsl.h), kPi, 1e-6f);
    struct Case {
        int x;
        TCircleColorPickerPart part;
    };
    // Column 150 still belongs to the disc, while 151 and 152 already start a bar drag, so the gap
    // counts as bar.
    for (Case c : {Case{150, ccpCircle}, Case{151, ccpBar}, Case{152, ccpBar}, Case{160, ccpBar}}) {
        press(p, c.x, 60);
        EXPECT_EQ(p->DragPart(), c.part) << c.x;
        QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(0, 0));
    }
    // The bar's top row gives lightness 1 and its bottom row 0.
    click(p, 158, 5);
    EXPECT_EQ(p->Value().hsl.l, 1.0f);
    click(p, 158, 144);
    EXPECT_EQ(p->Value().hsl.l, 0.0f);
    // Outside the image nothing starts.
    p->resize(300, 150);
    // After widening, widget x 2 lies left of the work image, so a press there starts no drag.
    press(p, -p->Margin().x + 2, 60);
    EXPECT_EQ(p->DragPart(), ccpNone);
}

TEST_F(Pickers, EveryKindDrawsItsColourField)
{
    QWidget sheet;
    sheet.resize(760, 330);
    // Auto-fill paints the gaps between the pickers in the grabbed sheet.
    sheet.setAutoFillBackground(true);
    const TColorPickerValue c = pickerColorFromRGB(0.85f, 0.45f, 0.2f);
    struct Slot {
        TCustomColorPicker* p;
        QRect r;
        TColorPickerSpace s;
    };
    // The sheet is parent to every picker and deletes them all. Each kind appears in two spaces.
    const Slot placed[] = {
        {new TColorPicker(&sheet), {5, 5, 200, 150}, cpHSV},
        {new TColorPicker(&sheet), {5, 170, 200, 150}, cpRGB},
        {new TSliderColorPicker(&sheet), {215, 5, 160, 150}, cpHSL},
        {new TColorPicker(&sheet), {215, 170, 200, 150}, cpSHL},
        {new TTriangleColorPicker(&sheet), {425, 5, 150, 150}, cpHSL},
        {new TTriangleColorPicker(&sheet), {425, 170, 150, 150}, cpHSV},
        {new TCircleColorPicker(&sheet), {585, 5, 170, 150}, cpLHS},
        {new TCircleColorPicker(&sheet), {585, 170, 170, 150}, cpSHV},
    };
    for (const Slot& s : placed) {
        s.p->setGeometry(s.r);
        s.p->SetColorSpace(s.s);
        s.p->SetValue(c);
    }
    sheet.show();
    // Processing events lets the shown sheet lay out and paint before the checks grab it.
    QApplication::processEvents();
    // Each kind draws its colour field, whole inside the sheet.
    for (const std::string& w : screenCheck::controlsOutside(&sheet)) ADD_FAILURE() << "outside: " << w;
    for (const Slot& s : placed) {
        SCOPED_TRACE(s.p->metaObject()->className());
        EXPECT_GT(screenCheck::colourCount(s.p->grab().toImage()), 100) << "a colour field, not a plain fill";
    }
    QDir().mkpath("screenshots");
    sheet.grab().save("screenshots/color_pickers.png");
}

}  // namespace
