/*
 * Holds the three newest pen samples in a shifting window and gives the manager the ends of the
 * next segment to draw. start must come before add. add shifts the window and, with corAvr,
 * smooths its middle slot. getP0 and getP1 pick the segment's ends by mode.
 */
#include "brush/stroke_correct.h"

#include <cstring>

using dynArray::items;

namespace {
constexpr int32_t kWindow = 3;
}

CCorrect::CCorrect() { dynArray::initDynArray(dataAry); }

CCorrect::~CCorrect() { dynArray::freeDynArray(dataAry); }

bool CCorrect::setType(eCorrectType t)
{
    if (t == genType) return false;
    genType = t;
    return true;
}

bool CCorrect::start()
{
    count = 0;
    if (!dataAry.ptr && !dynArray::allocDynArray(dataAry, sizeof(SStrokeData), kWindow)) return false;
    return dynArray::fillDynArray(dataAry, 0);
}

bool CCorrect::isEnable() const { return (genType == corRaw || genType == corAvr) && dataAry.ptr != nullptr; }

bool CCorrect::add(const SStrokeData* sd)
{
    if (!isEnable() || !sd) return false;
    SStrokeData* w = items<SStrokeData>(dataAry);
    if (count == 0) {
        for (int32_t i = 0; i < kWindow; ++i) w[i] = SStrokeData{sd->x, sd->y, 0.0f};
    } else {
        std::memmove(w + 1, w, sizeof(SStrokeData) * (kWindow - 1));
        w[0] = *sd;
        // Example: a window of (10,0),(6,0) and a new (20,0) becomes (20,0),(13,0),(6,0), so
        // corAvr draws from 6 to 13 while corRaw draws from 10 to 20.
        if (genType == corAvr) {
            w[1].x = (w[0].x + w[2].x) / 2.0f;
            w[1].y = (w[0].y + w[2].y) / 2.0f;
            w[1].p = (w[0].p + w[2].p) / 2.0f;
        }
    }
    // The count stops at INT32_MAX instead of wrapping, so it never returns to 0, which would
    // refill the window.
    if (count < INT32_MAX) ++count;
    return true;
}

bool CCorrect::slot(int32_t i, SStrokeData& sd) const
{
    if (!isEnable()) return false;
    sd = items<SStrokeData>(dataAry)[i];
    return true;
}

bool CCorrect::getLast(SStrokeData& sd) const { return slot(0, sd); }

bool CCorrect::getP1(SStrokeData& sd) const { return slot(genType == corRaw ? 0 : 1, sd); }

bool CCorrect::getP0(SStrokeData& sd) const { return slot(genType == corRaw ? 1 : 2, sd); }
