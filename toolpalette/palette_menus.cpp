// The gradient headers name a member "slots": they come before Qt's.
#include "brush/color_slot_group.h"

#include "toolpalette/palette_menus.h"

#include <cmath>
#include <filesystem>

#include <QAction>
#include <QLabel>
#include <QMenu>

#include "brush/grad_mngr.h"
#include "brush/mode_tables.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/swatch_mngr.h"
#include "brush/tone_mngr.h"
#include "controls/dock_view.h"
#include "controls/layer_list_view.h"
#include "controls/loupe.h"
#include "controls/mask_list_view.h"
#include "controls/navigator_preview.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "document/select_transform.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/slider_curves.h"
#include "toolpalette/swatch_panel.h"
#include "toolpalette/layer_panel.h"
#include "toolpalette/mask_panel.h"
#include "toolpalette/palette_views.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"
#include "toolpalette/value_dialogs.h"

using namespace zbStr;

namespace {

// Loads a resource string by id and reads its bytes as UTF-8, so every caption and message in this
// file passes through here.
QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// A caption format with its first %s the name and a second %s "..." where it stands.
QString caption(int formatId, int nameId)
{
    // Only the first "%s" takes the item or set name; every "%s" left after it becomes the
    // ellipsis text. With a format "Open %s%s" and the name "Brush set", the result is "Open Brush
    // set" followed by the ellipsis. A format without "%s" comes back unchanged.
    QString s = str(formatId);
    const int at = s.indexOf(QStringLiteral("%s"));
    if (at >= 0) s.replace(at, 2, str(nameId));
    return s.replace(QStringLiteral("%s"), str(S_TPV_ELLIPSIS));
}

// The display items in the order the menus list them: text, icons S/M/L, lists S/M/L.
int dispCaption(TListViewType t)
{
    // Any type not listed here, lvText included, gets the text caption.
    switch (t) {
    case lvIconS: return S_PE_DISP_ICON_S;
    case lvIconM: return S_PE_DISP_ICON_M;
    case lvIconL: return S_PE_DISP_ICON_L;
    case lvListS: return S_PE_DISP_LIST_S;
    case lvListM: return S_PE_DISP_LIST_M;
    case lvListL: return S_PE_DISP_LIST_L;
    default: return S_PE_DISP_TEXT;
    }
}

bool confirmDelete(int nameId)
{
    // Every "%s" in the confirmation text is replaced by the item's name. The answer is true only
    // when the user picks Yes, so closing the box counts as No.
    QString msg = str(S_TPP_DEL_CONFIRM);
    msg.replace(QStringLiteral("%s"), str(nameId));
    return zbConfig::confirmDlg(msg.toStdString(), platform::mbYesNo) == platform::mrYes;
}

std::vector<QAction*> dispItems(QMenu* menu, const std::vector<TListViewType>& types)
{
    std::vector<QAction*> v;
    for (TListViewType t : types) {
        // Each display item is checkable and carries its TListViewType as an int. The click
        // handlers turn it back with TListViewType(a->data().toInt()), so the data and the enum
        // must stay in step.
        QAction* a = menu->addAction(str(dispCaption(t)));
        a->setCheckable(true);
        a->setData(int(t));
        v.push_back(a);
    }
    return v;
}

void checkTypes(const std::vector<QAction*>& items, const TzBListView* l, bool enabled)
{
    // With no list, every item is disabled and unchecked. Otherwise the only checked item is the
    // one whose data equals the list's FType.
    for (QAction* a : items) {
        a->setEnabled(enabled && l);
        a->setChecked(l && int(l->FType) == a->data().toInt());
    }
}

}  // namespace

// ---------------------------------------------------------------- set menus

