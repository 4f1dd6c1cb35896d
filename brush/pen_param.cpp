/*
 * Converts nib records between their stored integer units (hundredths of a pixel, per mille,
 * tenths of a degree) and the float or whole-number forms callers use. Each setter writes one
 * field and answers its previous value.
 */
#include "brush/pen_param.h"

#include <algorithm>

#include "brush/nib_math.h"
#include "raster/draw_trunc.h"

using nibMath::truncGuard;

// r is in pixels and is rounded to hundredths, so r = 2.5 stores 250. The nib starts round and
// unrotated, with its minimum size equal to its full size.
void initPenParam(SPenParam& p, float r)
{
    p = SPenParam{};
    p.radius = drawTrunc::round32(static_cast<double>(r) * 100.0);
    p.flatRate = 1000;
    p.degree = 0;
    p.radiusMin = 1000;
}

bool isSamePenParam(const SPenParam& a, const SPenParam& b)
{
    return a.radius == b.radius && a.flatRate == b.flatRate && a.degree == b.degree && a.radiusMin == b.radiusMin;
}

float getRadiusSingle(const SPenParam& p) { return static_cast<float>(p.radius) / 100.0f; }
// Integer division truncates, so 250 gives 2.
int32_t getRadiusInt(const SPenParam& p) { return p.radius / 100; }
int32_t getRadiusIntX100(const SPenParam& p) { return p.radius; }

int32_t setRadiusIntX100(SPenParam& p, int32_t v)
{
    int32_t old = p.radius;
    p.radius = v;
    return old;
}

int32_t setRadiusSingle(SPenParam& p, float v)
{
    int32_t old = p.radius;
    // Adds 0.5 before truncGuard to round, so 1.5 becomes 150.5 and then 150. Unlike the flat
    // rate, the radius is not clamped.
    p.radius = truncGuard(static_cast<double>(v) * 100.0 + 0.5);
    return old;
}

float getRadiusMinRate(const SPenParam& p) { return static_cast<float>(p.radiusMin) / 1000.0f; }
int32_t getRadiusMinPercent(const SPenParam& p) { return p.radiusMin / 10; }

int32_t setRadiusMinRate(SPenParam& p, float v)
{
    int32_t old = p.radiusMin;
    p.radiusMin = truncGuard(static_cast<double>(v) * 1000.0 + 0.5);
    return old;
}

int32_t getFlatPercent(const SPenParam& p) { return p.flatRate / 10; }
float getFlatRateSingle(const SPenParam& p) { return static_cast<float>(p.flatRate) / 1000.0f; }

int32_t setFlatRateSingle(SPenParam& p, float v)
{
    int32_t old = p.flatRate;
    // Clamped to 0..1000, so 1.2 stores 1000.
    p.flatRate = std::clamp(truncGuard(static_cast<double>(v) * 1000.0 + 0.5), 0, 1000);
    return old;
}

int32_t getDegreeInt(const SPenParam& p) { return p.degree / 10; }
float getDegreeSingle(const SPenParam& p) { return static_cast<float>(p.degree) / 10.0f; }

int32_t setDegreeSingle(SPenParam& p, float v)
{
    int32_t old = p.degree;
    // Wrapped into 0..3599: 370 gives 3700 % 3600 = 100, and a negative remainder gets 3600 added.
    int32_t d = truncGuard(static_cast<double>(v) * 10.0 + 0.5) % 3600;
    p.degree = d < 0 ? d + 3600 : d;
    return old;
}

void initPenAttr(SPenAttr& a) { a.antiOff = 0; }
bool isSamePenAttr(const SPenAttr& a, const SPenAttr& b) { return a.antiOff == b.antiOff; }
bool isAntiOff(const SPenAttr& a) { return a.antiOff != 0; }

int32_t setAntiOff(SPenAttr& a, bool sw)
{
    int32_t old = a.antiOff;
    a.antiOff = sw ? 1 : 0;
    return old;
}
