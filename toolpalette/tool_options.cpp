// The palette's working brush and its push into the stroke: which brush the
// current tool paints with, how the value models write into it, and how the
// stroke, the bound paper's stroke managers and the main window's pen
// renderers take it.
#include "brush/grad_mngr.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include "brush/mode_tables.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "brush/stroke_param.h"
#include "controls/color_cell.h"
#include "controls/dock_view.h"
#include "controls/glyph_manager.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "controls/preset_popup.h"
#include "controls/preset_preview.h"
#include "brush/pen_shape_mngr.h"
#include "raster/memory_graphic.h"
#include "platform/qt/memory_graphic_device.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/slider_curves.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/layer_panel.h"
#include "toolpalette/navigator_panel.h"

#include "toolpalette/brush_editor.h"

namespace toolOptions {

// Writes one float value of the brush and reports whether the brush really changed. A parameter
// the brush does not support, a type that is not listed, a non-finite value or an equal value all
// give false, so callers can save or redraw only on a real change. The smoothing level is the one
// integer case: it is clamped to 0..24 and truncated, so 3.7 stores 3, and a value that truncates
// to the stored level reports no change.
bool setAliasParam(TPaintParam& A, TPaintParamType t, float v)
{
    if (!ppHas(A.SupportParams(), t)) return false;
    float* f = nullptr;
    switch (t) {
    case ppDensity: f = &A.FDensity; break;
    case ppSpace: f = &A.FSpace; break;
    case ppEffect1: f = &A.FEffect1; break;
    case ppEffect2: f = &A.FEffect2; break;
    case ppEffect3: f = &A.FEffect3; break;
    case ppPrsGamma: f = &A.FPrsGamma; break;
    case ppRadius: f = &A.FRadius; break;
    case ppMinRadius: f = &A.FMinRadius; break;
    case ppAspect: f = &A.FAspect; break;
    case ppRotation: f = &A.FRotation; break;
    case ppFlat: f = &A.FFlat; break;
    case ppAdd: f = &A.FAdd; break;
    case ppShapeImage: f = &A.FShapeImageScale; break;
    case ppSmoothLevel: {
        const int32_t n = int32_t(std::clamp(v, 0.0f, 24.0f));
        if (n == A.FSmoothLevel) return false;
        A.FSmoothLevel = n;
        return true;
    }
    default: return false;
    }
    // Every case that breaks out of the switch has set f. Non-finite input leaves the brush
    // untouched.
    if (!std::isfinite(v) || *f == v) return false;
    *f = v;
    return true;
}

// The bool counterpart of the float setter, with the same rules. The interpolation type is stored
// as an enum: true selects B-spline and false selects linear.
bool setAliasParam(TPaintParam& A, TPaintParamType t, bool v)
{
    if (!ppHas(A.SupportParams(), t)) return false;
    bool* f = nullptr;
    switch (t) {
    case ppPrsDensity: f = &A.FPrsDensity; break;
    case ppPrsRadius: f = &A.FPrsRadius; break;
    case ppUseGradient: f = &A.FUseGradient; break;
    case ppUseTone: f = &A.FUseTone; break;
    case ppSmoothEdge: f = &A.FSmoothEdge; break;
    case ppDigitize: f = &A.FDigitize; break;
    case ppInterpolateType: {
        const TInterpolateType it = v ? itBSpline : itLinear;
        if (A.FInterpolateType == it) return false;
        A.FInterpolateType = it;
        return true;
    }
    default: return false;
    }
    if (*f == v) return false;
    *f = v;
    return true;
}

bool setAliasAirMap(TPaintParam& A, TPaintAirMap m)
{
    // Refused when the brush has no air maps, when m is pamNo or beyond it, or when m is already
    // set.
    if (A.SupportAirMaps() == pamtNo || m >= pamNo || A.FAirMap == m) return false;
    A.FAirMap = m;
    return true;
}

// Clamps each stored value into the range its record word can hold, and replaces a non-finite
// value with the fallback given as the last argument. Returns whether anything moved, so a brush
// already in range is reported unchanged.
bool holdToRecords(TPaintParam& A)
{
    bool changed = false;
    // A NaN v fails h != v the other way round: h is the fallback, NaN compares unequal to it, and
    // so the fix is counted as a change.
    const auto hold = [&changed](float& v, float lo, float hi, float otherwise) {
        const float h = std::isfinite(v) ? std::clamp(v, lo, hi) : otherwise;
        if (h != v) changed = true;
        v = h;
    };
    // The records keep these in unsigned 16-bit words: opacity per mille,
    // pressure gamma per cent, spacing per mille in steps of 10, radius and
    // nib scale in hundredths, the minimum radius per mille of the radius.
    hold(A.FDensity, 0.0f, 1.0f, 1.0f);
    // 655.35 per cent is the largest unsigned 16-bit word, 65535. A gamma of 700 becomes 655.35
    // and the call returns true.
    hold(A.FPrsGamma, 0.0f, 655.35f, 1.0f);
    // The spacing limits are per mille constants, divided here into the brush's fractional unit.
    hold(A.FSpace, kMinStrokeSpacing / 1000.0f, kMaxStrokeSpacing / 1000.0f, 0.1f);
    hold(A.FRadius, 0.0f, 655.35f, 1.0f);
    hold(A.FShapeImageScale, 0.0f, 6.5535f, 1.0f);
    // The minimum radius is a fraction of the radius, so it stays between 0 and 1.
    hold(A.FMinRadius, 0.0f, 1.0f, 0.0f);
    hold(A.FWholeDrawRadius, 0.0f, 65535.0f, 0.0f);
    hold(A.FHiDensityRadius, 0.0f, 65535.0f, 0.0f);
    hold(A.FAspect, 0.0f, 1.0f, 1.0f);
    // Rotation has no range here. Only a non-finite angle is reset to 0.
    if (!std::isfinite(A.FRotation)) {
        A.FRotation = 0;
        changed = true;
    }
    hold(A.FFlat, 0.0f, 1.0f, 0.0f);
    hold(A.FAdd, 0.0f, 1.0f, 0.0f);
    for (float* e : {&A.FEffect1, &A.FEffect2, &A.FEffect3}) hold(*e, 0.0f, 65535.0f, 0.0f);
    // The smoothing level is clamped in the same way as the float fields, with its own change
    // test.
    const int32_t smooth = std::clamp(A.FSmoothLevel, 0, kMaxSmoothLevel);
    changed |= smooth != A.FSmoothLevel;
    A.FSmoothLevel = smooth;
    return changed;
}

}  // namespace toolOptions

using itemPickers::drawGlyph;

// Builds the palette's brush list and its models. The list must exist before selectToolBrush,
// which returns at once without it. The list is created hidden with this form as parent;
// createBrushStrip later moves it into the option panel.
void TToolForm::initPaintParams()
{
    FPenMtdMngr = std::make_unique<CPenMethodMngr>();
    // Fills the pen method set with its default pens before the list is attached to it.
    FPenMtdMngr->loadDefault(true);
    FDrpPenMtd = new TPenMethodListView(this);
    FDrpPenMtd->hide();
    FDrpPenMtd->SetSupportCommand(FDrpPenMtd->FSupportCommand | lvcBit(lvcSelect));
    // For the old engine levels the list shows the stored pens of the tool's kind.
    FDrpPenMtd->Attach(FPenMtdMngr.get(), FStroke.get(), &FFormarPens);
    FPenNibObj = std::make_unique<CPenShapeObj>();
    // Holds the brush that the nib editor's preview draws while a replay runs, starting as a
    // pencil5 brush.
    FPlayParam = std::make_unique<TPaintParam>(pmPencil5);

    // The nib scale is edited in per cent: 100 means scale 1, within 1..1000.
    NumNibShpScl.SetValues(nullptr, 100, 1, 1000);
    NumNibShpScl.SetValueDefault(100);
    NumToolDens.OnChange = [this](TNumMngr* s) { PaintParamChange(s); };
    NumNibRadius.OnChange = [this](TNumMngr* s) { PaintParamChange(s); };
    NumNibShpScl.OnChange = [this](TNumMngr* s) { PaintParamChange(s); };
    // Loads the current tool's brush into the list and the value models.
    selectToolBrush();
    DlgBrush::installListHooks(this);
}

