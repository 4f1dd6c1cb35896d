// The appearance manager: system colours from the palette, the built-in
// glyphs (checked against a reference sheet), frames, tabs and the message
// handler chain.
#include <set>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include "controls/appearance_glyphs.h"
#include "controls/appearance_manager.h"
#include "controls/appearance_ui.h"
#include "platform/qt/memory_graphic_device.h"
#include "platform/qt/ttc_painter.h"
#include "tests/support/test_support.h"

using namespace Appearance;

namespace {

// A fixed classic palette, so that the glyphs do not depend on the desktop.
QPalette classicPalette()
{
    // A fixed palette keeps the glyphs and the colour table the same on every desktop. The
    // disabled Text colour is the one the colour test expects as clGrayText32, 0xFF808080.
    QPalette p;
    p.setColor(QPalette::Button, QColor(0xD4, 0xD0, 0xC8));
    p.setColor(QPalette::Window, QColor(0xD4, 0xD0, 0xC8));
    p.setColor(QPalette::Light, QColor(0xFF, 0xFF, 0xFF));
    p.setColor(QPalette::Midlight, QColor(0xE0, 0xDC, 0xD4));
    p.setColor(QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
    p.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Shadow, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xFF));
    p.setColor(QPalette::Text, QColor(0, 0, 0));
    p.setColor(QPalette::WindowText, QColor(0, 0, 0));
    p.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    p.setColor(QPalette::Highlight, QColor(0x0A, 0x24, 0x6A));
    p.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    p.setColor(QPalette::ToolTipText, QColor(0, 0, 0));
    p.setColor(QPalette::Link, QColor(0, 0, 0xFF));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    return p;
}

// All tests in this suite share one appearance manager, created once before the first test and
// freed after the last.
class AppearanceTest : public ::testing::Test {
protected:
    // The palette is set before initAppearance, so the manager builds its colour table and glyphs
    // from the fixed colours rather than from the desktop's.
    static void SetUpTestSuite()
    {
        QApplication::setPalette(classicPalette());
        initAppearance();
    }
    static void TearDownTestSuite() { finalAppearance(); }
    // Dereferences the global manager, so it is valid only between initAppearance and
    // finalAppearance.
    TAppearanceManager& am() { return *AppearanceManager; }
};

// Every glyph image in sheet order: one row a group.
std::vector<std::vector<const TMemoryGraphic*>> sheetRows(TAppearanceManager& m)
{
    // Six rows. Row 0 holds 8 markers, 2 tabs and 3 menu states, which is 13 cells, the sheet's
    // column count. Rows 1 to 3 hold the arrows, one row per glyph state. Row 4 holds check boxes
    // and eyes, and row 5 the link, active and clipping icons.
    std::vector<std::vector<const TMemoryGraphic*>> rows(6);
    for (int i = 0; i < 8; ++i) rows[0].push_back(&m.GetPosImage(i));
    rows[0].push_back(&m.GetTabImage(tsNone));
    rows[0].push_back(&m.GetTabImage(tsActive));
    for (int s = 0; s < 3; ++s) rows[0].push_back(&m.GetMenuImage(TGlyphState(s)));
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < kArrowKinds; ++k) rows[size_t(1 + s)].push_back(&m.GetArrowImage(k, TGlyphState(s)));
    for (int k = 0; k < 2; ++k)
        for (int s = 0; s < 3; ++s) rows[4].push_back(&m.GetCheckBoxImage(k, TGlyphState(s)));
    for (int k = 0; k < 2; ++k)
        for (int s = 0; s < 3; ++s) rows[4].push_back(&m.GetEyeImage(k, TGlyphState(s)));
    rows[5] = {&m.FLinkImages[0], &m.FLinkImages[1], &m.FActiveImage, &m.FClippingImage};
    return rows;
}

// The glyphs over a grey ground (top half) and their alpha as grey (bottom half).
QImage renderSheet(TAppearanceManager& m)
{
    // With 20-pixel cells and 13 columns, the sheet is 260 wide and 20 * 6 * 2 = 240 high.
    const int cell = 20, cols = 13;
    const auto rows = sheetRows(m);
    // An opaque grey ground, so glyph pixels and transparent pixels can both be told apart in the
    // saved image.
    TMemoryGraphic sheet(cell * cols, cell * int(rows.size()) * 2, 0xFFB0B0B0u);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const TMemoryGraphic& g = *rows[r][c];
            // Each glyph sits 1 pixel inside its cell. Its alpha copy is drawn the full top-half
            // height lower: row 1 draws at y 21 and its alpha at y 141.
            const int x = int(c) * cell + 1, y = int(r) * cell + 1, ay = y + cell * int(rows.size());
            sheet.BlendImage(x, y, g.FWidth, g.FHeight, g, 0, 0, blendLinear, blendKeep);
            for (int j = 0; j < g.FHeight; ++j)
                for (int i = 0; i < g.FWidth; ++i) {
                    // The alpha byte is written into all three colour channels, opaque, so
                    // transparency shows as shades of grey.
                    const uint8_t a = alpha32(*g.Seek(i, j));
                    *sheet.Seek(x + i, ay + j) = color32(a, a, a, 255);
                }
        }
    // copy gives the returned image its own pixels, because sheet is destroyed on return.
    return memoryGraphicDevice::imageOf(sheet).copy();
}

