// Clouds, plasma and the clouds/rock texture.
#include "filters/clouds.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "brush/mode_tables.h"
#include "document/layer_mode.h"
#include "filters/filter_loops.h"
#include "filters/filters4.h"
#include "raster/blend_ops.h"
#include "raster/block_vmtc.h"
#include "raster/ex_utils.h"
#include "raster/paper_pixel.h"

namespace {

// True only when the rectangle has positive width and height; empty or inverted rectangles are
// refused by the filters before any grid is allocated.
bool hasArea(const sRect& r) { return r.x1 > r.x0 && r.y1 > r.y0; }

// Smallest power of two not below n, for n of at least 1: n=5 gives v=4, three shifts, result 8;
// n=8 gives v=7, still three shifts, result 8; n=1 gives v=0 and result 1.
int32_t pow2Above(int32_t n)
{
    int32_t shifts = 0;
    for (uint32_t v = uint32_t(n - 1); v != 0; v >>= 1) ++shifts;
    return int32_t(1) << shifts;
}

// Modulo that lands in [0, n) for negative v too, so neighbours left of or above the grid wrap to
// the far side; wrap(-3, 8) is 5. n must be positive.
int32_t wrap(int32_t v, int32_t n)
{
    v %= n;
    return v < 0 ? v + n : v;
}

}  // namespace

namespace Filters4 {

namespace {

// Runs body.template operator()<Put>() with the put of blend mode m: the put
// of the layer mode the blend mode stands for, whose name the user picked.
// The standard mode puts over (moving alpha) unless the layer is protected;
// every other mode keeps the layer's alpha. False for modes without a put.
template <class Body> bool withBlendPut(uint32_t m, bool prot, Body&& body)
{
    using namespace blendOps;
    using namespace stdPaint;
    // The filters' own table holds the two subtractions the other way round
    // from the layer modes: recorded mode 8 (linear burn) is the plain
    // subtraction, mode 9 the subtraction of the negative. Recordings were
    // made with this table, so it stays.
    if (m == bmBurnLinear) return body.template operator()<putSubtract>();
    if (m == bmBurnLinearNega) return body.template operator()<putSubNeg>();
    // Every other blend mode goes through the layer-mode mapping; a mode that maps to no listed
    // layer mode makes the whole filter return false without painting.
    switch (modedef2::blendModeToLayerMode(int(m))) {
    case LM_STD:
        if (prot) return body.template operator()<putAlphaRGB>();
        return body.template operator()<putWithSrcAlpha<Paper::pixelPutOver>>();
    case LM_LIGHT: return body.template operator()<putLighten>();
    case LM_SCR: return body.template operator()<putScreen>();
    case LM_DODGE: return body.template operator()<putDodge>();
    case LM_ADD: return body.template operator()<putAdd>();
    case LM_DARK: return body.template operator()<putDarken>();
    case LM_MUL: return body.template operator()<putMultiply>();
    case LM_BURN: return body.template operator()<putBurn>();
    case LM_SUBNEG: return body.template operator()<putSubNeg>();
    case LM_SUB: return body.template operator()<putSubtract>();
    case LM_OVLY: return body.template operator()<putOverlay>();
    case LM_SOFTLIGHT: return body.template operator()<putSoftLight>();
    case LM_HARDLIGHT: return body.template operator()<putHardLight>();
    case LM_VIVIDLIGHT: return body.template operator()<putVividLight>();
    case LM_LINEARLIGHT: return body.template operator()<putLinearLight>();
    case LM_PINLIGHT: return body.template operator()<putPinLight>();
    case LM_DIF: return body.template operator()<putDifference>();
    case LM_EXCLUSION: return body.template operator()<putExclusion>();
    case LM_HUE: return body.template operator()<putHue>();
    case LM_SATURATION: return body.template operator()<putSaturation>();
    case LM_COLOR: return body.template operator()<putColor>();
    case LM_LUMINOSITY: return body.template operator()<putLuminosity>();
    default: return false;
    }
}

}  // namespace

// Half-cosine easing weights built once on first use: entry i is (1 - cos(i*pi/256)) / 2, rising
// from 0 toward 1, with entry 128 equal to 0.5.
const std::array<float, 256>& cosTable()
{
    static const std::array<float, 256> t = [] {
        std::array<float, 256> a{};
        const long double pi = 3.14159265358979323846264338327950288L;
        for (int32_t i = 0; i < 256; ++i) a[size_t(i)] = float((1 - std::cos(i * pi / 256)) * 0.5L);
        return a;
    }();
    return t;
}

// Earlier contents are discarded and every cell is set to fill; the size is computed in size_t so
// a large w*h does not overflow int before the allocation.
void SNoiseGrid::resize(int32_t aw, int32_t ah, uint8_t fill)
{
    w = aw;
    h = ah;
    v.assign(size_t(aw) * size_t(ah), fill);
}

namespace {

// Generates gen over the filter rectangle, then puts colourOf(grid x, grid y)
// with the blend mode's put, weighted by the selection times the opacity.
template <class Gen, class Colour>
bool paintNoise(const sFlt4Params* p, Gen& gen, uint32_t seed, uint32_t contrast, uint32_t mode, uint32_t opacity,
                Colour&& colourOf)
{
    // Grid coordinates are relative to the top-left of this rectangle, which is also the size the
    // generator is asked for.
    const sRect& m = p->maskRect;
    try {
        // Contrast is scaled so 256 gives a random amplitude of 1.0; the generator rounds the grid
        // up to powers of two, so it may be larger than the rectangle.
        gen.Generate(m.x1 - m.x0, m.y1 - m.y0, seed, float(contrast) / 256);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Also false when the mode has no put, so nothing is painted in that case.
    return withBlendPut(mode, p->layerPrt, [&]<fptrPixelPut4core Put>() {
        FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t mw, int32_t x, int32_t y) {
            // Selection weight and opacity are both 0..255, so their product divided by 255 stays
            // in range; pixels whose weight comes out zero are left untouched.
            const uint32_t w = stdPaint::mulDiv255(mw, opacity);
            if (w != 0) Put(px, colourOf(x - m.x0, y - m.y0), w);
        });
        return true;
    });
}

}  // namespace

