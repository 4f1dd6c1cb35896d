#include "brush/area_map.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "brush/nib_math.h"

namespace exPaint5 {

void makeEllipseParam(SEllipseParam& e, float a, int32_t flatness, int32_t degree)
{
    // A flatness of 0 (or a corrupt value) would make the minor axis 0 and
    // its inverse infinite: the thinnest ellipse is drawn instead.
    const int32_t flt = std::clamp(flatness, 1, 100);
    if (!(a >= 1.0f / 16.0f)) a = 1.0f / 16.0f;
    e.a = a;
    e.b = a * static_cast<float>(flt) / 100.0f;
    e.rad = static_cast<float>(degree % 360) * std::numbers::pi_v<float> / 180.0f;
    e.sn = std::sin(e.rad);
    e.cn = std::cos(e.rad);
    const float a2 = e.a * e.a, b2 = e.b * e.b;
    e.AA = a2 * e.sn * e.sn + b2 * e.cn * e.cn;
    e.BB = 2.0f * (a2 - b2) * e.sn * e.cn;
    e.CC = a2 * e.cn * e.cn + b2 * e.sn * e.sn;
    e.DD = a2 * b2;
    e.det = 4.0f * e.AA * e.CC - e.BB * e.BB;
    if (!(e.det > 0.0f)) e.det = 4.0f * e.DD;  // rounding at extreme ratios
    e.w = std::sqrt(4.0f * e.CC * e.DD / e.det);
    e.h = std::sqrt(4.0f * e.AA * e.DD / e.det);
    e.IR = 1.0f / e.a;
    e.Flat = static_cast<float>(flt) / 100.0f;
    e.IFlat = 100.0f / static_cast<float>(flt);
}

namespace {

// One shape seen along its runs: `ext` is the half extent across the runs,
// span(d) the run's ends relative to the centre at line offset d.
struct RunShape {
    double ext;     // half extent across the runs
    double runExt;  // half extent along the runs (thin shapes)
    double qa, qb, qc;  // along-run quadratic: qa*t^2 + qb*d*t + qc*d^2 = qd
    double qd;
};

enum class Out { Area, Radius };

// Walks the runs of a shape and writes coverage or radius into the map.
// fnRadius(dx, dy) gives the normalised radius at an offset in real axes.
template <class FnRadius>
bool walkRuns(int32_t* map, const sSize& size, fixp cx, fixp cy, const RunShape& s, bool dirX, Out out,
              FnRadius fnRadius, TPoint& centrePix)
{
    if (!map || size.x <= 0 || size.y <= 0) return false;
    const double px = nibMath::fixToD(cx), py = nibMath::fixToD(cy);
    centrePix = {static_cast<int32_t>(std::floor(px)), static_cast<int32_t>(std::floor(py))};
    // Run axis a, line axis b.
    const double ca = dirX ? px : py, cb = dirX ? py : px;
    const int32_t na = dirX ? size.x : size.y, nb = dirX ? size.y : size.x;

    auto put = [&](int32_t a, int32_t b, double cov, double posA, double posB) {
        int32_t* cell = dirX ? map + static_cast<int64_t>(b) * size.x + a : map + static_cast<int64_t>(a) * size.x + b;
        if (out == Out::Area) {
            *cell = nibMath::dToFix(std::clamp(cov, 0.0, 1.0));
        } else {
            double da = posA - ca, db = posB - cb;
            double r = dirX ? fnRadius(da, db) : fnRadius(db, da);
            *cell = nibMath::dToFix(std::min(r, 1.0));
        }
    };
    auto run = [&](int32_t b, double L, double R, double weight, double posB) {
        const int32_t first = static_cast<int32_t>(std::floor(L));
        if (first < 0 || first >= na) return;
        int32_t last = static_cast<int32_t>(std::ceil(R)) - 1;
        if (last <= first) {
            put(first, b, (R - L) * weight, (L + R) / 2, posB);
            return;
        }
        put(first, b, (first + 1 - L) * weight, (L + first + 1) / 2, posB);
        const int32_t end = std::min(last, na);
        for (int32_t a = first + 1; a < end; ++a) put(a, b, weight, a + 0.5, posB);
        if (last < na) put(last, b, (R - last) * weight, (last + R) / 2, posB);
    };

    if (s.runExt < 0.5) {
        // Narrower than a pixel along the runs: one run through the centre
        // (the flat nibs' recordings replay by this).
        const int32_t b = static_cast<int32_t>(std::floor(cb));
        if (b >= 0 && b < nb) run(b, ca - s.runExt, ca + s.runExt, 0.5, b + 0.5);
        return true;
    }
    const int32_t b0 = std::max(0, static_cast<int32_t>(std::floor(cb - s.ext)));
    const int32_t b1 = std::min(nb, static_cast<int32_t>(std::ceil(cb + s.ext)));
    for (int32_t b = b0; b < b1; ++b) {
        const double d = b + 0.5 - cb;
        if (std::fabs(d) > s.ext) continue;
        const double root = s.qb * s.qb * d * d - 4.0 * s.qa * (s.qc * d * d - s.qd);
        if (root < 0) continue;
        const double sq = std::sqrt(root);
        const double L = ca + (-s.qb * d - sq) / (2.0 * s.qa);
        const double R = ca + (-s.qb * d + sq) / (2.0 * s.qa);
        const double weight = std::clamp(std::min(b + 1.0, cb + s.ext) - std::max<double>(b, cb - s.ext), 0.0, 1.0);
        run(b, L, R, weight, b + 0.5);
    }
    return true;
}

RunShape circleShape(fixp r)
{
    const double rr = std::max(nibMath::fixToD(r), 0.0);
    return {rr, rr, 1.0, 0.0, 1.0, rr * rr};
}

RunShape ellipseShape(const SEllipseParam& e, bool dirX)
{
    // Row form solves AA x^2 + BB x dy + CC dy^2 = DD for x; the column form
    // exchanges x and y.
    if (dirX) return {e.h, e.w, e.AA, e.BB, e.CC, e.DD};
    return {e.w, e.h, e.CC, e.BB, e.AA, e.DD};
}

}  // namespace

bool makeCircleAreaMap(int32_t* map, const sSize& size, fixp cx, fixp cy, fixp r, bool dirX, TPoint& centrePix)
{
    return walkRuns(map, size, cx, cy, circleShape(r), dirX, Out::Area, [](double, double) { return 1.0; },
                    centrePix);
}

bool makeCircleRadiusMap(int32_t* map, const sSize& size, fixp cx, fixp cy, fixp r, bool dirX, TPoint& centrePix)
{
    const double rr = nibMath::fixToD(r);
    auto fn = [rr](double dx, double dy) { return rr > 0 ? std::sqrt(dx * dx + dy * dy) / rr : 1.0; };
    return walkRuns(map, size, cx, cy, circleShape(r), dirX, Out::Radius, fn, centrePix);
}

bool makeEllipseAreaMap(int32_t* map, const sSize& size, fixp cx, fixp cy, const SEllipseParam& e, bool dirX,
                        TPoint& centrePix)
{
    return walkRuns(map, size, cx, cy, ellipseShape(e, dirX), dirX, Out::Area, [](double, double) { return 1.0; },
                    centrePix);
}

bool makeEllipseRadiusMap(int32_t* map, const sSize& size, fixp cx, fixp cy, const SEllipseParam& e, bool dirX,
                          TPoint& centrePix)
{
    auto fn = [&e](double dx, double dy) {
        double u = dx * e.cn - dy * e.sn;
        double v = (dx * e.sn + dy * e.cn) * e.IFlat;
        return std::sqrt(u * u + v * v) * e.IR;
    };
    return walkRuns(map, size, cx, cy, ellipseShape(e, dirX), dirX, Out::Radius, fn, centrePix);
}

}  // namespace exPaint5
