// View composition of a paper: the layers composed into m_vram, the eight
// zoom caches, the window's view at any zoom, rotation and mirroring, the
// conversions between window and canvas positions, and the previews.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

#include "document/layer_blt.h"
#include "document/paper.h"
#include "document/paper_glue.h"
#include "raster/draw_trunc.h"
#include "raster/mtc_transform.h"
#include "raster/row_bands.h"
#include "raster/std_paint.h"
#include "raster/view_resample.h"

const TFraction TPaper::tblZoomStep[kZoomStepCount] = {
    {1, 16}, {1, 12}, {1, 8}, {1, 6}, {1, 4}, {1, 3}, {1, 2}, {2, 3}, {1, 1},
    {3, 2},  {2, 1},  {3, 1}, {4, 1}, {6, 1}, {8, 1}, {12, 1}, {16, 1}};

const TFraction TPaper::tblZoomCache[kZoomCacheCount] = {{2, 3}, {1, 2}, {1, 3},  {1, 4},
                                                         {1, 6}, {1, 8}, {1, 12}, {1, 16}};

namespace {

constexpr uint32_t kCheckEven = 0xC8C8C8;
constexpr uint32_t kCheckOdd = 0xE0E0E0;
constexpr uint32_t kOpaque = 0xFF000000u;

sBox boxOf(const sRect& r) { return sBox{.x = r.x0, .y = r.y0, .w = r.x1 - r.x0, .h = r.y1 - r.y0}; }
sRect rectOf(const sBox& b) { return sRect{.x0 = b.x, .y0 = b.y, .x1 = b.x + b.w, .y1 = b.y + b.h}; }

int32_t floorDiv(int64_t a, int64_t b) { return int32_t(a >= 0 ? a / b : -((-a + b - 1) / b)); }
int32_t ceilDiv(int64_t a, int64_t b) { return int32_t(a >= 0 ? (a + b - 1) / b : -((-a) / b)); }

// Destination pixels a reduction reads source pixels [x, x + w) into: the
// halving reads 2d .. 2d + 1, the two-thirds reduction [1.5d, 1.5d + 1.5).
sBox halfCover(const sBox& b)
{
    const int32_t x0 = floorDiv(b.x, 2), y0 = floorDiv(b.y, 2);
    const int32_t x1 = floorDiv(int64_t(b.x) + b.w - 1, 2) + 1, y1 = floorDiv(int64_t(b.y) + b.h - 1, 2) + 1;
    return sBox{.x = x0, .y = y0, .w = x1 - x0, .h = y1 - y0};
}

sBox twoThirdsCover(const sBox& b)
{
    const int32_t x0 = floorDiv(int64_t(b.x) * 2, 3), y0 = floorDiv(int64_t(b.y) * 2, 3);
    const int32_t x1 = ceilDiv((int64_t(b.x) + b.w) * 2, 3), y1 = ceilDiv((int64_t(b.y) + b.h) * 2, 3);
    return sBox{.x = x0, .y = y0, .w = x1 - x0, .h = y1 - y0};
}

// The pixels of zoom cache ci that a change of the paper's box b rebuilds.
sBox zoomCacheCover(int32_t ci, const sBox& b)
{
    sBox c = ci % 2 == 0 ? twoThirdsCover(b) : halfCover(b);
    for (int32_t k = ci % 2 + 2; k <= ci; k += 2) c = halfCover(c);
    return c;
}

// Nearest-pixel enlargement by a whole k of src's box into dst at dpos (dst clipped).
void stretchWhole(TMTC& dst, const TMTC& src, const sBox& sbox, TPoint dpos, int32_t k)
{
    sRect d{.x0 = dpos.x, .y0 = dpos.y, .x1 = dpos.x + sbox.w * k, .y1 = dpos.y + sbox.h * k};
    if (!dst.clipping(d)) return;
    for (int32_t y = d.y0; y < d.y1; ++y) {
        const int32_t sy = sbox.y + (y - dpos.y) / k;
        const sBGRA* srow = src.seekBGRA(0, sy);
        psBGRA out = dst.seekBGRA(d.x0, y);
        for (int32_t x = d.x0; x < d.x1; ++x) *out++ = srow[sbox.x + (x - dpos.x) / k];
    }
}

// The 16.16 steps of pointSampleCheck for a destination of dw x dh: from the
// destination centre, as the rotated blits take them.
struct PointSteps {
    PointSteps(int32_t dw, int32_t dh, float rot, float zoom, bool mirror)
        : hx((dw / 2) - 0.5L), hy((dh / 2) - 0.5L), c(std::cos((long double)rot) / zoom),
          s(std::sin((long double)rot) / zoom), dirX(mirror ? -1.0L : 1.0L)
    {
        stepX = int64_t(std::nearbyint(dirX * c * 65536));
        stepY = int64_t(std::nearbyint(dirX * s * 65536));
    }
    // From column 0, stepped to the box: a part samples where a whole draw does.
    void rowStart(const TPoint& srcO, int32_t y, int64_t& sx, int64_t& sy) const
    {
        const long double tx = dirX * (0 - hx), ty = y - hy;
        sx = drawTrunc::trunc64(std::floor((srcO.x + 0.5L + c * tx - s * ty) * 65536));
        sy = drawTrunc::trunc64(std::floor((srcO.y + 0.5L + s * tx + c * ty) * 65536));
    }
    long double hx, hy, c, s, dirX;
    int64_t stepX = 0, stepY = 0;
};

}  // namespace

// ---- zoom ----

float TPaper::GetZoomScale() const { return float(FDisplayFraction.Numerator) / float(FDisplayFraction.Denominator); }

float TPaper::SetZoomFraction(int32_t Numerator, int32_t Denominator)
{
    if (Numerator <= 0 || Denominator <= 0) {
        Numerator = 1;
        Denominator = 1;
    }
    if (int64_t(Numerator) * 16 < Denominator) {
        Numerator = 1;
        Denominator = 16;
    } else if (Numerator > int64_t(Denominator) * 16) {
        Numerator = 16;
        Denominator = 1;
    }
    FDisplayFraction = TFraction{Numerator, Denominator};
    return GetZoomScale();
}

void TPaper::ZoomIn()
{
    if (!CanZoomIn()) return;
    const int64_t n = int64_t(FDisplayFraction.Numerator) * 10000, d = FDisplayFraction.Denominator;
    for (const TFraction& s : tblZoomStep) {
        if (int64_t(std::floor(double(s.Numerator) / s.Denominator * 10000)) * d > n) {
            SetZoomFraction(s.Numerator, s.Denominator);
            return;
        }
    }
    SetZoomFraction(16, 1);
}

void TPaper::ZoomOut()
{
    if (!CanZoomOut()) return;
    const int64_t n = int64_t(FDisplayFraction.Numerator) * 10000, d = FDisplayFraction.Denominator;
    for (int32_t i = kZoomStepCount - 1; i >= 0; --i) {
        const TFraction& s = tblZoomStep[i];
        if (int64_t(std::ceil(double(s.Numerator) / s.Denominator * 10000)) * d < n) {
            SetZoomFraction(s.Numerator, s.Denominator);
            return;
        }
    }
    SetZoomFraction(1, 16);
}

bool TPaper::isZoomSimple() const
{
    const int32_t n = FDisplayFraction.Numerator, d = FDisplayFraction.Denominator;
    if (d <= 0 || n % d != 0) return false;
    const int64_t side = std::max(m_paperSize.x, m_paperSize.y);
    return ((side * n) >> 15) < d;
}

bool TPaper::isRotSimple() const
{
    const float a = std::fabs(m_degree);
    return a == 0.0f || a == 90.0f || a == 180.0f || a == 270.0f;
}

bool TPaper::nowSmoothZoom() const
{
    if (isZoomSimple() && m_degree == 0.0f) return false;
    return m_ownerDW && m_ownerDW->smoothZoom();
}

