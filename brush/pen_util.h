// The dab patch of the older dab renderers, the stroke input sample and the
// watercolour work colours.
//
// CPenTC holds a square copy of the canvas around one dab centre; where the
// patch reaches beyond the canvas it repeats the canvas's edge pixels. The
// renderers read the colours under the dab from it and mix into it, so the
// exact box (truncation of the centre towards zero) and the edge repetition
// are part of the picture a replay must rebuild. One CPenTC is reused for
// every dab: each init resizes and refills it.
#pragma once

#include <cstdint>

#include "raster/colour.h"
#include "raster/geometry.h"
#include "raster/mtc.h"

class CPenTC : public TMTC {
public:
    CPenTC() = default;

    // The canvas area under the patch: (Trunc(cx) - R, Trunc(cy) - R, 2R + 1, 2R + 1).
    sBox imgBox{};
    // The dab centre in canvas coordinates.
    sFPos center{};
    // The integer half size R on each axis: Ceil(radius) + 3.
    sSize iszR{};
    // The float radius on each axis.
    sFSize fszR{};
    // The fractional parts of the centre: x - Floor(x), y - Floor(y).
    sFPos fracOfs{};

    // Centre, half sizes, radii and fractional offsets to 0; the box is kept.
    void clear();
    // Sets the fields from the centre (x, y) and radius r, then fills the
    // patch from tc. False when the patch cannot be sized or tc holds no
    // pixels; the fields are set all the same.
    bool init(const TMTC* tc, float x, float y, float r);
    // Where a round dab of radius r starts inside the patch (both axes take
    // the x fraction). False, ofs unchanged, when it does not fit.
    bool getOffset(TPoint& ofs, float r) const;
    // The same for a dab of 16.16 half sizes fsz.
    bool getOffset(TPoint& ofs, const sFXSize* fsz) const;
};

// One input sample of a stroke: position in canvas pixels and pressure.
struct SStrokeData {
    float x, y;
    float p;
};

// The work colours of a watercolour stroke.
struct SWaterColorWork {
    sBGRA firstCol;     // the average colour under the stroke's start
    sBGRA blendCol[2];  // the base colour fixed at the start, then the working colour of the current dab
    sfRGBA penCol;      // a colour in floats
};
