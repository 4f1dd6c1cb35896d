// TTC pixels through Qt: the device image wraps them, QPainter paints into
// them, and the transfers show the colour bytes only.
#include <vector>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/qt/ttc_painter.h"
#include "raster/ttc.h"
#include "tests/support/test_support.h"

using testsupport::gridsEqual;
using Pixels = std::vector<uint32_t>;

namespace {

// Reads the pixels row by row, top row first, so the vector lines up with a row-major expected
// grid in gridsEqual given the width.
Pixels grid(const TMTC& tc)
{
    Pixels out;
    for (int y = 0; y < tc.m_dwHeight; ++y)
        for (int x = 0; x < tc.m_dwWidth; ++x) out.push_back(tc.getColor(x, y));
    return out;
}

// Reads through QImage::pixel in the same row-major order, so Qt targets and TTC pixels can be
// compared word for word.
Pixels grid(const QImage& img)
{
    Pixels out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) out.push_back(img.pixel(x, y));
    return out;
}

// A 32-bit image where every pixel holds the raw word argb, used as a known background.
QImage filled(int w, int h, uint32_t argb)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(argb);
    return img;
}

}  // namespace

TEST(TTCQt, DeviceImageWrapsThePixelsWithoutACopy)
{
    TTC tc(4, 3);
    // Written before any device exists; reading it back through the image shows the image uses the
    // very same buffer.
    tc.seekBGRA(1, 2)->all = 0x80123456u;
    QImage* img = ttcPainter::getDC(tc);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->format(), QImage::Format_ARGB32);
    // The image's bits are the core's buffer itself, not a copy.
    EXPECT_EQ(img->constBits(), tc.m_pBuffer);
    EXPECT_EQ(img->size(), QSize(4, 3));
    EXPECT_EQ(img->pixel(1, 2), 0x80123456u);  // straight alpha, same byte order
    EXPECT_EQ(ttcPainter::getDC(tc), img);       // made once

    {
        // The painter lives in its own block so that it ends before the buffer is read back.
        QPainter p(img);
        p.fillRect(QRect(0, 0, 2, 1), QColor(0x11, 0x22, 0x33));
        p.fillRect(QRect(3, 1, 1, 1), QColor(0xAA, 0xBB, 0xCC));
    }
    EXPECT_EQ(img->constBits(), tc.m_pBuffer);  // painting did not detach
    // Untouched pixels stay 0 because new TTC pixels are zeroed; the fills arrive as opaque words
    // 0xFF112233 and 0xFFAABBCC.
    const Pixels want = {
        0xFF112233u, 0xFF112233u, 0, 0,           //
        0,           0,           0, 0xFFAABBCCu,  //
        0,           0x80123456u, 0, 0,           //
    };
    EXPECT_TRUE(gridsEqual(want, grid(tc), 4));

    // A copy of the device image kept elsewhere does not turn the device's
    // own painting away from the pixels.
    const QImage kept = *img;
    // A 1 x 1 box at (2, 0); the colour 0x00FFFFFF in platform order lands as opaque white
    // 0xFFFFFFFF.
    ASSERT_TRUE(ttcPainter::drawFrame(tc, sBox{{{2, 0, 1, 1}}}, 0x00FFFFFFu));
    EXPECT_EQ(tc.getColor(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ttcPainter::getDC(tc)->constBits(), tc.m_pBuffer);

    // A resize drops the device; the next one wraps the new pixels.
    ASSERT_TRUE(tc.Resize(2, 2));
    // The core's own getDC shows the resize dropped the device.
    EXPECT_EQ(tc.getDC(), nullptr);
    // ttcPainter::getDC builds a new device over the 2 x 2 buffer.
    QImage* again = ttcPainter::getDC(tc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->constBits(), tc.m_pBuffer);
    EXPECT_EQ(again->size(), QSize(2, 2));
}

TEST(TTCQt, NoDeviceWithoutTheFlagOrThePixels)
{
    // The third argument false leaves the device flag off; empty has no pixels at all.
    TTC noDC(2, 2, false);
    TTC empty;
    // White target, so any stray paint from the refused calls below would show at (0, 0).
    QImage target = filled(2, 2, 0xFFFFFFFFu);
    QPainter p(&target);
    for (TTC* tc : {&noDC, &empty}) {
        EXPECT_EQ(ttcPainter::getDC(*tc), nullptr);
        // Every transfer and drawing call answers false when no device can be made, for both
        // images.
        EXPECT_FALSE(ttcPainter::Flip2HDC(*tc, p, 0, 0));
        EXPECT_FALSE(ttcPainter::drawFrame(*tc, sBox{{{0, 0, 2, 2}}}, 0));
        EXPECT_FALSE(ttcPainter::copy(*tc, target, 0, 0, ttcPainter::SRCCOPY));
    }
    // The painter must end before the target's pixels are read.
    p.end();
    EXPECT_EQ(target.pixel(0, 0), 0xFFFFFFFFu);
    // The raster core still paints on it.
    noDC.fillAll(0xFF0000FFu);
    EXPECT_EQ(noDC.getColor(1, 1), 0xFF0000FFu);
}

