// The two small value dialogs the palette's tab menus open: the navigator's
// largest size (width and height, each with a slider) and the number of
// lines the event log shows. Each open routine fills its value only when the
// dialog closed with OK.
#pragma once

#include <functional>

#include <QSize>

#include "controls/base_forms.h"
#include "controls/num_mngr.h"
#include "toolpalette/preset_editor.h"

class QLabel;
class TGraphicTrackbar;
class TNumEdit;

class TFormForce : public TDialogBaseForm {
    Q_OBJECT
public:
    explicit TFormForce(QWidget* parent = nullptr);
    ~TFormForce() override;
    // Each value model and its slider follow one another.
    void ValueChange(const void* Sender);

    TNumMngr NumWidth, NumHeight;
    QLabel *StaticWidth, *StaticHeight, *StaticWidthUnit, *StaticHeightUnit;
    TNumEdit *EdtWidth, *EdtHeight;
    TGraphicTrackbar *TrkWidth, *TrkHeight;

private:
    bool FChanging = false;
};

class TFormLogCount : public TFormValue {
    Q_OBJECT
public:
    explicit TFormLogCount(QWidget* parent = nullptr);
};

namespace DlgForce {
// Asks for the navigator's largest size (16 .. 256 each way); on OK size
// takes the values rounded.
bool execForceSize(QSize& size, QWidget* parent = nullptr);
// The dialog runs through this; tests answer without a click.
extern std::function<int(TFormForce&)> runModal;
}  // namespace DlgForce

namespace DlgLogCount {
// Asks for the log's line count (0 .. 50); on OK count takes it rounded.
bool execLogCount(int& count, QWidget* parent = nullptr);
extern std::function<int(TFormLogCount&)> runModal;
}  // namespace DlgLogCount
