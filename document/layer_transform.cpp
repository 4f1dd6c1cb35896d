/*
 * Builds transformed copies of layers and of whole layer stacks: moves, re-fits to the paper,
 * quarter and free rotations, zooms, selection cuts, canvas resizes and resolution changes, plus
 * masked write-back of pixels. A single-layer maker creates a blank layer with blankLike, fills
 * its image, copies attributes, sets viewPos (the paper origin's position inside the layer image)
 * and calls finishLayer. A failure at any step answers null or false. Stack operations either
 * build a second CLayerMngr with buildStack or replace the layers of the same stack one by one
 * with replaceEachLayer. Positions are computed in 64 bits, and free rotation works in 16.16 fixed
 * point.
 */
#include "document/layer_transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/progress_dlg.h"
#include "document/scale_layer_image.h"
#include "platform/cursor.h"
#include "raster/block_image.h"
#include "raster/channel.h"
#include "raster/ex_utils.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace layer2 {

namespace {

// Saturates into int32, so a coordinate far out of range reaches the image reads as the nearest
// int32 instead of wrapping.
int32_t sat32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// kMaxLayerSide bounds each side, so the int32 casts in blankLike stay exact; a zero or negative
// side fails.
bool sizeOk(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kMaxLayerSide && h <= kMaxLayerSide; }

bool hasImage(const CLayerData& ld) { return ld.imageTC && ld.imageTC->isEnable(); }

bool isEmpty(const sRect& r) { return r.x1 <= r.x0 || r.y1 <= r.y0; }

// 64-bit corners of a layer in paper coordinates.
struct Rect64 {
    int64_t x0, y0, x1, y1;
};

// The image sits at paper position -viewPos: viewPos (10, 5) with a 100 x 50 image gives (-10,
// -5)..(90, 45).
Rect64 layerRect(const CLayerData& ld)
{
    const sSize sz = ld.imageTC->imageSize;
    return Rect64{-int64_t(ld.viewPos.x), -int64_t(ld.viewPos.y), int64_t(sz.x) - ld.viewPos.x,
                  int64_t(sz.y) - ld.viewPos.y};
}

// A blank w x h layer with ld's index, mode and own-history switch.
std::unique_ptr<CLayerData> blankLike(const CLayerData& ld, int64_t w, int64_t h)
{
    if (!sizeOk(w, h)) return nullptr;
    auto nl = std::make_unique<CLayerData>(ld.index, ld.hasUndo());
    // createLayer sets the size and ld's mode; if it fails, the half-made layer is freed with the
    // unique_ptr.
    if (!nl->createLayer(int32_t(w), int32_t(h), ld.mode)) return nullptr;
    return nl;
}

// View size := the paper, thumbnail (list edge, or prev when given) redrawn,
// uniform blocks released. False when the thumbnail cannot be had.
bool finishLayer(CLayerData& nl, const sSize& paperSize, const sSize* prev = nullptr)
{
    nl.viewSize = paperSize;
    // Stack builds pass the stack's preview size; the single-layer makers pass nothing and get the
    // list's default edge.
    const bool ok = prev ? nl.resizePreview(prev->x, prev->y) : nl.resizePreview();
    if (!ok) return false;
    nl.updatePreview();
    nl.imageTC->shrinkMemory();
    return true;
}

// The attributes a stack builder gives a new layer.
void stackAttrs(CLayerData& nl, const CLayerData& ld, bool copyAll)
{
    // trans and visibility are always carried; with copyAll every other attribute follows through
    // copyAttr, otherwise only the title.
    nl.trans = ld.trans;
    nl.visible = ld.visible;
    if (copyAll)
        nl.copyAttr(ld);
    else
        nl.title = ld.title;
}

std::unique_ptr<CLayerMngr> newStack(const CLayerMngr& lm, const sSize& size)
{
    // The new stack starts with the new paper size, the old stack's preview size and totalNum;
    // place adds the layers afterwards.
    auto nm = std::make_unique<CLayerMngr>(kNewStackCapacity);
    nm->wholeSize = size;
    nm->prevSize = lm.prevSize;
    nm->totalNum = lm.totalNum;
    return nm;
}

// The stack takes nl; false unless it landed at idx.
bool place(CLayerMngr& nm, int32_t idx, std::unique_ptr<CLayerData> nl)
{
    // The stack owns the layer once it is inserted; on a negative position the layer is deleted
    // here. A layer inserted at another position stays with the stack, but the build is still
    // reported as failed.
    CLayerData* p = nl.release();
    const int32_t pos = nm.insertLayer(idx, p);
    if (pos < 0) {
        delete p;
        return false;
    }
    return pos == idx;
}

// ---- free rotation ----

struct Turn {
    // sin and cos of the angle, with 65536 standing for 1.
    int64_t s, c;  // 16.16
    // (x, y) 16.16 turned; the shifts first keep the products in 16.16.
    void apply(int64_t x, int64_t y, int64_t& ox, int64_t& oy) const
    {
        // Each factor keeps 8 fraction bits, so each product has 16. With c = 65536 and s = 0, (x,
        // y) comes back unchanged except for its low 8 bits.
        ox = (x >> 8) * (c >> 8) - (y >> 8) * (s >> 8);
        oy = (x >> 8) * (s >> 8) + (y >> 8) * (c >> 8);
    }
};

// Bilinear weights of the pixel at the whole part of p and of the next. The
// whole part is the floor: truncating toward zero would, left of and above
// the image (p < 0), weigh the pixel one step too far right or down and grow
// the turned layer a ghost row and column. For p >= 0 both agree.
void axisWeights(int64_t p, int64_t& ip, fixp& w0)
{
    // The arithmetic shift floors: p = -0.25 (-16384) gives ip -1 and frac 49152, so w0 = 16384
    // weighs pixel -1 by a quarter and pixel 0 by three quarters.
    ip = p >> 16;
    const int64_t frac = p & 0xFFFF;
    w0 = frac == 0 ? 65536 : fixp(65536 - frac);
}

// Turns a channel sum weighted in 16.16 back into a byte: 0xFF0000 (255 * 65536) and above give
// 255, and negatives give 0.
uint32_t clampSum(int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, 0xFF0000) >> 16); }

