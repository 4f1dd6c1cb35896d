// The glyph store: every glyph tinted in its three states from the built-in
// strip, the maps from paint modes and tools, and the glyph label's drag.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/glyph_manager.h"
#include "platform/qt/memory_graphic_device.h"
#include "tests/support/screen_checks.h"

using namespace Appearance;

namespace {

struct Glyphs : ::testing::Test {
    static void SetUpTestSuite()
    {
        QPalette p = QApplication::palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
        QApplication::setPalette(p);
        initAppearance();
        initGlyphManager();
    }
    static void TearDownTestSuite()
    {
        finalGlyphManager();
        finalAppearance();
    }
};

TEST_F(Glyphs, SameImageEveryCallAndEveryGlyphDrawn)
{
    TzBGlyphManager& m = *zBGlyphManager;
    EXPECT_EQ(&m.GetGlyphs(zgPlay, gsActive), &m.GetGlyphs(zgPlay, gsActive));
    EXPECT_EQ(&m.GetGlyphSet(zgPlay)[gsActive], &m.GetGlyphs(zgPlay, gsActive));
    for (int k = 0; k < zbGlyphTypeCount; ++k) {
        const TMemoryGraphic& g = m.GetGlyphs(TzBGlyphType(k), gsNone);
        ASSERT_EQ(g.FWidth, 24);
        int opaque = 0;
        for (int i = 0; i < 24 * 24; ++i) opaque += alpha32(g.FImage[i]) > 128;
        EXPECT_GT(opaque, 8) << "glyph " << k << " is empty";
    }
}

TEST_F(Glyphs, TintTakesTheRedComponentForTheGreys)
{
    const TColor32 window = clWindow32, text = clWindowText32;
    // White paper, black ink: the ink of a normal glyph is black.
    TzBGlyphManager& m = *zBGlyphManager;
    const TMemoryGraphic& stop = m.GetGlyphs(zgStop, gsNone);  // a solid square of ink
    const TColor32 centre = *stop.Seek(12, 12);
    EXPECT_EQ(alpha32(centre), 255);
    EXPECT_EQ(red32(centre), 0);
    EXPECT_EQ(green32(centre), 0);
    // A pure blue window: the paper takes the red component (0) in every channel.
    clWindow32 = color32(255, 0, 0, 255);  // blue 255
    clWindowText32 = color32(0, 0, 255, 255);  // red text
    ASSERT_TRUE(m.SetGlyphs());
    // A glyph handed out before is tinted anew where its holder keeps it.
    EXPECT_EQ(red32(*stop.Seek(12, 12)), 255);
    const TMemoryGraphic& save = m.GetGlyphs(zgSave, gsNone);  // paper window in the middle of the disk
    const TColor32 paper = *save.Seek(4 + 8, 4 + 3);
    EXPECT_EQ(alpha32(paper), 255);
    EXPECT_EQ(blue32(paper), 0);
    EXPECT_EQ(red32(paper), 0);
    const TColor32 ink = *save.Seek(4 + 2, 4 + 14);
    EXPECT_EQ(red32(ink), 255);
    EXPECT_EQ(blue32(ink), 255);  // the same grey value in all three channels
    clWindow32 = window;
    clWindowText32 = text;
    ASSERT_TRUE(m.SetGlyphs());
}

TEST_F(Glyphs, ModeAndToolMaps)
{
    struct ModeCase { TPaintMode mode; TzBGlyphType glyph; };
    for (const ModeCase& c : {ModeCase{pmPencil1, zgPencil1}, ModeCase{pmBlur2, zgBlur1},
                              ModeCase{pmAirBrush5, zgAirBrush5}, ModeCase{pmSpread4, zgSpread4}})
        EXPECT_EQ(zBGlyph::paintModeToGlyph(c.mode), c.glyph) << int(c.mode);
    struct ToolCase { TToolDetail tool; TzBGlyphType glyph; };
    for (const ToolCase& c : {ToolCase{tdSelectLasso, zgSelectLasso}, ToolCase{tdLayerMove, zgMoveLayer},
                              ToolCase{tdLayerMoveWithSelection, zgMoveLayerWithSelection},
                              ToolCase{tdTrim, zgCrop}, ToolCase{tdGrabberPosition, zgGrabber},
                              ToolCase{tdGrabberRotation, zgDegree}, ToolCase{tdZoom, zgZoom},
                              ToolCase{tdFingerTip1, zgFingertip1}})
        EXPECT_EQ(zBGlyph::toolDetailToGlyph(c.tool), c.glyph) << int(c.tool);
    // A damaged ordinal stays inside the table.
    EXPECT_EQ(zBGlyph::toolDetailToGlyph(TToolDetail(99)), zgPencil5);
}

TEST_F(Glyphs, LabelDragsDisablesAndIgnoresMouseWhenReadOnly)
{
    QWidget host;
    host.resize(200, 60);
    TzBGlyphLabel label(&host);
    label.setGeometry(10, 10, 30, 30);
    host.show();
    float last = -1;
    label.OnBeginDrag = [](TzBGlyphLabel*, float& p) { p = 1.5f; };
    label.OnDrag = [&](TzBGlyphLabel*, float p) { last = p; };
    label.OnEndDrag = [&](TzBGlyphLabel*, float p) { last = p; };
    struct Case { int dx; float pos; };
    for (const Case& c : {Case{250, 4.0f}, Case{-50, 1.0f}}) {
        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(15, 15));
        QTest::mouseMove(&label, QPoint(15 + c.dx / 2, 15));
        EXPECT_FLOAT_EQ(last, 1.5f + float(c.dx / 2) / 100);
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(15 + c.dx, 15));
        EXPECT_FLOAT_EQ(last, c.pos) << c.dx;
    }
    EXPECT_EQ(label.ImageRef(), &zBGlyphManager->GetGlyphs(zgPencil4, gsNone));
    label.setEnabled(false);
    EXPECT_EQ(label.ImageRef(), &zBGlyphManager->GetGlyphs(zgPencil4, gsDisabled));
    label.setEnabled(true);
    label.SetReadOnly(true);
    last = -1;
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(15, 15));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(60, 15));
    EXPECT_EQ(last, -1);
}

