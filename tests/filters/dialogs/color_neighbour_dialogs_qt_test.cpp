// The levels, colour-adjustment and neighbourhood filter dialogs driven by
// real key and mouse events: fields and limits, OK recording one event and
// one undo step with the kernel's pixels, Cancel recording nothing; the
// histogram's counts and the automatic ranges; the centre picker.
#include "tests/filters/dialogs/filter_dialog_fixture.h"

#include "filters/dialogs/color_dialogs.h"
#include "filters/dialogs/neighbour_dialogs.h"

using namespace filtertest;

namespace {

// Packs four bytes into one 32-bit record cell, a lowest and d highest, so an expected cell can be
// written byte by byte; e.g. bytes4(7, 2, 0xD3, 0xFF) is 0xFFD30207, whose upper 16 bits 0xFFD3
// read as the int16 -45.
int32_t bytes4(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    // The shifts are done on uint32_t so d << 24 cannot overflow a signed int; only the final cast
    // turns a high byte of 0x80 or more into a negative cell.
    return int32_t(uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24);
}

// Clicks a fixed point near the button's top-left with the left mouse button, so check boxes and
// radio items change through a real mouse event rather than setChecked.
void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, 10)); }

}  // namespace

// Each case runs through checkCase: Cancel after the change must leave layer, events, repeat and
// undo alone; OK must record one event with the case's code, length and cells, and the reopen
// driver then checks which values the dialog kept.
TEST_F(FilterDialogs, EachDialogOpensRecordsOnOKAndNothingOnCancel)
{
    // Fields in order: name, command, kernel, event code, record length in bytes, change driver,
    // expected int32 cells, cell index skipped as a clock seed (-1 for none), reopen driver.
    const SDialogCase cases[] = {
        {"gaussian", flt4::execFilterGauss, Filters4::gaussianBlur, 67, 8,
         [](QDialog* d) { typeInto(as<TFormGaussianBlur4>(d)->A.edit, "2.5"); }, {f2i(2.5f), 0}, -1,
         [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormGaussianBlur4>(d)->A), 2.5f); }},
        {"median", flt4::execFilterMedian4, Filters4::median, 86, 8,
         [](QDialog* d) {
             // The median dialog must open at radius 8 before the typed 3 lands in cell 0.
             auto* f = as<TFormMedian4>(d);
             EXPECT_EQ(valueOf(f->L), 8.0f) << "the start radius";
             typeInto(f->L.edit, "3");
         },
         {3, 0}, -1, [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormMedian4>(d)->L), 3.0f); }},
        {"motion", flt4::execFilterBlurMove4, Filters4::motionBlur, 4, 8,
         [](QDialog* d) {
             auto* f = as<TFormMotionBlur4>(d);
             // Both fields are typed before OK, so the record carries the distance 7 in byte 0 and
             // -45 as the int16 in the upper half of cell 0.
             typeInto(f->M.edit, "7");
             typeInto(f->A.edit, "-45");
         },
         // Distance, the layout byte 2, the angle as set in the upper half.
         {bytes4(7, 2, 0xD3, 0xFF), 0}, -1,
         [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormMotionBlur4>(d)->A), -45.0f); }},
        {"noise", flt4::execFilterNoise4, Filters4::noise, 25, 16,
         [](QDialog* d) {
             // Amount 20 goes to cell 0 and the clicked ChkG gives 1 in cell 1; cell 2 is the
             // seed, so checkCase skips it.
             auto* f = as<TFormNoise4>(d);
             typeInto(f->A.edit, "20");
             click(f->ChkG);
         },
         {20, 1, 0, 0}, 2,
         [](QDialog* d) {
             EXPECT_EQ(valueOf(as<TFormNoise4>(d)->A), 20.0f);
             EXPECT_TRUE(as<TFormNoise4>(d)->ChkG->isChecked());
         }},
        {"sharpen", flt4::execFilterSharpCustom4, Filters4::sharpenCustom, 14, 8,
         [](QDialog* d) { typeInto(as<TFormSharpenCustom4>(d)->A.edit, "0.5"); }, {f2i(0.5f), 0}, -1,
         // Always opens at 0.3.
         [](QDialog* d) { EXPECT_FLOAT_EQ(valueOf(as<TFormSharpenCustom4>(d)->A), 0.3f); }},
        {"emboss", flt4::execFilterEmboss4, Filters4::emboss, 50, 16,
         [](QDialog* d) {
             auto* f = as<TFormEmboss4>(d);
             // The emboss angle opens at 120 and the typed 45 is stored as -45 in cell 0.
             EXPECT_EQ(valueOf(f->A), 120.0f);
             typeInto(f->A.edit, "45");
         },
         // The record holds the angle reversed.
         {-45, f2i(3.0f), 100, 0}, -1, [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormEmboss4>(d)->A), 45.0f); }},
        {"diffuse", flt4::execFilterDifuse, Filters4::diffuse, 59, 16,
         [](QDialog* d) {
             auto* f = as<TFormDifuse4>(d);
             typeInto(f->R.edit, "5");
             // RadMItems[1] gives 1 in cell 1 and ChkS gives 1 in cell 3; cell 2 is the masked
             // seed.
             click(f->RadMItems[1]);
             click(f->ChkS);
         },
         {5, 1, 0, 1}, 2,
         [](QDialog* d) {
             EXPECT_TRUE(as<TFormDifuse4>(d)->RadMItems[1]->isChecked());
             EXPECT_TRUE(as<TFormDifuse4>(d)->ChkS->isChecked());
         }},
        {"radial", flt4::execFilterBlurZoom, Filters4::radialBlur, 66, 8,
         [](QDialog* d) {
             auto* f = as<TFormRadialBlur4>(d);
             // The offset limits follow the 40 x 30 layer of checkCase: L reaches +20, half the
             // width, and T reaches -15, minus half the height.
             EXPECT_EQ(f->L.num.ValueMax(), 20.0f);
             EXPECT_EQ(f->T.num.ValueMin(), -15.0f);
             typeInto(f->L.edit, "5");
             typeInto(f->A.edit, "3");
         },
         // Offsets 5, 0; amount 3, unprotected, sampler 1.
         {5, bytes4(3, 0, 1, 0)}, -1,
         [](QDialog* d) {
             // The centre opens in the middle again; the amount is kept.
             EXPECT_EQ(valueOf(as<TFormRadialBlur4>(d)->L), 0.0f);
             // HorzPos 0.5 is the picker's middle, matching offset 0.
             EXPECT_EQ(as<TFormRadialBlur4>(d)->TrackLT->HorzPos(), 0.5f);
             EXPECT_EQ(valueOf(as<TFormRadialBlur4>(d)->A), 3.0f);
         }},
        {"levels", flt4::execFilterLevels4, Filters4::levels, 60, 24,
         [](QDialog* d) {
             auto* f = as<TFormLevels4>(d);
             // Only the master channel's ends change: 20 in byte 0 of cell 0 and 200 in byte 0 of
             // cell 2, while red, green and blue keep 0..255 with mids of 100.
             typeInto(f->IMin.edit, "20");
             typeInto(f->IMax.edit, "200");
         },
         // The master channel takes 20..200; linear is on from the start.
         {20, bytes4(100, 100, 100, 100), bytes4(200, 255, 255, 255), 0, -1, 1}, -1,
         [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormLevels4>(d)->IMin), 0.0f) << "always opens neutral"; }},
        {"contrast", flt4::execFilterContrast4, Filters4::brightnessContrast, 62, 16,
         [](QDialog* d) {
             // Brightness 30 and contrast 20 fill cells 0 and 1; the reopen expects B back at 0,
             // unlike the dialogs that keep their values.
             typeInto(as<TFormBrightnessContrast4>(d)->B.edit, "30");
             typeInto(as<TFormBrightnessContrast4>(d)->C.edit, "20");
         },
         {30, 20, 0, 0}, -1, [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormBrightnessContrast4>(d)->B), 0.0f); }},
        {"gamma", flt4::execFilterGamma4, Filters4::colorBalance, 24, 16,
         [](QDialog* d) { typeInto(as<TFormGamma4>(d)->R.edit, "1.5"); }, {f2i(1.5f), f2i(1.0f), f2i(1.0f), 0}, -1,
         [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormGamma4>(d)->R), 1.0f); }},
        {"hue", flt4::execFilterHLS4, Filters4::hueSaturation, 61, 16,
         [](QDialog* d) {
             typeInto(as<TFormHueSaturation4>(d)->H.edit, "90");
             typeInto(as<TFormHueSaturation4>(d)->S.edit, "-50");
         },
         {90, -50, 0, 0}, -1, [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormHueSaturation4>(d)->H), 0.0f); }},
        {"posterize", flt4::execFilterPoster4, Filters4::posterize, 27, 8,
         [](QDialog* d) {
             // Posterize opens at 4 levels; the typed 6 is both recorded and shown again on the
             // next open.
             EXPECT_EQ(valueOf(as<TFormPosterize4>(d)->L), 4.0f);
             typeInto(as<TFormPosterize4>(d)->L.edit, "6");
         },
         {6, 0}, -1, [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormPosterize4>(d)->L), 6.0f); }},
        {"threshold", flt4::execFilterMonotone, Filters4::threshold, 49, 8,
         [](QDialog* d) { typeInto(as<TFormThreshold4>(d)->T.edit, "100"); }, {bytes4(100, 1, 0, 0), 0}, -1,
         [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormThreshold4>(d)->T), 100.0f); }},
    };
    // checkCase builds a fresh 40 x 30 rig and clears the repeat target for each case, so no case
    // depends on the one before.
    for (const SDialogCase& c : cases) checkCase(c);
}

