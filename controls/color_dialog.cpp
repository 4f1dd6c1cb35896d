/*
 * Builds and runs the colour dialog. The constructor creates nine entries (radio, label, number
 * edit and TNumMngr for each HSV, HSL and RGB component), the hexadecimal edit, the picker and the
 * picker cell, and sends every change event to ColorChange. ColorChange sets FColorUpdate for its
 * whole run, works out which control changed and pushes the colour into all the others; the flag
 * is cleared on every return, so the events raised by its own assignments are ignored. The combo
 * box sets the picker's kind and the radios its colour space, and each kind remembers its last
 * space in FColorSpaces.
 */
#include "controls/color_dialog.h"

#include <cmath>
#include <numbers>

#include <QKeyEvent>
#include <QPushButton>

#include "platform/message_box.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// Hue entries are in degrees and the manager holds radians; kPi converts between them.
constexpr float kPi = std::numbers::pi_v<float>;

// Resource strings are read as UTF-8.
QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// The space each radio button stands for (its component is the main one).
constexpr TColorPickerSpace kRadioSpace[TColorPickerForm::kEntries] = {cpHSV, cpSHV, cpVHS, cpHSL, cpSHL,
                                                                       cpLHS, cpRGB, cpGRB, cpBRG};
// Combo index to picker kind.
constexpr uint8_t kComboKind[3] = {0, 2, 3};

// A plain ASCII test: only 0-9, a-f and A-F pass, not other Unicode digits.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

TColorPickerForm::TColorPickerForm(QWidget* parent) : TDialogBaseForm(parent)
{
    setWindowTitle(str(zbStr::S_COLORPICKER_CAPTION));
    setFixedSize(488, 300);
    ButtonOK->move(384, 8);
    ButtonCancel->move(384, 40);

    auto* labelK = new QLabel(str(zbStr::S_COLORPICKER_KIND), this);
    labelK->move(312, 84);
    ComboBoxK = new QComboBox(this);
    ComboBoxK->setGeometry(352, 80, 120, 20);
    ComboBoxK->addItems({str(zbStr::S_COLORPICKER_KIND_SQUARE), str(zbStr::S_COLORPICKER_KIND_RING),
                         str(zbStr::S_COLORPICKER_KIND_DISC)});
    labelK->setBuddy(ComboBoxK);

    struct Layout {
        int caption;
        int radioX, labelX, editX, y;
        float lo, hi;
        bool wrap;
    };
    // Rows are in TEntry order. Saturation, value and lightness entries run 0..100, RGB entries
    // 0..255, and hue entries accept -999..999.
    static const Layout kLayout[kEntries] = {
        {zbStr::S_COLORPICKER_H, 312, 330, 344, 116, -999, 999, true},
        {zbStr::S_COLORPICKER_S, 312, 330, 344, 140, 0, 100, false},
        {zbStr::S_COLORPICKER_V, 312, 330, 344, 164, 0, 100, false},
        {zbStr::S_COLORPICKER_U, 392, 410, 440, 116, -999, 999, true},
        {zbStr::S_COLORPICKER_A, 392, 410, 440, 140, 0, 100, false},
        {zbStr::S_COLORPICKER_L, 392, 410, 440, 164, 0, 100, false},
        {zbStr::S_COLORPICKER_R, 312, 330, 344, 200, 0, 255, false},
        {zbStr::S_COLORPICKER_G, 312, 330, 344, 224, 0, 255, false},
        {zbStr::S_COLORPICKER_B, 312, 330, 344, 248, 0, 255, false},
    };
    for (int i = 0; i < kEntries; ++i) {
        const Layout& l = kLayout[i];
        Radio[i] = new QRadioButton(this);
        Radio[i]->setGeometry(l.radioX, l.y + 2, 16, 16);
        auto* label = new QLabel(str(l.caption), this);
        label->move(l.labelX, l.y + 4);
        Edit[i] = new TNumEdit(this);
        Edit[i]->setGeometry(l.editX, l.y, 32, 20);
        Edit[i]->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Edit[i]->SetFormatString(QStringLiteral("%1.0f"));
        label->setBuddy(Edit[i]);
        Num[i].SetValues(nullptr, 0, l.lo, l.hi);
        // Only the two hue managers, H and U, get the 0..360 wrap.
        if (l.wrap) Num[i].SetWraps(nullptr, true, 0, 360);
        Edit[i]->SetAssociate(&Num[i]);
        // Each manager reports itself as Sender, which is how ColorChange tells the nine entries
        // apart.
        Num[i].OnChange = [this](TNumMngr* m) { ColorChange(m); };
        const TColorPickerSpace space = kRadioSpace[i];
        // Each radio carries its own space; SelectColorSpace ignores spaces that the current
        // picker does not support.
        connect(Radio[i], &QRadioButton::clicked, this, [this, space] { SelectColorSpace(space); });
    }
    // Matches FColorSpaces[0], the space of the first combo entry.
    Radio[eH]->setChecked(true);

    auto* labelSharp = new QLabel(str(zbStr::S_COLORPICKER_SHARP), this);
    labelSharp->move(316, 278);
    EditSharp = new QLineEdit(QStringLiteral("000000"), this);
    EditSharp->setGeometry(330, 274, 46, 20);
    EditSharp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EditSharp->setMaxLength(6);
    // The event filter limits typing to hex digits; textChanged then runs ColorChange on every
    // edit.
    EditSharp->installEventFilter(this);
    connect(EditSharp, &QLineEdit::textChanged, this, [this] { ColorChange(EditSharp); });

    CheckBoxC = new QCheckBox(str(zbStr::S_COLORPICKER_SLIDERCOLOR), this);
    CheckBoxC->setGeometry(16, 276, 153, 20);
    CheckBoxC->setChecked(true);
    connect(CheckBoxC, &QCheckBox::clicked, this, [this] { CheckBoxCClick(); });

    // Tab order as the form lists it: kind, radios, edits, hex, check box.
    QWidget* order[] = {ComboBoxK, Radio[eH], Radio[eS], Radio[eV], Edit[eH], Edit[eS], Edit[eV],
                        Radio[eU], Radio[eA], Radio[eL], Edit[eU], Edit[eA], Edit[eL], Radio[eR],
                        Radio[eG], Radio[eB], Edit[eR], Edit[eG], Edit[eB], EditSharp, CheckBoxC,
                        ButtonOK,  ButtonCancel};
    // Chains the widgets pairwise, so each one is followed by the next in the array.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    FColorPicker = new TColorPicker(this);
    FColorPicker->setGeometry(11, 5, 284, 266);
    FColorPicker->OnChange = [this](TCustomColorPicker* p) { ColorChange(p); };
    FColorCell = new TPickerColorCell(this);
    FColorCell->setGeometry(312, 8, 56, 56);
    FColorCell->SetDrawInitialColor(true);
    // The cell lives inside this dialog, so a click on it must not open another colour dialog.
    FColorCell->SetCallPickerDialog(false);
    FColorCell->OnChange = [this](TCustomColorCell* c) { ColorChange(c); };
    // Lets a click on the cell's upper half restore the initial colour.
    FColorCell->OnMouseDown = [this](TCustomColorCell* c, Qt::MouseButton b, TPoint p) { ColorCellMouseDown(c, b, p); };
    // Connected last: addItems above already moved the current index to 0, and at that point there
    // was no picker for ComboBoxKChange to work on.
    connect(ComboBoxK, &QComboBox::currentIndexChanged, this, [this] { ComboBoxKChange(); });
}

