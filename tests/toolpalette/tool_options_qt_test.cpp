// The option panel of the palette as a user meets it in the main window:
// each control takes real mouse and key events, writes its parameter into
// the working brush, and the push leaves it in the paper's stroke manager
// and the pen renderer the next stroke paints with.
#include <QDir>
#include <QTimer>

#include "brush/mode_tables.h"
#include "brush/stroke.h"
#include "toolpalette/glyph_button.h"
#include "controls/nib_aspect_editor.h"
#include "toolpalette/palette_menus.h"
#include "toolpalette/palette_views.h"
#include "tests/toolpalette/tool_options_fixture.h"

namespace {

using optionstest::ToolOptions;

TEST_F(ToolOptions, ThePanelShowsEachToolsControls)
{
    TToolOptionPanel& p = *panel();
    EXPECT_TRUE(p.FDrpPenMtd->isVisible());
    EXPECT_TRUE(p.EdtNibRadius->isVisible());
    TStrokeOptionPanel& z = *tool().FZB5Options;
    EXPECT_TRUE(z.EdtSmoothLevel->isVisibleTo(tool().FZB5OptionView)) << "a level-5 brush shows the smoothing";
    EXPECT_FALSE(p.EdtSeedRange->isVisible());
    EXPECT_EQ(p.LblNibRadius->text(), QStringLiteral("px"));
    shot("toolpalette_options_pen.png");

    tool().selectToolDetail(tdEraser5);
    QApplication::processEvents();
    EXPECT_TRUE(p.FDrpPenMtd->isVisible());
    EXPECT_EQ(alias().Mode(), pmEraser5);
    shot("toolpalette_options_eraser.png");

    tool().selectToolDetail(tdPencil4);
    QApplication::processEvents();
    EXPECT_FALSE(z.EdtSmoothLevel->isVisibleTo(tool().FZB5OptionView)) << "a level-4 brush hides the smoothing";

    tool().selectToolDetail(tdSeedFill);
    QApplication::processEvents();
    EXPECT_FALSE(p.FDrpPenMtd->isVisible());
    EXPECT_TRUE(p.EdtSeedRange->isVisible());
    EXPECT_TRUE(p.ChkSeedUseAll->isVisible());
    EXPECT_TRUE(p.EdtOptDens->isVisible());
    shot("toolpalette_options_fill.png");

    tool().selectToolDetail(tdZoom);
    QApplication::processEvents();
    EXPECT_FALSE(p.EdtOptDens->isVisible());
    EXPECT_FALSE(p.FDrpPenMtd->isVisible());
}

TEST_F(ToolOptions, EachControlReachesTheStrokeParameters)
{
    TToolOptionPanel& p = *panel();
    type(p.EdtBrushSpace, QStringLiteral("25"));
    EXPECT_FLOAT_EQ(alias().FSpace, 0.25f);
    EXPECT_EQ(int(strokeParam().spacing), 250);

    const bool prs = alias().FPrsRadius;
    press(p.FBtnPresSize, QPoint(10, 10));
    EXPECT_EQ(alias().FPrsRadius, !prs);
    EXPECT_EQ(int(strokeParam().enbPrsRadius), prs ? 0 : 1);

    p.FPrsGam->SetGamma(1.0f);
    dragRight(p.FPrsGam, 2);
    EXPECT_FLOAT_EQ(alias().FPrsGamma, 1.10f);
    EXPECT_EQ(int(strokeParam().prsGamma), 110);
    EXPECT_FLOAT_EQ(p.NumBrushPresG.Value(), 1.10f);

    // The smoothing and the curve interpolation, in the stroke options view.
    TStrokeOptionPanel& z = *tool().FZB5Options;
    type(z.EdtSmoothLevel, QStringLiteral("5"));
    EXPECT_EQ(int(strokeParam().smooth), 5);
    p.CheckBSplineEnable->setChecked(false);
    QTest::mouseClick(z.CheckBSplineEnable, Qt::LeftButton, Qt::NoModifier, QPoint(6, z.CheckBSplineEnable->height() / 2));
    EXPECT_EQ(alias().FInterpolateType, itBSpline);
    EXPECT_EQ(int(strokeParam().interpolateType), 1);

    type(p.EdtNibRadius, QStringLiteral("12"));
    EXPECT_FLOAT_EQ(alias().FRadius, 12.0f);
    EXPECT_EQ(int(penParam().radius), 1200);

    type(p.EdtOptDens, QStringLiteral("40"));
    EXPECT_FLOAT_EQ(alias().FDensity, 0.4f);
    EXPECT_EQ(int(strokeParam().opaque), 400);

    type(p.EdtNibMinRad, QStringLiteral("30"));
    EXPECT_FLOAT_EQ(alias().FMinRadius, 0.3f);
    EXPECT_EQ(int(penParam().radiusMin), 300);

    const bool aa = !alias().FDigitize;
    press(p.FBtnToolAA, QPoint(10, 10));
    EXPECT_EQ(alias().FDigitize, aa);
}

// The brush strip is the palette's brush list shown as a strip of the
// kind's brushes; a click on a brush in it chooses that brush.
TEST_F(ToolOptions, TheBrushStripShowsAndChoosesTheKindsBrushes)
{
    TToolOptionPanel& p = *panel();
    TPenMethodListView& L = *tool().FDrpPenMtd;
    ASSERT_EQ(p.FDrpPenMtd, &L);
    EXPECT_EQ(L.FType, lvDropMulti);
    EXPECT_TRUE(L.isVisible());
    EXPECT_EQ(L.parentWidget(), &p);
    // Three pencils to choose from.
    CPenMethodMngr& set = *L.Manager();
    for (int k = 0; k < 2; ++k) {
        const int32_t b = set.appendMethodDup(set.getCurObj());
        bool made = false;
        TPaintParam spaced(set.getObj(b), made);
        ASSERT_TRUE(made);
        spaced.FSpace = 0.3f + 0.1f * float(k);
        spaced.Write(set.getObj(b));
    }
    L.UpdateDisplayPosition(true);
    ASSERT_GE(L.GetItemCount(), 3);
    const int32_t before = L.GetSelectIndex();
    int32_t other = -1;
    for (int32_t i = L.FDisplayFirst; i <= L.GetDisplayLast() && other < 0; ++i)
        if (i != before) other = i;
    ASSERT_GE(other, 0);
    TRectL r{};
    L.GetItemRect(other, r);
    const QPoint at(other < before ? r.left + 1 : r.right - 2, (r.top + r.bottom) / 2);
    ASSERT_EQ(L.GetStripIndexAt(at.x(), at.y()), other);
    press(&L, at);
    QApplication::processEvents();
    EXPECT_EQ(L.GetSelectIndex(), other);
    bool ok = false;
    const TPaintParam chosen(L.GetPenMtdObjRef(other), ok);
    ASSERT_TRUE(ok);
    EXPECT_FLOAT_EQ(alias().FSpace, chosen.FSpace);
    EXPECT_EQ(tool().FToolMode, tdPencil5);
    shot("toolpalette_options_brush_strip.png");
}

// For the old engine levels the strip shows the five stored pens of the
// tool's old pen kind: a click chooses one (the stroke takes it at once), a
// value typed goes to that pen, and the next start reads it back. Each kind
// remembers its own pen, and the strip's drop button opens no preset pop-up.
TEST_F(ToolOptions, TheOldPencilsStoredPensAreChosenEditedAndKept)
{
    auto store = std::make_shared<platform::MemoryRegistryStore>();
    platform::Scoped<platform::IRegistryStore> useStore{store};
    appProfile().DrawToolAutoSave = true;
    const auto chooseOldPencil = [this] {
        tool().menuItemOf(tdPencil1)->trigger();
        QApplication::processEvents();
        ASSERT_EQ(tool().FToolMode, tdPencil1);
    };
    const auto clickPen = [](TPenMethodListView& L, int32_t i) {
        L.UpdateDisplayFirst(i, true);
        TRectL r{};
        L.GetItemRect(i, r);
        const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ASSERT_EQ(L.GetStripIndexAt(at.x(), at.y()), i);
        QTest::mouseClick(&L, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    };
    const auto width = [this](int slot) { return float(tool().FFormarPens[pp2Pencil][size_t(slot)].width); };

    chooseOldPencil();
    TPenMethodListView& L = *tool().FDrpPenMtd;
    EXPECT_TRUE(L.isVisible());
    EXPECT_EQ(L.GetItemCount(), 5);
    EXPECT_EQ(L.GetItemType(0), lviBit(lviFixedIndex) | lviBit(lviFixedName));
    EXPECT_EQ(alias().Mode(), pmPencil1);
    QTest::mouseClick(&L, Qt::LeftButton, Qt::NoModifier, QPoint(L.width() - 6, L.height() / 2));
    EXPECT_FALSE(L.FPopupForm) << "the stored pens are no presets";

    tool().FFormarPens[pp2Pencil][ps2Slot3].min = 40;
    clickPen(L, 2);
    EXPECT_EQ(L.GetSelectIndex(), 2);
    EXPECT_FLOAT_EQ(alias().FMinRadius, 0.4f) << "the third pen's values";
    EXPECT_FLOAT_EQ(tool().stroke()->m_penMin, 40.0f) << "the stroke paints with it at once";
    const float first = width(0);
    type(panel()->EdtNibRadius, QStringLiteral("12"));
    EXPECT_FLOAT_EQ(width(2), 12.0f);
    EXPECT_FLOAT_EQ(width(0), first);
    EXPECT_FLOAT_EQ(tool().stroke()->m_penWidth, 12.0f);

    // Another kind has its own pens and choice; back on the pencil, the third again.
    tool().menuItemOf(tdEraser1)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(L.GetSelectIndex(), 0);
    EXPECT_EQ(alias().Mode(), pmEraser1);
    chooseOldPencil();
    EXPECT_EQ(L.GetSelectIndex(), 2);
    EXPECT_FLOAT_EQ(alias().FRadius, 12.0f);

    // Exit and start again: the third pen keeps the radius.
    dw->setModified(false);
    appProfile().profileExit();
    dw = nullptr;
    m.reset();
    m = std::make_unique<TMainForm>();
    m->show();
    QApplication::processEvents();
    chooseOldPencil();
    TPenMethodListView& L2 = *tool().FDrpPenMtd;
    panel()->parentWidget()->show();
    panel()->show();
    QApplication::processEvents();
    clickPen(L2, 2);
    EXPECT_FLOAT_EQ(alias().FRadius, 12.0f);
    EXPECT_FLOAT_EQ(tool().NumNibRadius.Value(), 12.0f) << "the panel shows it";
    clickPen(L2, 0);
    EXPECT_FLOAT_EQ(alias().FRadius, first);
    m.reset();
}

// Under the tool buttons the gradient and tone lists show as check-drop
// lists: their check marks decide whether the stroke paints through the
// gradient and the tone, their drop buttons open their pop-ups.
TEST_F(ToolOptions, TheCheckDropListsSwitchGradientAndTone)
{
    TToolForm& t = tool();
    t.show();
    QApplication::processEvents();
    t.selectToolDetail(tdPencil1);
    QApplication::processEvents();
    TStroke& st = *t.stroke();
    ASSERT_TRUE(st.isGradationSupported());
    ASSERT_TRUE(st.isScreenToneSupported());
    struct Case {
        TzBListView* l;
        bool TStroke::*flag;
        QRect at;
    };
    const Case cases[] = {{t.FChkGrad, &TStroke::m_bUseGradation, QRect(1, 260, 54, 32)},
                          {t.FChkTone, &TStroke::m_bUseTone, QRect(1, 296, 54, 32)}};
    for (const Case& c : cases) {
        TzBListView& l = *c.l;
        SCOPED_TRACE(l.metaObject()->className());
        EXPECT_EQ(l.FType, lvCheckDrop);
        EXPECT_EQ(l.parentWidget(), &t);
        EXPECT_EQ(l.geometry(), c.at);
        EXPECT_TRUE(l.isVisible());
        EXPECT_FALSE(st.*c.flag);
        const QPoint box((l.FCheckRect.left + l.FCheckRect.right) / 2, (l.FCheckRect.top + l.FCheckRect.bottom) / 2);
        QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, box);
        EXPECT_TRUE(l.FChecked);
        EXPECT_TRUE(st.*c.flag) << "the stroke paints through it";
        // The drop button opens the list's pop-up; Esc closes it.
        QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, QPoint(l.width() - 6, l.height() / 2));
        ASSERT_TRUE(l.FPopupForm);
        EXPECT_TRUE(l.FPopupForm->isVisible());
        if (auto* f = qobject_cast<TPresetPopupForm*>(l.FPopupForm.data()); f && f->FBtnGradLine) {
            // The strip's tool icons: the pressed one's edge has cut corners
            // softened half-way into its face; an idle one shows no edge.
            const QImage down = f->FBtnGradLine->grab().toImage(), idle = f->FBtnGradRad->grab().toImage();
            ASSERT_TRUE(f->FBtnGradLine->GetDown());
            ASSERT_FALSE(f->FBtnGradRad->GetDown());
            using namespace Appearance;
            const QRgb edge = withAlpha32(clHighlight32, 255);
            const QRgb back = withAlpha32(clWindow32, 255);  // a pressed picker sits on the window colour
            EXPECT_EQ(down.pixel(3, 0), edge);
            EXPECT_EQ(down.pixel(0, 3), edge);
            EXPECT_EQ(down.pixel(0, 0), back) << "the corner is cut";
            EXPECT_EQ(down.pixel(1, 0), mixColor32(back, edge, 0.5f));
            EXPECT_EQ(idle.pixel(3, 0), withAlpha32(clBtnFace32, 255));
            // Under the pointer its edge shows in grey.
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(f->FBtnGradRad->mapToGlobal(QPoint(10, 10))));
            QApplication::sendEvent(f->FBtnGradRad, &enter);
            EXPECT_EQ(f->FBtnGradRad->grab().toImage().pixel(3, 0), withAlpha32(clGrayText32, 255));
        }
        QTest::keyClick(l.FPopupForm.data(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(l.FPopupForm);
        QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, box);
        EXPECT_FALSE(st.*c.flag);
    }
    QDir().mkpath("screenshots");
    t.grab().save("screenshots/toolpalette_check_drops.png");
}

