/*
 * Provides the canvas-size and resolution dialogs and the 3 x 3 anchor picker used by the
 * canvas-size one. TSizeFormBase builds the shared pixel and unit fields and the conversions
 * between them; each subclass lays those widgets out and recomputes everything in its own
 * ParamChange. Each field edit, unit change or check box toggle calls ParamChange with its sender.
 * Only that sender's value is stored in FWidth/FHeight, with the unit it was typed in, and every
 * other field is refilled from that stored size. The exec functions run a dialog and copy its
 * result into the caller's record only when something changed.
 */
#include "shell/size_dialogs.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "controls/base_forms.h"
#include "shell/number_box.h"
#include "docwindow/doc_commands.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// Loads a string-table entry by id, decoded as UTF-8.
QString qs(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// Same order as the items each unit combo box is given, so a combo index maps straight to its
// unit.
constexpr TUnitType kComboUnits[] = {utpercent, utinch, utcm, utmm};
constexpr float kMinPx = float(zBUnit::kMinSidePixels);
constexpr float kMaxPx = float(zBUnit::kMaxSidePixels);

// A whole-pixel field limited to the allowed side length.
QDoubleSpinBox* pixelBox(QWidget* parent)
{
    auto* b = new QDoubleSpinBox(parent);
    b->setDecimals(0);
    b->setRange(kMinPx, kMaxPx);
    return b;
}

}  // namespace

// ---- the anchor picker

TSizePositionControl::TSizePositionControl(QWidget* parent) : QWidget(parent)
{
    // With an 84-pixel square, resizeEvent splits the inner area into cells of 26 or 27 pixels.
    setFixedSize(84, 84);
    setFocusPolicy(Qt::NoFocus);
}

QRect TSizePositionControl::cellRect(int i) const { return i >= 0 && i < 9 ? FPositionRect[i] : QRect(); }

void TSizePositionControl::resizeEvent(QResizeEvent*)
{
    // Columns take two thirds of the inner width: for width 84, a = 53 and xs = {2, 28, 55, 82},
    // so the cells span x 2..27, 28..54 and 55..81. The last column takes whatever remains up to
    // the edge.
    const int a = (width() - 4) * 2 / 3, b = (height() - 4) * 2 / 3;
    const int xs[4] = {2, a / 2 + 2, a + 2, width() - 2};
    const int ys[4] = {2, b / 2 + 2, b + 2, height() - 2};
    for (int i = 0; i < 9; ++i) {
        const int c = i % 3, r = i / 3;
        // QRect built from two corners includes both, hence the -1 that keeps neighbouring cells
        // from sharing a line.
        FPositionRect[i] = QRect(QPoint(xs[c], ys[r]), QPoint(xs[c + 1] - 1, ys[r + 1] - 1));
    }
}

void TSizePositionControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    for (int i = 0; i < 9; ++i) {
        const bool on = i == FPosition;
        // The selected cell is filled with the highlight colour and the others with the button
        // colour, each inset one pixel so a gap shows between cells.
        p.fillRect(FPositionRect[i].adjusted(1, 1, -1, -1), on ? palette().highlight() : palette().button());
        p.setPen(on ? palette().highlightedText().color() : palette().mid().color());
        p.drawRect(FPositionRect[i].adjusted(1, 1, -2, -2));
    }
}

// A left click selects the cell under the pointer. The margin outside all cells selects nothing,
// and a click on the current cell does not repaint.
void TSizePositionControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    for (int i = 0; i < 9; ++i) {
        if (!FPositionRect[i].contains(e->position().toPoint())) continue;
        if (i != FPosition) {
            FPosition = TImageSizePosition(i);
            update();
        }
        return;
    }
}

// ---- the shared size fields

