/*
 * Keeps the zoom and angle models, the bound drawing window, the hand control (FGrbCtrl), the
 * preview and the options' aspect control in step. SetDisplayScale and SetDisplayRotation take a
 * value together with the party it came from, clamp or convert it, and pass it to every other
 * party. Palette-state guard flags make the echo from a party being updated return at once. The
 * models' change handlers feed typed values, label drags and zoom buttons into those setters, and
 * FollowWindow feeds the window's own state in.
 */
#include "toolpalette/navigator_panel.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>

#include "controls/glyph_manager.h"
#include "controls/loupe.h"
#include "controls/navigator_preview.h"
#include "controls/num_controls.h"
#include "controls/view_grabber.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/slider_curves.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"

namespace navigatorPanel {

void zoomFraction(float zoom, int32_t& num, int32_t& den)
{
    // Truncated to thousandths. For example, a zoom of 0.0833 gives 83 and then 1/12, while a zoom
    // of 0.5 stays 500/1000.
    const int32_t n = int32_t(std::trunc(double(zoom) * 1000.0));
    num = n;
    den = 1000;
    if (n == 83) num = 1, den = 12;
    else if (n == 166) num = 1, den = 6;
    else if (n == 333) num = 1, den = 3;
    else if (n == 666) num = 2, den = 3;
}

float clampZoom(float zoom)
{
    // The test is written negated so NaN, for which every comparison is false, also takes the
    // lower bound. For example, 0.01 gives 0.0625 and 20 gives 16.
    if (!(zoom > 0.0625f)) return 0.0625f;  // also NaN
    return zoom >= 16.0f ? 16.0f : zoom;
}

void loadLoupe(TLoupeControl& l, IPaletteProfile& p)
{
    const int32_t n = p.loupeMagnification();
    // A stored 4 gives a magnification of 0.25; a stored 0 or a negative count gives 0.5.
    l.SetMagnification(n < 1 ? 0.5f : 1.0f / float(n));
    l.SetGrid(p.loupeCenter());
}

void saveLoupe(const TLoupeControl& l, IPaletteProfile& p)
{
    // Rounds the reciprocal back to a count: 0.25 gives 4, and 0.5 saves as 2.
    p.loupeMagnification() = int32_t(std::trunc(1.0f / l.Magnification() + 0.5f));
    p.loupeCenter() = l.Grid();
}

}  // namespace navigatorPanel

namespace {

QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

constexpr float kPi = 3.14159265358979f;

}  // namespace

