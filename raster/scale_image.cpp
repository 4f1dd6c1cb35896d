#include "raster/scale_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/ex_utils.h"

namespace {

constexpr int64_t kFixOne = 65536;
constexpr int64_t kFixFrac = 0xFFFF;

// trunc(v) limited to lo..hi; NaN gives lo (a zero-area average).
inline int32_t truncClamp(float v, int32_t hi)
{
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int32_t>(v);
}

inline float fixToSingle(int64_t v) { return static_cast<float>(v) / 65536.0f; }

// The puts of the scalers declared here, as plain functions: the kernel calls
// them directly when the scaler's class is one of ours (no override), and
// through the virtual put otherwise.
// The 0.01 absorbs float error in the sums. It is added after the division:
// added before it, a small covered area (strong enlargement) multiplied it
// into a visible brightening, 10 scaled up 1500 times coming out as 24.
inline void putStraight(void* dst, const float* acc, float total)
{
    sBGRA* d = static_cast<sBGRA*>(dst);
    d->B = static_cast<uint8_t>(truncClamp(acc[2] / total + 0.01f, 255));
    d->G = static_cast<uint8_t>(truncClamp(acc[1] / total + 0.01f, 255));
    d->R = static_cast<uint8_t>(truncClamp(acc[0] / total + 0.01f, 255));
    d->A = static_cast<uint8_t>(truncClamp(acc[3] / total + 0.01f, 255));
}

inline void putPremul(void* dst, const float* acc, float total)
{
    sBGRA* d = static_cast<sBGRA*>(dst);
    const float sa = acc[3];
    if (sa == 0.0f) {
        d->all = 0x00FFFFFF;
        return;
    }
    d->B = static_cast<uint8_t>(truncClamp(acc[2] / sa + 0.01f, 255));
    d->G = static_cast<uint8_t>(truncClamp(acc[1] / sa + 0.01f, 255));
    d->R = static_cast<uint8_t>(truncClamp(acc[0] / sa + 0.01f, 255));
    d->A = static_cast<uint8_t>(truncClamp(sa / total + 0.01f, 255));
}

inline void putByte(void* dst, const float* acc, float total)
{
    *static_cast<uint8_t*>(dst) = static_cast<uint8_t>(truncClamp(acc[0] / total, 255));
}

// Accumulate policies of the kernel: straight 32-bit, alpha-weighted 32-bit,
// and 8-bit, chosen once per rectangle so the source loops have no calls.
// V is the running sum; out() gives it as R, G, B, A for the put.
struct Sum4 {
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct Acc32 {
    using V = Sum4;
    static void add(V& a, const uint8_t* p) { CScaleImage::addPixel(a.v, p); }
    static void addW(V& a, const uint8_t* p, float w) { CScaleImage::addPixelW(a.v, p, w); }
    static void addScaled(V& a, const V& r, float w)
    {
        for (int i = 0; i < 4; ++i) a.v[i] += r.v[i] * w;
    }
    static void out(const V& a, float* acc)
    {
        for (int i = 0; i < 4; ++i) acc[i] = a.v[i];
    }
    static void put(CScaleImage* s, void* d, const float* a, float t) { s->putPixel(d, a, t); }
    static void plainPut(void* d, const float* a, float t) { putStraight(d, a, t); }
};
struct AccPremul32 : Acc32 {
    static void add(V& a, const uint8_t* p) { CScaleImage::addPixelPremul(a.v, p); }
    static void addW(V& a, const uint8_t* p, float w) { CScaleImage::addPixelPremulW(a.v, p, w); }
    static void put(CScaleImage* s, void* d, const float* a, float t) { s->putPixelPremul(d, a, t); }
    static void plainPut(void* d, const float* a, float t) { putPremul(d, a, t); }
};
struct Acc8 {
    struct V {
        float v = 0.0f;
    };
    static void add(V& a, const uint8_t* p) { CScaleImage8::addPixel(&a.v, p); }
    static void addW(V& a, const uint8_t* p, float w) { CScaleImage8::addPixelW(&a.v, p, w); }
    static void addScaled(V& a, const V& r, float w) { a.v += r.v * w; }
    static void out(const V& a, float* acc) { acc[0] = a.v; }
    static void put(CScaleImage* s, void* d, const float* a, float t) { s->putPixel(d, a, t); }
    static void plainPut(void* d, const float* a, float t) { putByte(d, a, t); }
};

#if defined(__SSE2__)
// The same sums four lanes at a time (lanes in pixel order B, G, R, A). Each
// lane does exactly the scalar steps (convert, multiply, add; no fused
// operations), so the bytes are the same; a test compares both.
struct Vec32 {
    using V = __m128;
    static V zero() { return _mm_setzero_ps(); }
    static __m128i widen16(const uint8_t* p)
    {
        int32_t raw;
        std::memcpy(&raw, p, 4);
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(raw), _mm_setzero_si128());
    }
    static __m128 toFloat(__m128i v16) { return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v16, _mm_setzero_si128())); }
    static void addScaled(V& a, const V& r, float w) { a = _mm_add_ps(a, _mm_mul_ps(r, _mm_set1_ps(w))); }
    static void out(const V& a, float* acc)
    {
        alignas(16) float t[4];
        _mm_store_ps(t, a);
        acc[0] = t[2];
        acc[1] = t[1];
        acc[2] = t[0];
        acc[3] = t[3];
    }
};
struct VecAcc32 : Vec32 {
    static void add(V& a, const uint8_t* p) { a = _mm_add_ps(a, toFloat(widen16(p))); }
    static void addW(V& a, const uint8_t* p, float w)
    {
        a = _mm_add_ps(a, _mm_mul_ps(toFloat(widen16(p)), _mm_set1_ps(w)));
    }
    static void put(CScaleImage* s, void* d, const float* a, float t) { s->putPixel(d, a, t); }
    static void plainPut(void* d, const float* a, float t) { putStraight(d, a, t); }
};
struct VecPremul32 : Vec32 {
    // B x A, G x A, R x A (below 65536, exact in 16 bits) and A.
    static __m128 terms(const uint8_t* p)
    {
        const __m128i c = widen16(p);
        const __m128i prod = _mm_mullo_epi16(c, _mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128i keepA = _mm_set_epi16(0, 0, 0, 0, -1, 0, 0, 0);
        return toFloat(_mm_or_si128(_mm_andnot_si128(keepA, prod), _mm_and_si128(keepA, c)));
    }
    static void add(V& a, const uint8_t* p) { a = _mm_add_ps(a, terms(p)); }
    static void addW(V& a, const uint8_t* p, float w) { a = _mm_add_ps(a, _mm_mul_ps(terms(p), _mm_set1_ps(w))); }
    static void put(CScaleImage* s, void* d, const float* a, float t) { s->putPixelPremul(d, a, t); }
    static void plainPut(void* d, const float* a, float t) { putPremul(d, a, t); }
};
#else
using VecAcc32 = Acc32;
using VecPremul32 = AccPremul32;
#endif

template <class Acc>
inline typename Acc::V zeroOf()
{
    if constexpr (requires { Acc::zero(); })
        return Acc::zero();
    else
        return typename Acc::V{};
}

// One row of the area: the head pixel weighted, nX whole pixels, the tail
// pixel weighted.
template <class Acc>
inline void addSrcRow(typename Acc::V& acc, const uint8_t* p, int32_t step, float headX, int64_t nX, float tailX)
{
    if (headX > 0.0f) {
        Acc::addW(acc, p, headX);
        p += step;
    }
    for (int64_t i = 0; i < nX; ++i, p += step) Acc::add(acc, p);
    if (tailX > 0.0f) Acc::addW(acc, p, tailX);
}

#if defined(__SSE2__)
// The straight average of a source square of side one at the fraction (fx,
// fy) of pixel row0[0], whose 2 x 2 pixels row0[0..1], row1[0..1] all lie in
// the source: the steps of areaAverage with VecAcc32 and the plain put, in
// their order. Where a fraction is 0 the kernel takes the pixel whole; the
// weights 1 and 0 give it exactly (v * 1 + w * 0 == v), so one form serves.
inline void unitSquare(uint8_t* d, const uint8_t* row0, const uint8_t* row1, int32_t fx, int32_t fy)
{
    const __m128 hx = _mm_set1_ps(fx ? fixToSingle(kFixOne - fx) : 1.0f), tx = _mm_set1_ps(fixToSingle(fx));
    const __m128 hy = _mm_set1_ps(fy ? fixToSingle(kFixOne - fy) : 1.0f), ty = _mm_set1_ps(fixToSingle(fy));
    const __m128i z = _mm_setzero_si128();
    auto row = [&](const uint8_t* p) {
        const __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), z);
        const __m128 a = _mm_cvtepi32_ps(_mm_unpacklo_epi16(two, z));
        const __m128 b = _mm_cvtepi32_ps(_mm_unpackhi_epi16(two, z));
        return _mm_add_ps(_mm_mul_ps(a, hx), _mm_mul_ps(b, tx));
    };
    // The total is 1 * 1, so the division leaves the sums as they are.
    __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(row(row0), hy), _mm_mul_ps(row(row1), ty)), _mm_set1_ps(0.01f));
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i i32 = _mm_cvttps_epi32(v);
    const int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(i32, z), z));
    std::memcpy(d, &out, 4);
}
#endif

}  // namespace

