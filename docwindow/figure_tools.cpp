/*
 * Turns pointer and key input into figures for three input sets: figures stroked with the brush
 * (set 6), filled shapes (set 7) and selection shapes (set 8). A press starts a figure in the
 * window's SFigureInput, which holds client positions in posList, with posNum entered points and
 * the live pointer point in slot posNum. Drags and moves reshape that outline, and the show
 * procedure draws it dotted. A release, double click, Space, right press or second curve press
 * then runs the record's exe procedure, which strokes, fills or selects on the active layer.
 * Polygons, polylines and curves are entered click by click while the window is in multi-select
 * state.
 */
#include "docwindow/figure_tools.h"
#include "docwindow/tool_settings.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QTimer>

#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "brush/tool_vocab.h"
#include "docwindow/cursors.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "docwindow/draw_window_keys.h"
#include "docwindow/pointer_tools.h"
#include "document/flow_image.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "platform/zb_config.h"
#include "raster/draw_trunc.h"
#include "raster/rot_ellipse.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace figureTools {

namespace {

// A lasso or polygon longer than the events take is not extended.
constexpr int32_t kMaxPoints = 65535;

// EGroup names the set a shared template procedure serves, and EShape names the figure kind read
// from the current tool sub-kind.
enum class EGroup : uint8_t { draw, fill, select };
enum class EShape : uint8_t { none, box, polygon, ellipse, line, polyline, curve, lasso };

// Draw tools map through their drawing mode. Fill and select tools map a variant index 0..3 to
// box, polygon, ellipse and lasso, so variant 2 gives ellipse. A failed lookup or any other index
// gives none, and every procedure then does nothing.
EShape shapeOf(TDrawWindow* w, EGroup g)
{
    const TToolSubKind tsk = w->currentSubKind();
    if (g == EGroup::draw) {
        eDRAWMODE dm{};
        if (!mode::subKindToDrawShape(tsk, dm)) return EShape::none;
        switch (dm) {
        case DRAWMODE_BOX: return EShape::box;
        case DRAWMODE_POLYGON: return EShape::polygon;
        case DRAWMODE_ELLIPSE: return EShape::ellipse;
        case DRAWMODE_LINE: return EShape::line;
        case DRAWMODE_POLYLINE: return EShape::polyline;
        case DRAWMODE_CURVE: return EShape::curve;
        default: return EShape::none;
        }
    }
    int32_t v = -1;
    const bool ok = g == EGroup::fill ? mode::subKindToFillShapeVariant(tsk, v) : mode::subKindToSelectShapeVariant(tsk, v);
    if (!ok) return EShape::none;
    constexpr EShape kVariants[] = {EShape::box, EShape::polygon, EShape::ellipse, EShape::lasso};
    return v >= 0 && v < 4 ? kVariants[v] : EShape::none;
}

// These shapes are entered with clicks: beginFigure puts the window into multi-select for them,
// and each later release adds a point.
bool clickEntered(EShape s) { return s == EShape::polygon || s == EShape::polyline || s == EShape::curve; }

// With the old-shortcut setting Ctrl squares and snaps and Ctrl subtracts; otherwise Shift squares
// and snaps and Alt (VK_MENU) subtracts.
bool oldShortCut() { return toolSettings::get().UseOldShortCut; }
bool constraintKey() { return exUtils::isKeyDown(oldShortCut() ? VK_CONTROL : VK_SHIFT); }
bool shiftKey() { return exUtils::isKeyDown(VK_SHIFT); }
bool subtractKey() { return exUtils::isKeyDown(oldShortCut() ? VK_CONTROL : VK_MENU); }

// The paper decides how a new selection combines with the current one, from all three modifier
// keys and the shortcut setting.
eMaskAddType maskAddType(const TPaper& p)
{
    return p.getMaskAddType(shiftKey(), exUtils::isKeyDown(VK_CONTROL), exUtils::isKeyDown(VK_MENU),
                            oldShortCut());
}

bool samePos(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }

// Grows the list to ten entries past the index whenever needed, so writes at posNum and posNum+1
// stay in range; with size 10 and i = 10 it grows to 20.
void setPt(SFigureInput& f, int32_t i, const TPoint& p)
{
    if (size_t(i) >= f.posList.size()) f.posList.resize(size_t(i) + 10);
    f.posList[size_t(i)] = p;
}

sFPos toCanvas(TDrawWindow* w, const TPoint& p) { return w->convToCanvasPos(p); }

// Rounds the canvas position to the nearest whole pixel on each axis.
TPoint toCanvasInt(TDrawWindow* w, const TPoint& p)
{
    const sFPos c = toCanvas(w, p);
    return TPoint{drawTrunc::round32(double(c.x)), drawTrunc::round32(double(c.y))};
}

// A canvas position relative to the active layer.
sFPos toLayer(TDrawWindow* w, const TPoint& p)
{
    // The layer offset is added, so selections and fills are given in the layer's own coordinates.
    const sFPos c = toCanvas(w, p);
    const TPoint o = w->paper()->getLayerOfs(w->paper()->ActiveLayer());
    return sFPos{c.x + float(o.x), c.y + float(o.y)};
}

sFPos roundPos(const sFPos& p)
{
    return sFPos{float(drawTrunc::round32(double(p.x))), float(drawTrunc::round32(double(p.y)))};
}

TPoint toView(TDrawWindow* w, const TPoint& canvas)
{
    TPoint p = canvas;
    w->paper()->convToViewPos(p);
    return p;
}

sFPos toViewF(TDrawWindow* w, const sFPos& canvas)
{
    sFPos p = canvas;
    w->paper()->convToViewPos(p);
    return p;
}

// Keeps a position inside the client area.
TPoint bounded(TDrawWindow* w, const TPoint& p)
{
    // The max with 0 keeps the upper bound at 0 or above for an empty client area, as std::clamp
    // requires.
    return TPoint{std::clamp(p.x, 0, std::max(w->clnSize.x - 1, 0)), std::clamp(p.y, 0, std::max(w->clnSize.y - 1, 0))};
}

// A selection's position: inside the client area and, at a zoom of 2 or
// more, where the canvas pixel under the pointer begins, so that a drag
// within one pixel is no figure and the figure grows by whole pixels.
TPoint viewBound(TDrawWindow* w, const TPoint& p)
{
    // Below a zoom of 2 a canvas pixel spans less than two client pixels, so the bounded position
    // is used as it is.
    const TPoint b = bounded(w, p);
    if (w->zoom() < 2.0f) return b;
    // Round trip through canvas space. If the view were the canvas times 4, client 13 gives canvas
    // 3.25, rounded to 3, and back to client 12.
    const TPoint c = toCanvasInt(w, b);
    const sFPos v = toViewF(w, sFPos{float(c.x), float(c.y)});
    const TPoint q{drawTrunc::round32(double(v.x)), drawTrunc::round32(double(v.y))};
    // A turned view may place that point on a neighbour: the pointer stays.
    return samePos(toCanvasInt(w, q), c) ? q : b;
}

// Records the canvas point under the client origin and its client position at the start, plus the
// sine and cosine of the view rotation m_vr; syncScroll compares against this anchor.
void beginAnchor(TDrawWindow* w, SFigureInput& f)
{
    const sFPos c = toCanvas(w, TPoint{0, 0});
    f.rotSin = std::sin(w->paper()->m_vr);
    f.rotCos = std::cos(w->paper()->m_vr);
    f.anchorCanvas = c;
    f.anchorView = toViewF(w, c);
}

// A scroll since the figure began moves every entered point with the view:
// the client position of a canvas point taken at the start tells how far.
void syncScroll(TDrawWindow* w, SFigureInput& f)
{
    // If the anchor's client position has moved by 5 pixels to the right since the last call, dx
    // is 5. The anchor then advances by exactly that whole amount, so any fraction left over is
    // caught by a later call and not lost.
    const sFPos v = toViewF(w, f.anchorCanvas);
    const int32_t dx = drawTrunc::round32(double(v.x - f.anchorView.x));
    const int32_t dy = drawTrunc::round32(double(v.y - f.anchorView.y));
    if (!dx && !dy) return;
    f.anchorView.x += float(dx);
    f.anchorView.y += float(dy);
    // Only the posNum entered points are shifted.
    for (int32_t i = 0; i < f.posNum && size_t(i) < f.posList.size(); ++i)
        f.posList[size_t(i)].x += dx, f.posList[size_t(i)].y += dy;
    // These positions also move, because exe procedures and the same-position checks compare later
    // pointer positions against them.
    for (TPoint* p : {&w->firstPos, &w->lastPos, &f.curvePos0, &f.curvePos1}) p->x += dx, p->y += dy;
}

// Shows the memory or general message and then stops the current event, so a failed step ends the
// whole operation.
void reportError(TDrawWindow* w, bool memory)
{
    zbConfig::showWarning(zbRes::loadString(memory ? zbStr::S_DW_OUT_OF_MEMORY : zbStr::S_DW_EXCEPTION));
    w->stopCurrentEvent();
}

// bad_alloc is caught before std::exception because it derives from it; any other thrown type
// passes through.
template <class F>
void guarded(TDrawWindow* w, F&& f)
{
    try {
        f();
    } catch (const std::bad_alloc&) {
        reportError(w, true);
    } catch (const std::exception&) {
        reportError(w, false);
    }
}

// Ends the operation as a press that ends it would.
void endOperation(TDrawWindow* w)
{
    // Marks the left button unless the right or middle one is down, so stopCurrentEvent ends the
    // operation as a left press would.
    if (!w->hasState(stRBtn) && !w->hasState(stMBtn)) w->setState(stLBtn, true);
    w->stopCurrentEvent();
}

// The palette's information panel: a figure's start point, and its extent
// from there.
void showStart(TDrawWindow* w, const sFPos& p) { w->showInformation(p.x, p.y, iuoSelectStart); }
void showExtent(TDrawWindow* w, const SFigureInput& f)
{
    w->showInformation(f.tmpFPos2.x - f.tmpFPos.x, f.tmpFPos2.y - f.tmpFPos.y, iuoSelectEnd);
}

// stShowGlyph makes the show procedure draw, and stDirty tells Escape and the release that an
// outline is on screen.
void markOutline(TDrawWindow* w)
{
    w->setState(stShowGlyph, true);
    w->setState(stDirty, true);
    w->canvas()->update();
}

// Starts a figure at the press. posList is reset to ten zero points. Click-entered shapes, lines
// and lassos take the press as point 0, and the curve also keeps it as its start. Boxes and
// ellipses keep posNum 0 because their outline is rebuilt from firstPos on each hold. The start is
// shown in the panel for every shape except the lasso.
void beginFigure(TDrawWindow* w, SFigureInput& f, const TPoint& press, EShape s)
{
    w->makeViewRgn();
    beginAnchor(w, f);
    w->lastPos = press;
    f.posList.assign(10, TPoint{0, 0});
    f.posNum = 0;
    if (clickEntered(s)) {
        w->setState(stMultiSelect, true);
        f.posNum = 1;
        f.posList[0] = press;
    }
    w->setState(stFirst, false);
    if (s == EShape::line || s == EShape::lasso) {
        f.posNum = 1;
        f.posList[0] = press;
    }
    if (s == EShape::curve) f.curvePos0 = press;
    f.tmpFPos = toCanvas(w, press);
    if (s != EShape::lasso) showStart(w, f.tmpFPos);
}

// The rectangle's corners from p0 to p1 as view positions.
void rectOutline(TDrawWindow* w, SFigureInput& f, const TPoint& p0, const TPoint& p1, bool square)
{
    // Corners are built in whole canvas pixels and mapped back one by one, so in a turned view the
    // outline turns with the canvas. The far corner c[2] becomes tmpFPos2 for the extent display.
    TPoint c[4];
    boxCorners(toCanvasInt(w, bounded(w, p0)), toCanvasInt(w, bounded(w, p1)), square, c);
    for (int i = 0; i < 4; ++i) setPt(f, i, toView(w, c[i]));
    f.posNum = 4;
    f.tmpFPos2 = sFPos{float(c[2].x), float(c[2].y)};
}

// The three points of the ellipse inscribed in the frame of p0 and p1.
void ellipseFrame(TDrawWindow* w, SFigureInput& f, const TPoint& p0, const TPoint& p1, bool square, sFPos out[3])
{
    // The +1 lets the frame cover the far pixel. From (2,3) to (5,7) the frame is x 2..6 and y
    // 3..8, giving left (2,5.5), right (6,5.5) and top (4,3).
    const sFPos c0 = toCanvas(w, p0);
    sFPos c1 = toCanvas(w, p1);
    if (square) c1 = squareConstraint(c0, c1);
    f.tmpFPos = c0;
    f.tmpFPos2 = c1;
    const float x0 = std::min(c0.x, c1.x), y0 = std::min(c0.y, c1.y);
    const float x1 = std::max(c0.x, c1.x) + 1.0f, y1 = std::max(c0.y, c1.y) + 1.0f;
    out[0] = sFPos{x0, (y0 + y1) / 2};
    out[1] = sFPos{x1, (y0 + y1) / 2};
    out[2] = sFPos{(x0 + x1) / 2, y0};
}

// The ellipse polygon in view positions (floating).
std::vector<sFPos> ellipseViewPolygon(TDrawWindow* w, SFigureInput& f, const TPoint& p0, const TPoint& p1, bool square)
{
    sFPos e[3];
    ellipseFrame(w, f, p0, p1, square, e);
    std::vector<sFPos> list;
    // An ellipse that cannot be built gives an empty list, and callers then draw or stroke
    // nothing.
    if (!elps::makeEllipsePolygon(list, e[0], e[1], e[2], true)) return {};
    for (sFPos& p : list) p = toViewF(w, p);
    return list;
}

void ellipseOutline(TDrawWindow* w, SFigureInput& f, const TPoint& p0, const TPoint& p1, bool square)
{
    f.posNum = 0;
    // Within 16 client pixels of the press no polygon is built; posNum stays 0, so the show
    // procedure draws nothing.
    if (std::hypot(double(p1.x - p0.x), double(p1.y - p0.y)) < 16) {
        // No outline yet, but the extent still follows the pointer.
        sFPos e[3];
        ellipseFrame(w, f, p0, p1, square, e);
        return;
    }
    const std::vector<sFPos> list = ellipseViewPolygon(w, f, p0, p1, square);
    for (size_t i = 0; i < list.size(); ++i)
        setPt(f, int32_t(i), TPoint{drawTrunc::round32(double(list[i].x)), drawTrunc::round32(double(list[i].y))});
    f.posNum = int32_t(list.size());
}

// Samples the quadratic curve from its start through the pointer as control point to its end.
// posNum is set one below the sample count because the show procedure draws posNum + 1 points.
void curveOutline(SFigureInput& f, const TPoint& ctrl)
{
    const std::vector<sFPos> pts = curvePoints(sFPos{float(f.curvePos0.x), float(f.curvePos0.y)},
                                               sFPos{float(ctrl.x), float(ctrl.y)},
                                               sFPos{float(f.curvePos1.x), float(f.curvePos1.y)});
    for (size_t i = 0; i < pts.size(); ++i)
        setPt(f, int32_t(i), TPoint{drawTrunc::round32(double(pts[i].x)), drawTrunc::round32(double(pts[i].y))});
    f.posNum = int32_t(pts.size()) - 1;
}

// ---- the shared procedures ----

template <EGroup G>
void onLHold(TDrawWindow* w, uint32_t shift, const TPoint* pos);

// For a curve, the first click after the start fixes the end point in slot 2 and switches to curve
// mode, and a later click ends the figure. Other shapes append the point and write point 0 into
// the live slot until the next move replaces it. The posNum + 2 check keeps both writes below
// kMaxPoints.
void addPoint(TDrawWindow* w, SFigureInput& f, EShape s, const TPoint& p)
{
    if (s == EShape::curve) {
        if (f.bIsCurveMode) {
            f.bIsCurveMode = false;
            endOperation(w);
            return;
        }
        f.curvePos1 = p;
        setPt(f, 2, p);
        ++f.posNum;
        f.bIsCurveMode = true;
    } else {
        if (f.posNum + 2 >= kMaxPoints) return;
        w->firstPos = w->lastPos = p;
        setPt(f, f.posNum, p);
        ++f.posNum;
        setPt(f, f.posNum, f.posList[0]);
    }
    f.tmpFPos = toCanvas(w, p);
    showStart(w, f.tmpFPos);
}

// A figure entered by dragging ends at release: unless stIgnore is set it is executed from
// firstPos to the release, and the outline is cleared. In multi-select a release away from
// firstPos adds a point, and a curve released on that same spot ends.
template <EGroup G>
void onLUp(TDrawWindow* w, uint32_t, const TPoint* pos)
{
    if (!pos) return;
    const EShape s = shapeOf(w, G);
    if (s == EShape::none) return;
    SFigureInput& f = state(w);
    syncScroll(w, f);
    guarded(w, [&] {
        if (!w->isMultiSelect()) {
            w->restoreSmoothZoom();
            if (!w->hasState(stIgnore)) w->callExeProc(&w->firstPos, pos, w->eventProcs->exeProc);
            w->setState(stShowGlyph, false);
            w->setState(stDirty, false);
            w->UpdateView(G == EGroup::fill ? true : w->m_bAutoScrolled);
            return;
        }
        if (!samePos(*pos, w->firstPos)) {
            addPoint(w, f, s, *pos);
            if (w->isMultiSelect()) w->setState(stDirty, true);
        } else if (s == EShape::curve) {
            f.bIsCurveMode = false;
            endOperation(w);
        }
    });
}

// While the grabber control is visible, a double click only resets its scale to 1. Otherwise a
// click-entered figure ends: a curve only leaves curve mode, and every other shape executes first.
template <EGroup G>
void onLDblClk(TDrawWindow* w, uint32_t, const TPoint* pos)
{
    IGrabberControl* g = w->host().grabberControl();
    if (g && g->isVisible()) {
        g->setScale(1.0f);
        return;
    }
    if (!w->isMultiSelect() || !pos) return;
    SFigureInput& f = state(w);
    syncScroll(w, f);
    if (shapeOf(w, G) != EShape::curve)
        guarded(w, [&] { w->callExeProc(&w->firstPos, pos, w->eventProcs->exeProc); });
    else
        f.bIsCurveMode = false;
    endOperation(w);
}

// With no figure under way the right button picks. Otherwise it takes back the last point. With A,
// B, C entered, posNum drops to 2, slot 2 becomes the pointer and slot 3 becomes A. Curves,
// figures with fewer than two points and a null position end the figure instead.
template <EGroup G>
void onRDown(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    if (!w->isMultiSelect()) {
        drawProcs::pickerRDown(w, shift, pos);
        return;
    }
    SFigureInput& f = state(w);
    syncScroll(w, f);
    if (shapeOf(w, G) == EShape::curve || f.posNum < 2 || !pos) {
        f.bIsCurveMode = false;
        endOperation(w);
        return;
    }
    --f.posNum;
    setPt(f, f.posNum, *pos);
    if (f.posNum > 1) setPt(f, f.posNum + 1, f.posList[0]);
    w->UpdateView(false);
    f.tmpFPos = toCanvas(w, f.posList[size_t(f.posNum - 1)]);
    showStart(w, f.tmpFPos);
}

// Keys count only while a figure or button is active. Escape cancels without executing and
// releases any held button. Space executes from firstPos to lastPos and then ends the figure.
void onKeyDown(TDrawWindow* w, int vkey, uint32_t)
{
    const bool busy = w->isMultiSelect() || w->hasState(stLBtn) || w->hasState(stRBtn) ||
                      (w->hasState(stMBtn) && w->isHookSysMode());
    if (!busy) return;
    if (vkey == VK_ESCAPE) {
        w->setState(stMultiSelect, false);
        w->restoreSmoothZoom();
        if (w->hasState(stDirty)) {
            if (w->hasState(stMBtn) && w->isHookSysMode())
                w->releaseButton(mbMiddle, platform::ssMiddle, nullptr);
            else
                w->releaseLeftOrRight(true, nullptr);
            w->setState(stShowGlyph, false);
            w->setState(stDirty, false);
            w->UpdateView(false);
        }
        state(w).bIsCurveMode = false;
    } else if (vkey == VK_SPACE) {
        syncScroll(w, state(w));
        guarded(w, [&] { w->callExeProc(&w->firstPos, &w->lastPos, w->eventProcs->exeProc); });
        state(w).bIsCurveMode = false;
        endOperation(w);
    }
}

// Draws the outline as a dotted black line on an opaque white background without antialiasing,
// clipped to viewRgn, and restores the painter afterwards. It returns false only for a null
// painter, no shape or no list, and true even when too few points are there to draw.
bool showProc(TDrawWindow* w, QPainter* dc, EGroup g)
{
    const EShape s = shapeOf(w, g);
    SFigureInput& f = state(w);
    if (!dc || s == EShape::none || f.posList.empty()) return false;
    // Covers the entered points plus the live point in slot posNum, capped at the list size.
    const int32_t n = std::min<int32_t>(f.posNum + 1, int32_t(f.posList.size()));
    QPolygon poly;
    bool closed = false;
    switch (s) {
    case EShape::box:
        if (f.posNum < 4) return true;
        for (int i = 0; i < 4; ++i) poly << QPoint(f.posList[size_t(i)].x, f.posList[size_t(i)].y);
        closed = true;
        break;
    case EShape::ellipse:
        // An ellipse's polygon appears only beyond 1 point for drawing and beyond 2 for filling.
        if (f.posNum <= (g == EGroup::fill ? 2 : 1)) return true;
        for (int32_t i = 0; i < f.posNum && size_t(i) < f.posList.size(); ++i)
            poly << QPoint(f.posList[size_t(i)].x, f.posList[size_t(i)].y);
        closed = true;
        break;
    case EShape::polygon:
        for (int32_t i = 0; i < n; ++i) poly << QPoint(f.posList[size_t(i)].x, f.posList[size_t(i)].y);
        // A polygon is closed once it has more than one entered point; before that it is drawn as
        // a single segment.
        closed = f.posNum > 1;
        break;
    default:
        if (f.posNum < 1) return true;
        for (int32_t i = 0; i < n; ++i) poly << QPoint(f.posList[size_t(i)].x, f.posList[size_t(i)].y);
        break;
    }
    dc->save();
    dc->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!w->viewRgn.isEmpty()) dc->setClipRegion(QRegion(w->viewRgn));
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setPen(QPen(Qt::black, 0, Qt::DotLine));
    dc->setBackground(Qt::white);
    dc->setBackgroundMode(Qt::OpaqueMode);
    dc->setBrush(Qt::NoBrush);
    if (closed)
        dc->drawPolygon(poly);
    else
        dc->drawPolyline(poly);
    dc->restore();
    return true;
}

