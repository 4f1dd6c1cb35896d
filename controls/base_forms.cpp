#include "controls/base_forms.h"

#include <chrono>

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "controls/appearance_ui.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

void applyBaseFormFont(QWidget* form)
{
    QFont font = form->font();
    font.setPixelSize(12);
    Appearance::chooseUIFont(font, Appearance::SHIFTJIS_CHARSET);
    form->setFont(font);
}

QDialogButtonBox* okCancelButtons(QDialog* dlg)
{
    if (auto* base = qobject_cast<TDialogBaseForm*>(dlg)) {
        // A base dialog's own buttons, which keep their handling (OK takes
        // the focus first, Esc follows the dialog mode), laid out in a row.
        auto* box = new QDialogButtonBox(dlg);
        box->addButton(base->ButtonOK, QDialogButtonBox::AcceptRole);
        box->addButton(base->ButtonCancel, QDialogButtonBox::RejectRole);
        return box;
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    box->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8(zbRes::loadStr(zbStr::S_BUTTON_OK)));
    box->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8(zbRes::loadStr(zbStr::S_BUTTON_CANCEL)));
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return box;
}

TBaseForm::TBaseForm(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    applyBaseFormFont(this);
}

// ---- the modal dialog ----

namespace {
// A dialog's frame is fixed while it is shown: it keeps the size it opened
// with (no resizing, no maximising). Hidden, it is let go, so the next
// opening may be laid out anew. A dialog with a size grip stays resizable,
// as does one whose size is fixed already.
class FixedDialogFrame : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
        // Not while it is being destroyed: then it is no dialog any more.
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog) return false;
        if (event->type() == QEvent::Show && !FFixed && !dialog->isSizeGripEnabled() &&
            dialog->minimumSize() != dialog->maximumSize()) {
            FMin = dialog->minimumSize();
            FMax = dialog->maximumSize();
            dialog->setFixedSize(dialog->size());
            FFixed = true;
        } else if (event->type() == QEvent::Hide && FFixed) {
            dialog->setMinimumSize(FMin);
            dialog->setMaximumSize(FMax);
            FFixed = false;
        }
        return false;
    }

private:
    bool FFixed = false;
    QSize FMin, FMax;
};
}  // namespace

TDialogBaseForm::TDialogBaseForm(QWidget* parent) : QDialog(parent)
{
    applyBaseFormFont(this);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    installEventFilter(new FixedDialogFrame(this));
    resize(320, 80);
    ButtonOK = new QPushButton(QString::fromUtf8(zbRes::loadStr(zbStr::S_BUTTON_OK)), this);
    ButtonOK->setGeometry(216, 8, 88, 20);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QString::fromUtf8(zbRes::loadStr(zbStr::S_BUTTON_CANCEL)), this);
    ButtonCancel->setGeometry(216, 40, 88, 20);
    setTabOrder(ButtonOK, ButtonCancel);
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        ButtonOKClick();
        done(mrOK);
    });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    SetDialogMode(dmOKCancel);
}

void TDialogBaseForm::SetDialogMode(TDialogMode mode)
{
    if (mode == FDialogMode) return;
    FDialogMode = mode;
    ButtonCancel->setVisible(mode == dmOKCancel);
}

void TDialogBaseForm::placeButtonsBottomRight()
{
    const int y = height() - 34;
    ButtonCancel->move(width() - 8 - ButtonCancel->width(), y);
    ButtonOK->move(ButtonCancel->x() - 8 - ButtonOK->width(), y);
}

void TDialogBaseForm::ButtonOKClick() { ButtonOK->setFocus(Qt::OtherFocusReason); }

void TDialogBaseForm::reject()
{
    if (FDialogMode == dmOK) {
        ButtonOKClick();
        done(mrOK);
    } else {
        done(mrCancel);
    }
}

void TDialogBaseForm::showEvent(QShowEvent* event)
{
    // Qt centres it over its parent, which may be a small palette at the
    // screen's edge. A position given by a caller (move) is kept.
    const bool placed = testAttribute(Qt::WA_Moved);
    QDialog::showEvent(event);
    if (event->spontaneous() || placed) return;
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect r = frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
    // Not a position of the caller's: the next opening centres again.
    setAttribute(Qt::WA_Moved, false);
}

// ---- the pop-up ----

std::function<uint32_t()> TPopupBaseForm::TickSource = [] {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
};

