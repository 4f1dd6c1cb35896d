/*
 * Drives the canvas-size and resolution dialogs through their widgets as a user would, and checks
 * the pixel results they compute. The canvas-size tests cover the per-cent and unit fields linked
 * to the pixel fields, the relative mode, the 8 to 10000 pixel limits and the anchor picker. The
 * resolution tests cover the fixed aspect, the 72 to 600 dpi range, a unit per side, the resampler
 * choice and the scale mode. execImageSize and execResolution take a callback in place of the
 * modal loop; the int it returns is the dialog's answer, and the helper reports whether the record
 * was changed.
 */
#include "shell/size_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "docwindow/doc_commands.h"

namespace {

// Types text into a number field as the user does: select all, keys, Tab.
void type(QDoubleSpinBox* b, const QString& text)
{
    // Focus only takes effect in an active window, so the window is shown and activated first; the
    // closing Tab moves focus away, which makes the field commit and clamp the typed text.
    QWidget* win = b->window();
    if (!win->isActiveWindow()) {
        win->show();
        win->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(win));
    }
    b->setFocus();
    b->selectAll();
    QTest::keyClicks(b, text);
    QTest::keyClick(b, Qt::Key_Tab);
}

// Indices of the unit combo boxes' entries, in the order these tests rely on.
enum { kPercent = 0, kInch = 1, kCm = 2, kMm = 3 };

TEST(CanvasSizeDialog, PercentRelativeAndLimits)
{
    TFormImageSize d(nullptr, 800, 600, 72);
    EXPECT_EQ(d.NumPixelW->value(), 800);
    EXPECT_EQ(d.NumWidth->value(), 100);  // both sides start in per cent
    EXPECT_EQ(d.NumWidth->text(), QStringLiteral("100"));
    EXPECT_EQ(d.LblSize->text(), QStringLiteral("現在のサイズ :  800 × 600 pixel"));

    type(d.NumWidth, QStringLiteral("200"));
    // 200 per cent of 800 pixels gives 1600; the height is untouched at 600.
    EXPECT_EQ(d.NumPixelW->value(), 1600);
    EXPECT_EQ(d.resultWidth(), 1600);
    EXPECT_EQ(d.resultHeight(), 600);
    EXPECT_EQ(d.GrpPixel->title(), QStringLiteral("ピクセル ( 1600 × 600 px )"));

    // Relative: the fields show differences from the current size.
    type(d.NumPixelW, QStringLiteral("800"));
    // The click at x = 6 lands on the check box's indicator.
    QTest::mouseClick(d.ChkRelation, Qt::LeftButton, {}, QPoint(6, d.ChkRelation->height() / 2));
    ASSERT_TRUE(d.ChkRelation->isChecked());
    EXPECT_EQ(d.NumPixelW->value(), 0);
    // The limits shift by the current width: 8 - 800 = -792 up to 10000 - 800 = 9200.
    EXPECT_EQ(d.NumPixelW->minimum(), 8 - 800);
    EXPECT_EQ(d.NumPixelW->maximum(), 10000 - 800);
    type(d.NumPixelW, QStringLiteral("100"));
    EXPECT_EQ(d.resultWidth(), 900);
    // A 100 pixel difference added to 800 gives 900, and the per-cent field shows the difference
    // as 100 / 800 = 12.5.
    EXPECT_DOUBLE_EQ(d.NumWidth->value(), 12.5);
    QTest::mouseClick(d.ChkRelation, Qt::LeftButton, {}, QPoint(6, d.ChkRelation->height() / 2));
    // Unticking turns the field back into the absolute width of 900.
    EXPECT_EQ(d.NumPixelW->value(), 900);

    // 8 .. 10000 pixels whatever the unit: the field's ends typed in, and
    // a value below the end clamped when the field is left.
    for (int unit : {kPercent, kInch, kCm, kMm}) {
        SCOPED_TRACE(unit);
        d.CmbHeight->setCurrentIndex(unit);
        // Four decimals let the typed text reach the field's own end in every unit, so the result
        // comes out at exactly 10000 or 8.
        type(d.NumHeight, QString::number(d.NumHeight->maximum(), 'f', 4));
        EXPECT_EQ(d.resultHeight(), 10000);
        type(d.NumHeight, QString::number(d.NumHeight->minimum(), 'f', 4));
        EXPECT_EQ(d.resultHeight(), 8);
    }
    type(d.NumPixelH, QStringLiteral("100"));
    // 1 lies below the minimum and is clamped to 8 when Tab leaves the field.
    type(d.NumPixelH, QStringLiteral("1"));
    EXPECT_EQ(d.resultHeight(), 8);
}