// ---- set 6: drawn with the brush ----

void drawLDown(TDrawWindow* w, uint32_t, const TPoint* pos)
{
    // In curve mode a press executes the curve with the press as control point; drawExe uses
    // firstPos in place of the null first point. Any other press during multi-select is left to
    // the release, and a press with nothing under way starts a figure.
    const EShape s = shapeOf(w, EGroup::draw);
    if (!pos || s == EShape::none) return;
    SFigureInput& f = state(w);
    if (s == EShape::curve && f.bIsCurveMode) {
        syncScroll(w, f);
        guarded(w, [&] { w->callExeProc(nullptr, pos, w->eventProcs->exeProc); });
        f.bIsCurveMode = false;
        endOperation(w);
        return;
    }
    if (w->isMultiSelect()) return;
    guarded(w, [&] { beginFigure(w, f, *pos, s); });
}

template <>
void onLHold<EGroup::draw>(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    const EShape s = shapeOf(w, EGroup::draw);
    // A hold at the same spot as the last one changes nothing.
    if (!pos || s == EShape::none || samePos(*pos, w->lastPos)) return;
    drawProcs::trackMouseMove(w, shift, pos);
    SFigureInput& f = state(w);
    if (f.posList.empty()) return;  // no figure began
    syncScroll(w, f);
    guarded(w, [&] {
        if (w->isMultiSelect()) {
            // In multi-select only the live point moves. For a curve before curve mode this is the
            // end point, snapped from the start; in curve mode the pointer bends the curve.
            if ((s == EShape::polygon || s == EShape::polyline) && f.posNum > 0) setPt(f, f.posNum, *pos);
            if (s == EShape::curve && !f.bIsCurveMode) setPt(f, f.posNum, correctLinePos(w, f.posList[0], *pos));
            if (s == EShape::curve && f.bIsCurveMode) curveOutline(f, *pos);
            f.tmpFPos2 = toCanvas(w, *pos);
        } else if (s == EShape::box) {
            rectOutline(w, f, w->firstPos, *pos, constraintKey());
        } else if (s == EShape::ellipse) {
            ellipseOutline(w, f, w->firstPos, *pos, constraintKey());
        } else if (s == EShape::line) {
            const TPoint e = correctLinePos(w, f.posList[0], *pos);
            setPt(f, f.posNum, e);
            f.tmpFPos2 = toCanvas(w, e);
        }
        // The curve's control point is a point, not an extent.
        if (s == EShape::curve && f.bIsCurveMode)
            showStart(w, f.tmpFPos2);
        else
            showExtent(w, f);
        w->lastPos = *pos;
        markOutline(w);
        // Restarting the auto-scroll timer on each move lets the view scroll while the drag is
        // near the edge.
        w->TimerAutoScroll()->start();
    });
}

