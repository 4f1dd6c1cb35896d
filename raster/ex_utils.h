// Free functions on the geometry and value records: fractions, clamps,
// conversions, clipping and rectangle algebra, fitting, memory fills, 16.16
// fixed point, the reproducible random sequence and an in-place quicksort.
//
// Plain procedures: they allocate nothing and keep no state. Results that
// replays depend on are bit-exact: roundings are ties-to-even, extended steps
// are long double. Functions that take a result by reference also have a form
// that returns it.
//
// Other exUtils functions (key state, cursors, debugger output) live in the
// platform files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "raster/geometry.h"

namespace exUtils {

// ---- fractions and scalars ----

int32_t gcd(int32_t a, int32_t b);
bool sameFraction(const TFraction& a, const TFraction& b);
float fractionToFloat(const TFraction& f);  // 32767 when the denominator is 0
bool isWholeFraction(const TFraction& f);
bool isUnitFraction(const TFraction& f);
bool isFractionAtLeastOne(const TFraction& f);

void makeRange(sRange& r, int32_t a, int32_t b);
void extendRange(sRange& r, int32_t v);
bool inRange(const sRange& r, int32_t v);
bool between(int32_t v, int32_t lo, int32_t hi);
bool betweenF(float v, float lo, float hi);
// lo when v < lo, else min(v, hi): with lo > hi, hi wins unless v < lo.
int32_t clamp(int32_t v, int32_t lo, int32_t hi);
void clampVar(int32_t& v, int32_t lo, int32_t hi);
float clampF(float v, float lo, float hi);
void minMax3(int32_t& lo, int32_t& hi, int32_t v);
void swapInt(int32_t& a, int32_t& b);
void swapBytes(uint8_t& a, uint8_t& b);
void swapWordBytes(uint16_t& w);
float hypotF(float a, float b);
// Nearest integer, halves to even; saturates outside the 32-bit range, NaN gives 0.
int32_t roundF(float v);

// ---- conversions ----

sFPos pointToFPos(const TPoint& p);
// Floor(v + 0.01) per axis in extended precision (2.995 gives 3).
TPoint fposToPoint(const sFPos& f);
void boxFromPoints(sBox& b, const TPoint& p0, const TPoint& p1);
void normalizeBox(sBox& b);
void boxFromPosSize(sBox& b, const TPoint& pos, const sSize& size);
void rectFromPosSize(sRect& r, const TPoint& pos, const sSize& size);
sBox sizeToBox(const sSize& size);
void sizeToBox(const sSize& size, sBox& b);
sBox sizeToBox2(const sSize& size);
void sizeToBox2(const sSize& size, sBox& b);
sBox sizePtrToBox(const sSize* size);
void sizePtrToBox(const sSize* size, sBox& b);
sRect boxToRect(const sBox& b);
void boxToRect(const sBox& b, sRect& r);
sRect boxToRect2(const sBox& b);
void boxToRect2(const sBox& b, sRect& r);
sBox rectToBox(const sRect& r);
void rectToBox(const sRect& r, sBox& b);
sBox rectToBox2(const sRect& r);
void rectToBox2(const sRect& r, sBox& b);
sSize rectToSize(const sRect& r);
sFRect boxToFRect(const sBox& b);
// The smallest integer rectangle covering f (floor of the near edges, ceil of the far ones).
sRect fRectToRect(const sFRect& f);
sBox fRectToBox(const sFRect& f);
void fRectFromFPos(sFRect& f, const sFPos& p0, const sFPos& p1);

// ---- clipping and rectangle algebra ----

// Clips left, right, top, bottom in that order; false when nothing is left.
// After false the rectangle may be partly changed and must not be used.
bool clipRect(sRect& r, const sRect& clip);
bool clipRectBySize(sRect& r, const sSize& size);
bool clipFRect(sFRect& f, const sFRect& clip);
// The box is written back also on false.
bool clipBox(sBox& b, const sRect& clip);
bool clipBoxBySize(sBox& b, const sSize& size);
bool clipBoxByBox(sBox& b, const sBox& clip);
void deflateBox(sBox& b, int32_t n);
void deflateRect(sRect& r, int32_t n);
void inflateRect(sRect& r, int32_t n);
void offsetRect(sRect& r, int32_t dx, int32_t dy);
void offsetPoint(TPoint& p, int32_t dx, int32_t dy);
void offsetPoint(sBox& b, int32_t dx, int32_t dy);  // moves the origin
void includePoint(sRect& r, const TPoint& p);
void unionRect(sRect& r, const sRect& other);
void unionRectCorners(sRect& r, const sRect& other);
void unionBox(sBox& b, const sBox& other);
void clearRect(sRect& r);
void clearRect(sBox& b);
// The parts of outer outside inner: above (full width), left, right (inner's
// height), below (full width); empty strips are skipped. Writes up to 4
// rectangles and returns how many. An inner reaching beyond outer is first
// limited to it.
int32_t subtractRect(const sRect& inner, const sRect& outer, sRect* out);
// Squared gap between two rectangles; touching or overlapping ones give 0.
int64_t rectGap2(const sRect& a, const sRect& b);
int64_t rectArea(const sRect& r);

// ---- tests and fitting ----

bool pointInRect(const sRect& r, const TPoint& p);
bool pointInBox(const sBox& b, const TPoint& p);
// 0 <= x < w and 0 <= y < h by unsigned comparison: negative coordinates are outside.
inline bool pointInSize(int32_t x, int32_t y, int32_t w, int32_t h)
{
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(w) && static_cast<uint32_t>(y) < static_cast<uint32_t>(h);
}
bool sizeFits(const sSize& outer, const sSize& inner);
bool boxInSize(const sBox& b, const sSize& size);
void clampPointToBox(TPoint& p, const sBox& b);
void clampPointToSize(TPoint& p, const sSize& size);
// False, b unchanged, when b is wider or taller than frame; else b is moved
// the least distance that puts it wholly inside frame.
bool clampBoxIntoBox(sBox& b, const sBox& frame);
// The largest box in frame showing source with its aspect kept, centred.
bool fitSizeKeepAspect(sBox& out, const sSize& frame, const sSize& source);
// Source unscaled and centred when it fits, else fitSizeKeepAspect.
bool fitSizeCentred(sBox& out, const sSize& frame, const sSize& source);

// ---- memory (n is a byte count; n <= 0 does nothing) ----

int32_t compareMem(const void* a, const void* b, ptrdiff_t n);
void* reverseBytes(void* p, ptrdiff_t n);
void* fillBytes(void* p, uint8_t value, ptrdiff_t n);
// n div 4 copies of pattern, then n mod 4 bytes of its low byte.
void* fillDWord(void* p, uint32_t pattern, ptrdiff_t n);
void* fillByteDWord(void* p, uint8_t value, ptrdiff_t n);
// Overlapping blocks are copied correctly in both directions.
void* copyBytes(void* dst, const void* src, ptrdiff_t n);
void* copyMem(void* dst, const void* src, ptrdiff_t n);

// ---- 16.16 fixed point ----

inline fixp fixMul(fixp a, fixp b)
{
    return static_cast<fixp>((static_cast<int64_t>(a) * b) >> 16);
}
// round(a / b * 65536), halves to even; b = 0 saturates by the sign of a (0 for 0/0).
fixp fixDiv(fixp a, fixp b);
fixp fixSqrt(fixp v);  // negative v gives 0
fixp fixHypot(fixp a, fixp b);
float fixToFloat(fixp v);
fixp floatToFix(float f);
sFPos fixPosToFPos(const sFXPos& p);
inline int32_t fixTrunc(fixp v) { return v >> 16; }
inline int32_t fixFloor(fixp v) { return v >> 16; }
inline int32_t fixCeil(fixp v) { return static_cast<int32_t>((static_cast<int64_t>(v) + 0xFFFF) >> 16); }
inline fixp fixCeilFix(fixp v)
{
    return static_cast<fixp>((static_cast<uint32_t>(v) + 0xFFFFu) & 0xFFFF0000u);
}
inline int32_t fixFrac(fixp v) { return v & 0xFFFF; }

// ---- random sequence and sorting ----

void initRand(SRand& r, uint32_t seed, int32_t min, int32_t max);
// A value in min .. max - 1 (min when min = max).
int32_t nextRand(SRand& r);

// Negative, zero or positive as a sorts before, with or after b.
using TQuickSortCompare = int (*)(const void* a, const void* b, void* context);
// In-place, not stable. The context is handed to every compare call.
void quickSort(void* base, int32_t count, int32_t elementSize, TQuickSortCompare compare, void* context = nullptr);

// Sorts with any callable taking two const T* (lambdas with captures included).
template <class T, class Compare>
void quickSort(T* base, int32_t count, Compare&& compare)
{
    using C = std::remove_reference_t<Compare>;
    auto thunk = [](const void* a, const void* b, void* ctx) -> int {
        return (*static_cast<C*>(ctx))(static_cast<const T*>(a), static_cast<const T*>(b));
    };
    quickSort(static_cast<void*>(base), count, static_cast<int32_t>(sizeof(T)), thunk,
              const_cast<void*>(static_cast<const void*>(&compare)));
}

}  // namespace exUtils
