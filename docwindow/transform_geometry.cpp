/*
 * Geometry for a four-point transform frame. Points 0..3 are the corners, 4..7 the edge midpoints,
 * and 9 the centre where the lines through opposite midpoints cross. There are handle markers, hit
 * tests and rounded bounds. isInsideFrame fits a bilinear patch to the corners with SBilinear::of,
 * and solveBilinear inverts it to find the u,v parameters of a point.
 */
#include "docwindow/transform_geometry.h"

#include <algorithm>
#include <cmath>

#include "raster/ex_utils.h"

namespace transformGeo {

namespace {

int32_t roundi(float v) { return exUtils::roundF(v); }

}  // namespace

int32_t getSymmetricMarker(int32_t markerType)
{
    // Maps each handle to the opposite one: corners 0↔2 and 1↔3, midpoints 4↔6 and 5↔7; any other
    // value gives mkNone.
    switch (markerType) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 0;
    case 3: return 1;
    case 4: return 6;
    case 5: return 7;
    case 6: return 4;
    case 7: return 5;
    default: return mkNone;
    }
}

bool crossPoint(const sFPos& a, const sFPos& b, const sFPos& c, const sFPos& d, sFPos& out)
{
    const double dx = double(d.x) - c.x, dy = double(d.y) - c.y;
    // s1 and s2 are signed half-areas of triangles on line cd; their ratio places the crossing
    // along ab. Example: a(0,0), b(2,2), c(0,2), d(2,0) give s1 = -2 and s = -4, so the crossing
    // is (1,1).
    const double s1 = ((double(a.y) - c.y) * dx - (double(a.x) - c.x) * dy) * 0.5;
    const double s2 = ((double(c.y) - b.y) * dx - (double(c.x) - b.x) * dy) * 0.5;
    const double s = s1 + s2;
    // Parallel lines, or a result that is not finite, answer false and leave out untouched.
    if (s == 0.0) return false;
    const double x = a.x + (double(b.x) - a.x) * s1 / s, y = a.y + (double(b.y) - a.y) * s1 / s;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    out = sFPos{float(x), float(y)};
    return true;
}

sFPos rotateScalePoint(const sFPos& pos, const sFPos& centre, float sx, float sy, float angle)
{
    using exUtils::fixMul;
    using exUtils::floatToFix;
    // The offset from the centre is scaled by sx and sy, then rotated by angle, all in fixed
    // point, so the result follows fixed-point rounding.
    const fixp X = floatToFix(pos.x), Y = floatToFix(pos.y), CX = floatToFix(centre.x), CY = floatToFix(centre.y);
    const fixp s = floatToFix(std::sin(angle)), c = floatToFix(std::cos(angle));
    const fixp ax = fixMul(X - CX, floatToFix(sx)), ay = fixMul(Y - CY, floatToFix(sy));
    return sFPos{exUtils::fixToFloat(CX + fixMul(c, ax) - fixMul(s, ay)),
                 exUtils::fixToFloat(CY + fixMul(s, ax) + fixMul(c, ay))};
}

