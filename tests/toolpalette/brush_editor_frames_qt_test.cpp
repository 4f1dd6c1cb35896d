// The brush editor's nib and pen-method frames on their own, driven with
// real key and mouse events: what each control writes into the parameter
// set, the sliders and curves kept in step, image nibs and icons.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "brush/paint_param.h"
#include "controls/airmap_curve.h"
#include "controls/glyph_manager.h"
#include "controls/graphic_trackbar.h"
#include "controls/item_pickers.h"
#include "controls/num_controls.h"
#include "controls/pressure_curve.h"
#include "raster/mtc.h"
#include "tests/toolpalette/brush_editor_fixture.h"
#include "toolpalette/nib_frame.h"
#include "toolpalette/pen_method_frame.h"

namespace {

using betest::EditorTest;

// A frame shown on its own, counting the changes it reports.
template <class Frame>
struct FrameTest : EditorTest {
    void SetUp() override
    {
        // The base SetUp runs first, so the image chooser is scripted before the frame exists.
        EditorTest::SetUp();
        f = std::make_unique<Frame>();
        // FOnChange is hooked before show(), and processEvents runs the events that show() queued
        // before a test sends its own.
        f->FOnChange = [this] { ++changes; };
        f->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The frame goes before the base TearDown clears the image chooser that the frame may
        // call.
        f.reset();
        EditorTest::TearDown();
    }
    // What the frame writes into a parameter set.
    std::unique_ptr<TPaintParam> written()
    {
        // Each call gives a fresh pencil set, so a field the frame does not write keeps the
        // pencil's value; the caller owns it.
        auto p = std::make_unique<TPaintParam>(pmPencil5);
        f->GetPaintParam(p.get());
        return p;
    }
    std::unique_ptr<Frame> f;
    int changes = 0;
};
using NibFrame = FrameTest<TFramePenNibEditor>;
using PenMtdFrame = FrameTest<TFramePenMtdEditor>;

TEST_F(NibFrame, TypedValuesReachTheParameterSet)
{
    // Flatness 0 % is a round nib, 99 % the flattest; angles wrap into -180..180.
    const struct {
        // Pointers to members pick the row to type into and the field to read back, so one loop
        // checks every case.
        brushEditorParts::NumRow TFramePenNibEditor::*row;
        const char* typed;
        float TPaintParam::*field;
        float expected;
    } cases[] = {
        {&TFramePenNibEditor::RowRadius, "12.5", &TPaintParam::FRadius, 12.5f},
        {&TFramePenNibEditor::RowRadius, "900", &TPaintParam::FRadius, 200.0f},
        {&TFramePenNibEditor::RowMinRad, "30", &TPaintParam::FMinRadius, 0.3f},
        {&TFramePenNibEditor::RowAspect, "99", &TPaintParam::FAspect, 0.01f},
        {&TFramePenNibEditor::RowAspect, "0", &TPaintParam::FAspect, 1.0f},
        {&TFramePenNibEditor::RowDegree, "270", &TPaintParam::FRotation, -90.0f},
        {&TFramePenNibEditor::RowFlat, "40", &TPaintParam::FFlat, 0.4f},
        {&TFramePenNibEditor::RowAdd, "25", &TPaintParam::FAdd, 0.25f},
    };
    // Each case types into the row's edit and reads a freshly written set. Out-of-range input is
    // clamped or wrapped: 900 becomes 200, and 270 degrees becomes -90. Percent rows are stored as
    // fractions, so 30 gives 0.3. Flatness is stored as an aspect of 1 minus the fraction, so 99
    // gives 0.01 and 0 gives 1.
    for (const auto& c : cases) {
        const int before = changes;
        type((f.get()->*c.row).edit, QString::fromLatin1(c.typed));
        EXPECT_FLOAT_EQ((*written()).*c.field, c.expected) << c.typed;
        // Every typed value must also raise FOnChange at least once.
        EXPECT_GT(changes, before) << c.typed;
    }
    // The edit shows the wrapped angle and not the text that was typed.
    EXPECT_EQ(f->RowDegree.edit->text(), QStringLiteral("-90"));
    EXPECT_FLOAT_EQ(f->FAirMapControl->Flat(), 0.4f) << "the curve follows the flat edit";
    EXPECT_FLOAT_EQ(f->FAirMapControl->Add(), 0.25f);

    ASSERT_TRUE(f->ChkAntiAlias->isChecked());
    // The click at 6 pixels from the left and half height has to toggle the box, because the box
    // was checked just before.
    QTest::mouseClick(f->ChkAntiAlias, Qt::LeftButton, Qt::NoModifier, QPoint(6, f->ChkAntiAlias->height() / 2));
    EXPECT_FALSE(f->ChkAntiAlias->isChecked());
    EXPECT_TRUE(written()->FDigitize) << "anti-aliasing off digitizes";
}

TEST_F(NibFrame, SlidersButtonsAndCurveKeepInStep)
{
    // The radius slider's ends are the value's ends whatever its curve.
    TGraphicTrackbar* t = f->FTrkRadius;
    // Clicks on the last and the first pixel column give the maximum 200 and the minimum 0.1.
    click(t, QPoint(t->width() - 1, t->height() / 2));
    EXPECT_FLOAT_EQ(f->NumRadius.Value(), 200.0f);
    click(t, QPoint(0, t->height() / 2));
    EXPECT_NEAR(f->NumRadius.Value(), 0.1f, 1e-5f);
    // Its middle is 20 pixels, as on the palette.
    f->NumRadius.SetValue(20);
    // SetValue moves the slider as well: 20 pixels sits at stored position 0.5.
    EXPECT_NEAR(t->StoredPosition(), 0.5f, 1e-4f);

    // Pressing the square button sets the curve's profile and the written profile, and it releases
    // the linear button.
    click(f->ProfileButton(pamSquare), QPoint(14, 14));
    EXPECT_EQ(f->FAirMapControl->AirMap(), pamSquare);
    EXPECT_EQ(written()->FAirMap, pamSquare);
    EXPECT_FALSE(f->ProfileButton(pamLinear)->GetDown());

    // Dragging the curve's point moves the flat edit to the same percentage.
    TAirMapControl* c = f->FAirMapControl;
    // The drag runs from (10,10) to near the right edge at half height. The flatness it gives must
    // be above 0.5, and the edit must show that flatness times 100, formatted with %1.0f.
    drag(c, QPoint(10, 10), QPoint(c->width() - 8, c->height() / 2));
    const float flat = c->Flat();
    EXPECT_GT(flat, 0.5f);
    EXPECT_EQ(f->RowFlat.edit->text(), formatNumber(QStringLiteral("%1.0f"), flat * 100.0f));
    EXPECT_FLOAT_EQ(written()->FFlat, flat);
}

TEST_F(NibFrame, ImageNibScaleFollowsTheImageSize)
{
    struct Case {
        int w, h;
        float scale, max;
    };
    // The nib may neither grow beyond 512 pixels nor beyond 500 %.
    const Case cases[] = {{512, 8, 100, 100}, {1024, 16, 50, 50}, {64, 64, 100, 500}};
    for (const Case& c : cases) {
        // Each pass rewrites nib.png, and the scripted chooser answers its path, so the load
        // button reads it without a dialog.
        nextImage = blackPng("nib.png", c.w, c.h);
        const int before = changes;
        QTest::mouseClick(f->BtnShapeLoad, Qt::LeftButton);
        EXPECT_GT(changes, before);
        EXPECT_TRUE(f->EdtScale->isVisibleTo(f.get()));
        EXPECT_FALSE(f->EdtRadius->isVisibleTo(f.get()));
        // In image mode the scale edit takes the place of the radius edit, and the unit label
        // shows %.
        EXPECT_EQ(f->LblRadiusUnit->text(), QStringLiteral("%"));
        EXPECT_FLOAT_EQ(f->NumScale.Value(), c.scale) << c.w;
        EXPECT_FLOAT_EQ(f->NumScale.ValueMax(), c.max) << c.w;
        const auto held_p = written();
    const TPaintParam& p = *held_p;
        ASSERT_TRUE(p.UseShapeImage());
        EXPECT_EQ(p.ShapeImageSize().x, c.w);
        // The stored scale is the shown percentage divided by 100.
        EXPECT_FLOAT_EQ(p.FShapeImageScale, c.scale / 100.0f);
        // Black paints fully: every stored byte is 255.
        const uint8_t* b = p.ShapeImage();
        EXPECT_TRUE(std::all_of(b, b + size_t(c.w) * size_t(c.h), [](uint8_t v) { return v == 255; }));
        EXPECT_TRUE(f->BtnShapeRemove->isEnabled());
    }
    // The grab keeps the last case's look under screenshots/ for a person to inspect.
    f->grab().save(QStringLiteral("screenshots/brush_editor_nib_frame_image.png"));
    QTest::mouseClick(f->BtnShapeRemove, Qt::LeftButton);
    EXPECT_FALSE(written()->UseShapeImage());
    // After removal the nib is back in pixels, with radius 1 and the remove button disabled.
    EXPECT_FLOAT_EQ(written()->FRadius, 1.0f);
    EXPECT_EQ(f->LblRadiusUnit->text(), QStringLiteral("px"));
    EXPECT_FALSE(f->BtnShapeRemove->isEnabled());
}

TEST_F(NibFrame, UnreadableImageWarnsAndKeepsTheNib)
{
    // The chooser answers a file of plain text that no image reader accepts.
    nextImage = file("broken.png");
    { std::ofstream(nextImage, std::ios::binary) << "not a picture"; }
    // A radius of 7 is typed first, so the test can show that a failed load keeps the earlier
    // values.
    type(f->RowRadius.edit, QStringLiteral("7"));
    const int before = changes;
    QTest::mouseClick(f->BtnShapeLoad, Qt::LeftButton);
    // Exactly one warning must go through the fake boxes, and it must end with the path after a
    // carriage return.
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "画像ファイルを開くことができませんでした！\r    path = " + nextImage);
    // A failed load reports no change.
    EXPECT_EQ(changes, before);
    EXPECT_FALSE(written()->UseShapeImage());
    EXPECT_FLOAT_EQ(written()->FRadius, 7.0f);
}

