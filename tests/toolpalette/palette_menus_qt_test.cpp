// The palette's dock views and their tab menus: the eleven views with their
// contents, menus and sizes, each view following what it shows; the set
// menus locked by a free transform; the option view's delete button; the
// navigator, loupe, layer and log menus; the wheel over a view; the two
// value dialogs; and a picture of the whole palette in its default layout.
// The gradient headers name a member "slots": they come before Qt's.
#include "brush/color_slot_group.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "brush/grad_mngr.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/swatch_mngr.h"
#include "controls/float_window.h"
#include "controls/graphic_trackbar.h"
#include "controls/loupe.h"
#include "controls/mask_list_view.h"
#include "controls/navigator_preview.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "docwindow/transform_window.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/virtual_keys.h"
#include "tests/toolpalette/panel_fixture.h"
#include "tests/toolpalette/popup_edit_input.h"
#include "toolpalette/brush_editor.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/layer_panel.h"
#include "toolpalette/mask_panel.h"
#include "toolpalette/palette_menus.h"
#include "toolpalette/palette_views.h"
#include "toolpalette/tool_options.h"
#include "toolpalette/value_dialogs.h"

namespace {

class Views : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        paletteProfile::install(&store);
        PanelTest::SetUp();
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        paletteProfile::install(nullptr);
    }
    // A menu as the user opens it.
    static void open(QMenu* m) { Q_EMIT m->aboutToShow(); }
    static void choose(QMenu* m, QAction* a)
    {
        open(m);
        a->trigger();
    }
    TPaletteMenus& menus() { return *tool->FMenus; }

    TPaletteProfileStore store;
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
};

TEST_F(Views, ElevenViewsWithTheirCaptionsMenusAndContents)
{
    struct Row {
        TPaletteView v;
        const char* caption;  // nullptr: the current tool's
        QMenu* menu;
        QWidget* content;  // a control the view holds
    };
    const Row rows[] = {
        {pvOption, nullptr, tool->PopOption, tool->FOptions},
        {pvNavigator, "ナビゲータ", tool->PopNavigator, tool->preview()},
        {pvInformation, "情報", nullptr, tool->FInfoPanel},
        {pvColor, "カラー", tool->FColorPanel->PopColor, tool->FColorPanel},
        {pvSwatch, "色見本", tool->PopSwatch, tool->FLstSwt},
        {pvPenMtd, "ブラシ集", tool->PopBrush, tool->FLstPenMtd},
        {pvLayer, "レイヤ", tool->PopLayer, tool->FLayerPanel},
        {pvMask, "マスク", tool->PopMask, tool->FMaskPanel},
        {pvEvent, "イベント", tool->PopLog, tool->FLstEvent},
        {pvLoupe, "ルーペ", tool->PopLoupe, tool->FLoupe},
        {pvZB5Option, "ストロークオプション", nullptr, tool->FZB5Options},
    };
    for (const Row& r : rows) {
        TCustomDockView* v = tool->view(r.v);
        SCOPED_TRACE(int(r.v));
        ASSERT_TRUE(dynamic_cast<TzBDockView*>(v));
        if (r.caption) EXPECT_EQ(v->Caption(), QString::fromUtf8(r.caption));
        EXPECT_EQ(v->PopupMenu(), r.menu);
        ASSERT_TRUE(r.content);
        EXPECT_TRUE(v->isAncestorOf(r.content));
    }
    // The brush list shows every level's brushes; the stroke options sit
    // within their limits.
    EXPECT_TRUE(tool->FLstPenMtd->FShowAll);
    EXPECT_EQ(tool->FZB5OptionView->minimumHeight(), 44);
    EXPECT_EQ(tool->FZB5OptionView->maximumHeight(), 144);

    // The event log's own view replaces the placeholder.
    QPointer<QWidget> placeholder = tool->FLstEvent;
    auto* log = new QWidget;
    tool->SetEventListView(log);
    EXPECT_TRUE(placeholder.isNull());
    EXPECT_TRUE(tool->FEventView->isAncestorOf(log));
    showView(pvEvent, 220, 120);
    EXPECT_EQ(log->size(), QSize(220, 120));
}