// Between clicks of a multi-select figure a plain move acts as a hold, so the live point follows
// without a button held.
template <EGroup G>
void onMouseMove(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    if (w->isMultiSelect())
        onLHold<G>(w, shift, pos);
    else
        drawProcs::trackMouseMove(w, shift, pos);
}

// The first point passed in is not used, because eventDrawExecute always takes firstPos. Success
// marks the document modified.
bool drawExe(TDrawWindow* w, const TPoint* p0, const TPoint* p1)
{
    eDRAWMODE dm{};
    if (!mode::subKindToDrawShape(w->currentSubKind(), dm) || !p1) return false;
    (void)p0;
    const bool ok = eventDrawExecute(w, &w->firstPos, p1, dm);
    if (ok) w->setModified(true);
    return ok;
}

// ---- sets 7 and 8: filled and selected shapes ----

template <EGroup G>
void shapeLDown(TDrawWindow* w, uint32_t, const TPoint* pos)
{
    const EShape s = shapeOf(w, G);
    if (!pos || s == EShape::none || w->isMultiSelect()) return;
    // Selections start where the canvas pixel begins, through viewBound; fills start at the raw
    // pointer.
    const TPoint p = G == EGroup::select ? viewBound(w, *pos) : *pos;
    w->firstPos = p;
    SFigureInput& f = state(w);
    guarded(w, [&] { beginFigure(w, f, p, s); });
}

