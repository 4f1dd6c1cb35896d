/*
 * Builds the modal brush and nib editor. A list view on the palette's set selects an item, whose
 * values are read into the working TPaintParam and pushed into the pen-method, nib and
 * stroke-option frames. Edits in any frame flow back through FrameChange into that copy and the
 * preview, and Apply writes the copy into the selected item. FValueUpdate keeps the filling of
 * frames from a list from counting as an edit. The DlgBrush routines build an editor on a list's
 * set, run it modally and record in shared state whether the set changed, which the installed list
 * hooks read afterwards.
 */
#include "toolpalette/brush_editor.h"

#include <cmath>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/pen_shape_obj.h"
#include "controls/graphic_tab_control.h"
#include "controls/graphic_trackbar.h"
#include "controls/menu_arrow_button.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "controls/preset_preview.h"
#include "document/paper.h"
#include "docwindow/draw_window.h"
#include "raster/ttc.h"
#include "resources/string_ids.h"
#include "toolpalette/editor_values.h"
#include "toolpalette/nib_frame.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/pen_method_frame.h"
#include "toolpalette/tool_form.h"

using namespace Appearance;
using namespace brushEditorParts;
using namespace zbStr;

// ---------------------------------------------------------------- stroke options

TFrameStrokeOpt::TFrameStrokeOpt(QWidget* parent) : QWidget(parent)
{
    resize(344, 380);
    // Smoothing starts at 2 within 0 to 24, with 12 as the centre and a step of 1; the model is
    // set up before makeRow binds the edit to it.
    setupNum(NumSmoothLevel, {2, 0, 24, 12, 1});
    GroupInterpolate = new QGroupBox(str(S_BRE_GRP_INTERPOLATE), this);
    GroupInterpolate->setGeometry(0, 0, 344, 76);
    // Glyph -1 gives the row no icon; the "%1.0f" format shows whole numbers, and the slider runs
    // from x 184 to 336.
    RowSmoothLevel = makeRow(GroupInterpolate, NumSmoothLevel, -1, S_BRE_SMOOTH_LEVEL, QStringLiteral("%1.0f"),
                             QString(), 8, 20, 336);
    CheckInterpolate = new QCheckBox(str(S_BRE_INTERPOLATE), GroupInterpolate);
    CheckInterpolate->setGeometry(28, 46, 200, 20);
    // Both ends of the row report to ValueChange, which mirrors the value into the other end.
    NumSmoothLevel.OnChange = [this](TNumMngr* s) { ValueChange(s); };
    RowSmoothLevel.track->OnChange = [this](TGraphicTrackbar* s) { ValueChange(s); };
    // Puts the slider in step with the model's starting value.
    RowSmoothLevel.track->SetPosition(NumSmoothLevel.GetPosition());
    // The checkbox has no partner control to mirror, so it reports straight to FOnChange.
    connect(CheckInterpolate, &QCheckBox::toggled, this, [this] {
        if (FOnChange) FOnChange();
    });
}

TFrameStrokeOpt::~TFrameStrokeOpt()
{
    // Callbacks are cleared first so nothing torn down later can call back through them.
    FOnChange = nullptr;
    NumSmoothLevel.OnChange = nullptr;
    RowSmoothLevel.track->OnChange = nullptr;
}

void TFrameStrokeOpt::ValueChange(const void* Sender)
{
    // Moving one end raises the other end's OnChange, which re-enters here; the flag stops that
    // echo.
    if (FValueUpdate) return;
    FValueUpdate = true;
    bool handled = true;
    if (Sender == &NumSmoothLevel)
        RowSmoothLevel.track->SetPosition(NumSmoothLevel.GetPosition());
    else if (Sender == RowSmoothLevel.track)
        NumSmoothLevel.SetPosition(RowSmoothLevel.track->GetPosition());
    else
        handled = false;
    FValueUpdate = false;
    // Reports once, after both ends agree, and only for the two known senders.
    if (handled && FOnChange) FOnChange();
}

