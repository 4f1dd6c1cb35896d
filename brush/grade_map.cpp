/*
 * Helpers for the density profile record and the tables that hold its curve. Rates are stored per
 * mille, and each curve falls from 1 at the centre to 0 at the rim. buildGradeMapTable samples the
 * curve into 16.16 tables. CGradeMapObj owns two such tables, builds them on start and rebuilds
 * them when setParam receives a different record.
 */
#include "brush/grade_map.h"

#include <algorithm>
#include <cmath>

#include "brush/nib_math.h"

using nibMath::truncGuard;

void initGradeMapParam(SGradeMapParam& p)
{
    p.mapType = GMAP_LINEAR;
    p.flatRate = 0;
    p.addRate = 0;
}

bool isSameGradeMapParam(const SGradeMapParam& a, const SGradeMapParam& b)
{
    return a.mapType == b.mapType && a.flatRate == b.flatRate && a.addRate == b.addRate;
}

// Adds 0.5 before truncGuard to round, then clamps: 0.2346 gives 235, -0.1 gives 0 and 1.5 gives
// 1000.
static int32_t perMille(float v) { return std::clamp(truncGuard(static_cast<double>(v) * 1000.0 + 0.5), 0, 1000); }

// Truncates: 235 per mille gives 23.
int32_t getFlatPercent(const SGradeMapParam& p) { return p.flatRate / 10; }
float getFlatRateSingle(const SGradeMapParam& p) { return static_cast<float>(p.flatRate) / 1000.0f; }

int32_t setFlatRateSingle(SGradeMapParam& p, float v)
{
    // The setters return the previous per-mille value.
    int32_t old = p.flatRate;
    p.flatRate = perMille(v);
    return old;
}

int32_t getAddPercent(const SGradeMapParam& p) { return p.addRate / 10; }
float getAddRateSingle(const SGradeMapParam& p) { return static_cast<float>(p.addRate) / 1000.0f; }

int32_t setAddRateSingle(SGradeMapParam& p, float v)
{
    int32_t old = p.addRate;
    p.addRate = perMille(v);
    return old;
}

namespace exPaint5 {

double gradeMapCurve(uint32_t mapType, double x)
{
    x = std::clamp(x, 0.0, 1.0);
    switch (mapType & 0x7F) {
    case GMAP_CIRCLE: return std::sqrt(1.0 - x * x);
    case GMAP_SQUARE: return 1.0 - x * x;
    case GMAP_ROUNDTOP: return 2.0 * x * x * x - 3.0 * x * x + 1.0;
    // The exponent makes the curve pass through 0.3 at x = 0.5.
    case GMAP_GAMMA: return std::pow(1.0 - x, std::log(0.3) / std::log(0.5));
    case GMAP_PINTOP: {
        double r = 1.0 - x;
        return 1.0 - std::sqrt(1.0 - r * r);
    }
    default: return 1.0 - x;
    }
}

void buildGradeMapTable(int32_t* map, int32_t* sqMap, int32_t n, const SGradeMapParam& prm)
{
    if (n <= 0) return;
    // The unary plus copies the packed field, so clamp's reference parameters never bind to it.
    const double F = std::clamp<int32_t>(+prm.flatRate, 0, 1000) / 1000.0;
    const double A = std::clamp<int32_t>(+prm.addRate, 0, 1000) / 1000.0;
    const double full = 65536.0 * 255.0;
    for (int32_t i = 0; i <= n; ++i) {
        // The first F of the radius stays at full density (g = 1); beyond it, x runs from 0 to 1
        // over the rest. With F 0.2, n 10 and i 6, t is 0.4 and x is 0.5.
        double t = static_cast<double>(i) / n - F;
        double g = 1.0, gs = 1.0;
        if (t > 0) {  // t > 0 implies F < 1
            double x = t / (1.0 - F);
            g = gradeMapCurve(prm.mapType, x);
            // sqMap is indexed by the squared radius, so its curve is read at sqrt(x).
            gs = gradeMapCurve(prm.mapType, std::sqrt(x));
        }
        // A lifts the floor: linear g 0.5 with A 0.1 gives 0.55 of 255.0, in 16.16.
        map[i] = truncGuard((g * (1.0 - A) + A) * full);
        if (sqMap) sqMap[i] = truncGuard((gs * (1.0 - A) + A) * full);
    }
}

}  // namespace exPaint5

CGradeMapObj::CGradeMapObj(int32_t max)
{
    initGradeMapParam(mapParam);
    start(max);
}

CGradeMapObj::~CGradeMapObj()
{
    dynArray::freeDynArray(mapAry);
    dynArray::freeDynArray(sqMapAry);
}

bool CGradeMapObj::start(int32_t max)
{
    enable = false;
    // A table needs a centre and a rim entry; the index step divides by max - 1.
    if (max < 2 || !dynArray::allocDynArray(mapAry, 4, max) || !dynArray::allocDynArray(sqMapAry, 4, max)) {
        // On failure both tables are freed and enable stays false, so buildMap refuses until start
        // succeeds.
        dynArray::freeDynArray(mapAry);
        dynArray::freeDynArray(sqMapAry);
        mapMaxIdx = 0;
        return false;
    }
    // The tables have max entries and buildGradeMapTable fills n + 1, so n is max - 1.
    mapMaxIdx = max - 1;
    enable = true;
    return buildMap();
}

bool CGradeMapObj::buildMap()
{
    if (!enable) return false;
    exPaint5::buildGradeMapTable(dynArray::items<int32_t>(mapAry), dynArray::items<int32_t>(sqMapAry), mapMaxIdx,
                                 mapParam);
    return true;
}

bool CGradeMapObj::setParam(const SGradeMapParam* prm)
{
    if (!prm || isSameGradeMapParam(*prm, mapParam)) return false;
    mapParam = *prm;
    buildMap();
    return true;
}
