#include "brush/pen_render5.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "brush/dab_edge.h"
#include "brush/dab_put.h"
#include "brush/nib_math.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke.h"
#include "document/layer_mode.h"
#include "document/paint_procs.h"
#include "raster/draw_trunc.h"
#include "raster/paper_pixel.h"
#include "raster/row_put.h"
#include "raster/std_paint.h"

namespace {

constexpr float kSub = 1.0f / 6.0f;
constexpr float kSub0 = 1.0f / 12.0f;

// Tests switch the dab kernels to the paper's slots for every pixel.
bool s_plainPuts = false;

// The alpha handed to the put: round-half-even(a * p).
inline uint32_t scaled(int32_t a, float p) { return static_cast<uint32_t>(drawTrunc::round32(static_cast<float>(a) * p)); }

inline int32_t tableIndex(float v)
{
    const int32_t i = drawTrunc::round32(v);
    return i < 0 ? 0 : (i > 512 ? 512 : i);
}

// max(1, ceil(count * a0 / 36))
inline int32_t edgeAlpha(int32_t count, int32_t a0) { return std::max(1, (count * a0 + 35) / 36); }

// A rectangle of the target: [x0, x1) x [y0, y1), clipped; false when empty.
struct SBox {
    int32_t x0, y0, x1, y1;
};

bool clipBox(double l, double t, double r, double b, int32_t tw, int32_t th, SBox& out)
{
    l = std::max(std::floor(l), 0.0);
    t = std::max(std::floor(t), 0.0);
    r = std::min(std::ceil(r), static_cast<double>(tw));
    b = std::min(std::ceil(b), static_cast<double>(th));
    if (!(l < r) || !(t < b)) return false;
    out = {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(b)};
    return true;
}

// The 8-bit target: coverage value col with the dab alpha as weight.
struct STarget8 {
    TChannel& ch;
    Paper::fptrPutCh put;
    uint32_t col;
    int32_t width() const { return ch.m_dwWidth; }
    int32_t height() const { return ch.m_dwHeight; }
    void operator()(int32_t x, int32_t y, uint32_t a) const
    {
        if (a != 0) put(channel::seekPixel8(ch, x, y), x, y, col, a);
    }
    // [x0, x1) of row y with one weight.
    void fill(int32_t x0, int32_t x1, int32_t y, uint32_t a) const
    {
        for (int32_t x = x0; x < x1; ++x) (*this)(x, y, a);
    }
    // x0 .. x0 + n - 1 of row y, pixel i with weight w[i].
    void putRow(int32_t x0, int32_t n, int32_t y, const uint32_t* w) const
    {
        for (int32_t i = 0; i < n; ++i) (*this)(x0 + i, y, w[i]);
    }
};

// The 8-bit target under the plain put and alphaPutMax: the put inlined.
struct STarget8Max {
    // Each pixel's put depends on that pixel alone: a row may go in any order.
    static constexpr bool kAnyOrder = true;
    TChannel& ch;
    uint32_t col;
    int32_t width() const { return ch.m_dwWidth; }
    int32_t height() const { return ch.m_dwHeight; }
    void operator()(int32_t x, int32_t y, uint32_t a) const
    {
        if (a != 0) dabPut::putMax(channel::seekPixel8(ch, x, y), col, a);
    }
    void fill(int32_t x0, int32_t x1, int32_t y, uint32_t a) const
    {
        if (a == 0 || x1 <= x0) return;
        const uint8_t v = stdPaint::mul255(col, a);
        uint8_t* p = channel::seekPixel8(ch, x0, y);
        for (int32_t i = 0, n = x1 - x0; i < n; ++i) p[i] = std::max(p[i], v);
    }
    void putRow(int32_t x0, int32_t n, int32_t y, const uint32_t* w) const
    {
        for (int32_t i = 0; i < n; ++i) (*this)(x0 + i, y, w[i]);
    }
};

struct STarget32 {
    STarget32(TMTC& t, Paper::fptrPutTC p, uint32_t c)
        : tc(t), put(p), base(p == Paper::putProcs::tcPlain ? Paper::fnPutBase : nullptr), col(c)
    {
    }
    TMTC& tc;
    Paper::fptrPutTC put;
    fptrPixelPut4core base;  // the plain variant's final put, called without the detour
    uint32_t col;
    int32_t width() const { return tc.m_dwWidth; }
    int32_t height() const { return tc.m_dwHeight; }
    void operator()(int32_t x, int32_t y, uint32_t a) const
    {
        if (a == 0) return;
        if (base)
            base(tc.seekBGRA(x, y), col, a);
        else
            put(tc.seekBGRA(x, y), x, y, col, a);
    }
    void fill(int32_t x0, int32_t x1, int32_t y, uint32_t a) const
    {
        for (int32_t x = x0; x < x1; ++x) (*this)(x, y, a);
    }
    void putRow(int32_t x0, int32_t n, int32_t y, const uint32_t* w) const
    {
        for (int32_t i = 0; i < n; ++i) (*this)(x0 + i, y, w[i]);
    }
};

// The 32-bit target under the plain put with a known final put Fn: no slot
// per pixel, and full spans go to the put's row form. Over: Fn is
// Paper::pixelPutOver, served by the table form.
template <fptrPixelPut4core Fn, bool Over>
struct STarget32Base {
    static constexpr bool kAnyOrder = true;
    STarget32Base(TMTC& t, uint32_t c) : tc(t), col(c)
    {
        if constexpr (Over)
            over = dabPut::overTable();
        else
            forms = rowPut::formsOf(Fn);
    }
    TMTC& tc;
    uint32_t col;
    const uint16_t* over = nullptr;
    SRowPutForms forms{};
    int32_t width() const { return tc.m_dwWidth; }
    int32_t height() const { return tc.m_dwHeight; }
    [[gnu::flatten]] void operator()(int32_t x, int32_t y, uint32_t a) const
    {
        if (a == 0) return;
        if constexpr (Over)
            dabPut::putOver(tc.seekBGRA(x, y), col, a, over);
        else
            Fn(tc.seekBGRA(x, y), col, a);
    }
    [[gnu::flatten]] void fill(int32_t x0, int32_t x1, int32_t y, uint32_t a) const
    {
        if (a == 0 || x1 <= x0) return;
        const psBGRA d = tc.seekBGRA(x0, y);
        if constexpr (Over) {
            dabPut::fillOver(d, col, x1 - x0, a, over);
        } else {
            rowPut::fillRow(forms, d, col, x1 - x0, a);
        }
    }
    // Runs of weights gathered for one call; the AVX2 level only.
    static constexpr bool kRuns = Over;
    dabPut::SOverRun run(int32_t x0, int32_t n, int32_t y, const uint32_t* w) const
    {
        return {tc.seekBGRA(x0, y), w, n};
    }
    void putRuns(const dabPut::SOverRun* runs, int32_t count) const { dabPut::putOverRunsAVX2(runs, count, col, over); }
    [[gnu::flatten]] void putRow(int32_t x0, int32_t n, int32_t y, const uint32_t* w) const
    {
        if constexpr (Over) {
            dabPut::putOverRow(tc.seekBGRA(x0, y), col, n, w, over);
        } else {
            for (int32_t i = 0; i < n; ++i) (*this)(x0 + i, y, w[i]);
        }
    }
};

// Targets that put gathered runs of weights in one call.
template <class T>
concept TakesRuns = T::kRuns;

// The column kernel is the row kernel with x and y exchanged.
template <class T>
struct STransposed {
    static constexpr bool kAnyOrder = requires { T::kAnyOrder; };
    const T& t;
    int32_t width() const { return t.height(); }
    int32_t height() const { return t.width(); }
    void operator()(int32_t x, int32_t y, uint32_t a) const { t(y, x, a); }
    void fill(int32_t x0, int32_t x1, int32_t y, uint32_t a) const
    {
        for (int32_t x = x0; x < x1; ++x) t(y, x, a);
    }
    void putRow(int32_t x0, int32_t n, int32_t y, const uint32_t* w) const
    {
        for (int32_t i = 0; i < n; ++i) t(y, x0 + i, w[i]);
    }
};

struct SKernelIn {
    float cx, cy;  // centre, already on the pixel centre
    float W, H, s;
    float p;
    bool aa;
    const CGradeMapObj5* map;
    const CPenRender5* ren;
    const uint8_t* prof = nullptr;  // profileAlpha per distance table entry, when built
    bool opaque = false;            // every entry of prof is 255
    dabEdge::SRim rim{};            // prof's two levels, when it has two
    bool falls = false;             // see dabEdge::SWeigh
};

// CGradeMapObj5::getAlpha with the ratio limited to 0..1, inline for the pixel loops.
inline int32_t profileAlpha(const CGradeMapObj5& map, float d)
{
    const int32_t n = map.maxIndex();
    if (n <= 0) return 255;
    d = d < 0 ? 0.0f : (d > 1.0f ? 1.0f : d);
    const int32_t i = drawTrunc::round32(static_cast<double>(n) * d);
    return map.table()[i < 0 ? 0 : (i > n ? n : i)];
}

bool kernelBox(const SKernelIn& k, int32_t tw, int32_t th, SBox& box)
{
    const double sw = std::fabs(static_cast<double>(k.s) * k.H);
    return clipBox(k.cx - k.W - sw, k.cy - k.H, k.cx + k.W + sw, k.cy + k.H, tw, th, box);
}

#if defined(__SSE2__)
// A row's six sub-rows, four lanes at a time.
struct SSubRows4 {
    __m128 st, en, ys;
};

inline float hmin(__m128 v)
{
    v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtss_f32(_mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1))));
}

