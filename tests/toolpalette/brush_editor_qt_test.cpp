// The brush editor as a user meets it: opened from a brush or nib list, its
// list and frames driven with real events, the preview against the nib
// renderer, Apply and Close, the set menu's files byte for byte, and the
// palette painting with the edited brush afterwards.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include "brush/paint_param.h"
#include "brush/pen_param.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke_mngr5.h"
#include "controls/graphic_tab_control.h"
#include "controls/graphic_trackbar.h"
#include "controls/item_pickers.h"
#include "controls/menu_arrow_button.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "controls/preset_preview.h"
#include "controls/system_colors.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "shell/main_form.h"
#include "tests/shell/main_form_test_profile.h"
#include "tests/toolpalette/brush_editor_fixture.h"
#include "toolpalette/brush_editor.h"
#include "toolpalette/nib_frame.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/pen_method_frame.h"
#include "toolpalette/tool_form.h"

namespace {

using Drive = std::function<void(TFormBrushEditor&)>;

// Searches linearly from index from and returns the first brush whose render attribute decodes to
// mode, or -1 when none does. Entries whose attribute does not decode at all are skipped rather
// than matched.
int32_t indexOfMode(const CPenMethodMngr& set, TPaintMode mode, int32_t from = 0)
{
    for (int32_t i = from; i < set.Count(); ++i) {
        TPaintMode pm{};
        if (modedef2::getPenMethodPaintMode(pm, set.getObj(i)->getRenderAttr()) && pm == mode) return i;
    }
    return -1;
}

// Each test starts from the default brush set, attached to a list view that selects item 0 and
// supports only selection, so the editor opens on the first brush.
struct BrushEditor : betest::EditorTest {
    void SetUp() override
    {
        EditorTest::SetUp();
        set.makeDefault();
        list = new TPenMethodListView(&host);
        list->SetSupportCommand(lvcBit(lvcSelect));
        list->Attach(&set);
        list->SelectItem(0, true);
        // Both set managers' file dialogs answer with setPath and report success only when it is
        // non-empty, so clearing setPath makes Open, Save or Append behave as if the dialog were
        // cancelled.
        penMtdMngr::setFileDialog([this](bool, const std::string&, std::string& path) {
            path = setPath;
            return !path.empty();
        });
        penShpMngr::setFileDialog([this](bool, const std::string&, std::string& path) {
            path = setPath;
            return !path.empty();
        });
    }
    void TearDown() override
    {
        // runModal is put back to a plain ShowModal because a driven lambda captures references
        // into this fixture and must not outlive it; the dialog hooks are cleared for the same
        // reason.
        DlgBrush::runModal = [](TFormBrushEditor& f) { return f.ShowModal(); };
        penMtdMngr::setFileDialog(nullptr);
        penShpMngr::setFileDialog(nullptr);
        // The list is detached from the set before the base teardown runs.
        list->Detach();
        EditorTest::TearDown();
    }
    // Shows the editor, lets the test act, then closes it with Close unless
    // the test closed it.
    void driveWith(Drive drive)
    {
        // The editor is shown non-modally and events are processed before the test acts, so layout
        // and first paint are done. The returned result is whatever the buttons or the close box
        // left: Close gives an OK result, the close box gives mrCancel.
        DlgBrush::runModal = [drive](TFormBrushEditor& f) {
            f.show();
            QApplication::processEvents();
            drive(f);
            // The visibility check keeps Close from being clicked when the test has already closed
            // or rejected the editor itself.
            if (f.isVisible()) QTest::mouseClick(f.ButtonCancel, Qt::LeftButton);
            return f.result();
        };
    }
    // Scans the tab strip at mid height for the first x column that hits the wanted tab, then
    // clicks 4 pixels inside it. The ASSERT returns only from this helper, so callers go on even
    // when the tab did not activate.
    static void showTab(TFormBrushEditor& f, int tab)
    {
        TGraphicTabControl* t = f.FTab;
        for (int x = 0; x < t->width(); ++x)
            if (t->HitTest(x, t->height() / 2) == tab) {
                click(t, QPoint(x + 4, t->height() / 2));
                break;
            }
        ASSERT_EQ(t->ActiveIndex(), tab);
    }
    static void shot(TFormBrushEditor& f, const char* name)
    {
        // Pending repaints are flushed first so the grab shows the editor's latest state.
        QApplication::processEvents();
        f.grab().save(QStringLiteral("screenshots/") + QLatin1String(name));
    }
    // The preview tile's picture is the nib renderer's for the working copy.
    static void expectPreviewIsTheRenderers(TFormBrushEditor& f)
    {
        // Rebuilds the preview independently: a tile of the same size is cleared to the window
        // colour and the working copy's shape is drawn on it with the window text colour. Every
        // pixel must match exactly.
        const TMemoryGraphic& shown = f.FPreview->FWork;
        ASSERT_TRUE(shown.GetPrepared());
        TMemoryGraphic ref(shown.FWidth, shown.FHeight);
        ref.FColor = Appearance::clWindow32;
        ref.Clear();
        TShapeImageParam p;
        f.FPaintParam->GetShapeImageParam(p);
        ASSERT_TRUE(modedef2::drawShapeImage(ref, p, Appearance::clWindowText32, Appearance::clWindowText32, true, 1));
        int differ = 0, inked = 0;
        for (int32_t y = 0; y < ref.FHeight; ++y)
            for (int32_t x = 0; x < ref.FWidth; ++x) {
                differ += *ref.Seek(x, y) != *shown.Seek(x, y);
                // Only RGB is compared with the background. Counting inked pixels keeps a blank
                // preview from passing against a blank reference.
                inked += (*ref.Seek(x, y) & 0xFFFFFF) != (Appearance::clWindow32 & 0xFFFFFF);
            }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(inked, 0) << "the preview shows a nib";
    }

