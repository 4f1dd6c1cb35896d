// Anti-aliased drawing on 8-bit channels: supersampled discs, spans with
// 1/64-pixel coverage, filled polygons and thick lines.
//
// These are the dabs of the oldest brush engines, the legacy selections and
// the version-1.1 replay, so every coverage value is exact and must stay so:
// old event files rebuild their pixels through these routines.
//
// exDrawCircle8 writes through the exchangeable channel put
// (channel::setExPutProc); the zb11_ and zb61 routines write with
// TChannel::zb11_PixelPut. "Keep-larger" (ifAboveOnly) writes a value only
// where it exceeds the pixel (read with PixelGet) and then writes it at full
// strength. Coordinates may lie anywhere: pixels outside the channel are
// skipped, and a channel that is not enabled is left alone.
#pragma once

#include <cstdint>

#include "raster/channel.h"
#include "raster/geometry.h"

namespace channelDraw {

// Filled disc with 5 by 5 supersampling; nothing when r <= 0. color is the
// value and alpha (0..1) the opacity; a disc of r <= 3 supersamples every
// pixel of its square.
void exDrawCircle8(TChannel& ch, float mx, float my, float r, uint32_t color, float alpha, bool antialias,
                   bool ifAboveOnly);

// The version-1.1 disc (5 by 5 supersampling, optional fall-off towards the rim).
void zb11_DrawCircle(TChannel& ch, float mx, float my, float r, uint32_t color, float alpha, bool ifAboveOnly,
                     bool doSmooth);

// Stamps discs of radius r (value 255, anti-aliased) on a grid: rows from
// ofsY stepping pitY while below h, columns from ofsX stepping pitX while
// below w; w and h are first limited to 2 .. the channel's width and height.
// A pitch that is not positive stamps nothing (it would never end).
void drawPattern(TChannel& ch, float ofsX, float ofsY, float w, float h, float pitX, float pitY, float r);

// Span on row y from x1 to x2 with 1/64-pixel coverage at its ends. The
// pixels from trunc(x1 - 1) to trunc(x2 + 1) are all written (the outer ones
// usually with 0) unless keep-larger holds them back.
void zb61DrawAntiXLine(TChannel& ch, float x1, float x2, int32_t y, uint32_t color, float alpha, bool ifAboveOnly);
// The same in column x from y1 to y2.
void zb61DrawAntiYLine(TChannel& ch, float y1, float y2, int32_t x, uint32_t color, float alpha, bool ifAboveOnly);

// Fills the polygon p[0] .. p[num - 1] (the last point repeating the first)
// with 255, anti-aliased, keeping larger values. Consecutive repeated points
// are dropped first; fewer than 4 left draws nothing. Any number of points.
void DrawPolyRect(TChannel& ch, const TPoint* p, int32_t num);
// Closes p[0] .. p[num - 1] with p[0] and fills it. The caller's array is
// only read (it needs no spare room at p[num]).
void DrawPolygon(TChannel& ch, const TPoint* p, int32_t num);
// A line of width n as a filled quadrilateral. color has no effect: the fill
// always writes 255.
void DrawNLine(TChannel& ch, float x1, float y1, float x2, float y2, float n, uint32_t color);

}  // namespace channelDraw
