// The colour cells and the colour dialog, driven as a user meets them: clicks
// on the cells, typing into the entries, dragging in the picker, OK and
// Cancel on the modal dialog.
#include <cmath>
#include <functional>
#include <numbers>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/color_dialog.h"
#include "controls/system_colors.h"
#include "filters/dialogs/render_dialogs.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "tests/support/screen_checks.h"

using namespace Appearance;
using ColPicks::pickerColorFromRGB;
using E = TColorPickerForm::TEntry;

namespace {

struct Colors : ::testing::Test {
    static void SetUpTestSuite() { initAppearance(); }
    static void TearDownTestSuite() { finalAppearance(); }
    QWidget host;
    void SetUp() override
    {
        host.resize(300, 200);
        host.show();
    }
};

// Runs f on the colour dialog as soon as it is open modally.
void whenOpen(std::function<void(TColorPickerForm*)> f)
{
    // singleShot with a zero delay queues the lambda until the event loop next runs. The modal
    // dialog's own loop runs it, so by then activeModalWidget is the dialog. whenOpen must
    // therefore be called before the click or execute call that opens the dialog. If no modal
    // widget is a TColorPickerForm, the ASSERT returns from the lambda only, and f is never
    // called.
    QTimer::singleShot(0, [f] {
        auto* d = qobject_cast<TColorPickerForm*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        f(d);
    });
}

void typeInto(QLineEdit* e, const QString& text)
{
    // Focusing and selecting everything first makes keyClicks replace the whole text instead of
    // appending to it. Each character then goes through the entry's own key handling, as a user's
    // keystrokes would.
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

std::vector<float> numbers(TColorPickerForm& f)
{
    std::vector<float> v;
    // The managers are read in Num's order, so an expected vector must list the nine entries in
    // that same order.
    for (const TNumMngr& m : f.Num) v.push_back(m.Value());
    return v;
}

// Alpha 0 leaves the top byte clear, so the result compares directly with literals like 0xFF8000u,
// laid out as 0xRRGGBB.
uint32_t rgbOf(const TColorPickerValue& v) { return ColPicks::pickerColorAsColor32(v, 0); }

// ---- cells

TEST_F(Colors, TwinCellPartsAndExchangeGlyph)
{
    TTwinColorCell cell(&host);
    cell.resize(30, 30);
    cell.show();
    struct Case {
        int x, y;
        TTwinColorCellPart part;
    };
    // On a 30x30 cell the foreground square covers 0..19 on both axes and the background 20..29.
    // The exchange corner is x 20..29, y 0..9. The lower left (5,25) and a point past the edge
    // (30,5) are non-client.
    const Case cases[] = {{0, 0, tccForegroundColor},  {19, 19, tccForegroundColor}, {20, 20, tccBackgroundColor},
                          {29, 29, tccBackgroundColor}, {20, 0, tccExchangeColor},    {29, 9, tccExchangeColor},
                          {5, 25, tccNonClient},        {30, 5, tccNonClient}};
    for (const Case& c : cases) EXPECT_EQ(cell.GetPartFromPoint({c.x, c.y}), c.part) << c.x << "," << c.y;
    // The glyph needs a third of 11 pixels or more.
    auto cornerTouched = [&] {
        // Scans the top right third of the cell image, rows 0..H/3-1 and columns W-W/3..W-1, for
        // any pixel that differs from clBtnFace32.
        for (int y = 0; y < cell.Image().FHeight / 3; ++y)
            for (int x = cell.Image().FWidth - cell.Image().FWidth / 3; x < cell.Image().FWidth; ++x)
                if (getPixel32(cell.Image(), x, y) != clBtnFace32) return true;
        return false;
    };
    // At 30 pixels a third is 10, too small for the glyph, so the corner stays face-coloured. At
    // 33 a third is 11 and the glyph is drawn.
    EXPECT_FALSE(cornerTouched());
    cell.resize(33, 33);
    EXPECT_TRUE(cornerTouched());
}

TEST_F(Colors, TwinCellClicksActivateAndExchange)
{
    TTwinColorCell cell(&host);
    cell.resize(48, 48);
    cell.show();
    int changes = 0, parts = 0;
    cell.OnChange = [&](TCustomColorCell*) { ++changes; };
    cell.OnActivePartChange = [&](TTwinColorCell*) { ++parts; };
    // (40,40) lies in the background square of the 48x48 cell. Activating a part fires
    // OnActivePartChange but not OnChange.
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(cell.ActivePart(), tccBackgroundColor);
    EXPECT_EQ(parts, 1);
    EXPECT_EQ(changes, 0);
    // SelectColor follows the active part. A new cell starts with black in front and white behind.
    EXPECT_EQ(rgbOf(cell.SelectColor()), 0xFFFFFFu);  // the background's white
    // Clicking the part that is already active fires no second part notification.
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(parts, 1);

    // (40,5) is in the exchange corner. The click swaps the two colours, fires OnChange once and
    // leaves the background active.
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(40, 5));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(cell.ActivePart(), tccBackgroundColor);
    TColorPickerValue fg, bg;
    cell.GetForegroundColor(fg);
    cell.GetBackgroundColor(bg);
    EXPECT_EQ(rgbOf(fg), 0xFFFFFFu);
    EXPECT_EQ(rgbOf(bg), 0u);

    // Colours set again all the same still notify.
    cell.SetSelectColors(0, 0, 0, cpRGB);
    EXPECT_EQ(changes, 2);

    // While deactivated, the active part reads tccNonClient, clicks are ignored and SelectColor
    // reports the foreground. Reactivating selects the foreground and counts as one part change.
    cell.SetActivate(false);
    EXPECT_EQ(cell.ActivePart(), tccNonClient);
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(cell.ActivePart(), tccNonClient);
    EXPECT_EQ(rgbOf(cell.SelectColor()), 0xFFFFFFu);  // the foreground
    cell.SetActivate(true);
    EXPECT_EQ(cell.ActivePart(), tccForegroundColor);
    EXPECT_EQ(parts, 2);
}

TEST_F(Colors, PickerCellHalvesAndParts)
{
    TPickerColorCell cell(&host);
    cell.resize(40, 25);
    // With the dialog call off, a click cannot open a modal dialog and block the test.
    cell.SetCallPickerDialog(false);
    cell.SetDrawInitialColor(true);
    cell.SetInitialColor(pickerColorFromRGB(1, 0, 0));
    int changes = 0;
    cell.OnChange = [&](TCustomColorCell*) { ++changes; };
    cell.SetSelectColor(pickerColorFromRGB(0, 0, 1));
    // Setting the colour the cell already holds fires nothing, unlike SetSelectColors on the twin
    // cell.
    cell.SetSelectColor(pickerColorFromRGB(0, 0, 1));
    EXPECT_EQ(changes, 1);
    // At x 20 on a 40x25 cell, rows 2..11 show the initial red and rows 12..22 the selected blue.
    // Row 1 is the frame line.
    for (int y = 2; y <= 22; ++y)
        EXPECT_EQ(getPixel32(cell.Image(), 20, y), y <= 11 ? clRed32 : clBlue32) << y;
    EXPECT_EQ(getPixel32(cell.Image(), 20, 1), clWindowFrame32);
    // Hit testing follows the same split: row 11 is the initial half and row 12 the selected half.
    // Row 24 and column 1 lie on the border and are non-client.
    EXPECT_EQ(cell.GetPartFromPoint({20, 11}), pccInitialColor);
    EXPECT_EQ(cell.GetPartFromPoint({20, 12}), pccSelectColor);
    EXPECT_EQ(cell.GetPartFromPoint({20, 24}), pccNonClient);
    EXPECT_EQ(cell.GetPartFromPoint({1, 12}), pccNonClient);

    cell.setEnabled(false);
    const TColor32 veiled = getPixel32(cell.Image(), 20, 20);
    EXPECT_NE(veiled, clBlue32);
    // The disabled pixel is built channel by channel, blue first as color32 takes it, from the
    // blue pixel's bytes and clBtnFace32 through linearByte at 170/255, with alpha 170.
    EXPECT_EQ(veiled, color32(linearByte(255, blue32(clBtnFace32), 170.0f / 255),
                              linearByte(0, green32(clBtnFace32), 170.0f / 255),
                              linearByte(0, red32(clBtnFace32), 170.0f / 255), 170));
    cell.setEnabled(true);
    EXPECT_EQ(getPixel32(cell.Image(), 20, 20), clBlue32);

    // Without the dialog a click only reports the press.
    int presses = 0;
    cell.OnMouseDown = [&](TCustomColorCell*, Qt::MouseButton, TPoint) { ++presses; };
    cell.show();
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(presses, 1);
    // The press leaves the change count at the one from the earlier SetSelectColor.
    EXPECT_EQ(changes, 1);
}

TEST_F(Colors, PickerCellClickOpensTheDialog)
{
    TPickerColorCell cell(&host);
    cell.resize(40, 25);
    cell.show();
    // No SetCallPickerDialog(false) here, so a click opens the modal dialog. mouseClick returns
    // only after the queued callback closes it.
    cell.SetSelectColor(pickerColorFromRGB(1, 0, 0));
    int changes = 0;
    cell.OnChange = [&](TCustomColorCell*) { ++changes; };
    whenOpen([](TColorPickerForm* d) {
        // The dialog starts with the cell's selected colour as its initial colour.
        EXPECT_EQ(rgbOf(d->ColorCell()->InitialColor()), 0xFF0000u);
        typeInto(d->Edit[E::eG], "128");
        d->ButtonCancel->click();
    });
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(20, 12));
    // Cancel leaves both the colour and the change count untouched.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(rgbOf(cell.SelectColor()), 0xFF0000u);
    whenOpen([](TColorPickerForm* d) {
        typeInto(d->Edit[E::eG], "128");
        d->ButtonOK->click();
    });
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(changes, 1);
    // Green 128 is 0x80, so OK turns red 0xFF0000 into 0xFF8000 and fires OnChange once.
    EXPECT_EQ(rgbOf(cell.SelectColor()), 0xFF8000u);
}