bool TFrameStrokeOpt::GetPaintParam(TPaintParam* A) const
{
    if (!A) return false;
    // Rounds to the nearest integer, e.g. 3.6 becomes 4.
    A->FSmoothLevel = int32_t(std::nearbyint(NumSmoothLevel.Value()));
    A->FInterpolateType = CheckInterpolate->isChecked() ? itBSpline : itLinear;
    return true;
}

bool TFrameStrokeOpt::SetPaintParam(const TPaintParam* A)
{
    if (!A) return false;
    // FOnChange is held off while values are loaded, so loading does not count as an edit; it is
    // restored afterwards.
    const auto keep = std::exchange(FOnChange, nullptr);
    NumSmoothLevel.SetValue(float(A->FSmoothLevel));
    CheckInterpolate->setChecked(A->FInterpolateType == itBSpline);
    FOnChange = keep;
    return true;
}

void TFrameStrokeOpt::SetControlEnabled(bool enable)
{
    // Disabling first sets smoothing to 0 and interpolation off, again without reporting a change.
    if (!enable) {
        const auto keep = std::exchange(FOnChange, nullptr);
        NumSmoothLevel.SetValue(0);
        CheckInterpolate->setChecked(false);
        FOnChange = keep;
    }
    CheckInterpolate->setEnabled(enable);
    RowSmoothLevel.track->setEnabled(enable);
    RowSmoothLevel.caption->setEnabled(enable);
}

// ---------------------------------------------------------------- the editor

TFormBrushEditor::TFormBrushEditor(CPenMethodMngr* penMtdMngr, CPenShapeMngr* penNibMngr, const TPaintParam* alias,
                                   QWidget* parent)
    : TFormPresetEditor(parent), FPenMtdMngr(penMtdMngr), FPenNibMngr(penNibMngr)
{
    // BoxTab only marks where the tab control goes and stays hidden.
    BoxTab = new QWidget(this);
    BoxTab->setGeometry(256, 8, 344, 24);
    BoxTab->hide();
    GrpPenMtd = new TFramePenMtdEditor(this);
    GrpPenNib = new TFramePenNibEditor(this);
    GrpStrokeOpt = new TFrameStrokeOpt(this);
    // All three frames share one rectangle; TabChange decides which one shows.
    for (QWidget* f : {static_cast<QWidget*>(GrpPenMtd), static_cast<QWidget*>(GrpPenNib),
                       static_cast<QWidget*>(GrpStrokeOpt)})
        f->setGeometry(256, 34, 344, 380);
    bool ok = false;
    // The working copy comes from alias when given, otherwise from the pmPencil5 defaults.
    FPaintParam = alias ? std::make_unique<TPaintParam>(alias, ok) : std::make_unique<TPaintParam>(pmPencil5);
    FPreview = new TPenNibPreview(this);
    FPreview->setGeometry(BoxPreview->geometry());
    // Revert, append and open share one handler, which tells them apart by sender.
    for (QAction* a : {MenuSetRevert, MenuSetAppend, MenuSetOpen})
        connect(a, &QAction::triggered, this, [this, a] { MenuSetLoadClick(a); });
    connect(MenuSetSave, &QAction::triggered, this, [this] { MenuSetSaveClick(); });
    // FEditorType starts at 255, so this first call never takes the early return.
    SetEditorType(beEditPenMtd);
}

TFormBrushEditor::~TFormBrushEditor()
{
    // Frame callbacks are cut before anything is deleted, so no FrameChange runs during teardown.
    GrpPenMtd->FOnChange = nullptr;
    GrpPenNib->FOnChange = nullptr;
    GrpStrokeOpt->FOnChange = nullptr;
    // The preview borrows the working copy's nib image.
    delete FPreview;
    FPreview = nullptr;
    // Lists are detached from their sets before being deleted.
    if (FPenMtdList) FPenMtdList->Detach();
    if (FPenNibList) FPenNibList->Detach();
    delete FPenMtdList;
    delete FPenNibList;
}

