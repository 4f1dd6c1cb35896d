// The anti-aliased painters of TMemoryGraphic: discs, rings, hue discs,
// ellipses, triangles and lines. Each pixel gets a coverage w from its
// distance to the shape's edge; partly covered pixels get a reduced weight.
#include <algorithm>
#include <cmath>

#include "raster/memory_graphic.h"
#include "raster/memory_graphic_pixel.h"

using namespace Appearance;
using mgPixel::ceilI;
using mgPixel::floorI;
using mgPixel::withWriter;
using mgPixel::weightOf;

namespace {

constexpr float kPi = 3.14159265358979323846f;

struct Block {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// A colour with its colour weight.
struct Paint {
    TColor32 c;
    float a0;
};

uint8_t fieldAlpha(float d) { return uint8_t(drawTrunc::trunc32(d * 255.0f + 0.5f)); }

// The ellipse's axes and foci: a along radian, b across it.
struct Ellipse {
    float cx, cy, a, b, cosR, sinR, f;
    Ellipse(TPointSingle c, float ra, float rb, float radian)
        : cx(c.x), cy(c.y), a(std::max(ra, rb)), b(std::min(ra, rb)), cosR(std::cos(radian)), sinR(std::sin(radian)),
          f(std::sqrt(std::max(0.0f, a * a - b * b)))
    {
    }
    Ellipse scaled(float k) const
    {
        Ellipse e = *this;
        e.a *= k;
        e.b *= k;
        e.f *= k;
        return e;
    }
    // Edge coverage: 1 from one pixel inside the rim, 0 outside it.
    float coverage(float x, float y) const
    {
        const float fx = f * cosR, fy = f * sinR;
        const float d1 = std::hypot(x - (cx + fx), y - (cy + fy));
        const float d2 = std::hypot(x - (cx - fx), y - (cy - fy));
        return (2 * a - d1 - d2) * a / (2 * b) + 1;
    }
    // The offset turned by -radian: along the major axis, across it.
    void local(float x, float y, float& u, float& v) const
    {
        const float dx = x - cx, dy = y - cy;
        u = dx * cosR + dy * sinR;
        v = -dx * sinR + dy * cosR;
    }
    // The square block around the centre (side as each form gives it).
    int32_t left() const { return floorI(cx - a - 0.5f); }
    int32_t top() const { return floorI(cy - a - 0.5f); }
};

}  // namespace

// Every visible pixel of a block through fn(x, y, pixel, writer), absolute
// positions; the writer's operations are picked once.
template <class Fn>
static bool eachPixel(TMemoryGraphic& g, int32_t sx, int32_t sy, int32_t sw, int32_t sh, TBlendProc blendRGB,
                      TBlendProc blendA, Fn fn)
{
    int32_t dx, dy, dw, dh;
    if (!g.CalcDrawRect(dx, dy, dw, dh, sx, sy, sw, sh)) return false;
    withWriter(blendRGB, blendA, [&](const auto& out) {
        for (int32_t y = dy; y < dy + dh; ++y) {
            PColor32 row = g.Seek(0, y);
            for (int32_t x = dx; x < dx + dw; ++x) fn(x, y, row + x, out);
        }
    });
    return true;
}

// Every pixel of a visible block through fn(x, y, pixel, writer), counted
// from the block's corner.
template <class Fn>
static void eachBlockPixel(TMemoryGraphic& g, const Block& b, TBlendProc blendRGB, TBlendProc blendA, Fn fn)
{
    withWriter(blendRGB, blendA, [&](const auto& out) {
        for (int32_t y = 0; y < b.h; ++y) {
            PColor32 row = g.Seek(b.x, b.y + y);
            for (int32_t x = 0; x < b.w; ++x) fn(x, y, row + x, out);
        }
    });
}

// ---- discs and rings ----

bool TMemoryGraphic::FillCircle(TPointSingle center, float radius, TColor32 color, TBlendProc blendRGB,
                                TBlendProc blendA)
{
    const int32_t side = ceilI(2 * radius) + 2;
    const float a0 = weightOf(color);
    return eachPixel(*this, floorI(center.x - radius - 0.5f), floorI(center.y - radius - 0.5f), side, side, blendRGB,
                     blendA, [&](int32_t x, int32_t y, PColor32 p, const auto& out) {
                         const float dist = std::hypot(center.x - float(x), center.y - float(y));
                         out.covered(p, color, a0, radius - dist + 1);
                     });
}

template <class ColourOf>
bool TMemoryGraphic::paintRound(TPoint pos, int32_t diameter, int32_t edgeWidth, bool ring, int32_t minSide,
                                ColourOf colourOf, TBlendProc blendRGB, TBlendProc blendA)
{
    Block b;
    if (!CalcDrawRect(b.x, b.y, b.w, b.h, pos.x, pos.y, diameter, diameter)) return false;
    if (b.w < minSide || b.h < minSide) return false;
    // The shape is inscribed in the visible square, not cut by the image.
    const int32_t n = std::min(b.w, b.h);
    const float c = float(n - 1) / 2;
    const float inner = c - float(edgeWidth);
    if (inner <= 0) ring = false;  // the band reaches the centre: a disc
    withWriter(blendRGB, blendA, [&](const auto& out) {
        for (int32_t j = 0; j < n; ++j) {
            PColor32 p = Seek(b.x, b.y + j);
            for (int32_t i = 0; i < n; ++i) {
                const float dist = std::hypot(c - float(i), c - float(j));
                float w = c - dist + 1;
                if (ring) {
                    if (dist < inner) continue;
                    if (dist - inner <= 1) {
                        if (w < 0)
                            w = 0;
                        else if (w > 1)
                            w = dist - inner;  // inner edge only
                        else
                            w = (dist - inner) * w;  // both edges
                    }
                }
                if (!(w > 0)) continue;
                const Paint paint = colourOf(i, j, dist, c, n);
                out.covered(p + i, paint.c, paint.a0, w);
            }
        }
    });
    return true;
}

bool TMemoryGraphic::FillCircle(TPoint pos, int32_t diameter, TColor32 color, TBlendProc blendRGB, TBlendProc blendA)
{
    const Paint paint{color, weightOf(color)};
    return paintRound(
        pos, diameter, 0, false, 1, [&](int32_t, int32_t, float, float, int32_t) { return paint; }, blendRGB, blendA);
}

bool TMemoryGraphic::DrawCircle(TPoint pos, int32_t diameter, int32_t edgeWidth, TColor32 color, TBlendProc blendRGB,
                                TBlendProc blendA)
{
    const Paint paint{color, weightOf(color)};
    return paintRound(
        pos, diameter, edgeWidth, true, 1, [&](int32_t, int32_t, float, float, int32_t) { return paint; }, blendRGB,
        blendA);
}

namespace {

// Hue by the counter-clockwise angle from the right around (n / 2, n / 2),
// half a pixel off the coverage centre; sat and val give the other two
// components from the distance to the centre.
template <class SatOf, class ValOf>
auto huePaint(float h, float d, bool hsv, SatOf satOf, ValOf valOf)
{
    const uint8_t alpha = fieldAlpha(d);
    return [=](int32_t i, int32_t j, float dist, float c, int32_t n) {
        const float m = float(n) / 2;
        const float hue = std::atan2(m - float(j), float(i) - m) + h;
        uint8_t r, g, b;
        (hsv ? hsvToRGB : hslToRGB)(r, g, b, hue, satOf(dist, c), valOf(dist, c));
        return Paint{color32(b, g, r, alpha), d};
    };
}

auto fixed(float v)
{
    return [v](float, float) { return v; };
}

// dist / c clamped: 0 at the centre, 1 from the radius outward.
float radial(float dist, float c) { return std::clamp(dist / c, 0.0f, 1.0f); }

}  // namespace

bool TMemoryGraphic::FillHueCircle(TPoint pos, int32_t diameter, float h, float s, float v, float d,
                                   TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    return paintRound(pos, diameter, 0, false, 1, huePaint(h, d, hsv, fixed(s), fixed(v)), blendRGB, blendA);
}

bool TMemoryGraphic::FillHueSaturationCircle(TPoint pos, int32_t diameter, float h, float v, float d,
                                             TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    return paintRound(pos, diameter, 0, false, 2, huePaint(h, d, hsv, radial, fixed(v)), blendRGB, blendA);
}

bool TMemoryGraphic::FillHueValueCircle(TPoint pos, int32_t diameter, float h, float s, float d, TBlendProc blendRGB,
                                        TBlendProc blendA, bool hsv)
{
    return paintRound(pos, diameter, 0, false, 2, huePaint(h, d, hsv, fixed(s), radial), blendRGB, blendA);
}

bool TMemoryGraphic::DrawHueCircle(TPoint pos, int32_t diameter, int32_t edgeWidth, float h, float s, float v,
                                   float d, TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    return paintRound(pos, diameter, edgeWidth, true, 1, huePaint(h, d, hsv, fixed(s), fixed(v)), blendRGB, blendA);
}

// ---- ellipses ----

bool TMemoryGraphic::FillEllipse(TPointSingle center, TPointSingle radius, float radian, TColor32 color,
                                 TBlendProc blendRGB, TBlendProc blendA)
{
    const Ellipse e(center, std::max(radius.x, 1.0f), std::max(radius.y, 1.0f), radian);
    const float a0 = weightOf(color);
    const int32_t side = ceilI(2 * e.a + 2);
    return eachPixel(*this, e.left(), e.top(), side, side, blendRGB, blendA,
                     [&](int32_t x, int32_t y, PColor32 p, const auto& out) {
        out.covered(p, color, a0, e.coverage(float(x), float(y)));
    });
}

bool TMemoryGraphic::FillEllipse(TPointSingle center, TPointSingle radius, float minRad, float radian, TColor32 col1,
                                 TColor32 col2, TBlendProc blendRGB, TBlendProc blendA)
{
    if (minRad >= 1.0f) return FillEllipse(center, radius, radian, col1, blendRGB, blendA);
    const Ellipse e(center, radius.x, radius.y, radian);
    const Ellipse core = e.scaled(minRad);
    // Also catches a flat ellipse: no core to divide by.
    if (!(core.b >= 1.0f / 255.0f)) return FillEllipse(center, radius, radian, col2, blendRGB, blendA);
    const int32_t side = ceilI(2 * e.a) + 2;
    return eachPixel(*this, e.left(), e.top(), side, side, blendRGB, blendA,
                     [&](int32_t x, int32_t y, PColor32 p, const auto& out) {
        const float w = e.coverage(float(x), float(y));
        if (!(w > 0.0f)) return;
        const float k = core.coverage(float(x), float(y));
        TColor32 c;
        if (k <= 0.0f) {
            c = col2;
        } else if (k >= 1.0f) {
            c = col1;
        } else {
            // The caller's own callbacks mix the two colours.
            c = color32(out.rgb(blue32(col2), blue32(col1), k), out.rgb(green32(col2), green32(col1), k),
                        out.rgb(red32(col2), red32(col1), k), out.alpha(alpha32(col2), alpha32(col1), k));
        }
        out.covered(p, c, weightOf(c), w);
    });
}

bool TMemoryGraphic::GradientEllipse(TPointSingle center, TPointSingle radius, float radian, TColor32 color,
                                     TBlendProc blendRGB, TBlendProc blendA)
{
    const Ellipse e(center, radius.x, radius.y, radian);
    const float a0 = weightOf(color);
    const float stretch = e.a / e.b;
    const int32_t side = ceilI(2 * e.a) + 2;
    return eachPixel(*this, e.left(), e.top(), side, side, blendRGB, blendA,
                     [&](int32_t x, int32_t y, PColor32 p, const auto& out) {
        float u, v;
        e.local(float(x), float(y), u, v);
        out.covered(p, color, a0, (e.a - std::hypot(u, v * stretch)) / e.a);
    });
}

bool TMemoryGraphic::GradientEllipse(TPointSingle center, TPointSingle radius, float radian, TColor32 color,
                                     TMapProc map, float flat, float add, TBlendProc blendRGB, TBlendProc blendA)
{
    const Ellipse e(center, radius.x, radius.y, radian);
    if (!(e.a > 0.0f) || !(e.b > 0.0f)) return false;
    const float a0 = weightOf(color);
    const float stretch = (e.a + 2) / (e.b + 2);
    const int32_t side = ceilI(2 * e.a) + 2;
    return eachPixel(*this, e.left(), e.top(), side, side, blendRGB, blendA,
                     [&](int32_t x, int32_t y, PColor32 p, const auto& out) {
        float w = std::min(1.0f, e.coverage(float(x), float(y)));
        if (w > 0.0f && flat < 1.0f && add < 1.0f) {
            float u, v;
            e.local(float(x), float(y), u, v);
            const float r = std::hypot(u, v * stretch);
            w *= mapFalloff(map, r / (e.a + 2), flat, add);
        }
        out.covered(p, color, a0, w);
    });
}

// ---- triangles ----

bool TMemoryGraphic::FillRightTriangle(TPoint p0, TPoint p1, TColor32 color, TBlendProc blendRGB, TBlendProc blendA)
{
    Block b;
    if (!CalcDrawRect(b.x, b.y, b.w, b.h, p0, p1)) return false;
    // The right angle on the right-hand side of p0 -> p1 (y down): at
    // (p0.x, p1.y) when p1 lies below-right or above-left of p0.
    const bool diagonalDown = (p1.x > p0.x) == (p1.y > p0.y);
    const int32_t rightX = diagonalDown ? p0.x : p1.x, rightY = diagonalDown ? p1.y : p0.y;
    // i and j count from the corner opposite the right angle.
    const bool fromLeft = rightX != std::min(p0.x, p1.x), fromTop = rightY != std::min(p0.y, p1.y);
    const float W = float(b.w), H = float(b.h);
    const float a0 = weightOf(color);
    eachBlockPixel(*this, b, blendRGB, blendA, [&](int32_t x, int32_t y, PColor32 p, const auto& out) {
        const float j = float(fromTop ? y : b.h - 1 - y);
        const float i = float(fromLeft ? x : b.w - 1 - x);
        const float w = H < W ? ((2 * i + 1) * H / W + (2 * j + 1) + 2 * (1 - H)) / 4
                              : ((2 * i + 1) + (2 * j + 1) * W / H + 2 * (1 - W)) / 4;
        out.covered(p, color, a0, w);
    });
    return true;
}

namespace {

// The layout of an arrow head in its block: B the base length, L the other
// extent; for a pixel, its line across the axis and its place along the axis.
struct Isosceles {
    bool vertical;  // points up or down: base along the rows
    bool apexFar;   // the apex lies at the far end of the axis (bottom or right)
    int32_t B, L, half;
    float h;
    bool wideForm;  // which of the two coverage forms applies
    Isosceles(TAppearanceDirection dir, const Block& b)
    {
        vertical = dir == adTopBottom || dir == adBottomTop;
        apexFar = dir == adTopBottom || dir == adLeftRight;
        B = vertical ? b.w : b.h;
        L = vertical ? b.h : b.w;
        h = float(B) / 2;
        half = B / 2;
        wideForm = vertical ? L >= half : L > half;
    }
    // across: the position along the base; along: along the axis.
    void split(int32_t x, int32_t y, int32_t& across, int32_t& along) const
    {
        across = vertical ? x : y;
        along = vertical ? y : x;
    }
    // Rows (or columns) from the apex edge.
    int32_t fromApex(int32_t along) const { return apexFar ? L - 1 - along : along; }
    float coverage(int32_t across, int32_t along) const
    {
        const float u = float(std::min(across, B - 1 - across)) + 0.5f;
        const float v = float(fromApex(along)) + 0.5f;
        const float Lf = float(L);
        return wideForm ? (u + v * h / Lf + 1 - h) / 2 : (u * Lf / h + v + 1 - Lf) / 2;
    }
};

}  // namespace

bool TMemoryGraphic::FillIsoscelesTriangle(const TRectL& r, TColor32 color, TAppearanceDirection dir,
                                           TBlendProc blendRGB, TBlendProc blendA)
{
    Block b;
    if (!CalcDrawRect(b.x, b.y, b.w, b.h, r)) return false;
    const Isosceles t(dir, b);
    const float a0 = weightOf(color);
    eachBlockPixel(*this, b, blendRGB, blendA, [&](int32_t x, int32_t y, PColor32 p, const auto& out) {
        int32_t across, along;
        t.split(x, y, across, along);
        out.covered(p, color, a0, t.coverage(across, along));
    });
    return true;
}

bool TMemoryGraphic::FillIsoscelesTriangle(const TRectL& r, TColor32 c0, TColor32 c1, TColor32 c2,
                                           TAppearanceDirection dir, TBlendProc blendRGB, TBlendProc blendA)
{
    Block b;
    if (!CalcDrawRect(b.x, b.y, b.w, b.h, r)) return false;
    const Isosceles t(dir, b);
    const TColor32 baseMiddle = mixColor32(c0, c2, 0.5f);
    eachBlockPixel(*this, b, blendRGB, blendA, [&](int32_t x, int32_t y, PColor32 p, const auto& out) {
        int32_t across, along;
        t.split(x, y, across, along);
        const float w = t.coverage(across, along);
        if (!(w > 0)) return;
        TColor32 c;
        if (t.vertical) {
            // Rows from the apex: the edge colours run from c1 to c0
            // (left) and c2 (right), the middle from c1 to the base middle.
            const int32_t row = t.fromApex(along);
            const float tt = t.L > 1 ? float(row) / float(t.L - 1) : 0.0f;
            const TColor32 edge = mixColor32(c1, float(across) < t.h ? c0 : c2, tt);
            const TColor32 middle = mixColor32(c1, baseMiddle, tt);
            // The distance from the middle line to the pixel's outer side
            // over the row's half-width.
            const float outer = std::max(t.h - float(across), float(across) + 1 - t.h);
            const float halfWidth = float(row) * t.h / float(t.L);
            const float s = row == 0 ? 0.0f : outer / halfWidth;
            c = s <= 0 ? middle : s >= 1 ? edge : mixColor32(middle, edge, s);
        } else {
            // Rows in pairs from the outer ones inward; columns from the base.
            const int32_t rr = std::min(across, t.B - 1 - across);
            const float x0 = float(t.L - 1 - t.fromApex(along));
            TColor32 base, edge;
            float s;
            if (across == t.B - 1 - across) {
                base = baseMiddle;
                edge = c1;
                s = t.L > 1 ? x0 / float(t.L - 1) : 0.0f;
            } else {
                const float tt = 2 * float(rr) / float(t.B - 1);
                const bool upper = across < t.B - 1 - across;
                base = upper ? mixColor32(c0, c2, tt / 2) : mixColor32(c2, c0, tt / 2);
                edge = upper ? mixColor32(c0, c1, tt) : mixColor32(c2, c1, tt);
                s = rr == 0 ? 0.0f : x0 / (float(t.L - 1) * float(rr) / t.h);
            }
            c = mixColor32(base, edge, std::clamp(s, 0.0f, 1.0f));
        }
        out.covered(p, c, weightOf(c), w);
    });
    return true;
}

// ---- lines ----

bool TMemoryGraphic::DrawLine(TPointSingle pos0, TPointSingle pos1, TColor32 color, TBlendProc blendRGB,
                              TBlendProc blendA)
{
    const int32_t left = floorI(std::min(pos0.x, pos1.x)), top = floorI(std::min(pos0.y, pos1.y));
    const int64_t bw = int64_t(ceilI(std::max(pos0.x, pos1.x))) - left;
    const int64_t bh = int64_t(ceilI(std::max(pos0.y, pos1.y))) - top;
    Block b;
    // A horizontal or vertical line has a box of no height or width; it
    // counts when its length is at least 2 and it lies in the image.
    const bool flat = (bw == 0 && bh >= 2) || (bh == 0 && bw >= 2);
    auto extent = [&](int64_t e) { return int32_t(std::clamp<int64_t>(std::max<int64_t>(e, flat), 0, INT32_MAX)); };
    if (!CalcDrawRect(b.x, b.y, b.w, b.h, left, top, extent(bw), extent(bh))) return false;
    if (bw == 0) b.w = 0;
    if (bh == 0) b.h = 0;
    auto clampInto = [](float v, int32_t lo, int32_t ext) {
        return std::clamp(v, float(lo), float(int64_t(lo) + ext));
    };
    const float x0 = clampInto(pos0.x, b.x, b.w), y0 = clampInto(pos0.y, b.y, b.h);
    const float x1 = clampInto(pos1.x, b.x, b.w), y1 = clampInto(pos1.y, b.y, b.h);
    const bool alongX = std::fabs(x1 - x0) > std::fabs(y1 - y0);
    // Major and minor coordinates of the start (smaller major) and the end.
    float ma0 = alongX ? x0 : y0, mi0 = alongX ? y0 : x0, ma1 = alongX ? x1 : y1, mi1 = alongX ? y1 : x1;
    if (ma1 < ma0) {
        std::swap(ma0, ma1);
        std::swap(mi0, mi1);
    }
    const float majorDelta = ma1 - ma0;
    const int64_t slope = majorDelta == 0 ? 0 : drawTrunc::trunc64((mi1 - mi0) / majorDelta * 65536 + 0.5f);
    int64_t m = drawTrunc::trunc64(mi0 * 65536 + 0.5f);
    const int32_t first = drawTrunc::trunc32(ma0 + 0.5f), last = drawTrunc::trunc32(ma1 + 0.5f);
    // The end point may sit on the image's far edge: only pixels inside are written.
    const int32_t majorSize = alongX ? FWidth : FHeight, minorSize = alongX ? FHeight : FWidth;
    withWriter(blendRGB, blendA, [&](const auto& out) {
        auto write = [&](int32_t major, int64_t minor, int64_t weight) {
            if (major < 0 || major >= majorSize || minor < 0 || minor >= minorSize) return;
            const float f = float(alpha32(color)) * float(weight) / 16711425.0f;
            out.put(alongX ? Seek(major, int32_t(minor)) : Seek(int32_t(minor), major), color, f, f);
        };
        for (int32_t k = first; k <= last; ++k, m += slope) {
            int64_t w0 = 65535 - (m & 65535), w1 = m & 65535;
            if (k == last) {
                w0 >>= 2;
                w1 >>= 2;
            }
            write(k, m >> 16, w0);
            write(k, (m >> 16) + 1, w1);
        }
    });
    return true;
}

bool TMemoryGraphic::DrawPolyLine(const TPointSingle* pos, int32_t count, TColor32 color, TBlendProc blendRGB,
                                  TBlendProc blendA)
{
    if (!pos || count < 2) return false;
    bool result = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
        result = DrawLine(pos[i], pos[i + 1], color, blendRGB, blendA);
        if (!result) break;
    }
    return result;
}
