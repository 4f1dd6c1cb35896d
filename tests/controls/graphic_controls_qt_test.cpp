// The trackbar's pointer mapping and filters, the tab strip's hit map under
// overlaps, and a sheet of the controls in their states for a person to look at.
#include <cmath>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/graphic_tab_control.h"
#include "controls/graphic_trackbar.h"
#include "controls/loupe.h"
#include "tests/support/screen_checks.h"

using namespace Appearance;

namespace {

struct Controls : ::testing::Test {
    static void SetUpTestSuite() { initAppearance(); }
    static void TearDownTestSuite() { finalAppearance(); }
    QWidget host;
    void SetUp() override
    {
        host.resize(400, 300);
        host.show();
    }
};

TEST_F(Controls, TrackbarPositionIsClampedAndNotifiesOnChangeOnly)
{
    TGraphicTrackbar bar(&host);
    int changes = 0;
    bar.OnChange = [&](TGraphicTrackbar*) { ++changes; };
    struct Case { float in, stored; int changes; };
    const Case cases[] = {{1.7f, 1, 1}, {1, 1, 1}, {-0.2f, 0, 2}, {0, 0, 2}, {0.3f, 0.3f, 3}};
    for (const Case& c : cases) {
        bar.SetPosition(c.in);
        EXPECT_FLOAT_EQ(bar.StoredPosition(), c.stored) << c.in;
        EXPECT_EQ(changes, c.changes) << c.in;
    }
}

TEST_F(Controls, TrackbarOutFilterBendsWhatCallersRead)
{
    TGraphicTrackbar bar(&host);
    bar.OnOutFilter = [](TGraphicTrackbar*, float& p) { p = p * p; };
    bar.SetPosition(0.5f);
    EXPECT_FLOAT_EQ(bar.GetPosition(), 0.25f);
    EXPECT_FLOAT_EQ(bar.StoredPosition(), 0.5f);
    // The in filter applies to programmatic positions only, not to drags.
    bar.OnInFilter = [](TGraphicTrackbar*, float& p) { p = 0.1f; };
    bar.SetPosition(0.9f);
    EXPECT_FLOAT_EQ(bar.StoredPosition(), 0.1f);
}

TEST_F(Controls, TrackbarPointerMapping)
{
    struct Case { TGraphicTrackbarOrientation o; int w, h; QPoint at; float pos; };
    const Case cases[] = {
        {gtHorizontal, 115, 14, {3, 7}, 0},        {gtHorizontal, 115, 14, {56, 7}, 0.5f},
        {gtHorizontal, 115, 14, {120, 7}, 1},      {gtHorizontal, 115, 14, {-20, 7}, 0},
        {gtVertical, 14, 109, {7, 1}, 1},          {gtVertical, 14, 109, {7, 108}, 0},
        {gtVertical, 14, 109, {7, 3 + 51}, 0.5f},
        // Dials start at the left; the clockwise one reads 0.25 below the centre.
        {gtClockWise, 40, 40, {20, 35}, 0.25f},    {gtClockWise, 40, 40, {5, 20}, 0},
        {gtClockWise, 40, 40, {35, 20}, 0.5f},     {gtClockWise, 40, 40, {20, 5}, 0.75f},
        {gtCounterClockWise, 40, 40, {20, 5}, 0.25f}, {gtCounterClockWise, 40, 40, {20, 35}, 0.75f}};
    for (const Case& c : cases) {
        TGraphicTrackbar bar(&host);
        bar.SetOrientation(c.o);
        bar.resize(c.w, c.h);
        bar.show();
        bar.SetPosition(c.pos == 0 ? 0.6f : 0.0f);
        int changes = 0;
        bar.OnChange = [&](TGraphicTrackbar*) { ++changes; };
        QTest::mousePress(&bar, Qt::LeftButton, {}, c.at);
        EXPECT_NEAR(bar.StoredPosition(), c.pos, 0.01f) << int(c.o) << " " << c.at.x() << "," << c.at.y();
        EXPECT_EQ(changes, 1);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, c.at);
        EXPECT_FALSE(bar.Down());
    }
}