    QWidget host;
    CPenMethodMngr set;
    TPenMethodListView* list = nullptr;
    std::string setPath;  // what the set dialogs answer
};

TEST_F(BrushEditor, EditedValuesAreAppliedToTheSelectedBrush)
{
    // The water colour brush is located by mode rather than by position, so the test survives a
    // reordered default set.
    const int32_t wc = indexOfMode(set, pmWaterColor5);
    ASSERT_GE(wc, 0);
    driveWith([&](TFormBrushEditor& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("ブラシエディタ"));
        clickItem(*f.FPenMtdList, wc);
        ASSERT_EQ(f.FPaintParam->Mode(), pmWaterColor5);
        // Apply stays disabled until something is edited and becomes enabled with the first typed
        // value.
        EXPECT_FALSE(f.ButtonOK->isEnabled());
        type(f.GrpPenMtd->RowDensity.edit, QStringLiteral("37"));
        EXPECT_TRUE(f.ButtonOK->isEnabled());
        type(f.GrpPenMtd->RowEffect[0].edit, QStringLiteral("80"));
        shot(f, "brush_editor_brush.png");

        showTab(f, 1);
        EXPECT_TRUE(f.GrpPenNib->isVisible());
        EXPECT_FALSE(f.GrpPenMtd->isVisible());
        type(f.GrpPenNib->RowRadius.edit, QStringLiteral("12.5"));
        type(f.GrpPenNib->RowAspect.edit, QStringLiteral("40"));
        type(f.GrpPenNib->RowDegree.edit, QStringLiteral("270"));
        click(f.GrpPenNib->ProfileButton(pamSquare), QPoint(14, 14));
        expectPreviewIsTheRenderers(f);
        shot(f, "brush_editor_nib.png");

        showTab(f, 2);
        EXPECT_TRUE(f.GrpStrokeOpt->isVisible());
        // A newer-engine brush offers interpolation; the pencil4 test checks the opposite.
        EXPECT_TRUE(f.GrpStrokeOpt->CheckInterpolate->isEnabled());
        type(f.GrpStrokeOpt->RowSmoothLevel.edit, QStringLiteral("5"));
        QCheckBox* ip = f.GrpStrokeOpt->CheckInterpolate;
        const bool bspline = ip->isChecked();
        // The click lands 6 pixels from the left, on the box itself rather than on its label text.
        QTest::mouseClick(ip, Qt::LeftButton, Qt::NoModifier, QPoint(6, ip->height() / 2));
        shot(f, "brush_editor_stroke.png");

        QTest::mouseClick(f.ButtonOK, Qt::LeftButton);
        // Applying disables Apply again and marks the set as modified on the path label.
        EXPECT_FALSE(f.ButtonOK->isEnabled());
        EXPECT_TRUE(f.LblPath->Modified());
        const CPenMethodObj* o = set.getObj(wc);
        const SStrokeParam sp = o->getStrokeParam();
        // The stored values are scaled integers. Density 37 percent is stored as 370, and radius
        // 12.5 as 1250.
        EXPECT_EQ(int(sp.opaque), 370);
        EXPECT_EQ(int(sp.smooth), 5);
        // The click toggled interpolation, so the stored type is the opposite of the state read
        // before the click.
        EXPECT_EQ(int(sp.interpolateType), int(bspline ? itLinear : itBSpline));
        // The effect value lives in the low 16 bits of the render attribute's first parameter.
        EXPECT_EQ(int(o->getRenderAttr().param1.all) & 0xFFFF, 80);
        const SPenParam pp = o->getShapeObj()->getPenParam();
        EXPECT_EQ(int(pp.radius), 1250);
        // An aspect of 40 is stored as a flat rate of 600, and 50 is stored as 500 in the nib
        // test.
        EXPECT_EQ(int(pp.flatRate), 600);
        SPenParam deg{};
        setDegreeSingle(deg, -90.0f);  // the record's own rounding of -90 degrees
        EXPECT_EQ(int(pp.degree), int(deg.degree));
        // The square profile button is stored as the grade map type that this conversion yields
        // for pamSquare.
        EXPECT_EQ(o->getShapeObj()->getGradeMap().mapType, modedef2::paintAirMapToGradeMap(pamSquare));
        // The list change after Apply shows what the brush now holds.
        EXPECT_FLOAT_EQ(f.FPaintParam->FDensity, 0.37f);
        expectPreviewIsTheRenderers(f);
    });
    // The editor left through Close, which answers OK, and the set records the Apply.
    EXPECT_TRUE(DlgBrush::editBrushPreset(list));
    EXPECT_TRUE(set.Modified());
}

