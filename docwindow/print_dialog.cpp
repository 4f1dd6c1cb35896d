/*
 * A print layout dialog that places copies of a picture on the printer's sheet, with helpers that
 * read the printer and draw a tiled preview. prepare loads the page, the image size and
 * resolution, and a TPrintValue. From then on the layout lives only in FPrintOffset and
 * FPrintSize, in printer dots, and each edit field shows them in its chosen unit. FSizeChanging
 * marks fields that code is reloading, so their change handlers do nothing; FPrepared blocks the
 * handlers until prepare succeeds. Every layout change redraws the preview through FOnDrawWork,
 * and writeBack turns the layout back into millimetres and a scale factor.
 */
#include "docwindow/print_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "controls/num_controls.h"
#include "docwindow/print_paper.h"
#include "raster/length_units.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

constexpr int kPreviewSide = 248;
constexpr float kPositionLimitMM = 25000.0f;
constexpr float kShortestMM = 10.0f, kLongestMM = 1000.0f;

// The combo's index is used as the unit itself. So unitCombo's item order (pixel or dot, inch, cm,
// mm) must match TUnitType, and unitCombo gets utmm or utpixel as the index to select.
TUnitType unitOf(const QComboBox* c) { return TUnitType(std::clamp(c->currentIndex(), 0, 3)); }

float convert(TUnitType from, TUnitType to, float v, float res) { return zBUnit::convertUnit(from, to, v, res); }

QString lengthText(float v, TUnitType u)
{
    return u == utpixel ? QString::asprintf("%1.0f", double(v)) : QString::asprintf("%1.2f", double(v));
}

QComboBox* unitCombo(QWidget* parent, bool pixel, int index)
{
    auto* c = new QComboBox(parent);
    // The first item reads pixel for the image and dot for the printer; both stand for unit index
    // 0.
    c->addItem(str(pixel ? zbStr::S_PRTDLG_UNIT_PIXEL : zbStr::S_PRTDLG_UNIT_DOT));
    for (int id : {zbStr::S_PRTDLG_UNIT_INCH, zbStr::S_PRTDLG_UNIT_CM, zbStr::S_PRTDLG_UNIT_MM}) c->addItem(str(id));
    c->setCurrentIndex(index);
    return c;
}

QLabel* label(QWidget* parent, const QString& text, int x, int y, int w)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 18);
    return l;
}

}  // namespace

namespace DlgPrint {

bool getPrinterInfo(QPrinter& printer, TPrinterInfo& info)
{
    // Returns false for an invalid printer, and also for a page without size or resolution;
    // prepare then refuses the dialog.
    if (!printer.isValid()) return false;
    const TPrintPage page = printPaper::pageOf(printer);
    info.Physical = QSize(page.physicalW, page.physicalH);
    info.Printable = QRect(page.printLeft, page.printTop, page.printRight - page.printLeft, page.printBottom - page.printTop);
    info.DPI = QSize(page.dpiX, page.dpiY);
    info.Landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    info.DeviceName = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName().toStdString()
                                                                   : printer.printerName().toStdString();
    info.PortName.clear();
    info.FormName = printer.pageLayout().pageSize().name().toStdString();
    // Colour is 2 and grayscale 1; prepare shows the gray label only for 1.
    info.Color = printer.colorMode() == QPrinter::Color ? 2 : 1;
    info.Copies = std::max(printer.copyCount(), 1);
    return info.Physical.width() > 0 && info.Physical.height() > 0 && page.dpiX > 0 && page.dpiY > 0;
}

int showPrintDialog(QWidget* parent, QPrinter& printer, TPrintValue& v, QSize imageSize, int ppi,
                    const TFormPrintDrawEvent& draw, const std::function<int(QDialog*)>& show)
{
    TFormPrint dlg(printer, parent);
    dlg.FOnDrawWork = draw;
    // If prepare refuses, the result is cancel, the dialog is never shown, and v is untouched.
    if (!dlg.prepare(v, imageSize, float(ppi))) return mrCancel;
    // Without a show callback the dialog runs its own modal loop.
    const int r = show ? show(&dlg) : dlg.exec();
    // Both print and settings done write the layout back into v, and a failed write turns the
    // result into cancel. Any other result leaves v as it was.
    if (r == mrOK || r == mrSettingsEnd) return dlg.writeBack(v) ? r : mrCancel;
    return mrCancel;
}

// Fills ARect of AImage with view repeated ARepeat times across and down; each output pixel is the
// box average of q by q samples. fx and fy are source pixels per output pixel over all repeats,
// and sample coordinates wrap modulo the view size into the next copy. Example: a 100-pixel-wide
// view repeated twice in 50 pixels gives fx 4. With q 4, column 10 samples 40 to 43, and column 30
// samples 120 to 123, which wrap to 20 to 23 of the second copy.
void drawTiledPreview(const QImage& view, QImage& AImage, const QRect& ARect, QSize ARepeat, int AQuality)
{
    const int rw = ARect.width(), rh = ARect.height();
    if (view.isNull() || AImage.isNull() || rw <= 0 || rh <= 0 || ARepeat.width() < 1 || ARepeat.height() < 1)
        return;
    const QImage src = view.convertToFormat(QImage::Format_RGB32);
    const int vw = src.width(), vh = src.height();
    // A quality below 1 is taken as one sample per pixel.
    const int q = std::max(AQuality, 1);
    const double fx = double(vw) * ARepeat.width() / rw, fy = double(vh) * ARepeat.height() / rh;
    const double step = 1.0 / q;
    const int x0 = std::min(std::max(ARect.left(), 0), AImage.width() - 1);
    const int x1 = std::min(ARect.left() + rw, AImage.width());
    const int y0 = std::max(ARect.top(), 0), y1 = std::min(ARect.top() + rh, AImage.height());
    // Sample columns are the same on every row, so they are computed once; sample rows are
    // recomputed for each output row.
    std::vector<int> cols(size_t(std::max(x1 - x0, 0)) * size_t(q));
    for (int x = x0; x < x1; ++x)
        for (int k = 0; k < q; ++k)
            cols[size_t(x - x0) * size_t(q) + size_t(k)] = int(((k * step) + (x - ARect.left())) * fx + 0.5) % vw;
    std::vector<int> rows(static_cast<size_t>(q), 0);
    for (int y = y0; y < y1; ++y) {
        for (int k = 0; k < q; ++k) rows[size_t(k)] = int(((k * step) + (y - ARect.top())) * fy + 0.5) % vh;
        auto* d = reinterpret_cast<QRgb*>(AImage.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            unsigned r = 0, g = 0, b = 0;
            for (int ky = 0; ky < q; ++ky) {
                const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(rows[size_t(ky)]));
                for (int kx = 0; kx < q; ++kx) {
                    const QRgb c = s[cols[size_t(x - x0) * size_t(q) + size_t(kx)]];
                    r += qRed(c), g += qGreen(c), b += qBlue(c);
                }
            }
            const unsigned n = unsigned(q * q);
            // The average is written opaque, whatever the target held.
            d[x] = qRgb(int(r / n), int(g / n), int(b / n));
        }
    }
}

}  // namespace DlgPrint