TEST(TTCQt, TransfersShowTheColourBytesOnly)
{
    TTC tc(2, 2);
    // With alpha 0 the colour would vanish under blending; it must still show as 0xFF123456.
    tc.seekBGRA(0, 0)->all = 0x00123456u;  // transparent: shown all the same
    tc.seekBGRA(1, 0)->all = 0x80FF0000u;
    tc.seekBGRA(0, 1)->all = 0xFF00FF00u;
    // Alpha 1 out of 255 still shows full blue.
    tc.seekBGRA(1, 1)->all = 0x010000FFu;

    // The same words are expected whether the target stores straight, no or premultiplied alpha.
    for (auto fmt : {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(fmt);
        QImage target(4, 3, fmt);
        target.fill(0xFF808080u);
        QPainter p(&target);
        // Places the 2 x 2 image at columns 1 and 2, rows 1 and 2.
        EXPECT_TRUE(ttcPainter::Flip2HDC(tc, p, 1, 1));
        // At (-1, -1) only the source's bottom-right pixel 0x010000FF stays inside, landing at (0,
        // 0) as 0xFF0000FF.
        EXPECT_TRUE(ttcPainter::Flip2Canvas(tc, p, -1, -1));
        p.end();
        const Pixels want = {
            0xFF0000FFu, 0xFF808080u, 0xFF808080u, 0xFF808080u,  //
            0xFF808080u, 0xFF123456u, 0xFFFF0000u, 0xFF808080u,  //
            0xFF808080u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u,  //
        };
        EXPECT_TRUE(gridsEqual(want, grid(target), 4));
        // No alpha byte of the source lands in the target, whatever reads it.
        EXPECT_TRUE(gridsEqual(want, grid(target.convertToFormat(QImage::Format_ARGB32)), 4));
        // The stored word itself, not only what pixel() reports, is opaque.
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(target.constScanLine(1))[1], 0xFF123456u);
    }
}

TEST(TTCQt, ClientTransfersPlaceOrStretch)
{
    TTC tc(2, 2);
    // Each pixel differs only in its low byte, so its position after a transfer can be told apart.
    tc.seekBGRA(0, 0)->all = 0xFF000001u;
    tc.seekBGRA(1, 0)->all = 0xFF000002u;
    tc.seekBGRA(0, 1)->all = 0xFF000003u;
    tc.seekBGRA(1, 1)->all = 0xFF000004u;
    const uint32_t g = 0xFF808080u;

    QImage img = filled(4, 4, g);
    // With stretch on, the position (5, 5) plays no part: each source pixel covers a 2 x 2 block
    // of the 4 x 4 image.
    EXPECT_TRUE(ttcPainter::Flip2IMAGE(tc, img, 5, 5, true));  // stretched over the whole image
    Pixels want = {
        0xFF000001u, 0xFF000001u, 0xFF000002u, 0xFF000002u,  //
        0xFF000001u, 0xFF000001u, 0xFF000002u, 0xFF000002u,  //
        0xFF000003u, 0xFF000003u, 0xFF000004u, 0xFF000004u,  //
        0xFF000003u, 0xFF000003u, 0xFF000004u, 0xFF000004u,  //
    };
    EXPECT_TRUE(gridsEqual(want, grid(img), 4));

    img = filled(4, 4, g);
    // Without stretch the image is copied unscaled: source (0, 0) lands at column 1, row 2.
    EXPECT_TRUE(ttcPainter::Flip2IMAGE(tc, img, 1, 2, false));  // plain copy at (x, y)
    want = {g, g, g, g, g, g, g, g, g, 0xFF000001u, 0xFF000002u, g, g, 0xFF000003u, 0xFF000004u, g};
    EXPECT_TRUE(gridsEqual(want, grid(img), 4));

    img = filled(2, 2, g);
    // A client the size of the image gives the same as a plain copy at (0, 0), so the position (1,
    // 1) plays no part.
    EXPECT_TRUE(ttcPainter::Flip2IMAGE(tc, img, 1, 1, true));  // exact size: at (0, 0)
    EXPECT_TRUE(gridsEqual(grid(tc), grid(img), 2));

    // A widget's size serves as the client size.
    QWidget w;
    w.resize(4, 4);
    img = filled(4, 4, g);
    QPainter p(&img);
    // Both calls stretch over the widget's 4 x 4 size, so pixel (3, 3) comes from source (1, 1)
    // and (1, 0) from source (0, 0).
    EXPECT_TRUE(ttcPainter::Flip2HWND(tc, p, w, 0, 0, true));
    EXPECT_TRUE(ttcPainter::Flip2PAINTBOX(tc, p, w, 0, 0, true));
    p.end();
    EXPECT_EQ(img.pixel(3, 3), 0xFF000004u);
    EXPECT_EQ(img.pixel(1, 0), 0xFF000001u);
}

