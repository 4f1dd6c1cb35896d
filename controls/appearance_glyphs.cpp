/*
 * Draws the appearance manager's glyphs, from text tables, into surfaces the caller has already
 * sized. Palette pictures hold one digit a pixel, and each digit 1..6 names a system colour
 * written opaque over a transparent clear. Coverage masks hold two hexadecimal digits a pixel,
 * each the amount by which a symbol colour is blended over what is already drawn. Buttons, boxes
 * and icons first lay down a background (a disc or a framed square), then blend a mask in a colour
 * chosen by the glyph state. Every colour comes from the system-colour globals, so those must be
 * read before anything here runs.
 */
#include "controls/appearance_glyphs.h"

#include <cstring>

#include "controls/system_colors.h"

namespace Appearance {

// Indexed by marker. Entry 0 is the ring drawn with circles. Every other entry must match the row
// count and row length of the same marker in kMarkerRows, because drawPosImage reads exactly w x h
// digits from it: marker 3 has 7 rows of 9 digits and marker 7 has 7 rows of 10.
const TGlyphSize kPosImageSizes[8] = {{11, 11}, {9, 9}, {9, 9}, {9, 7}, {9, 9}, {9, 9}, {9, 9}, {10, 7}};

namespace {

// ---- palette pictures: one digit a pixel, rows from the top ----

const char* const kMarkerRows[8][9] = {
    {},
    {"000010000", "000161000", "001643100", "016444310", "164444431", "164444431", "164444431", "143333331",
     "111111111"},
    {"000010000", "000161000", "001643100", "016444310", "164444431", "164444431", "164444431", "143333331",
     "111111111"},
    {"000010000", "000161000", "001643100", "016444310", "164444431", "143333331", "111111111"},
    {"000010000", "000141000", "001432100", "014323210", "143232321", "142323221", "143232321", "132222221",
     "111111111"},
    {"000010000", "000161000", "001633100", "016343310", "163434331", "164343431", "163434331", "133333331",
     "111111111"},
    {"000010000", "000161000", "001665100", "016656510", "166565631", "165656531", "166565631", "153333331",
     "111111111"},
    {"1111111111", "1666666641", "1644444431", "1644444431", "1644444431", "1433333331", "1111111111"},
};

// Palette index 1..6 as a colour.
TColor32 paletteColour(int32_t index)
{
    // Digit 0 never reaches here because putIndex drops it, so the default case serves digit 6 and
    // any other value.
    switch (index) {
    case 1: return clWindowFrame32;
    case 2: return cl3DDkShadow32;
    case 3: return clBtnShadow32;
    case 4: return clBtnFace32;
    case 5: return cl3DLight32;
    default: return clBtnHighlight32;
    }
}

// One palette pixel: index 0 leaves it, others write the whole pixel opaque.
void putIndex(TMemoryGraphic& img, int32_t x, int32_t y, int32_t index)
{
    if (index > 0) setPixel32(img, x, y, withAlpha32(paletteColour(index), 255));
}

// ---- coverage masks: two hexadecimal digits a pixel, rows from the top ----

const char* const kArrowMasks[kArrowKinds][7] = {
    {"00000000000000", "00000080000000", "000080FF800000", "0080FFFFFF8000", "80FFFFFFFFFF80", "00000000000000",
     "00000000000000"},
    {"00000000000000", "00000000000000", "80FFFFFFFFFF80", "0080FFFFFF8000", "000080FF800000", "00000080000000",
     "00000000000000"},
    {"00000000800000", "00000080FF0000", "000080FFFF0000", "0080FFFFFF0000", "000080FFFF0000", "00000080FF0000",
     "00000000800000"},
    {"00008000000000", "0000FF80000000", "0000FFFF800000", "0000FFFFFF8000", "0000FFFF800000", "0000FF80000000",
     "00008000000000"},
    {"00000080000000", "000080FF800000", "0080FFFFFF8000", "20404040404020", "0080FFFFFF8000", "000080FF800000",
     "00000080000000"},
    {"00000020000000", "00008040800000", "0080FF40FF8000", "80FFFF40FFFF80", "0080FF40FF8000", "00008040800000",
     "00000020000000"},
    {"00200000002000", "20FF550055FF20", "0055FF80FF5500", "000080FF800000", "0055FF80FF5500", "20FF550055FF20",
     "00200000002000"},
    {"00000000000000", "00000000000000", "0000000055CC55", "00000000CCFFCC", "0000000055CC55", "00000000000000",
     "00000000000000"},
    {"00000000000000", "00000000000000", "00000000000000", "00000000000000", "000055CC550000", "0000CCFFCC0000",
     "000055CC550000"},
    {"00000000000000", "00000000000000", "55CC5500000000", "CCFFCC00000000", "55CC5500000000", "00000000000000",
     "00000000000000"},
    {"000055CC550000", "0000CCFFCC0000", "000055CC550000", "00000000000000", "00000000000000", "00000000000000",
     "00000000000000"},
    {"00000000000000", "000000FF000000", "000000FF000000", "00FFFFFFFFFF00", "000000FF000000", "000000FF000000",
     "00000000000000"},
    {"00000000000000", "00000000000000", "00000000000000", "00FFFFFFFFFF00", "00000000000000", "00000000000000",
     "00000000000000"},
};

const char* const kCheckMask[7] = {"00000000000080", "000000000080FF", "8000000080FF80", "FF800080FF8000",
                                   "80FF80FF800000", "0080FF80000000", "00008000000000"};
const char* const kEyeMasks[2][7] = {
    {"000000000000000000", "000000000000000000", "0033333300003399FF", "33CCFFCC99CCFFFF33", "CC996680FFA0CC6600",
     "000000000000000000", "000000000000000000"},
    {"000000336666330000", "0066CCFFFFFFFFCC00", "33CCFF33CCFFFFFF99", "99CCFFCCFFFFFF99CC", "CC00CCFFFFFFCC0099",
     "330099CCFFCC663300", "00006699FFCC993300"},
};
const char* const kLinkMask[12] = {"000033559955330000", "003355000000775500", "003300559955335500",
                                   "003300FF00FF335500", "00FF5500000055FF00", "0033CC770099FF5500",
                                   "0033CC770099FF5500", "0033CC770099FF5500", "0033CC770099FF5500",
                                   "0033CC770099FF5500", "0033CC770099FF5500", "000033CCCCCC330000"};
const char* const kPenMask[12] = {"000000000000000000006655", "000000000000000000665500", "000000000000000066550000",
                                  "000000000000006655000000", "000000000000660070000000", "000000000066007000000000",
                                  "0000005577C0700000000000", "000022300000000000000000", "000066550000FF0000000000",
                                  "004470C0FFFF000000000000", "00B6FFFFC000000000000000", "B6FFB6000000000000000000"};
const char* const kClippingMask[9] = {"000000000000000000", "000000CCCCCCCCCC00", "000000CC2222220000",
                                      "000000CC2200000000", "000000CC2200000000", "CCCCCCCCCCCCCC0000",
                                      "00CCAAAAEECC220000", "0000CCAADD22000000", "000000CC3300000000"};

// Reads only '0'..'9' and upper-case 'A'..'F', so every mask must be written in upper case.
int32_t hexDigit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// A mask byte m > 0 moves the colour channels towards colour by m / 255;
// alpha stays.
void applyMask(TMemoryGraphic& img, int32_t x0, int32_t y0, const char* const* rows, int32_t h, TColor32 colour)
{
    // A row's pixel width is half its string length, so rows need not share a width. The two
    // digits of a pixel make m: "80" gives 8 x 16 + 0 = 128, moving the colour about half way, and
    // "FF" gives 255.
    for (int32_t y = 0; y < h; ++y) {
        const int32_t w = int32_t(std::strlen(rows[y]) / 2);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t m = hexDigit(rows[y][2 * x]) * 16 + hexDigit(rows[y][2 * x + 1]);
            if (m > 0)
                img.FillRectangle(TRectL{x0 + x, y0 + y, x0 + x + 1, y0 + y + 1}, withAlpha32(colour, uint8_t(m)),
                                  blendLinear, blendKeep);
        }
    }
}

// ---- state colours ----

TColor32 ringColour(TGlyphState s) { return s == gsActive ? clHighlight32 : clBtnShadow32; }
// The active state switches to highlight colours in all four helpers. Only checkFaceColour and
// symbolColour also set the disabled state apart, so rings and button faces look the same in the
// normal and disabled states.
TColor32 buttonFaceColour(TGlyphState s) { return s == gsActive ? clHighlightText32 : clBtnFace32; }
TColor32 checkFaceColour(TGlyphState s)
{
    return s == gsActive ? clHighlightText32 : s == gsDisabled ? clBtnFace32 : clWindow32;
}
TColor32 symbolColour(TGlyphState s)
{
    return s == gsActive ? clHighlight32 : s == gsDisabled ? clGrayText32 : clWindowText32;
}

// A square glyph: cleared opaque to clear, a one-pixel outline in the two
// frame colours, the interior in face.
void drawSquare(TMemoryGraphic& img, TColor32 clear, TColor32 topLeft, TColor32 bottomRight, TColor32 face)
{
    // Clearing with alpha 255 makes the whole square opaque. The interior fill then blends only
    // the colour and keeps that alpha.
    img.FColor = withAlpha32(clear, 255);
    img.Clear();
    img.DrawRectangle(TRectL{0, 0, img.FWidth, img.FHeight}, 1, topLeft, bottomRight, blendCopy, blendLinear);
    img.FillRectangle(TRectL{1, 1, img.FWidth - 1, img.FHeight - 1}, face, blendLinear, blendKeep);
}

}  // namespace

