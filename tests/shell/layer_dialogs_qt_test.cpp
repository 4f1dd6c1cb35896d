// The layer dialogs driven as a user does: keys into the fields, clicks on
// the boxes and buttons; OK fills the record, Cancel leaves it alone.
#include "shell/layer_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "brush/mode_tables.h"
#include "controls/appearance_manager.h"
#include "docwindow/doc_commands.h"
#include "document/layer_mode.h"
#include "raster/block_vch.h"
#include "raster/block_vmtc.h"

namespace {

// The control library's colours, as the program sets them up at start.
struct AppearanceEnv : ::testing::Environment {
    // Sets the control library's appearance up before the first test and tears it down after the
    // last.
    void SetUp() override { Appearance::initAppearance(); }
    void TearDown() override { Appearance::finalAppearance(); }
};
// Google Test owns the environment once it is registered during static initialisation.
[[maybe_unused]] ::testing::Environment* const appearanceEnv = ::testing::AddGlobalTestEnvironment(new AppearanceEnv);

// Key and mouse events go only to the active window; the wait is skipped when the window is
// already active, so repeated calls do not stall.
void activate(QWidget* w)
{
    QWidget* win = w->window();
    if (!win->isVisible()) win->show();
    if (!win->isActiveWindow()) {
        win->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(win));
    }
}

// Select all, type, Tab: the edit commits as when the user leaves it.
// Japanese text arrives as the input method's committed string.
void type(QLineEdit* e, const QString& text)
{
    // Select all plus Backspace clears the old text so the typed value replaces it rather than
    // joining it.
    activate(e);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    // A single character at or above 128 sends the whole string as one committed input-method
    // string instead of key clicks.
    bool ascii = true;
    for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(e, text);
    } else {
        QInputMethodEvent ime;
        ime.setCommitString(text);
        QApplication::sendEvent(e, &ime);
    }
    // Tab moves focus on, so the field commits as when the user leaves it.
    QTest::keyClick(e, Qt::Key_Tab);
}

// Walks a closed drop-down list to the entry with the arrow keys.
void pick(QComboBox* c, int index)
{
    // Arrow keys move a closed combo box one entry at a time, so each loop steps until the current
    // index equals the target; index must lie within the list.
    activate(c);
    c->setFocus();
    while (c->currentIndex() < index) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > index) QTest::keyClick(c, Qt::Key_Up);
}

// Clicks 6 pixels in from the left, where a check box draws its indicator, at half its height.
void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// Saves a picture of the widget next to the test executable, and fails the test if the file cannot
// be written.
void shot(QWidget* w, const char* name) { EXPECT_TRUE(w->grab().save(QCoreApplication::applicationDirPath() + "/" + name)); }