bool TPaper::NeedAntiAliasing() const
{
    return m_ownerDW && m_ownerDW->smoothZoom() && (!isZoomSimple() || !isRotSimple());
}

int32_t TPaper::getUseZoomCacheIndex() const
{
    int32_t n = FDisplayFraction.Numerator, d = FDisplayFraction.Denominator;
    if (n <= 0 || d <= 0) return -1;
    const int32_t g = std::gcd(n, d);
    n /= g, d /= g;
    for (int32_t i = 0; i < kZoomCacheCount; ++i) {
        const int32_t cg = std::gcd(tblZoomCache[i].Numerator, tblZoomCache[i].Denominator);
        if (tblZoomCache[i].Numerator / cg == n && tblZoomCache[i].Denominator / cg == d) return i;
    }
    return -1;
}

// ---- positions ----

void TPaper::GetViewCenter(int32_t cw, int32_t ch, int32_t& mx, int32_t& my) const
{
    if (m_degree != 0.0f || bVisReverse) {
        mx = drawTrunc::trunc32(m_vrX);
        my = drawTrunc::trunc32(m_vrY);
        return;
    }
    const float z = GetZoomScale();
    mx = drawTrunc::trunc32(m_dx < 1 ? float(cw / 2) / z + float(m_vx) : float(cw / 2) / z - float(m_dx) / z);
    my = drawTrunc::trunc32(m_dy < 1 ? float(ch / 2) / z + float(m_vy) : float(ch / 2) / z - float(m_dy) / z);
}

void TPaper::rotPos(sFPos& pos) const { rotPos(pos, sFPos{pos.x, pos.y}); }

void TPaper::rotPos(sFPos& dst, const sFPos& src) const
{
    const sFPos s = src;
    dst.x = m_cos * s.x - m_sin * s.y;
    dst.y = m_sin * s.x + m_cos * s.y;
}

namespace {

// Where the drawn view puts the centre of a cw x ch window, in coordinates
// whose integers are pixel edges: the window point wc lies over the canvas
// point cc, as the renderer that draws this view takes them (a reduced copy
// read in place of the composed image moves the canvas point with it).
// Only views that are turned, mirrored or at a zoom that is not whole go
// through a renderer; the pointer must map through the same two points.
void viewAnchor(const TPaper& p, int32_t cw, int32_t ch, sFPos& wc, sFPos& cc)
{
    int32_t vcx = 0, vcy = 0;
    p.GetViewCenter(cw, ch, vcx, vcy);
    // The nearest-pixel renderers step from the destination centre
    // (w div 2 - 0.5) to the source pixel centre.
    wc = sFPos{float(cw / 2), float(ch / 2)};
    cc = sFPos{float(vcx) + 0.5f, float(vcy) + 0.5f};
    if (!p.NeedAntiAliasing()) return;
    const int32_t ci = p.getUseZoomCacheIndex();
    const bool cached = ci >= 0 && p.zoom_vramCaches[size_t(ci)]->isEnable();
    const bool nearest = cached && (p.m_vr == 0.0f || p.m_degree == -90.0f || p.m_degree == -180.0f ||
                                    p.m_degree == -270.0f);
    // The area-averaging renderer takes the exact middle of the window.
    if (!nearest) wc = sFPos{float(cw) / 2, float(ch) / 2};
    if (cached) {
        const TFraction f = TPaper::tblZoomCache[ci];
        const int64_t cx = int64_t(vcx) * f.Numerator / f.Denominator;
        const int64_t cy = int64_t(vcy) * f.Numerator / f.Denominator;
        cc = sFPos{float((double(cx) + 0.5) * f.Denominator / f.Numerator),
                   float((double(cy) + 0.5) * f.Denominator / f.Numerator)};
    }
}

// Where a nearest-pixel view at a right angle shows window pixel at, in
// canvas coordinates whose integers are pixel edges. Such a view reads one
// source pixel per window pixel (the canvas, or the reduced copy a smoothed
// view reads at zoom 1), and at a right angle the renderer's sample points
// can fall exactly on source pixel edges, where it takes the pixel after the
// edge: the linear mapping is then half a window pixel beside the picture.
// Shown is the middle of the source pixel read, moved along the run of
// window pixels that show that pixel by this pixel's place in the run (a run
// of one when a window pixel covers one or more source pixels). False for
// other views (smoothed, turned freely), which the linear mapping meets.
bool nearestShown(const TPaper& p, sSize client, TPoint at, sFPos& shown)
{
    if (!p.isRotSimple() || client.x <= 0 || client.y <= 0) return false;
    int32_t vcx = 0, vcy = 0;
    p.GetViewCenter(client.x, client.y, vcx, vcy);
    TPoint centre{vcx, vcy};
    float zoom = p.GetZoomScale();
    double scale = 1.0;  // canvas pixels per source pixel
    if (p.NeedAntiAliasing()) {
        // The smoothed view reads a reduced copy pixel by pixel only here (useZoomCache).
        const int32_t ci = p.getUseZoomCacheIndex();
        if (ci < 0 || !p.zoom_vramCaches[size_t(ci)]->isEnable()) return false;
        if (!(p.m_vr == 0.0f || p.m_degree == -90.0f || p.m_degree == -180.0f || p.m_degree == -270.0f)) return false;
        const TFraction f = TPaper::tblZoomCache[ci];
        centre = TPoint{int32_t(int64_t(vcx) * f.Numerator / f.Denominator),
                        int32_t(int64_t(vcy) * f.Numerator / f.Denominator)};
        scale = double(f.Denominator) / f.Numerator;
        zoom = 1.0f;
    }
    // The renderer's 16.16 source position for a window pixel.
    const PointSteps pointSteps(client.x, client.y, p.m_vr, zoom, p.bVisReverse);
    const auto sample = [&](TPoint q, int axis) -> int64_t {
        if (!p.bVisCanvasCol) {
            int64_t sx = 0, sy = 0;
            pointSteps.rowStart(centre, q.y, sx, sy);
            return axis == 0 ? sx + q.x * pointSteps.stepX : sy + q.x * pointSteps.stepY;
        }
        const sFXPos f = mtcTransform::rotatedBltSource(client, centre, p.m_vr, 1.0f / zoom, p.bVisReverse, q);
        return axis == 0 ? f.x : f.y;
    };
    // A run is at most this many window pixels long.
    const int32_t reach = int32_t(std::ceil(zoom)) + 1;
    double out[2] = {};
    for (int axis = 0; axis < 2; ++axis) {
        const int64_t s0 = sample(at, axis);
        const int64_t pixel = s0 >> 16;
        // The window direction this source axis runs along.
        const int64_t alongX = sample(TPoint{at.x + 1, at.y}, axis) - s0;
        const int64_t alongY = sample(TPoint{at.x, at.y + 1}, axis) - s0;
        const bool byX = std::llabs(alongX) >= std::llabs(alongY);
        const int64_t step = byX ? alongX : alongY;
        const auto sameAt = [&](int32_t d) {
            const TPoint q = byX ? TPoint{at.x + d, at.y} : TPoint{at.x, at.y + d};
            return (sample(q, axis) >> 16) == pixel;
        };
        int32_t before = 0, after = 0;
        while (before < reach && sameAt(-(before + 1))) ++before;
        while (after < reach && sameAt(after + 1)) ++after;
        out[axis] = (double(pixel) + 0.5 + double(before - after) / 2.0 * double(step) / 65536.0) * scale;
    }
    shown = sFPos{float(out[0]), float(out[1])};
    return true;
}

}  // namespace