bool clouds(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj4Len || !FilterUtil4::checkFlt4Params(*p) || !hasArea(p->maskRect))
        return false;
    const sFltObj4& rec = *static_cast<const sFltObj4*>(obj);
    // Only the low seven bits of the byte are the mode; the top bit is ignored here.
    const uint32_t mode = rec.data3.b2 & 127u;
    if (mode >= kRenderBlendModes) return false;
    // c0 is the starting colour and c1 the colour the noise byte mixes in through putAlphaRGB.
    const uint32_t c0 = uint32_t(rec.data0.all), c1 = uint32_t(rec.data1.all);
    TPlasma gen;
    return paintNoise(p, gen, uint32_t(rec.data2.all), rec.data3.w0, mode, rec.data3.b3, [&](int32_t gx, int32_t gy) {
        sBGRA c;
        c.all = c0;
        stdPaint::putAlphaRGB(&c, c1, gen.FChannel1.at(gx, gy));
        return c.all;
    });
}

bool plasma(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj4Len || !FilterUtil4::checkFlt4Params(*p)) return false;
    const sFltObj4& rec = *static_cast<const sFltObj4*>(obj);
    // A nonzero flag selects the single-channel path: the fields are repacked into the clouds
    // record layout with a fixed colour pair, keeping seed, contrast, mode and opacity, and clouds
    // does the rest, including its own area check.
    if (rec.data1.b0 != 0) {
        sFltObj4 c{};
        c.data0.all = int32_t(0xFF000000u);
        c.data1.all = int32_t(0xFFFFFFFFu);
        c.data2 = rec.data0;
        c.data3.w0 = rec.data1.w1;
        c.data3.b2 = rec.data2.b0;
        c.data3.b3 = rec.data2.b1;
        return clouds(p, &c, kFltObj4Len);
    }
    // Unlike clouds, the mode byte is used whole, without masking.
    const uint32_t mode = rec.data2.b0;
    if (!hasArea(p->maskRect) || mode >= kRenderBlendModes) return false;
    TPlasma3 gen;
    return paintNoise(p, gen, uint32_t(rec.data0.all), rec.data1.w1, mode, rec.data2.b1, [&](int32_t gx, int32_t gy) {
        // The three grids become one opaque pixel, channel 3 in bits 16 to 23, channel 2 in bits 8
        // to 15 and channel 1 in the low byte.
        return 0xFF000000u | uint32_t(gen.FChannel3.at(gx, gy)) << 16 | uint32_t(gen.FChannel2.at(gx, gy)) << 8 |
               gen.FChannel1.at(gx, gy);
    });
}