inline float hmax(__m128 v)
{
    v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtss_f32(_mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1))));
}

// Row py's six sub-rows as the scalar set-up makes them, four lanes at a
// time: the same operations in the same order (std::max(p, q) is
// _mm_max_ps(q, p), std::min likewise), sub-rows that cover nothing and
// lanes 6 and 7 left empty. Returns the covering sub-rows as bits (0: none).
struct SRowSetUp4 {
    __m128 jk[2], cy, hh, w, h, left, right;
    SRowSetUp4(float cyIn, float W, float H, float l, float r)
    {
        alignas(16) float j[8];
        for (int32_t i = 0; i < 8; ++i) j[i] = i * kSub;
        jk[0] = _mm_load_ps(j), jk[1] = _mm_load_ps(j + 4);
        cy = _mm_set1_ps(cyIn), hh = _mm_set1_ps(H * H), w = _mm_set1_ps(W), h = _mm_set1_ps(H);
        left = _mm_set1_ps(l), right = _mm_set1_ps(r);
    }
};

inline int32_t subRowsOf(const SRowSetUp4& u, int32_t py, float cxr, SSubRows4 rows[2], float& minSt, float& maxEn)
{
    const __m128 base = _mm_set1_ps(static_cast<float>(py) + kSub0), c0 = _mm_set1_ps(cxr);
    const __m128 pinf = _mm_set1_ps(HUGE_VALF), ninf = _mm_set1_ps(-HUGE_VALF);
    __m128 mn = pinf, mx = ninf;
    int32_t bits = 0;
    for (int32_t k = 0; k < 2; ++k) {
        const __m128 y = _mm_sub_ps(_mm_add_ps(base, u.jk[k]), u.cy), yy = _mm_mul_ps(y, y);
        const __m128 c = _mm_div_ps(_mm_mul_ps(_mm_sqrt_ps(_mm_sub_ps(u.hh, yy)), u.w), u.h);
        const __m128 a = _mm_max_ps(u.left, _mm_sub_ps(c0, c)), b = _mm_min_ps(u.right, _mm_add_ps(c0, c));
        __m128 ok = _mm_and_ps(_mm_cmplt_ps(yy, u.hh), _mm_cmplt_ps(a, b));
        if (k == 1) ok = _mm_and_ps(ok, _mm_castsi128_ps(_mm_set_epi32(0, 0, -1, -1)));
        rows[k].st = _mm_or_ps(_mm_and_ps(ok, a), _mm_andnot_ps(ok, pinf));
        rows[k].en = _mm_or_ps(_mm_and_ps(ok, b), _mm_andnot_ps(ok, ninf));
        rows[k].ys = _mm_and_ps(ok, y);
        mn = _mm_min_ps(mn, rows[k].st), mx = _mm_max_ps(mx, rows[k].en);
        bits |= _mm_movemask_ps(ok) << (4 * k);
    }
    minSt = hmin(mn), maxEn = hmax(mx);
    return bits;
}

#endif

