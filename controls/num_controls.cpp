/*
 * Implements controls bound to a TNumMngr value: an edit box, a plain and an editable number
 * label, an editable text label, and a label with a drop button that opens a slider pop-up. Each
 * control joins its manager through reassociate, redraws its text from the manager's value in
 * UpdateValues, and drops the link in NumMngrDestroyed. The editable labels share one lazily
 * created capture editor. A label places the editor over itself with beginBorrowedEdit and gets it
 * back in editExit, which runs from the editor's DoExit through OnExit. While an edit is active,
 * the editor swaps in its own application message, shortcut and deactivate handlers, and DoExit
 * puts the previous ones back. The pop-up label stores the value as the slider opens and restores
 * it unless the pop-up closes with OK.
 */
#include "controls/num_controls.h"

#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "controls/appearance_manager.h"
#include "controls/device_pixels.h"
#include "controls/hover.h"

using namespace Appearance;

namespace {

// Reads ColorToRGB's result with red in the lowest byte, green in the next and blue in the third,
// so 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
QColor sysColor(TColor c)
{
    const uint32_t rgb = ColorToRGB(c);
    return QColor(int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16 & 0xFF));
}

constexpr TColor clWindow = TColor(0xFF000000u | COLOR_WINDOW);
constexpr TColor clWindowText = TColor(0xFF000000u | COLOR_WINDOWTEXT);
constexpr TColor clGrayText = TColor(0xFF000000u | COLOR_GRAYTEXT);

// Keys that end an in-place edit with OK in ApplicationMessage; Space counts as a commit just like
// Tab and Enter.
bool isCommitKey(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
           key == Qt::Key_Space;
}

// Only left and right presses, in client or non-client areas, end an edit; a middle press does
// not.
bool isPress(const QEvent* e)
{
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::NonClientAreaMouseButtonPress) return false;
    const auto b = static_cast<const QMouseEvent*>(e)->button();
    return b == Qt::LeftButton || b == Qt::RightButton;
}

// Joins the new manager and leaves the old one.
template <class T>
void reassociate(T* self, TNumMngr*& field, TNumMngr* m)
{
    // Setting the same manager again returns early, so the control is never removed and re-added;
    // a null m only detaches.
    if (field == m) return;
    if (field) field->Remove(self);
    field = m;
    if (m) m->Add(self);
}

// One shared editor of each kind. QPointer becomes null when the widget is deleted, so
// captureNumEdit and captureEdit build a new one after freeCaptureEdits or any other deletion.
QPointer<TCaptureNumEdit> gCaptureNumEdit;
QPointer<TCaptureEdit> gCaptureEdit;

// A label gives the shared number editor back: on OK its text is applied,
// otherwise the value from before the edit returns (undoing what was typed).
void endBorrowedEdit(TNumMngr* mngr, float oldValue)
{
    TCaptureNumEdit* ed = gCaptureNumEdit;
    // If the shared editor is already gone there is nothing to apply or hide.
    if (!ed) return;
    // The restore on a non-OK result is needed because textEditedByUser writes every parseable
    // keystroke to a bound manager, so the value has already moved during typing.
    if (mngr) {
        if (ed->EditResult() == mrOK) {
            // An editor bound to the manager applied its text as it left.
            if (ed->Associate() != mngr) mngr->SetString(nullptr, ed->text().toStdString());
        }
        else
            mngr->SetValue(oldValue);
    }
    // OnExit is cleared so that a later DoExit of the editor cannot call back into this label's
    // editExit.
    ed->OnExit = nullptr;
    // Let go first: the focus leaving as it hides must not commit the text again.
    ed->SetAssociate(nullptr);
    ed->hide();
    // The editor is unparented so it survives the label's parent; the next borrower parents it
    // again.
    ed->setParent(nullptr);
}

// The look of an editable label: window-coloured, text kept off the frame.
void editableLabelLook(QLabel* label)
{
    // Without auto-fill the Window colour set below would not be painted behind the text.
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, sysColor(clWindow));
    label->setPalette(p);
    label->setContentsMargins(3, 2, 3, 0);
}

void drawGrayFrame(QWidget* w)
{
    QPainter p(w);
    // Drawn after the label's own painting, so the frame lies on top of it.
    devicePixels::outline(p, w->rect(), sysColor(clGrayText));
}