TEST_F(NibFrame, ShownParameterSetIsWrittenBackUnchanged)
{
    TPaintParam a(pmWaterColor5);
    const uint8_t img[6] = {0, 40, 255, 128, 7, 200};
    // The 3 x 2 image nib and the nib values below are what SetPaintParam shows and what written
    // must give back field by field.
    a.SetShapeImage(img, sSize{3, 2});
    a.FShapeImageScale = 2.5f;
    a.FMinRadius = 0.25f;
    a.FAspect = 0.6f;
    a.FRotation = -45;
    a.FAirMap = pamRoundTop;
    a.FFlat = 0.3f;
    a.FAdd = 0.1f;
    a.FDigitize = true;
    const int before = changes;
    f->SetPaintParam(&a);
    EXPECT_EQ(changes, before) << "showing a parameter set is no user change";
    // Showing the set presses the profile button that matches its profile.
    EXPECT_TRUE(f->ProfileButton(pamRoundTop)->GetDown());
    const auto held_b = written();
    const TPaintParam& b = *held_b;
    ASSERT_TRUE(b.UseShapeImage());
    // All six image bytes come back, including the ends 0 and 255.
    EXPECT_TRUE(std::equal(img, img + 6, b.ShapeImage()));
    EXPECT_FLOAT_EQ(b.FShapeImageScale, 2.5f);
    EXPECT_FLOAT_EQ(b.FMinRadius, 0.25f);
    EXPECT_FLOAT_EQ(b.FAspect, 0.6f);
    EXPECT_FLOAT_EQ(b.FRotation, -45.0f);
    EXPECT_EQ(b.FAirMap, pamRoundTop);
    EXPECT_FLOAT_EQ(b.FFlat, 0.3f);
    EXPECT_FLOAT_EQ(b.FAdd, 0.1f);
    EXPECT_TRUE(b.FDigitize);
}