// Stretches the small grid over the big one with cosine-eased bilinear interpolation and adds
// (sample - 128) * amp to each big byte, clamped to 0..255. Steps are 16.16 fixed point: sw=4,
// W=10 gives stepX=26214, so at x=5 fx is 0x1FFFE, cell 1 with fraction index 255.
void addNoiseOctave(SNoiseGrid& big, const SNoiseGrid& small, float amp)
{
    const int32_t W = big.w, H = big.h, sw = small.w, sh = small.h;
    const uint32_t stepX = uint32_t((int64_t(sw) << 16) / W), stepY = uint32_t((int64_t(sh) << 16) / H);
    const std::array<float, 256>& cs = cosTable();
    uint32_t fy = 0;
    for (int32_t y = 0; y < H; ++y, fy += stepY) {
        // The top eight bits of the 16-bit fraction pick the eased weight.
        const long double cy = cs[(fy & 0xFFFF) >> 8];
        int32_t y0 = int32_t(fy >> 16), y1 = y0 + 1;
        // The neighbour past the last row or column wraps to the first, so each octave, and hence
        // the texture, tiles seamlessly.
        if (y0 >= sh) y0 %= sh;
        if (y1 >= sh) y1 %= sh;
        uint32_t fx = 0;
        for (int32_t x = 0; x < W; ++x, fx += stepX) {
            const long double cx = cs[(fx & 0xFFFF) >> 8];
            int32_t x0 = int32_t(fx >> 16), x1 = x0 + 1;
            if (x0 >= sw) x0 %= sw;
            if (x1 >= sw) x1 %= sw;
            const int32_t a = small.at(x0, y0), b = small.at(x1, y0), c = small.at(x0, y1), d = small.at(x1, y1);
            uint8_t& t = big.at(x, y);
            // Expanded bilinear form a + (b-a)cx + (c-a)cy + (a-b-c+d)cxcy; subtracting 128 makes
            // the octave a signed deviation, and the 0.5 rounds before truncation.
            const long double v =
                ((d - c - b + a) * cx * cy + (c - a) * cy + (b - a) * cx + a - 128) * amp + t + 0.5L;
            t = uint8_t(std::clamp<long double>(std::trunc(v), 0, 255));
        }
    }
}

// Separable blur that returns the value-weighted mean sum(w*v*v) / sum(w*v), which leans toward
// brighter samples; columns go into tmp, then rows into dest. Neighbours wrap around, and dest
// must already be W by H.
void softenNoise(SNoiseGrid& dest, const SNoiseGrid& src, double sigma)
{
    const int32_t W = src.w, H = src.h;
    std::vector<int32_t> tw(static_cast<size_t>(W)), th(static_cast<size_t>(H));
    int32_t rw = 0, rh = 0;
    // Tap k reads table entry n/2 - r + k, so the kernel is expected centred on the middle of each
    // table, with rw and rh as the radii.
    Filters2::makeGaussWeights(tw.data(), th.data(), W, sigma, H, rw, rh);
    SNoiseGrid tmp;
    tmp.resize(W, H, 0);
    // One pass: n samples along an axis, read(i) the i-th, into out(i).
    auto pass = [](int32_t n, int32_t r, const std::vector<int32_t>& tab, auto&& read, auto&& write) {
        for (int32_t i = 0; i < n; ++i) {
            uint32_t s1 = 0, s2 = 0;
            for (int32_t k = 0; k <= 2 * r; ++k) {
                const uint32_t pv = read(wrap(i - r + k, n));
                const uint32_t wt = uint32_t(tab[size_t(wrap(n / 2 - r + k, n))]);
                s1 += pv * wt;
                s2 += pv * pv * wt;
            }
            // When every sample is zero the division is skipped and the output is zero; a run of
            // equal samples, say all 100, gives back 100.
            write(i, s1 == 0 ? 0u : s2 / s1);
        }
    };
    // Vertical pass first, so the horizontal pass reads only blurred columns from tmp.
    for (int32_t x = 0; x < W; ++x)
        pass(H, rh, th, [&](int32_t y) { return src.at(x, y); },
             [&](int32_t y, uint32_t v) { tmp.at(x, y) = uint8_t(v); });
    for (int32_t y = 0; y < H; ++y)
        pass(W, rw, tw, [&](int32_t x) { return tmp.at(x, y); },
             [&](int32_t x, uint32_t v) { dest.at(x, y) = uint8_t(v); });
}