// 6 x 6 supersampling of every pixel; the shear runs along rows.
template <class T>
void smallKernel(const T& put, const SKernelIn& k)
{
    if (!(k.W > 0) || !(k.H > 0)) return;
    SBox box;
    if (!kernelBox(k, put.width(), put.height(), box)) return;
    const uint32_t full = scaled(255, k.p);
    for (int32_t py = box.y0; py < box.y1; ++py) {
        const float shift = k.s * (static_cast<float>(py) - k.cy);
        for (int32_t px = box.x0; px < box.x1; ++px) {
            int32_t count = 0;
            float minX = 0, maxX = 0, minY = 0, maxY = 0;
            for (int32_t j = 0; j < 6; ++j) {
                const float dy = static_cast<float>(py) + kSub0 + j * kSub - k.cy;
                const float ry = (dy / k.H) * (dy / k.H);
                if (ry > 1.0f) continue;
                auto dxAt = [&](int32_t i) { return static_cast<float>(px) + kSub0 + i * kSub - k.cx - shift; };
                auto inside = [&](int32_t i) {
                    const float dx = dxAt(i) / k.W;
                    return dx * dx + ry <= 1.0f;
                };
                int32_t l = 0;
                while (l < 6 && !inside(l)) ++l;
                if (l == 6) continue;
                int32_t r = 5;
                while (!inside(r)) --r;
                if (count == 0) {
                    minX = dxAt(l), maxX = dxAt(r), minY = dy, maxY = dy;
                } else {
                    minX = std::min(minX, dxAt(l)), maxX = std::max(maxX, dxAt(r));
                    minY = std::min(minY, dy), maxY = std::max(maxY, dy);
                }
                count += r - l + 1;
            }
            if (count == 0) continue;
            if (!k.aa) {
                put(px, py, full);
                continue;
            }
            // Where the ray from the centre through the middle of the
            // covered samples meets the rim.
            const float mx = std::fabs(maxX + minX) / 2.0f, my = std::fabs(maxY + minY) / 2.0f;
            float ex = 0, ey = k.H;
            if (mx != 0) {
                const float q = my / mx;
                ex = k.W * k.H / std::sqrt(k.W * k.W * q * q + k.H * k.H);
                ey = ex * q;
            }
            const float ratio = (mx == 0 || std::fabs(ex) < std::fabs(ey)) ? my / ey : mx / ex;
            put(px, py, scaled(edgeAlpha(count, profileAlpha(*k.map, ratio)), k.p));
        }
    }
}

#if defined(__SSE2__)
// The edge walks of a row, eight pixels at a time: from xs up to the first
// fully covered pixel L and from xe down to the last one R, each partly
// covered pixel put on the way. The first eight are the four at each end
// (the row's first and last eight when it is narrower). False when no pixel
// is fully covered (the left walk then put the whole row).
template <class T>
bool edgeWalk(const T& put, const SKernelIn& k, const SSubRows4 rows[2], int32_t py, int32_t xs, int32_t xe, float cxr,
              float toW, float toH, uint32_t full, int32_t& L, int32_t& R)
{
    dabEdge::SSubRows sr;
    {
        alignas(16) float st[8], en[8], ys[8];
        for (int32_t h = 0; h < 2; ++h) {
            _mm_store_ps(st + 4 * h, rows[h].st);
            _mm_store_ps(en + 4 * h, rows[h].en);
            _mm_store_ps(ys + 4 * h, rows[h].ys);
        }
        // Sub-rows that cover nothing hold an empty span; leave them out.
        for (int32_t j = 0; j < 6; ++j)
            if (st[j] < en[j]) sr.st[sr.n] = st[j], sr.en[sr.n] = en[j], sr.ys[sr.n] = ys[j], ++sr.n;
    }
    const dabEdge::SWeigh weigh{cxr, toW, toH, k.p, k.aa, k.prof, full, k.opaque, k.rim, k.falls};
    dabEdge::SChunk ch;
    int32_t xa = xs, xb = xe - xs < 8 ? xs + 4 : xe - 3;
    dabEdge::coverQuads(sr, weigh, xa, xb, ch);
    auto lane = [&](int32_t x) { return x - xa < 4 && x >= xa ? x - xa : (x - xb < 4 && x >= xb ? x - xb + 4 : -1); };
    L = -1;
    for (int32_t x = xs; x <= xe; ++x) {
        int32_t i = lane(x);
        if (i < 0) {
            xa = x, xb = x + 4, i = 0;
            dabEdge::coverQuads(sr, weigh, xa, xb, ch);
        }
        if (ch.count[i] == 36) {
            L = x;
            break;
        }
        if (ch.weight[i] != 0) put(x, py, ch.weight[i]);
    }
    if (L < 0) return false;
    R = L;
    for (int32_t x = xe; x > L; --x) {
        int32_t i = lane(x);
        if (i < 0) {
            xa = x - 7, xb = x - 3, i = 7;
            dabEdge::coverQuads(sr, weigh, xa, xb, ch);
        }
        if (ch.count[i] == 36) {
            R = x;
            break;
        }
        if (ch.weight[i] != 0) put(x, py, ch.weight[i]);
    }
    return true;
}
#endif

#if defined(__SSE2__)
// rowKernel at the AVX2 level, a block of rows at a time: the rows' sub-rows
// set up together, then each row's weights taken at once and put as spans
// (the full run as one fill when it is long).
template <class T>
void rowSpans(const T& put, const SKernelIn& k, const SBox& box, uint32_t full, float capY, float toW, float toH)
{
    thread_local std::vector<uint32_t> weights;
    thread_local std::vector<dabEdge::SRowPrep> preps;
    thread_local std::vector<dabEdge::SRowSpan> spans;
    thread_local std::vector<dabPut::SOverRun> runs;
    const int32_t stride = box.x1 - box.x0 + 8;
    // About 64 KB of weights per block.
    const int32_t block = std::clamp(16384 / stride, 1, std::min(64, box.y1 - box.y0));
    weights.resize(size_t(stride) * size_t(block));
    preps.resize(size_t(block));
    spans.resize(size_t(block));
    runs.resize(size_t(block) * 2);
    const dabEdge::SDabRows rows{k.cx, k.cy, k.W, k.H, k.s, static_cast<float>(box.x0),
                                 static_cast<float>(box.x1) - kSub, box.x0, box.x1, capY, toH};
    const dabEdge::SWeigh weigh{0, toW, toH, k.p, k.aa, k.prof, full, k.opaque, k.rim, k.falls};
    const bool small = dabEdge::smallRowsFit(rows, weigh);
    for (int32_t y0 = box.y0; y0 < box.y1; y0 += block) {
        const int32_t n = std::min(block, box.y1 - y0);
        dabEdge::prepareRows(rows, y0, n, preps.data());
        // All the block's weights before any put: the puts then read them
        // whole, not from stores still in flight.
        dabEdge::weighRows(preps.data(), n, weigh, weights.data(), stride, spans.data(), small);
        // Weighted runs in one call where the target takes them so.
        int32_t nr = 0;
        auto putRow = [&](int32_t x0, int32_t m, int32_t py, const uint32_t* w) {
            if constexpr (TakesRuns<T>) {
                if (m > 0) runs[size_t(nr++)] = put.run(x0, m, py, w);
            } else {
                put.putRow(x0, m, py, w);
            }
        };
        for (int32_t i = 0; i < n; ++i) {
            const int32_t py = y0 + i;
            uint32_t* w = weights.data() + size_t(i) * size_t(stride);
            const dabEdge::SRowSpan& sp = spans[size_t(i)];
            if (sp.xe < sp.xs) continue;
            const int32_t xs = sp.xs, m = sp.xe - sp.xs + 1;
            if (sp.l > sp.r) {
                putRow(xs, m, py, w);
            } else if (sp.r - sp.l < 16) {
                std::fill(w + (sp.l - xs), w + (sp.r + 1 - xs), full);
                putRow(xs, m, py, w);
            } else {
                putRow(xs, sp.l - xs, py, w);
                put.fill(sp.l, sp.r + 1, py, full);
                putRow(sp.r + 1, sp.xe - sp.r, py, w + (sp.r + 1 - xs));
            }
        }
        if constexpr (TakesRuns<T>) put.putRuns(runs.data(), nr);
    }
}
#endif