template <EGroup G>
void shapeLHold(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    const EShape s = shapeOf(w, G);
    if (!pos || s == EShape::none || samePos(*pos, w->lastPos)) return;
    drawProcs::trackMouseMove(w, shift, pos);
    SFigureInput& f = state(w);
    if (f.posList.empty()) return;  // no figure began
    syncScroll(w, f);
    const TPoint p = G == EGroup::select ? viewBound(w, *pos) : *pos;
    // Selections are squared only while there is none to combine with.
    const bool square = constraintKey() && (G == EGroup::fill || !w->paper()->hasActiveMaskImage());
    guarded(w, [&] {
        switch (s) {
        case EShape::box: rectOutline(w, f, w->firstPos, p, square); break;
        case EShape::ellipse: ellipseOutline(w, f, w->firstPos, p, square); break;
        // Each move appends one point and also writes it into the next slot as the live copy; at
        // the limit the lasso stops growing.
        case EShape::lasso:
            if (f.posNum + 2 < kMaxPoints) {
                setPt(f, f.posNum, p);
                setPt(f, f.posNum + 1, p);
                ++f.posNum;
            }
            break;
        case EShape::polygon:
            setPt(f, f.posNum, p);
            f.tmpFPos2 = toCanvas(w, p);
            break;
        default: break;
        }
        if (s != EShape::lasso) showExtent(w, f);
        w->lastPos = *pos;
        markOutline(w);
        w->TimerAutoScroll()->start();
    });
}