TEST_F(Controls, TrackbarDragNotifiesEveryMoveAndDisabledIgnoresPresses)
{
    TGraphicTrackbar bar(&host);
    bar.resize(115, 14);
    bar.show();
    int changes = 0;
    bar.OnChange = [&](TGraphicTrackbar*) { ++changes; };
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(56, 7));
    QTest::mouseMove(&bar, QPoint(56, 9));
    QTest::mouseMove(&bar, QPoint(3 + 106, 7));
    EXPECT_EQ(changes, 3);
    EXPECT_FLOAT_EQ(bar.StoredPosition(), 1);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(109, 7));

    const QImage enabled = bar.grab().toImage();
    bar.setEnabled(false);
    EXPECT_NE(bar.grab().toImage(), enabled);  // veiled
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(3, 7));
    EXPECT_FLOAT_EQ(bar.StoredPosition(), 1);
}

TEST_F(Controls, DialNeedlePointsWhereThePointerSetIt)
{
    // A press above the centre: the needle is drawn up there, not mirrored below.
    for (TGraphicTrackbarOrientation o : {gtClockWise, gtCounterClockWise}) {
        TGraphicTrackbar bar(&host);
        bar.SetOrientation(o);
        bar.resize(40, 40);
        bar.show();
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(20, 5));
        const QImage shot = bar.grab().toImage();
        const QRgb face = shot.pixel(30, 12);
        EXPECT_NE(shot.pixel(20, 10), face) << int(o);
        EXPECT_EQ(shot.pixel(20, 30), face) << int(o);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(20, 5));
    }
}

void addFiveTabs(TGraphicTabControl& tabs, int width)
{
    tabs.resize(width, 30);
    tabs.show();
    for (const char* c : {"ブラシ", "ペン先", "テクスチャ", "筆圧", "その他"}) tabs.AddTab(QString::fromUtf8(c));
}

struct Strip {
    TGraphicTabControl tabs;
    Strip(QWidget* host, int width) : tabs(host) { addFiveTabs(tabs, width); }
};

// A point of tab a that tab b (its right neighbour) also covers, and one only a covers.
QPoint overlapOf(const TGraphicTabControl& t, int a) { return {t.Tab(a + 1).FLeft + 4, 10}; }
QPoint onlyOf(const TGraphicTabControl& t, int a) { return {(t.Tab(a).FLeft + 9 + t.Tab(a + 1).FLeft) / 2, 10}; }

TEST_F(Controls, TabHitMapFollowsTheOverlaps)
{
    Strip s(&host, 390);
    auto& t = s.tabs;
    int changes = 0;
    t.OnChange = [&](TCustomGraphicTabControl*) { ++changes; };
    // Last tab active: tabs overlap towards it, so 3 lies over 2.
    t.SetActiveIndex(4);
    changes = 0;
    QTest::mouseClick(&t, Qt::LeftButton, {}, overlapOf(t, 2));
    EXPECT_EQ(t.ActiveIndex(), 3);
    // First tab active: 2 lies over 3.
    t.SetActiveIndex(0);
    QTest::mouseClick(&t, Qt::LeftButton, {}, overlapOf(t, 2));
    EXPECT_EQ(t.ActiveIndex(), 2);
    for (int active : {0, 4}) {
        t.SetActiveIndex(active);
        QTest::mouseClick(&t, Qt::LeftButton, {}, onlyOf(t, 2));
        EXPECT_EQ(t.ActiveIndex(), 2) << active;
    }
    // The active tab again: no change event; outside every tab: nothing.
    changes = 0;
    QTest::mouseClick(&t, Qt::LeftButton, {}, onlyOf(t, 2));
    QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(385, 10));
    QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(100, 28));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(t.ActiveIndex(), 2);
}

TEST_F(Controls, TabsAreSqueezedToFit)
{
    Strip wide(&host, 390);
    EXPECT_EQ(wide.tabs.Tab(0).FLeft, 4);
    Strip narrow(&host, 200);
    const auto& t = narrow.tabs;
    EXPECT_EQ(t.Tab(0).FLeft, 4);
    const int lastRight = t.Tab(4).FLeft + t.Tab(4).Width();
    EXPECT_NEAR(lastRight, 200 - 29, 1);
    for (int i = 1; i < 5; ++i) EXPECT_LT(t.Tab(i - 1).FLeft, t.Tab(i).FLeft);
}

TEST_F(Controls, EmptyStripShowsOnlyItsFrame)
{
    TGraphicTabControl t(&host);
    t.resize(100, 24);
    EXPECT_EQ(t.HitTest(50, 10), -1);
    EXPECT_EQ(t.RemoveTab(0), -1);
    EXPECT_EQ(t.AddTab("a"), 0);
    EXPECT_EQ(t.RemoveTab(0), 0);
    t.Redraw();
    EXPECT_EQ(t.HitTest(50, 10), -1);
}