TEST_F(AppearanceTest, GlyphSheetMatchesTheReference)
{
    const QImage sheet = renderSheet(am());
    ASSERT_FALSE(sheet.isNull());
    const QString out = QDir::current().filePath("glyph_sheet.png");
    // The sheet is saved to the working directory before the comparison, so a failing run leaves
    // its output to inspect. The 4x copy is for viewing only.
    ASSERT_TRUE(sheet.save(out));
    sheet.scaled(sheet.width() * 4, sheet.height() * 4).save(QDir::current().filePath("glyph_sheet_x4.png"));
    const QImage ref(QString::fromStdString(testsupport::dataPath("controls/glyph_sheet.png")));
    // With no reference image, the test stops and reports where this run's sheet was saved.
    ASSERT_FALSE(ref.isNull()) << "no reference; this run's sheet is " << out.toStdString();
    // Converting to ARGB32 makes pixel() return values comparable with the rendered sheet.
    const QImage want = ref.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(want.size(), sheet.size());
    int differ = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            if (want.pixel(x, y) != sheet.pixel(x, y) && differ++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " want " << want.pixel(x, y) << " got "
                              << sheet.pixel(x, y);
    EXPECT_EQ(differ, 0);
}

TEST_F(AppearanceTest, ColoursComeFromThePaletteTable)
{
    // These values follow from the palette: button face D4D0C8 and shadow (Dark) 808080, both with
    // full alpha.
    EXPECT_EQ(clBtnFace32, 0xFFD4D0C8u);
    EXPECT_EQ(clBtnShadow32, 0xFF808080u);
    EXPECT_EQ(clBtnHighlight32, 0xFFFFFFFFu);
    EXPECT_EQ(clHighlight32, 0xFF0A246Au);
    EXPECT_EQ(clGrayText32, 0xFF808080u);
    EXPECT_EQ(clWindow32, 0xFFFFFFFFu);
    // The alpha variants keep the colour and change only the top byte: 0x00 clear, 0x55 = 85,
    // about a third, 0xAA = 170, and 0x80 for half.
    EXPECT_EQ(clBtnFaceClear32, 0x00D4D0C8u);
    EXPECT_EQ(clBtnFaceThird32, 0x55D4D0C8u);
    EXPECT_EQ(clBtnFaceTwoThirds32, 0xAAD4D0C8u);
    EXPECT_EQ(clHighlightHalf32, 0x800A246Au);
    // The component library's system colour values go through the same table.
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xC8D0D4u);
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456u);
}