TEST_F(FilterDialogs, CustomMatrixTravelsAsItsOwnBlockAndTheScaleStaysAboveZero)
{
    const Grid in = pattern(40, 30, true);
    auto r = rig(40, 30, in);
    const uint32_t from = r.paper->eventMngr->curLength;
    driveWith(thenOK([](QDialog* d) {
        auto* f = as<TFormCustom4>(d);
        // Cell 12 of the start matrix holds 4.
        EXPECT_EQ(f->NumM[12]->Value(), 4.0f) << "the start matrix";
        // Cutting a cell gives it back its cell of the start matrix.
        for (const int cell : {12, 7, 0}) {
            // Typing 9 and then cutting the whole text with Ctrl+X leaves the edit empty; an empty
            // cell falls back to the start matrix's value for that cell, checked for cells 12, 7
            // and 0.
            typeInto(f->EditM[size_t(cell)], "9");
            QTest::keyClick(f->EditM[size_t(cell)], Qt::Key_X, Qt::ControlModifier);
            EXPECT_EQ(f->NumM[size_t(cell)]->Value(), float(fltLast::defaultCustomMatrix()[cell])) << cell;
        }
        typeInto(f->EditM[12], "9");
        // A scale of 0 is typed on purpose: the recorded scale must come out as 1.
        typeInto(f->S.edit, "0");
        shoot(d, "custom");
    }));
    ASSERT_TRUE(flt4::execFilterCustom55(*r.paper, r.flow.get(), 0, false));
    // Only events added after from are read, so the single command with code 51 is the one this OK
    // recorded.
    auto cmds = commandsFrom(*r.paper->eventMngr, from);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].code, 51);
    EXPECT_EQ(fltLast::last().custom.custom.matrix[12], 9);
    EXPECT_EQ(fltLast::last().custom.custom.scale, 1);

    // The repeat applies the same matrix: same pixels.
    auto k = rig(40, 30, in);
    // The repeat runs on a second rig with the same input; equal layers show it applied the
    // recorded matrix 9 and scale 1.
    ASSERT_TRUE(flt4::repeatFilter(*k.paper, k.flow.get(), 0, true));
    EXPECT_EQ(layerOf(r), layerOf(k));
}