void TFormBrushEditor::bindFrames(bool penMethod)
{
    const auto change = [this] { FrameChange(); };
    GrpPenNib->FOnChange = change;
    // The nib frame always reports; the pen-method and stroke frames report only in brush mode.
    GrpPenMtd->FOnChange = penMethod ? std::function<void()>(change) : nullptr;
    GrpStrokeOpt->FOnChange = penMethod ? std::function<void()>(change) : nullptr;
}

void TFormBrushEditor::SetEditorType(TBrushEditorType AType)
{
    // Setting the current type again changes nothing.
    if (AType == FEditorType) return;
    FEditorType = AType;
    // Switching kind drops the old lists and tab control and builds them anew.
    if (FPenMtdList) FPenMtdList->Detach();
    if (FPenNibList) FPenNibList->Detach();
    delete FPenMtdList;
    delete FPenNibList;
    delete FTab;
    FPenMtdList = nullptr;
    FPenNibList = nullptr;
    FTab = nullptr;
    if (IsNibKind()) {
        setWindowTitle(str(S_BRE_CAPTION_NIB));
        GrpPenMtd->hide();
        GrpStrokeOpt->hide();
        GrpPenNib->show();
        const QRect g = GrpPenNib->geometry();
        // Without tabs the nib frame is stretched up to BoxTab's top, keeping its bottom: a frame
        // at y 34, 380 high (bottom 413), becomes y 8 and 406 high.
        GrpPenNib->setGeometry(g.left(), BoxTab->y(), g.width(), g.bottom() + 1 - BoxTab->y());
        bindFrames(false);
    } else {
        setWindowTitle(str(S_BRE_CAPTION_BRUSH));
        FTab = new TGraphicTabControl(this);
        FTab->setGeometry(BoxTab->geometry());
        // The tab order brush, nib, stroke gives the indices 0, 1, 2 that TabChange uses.
        for (int id : {S_BRE_TAB_BRUSH, S_BRE_TAB_NIB, S_BRE_TAB_STROKE}) FTab->AddTab(str(id));
        FTab->OnChange = [this](TCustomGraphicTabControl*) { TabChange(); };
        FTab->show();
        GrpPenMtd->show();
        GrpPenNib->hide();
        GrpStrokeOpt->hide();
        bindFrames(true);
    }
    // Only the two edit types get a list, and only when their set is given.
    if (AType == beEditPenMtd && FPenMtdMngr) {
        FPenMtdList = new TPenMethodListView(this);
        FPenMtdList->SetShowAll(true);
        attachList(FPenMtdList, FPenMtdMngr, lvListS, [this] { PenMtdListChange(); });
    } else if (AType == beEditPenNib && FPenNibMngr) {
        FPenNibList = new TPenNibListView(this);
        FPenNibList->FUseAlias = false;
        FPenNibList->FAliasSelected = false;
        attachList(FPenNibList, FPenNibMngr, lvListM, [this] { PenNibListChange(); });
    }
    UpdatePathLabel();
}

template <class View, class Set>
void TFormBrushEditor::attachList(View* L, Set* set, TListViewType type, std::function<void()> change)
{
    const QRect lv = BoxListView->geometry();
    L->SetDisplayType(type);
    L->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcDrag) | lvcBit(lvcDrop));
    L->SetBounds(lv.x(), lv.y(), lv.width(), lv.height());
    L->Attach(set);
    L->FOnChange = [change](TzBListView*) { change(); };
    // Any change the list makes to its set marks FSetChanged.
    L->FOnModified = [this](TzBListView*) { FSetChanged = true; };
    L->show();
    // A selection of -1 is clamped to item 0.
    L->SelectItem(std::max(L->GetSelectIndex(), 0), true);
}

