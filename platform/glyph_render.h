// Glyph rendering for the text tool: a text, a font's glyphs, a start
// position, letter and line spacing become 8-bit coverage in a channel.
// Glyph bitmaps come in 65 grey levels (0..64, mapped to 0..255), rows top
// to bottom, each row padded to a multiple of four bytes. Horizontal text
// runs along the baseline; vertical text takes its glyphs as a vertical
// face draws them (turned a quarter counter-clockwise) and turns them back
// a quarter clockwise, columns running right to left. Bold is made by
// widening each glyph by one pixel. Overlapping glyphs add up towards 255.
// The glyphs themselves come from a source the platform layer implements.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/geometry.h"
#include "recording/status_records.h"

class TChannel;

namespace fontUty {

// One glyph as a system hands it out: black-box size, origin (y measured up
// from the baseline), cell increments and the bitmap (pitch x bbH bytes,
// already mapped to 0..255; empty for a blank such as a space).
struct SGlyphBitmap {
    uint32_t bbW = 0, bbH = 0;
    int32_t originX = 0, originY = 0;
    int16_t cellIncX = 0, cellIncY = 0;
    std::vector<uint8_t> bits;
};

struct STextMetrics {
    int32_t height = 0;           // ascent + descent
    int32_t externalLeading = 0;  // the font's extra line gap
};

// The glyphs of one font.
class IGlyphSource {
public:
    virtual ~IGlyphSource() = default;
    // False when the font has no outline metrics.
    virtual bool textMetrics(STextMetrics& tm) = 0;
    // False when the character has no glyph.
    virtual bool glyph(char32_t code, SGlyphBitmap& g) = 0;
    // The logical description the text event records.
    virtual SLogFontW logFont() const = 0;
    virtual bool isBold() const = 0;
    // A vertical face: glyphs come turned and are placed down the column.
    virtual bool isVertical() const = 0;
};

// The grey-level table: level i (0..64) is i * 255 >> 6.
const std::array<uint8_t, 65>& greyLevels();
// An 8-bit coverage reduced to the nearest of the 65 levels, then mapped.
uint8_t quantiseCoverage(uint8_t a);
// The padded row length of a glyph bitmap.
inline uint32_t glyphPitch(uint32_t w) { return (w + 3) & ~3u; }

// The bitmap one column wider (rows pitch + 1, unpadded), each pixel the
// larger of itself and its left neighbour.
bool emboldenGlyph(sSize& size, std::vector<uint8_t>& bits);
// Writes a size.x by size.y bitmap at pos, clipped, each byte moving the
// channel towards 255 by its value; box receives what was written. False
// when nothing of it lies in the channel.
bool drawGlyphImage(TChannel& ch, TPoint pos, sSize size, const uint8_t* bits, sBox& box);
// The same turned a quarter clockwise: the destination is size.y wide and
// size.x tall; pixel (x0 + c, y0 + r) takes bitmap column r, row
// size.y - 1 - c.
bool drawGlyphImageVert(TChannel& ch, TPoint pos, sSize size, const uint8_t* bits, sBox& box);

struct SGlyphTextParam {
    const char16_t* text = nullptr;  // ends with 0; advanced while consumed
    TChannel* channel = nullptr;
    int32_t x = 0, y = 0;
    int32_t spacing = 0, leading = 0;
    SLogFontW logFont{};
    sBox box{};
};

// The run: clears the channel and draws the text; answers the count of
// glyphs drawn, or -1 when the font has no metrics.
int32_t drawGlyphText(SGlyphTextParam& p, IGlyphSource& font);

// The display name's string number of a charset (その他 for unnamed ones).
int charsetNameId(int charset);

}  // namespace fontUty