TColorPickerForm::~TColorPickerForm()
{
    // The managers outlive the edits' destruction order otherwise; no change
    // handler may run while the form comes apart.
    FColorUpdate = true;
    // The change handlers are cleared and the picker and cell are deleted while the form's other
    // members still exist.
    for (TNumMngr& m : Num) m.OnChange = nullptr;
    delete FColorPicker;
    delete FColorCell;
}

void TColorPickerForm::SetInitialValue(const TColorPickerValue& V) { FColorCell->SetInitialColor(V); }

// The cell is set first. Its SetSelectColor fires OnChange, and ColorChange copies the colour into
// the picker and every entry.
void TColorPickerForm::SetValue(const TColorPickerValue& V)
{
    FColorCell->SetSelectColor(V);
    FColorPicker->SetValue(V);
}

// The result is the cell's selected colour, which ColorChange keeps in step with every other
// control.
void TColorPickerForm::GetValue(TColorPickerValue& V) const { FColorCell->GetSelectColor(V); }

void TColorPickerForm::SyncRadios()
{
    const TColorPickerSpaces s = FColorPicker->GetSupportedSpaces();
    for (int i = 0; i < kEntries; ++i) {
        // Radios for spaces that the current picker kind lacks are disabled; the one matching the
        // picker's space is checked.
        Radio[i]->setEnabled(colorSpaceIn(kRadioSpace[i], s));
        if (kRadioSpace[i] == FColorPicker->ColorSpace()) Radio[i]->setChecked(true);
    }
}

void TColorPickerForm::ComboBoxKChange()
{
    const int i = ComboBoxK->currentIndex();
    // An index of -1 (no item) or an unknown index is ignored, which also keeps kComboKind and
    // FColorSpaces in range.
    if (i < 0 || i > 2) return;
    // Passes the space remembered for this kind.
    ColPicks::changePickerKind(FColorPicker, kComboKind[i], FColorSpaces[i]);
    // Set again after the kind changes, so the picker in place afterwards reports to ColorChange.
    FColorPicker->OnChange = [this](TCustomColorPicker* p) { ColorChange(p); };
    SyncRadios();
    // Kind 2, the second combo entry, disables the slider-colour check box.
    CheckBoxC->setEnabled(kComboKind[i] != 2);
}