// ---- the dialog

TFormPrint::TFormPrint(QPrinter& printer, QWidget* parent) : TDialogBaseForm(parent), FPrinter(printer)
{
    setWindowTitle(str(zbStr::S_PRTDLG_CAPTION));
    ButtonOK->setText(str(zbStr::S_PRTDLG_PRINT));
    BoxPreview = new QWidget(this);
    BoxPreview->setGeometry(8, 8, kPreviewSide, kPreviewSide);
    // The preview box has no paint code of its own: eventFilter paints it and handles its mouse
    // events. With tracking off, moves arrive only while a button is held.
    BoxPreview->installEventFilter(this);
    BoxPreview->setMouseTracking(false);

    // Position, size and scale.
    GrpSize = new QWidget(this);
    GrpSize->setGeometry(264, 8, 352, 160);
    // Each field pairs a label with a TNumEdit bound to the field's TNumMngr, whose value the
    // handlers read.
    auto field = [this](SUnitField& f, int caption, int y) {
        f.label = label(GrpSize, str(caption), 0, y + 2, 70);
        f.edit = new TNumEdit(GrpSize);
        f.edit->SetAlignment(Qt::AlignRight);
        f.edit->SetAssociate(&f.num);
        f.edit->setGeometry(76, y, 96, 22);
        f.label->setBuddy(f.edit);
    };
    field(X, zbStr::S_PRTDLG_LEFT, 0);
    field(Y, zbStr::S_PRTDLG_TOP, 26);
    field(W, zbStr::S_PRTDLG_WIDTH, 56);
    field(H, zbStr::S_PRTDLG_HEIGHT, 82);
    field(Scale, zbStr::S_PRTDLG_SCALE, 112);
    for (SUnitField* f : {&X, &Y, &W, &H}) {
        f->unit = unitCombo(GrpSize, false, utmm);
        f->unit->setGeometry(180, f->edit->y(), 90, 22);
    }
    Scale.unit = new QComboBox(GrpSize);
    // Scale index 1 is the logical scale (printer dots per image pixel); index 0 is relative to
    // the image's own resolution.
    Scale.unit->addItems({str(zbStr::S_PRTDLG_PERCENT), str(zbStr::S_PRTDLG_LOGICAL)});
    Scale.unit->setGeometry(180, Scale.edit->y(), 90, 22);
    Scale.edit->SetFormatString(QStringLiteral("%1.5g"));
    ChkCenter = new QCheckBox(str(zbStr::S_PRTDLG_CENTER), GrpSize);
    ChkCenter->setGeometry(0, 138, 200, 20);
    ChkAutoSize = new QCheckBox(str(zbStr::S_PRTDLG_AUTOSIZE), this);
    ChkAutoSize->setGeometry(264, 172, 200, 20);
    ChkAutoSize->setChecked(true);

    // Repeats.
    ChkRepeat = new QCheckBox(str(zbStr::S_PRTDLG_REPEAT), this);
    ChkRepeat->setGeometry(264, 198, 200, 20);
    GrpRepeat = new QWidget(this);
    GrpRepeat->setGeometry(284, 220, 330, 26);
    auto repeat = [this](TNumEdit*& e, TNumMngr& n, int caption, int x) {
        QLabel* l = label(GrpRepeat, str(caption), x, 4, 50);
        e = new TNumEdit(GrpRepeat);
        e->SetAlignment(Qt::AlignRight);
        e->SetFormatString(QStringLiteral("%1.0f"));
        e->SetAssociate(&n);
        e->setGeometry(x + 52, 2, 48, 22);
        l->setBuddy(e);
        label(GrpRepeat, str(zbStr::S_PRTDLG_TIMES), x + 104, 4, 24);
        // Repeats run from 1 to 25 and start at 1.
        n.SetValues(nullptr, 1, 1, 25);
    };
    repeat(EdtRepeatX, NumRepeatX, zbStr::S_PRTDLG_REPEAT_X, 0);
    repeat(EdtRepeatY, NumRepeatY, zbStr::S_PRTDLG_REPEAT_Y, 140);

    // The picture and the printer.
    ChkImage = new QCheckBox(str(zbStr::S_PRTDLG_IMAGE), this);
    GrpImage = new QWidget(this);
    label(GrpImage, str(zbStr::S_PRTDLG_IMG_SIZE), 20, 0, 80);
    LblImageW = label(GrpImage, {}, 100, 0, 80);
    LblImageH = label(GrpImage, {}, 184, 0, 80);
    CmbImage = unitCombo(GrpImage, true, utpixel);
    CmbImage->setGeometry(270, 0, 80, 20);
    label(GrpImage, str(zbStr::S_PRTDLG_IMG_RES), 20, 22, 80);
    LblImageRes = label(GrpImage, {}, 100, 22, 160);
    ChkPrinter = new QCheckBox(str(zbStr::S_PRTDLG_PRINTER), this);
    GrpPrinter = new QWidget(this);
    LblPrinterName = label(GrpPrinter, {}, 20, 0, 420);
    LblOrientation = label(GrpPrinter, {}, 20, 20, 80);
    LblColor = label(GrpPrinter, {}, 100, 20, 80);
    label(GrpPrinter, str(zbStr::S_PRTDLG_SHEET), 20, 40, 80);
    LblSheetName = label(GrpPrinter, {}, 100, 40, 200);
    LblSheetW = label(GrpPrinter, {}, 100, 60, 80);
    LblSheetH = label(GrpPrinter, {}, 184, 60, 80);
    CmbSheet = unitCombo(GrpPrinter, false, utmm);
    CmbSheet->setGeometry(270, 60, 80, 20);
    LblResX = label(GrpPrinter, {}, 20, 80, 160);
    LblResY = label(GrpPrinter, {}, 184, 80, 160);
    BtnSetup = new QPushButton(str(zbStr::S_PRTDLG_SETUP), GrpPrinter);
    BtnSetup->setGeometry(360, 56, 120, 24);
    ChkImage->setChecked(true);
    ChkPrinter->setChecked(true);

    BtnEnd = new QPushButton(str(zbStr::S_PRTDLG_END), this);
    // The OK handler runs first, then the dialog ends with mrSettingsEnd. showPrintDialog writes
    // that result back too, but PrintPreview does not print.
    connect(BtnEnd, &QPushButton::clicked, this, [this] {
        ButtonOKClick();
        done(DlgPrint::mrSettingsEnd);
    });
    // The default page setup is the system dialog. It answers whether the user accepted, which
    // BtnSetupClick checks before preparing again.
    OnPageSetup = [this](QPrinter& p) {
        QPageSetupDialog d(&p, this);
        return d.exec() == QDialog::Accepted;
    };

    connect(ChkImage, &QCheckBox::toggled, this, [this] { ChkInfoClick(); });
    connect(ChkPrinter, &QCheckBox::toggled, this, [this] { ChkInfoClick(); });
    connect(ChkRepeat, &QCheckBox::toggled, this, [this] { ChkRepeatClick(); });
    connect(ChkAutoSize, &QCheckBox::toggled, this, [this] { ChkAutoSizeClick(); });
    connect(ChkCenter, &QCheckBox::toggled, this, [this] { ChkCenterClick(); });
    connect(CmbImage, &QComboBox::currentIndexChanged, this, [this] { CmbInfoChange(); });
    connect(CmbSheet, &QComboBox::currentIndexChanged, this, [this] { CmbInfoChange(); });
    for (SUnitField* f : {&X, &Y}) {
        connect(f->unit, &QComboBox::currentIndexChanged, this, [this, f] { CmbPositionChange(*f); });
        // W and H pass their own manager as the sender, so NumSizeChange can tell which side was
        // typed.
        f->num.OnChange = [this, f](TNumMngr*) { NumPositionChange(*f); };
    }
    for (SUnitField* f : {&W, &H}) {
        connect(f->unit, &QComboBox::currentIndexChanged, this, [this, f] { CmbPositionChange(*f); });
        f->num.OnChange = [this](TNumMngr* n) { NumSizeChange(n); };
    }
    connect(Scale.unit, &QComboBox::currentIndexChanged, this, [this] {
        // The scale is reloaded in the new unit under the guard, so a change raised by the reload
        // is not taken as a typed scale.
        FSizeChanging = true;
        setupScale();
        FSizeChanging = false;
    });
    Scale.num.OnChange = [this](TNumMngr* n) { NumSizeChange(n); };
    NumRepeatX.OnChange = [this](TNumMngr*) { NumRepeatChange(); };
    NumRepeatY.OnChange = [this](TNumMngr*) { NumRepeatChange(); };
    connect(BtnSetup, &QPushButton::clicked, this, [this] { BtnSetupClick(); });
    layoutPanels();
}

