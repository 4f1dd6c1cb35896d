// Pieces the brush editor's frames share: a value model set up in one call,
// the labelled number row (glyph, caption, edit, unit, slider), the sunken
// image box of the nib and icon previews, and the image open step with its
// warning (the tone editor's bitmap takes its picture the same way).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QRect>
#include <QString>

#include "controls/num_mngr.h"
#include "resources/glyph_type.h"

class QLabel;
class QEvent;
class QObject;
class QPainter;
class QWidget;
class TGraphicTrackbar;
class TChannel;
class TMTC;
class TTC;
class TNumEdit;
class TzBGlyphLabel;

namespace brushEditorParts {

QString str(int id);

struct NumSpec {
    float value, min, max, centre, step;
};
// Range, value and default, centre and step of a value model.
void setupNum(TNumMngr& m, const NumSpec& s);

// One row: glyph (none when glyph < 0), caption (empty for an id below 0),
// edit, unit and slider (none without slider),
// placed from (x, y) in a row 20 pixels high; the slider ends at right.
struct NumRow {
    TzBGlyphLabel* icon = nullptr;
    QLabel* caption = nullptr;
    TNumEdit* edit = nullptr;
    QLabel* unit = nullptr;
    TGraphicTrackbar* track = nullptr;
    void setEnabled(bool on) const;
};
NumRow makeRow(QWidget* parent, TNumMngr& m, int glyph, int captionId, const QString& format, const QString& unit,
               int x, int y, int right, bool slider = true);

// The sunken box: shadow left and top, highlight right and bottom, a
// window-frame rectangle inside and a grey fill; the picture (when given)
// at the inner top left.
void paintImageBox(QPainter& p, const QRect& r, TTC* picture);
// An event filter's part for such a box: true when the event was box's
// paint event, which it then handled.
bool imageBoxEvent(QWidget* box, const QObject* watched, const QEvent* event, TTC* picture);
// The box's picture anew: sized to the box less 4 pixels each way, the image
// (or the channel) scaled to fit on the grey-text colour.
void fitToBox(TTC& work, const QRect& box, const TMTC* image, const TChannel* channel);

// The image open dialog, starting in the profile's load folder; true with
// the chosen path. Tests replace it.
extern std::function<bool(QWidget* parent, std::string& path)> chooseImageFile;
// Asks for an image and loads it; nullptr when cancelled or when it cannot
// be read (then after the warning naming the path). The chosen path goes
// to path when given.
std::unique_ptr<TMTC> askImage(QWidget* parent, std::string* path = nullptr);

}  // namespace brushEditorParts
