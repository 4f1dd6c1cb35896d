/*
 * Snaps canvas positions to the paper's grid and highlights the grid lines nearest the pointer.
 * The plain functions work on canvas positions: axisCatch tests one axis against its cell, or its
 * thinned span of cells, and nearGrid combines both axes into an SGridCatch that posNearGrid
 * applies. The window functions convert client positions to canvas positions and store the catch
 * in the window's FSnap through getNearGrid; setSnapPos, getPosNearGrid and snapBrushSample then
 * read that stored catch. drawNearGrid keeps the highlighted line indices in FOldGridX/FOldGridY
 * with the FGridHiX/FGridHiY flags, and showNearGrid paints from them.
 */
#include "docwindow/grid_snap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <QPainter>
#include <QPen>

#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"

namespace gridSnap {

namespace {

// Floor division: positions left of or above the canvas fall into the cell
// below them, as on the canvas.
int32_t floorDiv(int32_t a, int32_t b)
{
    const int32_t q = a / b;
    // The quotient is stepped down when there is a remainder and the signs differ: floorDiv(-3, 8)
    // gives 0 - 1 = -1, so -3 lies in the cell from -8 to -1.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

struct SAxisCatch {
    bool caught = false;
    int32_t line = 0;
    int32_t dist = std::numeric_limits<int32_t>::max();  // not caught: never the nearer
};

// c is the position on one axis, g the cell size and k the thinning count, as for nearGrid.
SAxisCatch axisCatch(int32_t c, int32_t g, int32_t k)
{
    SAxisCatch r;
    // A cell size below 1 catches nothing, which also keeps floorDiv from dividing by zero.
    if (g < 1) return r;
    const int32_t half = g / 2;
    int32_t lower = g * floorDiv(c, g);
    int32_t upper = lower + g;
    if (k > 1) {
        const int32_t gk = g * k;
        // With thinning, the bounds widen to the span of k cells that holds lower.
        lower = gk * floorDiv(lower, gk);
        upper = lower + gk;
    }
    // Escaping the catch needs a distance of at least half of one cell from both bounds, even when
    // thinned: with g = 10 only c = 15 escapes, while with k = 2 (span 20) every c from 5 to 15
    // escapes.
    if (lower + half <= c && c <= upper - half) return r;
    r.caught = true;
    // A tie goes to the upper line.
    if (c - lower >= upper - c) {
        r.line = upper;
        r.dist = upper - c;
    } else {
        r.line = lower;
        r.dist = c - lower;
    }
    return r;
}

int32_t roundi(float v) { return int32_t(std::nearbyint(v)); }

}  // namespace

SGridCatch nearGrid(TPoint c, sSize g, int32_t kx, int32_t ky, bool forTool)
{
    const SAxisCatch ax = axisCatch(c.x, g.x, kx), ay = axisCatch(c.y, g.y, ky);
    SGridCatch r;
    // Crossing case, with example g = (8, 8): both distances must be at most 2.
    if (forTool && ax.caught && ay.caught && ax.dist <= g.x / 4 && ay.dist <= g.y / 4) {
        r.hasX = r.hasY = true;
        r.x = ax.line;
        r.y = ay.line;
        return r;
    }
    if (!ax.caught && !ay.caught) return r;
    // Ties prefer x; an uncaught axis keeps the maximum distance, so a caught axis always wins
    // over it.
    if (ax.dist <= ay.dist) {
        r.hasX = true;
        r.x = ax.line;
    } else {
        r.hasY = true;
        r.y = ay.line;
    }
    return r;
}

TPoint posNearGrid(const SGridCatch& caught, TPoint spos, bool forTool)
{
    if (forTool && caught.hasX && caught.hasY) return TPoint{caught.x, caught.y};
    if (caught.hasX) return TPoint{caught.x, spos.y};
    if (caught.hasY) return TPoint{spos.x, caught.y};
    return spos;
}

bool scaleNearGrid(TPoint pos, sSize g, int32_t kx, int32_t ky, int32_t oldX, int32_t oldY, int32_t& zx,
                   int32_t& zy, bool& gridX, bool& gridY)
{
    gridX = gridY = false;
    if (g.x < 1 || g.y < 1) return false;
    // Index of the nearest line: pos 13, g 10 gives (13 + 5) div 10 = 1, the line at 10; pos 15
    // gives 2.
    zx = floorDiv(pos.x + g.x / 2, g.x);
    zy = floorDiv(pos.y + g.y / 2, g.y);
    // An index that falls between thinned lines keeps the old one on that axis.
    if (kx > 1 && zx % kx != 0) zx = oldX;
    if (ky > 1 && zy % ky != 0) zy = oldY;
    // Nothing moved, so the caller skips the repaint.
    if (zx == oldX && zy == oldY) return false;
    // 64-bit, so that zx * g cannot overflow.
    const int64_t ddx = std::llabs(int64_t(pos.x) - int64_t(zx) * g.x);
    const int64_t ddy = std::llabs(int64_t(pos.y) - int64_t(zy) * g.y);
    if (ddx <= ddy)
        gridX = true;
    else
        gridY = true;
    return true;
}

void squareConstrain(const TPoint& p0, TPoint& p1)
{
    const int32_t dx = p1.x - p0.x, dy = p1.y - p0.y;
    const int32_t ax = std::abs(dx), ay = std::abs(dy);
    // Example: p0 (0, 0), p1 (5, -3) gives ax 5 >= ay 3, so p1.y becomes -5.
    if (ax >= ay)
        p1.y = p0.y + (dy < 0 ? -ax : ax);
    else
        p1.x = p0.x + (dx < 0 ? -ay : ay);
}

// ---- the window ----

bool canSnap(const TDrawWindow& w)
{
    const TPaper* p = w.paper();
    return w.hasState(stSnap) && p && p->m_visGrid;
}

bool canSnapWithBrush(const TDrawWindow& w)
{
    return mode::subKindToEventSet(w.currentSubKind()) == 0 && canSnap(w) && w.bSnapGrid;
}

bool canSnapWithTool(const TDrawWindow& w)
{
    const uint8_t set = mode::subKindToEventSet(w.currentSubKind());
    return set >= 6 && set <= 9 && canSnap(w) && w.bSnapGrid;
}

void changeSnap(TDrawWindow& w)
{
    // The highlight goes before the switch turns off, while bSnap is still true.
    if (w.bSnap) resetGridColor(w);
    w.bSnap = !w.bSnap;
    w.setState(stSnap, w.bSnap);
}

void resetGridColor(TDrawWindow& w)
{
    if (!w.FGridHiX && !w.FGridHiY) return;
    w.FGridHiX = w.FGridHiY = false;
    w.canvas()->update();
}

void getNearGrid(TDrawWindow& w, const TPoint& pos)
{
    w.FSnap = SGridCatch{};
    const TPaper* p = w.paper();
    if (!p || !p->m_visGrid) return;
    const sFPos f = w.convToCanvasPos(pos);
    const TPoint c{roundi(f.x), roundi(f.y)};
    // forTool is true for everything but brush snapping, so only the brush takes the single nearer
    // axis.
    w.FSnap = nearGrid(c, p->m_gridSize, w.FCroppingXCnt, w.FCroppingYCnt, !canSnapWithBrush(w));
}

void getPosNearGrid(const TDrawWindow& w, TPoint& dpos, const TPoint& spos)
{
    const TPaper* p = w.paper();
    dpos = (p && p->m_visGrid) ? posNearGrid(w.FSnap, spos, !canSnapWithBrush(w)) : spos;
}

void setSnapPos(TDrawWindow& w, TPoint& dpos, const TPoint& srcpos)
{
    const sFPos f = w.convToCanvasPos(srcpos);
    dpos = TPoint{roundi(f.x), roundi(f.y)};
    if (w.bSnapGrid) getPosNearGrid(w, dpos, dpos);
    // The tools get the snapped point back in view coordinates.
    if (canSnapWithTool(w) && w.paper()) w.paper()->convToViewPos(dpos);
}

void snapBrushSample(const TDrawWindow& w, float& x, float& y)
{
    if (!canSnapWithBrush(w)) return;
    if (w.FSnap.hasX) x = float(w.FSnap.x);
    if (w.FSnap.hasY) y = float(w.FSnap.y);
}

void drawNearGrid(TDrawWindow& w, const TPoint& pos)
{
    const TPaper* p = w.paper();
    if (!p || !p->m_visGrid) return;
    const sFPos f = w.convToCanvasPos(pos);
    int32_t zx = 0, zy = 0;
    bool gx = false, gy = false;
    const sSize g = p->m_gridSize;
    if (!scaleNearGrid(TPoint{roundi(f.x), roundi(f.y)}, g, w.FCroppingXCnt, w.FCroppingYCnt, w.FOldGridX,
                       w.FOldGridY, zx, zy, gx, gy))
        return;
    // Indices outside the paper leave the highlight as it was.
    if (zx < 0 || zy < 0 || zx > p->m_paperSize.x / g.x || zy > p->m_paperSize.y / g.y) return;
    if (gx) {
        w.FOldGridX = zx;
        w.FGridHiX = true;
    } else if (zx == w.FOldGridX) {
        w.FGridHiX = false;
    }
    if (gy) {
        w.FOldGridY = zy;
        w.FGridHiY = true;
    } else if (zy == w.FOldGridY) {
        w.FGridHiY = false;
    }
    w.canvas()->update();
}

void showNearGrid(TDrawWindow& w, QPainter& dc)
{
    const TPaper* p = w.paper();
    if (!p || !p->m_visGrid || !w.hasState(stSnap) || (!w.FGridHiX && !w.FGridHiY)) return;
    // The highlight is the grid colour's complement laid over white.
    const uint32_t gc = w.host().profile().GridColor;
    // The top byte of the colour is the alpha: each channel's complement is blended over white, so
    // alpha 255 with channel 64 gives 191, and alpha 0 gives 255.
    const double a = double(gc >> 24) / 255.0;
    const auto chan = [&](int shift) {
        return int(std::trunc(double(255u - ((gc >> shift) & 255u)) * a + (1.0 - a) * 255.0));
    };
    dc.save();
    // Width 0 draws a cosmetic one-pixel line at any zoom.
    dc.setPen(QPen(QColor(chan(16), chan(8), chan(0)), 0));
    const auto line = [&](TPoint s, TPoint e) {
        // Line ends are given in canvas pixels and converted to view positions here.
        p->convToViewPos(s);
        p->convToViewPos(e);
        dc.drawLine(s.x, s.y, e.x, e.y);
    };
    if (w.FGridHiX) {
        const int32_t x = w.FOldGridX * p->m_gridSize.x;
        line(TPoint{x, 0}, TPoint{x, p->m_paperSize.y});
    }
    if (w.FGridHiY) {
        const int32_t y = w.FOldGridY * p->m_gridSize.y;
        line(TPoint{0, y}, TPoint{p->m_paperSize.x, y});
    }
    dc.restore();
}

}  // namespace gridSnap
