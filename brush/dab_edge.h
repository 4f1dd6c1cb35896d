// The newest renderer's row kernel, eight pixels of a row at a time: at the
// edges the samples of the six sub-rows each pixel covers and the weight its
// put gets, inside the profile's alpha and weight. Each lane does, in the
// same order, the float operations the one-pixel form does for its pixel
// (and each sub-row); sums, minima and maxima do not depend on the order, so
// the results are the one-pixel form's.
#pragma once

#include <cstdint>

namespace dabEdge {

// One pixel row's sub-rows that cover: span [st, en) and offset ys from
// the centre, for sub-rows 0 .. n - 1.
struct SSubRows {
    alignas(32) float st[8];
    alignas(32) float en[8];
    alignas(32) float ys[8];
    int32_t n = 0;
};

// What the weights are made of: the row's centre cxr, the scales of offsets
// to distance-table steps, the profile's alpha per distance-table entry
// (read only with anti-aliasing; three readable bytes past its end), the
// opacity factor p and, without anti-aliasing, the weight of any covered pixel.
struct SWeigh {
    float cxr, toW, toH, p;
    bool aa;
    const uint8_t* prof;
    uint32_t full;
    bool opaque;  // every entry of prof is 255 (a hard profile): no need to read it
};

struct SChunk {
    alignas(32) int32_t count[8];   // covered samples 0..36
    alignas(32) uint32_t weight[8];  // the edge put's weight where 0 < count < 36
};

// Pixels xa .. xa + 3 in lanes 0..3 and xb .. xb + 3 in lanes 4..7.
void coverQuads(const SSubRows& r, const SWeigh& w, int32_t xa, int32_t xb, SChunk& out);

// The fully covered pixels x0 .. x0 + 7 of a row: profile alpha of the
// distance-table entry (row iy, column from the pixel centre's offset from
// cxr) and its weight, the alpha scaled by p, rounded half to even. Bit i of
// opaque: alpha[i] is 255.
struct SInner {
    alignas(32) int32_t alpha[8];
    alignas(32) uint32_t weight[8];
    uint32_t opaque = 0;
};
void innerChunk(const SWeigh& w, int32_t iy, int32_t x0, SInner& out);

// One pixel row of a row-form ellipse at once (the AVX2 level): the row's
// six sub-rows set up as the scalar form does, the partly covered pixels at
// each end weighed from their samples, the fully covered ones between from
// the profile, and the run [l, r] that takes the full weight found.
struct SRowJob {
    float cy, W, H;      // the ellipse's centre row, half width and half height
    float left, right;   // the sub-row spans' limits: the box's left edge and right edge less a sub-step
    int32_t py;          // the pixel row
    int32_t boxX0, boxX1;
    int32_t iy;          // the distance-table row of the fully covered pixels
    SWeigh weigh;
};
struct SRowSpan {
    int32_t xs, xe;  // the row's pixels
    int32_t l, r;    // all of [l, r] takes weigh.full; l > r when no pixel does
};
// False when no sub-row covers. Otherwise w[x - xs] is the weight of pixel x
// for x in [xs, xe] outside [l, r] (0: no put); w needs boxX1 - boxX0 + 8 entries.
bool rowWeights(const SRowJob& job, uint32_t* w, SRowSpan& out);

// The AVX2 form is used where the processor has it and rowPut's SIMD level
// allows it; tests lower the level to compare both.
bool useAVX2();

}  // namespace dabEdge