TEST_F(BrushEditor, WhatIsNotAppliedIsDropped)
{
    // The set is written to disk before any edit, so the files compared later show byte for byte
    // whether anything reached the set.
    setPath = file("before.pmt");
    ASSERT_TRUE(set.save(setPath));
    set.setModified(false);
    const int32_t pencil = indexOfMode(set, pmPencil5), air = indexOfMode(set, pmAirBrush5);
    // This reads the air brush's stored density through the same parameter type the editor uses
    // for its working copy.
    const float airDensity = TPaintParam(set.getObj(air), *std::make_unique<bool>()).FDensity;
    driveWith([&](TFormBrushEditor& f) {
        clickItem(*f.FPenMtdList, pencil);
        type(f.GrpPenMtd->RowDensity.edit, QStringLiteral("12"));
        EXPECT_TRUE(f.ButtonOK->isEnabled());
        // Another brush reloads the working copy and takes Apply away.
        clickItem(*f.FPenMtdList, air);
        EXPECT_FALSE(f.ButtonOK->isEnabled());
        EXPECT_FLOAT_EQ(f.FPaintParam->FDensity, airDensity);
        // The number control shows density as a percentage, so 0.5 is shown as 50.
        EXPECT_FLOAT_EQ(f.GrpPenMtd->NumDensity.Value(), airDensity * 100);
        type(f.GrpPenMtd->RowDensity.edit, QStringLiteral("13"));
        f.close();  // the window's close box
        EXPECT_EQ(f.result(), mrCancel);
    });
    // The close box gives mrCancel, so the call reports false and the set stays unmodified. The
    // identical file then shows that neither the pencil edit nor the air brush edit was kept.
    EXPECT_FALSE(DlgBrush::editBrushPreset(list));
    EXPECT_FALSE(set.Modified());
    ASSERT_TRUE(set.save(file("after.pmt")));
    EXPECT_EQ(bytes(file("after.pmt")), bytes(file("before.pmt")));

    // A second session types into the selected brush and leaves through Close without Apply. The
    // result is OK, but the saved bytes still match the first file.
    driveWith([&](TFormBrushEditor& f) { type(f.GrpPenMtd->RowDensity.edit, QStringLiteral("14")); });
    EXPECT_TRUE(DlgBrush::editPenMtd(list)) << "Close answers OK";
    ASSERT_TRUE(set.save(file("after.pmt")));
    EXPECT_EQ(bytes(file("after.pmt")), bytes(file("before.pmt")));
}

