/*
 * Draws a turned, zoomed and optionally mirrored view of an image, and reduces images by 2:1 and
 * 3:2 for the zoom cache. For the view, each destination pixel maps in 16.16 fixed point to the
 * near corner of a source square of side k = 65536 / zoom, and rows of corners go to the scaler's
 * averageSquares, in parallel bands when the scaler is exactly CScaleImageTMTC. With an area, only
 * the columns whose squares meet it are drawn, and the spans can be handed back. The reducers
 * average source blocks; their SSE2 loops give the scalar loops' bytes.
 */
#include "raster/view_resample.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

#include "raster/row_bands.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gutil {
// When false the SSE2 loops are skipped and the scalar loops compute every pixel; both give the
// same bytes.
bool s_fastReducers = true;
}  // namespace gutil

namespace {

using gutil::s_fastReducers;


// (a * b) >> 16 without overflow.
inline int64_t fxMul(int64_t a, int64_t b) { return (a * b) >> 16; }

// Rounds to the nearest 16.16 value: 0.5 gives 32768, -1 gives -65536.
inline int64_t roundFix(long double v) { return static_cast<int64_t>(std::nearbyint(v * 65536.0L)); }

// 65536 / zoom; false when that is not a usable 16.16 step.
bool zoomStep(float zoom, int64_t& k)
{
    // Zero, negative, NaN and infinite zooms are refused. zoom 2 gives k = 32768 (half a source
    // pixel per destination pixel), zoom 0.5 gives 131072; a zoom so small that k reaches 2^31 - 1
    // is refused.
    if (!(zoom > 0.0f) || !std::isfinite(zoom)) return false;
    const long double inv = 1.0L / static_cast<long double>(zoom) * 65536.0L;
    if (!(inv < 2147483647.0L)) return false;
    k = static_cast<int64_t>(std::nearbyint(inv));
    return k > 0;
}

// The fixed-point map of a turned view from a destination pixel to the near
// corner of its source square of side k.
struct SViewMap {
    // k: the source side of one destination pixel; s, c: sine and cosine; scx, scy: the source
    // centre at the middle of its pixel; dcx, dcy: half the destination size; all in 16.16.
    int64_t k, s, c, scx, scy, dcx, dcy;
    bool mirror;