TEST_F(Colors, TwinCellDoubleClickEditsTheActiveSquare)
{
    TTwinColorCell cell(&host);
    cell.resize(48, 48);
    cell.show();
    // The first click activates the white background square, and the double click then edits that
    // square.
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(40, 40));
    whenOpen([](TColorPickerForm* d) {
        typeInto(d->Edit[E::eB], "0");
        d->ButtonOK->click();
    });
    QTest::mouseDClick(&cell, Qt::LeftButton, {}, QPoint(40, 40));
    TColorPickerValue fg, bg;
    cell.GetForegroundColor(fg);
    cell.GetBackgroundColor(bg);
    // Blue 0 applied to white gives 0xFFFF00, and the black foreground is untouched.
    EXPECT_EQ(rgbOf(bg), 0xFFFF00u);
    EXPECT_EQ(rgbOf(fg), 0u);
}

TEST_F(Colors, FilterDialogCellTakesAPixelColourAndOpensTheDialog)
{
    TColorCell cell(&host);
    cell.show();
    int changes = 0;
    cell.OnChange = [&](TCustomColorCell*) { ++changes; };
    // SetColor takes a 32-bit colour without firing OnChange.
    cell.SetColor(0x00FF8000u);
    EXPECT_EQ(cell.Color(), 0xFF8000u);
    EXPECT_EQ(changes, 0);
    whenOpen([](TColorPickerForm* d) {
        // The dialog's hex entry starts in lower case from the cell's colour.
        EXPECT_EQ(d->EditSharp->text(), "ff8000");
        typeInto(d->EditSharp, "123456");
        d->ButtonOK->click();
    });
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(cell.Color(), 0x123456u);
    EXPECT_EQ(changes, 1);
}

