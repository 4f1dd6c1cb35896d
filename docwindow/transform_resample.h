// The pixel work of the free transform: the selection's bytes and the layer's
// pixels carried through the frame's four corners into their destination,
// either by a whole-pixel copy (while every change was a pure move) or by the
// inverse bilinear mapping of every destination pixel into the source
// (nearest pixel, or the covered area averaged).
//
// Every routine walks only the frame's bounding rectangle cut to the
// destination; a frame wholly outside writes nothing. Sources are read only
// inside their bounds.
#pragma once

#include <cstdint>

#include "raster/block_vmtc.h"
#include "raster/channel.h"
#include "raster/colour.h"
#include "raster/geometry.h"
#include "raster/mtc.h"

namespace transformPix {

// s over d, straight alpha, integer: a transparent d takes s whole.
void blendOver(sBGRA& d, const sBGRA& s);

// The mask bytes of src at the rounded frame bounds b of dst, unchanged.
void moveMaskSimple(TChannel& dst, const TChannel& src, const sRect& b);
// Every pixel of dst within b whose (u, v) lies in the frame takes the
// nearest byte of src.
void mapMask(TChannel& dst, const TChannel& src, const sFPos* corners, const sRect& b);

// src (the moved pixels with a one-pixel transparent border) composited over
// dst, whole pixels, at the rounded corners.
void simpleMoveImage(CBlockVMTC& dst, const TMTC& src, const sFPos* corners);
// src mapped through the frame into dst: nearest pixel, or with aa the
// covered source area averaged. threads 1 is the plain loop; otherwise rows
// are sampled on up to that many threads (0: one per hardware thread) from
// dst as it was and written back afterwards, which gives the same bytes.
void transformImage(CBlockVMTC& dst, const TMTC& src, const sFPos* corners, bool aa, int32_t threads = 0);

}  // namespace transformPix
