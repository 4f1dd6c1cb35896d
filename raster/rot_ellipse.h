// Ellipses given by three points: the centre is the midpoint of a0 and b0,
// the curve passes through a0, b0 and c0. The figure tools pass the
// midpoints of three sides of a box, which gives the inscribed ellipse.
// Everything is computed in single precision, as the recorded figures are
// replayed with it.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/geometry.h"

namespace elps {

struct SRotEllipse {
    bool enable = false;
    float det = 0;          // cross product of the two half-axis vectors
    sFPos a0{}, b0{}, c0{};  // the defining points
    sFPos a1{}, b1{}, c1{};  // the same relative to the centre
    sFPos o1{};             // the centre
    float A2 = 0, B2 = 0;    // squared semi-axes
    float L = 0, M = 0, N = 0;  // L x² + 2 M x y + N y² = P / L
    float P = 0, Q = 0;
    float k1 = 0;           // half height
    sFRange rngFY{};        // exact vertical extent
    sRange rngY{};          // rows that meet it
};

void clearRotEllipse(SRotEllipse& re);
// Defines the ellipse and its conic; answers enable.
bool setRotEllipse(SRotEllipse& re, const sFPos& a0, const sFPos& b0, const sFPos& c0);
// False for a0 = b0, else whether det is not 0.
bool isRotEllipseValid(const SRotEllipse& re);
// The crossings with row y (taken at its integer y), left first: 0, 1 or 2.
int32_t crossRotEllipseRow(const SRotEllipse& re, int32_t y, sFPos out[2]);
// The exact horizontal half extent of the conic round o1.x.
float halfWidth(const SRotEllipse& re);

// Row mode (polygon false): the crossings of every row of rngY, top row
// first, left before right. Polygon mode: the axis-aligned ellipse with
// semi-axes b1.x and c1.y as a closed polygon flattened to a quarter pixel.
// False for a degenerate ellipse (list empty) or a row range too large to
// list.
bool makeEllipsePoints(SRotEllipse& re, std::vector<sFPos>& list, const sFPos& a0, const sFPos& b0, const sFPos& c0,
                       bool polygon);
bool makeEllipsePolygon(std::vector<sFPos>& list, const sFPos& a0, const sFPos& b0, const sFPos& c0, bool polygon);
// Smallest and largest x of n points (n at least 1).
sFRange getPointsXRange(const sFPos* pts, int32_t n);

}  // namespace elps
