/*
 * Qt dialogs for the colour filters: levels, brightness and contrast, colour balance (gamma),
 * hue/saturation, posterization and threshold, plus a histogram widget and a three-handle levels
 * track. Each form builds its controls in the constructor, and InitControls loads them from the
 * last-used settings. ControlChanged is handed the sender of each change, keeps rows and tracks in
 * step, and returns a code to TFormFilter. ReadParam turns the controls into the filter record
 * FCurParam, and ButtonOKClick stores that record back into last(). The levels form keeps all four
 * channels (RGB, R, G, B) in the record bytes at once: input minimum at 0, middle × 100 at 4,
 * input maximum at 8, output minimum at 12, output maximum at 16, and the linear flag at 20.
 */
#include "filters/dialogs/color_dialogs.h"

#include <algorithm>
#include <cmath>

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/appearance_manager.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "filters/flt_last_params.h"
#include "raster/color_h.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using fltLast::last;
using fltWin::str;

namespace {

// Narrows FilterUtil4::roundHalfAway to the int32 that the record fields take.
int32_t roundHalfAway(float v) { return int32_t(FilterUtil4::roundHalfAway(v)); }

// A number row without a track bar (levels: its tracks are the level bars).
void numberOnly(fltWin::SNumRow& r)
{
    // The row keeps only its number and edit; r.track is null afterwards.
    delete r.track;
    r.track = nullptr;
}

// The value becomes both the current value and the default, and step becomes the increment.
void setRange(fltWin::SNumRow& r, float value, float lo, float hi, float step = 1)
{
    r.num.SetValues(nullptr, value, lo, hi);
    r.num.SetValueDefault(value);
    r.num.Amount = step;
}

// Label at (16, y + 3), edit at editX, a track bar of 209 below.
void stacked(fltWin::SNumRow& r, int y, int editX, int editW = 48)
{
    fltWin::placeRow(r, y, 16, editX, editW, 16, 209, editX + editW + 4);
    r.track->move(16, y + 24);
}

// Gives a null image when there is no appearance manager or the graphic is not prepared. QImage
// built on a raw pointer shares that buffer rather than copying it, so the image is only good
// while the graphic lives.
QImage posImage(int index)
{
    if (!Appearance::AppearanceManager) return {};
    TMemoryGraphic& m = Appearance::AppearanceManager->GetPosImage(index);
    if (!m.GetPrepared()) return {};
    return QImage(reinterpret_cast<const uchar*>(m.FImage), m.FWidth, m.FHeight, QImage::Format_ARGB32);
}

}  // namespace

// ---- histogram

CHistogram::CHistogram(QWidget* parent) : QWidget(parent), ViewTC(258, 102, QImage::Format_ARGB32)
{
    // The 258 x 102 image is a 256 x 100 plot inside a one-pixel frame: dark on the top and left,
    // light on the bottom and right.
    resize(258, 102);
    ViewTC.fill(Qt::white);
    QPainter p(&ViewTC);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 0, 257, 0);
    p.drawLine(0, 0, 0, 101);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(257, 0, 257, 101);
    p.drawLine(0, 101, 257, 101);
}

bool CHistogram::SetParams(const TMTC* src, TPoint ofs, const CMaskData* mask, const sRect& r)
{
    // The counts and picture are always refreshed, even for unusable input. The result is true
    // only with a source, a mask and a non-empty rectangle.
    count(src, ofs, mask, r);
    redraw();
    return src && mask && (r.x1 - r.x0) * (r.y1 - r.y0) > 0;
}

bool CHistogram::SetParams(const CFlt4Core& core)
{
    if (!core.FFlowImage || !core.FLayerData) {
        // Without an image or layer the histogram is emptied.
        count(nullptr, {}, nullptr, {});
        redraw();
        return false;
    }
    return SetParams(&core.FFlowImage->image(), core.FLayerData->viewPos, core.FMaskData, core.FMaskRect);
}

void CHistogram::count(const TMTC* src, TPoint ofs, const CMaskData* mask, const sRect& r0)
{
    // Each pixel counts mask weight × alpha / 65025, so a fully selected opaque pixel counts 1. A
    // mask weight of 128 at alpha 255 counts 32640 / 65025, about 0.502.
    for (auto& t : HistogramTable) t.fill(0);
    FSum = 0;
    sRect r = r0;
    if (src) {
        // The rectangle is clipped to the source image, so pixel reads stay inside it.
        r.x0 = std::max(r.x0, 0), r.y0 = std::max(r.y0, 0);
        r.x1 = std::min(r.x1, src->m_dwWidth), r.y1 = std::min(r.y1, src->m_dwHeight);
    }
    if (src && mask && r.x1 > r.x0 && r.y1 > r.y0) {
        // Without a mask on the layer, every pixel takes the full weight.
        const fptrEffectMaskOnLayer weight = mask->hasMask() ? FilterUtil4::maskWeightOf : FilterUtil4::maskWeightFull;
        for (int32_t y = r.y0; y < r.y1; ++y)
            for (int32_t x = r.x0; x < r.x1; ++x) {
                const uint32_t w = weight(mask, &ofs, x, y);
                const sBGRA p = *src->seekBGRA(x, y);
                const uint32_t k = w * p.A;
                // Zero-weight pixels add nothing to FSum or any bin, so they cannot mark a level
                // as used.
                if (k == 0) continue;
                const float v = float(k) / 65025.0f;
                HistogramTable[0][p.R] += v;
                HistogramTable[1][p.G] += v;
                HistogramTable[2][p.B] += v;
                HistogramTable[3][colorH::getLuma(p)] += v;
                FSum += v;
            }
    }
    // For each table, FMax is the tallest bin, FLevels the number of non-empty bins, and FMinColor
    // and FMaxColor the first and last non-empty bins. An empty table leaves minimum 255 and
    // maximum 0.
    for (int k = 0; k < 4; ++k) {
        FMax[size_t(k)] = 0;
        FLevels[size_t(k)] = 0;
        FMinColor[size_t(k)] = 255;
        FMaxColor[size_t(k)] = 0;
        bool any = false;
        for (int i = 0; i < 256; ++i) {
            const float e = HistogramTable[size_t(k)][size_t(i)];
            FMax[size_t(k)] = std::max(FMax[size_t(k)], e);
            if (e == 0) continue;
            ++FLevels[size_t(k)];
            if (!any) FMinColor[size_t(k)] = i;
            FMaxColor[size_t(k)] = i;
            any = true;
        }
    }
}

