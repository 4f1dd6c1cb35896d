// CSmoother: the moving-average filter in front of the newest stroke
// manager. Each added sample replaces the centre of a window of 2L + 1
// samples (L = the smoothing level) by the mean of the L newer raw samples
// and the L older, already smoothed ones, so the output trails the input by
// L samples. Running sums keep each sample's cost independent of L.
//
// Call start with the stroke's first sample before add; add answers whether
// a smoothed sample is ready (getSmoothData). Positions are in paper pixels;
// pressures pass through unchanged.
#pragma once

#include <cstdint>

#include "brush/pen_util.h"
#include "raster/dyn_array.h"

class CSmoother {
public:
    CSmoother();
    ~CSmoother();
    CSmoother(const CSmoother&) = delete;
    CSmoother& operator=(const CSmoother&) = delete;

    // A negative level is refused (false, nothing stored); a level above
    // kMaxSmoothLevel is stored as kMaxSmoothLevel. Takes effect at start.
    bool setSmoothLevel(int32_t samples);
    int32_t getSmoothLevel() const { return sampleCount; }

    // (Re)allocates the window and fills it with sd. False when the window
    // cannot be allocated (the smoother is then disabled).
    bool start(const SStrokeData* sd);
    // Shifts sd into the window and, at a level above 0, recomputes the
    // centre. Answers isEnabled.
    bool add(const SStrokeData* sd);
    bool isEnabled() const;
    // The centre sample: the smoothed output. False when disabled.
    bool getSmoothData(SStrokeData& sd) const;

    int32_t getDataCount() const { return dataCount; }

private:
    void updateSmoothedPoint();
    int32_t windowLevel() const;

    int32_t sampleCount = 0;       // the level L
    SDynArray strokeDataArray{};   // 2L + 1 samples, index 0 the newest
    int32_t dataCount = 0;
    bool isFirstCalc = true;
    float prevXSum = 0;
    float prevYSum = 0;
};