TPaletteMenus::TPaletteMenus(TToolForm& form) : F(form)
{
    // The brush, nib and swatch menus share this check, which is IsLocked (a selection under free
    // transform). The option menu uses its own check, which is always false.
    auto locked = [this] { return F.IsLocked(); };
    // optionKind is evaluated each time a callback runs, so the option menu follows whatever tool
    // is current when it opens or is clicked.
    auto optionKind = [this]() -> int {
        // 1 the brush kind (a painting tool of the newer engines), 2 the gradient.
        TPaintMode pm{};
        // Kind 1 needs the tool detail to map to a paint mode whose paint level is not an old one.
        // Any other painting tool falls through and gets 0, unless the tool is the gradient.
        if (mode::toolDetailToPaintMode(F.FToolMode, pm) &&
            !modedef2::isOldPaintLevel(modedef2::paintModeToPaintLevel(pm)))
            return 1;
        return F.FToolMode == tdGradient ? 2 : 0;
    };

    Option.menu = F.PopOption = new QMenu(F.FOptionView);
    // Kind 0 gives no list. popup then leaves the set items as they were, and click ignores them.
    Option.list = [this, optionKind]() -> TzBListView* {
        const int k = optionKind();
        return k == 1 ? static_cast<TzBListView*>(F.FDrpPenMtd) : k == 2 ? F.FChkGrad : nullptr;
    };
    Option.itemName = [optionKind] { return optionKind() == 2 ? S_TPV_GRAD : S_TPV_BRUSH; };
    Option.setName = [optionKind] { return optionKind() == 2 ? S_TPV_GRAD_SET : S_TPV_BRUSH_SET; };
    // Loading and saving go to the gradient set (LGS) for kind 2 and to the brush set (PMT)
    // otherwise, matching what Option.list returned.
    Option.load = [this, optionKind](const std::string& p, bool a) {
        return optionKind() == 2 ? F.LoadLGS(p, a) : F.LoadPMT(p, a);
    };
    Option.loadAsked = [this, optionKind](bool a) { return optionKind() == 2 ? F.LoadLGS(a) : F.LoadPMT(a); };
    Option.save = [this, optionKind] { return optionKind() == 2 ? F.SaveLGS() : F.SavePMT(); };
    Option.lastPath = [this, optionKind] {
        return optionKind() == 2 ? F.FGradMngr->getLastPath() : F.FPenMtdMngr->LastPath();
    };
    Option.modified = [this, optionKind] {
        return optionKind() == 2 ? F.FGradMngr->getModified() : F.FPenMtdMngr->Modified();
    };
    // The option menu is never blocked by a free transform, unlike the other set menus.
    Option.locked = [] { return false; };
    // build adds its actions first, so the double-click switch lands after all of them. In click
    // it matches none of the set actions and returns before any reselect.
    build(Option);
    Option.menu->addSeparator();
    MenuOptDblClick = Option.menu->addAction(str(S_TPV_OPT_DBLCLICK));
    MenuOptDblClick->setCheckable(true);
    // The switch flips the profile flag. ApplyMenuSettings then adds or removes the edit-dialog
    // command on the option drop lists, so the new setting takes effect at once.
    QObject::connect(MenuOptDblClick, &QAction::triggered, F.PopOption, [this] {
        bool& on = paletteProfile::get().optionListDblClick();
        on = !on;
        F.ApplyMenuSettings();
    });
    QObject::connect(Option.menu, &QMenu::aboutToShow, Option.menu, [this] {
        // popup may return early when the tool has no list. The double-click switch is refreshed
        // after it, so it stays usable either way.
        popup(Option);
        MenuOptDblClick->setEnabled(true);
        MenuOptDblClick->setChecked(paletteProfile::get().optionListDblClick());
    });

    Brush.menu = F.PopBrush = new QMenu(F.FPenMtdView);
    Brush.list = [this] { return F.FLstPenMtd; };
    Brush.itemName = [] { return S_TPV_BRUSH; };
    Brush.setName = [] { return S_TPV_BRUSH_SET; };
    Brush.load = [this](const std::string& p, bool a) { return F.LoadPMT(p, a); };
    Brush.loadAsked = [this](bool a) { return F.LoadPMT(a); };
    Brush.save = [this] { return F.SavePMT(); };
    Brush.lastPath = [this] { return F.FPenMtdMngr->LastPath(); };
    Brush.modified = [this] { return F.FPenMtdMngr->Modified(); };
    Brush.locked = locked;
    Brush.types = {lvText, lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL};
    build(Brush);
    QObject::connect(Brush.menu, &QMenu::aboutToShow, Brush.menu, [this] { popup(Brush); });

    // The nib menu is parented to the form. None of the SetPopupMenu calls below attaches it to a
    // view.
    PenNib.menu = F.PopPenNib = new QMenu(&F);
    PenNib.list = [this] { return F.FLstPenNib; };
    PenNib.itemName = [] { return S_TPV_NIB; };
    PenNib.setName = [] { return S_TPV_NIB_SET; };
    PenNib.load = [this](const std::string& p, bool a) { return F.LoadPSH(p, a); };
    PenNib.loadAsked = [this](bool a) { return F.LoadPSH(a); };
    PenNib.save = [this] { return F.SavePSH(); };
    PenNib.lastPath = [this] { return F.FPenNibMngr->LastPath(); };
    PenNib.modified = [this] { return F.FPenNibMngr->Modified(); };
    PenNib.locked = locked;
    // The nib list offers only the medium and large icons and lists.
    PenNib.types = {lvIconM, lvIconL, lvListM, lvListL};
    build(PenNib);
    QObject::connect(PenNib.menu, &QMenu::aboutToShow, PenNib.menu, [this] { popup(PenNib); });

    Swatch.menu = F.PopSwatch = new QMenu(F.FSwatchView);
    Swatch.list = [this] { return F.FLstSwt; };
    Swatch.itemName = [] { return S_TPV_SWATCH; };
    Swatch.setName = [] { return S_TPV_SWATCH_SET; };
    Swatch.load = [this](const std::string& p, bool a) { return F.LoadLPL(p, a); };
    Swatch.loadAsked = [this](bool a) { return F.LoadLPL(a); };
    Swatch.save = [this] { return F.SaveLPL(); };
    Swatch.lastPath = [this] { return F.FSwtMngr->LastPath(); };
    Swatch.modified = [this] { return F.FSwtMngr->Modified(); };
    Swatch.locked = locked;
    // swatch makes build create a single "append" action in place of the new, duplicate, delete
    // and edit actions.
    Swatch.swatch = true;
    Swatch.types = {lvText, lvIconS, lvIconM, lvIconL, lvListS};
    build(Swatch);
    QObject::connect(Swatch.menu, &QMenu::aboutToShow, Swatch.menu, [this] { popup(Swatch); });

    // Layers: the main window's commands in three sub-menus, then the display types.
    F.PopLayer = new QMenu(F.FLayerView);
    // The three sub-menus start empty. PopLayerPopup fills them each time the menu opens.
    MenuLayerArrange = F.PopLayer->addMenu(str(S_TPV_LAYER_ARRANGE));
    MenuLayerVisible = F.PopLayer->addMenu(str(S_TPV_LAYER_VISIBLE));
    MenuLayerAlpha = F.PopLayer->addMenu(str(S_TPV_LAYER_ALPHA));
    F.PopLayer->addSeparator();
    // The layer menu has no set actions, only these display items under the sub-menus.
    LayerDisp = dispItems(F.PopLayer, {lvText, lvListS, lvListM, lvListL});
    QObject::connect(F.PopLayer, &QMenu::aboutToShow, F.PopLayer, [this] { PopLayerPopup(); });
    QObject::connect(F.PopLayer, &QMenu::triggered, F.PopLayer, [this](QAction* a) {
        // The find check limits this handler to the display items. Only those change the layer
        // list's display type.
        if (F.FLayerPanel && std::find(LayerDisp.begin(), LayerDisp.end(), a) != LayerDisp.end())
            F.FLayerPanel->FLstLyr->SetDisplayType(TListViewType(a->data().toInt()));
    });

    F.PopMask = new QMenu(F.FMaskView);
    // This separator is hidden while there are no mask commands. PopMaskPopup inserts the commands
    // above it and shows it only when some were found.
    FMaskDispSeparator = F.PopMask->addSeparator();
    FMaskDispSeparator->setVisible(false);
    MaskDisp = dispItems(F.PopMask, {lvText, lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL});
    QObject::connect(F.PopMask, &QMenu::aboutToShow, F.PopMask, [this] { PopMaskPopup(); });
    QObject::connect(F.PopMask, &QMenu::triggered, F.PopMask, [this](QAction* a) {
        if (F.FMaskPanel && std::find(MaskDisp.begin(), MaskDisp.end(), a) != MaskDisp.end())
            F.FMaskPanel->FLstMask->SetDisplayType(TListViewType(a->data().toInt()));
    });

    F.PopNavigator = new QMenu(F.FNavigatorView);
    MenuNavigatorConterRot = F.PopNavigator->addAction(str(S_TPV_NAV_COUNTER_ROT));
    F.PopNavigator->addSeparator();
    MenuNavigatorFree = F.PopNavigator->addAction(str(S_TPV_NAV_FREE));
    // These four entries are in the same order as the sides arrays in PopNavigatorPopup and
    // MenuNavigatorClick, so entry i stands for sides[i].
    for (int id : {S_TPV_NAV_32, S_TPV_NAV_64, S_TPV_NAV_96, S_TPV_NAV_128})
        MenuNavigatorSizes.push_back(F.PopNavigator->addAction(str(id)));
    MenuNavigatorCustom = F.PopNavigator->addAction(str(S_TPV_NAV_CUSTOM));
    // Every navigator item is checkable, so the radio-like state is drawn by PopNavigatorPopup
    // rather than by Qt.
    for (QAction* a : F.PopNavigator->actions()) a->setCheckable(true);
    QObject::connect(F.PopNavigator, &QMenu::aboutToShow, F.PopNavigator, [this] { PopNavigatorPopup(); });
    QObject::connect(F.PopNavigator, &QMenu::triggered, F.PopNavigator, [this](QAction* a) { MenuNavigatorClick(a); });

    F.PopLoupe = new QMenu(F.FLoupeView);
    // The scale items are matched by index with the scales arrays in MenuLoupeClick and the ks
    // arrays in PopLoupePopup.
    for (int id : {S_TPV_LOUPE_1, S_TPV_LOUPE_2, S_TPV_LOUPE_4, S_TPV_LOUPE_8})
        MenuLoupeScales.push_back(F.PopLoupe->addAction(str(id)));
    F.PopLoupe->addSeparator();
    MenuLoupeC = F.PopLoupe->addAction(str(S_TPV_LOUPE_CENTER));
    MenuLoupeF = F.PopLoupe->addAction(str(S_TPV_LOUPE_FIX));
    for (QAction* a : F.PopLoupe->actions()) a->setCheckable(true);
    QObject::connect(F.PopLoupe, &QMenu::aboutToShow, F.PopLoupe, [this] { PopLoupePopup(); });
    QObject::connect(F.PopLoupe, &QMenu::triggered, F.PopLoupe, [this](QAction* a) { MenuLoupeClick(a); });

    F.PopLog = new QMenu(F.FEventView);
    MenuClearLog = F.PopLog->addAction(str(S_TPV_LOG_CLEAR));
    MenuLogCapacity = F.PopLog->addAction(str(S_TPV_LOG_CAPACITY));
    QObject::connect(F.PopLog, &QMenu::aboutToShow, F.PopLog, [this] { PopLogPopup(); });
    QObject::connect(F.PopLog, &QMenu::triggered, F.PopLog, [this](QAction* a) { MenuLogClick(a); });

    F.FOptionView->SetPopupMenu(F.PopOption);
    F.FNavigatorView->SetPopupMenu(F.PopNavigator);
    // The colour view gets the colour panel's own menu, and only when that panel exists.
    if (F.FColorPanel) F.FColorView->SetPopupMenu(F.FColorPanel->PopColor);
    F.FSwatchView->SetPopupMenu(F.PopSwatch);
    F.FPenMtdView->SetPopupMenu(F.PopBrush);
    F.FLayerView->SetPopupMenu(F.PopLayer);
    F.FMaskView->SetPopupMenu(F.PopMask);
    F.FEventView->SetPopupMenu(F.PopLog);
    F.FLoupeView->SetPopupMenu(F.PopLoupe);
}