TEST(TTCQt, CopyCombinesTheColourBytesAndKeepsTheAlpha)
{
    // The source is placed at (1, 1) in a 3 x 2 image, so it lands on row 1, columns 1 and 2.
    QImage src = filled(2, 1, 0xFF0F0F0Fu);
    src.setPixel(1, 0, 0x80F0F000u);  // the source's alpha plays no part
    struct {
        uint32_t rop;
        uint32_t first, second;
    } const cases[] = {
        {ttcPainter::SRCCOPY, 0x400F0F0Fu, 0x40F0F000u},
        {ttcPainter::SRCPAINT, 0x403F0F0Fu, 0x40F0F000u},
        {ttcPainter::SRCAND, 0x40000000u, 0x40300000u},
        {ttcPainter::SRCINVERT, 0x403F0F0Fu, 0x40C0F000u},
        {ttcPainter::NOTSRCCOPY, 0x40F0F0F0u, 0x400F0FFFu},
    };
    // For each operation the colour bytes combine and the destination's alpha 0x40 stays; for
    // SRCINVERT, 0x300000 ^ 0xF0F000 gives 0xC0F000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rop);
        TTC tc(3, 2);
        // Background for all six pixels; row 0 and column 0 must keep it.
        tc.fillAll(0x40300000u);
        EXPECT_TRUE(ttcPainter::copy(tc, src, TPoint{1, 1}, c.rop));
        const Pixels want = {0x40300000u, 0x40300000u, 0x40300000u, 0x40300000u, c.first, c.second};
        EXPECT_TRUE(gridsEqual(want, grid(tc), 3));
    }
    TTC tc(3, 2);
    // An operation code outside the listed five is refused.
    EXPECT_FALSE(ttcPainter::copy(tc, src, 0, 0, 0x00BB0226u));  // an operation not supported
    // At x = 3 the source lies wholly right of the 3-wide image, so nothing is drawn and the call
    // answers false.
    EXPECT_FALSE(ttcPainter::copy(tc, src, 3, 0, ttcPainter::SRCCOPY));
    // At x = -1 source column 1 lands on column 0; the destination's alpha 0 is kept, and column 1
    // stays 0.
    EXPECT_TRUE(ttcPainter::copy(tc, src, -1, 1, ttcPainter::SRCCOPY));  // clipped at the left
    EXPECT_EQ(tc.getColor(0, 1), 0x00F0F000u);
    EXPECT_EQ(tc.getColor(1, 1), 0u);
}

