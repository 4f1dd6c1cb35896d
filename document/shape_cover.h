// Coverage of the figure shapes, drawn into an 8-bit channel: the selection
// shapes and the figure fills share them. A shape's points are shifted by
// ofs into the channel; rows and columns outside the channel are skipped.
// Each answers whether any pixel was set.
#pragma once

#include <cstdint>

#include "raster/channel.h"
#include "raster/geometry.h"

namespace shapeCover {

// Pixels whose centres lie in [min, max) on both axes (edges rounded, ties
// to even) get 255.
bool rect(TChannel& ch, TPoint ofs, const sFPos& p0, const sFPos& p1);
// The ellipse inscribed in the box p0-p1: pixel centres inside get 255, or
// with aa each pixel the share of its 4 x 4 samples inside. Non-finite
// points, or a box without area, set nothing.
bool ellipse(TChannel& ch, TPoint ofs, const sFPos& p0, const sFPos& p1, bool aa);
// Even-odd rule at the pixel centres; n at least 3, finite points.
bool polygon(TChannel& ch, TPoint ofs, const sFPos* plist, int32_t n);

}  // namespace shapeCover
