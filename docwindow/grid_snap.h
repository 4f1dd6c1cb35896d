// Snapping to the paper's grid and the highlight of the grid lines nearest the
// pointer. The formulas are plain functions of canvas positions so that they
// can be checked as a table; the window functions apply them with the
// window's zoom, thinning counts and switches.
//
// A caught line is kept with its own flag, so that the lines at coordinate 0
// (the canvas's left and top edges) are caught like any other.
#pragma once

#include <cstdint>

#include "raster/geometry.h"

class QPainter;
class TDrawWindow;

// The grid lines a position caught: per axis whether one was caught and its
// canvas coordinate.
struct SGridCatch {
    bool hasX = false, hasY = false;
    int32_t x = 0, y = 0;
};

namespace gridSnap {

// The lines caught near canvas position c for cells g, each axis thinned to
// every k-th line (k 0 or 1: every line). forTool: the tools that snap to
// crossings (both axes within a quarter cell), else only the nearer axis.
SGridCatch nearGrid(TPoint c, sSize g, int32_t kx, int32_t ky, bool forTool);
// spos moved onto what was caught: the crossing for a tool that caught both
// axes, else the one caught axis.
TPoint posNearGrid(const SGridCatch& caught, TPoint spos, bool forTool);
// The nearest line indices for the highlight: ((pos + g div 2) div g) per
// axis; with thinning, an index between drawn lines keeps oldX / oldY.
// gridX: the x line is the nearer one. False when both equal old.
bool scaleNearGrid(TPoint pos, sSize g, int32_t kx, int32_t ky, int32_t oldX, int32_t oldY, int32_t& zx,
                   int32_t& zy, bool& gridX, bool& gridY);
// p1 moved so that both sides of the box p0..p1 are equal, the longer side
// winning and each direction keeping its sign.
void squareConstrain(const TPoint& p0, TPoint& p1);

// ---- the window's switches ----
bool canSnap(const TDrawWindow& w);
bool canSnapWithBrush(const TDrawWindow& w);
bool canSnapWithTool(const TDrawWindow& w);
// Snapping on or off; switching off takes the highlight away.
void changeSnap(TDrawWindow& w);
void resetGridColor(TDrawWindow& w);

// ---- the window's snapping ----
// The caught lines for a client position (FSnapX, FSnapY).
void getNearGrid(TDrawWindow& w, const TPoint& pos);
void getPosNearGrid(const TDrawWindow& w, TPoint& dpos, const TPoint& spos);
// The snap of a client position onto the lines caught last: canvas
// coordinates for the brush, client coordinates for the tools that snap to
// lines.
void setSnapPos(TDrawWindow& w, TPoint& dpos, const TPoint& srcpos);
// A freehand sample in canvas coordinates kept on the line its press
// caught: the caught axis takes the line, the other keeps its fraction.
void snapBrushSample(const TDrawWindow& w, float& x, float& y);
// The highlight follows the pointer (client position).
void drawNearGrid(TDrawWindow& w, const TPoint& pos);
// The highlighted lines over the view (the paint event).
void showNearGrid(TDrawWindow& w, QPainter& dc);

}  // namespace gridSnap
