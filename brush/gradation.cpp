/*
 * Gives each point of the plane a gradient colour and fills rectangles of a TMTC with it.
 * CGradation keeps its start and end point in 16.16 and works out float values from them: the
 * offset FV, its squared length R2, its direction and the unit size. setGradType picks three
 * function pointers. A position stage (linear, rotary or elliptical) turns a pixel's offset from
 * the start point into t, a repetition stage folds t, a mapping stage reshapes it, and the stop
 * group turns the result into a colour. setPos and setGradType must both have run before getColor;
 * the constructors do this through init.
 */
#include "brush/gradation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

#include "brush/color_slot_group.h"
#include "brush/grad_obj.h"
#include "raster/mtc.h"

namespace gradate {

void initGradAttr(SGradAttr& attr)
{
    attr.enbAttr = 0;
    attr.gradType = gtLinear;
    attr.gradMap = gmNormal;
    attr.gradRep = grTimes;
    attr.gradRepCnt = 1;
}

bool isValidGradAttr(const SGradAttr& attr)
{
    return attr.gradType < gtMaxNum && attr.gradMap < gmMaxNum && attr.gradRep < grMaxNum && attr.gradRepCnt > 0;
}

float direction(float x, float y)
{
    // The x == 0 case answers without atan2, and (0, 0) falls into it and gives 0.25.
    if (x == 0) return y >= 0 ? 0.25f : 0.75f;
    long double d = std::atan2((long double)y, (long double)x) / (2 * std::numbers::pi_v<long double>);
    // Negative angles are moved up one turn: (1, 1) gives 0.125, while (1, -1) gives -0.125 + 1 =
    // 0.875.
    if (d < 0) d += 1;
    return float(d);
}

}  // namespace gradate

namespace {

int32_t sat32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

float frac(float t)
{
    // The sign of t is kept: frac(2.75) is 0.75 and frac(-1.25) is -0.25.
    return float((long double)t - std::trunc((long double)t));
}

// ---- position by kind ----

float calcLinear(const CGradation& g, const sFPos& r)
{
    if (g.R2 == 0) return 0;  // end point on the start point
    // t is the projection of r on FV divided by R2, so the start point gives 0 and the end point
    // 1: FV (100, 0) and r (50, 30) give 5000 / 10000 = 0.5.
    return float(((long double)g.FV.x * r.x + (long double)g.FV.y * r.y) / g.R2);
}

float calcRot(const CGradation& g, const sFPos& r)
{
    // t is the turn from the start-to-end direction to r, taken into 0..1: with the end point to
    // the right (angle 0), r (0, 10) gives 0.25.
    float t = gradate::direction(r.x, r.y) - g.angle;
    while (t < 0) t += 1;
    while (t > 1) t -= 1;
    return t;
}

float calcGrade(const CGradation& g, const sFPos& r)
{
    // A zero axis would divide by zero, so every point gets 0 instead.
    if (g.unitSz.x == 0 || g.unitSz.y == 0) return 0;
    const long double u = (long double)r.x / g.unitSz.x, v = (long double)r.y / g.unitSz.y;
    // Distance in units of the ellipse's half axes: unitSz (100, 100) and r (30, 40) give 0.5.
    return float(std::sqrt(u * u + v * v));
}

// ---- repetition ----

float repTimes(const CGradation& g, float t)
{
    // Only t inside (0, gradRepCnt) is folded; before the start and past the last repetition t
    // stays as it is, and the lookup gives the end colours. With 3 repetitions 2.4 gives 0.4, and
    // 3.5 stays 3.5.
    return (t > 0 && t < float(g.gradAttr.gradRepCnt)) ? frac(t) : t;
}

float repEndless(const CGradation&, float t)
{
    // Negative t continues the pattern backwards without mirroring it: -0.25 gives 0.75.
    return t >= 0 ? frac(t) : float(1 - (long double)frac(-t));
}

float repRot(const CGradation& g, float t)
{
    // rotUnit is 1 / gradRepCnt, so the turn holds that many copies: with 4, t 0.3 becomes 1.2 and
    // then 0.2.
    return frac(float((long double)t / g.rotUnit));
}

// ---- mapping ----

float mapNormal(float t) { return t; }

float mapReturn(float t)
{
    // A triangle rising from 0 at t = 0 to 1 at t = 0.5 and back to 0 at t = 1; 0.75 gives 0.5,
    // and values outside 0..1 give 0.
    if (t <= 0) return 0;
    if (t <= 0.5f) return float(2 * (long double)t);
    if (t < 1) return float(2 * (1 - (long double)t));
    return 0;
}

void toBGRA(sBGRA& d, sRGBA c)
{
    d.B = c.B;
    d.G = c.G;
    d.R = c.R;
    d.A = c.A;
}

}  // namespace

