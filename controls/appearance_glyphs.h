// The pictures of the appearance manager's small glyphs, drawn in code from
// the system colours (controls/system_colors.h) into surfaces the caller has
// made at the glyph's size: position markers, tab pictures, round arrow and
// menu buttons, check boxes, visibility eyes and the list icons. Every glyph
// has straight alpha and is blended by the controls into their own surfaces.
#pragma once

#include <cstdint>

#include "raster/memory_graphic.h"

namespace Appearance {

// Sizes (width, height) of the position markers 0..7.
struct TGlyphSize {
    int32_t w, h;
};
extern const TGlyphSize kPosImageSizes[8];
constexpr int32_t kArrowKinds = 13;

// Marker index on an image of its size, cleared first.
void drawPosImage(TMemoryGraphic& img, int32_t index);
// Tab picture (18 x 18).
void drawTabPicture(TMemoryGraphic& img, TTabState state);
// A round button (diameter 11) at (x0, y0) with arrow mask kind on an image
// that is cleared first: the arrows (11 x 11, at (0, 0)) and the menu
// button (17 x 15, at (3, 2), kind 1).
void drawRoundButton(TMemoryGraphic& img, int32_t x0, int32_t y0, int32_t kind, TGlyphState state);
// Check boxes (11 x 11): kind 0 empty, 1 checked.
void drawCheckBox(TMemoryGraphic& img, int32_t kind, TGlyphState state);
// Visibility eyes (13 x 13): kind 0 closed, 1 open.
void drawEye(TMemoryGraphic& img, int32_t kind, TGlyphState state);
// Link icons (13 x 13): kind 0 an empty box, 1 the link symbol.
void drawLinkIcon(TMemoryGraphic& img, int32_t kind);
// The active-item icon (13 x 13) and the clipping icon (9 x 9).
void drawActiveIcon(TMemoryGraphic& img);
void drawClippingIcon(TMemoryGraphic& img);

}  // namespace Appearance