// The brush strip's drop button opens the list's own brush pop-up: every
// brush of the set; a click on one of another kind takes its tool and its
// values at once, Esc gives back the brush and tool from before, Enter keeps
// the choice.
TEST_F(ToolOptions, TheBrushPopupChoosesKeepsOrCancels)
{
    TToolOptionPanel& p = *panel();
    TPenMethodListView& L = *tool().FDrpPenMtd;
    CPenMethodMngr& set = *L.Manager();
    const QPoint dropButton(L.width() - 6, L.height() / 2);
    ASSERT_EQ(L.GetHitArea(dropButton.x(), dropButton.y()), haDropButton);
    type(p.EdtBrushSpace, QStringLiteral("150"));
    EXPECT_FLOAT_EQ(alias().FSpace, 1.5f);
    int32_t eraser = -1;
    for (int32_t b = 0; b < set.Count() && eraser < 0; ++b) {
        TPaintMode pm{};
        if (modedef2::getPenMethodPaintMode(pm, set.getObj(b)->getRenderAttr()) && pm == pmEraser5) eraser = b;
    }
    ASSERT_GE(eraser, 0);
    const int32_t pencil = set.getCurIndex();
    bool ok = false;
    const TPaintParam eraserPreset(set.getObj(eraser), ok);
    ASSERT_TRUE(ok);
    const TPaintParam pencilPreset(set.getObj(pencil), ok);

    for (auto [key, keeps] : {std::pair{Qt::Key_Escape, false}, std::pair{Qt::Key_Return, true}}) {
        SCOPED_TRACE(keeps);
        press(p.FDrpPenMtd, dropButton);
        auto* f = qobject_cast<TPresetPopupForm*>(L.FPopupForm.data());
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->IsOpen());
        TzBListView* list = f->ListView();
        EXPECT_EQ(L.PopupList(), list);
        EXPECT_EQ(list->GetItemCount(), set.Count()) << "every brush, not only the pencils";
        TRectL r{};
        list->GetItemRect(eraser, r);
        const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ASSERT_TRUE(list->rect().contains(at)) << at.x() << "," << at.y();
        if (!keeps) f->grab().save("toolpalette_brush_popup.png");
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
        EXPECT_EQ(tool().FToolMode, tdEraser5) << "the brush's tool, while the pop-up is still open";
        EXPECT_FLOAT_EQ(alias().FSpace, eraserPreset.FSpace);
        EXPECT_EQ(int(strokeParam().spacing), int(std::lround(eraserPreset.FSpace * 100)) * 10);
        QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(f, &k);
        QApplication::processEvents();
        EXPECT_FALSE(L.FPopupForm);
        EXPECT_EQ(tool().FToolMode, keeps ? tdEraser5 : tdPencil5);
        EXPECT_EQ(set.getCurIndex(), keeps ? eraser : pencil);
        // Cancelled, the pencil is chosen again and its brush read anew.
        if (!keeps) {
            EXPECT_FLOAT_EQ(alias().FSpace, pencilPreset.FSpace);
        }
    }
}