// Large ellipses in row form: edge pixels supersampled, the interior read
// from the distance table until the profile reaches 255, the rest one constant.
template <class T>
void rowKernel(const T& put, const SKernelIn& k)
{
    if (!(k.W > 0) || !(k.H > 0)) return;
    SBox box;
    if (!kernelBox(k, put.width(), put.height(), box)) return;
    const uint32_t full = scaled(255, k.p);
    const float left = static_cast<float>(box.x0), right = static_cast<float>(box.x1) - kSub;
    const float capY = std::trunc(k.H) + (k.H - std::trunc(k.H)) / 2.0f;
    const float toW = 512.0f / k.W, toH = 512.0f / k.H;
    alignas(16) float st[8], en[8], ys[8];
#if defined(__SSE2__)
    const SRowSetUp4 setUp(k.cy, k.W, k.H, left, right);
    // At the AVX2 level a row's weights are taken at once and put as spans,
    // where the target's puts may go in any order.
    if constexpr (requires { T::kAnyOrder; }) {
        if (T::kAnyOrder && !s_plainPuts && (k.prof || !k.aa) && dabEdge::useAVX2()) {
            rowSpans(put, k, box, full, capY, toW, toH);
            return;
        }
    }
#endif
    for (int32_t py = box.y0; py < box.y1; ++py) {
        const float cxr = k.cx + k.s * (static_cast<float>(py) - k.cy);
        int32_t n = 0;
        float minSt = 0, maxEn = 0;
#if defined(__SSE2__)
        // The sub-rows in two vectors; n only tells whether any covers.
        SSubRows4 rows[2];
        if (!s_plainPuts) n = subRowsOf(setUp, py, cxr, rows, minSt, maxEn);
        for (int32_t j = 0; j < (s_plainPuts ? 6 : 0); ++j) {
#else
        for (int32_t j = 0; j < 6; ++j) {
#endif
            const float y = static_cast<float>(py) + kSub0 + j * kSub - k.cy;
            if (!(y * y < k.H * k.H)) continue;
            const float c = std::sqrt(k.H * k.H - y * y) * k.W / k.H;
            const float a = std::max(cxr - c, left), b = std::min(cxr + c, right);
            if (!(a < b)) continue;  // wholly outside the target
            minSt = n ? std::min(minSt, a) : a;
            maxEn = n ? std::max(maxEn, b) : b;
            st[n] = a, en[n] = b, ys[n] = y, ++n;
        }
        if (n == 0) continue;
        const int32_t xs = std::max(box.x0, static_cast<int32_t>(std::floor(minSt)));
        const int32_t xe = std::min(box.x1 - 1, static_cast<int32_t>(std::ceil(maxEn)) - 1);

        // Supersampled coverage of one pixel; true when all 36 samples are in.
        auto edge = [&](int32_t x) {
            const float fx = static_cast<float>(x);
            int32_t count = 0;
            float minX = 0, maxX = 0, minY = 0, maxY = 0;
            for (int32_t j = 0; j < n; ++j) {
                const float a = std::max(fx, st[j]), b = std::min(fx + 1.0f, en[j]);
                if (!(b > a)) continue;
                const int32_t c = std::min(6, static_cast<int32_t>(std::ceil((b - a) * 6.0f)));
                if (count == 0) {
                    minX = a - cxr, maxX = b - cxr, minY = ys[j], maxY = ys[j];
                } else {
                    minX = std::min(minX, a - cxr), maxX = std::max(maxX, b - cxr);
                    minY = std::min(minY, ys[j]), maxY = std::max(maxY, ys[j]);
                }
                count += c;
            }
            if (count == 36) return true;
            if (count == 0) return false;
            if (!k.aa) {
                put(x, py, full);
                return false;
            }
            const int32_t ix = tableIndex(std::fabs(minX + maxX) / 2.0f * toW);
            const int32_t iy = tableIndex(std::fabs(minY + maxY) / 2.0f * toH);
            const int32_t a = k.prof ? k.prof[ix * 513 + iy] : profileAlpha(*k.map, k.ren->distance(ix, iy));
            put(x, py, scaled(edgeAlpha(count, a), k.p));
            return false;
        };

        int32_t L = xs, R = xe;
#if defined(__SSE2__)
        if (!s_plainPuts) {
            if (!edgeWalk(put, k, rows, py, xs, xe, cxr, toW, toH, full, L, R)) continue;
        } else
#endif
        {
            while (L <= xe && !edge(L)) ++L;
            if (L > xe) continue;  // no fully covered pixel: the edge walk did the row
            while (R > L && !edge(R)) --R;
        }

        if (!k.aa) {
            put.fill(L, R + 1, py, full);
            continue;
        }
        const int32_t iy = tableIndex(std::min(std::fabs(static_cast<float>(py) + 0.5f - k.cy), capY) * toH);
        auto inner = [&](int32_t x) {
            const int32_t ix = tableIndex(std::fabs(static_cast<float>(x) + 0.5f - cxr) * toW);
            // The table is symmetric; this order walks along its rows.
            const int32_t a = k.prof ? k.prof[iy * 513 + ix] : profileAlpha(*k.map, k.ren->distance(iy, ix));
            put(x, py, scaled(a, k.p));
            return a == 255;
        };
        int32_t l = L, r = R;
        if (!s_plainPuts && k.prof) {
            // One look at each end first (a hard profile is 255 from there
            // on), then eight pixels at a time: from L up to the first pixel
            // of alpha 255 and from R down to the last one, each passed pixel put.
            const dabEdge::SWeigh weigh{cxr, toW, toH, k.p, k.aa, k.prof, full, k.opaque, k.rim, k.falls};
            dabEdge::SInner in;
            if (!inner(L)) {
                l = -1;
                for (int32_t x = L + 1; l < 0 && x <= R; x += 8) {
                    dabEdge::innerChunk(weigh, iy, x, in);
                    const int32_t m = std::min(8, R - x + 1);
                    const uint32_t stop = in.opaque & (0xFFu >> (8 - m));
                    const int32_t n = stop ? __builtin_ctz(stop) + 1 : m;
                    put.putRow(x, n, py, in.weight);
                    if (stop) l = x + n - 1;
                }
                if (l < 0) continue;
            }
            r = l;
            if (R > l && inner(R)) {
                r = R;
            } else {
                for (int32_t x = R - 1, found = 0; !found && x > l; x -= 8) {
                    // Lanes hold x - 7 .. x; only pixels right of l.
                    const int32_t lo = std::max(0, l + 1 - (x - 7));
                    dabEdge::innerChunk(weigh, iy, x - 7, in);
                    const uint32_t stop = in.opaque & (0xFFu << lo) & 0xFFu;
                    const int32_t from = stop ? 31 - __builtin_clz(stop) : lo;
                    put.putRow(x - 7 + from, 8 - from, py, in.weight + from);
                    if (stop) r = x - 7 + from, found = 1;
                }
            }
        } else {
            while (l <= R && !inner(l)) ++l;
            if (l > R) continue;
            while (r > l && !inner(r)) --r;
        }
        put.fill(l + 1, r, py, full);
    }
}

constexpr size_t kTableEntries = 513 * 513;

const std::vector<float>& sharedDistanceTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(kTableEntries);
        for (int32_t i = 0; i <= 512; ++i)
            for (int32_t j = 0; j <= 512; ++j)
                t[static_cast<size_t>(i) * 513 + j] = std::sqrt(static_cast<float>(i * i + j * j)) / 512.0f;
        return t;
    }();
    return table;
}

