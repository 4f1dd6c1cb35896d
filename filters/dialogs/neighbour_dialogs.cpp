/*
 * Builds the dialogs for the neighbourhood filters (gaussian blur, median, motion blur, noise,
 * sharpen, emboss, diffuse, radial blur and a custom 5x5 kernel) and the small centre picker used
 * by radial blur. Each constructor lays out rows of label, edit, track and unit. InitControls
 * loads the values kept in fltLast::last(). ControlChanged turns a sender into a change code.
 * ReadParam packs the controls into FCurParam's data fields. ButtonOKClick runs the base handler
 * and then copies the packed FCurParam values, not the raw control values, back into last(), so
 * the next opening starts from what was applied.
 */
#include "filters/dialogs/neighbour_dialogs.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "controls/appearance_manager.h"
#include "filters/flt_last_params.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using fltWin::str;
using fltLast::last;

namespace {

// Narrows FilterUtil4::roundHalfAway's result to int32_t for the packed integer fields.
int32_t roundHalfAway(float v) { return int32_t(FilterUtil4::roundHalfAway(v)); }

// Label at (16, y + 3), edit at editX, a 209-wide track bar below, unit after the edit.
void underPane(fltWin::SNumRow& r, int y, int editX, int editW = 40)
{
    fltWin::placeRow(r, y, 16, editX, editW, 18, 209, editX + editW + 4);
    // The track goes under the label row at x 18, 24 pixels lower, replacing the place placeRow
    // gave it, so it runs across under the preview pane.
    r.track->move(18, y + 24);
}

// A clockwise dial of 40 x 40 at (64, y) with its edit at editX.
void dialRow(fltWin::SNumRow& r, int y, int editX)
{
    // Only two edits use x 160 (emboss); they are 48 wide to match emboss's other rows, and every
    // other dial edit is 40 wide.
    r.track->SetOrientation(gtClockWise);
    r.track->setGeometry(64, y, 40, 40);
    if (r.label) r.label->setGeometry(16, y + 13, 46, 16);
    r.edit->setGeometry(editX, y + 10, editX == 160 ? 48 : 40, 20);
    if (r.unit) r.unit->setGeometry(212, y + 13, 16, 16);
    // The edit accepts -999 .. 999 while the wrap span is one full turn, -180 .. 180.
    r.num.SetValues(nullptr, 0, -999, 999);
    r.num.SetWraps(nullptr, true, -180, 180);
}

// Sets the value and makes that same value the default, so the default of each row is its opening
// value; step is the edit's Amount, e.g. 0.1 for the blur sigma.
void setRange(fltWin::SNumRow& r, float value, float lo, float hi, float step = 1)
{
    r.num.SetValues(nullptr, value, lo, hi);
    r.num.SetValueDefault(value);
    r.num.Amount = step;
}

// The preview box and the renew button of the random filters.
QPushButton* renewButton(TFormFilter* f)
{
    // The renew button sits right of the pane at (240, 72) and the preview check box is moved just
    // under it to (240, 104).
    QPushButton* b = fltWin::make<QPushButton>(f, zbStr::S_FLTDLG_RENEW, 240, 72, 88, 20);
    f->CheckBoxPreview->move(240, 104);
    return b;
}

// 1 when the layer is protected; median, diffuse and radial blur pack this byte into their
// records.
uint8_t protectByte(const CFlt4Core* core) { return fltWin::layerProtected(core) ? 1 : 0; }

}  // namespace

// ---- gaussian blur

TFormGaussianBlur4::TFormGaussianBlur4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_GAUSS));
    setFixedSize(344, 296);
    makeRow(A, zbStr::S_FLTDLG_AMOUNT, 0, QStringLiteral("%.4g"));
    // Unit id 0 and unit x 0: this row has no unit label.
    fltWin::placeRow(A, 248, 16, 184, 40, 20, 207, 0);
    A.track->move(20, 272);
    // Sigma runs from 0.1 to 10 in steps of 0.1 and opens at 1.
    setRange(A, 1, 0.1f, 10, 0.1f);
}

void TFormGaussianBlur4::InitControls()
{
    A.num.SetValue(last().gaussianBlur.sigma);
    // Called after SetValue so the track shows the restored value.
    A.trackFollows();
    CheckBoxPreview->setChecked(last().gaussianBlur.preview);
}

