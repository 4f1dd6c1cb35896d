/*
 * Builds three-point ellipses in single precision: setRotEllipse moves the points round the centre
 * o1, picks the squared semi-axes and the conic coefficients L, M, N with the constants P and Q,
 * then the half height k1 and the rows covered. crossRotEllipseRow solves the conic for x on one
 * row, and makeEllipsePoints either collects those crossings row by row or flattens one quarter of
 * an axis-aligned ellipse and mirrors it into a closed polygon. Row queries answer points only
 * after setRotEllipse has set enable.
 */
#include "raster/rot_ellipse.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "raster/memory_graphic_pixel.h"

namespace elps {

namespace {

constexpr float kHalfPi = 1.5707963267948966f;
// Row mode refuses to list more than 2^20 rows.
constexpr int64_t kMaxListedRows = int64_t(1) << 20;

bool finite(const sFPos& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// t runs over the quarter: t = 0 gives (rx, 0), t = 1 gives (0, ry).
sFPos quarterPoint(float t, float rx, float ry) { return sFPos{std::cos(t * kHalfPi) * rx, std::sin(t * kHalfPi) * ry}; }

// Inserts curve points between list[at] and list[at + 1] until every chord
// lies within a quarter pixel of the curve at its middle.
void flattenQuarterArc(std::vector<sFPos>& list, size_t at, float t0, float t1, float rx, float ry)
{
    // Bounds the recursion at about ten halvings of the parameter.
    if (t1 - t0 < 1.0f / 1024.0f) return;
    const float tm = (t0 + t1) / 2;
    const sFPos q = quarterPoint(tm, rx, ry);
    const sFPos a = list[at], b = list[at + 1];
    const float dx = q.x - (a.x + b.x) / 2, dy = q.y - (a.y + b.y) / 2;
    // Squared distances are compared, avoiding a square root.
    if (dx * dx + dy * dy < 0.25f * 0.25f) return;
    list.insert(list.begin() + std::ptrdiff_t(at + 1), q);
    // The second half first, so that at stays valid for the first.
    flattenQuarterArc(list, at + 1, tm, t1, rx, ry);
    flattenQuarterArc(list, at, t0, tm, rx, ry);
}

}  // namespace

void clearRotEllipse(SRotEllipse& re)
{
    re.enable = false;
    re.det = 0;
}

bool isRotEllipseValid(const SRotEllipse& re)
{
    // a1 is always -b1, so equal vectors mean both are zero, that is a0 = b0.
    if (re.a1.x == re.b1.x && re.a1.y == re.b1.y) return false;
    return re.det != 0;
}

bool setRotEllipse(SRotEllipse& re, const sFPos& a0, const sFPos& b0, const sFPos& c0)
{
    re.a0 = a0, re.b0 = b0, re.c0 = c0;
    re.o1 = sFPos{(a0.x + b0.x) / 2, (a0.y + b0.y) / 2};
    re.a1 = sFPos{a0.x - re.o1.x, a0.y - re.o1.y};
    re.b1 = sFPos{b0.x - re.o1.x, b0.y - re.o1.y};
    re.c1 = sFPos{c0.x - re.o1.x, c0.y - re.o1.y};
    re.det = re.a1.x * re.c1.y - re.a1.y * re.c1.x;
    re.enable = finite(a0) && finite(b0) && finite(c0) && isRotEllipseValid(re);
    if (!re.enable) return false;
    const float ax = re.a1.x, ay = re.a1.y, cx = re.c1.x, cy = re.c1.y;
    re.A2 = ax * ax + ay * ay;
    re.B2 = cx * cx + cy * cy;
    const float dot = ax * cx + ay * cy, cross = ax * cy - ay * cx;
    // Worked case: a1 = (2, 0), c1 = (0, 1) gives A2 = 4, B2 = 1, so the else branch makes B2 = 1,
    // L = 1, M = 0, N = 4, and below P = 4, Q = 4, k1 = 1: the conic x² + 4y² = 4.
    if (re.B2 >= re.A2) {
        re.A2 = std::fabs(cross * cross / (re.B2 - dot * dot / re.B2));
        re.L = re.A2 * cx * cx / re.B2 + cy * cy;
        re.M = (re.A2 / re.B2 - 1) * cx * cy;
        re.N = re.A2 * cy * cy / re.B2 + cx * cx;
    } else {
        re.B2 = std::fabs(cross * cross / (re.A2 - dot * dot / re.A2));
        re.L = re.B2 * ax * ax / re.A2 + ay * ay;
        re.M = (re.B2 / re.A2 - 1) * ax * ay;
        re.N = re.B2 * ay * ay / re.A2 + ax * ax;
    }
    re.P = re.L * re.A2 * re.B2;
    re.Q = re.L * re.N - re.M * re.M;
    // The vertical half extent, 1 in the worked case, as the row solution below has d = 0 at dy =
    // ±k1.
    re.k1 = std::sqrt(re.P / re.Q);
    // Values beyond single precision leave no usable conic.
    if (!std::isfinite(re.k1) || !std::isfinite(re.L) || re.L == 0 || !(re.Q > 0)) {
        re.enable = false;
        return false;
    }
    re.rngFY = sFRange{re.o1.y - re.k1, re.o1.y + re.k1};
    // Widened outwards to whole rows, so every row meeting the curve lies in rngY.
    re.rngY = sRange{mgPixel::floorI(re.rngFY.min), mgPixel::ceilI(re.rngFY.max)};
    return true;
}

int32_t crossRotEllipseRow(const SRotEllipse& re, int32_t y, sFPos out[2])
{
    if (!re.enable || y < re.rngY.min || y > re.rngY.max) return 0;
    const float dy = float(y) - re.o1.y;
    // At exactly the top or bottom d is forced to 0, so rounding cannot turn the tangent row
    // negative and lose its point.
    const float d = std::fabs(dy) == re.k1 ? 0.0f : re.P - re.Q * dy * dy;
    if (d < 0) return 0;
    const float s = std::sqrt(d);
    // Solving L x² + 2 M x dy + N dy² = P / L gives x = (-M dy ± sqrt(P - Q dy²)) / L; in the
    // worked case the centre row gives x = o1.x ± 2.
    if (s != 0) {
        out[0] = sFPos{(-re.M * dy - s) / re.L + re.o1.x, float(y)};
        out[1] = sFPos{(-re.M * dy + s) / re.L + re.o1.x, float(y)};
        // A negative L would reverse the two roots; the swap keeps left first.
        if (out[1].x < out[0].x) std::swap(out[0], out[1]);
        return 2;
    }
    // d = 0: the row touches the curve at one point.
    out[0] = sFPos{-re.M * dy / re.L + re.o1.x, float(y)};
    return 1;
}

// sqrt(P L N / Q) / L, kept within single precision for large ellipses.
float halfWidth(const SRotEllipse& re) { return re.k1 * std::sqrt(re.L * re.N) / re.L; }

bool makeEllipsePoints(SRotEllipse& re, std::vector<sFPos>& list, const sFPos& a0, const sFPos& b0, const sFPos& c0,
                       bool polygon)
{
    list.clear();
    if (!setRotEllipse(re, a0, b0, c0)) return false;
    if (!polygon) {
        // Counted in 64 bits, so a range spanning most of int32 cannot overflow.
        const int64_t rows = int64_t(re.rngY.max) - re.rngY.min + 1;
        if (rows > kMaxListedRows) return false;
        list.reserve(size_t(rows) * 2);
        // Ends with break instead of a loop test, so rngY.max = INT32_MAX never makes ++y
        // overflow.
        for (int32_t y = re.rngY.min;; ++y) {
            sFPos p[2];
            const int32_t n = crossRotEllipseRow(re, y, p);
            list.insert(list.end(), p, p + n);
            if (y == re.rngY.max) break;
        }
        return true;
    }
    // Only b1.x and c1.y are read, so the polygon is axis-aligned whatever the rotation of the
    // three points.
    const float rx = re.b1.x, ry = re.c1.y;
    std::vector<sFPos> quarter{quarterPoint(0, rx, ry), quarterPoint(1, rx, ry)};
    flattenQuarterArc(quarter, 0, 0, 1, rx, ry);
    const size_t n = quarter.size();
    // Each quarter contributes n - 1 points; its last point is the first of the next quarter.
    list.reserve(4 * (n - 1));
    // s = 1 emits the quarters from (rx, 0) through (0, ry) to just before (-rx, 0); s = -1
    // mirrors them through the centre for the lower half.
    for (const float s : {1.0f, -1.0f}) {
        for (size_t i = 0; i + 1 < n; ++i)
            list.push_back(sFPos{re.o1.x + s * quarter[i].x, re.o1.y + s * quarter[i].y});
        for (size_t i = n - 1; i >= 1; --i)
            list.push_back(sFPos{re.o1.x - s * quarter[i].x, re.o1.y + s * quarter[i].y});
    }
    return true;
}

bool makeEllipsePolygon(std::vector<sFPos>& list, const sFPos& a0, const sFPos& b0, const sFPos& c0, bool polygon)
{
    // The set-up is discarded; only the points are returned.
    SRotEllipse re;
    return makeEllipsePoints(re, list, a0, b0, c0, polygon);
}

sFRange getPointsXRange(const sFPos* pts, int32_t n)
{
    // Reads pts[0] unconditionally, so n must be at least 1.
    sFRange r{pts[0].x, pts[0].x};
    for (int32_t i = 1; i < n; ++i) r.min = std::min(r.min, pts[i].x), r.max = std::max(r.max, pts[i].x);
    return r;
}

}  // namespace elps