// The brush set panel (ブラシ集) lists every brush: clicking one of another
// kind takes that kind's tool with the brush's settings, and the option
// panel's strip shows it.
TEST_F(ToolOptions, ABrushOfAnotherKindInTheBrushSetPanelTakesItsTool)
{
    auto* v = static_cast<TzBDockView*>(tool().view(pvPenMtd));
    ASSERT_TRUE(v);
    v->Manager()->SetActiveIndex(v->Manager()->IndexOf(v));
    v->window()->show();
    QApplication::processEvents();
    TPenMethodListView& L = *tool().FLstPenMtd;
    ASSERT_TRUE(L.isVisible());
    CPenMethodMngr& set = *L.Manager();
    int32_t eraser = -1;
    for (int32_t b = 0; b < set.Count() && eraser < 0; ++b) {
        TPaintMode pm{};
        if (modedef2::getPenMethodPaintMode(pm, set.getObj(b)->getRenderAttr()) && pm == pmEraser5) eraser = b;
    }
    ASSERT_GE(eraser, 0);
    bool ok = false;
    const TPaintParam eraserPreset(set.getObj(eraser), ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(tool().FToolMode, tdPencil5);

    L.UpdateScrollBar(eraser);
    TRectL r{};
    L.GetItemRect(eraser, r);
    const QPoint at(L.FInnerRect.left + (r.left + r.right) / 2, L.FInnerRect.top + (r.top + r.bottom) / 2);
    ASSERT_EQ(L.GetItemIndexAt(at.x(), at.y()), eraser);
    QTest::mouseClick(&L, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    EXPECT_EQ(set.getCurIndex(), eraser);
    EXPECT_EQ(tool().FToolMode, tdEraser5);
    EXPECT_EQ(tool().FDrpPenMtd->GetPaintMode(), pmEraser5) << "the strip lists the erasers";
    EXPECT_EQ(tool().FDrpPenMtd->GetPenMtdObjRef(tool().FDrpPenMtd->GetSelectIndex()), set.getObj(eraser));
    EXPECT_FLOAT_EQ(alias().FSpace, eraserPreset.FSpace);
    EXPECT_EQ(int(strokeParam().spacing), int(std::lround(eraserPreset.FSpace * 100)) * 10);
}

// The brush pop-up opens on the current brush's kind: with "show all"
// turned off in its menu it lists the brushes of that kind.
TEST_F(ToolOptions, TheBrushPopupWithoutShowAllListsTheCurrentKind)
{
    tool().selectToolDetail(tdEraser5);
    QApplication::processEvents();
    TPenMethodListView& L = *tool().FDrpPenMtd;
    QTest::mouseClick(&L, Qt::LeftButton, Qt::NoModifier, QPoint(L.width() - 6, L.height() / 2));
    auto* f = qobject_cast<TPresetPopupForm*>(L.FPopupForm.data());
    ASSERT_TRUE(f);
    auto* list = qobject_cast<TPenMethodListView*>(f->ListView());
    ASSERT_TRUE(list);
    QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, f->MenuRect().center());
    QMenu* menu = f->PresetPopupMenu();
    ASSERT_TRUE(menu->isVisible());
    QAction* all = nullptr;
    for (QAction* a : menu->actions())
        if (a->isCheckable() && a->isVisible() && a->text() == QString::fromUtf8("全てのアイテムを表示(&L)")) all = a;
    ASSERT_TRUE(all);
    ASSERT_TRUE(all->isChecked());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(all).center());
    EXPECT_FALSE(list->FShowAll);
    ASSERT_GT(list->GetItemCount(), 0);
    for (int32_t i = 0; i < list->GetItemCount(); ++i) {
        TPaintMode pm{};
        ASSERT_TRUE(modedef2::getPenMethodPaintMode(pm, list->GetPenMtdObjRef(i)->getRenderAttr()));
        EXPECT_EQ(pm, pmEraser5) << i;
    }
    EXPECT_EQ(list->GetSelectIndex(), L.GetSelectIndex()) << "the current eraser stays chosen";
    f->ClosePopUp();
}

