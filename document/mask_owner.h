// What a mask list reads of the paper that owns it: the paper size, which
// the list's size operations, previews and marching ants are measured
// against, and the view the ants are drawn in. The paper implements it;
// tests use a small fake.
#pragma once

#include "raster/ant_view.h"
#include "raster/geometry.h"

class IMaskOwner {
public:
    virtual ~IMaskOwner() = default;
    // The paper's width and height in pixels.
    virtual sSize getPaperSize() const = 0;
    // The document window's view of the paper; nullptr while there is none.
    virtual IAntView* getAntView() const = 0;
};