// The single row decides the change code through followRows.
int TFormGaussianBlur4::ControlChanged(const void* Sender) { return fltWin::followRows({&A}, Sender); }

void TFormGaussianBlur4::ReadParam()
{
    // Resets the record first, so any field not written below keeps initFltObj2's value.
    fltObj::initFltObj2(FCurParam);
    FCurParam.data0._float = A.num.Value();
}

// The radius shrinks with the picture, so the reduced preview looks as the
// blur will at that zoom.
const void* TFormGaussianBlur4::ReducedParam(int32_t s)
{
    // Copies the full record so only the sigma differs; e.g. sigma 4 at s = 2 becomes 2.
    FRedParam = FCurParam;
    FRedParam.data0._float = FCurParam.data0._float / float(s);
    return &FRedParam;
}

void TFormGaussianBlur4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    last().gaussianBlur.sigma = A.num.Value();
    last().gaussianBlur.preview = CheckBoxPreview->isChecked();
}

// ---- median

TFormMedian4::TFormMedian4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_MEDIAN));
    setFixedSize(344, 296);
    // No decimals and at most 4 characters, enough for the 1 .. 100 range.
    makeRow(L, zbStr::S_FLTDLG_RADIUS, zbStr::S_FLTDLG_PX, QStringLiteral("%1.0f"));
    L.edit->setMaxLength(4);
    underPane(L, 248, 168);
    setRange(L, 1, 1, 100);
}

void TFormMedian4::InitControls()
{
    L.num.SetValue(float(last().median.radius));
    L.trackFollows();
    CheckBoxPreview->setChecked(last().median.preview);
}

int TFormMedian4::ControlChanged(const void* Sender) { return fltWin::followRows({&L}, Sender); }

void TFormMedian4::ReadParam()
{
    fltObj::initFltObj2(FCurParam);
    // Adding 0.5 and truncating rounds half up for these positive values, e.g. 3.5 -> 4; 100 still
    // fits the byte.
    FCurParam.data0.b0 = uint8_t(std::trunc(L.num.Value() + 0.5f));
    FCurParam.data0.b1 = protectByte(FltMngr);
}

void TFormMedian4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    // Stores the packed byte, so the kept radius is always an integer.
    last().median.radius = FCurParam.data0.b0;
    last().median.preview = CheckBoxPreview->isChecked();
}

// ---- motion blur

TFormMotionBlur4::TFormMotionBlur4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_MOTION));
    setFixedSize(344, 340);
    const QString f = QStringLiteral("%1.0f");
    makeRow(A, zbStr::S_FLTDLG_ROTATE_ANGLE, zbStr::S_FLTDLG_DEGREE, f);
    // The angle dial sits in the first row below the pane, its edit at x 168 and 40 wide.
    dialRow(A, 248, 168);
    makeRow(M, zbStr::S_FLTDLG_DISTANCE, zbStr::S_FLTDLG_PX, f);
    underPane(M, 296, 168);
    // Distance 1 .. 100 pixels, opening at 1.
    setRange(M, 1, 1, 100);
}

void TFormMotionBlur4::InitControls()
{
    A.num.SetValue(last().motionBlur.angle);
    M.num.SetValue(float(last().motionBlur.distance));
    A.trackFollows();
    M.trackFollows();
    CheckBoxPreview->setChecked(last().motionBlur.preview);
}

int TFormMotionBlur4::ControlChanged(const void* Sender) { return fltWin::followRows({&A, &M}, Sender); }

void TFormMotionBlur4::ReadParam()
{
    fltObj::initFltObj2(FCurParam);
    // Distance goes in byte 0, the constant 2 in byte 1, and the rounded angle as a signed 16-bit
    // value in the upper half, e.g. -45.4 -> -45.
    FCurParam.data0.b0 = uint8_t(roundHalfAway(M.num.Value()));
    FCurParam.data0.b1 = 2;
    FCurParam.data0.s1 = int16_t(roundHalfAway(A.num.Value()));
}

void TFormMotionBlur4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    // The kept angle and distance are the rounded values from the record.
    last().motionBlur.angle = FCurParam.data0.s1;
    last().motionBlur.distance = FCurParam.data0.b0;
    last().motionBlur.preview = CheckBoxPreview->isChecked();
}

