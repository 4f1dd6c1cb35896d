/*
 * Implements the stateless helpers declared with it over caller-owned records and buffers. Boxes
 * (origin plus size) and half-open rectangles (corner pairs) are converted through boxToRect and
 * rectToBox, which saturate at the 32-bit limits, and box clipping and union are done in the
 * rectangle form and converted back. Floating steps run in long double or double and are narrowed
 * through drawTrunc's 32-bit conversions. quickSort sorts raw bytes with a caller comparator,
 * partitioning iteratively and finishing small ranges by selection.
 */
#include "raster/ex_utils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "raster/draw_trunc.h"

namespace exUtils {

namespace {

// Saturating at the 32-bit limits (the original raised on overflow; a replay
// must not crash instead).
int32_t floorSat(long double v) { return drawTrunc::trunc32(std::floor(v)); }
int32_t ceilSat(long double v) { return drawTrunc::trunc32(std::ceil(v)); }

// Quotient of two integers as a single, rounded once from extended precision.
float ratioF(int32_t a, int32_t b)
{
    return static_cast<float>(static_cast<long double>(a) / static_cast<long double>(b));
}

}  // namespace

// ---- fractions and scalars ----

int32_t gcd(int32_t a, int32_t b)
{
    // Magnitudes are taken in unsigned arithmetic, so INT32_MIN, whose negation does not fit
    // int32, still has one; gcd(-12, 18) works on 12 and 18 and gives 6.
    uint32_t x = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
    uint32_t y = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
    if (x < y) std::swap(x, y);
    while (y != 0) {
        const uint32_t t = x % y;
        x = y;
        y = t;
    }
    return static_cast<int32_t>(x);
}

bool sameFraction(const TFraction& a, const TFraction& b)
{
    // A 0/0 fraction has no divisor; it is compared as it stands.
    int64_t ga = gcd(a.Numerator, a.Denominator);
    int64_t gb = gcd(b.Numerator, b.Denominator);
    // Both sides are reduced before comparing: 2/4 with gcd 2 and 1/2 with gcd 1 both become 1/2.
    // Only 0/0 has gcd 0, since any nonzero part makes it at least 1.
    if (ga == 0) ga = 1;
    if (gb == 0) gb = 1;
    return a.Numerator / ga == b.Numerator / gb && a.Denominator / ga == b.Denominator / gb;
}

float fractionToFloat(const TFraction& f)
{
    if (f.Denominator == 0) return 32767.0f;
    return ratioF(f.Numerator, f.Denominator);
}

bool isWholeFraction(const TFraction& f)
{
    if (f.Denominator == 0) return f.Numerator == 0;
    // Widening to 64 bits keeps INT32_MIN % -1 from overflowing; 6/3 is whole, 7/3 is not, and 0/0
    // counts as whole while n/0 does not.
    return static_cast<int64_t>(f.Numerator) % f.Denominator == 0;
}

bool isUnitFraction(const TFraction& f) { return f.Numerator == f.Denominator; }

bool isFractionAtLeastOne(const TFraction& f) { return f.Numerator >= f.Denominator; }

void makeRange(sRange& r, int32_t a, int32_t b)
{
    r.min = a < b ? a : b;
    r.max = a < b ? b : a;
}

void extendRange(sRange& r, int32_t v)
{
    if (v < r.min)
        r.min = v;
    else if (v > r.max)
        r.max = v;
}

bool inRange(const sRange& r, int32_t v) { return r.min <= v && v <= r.max; }

bool between(int32_t v, int32_t lo, int32_t hi) { return lo <= v && v <= hi; }

bool betweenF(float v, float lo, float hi) { return lo <= v && v <= hi; }

int32_t clamp(int32_t v, int32_t lo, int32_t hi)
{
    if (v < lo) return lo;
    return v < hi ? v : hi;
}

void clampVar(int32_t& v, int32_t lo, int32_t hi) { v = clamp(v, lo, hi); }

float clampF(float v, float lo, float hi)
{
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

void minMax3(int32_t& lo, int32_t& hi, int32_t v)
{
    // lo and hi may arrive in either order; they are sorted first and then widened by v, so lo 5,
    // hi 2 with v 9 leaves lo 2 and hi 9.
    int32_t a = lo < hi ? lo : hi;
    int32_t b = lo < hi ? hi : lo;
    if (v < a) a = v;
    if (v > b) b = v;
    lo = a;
    hi = b;
}

void swapInt(int32_t& a, int32_t& b) { std::swap(a, b); }

void swapBytes(uint8_t& a, uint8_t& b) { std::swap(a, b); }

void swapWordBytes(uint16_t& w) { w = static_cast<uint16_t>((w >> 8) | (w << 8)); }

float hypotF(float a, float b) { return std::sqrt(a * a + b * b); }

int32_t roundF(float v) { return drawTrunc::round32(v); }

// ---- conversions ----

sFPos pointToFPos(const TPoint& p) { return sFPos{static_cast<float>(p.x), static_cast<float>(p.y)}; }

TPoint fposToPoint(const sFPos& f)
{
    return TPoint{floorSat(static_cast<long double>(f.x) + 0.01L), floorSat(static_cast<long double>(f.y) + 0.01L)};
}

void normalizeBox(sBox& b)
{
    // A negative extent is flipped so the box starts at its lower edge: x 5, w -3 becomes x 2, w
    // 3.
    if (b.w < 0) {
        b.x += b.w;
        b.w = -b.w;
    }
    if (b.h < 0) {
        b.y += b.h;
        b.h = -b.h;
    }
}

void boxFromPoints(sBox& b, const TPoint& p0, const TPoint& p1)
{
    b.x = p0.x;
    b.y = p0.y;
    b.w = p1.x - p0.x;
    b.h = p1.y - p0.y;
    normalizeBox(b);
}

void boxFromPosSize(sBox& b, const TPoint& pos, const sSize& size)
{
    b.x = pos.x;
    b.y = pos.y;
    b.w = size.x;
    b.h = size.y;
}

void rectFromPosSize(sRect& r, const TPoint& pos, const sSize& size)
{
    r.x0 = pos.x;
    r.y0 = pos.y;
    r.x1 = pos.x + size.x;
    r.y1 = pos.y + size.y;
}

sBox sizeToBox(const sSize& size)
{
    sBox b{};
    b.w = size.x;
    b.h = size.y;
    return b;
}
void sizeToBox(const sSize& size, sBox& b) { b = sizeToBox(size); }
sBox sizeToBox2(const sSize& size) { return sizeToBox(size); }
void sizeToBox2(const sSize& size, sBox& b) { b = sizeToBox(size); }
sBox sizePtrToBox(const sSize* size) { return sizeToBox(*size); }
void sizePtrToBox(const sSize* size, sBox& b) { b = sizeToBox(*size); }

namespace {
// Boxes can come from streams and files: far edges saturate instead of wrapping.
int32_t satAdd(int32_t a, int32_t b)
{
    // The sum is formed in 64 bits and pinned to the int32 range: x INT32_MAX - 1 with w 5 gives
    // INT32_MAX rather than a wrapped negative edge.
    const int64_t v = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
}  // namespace

sRect boxToRect(const sBox& b)
{
    sRect r{};
    r.x0 = b.x;
    r.y0 = b.y;
    r.x1 = satAdd(b.x, b.w);
    r.y1 = satAdd(b.y, b.h);
    return r;
}
void boxToRect(const sBox& b, sRect& r) { r = boxToRect(b); }
sRect boxToRect2(const sBox& b) { return boxToRect(b); }
void boxToRect2(const sBox& b, sRect& r) { r = boxToRect(b); }

sBox rectToBox(const sRect& r)
{
    sBox b{};
    b.x = r.x0;
    b.y = r.y0;
    // -INT32_MIN has no int32 value, so INT32_MAX is used in its place before the saturating add;
    // every other near edge is negated directly.
    b.w = satAdd(r.x1, r.x0 == INT32_MIN ? INT32_MAX : -r.x0);
    b.h = satAdd(r.y1, r.y0 == INT32_MIN ? INT32_MAX : -r.y0);
    return b;
}
void rectToBox(const sRect& r, sBox& b) { b = rectToBox(r); }
sBox rectToBox2(const sRect& r) { return rectToBox(r); }
void rectToBox2(const sRect& r, sBox& b) { b = rectToBox(r); }

sSize rectToSize(const sRect& r) { return sSize{r.x1 - r.x0, r.y1 - r.y0}; }

sFRect boxToFRect(const sBox& b)
{
    sFRect f{};
    f.x0 = static_cast<float>(b.x);
    f.y0 = static_cast<float>(b.y);
    f.x1 = static_cast<float>(b.x + b.w);
    f.y1 = static_cast<float>(b.y + b.h);
    return f;
}

sRect fRectToRect(const sFRect& f)
{
    sRect r{};
    r.x0 = floorSat(f.x0);
    r.y0 = floorSat(f.y0);
    r.x1 = ceilSat(f.x1);
    r.y1 = ceilSat(f.y1);
    return r;
}

sBox fRectToBox(const sFRect& f) { return rectToBox(fRectToRect(f)); }

void fRectFromFPos(sFRect& f, const sFPos& p0, const sFPos& p1)
{
    f.x0 = p0.x < p1.x ? p0.x : p1.x;
    // The far edges get 1 added so both points are covered as pixels: p0 and p1 both at (2, 3)
    // give the one-pixel rectangle x 2..3, y 3..4.
    f.x1 = (p0.x < p1.x ? p1.x : p0.x) + 1.0f;
    f.y0 = p0.y < p1.y ? p0.y : p1.y;
    f.y1 = (p0.y < p1.y ? p1.y : p0.y) + 1.0f;
}

// ---- clipping and rectangle algebra ----

namespace {

template <class R>
bool clipCorners(R& r, const R& clip)
{
    // Each edge moves onto the clip only after checking that the opposite edge is not already past
    // it; a rectangle touching the clip from outside, x0 0, x1 5 against clip x0 5, passes these
    // checks and is rejected by the final emptiness test, since 5 < 5 is false.
    if (r.x0 < clip.x0) {
        if (r.x1 < clip.x0) return false;
        r.x0 = clip.x0;
    }
    if (r.x1 > clip.x1) {
        if (r.x0 > clip.x1) return false;
        r.x1 = clip.x1;
    }
    if (r.y0 < clip.y0) {
        if (r.y1 < clip.y0) return false;
        r.y0 = clip.y0;
    }
    if (r.y1 > clip.y1) {
        if (r.y0 > clip.y1) return false;
        r.y1 = clip.y1;
    }
    return r.x0 < r.x1 && r.y0 < r.y1;
}

sRect sizeRect(const sSize& size)
{
    sRect r{};
    r.x1 = size.x;
    r.y1 = size.y;
    return r;
}

}  // namespace

bool clipRect(sRect& r, const sRect& clip) { return clipCorners(r, clip); }

bool clipRectBySize(sRect& r, const sSize& size) { return clipCorners(r, sizeRect(size)); }

bool clipFRect(sFRect& f, const sFRect& clip) { return clipCorners(f, clip); }

bool clipBox(sBox& b, const sRect& clip)
{
    sRect r = boxToRect(b);
    const bool ok = clipRect(r, clip);
    b = rectToBox(r);
    return ok;
}

bool clipBoxBySize(sBox& b, const sSize& size) { return clipBox(b, sizeRect(size)); }

bool clipBoxByBox(sBox& b, const sBox& clip) { return clipBox(b, boxToRect(clip)); }

void deflateBox(sBox& b, int32_t n)
{
    b.x += n;
    b.y += n;
    b.w -= 2 * n;
    b.h -= 2 * n;
}

void deflateRect(sRect& r, int32_t n)
{
    r.x0 += n;
    r.y0 += n;
    r.x1 -= n;
    r.y1 -= n;
}

void inflateRect(sRect& r, int32_t n) { deflateRect(r, -n); }

void offsetRect(sRect& r, int32_t dx, int32_t dy)
{
    r.x0 += dx;
    r.y0 += dy;
    r.x1 += dx;
    r.y1 += dy;
}

void offsetPoint(TPoint& p, int32_t dx, int32_t dy)
{
    p.x += dx;
    p.y += dy;
}

void offsetPoint(sBox& b, int32_t dx, int32_t dy) { offsetPoint(b._pos, dx, dy); }

void includePoint(sRect& r, const TPoint& p)
{
    // Rectangles are half-open, so a point at or past a far edge moves that edge to the point plus
    // 1: x 0..4 grows to 0..5 for p.x 4. The else-if takes x0 <= x1 as given.
    if (p.x < r.x0)
        r.x0 = p.x;
    else if (p.x >= r.x1)
        r.x1 = p.x + 1;
    if (p.y < r.y0)
        r.y0 = p.y;
    else if (p.y >= r.y1)
        r.y1 = p.y + 1;
}

void unionRect(sRect& r, const sRect& other)
{
    if (other.x0 < r.x0) r.x0 = other.x0;
    if (other.y0 < r.y0) r.y0 = other.y0;
    if (other.x1 > r.x1) r.x1 = other.x1;
    if (other.y1 > r.y1) r.y1 = other.y1;
}

void unionRectCorners(sRect& r, const sRect& other)
{
    // The far corners are taken as x1 - 1 and y1 - 1 because includePoint adds the 1 back, so for
    // a non-empty other the result matches unionRect.
    includePoint(r, TPoint{other.x0, other.y0});
    includePoint(r, TPoint{other.x1 - 1, other.y0});
    includePoint(r, TPoint{other.x0, other.y1 - 1});
    includePoint(r, TPoint{other.x1 - 1, other.y1 - 1});
}

void unionBox(sBox& b, const sBox& other)
{
    sRect r = boxToRect(b);
    unionRectCorners(r, boxToRect(other));
    b = rectToBox(r);
}

void clearRect(sRect& r) { r.x0 = r.y0 = r.x1 = r.y1 = 0; }

void clearRect(sBox& b) { b.x = b.y = b.w = b.h = 0; }

int32_t subtractRect(const sRect& innerIn, const sRect& outer, sRect* out)
{
    // Callers pass an inner within outer; one that is not is limited to it
    // so that no strip reaches outside outer or overlaps another.
    sRect in = innerIn;
    // The near edge is limited first so the far edge can then be held to at least it, leaving the
    // inner rectangle never inverted; y is handled the same way.
    in.x0 = clamp(in.x0, outer.x0, outer.x1);
    in.x1 = clamp(in.x1, in.x0, outer.x1);
    in.y0 = clamp(in.y0, outer.y0, outer.y1);
    in.y1 = clamp(in.y1, in.y0, outer.y1);
    int32_t n = 0;
    auto put = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // Empty strips are not written, so an inner touching an edge of outer yields fewer than 4.
        if (x0 < x1 && y0 < y1) {
            out[n].x0 = x0;
            out[n].y0 = y0;
            out[n].x1 = x1;
            out[n].y1 = y1;
            ++n;
        }
    };
    // For outer x 0..10, y 0..10 and inner x 2..8, y 3..7 the strips are 0..10 by 0..3, 0..2 by
    // 3..7, 8..10 by 3..7 and 0..10 by 7..10, so 4 are returned and out needs room for 4.
    put(outer.x0, outer.y0, outer.x1, in.y0);
    put(outer.x0, in.y0, in.x0, in.y1);
    put(in.x1, in.y0, outer.x1, in.y1);
    put(outer.x0, in.y1, outer.x1, outer.y1);
    return n;
}

int64_t rectGap2(const sRect& a, const sRect& b)
{
    int64_t dx = 0;
    int64_t dy = 0;
    // Overlap on an axis, shared edges included, leaves that gap 0; otherwise it runs from one
    // rectangle's far edge to the other's near edge: a.x1 3 and b.x0 7 give 4, and with a y gap of
    // 3 the result is 16 + 9 = 25.
    if (!(a.x1 >= b.x0 && a.x0 <= b.x1)) dx = a.x1 < b.x0 ? int64_t(b.x0) - a.x1 : int64_t(a.x0) - b.x1;
    if (!(a.y1 >= b.y0 && a.y0 <= b.y1)) dy = a.y1 < b.y0 ? int64_t(b.y0) - a.y1 : int64_t(a.y0) - b.y1;
    return dx * dx + dy * dy;
}

int64_t rectArea(const sRect& r) { return (int64_t(r.x1) - r.x0) * (int64_t(r.y1) - r.y0); }

// ---- tests and fitting ----

bool pointInRect(const sRect& r, const TPoint& p) { return r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1; }

bool pointInBox(const sBox& b, const TPoint& p)
{
    return b.x <= p.x && int64_t(p.x) < int64_t(b.x) + b.w && b.y <= p.y && int64_t(p.y) < int64_t(b.y) + b.h;
}

bool sizeFits(const sSize& outer, const sSize& inner) { return inner.x <= outer.x && inner.y <= outer.y; }

bool boxInSize(const sBox& b, const sSize& size)
{
    return b.x >= 0 && b.y >= 0 && int64_t(b.x) + b.w <= size.x && int64_t(b.y) + b.h <= size.y;
}

void clampPointToBox(TPoint& p, const sBox& b)
{
    // A box with no width pins x to its origin; otherwise x is limited to the last column, b.x +
    // b.w - 1.
    if (b.w >= 1)
        p.x = clamp(p.x, b.x, b.x + b.w - 1);
    else
        p.x = b.x;
    if (b.h >= 1)
        p.y = clamp(p.y, b.y, b.y + b.h - 1);
    else
        p.y = b.y;
}

void clampPointToSize(TPoint& p, const sSize& size)
{
    // The upper limit is applied before the lower, so an empty size ends at 0: size.x 0 and p.x 5
    // give -1 and then 0.
    if (p.x > size.x - 1) p.x = size.x - 1;
    if (p.x < 0) p.x = 0;
    if (p.y > size.y - 1) p.y = size.y - 1;
    if (p.y < 0) p.y = 0;
}

bool clampBoxIntoBox(sBox& b, const sBox& frame)
{
    // Because b is no larger than frame, moving the near edge onto frame cannot push the far edge
    // out, so one test per axis suffices; b 30 wide at x 90 in frame 0..100 moves to x 70.
    if (b.w > frame.w || b.h > frame.h) return false;
    if (b.x < frame.x)
        b.x = frame.x;
    else if (int64_t(b.x) + b.w > int64_t(frame.x) + frame.w)
        b.x = frame.x + frame.w - b.w;
    if (b.y < frame.y)
        b.y = frame.y;
    else if (int64_t(b.y) + b.h > int64_t(frame.y) + frame.h)
        b.y = frame.y + frame.h - b.h;
    return true;
}

bool fitSizeKeepAspect(sBox& out, const sSize& frame, const sSize& source)
{
    out.x = 0;
    out.y = 0;
    out.w = frame.x;
    out.h = frame.y;
    // An empty source or frame has no aspect: the whole frame, as for equal aspects.
    if (source.x <= 0 || source.y <= 0 || frame.x <= 0 || frame.y <= 0) return true;
    const float srcAspect = ratioF(source.x, source.y);
    const float frameAspect = ratioF(frame.x, frame.y);
    if (srcAspect == frameAspect) return true;
    if (srcAspect < frameAspect) {
        // Source is narrower than frame, so its height fills the frame and its width is scaled by
        // integer division, at least 1, then centred: frame 200x100 with source 100x100 gives w
        // 100 and x 50.
        int64_t w = int64_t(source.x) * frame.y / source.y;
        if (w < 2) w = 1;
        out.w = static_cast<int32_t>(w);
        out.x = (frame.x - out.w) / 2;
    } else {
        // The wider case mirrors this on y: frame 100x200 with source 100x50 gives h 50 and y 75.
        int64_t h = int64_t(source.y) * frame.x / source.x;
        if (h < 2) h = 1;
        out.h = static_cast<int32_t>(h);
        out.y = (frame.y - out.h) / 2;
    }
    return true;
}

bool fitSizeCentred(sBox& out, const sSize& frame, const sSize& source)
{
    if (source.x <= frame.x && source.y <= frame.y) {
        // Frame 200x100 with source 50x40 gives the box at (75, 30) sized 50x40.
        out.x = (frame.x - source.x) / 2;
        out.y = (frame.y - source.y) / 2;
        out.w = source.x;
        out.h = source.y;
        return true;
    }
    return fitSizeKeepAspect(out, frame, source);
}

// ---- memory ----

int32_t compareMem(const void* a, const void* b, ptrdiff_t n)
{
    if (n <= 0) return 0;
    const int c = std::memcmp(a, b, static_cast<size_t>(n));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void* reverseBytes(void* p, ptrdiff_t n)
{
    auto* b = static_cast<uint8_t*>(p);
    for (ptrdiff_t i = 0, j = n - 1; i < j; ++i, --j) std::swap(b[i], b[j]);
    return p;
}

void* fillBytes(void* p, uint8_t value, ptrdiff_t n)
{
    if (n > 0) std::memset(p, value, static_cast<size_t>(n));
    return p;
}

void* fillDWord(void* p, uint32_t pattern, ptrdiff_t n)
{
    if (n <= 0) return p;
    auto* b = static_cast<uint8_t*>(p);
    // Pattern bytes are laid out low byte first whatever the host order: 0x11223344 with n 6
    // writes 44 33 22 11 44 44.
    const uint8_t le[4] = {uint8_t(pattern), uint8_t(pattern >> 8), uint8_t(pattern >> 16), uint8_t(pattern >> 24)};
    const ptrdiff_t words = n / 4;
    for (ptrdiff_t i = 0; i < words; ++i) std::memcpy(b + i * 4, le, 4);
    for (ptrdiff_t i = words * 4; i < n; ++i) b[i] = le[0];
    return p;
}

// Multiplying by 0x01010101 copies the byte into all four lanes, 0xAB giving 0xABABABAB, so the
// tail bytes match the rest.
void* fillByteDWord(void* p, uint8_t value, ptrdiff_t n) { return fillDWord(p, value * 0x01010101u, n); }

// Both copy forward in the original; memmove gives the same bytes wherever
// the blocks do not overlap and a sound copy where they do.
void* copyBytes(void* dst, const void* src, ptrdiff_t n)
{
    if (n > 0) std::memmove(dst, src, static_cast<size_t>(n));
    return dst;
}

void* copyMem(void* dst, const void* src, ptrdiff_t n) { return copyBytes(dst, src, n); }

// ---- 16.16 fixed point ----

fixp fixDiv(fixp a, fixp b)
{
    if (b == 0) return a > 0 ? INT32_MAX : (a < 0 ? INT32_MIN : 0);
    // The quotient is scaled back to 16.16 before rounding: 1.0 over 2.0 (65536 over 131072) gives
    // 0.5 * 65536 = 32768.
    return drawTrunc::round32(static_cast<long double>(a) / static_cast<long double>(b) * 65536.0L);
}

fixp fixSqrt(fixp v)
{
    if (v <= 0) return 0;
    // The value is taken to real units, rooted and scaled back: 4.0 (262144) gives 2.0 (131072).
    return drawTrunc::round32(std::sqrt(static_cast<long double>(v) / 65536.0L) * 65536.0L);
}

fixp fixHypot(fixp a, fixp b)
{
    const long double x = static_cast<long double>(a) / 65536.0L;
    const long double y = static_cast<long double>(b) / 65536.0L;
    // Working in long double keeps the squares from overflowing: 3.0 and 4.0 give 5.0, that is
    // 327680.
    return drawTrunc::round32(std::sqrt(x * x + y * y) * 65536.0L);
}

// Dividing in double is exact for any int32, so the result is rounded only once, when narrowed to
// float.
float fixToFloat(fixp v) { return static_cast<float>(static_cast<double>(v) / 65536.0); }

// f * 65536 is exact in double, and the double rounding (ties to even,
// saturating) gives what the extended-precision form did without its slow
// library call.
fixp floatToFix(float f) { return drawTrunc::round32(static_cast<double>(f) * 65536.0); }

sFPos fixPosToFPos(const sFXPos& p) { return sFPos{fixToFloat(p.x), fixToFloat(p.y)}; }

// ---- random sequence ----

void initRand(SRand& r, uint32_t seed, int32_t min, int32_t max)
{
    r.seed = seed;
    r.val = seed;
    r.range.min = min;
    r.range.max = max;
    r.cnt = 0;
}

int32_t nextRand(SRand& r)
{
    r.cnt += 1;
    // The state advances by a fixed multiply-add wrapping modulo 2^32; cnt counts the draws and
    // seed keeps the starting value.
    r.val = r.val * 134775813u + 1u;
    const uint32_t span = static_cast<uint32_t>(r.range.max) - static_cast<uint32_t>(r.range.min);
    // The top 32 bits of span * val scale the state into 0 .. span - 1: min 10, max 20 and val
    // 0x80000000 give step 5 and the value 15. Unsigned arithmetic lets a range like -5 .. 5 give
    // span 10.
    const uint32_t step = static_cast<uint32_t>((static_cast<uint64_t>(span) * r.val) >> 32);
    return static_cast<int32_t>(static_cast<uint32_t>(r.range.min) + step);
}

// ---- sorting ----

namespace {

void swapElements(uint8_t* a, uint8_t* b, size_t size)
{
    if (a == b) return;
    for (size_t i = 0; i < size; ++i) std::swap(a[i], b[i]);
}

// Repeated selection of the largest element into the top slot.
void selectionSort(uint8_t* lo, uint8_t* hi, size_t size, TQuickSortCompare compare, void* ctx)
{
    // hi is the last element, inclusive; each pass moves the largest of lo .. hi to hi and shrinks
    // the range by one element.
    while (hi > lo) {
        uint8_t* largest = lo;
        for (uint8_t* p = lo + size; p <= hi; p += size)
            if (compare(p, largest, ctx) > 0) largest = p;
        swapElements(largest, hi, size);
        hi -= size;
    }
}

}  // namespace

void quickSort(void* base, int32_t count, int32_t elementSize, TQuickSortCompare compare, void* context)
{
    if (count < 2 || elementSize <= 0 || base == nullptr || compare == nullptr) return;
    const size_t size = static_cast<size_t>(elementSize);
    // Smaller side first: at most log2(count / 8) pending partitions, well under 30.
    constexpr int kStack = 30;
    uint8_t* loStack[kStack];
    uint8_t* hiStack[kStack];
    int depth = 0;

    uint8_t* lo = static_cast<uint8_t*>(base);
    uint8_t* hi = lo + (static_cast<size_t>(count) - 1) * size;
    for (;;) {
        const size_t n = static_cast<size_t>(hi - lo) / size + 1;
        bool next = true;
        if (n <= 8) {
            selectionSort(lo, hi, size, compare, context);
        } else {
            // The middle element is swapped to lo, where it serves as the pivot for the whole
            // scan.
            swapElements(lo + (n / 2) * size, lo, size);
            uint8_t* upper = lo;
            uint8_t* lower = hi + size;
            for (;;) {
                // upper stops at the first element above the pivot and lower at the first below
                // it, each bounded by the range; once they cross, the scan is done.
                do {
                    upper += size;
                } while (upper <= hi && compare(upper, lo, context) <= 0);
                do {
                    lower -= size;
                } while (lower > lo && compare(lower, lo, context) >= 0);
                if (lower < upper) break;
                swapElements(upper, lower, size);
            }
            // The pivot goes to lower, its final place; every element strictly between lower and
            // upper was passed by both scans, so it equals the pivot, is also final and belongs to
            // neither side.
            swapElements(lo, lower, size);
            // Sides lo .. lower - 1 and upper .. hi.
            const ptrdiff_t leftCount = (lower - lo) / elementSize;
            const ptrdiff_t rightCount = (hi - upper) / elementSize + 1;
            const bool leftMany = leftCount > 1;
            const bool rightMany = rightCount > 1;
            uint8_t *bigLo, *bigHi, *smallLo, *smallHi;
            bool bigMany, smallMany;
            if (leftCount >= rightCount) {
                bigLo = lo, bigHi = lower - size, bigMany = leftMany;
                smallLo = upper, smallHi = hi, smallMany = rightMany;
            } else {
                bigLo = upper, bigHi = hi, bigMany = rightMany;
                smallLo = lo, smallHi = lower - size, smallMany = leftMany;
            }
            // The larger side is deferred on the stack and the smaller one is taken next; when the
            // stack is full the larger side is sorted by a recursive call instead.
            if (bigMany) {
                if (depth < kStack) {
                    loStack[depth] = bigLo;
                    hiStack[depth] = bigHi;
                    ++depth;
                } else {
                    quickSort(bigLo, static_cast<int32_t>((bigHi - bigLo) / elementSize + 1), elementSize, compare,
                              context);
                }
            }
            if (smallMany) {
                lo = smallLo;
                hi = smallHi;
                next = false;
            }
        }
        // With no small side to continue on, the next deferred range is popped, and an empty stack
        // ends the sort.
        if (next) {
            if (depth == 0) return;
            --depth;
            lo = loStack[depth];
            hi = hiStack[depth];
        }
    }
}

}  // namespace exUtils
