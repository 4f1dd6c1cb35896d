/*
 * Runs the current stroke. Setters clamp or mark pen values; beginStroke resets the counters, the
 * eight-sample history and the whole-stroke range, then runs the draw mode's start. AddStroke and
 * setStrokePos feed the history, and DrawLine walks one segment in pixel steps, stamping a dab
 * every d steps. Each paint-level procedure is reached through a strokeProcs() slot that is
 * checked for null before the call. The paper given at begin is read later by DrawLine and
 * layerBgColor, so a begin must come before any segment.
 */
#include "brush/stroke.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "document/layer_mode.h"
#include "platform/registry.h"
#include "raster/channel_draw.h"
#include "raster/mtc_draw.h"

namespace {

// Truncation towards zero, saturating; NaN gives 0. Positions and radii reach
// the stroke from event files.
int32_t truncI(double v)
{
    if (std::isnan(v)) return 0;
    // 2147483647.0 is exactly INT32_MAX as a double, so anything at or beyond either bound
    // saturates before the cast, whose result would otherwise be undefined.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

template <class T> void setMarked(T& field, T v, bool& changed)
{
    // Marks only on a real change but always stores; a setter never clears m_changed, so setting
    // the same value leaves an earlier mark in place.
    if (field != v) changed = true;
    field = v;
}

float limit(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A segment longer than this cannot touch any image (sides stay below 32768):
// its walk is cut there so a hostile position cannot hang the replay.
constexpr int32_t kMaxSegmentSteps = 1 << 17;

void joinRange(SUpdateRange& all, const SUpdateRange& r)
{
    all.x0 = std::min(all.x0, r.x0);
    all.y0 = std::min(all.y0, r.y0);
    all.x1 = std::max(all.x1, r.x1);
    all.y1 = std::max(all.y1, r.y1);
}

void rangeToBox(const SUpdateRange& r, sBox& box)
{
    // Corners are rounded outward to even values. Left and top are floored, then their low bit is
    // cleared: x0 = 5.3 gives 5, then 4. Right and bottom are ceiled, then raised to even: x1 =
    // 9.2 gives 10, then 11 & ~1 = 10. The 64-bit add keeps INT32_MAX + 1 from overflowing.
    const int32_t x = truncI(std::floor(static_cast<double>(r.x0))) & ~1;
    const int32_t y = truncI(std::floor(static_cast<double>(r.y0))) & ~1;
    const int32_t right = static_cast<int32_t>(
        (static_cast<int64_t>(truncI(std::ceil(static_cast<double>(r.x1)))) + 1) & ~int64_t(1));
    const int32_t bottom = static_cast<int32_t>(
        (static_cast<int64_t>(truncI(std::ceil(static_cast<double>(r.y1)))) + 1) & ~int64_t(1));
    box.x = x;
    box.y = y;
    // A range never touched since beginStroke is inverted and gives a negative width. The clamp
    // keeps extreme differences, such as INT32_MAX minus INT32_MIN, inside int32.
    box.w = static_cast<int32_t>(std::clamp<int64_t>(int64_t(right) - x, INT32_MIN, INT32_MAX));
    box.h = static_cast<int32_t>(std::clamp<int64_t>(int64_t(bottom) - y, INT32_MIN, INT32_MAX));
}

// Moves the value of a pen colour channel towards the sample by at most step.
float approach(float v, float target, float step)
{
    const float d = target - v;
    // Snaps to the target once it is within one step, so it never overshoots: v 100, target 103
    // gives 103 with step 4 and 102 with step 2.
    if (std::fabs(d) < step) return target;
    return d > 0 ? v + step : v - step;
}

}  // namespace

SStrokeProcs& strokeProcs()
{
    // One function-local static built on first use, so every stroke reads the same slots.
    static SStrokeProcs procs;
    return procs;
}

TStroke::TStroke(int32_t versionID) : m_versionID(versionID) {}

const SDrawModeInfo& TStroke::info() const
{
    // A draw mode outside the table falls back to the pen row.
    return tblDrawModeInfo[m_drawMode < DM_MAX_NUM ? m_drawMode : DM_PEN];
}

void TStroke::selectAirMap(eAirMap kind, bool force)
{
    // An out-of-range kind is stored as linear before it is stored or passed to the slot.
    if (kind >= ABMAP_MAX_NUM) kind = ABMAP_LINEAR;
    m_abMap = kind;
    if (strokeProcs().selectAirMap) strokeProcs().selectAirMap(this, kind, force);
}

void TStroke::setupPixelProcs()
{
    if (strokeProcs().setupPixelProcs) strokeProcs().setupPixelProcs(*this);
}

// ---------------------------------------------------------------- setters

void TStroke::SetDrawColor(uint32_t color) { setMarked(m_drawColor, color, m_changed); }

// Clamped but not marked, unlike most setters.
void TStroke::setOpaque(float v) { m_opaque = limit(v, penLimit::kOpaqueMin, penLimit::kOpaqueMax); }

// The tone and gradation switches are part of what a changed stroke reports;
// the protection switch is not.
bool TStroke::switchProcFlag(bool& flag, bool sw, bool updt, bool marks)
{
    const bool changed = flag != sw;
    flag = sw;
    if (changed && marks) m_changed = true;
    // The pixel procedures are reselected whenever updt is set, even if the flag did not change.
    if (updt) setupPixelProcs();
    return changed;
}

bool TStroke::switchScreenTone(bool sw, bool updt) { return switchProcFlag(m_bUseTone, sw, updt, true); }

bool TStroke::switchGradation(bool sw, bool updt) { return switchProcFlag(m_bUseGradation, sw, updt, true); }

bool TStroke::switchMaskProtection(bool sw, bool updt) { return switchProcFlag(m_bProtectMask, sw, updt, false); }

bool TStroke::isScreenToneSupported() const { return info().screenTone; }
bool TStroke::isGradationSupported() const { return info().gradation; }

void TStroke::SetDrawMode(TDrawMode dm) { setMarked(m_drawMode, dm, m_changed); }

void TStroke::SetPenIfSize(bool v) { setMarked(m_penIfSize, v, m_changed); }
void TStroke::SetPenIfTrans(bool v) { setMarked(m_penIfTrans, v, m_changed); }
void TStroke::SetPenIfEdge(bool v) { setMarked(m_penIfEdge, v, m_changed); }
void TStroke::SetPenMin(float v) { setMarked(m_penMin, v, m_changed); }
void TStroke::SetPenEffect(float v) { setMarked(m_penEffect, v, m_changed); }
void TStroke::SetPenEnv(float v) { setMarked(m_penEnv, v, m_changed); }
void TStroke::SetPenSpeed(float v) { setMarked(m_penSpeed, v, m_changed); }

void TStroke::SetPenMinAdd(float add) { m_penMin = limit(m_penMin + add, 0, 100); }
void TStroke::SetPenEffectAdd(float add) { m_penEffect = limit(m_penEffect + add, 0, 100); }
void TStroke::SetPenEnvAdd(float add) { m_penEnv = limit(m_penEnv + add, 0, 100); }
void TStroke::SetPenSpeedAdd(float add) { m_penSpeed = limit(m_penSpeed + add, 0, 100); }

void TStroke::SetPenWidth(float width)
{
    // The request is compared with the stored width before clamping, so whether it marks depends
    // on the unclamped value.
    if (m_penWidth != width) m_changed = true;
    m_penWidth = limit(width, penLimit::kWidthMin, penLimit::kWidthMax);
}

void TStroke::SetPenWidthAdd(float add)
{
    m_penWidth = limit(m_penWidth + add, penLimit::kWidthMin, penLimit::kWidthMax);
}

void TStroke::SetPenGamma(float gamma)
{
    // An equal request returns without marking; otherwise the value is clamped and marked, in that
    // order.
    if (m_penGamma == gamma) return;
    m_penGamma = limit(gamma, penLimit::kGammaMin, penLimit::kGammaMax);
    m_changed = true;
}

void TStroke::setPenSpacing(float sp) { m_penSpacing = limit(sp, penLimit::kSpacingMin, penLimit::kSpacingMax); }

// ---------------------------------------------------------------- queries

float TStroke::getOpaque() const
{
    const IStrokePaper* active = strokeProcs().activePaper ? strokeProcs().activePaper() : nullptr;
    // While the active paper paints with the level-1 procedure, opacity reads as full. With no
    // slot or no active paper, the stored value is used.
    if (active && !active->isDrawProcNew()) return 1.0f;
    return m_opaque;
}

uint32_t TStroke::OpaqueDWORD() const
{
    const IStrokePaper* active = strokeProcs().activePaper ? strokeProcs().activePaper() : nullptr;
    if (active && !active->isDrawProcNew()) return 255;
    // Truncated, so opacity 0.5 gives 127.
    return static_cast<uint32_t>(truncI(m_opaque * 255.0f));
}

float TStroke::getPenSpacing() const
{
    const float fixed = info().fixedSpacing;
    // A mode with a non-negative fixedSpacing overrides the user's spacing. The negated compare
    // also turns NaN into the 0.02 floor.
    float s = fixed >= 0 ? fixed : m_penSpacing;
    if (!(s > 0.02f)) s = 0.02f;
    return s;
}

float TStroke::GetPenWidth(float p) const
{
    if (!(IfPenIfSizeEnabled() && m_penIfSize)) return m_penWidth;
    // Pressure scales between the min-percent width and the full width: width 20 and min 25 give 5
    // at p 0, 12.5 at p 0.5 and 20 at p 1.
    const float minW = m_penWidth * m_penMin / 100.0f;
    return minW + p * (m_penWidth - minW);
}

bool TStroke::getLastSD(SStrokeData& sd) const
{
    sd = strokeData[0];
    return true;
}

bool TStroke::getSD(SStrokeData& sd, int32_t idx) const
{
    // Valid slots are 0 to 7, the size of strokeData.
    if (idx < 0 || idx >= 8) return false;
    sd = strokeData[idx];
    return true;
}

CPenTC* TStroke::getPenTC(int32_t idx) { return (idx == 0 || idx == 1) ? &penTC[idx] : nullptr; }

CPenTC* TStroke::getLastPenTC()
{
    // The last patch is the slot after the current one: with actPenTC 3 the current patch is slot
    // 1 and the last is (3 + 1) % 2 = 0. Below 1 there is no earlier patch.
    if (actPenTC < 1) return nullptr;
    return &penTC[(actPenTC + 1) % 2];
}

void TStroke::GetMinimumMoveRange(sBox& box) const { rangeToBox(updtRange, box); }
void TStroke::GetMinimumStrokeRange(sBox& box) const { rangeToBox(updtRangeAll, box); }

// ---------------------------------------------------------------- the stroke

uint32_t TStroke::layerBgColor(int32_t layer) const
{
    // Without a paper, -1 is passed, the same value a paper answers for a missing layer.
    return getLayerModeBgColor(m_paper ? m_paper->getStrokeLayerMode(layer) : -1);
}

void TStroke::InitBeginStrokeOld(const IStrokePaper* paper, float x, float y, float p, TMTC& dst)
{
    // The old begin has no view offset, so the history and the target share one point.
    beginStroke(paper, dst, x, y, x, y, p);
}

void TStroke::initBeginStroke(const IStrokePaper* paper, TMTC& flowImage, TPoint viewPos, float x, float y, float p)
{
    beginStroke(paper, flowImage, x, y, x + static_cast<float>(viewPos.x), y + static_cast<float>(viewPos.y), p);
}

// (x, y) starts the history; (tx, ty) is the same point on the target image.
void TStroke::beginStroke(const IStrokePaper* paper, TMTC& target, float x, float y, float tx, float ty, float p)
{
    m_paper = paper;
    m_penPutCount = 0;
    m_penCount = 0;
    m_penProgress = 0;
    curLayerBG.all = layerBgColor(m_drawLayer);
    // Starts inverted (x0 above x1), so the first joinRange replaces it by the first segment's
    // area.
    updtRangeAll = {65535.0f, -65535.0f, 65535.0f, -65535.0f};
    // All eight slots start at the first point with pressure 0, so AddStroke's midpoint and getSD
    // read a set value from the first sample.
    for (SStrokeData& sd : strokeData) sd = SStrokeData{x, y, 0.0f};
    switch (m_drawMode) {
    case DM_WC:
        initWaterColor(target, tx, ty);
        break;
    case DM_RUBPEN:
        initRubPen(target, tx, ty, p, m_penWidth);
        break;
    case DM_DARKEN:
        // Darken gets a gamma above 1 and lighten its reciprocal: effect 50 gives 1.1 and about
        // 0.909.
        if (strokeProcs().makeCurveTable) strokeProcs().makeCurveTable(1.0 + 0.002 * double(m_penEffect));
        break;
    case DM_LIGHTEN:
        if (strokeProcs().makeCurveTable) strokeProcs().makeCurveTable(1.0 / (1.0 + 0.002 * double(m_penEffect)));
        break;
    default:
        break;
    }
}

void TStroke::initWaterColor(const TMTC& target, float x, float y)
{
    int32_t r = 0, g = 0, b = 0;
    const int32_t cx = truncI(x), cy = truncI(y);
    // Sums an 11 by 11 block around the start, which is 121 pixels; the divisions by 121 below
    // give its mean. A disabled target leaves the start colour black.
    if (target.isEnable())
        for (int32_t dy = -5; dy <= 5; ++dy)
            for (int32_t dx = -5; dx <= 5; ++dx)
                target.PixelGetAdd(int32_t(int64_t(cx) + dx), int32_t(int64_t(cy) + dy), r, g, b);
    sBGRA& first = m_wcWork.firstCol;
    first.all = 0;
    first.R = static_cast<uint8_t>(r / 121);
    first.G = static_cast<uint8_t>(g / 121);
    first.B = static_cast<uint8_t>(b / 121);
    m_wcWork.penCol = sfRGBA{float(first.R), float(first.G), float(first.B), 0.0f};
    m_wcWork.blendCol[0] = first;
    // The weight falls as effect rises: effect 65 gives 255 - 165 = 90.
    channel::lerpRGBHalfDiff(&m_wcWork.blendCol[0], m_drawColor,
                             static_cast<uint32_t>(255 - truncI(m_penEffect * 255.0f / 100.0f)));
}

void TStroke::AddStroke(float x, float y, float p)
{
    // Shifts the history one place older and drops slot 7.
    for (int i = 7; i > 0; --i) strokeData[i] = strokeData[i - 1];
    strokeData[0] = SStrokeData{x, y, p};
    // Unless raw points are wanted, slot 1 becomes the midpoint of its neighbours. With x 10 in
    // slot 0 and 20 in slot 2, slot 1 gets 15; y and pressure are treated the same way.
    if (!m_bRawPoint) {
        strokeData[1].x = (strokeData[0].x + strokeData[2].x) / 2.0f;
        strokeData[1].y = (strokeData[0].y + strokeData[2].y) / 2.0f;
        strokeData[1].p = (strokeData[0].p + strokeData[2].p) / 2.0f;
    }
}

void TStroke::setStrokePos(float x1, float y1, float p1, float x2, float y2, float p2)
{
    // Slot 2 holds the segment start and slot 1 its end; these are the slots MinimumRectUpdate
    // reads.
    strokeData[1] = SStrokeData{x2, y2, p2};
    strokeData[2] = SStrokeData{x1, y1, p1};
}

void TStroke::MinimumRectUpdate()
{
    // Each end is boxed by width + 2, so width 10 at (50, 50) gives 38 to 62. updtRange covers
    // this segment only, and updtRangeAll keeps growing.
    const float e = m_penWidth + 2.0f;
    auto around = [e](const SStrokeData& sd) { return SUpdateRange{sd.x - e, sd.x + e, sd.y - e, sd.y + e}; };
    updtRange = around(strokeData[1]);
    joinRange(updtRangeAll, updtRange);
    const SUpdateRange r2 = around(strokeData[2]);
    joinRange(updtRange, r2);
    joinRange(updtRangeAll, r2);
}

void TStroke::DrawLine(float x1, float y1, float p1, float x2, float y2, float p2, TMTC& imageflow,
                       TChannel& alphaflow, int32_t ld)
{
    MinimumRectUpdate();

    // d is the dab interval in walk steps. For a pen of width 20 at full pressure, 20 / 8 = 2.5
    // truncates to 2, plus 1 gives 3, so a dab falls every third step. Taking the minimum over
    // both ends keeps thin ends dense.
    int32_t d;
    switch (m_drawMode) {
    case DM_PEN:
        d = std::min(truncI(GetPenWidth(p1) / 8.0f) + 1, truncI(GetPenWidth(p2) / 8.0f) + 1);
        break;
    case DM_WC:
        d = truncI(m_penWidth / 12.0f) + 1;
        break;
    case DM_BLUR:
    case DM_BLUR2:
        d = truncI(m_penWidth / 4.0f) + 1;
        break;
    case DM_ERASE:
        d = std::min(truncI(GetPenWidth(p1) / 4.0f) + 1, truncI(GetPenWidth(p2) / 4.0f) + 1);
        break;
    default:
        d = 1;
        break;
    }
    // The modulo below needs d of at least 1.
    if (d < 1) d = 1;

    // The walk steps one unit along the longer axis and a fraction along the other. From (0, 0) to
    // (10, 4), x is major, minorStep is 0.4 and there are 11 steps.
    const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    float major = xMajor ? x1 : y1, minor = xMajor ? y1 : x1;
    const float major2 = xMajor ? x2 : y2, minor2 = xMajor ? y2 : x2;
    const float run = std::fabs(major2 - major);
    float majorStep = major2 < major ? -1.0f : 1.0f;
    float minorStep = run == 0 ? 0.0f : (minor2 - minor) / run;
    float pStep = run == 0 ? 0.0f : (p2 - p1) / run;
    // run + 1 steps reach both ends; the cap bounds the walk.
    const int32_t baseSteps = std::min(truncI(run), kMaxSegmentSteps - 1) + 1;
    int32_t steps = baseSteps;

    bool half = false;
    if (m_drawMode == DM_PEN)
        half = m_penIfSize ? (GetPenWidth(p1) < 2.0f || GetPenWidth(p2) < 2.0f) : m_penWidth < 2.0f;
    else if (m_drawMode == DM_ERASE)
        half = m_penWidth < 3.0f;
    // Thin pens and erasers walk half steps at twice the count so narrow dabs leave no gaps: the
    // 11 steps above become 22 steps of 0.5.
    if (half) {
        majorStep /= 2.0f;
        minorStep /= 2.0f;
        pStep /= 2.0f;
        steps *= 2;
    }

    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    float pressure = p1;
    for (int32_t i = 0; i < steps; ++i) {
        // m_penCount grows on every step, stamped or not, and is reset only at begin, so the dab
        // rhythm carries across segment joins.
        if (m_penCount % d == 0) {
            const float p = limit(pressure, 0.0f, 1.0f);
            // The + 0.5 puts the dab at the centre of the pixel.
            const float cx = (xMajor ? major : minor) + 0.5f;
            const float cy = (xMajor ? minor : major) + 0.5f;
            switch (m_drawMode) {
            case DM_PEN: {
                const float a = m_penIfTrans ? p : 1.0f;
                const float r = GetPenWidth(p);
                // A circle is drawn only above radius 1 and an antialiased line across the walk
                // direction only below radius 8; between the two, both are drawn.
                if (r > 1.0f) channelDraw::zb11_DrawCircle(alphaflow, cx, cy, r, 255, a, true, false);
                if (r < 8.0f) {
                    if (xMajor)
                        channelDraw::zb61DrawAntiYLine(alphaflow, cy - r, cy + r, truncI(cx), 255, a, true);
                    else
                        channelDraw::zb61DrawAntiXLine(alphaflow, cx - r, cx + r, truncI(cy), 255, a, true);
                }
                break;
            }
            case DM_WC: {
                const float w3 = m_penWidth / 3.0f;
                // With size on, the radius runs from a third of the width at p 0 to the full width
                // at p 1: width 16 at p 0.5 gives 5.33 × 2 × 0.5 + 5.33 = 10.67.
                const float r = m_penIfSize ? w3 * 2.0f * p + w3 : m_penWidth;
                const float a = m_penIfTrans ? 0.35f * p : 0.35f;
                const float prod = m_penSpeed * m_penWidth * 2.0f;
                // f is the distance travelled relative to speed × width × 2, clamped to 0..1. A
                // zero product gives 1 at once instead of dividing by zero.
                const float f = prod == 0 ? 1.0f : limit(m_penProgress / prod, 0.0f, 1.0f);
                sBGRA& work = m_wcWork.blendCol[1];
                work = m_wcWork.blendCol[0];
                channel::lerpRGBHalfDiff(&work, m_drawColor, static_cast<uint32_t>(truncI(f * 255.0f)));
                int32_t sr = 0, sg = 0, sb = 0;
                const float o = r + 1.0f;
                // Four pixels just outside the dab, left, right, above and below, are summed; the
                // divisions by 4 below average them.
                imageflow.PixelGetAdd(truncI(cx - o), truncI(cy), sr, sg, sb);
                imageflow.PixelGetAdd(truncI(cx + o), truncI(cy), sr, sg, sb);
                imageflow.PixelGetAdd(truncI(cx), truncI(cy - o), sr, sg, sb);
                imageflow.PixelGetAdd(truncI(cx), truncI(cy + o), sr, sg, sb);
                const float env = m_penEnv / 10.0f;
                sfRGBA& pc = m_wcWork.penCol;
                // Each channel of the pen colour moves towards that average by at most env / 10
                // per dab, so env 40 gives 4.
                pc.r = approach(pc.r, float(sr / 4), env);
                pc.g = approach(pc.g, float(sg / 4), env);
                pc.b = approach(pc.b, float(sb / 4), env);
                // Packed as 0x00RRGGBB, each channel masked to its byte.
                const uint32_t penRGB = (uint32_t(truncI(pc.r) & 255) << 16) | (uint32_t(truncI(pc.g) & 255) << 8) |
                                        uint32_t(truncI(pc.b) & 255);
                channel::lerpRGBHalfDiff(&work, penRGB, static_cast<uint32_t>(truncI(m_penEnv * 255.0f / 100.0f)));
                mtcDraw::zb11_DrawCircle(imageflow, cx, cy, r, work.all, a, true, m_penIfEdge);
                break;
            }
            case DM_BLUR:
                if (strokeProcs().drawBlurDabOld)
                    strokeProcs().drawBlurDabOld(imageflow, m_paper, ld, truncI(m_penWidth * m_penEffect / 100.0f),
                                                 m_penWidth, cx, cy);
                break;
            case DM_ERASE: {
                const float a = m_penIfTrans ? p : 1.0f;
                // Erasing paints the layer's background colour.
                mtcDraw::zb11_DrawCircle(imageflow, cx, cy, m_penWidth, layerBgColor(ld), a, true, m_penIfEdge);
                break;
            }
            case DM_BLUR2:
                channelDraw::zb11_DrawCircle(alphaflow, cx, cy, m_penWidth,
                                             static_cast<uint32_t>(truncI(32.0f * p)), 1.0f, true, true);
                break;
            default:
                break;
            }
        }
        minor += minorStep;
        pressure += pStep;
        major += majorStep;
        IncPenCount();
        // Progress grows by len / baseSteps × 4 × the current pressure on every step.
        m_penProgress += len / float(baseSteps) * 4.0f * pressure;
    }
}

// ---------------------------------------------------------------- rubbing pen

bool TStroke::initRubPen(const TMTC& dst, float x, float y, float, float r)
{
    // The patch counter restarts at 0 and both patches are cleared; the answer is that of filling
    // the first one.
    actPenTC = 0;
    lastPos = TPoint{truncI(x), truncI(y)};
    penTC[0].clear();
    penTC[1].clear();
    return penTC[0].init(&dst, x, y, r);
}

bool TStroke::nextSingleRubPen(const TMTC& dst, float x, float y, float r)
{
    const TPoint pos{truncI(x), truncI(y)};
    // A move that stays on the same integer pixel takes no new patch and answers false.
    if (pos.x == lastPos.x && pos.y == lastPos.y) return false;
    lastPos = pos;
    // Single mode always refills slot 0 and sets the counter to 1, so getLastPenTC also answers
    // slot 0.
    actPenTC = 1;
    penTC[0].init(&dst, x, y, r);
    return true;
}

bool TStroke::nextDoubleRubPen(const TMTC& dst, float x, float y, float r)
{
    const TPoint pos{truncI(x), truncI(y)};
    if (pos.x == lastPos.x && pos.y == lastPos.y) return false;
    lastPos = pos;
    // Double mode alternates slots: counter 1 fills slot 1, counter 2 slot 0.
    ++actPenTC;
    penTC[actPenTC % 2].init(&dst, x, y, r);
    return true;
}

// ---------------------------------------------------------------- pen settings

void TStroke::initPenSetting(TDrawMode dm)
{
    // Every general value is reset first through the marking setters, so the stroke reports a
    // change unless all of them already held these values. A mode without a row stops after this
    // reset.
    SetPenMin(0);
    SetPenWidth(0);
    SetPenEffect(0);
    SetPenEnv(0);
    SetPenSpeed(0);
    SetPenIfSize(false);
    SetPenIfTrans(false);
    SetPenIfEdge(false);
    SetPenGamma(1);
    switchScreenTone(false, true);
    switchGradation(false, true);
    setOpaque(1);
    setPenSpacing(0.5f);

    struct Row {
        float min, width, effect, env, speed;
        int8_t size, trans, edge;  // -1 keeps the general value
        float spacing, opacity;    // negative keeps the general value
        int8_t falloff;            // -1: none selected
    };
    // Indexed by draw mode, one row per mode, and applied over the general reset.
    static const Row rows[DM_MAX_NUM] = {
        {75, 1, 0, 0, 0, 1, 1, -1, -1, -1, -1},                                 // pen
        {33.3f, 16, 65, 40, 30, 1, 1, 0, -1, -1, -1},                           // wc
        {100, 12, 10, 0, 0, -1, -1, -1, -1, -1, -1},                            // blur
        {100, 12, 0, 0, 0, -1, 1, 1, -1, -1, -1},                               // erase
        {0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1},                                // blur2
        {60, 30, 0, 0, 0, 1, 1, -1, 0.15f, 0.1f, ABMAP_LINEAR},                 // airbrush
        {60, 15, 0, 0, 0, -1, 1, -1, 0.04f, 0.6f, ABMAP_LINEAR},                // rubpen
        {60, 25, 50, 0, 0, 1, 1, -1, 0.15f, 0.2f, ABMAP_CIRCLE},                // darken
        {60, 25, 50, 0, 0, 1, 1, -1, 0.15f, 0.2f, ABMAP_CIRCLE},                // lighten
    };
    if (dm >= DM_MAX_NUM) return;
    const Row& r = rows[dm];
    SetPenMin(r.min);
    SetPenWidth(r.width);
    SetPenEffect(r.effect);
    SetPenEnv(r.env);
    SetPenSpeed(r.speed);
    // A -1 keeps the reset value: erase leaves size off but turns trans and edge on.
    if (r.size >= 0) SetPenIfSize(r.size != 0);
    if (r.trans >= 0) SetPenIfTrans(r.trans != 0);
    if (r.edge >= 0) SetPenIfEdge(r.edge != 0);
    if (r.spacing >= 0) setPenSpacing(r.spacing);
    if (r.opacity >= 0) setOpaque(r.opacity);
    // Forced, so the shared falloff table is rebuilt even when the kind is unchanged.
    if (r.falloff >= 0) selectAirMap(static_cast<eAirMap>(r.falloff), true);
}

SPenParamZB2 TStroke::penParam() const
{
    SPenParamZB2 rec{};
    rec.min = m_penMin;
    rec.width = m_penWidth;
    rec.gamma = m_penGamma;
    rec.effect = m_penEffect;
    rec.env = m_penEnv;
    rec.speed = m_penSpeed;
    rec.ifSize = m_penIfSize;
    rec.ifTrans = m_penIfTrans;
    rec.ifEdge = m_penIfEdge;
    rec.useTone = m_bUseTone;
    rec.useGrad = m_bUseGradation;
    rec.opaque = getOpaque();
    rec.spacing = getPenSpacing();
    rec.airMap = m_abMap;
    return rec;
}

bool TStroke::SavePenSetting(int32_t dm, int32_t index)
{
    std::string key;
    if (!Stroke::getPenSettingKey(dm, index, key)) return false;
    platform::TRegistry reg;
    if (!reg.OpenKey(key, true)) return false;
    bool ok = Stroke::writePenParamZB2(reg, penParam());
    // The key is closed even after a failed write; & keeps both results without short-circuiting.
    ok &= reg.CloseKey();
    return ok;
}

bool TStroke::LoadPenSetting(int32_t dm, int32_t index, bool updt)
{
    std::string key;
    if (!Stroke::getPenSettingKey(dm, index, key)) return false;
    // With updt the mode's defaults are applied before the key is opened, so they stay even when
    // the open fails, and any missing value falls back to them.
    if (updt) initPenSetting(static_cast<TDrawMode>(dm));
    platform::TRegistry reg;
    if (!reg.OpenKey(key, true)) return false;

    // Each value that is there is applied in the stored order; a missing one
    // leaves its field as it was.
    SPenParamZB2 rec = penParam();
    for (int32_t v = 0; v < Stroke::PV_COUNT; ++v) {
        if (!Stroke::readPenValues(reg, v, v + 1, rec)) continue;
        switch (v) {
        case Stroke::PV_MIN: SetPenMin(rec.min); break;
        case Stroke::PV_WIDTH: SetPenWidth(rec.width); break;
        // Gamma is stored directly, without SetPenGamma's clamp or mark.
        case Stroke::PV_GAMMA: m_penGamma = rec.gamma; break;
        case Stroke::PV_EFFECT: SetPenEffect(rec.effect); break;
        case Stroke::PV_ENV: SetPenEnv(rec.env); break;
        case Stroke::PV_SPEED: SetPenSpeed(rec.speed); break;
        case Stroke::PV_IFSIZE: SetPenIfSize(rec.ifSize); break;
        case Stroke::PV_IFTRANS: SetPenIfTrans(rec.ifTrans); break;
        case Stroke::PV_IFEDGE: SetPenIfEdge(rec.ifEdge); break;
        case Stroke::PV_USETONE: switchScreenTone(rec.useTone, updt); break;
        case Stroke::PV_USEGRAD: switchGradation(rec.useGrad, updt); break;
        case Stroke::PV_OPAQUE: setOpaque(rec.opaque); break;
        case Stroke::PV_SPACING: setPenSpacing(rec.spacing); break;
        case Stroke::PV_AIRMAP:
            // The kind is stored as read; selectAirMap, which maps an out-of-range kind to linear,
            // runs only with updt.
            m_abMap = static_cast<eAirMap>(rec.airMap);
            if (updt) selectAirMap(m_abMap, true);
            break;
        }
    }
    // True once the key opened, even when it held no value.
    return true;
}
