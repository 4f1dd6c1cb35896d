// Levels and hue/saturation/lightness.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "filters/filter_loops.h"
#include "filters/filters4.h"
#include "raster/color_h.h"
#include "raster/draw_trunc.h"
#include "raster/ex_utils.h"

using exUtils::fixDiv;
using exUtils::fixMul;

namespace Filters4 {

namespace {
// Narrows an extended value to int32_t through drawTrunc::trunc32; each table and mapping below
// converts through it.
int32_t truncI(long double v) { return drawTrunc::trunc32(v); }
float single(long double v) { return static_cast<float>(v); }
}  // namespace

// Maps a byte 0 .. 255 to a 16.16 fraction with rounding, capped at 65536: 128 gives 128 * 65536 /
// 255 + 0.5 = 32896.5, so 32896, and 255 gives exactly 65536.
int32_t byteToFix(int32_t v) { return std::min(truncI(v * 65536.0L / 255 + 0.5L), 65536); }
// Middle tone in hundredths to 16.16: 100 gives 65536 (no bend), 1 gives 655 and 199 gives 130416.
int32_t gammaToFix(int32_t v) { return truncI(v * 655.36L + 0.5L); }
// Inverse of byteToFix with rounding and clamping: 32896 * 255 / 65536 = 128.0, so 128; values
// outside 0 .. 65536 saturate at 0 or 255.
int32_t fixToByte(int32_t v) { return std::clamp(truncI(v * 255.0L / 65536 + 0.5L), 0, 255); }

// Places x between the input ends as a fraction t, bends t by the middle tone, and returns it
// clamped to 0 .. 65536; inMin above inMax reverses the ramp.
int32_t levelsInput(int32_t x, int32_t inMin, int32_t gamma, int32_t inMax, bool linear)
{
    // Equal input ends (both at 0 or both at 255 in the dialog) would divide
    // by zero: they make a step at that level.
    if (inMax == inMin) return x >= inMin ? 65536 : 0;
    // t leaves 0 .. 65536 when x lies outside the input ends; the linear branch works on that
    // unclamped value and only the final clamp bounds it.
    int32_t t = fixDiv(x - inMin, inMax - inMin);
    if (linear) {
        // The middle point m is where t maps to one half: gamma 65536 gives m = 32768 (identity),
        // gamma 32768 (middle 50) gives m = 16384, so t = 16384 becomes 32768 and the image
        // brightens.
        const int32_t m = (gamma + 1) / 2;
        // Two straight segments: 0 .. m onto 0 .. 32768 and m .. 65536 onto 32768 .. 65536.
        if (m < t)
            t = fixDiv(fixMul(t - m, 32768), 65536 - m) + 32768;
        else
            t = fixDiv(fixMul(t, 32768), m);
    } else {
        // The curve takes inputs in 0 .. 1, so t is clamped first.
        const int32_t tc = std::clamp(t, 0, 65536);
        // Above 1 the curve is mirrored: the complement of t goes through gammaCurve with exponent
        // 2 - gamma and is complemented back; gamma stays at most 130416, so that exponent is at
        // least 656 / 65536.
        if (gamma <= 65536)
            t = truncI(static_cast<long double>(Filters::gammaCurve(single(tc / 65536.0L), single(gamma / 65536.0L))) *
                       65536);
        else
            t = 65536 - truncI(static_cast<long double>(Filters::gammaCurve(
                                   single((65536 - tc) / 65536.0L), single((131072 - gamma) / 65536.0L))) *
                               65536);
    }
    return std::clamp(t, 0, 65536);
}

int32_t levelsOutput(int32_t y, int32_t outMin, int32_t outMax)
{
    // Spreads the 0 .. 65536 result over outMin .. outMax; outMin above outMax inverts the
    // channel, and the clamp bounds the sum.
    return std::clamp(fixMul(y, outMax - outMin) + outMin, 0, 65536);
}

namespace {
// One channel's five settings, all in 16.16.
struct SLevelChannel {
    int32_t inMin, gamma, inMax, outMin, outMax;
};
// Input stage, then output stage, for one channel.
int32_t levelsMap(int32_t x, const SLevelChannel& c, bool linear)
{
    return levelsOutput(levelsInput(x, c.inMin, c.gamma, c.inMax, linear), c.outMin, c.outMax);
}
}  // namespace

// The record's bytes hold four channels each: input minimum at 0 .. 3, middle at 4 .. 7, input
// maximum at 8 .. 11, output minimum at 12 .. 15, output maximum at 16 .. 19, then a nonzero byte
// 20 for the straight-segment bend.
bool levels(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !FilterUtil4::checkFlt4Params(*p) || len != kFltObj6Len || !obj) return false;
    const uint8_t* b = static_cast<const uint8_t*>(obj);
    SLevelChannel ch[4];
    for (int k = 0; k < 4; ++k) {
        // Middle tones 0 and 200 or more leave the segments or the curve
        // undefined; the dialog's range is 1 .. 199.
        const int32_t middle = std::clamp<int32_t>(b[4 + k], 1, 199);
        ch[k] = {byteToFix(b[k]), gammaToFix(middle), byteToFix(b[8 + k]), byteToFix(b[12 + k]), byteToFix(b[16 + k])};
    }
    const bool linear = b[20] != 0;
    FilterUtil4::TLut t;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t x = byteToFix(i);
        sBGRA e;
        // Channels 1 .. 3 go to red, green and blue; channel 0 then maps the result of each
        // colour. Alpha is passed through unchanged.
        e.R = uint8_t(fixToByte(levelsMap(levelsMap(x, ch[1], linear), ch[0], linear)));
        e.G = uint8_t(fixToByte(levelsMap(levelsMap(x, ch[2], linear), ch[0], linear)));
        e.B = uint8_t(fixToByte(levelsMap(levelsMap(x, ch[3], linear), ch[0], linear)));
        e.A = uint8_t(i);
        t[size_t(i)] = e;
    }
    return FilterUtil4::applyChannelLUT(*p, t, true);
}