CScaleImage::CScaleImage() : srcSize{0, 0}, dstSize{0, 0}, srcBox{}, dstBox{}, rate{65536, 65536} {}

bool CScaleImage::setupRate()
{
    const bool okS = exUtils::clipBoxBySize(srcBox, srcSize);
    const bool okD = exUtils::clipBoxBySize(dstBox, dstSize);
    if (!okS || !okD || srcBox.w <= 0 || srcBox.h <= 0 || dstBox.w <= 0 || dstBox.h <= 0) return false;
    auto rateOf = [](int32_t s, int32_t d) {
        const long double r = std::nearbyint(static_cast<long double>(s) / d * 65536.0L);
        return static_cast<fixp>(r > 2147483647.0L ? 2147483647.0L : r);
    };
    rate.x = rateOf(srcBox.w, dstBox.w);
    rate.y = rateOf(srcBox.h, dstBox.h);
    return true;
}

// The area average of the 16.16 rectangle (x0, y0, x1, y1) into dst. The near
// edges are trusted; the far ones are limited to the source. A rectangle that
// is left with no width or height (a far edge at or before its near edge,
// which rounding of rate can give at the end of a row) is narrowed to the
// last 1/65536 before its far edge, so it never reads past the source.
template <class Acc, bool Plain>
bool CScaleImage::areaAverage(void* dst, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    if (srcSize.x <= 0 || srcSize.y <= 0) return false;
    x1 = std::min<int64_t>(x1, int64_t(srcSize.x) << 16);
    y1 = std::min<int64_t>(y1, int64_t(srcSize.y) << 16);
    if (x0 >= x1) x0 = x1 - 1;
    if (y0 >= y1) y0 = y1 - 1;
    const int64_t cx0 = (x0 + kFixFrac) & ~kFixFrac;
    const int64_t cy0 = (y0 + kFixFrac) & ~kFixFrac;
    const int64_t fx1 = x1 & ~kFixFrac;
    const int64_t fy1 = y1 & ~kFixFrac;
    const float headX = fixToSingle(cx0 - x0);
    const float headY = fixToSingle(cy0 - y0);
    const float tailX = fixToSingle(x1 - fx1);
    const float tailY = fixToSingle(y1 - fy1);
    const int64_t nX = (fx1 - cx0) >> 16;
    const int64_t nY = (fy1 - cy0) >> 16;
    const int32_t c = static_cast<int32_t>(x0 >> 16);
    int32_t r = static_cast<int32_t>(y0 >> 16);
    const int32_t step = m_srcBytes;
    const TCDataStruct* view = m_srcView;
    auto at = [&](int32_t y) -> const uint8_t* {
        return view ? view->m_pBuffer + view->m_pTable[y] + static_cast<intptr_t>(c) * step : seekSrc(c, y);
    };

    // One row of the area from column c.
    auto addRow = [&](typename Acc::V& a, int32_t y) {
        if (m_srcRowsContiguous) {
            addSrcRow<Acc>(a, at(y), step, headX, nX, tailX);
            return;
        }
        int32_t x = c;
        if (headX > 0.0f) Acc::addW(a, seekSrc(x++, y), headX);
        for (int64_t i = 0; i < nX; ++i) Acc::add(a, seekSrc(x++, y));
        if (tailX > 0.0f) Acc::addW(a, seekSrc(x, y), tailX);
    };

    typename Acc::V acc = zeroOf<Acc>();
    float total;
    if (nX < 0 && nY < 0) {
        Acc::add(acc, at(r));
        total = 1.0f;
    } else if (nX < 0) {
        if (headY > 0.0f) Acc::addW(acc, at(r++), headY);
        for (int64_t i = 0; i < nY; ++i) Acc::add(acc, at(r++));
        if (tailY > 0.0f) Acc::addW(acc, at(r), tailY);
        total = fixToSingle(y1 - y0);
    } else if (nY < 0) {
        addRow(acc, r);
        total = fixToSingle(x1 - x0);
    } else {
        if (headY > 0.0f) {
            typename Acc::V row = zeroOf<Acc>();
            addRow(row, r++);
            Acc::addScaled(acc, row, headY);
        }
        for (int64_t i = 0; i < nY; ++i) addRow(acc, r++);
        if (tailY > 0.0f) {
            typename Acc::V row = zeroOf<Acc>();
            addRow(row, r);
            Acc::addScaled(acc, row, tailY);
        }
        total = fixToSingle(x1 - x0) * fixToSingle(y1 - y0);
    }
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Acc::out(acc, sums);
    if constexpr (Plain)
        Acc::plainPut(dst, sums, total);
    else
        Acc::put(this, dst, sums, total);
    return true;
}