// ---- noise

TFormNoise4::TFormNoise4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_NOISE));
    setFixedSize(344, 320);
    makeRow(A, zbStr::S_FLTDLG_AMOUNT, 0, QStringLiteral("%1.0f"));
    underPane(A, 248, 184);
    // Amount runs 0 .. 512 and opens at 1.
    setRange(A, 1, 0, 512);
    ChkG = fltWin::make<QCheckBox>(this, zbStr::S_FLTDLG_GRAY, 16, 292, 208, 20);
    ButtonR = renewButton(this);
    // Both widgets call ValueChange with themselves as the sender, which is what ControlChanged
    // compares against.
    connect(ChkG, &QCheckBox::clicked, this, [this] { ValueChange(ChkG); });
    connect(ButtonR, &QPushButton::clicked, this, [this] { ValueChange(ButtonR); });
    QWidget* order[] = {A.edit, ChkG, ButtonOK, ButtonCancel, ButtonR, CheckBoxPreview};
    // Chains each widget to the next in the array, so Tab goes from the amount edit through OK and
    // Cancel to renew and preview.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TFormNoise4::InitControls()
{
    // One seed while the dialog is open: every preview shows the pattern OK applies.
    FSeed = fltLast::clockSeed();
    A.num.SetValue(float(last().noise.amount));
    A.trackFollows();
    ChkG->setChecked(last().noise.gray);
    CheckBoxPreview->setChecked(last().noise.preview);
}

int TFormNoise4::ControlChanged(const void* Sender)
{
    // The amount row is tried first; only when it returns 0 are the check box and renew button
    // checked.
    if (const int r = fltWin::followRows({&A}, Sender)) return r;
    if (Sender == ChkG) return 1;
    if (Sender == ButtonR) {
        // Renew draws a new seed and reports a change, so the next ReadParam packs the new
        // pattern.
        FSeed = fltLast::clockSeed();
        return 1;
    }
    return 0;
}

void TFormNoise4::ReadParam()
{
    // Four data words: amount, gray flag and seed, with data3 left as initialised.
    fltObj::initFltObj4(FCurParam);
    FCurParam.data0.all = roundHalfAway(A.num.Value());
    FCurParam.data1.all = ChkG->isChecked() ? 1 : 0;
    // The seed is reinterpreted as a signed 32-bit word in the record.
    FCurParam.data2.all = int32_t(FSeed);
}

void TFormNoise4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    // The kept gray flag is read back from the packed word, not from the check box.
    last().noise.amount = FCurParam.data0.all;
    last().noise.gray = FCurParam.data1.all != 0;
    last().noise.preview = CheckBoxPreview->isChecked();
}

// ---- sharpen with amount

TFormSharpenCustom4::TFormSharpenCustom4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_SHARPEN));
    setFixedSize(344, 296);
    makeRow(A, zbStr::S_FLTDLG_AMOUNT, 0, QStringLiteral("%.6g"));
    // A 56-wide edit for the %.6g format, e.g. 0.305.
    fltWin::placeRow(A, 248, 16, 168, 56, 18, 209, 0);
    A.track->move(18, 272);
    // Amount 0 .. 1 in steps of 0.01.
    setRange(A, 0.3f, 0, 1, 0.01f);
}

void TFormSharpenCustom4::InitControls()
{
    // Always opens at 0.3; the repeat uses the last amount.
    LastTime = fltWin::tickSource()();
    A.num.SetValue(0.3f);
    A.trackFollows();
    CheckBoxPreview->setChecked(last().sharpenCustom.preview);
}

int TFormSharpenCustom4::ControlChanged(const void* Sender) { return fltWin::followRows({&A}, Sender); }

void TFormSharpenCustom4::ReadParam()
{
    fltObj::initFltObj2(FCurParam);
    FCurParam.data0._float = A.num.Value();
}

void TFormSharpenCustom4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    // Unlike the slider, the kept amount is whatever was applied, so the repeat uses it.
    last().sharpenCustom.amount = FCurParam.data0._float;
    last().sharpenCustom.preview = CheckBoxPreview->isChecked();
}

// ---- emboss