bool makeCloudsRocks(const sFlt4Params* p, uint32_t colour2, uint32_t colour1, uint32_t seed, int32_t width,
                     int32_t height, int32_t contrast, int32_t softness)
{
    // Zero contrast succeeds without touching the layer.
    if (contrast == 0) return true;
    // The tile is at most the image size; it is repeated over the layer when painting.
    const int32_t W = std::min(width, p->layerTC->imageSize.x), H = std::min(height, p->layerTC->imageSize.y);
    // A tile without area cannot repeat over the layer.
    if (W <= 0 || H <= 0) return false;
    // With softness the octaves get half the contrast scale, since the softness mapping below
    // stretches the values again.
    const float scale = float(softness > 0 ? contrast * 0.005L : contrast * 0.01L);
    SRand rnd;
    exUtils::initRand(rnd, seed, 0, 255);
    SNoiseGrid big, small;
    try {
        // The accumulator starts at mid-grey so each octave adds a signed deviation around 128.
        big.resize(W, H, 128);
        // Six octaves from coarse to fine: for W=640 the grids are 10, 20, 40, 80, 213 and 640
        // columns wide, and a size below 2 becomes 1.
        static constexpr int32_t kDiv[6] = {64, 32, 16, 8, 3, 1};
        static constexpr int32_t kAmp[6] = {2, 3, 4, 8, 12, 8};
        for (int32_t i = 0; i < 6; ++i) {
            const int32_t w = W / kDiv[i] < 2 ? 1 : W / kDiv[i];
            const int32_t h = H / kDiv[i] < 2 ? 1 : H / kDiv[i];
            small.resize(w, h, 0);
            for (uint8_t& v : small.v) v = uint8_t(exUtils::nextRand(rnd));
            // The finest octave always gets 1/8 whatever the contrast; at contrast 100 without
            // softness the others get 0.5, 0.333, 0.25 and 0.125.
            const float amp = i < 5 ? float(scale / (long double)kAmp[i]) : 1.0f / 8;
            addNoiseOctave(big, small, amp);
        }
        // small is reused as the blur output at full tile size.
        small.resize(W, H, 0);
        softenNoise(small, big, 1.5);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Distance from mid-grey d maps to round(d * 510 / softness), saturating at 255 once 2d
    // reaches softness; with softness 40, d=10 gives 128 and any d of 20 or more gives 255.
    const float k = softness > 0 ? float(510.0L / softness) : 0.0f;
    auto paint = [&]<fptrPixelPut4core Put>() {
        FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t mw, int32_t x, int32_t y) {
            // The pixel's own coordinates index the tile, not coordinates relative to the mask, so
            // the pattern repeats every W by H pixels.
            uint32_t t = small.at(x % W, y % H);
            if (softness > 0) {
                const int32_t d = std::abs(int32_t(t) - 128);
                t = 2 * d >= softness ? 255u : uint32_t(std::trunc(d * (long double)k + 0.5L));
            }
            sBGRA c;
            c.all = colour1;
            stdPaint::putAlphaRGB(&c, colour2, t);
            // Only the selection weight applies here; there is no separate opacity.
            Put(px, c.all, mw);
        });
        return true;
    };
    // A protected layer keeps its alpha; otherwise the colour is put over it.
    return p->layerPrt ? paint.template operator()<stdPaint::putAlphaRGB>()
                       : paint.template operator()<Paper::pixelPutOver>();
}