void drawPosImage(TMemoryGraphic& img, int32_t index)
{
    // Cleared to transparent first, so digit-0 pixels and the space around the ring stay
    // see-through whatever the surface held before; an index outside 0..7 leaves the surface like
    // that.
    img.FColor = clTransparent32;
    img.Clear();
    if (index == 0) {
        // Only the alpha of a dark ring, then a white ring inside it.
        img.DrawCircle(TPoint{0, 0}, 11, 4, clBlack32, blendKeep, blendLinear);
        img.DrawCircle(TPoint{1, 1}, 9, 2, clWhite32, blendLinear, blendKeep);
        return;
    }
    if (index < 1 || index > 7) return;
    // The loop bounds come from kPosImageSizes, not from the strings, and each digit character
    // minus '0' is its palette index.
    for (int32_t y = 0; y < kPosImageSizes[index].h; ++y)
        for (int32_t x = 0; x < kPosImageSizes[index].w; ++x) putIndex(img, x, y, kMarkerRows[index][y][x] - '0');
}

void drawTabPicture(TMemoryGraphic& img, TTabState state)
{
    img.FColor = clTransparent32;
    img.Clear();
    // The outline narrows by one pixel a side every two rows up to the top.
    auto outlineRow = [&](int32_t row, int32_t y) {
        // k grows by one every two rows: row 0 gives 0, rows 1 and 2 give 1, and so on up to row
        // 15, which gives 8. The interior runs from 9 - k to 8 + k, between frame pixels at 8 - k
        // and 9 + k. Row 0 is therefore just the two frame pixels at x 8 and 9, and row 15 spans x
        // 0..17.
        const int32_t k = (row + 1) / 2;
        for (int32_t x = 8 - k + 1; x < 9 + k; ++x) putIndex(img, x, y, 4);
        putIndex(img, 8 - k, y, 1);
        putIndex(img, 9 + k, y, 1);
        // Row 0 has no pixels inside its frame, hence the k > 0 test.
        if (state == tsActive && k > 0) {
            putIndex(img, 8 - k + 1, y, 6);
            putIndex(img, 9 + k - 1, y, 3);
        }
    };
    for (int32_t y = 0; y < 16; ++y) outlineRow(y, y);
    // The active picture repeats the widest row at 16 and ends with a face-coloured row 17
    // (highlight only at x 0), so no frame line closes it. The inactive picture closes with a
    // full-width frame row and a highlight row below it.
    if (state == tsActive) {
        outlineRow(15, 16);
        for (int32_t x = 0; x < 18; ++x) putIndex(img, x, 17, x == 0 ? 6 : 4);
    } else {
        for (int32_t x = 0; x < 18; ++x) {
            putIndex(img, x, 16, 1);
            putIndex(img, x, 17, 6);
        }
    }
}

