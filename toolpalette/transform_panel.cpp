/*
 * Builds the panel that stands over the option view during a free transform: seven number rows
 * (anchor X and Y, width and height scale, rotation, and two hidden shear rows), a scale lock, and
 * Apply and Cancel buttons. Values travel both ways. The draw window's transform pushes its state
 * in through the setTrans* methods under the psOptionUpdate flag, so those writes are not sent
 * back. The user's edits go out through TransformParamChange to changeTransformParam, and
 * OptTransEditExit makes the ended value the transform's new start. setTransPopup must run first
 * for a window, since it binds the window, fits the anchor ranges to the paper and shows the
 * panel; transformEnded hides it again.
 */
#include "toolpalette/transform_panel.h"

#include <cmath>
#include <numbers>

#include <QLabel>
#include <QPushButton>

#include "controls/dock_view.h"
#include "controls/glyph_manager.h"
#include "controls/num_controls.h"
#include "docwindow/draw_window.h"
#include "docwindow/select_transform.h"
#include "document/paper.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/slider_curves.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"

namespace {

QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// Degrees to radians.
constexpr float kRad = std::numbers::pi_v<float> / 180.0f;

// The transform kinds changeTransformParam takes.
constexpr int32_t ttScale = 13, ttRotate = 14, ttShear = 15, ttAnchor = 16, ttNone = 99;

// Rows and buttons: 1 + 7 x 17 + 2 + 20 + 2 = 144, the option view's least height.
constexpr int kRowTop = 1, kRowPitch = 17, kRowHeight = 16, kButtonHeight = 20;

}  // namespace

TTransformPanel::TTransformPanel(TToolForm& form, QWidget* optionView) : QWidget(optionView), FForm(form)
{
    setObjectName(QStringLiteral("TransformPanel"));
    // One row: its number model, its name string and its unit string.
    struct Row { TNumMngr* m; int label, unit; };
    const Row rows[7] = {
        {&NumOptDatXRange, zbStr::S_TPT_ANCHOR_X, zbStr::S_TPT_PX},
        {&NumOptDatYRange, zbStr::S_TPT_ANCHOR_Y, zbStr::S_TPT_PX},
        {&NumOptScaleWRange, zbStr::S_TPT_SCALE_W, zbStr::S_TPT_PERCENT},
        {&NumOptScaleHRange, zbStr::S_TPT_SCALE_H, zbStr::S_TPT_PERCENT},
        {&NumOptRotRange, zbStr::S_TPT_ROTATION, zbStr::S_TPT_DEGREE},
        {&NumOptShrHRange, zbStr::S_TPT_SHEAR_H, zbStr::S_TPT_DEGREE},
        {&NumOptShrVRange, zbStr::S_TPT_SHEAR_V, zbStr::S_TPT_DEGREE},
    };
    // Anchor ranges until setTransPopup fits them to the paper.
    NumOptDatXRange.SetValues(nullptr, 0, -16384, 32768);
    NumOptDatYRange.SetValues(nullptr, 0, -16384, 32768);
    // Scale is in percent: it starts at 100, runs from 0 to 10000, and 100 is also its centre and
    // default.
    for (TNumMngr* m : {&NumOptScaleWRange, &NumOptScaleHRange}) {
        m->SetValues(nullptr, 100, 0, 10000);
        m->SetValueDefault(100);
        m->SetValueCenter(100);
    }
    // Angles wrap round at -180 and 180.
    for (TNumMngr* m : {&NumOptRotRange, &NumOptShrHRange, &NumOptShrVRange}) {
        m->SetValues(nullptr, 0, -180, 180);
        m->SetWraps(nullptr, true, -180, 180);
    }
    // One value a row: its name, the edit, the unit. Seven rows and the
    // buttons fit the option view's least height.
    for (size_t i = 0; i < 7; ++i) {
        const Row& r = rows[i];
        // Row 4 (rotation) starts at y = 1 + 4 × 17 = 69.
        const int y = kRowTop + int(i) * kRowPitch;
        auto* l = new QLabel(qstr(r.label), this);
        l->setGeometry(4, y, 72, kRowHeight);
        auto* e = new TNumLabelEditPopup(this);
        e->setGeometry(78, y, 56, kRowHeight);
        e->SetAssociate(r.m);
        sliderCurves::attachCurve(*e, form);
        auto* u = new QLabel(qstr(r.unit), this);
        u->setGeometry(136, y, 20, kRowHeight);
        // The shear rows never show: the transform's handles shear, and the
        // values only follow them.
        if (r.m == &NumOptShrHRange || r.m == &NumOptShrVRange)
            for (QWidget* w : std::initializer_list<QWidget*>{l, e, u}) w->hide();
        Edits[i] = e;
        TNumMngr* m = r.m;
        // Every model's change goes to TransformParamChange with the model itself as the sender.
        m->OnChange = [this, m](TNumMngr*) { TransformParamChange(m); };
        // The anchor moves by itself; the others start from where they end.
        if (i >= 2) e->OnEditExit = e->OnPopupClose = [this, m](TCustomNumLabelEditPopup*) { OptTransEditExit(m); };
    }
    FBtnScaleFix = new TzBGlyphButton(this);
    FBtnScaleFix->SetGlyphType(zgOptScaleFix);
    FBtnScaleFix->setToolTip(qstr(zbStr::S_TPT_SCALE_FIX));
    // Beside the width and height rows, between them.
    FBtnScaleFix->setGeometry(158, kRowTop + 2 * kRowPitch + (kRowPitch + kRowHeight - 21) / 2, 24, 21);
    // The palette's buttons decide their own state: the lock toggles on click.
    connect(FBtnScaleFix, &QToolButton::clicked, this, [this] { FBtnScaleFix->setChecked(!FBtnScaleFix->isChecked()); });
    // The button is made checkable after the click handler is connected.
    FBtnScaleFix->setCheckable(true);
    BtnTransformApply = new QPushButton(qstr(zbStr::S_TPT_APPLY), this);
    // 1 + 7 × 17 + 2 = 122; the panel's height is then 122 + 20 + 2 = 144.
    const int buttonsTop = kRowTop + 7 * kRowPitch + 2;
    BtnTransformApply->setGeometry(4, buttonsTop, 98, kButtonHeight);
    BtnTransformCancel = new QPushButton(qstr(zbStr::S_TPT_CANCEL), this);
    BtnTransformCancel->setGeometry(106, buttonsTop, 98, kButtonHeight);
    connect(BtnTransformApply, &QPushButton::clicked, this, [this] { BtnTransformApplyClick(); });
    connect(BtnTransformCancel, &QPushButton::clicked, this, [this] { BtnTransformCancelClick(); });
    // Over the option panel, which it stands in for.
    setAutoFillBackground(true);
    resize(208, buttonsTop + kButtonHeight + 2);
    hide();
    // Registers itself as the panel the transform code reports to.
    drawTransform::setTransformPanel(this);
}