void CHistogram::SetHistogramType(eHistogramType t)
{
    FType = t;
    redraw();
}

void CHistogram::drawTable(int k, QRgb colour, bool multiply)
{
    if (FLevels[size_t(k)] == 0) return;
    // Full height is the smaller of four times the mean non-empty bin and the peak, so one spike
    // does not flatten the rest. Example: FSum 1000 over 50 levels gives 80; with a peak of 300, s
    // = 80. A bin of 40 then gets h = 50 and fills rows 51 to 100, and bins above 80 fill the
    // whole column.
    const float s = std::min(FSum * 4 / float(FLevels[size_t(k)]), FMax[size_t(k)]);
    if (s == 0) return;
    for (int x = 1; x <= 256; ++x) {
        const float e = HistogramTable[size_t(k)][size_t(x - 1)];
        const int h = int(std::clamp(std::nearbyint(100 - e * 100 / s), 0.0f, 100.0f));
        // Reaching 100 means the bar has no height.
        if (h >= 100) continue;
        for (int y = h + 1; y <= 100; ++y) {
            // Row and column are both offset by one to skip the frame.
            QRgb* px = reinterpret_cast<QRgb*>(ViewTC.scanLine(y)) + x;
            // In multiply mode the three RGB tables darken each other where they overlap, so
            // shared areas show mixed colours.
            if (multiply)
                *px = qRgb(qRed(*px) * qRed(colour) / 255, qGreen(*px) * qGreen(colour) / 255,
                           qBlue(*px) * qBlue(colour) / 255);
            else
                *px = colour;
        }
    }
}

void CHistogram::redraw()
{
    // Only the interior is cleared; the frame drawn in the constructor stays.
    for (int y = 1; y <= 100; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(ViewTC.scanLine(y));
        for (int x = 1; x <= 256; ++x) row[x] = qRgb(255, 255, 255);
    }
    const QRgb colours[3] = {qRgb(204, 85, 85), qRgb(85, 204, 85), qRgb(85, 85, 204)};
    switch (FType) {
    case HISTOGRAM_RGB:
        for (int k = 0; k < 3; ++k) drawTable(k, colours[k], true);
        break;
    case HISTOGRAM_R:
    case HISTOGRAM_G:
    case HISTOGRAM_B:
        // R, G and B map to tables 0 to 2 through FType - 1.
        drawTable(FType - 1, colours[FType - 1], true);
        break;
    case HISTOGRAM_Y:
        drawTable(3, qRgb(0, 0, 0), false);
        break;
    }
    update();
}

void CHistogram::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, ViewTC);
}

// ---- level track bars

TLevelsTrackbar::TLevelsTrackbar(QWidget* parent) : QWidget(parent) {}

void TLevelsTrackbar::SetChannel(TLevelsChannel c)
{
    FChannel = c;
    update();
}

void TLevelsTrackbar::SetPosition(TLevelsTrackbarPart part, float value)
{
    // The position is clamped to 0..1. An unchanged value returns early, so updates passing
    // between numbers and tracks stop here. FChangePart is set before OnChange so the handler can
    // ask which handle moved.
    if (part == ltpNone) return;
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == FPositions[part]) return;
    FPositions[part] = value;
    update();
    FChangePart = part;
    if (OnChange) OnChange(this);
}

int TLevelsTrackbar::handleX(TLevelsTrackbarPart part) const
{
    // Positions run over width - 6 pixels with a 3-pixel margin on each side. The middle is stored
    // as a fraction of the span between the ends. Example: width 264 gives w = 258. With minimum
    // 0.2, maximum 0.6 and middle 0.5, p = 0.4, and x = 3 + 103 = 106.
    const float w = float(width() - 6);
    float p = FPositions[part];
    if (part == ltpMid) p = FPositions[ltpMin] + (FPositions[ltpMax] - FPositions[ltpMin]) * p;
    return 3 + int(std::lround(w * p));
}

void TLevelsTrackbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width();
    // The input track is a 3-pixel groove, and the output track is 8 pixels tall with a gradient.
    const QRect inner(3, 0, W - 6, TrackbarType == ltInput ? 3 : 8);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(inner.topLeft(), inner.topRight());
    p.drawLine(inner.topLeft(), inner.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(inner.bottomLeft(), inner.bottomRight());
    p.drawLine(inner.topRight(), inner.bottomRight());
    const QRect in = inner.adjusted(1, 1, -1, -1);
    if (TrackbarType == ltInput) {
        p.fillRect(in, palette().color(QPalette::Button));
    } else {
        // FChannel picks the bright end: white for RGB, otherwise the channel colour.
        const QColor ends[4] = {Qt::white, Qt::red, Qt::green, Qt::blue};
        QLinearGradient g(in.left(), 0, in.right(), 0);
        g.setColorAt(0, Qt::black);
        g.setColorAt(1, ends[FChannel]);
        p.fillRect(in.adjusted(1, 1, -1, -1), g);
    }
    const TLevelsTrackbarPart parts[3] = {ltpMin, ltpMid, ltpMax};
    const int images[3] = {4, 5, 6};
    for (int i = 0; i < 3; ++i) {
        // The output track has no middle handle.
        if (parts[i] == ltpMid && TrackbarType == ltOutput) continue;
        const QImage img = posImage(images[i]);
        const int x = handleX(parts[i]);
        const int y = TrackbarType == ltInput ? 3 : 2;
        if (!img.isNull()) {
            p.drawImage(x - img.width() / 2, y, img);
        } else {
            // No appearance (tests without it): a plain marker.
            const QPoint tri[3] = {{x, y}, {x - 4, y + 7}, {x + 4, y + 7}};
            p.setBrush(i == 0 ? Qt::black : i == 1 ? Qt::gray : Qt::white);
            p.setPen(Qt::black);
            p.drawPolygon(tri, 3);
        }
    }
    // A disabled track is covered with the disabled button colour.
    if (!isEnabled()) p.fillRect(inner, palette().color(QPalette::Disabled, QPalette::Button));
}

void TLevelsTrackbar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !isEnabled()) return;
    const int x = int(e->position().x());
    const int dMin = std::abs(x - handleX(ltpMin)), dMax = std::abs(x - handleX(ltpMax));
    // On the input track the middle handle wins when it is at least as close as the nearer end.
    TLevelsTrackbarPart part = dMin < dMax ? ltpMin : ltpMax;  // the maximum wins a tie
    if (TrackbarType == ltInput && std::abs(x - handleX(ltpMid)) <= std::min(dMin, dMax)) part = ltpMid;
    FDown = part;
    // Focus moves to the edit registered for the grabbed handle. A null entry, such as the output
    // track's middle, focuses nothing.
    if (QWidget* f = FocusControls[part]) f->setFocus(Qt::MouseFocusReason);
    dragTo(x);
}

void TLevelsTrackbar::mouseMoveEvent(QMouseEvent* e)
{
    if (FDown != ltpNone) dragTo(int(e->position().x()));
}

void TLevelsTrackbar::mouseReleaseEvent(QMouseEvent*) { FDown = ltpNone; }

// The input ends cannot pass each other. The middle is stored as its fraction between them: with
// lo 0.2, hi 0.6 and p 0.5 it becomes 0.75. The output track moves its ends freely.
void TLevelsTrackbar::dragTo(int x)
{
    const float W = float(width() - 6);
    if (W <= 0) return;
    const float p = float(x - 3) / W;
    // A drag with no grabbed handle reaches SetPosition, which ignores ltpNone.
    if (TrackbarType == ltOutput || FDown == ltpNone) {
        SetPosition(FDown, p);
        return;
    }
    const float lo = FPositions[ltpMin], hi = FPositions[ltpMax];
    switch (FDown) {
    case ltpMin:
        SetPosition(ltpMin, std::min(p, hi));
        break;
    case ltpMax:
        SetPosition(ltpMax, std::max(p, lo));
        break;
    default:
        // Coinciding ends leave the middle where it is.
        if (hi > lo) SetPosition(ltpMid, (p - lo) / (hi - lo));
        break;
    }
}

// ---- levels