// An editable label shows the I-beam while hovered.
void hoverIBeam(QWidget* w, bool entering)
{
    // The cursor only changes when ModCtrls reports a real enter or leave.
    if (entering) {
        if (ModCtrls::hoverEnter(w)) w->setCursor(Qt::IBeamCursor);
    } else if (ModCtrls::hoverLeave(w)) {
        w->unsetCursor();
    }
}

// Shows the shared editor over r of parent and starts editing.
template <class Editor>
void beginBorrowedEdit(Editor* ed, QWidget* parent, const QRect& r, const QString& text)
{
    // Parent and geometry are set before showing, and the text after it. setFocus may already
    // start capture through focusInEvent; the explicit DoEnter then returns early because of its
    // FDown guard, but still starts capture if focus did not arrive.
    ed->setParent(parent);
    ed->setGeometry(r);
    ed->show();
    ed->setText(text);
    ed->setFocus();
    ed->DoEnter();
}

}  // namespace

// The format must take exactly one double.
QString formatNumber(const QString& format, float value)
{
    // The C library's printf writes the locale's decimal separator, the one
    // the parser reads back; Qt's own would always write '.'.
    const QByteArray f = format.toUtf8();
    // A first call with a null buffer measures the output. The second call writes n characters
    // plus the terminator, which resize then drops. For example, "%.1f" with 12.5 gives n = 4, a
    // 5-byte buffer, and "12.5". A length of zero or less yields an empty string.
    const int n = std::snprintf(nullptr, 0, f.constData(), double(value));
    if (n <= 0) return {};
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), f.constData(), double(value));
    out.resize(size_t(n));
    return QString::fromStdString(out);
}

// ---- the number edit box ----

TCustomNumEdit::TCustomNumEdit(QWidget* parent) : TCustomEditEx(parent)
{
    resize(40, height());
    setMaxLength(16);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(QStringLiteral("0"));
    // textEdited fires only for user edits, not for setText, so UpdateValues rewriting the text
    // never feeds back into the manager.
    connect(this, &QLineEdit::textEdited, this, &TCustomNumEdit::textEditedByUser);
}

TCustomNumEdit::~TCustomNumEdit()
{
    // Leaves the manager so that it no longer holds this edit.
    if (FAssociate) FAssociate->Remove(this);
}

void TCustomNumEdit::SetAssociate(TNumMngr* m)
{
    reassociate(this, FAssociate, m);
    // Shows the new manager's value, or "0" when detached.
    UpdateValues();
}

void TCustomNumEdit::SetFormatString(const QString& f)
{
    if (f == FFormatString) return;
    FFormatString = f;
    UpdateValues();
}

void TCustomNumLabel::SetFormatString(const QString& f)
{
    if (f == FFormatString) return;
    FFormatString = f;
    UpdateValues();
}

void TCustomNumLabelEditPopup::SetFormatString(const QString& f)
{
    if (f == FFormatString) return;
    FFormatString = f;
    UpdateValues();
}

void TCustomNumEdit::UpdateValues()
{
    // Without a manager the text is "0" whatever the format.
    setText(FAssociate ? formatNumber(FFormatString, FAssociate->Value()) : QStringLiteral("0"));
}

void TCustomNumEdit::NumMngrDestroyed(TNumMngr* m)
{
    // Notifications about other managers are ignored.
    if (FAssociate != m) return;
    FAssociate = nullptr;
    UpdateValues();
}

void TCustomNumEdit::StepUp(bool tenFold)
{
    if (!FAssociate) return;
    // The shown text is applied first, so a step starts from what the user sees rather than from
    // the last committed value.
    FAssociate->SetString(this, text().toStdString());
    FAssociate->Increment(this, tenFold);
}

void TCustomNumEdit::StepDown(bool tenFold)
{
    if (!FAssociate) return;
    FAssociate->SetString(this, text().toStdString());
    FAssociate->Decrement(this, tenFold);
}

void TCustomNumEdit::textEditedByUser(const QString& t)
{
    if (!FAssociate) return;
    float v = 0;
    // IsSigned decides whether a leading minus parses.
    switch (ModCtrls::parseNumber(t.toStdString(), FAssociate->IsSigned(), v)) {
    case ModCtrls::TParseResult::Empty:
    case ModCtrls::TParseResult::Invalid:  // half typed: only a commit complains
        break;
    case ModCtrls::TParseResult::Number:
        // Clamped also when the manager wraps; the typed text stays as it is.
        v = v > FAssociate->ValueMin() ? v : FAssociate->ValueMin();
        v = v < FAssociate->ValueMax() ? v : FAssociate->ValueMax();
        FAssociate->SetNumber(this, v);
        break;
    case ModCtrls::TParseResult::Overflow:
        // Text too large to parse as a number goes to the manager unchanged, and SetString
        // decides.
        FAssociate->SetString(this, t.toStdString());
        break;
    }
    // Fires on every user edit, including empty or half-typed text.
    if (OnChange) OnChange(this);
}

