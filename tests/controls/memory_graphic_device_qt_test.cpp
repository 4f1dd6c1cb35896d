// Showing a drawing surface on widgets and images, text on it, and the small
// user-interface routines (monitor placement, interface font).
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QCursor>
#include <QWidget>

#include <gtest/gtest.h>

#include "controls/appearance_ui.h"
#include "platform/qt/memory_graphic_device.h"
#include "platform/qt/ttc_painter.h"

using namespace Appearance;
using namespace memoryGraphicDevice;

namespace {

// A surface half transparent, half opaque blue: the left column alpha 0.
void paintHalf(TMemoryGraphic& g)
{
    g.FillRectangle(TRectL{0, 0, 1, 2}, 0x00FFFFFFu, blendCopy, blendCopy);
    g.FillRectangle(TRectL{1, 0, 2, 2}, 0xFF0000FFu, blendCopy, blendCopy);
}

TEST(MemoryGraphicDevice, DrawCopiesColourAndBlendComposes)
{
    TMemoryGraphic g(2, 2, 0);
    paintHalf(g);
    // A plain copy shows the colour bytes only, also of transparent pixels.
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(0xFFFF0000u);
    {
        QPainter p(&img);
        ASSERT_TRUE(Draw(g, p, 1, 1, 2, 2, 0, 0));
        EXPECT_FALSE(Draw(g, p, 1, 1, 2, 2, 2, 0));  // nothing of the block in the surface
    }
    EXPECT_EQ(img.pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(2, 1), 0xFF0000FFu);
    EXPECT_EQ(img.pixel(0, 0), 0xFFFF0000u);

    // Composed over an image through the callbacks: transparent pixels show
    // what was there, opaque ones the surface; the alpha callback keeps it.
    QImage back(4, 4, QImage::Format_ARGB32);
    back.fill(0x80FF0000u);
    {
        QPainter p(&back);
        p.translate(1, 0);  // a whole-pixel shift is followed
        ASSERT_TRUE(Draw(g, p, 0, 1, 2, 2, 0, 0, blendLinear, blendKeep));
    }
    EXPECT_EQ(back.pixel(1, 1), 0x80FF0000u);
    EXPECT_EQ(back.pixel(2, 1), 0x800000FFu);
    EXPECT_EQ(back.pixel(3, 1), 0x80FF0000u);
    TMemoryGraphic empty;
    QPainter p(&back);
    EXPECT_FALSE(Draw(empty, p, 0, 0, 2, 2, 0, 0, blendLinear, blendKeep));
}

class Composer : public QWidget {
public:
    TMemoryGraphic surface{2, 2, 0};
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(255, 0, 0));
        Draw(surface, p, 1, 1, 2, 2, 0, 0, blendLinear, blendKeep);
    }
};

TEST(MemoryGraphicDevice, PaintEventComposesOverTheWidget)
{
    Composer w;
    paintHalf(w.surface);
    w.resize(4, 4);
    const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    shot.scaled(64, 64).save(QDir::current().filePath("memory_graphic_compose.png"));
    EXPECT_EQ(shot.pixel(1, 1), 0xFFFF0000u);  // transparent: the widget's own pixel
    EXPECT_EQ(shot.pixel(2, 1), 0xFF0000FFu);  // opaque: the surface's
}

TEST(MemoryGraphicDevice, TextLeavesItsRectangleOpaque)
{
    using namespace ttcPainter;
    TMemoryGraphic g(60, 20, 0x00FFFFFFu);
    QFont font;
    chooseUIFont(font, SHIFTJIS_CHARSET);
    TRectL measure{2, 3, 3, 4};
    ASSERT_TRUE(DrawText(g, QStringLiteral("あいう"), measure, font, 0, DT_CALCRECT | DT_SINGLELINE));
    EXPECT_EQ(measure.left, 2);
    EXPECT_EQ(measure.top, 3);
    EXPECT_GT(measure.right, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(*g.Seek(x, y), 0x00FFFFFFu);  // measuring paints nothing

    TRectL box{5, 2, 50, 18};
    ASSERT_TRUE(DrawText(g, QStringLiteral("あいう"), box, font, 0xFF000000u, DT_SINGLELINE | DT_VCENTER));
    EXPECT_EQ(box.left, 5);  // not changed
    EXPECT_EQ(box.right, 50);
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            const TColor32 p = *g.Seek(x, y);
            const bool inside = x >= 5 && x < 50 && y >= 2 && y < 18;
            EXPECT_EQ(alpha32(p), inside ? 255 : 0) << x << "," << y;
            if (red32(p) < 128) ++dark;
        }
    EXPECT_GT(dark, 10);  // the glyphs drew
    // The same text in a larger surface, its box elsewhere: the same pixels
    // in the box, none changed around it.
    TMemoryGraphic big(200, 60, 0x00FFFFFFu);
    TRectL moved{5 + 77, 2 + 31, 50 + 77, 18 + 31};
    ASSERT_TRUE(DrawText(big, QStringLiteral("あいう"), moved, font, 0xFF000000u, DT_SINGLELINE | DT_VCENTER));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inside = x >= 82 && x < 127 && y >= 33 && y < 49;
            ASSERT_EQ(*big.Seek(x, y), inside ? *g.Seek(x - 77, y - 31) : 0x00FFFFFFu) << x << "," << y;
        }
    // Unclipped text is drawn over the whole surface: inside the box, the same.
    TMemoryGraphic whole(60, 20, 0x00FFFFFFu);
    TRectL same = box;
    ASSERT_TRUE(DrawText(whole, QStringLiteral("あいう"), same, font, 0xFF000000u,
                         DT_SINGLELINE | DT_VCENTER | DT_NOCLIP));
    for (int y = 2; y < 18; ++y)
        for (int x = 5; x < 50; ++x) ASSERT_EQ(*whole.Seek(x, y), *g.Seek(x, y)) << x << "," << y;
    TMemoryGraphic none;
    EXPECT_FALSE(DrawText(none, QStringLiteral("x"), box, font, 0, DT_SINGLELINE));
}

