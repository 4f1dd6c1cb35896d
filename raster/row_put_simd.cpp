#include "raster/row_put_simd.h"

#include <array>
#include <cstring>

#include "raster/blend_ops.h"
#include "raster/paper_pixel.h"

// The lane vectors live only inside these inlined bodies; no call passes one.
#pragma GCC diagnostic ignored "-Wpsabi"

// The kernels work on 16-bit lanes, one per byte of P pixels. Every product
// of two bytes fits 16 bits, and for 0 <= t <= 65025
//   floor(t / 255) = (t + 1 + (t >> 8)) >> 8 = (t * 32897) >> 23,
// so the lanes give exactly the puts' 32-bit arithmetic. One template body
// is compiled twice: 2 pixels a step for SSE2 (the x86-64 baseline) and 4
// pixels a step inside functions built for AVX2.

namespace rowPutSimd {

namespace {

// The puts with kernels. From kScreen on, a kind is a per-channel blend
// B(d, s) put with the normal put: d moves towards B by w / 255.
enum Kind {
    kNormal, kMultiply, kAdd, kSub, kSubNeg,
    kScreen, kDifference, kExclusion, kDarken, kLighten, kLinearLight, kPinLight, kOverlay, kHardLight,
};

template <int P>
struct Lanes {
    typedef uint8_t B __attribute__((vector_size(4 * P)));
    typedef uint16_t W __attribute__((vector_size(8 * P)));
    typedef uint32_t U __attribute__((vector_size(4 * P)));
    typedef uint64_t Q __attribute__((vector_size(8 * P)));
};

template <int P>
[[gnu::always_inline]] inline typename Lanes<P>::W div255(const typename Lanes<P>::W& t)
{
    return (t + 1 + (t >> 8)) >> 8;
}

// Each pixel's alpha lane copied to its four lanes (a pixel is one 64-bit word).
template <int P>
[[gnu::always_inline]] inline typename Lanes<P>::W alphaOf(const typename Lanes<P>::W& v)
{
    typedef typename Lanes<P>::Q Q;
    Q a = (Q)v >> 48;
    a |= a << 16;
    a |= a << 32;
    return (typename Lanes<P>::W)a;
}

template <int P>
[[gnu::always_inline]] inline typename Lanes<P>::W minOf(const typename Lanes<P>::W& a, const typename Lanes<P>::W& b)
{
    typedef typename Lanes<P>::W W;
    return b ^ ((a ^ b) & (W)(a < b));
}

template <int P>
[[gnu::always_inline]] inline typename Lanes<P>::W maxOf(const typename Lanes<P>::W& a, const typename Lanes<P>::W& b)
{
    typedef typename Lanes<P>::W W;
    return b ^ ((a ^ b) & (W)(a > b));
}

// a - b, or 0 where b > a.
template <int P>
[[gnu::always_inline]] inline typename Lanes<P>::W subSat(const typename Lanes<P>::W& a, const typename Lanes<P>::W& b)
{
    typedef typename Lanes<P>::W W;
    return (a - b) & ~(W)(a < b);
}

// B(d, s) of the per-channel kinds, clamped to 0..255 as the puts clamp it.
template <int P, Kind K>
[[gnu::always_inline]] inline typename Lanes<P>::W blendOf(const typename Lanes<P>::W& d, const typename Lanes<P>::W& s)
{
    typedef typename Lanes<P>::W W;
    const W k255 = W{} + 255;
    if constexpr (K == kScreen) return d + s - div255<P>(d * s);
    if constexpr (K == kDifference) return maxOf<P>(d, s) - minOf<P>(d, s);
    if constexpr (K == kExclusion) return minOf<P>(s + d - (div255<P>(d * s) << 1), k255);
    if constexpr (K == kDarken) return minOf<P>(d, s);
    if constexpr (K == kLighten) return maxOf<P>(d, s);
    if constexpr (K == kLinearLight) return minOf<P>(subSat<P>(d + (s << 1), W{} + 256), k255);
    if constexpr (K == kPinLight) return minOf<P>(s << 1, maxOf<P>(d, subSat<P>(s << 1, k255)));
    if constexpr (K == kOverlay || K == kHardLight) {
        // Both halves' products stay below 65025: 2 * 127 * 255 at most.
        const W& a = K == kOverlay ? d : s;
        const W high = (W)(a > 127);
        const W screen = (W{} + 65025) - ((k255 - d) * (k255 - s) << 1);
        const W mul = (d * s) << 1;
        return div255<P>((screen & high) | (mul & ~high));
    }
    return d;
}

template <int P, Kind K>
[[gnu::always_inline]] inline typename Lanes<P>::W combine(const typename Lanes<P>::W& d, const typename Lanes<P>::W& s,
                                                           const typename Lanes<P>::W& w)
{
    typedef typename Lanes<P>::W W;
    const W k255 = W{} + 255;
    if constexpr (K == kNormal) {
        return div255<P>(d * (k255 - w) + s * w);
    } else if constexpr (K == kMultiply) {
        return div255<P>(d * (k255 - div255<P>((k255 - s) * w)));
    } else if constexpr (K == kAdd) {
        return minOf<P>(d + div255<P>(s * w), k255);
    } else if constexpr (K == kSub) {
        return subSat<P>(d, div255<P>(s * w));
    } else if constexpr (K == kSubNeg) {
        return subSat<P>(d, div255<P>((k255 - s) * w));
    } else {
        return div255<P>(d * (k255 - w) + blendOf<P, K>(d, s) * w);
    }
}

// One step of P pixels: d = put(d, s, a) with the source-alpha weighting when SA.
template <int P, Kind K, bool SA>
[[gnu::always_inline]] inline void step(uint8_t* dp, const uint8_t* sp, uint32_t a)
{
    typedef typename Lanes<P>::B Bv;
    typedef typename Lanes<P>::W W;
    Bv db, sb;
    std::memcpy(&db, dp, sizeof db);
    std::memcpy(&sb, sp, sizeof sb);
    const W d = __builtin_convertvector(db, W);
    const W s = __builtin_convertvector(sb, W);
    W w = W{} + uint16_t(a);
    if constexpr (SA) w = div255<P>(w * alphaOf<P>(s));
    const W r = combine<P, K>(d, s, w);
    typedef typename Lanes<P>::U U;
    Bv out = __builtin_convertvector(r, Bv);
    // The destination alpha is kept.
    const U o = ((U)out & 0x00FFFFFFu) | ((U)db & 0xFF000000u);
    std::memcpy(dp, &o, sizeof o);
}

template <int P, Kind K, bool SA>
[[gnu::always_inline]] inline void rowBody(psBGRA d, const sBGRA* s, int32_t n, uint32_t a, fptrPixelPut4core tail)
{
    a &= 255;
    int32_t i = 0;
    for (; i + P <= n; i += P)
        step<P, K, SA>(reinterpret_cast<uint8_t*>(d + i), reinterpret_cast<const uint8_t*>(s + i), a);
    for (; i < n; ++i) tail(d + i, s[i].all, a);
}

template <int P, Kind K, bool SA>
[[gnu::always_inline]] inline void fillBody(psBGRA d, uint32_t col, int32_t n, uint32_t a, fptrPixelPut4core tail)
{
    sBGRA src[P];
    for (auto& p : src) p.all = col;
    a &= 255;
    int32_t i = 0;
    for (; i + P <= n; i += P)
        step<P, K, SA>(reinterpret_cast<uint8_t*>(d + i), reinterpret_cast<const uint8_t*>(src), a);
    for (; i < n; ++i) tail(d + i, col, a);
}

// The put each kernel stands for (also its tail for the last pixels).
template <Kind K>
constexpr fptrPixelPut4core plainPutOf()
{
    using namespace blendOps;
    constexpr fptrPixelPut4core puts[] = {
        stdPaint::putAlphaRGB, stdPaint::putMultiply, stdPaint::putAdd, stdPaint::putSubtract, putSubNeg,
        putScreen, putDifference, putExclusion, putDarken, putLighten, putLinearLight, putPinLight,
        putOverlay, putHardLight,
    };
    return puts[K];
}

template <Kind K, bool SA>
constexpr fptrPixelPut4core putOf()
{
    if constexpr (!SA) return plainPutOf<K>();
    if constexpr (K == kNormal) return Paper::pixelPutColor;
    if constexpr (K == kMultiply) return Paper::pixelPutMultiply;
    if constexpr (K == kAdd) return Paper::pixelPutAdd;
    if constexpr (K == kSub) return Paper::pixelPutSubtract;
    return blendOps::putWithSrcAlpha<plainPutOf<K>()>;
}

template <Kind K, bool SA>
void rowSSE2(psBGRA d, const sBGRA* s, int32_t n, uint32_t a)
{
    rowBody<2, K, SA>(d, s, n, a, putOf<K, SA>());
}

template <Kind K, bool SA>
void fillSSE2(psBGRA d, uint32_t col, int32_t n, uint32_t a)
{
    fillBody<2, K, SA>(d, col, n, a, putOf<K, SA>());
}

template <Kind K, bool SA>
[[gnu::target("avx2")]] void rowAVX2(psBGRA d, const sBGRA* s, int32_t n, uint32_t a)
{
    rowBody<4, K, SA>(d, s, n, a, putOf<K, SA>());
}

template <Kind K, bool SA>
[[gnu::target("avx2")]] void fillAVX2(psBGRA d, uint32_t col, int32_t n, uint32_t a)
{
    fillBody<4, K, SA>(d, col, n, a, putOf<K, SA>());
}

struct Entry {
    SRowPutForms sse2;
    SRowPutForms avx2;
};

template <Kind K, bool SA>
constexpr Entry entryOf()
{
    return Entry{{putOf<K, SA>(), rowSSE2<K, SA>, fillSSE2<K, SA>}, {putOf<K, SA>(), rowAVX2<K, SA>, fillAVX2<K, SA>}};
}

template <Kind K>
constexpr std::array<Entry, 2> entriesOf()
{
    return {entryOf<K, false>(), entryOf<K, true>()};
}

template <Kind... K>
constexpr auto allEntries()
{
    std::array<Entry, 2 * sizeof...(K)> all{};
    size_t i = 0;
    for (const auto& pair : {entriesOf<K>()...})
        for (const Entry& e : pair) all[i++] = e;
    return all;
}

const auto kEntries = allEntries<kNormal, kMultiply, kAdd, kSub, kSubNeg, kScreen, kDifference, kExclusion, kDarken,
                                 kLighten, kLinearLight, kPinLight, kOverlay, kHardLight>();

}  // namespace

SRowPutForms simdFormsOf(fptrPixelPut4core put, int level)
{
    if (level >= rowPut::kSimdSSE2)
        for (const Entry& e : kEntries)
            if (e.sse2.put == put) return level >= rowPut::kSimdAVX2 ? e.avx2 : e.sse2;
    return SRowPutForms{nullptr, nullptr, nullptr};
}

bool cpuHasAVX2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace rowPutSimd
