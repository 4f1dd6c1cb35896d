// The option panel during a replay: the brush of the stroke being replayed
// is read into the palette's FPlayParam and shown in the option controls,
// which then take no input. The tool's own brush (the alias) is never
// touched: PaintParamChange and UpdateOptionView do nothing while the
// palette replays, and leaving the replay loads the controls from the
// alias again (TToolForm::SetPlayMode).
#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "brush/paint_param.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke.h"
#include "controls/glyph_manager.h"
#include "controls/num_controls.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/playback_panel.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_groups.h"
#include "toolpalette/tool_options.h"

void TToolForm::SetPlayPenMtd(const CGradeMapObj* AGradeMap, const CPenShapeObj* AShape, const SPenRenderAttr& AAttr,
                              const SStrokeParam& AParam, bool AUseGrad, bool AUseTone)
{
    if (!FPlayParam || !FPlayParam->Read(AGradeMap, AShape, AAttr, AParam)) return;
    showPlaySwitches(AUseGrad, AUseTone);
    UpdateEventView();
}

void TToolForm::SetPlayStroke(const TStroke* AStroke)
{
    if (!FPlayParam || !AStroke || !FPlayParam->Read(AStroke)) return;
    showPlaySwitches(AStroke->m_bUseGradation, AStroke->m_bUseTone);
    UpdateEventView();
}

void TToolForm::SetPlayColor(std::uint32_t AForeground, std::uint32_t ABackground)
{
    if (FPlayback) FPlayback->SetPlayColor(AForeground, ABackground);
}

void TToolForm::showPlaySwitches(bool AUseGrad, bool AUseTone)
{
    if (!FPlayback) return;
    FPlayback->FBtnUseGrad->SetGlyphType(AUseGrad ? zgGradUse : zgGradUnUse);
    FPlayback->FBtnUseTone->SetGlyphType(AUseTone ? zgToneUse : zgToneUnUse);
}

void TToolForm::UpdateEventView()
{
    // Outside a replay the controls are the tool's: a replay in a window the
    // palette does not show must not write into them.
    if (!FIsPlay || !FPlayParam) return;
    if (FPlayback) FPlayback->FBtnPlayBrush->SetGlyphType(zBGlyph::paintModeToGlyph(FPlayParam->Mode()));
    if (FOptions) FOptions->LayoutEvent(*FPlayParam);
    UpdateEventParam();
}

void TToolForm::UpdateEventParam()
{
    if (!FIsPlay || !FPlayParam || !FOptions) return;
    TPalGuardFlag guard(FPalStat, psOptionUpdate);
    if (!guard) return;
    const TPaintParam& P = *FPlayParam;
    // The radius edit spans the replayed engine's sizes while it shows them.
    zBTool::SLevelLimits lim{};
    if (zBTool::paintModeLimits(P.Mode(), lim)) {
        FAspMaxRadius = lim.aspMaxRadius;
        NumNibRadius.SetValueMax(float(lim.radiusMax));
        NumNibRadius.SetWrapMax(float(lim.radiusMax));
    }
    loadSizeModels(P);
    FOptions->LoadFrom(P);
    // A replayed nib cannot be changed: no drop arrow.
    FOptions->FAspRot->SetSupportDrop(false);
}

// ---------------------------------------------------------------- the panel

void TToolOptionPanel::SetPlayReadOnly(bool play)
{
    const std::initializer_list<QWidget*> controls = {
        FLblOptDens, FLblBrushSpace, FLblBrushEfct[0], FLblBrushEfct[1], FLblBrushEfct[2], FLblNibRadius,
        FLblNibMinRad, FAspRot, FDrpAirMap, FPrsGam, FBtnPresDens, FBtnPresSize, FBtnToolAA, EdtOptDens,
        EdtBrushSpace, EdtBrushEfct[0], EdtBrushEfct[1], EdtBrushEfct[2], EdtNibRadius, EdtNibShpScl,
        EdtNibMinRad, EdtBrushPresG};
    // Disabled rather than read-only: an edit that is only read-only still
    // steps its value by the arrow keys and the wheel.
    for (QWidget* w : controls) w->setEnabled(!play);
    if (play) {
        for (QWidget* w : controls)
            if (w->hasFocus()) w->clearFocus();
    }
}