// A pointer position is a window pixel; the answer is the canvas point under
// its centre, whose nearest integers are the canvas pixel the view shows
// there. Turned, mirrored and fractional views map through the points the
// renderer uses (its truncated rotation centre among them), and a
// nearest-pixel view at a right angle through the pixel it reads, so that a
// stroke lands on the pixel under the cursor. A position between pixel
// centres (a tablet's) keeps its offset from its pixel's centre.
void TPaper::CursorCorrection(int32_t clw, int32_t clh, float& mx, float& my) const
{
    const float s = float(FDisplayFraction.Denominator) / float(FDisplayFraction.Numerator);
    if (m_degree == 0.0f && !bVisReverse && isZoomSimple()) {
        mx = (mx - float(m_dx) + 0.5f) * s + float(m_vx) - 0.5f;
        my = (my - float(m_dy) + 0.5f) * s + float(m_vy) - 0.5f;
        return;
    }
    sFPos wc{}, cc{};
    viewAnchor(*this, clw, clh, wc, cc);
    const auto linear = [&](float& x, float& y) {
        float dx = (x + 0.5f - wc.x) * s;
        const float dy = (y + 0.5f - wc.y) * s;
        if (bVisReverse) dx = -dx;
        x = m_cos * dx - m_sin * dy + cc.x - 0.5f;
        y = m_sin * dx + m_cos * dy + cc.y - 0.5f;
    };
    const float ix = std::floor(mx), iy = std::floor(my);
    linear(mx, my);
    constexpr float kFar = 1e6f;
    sFPos shown{};
    if (!(std::fabs(ix) < kFar && std::fabs(iy) < kFar) ||
        !nearestShown(*this, sSize{clw, clh}, TPoint{int32_t(ix), int32_t(iy)}, shown))
        return;
    float cx = ix, cy = iy;
    linear(cx, cy);
    const float ex = shown.x - 0.5f - cx, ey = shown.y - 0.5f - cy;
    // A sample beyond the renderer's 16.16 range wraps: such a point keeps the linear answer.
    const float lim = 2.0f * std::max(s, 16.0f);
    if (std::fabs(ex) > lim || std::fabs(ey) > lim) return;
    mx += ex;
    my += ey;
}

// The inverse of CursorCorrection's mapping, pixel edges to pixel edges.
void TPaper::convToViewPos(sFPos& pos) const
{
    const float z = GetZoomScale();
    if (m_degree == 0.0f && !bVisReverse && isZoomSimple()) {
        pos.x = (pos.x - float(m_vx)) * z + float(m_dx);
        pos.y = (pos.y - float(m_vy)) * z + float(m_dy);
        return;
    }
    const sSize cs = m_ownerDW ? m_ownerDW->clientSize() : sSize{0, 0};
    sFPos wc{}, cc{};
    viewAnchor(*this, cs.x, cs.y, wc, cc);
    const float dx = pos.x - cc.x, dy = pos.y - cc.y;
    const float rx = m_cos * dx + m_sin * dy, ry = -m_sin * dx + m_cos * dy;
    pos.x = (bVisReverse ? -rx : rx) * z + wc.x;
    pos.y = ry * z + wc.y;
}

void TPaper::convToViewPos(TPoint& pos) const
{
    sFPos f{float(pos.x), float(pos.y)};
    convToViewPos(f);
    pos.x = drawTrunc::trunc32(f.x + 0.01f);
    pos.y = drawTrunc::trunc32(f.y + 0.01f);
}

TPoint TPaper::getLayerOfs(int32_t idx) const
{
    const CLayerData* ld = getLayerData(idx);
    return ld ? ld->viewPos : TPoint{0, 0};
}

void TPaper::convLayerPosToVramPos(int32_t idx, TPoint& pos) const
{
    const TPoint o = getLayerOfs(idx);
    pos.x -= o.x;
    pos.y -= o.y;
}

void TPaper::convVramPosToLayerPos(int32_t idx, TPoint& pos) const
{
    const TPoint o = getLayerOfs(idx);
    pos.x += o.x;
    pos.y += o.y;
}

void TPaper::convVramPosToLayerPos(int32_t idx, float& x, float& y) const
{
    const TPoint o = getLayerOfs(idx);
    x += float(o.x);
    y += float(o.y);
}

// ---- composition ----

void TPaper::fillCanvasColor(TMTC* tc, const sBox& box) const
{
    sBox b = box;
    if (!tc->clipping(b)) return;
    // The colour bytes replaced, alpha left: what a put at full weight gives.
    // Without the canvas, transparent white. Whole rows of words, so that
    // the compiler's vector form does every band of a composition.
    const uint32_t keep = bVisCanvasCol ? 0xFF000000u : 0u;
    const uint32_t set = bVisCanvasCol ? (m_canvascolor & 0x00FFFFFFu) : 0x00FFFFFFu;
    if (m_vramFresh && tc == m_vram.get()) {
        for (int32_t y = b.y; y < b.y + b.h; ++y) std::fill_n(&tc->seekBGRA(b.x, y)->all, b.w, set);
        return;
    }
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        const psBGRA row = tc->seekBGRA(b.x, y);
        for (int32_t i = 0; i < b.w; ++i) row[i].all = set | (row[i].all & keep);
    }
}

uint8_t TPaper::updtGrpLyrTbl(int32_t idx)
{
    const CLayerData* ld = getLayerData(idx);
    if (!ld) return 0;
    const int32_t level = std::clamp(ld->groupLevel, 0, kGroupTableSize - 1);
    // A hidden layer enters the table with opacity 0, not its own: the layers
    // after it at deeper levels are its group's members, and hiding a group
    // head hides them in every walk that reads the table (both composition
    // paths, the view while painting, and so the caches and previews made
    // from the composed image; a merge of the visible layers is to read its
    // opacities here too). Storing the head's opacity whatever its visibility
    // would draw the members of a hidden group at that opacity, which no user
    // hiding a group expects.
    tblLyrGrpAttr[size_t(level)] = SLyrGrpAttr{idx, level, ld->visible ? ld->trans : uint8_t(0)};
    uint32_t e = 0;
    if (ld->visible) {
        e = ld->trans;
        for (int32_t l = level - 1; l >= 0; --l) e = stdPaint::mul255(e, tblLyrGrpAttr[size_t(l)].trans);
    }
    // The walks step over a clipping group's members, yet a clipped layer may
    // head a group of its own. When the last of them at a level is hidden,
    // that level passes 0 on; visible ones leave the table as the walk had it.
    const int32_t n = getClippingLayerCount(idx);
    std::bitset<kGroupTableSize> seen;
    for (int32_t i = idx + n; i > idx; --i) {
        const CLayerData* m = getLayerData(i);
        const int32_t ml = std::clamp(m->groupLevel, 0, kGroupTableSize - 1);
        if (seen[size_t(ml)]) continue;
        seen.set(size_t(ml));
        if (!m->visible) tblLyrGrpAttr[size_t(ml)] = SLyrGrpAttr{i, ml, 0};
    }
    return uint8_t(e);
}

bool TPaper::resizeClippingImage(int32_t w, int32_t h) { return clipTempTC->Resize(w, h); }

bool TPaper::updateClippingImage(int32_t idx, const sBox& box) { return updateClippingImage_inFlow(nullptr, idx, box, -1); }

bool TPaper::updateClippingImage(TMTC* clipBaseImage, int32_t idx, const sBox& box)
{
    return updateClippingImage_inFlow(clipBaseImage, idx, box, idx);
}

bool TPaper::updateClippingImage_inFlow(TMTC* flow, int32_t idx, const sBox& box, int32_t act)
{
    if (!clippingImageApplies(idx, box)) return false;
    fillClippingImage(flow, idx, box, act);
    return true;
}

bool TPaper::clippingImageApplies(int32_t idx, const sBox& box) const
{
    const CLayerData* base = getLayerData(idx);
    const int32_t n = getClippingLayerCount(idx);
    if (!base || n <= 0 || !base->visible || base->trans == 0 || !base->imageTC) return false;
    bool anyMember = false;
    for (int32_t i = idx + 1; i <= idx + n; ++i) {
        const CLayerData* m = getLayerData(i);
        if (m && m->visible && m->trans > 0) anyMember = true;
    }
    if (!anyMember || !clipTempTC->isEnable()) return false;
    sBox b = box;
    return clipTempTC->clipping(b);
}