// Turns ld by deg about the paper centre into a new layer that holds the turned image and still
// covers the paper. The four turned corners give the bounds; each destination pixel is then mapped
// back through the inverse turn and sampled bilinearly. Weighted sampling weighs colour by alpha.
template <bool Weighted>
std::unique_ptr<CLayerData> rotateLayer(const sSize& paperSize, CLayerData& ld, float deg)
{
    if (!hasImage(ld) || paperSize.x <= 0 || paperSize.y <= 0) return nullptr;
    const int64_t W = paperSize.x, H = paperSize.y;
    // The paper centre in 16.16: W * 32768 equals W / 2 * 65536, exact for odd W too.
    const int64_t cx = W * 32768, cy = H * 32768;
    const Rect64 r = layerRect(ld);
    // Degrees to radians in long double, before the sine and cosine are converted to 16.16.
    const long double rad = static_cast<long double>(deg) * 0.017453292519943295L;
    const Turn fwd{exUtils::floatToFix(float(std::sin(rad))), exUtils::floatToFix(float(std::cos(rad)))};

    int64_t xmin = std::numeric_limits<int64_t>::max(), xmax = std::numeric_limits<int64_t>::min();
    int64_t ymin = xmin, ymax = xmax;
    for (int i = 0; i < 4; ++i) {
        // Corners relative to the paper centre in 16.16; bit 0 of i picks the right edge and bit 1
        // the bottom.
        const int64_t x = ((i & 1) ? r.x1 : r.x0) * 65536 - cx;
        const int64_t y = ((i & 2) ? r.y1 : r.y0) * 65536 - cy;
        int64_t tx, ty;
        fwd.apply(x, y, tx, ty);
        xmin = std::min(xmin, tx), xmax = std::max(xmax, tx);
        ymin = std::min(ymin, ty), ymax = std::max(ymax, ty);
    }
    // Returns the new side in whole pixels and sets ofs, the paper origin's offset inside it. With
    // W = 100 (c = 50 px): lo -80 px and hi 70 px give ofs 30 and side max(100, 150) = 150; lo -20
    // px and hi 70 px give ofs 0 and side max(100, 120) = 120. The side is never less than paper +
    // ofs.
    auto extent = [](int64_t lo, int64_t hi, int64_t c, int64_t paper, int64_t& ofs) {
        int64_t n;
        if (c - (lo < 0 ? -lo : lo) < 1) {
            ofs = (-lo - c) / 65536;
            n = std::max(paper, (hi - lo) / 65536);
        } else {
            ofs = 0;
            n = std::max(paper, (hi + c) / 65536);
        }
        return std::max(n, paper + ofs);
    };
    int64_t X0, Y0;
    const int64_t NW = extent(xmin, xmax, cx, W, X0);
    const int64_t NH = extent(ymin, ymax, cy, H, Y0);
    auto nl = blankLike(ld, NW, NH);
    if (!nl) return nullptr;

    CBlockVMTC* src = ld.imageTC;
    CBlockVMTC* dst = nl->imageTC;
    // Negating sin turns by -deg, mapping destination points back into the source.
    const Turn back{-fwd.s, fwd.c};
    // Dx, Dy is the paper centre in new-layer coordinates; Sx, Sy is the same point in
    // source-image coordinates, both in 16.16.
    const int64_t Dx = X0 * 65536 + cx, Dy = Y0 * 65536 + cy;
    const int64_t Sx = int64_t(ld.viewPos.x) * 65536 + cx, Sy = int64_t(ld.viewPos.y) * 65536 + cy;
    auto px = [&](int64_t x, int64_t y) { return src->getColor2(sat32(x), sat32(y)); };
    // The source point of destination pixel (x, y). dx >> 8 steps by exactly
    // 256 per pixel, so the map is affine on whole pixels.
    auto sourceOf = [&](int32_t x, int32_t y, int64_t& sx, int64_t& sy) {
        int64_t tx, ty;
        // +32768 takes the pixel centre, and -32768 afterwards returns to a pixel corner, so at a
        // zero turn each sample falls exactly on one source pixel with the whole weight.
        back.apply(int64_t(x) * 65536 - Dx + 32768, int64_t(y) * 65536 - Dy + 32768, tx, ty);
        sx = Sx + tx - 32768;
        sy = Sy + ty - 32768;
    };
    auto samplePixel = [&](int32_t x, int32_t y) -> uint32_t {
        int64_t sx, sy, ix, iy;
        sourceOf(x, y, sx, sy);
        fixp wx0, wy0;
        axisWeights(sx, ix, wx0);
        axisWeights(sy, iy, wy0);
        const fixp wx1 = 65536 - wx0, wy1 = 65536 - wy0;
        // The fourth weight is whatever remains of 65536, so the four weights sum to exactly 1
        // whatever rounding fixMul does.
        int64_t wt[4] = {exUtils::fixMul(wx0, wy0), exUtils::fixMul(wx1, wy0), exUtils::fixMul(wx0, wy1), 0};
        wt[3] = 65536 - wt[0] - wt[1] - wt[2];
        // The pixel at (ix, iy) and its right, lower and lower-right neighbours, in the order of
        // wt.
        const uint32_t c[4] = {px(ix, iy), px(ix + 1, iy), px(ix, iy + 1), px(ix + 1, iy + 1)};
        if constexpr (!Weighted) {
            int64_t sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k)
                for (int ch = 0; ch < 4; ++ch) sum[ch] += int64_t((c[k] >> (ch * 8)) & 255) * wt[k];
            return clampSum(sum[0]) | clampSum(sum[1]) << 8 | clampSum(sum[2]) << 16 | clampSum(sum[3]) << 24;
        } else {
            int64_t sum[3] = {0, 0, 0}, asum = 0;
            for (int k = 0; k < 4; ++k) {
                const uint32_t a = c[k] >> 24;
                const float fa = float(a) / 255.0f;
                // Colour is premultiplied by its pixel's alpha, so a transparent neighbour adds no
                // colour.
                for (int ch = 0; ch < 3; ++ch) sum[ch] += int64_t(float((c[k] >> (ch * 8)) & 255) * fa) * wt[k];
                asum += int64_t(a) * wt[k];
            }
            uint32_t col[3];
            for (int ch = 0; ch < 3; ++ch) {
                if (asum != 0) {
                    // Dividing by the alpha sum undoes the premultiply: a sample weighing one
                    // opaque red pixel by half and transparent ones by the rest comes out full red
                    // with alpha 127.
                    const float v = float(sum[ch]) / float(asum) * 255.0f;
                    col[ch] = uint32_t(std::clamp<int64_t>(int64_t(v), 0, 255));
                } else {
                    // With no alpha at all every colour sum is zero, so the channel comes out 0.
                    col[ch] = clampSum(sum[ch]);
                }
            }
            return col[0] | col[1] << 8 | col[2] << 16 | clampSum(asum) << 24;
        }
    };
    // Every sample reads only pixels outside the source when its point lies
    // at or beyond one edge (the pixel left of -1 included): such a sample is
    // the outside colour itself, or transparent black when weighted.
    const int64_t farX = int64_t(src->imageSize.x) * 65536, farY = int64_t(src->imageSize.y) * 65536;
    const uint32_t outside = Weighted ? 0u : src->initColor.all;
    const int32_t unit = dst->BLOCK_UNIT;
    for (int32_t by = 0; by < int32_t(NH); by += unit) {
        const int32_t bh = std::min<int32_t>(unit, int32_t(NH) - by);
        for (int32_t bx = 0; bx < int32_t(NW); bx += unit) {
            const int32_t bw = std::min<int32_t>(unit, int32_t(NW) - bx);
            int64_t cxs[4], cys[4];
            // Source points of the block's four corner pixels; the map is affine, so every point
            // of the block lies within their hull.
            for (int k = 0; k < 4; ++k) sourceOf(bx + ((k & 1) ? bw - 1 : 0), by + ((k & 2) ? bh - 1 : 0), cxs[k], cys[k]);
            auto all = [](const int64_t* v, auto pred) { return pred(v[0]) && pred(v[1]) && pred(v[2]) && pred(v[3]); };
            const bool away = all(cxs, [](int64_t v) { return v <= -2 * 65536; }) ||
                              all(cxs, [&](int64_t v) { return v >= farX; }) ||
                              all(cys, [](int64_t v) { return v <= -2 * 65536; }) ||
                              all(cys, [&](int64_t v) { return v >= farY; });
            if (away) {
                // A whole uncommitted block only takes the value.
                if (dst->getColor(bx, by) != outside || dst->peekBlock(bx, by)->commit)
                    dst->maskImage(sBox{{{bx, by, bw, bh}}}, 0xFFFFFFFFu, outside);
                continue;
            }
            for (int32_t y = by; y < by + bh; ++y)
                for (int32_t x = bx; x < bx + bw; ++x) {
                    const uint32_t out = samplePixel(x, y);
                    // Untouched blank areas stay uniform blocks.
                    if (dst->getColor(x, y) != out) dst->setPixel(x, y, out);
                }
        }
    }
    nl->copyAttr(ld);
    // X0, Y0 from extent: the paper origin inside the new layer.
    nl->viewPos = TPoint{int32_t(X0), int32_t(Y0)};
    if (!finishLayer(*nl, paperSize)) return nullptr;
    return nl;
}

