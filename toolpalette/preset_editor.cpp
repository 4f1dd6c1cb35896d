/*
 * Runs the preset editor dialog, plus a number dialog and a split-count dialog built on the same
 * base. The preset editor drives the active list view through a popup menu opened from a drop-down
 * button. Just before the popup shows, its duplicate, delete, display-type and revert items are
 * enabled, shown or checked from that list. The OK button becomes Apply, which keeps the dialog
 * open, and Cancel becomes Close, which ends the run with mrOK; plain Esc is swallowed. ShowModal
 * restores the list type before the run and stores it afterwards. TFormValue keeps a numeric
 * manager, an edit and a trackbar in step; TFormSplit narrows it to whole counts, which
 * DlgSplit::askSplitCount asks for through a replaceable runner.
 */
#include "toolpalette/preset_editor.h"

#include <filesystem>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWheelEvent>

#include "controls/graphic_trackbar.h"
#include "controls/menu_arrow_button.h"
#include "controls/num_controls.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace zbStr;

namespace {
// Loads a resource string by id and converts it from UTF-8.
QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// The display items in menu order and the types they stand for.
constexpr int kDispText[7] = {S_PE_DISP_TEXT,   S_PE_DISP_ICON_S, S_PE_DISP_ICON_M, S_PE_DISP_ICON_L,
                              S_PE_DISP_LIST_S, S_PE_DISP_LIST_M, S_PE_DISP_LIST_L};
// The tables run in parallel: entry i of kDispText labels MenuDisp[i], and kDispType[i] is the
// view type that action selects.
constexpr TListViewType kDispType[7] = {lvText, lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL};
}  // namespace

TFormPresetEditor::TFormPresetEditor(QWidget* parent) : TDialogBaseForm(parent)
{
    resize(608, 448);
    BoxListView = new QWidget(this);
    BoxListView->setGeometry(8, 28, 240, 300);
    BoxListView->hide();
    BoxPreview = new QWidget(this);
    BoxPreview->setGeometry(8, 336, 240, 64);
    BoxPreview->hide();
    LblPath = new TPathLabel(this);
    LblPath->setGeometry(8, 8, 220, 16);
    Menu = new TDropDownMenu(this);
    Menu->move(236, 10);
    Popup = new QMenu(this);
    MenuItemDuplicate = Popup->addAction(str(S_PE_ITEM_DUPLICATE), this, [this] { MenuItemDuplicateClick(); });
    MenuItemDelete = Popup->addAction(str(S_PE_ITEM_DELETE), this, [this] { MenuItemDeleteClick(); });
    Popup->addSeparator();
    // Seven checkable display actions, each calling MenuDispClick with itself so the type can be
    // looked up by pointer.
    for (int i = 0; i < 7; ++i) {
        MenuDisp[i] = Popup->addAction(str(kDispText[i]));
        MenuDisp[i]->setCheckable(true);
        QAction* a = MenuDisp[i];
        connect(a, &QAction::triggered, this, [this, a] { MenuDispClick(a); });
    }
    Popup->addSeparator();
    MenuSetRevert = Popup->addAction(str(S_PE_SET_REVERT));
    MenuSetAppend = Popup->addAction(str(S_PE_SET_APPEND));
    MenuSetSave = Popup->addAction(str(S_PE_SET_SAVE));
    MenuSetOpen = Popup->addAction(str(S_PE_SET_OPEN));
    connect(Popup, &QMenu::aboutToShow, this, [this] { PopupPopup(); });
    // The drop-down button opens this popup.
    Menu->PopupMenu = Popup;

    // Apply closes nothing; Close ends the run with OK.
    ButtonOK->setText(str(S_PE_APPLY));
    // Apply is never the default button, so Enter does not trigger it, and it starts disabled.
    ButtonOK->setDefault(false);
    ButtonOK->setAutoDefault(false);
    ButtonOK->setEnabled(false);
    ButtonCancel->setText(str(S_PE_CLOSE));
    ButtonOK->setGeometry(608 - 192, 448 - 30, 88, 22);
    ButtonCancel->setGeometry(608 - 96, 448 - 30, 88, 22);
    ButtonCancel->setAutoDefault(false);
    // The base class's connections on both buttons are dropped so only the handlers below run;
    // Close then ends the run with mrOK, not a cancel.
    disconnect(ButtonOK, nullptr, nullptr, nullptr);
    disconnect(ButtonCancel, nullptr, nullptr, nullptr);
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(mrOK); });
}