TPaletteMenus::~TPaletteMenus() = default;

void TPaletteMenus::build(TSetMenu& m)
{
    if (m.swatch) {
        m.New = m.menu->addAction(str(S_TPV_SWATCH_APPEND));
    } else {
        // The non-swatch captions stay empty here. popup fills them in each time, because the item
        // name can change (for the option menu, a brush or a gradient).
        m.New = m.menu->addAction(QString());
        m.Duplicate = m.menu->addAction(QString());
        m.Delete = m.menu->addAction(QString());
        m.Edit = m.menu->addAction(QString());
    }
    if (!m.types.empty()) {
        m.menu->addSeparator();
        m.Disp = dispItems(m.menu, m.types);
    }
    m.menu->addSeparator();
    m.Revert = m.menu->addAction(QString());
    m.Append = m.menu->addAction(QString());
    m.Save = m.menu->addAction(QString());
    m.Open = m.menu->addAction(QString());
    // The lambda keeps a reference to m, so m must be a member that lives as long as its menu, as
    // Option, Brush, PenNib and Swatch are.
    QObject::connect(m.menu, &QMenu::triggered, m.menu, [this, &m](QAction* a) { click(m, a); });
}

void TPaletteMenus::popup(TSetMenu& m)
{
    TzBListView* l = m.list();
    // A tool without a list leaves the menu as it was.
    if (!l) return;
    // free is false while a selection is under free transform. Every item that changes the set is
    // then disabled.
    const bool free = !m.locked();
    const int32_t n = l->GetItemCount(), sel = l->GetSelectIndex();
    const int item = m.itemName(), set = m.setName();
    if (m.swatch) {
        // The swatch check asks about index -1, while the other lists ask about the end position
        // n.
        m.New->setEnabled(free && l->CanPutItem(-1));
    } else {
        m.New->setText(caption(S_TPV_ITEM_NEW, item));
        m.Duplicate->setText(caption(S_TPV_ITEM_DUPLICATE, item));
        m.Delete->setText(caption(S_TPV_ITEM_DELETE, item));
        m.Edit->setText(caption(S_TPV_ITEM_EDIT, item));
        m.New->setEnabled(free && l->CanPutItem(n));
        // The duplicate is asked about from the selected item to the end position n, the same call
        // click makes.
        m.Duplicate->setEnabled(free && l->CanDuplicateItem(n, l, sel));
        m.Delete->setEnabled(free && l->CanDeleteItem(sel));
        m.Edit->setEnabled(free && l->CanEditItem(sel));
    }
    checkTypes(m.Disp, l, free);
    m.Revert->setText(caption(S_TPV_SET_REVERT, set));
    m.Append->setText(caption(S_TPV_SET_APPEND, set));
    m.Save->setText(caption(S_TPV_SET_SAVE, set));
    m.Open->setText(caption(S_TPV_SET_OPEN, set));
    std::error_code ec;
    const std::string last = m.lastPath();
    // Revert needs a last path that names an existing regular file and a set with unsaved changes.
    // The error_code overload of is_regular_file reports a failed check as false instead of
    // throwing.
    m.Revert->setEnabled(free && !last.empty() && std::filesystem::is_regular_file(last, ec) && m.modified());
    for (QAction* a : {m.Append, m.Save, m.Open}) a->setEnabled(free);
}