// A profile table with what the dab loops read of it as a whole.
struct SProfile {
    std::shared_ptr<const std::vector<uint8_t>> table;
    bool opaque = false;
    dabEdge::SRim rim;
    bool falls = false;
};

// The profile tables of the last few records any renderer asked for (the
// players of a replay and the main window's renderer switch between a
// handful; every paper has renderers of its own); the map's table is a
// function of its record and size alone, and so are the facts scanned from it.
SProfile sharedProfileTable(const CGradeMapObj5& map)
{
    struct SEntry {
        SGradeMapParam of;
        int32_t maxIndex;
        SProfile profile;
    };
    static std::mutex lock;
    static std::vector<SEntry> recent;  // the most recently used last
    constexpr size_t kKept = 8;
    const std::lock_guard<std::mutex> hold(lock);
    for (size_t i = 0; i < recent.size(); ++i) {
        if (recent[i].maxIndex != map.maxIndex() || !isSameGradeMapParam(recent[i].of, map.param())) continue;
        std::rotate(recent.begin() + long(i), recent.begin() + long(i) + 1, recent.end());
        return recent.back().profile;
    }
    // Three spare bytes: the AVX2 edge and interior forms read each entry
    // as the low byte of a 32-bit load.
    auto table = std::make_shared<std::vector<uint8_t>>(kTableEntries + 3, 0);
    const std::vector<float>& d = sharedDistanceTable();
    for (size_t i = 0; i < kTableEntries; ++i) (*table)[i] = static_cast<uint8_t>(profileAlpha(map, d[i]));
    SProfile p;
    p.table = table;
    p.opaque = std::all_of(table->begin(), table->begin() + long(kTableEntries), [](uint8_t a) { return a == 255; });
    p.rim = dabEdge::rimOf(table->data());
    p.falls = !p.opaque && p.rim.from < 0 && dabEdge::fallsOf(table->data());
    if (recent.size() == kKept) recent.erase(recent.begin());
    recent.push_back({map.param(), map.maxIndex(), p});
    return p;
}

}  // namespace

// ---------------------------------------------------------------- construction

CPenRender5::CPenRender5(TStroke* stroke)
    : FStroke(stroke),
      FMapObj(std::make_unique<CGradeMapObj5>(1024)),
      FBitmapShape(std::make_unique<CPenBitmapShape5>(FMapObj.get())),
      FDistanceTable(sharedDistanceTable().data())
{
    initPenParam(FPenParam, 10.0f);
    initPenAttr(FPenAttr);
}

CPenRender5::~CPenRender5() = default;

void CPenRender5::setPlainPuts(bool on) { s_plainPuts = on; }

const uint8_t* CPenRender5::profileTable()
{
    if (!FProfileTable || !isSameGradeMapParam(FProfileTableOf, FMapObj->param())) {
        const SProfile p = sharedProfileTable(*FMapObj);
        FProfileTable = p.table;
        FProfileTableOf = FMapObj->param();
        FProfileOpaque = p.opaque;
        FProfileRim = p.rim;
        FProfileFalls = p.falls;
    }
    return FProfileTable->data();
}

IPenRender5Paper* CPenRender5::setPaper(IPenRender5Paper* paper)
{
    IPenRender5Paper* old = FPaper;
    FPaper = paper;
    return old;
}

TStroke* CPenRender5::setStroke(TStroke* stroke)
{
    TStroke* old = FStroke;
    FStroke = stroke;
    return old;
}

// ---------------------------------------------------------------- parameters

bool CPenRender5::changePenParam(const SPenParam* prm)
{
    if (!prm || isSamePenParam(FPenParam, *prm)) return false;
    FPenParam = *prm;
    return true;
}

bool CPenRender5::changePenAttr(const SPenAttr* prm)
{
    if (!prm || isSamePenAttr(FPenAttr, *prm)) return false;
    FPenAttr = *prm;
    return true;
}

bool CPenRender5::changeGradeParam(const SGradeMapParam* prm) { return prm && FMapObj->setParam(prm); }

bool CPenRender5::changeMode(uint8_t ren, uint8_t shp, int32_t sub, uint8_t rentype)
{
    const SPenRenderAttr old = FRenderAttr;
    if (ren != 255) FRenderAttr.renderMode = ren;
    if (sub >= 0) FRenderAttr.subRenderMode = static_cast<uint8_t>(sub);
    if (shp != 255) FRenderAttr.shapeMode = shp;
    FRenderAttr.renderType = rentype;
    return old.renderMode != FRenderAttr.renderMode || old.subRenderMode != FRenderAttr.subRenderMode ||
           old.shapeMode != FRenderAttr.shapeMode || old.renderType != FRenderAttr.renderType;
}

bool CPenRender5::changeRenderMode(const SPenRenderAttr* attr)
{
    return attr && changeMode(attr->renderMode, attr->shapeMode, attr->subRenderMode, attr->renderType);
}

bool CPenRender5::changeRenderParam(const SPenRenderAttr* attr, int32_t f)
{
    if (!attr) return false;
    bool changed = false;
    auto copy = [&](LDATA& dst, const LDATA& src, int32_t bit) {
        if (!(f & bit) || dst.all == src.all) return;
        dst = src;
        changed = true;
    };
    copy(FRenderAttr.param1, attr->param1, 1);
    copy(FRenderAttr.param2, attr->param2, 2);
    copy(FRenderAttr.param3, attr->param3, 4);
    return changed;
}