void drawRoundButton(TMemoryGraphic& img, int32_t x0, int32_t y0, int32_t kind, TGlyphState state)
{
    const TColor32 ring = ringColour(state);
    // Clearing to the ring colour at alpha 0 means pixels that the disc's edge only partly covers
    // already carry the ring colour in their colour channels.
    img.FColor = withAlpha32(ring, 0);
    img.Clear();
    // A disc whose soft edge is in the alpha only, then the face inside a
    // one-pixel ring, then the symbol.
    img.FillCircle(TPoint{x0, y0}, 11, ring, blendCopy, blendLinear);
    img.FillCircle(TPoint{x0 + 1, y0 + 1}, 9, buttonFaceColour(state), blendLinear, blendKeep);
    // The 7 x 7 masks sit 2 pixels in from the disc's corner, centring them in the 11-pixel disc
    // (2 + 7 + 2 = 11). A kind outside 0..12 draws the disc alone.
    if (kind >= 0 && kind < kArrowKinds) applyMask(img, x0 + 2, y0 + 2, kArrowMasks[kind], 7, symbolColour(state));
}

void drawCheckBox(TMemoryGraphic& img, int32_t kind, TGlyphState state)
{
    const TColor32 frame = ringColour(state);
    // The frame colour is also the clear colour, and any kind other than 1 leaves the box empty.
    drawSquare(img, frame, frame, frame, checkFaceColour(state));
    if (kind == 1) applyMask(img, 2, 2, kCheckMask, 7, symbolColour(state));
}

