/*
 * Turns DT_ format bits into Qt alignment flags and the string to draw, so every text surface
 * reads a format the same way.
 */
#include "platform/qt/draw_text_format.h"

#include <QFontMetrics>

#include "platform/qt/ttc_painter.h"

namespace drawTextFormat {

using namespace ttcPainter;

int qtFlags(uint32_t frmt)
{
    int flags = (frmt & DT_RIGHT) ? Qt::AlignRight : (frmt & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
    const bool single = (frmt & DT_SINGLELINE) != 0;
    // Vertical placement applies only to a single line; other text starts at the top, and only it
    // may wrap.
    if (single)
        flags |= (frmt & DT_VCENTER) ? Qt::AlignVCenter : (frmt & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if (!single && (frmt & DT_WORDBREAK)) flags |= Qt::TextWordWrap;
    return flags;
}

QString shownText(const QString& str, uint32_t frmt, const QFont& font, int width)
{
    QString text = str;
    if (frmt & DT_SINGLELINE) text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Eliding comes after the newline replacement, so a single line is shortened as the one line
    // it is drawn as.
    if (frmt & DT_END_ELLIPSIS) text = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
    return text;
}

}  // namespace drawTextFormat