void TPaper::fillClippingImage(TMTC* flow, int32_t idx, const sBox& box, int32_t act)
{
    CLayerData* base = getLayerData(idx);
    const int32_t n = getClippingLayerCount(idx);
    sBox b = box;
    if (!base || !clipTempTC->clipping(b)) return;
    const TPoint dpos{b.x, b.y};
    const sBox baseBox{.x = b.x + base->viewPos.x, .y = b.y + base->viewPos.y, .w = b.w, .h = b.h};
    // The base is copied over the whole box where its image covers it (its
    // empty blocks as their uniform value): only a box reaching past the
    // image needs the transparent fill first.
    const bool fromFlow = flow && act == idx;
    const sSize from = fromFlow ? flow->m_size
                                : (base->imageTC && base->imageTC->isEnable() ? base->imageTC->imageSize : sSize{0, 0});
    if (baseBox.x < 0 || baseBox.y < 0 || int64_t(baseBox.x) + baseBox.w > from.x || int64_t(baseBox.y) + baseBox.h > from.y)
        clipTempTC->fillBox(b, 0x00FFFFFFu);
    if (fromFlow) {
        clipTempTC->copyArea(flow, dpos, baseBox);
    } else {
        base->imageTC->bltTo(clipTempTC.get(), dpos, baseBox, 255, false);
    }
    for (int32_t i = idx + 1; i <= idx + n; ++i) {
        CLayerData* m = getLayerData(i);
        if (!m || !m->visible || m->trans == 0 || !m->imageTC) continue;
        const sBox mb{.x = b.x + m->viewPos.x, .y = b.y + m->viewPos.y, .w = b.w, .h = b.h};
        if (flow && act == i) {
            bltLayerPart(clipTempTC.get(), flow, mb, *m, dpos);
        } else {
            layerBlt::layerBltTo(m->imageTC, clipTempTC.get(), *m, dpos, mb, true);
        }
    }
}