    // The parts of a row's corners that depend on y alone.
    void rowTerms(int32_t y, int64_t& dyS, int64_t& dyC) const
    {
        // The row's offset from the destination centre, measured at pixel middles and scaled to
        // source units.
        const int64_t dy = fxMul((int64_t(y) << 16) + 0x8000 - dcy, k);
        dyS = fxMul(dy, s);
        dyC = fxMul(dy, c);
    }
    void corner(int32_t x, int64_t dyS, int64_t dyC, int64_t* cr) const
    {
        int64_t dx = fxMul((int64_t(x) << 16) + 0x8000 - dcx, k);
        // Mirroring flips the horizontal offset before the turn.
        if (mirror) dx = -dx;
        // Turned offset plus source centre, less half a square, is the square's near corner. At
        // angle 0 and zoom 1 in a destination 5 wide, x = 2 gives dx = 0, so cr[0] = scx - 32768 =
        // center.x << 16: the square covers exactly the centre pixel.
        cr[0] = fxMul(dx, c) - dyS + scx - k / 2;
        cr[1] = fxMul(dx, s) + dyC + scy - k / 2;
    }
};

// The rows [y0, y1) of box b of a turned view (see rotateView); with spans,
// only the columns of each row's span (spans[y - b.y]).
void rotateRows(TMTC* dst, CScaleImageTMTC* scaler, const sBox& b, int32_t y0, int32_t y1, const SViewMap& m,
                TColor32 bg, const gutil::SRowSpan* spans)
{
    // Square tiles keep the source rows a tile reads in the cache, whatever
    // the angle; every pixel is computed on its own, so the order of the
    // tiles does not change the result.
    constexpr int32_t kTile = 64;
    // Room for the corner pairs of one tile row, at most kTile pixels.
    int64_t corners[2 * kTile];
    for (int32_t ty = y0; ty < y1; ty += kTile) {
        const int32_t yEnd = std::min(ty + kTile, y1);
        for (int32_t tx = b.x; tx < b.x + b.w; tx += kTile) {
            for (int32_t y = ty; y < yEnd; ++y) {
                int32_t x0 = tx, x1 = std::min(tx + kTile, b.x + b.w);
                // With spans, the tile row shrinks to the row's span and is skipped when nothing
                // is left.
                if (spans) {
                    x0 = std::max(x0, spans[y - b.y].x0);
                    x1 = std::min(x1, spans[y - b.y].x1);
                    if (x0 >= x1) continue;
                }
                int64_t dyS, dyC;
                m.rowTerms(y, dyS, dyC);
                int64_t* cr = corners;
                for (int32_t x = x0; x < x1; ++x, cr += 2) m.corner(x, dyS, dyC, cr);
                // One call per tile row: x1 - x0 corners, squares of side k in both directions, bg
                // passed on.
                scaler->averageSquares(dst->seek(x0, y), corners, x1 - x0, m.k, m.k, bg);
            }
        }
    }
}

// Each row's columns of b whose squares meet area: the first and the last
// found from either end, so a row is one run even where rounding would
// leave a gap inside it.
void footprintRows(const sBox& b, const SViewMap& m, const sBox& area, std::vector<gutil::SRowSpan>& spans)
{
    const int64_t ax0 = int64_t(area.x) << 16, ax1 = int64_t(area.x + area.w) << 16;
    const int64_t ay0 = int64_t(area.y) << 16, ay1 = int64_t(area.y + area.h) << 16;
    spans.assign(size_t(b.h), gutil::SRowSpan{});
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        int64_t dyS, dyC;
        m.rowTerms(y, dyS, dyC);
        auto meets = [&](int32_t x) {
            int64_t cr[2];
            m.corner(x, dyS, dyC, cr);
            // Half-open overlap of the square [cr, cr + k) with the area on both axes; squares
            // that only touch an edge do not count.
            return cr[0] < ax1 && cr[0] + m.k > ax0 && cr[1] < ay1 && cr[1] + m.k > ay0;
        };
        int32_t x0 = b.x;
        const int32_t end = b.x + b.w;
        while (x0 < end && !meets(x0)) ++x0;
        if (x0 == end) continue;
        int32_t x1 = end;
        while (!meets(x1 - 1)) --x1;
        spans[size_t(y - b.y)] = gutil::SRowSpan{x0, x1};
    }
}

bool rotateView(TMTC* dst, const TMTC* src, CScaleImageTMTC* scaler, const TPoint& center, const sBox& box,
                float angle, float zoom, TColor32 bg, bool mirror, const sBox* area = nullptr,
                gutil::SViewSpans* drawn = nullptr)
{
    if (!channel::isImageReady(dst) || !channel::isImageReady(src) || !scaler) return false;
    sBox b = box;
    // The box is clipped to the destination; nothing left to draw makes the call false.
    if (!dst->clipping(b)) return false;
    int64_t k;
    if (!zoomStep(zoom, k)) return false;
    scaler->reset(src, dst);

    const SViewMap m{.k = k,
                     .s = roundFix(std::sin(static_cast<long double>(angle))),
                     .c = roundFix(std::cos(static_cast<long double>(angle))),
                     .scx = (int64_t(center.x) << 16) + 0x8000,
                     .scy = (int64_t(center.y) << 16) + 0x8000,
                     .dcx = int64_t(dst->m_dwWidth) << 15,
                     .dcy = int64_t(dst->m_dwHeight) << 15,
                     .mirror = mirror};
    std::vector<gutil::SRowSpan> own;
    // With drawn, the spans are built straight into the caller's rows, and its box is the clipped
    // one.
    std::vector<gutil::SRowSpan>& spans = drawn ? drawn->rows : own;
    if (drawn) drawn->box = b;
    if (area) footprintRows(b, m, *area, spans);
    const gutil::SRowSpan* sp = area ? spans.data() : nullptr;
    // A plain scaler may be copied for each band; a subclass's put may keep
    // state of its own, so it gets every row itself, in order.
    if (typeid(*scaler) != typeid(CScaleImageTMTC)) {
        rotateRows(dst, scaler, b, b.y, b.y + b.h, m, bg, sp);
    } else {
        // Each band makes its own scaler on the same images, so no scaler is shared between bands.
        rowBands::run(b.y, b.y + b.h, b.w, [&](int32_t y0, int32_t y1) {
            CScaleImageTMTC band(src, dst);
            rotateRows(dst, &band, b, y0, y1, m, bg, sp);
        });
    }
    // Without an area every row of the clipped box was drawn in full.
    if (drawn && !area) drawn->rows.assign(size_t(b.h), gutil::SRowSpan{b.x, b.x + b.w});
    return true;
}