TSizeFormBase::TSizeFormBase(QWidget* parent) : TDialogBaseForm(parent)
{
    // Only creates the widgets; each dialog adds LblSize, GrpPixel and GrpImage to its own layout.
    LblSize = new QLabel(this);
    GrpPixel = new QGroupBox(qs(zbStr::S_SIZEDLG_PIXEL), this);
    auto* pf = new QFormLayout(GrpPixel);
    auto pixelRow = [&](QDoubleSpinBox*& num, int label) {
        num = pixelBox(GrpPixel);
        auto* row = new QHBoxLayout;
        row->addWidget(num, 1);
        row->addWidget(new QLabel(qs(zbStr::S_NEWDOC_UNIT_PIXEL), GrpPixel));
        pf->addRow(qs(label), row);
    };
    pixelRow(NumPixelW, zbStr::S_SIZEDLG_PIXEL_W);
    pixelRow(NumPixelH, zbStr::S_SIZEDLG_PIXEL_H);

    GrpImage = new QGroupBox(qs(zbStr::S_SIZEDLG_IMAGE), this);
    auto* uf = new QFormLayout(GrpImage);
    auto unitRow = [&](QDoubleSpinBox*& num, QComboBox*& cmb, int label) {
        // Unit fields keep four decimals so small inch or centimetre values survive conversion.
        num = new TNumberBox(GrpImage);
        num->setDecimals(4);
        cmb = new QComboBox(GrpImage);
        for (int id : {zbStr::S_SIZEDLG_PERCENT, zbStr::S_NEWDOC_UNIT_INCH, zbStr::S_NEWDOC_UNIT_CM,
                       zbStr::S_NEWDOC_UNIT_MM})
            cmb->addItem(qs(id));
        auto* row = new QHBoxLayout;
        row->addWidget(num, 1);
        row->addWidget(cmb);
        uf->addRow(qs(label), row);
    };
    unitRow(NumWidth, CmbWidth, zbStr::S_SIZEDLG_IMAGE_W);
    unitRow(NumHeight, CmbHeight, zbStr::S_SIZEDLG_IMAGE_H);
}

// Subclass constructors call this after their first ParamChange(nullptr), so filling the fields at
// start fires no handler. findChildren also picks up other spin boxes, such as the resolution
// field.
void TSizeFormBase::connectFields()
{
    // Entries out of range are clamped, not thrown away.
    for (QDoubleSpinBox* b : findChildren<QDoubleSpinBox*>()) b->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    for (QDoubleSpinBox* b : {NumPixelW, NumPixelH, NumWidth, NumHeight})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this, b] { ParamChange(b); });
    for (QComboBox* c : {CmbWidth, CmbHeight})
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] { ParamChange(c); });
}

// Sides are clamped to at least one pixel, which keeps the per-cent divisions by FInitW/FInitH
// safe. The label still shows the width and height as passed in.
void TSizeFormBase::initSize(int width, int height)
{
    FInitW = std::clamp(width, 1, zBUnit::kMaxSidePixels);
    FInitH = std::clamp(height, 1, zBUnit::kMaxSidePixels);
    FWidth = float(FInitW);
    FHeight = float(FInitH);
    FWidthUnit = FHeightUnit = utpixel;
    LblSize->setText(qs(zbStr::S_SIZEDLG_CURRENT) + QStringLiteral(" :  ") +
                     QString::asprintf(zbRes::loadStr(zbStr::S_SIZEDLG_CURRENT_FMT), width,
                                       zbRes::loadStr(zbStr::S_MAIN_TIMES), height));
}

TUnitType TSizeFormBase::unitOf(const QComboBox* c) const
{
    // currentIndex is -1 when nothing is selected; the clamp maps that to per cent.
    return kComboUnits[std::clamp(c->currentIndex(), 0, 3)];
}

float TSizeFormBase::pixelsOf(float v, TUnitType u) const { return zBUnit::convertUnit(u, utpixel, v, dpi()); }

