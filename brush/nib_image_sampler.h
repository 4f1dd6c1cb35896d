// Samples an image nib (8-bit, 0 = full ink, 255 = none) into a grid of
// cells: each cell gets the ink coverage (16.16, 0..1.0) of the source area
// under it, the image rotated, flattened and zoomed about the nib centre.
// Shared by both nib builders; they lay out the grid, this fills it.
#pragma once

#include <cstdint>

#include "raster/channel.h"
#include "raster/geometry.h"

struct SNibImageGrid {
    TPoint center;      // nib centre in the grid, 16.16 pixels
    sSize rotateHalf;   // half extents of the rotated box, 16.16
    sSize bitmapHalf;   // half image size, 16.16
    int32_t rate;       // cells per pixel
    sSize shapeSize;    // cells
    int32_t fsin, fcos; // 16.16
    int32_t flatRate;   // per cent; below 1 counts as 1
    int32_t zoomRate;   // per cent; 0 or less samples nothing (all cells 0)
};

namespace nibImage {

// Writes shapeSize.x * shapeSize.y coverages to cells. False when the
// image is not ready (cells untouched).
bool sampleCoverage(const TChannel* image, const SNibImageGrid& g, int32_t* cells);

}  // namespace nibImage
