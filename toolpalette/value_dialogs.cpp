/*
 * Builds and runs the navigator-size and log-count dialogs. TFormForce lays out two rows, each
 * with a caption, a numeric edit bound to a value model, a unit label and a slider, and
 * ValueChange keeps each model and its slider in step. TFormLogCount reuses TFormValue's single
 * row with its own captions and range. Each exec routine seeds the models from the caller's value,
 * runs the dialog through its replaceable runModal hook, and writes rounded values back only on
 * mrOK.
 */
#include "toolpalette/value_dialogs.h"

#include <cmath>

#include <QLabel>
#include <QPushButton>

#include "controls/graphic_trackbar.h"
#include "controls/num_controls.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// Halves up, as the dialogs hand their values back.
int roundHalfUp(float v) { return int(std::floor(v + 0.5f)); }

}  // namespace

TFormForce::TFormForce(QWidget* parent) : TDialogBaseForm(parent)
{
    setWindowTitle(str(zbStr::S_FORCE_CAPTION));
    resize(300, 118);
    // Builds one row at vertical offset y, with rows 30 px apart. The model starts at 16 with the
    // range 16 .. 256. The slider takes the model's position once here; after that, ValueChange
    // keeps the two in step.
    auto row = [this](TNumMngr& num, int captionId, int y, QLabel*& caption, TNumEdit*& edit, QLabel*& unit,
                      TGraphicTrackbar*& track) {
        num.SetValues(nullptr, 16, 16, 256);
        num.SetValueDefault(16);
        caption = new QLabel(str(captionId), this);
        caption->setGeometry(8, y + 2, 56, 20);
        edit = new TNumEdit(this);
        edit->setGeometry(64, y, 48, 22);
        edit->SetFormatString(QStringLiteral("%1.0f"));
        edit->SetAlignment(Qt::AlignRight);
        edit->SetAssociate(&num);
        caption->setBuddy(edit);
        unit = new QLabel(str(zbStr::S_FORCE_PX), this);
        unit->setGeometry(116, y + 2, 20, 20);
        track = new TGraphicTrackbar(this);
        track->setGeometry(140, y + 1, 152, 20);
        track->SetPosition(num.GetPosition());
    };
    row(NumWidth, zbStr::S_FORCE_WIDTH, 8, StaticWidth, EdtWidth, StaticWidthUnit, TrkWidth);
    row(NumHeight, zbStr::S_FORCE_HEIGHT, 38, StaticHeight, EdtHeight, StaticHeightUnit, TrkHeight);
    // The callbacks are wired only after both rows exist, so every pointer ValueChange compares
    // against is already set.
    NumWidth.OnChange = [this](TNumMngr* s) { ValueChange(s); };
    NumHeight.OnChange = [this](TNumMngr* s) { ValueChange(s); };
    TrkWidth->OnChange = [this](TGraphicTrackbar* s) { ValueChange(s); };
    TrkHeight->OnChange = [this](TGraphicTrackbar* s) { ValueChange(s); };
    placeButtonsBottomRight();
}

TFormForce::~TFormForce()
{
    // The callbacks and edit associations are cleared before the members are destroyed, so no late
    // change can call back into a form that is being torn down.
    NumWidth.OnChange = NumHeight.OnChange = nullptr;
    TrkWidth->OnChange = TrkHeight->OnChange = nullptr;
    EdtWidth->SetAssociate(nullptr);
    EdtHeight->SetAssociate(nullptr);
}

void TFormForce::ValueChange(const void* Sender)
{
    // Moving a slider fires its OnChange, which would set the model and bounce back again; this
    // flag drops that echo.
    if (FChanging) return;
    FChanging = true;
    if (Sender == &NumWidth) TrkWidth->SetPosition(NumWidth.GetPosition());
    else if (Sender == &NumHeight) TrkHeight->SetPosition(NumHeight.GetPosition());
    else if (Sender == TrkWidth) NumWidth.SetPosition(TrkWidth->GetPosition());
    else if (Sender == TrkHeight) NumHeight.SetPosition(TrkHeight->GetPosition());
    FChanging = false;
}

TFormLogCount::TFormLogCount(QWidget* parent) : TFormValue(parent)
{
    setWindowTitle(str(zbStr::S_LOGCOUNT_CAPTION));
    StaticValue->setText(str(zbStr::S_LOGCOUNT_LABEL));
    StaticValueUnit->setText(str(zbStr::S_LOGCOUNT_UNIT));
    EdtValue->SetFormatString(QStringLiteral("%1.0f"));
    NumValue.SetValues(nullptr, 10, 0, 50);
    NumValue.SetValueDefault(10);
    NumValue.SetValueCenter(25);
    NumValue.SetWraps(nullptr, false, 0, 50);
    TrackValue->SetPosition(NumValue.GetPosition());
}

namespace DlgForce {

std::function<int(TFormForce&)> runModal = [](TFormForce& f) { return f.exec(); };

bool execForceSize(QSize& size, QWidget* parent)
{
    TFormForce f(parent);
    f.NumWidth.SetValue(float(size.width()));
    f.NumHeight.SetValue(float(size.height()));
    // An empty hook counts as a cancel, and size is left untouched.
    if (!runModal || runModal(f) != mrOK) return false;
    // Rounds half up, so a width of 100.5 becomes 101.
    size = QSize(roundHalfUp(f.NumWidth.Value()), roundHalfUp(f.NumHeight.Value()));
    return true;
}

}  // namespace DlgForce

namespace DlgLogCount {

std::function<int(TFormLogCount&)> runModal = [](TFormLogCount& f) { return f.exec(); };

bool execLogCount(int& count, QWidget* parent)
{
    TFormLogCount f(parent);
    f.NumValue.SetValues(nullptr, float(count), 0, 50);
    // The slider is set again from the reseeded model, just as the constructor does after its own
    // SetValues.
    f.TrackValue->SetPosition(f.NumValue.GetPosition());
    if (!runModal || runModal(f) != mrOK) return false;
    // A count of 12.5 comes back as 13; on cancel, count keeps its old value.
    count = roundHalfUp(f.NumValue.Value());
    return true;
}

}  // namespace DlgLogCount
