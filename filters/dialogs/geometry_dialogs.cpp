/*
 * Builds the rotate, scale, polar coordinates, wave and twirl dialogs on the TFormFilter protocol.
 * Each constructor lays out its controls and ranges, and InitControls loads values and preview
 * state from the filter's last(). ControlChanged keeps linked controls in step and answers how
 * soon to preview, and ReadParam packs the controls into the filter's record. ButtonOKClick runs
 * the base handler and then saves values back into last(). Each unit's executeDialog runs
 * fltWin::executeDialog with its own form.
 */
#include "filters/dialogs/geometry_dialogs.h"

#include <cmath>
#include <numbers>

#include "document/layer_data.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {


// Rounds through FilterUtil4's half-away rounding and narrows the result to int32_t for the record
// fields.
int32_t roundHalfAway(float v) { return int32_t(FilterUtil4::roundHalfAway(v)); }

// A round track bar (clockwise) of side s.
void makeRound(fltWin::SNumRow& r, int s)
{
    // The clockwise orientation makes the bar a dial; it is resized square in place.
    r.track->SetOrientation(gtClockWise);
    r.track->resize(s, s);
}

}  // namespace

namespace fltWin {

// False for a null core or a core without layer data.
bool layerProtected(const CFlt4Core* core) { return core && core->FLayerData && core->FLayerData->maskProtected; }

void placeRow(SNumRow& r, int y, int labelX, int editX, int editW, int trackX, int trackW, int unitX)
{
    // The label spans from labelX to 4 pixels before the edit. Labels sit 3 pixels lower than the
    // 20-pixel edit, and the 12-pixel track 4 lower; a missing label or unit is skipped.
    if (r.label) r.label->setGeometry(labelX, y + 3, editX - labelX - 4, 16);
    r.edit->setGeometry(editX, y, editW, 20);
    if (r.unit) r.unit->setGeometry(unitX, y + 3, 24, 16);
    if (trackW > 0) r.track->setGeometry(trackX, y + 4, trackW, 12);
}

}  // namespace fltWin

using fltWin::placeRow;
using fltWin::str;

// ---- rotate

TFormRotate4::TFormRotate4(QWidget* parent) : TFormFilter(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_ROTATE));
    setFixedSize(300, 100);
    makeRow(A, zbStr::S_FLTDLG_ROTATE_ANGLE, zbStr::S_FLTDLG_DEGREE, QStringLiteral("%.6g"));
    A.label->setGeometry(16, 27, 46, 16);
    makeRound(A, 40);
    A.track->move(64, 14);
    A.edit->setGeometry(112, 24, 56, 20);
    A.unit->setGeometry(172, 27, 16, 16);
    // Values run from -999 to 999, with wrapping set over -180 to 180.
    A.num.SetValues(nullptr, 0, -999, 999);
    A.num.SetWraps(nullptr, true, -180, 180);
    A.num.SetValueDefault(0);
    CheckBoxPreview->setGeometry(16, 73, 120, 20);
    ButtonOK->move(196, 8);
    ButtonCancel->move(196, 40);
    // Reset goes through ValueChange with the button as Sender, so it passes the same guard and
    // record rebuild as a value change.
    ButtonR = fltWin::make<QPushButton>(this, zbStr::S_FLTDLG_RESET, 196, 72, 88, 20);
    connect(ButtonR, &QPushButton::clicked, this, [this] { ValueChange(ButtonR); });
    setTabOrder(A.edit, CheckBoxPreview);
    setTabOrder(CheckBoxPreview, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);
    setTabOrder(ButtonCancel, ButtonR);
}

void TFormRotate4::InitControls()
{
    // Always opens at 0 degrees: the last angle is not offered.
    A.num.SetValue(0);
    // Set on the model only, so the dial is moved by hand.
    A.trackFollows();
    CheckBoxPreview->setChecked(Rotate4::last().preview);
}

int TFormRotate4::ControlChanged(const void* Sender)
{
    // Angle changes preview once settled; Reset returns the model to its default, 0, and previews
    // at once.
    if (const int r = fltWin::followRows({&A}, Sender)) return r;
    if (Sender == ButtonR) {
        A.num.Reset(nullptr);
        A.trackFollows();
        return 1;
    }
    return 0;
}