void TCustomNumEdit::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Up and Down step the value (ten-fold with Shift) and never reach the line edit.
    if (event->key() == Qt::Key_Up) {
        StepUp(shift);
        return;
    }
    if (event->key() == Qt::Key_Down) {
        StepDown(shift);
        return;
    }
    // The base class acts first, so the text has already changed when TextCut or TextPasted runs.
    if (event->matches(QKeySequence::Cut)) {
        TCustomEditEx::keyPressEvent(event);
        TextCut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        TCustomEditEx::keyPressEvent(event);
        TextPasted();
        return;
    }
    const QString t = event->text();
    // Only single printable characters typed without Ctrl or Alt are filtered. Non-ASCII
    // characters become '\0' for numberCharAllowed, and without a manager a minus is allowed.
    if (t.size() == 1 && t[0] >= QChar(' ') && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const char c = t[0].unicode() < 128 ? char(t[0].unicode()) : '\0';
        const bool minusAllowed = FAssociate ? FAssociate->IsSigned() : true;
        if (!ModCtrls::numberCharAllowed(c, minusAllowed)) return;
        const char sep = ModCtrls::decimalSeparator();
        // A second separator is refused unless the selection it replaces holds the existing one:
        // in "1.5" with nothing selected, typing the separator does nothing.
        if (c == sep && text().contains(QChar(sep)) && !selectedText().contains(QChar(sep))) return;
        // A minus only leads the number: typed at the start, or over a
        // selection that starts the text.
        const int at = hasSelectedText() ? selectionStart() : cursorPosition();
        // In "12", a minus typed at position 0 is accepted, but typed at position 1 it is refused.
        if (c == '-' && (at != 0 || (text().contains('-') && !selectedText().contains('-')))) return;
    }
    TCustomEditEx::keyPressEvent(event);
}

// Cutting resets the value to its default; a paste applies the whole text.
void TCustomNumEdit::TextCut()
{
    if (FAssociate) FAssociate->Reset(this);
}

void TCustomNumEdit::TextPasted()
{
    if (FAssociate) FAssociate->SetString(this, text().toStdString());
}

void TCustomNumEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The edit's own menu: its cut and paste act as the keys do. Its items
    // carry no names; their captions are the line edit's own texts.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    const QAction* chosen = menu->exec(event->globalPos());
    // Everything from the tab on (the shortcut text) is cut off before the caption is compared.
    const QString caption = chosen ? chosen->text().section(QLatin1Char('\t'), 0, 0) : QString();
    if (caption.isEmpty()) return;
    if (caption == QLineEdit::tr("Cu&t"))
        TextCut();
    else if (caption == QLineEdit::tr("&Paste"))
        TextPasted();
}

void TCustomNumEdit::DoExit()
{
    // Text that matches the formatted current value is not parsed again, so simply leaving an
    // untouched box cannot round the value.
    if (FAssociate && text() != formatNumber(FFormatString, FAssociate->Value()))
        FAssociate->SetString(this, text().toStdString());
}

void TCustomNumEdit::focusOutEvent(QFocusEvent* event)
{
    // The text is applied before the base class handles focus loss.
    DoExit();
    TCustomEditEx::focusOutEvent(event);
}

void TCustomNumEdit::wheelEvent(QWheelEvent* event)
{
    const int d = event->angleDelta().y();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // The sign alone matters: any positive delta gives one step, whatever its size.
    if (d > 0)
        StepUp(shift);
    else if (d < 0)
        StepDown(shift);
    // Accepted so the wheel never scrolls a parent.
    event->accept();
}

// ---- the shared number editor ----

template <class Base>
TEditCapture<Base>::TEditCapture(QWidget* parent) : Base(parent)
{
    // Stays hidden until a label borrows it.
    this->hide();
}

template <class Base>
TEditCapture<Base>::~TEditCapture()
{
    // A pending text is applied and the application's handlers go back.
    DoExit();
}