template <>
void onLHold<EGroup::fill>(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    shapeLHold<EGroup::fill>(w, shift, pos);
}

template <>
void onLHold<EGroup::select>(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    shapeLHold<EGroup::select>(w, shift, pos);
}

// The entered points with p1 completed, relative to the active layer;
// empty with fewer than three.
std::vector<sFPos> polygonPoints(TDrawWindow* w, const TPoint& p1)
{
    SFigureInput& f = state(w);
    if (f.posNum < 2 || f.posList.empty()) return {};
    setPt(f, f.posNum, p1);
    int32_t n = f.posNum;
    if (!samePos(p1, f.posList[size_t(n - 1)])) ++n;
    if (n < 3) return {};
    std::vector<sFPos> pts;
    pts.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) pts[size_t(i)] = toLayer(w, f.posList[size_t(i)]);
    return pts;
}

// Both corners relative to the layer, rounded, the larger of each axis
// less one.
void shrinkFar(float& a, float& b) { (a > b ? a : b) -= 1; }

// A box needs its corners to differ on both axes, and an ellipse needs them to differ at all. Here
// the corners are shrunk before squaring, and squaring applies only while no selection exists.
// Polygons and lassos go through polygonPoints.
bool selectExe(TDrawWindow* w, const TPoint* p0, const TPoint* p1)
{
    TPaper* pp = w->paper();
    const EShape s = shapeOf(w, EGroup::select);
    if (!pp || !p0 || !p1) return false;
    const int32_t idx = pp->ActiveLayer();
    const bool square = constraintKey() && !pp->hasActiveMaskImage();
    bool ok = false;
    const TPoint q = viewBound(w, *p1);
    if (s == EShape::box || s == EShape::ellipse) {
        if (s == EShape::box ? (p0->x == q.x || p0->y == q.y) : samePos(*p0, q)) return false;
        sFPos a = roundPos(toLayer(w, *p0)), b = roundPos(toLayer(w, q));
        shrinkFar(a.x, b.x);
        shrinkFar(a.y, b.y);
        if (square) b = squareConstraint(a, b);
        ok = s == EShape::box ? pp->eventSelectRect(w->flowImage(), idx, a, b, maskAddType(*pp), true)
                              : pp->eventSelectEllipse(w->flowImage(), idx, 1, a, b, maskAddType(*pp), true);
    } else if (s == EShape::polygon || s == EShape::lasso) {
        const std::vector<sFPos> pts = polygonPoints(w, q);
        ok = !pts.empty() &&
             pp->eventSelectPolygon(w->flowImage(), idx, pts.data(), int32_t(pts.size()), maskAddType(*pp), true);
    }
    if (ok) w->setModified(true);
    return ok;
}

