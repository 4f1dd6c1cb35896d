// What a test that saves a window's picture for a person also checks of it:
// every shown control lies whole inside its window, no caption is cut off,
// and a control draws more than a plain fill.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QWidget>

namespace screenCheck {

inline std::string nameOf(const QWidget* w)
{
    std::string n = w->metaObject()->className();
    if (!w->objectName().isEmpty()) n += " " + w->objectName().toStdString();
    if (const auto* l = qobject_cast<const QLabel*>(w)) n += " \"" + l->text().toStdString() + "\"";
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) n += " \"" + b->text().toStdString() + "\"";
    return n;
}

// The shown controls of top (at any depth) that reach outside its rectangle.
inline std::vector<std::string> controlsOutside(const QWidget* top)
{
    std::vector<std::string> out;
    for (const QWidget* w : top->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(top)) continue;
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        if (!top->rect().contains(r))
            out.push_back(nameOf(w) + " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                          std::to_string(r.width()) + "x" + std::to_string(r.height()));
    }
    return out;
}

// The shown labels, check boxes, radio buttons and push buttons of top whose
// one-line caption needs more width than the control gives it.
inline std::vector<std::string> captionsCutOff(const QWidget* top)
{
    std::vector<std::string> out;
    for (const QWidget* w : top->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(top)) continue;
        QString text;
        int room = 0;
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            if (l->wordWrap() || l->textFormat() == Qt::RichText || !l->pixmap().isNull()) continue;
            text = l->text();
            room = l->contentsRect().width() - 2 * l->margin();
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
            text = b->text();
            const QStyle* st = b->style();
            if (qobject_cast<const QCheckBox*>(b))
                room = b->width() - st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) -
                       st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
            else if (qobject_cast<const QRadioButton*>(b))
                room = b->width() - st->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) -
                       st->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
            else
                room = b->width() - 4;
        } else {
            continue;
        }
        text.remove(QLatin1Char('&'));
        if (text.isEmpty() || text.contains(QLatin1Char('\n'))) continue;
        const int need = w->fontMetrics().horizontalAdvance(text);
        if (need > room)
            out.push_back(nameOf(w) + " needs " + std::to_string(need) + " of " + std::to_string(room));
    }
    return out;
}

// How many colours a rectangle of an image holds (the whole image by default).
inline int colourCount(const QImage& image, QRect r = QRect())
{
    if (r.isNull()) r = image.rect();
    r &= image.rect();
    std::set<QRgb> seen;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) seen.insert(image.pixel(x, y));
    return int(seen.size());
}

}  // namespace screenCheck