// ---- hue, saturation, lightness

void makeHueTable(int32_t* t, int32_t hue, bool monotone)
{
    // Entries are hue degrees in 16.16. Monotone sets every hue to the one given; otherwise each
    // hue is rotated and wrapped, and hue is already 0 .. 359, so hue + i stays below 720.
    for (int32_t i = 0; i < 360; ++i) t[i] = monotone ? hue << 16 : ((hue + i) % 360) << 16;
}

void makeSatTable(int32_t* t, int32_t sat, bool monotone)
{
    if (monotone) {
        // Monotone gives every pixel the same saturation, per cent to byte with rounding: 50 gives
        // (12750 + 50) / 100 = 128.
        const int32_t v = std::clamp((sat * 255 + 50) / 100, 0, 255) << 16;
        std::fill(t, t + 256, v);
        return;
    }
    const int32_t a = std::abs(sat);
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t e = i << 16;
        int32_t v = e;
        // Negative values scale saturation down (-50 halves it); positive ones divide by 255 - a *
        // 2.53, so 100 divides by 2 and multiplies by 255, and all but 0 saturate at the clamp.
        if (sat < 0)
            v = truncI(e - static_cast<long double>(e * a) / 100);
        else if (sat > 0)
            v = truncI(e / (255 - a * 253.0L / 100) * 255 + 0.5L);
        t[i] = std::clamp(v, 0, 255 << 16);
    }
}

void makeLightTableLinear(int32_t* t, int32_t light)
{
    // Per cent to byte: 50 gives v = 128. Positive lightness pulls towards 255 (i = 0 becomes 128,
    // 255 stays 255); negative pulls towards 0 (255 becomes 127).
    const int32_t v = (std::abs(light) * 255 + 50) / 100;
    for (int32_t i = 0; i < 256; ++i)
        t[i] = light == 0 ? i : std::clamp(i - (i * v + 127) / 255 + (light > 0 ? v : 0), 0, 255);
}

void makeLightTableCurve(int32_t* t, int32_t light)
{
    std::fill(t, t + 256, 0);
    // The tables below hold 256 entries only for lightness -127 .. 127.
    light = std::clamp(light, -127, 127);
    // Inputs 0 .. s1 map to output lightness 0 .. 128 through exponent 1/f, inputs above s1 to 128
    // .. 255 through exponent f; s1 + s2 = 255, so every entry is written. At 0, s1 = 128 and f =
    // 1, giving the identity; at -127, s2 = 0 and the upper loop is skipped.
    const int32_t s1 = 128 - light;
    // At the clamped extremes f is 1 - 127 * 0.007 = 0.111, so it stays positive and fi finite.
    const float f = single(1.0L - std::abs(light) * 0.007L);
    const float fi = single(1.0L / f);
    // The quotients are Singles; the powers are taken in extended precision.
    using ld = long double;
    for (int32_t i = 0; i <= s1; ++i)
        t[i] = truncI(std::pow(ld(single(ld(i) / s1)), ld(fi)) * 128 * 65536);
    const int32_t s2 = light + 127;
    for (int32_t j = 1; j <= s2; ++j)
        t[s1 + j] = truncI((std::pow(ld(single(ld(j) / s2)), ld(f)) * 127 + 128) * 65536);
}