void calcMidPoints(TFramePoints& p)
{
    const auto mid = [](const sFPos& a, const sFPos& b) { return sFPos{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    p[4] = mid(p[0], p[1]);
    p[5] = mid(p[1], p[2]);
    p[6] = mid(p[2], p[3]);
    p[7] = mid(p[3], p[0]);
}

void calcCenter(TFramePoints& p)
{
    // If the two midpoint lines do not cross, the centre falls back to the middle of points 7 and
    // 5 in x and of points 6 and 4 in y.
    if (!crossPoint(p[7], p[5], p[4], p[6], p[9])) p[9] = sFPos{(p[7].x + p[5].x) / 2, (p[6].y + p[4].y) / 2};
}

void moveCorners(TFramePoints& p, const sFPos& d)
{
    for (int i = 0; i < 4; ++i) p[size_t(i)] = sFPos{p[size_t(i)].x + d.x, p[size_t(i)].y + d.y};
}

bool isNearPoint(const sFPos& m, const sFPos& p, float t)
{
    const int32_t px = roundi(p.x), py = roundi(p.y);
    // A half-open square of half-size t: e.g. m = (10,10) and t = 3 accept rounded px and py in
    // 7..12.
    return roundi(m.x - t) <= px && px < roundi(m.x + t) && roundi(m.y - t) <= py && py < roundi(m.y + t);
}

sRect calcPointsRect(const TFramePoints& p)
{
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < 4; ++i) {
        // By value: the point records are packed.
        const float x = p[size_t(i)].x, y = p[size_t(i)].y;
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    // Only the four corners count; the bounds are rounded to whole pixels.
    return sRect{roundi(x0), roundi(y0), roundi(x1), roundi(y1)};
}

// Example: a rect from x 2 to 10 gives a box 8 wide.
sBox rectToBox(const sRect& r) { return sBox{.x = r.x0, .y = r.y0, .w = r.x1 - r.x0, .h = r.y1 - r.y0}; }

SBilinear SBilinear::of(const sFPos* c)
{
    SBilinear k{};
    // Relative to corner 0, the patch is P = u·U + v·V + u·v·E, with U along corner 0→1, V along
    // 0→3 and E zero for a parallelogram. R (1→2) and Q (3→2) serve the degenerate cases. Every
    // term is rounded to an integer.
    k.Ux = roundi(c[1].x - c[0].x), k.Uy = roundi(c[1].y - c[0].y);
    k.Vx = roundi(c[3].x - c[0].x), k.Vy = roundi(c[3].y - c[0].y);
    k.Ex = roundi(c[2].x - c[1].x - c[3].x + c[0].x), k.Ey = roundi(c[2].y - c[1].y - c[3].y + c[0].y);
    k.Rx = roundi(c[2].x - c[1].x), k.Ry = roundi(c[2].y - c[1].y);
    k.Qx = roundi(c[2].x - c[3].x), k.Qy = roundi(c[2].y - c[3].y);
    return k;
}

int32_t solveBilinear(const SBilinear& k, int32_t dx, int32_t dy, double u[2], double v[2])
{
    // Products in 64 bits: frames near the coordinate limit do not wrap.
    const int64_t X = dx, Y = dy;
    // Solving dx for v and putting it into dy gives a·u² + b·u + c = 0, with these as its
    // coefficients.
    const double a = double(int64_t(k.Ex) * k.Uy - int64_t(k.Ey) * k.Ux);
    const double b = double(X * k.Ey - int64_t(k.Ux) * k.Vy + int64_t(k.Vx) * k.Uy - int64_t(k.Ex) * Y);
    double c = double(X * k.Vy - int64_t(k.Vx) * Y);
    // v comes from the x equation, or from the y equation when that divisor is zero.
    const auto vOf = [&](double uu, double& vv) {
        const double d1 = k.Ex * uu + k.Vx;
        if (d1 != 0) {
            vv = (dx - k.Ux * uu) / d1;
            return true;
        }
        const double d2 = k.Ey * uu + k.Vy;
        if (d2 != 0) {
            vv = (dy - k.Uy * uu) / d2;
            return true;
        }
        return false;
    };
    if (a != 0) {
        const double D = b * b - 4 * a * c;
        if (D < 0) return 0;
        const double r = std::sqrt(D);
        const double roots[2] = {(-b + r) / (2 * a), (-b - r) / (2 * a)};
        for (int i = 0; i < 2; ++i) {
            u[i] = roots[i];
            // A root whose v cannot be found is marked -1, which findInside rejects.
            if (!vOf(u[i], v[i])) u[i] = v[i] = -1;
        }
        return 2;
    }
    // With a and b both zero there is no solution.
    if (b == 0) return 0;
    if (k.Vx == 0 && k.Rx == 0) c = double(Y * k.Ux - X * k.Uy);
    u[0] = -c / b;
    if (const double d1 = k.Ex * u[0] + k.Vx; d1 != 0) {
        v[0] = (dx - k.Ux * u[0]) / d1;
    } else if (k.Uy != 0) {
        v[0] = u[0];
        u[0] = (dy - k.Ry * v[0]) / double(k.Uy);
    } else {
        // When neither equation yields v, u and v fall back to separate ratios dx/du and dy/dv, or
        // to -1 when those divisors are zero too.
        const int32_t du = k.Ux != 0 ? k.Ux : k.Qx, dv = k.Vy != 0 ? k.Vy : k.Qy;
        if (du == 0 || dv == 0) {
            u[0] = v[0] = -1;
        } else {
            u[0] = double(dx) / du;
            v[0] = double(dy) / dv;
        }
    }
    return 1;
}

bool findInside(const SBilinear& k, int32_t dx, int32_t dy, double& u, double& v)
{
    double us[2], vs[2];
    const int32_t n = solveBilinear(k, dx, dy, us, vs);
    // The first candidate inside the unit square wins; -1 markers and roots outside 0..1 are
    // skipped.
    for (int32_t i = 0; i < n; ++i)
        if (us[i] >= 0 && us[i] <= 1 && vs[i] >= 0 && vs[i] <= 1) {
            u = us[i], v = vs[i];
            return true;
        }
    return false;
}

bool isInsideFrame(const sFPos* corners, const sFPos& pos)
{
    double u = 0, v = 0;
    // The point is made relative to corner 0 and rounded before solving.
    return findInside(SBilinear::of(corners), roundi(pos.x - corners[0].x), roundi(pos.y - corners[0].y), u, v);
}

float wrapAngle(float a)
{
    constexpr float kPi = 3.14159265358979323846f;
    // A single 2π step: inputs between -3π and 3π land in -π..π; e.g. 4 becomes about -2.28.
    if (a < -kPi) a += 2 * kPi;
    if (a > kPi) a -= 2 * kPi;
    return a;
}

}  // namespace transformGeo