template <class Base>
void TEditCapture<Base>::focusInEvent(QFocusEvent* event)
{
    Base::focusInEvent(event);
    // Focus arriving starts the capture.
    DoEnter();
}

template <class Base>
void TEditCapture<Base>::focusOutEvent(QFocusEvent* event)
{
    DoExit();
    Base::focusOutEvent(event);
}

template <class Base>
void TEditCapture<Base>::DoEnter()
{
    // Without this guard, a second entry would save this editor's own hooks as the old ones, and
    // DoExit would then restore them, leaving capture installed.
    if (FDown) return;
    FDown = true;
    // The text editor keeps the previous edit's result until this one ends.
    if constexpr (kNumber) FEditResult = mrNone;
    FOldMessage = applicationOnMessage();
    FOldShortCut = applicationOnShortCut();
    FOldDeactivate = applicationOnDeactivate();
    // A hook that outlives the editor does nothing once the QPointer is null.
    QPointer<TEditCapture> self(this);
    applicationOnMessage() = [self](QObject* r, QEvent* e, bool& h) {
        if (self) self->ApplicationMessage(r, e, h);
    };
    applicationOnShortCut() = [self](QEvent* e, bool& h) {
        if (self) self->ApplicationShortCut(e, h);
    };
    applicationOnDeactivate() = [self](QObject* s) {
        if (self) self->ApplicationDeactivate(s);
    };
}

template <class Base>
void TEditCapture<Base>::DoExit()
{
    // DoExit can be reached from a key, a click, deactivation, focus loss and the destructor; only
    // the first call acts.
    if (!FDown) return;
    FDown = false;
    // The edit box applies changed text while still bound, before OnExit lets the borrower unbind
    // it in endBorrowedEdit.
    if constexpr (kNumber) Base::DoExit();
    if (OnExit) {
        // The borrower may hand the editor to the next one from here.
        const std::function<void()> onExit = OnExit;
        onExit();
    }
    // The handlers saved in DoEnter are restored only after the borrower has run.
    applicationOnMessage() = std::move(FOldMessage);
    applicationOnShortCut() = std::move(FOldShortCut);
    applicationOnDeactivate() = std::move(FOldDeactivate);
    FOldMessage = nullptr;
    FOldShortCut = nullptr;
    FOldDeactivate = nullptr;
}

template <class Base>
void TEditCapture<Base>::ApplicationMessage(QObject*, QEvent* event, bool& Handled)
{
    // The text editor's result is not reset on entry, so this early return applies to the number
    // editor only: once OK or Cancel is set, later messages pass through.
    if (kNumber && (FEditResult == mrOK || FEditResult == mrCancel)) return;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (isCommitKey(key) || key == Qt::Key_Escape) {
            Handled = true;
            // Escape ends with Cancel; Tab, Enter or Space end with OK.
            FEditResult = key == Qt::Key_Escape ? mrCancel : mrOK;
            DoExit();
        }
    } else if (isPress(event)) {
        const QPoint p = this->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        // A press inside the editor's own rectangle goes through to it.
        if (!this->rect().contains(p)) {
            Handled = true;
            FEditResult = mrOK;
            DoExit();
        }
    }
}

template <class Base>
void TEditCapture<Base>::ApplicationShortCut(QEvent* event, bool& Handled)
{
    const auto* key = static_cast<QKeyEvent*>(event);
    // Any key with Ctrl or Alt is marked as handled; all other keys are left unhandled.
    Handled = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
}

template <class Base>
void TEditCapture<Base>::ApplicationDeactivate(QObject* Sender)
{
    // Deactivation commits, then calls the handler installed at that point, which after DoExit is
    // the restored earlier one.
    FEditResult = mrOK;
    DoExit();
    const TNotifyEvent previous = applicationOnDeactivate();
    if (previous) previous(Sender);
}

// The template's members are defined in this file, so both editor kinds are instantiated here.
template class TEditCapture<TCustomNumEdit>;
template class TEditCapture<TCustomEditEx>;

TCaptureNumEdit* captureNumEdit()
{
    // Created without a parent; its constructor hides it.
    if (!gCaptureNumEdit) gCaptureNumEdit = new TCaptureNumEdit();
    return gCaptureNumEdit;
}

TCaptureEdit* captureEdit()
{
    if (!gCaptureEdit) gCaptureEdit = new TCaptureEdit();
    return gCaptureEdit;
}

void freeCaptureEdits()
{
    // Deleting a null pointer does nothing. A live editor's destructor still runs DoExit.
    delete gCaptureNumEdit.data();
    delete gCaptureEdit.data();
}

