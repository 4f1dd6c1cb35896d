// The three base windows: every form takes the interface font; the modal
// dialog has an OK and a Cancel button; the pop-up is a caption-less,
// top-most panel that opens beside an anchor and closes itself on Enter,
// Tab, Space, an outside press, the end of a drag or the application losing
// activation (all OK) or on Esc (Cancel). While open it borrows the
// application's message, short-cut and deactivate handlers and gives them
// back when it closes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QDialog>
#include <QWidget>

#include "controls/application_hooks.h"
#include "raster/geometry.h"

class QDialogButtonBox;
class QPushButton;

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOK = 1;
constexpr int mrCancel = 2;

// The interface font for a form (Shift-JIS, the first installed family).
void applyBaseFormFont(QWidget* form);

// OK and Cancel of a plain Qt dialog, captioned from the string table (Qt's
// own captions are English) and bound to accept and reject.
QDialogButtonBox* okCancelButtons(QDialog* dlg);

class TBaseForm : public QWidget {
    Q_OBJECT
public:
    explicit TBaseForm(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
};

enum TDialogMode : int { dmOK, dmOKCancel };

class TDialogBaseForm : public QDialog {
    Q_OBJECT
public:
    explicit TDialogBaseForm(QWidget* parent = nullptr);

    TDialogMode DialogMode() const { return FDialogMode; }
    void SetDialogMode(TDialogMode mode);
    // Moves the focus to OK first, so that a field that has it commits its
    // text before the dialog closes; subclass OK handlers call it first.
    virtual void ButtonOKClick();
    // OK and Cancel side by side in the bottom right corner, whole.
    void placeButtonsBottomRight();

    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

    // Esc: Cancel, or OK in dmOK.
    void reject() override;

protected:
    // Opens centred on the screen unless it was placed on purpose.
    void showEvent(QShowEvent* event) override;

private:
    TDialogMode FDialogMode = TDialogMode(-1);
};

class TPopupBaseForm : public TBaseForm {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TPopupBaseForm* Sender)>;
    // The millisecond tick; replaceable so that drag timing can be tested.
    static std::function<uint32_t()> TickSource;

    explicit TPopupBaseForm(QWidget* parent = nullptr);
    ~TPopupBaseForm() override;

    // Opens at screen point X, Y, kept clear of Exclude when given; nothing
    // when already open.
    virtual void ShowPopUp(int X, int Y, const TRectL* Exclude);
    virtual void LoadSettings() {}
    virtual void SaveSettings() {}
    virtual void ClosePopUp();
    virtual void DoPopupOpen();
    virtual void DoPopupClose();
    virtual void ApplicationDeactivate(QObject* Sender);
    virtual void ApplicationMessage(QObject* receiver, QEvent* event, bool& Handled);
    virtual void ApplicationShortCut(QEvent* event, bool& Handled);

    int PopupResult() const { return FPopupResult; }
    bool IsOpen() const { return FDown; }

    TNotifyEvent OnPopupOpen;
    TNotifyEvent OnPopupClose;

    bool FInModal = false;
    int FPopupResult = mrNone;
    bool FDown = false;
    bool FDragClose = false;
    bool FDragging = false;
    uint32_t FDragCloseTime = 1000;
    TPoint FLastPos{0, 0};
    uint32_t FLastTime = 0xFFFFFFFFu;

    // Shared with the installed handlers: a handler that outlives the form
    // (kept by a pop-up opened later) passes on to the handlers saved here.
    struct Hooks {
        TPopupBaseForm* form = nullptr;
        Appearance::TMessageEvent oldMessage;
        Appearance::TShortCutEvent oldShortCut;
        Appearance::TNotifyEvent oldDeactivate;
    };

private:
    void restoreHandlers();
    std::shared_ptr<Hooks> FHooks;
};