TEST(NewLayerDialog, NeutralColoursOpacityAndTheOpaqueFill)
{
    TNewLayerValue v;
    v.Name = "レイヤ 2";
    ASSERT_TRUE(execNewLayer(nullptr, v, [](QDialog* dlg) {
        auto* d = static_cast<TFormNewLayer*>(dlg);
        activate(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("新規レイヤ"));
        EXPECT_EQ(d->EdtLayerName->text(), QStringLiteral("レイヤ 2"));
        // 22 entries, one per blend mode, so a combo index is a blend-mode number and
        // layerModeToBlendMode turns a layer mode into one.
        EXPECT_EQ(d->CmbDrawMode->count(), 22);
        EXPECT_EQ(d->CmbDrawMode->currentIndex(), int(modedef2::layerModeToBlendMode(LM_STD)));
        EXPECT_TRUE(d->ChkTransparent->isChecked());
        EXPECT_FLOAT_EQ(d->Opaque.track->GetPosition(), 1.0f);

        // Multiply's neutral colour is white, screen's black.
        pick(d->CmbDrawMode, modedef2::layerModeToBlendMode(LM_MUL));
        EXPECT_EQ(d->CmbColor->currentIndex(), 0);
        EXPECT_EQ(d->CmbColor->itemText(0), QStringLiteral("白( 中性色 )"));
        pick(d->CmbDrawMode, modedef2::layerModeToBlendMode(LM_SCR));
        EXPECT_EQ(d->CmbColor->currentIndex(), 1);
        EXPECT_EQ(d->CmbColor->itemText(0), QStringLiteral("白"));
        EXPECT_EQ(d->CmbColor->itemText(1), QStringLiteral("黒( 中性色 )"));
        pick(d->CmbDrawMode, modedef2::layerModeToBlendMode(LM_OVLY));
        EXPECT_EQ(d->CmbColor->currentIndex(), 2);
        EXPECT_EQ(d->CmbColor->itemText(2), QStringLiteral("グレー( 中性色 )"));

        type(d->EdtLayerName, QStringLiteral("影"));
        // 50 per cent puts the slider at 0.5 and becomes opacity 128, since fromPercent rounds
        // 127.5 up.
        type(d->Opaque.edit, QStringLiteral("50"));
        EXPECT_FLOAT_EQ(d->Opaque.track->GetPosition(), 0.5f);
        // Unchecking transparent makes the fill opaque, so overlay's grey arrives with alpha 0xFF
        // in the top byte.
        click(d->ChkTransparent);
        shot(d, "new_layer_dialog.png");
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
        return d->result();
    }));
    EXPECT_EQ(v.Name, "影");
    EXPECT_EQ(v.LayerMode, LM_OVLY);
    EXPECT_EQ(v.Opaque, 128);
    EXPECT_EQ(v.Color, 0xFF7F7F7Fu) << "grey, opaque";

    // Cancel: the record as it was; a transparent layer keeps alpha 0.
    TNewLayerValue c;
    c.Name = "x";
    // Escape rejects the dialog, so the name typed into the field is never copied to the record.
    EXPECT_FALSE(execNewLayer(nullptr, c, [](QDialog* dlg) {
        auto* d = static_cast<TFormNewLayer*>(dlg);
        type(d->EdtLayerName, QStringLiteral("y"));
        QTest::keyClick(d, Qt::Key_Escape);
        return d->result();
    }));
    EXPECT_EQ(c.Name, "x");
    // Transparent is still checked by default here, so picking black (1) yields a colour of zero
    // with alpha 0, while opacity stays at its full 255.
    ASSERT_TRUE(execNewLayer(nullptr, c, [](QDialog* dlg) {
        auto* d = static_cast<TFormNewLayer*>(dlg);
        pick(d->CmbColor, 1);
        activate(d);
        QTest::mouseClick(static_cast<TFormNewLayer*>(dlg)->ButtonOK, Qt::LeftButton);
        return d->result();
    }));
    EXPECT_EQ(c.Color, 0x00000000u);
    EXPECT_EQ(c.Opaque, 255);
}

TEST(LayerOptionDialog, PositionLimitsFollowTheImageSize)
{
    struct Case {
        int imageW, x;
        float lo, hi;
    };
    // The X limits are minus and plus the image width, capped at 4000 for the 6000-pixel image,
    // and a stored position beyond them, 500 against 100, raises the upper limit to it.
    const Case cases[] = {
        {3000, 0, -3000, 3000},
        {6000, 10, -4000, 4000},
        {100, 500, -100, 500},  // a position outside the limits widens them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imageW);
        CBlockVMTC img(c.imageW, 50);
        TLayerOptionValue v{c.x, 0, false, "L", LM_STD, 255, false, 255};
        bool shown = false;
        // Returning mrCancel closes without accepting, so execLayerOption returns false whatever
        // the fields show.
        EXPECT_FALSE(execLayerOption(nullptr, v, &img, sSize{100, 50}, [&](QDialog* dlg) {
            auto* d = static_cast<TFormLayerOption*>(dlg);
            shown = true;
            EXPECT_EQ(d->NumX.num.ValueMin(), c.lo);
            EXPECT_EQ(d->NumX.num.ValueMax(), c.hi);
            EXPECT_EQ(d->NumX.num.Value(), float(c.x));
            EXPECT_EQ(d->LblWidth->text(), QString::number(c.imageW));
            // Cropping is offered only for an image wider than the 100-pixel paper.
            EXPECT_EQ(d->ChkCrop->isEnabled(), c.imageW > 100);
            return int(mrCancel);
        }));
        EXPECT_TRUE(shown);
    }
}