// ---- the text label editor ----

TCustomLabelEdit::TCustomLabelEdit(QWidget* parent) : QLabel(parent)
{
    editableLabelLook(this);
}

// The state is global: while the shared text editor is shown on any label, no other label starts
// an edit.
bool TCustomLabelEdit::GetEditing() const { return gCaptureEdit && gCaptureEdit->isVisible(); }

void TCustomLabelEdit::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    drawGrayFrame(this);
}

void TCustomLabelEdit::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    hoverIBeam(this, true);
}

void TCustomLabelEdit::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    hoverIBeam(this, false);
}

void TCustomLabelEdit::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    event->accept();
    // Only a left press, accepted by controlAcceptsMouse, starts an edit, and only if the shared
    // editor is not already in use.
    if (event->button() != Qt::LeftButton || !ModCtrls::controlAcceptsMouse(this) || GetEditing()) return;
    TCaptureEdit* ed = captureEdit();
    ed->setFrame(true);
    ed->setFont(font());
    // A length of 0 or less means no limit was given, so 32767 is used.
    ed->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
    ed->OnExit = [this] { editExit(); };
    beginBorrowedEdit(ed, parentWidget(), geometry(), text());
    if (OnEditEnter) OnEditEnter(this);
}

void TCustomLabelEdit::editExit()
{
    TCaptureEdit* ed = captureEdit();
    // OnEditExit runs first. The text and OnChange follow only on OK with changed text.
    if (OnEditExit) OnEditExit(this);
    if (ed->EditResult() == mrOK && ed->text() != text()) {
        setText(ed->text());
        if (OnChange) OnChange(this);
    }
    ed->OnExit = nullptr;
    ed->hide();
    ed->setParent(nullptr);
}

// ---- number labels ----

TCustomNumLabel::TCustomNumLabel(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resize(36, 16);
    setText(QStringLiteral("0"));
}

TCustomNumLabel::~TCustomNumLabel()
{
    if (FAssociate) FAssociate->Remove(this);
}

void TCustomNumLabel::SetAssociate(TNumMngr* m)
{
    reassociate(this, FAssociate, m);
    UpdateValues();
}

void TCustomNumLabel::UpdateValues()
{
    setText(FAssociate ? formatNumber(FFormatString, FAssociate->Value()) : QStringLiteral("0"));
}

void TCustomNumLabel::NumMngrDestroyed(TNumMngr* m)
{
    if (FAssociate != m) return;
    FAssociate = nullptr;
    UpdateValues();
}

TCustomNumLabelEdit::TCustomNumLabelEdit(QWidget* parent) : TCustomNumLabel(parent)
{
    editableLabelLook(this);
}

void TCustomNumLabelEdit::SetReadOnly(bool on)
{
    if (on == FReadOnly) return;
    FReadOnly = on;
    // Events are switched off when becoming read-only, and back on only while the control is
    // enabled.
    if (on || isEnabled()) ModCtrls::setNoStdEvents(this, on);
}

bool TCustomNumLabelEdit::GetEditing() const { return gCaptureNumEdit && gCaptureNumEdit->isVisible(); }

void TCustomNumLabelEdit::paintEvent(QPaintEvent* event)
{
    TCustomNumLabel::paintEvent(event);
    drawGrayFrame(this);
}

void TCustomNumLabelEdit::enterEvent(QEnterEvent* event)
{
    TCustomNumLabel::enterEvent(event);
    hoverIBeam(this, true);
}

void TCustomNumLabelEdit::leaveEvent(QEvent* event)
{
    TCustomNumLabel::leaveEvent(event);
    hoverIBeam(this, false);
}

void TCustomNumLabelEdit::mousePressEvent(QMouseEvent* event)
{
    TCustomNumLabel::mousePressEvent(event);
    event->accept();
    if (event->button() != Qt::LeftButton || !ModCtrls::controlAcceptsMouse(this) || GetEditing()) return;
    TCaptureNumEdit* ed = captureNumEdit();
    // Recorded before binding, so a cancelled edit can restore it; without a manager it is 0.
    FOldValue = FAssociate ? FAssociate->Value() : 0;
    // Bound to this label's manager, so typing moves the value as it goes.
    ed->SetAssociate(FAssociate);
    ed->setFrame(true);
    ed->setFont(font());
    ed->setMaxLength(FMaxLength);
    ed->OnExit = [this] { editExit(); };
    beginBorrowedEdit(ed, parentWidget(), geometry(), text());
    if (OnEditEnter) OnEditEnter(this);
}