void TFormRotate4::ReadParam()
{
    // The record is cleared before each fill. The angle is stored with the opposite sign of the
    // shown value, b0 carries the layer's protection flag, and b1 is always 1.
    fltObj::initFltObj2(FCurParam);
    FCurParam.data0._float = -A.num.Value();
    FCurParam.data1.b0 = fltWin::layerProtected(FltMngr);
    FCurParam.data1.b1 = 1;
}

void TFormRotate4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    // Saves the record's negated angle, though InitControls opens at 0 regardless.
    Rotate4::last().angle = FCurParam.data0._float;
    Rotate4::last().preview = CheckBoxPreview->isChecked();
}

// ---- scale

TFormScale4::TFormScale4(QWidget* parent) : TFormFilter(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_SCALE));
    setFixedSize(344, 144);
    const QString px = QStringLiteral("%1.0f"), pct = QStringLiteral("%.6g");
    // Pixel rows get a whole-pixel format and per-cent rows %.6g; the per-cent rows have no
    // caption.
    makeRow(W, zbStr::S_FLTDLG_SCALE_W, zbStr::S_FLTDLG_PX, px);
    makeRow(WS, 0, zbStr::S_FLTDLG_PERCENT, pct);
    makeRow(H, zbStr::S_FLTDLG_SCALE_H, zbStr::S_FLTDLG_PX, px);
    makeRow(HS, 0, zbStr::S_FLTDLG_PERCENT, pct);
    // Only the per-cent rows have a track bar.
    delete W.track;
    W.track = nullptr;
    delete H.track;
    H.track = nullptr;
    W.label->setGeometry(17, 11, 62, 16);
    W.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    H.label->setGeometry(15, 51, 64, 16);
    H.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    W.edit->setGeometry(84, 8, 48, 20);
    H.edit->setGeometry(84, 48, 48, 20);
    W.unit->setGeometry(136, 11, 20, 16);
    H.unit->setGeometry(136, 51, 20, 16);
    WS.edit->setGeometry(160, 8, 48, 20);
    HS.edit->setGeometry(160, 48, 48, 20);
    WS.unit->setGeometry(212, 11, 16, 16);
    HS.unit->setGeometry(212, 51, 16, 16);
    // Each per-cent bar runs under its pair of edits.
    WS.track->setGeometry(18, 32, 209, 12);
    HS.track->setGeometry(18, 72, 209, 12);
    // The per-cent rows centre on 100 % and run from 0 to 1600 %; InitControls lowers their
    // maximum to suit the selection.
    for (fltWin::SNumRow* r : {&WS, &HS}) {
        r->track->SetCenterLine(true);
        r->num.UseCenter = true;
        r->num.SetValueCenter(100);
        r->num.SetValues(nullptr, 100, 0, 1600);
        r->num.SetValueDefault(100);
    }
    // Pixel ranges are placeholders until InitControls knows the selection size.
    for (fltWin::SNumRow* r : {&W, &H}) r->num.SetValues(nullptr, 0, 0, 10000);
    ChkH = fltWin::make<QCheckBox>(this, zbStr::S_FLTDLG_SCALE_FLIP_H, 16, 92, 96, 20);
    ChkV = fltWin::make<QCheckBox>(this, zbStr::S_FLTDLG_SCALE_FLIP_V, 128, 92, 96, 20);
    CheckBoxPreview->setGeometry(240, 104, 88, 20);
    ChkC = fltWin::make<QCheckBox>(this, zbStr::S_FLTDLG_SCALE_KEEP, 16, 116, 208, 20);
    ButtonR = fltWin::make<QPushButton>(this, zbStr::S_FLTDLG_RESET, 240, 72, 88, 20);
    connect(ChkH, &QCheckBox::clicked, this, [this] { ValueChange(ChkH); });
    connect(ChkV, &QCheckBox::clicked, this, [this] { ValueChange(ChkV); });
    connect(ChkC, &QCheckBox::clicked, this, [this] { ValueChange(ChkC); });
    connect(ButtonR, &QPushButton::clicked, this, [this] { ValueChange(ButtonR); });
    QWidget* order[] = {W.edit, WS.edit, H.edit, HS.edit, ChkH, ChkV, ChkC, ButtonOK, ButtonCancel, ButtonR,
                        CheckBoxPreview};
    // Chains the tab order in the array's order.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TFormScale4::InitControls()
{
    // FW and FH are the mask rect's size, which both per-cent rows treat as 100 %. A pixel maximum
    // is 16 times that, capped at 10000, and the per-cent maximum follows it, clamped to
    // 100..1600. Example: 1000 wide gives 10000 px and 1000 %; 200 wide gives 3200 px and 1600 %.
    const sRect& r = FltMngr->FMaskRect;
    FW = float(r.x1 - r.x0);
    FH = float(r.y1 - r.y0);
    W.num.SetValues(nullptr, FW, 0, std::min(FW * 1600 / 100, 10000.0f));
    H.num.SetValues(nullptr, FH, 0, std::min(FH * 1600 / 100, 10000.0f));
    W.num.SetValueDefault(FW);
    H.num.SetValueDefault(FH);
    WS.num.SetValueMax(std::clamp(W.num.ValueMax() * 100 / FW, 100.0f, 1600.0f));
    HS.num.SetValueMax(std::clamp(H.num.ValueMax() * 100 / FH, 100.0f, 1600.0f));
    WS.num.SetValueDefault(100);
    HS.num.SetValueDefault(100);
    WS.trackFollows();
    HS.trackFollows();
    ChkC->setChecked(Scale4::last().keepRatio);
    CheckBoxPreview->setChecked(Scale4::last().preview);
}

