/*
 * Provides helpers the brush editor's frames share: string lookup, one-call value-model setup, a
 * labelled number row, a sunken image box and its picture, and asking for an image file. makeRow
 * places its widgets at fixed offsets from (x, y) and binds the edit to the model. fitToBox
 * prepares the picture that paintImageBox draws inside the box's 2-pixel border, and imageBoxEvent
 * lets an event filter hand the box's paint event to paintImageBox. askImage goes through the
 * replaceable chooseImageFile before loading.
 */
#include "toolpalette/brush_editor_parts.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "controls/glyph_manager.h"
#include "controls/graphic_trackbar.h"
#include "controls/item_pickers.h"
#include "controls/num_controls.h"
#include "controls/system_colors.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/qt/ttc_painter.h"
#include "platform/zb_config.h"
#include "raster/scale_image.h"
#include "raster/ttc.h"
#include "recording/image_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/palette_profile.h"

using namespace Appearance;

namespace brushEditorParts {

QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

void setupNum(TNumMngr& m, const NumSpec& s)
{
    m.SetValues(nullptr, s.value, s.min, s.max);
    m.SetValueDefault(s.value);
    m.SetValueCenter(s.centre);
    m.Amount = s.step;
}

void NumRow::setEnabled(bool on) const
{
    // Parts a row was built without are null and skipped.
    for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(caption), static_cast<QWidget*>(edit),
                       static_cast<QWidget*>(unit), static_cast<QWidget*>(track)})
        if (w) w->setEnabled(on);
}

NumRow makeRow(QWidget* parent, TNumMngr& m, int glyph, int captionId, const QString& format, const QString& unit,
               int x, int y, int right, bool slider)
{
    NumRow r;
    if (glyph >= 0) {
        r.icon = new TzBGlyphLabel(parent);
        r.icon->SetGlyphType(TzBGlyphType(glyph));
        r.icon->setGeometry(x, y + 2, 16, 16);
    }
    r.caption = new QLabel(captionId >= 0 ? str(captionId) : QString(), parent);
    // Offsets from x: caption at 20 and 84 wide, edit at 104 and 46 wide, unit at 153, slider at
    // 176.
    r.caption->setGeometry(x + 20, y, 84, 20);
    r.edit = new TNumEdit(parent);
    r.edit->setGeometry(x + 104, y, 46, 20);
    r.edit->SetFormatString(format);
    r.edit->SetAlignment(Qt::AlignRight);
    r.edit->SetAssociate(&m);
    r.caption->setBuddy(r.edit);
    r.unit = new QLabel(unit, parent);
    r.unit->setGeometry(x + 153, y, 22, 20);
    if (slider) {
        r.track = new TGraphicTrackbar(parent);
        // The slider ends at right but is never narrower than 8; with x 8 and right 336 it is 152
        // wide.
        r.track->setGeometry(x + 176, y + 2, std::max(8, right - x - 176), 16);
        r.track->FocusControl = r.edit;
    }
    return r;
}

void paintImageBox(QPainter& p, const QRect& r, TTC* picture)
{
    if (r.width() < 2 || r.height() < 2) return;
    const QColor shadow = ModCtrls::colorOf(clBtnShadow32), light = ModCtrls::colorOf(clBtnHighlight32);
    p.setPen(shadow);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(light);
    p.drawLine(r.right(), r.top() + 1, r.right(), r.bottom());
    p.drawLine(r.left() + 1, r.bottom(), r.right(), r.bottom());
    const QRect in = r.adjusted(1, 1, -1, -1);
    p.setPen(ModCtrls::colorOf(clWindowFrame32));
    p.setBrush(ModCtrls::colorOf(clGrayText32));
    p.drawRect(in.adjusted(0, 0, -1, -1));
    // The picture starts 2 pixels in, past the bevel line and the frame line.
    if (picture && picture->isEnable()) ttcPainter::Flip2HDC(*picture, p, r.left() + 2, r.top() + 2);
}

bool imageBoxEvent(QWidget* box, const QObject* watched, const QEvent* event, TTC* picture)
{
    // Other widgets' events and non-paint events are left to the caller.
    if (watched != box || event->type() != QEvent::Paint) return false;
    QPainter p(box);
    paintImageBox(p, box->rect(), picture);
    return true;
}

void fitToBox(TTC& work, const QRect& box, const TMTC* image, const TChannel* channel)
{
    // The picture is 4 pixels smaller than the box, e.g. 96 by 56 for a 100 by 60 box; if the box
    // is too small or the resize fails, work is left as it was.
    if (box.width() <= 4 || box.height() <= 4 || !work.Resize(box.width() - 4, box.height() - 4)) return;
    // A channel takes precedence over the image; with neither the picture is plain grey.
    if (channel)
        gutil::scaleChannelToFit(&work, channel, true, clGrayText32);
    else if (image)
        gutil::scaleImageToFit(&work, image, true, clGrayText32);
    else
        work.fillAllRGBA(clGrayText32);
}

std::function<bool(QWidget*, std::string&)> chooseImageFile = [](QWidget* parent, std::string& path) {
    return platform::execFileDialog(path, ofGeneralImagesR, {}, nullptr, &paletteProfile::get().loadPath(), parent);
};

std::unique_ptr<TMTC> askImage(QWidget* parent, std::string* chosen)
{
    std::string path;
    // Cancelling returns null without a warning.
    if (!chooseImageFile || !chooseImageFile(parent, path)) return nullptr;
    if (chosen) *chosen = path;
    std::unique_ptr<TMTC> img = gdll::loadImageFile(path, nullptr);
    if (img && img->isEnable()) return img;
    std::string text = zbRes::loadString(zbStr::S_MAIN_OPEN_FAILED);
    // The path replaces the first "%s" in the message, if there is one.
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    zbConfig::showWarning(text);
    return nullptr;
}

}  // namespace brushEditorParts
