// The option panel's gradient row: the attributes of the gradient the
// gradient tool draws with. (During a free transform the transform panel
// stands over the option panel.)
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
#include "document/paper.h"
#include "document/paper_services.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"

using itemPickers::drawGlyph;

namespace {

QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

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
        itemPickers::drawName(work, s->font(), Qt::black, QString::fromStdString(g->crsg->name));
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

void TToolOptionPanel::releaseRows()
{
    NumGradRep.OnChange = nullptr;
}
