// Before any Qt header: the slot group has a member named like a Qt keyword.
#include "brush/color_slot_group.h"
#include "toolpalette/gradient_editor.h"

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "brush/grad_attr.h"
#include "brush/grad_mngr.h"
#include "brush/grad_obj.h"
#include "controls/color_cell.h"
#include "controls/gradient_stop_editor.h"
#include "controls/graphic_trackbar.h"
#include "controls/item_pickers.h"
#include "controls/menu_arrow_button.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "controls/preset_preview.h"
#include "controls/system_colors.h"
#include "resources/string_ids.h"
#include "platform/zb_config.h"
#include "resources/string_table.h"
#include "toolpalette/editor_values.h"

using namespace zbStr;
using namespace editorValues;

namespace {

QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// Label, number edit and unit in a row at (x, y).
void numRow(QWidget* parent, QLabel*& label, TNumEdit*& edit, QLabel*& unit, TNumMngr& num, int caption,
            const char* format, int unitText, int x, int y, int labelW)
{
    // The label sits 2 pixels lower than the edit, and the 48-pixel edit starts at x + labelW.
    // With x 8 and labelW 72, the edit is at 80 and the unit at 132.
    label = new QLabel(str(caption), parent);
    label->setGeometry(x, y + 2, labelW, 18);
    edit = new TNumEdit(parent);
    edit->setGeometry(x + labelW, y, 48, 22);
    edit->SetFormatString(QString::fromLatin1(format));
    edit->SetAlignment(Qt::AlignRight);
    edit->SetAssociate(&num);
    // The buddy lets the label's mnemonic move focus to the edit.
    label->setBuddy(edit);
    unit = new QLabel(str(unitText), parent);
    unit->setGeometry(x + labelW + 52, y + 2, 24, 18);
}

// A colour swatch: a grey-text frame, a button-face frame, the colour.
class TSwatchBox : public QWidget {
public:
    // The colour is fixed at construction, converted at alpha 255. The box does not follow later
    // changes of the drawing colours.
    TSwatchBox(const TColorPickerValue& c, QWidget* parent)
        : QWidget(parent), FColor(ModCtrls::colorOf(ColPicks::pickerColorAsColor32(c, 255)))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, ModCtrls::colorOf(Appearance::clGrayText32));
        p.fillRect(r.adjusted(1, 1, -1, -1), ModCtrls::colorOf(Appearance::clBtnFace32));
        // Each fill is one pixel further in, leaving a grey-text outer ring and a button-face
        // inner ring around the colour.
        p.fillRect(r.adjusted(2, 2, -2, -2), FColor);
    }

private:
    QColor FColor;
};

}  // namespace