void TCustomNumLabelEdit::editExit()
{
    if (OnEditExit) OnEditExit(this);
    endBorrowedEdit(FAssociate, FOldValue);
}

// ---- the slider pop-up ----

TTrackPopupForm::TTrackPopupForm(QWidget* parent) : TPopupBaseForm(parent)
{
    resize(128, 24);
    FDragClose = true;
    FTrackBar = new TGraphicTrackbar(this);
    FTrackBar->OnChange = [this](TGraphicTrackbar*) {
        // FUpdating is set during SetTrackPosition, so showing a value is not written back.
        if (FAssociate && !FUpdating) FAssociate->SetPosition(FTrackBar->GetPosition());
    };
}

void TTrackPopupForm::ShowPopUp(int X, int Y, const TRectL* Exclude)
{
    FTrackBar->SetOrientation(FOrientation);
    FTrackBar->SetCenterLine(FCenterLine);
    switch (FOrientation) {
    case gtHorizontal:
        FTrackBar->setGeometry(2, 4, 109, 14);
        break;
    case gtVertical: {
        FTrackBar->setGeometry(2, 2, 14, 109);
        float p = FAssociate ? FAssociate->GetPosition() : 0;
        if (FTrackBar->OnInFilter) FTrackBar->OnInFilter(FTrackBar, p);
        // Shifts the form so the thumb sits at the pointer. After OnInFilter, p = 1 moves up 8
        // pixels, p = 0.5 moves up trunc(51.5) + 8 = 59, and p = 0 moves up 110.
        Y -= int(std::trunc((1 - p) * 102 + 0.5f)) + 8;
        break;
    }
    default:
        FTrackBar->setGeometry(2, 2, 32, 32);
        break;
    }
    // The form is 10 pixels larger than the bar each way, so a horizontal form is 119 x 24.
    resize(FTrackBar->width() + 10, FTrackBar->height() + 10);
    TPopupBaseForm::ShowPopUp(X, Y, Exclude);
    // When opened by a drag, the bar takes the mouse, and any move at or below its top edge marks
    // it down so the drag carries on in it.
    if (FDragging) {
        FTrackBar->grabMouse();
        FTrackBar->OnMouseMove = [this](TGraphicTrackbar* bar, QMouseEvent* e) {
            if (FDragging && FDragClose && e->position().y() >= 0) bar->SetDown(true);
        };
    }
    if (FOrientation != gtVertical) UpdateValues();
}

void TTrackPopupForm::UpdateValues()
{
    if (!FAssociate) return;
    const TNumMngr& m = *FAssociate;
    // A wrapping manager uses its wrap range.
    float lo = m.WrapAround() ? m.WrapMin() : m.ValueMin();
    float hi = m.WrapAround() ? m.WrapMax() : m.ValueMax();
    // The bar is left as it is when the span is empty or inverted, or when a used centre sits on
    // or beyond either end, e.g. ValueMin 0 and ValueMax 0.
    if (hi - lo <= 0) return;
    if (!m.WrapAround() && m.UseCenter && (m.ValueCenter() - lo <= 0 || hi - m.ValueCenter() <= 0)) return;
    SetTrackPosition(m.GetPosition());
}

void TTrackPopupForm::SetTrackPosition(float p)
{
    // Showing the value must not write it back (the round trip would bend it).
    FUpdating = true;
    FTrackBar->SetPosition(p);
    FUpdating = false;
}

void TTrackPopupForm::hideEvent(QHideEvent* event)
{
    // Releases the grab, so a hidden bar no longer holds the mouse.
    if (QWidget::mouseGrabber() == FTrackBar) FTrackBar->releaseMouse();
    TPopupBaseForm::hideEvent(event);
}

TCustomNumLabelEditPopup::TCustomNumLabelEditPopup(QWidget* parent) : QWidget(parent)
{
    resize(60, 20);
}

TCustomNumLabelEditPopup::~TCustomNumLabelEditPopup()
{
    if (FForm) {
        // Ended as not confirmed: the value reverts, and the pop-up goes now.
        TTrackPopupForm* form = FForm;
        form->ClosePopUp();
        delete form;
    }
    // The shared editor is ended only if it sits over this control's label: same parent, and
    // geometry equal to the label rectangle as placed in mousePressEvent.
    if (gCaptureNumEdit && gCaptureNumEdit->isVisible() && gCaptureNumEdit->parentWidget() == parentWidget() &&
        gCaptureNumEdit->geometry() == FLabelRect.translated(pos()))
        gCaptureNumEdit->DoExit();
    if (FAssociate) FAssociate->Remove(this);
}