// Undoes initPaintParams. The list's callbacks are cleared before Detach so that detaching cannot
// call back into this form.
void TToolForm::releasePaintParams()
{
    DlgBrush::removeListHooks(this);
    // The brush and gradient strips are the panel's children: they let go
    // of their sets first and go with it.
    if (FDrpPenMtd) {
        FDrpPenMtd->FOnChange = nullptr;
        FDrpPenMtd->FOnChangePaintMode = nullptr;
        FDrpPenMtd->Detach();
    }
    // Deleting the panel takes the brush strip and gradient strip with it, so their pointers are
    // only cleared here and never deleted.
    delete FOptions;
    FOptions = nullptr;
    FDrpPenMtd = nullptr;
    FDrpGrad = nullptr;
    NumToolDens.OnChange = nullptr;
    NumNibRadius.OnChange = nullptr;
    NumNibShpScl.OnChange = nullptr;
}

// The brush being edited is the list's current alias. It is null for a tool detail with no paint
// mode, such as a selection tool, and also when there is no list.
TPaintParam* TToolForm::GetPaintParam() const
{
    TPaintMode pm{};
    if (!mode::toolDetailToPaintMode(FToolMode, pm)) return nullptr;
    return FDrpPenMtd ? FDrpPenMtd->GetAliasParam() : nullptr;
}

// Switches the list to the tool's paint mode, which selects that mode's brush, and then shows that
// brush's values.
void TToolForm::selectToolBrush()
{
    TPaintMode pm{};
    if (!FDrpPenMtd || !mode::toolDetailToPaintMode(FToolMode, pm)) return;
    FDrpPenMtd->SetPaintMode(pm);
    loadAliasControls();
}

// Clamps the brush first so the models receive values the records can hold. The guard flag makes
// PaintParamChange ignore the OnChange calls the SetValue calls below fire, so loading never
// writes back into the brush.
void TToolForm::loadAliasControls()
{
    TPaintParam* A = GetPaintParam();
    if (!A) return;
    toolOptions::holdToRecords(*A);
    TPalGuardFlag guard(FPalStat, psPaintParamChange);
    loadSizeModels(*A);
    if (FOptions) FOptions->LoadFrom(*A);
    UpdateGhostSize();
}

// A double-click on a value label resets its model to the default. The label is looked up among
// the layer panel, the option panel and then the navigator row.
void TToolForm::LblDblClick(TzBGlyphLabel* Sender)
{
    if (!Sender || !paletteProfile::get().enbLblDblClk()) return;
    if (FLayerPanel && Sender == FLayerPanel->FLblLyrDens) {
        // One recorded opacity change, as an edit of the value makes (or
        // part of one a drag has begun).
        const bool begun = FPalStat.test(psLayerDensityUpdate);
        // Start and End are called only when no drag already opened the change. This keeps the
        // reset inside one recorded step either way.
        if (!begun) FLayerPanel->LayerDensityStart(Sender);
        FLayerPanel->NumLyrDens.Reset(nullptr);
        if (!begun) FLayerPanel->LayerDensityEnd(Sender);
        return;
    }
    TNumMngr* m = FOptions ? FOptions->GetNumMngr(Sender) : nullptr;
    if (!m && FNavBar) m = Sender == FNavBar->FLblDispScale ? &FNavBar->NumDispScale
                         : Sender == FNavBar->FLblDispRot   ? &FNavBar->NumDispRot
                                                            : nullptr;
    if (m) m->Reset(nullptr);
}

// Copies the brush's size and opacity into the form's own models. The opacity is stored as a
// fraction and shown in per cent, so 0.5 shows as 50.
void TToolForm::loadSizeModels(const TPaintParam& A)
{
    if (ppHas(A.SupportParams(), ppDensity)) NumToolDens.SetValue(A.FDensity * 100.0f);
    // Only one size model is set. A shape-image brush shows its scale in per cent, with the range
    // taken from the image size. Any other brush shows its radius in pixels.
    if (A.UseShapeImage()) {
        float lo = 0, hi = 0;
        modedef2::getShapeImageScaleRange(lo, hi, A.ShapeImageSize());
        NumNibShpScl.SetValueMin(lo * 100.0f);
        NumNibShpScl.SetValueMax(hi * 100.0f);
        NumNibShpScl.SetValue(A.FShapeImageScale * 100.0f);
    } else {
        NumNibRadius.SetValue(A.FRadius);
    }
}

// The single handler for edits of brush values. Sender tells which model or control moved, and the
// value is converted back into the brush's unit. It is skipped during a replay, and skipped on
// re-entry while the guard is up, which covers loading and the model updates WriteTo makes.
void TToolForm::PaintParamChange(const void* Sender)
{
    if (FIsPlay || FPalStat.test(psPaintParamChange)) return;
    TPaintParam* A = GetPaintParam();
    bool changed = false;
    {
        TPalGuardFlag guard(FPalStat, psPaintParamChange);
        if (A) {
            using toolOptions::setAliasParam;
            if (Sender == FDrpPenMtd) {
                // Another brush was chosen in the strip, so the controls reload from it and
                // nothing is written.
                loadAliasControls();
            } else if (Sender == &NumToolDens) {
                changed = setAliasParam(*A, ppDensity, NumToolDens.Value() / 100.0f);
                // A density change that arrives while the tool mode is switching is applied but
                // not counted, so it triggers no autosave.
                if (FPalStat.test(psToolModeUpdate)) changed = false;
            } else if (Sender == &NumNibRadius) {
                // The radius model reaches the brush only when the brush has no shape image. The
                // nib editor follows the model in either case.
                if (!A->UseShapeImage()) changed = setAliasParam(*A, ppRadius, NumNibRadius.Value());
                if (FOptions) FOptions->FAspRot->SetRadius(NumNibRadius.Value());
            } else if (Sender == &NumNibShpScl) {
                if (A->UseShapeImage()) changed = setAliasParam(*A, ppShapeImage, NumNibShpScl.Value() / 100.0f);
                if (FOptions) FOptions->FAspRot->SetShapeScale(NumNibShpScl.Value());
            } else if (FOptions) {
                // Every other control belongs to the option panel, which maps it onto the brush.
                changed = FOptions->WriteTo(Sender, *A);
            }
        }
        // A brush edit resets the remembered nib index, which the nib pop-up takes as its starting
        // index.
        FOldNibIndex = 0;
        UpdateGhostSize();
        // Autosave writes the alias back into its set, but only after a real change.
        if (changed && paletteProfile::get().drawToolAutoSave() && FDrpPenMtd && A == FDrpPenMtd->GetAliasParam())
            FDrpPenMtd->SaveAlias();
    }
    // Once the guard is released, a relayout and a dispatch push the edited brush to the stroke.
    UpdateGhostSize();
    UpdateOptionView(true);
}

// Called when the list's current pen belongs to another paint mode. The pen's render attributes
// give that mode, and the tool is switched to the matching tool detail. The switch happens only
// when the detail differs, and never during a replay or a tool-mode update.
void TToolForm::FDrpPenMtdChangePaintMode()
{
    if (FIsPlay || FPalStat.test(psToolModeUpdate) || !FDrpPenMtd) return;
    const CPenMethodMngr* M = FDrpPenMtd->Manager();
    const CPenMethodObj* o = M ? M->getCurObj() : nullptr;
    TPaintMode pm{};
    if (!o || !modedef2::getPenMethodPaintMode(pm, o->getRenderAttr())) return;
    const TToolDetail td = mode::paintModeToToolDetail(pm);
    if (td != FToolMode) selectToolDetail(td);
}

// A pen chosen in the second pen list is passed to the strip. The strip takes the pen's paint
// mode, the tool follows if the mode changed, and the strip re-selects and scrolls to its current
// item.
void TToolForm::FLstPenMtdChange()
{
    if (FIsPlay || FPalStat.test(psToolModeUpdate) || !FDrpPenMtd || !FLstPenMtd) return;
    const CPenMethodMngr* M = FLstPenMtd->Manager();
    const CPenMethodObj* o = M ? M->getCurObj() : nullptr;
    TPaintMode pm{};
    if (o && modedef2::getPenMethodPaintMode(pm, o->getRenderAttr())) FDrpPenMtd->SetPaintMode(pm);
    FDrpPenMtdChangePaintMode();
    FDrpPenMtd->SetSelectIndex(FDrpPenMtd->GetSelectIndex());
    FDrpPenMtd->UpdateDisplayPosition(true);
}

