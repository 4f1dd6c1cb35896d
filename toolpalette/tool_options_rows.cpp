// The option panel's gradient row (the attributes of the gradient the
// gradient tool draws with) and its free-transform rows (anchor, scale and
// rotation typed into the bound window's transform, Apply and Cancel).
// The gradient headers come before Qt's, whose keywords they would meet.
#include "brush/grad_attr.h"
#include "brush/grad_mngr.h"
#include "brush/gradation.h"

#include <cmath>

#include <QLabel>
#include <QPainter>
#include <QPainter>
#include <QPushButton>

#include "controls/glyph_manager.h"
#include "controls/preset_popup.h"
#include "controls/preset_preview.h"
#include "controls/num_controls.h"
#include "docwindow/draw_window.h"
#include "docwindow/select_transform.h"
#include "docwindow/transform_window.h"
#include "document/paper.h"
#include "document/paper_services.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"

using toolOptions::drawGlyph;

namespace {

QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

constexpr double kPi = 3.14159265358979323846;

}  // namespace

CGradMngr* TToolOptionPanel::gradientSet()
{
    IMainWindow* m = paperServices::paperEnv().main;
    return m ? dynamic_cast<CGradMngr*>(m->getGradMngr()) : nullptr;
}

void TToolOptionPanel::createGradientRow()
{
    NumGradRep.SetValues(nullptr, 1, 1, 500);
    FDrpGrad = new TItemPicker(this);
    FDrpGrad->SetMargin(true);
    FDrpGrad->SetType(ipDrop);
    FDrpGrad->OnOwnerDraw = [](TItemPicker* s, QImage& work) {
        const CGradMngr* set = gradientSet();
        const CGradObj* g = set ? set->getCurGrad() : nullptr;
        if (!g) return;
        QPainter p(&work);
        p.setFont(s->font());
        p.drawText(work.rect().adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QString::fromStdString(g->crsg->name));
    };
    FDrpGrad->OnDropDown = [this](TItemPicker*) { return openGradientPopup(); };
    FPrevGrad = new TGradientPreview(this);
    const auto button = [this](TzBGlyphType g, int group, bool allUp, int hint) {
        TItemButton* b = toggle(g, group, hint);
        b->SetAllowAllUp(allUp);
        b->OnDown = [this](TItemPicker*) { GradAttrChange(); };
        return b;
    };
    FBtnGradLine = button(zgGradLinear, 320, false, zbStr::S_TPO_GRAD_LINE_HINT);
    FBtnGradRad = button(zgGradRadial, 320, false, zbStr::S_TPO_GRAD_RAD_HINT);
    FBtnGradCir = button(zgGradCircular, 320, false, zbStr::S_TPO_GRAD_CIR_HINT);
    FBtnGradRet = button(zgGradReturn, 321, true, zbStr::S_TPO_GRAD_RET_HINT);
    FBtnGradInf = button(zgGradInfinity, 322, true, zbStr::S_TPO_GRAD_INF_HINT);
    FBtnGradRemind = button(zgGradRemind, 323, true, zbStr::S_TPO_GRAD_REMIND_HINT);
    FLblGradRep = label(zgGradRepeat, &NumGradRep);
    EdtGradRep = edit(&NumGradRep, zbStr::S_TPO_GRAD_REP_HINT);
    FLblGradRep->setToolTip(EdtGradRep->toolTip());
    StaticGradRep = new QLabel(qstr(zbStr::S_TPO_GRAD_REP_UNIT), this);
    NumGradRep.OnChange = [this](TNumMngr*) { GradAttrChange(); };
}

presetPopup::TGradAttrControls TToolOptionPanel::gradControls()
{
    return {FBtnGradLine, FBtnGradRad, FBtnGradCir, FBtnGradRet, FBtnGradInf, FBtnGradRemind, &NumGradRep};
}