template <class Acc, bool Plain>
bool CScaleImage::runScale(const sBox& src, const sBox& dst)
{
    srcBox = src;
    dstBox = dst;
    if (!setupRate()) return false;
    int64_t y0 = int64_t(srcBox.y) << 16;
    for (int32_t y = dstBox.y; y < dstBox.y + dstBox.h; ++y, y0 += rate.y) {
        int64_t x0 = int64_t(srcBox.x) << 16;
        if (m_dstRowsContiguous) {
            uint8_t* d = seekDst(dstBox.x, y);
            for (int32_t x = 0; x < dstBox.w; ++x, x0 += rate.x, d += m_dstBytes)
                areaAverage<Acc, Plain>(d, x0, y0, x0 + rate.x, y0 + rate.y);
        } else {
            for (int32_t x = dstBox.x; x < dstBox.x + dstBox.w; ++x, x0 += rate.x)
                areaAverage<Acc, Plain>(seekDst(x, y), x0, y0, x0 + rate.x, y0 + rate.y);
        }
    }
    return true;
}

bool CScaleImage::s_vectorSums = true;
bool CScaleImage::s_unitSquares = true;

bool CScaleImage::plainPuts() const
{
    // Exact types only: a subclass of these may override the put.
    const std::type_info& t = typeid(*this);
    return t == typeid(CScaleImageTMTC) || t == typeid(CScaleImageCH) || t == typeid(CScaleImageBYTE);
}

