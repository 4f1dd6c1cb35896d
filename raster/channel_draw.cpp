#include "raster/channel_draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/draw_trunc.h"
#include "raster/ex_utils.h"

using drawTrunc::trunc32;
using drawTrunc::trunc64;

namespace channelDraw {

namespace {

// Positions and radii beyond this are far off any channel; limiting them
// keeps the 64-bit squares below overflow and changes no pixel.
float limitCoord(float v)
{
    constexpr float kFar = 16777216.0f;
    return v > kFar ? kFar : (v < -kFar ? -kFar : v);
}

// The pixels lo .. hi of one axis that lie inside 0 .. size - 1; false when none.
bool clipSpan(int64_t& lo, int64_t& hi, int32_t size)
{
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, int64_t(size) - 1);
    return lo <= hi;
}

// How many of the four corners of the scale-by-scale cell at (dx, dy) lie
// strictly inside the squared radius r2.
int cornersInside(int64_t dx, int64_t dy, int64_t scale, int64_t r2)
{
    const int64_t dx2 = dx * dx, ex2 = (dx + scale) * (dx + scale);
    const int64_t dy2 = dy * dy, ey2 = (dy + scale) * (dy + scale);
    return int(dx2 + dy2 < r2) + int(ex2 + dy2 < r2) + int(dx2 + ey2 < r2) + int(ex2 + ey2 < r2);
}

// The sample points (dx + i, dy + j), i and j in 0 .. scale - 1, inside r2.
int64_t samplesInside(int64_t dx, int64_t dy, int64_t scale, int64_t r2)
{
    int64_t n = 0;
    for (int64_t j = 0; j < scale; ++j) {
        const int64_t yy = (dy + j) * (dy + j);
        for (int64_t i = 0; i < scale; ++i) n += (dx + i) * (dx + i) + yy < r2;
    }
    return n;
}

// The square of a disc of radius r about (mx, my) on a channel, with the
// supersampling grid of scale 5: pixel (x, y) has cell origin (5x - cx, 5y - cy).
struct DiscSquare {
    int64_t x0, x1, y0, y1;  // pixel range, clipped to the channel
    int64_t cx, cy;          // trunc(5 mx), trunc(5 my)
    int64_t r2;              // trunc(5 r) squared
};

bool discSquare(const TChannel& ch, float mx, float my, float r, DiscSquare& d)
{
    mx = limitCoord(mx);
    my = limitCoord(my);
    r = limitCoord(r);
    d.y0 = trunc64(static_cast<long double>(my) - r);
    d.y1 = trunc64(static_cast<long double>(my) + r);
    d.x0 = trunc64(static_cast<long double>(mx) - r);
    d.x1 = trunc64(static_cast<long double>(mx) + r);
    d.cx = trunc64(5.0L * mx);
    d.cy = trunc64(5.0L * my);
    const int64_t R = trunc32(5.0L * r);
    d.r2 = R * R;
    return clipSpan(d.y0, d.y1, ch.m_dwHeight) && clipSpan(d.x0, d.x1, ch.m_dwWidth);
}

// The count of k in 0..63 with |base + k - c| < hw.
int64_t spanCoverage(int64_t base, int64_t c, int64_t hw)
{
    if (hw <= 0) return 0;
    const int64_t lo = std::max<int64_t>(c - hw - base + 1, 0);
    const int64_t hi = std::min<int64_t>(c + hw - base - 1, 63);
    return hi >= lo ? hi - lo + 1 : 0;
}

// One anti-aliased span along an axis; (u, fixed) become (x, y) or (y, x).
void antiSpan(TChannel& ch, float u1, float u2, int32_t fixed, uint32_t color, float alpha, bool ifAboveOnly,
              bool alongX)
{
    if (!ch.isEnable()) return;
    const int32_t fixedSize = alongX ? ch.m_dwHeight : ch.m_dwWidth;
    if (fixed < 0 || fixed >= fixedSize) return;  // every put would miss
    u1 = limitCoord(u1);
    u2 = limitCoord(u2);
    const int64_t hw = trunc64((static_cast<long double>(u2) - u1) / 2 * 64);
    const int64_t c = trunc64((static_cast<long double>(u2) + u1) / 2 * 64);
    const int64_t full = trunc64(static_cast<long double>(color) * alpha) & 255;
    int64_t p0 = trunc64(static_cast<long double>(u1) - 1);
    int64_t p1 = trunc64(static_cast<long double>(u2) + 1);
    if (!clipSpan(p0, p1, alongX ? ch.m_dwWidth : ch.m_dwHeight)) return;
    for (int64_t p = p0; p <= p1; ++p) {
        const int64_t base = 64 * p;
        const int64_t dist = c - base < 0 ? base - c : c - base;
        const int64_t v = hw <= dist + 64 ? (full * spanCoverage(base, c, hw)) >> 6 : full;
        const int32_t x = alongX ? int32_t(p) : fixed;
        const int32_t y = alongX ? fixed : int32_t(p);
        if (ifAboveOnly && ch.PixelGet(x, y) >= v) continue;
        ch.zb11_PixelPut(x, y, uint32_t(v), 255);
    }
}

// ---- polygon fill ----

// One polygon edge seen from a pass: v is the scanned axis (y for rows, x
// for columns), u the other. Ends ordered by v; the far end already moved
// back by 0.01.
struct PolyEdge {
    float u0, v0, u1, v1;
    bool narrow;  // its span end is pulled in by half the slope
    float slope;  // |du / dv|
    int64_t first, last;  // the scan lines it may cross
    int32_t index;        // position in the polygon: ties sort by it
};

struct Crossing {
    float u;
    bool narrow;
    float slope;
    int32_t index;
};

// One pass over the scan lines lo .. hi of the polygon pts. rows: scan
// lines are rows and spans run along x; else columns and spans along y.
void polygonPass(TChannel& ch, const std::vector<TPoint>& pts, int64_t lo, int64_t hi, bool rows)
{
    const float limit = static_cast<float>(rows ? ch.m_dwWidth : ch.m_dwHeight);
    std::vector<PolyEdge> edges;
    edges.reserve(pts.size());
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const TPoint& a = pts[i];
        const TPoint& b = pts[i + 1];
        float au = float(rows ? a.x : a.y), av = float(rows ? a.y : a.x);
        float bu = float(rows ? b.x : b.y), bv = float(rows ? b.y : b.x);
        if (av == bv) continue;  // parallel to the scan lines: no crossing
        if (av > bv) {
            std::swap(au, bu);
            std::swap(av, bv);
        }
        bv = static_cast<float>(static_cast<long double>(bv) - 0.01L);
        PolyEdge e;
        e.u0 = au;
        e.v0 = av;
        e.u1 = bu;
        e.v1 = bv;
        const long double du = static_cast<long double>(bu) - au, dv = static_cast<long double>(bv) - av;
        // Rows narrow at flat edges (|dx| >= |dy|), columns at steep ones (|dx| < |dy|).
        e.narrow = rows ? std::fabs(du) >= std::fabs(dv) : std::fabs(dv) < std::fabs(du);
        e.slope = static_cast<float>(std::fabs(du / dv));
        e.first = std::max<int64_t>(static_cast<int64_t>(std::floor(av)) - 1, lo);
        e.last = std::min<int64_t>(static_cast<int64_t>(std::floor(bv)), hi);
        e.index = int32_t(i);
        if (e.first <= e.last) edges.push_back(e);
    }
    std::stable_sort(edges.begin(), edges.end(),
                     [](const PolyEdge& a, const PolyEdge& b) { return a.first < b.first; });

