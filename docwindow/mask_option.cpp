/*
 * Builds and runs the mask properties dialog. The constructor lays out controls at fixed pixel
 * positions. execMaskOption fills them from a TMaskOptionValue, sets the position limits from the
 * mask image's size, renders the preview once into FImage and, after OK, reads the entries back.
 * The preview box only shows FImage through the event filter, so FImage must be prepared before
 * the dialog is shown. doMaskInfoWin ties the dialog to the active mask of a window's paper
 * through drawCmds::DoMaskInfoWin.
 */
#include "docwindow/mask_option.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QPainter>
#include <QPushButton>

#include "docwindow/draw_window.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "raster/block_vch.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// The position's limits for an image side s: at least -lim..lim, widened to
// hold the current value.
void setLimits(TNumMngr& n, int32_t s, int32_t v)
{
    // The limit is the smaller of the side and its distance to 10000. A side of 800 gives
    // -800..800, and a side of 9000 gives -1000..1000. With v = 900 and side 800 the range becomes
    // -800..900.
    const int32_t lim = std::min(s, 10000 - s);
    n.SetValues(nullptr, float(v), float(std::min(-lim, v)), float(std::max(lim, v)));
}

// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t roundAway(float v) { return int32_t(std::lround(v)); }

}  // namespace

TFormMaskOption::TFormMaskOption(QWidget* parent) : TDialogBaseForm(parent)
{
    setWindowTitle(str(zbStr::S_MASKOPT_CAPTION).replace(QStringLiteral("%s"), str(zbStr::S_MASKOPT_MASK)));
    setFixedSize(360, 230);
    GroupGeneral = new QGroupBox(str(zbStr::S_MASKOPT_GENERAL), this);
    GroupGeneral->setGeometry(8, 4, 344, 60);
    LabelName = new QLabel(str(zbStr::S_MASKOPT_NAME), GroupGeneral);
    LabelName->setGeometry(8, 24, 90, 22);
    EdtLayerName = new QLineEdit(GroupGeneral);
    EdtLayerName->setGeometry(100, 24, 236, 22);
    LabelName->setBuddy(EdtLayerName);
    GroupPlace = new QGroupBox(str(zbStr::S_MASKOPT_PLACE), this);
    GroupPlace->setGeometry(8, 68, 344, 120);
    BoxPreview = new QWidget(GroupPlace);
    BoxPreview->setGeometry(8, 20, 92, 92);
    // The box has no painting of its own; eventFilter draws FImage into it.
    BoxPreview->installEventFilter(this);
    LabelX = new QLabel(str(zbStr::S_MASKOPT_LEFT), GroupPlace);
    LabelX->setGeometry(108, 22, 50, 22);
    EdtX = new TNumEdit(GroupPlace);
    EdtX->setGeometry(160, 22, 70, 22);
    LabelY = new QLabel(str(zbStr::S_MASKOPT_TOP), GroupPlace);
    LabelY->setGeometry(108, 50, 50, 22);
    EdtY = new TNumEdit(GroupPlace);
    EdtY->setGeometry(160, 50, 70, 22);
    for (TNumEdit* e : {EdtX, EdtY}) {
        e->SetFormatString(QStringLiteral("%1.0f"));
        e->SetAlignment(Qt::AlignRight);
    }
    // These limits hold when the dialog runs without a mask image; otherwise execMaskOption sets
    // them from the image's size.
    NumX.SetValues(nullptr, 0, -10000, 10000);
    NumY.SetValues(nullptr, 0, -10000, 10000);
    EdtX->SetAssociate(&NumX);
    EdtY->SetAssociate(&NumY);
    LabelX->setBuddy(EdtX);
    LabelY->setBuddy(EdtY);
    LblWidth = new QLabel(str(zbStr::S_MASKOPT_WIDTH), GroupPlace);
    LblWidth->setGeometry(240, 22, 96, 22);
    LblHeight = new QLabel(str(zbStr::S_MASKOPT_HEIGHT), GroupPlace);
    LblHeight->setGeometry(240, 50, 96, 22);
    ChkCrop = new QCheckBox(str(zbStr::S_MASKOPT_CROP), GroupPlace);
    ChkCrop->setGeometry(108, 84, 228, 22);
    // ButtonOK and ButtonCancel come from TDialogBaseForm. They are moved after setFixedSize
    // because their positions use width() and height().
    ButtonOK->move(width() - 170, height() - 34);
    ButtonCancel->move(width() - 86, height() - 34);
    // It has the same size as the preview box, so it is drawn at 0,0 without scaling.
    FImage = QImage(BoxPreview->size(), QImage::Format_RGB32);
}