namespace {

// One layer of a composition walk: the layer, the opacity its group chain
// leaves it, and whether it goes through the clip image.
struct SComposeStep {
    CLayerData* ld;
    int32_t idx;
    alignas(4) sBox area;  // a clipping group: the part of the box it can change
    uint8_t trans;
    bool clip;
};

sBox intersect(const sBox& a, const sBox& b)
{
    const int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int64_t x1 = std::min(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
    const int64_t y1 = std::min(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
    return sBox{.x = x0, .y = y0, .w = int32_t(std::max<int64_t>(0, x1 - x0)), .h = int32_t(std::max<int64_t>(0, y1 - y0))};
}

// The part of box (paper positions) where a clipping base's image holds
// anything: its committed blocks. Elsewhere the base is its empty blocks'
// value; when that is transparent, the clip image stays transparent through
// every member's put (the puts keep the destination's alpha) and its own
// put leaves the canvas alone (a transparent source changes nothing), so
// the group needs no work there. The whole box when an empty block has a
// value of its own.
sBox baseContent(const CLayerData& base, const sBox& box)
{
    const CBlockVMTC* img = base.imageTC;
    if (!img || !img->isEnable()) return box;
    bool transparent = true;
    img->forEachBlock(true, [&](const SBlockPack* p, int32_t, int32_t) {
        if (!p->commit && p->bgCol.A != 0) transparent = false;
    });
    if (!transparent) return box;
    const sRect v = img->getValidateBlock();
    if (v.x1 <= v.x0 || v.y1 <= v.y0) return sBox{.x = box.x, .y = box.y, .w = 0, .h = 0};
    const int32_t sh = img->BLOCK_SHIFT;
    const sBox held{.x = int32_t((int64_t(v.x0) << sh) - base.viewPos.x),
                    .y = int32_t((int64_t(v.y0) << sh) - base.viewPos.y),
                    .w = int32_t(int64_t(v.x1 - v.x0) << sh),
                    .h = int32_t(int64_t(v.y1 - v.y0) << sh)};
    return intersect(held, box);
}

// The layers a composition of box puts, in order, with the group table
// updated as the walk leaves it. A dithered layer draws one random sequence
// across its whole box, so a walk with one is not split into bands.
std::vector<SComposeStep> planComposition(TPaper& p, const sBox& box, bool overCanvas, bool& bandable)
{
    std::vector<SComposeStep> steps;
    bandable = true;
    p.tblLyrGrpAttr.fill(SLyrGrpAttr{0, 0, 0});
    const int32_t count = p.getLayerCount();
    for (int32_t i = 0; i < count;) {
        CLayerData* ld = p.getLayerData(i);
        const int32_t n = p.getClippingLayerCount(i);
        // Every layer visited enters the group table, so that a group head of
        // opacity 0 hides its members on the canvas as it does when alpha is kept.
        const uint8_t e = p.updtGrpLyrTbl(i);
        const bool shown = overCanvas ? ld->visible && ld->trans != 0 && e != 0 : e > 0 && ld->visible;
        if (shown) {
            const bool clip = n > 0 && p.clippingImageApplies(i, box);
            bool dithered = false;
            for (int32_t m = i; m <= i + (clip ? n : 0); ++m) {
                const CLayerData* l = p.getLayerData(m);
                if (l && l->ditherEnable) dithered = true;
            }
            if (dithered) bandable = false;
            // Over the canvas a clipping group is composed where its base
            // has blocks only; a dithered one draws its sequence over the box.
            const sBox area = clip && overCanvas && !dithered ? baseContent(*ld, box) : box;
            steps.push_back(SComposeStep{ld, i, area, e, clip});
        }
        i += n + 1;
    }
    return steps;
}

// Composes box: the canvas fill, then each step's layer at its walk opacity
// through put(step, band), a clipping group's image filled first. The layers'
// own opacities are restored afterwards.
void composeSteps(TPaper& p, const sBox& box, bool overCanvas,
                  const std::function<void(const SComposeStep&, const sBox&)>& put)
{
    bool bandable = true;
    std::vector<SComposeStep> steps = planComposition(p, box, overCanvas, bandable);
    for (SComposeStep& s : steps) std::swap(s.ld->trans, s.trans);
    struct Restore {
        std::vector<SComposeStep>& steps;
        ~Restore()
        {
            for (SComposeStep& s : steps) std::swap(s.ld->trans, s.trans);
        }
    } restore{steps};
    auto compose = [&](const sBox& band) {
        p.fillCanvasColor(p.m_vram.get(), band);
        for (const SComposeStep& s : steps) {
            if (!s.clip) {
                put(s, band);
                continue;
            }
            const sBox part = intersect(band, s.area);
            if (part.w <= 0 || part.h <= 0) continue;
            p.fillClippingImage(nullptr, s.idx, part, -1);
            put(s, part);
        }
    };
    if (!bandable) {
        compose(box);
        return;
    }
    rowBands::run(box.y, box.y + box.h, box.w, [&](int32_t y0, int32_t y1) {
        compose(sBox{.x = box.x, .y = y0, .w = box.w, .h = y1 - y0});
    });
}

}  // namespace

// Both compositions run band by band: a band gets every layer while its rows
// are in the cache, and bands may go to worker threads. Every put reads and
// writes only its own pixel, so the split does not change the bytes.
void TPaper::composeOverCanvas(const sBox& b)
{
    const bool newProc = isDrawProcNew();
    composeSteps(*this, b, true, [&](const SComposeStep& s, const sBox& band) {
        if (s.clip) {
            bltLayerPart(m_vram.get(), clipTempTC.get(), band, *s.ld, TPoint{band.x, band.y});
        } else if (newProc) {
            s.ld->bltPartTo(m_vram.get(), band.x, band.y, band.w, band.h);
        } else {
            s.ld->oldBltPartTo(m_vram.get(), band.x, band.y, band.w, band.h);
        }
    });
}

void TPaper::composeKeepAlpha(const sBox& b)
{
    composeSteps(*this, b, false, [&](const SComposeStep& s, const sBox& band) {
        if (s.clip) {
            mixLayerTC(m_vram.get(), clipTempTC.get(), *s.ld, 0x30003, TPoint{band.x, band.y}, band);
        } else {
            const sBox lb{.x = band.x + s.ld->viewPos.x, .y = band.y + s.ld->viewPos.y, .w = band.w, .h = band.h};
            s.ld->mixToEx(m_vram.get(), TPoint{band.x, band.y}, lb, 0x30003);
        }
    });
}

void TPaper::UpdateVRAMPart(const sBox& box, bool grid, bool updateCache)
{
    if (!m_vram || !m_vram->isEnable()) return;
    sBox b = box;
    if (!m_vram->clipping(b)) return;
    // A redraw for the window (with its grid) waits while the view is held;
    // one for a reader of the composed picture is made now.
    if (grid && m_held.on) {
        SHeldView::gather(m_held.view, b);
        return;
    }
    if (bVisCanvasCol) {
        composeOverCanvas(b);
    } else {
        composeKeepAlpha(b);
    }
    m_vramFresh = false;
    notePictureChanged(b);
    if (updateCache) updateZoomCache(b);
    if (grid) drawOptionalImage(b);
}

void TPaper::UpdateVRAMPart(int32_t x, int32_t y, int32_t w, int32_t h, bool grid, bool updateCache)
{
    UpdateVRAMPart(sBox{.x = x, .y = y, .w = w, .h = h}, grid, updateCache);
}

void TPaper::UpdateVRAM(bool grid, bool updateCache)
{
    UpdateVRAMPart(sBox{.x = 0, .y = 0, .w = m_paperSize.x, .h = m_paperSize.y}, grid, updateCache);
    invalidateView(false);
}

// The overlay hook of a recomposition. The grid is no part of the view
// image: the window draws it over its copy of the view, one device pixel
// wide and thinned by the zoom (TDrawWindow::showGrid), so the image holds
// the picture alone; a grid drawn into it as well would show twice, the
// second one scaled with the zoom. The first form has the window drawn again.
void TPaper::drawOptionalImage() { invalidateView(false); }

void TPaper::drawOptionalImage(const sBox&) {}

// ---- zoom caches ----

bool TPaper::resizeZoomCache(int32_t w, int32_t h)
{
    bool ok = true;
    for (int32_t i = 0; i < kZoomCacheCount; ++i) {
        const TFraction f = tblZoomCache[i];
        const int32_t cw = std::max<int32_t>(1, int32_t(int64_t(w) * f.Numerator / f.Denominator));
        const int32_t ch = std::max<int32_t>(1, int32_t(int64_t(h) * f.Numerator / f.Denominator));
        ok = zoom_vramCaches[size_t(i)]->Resize(cw, ch) && ok;
        m_zoomStale[size_t(i)] = sBox{.x = 0, .y = 0, .w = w, .h = h};
    }
    return ok;
}

// Every cache is marked stale over the whole paper, so none is read before
// it is rebuilt whole: filling them first would only write memory that a
// view at that zoom may never read.
void TPaper::clearZoomCache() { m_zoomStale.fill(sBox{.x = 0, .y = 0, .w = m_paperSize.x, .h = m_paperSize.y}); }

void TPaper::updateZoomCache() { updateZoomCache(sBox{.x = 0, .y = 0, .w = m_paperSize.x, .h = m_paperSize.y}); }

void TPaper::updateZoomCache(const sBox& srcBox) { updateZoomCache(srcBox, m_vram.get()); }

void TPaper::updateZoomCache(const sBox& srcBox, const TMTC* src)
{
    if (!src || !src->isEnable() || srcBox.w <= 0 || srcBox.h <= 0) return;
    if (src != m_vram.get()) {
        for (int32_t k = 0; k < kZoomCacheCount; ++k) rebuildZoomCache(k, srcBox, src);
        return;
    }
    // Most strokes are seen at one zoom: the caches are rebuilt when a view
    // reads them (zoomCache), not on every change.
    for (sBox& st : m_zoomStale) {
        if (st.w <= 0 || st.h <= 0) {
            st = srcBox;
            continue;
        }
        const int32_t x0 = std::min(st.x, srcBox.x), y0 = std::min(st.y, srcBox.y);
        const int32_t x1 = std::max(st.x + st.w, srcBox.x + srcBox.w), y1 = std::max(st.y + st.h, srcBox.y + srcBox.h);
        st = sBox{.x = x0, .y = y0, .w = x1 - x0, .h = y1 - y0};
    }
}

TMTC* TPaper::zoomCache(int32_t ci)
{
    if (ci < 0 || ci >= kZoomCacheCount) return nullptr;
    // Each cache is reduced from the one two before it (the first two from
    // the canvas image), which is brought up to date first.
    for (int32_t k = ci % 2; k <= ci; k += 2) {
        sBox& st = m_zoomStale[size_t(k)];
        if (st.w <= 0 || st.h <= 0) continue;
        rebuildZoomCache(k, st, m_vram.get());
        st = sBox{};
    }
    return zoom_vramCaches[size_t(ci)].get();
}

void TPaper::rebuildZoomCache(int32_t k, const sBox& srcBox, const TMTC* src)
{
    // The rebuilt box covers every cache pixel whose source square meets the
    // changed box, so a partial rebuild gives the bytes of a whole one.
    if (!src || !src->isEnable() || srcBox.w <= 0 || srcBox.h <= 0) return;
    const bool alpha = !bVisCanvasCol;
    const TColor32 edge = TrueCnvs::outsideColor;
    TMTC* dst = zoom_vramCaches[size_t(k)].get();
    sBox b = zoomCacheCover(k, srcBox);
    if (!dst->isEnable() || !dst->clipping(b)) return;
    const TMTC* from = k < 2 ? src : zoom_vramCaches[size_t(k - 2)].get();
    if (!from->isEnable()) return;
    // Each cache row reads only its own source rows: bands may run apart.
    rowBands::run(b.y, b.y + b.h, b.w, [&](int32_t y0, int32_t y1) {
        const sBox band{.x = b.x, .y = y0, .w = b.w, .h = y1 - y0};
        if (k == 0) {
            gutil::twoThirdsImage(dst, from, band, alpha, edge);
        } else {
            gutil::halveImage(dst, from, band, alpha, edge);
        }
    });
}

// ---- window drawing ----

void TPaper::mixBackground(TMTC* tc, const sRect& r, TPoint anchor) const
{
    sRect c = r;
    if (bVisBGPat) {
        tc->mixInvCheckBoard(c, anchor, sSize{8, 8}, kCheckEven, kCheckOdd);
    } else {
        tc->mixInvFill(c, 0xFFFFFF);
    }
}

bool TPaper::pointSampleCheck(TMTC* dst, const TMTC* src, const TPoint& srcO, const sBox& bx, float rot, float zoom,
                              uint32_t ocol, bool mirror) const
{
    sBox b = bx;
    if (!dst->isEnable() || !src->isEnable() || !dst->clipping(b) || !(zoom > 0.0f)) return false;
    const PointSteps st(dst->m_dwWidth, dst->m_dwHeight, rot, zoom, mirror);
    const int64_t stepX = st.stepX, stepY = st.stepY;
    const int64_t limX = int64_t(src->m_dwWidth) << 16, limY = int64_t(src->m_dwHeight) << 16;
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        int64_t sx = 0, sy = 0;
        st.rowStart(srcO, y, sx, sy);
        sx += b.x * stepX;
        sy += b.x * stepY;
        psBGRA out = dst->seekBGRA(b.x, y);
        for (int32_t i = 0; i < b.w; ++i, ++out, sx += stepX, sy += stepY)
            out->all = sx >= 0 && sy >= 0 && sx < limX && sy < limY ? src->getColor(int32_t(sx >> 16), int32_t(sy >> 16))
                                                                  : (ocol | kOpaque);
    }
    // Outside pixels were made opaque so that only picture pixels get the background.
    mixBackground(dst, rectOf(b), TPoint{0, 0});
    return true;
}

bool TPaper::areaSampleCheck(TMTC* dst, const TMTC* src, const TPoint& srcO, const sBox& bx, float rot, float zoom,
                             uint32_t ocol, bool mirror, const sBox* area)
{
    gutil::SViewSpans drawn;
    const bool ok = area ? gutil::stretchZoomRotatePart(dst, src, rotScaler.get(), srcO, bx, rot, zoom, ocol | kOpaque,
                                                        mirror, *area, &drawn)
                    : mirror ? gutil::stretchZoomRotateMirror(dst, src, rotScaler.get(), srcO, bx, rot, zoom, ocol | kOpaque)
                             : gutil::stretchZoomRotate(dst, src, rotScaler.get(), srcO, bx, rot, zoom, ocol | kOpaque);
    if (!ok) return false;
    if (!area) {
        sBox b = bx;
        if (dst->clipping(b)) mixBackground(dst, rectOf(b), TPoint{0, 0});
        return true;
    }
    // Only the drawn pixels: mixing the background twice would darken the rest.
    for (int32_t i = 0; i < drawn.box.h; ++i) {
        const gutil::SRowSpan sp = drawn.rows[size_t(i)];
        if (sp.x0 < sp.x1)
            mixBackground(dst, sRect{.x0 = sp.x0, .y0 = drawn.box.y + i, .x1 = sp.x1, .y1 = drawn.box.y + i + 1},
                          TPoint{0, 0});
    }
    return true;
}

bool TPaper::useZoomCache(TMTC* dst, const TMTC* src, const TPoint& srcO, const sBox& bx, float rot, float zoom)
{
    (void)src;
    const int32_t ci = getUseZoomCacheIndex();
    if (ci < 0) return false;
    if (!(rot == 0.0f || m_degree == -90.0f || m_degree == -180.0f || m_degree == -270.0f)) return false;
    const TMTC* cache = zoomCache(ci);
    if (!cache->isEnable()) return false;
    const TFraction f = tblZoomCache[ci];
    const TPoint c{int32_t(int64_t(srcO.x) * f.Numerator / f.Denominator),
                   int32_t(int64_t(srcO.y) * f.Numerator / f.Denominator)};
    (void)zoom;
    if (!bVisCanvasCol) {
        pointSampleCheck(dst, cache, c, bx, rot, 1.0f, TrueCnvs::outsideColor, bVisReverse);
    } else if (bVisReverse) {
        mtcTransform::BltReversePart(*cache, *dst, c, bx, rot, 1.0f);
    } else {
        mtcTransform::BltRotationPart(*cache, *dst, c, bx, rot, 1.0f);
    }
    return true;
}

bool TPaper::stretchSmooth(TMTC* dst, const TMTC* src, CScaleImageTMTC* scale, const TPoint& srcO, const sBox& bx,
                           float rot, float zoom, uint32_t ocol, bool mirror, bool mix, const sBox* changed)
{
    sBox b = bx;
    if (!dst->isEnable() || !dst->clipping(b)) return false;
    if (useZoomCache(dst, src, srcO, b, rot, zoom)) return true;
    TPoint c = srcO;
    sBox area{};
    if (changed) area = *changed;
    const int32_t ci = getUseZoomCacheIndex();
    if (ci >= 0 && zoom_vramCaches[size_t(ci)]->isEnable()) {
        // The reduced copy read at zoom 1 averages far fewer pixels.
        src = zoomCache(ci);
        const TFraction f = tblZoomCache[ci];
        c = TPoint{int32_t(int64_t(srcO.x) * f.Numerator / f.Denominator),
                   int32_t(int64_t(srcO.y) * f.Numerator / f.Denominator)};
        zoom = 1.0f;
        if (changed) area = zoomCacheCover(ci, *changed);
    }
    const sBox* ap = changed ? &area : nullptr;
    if (mix) return areaSampleCheck(dst, src, c, b, rot, zoom, ocol, mirror, ap);
    if (!scale) scale = rotScaler.get();
    if (ap) return gutil::stretchZoomRotatePart(dst, src, scale, c, b, rot, zoom, ocol, mirror, *ap);
    return mirror ? gutil::stretchZoomRotateMirror(dst, src, scale, c, b, rot, zoom, ocol)
                  : gutil::stretchZoomRotate(dst, src, scale, c, b, rot, zoom, ocol);
}

bool TPaper::stretchZoomRot2(TMTC* dst, const TMTC* src, CScaleImageTMTC* scale, const TPoint& srcO, const sBox& bx,
                             float rot, float zoom, uint32_t ocol)
{
    return stretchSmooth(dst, src, scale, srcO, bx, rot, zoom, ocol, false, false);
}

bool TPaper::stretchZoomRotRev2(TMTC* dst, const TMTC* src, CScaleImageTMTC* scale, const TPoint& srcO,
                                const sBox& bx, float rot, float zoom, uint32_t ocol)
{
    return stretchSmooth(dst, src, scale, srcO, bx, rot, zoom, ocol, true, false);
}

bool TPaper::stretchZoomRotMix2(TMTC* dst, const TMTC* src, const TPoint& srcO, const sBox& bx, float rot, float zoom,
                                uint32_t ocol)
{
    return stretchSmooth(dst, src, nullptr, srcO, bx, rot, zoom, ocol, false, true);
}

bool TPaper::stretchZoomRotRevMix2(TMTC* dst, const TMTC* src, const TPoint& srcO, const sBox& bx, float rot,
                                   float zoom, uint32_t ocol)
{
    return stretchSmooth(dst, src, nullptr, srcO, bx, rot, zoom, ocol, true, true);
}

void TPaper::updateViewPart(IDrawWindow* wnd, int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    const sRect r{.x0 = left, .y0 = top, .x1 = right, .y1 = bottom};
    updateViewPart(wnd, &r);
}

void TPaper::updateViewPart(IDrawWindow* wnd, const sRect* rp)
{
    if (!wnd || wnd != m_ownerDW || !rp || !m_vram->isEnable()) return;
    wnd->EraseBrushGhost();
    sRect r = *rp;
    r.x0 = std::max(r.x0, 0);
    r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, m_paperSize.x);
    r.y1 = std::min(r.y1, m_paperSize.y);
    if (r.x0 >= r.x1 || r.y0 >= r.y1) return;
    const bool simple = !bVisReverse && isZoomSimple() && m_degree == 0.0f;
    if (simple) {
        drawView(r);
    } else {
        drawRotPart(r, bVisReverse);
    }
    if (m_visGrid) {
        if (simple) {
            const int32_t k = FDisplayFraction.Numerator / FDisplayFraction.Denominator;
            wnd->showGrid(sBox{.x = r.x0 * k + m_dx - m_vx * k, .y = r.y0 * k + m_dy - m_vy * k,
                               .w = (r.x1 - r.x0) * k, .h = (r.y1 - r.y0) * k});
        } else {
            wnd->showGrid();
        }
    }
}