void TToolForm::GradientChange(TzBListView* Sender)
{
    // Both lists show the set's current gradient: the other one follows.
    if (FChkGrad && FChkGrad->GetItemCount() > 0) {
        // The list that raised the change is already in place, so only the other list is scrolled.
        if (Sender != FChkGrad) FChkGrad->UpdateDisplayPosition(true);
        if (FDrpGrad && Sender != FDrpGrad) FDrpGrad->UpdateDisplayPosition(true);
    }
    // The panel reloads the gradient's attributes before the relayout.
    if (FOptions) FOptions->ReadGradAttr();
    UpdateOptionView(true);
}

void TToolForm::ToneChange()
{
    // A tone change reaches the stroke only when the tone list has items.
    if (FChkTone && FChkTone->GetItemCount() > 0) DispatchPaintParam();
}

// Relays out the panel when Redraw is set, clears the pending option-update flag, and always
// dispatches the brush to the stroke.
void TToolForm::UpdateOptionView(bool Redraw)
{
    if (FIsPlay) return;
    if (Redraw) {
        if (FOptions) FOptions->Layout();
        // While a free transform runs only its own panel takes input.
        const bool transforming = FWindow && Host.isFreeTransform && Host.isFreeTransform();
        // Checked on each relayout, so editing comes back as soon as the free transform ends.
        SetEditingEnabled(!transforming);
        // The brush and gradient set commands, for the tools whose sets they
        // work on (a replay gave the view its own menu meanwhile).
        const TPaintParam* A = GetPaintParam();
        // The set commands apply to the gradient tool and to brushes of the newer paint levels.
        // Old-level brushes get no menu.
        const bool sets = !transforming && (FToolMode == tdGradient || (A && !modedef2::isOldPaintLevel(A->PaintLevel())));
        if (FOptionView) FOptionView->SetPopupMenu(sets ? PopOption : nullptr);
        // The newer engine's own option view is updated after this panel.
        UpdateZB5OptionView();
    }
    FPalStat.reset(psOptionUpdate);
    DispatchPaintParam();
}

// Enables or disables the tool buttons, the gradient and tone checks, the tool colour cell and the
// direct children of each listed view. The views themselves stay enabled.
void TToolForm::SetEditingEnabled(bool on)
{
    for (TzBGlyphButton* b : FToolButtons)
        if (b) b->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{FChkGrad, FChkTone, FColorPanel ? FColorPanel->FToolCell : nullptr})
        if (w) w->setEnabled(on);
    // The panels inside these views (their tabs stay usable).
    for (QWidget* v : {FColorView, FSwatchView, FPenMtdView, FLayerView, FMaskView, FEventView})
        if (v)
            for (QWidget* c : v->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) c->setEnabled(on);
}

// Returns the size in the unit its model shows: a shape image's scale in per cent, so 1.5 gives
// 150, and otherwise the radius in pixels. With no brush, the radius model's value is returned.
float TToolForm::GetPenRadius() const
{
    const TPaintParam* A = GetPaintParam();
    if (A && A->UseShapeImage()) return A->FShapeImageScale * 100.0f;
    return A ? A->FRadius : NumNibRadius.Value();
}

// The ghost is a square whose side is the brush's real radius times the nib editor's display
// scale. It is truncated, or rounded up when asked, and never less than 1. For r = 2.4 the side is
// 2, or 3 when rounding up; for r = 0.3 it is 1 either way.
void TToolForm::UpdateGhostSize(bool roundUp)
{
    const TPaintParam* A = GetPaintParam();
    if (!A) return;
    // Without the panel the scale is 1.
    const float scale = FOptions && FOptions->FAspRot ? FOptions->FAspRot->DisplayScale() : 1.0f;
    const float r = A->RealRadius() * scale;
    const int side = std::max(1, int(roundUp ? std::ceil(r) : std::trunc(r)));
    FGhostSize = QSize(side, side);
}

// The inverse of GetPenRadius. AValue goes to whichever model that brush shows, and that model's
// OnChange then writes it into the brush through PaintParamChange.
void TToolForm::SetPenRadius(float AValue)
{
    const TPaintParam* A = GetPaintParam();
    if (A && A->UseShapeImage())
        NumNibShpScl.SetValue(AValue);
    else
        NumNibRadius.SetValue(AValue);
}

// Pushes the current brush into the stroke and its consumers, in order: clamp, stroke, check
// marks, colours, then the push record for the newer engines and the host. Nothing is pushed while
// the bound window replays events. A tool without a brush passes only its colours.
void TToolForm::DispatchPaintParam()
{
    if (FIsPlay || !FStroke) return;
    IPaletteProfile& prof = paletteProfile::get();
    TPaintParam* A = GetPaintParam();
    if (A) toolOptions::holdToRecords(*A);
    auto* dw = qobject_cast<TDrawWindow*>(FWindow);
    const bool replaying = dw && dw->m_eventPlaying;
    if (A && !replaying) {
        A->Write(FStroke.get());
        // The check marks under the tool buttons decide whether the stroke
        // paints through the gradient and the tone.
        if (FChkGrad && FStroke->isGradationSupported()) FStroke->switchGradation(FChkGrad->FChecked, true);
        if (FChkTone && FStroke->isScreenToneSupported()) FStroke->switchScreenTone(FChkTone->FChecked, true);
        // The colours go in without their top byte, which is the alpha.
        FStroke->SetDrawColor(prof.colorFG().all & 0x00FFFFFFu);
        FStroke->setBgCol(prof.colorBG().all & 0x00FFFFFFu);
        TPaintPush push;
        // The push record gathers each part of the brush: stroke, pen, attributes, gradient,
        // render and nib. Each stroke manager takes only the stroke part.
        push.level = A->PaintLevel();
        A->Write(push.stroke);
        A->Write(push.pen);
        A->Write(push.attr);
        A->Write(push.grade);
        A->Write(push.render);
        A->Write(FPenNibObj.get());
        push.nib = FPenNibObj.get();
        // Old paint levels stop at the stroke. Levels 4 and 5 each go to the paper's stroke
        // manager for that level, when the paper has one, and to the host.
        if (!modedef2::isOldPaintLevel(push.level)) {
            if (TPaper* p = dw ? dw->paper() : nullptr) {
                if (push.level == pl4 && p->strokeMngr4) p->strokeMngr4->setParam(&push.stroke);
                if (push.level == pl5 && p->strokeMngr5) p->strokeMngr5->setParam(&push.stroke);
            }
            if (Host.applyPaintParam) Host.applyPaintParam(push);
        }
        if (Host.paintParamChanged) Host.paintParamChanged();
    } else if (!A) {
        // A tool without a brush still leaves its colours on the stroke.
        FStroke->SetDrawColor(prof.colorFG().all & 0x00FFFFFFu);
        FStroke->setBgCol(prof.colorBG().all & 0x00FFFFFFu);
    }
    // The opacity is saved for the tool on every call, even during a replay or for a tool with no
    // brush. A value of 50 is stored as 0.50001, and 100 as 1.
    const TToolMode tm = mode::toolDetailToToolMode(FToolMode);
    prof.saveToolOpaque(tm, std::min(NumToolDens.Value() / 100.0f + 0.00001f, 1.0f));
}


// ---------------------------------------------------------------- the panel

namespace {

// Loads a resource string, read as UTF-8.
QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// These tools keep their options in the palette profile rather than in a brush.
bool isSeedTool(TToolDetail td) { return td == tdSeedEraser || td == tdSeedFill || td == tdMagicWand; }

// A number with its arrow: the arrow is a square of the row's height, so
// the number keeps the width less the height (room for "100" or "20.5").
constexpr int kRowHeight = 18, kEditWidth = 44;
// The name row of a painting tool: the last 17 pixels of the view's least height (144).
constexpr int kBottomRow = 127;

}  // namespace