CGradation::CGradation(const CColorSlotGroup* crsg)
    : gradAttr{}, rotUnit(1), fnCalc(calcLinear), fnRep(repTimes), fnMap(mapNormal), crsGroup(nullptr), fxpos0{},
      fxpos1{}, fpos0{}, fpos1{}, unitSz{}, V{}, FV{}, R2(0), angle(0)
{
    init(gtLinear, crsg);
}

CGradation::CGradation(const TPoint& p0, const TPoint& p1, const CColorSlotGroup* crsg)
    : gradAttr{}, rotUnit(1), fnCalc(calcLinear), fnRep(repTimes), fnMap(mapNormal), crsGroup(nullptr), fxpos0{},
      fxpos1{}, fpos0{}, fpos1{}, unitSz{}, V{}, FV{}, R2(0), angle(0)
{
    init(gtLinear, p0, p1, crsg);
}

void CGradation::init(int32_t gt, const CColorSlotGroup* crsg)
{
    init(gt, TPoint{0, 0}, TPoint{100 * 65536, 0}, crsg);
}

void CGradation::init(int32_t gt, const TPoint& p0, const TPoint& p1, const CColorSlotGroup* crsg)
{
    // setPos runs before setGradType, so the unit size it works out follows the kind held before
    // this call, not gt.
    setGradGroup(crsg);
    setPos(p0, p1);
    setGradType(gt, gmNormal, grTimes, 1);
}

bool CGradation::setGradType(int32_t gt, int32_t gm, int32_t gr, int32_t rep)
{
    if (gt < 0 || gt >= gtMaxNum || gm < 0 || gm >= gmMaxNum || gr < 0 || gr >= grMaxNum || rep <= 0) return false;
    gradAttr.gradType = eGradType(gt);
    gradAttr.gradMap = eGradMap(gm);
    gradAttr.gradRep = eGradRep(gr);
    gradAttr.gradRepCnt = rep;
    rotUnit = float(1.0L / rep);
    switch (gradAttr.gradType) {
    case gtRot: fnCalc = calcRot; break;
    case gtGrade: fnCalc = calcGrade; break;
    default: fnCalc = calcLinear; break;
    }
    // The rotary kind always uses repRot, whatever gr says; the other kinds choose by gr.
    if (gradAttr.gradType == gtRot)
        fnRep = repRot;
    else
        fnRep = gradAttr.gradRep == grEndless ? repEndless : repTimes;
    fnMap = gradAttr.gradMap == gmReturn ? mapReturn : mapNormal;
    return true;
}

void CGradation::setPos(const TPoint& p0, const TPoint& p1)
{
    fxpos0 = p0;
    fxpos1 = p1;
    fpos0 = {float(p0.x / 65536.0L), float(p0.y / 65536.0L)};
    fpos1 = {float(p1.x / 65536.0L), float(p1.y / 65536.0L)};
    // Points may come from event streams: the difference is held to 32 bits.
    V = {sat32(int64_t(p1.x) - p0.x), sat32(int64_t(p1.y) - p0.y)};
    FV = {float(V.x / 65536.0L), float(V.y / 65536.0L)};
    R2 = float((long double)FV.x * FV.x + (long double)FV.y * FV.y);
    angle = gradate::direction(FV.x, FV.y);
    if (gradAttr.gradType == gtGrade) {
        // Each elliptical axis comes from FV, and a zero component borrows the other, so FV (100,
        // 0) gives (100, 100). The other kinds get a round unit from the larger component, so FV
        // (100, 50) gives (100, 100).
        unitSz.x = FV.x != 0 ? FV.x : FV.y;
        unitSz.y = FV.y != 0 ? FV.y : FV.x;
    } else {
        unitSz.x = unitSz.y = std::max(std::fabs(FV.x), std::fabs(FV.y));
    }
}