// The nib editor's arrow opens the nib pop-up: the brush's own nib first,
// then the set; each nib clicked reaches the brush and the renderer at once,
// Esc gives back the nib it had, Enter keeps the one chosen, and the next
// pop-up opens on it.
TEST_F(ToolOptions, TheNibPopupBrowsesKeepsOrCancels)
{
    TToolOptionPanel& p = *panel();
    TAspectRotation* a = p.FAspRot;
    const QPoint arrow(a->width() - 8, a->height() - 23);
    ASSERT_EQ(a->GetAreaType(arrow), arDrop);
    const float radius = alias().FRadius;
    for (auto [key, keeps] : {std::pair{Qt::Key_Escape, false}, std::pair{Qt::Key_Return, true}}) {
        SCOPED_TRACE(keeps);
        press(a, arrow);
        TPresetPopupForm* f = p.FPopPenNib;
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->IsOpen());
        p.FAspRotShowPopup(0, 0);
        EXPECT_EQ(p.FPopPenNib, f) << "no second pop-up while one is open";
        TzBListView* list = f->ListView();
        EXPECT_EQ(list->GetSelectIndex(), 0) << "the brush's own nib";
        // The third nib of the set: 12 pixels, no minimum.
        TRectL r{};
        list->GetItemRect(3, r);
        const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ASSERT_TRUE(list->rect().contains(at));
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
        EXPECT_FLOAT_EQ(alias().FRadius, 12.0f);
        EXPECT_EQ(int(penParam().radius), 1200);
        EXPECT_FLOAT_EQ(a->Radius(), 12.0f);
        if (!keeps) f->grab().save("toolpalette_nib_popup.png");
        QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(f, &k);
        QApplication::processEvents();
        EXPECT_FALSE(p.FPopPenNib);
        EXPECT_FLOAT_EQ(alias().FRadius, keeps ? 12.0f : radius);
        EXPECT_EQ(int(penParam().radius), keeps ? 1200 : int(std::lround(radius * 100)));
        EXPECT_EQ(tool().FOldNibIndex, keeps ? 3 : 0);
    }
    press(a, arrow);
    ASSERT_TRUE(p.FPopPenNib);
    EXPECT_EQ(p.FPopPenNib->ListView()->GetSelectIndex(), 3) << "opens on the nib last kept";
    p.FPopPenNib->ClosePopUp();
}