TFormEmboss4::TFormEmboss4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_EMBOSS));
    setFixedSize(344, 380);
    makeRow(A, zbStr::S_FLTDLG_ROTATE_ANGLE, zbStr::S_FLTDLG_DEGREE, QStringLiteral("%1.0f"));
    // Editor x 160 gives the dial edit the 48 width of the height and amount rows.
    dialRow(A, 248, 160);
    makeRow(H, zbStr::S_FLTDLG_HEIGHT, zbStr::S_FLTDLG_PX, QStringLiteral("%0.6g"));
    // Height 0.1 .. 100 pixels, shown with up to six significant digits.
    underPane(H, 296, 160, 48);
    setRange(H, 1, 0.1f, 100);
    makeRow(M, zbStr::S_FLTDLG_EMBOSS_AMOUNT, zbStr::S_FLTDLG_PERCENT, QStringLiteral("%1.0f"));
    underPane(M, 336, 160, 48);
    // The amount is centred on 100 percent, with a centre line drawn on its track.
    M.num.UseCenter = true;
    M.num.SetValueCenter(100);
    M.track->SetCenterLine(true);
    // 1 .. 500 percent, opening at 100.
    setRange(M, 100, 1, 500);
}

void TFormEmboss4::InitControls()
{
    A.num.SetValue(float(last().emboss.angle));
    H.num.SetValue(last().emboss.height);
    M.num.SetValue(float(last().emboss.amount));
    // All three tracks are moved to the restored values.
    for (fltWin::SNumRow* r : {&A, &H, &M}) r->trackFollows();
    CheckBoxPreview->setChecked(last().emboss.preview);
}

int TFormEmboss4::ControlChanged(const void* Sender) { return fltWin::followRows({&A, &H, &M}, Sender); }

void TFormEmboss4::ReadParam()
{
    fltObj::initFltObj4(FCurParam);
    // The record holds the angle with its sign reversed.
    FCurParam.data0.all = roundHalfAway(-A.num.Value());
    FCurParam.data1._float = H.num.Value();
    // Height stays a float in data1; the amount is rounded to an integer in data2.
    FCurParam.data2.all = roundHalfAway(M.num.Value());
}

void TFormEmboss4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    // Negates again, so a dial at 30 is packed as -30 and kept as 30.
    last().emboss.angle = -FCurParam.data0.all;
    last().emboss.height = FCurParam.data1._float;
    last().emboss.amount = FCurParam.data2.all;
    last().emboss.preview = CheckBoxPreview->isChecked();
}

// ---- diffuse

TFormDifuse4::TFormDifuse4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_DIFUSE));
    setFixedSize(344, 412);
    makeRow(R, zbStr::S_FLTDLG_DIFUSE_RANGE, 0, QStringLiteral("%1.0f"));
    underPane(R, 248, 184);
    // Range 1 .. 255, opening at 1.
    setRange(R, 1, 1, 255);
    RadM = fltWin::make<QGroupBox>(this, zbStr::S_FLTDLG_DIFUSE_MODE, 16, 292, 208, 88);
    const int ids[3] = {zbStr::S_FLTDLG_DIFUSE_NORMAL, zbStr::S_FLTDLG_DIFUSE_DARK, zbStr::S_FLTDLG_DIFUSE_LIGHT};
    for (int i = 0; i < 3; ++i) {
        RadMItems[size_t(i)] = fltWin::make<QRadioButton>(RadM, ids[i], 8, 18 + 22 * i, 192, 20);
        // Every radio button reports the group box as the sender, so ControlChanged only needs to
        // match RadM.
        connect(RadMItems[size_t(i)], &QRadioButton::clicked, this, [this] { ValueChange(RadM); });
    }
    // Normal is checked until InitControls restores the kept mode.
    RadMItems[0]->setChecked(true);
    ChkS = fltWin::make<QCheckBox>(this, zbStr::S_FLTDLG_DIFUSE_RADIAL, 24, 384, 200, 20);
    ButtonR = renewButton(this);
    connect(ChkS, &QCheckBox::clicked, this, [this] { ValueChange(ChkS); });
    connect(ButtonR, &QPushButton::clicked, this, [this] { ValueChange(ButtonR); });
}

