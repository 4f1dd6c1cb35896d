// The geometry of the free transform's frame: the ten marker points, line
// crossings, the 16.16 fixed-point rotation and scaling of a point, and the
// inverse of the bilinear patch that the four corners span.
//
// Plain functions, no state. Rounding is ties-to-even (exUtils::roundF)
// throughout, as replays depend on it.
#pragma once

#include <array>
#include <cstdint>

#include "raster/geometry.h"

namespace transformGeo {

// Markers: corners 0..3 clockwise from the top left, edge midpoints 4..7
// (top, right, bottom, left), the anchor, the centre; then the regions.
enum : int32_t {
    mkTopLeft = 0, mkTopRight = 1, mkBottomRight = 2, mkBottomLeft = 3,
    mkTop = 4, mkRight = 5, mkBottom = 6, mkLeft = 7,
    mkAnchor = 8, mkCenter = 9, mkInside = 10, mkOutside = 11, mkNone = 99,
};

using TFramePoints = std::array<sFPos, 10>;

// The opposite marker (0-2, 1-3, 4-6, 5-7); 99 for any other value.
int32_t getSymmetricMarker(int32_t markerType);

// The meeting point of line A-B with line C-D; false (out unchanged) when
// they are parallel.
bool crossPoint(const sFPos& a, const sFPos& b, const sFPos& c, const sFPos& d, sFPos& out);

// pos scaled by (sx, sy) and turned by angle (radians) about centre, in
// 16.16 fixed point: positions keep 1/65536 pixel and must lie within
// +-32767.
sFPos rotateScalePoint(const sFPos& pos, const sFPos& centre, float sx, float sy, float angle);

// Edge midpoints from the corners / the centre from the midpoints (the
// crossing of 7-5 with 4-6, or their averages when parallel).
void calcMidPoints(TFramePoints& p);
void calcCenter(TFramePoints& p);
// Corners 0..3 moved by d.
void moveCorners(TFramePoints& p, const sFPos& d);

// Whether p lies within t of m: Round(m - t) <= Round(p) < Round(m + t) on
// both axes.
bool isNearPoint(const sFPos& m, const sFPos& p, float t);

// The rounded bounds of corners 0..3 (right and bottom as rounded maxima).
sRect calcPointsRect(const TFramePoints& p);
sBox rectToBox(const sRect& r);

// The bilinear patch P(u, v) = P0 + u (P1 - P0) + v (P3 - P0) + u v (P2 -
// P1 - P3 + P0) with whole-number coefficients rounded from the corners.
struct SBilinear {
    int32_t Ux, Uy, Vx, Vy, Ex, Ey, Rx, Ry, Qx, Qy;
    static SBilinear of(const sFPos* corners);
};

// The (u, v) of a point at offset (dx, dy) from corner 0: up to two
// candidates; an invalid candidate has -1 for both. Answers the count.
int32_t solveBilinear(const SBilinear& k, int32_t dx, int32_t dy, double u[2], double v[2]);
// The first candidate with u and v both within 0..1.
bool findInside(const SBilinear& k, int32_t dx, int32_t dy, double& u, double& v);

// A position within the frame of the view corners (inverse mapping inside).
bool isInsideFrame(const sFPos* corners, const sFPos& pos);

// An angle brought into -pi..pi by one turn.
float wrapAngle(float a);

}  // namespace transformGeo