// The kernel's form, chosen once per call: the sums (8-bit, straight or
// alpha-weighted, vector or plain) and the put (direct or virtual).
template <class F>
bool CScaleImage::withKernel(bool premul, F&& f)
{
    const bool plain = plainPuts();
    auto pick = [&]<class Acc>() {
        return plain ? f.template operator()<Acc, true>() : f.template operator()<Acc, false>();
    };
    if (m_srcBytes == 1) return premul ? false : pick.template operator()<Acc8>();
    if (premul) return s_vectorSums ? pick.template operator()<VecPremul32>() : pick.template operator()<AccPremul32>();
    return s_vectorSums ? pick.template operator()<VecAcc32>() : pick.template operator()<Acc32>();
}

bool CScaleImage::scale(const sBox& src, const sBox& dst)
{
    return withKernel(false, [&]<class Acc, bool Plain>() { return runScale<Acc, Plain>(src, dst); });
}

bool CScaleImage::scale2(const sBox& src, const sBox& dst)
{
    if (m_srcBytes != 4) return false;
    return withKernel(true, [&]<class Acc, bool Plain>() { return runScale<Acc, Plain>(src, dst); });
}

bool CScaleImage::averageRect(void* dst, const sRect& r, bool clip, bool premul)
{
    if (premul && m_srcBytes != 4) return false;
    int64_t x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
    if (clip) {
        x0 = std::max<int64_t>(x0, 0);
        y0 = std::max<int64_t>(y0, 0);
        x1 = std::min<int64_t>(x1, int64_t(srcSize.x) << 16);
        y1 = std::min<int64_t>(y1, int64_t(srcSize.y) << 16);
        if (x0 >= x1 || y0 >= y1) return false;
    }
    return withKernel(premul, [&]<class Acc, bool Plain>() { return areaAverage<Acc, Plain>(dst, x0, y0, x1, y1); });
}