TFormGradEditor::TFormGradEditor(CGradMngr& set, const TColorPickerValue& fore, const TColorPickerValue& back,
                                 QWidget* parent)
    : TFormPresetEditor(parent), FGradMngr(&set)
{
    setWindowTitle(str(S_GE_CAPTION));
    // Left edge of all the controls to the right of the list.
    const int X = 256;

    // ---- general ----
    GrpGeneral = new QGroupBox(str(S_GE_GRP_GENERAL), this);
    GrpGeneral->setGeometry(X, 4, 344, 100);
    StaticName = new QLabel(str(S_GE_NAME), GrpGeneral);
    StaticName->setGeometry(8, 22, 70, 18);
    EdtName = new QLineEdit(GrpGeneral);
    EdtName->setGeometry(80, 20, 256, 22);
    EdtName->setMaxLength(100);
    StaticName->setBuddy(EdtName);
    auto* StaticType = new QLabel(str(S_GE_TYPE), GrpGeneral);
    StaticType->setGeometry(8, 48, 70, 18);
    CmbType = new QComboBox(GrpGeneral);
    CmbType->setGeometry(80, 46, 90, 22);
    CmbType->addItems({str(S_GE_TYPE_LINEAR), str(S_GE_TYPE_ROT), str(S_GE_TYPE_GRADE)});
    StaticType->setBuddy(CmbType);
    ChkAround = new QCheckBox(str(S_GE_AROUND), GrpGeneral);
    ChkAround->setGeometry(180, 46, 76, 22);
    ChkUnique = new QCheckBox(str(S_GE_UNIQUE), GrpGeneral);
    ChkUnique->setGeometry(256, 46, 86, 22);
    QLabel *StaticRepeat = nullptr, *StaticRepeatUnit = nullptr;
    // Value 1, range 1..500, default 1 and centre 250. GetGradAttrFromControls rounds this value
    // into the repeat count.
    setValueModel(NumRepeat, 1, 1, 500, 1, 250);
    numRow(GrpGeneral, StaticRepeat, EdtRepeat, StaticRepeatUnit, NumRepeat, S_GE_REPEAT, "%1.4g", S_GE_REPEAT_UNIT, 8,
           72, 72);
    ChkInfinity = new QCheckBox(str(S_GE_INFINITY), GrpGeneral);
    ChkInfinity->setGeometry(180, 72, 76, 22);

    // ---- the stop bar ----
    BoxGradEdit = new QWidget(this);
    BoxGradEdit->setGeometry(X, 110, 344, 26);
    // This box is never shown. It only supplies the geometry for the stop editor placed over it.
    BoxGradEdit->hide();
    FGradEdit = new TGradientEdit(this);
    FGradEdit->setGeometry(BoxGradEdit->geometry());
    FGradEdit->SetForeground(fore);
    FGradEdit->SetBackground(back);

    // ---- the selected stop ----
    const auto kindRadios = [&](QWidget* grp, QRadioButton*& fixed, QRadioButton*& fg, QRadioButton*& bg, int cFixed,
                                int cFore, int cBack, TPickerColorCell*& cell, QWidget*& boxF, QWidget*& boxB) {
        // Builds one stop's colour source: three radios for a fixed, foreground or background
        // colour, a cell for the fixed colour, and swatches of the two drawing colours.
        fixed = new QRadioButton(str(cFixed), grp);
        fixed->setGeometry(8, 46, 92, 22);
        fg = new QRadioButton(str(cFore), grp);
        fg->setGeometry(8, 70, 92, 22);
        bg = new QRadioButton(str(cBack), grp);
        bg->setGeometry(8, 94, 92, 22);
        cell = new TPickerColorCell(grp);
        cell->setGeometry(104, 45, 44, 24);
        // Clicking the cell opens the picker dialog to choose the fixed colour.
        cell->SetCallPickerDialog(true);
        cell->SetDrawInitialColor(false);
        boxF = new TSwatchBox(fore, grp);
        boxF->setGeometry(104, 73, 20, 16);
        boxB = new TSwatchBox(back, grp);
        boxB->setGeometry(104, 97, 20, 16);
    };
    GrpStop = new QGroupBox(str(S_GE_GRP_STOP), this);
    GrpStop->setGeometry(X, 142, 176, 236);
    // Position is shown in percent of the bar. ValueChange divides it by 100.
    setValueModel(NumPosition, 0, 0, 100, 0, 50);
    numRow(GrpStop, StaticPosition, EdtPosition, StaticPositionUnit, NumPosition, S_GE_POSITION, "%1.4g", S_GE_PERCENT,
           8, 20, 56);
    DropPosition = new TDropDownMenu(GrpStop);
    DropPosition->move(150, 24);
    kindRadios(GrpStop, RadLFixed, RadLFore, RadLBack, S_GE_L_FIXED, S_GE_L_FORE, S_GE_L_BACK, FColorCellL, BoxFore1,
               BoxBack1);
    setValueModel(NumLOpaque, 100, 0, 100, 100, 50);
    numRow(GrpStop, StaticLOpaque, EdtLOpaque, StaticLOpaqueUnit, NumLOpaque, S_GE_L_OPAQUE, "%1.0f", S_GE_PERCENT, 8,
           120, 80);
    FTrkLOpaque = new TGraphicTrackbar(GrpStop);
    FTrkLOpaque->setGeometry(8, 146, 160, 18);
    // Position 1 means fully opaque, which matches the edits' starting value of 100 through the
    // 0..100 linear mapping.
    FTrkLOpaque->SetPosition(1);
    BtnCenter = new QPushButton(str(S_GE_CENTER), GrpStop);
    BtnCenter->setGeometry(8, 170, 160, 24);
    BtnUnionL = new QPushButton(str(S_GE_UNION_L), GrpStop);
    BtnUnionL->setGeometry(8, 200, 78, 24);
    BtnUnionR = new QPushButton(str(S_GE_UNION_R_BTN), GrpStop);
    BtnUnionR->setGeometry(90, 200, 78, 24);

    // ---- the joined partner ----
    GrpUnion = new QGroupBox(str(S_GE_GRP_UNION), this);
    GrpUnion->setGeometry(X + 180, 142, 164, 236);
    DropColor = new TDropDownMenu(GrpUnion);
    DropColor->move(140, 24);
    kindRadios(GrpUnion, RadRFixed, RadRFore, RadRBack, S_GE_R_FIXED, S_GE_R_FORE, S_GE_R_BACK, FColorCellR, BoxFore2,
               BoxBack2);
    setValueModel(NumROpaque, 100, 0, 100, 100, 50);
    numRow(GrpUnion, StaticROpaque, EdtROpaque, StaticROpaqueUnit, NumROpaque, S_GE_R_OPAQUE, "%1.0f", S_GE_PERCENT, 8,
           120, 80);
    FTrkROpaque = new TGraphicTrackbar(GrpUnion);
    FTrkROpaque->setGeometry(8, 146, 148, 18);
    FTrkROpaque->SetPosition(1);
    BtnDisunion = new QPushButton(str(S_GE_DISUNION), GrpUnion);
    BtnDisunion->setGeometry(8, 200, 148, 24);

    BtnFlip = new QPushButton(str(S_GE_FLIP), this);
    BtnFlip->setGeometry(X, 386, 130, 24);
    BtnSplit = new QPushButton(str(S_GE_SPLIT), this);
    BtnSplit->setGeometry(X + 136, 386, 130, 24);

    // ---- menus ----
    const auto colourMenu = [&](QMenu*& m, QAction*& cl, QAction*& cr, QAction*& xl, QAction*& xr, bool partner) {
        // In both menus the copy and exchange actions call CopyOrExchange. The position menu acts
        // on the selected stop (partner false) and the colour menu on its joined partner (partner
        // true).
        m = new QMenu(this);
        cl = m->addAction(str(S_GE_COPY_L), this, [this, partner] { CopyOrExchange(false, true, partner); });
        cr = m->addAction(str(S_GE_COPY_R), this, [this, partner] { CopyOrExchange(false, false, partner); });
        xl = m->addAction(str(S_GE_EXCHANGE_L), this, [this, partner] { CopyOrExchange(true, true, partner); });
        xr = m->addAction(str(S_GE_EXCHANGE_R), this, [this, partner] { CopyOrExchange(true, false, partner); });
        connect(m, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    };
    colourMenu(PopPosition, ActCopyL1, ActCopyR1, ActExchangeL1, ActExchangeR1, false);
    colourMenu(PopColor, ActCopyL2, ActCopyR2, ActExchangeL2, ActExchangeR2, true);
    DropPosition->PopupMenu = PopPosition;
    DropColor->PopupMenu = PopColor;
    PopSplit = new QMenu(this);
    // Fixed split counts run from 2 to 10. k = 0 gives "&2", and 10 is captioned "1&0" so that
    // each entry still has a one-key mnemonic.
    for (int k = 0; k < 9; ++k) {
        const int parts = k + 2;
        ActSplitN[k] = PopSplit->addAction(parts < 10 ? QStringLiteral("&%1").arg(parts) : QStringLiteral("1&0"), this,
                                           [this, parts] { SplitBy(parts); });
    }
    // Zero tells SplitBy to ask for the count.
    ActSplit = PopSplit->addAction(str(S_GE_SPLIT_CUSTOM), this, [this] { SplitBy(0); });
    connect(PopSplit, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    BtnSplit->setMenu(PopSplit);

    // ---- the list over the set ----
    FGradList = new TGradientListView(this);
    const QRect lg = BoxListView->geometry();
    FGradList->SetBounds(lg.x(), lg.y(), lg.width(), lg.height());
    // The list allows only selecting, dragging and dropping.
    FGradList->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcDrag) | lvcBit(lvcDrop));
    FGradList->SetDisplayType(lvListS);
    FGradList->Attach(FGradMngr);
    FGradList->FOnChange = [this](TzBListView*) { ListViewChange(); };
    FGradPreview = new TGradientPreview(this);
    const QRect pg = BoxPreview->geometry();
    FGradPreview->SetBounds(pg.x(), pg.y(), pg.width(), pg.height());
    FGradPreview->FUseCheckBoard = true;

    // ---- events ----
    FGradEdit->OnChange = [this](TGradientEdit*) { ValueChange(sGradEdit); };
    NumPosition.OnChange = [this](TNumMngr*) { ValueChange(sPosition); };
    NumLOpaque.OnChange = [this](TNumMngr*) { ValueChange(sLOpaque); };
    NumROpaque.OnChange = [this](TNumMngr*) { ValueChange(sROpaque); };
    NumRepeat.OnChange = [this](TNumMngr*) { ValueChange(sRepeat); };
    FTrkLOpaque->OnChange = [this](TGraphicTrackbar*) { ValueChange(sTrkLOpaque); };
    FTrkROpaque->OnChange = [this](TGraphicTrackbar*) { ValueChange(sTrkROpaque); };
    FColorCellL->OnChange = [this](TCustomColorCell*) { ValueChange(sColorCellL); };
    FColorCellR->OnChange = [this](TCustomColorCell*) { ValueChange(sColorCellR); };
    const std::pair<QAbstractButton*, TSender> clicks[] = {
        {RadLFixed, sLFixed}, {RadLFore, sLFore},    {RadLBack, sLBack},       {RadRFixed, sRFixed},
        {RadRFore, sRFore},   {RadRBack, sRBack},    {ChkAround, sAround},     {ChkInfinity, sInfinity},
        {ChkUnique, sUnique},
    };
    // s = s copies the binding, since a structured binding cannot be captured directly in C++17.
    for (const auto& [b, s] : clicks) connect(b, &QAbstractButton::clicked, this, [this, s = s] { ValueChange(s); });
    connect(CmbType, &QComboBox::activated, this, [this] { ValueChange(sType); });
    connect(EdtName, &QLineEdit::textEdited, this, [this] { ValueChange(sName); });
    // Recentres the selected stop. Its change then arrives through FGradEdit->OnChange.
    connect(BtnCenter, &QPushButton::clicked, this, [this] { FGradEdit->MoveCenter(FGradEdit->SelectIndex()); });
    connect(BtnFlip, &QPushButton::clicked, this, [this] { FGradEdit->FlipPosition(); });
    connect(BtnUnionL, &QPushButton::clicked, this, [this] { UnionL(); });
    connect(BtnUnionR, &QPushButton::clicked, this, [this] { UnionR(); });
    connect(BtnDisunion, &QPushButton::clicked, this, [this] { Disunion(); });
    connect(MenuSetRevert, &QAction::triggered, this, [this] { MenuSetLoadClick(MenuSetRevert); });
    connect(MenuSetAppend, &QAction::triggered, this, [this] { MenuSetLoadClick(MenuSetAppend); });
    connect(MenuSetOpen, &QAction::triggered, this, [this] { MenuSetLoadClick(MenuSetOpen); });
    connect(MenuSetSave, &QAction::triggered, this, [this] { MenuSetSaveClick(); });
    // Duplicating or deleting an item only marks the set as changed. The list carries out the
    // operation itself.
    connect(MenuItemDuplicate, &QAction::triggered, this, [this] { FSetChanged = true; });
    connect(MenuItemDelete, &QAction::triggered, this, [this] { FSetChanged = true; });

    // Return in a field commits it; it pushes none of the command buttons.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    // Stays disabled until GradEditChange finds a selected stop joined to a partner.
    GrpUnion->setEnabled(false);
    FGradList->SelectItem(FGradList->GetSelectIndex(), true);
    UpdatePathLabel();
}

