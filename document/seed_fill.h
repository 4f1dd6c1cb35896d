// The region finder behind the paint-bucket fill and the magic wand.
//
// From a seed pixel it marks, in an 8-bit output channel, every pixel
// 4-connected to the seed whose colour lies within a tolerance of the key
// colour. Marks are graded: 255 for the key colour falling to 1 at the
// tolerance (limitVal, a squared colour distance), so every marked pixel is
// non-zero and counts as done.
//
// Rules of use:
// - The finder is a queue of at most `max` waiting seeds (first in, first
//   out), allocated once; nothing is allocated while filling. When more seeds
//   wait at once the overflow flag is set, the fill stops with what it has
//   marked and finish is skipped: start still answers true, so the caller
//   must read `overflow` after it.
// - The output channel is expected cleared to 0; pixels already non-zero are
//   taken as done. Neither the image nor the channel is owned.
// - clipRect (right and bottom excluded) is limited to the image and the
//   channel when a fill starts; the per-pixel slots (isDone, test, distance,
//   fillLine) are unchecked and must only be given pixels inside it.
// - Set useAntiAlias before start; finishing grows the region by one pixel
//   and sets it to 255 (the graded marks survive only an overflowed fill).
#pragma once

#include <cstdint>

#include "raster/block_vch.h"
#include "raster/channel.h"
#include "raster/colour.h"
#include "raster/dyn_stack.h"
#include "raster/geometry.h"
#include "raster/mtc.h"

class CSeedFillCore : public CDynStack {
public:
    // A queue of at most max seeds; limitVal 10, no anti-aliasing.
    explicit CSeedFillCore(int32_t max);
    ~CSeedFillCore() override = default;

    sRect clipRect{};
    int32_t limitVal = 10;
    bool useAntiAlias = false;

    // The pixel must not be filled (already marked, or excluded).
    virtual bool isDone(int32_t x, int32_t y) = 0;
    // Marks n pixels from (x, y) to the right.
    virtual void fillLine(int32_t x, int32_t y, int32_t n) = 0;
    // Squared colour distance of the pixel from the key colour.
    virtual int32_t distance(int32_t x, int32_t y) = 0;
    // The last step after the region is complete; its answer is start's.
    virtual bool finish() = 0;
    virtual bool test(int32_t x, int32_t y);
    // Queues the first pixel of each run of fillable pixels of row y within span.
    virtual void scanLine(int32_t y, const sRange& span);
    // Widens the seed to its run of fillable pixels; seed.x becomes the run's
    // left end. Answers the run's length, 0 when the seed is not fillable.
    virtual int32_t expandSpan(TPoint& seed, sRange& span);
    // Reads the key colour; false refuses the fill.
    virtual bool prepare(const TPoint& seed);

    // Fills from pos; val > 0 replaces limitVal. False when the queue cannot
    // be reset, pos lies outside clipRect or prepare refuses; true with
    // `overflow` set when the queue overflowed; else finish's answer.
    bool start(TPoint pos, int32_t val);

protected:
    bool inClip(int32_t x, int32_t y) const
    {
        return x >= clipRect.x0 && x < clipRect.x1 && y >= clipRect.y0 && y < clipRect.y1;
    }
};

// Samples a flat 32-bit image by plain RGB distance.
class CSeedFillTC : public CSeedFillCore {
public:
    CSeedFillTC(int32_t max, TMTC* tc, TChannel* ch, const sRect& rect);

    TMTC* imageTC = nullptr;    // the image sampled
    TChannel* maskTC = nullptr; // the output channel
    sBGRA keyColor{};

    bool isDone(int32_t x, int32_t y) override { return maskTC->getColor(x, y) != 0; }
    void fillLine(int32_t x, int32_t y, int32_t n) override;
    int32_t distance(int32_t x, int32_t y) override;
    bool finish() override;
    // The run slots judge pixels without a virtual call per pixel when the
    // object is exactly one of the three kinds; a class deriving further
    // gets the core's loops, which honour its own pixel slots.
    void scanLine(int32_t y, const sRange& span) override;
    int32_t expandSpan(TPoint& seed, sRange& span) override;
    bool prepare(const TPoint& seed) override;

protected:
    // Limits clipRect to the image and the channel; false when either has no
    // pixels or the seed falls outside.
    bool clipToBuffers(const TPoint& seed);

private:
    enum class Kind : uint8_t { Derived, Plain, Alpha, Mask };
    Kind kind = Kind::Derived;  // set by prepare from the object's exact class
    template <class Op>
    auto withJudge(Op op);
};

// Sampling that respects transparency: coloured pixels are compared as they
// look over a background that contrasts with the key; a fully transparent
// seed matches transparency.
class CSeedFillTCWithAlpha : public CSeedFillTC {
public:
    CSeedFillTCWithAlpha(int32_t max, TMTC* tc, TChannel* ch, const sRect& rect);

    sBGRA bgColor{};      // 0x00FFFFFF (white) until a light key turns it black
    bool bAlpha = false;  // the seed pixel is fully transparent

    int32_t distance(int32_t x, int32_t y) override;
    bool prepare(const TPoint& seed) override;
};

// As CSeedFillTCWithAlpha, limited to a selection: pixels whose selection
// value is 0 (or that lie outside the selection image) stop the fill.
class CSeedFillTCWithMask : public CSeedFillTCWithAlpha {
public:
    // ofs: the paper's position inside the selection image.
    CSeedFillTCWithMask(int32_t max, TMTC* tc, TChannel* ch, const sRect& rect, TPoint ofs, CBlockVCH* sel);

    TPoint selectOfs{};
    CBlockVCH* selectTC = nullptr;

    bool isDone(int32_t x, int32_t y) override;
};