// Returns the first checked button's index, or 0 (normal) when none is checked.
int TFormDifuse4::modeIndex() const
{
    for (int i = 0; i < 3; ++i)
        if (RadMItems[size_t(i)]->isChecked()) return i;
    return 0;
}

void TFormDifuse4::InitControls()
{
    FSeed = fltLast::clockSeed();
    R.num.SetValue(float(last().difuse.range));
    R.trackFollows();
    // Clamping keeps an out-of-range kept mode on an existing button, e.g. 5 selects the third.
    RadMItems[size_t(std::clamp(last().difuse.mode, 0, 2))]->setChecked(true);
    ChkS->setChecked(last().difuse.radial);
    CheckBoxPreview->setChecked(last().difuse.preview);
}

int TFormDifuse4::ControlChanged(const void* Sender)
{
    if (const int r = fltWin::followRows({&R}, Sender)) return r;
    // A mode or radial change needs no row update, only a change code.
    if (Sender == RadM || Sender == ChkS) return 1;
    if (Sender == ButtonR) {
        FSeed = fltLast::clockSeed();
        return 1;
    }
    return 0;
}

void TFormDifuse4::ReadParam()
{
    fltObj::initFltObj4(FCurParam);
    // Words: range, mode index 0 .. 2, seed, and flags in data3 with radial in byte 0 and
    // protection in byte 2.
    FCurParam.data0.all = roundHalfAway(R.num.Value());
    FCurParam.data1.all = modeIndex();
    FCurParam.data2.all = int32_t(FSeed);
    FCurParam.data3.b0 = ChkS->isChecked() ? 1 : 0;
    FCurParam.data3.b2 = protectByte(FltMngr);
}

void TFormDifuse4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    last().difuse.range = FCurParam.data0.all;
    last().difuse.mode = FCurParam.data1.all;
    // Radial is read back from the packed byte.
    last().difuse.radial = FCurParam.data3.b0 != 0;
    last().difuse.preview = CheckBoxPreview->isChecked();
}

// ---- the centre picker

TTrackArea::TTrackArea(QWidget* parent) : QWidget(parent) {}

// Returns without notifying when the position is unchanged, so a caller echoing the same value
// back does not raise OnChange again.
void TTrackArea::SetPosition(float x, float y)
{
    if (x == FPosition[0] && y == FPosition[1]) return;
    FPosition[0] = x;
    FPosition[1] = y;
    if (OnChange) OnChange(this);
    update();
}

void TTrackArea::moveTo(QPointF p)
{
    // Maps a pixel to a fraction of the inner area inset by 2 pixels; in the 89-wide picker w is
    // 85, so x 44.5 gives (44.5 - 2) / 85 = 0.5.
    const float w = float(width() - 4), h = float(height() - 4);
    // A picker 4 pixels wide or less gives the middle, 0.5, instead of dividing by zero.
    const float x = w > 0 ? float(p.x() - 2) / w : 0.5f, y = h > 0 ? float(p.y() - 2) / h : 0.5f;
    FPosition[0] = std::clamp(x, 0.0f, 1.0f);
    FPosition[1] = std::clamp(y, 0.0f, 1.0f);
    // Unlike SetPosition, always notifies and repaints first, even if the clamped position did not
    // move.
    update();
    if (OnChange) OnChange(this);
}

void TTrackArea::mousePressEvent(QMouseEvent* e)
{
    // Only a left press on an enabled picker starts a drag.
    if (e->button() != Qt::LeftButton || !isEnabled()) return;
    FDown = true;
    // Focus goes to the linked edit, the X edit in radial blur.
    if (FocusControl) FocusControl->setFocus(Qt::MouseFocusReason);
    moveTo(e->position());
}

void TTrackArea::mouseMoveEvent(QMouseEvent* e)
{
    // Moves follow only while the press that started in the picker lasts.
    if (FDown) moveTo(e->position());
}

void TTrackArea::mouseReleaseEvent(QMouseEvent*) { FDown = false; }

void TTrackArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width(), H = height();
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    for (int i = 1; i <= 3; ++i) {
        // Quarter lines over the inner span; for width 89 they fall at x 23, 44 and 65.
        const int x = (W - 5) * i / 4 + 2, y = (H - 5) * i / 4 + 2;
        p.drawLine(x, 0, x, H - 1);
        p.drawLine(0, y, W - 1, y);
    }
    // The marker: the appearance's first position image centred on the position.
    if (Appearance::AppearanceManager) {
        TMemoryGraphic& m = Appearance::AppearanceManager->GetPosImage(0);
        if (m.GetPrepared()) {
            // The QImage wraps the appearance's pixel buffer without copying, so the buffer must
            // stay valid while it is drawn.
            const QImage img(reinterpret_cast<const uchar*>(m.FImage), m.FWidth, m.FHeight, QImage::Format_ARGB32);
            // Centres the image on the position, e.g. for width 89 at 0.5 the centre is 84 * 0.5 +
            // 2.5 = 44.5.
            const int x = int(std::nearbyint((W - 5) * FPosition[0] - m.FWidth / 2.0 + 2.5));
            const int y = int(std::nearbyint((H - 5) * FPosition[1] - m.FHeight / 2.0 + 2.5));
            p.drawImage(x, y, img);
        }
    }
    // A sunken bevel: dark on the top and left edges, light on the bottom and right, with a
    // text-coloured frame inside.
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 0, W - 1, 0);
    p.drawLine(0, 0, 0, H - 1);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(W - 1, 0, W - 1, H - 1);
    p.drawLine(0, H - 1, W - 1, H - 1);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(1, 1, W - 3, H - 3);
}

// ---- radial blur

TFormRadialBlur4::TFormRadialBlur4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_RADIAL));
    setFixedSize(344, 388);
    const QString f = QStringLiteral("%1.0f");
    LabelC = fltWin::make<QLabel>(this, zbStr::S_FLTDLG_CENTRE, 16, 286, 34, 16);
    // An 89 x 89 picker left of the X and Y rows.
    TrackLT = new TTrackArea(this);
    TrackLT->setGeometry(52, 248, 89, 89);
    makeRow(L, zbStr::S_FLTDLG_X, zbStr::S_FLTDLG_PX, f);
    makeRow(T, zbStr::S_FLTDLG_Y, zbStr::S_FLTDLG_PX, f);
    for (fltWin::SNumRow* r : {&L, &T}) {
        // X and Y have only an edit and unit; their tracks are deleted and nulled so placeRow gets
        // none.
        delete r->track;
        r->track = nullptr;
    }
    fltWin::placeRow(L, 268, 150, 164, 44, 0, 0, 212);
    fltWin::placeRow(T, 296, 150, 164, 44, 0, 0, 212);
    makeRow(A, zbStr::S_FLTDLG_AMOUNT, zbStr::S_FLTDLG_PX, f);
    fltWin::placeRow(A, 344, 16, 168, 40, 20, 207, 212);
    A.track->move(20, 368);
    // Amount 1 .. 100 pixels, opening at 1.
    setRange(A, 1, 1, 100);
    TrackLT->FocusControl = L.edit;
    // Picker moves reach ControlChanged with the picker as the sender.
    TrackLT->OnChange = [this](TTrackArea* t) { ValueChange(t); };
    QWidget* order[] = {L.edit, T.edit, A.edit, ButtonOK, ButtonCancel, CheckBoxPreview};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TFormRadialBlur4::InitControls()
{
    A.num.SetValue(float(last().radialBlur.amount));
    A.trackFollows();
    CheckBoxPreview->setChecked(last().radialBlur.preview);
    // Always opens with the centre in the middle of the filter rectangle.
    const sRect& r = FltMngr->FMaskRect;
    // X and Y are offsets from the rectangle's centre, e.g. a 200-pixel-wide rectangle gives X
    // -100 .. 100.
    const float w = float(r.x1 - r.x0), h = float(r.y1 - r.y0);
    // The rectangle size is kept in last() too.
    last().radialBlur.rectW = r.x1 - r.x0;
    last().radialBlur.rectH = r.y1 - r.y0;
    L.num.SetValues(nullptr, 0, -w / 2, w / 2);
    T.num.SetValues(nullptr, 0, -h / 2, h / 2);
    TrackLT->SetPosition(0.5f, 0.5f);
}