// Sets up each model's range before any control is tied to it. Spacing runs 1..200 per cent with
// 10 as default. The effects run 0..100. The pressure gamma runs 0.05..6 in steps of 0.05 with 1
// as default. Smoothing runs 0..24, the same limit the setter clamps to. The seed range runs
// 0..255 with 50 as default.
TToolOptionPanel::TToolOptionPanel(TToolForm& tool, QWidget* parent) : QWidget(parent), FTool(tool)
{
    setObjectName(QStringLiteral("ToolOptionPanel"));
    NumBrushSpace.SetValues(nullptr, 10, 1, 200);
    NumBrushSpace.SetValueDefault(10);
    for (TNumMngr* m : {&NumBrushEfct1, &NumBrushEfct2, &NumBrushEfct3}) m->SetValues(nullptr, 0, 0, 100);
    NumBrushPresG.SetValues(nullptr, 1, 0.05f, 6);
    NumBrushPresG.Amount = 0.05f;
    NumBrushPresG.SetValueDefault(1);
    NumNibMinRad.SetValues(nullptr, 0, 0, 100);
    NumSmoothLevel.SetValues(nullptr, 0, 0, 24);
    NumSeedRange.SetValues(nullptr, 50, 0, 255);
    NumSeedRange.SetValueDefault(50);

    // Must run first: the strip is taken over from the palette here, and later code in this panel
    // reaches it through FDrpPenMtd.
    createBrushStrip();
    FDrpSubMode = new TSubPaintDropDown(this);
    // Changing the sub-mode sets it on the tool and switches the tool to the matching sub-kind,
    // but not while the panel loads or the tool mode is being updated.
    FDrpSubMode->OnChange = [this](TItemPicker*) {
        if (FLoading || FTool.FPalStat.test(psToolModeUpdate)) return;
        FTool.SetSubPaintMode(FDrpSubMode->SubPaintMode());
        FTool.ChangeToolSubMode(mode::subPaintModeToSubKind(FDrpSubMode->SubPaintMode()), false);
    };
    FDrpAirMap = new TAirMapDropDown(this);
    // The air map dropdown's changes go through WriteTo.
    FDrpAirMap->OnChange = [this](TItemPicker* s) { FTool.PaintParamChange(s); };

    FLblOptDens = label(zgDensity, &FTool.NumToolDens);
    EdtOptDens = edit(&FTool.NumToolDens, zbStr::S_TPO_DENS_HINT);
    FLblOptDens->setToolTip(EdtOptDens->toolTip());
    StaticOptDens = new QLabel(qstr(zbStr::S_TPO_PERCENT), this);
    FLblNibRadius = label(zgNibRadius, &FTool.NumNibRadius);
    EdtNibRadius = edit(&FTool.NumNibRadius, zbStr::S_TPO_RADIUS_HINT);
    // The radius shows one decimal place.
    EdtNibRadius->SetFormatString(QStringLiteral("%1.1f"));
    EdtNibShpScl = edit(&FTool.NumNibShpScl, zbStr::S_TPO_RADIUS_HINT);
    FLblNibRadius->setToolTip(EdtNibRadius->toolTip());
    LblNibRadius = new QLabel(qstr(zbStr::S_TPO_PX), this);
    FLblNibMinRad = label(zgNibMinRadius, &NumNibMinRad);
    EdtNibMinRad = edit(&NumNibMinRad, zbStr::S_TPO_MINRAD_HINT);
    FLblNibMinRad->setToolTip(EdtNibMinRad->toolTip());
    StaticNibMinRad = new QLabel(qstr(zbStr::S_TPO_PERCENT), this);
    FLblBrushSpace = label(zgBrushSpace, &NumBrushSpace);
    EdtBrushSpace = edit(&NumBrushSpace, zbStr::S_TPO_SPACE_HINT);
    FLblBrushSpace->setToolTip(EdtBrushSpace->toolTip());
    StaticBrushSpace = new QLabel(qstr(zbStr::S_TPO_PERCENT), this);
    TNumMngr* efct[3] = {&NumBrushEfct1, &NumBrushEfct2, &NumBrushEfct3};
    for (int i = 0; i < 3; ++i) {
        // Every effect label starts with the pencil glyph. Layout gives each one the current
        // tool's glyph.
        FLblBrushEfct[size_t(i)] = label(zgPencil5, efct[i]);
        EdtBrushEfct[size_t(i)] = edit(efct[i], 0);
    }
    FBtnPresDens = toggle(zgPrsDensity, 300, zbStr::S_TPO_PRSDENS_HINT);
    FBtnPresSize = toggle(zgPrsRadius, 310, zbStr::S_TPO_PRSSIZE_HINT);
    FBtnToolAA = toggle(zgAntiAlias, 312, zbStr::S_TPO_AA_HINT);
    // Anti-aliasing is shared. For the seed tools it goes to the profile, and for every other tool
    // to the brush.
    FBtnToolAA->OnDown = [this](TItemPicker* s) {
        if (FLoading) return;
        if (isSeedTool(FTool.FToolMode))
            SeedParamChange();
        else
            FTool.PaintParamChange(s);
    };
    FBtnToolSave = new TItemButton(this);
    FBtnToolSave->OnOwnerDraw = [](TItemPicker* s, QImage& w) { drawGlyph(w, zgSave, *s); };
    FBtnToolSave->DrawWork();
    FBtnToolSave->setToolTip(qstr(zbStr::S_TPO_SAVE_HINT));
    // Saves the alias into its set and pushes the brush to the stroke.
    FBtnToolSave->OnClick = [this](TItemPicker*) {
        if (FTool.FDrpPenMtd && FTool.GetPaintParam() == FTool.FDrpPenMtd->GetAliasParam()) FTool.FDrpPenMtd->SaveAlias();
        FTool.DispatchPaintParam();
    };

    FBtnToolNew = new TItemButton(this);
    FBtnToolNew->OnOwnerDraw = [](TItemPicker* s, QImage& w) { drawGlyph(w, zgCreate, *s); };
    FBtnToolNew->setToolTip(qstr(zbStr::S_TPO_NEW_HINT));
    FBtnToolNew->OnClick = [this](TItemPicker*) { FTool.FBtnToolNewClick(); };
    FBtnToolDel = new TItemButton(this);
    FBtnToolDel->OnOwnerDraw = [](TItemPicker* s, QImage& w) { drawGlyph(w, zgDelete, *s); };
    FBtnToolDel->setToolTip(qstr(zbStr::S_TPO_DEL_HINT));
    FBtnToolDel->OnClick = [this](TItemPicker*) { FTool.FBtnToolDelClick(); };
    for (TItemButton* b : {FBtnToolNew, FBtnToolDel}) b->DrawWork();
    BtnMoveOK = new QPushButton(qstr(zbStr::S_TPT_MOVE_OK), this);
    // Disabled here. The tool form's move handling is what uses this button.
    BtnMoveOK->setEnabled(false);
    BtnMoveOK->setFocusPolicy(Qt::NoFocus);
    connect(BtnMoveOK, &QPushButton::clicked, this, [this] { FTool.BtnMoveClick(); });

    FAspRot = new TAspectRotation(this);
    FAspRot->SetRotationUnit(QStringLiteral("°"));
    FAspRot->OnChange = [this](TAspectRotation* s) {
        if (!FLoading) FTool.PaintParamChange(s);
    };
    // Draws the nib on a white work image at the editor's display scale. During a replay it draws
    // the replay's brush instead of the palette's.
    FAspRot->OnDrawPreview = [this](TAspectRotation* s) {
        const TPaintParam* A = FTool.FIsPlay ? FTool.FPlayParam.get() : FTool.GetPaintParam();
        QImage& work = s->Work();
        if (!A || work.isNull()) return;
        TMemoryGraphic g(work.width(), work.height(), 0xFFFFFFFFu);
        // The editor's colours are made opaque, because the graphic takes 32-bit colours with
        // alpha.
        const auto c32 = [](QColor c) { return TColor32(0xFF000000u | (c.rgb() & 0x00FFFFFFu)); };
        // In device pixels at the window's scale: the nib as the canvas shows it.
        if (!A->DrawShape(g, c32(s->BodyHeavy()), c32(s->BodyLight()), s->Gradient(), s->DisplayScale())) return;
        QImage drawn = memoryGraphicDevice::imageOf(g);
        drawn.setDevicePixelRatio(work.devicePixelRatio());
        QPainter(&work).drawImage(0, 0, drawn);
    };

    FPrsGam = new TPressureGamma(this);
    // The curve and the gamma edit mirror each other. Moving the curve sets the edit's model and
    // writes the brush. Editing the number moves the curve, except while the panel loads.
    FPrsGam->OnChange = [this](TPressureGamma* s) {
        NumBrushPresG.SetValue(s->Gamma());
        FTool.PaintParamChange(s);
    };
    EdtBrushPresG = edit(&NumBrushPresG, 0);
    EdtBrushPresG->SetFormatString(QStringLiteral("%1.2f"));
    NumBrushPresG.OnChange = [this](TNumMngr*) {
        if (!FLoading) FPrsGam->SetGamma(NumBrushPresG.Value());
    };

    StaticSmoothLevel = new QLabel(qstr(zbStr::S_TPO_SMOOTH), this);
    EdtSmoothLevel = edit(&NumSmoothLevel, 0);
    CheckBSplineEnable = new QCheckBox(qstr(zbStr::S_TPO_BSPLINE), this);
    CheckBSplineEnable->setToolTip(qstr(zbStr::S_TPO_BSPLINE_HINT));
    connect(CheckBSplineEnable, &QCheckBox::clicked, this, [this] { FTool.PaintParamChange(CheckBSplineEnable); });

    // A label that turns into the shared text editor: Space, Enter and Tab
    // commit, Esc keeps the old name, and an unchanged name reports nothing.
    EdtToolName = new TLabelEdit(this);
    // The name is committed for either the gradient or the brush, never both. While the panel
    // loads, the gradient branch is skipped and the brush branch returns early, so setText during
    // loading changes nothing.
    EdtToolName->OnChange = [this](TCustomLabelEdit*) {
        TPaintParam* A = FTool.GetPaintParam();
        const std::string t = EdtToolName->text().toStdString();
        if (CGradMngr* set = FTool.FToolMode == tdGradient && !FLoading ? gradientSet() : nullptr) {
            // The gradient tool's name is its gradient's.
            if (CGradObj* g = set->getCurGrad(); g && !set->isUsingSpecialGrad() && g->crsg->name != t) {
                g->crsg->setName(t);
                set->setModified(true);
            }
            return;
        }
        // Only brushes that support an item name take one, and an equal name is ignored.
        if (!A || FLoading || !ppHas(A->SupportParams(), ppItemName) || t == A->FItemName) return;
        A->FItemName = t;
        if (paletteProfile::get().drawToolAutoSave() && FTool.FDrpPenMtd && A == FTool.FDrpPenMtd->GetAliasParam())
            FTool.FDrpPenMtd->SaveAlias();
    };

    ChkSeedUseAll = new QCheckBox(qstr(zbStr::S_TPO_SEED_ALL), this);
    ChkSeedUseAll->setToolTip(qstr(zbStr::S_TPO_SEED_ALL_HINT));
    connect(ChkSeedUseAll, &QCheckBox::clicked, this, [this] { SeedParamChange(); });
    EdtSeedRange = edit(&NumSeedRange, zbStr::S_TPO_SEED_RANGE_HINT);
    // The seed range and the seed checks write straight to the profile through SeedParamChange.
    NumSeedRange.OnChange = [this](TNumMngr*) { SeedParamChange(); };

    // The remaining value models all go through the form's handler and then WriteTo.
    for (TNumMngr* m : {&NumBrushSpace, &NumBrushEfct1, &NumBrushEfct2, &NumBrushEfct3, &NumNibMinRad, &NumSmoothLevel})
        m->OnChange = [this](TNumMngr* s) { FTool.PaintParamChange(s); };
    createGradientRow();
    // Opening the nib pop-up is the nib editor's request, with the position it asks for.
    FAspRot->OnShowPopupForm = [this](TAspectRotation*, int X, int Y) { FAspRotShowPopup(X, Y); };
}

