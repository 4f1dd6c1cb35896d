/*
 * Lays dabs at even path-length spacing along the smoothed, interpolated pen path. add feeds each
 * sample through the smoother and passes what it releases on to the interpolater. stroker hands
 * consecutive interpolated points to placeDabsAlongSegment, which walks each piece in layer
 * coordinates and calls placeDab once per dab. placeDab picks radius and spacing from pressure,
 * renders through renderDab and grows the update boxes. FResidueDist carries unspent spacing
 * between pieces, and isFirst stays true until the first dab of a stroker call.
 */
#include "brush/stroke_mngr5.h"

#include <algorithm>
#include <cmath>

#include "brush/nib_math.h"
#include "brush/stroke_rects.h"
#include "raster/channel.h"
#include "raster/ex_utils.h"
#include "raster/mtc.h"

namespace {

float limit01(float p)
{
    // NaN and values at or below 0 give 0; values above 1 give 1.
    if (!(p > 0.0f)) return 0.0f;
    return p > 1.0f ? 1.0f : p;
}

// Restores the stroke's pressure-to-opacity switch however the dab ends.
struct PenIfTransGuard {
    TStroke* stroke;
    bool saved;
    PenIfTransGuard(TStroke* s, bool v) : stroke(s), saved(s ? s->m_penIfTrans : false)
    {
        if (stroke) stroke->m_penIfTrans = v;
    }
    ~PenIfTransGuard()
    {
        if (stroke) stroke->m_penIfTrans = saved;
    }
    PenIfTransGuard(const PenIfTransGuard&) = delete;
    PenIfTransGuard& operator=(const PenIfTransGuard&) = delete;
};

}  // namespace

CStrokeMngr5::CStrokeMngr5(TStroke* strk, CPenRender5* pr) : CStrokeMngr5(strk, static_cast<IDabRender5*>(nullptr))
{
    setRender(pr);
}

CStrokeMngr5::CStrokeMngr5(TStroke* strk, IDabRender5* pr) : Fstroke(strk), FPenRender(pr)
{
    initStrokeParam(strokeParam);
    FInterpolater.setType(iptBSpline);
    FSmoother.setSmoothLevel(0);
    points.reserve(64);
}

void CStrokeMngr5::setObject(TStroke* strk, bool /*inDraw*/)
{
    Fstroke = strk;
    if (FPenRender) FPenRender->setStroke(strk);
}

void CStrokeMngr5::setRender(CPenRender5* pr)
{
    ownRender.set(pr);
    // FPenRender points into this object's own adapter, and a null pr leaves the manager with no
    // renderer.
    FPenRender = pr ? &ownRender : nullptr;
}

void CStrokeMngr5::setRender(IDabRender5* pr) { FPenRender = pr; }

void CStrokeMngr5::setTarget(IFlowTarget* flw, IStrokeMngr5Paper* pa)
{
    Fflow = flw;
    Fpaper = pa;
    if (FPenRender) FPenRender->setPaper(pa);
}

void CStrokeMngr5::setParam(const SStrokeParam* param)
{
    if (!param) return;
    strokeParam = *param;
    normalizeStrokeParam(strokeParam);
}

bool CStrokeMngr5::setSmoothLevel(int32_t l)
{
    if (l < 0) return false;
    // Example: a level of kMaxSmoothLevel + 5 is stored as kMaxSmoothLevel, and the call returns
    // false when that is already the level.
    l = std::min(l, kMaxSmoothLevel);
    if (l == strokeParam.smooth) return false;
    strokeParam.smooth = l;
    return true;
}

bool CStrokeMngr5::setInterpolateType(eInterpolateType t)
{
    if (t >= iptMaxNum || t == strokeParam.interpolateType) return false;
    strokeParam.interpolateType = t;
    return true;
}

void CStrokeMngr5::syncStroke()
{
    if (!Fstroke) return;
    // Opacity 0..1 is kept in thousandths and clamped, so 1.2 becomes 1000.
    strokeParam.opaque = std::clamp(nibMath::truncGuard(double(Fstroke->getOpaque()) * 1000.0), 0, 1000);
    if (FPenRender) FPenRender->updatePenColor();
}

bool CStrokeMngr5::reset(int32_t idx, IFlowTarget* flw, IStrokeMngr5Paper* pa, TStroke* strk)
{
    setTarget(flw, pa);
    reset(idx);
    setObject(strk, true);
    return true;
}