TEST_F(FilterDialogs, HistogramCountsWeightTimesOpacityAndAutoLevelsUseItsEnds)
{
    // Red 30..200 over the rows; the last row is transparent and counts nothing.
    Grid in(40 * 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Red runs from 30 at x = 0 to 30 + 39 * 170 / 39 = 200 at x = 39; green is 0x80 and
            // blue 7 in every pixel.
            const uint32_t red = 30 + uint32_t(x * 170 / 39);
            // Row 29 gets alpha 0, so its pixels weigh nothing in the histogram.
            in[size_t(y * 40 + x)] = (y == 29 ? 0u : 0xFF000000u) | red << 16 | 0x8000u | 7u;
        }
    auto r = rig(40, 30, in);
    // Half of the left column selected, the rest fully.
    std::vector<uint8_t> sel(40 * 30, 255);
    // Column 0 of each row is selected at 128 out of 255; every other pixel is fully selected.
    for (int y = 0; y < 30; ++y) sel[size_t(y * 40)] = 128;
    select(r, 40, 30, sel);
    driveWith(thenCancel([](QDialog* d) {
        auto* f = as<TFormLevels4>(d);
        const CHistogram* h = f->HistogramI;
        // 29 opaque rows; the left column weighs 128/255 each.
        const float left = 29 * 128.0f / 255.0f;
        EXPECT_NEAR(h->HistogramTable[0][30], left, 1e-3);
        // Red 200 occurs only in column 39, whose 29 opaque pixels each weigh 1.
        EXPECT_NEAR(h->HistogramTable[0][200], 29.0f, 1e-3);
        // Blue 7 is in every opaque pixel: 14.557 + 29 * 39 = 1145.557, which is also the total
        // weight FSum.
        EXPECT_NEAR(h->HistogramTable[2][7], left + 29 * 39, 1e-2);
        EXPECT_NEAR(h->FSum, left + 29 * 39, 1e-2);
        EXPECT_EQ(h->FMinColor[0], 30);
        EXPECT_EQ(h->FMaxColor[0], 200);
        EXPECT_EQ(h->FLevels[1], 1);
        // Auto: red 30..200, green and blue one value each (v - 1 .. v + 1); master neutral.
        QTest::mouseClick(f->ButtonA, Qt::LeftButton);
        // FCurParam is read as bytes: bytes 0..3 are the low ends of master, red, green and blue,
        // and bytes 8..11 their high ends, as in the levels record cells above.
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&f->FCurParam);
        EXPECT_EQ(int(b[0]), 0);
        EXPECT_EQ(int(b[8]), 255);
        EXPECT_EQ(int(b[1]), 30);
        EXPECT_EQ(int(b[9]), 200);
        // Green holds the single value 0x80, so auto spreads it to 0x7F..0x81; blue 7 likewise
        // becomes 6..8.
        EXPECT_EQ(int(b[2]), 0x80 - 1);
        EXPECT_EQ(int(b[10]), 0x80 + 1);
        EXPECT_EQ(int(b[3]), 6);
        EXPECT_EQ(int(b[11]), 8);
        // A colour channel keeps its own values while the user switches.
        f->CmbC->setCurrentIndex(1);
        EXPECT_EQ(valueOf(f->IMin), 30.0f);
        EXPECT_EQ(valueOf(f->IMax), 200.0f);
        EXPECT_EQ(h->FType, HISTOGRAM_R);
        shoot(d, "levels_red");
    }));
    // Cancel makes the command return false and leaves the layer exactly as given.
    EXPECT_FALSE(flt4::execFilterLevels4(*r.paper, r.flow.get(), 0, false));
    EXPECT_EQ(layerOf(r), in);

    // A single luminance gives the threshold itself; an empty area gives 128.
    auto flat = rig(8, 8, uniform(8, 8, 0xFF505050u));
    driveWith(thenCancel([](QDialog* d) {
        auto* f = as<TFormThreshold4>(d);
        QTest::mouseClick(f->ButtonA, Qt::LeftButton);
        EXPECT_EQ(valueOf(f->T), 80.0f);
    }));
    EXPECT_FALSE(flt4::execFilterMonotone(*flat.paper, flat.flow.get(), 0, false));
    // An all-zero layer is fully transparent, so the histogram's total weight is 0.
    auto clear = rig(8, 8, uniform(8, 8, 0));
    driveWith(thenCancel([](QDialog* d) {
        auto* f = as<TFormThreshold4>(d);
        EXPECT_EQ(f->HistogramY->FSum, 0.0f);
        // The typed 9 is there so the auto result 128 cannot be a leftover value.
        typeInto(f->T.edit, "9");
        QTest::mouseClick(f->ButtonA, Qt::LeftButton);
        EXPECT_EQ(valueOf(f->T), 128.0f);
    }));
    EXPECT_FALSE(flt4::execFilterMonotone(*clear.paper, clear.flow.get(), 0, false));
}