float TFormPrint::dpi(bool vertical) const
{
    return float(vertical ? FPrinterInfo.DPI.height() : FPrinterInfo.DPI.width());
}

bool TFormPrint::prepare(const TPrintValue& v, QSize imageSize, float ppi)
{
    // The dialog counts as unprepared until every step below succeeds, so toggles raised meanwhile
    // are ignored by the handlers that check FPrepared.
    FPrepared = false;
    // !(ppi > 0) also rejects a NaN resolution.
    if (imageSize.width() <= 0 || imageSize.height() <= 0 || !(ppi > 0)) return false;
    if (!DlgPrint::getPrinterInfo(FPrinter, FPrinterInfo)) return false;
    FImageSize = imageSize;
    FImagePPI = ppi;
    // Held true to the end, so field reloads and the click handlers called below do not redraw
    // before the final drawWork.
    FSizeChanging = true;
    CmbInfoChange();
    LblImageRes->setText(QString::asprintf("%d ", int(ppi)) + str(zbStr::S_PRTDLG_DPI));
    LblPrinterName->setText(QString::fromStdString(FPrinterInfo.DeviceName));
    LblOrientation->setText(str(FPrinterInfo.Landscape ? zbStr::S_PRTDLG_LANDSCAPE : zbStr::S_PRTDLG_PORTRAIT));
    LblColor->setText(str(FPrinterInfo.Color == 1 ? zbStr::S_PRTDLG_GRAY : zbStr::S_PRTDLG_COLOR));
    LblSheetName->setText(QString::fromStdString(FPrinterInfo.FormName));
    LblResX->setText(str(zbStr::S_PRTDLG_HRES) + QString::asprintf(" %d ", FPrinterInfo.DPI.width()) +
                     str(zbStr::S_PRTDLG_DPI));
    LblResY->setText(str(zbStr::S_PRTDLG_VRES) + QString::asprintf(" %d ", FPrinterInfo.DPI.height()) +
                     str(zbStr::S_PRTDLG_DPI));
    // The scale limits: the shorter side at least 10 mm, the longer at most 1000 mm.
    const float L = float(std::max(imageSize.width(), imageSize.height()));
    const float S = float(std::min(imageSize.width(), imageSize.height()));
    // The Physical limits are logical percentages (printer dots per image pixel times 100); the
    // Scale limits are the same bounds relative to the image's resolution. Example: at 600 dpi, 10
    // mm is about 236 dots, so a 1000-pixel short side gives a floor near 23.6 %; at 300 ppi that
    // floor is about 11.8 %. Both use the horizontal resolution.
    FPhysicalLo = 100.0f * convert(utmm, utpixel, kShortestMM, dpi(false)) / S;
    FPhysicalHi = 100.0f * convert(utmm, utpixel, kLongestMM, dpi(false)) / L;
    FScaleLo = FPhysicalLo * ppi / dpi(false);
    FScaleHi = FPhysicalHi * ppi / dpi(false);
    buildSheet();

    ChkRepeat->setChecked(v.RepeatX > 1 || v.RepeatY > 1);
    NumRepeatX.SetValue(float(v.RepeatX));
    NumRepeatY.SetValue(float(v.RepeatY));
    // Auto size implies centring, so either one checks the centre box.
    ChkCenter->setChecked(v.Center || v.Auto);
    ChkAutoSize->setChecked(v.Auto);
    FPrepared = true;
    if (v.Auto) {
        fit();
    } else {
        // v.Scale is a factor of the image's own size: 1200 pixels at 300 ppi, printed at 600 dpi
        // with scale 1, give 2400 dots, four inches.
        FPrintSize = QSizeF(double(imageSize.width()) * dpi(false) * v.Scale / ppi,
                            double(imageSize.height()) * dpi(true) * v.Scale / ppi);
        if (v.Center) centre();
        else FPrintOffset = QPointF(convert(utmm, utpixel, v.Left, dpi(false)), convert(utmm, utpixel, v.Top, dpi(true)));
    }
    // These handlers are called directly because setChecked raises no toggle when the state is
    // unchanged, and any toggles raised earlier came before FPrepared was set.
    ChkRepeatClick();
    ChkAutoSizeClick();
    ChkCenterClick();
    showFields();
    FSizeChanging = false;
    drawWork(4);
    return true;
}