TFormLevels4::TFormLevels4(QWidget* parent) : TFormFilter(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_LEVELS));
    setFixedSize(416, 300);
    ButtonOK->move(316, 8);
    ButtonCancel->move(316, 40);
    CheckBoxPreview->move(316, 72);
    QLabel* lc = new QLabel(str(zbStr::S_FLTDLG_LEVELS_CHANNEL), this);
    lc->setGeometry(16, 11, 96, 16);
    CmbC = new QComboBox(this);
    CmbC->addItems({QStringLiteral("RGB"), QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")});
    CmbC->setGeometry(112, 8, 80, 22);
    lc->setBuddy(CmbC);
    GroupBoxC = new QGroupBox(this);
    GroupBoxC->setGeometry(8, 36, 292, 256);
    const int gx = 8, gy = 36;  // the group box's origin: the controls below lie in its frame
    LabelI = new QLabel(str(zbStr::S_FLTDLG_LEVELS_IN), this);
    LabelI->setGeometry(gx + 15, gy + 14, 100, 16);
    HistogramI = new CHistogram(this);
    HistogramI->move(gx + 15, gy + 40);
    const QString f0 = QStringLiteral("%1.0f");
    makeRow(IMin, 0, 0, f0);
    makeRow(IMid, 0, 0, QStringLiteral("%1.2f"));
    makeRow(IMax, 0, 0, f0);
    makeRow(OMin, 0, 0, f0);
    makeRow(OMax, 0, 0, f0);
    // Levels rows use the level tracks instead of their own track bars.
    for (fltWin::SNumRow* r : {&IMin, &IMid, &IMax, &OMin, &OMax}) numberOnly(*r);
    LabelI->setBuddy(IMin.edit);
    IMin.edit->setGeometry(gx + 120, gy + 12, 44, 20);
    IMid.edit->setGeometry(gx + 168, gy + 12, 44, 20);
    IMax.edit->setGeometry(gx + 216, gy + 12, 44, 20);
    setRange(IMin, 0, 0, 255);
    // The middle runs from 0.01 to 1.99 in steps of 0.01. It is stored × 100 in one byte.
    setRange(IMid, 1, 0.01f, 1.99f, 0.01f);
    setRange(IMax, 255, 0, 255);
    setRange(OMin, 0, 0, 255);
    setRange(OMax, 255, 0, 255);
    TrackI = new TLevelsTrackbar(this);
    TrackI->setGeometry(gx + 12, gy + 146, 264, 12);
    // These edits take focus when a handle is grabbed.
    TrackI->FocusControls = {IMin.edit, IMax.edit, IMid.edit};
    LabelO = new QLabel(str(zbStr::S_FLTDLG_LEVELS_OUT), this);
    LabelO->setGeometry(gx + 15, gy + 168, 100, 16);
    LabelO->setBuddy(OMin.edit);
    OMin.edit->setGeometry(gx + 168, gy + 166, 44, 20);
    OMax.edit->setGeometry(gx + 216, gy + 166, 44, 20);
    TrackO = new TLevelsTrackbar(this);
    TrackO->TrackbarType = ltOutput;
    TrackO->setGeometry(gx + 12, gy + 192, 264, 12);
    TrackO->FocusControls = {OMin.edit, OMax.edit, nullptr};
    ChkL = fltWin::make<QCheckBox>(this, zbStr::S_FLTDLG_LINEAR, gx + 15, gy + 220, 120, 20);
    ButtonD = fltWin::make<QPushButton>(this, zbStr::S_FLTDLG_DEFAULTS_R, 316, 200, 88, 20);
    ButtonA = fltWin::make<QPushButton>(this, zbStr::S_FLTDLG_AUTO, 316, 232, 88, 20);
    TrackI->OnChange = [this](TLevelsTrackbar* t) { ValueChange(t); };
    TrackO->OnChange = [this](TLevelsTrackbar* t) { ValueChange(t); };
    connect(ChkL, &QCheckBox::clicked, this, [this] { ValueChange(ChkL); });
    connect(ButtonD, &QPushButton::clicked, this, [this] { ValueChange(ButtonD); });
    connect(ButtonA, &QPushButton::clicked, this, [this] { ValueChange(ButtonA); });
    connect(CmbC, &QComboBox::currentIndexChanged, this, [this] { CmbCChange(); });
    // Watched for focus-out, so crossed input ends are put in order when the user leaves the edit.
    IMin.edit->installEventFilter(this);
    IMax.edit->installEventFilter(this);
    QWidget* order[] = {CmbC, IMin.edit, IMid.edit, IMax.edit, OMin.edit, OMax.edit, ChkL,
                        ButtonOK, ButtonCancel, CheckBoxPreview, ButtonD, ButtonA};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TFormLevels4::tracksFollow()
{
    // Each SetPosition that moves a handle also fires the track's OnChange.
    TrackI->SetPosition(ltpMin, IMin.num.GetPosition());
    TrackI->SetPosition(ltpMax, IMax.num.GetPosition());
    TrackI->SetPosition(ltpMid, IMid.num.GetPosition());
    TrackO->SetPosition(ltpMin, OMin.num.GetPosition());
    TrackO->SetPosition(ltpMax, OMax.num.GetPosition());
}

void TFormLevels4::reset()
{
    // All four channels get the defaults: middle 100 (1.00), input maximum 255, output maximum
    // 255, everything else 0. The channel shown in the combo does not change, and the controls
    // take the same defaults.
    std::memset(&FCurParam, 0, sizeof FCurParam);
    uint8_t* b = bytes();
    for (int c = 0; c < 4; ++c) {
        b[4 + c] = 100;
        b[8 + c] = 255;
        b[16 + c] = 255;
    }
    IMin.num.SetValue(0);
    IMid.num.SetValue(1);
    IMax.num.SetValue(255);
    OMin.num.SetValue(0);
    OMax.num.SetValue(255);
    tracksFollow();
    ChkL->setChecked(last().levels.linear);
}

// Only R, G and B (channels 1 to 3) get the range actually used in their histogram; channel 0
// keeps its reset values. The result is written only to the record, not to the controls.
void TFormLevels4::autoRange()
{
    uint8_t* b = bytes();
    for (int k = 0; k < 3; ++k) {
        const int lo = HistogramI->FMinColor[size_t(k)], hi = HistogramI->FMaxColor[size_t(k)];
        // A gap of at least one is kept. With lo = hi = 100, the minimum is 99 and the maximum
        // 101. An empty table (lo 255, hi 0) gives 127 and 255.
        b[1 + k] = uint8_t(std::max(0, std::min(lo, (lo + hi - 1) / 2)));
        b[9 + k] = uint8_t(std::min(255, std::max(hi, lo + 1)));
    }
}

void TFormLevels4::InitControls()
{
    // The histogram is counted once, from the layer as the dialog opens.
    HistogramI->SetParams(*FltMngr);
    CmbC->setCurrentIndex(0);
    reset();
    CheckBoxPreview->setChecked(last().levels.preview);
}

// Only the channel shown is written, so edits already made to other channels stay in the record. A
// middle of 1.25 is stored as 125.
void TFormLevels4::ReadParam()
{
    const int c = std::clamp(CmbC->currentIndex(), 0, 3);
    uint8_t* b = bytes();
    b[c] = uint8_t(roundHalfAway(IMin.num.Value()));
    b[4 + c] = uint8_t(roundHalfAway(IMid.num.Value() * 100));
    b[8 + c] = uint8_t(roundHalfAway(IMax.num.Value()));
    b[12 + c] = uint8_t(roundHalfAway(OMin.num.Value()));
    b[16 + c] = uint8_t(roundHalfAway(OMax.num.Value()));
    b[20] = ChkL->isChecked() ? 1 : 0;
}

int TFormLevels4::ControlChanged(const void* Sender)
{
    if (Sender == &IMin.num) {
        // Only while the ends are in order is a gap under 1 widened to 1. Crossed values wait for
        // focus-out in eventFilter.
        if (IMax.num.Value() > IMin.num.Value()) {
            IMin.num.SetValue(std::min(IMin.num.Value(), IMax.num.Value() - 1));
            TrackI->SetPosition(ltpMin, IMin.num.GetPosition());
        }
        return 2;
    }
    if (Sender == &IMid.num) {
        TrackI->SetPosition(ltpMid, IMid.num.GetPosition());
        return 2;
    }
    if (Sender == &IMax.num) {
        if (IMax.num.Value() > IMin.num.Value()) {
            IMax.num.SetValue(std::max(IMin.num.Value() + 1, IMax.num.Value()));
            TrackI->SetPosition(ltpMax, IMax.num.GetPosition());
        }
        return 2;
    }
    if (Sender == &OMin.num) {
        TrackO->SetPosition(ltpMin, OMin.num.GetPosition());
        return 2;
    }
    if (Sender == &OMax.num) {
        TrackO->SetPosition(ltpMax, OMax.num.GetPosition());
        return 2;
    }
    if (Sender == TrackI) {
        switch (TrackI->ChangePart()) {
        case ltpMin:
            IMin.num.SetPosition(TrackI->Position(ltpMin));
            // A handle dragged onto or past the other end is set back to one step from it, and the
            // track follows.
            if (IMax.num.Value() <= IMin.num.Value()) {
                IMin.num.SetValue(IMax.num.Value() - 1);
                TrackI->SetPosition(ltpMin, IMin.num.GetPosition());
            }
            break;
        case ltpMax:
            IMax.num.SetPosition(TrackI->Position(ltpMax));
            if (IMin.num.Value() >= IMax.num.Value()) {
                IMax.num.SetValue(IMin.num.Value() + 1);
                TrackI->SetPosition(ltpMax, IMax.num.GetPosition());
            }
            break;
        case ltpMid:
            IMid.num.SetPosition(TrackI->Position(ltpMid));
            break;
        default:
            break;
        }
        return 2;
    }
    if (Sender == TrackO) {
        // The output ends are not kept in order.
        if (TrackO->ChangePart() == ltpMin) OMin.num.SetPosition(TrackO->Position(ltpMin));
        if (TrackO->ChangePart() == ltpMax) OMax.num.SetPosition(TrackO->Position(ltpMax));
        return 2;
    }
    if (Sender == ChkL) return 1;
    // Defaults reset all four channels, not only the one shown.
    if (Sender == ButtonD) {
        reset();
        return 1;
    }
    if (Sender == ButtonA) {
        reset();
        autoRange();
        return 1;
    }
    return 0;
}

bool TFormLevels4::eventFilter(QObject* watched, QEvent* event)
{
    // Typed ends may cross while the user types; leaving the edit puts them in order.
    if (event->type() == QEvent::FocusOut && (watched == IMin.edit || watched == IMax.edit)) {
        // The guard is raised for these adjustments and then restored to its earlier value, so an
        // outer guard stays in force.
        const bool wasGuarded = UpdateNow;
        UpdateNow = true;
        if (IMax.num.Value() <= IMin.num.Value()) {
            if (watched == IMin.edit)
                IMax.num.SetValue(std::max(IMin.num.Value() + 1, IMax.num.Value()));
            else
                IMin.num.SetValue(std::min(IMin.num.Value(), IMax.num.Value() - 1));
        }
        TrackI->SetPosition(ltpMin, IMin.num.GetPosition());
        TrackI->SetPosition(ltpMax, IMax.num.GetPosition());
        UpdateNow = wasGuarded;
        // In order now: the number's own change settles and previews as usual.
        ValueChange(watched == IMin.edit ? &IMin.num : &IMax.num);
    }
    // The event still goes to the base filter, so focus handling is unchanged.
    return TFormFilter::eventFilter(watched, event);
}

void TFormLevels4::CmbCChange()
{
    // The guard is raised while the controls load a different channel, then restored.
    const bool wasGuarded = UpdateNow;
    UpdateNow = true;
    const int c = std::clamp(CmbC->currentIndex(), 0, 3);
    const uint8_t* b = bytes();
    IMin.num.SetValue(b[c]);
    // The middle is stored in hundredths.
    IMid.num.SetValue(float(b[4 + c]) / 100);
    IMax.num.SetValue(b[8 + c]);
    OMin.num.SetValue(b[12 + c]);
    OMax.num.SetValue(b[16 + c]);
    // The combo index 0 to 3 doubles as the histogram type and the output gradient channel.
    HistogramI->SetHistogramType(eHistogramType(c));
    TrackO->SetChannel(TLevelsChannel(c));
    tracksFollow();
    UpdateNow = wasGuarded;
}

void TFormLevels4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    fltLast::SLevels4& l = last().levels;
    const uint8_t* b = bytes();
    // All four channels are stored, including ones not shown when OK was pressed.
    for (int c = 0; c < 4; ++c) {
        l.inMin[c] = b[c];
        l.middle[c] = b[4 + c];
        l.inMax[c] = b[8 + c];
        l.outMin[c] = b[12 + c];
        l.outMax[c] = b[16 + c];
    }
    l.linear = b[20] != 0;
    l.preview = CheckBoxPreview->isChecked();
}

// ---- brightness and contrast

TFormBrightnessContrast4::TFormBrightnessContrast4(QWidget* parent) : TFormFilter(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_BRICON));
    setFixedSize(344, 140);
    const QString f = QStringLiteral("%1.0f");
    makeRow(B, zbStr::S_FLTDLG_BRIGHTNESS_B, 0, f);
    makeRow(C, zbStr::S_FLTDLG_CONTRAST_C, 0, f);
    // The two rows are stacked 44 pixels apart, with edits at x 168.
    stacked(B, 8, 168);
    stacked(C, 52, 168);
    for (fltWin::SNumRow* r : {&B, &C}) {
        // Five characters are enough for "-100" plus a sign or digit being typed.
        r->edit->setMaxLength(5);
        r->track->SetCenterLine(true);
        setRange(*r, 0, -100, 100);
    }
    ChkL = fltWin::make<QCheckBox>(this, zbStr::S_FLTDLG_LINEAR, 16, 100, 120, 20);
    ButtonD = fltWin::make<QPushButton>(this, zbStr::S_FLTDLG_DEFAULTS_R, 240, 104, 88, 20);
    connect(ChkL, &QCheckBox::clicked, this, [this] { ValueChange(ChkL); });
    connect(ButtonD, &QPushButton::clicked, this, [this] { ValueChange(ButtonD); });
}