void TCustomNumLabelEditPopup::SetAssociate(TNumMngr* m)
{
    reassociate(this, FAssociate, m);
    UpdateValues();
}

void TCustomNumLabelEditPopup::NumMngrDestroyed(TNumMngr* m)
{
    if (FAssociate != m) return;
    FAssociate = nullptr;
    UpdateValues();
}

void TCustomNumLabelEditPopup::UpdateValues()
{
    UpdateStatus();
    FText = formatNumber(FFormatString, FAssociate ? FAssociate->Value() : 0.0f);
    update();
}

void TCustomNumLabelEditPopup::UpdateStatus()
{
    // Precedence: inactive, then pushed while the pop-up exists, then hot, else none.
    eNUDStatus s = nudNone;
    if (!FAssociate || !isEnabled())
        s = nudInactive;
    else if (FForm)
        s = nudPushed;
    else if (FHover)
        s = nudHot;
    if (s == FStatus) return;
    FStatus = s;
    update();
}

void TCustomNumLabelEditPopup::SetReadOnly(bool on)
{
    if (on == FReadOnly) return;
    FReadOnly = on;
    if (on || isEnabled()) ModCtrls::setNoStdEvents(this, on);
    if (on) FHover = false;
    UpdateStatus();
}

bool TCustomNumLabelEditPopup::GetEditing() const
{
    return FForm || (gCaptureNumEdit && gCaptureNumEdit->isVisible());
}

void TCustomNumLabelEditPopup::resizeEvent(QResizeEvent*)
{
    const int W = width(), H = height();
    // With W = 60 and H = 20, the label is (2, 2, 40, 16) and the square button is (42, 2, 16,
    // 16).
    FLabelRect = QRect(2, 2, W - H, H - 4);
    FButtonRect = QRect(W - H + 2, 2, H - 4, H - 4);
}

void TCustomNumLabelEditPopup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The arrow part.
    TColor a = clWindow, b = clWindow;
    QColor arrow = sysColor(isEnabled() ? clWindowText : clGrayText);
    switch (FStatus) {
    case nudInactive:
        arrow = sysColor(clGrayText);
        break;
    case nudNone:
        break;
    case nudHot:
        a = clBtnHighlight;
        b = clBtnShadow;
        arrow = sysColor(clWindowText);
        break;
    case nudPushed:
        a = clBtnShadow;
        b = clBtnHighlight;
        arrow = sysColor(clWindowText);
        break;
    }
    p.fillRect(FButtonRect.adjusted(1, 1, -1, -1), sysColor(clBtnFace));
    const TRectL br{FButtonRect.left(), FButtonRect.top(), FButtonRect.right() + 1, FButtonRect.bottom() + 1};
    drawFrame3D(p, br, a, b, clNone);
    // For the button (42, 2, 16, 16), cx = (42 + 58) / 2 = 50 and cy = 10. Columns 5, 3 and 1
    // pixels tall form an arrow pointing right.
    const int cx = (FButtonRect.left() + FButtonRect.right() + 1) / 2;
    const int cy = (FButtonRect.top() + FButtonRect.bottom() + 1) / 2;
    p.fillRect(cx - 1, cy - 2, 1, 5, arrow);
    p.fillRect(cx, cy - 1, 1, 3, arrow);
    p.fillRect(cx + 1, cy, 1, 1, arrow);
    // The frames and the number.
    const TRectL all{0, 0, width(), height()};
    // The outer ring looks sunken only while hovered; the inner ring is always flat.
    if (FHover)
        drawFrame3D(p, all, clBtnShadow, clBtnHighlight, clNone);
    else
        drawFrame3D(p, all, clBtnFace, clBtnFace, clNone);
    drawFrame3D(p, {1, 1, width() - 1, height() - 1}, clBtnFace, clBtnFace, clNone);
    p.fillRect(FLabelRect, sysColor(clWindow));
    p.setPen(sysColor(isEnabled() ? clWindowText : clGrayText));
    p.setFont(font());
    p.drawText(FLabelRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, FText);
}