bool TFormPrint::writeBack(TPrintValue& v) const
{
    // Fails before a successful prepare, so an unprepared dialog never overwrites v.
    if (FImageSize.width() <= 0 || FImageSize.height() <= 0 || !(FImagePPI > 0) || !FPrepared) return false;
    v.RepeatX = int(std::trunc(NumRepeatX.Value() + 0.5f));
    v.RepeatY = int(std::trunc(NumRepeatY.Value() + 0.5f));
    v.Auto = ChkAutoSize->isChecked();
    v.Center = v.Auto || ChkCenter->isChecked();
    v.Left = convert(utpixel, utmm, float(FPrintOffset.x()), dpi(false));
    v.Top = convert(utpixel, utmm, float(FPrintOffset.y()), dpi(true));
    // The factor comes from the width alone and inverts the size formula in prepare; the height
    // follows from the image's aspect.
    v.Scale = float(double(FImagePPI) * FPrintSize.width() / (double(FImageSize.width()) * dpi(false)));
    return true;
}

// ---- fields

void TFormPrint::setupPosition(SUnitField& f, float px, bool vertical)
{
    // Positions may run 25000 mm either way, in the field's unit. Pixels show whole numbers and
    // other units five significant digits. Amount is 1 for pixels and millimetres and 0.1 for
    // inches and centimetres.
    const TUnitType u = unitOf(f.unit);
    const float d = dpi(vertical), lim = convert(utmm, u, kPositionLimitMM, d);
    f.edit->SetFormatString(u == utpixel ? QStringLiteral("%1.0f") : QStringLiteral("%1.5g"));
    f.num.Amount = (u == utpixel || u == utmm) ? 1.0f : 0.1f;
    f.num.SetValues(nullptr, convert(utpixel, u, px, d), -lim, lim);
}

