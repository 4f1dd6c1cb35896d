/*
 * Turns text into 8-bit coverage in a channel. drawGlyphText walks the UTF-16 text and asks the
 * glyph source for each character's bitmap. It widens the bitmap for bold, then writes it through
 * drawGlyphImage, or drawGlyphImageVert for a vertical face. Both writers clip to the channel and
 * blend each byte towards 255. The union of everything drawn ends in the parameter's box.
 */
#include "platform/glyph_render.h"

#include <algorithm>

#include "raster/channel.h"
#include "raster/ex_utils.h"
#include "raster/std_paint.h"
#include "resources/string_ids.h"

namespace fontUty {

const std::array<uint8_t, 65>& greyLevels()
{
    static const std::array<uint8_t, 65> table = [] {
        std::array<uint8_t, 65> t{};
        // Level i maps to i * 255 >> 6, so 0 gives 0, 32 gives 127, and 64 gives 16320 >> 6 = 255.
        for (int i = 0; i <= 64; ++i) t[size_t(i)] = uint8_t(i * 255 >> 6);
        return t;
    }();
    return table;
}

// Rounds to the nearest of the 65 levels: a coverage of 128 gives (8192 + 127) / 255 = 32, which
// maps to 127.
uint8_t quantiseCoverage(uint8_t a) { return greyLevels()[(uint32_t(a) * 64 + 127) / 255]; }

bool emboldenGlyph(sSize& size, std::vector<uint8_t>& bits)
{
    if (size.x <= 0 || size.y <= 0 || bits.size() < size_t(size.x) * size_t(size.y)) return false;
    // The output row is one byte wider and unpadded, so a pixel at a row's right end spreads into
    // the new last column.
    const int32_t w = size.x + 1;
    std::vector<uint8_t> out(size_t(w) * size_t(size.y), 0);
    for (int32_t r = 0; r < size.y; ++r) {
        const uint8_t* src = bits.data() + size_t(r) * size_t(size.x);
        uint8_t* dst = out.data() + size_t(r) * size_t(w);
        std::copy(src, src + size.x, dst);
        // Each pixel becomes the larger of itself and its left neighbour's source value: the row
        // 0, 200, 0 becomes 0, 200, 200, 0.
        for (int32_t x = 0; x < size.x; ++x) dst[x + 1] = std::max(dst[x + 1], src[x]);
    }
    bits.swap(out);
    size.x = w;
    return true;
}

namespace {

// The part of a w x h box at pos inside the channel.
bool clipToChannel(const TChannel& ch, TPoint pos, int32_t w, int32_t h, sBox& out)
{
    // 64-bit bounds keep pos plus the width from overflowing. A 10-wide box at x = -4 keeps
    // channel columns 0..5, so w is 6.
    const int64_t x0 = std::max<int64_t>(pos.x, 0), y0 = std::max<int64_t>(pos.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(pos.x) + w, ch.m_dwWidth);
    const int64_t y1 = std::min<int64_t>(int64_t(pos.y) + h, ch.m_dwHeight);
    if (x0 >= x1 || y0 >= y1) return false;
    out = sBox{.x = int32_t(x0), .y = int32_t(y0), .w = int32_t(x1 - x0), .h = int32_t(y1 - y0)};
    return true;
}

void unite(sBox& into, const sBox& b, bool first)
{
    if (first) {
        into = b;
        return;
    }
    exUtils::unionBox(into, b);
}

}  // namespace

bool drawGlyphImage(TChannel& ch, TPoint pos, sSize size, const uint8_t* bits, sBox& box)
{
    if (!bits || !clipToChannel(ch, pos, size.x, size.y, box)) return false;
    for (int32_t y = box.y; y < box.y + box.h; ++y) {
        const uint8_t* src = bits + size_t(y - pos.y) * size_t(size.x) + size_t(box.x - pos.x);
        uint8_t* dst = ch.seek(box.x, y);
        for (int32_t x = 0; x < box.w; ++x) stdPaint::lerpBytePut(dst + x, 255, src[x]);
    }
    return true;
}

bool drawGlyphImageVert(TChannel& ch, TPoint pos, sSize size, const uint8_t* bits, sBox& box)
{
    // Width and height are swapped for clipping, because the turned bitmap is size.y wide and
    // size.x tall.
    if (!bits || !clipToChannel(ch, pos, size.y, size.x, box)) return false;
    for (int32_t y = box.y; y < box.y + box.h; ++y) {
        const int32_t r = y - pos.y;  // bitmap column
        uint8_t* dst = ch.seek(box.x, y);
        for (int32_t x = 0; x < box.w; ++x) {
            const int32_t c = box.x + x - pos.x;
            // Destination column c reads source row size.y - 1 - c: with size.y = 3, column 0
            // takes row 2, which gives the clockwise quarter turn.
            stdPaint::lerpBytePut(dst + x, 255, bits[size_t(size.y - 1 - c) * size_t(size.x) + size_t(r)]);
        }
    }
    return true;
}

int32_t drawGlyphText(SGlyphTextParam& p, IGlyphSource& font)
{
    STextMetrics tm;
    if (!p.channel || !font.textMetrics(tm)) return -1;
    p.logFont = font.logFont();
    const bool vert = font.isVertical(), bold = font.isBold();
    const int32_t lineStep = tm.height + tm.externalLeading + p.leading;
    TPoint line{p.x, p.y}, pen = line;
    // The channel is cleared first, so it ends up holding only this text. The box is reset, and
    // the first drawn glyph's box replaces it before any union.
    p.channel->PixelFill(0);
    p.box = sBox{};
    int32_t count = 0;
    // A reference to p.text, so on return p.text points at the terminating zero.
    const char16_t*& s = p.text;
    while (s && *s) {
        char32_t code = *s++;
        // A carriage return starts a new line: down by lineStep for horizontal text, or one column
        // left for vertical text. A line feed right after it is consumed with it.
        if (code == 13) {
            if (vert)
                line.x -= lineStep;
            else
                line.y += lineStep;
            pen = line;
            if (*s == 10) ++s;
            continue;
        }
        // A surrogate pair is one character.
        if (code >= 0xD800 && code < 0xDC00 && *s >= 0xDC00 && *s < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + char32_t(*s++ - 0xDC00);
        SGlyphBitmap g;
        // A character the font cannot give is skipped without moving the pen.
        if (!font.glyph(code, g)) continue;
        int32_t extra = 0;
        if (!g.bits.empty() && g.bbW > 0 && g.bbH > 0) {
            sSize size{int32_t(glyphPitch(g.bbW)), int32_t(g.bbH)};
            if (g.bits.size() >= size_t(size.x) * size_t(size.y)) {
                // Bold adds one to the advance only when emboldening succeeded, matching the
                // column it added.
                if (bold) extra = emboldenGlyph(size, g.bits) ? 1 : 0;
                sBox b{};
                bool drawn;
                if (vert) {
                    const TPoint at{pen.x + g.originY - int32_t(g.bbH), pen.y + g.originX};
                    drawn = drawGlyphImageVert(*p.channel, at, size, g.bits.data(), b);
                } else {
                    const TPoint at{pen.x + g.originX, pen.y - g.originY};
                    drawn = drawGlyphImage(*p.channel, at, size, g.bits.data(), b);
                }
                if (drawn) unite(p.box, b, count++ == 0);
            }
        }
        // In a vertical column the horizontal cell increment moves the pen down and the vertical
        // increment moves it right. Increments of zero or less are ignored.
        if (vert) {
            if (g.cellIncX > 0) pen.y += g.cellIncX + p.spacing + extra;
            if (g.cellIncY > 0) pen.x += g.cellIncY + p.leading;
        } else {
            if (g.cellIncX > 0) pen.x += g.cellIncX + p.spacing + extra;
            if (g.cellIncY > 0) pen.y += g.cellIncY + p.leading;
        }
    }
    return count;
}

// Any charset number not listed gets the string id for unnamed charsets.
int charsetNameId(int charset)
{
    switch (charset) {
    case 0: return zbStr::S_CHARSET_ANSI;
    case 2: return zbStr::S_CHARSET_SYMBOL;
    case 77: return zbStr::S_CHARSET_MAC;
    case 128: return zbStr::S_CHARSET_SHIFTJIS;
    case 129: return zbStr::S_CHARSET_HANGEUL;
    case 130: return zbStr::S_CHARSET_JOHAB;
    case 134: return zbStr::S_CHARSET_GB2312;
    case 136: return zbStr::S_CHARSET_BIG5;
    case 161: return zbStr::S_CHARSET_GREEK;
    case 162: return zbStr::S_CHARSET_TURKISH;
    case 163: return zbStr::S_CHARSET_VIETNAMESE;
    case 177: return zbStr::S_CHARSET_HEBREW;
    case 178: return zbStr::S_CHARSET_ARABIC;
    case 186: return zbStr::S_CHARSET_BALTIC;
    case 204: return zbStr::S_CHARSET_RUSSIAN;
    case 222: return zbStr::S_CHARSET_THAI;
    case 238: return zbStr::S_CHARSET_EASTEUROPE;
    case 255: return zbStr::S_CHARSET_OEM;
    default: return zbStr::S_CHARSET_OTHER;
    }
}

}  // namespace fontUty