// Per cent is measured against the initial side: 1.5 inch stored at 200 dpi is 300 pixels, which
// shows as 50 for an initial 600.
float TSizeFormBase::shownIn(float v, TUnitType storedUnit, TUnitType unit, int init) const
{
    if (unit == utpercent) return pixelsOf(v, storedUnit) * 100.0f / float(init);
    return zBUnit::convertUnit(storedUnit, unit, v, dpi());
}

// For a 400-pixel side the per-cent range is kMinPx/400*100 to kMaxPx/400*100; other units take
// their range from the resolution.
void TSizeFormBase::unitRange(float& lo, float& hi, TUnitType unit, int init) const
{
    if (unit == utpercent) {
        lo = kMinPx / float(init) * 100.0f;
        hi = kMaxPx / float(init) * 100.0f;
    } else {
        zBUnit::getSizeRange(lo, hi, unit, dpi());
    }
}

// The offset is added before conversion. In relative mode with a 400-pixel side, an entry of 10
// per cent becomes 110 and is stored as 440 pixels.
void TSizeFormBase::takeUnitField(float& v, TUnitType& storedUnit, const QComboBox* cmb, const QDoubleSpinBox* num,
                                  float offset, int init) const
{
    const TUnitType u = unitOf(cmb);
    if (u == utpercent) {
        v = (float(num->value()) + offset) * float(init) / 100.0f;
        storedUnit = utpixel;
    } else {
        v = float(num->value()) + offset;
        storedUnit = u;
    }
}

// Rounds to the nearest pixel at the dialog's current resolution.
int TSizeFormBase::resultWidth() const { return int(pixelsOf(FWidth, FWidthUnit) + 0.5f); }
int TSizeFormBase::resultHeight() const { return int(pixelsOf(FHeight, FHeightUnit) + 0.5f); }

void TSizeFormBase::updatePixelCaption()
{
    GrpPixel->setTitle(QString::asprintf(zbRes::loadStr(zbStr::S_SIZEDLG_PIXEL_FMT),
                                         double(pixelsOf(FWidth, FWidthUnit)), double(pixelsOf(FHeight, FHeightUnit))));
}

// ---- canvas size

TFormImageSize::TFormImageSize(QWidget* parent, int width, int height, int dpi)
    : TSizeFormBase(parent), FDPI(std::clamp(dpi, 1, 100000))
{
    setWindowTitle(qs(zbStr::S_SIZEDLG_TITLE));
    auto* top = new QVBoxLayout(this);
    top->addWidget(LblSize);
    top->addWidget(GrpPixel);
    top->addWidget(GrpImage);
    auto* bottom = new QHBoxLayout;
    ChkRelation = new QCheckBox(qs(zbStr::S_SIZEDLG_RELATIVE), this);
    bottom->addWidget(ChkRelation, 0, Qt::AlignTop);
    bottom->addStretch(1);
    bottom->addWidget(new QLabel(qs(zbStr::S_SIZEDLG_PLACEMENT), this), 0, Qt::AlignTop);
    Position = new TSizePositionControl(this);
    bottom->addWidget(Position);
    top->addLayout(bottom);
    top->addWidget(okCancelButtons(this));

    // Order matters: the stored size must exist before ParamChange fills the fields, and the
    // fields are connected only afterwards.
    initSize(width, height);
    ParamChange(nullptr);
    connectFields();
    connect(ChkRelation, &QCheckBox::toggled, this, [this] { ParamChange(ChkRelation); });
}

