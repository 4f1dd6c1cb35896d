// The brush headers first: the gradient's slot group has a member named like a Qt keyword.
#include "brush/grad_mngr.h"
#include "brush/grad_obj.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/swatch_mngr.h"
#include "brush/tone_mngr.h"
#include "shell/preset_file_manager.h"

#include <filesystem>
#include <vector>

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QWheelEvent>

#include "controls/menu_arrow_button.h"
#include "controls/preset_lists.h"
#include "controls/preset_preview.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace zbStr;

namespace {

QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// The seven display entries of the menu: kDispText[i] labels the view type kDispType[i], so both
// arrays must keep the same order.
constexpr int kDispText[7] = {S_PE_DISP_TEXT,   S_PE_DISP_ICON_S, S_PE_DISP_ICON_M, S_PE_DISP_ICON_L,
                              S_PE_DISP_LIST_S, S_PE_DISP_LIST_M, S_PE_DISP_LIST_L};
constexpr TListViewType kDispType[7] = {lvText, lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL};

// Layout: the page list, then a left and a right column.
constexpr int kColumnX[2] = {120, 348};
// Each column is 220 wide: the left spans 120 to 340 and the right 348 to 568, leaving 8 pixels to
// the 576-wide dialog's edge.
constexpr int kColumnW = 220;

}  // namespace

// Each kind's own open and save dialog (its filter, its extension), over
// the dialog that asks (the modal manager), in the folder of the set's file.
TFormPresetFile::TAskPath TFormPresetFile::AskPath = [](TPresetType kind, bool forSave, std::string& path) {
    struct SKindDialog {
        TOpenFilterType open, save;
    };
    // Indexed by TPresetType, so the rows follow the enum's order from ptPenMtd to ptTone.
    static constexpr SKindDialog kinds[] = {{ofPenMethodsR, ofPenMethodsW},
                                            {ofPenShapesR, ofPenShapesW},
                                            {ofColorPalettesR, ofColorPalettesW},
                                            {ofGradientsR, ofGradientsW},
                                            {ofScreenTonesR, ofScreenTonesW}};
    // A kind past ptTone would read outside the table, so it answers false without showing a
    // dialog.
    if (kind > ptTone) return false;
    const SKindDialog& k = kinds[kind];
    // The incoming path's folder becomes the start folder and its file name the suggested name; an
    // empty folder means no start folder is passed.
    const std::filesystem::path last(path);
    std::string folder = last.parent_path().string();
    // The dialog overwrites path; an empty answer counts as a cancel even when the dialog itself
    // reports success.
    return platform::execFileDialog(path, forSave ? k.save : k.open, last.filename().string(), nullptr,
                                    folder.empty() ? nullptr : &folder, QApplication::activeModalWidget()) &&
           !path.empty();
};

// Only a Yes answer lets the dialog close; the parent argument is not used.
std::function<bool(QWidget*)> TFormPresetFile::AskDiscard = [](QWidget*) {
    return zbConfig::confirmDlg(zbRes::loadString(S_PF_ASK_DISCARD), platform::mbYesNo) == platform::mrYes;
};