template <bool Weighted>
std::unique_ptr<CLayerData> zoomLayer(const sSize& paperSize, CLayerData& ld, int32_t w, int32_t h)
{
    if (!hasImage(ld) || !sizeOk(w, h) || paperSize.x <= 0 || paperSize.y <= 0) return nullptr;
    const sSize isz = ld.imageTC->imageSize;
    // The paper origin scales with the image, rounding toward zero: viewPos 10 in a 100-wide image
    // zoomed to 50 gives 5.
    const int64_t nvx = int64_t(ld.viewPos.x) * w / isz.x, nvy = int64_t(ld.viewPos.y) * h / isz.y;
    // The larger of the scaled image and the paper seen from the scaled origin, plus that origin:
    // nvx 5, w 50 and paper 100 give max(100, 45) + 5 = 105.
    const int64_t NW = std::max<int64_t>(paperSize.x, w - nvx) + nvx;
    const int64_t NH = std::max<int64_t>(paperSize.y, h - nvy) + nvy;
    auto nl = blankLike(ld, NW, NH);
    if (!nl) return nullptr;
    CScaleLayerImage sc(ld.imageTC, nl->imageTC);
    // The whole source goes to the top-left w x h of the new image; the rest stays blank.
    const sBox sbox = exUtils::sizeToBox(isz), dbox{{{0, 0, w, h}}};
    if constexpr (Weighted)
        sc.scale2(sbox, dbox);
    else
        sc.scale(sbox, dbox);
    nl->copyAttr(ld);
    nl->viewPos = TPoint{int32_t(nvx), int32_t(nvy)};
    if (!finishLayer(*nl, paperSize)) return nullptr;
    return nl;
}