TEST(LayerOptionDialog, FieldsDitherCropAndResult)
{
    CBlockVMTC img(160, 80);
    // Red at alpha 0x80 gives the preview something half-transparent to draw.
    img.fillImageAll(0xFF0000u);  // half-transparent red
    img.setAlphaAll(0x80);
    TLayerOptionValue v{30, 0, false, "線画", LM_MUL, 128, false, 255};
    ASSERT_TRUE(execLayerOption(nullptr, v, &img, sSize{100, 80}, [](QDialog* dlg) {
        auto* d = static_cast<TFormLayerOption*>(dlg);
        activate(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("レイヤのプロパティ"));
        EXPECT_EQ(d->EdtLayerName->text(), QStringLiteral("線画"));
        EXPECT_EQ(d->CmbDrawMode->currentIndex(), int(modedef2::layerModeToBlendMode(LM_MUL)));
        // The stored opacity 128 reads back as 50 per cent.
        EXPECT_EQ(d->Opaque.edit->text(), QStringLiteral("50"));
        EXPECT_FALSE(d->Dither.edit->isEnabled());
        // The dither density field and slider stay disabled until the dither box is checked.
        click(d->ChkDither);
        EXPECT_TRUE(d->Dither.edit->isEnabled());
        EXPECT_TRUE(d->Dither.track->isEnabled());
        type(d->Dither.edit, QStringLiteral("25"));
        type(d->NumX.edit, QStringLiteral("-12.5"));
        // The Y limit here is 80, the height of both image and paper, so the huge entry is clamped
        // to it.
        type(d->NumY.edit, QStringLiteral("99999"));  // clamped to the limit
        EXPECT_EQ(d->NumY.num.Value(), 80);
        EXPECT_TRUE(d->ChkCrop->isEnabled());
        click(d->ChkCrop);
        // The paper's outline sits at the entered position in the preview.
        const QRect o = d->paperOutline();
        EXPECT_LT(o.left(), 4);
        shot(d, "layer_option_dialog.png");
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
        return d->result();
    }));
    EXPECT_EQ(v.X, -13) << "halves round away from zero";
    EXPECT_EQ(v.Y, 80);
    EXPECT_TRUE(v.Crop);
    EXPECT_TRUE(v.Dither);
    // 25 per cent of 255 is 63.75, rounded to 64.
    EXPECT_EQ(v.DitherDensity, 64);
    EXPECT_EQ(v.Opaque, 128);
    EXPECT_EQ(v.LayerMode, LM_MUL);

    // Exactly the paper's size: nothing to crop. An image without pixels
    // shows no dialog at all.
    CBlockVMTC same(100, 80);
    // An image exactly the paper's size leaves crop disabled.
    EXPECT_FALSE(execLayerOption(nullptr, v, &same, sSize{100, 80}, [](QDialog* dlg) {
        EXPECT_FALSE(static_cast<TFormLayerOption*>(dlg)->ChkCrop->isEnabled());
        return int(mrCancel);
    }));
    bool shown = false;
    // The callback's mrOK would accept if it ran, so a false result together with shown still
    // false proves no dialog was made.
    EXPECT_FALSE(execLayerOption(nullptr, v, nullptr, sSize{100, 80}, [&](QDialog*) {
        shown = true;
        return int(mrOK);
    }));
    EXPECT_FALSE(shown);
}

TEST(MaskOptionDialog, WithoutAnImageOnlyTheName)
{
    TMaskOptionValue v{0, 0, false, "マスク 1"};
    ASSERT_TRUE(execMaskOption(nullptr, v, nullptr, sSize{200, 100}, [](QDialog* dlg) {
        auto* d = static_cast<TFormLayerOption*>(dlg);
        activate(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("マスクのプロパティ"));
        // Without an image the dialog shrinks to 230 pixels high, with the drawing mode, opacity
        // and dither rows hidden and position and crop disabled.
        EXPECT_EQ(d->height(), 230);
        EXPECT_FALSE(d->CmbDrawMode->isVisible());
        EXPECT_FALSE(d->Opaque.edit->isVisible());
        EXPECT_FALSE(d->ChkDither->isVisible());
        EXPECT_FALSE(d->NumX.edit->isEnabled());
        EXPECT_FALSE(d->ChkCrop->isEnabled());
        type(d->EdtLayerName, QStringLiteral("髪"));
        shot(d, "mask_option_dialog.png");
        // Return in the name field triggers the default button and accepts the dialog.
        QTest::keyClick(d->EdtLayerName, Qt::Key_Return);
        return d->result();
    }));
    EXPECT_EQ(v.Name, "髪");

    // With an image the position can be moved.
    CBlockVCH mask(300, 100);
    TMaskOptionValue m{0, 0, false, "m"};
    ASSERT_TRUE(execMaskOption(nullptr, m, &mask, sSize{200, 100}, [](QDialog* dlg) {
        auto* d = static_cast<TFormLayerOption*>(dlg);
        EXPECT_TRUE(d->NumX.edit->isEnabled());
        EXPECT_TRUE(d->ChkCrop->isEnabled());
        type(d->NumX.edit, QStringLiteral("40"));
        activate(d);
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
        return d->result();
    }));
    EXPECT_EQ(m.X, 40);
}

