// CInterpolater: turns the smoothed samples of a stroke into the points
// between which the newest stroke manager places dabs: the two newest
// samples (iptLinear), or the newest piece of a uniform cubic B-spline over
// the four newest samples, refined by halving where it bends by half a
// pixel or more (iptBSpline).
//
// Call start with the stroke's first sample, then add per sample. The points
// handed out live in the interpolater's own store and stay valid until the
// next getInterpolatePoints, start or destruction.
#pragma once

#include <cstdint>
#include <vector>

#include "brush/pen_util.h"
#include "brush/stroke_param.h"
#include "raster/dyn_array.h"

typedef SStrokeData* PStrokeData;

namespace strkmngr {

// Points of the store a B-spline piece may use (2 ends and 31 midpoints at most).
constexpr int32_t kCurveStoreSize = 1024;

// The uniform cubic B-spline over q[0..3] (oldest first) at t in 0..1; the
// pressure runs linearly from q[2] to q[3].
void evalBSpline(const SStrokeData q[4], float t, SStrokeData& out);

// Inserts at list position i the midpoints of the piece between list points
// a (at t0) and b (at t1), halving while the curve lies 0.5 pixel or more
// off the chord and the interval is at least 1/16 wide. New points take the
// store's slots from used on; used grows.
void subdivideSpline(const SStrokeData q[4], float t0, float t1, const SStrokeData* a, const SStrokeData* b,
                     size_t i, std::vector<const SStrokeData*>& list, SStrokeData* store, int32_t& used);

}  // namespace strkmngr

class CInterpolater {
public:
    CInterpolater();
    ~CInterpolater();
    CInterpolater(const CInterpolater&) = delete;
    CInterpolater& operator=(const CInterpolater&) = delete;

    // True when the type changed; an unknown type is refused (false).
    bool setType(eInterpolateType t);
    eInterpolateType getType() const { return iptType; }

    // (Re)allocates the four-sample window and fills it with sd; count 1.
    bool start(const SStrokeData* sd);
    void add(const SStrokeData* sd);
    void reset() { dataCount = 0; }
    int32_t getDataCount() const { return dataCount; }

    // Fills sdList with the points of the newest path piece in path order:
    // linear, the two newest samples once two were given; B-spline, the
    // refined piece once four were given. False (list untouched) without a
    // list or before there are points.
    bool getInterpolatePoints(std::vector<const SStrokeData*>* sdList);

private:
    bool getLinearPoints(std::vector<const SStrokeData*>& list);
    bool getBSplinePoints(std::vector<const SStrokeData*>& list);

    eInterpolateType iptType = iptLinear;
    SDynArray strokeDataArray{};       // 4 samples, index 0 the newest
    SDynArray interpolateDataArray{};  // the curve store
    int32_t dataCount = 0;
};
