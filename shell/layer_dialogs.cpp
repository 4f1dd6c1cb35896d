/*
 * Builds three dialogs: a new-layer dialog, one properties dialog shared by layers and masks, and
 * a rotation dialog. Each exec function fills its form from the caller's value and shows it
 * through the optional show hook or exec. It copies the controls back only on mrOK. Opacity and
 * dither density are stored as 0..255 and shown as per cent. The properties dialog draws a scaled
 * copy of the layer or mask into FImage. TPreviewBox paints that image by reference, with the
 * paper outline from paperOutline, so FFit and the position rows decide where the outline lands.
 * FChanging stops an edit and its track bar from echoing changes to each other.
 */
#include "shell/layer_dialogs.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "brush/mode_tables.h"
#include "docwindow/doc_commands.h"
#include "document/layer_mode.h"
#include "raster/block_vch.h"
#include "raster/block_vmtc.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace layerDlg {

// Stored values outside 0..255 are clamped first. For example, 128 shows as about 50.2 %.
float toPercent(int stored) { return float(std::clamp(stored, 0, 255)) * (100.0f / 255.0f); }
// Rounds to the nearest step and clamps. 50 % gives 127.5 + 0.5, so 128, and 128 survives the trip
// to 50.2 % and back.
int fromPercent(float percent) { return std::clamp(int(percent * 2.55f + 0.5f), 0, 255); }

QString initialColorName(int index)
{
    static constexpr int kIds[3] = {zbStr::S_LYRDLG_WHITE, zbStr::S_LYRDLG_BLACK, zbStr::S_LYRDLG_GREY};
    // An index outside 0..2 is clamped, so it names the white or the grey entry.
    return fltWin::str(kIds[std::clamp(index, 0, 2)]);
}

}  // namespace layerDlg

namespace {

using fltWin::str;
using layerDlg::fromPercent;
using layerDlg::toPercent;

// RGB only, with alpha 0, in the same order as the names. readValue adds the alpha.
constexpr uint32_t kInitialColors[3] = {0xFFFFFFu, 0x000000u, 0x7F7F7Fu};

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t roundHalfAway(float v) { return int32_t(v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f)); }

void fillModes(QComboBox* c)
{
    // Each combo index is a blend mode number, which modedef2 converts to and from layer modes.
    // Showing LM_MAX_NUM rows lists them all without scrolling.
    for (int bm = 0; bm < LM_MAX_NUM; ++bm) c->addItem(QString::fromStdString(modedef2::getBlendModeName(bm)));
    c->setMaxVisibleItems(LM_MAX_NUM);
}

QLabel* label(QWidget* parent, int id, int x, int y, int w, QWidget* buddy = nullptr)
{
    auto* l = fltWin::make<QLabel>(parent, id, x, y, w, 16);
    if (buddy) l->setBuddy(buddy);
    return l;
}

// A per-cent row: label, edit, "%" and a track bar, on parent.
void percentRow(fltWin::SNumRow& r, QWidget* parent, int captionId, int y, int labelX, int editX, int trackW)
{
    r.edit = new TNumEdit(parent);
    r.edit->SetFormatString(QStringLiteral("%1.0f"));
    r.edit->SetAlignment(Qt::AlignRight);
    r.edit->SetAssociate(&r.num);
    // The label runs from labelX to 4 pixels short of the edit. The "%" sits just after the
    // 48-pixel edit, and the track starts 68 pixels after the edit's left edge.
    r.label = label(parent, captionId, labelX, y + 3, editX - labelX - 4, r.edit);
    r.unit = fltWin::make<QLabel>(parent, zbStr::S_LYRDLG_PERCENT, editX + 52, y + 3, 14, 16);
    r.edit->setGeometry(editX, y, 48, 20);
    r.track = new TGraphicTrackbar(parent);
    r.track->FocusControl = r.edit;
    r.track->setGeometry(editX + 68, y + 4, trackW, 12);
    // Starts at 100 % with the track at its full position, so the edit and the track agree before
    // any value is loaded.
    r.num.SetValues(nullptr, 100, 0, 100);
    r.num.SetValueDefault(100);
    r.track->SetPosition(1);
}