void TFormBrushEditor::RestoreListType()
{
    // Brush and nib lists keep their display types in separate slots, 0 and 1.
    if (TzBListView* L = GetActiveListView()) editorValues::restoreListType(*L, IsNibKind() ? 1 : 0);
}

void TFormBrushEditor::StoreListType()
{
    if (TzBListView* L = GetActiveListView()) editorValues::storeListType(*L, IsNibKind() ? 1 : 0);
}

TzBListView* TFormBrushEditor::GetActiveListView()
{
    if (IsNibKind()) return FPenNibList;
    return FPenMtdList;
}

void TFormBrushEditor::UpdatePathLabel()
{
    // The label follows the active kind's set and is left untouched when that set is null.
    if (IsNibKind() && FPenNibMngr) {
        LblPath->SetPath(QString::fromStdString(FPenNibMngr->LastPath()));
        LblPath->SetModified(FPenNibMngr->Modified());
    } else if (!IsNibKind() && FPenMtdMngr) {
        LblPath->SetPath(QString::fromStdString(FPenMtdMngr->LastPath()));
        LblPath->SetModified(FPenMtdMngr->Modified());
    }
}

std::string TFormBrushEditor::GetLastPath()
{
    if (IsNibKind()) return FPenNibMngr ? FPenNibMngr->LastPath() : std::string();
    return FPenMtdMngr ? FPenMtdMngr->LastPath() : std::string();
}

void TFormBrushEditor::TabChange()
{
    if (!FTab) return;
    // Index 0 shows the pen-method frame, 1 the nib frame, 2 the stroke options.
    const int t = FTab->ActiveIndex();
    GrpPenMtd->setVisible(t == 0);
    GrpPenNib->setVisible(t == 1);
    GrpStrokeOpt->setVisible(t == 2);
}

void TFormBrushEditor::showPreview()
{
    TShapeImageParam p;
    FPaintParam->GetShapeImageParam(p);
    FPreview->SetShapeImageParam(p);
}

void TFormBrushEditor::PenMtdListChange()
{
    // While frames are filled from the list, their change callbacks reach FrameChange, which
    // returns at once because FValueUpdate is set.
    if (FValueUpdate || !FPenMtdList) return;
    FValueUpdate = true;
    FPaintParam->Read(FPenMtdList->GetAliasParam());
    GrpPenMtd->SetPaintParam(FPaintParam.get());
    // The method-type combo is usable only when the selected item can be deleted.
    GrpPenMtd->FActiveCmbType->setEnabled(FPenMtdList->CanDeleteItem(FPenMtdList->GetSelectIndex()));
    GrpPenNib->SetPaintParam(FPaintParam.get());
    showPreview();
    GrpStrokeOpt->SetPaintParam(FPaintParam.get());
    // Stroke options belong only to paint level pl5; at other levels they are cleared and
    // disabled.
    GrpStrokeOpt->SetControlEnabled(FPaintParam->PaintLevel() == pl5);
    // A freshly read item has nothing to apply yet.
    ButtonOK->setEnabled(false);
    FValueUpdate = false;
}

void TFormBrushEditor::PenNibListChange()
{
    if (FValueUpdate || !FPenNibList) return;
    FValueUpdate = true;
    // With no selected item the working copy stays as it was.
    if (const CPenShapeObj* o = FPenNibList->GetSelectItemRef()) FPaintParam->Read(o);
    GrpPenNib->SetPaintParam(FPaintParam.get());
    showPreview();
    ButtonOK->setEnabled(false);
    FValueUpdate = false;
}

