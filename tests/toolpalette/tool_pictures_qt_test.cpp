// The picture each retouching tool leaves, checked on the pixels: a fixture
// of two greys meeting at a vertical edge is painted with the filled
// rectangle tool, then one drag with the tool crosses the edge. Every case
// also replays its recorded stream onto a fresh paper to the same bytes.
// The pencil's cross-section at a large radius is checked against its
// linear density profile.
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include <cmath>

#include <gtest/gtest.h>

#include "brush/paint_param.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "shell/app_profile.h"
#include "shell/main_form.h"
#include "tests/docwindow/replay_check.h"
#include "tests/shell/main_form_test_profile.h"
#include "tests/toolpalette/paint_window_fixture.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"

namespace {

constexpr uint32_t kDark = 0x404040, kLight = 0xC0C0C0;

struct ToolPictures : PaintWindowTest {
    void choose(TToolDetail td)
    {
        QAction* a = tool().menuItemOf(td);
        ASSERT_TRUE(a);
        a->trigger();
        QApplication::processEvents();
        ASSERT_EQ(tool().FToolMode, td);
    }
    void setColour(uint32_t rgb)
    {
        appProfile().colorFG.all = rgb;
        tool().DispatchPaintParam();
    }
    void mouse(QEvent::Type t, QPoint paperPos, Qt::MouseButtons held)
    {
        QWidget* c = dw->canvas();
        const QPoint p = paperPos + QPoint(dw->paper()->m_dx, dw->paper()->m_dy);
        const Qt::MouseButton b = t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(t, QPointF(p), c->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
        QApplication::sendEvent(c, &e);
    }
    // A drag in paper coordinates, in steps of 3 pixels.
    void drag(QPoint from, QPoint to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        const QPoint d = to - from;
        const int n = std::max(1, std::max(std::abs(d.x()), std::abs(d.y())) / 3);
        for (int i = 1; i <= n; ++i) mouse(QEvent::MouseMove, from + d * i / n, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        QApplication::processEvents();
    }
    // Dark on the left half, light on the right, painted as a user would.
    void paintFixture()
    {
        choose(tdFillRectangle);
        tool().NumToolDens.SetValue(100);
        setColour(kDark);
        drag({-5, -5}, {100, 125});
        setColour(kLight);
        drag({100, -5}, {205, 125});
        ASSERT_EQ(grey(10, 10), 0x40) << std::hex << pixel(10, 10);
        ASSERT_EQ(grey(190, 110), 0xC0) << std::hex << pixel(190, 110);
        setColour(0);
    }
    uint32_t pixel(int x, int y) const
    {
        const TPaper* p = dw->paper();
        return p->getLayerData(p->ActiveLayer())->imageTC->PixelGet(x, y);
    }
    int grey(int x, int y) const { return int(pixel(x, y) & 0xFF); }
};

// What each tool does to the two greys along the dragged row, while rows
// far from the drag keep the fixture.
TEST_F(ToolPictures, RetouchingToolsChangeThePictureAsTheirEnginesDo)
{
    struct Case {
        TToolDetail td;
        const char* name;
        // Checked on the greys of the dragged row: left of the edge, right of it.
        bool (*changed)(int left, int right);
    };
    const Case cases[] = {
        {tdBlur4, "blur: the edge softens", [](int l, int r) { return l > 0x40 && r < 0xC0; }},
        {tdFingerTip4, "smudge: the dark is pulled into the light", [](int l, int r) { return l <= 0x44 && r < 0xB0; }},
        {tdSpread4, "spread: the dark is carried into the light", [](int l, int r) { return l <= 0x44 && r < 0xB0; }},
        {tdBurn4, "burn: both greys darken", [](int l, int r) { return l < 0x40 && r < 0xC0; }},
        {tdDodge4, "dodge: both greys lighten", [](int l, int r) { return l > 0x40 && r > 0xC0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        paintFixture();
        choose(c.td);
        tool().NumToolDens.SetValue(100);
        tool().NumNibRadius.SetValue(12);
        // Blur strength and exposure: the default brushes carry 0.
        tool().FOptions->NumBrushEfct1.SetValue(50);
        if (c.td != tdFingerTip4 && c.td != tdSpread4) {
            ASSERT_EQ(tool().GetPaintParam()->FEffect1, 50.0f);
        }
        drag({60, 60}, {140, 60});
        const int left = c.td == tdBurn4 || c.td == tdDodge4 ? grey(80, 60) : grey(98, 60);
        const int right = c.td == tdBurn4 || c.td == tdDodge4 ? grey(120, 60) : grey(104, 60);
        EXPECT_TRUE(c.changed(left, right)) << std::hex << "left " << left << " right " << right;
        EXPECT_EQ(grey(98, 10), 0x40) << "far rows keep the fixture";
        EXPECT_EQ(grey(104, 110), 0xC0);
        dwtest::expectReplays(dw);
    }
}

// The pencil lays its linear profile: across a line of radius 30 the grey
// rises from black at the middle to the paper at the rim, about half-way
// at half the radius (the work alpha keeps the strongest dab, not a sum).
TEST_F(ToolPictures, APencilLineAtALargeRadiusFollowsItsLinearProfile)
{
    choose(tdPencil5);
    tool().NumToolDens.SetValue(100);
    tool().NumNibRadius.SetValue(30);
    ASSERT_EQ(tool().GetPaintParam()->FAirMap, pamLinear);
    drag({20, 60}, {180, 60});
    for (int d : {0, 6, 15, 24}) {
        SCOPED_TRACE(d);
        const int want = int(std::lround(255.0 * d / 30.0));
        EXPECT_NEAR(grey(100, 60 + d), want, 20);
        EXPECT_NEAR(grey(100, 60 - d), want, 20);
    }
    EXPECT_EQ(grey(100, 60 + 32), 0xFF) << "nothing beyond the radius";
    dwtest::expectReplays(dw);
}

}  // namespace