    std::vector<const PolyEdge*> active;
    std::vector<Crossing> xs;
    size_t next = 0;
    for (int64_t line = lo; line <= hi; ++line) {
        while (next < edges.size() && edges[next].first <= line) active.push_back(&edges[next++]);
        std::erase_if(active, [line](const PolyEdge* e) { return e->last < line; });
        xs.clear();
        for (const PolyEdge* e : active) {
            long double sum = 0;
            int n = 0;
            for (int q = 0; q < 4; ++q) {
                const long double s = static_cast<long double>(line) + q * 0.25L;
                if (s < e->v0 || s > e->v1) continue;
                sum += e->u0 + (s - e->v0) * (static_cast<long double>(e->u1) - e->u0) /
                                   (static_cast<long double>(e->v1) - e->v0);
                ++n;
            }
            if (n > 0) xs.push_back(Crossing{static_cast<float>(sum / n), e->narrow, e->slope, e->index});
        }
        // By position; equal positions keep the polygon's edge order.
        std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) {
            return a.u < b.u || (a.u == b.u && a.index < b.index);
        });
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            const Crossing* l = &xs[k];
            const Crossing* r = &xs[k + 1];
            if (l->u > r->u) std::swap(l, r);
            float ua = std::max(l->u, 0.0f);
            float ub = std::min(r->u, limit);
            if (l->narrow) ua = static_cast<float>(ua + static_cast<long double>(l->slope) / 2);
            if (r->narrow) ub = static_cast<float>(ub - static_cast<long double>(r->slope) / 2);
            if (ub > ua) antiSpan(ch, ua, ub, int32_t(line), 255, 1.0f, true, rows);
        }
    }
}

}  // namespace

