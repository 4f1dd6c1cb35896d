/*
 * Turns stroke samples into points between the latest ones. CInterpolater keeps the four newest
 * samples, newest first, in strokeDataArray; start fills it and add shifts it.
 * getInterpolatePoints fills a list with pointers into interpolateDataArray. The list holds either
 * the last two samples or points on a uniform cubic B-spline, subdivided until it lies within half
 * a unit of its chords. The pointers stay valid only until the next call that writes the store.
 */
#include "brush/interpolater.h"

#include <cmath>
#include <cstring>

using dynArray::items;

namespace strkmngr {

void evalBSpline(const SStrokeData q[4], float t, SStrokeData& out)
{
    // The powers and the four weights are held in single precision; the sums
    // are formed wider and rounded once.
    typedef long double X;
    const float t2 = t * t;
    const float t3 = t2 * t;
    const X omt = X(1) - X(t);
    const float w0 = float(omt * omt * omt);
    // Uniform cubic B-spline weights scaled by 6, summing to 6 for any t: at t = 0 they are 1, 4,
    // 1, 0, which gives (q0 + 4 q1 + q2) / 6.
    const float w1 = float(X(3) * t3 - X(6) * t2 + X(4));
    const float w2 = float(X(-3) * t3 + X(3) * t2 + X(3) * t + X(1));
    const float w3 = t3;
    out.x = float((X(q[0].x) * w0 + X(q[1].x) * w1 + X(q[2].x) * w2 + X(q[3].x) * w3) / X(6));
    out.y = float((X(q[0].y) * w0 + X(q[1].y) * w1 + X(q[2].y) * w2 + X(q[3].y) * w3) / X(6));
    // Pressure is not splined: it runs linearly from q[2].p at t = 0 to q[3].p at t = 1.
    out.p = float(X(t) * q[3].p + (X(1) - X(t)) * q[2].p);
}

void subdivideSpline(const SStrokeData q[4], float t0, float t1, const SStrokeData* a, const SStrokeData* b,
                     size_t i, std::vector<const SStrokeData*>& list, SStrokeData* store, int32_t& used)
{
    // An interval of 1/16 still gets a midpoint; its halves of 1/32 do not.
    if (t1 - t0 < 1.0f / 16.0f) return;
    if (used >= kCurveStoreSize) return;
    const float tm = (t0 + t1) / 2.0f;
    SStrokeData* m = store + used;
    evalBSpline(q, tm, *m);
    const float dx = m->x - (a->x + b->x) / 2.0f;
    const float dy = m->y - (a->y + b->y) / 2.0f;
    // Subdivision stops when the curve's midpoint lies within 0.5 of the chord's midpoint; the
    // negated test also stops on NaN.
    if (!(std::sqrt(dx * dx + dy * dy) >= 0.5f)) return;
    ++used;
    list.insert(list.begin() + std::ptrdiff_t(i), m);
    // The right half goes first: its insertions land after index i, so i stays the left half's
    // place in the list.
    subdivideSpline(q, tm, t1, m, b, i + 1, list, store, used);
    subdivideSpline(q, t0, tm, a, m, i, list, store, used);
}

}  // namespace strkmngr

CInterpolater::CInterpolater()
{
    dynArray::initDynArray(strokeDataArray);
    dynArray::initDynArray(interpolateDataArray);
    // The output store is allocated once here; the sample array waits for start.
    dynArray::allocDynArray(interpolateDataArray, sizeof(SStrokeData), strkmngr::kCurveStoreSize);
}

CInterpolater::~CInterpolater()
{
    dynArray::freeDynArray(strokeDataArray);
    dynArray::freeDynArray(interpolateDataArray);
}

bool CInterpolater::setType(eInterpolateType t)
{
    if (t >= iptMaxNum || t == iptType) return false;
    iptType = t;
    return true;
}

bool CInterpolater::start(const SStrokeData* sd)
{
    dataCount = 0;
    if (!sd) return false;
    if (!strokeDataArray.ptr && !dynArray::allocDynArray(strokeDataArray, sizeof(SStrokeData), 4)) return false;
    SStrokeData* w = items<SStrokeData>(strokeDataArray);
    // All four slots hold the first sample, so none is left unset.
    for (int32_t i = 0; i < 4; ++i) w[i] = *sd;
    dataCount = 1;
    return true;
}

void CInterpolater::add(const SStrokeData* sd)
{
    if (!strokeDataArray.ptr || !sd) return;
    SStrokeData* w = items<SStrokeData>(strokeDataArray);
    // The oldest sample (slot 3) is dropped and the newest goes into slot 0.
    std::memmove(w + 1, w, sizeof(SStrokeData) * 3);
    w[0] = *sd;
    if (dataCount < INT32_MAX) ++dataCount;
}

bool CInterpolater::getInterpolatePoints(std::vector<const SStrokeData*>* sdList)
{
    if (!sdList || !strokeDataArray.ptr || !interpolateDataArray.ptr) return false;
    switch (iptType) {
    case iptLinear: return getLinearPoints(*sdList);
    case iptBSpline: return getBSplinePoints(*sdList);
    default: return false;
    }
}

bool CInterpolater::getLinearPoints(std::vector<const SStrokeData*>& list)
{
    if (dataCount < 2) return false;
    const SStrokeData* w = items<SStrokeData>(strokeDataArray);
    SStrokeData* store = items<SStrokeData>(interpolateDataArray);
    // The two newest samples are copied into the store, so the list does not point into the
    // shifting sample array.
    store[0] = w[1];
    store[1] = w[0];
    list.assign({store, store + 1});
    return true;
}

bool CInterpolater::getBSplinePoints(std::vector<const SStrokeData*>& list)
{
    if (dataCount < 4) return false;
    const SStrokeData* w = items<SStrokeData>(strokeDataArray);
    // q runs oldest first, so the segment lies near the span from w[2] to w[1] without passing
    // through them.
    const SStrokeData q[4] = {w[3], w[2], w[1], w[0]};
    SStrokeData* store = items<SStrokeData>(interpolateDataArray);
    strkmngr::evalBSpline(q, 0.0f, store[0]);
    strkmngr::evalBSpline(q, 1.0f, store[1]);
    int32_t used = 2;
    list.clear();
    list.reserve(17);
    list.push_back(store);
    list.push_back(store + 1);
    // Midpoints are inserted from list index 1, between the two end points.
    strkmngr::subdivideSpline(q, 0.0f, 1.0f, store, store + 1, 1, list, store, used);
    return true;
}