bool cloudsRocks(const sFlt4Params* p, const void* obj, int32_t len)
{
    // The record holds both colours, the seed, the tile width and height, the contrast and the
    // softness, in the order passed on.
    if (!p || !obj || len != kFltObj6Len || !FilterUtil4::checkFlt4Params(*p)) return false;
    const sFltObj6& r = *static_cast<const sFltObj6*>(obj);
    return makeCloudsRocks(p, uint32_t(r.data0.all), uint32_t(r.data1.all), uint32_t(r.data2.all), r.data3.w0,
                           r.data3.w1, r.data4.w0, r.data4.w1);
}

}  // namespace Filters4

// ---- midpoint displacement

using Filters4::SNoiseGrid;

// Rounded mean of the four neighbours plus a random offset in the current range, clamped to a
// byte; 100, 101, 102 and 103 give (406 + 2) >> 2 = 102 before the offset.
uint8_t TPlasma::displaced(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return uint8_t(std::clamp(exUtils::nextRand(FRand) + ((a + b + c + d + 2) >> 2), 0, 255));
}

// Sets the corners of the four quadrants, (0,0), (hx,0), (0,hy) and (hx,hy), to 128 plus a random
// offset, drawing for each channel in turn at each point.
template <int N> void TPlasma::seed(SNoiseGrid* const* g)
{
    const int32_t hx = FSize.x / 2, hy = FSize.y / 2;
    const TPoint pts[4] = {{0, 0}, {hx, 0}, {0, hy}, {hx, hy}};
    // A stored contrast beyond the dialog's range would push a seed outside
    // the byte; it is held at the edge like every later value.
    for (const TPoint& q : pts)
        for (int n = 0; n < N; ++n) g[n]->at(q.x, q.y) = uint8_t(std::clamp(exUtils::nextRand(FRand) + 128, 0, 255));
}

// For each cell of side s, sets the centre from the four corners. Right and bottom corners wrap
// through the mask, which works because the sizes are powers of two. l0 and l1 carry the previous
// cell's right corners over as the next cell's left corners.
template <int N> void TPlasma::diamond(SNoiseGrid* const* g)
{
    const int32_t s = FSkip, h = FHalf;
    if (s == 0) return;  // a one-pixel grid has no cell left to refine
    for (int32_t r = 0; r < FSize.y / s; ++r) {
        const int32_t y0 = r * s, ym = y0 + h, y1 = (y0 + s) & FMask.y;
        int32_t l0[N], l1[N];
        for (int n = 0; n < N; ++n) l0[n] = g[n]->at(0, y0), l1[n] = g[n]->at(0, y1);
        for (int32_t c = 0; c < FSize.x / s; ++c) {
            const int32_t x0 = c * s, xm = x0 + h, x1 = (x0 + s) & FMask.x;
            for (int n = 0; n < N; ++n) {
                const int32_t r0 = g[n]->at(x1, y0), r1 = g[n]->at(x1, y1);
                g[n]->at(xm, ym) = displaced(l0[n], r0, l1[n], r1);
                l0[n] = r0, l1[n] = r1;
            }
        }
    }
}

// Needs the diamond step first, since it reads cell centres. For each cell it sets the top-edge
// midpoint from the centre above (row ya), both top corners and its own centre, and the left-edge
// midpoint from both left corners, the centre of the cell to the left (column xl) and its own
// centre. Up and left wrap with wrap(), down and right with the mask.
template <int N> void TPlasma::square(SNoiseGrid* const* g)
{
    const int32_t s = FSkip, h = FHalf;
    if (s == 0) return;
    for (int32_t r = 0; r < FSize.y / s; ++r) {
        const int32_t y0 = r * s, ym = y0 + h, y1 = (y0 + s) & FMask.y;
        const int32_t ya = wrap(y0 - h, FSize.y);
        int32_t l0[N];
        for (int n = 0; n < N; ++n) l0[n] = g[n]->at(0, y0);
        for (int32_t c = 0; c < FSize.x / s; ++c) {
            const int32_t x0 = c * s, xm = x0 + h, x1 = (x0 + s) & FMask.x;
            const int32_t xl = wrap(x0 - h, FSize.x);
            int32_t r0[N];
            for (int n = 0; n < N; ++n) {
                r0[n] = g[n]->at(x1, y0);
                g[n]->at(xm, y0) = displaced(g[n]->at(xm, ya), l0[n], r0[n], g[n]->at(xm, ym));
            }
            for (int n = 0; n < N; ++n)
                g[n]->at(x0, ym) = displaced(l0[n], g[n]->at(x0, y1), g[n]->at(xl, ym), g[n]->at(xm, ym));
            for (int n = 0; n < N; ++n) l0[n] = r0[n];
        }
    }
}

