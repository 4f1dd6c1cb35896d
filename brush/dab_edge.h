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

// The profile's alpha per distance-table entry (i, j), when it is 255 below
// a squared distance i * i + j * j and one other value from there on (a hard
// profile): that squared distance; -1 otherwise.
struct SRim {
    int32_t from = -1;
    int32_t alpha = 0;
};
SRim rimOf(const uint8_t* prof);

// True when the profile's alpha per distance-table entry (i, j) never rises
// with j. Along a pixel row the alpha then never falls on the way to the
// centre and never rises after it, so the row's pixels of alpha 255 form
// one run.
bool fallsOf(const uint8_t* prof);

// What the weights are made of: the row's centre cxr, the scales of offsets
// to distance-table steps, the profile's alpha per distance-table entry
// (read only with anti-aliasing; three readable bytes past its end), the
// opacity factor p and, without anti-aliasing, the weight of any covered pixel.
struct SWeigh {
    float cxr, toW, toH, p;
    bool aa;
    const uint8_t* prof;
    uint32_t full;
    bool opaque;  // every entry of prof is 255: no need to read it
    SRim rim;     // prof's two levels, when it has two: read without the table
    bool falls;   // fallsOf(prof), and neither opaque nor of two levels: weigh every fully covered pixel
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

// A row-form ellipse a block of pixel rows at a time (the AVX2 level: the
// processor must have AVX2).
// prepareRows sets up each row's six sub-rows as the scalar form does, all
// rows first so that no row waits on the last one's square roots;
// weighRows then weighs the partly covered pixels at each end of the rows
// from their samples and the fully covered ones between from the profile,
// and finds each row's run [l, r] that takes the full weight.
struct SDabRows {
    float cx, cy, W, H, s;  // the centre (on the pixel centre), half width, half height, shear
    float left, right;      // the sub-row spans' limits: the box's left edge and right edge less a sub-step
    int32_t boxX0, boxX1;
    float capY, toH;        // a row's distance from the centre is held to capY and scaled by toH
};
struct SRowPrep {
    SSubRows sub;          // sub-rows that cover nothing hold an empty span
    float cxr;             // the row's centre
    int32_t bits;          // the covering sub-rows; 0: the row is empty
    int32_t xs, xe;        // the row's pixels, when bits is not 0
    int32_t mid0, mid1;    // pixels within every sub-row's span (mid0 > mid1: none)
    int32_t iy;            // the distance-table row of its fully covered pixels
};
void prepareRows(const SDabRows& d, int32_t y0, int32_t n, SRowPrep* out);

struct SRowSpan {
    int32_t xs, xe;  // the row's pixels
    int32_t l, r;    // all of [l, r] takes weigh.full; l > r when no pixel does
};
// Rows rows[0 .. n - 1] weighed (w.cxr is taken from each row). Row i's weights go to
// wt + i * stride, stride at least boxX1 - boxX0 + 8: wt[x - xs] is the
// weight of pixel x for x in [xs, xe] outside [l, r] (0: no put). An empty
// row has xs > xe.
// small: the rows fit smallRowsFit, and are weighed one row to an AVX-512
// vector, every pixel from xs to xe (l > r: none is put as a full run).
void weighRows(const SRowPrep* rows, int32_t n, const SWeigh& w, uint32_t* wt, int32_t stride, SRowSpan* out,
               bool small = false);
// Whether d's rows may be weighed small: at the AVX-512 level, rows of at
// most 16 pixels, and a profile under which every fully covered pixel takes
// its own profile weight (none, flat, two levels, or falling from the centre).
bool smallRowsFit(const SDabRows& d, const SWeigh& w);

// The AVX2 form is used where the processor has it and rowPut's SIMD level
// allows it; tests lower the level to compare both.
bool useAVX2();

}  // namespace dabEdge
