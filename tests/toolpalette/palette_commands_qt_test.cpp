// The palette's buttons, keys, labels and menus as a user reaches them in the
// main window: the option view's new, delete and key-move buttons, the
// bracket keys with Ctrl and Alt, the palette during a free transform, the
// brush outline's size, double clicks on the value labels, the layer and
// mask tab menus, the navigator's rotation and the lists' edit command.
#include "tests/toolpalette/tool_options_fixture.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "brush/pen_method.h"
#include "docwindow/draw_canvas.h"
#include "controls/color_cell.h"
#include "controls/color_pickers.h"
#include "controls/layer_list_view.h"
#include "controls/num_controls.h"
#include "controls/mask_list_view.h"
#include "controls/navigator_preview.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "platform/key_state.h"
#include "recording/event_mngr.h"
#include "platform/virtual_keys.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/main_commands.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/layer_panel.h"
#include "toolpalette/mask_panel.h"
#include "toolpalette/navigator_panel.h"
#include "toolpalette/palette_menus.h"
#include "toolpalette/transform_panel.h"
#include "docwindow/select_transform.h"
#include "docwindow/transform_window.h"

namespace {

using optionstest::ToolOptions;

QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

struct PaletteCommands : ToolOptions {
    // A main window command as the user reaches it: back in the document
    // window (a value's pop-up makes the palette the active window), after
    // the idle update has set the command's state.
    QAction* act(const char* name) const
    {
        if (QApplication::activeWindow() != m.get()) QApplication::setActiveWindow(m.get());
        m->updateCommands();
        return m->commands().find(name);
    }
    TPaper& paper() const { return *dw->paper(); }
    TLayerListView& layers() { return *tool().FLayerPanel->FLstLyr; }
    // A menu as the user opens it, then one of its items.
    static void open(QMenu* menu) { Q_EMIT menu->aboutToShow(); }
    static void mouse(QWidget* w, QEvent::Type t, Qt::MouseButton b, QPoint p, Qt::MouseButtons held)
    {
        QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // The title of the modal dialog the action brings up (closed at once).
    static QString dialogOf(const std::function<void()>& action)
    {
        QString title;
        QTimer::singleShot(0, [&title] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                title = d->windowTitle();
                d->reject();
            }
        });
        action();
        return title;
    }
};

TEST_F(PaletteCommands, NewAndDeleteToolButtonsWorkOnTheBrushOrTheGradient)
{
    TItemButton* add = panel()->FBtnToolNew;
    TItemButton* del = panel()->FBtnToolDel;
    EXPECT_EQ(add->toolTip(), str(zbStr::S_TPO_NEW_HINT));
    EXPECT_EQ(del->toolTip(), str(zbStr::S_TPO_DEL_HINT));
    ASSERT_TRUE(add->isVisible());
    TzBListView* brushes = tool().FDrpPenMtd;
    const int32_t n = brushes->GetItemCount();
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(brushes->GetItemCount(), n + 1);

    // Delete asks first: No keeps the brush, Yes deletes it.
    boxes->answer = platform::mrNo;
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(brushes->GetItemCount(), n + 1);
    ASSERT_FALSE(boxes->shown.empty());
    EXPECT_EQ(QString::fromStdString(boxes->shown.back().text), QStringLiteral("選択されたブラシを削除してよろしいですか？"));
    boxes->answer = platform::mrYes;
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(brushes->GetItemCount(), n);

    // The gradient tool's buttons work on the gradients; an old engine's
    // pencil has neither.
    tool().selectToolDetail(tdGradient);
    TzBListView* grads = tool().FChkGrad;
    const int32_t g = grads->GetItemCount();
    ASSERT_TRUE(add->isVisible());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(grads->GetItemCount(), g + 1);
    EXPECT_EQ(brushes->GetItemCount(), n);
    tool().selectToolDetail(tdPencil1);
    EXPECT_FALSE(add->isVisible());
    EXPECT_FALSE(del->isVisible());
}