// Sizes round up to powers of two, so 300 by 200 becomes 512 by 256; FSkip starts at the larger
// side and Generate halves it before each round.
template <int N>
void TPlasma::setupGrids(SNoiseGrid* const* g, int32_t AWidth, int32_t AHeight, uint32_t Seed, float RandValue)
{
    FSize = sSize{pow2Above(AWidth), pow2Above(AHeight)};
    FMask = TPoint{FSize.x - 1, FSize.y - 1};
    FSkip = std::max(FSize.x, FSize.y);
    FHalf = FSkip / 2;
    for (int n = 0; n < N; ++n) g[n]->resize(FSize.x, FSize.y, 128);
    // The amplitude is rounded to an integer range of plus or minus FRandValue for the seed
    // values.
    FRandValue = int32_t(std::trunc((long double)RandValue + 0.5L));
    exUtils::initRand(FRand, Seed, -FRandValue, FRandValue);
    seed<N>(g);
}

void TPlasma::Setup(int32_t AWidth, int32_t AHeight, uint32_t Seed, float RandValue)
{
    SNoiseGrid* g[1] = {&FChannel1};
    setupGrids<1>(g, AWidth, AHeight, Seed, RandValue);
}

void TPlasma::DiamondStep()
{
    SNoiseGrid* g[1] = {&FChannel1};
    diamond<1>(g);
}

void TPlasma::SquareStep()
{
    SNoiseGrid* g[1] = {&FChannel1};
    square<1>(g);
}

// Each round halves the cell size, then scales the amplitude to FSkip * RandValue / sqrt 2 for the
// diamond step and divides it by sqrt 2 again for the square step. FRand is re-initialised with
// the same seed before every step. The last round runs with FSkip 2, which fills the odd
// positions.
const SNoiseGrid& TPlasma::Generate(int32_t AWidth, int32_t AHeight, uint32_t Seed, float RandValue)
{
    Setup(AWidth, AHeight, Seed, RandValue);
    const long double root2 = std::sqrt(2.0L);
    do {
        FSkip = int32_t(uint32_t(FSkip) >> 1);
        FHalf = int32_t(uint32_t(FHalf) >> 1);
        // With FSkip 128 and RandValue 1.0 this is 90.5, rounded to 91; the square step then gets
        // 91 / 1.414, rounded to 64.
        FRandValue = int32_t(std::trunc(FSkip * (long double)RandValue / root2 + 0.5L));
        exUtils::initRand(FRand, Seed, -FRandValue, FRandValue);
        DiamondStep();
        FRandValue = int32_t(std::trunc(FRandValue / root2 + 0.5L));
        exUtils::initRand(FRand, Seed, -FRandValue, FRandValue);
        SquareStep();
    } while (FSkip > 2);
    // Only the first grid is returned; plasma reads the other channels of TPlasma3 directly.
    return FChannel1;
}

// The three grids share one FRand, drawing for channel 1, 2 and 3 in turn at each point, so the
// channels differ even with one seed.
void TPlasma3::Setup(int32_t AWidth, int32_t AHeight, uint32_t Seed, float RandValue)
{
    SNoiseGrid* g[3] = {&FChannel1, &FChannel2, &FChannel3};
    setupGrids<3>(g, AWidth, AHeight, Seed, RandValue);
}

void TPlasma3::DiamondStep()
{
    SNoiseGrid* g[3] = {&FChannel1, &FChannel2, &FChannel3};
    diamond<3>(g);
}

void TPlasma3::SquareStep()
{
    SNoiseGrid* g[3] = {&FChannel1, &FChannel2, &FChannel3};
    square<3>(g);
}

// ---- the older clouds/rock renderer

