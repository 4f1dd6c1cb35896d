// Reading back what a printer wrote to a PDF file: the page streams
// inflated, and the boxes of the pictures drawn on the page in points
// (origin at the page's top left).
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QRegularExpression>
#include <QTransform>

#include <vector>

#include <zlib.h>

namespace pdftest {

// The page streams of a PDF, inflated.
inline QByteArray pageContents(const QByteArray& pdf)
{
    QByteArray out;
    for (qsizetype at = 0; (at = pdf.indexOf("stream\n", at)) >= 0;) {
        at += 7;
        const qsizetype end = pdf.indexOf("endstream", at);
        if (end < 0) break;
        QByteArray plain(1 << 20, 0);
        uLongf len = uLongf(plain.size());
        if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &len, reinterpret_cast<const Bytef*>(pdf.data() + at),
                       uLong(end - at)) == Z_OK)
            out += plain.left(qsizetype(len)) + "\n";
        at = end + 9;  // past "endstream"
    }
    return out;
}

// Each picture's box: the matrices in force where it is drawn ("q", "Q" and
// "cm" followed in order), applied to its unit square.
inline std::vector<QRectF> imageBoxes(const QByteArray& page, double pageHeight)
{
    std::vector<QRectF> boxes;
    std::vector<QTransform> stack;
    QTransform t;
    const QRegularExpression op(
        R"((?:([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) cm)|(?<![\w/])([qQ])(?!\w)|(/Im\d+\s+Do))");
    for (auto it = op.globalMatch(QString::fromLatin1(page)); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(7) == "q") {
            stack.push_back(t);
        } else if (m.captured(7) == "Q") {
            if (!stack.empty()) t = stack.back(), stack.pop_back();
        } else if (!m.captured(8).isEmpty()) {
            const QRectF r = t.mapRect(QRectF(0, 0, 1, 1));
            boxes.emplace_back(r.left(), pageHeight - r.bottom(), r.width(), r.height());
        } else {
            t = QTransform(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                           m.captured(4).toDouble(), m.captured(5).toDouble(), m.captured(6).toDouble()) *
                t;
        }
    }
    return boxes;
}

}  // namespace pdftest
