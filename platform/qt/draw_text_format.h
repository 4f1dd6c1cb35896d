// The DT_ text format flags (ttcPainter) as Qt alignment and text: one
// reading for every surface that draws text by them.
#pragma once

#include <cstdint>

#include <QRect>
#include <QString>

class QFont;

namespace drawTextFormat {

// Qt alignment and wrap flags of a DT_ format.
int qtFlags(uint32_t frmt);
// The text as that format shows it in a box of the given width: one line
// for DT_SINGLELINE, elided at the end for DT_END_ELLIPSIS.
QString shownText(const QString& str, uint32_t frmt, const QFont& font, int width);

}  // namespace drawTextFormat