TTransformPanel::~TTransformPanel()
{
    // Unregisters only if it is still the registered panel. The edits lose their handlers and
    // models, so nothing calls into this panel afterwards.
    if (drawTransform::transformPanel() == this) drawTransform::setTransformPanel(nullptr);
    for (TNumLabelEditPopup* e : Edits) {
        e->OnEditExit = e->OnPopupClose = nullptr;
        e->SetAssociate(nullptr);
    }
}

std::array<TNumMngr*, 7> TTransformPanel::models()
{
    return {&NumOptDatXRange, &NumOptDatYRange, &NumOptScaleWRange, &NumOptScaleHRange,
            &NumOptRotRange,  &NumOptShrHRange, &NumOptShrVRange};
}

void TTransformPanel::SetWindow(TDrawWindow* w)
{
    FWindow = w;
    // Shown only when the window has a free transform; a null window hides the panel.
    setVisible(transform() != nullptr);
}

TFreeTransform* TTransformPanel::transform() const
{
    return FWindow ? drawTransform::transformOf(*FWindow) : nullptr;
}

void TTransformPanel::setTransPopup(TDrawWindow& w)
{
    FWindow = &w;
    const TPaper* p = w.paper();
    if (!p) return;
    // Guards every SetValue below, so filling the panel sends nothing back to the transform.
    TPalGuardFlag guard(FForm.FPalStat, psOptionUpdate);
    const auto range = [](TNumMngr& m, int32_t side) {
        // half uses integer division. A paper 1001 wide gives half 500, a range of -500..1501, and
        // a starting value of 500, the paper's centre.
        const float half = float(side / 2);
        m.SetValues(nullptr, half, -half, half + float(side));
        m.SetWraps(nullptr, false, -half, half + float(side));
        m.SetValueCenter(half);
        m.SetValueDefault(half);
    };
    range(NumOptDatXRange, p->m_paperSize.x);
    range(NumOptDatYRange, p->m_paperSize.y);
    NumOptScaleWRange.SetValue(100);
    NumOptScaleHRange.SetValue(100);
    NumOptRotRange.SetValue(0);
    NumOptShrHRange.SetValue(0);
    NumOptShrVRange.SetValue(0);
    // Widened to the option view's width, never below 208.
    if (auto* v = qobject_cast<TCustomDockView*>(parentWidget())) resize(std::max(208, v->width()), height());
    move(0, 0);
    raise();
    show();
    FForm.UpdateOptionView(true);
}

void TTransformPanel::setTransDat(TDrawWindow& w, float x, float y)
{
    // Ignores calls from any window but the bound one.
    if (&w != FWindow.data()) return;
    TPalGuardFlag guard(FForm.FPalStat, psOptionUpdate);
    NumOptDatXRange.SetValue(x);
    NumOptDatYRange.SetValue(y);
}