void TFormPrint::setupSize(SUnitField& f, float px, bool vertical)
{
    const TUnitType u = unitOf(f.unit);
    const float d = dpi(vertical);
    // r is this side of the image over the other. The shorter side has 10 mm as its floor and the
    // longer has 1000 mm as its ceiling. Each field's other bound is scaled by r, so the other
    // side keeps to the same range. Example: a 2000 by 1000 image allows widths of 20 to 1000 mm
    // and heights of 10 to 500 mm.
    const float r = vertical ? float(FImageSize.height()) / float(FImageSize.width())
                             : float(FImageSize.width()) / float(FImageSize.height());
    const float lo = r < 1 ? kShortestMM : kShortestMM * r, hi = r < 1 ? kLongestMM * r : kLongestMM;
    f.edit->SetFormatString(u == utpixel ? QStringLiteral("%1.0f") : QStringLiteral("%1.5g"));
    f.num.Amount = (u == utpixel || u == utmm) ? 1.0f : 0.1f;
    f.num.SetValues(nullptr, convert(utpixel, u, px, d), convert(utmm, u, lo, d), convert(utmm, u, hi, d));
}

float TFormPrint::shownScale() const
{
    // Shows 100 before the first prepare, while there is no print size.
    if (!FPrepared && FPrintSize.isEmpty()) return 100.0f;
    const double w = FImageSize.width();
    if (Scale.unit->currentIndex() == 1) return float(100.0 * FPrintSize.width() / w);
    // 100 here means the picture prints at its own pixels per inch.
    return float(100.0 * FImagePPI * FPrintSize.width() / (w * dpi(false)));
}

void TFormPrint::setupScale()
{
    const bool logical = Scale.unit->currentIndex() == 1;
    // Logical scale steps by 10 and relative scale by 1; each uses its own limits from prepare.
    Scale.num.Amount = logical ? 10.0f : 1.0f;
    Scale.num.SetValues(nullptr, shownScale(), logical ? FPhysicalLo : FScaleLo, logical ? FPhysicalHi : FScaleHi);
}

