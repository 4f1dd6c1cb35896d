// The palette's transform panel: shown while a free transform runs, its
// anchor limits from the paper, typed values moving the transform (the
// aspect lock, a zero width), drags reported back without echo, and the
// apply and cancel buttons.
#include <QDir>
#include <QPushButton>

#include "controls/num_controls.h"
#include "docwindow/select_transform.h"
#include "docwindow/transform_window.h"
#include "tests/docwindow/typing.h"
#include "tests/toolpalette/popup_edit_input.h"
#include "tests/toolpalette/panel_fixture.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/transform_panel.h"

namespace {

using namespace paneltest;

class TransformPanel : public PanelTest {
protected:
    // The window's stream replays the same on a paper that can transform.
    void expectTransformReplays(TDrawWindow* w)
    {
        std::string why;
        EXPECT_TRUE(dwtest::replaysTheSame(w, why, [](TPaper& p) { return new TFreeTransform(p, nullptr); })) << why;
    }
    TDrawWindow* openDrawn()
    {
        // A filled box on the upper of two layers, recorded.
        TDrawWindow* w = openBound(81, 60, 2);
        if (!w) return nullptr;
        EXPECT_TRUE(w->paper()->eventFillRect(w->flowImage(), 1, sFPos{10, 8}, sFPos{40, 30}, true, true));
        w->UpdateAll();
        return w;
    }
    TTransformPanel& panel() { return *tool->FTransformPanel; }
};

TEST_F(TransformPanel, TypedValuesMoveTheTransformAndButtonsEndIt)
{
    TDrawWindow* w = openDrawn();
    ASSERT_NE(w, nullptr);
    TTransformPanel& tp = panel();
    EXPECT_FALSE(tp.isVisibleTo(tool->FOptionView));
    ASSERT_TRUE(drawTransform::transformLayer(*w));
    TFreeTransform* t = drawTransform::transformOf(*w);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(tp.isVisibleTo(tool->FOptionView));
    // Anchor limits: half the side below 0 to side and a half (halves toward zero).
    EXPECT_EQ(tp.NumOptDatXRange.ValueMin(), -40);
    EXPECT_EQ(tp.NumOptDatXRange.ValueMax(), 121);
    EXPECT_EQ(tp.NumOptDatYRange.ValueMin(), -30);
    EXPECT_EQ(tp.NumOptDatYRange.ValueMax(), 90);
    // The anchor shown is the transform's own.
    EXPECT_FLOAT_EQ(tp.NumOptDatXRange.Value(), t->getMarkerPoints(8).x);
    EXPECT_EQ(tp.NumOptScaleWRange.Value(), 100);

    // At the option view's first-start size every row and both buttons lie
    // whole inside the view; the two shear rows never show.
    TCustomDockView* view = showView(pvOption, tool->FOptionView->minimumWidth(), tool->FOptionView->minimumHeight());
    const QRect shearRows(0, tp.Edits[5]->y(), tp.width(), tp.Edits[6]->geometry().bottom() - tp.Edits[5]->y() + 1);
    int shown = 0;
    for (QWidget* c : tp.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect r(c->mapTo(view, QPoint(0, 0)), c->size());
        EXPECT_TRUE(view->rect().contains(r)) << c->metaObject()->className() << " at " << r.y() << "+" << r.height()
                                              << " outside " << view->height();
        const bool shear = shearRows.contains(c->geometry().center());
        EXPECT_EQ(c->isVisibleTo(view), !shear) << c->metaObject()->className() << " at " << r.y();
        shown += c->isVisibleTo(view);
    }
    EXPECT_EQ(shown, 5 * 3 + 3) << "five rows of name, edit and unit, the lock and the two buttons";
    EXPECT_EQ(tp.Edits.size(), 7u);

    // With the aspect lock down, 50 typed as the width scales both ways.
    QTest::mouseClick(tp.FBtnScaleFix, Qt::LeftButton);
    ASSERT_TRUE(tp.FBtnScaleFix->isChecked());
    popuptest::typeInto(tp.Edits[2], QStringLiteral("50"));
    EXPECT_EQ(tp.NumOptScaleHRange.Value(), 50);
    EXPECT_FLOAT_EQ(t->FScaleW, 50);
    EXPECT_FLOAT_EQ(t->FScaleH, 50);
    EXPECT_TRUE(t->FModify);
    // A width of 0 becomes 0.1.
    QTest::mouseClick(tp.FBtnScaleFix, Qt::LeftButton);
    popuptest::typeInto(tp.Edits[2], QStringLiteral("0"));
    EXPECT_FLOAT_EQ(tp.NumOptScaleWRange.Value(), 0.1f);
    EXPECT_FLOAT_EQ(t->FScaleW, 0.1f);
    EXPECT_FLOAT_EQ(t->FScaleH, 50);
    popuptest::typeInto(tp.Edits[2], QStringLiteral("80"));
    // A rotation typed in degrees reaches the transform in radians.
    popuptest::typeInto(tp.Edits[4], QStringLiteral("30"));
    EXPECT_NEAR(t->FLastOptAngle, 30 * 3.14159265f / 180, 1e-5);
    // Shear, horizontally (its row hidden, the value still moves the transform).
    tp.NumOptShrHRange.SetValue(10);
    EXPECT_NEAR(t->FDistortionH, 10 * 3.14159265f / 180, 1e-5);
    EXPECT_EQ(t->FDistortionV, 0);
    QDir().mkpath(QStringLiteral("screenshots"));
    tool->FOptionView->grab().save(QStringLiteral("screenshots/transform_panel.png"));

    // The transform's own report shows without going back to it.
    const float scaleW = t->FScaleW;
    drawTransform::transformPanel()->setTransScale(*w, 120, 130);
    EXPECT_EQ(tp.NumOptScaleWRange.Value(), 120);
    EXPECT_EQ(t->FScaleW, scaleW);

    const uint32_t u0 = units(w);
    QTest::mouseClick(tp.BtnTransformApply, Qt::LeftButton);
    EXPECT_FALSE(drawTransform::isFreeTransform(*w));
    EXPECT_EQ(units(w), u0 + 1);
    EXPECT_FALSE(tp.isVisibleTo(tool->FOptionView));

    // Cancel leaves nothing.
    ASSERT_TRUE(drawTransform::transformLayer(*w));
    popuptest::typeInto(panel().Edits[2], QStringLiteral("60"));
    QTest::mouseClick(panel().BtnTransformCancel, Qt::LeftButton);
    EXPECT_FALSE(drawTransform::isFreeTransform(*w));
    EXPECT_EQ(units(w), u0 + 1);
    expectTransformReplays(w);
}

TEST_F(TransformPanel, EachTypedValueAppliesAsOneEventThatReplays)
{
    struct Typed { int edit; const char* text; };
    const std::vector<std::vector<Typed>> cases = {
        {{2, "50"}}, {{3, "150"}}, {{4, "30"}}, {{0, "20"}, {4, "45"}}};  // the shear rows do not show
    for (const auto& c : cases) {
        TDrawWindow* w = openDrawn();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(drawTransform::transformLayer(*w));
        showView(pvOption, tool->FOptionView->minimumWidth(), tool->FOptionView->minimumHeight());
        const uint32_t u0 = units(w);
        for (const Typed& t : c) popuptest::typeInto(panel().Edits[size_t(t.edit)], QString::fromUtf8(t.text));
        QTest::mouseClick(panel().BtnTransformApply, Qt::LeftButton);
        EXPECT_EQ(units(w), u0 + 1) << c.front().edit;
        SCOPED_TRACE(c.front().edit);
        expectTransformReplays(w);
    }
}

}  // namespace
