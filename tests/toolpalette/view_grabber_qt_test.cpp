// The view grabber: its parts, the ring and slider mappings with snapping,
// the buttons, and the bound window following it.
#include <cmath>
#include <vector>

#include <QDir>
#include <QHelpEvent>
#include <QPainter>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include "controls/application_hooks.h"
#include "controls/view_grabber.h"
#include "document/paper.h"
#include "tests/toolpalette/panel_fixture.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/palette_views.h"

namespace {

using paneltest::PanelTest;

class Grabber : public PanelTest {
protected:
    void drag(TGrabberControl& g, QPoint from, QPoint to, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        mouse(&g, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, m);
        mouse(&g, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, m);
        mouse(&g, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, m);
    }
    // The point on the ring at an angle (degrees, clockwise from the right).
    static QPoint ringAt(double deg)
    {
        const double r = 44.0, a = deg * M_PI / 180.0;
        return QPoint(int(std::lround(14 + 50.5 + r * std::cos(a))), int(std::lround(14 + 50.5 + r * std::sin(a))));
    }
};

TEST_F(Grabber, Parts)
{
    TGrabberControl g;
    EXPECT_EQ(g.GetAreaType(64, 64), gcNone) << "the hole passes through";
    EXPECT_EQ(g.GetAreaType(64 + 45, 64), gcRotation);
    EXPECT_EQ(g.GetAreaType(64 + 52, 64 + 30), gcNone);
    EXPECT_EQ(g.GetAreaType(60, 138), gcScale);
    EXPECT_EQ(g.GetAreaType(120, 62), gcButton000);
    EXPECT_EQ(g.GetAreaType(62, 120), gcButton090);
    EXPECT_EQ(g.GetAreaType(3, 62), gcButton180);
    EXPECT_EQ(g.GetAreaType(62, 3), gcButton270);
    EXPECT_EQ(g.GetAreaType(3, 138), gcButtonZoomOut);
    EXPECT_EQ(g.GetAreaType(122, 138), gcButtonZoomIn);
    EXPECT_FALSE(TGrabberControl::PartHint(gcRotation, false).isEmpty());
    EXPECT_EQ(TGrabberControl::PartHint(gcButton000, true), TGrabberControl::PartHint(gcButton180, false));
}

// The control takes the mouse exactly where it has a part: a press in the
// hole or beside the ring goes to the canvas below.
TEST_F(Grabber, TheMouseMaskIsWhereThePartsAre)
{
    TGrabberControl g;
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x)
            ASSERT_EQ(g.mask().contains(QPoint(x, y)), g.GetAreaType(x, y) != gcNone) << x << "," << y;
}

TEST_F(Grabber, RotationScaleAndButtons)
{
    TGrabberControl g;
    g.SetRotation(180);
    EXPECT_EQ(g.Rotation(), -180);
    g.SetRotation(190);
    EXPECT_EQ(g.Rotation(), -170);
    // The slider's ends.
    drag(g, QPoint(20, 138), QPoint(0, 138));
    EXPECT_FLOAT_EQ(g.Scale(), 0.0625f);
    drag(g, QPoint(20, 138), QPoint(128, 138));
    EXPECT_FLOAT_EQ(g.Scale(), 16.0f);
    drag(g, QPoint(20, 138), QPoint(14 + 6 + 45, 138));
    EXPECT_FLOAT_EQ(g.Scale(), 1.0f);
    // Snapped angles: 37 to 30, 38 to 45.
    drag(g, ringAt(10), ringAt(37), Qt::ShiftModifier);
    EXPECT_EQ(g.Rotation(), 30);
    drag(g, ringAt(10), ringAt(38), Qt::ShiftModifier);
    EXPECT_EQ(g.Rotation(), 45);
    // Buttons act on release; zoom in from a step goes to the next step.
    g.SetScale(1);
    mouse(&g, QEvent::MouseButtonPress, QPoint(122, 138), Qt::LeftButton, Qt::LeftButton);
    mouse(&g, QEvent::MouseButtonRelease, QPoint(122, 138), Qt::LeftButton, Qt::NoButton);
    EXPECT_FLOAT_EQ(g.Scale(), 1.5f);
    mouse(&g, QEvent::MouseButtonPress, QPoint(62, 120), Qt::LeftButton, Qt::LeftButton);
    mouse(&g, QEvent::MouseButtonRelease, QPoint(62, 120), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(g.Rotation(), 90);
}

// The hint names the part under the pointer: a move onto another part takes
// the tip on screen away, and during a ring or slider drag the hint (tip and
// status line) still follows the pointer.
TEST_F(Grabber, TheHintFollowsThePartUnderThePointer)
{
    std::vector<QString> status;
    const Appearance::TMessageEvent saved = Appearance::applicationOnMessage();
    Appearance::applicationOnMessage() = [&](QObject*, QEvent* e, bool&) {
        if (e->type() == QEvent::StatusTip) status.push_back(static_cast<QStatusTipEvent*>(e)->tip());
    };
    QWidget canvas;
    canvas.resize(300, 300);
    TGrabberControl g(&canvas);
    g.move(20, 20);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    // Through the window, as the pointer's events come.
    QWindow* window = canvas.windowHandle();
    const QPoint ring = ringAt(0), slider(60, 138);
    const QPoint ringW = g.mapTo(&canvas, ring), sliderW = g.mapTo(&canvas, slider);
    const QString ringHint = TGrabberControl::PartHint(gcRotation, false);
    const QString sliderHint = TGrabberControl::PartHint(gcScale, false);
    const auto longPiece = [](const QString& h) { return h.mid(h.indexOf(QLatin1Char('|')) + 1); };

    QTest::mouseMove(window, ringW);
    QHelpEvent help(QEvent::ToolTip, ring, g.mapToGlobal(ring));
    QApplication::sendEvent(&g, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), ringHint.left(ringHint.indexOf(QLatin1Char('|'))));
    QTest::mouseMove(window, sliderW);
    EXPECT_EQ(g.toolTip(), sliderHint);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) << "the ring's tip stays up";

    QTest::mousePress(window, Qt::LeftButton, {}, ringW);
    EXPECT_EQ(g.toolTip(), ringHint);
    status.clear();
    QTest::mouseMove(window, sliderW);
    EXPECT_EQ(g.toolTip(), sliderHint);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), longPiece(sliderHint));
    QTest::mouseRelease(window, Qt::LeftButton, {}, sliderW);
    EXPECT_EQ(g.toolTip(), sliderHint);
    Appearance::applicationOnMessage() = saved;
}

