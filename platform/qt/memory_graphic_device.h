// The device operations of a TMemoryGraphic on Qt: showing it on a widget
// in the paint event and drawing text into it.
//
// A widget's pixels cannot be read back, so the blended Draw composes the
// surface over what the paint event has already painted: onto an image
// (a back buffer) it blends exactly through the surface's own blend
// callbacks; onto a widget it draws with source-over, which is what every
// caller's blendLinear / blendKeep pair means there.
//
// Text format flags are the DT_ values of ttcPainter; DT_CALCRECT measures.
#pragma once

#include <cstdint>

#include <QString>

#include "raster/geometry.h"
#include "raster/memory_graphic.h"

class QFont;
class QImage;
class QPainter;

namespace memoryGraphicDevice {

// The surface's pixels as an image (Format_ARGB32, no copy); null when the
// surface is not prepared. Valid until the surface is resized or freed.
QImage imageOf(const TMemoryGraphic& g);

// The w x h block at (sx, sy) copied to (dx, dy) of the painter's device,
// colour bytes only (a window shows no alpha). False when the surface is not
// prepared or nothing of the block lies in it.
bool Draw(const TMemoryGraphic& g, QPainter& dc, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx,
          int32_t sy);
// The block composed over what the device shows at (dx, dy).
bool Draw(const TMemoryGraphic& g, QPainter& dc, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx,
          int32_t sy, Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);

// Text in color (its alpha plays no part) inside rect; every pixel of the
// rectangle ends opaque, its colour kept. With DT_CALCRECT nothing is drawn
// and rect becomes the measured box at its top-left corner. False without
// pixels or when nothing was measured.
bool DrawText(TMemoryGraphic& g, const QString& str, TRectL& rect, const QFont& font, TColor32 color,
              uint32_t format);

}  // namespace memoryGraphicDevice