// Closes the nib pop-up without running its close handler, then drops the rows. The models'
// callbacks are cleared because they capture this panel.
TToolOptionPanel::~TToolOptionPanel()
{
    freePopup(FPopPenNib, false);
    releaseRows();
    // The edits let go of the palette's models before either goes.
    for (TCustomNumLabelEditPopup* e : findChildren<TCustomNumLabelEditPopup*>()) e->SetAssociate(nullptr);
    NumBrushPresG.OnChange = nullptr;
    NumSeedRange.OnChange = nullptr;
    for (TNumMngr* m : {&NumBrushSpace, &NumBrushEfct1, &NumBrushEfct2, &NumBrushEfct3, &NumNibMinRad, &NumSmoothLevel})
        m->OnChange = nullptr;
}

// A glyph label tied to a value model. Its drag works in the slider's 0..1 position, mapped
// through the model's curve.
TzBGlyphLabel* TToolOptionPanel::label(TzBGlyphType g, TNumMngr* m)
{
    auto* l = new TzBGlyphLabel(this);
    l->SetGlyphType(g);
    l->resize(16, 16);
    // Dragging the label moves its value along the model's slider positions
    // (through the slider's curve where it has one).
    l->OnBeginDrag = [this, m](TzBGlyphLabel*, float& pos) {
        if (paletteProfile::get().enbLblDrag()) pos = sliderCurves::curveIn(FTool, m, m->GetPosition());
    };
    l->OnDrag = [this, m](TzBGlyphLabel* s, float pos) {
        // The size label is created with the radius model. While the scale edit shows, GetNumMngr
        // returns the scale model instead, so this check makes dragging that label do nothing
        // then.
        if (paletteProfile::get().enbLblDrag() && GetNumMngr(s) == m)
            m->SetPosition(sliderCurves::curveOut(FTool, m, std::clamp(pos, 0.0f, 1.0f)));
    };
    l->OnDblClick = [this](TzBGlyphLabel* s) { FTool.LblDblClick(s); };
    return l;
}

// A number edit tied to m, using the slider curve the form has for it. A hint id of 0 leaves the
// edit without a tooltip.
TNumLabelEditPopup* TToolOptionPanel::edit(TNumMngr* m, int hintId)
{
    auto* e = new TNumLabelEditPopup(this);
    e->SetAssociate(m);
    e->resize(kEditWidth, kRowHeight);
    sliderCurves::attachCurve(*e, FTool);
    if (hintId) e->setToolTip(qstr(hintId));
    return e;
}

// A glyph toggle in its own group that may be all up. Each press is passed to the form unless the
// panel is loading.
TItemButton* TToolOptionPanel::toggle(TzBGlyphType g, int group, int hintId)
{
    auto* b = new TItemButton(this);
    b->SetGroupIndex(group);
    b->SetAllowAllUp(true);
    b->resize(20, 20);
    b->setToolTip(qstr(hintId));
    b->OnOwnerDraw = [g](TItemPicker* s, QImage& w) { drawGlyph(w, g, *s); };
    b->DrawWork();
    b->OnDown = [this](TItemPicker* s) {
        if (!FLoading) FTool.PaintParamChange(s);
    };
    return b;
}

// Takes the pop-up out of f before anything else, so re-entry finds none. The list's change
// handler is always cleared. The form is deleted later rather than at once.
void TToolOptionPanel::freePopup(TPresetPopupForm*& f, bool closing)
{
    TPresetPopupForm* g = std::exchange(f, nullptr);
    if (!g) return;
    if (g->ListView()) g->ListView()->FOnChange = nullptr;
    // From its own close handler the handlers go with the form (the one
    // running must not be destroyed under it).
    if (!closing) {
        g->OnPopupOpen = nullptr;
        g->OnPopupClose = nullptr;
        if (g->IsOpen()) g->ClosePopUp();
    }
    g->deleteLater();
}