void TFormBrushEditor::FrameChange()
{
    if (FValueUpdate) return;
    FValueUpdate = true;
    if (IsNibKind()) {
        GrpPenNib->GetPaintParam(FPaintParam.get());
    } else {
        // The pen-method frame resets every value to its kind's defaults first.
        GrpPenMtd->GetPaintParam(FPaintParam.get());
        // The nib frame's values are read after the pen method's, so they override those defaults.
        GrpPenNib->GetPaintParam(FPaintParam.get());
        if (FPaintParam->PaintLevel() == pl5) GrpStrokeOpt->GetPaintParam(FPaintParam.get());
    }
    showPreview();
    // Any frame edit makes Apply available.
    ButtonOK->setEnabled(true);
    FValueUpdate = false;
}

void TFormBrushEditor::ButtonOKClick()
{
    TFormPresetEditor::ButtonOKClick();
    if (IsNibKind()) {
        CPenShapeObj* o = FPenNibList ? FPenNibList->GetSelectItemRef() : nullptr;
        // The set is marked modified and its previews redrawn only when Write succeeds.
        if (o && FPaintParam->Write(o)) {
            FPenNibMngr->setModified(true);
            FPenNibList->InvalidatePreviews();
            FPenNibList->UpdateDisplayPosition(true);
            FSetChanged = true;
        }
        if (FPenNibMngr) LblPath->SetModified(FPenNibMngr->Modified());
    } else if (FPenMtdList) {
        // The copy goes into the list's alias, which SaveAlias then stores in the selected item.
        FPenMtdList->GetAliasParam()->Read(FPaintParam.get());
        FPenMtdList->SaveAlias();
        FPenMtdList->UpdateDisplayPosition(true);
        FSetChanged = true;
        LblPath->SetModified(FPenMtdMngr->Modified());
    }
    ButtonOK->setEnabled(false);
}

void TFormBrushEditor::MenuSetLoadClick(QAction* Sender)
{
    TzBListView* L = GetActiveListView();
    if (!L) return;
    const bool append = Sender == MenuSetAppend;
    bool loaded = false;
    if (IsNibKind()) {
        // Revert reloads the last path without appending.
        if (Sender == MenuSetRevert) loaded = FPenNibMngr->load(FPenNibMngr->LastPath(), false);
        else loaded = FPenNibMngr->load(append);
    } else {
        if (Sender == MenuSetRevert) loaded = FPenMtdMngr->load(FPenMtdMngr->LastPath(), false);
        else loaded = FPenMtdMngr->load(append);
    }
    // Nothing read (the dialog cancelled, the file gone): the selection and
    // what is being edited stay.
    if (loaded) {
        FSetChanged = true;
        L->InvalidatePreviews();
        // An append keeps the selection; a replacing load selects the first item.
        if (append)
            L->UpdateDisplayPosition(true);
        else
            L->SelectItem(0, true);
    }
    UpdatePathLabel();
}

void TFormBrushEditor::MenuSetSaveClick()
{
    // Saves the active kind's set, then refreshes the label's path and modified mark.
    if (IsNibKind() && FPenNibMngr) FPenNibMngr->save();
    else if (!IsNibKind() && FPenMtdMngr) FPenMtdMngr->save();
    UpdatePathLabel();
}

// ---------------------------------------------------------------- open routines