int TFormRadialBlur4::ControlChanged(const void* Sender)
{
    if (Sender == TrackLT) {
        // The picker's fractions become positions of the X and Y rows.
        L.num.SetPosition(TrackLT->HorzPos());
        T.num.SetPosition(TrackLT->VertPos());
        // A centre change from either side returns 2; every other sender goes to the amount row.
        return 2;
    }
    if (Sender == &L.num || Sender == &T.num) {
        // Typed X and Y move the picker to their positions.
        TrackLT->SetPosition(L.num.GetPosition(), T.num.GetPosition());
        return 2;
    }
    return fltWin::followRows({&A}, Sender);
}

void TFormRadialBlur4::ReadParam()
{
    fltObj::initFltObj2(FCurParam);
    // Centre offsets go in the two signed halves of data0; amount, protection and a constant 1 in
    // the bytes of data1.
    FCurParam.data0.s0 = int16_t(roundHalfAway(L.num.Value()));
    FCurParam.data0.s1 = int16_t(roundHalfAway(T.num.Value()));
    FCurParam.data1.b0 = uint8_t(roundHalfAway(A.num.Value()));
    FCurParam.data1.b1 = protectByte(FltMngr);
    FCurParam.data1.b2 = 1;
}

void TFormRadialBlur4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    // The kept centre is the rounded offset from the record.
    last().radialBlur.cx = FCurParam.data0.s0;
    last().radialBlur.cy = FCurParam.data0.s1;
    last().radialBlur.amount = FCurParam.data1.b0;
    last().radialBlur.preview = CheckBoxPreview->isChecked();
}

// ---- custom 5x5

TFormCustom4::TFormCustom4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_CUSTOM));
    setFixedSize(344, 420);
    // The tab chain starts at the preview pane and runs through the 25 cells in reading order.
    QWidget* prev = Preview;
    for (int i = 0; i < 25; ++i) {
        NumM[size_t(i)] = std::make_unique<TNumMngr>();
        TNumMngr* n = NumM[size_t(i)].get();
        n->SetValues(nullptr, 0, -999, 999);
        // Each cell's default comes from the default matrix; its value is set in InitControls.
        n->SetValueDefault(float(fltLast::defaultCustomMatrix()[i]));
        n->OnChange = [this](TNumMngr* m) { ValueChange(m); };
        TNumEdit* e = new TNumEdit(this);
        e->SetFormatString(QStringLiteral("%1.0f"));
        e->SetAlignment(Qt::AlignRight);
        e->setMaxLength(5);
        e->SetAssociate(n);
        // Cells form a 5 x 5 grid 42 pixels apart across and 28 down, e.g. cell 7 is column 2, row
        // 1, at (100, 276).
        e->setGeometry(16 + 42 * (i % 5), 248 + 28 * (i / 5), 40, 20);
        EditM[size_t(i)] = e;
        setTabOrder(prev, e);
        prev = e;
    }
    makeRow(S, zbStr::S_FLTDLG_CUSTOM_SCALE, 0, QStringLiteral("%1.0f"));
    makeRow(O, zbStr::S_FLTDLG_CUSTOM_OFFSET, 0, QStringLiteral("%1.0f"));
    for (fltWin::SNumRow* r : {&S, &O}) {
        // Scale and offset have no tracks; their edits take up to 6 characters.
        delete r->track;
        r->track = nullptr;
        r->edit->setMaxLength(6);
    }
    fltWin::placeRow(S, 392, 16, 48, 40, 0, 0, 0);
    fltWin::placeRow(O, 392, 148, 184, 40, 0, 0, 0);
    // Scale runs 1 .. 9999, so it is never zero; offset runs -9999 .. 9999.
    setRange(S, 1, 1, 9999);
    setRange(O, 0, -9999, 9999);
    setTabOrder(prev, S.edit);
    setTabOrder(S.edit, O.edit);
    setTabOrder(O.edit, ButtonOK);
    // Both heads describe one block of SFltCustom size and point at this form's own blocks, so the
    // kernel lives outside the head.
    fltObj::initFltObjComplex(FCurParam, 1, sizeof(SFltCustom));
    fltObj::initFltObjComplex(FPreParam, 1, sizeof(SFltCustom));
    FCurParam.data = reinterpret_cast<const uint8_t*>(&FCurData);
    FPreParam.data = reinterpret_cast<const uint8_t*>(&FPreData);
}