// Esc is no way out: Close is not the cancel button, so a stray Esc keeps
// the editor and its unapplied edit.
TEST_F(BrushEditor, EscapeKeepsTheEditorAndItsEdit)
{
    const int32_t air = indexOfMode(set, pmAirBrush5);
    driveWith([&](TFormBrushEditor& f) {
        clickItem(*f.FPenMtdList, air);
        type(f.GrpPenMtd->RowDensity.edit, QStringLiteral("12"));
        QTest::keyClick(&f, Qt::Key_Escape);
        QApplication::processEvents();
        ASSERT_TRUE(f.isVisible()) << "Esc closed the editor";
        EXPECT_TRUE(f.ButtonOK->isEnabled());
        // Apply after the Esc shows the edit survived it; driveWith then leaves through Close.
        QTest::mouseClick(f.ButtonOK, Qt::LeftButton);
    });
    EXPECT_TRUE(DlgBrush::editBrushPreset(list));
    // A tolerance is used because the density passes through the stored integer form before being
    // read back.
    EXPECT_NEAR(TPaintParam(set.getObj(air), *std::make_unique<bool>()).FDensity, 0.12f, 0.002f);
}

// A set load that read nothing (the open dialog cancelled, a revert to a
// file that is no brush set) leaves the selection and the unapplied edit
// alone.
TEST_F(BrushEditor, ALoadThatReadNothingKeepsTheSelectionAndTheEdit)
{
    // The set is first saved to this file; the revert case later overwrites the file with plain
    // text.
    const std::string damaged = file("damaged.pmt");
    ASSERT_TRUE(set.save(damaged));
    const int32_t air = indexOfMode(set, pmAirBrush5);
    // Requiring a brush other than item 0 means a load that reset the selection to the first item
    // would be detected.
    ASSERT_GT(air, 0);
    struct Case {
        const char* name;
        bool revert;
    };
    // Each case runs its own editor session, with a fresh edit each time.
    for (const Case c : {Case{"open cancelled", false}, Case{"reverted to a damaged file", true}}) {
        driveWith([&](TFormBrushEditor& f) {
            clickItem(*f.FPenMtdList, air);
            type(f.GrpPenMtd->RowDensity.edit, QStringLiteral("12"));
            // With no path, the open dialog answers as cancelled.
            setPath.clear();
            if (c.revert) {
                // The set is marked modified, and the revert item is then required to be enabled.
                set.setModified(true);
                std::ofstream(damaged, std::ios::binary | std::ios::trunc) << "not a brush set";
            }
            // The menu is prepared as when opened, before its items' enabled state is checked.
            f.PopupPopup();
            QAction* a = c.revert ? f.MenuSetRevert : f.MenuSetOpen;
            ASSERT_TRUE(a->isEnabled()) << c.name;
            a->trigger();
            EXPECT_EQ(f.FPenMtdList->GetSelectIndex(), air) << c.name;
            EXPECT_EQ(set.getCurIndex(), air) << c.name;
            EXPECT_TRUE(f.ButtonOK->isEnabled()) << c.name;
            EXPECT_FLOAT_EQ(f.FPaintParam->FDensity, 0.12f) << c.name;
        });
        // The result is ignored; each session leaves through Close.
        DlgBrush::editBrushPreset(list);
    }
}