void TFormScale4::setWidthPx(float v)
{
    // With the ratio kept, the width is limited so the height's per-cent cannot pass its maximum.
    if (ChkC->isChecked()) v = std::min(v, FW * HS.num.ValueMax() / 100);
    if (W.num.Value() != v) W.num.SetValue(v);
    // The per-cent edit is not rewritten while it has focus, so a value being typed there is not
    // replaced by its recomputed form.
    if (!WS.edit->hasFocus()) WS.num.SetValue(100 * v / FW);
    WS.trackFollows();
    // Keeping the ratio copies the width per-cent into the height row and derives the height in
    // pixels from it.
    if (ChkC->isChecked()) {
        HS.num.SetValue(WS.num.Value());
        HS.trackFollows();
        H.num.SetValue(HS.num.Value() * FH / 100);
    }
}

void TFormScale4::setHeightPx(float v)
{
    if (ChkC->isChecked()) v = std::min(v, FH * WS.num.ValueMax() / 100);
    if (H.num.Value() != v) H.num.SetValue(v);
    if (!HS.edit->hasFocus()) HS.num.SetValue(100 * v / FH);
    HS.trackFollows();
    if (ChkC->isChecked()) {
        WS.num.SetValue(HS.num.Value());
        WS.trackFollows();
        W.num.SetValue(WS.num.Value() * FW / 100);
    }
}

int TFormScale4::ControlChanged(const void* Sender)
{
    // Every size change previews once settled. Pixel values go in directly; per-cent values are
    // turned into pixels first, after a moved track bar has set its model.
    if (Sender == &W.num) {
        setWidthPx(W.num.Value());
        return 2;
    }
    if (Sender == &H.num) {
        setHeightPx(H.num.Value());
        return 2;
    }
    if (Sender == &WS.num || Sender == WS.track) {
        if (Sender == WS.track) WS.numFollows();
        setWidthPx(WS.num.Value() * FW / 100);
        return 2;
    }
    if (Sender == &HS.num || Sender == HS.track) {
        if (Sender == HS.track) HS.numFollows();
        setHeightPx(HS.num.Value() * FH / 100);
        return 2;
    }
    // Flips only change signs in the record, and they preview at once.
    if (Sender == ChkH || Sender == ChkV) return 1;
    if (Sender == ButtonR) {
        // Reset turns ratio keeping on and the flips off, then restores both pixel sizes to the
        // selection.
        ChkC->setChecked(true);
        ChkH->setChecked(false);
        ChkV->setChecked(false);
        setWidthPx(FW);
        setHeightPx(FH);
        return 1;
    }
    return 0;
}

void TFormScale4::ReadParam()
{
    fltObj::initFltObj4(FCurParam);
    // Sizes are rounded half away from zero and negated for a flip: 150.5 px flipped horizontally
    // stores -151 in data0.
    const int32_t w = roundHalfAway(W.num.Value()), h = roundHalfAway(H.num.Value());
    FCurParam.data0.all = ChkH->isChecked() ? -w : w;
    FCurParam.data1.all = ChkV->isChecked() ? -h : h;
    FCurParam.data2.b0 = fltWin::layerProtected(FltMngr);
    FCurParam.data2.b1 = 1;
}