TPopupBaseForm::TPopupBaseForm(QWidget* parent)
    : TBaseForm(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    resize(200, 80);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

TPopupBaseForm::~TPopupBaseForm()
{
    FDown = false;
    // Freed while open: nothing may keep calling into this form.
    restoreHandlers();
}

namespace {

using Hooks = TPopupBaseForm::Hooks;

// The handlers a pop-up installs. They keep the saved handlers alive, so a
// later pop-up that saved them can still pass events on after this one is gone.
struct MessageThunk {
    std::shared_ptr<Hooks> h;
    void operator()(QObject* r, QEvent* e, bool& handled) const
    {
        if (h->form)
            h->form->ApplicationMessage(r, e, handled);
        else if (h->oldMessage)
            h->oldMessage(r, e, handled);
    }
};
struct ShortCutThunk {
    std::shared_ptr<Hooks> h;
    void operator()(QEvent* e, bool& handled) const
    {
        if (h->form)
            h->form->ApplicationShortCut(e, handled);
        else if (h->oldShortCut)
            h->oldShortCut(e, handled);
    }
};
struct DeactivateThunk {
    std::shared_ptr<Hooks> h;
    void operator()(QObject* sender) const
    {
        if (h->form)
            h->form->ApplicationDeactivate(sender);
        else if (h->oldDeactivate)
            h->oldDeactivate(sender);
    }
};

// A saved handler of a pop-up that is gone is replaced by what it passes on to.
template <class Thunk, class Fn, class Field>
Fn live(Fn fn, Field field)
{
    while (const Thunk* t = fn.template target<Thunk>()) {
        if (t->h->form) break;
        Fn next = (*t->h).*field;
        fn = std::move(next);
    }
    return fn;
}

template <class Thunk, class Fn>
bool isOurs(const Fn& fn, const std::shared_ptr<Hooks>& hooks)
{
    const Thunk* t = fn.template target<Thunk>();
    return t && t->h == hooks;
}

}  // namespace

void TPopupBaseForm::restoreHandlers()
{
    if (!FHooks) return;
    std::shared_ptr<Hooks> hooks = std::move(FHooks);
    hooks->form = nullptr;
    // Put back only what still is ours; where a later handler sits on top, it
    // now passes through this pop-up's saved handlers.
    auto& message = Appearance::applicationOnMessage();
    if (isOurs<MessageThunk>(message, hooks))
        message = live<MessageThunk>(hooks->oldMessage, &Hooks::oldMessage);
    auto& shortCut = Appearance::applicationOnShortCut();
    if (isOurs<ShortCutThunk>(shortCut, hooks))
        shortCut = live<ShortCutThunk>(hooks->oldShortCut, &Hooks::oldShortCut);
    auto& deactivate = Appearance::applicationOnDeactivate();
    if (isOurs<DeactivateThunk>(deactivate, hooks))
        deactivate = live<DeactivateThunk>(hooks->oldDeactivate, &Hooks::oldDeactivate);
}

void TPopupBaseForm::ShowPopUp(int X, int Y, const TRectL* Exclude)
{
    if (FDown) return;
    if (FDragClose) {
        FDragging = true;
        Appearance::cursorPosInControl(nullptr, FLastPos);
        FLastTime = TickSource();
    }
    DoPopupOpen();
    FDown = true;
    FPopupResult = mrNone;

    auto hooks = std::make_shared<Hooks>();
    hooks->form = this;
    hooks->oldMessage = Appearance::applicationOnMessage();
    hooks->oldShortCut = Appearance::applicationOnShortCut();
    hooks->oldDeactivate = Appearance::applicationOnDeactivate();
    FHooks = hooks;
    Appearance::applicationOnMessage() = MessageThunk{hooks};
    Appearance::applicationOnShortCut() = ShortCutThunk{hooks};
    Appearance::applicationOnDeactivate() = DeactivateThunk{hooks};

    LoadSettings();
    TRectL r{X, Y, X + width(), Y + height()};
    TPoint p;
    Appearance::cursorPosInControl(nullptr, p);
    if (Exclude)
        Appearance::placePopupRect(r, p, *Exclude);
    else
        Appearance::fitRectToMonitor(r, p);
    setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    show();
    setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    FPopupResult = mrNone;
}

void TPopupBaseForm::ClosePopUp()
{
    restoreHandlers();
    hide();
    FDown = false;
    DoPopupClose();
}

void TPopupBaseForm::DoPopupOpen()
{
    if (OnPopupOpen) OnPopupOpen(this);
}

void TPopupBaseForm::DoPopupClose()
{
    if (OnPopupClose) OnPopupClose(this);
}

namespace {
// Whether the open menu (or other Qt pop-up) is one of form's own.
bool ownPopupOpen(const QWidget* form)
{
    const QWidget* p = QApplication::activePopupWidget();
    if (!p || p == form) return false;
    for (const QWidget* w = p->parentWidget(); w; w = w->parentWidget())
        if (w == form) return true;
    return false;
}
}  // namespace

void TPopupBaseForm::ApplicationMessage(QObject*, QEvent* event, bool& Handled)
{
    FInModal = QApplication::activeModalWidget() != nullptr;
    if (FInModal || !FDown) return;
    // The form's own menu takes its clicks and keys: a choice made there,
    // even where the menu hangs outside the form, is no click outside.
    if (ownPopupOpen(this)) return;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
            key == Qt::Key_Space) {
            FPopupResult = mrOK;
        } else if (key == Qt::Key_Escape) {
            FPopupResult = mrCancel;
        } else {
            break;
        }
        // A pop-up opened from another one (a slider from a pop-up's edit)
        // keeps the key that closes it: the same key would reach the outer
        // pop-up's hook on its way to the parent and close that one too.
        if (FHooks && live<MessageThunk>(FHooks->oldMessage, &Hooks::oldMessage).target<MessageThunk>())
            Handled = true;
        ClosePopUp();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton && me->button() != Qt::RightButton) break;
        if (!frameGeometry().contains(me->globalPosition().toPoint())) {
            FPopupResult = mrOK;
            ClosePopUp();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
        if (FDragClose && FDragging && uint32_t(TickSource() - FLastTime) >= FDragCloseTime) {
            FPopupResult = mrOK;
            ClosePopUp();
        } else {
            FDragClose = false;
        }
        break;
    }
    default:
        break;
    }
}

void TPopupBaseForm::ApplicationDeactivate(QObject* Sender)
{
    FInModal = QApplication::activeModalWidget() != nullptr;
    if (FInModal) return;
    FPopupResult = mrOK;
    ClosePopUp();
    const Appearance::TNotifyEvent previous = Appearance::applicationOnDeactivate();
    if (previous) previous(Sender);
}

void TPopupBaseForm::ApplicationShortCut(QEvent*, bool& Handled) { Handled = !FInModal; }