TEST_F(ToolOptions, AutoSaveWritesTheBrushAndDisablesSave)
{
    TToolOptionPanel& p = *panel();
    TPenMethodListView& L = *tool().FDrpPenMtd;
    appProfile().DrawToolAutoSave = true;
    tool().UpdateOptionView(true);
    EXPECT_FALSE(p.FBtnToolSave->isEnabled());
    type(p.EdtBrushSpace, QStringLiteral("77"));
    bool ok = false;
    TPaintParam saved(L.GetPenMtdObjRef(L.GetSelectIndex()), ok);
    ASSERT_TRUE(ok);
    EXPECT_FLOAT_EQ(saved.FSpace, 0.77f) << "saved at once";

    // Off: a change stays in the working copy until the save button.
    appProfile().DrawToolAutoSave = false;
    tool().UpdateOptionView(true);
    EXPECT_TRUE(p.FBtnToolSave->isEnabled());
    type(p.EdtBrushSpace, QStringLiteral("33"));
    TPaintParam before(L.GetPenMtdObjRef(L.GetSelectIndex()), ok);
    EXPECT_FLOAT_EQ(before.FSpace, 0.77f);
    press(p.FBtnToolSave, QPoint(8, 8));
    TPaintParam after(L.GetPenMtdObjRef(L.GetSelectIndex()), ok);
    EXPECT_FLOAT_EQ(after.FSpace, 0.33f);
}