// ---- dialog

struct Dialog : Colors {
    // Each Dialog test gets a fresh form, shown without a modal loop, so entries can be driven
    // directly.
    TColorPickerForm form;
    void open(const TColorPickerValue& v)
    {
        // The initial value is set before the current one, so the cell's initial half and the
        // selected half both start as v.
        form.SetInitialValue(v);
        form.SetValue(v);
        form.show();
    }
};

TEST_F(Dialog, OpensWithEveryEntryOfTheColour)
{
    open(pickerColorFromRGB(1, 0, 0));
    // Pure red fills every entry at once; the literal follows Num's order, and lightness reads 50.
    EXPECT_EQ(numbers(form), (std::vector<float>{0, 100, 100, 0, 100, 50, 255, 0, 0}));
    EXPECT_EQ(form.EditSharp->text(), "ff0000");
    EXPECT_EQ(form.Edit[E::eL]->text(), "50");
    EXPECT_EQ(rgbOf(form.ColorCell()->InitialColor()), 0xFF0000u);
    EXPECT_EQ(rgbOf(form.ColorCell()->SelectColor()), 0xFF0000u);
    EXPECT_EQ(rgbOf(form.ColorPicker()->Value()), 0xFF0000u);
    // The H radio is checked on opening.
    EXPECT_TRUE(form.Radio[E::eH]->isChecked());
    // Pins the checkbox's place in the layout to exact pixels.
    EXPECT_EQ(form.CheckBoxC->geometry(), QRect(16, 276, 153, 20));
}

