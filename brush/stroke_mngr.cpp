/*
 * Turns the corrector's newest segment into dabs on the work image. start restarts the corrector
 * and the renderer. Each stroker call reads P0 and P1, moves them into layer coordinates and walks
 * the longer-axis distance in equal steps. On steps picked by the stroke-wide penCount it renders
 * a dab, grows the update boxes and adds to the stroke's progress. reset and setTarget decide
 * which paper, layer and work image the steps reach, and renderDab sets the renderer up for each
 * dab.
 */
#include "brush/stroke_mngr.h"

#include <algorithm>
#include <cmath>

#include "brush/nib_math.h"
#include "brush/stroke_rects.h"
#include "raster/channel.h"
#include "raster/ex_utils.h"
#include "raster/mtc.h"

CStrokeMngr::CStrokeMngr(TStroke* strk, IDabRender4* pr) : Fstroke(strk), penRender(pr)
{
    initStrokeParam(strokeParam);
}

void CStrokeMngr::setObject(TStroke* strk, bool /*inDraw*/)
{
    Fstroke = strk;
    if (penRender) penRender->setStroke(strk);
}

void CStrokeMngr::setTarget(IFlowTarget* flw, IStrokeMngrPaper* pa)
{
    Fflow = flw;
    Fpaper = pa;
    if (penRender) penRender->setPaper(pa);
}

void CStrokeMngr::setParam(const SStrokeParam* param)
{
    if (!param) return;
    strokeParam = *param;
    normalizeStrokeParam(strokeParam);
}

void CStrokeMngr::syncStroke()
{
    if (!Fstroke) return;
    // The stroke's opacity 0..1 is held in the record in thousandths, so 0.8 becomes 800.
    strokeParam.opaque = nibMath::truncGuard(double(Fstroke->getOpaque()) * 1000.0);
    if (penRender) penRender->updatePenColor();
}

bool CStrokeMngr::reset(int32_t idx, IFlowTarget* flw, IStrokeMngrPaper* pa, TStroke* strk)
{
    setTarget(flw, pa);
    reset(idx);
    setObject(strk, true);
    return true;
}