void TToolOptionPanel::LayoutEvent(const TPaintParam& P)
{
    const TPaintParamTypes sup = P.SupportParams();
    const auto has = [sup](TPaintParamType t) { return ppHas(sup, t); };
    const bool I = P.UseShapeImage();
    const bool air = P.SupportAirMaps() != pamtNo || has(ppSmoothEdge);
    const bool size = has(ppRadius) || has(ppShapeImage);

    TRows rows;
    rows.push_back({{FDrpAirMap, air, 40}, {FLblOptDens, has(ppDensity), 16}, {EdtOptDens, has(ppDensity), 37},
                    {StaticOptDens, has(ppDensity), 12}});
    rows.push_back({{FLblNibRadius, size, 16}, {EdtNibRadius, has(ppRadius) && !I, 40},
                    {EdtNibShpScl, has(ppShapeImage) && I, 40}, {LblNibRadius, size, 16},
                    {FBtnPresSize, has(ppPrsRadius), 20}, {FBtnToolAA, has(ppDigitize), 18}});
    rows.push_back({{FLblNibMinRad, has(ppMinRadius), 16}, {EdtNibMinRad, has(ppMinRadius), 34},
                    {StaticNibMinRad, has(ppMinRadius), 14}, {FLblBrushSpace, has(ppSpace), 16},
                    {EdtBrushSpace, has(ppSpace), 34}, {StaticBrushSpace, has(ppSpace), 14},
                    {FBtnPresDens, has(ppPrsDensity), 20}});
    rows.push_back({{FLblBrushEfct[0], has(ppEffect1), 16}, {EdtBrushEfct[0], has(ppEffect1), 30},
                    {FLblBrushEfct[1], has(ppEffect2), 16}, {EdtBrushEfct[1], has(ppEffect2), 30},
                    {FLblBrushEfct[2], has(ppEffect3), 16}, {EdtBrushEfct[2], has(ppEffect3), 30}});
    rows.push_back({{FAspRot, true, 86}, {FPrsGam, has(ppPrsGamma), 60}, {EdtBrushPresG, has(ppPrsGamma), 38}});
    // What only edits a tool's brush stays out of a replay.
    std::vector<TRowItem> hidden;
    for (QWidget* h : std::initializer_list<QWidget*>{
             FDrpPenMtd, FDrpSubMode, ChkSeedUseAll, EdtSeedRange, StaticSmoothLevel, EdtSmoothLevel,
             CheckBSplineEnable, EdtToolName, FBtnToolSave, FDrpGrad, FBtnGradLine, FBtnGradRad, FBtnGradCir,
             FBtnGradRet, FPrevGrad, FBtnGradInf, FBtnGradRemind, FLblGradRep, EdtGradRep, StaticGradRep})
        hidden.push_back({h, false, 0});
    rows.push_back(std::move(hidden));
    const int y = placeRows(rows, 2);

    // The opacity keeps to the right edge, its unit after it and its label
    // before it; the anti-alias button to the right edge below it.
    const int w = parentWidget() ? std::max(parentWidget()->width(), 206) : std::max(width(), 206);
    resize(w, y);
    EdtOptDens->move(w - 69, EdtOptDens->y());
    StaticOptDens->move(EdtOptDens->geometry().right() + 2, EdtOptDens->y() + 1);
    FLblOptDens->move(EdtOptDens->x() - 18, EdtOptDens->y() + 1);
    FBtnToolAA->move(w - 20, FBtnToolAA->y());

    LblNibRadius->setText(QString::fromUtf8(zbRes::loadStr(I ? zbStr::S_TPO_PERCENT : zbStr::S_TPO_PX)));
    const TzBGlyphType g = zBGlyph::paintModeToGlyph(P.Mode());
    for (int i = 0; i < 3; ++i) {
        FLblBrushEfct[size_t(i)]->SetGlyphType(g);
        const QString hint = QString::fromStdString(P.GetEffectHint(i));
        FLblBrushEfct[size_t(i)]->setToolTip(hint);
        EdtBrushEfct[size_t(i)]->setToolTip(hint);
    }
}