TFormPresetFile::TFormPresetFile(QWidget* parent) : TDialogBaseForm(parent)
{
    SetDialogMode(dmOK);
    setWindowTitle(str(S_PF_CAPTION));
    resize(576, 448);
    ButtonOK->setText(str(S_PF_CLOSE));
    // The button spans x 480 to 568 and y 418 to 440, leaving 8 pixels to the right and bottom
    // edges of the 576 by 448 dialog.
    ButtonOK->setGeometry(576 - 96, 448 - 30, 88, 22);

    LstPage = new QListWidget(this);
    LstPage->setGeometry(8, 8, 104, 402);
    // Rows are added in TPresetType order, so a row index equals the page type; LstPageClick and
    // SetPage rely on this.
    for (int id : {S_PF_PAGE_PENMTD, S_PF_PAGE_PENNIB, S_PF_PAGE_SWATCH, S_PF_PAGE_GRAD, S_PF_PAGE_TONE}) {
        auto* item = new QListWidgetItem(str(id), LstPage);
        item->setSizeHint(QSize(100, 18));
    }
    connect(LstPage, &QListWidget::currentRowChanged, this, [this](int) { LstPageClick(); });

    Popup = new QMenu(this);
    MenuItemDuplicate = Popup->addAction(str(S_PE_ITEM_DUPLICATE));
    MenuItemDelete = Popup->addAction(str(S_PE_ITEM_DELETE));
    Popup->addSeparator();
    for (int i = 0; i < 7; ++i) {
        MenuDisp[i] = Popup->addAction(str(kDispText[i]));
        MenuDisp[i]->setCheckable(true);
    }
    Popup->addSeparator();
    MenuSetRevert = Popup->addAction(str(S_PE_SET_REVERT));
    MenuSetAppend = Popup->addAction(str(S_PE_SET_APPEND));
    MenuSetSave = Popup->addAction(str(S_PF_SET_SAVE));
    MenuSetOpen = Popup->addAction(str(S_PE_SET_OPEN));
    // One menu serves both sides; the list it acts on is the one PopupPopup stored in FLastMenu
    // before the menu was shown.
    connect(Popup, &QMenu::triggered, this, [this](QAction* a) { MenuClick(a); });

    for (int side = 0; side < 2; ++side) {
        const int x = kColumnX[side];
        LblPath[side] = new TPathLabel(this);
        LblPath[side]->setGeometry(x, 8, kColumnW - 16, 16);
        MenuLR[side] = new TDropDownMenu(this);
        MenuLR[side]->move(x + kColumnW - 11, 10);
        MenuLR[side]->PopupMenu = Popup;
        // The menu is first set up for this side's current list, then run at p.
        MenuLR[side]->ShowMenu = [this, side](QMenu* m, const QPoint& p) {
            PopupPopup(ListView[side]);
            m->exec(p);
        };
        // The boxes stay hidden and only hold the geometry for the list and preview that each page
        // change builds anew.
        BoxListView[side] = new QWidget(this);
        BoxListView[side]->setGeometry(x, 28, kColumnW, 322);
        BoxListView[side]->hide();
        BoxPreview[side] = new QWidget(this);
        BoxPreview[side]->setGeometry(x, 356, kColumnW, 54);
        BoxPreview[side]->hide();

        // Each side owns one manager of every kind for the whole dialog, so switching pages keeps
        // each side's sets and their edits.
        PenMtdMngr[side] = std::make_unique<CPenMethodMngr>();
        PenNibMngr[side] = std::make_unique<CPenShapeMngr>();
        SwatchMngr[side] = std::make_unique<TSwatchMngr>();
        GradMngr[side] = std::make_unique<CGradMngr>(false);
        ToneMngr[side] = std::make_unique<CToneMngr>();
    }
    // Only the left side gets the default sets; the right side starts empty.
    PenMtdMngr[0]->loadDefault(true);
    PenNibMngr[0]->loadDefault(true);
    SwatchMngr[0]->LoadDefault(true);
    GradMngr[0]->loadDefault(true);
    ToneMngr[0]->loadDefault(true);
    // Cleared so the freshly loaded defaults count as unchanged, and closing without edits does
    // not ask about discarding.
    PenMtdMngr[0]->setModified(false);
    PenNibMngr[0]->setModified(false);
    SwatchMngr[0]->SetModified(false);
    GradMngr[0]->setModified(false);
    ToneMngr[0]->setModified(false);

    // Selecting row 0 with signals blocked keeps LstPageClick from running; SetPage is then called
    // once directly, and since FType starts at 255 it never returns early here.
    LstPage->blockSignals(true);
    LstPage->setCurrentRow(0);
    LstPage->blockSignals(false);
    SetPage(ptPenMtd);
}

TFormPresetFile::~TFormPresetFile()
{
    // Each list is detached before it is deleted, so the swatch list hands its manager back to
    // SwatchMngr, whose unique_ptr then frees it.
    for (int side = 0; side < 2; ++side) {
        detachList(ListView[side]);
        delete ListView[side];
        ListView[side] = nullptr;
        delete Preview[side];
        Preview[side] = nullptr;
    }
}