bool CPenRender5::changeRenderAttr(const SPenRenderAttr* attr, int32_t f)
{
    const bool a = changeRenderMode(attr);
    const bool b = changeRenderParam(attr, f);
    return a || b;
}

void CPenRender5::setPenShapeObj(CPenShapeObj* obj, bool map, bool prm, bool atr)
{
    if (obj && obj->hasImage()) {
        FShapeObj = obj;
        FUseBitmap = true;
        FBitmapShape->buildImage(obj, true);  // a failed build leaves the nib disabled
    } else {
        FShapeObj = nullptr;
        FUseBitmap = false;
        FBitmapZoom = 0;
    }
    if (!obj) return;
    if (prm) changePenParam(&obj->penParam);
    if (atr) changePenAttr(&obj->penAttr);
    if (map) changeGradeParam(&obj->gradMap);
}

bool CPenRender5::updatePenColor()
{
    if (!FStroke) return false;
    FPenColor.fgCol.all = FStroke->m_drawColor;
    FPenColor.bgCol.all = FStroke->m_bgCol;
    return true;
}

// ---------------------------------------------------------------- queries

void CPenRender5::getPenColor(SPenColor& p) const { p = FPenColor; }

void CPenRender5::getRenderAttr(SPenRenderAttr& p) const { p = FRenderAttr; }

float CPenRender5::getRadius() const
{
    if (FUseBitmap) return static_cast<float>(FBitmapZoom);
    return static_cast<float>(FPenParam.radius) / 100.0f;
}

float CPenRender5::getMinRadius() const
{
    if (FUseBitmap && FShapeObj) {
        const int32_t lo = FShapeObj->zoomRng.min;
        const int64_t m = FPenParam.radiusMin / 10;
        return static_cast<float>(lo + (static_cast<int64_t>(FShapeObj->zoomRate) - lo) * m / 100);
    }
    return static_cast<float>(FPenParam.radius) / 100.0f * static_cast<float>(FPenParam.radiusMin) / 1000.0f;
}

float CPenRender5::calcPenSpace(float r, float space) const
{
    if (FUseBitmap && FShapeObj)
        return static_cast<float>(FShapeObj->imageRadius) * static_cast<float>(FShapeObj->zoomRate) * space / 100.0f;
    return r * space;
}

void CPenRender5::getRenderingSize(sSize* sz) const
{
    if (!sz) return;
    if (FUseBitmap) {
        sz->x = (FBitmapShape->FRotateRect.x + 0xFFFF) >> 16;
        sz->y = (FBitmapShape->FRotateRect.y + 0xFFFF) >> 16;
        return;
    }
    sz->x = drawTrunc::trunc32(std::ceil(FRenderParam.size.x));
    sz->y = drawTrunc::trunc32(std::ceil(FRenderParam.size.y));
}

// ---------------------------------------------------------------- geometry

SEllipseShape5 CPenRender5::calcEllipseShape(float r) const
{
    // A stroke lays most of its dabs at one radius: the last shape is kept.
    if (FShapeMemo.valid && FShapeMemo.r == r && FShapeMemo.flatRate == FPenParam.flatRate &&
        FShapeMemo.degree == FPenParam.degree)
        return FShapeMemo.shape;
    FShapeMemo = {true, r, FPenParam.flatRate, FPenParam.degree, ellipseShapeOf(r)};
    return FShapeMemo.shape;
}

SEllipseShape5 CPenRender5::ellipseShapeOf(float r) const
{
    SEllipseShape5 e;
    const float A = r;
    if (!(A > 0)) return e;
    const int32_t F = std::clamp(FPenParam.flatRate / 10, 0, 100);
    const float B = static_cast<float>(F) * A / 100.0f;
    int32_t t = (FPenParam.degree / 10) % 360;
    if (t < 0) t += 360;
    if (t > 180) t -= 360;
    if (t % 90 == 0 || F == 100) {
        const bool along = t % 180 == 0;
        e.W = e.boxW = along ? A : B;
        e.H = e.boxH = along ? B : A;
        return e;
    }
    const double rad = t * std::numbers::pi / 180.0;
    const float c = static_cast<float>(std::cos(rad)), s = static_cast<float>(std::sin(rad));
    const float shear = (A * A - B * B) * s * c;
    if (std::abs(t) < 45 || std::abs(t) > 135) {
        e.columnForm = true;
        e.W = std::sqrt(A * A * c * c + B * B * s * s);
        e.H = A * B / e.W;
        e.s = shear / (e.W * e.W);
        e.boxW = e.W;
        e.boxH = std::fabs(e.s) * e.W + e.H;
    } else {
        e.H = std::sqrt(A * A * s * s + B * B * c * c);
        e.W = A * B / e.H;
        e.s = shear / (e.H * e.H);
        e.boxW = std::fabs(e.s) * e.H + e.W;
        e.boxH = e.H;
    }
    return e;
}

bool CPenRender5::setupRenderParam(const SStrokeData& locus, float w, float h, uint32_t col, int32_t tw, int32_t th)
{
    FRenderParam.pos = {locus.x, locus.y};
    FRenderParam.pres = locus.p;
    FRenderParam.color = col;
    w = std::max(w, 0.1f);
    h = std::max(h, 0.1f);
    FRenderParam.size = {w, h};
    const double l = std::floor(static_cast<double>(locus.x) - w), t = std::floor(static_cast<double>(locus.y) - h);
    SBox b;
    if (!clipBox(l, t, static_cast<double>(locus.x) + w, static_cast<double>(locus.y) + h, tw, th, b)) return false;
    FRenderParam.rect = sRect{};
    FRenderParam.rect.x0 = b.x0, FRenderParam.rect.y0 = b.y0, FRenderParam.rect.x1 = b.x1, FRenderParam.rect.y1 = b.y1;
    FRenderParam.ofs = {drawTrunc::trunc32(b.x0 - l), drawTrunc::trunc32(b.y0 - t)};
    return true;
}

// ---------------------------------------------------------------- kernels