TEST_F(FilterDialogs, LevelsEndsStayInOrderByDragAndByTypedValue)
{
    auto r = rig(40, 30, pattern(40, 30, true));
    // Preview off, so dragging and typing below never touch the canvas.
    fltLast::last().levels.preview = false;
    driveWith(thenCancel([](QDialog* d) {
        auto* f = as<TFormLevels4>(d);
        // The middle half-way between the ends reads 1.00.
        EXPECT_EQ(f->TrackI->Position(ltpMid), 0.5f);
        EXPECT_EQ(valueOf(f->IMid), 1.0f);
        // Typed crossing values stay until the edit loses the focus.
        typeInto(f->IMax.edit, "150");
        typeInto(f->IMin.edit, "200");
        EXPECT_EQ(valueOf(f->IMin), 200.0f);
        EXPECT_EQ(valueOf(f->IMax), 150.0f);
        f->IMid.edit->setFocus(Qt::OtherFocusReason);
        // Moving the focus commits the crossing pair: the max is pushed to 201, one above the min
        // of 200.
        EXPECT_EQ(valueOf(f->IMax), 201.0f);
        // Dragging the minimum past the maximum stops one level below it.
        QTest::mouseClick(f->ButtonD, Qt::LeftButton);
        typeInto(f->IMax.edit, "128");
        // The min handle is dragged to the track's right end, past the typed max of 128, and must
        // stop at 127.
        QTest::mousePress(f->TrackI, Qt::LeftButton, {}, QPoint(f->TrackI->handleX(ltpMin), 6));
        QTest::mouseMove(f->TrackI, QPoint(f->TrackI->width() - 4, 6));
        QTest::mouseRelease(f->TrackI, Qt::LeftButton, {}, QPoint(f->TrackI->width() - 4, 6));
        EXPECT_EQ(valueOf(f->IMin), 127.0f);
        // The middle dragged right raises the number.
        QTest::mouseClick(f->ButtonD, Qt::LeftButton);
        const int mid = f->TrackI->handleX(ltpMid);
        QTest::mousePress(f->TrackI, Qt::LeftButton, {}, QPoint(mid, 6));
        // A drag 40 pixels to the right must lift the gamma above 1.2.
        QTest::mouseMove(f->TrackI, QPoint(mid + 40, 6));
        QTest::mouseRelease(f->TrackI, Qt::LeftButton, {}, QPoint(mid + 40, 6));
        EXPECT_GT(valueOf(f->IMid), 1.2f);
        // The output track moves its numbers.
        QTest::mousePress(f->TrackO, Qt::LeftButton, {}, QPoint(f->TrackO->width() - 4, 6));
        // The output max is dragged from the right end to about the track's middle, so OMax lands
        // near 128 within 1.
        QTest::mouseMove(f->TrackO, QPoint(f->TrackO->width() / 2 + 1, 6));
        QTest::mouseRelease(f->TrackO, Qt::LeftButton, {}, QPoint(f->TrackO->width() / 2 + 1, 6));
        EXPECT_NEAR(valueOf(f->OMax), 128.0f, 1.0f);
        shoot(d, "levels");
    }));
    EXPECT_FALSE(flt4::execFilterLevels4(*r.paper, r.flow.get(), 0, false));
}

