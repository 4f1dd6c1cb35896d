// The controls that show and edit a TNumMngr's value: the number edit box,
// the two shared in-place editors (text and number) that labels borrow while
// the user types, the number labels, and the label with a slider pop-up.
// Every one of them is an associate of its manager, so all controls bound
// to one manager stay in step while any of them changes the value.
#pragma once

#include <functional>
#include <string>
#include <type_traits>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "controls/application_hooks.h"
#include "controls/base_forms.h"
#include "controls/graphic_trackbar.h"
#include "controls/num_mngr.h"

// The value through a printf format with one floating-point argument.
QString formatNumber(const QString& format, float value);

// An edit box whose text is aligned (left, right or centred).
class TCustomEditEx : public QLineEdit {
    Q_OBJECT
public:
    explicit TCustomEditEx(QWidget* parent = nullptr) : QLineEdit(parent) {}
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a) { setAlignment(a); }
};

class TCustomNumEdit : public TCustomEditEx, public TNumAssociate {
    Q_OBJECT
public:
    explicit TCustomNumEdit(QWidget* parent = nullptr);
    ~TCustomNumEdit() override;

    TNumMngr* Associate() const { return FAssociate; }
    void SetAssociate(TNumMngr* m);
    QString FormatString() const { return FFormatString; }
    void SetFormatString(const QString& f);
    void UpdateValues() override;
    void NumMngrDestroyed(TNumMngr* m) override;
    void StepUp(bool tenFold);
    void StepDown(bool tenFold);
    // The focus-leave handling: a text that differs from the shown value is applied.
    virtual void DoExit();

    std::function<void(TCustomNumEdit*)> OnChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void textEditedByUser(const QString& text);
    // After a cut or a paste, by key or by the edit's menu.
    void TextCut();
    void TextPasted();

    QString FFormatString = QStringLiteral("%1.0f");
    TNumMngr* FAssociate = nullptr;
};

class TNumEdit : public TCustomNumEdit {
    Q_OBJECT
public:
    using TCustomNumEdit::TCustomNumEdit;
};

// The shared in-place editors: while one edits it holds the application's
// handlers; Enter, Tab or Space commit (mrOK), Esc cancels (mrCancel), a
// press outside commits and is swallowed, and so does the application
// losing activation. Base is the number edit or the plain edit.
template <class Base>
class TEditCapture : public Base {
public:
    explicit TEditCapture(QWidget* parent = nullptr);
    ~TEditCapture() override;

    int EditResult() const { return FEditResult; }
    bool Editing() const { return FDown; }
    // Starts editing (normally from gaining the focus).
    void DoEnter();
    // Ends editing: the exit handling runs, then the handlers are given back.
    void DoExit();
    void ApplicationMessage(QObject* receiver, QEvent* event, bool& Handled);
    void ApplicationShortCut(QEvent* event, bool& Handled);
    void ApplicationDeactivate(QObject* Sender);

    std::function<void()> OnExit;
    int FEditResult = mrNone;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static constexpr bool kNumber = std::is_base_of_v<TCustomNumEdit, Base>;
    bool FDown = false;
    Appearance::TMessageEvent FOldMessage;
    Appearance::TShortCutEvent FOldShortCut;
    Appearance::TNotifyEvent FOldDeactivate;
};

class TCaptureNumEdit : public TEditCapture<TCustomNumEdit> {
    Q_OBJECT
public:
    using TEditCapture::TEditCapture;
    void DoExit() override { TEditCapture::DoExit(); }
};

class TCaptureEdit : public TEditCapture<TCustomEditEx> {
    Q_OBJECT
public:
    using TEditCapture::TEditCapture;
};

// The shared text editor (made on first use; freed by freeCaptureEdits).
TCaptureEdit* captureEdit();

// A label showing a free text that turns into the shared text editor when pressed.
class TCustomLabelEdit : public QLabel {
    Q_OBJECT
public:
    explicit TCustomLabelEdit(QWidget* parent = nullptr);
    virtual bool GetEditing() const;
    int FMaxLength = 0;  // no limit
    std::function<void(TCustomLabelEdit*)> OnEditEnter, OnEditExit, OnChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void editExit();
};

class TLabelEdit : public TCustomLabelEdit {
    Q_OBJECT
public:
    using TCustomLabelEdit::TCustomLabelEdit;
};

// The one shared number editor (made on first use; freed by freeCaptureEdits).
TCaptureNumEdit* captureNumEdit();
void freeCaptureEdits();

