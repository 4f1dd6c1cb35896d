/*
 * Runs the window filter. start sizes the dynamic array to 2L + 1 samples and fills it with the
 * first sample. add shifts each new sample in at index 0 and recomputes the centre, and
 * getSmoothData reads the centre back. The level is read from the array's size, not from
 * sampleCount, so a new setSmoothLevel only counts from the next start.
 */
#include "brush/smoother.h"

#include <cstring>

#include "brush/stroke_param.h"

using dynArray::items;

CSmoother::CSmoother() { dynArray::initDynArray(strokeDataArray); }

CSmoother::~CSmoother() { dynArray::freeDynArray(strokeDataArray); }

bool CSmoother::setSmoothLevel(int32_t samples)
{
    if (samples < 0) return false;
    sampleCount = samples > kMaxSmoothLevel ? kMaxSmoothLevel : samples;
    return true;
}

bool CSmoother::start(const SStrokeData* sd)
{
    if (!sd) return false;
    dataCount = 0;
    isFirstCalc = true;
    prevXSum = prevYSum = 0;
    const int32_t n = 2 * sampleCount + 1;
    // The array is reallocated only when its count or item size differs: level 3 needs 7 slots, so
    // the next stroke at level 3 reuses the same array.
    if (strokeDataArray.num != n || strokeDataArray.size != int32_t(sizeof(SStrokeData))) {
        dynArray::freeDynArray(strokeDataArray);
        if (!dynArray::allocDynArray(strokeDataArray, sizeof(SStrokeData), n)) return false;
    }
    SStrokeData* w = items<SStrokeData>(strokeDataArray);
    for (int32_t i = 0; i < n; ++i) w[i] = *sd;
    return true;
}

bool CSmoother::isEnabled() const { return sampleCount >= 0 && strokeDataArray.ptr != nullptr; }

// The level the window was started with; a level set during a stroke waits
// for the next start.
int32_t CSmoother::windowLevel() const { return (strokeDataArray.num - 1) / 2; }

bool CSmoother::add(const SStrokeData* sd)
{
    if (!isEnabled() || !sd) return false;
    SStrokeData* w = items<SStrokeData>(strokeDataArray);
    // Moves every slot one place older, overwriting the oldest, so that index 0 can take the new
    // sample.
    std::memmove(w + 1, w, sizeof(SStrokeData) * size_t(strokeDataArray.num - 1));
    w[0] = *sd;
    if (dataCount < INT32_MAX) ++dataCount;
    if (windowLevel() > 0) updateSmoothedPoint();
    return true;
}

bool CSmoother::getSmoothData(SStrokeData& sd) const
{
    if (!isEnabled()) return false;
    sd = items<SStrokeData>(strokeDataArray)[windowLevel()];
    return true;
}

void CSmoother::updateSmoothedPoint()
{
    SStrokeData* w = items<SStrokeData>(strokeDataArray);
    const int32_t L = windowLevel();
    float sumX, sumY;
    // The first pass sums all 2L neighbours directly; after that the sum carried from the previous
    // call only needs the newest sample added.
    if (isFirstCalc) {
        sumX = sumY = 0;
        for (int32_t i = 0; i <= 2 * L; ++i) {
            if (i == L) continue;
            sumX += w[i].x;
            sumY += w[i].y;
        }
        isFirstCalc = false;
    } else {
        sumX = prevXSum + w[0].x;
        sumY = prevYSum + w[0].y;
    }
    // The divisor 2L counts both halves without the centre; add calls this only at a level above
    // 0, so it is never zero.
    const float div = static_cast<float>(2 * L);
    w[L].x = sumX / div;
    w[L].y = sumY / div;
    // The next window drops the oldest slot and the raw sample that becomes
    // its centre, and keeps this smoothed centre: the filter is recursive.
    prevXSum = sumX - w[2 * L].x - w[L - 1].x + w[L].x;
    prevYSum = sumY - w[2 * L].y - w[L - 1].y + w[L].y;
}