bool CStrokeMngr5::reset(int32_t idx)
{
    penPutCount = 0;
    // With no carried distance, the stroke's first dab lands on the first piece's start.
    FResidueDist = 0;
    FInterpolater.reset();
    exUtils::clearRect(updtRect);
    exUtils::clearRect(updtRectAll);
    if (Fpaper) {
        if (idx < 0)
            layerIdx = Fpaper->ActiveLayer();
        else if (idx <= Fpaper->MaxLayer())
            layerIdx = idx;
    }
    return true;
}

bool CStrokeMngr5::start(const SStrokeData* sd)
{
    if (!sd) return false;
    // Level and type are read from the record here, so changes made during a stroke take effect at
    // the next start.
    FSmoother.setSmoothLevel(strokeParam.smooth);
    FInterpolater.setType(getInterpolateType());
    if (!FSmoother.start(sd)) return false;
    if (!FInterpolater.start(sd)) return false;
    if (Fstroke) Fstroke->setPenProgress(0);
    syncStroke();
    if (FPenRender) {
        // A replay paints with the player's nib as it stands.
        if (Fpaper && Fpaper->isEventPlaying())
            FPenRender->setPenShapeObj(Fpaper->GetActivePenShapeObj(), false, false, false);
        if (Fflow) {
            const TPoint vp = Fflow->flowViewPos();
            FPenRender->startRender(Fflow->flowImage(), sd->x + float(vp.x), sd->y + float(vp.y), sd->p);
        }
    }
    return true;
}

void CStrokeMngr5::add(const SStrokeData* sd)
{
    if (!sd) return;
    if (!FSmoother.add(sd)) return;
    SStrokeData s{};
    // When the smoother releases no sample, the interpolater gets nothing.
    if (FSmoother.getSmoothData(s)) FInterpolater.add(&s);
}

void CStrokeMngr5::stroker()
{
    if (!FSmoother.isEnabled()) return;
    // Fewer than two points give no piece and no dabs.
    if (!FInterpolater.getInterpolatePoints(&points) || points.size() < 2) return;
    isFirst = true;
    // Linear mode draws only the first pair; the other types draw every consecutive pair.
    if (getInterpolateType() == iptLinear) {
        placeDabsAlongSegment(*points[0], *points[1]);
        return;
    }
    for (size_t i = 0; i + 1 < points.size(); ++i) placeDabsAlongSegment(*points[i], *points[i + 1]);
}

void CStrokeMngr5::placeDabsAlongSegment(const SStrokeData& A, const SStrokeData& B)
{
    if (!FPenRender || !Fflow || !Fpaper) return;
    float ax = A.x, ay = A.y, bx = B.x, by = B.y;
    Fpaper->convVramPosToLayerPos(layerIdx, ax, ay);
    Fpaper->convVramPosToLayerPos(layerIdx, bx, by);
    for (float v : {ax, ay, bx, by})
        if (!(std::fabs(v) <= kMaxPosition)) return;
    // The 8-by-8 box around A's paper position is added before any dab, with isFirst passed as the
    // reset flag.
    updateRects(TPoint{exUtils::roundF(A.x), exUtils::roundF(A.y)}, isFirst, 8, 8);
    const float g = float(strokeParam.prsGamma) / 100.0f;
    const float pA = strkmngr::pressureCurve(A.p, g);
    const float pB = strkmngr::pressureCurve(B.p, g);

    const float dx = bx - ax, dy = by - ay, dp = pB - pA;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (!(len <= kMaxSegment)) return;

    const float R = FPenRender->getRadius();
    // A zero, negative, NaN or infinite radius lays no dab, though a piece still uses up carried
    // distance.
    const bool canDab = R > 0.0f && std::isfinite(R);
    float rmin = R, span = 0.0f;
    if (strokeParam.enbPrsRadius) {
        rmin = FPenRender->getMinRadius();
        span = R - rmin;
    }

    // A piece shorter than kDegenerate gets one dab at A and leaves FResidueDist untouched.
    if (len < kDegenerate) {
        if (!canDab || !strkmngr::takeDabStep()) return;
        const float s = placeDab(ax, ay, pA, span, rmin);
        if (Fstroke) Fstroke->AddPenProgress(s);
        return;
    }

    // Carried distance longer than the piece is spent on it: a residue of 5 and a length of 3
    // leave 2 for the next piece.
    if (FResidueDist > len) {
        FResidueDist -= len;
        return;
    }
    if (!canDab) return;

    // These are the unit direction and the pressure change per pixel of path.
    const float ux = dx / len, uy = dy / len, up = dp / len;
    float d = FResidueDist;
    float x = ax, y = ay, p = pA;
    if (FResidueDist > kDegenerate) {
        x += ux * FResidueDist;
        y += uy * FResidueDist;
        p = limit01(p + up * FResidueDist);
    }
    // Example: a length of 10, a residue of 2 and a spacing of 3 put dabs at 2, 5 and 8; d ends at
    // 11, so 1 is carried.
    while (d < len && strkmngr::takeDabStep()) {
        const float s = placeDab(x, y, p, span, rmin);
        const float next = d + s;
        if (!(next > d)) break;  // the step no longer moves a Single
        d = next;
        x += s * ux;
        y += s * uy;
        p = limit01(p + s * up);
        if (Fstroke) Fstroke->AddPenProgress(s);
    }
    FResidueDist = std::max(0.0f, d - len);
}