namespace Filters2 {

namespace {

// Integer easing weights on a 0..256 scale, truncated; entry 128 is 128.
const std::array<int32_t, 256>& cosineWeights()
{
    static const std::array<int32_t, 256> t = [] {
        std::array<int32_t, 256> a{};
        for (int32_t i = 0; i < 256; ++i) {
            const double v = i / 256.0;
            const double arg = 3.1415927 * v;
            a[size_t(i)] = int32_t(std::trunc((1 - std::cos(arg)) * 0.5 * 256));
        }
        return a;
    }();
    return t;
}

// Starts from a byte holding p and mixes v into it with weight t through lerpBytePut, returning
// the mixed byte.
uint8_t lerp(uint32_t p, uint32_t v, uint32_t t)
{
    uint8_t b = uint8_t(p);
    stdPaint::lerpBytePut(&b, v, t);
    return b;
}

// Shared body of the two record-driven variants. A negative softness selects the first variant,
// which scales the amount by a tenth and paints the raw noise bytes; otherwise softness sets the
// width of the band mapped around mid-grey.
bool oldCloudsRocks(const sFlt4Params* p, const void* obj, int32_t len, int32_t softness)
{
    if (!p || !obj || len != kFltObj6Len || !FilterUtil4::checkFlt4Params(*p)) return false;
    const sFltObj6& r = *static_cast<const sFltObj6*>(obj);
    const int32_t amount = r.data4.w0;
    if (amount == 0) return true;
    const int32_t W = std::min<int32_t>(r.data3.w0, p->layerTC->imageSize.x);
    const int32_t H = std::min<int32_t>(r.data3.w1, p->layerTC->imageSize.y);
    if (W <= 0 || H <= 0) return false;
    // The first variant scales the amount ten times more strongly than the second.
    const float a = softness < 0 ? amount / 10.0f : amount / 100.0f;
    SRand rnd;
    exUtils::initRand(rnd, uint32_t(r.data2.all), 0, 255);
    Filters4::SNoiseGrid big, small, work;
    try {
        big.resize(W, H, 128);
        work.resize(W, H, 0);
        static constexpr int32_t kDiv[5] = {64, 32, 16, 8, 3};
        // The sixth octave uses the full tile size and a fixed 1/8 weight.
        const float amps[6] = {0.5f * a, a / 3, 0.25f * a, 0.125f * a, a / 12, 0.125f};
        for (int32_t i = 0; i < 6; ++i) {
            int32_t w = i < 5 ? W / kDiv[i] : W, h = i < 5 ? H / kDiv[i] : H;
            if (w < 2) w = 1;
            if (h < 2) h = 1;
            small.resize(w, h, 0);
            for (uint8_t& v : small.v) v = uint8_t(exUtils::nextRand(rnd));
            Filters2::upsampleNoise(small, work);
            // The octave weight becomes an integer out of 255; a=1.0 gives 0.5 * 255 = 127.5,
            // truncated to 127.
            const int32_t k = int32_t(std::trunc(amps[i] * 255.0L));
            for (size_t n = 0; n < big.v.size(); ++n) {
                // Adds the upsampled octave's deviation, scaled by k/255, to the running deviation
                // of big around 128.
                const long double v = (big.v[n] - 128) + (k * (work.v[n] - 128)) / 255.0L + 128;
                big.v[n] = uint8_t(std::clamp<long double>(std::trunc(v), 0, 255));
            }
        }
        // work is reused as the blur output once the last octave has been added.
        Filters2::softenNoise(work, big, 1.5);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const uint32_t colourA = uint32_t(r.data0.all), colourB = uint32_t(r.data1.all);
    // Rows are taken relative to the mask top but columns are not, so the tile is anchored
    // differently on the two axes.
    const int32_t half = softness / 2, y0 = p->maskRect.y0;
    auto paint = [&]<fptrPixelPut4core Put>() {
        FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t, int32_t x, int32_t y) {
            uint32_t t = work.at(x % W, (y - y0) % H);
            if (softness >= 0) {
                const int32_t d = int32_t(t) - 128;
                // Inside the band |d| < half, |d| maps linearly to 0..255; with softness 40, d=-10
                // gives 127. Outside it, and always when half is 0, the value is 255.
                t = -half < d && d < half ? uint32_t(std::trunc(std::abs(d) * 255.0L / half)) : 255u;
            }
            // colourB is first put at full weight, then colourA is put over it with the noise
            // weight; the selection weight passed in is not used.
            Put(px, colourB, 255);
            Put(px, colourA, t);
        });
        return true;
    };
    return p->layerPrt ? paint.template operator()<stdPaint::putAlphaRGB>()
                       : paint.template operator()<Paper::pixelPutOver>();
}

}  // namespace