TEST(CanvasSizeDialog, AnchorPickerAndResult)
{
    // A click in a cell picks it; the border between cells changes nothing.
    const int cells[] = {ispLeftTop, ispRightMiddle, ispCenterBottom, ispRightBottom};
    for (int cell : cells) {
        SCOPED_TRACE(cell);
        SImageSizeValue v{800, 600, ispCenterMiddle, 72};
        bool shown = false;
        ASSERT_TRUE(execImageSize(nullptr, v, [&](QDialog* dlg) {
            auto* d = static_cast<TFormImageSize*>(dlg);
            dlg->show();
            EXPECT_EQ(d->Position->position(), ispCenterMiddle);
            // Point (0, 0) lies on the picker's border, outside every cell, so the anchor stays
            // put.
            QTest::mouseClick(d->Position, Qt::LeftButton, {}, QPoint(0, 0));
            EXPECT_EQ(d->Position->position(), ispCenterMiddle);
            QTest::mouseClick(d->Position, Qt::LeftButton, {}, d->Position->cellRect(cell).center());
            type(d->NumPixelH, QStringLiteral("300"));
            if (cell == ispRightBottom) dlg->grab().save(QStringLiteral("canvas_size_dialog.png"));
            shown = true;
            return int(QDialog::Accepted);
        }));
        EXPECT_TRUE(shown);
        EXPECT_EQ(v.width, 800);
        EXPECT_EQ(v.height, 300);
        EXPECT_EQ(v.anchor, cell);
    }
    // OK with the size unchanged, and Cancel, leave the record alone.
    for (int answer : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
        SImageSizeValue v{800, 600, ispCenterMiddle, 72};
        // The first round accepts with only the anchor moved; the second changes the width but
        // rejects. Both must return false and leave v as it was.
        EXPECT_FALSE(execImageSize(nullptr, v, [&](QDialog* dlg) {
            auto* d = static_cast<TFormImageSize*>(dlg);
            QTest::mouseClick(d->Position, Qt::LeftButton, {}, d->Position->cellRect(0).center());
            if (answer == QDialog::Rejected) type(d->NumPixelW, QStringLiteral("100"));
            return answer;
        }));
        EXPECT_EQ(v.width, 800);
        EXPECT_EQ(v.anchor, ispCenterMiddle);
    }
}

TEST(ResolutionDialog, FixedAspectAndResolutionChanges)
{
    TFormResolution d(nullptr, 800, 600, 72, 0);
    EXPECT_TRUE(d.ChkConstraint->isChecked());
    type(d.NumPixelW, QStringLiteral("400"));
    // The aspect is kept: 400 / 800 of 600 gives 300.
    EXPECT_EQ(d.NumPixelH->value(), 300);
    EXPECT_EQ(d.resultHeight(), 300);
    // Only 72 .. 600 pixels per inch.
    EXPECT_EQ(d.NumResolution->minimum(), 72);
    EXPECT_EQ(d.NumResolution->maximum(), 600);
    type(d.NumResolution, QStringLiteral("50"));
    // 50 is below the 72 minimum and is clamped.
    EXPECT_EQ(d.NumResolution->value(), 72);

    // Both sides in inches: twice the resolution, twice the pixels.
    d.CmbWidth->setCurrentIndex(kInch);
    d.CmbHeight->setCurrentIndex(kInch);
    // The 400 × 300 pixels at 72 dpi keep their inch lengths, so at 144 dpi they become 800 × 600.
    type(d.NumResolution, QStringLiteral("144"));
    EXPECT_EQ(d.resultWidth(), 800);
    EXPECT_EQ(d.resultHeight(), 600);
    EXPECT_EQ(d.resultDpi(), 144);

    // Inches and centimetres each keep their own length and unit.
    QTest::mouseClick(d.ChkConstraint, Qt::LeftButton, {}, QPoint(6, d.ChkConstraint->height() / 2));
    ASSERT_FALSE(d.ChkConstraint->isChecked());
    d.CmbHeight->setCurrentIndex(kCm);
    type(d.NumWidth, QStringLiteral("2"));
    type(d.NumHeight, QStringLiteral("2.54"));
    // 2 inches × 144 gives 288; 2.54 cm is one inch, giving 144.
    EXPECT_EQ(d.resultWidth(), 288);
    EXPECT_EQ(d.resultHeight(), 144);
    type(d.NumResolution, QStringLiteral("300"));
    // At 300 dpi the same lengths give 600 and 300, while the height field keeps its 2.54 cm.
    EXPECT_EQ(d.resultWidth(), 600);
    EXPECT_EQ(d.resultHeight(), 300);
    EXPECT_DOUBLE_EQ(d.NumHeight->value(), 2.54);
    EXPECT_EQ(d.NumHeight->text(), QStringLiteral("2.54"));
    // The resampler: the alpha-weighted average unless chosen otherwise.
    EXPECT_EQ(d.CmbQuality->count(), 3);
    // The third entry is the default; Up moves to index 1.
    EXPECT_EQ(d.CmbQuality->currentIndex(), 2);
    d.CmbQuality->setFocus();
    QTest::keyClick(d.CmbQuality, Qt::Key_Up);
    EXPECT_EQ(d.CmbQuality->currentIndex(), 1);
    d.show();
    d.grab().save(QStringLiteral("resolution_dialog.png"));
}

TEST(ResolutionDialog, ScaleModeKeepsTheResolution)
{
    SResolutionValue v{800, 600, 96};
    ASSERT_TRUE(execResolution(nullptr, v, 1, [](QDialog* dlg) {
        auto* d = static_cast<TFormResolution*>(dlg);
        dlg->show();
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("拡大縮小"));
        // Mode 1 is the scale mode, in which the resolution and resampler controls stay hidden.
        EXPECT_FALSE(d->NumResolution->isVisible());
        EXPECT_FALSE(d->CmbQuality->isVisible());
        type(d->NumPixelW, QStringLiteral("200"));
        dlg->grab().save(QStringLiteral("scale_dialog.png"));
        return int(QDialog::Accepted);
    }));
    // The aspect gives 200 / 800 × 600 = 150, and the dpi is kept as it was.
    EXPECT_EQ(v.width, 200);
    EXPECT_EQ(v.height, 150);
    EXPECT_EQ(v.dpi, 96);

    SResolutionValue same{800, 600, 96};
    // Accepting with nothing changed, and rejecting after a change, both return false.
    EXPECT_FALSE(execResolution(nullptr, same, 0, [](QDialog*) { return int(QDialog::Accepted); }));
    EXPECT_FALSE(execResolution(nullptr, same, 0, [](QDialog* dlg) {
        type(static_cast<TFormResolution*>(dlg)->NumResolution, QStringLiteral("300"));
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(same.dpi, 96);
}

}  // namespace