// Here squaring comes before shrinking, and it does not depend on an existing selection. The box
// shrinks on both axes; the ellipse shrinks on x and moves both corners up one on y.
bool fillExe(TDrawWindow* w, const TPoint* p0, const TPoint* p1)
{
    TPaper* pp = w->paper();
    const EShape s = shapeOf(w, EGroup::fill);
    if (!pp || !p0 || !p1) return false;
    const int32_t idx = pp->ActiveLayer();
    bool ok = false;
    if (s == EShape::box || s == EShape::ellipse) {
        if (s == EShape::ellipse && samePos(*p0, *p1)) return false;
        sFPos a = roundPos(toLayer(w, *p0)), b = roundPos(toLayer(w, *p1));
        if (constraintKey()) b = squareConstraint(a, b);
        shrinkFar(a.x, b.x);
        if (s == EShape::box) {
            shrinkFar(a.y, b.y);
            ok = pp->eventFillRect(w->flowImage(), idx, a, b, true, true);
        } else {
            a.y -= 1, b.y -= 1;
            ok = pp->eventFillEllipse(w->flowImage(), idx, 1, a, b, true);
        }
    } else if (s == EShape::polygon || s == EShape::lasso) {
        const std::vector<sFPos> pts = polygonPoints(w, *p1);
        ok = !pts.empty() && pp->eventFillPolygon(w->flowImage(), idx, pts.data(), int32_t(pts.size()), true);
    }
    if (ok) w->setModified(true);
    return ok;
}

// A plain click without a drag or Shift, landing where the active mask value is below 1 and with
// no subtract key, deletes the selection. The shared release then runs with the pixel-bound
// position.
void selectLUp(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    if (!pos) return;
    w->restoreSmoothZoom();
    const TPoint p = viewBound(w, *pos);
    TPaper* pp = w->paper();
    if (pp && !w->hasState(stDirty) && samePos(p, w->firstPos) && !shiftKey()) {
        // A plain click outside the selection deselects.
        const CMaskData* m = pp->hasActiveMaskImage() ? pp->maskMngr->getActiveMask() : nullptr;
        const TPoint c = toCanvasInt(w, p);
        const int32_t v = m ? m->getMaskValue(c.x, c.y) : 0;
        if (v < 1 && !subtractKey() && pp->hasActiveMaskImage())
            guarded(w, [&] { pp->eventSelectDelete(w->flowImage(), pp->ActiveLayer(), true); });
    }
    onLUp<EGroup::select>(w, shift, &p);
}

// The hover cursor of the selection tools.
void selectMouseMove(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    // During a multi-select figure the move reshapes the outline, as a hold would.
    if (w->isMultiSelect()) {
        shapeLHold<EGroup::select>(w, shift, pos);
        return;
    }
    drawProcs::trackMouseMove(w, shift, pos);
    if (!pos || !w->paper() || (w->isHookSysMode() && !w->hasState(stMBtn))) return;
    // The keys held lend another tool (Space the hand): its cursor stays.
    std::uint8_t set = 0;
    std::int32_t variant = 0;
    // A tool lent by held keys keeps its own cursor, set through UpdateControls.
    if (drawKeys::chooseModifierTool(*w, set, variant, true)) {
        w->UpdateControls(pos->x, pos->y);
        return;
    }
    w->canvas()->setCursor(zBCursor::screenCursor(selectCursorIndex(w, *pos)));
}

// With nothing under way an arrow key moves the selection from the
// keyboard; any other key, or a figure under way, takes the shared keys.
void selectKeyDown(TDrawWindow* w, int vkey, uint32_t data)
{
    const bool idle = !w->hasState(stLBtn) && !w->hasState(stRBtn) && !w->isMultiSelect() && !w->isInKeyOnly();
    if (idle && drawProcs::startKeyMove(*w, drawProcs::dvSelect, vkey)) return;
    onKeyDown(w, vkey, data);
}

bool drawShow(TDrawWindow* w, QPainter* dc) { return showProc(w, dc, EGroup::draw); }
bool fillShow(TDrawWindow* w, QPainter* dc) { return showProc(w, dc, EGroup::fill); }
bool selectShow(TDrawWindow* w, QPainter* dc) { return showProc(w, dc, EGroup::select); }

// E fills the right-hold, right-up and right double-click slots, which these sets leave unused.
constexpr TMouseProc E = drawProcs::emptyMouse;

// The initializers follow the field order of SEventProcs: left down, hold, up and double click;
// right down, hold, up and double click; move, key, show, exe and force-end.
const SEventProcs kDraw = {drawLDown,         onLHold<EGroup::draw>, onLUp<EGroup::draw>, onLDblClk<EGroup::draw>,
                           onRDown<EGroup::draw>, E, E, E, onMouseMove<EGroup::draw>, onKeyDown, drawShow, drawExe,
                           drawProcs::commonForceEnd};
const SEventProcs kFill = {shapeLDown<EGroup::fill>, onLHold<EGroup::fill>, onLUp<EGroup::fill>,
                           onLDblClk<EGroup::fill>, onRDown<EGroup::fill>, E, E, E, onMouseMove<EGroup::fill>,
                           onKeyDown, fillShow, fillExe, drawProcs::commonForceEnd};
const SEventProcs kSelect = {shapeLDown<EGroup::select>, onLHold<EGroup::select>, selectLUp,
                             onLDblClk<EGroup::select>, onRDown<EGroup::select>, E, E, E, selectMouseMove,
                             selectKeyDown, selectShow, selectExe, drawProcs::commonForceEnd};

// Strokes through client positions with the brush.
void strokeThrough(TDrawWindow* w, TStroke* st, const std::vector<sFPos>& pts, bool closed, bool floating)
{
    // Every point is painted at the stroke's opacity as pressure. A closed figure goes back to its
    // first point if the last one differs and ends there. The last flag of chkStrokeEnd is true
    // for a closed figure unless the level is zB5, and for an open one only when it is not
    // floating and the level is zB2.
    if (pts.empty()) return;
    const float prs = st->getOpaque();
    const ePaintLevel level = w->paper()->actPaintLevel;
    if (closed && pts.size() > 2) {
        for (const sFPos& p : pts) w->doPaint(p.x, p.y, prs, st, false);
        const sFPos& a = pts.front();
        if (pts.back().x != a.x || pts.back().y != a.y) w->doPaint(a.x, a.y, prs, st, false);
        w->chkStrokeEnd(a.x, a.y, st, false, level != PAINT_LEVEL_zB5);
        return;
    }
    for (const sFPos& p : pts) w->doPaint(p.x, p.y, prs, st, false);
    w->chkStrokeEnd(pts.back().x, pts.back().y, st, false, !floating && level == PAINT_LEVEL_zB2);
}