TNavigatorBar::TNavigatorBar(TToolForm& form, QWidget* parent) : QWidget(parent), FForm(form)
{
    setObjectName(QStringLiteral("NavigatorBar"));
    // 6.25 and 1600 are clampZoom's 1/16 and 16 expressed in per cent.
    NumDispScale.SetValues(nullptr, 100, 6.25f, 1600);
    NumDispScale.SetValueDefault(100);
    NumDispRot.SetValues(nullptr, 0, -180, 180);
    // The angle wraps around at ±180 degrees instead of stopping there.
    NumDispRot.SetWraps(nullptr, true, -180, 180);
    NumDispRot.SetValueCenter(0);

    auto edit = [this](TNumMngr* m, int hintId) {
        auto* e = new TNumLabelEditPopup(this);
        e->SetAssociate(m);
        e->SetFormatString(QStringLiteral("%.1f"));
        e->setToolTip(qstr(hintId));
        e->setFixedSize(60, 18);
        // Both the typed edit and the pop-up switch the smoothed display off on entry and restore
        // it on exit.
        e->OnEditEnter = e->OnPopupOpen = [this](TCustomNumLabelEditPopup*) { DisplayAntiOff(); };
        e->OnEditExit = e->OnPopupClose = [this](TCustomNumLabelEditPopup*) { DisplayAntiRestore(); };
        sliderCurves::attachCurve(*e, FForm);
        return e;
    };
    auto label = [this](TzBGlyphType g, TNumMngr* m, QWidget* edit) {
        auto* l = new TzBGlyphLabel(this);
        l->SetGlyphType(g);
        l->setFixedSize(16, 18);
        l->setToolTip(edit->toolTip());
        bindLabel(l, m);
        return l;
    };
    auto button = [this](TzBGlyphType g, int hintId) {
        auto* b = new TzBGlyphButton(this);
        b->SetGlyphType(g);
        b->setToolTip(qstr(hintId));
        b->setFixedSize(20, 20);
        connect(b, &QToolButton::clicked, this, [this, b] { FBtnZoomClick(b); });
        return b;
    };

    EdtDispScale = edit(&NumDispScale, zbStr::S_TPN_SCALE_HINT);
    FLblDispScale = label(zgZoom, &NumDispScale, EdtDispScale);
    StaticDispScale = new QLabel(qstr(zbStr::S_TP_PERCENT), this);
    FBtnZoomOut = button(zgZoomOut, zbStr::S_TPN_ZOOM_OUT_HINT);
    FBtnZoomIn = button(zgZoomIn, zbStr::S_TPN_ZOOM_IN_HINT);
    EdtDispRot = edit(&NumDispRot, zbStr::S_TPN_ROT_HINT);
    EdtDispRot->FOrientation = gtCounterClockWise;
    FLblDispRot = label(zgDegree, &NumDispRot, EdtDispRot);
    StaticDispRot = new QLabel(qstr(zbStr::S_TPN_DEGREE), this);

    // Only scale edits wait for a bound window. Rotation always goes to SetDisplayRotation, which
    // stops before the window step when none is bound. Per cent divided by 100 gives the zoom
    // factor, and degrees become radians.
    NumDispScale.OnChange = [this](TNumMngr*) {
        if (FForm.FWindow) SetDisplayScale(&NumDispScale, NumDispScale.Value() / 100.0f);
    };
    NumDispRot.OnChange = [this](TNumMngr*) { SetDisplayRotation(&NumDispRot, NumDispRot.Value() * kPi / 180.0f); };

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(0);
    for (QWidget* w : {static_cast<QWidget*>(FLblDispScale), static_cast<QWidget*>(EdtDispScale),
                       static_cast<QWidget*>(StaticDispScale), static_cast<QWidget*>(FBtnZoomOut),
                       static_cast<QWidget*>(FBtnZoomIn)})
        row->addWidget(w);
    for (QWidget* w : {static_cast<QWidget*>(FLblDispRot), static_cast<QWidget*>(EdtDispRot),
                       static_cast<QWidget*>(StaticDispRot)})
        row->addWidget(w);
    row->addStretch(1);
    UpdateControls();
}

TNavigatorBar::~TNavigatorBar()
{
    // The callbacks capture this panel, so they are cleared and the edits unlinked from the models
    // before the members are destroyed.
    NumDispScale.OnChange = nullptr;
    NumDispRot.OnChange = nullptr;
    for (TNumLabelEditPopup* e : {EdtDispScale, EdtDispRot}) {
        e->OnEditEnter = e->OnPopupOpen = e->OnEditExit = e->OnPopupClose = nullptr;
        e->SetAssociate(nullptr);
    }
}

void TNavigatorBar::bindLabel(TzBGlyphLabel* l, TNumMngr* m)
{
    // A sideways drag moves the value along the slider's curve, with the
    // smoothed display off until it ends.
    l->OnBeginDrag = [this, m](TzBGlyphLabel*, float& pos) {
        // Each step is skipped unless the profile enables label dragging. The start hands back the
        // model's position through the curve, so the drag begins at the current value.
        if (!paletteProfile::get().enbLblDrag()) return;
        DisplayAntiOff();
        pos = sliderCurves::curveIn(FForm, m, m->GetPosition());
    };
    l->OnDrag = [this, m](TzBGlyphLabel*, float pos) {
        if (paletteProfile::get().enbLblDrag()) m->SetPosition(sliderCurves::curveOut(FForm, m, pos));
    };
    l->OnEndDrag = [this](TzBGlyphLabel*, float) {
        if (paletteProfile::get().enbLblDrag()) DisplayAntiRestore();
    };
    l->OnDblClick = [this](TzBGlyphLabel* s) { FForm.LblDblClick(s); };
}