TEST_F(BrushEditor, KindLockAndOlderEngineStrokeOptions)
{
    // pencil4 is an older-engine brush whose kind is unique in the default set.
    const int32_t p4 = indexOfMode(set, pmPencil4);
    driveWith([&](TFormBrushEditor& f) {
        clickItem(*f.FPenMtdList, p4);
        ASSERT_EQ(f.FPaintParam->PaintLevel(), pl4);
        // The only brush of its kind keeps its kind.
        EXPECT_FALSE(f.GrpPenMtd->PM4CmbType->isEnabled());
        EXPECT_TRUE(f.GrpPenMtd->PM4CmbType->isVisibleTo(&f));
        // An older-engine brush has no smoothing nor interpolation.
        EXPECT_FLOAT_EQ(f.GrpStrokeOpt->NumSmoothLevel.Value(), 0.0f);
        EXPECT_FALSE(f.GrpStrokeOpt->CheckInterpolate->isChecked());
        EXPECT_FALSE(f.GrpStrokeOpt->CheckInterpolate->isEnabled());

        // Duplicating appends the copy at the end of the set and selects it.
        f.MenuItemDuplicate->trigger();
        const int32_t copy = f.FPenMtdList->GetSelectIndex();
        EXPECT_EQ(copy, set.Count() - 1);
        EXPECT_TRUE(f.GrpPenMtd->PM4CmbType->isEnabled()) << "a second pencil may change its kind";
        type(f.GrpStrokeOpt->RowSmoothLevel.edit, QStringLiteral("9"));
        type(f.GrpPenMtd->RowSpace.edit, QStringLiteral("30"));
        QTest::mouseClick(f.ButtonOK, Qt::LeftButton);
        const SStrokeParam sp = set.getObj(copy)->getStrokeParam();
        // The typed smoothing of 9 never reaches the older-engine copy. Smoothing stays 0,
        // interpolation stays linear, and spacing 30 is stored as 300.
        EXPECT_EQ(int(sp.smooth), 0);
        EXPECT_EQ(int(sp.interpolateType), int(itLinear));
        EXPECT_EQ(int(sp.spacing), 300);
    });
    EXPECT_TRUE(DlgBrush::editBrushPreset(list));
}

TEST_F(BrushEditor, SetMenuFilesRoundTripByteForByte)
{
    const int32_t air = indexOfMode(set, pmAirBrush5);
    const std::string a = file("edited.pmt");
    driveWith([&](TFormBrushEditor& f) {
        clickItem(*f.FPenMtdList, air);
        typeText(f.GrpPenMtd->EdtName, QStringLiteral("ふわふわ"));
        // nextImage is what the fixture's image dialog answers for the next load button, here a
        // black 20 by 12 picture.
        nextImage = blackPng("icon.png", 20, 12);
        QTest::mouseClick(f.GrpPenMtd->BtnIconLoad, Qt::LeftButton);
        showTab(f, 1);
        nextImage = blackPng("nib.png", 24, 16);
        QTest::mouseClick(f.GrpPenNib->BtnShapeLoad, Qt::LeftButton);
        // A scale of 250 is stored directly as a zoom rate of 250.
        type(f.GrpPenNib->EdtScale, QStringLiteral("250"));
        QTest::mouseClick(f.ButtonOK, Qt::LeftButton);

        // Save writes to this path, which the label then shows as unmodified.
        setPath = a;
        f.MenuSetSave->trigger();
        EXPECT_EQ(f.LblPath->Path().toStdString(), a);
        EXPECT_FALSE(f.LblPath->Modified());

        // Revert drops a later change; Append keeps the selection.
        type(f.GrpPenNib->EdtScale, QStringLiteral("300"));
        QTest::mouseClick(f.ButtonOK, Qt::LeftButton);
        f.PopupPopup();
        EXPECT_TRUE(f.MenuSetRevert->isEnabled());
        // Revert rereads the saved file, so the later scale of 300 is lost and the selection goes
        // back to item 0.
        f.MenuSetRevert->trigger();
        EXPECT_EQ(set.getObj(air)->getShapeObj()->getZoomRate(), 250);
        EXPECT_EQ(f.FPenMtdList->GetSelectIndex(), 0);
        clickItem(*f.FPenMtdList, air);
        const int32_t n = set.Count();
        // setPath still names the saved file, so Append loads the same set again and doubles the
        // count while keeping the selection.
        f.MenuSetAppend->trigger();
        EXPECT_EQ(set.Count(), 2 * n);
        EXPECT_EQ(f.FPenMtdList->GetSelectIndex(), air);
        EXPECT_FALSE(f.IsNibKind());
    });
    DlgBrush::editPenMtd(list);

    CPenMethodMngr loaded;
    // A separate manager loads the file; saving it again must reproduce every byte, including the
    // name, the icon and the nib image.
    ASSERT_TRUE(loaded.load(a, false));
    const CPenMethodObj* o = loaded.getObj(air);
    EXPECT_EQ(o->Name(), u"ふわふわ");
    ASSERT_TRUE(o->hasIcon());
    ASSERT_TRUE(o->hasShape() && o->getShapeObj()->hasImage());
    EXPECT_EQ(o->getShapeObj()->getZoomRate(), 250);
    ASSERT_TRUE(loaded.save(file("again.pmt")));
    EXPECT_EQ(bytes(file("again.pmt")), bytes(a));
}

