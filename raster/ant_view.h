// What the marching ants read of the view they are drawn in: the zoom, the
// rotation and mirroring, and the canvas-to-window conversion of the paper
// shown in the owning document window. The paper (or its window) implements
// it; tests use a small fake.
#pragma once

#include "raster/geometry.h"

class IAntView {
public:
    virtual ~IAntView() = default;
    // Zoom factor (numerator / denominator).
    virtual float GetZoomScale() const = 0;
    // Sine and cosine of the view rotation.
    virtual float viewSin() const = 0;
    virtual float viewCos() const = 0;
    // The view is mirrored left to right.
    virtual bool bVisReverse() const = 0;
    // Canvas point to window point, integer form, in place.
    virtual void convToViewPos(psPos pos) const = 0;
};
