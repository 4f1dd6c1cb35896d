// The gradient map dialog: a gradient picked in its list with a click and
// the reverse box ticked give one recorded event, one undo step and the
// kernel's pixels with that gradient; the palette's current gradient is
// back as before afterwards; Cancel changes and records nothing.
#include "tests/filters/dialogs/filter_dialog_fixture.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>

#include "brush/grad_mngr.h"
#include "controls/preset_lists.h"
#include "filters/dialogs/gradient_map_dialog.h"

namespace {

using namespace filtertest;

// A main window with a gradient set: the built-in gradients, the first current.
struct GradientMain : FilterMain {
    GradientMain()
    {
        set.makeDefault();
        set.setCurGrad(0);
    }
    IGradMngr* getGradMngr() override { return &set; }
    CGradMngr set{false};
};

void clickItem(TGradientListView* l, int index)
{
    TRectL r{};
    l->GetItemRect(index, r);
    QTest::mouseClick(l, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

TEST_F(FilterDialogs, GradientMapTakesTheChosenGradientAndLeavesThePalettesCurrentOne)
{
    GradientMain gm;
    ASSERT_GE(gm.set.Count(), 3);
    paperServices::paperEnv().main = &gm;
    const Grid in = pattern(40, 30, true);
    auto r = rig(40, 30, in);
    const uint32_t from = r.paper->eventMngr->curLength;
    const int32_t undos = r.paper->undoMngrEx->getUndoCnt();

    // Cancel after choosing: nothing changed, nothing recorded, the set as it was.
    driveWith(thenCancel([](QDialog* d) {
        auto* f = as<TFormGradientMap4>(d);
        ASSERT_TRUE(f->FDrpGrad);
        clickItem(f->FDrpGrad, 2);
        EXPECT_EQ(f->FCurParam.crsg, f->FDrpGrad->Manager()->getGrad(2)->crsg.get());
    }));
    EXPECT_FALSE(flt4::execFilterGradateMap(*r.paper, r.flow.get(), 0, false));
    EXPECT_EQ(layerOf(r), in);
    EXPECT_TRUE(commandsFrom(*r.paper->eventMngr, from).empty());
    EXPECT_EQ(r.paper->undoMngrEx->getUndoCnt(), undos);
    EXPECT_EQ(gm.set.getCurIndex(), 0);
    EXPECT_FALSE(flt4::canRepeatFilter());

    // OK with the third gradient, reversed.
    driveWith(thenOK([](QDialog* d) {
        auto* f = as<TFormGradientMap4>(d);
        EXPECT_FALSE(f->ChkR->isChecked());
        clickItem(f->FDrpGrad, 2);
        QTest::mouseClick(f->ChkR, Qt::LeftButton, {}, QPoint(6, f->ChkR->height() / 2));
        shoot(d, "gradient_map");
    }));
    ASSERT_TRUE(flt4::execFilterGradateMap(*r.paper, r.flow.get(), 0, false));
    EXPECT_EQ(gm.set.getCurIndex(), 0) << "the palette's gradient is left as it was";
    const auto cmds = commandsFrom(*r.paper->eventMngr, from);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].code, 54);
    EXPECT_EQ(r.paper->undoMngrEx->getUndoCnt(), undos + 1);
    EXPECT_TRUE(fltLast::last().gradientMap.reverse);

    // The kernel's pixels with that gradient.
    auto k = rig(40, 30, in);
    sFltObjGradientMap rec;
    fltObj::initFltObjGradientMap(rec);
    rec.crsg = gm.set.getGrad(2)->crsg.get();
    rec.reverse = true;
    rec.protect = false;
    ASSERT_TRUE(run(k, Filters4::gradientMap, &rec, kFltObjGradientMapLen));
    EXPECT_EQ(layerOf(r), layerOf(k));
    EXPECT_NE(layerOf(r), in);

    // The next open shows the kept reverse flag.
    driveWith(thenCancel([](QDialog* d) { EXPECT_TRUE(as<TFormGradientMap4>(d)->ChkR->isChecked()); }));
    EXPECT_FALSE(flt4::execFilterGradateMap(*r.paper, r.flow.get(), 0, false));
}

TEST_F(FilterDialogs, GradientMapMenuSwitchesTheListsStyle)
{
    GradientMain gm;
    paperServices::paperEnv().main = &gm;
    auto r = rig(8, 4, pattern(8, 4, true));
    driveWith(thenCancel([](QDialog* d) {
        auto* f = as<TFormGradientMap4>(d);
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(300, 200), d->mapToGlobal(QPoint(300, 200)));
        QApplication::sendEvent(d, &ev);
        ASSERT_TRUE(f->PopMenu->isVisible());
        const QList<QAction*> items = f->PopMenu->actions();
        ASSERT_EQ(items.size(), 7);
        EXPECT_TRUE(items[2]->isChecked()) << "the list's style is ticked";
        QTest::mouseClick(f->PopMenu, Qt::LeftButton, {}, f->PopMenu->actionGeometry(items[4]).center());
        EXPECT_EQ(f->FDrpGrad->FType, lvIconS);
    }));
    EXPECT_FALSE(flt4::execFilterGradateMap(*r.paper, r.flow.get(), 0, false));
}

TEST_F(FilterDialogs, GradientMapWithoutAGradientSetUsesThePalettesGradient)
{
    // No set to list: the dialog maps with the palette's current gradient.
    const Grid in = pattern(8, 4, true);
    auto r = rig(8, 4, in);
    driveWith(thenOK([](QDialog* d) { EXPECT_FALSE(as<TFormGradientMap4>(d)->FDrpGrad); }));
    ASSERT_TRUE(flt4::execFilterGradateMap(*r.paper, r.flow.get(), 0, false));
    auto k = rig(8, 4, in);
    sFltObjGradientMap rec;
    fltObj::initFltObjGradientMap(rec);
    rec.crsg = &filterPalette.group;
    rec.protect = false;
    ASSERT_TRUE(run(k, Filters4::gradientMap, &rec, kFltObjGradientMapLen));
    EXPECT_EQ(layerOf(r), layerOf(k));
}

}  // namespace