TEST_F(PaletteCommands, CtrlBracketsMoveTheLayerAltBracketsSelectTheVisibleOnes)
{
    // Four layers, the bottom one selected; the third hidden.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(tool().FLayerPanel->FBtnLyrNew, Qt::LeftButton);
    ASSERT_EQ(paper().getLayerCount(), 4);
    const auto nameAt = [this](int i) { return paper().getLayerData(i)->uniqueID; };
    const int32_t bottom = nameAt(0);
    layers().SelectItem(0, true);
    paper().getLayerData(2)->visible = false;
    QWidget* c = dw->canvas();

    QTest::keyClick(c, Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(nameAt(1), bottom);
    EXPECT_EQ(paper().ActiveLayer(), 1);
    QTest::keyClick(c, Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(nameAt(0), bottom);
    EXPECT_EQ(paper().ActiveLayer(), 0);
    // At the bottom it stays.
    QTest::keyClick(c, Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(nameAt(0), bottom);

    // Alt steps over the hidden layer, and round from the top.
    QTest::keyClick(c, Qt::Key_BracketRight, Qt::AltModifier);
    EXPECT_EQ(paper().ActiveLayer(), 1);
    QTest::keyClick(c, Qt::Key_BracketRight, Qt::AltModifier);
    EXPECT_EQ(paper().ActiveLayer(), 3);
    QTest::keyClick(c, Qt::Key_BracketRight, Qt::AltModifier);
    EXPECT_EQ(paper().ActiveLayer(), 0);
    QTest::keyClick(c, Qt::Key_BracketLeft, Qt::AltModifier);
    EXPECT_EQ(paper().ActiveLayer(), 3);
    // The pen size is not touched by either.
    EXPECT_EQ(paper().getLayerCount(), 4);
}

TEST_F(PaletteCommands, WithAutoFreeHandChoosingAPaintingToolShowsFreehandAgain)
{
    TSubPaintDropDown* shape = panel()->FDrpSubMode;
    // The shapes come in three groups: freehand | lines | closed shapes.
    std::vector<int> separatorsBefore;
    itemPickers::menuRunner = [&](QMenu& menu) {
        QList<QAction*> items;
        for (QAction* a : menu.actions()) {
            if (a->isSeparator())
                separatorsBefore.push_back(int(items.size()));
            else
                items.push_back(a);
        }
        ASSERT_EQ(items.size(), spmDrawPolygon + 1);
        items.at(spmDrawLine)->trigger();
    };
    QTest::mouseClick(shape, Qt::LeftButton, {}, shape->rect().center());
    itemPickers::menuRunner = nullptr;
    EXPECT_EQ(separatorsBefore, (std::vector<int>{spmDrawLine, spmDrawRectangle}));
    ASSERT_EQ(shape->SubPaintMode(), spmDrawLine);
    EXPECT_EQ(tool().FToolSubMode, mode::subPaintModeToSubKind(spmDrawLine));
    appProfile().AutoFreeHand = false;
    QTest::mouseClick(tool().FToolButtons[1], Qt::LeftButton);
    EXPECT_EQ(shape->SubPaintMode(), spmDrawLine);
    appProfile().AutoFreeHand = true;
    QTest::mouseClick(tool().FToolButtons[0], Qt::LeftButton);
    EXPECT_EQ(tool().FToolMode, tdPencil5);
    EXPECT_EQ(shape->SubPaintMode(), spmDrawLocus);
    EXPECT_EQ(tool().FToolSubMode, tskDrawLocus);
    appProfile().AutoFreeHand = false;
}

TEST_F(PaletteCommands, DuringAFreeTransformTheToolsAndColourPanelsTakeNoInput)
{
    const auto editable = [this] {
        std::vector<QWidget*> w(tool().FToolButtons.begin(), tool().FToolButtons.end());
        for (QWidget* x : {static_cast<QWidget*>(tool().FChkGrad), static_cast<QWidget*>(tool().FChkTone),
                           static_cast<QWidget*>(tool().FColorPanel), static_cast<QWidget*>(tool().FColorPanel->FToolCell),
                           static_cast<QWidget*>(tool().FLayerPanel), static_cast<QWidget*>(tool().FMaskPanel),
                           static_cast<QWidget*>(tool().FLstPenMtd), static_cast<QWidget*>(tool().FLstSwt)})
            w.push_back(x);
        return w;
    };
    for (QWidget* w : editable()) EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
    ASSERT_TRUE(act("ActLyrTrans")->isEnabled());
    act("ActLyrTrans")->trigger();
    ASSERT_TRUE(m->canFreeTransform());
    for (QWidget* w : editable()) EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    // A press on a tool button neither changes the tool nor asks anything.
    const TToolDetail before = tool().FToolMode;
    QTest::mouseClick(tool().FToolButtons[1], Qt::LeftButton);
    EXPECT_EQ(tool().FToolMode, before);
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_TRUE(m->canFreeTransform());

    QTest::keyClick(dw->canvas(), Qt::Key_Return);
    ASSERT_FALSE(m->canFreeTransform());
    for (QWidget* w : editable()) EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
}

TEST_F(PaletteCommands, TheBrushOutlineHasTheBrushsRadiusAtTheWindowsZoom)
{
    appProfile().BrushGhost = true;
    type(panel()->EdtNibRadius, QStringLiteral("10"));
    ASSERT_FLOAT_EQ(alias().FRadius, 10.0f);
    const auto outlineWidth = [this] {
        QWidget* c = dw->canvas();
        mouse(c, QEvent::MouseMove, Qt::NoButton, c->rect().center(), Qt::NoButton);
        QApplication::processEvents();
        EXPECT_TRUE(dw->FGhostVis);
        return dw->FGhostRect.x1 - dw->FGhostRect.x0;
    };
    EXPECT_EQ(outlineWidth(), 2 * 10 + 1);
    act("ActViewZoomI")->trigger();
    QApplication::processEvents();
    const float zoom = dw->zoom();
    ASSERT_GT(zoom, 1.0f);
    const int half = int(std::ceil(10.0f * zoom));
    EXPECT_EQ(outlineWidth(), 2 * half + 1);
    // A new radius takes effect at the next move.
    type(panel()->EdtNibRadius, QStringLiteral("3.2"));
    EXPECT_EQ(outlineWidth(), 2 * int(std::ceil(3.2f * zoom)) + 1);
    appProfile().BrushGhost = false;
}

TEST_F(PaletteCommands, TheMoveButtonEndsTheCursorKeyMove)
{
    QPushButton* ok = panel()->BtnMoveOK;
    EXPECT_EQ(ok->text(), str(zbStr::S_TPT_MOVE_OK));
    EXPECT_FALSE(ok->isVisible());
    tool().selectToolDetail(tdLayerMove);
    ASSERT_TRUE(ok->isVisible());
    ASSERT_FALSE(dw->m_bModified);
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClick(dw->canvas(), Qt::Key_Right);
    ASSERT_TRUE(dw->isInKeyOnly());
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(dw->isInKeyOnly());
    EXPECT_FALSE(ok->isEnabled());
    // The step was kept: the document changed.
    EXPECT_TRUE(dw->m_bModified);
    tool().selectToolDetail(tdPencil5);
    EXPECT_FALSE(ok->isVisible());
}

TEST_F(PaletteCommands, ADoubleClickOnAValuesLabelPutsItsDefaultBack)
{
    type(panel()->EdtOptDens, QStringLiteral("40"));
    type(panel()->EdtBrushSpace, QStringLiteral("55"));
    ASSERT_FLOAT_EQ(alias().FDensity, 0.4f);
    appProfile().EnbLblDblClk = false;
    QTest::mouseDClick(panel()->FLblOptDens, Qt::LeftButton);
    EXPECT_FLOAT_EQ(tool().NumToolDens.Value(), 40.0f);
    appProfile().EnbLblDblClk = true;
    QTest::mouseDClick(panel()->FLblOptDens, Qt::LeftButton);
    EXPECT_FLOAT_EQ(tool().NumToolDens.Value(), 100.0f);
    EXPECT_FLOAT_EQ(alias().FDensity, 1.0f);
    QTest::mouseDClick(panel()->FLblBrushSpace, Qt::LeftButton);
    EXPECT_FLOAT_EQ(alias().FSpace, 0.1f);
    // With the labels' drag on, a double click as a hand makes it (press,
    // release, second press, a small move, release) keeps the default: the
    // second press begins no drag.
    const bool wasDrag = appProfile().EnbLblDrag;
    appProfile().EnbLblDrag = true;
    auto doubleClick = [](QWidget* l) {
        QTest::mouseClick(l, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseDClick(l, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseMove(l, QPoint(11, 8));
        QTest::mouseRelease(l, Qt::LeftButton, {}, QPoint(11, 8));
    };
    type(panel()->EdtOptDens, QStringLiteral("40"));
    doubleClick(panel()->FLblOptDens);
    EXPECT_FLOAT_EQ(tool().NumToolDens.Value(), 100.0f);

    // The navigator's zoom label: the window back at 100 %.
    act("ActViewZoomI")->trigger();
    ASSERT_NE(dw->zoom(), 1.0f);
    doubleClick(tool().FNavBar->FLblDispScale);
    EXPECT_FLOAT_EQ(dw->zoom(), 1.0f);

    // The layer's opacity label: one recorded change back to full.
    ASSERT_TRUE(paper().EventLayerTrans(paper().ActiveLayer(), 102, true));
    tool().UpdateLayerView();
    doubleClick(tool().FLayerPanel->FLblLyrDens);
    EXPECT_EQ(paper().getActiveLayerData()->trans, 255);
    appProfile().EnbLblDrag = wasDrag;
    m->commands().update();
    act("ActEditUndo")->trigger();
    EXPECT_EQ(paper().getActiveLayerData()->trans, 102);
}

TEST_F(PaletteCommands, TheLayerAndMaskMenusCarryTheMainWindowsCommands)
{
    TPaletteMenus& menus = *tool().FMenus;
    open(tool().PopLayer);
    const QList<QAction*> arrange = menus.MenuLayerArrange->actions();
    for (const char* n : {"ActLyrNew", "ActLyrDup", "ActLyrSelNew", "actLyrFlipLR", "ActLyrRot90", "ActLyrScale", "ActLyrOpt"})
        EXPECT_TRUE(arrange.contains(act(n))) << n;
    const int layers = paper().getLayerCount();
    m->commands().update();
    act("ActLyrDup")->trigger();  // as the item of the palette's menu
    EXPECT_EQ(paper().getLayerCount(), layers + 1);
    // Opened again, each command is there once.
    open(tool().PopLayer);
    EXPECT_EQ(menus.MenuLayerArrange->actions().count(act("ActLyrNew")), 1);

    open(tool().PopMask);
    const QList<QAction*> mask = tool().PopMask->actions();
    for (const char* n : {"ActMaskNew", "ActMaskNewFromLyrD", "ActMaskNewFromLyrA", "ActMaskDup", "ActMaskDel",
                          "ActMaskTrimOut", "ActMaskOption"})
        EXPECT_TRUE(mask.contains(act(n))) << n;
    // The commands stand above the display types.
    EXPECT_LT(mask.indexOf(act("ActMaskOption")), mask.indexOf(menus.MaskDisp.front()));
    const int masks = paper().maskMngr->getMaskCount();
    m->commands().update();
    act("ActMaskNew")->trigger();
    EXPECT_EQ(paper().maskMngr->getMaskCount(), masks + 1);
}

// The layer panel's protect switch turns the active layer's transparency
// protection on and off with each click, and shows what the menu set.
TEST_F(PaletteCommands, TheAlphaProtectSwitchTurnsProtectionOnAndOff)
{
    TzBGlyphButton* b = tool().FLayerPanel->FBtnPrtLyrA;
    ASSERT_TRUE(b->isEnabled());
    const auto protectedNow = [this] { return paper().getActiveLayerData()->maskProtected; };
    ASSERT_FALSE(protectedNow());
    const int32_t u0 = dw->paper()->eventMngr->getUndoCnt();
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(protectedNow());
    EXPECT_TRUE(b->isChecked());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(protectedNow());
    EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(dw->paper()->eventMngr->getUndoCnt(), u0 + 2) << "each click is one command";

    // Turned on from the menu: the switch shows it, and a click turns it off.
    act("ActLyrProtectA")->trigger();
    ASSERT_TRUE(protectedNow());
    EXPECT_TRUE(b->isChecked());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(protectedNow());
    EXPECT_FALSE(b->isChecked());
}

// A click on a sampler kind's button presses it and releases the kind shown before.
TEST_F(PaletteCommands, ASamplerKindButtonStaysPressedAloneAfterItsClick)
{
    TColorPanel& cp = *tool().FColorPanel;
    for (int k : {1, 3, 2, 0}) {
        QToolButton* b = cp.FBtnColSamp[size_t(k)];
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(4, b->height() / 2));
        EXPECT_EQ(ColPicks::getPickerKind(cp.FColSamp), k);
        for (int j = 0; j < 4; ++j) EXPECT_EQ(cp.FBtnColSamp[size_t(j)]->isChecked(), j == k) << k << " shown, button " << j;
        // A second click on the pressed button keeps it pressed.
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(4, b->height() / 2));
        EXPECT_TRUE(b->isChecked()) << k;
    }
}

TEST_F(PaletteCommands, TurningTheNavigatorTurnsTheWindow)
{
    TPreviewControl* pv = tool().preview();
    pv->window()->show();
    QApplication::processEvents();
    const QPoint c = pv->rect().center();
    // A right drag a quarter turn round the centre.
    mouse(pv, QEvent::MouseButtonPress, Qt::RightButton, c + QPoint(30, 0), Qt::RightButton);
    mouse(pv, QEvent::MouseMove, Qt::NoButton, c + QPoint(21, 21), Qt::RightButton);
    mouse(pv, QEvent::MouseMove, Qt::NoButton, c + QPoint(0, 30), Qt::RightButton);
    mouse(pv, QEvent::MouseButtonRelease, Qt::RightButton, c + QPoint(0, 30), Qt::NoButton);
    // The window's angle within -180 .. 180.
    const float turned = std::remainder(paper().m_degree, 360.0f);
    EXPECT_NEAR(std::abs(turned), 90.0f, 1.0f);
    // The palette's angle shows the window's turn with the opposite sign.
    EXPECT_NEAR(tool().FNavBar->NumDispRot.Value(), -turned, 0.5f);
    // A right click puts the view straight.
    mouse(pv, QEvent::MouseButtonPress, Qt::RightButton, c + QPoint(10, 10), Qt::RightButton);
    mouse(pv, QEvent::MouseButtonRelease, Qt::RightButton, c + QPoint(10, 10), Qt::NoButton);
    EXPECT_EQ(paper().m_degree, 0.0f);
    EXPECT_EQ(tool().FNavBar->NumDispRot.Value(), 0.0f);
}

TEST_F(PaletteCommands, TheListsEditCommandRunsThePropertyCommand)
{
    TToolForm& t = tool();
    t.FLayerView->window()->show();
    struct Row {
        TPaperListView* list;
        const char* action;
    };
    for (const Row& r : {Row{t.FLayerPanel->FLstLyr, "ActLyrOpt"}}) {
        // Its view in front of the tabs it shares a pane with.
        auto* view = qobject_cast<TCustomDockView*>(r.list->parentWidget()->parentWidget());
        ASSERT_TRUE(view && view->Manager());
        view->Manager()->SetActiveIndex(view->Manager()->IndexOf(view));
        QApplication::processEvents();
        int runs = 0;
        const QMetaObject::Connection c = QObject::connect(act(r.action), &QAction::triggered, [&runs] { ++runs; });
        TRectL rc{}, text{};
        r.list->GetItemRect(r.list->GetSelectIndex(), rc);
        r.list->GetItemTextRect(r.list->GetSelectIndex(), text);
        // On the item beside its name.
        QPoint p(-1, -1);
        for (int y = rc.top; y < rc.bottom && p.x() < 0; ++y)
            for (int x = rc.left; x < rc.right && p.x() < 0; ++x)
                if (!(x >= text.left && x < text.right && y >= text.top && y < text.bottom) &&
                    r.list->GetItemIndexAt(x, y) == r.list->GetSelectIndex() && r.list->GetHitArea(x, y) == haItem)
                    p = QPoint(x + 2, y + 2);
        ASSERT_GE(p.x(), 0) << r.action;
        const QString title = dialogOf([&] {
            QTest::mouseClick(r.list, Qt::LeftButton, {}, p);
            QTest::mouseDClick(r.list, Qt::LeftButton, {}, p);
        });
        QObject::disconnect(c);
        EXPECT_EQ(runs, 1) << r.action;
        EXPECT_FALSE(r.list->findChild<QLineEdit*>()) << r.action;
        EXPECT_EQ(title, dialogOf([&] { act(r.action)->trigger(); }));
    }
}

// Every value of the palette drops a slider from its arrow and takes what is
// typed over its number; the radius and the transform's scale slide along
// their curves, and Esc puts the value back. Upright and across.
TEST_F(PaletteCommands, ThePalettesValuesSlideAndTakeTyping)
{
    tool().show();
    tool().FZB5OptionView->window()->show();
    QApplication::processEvents();
    TToolOptionPanel& o = *panel();
    const TNumMngr& radius = tool().NumNibRadius;
    // The radius slider at q: (39620 q + 180) / (1800 - 1601 q) in the
    // curve's units (q 0.5 is 20), over 0.1 .. 200.
    const auto radiusAt = [&radius](float q) {
        const float r = (39620.0f * q + 180.0f) / (1800.0f - 1601.0f * q);
        return radius.ValueMin() + (r - 0.1f) / 199.9f * (radius.ValueMax() - radius.ValueMin());
    };
    const auto linear = [](const TNumMngr& m) {
        return [&m](float q) { return m.ValueMin() + q * (m.ValueMax() - m.ValueMin()); };
    };
    struct Row {
        TNumLabelEditPopup* edit;
        const TNumMngr* model;
        float q;
        std::function<float(float)> valueAt;
    };
    const Row rows[] = {
        {tool().EdtToolDens, &tool().NumToolDens, 0.3f, linear(tool().NumToolDens)},
        {o.EdtOptDens, &tool().NumToolDens, 0.8f, linear(tool().NumToolDens)},
        {o.EdtNibRadius, &radius, 0.5f, radiusAt},
        {o.EdtNibRadius, &radius, 0.2f, radiusAt},
        {o.EdtBrushSpace, &o.NumBrushSpace, 0.5f, linear(o.NumBrushSpace)},
        {o.EdtNibMinRad, &o.NumNibMinRad, 0.25f, linear(o.NumNibMinRad)},
        {tool().FZB5Options->EdtSmoothLevel, &o.NumSmoothLevel, 0.5f, linear(o.NumSmoothLevel)},
        {tool().FZB5Options->EdtSmoothLevel, &o.NumSmoothLevel, 0.25f, linear(o.NumSmoothLevel)},
    };
    for (const bool upright : {false, true}) {
        appProfile().UseVertSlider = upright;
        tool().UpdateSettings();
        for (const Row& r : rows) {
            SCOPED_TRACE(r.edit->toolTip().toStdString() + (upright ? " upright" : " across"));
            ASSERT_TRUE(r.edit->isVisible());
            TTrackPopupForm* form = popuptest::openSlider(r.edit);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->TrackBar()->Orientation(), upright ? gtVertical : gtHorizontal);
            QTest::keyClick(form->TrackBar(), Qt::Key_Escape);
            const float q = popuptest::slideTo(r.edit, r.q);
            EXPECT_NEAR(q, r.q, 0.01f);
            EXPECT_NEAR(r.model->Value(), r.valueAt(q), 0.02f);
            const float kept = r.model->Value();
            popuptest::slideTo(r.edit, 0.95f, Qt::Key_Escape);
            EXPECT_EQ(r.model->Value(), kept);
            popuptest::typeInto(r.edit, QStringLiteral("7"));
            EXPECT_EQ(r.model->Value(), std::max(7.0f, r.model->ValueMin()));
        }
    }
    // What the values slid to reaches the brush.
    popuptest::slideTo(tool().EdtToolDens, 0.4f);
    EXPECT_NEAR(alias().FDensity, 0.4f, 0.01f);
    EXPECT_FLOAT_EQ(alias().FDensity, tool().NumToolDens.Value() / 100.0f);
    EXPECT_EQ(o.EdtOptDens->Text(), QStringLiteral("41")) << "0.4 of the way from 1 to 100";
    const float q = popuptest::slideTo(o.EdtNibRadius, 0.5f);
    EXPECT_NEAR(alias().FRadius, radiusAt(q), 0.02f);

    // The transform's width: the slider's middle is 100 %, elsewhere
    // (15 q + 1) / (16 - 15 q) of the size.
    act("ActLyrTrans")->trigger();
    ASSERT_TRUE(m->canFreeTransform());
    TTransformPanel& tp = *tool().FTransformPanel;
    TFreeTransform* t = drawTransform::transformOf(*dw);
    ASSERT_TRUE(t);
    ASSERT_TRUE(tp.Edits[2]->isVisible());
    const float w = popuptest::slideTo(tp.Edits[2], 0.25f);
    EXPECT_NEAR(tp.NumOptScaleWRange.Value(), 100.0f * (15.0f * w + 1.0f) / (16.0f - 15.0f * w), 0.01f);
    EXPECT_NEAR(t->FScaleW, tp.NumOptScaleWRange.Value(), 1e-3f);
    popuptest::slideTo(tp.Edits[2], 0.5f);
    EXPECT_NEAR(t->FScaleW, 100.0f, 0.01f);
    popuptest::slideTo(tp.Edits[4], 0.75f, Qt::Key_Escape);
    EXPECT_EQ(t->FLastOptAngle, 0.0f);
    popuptest::typeInto(tp.Edits[4], QStringLiteral("30"));
    EXPECT_NEAR(t->FLastOptAngle, 30.0f * 3.14159265f / 180.0f, 1e-5f);
    QTest::keyClick(dw->canvas(), Qt::Key_Escape);
    appProfile().UseVertSlider = true;
}

// The effect values' tips carry the palette's names of the effects.
TEST_F(PaletteCommands, TheEffectTipsUseThePalettesNames)
{
    const struct {
        TToolDetail td;
        const char* names[3];
    } cases[] = {{tdWaterColor5, {"のばし効果", "ぼかし効果", "効果の影響距離"}},
                 {tdWaterColor4, {"のばし効果", "ぼかし効果", "効果の影響距離"}}};
    TToolOptionPanel& o = *panel();
    for (const auto& c : cases) {
        tool().selectToolDetail(c.td);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::to_string(int(c.td)) + "/" + std::to_string(i));
            const std::string tip = o.EdtBrushEfct[size_t(i)]->toolTip().toStdString();
            EXPECT_EQ(tip.rfind(c.names[i], 0), 0u) << tip;
        }
    }
}