TFormGradEditor::~TFormGradEditor()
{
    // Set first and the handlers cleared so that the widgets being torn down cannot call back into
    // ValueChange or ListViewChange.
    FValueUpdate = true;
    NumPosition.OnChange = NumLOpaque.OnChange = NumROpaque.OnChange = NumRepeat.OnChange = nullptr;
    FGradEdit->OnChange = nullptr;
    FTrkLOpaque->OnChange = FTrkROpaque->OnChange = nullptr;
    FColorCellL->OnChange = FColorCellR->OnChange = nullptr;
    FGradList->FOnChange = nullptr;
    FGradPreview->SetGradient(nullptr, SGradAttr{});
    // The preview lets go of the current gradient and the list detaches from the manager before
    // either one goes away.
    FGradList->Detach();
}

// Editor index 3 is the gradients' slot among the preset editors' remembered list types.
void TFormGradEditor::RestoreListType() { editorValues::restoreListType(*FGradList, 3); }

void TFormGradEditor::StoreListType() { editorValues::storeListType(*FGradList, 3); }

TzBListView* TFormGradEditor::GetActiveListView() { return FGradList; }

void TFormGradEditor::UpdatePathLabel()
{
    LblPath->SetPath(QString::fromStdString(FGradMngr->getLastPath()));
    LblPath->SetModified(FGradMngr->getModified());
}

