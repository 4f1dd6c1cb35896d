// The gradient renderer: the colour of any pixel of the plane, given a start
// and an end point (16.16), the attributes and a stop group. The renderer
// borrows the stop group and must not outlive it.
//
// The unit size of the elliptical kind is taken by setPos from the kind in
// force at that moment; a renderer switched to gtGrade after setPos keeps the
// round unit size until setPos runs again (kept: replays depend on it).
// A renderer whose end point equals its start point gives the first stop's
// colour everywhere.
#pragma once

#include <cstdint>

#include "brush/grad_attr.h"
#include "raster/colour.h"
#include "raster/geometry.h"

class CColorSlotGroup;
class CGradObj;
class TMTC;
class CGradation;

typedef float (*fptrGradCalc)(const CGradation& g, const sFPos& r);
typedef float (*fptrGradRep)(const CGradation& g, float t);
typedef float (*fptrGradMap)(float t);

class CGradation {
public:
    explicit CGradation(const CColorSlotGroup* crsg);
    CGradation(const TPoint& p0, const TPoint& p1, const CColorSlotGroup* crsg);
    CGradation(const CGradation&) = delete;
    CGradation& operator=(const CGradation&) = delete;

    // From (0, 0) to (100, 0) pixels.
    void init(int32_t gt, const CColorSlotGroup* crsg);
    void init(int32_t gt, const TPoint& p0, const TPoint& p1, const CColorSlotGroup* crsg);
    void setGradGroup(const CColorSlotGroup* crsg) { crsGroup = crsg; }
    // False, nothing changed, unless gt, gm and gr name real values and
    // rep > 0. enbAttr is left alone.
    bool setGradType(int32_t gt, int32_t gm, int32_t gr, int32_t rep);
    // Start and end point in 16.16.
    void setPos(const TPoint& p0, const TPoint& p1);
    void getPosFX(TPoint& p0, TPoint& p1) const
    {
        p0 = fxpos0;
        p1 = fxpos1;
    }

    sRGBA getColor(const TPoint& pos) const;
    sRGBA getColor(const sFPos& pos) const;
    // Every pixel of box (clipped to tc) replaced by its colour.
    bool drawGradation(TMTC& tc, sBox box) const;

    SGradAttr gradAttr;
    float rotUnit;
    fptrGradCalc fnCalc;
    fptrGradRep fnRep;
    fptrGradMap fnMap;
    const CColorSlotGroup* crsGroup;  // not owned
    TPoint fxpos0, fxpos1;
    sFPos fpos0, fpos1;
    sFSize unitSz;
    TPoint V;
    sFPos FV;
    float R2;
    float angle;
};

namespace gradate {

// A gradient preset over the whole image with the attributes given (at most
// ten repetitions across); false when the attributes are refused.
bool drawGradientPreview(TMTC& tc, const CGradObj& grad, const SGradAttr& attr);

// Direction of (x, y) as a fraction of a full turn, 0 <= d < 1 (y grows down).
float direction(float x, float y);

}  // namespace gradate