template <class Target>
void CPenRender5::renderImage(Target& t, const SStrokeData& locus, float r)
{
    if (!FShapeObj || !FShapeObj->hasImage()) return;
    const float zf = std::min(r + 0.5f, 32767.0f);
    const int32_t zoom = static_cast<int32_t>(zf);
    if (zoom < 1) return;  // a zoom of 0 has no cells to show
    FShapeObj->zoomRate = zoom;
    // A dab too large for the cells disables the builder; the next one lays
    // the box out again at its own zoom instead of leaving the nib dead.
    if (!FBitmapShape->FEnable) {
        if (!FBitmapShape->buildImage(FShapeObj, true)) return;
    } else if (!FBitmapShape->makeShape()) {
        return;
    }
    const float w = static_cast<float>(FBitmapShape->FRotateRect.x) / 65536.0f;
    const float h = static_cast<float>(FBitmapShape->FRotateRect.y) / 65536.0f;
    if (!setupRenderParam(locus, w, h, t.col, t.width(), t.height())) return;
    t.col = FRenderParam.color;
    const int64_t pres = nibMath::dToFix(FRenderParam.pres);
    const bool aa = FPenAttr.antiOff == 0;
    const sRect& rc = FRenderParam.rect;
    for (int32_t y = rc.y0; y < rc.y1; ++y) {
        const int32_t dy = nibMath::dToFix(static_cast<double>(y) + 0.5 - FRenderParam.pos.y);
        for (int32_t x = rc.x0; x < rc.x1; ++x) {
            const int32_t v = FBitmapShape->getCenterValue(nibMath::dToFix(static_cast<double>(x) + 0.5 -
                                                                           FRenderParam.pos.x),
                                                           dy);
            if (v == 0) continue;
            const int64_t base = aa ? int64_t(255) * v : int64_t(255) << 16;
            const int64_t a = ((base * pres) >> 16) >> 16;
            if (a > 0) t(x, y, static_cast<uint32_t>(std::min<int64_t>(a, 255)));
        }
    }
}

template <class Target>
void CPenRender5::renderDab(Target& t, const SStrokeData& locus, const SEllipseShape5& e, bool small)
{
    t.col = FRenderParam.color;
    const float p = std::clamp(locus.p, 0.0f, 1.0f);
    SKernelIn k{locus.x + 0.5f, locus.y + 0.5f, e.W, e.H, e.s, p, FPenAttr.antiOff == 0, FMapObj.get(), this};
    if (!small && k.aa && !s_plainPuts) k.prof = profileTable(), k.opaque = FProfileOpaque, k.rim = FProfileRim,
                                           k.falls = FProfileFalls;
    if (small) {
        smallKernel(t, k);
    } else if (!e.columnForm) {
        rowKernel(t, k);
    } else {
        const STransposed<Target> tt{t};
        const SKernelIn kt{k.cy, k.cx, e.H, e.W, e.s, p, k.aa, k.map, this, k.prof, k.opaque, k.rim, k.falls};
        rowKernel(tt, kt);
    }
}

namespace {
// Values from presets and streams: nothing is drawn from non-finite input.
bool usableLocus(const SStrokeData* locus, float& r)
{
    if (!locus || !std::isfinite(locus->x) || !std::isfinite(locus->y) || !std::isfinite(locus->p) ||
        !std::isfinite(r))
        return false;
    if (std::fabs(locus->x) > 1e7f || std::fabs(locus->y) > 1e7f) return false;
    r = std::max(r, 0.0f);
    return true;
}
}  // namespace

void CPenRender5::render1chPen(TChannel& ch, const SStrokeData* locus, float r, uint32_t col)
{
    if (!usableLocus(locus, r) || !ch.isEnable()) return;
    SEllipseShape5 e;
    if (!FUseBitmap) {
        r = std::min(r, kMaxRadius);
        e = calcEllipseShape(r);
        // A dab wholly off the image ends here, leaving the render parameters
        // its kernel would have (long strokes lay most of their dabs there).
        if (!setupRenderParam(*locus, e.boxW, e.boxH, col, ch.m_dwWidth, ch.m_dwHeight)) return;
    }
    auto draw = [&](auto& t) {
        if (FUseBitmap)
            renderImage(t, *locus, r);
        else
            renderDab(t, *locus, e, r < 2.0f);
    };
    if (!s_plainPuts && Paper::fnPutCh == Paper::putProcs::chPlain && Paper::fnPutAlpha == Paper::alphaPutMax) {
        STarget8Max t{ch, col};
        draw(t);
    } else {
        STarget8 t{ch, Paper::fnPutCh, col};
        draw(t);
    }
}

void CPenRender5::render4chPen(TMTC& tc, const SStrokeData* locus, float r, uint32_t col)
{
    if (!usableLocus(locus, r) || !tc.isEnable()) return;
    const uint8_t mode = FRenderAttr.renderMode;
    if (mode != PRMODE_Std && mode != PRMODE_WC && mode != PRMODE_Erase) return;

    // The erase dab lowers alpha through the final put unless transparency is protected.
    const bool erase = mode == PRMODE_Erase;
    const bool swapPut = erase && !(FStroke && FStroke->m_bProtectMask);
    Paper::CPixelProcSaver<fptrPixelPut4core> keep(Paper::fnPutBase);
    if (swapPut) Paper::fnPutBase = Paper::alphaErase;
    if (erase) col = getLayerModeBgColor(FPaper && FStroke ? FPaper->getStrokeLM(*FStroke) : 0);

    SEllipseShape5 e;
    if (!FUseBitmap) {
        r = std::min(r, kMaxRadius);
        e = calcEllipseShape(r);
        // A dab wholly off the image ends here, leaving the render parameters
        // its kernel would have (long strokes lay most of their dabs there).
        if (!setupRenderParam(*locus, e.boxW, e.boxH, col, tc.m_dwWidth, tc.m_dwHeight)) return;
    }
    auto draw = [&](auto& t) { drawDab4ch(t, tc, locus, r, e, mode); };
    const fptrPixelPut4core base = Paper::fnPutTC == Paper::putProcs::tcPlain ? Paper::fnPutBase : nullptr;
    if (!s_plainPuts && base == Paper::pixelPutOver) {
        STarget32Base<Paper::pixelPutOver, true> t{tc, col};
        draw(t);
    } else if (!s_plainPuts && base == stdPaint::putAlphaRGB) {
        STarget32Base<stdPaint::putAlphaRGB, false> t{tc, col};
        draw(t);
    } else if (!s_plainPuts && base == Paper::alphaErase) {
        STarget32Base<Paper::alphaErase, false> t{tc, col};
        draw(t);
    } else {
        STarget32 t{tc, Paper::fnPutTC, col};
        draw(t);
    }
}