void exDrawCircle8(TChannel& ch, float mx, float my, float r, uint32_t color, float alpha, bool antialias,
                   bool ifAboveOnly)
{
    if (!(r > 0) || !ch.isEnable()) return;
    DiscSquare d;
    if (!discSquare(ch, mx, my, r, d)) return;
    const fptrChannelPut put = channel::exPutProc();
    const int64_t full = trunc64(static_cast<long double>(color) * alpha);
    const int64_t full255 = trunc64(255.0L * alpha);
    const bool small = r <= 3;
    for (int64_t y = d.y0; y <= d.y1; ++y) {
        const int64_t dy = 5 * y - d.cy;
        for (int64_t x = d.x0; x <= d.x1; ++x) {
            const int64_t dx = 5 * x - d.cx;
            const int corners = small ? 1 : cornersInside(dx, dy, 5, d.r2);
            const int32_t px = int32_t(x), py = int32_t(y);
            if (corners == 0) continue;
            if (corners == 4) {
                if (!ifAboveOnly)
                    put(&ch, px, py, color, uint32_t(full255));
                else if (ch.PixelGet(px, py) < full)
                    put(&ch, px, py, uint32_t(full), 255);
            } else if (antialias) {
                const int64_t a = full255 * samplesInside(dx, dy, 5, d.r2) / 25;
                if (!ifAboveOnly)
                    put(&ch, px, py, color, uint32_t(a));
                else if (ch.PixelGet(px, py) < a)
                    put(&ch, px, py, uint32_t(a), 255);
            } else {
                put(&ch, px, py, color, uint32_t(full255));
            }
        }
    }
}

void zb11_DrawCircle(TChannel& ch, float mx, float my, float r, uint32_t color, float alpha, bool ifAboveOnly,
                     bool doSmooth)
{
    if (!(r > 0) || !ch.isEnable()) return;
    DiscSquare d;
    if (!discSquare(ch, mx, my, r, d)) return;
    const int64_t full = trunc64(static_cast<long double>(color) * alpha);
    const bool small = r <= 3;
    for (int64_t y = d.y0; y <= d.y1; ++y) {
        const int64_t dy = 5 * y - d.cy;
        for (int64_t x = d.x0; x <= d.x1; ++x) {
            const int64_t dx = 5 * x - d.cx;
            const int corners = small ? 1 : cornersInside(dx, dy, 5, d.r2);
            if (corners == 0) continue;
            // A radius below 0.2 gives r2 = 0: no sample is inside, so the
            // fall-off never counts there.
            int64_t fall = 0;
            if (doSmooth && d.r2 > 0) fall = std::max<int64_t>(255 - (dx * dx + dy * dy) * 255 / d.r2, 0);
            const int32_t px = int32_t(x), py = int32_t(y);
            if (corners == 4) {
                const int64_t v = doSmooth ? (full * fall) >> 8 : full;
                if (!ifAboveOnly || v > ch.PixelGet(px, py)) ch.zb11_PixelPut(px, py, uint32_t(v), 255);
            } else {
                const int64_t n = samplesInside(dx, dy, 5, d.r2);
                const int64_t a = (doSmooth ? (full * n * fall) >> 8 : full * n) / 25;
                if (!ifAboveOnly)
                    ch.zb11_PixelPut(px, py, color, uint32_t(a));
                else if (ch.PixelGet(px, py) < a)
                    ch.zb11_PixelPut(px, py, uint32_t(a), 255);
            }
        }
    }
}

