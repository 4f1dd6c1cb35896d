/*
 * Prints a picture on a QPrinter. pageOf reads the page size, printable area and resolution from
 * the printer's page layout in device pixels. printImage turns that and the print settings into a
 * placement through printLayout::placeCopies, then draws every copy as the whole image scaled into
 * its own rectangle.
 */
#include "docwindow/print_paper.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace printPaper {

TPrintPage pageOf(QPrinter& printer)
{
    const int res = printer.resolution();
    const QPageLayout layout = printer.pageLayout();
    const QRect full = layout.fullRectPixels(res);
    const QRect paint = layout.paintRectPixels(res);
    TPrintPage p;
    p.physicalW = full.width();
    p.physicalH = full.height();
    p.printLeft = paint.left();
    p.printTop = paint.top();
    // Right and bottom lie one past the paint rectangle, so printRight - printLeft is its width.
    p.printRight = paint.left() + paint.width();
    p.printBottom = paint.top() + paint.height();
    // One printer resolution serves both axes.
    p.dpiX = p.dpiY = res;
    return p;
}

bool printImage(QPrinter& printer, const QImage& view, std::int32_t paperDpi, const TPrintValue& v)
{
    if (view.isNull()) return false;
    // Full-page mode puts the painter's origin at the sheet's corner, which is the origin
    // placeCopies' offsets are measured from.
    printer.setFullPage(true);  // painter coordinates on the whole page
    TPrintPlacement at;
    if (!printLayout::placeCopies(view.width(), view.height(), paperDpi, v, pageOf(printer), at)) return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // Copy (i, j) is drawn at x + i*width, y + j*height, from the last row and column back to the
    // first.
    for (int j = v.RepeatY - 1; j >= 0; --j)
        for (int i = v.RepeatX - 1; i >= 0; --i)
            painter.drawImage(QRect(at.x + i * at.width, at.y + j * at.height, at.width, at.height), view);
    // The outcome of ending the painter is the outcome of the print.
    return painter.end();
}

}  // namespace printPaper