// The brush name is a label that becomes an editor on a press: Enter commits
// (and with auto-save the brush is saved under it), Esc keeps the old name.
TEST_F(ToolOptions, TheToolNameEditsInPlace)
{
    TToolOptionPanel& p = *panel();
    TPenMethodListView& L = *tool().FDrpPenMtd;
    appProfile().DrawToolAutoSave = true;
    QApplication::setActiveWindow(p.window());
    auto rename = [&](const QString& text, auto end) {
        QTest::mouseClick(p.EdtToolName, Qt::LeftButton, {}, QPoint(8, 6));
        QWidget* ed = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<TCaptureEdit*>(ed)) << "a press opens the in-place editor";
        EXPECT_EQ(ed->geometry(), p.EdtToolName->geometry());
        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ed, text);
        end(ed);
        QApplication::processEvents();
        EXPECT_FALSE(ed->isVisible());
    };
    rename(QStringLiteral("Sketch"), [](QWidget* ed) { QTest::keyClick(ed, Qt::Key_Return); });
    EXPECT_EQ(alias().FItemName, "Sketch");
    EXPECT_EQ(p.EdtToolName->text(), QStringLiteral("Sketch"));
    bool ok = false;
    TPaintParam saved(L.GetPenMtdObjRef(L.GetSelectIndex()), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(saved.FItemName, "Sketch");

    rename(QStringLiteral("Other"), [](QWidget* ed) { QTest::keyClick(ed, Qt::Key_Escape); });
    EXPECT_EQ(alias().FItemName, "Sketch");
    EXPECT_EQ(p.EdtToolName->text(), QStringLiteral("Sketch"));

}

// A press on a tool button's arrow first chooses the button's group, then
// opens its variant menu with that group's tool checked; a pick in the menu
// chooses the variant.
TEST_F(ToolOptions, TheToolArrowChoosesTheGroupBeforeItsMenu)
{
    ASSERT_EQ(tool().FToolMode, tdPencil5);
    auto* blur = tool().FToolButtons[4];
    QApplication::setActiveWindow(blur->window());
    const QPoint arrow(blur->width() - 3, blur->height() / 2);
    QStringList checked;
    bool pressedAtOpen = false;
    TToolDetail modeAtOpen{};
    auto inspect = [&](QAction* pick) {
        QTimer::singleShot(0, [&, pick] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            checked.clear();
            for (QAction* a : menu->actions())
                if (a->isChecked()) checked << a->text();
            pressedAtOpen = blur->isChecked() && !tool().FToolButtons[0]->isChecked();
            modeAtOpen = tool().FToolMode;
            if (pick) pick->trigger();
            menu->close();
        });
    };
    inspect(nullptr);
    QTest::mousePress(blur, Qt::LeftButton, {}, arrow);
    QTest::mouseRelease(blur, Qt::LeftButton, {}, arrow);
    QApplication::processEvents();
    EXPECT_TRUE(pressedAtOpen) << "the blur button is down while its menu is open";
    EXPECT_EQ(modeAtOpen, tdBlur4);
    EXPECT_EQ(checked, QStringList{tool().menuItemOf(tdBlur4)->text()});
    EXPECT_EQ(tool().FToolMode, tdBlur4) << "closing the menu keeps the group's tool";

    inspect(tool().menuItemOf(tdSpread4));
    QTest::mousePress(blur, Qt::LeftButton, {}, arrow);
    QTest::mouseRelease(blur, Qt::LeftButton, {}, arrow);
    QApplication::processEvents();
    EXPECT_EQ(tool().FToolMode, tdSpread4);
    EXPECT_EQ(blur->GlyphType(), zBGlyph::toolDetailToGlyph(tdSpread4));
}

TEST_F(ToolOptions, PresetValuesAreClampedToWhatTheStrokeRecordsHold)
{
    struct Case {
        float gamma, radius, density;
        int32_t smooth;
    };
    const Case cases[] = {
        {-3.0f, -5.0f, -1.0f, -4},
        {1e6f, 1e6f, 7.0f, 1000},
        {std::nanf(""), std::numeric_limits<float>::infinity(), std::nanf(""), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gamma);
        alias().FPrsGamma = c.gamma;
        alias().FRadius = c.radius;
        alias().FDensity = c.density;
        alias().FSmoothLevel = c.smooth;
        alias().FSpace = 1e9f;
        // As when the brush is chosen: the controls are loaded, then pushed.
        tool().PaintParamChange(tool().FDrpPenMtd);
        // Every record of the next stroke's status packets takes the values.
        const SStrokeParam s = strokeParam();
        SEvPen5StrokeParam rec{};
        EXPECT_TRUE(evStatus::makePen5StrokeParam(rec, s)) << s.prsGamma << " " << s.opaque;
        SStrokeParam n = s;
        EXPECT_FALSE(normalizeStrokeParam(n)) << "already within the records' ranges";
        SEvPen4Param pp{};
        EXPECT_TRUE(evStatus::makePenParam(pp, penParam(), 0)) << penParam().radius;
        // The controls show the held values.
        EXPECT_EQ(panel()->NumBrushPresG.Value(), std::clamp(alias().FPrsGamma, 0.05f, 6.0f));
        EXPECT_TRUE(std::isfinite(alias().FPrsGamma));
    }
}