bool CScaleImage::calcSrcRect(void* dst, const sRect& r) { return averageRect(dst, r, true, false); }
bool CScaleImage::calcSrcRectNC(void* dst, const sRect& r) { return averageRect(dst, r, false, false); }
bool CScaleImage::calcSrcRect2(void* dst, const sRect& r) { return averageRect(dst, r, true, true); }
bool CScaleImage::calcSrcRectNC2(void* dst, const sRect& r) { return averageRect(dst, r, false, true); }

bool CScaleImage::averageSquares(uint8_t* dst, const int64_t* corners, int32_t n, int64_t kx, int64_t ky, uint32_t bg)
{
    if (!dst || n <= 0 || srcSize.x <= 0 || srcSize.y <= 0) return false;
    const int64_t w16 = int64_t(srcSize.x) << 16, h16 = int64_t(srcSize.y) << 16;
    const int32_t step = m_dstBytes;
    return withKernel(false, [&]<class Acc, bool Plain>() {
        uint8_t* d = dst;
#if defined(__SSE2__)
        // A turned view read at zoom 1 (a zoom cache's own scale) averages
        // squares of side one: the 2 x 2 form below, where they lie inside.
        constexpr bool kUnitForm = std::is_same_v<Acc, VecAcc32> && Plain;
        const bool unit = kUnitForm && s_unitSquares && kx == kFixOne && ky == kFixOne && m_srcView &&
                          m_srcRowsContiguous && m_dstBytes == 4;
#else
        const bool unit = false;
#endif
        for (int32_t i = 0; i < n; ++i, d += step) {
            const int64_t cx = corners[2 * i], cy = corners[2 * i + 1];
#if defined(__SSE2__)
            if constexpr (kUnitForm) {
                if (unit && cx >= 0 && cy >= 0 && (cx >> 16) + 1 < srcSize.x && (cy >> 16) + 1 < srcSize.y) {
                    const int32_t c = static_cast<int32_t>(cx >> 16), r = static_cast<int32_t>(cy >> 16);
                    const uint8_t* row0 = m_srcView->m_pBuffer + m_srcView->m_pTable[r] + static_cast<intptr_t>(c) * 4;
                    const uint8_t* row1 = m_srcView->m_pBuffer + m_srcView->m_pTable[r + 1] + static_cast<intptr_t>(c) * 4;
                    unitSquare(d, row0, row1, static_cast<int32_t>(cx & kFixFrac), static_cast<int32_t>(cy & kFixFrac));
                    continue;
                }
            }
#endif
            const int64_t x0 = std::max<int64_t>(cx, 0), y0 = std::max<int64_t>(cy, 0);
            const int64_t x1 = std::min(cx + kx, w16), y1 = std::min(cy + ky, h16);
            if (x0 >= x1 || y0 >= y1) {
                if (step == 4)
                    std::memcpy(d, &bg, 4);
                else
                    *d = static_cast<uint8_t>(bg);
                continue;
            }
            areaAverage<Acc, Plain>(d, x0, y0, x1, y1);
        }
        return true;
    });
}

void CScaleImage::putPixel(void* dst, const float* acc, float total) { putStraight(dst, acc, total); }

void CScaleImage::putPixelPremul(void* dst, const float* acc, float total) { putPremul(dst, acc, total); }

// ---- subclasses ----

void CScaleImage::bindFlat(const TCDataStruct* src, const TCDataStruct* dst)
{
    m_srcView = src;
    srcSize = src ? src->m_size : sSize{0, 0};
    dstSize = dst ? dst->m_size : sSize{0, 0};
}

void CScaleImageTMTC::reset(const TMTC* src, TMTC* dst)
{
    m_src = src;
    m_dst = dst;
    m_srcBytes = 4;
    m_dstBytes = 4;
    bindFlat(src, dst);
}