void upsampleNoise(const Filters4::SNoiseGrid& small, Filters4::SNoiseGrid& work)
{
    const int32_t W = work.w, H = work.h, sw = small.w, sh = small.h;
    const std::array<int32_t, 256>& tab = cosineWeights();
    const uint32_t stepX = uint32_t(std::trunc(double(sw) / W * 65536));
    const uint32_t stepY = uint32_t(std::trunc(double(sh) / H * 65536));
    uint32_t fy = 0;
    for (int32_t y = 0; y < H; ++y, fy += stepY) {
        const int32_t y0 = int32_t(fy >> 16) % sh, y1 = (int32_t(fy >> 16) + 1) % sh;
        const uint32_t wy = uint32_t(tab[(fy & 0xFFFF) >> 8]);
        uint32_t fx = 0;
        for (int32_t x = 0; x < W; ++x, fx += stepX) {
            const int32_t x0 = int32_t(fx >> 16) % sw, x1 = (int32_t(fx >> 16) + 1) % sw;
            const uint32_t wx = uint32_t(tab[(fx & 0xFFFF) >> 8]);
            // Each row pair is mixed using complementary weights 255 - wx, then the two results
            // are mixed vertically by wy.
            const uint8_t top = lerp(small.at(x1, y0), small.at(x0, y0), 255 - wx);
            const uint8_t bottom = lerp(small.at(x1, y1), small.at(x0, y1), 255 - wx);
            work.at(x, y) = lerp(top, bottom, wy);
        }
    }
}

// Same value-weighted blur as the newer version, with float weights; the quotient is truncated and
// only its low byte kept.
void softenNoise(Filters4::SNoiseGrid& dest, const Filters4::SNoiseGrid& src, double sigma)
{
    const int32_t W = src.w, H = src.h;
    std::vector<float> tw(static_cast<size_t>(W)), th(static_cast<size_t>(H));
    int32_t rw = 0, rh = 0;
    makeGaussWeightsOld(tw.data(), th.data(), W, sigma, H, rw, rh);
    Filters4::SNoiseGrid tmp;
    tmp.resize(W, H, 0);
    auto pass = [](int32_t n, int32_t r, const std::vector<float>& tab, auto&& read, auto&& write) {
        for (int32_t i = 0; i < n; ++i) {
            long double sw = 0, s1 = 0, s2 = 0;
            uint32_t samples = 0, count = 0;
            for (int32_t k = 0; k <= 2 * r; ++k) {
                const uint32_t pv = read(wrap(i - r + k, n));
                const long double wt = tab[size_t(wrap(n / 2 - r + k, n))];
                sw += wt;
                s1 += pv * wt;
                s2 += pv * pv * wt;
                samples += pv;
                ++count;
            }
            // Any zero sum gives a zero output instead of a division.
            const bool some = sw != 0 && samples != 0 && count != 0 && s1 != 0;
            write(i, some ? uint8_t(int64_t(std::trunc(s2 / s1)) & 255) : uint8_t(0));
        }
    };
    for (int32_t x = 0; x < W; ++x)
        pass(H, rh, th, [&](int32_t y) { return src.at(x, y); }, [&](int32_t y, uint8_t v) { tmp.at(x, y) = v; });
    for (int32_t y = 0; y < H; ++y)
        pass(W, rw, tw, [&](int32_t x) { return tmp.at(x, y); }, [&](int32_t x, uint8_t v) { dest.at(x, y) = v; });
}

// The first variant: a softness of -1 selects the raw-byte path.
bool cloudsRocks(const sFlt4Params* p, const void* obj, int32_t len) { return oldCloudsRocks(p, obj, len, -1); }

bool cloudsRocks2(const sFlt4Params* p, const void* obj, int32_t len)
{
    // p is checked inside oldCloudsRocks; obj must be checked here before softness is read from
    // the record.
    if (!obj || len != kFltObj6Len) return false;
    return oldCloudsRocks(p, obj, len, static_cast<const sFltObj6*>(obj)->data4.w1);
}

}  // namespace Filters2