enum class ZoomMethod { Old, HQ, HQ2 };

std::string progressLine(const std::string& title)
{
    std::string s = zbRes::loadString(zbStr::S_TRANSFORM_LAYER_PROGRESS);
    const size_t at = s.find("%s");
    // Only the first %s is replaced by the title; a string without one is shown as it is.
    if (at != std::string::npos) s.replace(at, 2, title);
    return s;
}

// Rounds halves up: 2.5 gives 3 and -2.5 gives -2.
int64_t scaledRound(int64_t v, long double f) { return int64_t(std::floor(static_cast<long double>(v) * f + 0.5L)); }

// Layer i of lm resampled for a paper of size.
std::unique_ptr<CLayerData> zoomedLayer(const CLayerMngr& lm, int32_t i, const sSize& size, bool copyAll,
                                        ZoomMethod method)
{
    CLayerData* ld = lm.getLayer(i);
    if (!ld || !hasImage(*ld)) return nullptr;
    // A block that could not be had would leave a hole in the new layer.
    blockImage::CommitFailureWatch watch;
    // A layer without a view size of its own scales by the stack's paper.
    const int64_t vw = ld->viewSize.x > 0 ? ld->viewSize.x : lm.wholeSize.x;
    const int64_t vh = ld->viewSize.y > 0 ? ld->viewSize.y : lm.wholeSize.y;
    if (vw <= 0 || vh <= 0) return nullptr;
    // Factors from the view size to the new paper: a 200-wide view going to 100 gives 0.5, and the
    // image and viewPos scale by the same factors.
    const long double sx = static_cast<long double>(size.x) / vw, sy = static_cast<long double>(size.y) / vh;
    const sSize isz = ld->imageTC->imageSize;
    const int64_t nw = scaledRound(isz.x, sx), nh = scaledRound(isz.y, sy);
    auto nl = blankLike(*ld, nw, nh);
    if (!nl) return nullptr;
    stackAttrs(*nl, *ld, copyAll);
    bool ok = false;
    // Each method fills the whole new nw x nh image from the whole old one.
    switch (method) {
    case ZoomMethod::Old: ok = ld->imageTC->FilterSmallenHQ(nl->imageTC); break;
    case ZoomMethod::HQ: ok = zoomLayerImage(ld->imageTC, nl->imageTC); break;
    case ZoomMethod::HQ2: ok = zoomLayerImage2(ld->imageTC, nl->imageTC); break;
    }
    if (!ok) return nullptr;
    int64_t vx = scaledRound(ld->viewPos.x, sx), vy = scaledRound(ld->viewPos.y, sy);
    // Pulls the origin back so the paper's far edge stays inside the image: nw 100, size 80 and vx
    // 30 give vx 20.
    if (vx + size.x > nw) vx -= vx + size.x - nw;
    if (vy + size.y > nh) vy -= vy + size.y - nh;
    nl->viewPos = TPoint{sat32(vx), sat32(vy)};
    // A commit failure seen by watch fails the layer even when every step reported success.
    if (!finishLayer(*nl, size, &lm.prevSize) || watch.failed()) return nullptr;
    return nl;
}

// Layer i of lm grown to hold its old extent and the new paper C.
std::unique_ptr<CLayerData> resizedLayer(const CLayerMngr& lm, int32_t i, const Rect64& C, const sSize& size,
                                         bool copyAll)
{
    CLayerData* ld = lm.getLayer(i);
    if (!ld || !hasImage(*ld)) return nullptr;
    blockImage::CommitFailureWatch watch;
    const Rect64 r = layerRect(*ld);
    // U is the union of the layer and the new paper in old paper coordinates: a layer at (-10,
    // 0)..(90, 50) and a paper at (0, 0)..(120, 60) give (-10, 0)..(120, 60).
    const Rect64 U{std::min(r.x0, C.x0), std::min(r.y0, C.y0), std::max(r.x1, C.x1), std::max(r.y1, C.y1)};
    auto nl = blankLike(*ld, U.x1 - U.x0, U.y1 - U.y0);
    if (!nl) return nullptr;
    stackAttrs(*nl, *ld, copyAll);
    // The old image lands at its offset inside U, and viewPos becomes the new paper's corner
    // inside U, so the pixels keep their place relative to the paper.
    nl->imageTC->copyArea(ld->imageTC, TPoint{int32_t(r.x0 - U.x0), int32_t(r.y0 - U.y0)},
                          exUtils::sizeToBox(ld->imageTC->imageSize));
    nl->viewPos = TPoint{int32_t(C.x0 - U.x0), int32_t(C.y0 - U.y0)};
    if (!finishLayer(*nl, size, &lm.prevSize) || watch.failed()) return nullptr;
    return nl;
}