void TPaletteMenus::click(TSetMenu& m, QAction* a)
{
    TzBListView* l = m.list();
    // Disabled actions are ignored even if triggered, so the checks made in popup also hold at
    // click time.
    if (!l || !a || !a->isEnabled()) return;
    const int32_t sel = l->GetSelectIndex();
    if (a == m.New) {
        l->CreateItem(true);
    } else if (a == m.Duplicate) {
        // The copy of the selected item goes to the end of the list.
        l->DuplicateItem(l, l->GetItemCount(), sel, true);
    } else if (a == m.Delete) {
        if (confirmDelete(m.itemName())) l->DeleteItem(sel, true);
    } else if (a == m.Edit) {
        l->EditItemValue(sel);
    } else if (a == m.Revert) {
        // Revert reloads the last file with append false, replacing the set.
        m.load(m.lastPath(), false);
    } else if (a == m.Append) {
        // Append and Open both ask for a file. They differ only in the append flag: true adds to
        // the set, false replaces it.
        m.loadAsked(true);
    } else if (a == m.Open) {
        m.loadAsked(false);
    } else if (a == m.Save) {
        m.save();
    } else if (std::find(m.Disp.begin(), m.Disp.end(), a) != m.Disp.end()) {
        l->SetDisplayType(TListViewType(a->data().toInt()));
    } else {
        // Any other action, such as the option menu's double-click switch, returns here before the
        // reselect below.
        return;
    }
    // The list shows its selected item anew (the brush follows it).
    if (l->IsValidIndex(l->GetSelectIndex())) l->SelectItem(l->GetSelectIndex(), true);
    // Only the option menu redraws the option view after a command.
    if (&m == &Option) F.UpdateOptionView(true);
}

