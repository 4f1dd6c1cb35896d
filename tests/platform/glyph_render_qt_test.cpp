// The platform's glyphs for the text tool, from an installed East Asian
// face: coverage on the 65 grey levels, full-width advances, and vertical
// writing that turns East Asian glyphs for the column (upright once placed)
// and leaves Latin ones lying on their side.
#include <gtest/gtest.h>

#include "platform/qt/glyph_render_qt.h"
#include "raster/channel.h"

namespace {

using fontUty::SGlyphBitmap;

const QString kFace = QStringLiteral("Noto Sans CJK JP");

glyphQt::TGlyphSource source(bool vertical)
{
    glyphQt::SFontChoice c;
    c.face = kFace;
    c.point = 18;
    c.charset = 128;
    c.vertical = vertical;
    return glyphQt::TGlyphSource(c);
}

// The glyph's ink, rows top to bottom, without padding.
std::vector<uint8_t> ink(const SGlyphBitmap& g)
{
    std::vector<uint8_t> out;
    const uint32_t pitch = fontUty::glyphPitch(g.bbW);
    for (uint32_t r = 0; r < g.bbH; ++r)
        for (uint32_t c = 0; c < g.bbW; ++c) out.push_back(g.bits[r * pitch + c]);
    return out;
}

// What a channel holds inside its non-zero bounding box.
std::vector<uint8_t> crop(const TChannel& ch, int& w, int& h)
{
    int x0 = ch.m_dwWidth, y0 = ch.m_dwHeight, x1 = -1, y1 = -1;
    for (int y = 0; y < ch.m_dwHeight; ++y)
        for (int x = 0; x < ch.m_dwWidth; ++x)
            if (*const_cast<TChannel&>(ch).seek(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    std::vector<uint8_t> out;
    w = x1 - x0 + 1, h = y1 - y0 + 1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) out.push_back(*const_cast<TChannel&>(ch).seek(x, y));
    return out;
}

std::vector<uint8_t> drawn(const char16_t* text, bool vertical, int& w, int& h)
{
    glyphQt::TGlyphSource src = source(vertical);
    TChannel ch;
    ch.Resize(160, 160);
    fontUty::SGlyphTextParam p;
    p.text = text;
    p.channel = &ch;
    p.x = 60, p.y = 60;
    EXPECT_EQ(fontUty::drawGlyphText(p, src), 1);
    return crop(ch, w, h);
}

TEST(GlyphRenderQt, FacesAndCharsets)
{
    ASSERT_TRUE(glyphQt::faceList(false).contains(kFace));
    EXPECT_TRUE(glyphQt::faceList(true).contains(kFace));
    EXPECT_TRUE(glyphQt::canWriteVertically(kFace));
    const QList<int> cs = glyphQt::charsetsOf(kFace);
    EXPECT_TRUE(cs.contains(128));
    EXPECT_TRUE(cs.contains(0));
    EXPECT_EQ(glyphQt::pointToPixel(18), 24);
}

TEST(GlyphRenderQt, CoverageOnTheGreyLevelsAndFullWidthAdvance)
{
    glyphQt::TGlyphSource src = source(false);
    ASSERT_TRUE(src.valid());
    fontUty::STextMetrics tm;
    ASSERT_TRUE(src.textMetrics(tm));
    EXPECT_GE(tm.height, 24);
    SGlyphBitmap g;
    ASSERT_TRUE(src.glyph(U'あ', g));
    EXPECT_EQ(g.cellIncX, 24);
    ASSERT_GT(g.bbW, 10u);
    ASSERT_GT(g.bbH, 10u);
    EXPECT_GT(g.originY, 10);
    const auto& levels = fontUty::greyLevels();
    int full = 0;
    for (uint8_t v : g.bits) {
        EXPECT_NE(std::find(levels.begin(), levels.end(), v), levels.end());
        full += v == 255;
    }
    EXPECT_GT(full, 10);
    // A space is a blank that still advances.
    SGlyphBitmap sp;
    ASSERT_TRUE(src.glyph(U' ', sp));
    EXPECT_TRUE(sp.bits.empty());
    EXPECT_GT(sp.cellIncX, 0);
    const SLogFontW lf = src.logFont();
    EXPECT_EQ(lf.lfHeight, -24);
    EXPECT_EQ(lf.lfCharSet, 128);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Noto Sans CJK JP");
}

TEST(GlyphRenderQt, VerticalTurnsEastAsianGlyphsAndLaysLatinOnItsSide)
{
    glyphQt::TGlyphSource h = source(false), v = source(true);
    SGlyphBitmap gh, gv;
    // あ comes turned a quarter counter-clockwise...
    ASSERT_TRUE(h.glyph(U'あ', gh));
    ASSERT_TRUE(v.glyph(U'あ', gv));
    ASSERT_EQ(gv.bbW, gh.bbH);
    ASSERT_EQ(gv.bbH, gh.bbW);
    const std::vector<uint8_t> a = ink(gh), b = ink(gv);
    for (uint32_t i = 0; i < gv.bbH; ++i)
        for (uint32_t j = 0; j < gv.bbW; ++j) ASSERT_EQ(b[i * gv.bbW + j], a[j * gh.bbW + (gh.bbW - 1 - i)]);
    EXPECT_EQ(gv.cellIncX, 24);
    EXPECT_EQ(std::u16string(v.logFont().lfFaceName), u"@Noto Sans CJK JP");
    // ...so that written down the column it stands as in a line.
    int hw = 0, hh = 0, vw = 0, vh = 0;
    const std::vector<uint8_t> lineInk = drawn(u"あ", false, hw, hh);
    const std::vector<uint8_t> columnInk = drawn(u"あ", true, vw, vh);
    EXPECT_EQ(vw, hw);
    EXPECT_EQ(vh, hh);
    EXPECT_EQ(columnInk, lineInk);
    // A Latin letter is handed out as in a line, and so lies on its side in the column.
    ASSERT_TRUE(h.glyph(U'A', gh));
    ASSERT_TRUE(v.glyph(U'A', gv));
    EXPECT_EQ(ink(gv), ink(gh));
    const std::vector<uint8_t> side = drawn(u"A", true, vw, vh);
    const std::vector<uint8_t> flat = drawn(u"A", false, hw, hh);
    EXPECT_EQ(vw, hh);
    EXPECT_EQ(vh, hw);
    // Turned clockwise: column c of the upright letter read bottom up is row c.
    for (int r = 0; r < vh; ++r)
        for (int c = 0; c < vw; ++c) ASSERT_EQ(side[size_t(r * vw + c)], flat[size_t((hh - 1 - c) * hw + r)]);
}

}  // namespace