TEST_F(Dialog, EntriesKeepEachOtherInStep)
{
    open(pickerColorFromRGB(1, 0, 0));
    typeInto(form.Edit[E::eG], "128");
    EXPECT_EQ(form.EditSharp->text(), "FF8000");  // typed numbers give upper case
    EXPECT_EQ(rgbOf(form.ColorCell()->SelectColor()), 0xFF8000u);
    EXPECT_EQ(rgbOf(form.ColorPicker()->Value()), 0xFF8000u);
    // Hue entries are in degrees: red with green 0x80 is about 30. eU mirrors eH.
    EXPECT_NEAR(form.Num[E::eH].Value(), 30, 0.5f);
    EXPECT_EQ(form.Num[E::eU].Value(), form.Num[E::eH].Value());

    // The hexadecimal entry is padded on the left.
    typeInto(form.EditSharp, "f");
    EXPECT_EQ(form.Num[E::eR].Value(), 0);
    EXPECT_EQ(form.Num[E::eG].Value(), 0);
    EXPECT_EQ(form.Num[E::eB].Value(), 15);
    // The value is padded to 00000F, but the entry keeps the text as typed.
    EXPECT_EQ(form.EditSharp->text(), "f");
    EXPECT_EQ(rgbOf(form.ColorCell()->SelectColor()), 0x00000Fu);

    // Lightness 0 is black, the hue entries keep their value.
    typeInto(form.EditSharp, "ff8000");
    // The hue is read before lightness drops to 0, so it can be checked afterwards.
    const float hue = form.Num[E::eH].Value();
    typeInto(form.Edit[E::eL], "0");
    EXPECT_EQ(rgbOf(form.ColorCell()->SelectColor()), 0u);
    EXPECT_EQ(form.Num[E::eR].Value() + form.Num[E::eG].Value() + form.Num[E::eB].Value(), 0);
    EXPECT_EQ(form.Num[E::eH].Value(), hue);
    EXPECT_EQ(form.Num[E::eU].Value(), hue);

    // Up steps the hue by one degree; the hue wraps at 360.
    typeInto(form.EditSharp, "ff0000");
    form.Edit[E::eH]->setFocus();
    // From hue 0 the Down key gives 359 in both hue entries. The hex stays six digits and red
    // stays FF.
    QTest::keyClick(form.Edit[E::eH], Qt::Key_Down);
    EXPECT_EQ(form.Num[E::eH].Value(), 359);
    EXPECT_EQ(form.Num[E::eU].Value(), 359);
    EXPECT_EQ(form.EditSharp->text().size(), 6);
    EXPECT_EQ(rgbOf(form.ColorCell()->SelectColor()) >> 16, 0xFFu);
}

TEST_F(Dialog, HexEntryTakesHexDigitsOnly)
{
    open(pickerColorFromRGB(0, 0, 0));
    typeInto(form.EditSharp, "z1G;a");
    // Characters that are not hex digits (z, G and ;) are dropped as they are typed.
    EXPECT_EQ(form.EditSharp->text(), "1a");
    QTest::keyClick(form.EditSharp, Qt::Key_Backspace);
    EXPECT_EQ(form.EditSharp->text(), "1");
    QTest::keyClick(form.EditSharp, Qt::Key_V, Qt::ControlModifier);
    // Ctrl+V leaves the text as it was.
    EXPECT_EQ(form.EditSharp->text(), "1");
    // A pasted text that is no number stops the update with a warning.
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> scoped(boxes);
    // setText goes around the key filter, so the text with non-hex characters reaches the update.
    form.EditSharp->setText("12zz");
    EXPECT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(form.Num[E::eR].Value(), 0);
    EXPECT_EQ(form.Num[E::eG].Value(), 0x12);
    // After the warning, typing valid hex updates the colour normally again.
    typeInto(form.EditSharp, "0000ff");
    EXPECT_EQ(rgbOf(form.ColorCell()->SelectColor()), 0x0000FFu);
}

