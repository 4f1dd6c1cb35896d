/*
 * Grows or shrinks a selection mask by grey-level morphology: each output pixel takes the maximum
 * (expand) or minimum (shrink) of the mask over an octagon of width n. bounds vets the width and
 * finds the mask's occupied box, takeBox copies that box (grown by n when expanding) into a flat
 * buffer, morph computes the result and putResult writes it into a fresh channel. selectExt hands
 * that channel to the paper's replaceSelectMask with a callback that records the event.
 */
#include "document/select_ext.h"

#include <algorithm>
#include <new>
#include <vector>

#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "raster/block_vch.h"
#include "raster/channel.h"
#include "recording/event_mngr.h"

namespace DlgSelExt {

// With h = (n + 1) / 2, columns up to h off centre reach n rows each way and each column further
// out reaches one row less, cutting the corners. For n = 4, h = 2: offsets 0..2 reach 4, offset 3
// reaches 3, offset 4 reaches 2. For n = 1 every column reaches 1, a 3 x 3 square.
int32_t octagonReach(int32_t n, int32_t c)
{
    const int32_t h = (n + 1) / 2, a = c < 0 ? -c : c;
    return a <= h ? n : n + h - a;
}

namespace {

// out(x, y) = the maximum (or minimum) of t over the octagon of width n
// around (x, y), t counting 0 outside its w x h. One table of n + 1 column
// extremes per column (rows y - k .. y + k), then the octagon across them.
template <bool Grow>
bool morph(const std::vector<uint8_t>& t, int32_t w, int32_t h, int32_t n, std::vector<uint8_t>& out)
{
    constexpr bool grow = Grow;
    auto pick = [](uint8_t a, uint8_t b) { return Grow ? std::max(a, b) : std::min(a, b); };
    auto at = [&](int32_t x, int32_t y) -> uint8_t {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : t[size_t(y) * size_t(w) + size_t(x)];
    };
    std::vector<int32_t> reach(size_t(2 * n + 1));
    for (int32_t c = -n; c <= n; ++c) reach[size_t(c + n)] = octagonReach(n, c);
    std::vector<uint8_t> col;
    try {
        out.assign(size_t(w) * size_t(h), 0);
        // Column slots run from -n to w + n - 1, so x + c never indexes outside; the n slots on
        // each side are never written and stay 0, matching at's 0 outside the box.
        col.assign(size_t(w + 2 * n) * size_t(n + 1), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const uint8_t stop = grow ? 255 : 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* c = &col[size_t(x + n) * size_t(n + 1)];
            c[0] = at(x, y);
            // c[k] is the extreme of column x over rows y - k .. y + k, built from c[k - 1] by
            // adding the two rows k away; the table is rebuilt for every row.
            for (int32_t k = 1; k <= n; ++k) c[k] = pick(c[k - 1], pick(at(x, y - k), at(x, y + k)));
        }
        uint8_t* row = &out[size_t(y) * size_t(w)];
        for (int32_t x = 0; x < w; ++x) {
            // v starts at pick's identity, and the loop stops once v reaches stop, since no
            // further column can change it.
            uint8_t v = grow ? 0 : 255;
            for (int32_t c = -n; c <= n && v != stop; ++c)
                v = pick(v, col[size_t(x + c + n) * size_t(n + 1) + size_t(reach[size_t(c + n)])]);
            row[x] = v;
        }
    }
    return true;
}

// The mask's pixels over the box (bx, by, w, h); 0 outside its image.
bool takeBox(const CMaskData& mask, int32_t bx, int32_t by, int32_t w, int32_t h, std::vector<uint8_t>& t)
{
    const sSize is = mask.maskTC->imageSize;
    TChannel ch;
    // A zeroed scratch channel receives only the part of the mask image the box overlaps, so the
    // rest reads 0; for bx = -3 the image's column 0 lands at column 3.
    if (!ch.Resize(w, h)) return false;
    ch.PixelFill(0);
    const int32_t x0 = std::max(bx, 0), y0 = std::max(by, 0);
    const int32_t x1 = std::min(bx + w, is.x), y1 = std::min(by + h, is.y);
    if (x1 > x0 && y1 > y0 &&
        !mask.maskTC->copyTo(&ch, TPoint{x0 - bx, y0 - by}, sBox{.x = x0, .y = y0, .w = x1 - x0, .h = y1 - y0}, false))
        return false;
    try {
        t.resize(size_t(w) * size_t(h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t y = 0; y < h; ++y) std::copy_n(ch.seek(0, y), size_t(w), &t[size_t(y) * size_t(w)]);
    return true;
}

bool bounds(const CMaskData& mask, int32_t n, sRect& r)
{
    return n >= kWidthMin && n <= kWidthMax && mask.hasMask() && mask.maskTC->findRect(r) && r.x1 > r.x0 &&
           r.y1 > r.y0;
}

bool putResult(TChannel& dst, const std::vector<uint8_t>& out, int32_t px, int32_t py, int32_t w, int32_t h)
{
    // Nothing is clipped here: the w x h block must fit inside dst, which expandMask ensures by
    // sizing dst to at least the block and shifting it in.
    for (int32_t y = 0; y < h; ++y) std::copy_n(&out[size_t(y) * size_t(w)], size_t(w), dst.seek(px, py + y));
    return true;
}

}  // namespace

bool expandMask(TChannel& dst, const CMaskData& mask, int32_t n, uint16_t, TPoint& ofs)
{
    sRect r{};
    if (!bounds(mask, n, r)) return false;
    const sSize is = mask.maskTC->imageSize;
    const int64_t bx = int64_t(r.x0) - n, by = int64_t(r.y0) - n;
    const int64_t bw = int64_t(r.x1 - r.x0) + 2 * n, bh = int64_t(r.y1 - r.y0) + 2 * n;
    // The new image is the old one widened where the grown box is larger; an image 100 wide with
    // r.x0 = 1, r.x1 = 99 and n = 4 gives bx = -3, bw = 106, dw = 106, then px = 0 and ofs.x =
    // viewPos.x + 3.
    const int64_t dw = std::max<int64_t>(is.x, bw), dh = std::max<int64_t>(is.y, bh);
    if (dw > CMaskData::kMaxSide || dh > CMaskData::kMaxSide) return false;
    std::vector<uint8_t> t, out;
    if (!takeBox(mask, int32_t(bx), int32_t(by), int32_t(bw), int32_t(bh), t) ||
        !morph<true>(t, int32_t(bw), int32_t(bh), n, out))
        return false;
    if (!dst.Resize(int32_t(dw), int32_t(dh))) return false;
    dst.PixelFill(0);
    // The grown box moves into the image where it sticks out; the view
    // position follows it by the same amount, so the selection stays put.
    const int64_t px = bx < 0 ? 0 : bx + bw > dw ? dw - bw : bx;
    const int64_t py = by < 0 ? 0 : by + bh > dh ? dh - bh : by;
    ofs = TPoint{int32_t(mask.viewPos.x + (px - bx)), int32_t(mask.viewPos.y + (py - by))};
    return putResult(dst, out, int32_t(px), int32_t(py), int32_t(bw), int32_t(bh));
}

bool contractMask(TChannel& dst, const CMaskData& mask, int32_t n, uint16_t, TPoint& ofs)
{
    sRect r{};
    if (!bounds(mask, n, r)) return false;
    const sSize is = mask.maskTC->imageSize;
    const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0;
    std::vector<uint8_t> t, out;
    // Shrinking cannot reach past the occupied box, so no margin is taken; every pixel within n of
    // the box edge meets the 0 outside and comes out 0.
    if (!takeBox(mask, r.x0, r.y0, w, h, t) || !morph<false>(t, w, h, n, out)) return false;
    if (!dst.Resize(is.x, is.y)) return false;
    dst.PixelFill(0);
    ofs = mask.viewPos;
    return putResult(dst, out, r.x0, r.y0, w, h);
}

namespace {

bool selectExt(TPaper& paper, int32_t idx, int32_t midx, int32_t n, uint16_t resv, bool record, bool grow)
{
    if (!paper.maskMngr || !paper.getLayerData(idx)) return false;
    const int32_t m = midx < 0 ? paper.maskMngr->curIndex : midx;
    const CMaskData* md = paper.maskMngr->getMask(m);
    if (!md) return false;
    TChannel ch;
    TPoint ofs{};
    if (!(grow ? expandMask(ch, *md, n, resv, ofs) : contractMask(ch, *md, n, resv, ofs))) return false;
    // The width travels in the low word, the reserved word above it.
    const int32_t d0 = int32_t(uint32_t(n) & 0xFFFF) | int32_t(uint32_t(resv) << 16);
    return paper.replaceSelectMask(
        idx, m, &ch, sSize{ch.m_dwWidth, ch.m_dwHeight}, ofs,
        [&] { return paper.eventMngr->pushEventSelectCmdData2(idx, m, d0, 0, grow ? 25 : 26); }, record);
}

}  // namespace

bool selectExpand(TPaper& paper, int32_t idx, int32_t midx, int32_t n, uint16_t resv, bool record)
{
    return selectExt(paper, idx, midx, n, resv, record, true);
}

bool selectContract(TPaper& paper, int32_t idx, int32_t midx, int32_t n, uint16_t resv, bool record)
{
    return selectExt(paper, idx, midx, n, resv, record, false);
}

}  // namespace DlgSelExt
