/*
 * Mirrors, rotates, stretches and reduces TMTC images, either in place within a box or from a
 * source into a destination image. Each routine that reads one image and writes another reads
 * through SourceView, which takes a copy when both are the same object, so the output never feeds
 * back into its own input. The rotated draws share RotatedSteps, which turns a centre, angle and
 * zoom into 16.16 row starts and steps; rotatedBltSource exposes the same arithmetic for one
 * destination pixel. The reductions share reductionSteps: FilterSmallen and FilterSmallenPart
 * average a block of source pixels per destination pixel through smallenRect, while
 * FilterSmallenHQ averages 16 spread samples.
 */
#include "raster/mtc_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "raster/ex_utils.h"

namespace TrueCnvs {

// The colour written for rotated samples that fall outside the source; it is read once per rotated
// draw.
uint32_t outsideColor = kDefaultOutsideColor;

}  // namespace TrueCnvs

namespace mtcTransform {

namespace {

// An empty image never matches, whatever the sizes.
bool sameSize(const TMTC& a, int32_t w, int32_t h)
{
    return a.isEnable() && a.m_dwWidth == w && a.m_dwHeight == h;
}

// The source to read from: tc itself, or a copy when it is also the target.
class SourceView {
public:
    SourceView(const TMTC& tc, const TMTC& target)
    {
        // src_ may point into copy_, so a SourceView is only used as a local and is never copied
        // or moved.
        if (&tc == &target) copy_.emplace(tc);
        src_ = copy_ ? &*copy_ : &tc;
    }
    const TMTC& operator*() const { return *src_; }
    const TMTC* operator->() const { return src_; }

private:
    std::optional<TMTC> copy_;
    const TMTC* src_;
};

void reverseRow(psBGRA p, int32_t w)
{
    std::reverse(p, p + w);
}

// One destination pixel of a reduction: sums of B, G, R and A.
struct Sum4 {
    // Each channel, straight alpha included, is summed on its own, so colour is not weighted by
    // alpha.
    uint64_t b = 0, g = 0, r = 0, a = 0;
    void add(uint32_t px)
    {
        b += px & 255;
        g += (px >> 8) & 255;
        r += (px >> 16) & 255;
        a += px >> 24;
    }
    uint32_t div(uint64_t n) const
    {
        // Each channel is divided with truncation: a sum of 510 over 4 pixels gives 127.
        return uint32_t(b / n) | uint32_t(g / n) << 8 | uint32_t(r / n) << 16 | uint32_t(a / n) << 24;
    }
    uint32_t shr4() const { return uint32_t(b >> 4) | uint32_t(g >> 4) << 8 | uint32_t(r >> 4) << 16 | uint32_t(a >> 4) << 24; }
};

// The 22.10 steps of the reductions; false for an empty source or destination.
bool reductionSteps(const TMTC& tc, const TMTC& dest, int64_t& stepX, int64_t& stepY)
{
    if (!tc.isEnable() || !dest.isEnable()) return false;
    // Source pixels per destination pixel in 22.10: 100 columns into 30 gives 102400 / 30 = 3413,
    // about 3.33.
    stepX = (int64_t(tc.m_dwWidth) << 10) / dest.m_dwWidth;
    stepY = (int64_t(tc.m_dwHeight) << 10) / dest.m_dwHeight;
    return true;
}

void smallenRect(const TMTC& tc, TMTC& dest, const sRect& r)
{
    int64_t stepX = 0, stepY = 0;
    if (!reductionSteps(tc, dest, stepX, stepY)) return;
    // Each destination pixel averages an (nx + 1) by (ny + 1) block starting at its scaled
    // position. So 100 into 30 averages 4 by 4, and equal sizes average 2 by 2: the pixel with its
    // right and lower neighbours.
    const int32_t nx = tc.m_dwWidth / dest.m_dwWidth, ny = tc.m_dwHeight / dest.m_dwHeight;
    const uint64_t n = uint64_t(nx + 1) * uint64_t(ny + 1);
    const int32_t maxX = tc.m_dwWidth - 1, maxY = tc.m_dwHeight - 1;
    for (int32_t y = r.y0; y < r.y1; ++y) {
        // by and bx floor the scaled position: x = 29 with a step of 3413 gives 98977 >> 10 = 96,
        // so columns 96 .. 99 are summed.
        const int64_t by = (y * stepY) >> 10;
        psBGRA out = dest.seekBGRA(r.x0, y);
        for (int32_t x = r.x0; x < r.x1; ++x, ++out) {
            const int64_t bx = (x * stepX) >> 10;
            Sum4 sum;
            for (int64_t j = 0; j <= ny; ++j) {
                // Samples past the last row or column repeat it, so the divisor n stays the same
                // at the edges.
                const int32_t sy = int32_t(std::min<int64_t>(by + j, maxY));
                const sBGRA* row = tc.seekBGRA(0, sy);
                for (int64_t i = 0; i <= nx; ++i) sum.add(row[std::min<int64_t>(bx + i, maxX)].all);
            }
            out->all = sum.div(n);
        }
    }
}

// The 16.16 steps of the rotated drawing of BltRotationPart (mirror false)
// and BltReversePart, for a destination of dw x dh.
struct RotatedSteps {
    RotatedSteps(int32_t dw, int32_t dh, float rot, float zoom, bool mirror)
        : hx((dw / 2) - 0.5L), hy((dh / 2) - 0.5L), dirX(mirror ? -1.0L : 1.0L)
    {
        const long double c = std::cos(static_cast<long double>(rot)), s = std::sin(static_cast<long double>(rot));
        // zoom multiplies the source step, so it counts source pixels per destination pixel: zoom
        // 2 samples every other source pixel.
        cz = c * zoom, sz = s * zoom;
        // Along a row: the mirror runs the x term backwards.
        stepX = uint32_t(mirror ? -int64_t(exUtils::floatToFix(float(cz))) : exUtils::floatToFix(float(cz)));
        stepY = uint32_t(exUtils::floatToFix(float(mirror ? -sz : sz)));
    }
    // Every row starts at the destination's column 0 and steps to the box: a
    // part of the view then samples exactly where a whole draw does, instead
    // of rounding its own start. 32-bit wrapping steps, as the 16.16 values are.
    void rowStart(const TPoint& cp, int32_t y, uint32_t& sx, uint32_t& sy) const
    {
        const long double tx = dirX * (0 - hx), ty = y - hy;
        // The source point is cp plus (tx, ty), rotated by rot and scaled by zoom; the mirror
        // flips tx, which matches the negated stepX.
        sx = uint32_t(exUtils::floatToFix(float(cp.x + 0.5L + cz * tx - sz * ty)));
        sy = uint32_t(exUtils::floatToFix(float(cp.y + 0.5L + sz * tx + cz * ty)));
    }
    long double hx, hy, dirX, cz = 0, sz = 0;
    uint32_t stepX = 0, stepY = 0;
};

bool rotatedBlt(const TMTC& tc, TMTC& dest, const TPoint& cp, const sBox& box, float rot, float zoom, bool mirror)
{
    sBox b = box;
    // The box is clipped to the destination; when nothing is left, the answer is false before the
    // source is touched.
    if (!dest.isEnable() || !dest.clipping(b)) return false;
    SourceView src(tc, dest);
    const RotatedSteps st(dest.m_dwWidth, dest.m_dwHeight, rot, zoom, mirror);
    const uint32_t stepX = st.stepX, stepY = st.stepY;
    // An empty source gives limits of 0, so every pixel takes the outside colour.
    const uint32_t limX = src->isEnable() ? uint32_t(src->m_dwWidth) << 16 : 0;
    const uint32_t limY = src->isEnable() ? uint32_t(src->m_dwHeight) << 16 : 0;
    const uint32_t outside = TrueCnvs::outsideColor;
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        uint32_t sx = 0, sy = 0;
        st.rowStart(cp, y, sx, sy);
        // The row start moves on to the box's first column by the same wrapping steps a whole draw
        // would take.
        sx += uint32_t(b.x) * stepX;
        sy += uint32_t(b.x) * stepY;
        psBGRA out = dest.seekBGRA(b.x, y);
        for (int32_t i = 0; i < b.w; ++i, ++out, sx += stepX, sy += stepY)
            out->all = sx < limX && sy < limY ? src->getColor(int32_t(sx >> 16), int32_t(sy >> 16)) : outside;
    }
    return true;
}

}  // namespace

