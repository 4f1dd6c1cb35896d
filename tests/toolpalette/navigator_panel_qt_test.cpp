// The navigator's zoom and angle row kept in step with the bound window, the
// hand control and the preview; its buttons and label drags; the loupe's
// settings from the profile; the option panel's radius label on its curve.
#include <QDir>

#include <cmath>

#include "controls/glyph_manager.h"
#include "controls/loupe.h"
#include "controls/navigator_preview.h"
#include "controls/num_controls.h"
#include "controls/view_grabber.h"
#include "document/paper.h"
#include "platform/virtual_keys.h"
#include "shell/app_profile.h"
#include "tests/toolpalette/panel_fixture.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/navigator_panel.h"
#include "toolpalette/slider_curves.h"
#include "toolpalette/tool_options.h"

namespace {

using paneltest::PanelTest;

class Navigator : public PanelTest {
protected:
    void SetUp() override
    {
        // The bar is read after the base set-up. Label drags are switched on in the profile
        // because the drag tests here depend on them, and the old value is kept for TearDown.
        PanelTest::SetUp();
        bar = tool->FNavBar;
        wasDrag = appProfile().EnbLblDrag;
        appProfile().EnbLblDrag = true;
    }
    void TearDown() override
    {
        // The profile value is put back before the base tear-down runs.
        appProfile().EnbLblDrag = wasDrag;
        PanelTest::TearDown();
    }
    TDrawWindow* bindShown()
    {
        // A 300 x 200 one-layer document is bound, and the navigator is shown at 220 x 104.
        TDrawWindow* w = openBound(300, 200, 1);
        showView(pvNavigator, 220, 104);
        return w;
    }
    // A sideways drag of a glyph label by dx pixels.
    void dragLabel(QWidget* l, int dx)
    {
        // Press at (8, 8), move halfway, move the full dx, then release there, so the label sees
        // the drag in two steps before it ends.
        mouse(l, QEvent::MouseButtonPress, QPoint(8, 8), Qt::LeftButton, Qt::LeftButton);
        mouse(l, QEvent::MouseMove, QPoint(8 + dx / 2, 8), Qt::NoButton, Qt::LeftButton);
        mouse(l, QEvent::MouseMove, QPoint(8 + dx, 8), Qt::NoButton, Qt::LeftButton);
        mouse(l, QEvent::MouseButtonRelease, QPoint(8 + dx, 8), Qt::LeftButton, Qt::NoButton);
    }
    TNavigatorBar* bar = nullptr;
    bool wasDrag = false;
};

TEST_F(Navigator, TheZoomAndAngleShowTheirTenthsFromTheStart)
{
    // Before any window is bound, both edits already show one decimal.
    EXPECT_EQ(bar->EdtDispScale->Text(), "100.0");
    EXPECT_EQ(bar->EdtDispRot->Text(), "0.0");
}

TEST_F(Navigator, TypedZoomReachesTheWindowAsItsFraction)
{
    TDrawWindow* w = bindShown();
    ASSERT_TRUE(w);
    EXPECT_TRUE(bar->EdtDispScale->isEnabled());
    struct Row {
        float percent;
        int32_t num, den;
    };
    // Typed percentages become fractions: 16.6, 66.6 and 8.3 read as 1/6, 2/3 and 1/12, while 16.7
    // is kept as 167/1000 and 50 as 500/1000. The hand control and the preview both get the
    // percentage over 100.
    for (const Row& r : {Row{16.6f, 1, 6}, Row{66.6f, 2, 3}, Row{50.0f, 500, 1000}, Row{8.3f, 1, 12}, Row{16.7f, 167, 1000}}) {
        bar->NumDispScale.SetValue(r.percent);
        EXPECT_NEAR(w->zoom(), float(r.num) / float(r.den), 1e-5f) << r.percent;
        EXPECT_NEAR(tool->FGrbCtrl->Scale(), r.percent / 100.0f, 1e-4f) << "the hand control follows";
        EXPECT_NEAR(tool->preview()->DisplayScale(), r.percent / 100.0f, 1e-4f);
    }
    // Out of range: 1/16 and 16 everywhere.
    bar->SetDisplayScale(tool.get(), 0.05f);
    EXPECT_FLOAT_EQ(bar->NumDispScale.Value(), 6.25f);
    EXPECT_FLOAT_EQ(tool->FGrbCtrl->Scale(), 0.0625f);
    bar->SetDisplayScale(tool.get(), 20.0f);
    EXPECT_FLOAT_EQ(bar->NumDispScale.Value(), 1600.0f);
    EXPECT_NEAR(w->zoom(), 0.167f, 1e-5f) << "the palette as sender leaves the window alone";
}

TEST_F(Navigator, TheWindowsViewComesInWithoutGoingBack)
{
    TDrawWindow* w = bindShown();
    ASSERT_TRUE(w);
    // The window is zoomed to 3/2 and turned by -30 degrees on its own, and UpdateNavigatorView
    // carries both in.
    w->changeZoom(3, 2, false);
    w->dispatchRotate(-30.0f, true);
    tool->UpdateNavigatorView();
    EXPECT_FLOAT_EQ(bar->NumDispScale.Value(), 150.0f);
    EXPECT_FLOAT_EQ(bar->NumDispRot.Value(), 30.0f) << "the window turns the other way";
    EXPECT_FLOAT_EQ(tool->FGrbCtrl->Rotation(), 30.0f);
    // The window's zoom and angle stay as they were set, so showing them sends nothing back.
    EXPECT_NEAR(w->zoom(), 1.5f, 1e-6f);
    EXPECT_NEAR(w->paper()->m_degree, -30.0f, 1e-4f);

    // Typed 45 degrees: the window turns by -45 in its own sense.
    bar->NumDispRot.SetValue(45);
    EXPECT_NEAR(w->paper()->m_degree, -45.0f, 1e-4f);
    // The preview takes the window's angle in radians: -45 * pi / 180.
    EXPECT_NEAR(tool->preview()->DisplayRotation(), -45.0f * 3.14159265f / 180.0f, 1e-4f);
    // Past the half turn the angle wraps.
    bar->NumDispRot.SetValue(200);
    EXPECT_FLOAT_EQ(bar->NumDispRot.Value(), -160.0f);
    QDir().mkpath(QStringLiteral("screenshots"));
    tool->view(pvNavigator)->grab().save(QStringLiteral("screenshots/navigator.png"));
}

// Idle means idle: the navigator's picture is redrawn when the paper's
// picture changed, from that change, and not at all when nothing changed;
// what it shows is the reduced picture.
TEST_F(Navigator, ThePictureIsRedrawnOnlyWhenThePaperChanged)
{
    TDrawWindow* w = bindShown();
    ASSERT_TRUE(w);
    TPaper* p = w->paper();
    TPreviewControl* pv = tool->preview();
    // draws counts calls to the preview's OnDrawImage. The original handler is kept and still
    // called, so the picture is still made.
    int draws = 0;
    const auto draw = pv->OnDrawImage;
    pv->OnDrawImage = [&](QImage& img, int iw, int ih) {
        ++draws;
        draw(img, iw, ih);
    };
    // The first update may draw and sets the baseline; three more updates with nothing changed
    // must add nothing.
    tool->UpdateNavigatorView();
    const int settled = draws;
    for (int i = 0; i < 3; ++i) tool->UpdateNavigatorView();
    EXPECT_EQ(draws, settled) << "nothing changed: nothing drawn";

    // The top left quarter painted red: drawn once, and red there.
    const sBox quarter{.x = 0, .y = 0, .w = 150, .h = 100};
    p->getLayerData(0)->imageTC->fillImage(quarter, 0xFF0000);
    p->getLayerData(0)->imageTC->setAlpha(quarter, 255);
    p->UpdateVRAMPart(quarter, false, true);
    tool->UpdateNavigatorView();
    EXPECT_EQ(draws, settled + 1);
    tool->UpdateNavigatorView();
    EXPECT_EQ(draws, settled + 1);
    const QRect in = pv->GetInnerRect();
    // A point one fifth across and one third down falls in the red quarter. Four fifths across and
    // two thirds down falls outside it, where the paper is white.
    const QColor red = pv->Image().pixelColor(in.left() + in.width() / 5, in.top() + in.height() / 3);
    const QColor white = pv->Image().pixelColor(in.left() + in.width() * 4 / 5, in.top() + in.height() * 2 / 3);
    EXPECT_EQ(red, QColor(255, 0, 0));
    EXPECT_EQ(white, QColor(255, 255, 255));
}

TEST_F(Navigator, DraggingInThePreviewDrawsUnsmoothed)
{
    TDrawWindow* w = bindShown();
    ASSERT_TRUE(w);
    // Both flags are set so the release has a smoothing setting to return to.
    w->m_bMasterSmoothZoom = w->m_bSmoothZoom = true;
    QWidget* pv = tool->preview();
    const QPoint mid = pv->rect().center();
    // A press in the middle turns smoothing off for the drag, and the release turns it back on.
    mouse(pv, QEvent::MouseButtonPress, mid, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(w->m_bSmoothZoom);
    mouse(pv, QEvent::MouseButtonRelease, mid, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(w->m_bSmoothZoom);
    // On the edge the preview is not pressed.
    mouse(pv, QEvent::MouseButtonPress, QPoint(1, 1), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(w->m_bSmoothZoom);
    mouse(pv, QEvent::MouseButtonRelease, QPoint(1, 1), Qt::LeftButton, Qt::NoButton);
}

TEST_F(Navigator, WithoutAWindowOnlyTheControlsTurn)
{
    // No document is bound, so the rotation edit is disabled. Setting the value still turns the
    // hand control, while the preview's rotation stays where it was.
    showView(pvNavigator, 220, 104);
    EXPECT_FALSE(bar->EdtDispRot->isEnabled());
    const float before = tool->preview()->DisplayRotation();
    bar->NumDispRot.SetValue(30);
    EXPECT_FLOAT_EQ(tool->FGrbCtrl->Rotation(), 30.0f);
    EXPECT_EQ(tool->preview()->DisplayRotation(), before);
}

TEST_F(Navigator, ZoomButtonsAndLabelDrags)
{
    TDrawWindow* w = bindShown();
    ASSERT_TRUE(w);
    // Zoom in from 100 % gives 150 %. Zooming out twice gives 100 % and then 200/3 %.
    click(bar->FBtnZoomIn, QPoint(10, 10));
    EXPECT_FLOAT_EQ(bar->NumDispScale.Value(), 150.0f);
    EXPECT_NEAR(w->zoom(), 1.5f, 1e-6f);
    click(bar->FBtnZoomOut, QPoint(10, 10));
    click(bar->FBtnZoomOut, QPoint(10, 10));
    EXPECT_NEAR(bar->NumDispScale.Value(), 200.0f / 3.0f, 1e-3f);

    // The scale label drags along the curve: from 100 % (the middle) a
    // quarter of the slider to the right.
    bar->NumDispScale.SetValue(100);
    dragLabel(bar->FLblDispScale, 25);
    // On the scale curve, a quarter of the slider to the right of 100 % gives 12.25 / 4.75, about
    // 2.579.
    const float free = bar->NumDispScale.Value() / 100.0f;
    EXPECT_NEAR(free, 12.25f / 4.75f, 1e-3f);
    // With Shift it stops at one of the window's steps.
    bar->NumDispScale.SetValue(100);
    keys->down.insert(VK_SHIFT);
    dragLabel(bar->FLblDispScale, 25);
    keys->down.erase(VK_SHIFT);
    // s is a zoom step when nextZoomStep from just below it returns s itself; the window gets that
    // same zoom.
    const double s = bar->NumDispScale.Value() / 100.0;
    EXPECT_NEAR(sliderCurves::nextZoomStep(s - 1e-4), s, 1e-4);
    EXPECT_NEAR(w->zoom(), float(s), 1e-4f);
    // The angle label with Shift: multiples of 15 degrees.
    keys->down.insert(VK_SHIFT);
    // Even a 7 pixel Shift drag of the angle label must land on a nonzero multiple of 15.
    dragLabel(bar->FLblDispRot, 7);
    keys->down.erase(VK_SHIFT);
    EXPECT_FLOAT_EQ(std::fmod(std::fabs(bar->NumDispRot.Value()), 15.0f), 0.0f) << bar->NumDispRot.Value();
    EXPECT_NE(bar->NumDispRot.Value(), 0.0f);
}

TEST_F(Navigator, OptionPanelRadiusLabelFollowsTheCurve)
{
    showView(pvOption, 240, 200);
    TNumMngr& r = tool->NumNibRadius;
    ASSERT_TRUE(tool->FOptions->FLblNibRadius->isVisible());
    // The radius starts at the curve's output for 0.5, and q0 reads back the input for the
    // position actually set.
    r.SetPosition(sliderCurves::nibRadiusOut(0.5f));
    const float q0 = sliderCurves::nibRadiusIn(r.GetPosition());
    dragLabel(tool->FOptions->FLblNibRadius, 20);
    // A 20 pixel drag moves the curve's input by 0.2, and the position becomes the curve's output
    // for that input.
    EXPECT_NEAR(r.GetPosition(), sliderCurves::nibRadiusOut(q0 + 0.2f), 1e-4f);
}

TEST(LoupeSettings, FromTheProfileAndBack)
{
    TPaletteProfileStore p;
    TLoupeControl l;
    // The profile stores magnification as a whole factor: 4 loads as 0.25, and LoupeCenter false
    // loads as no grid.
    p.LoupeMagnification = 4;
    p.LoupeCenter = false;
    navigatorPanel::loadLoupe(l, p);
    EXPECT_FLOAT_EQ(l.Magnification(), 0.25f);
    EXPECT_FALSE(l.Grid());
    p.LoupeMagnification = 0;
    navigatorPanel::loadLoupe(l, p);
    EXPECT_FLOAT_EQ(l.Magnification(), 0.5f) << "below 1 reads as an enlargement of 2";
    // Saving writes the reciprocal back, so 1/3 is stored as 3.
    l.SetMagnification(1.0f / 3.0f);
    navigatorPanel::saveLoupe(l, p);
    EXPECT_EQ(p.LoupeMagnification, 3);
    EXPECT_FALSE(p.LoupeCenter);
}

class LoupeStroking : public PanelTest {};

TEST_F(LoupeStroking, StaysPutWhileDrawingOnlyWhenAsked)
{
    TDrawWindow* w = openBound(200, 150, 1);
    ASSERT_TRUE(w);
    const int32_t was = appProfile().LoupeStroking;
    appProfile().LoupeStroking = 1;
    // With LoupeStroking at 1, an update flagged as drawing leaves the loupe at (10, 10); at 0 the
    // loupe follows to (50, 40). The profile value is restored afterwards.
    tool->UpdateLoupeView(w->paper(), 10, 10, false);
    tool->UpdateLoupeView(w->paper(), 50, 40, true);
    EXPECT_EQ(tool->FLoupeCenter, QPoint(10, 10));
    appProfile().LoupeStroking = 0;
    tool->UpdateLoupeView(w->paper(), 50, 40, true);
    EXPECT_EQ(tool->FLoupeCenter, QPoint(50, 40));
    appProfile().LoupeStroking = was;
}

}  // namespace