// A sheet: trackbars in every orientation, normal and disabled, and tab
// strips with the first, a middle and the last tab active.
TEST_F(Controls, EveryControlDrawsWholeInItsSheet)
{
    QWidget sheet;
    sheet.resize(420, 260);
    sheet.setAutoFillBackground(true);
    int y = 8;
    for (bool enabled : {true, false}) {
        auto* h = new TGraphicTrackbar(&sheet);
        h->setGeometry(8, y, 115, 14);
        h->SetCenterLine(true);
        h->SetPosition(0.3f);
        auto* v = new TGraphicTrackbar(&sheet);
        v->SetOrientation(gtVertical);
        v->setGeometry(140 + (enabled ? 0 : 20), 8, 14, 109);
        v->SetPosition(0.7f);
        auto* cw = new TGraphicTrackbar(&sheet);
        cw->SetOrientation(gtClockWise);
        cw->setGeometry(190 + (enabled ? 0 : 50), y, 40, 40);
        cw->SetPosition(0.25f);
        auto* ccw = new TGraphicTrackbar(&sheet);
        ccw->SetOrientation(gtCounterClockWise);
        ccw->setGeometry(300 + (enabled ? 0 : 50), y, 40, 40);
        ccw->SetPosition(0.25f);
        for (QWidget* w : {static_cast<QWidget*>(h), static_cast<QWidget*>(v), static_cast<QWidget*>(cw),
                           static_cast<QWidget*>(ccw)})
            w->setEnabled(enabled);
        y += 50;
    }
    // Pressed: a bar held down.
    auto* held = new TGraphicTrackbar(&sheet);
    held->setGeometry(8, 40, 115, 14);
    sheet.show();
    QTest::mousePress(held, Qt::LeftButton, {}, QPoint(80, 7));
    y = 130;
    for (int active : {0, 2, 4}) {
        auto* tabs = new TGraphicTabControl(&sheet);
        addFiveTabs(*tabs, active == 4 ? 260 : 400);
        tabs->move(8, y);
        tabs->SetActiveIndex(active);
        y += 40;
    }
    // Each control whole inside the sheet, each drawn (not a plain fill),
    // and a disabled bar drawn differently from an enabled one.
    for (const std::string& w : screenCheck::controlsOutside(&sheet)) ADD_FAILURE() << "outside: " << w;
    const auto bars = sheet.findChildren<TGraphicTrackbar*>();
    for (TGraphicTrackbar* b : bars) EXPECT_GT(screenCheck::colourCount(b->grab().toImage()), 2);
    for (TGraphicTabControl* t : sheet.findChildren<TGraphicTabControl*>())
        EXPECT_GT(screenCheck::colourCount(t->grab().toImage()), 2);
    ASSERT_GE(bars.size(), 5);
    EXPECT_NE(bars[0]->grab().toImage(), bars[4]->grab().toImage()) << "enabled and disabled bars look the same";
    QDir().mkpath("screenshots");
    const QImage shot = sheet.grab().toImage();
    shot.save("screenshots/graphic_controls.png");
    QTest::mouseRelease(held, Qt::LeftButton, {}, QPoint(80, 7));
}

// The loupe shows colour bytes opaque whatever its alpha bytes hold: the
// empty loupe's inside and the area outside the source have alpha 0. A
// target with alpha (as a translucent backing store) shows it as drawn.
TEST(LoupeControl, PaintsColourBytesOpaque)
{
    TLoupeControl loupe;
    loupe.SetGrid(false);
    loupe.SetBounds(0, 0, 40, 30);
    ASSERT_EQ(loupe.Image().getColor(20, 15) >> 24, 0u);
    QImage shown(loupe.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    loupe.render(&shown);
    EXPECT_EQ(shown.pixel(20, 15), 0xFFCCCCCCu);

    TMTC src(4, 4);
    src.fillAll(0x00102030u);  // transparent, on the canvas background: its own pixels
    loupe.SetBGStatus(true, false);
    loupe.DrawImages(src, 2, 2, 0);
    shown.fill(Qt::transparent);
    loupe.render(&shown);
    EXPECT_EQ(shown.pixel(20, 15), 0xFF102030u);
}

}  // namespace