TEST_F(AppearanceTest, GlyphsHaveTheirSizesAndEdges)
{
    TAppearanceManager& m = am();
    // Width and height of each of the 8 markers, in index order.
    const int sizes[8][2] = {{11, 11}, {9, 9}, {9, 9}, {9, 7}, {9, 9}, {9, 9}, {9, 9}, {10, 7}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(m.GetPosImage(i).FWidth, sizes[i][0]) << i;
        EXPECT_EQ(m.GetPosImage(i).FHeight, sizes[i][1]) << i;
    }
    // Collecting addresses in a set checks that no kind and state share one image. 39 distinct
    // images are expected.
    std::set<const TMemoryGraphic*> arrows;
    for (int k = 0; k < kArrowKinds; ++k)
        for (int s = 0; s < 3; ++s) {
            const TMemoryGraphic& g = m.GetArrowImage(k, TGlyphState(s));
            arrows.insert(&g);
            EXPECT_EQ(g.FWidth, 11);
            // Every arrow has a transparent corner and an opaque centre at (5,5).
            EXPECT_EQ(alpha32(*g.Seek(0, 0)), 0) << k << "," << s;
            EXPECT_EQ(alpha32(*g.Seek(5, 5)), 255) << k << "," << s;
        }
    EXPECT_EQ(arrows.size(), 39u);
    EXPECT_EQ(m.GetMenuImage(gsNone).FWidth, 17);
    EXPECT_EQ(m.GetMenuImage(gsNone).FHeight, 15);
    // Marker 0: a ring, open in the middle and at the corners.
    const TMemoryGraphic& ring = m.GetPosImage(0);
    EXPECT_EQ(alpha32(*ring.Seek(5, 5)), 0);
    EXPECT_EQ(alpha32(*ring.Seek(0, 0)), 0);
    EXPECT_EQ(alpha32(*ring.Seek(10, 10)), 0);
    EXPECT_EQ(alpha32(*ring.Seek(5, 2)), 255);
    // Check boxes, eyes and icons are opaque everywhere.
    std::vector<const TMemoryGraphic*> opaque = {&m.FLinkImages[0], &m.FLinkImages[1], &m.FActiveImage,
                                                 &m.FClippingImage};
    for (int k = 0; k < 2; ++k)
        for (int s = 0; s < 3; ++s) {
            opaque.push_back(&m.GetCheckBoxImage(k, TGlyphState(s)));
            opaque.push_back(&m.GetEyeImage(k, TGlyphState(s)));
        }
    for (const TMemoryGraphic* g : opaque)
        for (int y = 0; y < g->FHeight; ++y)
            for (int x = 0; x < g->FWidth; ++x) ASSERT_EQ(alpha32(*g->Seek(x, y)), 255) << x << "," << y;
    // A disabled eye differs from the normal one only where its symbol is.
    for (int k = 0; k < 2; ++k) {
        const TMemoryGraphic &n = m.GetEyeImage(k, gsNone), &d = m.GetEyeImage(k, gsDisabled);
        int differ = 0;
        // Only the 13 by 13 area is compared. Every change must fall in x 2 to 10 and y 3 to 9.
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x)
                if (*n.Seek(x, y) != *d.Seek(x, y)) {
                    ++differ;
                    EXPECT_TRUE(x >= 2 && x < 11 && y >= 3 && y < 10) << x << "," << y;
                }
        // The disabled eye must differ somewhere; identical images would pass the bounds check
        // alone.
        EXPECT_GT(differ, 0);
    }
    // The tab pictures: an outline closing at the top; the active one open below.
    const TMemoryGraphic &inactive = m.GetTabImage(tsNone), &active = m.GetTabImage(tsActive);
    // The inactive outline begins at x 8 on the top row; (7,0) is fully clear, all channels zero.
    EXPECT_EQ(*inactive.Seek(8, 0), clWindowFrame32);
    EXPECT_EQ(*inactive.Seek(7, 0), 0u);
    EXPECT_EQ(*inactive.Seek(0, 16), clWindowFrame32);
    EXPECT_EQ(*inactive.Seek(5, 17), clBtnHighlight32);
    EXPECT_EQ(*active.Seek(8, 1), clBtnHighlight32);
    EXPECT_EQ(*active.Seek(9, 1), clBtnShadow32);
    EXPECT_EQ(*active.Seek(5, 17), clBtnFace32);
}

TEST_F(AppearanceTest, MessageHandlerChainsAndIsRestored)
{
    // Freeing the manager puts back the handler it found, so the slot now holds the pre-suite
    // handler.
    finalAppearance();  // the suite's manager goes; the handler slot is the one before it
    int calls = 0;
    QObject* seen = nullptr;
    TMessageEvent& slot = applicationOnMessage();
    // The original handler is kept so it can be restored before the suite's manager is recreated.
    const TMessageEvent before = slot;
    slot = [&](QObject* receiver, QEvent* event, bool&) {
        if (event->type() == QEvent::User) {
            ++calls;
            seen = receiver;
        }
    };
    // The manager is created after the test handler is installed, so it takes that handler as the
    // one to chain to.
    initAppearance();
    QObject target;
    QEvent ev(QEvent::User);
    // The event reaches the test handler through the manager, so it counts once.
    QCoreApplication::sendEvent(&target, &ev);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, &target);
    finalAppearance();
    // With the manager freed, the test handler is back in the slot and is called on its own,
    // raising the count to 2.
    QCoreApplication::sendEvent(&target, &ev);
    EXPECT_EQ(calls, 2);  // installed again, called directly
    // Restoring the handler and re-creating the manager leaves TearDownTestSuite a manager to
    // free.
    slot = before;
    initAppearance();
}