TEST_F(Views, EachViewFollowsItsSource)
{
    // Both lists over the brush set follow a brush added from the menu.
    const int32_t n = tool->FPenMtdMngr->Count();
    tool->FLstPenMtd->SelectItem(0, true);
    choose(tool->PopBrush, menus().Brush.Duplicate);
    EXPECT_EQ(tool->FLstPenMtd->GetItemCount(), n + 1);
    EXPECT_TRUE(tool->FPenMtdMngr->Modified());

    // The stroke options edit the level-5 brush and show its values.
    tool->selectToolDetail(tdPencil5);
    TPaintParam* A = tool->GetPaintParam();
    ASSERT_TRUE(A);
    TStrokeOptionPanel* z = tool->FZB5Options;
    showView(pvZB5Option, 210, 60);
    // The box shows the brush's curve setting and turns it over.
    const bool spline = A->FInterpolateType == itBSpline;
    EXPECT_EQ(z->CheckBSplineEnable->isChecked(), spline);
    for (const bool want : {!spline, spline}) {
        QTest::mouseClick(z->CheckBSplineEnable, Qt::LeftButton, {}, QPoint(7, 8));
        EXPECT_EQ(A->FInterpolateType == itBSpline, want);
        EXPECT_EQ(tool->FOptions->CheckBSplineEnable->isChecked(), want);
    }
    popuptest::typeInto(z->EdtSmoothLevel, QStringLiteral("7"));
    EXPECT_EQ(A->FSmoothLevel, 7);
    A->FSmoothLevel = 3;
    A->FInterpolateType = spline ? itLinear : itBSpline;
    tool->FOptions->LoadFrom(*A);
    EXPECT_EQ(z->EdtSmoothLevel->Text(), QStringLiteral("3"));
    EXPECT_EQ(z->CheckBSplineEnable->isChecked(), !spline);

    // The loupe: centred, at most 320 pixels either way (the view itself
    // is at most 320 high).
    showView(pvLoupe, 210, 210);
    const struct {
        QSize view;
        QRect loupe;
    } sizes[] = {{{400, 200}, {40, 0, 320, 200}}, {{500, 401}, {90, 0, 320, 320}}, {{211, 300}, {0, 0, 211, 300}}};
    for (const auto& s : sizes) {
        tool->FLoupeView->resize(s.view);
        EXPECT_EQ(tool->FLoupe->geometry(), s.loupe);
    }
}

TEST_F(Views, AFreeTransformOfASelectionLocksTheSetMenus)
{
    TDrawWindow* w = openBound(80, 60, 1);
    ASSERT_TRUE(w);
    auto anyEnabled = [](const TSetMenu& m) {
        for (QAction* a : m.menu->actions())
            if (a->isEnabled() && !a->isSeparator()) return true;
        return false;
    };
    for (TSetMenu* m : {&menus().Brush, &menus().PenNib, &menus().Swatch}) {
        open(m->menu);
        EXPECT_TRUE(anyEnabled(*m));
    }
    ASSERT_TRUE(w->paper()->eventSelectAll(w->flowImage(), w->paper()->ActiveLayer(), false));
    ASSERT_TRUE(drawTransform::transformSelect(*w));
    EXPECT_TRUE(tool->IsLocked());
    for (TSetMenu* m : {&menus().Brush, &menus().PenNib, &menus().Swatch}) {
        open(m->menu);
        EXPECT_FALSE(anyEnabled(*m));
    }
    drawTransform::transformEnd(*w, false);
    EXPECT_FALSE(tool->IsLocked());
}