void TFormPrint::showFields()
{
    // The previous guard is restored rather than cleared, so a call made inside another guarded
    // section keeps that section's guard.
    const bool was = FSizeChanging;
    FSizeChanging = true;
    setupPosition(X, float(FPrintOffset.x()), false);
    setupPosition(Y, float(FPrintOffset.y()), true);
    setupSize(W, float(FPrintSize.width()), false);
    setupSize(H, float(FPrintSize.height()), true);
    setupScale();
    FSizeChanging = was;
}

void TFormPrint::fit()
{
    const int rx = std::max(int(std::trunc(NumRepeatX.Value() + 0.5f)), 1);
    const int ry = std::max(int(std::trunc(NumRepeatY.Value() + 0.5f)), 1);
    double w = 0, h = 0;
    // The copy is fitted into one cell of the printable area divided by the repeat counts; then
    // the whole block is centred on the physical sheet.
    printLayout::fitCopy(double(FPrinterInfo.Printable.width()) / rx, double(FPrinterInfo.Printable.height()) / ry,
                         FImageSize.width(), FImageSize.height(), w, h);
    FPrintSize = QSizeF(w, h);
    centre();
}

void TFormPrint::centre()
{
    const int rx = std::max(int(std::trunc(NumRepeatX.Value() + 0.5f)), 1);
    const int ry = std::max(int(std::trunc(NumRepeatY.Value() + 0.5f)), 1);
    // Centres the whole block of rx by ry copies on the physical sheet; a block larger than the
    // sheet gets a negative offset.
    FPrintOffset = QPointF((FPrinterInfo.Physical.width() - rx * FPrintSize.width()) / 2,
                           (FPrinterInfo.Physical.height() - ry * FPrintSize.height()) / 2);
}

void TFormPrint::NumSizeChange(const void* Sender)
{
    // Ignored while code reloads the fields, before prepare, and while auto size owns the size.
    if (FSizeChanging || !FPrepared || ChkAutoSize->isChecked()) return;
    const double iw = FImageSize.width(), ih = FImageSize.height();
    if (Sender == &W.num) {
        const double w = convert(unitOf(W.unit), utpixel, W.num.Value(), dpi(false));
        // The other side follows the image's aspect, corrected by the ratio of the printer's
        // resolutions so the printed shape stays true. Example: a 1000 by 500 image set to 2000
        // dots wide at equal resolutions becomes 1000 dots high.
        FPrintSize = QSizeF(w, w * ih / iw * dpi(true) / dpi(false));
    } else if (Sender == &H.num) {
        const double h = convert(unitOf(H.unit), utpixel, H.num.Value(), dpi(true));
        FPrintSize = QSizeF(h * iw / ih * dpi(false) / dpi(true), h);
    } else if (Sender == &Scale.num) {
        const double s = Scale.num.Value() / 100.0;
        // A logical scale multiplies image pixels directly; the relative scale converts through
        // image ppi to printer dpi.
        if (Scale.unit->currentIndex() == 1) FPrintSize = QSizeF(iw * s, ih * s);
        else FPrintSize = QSizeF(iw * dpi(false) * s / FImagePPI, ih * dpi(true) * s / FImagePPI);
    } else {
        return;
    }
    if (ChkCenter->isChecked()) centre();
    // Every field is reloaded, so the other side and the scale show the new size.
    showFields();
    drawWork(4);
}

void TFormPrint::NumPositionChange(SUnitField& f)
{
    // Centring and auto size own the offset, so typed positions are ignored while either is on.
    if (FSizeChanging || !FPrepared || ChkCenter->isChecked() || ChkAutoSize->isChecked()) return;
    const bool vertical = &f == &Y;
    const double v = convert(unitOf(f.unit), utpixel, f.num.Value(), dpi(vertical));
    if (vertical) FPrintOffset.setY(v);
    else FPrintOffset.setX(v);
    drawWork(4);
}

void TFormPrint::CmbPositionChange(SUnitField& f)
{
    const bool was = FSizeChanging;
    FSizeChanging = true;
    // Only the shown unit changes: the field is reloaded from the stored dots, so nothing moves
    // and no redraw is needed.
    if (&f == &X) setupPosition(X, float(FPrintOffset.x()), false);
    else if (&f == &Y) setupPosition(Y, float(FPrintOffset.y()), true);
    else if (&f == &W) setupSize(W, float(FPrintSize.width()), false);
    else setupSize(H, float(FPrintSize.height()), true);
    FSizeChanging = was;
}

void TFormPrint::NumRepeatChange()
{
    if (FSizeChanging || !FPrepared) return;
    // The block's size depends on the repeats, so auto size refits and centring recentres.
    if (ChkAutoSize->isChecked()) fit();
    else if (ChkCenter->isChecked()) centre();
    showFields();
    drawWork(4);
}