void CScaleImageCH2TMTC::reset(const TChannel* src, TMTC* dst)
{
    m_src = src;
    m_dst = dst;
    m_srcBytes = 1;
    m_dstBytes = 4;
    bindFlat(src, dst);
}

void CScaleImageCH2TMTC::putPixel(void* dst, const float* acc, float total)
{
    const uint32_t v = static_cast<uint32_t>(truncClamp(acc[0] / total, 255));
    static_cast<sBGRA*>(dst)->all = 0xFF000000u | (v << 16) | (v << 8) | v;
}

CScaleImage8::CScaleImage8()
{
    m_srcBytes = 1;
    m_dstBytes = 1;
}

void CScaleImage8::putPixel(void* dst, const float* acc, float total) { putByte(dst, acc, total); }

void CScaleImageCH::reset(const TChannel* src, TChannel* dst)
{
    m_src = src;
    m_dst = dst;
    bindFlat(src, dst);
}

void CScaleImageCH_fixp::putPixel(void* dst, const float* acc, float total)
{
    const float v = std::nearbyint(acc[0] / (total * 255.0f) * 65536.0f);
    int32_t out = 0;
    if (v > 0.0f) out = v >= 65536.0f ? 65536 : static_cast<int32_t>(v);
    *static_cast<int32_t*>(dst) = out;
}

CScaleImageBYTE::CScaleImageBYTE(const uint8_t* src, uint8_t* dst, const sSize& sSz, const sSize& dSz)
    : m_src(src), m_dst(dst)
{
    srcSize = src ? sSz : sSize{0, 0};
    dstSize = dst ? dSz : sSize{0, 0};
}

// ---- fit and scale, and the float-rectangle average ----