// Clears the change callback so a list being torn down no longer triggers PageChange. The swatch
// list is the only one holding its manager: Attach received it by release, and Detach's result
// goes back into SwatchMngr. The other kinds only borrow theirs. The side is found by pointer, so
// any list that is not ListView[1] counts as the left.
void TFormPresetFile::detachList(TzBListView* l)
{
    if (!l) return;
    l->FOnChange = nullptr;
    const int side = l == ListView[1] ? 1 : 0;
    if (auto* v = dynamic_cast<TSwatchListView*>(l)) SwatchMngr[side].reset(v->Detach());
    else if (auto* v = dynamic_cast<TPenMethodListView*>(l)) v->Detach();
    else if (auto* v = dynamic_cast<TPenNibListView*>(l)) v->Detach();
    else if (auto* v = dynamic_cast<TGradientListView*>(l)) v->Detach();
    else if (auto* v = dynamic_cast<TToneListView*>(l)) v->Detach();
}

// Builds a fresh list of the shown kind over the side's placeholder, with selection, drag and drop
// enabled; the pen method list shows all items, and the nib list uses no alias.
TzBListView* TFormPresetFile::makeList(int side)
{
    TzBListView* l = nullptr;
    switch (TPresetType(FType)) {
    case ptPenMtd: {
        auto* v = new TPenMethodListView(this);
        v->FShowAll = true;
        l = v;
        break;
    }
    case ptPenNib: {
        auto* v = new TPenNibListView(this);
        v->FUseAlias = false;
        v->FAliasSelected = false;
        l = v;
        break;
    }
    case ptSwatch: l = new TSwatchListView(this); break;
    case ptGrad: l = new TGradientListView(this); break;
    case ptTone: l = new TToneListView(this); break;
    }
    const QRect g = BoxListView[side]->geometry();
    l->SetBounds(g.x(), g.y(), g.width(), g.height());
    l->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcDrag) | lvcBit(lvcDrop));
    l->SetDisplayType(lvListM);
    return l;
}

TPresetPreview* TFormPresetFile::makePreview(int side)
{
    TPresetPreview* p = nullptr;
    switch (TPresetType(FType)) {
    case ptPenMtd:
    // Pen methods and pen nibs share the nib preview, both being shown as a shape image.
    case ptPenNib: p = new TPenNibPreview(this); break;
    case ptSwatch: p = new TSwatchPreview(this); break;
    case ptGrad: p = new TGradientPreview(this); break;
    case ptTone: p = new TTonePreview(this); break;
    }
    p->SetBounds(BoxPreview[side]->x(), BoxPreview[side]->y(), BoxPreview[side]->width(),
                 BoxPreview[side]->height());
    return p;
}

// Rebuilds both sides for a new page. The old lists are detached and deleted with their previews,
// FType changes, and each side gets a new list attached to its own manager of the new kind, plus a
// new preview. It returns at once when the page is already shown.
void TFormPresetFile::SetPage(TPresetType page)
{
    if (FType == page) return;
    for (int side = 0; side < 2; ++side) {
        detachList(ListView[side]);
        delete ListView[side];
        delete Preview[side];
    }
    FType = page;
    for (int side = 0; side < 2; ++side) {
        TzBListView* l = makeList(side);
        ListView[side] = l;
        switch (page) {
        case ptPenMtd: static_cast<TPenMethodListView*>(l)->Attach(PenMtdMngr[side].get()); break;
        case ptPenNib: static_cast<TPenNibListView*>(l)->Attach(PenNibMngr[side].get()); break;
        // The swatch list takes ownership, so SwatchMngr[side] is null while the swatch page is
        // shown; LastPath, AnyModified and LoadSet reach the set through the list then.
        case ptSwatch: static_cast<TSwatchListView*>(l)->Attach(SwatchMngr[side].release()); break;
        case ptGrad: static_cast<TGradientListView*>(l)->Attach(GradMngr[side].get()); break;
        case ptTone: static_cast<TToneListView*>(l)->Attach(ToneMngr[side].get()); break;
        }
        l->FOnChange = [this](TzBListView*) { PageChange(); };
        Preview[side] = makePreview(side);
        // Each side starts with the display type last chosen from its menu. A nib page replaces
        // small icons with the medium list, and a swatch page replaces small or medium icons with
        // the large list, the same types PopupPopup hides for swatches.
        TListViewType t = FLastListTypes[size_t(side)];
        if (page == ptPenNib && t == lvIconS) t = lvListM;
        if (page == ptSwatch && (t == lvIconS || t == lvIconM)) t = lvListL;
        l->SetDisplayType(t);
        l->show();
        Preview[side]->show();
    }
    // The first item of each side is selected before PageChange fills both previews and path
    // labels from the selection.
    for (int side = 0; side < 2; ++side) ListView[side]->SelectItem(0, true);
    PageChange();
    // Setting the row with signals blocked keeps a page chosen from code from re-entering SetPage.
    LstPage->blockSignals(true);
    LstPage->setCurrentRow(int(page));
    LstPage->blockSignals(false);
}