void TCustomNumLabelEditPopup::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // The state changes only on a hover that ModCtrls reports.
    if (!ModCtrls::hoverEnter(this)) return;
    FHover = true;
    UpdateStatus();
    update();
}

void TCustomNumLabelEditPopup::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!ModCtrls::hoverLeave(this)) return;
    FHover = false;
    UpdateStatus();
    update();
}

void TCustomNumLabelEditPopup::changeEvent(QEvent* event)
{
    // Disabling or enabling can switch the state to or from inactive.
    if (event->type() == QEvent::EnabledChange) UpdateStatus();
    QWidget::changeEvent(event);
}

void TCustomNumLabelEditPopup::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    event->accept();
    if (event->button() != Qt::LeftButton || !ModCtrls::controlAcceptsMouse(this) || GetEditing()) return;
    const QPoint at = event->position().toPoint();
    // A press on the button opens the slider, given a manager and a parent. A press on the label
    // borrows the editor, and a press anywhere else does nothing.
    if (FButtonRect.contains(at)) {
        if (FAssociate && parentWidget()) openPopup();
        return;
    }
    if (!FLabelRect.contains(at) || !FAssociate) return;
    TCaptureNumEdit* ed = captureNumEdit();
    FOldValue = FAssociate->Value();
    ed->SetAssociate(FAssociate);
    ed->setFrame(false);
    ed->setFont(font());
    ed->SetFormatString(FFormatString);
    ed->setMaxLength(FMaxLength);
    ed->OnExit = [this] { editExit(); };
    // The label rectangle moved by pos() is in parent coordinates, the same rectangle the
    // destructor compares.
    beginBorrowedEdit(ed, parentWidget(), FLabelRect.translated(pos()), FText);
    if (OnEditEnter) OnEditEnter(this);
}

void TCustomNumLabelEditPopup::editExit()
{
    if (OnEditExit) OnEditExit(this);
    endBorrowedEdit(FAssociate, FOldValue);
}

void TCustomNumLabelEditPopup::openPopup()
{
    auto* form = new TTrackPopupForm();
    // While FForm is set, the control counts as pushed and editing.
    FForm = form;
    form->FAssociate = FAssociate;
    form->FOrientation = FOrientation;
    form->FCenterLine = FCenterLine;
    form->TrackBar()->OnInFilter = OnInFilter;
    form->TrackBar()->OnOutFilter = OnOutFilter;
    form->OnPopupOpen = [this](TPopupBaseForm*) { popupOpen(); };
    form->OnPopupClose = [this](TPopupBaseForm*) { popupClose(); };
    const int W = width(), H = height();
    QPoint anchor;
    TRectL exclude{};
    const TRectL* ex = nullptr;
    if (FOrientation == gtVertical) {
        // A vertical slider opens at the button's left edge (60 - 18 = 42 for 60 x 20) at the
        // pointer's height, with no exclusion. Other orientations open below the control and keep
        // clear of its rectangle.
        anchor = mapToGlobal(QPoint(W - (H - 2), mapFromGlobal(QCursor::pos()).y()));
    } else {
        anchor = mapToGlobal(QPoint(0, H));
        const QPoint tl = mapToGlobal(QPoint(0, 0));
        exclude = {tl.x(), tl.y(), tl.x() + W, tl.y() + H};
        ex = &exclude;
    }
    form->ShowPopUp(anchor.x(), anchor.y(), ex);
    UpdateStatus();
}

void TCustomNumLabelEditPopup::popupOpen()
{
    // Stores the value to restore on a non-OK close and moves the bar to the current position.
    FOldValue = FAssociate ? FAssociate->Value() : 0;
    if (FForm && FAssociate) FForm->SetTrackPosition(FAssociate->GetPosition());
    if (OnPopupOpen) OnPopupOpen(this);
}

void TCustomNumLabelEditPopup::popupClose()
{
    TTrackPopupForm* form = FForm;
    if (!form) return;
    // Any result other than OK restores the stored value.
    if (form->PopupResult() != mrOK && FAssociate) FAssociate->SetValue(FOldValue);
    if (OnPopupClose) OnPopupClose(this);
    form->OnPopupOpen = nullptr;
    form->OnPopupClose = nullptr;
    // Freed later: the event that closed it may still be on its way to it.
    form->deleteLater();
    FForm = nullptr;
    // Hover is recomputed from the cursor, since the pointer may have moved while the pop-up was
    // open.
    FHover = rect().contains(mapFromGlobal(QCursor::pos()));
    UpdateStatus();
}