TEST_F(FilterDialogs, ColourControlsFollowTheirSyncAndMonotoneBoxes)
{
    auto r = rig(40, 30, pattern(40, 30, true));
    driveWith(thenCancel([](QDialog* d) {
        auto* f = as<TFormGamma4>(d);
        // With ChkS checked, a value typed into R is copied to G and B and moves their track
        // handles to the same position.
        click(f->ChkS);
        typeInto(f->R.edit, "1.5");
        EXPECT_EQ(valueOf(f->G), 1.5f);
        EXPECT_EQ(valueOf(f->B), 1.5f);
        EXPECT_EQ(f->B.track->GetPosition(), f->R.track->GetPosition());
        shoot(d, "gamma");
    }));
    EXPECT_FALSE(flt4::execFilterGamma4(*r.paper, r.flow.get(), 0, false));
    driveWith(thenCancel([](QDialog* d) {
        auto* f = as<TFormHueSaturation4>(d);
        typeInto(f->S.edit, "-50");
        // Moving the focus commits -50 first; ChkM then shows 25, and unchecking it brings back
        // the kept -50.
        f->H.edit->setFocus(Qt::OtherFocusReason);
        click(f->ChkM);
        EXPECT_EQ(valueOf(f->S), 25.0f);
        click(f->ChkM);
        EXPECT_EQ(valueOf(f->S), -50.0f);
        // The hue wraps into -180..180.
        typeInto(f->H.edit, "270");
        // The hue commits on focus loss and wraps 270 to 270 - 360 = -90.
        f->S.edit->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(valueOf(f->H), -90.0f);
        shoot(d, "hue_saturation");
    }));
    EXPECT_FALSE(flt4::execFilterHLS4(*r.paper, r.flow.get(), 0, false));
    driveWith(thenCancel([](QDialog* d) { shoot(d, "brightness_contrast"); }));
    EXPECT_FALSE(flt4::execFilterContrast4(*r.paper, r.flow.get(), 0, false));
}