void TNavigatorBar::SetDisplayScale(const void* Sender, float AValue)
{
    // No scale change passes while the palette loads its options. The guard also refuses re-entry
    // while a scale update is already running.
    if (FForm.FPalStat.test(psOptionUpdate)) return;
    TPalGuardFlag guard(FForm.FPalStat, psDisplayScaleUpdate);
    if (!guard) return;
    const float zoom = navigatorPanel::clampZoom(AValue);
    // Each party is written only when it is not the sender, so nothing is told its own value back.
    if (Sender != &NumDispScale) NumDispScale.SetValue(zoom * 100.0f);
    if (FForm.FGrbCtrl && Sender != FForm.FGrbCtrl) {
        TPalGuardFlag g(FForm.FPalStat, psGrabberControlUpdate);
        FForm.FGrbCtrl->SetScale(zoom);
    }
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    // The window is told only when neither the palette nor the window sent the value. The zoom
    // goes as a fraction around the current view centre; for example, 1.5 becomes 1500/1000.
    if (Sender != &FForm && Sender != FForm.FWindow && dw && dw->paper()) {
        int32_t num = 0, den = 1;
        navigatorPanel::zoomFraction(zoom, num, den);
        int32_t cx = 0, cy = 0;
        dw->paper()->GetViewCenter(dw->clnSize.x, dw->clnSize.y, cx, cy);
        dw->changeZoom(num, den, false, TPoint{cx, cy});
    }
    // The preview, the aspect control and the ghost size follow every change, whoever sent it.
    if (TPreviewControl* pv = FForm.preview()) pv->SetDisplayScale(zoom);
    if (FForm.FOptions && FForm.FOptions->FAspRot) FForm.FOptions->FAspRot->SetDisplayScale(zoom);
    FForm.UpdateGhostSize(false);
}

void TNavigatorBar::SetDisplayRotation(const void* Sender, float AValue)
{
    TPalGuardFlag guard(FForm.FPalStat, psDisplayRotationUpdate);
    if (!guard) return;
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    // The window's angle runs the other way. A window angle of 30° (0.5236 rad) arrives as
    // -0.5236, so the model shows -30 and the preview gets 0.5236.
    if (Sender && Sender == FForm.FWindow) AValue = -AValue;
    const float deg = AValue * 180.0f / kPi;
    if (Sender != &NumDispRot) NumDispRot.SetValue(deg);
    if (FForm.FGrbCtrl && Sender != FForm.FGrbCtrl) {
        TPalGuardFlag g(FForm.FPalStat, psGrabberControlUpdate);
        FForm.FGrbCtrl->SetRotation(NumDispRot.Value());
    }
    if (Sender != &FForm && Sender != FForm.FWindow) {
        // A change from the palette side with no window or paper also leaves the preview
        // untouched.
        if (!dw || !dw->paper()) return;
        // The angle is negated back into the window's sense. The second argument follows the
        // window's dirty state.
        dw->dispatchRotate(-NumDispRot.Value(), !dw->hasState(stDirty));
    }
    if (TPreviewControl* pv = FForm.preview()) pv->SetDisplayRotation(-AValue);
}

void TNavigatorBar::FBtnZoomClick(QObject* Sender)
{
    if (Sender != FBtnZoomIn && Sender != FBtnZoomOut) return;
    // Only the model is set here; the window is reached through NumDispScale's change handler.
    NumDispScale.SetValue(sliderCurves::zoomButtonPercent(NumDispScale.Value(), Sender == FBtnZoomIn));
}

void TNavigatorBar::DisplayAntiOff()
{
    if (auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow)) dw->disableSmoothZoom();
}

void TNavigatorBar::DisplayAntiRestore()
{
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    // Redraws only when the window reports that smoothing was restored, refreshing the rotation
    // buffer when the window says it is needed.
    if (dw && dw->restoreSmoothZoom()) dw->updateViewNow(dw->isNeedToUpdateRotVram());
}

void TNavigatorBar::UpdateControls()
{
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    const bool on = dw && dw->paper() && dw->canChangeView();
    for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(on);
}

void TNavigatorBar::FollowWindow()
{
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    if (!dw || !dw->paper()) return;
    // The window is the sender, so neither setter sends back to it. Its angle in degrees becomes
    // radians and is flipped inside SetDisplayRotation.
    SetDisplayScale(FForm.FWindow, dw->zoom());
    SetDisplayRotation(FForm.FWindow, dw->paper()->m_degree * kPi / 180.0f);
}