TEST(RotationDialog, AngleWithinItsLimitsAndTheDialWraps)
{
    // The dialog starts at 0 whatever angle is passed in; only an accepted dialog writes the angle
    // back.
    float angle = 7;
    ASSERT_TRUE(execRotation(nullptr, angle, [](QDialog* dlg) {
        auto* d = static_cast<TFormRotation*>(dlg);
        activate(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("回転"));
        EXPECT_EQ(d->Value.edit->text(), QStringLiteral("0"));
        // Every entry wraps into -180 .. 180.
        type(d->Value.edit, QStringLiteral("270"));
        // 270 wraps by subtracting 360 to -90; 1500 less four turns of 360 gives 60.
        EXPECT_EQ(d->Value.num.Value(), -90);
        type(d->Value.edit, QStringLiteral("1500"));
        EXPECT_EQ(d->Value.num.Value(), 60);
        type(d->Value.edit, QStringLiteral("-12.25"));
        // A fractional entry keeps its two decimals in the field.
        EXPECT_EQ(d->Value.edit->text(), QStringLiteral("-12.25"));
        // The counter-clockwise dial reads a quarter at the top: 0 at the
        // right, -90 at the top, +90 at the bottom, and the needle is drawn
        // where the pointer put it.
        TGraphicTrackbar* t = d->Value.track;
        const int cx = t->width() / 2, cy = t->height() / 2;
        struct Press { QPoint at; float angle; };
        // The points lie 2 or 3 pixels inside the top, bottom and right edges; the 1.5-degree
        // tolerance absorbs the pixel rounding of the pointer's angle.
        for (const Press& p : {Press{{cx, 2}, -90}, Press{{cx, t->height() - 3}, 90}, Press{{t->width() - 3, cy}, 0}}) {
            QTest::mousePress(t, Qt::LeftButton, {}, p.at);
            QTest::mouseRelease(t, Qt::LeftButton, {}, p.at);
            EXPECT_NEAR(d->Value.num.Value(), p.angle, 1.5f) << p.at.x() << "," << p.at.y();
        }
        QTest::mousePress(t, Qt::LeftButton, {}, QPoint(cx, 2));
        QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(cx, 2));
        const QImage dial = t->grab().toImage();
        // With the needle pointing up, the pixel 8 above the centre differs from the one 10 pixels
        // to its right, while below the centre the two are alike.
        EXPECT_NE(dial.pixel(cx, cy - 8), dial.pixel(cx + 10, cy - 8));
        EXPECT_EQ(dial.pixel(cx, cy + 8), dial.pixel(cx + 10, cy + 8));
        type(d->Value.edit, QStringLiteral("45"));
        shot(d, "rotation_dialog.png");
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
        return d->result();
    }));
    EXPECT_EQ(angle, 45);
    EXPECT_FALSE(execRotation(nullptr, angle, [](QDialog* dlg) {
        auto* d = static_cast<TFormRotation*>(dlg);
        type(d->Value.edit, QStringLiteral("90"));
        // Cancel discards the 90, leaving the 45 of the accepted run.
        QTest::mouseClick(d->ButtonCancel, Qt::LeftButton);
        return d->result();
    }));
    EXPECT_EQ(angle, 45);
}

TEST(LayerDialogs, PerCentConversions)
{
    // Opacity percentages map onto 0..255 with rounding: 50 gives 128, 100 gives 255, and
    // toPercent then fromPercent brings 77 back unchanged.
    EXPECT_EQ(layerDlg::fromPercent(50), 128);
    EXPECT_EQ(layerDlg::fromPercent(100), 255);
    EXPECT_EQ(layerDlg::fromPercent(layerDlg::toPercent(77)), 77);
    // Index 2 of the fill colours is grey, the same entry overlay marks as neutral.
    EXPECT_EQ(layerDlg::initialColorName(2), QStringLiteral("グレー"));
}

}  // namespace
