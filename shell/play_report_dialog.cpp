/*
 * Builds the fixed-size playback report dialog. It has centred state and file-name labels, a
 * picture of the snapshot strip, time and step labels, and a single close button. The strip is
 * drawn into a TMTC, copied row by row into FIndexImage, and painted by a small TIndexBox that
 * holds a reference to that image. showEventReport creates the dialog on the stack and runs it
 * modally.
 */
#include "shell/play_report_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <cstring>

#include "controls/system_colors.h"
#include "raster/mtc.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

class TIndexBox : public QWidget {
public:
    // Keeps only a reference to the image, so the image must live as long as the box. The dialog
    // passes its own FIndexImage member.
    TIndexBox(const QImage& img, QWidget* parent) : QWidget(parent), m_img(img) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Draws at the top-left without scaling. Any part of the image larger than the box is
        // clipped.
        p.drawImage(0, 0, m_img);
    }

private:
    const QImage& m_img;
};

QLabel* label(QWidget* parent, const QString& text, QRect r, Qt::Alignment a)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    // Every label is vertically centred. The caller chooses only the horizontal alignment.
    l->setAlignment(a | Qt::AlignVCenter);
    return l;
}

}  // namespace

TFormEventReport::TFormEventReport(const TEventReportParam& param, QWidget* parent) : TDialogBaseForm(parent)
{
    setWindowTitle(qs(zbRes::loadString(zbStr::S_REPORT_CAPTION)));
    setFixedSize(544, 351);
    LblState = label(this, qs(playReport::stateText(param.Reason)), {16, 8, 512, 16}, Qt::AlignHCenter);
    LblFileName =
        label(this, qs(playReport::fileNameText(param.FileName, param.Continue)), {16, 32, 512, 16}, Qt::AlignHCenter);

    TMTC strip;
    playReport::drawStrip(strip, param.Image, Appearance::clBtnFace32, Appearance::clWindowFrame32);
    // Starts fully transparent, so the box shows nothing where no strip was drawn.
    FIndexImage = QImage(playReport::kStripWidth, playReport::kStripHeight, QImage::Format_ARGB32);
    FIndexImage.fill(Qt::transparent);
    if (strip.isEnable())
        for (int y = 0; y < FIndexImage.height(); ++y) {
            auto* d = reinterpret_cast<uint32_t*>(FIndexImage.scanLine(y));
            // Copies width × 4 bytes per row because ARGB32 uses 4 bytes per pixel. For example,
            // 512 pixels are 2048 bytes.
            std::memcpy(d, strip.seek(0, y), size_t(FIndexImage.width()) * 4);
            // Forces alpha to 255 on every copied pixel, so the strip shows fully opaque whatever
            // alpha its pixels carried.
            for (int x = 0; x < FIndexImage.width(); ++x) d[x] |= 0xFF000000u;
        }
    BoxIndex = new TIndexBox(FIndexImage, this);
    BoxIndex->setGeometry(16, 55, 512, 206);

    label(this, qs(zbRes::loadString(zbStr::S_REPORT_TIME)), {16, 275, 248, 16}, Qt::AlignRight);
    label(this, qs(zbRes::loadString(zbStr::S_REPORT_STEPS)), {16, 299, 248, 16}, Qt::AlignRight);
    LblTime = label(this, qs(playReport::timeText(param.Time)), {280, 275, 248, 16}, Qt::AlignLeft);
    LblStep = label(this, qs(playReport::stepText(param.Step)), {280, 299, 248, 16}, Qt::AlignLeft);
    ButtonOK->setText(qs(zbRes::loadString(zbStr::S_REPORT_CLOSE)));
    ButtonOK->move(440, 323);
    ButtonCancel->move(16, 323);
    SetDialogMode(dmOK);
}

bool showEventReport(const TEventReportParam& param, QWidget* parent)
{
    TFormEventReport dlg(param, parent);
    dlg.exec();
    // The result of exec is ignored; once the dialog is built, the function reports true whichever
    // way the dialog closed.
    return true;
}
