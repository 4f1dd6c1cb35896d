/*
 * Converts colours between byte triples and 16.16 fixed-point HLS, HSV and CMYK, and repacks pixel
 * rows between 3-byte and 4-byte layouts. Hue is in degrees times 65536 (0 .. 360 << 16);
 * lightness, saturation, value and CMYK parts are in 0 .. 255 << 16. Each HLS direction is one
 * template with two scalings: a quick multiply-and-shift and an exact division by 255, which can
 * differ by one in the last bit (byte 128 gives 32897 against 32896). The BGRA helpers reorder to
 * R, G, B and always use the exact forms.
 */
#include "raster/color_h.h"

#include <cstring>

#include "raster/ex_utils.h"

namespace colorH {

namespace {

constexpr int64_t kDeg60 = 60 << 16;
constexpr int64_t kDeg120 = 0x780000;
constexpr int64_t kDeg180 = 180 << 16;
constexpr int64_t kDeg240 = 0xF00000;
constexpr int64_t kDeg360 = 0x1680000;

// Components outside their ranges (hostile palette files) give clamped
// bytes instead of wrapped ones.
uint8_t clampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Byte to 16.16 fraction of 255, and 0 .. 255 << 16 to 16.16 fraction.
int32_t quickByte(int32_t v) { return (v * 32897) >> 7; }
int32_t exactByte(int32_t v) { return (v << 16) / 255; }
// 32897 / 2^23 lies just above 1 / 255, so quickFix approximates exactFix without a division.
int64_t quickFix(int64_t x) { return (x * 32897) >> 23; }
int64_t exactFix(int64_t x) { return x / 255; }

// fixDiv for the quotients of the conversion below, in integers: the same
// half-to-even rounding, since with |b| <= 2^18 no quotient lies close
// enough to a half for the long-double form to round differently.
int32_t hlsDiv(int32_t a, int32_t b)
{
    // Example: hlsDiv(2, 3) is 131072 / 3 = 43690 remainder 2; twice the remainder exceeds 3, so
    // 43691. hlsDiv(1, 2) is exactly 32768.
    int64_t n = int64_t(a) * 65536, d = b;
    // With a positive divisor the remainder takes the sign of n, so rounding moves the truncated
    // quotient away from zero on the quotient's own side.
    if (d < 0) n = -n, d = -d;
    int64_t q = n / d;
    const int64_t r2 = 2 * (n % d < 0 ? -(n % d) : n % d);
    if (r2 > d || (r2 == d && (q & 1))) q += n < 0 ? -1 : 1;
    return int32_t(q);
}

template <int32_t (*scale)(int32_t)>
void rgbToHlsWith(const uint8_t* rgb, int32_t* hls)
{
    const int32_t r = rgb[0], g = rgb[1], b = rgb[2];
    int32_t mx = r, mn = r;
    if (g > mx) mx = g;
    if (b > mx) mx = b;
    if (g < mn) mn = g;
    if (b < mn) mn = b;
    // Grey: hue and saturation 0, lightness the byte itself shifted into 0 .. 255 << 16.
    if (mx == mn) {
        hls[0] = 0;
        hls[1] = mx << 16;
        hls[2] = 0;
        return;
    }
    const int32_t M = scale(mx), m = scale(mn);
    const int32_t sum = M + m, diff = M - m;
    const int32_t l = sum / 2;  // sum is positive: the same as sum >> 1
    // 0x20000 is 2.0, so above half lightness the divisor is 2 - (M + m).
    const int32_t s = l <= 0x8000 ? hlsDiv(diff, sum) : hlsDiv(diff, 0x20000 - sum);
    int32_t h;
    // Hue in sixths of a turn: 0x20000 and 0x40000 are sectors 2 and 4; times 60 gives degrees,
    // and a negative hue (red highest, blue above green) gains a full turn.
    if (r == mx)
        h = hlsDiv(scale(g) - scale(b), diff);
    else if (g == mx)
        h = hlsDiv(scale(b) - scale(r), diff) + 0x20000;
    else
        h = hlsDiv(scale(r) - scale(g), diff) + 0x40000;
    h *= 60;
    if (h < 0) h += static_cast<int32_t>(kDeg360);
    hls[0] = h;
    // Pure red (255, 0, 0): M 65536, m 0, l 32768, s 65536, h 0, so H 0, L 127.5 << 16, S 255 <<
    // 16.
    hls[1] = l * 255;
    hls[2] = s * 255;
}

// Brings a hue into 0 .. 360 degrees as repeated steps of 360 would: a hue
// above 360 loses whole turns until it is at most 360, so 360 stays 360.
int64_t wrapHue(int64_t hue)
{
    // Example: 720 degrees drops one turn to 360; -120 degrees gains one turn to 240.
    if (hue > kDeg360) hue -= ((hue - 1) / kDeg360) * kDeg360;
    if (hue < 0) hue += ((-hue + kDeg360 - 1) / kDeg360) * kDeg360;
    return hue;
}

uint8_t hueValue(int64_t lo, int64_t hi, int64_t hue)
{
    hue = wrapHue(hue);
    int64_t v;
    // The value ramps up over 0 .. 60 degrees, holds hi to 180, ramps down to 240 and holds lo;
    // the 16.16 fraction is then scaled to a byte.
    if (hue < kDeg60)
        v = lo + (((hi - lo) * hue) >> 16) / 60;
    else if (hue < kDeg180)
        v = hi;
    else if (hue < kDeg240)
        v = lo + (((hi - lo) * (kDeg240 - hue)) >> 16) / 60;
    else
        v = lo;
    return clampByte((v * 255) >> 16);
}

template <int64_t (*scale)(int64_t)>
void hlsToRgbWith(const int32_t* hls, uint8_t* rgb)
{
    const int64_t H = hls[0], L = hls[1], S = hls[2];
    if (S == 0) {
        rgb[0] = rgb[1] = rgb[2] = clampByte(L >> 16);
        return;
    }
    const int64_t l = scale(L), s = scale(S);
    // The three channels sample hueValue 120 degrees apart from unwrapped hues; hueValue wraps
    // them.
    const int64_t m2 = l <= 0x8000 ? (l * (s + 0x10000)) >> 16 : l + s - ((l * s) >> 16);
    const int64_t m1 = 2 * l - m2;
    rgb[0] = hueValue(m1, m2, H + kDeg120);
    rgb[1] = hueValue(m1, m2, H);
    rgb[2] = hueValue(m1, m2, H - kDeg120);
}

}  // namespace

uint8_t* bgrToRgb(const uint8_t* src, uint8_t* dst)
{
    // All three bytes are read before any is written, so src and dst may be the same triple.
    const uint8_t a = src[0], b = src[1], c = src[2];
    dst[0] = c;
    dst[1] = b;
    dst[2] = a;
    return dst;
}

uint8_t* rgbToBgr(const uint8_t* src, uint8_t* dst) { return bgrToRgb(src, dst); }

void bgr24ToBgra32Row(void* dst, const void* src, int32_t n)
{
    auto* d = static_cast<uint8_t*>(dst);
    const auto* s = static_cast<const uint8_t*>(src);
    // The fourth byte of each destination pixel is never written.
    for (int32_t i = 0; i < n; ++i, d += 4, s += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}

void bgra32ToBgr24Row(void* dst, const void* src, int32_t n)
{
    auto* d = static_cast<uint8_t*>(dst);
    const auto* s = static_cast<const uint8_t*>(src);
    for (int32_t i = 0; i < n; ++i, d += 3, s += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}

int32_t colorDistance2(sBGRA a, sBGRA b)
{
    const int32_t db = int32_t(a.B) - b.B, dg = int32_t(a.G) - b.G, dr = int32_t(a.R) - b.R;
    // Only B, G and R count; the largest result, 3 * 255 * 255 = 195075, fits easily.
    return db * db + dg * dg + dr * dr;
}

void rgbToHls(const uint8_t* rgb, int32_t* hls) { rgbToHlsWith<quickByte>(rgb, hls); }

void rgbToHlsExact(const uint8_t* rgb, int32_t* hls) { rgbToHlsWith<exactByte>(rgb, hls); }

void hlsToRgb(const int32_t* hls, uint8_t* rgb) { hlsToRgbWith<quickFix>(hls, rgb); }

void hlsToRgbExact(const int32_t* hls, uint8_t* rgb) { hlsToRgbWith<exactFix>(hls, rgb); }

void bgraToHls(sBGRA pixel, int32_t* hls)
{
    const uint8_t rgb[3] = {pixel.R, pixel.G, pixel.B};
    rgbToHlsExact(rgb, hls);
}

void hlsToBgra(const int32_t* hls, sBGRA& pixel)
{
    uint8_t rgb[3];
    hlsToRgbExact(hls, rgb);
    // Only R, G and B are written; the pixel's other bytes stay as they were.
    pixel.R = rgb[0];
    pixel.G = rgb[1];
    pixel.B = rgb[2];
}

void hsvToRgb(const int32_t* hsv, uint8_t* rgb)
{
    const int64_t S = hsv[1], V = hsv[2];
    if (S == 0) {
        rgb[0] = rgb[1] = rgb[2] = clampByte(V >> 16);
        return;
    }
    // Unlike wrapHue, % turns 360 degrees into 0, so sector stays in 0 .. 5.
    int64_t h = int64_t(hsv[0]) % kDeg360;
    if (h < 0) h += kDeg360;
    const int64_t sector = h / kDeg60;
    const int64_t f = (h % kDeg60) / 60;  // 16.16 fraction of the sector
    const int64_t fS = (f * S) >> 16;
    // V * (1 - x / 255) with x in 0 .. 255 << 16.
    auto scaled = [V](int64_t x) { return (((0xFF0000 - x) * V) >> 16) / 255; };
    // Example: hue 90 degrees, S = V = 255 << 16: sector 1, f 32768, fS 127.5 << 16, p 0, q 127.5
    // << 16, giving (127, 255, 0).
    const int64_t p = scaled(S);
    const int64_t q = scaled(fS);
    // t = V * (1 - (1 - f) * S / 255), so x = S - f * S.
    const int64_t t = scaled(S - fS);
    int64_t r, g, b;
    switch (sector) {
        case 0: r = V, g = t, b = p; break;
        case 1: r = q, g = V, b = p; break;
        case 2: r = p, g = V, b = t; break;
        case 3: r = p, g = q, b = V; break;
        case 4: r = t, g = p, b = V; break;
        default: r = V, g = p, b = q; break;
    }
    rgb[0] = clampByte(r >> 16);
    rgb[1] = clampByte(g >> 16);
    rgb[2] = clampByte(b >> 16);
}

void cmykToRgb(const int32_t* cmyk, uint8_t* rgb)
{
    // Components are limited to 0 .. 255 << 16 first (palette files are outside input).
    auto part = [cmyk](int i) { return exUtils::clamp(cmyk[i], 0, 0xFF0000); };
    // k is 1 - K / 255 as a 16.16 fraction, computed through exUtils::fixDiv.
    const int32_t k = exUtils::fixDiv(0xFF0000 - part(3), 0xFF0000);
    for (int i = 0; i < 3; ++i) {
        // Adding 0x8000 makes the >> 16 below round to nearest instead of down.
        int64_t v = int64_t(exUtils::fixMul(0xFF0000 - part(i), k)) + 0x8000;
        if (v > 0xFF0000) v = 0xFF0000;
        rgb[i] = clampByte(v >> 16);
    }
}

}  // namespace colorH