void TFormScale4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    // The per-cents are saved with the flips' signs, and the ratio flag is always saved as true,
    // whatever the check box shows.
    Scale4::last().widthPct = ChkH->isChecked() ? -WS.num.Value() : WS.num.Value();
    Scale4::last().heightPct = ChkV->isChecked() ? -HS.num.Value() : HS.num.Value();
    Scale4::last().keepRatio = true;
    Scale4::last().preview = CheckBoxPreview->isChecked();
}

// ---- polar coordinates

TFormPolarCoordinates4::TFormPolarCoordinates4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_POLAR));
    setFixedSize(344, 320);
    // The two radios share the group box, so Qt makes them exclusive; both report the box as
    // Sender.
    RadM = fltWin::make<QGroupBox>(this, zbStr::S_FLTDLG_POLAR_MODE, 16, 248, 208, 64);
    RadM0 = fltWin::make<QRadioButton>(RadM, zbStr::S_FLTDLG_POLAR_TO_POLAR, 8, 18, 196, 20);
    RadM1 = fltWin::make<QRadioButton>(RadM, zbStr::S_FLTDLG_POLAR_TO_RECT, 8, 40, 196, 20);
    connect(RadM0, &QRadioButton::clicked, this, [this] { ValueChange(RadM); });
    connect(RadM1, &QRadioButton::clicked, this, [this] { ValueChange(RadM); });
}

void TFormPolarCoordinates4::InitControls()
{
    // A saved mode other than 0 or 1 leaves both radios off.
    const uint8_t m = PolarCoordinates4::last().mode;
    RadM0->setChecked(m == 0);
    RadM1->setChecked(m == 1);
    CheckBoxPreview->setChecked(PolarCoordinates4::last().preview);
}

// Every sender previews at once.
int TFormPolarCoordinates4::ControlChanged(const void*) { return 1; }

void TFormPolarCoordinates4::ReadParam()
{
    fltObj::initFltObj2(FCurParam);
    // With neither radio checked, the mode is 0xFF.
    FCurParam.data0.b0 = RadM0->isChecked() ? 0 : RadM1->isChecked() ? 1 : 0xFF;
    FCurParam.data0.b1 = fltWin::layerProtected(FltMngr);
}

void TFormPolarCoordinates4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    // Saves the mode byte from the record, 0xFF included.
    PolarCoordinates4::last().mode = FCurParam.data0.b0;
    PolarCoordinates4::last().preview = CheckBoxPreview->isChecked();
}

// ---- wave

TFormWave4::TFormWave4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_WAVE));
    setFixedSize(344, 392);
    const QString f = QStringLiteral("%1.0f");
    makeRow(V, zbStr::S_FLTDLG_WAVE_V, 0, f);
    makeRow(E, zbStr::S_FLTDLG_WAVE_E, 0, f);
    makeRow(H, zbStr::S_FLTDLG_WAVE_H, 0, f);
    makeRow(O, zbStr::S_FLTDLG_WAVE_O, 0, f);
    makeRow(A, zbStr::S_FLTDLG_WAVE_PHASE, zbStr::S_FLTDLG_DEGREE, f);
    // The four linear rows stack 24 pixels apart from y 248. The phase row sits 8 pixels lower
    // beside its 32-pixel dial; trackW 0 leaves the dial to the move below.
    int y = 248;
    for (fltWin::SNumRow* r : {&V, &E, &H, &O}) {
        placeRow(*r, y, 16, 128, 48, 184, 144, 0);
        y += 24;
    }
    placeRow(A, y + 8, 16, 128, 48, 0, 0, 180);
    makeRound(A, 32);
    A.track->move(200, y);
    A.track->SetCenterLine(true);
    // Counts run from 1 to 50 and strengths from 0 to 100 with 10 as default; the phase runs from
    // -999 to 999 degrees, with wrapping set over -180 to 180.
    V.num.SetValues(nullptr, 1, 1, 50);
    H.num.SetValues(nullptr, 1, 1, 50);
    E.num.SetValues(nullptr, 10, 0, 100);
    E.num.SetValueDefault(10);
    O.num.SetValues(nullptr, 10, 0, 100);
    O.num.SetValueDefault(10);
    A.num.SetValues(nullptr, 0, -999, 999);
    A.num.SetWraps(nullptr, true, -180, 180);
}