namespace {

struct SHls {
    int32_t hue, sat, light;
    bool monotone;
};

const sFltObj4* hlsRecord(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !FilterUtil4::checkFlt4Params(*p) || len != kFltObj4Len || !obj) return nullptr;
    return static_cast<const sFltObj4*>(obj);
}

SHls hlsOf(const sFltObj4& r)
{
    // Hue is wrapped into 0 .. 359 for negative values too: -30 gives 330.
    return SHls{(r.data0.all % 360 + 360) % 360, r.data1.all, r.data2.all, r.data3.b0 != 0};
}

}  // namespace

bool hueSaturation(const sFlt4Params* p, const void* obj, int32_t len)
{
    const sFltObj4* r = hlsRecord(p, obj, len);
    if (!r) return false;
    const SHls h = hlsOf(*r);
    // Neutral settings skip the tables and the pixel pass and go through putFlowToLayer with no
    // table.
    if (h.hue == 0 && h.sat == 0 && h.light == 0 && !h.monotone)
        return FilterUtil4::putFlowToLayer(p, nullptr, 0);
    // data3.b1 chooses the mode that applies lightness to the RGB result instead of the L channel.
    return r->data3.b1 ? hueSaturationLinear(p, obj, len) : hueSaturationCurve(p, obj, len);
}

bool hueSaturationLinear(const sFlt4Params* p, const void* obj, int32_t len)
{
    const sFltObj4* r = hlsRecord(p, obj, len);
    if (!r) return false;
    const SHls h = hlsOf(*r);
    int32_t lt[256], ht[360], st[256];
    makeLightTableLinear(lt, h.light);
    // With only lightness set, the HLS round trip is skipped and the RGB lightness table alone
    // applies.
    if (h.hue == 0 && h.sat == 0 && !h.monotone) {
        FilterUtil4::forEachDstPixelBands(*p, [&](psBGRA q, uint32_t w, int32_t, int32_t) {
            sBGRA c = *q;
            c.R = uint8_t(lt[q->R]);
            c.G = uint8_t(lt[q->G]);
            c.B = uint8_t(lt[q->B]);
            stdPaint::putAlphaRGB(q, c.all, w);
        });
        return true;
    }
    makeHueTable(ht, h.hue, h.monotone);
    makeSatTable(st, h.sat, h.monotone);
    FilterUtil4::forEachDstPixelBands(*p, [&](psBGRA q, uint32_t w, int32_t, int32_t) {
        int32_t hls[3];
        colorH::bgraToHls(*q, hls);
        // Hue and saturation come back in 16.16; the clamps keep the table indices in range
        // whatever bgraToHls returns.
        hls[0] = ht[std::clamp(hls[0] >> 16, 0, 359)];
        hls[2] = st[std::clamp(hls[2] >> 16, 0, 255)];
        sBGRA c = *q;
        colorH::hlsToBgra(hls, c);
        c.R = uint8_t(lt[c.R]);
        c.G = uint8_t(lt[c.G]);
        c.B = uint8_t(lt[c.B]);
        stdPaint::putAlphaRGB(q, c.all, w);
    });
    return true;
}

bool hueSaturationCurve(const sFlt4Params* p, const void* obj, int32_t len)
{
    const sFltObj4* r = hlsRecord(p, obj, len);
    if (!r) return false;
    const SHls h = hlsOf(*r);
    int32_t lt[256], ht[360], st[256];
    makeHueTable(ht, h.hue, h.monotone);
    makeSatTable(st, h.sat, h.monotone);
    makeLightTableCurve(lt, h.light);
    FilterUtil4::forEachDstPixelBands(*p, [&](psBGRA q, uint32_t w, int32_t, int32_t) {
        int32_t hls[3];
        colorH::bgraToHls(*q, hls);
        hls[0] = ht[std::clamp(hls[0] >> 16, 0, 359)];
        // The curve mode replaces the L channel itself, so no RGB table is applied afterwards.
        hls[1] = lt[std::clamp(hls[1] >> 16, 0, 255)];
        hls[2] = st[std::clamp(hls[2] >> 16, 0, 255)];
        sBGRA c = *q;
        colorH::hlsToBgra(hls, c);
        stdPaint::putAlphaRGB(q, c.all, w);
    });
    return true;
}

}  // namespace Filters4
