// The option panel during a replay: the brush of the stroke being replayed
// is read into the palette's FPlayParam and shown in the option controls,
// which then take no input. The tool's own brush (the alias) is never
// touched: PaintParamChange and UpdateOptionView do nothing while the
// palette replays, and leaving the replay loads the controls from the
// alias again (TToolForm::SetPlayMode).
#include <algorithm>
#include <vector>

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
    const int w = std::max(parentWidget() ? parentWidget()->width() : width(), 210);
    // The nib on the left with the air map and pressure curve beside it (the
    // playback controls take the brush picker's and drawing shape's places);
    // the values in a column on the right, one row every 18 pixels; the
    // opacity and the anti-alias switch keep to the right edge.
    const int dx = w - 71;
    std::vector<TPlace> places = {
        {FAspRot, true, {0, 36, 86, 88}},
        {FDrpAirMap, P.SupportAirMaps() != pamtNo || has(ppSmoothEdge), {88, 64, 32, 26}},
        {FPrsGam, has(ppPrsGamma), {88, 92, 32, 32}},
        {FLblOptDens, has(ppDensity), {dx - 18, 1, 16, 16}},
        {EdtOptDens, has(ppDensity), {dx, 1, 40, 16}},
        {StaticOptDens, has(ppDensity), {dx + 41, 2, 12, 16}},
    };
    const std::vector<TPlace> column = ValueColumnPlaces(has, I);
    places.insert(places.end(), column.begin(), column.end());
    places.insert(places.end(), {
        {FBtnPresDens, has(ppPrsDensity), {192, 0, 18, 16}},
        {FBtnPresSize, has(ppPrsRadius), {192, 36, 18, 16}},
        {FBtnToolAA, has(ppDigitize), {w - 18, 54, 18, 16}},
    });
    // Everything else (brush picker, drawing shape, name, seed and gradient
    // rows) only edits a tool's brush and stays out of a replay.
    std::vector<QWidget*> shown;
    for (const TPlace& p : places)
        if (p.shown) shown.push_back(p.w);
    for (QWidget* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (std::find(shown.begin(), shown.end(), c) == shown.end() && !c->isHidden()) c->hide();
    for (const TPlace& p : places) {
        if (!p.shown) continue;
        p.w->setGeometry(p.r);
        if (p.w->isHidden()) p.w->show();
    }
    resize(w, 144);

    LblNibRadius->setText(QString::fromUtf8(zbRes::loadStr(I ? zbStr::S_TPO_PERCENT : zbStr::S_TPO_PX)));
    const TzBGlyphType g = zBGlyph::paintModeToGlyph(P.Mode());
    for (int i = 0; i < 3; ++i) {
        FLblBrushEfct[size_t(i)]->SetGlyphType(g);
        const QString hint = QString::fromStdString(P.GetEffectHint(i));
        FLblBrushEfct[size_t(i)]->setToolTip(hint);
        EdtBrushEfct[size_t(i)]->setToolTip(hint);
    }
}