Rect64 newPaperRect(TPoint ofs, const sSize& size)
{
    // ofs is where the old paper's origin lands on the new paper, so in old coordinates the new
    // paper starts at -ofs.
    return Rect64{-int64_t(ofs.x), -int64_t(ofs.y), int64_t(size.x) - ofs.x, int64_t(size.y) - ofs.y};
}

// A new stack of make(i) for every layer of lm.
template <class Make>
std::unique_ptr<CLayerMngr> buildStack(CLayerMngr& lm, const sSize& size, Make make)
{
    auto nm = newStack(lm, size);
    for (int32_t i = 0; i < lm.getLayerCount(); ++i)
        if (!place(*nm, i, make(i))) return nullptr;
    // The current index is set only once every layer is in.
    nm->setCurIndex(lm.curIndex);
    return nm;
}

// Each layer of lm replaced by make(i), one at a time: no second stack is
// held. A failure leaves the layers before it changed.
template <class Make>
bool replaceEachLayer(CLayerMngr& lm, const sSize& size, Make make)
{
    for (int32_t i = 0; i < lm.getLayerCount(); ++i) {
        std::unique_ptr<CLayerData> nl = make(i);
        if (!nl) return false;
        // The layer handed back by __replaceLayerData is deleted here; the stack's paper size
        // changes only after every layer has been replaced.
        delete lm.__replaceLayerData(i, nl.release());
    }
    lm.wholeSize = size;
    return true;
}

std::unique_ptr<CLayerMngr> zoomLayers(CLayerMngr& lm, const sSize& size, bool copyAll, ZoomMethod method)
{
    if (!sizeOk(size.x, size.y)) return nullptr;
    auto dlg = progDlg::openProgressDlg(lm.getLayerCount(), zbRes::loadString(zbStr::S_TRANSFORM_RESOLUTION_TITLE), "");
    exUtils::setWaitCursor();
    return buildStack(lm, size, [&](int32_t i) {
        // Each layer shows its title before it is zoomed, and the step count advances whether or
        // not the zoom worked.
        if (const CLayerData* ld = lm.getLayer(i)) dlg->setMsg2(progressLine(ld->title));
        auto nl = zoomedLayer(lm, i, size, copyAll, method);
        dlg->incStep(1);
        return nl;
    });
}

}  // namespace

// ---- moving and re-fitting ----

std::unique_ptr<CLayerData> makeMovedLayer(CLayerData& ld, const sSize& size, const sSize& prevSize,
                                           const sSize& paperSize, TPoint vp, TPoint dpos, int32_t mode)
{
    if (!hasImage(ld)) return nullptr;
    auto nl = blankLike(ld, size.x, size.y);
    if (!nl) return nullptr;
    // Mode 0 carries only trans, visibility and title; any other mode copies every attribute, and
    // a positive mode also re-fits the result to the paper.
    if (mode == 0) {
        nl->trans = ld.trans;
        nl->visible = ld.visible;
        nl->title = ld.title;
    } else {
        nl->copyAttr(ld);
    }
    nl->viewPos = vp;
    nl->viewSize = ld.viewSize;
    if (!nl->resizePreview(prevSize.x, prevSize.y)) return nullptr;
    ld.imageTC->shrinkMemory();
    // The whole old image is copied with its top-left at dpos in the new one.
    nl->imageTC->copyArea(ld.imageTC, dpos, exUtils::sizeToBox(ld.imageTC->imageSize));
    nl->updatePreview();
    nl->imageTC->shrinkMemory();
    if (mode > 0) {
        // makeRefitLayer answers nl itself when no re-fit is needed; a different layer replaces
        // and frees nl, and null drops nl.
        CLayerData* fit = makeRefitLayer(paperSize, nl.get());
        if (!fit) return nullptr;
        if (fit != nl.get()) nl.reset(fit);
    }
    return nl;
}

CLayerData* makeRefitLayer(const sSize& paperSize, CLayerData* ld)
{
    if (!ld || !hasImage(*ld) || paperSize.x <= 0 || paperSize.y <= 0) return nullptr;
    CBlockVMTC* img = ld->imageTC;
    img->shrinkMemory();
    // R starts as the paper and widens to the visible pixels' extent in paper coordinates, so
    // visible pixels are kept and the paper stays covered; with nothing visible, the layer shrinks
    // to the paper.
    Rect64 R{0, 0, paperSize.x, paperSize.y};
    sRect vr;
    if (img->findVisibleRect(vr)) {
        R.x0 = std::min<int64_t>(int64_t(vr.x0) - ld->viewPos.x, 0);
        R.y0 = std::min<int64_t>(int64_t(vr.y0) - ld->viewPos.y, 0);
        R.x1 = std::max<int64_t>(int64_t(vr.x1) - ld->viewPos.x, paperSize.x);
        R.y1 = std::max<int64_t>(int64_t(vr.y1) - ld->viewPos.y, paperSize.y);
    }
    const int64_t rw = R.x1 - R.x0, rh = R.y1 - R.y0;
    const int64_t unit = img->BLOCK_UNIT;
    // When the block grid already has R's size in blocks, ld itself is returned: with a 64-pixel
    // block unit, a 130-pixel width needs 3 columns.
    if ((rw + unit - 1) / unit == img->repSize.x && (rh + unit - 1) / unit == img->repSize.y) return ld;
    auto nl = blankLike(*ld, rw, rh);
    if (!nl) return nullptr;
    // The new paper origin sits at -R.x0, -R.y0; from is the part of the old image, in its own
    // coordinates, that becomes the new image from its top-left.
    const TPoint nvp{sat32(-R.x0), sat32(-R.y0)};
    const sBox from{{{sat32(int64_t(ld->viewPos.x) - nvp.x), sat32(int64_t(ld->viewPos.y) - nvp.y), int32_t(rw),
                      int32_t(rh)}}};
    nl->imageTC->copyArea(img, TPoint{0, 0}, from);
    nl->copyAttr(*ld);
    nl->viewPos = nvp;
    if (!finishLayer(*nl, paperSize)) return nullptr;
    // The caller owns the result whenever it differs from ld.
    return nl.release();
}