// Converts the first n points, capped at the list size.
std::vector<sFPos> asFloat(const std::vector<TPoint>& list, int32_t n)
{
    std::vector<sFPos> out;
    for (int32_t i = 0; i < n && size_t(i) < list.size(); ++i)
        out.push_back(sFPos{float(list[size_t(i)].x), float(list[size_t(i)].y)});
    return out;
}

// The brush settings a figure changes, put back however it ends.
class CFigureBrush {
public:
    // Saves and then changes the stroke's pen flags, raw-point and draw-shape flags, and switches
    // pressure off for radius and opacity. On zB5 with its manager it also turns off interpolation
    // and smoothing. Otherwise the zB4 manager gets raw correction. The destructor puts back only
    // what was changed, so an early return or a thrown exception still restores the brush.
    CFigureBrush(TPaper& p, TStroke& st) : paper(p), stroke(st)
    {
        ifTrans = st.m_penIfTrans, ifSize = st.m_penIfSize, raw = st.m_bRawPoint, shape = st.m_bDrawShape;
        st.m_bRawPoint = true;
        st.m_bDrawShape = true;
        st.SetPenIfTrans(false);
        st.SetPenIfSize(false);
        if (p.actPaintLevel == PAINT_LEVEL_zB5 && p.strokeMngr5) {
            p.strokeMngr5->getParam(param);
            SStrokeParam q = param;
            q.enbPrsRadius = q.enbPrsOpaque = 0;
            q.interpolateType = 0;
            q.smooth = 0;
            p.strokeMngr5->setParam(&q);
            have5 = true;
        } else if (p.strokeMngr4) {
            p.strokeMngr4->getParam(param);
            correction = p.strokeMngr4->getCorrection();
            SStrokeParam q = param;
            q.enbPrsRadius = q.enbPrsOpaque = 0;
            p.strokeMngr4->setParam(&q);
            p.strokeMngr4->setCorrection(corRaw);
            have4 = true;
        }
    }
    ~CFigureBrush()
    {
        if (have5 && paper.strokeMngr5) paper.strokeMngr5->setParam(&param);
        if (have4 && paper.strokeMngr4) {
            paper.strokeMngr4->setParam(&param);
            paper.strokeMngr4->setCorrection(correction);
        }
        stroke.SetPenIfTrans(ifTrans);
        stroke.SetPenIfSize(ifSize);
        stroke.m_bRawPoint = raw;
        stroke.m_bDrawShape = shape;
    }
    CFigureBrush(const CFigureBrush&) = delete;
    CFigureBrush& operator=(const CFigureBrush&) = delete;

private:
    TPaper& paper;
    TStroke& stroke;
    SStrokeParam param{};
    eCorrectType correction = corRaw;
    bool have4 = false, have5 = false;
    bool ifTrans = false, ifSize = false, raw = false, shape = false;
};

}  // namespace

// Created on first use and owned by the window through a shared pointer; every procedure here
// reads the figure through this.
SFigureInput& state(TDrawWindow* w)
{
    if (!w->figureInput) w->figureInput = std::make_shared<SFigureInput>();
    return *w->figureInput;
}

// Only sets 6, 7 and 8 have records here; any other set gives nullptr.
PSEventProcs eventProcsOfSet(uint8_t set)
{
    switch (set) {
    case 6: return &kDraw;
    case 7: return &kFill;
    case 8: return &kSelect;
    default: return nullptr;
    }
}

// Without the constraint key the point stays. With it the angle is snapped in canvas space and
// mapped back; the 0.01 keeps a value like 11.996 from truncating to 11.
TPoint correctLinePos(TDrawWindow* w, const TPoint& p0, const TPoint& p1)
{
    if (!constraintKey()) return p1;
    const sFPos c = toViewF(w, snapAngle(toCanvas(w, p0), toCanvas(w, p1)));
    return TPoint{drawTrunc::trunc32(c.x + 0.01f), drawTrunc::trunc32(c.y + 0.01f)};
}

// kStep is π/12, fifteen degrees. The angle is kept in 0..2π so truncation floors it. For dx 10
// and dy 3 the angle is 0.2915; (0.2915 + 0.1309) / 0.2618 = 1.61 truncates to 1, so the result is
// length 10.44 at 15°, which is (10.09, 2.70).
sFPos snapAngle(const sFPos& p0, const sFPos& p1)
{
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    if (dx == 0 && dy == 0) return p1;
    constexpr float kStep = 0.2617994f;
    float a = std::atan2(dy, dx);
    if (a < 0) a += 2 * 3.14159265f;
    const float snapped = float(drawTrunc::trunc32((a + kStep / 2) / kStep)) * kStep;
    const float len = std::sqrt(dx * dx + dy * dy);
    return sFPos{p0.x + len * std::cos(snapped), p0.y + len * std::sin(snapped)};
}

// Corners run from c0 along x to the far corner, then back along y. When squared, the larger side
// sets the other one and keeps its sign. From (0,0) to (3,-5), |dy| 5 wins, giving (0,0), (5,0),
// (5,-5), (0,-5).
void boxCorners(const TPoint& c0, const TPoint& c2, bool square, TPoint out[4])
{
    const int32_t dx = c2.x - c0.x, dy = c2.y - c0.y;
    if (!square) {
        out[0] = c0, out[1] = TPoint{c2.x, c0.y}, out[2] = c2, out[3] = TPoint{c0.x, c2.y};
        return;
    }
    if (std::abs(dy) >= std::abs(dx)) {
        const int32_t s = dx < 0 ? -std::abs(dy) : std::abs(dy);
        out[0] = c0, out[1] = TPoint{c0.x + s, c0.y}, out[2] = TPoint{c0.x + s, c2.y}, out[3] = TPoint{c0.x, c2.y};
    } else {
        const int32_t s = dy < 0 ? -std::abs(dx) : std::abs(dx);
        out[0] = c0, out[1] = TPoint{c2.x, c0.y}, out[2] = TPoint{c2.x, c0.y + s}, out[3] = TPoint{c0.x, c0.y + s};
    }
}