// ---- in-place mirroring ----

bool flipTB(TMTC& tc, sBox box)
{
    if (!tc.isEnable() || !tc.clipping(box)) return false;
    // One row of scratch for the swap; rows i and h - 1 - i trade places, and the middle row of an
    // odd height stays where it is.
    std::vector<sBGRA> tmp(size_t(box.w));
    const size_t bytes = size_t(box.w) * 4;
    for (int32_t i = 0; i < box.h / 2; ++i) {
        psBGRA a = tc.seekBGRA(box.x, box.y + i);
        psBGRA b = tc.seekBGRA(box.x, box.y + box.h - 1 - i);
        std::memcpy(tmp.data(), a, bytes);
        std::memcpy(a, b, bytes);
        std::memcpy(b, tmp.data(), bytes);
    }
    return true;
}

bool flipLR(TMTC& tc, sBox box)
{
    if (!tc.isEnable() || !tc.clipping(box)) return false;
    for (int32_t y = box.y; y < box.y + box.h; ++y) reverseRow(tc.seekBGRA(box.x, y), box.w);
    return true;
}

bool rot180(TMTC& tc, sBox box)
{
    if (!tc.isEnable() || !tc.clipping(box)) return false;
    // Swapping rows i and h - 1 - i and then reversing both moves each pixel to its mirror point
    // through the box centre; the middle row of an odd height only needs reversing.
    for (int32_t i = 0; i < box.h / 2; ++i) {
        psBGRA a = tc.seekBGRA(box.x, box.y + i);
        psBGRA b = tc.seekBGRA(box.x, box.y + box.h - 1 - i);
        std::swap_ranges(a, a + box.w, b);
        reverseRow(a, box.w);
        reverseRow(b, box.w);
    }
    if (box.h % 2) reverseRow(tc.seekBGRA(box.x, box.y + box.h / 2), box.w);
    return true;
}