void TColorPickerForm::SelectColorSpace(TColorPickerSpace space)
{
    const int i = ComboBoxK->currentIndex();
    if (!FColorPicker || !colorSpaceIn(space, FColorPicker->GetSupportedSpaces()) || i < 0 || i > 2) return;
    // Stored per combo entry, so returning to a kind restores its last space.
    FColorSpaces[i] = space;
    FColorPicker->SetColorSpace(space);
}

void TColorPickerForm::CheckBoxCClick() { FColorPicker->SetSliderColorChange(CheckBoxC->isChecked()); }

void TColorPickerForm::NumbersFromColor(const TColorPickerValue& X)
{
    // Halves upwards, also for negative hues; then into 0..359.
    int32_t d = int32_t(std::floor(double(X.hsv.h) * 180 / std::numbers::pi + 0.5));
    // Worked example: h = -0.01 rad is -0.57°, floor(-0.07) = -1, and the result is 359. A hue of
    // 2π gives 360, which becomes 0.
    d %= 360;
    if (d < 0) d += 360;
    // The RGB entries and the hex text come from the same bytes componentByte gives, so they agree
    // with the colour shown.
    const TColor32 c = ColPicks::pickerColorAsColor32(X, 255);
    const uint8_t r = Appearance::red32(c), g = Appearance::green32(c), b = Appearance::blue32(c);
    Num[eR].SetValue(r);
    Num[eG].SetValue(g);
    Num[eB].SetValue(b);
    Num[eH].SetValue(float(d));
    Num[eS].SetValue(X.hsv.s * 100);
    Num[eV].SetValue(X.hsv.v * 100);
    // U shows the same rounded hue as H.
    Num[eU].SetValue(float(d));
    Num[eA].SetValue(X.hsl.s * 100);
    Num[eL].SetValue(X.hsl.l * 100);
    // Two lowercase hex digits per byte: bytes 255, 128, 0 give "ff8000".
    EditSharp->setText(QString::asprintf("%2.2x%2.2x%2.2x", r, g, b));
}

void TColorPickerForm::TextFromNumbers()
{
    // Truncates toward zero: 127.9 becomes 127 and is written as "7F".
    auto byte = [](float v) { return int(std::trunc(v)); };
    EditSharp->setText(QString::asprintf("%2.2X%2.2X%2.2X", byte(Num[eR].Value()), byte(Num[eG].Value()),
                                         byte(Num[eB].Value())));
}

void TColorPickerForm::PickerToCell()
{
    // The manager was changed behind the picker, which fired nothing itself.
    FColorPicker->UpdateImage();
    FColorPicker->Paint();
    // The cell fires OnChange here, but the caller already holds FColorUpdate, so ColorChange
    // returns at once.
    FColorCell->SetSelectColor(FColorPicker->Value());
}