// Each setValue below emits valueChanged and re-enters here; the flag turns those nested calls
// away. In relative mode every field shows the change from the initial size: for an initial width
// of 400 the pixel field shows 0, and typing 100 stores 500.
void TFormImageSize::ParamChange(QObject* sender)
{
    if (FParamChanging) return;
    FParamChanging = true;
    const TUnitType uW = unitOf(CmbWidth), uH = unitOf(CmbHeight);
    const bool rel = ChkRelation && ChkRelation->isChecked();
    // Per cent is offset by 100 so that the unchanged size shows as 0 per cent; other units are
    // offset by the initial size converted into them.
    const float oW = rel ? float(FInitW) : 0.0f, oH = rel ? float(FInitH) : 0.0f;
    auto unitOffset = [&](TUnitType u, int init) {
        if (!rel) return 0.0f;
        return u == utpercent ? 100.0f : zBUnit::convertUnit(utpixel, u, float(init), dpi());
    };
    const float oUW = unitOffset(uW, FInitW), oUH = unitOffset(uH, FInitH);
    float wlo = 0, whi = 0, hlo = 0, hhi = 0;
    unitRange(wlo, whi, uW, FInitW);
    unitRange(hlo, hhi, uH, FInitH);
    // Ranges are shifted by the same offset, so the resulting absolute size stays within the
    // allowed side length.
    NumPixelW->setRange(kMinPx - oW, kMaxPx - oW);
    NumPixelH->setRange(kMinPx - oH, kMaxPx - oH);
    NumWidth->setRange(wlo - oUW, whi - oUW);
    NumHeight->setRange(hlo - oUH, hhi - oUH);

    // A combo, the check box or nullptr takes no value here, so the stored size is kept and only
    // re-shown in the new unit or offset.
    if (sender == NumPixelW) {
        FWidth = float(NumPixelW->value()) + oW;
        FWidthUnit = utpixel;
    } else if (sender == NumWidth) {
        takeUnitField(FWidth, FWidthUnit, CmbWidth, NumWidth, oUW, FInitW);
    } else if (sender == NumPixelH) {
        FHeight = float(NumPixelH->value()) + oH;
        FHeightUnit = utpixel;
    } else if (sender == NumHeight) {
        takeUnitField(FHeight, FHeightUnit, CmbHeight, NumHeight, oUH, FInitH);
    }
    // Every field but the one being typed in follows the stored size.
    if (sender != NumPixelW) NumPixelW->setValue(pixelsOf(FWidth, FWidthUnit) - oW);
    if (sender != NumPixelH) NumPixelH->setValue(pixelsOf(FHeight, FHeightUnit) - oH);
    if (sender != NumWidth) NumWidth->setValue(shownIn(FWidth, FWidthUnit, uW, FInitW) - oUW);
    if (sender != NumHeight) NumHeight->setValue(shownIn(FHeight, FHeightUnit, uH, FInitH) - oUH);
    updatePixelCaption();
    FParamChanging = false;
}

// ---- resolution and scale