// ---- reducers ----

inline void avg4Plain(sBGRA* d, sBGRA a, sBGRA b, sBGRA c, sBGRA e)
{
    d->B = static_cast<uint8_t>((a.B + b.B + c.B + e.B) >> 2);
    d->G = static_cast<uint8_t>((a.G + b.G + c.G + e.G) >> 2);
    d->R = static_cast<uint8_t>((a.R + b.R + c.R + e.R) >> 2);
    d->A = static_cast<uint8_t>((a.A + b.A + c.A + e.A) >> 2);
}

// Colours are weighted by alpha. With all four transparent only A is written, as 0, and the colour
// bytes keep what they held. One opaque red pixel and three transparent ones give red at A = 255
// >> 2 = 63.
inline void avg4Alpha(sBGRA* d, sBGRA a, sBGRA b, sBGRA c, sBGRA e)
{
    const uint32_t sa = a.A + b.A + c.A + e.A;
    if (sa == 0) {
        d->A = 0;
        return;
    }
    d->B = static_cast<uint8_t>((a.B * a.A + b.B * b.A + c.B * c.A + e.B * e.A) / sa);
    d->G = static_cast<uint8_t>((a.G * a.A + b.G * b.A + c.G * c.A + e.G * e.A) / sa);
    d->R = static_cast<uint8_t>((a.R * a.A + b.R * b.A + c.R * c.A + e.R * e.A) / sa);
    d->A = static_cast<uint8_t>(sa >> 2);
}

template <bool Alpha>
void halveRows(TMTC* dst, const TMTC* src, const sBox& b, sBGRA edge)
{
    const int32_t sw = src->m_dwWidth, sh = src->m_dwHeight;
    // Columns whose two source columns both lie inside the source.
    const int32_t xInEnd = std::min(b.x + b.w, std::max(b.x, sw / 2));
    // Source pixels past the right or bottom edge read as the edge colour.
    auto px = [&](int32_t x, int32_t y) { return (x < sw && y < sh) ? *src->seekBGRA(x, y) : edge; };
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        psBGRA d = dst->seekBGRA(b.x, y);
        int32_t x = b.x;
        // The direct path needs both source rows inside; otherwise every column goes through px.
        if (2 * y + 1 < sh && x < xInEnd) {
            const sBGRA* s0 = src->seekBGRA(2 * x, 2 * y);
            const sBGRA* s1 = src->seekBGRA(2 * x, 2 * y + 1);
#if defined(__SSE2__)
            // Two destination pixels from four source columns at a time.
            if (!Alpha && s_fastReducers) {
                const __m128i zero = _mm_setzero_si128();
                // x + 1 < xInEnd keeps all four source columns 2x .. 2x + 3 inside.
                for (; x + 1 < xInEnd; x += 2, d += 2, s0 += 4, s1 += 4) {
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0));
                    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1));
                    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(c, zero));
                    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(c, zero));
                    // lo holds pixels 0 and 1 of both rows summed, hi pixels 2 and 3; pairing the
                    // low and high halves adds 0 to 1 and 2 to 3, one destination pixel each. A
                    // sum is at most 1020, so >> 2 and the pack give avg4Plain's bytes.
                    const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(_mm_srli_epi16(sum, 2), zero));
                }
            }
#endif
            for (; x < xInEnd; ++x, ++d, s0 += 2, s1 += 2) {
                if constexpr (Alpha)
                    avg4Alpha(d, s0[0], s0[1], s1[0], s1[1]);
                else
                    avg4Plain(d, s0[0], s0[1], s1[0], s1[1]);
            }
        }
        // The columns that meet the right edge, and whole rows that meet the bottom.
        for (; x < b.x + b.w; ++x, ++d) {
            const sBGRA a = px(2 * x, 2 * y), c = px(2 * x + 1, 2 * y);
            const sBGRA e = px(2 * x, 2 * y + 1), f = px(2 * x + 1, 2 * y + 1);
            if constexpr (Alpha)
                avg4Alpha(d, a, c, e, f);
            else
                avg4Plain(d, a, c, e, f);
        }
    }
}