std::string TFormGradEditor::GetLastPath() { return FGradMngr->getLastPath(); }

void TFormGradEditor::showPreview()
{
    const CGradObj* mod = FGradMngr->hasCurGrad() ? FGradMngr->getCurModGrad() : nullptr;
    SGradAttr attr = mod ? mod->attr : FGradMngr->getCommonAttr();
    // A gradient without its own attributes is previewed with the common ones, and enbAttr is kept
    // at 0.
    if (mod && !mod->attr.enbAttr) {
        attr = FGradMngr->getCommonAttr();
        attr.enbAttr = 0;
    }
    FGradPreview->SetGradient(mod, attr);
}

void TFormGradEditor::ListViewChange()
{
    CGradObj* mod = FGradMngr->hasCurGrad() ? FGradMngr->getCurModGrad() : nullptr;
    BtnFlip->setEnabled(mod);
    StaticName->setEnabled(mod);
    EdtName->setEnabled(mod);
    if (!mod) return;
    // Controls load from a packed copy of the stops. A failed copy leaves the controls as they
    // were.
    std::unique_ptr<CColorSlotGroup> packed = mod->crsg->makePacked();
    if (!packed) return;
    {
        // Loading the controls must not count as an edit, so ValueChange stays off until the old
        // flag is restored.
        const bool old = std::exchange(FValueUpdate, true);
        EdtName->setText(QString::fromStdString(packed->name));
        FGradEdit->SetColorSlotGroup(*packed);
        SGradAttr attr = mod->attr;
        // Without its own attributes an item shows the common ones. Its own enbAttr is put back so
        // the Unique box still shows the item's flag.
        if (!attr.enbAttr) attr = FGradMngr->getCommonAttr();
        attr.enbAttr = mod->attr.enbAttr;
        SetGradAttrToControls(attr);
        FValueUpdate = old;
    }
    GradEditChange();
    // A freshly loaded item has no pending edit.
    ButtonOK->setEnabled(false);
    UpdatePathLabel();
    showPreview();
}