// Each digit typed applies at once and the panel lays itself out again; the
// edit keeps the focus, so the next digit lands in it and not elsewhere.
TEST_F(ToolOptions, DigitsTypedOneByOneStayInTheFocusedEdit)
{
    TToolOptionPanel& p = *panel();
    const QString name = p.EdtToolName->text();
    QApplication::setActiveWindow(p.EdtNibRadius->window());
    QTest::mouseClick(p.EdtNibRadius, Qt::LeftButton, {}, p.EdtNibRadius->LabelRect().center());
    captureNumEdit()->selectAll();
    for (Qt::Key k : {Qt::Key_3, Qt::Key_0, Qt::Key_Return}) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_EQ(f, captureNumEdit());
        QTest::keyClick(f, k);
        QApplication::processEvents();
    }
    EXPECT_FLOAT_EQ(alias().FRadius, 30.0f);
    EXPECT_EQ(p.EdtToolName->text(), name);
}

TEST_F(ToolOptions, SeedOptionsGoToTheProfile)
{
    tool().selectToolDetail(tdSeedFill);
    QApplication::processEvents();
    TToolOptionPanel& p = *panel();
    type(p.EdtSeedRange, QStringLiteral("80"));
    EXPECT_EQ(appProfile().fillLimit, 80);
    QTest::mouseClick(p.ChkSeedUseAll, Qt::LeftButton, Qt::NoModifier, QPoint(6, p.ChkSeedUseAll->height() / 2));
    EXPECT_EQ(appProfile().fillTarget, p.ChkSeedUseAll->isChecked() ? 1 : 0);
    const bool aa = appProfile().fillAntiAlias;
    press(p.FBtnToolAA, QPoint(10, 10));
    EXPECT_EQ(appProfile().fillAntiAlias, !aa);
    // The wand keeps its own set.
    appProfile().wandLimit = 12;
    tool().selectToolDetail(tdMagicWand);
    QApplication::processEvents();
    EXPECT_EQ(p.NumSeedRange.Value(), 12.0f);
}

TEST_F(ToolOptions, DraggingALabelMovesItsValue)
{
    TToolOptionPanel& p = *panel();
    appProfile().EnbLblDrag = true;
    p.NumBrushSpace.SetValue(10);
    const float before = p.NumBrushSpace.Value();
    dragRight(p.FLblBrushSpace, 30);
    EXPECT_GT(p.NumBrushSpace.Value(), before);
    EXPECT_FLOAT_EQ(alias().FSpace, p.NumBrushSpace.Value() / 100.0f);
}

TEST_F(ToolOptions, TheNibEditorSetsAspectAndRotation)
{
    TToolOptionPanel& p = *panel();
    ASSERT_TRUE(p.FAspRot->isVisible());
    p.FAspRot->SetAspectRotation(40, 30);
    EXPECT_NEAR(alias().FAspect, 0.6f, 1e-6);
    EXPECT_FLOAT_EQ(alias().FRotation, 30.0f);
    EXPECT_EQ(int(penParam().flatRate), 600);
    EXPECT_EQ(int(penParam().degree), 300);
    // The rotation typed into its label reaches the brush.
    const QPoint label(60, p.FAspRot->height() - 8);
    ASSERT_EQ(p.FAspRot->GetAreaType(label), arRotationLabel);
    QApplication::setActiveWindow(p.FAspRot->window());
    press(p.FAspRot, label);
    ASSERT_TRUE(p.FAspRot->LabelEditor());
    QTest::keyClicks(p.FAspRot->LabelEditor(), QStringLiteral("45"));
    QTest::keyClick(p.FAspRot->LabelEditor(), Qt::Key_Return);
    EXPECT_FLOAT_EQ(alias().FRotation, 45.0f);
    EXPECT_EQ(int(penParam().degree), 450);
    // The radius edit and the editor stay in step.
    type(p.EdtNibRadius, QStringLiteral("20"));
    EXPECT_FLOAT_EQ(p.FAspRot->Radius(), 20.0f);
    shot("toolpalette_options_pen_nib.png");
}