TFormResolution::TFormResolution(QWidget* parent, int width, int height, int dpi, int mode) : TSizeFormBase(parent)
{
    setWindowTitle(qs(mode == 1 ? zbStr::S_RESODLG_SCALE_TITLE : zbStr::S_RESODLG_TITLE));
    auto* top = new QVBoxLayout(this);
    top->addWidget(LblSize);
    top->addWidget(GrpPixel);
    top->addWidget(GrpImage);
    auto* resRow = new QHBoxLayout;
    StaticResolution = new QLabel(qs(zbStr::S_RESODLG_RESOLUTION), this);
    NumResolution = new QDoubleSpinBox(this);
    NumResolution->setDecimals(0);
    NumResolution->setRange(zBUnit::kMinResolution, zBUnit::kMaxResolution);
    StaticResolution->setBuddy(NumResolution);
    LblResolutionUnit = new QLabel(qs(zbStr::S_NEWDOC_PPI), this);
    resRow->addWidget(StaticResolution);
    resRow->addWidget(NumResolution, 1);
    resRow->addWidget(LblResolutionUnit);
    top->addLayout(resRow);
    ChkConstraint = new QCheckBox(qs(zbStr::S_RESODLG_CONSTRAINT), this);
    ChkConstraint->setChecked(true);
    top->addWidget(ChkConstraint);
    auto* qualityRow = new QHBoxLayout;
    StaticQuality = new QLabel(qs(zbStr::S_RESODLG_QUALITY), this);
    CmbQuality = new QComboBox(this);
    for (int id : {zbStr::S_RESODLG_QUALITY_FAST, zbStr::S_RESODLG_QUALITY_HQ, zbStr::S_RESODLG_QUALITY_HQ2})
        CmbQuality->addItem(qs(id));
    CmbQuality->setCurrentIndex(2);
    StaticQuality->setBuddy(CmbQuality);
    qualityRow->addWidget(StaticQuality);
    qualityRow->addWidget(CmbQuality, 1);
    top->addLayout(qualityRow);
    top->addWidget(okCancelButtons(this));
    // The scale form keeps the resolution it was given, out of sight.
    NumResolution->setValue(std::clamp(float(dpi), zBUnit::kMinResolution, zBUnit::kMaxResolution));
    // Kept unclamped: in scale mode resultDpi returns it exactly as given.
    FGivenDpi = dpi;
    FScaleMode = mode == 1;
    if (FScaleMode)
        for (QWidget* wgt : {static_cast<QWidget*>(StaticResolution), static_cast<QWidget*>(NumResolution),
                             static_cast<QWidget*>(LblResolutionUnit), static_cast<QWidget*>(StaticQuality),
                             static_cast<QWidget*>(CmbQuality)})
            wgt->hide();
    // The resolution the stored size was last shown at, which ParamChange needs when the
    // resolution field changes.
    FLastDpi = this->dpi();

    initSize(width, height);
    ParamChange(nullptr);
    connectFields();
    connect(NumResolution, &QDoubleSpinBox::valueChanged, this, [this] { ParamChange(NumResolution); });
    connect(ChkConstraint, &QCheckBox::toggled, this, [this] { ParamChange(ChkConstraint); });
}

// Conversions use the rounded resolution the dialog will return, not the raw field value.
float TFormResolution::dpi() const { return float(resultDpi()); }

int TFormResolution::resultDpi() const
{
    if (FScaleMode) return FGivenDpi;
    return int(NumResolution->value() + 0.5);
}