TEST(TTCQt, FrameAndTriangleInPlatformColours)
{
    TTC tc(5, 4);
    // Platform order keeps red in the low byte; in the TTC word it moves to bits 16 to 23 with
    // alpha set to 0xFF.
    const uint32_t red = 0x000000FFu;  // platform order: red in the low byte
    // The ends x1 and y1 are exclusive here: the frame covers columns 1 to 4 and rows 0 to 2, one
    // pixel wide, leaving the inside and the last row 0.
    sRect r{};
    r.x0 = 1;
    r.y0 = 0;
    r.x1 = 5;
    r.y1 = 3;
    ASSERT_TRUE(ttcPainter::drawFrame(tc, r, red));
    const uint32_t R = 0xFFFF0000u;
    const Pixels want = {
        0, R, R, R, R,  //
        0, R, 0, 0, R,  //
        0, R, R, R, R,  //
        0, 0, 0, 0, 0,  //
    };
    EXPECT_TRUE(gridsEqual(want, grid(tc), 5));
    tc.fillAll(0);
    sBox empty{};
    empty.x = 1;
    empty.w = 0;
    empty.h = 3;
    // A zero-width box still answers true but paints no pixel.
    EXPECT_TRUE(ttcPainter::drawFrame(tc, empty, red));
    EXPECT_TRUE(gridsEqual(Pixels(20, 0), grid(tc), 5));

    TTC tri(6, 6);
    const TPoint pts[3] = {{0, 0}, {5, 0}, {0, 5}};
    // 0x00FF0000 in platform order is blue, stored as 0xFF0000FF.
    ASSERT_TRUE(ttcPainter::fillTriangle(tri, pts, 0x00FF0000u));  // blue
    EXPECT_EQ(tri.getColor(0, 0), 0xFF0000FFu);
    EXPECT_EQ(tri.getColor(1, 1), 0xFF0000FFu);
    // The corner vertex (5, 0) is painted; (4, 4) and (5, 5) lie past the hypotenuse and stay 0.
    EXPECT_EQ(tri.getColor(5, 0), 0xFF0000FFu);  // outlined too
    EXPECT_EQ(tri.getColor(5, 5), 0u);
    EXPECT_EQ(tri.getColor(4, 4), 0u);
}

TEST(TTCQt, TextIsRightAlignedByDefault)
{
    QFont font;
    font.setPixelSize(12);
    // Finds the leftmost and rightmost columns holding any pixel whose colour bytes are not white;
    // last stays -1 when there is no ink.
    auto inkColumns = [](const TTC& tc, int& first, int& last) {
        first = tc.m_dwWidth;
        last = -1;
        for (int y = 0; y < tc.m_dwHeight; ++y)
            for (int x = 0; x < tc.m_dwWidth; ++x)
                if ((tc.getColor(x, y) & 0x00FFFFFFu) != 0x00FFFFFFu) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
    };
    // The box spans columns 10 to 109.
    sBox box{};
    box.x = 10;
    box.y = 2;
    box.w = 100;
    box.h = 16;
    int first = 0, last = 0;

    TTC tc(120, 20);
    tc.fillAll(0xFFFFFFFFu);
    // With flags 0 the ink sits in the right half of the box and ends inside it.
    ASSERT_TRUE(ttcPainter::drawText(tc, font, box, QStringLiteral("Ab"), 0));
    inkColumns(tc, first, last);
    EXPECT_GT(first, 60);
    EXPECT_LE(last, 109);

    tc.fillAll(0xFFFFFFFFu);
    // With DT_SINGLELINE the ink starts at the box's left edge and ends before column 60.
    ASSERT_TRUE(ttcPainter::drawText(tc, font, box, QStringLiteral("Ab"), ttcPainter::DT_SINGLELINE));
    inkColumns(tc, first, last);
    EXPECT_GE(first, 10);
    EXPECT_LT(last, 60);

    // A long line ends in an ellipsis inside the box.
    tc.fillAll(0xFFFFFFFFu);
    // Sixty capitals are far wider than 100 pixels, yet the ink stays between columns 10 and 109.
    ASSERT_TRUE(ttcPainter::drawText(tc, font, box, QString(60, QLatin1Char('W')), 0));
    inkColumns(tc, first, last);
    EXPECT_GE(first, 10);
    EXPECT_LE(last, 109);
}

TEST(TTCQt, BltDIBDrawsAPlainImageUpright)
{
    TMTC tc(2, 3);
    const Pixels rows = {0x00000001u, 0x00000002u, 0x00000003u, 0x00000004u, 0x00000005u, 0x00000006u};
    for (int i = 0; i < 6; ++i) tc.seekBGRA(i % 2, i / 2)->all = rows[i];
    QImage img = filled(3, 4, 0xFF808080u);
    QPainter p(&img);
    // The image is drawn at (1, 1); here the returned 3 equals the image's height, and an empty
    // image gives 0.
    EXPECT_EQ(ttcPainter::bltDIB(tc, p, 1, 1), 3);
    TMTC empty;
    EXPECT_EQ(ttcPainter::bltDIB(empty, p, 0, 0), 0);
    p.end();
    const uint32_t g = 0xFF808080u;
    // The alpha-0 source words show as opaque words, rows in the same top-down order as in the
    // source.
    const Pixels want = {g, g, g, g, 0xFF000001u, 0xFF000002u, g, 0xFF000003u, 0xFF000004u, g, 0xFF000005u, 0xFF000006u};
    EXPECT_TRUE(gridsEqual(want, grid(img), 3));
}