// The tool opacity runs from 1 to 100: a 0 typed in either of its edits is 1 %.
TEST_F(ToolOptions, TheToolOpacityIsAtLeastOnePercent)
{
    for (TNumLabelEditPopup* e : {panel()->EdtOptDens, tool().EdtToolDens}) {
        type(e, QStringLiteral("50"));
        ASSERT_FLOAT_EQ(tool().NumToolDens.Value(), 50.0f);
        type(e, QStringLiteral("0"));
        EXPECT_FLOAT_EQ(tool().NumToolDens.Value(), 1.0f);
        EXPECT_FLOAT_EQ(alias().FDensity, 0.01f);
        EXPECT_NEAR(int(strokeParam().opaque), 10, 1);
    }
}

// In the option view at its first-start height (144) every control a
// painting tool shows lies whole inside the view, the name row at the
// bottom; the nib editor's value labels are there to be clicked.
TEST_F(ToolOptions, APaintingToolsControlsFitTheOptionViewsHeight)
{
    TToolOptionPanel& p = *panel();
    QWidget* view = p.parentWidget();
    view->resize(std::max(view->minimumWidth(), 212), 144);
    ASSERT_EQ(view->height(), 144);
    QApplication::processEvents();
    for (TToolDetail td : {tdPencil5, tdEraser5, tdWaterColor5, tdAirBrush5, tdPencil4, tdBlur4, tdPencil1}) {
        tool().selectToolDetail(td);
        QApplication::processEvents();
        SCOPED_TRACE(mode::getToolDetailCaption(td));
        int shown = 0;
        for (QWidget* c : p.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!c->isVisibleTo(view)) continue;
            ++shown;
            const QRect r(c->mapTo(view, QPoint(0, 0)), c->size());
            EXPECT_TRUE(QRect(0, 0, view->width(), 144).contains(r))
                << c->metaObject()->className() << " at " << r.x() << "," << r.y()
                                                  << " " << r.width() << "x" << r.height();
        }
        EXPECT_GT(shown, 6);
        EXPECT_TRUE(p.EdtToolName->isVisibleTo(view));
        EXPECT_EQ(p.EdtToolName->mapTo(view, QPoint(0, 0)).y(), 127);
        if (!p.FAspRot->isVisibleTo(view) || !ppHas(alias().SupportParams(), ppAspect)) continue;
        for (TAspectRotationPart part : {arAspectLabel, arRotationLabel}) {
            QPoint at(-1, -1);
            for (int y = 0; y < p.FAspRot->height() && at.x() < 0; ++y)
                for (int x = 0; x < p.FAspRot->width() && at.x() < 0; ++x)
                    if (p.FAspRot->GetAreaType({x, y}) == part) at = {x, y};
            ASSERT_GE(at.x(), 0) << int(part);
            EXPECT_TRUE(QRect(0, 0, view->width(), 144).contains(p.FAspRot->mapTo(view, at))) << int(part);
        }
    }
}

// The stroke options view shows smoothing and curve interpolation for the
// level-5 brushes only; the option panel leaves them to it.
TEST_F(ToolOptions, TheStrokeOptionsShowForTheLevelFiveBrushesOnly)
{
    TStrokeOptionPanel& z = *tool().FZB5Options;
    const struct {
        TToolDetail td;
        bool shown;
    } rows[] = {{tdPencil5, true}, {tdPencil1, false}, {tdPencil4, false}, {tdAirBrush5, true},
                {tdSeedFill, false}, {tdWaterColor5, true}, {tdGradient, false}};
    for (const auto& r : rows) {
        // As the user reaches a variant: the item of its button's menu.
        QAction* item = tool().menuItemOf(r.td);
        ASSERT_TRUE(item) << int(r.td);
        item->trigger();
        QApplication::processEvents();
        ASSERT_EQ(tool().FToolMode, r.td);
        SCOPED_TRACE(mode::getToolDetailCaption(r.td));
        for (QWidget* w : std::initializer_list<QWidget*>{z.StaticSmoothLevel, z.EdtSmoothLevel, z.CheckBSplineEnable})
            EXPECT_EQ(w->isVisibleTo(tool().FZB5OptionView), r.shown) << w->metaObject()->className();
        EXPECT_FALSE(panel()->EdtSmoothLevel->isVisibleTo(panel()));
        EXPECT_FALSE(panel()->CheckBSplineEnable->isVisibleTo(panel()));
    }
}

TEST_F(ToolOptions, AnotherDocumentTakesTheBrushWhenItIsBound)
{
    TToolOptionPanel& p = *panel();
    QMdiSubWindow* sub2 = m->newDocument(120, 80);
    ASSERT_TRUE(sub2);
    auto* dw2 = qobject_cast<TDrawWindow*>(sub2);
    QApplication::processEvents();
    tool().SetWindow(dw);
    type(p.EdtBrushSpace, QStringLiteral("44"));
    EXPECT_EQ(int(strokeParam().spacing), 440);
    tool().SetWindow(dw2);
    SStrokeParam s2{};
    dw2->paper()->strokeMngr5->getParam(s2);
    EXPECT_EQ(int(s2.spacing), 440);
    dw2->setModified(false);
}

}  // namespace
