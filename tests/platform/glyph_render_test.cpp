// The text tool's glyph layout against worked values, with glyphs from a
// small made-up font: the grey levels, the bold widening, the clipped and
// turned writes, line breaks, spacing, blanks and vertical columns.
#include <map>

#include <gtest/gtest.h>

#include "platform/glyph_render.h"
#include "raster/channel.h"
#include "resources/string_table.h"

namespace {

using fontUty::SGlyphBitmap;

// Every glyph 2 wide (pitch 4) and 3 tall, full coverage, origin (1, 3),
// advance 5; ' ' is a blank of advance 4.
class FakeFont : public fontUty::IGlyphSource {
public:
    bool textMetrics(fontUty::STextMetrics& tm) override
    {
        tm = {10, 2};
        return hasMetrics;
    }
    bool glyph(char32_t code, SGlyphBitmap& g) override
    {
        asked.push_back(code);
        g = SGlyphBitmap{};
        if (code == U' ') {
            g.cellIncX = 4;
            return true;
        }
        if (code == U'?') return false;
        g.bbW = 2, g.bbH = 3, g.originX = 1, g.originY = 3, g.cellIncX = 5;
        g.bits.assign(12, 0);
        for (int r = 0; r < 3; ++r) g.bits[size_t(r) * 4] = 255, g.bits[size_t(r) * 4 + 1] = 128;
        return true;
    }
    SLogFontW logFont() const override
    {
        SLogFontW lf{};
        lf.lfHeight = -12;
        return lf;
    }
    bool isBold() const override { return bold; }
    bool isVertical() const override { return vertical; }
    bool hasMetrics = true, bold = false, vertical = false;
    std::u32string asked;
};

struct TextRun {
    TChannel ch;
    fontUty::SGlyphTextParam p;
    int32_t n = 0;
    TextRun(const char16_t* text, FakeFont& f, int32_t x, int32_t y, int32_t sp = 0, int32_t ld = 0)
    {
        ch.Resize(64, 48);
        ch.PixelFill(7);
        p.text = text;
        p.channel = &ch;
        p.x = x, p.y = y, p.spacing = sp, p.leading = ld;
        n = fontUty::drawGlyphText(p, f);
    }
    int at(int x, int y) { return *ch.seek(x, y); }
};

TEST(GlyphRender, GreyLevelsAndQuantisation)
{
    const auto& t = fontUty::greyLevels();
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 3);
    EXPECT_EQ(t[32], 127);
    EXPECT_EQ(t[64], 255);
    // Every coverage lands on a level: 128 is nearest level 32.
    EXPECT_EQ(fontUty::quantiseCoverage(0), 0);
    EXPECT_EQ(fontUty::quantiseCoverage(1), 0);
    EXPECT_EQ(fontUty::quantiseCoverage(128), 127);
    EXPECT_EQ(fontUty::quantiseCoverage(255), 255);
    for (int a = 0; a < 256; ++a) {
        const uint8_t q = fontUty::quantiseCoverage(uint8_t(a));
        EXPECT_NE(std::find(t.begin(), t.end(), q), t.end()) << a;
        EXPECT_LE(std::abs(int(q) - a), 4) << a;
    }
    EXPECT_EQ(fontUty::glyphPitch(1), 4u);
    EXPECT_EQ(fontUty::glyphPitch(4), 4u);
    EXPECT_EQ(fontUty::glyphPitch(5), 8u);
}

TEST(GlyphRender, BoldWidensByOneColumnKeepingTheLarger)
{
    sSize s{4, 2};
    std::vector<uint8_t> b = {0, 255, 10, 0, 50, 0, 0, 0};
    ASSERT_TRUE(fontUty::emboldenGlyph(s, b));
    EXPECT_EQ(s.x, 5);
    EXPECT_EQ(b, (std::vector<uint8_t>{0, 255, 255, 10, 0, 50, 50, 0, 0, 0}));
}