void TFormGradEditor::GetGradAttrFromControls(SGradAttr& attr) const
{
    gradate::initGradAttr(attr);
    attr.enbAttr = ChkUnique->isChecked() ? 1 : 0;
    // Clamped so that a combo index of -1, meaning no selection, still maps to a valid type.
    attr.gradType = eGradType(std::clamp(CmbType->currentIndex(), 0, int(gtMaxNum) - 1));
    attr.gradMap = ChkAround->isChecked() ? gmReturn : gmNormal;
    attr.gradRep = ChkInfinity->isChecked() ? grEndless : grTimes;
    // Rounded to nearest and never below 1, so 2.6 becomes 3 and 0.2 becomes 1.
    attr.gradRepCnt = std::max(1, int32_t(NumRepeat.Value() + 0.5f));
}

void TFormGradEditor::SetGradAttrToControls(const SGradAttr& attr)
{
    const bool old = std::exchange(FValueUpdate, true);
    ChkUnique->setChecked(attr.enbAttr);
    // A type outside the enum shows as the first entry.
    CmbType->setCurrentIndex(attr.gradType < gtMaxNum ? attr.gradType : 0);
    ChkAround->setChecked(attr.gradMap == gmReturn);
    ChkInfinity->setChecked(attr.gradRep == grEndless);
    NumRepeat.SetValue(float(attr.gradRepCnt));
    FValueUpdate = old;
}

void TFormGradEditor::applyAttr(TSender Sender)
{
    SGradAttr a;
    GetGradAttrFromControls(a);
    const int32_t idx = FGradMngr->getCurIndex();
    // The attributes go into both the working copy and the stored item. Because of ||, a failure
    // on the working copy skips the stored item and shows the warning.
    if (!FGradMngr->changeModGradAttr(a, false) || !FGradMngr->changeGradAttr(idx, a, false)) zbConfig::showWarning(zbRes::loadString(S_LV_OPERATION_FAILED));
    // Shared attributes become the list's common attributes, so every item without its own follows
    // them.
    if (!a.enbAttr) {
        // The list's own common attributes follow without its change event,
        // which would load the stops anew in the middle of this change.
        auto ev = std::exchange(FGradList->FOnChange, nullptr);
        FGradList->SetCommonAttr(a);
        FGradList->FOnChange = std::move(ev);
    }
    FGradList->InvalidatePreviews();
    FGradList->DrawItems();
    FSetChanged = true;
    (void)Sender;
}

