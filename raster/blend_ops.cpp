/*
 * Provides the per-pixel blend modes for 32-bit BGRA pixels and the table of row writers built
 * from them. The put routines compute a blended colour, channel by channel or by luma and
 * saturation, and pass it with the source alpha to the normal alpha put, so the weight fades
 * between the old pixel and the blend. The mix routines compose alpha themselves: they write the
 * resulting alpha first, then each colour channel weighted by both alphas. blendForms wraps every
 * routine with formsT, and the put group appears a second time wrapped with putWithSrcAlpha.
 */
#include "raster/blend_ops.h"

#include <iterator>

#include "raster/row_put.h"

#include "raster/color_h.h"
#include <algorithm>
#include <array>
#include <cstdlib>

#include "raster/paper_pixel.h"

namespace blendOps {

using stdPaint::mulDiv255;

namespace {

inline uint32_t clampByte(int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline int chB(uint32_t c) { return static_cast<int>(c & 255); }
inline int chG(uint32_t c) { return static_cast<int>((c >> 8) & 255); }
inline int chR(uint32_t c) { return static_cast<int>((c >> 16) & 255); }

inline uint32_t packRGB(int r, int g, int b)
{
    return (clampByte(r) << 16) | (clampByte(g) << 8) | clampByte(b);
}

// The three weights sum to 65536, so a grey (v, v, v) maps exactly to v.
inline int luma3(int r, int g, int b) { return (r * 19595 + g * 38469 + b * 7472) >> 16; }

inline int mdiv(int a, int b) { return static_cast<int>(mulDiv255(static_cast<uint32_t>(a), static_cast<uint32_t>(b))); }

// 16.16 helpers of the soft-light curve: a product with a 64-bit signed
// intermediate, and the rounded square root.
constexpr int32_t fixMul(int64_t a, int64_t b) { return static_cast<int32_t>((a * b) >> 16); }
constexpr int32_t fixSqrt(int64_t v)
{
    // round(sqrt(v / 65536) * 65536) = the integer nearest to sqrt(v * 65536).
    const int64_t x = v * 65536;
    int64_t n = 0;
    // This is a bit-by-bit integer square root from 2^20 down, leaving n as the floor of sqrt(x);
    // for v up to 65536, x is at most 2^32, so the bits suffice.
    for (int64_t bit = int64_t(1) << 20; bit; bit >>= 1)
        if ((n + bit) * (n + bit) <= x) n += bit;
    // x > n * n + n is the integer form of sqrt(x) > n + 0.5, which rounds to the nearest root.
    return static_cast<int32_t>(x - n * n > n ? n + 1 : n);
}

// g(d) of soft light on the byte scale.
constexpr std::array<int, 256> buildSoftLightG()
{
    std::array<int, 256> t{};
    for (int d = 0; d < 256; ++d) {
        // x is d / 255 in 16.16. Below 16385 (just past 0.25) it takes the polynomial ((16x - 12)x
        // + 4)x, above it the square root.
        const int32_t x = (d << 16) / 255;
        int32_t g;
        if (x < 16385) {
            const int32_t p = fixMul(16 * int64_t(x) - (int64_t(12) << 16), x) + (4 << 16);
            g = fixMul(p, x);
        } else {
            g = fixSqrt(x);
        }
        // The result is scaled back to bytes by truncation, and the whole table is built at
        // compile time.
        t[d] = static_cast<int>((int64_t(g) * 255) >> 16);
    }
    return t;
}
constexpr std::array<int, 256> kSoftLightG = buildSoftLightG();

// Per-channel blend functions B(d, s).
inline int bScreen(int d, int s) { return d + s - mdiv(d, s); }
inline int bDifference(int d, int s) { return std::abs(d - s); }
inline int bExclusion(int d, int s) { return s + d - 2 * mdiv(d, s); }
inline int bDarken(int d, int s) { return std::min(d, s); }
inline int bLighten(int d, int s) { return std::max(d, s); }
inline int bBurn(int d, int s)
{
    // When s = 0 the result is 255 only for d = 255 and 0 otherwise, so the division never sees
    // zero.
    if (s == 0) return d == 255 ? 255 : 0;
    return 255 - std::min(255, (255 - d) * 255 / s);
}
inline int bDodge(int d, int s)
{
    // When s = 255 any non-zero d gives 255, so the divisor 255 - s is never zero.
    if (s == 255) return d > 0 ? 255 : 0;
    return std::min(255, d * 255 / (255 - s));
}
inline int bOverlay(int d, int s)
{
    // Example: d = 200 and s = 100 give (65025 - 2 * 55 * 155) / 255 = 188.
    return d >= 128 ? (65025 - 2 * (255 - d) * (255 - s)) / 255 : 2 * d * s / 255;
}
inline int bHardLight(int d, int s)
{
    return s >= 128 ? (65025 - 2 * (255 - s) * (255 - d)) / 255 : 2 * s * d / 255;
}
inline int bSoftLight(int d, int s)
{
    // The dark half subtracts mdiv(d, 255 - d), a byte form of d(1 - d); the light half moves d
    // toward the table value kSoftLightG[d].
    if (s < 128) return (255 * d - (255 - 2 * s) * mdiv(d, 255 - d)) / 255;
    return (255 * d + (kSoftLightG[d] - d) * (2 * s - 255)) / 255;
}
inline int bVividLight(int d, int s)
{
    // The dodge or burn quotient is halved. s = 255 gives 255 and s = 0 gives 0, avoiding the zero
    // divisors.
    if (s > 127) return s == 255 ? 255 : std::min(255, (d * 255 / (255 - s)) >> 1);
    if (s > 0) return 255 - std::min(255, ((255 - d) * 255 / s) >> 1);
    return 0;
}
// The result can leave 0..255 either way, and packRGB clamps it. Example: d = 10 and s = 50 give
// -146, stored as 0.
inline int bLinearLight(int d, int s) { return d + 2 * s - 256; }
inline int bPinLight(int d, int s) { return std::min(2 * s, std::max(d, 2 * s - 255)); }

// Computes B for the three channels into a colour carrying the source alpha
// and puts it with the normal put.
template <int (*B)(int, int)>
inline void putChannels(psBGRA p, uint32_t c, uint32_t w)
{
    // Only the low byte of w is tested; a zero weight returns before any work.
    if ((w & 255) == 0) return;
    const uint32_t t = (c & 0xFF000000u) | packRGB(B(p->R, chR(c)), B(p->G, chG(c)), B(p->B, chB(c)));
    stdPaint::putAlphaRGB(p, t, w);
}

inline void putWhole(psBGRA p, uint32_t c, uint32_t w, uint32_t t)
{
    stdPaint::putAlphaRGB(p, (c & 0xFF000000u) | (t & 0x00FFFFFFu), w);
}

}  // namespace

int saturationOf(uint32_t c)
{
    const int r = chR(c), g = chG(c), b = chB(c);
    return std::max({r, g, b}) - std::min({r, g, b});
}

int lumaOf(uint32_t c) { return int(colorH::lumaOf(c)); }

// Scales the chroma to S while keeping the channel order, then moves the luma to L. It adds the
// difference when that stays under 255, and scales down when L is lower. When the top would pass
// 255, it pulls each channel toward 255 in proportion to its distance below mx.
uint32_t setLumSat(uint32_t c, int S, int L)
{
    const int R = chR(c), G = chG(c), B = chB(c);
    const int mn = std::min({R, G, B});
    const int mx = std::max({R, G, B});
    const int chroma = mx - mn;
    const uint32_t alpha = c & 0xFF000000u;
    // Greys and zero saturation collapse to (L, L, L), keeping the colour's alpha.
    if (S == 0 || chroma == 0) return alpha | packRGB(L, L, L);

    const int r = (R - mn) * S / chroma;
    const int g = (G - mn) * S / chroma;
    const int b = (B - mn) * S / chroma;
    const int l = luma3(r, g, b);
    const int delta = L - l;
    if (mx + delta > 255) {
        // mx is the input colour's largest channel, not S: kept as the replays expect.
        const int r2 = mx - r, g2 = mx - g, b2 = mx - b;
        // max(1, ...) keeps the divisor non-zero.
        const int m = std::max(1, luma3(r2, g2, b2));
        return alpha | packRGB(255 - r2 * (255 - L) / m, 255 - g2 * (255 - L) / m, 255 - b2 * (255 - L) / m);
    }
    // delta < 0 means l > L, so l is positive for any non-negative L.
    if (delta < 0) return alpha | packRGB(r * L / l, g * L / l, b * L / l);
    return alpha | packRGB(r + delta, g + delta, b + delta);
}

// Subtracts each channel's complement, scaled by the weight, from the destination and floors the
// result at 0. Alpha is untouched, and a zero weight subtracts nothing.
void putSubNeg(psBGRA p, uint32_t c, uint32_t w)
{
    w &= 255;
    auto sub = [w](uint8_t& d, uint32_t s) {
        const uint32_t v = ((255 - s) * w * 32897u) >> 23;
        d = static_cast<uint8_t>(d > v ? d - v : 0);
    };
    sub(p->B, c & 255);
    sub(p->G, (c >> 8) & 255);
    sub(p->R, (c >> 16) & 255);
}

void putScreen(psBGRA p, uint32_t c, uint32_t w) { putChannels<bScreen>(p, c, w); }
void putOverlay(psBGRA p, uint32_t c, uint32_t w) { putChannels<bOverlay>(p, c, w); }
void putHardLight(psBGRA p, uint32_t c, uint32_t w) { putChannels<bHardLight>(p, c, w); }
void putSoftLight(psBGRA p, uint32_t c, uint32_t w) { putChannels<bSoftLight>(p, c, w); }
void putDifference(psBGRA p, uint32_t c, uint32_t w) { putChannels<bDifference>(p, c, w); }
void putExclusion(psBGRA p, uint32_t c, uint32_t w) { putChannels<bExclusion>(p, c, w); }
void putDarken(psBGRA p, uint32_t c, uint32_t w) { putChannels<bDarken>(p, c, w); }
void putLighten(psBGRA p, uint32_t c, uint32_t w) { putChannels<bLighten>(p, c, w); }
void putBurn(psBGRA p, uint32_t c, uint32_t w) { putChannels<bBurn>(p, c, w); }
void putDodge(psBGRA p, uint32_t c, uint32_t w) { putChannels<bDodge>(p, c, w); }
void putLinearLight(psBGRA p, uint32_t c, uint32_t w) { putChannels<bLinearLight>(p, c, w); }
void putVividLight(psBGRA p, uint32_t c, uint32_t w) { putChannels<bVividLight>(p, c, w); }
void putPinLight(psBGRA p, uint32_t c, uint32_t w) { putChannels<bPinLight>(p, c, w); }

// In the hue group, setLumSat keeps the hue of its first argument. putHue takes the source hue
// with the destination's saturation and luma; putSaturation only takes the source saturation;
// putColor takes the source hue and saturation; putLuminosity only takes the source luma.
void putHue(psBGRA p, uint32_t c, uint32_t w)
{
    if ((w & 255) == 0) return;
    putWhole(p, c, w, setLumSat(c, saturationOf(p->all), lumaOf(p->all)));
}

void putSaturation(psBGRA p, uint32_t c, uint32_t w)
{
    if ((w & 255) == 0) return;
    putWhole(p, c, w, setLumSat(p->all, saturationOf(c), lumaOf(p->all)));
}

void putColor(psBGRA p, uint32_t c, uint32_t w)
{
    if ((w & 255) == 0) return;
    putWhole(p, c, w, setLumSat(c, saturationOf(c), lumaOf(p->all)));
}

void putLuminosity(psBGRA p, uint32_t c, uint32_t w)
{
    if ((w & 255) == 0) return;
    putWhole(p, c, w, setLumSat(p->all, saturationOf(p->all), lumaOf(c)));
}

// ---- mix routines ----

namespace {

struct MixAlpha {
    int sa;  // source alpha times opacity
    int da;  // destination alpha
    int x;   // da * sa / 255
    int ra;  // resulting alpha
};

// The common first steps: computes and writes the resulting alpha.
inline MixAlpha mixAlpha(psBGRA p, uint32_t s, uint32_t op)
{
    MixAlpha m;
    // ra = sa + da - sa * da / 255 is the union of the two coverages. Example: sa = 255 and da = 0
    // give x = 0 and ra = 255. Alpha is written before the channels, so a zero ra leaves the
    // colour as it was.
    m.sa = static_cast<int>(mulDiv255(s >> 24, op & 255));
    m.da = p->A;
    m.x = mdiv(m.da, m.sa);
    m.ra = m.sa + m.da - m.x;
    p->A = static_cast<uint8_t>(m.ra);
    return m;
}

template <class F>
inline void mixChannels(psBGRA p, uint32_t s, F f)
{
    p->B = static_cast<uint8_t>(clampByte(f(static_cast<int>(p->B), chB(s))));
    p->G = static_cast<uint8_t>(clampByte(f(static_cast<int>(p->G), chG(s))));
    p->R = static_cast<uint8_t>(clampByte(f(static_cast<int>(p->R), chR(s))));
}

}  // namespace

// Folds the opacity into the source alpha and uses the paper's over operator.
void mixNormal(psBGRA p, uint32_t s, uint32_t op) { Paper::pixelPutOver(p, s, stdPaint::mul255(op, s >> 24)); }

void mixMultiply(psBGRA p, uint32_t s, uint32_t op)
{
    const MixAlpha m = mixAlpha(p, s, op);
    if (m.ra == 0) return;
    // Expanded, this is d(da - x) + c(sa - x) + dc·x, all over ra: the destination where only it
    // covers, the source where only it covers, and their product where both do.
    mixChannels(p, s, [&m](int d, int c) { return (d * m.da + c * m.sa - (d + c - mdiv(d, c)) * m.x) / m.ra; });
}

void mixScreen(psBGRA p, uint32_t s, uint32_t op)
{
    const MixAlpha m = mixAlpha(p, s, op);
    if (m.ra == 0) return;
    // Expanded, this is d(da - x) + c(sa - x) + (d + c - dc)·x over ra, so the screen result
    // applies only in the overlap.
    mixChannels(p, s, [&m](int d, int c) { return (d * m.da + c * m.sa - mdiv(d, c) * m.x) / m.ra; });
}

void mixAddSub(psBGRA p, uint32_t s, uint32_t op)
{
    const int sa = stdPaint::mul255(s >> 24, op);
    const int da = p->A;
    int ra = da + sa - stdPaint::mul255(da, sa);
    // When both alphas are non-zero the result is fully opaque. The channels are then an
    // alpha-weighted sum over 255, which can pass 255 and is clamped.
    if (ra > 0 && da >= 1 && sa >= 1) ra = 255;
    p->A = static_cast<uint8_t>(ra);
    if (ra == 0) return;
    mixChannels(p, s, [=](int d, int c) { return (c * sa + d * da) / ra; });
}

void mixDifference(psBGRA p, uint32_t s, uint32_t op)
{
    const MixAlpha m = mixAlpha(p, s, op);
    if (m.ra == 0) return;
    mixChannels(p, s, [&m](int d, int c) {
        const int dp = d * m.da;
        // Works in 255-scaled units, where dp is d times da. The source covers sa of the result
        // with |255c - dp|, and the rest, 255 - sa, keeps the destination.
        return (std::abs(255 * c - dp) * m.sa + (255 - m.sa) * dp) / (255 * m.ra);
    });
}

void mixDarken(psBGRA p, uint32_t s, uint32_t op)
{
    const MixAlpha m = mixAlpha(p, s, op);
    if (m.ra == 0) return;
    // The destination is taken over white, so where it is transparent, the source colour alone
    // wins the minimum.
    mixChannels(p, s, [&m](int d, int c) {
        const int dw = d * m.da + 255 * (255 - m.da);  // the destination over white
        return (std::min(dw, 255 * c) * m.sa + (255 - m.sa) * dw) / (255 * m.ra);
    });
}

void mixLighten(psBGRA p, uint32_t s, uint32_t op)
{
    const MixAlpha m = mixAlpha(p, s, op);
    if (m.ra == 0) return;
    mixChannels(p, s, [&m](int d, int c) {
        const int dp = d * m.da;
        return (std::max(dp, 255 * c) * m.sa + (255 - m.sa) * dp) / (255 * m.ra);
    });
}

// mixDarken is not listed: at zero source weight it writes back the destination taken over white,
// which differs from d unless da is 255.
bool transparentLeavesAlone(fptrPixelPut4core put)
{
    // Each takes the source alpha times the opacity as its weight, and at 0
    // writes back the destination's own alpha and colour.
    return put == mixNormal || put == mixMultiply || put == mixScreen || put == mixAddSub || put == mixDifference ||
           put == mixLighten;
}

}  // namespace blendOps

namespace rowPut::detail {
using namespace blendOps;
// Holds three groups in a fixed order: the 18 put routines, the same 18 each wrapped by
// putWithSrcAlpha, then the 7 mix routines, 43 forms in all.
extern const SRowPutForms blendForms[] = {
    formsT<putSubNeg>(),     formsT<putScreen>(),       formsT<putOverlay>(),      formsT<putHardLight>(),
    formsT<putSoftLight>(),  formsT<putDifference>(),   formsT<putExclusion>(),    formsT<putDarken>(),
    formsT<putLighten>(),    formsT<putBurn>(),         formsT<putDodge>(),        formsT<putHue>(),
    formsT<putSaturation>(), formsT<putColor>(),        formsT<putLuminosity>(),   formsT<putLinearLight>(),
    formsT<putVividLight>(), formsT<putPinLight>(),

    formsT<putWithSrcAlpha<putSubNeg>>(),      formsT<putWithSrcAlpha<putScreen>>(),
    formsT<putWithSrcAlpha<putOverlay>>(),     formsT<putWithSrcAlpha<putHardLight>>(),
    formsT<putWithSrcAlpha<putSoftLight>>(),   formsT<putWithSrcAlpha<putDifference>>(),
    formsT<putWithSrcAlpha<putExclusion>>(),   formsT<putWithSrcAlpha<putDarken>>(),
    formsT<putWithSrcAlpha<putLighten>>(),     formsT<putWithSrcAlpha<putBurn>>(),
    formsT<putWithSrcAlpha<putDodge>>(),       formsT<putWithSrcAlpha<putHue>>(),
    formsT<putWithSrcAlpha<putSaturation>>(),  formsT<putWithSrcAlpha<putColor>>(),
    formsT<putWithSrcAlpha<putLuminosity>>(),  formsT<putWithSrcAlpha<putLinearLight>>(),
    formsT<putWithSrcAlpha<putVividLight>>(),  formsT<putWithSrcAlpha<putPinLight>>(),

    formsT<mixNormal>(),     formsT<mixMultiply>(),     formsT<mixScreen>(),       formsT<mixAddSub>(),
    formsT<mixDifference>(), formsT<mixDarken>(),       formsT<mixLighten>(),
};
// The count is taken from the array, so it follows any edit to the list.
extern const int blendFormsCount = int(std::size(blendForms));
}  // namespace rowPut::detail