TEST_F(PaletteCommands, ThePreferencesTurnThePopUpSlidersUpright)
{
    TNavigatorBar& nav = *tool().FNavBar;
    TNumLabelEditPopup* density = tool().FLayerPanel->EdtLyrDens;
    TToolOptionPanel& o = *panel();
    const TTransformPanel& tp = *tool().FTransformPanel;
    const std::vector<TNumLabelEditPopup*> edits = {
        tool().EdtToolDens, o.EdtOptDens, nav.EdtDispScale, o.EdtBrushSpace, o.EdtBrushEfct[0], o.EdtBrushEfct[1],
        o.EdtBrushEfct[2], o.EdtNibRadius, o.EdtNibShpScl, o.EdtNibMinRad, o.EdtGradRep, o.EdtSeedRange, density,
        tp.Edits[0], tp.Edits[1], tp.Edits[2], tp.Edits[3], tp.Edits[4], tp.Edits[5], tp.Edits[6],
        tool().FZB5Options->EdtSmoothLevel, o.EdtSmoothLevel};
    const auto closePreferences = [this](bool vertical) {
        appProfile().UseVertSlider = vertical;
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
        });
        act("ActEditOpt")->trigger();
        ASSERT_EQ(appProfile().UseVertSlider, vertical);
    };
    closePreferences(false);
    for (size_t i = 0; i < edits.size(); ++i) EXPECT_EQ(edits[i]->FOrientation, gtHorizontal) << i;
    EXPECT_EQ(nav.EdtDispRot->FOrientation, gtCounterClockWise);
    closePreferences(true);
    for (size_t i = 0; i < edits.size(); ++i) EXPECT_EQ(edits[i]->FOrientation, gtVertical) << i;
    EXPECT_EQ(nav.EdtDispRot->FOrientation, gtVertical);
    // The slider that drops from the edit stands upright.
    tool().FLayerView->window()->show();
    QApplication::processEvents();
    QTest::mouseClick(density, Qt::LeftButton, {}, density->ButtonRect().center());
    ASSERT_TRUE(density->Form());
    EXPECT_EQ(density->Form()->FOrientation, gtVertical);
    density->Form()->hide();
}

TEST_F(PaletteCommands, WithUseLastFileTheSetsLoadedLastAreRememberedAtExit)
{
    const std::string file = (QDir::tempPath() + QStringLiteral("/palette_commands_last.pmt")).toStdString();
    ASSERT_TRUE(tool().SavePMT(file));
    tool().SetFileDialog = [&](std::string& path, TOpenFilterType) {
        path = file;
        return true;
    };
    open(tool().PopBrush);
    tool().FMenus->Brush.Open->trigger();
    tool().SetFileDialog = nullptr;
    ASSERT_EQ(tool().FPenMtdMngr->LastPath(), file);

    appProfile().brushFile = "before.pmt";
    appProfile().UseLastFile = false;
    appProfile().saveWindowSection();
    EXPECT_EQ(appProfile().brushFile, "before.pmt");
    appProfile().UseLastFile = true;
    appProfile().saveWindowSection();
    EXPECT_EQ(appProfile().brushFile, file);
    std::remove(file.c_str());
}

}  // namespace