// The unrotated view of a paper rectangle at a whole zoom.
void TPaper::drawView(const sRect& r)
{
    const int32_t k = FDisplayFraction.Numerator / FDisplayFraction.Denominator;
    const sBox sb = boxOf(r);
    const TPoint at{r.x0 * k + m_dx - m_vx * k, r.y0 * k + m_dy - m_vy * k};
    if (bVisCanvasCol) {
        if (k == 1) {
            m_ownerDW->blitToWindow(*m_vram, sb, at);
        } else {
            m_ownerDW->stretchToWindow(*m_vram, sb, at, k);
        }
        return;
    }
    const sSize cs = m_ownerDW->clientSize();
    if (cs.x <= 0 || cs.y <= 0) return;
    if (!m_mixTC->isEnable() || m_mixTC->m_dwWidth != cs.x || m_mixTC->m_dwHeight != cs.y) {
        if (!m_mixTC->Resize(cs.x, cs.y)) return;
        m_mixTC->fillAll(m_ownerDW->marginColor());
    }
    stretchWhole(*m_mixTC, *m_vram, sb, at, k);
    sRect wr{.x0 = at.x, .y0 = at.y, .x1 = at.x + sb.w * k, .y1 = at.y + sb.h * k};
    if (!m_mixTC->clipping(wr)) return;
    mixBackground(m_mixTC.get(), wr, TPoint{m_dx - m_vx * k, m_dy - m_vy * k});
    m_ownerDW->blitToWindow(*m_mixTC, boxOf(wr), TPoint{wr.x0, wr.y0});
}