namespace gutil {

void getAreaAverage(psBGRA dst, const TMTC* src, const sFRect& r)
{
    if (!dst || !channel::isImageReady(src)) return;
    const float w = static_cast<float>(src->m_dwWidth);
    const float h = static_cast<float>(src->m_dwHeight);
    // The near edges are limited too: a rectangle reaching left of or above
    // the image would otherwise read before its first row.
    const float x0 = std::max(r.x0, 0.0f);
    const float y0 = std::max(r.y0, 0.0f);
    const float x1 = std::min(r.x1, w);
    const float y1 = std::min(r.y1, h);
    if (!(x0 < w && y0 < h && x0 <= x1 && y0 <= y1)) return;

    const float cx0 = std::ceil(x0), cy0 = std::ceil(y0);
    const float fx1 = std::floor(x1), fy1 = std::floor(y1);
    const float headX = cx0 - x0, headY = cy0 - y0;
    const float tailX = x1 - fx1, tailY = y1 - fy1;
    const int32_t nX = static_cast<int32_t>(fx1 - cx0);
    const int32_t nY = static_cast<int32_t>(fy1 - cy0);
    const int32_t c = static_cast<int32_t>(x0);
    int32_t row = static_cast<int32_t>(y0);

    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // R, G, B premultiplied, then A
    float s = 0.0f;
    auto addW = [&](float* a, const sBGRA* p, float wt) {
        a[0] += static_cast<float>(p->R * p->A) * wt;
        a[1] += static_cast<float>(p->G * p->A) * wt;
        a[2] += static_cast<float>(p->B * p->A) * wt;
        a[3] += static_cast<float>(p->A) * wt;
    };
    // One row from column c; answers the row's weight.
    auto addRow = [&](float* a, int32_t y) {
        const sBGRA* p = src->seekBGRA(c, y);
        float ws = 0.0f;
        if (headX > 0.0f) {
            addW(a, p++, headX);
            ws += headX;
        }
        for (int32_t i = 0; i < nX; ++i) {
            addW(a, p++, 1.0f);
            ws += 1.0f;
        }
        if (tailX > 0.0f) {
            addW(a, p, tailX);
            ws += tailX;
        }
        return ws;
    };
    auto addRowWeighted = [&](int32_t y, float wy) {
        float a[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const float ws = addRow(a, y);
        for (int i = 0; i < 4; ++i) sum[i] += a[i] * wy;
        s += ws * wy;
    };

    if (nX < 0 && nY < 0) {
        addW(sum, src->seekBGRA(c, row), 1.0f);
    } else if (nX < 0) {
        if (headY > 0.0f) {
            addW(sum, src->seekBGRA(c, row++), headY);
            s += headY;
        }
        for (int32_t i = 0; i < nY; ++i, ++row) {
            addW(sum, src->seekBGRA(c, row), 1.0f);
            s += 1.0f;
        }
        if (tailY > 0.0f) {
            addW(sum, src->seekBGRA(c, row), tailY);
            s += tailY;
        }
    } else if (nY < 0) {
        s = addRow(sum, row);
    } else {
        if (headY > 0.0f) addRowWeighted(row++, headY);
        for (int32_t i = 0; i < nY; ++i) s += addRow(sum, row++);
        if (tailY > 0.0f) addRowWeighted(row, tailY);
    }

    if (!(sum[3] > 0.0f)) return;
    const float inv = s > 0.0f ? 1.0f / s : 1.0f;
    const float a = sum[3] * inv;
    if (dst->A != 0) {
        auto over = [&](uint8_t d, float cs) {
            return static_cast<uint8_t>(
                truncClamp((255.0f - a) * static_cast<float>(d) / 255.0f + cs * inv / 255.0f + 0.001f, 255));
        };
        dst->R = over(dst->R, sum[0]);
        dst->G = over(dst->G, sum[1]);
        dst->B = over(dst->B, sum[2]);
        dst->A = static_cast<uint8_t>(truncClamp((255.0f - a) * static_cast<float>(dst->A) / 255.0f + a + 0.001f, 255));
    } else {
        dst->R = static_cast<uint8_t>(truncClamp(sum[0] / sum[3] + 0.001f, 255));
        dst->G = static_cast<uint8_t>(truncClamp(sum[1] / sum[3] + 0.001f, 255));
        dst->B = static_cast<uint8_t>(truncClamp(sum[2] / sum[3] + 0.001f, 255));
        dst->A = static_cast<uint8_t>(truncClamp(a + 0.001f, 255));
    }
}

namespace {

bool fitBox(sBox& box, const sSize& dstSize, const sSize& srcSize, bool fit)
{
    if (!fit) {
        box = exUtils::sizeToBox(dstSize);
        return true;
    }
    return exUtils::fitSizeCentred(box, dstSize, srcSize);
}

}  // namespace

bool scaleImageToFit(TMTC* dst, const TMTC* src, bool fit, TColor32 bg)
{
    if (!channel::isImageReady(dst) || !channel::isImageReady(src)) return false;
    sBox box;
    if (!fitBox(box, dst->m_size, src->m_size, fit)) return false;
    dst->fillAll(bg);
    CScaleImageTMTC scaler(src, dst);
    return scaler.scale(exUtils::sizeToBox(src->m_size), box);
}

bool scaleChannelToFit(TMTC* dst, const TChannel* src, bool fit, TColor32 bg)
{
    if (!channel::isImageReady(dst) || !channel::isImageReady(src)) return false;
    sBox box;
    if (!fitBox(box, dst->m_size, src->m_size, fit)) return false;
    dst->fillAll(bg);
    CScaleImageCH2TMTC scaler(src, dst);
    return scaler.scale(exUtils::sizeToBox(src->m_size), box);
}

std::unique_ptr<TMTC> makeScaledImage(const sSize& size, const TMTC* src, bool crop, TColor32 bg, bool stretch)
{
    if (!channel::isImageReady(src) || size.x <= 0 || size.y <= 0) return nullptr;
    sBox box;
    const bool ok = stretch ? exUtils::fitSizeKeepAspect(box, size, src->m_size)
                            : exUtils::fitSizeCentred(box, size, src->m_size);
    if (!ok) return nullptr;
    sSize imgSize = size;
    if (crop) {
        imgSize = box._size;
        box.x = 0;
        box.y = 0;
    }
    std::unique_ptr<TMTC> img(new (std::nothrow) TMTC());
    if (!img || !img->Resize(imgSize.x, imgSize.y)) return nullptr;
    img->fillAll(bg);
    CScaleImageTMTC scaler(src, img.get());
    if (!scaler.scale(exUtils::sizeToBox(src->m_size), box)) return nullptr;
    return img;
}

}  // namespace gutil