bool CStrokeMngr::reset(int32_t idx)
{
    penPutCount = 0;
    penCount = 0;
    bDirWold = -1;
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

bool CStrokeMngr::start(const SStrokeData* sd)
{
    if (!sd || !correcter.start()) return false;
    correcter.add(sd);
    if (Fstroke) Fstroke->setPenProgress(0);
    syncStroke();
    if (penRender) {
        // A replay paints with the player's nib as it stands.
        if (Fpaper && Fpaper->isEventPlaying())
            penRender->setPenShapeObj(Fpaper->GetActivePenShapeObj(), false, false, false);
        if (Fflow) {
            const TPoint vp = Fflow->flowViewPos();
            penRender->startRender(&Fflow->flowImage(), sd->x + float(vp.x), sd->y + float(vp.y), sd->p);
        }
    }
    return true;
}

int32_t CStrokeMngr::stroker()
{
    if (!penRender || !Fflow || !Fpaper) return 0;
    SStrokeData P0{}, P1{};
    if (!correcter.getP1(P1) || !correcter.getP0(P0)) return 0;
    updateRects(TPoint{exUtils::roundF(P0.x), exUtils::roundF(P0.y)}, true, 8, 8);

    float x0 = P0.x, y0 = P0.y, x1 = P1.x, y1 = P1.y;
    Fpaper->convVramPosToLayerPos(layerIdx, x0, y0);
    Fpaper->convVramPosToLayerPos(layerIdx, x1, y1);
    const float g = float(strokeParam.prsGamma) / 100.0f;
    const float pA = strkmngr::pressureCurve(P0.p, g);
    const float pB = strkmngr::pressureCurve(P1.p, g);

    // A NaN fails the <= test, so NaN and far positions both end the call with no dab.
    for (float v : {x0, y0, x1, y1})
        if (!(std::fabs(v) <= kMaxPosition)) return 0;
    const float dx = x1 - x0, dy = y1 - y0, dp = pB - pA;
    const float m = std::max(std::fabs(dx), std::fabs(dy));
    // An m of 0, where P0 equals P1, or of NaN places nothing.
    if (!(m > 0.0f) || m > kMaxSegment) return 0;

    bDirW = std::fabs(dx) >= std::fabs(dy);
    float sx = dx, sy = dy, sp = dp;
    // Under one pixel the whole segment is one step with n = 1. Otherwise the longer axis moves 1
    // per step: dx 5 and dy -2 give steps of (1, -0.4) and n = 5.
    if (m >= 1.0f) {
        sx = dx / m;
        sy = dy / m;
        sp = dp / m;
    }
    float x = x0 + 0.25f, y = y0 + 0.25f, p = pA;
    int32_t n = int32_t(std::ceil(m));

    const float R = penRender->getPenRadius();
    float rmin = R, span = 0.0f;
    if (strokeParam.enbPrsRadius) {
        rmin = penRender->getPenMinRadius(R);
        span = R - rmin;
    }
    const float r1 = span * pB + rmin, r0 = span * pA + rmin;

    const float spc = penRender->calcPenSpacing(R, float(strokeParam.spacing) / 1000.0f);
    // The spacing in pixels is rounded up and is at least 1. Because penCount runs over the whole
    // stroke, with every = 3 a segment may start its dabs partway through the rhythm.
    int32_t every = std::max(1, nibMath::truncGuard(std::ceil(double(spc))));
    if (r1 < float(strokeParam.everyFreqR) || r0 < float(strokeParam.everyFreqR)) every = 1;

    if (r1 < float(strokeParam.highDensityR) || r0 < float(strokeParam.highDensityR)) {
        // Thin nibs get sub-steps. With a smaller end radius of 0.5, a 5-step segment becomes 15
        // steps of a third; above 0.7 the steps are halved instead.
        const float div = double(std::min(r1, r0)) <= 0.7 ? 3.0f : 2.0f;
        sx /= div;
        sy /= div;
        sp /= div;
        n *= int32_t(div);
    }
    // Progress per step is that of a whole unit step, also when the step was divided.
    const float perStep = 4.0f * std::sqrt(dx * dx + dy * dy) / m;

    int32_t placed = 0;
    // The loop also ends as soon as takeDabStep answers false.
    for (int32_t i = 0; i < n && strkmngr::takeDabStep(); ++i) {
        if (penCount % every == 0) {
            const float rad = span * p + rmin;
            renderDab(x, y, rad, strokeParam.enbPrsOpaque ? p : 1.0f);
            sSize sz{};
            penRender->calcEffectivePenSize(rad, sz);
            TPoint c{exUtils::roundF(x), exUtils::roundF(y)};
            Fpaper->convLayerPosToVramPos(layerIdx, c);
            updateRects(c, placed == 0, sz.x, sz.y);
            ++placed;
            // The count wraps to 1, not 0, so penPutCount is 0 only before the stroke's first dab,
            // which is the case updateRects passes on.
            penPutCount = penPutCount == INT32_MAX ? 1 : penPutCount + 1;
        }
        x += sx;
        y += sy;
        p += sp;
        bDirWold = bDirW ? 1 : 0;
        lastPos = sFPos{x, y};
        // Pressure is clamped after the step, so both the progress and the next dab use a value in
        // 0..1.
        p = std::clamp(p, 0.0f, 1.0f);
        if (Fstroke) Fstroke->AddPenProgress(perStep * p);
        penCount = penCount == INT32_MAX ? 0 : penCount + 1;
    }
    return placed;
}

bool CStrokeMngr::renderDab(float x, float y, float rad, float f)
{
    // opaque is in thousandths: 800 with a pressure factor of 0.5 gives an opacity of 0.4.
    const float opacity = float(double(strokeParam.opaque) * double(f) / 1000.0);
    evBrush::SPenRenderAttr attr{};
    penRender->getRenderAttr(attr);

    // In watercolour mode the stroke's switch follows enbPrsOpaque for this dab only and is put
    // back after rendering.
    const bool wc = attr.renderMode == evBrush::PRMODE_WC && Fstroke;
    const bool savedTrans = Fstroke ? Fstroke->m_penIfTrans : false;
    // Event files up to version 33 were recorded with the stroke's own switch.
    if (wc && !(Fpaper->isEventPlaying() && Fpaper->eventFileVersion() <= 33))
        Fstroke->m_penIfTrans = strokeParam.enbPrsOpaque != 0;
    // Blur takes the dab radius and the target layer's image.
    if (attr.renderMode == evBrush::PRMODE_Blur) penRender->setBlurParam(rad, Fpaper->getLayerImage(layerIdx));
    penRender->setPaper(Fpaper);
    penRender->setShapeDirX(!bDirW);

    const SStrokeData locus{x, y, opacity};
    bool ok;
    // One-channel renderers paint coverage 255 into the work alpha; the others paint the
    // foreground colour into the work image.
    if (penRender->isEnbRender1()) {
        ok = penRender->renderPen1(&Fflow->flowAlpha(), locus, rad, 255);
    } else {
        evBrush::SPenColor col{};
        penRender->getPenColor(col);
        ok = penRender->render(&Fflow->flowImage(), locus, rad, col.fgCol);
    }
    if (wc) Fstroke->m_penIfTrans = savedTrans;
    return ok;
}

void CStrokeMngr::updateRects(TPoint centre, bool resetRect, int32_t hx, int32_t hy)
{
    // The penPutCount == 0 flag tells addUpdateRect that no dab of the stroke has been placed yet.
    strkmngr::addUpdateRect(updtRect, updtRectAll, centre, penPutCount == 0, resetRect, hx, hy);
}

void CStrokeMngr::getUpdateBox(sBox& box) const { strkmngr::evenBox(updtRect, box); }

void CStrokeMngr::getUpdateAllBox(sBox& box) const { strkmngr::evenBox(updtRectAll, box); }

void CStrokeMngr::clearFlowAlpha(const sBox* box, bool force)
{
    strkmngr::clearFlowAlpha(Fflow, penRender && penRender->isEnbRender1(), box, force);
}

void CStrokeMngr::endStroke()
{
    if (penRender) penRender->endRender();
}
