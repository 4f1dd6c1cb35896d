#include "raster/memory_graphic.h"

#include <algorithm>
#include <cmath>
#include <new>


namespace Appearance {

uint8_t blendKeep(uint8_t bg, uint8_t, float) { return bg; }

uint8_t blendCopy(uint8_t, uint8_t fg, float) { return fg; }

uint8_t blendLinear(uint8_t bg, uint8_t fg, float a)
{
    return uint8_t(int32_t(bg) + int32_t(std::trunc(float(int32_t(fg) - int32_t(bg)) * a)));
}

float mapFalloff(TMapProc map, float x, float flat, float add)
{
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

using namespace Appearance;

namespace {

struct Ch {
    uint8_t b, g, r, a;
};

Ch split(TColor32 c) { return Ch{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)}; }

// Colour channels red, green, blue with weight a0 x w (a0 when w >= 1), then
// alpha with weight w (1 when w >= 1); nothing for w <= 0.
void writeCovered(PColor32 p, TColor32 color, float a0, float w, TBlendProc blendRGB, TBlendProc blendA)
{
    if (!(w > 0.0f)) return;
    const Ch c = split(color);
    Ch d = split(*p);
    const float cw = w >= 1.0f ? a0 : a0 * w;
    d.r = blendRGB(d.r, c.r, cw);
    d.g = blendRGB(d.g, c.g, cw);
    d.b = blendRGB(d.b, c.b, cw);
    d.a = blendA(d.a, c.a, w >= 1.0f ? 1.0f : w);
    *p = TColor32(d.b) | TColor32(d.g) << 8 | TColor32(d.r) << 16 | TColor32(d.a) << 24;
}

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
};

int32_t floorI(float v) { return int32_t(std::floor(v)); }
int32_t ceilI(float v) { return int32_t(std::ceil(v)); }

}  // namespace

TMemoryGraphic::TMemoryGraphic(int32_t w, int32_t h) { SetSize(w, h, false); }

TMemoryGraphic::TMemoryGraphic(int32_t w, int32_t h, TColor32 color) : FColor(color) { SetSize(w, h, false); }

bool TMemoryGraphic::SetSize(int32_t w, int32_t h, bool)
{
    w = std::max(1, w);
    h = std::max(1, h);
    if (w == FWidth && h == FHeight && FImage) return true;
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    FImage = nullptr;
    FWidth = w;
    FHeight = h;
    // The program's image limit: w x h x 4 below 2^31.
    if (int64_t(w) * h * 4 >= (int64_t(1) << 31)) return false;
    try {
        m_pixels.resize(size_t(w) * size_t(h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    FImage = m_pixels.data();
    return Clear();
}

bool TMemoryGraphic::Clear()
{
    return FillRectangle(TRectL{0, 0, FWidth, FHeight}, FColor, blendCopy, blendCopy);
}

bool TMemoryGraphic::CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, int32_t sx, int32_t sy,
                                  int32_t sw, int32_t sh) const
{
    if (!GetPrepared()) return false;
    int64_t x = sx, y = sy, w = sw, h = sh;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    w = std::min<int64_t>(w, FWidth - x);
    h = std::min<int64_t>(h, FHeight - y);
    if (w <= 0 || h <= 0) return false;
    dx = int32_t(x);
    dy = int32_t(y);
    dw = int32_t(w);
    dh = int32_t(h);
    return true;
}

bool TMemoryGraphic::CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, const TRectL& r) const
{
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    return CalcDrawRect(dx, dy, dw, dh, r.left, r.top, int32_t(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX)),
                        int32_t(std::clamp<int64_t>(h, INT32_MIN, INT32_MAX)));
}

template <class Fn>
bool TMemoryGraphic::eachPixel(int32_t sx, int32_t sy, int32_t sw, int32_t sh, Fn fn)
{
    int32_t dx, dy, dw, dh;
    if (!CalcDrawRect(dx, dy, dw, dh, sx, sy, sw, sh)) return false;
    for (int32_t y = dy; y < dy + dh; ++y) {
        PColor32 row = Seek(0, y);
        for (int32_t x = dx; x < dx + dw; ++x) fn(x, y, row + x);
    }
    return true;
}

namespace {

// Clipping of a block copy on both sides; false when nothing is left.
bool clipBoth(int32_t dstW, int32_t dstH, int32_t& dx, int32_t& dy, int32_t& w, int32_t& h, int32_t srcW,
              int32_t srcH, int32_t& sx, int32_t& sy)
{
    int64_t DX = dx, DY = dy, W = w, H = h, SX = sx, SY = sy;
    if (DX < 0) {
        SX -= DX;
        W += DX;
        DX = 0;
    }
    if (DY < 0) {
        SY -= DY;
        H += DY;
        DY = 0;
    }
    if (SX < 0) {
        DX -= SX;
        W += SX;
        SX = 0;
    }
    if (SY < 0) {
        DY -= SY;
        H += SY;
        SY = 0;
    }
    W = std::min({W, dstW - DX, srcW - SX});
    H = std::min({H, dstH - DY, srcH - SY});
    if (W <= 0 || H <= 0) return false;
    dx = int32_t(DX);
    dy = int32_t(DY);
    w = int32_t(W);
    h = int32_t(H);
    sx = int32_t(SX);
    sy = int32_t(SY);
    return true;
}

}  // namespace