void TFormPresetEditor::keyPressEvent(QKeyEvent* event)
{
    // Close is not the cancel button: Esc does not end the run and drop
    // what was not applied. The close box still cancels.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    TDialogBaseForm::keyPressEvent(event);
}

int TFormPresetEditor::ShowModal()
{
    // The list type is restored before the run and stored after it, whatever the result.
    RestoreListType();
    const int r = exec();
    StoreListType();
    return r;
}

void TFormPresetEditor::ButtonOKClick()
{
    // After the base handler, the path label is marked modified and Apply is disabled again.
    TDialogBaseForm::ButtonOKClick();
    LblPath->SetModified(true);
    ButtonOK->setEnabled(false);
}

void TFormPresetEditor::MenuItemDuplicateClick()
{
    TzBListView* L = GetActiveListView();
    if (!L) return;
    const int32_t n = L->GetItemCount(), s = L->GetSelectIndex();
    // The item count and the selection are passed as they are; nothing is duplicated when
    // CanDuplicateItem refuses.
    if (L->CanDuplicateItem(n, L, s)) L->DuplicateItem(n, s, true);
}

void TFormPresetEditor::MenuItemDeleteClick()
{
    TzBListView* L = GetActiveListView();
    if (!L) return;
    const int32_t s = L->GetSelectIndex();
    if (L->CanDeleteItem(s)) L->DeleteItem(s, true);
}

int TFormPresetEditor::DisplayTypeOf(const QAction* a) const
{
    // Returns -1 for an action that is not one of the seven display items.
    for (int i = 0; i < 7; ++i)
        if (MenuDisp[i] == a) return kDispType[i];
    return -1;
}

void TFormPresetEditor::MenuDispClick(QAction* Sender)
{
    TzBListView* L = GetActiveListView();
    const int t = DisplayTypeOf(Sender);
    // A type the list does not support is ignored.
    if (L && t >= 0 && L->isSupported(TListViewType(t))) L->SetViewType(TListViewType(t));
}

void TFormPresetEditor::PopupPopup()
{
    TzBListView* L = GetActiveListView();
    // With no active list the popup keeps the states it had the last time it opened.
    if (!L) return;
    const int32_t n = L->GetItemCount(), s = L->GetSelectIndex();
    MenuItemDuplicate->setEnabled(L->CanDuplicateItem(n, L, s));
    MenuItemDelete->setEnabled(L->CanDeleteItem(s));
    for (int i = 0; i < 7; ++i) {
        // Unsupported types are hidden rather than disabled, and the checked item is the list's
        // current FType.
        MenuDisp[i]->setVisible(L->isSupported(kDispType[i]));
        MenuDisp[i]->setChecked(L->FType == kDispType[i]);
    }
    std::error_code ec;
    const std::string path = GetLastPath();
    // Revert needs a known path that exists on disk and unsaved changes; the error_code overload
    // makes a filesystem error count as not existing instead of throwing.
    MenuSetRevert->setEnabled(!path.empty() && std::filesystem::exists(path, ec) && L->GetModified());
    MenuSetAppend->setEnabled(true);
    MenuSetSave->setEnabled(true);
    MenuSetOpen->setEnabled(true);
}

bool TFormPresetEditor::FormMouseWheel(Qt::KeyboardModifiers Shift, int32_t WheelDelta, TPoint MousePos)
{
    TzBListView* L = GetActiveListView();
    // False when there is no list or the list does not use the wheel, and wheelEvent then passes
    // the event to the base.
    return L && L->Scroll(Shift, WheelDelta, MousePos);
}

void TFormPresetEditor::wheelEvent(QWheelEvent* event)
{
    const QPoint g = event->globalPosition().toPoint();
    if (FormMouseWheel(event->modifiers(), event->angleDelta().y(), {g.x(), g.y()})) event->accept();
    else TDialogBaseForm::wheelEvent(event);
}

// ---------------------------------------------------------------- value dialogs