bool refitLayer(const sSize& paperSize, std::unique_ptr<CLayerData>& ld)
{
    CLayerData* fit = makeRefitLayer(paperSize, ld.get());
    // False both on failure and when no re-fit was needed; ld is replaced only by a new layer.
    if (!fit || fit == ld.get()) return false;
    ld.reset(fit);
    return true;
}

// ---- rotation ----

std::unique_ptr<CLayerData> makeRotate90Layer(const sSize& paperSize, CLayerData& ld, bool right)
{
    if (!hasImage(ld) || paperSize.x <= 0 || paperSize.y <= 0) return nullptr;
    const int64_t W = paperSize.x, H = paperSize.y;
    const int64_t iw = ld.imageTC->imageSize.x, ih = ld.imageTC->imageSize.y;
    const Rect64 r = layerRect(ld);
    int64_t A, B;
    // A, B become the new viewPos. Turning right, the old overhang below the paper becomes the
    // left one and the left one becomes the top; turning left, the top becomes the left and the
    // overhang past the right edge becomes the top.
    if (right) {
        A = r.y1 - H;
        B = ld.viewPos.x;
    } else {
        A = ld.viewPos.y;
        B = r.x1 - W;
    }
    // The centre in whole pixels: on a paper whose width + height is odd it
    // is half a pixel off, and a turn right then left moves the layer by one
    // pixel (37 x 20: down by one). Recorded streams replay turns with this
    // placement, so it is kept.
    const int64_t cx = W / 2, cy = H / 2;
    // Corrects for a paper that is not square: 100 x 60 gives cx 50 and cy 30, moving A by -20 and
    // B by +20.
    A += cy - cx;
    B += cx - cy;
    int64_t padX = 0, padY = 0;
    // A negative overhang means the turned image starts inside the paper; the image is padded by
    // that much, and the offset becomes 0.
    if (A < 0) padX = -A, A = 0;
    if (B < 0) padY = -B, B = 0;
    // The old height becomes the width and the old width the height. The sides are at least the
    // paper, the turned image and image plus padding, then grown so that the paper fits after the
    // offset: W 100, ih 80 and A 30 give 130.
    int64_t NW = std::max({W, ih, ih + padX});
    int64_t NH = std::max({H, iw, iw + padY});
    if (W - (NW - A) > 0) NW += W - (NW - A);
    if (H - (NH - B) > 0) NH += H - (NH - B);
    auto nl = blankLike(ld, NW, NH);
    if (!nl) return nullptr;
    // rot90 writes the turned image at (padX, padY) in the new layer.
    if (!ld.imageTC->rot90(TPoint{int32_t(padX), int32_t(padY)}, nl->imageTC, right)) return nullptr;
    nl->copyAttr(ld);
    nl->viewPos = TPoint{int32_t(A), int32_t(B)};
    if (!finishLayer(*nl, paperSize)) return nullptr;
    return nl;
}

std::unique_ptr<CLayerData> makeRotatedLayer(const sSize& paperSize, CLayerData& ld, float deg)
{
    // Unweighted sampling: colour is averaged without regard to alpha.
    return rotateLayer<false>(paperSize, ld, deg);
}

std::unique_ptr<CLayerData> makeRotatedLayer2(const sSize& paperSize, CLayerData& ld, float deg)
{
    // Alpha-weighted sampling: transparent neighbours lend no colour.
    return rotateLayer<true>(paperSize, ld, deg);
}

// ---- zoom ----

std::unique_ptr<CLayerData> makeZoomedLayer(const sSize& paperSize, CLayerData& ld, int32_t w, int32_t h)
{
    return zoomLayer<false>(paperSize, ld, w, h);
}

std::unique_ptr<CLayerData> makeZoomedLayer2(const sSize& paperSize, CLayerData& ld, int32_t w, int32_t h)
{
    return zoomLayer<true>(paperSize, ld, w, h);
}

bool zoomLayerImage(CBlockVMTC* src, CBlockVMTC* dst)
{
    if (!src || !dst || !src->isEnable() || !dst->isEnable()) return false;
    CScaleLayerImage sc(src, dst);
    // The whole source is scaled into the whole destination, so the destination's size sets the
    // zoom.
    const bool ok = sc.scale(exUtils::sizeToBox(src->imageSize), exUtils::sizeToBox(dst->imageSize));
    // Uniform blocks are released even when the scale failed.
    dst->shrinkMemory();
    return ok;
}