void TFormBrightnessContrast4::InitControls()
{
    // Always opens neutral; only the flags come from the last use.
    B.num.SetValue(0);
    C.num.SetValue(0);
    B.trackFollows();
    C.trackFollows();
    ChkL->setChecked(last().brightnessContrast.linear);
    CheckBoxPreview->setChecked(last().brightnessContrast.preview);
}

int TFormBrightnessContrast4::ControlChanged(const void* Sender)
{
    if (const int r = fltWin::followRows({&B, &C}, Sender)) return r;
    if (Sender == ChkL) return 1;
    if (Sender == ButtonD) {
        B.num.SetValue(0);
        C.num.SetValue(0);
        B.trackFollows();
        C.trackFollows();
        // Defaults also clear the linear flag, which InitControls takes from the last use.
        ChkL->setChecked(false);
        return 1;
    }
    return 0;
}

void TFormBrightnessContrast4::ReadParam()
{
    fltObj::initFltObj4(FCurParam);
    FCurParam.data0.all = roundHalfAway(B.num.Value());
    FCurParam.data1.all = roundHalfAway(C.num.Value());
    // The linear flag goes into data2 as 0 or 1.
    FCurParam.data2.all = ChkL->isChecked() ? 1 : 0;
}

void TFormBrightnessContrast4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    last().brightnessContrast.brightness = FCurParam.data0.all;
    last().brightnessContrast.contrast = FCurParam.data1.all;
    last().brightnessContrast.linear = ChkL->isChecked();
    last().brightnessContrast.preview = CheckBoxPreview->isChecked();
}

