// The palette's working brush and its push into the stroke: which brush the
// current tool paints with, how the value models write into it, and how the
// stroke, the bound paper's stroke managers and the main window's pen
// renderers take it.
#include <algorithm>
#include <cmath>

#include "brush/mode_tables.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "controls/preset_lists.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"

namespace toolOptions {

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
    if (!std::isfinite(v) || *f == v) return false;
    *f = v;
    return true;
}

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
    if (A.SupportAirMaps() == pamtNo || m >= pamNo || A.FAirMap == m) return false;
    A.FAirMap = m;
    return true;
}

}  // namespace toolOptions

void TToolForm::initPaintParams()
{
    FPenMtdMngr = std::make_unique<CPenMethodMngr>();
    FPenMtdMngr->loadDefault(true);
    FDrpPenMtd = new TPenMethodListView(this);
    FDrpPenMtd->hide();
    FDrpPenMtd->SetSupportCommand(FDrpPenMtd->FSupportCommand | lvcBit(lvcSelect));
    FDrpPenMtd->Attach(FPenMtdMngr.get());
    for (size_t pm = 0; pm < FOldParams.size(); ++pm) FOldParams[pm] = std::make_unique<TPaintParam>(TPaintMode(pm));
    FPenNibObj = std::make_unique<CPenShapeObj>();

    NumNibShpScl.SetValues(nullptr, 100, 1, 1000);
    NumToolDens.OnChange = [this](TNumMngr* s) { PaintParamChange(s); };
    NumNibRadius.OnChange = [this](TNumMngr* s) { PaintParamChange(s); };
    NumNibShpScl.OnChange = [this](TNumMngr* s) { PaintParamChange(s); };
    selectToolBrush();
}

void TToolForm::releasePaintParams()
{
    NumToolDens.OnChange = nullptr;
    NumNibRadius.OnChange = nullptr;
    NumNibShpScl.OnChange = nullptr;
    if (FDrpPenMtd) FDrpPenMtd->Detach();
}

TPaintParam* TToolForm::GetPaintParam() const
{
    TPaintMode pm{};
    if (!mode::toolDetailToPaintMode(FToolMode, pm)) return nullptr;
    if (size_t(pm) < FOldParams.size()) return FOldParams[pm].get();
    return FDrpPenMtd ? FDrpPenMtd->GetAliasParam() : nullptr;
}

void TToolForm::selectToolBrush()
{
    TPaintMode pm{};
    if (!FDrpPenMtd || !mode::toolDetailToPaintMode(FToolMode, pm)) return;
    if (size_t(pm) >= FOldParams.size()) {
        FDrpPenMtd->SetPenMtdType(modedef2::paintModeToPenMethodType(pm));
        // Selecting the kind's current brush reloads the alias from it.
        const int32_t i = FDrpPenMtd->GetSelectIndex();
        FDrpPenMtd->SelectItem(i < 0 ? 0 : i, false);
    }
    loadAliasControls();
}

void TToolForm::loadAliasControls()
{
    const TPaintParam* A = GetPaintParam();
    if (!A) return;
    TPalGuardFlag guard(FPalStat, psPaintParamChange);
    if (ppHas(A->SupportParams(), ppDensity)) NumToolDens.SetValue(A->FDensity * 100.0f);
    if (A->UseShapeImage()) {
        float lo = 0, hi = 0;
        modedef2::getShapeImageScaleRange(lo, hi, A->ShapeImageSize());
        NumNibShpScl.SetValueMin(lo * 100.0f);
        NumNibShpScl.SetValueMax(hi * 100.0f);
        NumNibShpScl.SetValue(A->FShapeImageScale * 100.0f);
    } else {
        NumNibRadius.SetValue(A->FRadius);
    }
    if (FOptions) FOptions->LoadFrom(*A);
}

void TToolForm::PaintParamChange(const void* Sender)
{
    if (FIsPlay || FPalStat.test(psPaintParamChange)) return;
    TPaintParam* A = GetPaintParam();
    bool changed = false;
    {
        TPalGuardFlag guard(FPalStat, psPaintParamChange);
        if (A) {
            using toolOptions::setAliasParam;
            if (Sender == &NumToolDens) {
                changed = setAliasParam(*A, ppDensity, NumToolDens.Value() / 100.0f);
                if (FPalStat.test(psToolModeUpdate)) changed = false;
            } else if (Sender == &NumNibRadius) {
                if (!A->UseShapeImage()) changed = setAliasParam(*A, ppRadius, NumNibRadius.Value());
            } else if (Sender == &NumNibShpScl) {
                if (A->UseShapeImage()) changed = setAliasParam(*A, ppShapeImage, NumNibShpScl.Value() / 100.0f);
            } else if (FOptions) {
                changed = FOptions->WriteTo(Sender, *A);
            }
        }
        FOldNibIndex = 0;
        if (changed && paletteProfile::get().drawToolAutoSave() && FDrpPenMtd && A == FDrpPenMtd->GetAliasParam())
            FDrpPenMtd->SaveAlias();
    }
    UpdateOptionView(true);
}

void TToolForm::UpdateOptionView(bool Redraw)
{
    if (FIsPlay) return;
    if (Redraw && FOptions) FOptions->Layout();
    FPalStat.reset(psOptionUpdate);
    DispatchPaintParam();
}

float TToolForm::GetPenRadius() const
{
    const TPaintParam* A = GetPaintParam();
    if (A && A->UseShapeImage()) return A->FShapeImageScale * 100.0f;
    return A ? A->FRadius : NumNibRadius.Value();
}

void TToolForm::SetPenRadius(float AValue)
{
    const TPaintParam* A = GetPaintParam();
    if (A && A->UseShapeImage())
        NumNibShpScl.SetValue(AValue);
    else
        NumNibRadius.SetValue(AValue);
}

void TToolForm::DispatchPaintParam()
{
    if (FIsPlay || !FStroke) return;
    IPaletteProfile& prof = paletteProfile::get();
    const TPaintParam* A = GetPaintParam();
    auto* dw = qobject_cast<TDrawWindow*>(FWindow);
    const bool replaying = dw && dw->m_eventPlaying;
    if (A && !replaying) {
        A->Write(FStroke.get());
        FStroke->SetDrawColor(prof.colorFG().all & 0x00FFFFFFu);
        FStroke->setBgCol(prof.colorBG().all & 0x00FFFFFFu);
        TPaintPush push;
        push.level = A->PaintLevel();
        A->Write(push.stroke);
        A->Write(push.pen);
        A->Write(push.attr);
        A->Write(push.grade);
        A->Write(push.render);
        A->Write(FPenNibObj.get());
        push.nib = FPenNibObj.get();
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
    const TToolMode tm = mode::toolDetailToToolMode(FToolMode);
    prof.saveToolOpaque(tm, std::min(NumToolDens.Value() / 100.0f + 0.00001f, 1.0f));
}

TToolOptionPanel::TToolOptionPanel(TToolForm& tool, QWidget* parent) : QWidget(parent), FTool(tool) {}
TToolOptionPanel::~TToolOptionPanel() = default;
void TToolOptionPanel::LoadFrom(const TPaintParam&) {}
bool TToolOptionPanel::WriteTo(const void*, TPaintParam&) { return false; }
void TToolOptionPanel::Layout() {}