void TToolOptionPanel::createBrushStrip()
{
    // The palette's list comes into the panel as a strip of the current
    // kind's brushes; a brush of another kind chosen in its pop-up takes
    // that kind's tool, and the pop-up's Cancel gives both back.
    FDrpPenMtd = FTool.FDrpPenMtd;
    // From here on the panel is the strip's parent and owns it.
    FDrpPenMtd->setParent(this);
    FDrpPenMtd->SetDisplayType(lvDropMulti);
    FDrpPenMtd->setToolTip(qstr(zbStr::S_TPO_PENMTD_HINT));
    FDrpPenMtd->FOnChange = [this](TzBListView*) {
        // A change of brush in the strip reloads the controls through the form's handler, except
        // while the panel loads or the tool mode is updating.
        if (!FLoading && !FTool.FPalStat.test(psToolModeUpdate)) FTool.PaintParamChange(FTool.FDrpPenMtd);
    };
    // A change of paint mode in the strip can switch the tool.
    FDrpPenMtd->FOnChangePaintMode = [this](TzBListView*) { FTool.FDrpPenMtdChangePaintMode(); };
}

void TToolOptionPanel::FAspRotShowPopup(int X, int Y)
{
    TPaintParam* A = FTool.GetPaintParam();
    // The palette's nib set: what the pop-up adds or changes is in it.
    CPenShapeMngr* nibs = FTool.FPenNibMngr.get();
    // Only one nib pop-up at a time, and only for a brush with a nib set.
    if (FPopPenNib || !nibs || !A) return;
    FPopPenNib = TPresetPopupForm::createPenNibPopup(this, nibs, FTool.FPenNibObj.get(), FTool.FOldNibIndex);
    if (!FPopPenNib) return;
    const int32_t opened = FPopPenNib->OldIndex();
    bool copied = false;
    // A copy of the brush as it was when the pop-up opened, so Cancel can restore it. The close
    // handler shares this copy.
    auto before = std::make_shared<TPaintParam>(A, copied);
    FPopPenNib->OnPopupOpen = [this](TPopupBaseForm*) {
        // The list's handler is set only once the pop-up is open, because before that the form may
        // have no list.
        FPopPenNib->ListView()->FOnChange = [this](TzBListView* s) {
            // The brush takes the nib browsed to.
            TPaintParam* A = FTool.GetPaintParam();
            const CPenShapeObj* nib = static_cast<TPenNibListView*>(s)->GetSelectItemRef();
            if (!A || !nib) return;
            A->Read(nib);
            FTool.PaintParamChange(FTool.FDrpPenMtd);
        };
    };
    // OK keeps the nib that was browsed to and remembers its index. Cancel restores the saved
    // brush and falls back to the index the pop-up opened with. Either way the nib list rescrolls
    // and the brush is pushed to the stroke.
    FPopPenNib->OnPopupClose = [this, opened, before](TPopupBaseForm* f) {
        const bool ok = f->PopupResult() == mrOK;
        const int32_t index = ok ? static_cast<TPresetPopupForm*>(f)->ListView()->GetSelectIndex() : opened;
        // This runs inside the pop-up's own close handler, so closing is passed as true.
        freePopup(FPopPenNib, true);
        if (!ok) {
            // Cancelled: the brush gets back the nib it had.
            if (TPaintParam* A = FTool.GetPaintParam()) A->Read(before.get());
            FTool.PaintParamChange(FTool.FDrpPenMtd);
        }
        FTool.FOldNibIndex = index;
        if (FTool.FLstPenNib) FTool.FLstPenNib->UpdateDisplayPosition(true);
        FTool.DispatchPaintParam();
    };
    const QRect r(FAspRot->mapToGlobal(QPoint(0, 0)), FAspRot->size());
    // The nib editor in screen coordinates, given as an area to keep clear when the pop-up is
    // placed. QRect's right and bottom are inclusive, so 1 is added: left 10 and width 86 give a
    // right edge of 96.
    const TRectL ex{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    FPopPenNib->ShowPopUp(X, Y, &ex);
}

// Maps a value label back to the model its drags and resets act on. The size label's model depends
// on which size edit is visible.
TNumMngr* TToolOptionPanel::GetNumMngr(const TzBGlyphLabel* L) const
{
    if (L == FLblOptDens) return &FTool.NumToolDens;
    if (L == FLblBrushSpace) return const_cast<TNumMngr*>(&NumBrushSpace);
    if (L == FLblNibMinRad) return const_cast<TNumMngr*>(&NumNibMinRad);
    if (L == FLblGradRep) return const_cast<TNumMngr*>(&NumGradRep);
    if (L == FLblNibRadius) return EdtNibShpScl->isVisible() ? &FTool.NumNibShpScl : &FTool.NumNibRadius;
    const TNumMngr* efct[3] = {&NumBrushEfct1, &NumBrushEfct2, &NumBrushEfct3};
    for (size_t i = 0; i < 3; ++i)
        if (L == FLblBrushEfct[i]) return const_cast<TNumMngr*>(efct[i]);
    return nullptr;
}

// Shows a brush in the panel's controls. FLoading makes the controls' callbacks return without
// writing back.
void TToolOptionPanel::LoadFrom(const TPaintParam& A)
{
    FLoading = true;
    FDrpAirMap->SetAirMapType(A.SupportAirMaps());
    // Spacing is a fraction shown in per cent, so 0.1 shows as 10.
    NumBrushSpace.SetValue(A.FSpace * 100.0f);
    NumBrushEfct1.SetValue(A.FEffect1);
    NumBrushEfct2.SetValue(A.FEffect2);
    NumBrushEfct3.SetValue(A.FEffect3);
    FPrsGam->SetGamma(A.FPrsGamma);
    NumBrushPresG.SetValue(A.FPrsGamma);
    // A brush with air maps shows its map. A brush with only smooth edges shows that choice
    // through the same dropdown: circle for smooth, flat for hard.
    if (A.SupportAirMaps() != pamtNo)
        FDrpAirMap->SetAirMap(A.FAirMap);
    else if (ppHas(A.SupportParams(), ppSmoothEdge))
        FDrpAirMap->SetAirMap(A.FSmoothEdge ? pamCircle : pamFlat);
    FDrpAirMap->SetFlat(A.FFlat * 100.0f);
    FAspRot->SetMaxRadius(FTool.FAspMaxRadius);
    FAspRot->SetSupportAspect(ppHas(A.SupportParams(), ppAspect));
    FAspRot->SetSupportDrop(!modedef2::isOldPaintLevel(A.PaintLevel()));
    FAspRot->SetShapeImage(A.UseShapeImage(), A.ShapeImageSize(), A.FShapeImageScale * 100.0f);
    // The nib editor shows the aspect inverted in per cent: an aspect of 1 shows as 0, and 0.75
    // shows as 25. The last argument is the anti-alias switch, which is the opposite of digitize.
    FAspRot->SetParams(A.FRadius, A.FMinRadius * 100.0f, 100.0f - A.FAspect * 100.0f, A.FRotation, A.FFlat * 100.0f,
                       A.FAdd * 100.0f, !A.FDigitize);
    FDrpAirMap->SetAdd(A.FAdd * 100.0f);
    NumNibMinRad.SetValue(A.FMinRadius * 100.0f);
    FBtnPresDens->SetDown(A.FPrsDensity);
    FBtnPresSize->SetDown(A.FPrsRadius);
    // Anti-aliasing is stored inverted, as digitize.
    FBtnToolAA->SetDown(!A.FDigitize);
    NumSmoothLevel.SetValue(float(A.FSmoothLevel));
    CheckBSplineEnable->setChecked(A.FInterpolateType == itBSpline);
    EdtToolName->setText(QString::fromStdString(A.FItemName));
    FDrpPenMtd->UpdateDisplayPosition(true);
    FLoading = false;
}

// The inverse of LoadFrom for one control. The control's value goes back into the brush's unit,
// and the result tells whether the brush changed. A sender that belongs to no control here gives
// false.
bool TToolOptionPanel::WriteTo(const void* Sender, TPaintParam& A)
{
    using toolOptions::setAliasParam;
    if (FLoading) return false;
    if (Sender == &NumBrushSpace) return setAliasParam(A, ppSpace, NumBrushSpace.Value() / 100.0f);
    if (Sender == &NumBrushEfct1) return setAliasParam(A, ppEffect1, NumBrushEfct1.Value());
    if (Sender == &NumBrushEfct2) return setAliasParam(A, ppEffect2, NumBrushEfct2.Value());
    if (Sender == &NumBrushEfct3) return setAliasParam(A, ppEffect3, NumBrushEfct3.Value());
    if (Sender == &NumNibMinRad) {
        // The nib editor follows the minimum-radius edit in either case.
        FAspRot->SetMinRadius(NumNibMinRad.Value());
        return setAliasParam(A, ppMinRadius, NumNibMinRad.Value() / 100.0f);
    }
    if (Sender == &NumSmoothLevel) return setAliasParam(A, ppSmoothLevel, NumSmoothLevel.Value());
    if (Sender == FPrsGam) return setAliasParam(A, ppPrsGamma, FPrsGam->Gamma());
    if (Sender == FBtnPresDens) return setAliasParam(A, ppPrsDensity, FBtnPresDens->GetDown());
    if (Sender == FBtnPresSize) return setAliasParam(A, ppPrsRadius, FBtnPresSize->GetDown());
    if (Sender == FBtnToolAA) return setAliasParam(A, ppDigitize, !FBtnToolAA->GetDown());
    if (Sender == CheckBSplineEnable) return setAliasParam(A, ppInterpolateType, CheckBSplineEnable->isChecked());
    // One change in the nib editor may move size, minimum radius, aspect and rotation together.
    // Each one is written, and any one changing counts.
    if (Sender == FAspRot) {
        bool changed = false;
        if (A.UseShapeImage())
            changed |= setAliasParam(A, ppShapeImage, FAspRot->ShapeScale() / 100.0f);
        else
            changed |= setAliasParam(A, ppRadius, FAspRot->Radius());
        changed |= setAliasParam(A, ppMinRadius, FAspRot->MinRadius() / 100.0f);
        changed |= setAliasParam(A, ppAspect, (100.0f - FAspRot->GetAspect()) / 100.0f);
        changed |= setAliasParam(A, ppRotation, FAspRot->GetRotation());
        // The form's size models and the minimum-radius model are brought up to the editor's
        // values. FLoading stops this panel's callbacks. The form's guard, already up when WriteTo
        // is called from PaintParamChange, stops its own.
        FLoading = true;
        FTool.NumNibRadius.SetValue(FAspRot->Radius());
        FTool.NumNibShpScl.SetValue(FAspRot->ShapeScale());
        NumNibMinRad.SetValue(FAspRot->MinRadius());
        FLoading = false;
        return changed;
    }
    if (Sender == FDrpAirMap) {
        const TPaintAirMap m = FDrpAirMap->AirMap();
        // Brushes of type pamt2 take only the map. Their flat and add values are not written here.
        if (A.SupportAirMaps() == pamt2) return toolOptions::setAliasAirMap(A, m);
        if (A.SupportAirMaps() == pamtNo) {
            if (!ppHas(A.SupportParams(), ppSmoothEdge)) return false;
            // For a smooth-edge brush this counts as a change even when the value was already set.
            setAliasParam(A, ppSmoothEdge, m != pamFlat);
            return true;
        }
        // Other brushes with air maps also take the flat and add values, which are shown in per
        // cent.
        bool changed = toolOptions::setAliasAirMap(A, m);
        changed |= setAliasParam(A, ppFlat, FDrpAirMap->GetFlat() / 100.0f);
        changed |= setAliasParam(A, ppAdd, FDrpAirMap->GetAdd() / 100.0f);
        return changed;
    }
    return false;
}

// Shows the magic wand's profile values or the seed fill's: range, all-layers check and
// anti-aliasing.
void TToolOptionPanel::ReedSeedParam()
{
    IPaletteProfile& p = paletteProfile::get();
    const bool wand = FTool.FToolMode == tdMagicWand;
    FLoading = true;
    NumSeedRange.SetValue(float(wand ? p.wandLimit() : p.fillLimit()));
    ChkSeedUseAll->setChecked((wand ? p.wandTarget() : p.fillTarget()) != 0);
    FBtnToolAA->SetDown(wand ? p.wandAntiAlias() : p.fillAntiAlias());
    FLoading = false;
}

// Writes the seed controls into the profile for the wand or the fill. The range is rounded to the
// nearest integer: 50.6 becomes trunc(51.1), which is 51.
void TToolOptionPanel::SeedParamChange()
{
    if (FLoading || !isSeedTool(FTool.FToolMode)) return;
    IPaletteProfile& p = paletteProfile::get();
    const bool wand = FTool.FToolMode == tdMagicWand;
    const int32_t limit = int32_t(std::trunc(NumSeedRange.Value() + 0.5f));
    (wand ? p.wandLimit() : p.fillLimit()) = limit;
    (wand ? p.wandTarget() : p.fillTarget()) = ChkSeedUseAll->isChecked() ? 1 : 0;
    (wand ? p.wandAntiAlias() : p.fillAntiAlias()) = FBtnToolAA->GetDown();
}

std::vector<TToolOptionPanel::TPlace> TToolOptionPanel::ValueColumnPlaces(
    const std::function<bool(TPaintParamType)>& has, bool I) const
{
    const bool size = has(ppRadius) || has(ppShapeImage);
    const auto value = [](int row) { return 1 + 18 * row; };
    return {
        {FLblNibRadius, size, {121, value(1), 16, 16}},
        {EdtNibRadius, has(ppRadius) && !I, {139, value(1), 40, 16}},
        {EdtNibShpScl, has(ppShapeImage) && I, {139, value(1), 40, 16}},
        {LblNibRadius, size, {180, value(1), 12, 16}},
        {FLblNibMinRad, has(ppMinRadius), {121, value(2), 16, 16}},
        {EdtNibMinRad, has(ppMinRadius), {139, value(2), 40, 16}},
        {StaticNibMinRad, has(ppMinRadius), {180, value(2), 12, 16}},
        {FLblBrushSpace, has(ppSpace), {121, value(3), 16, 16}},
        {EdtBrushSpace, has(ppSpace), {139, value(3), 40, 16}},
        {StaticBrushSpace, has(ppSpace), {180, value(3), 12, 16}},
        {FLblBrushEfct[0], has(ppEffect1), {121, value(4), 16, 16}},
        {EdtBrushEfct[0], has(ppEffect1), {139, value(4), 40, 16}},
        {FLblBrushEfct[1], has(ppEffect2), {121, value(5), 16, 16}},
        {EdtBrushEfct[1], has(ppEffect2), {139, value(5), 40, 16}},
        {FLblBrushEfct[2], has(ppEffect3), {121, value(6), 16, 16}},
        {EdtBrushEfct[2], has(ppEffect3), {139, value(6), 40, 16}},
    };
}

// Shows or hides the panel's controls for the tool and places them. The flags are: T, a free
// transform runs; P, a painting brush; S, a seed tool; G, the gradient tool; I, a shape image; L,
// an old paint level. The rows are stacked from the top. The painting places are fixed rectangles,
// and they set the height when P holds.
void TToolOptionPanel::Layout()
{
    const TToolDetail td = FTool.FToolMode;
    const TPaintParam* A = FTool.GetPaintParam();
    const bool T = FTool.FWindow && FTool.Host.isFreeTransform && FTool.Host.isFreeTransform();
    const bool P = A != nullptr && !T;
    const bool S = isSeedTool(td) && !T;
    const bool G = td == tdGradient && !T;
    const TPaintParamTypes sup = A ? A->SupportParams() : 0;
    const bool I = A && A->UseShapeImage();
    const bool L = A && modedef2::isOldPaintLevel(A->PaintLevel());
    const auto has = [&](TPaintParamType t) { return P && ppHas(sup, t); };
    // These tools have no brush, but they still show the opacity in their own row.
    const bool fillDens = td == tdSeedFill || td == tdFillRectangle || td == tdFillEllipse || td == tdFillPolygon ||
                          td == tdFillLasso || td == tdFillText || td == tdGradient;
    const bool dens = !T && (has(ppDensity) || fillDens);
    // The selection tools and layer moves show only the move button.
    const bool M = !T && ((td >= tdSelectRectangle && td <= tdSelectLasso) || td == tdLayerMove ||
                          td == tdLayerMoveWithSelection);

    // Each row: its widgets left to right; a row with nothing shown takes no room.
    struct Item {
        QWidget* w;
        bool shown;
        int width;
    };
    std::vector<std::vector<Item>> rows;
    // A painting tool's controls have places of their own (below).
    rows.push_back({{BtnMoveOK, M, std::max(60, width() - 4)}});
    rows.push_back({{ChkSeedUseAll, S, 78}, {FBtnToolAA, S, 20}, {EdtSeedRange, S, kEditWidth}});
    // The flowing opacity row is only for tools without a brush. A brush shows its opacity at the
    // top of the value column.
    rows.push_back({{FLblOptDens, dens && !P, 16}, {EdtOptDens, dens && !P, kEditWidth}, {StaticOptDens, dens && !P, 14}});
    rows.push_back({{EdtToolName, G, 112}, {FBtnToolNew, G, 20}, {FBtnToolDel, G, 20}});
    rows.push_back({{FDrpGrad, G, 120}, {FBtnGradLine, G, 18}, {FBtnGradRad, G, 18}, {FBtnGradCir, G, 18},
                    {FBtnGradRet, G, 18}});
    rows.push_back({{FPrevGrad, G, 120}, {FBtnGradInf, G, 18}, {FBtnGradRemind, G, 18}});
    rows.push_back({{FLblGradRep, G, 16}, {EdtGradRep, G, kEditWidth}, {StaticGradRep, G, 16}});

    // A painting tool, within the view's least height: the brush strip over
    // the nib editor with the shape, air map and pressure curve beside it;
    // the values in a column on the right, one row every 18 pixels, the
    // pressure and anti-alias switches at its right edge; the brush's name
    // row at the bottom. The smoothing options have their own view.
    const bool newDel = G || (P && !L);
    const auto value = [](int row) { return 1 + 18 * row; };
    std::vector<TPlace> places = {
        {FDrpPenMtd, P, {0, 2, 120, 32}},
        {FAspRot, has(ppRadius), {0, 36, 86, 88}},
        {FDrpSubMode, P, {88, 36, 32, 26}},
        {FDrpAirMap, P, {88, 64, 32, 26}},
        {FPrsGam, has(ppPrsGamma), {88, 92, 32, 32}},
        {FLblOptDens, P && dens, {121, value(0), 16, 16}},
        {EdtOptDens, P && dens, {139, value(0), 40, 16}},
        {StaticOptDens, P && dens, {180, value(0), 12, 16}},
    };
    const std::vector<TPlace> column = ValueColumnPlaces(has, I);
    places.insert(places.end(), column.begin(), column.end());
    places.insert(places.end(), {
        {FBtnPresDens, P, {192, 0, 18, 16}},
        {FBtnPresSize, has(ppPrsRadius), {192, 36, 18, 16}},
        {FBtnToolAA, has(ppDigitize), {192, 54, 18, 16}},
        {FBtnToolSave, P, {0, kBottomRow, 18, 17}},
        {EdtToolName, P, {20, kBottomRow, 150, 17}},
        {FBtnToolNew, P && newDel, {172, kBottomRow, 18, 17}},
        {FBtnToolDel, P && newDel, {192, kBottomRow, 18, 17}},
    });

    // Only what changes visibility is hidden or shown: hiding the edit that
    // has the focus would send the next typed key to another control.
    std::vector<QWidget*> shown;
    for (auto& row : rows)
        for (Item& it : row)
            if (it.shown) shown.push_back(it.w);
    for (const TPlace& pl : places)
        if (pl.shown) shown.push_back(pl.w);
    const auto hideUnlessShown = [&shown](QWidget* w) {
        if (std::find(shown.begin(), shown.end(), w) == shown.end()) w->hide();
    };
    for (auto& row : rows)
        for (Item& it : row) hideUnlessShown(it.w);
    for (const TPlace& pl : places) hideUnlessShown(pl.w);
    for (QWidget* w : std::initializer_list<QWidget*>{StaticSmoothLevel, EdtSmoothLevel, CheckBSplineEnable, EdtBrushPresG})
        hideUnlessShown(w);
    // Each shown widget gets its width and a height by kind, with 2 pixels between widgets and
    // between rows.
    int y = 2;
    for (auto& row : rows) {
        int x = 2, h = 0;
        for (Item& it : row) {
            if (!it.shown) continue;
            // The gradient preview is 40 high, the gradient dropdown 22, the buttons 20 and
            // everything else 18.
            const int ih = it.w == FPrevGrad                                                      ? 40
                           : it.w == FDrpGrad                                                     ? 22
                           : qobject_cast<TItemButton*>(it.w)                                     ? 20
                                                                                                  : 18;
            it.w->setGeometry(x, y, it.width, ih);
            if (it.w->isHidden()) it.w->show();
            x += it.width + 2;
            h = std::max(h, ih);
        }
        // A row with nothing shown adds no height.
        if (h) y += h + 2;
    }
    for (const TPlace& pl : places) {
        if (!pl.shown) continue;
        // Places are absolute within the panel, not offset by the rows.
        pl.w->setGeometry(pl.r);
        if (pl.w->isHidden()) pl.w->show();
    }
    // A painting tool's height ends below the name row: 127 + 17 = 144.
    if (P) y = kBottomRow + 17;

    // The names of old-level brushes cannot be edited. For the gradient tool this is set again
    // below.
    EdtToolName->setEnabled(!L);
    if (G) {
        const CGradMngr* set = gradientSet();
        FLoading = true;
        // The gradient tool's name edit shows the current gradient's name. FLoading keeps setText
        // from renaming it.
        EdtToolName->setText(set && set->getCurGrad() ? QString::fromStdString(set->getCurGrad()->crsg->name)
                                                       : QString());
        // The name can be edited only when the set has a current gradient that is not the special
        // one.
        EdtToolName->setEnabled(set && set->getCurGrad() && !set->isUsingSpecialGrad());
        FLoading = false;
        ReadGradAttr();
    } else {
        // The preview borrows the gradient only while the row shows.
        static_cast<TGradientPreview*>(FPrevGrad)->SetGradient(nullptr, SGradAttr{});
    }
    // With autosave on, the save button has nothing to do.
    FBtnToolSave->setEnabled(!paletteProfile::get().drawToolAutoSave());
    // New and delete work on the brush strip or the gradient list.
    if (TzBListView* l = G ? static_cast<TzBListView*>(FTool.FChkGrad) : P && !L ? FDrpPenMtd : nullptr) {
        FBtnToolNew->setEnabled(l->CanPutItem(l->GetItemCount()));
        FBtnToolDel->setEnabled(l->CanDeleteItem(l->GetSelectIndex()));
    }
    // The dropdown also serves brushes that have only smooth edges.
    FDrpAirMap->setEnabled(A && (A->SupportAirMaps() != pamtNo || ppHas(sup, ppSmoothEdge)));
    // The size unit label shows per cent for a scale and pixels for a radius.
    LblNibRadius->setText(qstr(I ? zbStr::S_TPO_PERCENT : zbStr::S_TPO_PX));
    if (A) {
        // The effects carry the tool's glyph and the brush's own names.
        TPaintMode pm{};
        mode::toolDetailToPaintMode(td, pm);
        for (int i = 0; i < 3; ++i) {
            // Every effect label shows the paint mode's glyph, and its hint names that effect for
            // this brush.
            FLblBrushEfct[size_t(i)]->SetGlyphType(zBGlyph::paintModeToGlyph(pm));
            const QString hint = QString::fromStdString(A->GetEffectHint(i));
            FLblBrushEfct[size_t(i)]->setToolTip(hint);
            EdtBrushEfct[size_t(i)]->setToolTip(hint);
        }
    }
    // Seed tools refresh their controls from the profile on each layout.
    if (S) ReedSeedParam();
    if (auto* v = qobject_cast<TCustomDockView*>(parentWidget()))
        v->SetCaption(T ? qstr(zbStr::S_TPO_FREE_TRANSFORM) : QString::fromStdString(mode::getToolDetailCaption(td)));
    // The width never shrinks and has a minimum of 210 for brushes and 206 otherwise. The height
    // is whatever the rows or the painting places reach.
    resize(std::max(width(), P ? 210 : 206), y);
}