void TFormGradEditor::ValueChange(TSender Sender)
{
    // Set while controls are being filled programmatically, so that their change events are
    // ignored here.
    if (FValueUpdate) return;
    // The selected stop. A joined partner, when there is one, is the stop at s + 1.
    const int32_t s = FGradEdit->SelectIndex();
    bool enableApply = true;
    {
        FValueUpdate = true;
        TGradientEdit& g = *FGradEdit;
        switch (Sender) {
        // Percent to fraction: 25 becomes 0.25.
        case sPosition: g.SetPosition(NumPosition.Value() / 100, s); break;
        case sColorCellL: g.SetColor(FColorCellL->SelectColor(), s); break;
        case sLFixed:
            FColorCellL->setEnabled(true);
            // Fixed mode takes the cell's current colour at once, so the stop does not keep the
            // drawing colour it had.
            g.SetType(gepCustom, s);
            g.SetColor(FColorCellL->SelectColor(), s);
            break;
        case sLFore:
        case sLBack:
            FColorCellL->setEnabled(false);
            g.SetType(Sender == sLFore ? gepForeground : gepBackground, s);
            break;
        case sLOpaque:
            // The edit and the trackbar mirror each other through the model's linear range. In the
            // trackbar branch, a position of 0.4 sets the edit to 40.
            FTrkLOpaque->SetPosition(linearPos(NumLOpaque));
            g.SetOpaque(NumLOpaque.Value() / 100, s);
            break;
        case sTrkLOpaque: {
            const float p = FTrkLOpaque->GetPosition();
            fromLinearPos(NumLOpaque, p);
            g.SetOpaque(p, s);
            break;
        }
        case sColorCellR: g.SetColor(FColorCellR->SelectColor(), s + 1); break;
        case sRFixed:
            FColorCellR->setEnabled(true);
            g.SetType(gepCustom, s + 1);
            g.SetColor(FColorCellR->SelectColor(), s + 1);
            break;
        case sRFore:
        case sRBack:
            FColorCellR->setEnabled(false);
            g.SetType(Sender == sRFore ? gepForeground : gepBackground, s + 1);
            break;
        case sROpaque:
            FTrkROpaque->SetPosition(linearPos(NumROpaque));
            g.SetOpaque(NumROpaque.Value() / 100, s + 1);
            break;
        case sTrkROpaque: {
            const float p = FTrkROpaque->GetPosition();
            fromLinearPos(NumROpaque, p);
            g.SetOpaque(p, s + 1);
            break;
        }
        case sType:
        case sAround:
        case sRepeat:
        case sInfinity:
        case sUnique: {
            applyAttr(Sender);
            // Shared attributes are applied immediately by applyAttr, so OK is enabled only when
            // the item has its own attributes or the Unique box itself changed.
            enableApply = Sender == sUnique || ChkUnique->isChecked();
            break;
        }
        // The stop editor has already changed itself and the name is read below, so these two only
        // need the common refresh.
        case sGradEdit:
        case sName: break;
        }
        FValueUpdate = false;
    }
    GradEditChange();
    if (enableApply) ButtonOK->setEnabled(true);
    // Each change writes the name and stops into the working copy, which the preview reads and OK
    // stores.
    if (CGradObj* mod = FGradMngr->hasCurGrad() ? FGradMngr->getCurModGrad() : nullptr) {
        mod->crsg->setName(EdtName->text().toStdString());
        FGradEdit->GetColorSlotGroup(*mod->crsg);
    }
    showPreview();
}