// ---------------------------------------------------------------- plain menus

namespace {

// The main window's commands of these names, group by group with a
// separator between groups, at the end of menu or before "before"; the
// actions put there are kept in added (and taken out again first).
void attachActions(TToolForm& F, QMenu* menu, QAction* before,
                   std::initializer_list<std::initializer_list<const char*>> groups, std::vector<QAction*>& added)
{
    // Actions from the last opening are taken out first. Only the separators this function created
    // (parented to the menu) are deleted; the main window's actions are just removed.
    for (QAction* a : added) {
        menu->removeAction(a);
        if (a->isSeparator() && a->parent() == menu) delete a;
    }
    added.clear();
    // Without a host action finder, the menu is left empty.
    if (!F.Host.findAction) return;
    for (const auto& g : groups) {
        std::vector<QAction*> found;
        for (const char* n : g)
            if (QAction* a = F.Host.findAction(n)) found.push_back(a);
        // A group with no found action is skipped and gets no separator. With groups of 2, 0 and 1
        // found actions, the result is A1, A2, separator, C1.
        if (found.empty()) continue;
        if (!added.empty()) {
            auto* sep = new QAction(menu);
            sep->setSeparator(true);
            found.insert(found.begin(), sep);
        }
        for (QAction* a : found) {
            // With before null, the action is appended to the end of the menu.
            menu->insertAction(before, a);
            added.push_back(a);
        }
    }
}

}  // namespace

void TPaletteMenus::PopLayerPopup()
{
    auto* dw = qobject_cast<TDrawWindow*>(F.FWindow);
    // edit is false when the form's window is not a draw window, which disables the sub-menus.
    const bool edit = dw && dw->canAcceptEditCmd(true, false, true);
    // The main window's commands, attached anew each time.
    attachActions(F, MenuLayerArrange, nullptr,
                  {{"ActLyrNew", "ActLyrDup", "ActLyrDel"},
                   {"ActLyrSelDup", "ActLyrSelNew"},
                   {"ActLyrMergeD", "ActLyrMergeV", "ActLyrMergeV2"},
                   {"ActLyrClipUnder", "ActLyrReleaseClipGroup", "ActLyrMergeClipGroup"},
                   {"actLyrFlipLR", "actLyrFlipTB", "ActLyrRot90", "ActLyrRot270", "actLyrRot180", "ActLyrRot",
                    "ActLyrScale"},
                   {"ActLyrTrimOut"},
                   {"ActLyrOpt"}},
                  FLayerArrangeItems);
    attachActions(F, MenuLayerVisible, nullptr, {{"ActViewCurLyr", "ActViewAllLyr", "ActViewNoLyr", "ActViewFlipLyr"}},
                  FLayerVisibleItems);
    attachActions(F, MenuLayerAlpha, nullptr,
                  {{"ActLyrProtectA", "ActLyrClearA", "ActLyrFillA", "ActLyrInvertA", "ActLyrSel2A"}}, FLayerAlphaItems);
    MenuLayerArrange->setEnabled(edit);
    MenuLayerVisible->setEnabled(edit);
    // dw is non-null here whenever edit is true. The alpha commands also need a paper that uses
    // the new drawing process.
    MenuLayerAlpha->setEnabled(edit && dw->paper() && dw->paper()->isDrawProcNew());
    checkTypes(LayerDisp, F.FLayerPanel ? F.FLayerPanel->FLstLyr : nullptr, true);
}

void TPaletteMenus::PopMaskPopup()
{
    // The main window's mask commands above the display types.
    attachActions(F, F.PopMask, FMaskDispSeparator,
                  {{"ActMaskNew", "ActMaskNewFromLyrD", "ActMaskNewFromLyrA", "ActMaskDup", "ActMaskDel"},
                   {"ActMaskTrimOut"},
                   {"ActMaskOption"}},
                  FMaskItems);
    // The separator shows only when commands were attached, so the menu never starts with a
    // separator.
    FMaskDispSeparator->setVisible(!FMaskItems.empty());
    checkTypes(MaskDisp, F.FMaskPanel ? F.FMaskPanel->FLstMask : nullptr, true);
}