// Nine samples as four pixels with weights wx[i] * wy[j] (4, 2, 2, 1).
template <bool Alpha>
inline void avg9(sBGRA* d, const sBGRA* p, const uint32_t* w)
{
    // Weights times alpha: sa is at most 9 x 255 and each colour sum at most 9 x 255 x 255, well
    // inside 32 bits. The result alpha is sa / 9, the weighted mean.
    if constexpr (Alpha) {
        uint32_t sa = 0, sb = 0, sg = 0, sr = 0;
        for (int i = 0; i < 4; ++i) {
            const uint32_t wa = w[i] * p[i].A;
            sa += wa;
            sb += wa * p[i].B;
            sg += wa * p[i].G;
            sr += wa * p[i].R;
        }
        // All weighted alphas 0: only A is written.
        if (sa == 0) {
            d->A = 0;
            return;
        }
        d->B = static_cast<uint8_t>(sb / sa);
        d->G = static_cast<uint8_t>(sg / sa);
        d->R = static_cast<uint8_t>(sr / sa);
        d->A = static_cast<uint8_t>(sa / 9);
    } else {
        uint32_t sa = 0, sb = 0, sg = 0, sr = 0;
        for (int i = 0; i < 4; ++i) {
            sa += w[i] * p[i].A;
            sb += w[i] * p[i].B;
            sg += w[i] * p[i].G;
            sr += w[i] * p[i].R;
        }
        d->B = static_cast<uint8_t>(sb / 9);
        d->G = static_cast<uint8_t>(sg / 9);
        d->R = static_cast<uint8_t>(sr / 9);
        d->A = static_cast<uint8_t>(sa / 9);
    }
}

#if defined(__SSE2__)
// Plain two-thirds reduction of the destination pixel pairs (x, x + 1), x
// even, from x to xEnd: the pair reads source columns X .. X + 2 (X = 1.5x)
// of rows r0 and r1. Column sums c = wy0 r0 + wy1 r1, then 2 c[X] + c[X + 1]
// and c[X + 1] + 2 c[X + 2]: the same integer sums as avg9, at most 9 x 255,
// whose quotient by 9 is (v x 7282) >> 16 exactly in that range. Answers
// where it stopped.
int32_t twoThirdsPairsPlain(psBGRA d, const sBGRA* r0, const sBGRA* r1, int32_t x, int32_t xEnd, uint32_t wy0)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i w0 = _mm_set1_epi16(static_cast<int16_t>(wy0)), w1 = _mm_set1_epi16(static_cast<int16_t>(3 - wy0));
    // _mm_set_epi16 lists lanes from the top, so wp doubles the first pixel of p and wq the second
    // pixel of q.
    const __m128i wp = _mm_set_epi16(1, 1, 1, 1, 2, 2, 2, 2), wq = _mm_set_epi16(2, 2, 2, 2, 1, 1, 1, 1);
    const __m128i ninth = _mm_set1_epi16(7282);
    auto cols = [&](const sBGRA* a, const sBGRA* b) {
        const __m128i ra = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)), zero);
        const __m128i rb = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)), zero);
        return _mm_add_epi16(_mm_mullo_epi16(ra, w0), _mm_mullo_epi16(rb, w1));
    };
    for (; x + 1 < xEnd; x += 2, d += 2) {
        // x even makes 3x / 2 exact: x = 4 reads columns 6 .. 8 and writes pixels 4 and 5.
        const int32_t X = (3 * x) >> 1;
        // p holds columns X and X + 1, q columns X + 1 and X + 2; the eight-byte loads need X + 2
        // inside the row.
        const __m128i p = cols(r0 + X, r1 + X), q = cols(r0 + X + 1, r1 + X + 1);
        const __m128i v = _mm_add_epi16(_mm_mullo_epi16(p, wp), _mm_mullo_epi16(q, wq));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(_mm_mulhi_epu16(v, ninth), zero));
    }
    return x;
}
#endif