bool TMemoryGraphic::Copy(int32_t dx, int32_t dy, int32_t w, int32_t h, const TColor32* src, int32_t sx, int32_t sy,
                          int32_t smaxw, int32_t smaxh)
{
    if (!FImage || !src || !clipBoth(FWidth, FHeight, dx, dy, w, h, smaxw, smaxh, sx, sy)) return false;
    for (int32_t j = 0; j < h; ++j)
        std::copy_n(src + (int64_t(sy + j) * smaxw + sx), w, Seek(dx, dy + j));
    return true;
}

bool TMemoryGraphic::BlendImage(int32_t dx, int32_t dy, int32_t w, int32_t h, const TColor32* src, int32_t sx,
                                int32_t sy, int32_t smaxw, int32_t smaxh, TBlendProc blendRGB, TBlendProc blendA)
{
    if (!FImage || !src || !clipBoth(FWidth, FHeight, dx, dy, w, h, smaxw, smaxh, sx, sy)) return false;
    for (int32_t j = 0; j < h; ++j) {
        const TColor32* s = src + (int64_t(sy + j) * smaxw + sx);
        PColor32 d = Seek(dx, dy + j);
        for (int32_t i = 0; i < w; ++i) writeCovered(d + i, s[i], float(s[i] >> 24) / 255.0f, 1.0f, blendRGB, blendA);
    }
    return true;
}

bool TMemoryGraphic::FillRectangle(const TRectL& r, TColor32 color, TBlendProc blendRGB, TBlendProc blendA)
{
    int32_t dx, dy, dw, dh;
    if (!CalcDrawRect(dx, dy, dw, dh, r)) return false;
    const float a0 = float(color >> 24) / 255.0f;
    return eachPixel(dx, dy, dw, dh, [&](int32_t, int32_t, PColor32 p) {
        writeCovered(p, color, a0, 1.0f, blendRGB, blendA);
    });
}

bool TMemoryGraphic::FillEllipse(TPointSingle center, TPointSingle radius, float radian, TColor32 color,
                                 TBlendProc blendRGB, TBlendProc blendA)
{
    const Ellipse e(center, std::max(radius.x, 1.0f), std::max(radius.y, 1.0f), radian);
    const float a0 = float(color >> 24) / 255.0f;
    const int32_t side = ceilI(2 * e.a + 2);
    return eachPixel(floorI(e.cx - e.a - 0.5f), floorI(e.cy - e.a - 0.5f), side, side,
                     [&](int32_t x, int32_t y, PColor32 p) {
                         writeCovered(p, color, a0, e.coverage(float(x), float(y)), blendRGB, blendA);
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
    const Ch c1 = split(col1), c2 = split(col2);
    const int32_t side = ceilI(2 * e.a) + 2;
    return eachPixel(floorI(e.cx - e.a - 0.5f), floorI(e.cy - e.a - 0.5f), side, side,
                     [&](int32_t x, int32_t y, PColor32 p) {
                         const float w = e.coverage(float(x), float(y));
                         if (!(w > 0.0f)) return;
                         const float k = core.coverage(float(x), float(y));
                         TColor32 c;
                         if (k <= 0.0f) {
                             c = col2;
                         } else if (k >= 1.0f) {
                             c = col1;
                         } else {
                             c = TColor32(blendRGB(c2.b, c1.b, k)) | TColor32(blendRGB(c2.g, c1.g, k)) << 8 |
                                 TColor32(blendRGB(c2.r, c1.r, k)) << 16 | TColor32(blendA(c2.a, c1.a, k)) << 24;
                         }
                         writeCovered(p, c, float(c >> 24) / 255.0f, w, blendRGB, blendA);
                     });
}

bool TMemoryGraphic::GradientEllipse(TPointSingle center, TPointSingle radius, float radian, TColor32 color,
                                     TMapProc map, float flat, float add, TBlendProc blendRGB, TBlendProc blendA)
{
    const Ellipse e(center, radius.x, radius.y, radian);
    if (!(e.a > 0.0f) || !(e.b > 0.0f)) return false;
    const float a0 = float(color >> 24) / 255.0f;
    const float stretch = (e.a + 2) / (e.b + 2);
    const int32_t side = ceilI(2 * e.a) + 2;
    return eachPixel(floorI(e.cx - e.a - 0.5f), floorI(e.cy - e.a - 0.5f), side, side,
                     [&](int32_t x, int32_t y, PColor32 p) {
                         float w = std::min(1.0f, e.coverage(float(x), float(y)));
                         if (w > 0.0f && flat < 1.0f && add < 1.0f) {
                             float u, v;
                             e.local(float(x), float(y), u, v);
                             const float r = std::hypot(u, v * stretch);
                             w *= mapFalloff(map, r / (e.a + 2), flat, add);
                         }
                         writeCovered(p, color, a0, w, blendRGB, blendA);
                     });
}