TEST(AppearanceUi, PopupPlacement)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const TPoint p{screen.left() + 10, screen.top() + 10};
    // Off the right and bottom edges: moved back on.
    TRectL r{screen.right() - 10, screen.bottom() - 10, screen.right() + 40, screen.bottom() + 20};
    TPoint off;
    EXPECT_FALSE(monitorOffset(off, r, p));
    EXPECT_EQ(off.x, -40 + 1);
    ASSERT_TRUE(fitRectToMonitor(r, p));
    EXPECT_EQ(r.right, screen.left() + screen.width());
    EXPECT_EQ(r.bottom, screen.top() + screen.height());
    TRectL empty{5, 5, 5, 9};
    EXPECT_FALSE(fitRectToMonitor(empty, p));

    // A pop-up over its anchor near the bottom of the screen ends above it.
    const int bottom = screen.top() + screen.height();
    const TRectL anchor{100, bottom - 30, 200, bottom - 10};
    TRectL pop{100, bottom - 60, 180, bottom};
    EXPECT_TRUE(placePopupRect(pop, p, anchor));
    EXPECT_EQ(pop.bottom, anchor.top);
    EXPECT_EQ(pop.top, anchor.top - 60);
    // One clear of the anchor stays where it is.
    TRectL clear{300, 100, 340, 140};
    EXPECT_TRUE(placePopupRect(clear, p, anchor));
    EXPECT_EQ(clear.left, 300);
}

TEST(AppearanceUi, InterfaceFontFallsBackToNotoCJK)
{
    EXPECT_EQ(uiFontFallbacks().front(), QStringLiteral("Noto Sans CJK JP"));
    EXPECT_TRUE(fontExists(QStringLiteral("noto sans cjk jp"), SHIFTJIS_CHARSET));
    EXPECT_FALSE(fontExists(QStringLiteral("No Such Family 42"), DEFAULT_CHARSET));
    QFont f;
    ASSERT_TRUE(chooseUIFont(f, SHIFTJIS_CHARSET));
    EXPECT_EQ(f.pixelSize(), 11);
    const bool tahoma = fontExists(QStringLiteral("Tahoma"), SHIFTJIS_CHARSET);
    EXPECT_EQ(f.families().front(), tahoma ? QStringLiteral("Tahoma") : QStringLiteral("Noto Sans CJK JP"));
}

// The table is walked in order: the first family installed wins at its own
// height; the Linux fallbacks stand in only when no table family is there.
TEST(AppearanceUi, TheFirstInstalledTableFamilyWinsAtItsHeight)
{
    const QString noto = QStringLiteral("Noto Sans CJK JP"), dejavu = QStringLiteral("DejaVu Sans");
    const QString pGothic = QString::fromUtf16(u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF");
    struct Case {
        QStringList installed;
        QStringList families;
        int pixelSize;
    };
    const Case cases[] = {
        {{QStringLiteral("Tahoma"), noto}, {QStringLiteral("Tahoma"), noto}, 11},
        {{QStringLiteral("Microsoft Sans Serif"), noto}, {QStringLiteral("Microsoft Sans Serif"), noto}, 11},
        {{QStringLiteral("MS UI Gothic"), QStringLiteral("Arial"), noto}, {QStringLiteral("MS UI Gothic"), noto}, 12},
        {{pGothic, dejavu}, {pGothic, dejavu}, 12},
        {{QStringLiteral("Arial")}, {QStringLiteral("Arial")}, 11},
        {{dejavu, noto}, {noto, dejavu}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed.join(QLatin1Char(',')).toStdString());
        QStringList families;
        int px = 0;
        ASSERT_TRUE(pickUIFont([&](const QString& f) { return c.installed.contains(f); }, families, px));
        EXPECT_EQ(families, c.families);
        EXPECT_EQ(px, c.pixelSize);
    }
    QStringList none;
    int px = 0;
    EXPECT_FALSE(pickUIFont([](const QString&) { return false; }, none, px));
}

TEST(AppearanceUi, CursorInControlAndFrameSize)
{
    QWidget top;
    top.setGeometry(100, 80, 200, 150);
    QWidget child(&top);
    child.setGeometry(10, 20, 50, 40);
    top.show();
    QCursor::setPos(top.mapToGlobal(QPoint(15, 27)));
    TPoint p{-1, -1};
    cursorPosInControl(&child, p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 7);
    // Without a parent: screen coordinates.
    cursorPosInControl(&top, p);
    EXPECT_EQ(p.x, QCursor::pos().x());
    EXPECT_EQ(p.y, QCursor::pos().y());
    TPoint frame{-1, -1};
    windowFrameSize(&child, frame);
    EXPECT_EQ(frame.x, top.frameGeometry().width() - top.width());
    EXPECT_GE(frame.y, 0);
    TPoint kept{3, 4};
    windowFrameSize(nullptr, kept);
    EXPECT_EQ(kept.x, 3);
}

}  // namespace
