/*
 * Builds and reads a table of alpha values 0..255 indexed from dab centre to rim. The constructor
 * allocates the table and builds it, setParam copies a changed record and rebuilds, and getAlpha
 * scales a ratio onto the table index. buildAlphaTable writes a flat run of 255, then 254 falling
 * levels whose end indices follow one of curve's rising shapes, each divided by its last value.
 */
#include "brush/density_profile5.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "brush/nib_math.h"
#include "raster/draw_trunc.h"

CGradeMapObj5::CGradeMapObj5(int32_t max)
{
    initGradeMapParam(FMapParam);
    // At least two entries, so the table always has a centre and a rim.
    max = std::max(max, 2);
    // When the allocation fails, FMaxIndex stays 0, buildMap then writes nothing and getAlpha
    // answers 255 for every ratio.
    if (dynArray::allocDynArray(FMapTable, 4, max)) FMaxIndex = max - 1;
    buildMap();
}

CGradeMapObj5::~CGradeMapObj5() { dynArray::freeDynArray(FMapTable); }

bool CGradeMapObj5::setParam(const SGradeMapParam* prm)
{
    if (!prm || isSameGradeMapParam(*prm, FMapParam)) return false;
    FMapParam = *prm;
    buildMap();
    return true;
}

void CGradeMapObj5::buildMap()
{
    if (FMaxIndex > 0) buildAlphaTable();
}

void CGradeMapObj5::getAlpha(int32_t& alpha, float ratio) const
{
    const int32_t i = std::clamp(drawTrunc::round32(static_cast<double>(FMaxIndex) * ratio), 0, FMaxIndex);
    alpha = FMaxIndex > 0 ? table()[i] : 255;
}

std::array<float, 254> CGradeMapObj5::curve(uint32_t mapType)
{
    std::array<float, 254> c{};
    auto square = [&c](int32_t span) {
        // Single precision throughout, as stored profiles were built.
        float s = 1.0f;
        c[0] = 1.0f;
        for (int32_t k = 1; k <= 253; ++k) {
            const float q = static_cast<float>(99 * (span - k)) / static_cast<float>(span);
            s = s + 100.0f / (1.0f + q);
            c[k] = std::sqrt(s);
        }
    };
    switch (mapType & 0x7F) {
    case GMAP_CIRCLE:
        for (int32_t k = 0; k <= 253; ++k) c[k] = std::sqrt(static_cast<float>(254 * 254 - (254 - k) * (254 - k)));
        break;
    case GMAP_SQUARE: square(506); break;
    case GMAP_ROUNDTOP: square(253); break;
    case GMAP_LINEAR:
        for (int32_t k = 0; k <= 253; ++k) c[k] = static_cast<float>(k);
        break;
    case GMAP_PINTOP:
        for (int32_t k = 0; k <= 253; ++k) c[k] = std::pow(static_cast<float>(k + 1), 2.5f);
        break;
    default:  // GMAP_GAMMA and unknown kinds
        for (int32_t k = 0; k <= 253; ++k)
            c[k] = 2.0f * (1.0f + std::sin(-static_cast<float>(253 - k) * std::numbers::pi_v<float> / 508.0f));
        break;
    }
    return c;
}

void CGradeMapObj5::buildAlphaTable()
{
    int32_t* t = dynArray::items<int32_t>(FMapTable);
    const int32_t max = FMaxIndex;
    // Both rates are per mille, clamped to 0..1000: addRate 500 gives A = 127, and with max 99 a
    // flatRate of 250 gives F = 24, so entries 0..24 start at 255.
    const int32_t A = 254 * std::clamp<int32_t>(+FMapParam.addRate, 0, 1000) / 1000;
    const int32_t F = static_cast<int32_t>(int64_t(max) * std::clamp<int32_t>(+FMapParam.flatRate, 0, 1000) / 1000);
    for (int32_t i = 0; i <= F; ++i) t[i] = 255;
    const std::array<float, 254> c = curve(FMapParam.mapType);
    int32_t start = F + 1;
    for (int32_t k = 0; k <= 253; ++k) {
        const float ratio = c[k] / c[253];
        const int32_t e = std::clamp(nibMath::truncGuard(static_cast<double>(ratio) * (max - F) + F), 0, max);
        // Level k falls from 255 toward A. With A = 127, level 0 gives 254 and level 253 gives
        // 128; with A = 0 the last level gives 2.
        const int32_t v = (255 - k) * (254 - A) / 254 + A;
        // Levels that end on the same index overwrite it in turn, so that entry keeps the last
        // such level. Level 253 has ratio 1, so it always ends on max.
        for (int32_t i = std::max(start, 0); i <= e; ++i) t[i] = v;
        // The next level starts on this level's last entry.
        start = e;
    }
}
