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
#include "controls/preset_lists.h"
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

// Loads a string resource by its id and reads its bytes as UTF-8.
QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

}  // namespace

// Returns null when there is no main window or its gradient manager is not a CGradMngr, so every
// caller checks the result.
CGradMngr* TToolOptionPanel::gradientSet()
{
    IMainWindow* m = paperServices::paperEnv().main;
    return m ? dynamic_cast<CGradMngr*>(m->getGradMngr()) : nullptr;
}

void TToolOptionPanel::createGradientRow()
{
    // Repeat count: starts at 1 and runs from 1 to 500. It is set before OnChange is hooked up, so
    // this setup never reaches GradAttrChange.
    NumGradRep.SetValues(nullptr, 1, 1, 500);
    NumGradRep.SetValueDefault(1);
    // The palette's gradient strip: the set's gradients; its drop button
    // opens the gradient pop-up, whose Cancel gives back the gradient from
    // before.
    FDrpGrad = new TGradientListView(this);
    FDrpGrad->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcEditDialog));
    FDrpGrad->SetDisplayType(lvDropMulti);
    FDrpGrad->Attach(FTool.FGradMngr.get());
    FDrpGrad->FSetRoutines = FTool.gradientRoutines();
    FDrpGrad->FOnChange = [this](TzBListView* s) { FTool.GradientChange(s); };
    // The tool keeps its own pointer to the strip; releaseRows clears it again.
    FTool.FDrpGrad = FDrpGrad;
    FPrevGrad = new TGradientPreview(this);
    // Makes one toggle button. Each button going down calls GradAttrChange, so the current
    // gradient takes the new attributes.
    const auto button = [this](TzBGlyphType g, int group, bool allUp, int hint) {
        TItemButton* b = toggle(g, group, hint);
        b->SetAllowAllUp(allUp);
        b->OnDown = [this](TItemPicker*) { GradAttrChange(); };
        return b;
    };
    // Linear, radial and circular share group 320 and may not all be up. Return, infinity and
    // remind each have a group of their own with all-up allowed, so each can be switched off on
    // its own.
    FBtnGradLine = button(zgGradLinear, 320, false, zbStr::S_TPO_GRAD_LINE_HINT);
    FBtnGradRad = button(zgGradRadial, 320, false, zbStr::S_TPO_GRAD_RAD_HINT);
    FBtnGradCir = button(zgGradCircular, 320, false, zbStr::S_TPO_GRAD_CIR_HINT);
    FBtnGradRet = button(zgGradReturn, 321, true, zbStr::S_TPO_GRAD_RET_HINT);
    FBtnGradInf = button(zgGradInfinity, 322, true, zbStr::S_TPO_GRAD_INF_HINT);
    FBtnGradRemind = button(zgGradRemind, 323, true, zbStr::S_TPO_GRAD_REMIND_HINT);
    FLblGradRep = label(zgGradRepeat, &NumGradRep);
    EdtGradRep = edit(&NumGradRep, zbStr::S_TPO_GRAD_REP_HINT);
    // The label shows the same tooltip as the edit it names.
    FLblGradRep->setToolTip(EdtGradRep->toolTip());
    StaticGradRep = new QLabel(qstr(zbStr::S_TPO_GRAD_REP_UNIT), this);
    // Hooked up last, after every control exists.
    NumGradRep.OnChange = [this](TNumMngr*) { GradAttrChange(); };
}

// Bundles the six buttons and the repeat count, so Show and Get treat them as one
// gradient-attribute set; the order of the aggregate initialiser decides which control is which.
presetPopup::TGradAttrControls TToolOptionPanel::gradControls()
{
    return {FBtnGradLine, FBtnGradRad, FBtnGradCir, FBtnGradRet, FBtnGradInf, FBtnGradRemind, &NumGradRep};
}

void TToolOptionPanel::ReadGradAttr()
{
    CGradMngr* set = gradientSet();
    // Called with a possibly null set; the controls are still filled from the returned attributes.
    const SGradAttr a = presetPopup::modGradAttr(set);
    // FLoading is raised while Show writes the controls, so their handlers return at
    // GradAttrChange's first test and write nothing back. The old value is restored afterwards, so
    // an outer load keeps its flag.
    const bool was = FLoading;
    FLoading = true;
    // The second argument is true only when a set exists and is not using its special gradient.
    gradControls().Show(a, set && !set->isUsingSpecialGrad());
    FLoading = was;
    static_cast<TGradientPreview*>(FPrevGrad)->SetGradient(set ? set->getCurModGrad() : nullptr, a);
}

void TToolOptionPanel::GradAttrChange()
{
    CGradMngr* set = gradientSet();
    // Returns without effect while loading, without a set or a current gradient, or while an
    // attribute update is already running.
    if (FLoading || !set || !set->getCurGrad() || FTool.FPalStat.test(psGradAttrUpdate)) return;
    // The flag stays set until this call returns, so changes caused by this update stop at the
    // test above.
    TPalGuardFlag guard(FTool.FPalStat, psGradAttrUpdate);
    const SGradAttr a = gradControls().Get();
    // If applyGradAttr reports false, the preview is left as it was.
    if (!presetPopup::applyGradAttr(*set, a)) return;
    // The preview takes the modified gradient's own attributes, as applyGradAttr left them, rather
    // than the values read from the controls.
    static_cast<TGradientPreview*>(FPrevGrad)->SetGradient(set->getCurModGrad(), set->getCurModGrad()->attr);
}

// ---------------------------------------------------------------- transform

void TToolOptionPanel::releaseRows()
{
    // Handlers are cleared first so that detaching raises no callbacks into this panel. The tool's
    // pointer is cleared only if it still names this strip.
    NumGradRep.OnChange = nullptr;
    if (FDrpGrad) {
        FDrpGrad->FOnChange = nullptr;
        FDrpGrad->Detach();
        if (FTool.FDrpGrad == FDrpGrad) FTool.FDrpGrad = nullptr;
    }
}