TEST_F(Views, TheOptionMenuFollowsTheTool)
{
    TSetMenu& o = menus().Option;
    tool->selectToolDetail(tdGradient);
    open(tool->PopOption);
    EXPECT_EQ(o.New->text(), QStringLiteral("新規グラデーション(&N)..."));
    EXPECT_EQ(o.Open->text(), QStringLiteral("グラデーション集を置き換え(&O)..."));
    EXPECT_EQ(o.Duplicate->text(), QStringLiteral("グラデーションを複製(&D)"));

    // A selection tool: the menu is left as it was and its commands do nothing.
    tool->selectToolDetail(tdSelectRectangle);
    const int32_t grads = tool->FGradMngr->Count(), brushes = tool->FPenMtdMngr->Count();
    open(tool->PopOption);
    EXPECT_EQ(o.New->text(), QStringLiteral("新規グラデーション(&N)..."));
    o.Duplicate->trigger();
    o.New->trigger();
    EXPECT_EQ(tool->FGradMngr->Count(), grads);
    EXPECT_EQ(tool->FPenMtdMngr->Count(), brushes);

    tool->selectToolDetail(tdPencil5);
    open(tool->PopOption);
    EXPECT_EQ(o.Delete->text(), QStringLiteral("ブラシを削除(&R)..."));
    // The double-click item switches the lists' edit command and the profile.
    choose(tool->PopOption, menus().MenuOptDblClick);
    EXPECT_TRUE(store.OptionListDblClick);
    EXPECT_TRUE(tool->FDrpPenMtd->hasCommand(lvcEditDialog));
    EXPECT_TRUE(tool->FDrpGrad->hasCommand(lvcEditDialog));
    choose(tool->PopOption, menus().MenuOptDblClick);
    EXPECT_FALSE(store.OptionListDblClick);
    EXPECT_FALSE(tool->FDrpPenMtd->hasCommand(lvcEditDialog));
    // Read back with the settings, with the loupe's place while drawing.
    store.OptionListDblClick = true;
    store.LoupeStroking = 1;
    tool->ApplySettings();
    EXPECT_TRUE(tool->FDrpGrad->hasCommand(lvcEditDialog));
    EXPECT_EQ(tool->FLoupeStroking, 1);
}

TEST_F(Views, DeletingABrushAsksUnlessAltIsHeld)
{
    tool->selectToolDetail(tdPencil5);
    TPenMethodListView* L = tool->FDrpPenMtd;
    // A brush of the tool's own kind to spare.
    tool->FBtnToolNewClick();
    const int32_t n = L->GetItemCount();
    boxes->answer = platform::mrNo;
    tool->FBtnToolDelClick();
    EXPECT_EQ(L->GetItemCount(), n);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "選択されたブラシを削除してよろしいですか？");
    boxes->shown.clear();
    keys->down.insert(VK_MENU);
    tool->FBtnToolDelClick();
    keys->down.clear();
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_EQ(L->GetItemCount(), n - 1);
}

TEST_F(Views, NavigatorSizeLimit)
{
    TPaletteMenus& m = menus();
    TPreviewControl* p = tool->preview();
    QMenu* pop = tool->PopNavigator;
    p->SetUseForce(false);
    choose(pop, m.MenuNavigatorSizes[1]);
    EXPECT_TRUE(p->UseForce());
    EXPECT_EQ(p->ForceSize(), QSize(64, 64));
    // Turning the preview leaves the limit alone.
    const bool turn = p->FCounterRotate;
    choose(pop, m.MenuNavigatorConterRot);
    EXPECT_EQ(p->FCounterRotate, !turn);
    EXPECT_TRUE(p->UseForce());
    EXPECT_EQ(p->ForceSize(), QSize(64, 64));
    open(pop);
    EXPECT_TRUE(m.MenuNavigatorSizes[1]->isChecked());
    EXPECT_FALSE(m.MenuNavigatorCustom->isChecked());
    EXPECT_FALSE(m.MenuNavigatorFree->isChecked());

    // The custom size: cancelled keeps the limit on at its size; OK takes
    // the values rounded.
    const auto oldRun = DlgForce::runModal;
    DlgForce::runModal = [](TFormForce&) { return int(mrCancel); };
    choose(pop, m.MenuNavigatorCustom);
    EXPECT_TRUE(p->UseForce());
    EXPECT_EQ(p->ForceSize(), QSize(64, 64));
    DlgForce::runModal = [](TFormForce& f) {
        EXPECT_EQ(f.NumWidth.Value(), 64.0f);
        f.NumWidth.SetValue(100.5f);
        f.NumHeight.SetValue(40.2f);
        // The sliders follow the values and the values the sliders.
        EXPECT_FLOAT_EQ(f.TrkWidth->GetPosition(), f.NumWidth.GetPosition());
        f.TrkHeight->SetPosition(1.0f);
        EXPECT_EQ(f.NumHeight.Value(), 256.0f);
        f.NumHeight.SetValue(999);
        return int(mrOK);
    };
    choose(pop, m.MenuNavigatorCustom);
    DlgForce::runModal = oldRun;
    EXPECT_EQ(p->ForceSize(), QSize(101, 256));
    open(pop);
    EXPECT_TRUE(m.MenuNavigatorCustom->isChecked());
    for (QAction* a : m.MenuNavigatorSizes) EXPECT_FALSE(a->isChecked());
    choose(pop, m.MenuNavigatorFree);
    EXPECT_FALSE(p->UseForce());
}