// ---- colour balance

TFormGamma4::TFormGamma4(QWidget* parent) : TFormFilter(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_GAMMA));
    setFixedSize(344, 184);
    const int ids[3] = {zbStr::S_FLTDLG_HALFTONE_R, zbStr::S_FLTDLG_HALFTONE_G, zbStr::S_FLTDLG_HALFTONE_B};
    fltWin::SNumRow* rows[3] = {&R, &G, &B};
    for (int i = 0; i < 3; ++i) {
        fltWin::SNumRow& r = *rows[i];
        makeRow(r, ids[i], 0, QStringLiteral("%.6g"));
        // Rows are 44 pixels apart. The wider edit holds values such as 1.2345 in "%.6g" form.
        stacked(r, 8 + 44 * i, 160, 56);
        r.edit->setMaxLength(6);
        r.track->SetCenterLine(true);
        r.num.UseCenter = true;
        // With UseCenter, 1 sits at the middle of the track even though 0.5..2 is not symmetric
        // around it.
        r.num.SetValueCenter(1);
        setRange(r, 1, 0.5f, 2.0f, 0.01f);
    }
    ChkS = fltWin::make<QCheckBox>(this, zbStr::S_FLTDLG_GAMMA_SYNC, 16, 140, 200, 20);
    ButtonD = fltWin::make<QPushButton>(this, zbStr::S_FLTDLG_DEFAULTS_E, 240, 104, 88, 20);
    connect(ButtonD, &QPushButton::clicked, this, [this] { ValueChange(ButtonD); });
}

void TFormGamma4::InitControls()
{
    for (fltWin::SNumRow* r : {&R, &G, &B}) {
        r->num.SetValue(1);
        r->trackFollows();
    }
    ChkS->setChecked(last().gamma.sync);
    CheckBoxPreview->setChecked(last().gamma.preview);
}