void TColorPickerForm::ColorChange(const void* Sender)
{
    if (FColorUpdate) return;
    FColorUpdate = true;
    // Clears the flag on every return, including the early return after a bad hex pair.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{FColorUpdate};

    // With no manager, the number and hex branches are skipped and only the repaint at the end
    // runs.
    TColorManager* m = FColorPicker->Manager();
    auto isNum = [&](int a, int b) { return Sender == &Num[a] || Sender == &Num[b]; };
    // The cell and picker branches copy the colour across only when IsEqualPickerColor reports a
    // difference, then refresh all nine entries and the text.
    if (Sender == FColorCell) {
        const TColorPickerValue C = FColorCell->SelectColor();
        if (ColPicks::IsEqualPickerColor(FColorPicker->Value(), C) != 0) FColorPicker->SetValue(C);
        NumbersFromColor(C);
    } else if (Sender == FColorPicker) {
        const TColorPickerValue P = FColorPicker->Value();
        if (ColPicks::IsEqualPickerColor(FColorCell->SelectColor(), P) != 0) FColorCell->SetSelectColor(P);
        NumbersFromColor(P);
    } else if (m && (isNum(eH, eS) || Sender == &Num[eV])) {
        // Converts degrees and percent to radians and 0..1: H = 120, S = 50, V = 100 gives (2.094,
        // 0.5, 1.0). Any change events the entry updates below raise return at once because of the
        // flag.
        m->SetHSV({Num[eH].Value() * kPi / 180, Num[eS].Value() / 100, Num[eV].Value() / 100});
        // SetHSV keeps the entered hue for HSL as well, so U simply copies H.
        Num[eU].SetValue(Num[eH].Value());
        Num[eA].SetValue(m->GetHSL().s * 100);
        Num[eL].SetValue(m->GetHSL().l * 100);
        Num[eR].SetValue(m->GetRGB().r * 255);
        Num[eG].SetValue(m->GetRGB().g * 255);
        Num[eB].SetValue(m->GetRGB().b * 255);
        TextFromNumbers();
        PickerToCell();
    } else if (m && (isNum(eU, eA) || Sender == &Num[eL])) {
        m->SetHSL({Num[eU].Value() * kPi / 180, Num[eA].Value() / 100, Num[eL].Value() / 100});
        Num[eH].SetValue(Num[eU].Value());
        Num[eS].SetValue(m->GetHSV().s * 100);
        Num[eV].SetValue(m->GetHSV().v * 100);
        Num[eR].SetValue(m->GetRGB().r * 255);
        Num[eG].SetValue(m->GetRGB().g * 255);
        Num[eB].SetValue(m->GetRGB().b * 255);
        TextFromNumbers();
        PickerToCell();
    } else if (m && (isNum(eR, eG) || Sender == &Num[eB] || Sender == EditSharp)) {
        if (Sender == EditSharp) {
            // Pads on the left with zeros and cuts to 6 characters: "abc" becomes "000abc", which
            // gives R = 0x00, G = 0x0A and B = 0xBC (188).
            const QString t = EditSharp->text().rightJustified(6, u'0', true);
            for (int i = 0; i < 3; ++i) {
                bool ok = false;
                const int v = t.mid(2 * i, 2).toInt(&ok, 16);
                if (!ok) {
                    // Only a pasted text gets here; the numbers set so far stay.
                    platform::messageBoxes().warning(
                        str(zbStr::S_COLORPICKER_BADHEX).arg(t.mid(2 * i, 2)).toStdString(), nullptr, "");
                    return;
                }
                // eR + i walks R, G and B, which are consecutive in TEntry.
                Num[eR + i].SetValue(float(v));
            }
        }
        m->SetRGB({Num[eR].Value() / 255, Num[eG].Value() / 255, Num[eB].Value() / 255});
        // Radians back to degrees for both hue entries.
        Num[eH].SetValue(m->GetHSV().h * 180 / kPi);
        Num[eS].SetValue(m->GetHSV().s * 100);
        Num[eV].SetValue(m->GetHSV().v * 100);
        Num[eU].SetValue(Num[eH].Value());
        Num[eA].SetValue(m->GetHSL().s * 100);
        Num[eL].SetValue(m->GetHSL().l * 100);
        // The text being typed is left alone; rewriting it would turn "abc" into "000ABC"
        // mid-typing.
        if (Sender != EditSharp) TextFromNumbers();
        PickerToCell();
    }
    // Every branch that gets here repaints the picker.
    FColorPicker->update();
}

void TColorPickerForm::ColorCellMouseDown(TCustomColorCell*, Qt::MouseButton, TPoint Pos)
{
    // Only the upper, initial-colour half reacts; the selected half and the border are ignored.
    if (FColorCell->GetPartFromPoint(Pos) != pccInitialColor) return;
    const TColorPickerValue init = FColorCell->InitialColor();
    // The picker is set only when the initial colour differs from its current value.
    if (ColPicks::IsEqualPickerColor(init, FColorPicker->Value()) != 0) FColorPicker->SetValue(init);
}

bool TColorPickerForm::EditSharpKeyPress(QChar Key) { return isHexDigit(Key) || Key == QChar(8); }

bool TColorPickerForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditSharp && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Returning true swallows the paste shortcut.
        if (k->matches(QKeySequence::Paste)) return true;
        const QString t = k->text();
        // Only characters are filtered: the keys that move the focus or end
        // the dialog (Tab, Enter, Esc) and the editing keys go their usual way.
        switch (k->key()) {
        case Qt::Key_Backspace: case Qt::Key_Delete: case Qt::Key_Tab: case Qt::Key_Backtab:
        case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
            return false;
        default:
            break;
        }
        // Keys with no text, such as the arrows or Home, pass. Any text other than a single hex
        // digit or Backspace is swallowed.
        if (!t.isEmpty() && (t.size() != 1 || !EditSharpKeyPress(t[0]))) return true;
    }
    return TDialogBaseForm::eventFilter(watched, event);
}

namespace ColPicks {

bool executeColorPickerDialog(TColorPickerValue& Value, QWidget* parent)
{
    // The form lives on the stack, so every call builds a fresh dialog and destroys it on return.
    TColorPickerForm form(parent);
    form.SetInitialValue(Value);
    form.SetValue(Value);
    // Any result other than mrOK, closing the window included, leaves Value untouched.
    if (form.exec() != mrOK) return false;
    form.GetValue(Value);
    return true;
}

}  // namespace ColPicks