void TFormGradEditor::GradEditChange()
{
    const bool old = std::exchange(FValueUpdate, true);
    TGradientEdit& g = *FGradEdit;
    const int32_t s = g.SelectIndex();
    int32_t i = s;
    // When the selection is the second stop of a joined pair, the pair's first stop i is shown.
    if (g.GetUnion(s) == geuLeft) i = s - 1;
    const TGradientEditUnion u = g.GetUnion(i);
    const bool valid = g.IsValidIndex(i);
    // The first and last stops cannot be moved.
    const bool movable = valid && s != 0 && s != g.Count() - 1;
    for (QWidget* w : {static_cast<QWidget*>(StaticPosition), static_cast<QWidget*>(EdtPosition),
                       static_cast<QWidget*>(StaticPositionUnit), static_cast<QWidget*>(BtnCenter)})
        w->setEnabled(movable);
    for (QWidget* w : {static_cast<QWidget*>(RadLFixed), static_cast<QWidget*>(RadLFore),
                       static_cast<QWidget*>(RadLBack), static_cast<QWidget*>(StaticLOpaque),
                       static_cast<QWidget*>(EdtLOpaque), static_cast<QWidget*>(StaticLOpaqueUnit),
                       static_cast<QWidget*>(FTrkLOpaque)})
        w->setEnabled(valid);
    BtnUnionL->setEnabled(g.CanUnionLeft(i));
    BtnUnionR->setEnabled(g.CanUnionRight(i));
    float p = 0, lo = 0, hi = 0;
    g.GetPosition(p, i);
    // Edits are limited to the range between the neighbours, in percent: p 0.3, lo 0.1 and hi 0.5
    // give 30 in 10..50. A fixed stop gets a range that holds only its own value.
    if (movable && g.GetRange(lo, hi, i)) NumPosition.SetValues(nullptr, p * 100, lo * 100, hi * 100);
    else NumPosition.SetValues(nullptr, p * 100, p * 100, p * 100);
    const auto showStop = [&](int32_t k, TNumMngr& num, TGraphicTrackbar* trk, QRadioButton* fixed,
                              QRadioButton* fore, QRadioButton* back, TPickerColorCell* cell, bool enabled) {
        const TGradientEditPos* pos = g.Pos(k);
        if (!pos) return;
        num.SetValue(pos->FOpaque * 100);
        trk->SetPosition(pos->FOpaque);
        (pos->FType == gepForeground ? fore : pos->FType == gepBackground ? back : fixed)->setChecked(true);
        // The colour cell is usable only in fixed mode.
        cell->setEnabled(enabled && fixed->isChecked());
        cell->SetSelectColor(pos->FColor);
    };
    showStop(i, NumLOpaque, FTrkLOpaque, RadLFixed, RadLFore, RadLBack, FColorCellL, valid);
    // The partner group is filled only when stop i is joined to i + 1.
    const bool joined = valid && u == geuRight;
    GrpUnion->setEnabled(joined);
    if (joined) showStop(i + 1, NumROpaque, FTrkROpaque, RadRFixed, RadRFore, RadRBack, FColorCellR, joined);
    UpdateActions();
    FValueUpdate = old;
}

void TFormGradEditor::UpdateActions()
{
    TGradientEdit& g = *FGradEdit;
    const int32_t s = g.SelectIndex();
    // Copying from the left needs a stop at s − 1, and copying from the right one at s + 1.
    const bool left = g.IsValidIndex(s) && g.IsValidIndex(s - 1);
    const bool right = g.IsValidIndex(s) && g.IsValidIndex(s + 1);
    ActCopyL1->setEnabled(left);
    ActExchangeL1->setEnabled(left);
    ActCopyL2->setEnabled(left);
    ActCopyR1->setEnabled(right);
    ActExchangeR1->setEnabled(right);
    ActCopyR2->setEnabled(right);
    // Each entry is enabled only when CanSplit allows its count. The custom entry needs at least a
    // split in two.
    for (int k = 0; k < 9; ++k) ActSplitN[k]->setEnabled(g.CanSplit(s, k + 2));
    ActSplit->setEnabled(g.CanSplit(s, 2));
    BtnDisunion->setEnabled(g.GetUnion(s) == geuRight);
}

void TFormGradEditor::UnionL() { FGradEdit->UnionLeft(FGradEdit->SelectIndex()); }

void TFormGradEditor::UnionR() { FGradEdit->UnionRight(FGradEdit->SelectIndex()); }

void TFormGradEditor::Disunion()
{
    const int32_t s = FGradEdit->SelectIndex();
    if (FGradEdit->GetUnion(s) != geuRight) return;
    FGradEdit->DisUnion(s);
    // After the pair is separated, the selection moves to the stop that was the partner.
    FGradEdit->SetSelectIndex(s + 1);
}

void TFormGradEditor::SplitBy(int32_t parts)
{
    TGradientEdit& g = *FGradEdit;
    // Asks for a count, up to the free capacity. Cancelling splits nothing.
    if (parts == 0 && !DlgSplit::askSplitCount(parts, g.Capacity() - g.Count(), this)) return;
    g.Split(g.SelectIndex(), parts);
}

void TFormGradEditor::CopyOrExchange(bool exchange, bool fromLeft, bool partner)
{
    TGradientEdit& g = *FGradEdit;
    int32_t i = g.SelectIndex();
    // A selection on the second stop of a pair is moved to the pair's first stop.
    if (g.GetUnion(i) == geuLeft) --i;
    const TGradientEditUnion u = g.GetUnion(i);
    const int32_t dst = partner ? i + 1 : i;
    // From the left the source is i − 1. From the right it is the stop after the pair: with stops
    // 2 and 3 joined, the source is 4, and with stop 2 alone it is 3.
    const int32_t src = fromLeft ? i - 1 : partner || u == geuRight ? i + 2 : i + 1;
    if (exchange) g.ExchangeColor(dst, src);
    else g.CopyColor(dst, src);
}