void drawPattern(TChannel& ch, float ofsX, float ofsY, float w, float h, float pitX, float pitY, float r)
{
    if (!(pitX > 0) || !(pitY > 0) || !ch.isEnable()) return;
    const float limX = exUtils::clampF(w, 2.0f, float(ch.m_dwWidth));
    const float limY = exUtils::clampF(h, 2.0f, float(ch.m_dwHeight));
    for (float y = ofsY; y < limY; y += pitY) {
        for (float x = ofsX; x < limX; x += pitX) {
            exDrawCircle8(ch, x, y, r, 255, 1.0f, true, false);
            if (x + pitX == x) break;  // a pitch lost in the position's precision
        }
        if (y + pitY == y) break;
    }
}

void zb61DrawAntiXLine(TChannel& ch, float x1, float x2, int32_t y, uint32_t color, float alpha, bool ifAboveOnly)
{
    antiSpan(ch, x1, x2, y, color, alpha, ifAboveOnly, true);
}

void zb61DrawAntiYLine(TChannel& ch, float y1, float y2, int32_t x, uint32_t color, float alpha, bool ifAboveOnly)
{
    antiSpan(ch, y1, y2, x, color, alpha, ifAboveOnly, false);
}

void DrawPolyRect(TChannel& ch, const TPoint* p, int32_t num)
{
    if (!p || num <= 0 || !ch.isEnable()) return;
    std::vector<TPoint> pts;
    pts.reserve(size_t(num));
    for (int32_t i = 0; i < num; ++i)
        if (pts.empty() || pts.back().x != p[i].x || pts.back().y != p[i].y) pts.push_back(p[i]);
    if (pts.size() < 4) return;

    int64_t minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (const TPoint& q : pts) {
        minX = std::min<int64_t>(minX, q.x);
        maxX = std::max<int64_t>(maxX, q.x);
        minY = std::min<int64_t>(minY, q.y);
        maxY = std::max<int64_t>(maxY, q.y);
    }
    minX = std::max<int64_t>(minX, 0);
    minY = std::max<int64_t>(minY, 0);
    maxX = std::min<int64_t>(maxX, ch.m_dwWidth);
    maxY = std::min<int64_t>(maxY, ch.m_dwHeight);

    polygonPass(ch, pts, minY, maxY, true);
    polygonPass(ch, pts, minX, maxX, false);
}

void DrawPolygon(TChannel& ch, const TPoint* p, int32_t num)
{
    if (!p || num <= 0) return;
    std::vector<TPoint> closed(p, p + num);
    closed.push_back(p[0]);
    DrawPolyRect(ch, closed.data(), int32_t(closed.size()));
}

void DrawNLine(TChannel& ch, float x1, float y1, float x2, float y2, float n, uint32_t /*color*/)
{
    const long double dx = static_cast<long double>(x2) - x1, dy = static_cast<long double>(y2) - y1;
    const long double len = std::sqrt(dx * dx + dy * dy);
    long double ox = 0, oy = 0;
    if (len > 0) {
        ox = -dy * (static_cast<long double>(n) / 2) / len;
        oy = dx * (static_cast<long double>(n) / 2) / len;
    }
    const TPoint q[5] = {
        {trunc32(x1 + ox), trunc32(y1 + oy)},
        {trunc32(x2 + ox), trunc32(y2 + oy)},
        {trunc32(x2 - ox), trunc32(y2 - oy)},
        {trunc32(x1 - ox), trunc32(y1 - oy)},
        {trunc32(x1 + ox), trunc32(y1 + oy)},
    };
    DrawPolyRect(ch, q, 5);
}

}  // namespace channelDraw