// A pixel position row: label, edit and "pixel".
void positionRow(fltWin::SNumRow& r, QWidget* parent, int captionId, int x, int y)
{
    r.edit = new TNumEdit(parent);
    r.edit->SetFormatString(QStringLiteral("%1.0f"));
    r.edit->SetAlignment(Qt::AlignRight);
    r.edit->SetAssociate(&r.num);
    r.label = label(parent, captionId, x, y + 3, 44, r.edit);
    r.edit->setGeometry(x + 48, y, 64, 20);
    r.unit = fltWin::make<QLabel>(parent, zbStr::S_LYRDLG_PIXEL, x + 116, y + 3, 36, 16);
    // The ±10000 range is provisional. setImageLimits narrows it to the image size.
    r.num.SetValues(nullptr, 0, -10000, 10000);
}

void bind(fltWin::SNumRow& r, const std::function<void(const void*)>& change)
{
    fltWin::SNumRow* p = &r;
    // Edit changes report the row's TNumMngr as sender, and track moves report the track bar.
    // Comparing the sender tells the two apart. p points into the form that owns the row.
    r.num.OnChange = [change, p](TNumMngr*) { change(&p->num); };
    if (r.track) r.track->OnChange = [change](TGraphicTrackbar* t) { change(t); };
}

// The preview box: paints the owner's image and the paper's outline.
class TPreviewBox : public QWidget {
public:
    // Keeps only a reference to the owner's image, so the owner must outlive the box. Changes to
    // that image show on the next repaint.
    TPreviewBox(QWidget* parent, const QImage& image, std::function<QRect()> paper)
        : QWidget(parent), FImage(image), FPaper(std::move(paper))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, FImage);
        // The outline is asked for at every paint. An invalid rectangle, which paperOutline gives
        // while FFit.k is not positive, draws no outline.
        const QRect r = FPaper();
        if (r.isValid()) {
            p.setPen(palette().color(QPalette::Highlight));
            // Shrunk by one pixel because the one-pixel outline of drawRect reaches one past the
            // right and bottom edges.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

private:
    const QImage& FImage;
    std::function<QRect()> FPaper;
};

using layerDlg::SPreviewFit;

SPreviewFit fitPreview(const QSize& box, int w, int h)
{
    // Leaves 2 pixels on each side for drawFrames and uses only the box width, so the box is taken
    // as square. For a 124-pixel box and a 300x150 image, side is 120 and k is 0.4. The scaled
    // size is then 120x60, and the rectangle is (2, 32, 120, 60), centred vertically.
    const int side = box.width() - 4;
    SPreviewFit f;
    // For an empty image or box, f is returned as default-built.
    if (w <= 0 || h <= 0 || side <= 0) return f;
    f.k = float(side) / float(std::max(w, h));
    // The longer side gets exactly side. The shorter side is rounded and kept at 1 pixel or more.
    const int sw = w >= h ? side : std::max(1, int(std::lround(float(w) * f.k)));
    const int sh = h >= w ? side : std::max(1, int(std::lround(float(h) * f.k)));
    f.rect = QRect(2 + (side - sw) / 2, 2 + (side - sh) / 2, sw, sh);
    return f;
}

void drawFrames(QImage& img, const QRect& r, const QPalette& pal)
{
    // Draws two one-pixel frames outside r, dark two pixels out and light one pixel out. Together
    // they fill the 2-pixel margin that fitPreview leaves.
    QPainter p(&img);
    p.setPen(pal.color(QPalette::Dark));
    p.drawRect(r.adjusted(-2, -2, 1, 1));
    p.setPen(pal.color(QPalette::Light));
    p.drawRect(r.adjusted(-1, -1, 0, 0));
}

}  // namespace

// ---- new layer