bool TToolOptionPanel::openGradientPopup()
{
    CGradMngr* set = gradientSet();
    if (FPopGrad || !set) return false;
    FPopGrad = TPresetPopupForm::createGradientPopup(this, set);
    if (!FPopGrad) return false;
    const int32_t old = set->getCurIndex();
    FPopGrad->OnPopupOpen = [this](TPopupBaseForm*) {
        FPopGrad->ListView()->FOnChange = [this](TzBListView*) {
            // The gradient browsed to is the tool's at once.
            FPopGrad->ReadGradAttr();
            FTool.UpdateOptionView(true);
        };
    };
    FPopGrad->OnPopupClose = [this, old](TPopupBaseForm* f) {
        CGradMngr* s = gradientSet();
        if (f->PopupResult() != mrOK && s && s->getCurIndex() != old) s->setCurGrad(old);
        freePopup(FPopGrad, true);
        FDrpGrad->DropDownClosed();
        FTool.UpdateOptionView(true);
    };
    const QPoint at = FDrpGrad->mapToGlobal(QPoint(0, FDrpGrad->height()));
    const QRect r(FDrpGrad->mapToGlobal(QPoint(0, 0)), FDrpGrad->size());
    const TRectL ex{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    FPopGrad->ShowPopUp(at.x(), at.y(), &ex);
    return true;
}

void TToolOptionPanel::ReadGradAttr()
{
    CGradMngr* set = gradientSet();
    const SGradAttr a = presetPopup::modGradAttr(set);
    const bool was = FLoading;
    FLoading = true;
    gradControls().Show(a, set && !set->isUsingSpecialGrad());
    FLoading = was;
    static_cast<TGradientPreview*>(FPrevGrad)->SetGradient(set ? set->getCurModGrad() : nullptr, a);
    FDrpGrad->DrawWork();
    FDrpGrad->DrawImages();
}

void TToolOptionPanel::GradAttrChange()
{
    CGradMngr* set = gradientSet();
    if (FLoading || !set || !set->getCurGrad() || FTool.FPalStat.test(psGradAttrUpdate)) return;
    TPalGuardFlag guard(FTool.FPalStat, psGradAttrUpdate);
    const SGradAttr a = gradControls().Get();
    if (!presetPopup::applyGradAttr(*set, a)) return;
    static_cast<TGradientPreview*>(FPrevGrad)->SetGradient(set->getCurModGrad(), set->getCurModGrad()->attr);
}

// ---------------------------------------------------------------- transform

void TToolOptionPanel::createTransformRows()
{
    NumOptDatX.SetValues(nullptr, 0, -100000, 100000);
    NumOptDatY.SetValues(nullptr, 0, -100000, 100000);
    NumOptScaleW.SetValues(nullptr, 100, 0, 10000);
    NumOptScaleH.SetValues(nullptr, 100, 0, 10000);
    NumOptRot.SetValues(nullptr, 0, -180, 180);
    EdtOptDatX = edit(&NumOptDatX, 0);
    EdtOptDatY = edit(&NumOptDatY, 0);
    EdtOptScaleW = edit(&NumOptScaleW, 0);
    EdtOptScaleH = edit(&NumOptScaleH, 0);
    EdtOptRot = edit(&NumOptRot, 0);
    for (TNumEdit* e : {EdtOptScaleW, EdtOptScaleH}) e->SetFormatString(QStringLiteral("%1.1f"));
    const QString texts[12] = {qstr(zbStr::S_TPO_TRANS_DATUM), QStringLiteral("X"),   qstr(zbStr::S_TPO_PX),
                               QStringLiteral("Y"),            qstr(zbStr::S_TPO_PX), qstr(zbStr::S_TPO_TRANS_SCALE),
                               QStringLiteral("W"),            qstr(zbStr::S_TPO_PERCENT), QStringLiteral("H"),
                               qstr(zbStr::S_TPO_PERCENT),     qstr(zbStr::S_TPO_TRANS_ROTATE),
                               qstr(zbStr::S_TPO_DEGREE)};
    for (size_t i = 0; i < FTransLabels.size(); ++i) FTransLabels[i] = new QLabel(texts[i], this);
    FBtnScaleFix = toggle(zgOptScaleFix, 330, zbStr::S_TPO_TRANS_SCALE_FIX_HINT);
    FBtnScaleFix->OnDown = nullptr;
    BtnTransformApply = new QPushButton(qstr(zbStr::S_TPO_TRANS_APPLY), this);
    BtnTransformCancel = new QPushButton(qstr(zbStr::S_TPO_TRANS_CANCEL), this);
    const auto end = [this](bool apply) {
        if (auto* dw = qobject_cast<TDrawWindow*>(FTool.FWindow)) drawTransform::transformEnd(*dw, apply);
        FTool.UpdateOptionView(true);
    };
    connect(BtnTransformApply, &QPushButton::clicked, this, [end] { end(true); });
    connect(BtnTransformCancel, &QPushButton::clicked, this, [end] { end(false); });
    for (TNumMngr* m : {&NumOptDatX, &NumOptDatY, &NumOptScaleW, &NumOptScaleH, &NumOptRot})
        m->OnChange = [this](TNumMngr* s) { TransformParamChange(s); };
}

void TToolOptionPanel::releaseRows()
{
    for (TNumMngr* m : {&NumGradRep, &NumOptDatX, &NumOptDatY, &NumOptScaleW, &NumOptScaleH, &NumOptRot})
        m->OnChange = nullptr;
}

void TToolOptionPanel::ReadTransform()
{
    auto* dw = qobject_cast<TDrawWindow*>(FTool.FWindow);
    const TFreeTransform* t = dw ? drawTransform::transformOf(*dw) : nullptr;
    if (!t || !dw->paper()) return;
    const bool was = FLoading;
    FLoading = true;
    // The anchor may go half the paper beyond each edge.
    const int32_t W = dw->paper()->m_paperSize.x, H = dw->paper()->m_paperSize.y;
    NumOptDatX.SetValues(nullptr, t->FViewPoints[8].x, float(-(W / 2)), float(W / 2 + W));
    NumOptDatY.SetValues(nullptr, t->FViewPoints[8].y, float(-(H / 2)), float(H / 2 + H));
    NumOptScaleW.SetValue(t->FScaleW);
    NumOptScaleH.SetValue(t->FScaleH);
    NumOptRot.SetValue(float(double(t->FLastOptAngle) * 180.0 / kPi));
    FLoading = was;
}

void TToolOptionPanel::TransformParamChange(const TNumMngr* Sender)
{
    auto* dw = qobject_cast<TDrawWindow*>(FTool.FWindow);
    TFreeTransform* t = dw ? drawTransform::transformOf(*dw) : nullptr;
    if (FLoading || !t || FTool.FIsPlay || FTool.FPalStat.test(psOptionUpdate)) return;
    const float angle = float(double(NumOptRot.Value()) * kPi / 180.0);
    if (Sender == &NumOptDatX) {
        t->changeTransformParam(16, NumOptDatX.Value(), t->getMarkerPoints(8).y, angle);
    } else if (Sender == &NumOptDatY) {
        t->changeTransformParam(16, t->getMarkerPoints(8).x, NumOptDatY.Value(), angle);
    } else if (Sender == &NumOptScaleW || Sender == &NumOptScaleH) {
        TNumMngr& me = Sender == &NumOptScaleW ? NumOptScaleW : NumOptScaleH;
        TNumMngr& other = Sender == &NumOptScaleW ? NumOptScaleH : NumOptScaleW;
        if (FBtnScaleFix->GetDown()) {
            FLoading = true;
            other.SetValue(me.Value());
            FLoading = false;
        }
        // A scale of 0 becomes 0.1, whose own change does the work.
        if (me.Value() <= 0) {
            me.SetValue(0.1f);
            return;
        }
        t->changeTransformParam(13, NumOptScaleW.Value(), NumOptScaleH.Value(), angle);
    } else if (Sender == &NumOptRot) {
        t->changeTransformParam(14, 0, 0, angle);
    }
}
