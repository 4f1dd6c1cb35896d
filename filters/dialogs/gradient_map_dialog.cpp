// Before any Qt header: the slot group has a member named like a Qt keyword.
#include "brush/grad_mngr.h"
#include "filters/dialogs/gradient_map_dialog.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>

#include "controls/preset_lists.h"
#include "document/paper_services.h"
#include "filters/flt_last_params.h"
#include "resources/string_ids.h"

using fltWin::str;

namespace {

// The gradient set of the main window, when it has one.
CGradMngr* gradientSet()
{
    // The main window's gradient manager is cast down to CGradMngr. Without a main window, or with
    // a manager of another type, the result is nullptr and the dialog builds no gradient list.
    IMainWindow* main = paperServices::paperEnv().main;
    return main ? dynamic_cast<CGradMngr*>(main->getGradMngr()) : nullptr;
}

}  // namespace

TFormGradientMap4::TFormGradientMap4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_GRADMAP_CAPTION));
    setFixedSize(344, 380);
    // FPreParam starts equal to FCurParam, so NeedUpdate sees no difference until a control
    // changes.
    fltObj::initFltObjGradientMap(FCurParam);
    FPreParam = FCurParam;
    LabelG = fltWin::make<QLabel>(this, zbStr::S_GRADMAP_LABEL, 15, 248, 200, 16);
    ChkR = fltWin::make<QCheckBox>(this, zbStr::S_GRADMAP_REVERSE, 236, 268, 100, 20);
    // Only with a gradient set does the dialog get a list view. It is attached to the set, and
    // OldIndex keeps the set's current index for the destructor to put back.
    FManager = gradientSet();
    if (FManager) {
        FDrpGrad = new TGradientListView(this);
        FDrpGrad->SetBounds(15, 268, 210, 99);
        FDrpGrad->SetSupportCommand(lvcBit(lvcSelect));
        FDrpGrad->SetDisplayType(lvListM);
        // Selection changes and changes reported by the set both reach ValueChange with the list
        // as sender, which ControlChanged answers with 1.
        FDrpGrad->FOnChange = [this](TzBListView*) { ValueChange(FDrpGrad); };
        FDrpGrad->FOnChangeManager = [this](TzBListView*) { ValueChange(FDrpGrad); };
        FDrpGrad->Attach(FManager);
        OldIndex = FManager->getCurIndex();
        LabelG->setBuddy(FDrpGrad);
    }
    connect(ChkR, &QCheckBox::toggled, this, [this] { ValueChange(ChkR); });

    // The list's display styles, from the dialog's pop-up menu.
    PopMenu = new QMenu(this);
    // The action group makes the seven style actions exclusive, so only one can be checked at a
    // time.
    auto* styles = new QActionGroup(PopMenu);
    const struct {
        int caption;
        TListViewType type;
    } items[] = {{zbStr::S_GRADMAP_VIEW_TEXT, lvText},   {zbStr::S_GRADMAP_VIEW_LISTS, lvListS},
                 {zbStr::S_GRADMAP_VIEW_LISTM, lvListM}, {zbStr::S_GRADMAP_VIEW_LISTL, lvListL},
                 {zbStr::S_GRADMAP_VIEW_ICONS, lvIconS}, {zbStr::S_GRADMAP_VIEW_ICONM, lvIconM},
                 {zbStr::S_GRADMAP_VIEW_ICONL, lvIconL}};
    for (const auto& it : items) {
        QAction* a = PopMenu->addAction(str(it.caption));
        a->setCheckable(true);
        a->setData(int(it.type));
        styles->addAction(a);
        // The type is copied out of the loop variable so each lambda captures its own style.
        const TListViewType type = it.type;
        connect(a, &QAction::triggered, this, [this, type] {
            // The actions exist even without a gradient set; then FDrpGrad is nullptr and a chosen
            // style does nothing.
            if (FDrpGrad) FDrpGrad->SetDisplayType(type);
        });
    }
    connect(PopMenu, &QMenu::aboutToShow, this, [this] {
        // The check marks are refreshed each time the menu opens, from the list's current FType.
        // Without a list no action is checked.
        for (QAction* a : PopMenu->actions()) a->setChecked(FDrpGrad && a->data().toInt() == int(FDrpGrad->FType));
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The context menu is requested in widget coordinates, so the point is mapped to global
    // coordinates before popping up.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { PopMenu->popup(mapToGlobal(at)); });
}

TFormGradientMap4::~TFormGradientMap4()
{
    // The palette's current gradient as it was before the dialog.
    if (FDrpGrad) {
        // The callbacks are cleared before detaching, so the list can no longer call back into
        // this dialog while it is being destroyed.
        FDrpGrad->FOnChange = nullptr;
        FDrpGrad->FOnChangeManager = nullptr;
        FDrpGrad->Detach();
    }
    // Runs after OK as after Cancel. An index the set no longer holds is left alone.
    if (FManager && FManager->isValidIndex(OldIndex)) FManager->setCurGrad(OldIndex);
}

bool TFormGradientMap4::NeedUpdate()
{
    // crsg is compared as a pointer, so picking another gradient counts as a change whatever its
    // contents.
    return TFormFilter::NeedUpdate() || FCurParam.crsg != FPreParam.crsg || FCurParam.reverse != FPreParam.reverse;
}

void TFormGradientMap4::ReadParam()
{
    // The record is rebuilt from defaults on every read.
    fltObj::initFltObjGradientMap(FCurParam);
    if (FManager) {
        const CGradObj* g = FManager->getCurGrad();
        // The gradient is the set's current one, which follows the list's selection. It stays
        // nullptr when the set has no current gradient.
        FCurParam.crsg = g ? g->crsg.get() : nullptr;
    } else if (IToolPalette* tool = paperServices::paperEnv().tool) {
        // Without a gradient set the tool palette's gradient slots are used instead.
        FCurParam.crsg = tool->GetGradientSlots();
    }
    FCurParam.protect = fltWin::layerProtected(FltMngr);
    FCurParam.reverse = ChkR->isChecked();
}

void TFormGradientMap4::InitControls()
{
    // Only the reverse flag and the preview state come from the last use; the gradient is whatever
    // the list shows.
    ChkR->setChecked(fltLast::last().gradientMap.reverse);
    CheckBoxPreview->setChecked(fltLast::last().gradientMap.preview);
}

int TFormGradientMap4::ControlChanged(const void* Sender) { return Sender == FDrpGrad || Sender == ChkR ? 1 : 0; }

void TFormGradientMap4::ButtonOKClick()
{
    // The base handler runs first; the last-used values are then taken from FCurParam.
    TFormFilter::ButtonOKClick();
    fltLast::last().gradientMap.reverse = FCurParam.reverse;
    fltLast::last().gradientMap.preview = CheckBoxPreview->isChecked();
}

bool GradientMap4::executeDialog(sFltObjGradientMap& rec, CFlt4Core& core)
{
    TFormGradientMap4 dlg(fltWin::dialogOwner());
    // If attaching to the core fails, the dialog is never shown and the call reports failure.
    if (!dlg.Attach(&core)) return false;
    const bool ok = fltWin::showModal()(&dlg) == mrOK;
    // Revert is passed true only when the dialog was not confirmed.
    core.Revert(!ok);
    // A gradient the user chose may be other than the palette's: the
    // record names the chosen one, which lives on in the set.
    if (ok) rec = dlg.FCurParam;
    // Success needs both OK and a gradient. A record whose crsg is nullptr after OK still returns
    // false.
    return ok && rec.crsg;
}