TFormNewLayer::TFormNewLayer(QWidget* parent) : TDialogBaseForm(parent)
{
    setWindowTitle(str(zbStr::S_LYRDLG_NEW_TITLE));
    setFixedSize(404, 128);
    ButtonOK->move(304, 10);
    ButtonCancel->move(304, 40);
    EdtLayerName = new QLineEdit(this);
    EdtLayerName->setGeometry(100, 10, 188, 20);
    EdtLayerName->setMaxLength(255);
    label(this, zbStr::S_LYRDLG_NAME, 12, 13, 84, EdtLayerName);
    CmbDrawMode = new QComboBox(this);
    CmbDrawMode->setGeometry(100, 38, 188, 22);
    fillModes(CmbDrawMode);
    label(this, zbStr::S_LYRDLG_MODE, 12, 41, 84, CmbDrawMode);
    CmbColor = new QComboBox(this);
    CmbColor->setGeometry(100, 66, 120, 22);
    for (int i = 0; i < 3; ++i) CmbColor->addItem(layerDlg::initialColorName(i));
    label(this, zbStr::S_LYRDLG_COLOR, 12, 69, 84, CmbColor);
    ChkTransparent = fltWin::make<QCheckBox>(this, zbStr::S_LYRDLG_TRANSPARENT, 228, 67, 72, 20);
    ChkTransparent->setChecked(true);
    percentRow(Opaque, this, zbStr::S_LYRDLG_OPAQUE, 96, 12, 100, 120);

    // FLayerParam starts at the standard mode, so CmbDrawModeChange does nothing until a different
    // mode is chosen. The connection is made only after this setup.
    FLayerParam = getLayerModeInfo(LM_STD);
    CmbDrawMode->setCurrentIndex(modedef2::layerModeToBlendMode(LM_STD));
    CmbColor->setCurrentIndex(0);
    connect(CmbDrawMode, &QComboBox::currentIndexChanged, this, [this] { CmbDrawModeChange(); });
    bind(Opaque, [this](const void* s) {
        if (FChanging) return;
        FChanging = true;
        fltWin::followRows({&Opaque}, s);
        FChanging = false;
    });
    setTabOrder(EdtLayerName, CmbDrawMode);
    setTabOrder(CmbDrawMode, CmbColor);
    setTabOrder(CmbColor, ChkTransparent);
    setTabOrder(ChkTransparent, Opaque.edit);
    setTabOrder(Opaque.edit, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);
}

void TFormNewLayer::CmbDrawModeChange()
{
    // Null mode info, or the same mode as before, changes nothing.
    const SLayerParam* lp = getLayerModeInfo(modedef2::blendModeToLayerMode(CmbDrawMode->currentIndex()));
    if (!lp || lp == FLayerParam) return;
    FLayerParam = lp;
    // The captions are reset first, so a neutral suffix from the previous mode does not stay on
    // another entry.
    for (int i = 0; i < 3; ++i) CmbColor->setItemText(i, layerDlg::initialColorName(i));
    int pick = 0;
    if (lp->flags & mtfNeutral) {
        const uint32_t c = getLayerModeBgColor(lp->mode) & 0xFFFFFFu;
        // The mode's background colour picks the entry. Pure black gives 1, pure white gives 0,
        // and any other colour gives grey, 2. The picked entry then gets the neutral caption.
        // Modes without mtfNeutral select white.
        pick = c == 0 ? 1 : c == 0xFFFFFFu ? 0 : 2;
        CmbColor->setItemText(pick, QString::asprintf(zbRes::loadStr(zbStr::S_LYRDLG_NEUTRAL_FMT),
                                                      layerDlg::initialColorName(pick).toUtf8().constData(),
                                                      zbRes::loadStr(zbStr::S_LYRDLG_NEUTRAL)));
    }
    CmbColor->setCurrentIndex(pick);
}

void TFormNewLayer::readValue(TNewLayerValue& v) const
{
    v.Name = EdtLayerName->text().toStdString();
    v.LayerMode = modedef2::blendModeToLayerMode(CmbDrawMode->currentIndex());
    v.Opaque = fromPercent(Opaque.num.Value());
    v.Color = kInitialColors[std::clamp(CmbColor->currentIndex(), 0, 2)];
    // An opaque layer is filled; a transparent one keeps alpha 0.
    if (!ChkTransparent->isChecked()) v.Color |= 0xFF000000u;
}

bool execNewLayer(QWidget* parent, TNewLayerValue& value, const layerDlg::TDialogShow& show)
{
    TFormNewLayer dlg(parent);
    dlg.EdtLayerName->setText(QString::fromStdString(value.Name));
    // The given name is preselected, so typing replaces it.
    dlg.EdtLayerName->selectAll();
    if ((show ? show(&dlg) : dlg.exec()) != mrOK) return false;
    dlg.readValue(value);
    return true;
}