TEST(GlyphRender, WritesClipAccumulateAndTurnClockwise)
{
    TChannel ch;
    ch.Resize(8, 8);
    ch.PixelFill(0);
    const uint8_t bits[6] = {1, 2, 3, 4, 5, 6};  // 2 wide, 3 tall
    sBox box{};
    // Turned: three wide, two tall; the left column read bottom up is the top row.
    ASSERT_TRUE(fontUty::drawGlyphImageVert(ch, TPoint{1, 1}, sSize{2, 3}, bits, box));
    EXPECT_EQ(int32_t(box.x), 1);
    EXPECT_EQ(int32_t(box.y), 1);
    EXPECT_EQ(int32_t(box.w), 3);
    EXPECT_EQ(int32_t(box.h), 2);
    const uint8_t expect[2][3] = {{5, 3, 1}, {6, 4, 2}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(*ch.seek(1 + c, 1 + r), expect[r][c]) << r << c;
    // Clipped at the left edge; half over half gives (128 x 127 + 255 x 128) / 255, never wrapping.
    ch.PixelFill(128);
    const uint8_t half[4] = {128, 128, 255, 255};
    ASSERT_TRUE(fontUty::drawGlyphImage(ch, TPoint{-1, 6}, sSize{2, 2}, half, box));
    EXPECT_EQ(int32_t(box.x), 0);
    EXPECT_EQ(int32_t(box.w), 1);
    EXPECT_EQ(int32_t(box.h), 2);
    EXPECT_EQ(*ch.seek(0, 6), 191);
    EXPECT_EQ(*ch.seek(0, 7), 255);
    EXPECT_EQ(*ch.seek(1, 6), 128);
    EXPECT_FALSE(fontUty::drawGlyphImage(ch, TPoint{8, 0}, sSize{2, 2}, half, box));
}

TEST(GlyphRender, HorizontalLinesSpacesAndSpacing)
{
    FakeFont f;
    // "A", CR LF, "B": B one line step (10 + 2 + 3) below, at the line's start.
    TextRun a(u"A\r\nB", f, 10, 20, 0, 3);
    EXPECT_EQ(a.n, 2);
    EXPECT_EQ(f.asked, U"AB");
    EXPECT_EQ(a.at(11, 17), 255);
    EXPECT_EQ(a.at(12, 17), 128);
    EXPECT_EQ(a.at(11, 32), 255);
    EXPECT_EQ(a.at(11, 16), 0);  // cleared first
    EXPECT_EQ(int32_t(a.p.box.x), 11);
    EXPECT_EQ(int32_t(a.p.box.y), 17);
    EXPECT_EQ(int32_t(a.p.box.w), 4);
    EXPECT_EQ(int32_t(a.p.box.h), 18);
    EXPECT_EQ(a.p.logFont.lfHeight, -12);
    // A space advances by its increment plus the spacing; a missing glyph not at all.
    f.asked.clear();
    TextRun b(u"A ?A", f, 0, 10, 2);
    EXPECT_EQ(b.n, 2);
    EXPECT_EQ(b.at(1, 7), 255);
    EXPECT_EQ(b.at(1 + 5 + 2 + 4 + 2, 7), 255);
    // Negative spacing overlaps: 128 under 255 stays 255, 128 over 128 adds up.
    TextRun c(u"AA", f, 0, 10, -4);
    EXPECT_EQ(c.at(2, 7), 255);
    TextRun d(u"AA", f, 0, 10, -5);
    EXPECT_EQ(d.at(2, 7), 191);
    // Bold: one pixel wider and one longer advance.
    f.bold = true;
    TextRun e(u"AA", f, 0, 10);
    EXPECT_EQ(e.at(3, 7), 128);
    EXPECT_EQ(e.at(1 + 6, 7), 255);
    EXPECT_EQ(int32_t(e.p.box.w), 6 + 5);
}

TEST(GlyphRender, VerticalColumnsRunDownAndLeft)
{
    FakeFont f;
    f.vertical = true;
    TextRun a(u"AB\rC", f, 40, 10, 1, 3);
    EXPECT_EQ(a.n, 3);
    // A: top-left (40 + 3 - 3, 10 + 1), its bitmap turned clockwise.
    EXPECT_EQ(a.at(40, 11), 255);
    EXPECT_EQ(a.at(42, 11), 255);
    EXPECT_EQ(a.at(40, 13), 0);
    EXPECT_EQ(a.at(39, 11), 0);
    EXPECT_EQ(a.at(42, 12), 128);
    // B one advance plus spacing further down.
    EXPECT_EQ(a.at(42, 11 + 6), 255);
    // C starts the next column, a line step (15) to the left.
    EXPECT_EQ(a.at(42 - 15, 11), 255);
}

TEST(GlyphRender, EmptyTextOutsideGlyphsAndNoMetrics)
{
    FakeFont f;
    TextRun a(u"", f, 0, 0);
    EXPECT_EQ(a.n, 0);
    EXPECT_EQ(a.at(0, 0), 0);
    // Wholly outside: not counted, yet the pen moves on.
    TextRun b(u"AA", f, -6, 10);
    EXPECT_EQ(b.n, 1);
    EXPECT_EQ(b.at(0, 7), 255);
    f.hasMetrics = false;
    TextRun c(u"A", f, 0, 10);
    EXPECT_EQ(c.n, -1);
}

TEST(GlyphRender, CharsetNames)
{
    EXPECT_EQ(zbRes::loadString(fontUty::charsetNameId(128)), "日本語");
    EXPECT_EQ(zbRes::loadString(fontUty::charsetNameId(129)), "ハングル");
    EXPECT_EQ(zbRes::loadString(fontUty::charsetNameId(130)), "ハングル");
    EXPECT_EQ(zbRes::loadString(fontUty::charsetNameId(0)), "欧文");
    EXPECT_EQ(zbRes::loadString(fontUty::charsetNameId(5)), "その他");
}

}  // namespace