int TFormGamma4::ControlChanged(const void* Sender)
{
    fltWin::SNumRow* rows[3] = {&R, &G, &B};
    for (fltWin::SNumRow* r : rows) {
        // With sync on, a typed value is copied to the other rows and every track follows.
        if (Sender == &r->num) {
            if (ChkS->isChecked()) {
                for (fltWin::SNumRow* o : rows) {
                    if (o != r) o->num.SetValue(r->num.Value());
                    o->trackFollows();
                }
            } else {
                r->trackFollows();
            }
            return 2;
        }
        if (Sender == r->track) {
            if (ChkS->isChecked()) {
                for (fltWin::SNumRow* o : rows) {
                    // With sync on, a dragged track position is copied to the other tracks and
                    // every number follows. All three share one range, so the values match.
                    if (o != r) o->track->SetPosition(r->track->GetPosition());
                    o->numFollows();
                }
            } else {
                r->numFollows();
            }
            return 2;
        }
    }
    if (Sender == ButtonD) {
        for (fltWin::SNumRow* r : rows) {
            r->num.SetValue(1);
            r->trackFollows();
        }
        // Defaults also turn sync off.
        ChkS->setChecked(false);
        return 1;
    }
    return 0;
}

void TFormGamma4::ReadParam()
{
    fltObj::initFltObj4(FCurParam);
    // The three gammas go into the record as floats, not integers.
    FCurParam.data0._float = R.num.Value();
    FCurParam.data1._float = G.num.Value();
    FCurParam.data2._float = B.num.Value();
}

void TFormGamma4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    last().gamma.red = FCurParam.data0._float;
    last().gamma.green = FCurParam.data1._float;
    last().gamma.blue = FCurParam.data2._float;
    last().gamma.sync = ChkS->isChecked();
    last().gamma.preview = CheckBoxPreview->isChecked();
}

// ---- hue/saturation

TFormHueSaturation4::TFormHueSaturation4(QWidget* parent) : TFormFilter(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_HLS));
    setFixedSize(344, 208);
    const QString f = QStringLiteral("%1.0f");
    makeRow(H, zbStr::S_FLTDLG_HUE, 0, f);
    makeRow(S, zbStr::S_FLTDLG_SATURATION, 0, f);
    makeRow(L, zbStr::S_FLTDLG_LIGHTNESS, 0, f);
    fltWin::SNumRow* rows[3] = {&H, &S, &L};
    for (int i = 0; i < 3; ++i) {
        stacked(*rows[i], 8 + 44 * i, 168);
        rows[i]->track->SetCenterLine(true);
        // The hue edit takes five characters, the others four.
        rows[i]->edit->setMaxLength(i == 0 ? 5 : 4);
    }
    setRange(H, 0, -999, 999);
    H.num.SetWraps(nullptr, true, -180, 180);
    setRange(S, 0, -100, 100);
    setRange(L, 0, -100, 100);
    ChkM = fltWin::make<QCheckBox>(this, zbStr::S_FLTDLG_MONOTONE, 16, 140, 160, 20);
    ChkL = fltWin::make<QCheckBox>(this, zbStr::S_FLTDLG_LINEAR_I, 16, 164, 160, 20);
    ButtonD = fltWin::make<QPushButton>(this, zbStr::S_FLTDLG_DEFAULTS_R, 240, 104, 88, 20);
    connect(ChkM, &QCheckBox::clicked, this, [this] { ValueChange(ChkM); });
    connect(ChkL, &QCheckBox::clicked, this, [this] { ValueChange(ChkL); });
    connect(ButtonD, &QPushButton::clicked, this, [this] { ValueChange(ButtonD); });
}

void TFormHueSaturation4::InitControls()
{
    for (fltWin::SNumRow* r : {&H, &S, &L}) {
        r->num.SetValue(0);
        r->trackFollows();
    }
    // Monotone always opens off; only linear comes from the last use.
    ChkM->setChecked(false);
    ChkL->setChecked(last().hueSaturation.linear);
    CheckBoxPreview->setChecked(last().hueSaturation.preview);
}

int TFormHueSaturation4::ControlChanged(const void* Sender)
{
    if (const int r = fltWin::followRows({&H, &S, &L}, Sender)) return r;
    if (Sender == ChkM) {
        // The saturation keeps its track position and reads it on the new range.
        S.num.SetValueMin(ChkM->isChecked() ? 0 : -100);
        S.numFollows();
        return 1;
    }
    if (Sender == ChkL) return 1;
    if (Sender == ButtonD) {
        ChkM->setChecked(false);
        // The saturation's full range is restored before it is zeroed.
        S.num.SetValueMin(-100);
        ChkL->setChecked(false);
        for (fltWin::SNumRow* r : {&H, &S, &L}) {
            r->num.SetValue(0);
            r->trackFollows();
        }
        return 1;
    }
    return 0;
}

void TFormHueSaturation4::ReadParam()
{
    fltObj::initFltObj4(FCurParam);
    FCurParam.data0.all = roundHalfAway(H.num.Value());
    FCurParam.data1.all = roundHalfAway(S.num.Value());
    FCurParam.data2.all = roundHalfAway(L.num.Value());
    // The two flags go in the first two bytes of data3.
    FCurParam.data3.b0 = ChkM->isChecked() ? 1 : 0;
    FCurParam.data3.b1 = ChkL->isChecked() ? 1 : 0;
}