// ---- layer and mask properties

TFormLayerOption::TFormLayerOption(QWidget* parent) : TDialogBaseForm(parent)
{
    setWindowTitle(str(zbStr::S_LYRDLG_OPTION_TITLE));
    setFixedSize(432, 304);
    ButtonOK->move(336, 14);
    ButtonCancel->move(336, 44);

    GrpGeneral = fltWin::make<QGroupBox>(this, zbStr::S_LYRDLG_GENERAL, 8, 6, 320, 132);
    EdtLayerName = new QLineEdit(GrpGeneral);
    EdtLayerName->setGeometry(96, 22, 212, 20);
    EdtLayerName->setMaxLength(255);
    label(GrpGeneral, zbStr::S_LYRDLG_NAME, 10, 25, 84, EdtLayerName);
    CmbDrawMode = new QComboBox(GrpGeneral);
    CmbDrawMode->setGeometry(96, 48, 212, 22);
    fillModes(CmbDrawMode);
    LblDrawMode = label(GrpGeneral, zbStr::S_LYRDLG_MODE, 10, 51, 84, CmbDrawMode);
    percentRow(Opaque, GrpGeneral, zbStr::S_LYRDLG_OPAQUE, 76, 10, 96, 144);
    ChkDither = fltWin::make<QCheckBox>(GrpGeneral, zbStr::S_LYRDLG_DITHER, 10, 104, 110, 20);
    GrpDither = new QWidget(GrpGeneral);
    GrpDither->setGeometry(120, 102, 196, 24);
    percentRow(Dither, GrpDither, zbStr::S_LYRDLG_DENSITY, 2, 0, 48, 76);

    GrpPosition = fltWin::make<QGroupBox>(this, zbStr::S_LYRDLG_POSITION, 8, 144, 320, 152);
    // A fixed 124x124 canvas, the same size as BoxPreview, which paints it by reference.
    FImage = QImage(124, 124, QImage::Format_ARGB32_Premultiplied);
    FImage.fill(palette().color(QPalette::Window));
    BoxPreview = new TPreviewBox(GrpPosition, FImage, [this] { return paperOutline(); });
    BoxPreview->setGeometry(10, 20, 124, 124);
    positionRow(NumX, GrpPosition, zbStr::S_LYRDLG_LEFT, 144, 22);
    positionRow(NumY, GrpPosition, zbStr::S_LYRDLG_TOP, 144, 48);
    label(GrpPosition, zbStr::S_LYRDLG_WIDTH, 144, 78, 44);
    LblWidth = new QLabel(GrpPosition);
    LblWidth->setGeometry(192, 78, 64, 16);
    LblWidth->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label(GrpPosition, zbStr::S_LYRDLG_HEIGHT, 144, 98, 44);
    LblHeight = new QLabel(GrpPosition);
    LblHeight->setGeometry(192, 98, 64, 16);
    LblHeight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int id : {0, 1}) fltWin::make<QLabel>(GrpPosition, zbStr::S_LYRDLG_PIXEL, 260, 78 + 20 * id, 36, 16);
    ChkCrop = fltWin::make<QCheckBox>(GrpPosition, zbStr::S_LYRDLG_CROP, 144, 122, 170, 20);

    const auto change = [this](const void* s) { ValueChange(s); };
    bind(Opaque, change);
    bind(Dither, change);
    bind(NumX, change);
    bind(NumY, change);
    connect(ChkDither, &QCheckBox::toggled, this, [this] { ChkDitherClick(); });
    // toggled fires only on a change, so the dither row is enabled or disabled once here to match
    // the initial state.
    ChkDitherClick();
    setTabOrder(EdtLayerName, CmbDrawMode);
    setTabOrder(CmbDrawMode, Opaque.edit);
    setTabOrder(Opaque.edit, ChkDither);
    setTabOrder(ChkDither, Dither.edit);
    setTabOrder(Dither.edit, NumX.edit);
    setTabOrder(NumX.edit, NumY.edit);
    setTabOrder(NumY.edit, ChkCrop);
    setTabOrder(ChkCrop, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);
}

