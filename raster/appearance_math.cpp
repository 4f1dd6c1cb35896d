/*
 * Holds the blend callbacks and the HSV and HSL converters. The forward conversions take the hue
 * in -pi..pi from whichever channel is largest. The reverse ones quantise any angle to 1536 steps
 * through hueStep, pick a sextant, hold one channel, offset another and move the third linearly.
 * The byte and float versions share hueStep, and the two HSL versions share hslLevels and hueLevel
 * through one template.
 */
#include "raster/appearance_math.h"

#include <algorithm>
#include <cmath>

#include "raster/draw_trunc.h"

namespace Appearance {

namespace {

constexpr double kPi = 3.14159265358979323846;

int32_t trunc32(float v) { return drawTrunc::trunc32(v); }

// Rounds halves up for non-negative v and does not clamp, so callers keep v within 0..1; byteOf(1)
// is trunc(255.5) = 255.
uint8_t byteOf(float v) { return uint8_t(trunc32(v * 255.0f + 0.5f)); }

// The hue in -pi .. pi of a colour with maximum mx and spread d > 0; a tie
// with red takes red's branch.
float hueOf(float r, float g, float b, float mx, float d)
{
    float k;
    // Example: pure green (0, 1, 0) gives mx = g, d = 1 and k = 2, so the hue is 2 pi / 3. Pure
    // blue gives k = -2, so -2 pi / 3. Pure red gives 0.
    if (mx == r)
        k = g - b;
    else if (mx == g)
        k = (b - r) + 2 * d;
    else
        k = (r - g) - 2 * d;
    return float(kPi / 3) * k / d;
}

}  // namespace

uint8_t blendKeep(uint8_t bg, uint8_t, float) { return bg; }

uint8_t blendCopy(uint8_t, uint8_t fg, float) { return fg; }

uint8_t blendLinear(uint8_t bg, uint8_t fg, float a) { return linearByte(bg, fg, a); }

uint8_t blendMultiply(uint8_t bg, uint8_t fg, float a) { return blendLinear(bg, mulDiv255(bg, fg), a); }

TColor32 mixColor32(TColor32 c0, TColor32 c1, float a)
{
    return color32(blendLinear(blue32(c0), blue32(c1), a), blendLinear(green32(c0), green32(c1), a),
                   blendLinear(red32(c0), red32(c1), a), blendLinear(alpha32(c0), alpha32(c1), a));
}

int32_t hueStep(float h)
{
    // The product is taken in double so that whole sextants (2 pi / 3 and
    // the like, as floats) land on their exact step.
    int64_t step = drawTrunc::trunc64(double(h) * (1536.0 / (2.0 * kPi)));
    // % keeps the sign of a negative step, so the value is moved into 0..1535 afterwards. Example:
    // h = -1 gives -244.46, truncated to -244, then 1292.
    step %= 1536;
    if (step < 0) step += 1536;
    return int32_t(step);
}

void rgbToHSV(float& h, float& s, float& v, float r, float g, float b)
{
    // Greys return before the divisions by mx and d. For inputs in 0..1 that also covers black, so
    // mx is positive below.
    if (r == g && g == b) {
        h = 0;
        s = 0;
        v = b;
        return;
    }
    const float mx = std::max(std::max(r, g), b), mn = std::min(std::min(r, g), b);
    v = mx;
    const float d = mx - mn;
    s = d / mx;
    h = hueOf(r, g, b, mx, d);
}

void rgbToHSL(float& h, float& s, float& l, float r, float g, float b)
{
    const float mx = std::max(std::max(r, g), b), mn = std::min(std::min(r, g), b);
    // Black and white, and any input at or beyond those ends, return fixed values before the
    // divisions below.
    if (mx <= 0) {
        h = s = l = 0;
        return;
    }
    if (mn >= 1) {
        h = s = 0;
        l = 1;
        return;
    }
    l = (mx + mn) / 2;
    const float d = mx - mn;
    s = l <= 0.5f ? d / (mx + mn) : d / (2 - (mx + mn));
    // A spread under 0.0001 gets hue 0 rather than an angle taken from rounding noise.
    h = d < 0.0001f ? 0 : hueOf(r, g, b, mx, d);
}

void hsvToRGB(uint8_t& r, uint8_t& g, uint8_t& b, float h, float s, float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    s = std::clamp(s, 0.0f, 1.0f);
    r = g = b = byteOf(v);
    // !(s > 0) also catches a NaN saturation and leaves the grey.
    if (!(s > 0)) return;
    const int32_t st = hueStep(h);
    const float vs = v * s;
    const uint8_t k = byteOf(vs);
    // Byte arithmetic: the moving channel stays between the other two.
    auto add = [](uint8_t& c, int32_t d) { c = uint8_t(c + d); };
    // Each sextant keeps one channel at v, lowers one by k, and moves the third across that span
    // with the step; the byte additions wrap. Example: st = 0 with v = 1 and s = 1 gives g +=
    // trunc(-255.5) = -255 and b -= 255, so the result is red 255, 0, 0.
    if (st < 256) {
        add(g, trunc32(float(st - 255) * vs - 0.5f));
        add(b, -k);
    } else if (st < 512) {
        add(r, -trunc32(float(st - 256) * vs + 0.5f));
        add(b, -k);
    } else if (st < 768) {
        add(r, -k);
        add(b, trunc32(float(st - 767) * vs - 0.5f));
    } else if (st < 1024) {
        add(r, -k);
        add(g, -trunc32(float(st - 768) * vs + 0.5f));
    } else if (st < 1280) {
        add(r, trunc32(float(st - 1279) * vs - 0.5f));
        add(g, -k);
    } else {
        add(g, -k);
        add(b, -trunc32(float(st - 1280) * vs + 0.5f));
    }
}

void hsvToRGBSingle(float& r, float& g, float& b, float h, float s, float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    r = g = b = v;
    if (!(s > 0)) return;
    const int32_t st = hueStep(h);
    // These are the same sextants as hsvToRGB without the half-step rounding. Here s is limited by
    // min only, so a negative s has already returned above.
    const float vs = std::min(s, 1.0f) * v;
    if (st < 256) {
        g += float(st - 255) * vs / 255;
        b -= vs;
    } else if (st < 512) {
        r -= float(st - 256) * vs / 255;
        b -= vs;
    } else if (st < 768) {
        r -= vs;
        b += float(st - 767) * vs / 255;
    } else if (st < 1024) {
        r -= vs;
        g -= float(st - 768) * vs / 255;
    } else if (st < 1280) {
        r += float(st - 1279) * vs / 255;
        g -= vs;
    } else {
        g -= vs;
        b -= float(st - 1280) * vs / 255;
    }
}

namespace {

float hueLevel(int32_t step, float m1, float m2)
{
    // The level is m1 over steps 256..767 and m2 over 1024..1535, with linear ramps between the
    // two (rising below 256, falling over 768..1023).
    step %= 1536;
    if (step < 0) step += 1536;
    const float t = float(step) / 256;
    if (step < 256) return m2 + (m1 - m2) * t;
    if (step < 768) return m1;
    if (step < 1024) return m2 + (m1 - m2) * (4 - t);
    return m2;
}

// q and p of the HSL conversion.
void hslLevels(float s, float l, float& q, float& p)
{
    // Example: s = 1 and l = 0.5 give q = 1 and p = 0, the full-range levels.
    q = l <= 0.5f ? l * (1 + s) : l + s - l * s;
    p = 2 * l - q;
}

}  // namespace

uint8_t hueToByte(int32_t step, float m1, float m2)
{
    return uint8_t(std::clamp(trunc32(hueLevel(step, m1, m2) * 255 + 0.5f), 0, 255));
}

float hueToSingle(int32_t step, float m1, float m2) { return std::clamp(hueLevel(step, m1, m2), 0.0f, 1.0f); }

namespace {

// The HSL conversion with one channel function: grey without saturation.
template <class T>
void hslChannels(T& r, T& g, T& b, T grey, float h, float s, float l, T (*channel)(int32_t, float, float))
{
    r = g = b = grey;
    if (!(s > 0)) return;
    float q, p;
    hslLevels(s, l, q, p);
    const int32_t st = hueStep(h);
    // Red, green and blue read the same ramp a third of a turn (512 steps) apart, and hueLevel
    // wraps the shifted steps. At st = 0, red gets q while green and blue get p.
    r = channel(st + 512, q, p);
    g = channel(st, q, p);
    b = channel(st - 512, q, p);
}

}  // namespace

void hslToRGB(uint8_t& r, uint8_t& g, uint8_t& b, float h, float s, float l)
{
    hslChannels(r, g, b, byteOf(l), h, s, l, hueToByte);
}

void hslToRGBSingle(float& r, float& g, float& b, float h, float s, float l)
{
    hslChannels(r, g, b, l, h, s, l, hueToSingle);
}

float mapFalloff(TMapProc map, float x, float flat, float add)
{
    // Zero distance returns before the curve is called. Example: flat 0.5 and x 0.75 give t = 0.5;
    // if map(t) = 0.25, add 0.2 gives 0.2 + 0.8 * 0.25 = 0.4.
    if (x == 0.0f || flat >= 1.0f || add >= 1.0f || !map) return 1.0f;
    float v;
    if (flat == 0.0f) {
        v = map(x);
    } else {
        const float t = std::clamp((x - flat) / (1.0f - flat), 0.0f, 1.0f);
        v = map(t);
    }
    if (add != 0.0f) v = add + (1.0f - add) * v;
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace Appearance