TEST_F(Views, LoupeMenu)
{
    TPaletteMenus& m = menus();
    TLoupeControl* l = tool->FLoupe;
    choose(tool->PopLoupe, m.MenuLoupeScales[2]);
    EXPECT_FLOAT_EQ(l->Magnification(), 0.25f);
    open(tool->PopLoupe);
    EXPECT_TRUE(m.MenuLoupeScales[2]->isChecked());
    // A magnification of none of the four checks none of them.
    l->SetMagnification(0.75f);
    open(tool->PopLoupe);
    for (QAction* a : m.MenuLoupeScales) EXPECT_FALSE(a->isChecked());
    const bool grid = l->Grid();
    choose(tool->PopLoupe, m.MenuLoupeC);
    EXPECT_EQ(l->Grid(), !grid);
    store.LoupeStroking = 0;
    choose(tool->PopLoupe, m.MenuLoupeF);
    EXPECT_EQ(store.LoupeStroking, 1);
    EXPECT_EQ(tool->FLoupeStroking, 1);
    open(tool->PopLoupe);
    EXPECT_TRUE(m.MenuLoupeF->isChecked());
    choose(tool->PopLoupe, m.MenuLoupeF);
    EXPECT_EQ(store.LoupeStroking, 0);
}

TEST_F(Views, LayerMaskAndLogMenus)
{
    TPaletteMenus& m = menus();
    // Without a document the layer commands are off; the display types work.
    open(tool->PopLayer);
    EXPECT_FALSE(m.MenuLayerArrange->isEnabled());
    choose(tool->PopLayer, m.LayerDisp[3]);
    EXPECT_EQ(tool->FLayerPanel->FLstLyr->FType, lvListL);
    choose(tool->PopMask, m.MaskDisp[1]);
    EXPECT_EQ(tool->FMaskPanel->FLstMask->FType, lvIconS);
    open(tool->PopMask);
    EXPECT_TRUE(m.MaskDisp[1]->isChecked());

    // With one, the main window's commands fill the sub-menus.
    QAction dup(QStringLiteral("dup")), vis(QStringLiteral("vis"));
    tool->Host.findAction = [&](const char* n) -> QAction* {
        if (std::string(n) == "ActLyrDup") return &dup;
        if (std::string(n) == "ActViewCurLyr") return &vis;
        return nullptr;
    };
    ASSERT_TRUE(openBound(40, 30, 2));
    open(tool->PopLayer);
    EXPECT_TRUE(m.MenuLayerArrange->isEnabled());
    EXPECT_TRUE(m.MenuLayerVisible->isEnabled());
    EXPECT_EQ(m.MenuLayerArrange->actions(), QList<QAction*>{&dup});
    EXPECT_EQ(m.MenuLayerVisible->actions(), QList<QAction*>{&vis});
    open(tool->PopLayer);
    EXPECT_EQ(m.MenuLayerArrange->actions().size(), 1);
    tool->Host.findAction = nullptr;
    open(tool->PopLayer);

    // The log: nothing to do without its view; with it, clear and capacity.
    tool->EventLog = {};
    open(tool->PopLog);
    EXPECT_FALSE(m.MenuClearLog->isEnabled());
    EXPECT_FALSE(m.MenuLogCapacity->isEnabled());
    int lines = 3, capacity = 10;
    tool->EventLog.count = [&] { return lines; };
    tool->EventLog.clear = [&] { lines = 0; };
    tool->EventLog.capacity = [&] { return capacity; };
    tool->EventLog.setCapacity = [&](int c) { return capacity = c; };
    choose(tool->PopLog, m.MenuClearLog);
    EXPECT_EQ(lines, 0);
    open(tool->PopLog);
    EXPECT_FALSE(m.MenuClearLog->isEnabled());
    const auto oldRun = DlgLogCount::runModal;
    DlgLogCount::runModal = [](TFormLogCount& f) {
        EXPECT_EQ(f.NumValue.Value(), 10.0f);
        f.NumValue.SetValue(70);  // held to 50
        return int(mrOK);
    };
    choose(tool->PopLog, m.MenuLogCapacity);
    EXPECT_EQ(capacity, 50);
    EXPECT_EQ(store.EventCapacity, 50);
    DlgLogCount::runModal = [](TFormLogCount& f) {
        f.NumValue.SetValue(20.5f);
        return int(mrCancel);
    };
    choose(tool->PopLog, m.MenuLogCapacity);
    DlgLogCount::runModal = oldRun;
    EXPECT_EQ(capacity, 50);
    // The dialog rounds halves up.
    int count = 0;
    DlgLogCount::runModal = [](TFormLogCount& f) {
        f.NumValue.SetValue(20.5f);
        return int(mrOK);
    };
    EXPECT_TRUE(DlgLogCount::execLogCount(count));
    DlgLogCount::runModal = oldRun;
    EXPECT_EQ(count, 21);
}