bool zoomLayerImage2(CBlockVMTC* src, CBlockVMTC* dst)
{
    if (!src || !dst || !src->isEnable() || !dst->isEnable()) return false;
    CScaleLayerImage sc(src, dst);
    const bool ok = sc.scale2(exUtils::sizeToBox(src->imageSize), exUtils::sizeToBox(dst->imageSize));
    dst->shrinkMemory();
    return ok;
}

// ---- selections ----

bool cutLayerBySelection(CLayerData& ld, const CMaskData& md, int32_t formula)
{
    // Only formulas 0 and 1 are known; any other value fails with no change.
    if (!md.hasMask() || !hasImage(ld) || (formula != 0 && formula != 1)) return false;
    CBlockVMTC* img = ld.imageTC;
    const sSize isz = img->imageSize, msz = md.maskTC->imageSize;
    // Both rectangles in layer-image coordinates.
    const int64_t mx = int64_t(ld.viewPos.x) - md.viewPos.x, my = int64_t(ld.viewPos.y) - md.viewPos.y;
    const int64_t x0 = std::max<int64_t>(0, mx), y0 = std::max<int64_t>(0, my);
    const int64_t x1 = std::min<int64_t>(isz.x, mx + msz.x), y1 = std::min<int64_t>(isz.y, my + msz.y);
    // With no overlap the call fails, and the preview is not redrawn.
    if (x1 <= x0 || y1 <= y0) return false;
    for (int64_t y = y0; y < y1; ++y) {
        for (int64_t x = x0; x < x1; ++x) {
            const uint32_t m = md.maskTC->getColor(int32_t(x - mx), int32_t(y - my));
            if (m == 0) continue;
            const uint32_t a = img->getColor(int32_t(x), int32_t(y)) >> 24;
            if (a == 0) continue;
            uint32_t na;
            // Mask value m removes that share of the alpha, and m 255 clears it. With a 200 and m
            // 51, formula 1 gives 204 * 200 / 255 = 160, and formula 0 gives 204 * 200 * 255 /
            // (65025 - 10200) = 189. Below 255 the product m * a stays under 65025.
            if (m >= 255)
                na = 0;
            else if (formula == 0)
                na = a == 255 ? 255 - m : (255 - m) * a * 255 / (65025 - m * a);
            else
                na = (255 - m) * a / 255;
            // Only the alpha byte is written, and only when it changes.
            if (na != a) img->seekPixelNC(int32_t(x), int32_t(y))->A = uint8_t(na);
        }
    }
    ld.updatePreview();
    return true;
}

bool keepInsideSelection(CLayerData& ld, const CMaskData& md)
{
    if (!md.hasMask() || !hasImage(ld)) return false;
    CBlockVMTC* img = ld.imageTC;
    const sSize isz = img->imageSize;
    sRect b;
    // The mask's enabled-block rectangle, moved by the layer's viewPos and clipped to the image,
    // bounds the pixels that can keep alpha; without one, every pixel is cleared.
    bool any = md.getMaskEnbBlkRect(b);
    if (any) {
        exUtils::offsetRect(b, ld.viewPos.x, ld.viewPos.y);
        any = exUtils::clipRect(b, sRect{{{0, 0, isz.x, isz.y}}}) && !isEmpty(b);
    }
    if (!any) {
        img->setAlphaAll(0);
    } else {
        // The bands above, below, left and right of b are cleared whole, and empty bands are
        // skipped.
        const sRect outside[4] = {sRect{{{0, 0, isz.x, b.y0}}}, sRect{{{0, b.y1, isz.x, isz.y}}},
                                  sRect{{{0, b.y0, b.x0, b.y1}}}, sRect{{{b.x1, b.y0, isz.x, b.y1}}}};
        for (const sRect& o : outside)
            if (!isEmpty(o)) img->setAlpha(exUtils::rectToBox(o), 0);
        const int64_t mx = int64_t(ld.viewPos.x) - md.viewPos.x, my = int64_t(ld.viewPos.y) - md.viewPos.y;
        for (int32_t y = b.y0; y < b.y1; ++y) {
            for (int32_t x = b.x0; x < b.x1; ++x) {
                const uint32_t a = img->getColor(x, y) >> 24;
                if (a == 0) continue;
                // Inside b, each alpha is scaled by the mask value: a 200 under mask 128 gives
                // about 100.
                const uint32_t na = stdPaint::mul255(a, md.maskTC->getColor(int32_t(x - mx), int32_t(y - my)));
                if (na != a) img->seekPixelNC(x, y)->A = uint8_t(na);
            }
        }
    }
    ld.updatePreview();
    return true;
}

std::unique_ptr<CLayerData> makeSplitLayer(CLayerData& ld, const CMaskData& md)
{
    if (!md.hasMask() || !hasImage(ld)) return nullptr;
    auto nl = std::make_unique<CLayerData>(ld.index, ld.hasUndo());
    // The new layer starts as a full copy of ld and is then cut to the selection; ld keeps all its
    // pixels.
    if (!nl->createLayer(ld) || !keepInsideSelection(*nl, md)) return nullptr;
    nl->imageTC->shrinkMemory();
    return nl;
}

// ---- canvas size and crop ----

std::unique_ptr<CLayerMngr> makeResizeLayerEx(CLayerMngr& lm, TPoint ofs, const sSize& size, bool copyAll)
{
    if (!sizeOk(size.x, size.y)) return nullptr;
    exUtils::setWaitCursor();
    const Rect64 C = newPaperRect(ofs, size);
    // Each layer grows to hold both its old pixels and the new paper, so no pixels are cut.
    return buildStack(lm, size, [&](int32_t i) { return resizedLayer(lm, i, C, size, copyAll); });
}