void TFormHueSaturation4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    fltLast::SHueSaturation4& h = last().hueSaturation;
    h.hue = FCurParam.data0.all;
    h.saturation = FCurParam.data1.all;
    h.lightness = FCurParam.data2.all;
    h.monotone = FCurParam.data3.b0 != 0;
    h.linear = FCurParam.data3.b1 != 0;
    h.preview = CheckBoxPreview->isChecked();
}

// ---- posterization

TFormPosterize4::TFormPosterize4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_POSTER));
    setFixedSize(344, 296);
    makeRow(L, zbStr::S_FLTDLG_POSTER_LEVELS, 0, QStringLiteral("%1.0f"));
    L.edit->setMaxLength(4);
    stacked(L, 248, 176);
    // The level count runs from 2 to 254 and defaults to 2.
    setRange(L, 2, 2, 254);
}

void TFormPosterize4::InitControls()
{
    L.num.SetValue(float(last().posterize.levels));
    L.trackFollows();
    CheckBoxPreview->setChecked(last().posterize.preview);
}

int TFormPosterize4::ControlChanged(const void* Sender) { return fltWin::followRows({&L}, Sender); }

void TFormPosterize4::ReadParam()
{
    fltObj::initFltObj2(FCurParam);
    // Levels are stored as an integer in data0.
    FCurParam.data0.all = roundHalfAway(L.num.Value());
}

void TFormPosterize4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    last().posterize.levels = FCurParam.data0.all;
    last().posterize.preview = CheckBoxPreview->isChecked();
}

// ---- two-level monochrome

TFormThreshold4::TFormThreshold4(QWidget* parent) : TFormFilter(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_THRESHOLD));
    setFixedSize(392, 196);
    ButtonOK->move(292, 8);
    ButtonCancel->move(292, 40);
    CheckBoxPreview->move(292, 72);
    makeRow(T, zbStr::S_FLTDLG_THRESHOLD_T, 0, QStringLiteral("%1.0f"));
    // The row gets no track space; its track is placed under the histogram instead.
    fltWin::placeRow(T, 8, 16, 120, 48, 0, 0, 0);
    HistogramY = new CHistogram(this);
    HistogramY->move(15, 36);
    // The histogram spans y 36 to 138, so the track sits just below its plot.
    T.track->setGeometry(13, 140, 263, 11);
    // The threshold runs from 1 to 255 and defaults to 128.
    setRange(T, 128, 1, 255);
    ButtonD = fltWin::make<QPushButton>(this, zbStr::S_FLTDLG_DEFAULTS, 292, 136, 88, 20);
    ButtonA = fltWin::make<QPushButton>(this, zbStr::S_FLTDLG_AUTO, 292, 168, 88, 20);
    connect(ButtonD, &QPushButton::clicked, this, [this] { ValueChange(ButtonD); });
    connect(ButtonA, &QPushButton::clicked, this, [this] { ValueChange(ButtonA); });
}

void TFormThreshold4::InitControls()
{
    T.num.SetValue(float(last().threshold.threshold));
    T.trackFollows();
    HistogramY->SetParams(*FltMngr);
    CheckBoxPreview->setChecked(last().threshold.preview);
}

int TFormThreshold4::ControlChanged(const void* Sender)
{
    if (const int r = fltWin::followRows({&T}, Sender)) return r;
    if (Sender == ButtonA) {
        const int lo = HistogramY->FMinColor[3], hi = HistogramY->FMaxColor[3];
        // Auto picks the middle of the luma range used, rounded up. With lo 20 and hi 200 it gives
        // 219 / 2 + 1 = 110. An empty histogram (lo 255, hi 0) gives 128.
        T.num.SetValue(float((lo + hi - 1) / 2 + 1));
        T.trackFollows();
        return 1;
    }
    if (Sender == ButtonD) {
        T.num.SetValue(128);
        T.trackFollows();
        return 1;
    }
    return 0;
}

void TFormThreshold4::ReadParam()
{
    fltObj::initFltObj2(FCurParam);
    FCurParam.data0.b0 = uint8_t(roundHalfAway(T.num.Value()));
    // The threshold sits in byte b0, and b1 is always set to 1.
    FCurParam.data0.b1 = 1;
}

void TFormThreshold4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    last().threshold.threshold = FCurParam.data0.b0;
    last().threshold.preview = CheckBoxPreview->isChecked();
}

// ---- the units' entries

bool Levels4::executeDialog(sFltObj6& rec, CFlt4Core& core) { return fltWin::executeDialog<TFormLevels4>(rec, core); }
// Each entry runs its form through fltWin::executeDialog on the caller's record and core.
bool BrightnessContrast4::executeDialog(sFltObj4& rec, CFlt4Core& core)
{
    return fltWin::executeDialog<TFormBrightnessContrast4>(rec, core);
}
bool Gamma4::executeDialog(sFltObj4& rec, CFlt4Core& core) { return fltWin::executeDialog<TFormGamma4>(rec, core); }
bool HueSaturation4::executeDialog(sFltObj4& rec, CFlt4Core& core)
{
    return fltWin::executeDialog<TFormHueSaturation4>(rec, core);
}
bool Posterize4::executeDialog(sFltObj2& rec, CFlt4Core& core)
{
    return fltWin::executeDialog<TFormPosterize4>(rec, core);
}
bool Threshold4::executeDialog(sFltObj2& rec, CFlt4Core& core)
{
    return fltWin::executeDialog<TFormThreshold4>(rec, core);
}