bool flipTB(TMTC& tc) { return flipTB(tc, exUtils::sizeToBox(tc.m_size)); }
bool flipLR(TMTC& tc) { return flipLR(tc, exUtils::sizeToBox(tc.m_size)); }
bool rot180(TMTC& tc) { return rot180(tc, exUtils::sizeToBox(tc.m_size)); }

// ---- turns into another image ----

bool FilterRotate180(const TMTC& tc, TMTC& dst)
{
    // The destination must have exactly the same size; tc may be dst, since the reads then go
    // through a copy.
    if (!tc.isEnable() || !sameSize(dst, tc.m_dwWidth, tc.m_dwHeight)) return false;
    SourceView src(tc, dst);
    const int32_t w = tc.m_dwWidth, h = tc.m_dwHeight;
    for (int32_t y = 0; y < h; ++y) {
        const sBGRA* in = src->seekBGRA(0, h - 1 - y);
        psBGRA out = dst.seekBGRA(0, y);
        for (int32_t x = 0; x < w; ++x) out[x] = in[w - 1 - x];
    }
    return true;
}

bool FilterRotateRight(const TMTC& tc, TMTC& dest)
{
    // The destination must have the swapped size: width h and height w.
    if (!tc.isEnable() || !sameSize(dest, tc.m_dwHeight, tc.m_dwWidth)) return false;
    SourceView src(tc, dest);
    const int32_t w = tc.m_dwWidth, h = tc.m_dwHeight;
    // dest (j, i) = src (i, h - 1 - j)
    for (int32_t i = 0; i < w; ++i) {
        // Each destination row is one source column read bottom to top. For a 3 by 2 source,
        // destination row 0 is source (0, 1) and then (0, 0), so the picture turns clockwise.
        psBGRA out = dest.seekBGRA(0, i);
        for (int32_t j = 0; j < h; ++j) out[j].all = src->getColor(i, h - 1 - j);
    }
    return true;
}