TEST_F(Dialog, KindsAndSpaces)
{
    open(pickerColorFromRGB(0.2f, 0.5f, 0.9f));
    // The checked radio chooses the picker's colour space: S gives cpSHV.
    form.Radio[E::eS]->click();
    EXPECT_EQ(form.ColorPicker()->ColorSpace(), cpSHV);
    form.ComboBoxK->setCurrentIndex(1);
    // Combo index 1 selects picker kind 2, so index and kind number differ. In that kind only the
    // two hue radios stay enabled, U is checked, the checkbox is disabled and the colour survives
    // the exchange.
    EXPECT_EQ(ColPicks::getPickerKind(form.ColorPicker()), 2);
    EXPECT_TRUE(form.Radio[E::eU]->isChecked());
    for (int i = 0; i < TColorPickerForm::kEntries; ++i)
        EXPECT_EQ(form.Radio[i]->isEnabled(), i == E::eH || i == E::eU) << i;
    EXPECT_FALSE(form.CheckBoxC->isEnabled());
    EXPECT_EQ(rgbOf(form.ColorPicker()->Value()), rgbOf(pickerColorFromRGB(0.2f, 0.5f, 0.9f)));

    // A hue dragged below the ring's centre reads 270 in both hue entries.
    TCustomColorPicker* ring = form.ColorPicker();
    const int S = ring->Work().FWidth;
    // The point is the ring image's horizontal centre, shifted by the margin because mouse events
    // take widget coordinates, and near the bottom. Below the centre the hue is -pi/2, which the
    // entries show wrapped as 270 degrees.
    const QPoint below(ring->Margin().x + S / 2, S - S / 16 - 2);
    QTest::mousePress(ring, Qt::LeftButton, {}, below);
    QTest::mouseRelease(ring, Qt::LeftButton, {}, below);
    EXPECT_EQ(form.Num[E::eH].Value(), 270);
    EXPECT_EQ(form.Num[E::eU].Value(), 270);
    EXPECT_EQ(form.Edit[E::eH]->text(), "270");
    EXPECT_EQ(rgbOf(form.ColorCell()->SelectColor()), rgbOf(ring->Value()));
    // Picking writes lower-case digits.
    EXPECT_EQ(form.EditSharp->text(), form.EditSharp->text().toLower());

    form.ComboBoxK->setCurrentIndex(2);
    // Combo index 2 uses cpLHS and enables the checkbox again. Index 0 returns to cpSHV with S
    // checked and every radio enabled.
    EXPECT_EQ(form.ColorPicker()->ColorSpace(), cpLHS);
    EXPECT_TRUE(form.CheckBoxC->isEnabled());
    form.ComboBoxK->setCurrentIndex(0);
    EXPECT_EQ(form.ColorPicker()->ColorSpace(), cpSHV);
    EXPECT_TRUE(form.Radio[E::eS]->isChecked());
    for (int i = 0; i < TColorPickerForm::kEntries; ++i) EXPECT_TRUE(form.Radio[i]->isEnabled()) << i;

    form.CheckBoxC->click();
    // The checkbox switches off the picker's SliderColorChange.
    EXPECT_FALSE(form.ColorPicker()->SliderColorChange());
}

TEST_F(Dialog, InitialHalfOfTheCellRestoresTheColour)
{
    open(pickerColorFromRGB(1, 0, 0));
    typeInto(form.Edit[E::eB], "200");
    // Blue 200 is C8, typed, so upper case.
    EXPECT_EQ(form.EditSharp->text(), "FF00C8");
    // (28,10) is in the cell's initial half. Clicking it restores red everywhere, written in lower
    // case because the update did not come from typing.
    QTest::mouseClick(form.ColorCell(), Qt::LeftButton, {}, QPoint(28, 10));
    EXPECT_EQ(rgbOf(form.ColorCell()->SelectColor()), 0xFF0000u);
    EXPECT_EQ(rgbOf(form.ColorPicker()->Value()), 0xFF0000u);
    EXPECT_EQ(form.EditSharp->text(), "ff0000");
    EXPECT_EQ(form.Num[E::eB].Value(), 0);
}

