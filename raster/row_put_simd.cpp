#include "raster/row_put_simd.h"

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include "raster/blend_ops.h"
#include "raster/paper_pixel.h"

// The kernels work on 16-bit lanes, one per byte of a pixel. Every product
// of two bytes fits 16 bits, and for 0 <= t <= 65025
//   floor(t / 255) = (t * 32897) >> 23 = mulhi(t, 32897) >> 7,
// so the lanes give exactly the puts' 32-bit arithmetic. The weight lanes of
// the alpha bytes are 0, which leaves the destination alpha as every put
// leaves it. One body (raster/row_put_simd_body.h) is compiled three times:
// 4 pixels a step with SSE2 (the x86-64 baseline), 8 inside a region built
// for AVX2 and 16 inside one built for AVX-512, the best the processor has
// chosen at run time.
//
// Soft light, burn, dodge and vivid light take B(d, s) from a 256 x 256
// table per mode, filled once from the mode's own put. Hue, saturation,
// colour and luminosity run the integer steps of blendOps::setLumSat in float
// lanes: every intermediate value is an integer below 2^24 and each division
// a correctly rounded quotient truncated, which is the integer quotient.

namespace rowPutSimd {

namespace {

// The puts with kernels. From kScreen on, a kind is a per-channel blend
// B(d, s) put with the normal put: d moves towards B by w / 255. From
// kSoftLight on, B is computed for a stretch of the row first.
enum Kind {
    kNormal, kMultiply, kAdd, kSub, kSubNeg,
    kScreen, kDifference, kExclusion, kDarken, kLighten, kLinearLight, kPinLight, kOverlay, kHardLight,
    kSoftLight, kBurn, kDodge, kVividLight,
    kHue, kSaturation, kColor, kLuminosity,
    kKindCount
};

// The put each kernel stands for (also its tail for the last pixels).
template <Kind K>
constexpr fptrPixelPut4core plainPutOf()
{
    using namespace blendOps;
    constexpr fptrPixelPut4core puts[] = {
        stdPaint::putAlphaRGB, stdPaint::putMultiply, stdPaint::putAdd, stdPaint::putSubtract, putSubNeg,
        putScreen, putDifference, putExclusion, putDarken, putLighten, putLinearLight, putPinLight,
        putOverlay, putHardLight,
        putSoftLight, putBurn, putDodge, putVividLight,
        putHue, putSaturation, putColor, putLuminosity,
    };
    static_assert(std::size(puts) == kKindCount);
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

// [d << 8 | s] = B(d, s) of the table kinds: the mode's put at full weight
// on a grey pixel d with a grey colour s.
const uint8_t* channelTable(Kind k)
{
    constexpr int kFirst = kSoftLight, kCount = kVividLight - kSoftLight + 1;
    typedef std::array<std::array<uint8_t, 65536>, kCount> Tables;
    static const Tables* tables = [] {
        static Tables t;
        const fptrPixelPut4core puts[kCount] = {plainPutOf<kSoftLight>(), plainPutOf<kBurn>(),
                                                plainPutOf<kDodge>(), plainPutOf<kVividLight>()};
        for (int i = 0; i < kCount; ++i)
            for (uint32_t d = 0; d < 256; ++d)
                for (uint32_t s = 0; s < 256; ++s) {
                    sBGRA p;
                    p.all = 0xFF000000u | d * 0x010101u;
                    puts[i](&p, 0xFF000000u | s * 0x010101u, 255);
                    t[i][d << 8 | s] = p.B;
                }
        return &t;
    }();
    return (*tables)[k - kFirst].data();
}

}  // namespace

namespace sse2 {
namespace {
#include "raster/row_put_simd_ops.h"
#include "raster/row_put_simd_body.h"
}  // namespace
}  // namespace sse2

// Everything defined from here to the end of the region is built for AVX2.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
namespace {
#define ROW_PUT_AVX2
#include "raster/row_put_simd_ops.h"
#undef ROW_PUT_AVX2
#include "raster/row_put_simd_body.h"
}  // namespace
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// And from here to the end of this region for AVX-512 (F, BW and DQ).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512dq"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq")
#endif
namespace avx512 {
namespace {
#define ROW_PUT_AVX512
#include "raster/row_put_simd_ops.h"
#undef ROW_PUT_AVX512
#include "raster/row_put_simd_body.h"
}  // namespace
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {

struct Entry {
    SRowPutForms sse2;
    SRowPutForms avx2;
    SRowPutForms avx512;
};

template <Kind K, bool SA>
constexpr Entry entryOf()
{
    return Entry{{putOf<K, SA>(), sse2::row<K, SA>, sse2::fill<K, SA>, sse2::rect<K, SA>},
                 {putOf<K, SA>(), avx2::row<K, SA>, avx2::fill<K, SA>, avx2::rect<K, SA>},
                 {putOf<K, SA>(), avx512::row<K, SA>, avx512::fill<K, SA>, avx512::rect<K, SA>}};
}

template <int... K>
constexpr auto allEntries(std::integer_sequence<int, K...>)
{
    return std::array<Entry, 2 * sizeof...(K)>{entryOf<Kind(K), false>()..., entryOf<Kind(K), true>()...};
}

const auto kEntries = allEntries(std::make_integer_sequence<int, kKindCount>());

}  // namespace

SRowPutForms simdFormsOf(fptrPixelPut4core put, int level)
{
    if (level >= rowPut::kSimdSSE2)
        for (const Entry& e : kEntries)
            if (e.sse2.put == put)
                return level >= rowPut::kSimdAVX512 ? e.avx512 : (level >= rowPut::kSimdAVX2 ? e.avx2 : e.sse2);
    return SRowPutForms{};
}

bool cpuHasAVX2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

bool cpuHasAVX512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq");
}

}  // namespace rowPutSimd