void TPaletteMenus::PopNavigatorPopup()
{
    const TPreviewControl* p = F.preview();
    // The preview is read without a null check, so F.preview() must answer an object here.
    MenuNavigatorConterRot->setChecked(p->FCounterRotate);
    MenuNavigatorFree->setChecked(!p->UseForce());
    bool fixed = false;
    const int sides[] = {32, 64, 96, 128};
    for (size_t i = 0; i < MenuNavigatorSizes.size(); ++i) {
        const bool on = p->UseForce() && p->ForceSize() == QSize(sides[i], sides[i]);
        MenuNavigatorSizes[i]->setChecked(on);
        fixed |= on;
    }
    // Custom is checked when a forced size is not one of the four squares, for example 100×100.
    MenuNavigatorCustom->setChecked(p->UseForce() && !fixed);
}

void TPaletteMenus::MenuNavigatorClick(QAction* a)
{
    TPreviewControl* p = F.preview();
    if (a == MenuNavigatorConterRot) {
        p->FCounterRotate = !p->FCounterRotate;
        // Counter-rotation only flips the flag and redraws the image and border. It returns before
        // the forced-size handling below.
        p->UpdatePreview(TPreviewControl::psModifyImage | TPreviewControl::psModifyBorder);
        return;
    }
    // Any item other than Free turns the forced size on. Custom turns it on even if its dialog is
    // cancelled, and then keeps the previous size.
    p->SetUseForce(a != MenuNavigatorFree);
    const int sides[] = {32, 64, 96, 128};
    for (size_t i = 0; i < MenuNavigatorSizes.size(); ++i)
        if (a == MenuNavigatorSizes[i]) p->SetForceSize(QSize(sides[i], sides[i]));
    if (a == MenuNavigatorCustom) {
        QSize s = p->ForceSize();
        if (DlgForce::execForceSize(s, &F)) p->SetForceSize(s);
    }
}

void TPaletteMenus::PopLoupePopup()
{
    if (!F.FLoupe) return;
    // The magnification is scaled by 8 and rounded. For example, 0.25 × 8 + 0.5 = 2.5 truncates to
    // 2, which matches ks[2], the item whose scale in MenuLoupeClick is 0.25.
    const int k = int(std::trunc(F.FLoupe->Magnification() * 8 + 0.5f));
    const int ks[] = {8, 4, 2, 1};
    for (size_t i = 0; i < MenuLoupeScales.size(); ++i) MenuLoupeScales[i]->setChecked(k == ks[i]);
    // The centre item shows the loupe's grid state.
    MenuLoupeC->setChecked(F.FLoupe->Grid());
    MenuLoupeF->setChecked(paletteProfile::get().loupeStroking() == 1);
}

void TPaletteMenus::MenuLoupeClick(QAction* a)
{
    if (!F.FLoupe) return;
    const float scales[] = {1.0f, 0.5f, 0.25f, 0.125f};
    for (size_t i = 0; i < MenuLoupeScales.size(); ++i)
        if (a == MenuLoupeScales[i]) F.FLoupe->SetMagnification(scales[i]);
    if (a == MenuLoupeC) F.FLoupe->SetGrid(!F.FLoupe->Grid());
    if (a == MenuLoupeF) {
        int32_t& s = paletteProfile::get().loupeStroking();
        // The stroking setting toggles between 1 and 0; any other stored value becomes 1. The
        // form's copy is updated together with the profile.
        s = s == 1 ? 0 : 1;
        F.FLoupeStroking = s;
    }
}

void TPaletteMenus::PopLogPopup()
{
    // Clearing needs both the count and clear callbacks, and at least one entry in the log.
    MenuClearLog->setEnabled(F.EventLog.count && F.EventLog.clear && F.EventLog.count() > 0);
    MenuLogCapacity->setEnabled(bool(F.EventLog.setCapacity));
}

void TPaletteMenus::MenuLogClick(QAction* a)
{
    if (a == MenuClearLog && F.EventLog.clear) {
        F.EventLog.clear();
    } else if (a == MenuLogCapacity && F.EventLog.setCapacity) {
        // The dialog starts from the log's own capacity when it can report one, and from the
        // profile otherwise. The profile stores what setCapacity returns, not the typed value.
        int n = F.EventLog.capacity ? F.EventLog.capacity() : paletteProfile::get().eventCapacity();
        if (DlgLogCount::execLogCount(n, &F)) paletteProfile::get().eventCapacity() = F.EventLog.setCapacity(n);
    }
}

// ---------------------------------------------------------------- the level-5 stroke options