void TFormPresetFile::LstPageClick()
{
    const int row = LstPage->currentRow();
    if (row >= 0 && row <= ptTone) SetPage(TPresetType(row));
}

std::string TFormPresetFile::LastPath(int side) const
{
    switch (TPresetType(FType)) {
    case ptPenMtd: return PenMtdMngr[side]->LastPath();
    case ptPenNib: return PenNibMngr[side]->LastPath();
    case ptSwatch: return static_cast<TSwatchListView*>(ListView[side])->Manager()->LastPath();
    case ptGrad: return GradMngr[side]->getLastPath();
    case ptTone: return ToneMngr[side]->LastPath();
    }
    return {};
}

// Checks every kind on both sides, not only the shown page. The swatch manager comes from
// SwatchMngr while it is held there, else from the swatch list while that page is shown.
bool TFormPresetFile::AnyModified() const
{
    for (int side = 0; side < 2; ++side) {
        const TSwatchMngr* sw = SwatchMngr[side] ? SwatchMngr[side].get()
                                : FType == ptSwatch ? static_cast<TSwatchListView*>(ListView[side])->Manager()
                                                    : nullptr;
        if (PenMtdMngr[side]->Modified() || PenNibMngr[side]->Modified() || (sw && sw->Modified()) ||
            GradMngr[side]->getModified() || ToneMngr[side]->Modified())
            return true;
    }
    return false;
}

// Redraws one side's preview from its list's selection, then shows the side's last file path and
// whether its list is modified.
void TFormPresetFile::refreshSide(int side)
{
    TzBListView* l = ListView[side];
    TPresetPreview* p = Preview[side];
    if (!l || !p) return;
    switch (TPresetType(FType)) {
    case ptPenMtd: {
        auto* v = static_cast<TPenMethodListView*>(l);
        TShapeImageParam prm;
        // Default shape parameters give an empty list a preview too.
        modedef2::initShapeImageParam(prm);
        if (v->GetItemCount() > 0) v->GetAliasParam()->GetShapeImageParam(prm);
        static_cast<TPenNibPreview*>(p)->SetShapeImageParam(prm);
        break;
    }
    case ptPenNib: {
        auto* v = static_cast<TPenNibListView*>(l);
        TShapeImageParam prm;
        modedef2::initShapeImageParam(prm);
        const CPenShapeObj* o = v->GetItemCount() > 0 ? v->GetItemRef(v->GetSelectIndex()) : nullptr;
        if (o) modedef2::getPenShapeImageParam(o, prm);
        static_cast<TPenNibPreview*>(p)->SetShapeImageParam(prm);
        // The tile has drawn it; the copied nib image is freed here.
        if (o) modedef2::freeShapeImageParam(prm);
        // The preview's parameters no longer point at the nib image that was just freed.
        static_cast<TPenNibPreview*>(p)->FShapeImageParam.ShapeImage = nullptr;
        static_cast<TPenNibPreview*>(p)->FShapeImageParam.UseShapeImage = false;
        break;
    }
    case ptSwatch: {
        auto* v = static_cast<TSwatchListView*>(l);
        // An empty swatch list shows a fixed fallback value instead of a selection.
        static_cast<TSwatchPreview*>(p)->SetColor(v->GetItemCount() > 0 ? v->GetSelectColor() : 0xFFFFFFFFu);
        break;
    }
    case ptGrad: {
        auto* v = static_cast<TGradientListView*>(l);
        const CGradObj* g = v->GetSelectItemRef();
        // With no selection the attributes stay zeroed; a gradient with its own attributes enabled
        // uses them, and any other takes the list's common attributes.
        SGradAttr a{};
        if (g) {
            if (g->attr.enbAttr) a = g->attr;
            else v->GetCommonAttr(a);
        }
        static_cast<TGradientPreview*>(p)->SetGradient(g, a);
        break;
    }
    case ptTone:
        static_cast<TTonePreview*>(p)->SetTone(static_cast<TToneListView*>(l)->GetSelectItemRef());
        break;
    }
    LblPath[side]->SetPath(QString::fromStdString(LastPath(side)));
    LblPath[side]->SetModified(l->GetModified());
}