template <bool Alpha>
void twoThirdsRows(TMTC* dst, const TMTC* src, const sBox& b, sBGRA edge)
{
    const int64_t sw = src->m_dwWidth, sh = src->m_dwHeight;
    auto px = [&](int64_t x, int64_t y) {
        return (x < sw && y < sh) ? *src->seekBGRA(static_cast<int32_t>(x), static_cast<int32_t>(y)) : edge;
    };
    // Pairs whose three source columns lie inside the source: X + 2 < sw.
    const int64_t pairsEnd = std::min<int64_t>(b.x + b.w, ((sw - 2) * 2 + 2) / 3);
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        const int64_t Y = (3 * int64_t(y)) >> 1;
        // A destination pixel covers 1.5 source pixels each way: even rows take all of row Y
        // (weight 2) and half of Y + 1 (weight 1), odd rows the reverse; a pixel's weights sum to
        // 9.
        const uint32_t wy0 = (y & 1) ? 1 : 2, wy1 = 3 - wy0;
        const bool rowsIn = Y + 1 < sh;
        psBGRA d = dst->seekBGRA(b.x, y);
        int32_t x0 = b.x;
#if defined(__SSE2__)
        if constexpr (!Alpha) {
            if (rowsIn && s_fastReducers) {
                // A leading odd column is done alone so the pair loop starts at an even x; its
                // weights are those of an odd column, 1 then 2.
                for (; x0 < pairsEnd && (x0 & 1); ++x0, ++d) {
                    const int64_t X = (3 * int64_t(x0)) >> 1;
                    const sBGRA* s0 = src->seekBGRA(static_cast<int32_t>(X), static_cast<int32_t>(Y));
                    const sBGRA* s1 = src->seekBGRA(static_cast<int32_t>(X), static_cast<int32_t>(Y + 1));
                    const sBGRA p[4] = {s0[0], s0[1], s1[0], s1[1]};
                    const uint32_t w[4] = {wy0, 2 * wy0, wy1, 2 * wy1};
                    avg9<false>(d, p, w);
                }
                if (x0 < pairsEnd) {
                    const int32_t x1 = twoThirdsPairsPlain(d, src->seekBGRA(0, static_cast<int32_t>(Y)),
                                                           src->seekBGRA(0, static_cast<int32_t>(Y + 1)), x0,
                                                           static_cast<int32_t>(pairsEnd), wy0);
                    // The helper stops after the last pair that fits, so d and x0 move by the
                    // pixels it wrote.
                    d += x1 - x0;
                    x0 = x1;
                }
            }
        }
#endif
        for (int32_t x = x0; x < b.x + b.w; ++x, ++d) {
            const int64_t X = (3 * int64_t(x)) >> 1;
            const uint32_t wx0 = (x & 1) ? 1 : 2, wx1 = 3 - wx0;
            const uint32_t w[4] = {wx0 * wy0, wx1 * wy0, wx0 * wy1, wx1 * wy1};
            sBGRA p[4];
            // Both columns and both rows inside: read directly; otherwise px supplies the edge
            // colour for what lies outside.
            if (rowsIn && X + 1 < sw) {
                const sBGRA* s0 = src->seekBGRA(static_cast<int32_t>(X), static_cast<int32_t>(Y));
                const sBGRA* s1 = src->seekBGRA(static_cast<int32_t>(X), static_cast<int32_t>(Y + 1));
                p[0] = s0[0];
                p[1] = s0[1];
                p[2] = s1[0];
                p[3] = s1[1];
            } else {
                p[0] = px(X, Y);
                p[1] = px(X + 1, Y);
                p[2] = px(X, Y + 1);
                p[3] = px(X + 1, Y + 1);
            }
            avg9<Alpha>(d, p, w);
        }
    }
}

using TReduceRows = void (*)(TMTC* dst, const TMTC* src, const sBox& b, sBGRA edge);

// The zoom-cache reducers: the destination box clipped, then one pass of rows.
void reduceImage(TMTC* dst, const TMTC* src, const sBox& rect, bool alpha, TColor32 edge, TReduceRows withAlpha,
                 TReduceRows plain)
{
    // Images not ready, or a box outside the destination: nothing is written.
    if (!channel::isImageReady(dst) || !channel::isImageReady(src)) return;
    sBox b = rect;
    if (!dst->clipping(b)) return;
    sBGRA e;
    e.all = edge;
    (alpha ? withAlpha : plain)(dst, src, b, e);
}

}  // namespace