TStrokeOptionPanel::TStrokeOptionPanel(TToolForm& form, QWidget* parent) : QWidget(parent), FForm(form)
{
    TToolOptionPanel* o = form.FOptions;
    // The geometry is fixed in pixels for this small panel under the tool options.
    StaticSmoothLevel = new QLabel(str(S_TPO_SMOOTH), this);
    StaticSmoothLevel->setGeometry(8, 2, 57, 15);
    EdtSmoothLevel = new TNumLabelEditPopup(this);
    EdtSmoothLevel->setGeometry(69, 1, 44, 17);
    // The edit shares the option panel's NumSmoothLevel, so both show the same value. The
    // destructor detaches it again.
    EdtSmoothLevel->SetAssociate(&o->NumSmoothLevel);
    sliderCurves::attachCurve(*EdtSmoothLevel, form);
    CheckBSplineEnable = new QCheckBox(str(S_TPO_BSPLINE), this);
    CheckBSplineEnable->setGeometry(5, 22, 90, 16);
    CheckBSplineEnable->setToolTip(o->CheckBSplineEnable->toolTip());
    // The option panel's box holds the value; this one shows and sets it.
    CheckBSplineEnable->setChecked(o->CheckBSplineEnable->isChecked());
    // The option panel's box drives this copy. The blocker keeps this box's own signals silent
    // while it is set.
    connect(o->CheckBSplineEnable, &QCheckBox::toggled, CheckBSplineEnable, [this](bool on) {
        const QSignalBlocker b(CheckBSplineEnable);
        CheckBSplineEnable->setChecked(on);
    });
    // Only a user click writes back. It sets the option panel's box and reports the change with
    // that box as the sender, so PaintParamChange sees the usual control.
    connect(CheckBSplineEnable, &QCheckBox::clicked, this, [this](bool on) {
        QCheckBox* box = FForm.FOptions->CheckBSplineEnable;
        box->setChecked(on);
        FForm.PaintParamChange(box);
    });
}

TStrokeOptionPanel::~TStrokeOptionPanel() { EdtSmoothLevel->SetAssociate(nullptr); }

void TToolForm::UpdateZB5OptionView()
{
    if (!FZB5Options) return;
    const TPaintParam* A = GetPaintParam();
    // A missing paint parameter counts as not level 5 and hides all three controls.
    const bool level5 = A && A->PaintLevel() == pl5;
    for (QWidget* w : std::initializer_list<QWidget*>{FZB5Options->StaticSmoothLevel, FZB5Options->EdtSmoothLevel,
                                                      FZB5Options->CheckBSplineEnable})
        w->setVisible(level5);
}

// ---------------------------------------------------------------- the palette's side

void TToolForm::ApplyMenuSettings()
{
    IPaletteProfile& p = paletteProfile::get();
    FLoupeStroking = p.loupeStroking();
    const bool dbl = p.optionListDblClick();
    // Only the two drop lists get the edit-dialog command switched. A list that does not exist yet
    // is skipped.
    for (TzBListView* l : {static_cast<TzBListView*>(FDrpPenMtd), static_cast<TzBListView*>(FDrpGrad)}) {
        if (!l) continue;
        const TListViewCommandTypes c = l->FSupportCommand;
        // The other command bits are kept. Only lvcEditDialog is set or cleared.
        l->SetSupportCommand(dbl ? c | lvcBit(lvcEditDialog) : c & ~lvcBit(lvcEditDialog));
    }
}

bool TToolForm::IsLocked() const
{
    const auto* dw = qobject_cast<const TDrawWindow*>(FWindow);
    const TPaper* p = dw ? dw->paper() : nullptr;
    // The form is locked only while a paper exists and its free transformer is transforming a
    // selection.
    return p && p->FFreeTransformer && p->FFreeTransformer->FIsTransformSelect;
}

void TToolForm::createSetViews()
{
    FLstPenMtd = new TPenMethodListView;
    FLstPenMtd->SetShowAll(true);
    // A double click edits a brush, Ctrl+click deletes one.
    FLstPenMtd->SetSupportCommand(FLstPenMtd->FSupportCommand | lvcBit(lvcSelect) | lvcBit(lvcDelete) |
                                  lvcBit(lvcEditDialog));
    // The brush list shows the brush manager's set, and its changes go to FLstPenMtdChange.
    FLstPenMtd->Attach(FPenMtdMngr.get());
    FLstPenMtd->FOnChange = [this](TzBListView*) { FLstPenMtdChange(); };
    paletteViews::fillView(FPenMtdView, FLstPenMtd);

    // The swatches: the colour panel's swatch panel (picking, drag and drop)
    // shows the palette's set; without it, a list with new and delete buttons.
    if (FColorPanel && FColorPanel->FSwatch) {
        FLstSwt = FColorPanel->FSwatch->FLstSwt;
        // FSwtOwn is released into the list in either branch, so after this call it is empty.
        FLstSwt->Attach(FSwtOwn.release());
    } else {
        auto* sw = new QWidget;
        FLstSwt = new TSwatchListView(sw);
        // The list starts at 210×80; the resize hook below sets its real geometry.
        FLstSwt->setGeometry(0, 0, 210, 80);
        FLstSwt->Attach(FSwtOwn.release());
        auto button = [sw](TzBGlyphType g, int hintId) {
            auto* b = new TzBGlyphButton(sw);
            b->SetGlyphType(g);
            b->setToolTip(str(hintId));
            b->resize(18, 16);
            return b;
        };
        TzBGlyphButton* swNew = button(zgCreate, S_TPV_SWT_NEW_HINT);
        TzBGlyphButton* swDel = button(zgDelete, S_TPV_SWT_DEL_HINT);
        connect(swNew, &QToolButton::clicked, this, [this] { FLstSwt->CreateItem(true); });
        connect(swDel, &QToolButton::clicked, this, [this] {
            const int32_t s = FLstSwt->GetSelectIndex();
            // Holding Alt (VK_MENU) deletes without asking.
            if (FLstSwt->CanDeleteItem(s) && (exUtils::isKeyDown(VK_MENU) || confirmDelete(S_TPV_SWATCH)))
                FLstSwt->DeleteItem(s, true);
        });
        // The buttons keep to the bottom right, the list takes the rest.
        sw->installEventFilter(new paletteViews::TResizeHook(sw, [sw, swNew, swDel, this] {
            const int w = sw->width(), h = sw->height();
            // The list keeps at least 16 pixels of height. At 210×80 the list is 210×64, the new
            // button sits at (174,64) and the delete button at (192,64).
            FLstSwt->setGeometry(0, 0, w, std::max(16, h - 16));
            swNew->move(w - 36, h - 16);
            swDel->move(w - 18, h - 16);
        }));
        paletteViews::fillView(FSwatchView, sw);
    }

    // The nib list the brush editor reaches: never shown.
    FLstPenNib = new TPenNibListView(FOptionView);
    FLstPenNib->SetSupportCommand(FLstPenNib->FSupportCommand | lvcBit(lvcSelect));
    FLstPenNib->Attach(FPenNibMngr.get());
    FLstPenNib->hide();
    // The checks must exist before the menus, because Option.list can return FChkGrad.
    createSetChecks();

    // The event log: a placeholder until the log's own view is set.
    if (!FLstEvent) {
        // The placeholder is replaced, and deleted, when SetEventListView gets the real view.
        auto* log = new QLabel(str(S_TPV_EVENT_PLACEHOLDER));
        log->setAlignment(Qt::AlignCenter);
        log->setEnabled(false);
        SetEventListView(log);
    }

    FZB5Options = new TStrokeOptionPanel(*this);
    paletteViews::fillView(FZB5OptionView, FZB5Options);

    // The menus are built last, because their constructor reads the views, lists and panels
    // created above.
    FMenus = std::make_unique<TPaletteMenus>(*this);
}