// One dab at (x, y) (layer coordinates) with pressure p; answers the spacing
// to the next dab.
float CStrokeMngr5::placeDab(float x, float y, float p, float span, float rmin)
{
    const float f = strokeParam.enbPrsOpaque ? p : 1.0f;
    float rad = span * p + rmin;
    // A radius below 0.1, or NaN, is raised to 0.1.
    if (!(rad >= 0.1f)) rad = 0.1f;
    float s = FPenRender->calcPenSpace(rad, float(strokeParam.spacing) / 1000.0f);
    // For radii up to 1 the spacing is at least half the radius, so 0.5 gives at least 0.25.
    if (rad <= 1.0f) s = std::max(s, rad / 2.0f);
    // A step of 0 (an image nib of zoom 0, a stored spacing of 0) would never
    // leave the spot: the smallest spacing a record can hold is the floor,
    // taken in pixels through the renderer (an image nib's radius here is a
    // zoom, not a size). A nib with no size left falls back on the radius.
    float minStep = FPenRender->calcPenSpace(rad, float(kMinStrokeSpacing) / 1000.0f);
    if (!(minStep > 0.0f)) minStep = rad * float(kMinStrokeSpacing) / 1000.0f;
    if (!(s >= minStep)) s = minStep;

    renderDab(x, y, rad, f);

    sSize sz{};
    FPenRender->getRenderingSize(&sz);
    TPoint c{exUtils::roundF(x), exUtils::roundF(y)};
    Fpaper->convLayerPosToVramPos(layerIdx, c);
    updateRects(c, isFirst, sz.x, sz.y);
    isFirst = false;
    // The count wraps to 1, so it is 0 only before the stroke's first dab, the flag that
    // updateRects hands on.
    penPutCount = penPutCount == INT32_MAX ? 1 : penPutCount + 1;
    return s;
}

void CStrokeMngr5::renderDab(float x, float y, float rad, float f)
{
    // Opacity is opaque in thousandths times f: 800 and a pressure of 0.5 give 0.4.
    const SStrokeData locus{x, y, float(double(strokeParam.opaque) * double(f) / 1000.0)};
    const bool wc = FPenRender->getRenderMode() == PRMODE_WC && Fstroke;
    // Only in watercolour mode with a stroke does the dab see enbPrsOpaque as the stroke's switch;
    // the guard puts it back when renderDab returns.
    PenIfTransGuard keep(wc ? Fstroke : nullptr, strokeParam.enbPrsOpaque != 0);
    // One-channel renderers paint coverage 255 into the work alpha; the rest paint the foreground
    // colour into the work image.
    if (FPenRender->isEnbRender1())
        FPenRender->render1chPen(Fflow->flowAlpha(), &locus, rad, 255);
    else
        FPenRender->render4chPen(Fflow->flowImage(), &locus, rad, FPenRender->getFgColor());
}

void CStrokeMngr5::updateRects(TPoint centre, bool resetRect, int32_t hx, int32_t hy)
{
    strkmngr::addUpdateRect(updtRect, updtRectAll, centre, penPutCount == 0, resetRect, hx, hy);
}

void CStrokeMngr5::getUpdateBox(sBox& box) const { strkmngr::evenBox(updtRect, box); }

void CStrokeMngr5::getUpdateAllBox(sBox& box) const { strkmngr::evenBox(updtRectAll, box); }

void CStrokeMngr5::clearFlowAlpha(const sBox* box, bool force)
{
    strkmngr::clearFlowAlpha(Fflow, FPenRender && FPenRender->isEnbRender1(), box, force);
}

void CStrokeMngr5::endStroke()
{
    if (FPenRender) FPenRender->endRender();
}