void TFormLayerOption::ValueChange(const void* Sender)
{
    if (FChanging) return;
    FChanging = true;
    fltWin::followRows({&Opaque, &Dither}, Sender);
    // A position change moves the paper outline, so the preview is repainted.
    if (Sender == &NumX.num || Sender == &NumY.num) BoxPreview->update();
    FChanging = false;
}

void TFormLayerOption::ChkDitherClick()
{
    const bool on = ChkDither->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(Dither.label), static_cast<QWidget*>(Dither.edit),
                       static_cast<QWidget*>(Dither.unit), static_cast<QWidget*>(Dither.track)})
        w->setEnabled(on);
}

void TFormLayerOption::setImageLimits(const sSize& image, const sSize& paper, bool hasImage)
{
    FImageSize = image;
    FPaperSize = paper;
    for (fltWin::SNumRow* r : {&NumX, &NumY}) {
        const int s = r == &NumX ? image.x : image.y;
        // Each axis is limited to min(s, 10000 - s). A 3000-pixel width allows ±3000, and an
        // 8000-pixel width allows ±2000.
        const float lim = float(std::min(s, 10000 - s));
        const float cur = r->num.Value();
        // The range is widened to include the current value, so a position outside the limits is
        // kept rather than clamped.
        r->num.SetValues(nullptr, cur, std::min(-lim, cur), std::max(lim, cur));
    }
    LblWidth->setText(QString::asprintf("%d", image.x));
    LblHeight->setText(QString::asprintf("%d", image.y));
    // Crop is offered only for an image larger than the paper on at least one axis.
    ChkCrop->setEnabled(hasImage && (image.x > paper.x || image.y > paper.y));
    for (QWidget* w : {static_cast<QWidget*>(NumX.edit), static_cast<QWidget*>(NumY.edit),
                       static_cast<QWidget*>(NumX.label), static_cast<QWidget*>(NumY.label)})
        w->setEnabled(hasImage);
}

QRect TFormLayerOption::paperOutline() const
{
    // With no fit, or one that prepareMaskPreview cleared, an empty rectangle is returned, so no
    // outline is drawn.
    if (FFit.k <= 0) return {};
    const float k = FFit.k;
    // The outline's corner is the image rectangle's corner shifted by X and Y scaled by k. With k
    // = 0.4 and X = 50, it starts 20 pixels further right. Its sides are kept at 1 pixel or more.
    return QRect(FFit.rect.left() + int(std::lround(NumX.num.Value() * k)),
                 FFit.rect.top() + int(std::lround(NumY.num.Value() * k)),
                 std::max(1, int(std::lround(float(FPaperSize.x) * k))),
                 std::max(1, int(std::lround(float(FPaperSize.y) * k))));
}

bool TFormLayerOption::prepareLayerPreview(const CBlockVMTC* image)
{
    FImage.fill(palette().color(QPalette::Window));
    // A null, disabled or empty image leaves the canvas blank and returns false. execLayerOption
    // then returns false without showing the dialog.
    if (!image || !image->isEnable() || image->imageSize.x <= 0 || image->imageSize.y <= 0) return false;
    const int w = image->imageSize.x, h = image->imageSize.y;
    FFit = fitPreview(FImage.size(), w, h);
    if (FFit.k <= 0) return false;
    const QRect r = FFit.rect;
    // Over a checkerboard of 4-pixel cells, blended by the layer's alpha.
    for (int y = 0; y < r.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(FImage.scanLine(r.top() + y)) + r.left();
        // Nearest-pixel sampling: each preview pixel maps back through division by k, clamped to
        // the last source row or column.
        const int sy = std::min(h - 1, int(float(y) / FFit.k));
        for (int x = 0; x < r.width(); ++x) {
            const uint32_t c = image->PixelGet(std::min(w - 1, int(float(x) / FFit.k)), sy);
            // The checkerboard cells alternate between 0xCC and 0xFF grey, by the parity of x/4
            // and y/4.
            const int bg = ((x >> 2) ^ (y >> 2)) & 1 ? 0xCC : 0xFF;
            const int a = int(c >> 24);
            // Blends with rounding, using the top byte of c as alpha. A black source with alpha
            // 128 over a white cell gives (255*127 + 127) / 255 = 127.
            auto mix = [&](int s) { return (s * a + bg * (255 - a) + 127) / 255; };
            row[x] = qRgb(mix(int(c >> 16) & 0xFF), mix(int(c >> 8) & 0xFF), mix(int(c) & 0xFF));
        }
    }
    drawFrames(FImage, r, palette());
    BoxPreview->update();
    return true;
}