TEST_F(Grabber, TheBoundWindowFollows)
{
    TDrawWindow* w = openBound(200, 150, 1);
    ASSERT_TRUE(w);
    IGrabberControl* link = tool->grabberControl();
    ASSERT_NE(link, nullptr);
    link->moveTo(10, 10);
    link->setVisible(true);
    EXPECT_TRUE(link->isChildOf(w));
    TGrabberControl* g = tool->FGrbCtrl;
    g->SetScale(2.0f);
    EXPECT_FLOAT_EQ(w->zoom(), 2.0f);
    g->SetRotation(30);
    EXPECT_NEAR(w->paper()->m_degree, -30.0f, 1e-3f) << "the window turns the other way";
    // And the window's own zoom comes back without being sent again.
    w->changeZoom(1, 2, false);
    tool->followGrabber();
    EXPECT_FLOAT_EQ(g->Scale(), 0.5f);
    // Painting it onto a canvas picture shows the ring.
    QImage img(TGrabberControl::kWidth, TGrabberControl::kHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    link->PaintTo(p, 0, 0);
    p.end();
    EXPECT_NE(img.pixel(64 + 45, 64), QColor(Qt::white).rgb());
    QDir().mkpath(QStringLiteral("screenshots"));
    img.save(QStringLiteral("screenshots/view_grabber.png"));
    link->setVisible(false);
}

// On the bound window: a drag turns the smoothed display off until its end,
// the snapping preference inverts Shift, and a mirrored view mirrors the ring.
TEST_F(Grabber, DragsFollowThePreferenceAndTheMirroredView)
{
    TPaletteProfileStore prof;
    paletteProfile::install(&prof);
    TDrawWindow* w = openBound(200, 150, 1);
    ASSERT_TRUE(w);
    IGrabberControl* link = tool->grabberControl();
    link->moveTo(10, 10);
    link->setVisible(true);
    TGrabberControl* g = tool->FGrbCtrl;
    w->switchSmoothZoom(true);

    struct Case { bool force; Qt::KeyboardModifiers mods; float rotation; };
    const Case cases[] = {{false, Qt::NoModifier, 37.0f}, {false, Qt::ShiftModifier, 30.0f},
                          {true, Qt::NoModifier, 30.0f}, {true, Qt::ShiftModifier, 37.0f}};
    for (const Case& c : cases) {
        prof.ForceDispParam = c.force;
        mouse(g, QEvent::MouseButtonPress, ringAt(10), Qt::LeftButton, Qt::LeftButton, c.mods);
        EXPECT_FALSE(w->m_bSmoothZoom) << "plain display while dragging";
        mouse(g, QEvent::MouseMove, ringAt(37), Qt::NoButton, Qt::LeftButton, c.mods);
        mouse(g, QEvent::MouseButtonRelease, ringAt(37), Qt::LeftButton, Qt::NoButton, c.mods);
        EXPECT_TRUE(w->m_bSmoothZoom) << "smoothed again after the drag";
        EXPECT_NEAR(g->Rotation(), c.rotation, 0.6f) << c.force << " " << int(c.mods);
        EXPECT_NEAR(w->paper()->m_degree, -c.rotation, 0.6f);
    }

    // Mirrored: the right of the ring is the half turn, and its reset button
    // is the one on the left.
    prof.ForceDispParam = false;
    g->SetRotation(0);
    w->dispatchReverse(true);
    tool->followGrabber();
    ASSERT_TRUE(w->paper()->bVisReverse);
    EXPECT_TRUE(g->FIsReverse);
    drag(*g, ringAt(0), ringAt(0));
    EXPECT_NEAR(std::fabs(g->Rotation()), 180.0f, 1.0f) << "the half turn";
    click(g, QPoint(3, 62));
    EXPECT_EQ(g->Rotation(), 0.0f);
    link->setVisible(false);
    paletteProfile::install(nullptr);
}

}  // namespace
