// Small user-interface routines of the control library: keeping a pop-up on
// its monitor, the cursor position in a control, the size of a window's
// frame, and choosing the interface font.
//
// The interface font is named by the program's Windows font table; where
// none of those families is installed (the usual case on Linux) a named
// family stands for the first of the Linux fallback list that is installed,
// Noto Sans CJK JP first, so Japanese texts draw.
#pragma once

#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

#include "raster/geometry.h"

class QFont;
class QWidget;

namespace Appearance {

// The move that brings r onto the monitor nearest p (its whole area): the
// left and top edges win when r is larger. True when r already fits.
bool monitorOffset(TPoint& offset, const TRectL& r, TPoint p);
// r moved onto the monitor nearest p; false for an empty r.
bool fitRectToMonitor(TRectL& r, TPoint p);
// r onto p's monitor, then, when it covers the anchor, below, above, right
// of or left of it, the first that fits; false when none does (r stays left).
bool placePopupRect(TRectL& r, TPoint p, const TRectL& anchor);
// The cursor relative to the control's top-left corner; in screen
// coordinates without a control or parent.
void cursorPosInControl(const QWidget* control, TPoint& p);
// Window size minus client size; p unchanged when there is no window.
void windowFrameSize(const QWidget* control, TPoint& p);

// Charset numbers of the font tables.
constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t SHIFTJIS_CHARSET = 128;

// The Linux families that stand in for the named interface fonts, in order.
const QStringList& uiFontFallbacks();
// True when a family of that name (case ignored) is installed for the charset.
bool fontExists(const QString& name, uint8_t charset);
// The first installed family of the table (Tahoma -11, Microsoft Sans Serif
// -11, MS UI Gothic -12, MS P Gothic -12, Arial -11; negative heights are
// pixel heights) at its own height; only when none of them is installed the
// first installed fallback at the first row's height. The installed
// fallbacks follow the chosen family for the glyphs it lacks. The font keeps
// its family and size when nothing is found (false).
bool chooseUIFont(QFont& font, uint8_t charset);
// The choice itself over a test of what is installed: the families in order
// and the pixel size, or false when nothing is installed.
bool pickUIFont(const std::function<bool(const QString&)>& installed, QStringList& families, int& pixelSize);
// Off in a run that shows no window (a render): choosing reads the whole font
// database, and chooseUIFont then keeps the font as it is (false).
void setUIFontChoice(bool on);

}  // namespace Appearance