TEST_F(PenMtdFrame, KindSwitchResetsCaptionsRowsAndDefaults)
{
    TPaintParam w(pmWaterColor5);
    w.FEffect1 = 70;
    w.FEffect2 = 60;
    w.FEffect3 = 80;
    // The watercolour effects are set to values the test can spot, and effect 1 must still read 70
    // before the kind changes.
    f->SetPaintParam(&w);
    EXPECT_TRUE(f->PM5CmbType->isVisibleTo(f.get()));
    EXPECT_EQ(f->Mode(), pmWaterColor5);
    const QString watercolour = f->RowEffect[0].caption->text();
    EXPECT_TRUE(watercolour.endsWith(QStringLiteral("(&1)")));
    EXPECT_FLOAT_EQ(written()->FEffect1, 70.0f);

    f->PM5CmbType->setFocus();
    // With the combo focused, two Up presses move from watercolour to the pencil entry, as a
    // user's keys would.
    QTest::keyClick(f->PM5CmbType, Qt::Key_Up);
    QTest::keyClick(f->PM5CmbType, Qt::Key_Up);
    ASSERT_EQ(f->Mode(), pmPencil5);
    EXPECT_GT(changes, 0);
    // paintModeSupportParams tells which effects the pencil uses, and each row's edit must be
    // enabled exactly for those.
    const TPaintParamTypes pencil = modedef2::paintModeSupportParams(pmPencil5);
    const TPaintParamType effects[3] = {ppEffect1, ppEffect2, ppEffect3};
    const auto held_p = written();
    const TPaintParam& p = *held_p;
    const float defaults[3] = {modedef2::defaultPaintParam(pmPencil5).Effect1,
                               modedef2::defaultPaintParam(pmPencil5).Effect2,
                               modedef2::defaultPaintParam(pmPencil5).Effect3};
    const float got[3] = {p.FEffect1, p.FEffect2, p.FEffect3};
    for (int i = 0; i < 3; ++i) {
        std::string caption;
        modedef2::getEffectCaption(pmPencil5, i, caption);
        // Each caption is the kind's effect caption followed by the accelerator (&1), (&2) or
        // (&3).
        EXPECT_EQ(f->RowEffect[i].caption->text(), QString::fromStdString(caption) + QStringLiteral("(&%1)").arg(i + 1));
        EXPECT_EQ(f->RowEffect[i].edit->isEnabled(), ppHas(pencil, effects[i]));
        // An effect the pencil does not use takes its default, not the shown value.
        if (!ppHas(pencil, effects[i])) {
            EXPECT_FLOAT_EQ(got[i], defaults[i]) << i;
        }
    }
    EXPECT_EQ(p.Mode(), pmPencil5);
    // Without an icon of its own the brush shows the kind's built-in icon.
    ASSERT_TRUE(f->IconTC());
    // The shown icon must match the built-in icon in width and in every pixel.
    EXPECT_EQ(f->IconTC()->m_dwWidth, modedef2::getDefaultToolIcon(pmPencil5)->m_dwWidth);
    const TMTC* builtIn = modedef2::getDefaultToolIcon(pmPencil5);
    for (int32_t y = 0; y < builtIn->m_dwHeight; ++y)
        for (int32_t x = 0; x < builtIn->m_dwWidth; ++x)
            ASSERT_EQ(f->IconTC()->getColor(x, y), builtIn->getColor(x, y)) << x << "," << y;

    TPaintParam old(pmPencil4);
    // A pmPencil4 set brings up PM4CmbType and hides PM5CmbType.
    f->SetPaintParam(&old);
    EXPECT_TRUE(f->PM4CmbType->isVisibleTo(f.get()));
    EXPECT_FALSE(f->PM5CmbType->isVisibleTo(f.get()));
    EXPECT_EQ(written()->Mode(), pmPencil4);
}

