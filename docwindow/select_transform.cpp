// The frame and its markers, and how drags, arrow keys and typed values
// change it.
#include "docwindow/select_transform.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "raster/ex_utils.h"

using namespace transformGeo;

namespace {

int32_t roundi(float v) { return exUtils::roundF(v); }
sFPos add(const sFPos& a, const sFPos& b) { return sFPos{a.x + b.x, a.y + b.y}; }
sFPos sub(const sFPos& a, const sFPos& b) { return sFPos{a.x - b.x, a.y - b.y}; }
sFPos neg(const sFPos& a) { return sFPos{-a.x, -a.y}; }
// Markers 0..3 are the corners as createFreeTransform lays them: top-left, top-right,
// bottom-right, bottom-left. Markers 4..7 are the midpoints of the top, right, bottom and left
// edges.
bool isCorner(int32_t m) { return m >= 0 && m <= 3; }
bool isEdge(int32_t m) { return m >= 4 && m <= 7; }

// The points are compared for exact float equality. The typed-scale run relies on this to tell
// whether the frame is still the one it left.
bool samePoints(const transformGeo::TFramePoints& a, const transformGeo::TFramePoints& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

// (x, y) turned by angle.
sFPos turn(const sFPos& p, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return sFPos{c * p.x - s * p.y, s * p.x + c * p.y};
}

}  // namespace

// The host may be null, and every call on it is checked. Type 99 matches none of the transform
// cases 12..17, so transform and setOptionFormValue change nothing until a type is set.
TFreeTransform::TFreeTransform(TPaper& paper, std::unique_ptr<ITransformHost> host)
    : m_paper(paper), m_ownedHost(std::move(host)), m_host(m_ownedHost.get())
{
    FTransformType = 99;
    FLastPressMarker = 99;
    FMarkerTypeNow = mkNone;
    FIsSimpleMove = true;
}

TFreeTransform::~TFreeTransform() = default;

// A zoom of zero or below counts as 1, so the tolerances and move deltas that divide by it stay
// finite.
float TFreeTransform::zoomScale() const
{
    const float z = m_paper.GetZoomScale();
    return z > 0 ? z : 1.0f;
}

// Works out the bounding box, in view coordinates, of the four corners and the anchor, and reports
// it widened by the marker margin.
void TFreeTransform::redraw() const
{
    if (!m_host) return;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (size_t i : {0, 1, 2, 3, 8}) {
        sFPos f = FViewPoints[i];
        m_paper.convToViewPos(f);
        const float x = f.x, y = f.y;
        if (i == 0) x0 = x1 = x, y0 = y1 = y;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    // The markers reach 10 pixels beyond their points.
    const auto at = [](float v) { return int32_t(std::clamp(v, -1e8f, 1e8f)); };
    // Clamping before the int conversion keeps a point far off the view from overflowing.
    m_host->frameChanged(sRect{at(x0) - 12, at(y0) - 12, at(x1) + 13, at(y1) + 13});
}

// ---- frame and markers ----

bool TFreeTransform::createFreeTransform()
{
    // The frame starts on the enabled rectangle of the active mask. Without one, it starts on the
    // active layer's content rectangle shifted by the layer's view position. It fails when the
    // layer has no image or no visible content.
    sRect r{};
    const CMaskData* md = m_paper.maskMngr ? m_paper.maskMngr->getActiveMask() : nullptr;
    if (!(md && md->hasMask() && md->getMaskEnbRect(r))) {
        const CLayerData* ld = m_paper.getActiveLayerData();
        sRect vis{};
        if (!ld || !ld->imageTC || !ld->imageTC->findVisibleRect(vis) || !ld->imageTC->findRect(r)) return false;
        r = sRect{r.x0 - ld->viewPos.x, r.y0 - ld->viewPos.y, r.x1 - ld->viewPos.x, r.y1 - ld->viewPos.y};
    }
    const float x0 = float(r.x0), y0 = float(r.y0), x1 = float(r.x1), y1 = float(r.y1);
    TFramePoints& p = FViewPoints;
    p[0] = {x0, y0}, p[1] = {x1, y0}, p[2] = {x1, y1}, p[3] = {x0, y1};
    p[4] = {(x0 + x1) / 2, y0}, p[5] = {x1, (y0 + y1) / 2}, p[6] = {(x0 + x1) / 2, y1}, p[7] = {x0, (y0 + y1) / 2};
    // Point 9 is the centre. Point 8, the anchor, starts on it.
    p[9] = {(x0 + x1) / 2, (y0 + y1) / 2};
    p[8] = p[9];
    saveTransStartPoints();
    FTransPoints = FFirstPoints = FViewPoints;
    // Truncated to whole pixels. This is the 100 % size that setOptionFormValue measures against.
    FFirstWidth = int32_t(x1 - x0);
    FFirstHeight = int32_t(y1 - y0);
    FScaleW = FScaleH = 100;
    FFrameAngle = FLastOptAngle = FDistortionH = FDistortionV = 0;
    FDatumPos = FLastDatumPos = p[9];
    FIsFreeTransform = true;
    redraw();
    return true;
}

sFPos TFreeTransform::getMarkerPoints(int32_t markerType) const
{
    // An index outside 0..9 gives the origin.
    return markerType >= 0 && markerType <= 9 ? FViewPoints[size_t(markerType)] : sFPos{0, 0};
}

void TFreeTransform::setMarkerTypeInPos(const sFPos& pos) { FMarkerTypeNow = markerTypeInPos(pos); }

// The 10 view-pixel tolerance is turned into document units by the zoom. The anchor is tested
// first, so it wins over a marker under it. Markers are then tried in order 0..7, and anything
// else is inside or outside the frame.
int32_t TFreeTransform::markerTypeInPos(const sFPos& pos) const
{
    const float t = 10.0f / zoomScale();
    if (isNearPoint(FViewPoints[8], pos, t)) return mkAnchor;
    for (int32_t m = 0; m < 8; ++m)
        if (isNearPoint(FViewPoints[size_t(m)], pos, t)) return m;
    return isInsideFrame(FViewPoints.data(), pos) ? mkInside : mkOutside;
}

bool TFreeTransform::getAngle(float& angle, const sFPos& pos) const { return getAngle(angle, pos, FViewPoints[8]); }

bool TFreeTransform::getAngle(float& angle, const sFPos& pos1, const sFPos& pos2)
{
    angle = std::atan2(pos1.y - pos2.y, pos1.x - pos2.x);
    return true;
}

bool TFreeTransform::getCurAngle(int32_t m1, int32_t m2, float& angle) const
{
    if (m1 < 0 || m1 > 9 || m2 < 0 || m2 > 9) return false;
    const sFPos a = FViewPoints[size_t(m1)], b = FViewPoints[size_t(m2)];
    // The result is the negative of what getAngle gives for the same two points.
    angle = -std::atan2(a.y - b.y, a.x - b.x);
    return true;
}

// An unturned frame starts from its view points. A turned one starts from the frame space
// FTransPoints, which updateViewPoints turns by FFrameAngle to make the view.
void TFreeTransform::saveTransStartPoints() { FDragStartTransPoints = FFrameAngle == 0 ? FViewPoints : FTransPoints; }

sBox TFreeTransform::getUpdateBox() const
{
    return sBox{.x = FLastUdtBox.x - FTrnsImageViewPos.x, .y = FLastUdtBox.y - FTrnsImageViewPos.y,
                .w = FLastUdtBox.w, .h = FLastUdtBox.h};
}

// Midpoints are taken from the rounded corners in view coordinates, so the edge squares sit on the
// drawn lines. Every marker is a 10 x 10 square, and the anchor is a circle with a cross.
void TFreeTransform::drawDc(QPainter& dc) const
{
    if (!FIsFreeTransform) return;
    QPoint q[8];
    for (int i = 0; i < 4; ++i) {
        sFPos f = FViewPoints[size_t(i)];
        m_paper.convToViewPos(f);
        q[i] = QPoint(roundi(f.x), roundi(f.y));
    }
    const auto mid = [](const QPoint& a, const QPoint& b) {
        return QPoint(roundi(float(a.x() + b.x()) * 0.5f), roundi(float(a.y() + b.y()) * 0.5f));
    };
    q[4] = mid(q[0], q[1]), q[5] = mid(q[1], q[2]), q[6] = mid(q[2], q[3]), q[7] = mid(q[3], q[0]);
    for (int i = 0; i < 4; ++i) dc.drawLine(q[i], q[(i + 1) % 4]);
    for (const QPoint& m : q) dc.drawRect(QRect(m.x() - 5, m.y() - 5, 10, 10));
    sFPos a = FViewPoints[8];
    m_paper.convToViewPos(a);
    const QPoint c(roundi(a.x), roundi(a.y));
    dc.drawEllipse(QRect(c.x() - 5, c.y() - 5, 10, 10));
    dc.drawLine(c.x() - 9, c.y(), c.x() + 9, c.y());
    dc.drawLine(c.x(), c.y() - 9, c.x(), c.y() + 9);
}

// ---- view points ----

void TFreeTransform::rotateFrame(const TFramePoints& src, const sFPos& centre, float angle)
{
    // Only the corners are turned; the midpoints and the centre are worked out again from them.
    for (size_t i = 0; i < 4; ++i) FViewPoints[i] = rotateScalePoint(src[i], centre, 1.0f, 1.0f, angle);
    calcMidPoints(FViewPoints);
    calcCenter(FViewPoints);
}

// Rebuilds the view from the frame space. The points are copied with the anchor kept, turned by
// the frame angle about the datum, and during a rotate drag (type 14) turned again by the live
// turn about the anchor. An anchor drag (type 16) leaves the view as it is.
void TFreeTransform::updateViewPoints()
{
    const int32_t type = FTransformType;
    if (type != 16) {
        const sFPos anchor = FViewPoints[8];
        FViewPoints = FTransPoints;
        FViewPoints[8] = anchor;
        if (FFrameAngle != 0) rotateFrame(FTransPoints, FDatumPos, FFrameAngle);
        if (FRotateAngle != 0 && type == 14) {
            const TFramePoints now = FViewPoints;
            rotateFrame(now, anchor, FRotateAngle);
        }
    }
    // An anchor that was not moved stays on the centre. One attached to a marker follows that
    // marker, and during a rotate drag it takes the frame space's anchor.
    if (!FIsMovedAnchor && FMarkerTypeOnAnchor == 9 && type != 14 && type != 17) {
        FViewPoints[8] = FViewPoints[9];
    } else if (FIsMovedAnchor && FMarkerTypeOnAnchor != 99 && type != 17) {
        FViewPoints[8] = type == 14 ? FTransPoints[8] : FViewPoints[size_t(std::clamp(FMarkerTypeOnAnchor, 0, 9))];
    }
    // This keeps the frame space's anchor the same as the view's.
    FTransPoints[8] = FViewPoints[8];
}

void TFreeTransform::calcVanishingPoints()
{
    const TFramePoints& p = FTransPoints;
    const bool a = crossPoint(p[0], p[1], p[3], p[2], FVanishingPoint1);
    const bool b = crossPoint(p[1], p[2], p[0], p[3], FVanishingPoint2);
    // Perspective drags are used only when both pairs of opposite edges cross.
    FIsVanishingPoint = a && b;
}

// ---- drags ----

void TFreeTransform::initParam()
{
    FScaleW = FScaleH = 100;
    FRotateAngle = FLastOptAngle = FDistortionH = FDistortionV = 0;
}

// Records the pointer's angle about the anchor and clears the running move and turn. It also takes
// the snapshot and vanishing points that every later step of the drag measures from.
void TFreeTransform::dragStart(const sFPos& pos)
{
    getAngle(FLastAngle, pos);
    FMoveDx = FMoveDy = 0;
    FRotateAngle = 0;
    saveTransStartPoints();
    calcVanishingPoints();
}

// Turns a screen delta into the document: divided by the zoom, x mirrored for a reversed view, and
// turned by the view's rotation. For scale drags (13, 17) on a turned frame it is also turned back
// into frame space. Example: zoom 2 and dx 10 add 5.
void TFreeTransform::addMoveDelta(float dx, float dy)
{
    const float z = zoomScale();
    sFPos m{(m_paper.bVisReverse ? -dx : dx) / z, dy / z};
    if (m_paper.m_vr != 0)
        m = sFPos{m_paper.m_cos * m.x - m_paper.m_sin * m.y, m_paper.m_sin * m.x + m_paper.m_cos * m.y};
    if (FFrameAngle != 0 && (FTransformType == 13 || FTransformType == 17)) m = turn(m, -FFrameAngle);
    // The delta is added up because moveMarker always starts again from the drag's start points.
    FMoveDx += m.x;
    FMoveDy += m.y;
}

void TFreeTransform::transform(const sFPos& pos, float dx, float dy)
{
    if (dx == 0 && dy == 0) return;
    addMoveDelta(dx, dy);
    switch (FTransformType) {
    // Moving the whole frame carries the datum with the centre.
    case 12:
        moveMarker(false, false, FMoveDx, FMoveDy, false);
        FDatumPos = FLastDatumPos = FTransPoints[9];
        break;
    case 13:
    case 17:
        moveMarker(exUtils::isKeyDown(VK_SHIFT), exUtils::isKeyDown(VK_CONTROL), FMoveDx, FMoveDy,
                   exUtils::isKeyDown(VK_MENU));
        FLastDatumPos = FTransPoints[9];
        FIsSimpleMove = false;
        break;
    case 14:
        // A failed turn still refreshes the frame but reports nothing to the palette.
        if (!rotateStep(pos)) {
            updateViewPoints();
            redraw();
            return;
        }
        FIsSimpleMove = false;
        break;
    case 16: moveAnchor(pos); break;
    default: break;
    }
    // The palette shows the frame this step leaves.
    updateViewPoints();
    setOptionFormValue(int32_t(dx), int32_t(dy));
    redraw();
}

sFPos TFreeTransform::startAnchor() const
{
    const TFramePoints& S = FDragStartTransPoints;
    if (FFrameAngle != 0 && FIsMovedAnchor) return rotateScalePoint(S[8], S[9], 1.0f, 1.0f, -FFrameAngle);
    return S[8];
}

// Starts from the drag's start points, so d is the whole move so far; o is the symmetric marker.
// Shift on a corner keeps it on a line; Alt mirrors the move. Shift with Ctrl slides along an
// edge. Each early return leaves the frame at its start points, except Alt on a corner, whose
// scaled frame is kept.
void TFreeTransform::moveMarker(bool shift, bool ctrl, float dx, float dy, bool alt)
{
    const TFramePoints& S = FDragStartTransPoints;
    FTransPoints = S;
    const int32_t m = FMarkerTypeNow, o = getSymmetricMarker(m);
    sFPos d{dx, dy}, e{0, 0};
    if (shift && !ctrl && isCorner(m)) constrainToDiagonal(m, o, alt, d);
    if (alt && mirrorDelta(m, o, shift, ctrl, d, e)) return;
    if (shift && ctrl && !constrainToEdge(m, d)) return;
    if (isCorner(m)) {
        FIsSimpleMove = false;
        if (!dragCorner(m, o, ctrl, d)) return;
        if (shift && ctrl && alt) {
            // The neighbour across the edge the corner slid along.
            static constexpr int32_t kAlong[4] = {1, 0, 3, 2}, kAcross[4] = {3, 2, 1, 0};
            // Example: corner 0 moved mostly sideways drags corner 1 by -d; moved mostly up or
            // down, it drags corner 3.
            const int32_t n = std::abs(d.x) >= std::abs(d.y) ? kAlong[m] : kAcross[m];
            if (!dragCorner(n, m, ctrl, neg(d))) return;
        } else if (alt && !dragCorner(o, m, ctrl, neg(d))) {
            return;
        }
    } else if (isEdge(m)) {
        FIsSimpleMove = false;
        if (!dragEdge(m, ctrl, d)) return;
        if (alt && !dragEdge(o, ctrl, e)) return;
    } else if (m == mkInside || m == mkNone) {
        // Inside the frame, or with no marker, all four corners move together.
        moveCorners(FTransPoints, d);
    } else {
        return;
    }
    calcMidPoints(FTransPoints);
    calcCenter(FTransPoints);
}

// Moves corner m by d, and with Ctrl only that corner. Otherwise neighbours A and B are moved to
// keep the frame's shape. Without vanishing points they go to crossings of lines through the moved
// and the opposite corner. With them, each neighbour lies on the line from the moved corner to its
// edge's vanishing point and the line from the opposite corner to the other one. It returns false
// when lines fail to cross.
bool TFreeTransform::dragCorner(int32_t m, int32_t o, bool ctrl, sFPos d)
{
    TFramePoints& P = FTransPoints;
    const sFPos startA = P[size_t(m == 0 || m == 2 ? 1 : 2)], startB = P[size_t(m == 0 || m == 2 ? 3 : 0)];
    const size_t A = m == 0 || m == 2 ? 1 : 2, B = m == 0 || m == 2 ? 3 : 0;
    P[size_t(m)] = add(P[size_t(m)], d);
    if (ctrl) return true;
    const sFPos pm = P[size_t(m)], po = P[size_t(o)];
    sFPos na{}, nb{};
    if (!FIsVanishingPoint) {
        if (!crossPoint(pm, add(startA, d), po, startA, na)) return false;
        P[A] = na;
        if (!crossPoint(startB, po, add(startB, d), pm, nb)) return false;
        P[B] = nb;
        return true;
    }
    // Edges 0-1 and 3-2 run to the first vanishing point, 1-2 and 0-3 to the second.
    const auto vpOf = [this](size_t a, size_t b) {
        const bool first = (a == 0 && b == 1) || (a == 1 && b == 0) || (a == 3 && b == 2) || (a == 2 && b == 3);
        return first ? FVanishingPoint1 : FVanishingPoint2;
    };
    const auto other = [this](const sFPos& vp) {
        return vp.x == FVanishingPoint1.x && vp.y == FVanishingPoint1.y ? FVanishingPoint2 : FVanishingPoint1;
    };
    const sFPos va = vpOf(size_t(m), A), vb = vpOf(size_t(m), B);
    if (!crossPoint(pm, va, po, other(va), na)) return false;
    P[A] = na;
    if (!crossPoint(pm, vb, po, other(vb), nb)) return false;
    P[B] = nb;
    return true;
}

// kEnds gives the two corner ends of edges 4..7. With Ctrl the edge moves straight by d. Otherwise
// both ends move by d and each is then set back onto a line through its start position. With
// vanishing points, the line to the other point makes the sides keep converging.
bool TFreeTransform::dragEdge(int32_t m, bool ctrl, sFPos d)
{
    static constexpr int32_t kEnds[4][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}};
    TFramePoints& P = FTransPoints;
    const TFramePoints& S = FDragStartTransPoints;
    const size_t c1 = size_t(kEnds[m - 4][0]), c2 = size_t(kEnds[m - 4][1]);
    P[size_t(m)] = add(P[size_t(m)], d);
    if (ctrl) {
        P[c1] = add(P[c1], d);
        P[c2] = add(P[c2], d);
        return true;
    }
    sFPos n1{}, n2{};
    if (!FIsVanishingPoint) {
        P[c1] = add(P[c1], d);
        P[c2] = add(P[c2], d);
        if (!crossPoint(P[c1], P[c2], S[c1], S[size_t(getSymmetricMarker(int32_t(c2)))], n1)) return false;
        P[c1] = n1;
        if (!crossPoint(P[c2], P[c1], S[c2], S[size_t(getSymmetricMarker(int32_t(c1)))], n2)) return false;
        P[c2] = n2;
        return true;
    }
    const bool topBottom = m == 4 || m == 6;
    for (size_t c : {c1, c2}) {
        sFPos n{};
        const bool ok = topBottom ? crossPoint(P[size_t(m)], FVanishingPoint1, S[c], FVanishingPoint2, n)
                                  : crossPoint(S[c], FVanishingPoint1, P[size_t(m)], FVanishingPoint2, n);
        if (!ok) return false;
        P[c] = n;
    }
    return true;
}

// T2 is T reflected across a line at the diagonal's angle, so the line T–T2 is at right angles to
// the diagonal. d becomes the move to where that line meets the line from the start corner through
// R. Example: start corner (10,10), opposite corner (0,0), T (14,10) give X (12,12) and d (2,2).
void TFreeTransform::constrainToDiagonal(int32_t m, int32_t o, bool alt, sFPos& d) const
{
    const TFramePoints& S = FDragStartTransPoints;
    const sFPos sm = S[size_t(m)], so = S[size_t(o)];
    const sFPos T = add(sm, d), R = alt ? startAnchor() : so;
    const float th = std::atan2(sm.y - so.y, sm.x - so.x);
    const float c2 = std::cos(2 * th), s2 = std::sin(2 * th);
    const sFPos T2{c2 * T.x + s2 * T.y, s2 * T.x - c2 * T.y};
    sFPos X{};
    if (crossPoint(sm, R, T2, T, X)) d = sub(X, sm);
}

// For a corner the whole frame is scaled about the anchor, and true stops moveMarker. Example: a
// corner 10 right of the anchor dragged 5 further gives 150 %. For an edge, e becomes the opposite
// edge's mirrored move scaled by the ratio r of distances from the anchor, and false lets
// moveMarker apply it.
bool TFreeTransform::mirrorDelta(int32_t m, int32_t o, bool shift, bool ctrl, const sFPos& d, sFPos& e)
{
    const TFramePoints& S = FDragStartTransPoints;
    const sFPos A = startAnchor();
    const sFPos sm = S[size_t(m)];
    if (isCorner(m)) {
        if (ctrl) return false;
        // The start offsets are rounded to a tenth before dividing.
        const float ox = float(roundi((sm.x - A.x) * 10)) * 0.1f, oy = float(roundi((sm.y - A.y) * 10)) * 0.1f;
        const float sx = ox == 0 ? 100.0f : (sm.x + d.x - A.x) / ox * 100.0f;
        const float sy = oy == 0 ? 100.0f : (sm.y + d.y - A.y) / oy * 100.0f;
        // This resets the scale, so scalePoints turns the percentages straight into factors.
        FScaleW = FScaleH = 100;
        scalePoints(S, A, sx, sy);
        FTransformType = 17;
        return true;
    }
    if (!isEdge(m)) return false;
    const float near = std::hypot(sm.x - A.x, sm.y - A.y);
    const sFPos so = S[size_t(o)];
    // An edge on the anchor leaves the opposite edge where it is.
    const float r = near > 0 ? std::hypot(so.x - A.x, so.y - A.y) / near : 0.0f;
    if (m == 5 || m == 7) {
        e.x = shift ? 0.0f : -d.x * r;
        e.y = ctrl && !shift ? -d.y * r : 0.0f;
    } else {
        e.x = ctrl ? -d.x * r : 0.0f;
        e.y = shift ? 0.0f : -d.y * r;
    }
    return false;
}

// Shift with Ctrl. A corner is placed where a vertical or a horizontal line through the target
// meets one of its two start edges, whichever gives the larger move. An edge midpoint goes where
// such a line meets its own edge, so it moves only along it. The result is false when lines fail
// to cross.
bool TFreeTransform::constrainToEdge(int32_t m, sFPos& d) const
{
    const TFramePoints& S = FDragStartTransPoints;
    const sFPos sm = isCorner(m) || isEdge(m) ? S[size_t(m)] : sFPos{0, 0};
    const sFPos T = add(sm, d);
    const sFPos up{T.x, T.y - 1}, left{T.x - 1, T.y};
    if (isCorner(m)) {
        static constexpr int32_t kPartners[4][2] = {{1, 3}, {0, 2}, {3, 1}, {2, 0}};
        sFPos X1{}, X2{};
        if (!crossPoint(sm, S[size_t(kPartners[m][0])], up, T, X1)) return false;
        if (!crossPoint(sm, S[size_t(kPartners[m][1])], left, T, X2)) return false;
        d = std::abs(X1.x - sm.x) >= std::abs(X2.y - sm.y) ? sub(X1, sm) : sub(X2, sm);
        return true;
    }
    if (isEdge(m)) {
        static constexpr int32_t kEnds[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
        const sFPos a = S[size_t(kEnds[m - 4][0])], b = S[size_t(kEnds[m - 4][1])];
        sFPos X{};
        if (!crossPoint(a, b, m == 5 || m == 7 ? left : up, T, X)) return false;
        d = sub(X, sm);
    }
    return true;
}

void TFreeTransform::scalePoints(const TFramePoints& points, const sFPos& anchor, float sx, float sy)
{
    // The factors are relative to the current scale. Example: FScaleW 150 and sx 300 give kx 2.
    const float kx = sx / FScaleW, ky = sy / FScaleH;
    for (size_t i = 0; i < 4; ++i) FTransPoints[i] = rotateScalePoint(points[i], anchor, kx, ky, 0.0f);
    calcMidPoints(FTransPoints);
    calcCenter(FTransPoints);
}

bool TFreeTransform::rotateStep(const sFPos& pos)
{
    float a = 0;
    if (!getAngle(a, pos)) return false;
    // Adding only the change since the last step, wrapped, keeps atan2's jump at ±π from spinning
    // the frame.
    FRotateAngle = wrapAngle(FRotateAngle + a - FLastAngle);
    FLastAngle = a;
    return true;
}

// The anchor snaps within 8 view pixels. The centre is tried first, which also marks the anchor as
// not moved. Markers 0..7 come next in order, and the anchor stays moved but attached to the
// marker. Anywhere else it is free (99).
void TFreeTransform::moveAnchor(const sFPos& pos)
{
    FViewPoints[8] = pos;
    FMarkerTypeOnAnchor = 99;
    FIsMovedAnchor = true;
    const float t = 8.0f / zoomScale();
    if (isNearPoint(FViewPoints[9], FViewPoints[8], t)) {
        FViewPoints[8] = FViewPoints[9];
        FMarkerTypeOnAnchor = 9;
        FIsMovedAnchor = false;
        return;
    }
    for (int32_t m = 0; m < 8; ++m)
        if (isNearPoint(FViewPoints[size_t(m)], FViewPoints[8], t)) {
            FViewPoints[8] = FViewPoints[size_t(m)];
            FMarkerTypeOnAnchor = m;
            return;
        }
}

void TFreeTransform::dragEnd()
{
    FMoveDx = FMoveDy = 0;
    FLastUdtBox = frameBoxOnLayer();
    // The turn is taken into the frame once: a key move runs this end again.
    FFrameAngle = wrapAngle(FFrameAngle + FRotateAngle);
    FRotateAngle = 0;
    // Unless the anchor sits on the centre outside a scale drag, the frame space is moved by how
    // far the view centre has gone since the last datum. This keeps the frame space under the
    // turned view.
    if (!(FMarkerTypeOnAnchor == 9 && FTransformType != 13 && FTransformType != 17)) {
        FDatumPos = FViewPoints[9];
        moveCorners(FTransPoints, sub(FDatumPos, FLastDatumPos));
        calcMidPoints(FTransPoints);
        calcCenter(FTransPoints);
    }
    FLastDatumPos = FViewPoints[9];
}

// A key move. The view and frame space shift by the same whole-unit offset. The anchor follows a
// marker it is attached to, or the centre when it was not moved and is attached to or sits on the
// drag's start centre. That test is made before anything moves.
void TFreeTransform::setTransformOfs(const TPoint& ofs)
{
    const sFPos d{float(ofs.x), float(ofs.y)};
    const sFPos anchor = FViewPoints[8];
    const bool onStartCentre =
        anchor.x == FDragStartTransPoints[9].x && anchor.y == FDragStartTransPoints[9].y;
    moveCorners(FViewPoints, d);
    calcMidPoints(FViewPoints);
    calcCenter(FViewPoints);
    if (FMarkerTypeOnAnchor >= 0 && FMarkerTypeOnAnchor <= 7)
        FViewPoints[8] = FViewPoints[size_t(FMarkerTypeOnAnchor)];
    else if (!FIsMovedAnchor && (FMarkerTypeOnAnchor == 9 || onStartCentre))
        FViewPoints[8] = FViewPoints[9];
    // The frame space moves along, so that a turned frame keeps the move
    // whether or not the drag end moves the datum.
    moveCorners(FTransPoints, d);
    calcMidPoints(FTransPoints);
    calcCenter(FTransPoints);
    FTransPoints[8] = FViewPoints[8];
    FDatumPos = add(FDatumPos, d);
    // Both datums shift, so a later dragEnd sees no extra centre movement.
    FLastDatumPos = add(FLastDatumPos, d);
    // The renderings that follow are a move's, whatever the pointer hovers.
    FMarkerTypeNow = mkNone;
    redraw();
}

void TFreeTransform::skewPoints(float tanH, float tanV)
{
    TFramePoints& P = FTransPoints;
    // Width and height are rounded midpoint distances.
    const float w = float(std::abs(roundi(P[5].x - P[7].x))), h = float(std::abs(roundi(P[6].y - P[4].y)));
    const float sh = h * tanH, sv = w * tanV;
    // The top corners shift by h·tanH and the bottom ones by -h·tanH in x. The left corners shift
    // by w·tanV and the right ones by -w·tanV in y.
    P[0] = add(P[0], {sh, sv});
    P[1] = add(P[1], {sh, -sv});
    P[2] = add(P[2], {-sh, -sv});
    P[3] = add(P[3], {-sh, sv});
}

// Applies one typed palette value from the current frame, then commits it with dragEnd, as a drag
// end would.
void TFreeTransform::changeTransformParam(int32_t activeType, float dx, float dy, float angle)
{
    if (!FIsFreeTransform) return;
    FMoveDx = FMoveDy = FRotateAngle = 0;
    saveTransStartPoints();
    calcVanishingPoints();
    FMarkerTypeNow = mkNone;
    switch (activeType) {
    case 13: {
        // Written so that NaN, which fails every comparison, is also refused.
        if (!(dx > 0) || !(dy > 0) || !std::isfinite(dx) || !std::isfinite(dy)) return;
        FIsSimpleMove = false;
        sFPos A = FTransPoints[8];
        if (FFrameAngle != 0 && FIsMovedAnchor) A = rotateScalePoint(A, FTransPoints[9], 1.0f, 1.0f, -FFrameAngle);
        // A scale typed a digit at a time arrives as a run of scales (1, 15,
        // 150): each starts again from the frame before the run, so that
        // the fixed-point steps through the small ones leave no error.
        TTypedScale& run = m_typedScale;
        if (!run.valid || !samePoints(run.result, FTransPoints))
            run = TTypedScale{true, FTransPoints, {}, FScaleW, FScaleH};
        FScaleW = run.w, FScaleH = run.h;
        scalePoints(run.base, A, dx, dy);
        FLastDatumPos = FTransPoints[9];
        // The typed percentages become the current scale for the next scalePoints.
        FScaleW = dx, FScaleH = dy;
        break;
    }
    case 14:
        if (!std::isfinite(angle)) return;
        // Only the change since the last typed angle is turned.
        FRotateAngle = wrapAngle(angle - FLastOptAngle);
        FLastOptAngle = angle;
        FIsSimpleMove = false;
        break;
    case 15: {
        if (!std::isfinite(dx) || !std::isfinite(dy)) return;
        FIsSimpleMove = false;
        // Skew angles are in radians. Only the difference of their tangents from the last typed
        // skew is applied.
        const float th = std::tan(dx) - std::tan(FDistortionH), tv = std::tan(dy) - std::tan(FDistortionV);
        FDistortionH = dx, FDistortionV = dy;
        skewPoints(th, tv);
        calcMidPoints(FTransPoints);
        calcCenter(FTransPoints);
        FLastDatumPos = FTransPoints[9];
        break;
    }
    case 16:
        if (!std::isfinite(dx) || !std::isfinite(dy)) return;
        moveAnchor(sFPos{dx, dy});
        break;
    default: return;
    }
    FTransformType = activeType;
    updateViewPoints();
    redraw();
    // Moving the anchor changes no pixels, so the mask and image are left alone.
    if (activeType != 16) {
        transformMask();
        if (FIsTransformImage) {
            transformImage(false);
            if (m_host) m_host->layerChanged(getUpdateBox());
        }
    }
    dragEnd();
    // The result is recorded after dragEnd, so the next typed scale compares against the committed
    // frame.
    if (activeType == 13) m_typedScale.result = FTransPoints;
}

void TFreeTransform::setOptionFormValue(int32_t dx, int32_t dy)
{
    (void)dx, (void)dy;
    switch (FTransformType) {
    case 12:
    case 16:
        if (m_host) m_host->setTransDat(FViewPoints[8].x, FViewPoints[8].y);
        break;
    case 13:
    case 17: {
        TFramePoints p = FViewPoints;
        if (FFrameAngle != 0)
            for (size_t i = 0; i < 8; ++i) p[i] = rotateScalePoint(p[i], FViewPoints[8], 1.0f, 1.0f, -FFrameAngle);
        const sRect r = calcPointsRect(p);
        const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0;
        // Back at the first size shows (and keeps, for the typed scales) 100 %.
        if (FFirstWidth == 0 || FFirstHeight == 0) break;
        // Rounded to a tenth of a percent. Example: 150 pixels wide against a first width of 100
        // gives 150.0.
        FScaleW = float(roundi(float(w) / float(FFirstWidth) * 1000)) * 0.1f;
        FScaleH = float(roundi(float(h) / float(FFirstHeight) * 1000)) * 0.1f;
        if (m_host) m_host->setTransScale(FScaleW, FScaleH);
        break;
    }
    case 14:
        FLastOptAngle = FFrameAngle + FRotateAngle;
        // Radians become degrees for the palette.
        if (m_host) m_host->setTransAngle(FLastOptAngle * 180.0f / 3.14159265358979f);
        break;
    default: break;
    }
}

// Puts the palette at the anchor's position, 100 % and 0 degrees.
void TFreeTransform::initOptionFormValue()
{
    if (!m_host) return;
    m_host->setTransDat(FViewPoints[8].x, FViewPoints[8].y);
    m_host->setTransScale(100, 100);
    m_host->setTransAngle(0);
}