void TTransformPanel::setTransScale(TDrawWindow& w, float wPercent, float hPercent)
{
    if (&w != FWindow.data()) return;
    TPalGuardFlag guard(FForm.FPalStat, psOptionUpdate);
    NumOptScaleWRange.SetValue(wPercent);
    NumOptScaleHRange.SetValue(hPercent);
}

void TTransformPanel::setTransAngle(TDrawWindow& w, float degree)
{
    if (&w != FWindow.data()) return;
    TPalGuardFlag guard(FForm.FPalStat, psOptionUpdate);
    NumOptRotRange.SetValue(degree);
}

// Unlike its siblings, takes no window and checks none.
void TTransformPanel::setTransDist(float h, float v)
{
    TPalGuardFlag guard(FForm.FPalStat, psOptionUpdate);
    NumOptShrHRange.SetValue(h);
    NumOptShrVRange.SetValue(v);
}

void TTransformPanel::transformEnded(TDrawWindow& w)
{
    if (&w != FWindow.data()) return;
    hide();
    FForm.UpdateOptionView(true);
}

void TTransformPanel::TransformParamChange(const TNumMngr* Sender)
{
    TFreeTransform* t = transform();
    // Does nothing without a transform, during playback, or while the transform itself is filling
    // the panel.
    if (!t || FForm.FIsPlay || FForm.FPalStat.test(psOptionUpdate)) return;
    const float angle = NumOptRotRange.Value() * kRad;
    int32_t type = ttNone;
    float dx = 0, dy = 0;
    if (Sender == &NumOptDatXRange) {
        type = ttAnchor;
        dx = NumOptDatXRange.Value();
        // An anchor change keeps the other coordinate from marker point 8.
        dy = t->getMarkerPoints(8).y;
    } else if (Sender == &NumOptDatYRange) {
        type = ttAnchor;
        dx = t->getMarkerPoints(8).x;
        dy = NumOptDatYRange.Value();
    } else if (Sender == &NumOptScaleWRange || Sender == &NumOptScaleHRange) {
        const bool width = Sender == &NumOptScaleWRange;
        TNumMngr& self = width ? NumOptScaleWRange : NumOptScaleHRange;
        TNumMngr& other = width ? NumOptScaleHRange : NumOptScaleWRange;
        // With the lock on, the other side follows under the guard, so its own change sends no
        // second call.
        if (FBtnScaleFix->isChecked() && other.Value() != self.Value()) {
            TPalGuardFlag guard(FForm.FPalStat, psOptionUpdate);
            other.SetValue(self.Value());
        }
        // A zero scale becomes 0.1 through the edit, whose change does the work.
        if (self.Value() == 0) {
            self.SetValue(0.1f);
            return;
        }
        type = ttScale;
        dx = NumOptScaleWRange.Value();
        dy = NumOptScaleHRange.Value();
    } else if (Sender == &NumOptRotRange) {
        // Rotation sends only the angle; dx and dy stay 0.
        type = ttRotate;
    } else if (Sender == &NumOptShrHRange) {
        type = ttShear;
        dx = NumOptShrHRange.Value() * kRad;
        // Shear keeps the other axis from the transform's current distortion.
        dy = t->FDistortionV;
    } else if (Sender == &NumOptShrVRange) {
        type = ttShear;
        dx = t->FDistortionH;
        dy = NumOptShrVRange.Value() * kRad;
    }
    // A sender matching no row sends ttNone with zero offsets.
    t->changeTransformParam(type, dx, dy, angle);
}

void TTransformPanel::OptTransEditExit(const TNumMngr* Sender)
{
    TFreeTransform* t = transform();
    if (!t) return;
    // Saves the start points, then stores the ended value as the base that later edits and drags
    // start from.
    t->saveTransStartPoints();
    if (Sender == &NumOptScaleWRange) t->FScaleW = NumOptScaleWRange.Value();
    else if (Sender == &NumOptScaleHRange) t->FScaleH = NumOptScaleHRange.Value();
    else if (Sender == &NumOptRotRange) t->FLastOptAngle = NumOptRotRange.Value() * kRad;
    else if (Sender == &NumOptShrHRange) t->FDistortionH = NumOptShrHRange.Value() * kRad;
    else if (Sender == &NumOptShrVRange) t->FDistortionV = NumOptShrVRange.Value() * kRad;
}

void TTransformPanel::BtnTransformApplyClick()
{
    // Apply ends the transform with true.
    if (FWindow) drawTransform::transformEnd(*FWindow, true);
}

void TTransformPanel::BtnTransformCancelClick()
{
    // Cancel ends the transform with false.
    if (FWindow) drawTransform::transformEnd(*FWindow, false);
}

namespace transformPanel {

// The panel is a child of the form's option view, which it covers.
TTransformPanel* create(TToolForm& form) { return new TTransformPanel(form, form.FOptionView); }

}  // namespace transformPanel