void TFormPresetFile::PageChange()
{
    refreshSide(0);
    refreshSide(1);
}

// Records the list the menu will act on and sets each entry for it. Duplicate and delete follow
// what the list allows for the selection, display types show only where the list supports them
// (never small or medium icons for swatches), and the current type is checked.
void TFormPresetFile::PopupPopup(TzBListView* L)
{
    FLastMenu = L;
    if (!L) return;
    const int32_t n = L->GetItemCount(), s = L->GetSelectIndex();
    MenuItemDuplicate->setEnabled(L->CanDuplicateItem(n, L, s));
    MenuItemDelete->setEnabled(L->CanDeleteItem(s));
    const bool swatch = dynamic_cast<TSwatchListView*>(L) != nullptr;
    for (int i = 0; i < 7; ++i) {
        const bool on = L->isSupported(kDispType[i]) && !(swatch && (kDispType[i] == lvIconS || kDispType[i] == lvIconM));
        MenuDisp[i]->setEnabled(on);
        MenuDisp[i]->setVisible(on);
        MenuDisp[i]->setChecked(L->FType == kDispType[i]);
    }
    const int side = L == ListView[1] ? 1 : 0;
    std::error_code ec;
    const std::string path = LastPath(side);
    // Revert needs an existing last file and unsaved changes; an error from exists lands in ec and
    // counts as missing.
    MenuSetRevert->setEnabled(!path.empty() && std::filesystem::exists(path, ec) && L->GetModified());
    MenuSetAppend->setEnabled(true);
    MenuSetOpen->setEnabled(true);
    // Saving needs at least one item.
    MenuSetSave->setEnabled(n > 0);
}

// Loads path into the shown page's set on that side, replacing it or appending to it; the list's
// previews and position are refreshed whatever the result.
bool TFormPresetFile::LoadSet(int side, const std::string& path, bool append)
{
    // The brush set answers success for a file it could not use (it fills in
    // what it lacks): the file is read quietly into a scratch set first, and
    // the set itself loads it only when that worked, saying then what there
    // is to say (and asking before a damaged file replaces it). A file the
    // scratch set refuses is said once.
    auto tryLoad = [&](auto&& scratch, auto&& load) {
        bool read = false;
        std::vector<std::string> said;
        {
            zbConfig::THeldWarnings held;
            // The swatch manager's loader is spelled Load and the others' load; the requires
            // expression picks whichever compiles.
            if constexpr (requires { scratch.Load(path, false); }) read = scratch.Load(path, false);
            else read = scratch.load(path, false);
            // Warnings raised while reading are held instead of shown, and taken out before the
            // holder closes.
            said = held.take();
        }
        if (!read) {
            // Only a refused file shows them, each once; after a good read they are dropped and
            // the real load speaks for itself.
            for (const std::string& t : said) zbConfig::showWarning(t);
            return false;
        }
        return load();
    };
    bool ok = false;
    switch (TPresetType(FType)) {
    case ptPenMtd: {
        CPenMethodMngr scratch;
        ok = tryLoad(scratch, [&] { return PenMtdMngr[side]->load(path, append); });
        break;
    }
    case ptPenNib: {
        CPenShapeMngr scratch;
        ok = tryLoad(scratch, [&] { return PenNibMngr[side]->load(path, append); });
        break;
    }
    case ptSwatch: {
        TSwatchMngr scratch;
        // The swatch set is reached through the list, which owns it while this page is shown.
        TSwatchMngr* set = static_cast<TSwatchListView*>(ListView[side])->Manager();
        ok = tryLoad(scratch, [&] { return set->Load(path, append); });
        break;
    }
    case ptGrad: {
        CGradMngr scratch(false);
        ok = tryLoad(scratch, [&] { return GradMngr[side]->load(path, append); });
        break;
    }
    case ptTone: {
        CToneMngr scratch;
        ok = tryLoad(scratch, [&] { return ToneMngr[side]->load(path, append); });
        break;
    }
    }
    ListView[side]->InvalidatePreviews();
    ListView[side]->UpdateDisplayPosition(true);
    return ok;
}

