// Real input on a number edit with a slider pop-up, as the palette's values
// take it: a press on the number opens the shared in-place editor to type
// into; a press on the arrow drops the slider, pressed at a place along its
// track. Enter keeps what was typed or slid, Esc puts the old value back.
#pragma once

#include <cmath>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/num_controls.h"

namespace popuptest {

// Presses the number, types text over it and ends the edit with the key.
inline void typeInto(TCustomNumLabelEditPopup* e, const QString& text, Qt::Key end = Qt::Key_Return)
{
    QApplication::setActiveWindow(e->window());
    QTest::mouseClick(e, Qt::LeftButton, {}, e->LabelRect().center());
    TCaptureNumEdit* ed = captureNumEdit();
    ASSERT_TRUE(ed->isVisible()) << "no editor over the number";
    ed->selectAll();
    QTest::keyClicks(ed, text);
    QTest::keyClick(ed, end);
    QApplication::processEvents();
}

// The point of a slider at position q (0 .. 1) along its track.
inline QPoint trackPoint(const TGraphicTrackbar& bar, float q)
{
    if (bar.Orientation() == gtVertical)
        return {bar.width() / 2, 3 + int(std::lround((1.0f - q) * float(bar.height() - 7)))};
    return {3 + int(std::lround(q * float(bar.width() - 9))), bar.height() / 2};
}

// Drops the slider from the arrow; nullptr when none opens.
inline TTrackPopupForm* openSlider(TCustomNumLabelEditPopup* e)
{
    QApplication::setActiveWindow(e->window());
    QTest::mouseClick(e, Qt::LeftButton, {}, e->ButtonRect().center());
    return e->Form();
}

// Drops the slider, presses it at q and closes it with the key; answers
// the place the slider took (q to the nearest pixel), -1 when none dropped.
inline float slideTo(TCustomNumLabelEditPopup* e, float q, Qt::Key end = Qt::Key_Return)
{
    TTrackPopupForm* form = openSlider(e);
    EXPECT_NE(form, nullptr) << "no slider drops";
    if (!form) return -1;
    TGraphicTrackbar* bar = form->TrackBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, trackPoint(*bar, q));
    const float took = bar->StoredPosition();
    QTest::keyClick(bar, end);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return took;
}

}  // namespace popuptest