TEST_F(BrushEditor, NibEditorAppliesIntoTheNibSet)
{
    // A default nib set on its own list view, which opens the editor in nib mode.
    CPenShapeMngr nibs;
    nibs.appendDefaultShapes();
    TPenNibListView nibList(&host);
    nibList.SetSupportCommand(lvcBit(lvcSelect));
    nibList.Attach(&nibs);
    const std::string a = file("nibs.psh");
    driveWith([&](TFormBrushEditor& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("ペン先エディタ"));
        // Without tabs the nib group takes the tab area's place at the same vertical position.
        EXPECT_EQ(f.FTab, nullptr);
        EXPECT_TRUE(f.GrpPenNib->isVisible());
        EXPECT_FALSE(f.GrpPenMtd->isVisible());
        EXPECT_EQ(f.GrpPenNib->y(), f.BoxTab->y());
        // Item counts match only when the nib list adds no alias entry of its own.
        ASSERT_EQ(f.FPenNibList->GetItemCount(), nibs.Count()) << "no alias entry";
        clickItem(*f.FPenNibList, 2);
        EXPECT_EQ(nibs.getCurIndex(), 2);
        type(f.GrpPenNib->RowRadius.edit, QStringLiteral("33"));
        type(f.GrpPenNib->RowAspect.edit, QStringLiteral("50"));
        type(f.GrpPenNib->RowMinRad.edit, QStringLiteral("20"));
        expectPreviewIsTheRenderers(f);
        shot(f, "brush_editor_nib_only.png");
        QTest::mouseClick(f.ButtonOK, Qt::LeftButton);
        const SPenParam pp = nibs.getObj(2)->getPenParam();
        // Radius 33 is stored as 3300, aspect 50 as 500, and minimum radius 20 as 200.
        EXPECT_EQ(int(pp.radius), 3300);
        EXPECT_EQ(int(pp.flatRate), 500);
        EXPECT_EQ(int(pp.radiusMin), 200);
        EXPECT_TRUE(nibs.Modified());
        setPath = a;
        // The nib set is saved through the same set menu, to a, for the round trip below.
        f.MenuSetSave->trigger();
    });
    // The editor left through Close after Apply, so the nib preset call reports true.
    EXPECT_TRUE(DlgBrush::editNibPreset(&nibList));
    CPenShapeMngr loaded;
    ASSERT_TRUE(loaded.load(a, false));
    EXPECT_EQ(int(loaded.getObj(2)->getPenParam().radius), 3300);
    ASSERT_TRUE(loaded.save(file("nibs2.psh")));
    EXPECT_EQ(bytes(file("nibs2.psh")), bytes(a));
    nibList.Detach();
}

