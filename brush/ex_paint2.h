// Pixel routines of the first two paint levels: anti-aliased discs and spans
// into an 8-bit channel, airbrush dabs through the shared falloff table,
// box-blur dabs that read the layer image, the old blur dab, the 3 x 3 flow
// blur, coverage blits and part blits. They keep no state: each takes its
// target, its source and its numbers as arguments and writes through the
// paper's exchangeable puts (Paper::fnPutTC / fnPutCh, the anti-aliased
// drawing's image put, or zb11_PixelPut where old files must replay).
//
// Positions and radii are Singles in pixels; pixel (x, y) has its centre at
// (x + 0.5, y + 0.5). Non-finite numbers and radii that are not positive draw
// nothing; window half sizes are held to 1..kMaxBlurHalf so that a value
// from a settings file cannot make a dab run for minutes.
//
// The part blits push a work image into a layer image; the older layer blit
// table picks one per blend mode. Each clips the source box and the
// destination point together and answers false when nothing is left.
#pragma once

#include <cstdint>

#include "raster/channel.h"
#include "raster/geometry.h"
#include "raster/mtc.h"
#include "raster/std_paint.h"

class CBlockVMTC;
class CGradation;
class CPenTC;
class CDibCore;
class IStrokePaper;

namespace exPaint2 {

constexpr int32_t kMaxBlurHalf = 256;

// A part blit: (destination, source, opacity, source box, destination point).
typedef bool (*fptrBltPart)(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos);

// Normal blend: the source colour at opacity x its own alpha; the destination alpha is kept.
bool bltPartStd(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos);
// Multiply, add and subtract at the opacity; the source alpha plays no part.
bool bltPartMul(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos);
bool bltPartAdd(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos);
bool bltPartSub(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos);

// rect = (floor(x - r), floor(y - r), ceil(x + r), ceil(y + r)) clipped to
// the image (x1, y1 exclusive); shift = clipped minus unclipped top-left.
// False when nothing is left or a number is not finite.
bool calcDabRect(const CDibCore& img, sRect& rect, TPoint& shift, float r, float x, float y);

// Airbrush dab: weight tblAirMap[trunc(2047 d / r)] x opacity for every pixel
// of the dab rectangle (weight 0 included), one colour. Opacity above 1 counts as 1.
void drawAirDab(TMTC& tc, uint32_t color, float opacity, float r, float x, float y);
// The same, each pixel's colour taken from the patch (color where the patch
// pixel is transparent); nothing when the dab does not fit the patch.
void drawAirDabFromPatch(TMTC& tc, uint32_t color, const CPenTC& patch, float opacity, float r, float x, float y);

// Anti-aliased disc as horizontal (rows) or vertical (columns) spans through
// fnPutCh. Alpha 0..1.
void drawAntiDiscRows(TChannel& ch, uint32_t value, float alpha, float r, float x, float y);
void drawAntiDiscColumns(TChannel& ch, uint32_t value, float alpha, float r, float x, float y);
// One span of half width h with fractional ends on row floor(y) around x.
void drawAntiSpanRow(TChannel& ch, uint32_t value, float alpha, float h, float y, float x);
// One span of half height h with fractional ends on column floor(x) around y.
void drawAntiSpanColumn(TChannel& ch, uint32_t value, float alpha, float h, float x, float y);

// Box-blur dabs reading layer (same coordinates as tc) through a window of
// half size L, put through the anti-aliased drawing's image put with weight
// (255 - 255 d / r) x strength. The plain forms slide a column window along
// each row and fall back to the slow forms when the window cannot be had;
// the slow forms sum the whole window for every pixel. Both give the same
// colours; their distances are rounded differently (fixHypot against
// fixSqrt of truncated squares), which can move a weight by one.
void drawBoxBlurDab(TMTC& tc, const CBlockVMTC& layer, int32_t L, float strength, float r, float x, float y);
void drawBoxBlurDabProtected(TMTC& tc, const CBlockVMTC& layer, int32_t L, float strength, float r, float x,
                             float y);
void drawBoxBlurDabSlow(TMTC& tc, const CBlockVMTC& layer, int32_t L, float strength, float r, float x, float y);
void drawBoxBlurDabProtectedSlow(TMTC& tc, const CBlockVMTC& layer, int32_t L, float strength, float r, float x,
                                 float y);

// The blur dab of the oldest engine: pixels whose four corners lie inside
// the circle (quarter-pixel units) take the mean of the layer's
// (2L + 1)^2 pixels around them through zb11_PixelPut.
void drawBlurDabOld(TMTC& tc, const CBlockVMTC& layer, int32_t L, float r, float x, float y);

// The second blur mode at stroke end: each pixel of box gets the layer pixel
// (flow alpha 0 or 1) or a 3 x 3 mean of the layer whose centre weighs less
// the more flow alpha it has. mask (may be nullptr) scales the flow alpha;
// outside the mask the value is 0.
void applyFlowBlur3x3(TMTC& tc, const CBlockVMTC& layer, const TChannel& flow, const TChannel* mask, sBox box);

// One colour through a coverage channel: each pixel of the clipped box goes
// to fnPutTC with weight coverage x opacity / 255 and the coverage position.
bool bltAlphaColor(TMTC& dst, const TChannel& cov, TPoint dpos, uint32_t opacity, uint32_t color, sBox box);
// Gradient colours (at the destination position) through a coverage channel.
bool bltAlphaGradation(TMTC& dst, const TChannel& cov, const CGradation& grad, uint32_t opacity, sBox box,
                       TPoint dpos, fptrPixelPut4core put);

// Fills the stroke's old-blur slot with drawBlurDabOld; the slot finds the
// layer image through the paper's IStrokeMngrPaper side (brush/stroke_target.h;
// nothing drawn when the paper has none or the layer does not exist).
void installStrokeProcs();

// One column of a blur window: colour sums (premultiplied by alpha when
// Premul) and the alpha sum over rows y0..y1; lastA, when given, receives the
// alpha of the last pixel read. Shared by the box blurs of both older levels.
struct SColumnSum {
    uint32_t b, g, r, a;
};
static_assert(sizeof(SColumnSum) == 16);

template <bool Premul>
SColumnSum columnSum(const CBlockVMTC& layer, int32_t x, int32_t y0, int32_t y1, uint32_t* lastA = nullptr);

}  // namespace exPaint2