void TPaper::drawRotPart(const sRect& r, bool mirror)
{
    const sSize cs = m_ownerDW->clientSize();
    if (cs.x <= 0 || cs.y <= 0) return;
    if (!m_rotation->isEnable() || m_rotation->m_dwWidth != cs.x || m_rotation->m_dwHeight != cs.y) {
        makeRotVRAM2();
        m_ownerDW->blitToWindow(*m_rotation, sBox{.x = 0, .y = 0, .w = cs.x, .h = cs.y}, TPoint{0, 0});
        return;
    }
    const float z = GetZoomScale();
    int32_t vcx = 0, vcy = 0;
    GetViewCenter(cs.x, cs.y, vcx, vcy);
    // The window box of the turned rectangle's corners. The margin holds the
    // reduced caches' rounding out (two of their pixels), a window pixel's
    // square and the rounding of both centres; the smooth views draw only the
    // pixels whose squares meet the change inside it.
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const float px : {float(r.x0), float(r.x1)})
        for (const float py : {float(r.y0), float(r.y1)}) {
            const float dx = (px - float(vcx)) * z, dy = (py - float(vcy)) * z;
            const float wx = (mirror ? -1.0f : 1.0f) * (m_cos * dx + m_sin * dy) + float(cs.x / 2);
            const float wy = -m_sin * dx + m_cos * dy + float(cs.y / 2);
            lo[0] = std::min(lo[0], wx), hi[0] = std::max(hi[0], wx);
            lo[1] = std::min(lo[1], wy), hi[1] = std::max(hi[1], wy);
        }
    const float margin = 6.0f + 2.0f * std::ceil(z);
    const float lim = 1e9f;
    auto at = [&](float v) { return int32_t(std::clamp(std::floor(v), -lim, lim)); };
    sBox sq{.x = at(lo[0] - margin), .y = at(lo[1] - margin), .w = 0, .h = 0};
    sq.w = at(hi[0] + margin) - sq.x + 1;
    sq.h = at(hi[1] + margin) - sq.y + 1;
    if (!m_rotation->clipping(sq)) return;
    const TPoint vc{vcx, vcy};
    const bool rightAngle = isRotSimple() && isZoomSimple();
    const bool smooth = m_ownerDW->smoothZoom();
    if (rightAngle || !smooth) {
        if (!bVisCanvasCol) {
            pointSampleCheck(m_rotation.get(), m_vram.get(), vc, sq, m_vr, z, TrueCnvs::outsideColor, mirror);
        } else if (mirror) {
            mtcTransform::BltReversePart(*m_vram, *m_rotation, vc, sq, m_vr, 1.0f / z);
        } else {
            mtcTransform::BltRotationPart(*m_vram, *m_rotation, vc, sq, m_vr, 1.0f / z);
        }
    } else {
        const sBox changed = boxOf(r);
        stretchSmooth(m_rotation.get(), m_vram.get(), rotScaler.get(), vc, sq, m_vr, z, TrueCnvs::outsideColor, mirror,
                      !bVisCanvasCol, &changed);
    }
    m_ownerDW->blitToWindow(*m_rotation, sq, TPoint{sq.x, sq.y});
}

void TPaper::makeRotVRAM2()
{
    if (!m_ownerDW || !m_vram->isEnable()) return;
    const sSize cs = m_ownerDW->clientSize();
    if (cs.x <= 0 || cs.y <= 0) return;
    const float z = GetZoomScale();
    if (isZoomSimple() && m_degree == 0.0f && !bVisReverse) {
        if (bVisCanvasCol) return;
        if (!m_mixTC->isEnable() || m_mixTC->m_dwWidth != cs.x || m_mixTC->m_dwHeight != cs.y) {
            if (!m_mixTC->Resize(cs.x, cs.y)) return;
        }
        m_mixTC->fillAll(m_ownerDW->marginColor());
        const int32_t k = FDisplayFraction.Numerator / FDisplayFraction.Denominator;
        const TPoint at{m_dx - m_vx * k, m_dy - m_vy * k};
        stretchWhole(*m_mixTC, *m_vram, sBox{.x = 0, .y = 0, .w = m_paperSize.x, .h = m_paperSize.y}, at, k);
        sRect wr{.x0 = at.x, .y0 = at.y, .x1 = at.x + m_paperSize.x * k, .y1 = at.y + m_paperSize.y * k};
        if (m_mixTC->clipping(wr)) mixBackground(m_mixTC.get(), wr, at);
        return;
    }
    if (!m_rotation->isEnable() || m_rotation->m_dwWidth != cs.x || m_rotation->m_dwHeight != cs.y) {
        if (!m_rotation->Resize(cs.x, cs.y)) return;
    }
    int32_t vcx = 0, vcy = 0;
    GetViewCenter(cs.x, cs.y, vcx, vcy);
    const TPoint vc{vcx, vcy};
    const sBox all{.x = 0, .y = 0, .w = cs.x, .h = cs.y};
    const uint32_t ocol = TrueCnvs::outsideColor;
    if (NeedAntiAliasing()) {
        stretchSmooth(m_rotation.get(), m_vram.get(), rotScaler.get(), vc, all, m_vr, z, ocol, bVisReverse,
                      !bVisCanvasCol);
    } else if (!bVisCanvasCol) {
        pointSampleCheck(m_rotation.get(), m_vram.get(), vc, all, m_vr, z, ocol, bVisReverse);
    } else if (bVisReverse) {
        mtcTransform::BltReversePart(*m_vram, *m_rotation, vc, all, m_vr, 1.0f / z);
    } else {
        mtcTransform::BltRotationPart(*m_vram, *m_rotation, vc, all, m_vr, 1.0f / z);
    }
}

void TPaper::blitVRAM()
{
    if (!m_ownerDW) return;
    if (isZoomSimple() && m_degree == 0.0f && !bVisReverse) {
        if (!bVisCanvasCol) {
            if (m_mixTC->isEnable())
                m_ownerDW->blitToWindow(*m_mixTC, sBox{.x = 0, .y = 0, .w = m_mixTC->m_dwWidth, .h = m_mixTC->m_dwHeight},
                                        TPoint{0, 0});
            return;
        }
        if (!m_vram->isEnable()) return;
        const int32_t k = FDisplayFraction.Numerator / FDisplayFraction.Denominator;
        const sBox all{.x = 0, .y = 0, .w = m_paperSize.x, .h = m_paperSize.y};
        const TPoint at{m_dx - m_vx * k, m_dy - m_vy * k};
        if (k == 1) {
            m_ownerDW->blitToWindow(*m_vram, all, at);
        } else {
            m_ownerDW->stretchToWindow(*m_vram, all, at, k);
        }
        return;
    }
    if (m_rotation->isEnable())
        m_ownerDW->blitToWindow(*m_rotation, sBox{.x = 0, .y = 0, .w = m_rotation->m_dwWidth, .h = m_rotation->m_dwHeight},
                                TPoint{0, 0});
}

void TPaper::UpdateView(bool mk)
{
    if (mk) makeRotVRAM2();
    if (!m_ownerDW) return;
    if (m_ownerDW->eventPlaying()) {
        m_ownerDW->updateWindow();
    } else {
        m_ownerDW->invalidate(false);
    }
}

void TPaper::invalidateView(bool clr)
{
    if (m_ownerDW) m_ownerDW->invalidate(clr);
}

// ---- previews ----