void TFormPrint::ChkRepeatClick()
{
    const bool on = ChkRepeat->isChecked();
    // Turning repeats off puts both counts back to 1.
    if (!on) {
        NumRepeatX.SetValue(1);
        NumRepeatY.SetValue(1);
    }
    GrpRepeat->setEnabled(on);
}

void TFormPrint::ChkAutoSizeClick()
{
    const bool on = ChkAutoSize->isChecked();
    // Auto size fits the copy and forces centring. While FSizeChanging holds, as during prepare,
    // the redraw is left to the caller.
    if (on && FPrepared) {
        fit();
        ChkCenter->setChecked(true);
        showFields();
        if (!FSizeChanging) drawWork(4);
    }
    // Under auto size the size fields and the centre box are locked; ChkCenterClick then locks or
    // frees X and Y.
    ChkCenter->setEnabled(!on);
    for (SUnitField* f : {&W, &H, &Scale}) f->edit->setEnabled(!on);
    ChkCenterClick();
}

void TFormPrint::ChkCenterClick()
{
    const bool on = ChkCenter->isChecked();
    if (on && FPrepared) {
        centre();
        showFields();
        if (!FSizeChanging) drawWork(4);
    }
    X.edit->setEnabled(!on);
    Y.edit->setEnabled(!on);
}

void TFormPrint::CmbInfoChange()
{
    const TUnitType iu = unitOf(CmbImage);
    // The image size is shown at the image's resolution and the sheet size at the printer's.
    LblImageW->setText(lengthText(convert(utpixel, iu, float(FImageSize.width()), FImagePPI), iu));
    LblImageH->setText(lengthText(convert(utpixel, iu, float(FImageSize.height()), FImagePPI), iu));
    const TUnitType su = unitOf(CmbSheet);
    LblSheetW->setText(lengthText(convert(utpixel, su, float(FPrinterInfo.Physical.width()), dpi(false)), su));
    LblSheetH->setText(lengthText(convert(utpixel, su, float(FPrinterInfo.Physical.height()), dpi(true)), su));
}

void TFormPrint::ChkInfoClick() { layoutPanels(); }

void TFormPrint::layoutPanels()
{
    // Both panels open: 448 high; each closed panel gives back its room.
    const int imageH = ChkImage->isChecked() ? 48 : 14, printerH = ChkPrinter->isChecked() ? 104 : 14;
    // Each group sits under its check box, and a closed panel keeps only its 14-pixel header row.
    int y = 262;
    ChkImage->setGeometry(8, y, 300, 16);
    GrpImage->setGeometry(8, y + 18, 500, imageH - 14 > 0 ? imageH - 14 + 12 : 0);
    GrpImage->setVisible(ChkImage->isChecked());
    y += imageH + 6;
    ChkPrinter->setGeometry(8, y, 300, 16);
    GrpPrinter->setGeometry(8, y + 18, 500, printerH - 14 > 0 ? printerH - 14 + 12 : 0);
    GrpPrinter->setVisible(ChkPrinter->isChecked());
    // The buttons are pinned to the bottom; with both panels open clientH is 324 + 34 + 90 = 448.
    const int clientH = 324 + (imageH - 14) + (printerH - 14);
    ButtonOK->setGeometry(528, clientH - 92, 88, 24);
    BtnEnd->setGeometry(528, clientH - 62, 88, 24);
    ButtonCancel->setGeometry(528, clientH - 32, 88, 24);
    setFixedSize(624, clientH);
}

void TFormPrint::BtnSetupClick()
{
    TPrintValue tmp;
    // The current layout is saved first; if there is nothing to save or page setup is cancelled,
    // nothing changes.
    if (!writeBack(tmp) || !OnPageSetup || !OnPageSetup(FPrinter)) return;
    // Preparing again reads the new page and orientation and restores the saved layout on it; the
    // caller's values change only when the dialog closes.
    prepare(tmp, FImageSize, FImagePPI);
}

// ---- the sheet preview

void TFormPrint::buildSheet()
{
    FImage = QImage(kPreviewSide, kPreviewSide, QImage::Format_ARGB32_Premultiplied);
    FImage.fill(palette().color(QPalette::Button));
    QPainter p(&FImage);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(0, 0, kPreviewSide - 1, kPreviewSide - 1);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(1, 1, kPreviewSide - 3, kPreviewSide - 3);
    const int pw = FPrinterInfo.Physical.width(), ph = FPrinterInfo.Physical.height();
    constexpr int side = kPreviewSide - 8;
    int w = side, h = side;
    // The longer page side spans 240 preview pixels and the other side is scaled: a page of 4960
    // by 7016 dots gives 169 by 240.
    if (ph > pw) w = side * pw / ph;
    else if (pw > ph) h = side * ph / pw;
    const QRect sheet((kPreviewSide - w) / 2, (kPreviewSide - h) / 2, w, h);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(sheet.adjusted(0, 0, -1, -1));
    // FInnerRect is the paper inside its black border, the area drawWork maps the sheet onto.
    FInnerRect = sheet.adjusted(1, 1, -1, -1);
    FWork = QImage(kPreviewSide, kPreviewSide, QImage::Format_ARGB32);
}