bool FilterRotateLeft(const TMTC& tc, TMTC& dest)
{
    if (!tc.isEnable() || !sameSize(dest, tc.m_dwHeight, tc.m_dwWidth)) return false;
    SourceView src(tc, dest);
    const int32_t w = tc.m_dwWidth, h = tc.m_dwHeight;
    // dest (j, i) = src (w - 1 - i, j)
    for (int32_t i = 0; i < w; ++i) {
        // Destination row i is source column w - 1 - i read top to bottom, so the source's
        // rightmost column becomes the top row.
        psBGRA out = dest.seekBGRA(0, i);
        for (int32_t j = 0; j < h; ++j) out[j].all = src->getColor(w - 1 - i, j);
    }
    return true;
}

// ---- stretching ----

bool stretchImage(TMTC& dst, const TMTC& srcTC, const sBox& dbx, const sBox& sbx)
{
    sBox s = sbx, d = dbx;
    // Both boxes are clipped on their own before the scale is taken, so a box cut by clipping is
    // stretched by its clipped size.
    if (!srcTC.isEnable() || !dst.isEnable() || !srcTC.clipping(s) || !dst.clipping(d)) return false;
    SourceView src(srcTC, dst);
    // The steps are source pixels per destination pixel from exUtils::fixDiv. endX is counted from
    // the row start at s.x, while endY is an absolute row.
    const int64_t stepX = exUtils::fixDiv(s.w, d.w), stepY = exUtils::fixDiv(s.h, d.h);
    const int64_t endX = int64_t(s.w) << 16, endY = int64_t(s.y + s.h) << 16;
    int64_t sy = int64_t(s.y) << 16;
    int32_t rows = 0;
    // Nearest neighbour: each destination pixel takes the source pixel at the floor of its 16.16
    // position, and rows step by the same rule as columns.
    for (; rows < d.h && sy < endY; ++rows, sy += stepY) {
        const sBGRA* in = src->seekBGRA(s.x, int32_t(sy >> 16));
        psBGRA out = dst.seekBGRA(d.x, d.y + rows);
        int64_t sx = 0;
        int32_t i = 0;
        for (; i < d.w && sx < endX; ++i, sx += stepX) out[i] = in[sx >> 16];
        // A step rounded up can run out of source before the row is full;
        // the rest repeats the last pixel rather than keeping stale ones.
        for (; i < d.w; ++i) out[i] = out[i - 1];
    }
    // Rows that ran out of source repeat the last row written.
    for (int32_t k = rows; k < d.h && rows > 0; ++k)
        std::memcpy(dst.seekBGRA(d.x, d.y + k), dst.seekBGRA(d.x, d.y + rows - 1), size_t(d.w) * 4);
    return true;
}

// ---- rotated drawing ----

bool BltRotation(const TMTC& tc, TMTC& dest, const TPoint& cp, float rot, float zoom)
{
    return rotatedBlt(tc, dest, cp, exUtils::sizeToBox(dest.m_size), rot, zoom, false);
}

bool BltRotationPart(const TMTC& tc, TMTC& dest, const TPoint& cp, const sBox& box, float rot, float zoom)
{
    return rotatedBlt(tc, dest, cp, box, rot, zoom, false);
}

bool BltReverse(const TMTC& tc, TMTC& dest, const TPoint& cp, float rot, float zoom)
{
    return rotatedBlt(tc, dest, cp, exUtils::sizeToBox(dest.m_size), rot, zoom, true);
}

bool BltReversePart(const TMTC& tc, TMTC& dest, const TPoint& cp, const sBox& box, float rot, float zoom)
{
    return rotatedBlt(tc, dest, cp, box, rot, zoom, true);
}