bool TFormLayerOption::prepareMaskPreview(const CBlockVCH* image)
{
    FImage.fill(palette().color(QPalette::Window));
    if (!image) {
        // A new mask: only the paper's proportions.
        FFit = fitPreview(FImage.size(), FPaperSize.x, FPaperSize.y);
        if (FFit.k <= 0) return false;
        QPainter p(&FImage);
        p.fillRect(FFit.rect, palette().color(QPalette::Window));
        p.end();
        drawFrames(FImage, FFit.rect, palette());
        FFit.k = 0;  // no paper outline inside a frame that is the paper
        BoxPreview->update();
        return true;
    }
    if (!image->isEnable() || image->imageSize.x <= 0 || image->imageSize.y <= 0) return false;
    const int w = image->imageSize.x, h = image->imageSize.y;
    FFit = fitPreview(FImage.size(), w, h);
    if (FFit.k <= 0) return false;
    const QRect r = FFit.rect;
    for (int y = 0; y < r.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(FImage.scanLine(r.top() + y)) + r.left();
        const int sy = std::min(h - 1, int(float(y) / FFit.k));
        for (int x = 0; x < r.width(); ++x) {
            // Only the low byte of each mask pixel is shown, as grey.
            const int g = int(image->PixelGet(std::min(w - 1, int(float(x) / FFit.k)), sy) & 0xFF);
            row[x] = qRgb(g, g, g);
        }
    }
    drawFrames(FImage, r, palette());
    BoxPreview->update();
    return true;
}

void TFormLayerOption::setMaskMode()
{
    setWindowTitle(QString::asprintf(zbRes::loadStr(zbStr::S_LYRDLG_PROPS_FMT), zbRes::loadStr(zbStr::S_LYRDLG_MASK)));
    // Hides the mode, opacity and dither controls, then compacts the layout. The general group
    // keeps only the name, the position group moves up, and the dialog shrinks to 230 pixels high.
    for (QWidget* w : {static_cast<QWidget*>(LblDrawMode), static_cast<QWidget*>(CmbDrawMode),
                       static_cast<QWidget*>(Opaque.label), static_cast<QWidget*>(Opaque.edit),
                       static_cast<QWidget*>(Opaque.unit), static_cast<QWidget*>(Opaque.track),
                       static_cast<QWidget*>(ChkDither), GrpDither})
        w->hide();
    GrpGeneral->resize(GrpGeneral->width(), 60);
    GrpPosition->move(GrpPosition->x(), 74);
    setFixedSize(width(), 230);
}

namespace {

void showLayerValues(TFormLayerOption& d, int x, int y, const sSize& image, const sSize& paper, bool hasImage)
{
    // X and Y are set before setImageLimits, because it widens the range around the current value.
    d.NumX.num.SetValue(float(x));
    d.NumY.num.SetValue(float(y));
    d.setImageLimits(image, paper, hasImage);
}

int runDialog(QDialog& dlg, const layerDlg::TDialogShow& show) { return show ? show(&dlg) : dlg.exec(); }

}  // namespace