// Every glyph in its three states (columns) over the button face.
// The sheet of every glyph in its three states: each glyph draws something
// on the button face in every state, and its disabled picture differs from
// its normal one.
TEST_F(Glyphs, EveryGlyphDrawsInEachState)
{
    QImage sheet(12 * 26 * 3 + 8, 8 * 26 + 4, QImage::Format_ARGB32);
    const QColor face(0xD4, 0xD0, 0xC8);
    sheet.fill(face);
    QPainter p(&sheet);
    for (int k = 0; k < zbGlyphTypeCount; ++k)
        for (int s = 0; s < 3; ++s) {
            const int x = s * (12 * 26 + 4) + (k % 12) * 26, y = (k / 12) * 26 + 2;
            memoryGraphicDevice::Draw(zBGlyphManager->GetGlyphs(TzBGlyphType(k), TGlyphState(s)), p, x, y, 24, 24, 0,
                                      0, blendLinear, blendKeep);
        }
    p.end();
    for (int k = 0; k < zbGlyphTypeCount; ++k) {
        QImage cell[3];
        for (int s = 0; s < 3; ++s) {
            cell[s] = sheet.copy(s * (12 * 26 + 4) + (k % 12) * 26, (k / 12) * 26 + 2, 24, 24);
            EXPECT_GT(screenCheck::colourCount(cell[s]), 1) << "glyph " << k << " state " << s << " draws nothing";
        }
        EXPECT_NE(cell[gsNone], cell[gsDisabled]) << "glyph " << k << " looks the same disabled";
    }
    QDir().mkpath("screenshots");
    sheet.save("screenshots/glyph_sheet.png");
}

}  // namespace
