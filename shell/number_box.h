// A number field that shows its value without trailing zeros ("210", not
// "210.0000"), yet keeps every decimal it holds, so leaving the field never
// changes the value.
#pragma once

#include <QDoubleSpinBox>

class TNumberBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    // Fractions shown with this many significant digits ("209.973"), whole
    // numbers as before; 0 shows every decimal held.
    int significant = 0;

    QString textFromValue(double value) const override
    {
        QString t = significant > 0 && decimals() > 0 ? locale().toString(value, 'g', significant)
                                                      : locale().toString(value, 'f', decimals());
        if (!isGroupSeparatorShown()) t.remove(locale().groupSeparator());
        const QChar point = locale().decimalPoint().front();
        if (t.contains(point)) {
            while (t.endsWith(QLatin1Char('0'))) t.chop(1);
            if (t.endsWith(point)) t.chop(1);
        }
        return t;
    }
};