// With the ratio kept, one side's range is narrowed so the other side stays within its own limits.
// For an initial 800 x 400, rW = 2, so pixel width runs from 2 * kMinPx to kMaxPx and pixel height
// from kMinPx to kMaxPx / 2.
void TFormResolution::ParamChange(QObject* sender)
{
    if (FParamChanging) return;
    FParamChanging = true;
    const TUnitType uW = unitOf(CmbWidth), uH = unitOf(CmbHeight);
    float wlo = 0, whi = 0, hlo = 0, hhi = 0;
    unitRange(wlo, whi, uW, FInitW);
    unitRange(hlo, hhi, uH, FInitH);
    const bool fixed = ChkConstraint->isChecked();
    const float rW = float(FInitW) / float(FInitH), rH = float(FInitH) / float(FInitW);
    if (fixed) {
        // The other side must stay within its own limits too.
        NumWidth->setRange(std::max(wlo, wlo * rW), std::min(whi, whi * rW));
        NumHeight->setRange(std::max(hlo, hlo * rH), std::min(hhi, hhi * rH));
        NumPixelW->setRange(std::max(kMinPx, kMinPx * rW), std::min(kMaxPx, kMaxPx * rW));
        NumPixelH->setRange(std::max(kMinPx, kMinPx * rH), std::min(kMaxPx, kMaxPx * rH));
    } else {
        NumWidth->setRange(wlo, whi);
        NumHeight->setRange(hlo, hhi);
        NumPixelW->setRange(kMinPx, kMaxPx);
        NumPixelH->setRange(kMinPx, kMaxPx);
    }

    bool widthLeads = false, heightLeads = false;
    if (sender == NumPixelW) {
        FWidth = float(NumPixelW->value());
        FWidthUnit = utpixel;
        widthLeads = true;
    } else if (sender == NumWidth) {
        takeUnitField(FWidth, FWidthUnit, CmbWidth, NumWidth, 0, FInitW);
        widthLeads = true;
    } else if (sender == NumPixelH) {
        FHeight = float(NumPixelH->value());
        FHeightUnit = utpixel;
        heightLeads = true;
    } else if (sender == NumHeight) {
        takeUnitField(FHeight, FHeightUnit, CmbHeight, NumHeight, 0, FInitH);
        heightLeads = true;
    } else if (sender == NumResolution) {
        // Physical sides keep their length, per-cent sides their pixels.
        auto keep = [&](float& v, TUnitType& stored, TUnitType shown, const QDoubleSpinBox* num) {
            // A physical side takes its shown value again, so its pixel count follows the new
            // resolution. A per-cent side is converted to pixels at the old resolution, so its
            // pixels stay unchanged.
            if (shown != utpercent) {
                v = float(num->value());
                stored = shown;
            } else if (stored != utpixel) {
                v = zBUnit::convertUnit(stored, utpixel, v, FLastDpi);
                stored = utpixel;
            }
        };
        keep(FWidth, FWidthUnit, uW, NumWidth);
        keep(FHeight, FHeightUnit, uH, NumHeight);
        // The side shown in per cent follows the other one; when both are per cent, width leads.
        widthLeads = uH == utpercent;
        heightLeads = !widthLeads && uW == utpercent;
    }
    // The following side is computed in the leader's unit: for an initial 800 x 400, a width of 3
    // inches gives a height of 1.5 inches.
    if (fixed && widthLeads) {
        FHeight = float(FInitH) * FWidth / float(FInitW);
        FHeightUnit = FWidthUnit;
    } else if (fixed && heightLeads) {
        FWidth = float(FInitW) * FHeight / float(FInitH);
        FWidthUnit = FHeightUnit;
    }
    if (sender != NumPixelW) NumPixelW->setValue(pixelsOf(FWidth, FWidthUnit));
    if (sender != NumPixelH) NumPixelH->setValue(pixelsOf(FHeight, FHeightUnit));
    if (sender != NumWidth) NumWidth->setValue(shownIn(FWidth, FWidthUnit, uW, FInitW));
    if (sender != NumHeight) NumHeight->setValue(shownIn(FHeight, FHeightUnit, uH, FInitH));
    updatePixelCaption();
    // Recorded after the fields are refilled, so the next resolution change converts from this
    // one.
    FLastDpi = dpi();
    FParamChanging = false;
}

// ---- entry points

bool execImageSize(QWidget* parent, SImageSizeValue& v, const TDialogShow& show)
{
    TFormImageSize dlg(parent, v.width, v.height, v.dpi);
    // A show callback, when given, runs the dialog in place of exec and must return its result
    // code.
    if ((show ? show(&dlg) : dlg.exec()) != QDialog::Accepted) return false;
    const int w = dlg.resultWidth(), h = dlg.resultHeight();
    // OK with an unchanged size returns false and leaves the record, anchor included, untouched.
    if (w == v.width && h == v.height) return false;
    v.width = w;
    v.height = h;
    v.anchor = dlg.Position->position();
    return true;
}

bool execResolution(QWidget* parent, SResolutionValue& v, int mode, const TDialogShow& show)
{
    TFormResolution dlg(parent, v.width, v.height, v.dpi, mode);
    if ((show ? show(&dlg) : dlg.exec()) != QDialog::Accepted) return false;
    const int w = dlg.resultWidth(), h = dlg.resultHeight(), d = dlg.resultDpi();
    // In scale mode the returned resolution is the one passed in, so only a size change counts
    // there.
    if (w == v.width && h == v.height && d == v.dpi) return false;
    v.width = w;
    v.height = h;
    v.dpi = d;
    v.quality = dlg.CmbQuality->currentIndex();
    return true;
}