void TFormWave4::InitControls()
{
    const Wave4::SLast& l = Wave4::last();
    V.num.SetValue(l.countY);
    E.num.SetValue(l.strengthY);
    H.num.SetValue(l.countX);
    O.num.SetValue(l.strengthX);
    // The phase is saved in radians and shown in degrees.
    A.num.SetValue(float(l.phase * 180 / std::numbers::pi));
    // Each track bar is set from its model once all the values are loaded.
    for (fltWin::SNumRow* r : {&V, &E, &H, &O, &A}) r->trackFollows();
    CheckBoxPreview->setChecked(l.preview);
}

// Every row change previews once settled; other senders are ignored.
int TFormWave4::ControlChanged(const void* Sender) { return fltWin::followRows({&V, &E, &H, &O, &A}, Sender); }

void TFormWave4::ReadParam()
{
    fltObj::initFltObj2(FCurParam);
    // The counts and strengths, all at most 100, fit the bytes: horizontal count and strength go
    // in b0 and b2, the vertical ones in b1 and b3, and the phase is converted to radians.
    FCurParam.data0.b0 = uint8_t(roundHalfAway(H.num.Value()));
    FCurParam.data0.b1 = uint8_t(roundHalfAway(V.num.Value()));
    FCurParam.data0.b2 = uint8_t(roundHalfAway(O.num.Value()));
    FCurParam.data0.b3 = uint8_t(roundHalfAway(E.num.Value()));
    FCurParam.data1._float = float(A.num.Value() * (std::numbers::pi / 180));
}

void TFormWave4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    Wave4::SLast& l = Wave4::last();
    // Read back from the record, so the saved values are the rounded ones.
    l.countX = FCurParam.data0.b0;
    l.countY = FCurParam.data0.b1;
    l.strengthX = FCurParam.data0.b2;
    l.strengthY = FCurParam.data0.b3;
    l.phase = FCurParam.data1._float;
    l.preview = CheckBoxPreview->isChecked();
}

// ---- twirl

TFormTwirl4::TFormTwirl4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_TWIRL));
    makeRow(A, zbStr::S_FLTDLG_TWIRL_ANGLE, zbStr::S_FLTDLG_DEGREE, QStringLiteral("%1.0f"));
    // Edit and unit sit at y 250; the full-width track bar is moved below them to 274.
    placeRow(A, 250, 16, 96, 48, 16, 208, 148);
    A.track->move(16, 274);
    A.track->SetCenterLine(true);
    setFixedSize(344, 296);
    // Default angle 50, within -999 to 999.
    A.num.SetValues(nullptr, 50, -999, 999);
}

void TFormTwirl4::InitControls()
{
    A.num.SetValue(Twirl4::last().angle);
    A.trackFollows();
    CheckBoxPreview->setChecked(Twirl4::last().preview);
}

int TFormTwirl4::ControlChanged(const void* Sender) { return fltWin::followRows({&A}, Sender); }

void TFormTwirl4::ReadParam()
{
    fltObj::initFltObj2(FCurParam);
    // The angle is rounded into a 16-bit field; b2 is always 1.
    FCurParam.data0.s0 = int16_t(roundHalfAway(A.num.Value()));
    FCurParam.data0.b2 = 1;
}

void TFormTwirl4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    // Saves the rounded angle.
    Twirl4::last().angle = FCurParam.data0.s0;
    Twirl4::last().preview = CheckBoxPreview->isChecked();
}

// ---- the units' entries

bool Rotate4::executeDialog(sFltObj2& rec, CFlt4Core& core) { return fltWin::executeDialog<TFormRotate4>(rec, core); }
// Each entry runs the shared create, attach, show and copy-back pattern with its own form and
// record type.
bool Scale4::executeDialog(sFltObj4& rec, CFlt4Core& core) { return fltWin::executeDialog<TFormScale4>(rec, core); }
bool PolarCoordinates4::executeDialog(sFltObj2& rec, CFlt4Core& core)
{
    return fltWin::executeDialog<TFormPolarCoordinates4>(rec, core);
}
bool Wave4::executeDialog(sFltObj2& rec, CFlt4Core& core) { return fltWin::executeDialog<TFormWave4>(rec, core); }
bool Twirl4::executeDialog(sFltObj2& rec, CFlt4Core& core) { return fltWin::executeDialog<TFormTwirl4>(rec, core); }