void TPaper::SHeldView::gather(sBox& into, const sBox& b)
{
    // Copied out: a packed box's fields may sit unaligned.
    const int64_t bx = b.x, by = b.y, bw = b.w, bh = b.h;
    if (bw <= 0 || bh <= 0) return;
    const int64_t ix = into.x, iy = into.y, iw = into.w, ih = into.h;
    if (iw <= 0 || ih <= 0) {
        into = b;
        return;
    }
    const int64_t x0 = std::min(ix, bx), y0 = std::min(iy, by);
    const int64_t x1 = std::max(ix + iw, bx + bw), y1 = std::max(iy + ih, by + bh);
    into = sBox{.x = int32_t(x0), .y = int32_t(y0), .w = int32_t(std::min<int64_t>(x1 - x0, INT32_MAX)),
                .h = int32_t(std::min<int64_t>(y1 - y0, INT32_MAX))};
}

namespace {

// The reduced pixels a changed box of the full image reaches: a reduced
// pixel means the source pixels from its corner to one reduced step on, so
// one pixel more on each side than the scaled box holds them all.
sBox reducedCover(const sBox& box, double sx, double sy)
{
    const double x0 = std::floor(box.x * sx) - 1, y0 = std::floor(box.y * sy) - 1;
    const double x1 = std::ceil((double(box.x) + box.w) * sx) + 1, y1 = std::ceil((double(box.y) + box.h) * sy) + 1;
    auto fit = [](double v) { return int32_t(std::clamp(v, -1e9, 1e9)); };
    return sBox{.x = fit(x0), .y = fit(y0), .w = fit(x1 - x0), .h = fit(y1 - y0)};
}

}  // namespace

void TPaper::holdView(bool hold)
{
    if (!hold && m_held.on) showHeldView();
    m_held.on = hold;
}

void TPaper::showHeldView()
{
    // Taken out first: the redraw below must not gather into it again.
    SHeldView owed = std::move(m_held);
    m_held = SHeldView{};
    m_held.on = owed.on;
    if (owed.whole) {
        owed.view = sBox{.x = 0, .y = 0, .w = m_paperSize.x, .h = m_paperSize.y};
        owed.preview = m_preview ? sBox{.x = 0, .y = 0, .w = m_preview->m_dwWidth, .h = m_preview->m_dwHeight} : sBox{};
    }
    for (const auto& [ld, pb] : owed.thumbs) {
        for (int32_t i = 0; i < getLayerCount(); ++i) {
            CLayerData* cur = getLayerData(i);
            if (cur != ld) continue;
            cur->updatePreview(pb.x, pb.y, pb.w, pb.h);
            break;
        }
    }
    const SPaperGlue* g = m_glue.get();
    if (owed.view.w > 0 && owed.view.h > 0 && g && g->nowStroking && g->strokeFlow && g->strokeObj) {
        // Inside a stroke its paint is still in the work image only.
        const bool on = m_held.on;
        m_held.on = false;
        updateStrokeView(g->strokeFlow, g->strokeObj, owed.view, m_ownerDW);
        m_held.on = on;
    } else if (owed.view.w > 0 && owed.view.h > 0) {
        UpdateVRAMPart(owed.view, false, true);
        sBox b = owed.view;
        if (m_vram && m_vram->clipping(b) && m_ownerDW) {
            const sRect r{.x0 = b.x, .y0 = b.y, .x1 = b.x + b.w, .y1 = b.y + b.h};
            updateViewPart(m_ownerDW, &r);
        }
    }
    if (owed.preview.w > 0 && owed.preview.h > 0 && m_preview && m_preview->isEnable() && m_vram)
        reduceCovered(*m_preview, owed.preview);
}

void TPaper::PreviewRefresh(bool vramonly, int32_t layer, const sBox& box, bool rowOnly)
{
    if (!vramonly) {
        CLayerData* ld = getLayerData(layer);
        if (ld && ld->previewTC && ld->previewTC->isEnable() && ld->viewSize.x > 0 && ld->viewSize.y > 0) {
            // Exactly the thumbnail pixels whose source squares meet the
            // change (the layer's edge repeating beyond it).
            sBox tb{};
            if (ld->imageTC) {
                const sBox changed{.x = box.x + ld->viewPos.x, .y = box.y + ld->viewPos.y, .w = box.w, .h = box.h};
                tb = ld->imageTC->smallenCover(*ld->previewTC, ld->viewPos.x, ld->viewPos.y, ld->viewSize.x,
                                               ld->viewSize.y, changed);
            }
            if (tb.w <= 0 || tb.h <= 0) {
                // Nothing of this thumbnail reads the change.
            } else if (m_held.on) {
                auto it = std::find_if(m_held.thumbs.begin(), m_held.thumbs.end(),
                                       [&](const auto& e) { return e.first == ld; });
                if (it == m_held.thumbs.end()) {
                    m_held.thumbs.emplace_back(ld, tb);
                } else {
                    SHeldView::gather(it->second, tb);
                }
            } else {
                ld->updatePreview(tb.x, tb.y, tb.w, tb.h);
            }
        }
        if (!eventPlaying()) {
            if (IToolPalette* t = paperServices::paperEnv().tool) {
                if (rowOnly) t->UpdateLayerView(layer);
                else t->UpdateLayerView();
            }
        }
    }
    if (m_preview && m_preview->isEnable() && m_paperSize.x > 0 && m_paperSize.y > 0) {
        if (m_held.on) {
            sBox pb = reducedCover(box, double(m_preview->m_dwWidth) / m_paperSize.x,
                                   double(m_preview->m_dwHeight) / m_paperSize.y);
            if (m_preview->clipping(pb)) SHeldView::gather(m_held.preview, pb);
            return;
        }
        reducePicture(*m_preview, box);
    }
}

void TPaper::reducePicture(TMTC& dst, const sBox& paperBox)
{
    if (!dst.isEnable() || !m_vram || !m_vram->isEnable() || m_paperSize.x <= 0 || m_paperSize.y <= 0) return;
    reduceCovered(dst, reducedCover(paperBox, double(dst.m_dwWidth) / m_paperSize.x,
                                    double(dst.m_dwHeight) / m_paperSize.y));
}

void TPaper::reduceCovered(TMTC& dst, const sBox& dstBox)
{
    sBox pb = dstBox;
    if (!dst.clipping(pb)) return;
    mtcTransform::FilterSmallenPart(*m_vram, dst, pb.x, pb.y, pb.w, pb.h);
    if (!bVisCanvasCol) mixBackground(&dst, rectOf(pb), TPoint{0, 0});
}

void TPaper::notePictureChanged(const sBox& b) { SHeldView::gather(m_pictureChanged, b); }

sBox TPaper::takePictureChanges() { return std::exchange(m_pictureChanged, sBox{}); }

void TPaper::strokePreviewRefresh(int32_t layer, const sBox& layerBox)
{
    const TPoint o = getLayerOfs(layer);
    PreviewRefresh(false, layer, sBox{.x = layerBox.x - o.x, .y = layerBox.y - o.y, .w = layerBox.w, .h = layerBox.h},
                   true);
}

void TPaper::PreviewRefresh(bool vramonly, int32_t layer)
{
    PreviewRefresh(vramonly, layer, sBox{.x = 0, .y = 0, .w = m_paperSize.x, .h = m_paperSize.y});
}

void TPaper::makePreviewImage(const sBox& box)
{
    if (!m_preview || !m_preview->isEnable()) return;
    mixBackground(m_preview.get(), rectOf(box), TPoint{0, 0});
}

void TPaper::updatePreview(int32_t idx, int32_t dx, int32_t dy, int32_t dw, int32_t dh)
{
    if (CLayerData* ld = getLayerData(idx)) ld->updatePreview(dx, dy, dw, dh);
}

void TPaper::updatePreview(int32_t idx)
{
    if (CLayerData* ld = getLayerData(idx)) ld->updatePreview();
}

void TPaper::updatePreviewAll() { layerMngr->updatePreviewAll(); }