template <class Target>
void CPenRender5::drawDab4ch(Target& t, TMTC& tc, const SStrokeData* locus, float r, const SEllipseShape5& e,
                             uint8_t mode)
{
    if (mode == PRMODE_WC) {
        // The watercolour colour needs the dab's half size first.
        float w = e.boxW, h = e.boxH;
        if (FUseBitmap) {
            w = static_cast<float>(FBitmapShape->FRotateRect.x) / 65536.0f;
            h = static_cast<float>(FBitmapShape->FRotateRect.y) / 65536.0f;
        }
        if (!setupRenderParam(*locus, w, h, t.col, tc.m_dwWidth, tc.m_dwHeight)) return;
        renderWatercolour4ch(tc, t.col);
    }
    if (FUseBitmap) {
        if (mode == PRMODE_WC) {
            // The image kernel reads the watercolour's reduced opacity.
            SStrokeData l = *locus;
            l.p = FRenderParam.pres;
            renderImage(t, l, r);
        } else {
            renderImage(t, *locus, r);
        }
        return;
    }
    renderDab(t, *locus, e, r < 1.0f);
}

// ---------------------------------------------------------------- stroke life cycle

void CPenRender5::startRender(TMTC& dst, float x, float y, float p)
{
    if (!FPaper || !FPaper->isPaintLevel5()) return;
    FBitmapZoom = FUseBitmap && FShapeObj ? FShapeObj->zoomRate : 0;
    initRender(dst, x, y, p);
}

void CPenRender5::initRender(TMTC& dst, float x, float y, float)
{
    if (FRenderAttr.renderMode == PRMODE_WC && std::isfinite(x) && std::isfinite(y)) pickUpWatercolour(dst, x, y);
}

void CPenRender5::endRender()
{
    if (FUseBitmap && FShapeObj && FBitmapZoom > 0) FShapeObj->zoomRate = FBitmapZoom;
}

// ---------------------------------------------------------------- watercolour

namespace {
inline uint32_t mixOver(uint32_t under, uint32_t pix, uint32_t a) { return (under * (255 - a) + pix * a) / 255; }

inline uint32_t packBGR(uint32_t b, uint32_t g, uint32_t r) { return (r << 16) | (g << 8) | b; }
}  // namespace

void CPenRender5::pickUpWatercolour(const TMTC& dst, float x, float y)
{
    if (!FStroke || !dst.isEnable()) return;
    const int32_t cx = drawTrunc::trunc32(x), cy = drawTrunc::trunc32(y);
    const Paper::IPaintMask* mask = FPaper ? FPaper->activeMask() : nullptr;
    if (mask && !mask->hasMask()) mask = nullptr;
    const TPoint mo = mask ? FPaper->maskOffset() : TPoint{0, 0};
    const sBGRA fg = FPenColor.fgCol;
    uint32_t sb = 0, sg = 0, sr = 0;
    for (int32_t j = -5; j <= 5; ++j) {
        const int32_t py = std::clamp<int64_t>(int64_t(cy) + j, 0, dst.m_dwHeight - 1);
        for (int32_t i = -5; i <= 5; ++i) {
            const int32_t px = std::clamp<int64_t>(int64_t(cx) + i, 0, dst.m_dwWidth - 1);
            const sBGRA c = *dst.seekBGRA(px, py);
            uint32_t a = c.A;
            if (mask) a = mask->effectMask(px + mo.x, py + mo.y, a) & 255;
            sb += mixOver(fg.B, c.B, a);
            sg += mixOver(fg.G, c.G, a);
            sr += mixOver(fg.R, c.R, a);
        }
    }
    SWaterColorWork& wc = FStroke->m_wcWork;
    wc.firstCol.B = static_cast<uint8_t>(sb / 121);
    wc.firstCol.G = static_cast<uint8_t>(sg / 121);
    wc.firstCol.R = static_cast<uint8_t>(sr / 121);
    wc.penCol.r = static_cast<float>(wc.firstCol.R);
    wc.penCol.g = static_cast<float>(wc.firstCol.G);
    wc.penCol.b = static_cast<float>(wc.firstCol.B);
    const uint32_t pick = std::min<uint32_t>(FRenderAttr.param1.w0, 100);
    wc.blendCol[0] = wc.firstCol;
    stdPaint::putAlphaRGB(&wc.blendCol[0], fg.all, 255 - pick * 255 / 100);
}

void CPenRender5::renderWatercolour4ch(const TMTC& tc, uint32_t& col)
{
    if (!FStroke) return;
    SWaterColorWork& wc = FStroke->m_wcWork;
    const float len = static_cast<float>(FPenParam.radius) / 100.0f * FRenderAttr.param2.w0 * 2.0f;
    int64_t g = 65536;
    if (len > 0) g = std::min<int64_t>(65536, nibMath::dToFix(FStroke->m_penProgress / len));
    g = std::max<int64_t>(g, 0);
    wc.blendCol[1] = wc.blendCol[0];
    stdPaint::putAlphaRGB(&wc.blendCol[1], col, static_cast<uint32_t>((g * 255) >> 16));

    const float x = FRenderParam.pos.x, y = FRenderParam.pos.y;
    const float w = FRenderParam.size.x, h = FRenderParam.size.y;
    const int32_t pts[4][2] = {{drawTrunc::round32(x), drawTrunc::round32(y - h + 1)},
                               {drawTrunc::round32(x), drawTrunc::round32(y + h + 1)},
                               {drawTrunc::round32(x - w + 1), drawTrunc::round32(y)},
                               {drawTrunc::round32(x + w + 1), drawTrunc::round32(y)}};
    const sBGRA under = wc.blendCol[1];
    uint32_t sb = 0, sg = 0, sr = 0;
    for (const auto& pt : pts) {
        sBGRA c;
        c.all = tc.PixelGet(pt[0], pt[1]);
        sb += mixOver(under.B, c.B, c.A);
        sg += mixOver(under.G, c.G, c.A);
        sr += mixOver(under.R, c.R, c.A);
    }
    const uint32_t follow = std::min<uint32_t>(FRenderAttr.param1.w1, 100);
    const int64_t step = (int64_t(follow) << 16) / 10;
    auto move = [step](float& v, uint32_t target) {
        const int64_t cur = nibMath::dToFix(v), to = int64_t(target) << 16;
        const int64_t d = to - cur;
        const int64_t next = step >= (d < 0 ? -d : d) ? to : (d > 0 ? cur + step : cur - step);
        v = static_cast<float>(next) / 65536.0f;
    };
    move(wc.penCol.b, sb / 4);
    move(wc.penCol.g, sg / 4);
    move(wc.penCol.r, sr / 4);
    auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
    stdPaint::putAlphaRGB(&wc.blendCol[1], packBGR(byte(wc.penCol.b), byte(wc.penCol.g), byte(wc.penCol.r)),
                          static_cast<uint32_t>(static_cast<float>(follow) * 2.55f));

    const float base = FStroke->m_penIfTrans ? FRenderParam.pres : nibMath::perMilleOpacity(FStroke->getOpaque());
    FRenderParam.pres = static_cast<float>((int64_t(22937) * nibMath::dToFix(base)) >> 16) / 65536.0f;
    FRenderParam.color = wc.blendCol[1].all;
    col = FRenderParam.color;
}