TFormCustom4::~TFormCustom4()
{
    // Clears the callbacks first so no manager calls ValueChange while the form is being torn
    // down.
    for (auto& n : NumM) n->OnChange = nullptr;
}

void TFormCustom4::SetPreParam(const void* p)
{
    const auto* head = static_cast<const sFltObjComplex*>(p);
    // Copies the block the head points at; a null head or null data leaves FPreData as it was.
    if (head && head->data) std::memcpy(&FPreData, head->data, sizeof(SFltCustom));
}

bool TFormCustom4::NeedUpdate()
{
    // The base compares only the heads, so the blocks are compared byte for byte here.
    return TFormFilter::NeedUpdate() || std::memcmp(&FCurData, &FPreData, sizeof(SFltCustom)) != 0;
}

void TFormCustom4::InitControls()
{
    const SFltCustom& c = last().custom.custom;
    // No trackFollows: the matrix, scale and offset have no tracks.
    for (int i = 0; i < 25; ++i) NumM[size_t(i)]->SetValue(float(c.matrix[i]));
    S.num.SetValue(float(c.scale));
    O.num.SetValue(float(c.offset));
    CheckBoxPreview->setChecked(last().custom.preview);
}

void TFormCustom4::ReadParam()
{
    // Each cell is rounded to an integer in the block the head points at.
    for (int i = 0; i < 25; ++i) FCurData.matrix[i] = roundHalfAway(NumM[size_t(i)]->Value());
    FCurData.scale = roundHalfAway(S.num.Value());
    FCurData.offset = roundHalfAway(O.num.Value());
}

void TFormCustom4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    // The whole block is kept, matrix, scale and offset together.
    last().custom.custom = FCurData;
    last().custom.preview = CheckBoxPreview->isChecked();
}

// ---- the units' entries

bool GaussianBlur4::executeDialog(sFltObj2& rec, CFlt4Core& core)
{
    // The generic runner handles attach, modal run and record copy for the single-record dialogs.
    return fltWin::executeDialog<TFormGaussianBlur4>(rec, core);
}
bool Median4::executeDialog(sFltObj2& rec, CFlt4Core& core) { return fltWin::executeDialog<TFormMedian4>(rec, core); }
bool MotionBlur4::executeDialog(sFltObj2& rec, CFlt4Core& core)
{
    return fltWin::executeDialog<TFormMotionBlur4>(rec, core);
}
bool Noise4::executeDialog(sFltObj4& rec, CFlt4Core& core) { return fltWin::executeDialog<TFormNoise4>(rec, core); }
bool SharpenCustom4::executeDialog(sFltObj2& rec, CFlt4Core& core)
{
    return fltWin::executeDialog<TFormSharpenCustom4>(rec, core);
}
bool Emboss4::executeDialog(sFltObj4& rec, CFlt4Core& core) { return fltWin::executeDialog<TFormEmboss4>(rec, core); }
bool Difuse4::executeDialog(sFltObj4& rec, CFlt4Core& core) { return fltWin::executeDialog<TFormDifuse4>(rec, core); }
bool RadialBlur4::executeDialog(sFltObj2& rec, CFlt4Core& core)
{
    return fltWin::executeDialog<TFormRadialBlur4>(rec, core);
}

bool Custom4::executeDialog(sFltObjComplex& rec, SFltCustom& block, CFlt4Core& core)
{
    // Custom runs its own dialog because its record is a head plus a separate block.
    TFormCustom4 dlg(fltWin::dialogOwner());
    // Returns false without showing the dialog when Attach fails.
    if (!dlg.Attach(&core)) return false;
    const bool ok = fltWin::showModal()(&dlg) == mrOK;
    // The core reverts on Cancel and keeps the result on OK.
    core.Revert(!ok);
    if (!ok) return false;
    // The caller's head keeps pointing at the caller's own block.
    const uint8_t* own = reinterpret_cast<const uint8_t*>(&block);
    // The copied head points into dlg, which dies on return, so its data pointer is reset to the
    // caller's block.
    rec = dlg.FCurParam;
    rec.data = own;
    // The block is copied after the head, so the caller receives the kernel values packed by the
    // dialog.
    block = dlg.FCurData;
    return true;
}
