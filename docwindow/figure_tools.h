// The figure tools of the document window: lines, polylines, curves,
// rectangles, ellipses and polygons drawn with the brush (input set 6), the
// fill shapes (set 7) and the selection shapes (set 8). The three share one
// input engine: a point list in client positions, a dotted outline while
// the figure is entered, the constraint key, Esc and Space, the right
// button taking back the last point, and the double click that applies a
// clicked figure.
#pragma once

#include <cstdint>
#include <vector>

#include "brush/mode_def.h"
#include "docwindow/event_procs.h"
#include "raster/geometry.h"

// A figure under way (one per window).
struct SFigureInput {
    std::vector<TPoint> posList;  // client positions; index posNum is the rubber point
    int32_t posNum = 0;
    TPoint curvePos0{}, curvePos1{};  // the curve's start and end
    bool bIsCurveMode = false;        // the curve waits for its control point
    sFPos tmpFPos{}, tmpFPos2{};      // start and current end in canvas coordinates
    sFPos anchorCanvas{}, anchorView{};  // a canvas point and where the points' view shows it
    float rotSin = 0, rotCos = 1;
};

namespace figureTools {

// The input record of set 6, 7 or 8 (nullptr for another set).
PSEventProcs eventProcsOfSet(uint8_t set);
SFigureInput& state(TDrawWindow* w);

// Angle snapping of a line end in canvas coordinates: to the nearest 15°
// step, keeping the length.
sFPos snapAngle(const sFPos& p0, const sFPos& p1);
// A line's end p1 from p0 (client positions) snapped to the nearest 15°
// step while the constraint key is held (Shift; Ctrl with the older
// shortcuts); p1 itself otherwise.
TPoint correctLinePos(TDrawWindow* w, const TPoint& p0, const TPoint& p1);
// The corners of the rectangle from c0 to c2 (canvas pixels), squared on the
// larger side when square is set.
void boxCorners(const TPoint& c0, const TPoint& c2, bool square, TPoint out[4]);
// The square constraint: p1 moved so that |dx| = |dy| (the larger), signs kept.
sFPos squareConstraint(const sFPos& p0, const sFPos& p1);
// The quadratic curve from end (t = 0) to start (t = 1) bending toward ctrl,
// flattened to a quarter pixel.
std::vector<sFPos> curvePoints(const sFPos& start, const sFPos& ctrl, const sFPos& end);

// The selection tools' cursor over pos with the keys held: the combination
// the keys ask for, or the drag cursor over selected pixels (screen cursor
// 5..9, 34..37); -1 to leave the cursor (a lent tool shows its own).
int selectCursorIndex(TDrawWindow* w, const TPoint& pos);

// Draws the entered figure with the current brush; true when one was drawn.
bool eventDrawExecute(TDrawWindow* w, const TPoint* p0, const TPoint* p1, eDRAWMODE dm);

}  // namespace figureTools
