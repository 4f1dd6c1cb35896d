// Geometric operations on 32-bit images: mirroring and quarter turns of
// whole images or boxes, nearest-neighbour stretching, drawing an image
// rotated and zoomed about a centre (the rotated document view and its
// navigator), and the averaging reductions behind thumbnails and zoomed-out
// views.
//
// Only the reductions filter; everything else moves whole pixels, alpha
// included. Routines writing into another image check its size and answer
// false, writing nothing, when it does not fit; a source that is also the
// destination is read from a copy.
#pragma once

#include <cstdint>

#include "raster/geometry.h"
#include "raster/mtc.h"

namespace TrueCnvs {

// What the rotated blits write where the source point falls outside the
// source image: mid grey, fully transparent, until changed.
inline constexpr uint32_t kDefaultOutsideColor = 0x00808080u;
extern uint32_t outsideColor;

}  // namespace TrueCnvs

namespace mtcTransform {

// In place, on box clipped to the image; false (nothing done) when empty.
bool flipTB(TMTC& tc, sBox box);
bool flipLR(TMTC& tc, sBox box);
bool rot180(TMTC& tc, sBox box);
// The same over the whole image.
bool flipTB(TMTC& tc);
bool flipLR(TMTC& tc);
bool rot180(TMTC& tc);
inline bool FilterUpsideDown(TMTC& tc) { return flipTB(tc); }
inline bool FilterMirror(TMTC& tc) { return flipLR(tc); }

// Into dst of the same size, turned half round.
bool FilterRotate180(const TMTC& tc, TMTC& dst);
// A quarter turn clockwise (right) or anticlockwise (left) into dest, which
// must be tc's height wide and tc's width high.
bool FilterRotateRight(const TMTC& tc, TMTC& dest);
bool FilterRotateLeft(const TMTC& tc, TMTC& dest);

// The box sbx of srcTC drawn into the box dbx of dst, nearest neighbour, the
// scale taken from the boxes clipped to their images. False when either
// clipped box is empty.
bool stretchImage(TMTC& dst, const TMTC& srcTC, const sBox& dbx, const sBox& sbx);

// tc drawn into dest rotated by rot (radians) and scaled by zoom (source
// pixels per destination pixel), the centre of dest showing the source point
// cp. The Part forms write only the destination pixels inside box (clipped
// to dest); every pixel written is either a source pixel or
// TrueCnvs::outsideColor. False when the clipped box is empty.
bool BltRotation(const TMTC& tc, TMTC& dest, const TPoint& cp, float rot, float zoom);
bool BltRotationPart(const TMTC& tc, TMTC& dest, const TPoint& cp, const sBox& box, float rot, float zoom);
// The same, mirrored left to right about the vertical centre line of dest.
bool BltReverse(const TMTC& tc, TMTC& dest, const TPoint& cp, float rot, float zoom);
bool BltReversePart(const TMTC& tc, TMTC& dest, const TPoint& cp, const sBox& box, float rot, float zoom);
// The 16.16 source position those blits read for the destination pixel at
// of a destination of the given size (the unsigned steps wrapped to fixp;
// the pixel is the position's whole part).
sFXPos rotatedBltSource(sSize dest, const TPoint& cp, float rot, float zoom, bool mirror, TPoint at);

// Reductions into dest (any size with no zero side; a larger dest repeats
// pixels). The four bytes are averaged alike, alpha unweighted.
// 4 by 4 point samples per destination pixel.
bool FilterSmallenHQ(const TMTC& tc, TMTC& dest);
// The average of a whole block of source pixels per destination pixel.
bool FilterSmallen(const TMTC& tc, TMTC& dest);
// FilterSmallen for the destination rectangle (dx, dy) .. (dx + dw, dy + dh)
// only, clipped to dest; false when that is empty.
bool FilterSmallenPart(const TMTC& tc, TMTC& dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh);

}  // namespace mtcTransform