TEST_F(AppearanceTest, Frame3DLeavesOutEachPolylinesLastPoint)
{
    QImage img(5, 5, QImage::Format_ARGB32);
    // Opaque black marks the pixels the frame leaves untouched.
    img.fill(0xFF000000u);
    {
        QPainter p(&img);
        // Colours are in 0x00BBGGRR order, so 0x0000FF is red (T) and 0x00FF00 is green (B). Each
        // polyline stops short of its last point: the top row runs x 0 to 2, and (3,0) falls to
        // the bottom-right line.
        drawFrame3D(p, TRectL{0, 0, 4, 4}, 0x0000FF, 0x00FF00, clNone);
    }
    const uint32_t T = 0xFFFF0000u, B = 0xFF00FF00u, o = 0xFF000000u;
    std::vector<uint32_t> got;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) got.push_back(img.pixel(x, y));
    EXPECT_TRUE(testsupport::gridsEqual(std::vector<uint32_t>{T, T, T, B,  //
                                                              T, o, o, B,  //
                                                              T, o, o, B,  //
                                                              T, B, B, B},
                                        got, 4));
    // The rectangle's far corner (4,4) stays black; the frame's right and bottom edges are at 3.
    EXPECT_EQ(img.pixel(4, 4), o);
    {
        QPainter p(&img);
        drawRaisedFrame(p, TRectL{0, 0, 4, 4}, 0x808080);
    }
    // The raised frame fills its interior with the face colour given.
    EXPECT_EQ(img.pixel(1, 1), 0xFF808080u);
    EXPECT_EQ(img.pixel(0, 3), 0xFFFFFFFFu);  // highlight at the top left
    EXPECT_EQ(img.pixel(3, 0), 0xFF808080u);  // shadow at the bottom right
}

TEST_F(AppearanceTest, TabsMeasureAndDraw)
{
    using ttcPainter::DT_CALCRECT;
    using ttcPainter::DT_SINGLELINE;
    using ttcPainter::DT_VCENTER;
    // A transparent 80 by 18 image, used to show that measuring leaves it blank.
    TMemoryGraphic g(80, 18, 0);
    const QString text = QStringLiteral("レイヤー");
    TRectL r{5, 5, 6, 6};
    // With DT_CALCRECT, the rectangle passed in is replaced by the measured tab size, starting at
    // 0,0.
    ASSERT_TRUE(DrawTabImage(g, text, r, DT_CALCRECT | DT_SINGLELINE, tsNone));
    // 18 high and 21 wider than the text measured in the interface font.
    TRectL plain{0, 0, 1, 1};
    QFont font;
    // The Shift-JIS charset is chosen because the text is katakana.
    chooseUIFont(font, SHIFTJIS_CHARSET);
    // The plain text is measured in the same font. Its width ends up in plain.right.
    ASSERT_TRUE(memoryGraphicDevice::DrawText(g, text, plain, font, 0, DT_CALCRECT | DT_SINGLELINE));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 18);
    EXPECT_EQ(r.right, plain.right + 21);
    // The text must be wider than 20 pixels, so the plus-21 check is not met by chance.
    EXPECT_GT(plain.right, 20);
    // Measuring draws nothing.
    for (int x = 0; x < 80; ++x) ASSERT_EQ(*g.Seek(x, 9), 0u);

    // Both images are exactly as wide as the measured tab, and as high as its 18 rows.
    TMemoryGraphic in(r.right, 18, 0), act(r.right, 18, 0);
    TRectL ri = r, ra = r;
    ASSERT_TRUE(DrawTabImage(in, text, ri, DT_SINGLELINE | DT_VCENTER, tsNone));
    ASSERT_TRUE(DrawTabImage(act, text, ra, DT_SINGLELINE | DT_VCENTER, tsActive));
    // The middle column keeps clear of the corner pictures.
    const int mid = r.right / 2;
    EXPECT_EQ(*in.Seek(mid, 0), clWindowFrame32);
    EXPECT_EQ(*in.Seek(mid, 1), clBtnFace32);
    EXPECT_EQ(*act.Seek(mid, 1), clBtnHighlight32);
    // Only the inactive tab has the separator lines at its foot.
    EXPECT_EQ(*in.Seek(mid, 17), clBtnHighlight32);
    EXPECT_EQ(*in.Seek(mid, 16), clWindowFrame32);
    EXPECT_EQ(*act.Seek(mid, 17), clBtnFace32);
    // The corners come from the tab pictures.
    EXPECT_EQ(*in.Seek(0, 0), 0u);
    EXPECT_EQ(*in.Seek(8, 0), clWindowFrame32);
    memoryGraphicDevice::imageOf(in).save(QDir::current().filePath("tab_inactive.png"));
}

}  // namespace