TEST_F(BrushEditor, ListDisplayTypeCarriesOverBetweenRuns)
{
    // A profile store is installed so the editor reads and writes list display types there. Slot 0
    // belongs to the brush list and slot 1 to the nib list.
    TPaletteProfileStore prof;
    paletteProfile::install(&prof);
    {
        // Nothing remembered: the list keeps its own type.
        TFormBrushEditor f(&set, nullptr, nullptr);
        // The zero-delay timer fires once the modal loop runs, so the editor is closed from inside
        // ShowModal.
        QTimer::singleShot(0, &f, [&] { QTest::mouseClick(f.ButtonCancel, Qt::LeftButton); });
        f.ShowModal();
        // With nothing remembered, the list's own type is written back on close.
        EXPECT_EQ(prof.EditorListTypes[0], int32_t(lvListS));
    }
    prof.EditorListTypes[0] = lvIconL;
    prof.EditorListTypes[1] = lvIconS;  // the nib list has no small icons
    CPenShapeMngr nibs;
    nibs.appendDefaultShapes();
    {
        TFormBrushEditor f(&set, nullptr, nullptr);
        QTimer::singleShot(0, &f, [&] {
            EXPECT_EQ(f.FPenMtdList->FType, lvIconL);
            // Display menu entry 5 picks the list view, which is stored as lvListM.
            f.MenuDisp[5]->trigger();  // list
            QTest::mouseClick(f.ButtonCancel, Qt::LeftButton);
        });
        // Close ends the modal run with mrOK.
        EXPECT_EQ(f.ShowModal(), mrOK);
    }
    EXPECT_EQ(prof.EditorListTypes[0], int32_t(lvListM));
    {
        TFormBrushEditor f(nullptr, &nibs, nullptr);
        f.SetEditorType(beEditPenNib);
        QTimer::singleShot(0, &f, [&] {
            // The remembered small-icon type is not applied to the nib list, which shows lvListM.
            EXPECT_EQ(f.FPenNibList->FType, lvListM) << "an unsupported type is not applied";
            // Rejecting still writes the list type back, as the check after ShowModal shows.
            f.reject();
        });
        EXPECT_EQ(f.ShowModal(), mrCancel);
    }
    EXPECT_EQ(prof.EditorListTypes[1], int32_t(lvListM));
    // The store is uninstalled before it goes out of scope.
    paletteProfile::install(nullptr);
}

// The palette in the main window: an edit made through its brush list is
// what the next stroke paints with.
struct PaletteBrushEditor : betest::EditorTest {
    void SetUp() override
    {
        EditorTest::SetUp();
        // The main window runs on the test profile with draw tool autosave off, and a pencil5 tool
        // is selected on a 120 by 90 document.
        useMainFormTestProfile();
        appProfile().DrawToolAutoSave = false;
        m = std::make_unique<TMainForm>();
        m->show();
        QApplication::processEvents();
        QMdiSubWindow* sub = m->newDocument(120, 90);
        ASSERT_TRUE(sub);
        dw = qobject_cast<TDrawWindow*>(sub);
        QApplication::processEvents();
        m->tool()->selectToolDetail(tdPencil5);
    }
    void TearDown() override
    {
        // runModal is restored, and the document is marked unmodified before the main window is
        // destroyed.
        DlgBrush::runModal = [](TFormBrushEditor& f) { return f.ShowModal(); };
        if (dw) dw->setModified(false);
        boxes->answer = 7;
        // The main window is destroyed before the base teardown runs.
        m.reset();
        EditorTest::TearDown();
    }
    std::unique_ptr<TMainForm> m;
    TDrawWindow* dw = nullptr;
};

TEST_F(PaletteBrushEditor, TheNextStrokeUsesTheEditedBrush)
{
    TToolForm& tool = *m->tool();
    // The lambda captures nothing. It applies a density of 37, then leaves through Close so the
    // call answers OK.
    DlgBrush::runModal = [](TFormBrushEditor& f) {
        f.show();
        QApplication::processEvents();
        EXPECT_EQ(f.FPaintParam->Mode(), pmPencil5) << "the palette's brush is the one shown";
        betest::EditorTest::type(f.GrpPenMtd->RowDensity.edit, QStringLiteral("37"));
        // "画像から作成" takes the document's picture.
        EXPECT_TRUE(f.GrpPenNib->BtnShapeCreate->isEnabled());
        QTest::mouseClick(f.ButtonOK, Qt::LeftButton);
        QTest::mouseClick(f.ButtonCancel, Qt::LeftButton);
        return f.result();
    };
    EXPECT_TRUE(DlgBrush::editBrushPreset(tool.FDrpPenMtd));
    EXPECT_FLOAT_EQ(tool.GetPaintParam()->FDensity, 0.37f);
    SStrokeParam sp{};
    // The edit reaches the open document's stroke manager, not only the palette's parameters.
    // Density 0.37 arrives there as an opacity of 370.
    dw->paper()->strokeMngr5->getParam(sp);
    EXPECT_EQ(int(sp.opaque), 370);
}

}  // namespace