bool resizeLayersInPlace(CLayerMngr& lm, TPoint ofs, const sSize& size, bool copyAll)
{
    if (!sizeOk(size.x, size.y)) return false;
    exUtils::setWaitCursor();
    const Rect64 C = newPaperRect(ofs, size);
    // Gives the same layers as makeResizeLayerEx, but they replace lm's layers one at a time.
    return replaceEachLayer(lm, size, [&](int32_t i) { return resizedLayer(lm, i, C, size, copyAll); });
}

std::unique_ptr<CLayerMngr> makeResizeLayer(CLayerMngr& lm, TPoint org, const sSize& size, bool copyAll)
{
    if (!sizeOk(size.x, size.y)) return nullptr;
    exUtils::setWaitCursor();
    auto nm = newStack(lm, size);
    for (int32_t i = 0; i < lm.getLayerCount(); ++i) {
        CLayerData* ld = lm.getLayer(i);
        if (!ld || !hasImage(*ld)) return nullptr;
        auto nl = blankLike(*ld, size.x, size.y);
        if (!nl) return nullptr;
        stackAttrs(*nl, *ld, copyAll);
        // org is the new paper's corner in old paper coordinates (the opposite sign of ofs above).
        // Each layer becomes exactly the paper size with viewPos 0, so any pixels outside the
        // paper are cut.
        const TPoint at{sat32(-int64_t(org.x) - ld->viewPos.x), sat32(-int64_t(org.y) - ld->viewPos.y)};
        nl->imageTC->copyArea(ld->imageTC, at, exUtils::sizeToBox(ld->imageTC->imageSize));
        nl->viewPos = TPoint{0, 0};
        if (!finishLayer(*nl, size, &lm.prevSize)) return nullptr;
        if (!place(*nm, i, std::move(nl))) return nullptr;
    }
    nm->setCurIndex(lm.curIndex);
    return nm;
}

// ---- resolution ----

std::unique_ptr<CLayerMngr> makeZoomLayersOld(CLayerMngr& lm, const sSize& size, bool copyAll)
{
    return zoomLayers(lm, size, copyAll, ZoomMethod::Old);
}

std::unique_ptr<CLayerMngr> makeZoomLayersHQ(CLayerMngr& lm, const sSize& size, bool copyAll)
{
    return zoomLayers(lm, size, copyAll, ZoomMethod::HQ);
}

std::unique_ptr<CLayerMngr> makeZoomLayersHQ2(CLayerMngr& lm, const sSize& size, bool copyAll)
{
    return zoomLayers(lm, size, copyAll, ZoomMethod::HQ2);
}

bool zoomLayersInPlace(CLayerMngr& lm, const sSize& size, bool copyAll, int32_t kind)
{
    if (!sizeOk(size.x, size.y) || kind < 0 || kind > 2) return false;
    // Kind 0, 1 and 2 pick Old, HQ and HQ2; other values fail before any layer changes.
    const ZoomMethod method = kind == 0 ? ZoomMethod::Old : kind == 1 ? ZoomMethod::HQ : ZoomMethod::HQ2;
    exUtils::setWaitCursor();
    return replaceEachLayer(lm, size, [&](int32_t i) { return zoomedLayer(lm, i, size, copyAll, method); });
}

// ---- masked write-back ----

void putAlphaRGBSetAlpha(psBGRA p, uint32_t c, uint32_t w)
{
    stdPaint::putAlphaRGB(p, c, w);
    // Alpha is set to the weight times the source alpha instead of being blended with the old
    // alpha.
    p->A = stdPaint::mul255(w, c >> 24);
}

bool bltLayerToLayerMasked(CLayerData& ld, const TMTC& src, TPoint dpos, fptrPixelPut4core fnPut,
                           const CMaskData& md, sBox box)
{
    if (!hasImage(ld) || !src.isEnable() || !fnPut) return false;
    CBlockVMTC* img = ld.imageTC;
    if (!channel::clipBltArea(img->imageSize, src.m_size, dpos, box)) return false;
    for (int32_t j = 0; j < box.h; ++j) {
        const int32_t ly = dpos.y + j;
        for (int32_t i = 0; i < box.w; ++i) {
            const int32_t lx = dpos.x + i;
            // The mask is read at the pixel's paper position (layer x minus viewPos); mask 0 or
            // below leaves the pixel alone, and other values weigh the put.
            const int32_t m = md.getMaskValue(sat32(int64_t(lx) - ld.viewPos.x), sat32(int64_t(ly) - ld.viewPos.y));
            if (m <= 0) continue;
            fnPut(img->seekPixelNC(lx, ly), src.getColor(box.x + i, box.y + j), uint32_t(m));
        }
    }
    return true;
}

bool bltLayerToLayer(CLayerData& ld, const TMTC& src, TPoint dpos, const CMaskData& md, const sBox& box)
{
    return bltLayerToLayerMasked(ld, src, dpos, stdPaint::putAlphaRGB, md, box);
}

bool bltLayerToLayerAlpha(CLayerData& ld, const TMTC& src, TPoint dpos, const CMaskData& md, const sBox& box)
{
    // Each pixel written this way also has its alpha set from the mask and the source alpha.
    return bltLayerToLayerMasked(ld, src, dpos, putAlphaRGBSetAlpha, md, box);
}

}  // namespace layer2