bool execLayerOption(QWidget* parent, TLayerOptionValue& value, const CBlockVMTC* image, const sSize& paperSize,
                     const layerDlg::TDialogShow& show)
{
    TFormLayerOption dlg(parent);
    // With no image the size is 0x0 and the position controls are disabled. prepareLayerPreview
    // then fails, so nothing is shown.
    const sSize is = image ? image->imageSize : sSize{0, 0};
    showLayerValues(dlg, value.X, value.Y, is, paperSize, image != nullptr);
    dlg.EdtLayerName->setText(QString::fromStdString(value.Name));
    dlg.CmbDrawMode->setCurrentIndex(modedef2::layerModeToBlendMode(value.LayerMode));
    dlg.Opaque.num.SetValue(toPercent(value.Opaque));
    dlg.Opaque.trackFollows();
    dlg.ChkDither->setChecked(value.Dither);
    dlg.Dither.num.SetValue(toPercent(value.DitherDensity));
    dlg.Dither.trackFollows();
    if (!dlg.prepareLayerPreview(image)) return false;
    if (runDialog(dlg, show) != mrOK) return false;
    // Positions are read back rounded half away from zero.
    value.X = roundHalfAway(dlg.NumX.num.Value());
    value.Y = roundHalfAway(dlg.NumY.num.Value());
    // Crop counts only when its box is enabled, so a checked but disabled box gives false.
    value.Crop = dlg.ChkCrop->isEnabled() && dlg.ChkCrop->isChecked();
    value.Name = dlg.EdtLayerName->text().toStdString();
    value.LayerMode = modedef2::blendModeToLayerMode(dlg.CmbDrawMode->currentIndex());
    value.Opaque = fromPercent(dlg.Opaque.num.Value());
    value.Dither = dlg.ChkDither->isChecked();
    value.DitherDensity = fromPercent(dlg.Dither.num.Value());
    return true;
}

bool execMaskOption(QWidget* parent, TMaskOptionValue& value, const CBlockVCH* image, const sSize& paperSize,
                    const layerDlg::TDialogShow& show)
{
    TFormLayerOption dlg(parent);
    dlg.setMaskMode();
    // A new mask, with a null image, takes the paper's size. Its limits and its Width and Height
    // labels follow the paper, while the positions stay disabled.
    const sSize is = image ? image->imageSize : paperSize;
    showLayerValues(dlg, value.X, value.Y, is, paperSize, image != nullptr);
    dlg.EdtLayerName->setText(QString::fromStdString(value.Name));
    if (!dlg.prepareMaskPreview(image)) return false;
    if (runDialog(dlg, show) != mrOK) return false;
    value.X = roundHalfAway(dlg.NumX.num.Value());
    value.Y = roundHalfAway(dlg.NumY.num.Value());
    value.Crop = dlg.ChkCrop->isEnabled() && dlg.ChkCrop->isChecked();
    value.Name = dlg.EdtLayerName->text().toStdString();
    return true;
}

// ---- rotation

TFormRotation::TFormRotation(QWidget* parent) : TDialogBaseForm(parent)
{
    setWindowTitle(str(zbStr::S_LYRDLG_ROTATE_TITLE));
    setFixedSize(300, 72);
    ButtonOK->move(200, 10);
    ButtonCancel->move(200, 40);
    Value.edit = new TNumEdit(this);
    // %1.4g allows fractional angles, unlike the whole-number rows.
    Value.edit->SetFormatString(QStringLiteral("%1.4g"));
    Value.edit->SetAlignment(Qt::AlignRight);
    Value.edit->SetAssociate(&Value.num);
    Value.edit->setGeometry(108, 24, 56, 20);
    Value.label = label(this, zbStr::S_LYRDLG_ANGLE, 12, 27, 46, Value.edit);
    Value.unit = fltWin::make<QLabel>(this, zbStr::S_LYRDLG_DEGREE, 168, 27, 16, 16);
    Value.track = new TGraphicTrackbar(this);
    Value.track->SetOrientation(gtCounterClockWise);
    Value.track->FocusControl = Value.edit;
    Value.track->setGeometry(60, 14, 40, 40);
    // Entry accepts -999..999, while SetWraps is given -180 and 180.
    Value.num.SetValues(nullptr, 0, -999, 999);
    Value.num.SetWraps(nullptr, true, -180, 180);
    Value.num.SetValueDefault(0);
    Value.trackFollows();
    bind(Value, [this](const void* s) {
        if (FChanging) return;
        FChanging = true;
        fltWin::followRows({&Value}, s);
        FChanging = false;
    });
    setTabOrder(Value.edit, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);
}

bool execRotation(QWidget* parent, float& angle, const layerDlg::TDialogShow& show)
{
    TFormRotation dlg(parent);
    if (runDialog(dlg, show) != mrOK) return false;
    // The angle is returned as entered, without rounding.
    angle = dlg.Value.num.Value();
    return true;
}