TEST_F(PenMtdFrame, ValuesAndPressureReachTheParameterSet)
{
    TPaintParam a(pmAirBrush5);
    f->SetPaintParam(&a);
    // typeText sends the whole name as one key event, because keyClicks cannot produce these
    // characters.
    typeText(f->EdtName, QStringLiteral("やわらか"));
    type(f->RowDensity.edit, QStringLiteral("37"));
    // The 250 % typed is clamped to 200 % and stored as 2.0.
    type(f->RowSpace.edit, QStringLiteral("250"));
    // The click flips the airbrush's own setting, so the check compares against !a.FPrsDensity.
    QTest::mouseClick(f->ChkPrsDensity, Qt::LeftButton, Qt::NoModifier, QPoint(6, f->ChkPrsDensity->height() / 2));
    const auto held_p = written();
    const TPaintParam& p = *held_p;
    EXPECT_EQ(p.FItemName, "やわらか");
    EXPECT_FLOAT_EQ(p.FDensity, 0.37f);
    EXPECT_FLOAT_EQ(p.FSpace, 2.0f) << "spacing stops at 200 %";
    EXPECT_EQ(p.FPrsDensity, !a.FPrsDensity);

    // Gamma steps by 0.05 from 1 up and by 0.01 below it; the curve follows.
    TNumEdit* g = f->RowGamma.edit;
    g->setFocus();
    const struct {
        Qt::Key key;
        float gamma;
    } steps[] = {{Qt::Key_Up, 1.05f}, {Qt::Key_Down, 1.0f}, {Qt::Key_Down, 0.99f}, {Qt::Key_Down, 0.98f}};
    // Each key press must move the edit's value and the pressure curve's gamma together: up from 1
    // gives 1.05, down gives 1.0, and below 1 each step is 0.01.
    for (const auto& s : steps) {
        QTest::keyClick(g, s.key);
        EXPECT_NEAR(f->NumGamma.Value(), s.gamma, 1e-5f);
        EXPECT_NEAR(f->FPrsGamma->Gamma(), s.gamma, 1e-5f);
    }
    // The last gamma, 0.98, is the one that must reach the set.
    EXPECT_NEAR(written()->FPrsGamma, 0.98f, 1e-5f);
}