bool TFormMaskOption::prepareMaskPreview(const CBlockVCH* image, sSize paperSize, TPoint at)
{
    const QColor face = palette().color(QPalette::Button);
    FImage.fill(face);
    // Two pixels on each side are left for the frames drawn below.
    const int side = BoxPreview->width() - 4;
    QPainter p(&FImage);
    const sSize size = image ? image->imageSize : paperSize;
    const int32_t isx = size.x, isy = size.y;
    // For an empty size nothing is drawn, and execMaskOption then does not show the dialog.
    if (isx <= 0 || isy <= 0) return false;
    // The longer side fills side pixels and the picture is centred. With side 88 and a 400x200
    // image: k = 0.22, w = 88, h = 44, l = 2, t = 24.
    const double k = double(side) / std::max(isx, isy);
    const int w = std::max(1, int(std::lround(isx * k))), h = std::max(1, int(std::lround(isy * k)));
    const int l = 2 + (side - w) / 2, t = 2 + (side - h) / 2;
    if (image) {
        QImage grey(w, h, QImage::Format_Grayscale8);
        // Each preview pixel takes the nearest mask value at x/k, y/k, clamped to the last row and
        // column of the image.
        for (int y = 0; y < h; ++y) {
            uchar* row = grey.scanLine(y);
            for (int x = 0; x < w; ++x)
                row[x] = uchar(image->getColor(std::min(isx - 1, int32_t(x / k)), std::min(isy - 1, int32_t(y / k))));
        }
        p.drawImage(l, t, grey);
    } else {
        p.fillRect(l, t, w, h, palette().color(QPalette::Base));
    }
    // A dark inner frame and a light outer frame surround the picture.
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(l - 1, t - 1, w + 1, h + 1);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(l - 2, t - 2, w + 3, h + 3);
    // The paper is outlined in red at its position inside the mask image, on the same scale.
    if (image) {
        p.setPen(QColor(255, 64, 64));
        p.drawRect(QRectF(l + at.x * k, t + at.y * k, paperSize.x * k, paperSize.y * k).toRect());
    }
    return true;
}

bool TFormMaskOption::eventFilter(QObject* watched, QEvent* event)
{
    // Paint events of the box end here; every other event goes to the base class.
    if (watched == BoxPreview && event->type() == QEvent::Paint) {
        QPainter p(BoxPreview);
        p.drawImage(0, 0, FImage);
        return true;
    }
    return TDialogBaseForm::eventFilter(watched, event);
}

namespace DlgLyrOpt {

// Returns false, with value unchanged, when there is nothing to preview, when show is empty or
// when the dialog ends other than with mrOK.
bool execMaskOption(TMaskOptionValue& value, const CBlockVCH* image, sSize paperSize, const TShowModal& show)
{
    TFormMaskOption dlg;
    if (image) {
        setLimits(dlg.NumX, image->imageSize.x, value.X);
        setLimits(dlg.NumY, image->imageSize.y, value.Y);
        dlg.LblWidth->setText(QStringLiteral("%1 %2").arg(str(zbStr::S_MASKOPT_WIDTH)).arg(image->imageSize.x));
        dlg.LblHeight->setText(QStringLiteral("%1 %2").arg(str(zbStr::S_MASKOPT_HEIGHT)).arg(image->imageSize.y));
        // The crop box is enabled only when the image is wider or taller than the paper;
        // value.Crop is forced false while it is disabled.
        dlg.ChkCrop->setEnabled(image->imageSize.x > paperSize.x || image->imageSize.y > paperSize.y);
    } else {
        // Without an image only the name can be edited, and X, Y and Crop keep their values.
        for (QWidget* c : {static_cast<QWidget*>(dlg.EdtX), static_cast<QWidget*>(dlg.EdtY),
                           static_cast<QWidget*>(dlg.LabelX), static_cast<QWidget*>(dlg.LabelY),
                           static_cast<QWidget*>(dlg.ChkCrop)})
            c->setEnabled(false);
    }
    dlg.EdtLayerName->setText(QString::fromStdString(value.Name));
    if (!dlg.prepareMaskPreview(image, paperSize, TPoint{value.X, value.Y})) return false;
    if (!show || show(&dlg) != mrOK) return false;
    if (image) {
        // The edits hold floats, which are rounded half away from zero into the integer position.
        value.X = roundAway(dlg.NumX.Value());
        value.Y = roundAway(dlg.NumY.Value());
        value.Crop = dlg.ChkCrop->isEnabled() && dlg.ChkCrop->isChecked();
    }
    // The name is written back whether or not there is an image.
    value.Name = dlg.EdtLayerName->text().toStdString();
    return true;
}

bool doMaskInfoWin(TDrawWindow& w, const TShowModal& show)
{
    TPaper* p = w.paper();
    // Refuses when there is no paper or mask manager, or when the window does not accept an edit
    // command now.
    if (!p || !p->maskMngr || !w.canAcceptEditCmd(false, false, true)) return false;
    const sSize paperSize = p->m_paperSize;
    return drawCmds::DoMaskInfoWin(w, [&](TMaskOptionValue& v) {
        const CMaskData* md = p->maskMngr->getActiveMask();
        // A mask without an image still opens the dialog, with a null image, so only its name can
        // change.
        return md && execMaskOption(v, md->hasMask() ? md->maskTC.get() : nullptr, paperSize, show);
    });
}

}  // namespace DlgLyrOpt
