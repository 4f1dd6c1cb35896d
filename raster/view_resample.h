// What the document view shows of a composed picture: rotated and zoomed
// resampling through the area-averaging scaler, and the reducers that build
// the zoom caches (one half by 2 x 2 averages, two thirds by 3 x 3 weighted
// averages).
//
// All positions are 16.16 fixed point with 64-bit intermediates, so a view
// and its replay draw the same bytes. The reducers work on a rectangle of the
// destination so that only the changed part of a cache is rebuilt; source
// pixels they would read beyond the source (an odd last row or column, or a
// cache sized larger than the reduction) count as the edge colour.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/colour.h"
#include "raster/geometry.h"
#include "raster/mtc.h"
#include "raster/scale_image.h"

namespace gutil {

// Draws box of dst from src turned by angle (radians) and zoomed by zoom
// (destination pixels per source pixel) about center, a source pixel shown at
// the middle of dst. Every destination pixel is the straight area average of
// its square in the source, clipped to the source; bg where the square misses
// it. scaler is rebound to (src, dst). False, nothing drawn, when box misses
// dst or zoom is not a positive finite number that 16.16 can step.
bool stretchZoomRotate(TMTC* dst, const TMTC* src, CScaleImageTMTC* scaler, const TPoint& center, const sBox& box,
                       float angle, float zoom, TColor32 bg);
// The same mirrored left to right.
bool stretchZoomRotateMirror(TMTC* dst, const TMTC* src, CScaleImageTMTC* scaler, const TPoint& center,
                             const sBox& box, float angle, float zoom, TColor32 bg);

// The columns [x0, x1) of one row; none when x0 >= x1.
struct SRowSpan {
    int32_t x0 = 0;
    int32_t x1 = 0;
};
// The drawn pixels of a view: box clipped to the destination, and one span
// of its columns for each of its rows, top down.
struct SViewSpans {
    sBox box{};
    std::vector<SRowSpan> rows;
};

// stretchZoomRotate (or its mirror) drawing only the pixels of box whose
// source squares meet area of the source: after a change inside area, the
// only pixels whose bytes can differ from a whole draw. drawn, when given,
// receives the pixels drawn.
bool stretchZoomRotatePart(TMTC* dst, const TMTC* src, CScaleImageTMTC* scaler, const TPoint& center,
                           const sBox& box, float angle, float zoom, TColor32 bg, bool mirror, const sBox& area,
                           SViewSpans* drawn = nullptr);

// The same for 8-bit buffers (rows top-down, exactly their width in bytes),
// with a zoom of its own on each axis, over the whole of dst.
bool scaleRotateBytes(uint8_t* dst, const uint8_t* src, const sSize& dstSize, const sSize& srcSize,
                      const TPoint& center, float angle, float zoomX, float zoomY, uint8_t bg);

// dst pixel (x, y) of rect becomes the average of src (2x .. 2x + 1, 2y .. 2y + 1):
// plain per byte, or alpha-weighted (colour weighted by alpha; a fully
// transparent average sets only the alpha, to 0).
void halveImage(TMTC* dst, const TMTC* src, const sBox& rect, bool alpha, TColor32 edge);
// dst pixel (x, y) of rect becomes the average of the source square
// [1.5x, 1.5x + 1.5) x [1.5y, 1.5y + 1.5) as nine weighted samples.
void twoThirdsImage(TMTC* dst, const TMTC* src, const sBox& rect, bool alpha, TColor32 edge);

// The reducers run pixel pairs in SSE2 registers where the processor allows;
// clearing this runs the plain per-pixel form, which gives the same bytes
// (the tests compare them).
extern bool s_fastReducers;

}  // namespace gutil
