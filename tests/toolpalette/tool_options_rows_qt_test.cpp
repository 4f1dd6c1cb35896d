// The option panel's gradient row, driven with real clicks and typing: the
// gradient attributes reach the gradient the tool draws with.
#include "brush/grad_mngr.h"

#include "tests/toolpalette/tool_options_fixture.h"


namespace {

using optionstest::ToolOptions;

TEST_F(ToolOptions, TheGradientRowSetsTheGradientsAttributes)
{
    tool().selectToolDetail(tdGradient);
    QApplication::processEvents();
    TToolOptionPanel& p = *panel();
    CGradMngr* set = TToolOptionPanel::gradientSet();
    ASSERT_TRUE(set);
    ASSERT_TRUE(set->getCurGrad());
    for (QWidget* w : {p.FPrevGrad, static_cast<QWidget*>(p.FBtnGradLine), static_cast<QWidget*>(p.FBtnGradInf),
                       static_cast<QWidget*>(p.EdtGradRep), static_cast<QWidget*>(p.EdtOptDens)})
        EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(p.FDrpPenMtd->isVisible());
    EXPECT_EQ(p.EdtToolName->text().toStdString(), set->getCurGrad()->crsg->name) << "the gradient's name";

    // Common attributes: the gradient draws with them and the set keeps them.
    press(p.FBtnGradRad, QPoint(8, 8));
    EXPECT_TRUE(p.FBtnGradRad->GetDown());
    EXPECT_FALSE(p.FBtnGradLine->GetDown()) << "one radio group";
    type(p.EdtGradRep, QStringLiteral("3"));
    press(p.FBtnGradRet, QPoint(8, 8));
    evBrush::SGradAttr drawn{};
    set->getCurGradAttr(drawn);
    EXPECT_EQ(drawn.gradType, gtRot);
    EXPECT_EQ(drawn.gradRepCnt, 3);
    EXPECT_EQ(drawn.gradMap, gmReturn);
    EXPECT_EQ(set->getCommonAttr().gradType, gtRot);
    // Endless repetition; a press on the pressed radio button keeps it down.
    press(p.FBtnGradInf, QPoint(8, 8));
    press(p.FBtnGradRad, QPoint(8, 8));
    set->getCurGradAttr(drawn);
    EXPECT_EQ(drawn.gradRep, grEndless);
    EXPECT_EQ(drawn.gradType, gtRot);
    shot("toolpalette_options_gradient.png");

    // Attributes of its own stay with the gradient, not the common ones.
    press(p.FBtnGradRemind, QPoint(8, 8));
    press(p.FBtnGradCir, QPoint(8, 8));
    set->getCurGradAttr(drawn);
    EXPECT_EQ(drawn.gradType, gtGrade);
    EXPECT_TRUE(drawn.enbAttr);
    EXPECT_EQ(set->getCommonAttr().gradType, gtRot);

    // The strip's drop button opens the gradient list's own pop-up: a
    // gradient clicked is the tool's at once, the pop-up's strip and the
    // palette's check-drop list follow; Esc gives back the one from before.
    const int32_t before = set->getCurIndex();
    ASSERT_GE(set->Count(), 2);
    const int32_t other = before == 0 ? 1 : 0;
    TGradientListView& strip = *p.FDrpGrad;
    EXPECT_EQ(strip.FType, lvDropMulti);
    EXPECT_EQ(tool().FDrpGrad, &strip);
    press(&strip, QPoint(strip.width() - 6, strip.height() / 2));
    auto* pop = qobject_cast<TPresetPopupForm*>(strip.FPopupForm.data());
    ASSERT_TRUE(pop);
    TzBListView* list = pop->ListView();
    TRectL r{};
    list->GetItemRect(other, r);
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    QApplication::processEvents();
    EXPECT_EQ(set->getCurIndex(), other);
    EXPECT_EQ(p.EdtToolName->text().toStdString(), set->getCurGrad()->crsg->name);
    EXPECT_EQ(strip.GetSelectIndex(), other);
    EXPECT_EQ(tool().FChkGrad->GetSelectIndex(), other);
    EXPECT_EQ(pop->FBtnGradRemind->GetDown(), p.FBtnGradRemind->GetDown()) << "the pop-up's strip reads the gradient";
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(pop, &esc);
    QApplication::processEvents();
    EXPECT_FALSE(strip.FPopupForm);
    EXPECT_EQ(set->getCurIndex(), before);
    EXPECT_EQ(strip.GetSelectIndex(), before);

    // The row shows the attributes again after another tool.
    tool().selectToolDetail(tdPencil5);
    tool().selectToolDetail(tdGradient);
    QApplication::processEvents();
    EXPECT_TRUE(p.FBtnGradCir->GetDown());
    EXPECT_TRUE(p.FBtnGradRemind->GetDown());
    EXPECT_EQ(p.NumGradRep.Value(), 3.0f);
}

}  // namespace