TFormValue::TFormValue(QWidget* parent) : TDialogBaseForm(parent)
{
    setWindowTitle(str(S_VALUE_CAPTION));
    resize(280, 110);
    // Range 0 to 255 with default 0 and a centre of 127.5.
    NumValue.SetValues(nullptr, 0, 0, 255);
    NumValue.SetValueDefault(0);
    NumValue.SetValueCenter(127.5f);
    NumValue.SetWraps(nullptr, false, 0, 255);
    StaticValue = new QLabel(str(S_VALUE_LABEL), this);
    StaticValue->setGeometry(8, 12, 70, 20);
    EdtValue = new TNumEdit(this);
    EdtValue->setGeometry(80, 10, 80, 22);
    EdtValue->SetFormatString(QStringLiteral("%1.5g"));
    EdtValue->SetAlignment(Qt::AlignRight);
    EdtValue->SetAssociate(&NumValue);
    StaticValue->setBuddy(EdtValue);
    StaticValueUnit = new QLabel(str(S_VALUE_UNIT), this);
    StaticValueUnit->setGeometry(166, 12, 40, 20);
    BoxValue = new QWidget(this);
    BoxValue->setGeometry(8, 40, 264, 20);
    BoxValue->hide();
    TrackValue = new TGraphicTrackbar(this);
    // The trackbar takes the hidden box's geometry.
    TrackValue->setGeometry(BoxValue->geometry());
    TrackValue->OnChange = [this](TGraphicTrackbar*) { TrackValueChange(); };
    NumValue.OnChange = [this](TNumMngr*) { NumValueChange(); };
    // The trackbar starts at the manager's position.
    TrackValue->SetPosition(NumValue.GetPosition());
    placeButtonsBottomRight();
}

TFormValue::~TFormValue()
{
    // The callbacks are cleared first so neither fires into an object that is being destroyed.
    NumValue.OnChange = nullptr;
    TrackValue->OnChange = nullptr;
}

void TFormValue::NumValueChange() { TrackValue->SetPosition(NumValue.GetPosition()); }

void TFormValue::TrackValueChange()
{
    // The value is written back only when the positions differ by more than 1e-6, so the echo from
    // NumValueChange setting the trackbar does not set the same value again.
    if (std::abs(NumValue.GetPosition() - TrackValue->GetPosition()) > 1e-6f) NumValue.SetPosition(TrackValue->GetPosition());
}

TFormSplit::TFormSplit(QWidget* parent) : TFormValue(parent)
{
    setWindowTitle(str(S_SPLIT_CAPTION));
    StaticValue->setText(str(S_SPLIT_LABEL));
    StaticValueUnit->setText(str(S_SPLIT_UNIT));
    EdtValue->SetFormatString(QStringLiteral("%1.0f"));
    // A range of 2 to 16 with default 2; the "%1.0f" format shows whole counts.
    NumValue.SetValues(nullptr, 2, 2, 16);
    NumValue.SetValueDefault(2);
    NumValue.SetValueCenter(10);
    NumValue.SetWraps(nullptr, false, 2, 16);
    TrackValue->SetPosition(NumValue.GetPosition());
}

namespace DlgSplit {

// Replaceable runner; by default it runs the dialog with exec.
std::function<int(TFormSplit&)> runModal = [](TFormSplit& f) { return f.exec(); };

bool askSplitCount(int32_t& count, int32_t limit, QWidget* parent)
{
    TFormSplit f(parent);
    // The range is only narrowed. With limit 10 it becomes 2 to 10, with limit 1 it becomes 1 to
    // 1, and with limit 20 it stays 2 to 16.
    if (limit < f.NumValue.ValueMax()) {
        // A limit below the minimum lowers the minimum with it.
        if (limit < f.NumValue.ValueMin()) f.NumValue.SetValueMin(float(limit));
        f.NumValue.SetValueMax(float(limit));
    }
    // An empty runner or any result other than mrOK returns false and leaves count unchanged.
    if (!runModal || runModal(f) != mrOK) return false;
    // Rounded to the nearest whole number: 3.6 gives 4.
    count = int32_t(f.NumValue.Value() + 0.5f);
    return true;
}

}  // namespace DlgSplit