// In each picker kind the dialog shows the colour's values, every control
// whole inside it and every caption whole (the pictures are for a person).
TEST_F(Dialog, EachKindShowsTheColourWhole)
{
    open(pickerColorFromRGB(0.85f, 0.45f, 0.2f));
    QDir().mkpath("screenshots");
    // One screenshot file per combo index, in the order the loop visits them.
    const char* shots[] = {"screenshots/color_dialog.png", "screenshots/color_dialog_ring.png",
                           "screenshots/color_dialog_disc.png"};
    const TCustomColorPicker* before = nullptr;
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        form.ComboBoxK->setCurrentIndex(kind);
        // Processing events lets the new picker lay out and paint before it is checked and
        // grabbed.
        QApplication::processEvents();
        for (const std::string& w : screenCheck::controlsOutside(&form)) ADD_FAILURE() << "outside: " << w;
        for (const std::string& w : screenCheck::captionsCutOff(&form)) ADD_FAILURE() << "cut off: " << w;
        // 0.85, 0.45 and 0.2 of 255 are 216.75, 114.75 and 51, which round to 217, 115 and 51, or
        // d9 73 33 in hex.
        EXPECT_EQ(form.Edit[E::eR]->text(), "217");
        EXPECT_EQ(form.Edit[E::eG]->text(), "115");
        EXPECT_EQ(form.Edit[E::eB]->text(), "51");
        EXPECT_EQ(form.EditSharp->text(), "d97333");
        // Each kind has its own picker, drawn as a colour field.
        EXPECT_NE(form.ColorPicker(), before);
        before = form.ColorPicker();
        // More than 100 distinct colours tells a drawn field from a plain fill.
        EXPECT_GT(screenCheck::colourCount(form.ColorPicker()->grab().toImage()), 100);
        form.grab().save(shots[kind]);
    }
}

TEST(ColorDialogRun, OkReturnsTheColourCancelNothing)
{
    // This test has no fixture, so the appearance setup and teardown run in the body.
    initAppearance();
    TColorPickerValue v = pickerColorFromRGB(0, 0.5f, 1);
    const TColorPickerValue before = v;
    whenOpen([](TColorPickerForm* d) {
        typeInto(d->EditSharp, "123456");
        d->ButtonCancel->click();
    });
    // executeColorPickerDialog runs the dialog modally. Cancel returns false and leaves v equal to
    // before, in both space and floats.
    EXPECT_FALSE(ColPicks::executeColorPickerDialog(v));
    EXPECT_EQ(ColPicks::IsEqualPickerColor(v, before), 0);
    whenOpen([](TColorPickerForm* d) {
        typeInto(d->EditSharp, "123456");
        d->ButtonOK->click();
    });
    // OK returns true and writes the dialog's colour into v.
    EXPECT_TRUE(ColPicks::executeColorPickerDialog(v));
    EXPECT_EQ(rgbOf(v), 0x123456u);
    finalAppearance();
}

// The hex entry filters characters only: Tab leaves it, Enter ends the dialog
// with OK, Esc with Cancel, as from every other entry.
TEST(ColorDialogRun, HexEntryPassesTabEnterAndEsc)
{
    initAppearance();
    TColorPickerValue v = pickerColorFromRGB(0, 0, 0);
    whenOpen([&](TColorPickerForm* d) {
        typeInto(d->EditSharp, "ab");
        QTest::keyClick(d->EditSharp, Qt::Key_Tab);
        // Tab moves focus on to the checkbox and does not touch the hex text.
        EXPECT_EQ(d->focusWidget(), d->CheckBoxC);
        EXPECT_EQ(d->EditSharp->text(), "ab");
        typeInto(d->EditSharp, "123456");
        QTest::keyClick(d->EditSharp, Qt::Key_Escape);
    });
    EXPECT_FALSE(ColPicks::executeColorPickerDialog(v));
    // Esc cancels even after new digits were typed, so v stays black.
    EXPECT_EQ(rgbOf(v), 0u);
    whenOpen([](TColorPickerForm* d) {
        typeInto(d->EditSharp, "123456");
        QTest::keyClick(d->EditSharp, Qt::Key_Return);
    });
    EXPECT_TRUE(ColPicks::executeColorPickerDialog(v));
    EXPECT_EQ(rgbOf(v), 0x123456u);
    finalAppearance();
}

}  // namespace