sRGBA CGradation::getColor(const sFPos& pos) const
{
    // Without a stop group the colour is a value-initialised sRGBA.
    if (!crsGroup) return sRGBA{};
    const sFPos r{pos.x - fpos0.x, pos.y - fpos0.y};
    float t = fnMap(fnRep(*this, fnCalc(*this, r)));
    // The lookup treats every t below 0 alike and every t above 1 alike.
    if (!std::isfinite(t)) t = 0;
    // The clamp keeps the 16.16 conversion in range; t 0.5 becomes 32768.
    t = std::clamp(t, -1.0f, 2.0f);
    return crsGroup->getColor(int32_t(std::nearbyint((long double)t * 65536)));
}

sRGBA CGradation::getColor(const TPoint& pos) const
{
    // The integer position is used as a float as it stands, not read as 16.16.
    return getColor(sFPos{float(pos.x), float(pos.y)});
}

bool CGradation::drawGradation(TMTC& tc, sBox box) const
{
    // When clipping refuses the box, nothing is drawn and false is returned.
    if (!tc.clipping(box)) return false;
    // A linear gradient along x gives every row the colours of the first: a
    // row's offset from the start point is multiplied by a direction of 0
    // (a 0 of either sign, which maps to the same colour).
    const bool rowsAlike = fnCalc == calcLinear && FV.y == 0;
    for (int32_t y = box.y; y < box.y + box.h; ++y) {
        psBGRA d = tc.seekBGRA(box.x, y);
        if (rowsAlike && y > box.y) {
            // The first row was drawn through getColor on the first pass; each later row copies
            // its w four-byte pixels.
            std::memcpy(d, tc.seekBGRA(box.x, box.y), size_t(box.w) * 4);
            continue;
        }
        for (int32_t x = box.x; x < box.x + box.w; ++x, ++d) toBGRA(*d, getColor(TPoint{x, y}));
    }
    return true;
}

namespace gradate {

bool drawGradientPreview(TMTC& tc, const CGradObj& grad, const SGradAttr& attr)
{
    if (!isValidGradAttr(attr)) return false;
    const int32_t w = tc.m_dwWidth, h = tc.m_dwHeight;
    const int32_t cnt = attr.gradRepCnt;
    long double e;
    // e is the number of repetitions shown across: 10 for endless, the full count for the rotary
    // kind, else the count up to 10.
    if (attr.gradRep == grEndless)
        e = 10;
    else if (attr.gradType == gtRot)
        e = cnt;
    else
        e = std::min(cnt, 10);
    // fx turns a pixel value into 16.16, rounded and saturated to 32 bits.
    auto fx = [](long double v) { return sat32(std::llrint(std::nearbyint(v * 65536))); };
    const TPoint centre{fx((w - 1) / 2.0L), fx((h - 1) / 2.0L)};
    TPoint p0{}, p1{};
    switch (attr.gradType) {
    case gtRot:
        p0 = centre;
        p1 = {fx(w - 1), centre.y};
        break;
    case gtGrade:
        p0 = centre;
        // The radius is half the larger side divided by e, so e rings reach the edge along that
        // side: w = h = 201 with 4 repetitions gives 100 / 4 = 25 pixels.
        p1 = {sat32(int64_t(centre.x) + fx(std::max(w - 1, h - 1) / 2.0L / e)), centre.y};
        break;
    default:
        // The end point lies (w - 1) / e pixels along x from the origin, so e bands fill the
        // width: w = 201 and e = 4 give 50.
        p1 = {fx((w - 1) / e), 0};
        break;
    }
    CGradation g(p0, p1, grad.crsg.get());
    if (!g.setGradType(attr.gradType, attr.gradMap, attr.gradRep, attr.gradRepCnt)) return false;
    sBox box{};
    box.w = w;
    box.h = h;
    // The result of drawGradation is not passed on; true follows once the type has been set.
    g.drawGradation(tc, box);
    return true;
}

}  // namespace gradate