TEST_F(PenMtdFrame, LoadedIconStaysWhenTheKindChanges)
{
    TPaintParam a(pmEraser5);
    f->SetPaintParam(&a);
    // With no icon loaded, there is nothing to remove.
    EXPECT_FALSE(f->BtnIconRemove->isEnabled());
    nextImage = blackPng("icon.png", 40, 30);
    QTest::mouseClick(f->BtnIconLoad, Qt::LeftButton);
    EXPECT_TRUE(f->UserIcon());
    EXPECT_TRUE(f->BtnIconRemove->isEnabled());
    // Index 3 selects the airbrush kind, as the built-in icon checked after removal shows, and the
    // loaded 40 x 30 icon must stay.
    f->PM5CmbType->setCurrentIndex(3);
    ASSERT_TRUE(f->IconTC());
    EXPECT_EQ(f->IconTC()->m_dwWidth, 40) << "a loaded icon stays";
    const auto held_p = written();
    const TPaintParam& p = *held_p;
    EXPECT_TRUE(p.UserIcon());
    EXPECT_EQ(p.IconImage()->m_dwHeight, 30);
    f->grab().save(QStringLiteral("screenshots/brush_editor_pen_method_frame_icon.png"));

    QTest::mouseClick(f->BtnIconRemove, Qt::LeftButton);
    EXPECT_FALSE(f->UserIcon());
    EXPECT_FALSE(written()->UserIcon());
    // Once the icon is removed, the frame falls back to the current kind's built-in icon.
    EXPECT_EQ(f->IconTC()->m_dwWidth, modedef2::getDefaultToolIcon(pmAirBrush5)->m_dwWidth);
}

}  // namespace