void TFormPrint::drawWork(int quality)
{
    if (!FPrepared || FInnerRect.isEmpty()) return;
    // sx and sy are preview pixels per printer dot.
    const double sx = double(FInnerRect.width()) / FPrinterInfo.Physical.width();
    const double sy = double(FInnerRect.height()) / FPrinterInfo.Physical.height();
    const int rx = std::max(int(std::trunc(NumRepeatX.Value() + 0.5f)), 1);
    const int ry = std::max(int(std::trunc(NumRepeatY.Value() + 0.5f)), 1);
    // The rectangle covers the whole block of copies, rounded, and is at least one pixel each way.
    FWorkRect = QRect(int(std::trunc(FPrintOffset.x() * sx + 0.5)) + FInnerRect.left(),
                      int(std::trunc(FPrintOffset.y() * sy + 0.5)) + FInnerRect.top(),
                      std::max(int(std::trunc(FPrintSize.width() * sx * rx + 0.5)), 1),
                      std::max(int(std::trunc(FPrintSize.height() * sy * ry + 0.5)), 1));
    FWork.fill(Qt::transparent);
    // The quality goes to the callback as its sample count: 4 normally, 1 while dragging.
    if (FOnDrawWork) FOnDrawWork(FWork, FWorkRect, QSize(rx, ry), quality);
    QPainter p(&FWork);
    // Opaque where the picture lies, framed one pixel outside.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    p.fillRect(FWorkRect, Qt::white);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(palette().color(QPalette::Highlight));
    p.drawRect(FWorkRect.adjusted(-1, -1, 0, 0));
    BoxPreview->update();
}

void TFormPrint::paintPreview()
{
    QPainter p(BoxPreview);
    p.drawImage(0, 0, FImage);
    // FWork is clipped to one pixel around the paper, so copies placed off the sheet are cut at
    // its edge while the highlight frame still shows.
    p.setClipRect(FInnerRect.adjusted(-1, -1, 1, 1));
    p.drawImage(0, 0, FWork);
}

bool TFormPrint::eventFilter(QObject* o, QEvent* e)
{
    if (o != BoxPreview) return TDialogBaseForm::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::Paint: paintPreview(); return true;
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        // Other buttons, and any press before prepare, are swallowed without starting a drag.
        if (m->button() != Qt::LeftButton || !FPrepared) return true;
        const QPoint pt = m->position().toPoint();
        const QRect& r = FWorkRect;
        // 11 x 11 around each corner: from 6 before a left or top edge, 5 before a right or bottom one.
        const auto near = [&](int cx, int cy, bool right, bool bottom) {
            const int x0 = right ? cx - 5 : cx - 6, y0 = bottom ? cy - 5 : cy - 6;
            return QRect(x0, y0, 11, 11).contains(pt);
        };
        // r1 and b1 lie one past the right and bottom edges.
        const int r1 = r.left() + r.width(), b1 = r.top() + r.height();
        if (near(r.left(), r.top(), false, false)) FDragPart = pppLeftTop;
        else if (near(r1, r.top(), true, false)) FDragPart = pppRightTop;
        else if (near(r.left(), b1, false, true)) FDragPart = pppLeftBottom;
        else if (near(r1, b1, true, true)) FDragPart = pppRightBottom;
        else if (!ChkCenter->isChecked() && r.contains(pt)) FDragPart = pppInner;
        else FDragPart = pppNone;
        FLastPos = pt;
        return true;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        // Nothing moves under auto size or centring. The corners and the inner part all just move
        // the block; none of them resizes it.
        if (FDragPart == pppNone || ChkAutoSize->isChecked() || ChkCenter->isChecked()) return true;
        const QPoint pt = m->position().toPoint(), d = pt - FLastPos;
        FLastPos = pt;
        // Printer dots per preview pixel, taken from the width alone and applied to both axes.
        const double k = double(FPrinterInfo.Physical.width()) / FInnerRect.width();
        FPrintOffset += QPointF(d.x() * k, d.y() * k);
        const bool was = FSizeChanging;
        // X and Y are reloaded under the guard, so NumPositionChange does not take them as typed.
        FSizeChanging = true;
        setupPosition(X, float(FPrintOffset.x()), false);
        setupPosition(Y, float(FPrintOffset.y()), true);
        FSizeChanging = was;
        // Draws at quality 1 while dragging; the release redraws at 4.
        drawWork(1);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (FDragPart != pppNone) {
            FDragPart = pppNone;
            drawWork(4);
        }
        return true;
    default: return TDialogBaseForm::eventFilter(o, e);
    }
}