void TFormGradEditor::ButtonOKClick()
{
    TFormPresetEditor::ButtonOKClick();
    const CGradObj* mod = FGradMngr->hasCurGrad() ? FGradMngr->getCurModGrad() : nullptr;
    if (mod) {
        // The working copy is stored in the list at the current index, making the edit permanent
        // in the set.
        FGradList->SetItem(FGradMngr->getCurIndex(), *mod);
        FSetChanged = true;
    }
    FGradList->DrawItems();
    ButtonOK->setEnabled(false);
    FGradMngr->setModified(true);
    UpdatePathLabel();
}

void TFormGradEditor::MenuSetLoadClick(QAction* Sender)
{
    bool ok = false;
    // Revert reloads the last path. The other entries call load with true to append or false to
    // replace.
    if (Sender == MenuSetRevert) ok = FGradMngr->load(FGradMngr->getLastPath(), false);
    else ok = FGradMngr->load(Sender == MenuSetAppend);
    if (ok) {
        FSetChanged = true;
        FGradList->InvalidatePreviews();
        // An append keeps the current selection, while a replacing load selects the first item.
        if (Sender == MenuSetAppend) FGradList->DrawItems();
        else FGradList->SelectItem(0, true);
    }
    UpdatePathLabel();
}

void TFormGradEditor::MenuSetSaveClick()
{
    FGradMngr->save();
    UpdatePathLabel();
}

// ================================================================ open routines

namespace DlgGrad {

// Replaceable hook that shows the editor. The default runs ShowModal.
std::function<int(TFormGradEditor&)> runModal = [](TFormGradEditor& f) { return f.ShowModal(); };
std::function<void(TColorPickerValue&, TColorPickerValue&)> drawingColours;

namespace {
bool run(CGradMngr& set, const TColorPickerValue& fore, const TColorPickerValue& back, QWidget* parent,
         bool* changed)
{
    TFormGradEditor f(set, fore, back, parent);
    // With no hook set, the run counts as cancelled.
    const int r = runModal ? runModal(f) : mrCancel;
    if (changed) *changed = f.SetChanged();
    return r == mrOK;
}

void colours(TColorPickerValue& fore, TColorPickerValue& back)
{
    // Black foreground and white background by default. The drawingColours hook, when set,
    // overwrites them.
    fore = ColPicks::pickerColorFromRGB(0, 0, 0);
    back = ColPicks::pickerColorFromRGB(1, 1, 1);
    if (drawingColours) drawingColours(fore, back);
}
}  // namespace

bool editGrad(CGradMngr& set, const TColorPickerValue& fore, const TColorPickerValue& back, QWidget* parent)
{
    return run(set, fore, back, parent, nullptr);
}

bool editGrad(TGradientListView* list)
{
    if (!list || !list->Manager()) return false;
    TColorPickerValue fore, back;
    colours(fore, back);
    return editGrad(*list->Manager(), fore, back, list->window());
}

bool newGradItem(TGradientListView* list)
{
    if (!list || !list->Manager()) return false;
    // Appends a duplicate of the selected item and opens the editor. The result reports only the
    // duplication, not what the editor returned.
    const bool r = list->DuplicateItem(list->GetItemCount(), list->GetSelectIndex(), true);
    editGrad(list);
    return r;
}

void installHooks()
{
    // Routes the preset lists' edit and new-item requests for gradients to the functions above.
    PresetListHooks::editGrad = [](TGradientListView* v) { return editGrad(v); };
    PresetListHooks::newGradItem = [](TGradientListView* v) { return newGradItem(v); };
}

}  // namespace DlgGrad

bool editGradientPreset(CGradMngr& set, int32_t index, const TColorPickerValue& fore, const TColorPickerValue& back,
                        QWidget* parent)
{
    // An invalid index opens nothing. Otherwise that item becomes the current one before the
    // editor opens.
    if (!set.isValidIndex(index)) return false;
    if (set.getCurIndex() != index) set.setCurGrad(index);
    bool changed = false;
    DlgGrad::run(set, fore, back, parent, &changed);
    // Reports whether the set changed, which can be true even when the dialog was closed without
    // OK.
    return changed;
}