TEST_F(FilterDialogs, CentrePickerMovesTheOffsetsAndTheRepeatRescalesThem)
{
    const Grid in = pattern(40, 30, true);
    auto r = rig(40, 30, in);
    driveWith(thenOK([](QDialog* d) {
        auto* f = as<TFormRadialBlur4>(d);
        // The picker's top-left corner is the smallest offset, its middle 0.
        QTest::mouseClick(f->TrackLT, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(valueOf(f->L), -20.0f);
        EXPECT_EQ(valueOf(f->T), -15.0f);
        typeInto(f->L.edit, "10");
        // Offset 10 in -20..20 puts the picker at (10 + 20) / 40 = 0.75.
        EXPECT_FLOAT_EQ(f->TrackLT->HorzPos(), 0.75f);
        shoot(d, "radial_blur");
    }));
    ASSERT_TRUE(flt4::execFilterBlurZoom(*r.paper, r.flow.get(), 0, false));
    EXPECT_EQ(fltLast::last().radialBlur.cx, 10);
    EXPECT_EQ(fltLast::last().radialBlur.cy, -15);
    // On a paper twice as wide the repeat keeps the centre's place.
    auto wide = rig(80, 60, pattern(80, 60, true));
    CFlt4Core core(wide.paper.get(), wide.flow.get(), 0, Filters4::radialBlur, false);
    sFltObj2 rec{};
    // Loading the kept values for an 80 x 60 paper scales the offsets by two: 10 becomes 20 and
    // -15 becomes -30, and rectW becomes 80.
    ASSERT_TRUE(fltLast::loadRadialBlur(rec, core));
    EXPECT_EQ(rec.data0.s0, 20);
    EXPECT_EQ(rec.data0.s1, -30);
    EXPECT_EQ(fltLast::last().radialBlur.rectW, 80);
}

TEST_F(FilterDialogs, RenewMakesANewPatternAtOnceWhileNumbersWaitToSettle)
{
    auto r = rig(40, 30, pattern(40, 30, true));
    driveWith(thenCancel([&](QDialog* d) {
        auto* f = as<TFormNoise4>(d);
        typeInto(f->A.edit, "80");
        // Moving the fixture's clock 700 and calling the timer handler directly applies the
        // pending preview without a real wait.
        now += 700;
        f->TimerUpdateTimer();
        const Grid first = layerOf(r);
        const uint32_t seed = f->FSeed;
        QTest::qWait(2);  // the clock moves on
        // Renew must pick a new seed and redraw the canvas preview at once, without the settle
        // delay.
        QTest::mouseClick(f->ButtonR, Qt::LeftButton);
        EXPECT_NE(f->FSeed, seed);
        EXPECT_NE(layerOf(r), first) << "renewed without waiting";
        shoot(d, "noise");
    }));
    EXPECT_FALSE(flt4::execFilterNoise4(*r.paper, r.flow.get(), 0, false));
    using Shot = std::pair<const char*, flt4::fptrFilterCommand>;
    // Each listed dialog is opened, photographed and cancelled on the same rig; every Cancel must
    // make the command return false.
    for (auto [name, exec] : {Shot{"gaussian", flt4::execFilterGauss}, Shot{"median", flt4::execFilterMedian4},
                              Shot{"motion", flt4::execFilterBlurMove4}, Shot{"emboss", flt4::execFilterEmboss4},
                              Shot{"diffuse", flt4::execFilterDifuse}, Shot{"sharpen", flt4::execFilterSharpCustom4},
                              Shot{"posterize", flt4::execFilterPoster4}, Shot{"threshold", flt4::execFilterMonotone}}) {
        // The name is copied into a std::string so that the driver lambda, stored by driveWith,
        // holds its own text.
        const std::string n = name;
        driveWith(thenCancel([n](QDialog* d) { shoot(d, QString::fromStdString(n)); }));
        EXPECT_FALSE(exec(*r.paper, r.flow.get(), 0, false));
    }
}