class TCustomNumLabel : public QLabel, public TNumAssociate {
    Q_OBJECT
public:
    explicit TCustomNumLabel(QWidget* parent = nullptr);
    ~TCustomNumLabel() override;
    TNumMngr* Associate() const { return FAssociate; }
    void SetAssociate(TNumMngr* m);
    QString FormatString() const { return FFormatString; }
    void SetFormatString(const QString& f);
    void UpdateValues() override;
    void NumMngrDestroyed(TNumMngr* m) override;

protected:
    QString FFormatString = QStringLiteral("%1.0f");
    TNumMngr* FAssociate = nullptr;
};

class TNumLabel : public TCustomNumLabel {
    Q_OBJECT
public:
    using TCustomNumLabel::TCustomNumLabel;
};

// A number label that turns into the shared number editor when pressed; the
// numbers typed apply at once, Esc puts the old value back everywhere.
class TCustomNumLabelEdit : public TCustomNumLabel {
    Q_OBJECT
public:
    explicit TCustomNumLabelEdit(QWidget* parent = nullptr);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool on);
    virtual bool GetEditing() const;
    int FMaxLength = 16;
    std::function<void(TCustomNumLabelEdit*)> OnEditEnter;
    std::function<void(TCustomNumLabelEdit*)> OnEditExit;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void editExit();

    bool FReadOnly = false;
    float FOldValue = 0;
};

class TNumLabelEdit : public TCustomNumLabelEdit {
    Q_OBJECT
public:
    using TCustomNumLabelEdit::TCustomNumLabelEdit;
};

// ---- the slider pop-up ----

class TTrackPopupForm : public TPopupBaseForm {
    Q_OBJECT
public:
    explicit TTrackPopupForm(QWidget* parent = nullptr);
    void ShowPopUp(int X, int Y, const TRectL* Exclude) override;
    virtual void UpdateValues();
    // Shows a position without writing it back to the manager.
    void SetTrackPosition(float p);
    TGraphicTrackbar* TrackBar() const { return FTrackBar; }

    TNumMngr* FAssociate = nullptr;
    TGraphicTrackbarOrientation FOrientation = gtVertical;
    bool FCenterLine = false;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    TGraphicTrackbar* FTrackBar;
    bool FUpdating = false;
};

enum eNUDStatus { nudInactive, nudNone, nudHot, nudPushed };

// A sunken number field with an arrow at its right end: a press on the
// number edits it in place, a press on the arrow opens the slider pop-up
// (click-opened, or pressed, dragged into the slider and released).
class TCustomNumLabelEditPopup : public QWidget, public TNumAssociate {
    Q_OBJECT
public:
    explicit TCustomNumLabelEditPopup(QWidget* parent = nullptr);
    ~TCustomNumLabelEditPopup() override;

    TNumMngr* Associate() const { return FAssociate; }
    void SetAssociate(TNumMngr* m);
    void UpdateValues() override;
    void NumMngrDestroyed(TNumMngr* m) override;
    eNUDStatus Status() const { return FStatus; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool on);
    bool GetEditing() const;
    QRect LabelRect() const { return FLabelRect; }
    QRect ButtonRect() const { return FButtonRect; }
    TTrackPopupForm* Form() const { return FForm; }
    QString Text() const { return FText; }
    void UpdateStatus();
    QString FormatString() const { return FFormatString; }
    void SetFormatString(const QString& f);

    int FMaxLength = 16;
    TGraphicTrackbarOrientation FOrientation = gtHorizontal;
    bool FCenterLine = false;
    TGraphicTrackbar::TPositionFilterEvent OnInFilter, OnOutFilter;
    std::function<void(TCustomNumLabelEditPopup*)> OnPopupOpen, OnPopupClose, OnEditEnter, OnEditExit;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void openPopup();
    void popupOpen();
    void popupClose();
    void editExit();

    QPointer<TTrackPopupForm> FForm;
    TNumMngr* FAssociate = nullptr;
    QString FFormatString = QStringLiteral("%1.0f");
    float FOldValue = 0;
    eNUDStatus FStatus = nudInactive;
    bool FHover = false;
    bool FReadOnly = false;
    QString FText = QStringLiteral("0");
    QRect FLabelRect, FButtonRect;
};

class TNumLabelEditPopup : public TCustomNumLabelEditPopup {
    Q_OBJECT
public:
    using TCustomNumLabelEditPopup::TCustomNumLabelEditPopup;
};