void drawEye(TMemoryGraphic& img, int32_t kind, TGlyphState state)
{
    const TColor32 face = buttonFaceColour(state);
    const bool active = state == gsActive;
    // The face colour serves as both the clear and the interior colour. When active, both frame
    // sides use highlight; otherwise the frame is shadow above-left and highlight below-right. Any
    // kind other than 1 picks the closed mask.
    drawSquare(img, face, active ? clHighlight32 : clBtnShadow32, active ? clHighlight32 : clBtnHighlight32, face);
    applyMask(img, 2, 3, kEyeMasks[kind == 1 ? 1 : 0], 7, symbolColour(state));
}

void drawLinkIcon(TMemoryGraphic& img, int32_t kind)
{
    drawSquare(img, clBtnFace32, clBtnShadow32, clBtnHighlight32, clBtnFace32);
    // The 9 x 12 link mask at (2, 0) covers rows 0..11 of the 13 x 13 icon. Kind 0 leaves just the
    // framed square.
    if (kind == 1) applyMask(img, 2, 0, kLinkMask, 12, clWindowText32);
}

void drawActiveIcon(TMemoryGraphic& img)
{
    drawSquare(img, clBtnFace32, clBtnShadow32, clBtnHighlight32, clBtnFace32);
    // The 12 x 12 pen mask starts at the corner, so it blends over the top and left frame lines.
    applyMask(img, 0, 0, kPenMask, 12, clWindowText32);
}

void drawClippingIcon(TMemoryGraphic& img)
{
    // This icon has no frame: it is an opaque button-face square that the 9 x 9 mask fills
    // completely.
    img.FColor = withAlpha32(clBtnFace32, 255);
    img.Clear();
    applyMask(img, 0, 0, kClippingMask, 9, clWindowText32);
}

}  // namespace Appearance