// Under the tool buttons: the gradient and the tone to paint through, each
// with its check mark and its pop-up. Their checks decide the stroke's.
void TToolForm::createSetChecks()
{
    FChkGrad = new TGradientListView(this);
    FChkTone = new TToneListView(this);
    for (TzBListView* l : std::initializer_list<TzBListView*>{FChkGrad, FChkTone}) {
        // The gradient and tone lists support only selecting and the edit dialog, shown as check
        // drops.
        l->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcEditDialog));
        l->SetDisplayType(lvCheckDrop);
    }
    // Their bounds are fixed in pixels under the tool buttons.
    FChkGrad->SetBounds(1, 260, 54, 32);
    FChkTone->SetBounds(1, 296, 54, 32);
    FChkGrad->Attach(FGradMngr.get());
    FChkTone->Attach(FToneMngr.get());
    FChkGrad->FSetRoutines = gradientRoutines();
    FChkTone->FSetRoutines = {[this](bool append, bool choose) {
                                  // With choose true the user picks a file to load. Otherwise the
                                  // last tone file is reloaded, appended or replacing as asked.
                                  return choose ? LoadLTS(append) : LoadLTS(FToneMngr->LastPath(), append);
                              },
                              [this] { return SaveLTS(); }};
    FChkGrad->FOnChange = [this](TzBListView* s) { GradientChange(s); };
    FChkTone->FOnChange = [this](TzBListView*) { ToneChange(); };
    FChkGrad->show();
    FChkTone->show();
}

void TToolForm::SetEventListView(QWidget* list)
{
    // A null view or the current view is ignored. Any other view replaces the old one, which is
    // deleted.
    if (!list || list == FLstEvent) return;
    delete FLstEvent;
    FLstEvent = list;
    paletteViews::fillView(FEventView, list);
}

void TToolForm::FBtnToolNewClick()
{
    TzBListView* l = FMenus ? FMenus->Option.list() : nullptr;
    if (!l) return;
    // The new item goes to the end of the list, only when the list allows it. The option view is
    // redrawn either way.
    if (l->CanPutItem(l->GetItemCount())) l->PutItem(l->GetItemCount(), true);
    UpdateOptionView(true);
}

void TToolForm::BtnMoveClick()
{
    // Only a draw window has an event to stop; any other window is left alone.
    if (auto* dw = qobject_cast<TDrawWindow*>(FWindow)) dw->stopCurrentEvent();
}

void TToolForm::SetMoveOkEnabled(bool on)
{
    // Nothing happens until the tool options exist.
    if (FOptions) FOptions->BtnMoveOK->setEnabled(on);
}

void TToolForm::FBtnToolDelClick()
{
    TzBListView* l = FMenus ? FMenus->Option.list() : nullptr;
    if (!l) return;
    const int32_t s = l->GetSelectIndex();
    // As in the swatch panel, Alt skips the confirmation. The name in the question follows the
    // option menu's current item name.
    if (l->CanDeleteItem(s) && (exUtils::isKeyDown(VK_MENU) || confirmDelete(FMenus->Option.itemName())))
        l->DeleteItem(s, true);
    UpdateOptionView(true);
}