namespace gutil {

bool stretchZoomRotate(TMTC* dst, const TMTC* src, CScaleImageTMTC* scaler, const TPoint& center, const sBox& box,
                       float angle, float zoom, TColor32 bg)
{
    return rotateView(dst, src, scaler, center, box, angle, zoom, bg, false);
}

bool stretchZoomRotateMirror(TMTC* dst, const TMTC* src, CScaleImageTMTC* scaler, const TPoint& center,
                             const sBox& box, float angle, float zoom, TColor32 bg)
{
    return rotateView(dst, src, scaler, center, box, angle, zoom, bg, true);
}

// Only the squares meeting area are drawn; drawn, when given, receives the clipped box and the
// spans.
bool stretchZoomRotatePart(TMTC* dst, const TMTC* src, CScaleImageTMTC* scaler, const TPoint& center,
                           const sBox& box, float angle, float zoom, TColor32 bg, bool mirror, const sBox& area,
                           SViewSpans* drawn)
{
    return rotateView(dst, src, scaler, center, box, angle, zoom, bg, mirror, &area, drawn);
}

bool scaleRotateBytes(uint8_t* dst, const uint8_t* src, const sSize& dstSize, const sSize& srcSize,
                      const TPoint& center, float angle, float zoomX, float zoomY, uint8_t bg)
{
    // The whole destination is drawn; there is no box or clipping.
    if (!dst || !src || dstSize.x <= 0 || dstSize.y <= 0 || srcSize.x <= 0 || srcSize.y <= 0) return false;
    int64_t kx, ky;
    if (!zoomStep(zoomX, kx) || !zoomStep(zoomY, ky)) return false;
    CScaleImageBYTE scaler(src, dst, srcSize, dstSize);

    const int64_t s = roundFix(std::sin(static_cast<long double>(angle)));
    const int64_t c = roundFix(std::cos(static_cast<long double>(angle)));
    // Unlike the turned view, the centre gets no half pixel here, and each axis has its own step.
    const int64_t scx = int64_t(center.x) << 16, scy = int64_t(center.y) << 16;
    const int64_t dcx = int64_t(dstSize.x) << 15, dcy = int64_t(dstSize.y) << 15;

    std::vector<int64_t> corners(2 * static_cast<size_t>(dstSize.x));
    for (int32_t y = 0; y < dstSize.y; ++y) {
        const int64_t dy = (int64_t(y) << 16) + 0x8000 - dcy;
        const int64_t dyS = fxMul(dy, s), dyC = fxMul(dy, c);
        for (int32_t x = 0; x < dstSize.x; ++x) {
            const int64_t dx = (int64_t(x) << 16) + 0x8000 - dcx;
            // The zoom is applied after the turn, per axis, to the turned offset.
            corners[2 * size_t(x)] = fxMul(fxMul(dx, c) - dyS, kx) + scx - kx / 2;
            corners[2 * size_t(x) + 1] = fxMul(fxMul(dx, s) + dyC, ky) + scy - ky / 2;
        }
        // Rows are dstSize.x bytes apart, with no padding.
        scaler.averageSquares(dst + static_cast<intptr_t>(y) * dstSize.x, corners.data(), dstSize.x, kx, ky, bg);
    }
    return true;
}

void halveImage(TMTC* dst, const TMTC* src, const sBox& rect, bool alpha, TColor32 edge)
{
    // Destination pixel (x, y) averages source 2x .. 2x + 1 by 2y .. 2y + 1.
    reduceImage(dst, src, rect, alpha, edge, halveRows<true>, halveRows<false>);
}

void twoThirdsImage(TMTC* dst, const TMTC* src, const sBox& rect, bool alpha, TColor32 edge)
{
    // Destination pixel (x, y) averages the source block from 1.5x, 1.5y with weights 4, 2, 2, 1.
    reduceImage(dst, src, rect, alpha, edge, twoThirdsRows<true>, twoThirdsRows<false>);
}

}  // namespace gutil