// The brush list panel: a double click on a brush opens the brush editor
// for it, Ctrl+click deletes it, but never the last brush of its kind.
TEST_F(Views, TheBrushListEditsOnDoubleClickAndDeletesOnCtrlClick)
{
    auto* v = static_cast<TzBDockView*>(tool->view(pvPenMtd));
    TPenMethodListView* L = tool->FLstPenMtd;
    tool->InitFirstTime();
    v->Manager()->SetActiveIndex(v->Manager()->IndexOf(v));
    v->resize(210, 200);
    L->SetDisplayType(lvListS);
    QApplication::processEvents();
    CPenMethodMngr& set = *L->Manager();
    const auto centreOf = [&](int32_t i) {
        L->UpdateScrollBar(i);
        TRectL r{};
        L->GetItemRect(i, r);
        return QPoint(L->FInnerRect.left + (r.left + r.right) / 2, L->FInnerRect.top + (r.top + r.bottom) / 2);
    };

    // A second brush of the first one's kind, which may go.
    const int32_t spare = set.appendMethodDup(set.getObj(0));
    L->UpdateDisplayPosition(true);
    ASSERT_TRUE(L->CanDeleteItem(spare));
    const auto oldRun = DlgBrush::runModal;
    std::u16string edited;
    DlgBrush::runModal = [&](TFormBrushEditor&) {
        edited = set.getCurObj()->Name();
        return int(mrCancel);
    };
    const QPoint at = centreOf(spare);
    ASSERT_EQ(L->GetItemIndexAt(at.x(), at.y()), spare);
    QTest::mouseClick(L, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(L, Qt::LeftButton, Qt::NoModifier, at);
    DlgBrush::runModal = oldRun;
    EXPECT_EQ(edited, set.getObj(spare)->Name()) << "the editor opened on the brush clicked";

    const int32_t n = set.Count();
    const CPenMethodObj* gone = set.getObj(spare);
    QTest::mouseClick(L, Qt::LeftButton, Qt::ControlModifier, centreOf(spare));
    EXPECT_EQ(set.Count(), n - 1);
    for (int32_t b = 0; b < set.Count(); ++b) EXPECT_NE(set.getObj(b), gone);

    // The only brush of its kind stays.
    int32_t only = -1;
    for (int32_t b = 0; b < set.Count() && only < 0; ++b)
        if (!L->CanDeleteItem(b)) only = b;
    ASSERT_GE(only, 0);
    QTest::mouseClick(L, Qt::LeftButton, Qt::ControlModifier, centreOf(only));
    EXPECT_EQ(set.Count(), n - 1);
}

TEST_F(Views, TheWheelScrollsTheListUnderThePointer)
{
    auto* v = static_cast<TzBDockView*>(tool->view(pvPenMtd));
    TPenMethodListView* L = tool->FLstPenMtd;
    L->SetDisplayType(lvListL);
    tool->InitFirstTime();
    v->Manager()->SetActiveIndex(v->Manager()->IndexOf(v));
    v->resize(210, 60);
    QApplication::processEvents();
    ASSERT_GT(L->GetScrollMax(), 0);
    const QPoint over = L->mapToGlobal(L->rect().center());
    auto wheel = [&] {
        QWheelEvent e(QPointF(), QPointF(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        return tool->PalMngr()->Performs(&e);
    };
    const int32_t before = L->GetScrollPos();
    EXPECT_TRUE(wheel());
    EXPECT_GT(L->GetScrollPos(), before);
    // A collapsed pane's view takes no wheel.
    const int32_t at = L->GetScrollPos();
    v->Manager()->SetCollapsed(true);
    QWheelEvent e(QPointF(), QPointF(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    EXPECT_FALSE(v->WheelTurned(&e));
    EXPECT_EQ(L->GetScrollPos(), at);
}

TEST_F(Views, ViewParamsOutAndIn)
{
    tool->InitFirstTime();
    auto* v = static_cast<TzBDockView*>(tool->view(pvSwatch));
    zBType::TDockFloatViewParam p{};
    v->StoreViewParam(p);
    TDockFloatForm* f = v->GetFloatForm();
    ASSERT_TRUE(f);
    EXPECT_EQ(p.ParentForm, tool->PalMngr()->IndexOf(f));
    EXPECT_EQ(p.ParentPane, f->IndexOf(v->Manager()));
    EXPECT_EQ(p.ViewIndex, v->Manager()->IndexOf(v));
    EXPECT_EQ(p.Visible, 1);
    EXPECT_EQ(QSize(p.Width, p.Height), v->size());

    const QPoint at = v->pos();
    v->ApplyViewParam({0, 0, 0, 0, 250, 130});
    EXPECT_EQ(v->pos(), at);
    EXPECT_EQ(v->size(), QSize(250, 130));
    EXPECT_FALSE(v->Display());
    v->ResetSize();
    EXPECT_EQ(v->size(), v->minimumSize());
}

// The colour view's tab menu opens from its drop arrow, as every other
// view's does, not only from a right click inside the panel.
TEST_F(Views, TheColourTabsArrowOpensTheColourMenu)
{
    tool->Host.documentArea = [] { return QRect(0, 0, 700, 760); };
    tool->InitFirstTime();
    TCustomDockView* v = tool->FColorView;
    TDockViewManager* pane = v->Manager();
    ASSERT_TRUE(pane);
    pane->SetActiveIndex(pane->IndexOf(v));
    QApplication::processEvents();
    ASSERT_TRUE(pane->isVisible());
    QWidget* opened = nullptr;
    QTimer::singleShot(0, [&] {
        opened = QApplication::activePopupWidget();
        if (opened) opened->close();
    });
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, pane->ArrowRect().center());
    EXPECT_EQ(opened, tool->FColorPanel->PopColor);
    EXPECT_FALSE(tool->FColorPanel->PopColor->actions().isEmpty());
}

TEST_F(Views, ThePaletteInItsDefaultLayout)
{
    TDrawWindow* w = openBound(160, 120, 3);
    ASSERT_TRUE(w);
    const QImage shot = defaultLayoutShot(QRect(0, 0, 700, 760));
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral("screenshots/palette_full.png")));
    // The panes' other tabs: the swatches and the brush set.
    saveSwatchAndBrushPanes(QStringLiteral("screenshots/palette_swatches.png"),
                            QStringLiteral("screenshots/palette_brushes.png"));
    for (int k = 0; k < pvCount; ++k) EXPECT_TRUE(tool->view(TPaletteView(k))->GetFloatForm()) << k;
}

}  // namespace