namespace DlgBrush {

// Replaceable so the modal run can be driven without a real dialog loop.
std::function<int(TFormBrushEditor&)> runModal = [](TFormBrushEditor& f) { return f.ShowModal(); };

namespace {

// Shared between the list hooks and the open routines: the installing palette, and whether the
// last editor run changed its set.
TToolForm* s_palette = nullptr;
bool s_lastChanged = false;

// The list's top-level window owns the editor; null stays null.
QWidget* ownerOf(QWidget* w) { return w ? w->window() : nullptr; }

bool run(TFormBrushEditor& f)
{
    // With no runModal the run counts as cancelled.
    const int r = runModal ? runModal(f) : mrCancel;
    // FSetChanged is recorded whatever button closed the editor.
    s_lastChanged = f.FSetChanged;
    return r == mrOK;
}

// The palette takes over what was edited through its own brush list.
bool afterEdit(TPenMethodListView* L, bool result)
{
    // Only the palette's own brush list is refreshed, its index clamped, and the palette told its
    // parameters changed.
    if (s_palette && L && L == s_palette->FDrpPenMtd) {
        L->InvalidatePreviews();
        L->SelectItem(std::max(L->GetSelectIndex(), 0), true);
        s_palette->PaintParamChange(L);
    }
    return result;
}

void ensureHooks()
{
    // Hooks are installed on demand when either is unset, with whatever palette is current.
    if (!PresetListHooks::editPenMtd || !PresetListHooks::editPenNib) installListHooks(s_palette);
}

// The new-item command: the selected item copied to the end, then edited.
template <class View>
bool duplicateThenEdit(View* list, bool (*edit)(View*))
{
    if (!list) return false;
    // The copy of the selected item is placed at index GetItemCount, the end of the list.
    list->DuplicateItem(list->GetItemCount(), list->GetSelectIndex(), true);
    return edit(list);
}

// The list's own edit command, which reselects its item afterwards.
template <class View>
bool editThroughList(View* list)
{
    if (!list) return false;
    ensureHooks();
    // The result is read from s_lastChanged, which the hooked editor run sets, not from the list's
    // edit call.
    s_lastChanged = false;
    list->EditItemValue(list->GetSelectIndex());
    return s_lastChanged;
}

}  // namespace

bool editPenMtd(TPenMethodListView* list)
{
    // Cleared before the early return, so a refused call reports no change.
    s_lastChanged = false;
    if (!list || !list->Manager()) return false;
    TFormBrushEditor f(list->Manager(), nullptr, list->GetAliasParam(), ownerOf(list));
    return run(f);
}

bool newPenMtdItem(TPenMethodListView* list) { return duplicateThenEdit(list, &editPenMtd); }

bool editPenNib(TPenNibListView* list)
{
    s_lastChanged = false;
    if (!list || !list->Manager()) return false;
    TFormBrushEditor f(nullptr, list->Manager(), nullptr, ownerOf(list));
    // The editor is built in brush mode and switched to nib mode before it is shown.
    f.SetEditorType(beEditPenNib);
    return run(f);
}

bool newPenNibItem(TPenNibListView* list) { return duplicateThenEdit(list, &editPenNib); }

bool editBrushPreset(TPenMethodListView* list) { return editThroughList(list); }

bool editNibPreset(TPenNibListView* list) { return editThroughList(list); }

void installListHooks(TToolForm* palette)
{
    s_palette = palette;
    // Only the brush hooks pass through afterEdit; the nib hooks return the editor's result
    // directly.
    PresetListHooks::newPenMtdItem = [](TPenMethodListView* L) { return afterEdit(L, newPenMtdItem(L)); };
    PresetListHooks::editPenMtd = [](TPenMethodListView* L) { return afterEdit(L, editPenMtd(L)); };
    PresetListHooks::newPenNibItem = [](TPenNibListView* L) { return newPenNibItem(L); };
    PresetListHooks::editPenNib = [](TPenNibListView* L) { return editPenNib(L); };
    // Returns the palette's document image only when the palette's window is a TDrawWindow with an
    // enabled one; otherwise null.
    TFramePenNibEditor::ActiveImage = []() -> const TMTC* {
        auto* dw = s_palette ? qobject_cast<TDrawWindow*>(s_palette->FWindow) : nullptr;
        TPaper* p = dw ? dw->paper() : nullptr;
        return p && p->m_vram && p->m_vram->isEnable() ? p->m_vram.get() : nullptr;
    };
}

void removeListHooks(const TToolForm* palette)
{
    // Only the installing palette clears the pointer; the hooks stay, and with no palette
    // afterEdit does nothing and ActiveImage gives null.
    if (s_palette != palette) return;
    s_palette = nullptr;
}

}  // namespace DlgBrush