// Saves the shown page's set for that side; false for an FType outside the enum.
bool TFormPresetFile::SaveSet(int side, const std::string& path)
{
    switch (TPresetType(FType)) {
    case ptPenMtd: return PenMtdMngr[side]->save(path);
    case ptPenNib: return PenNibMngr[side]->save(path);
    case ptSwatch: return static_cast<TSwatchListView*>(ListView[side])->Manager()->Save(path);
    case ptGrad: return GradMngr[side]->save(path);
    case ptTone: return ToneMngr[side]->save(path);
    }
    return false;
}

void TFormPresetFile::MenuClick(QAction* Sender)
{
    TzBListView* L = FLastMenu;
    // The list the menu was opened for may have been replaced by a page change since; then the
    // command does nothing.
    if (!L || (L != ListView[0] && L != ListView[1])) return;
    const int side = L == ListView[1] ? 1 : 0;
    const int32_t n = L->GetItemCount(), s = L->GetSelectIndex();
    if (Sender == MenuItemDuplicate) {
        L->DuplicateItem(n, s, true);
    } else if (Sender == MenuItemDelete) {
        L->DeleteItem(s, true);
    } else if (Sender == MenuSetRevert) {
        // Revert reloads the last file in place of the set and selects the first item.
        LoadSet(side, LastPath(side), false);
        L->SelectItem(0, true);
    } else if (Sender == MenuSetAppend || Sender == MenuSetOpen) {
        std::string path = LastPath(side);
        // AskPath starts from the last file, and a cancel leaves the set untouched; Append keeps
        // the current items, Open replaces them.
        if (AskPath && AskPath(TPresetType(FType), false, path)) {
            LoadSet(side, path, Sender == MenuSetAppend);
            L->SelectItem(0, true);
        }
    } else if (Sender == MenuSetSave) {
        std::string path = LastPath(side);
        if (AskPath && AskPath(TPresetType(FType), true, path)) {
            SaveSet(side, path);
            // After saving, the item that was selected stays selected.
            L->SelectItem(s, true);
        }
    } else {
        for (int i = 0; i < 7; ++i)
            if (Sender == MenuDisp[i]) {
                L->SetViewType(kDispType[i]);
                // The choice is also kept for the side, so later pages start with it, adjusted by
                // SetPage where the kind lacks it.
                FLastListTypes[size_t(side)] = kDispType[i];
            }
    }
    // Every command ends with both previews and path labels redrawn, since loading, saving or
    // editing can change a path or the modified mark.
    PageChange();
}

// Sends a wheel turn to the list view under the mouse: the child at that point is walked up
// through its parents until a list view is found. False when there is none or it does not scroll.
bool TFormPresetFile::FormMouseWheel(Qt::KeyboardModifiers Shift, int32_t WheelDelta, TPoint MousePos)
{
    QWidget* w = childAt(mapFromGlobal(QPoint(MousePos.x, MousePos.y)));
    while (w && !qobject_cast<TzBListView*>(w)) w = w->parentWidget();
    auto* l = qobject_cast<TzBListView*>(w);
    return l && l->Scroll(Shift, WheelDelta, MousePos);
}

void TFormPresetFile::wheelEvent(QWheelEvent* event)
{
    const QPoint g = event->globalPosition().toPoint();
    // Only the vertical angle delta is passed on; a wheel the lists do not take goes to the base
    // dialog.
    if (FormMouseWheel(event->modifiers(), event->angleDelta().y(), {g.x(), g.y()})) event->accept();
    else TDialogBaseForm::wheelEvent(event);
}

void TFormPresetFile::done(int r)
{
    // Changed sets are not dropped without asking.
    if (AnyModified() && AskDiscard && !AskDiscard(this)) return;
    // Returning earlier keeps the dialog open; with no AskDiscard set, it closes without asking.
    TDialogBaseForm::done(r);
}

namespace DlgPrsFile {

bool editPresetFile(QWidget* parent)
{
    // The dialog lives on the stack, so it and its ten sets are freed on return; exec's result is
    // ignored, so the answer is always true.
    TFormPresetFile form(parent);
    form.exec();
    return true;
}

}  // namespace DlgPrsFile
