// CCorrect: the sample corrector of the fourth-generation stroke manager. A
// window of the three newest samples (index 0 the newest); with corAvr each
// new sample's predecessor is replaced by the mean of the new sample and the
// previous corrected point, so the drawn segments follow the running mean.
// The first sample after start fills the window with its position at
// pressure 0, so a stroke starts from nothing.
#pragma once

#include <cstdint>

#include "brush/pen_util.h"
#include "raster/dyn_array.h"

enum eCorrectType { corRaw = 0, corAvr = 1, corMaxNum = 2 };

class CCorrect {
public:
    CCorrect();
    ~CCorrect();
    CCorrect(const CCorrect&) = delete;
    CCorrect& operator=(const CCorrect&) = delete;

    eCorrectType getType() const { return genType; }
    // True when the type changed.
    bool setType(eCorrectType t);
    // (Re)allocates and zeroes the window; false when it cannot be allocated.
    bool start();
    // corRaw or corAvr, and a window.
    bool isEnable() const;
    bool add(const SStrokeData* sd);
    // The newest sample; the end and the start of the segment to draw.
    bool getLast(SStrokeData& sd) const;
    bool getP1(SStrokeData& sd) const;
    bool getP0(SStrokeData& sd) const;
    int32_t getCount() const { return count; }

private:
    bool slot(int32_t i, SStrokeData& sd) const;

    eCorrectType genType = corAvr;
    SDynArray dataAry{};
    int32_t count = 0;
};
