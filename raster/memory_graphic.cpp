/*
 * Implements the 32-bit pixel surface. SetSize owns a vector of pixels and points FImage at it.
 * Every drawing method clips its target through CalcDrawRect, or through clipBoth for two buffers,
 * before touching pixels. Fills, block blends and colour fields all hand a per-pixel put to
 * withWriter, which picks the writer for the two blend procedures, so each loop body is written
 * once. Gradients and colour fields are built from Ramp values. They go through fillRamp, which
 * works out each colour once per column or row, when only one axis varies, and through
 * fillPlaneField otherwise.
 */
#include "raster/memory_graphic.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "raster/memory_graphic_pixel.h"

using namespace Appearance;
using mgPixel::withWriter;
using mgPixel::weightOf;

TMemoryGraphic::TMemoryGraphic(int32_t w, int32_t h) { SetSize(w, h, false); }

TMemoryGraphic::TMemoryGraphic(int32_t w, int32_t h, TColor32 color) : FColor(color) { SetSize(w, h, false); }

// Sides below 1 are raised to 1. The old pixels are dropped and the new sizes stored before the
// limit check, so a false return leaves a surface with the new sizes but no pixels.
bool TMemoryGraphic::SetSize(int32_t w, int32_t h, bool)
{
    w = std::max(1, w);
    h = std::max(1, h);
    // A surface whose pixels could not be had tries again at the same size
    // rather than answering true without pixels.
    if (w == FWidth && h == FHeight && FImage) return true;
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    FImage = nullptr;
    FWidth = w;
    FHeight = h;
    // The program's image limit: w x h x 4 below 2^31.
    if (int64_t(w) * h * 4 >= (int64_t(1) << 31)) return false;
    try {
        // A bad_alloc from the resize becomes false with FImage still null.
        m_pixels.resize(size_t(w) * size_t(h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    FImage = m_pixels.data();
    // New pixels are filled with FColor by copy blend, and the result is Clear's.
    return Clear();
}

bool TMemoryGraphic::Clear()
{
    return FillRectangle(TRectL{0, 0, FWidth, FHeight}, FColor, blendCopy, blendCopy);
}

// ---- clipping ----

bool TMemoryGraphic::CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, int32_t sx, int32_t sy,
                                  int32_t sw, int32_t sh) const
{
    // An unprepared surface never yields a drawing block.
    if (!GetPrepared()) return false;
    // Widened to 64 bits so the origin adjustments and FWidth - x cannot overflow.
    int64_t x = sx, y = sy, w = sw, h = sh;
    // A negative origin shortens the extent by the part left of 0; e.g. x = -3, w = 10 becomes x =
    // 0, w = 7.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // The extent is then cut at the far edge: with FWidth 5, x = 0, w = 7 becomes w = 5.
    w = std::min<int64_t>(w, FWidth - x);
    h = std::min<int64_t>(h, FHeight - y);
    if (w <= 0 || h <= 0) return false;
    dx = int32_t(x);
    dy = int32_t(y);
    dw = int32_t(w);
    dh = int32_t(h);
    return true;
}

namespace {

// Saturates a 64-bit difference so a rectangle wider than the int32 range still clips instead of
// wrapping round.
int32_t clampI32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

bool TMemoryGraphic::CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, const TRectL& r) const
{
    // Right and bottom are excluded, so the extents are right - left and bottom - top.
    return CalcDrawRect(dx, dy, dw, dh, r.left, r.top, clampI32(int64_t(r.right) - r.left),
                        clampI32(int64_t(r.bottom) - r.top));
}

bool TMemoryGraphic::CalcDrawRect(TRectL& dRect, const TRectL& sRect) const
{
    int32_t dx, dy, dw, dh;
    if (!CalcDrawRect(dx, dy, dw, dh, sRect)) return false;
    // Rebuilds excluded right and bottom corners from the clipped block.
    dRect = TRectL{dx, dy, dx + dw, dy + dh};
    return true;
}

bool TMemoryGraphic::CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, TPoint p0, TPoint p1) const
{
    // Points may come in any order; the extent is their difference, so the larger coordinate's row
    // and column are left out.
    return CalcDrawRect(dx, dy, dw, dh, std::min(p0.x, p1.x), std::min(p0.y, p1.y),
                        clampI32(std::abs(int64_t(p1.x) - p0.x)), clampI32(std::abs(int64_t(p1.y) - p0.y)));
}

// ---- blocks ----

namespace {

// Clipping of a block on both sides: the destination's left and top, the
// source's left and top, then the three-way minimum. False when nothing is left.
bool clipBoth(int32_t dstW, int32_t dstH, int32_t& dx, int32_t& dy, int32_t& w, int32_t& h, int32_t srcW,
              int32_t srcH, int32_t& sx, int32_t& sy)
{
    // Example: dx = -2, sx = 0, w = 10 gives dx = 0, sx = 2, w = 8, so the source start moves with
    // the destination clip.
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
    // A negative source origin pushes the destination origin forward by the same amount.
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
    // The extent is the smallest of the request and what each buffer holds from its clipped
    // origin.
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

bool TMemoryGraphic::BlendBuffer(TColor32* dst, int32_t dstW, int32_t dstH, int32_t dx, int32_t dy, int32_t w,
                                 int32_t h, const TColor32* src, int32_t srcW, int32_t srcH, int32_t sx, int32_t sy,
                                 TBlendProc blendRGB, TBlendProc blendA)
{
    // Each source pixel is put with the weight weightOf gives its own colour.
    if (!dst || !src || !clipBoth(dstW, dstH, dx, dy, w, h, srcW, srcH, sx, sy)) return false;
    withWriter(blendRGB, blendA, [&](const auto& out) {
        for (int32_t j = 0; j < h; ++j) {
            // Row offsets are worked out in 64 bits so large buffers do not overflow int32.
            const TColor32* s = src + (int64_t(sy + j) * srcW + sx);
            TColor32* d = dst + (int64_t(dy + j) * dstW + dx);
            for (int32_t i = 0; i < w; ++i) out.put(d + i, s[i], weightOf(s[i]), 1.0f);
        }
    });
    return true;
}

bool TMemoryGraphic::BlendImage(int32_t dx, int32_t dy, int32_t w, int32_t h, const TMemoryGraphic& src, int32_t sx,
                                int32_t sy, TBlendProc blendRGB, TBlendProc blendA)
{
    // The other surface is described by its own pixels and sizes; a null FImage on either side
    // makes BlendBuffer return false.
    return BlendBuffer(FImage, FWidth, FHeight, dx, dy, w, h, src.FImage, src.FWidth, src.FHeight, sx, sy, blendRGB,
                       blendA);
}

bool TMemoryGraphic::BlendImage(int32_t dx, int32_t dy, int32_t w, int32_t h, const TColor32* src, int32_t sx,
                                int32_t sy, int32_t smaxw, int32_t smaxh, TBlendProc blendRGB, TBlendProc blendA)
{
    return BlendBuffer(FImage, FWidth, FHeight, dx, dy, w, h, src, smaxw, smaxh, sx, sy, blendRGB, blendA);
}

bool TMemoryGraphic::Copy(int32_t dx, int32_t dy, int32_t w, int32_t h, const TColor32* src, int32_t sx, int32_t sy,
                          int32_t smaxw, int32_t smaxh)
{
    // Copy bypasses the blend procedures: clipped rows are copied as raw pixels.
    if (!FImage || !src || !clipBoth(FWidth, FHeight, dx, dy, w, h, smaxw, smaxh, sx, sy)) return false;
    for (int32_t j = 0; j < h; ++j)
        std::copy_n(src + (int64_t(sy + j) * smaxw + sx), w, Seek(dx, dy + j));
    return true;
}

bool TMemoryGraphic::CopyTo(TColor32* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t dmaxw,
                            int32_t dmaxh, int32_t sx, int32_t sy) const
{
    if (!FImage || !dst || !clipBoth(dmaxw, dmaxh, dx, dy, w, h, FWidth, FHeight, sx, sy)) return false;
    // This surface is the source here, so its sizes go into clipBoth's source slots.
    for (int32_t j = 0; j < h; ++j) std::copy_n(Seek(sx, sy + j), w, dst + (int64_t(dy + j) * dmaxw + dx));
    return true;
}

// ---- rectangles ----

namespace {

// The visible block of a painter.
struct Block {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

bool isHorizontal(TAppearanceDirection dir) { return dir == adLeftRight || dir == adRightLeft; }
bool isReversed(TAppearanceDirection dir) { return dir == adBottomTop || dir == adRightLeft; }

// A value that runs along one axis of the visible block.
struct Ramp {
    bool horizontal = true;
    float start = 0, step = 0;
    // A horizontal ramp reads only i and a vertical one only j.
    float at(int32_t i, int32_t j) const { return start + float(horizontal ? i : j) * step; }
};

// A full turn of hue from h without repeating the start.
Ramp hueRamp(float h, TAppearanceDirection dir, const Block& b)
{
    Ramp r;
    r.horizontal = isHorizontal(dir);
    r.start = h;
    // Dividing a full turn by the axis length stops one step short of repeating h; e.g. w = 4
    // gives h, h + pi/2, h + pi, h + 3pi/2.
    r.step = float(2 * 3.14159265358979323846) / float(r.horizontal ? b.w : b.h);
    if (isReversed(dir)) r.step = -r.step;
    return r;
}

// 0 to 1 (1 to 0 reversed) over the axis; a single pixel takes the start.
Ramp unitRamp(TAppearanceDirection dir, const Block& b)
{
    Ramp r;
    r.horizontal = isHorizontal(dir);
    const int32_t n = r.horizontal ? b.w : b.h;
    // Example: n = 5 gives 0, 0.25, 0.5, 0.75, 1; reversed, it starts at 1 and steps down.
    r.step = n < 2 ? 0.0f : 1.0f / float(n - 1);
    if (isReversed(dir)) {
        r.start = 1;
        r.step = -r.step;
    }
    return r;
}

typedef void (*TConvert)(uint8_t& r, uint8_t& g, uint8_t& b, float h, float s, float v);

TConvert converter(bool hsv) { return hsv ? hsvToRGB : hslToRGB; }

// The colour of a field pixel with the field's alpha byte.
TColor32 fieldColour(TConvert conv, float h, float s, float v, uint8_t alpha)
{
    uint8_t r, g, b;
    conv(r, g, b, h, s, v);
    return color32(b, g, r, alpha);
}

// Example: d = 0.5 gives 127.5 + 0.5 = 128.
uint8_t fieldAlpha(float d) { return uint8_t(drawTrunc::trunc32(d * 255.0f + 0.5f)); }

// A one-dimensional fill: the colour of each position along the axis is
// worked out once (a row buffer, or one colour per row), then blended with
// the colour weight weightOf gives it.
template <class ColourAt, class WeightOf>
bool fillRamp(TMemoryGraphic& g, const Block& b, bool horizontal, ColourAt colourAt, WeightOf weightOf,
              TBlendProc blendRGB, TBlendProc blendA)
{
    // A horizontal fill works out the row once and reuses it for every row. An allocation failure
    // returns false before any pixel is written.
    std::vector<TColor32> row;
    if (horizontal) {
        try {
            row.resize(size_t(b.w));
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int32_t i = 0; i < b.w; ++i) row[size_t(i)] = colourAt(i);
    }
    withWriter(blendRGB, blendA, [&](const auto& out) {
        for (int32_t j = 0; j < b.h; ++j) {
            PColor32 p = g.Seek(b.x, b.y + j);
            // A vertical fill works out one colour per row; a horizontal one ignores rowColour.
            const TColor32 rowColour = horizontal ? 0 : colourAt(j);
            for (int32_t i = 0; i < b.w; ++i) {
                const TColor32 c = horizontal ? row[size_t(i)] : rowColour;
                out.put(p + i, c, weightOf(c), 1.0f);
            }
        }
    });
    return true;
}

}  // namespace

bool TMemoryGraphic::FillRectangle(const TRectL& r, TColor32 color, TBlendProc blendRGB, TBlendProc blendA)
{
    Block b;
    if (!CalcDrawRect(b.x, b.y, b.w, b.h, r)) return false;
    // The weight of the single colour is worked out once, outside the loops.
    const float a0 = weightOf(color);
    withWriter(blendRGB, blendA, [&](const auto& out) {
        for (int32_t j = 0; j < b.h; ++j) {
            PColor32 p = Seek(b.x, b.y + j);
            for (int32_t i = 0; i < b.w; ++i) out.put(p + i, color, a0, 1.0f);
        }
    });
    return true;
}

bool TMemoryGraphic::FillCheckBoard(const TRectL& r, const tagSIZE& size, TColor32 col1, TColor32 col2,
                                    TBlendProc blendRGB, TBlendProc blendA)
{
    Block b;
    if (size.cx < 1 || size.cy < 1 || !CalcDrawRect(b.x, b.y, b.w, b.h, r)) return false;
    // Squares change every size pixels, so one period is twice the size. i and j count from the
    // visible block's corner, so a clipped rectangle starts its pattern there, not at r's corner.
    const int64_t cx2 = int64_t(size.cx) * 2, cy2 = int64_t(size.cy) * 2;
    withWriter(blendRGB, blendA, [&](const auto& out) {
        for (int32_t j = 0; j < b.h; ++j) {
            // Example: cy = 2 makes rows 0 and 1 even and rows 2 and 3 odd; a pixel takes col1
            // when its row and column parity match.
            const bool rowEven = j % cy2 < size.cy;
            PColor32 p = Seek(b.x, b.y + j);
            for (int32_t i = 0; i < b.w; ++i) {
                const bool colEven = i % cx2 < size.cx;
                const TColor32 c = rowEven == colEven ? col1 : col2;
                out.put(p + i, c, weightOf(c), 1.0f);
            }
        }
    });
    return true;
}

bool TMemoryGraphic::DrawRectangle(const TRectL& r, int32_t edgeWidth, TColor32 color, TBlendProc blendRGB,
                                   TBlendProc blendA)
{
    return DrawRectangle(r, edgeWidth, color, color, color, color, blendRGB, blendA);
}

bool TMemoryGraphic::DrawRectangle(const TRectL& r, int32_t edgeWidth, TColor32 cTopLeft, TColor32 cBottomRight,
                                   TBlendProc blendRGB, TBlendProc blendA)
{
    return DrawRectangle(r, edgeWidth, cTopLeft, cTopLeft, cBottomRight, cBottomRight, blendRGB, blendA);
}

bool TMemoryGraphic::DrawRectangle(const TRectL& r, int32_t edgeWidth, TColor32 cLeft, TColor32 cTop,
                                   TColor32 cRight, TColor32 cBottom, TBlendProc blendRGB, TBlendProc blendA)
{
    Block b;
    if (edgeWidth < 1 || !CalcDrawRect(b.x, b.y, b.w, b.h, r)) return false;
    // A block narrower or shorter than the edge returns false without drawing anything.
    if (b.w < edgeWidth || b.h < edgeWidth) return false;
    const int32_t e = edgeWidth;
    // Bands in visible-block coordinates, each leaving out the corner that
    // the next band clockwise covers.
    auto band = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, TColor32 c) {
        FillRectangle(TRectL{b.x + x0, b.y + y0, b.x + x1, b.y + y1}, c, blendRGB, blendA);
    };
    // Top spans 0 .. w-1, bottom 1 .. w, left 1 .. h and right 0 .. h-1. With a one-pixel edge
    // each corner pixel lies in one band only, so a blend never reaches it twice. The bands' own
    // results are not checked.
    band(0, 0, b.w - 1, e, cTop);
    band(1, b.h - e, b.w, b.h, cBottom);
    band(0, 1, e, b.h, cLeft);
    band(b.w - e, 0, b.w, b.h - 1, cRight);
    return true;
}

bool TMemoryGraphic::DrawRoundRectangle(const TRectL& r, int32_t edgeWidth, TColor32 color, TBlendProc blendRGB,
                                        TBlendProc blendA)
{
    Block b;
    if (edgeWidth < 1 || !CalcDrawRect(b.x, b.y, b.w, b.h, r)) return false;
    if (b.w < edgeWidth || b.h < edgeWidth) return false;
    const int32_t e = edgeWidth;
    auto band = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        FillRectangle(TRectL{b.x + x0, b.y + y0, b.x + x1, b.y + y1}, color, blendRGB, blendA);
    };
    // Bands stop two pixels short of each corner, leaving a cut corner that the half-weight pixels
    // below soften.
    band(2, 0, b.w - 2, e);
    band(2, b.h - e, b.w - 2, b.h);
    band(0, 2, e, b.h - 2);
    band(b.w - e, 2, b.w, b.h - 2);
    // Three half-weight pixels soften each cut corner.
    const int32_t W = b.w, H = b.h;
    const TPoint corners[12] = {{0, 1},     {1, 0},     {1, 1},     {0, H - 2},     {1, H - 1},     {1, H - 2},
                                {W - 2, 0}, {W - 1, 1}, {W - 2, 1}, {W - 1, H - 2}, {W - 2, H - 1}, {W - 2, H - 2}};
    withWriter(blendRGB, blendA, [&](const auto& out) {
        // A block of fewer than two pixels on a side puts some points at negative or outside
        // coordinates, and those are skipped.
        for (const TPoint& c : corners)
            if (c.x >= 0 && c.x < W && c.y >= 0 && c.y < H) out.put(Seek(b.x + c.x, b.y + c.y), color, 0.5f, 1.0f);
    });
    return true;
}

bool TMemoryGraphic::FillRectangle(const TRectL& r, TColor32 c0, TColor32 c1, TAppearanceDirection dir,
                                   TBlendProc blendRGB, TBlendProc blendA)
{
    Block b;
    if (!CalcDrawRect(b.x, b.y, b.w, b.h, r)) return false;
    // A reversed direction swaps the colours, so the mix always counts up from the leading edge.
    const TColor32 start = isReversed(dir) ? c1 : c0, end = isReversed(dir) ? c0 : c1;
    const bool horizontal = isHorizontal(dir);
    const int32_t n = horizontal ? b.w : b.h;
    // Example: 5 pixels give mix fractions 0, 0.25, 0.5, 0.75 and 1; a single pixel has k = 0 and
    // takes the start colour.
    const float step = n < 2 ? 1.0f : 1.0f / float(n - 1);
    return fillRamp(
        *this, b, horizontal, [&](int32_t k) { return mixColor32(start, end, float(k) * step); }, weightOf, blendRGB,
        blendA);
}

bool TMemoryGraphic::FillRectangle(const TRectL& r, TColor32 c0, TColor32 c1, TColor32 c2, TColor32 c3,
                                   TBlendProc blendRGB, TBlendProc blendA)
{
    Block b;
    if (!CalcDrawRect(b.x, b.y, b.w, b.h, r)) return false;
    // Bilinear: each row mixes c0 to c3 down the left and c1 to c2 down the right, then mixes
    // across. So c0 is top left, c1 top right, c2 bottom right and c3 bottom left.
    const float sx = b.w > 1 ? 1.0f / float(b.w - 1) : 0.0f, sy = b.h > 1 ? 1.0f / float(b.h - 1) : 0.0f;
    withWriter(blendRGB, blendA, [&](const auto& out) {
        for (int32_t j = 0; j < b.h; ++j) {
            const TColor32 left = mixColor32(c0, c3, float(j) * sy), right = mixColor32(c1, c2, float(j) * sy);
            PColor32 p = Seek(b.x, b.y + j);
            for (int32_t i = 0; i < b.w; ++i) {
                const TColor32 c = mixColor32(left, right, float(i) * sx);
                out.put(p + i, c, weightOf(c), 1.0f);
            }
        }
    });
    return true;
}

// ---- colour fields ----

namespace {

// A two-dimensional field: converted per pixel.
template <class ColourAt>
void fillPlaneField(TMemoryGraphic& g, const Block& b, ColourAt colourAt, float d, TBlendProc blendRGB,
                    TBlendProc blendA)
{
    // Every pixel is put with the same weight d, whatever its colour.
    withWriter(blendRGB, blendA, [&](const auto& out) {
        for (int32_t j = 0; j < b.h; ++j) {
            PColor32 p = g.Seek(b.x, b.y + j);
            for (int32_t i = 0; i < b.w; ++i) out.put(p + i, colourAt(i, j), d, 1.0f);
        }
    });
}

}  // namespace

namespace {

// One component of a colour field: fixed, a hue turn, or a 0..1 ramp.
struct Component {
    enum Kind { fixed, hue, unit } kind;
    float value;
    TAppearanceDirection dir;
};
Component fixedAt(float v) { return Component{Component::fixed, v, adLeftRight}; }
Component hueFrom(float h, TAppearanceDirection dir) { return Component{Component::hue, h, dir}; }
Component unitAlong(TAppearanceDirection dir) { return Component{Component::unit, 0, dir}; }

Ramp rampOf(const Component& c, const Block& b)
{
    if (c.kind == Component::hue) return hueRamp(c.value, c.dir, b);
    if (c.kind == Component::unit) return unitRamp(c.dir, b);
    // A fixed component is a ramp with step 0, so at returns its value everywhere.
    return Ramp{true, c.value, 0};
}

// Hue, saturation and value (lightness) of every pixel from their
// components; colour weight d, alpha byte Trunc(d * 255 + 0.5).
bool fillColourField(TMemoryGraphic& g, const TRectL& r, Component hue, Component sat, Component val, float d,
                     TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    Block b;
    if (!g.CalcDrawRect(b.x, b.y, b.w, b.h, r)) return false;
    const TConvert conv = converter(hsv);
    const uint8_t alpha = fieldAlpha(d);
    const Ramp H = rampOf(hue, b), S = rampOf(sat, b), V = rampOf(val, b);
    auto colourAt = [&](int32_t i, int32_t j) { return fieldColour(conv, H.at(i, j), S.at(i, j), V.at(i, j), alpha); };
    const Component* varying = nullptr;
    int32_t count = 0;
    // Counts the components that change across the block.
    for (const Component* c : {&hue, &sat, &val})
        if (c->kind != Component::fixed) {
            varying = c;
            ++count;
        }
    // With exactly one varying component, every pixel along the other axis shares its colour, so
    // fillRamp works it out once per position. Passing k as both i and j works because fixed ramps
    // ignore the index and the varying one reads only its own axis.
    if (count == 1)
        return fillRamp(
            g, b, isHorizontal(varying->dir), [&](int32_t k) { return colourAt(k, k); },
            [d](TColor32) { return d; }, blendRGB, blendA);
    // Otherwise each pixel is converted on its own.
    fillPlaneField(g, b, colourAt, d, blendRGB, blendA);
    return true;
}

}  // namespace

bool TMemoryGraphic::FillHueRectangle(const TRectL& r, float h, float s, float v, float d, TAppearanceDirection dir,
                                      TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    return fillColourField(*this, r, hueFrom(h, dir), fixedAt(s), fixedAt(v), d, blendRGB, blendA, hsv);
}

bool TMemoryGraphic::FillSaturationRectangle(const TRectL& r, float h, float v, float d, TAppearanceDirection dir,
                                             TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    return fillColourField(*this, r, fixedAt(h), unitAlong(dir), fixedAt(v), d, blendRGB, blendA, hsv);
}

bool TMemoryGraphic::FillValueRectangle(const TRectL& r, float h, float s, float d, TAppearanceDirection dir,
                                        TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    return fillColourField(*this, r, fixedAt(h), fixedAt(s), unitAlong(dir), d, blendRGB, blendA, hsv);
}

bool TMemoryGraphic::FillHueValueRectangle(const TRectL& r, float h, float s, float d, TAppearanceDirection dirH,
                                           TAppearanceDirection dirV, TBlendProc blendRGB, TBlendProc blendA,
                                           bool hsv)
{
    // Hue runs along dirH and value along dirV, so two components vary and the per-pixel path is
    // taken.
    return fillColourField(*this, r, hueFrom(h, dirH), fixedAt(s), unitAlong(dirV), d, blendRGB, blendA, hsv);
}

bool TMemoryGraphic::FillHueSaturationRectangle(const TRectL& r, float h, float v, float d,
                                                TAppearanceDirection dirH, TAppearanceDirection dirS,
                                                TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    return fillColourField(*this, r, hueFrom(h, dirH), unitAlong(dirS), fixedAt(v), d, blendRGB, blendA, hsv);
}

bool TMemoryGraphic::FillSaturationValueRectangle(const TRectL& r, float h, float d, TAppearanceDirection dirS,
                                                  TAppearanceDirection dirV, TBlendProc blendRGB, TBlendProc blendA,
                                                  bool hsv)
{
    // Hue stays fixed while saturation and value vary along their own directions.
    return fillColourField(*this, r, fixedAt(h), unitAlong(dirS), unitAlong(dirV), d, blendRGB, blendA, hsv);
}

// ---- single pixels ----

namespace Appearance {

TColor32 getPixel32(const TMemoryGraphic& image, int32_t x, int32_t y)
{
    if (!image.GetPrepared()) return 0;
    // Coordinates outside the surface are clamped to the nearest edge pixel; an unprepared surface
    // gives 0.
    return *image.Seek(std::clamp(x, 0, image.FWidth - 1), std::clamp(y, 0, image.FHeight - 1));
}

void setPixel32(TMemoryGraphic& image, int32_t x, int32_t y, TColor32 color)
{
    // Writes outside the surface are ignored.
    if (image.GetContains(x, y)) *image.Seek(x, y) = color;
}

PColor32 scanLine32(const TMemoryGraphic& image, int32_t y)
{
    // A row outside the surface gives nullptr.
    return image.GetContains(0, y) ? image.Seek(0, y) : nullptr;
}

}  // namespace Appearance