// Both offsets take the larger magnitude with their own signs, so (0,0) and (-3,5) give (-5,5).
sFPos squareConstraint(const sFPos& p0, const sFPos& p1)
{
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float s = std::max(std::fabs(dx), std::fabs(dy));
    return sFPos{p0.x + (dx < 0 ? -s : s), p0.y + (dy < 0 ? -s : s)};
}

// With this weighting at(0) is the end point and at(1) is the start, so the list runs from end to
// start. At t = 0.5 the curve passes through (start + 2·ctrl + end) / 4.
std::vector<sFPos> curvePoints(const sFPos& start, const sFPos& ctrl, const sFPos& end)
{
    auto at = [&](float t) {
        const float u = 1 - t;
        return sFPos{start.x * t * t + ctrl.x * 2 * t * u + end.x * u * u,
                     start.y * t * t + ctrl.y * 2 * t * u + end.y * u * u};
    };
    std::vector<sFPos> list{at(0), at(1)};
    list.reserve(1024);
    // Splits the segment after list[i] (parameters t0..t1) where it departs
    // from its chord by a quarter pixel or more.
    auto split = [&](auto&& self, size_t i, float t0, float t1) -> void {
        // Parameter spans under 1/256 are not split further, which bounds the depth at eight
        // halvings.
        if (t1 - t0 < 1.0f / 256.0f) return;
        const float tm = (t0 + t1) / 2;
        const sFPos p = at(tm), a = list[i], b = list[i + 1];
        const float dx = p.x - (a.x + b.x) / 2, dy = p.y - (a.y + b.y) / 2;
        if (dx * dx + dy * dy < 0.25f * 0.25f) return;
        list.insert(list.begin() + ptrdiff_t(i + 1), p);
        // The right half is split first: its insertions come after index i + 1, so list[i] and the
        // new point stay where the left half expects them.
        self(self, i + 1, tm, t1);
        self(self, i, t0, tm);
    };
    split(split, 0, 0, 1);
    return list;
}

// -1 leaves the cursor unchanged: in hook mode without the middle button, or while keys lend
// another tool. Each add or subtract state has two cursors, chosen by the OtherToolCursor setting.
// A pointer inside the selection always gives 9.
int selectCursorIndex(TDrawWindow* w, const TPoint& pos)
{
    TPaper* pp = w->paper();
    if (!pp || (w->isHookSysMode() && !w->hasState(stMBtn))) return -1;
    std::uint8_t set = 0;
    std::int32_t variant = 0;
    if (drawKeys::chooseModifierTool(*w, set, variant, true)) return -1;
    const bool second = toolSettings::get().OtherToolCursor != 0;
    if (!pp->hasActiveMaskImage()) return zBCursor::kSelect;
    const bool sub = subtractKey(), add = shiftKey();
    if (sub && add) return second ? 37 : 8;
    if (sub) return second ? 36 : 7;
    if (add) return second ? 35 : 6;
    const TPoint c = toCanvasInt(w, pos);
    if (pp->maskMngr->getActiveMask()->getMaskValue(c.x, c.y) > 0) return 9;
    return second ? 34 : zBCursor::kSelect;
}

// Levels other than zB1, zB2, zB4 and zB5 report success without painting. Box, polygon, polyline
// and line stroke the entered points, adding the end point unless it repeats the last one, with
// the line's end snapped. The ellipse is built from p0, or firstPos if p0 is null, to p1. The
// curve takes p1 as its control point.
bool eventDrawExecute(TDrawWindow* w, const TPoint* p0, const TPoint* p1, eDRAWMODE dm)
{
    TPaper* p = w->paper();
    TStroke* st = w->currentStroke();
    if (!p || !st || !p1) return false;
    const ePaintLevel level = p->actPaintLevel;
    if (level != PAINT_LEVEL_zB1 && level != PAINT_LEVEL_zB2 && level != PAINT_LEVEL_zB4 && level != PAINT_LEVEL_zB5)
        return true;
    SFigureInput& f = state(w);
    CFigureBrush keep(*p, *st);
    bool ok = false;
    try {
        switch (dm) {
        case DRAWMODE_BOX:
            if (f.posNum >= 4) {
                strokeThrough(w, st, asFloat(f.posList, 4), true, false);
                ok = true;
            }
            break;
        case DRAWMODE_POLYGON:
        case DRAWMODE_POLYLINE:
        case DRAWMODE_LINE: {
            if (f.posNum < 1) break;
            TPoint end = *p1;
            if (dm == DRAWMODE_LINE) end = correctLinePos(w, f.posList[0], end);
            setPt(f, f.posNum, end);
            // With three entered points and an end that differs from the third, 4 points are
            // stroked; with an end equal to it, 3.
            const int32_t n = samePos(end, f.posList[size_t(f.posNum - 1)]) ? f.posNum : f.posNum + 1;
            ok = n >= 2;
            if (ok) strokeThrough(w, st, asFloat(f.posList, n), dm == DRAWMODE_POLYGON, false);
            break;
        }
        case DRAWMODE_ELLIPSE: {
            const std::vector<sFPos> pts = ellipseViewPolygon(w, f, p0 ? *p0 : w->firstPos, *p1, constraintKey());
            ok = pts.size() >= 3;
            if (ok) strokeThrough(w, st, pts, true, true);
            break;
        }
        case DRAWMODE_CURVE: {
            const std::vector<sFPos> pts = curvePoints(sFPos{float(f.curvePos0.x), float(f.curvePos0.y)},
                                                       sFPos{float(p1->x), float(p1->y)},
                                                       sFPos{float(f.curvePos1.x), float(f.curvePos1.y)});
            // posNum becomes the sample count of the curve actually stroked.
            f.posNum = int32_t(pts.size());
            ok = pts.size() >= 2;
            if (ok) strokeThrough(w, st, pts, false, true);
            break;
        }
        default: break;
        }
    } catch (const std::bad_alloc&) {
        reportError(w, true);
        return false;
    } catch (const std::exception&) {
        reportError(w, false);
        return false;
    }
    return ok;
}

}  // namespace figureTools
