// The control library on a screen of two device pixels per logical pixel:
// glyphs, glyph buttons, tool cursors and the progress bar are drawn at the
// device resolution, so their edges fall on single device pixels instead of
// the 2 x 2 blocks a doubled 1x picture shows.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/glyph_manager.h"
#include "controls/graphic_progress_bar.h"
#include "docwindow/cursors.h"
#include "toolpalette/glyph_button.h"

using namespace Appearance;

namespace {

// Read when the application starts, which is after static initialisation.
const bool kScaled = qputenv("QT_SCALE_FACTOR", "2");

// 2 x 2 blocks (at even positions) whose four pixels differ: none at all in
// a picture that was drawn at half the resolution and doubled.
int splitBlocks(const QImage& src)
{
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y + 1 < img.height(); y += 2)
        for (int x = 0; x + 1 < img.width(); x += 2) {
            const QRgb a = img.pixel(x, y);
            if (img.pixel(x + 1, y) != a || img.pixel(x, y + 1) != a || img.pixel(x + 1, y + 1) != a) ++n;
        }
    return n;
}

struct HiDpi : ::testing::Test {
    static void SetUpTestSuite()
    {
        initAppearance();
        initGlyphManager();
    }
    static void TearDownTestSuite()
    {
        finalGlyphManager();
        finalAppearance();
    }
    QWidget host;
    void SetUp() override
    {
        ASSERT_TRUE(kScaled);
        host.resize(300, 120);
        host.show();
        ASSERT_EQ(host.devicePixelRatioF(), 2.0);
    }
};

TEST_F(HiDpi, GlyphsAreDrawnAtTheDeviceResolution)
{
    // The store's 48-pixel picture is its own drawing, not the 24 doubled.
    const TMemoryGraphic& g1 = zBGlyphManager->GetGlyphs(zgPencil5, gsNone);
    const TMemoryGraphic& g2 = zBGlyphManager->GetGlyphs(zgPencil5, gsNone, 2.0);
    ASSERT_EQ(g1.FWidth, 24);
    ASSERT_EQ(g2.FWidth, 48);
    EXPECT_GT(splitBlocks(zBGlyphManager->GlyphImage(zgPencil5, gsNone, 2.0)), 20);
    // Every ink pixel of the small picture has ink under it in the large one.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (alpha32(*g1.Seek(x, y)) == 255) {
                int a = 0;
                for (int k = 0; k < 4; ++k) a += alpha32(*g2.Seek(2 * x + k % 2, 2 * y + k / 2));
                EXPECT_GT(a, 0) << x << "," << y;
            }

    TzBGlyphLabel label(&host);
    label.SetGlyphType(zgSelectLasso);
    label.setGeometry(10, 10, 24, 24);
    label.show();
    const QImage shot = label.grab().toImage();
    ASSERT_EQ(shot.width(), 48);
    EXPECT_GT(splitBlocks(shot), 20);

    TzBGlyphButton button(&host);
    button.SetGlyphType(zgSelectLasso);
    button.setGeometry(40, 10, 27, 21);
    button.show();
    const QPixmap icon = button.icon().pixmap(QSize(24, 24), 2.0);
    EXPECT_EQ(icon.devicePixelRatio(), 2.0);
    EXPECT_EQ(icon.width(), 48);
    EXPECT_GT(splitBlocks(icon.toImage()), 20);

    QDir().mkpath("screenshots");
    host.grab().save("screenshots/hidpi_controls.png");
}

TEST_F(HiDpi, ToolCursorsAreDrawnAtTheScreensRatio)
{
    zBCursor::loadCursors();
    for (int index : {12, 45, 52}) {
        const QPixmap p = zBCursor::screenCursor(index).pixmap();
        EXPECT_EQ(p.devicePixelRatio(), 2.0) << index;
        EXPECT_EQ(p.width(), 64) << index;
        EXPECT_GT(splitBlocks(p.toImage()), 4) << index;
    }
    // At ratio 1 they stay 32 pixels.
    zBCursor::loadCursors(1);
    EXPECT_EQ(zBCursor::screenCursor(12).pixmap().width(), 32);
}

TEST_F(HiDpi, ProgressBarIsDrawnInDevicePixels)
{
    TGraphicProgressBar bar(&host);
    bar.Clock = [] { return uint64_t(0); };
    bar.setGeometry(10, 50, 104, 18);
    bar.show();
    bar.SetPositions(50, 100, 0);
    ASSERT_EQ(bar.Ratio(), 2);
    ASSERT_EQ(bar.Image().FWidth, 208);
    EXPECT_EQ(bar.BarRight(), 52);
    // The outer frame is one logical pixel: two device pixels of gray text.
    const TMemoryGraphic& img = bar.Image();
    EXPECT_EQ(*img.Seek(1, 20) & 0xFFFFFF, clGrayText32 & 0xFFFFFF);
    EXPECT_NE(*img.Seek(2, 20) & 0xFFFFFF, clGrayText32 & 0xFFFFFF);
    // The text's edges are the device's.
    const QImage shot = bar.grab().toImage();
    EXPECT_EQ(shot.width(), 208);
    EXPECT_GT(splitBlocks(shot.copy(110, 8, 90, 20)), 10);
    host.grab().save("screenshots/hidpi_controls_bar.png");
}

}  // namespace