// Gives the 16.16 source point that rotatedBlt samples for destination pixel at, in a destination
// of size dest. It uses the same wrapping arithmetic, with no clipping and no source test.
sFXPos rotatedBltSource(sSize dest, const TPoint& cp, float rot, float zoom, bool mirror, TPoint at)
{
    const RotatedSteps st(dest.x, dest.y, rot, zoom, mirror);
    uint32_t sx = 0, sy = 0;
    st.rowStart(cp, at.y, sx, sy);
    sx += uint32_t(at.x) * st.stepX;
    sy += uint32_t(at.x) * st.stepY;
    return sFXPos{fixp(sx), fixp(sy)};
}

// ---- reductions ----

bool FilterSmallenHQ(const TMTC& tc, TMTC& dest)
{
    int64_t stepX, stepY;
    if (!reductionSteps(tc, dest, stepX, stepY)) return false;
    SourceView src(tc, dest);
    // The four samples along each axis are a quarter step apart. 100 into 25 gives a step of 4096
    // and offsets 0, 1, 2 and 3, the whole 4 by 4 block. 100 into 50 gives offsets 0, 0, 1 and 1,
    // so each source pixel counts twice.
    const int64_t subX = stepX / 4, subY = stepY / 4;
    // The 4 by 4 samples of a pixel, limited into the source as PixelGet
    // limits them: the columns worked out once, the rows once per row.
    auto limit = [](int32_t v, int32_t hi) { return std::clamp(v, int32_t(0), hi); };
    const int32_t w = dest.m_dwWidth, maxX = src->m_dwWidth - 1, maxY = src->m_dwHeight - 1;
    // Four limited column indices per destination column, shared by every row.
    std::vector<int32_t> cols(size_t(w) * 4);
    for (int32_t x = 0; x < w; ++x)
        for (int64_t i = 0; i < 4; ++i) cols[size_t(x) * 4 + size_t(i)] = limit(int32_t((x * stepX + i * subX) >> 10), maxX);
    for (int32_t y = 0; y < dest.m_dwHeight; ++y) {
        const sBGRA* rows[4];
        for (int64_t j = 0; j < 4; ++j) rows[j] = src->seekBGRA(0, limit(int32_t((y * stepY + j * subY) >> 10), maxY));
        psBGRA out = dest.seekBGRA(0, y);
        const int32_t* c = cols.data();
        for (int32_t x = 0; x < w; ++x, c += 4) {
            // B and R, G and A summed two to a word: 16 bytes stay below 2^16.
            uint32_t br = 0, ga = 0;
            for (const sBGRA* row : rows)
                for (int i = 0; i < 4; ++i) {
                    const uint32_t px = row[c[i]].all;
                    br += px & 0x00FF00FFu;
                    ga += (px >> 8) & 0x00FF00FFu;
                }
            // The lanes are divided by 16 and put back in place. 16 samples of G = 255 sum to
            // 0xFF0 in the low lane of ga, and << 4 with the mask leaves 0xFF00, so G = 255; A is
            // recovered the same way in the high lane.
            out[x].all = ((br >> 4) & 0x00FF00FFu) | ((ga << 4) & 0xFF00FF00u);
        }
    }
    return true;
}

bool FilterSmallen(const TMTC& tc, TMTC& dest)
{
    int64_t stepX, stepY;
    if (!reductionSteps(tc, dest, stepX, stepY)) return false;
    SourceView src(tc, dest);
    // Covers the whole destination; any two non-empty sizes are accepted, including a larger
    // destination.
    sRect r{};
    r.x1 = dest.m_dwWidth;
    r.y1 = dest.m_dwHeight;
    smallenRect(*src, dest, r);
    return true;
}

bool FilterSmallenPart(const TMTC& tc, TMTC& dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh)
{
    int64_t stepX, stepY;
    if (!reductionSteps(tc, dest, stepX, stepY)) return false;
    // The part is clipped to the destination. Since sample positions come from absolute x and y, a
    // part gives the same pixels a whole FilterSmallen would.
    sBox b{{{dx, dy, dw, dh}}};
    if (!dest.clipping(b)) return false;
    SourceView src(tc, dest);
    sRect r{};
    r.x0 = b.x;
    r.y0 = b.y;
    r.x1 = b.x + b.w;
    r.y1 = b.y + b.h;
    smallenRect(*src, dest, r);
    return true;
}

}  // namespace mtcTransform
