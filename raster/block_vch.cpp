/*
 * Implements the mask image: 8-bit values in 64 x 64 blocks, where an uncommitted block stands for
 * one value kept in the low byte of its bgCol. Every write is split into pieces that lie inside
 * one block, using filterArea, effectArea, effectAreaFrom or effectAreaTo. Each piece is then
 * written in one of three ways: into the block's view, into its bgCol when it covers the block
 * whole, or into a block committed first. Reads go through peekBlock or blockAt and never commit.
 * The row table in ytblArray is built before any block and freed after all of them, because every
 * view reads through it.
 */
#include "raster/block_vch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "raster/block_vmtc.h"
#include "raster/bmp_file.h"
#include "raster/color_h.h"
#include "raster/ex_utils.h"
#include "raster/std_paint.h"

namespace {

// Block geometry: 64 = 1 << kShift, kMask keeps the offset inside a block, and kBytes matches
// blockPool::kBlockBytes (4096).
constexpr int32_t kUnit = 64;
constexpr int32_t kMask = 63;
constexpr int32_t kShift = 6;
constexpr int32_t kBytes = kUnit * kUnit;

// Where a write goes when its block could not be committed: dropped.
thread_local uint8_t g_scratch;

// The value an uncommitted block stands for: the low byte of its bgCol.
inline uint8_t valueOf(const SBlockPack* p) { return uint8_t(p->bgCol.all & 255); }

// Moves a piece that lies inside one block to block-local coordinates and keeps its size; x = 130
// gives 130 & 63 = 2.
inline sBox localBox(const sBox& piece) { return sBox{{{piece.x & kMask, piece.y & kMask, piece.w, piece.h}}}; }

// Row-major inside the block with a stride of 64: pixel (130, 5) is byte 5 * 64 + 2 = 322 of its
// block.
inline uint8_t* byteAt(const SBlockPack* p, int32_t x, int32_t y) { return p->vAddr + (y & kMask) * kUnit + (x & kMask); }

// The fnPut of a plain copy: the destination byte becomes the source value.
void storeByte(uint8_t* d, uint32_t v) { *d = uint8_t(v); }

// Grows r to hold the given half-open square; the first call overwrites r, so r's incoming
// contents are ignored while any is false.
void unite(sRect& r, bool& any, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!any) {
        r.x0 = x0, r.y0 = y0, r.x1 = x1, r.y1 = y1;
        any = true;
        return;
    }
    r.x0 = std::min(r.x0, x0);
    r.y0 = std::min(r.y0, y0);
    r.x1 = std::max(r.x1, x1);
    r.y1 = std::max(r.y1, y1);
}

inline uint8_t max3(uint8_t a, uint8_t b, uint8_t c) { return std::max(a, std::max(b, c)); }
inline uint8_t min3(uint8_t a, uint8_t b, uint8_t c) { return std::min(a, std::min(b, c)); }

}  // namespace

// ---- construction ----

CBlockVCH::CBlockVCH(int32_t w, int32_t h) { construct(w, h); }

CBlockVCH::CBlockVCH(CBlockVCH* src)
{
    // A null src gives a 0 x 0 mask, which construct leaves disabled, so the copy is skipped.
    construct(src ? src->imageSize.x : 0, src ? src->imageSize.y : 0);
    if (src && src->isEnable() && isEnable()) simpleCopy(src);
}

CBlockVCH::~CBlockVCH()
{
    // Blocks, and with them their views, are freed before the row table they read through.
    freeBlocks();
    dynArray::freeDynArray(ytblArray);
}

void CBlockVCH::initMembers()
{
    unitSize = {kUnit, kUnit};
    BLOCK_UNIT = kUnit;
    BLOCK_UNIT_MASK = kMask;
    BLOCK_SHIFT = kShift;
}

void CBlockVCH::construct(int32_t w, int32_t h)
{
    // initAlpha is set before buildBlocks runs, because initBlock copies it into each block's
    // bgCol.
    Create(w, h, 1);
    initAlpha = 0;
    if (dynArray::allocDynArray(ytblArray, sizeof(int32_t), kUnit)) {
        int32_t* t = dynArray::items<int32_t>(ytblArray);
        // Offset of row i inside a block buffer; for example, row 3 starts at byte 192.
        for (int32_t i = 0; i < kUnit; ++i) t[i] = i * kUnit;
        // Sides were tested one by one, so the area is never formed as a
        // product that could wrap.
        if (imageSize.x > 0 && imageSize.y > 0) enable = buildBlocks();
    }
}

void CBlockVCH::freeBlockView(SBlockPack* pack)
{
    // Clearing obj keeps viewOf from returning a deleted view.
    delete viewOf(pack);
    pack->obj = nullptr;
}

bool CBlockVCH::initBlock(SBlockPack* pack)
{
    pack->bgCol.all = initAlpha;
    return true;
}

bool CBlockVCH::commitBlock(SBlockPack* pack)
{
    if (pack->commit) return true;
    // adopting() is asked before the commit. Only when it answers false is the new buffer filled
    // with the block's old value, because a pooled buffer holds whatever its last user left.
    const bool written = adopting();
    // The view lives while the block holds a buffer: uniform blocks cost
    // only their record.
    if (!commitWithView<TVChannel>(pack, dynArray::items<int32_t>(ytblArray))) return false;
    if (!written) std::memset(pack->vAddr, valueOf(pack), kBytes);
    return true;
}

bool CBlockVCH::decommitBlock(SBlockPack* pack)
{
    // An uncommitted block has no view, so only a committed one frees it before the base releases
    // the buffer.
    if (pack->commit) freeBlockView(pack);
    return CBlockImage::decommitBlock(pack);
}

SBlockPack* CBlockVCH::seekBlock(int32_t x, int32_t y, bool need)
{
    // The unsigned shift turns a negative coordinate into a very large column instead of -1. For
    // example, x = -1 becomes 0xFFFFFFFF >> 6 = 67108863.
    return seekBlockBP(int32_t(uint32_t(x) >> kShift), int32_t(uint32_t(y) >> kShift), need);
}

uint8_t* CBlockVCH::seekBlockPixel(int32_t x, int32_t y, bool need)
{
    // Without need, the block is only looked up, so a read through the returned pointer never
    // commits.
    const SBlockPack* p = need ? seekBlock(x, y, true) : peekBlock(x, y);
    if (p && p->commit) return byteAt(p, x, y);
    // The scratch byte is per thread, so concurrent callers do not share it. A write through it is
    // lost, while a read sees the block's value, or initAlpha when there is no block.
    g_scratch = p ? valueOf(p) : uint8_t(initAlpha);
    return &g_scratch;
}

// ---- pixels ----

uint32_t CBlockVCH::getColor(int32_t x, int32_t y) const
{
    const SBlockPack* p = peekBlock(x, y);
    if (!p) return 0;
    return p->commit ? *byteAt(p, x, y) : valueOf(p);
}

uint32_t CBlockVCH::PixelGet(int32_t x, int32_t y) const
{
    // Clamping into 0..size-1 repeats the edge pixel. std::max keeps the upper bound at 0 for an
    // empty side, so clamp never gets hi < lo.
    return getColor(std::clamp(x, 0, std::max(imageSize.x - 1, 0)), std::clamp(y, 0, std::max(imageSize.y - 1, 0)));
}

uint32_t CBlockVCH::pixelGet2(int32_t x, int32_t y) const
{
    if (!exUtils::pointInSize(x, y, imageSize.x, imageSize.y)) return 0;
    return getColor(x, y);
}

void CBlockVCH::setPixel(int32_t x, int32_t y, uint32_t col)
{
    blockImage::CommitWarningScope scope;
    *seekBlockPixel(x, y, true) = uint8_t(col);
}

uint8_t* CBlockVCH::seekPixelNC(int32_t x, int32_t y)
{
    blockImage::CommitWarningScope scope;
    return seekBlockPixel(x, y, true);
}

uint8_t* CBlockVCH::seekPixel(int32_t x, int32_t y)
{
    return seekPixelNC(std::clamp(x, 0, std::max(imageSize.x - 1, 0)),
                       std::clamp(y, 0, std::max(imageSize.y - 1, 0)));
}

// ---- rows ----

int32_t CBlockVCH::copyLine(int32_t x, int32_t y, const uint8_t* src, int32_t len)
{
    if (y < 0 || y >= imageSize.y || x < 0 || x >= imageSize.x || len <= 0 || !src || !isEnable()) return 0;
    blockImage::CommitWarningScope scope;
    len = std::min(len, imageSize.x - x);
    int32_t written = 0;
    for (int32_t px = x, end = x + len; px < end;) {
        // Bytes left in this block's row: with px = 100 and end = 300, the block ends at ((100 >>
        // 6) + 1) << 6 = 128, so n = 28.
        const int32_t n = std::min(((px >> kShift) + 1) << kShift, end) - px;
        SBlockPack* p = seekBlock(px, y, true);
        // A block that cannot be committed skips its run, so the result can be less than len.
        if (p && p->commit) {
            std::memcpy(byteAt(p, px, y), src + (px - x), size_t(n));
            written += n;
        }
        px += n;
    }
    return written;
}

int32_t CBlockVCH::getLine(int32_t x, int32_t y, uint8_t* dst, int32_t len) const
{
    if (y < 0 || y >= imageSize.y || x < 0 || x >= imageSize.x || len <= 0 || !dst || !isEnable()) return 0;
    len = std::min(len, imageSize.x - x);
    // Reading never commits: a uniform block gives its value.
    for (int32_t px = x, end = x + len; px < end;) {
        const int32_t n = std::min(((px >> kShift) + 1) << kShift, end) - px;
        const SBlockPack* p = blockAt(px, y);
        // No null test: the earlier range checks keep (px, y) inside the image, where every block
        // has a record.
        if (p->commit)
            std::memcpy(dst + (px - x), byteAt(p, px, y), size_t(n));
        else
            std::memset(dst + (px - x), valueOf(p), size_t(n));
        px += n;
    }
    return len;
}

// ---- copies with flat channels ----

bool CBlockVCH::copy(const TChannel* src, TPoint dpos, sBox box)
{
    if (!src || !src->isEnable()) return false;
    return effectAreaFrom(*src, dpos, box, [&](const TPoint& dp, const sBox& sp) {
        // Found without committing; commitForWrite then commits only when the block has no buffer,
        // and otherwise drops the piece when committing fails.
        SBlockPack* d = seekBlockBP(dp.x >> kShift, dp.y >> kShift, false);
        if (!commitForWrite(d)) return;
        src->BltPart(viewOf(d), TPoint{dp.x & kMask, dp.y & kMask}, sp);
    });
}

bool CBlockVCH::copy(const TChannel* src, int32_t dx, int32_t dy)
{
    if (!src) return false;
    return copy(src, TPoint{dx, dy}, exUtils::sizeToBox(src->m_size));
}

bool CBlockVCH::copyTo(TChannel* dst, TPoint dpos, sBox box, bool fast) const
{
    if (!dst || !dst->isEnable()) return false;
    // The walk does not write this image.
    auto* self = const_cast<CBlockVCH*>(this);
    return self->effectAreaTo(*dst, dpos, box, [&](const TPoint& dp, const sBox& sp) {
        // sp is in this mask's coordinates, dp in dst's.
        const SBlockPack* s = blockAt(sp.x, sp.y);
        // A committed block is blitted from its view; an uncommitted one becomes a fill of its
        // value. In fast mode, blocks of value 0 are skipped.
        if (s->commit) {
            viewOf(s)->BltPart(dst, dp, localBox(sp));
        } else if (!fast || valueOf(s) != 0) {
            dst->fillBox(dp.x, dp.y, sp.w, sp.h, valueOf(s));
        }
    });
}

bool CBlockVCH::copyTo(TChannel* dst, int32_t dx, int32_t dy, bool fast) const
{
    return copyTo(dst, TPoint{dx, dy}, exUtils::sizeToBox(imageSize), fast);
}

// ---- copies between masks ----

bool CBlockVCH::copyArea(CBlockVCH* src, TPoint dpos, sBox box, fptrMixPixel1 fnPut)
{
    if (!src || !fnPut) return false;
    // Pieces of one mask may overlap their own source: read from a copy.
    std::unique_ptr<CBlockVCH> copyOfSelf;
    // The copy is made before any write, so every piece reads the mask as it was when the call
    // began.
    if (src == this) {
        copyOfSelf = std::make_unique<CBlockVCH>(this);
        if (!copyOfSelf->isEnable()) return false;
        src = copyOfSelf.get();
    }
    return effectArea(src, dpos, box, [&](const TPoint& dp, const sBox& sp) {
        const SBlockPack* s = src->blockAt(sp.x, sp.y);
        // An uncommitted source needs no destination block when blankStays handles the piece, with
        // fnPut applied to the blank value.
        if (!s->commit &&
            blankStays(sBox{{{dp.x, dp.y, sp.w, sp.h}}}, false, [&](sBGRA& v) { fnPut(&v.B, valueOf(s)); }))
            return;
        SBlockPack* d = seekBlockBP(dp.x >> kShift, dp.y >> kShift, false);
        sBox dl{{{dp.x & kMask, dp.y & kMask, sp.w, sp.h}}};
        // Four cases. A committed source blits its view. A uniform source fills a committed
        // destination through fnPut. It mixes into bgCol when the piece covers an uncommitted
        // destination whole. Otherwise the destination is committed, filled with its old value,
        // and then the fill is mixed in.
        if (s->commit) {
            if (!commitForWrite(d)) return;
            viewOf(d)->bltEx(src->viewOf(s), dl._pos, localBox(sp), fnPut);
        } else if (d->commit) {
            viewOf(d)->fillEx(dl, valueOf(s), fnPut);
        } else if (isWholeBlock(d, sBox{{{dp.x, dp.y, sp.w, sp.h}}})) {
            fnPut(&d->bgCol.B, valueOf(s));  // the value is the low byte
        } else {
            if (!commitForWrite(d)) return;
            viewOf(d)->fillEx(dl, valueOf(s), fnPut);
        }
    });
}

bool CBlockVCH::copyArea(CBlockVCH* src, TPoint dpos, sBox box) { return copyArea(src, dpos, box, storeByte); }

bool CBlockVCH::copyArea(CBlockVCH* src, int32_t dx, int32_t dy)
{
    if (!src) return false;
    return copyArea(src, TPoint{dx, dy}, exUtils::sizeToBox(src->imageSize), storeByte);
}

// ---- fills and XOR ----

template <class OnValue, class OnView>
bool CBlockVCH::writePieces(const sBox& box, OnValue onValue, OnView onView)
{
    // Asked once for the whole box; every piece gets the same answer.
    const bool whole = coversImage(box);
    const bool r = filterArea(box, [&](const sBox& piece) {
        if (blankStays(piece, whole, onValue)) return;
        SBlockPack* p = seekBlockBP(piece.x >> kShift, piece.y >> kShift, false);
        // An uncommitted block covered whole only changes its value, with no buffer allocated.
        if (!p->commit && isWholeBlock(p, piece)) {
            onValue(p->bgCol);
            return;
        }
        if (!commitForWrite(p)) return;
        sBox local = localBox(piece);
        onView(*viewOf(p), local);
    });
    // Runs only when the walk succeeded and the box covers the image, so blankPack's value follows
    // the fill or XOR too.
    if (r && whole) onValue(blankPack.bgCol);  // the missing rows
    return r;
}

bool CBlockVCH::fillArea(sBox box, uint32_t color)
{
    return writePieces(
        box, [&](sBGRA& v) { v.all = color; }, [&](TVChannel& view, sBox& local) { view.fillBox(local, color); });
}

bool CBlockVCH::fillArea(sRect& r, uint32_t color)
{
    if (!isEnable() || !clipping(r)) return false;
    return fillArea(exUtils::rectToBox(r), color);
}

bool CBlockVCH::fillOutside(const sRect& r, uint32_t val)
{
    if (!isEnable()) return false;
    const int32_t w = imageSize.x, h = imageSize.y;
    // Bands are formed in 64 bits: a hostile rectangle must not wrap a width.
    auto band = [&](int64_t x, int64_t y, int64_t bw, int64_t bh) {
        if (bw <= 0 || bh <= 0) return false;
        // Each band is clipped to the image in 64 bits, and empty or outside bands are skipped.
        const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
        const int64_t x1 = std::min<int64_t>(x + bw, w), y1 = std::min<int64_t>(y + bh, h);
        if (x1 <= x0 || y1 <= y0) return false;
        return fillArea(sBox{{{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)}}}, val);
    };
    bool any = false;
    // Top, bottom, left and right bands. The side bands span the full height, so corners are
    // filled twice. With an image of 100 x 80 and r = {10, 20, 50, 60}, the bands are
    // (0,0,100,20), (0,60,100,20), (0,0,10,80) and (50,0,50,80).
    any |= band(0, 0, w, r.y0);
    any |= band(0, r.y1, w, int64_t(h) - r.y1);
    any |= band(0, 0, r.x0, h);
    any |= band(r.x1, 0, int64_t(w) - r.x1, h);
    return any;
}

bool CBlockVCH::fillOutside(const sBox& box, uint32_t val)
{
    sRect r{};
    r.x0 = box.x;
    r.y0 = box.y;
    // The far edges are clamped into int32 so that x + w cannot wrap before fillOutside sees it.
    r.x1 = int32_t(std::clamp<int64_t>(int64_t(box.x) + box.w, INT32_MIN, INT32_MAX));
    r.y1 = int32_t(std::clamp<int64_t>(int64_t(box.y) + box.h, INT32_MIN, INT32_MAX));
    return fillOutside(r, val);
}

bool CBlockVCH::effectXor(sBox box, uint32_t mask)
{
    return writePieces(
        box, [&](sBGRA& v) { v.all ^= mask; }, [&](TVChannel& view, sBox& local) { view.effectXor(local, mask); });
}

void CBlockVCH::FilterXor(uint32_t mask) { effectXor(exUtils::sizeToBox(imageSize), mask); }

// ---- memory ----

int32_t CBlockVCH::shrinkMemory()
{
    if (!isEnable()) return 0;
    int32_t released = 0;
    for (int32_t r = 0; r < repSize.y; ++r) {
        SBlockPack* row = rowOf(r);
        // A null row has no blocks to release.
        for (int32_t c = 0; row && c < repSize.x; ++c) {
            SBlockPack* p = row + c;
            if (!p->commit) continue;
            // All bytes equal the first exactly when the buffer equals itself shifted by one.
            if (std::memcmp(p->vAddr, p->vAddr + 1, kBytes - 1) != 0) continue;
            // The value is taken before decommitBlock, so the released block still reads as the
            // same byte everywhere.
            p->bgCol.all = p->vAddr[0];
            decommitBlock(p);
            ++released;
        }
    }
    releaseBlankRows();
    return released;
}

// ---- content bounds ----

bool CBlockVCH::findBlockRect(sRect& r) const
{
    bool any = false;
    // Blocks of value 0 add nothing; whole 64 x 64 squares are united, even at the clipped right
    // and bottom edges.
    forEachBlock(valueOf(&blankPack) != 0, [&](const SBlockPack* p, int32_t c, int32_t row) {
        if (p->commit || valueOf(p) != 0) unite(r, any, c * kUnit, row * kUnit, c * kUnit + kUnit, row * kUnit + kUnit);
    });
    return any;
}

bool CBlockVCH::findRect(sRect& r) const
{
    // Block by block, reading uniform blocks as their value: the bounds are
    // those of the column and row scans, without committing or allocating.
    if (!isEnable()) return false;
    bool any = false;
    forEachBlock(valueOf(&blankPack) != 0, [&](const SBlockPack* p, int32_t col, int32_t row) {
        // blockBox gives the block's image rectangle, so the scans below stop at b.w and b.h on
        // edge blocks.
        const sBox b = blockBox(col, row);
        if (!p->commit) {
            if (valueOf(p) != 0) unite(r, any, b.x, b.y, b.x + b.w, b.y + b.h);
            return;
        }
        // x0 starts at b.w and x1 at -1 so that the first non-empty row sets both; y0 = -1 means
        // no row found yet.
        int32_t x0 = b.w, y0 = -1, x1 = -1, y1 = -1;
        for (int32_t y = 0; y < b.h; ++y) {
            const uint8_t* row = p->vAddr + y * kUnit;
            int32_t first = 0;
            while (first < b.w && row[first] == 0) ++first;
            if (first == b.w) continue;
            // This backward scan always stops: the forward scan found a non-zero byte at first.
            int32_t last = b.w - 1;
            while (row[last] == 0) --last;
            if (y0 < 0) y0 = y;
            y1 = y;
            x0 = std::min(x0, first);
            x1 = std::max(x1, last);
        }
        // Converted to image coordinates with the right and bottom edges excluded. Non-zero bytes
        // at columns 3..10 and rows 0..4 give (b.x + 3, b.y, b.x + 11, b.y + 5).
        if (y0 >= 0) unite(r, any, b.x + x0, b.y + y0, b.x + x1 + 1, b.y + y1 + 1);
    });
    return any;
}

// ---- growing and shrinking ----

bool CBlockVCH::filterRect(const CBlockVCH* src, int32_t grow, sRect& r) const
{
    if (!src || !isEnable() || !src->isEnable() || !src->findBlockRect(r)) return false;
    // With grow = 1, the pixels just outside the content blocks are processed too, so a 3 x 3
    // maximum can reach them.
    r.x0 -= grow;
    r.y0 -= grow;
    r.x1 += grow;
    r.y1 += grow;
    return clipping(r);
}

void CBlockVCH::readRowClamped(const CBlockVCH* src, int32_t y, int32_t x0, int32_t n, uint8_t* dst)
{
    const int32_t W = src->imageSize.x;
    const int32_t yc = std::clamp(y, 0, src->imageSize.y - 1);
    // The caller's buffer holds n + 2 bytes: one guard pixel on each side for the 3-pixel window.
    const int32_t lo = x0 - 1, hi = x0 + n;  // both included
    const int32_t a = std::max(lo, 0), b = std::min(hi, W - 1);
    if (a > b) {
        // The whole span lies left or right of the image, so every byte repeats the nearest edge
        // pixel.
        std::memset(dst, int(src->getColor(lo >= W ? W - 1 : 0, yc)), size_t(n + 2));
        return;
    }
    // Only the part inside the image is read; the two memsets then repeat its first and last bytes
    // outward. With W = 100, x0 = 98 and n = 4: bytes 97..99 are read and three copies of pixel 99
    // follow.
    src->getLine(a, yc, dst + (a - lo), b - a + 1);
    std::memset(dst, dst[a - lo], size_t(a - lo));
    std::memset(dst + (b - lo) + 1, dst[b - lo], size_t(hi - b));
}

bool CBlockVCH::filter3x3Fast(const CBlockVCH* src, const sRect& r, bool grow)
{
    const int32_t w = r.x1 - r.x0;
    // Three rows of horizontal extremes, the raw source row and the output.
    std::unique_ptr<uint8_t[]> mem(new (std::nothrow) uint8_t[size_t(w) * 4 + 2]);
    // w * 4 + 2 bytes: three rows of w bytes, then w + 2 bytes for the raw row, which needs its
    // two guard bytes.
    if (!mem) return false;
    uint8_t* rows[3] = {mem.get(), mem.get() + w, mem.get() + 2 * w};
    uint8_t* out = mem.get() + 3 * w;
    // The raw row shares the output's space: it is read before the output is formed.
    uint8_t* line = out;
    auto horizontal = [&](int32_t y, uint8_t* dst) {
        readRowClamped(src, y, r.x0, w, line);
        // dst[i] is the extreme of source columns x0 + i - 1 .. x0 + i + 1.
        if (grow)
            for (int32_t i = 0; i < w; ++i) dst[i] = max3(line[i], line[i + 1], line[i + 2]);
        else
            for (int32_t i = 0; i < w; ++i) dst[i] = min3(line[i], line[i + 1], line[i + 2]);
    };
    blockImage::CommitWarningScope scope;
    // rows[0], rows[1] and rows[2] hold the horizontal extremes of rows y - 1, y and y + 1; each
    // later step rotates them and forms only the new bottom row.
    horizontal(r.y0 - 1, rows[0]);
    horizontal(r.y0, rows[1]);
    horizontal(r.y0 + 1, rows[2]);
    for (int32_t y = r.y0; y < r.y1; ++y) {
        if (y > r.y0) {
            // Rows y - 1 and y were formed before anything was written, so
            // src may be this mask.
            std::rotate(rows, rows + 1, rows + 3);
            horizontal(y + 1, rows[2]);
        }
        if (grow)
            for (int32_t i = 0; i < w; ++i) out[i] = max3(rows[0][i], rows[1][i], rows[2][i]);
        else
            for (int32_t i = 0; i < w; ++i) out[i] = min3(rows[0][i], rows[1][i], rows[2][i]);
        // Only r is written; copyLine drops the runs whose blocks cannot be committed.
        copyLine(r.x0, y, out, w);
    }
    return true;
}

bool CBlockVCH::makeInflateFast(CBlockVCH* src)
{
    sRect r{};
    // The rectangle is grown by one pixel; makeInflateFast_Old and makeDeflateFast use src's block
    // bounds as they are.
    return filterRect(src, 1, r) && filter3x3Fast(src, r, true);
}

bool CBlockVCH::makeInflateFast_Old(CBlockVCH* src)
{
    sRect r{};
    return filterRect(src, 0, r) && filter3x3Fast(src, r, true);
}

bool CBlockVCH::makeDeflateFast(CBlockVCH* src)
{
    sRect r{};
    return filterRect(src, 0, r) && filter3x3Fast(src, r, false);
}

bool CBlockVCH::filter3x3(CBlockVCH* src, bool grow)
{
    sRect r{};
    if (!filterRect(src, 0, r)) return false;
    // Pixel by pixel reads would see their own writes.
    std::unique_ptr<CBlockVCH> copyOfSelf;
    if (src == this) {
        copyOfSelf = std::make_unique<CBlockVCH>(this);
        if (!copyOfSelf->isEnable()) return false;
        src = copyOfSelf.get();
    }
    blockImage::CommitWarningScope scope;
    for (int32_t y = r.y0; y < r.y1; ++y) {
        for (int32_t x = r.x0; x < r.x1; ++x) {
            // The identity of each operation: 0 for the maximum, 255 for the minimum.
            uint32_t v = grow ? 0 : 255;
            for (int32_t j = -1; j <= 1; ++j)
                for (int32_t i = -1; i <= 1; ++i) {
                    // PixelGet clamps, so neighbours outside src repeat its edge, as
                    // readRowClamped does in the fast form.
                    const uint32_t s = src->PixelGet(x + i, y + j);
                    v = grow ? std::max(v, s) : std::min(v, s);
                }
            setPixel(x, y, v);
        }
    }
    return true;
}

bool CBlockVCH::makeInflate(CBlockVCH* src) { return filter3x3(src, true); }

bool CBlockVCH::makeDeflate(CBlockVCH* src) { return filter3x3(src, false); }

// ---- masks from a layer ----

template <class ValueOfPixel>
bool CBlockVCH::makeFromLayer(const CBlockVMTC* tc, ValueOfPixel valueOfPixel)
{
    if (!tc || !tc->isEnable()) return false;
    // Only the overlap of the two images is written.
    const sBox area{{{0, 0, std::min(tc->imageSize.x, imageSize.x), std::min(tc->imageSize.y, imageSize.y)}}};
    // Layer blocks are looked up with a shift of 5, that is 32 x 32 pixels, so a 64-pixel mask
    // piece can span several layer blocks. A piece at x = 64 with w = 64 spans layer columns 2 and
    // 3.
    constexpr int32_t kLayerShift = 5;
    // The layer is read without committing it. Where every layer block under
    // a piece is uniform with one result, the piece is a uniform write.
    return filterArea(area, [&](const sBox& piece) {
        bool uniform = true;
        uint32_t v = 0;
        const int32_t c0 = piece.x >> kLayerShift, c1 = (piece.x + piece.w - 1) >> kLayerShift;
        const int32_t r0 = piece.y >> kLayerShift, r1 = (piece.y + piece.h - 1) >> kLayerShift;
        for (int32_t br = r0; br <= r1 && uniform; ++br)
            for (int32_t bc = c0; bc <= c1 && uniform; ++bc) {
                const SBlockPack* lp = tc->peekBlockBP(bc, br);
                const uint32_t bv = valueOfPixel(lp->bgCol.all);
                // The first block sets v; each later block must be uncommitted and map to the same
                // v. One committed block ends the scan.
                uniform = !lp->commit && (bc == c0 && br == r0 ? (v = bv, true) : bv == v);
            }
        // The uniform cases follow the writePieces rule: a blank piece, a whole uncommitted block,
        // or a fill of the committed buffer.
        if (uniform && blankStays(piece, false, [&](sBGRA& b) { b.all = v; })) return;
        SBlockPack* p = seekBlockBP(piece.x >> kShift, piece.y >> kShift, false);
        if (uniform && !p->commit && isWholeBlock(p, piece)) {
            p->bgCol.all = v;
            return;
        }
        if (!commitForWrite(p)) return;
        if (uniform) {
            sBox local = localBox(piece);
            viewOf(p)->fillBox(local, v);
            return;
        }
        // A mixed piece is computed pixel by pixel from the layer's getColor.
        for (int32_t y = piece.y; y < piece.y + piece.h; ++y) {
            uint8_t* d = byteAt(p, piece.x, y);
            for (int32_t x = 0; x < piece.w; ++x) d[x] = uint8_t(valueOfPixel(tc->getColor(piece.x + x, y)));
        }
    });
}

bool CBlockVCH::makeFromValue(const CBlockVMTC* tc, bool inv)
{
    return makeFromLayer(tc, [inv](uint32_t c) {
        const uint32_t l = colorH::lumaOf(c);
        // c >> 24 is the pixel's alpha byte, so a transparent pixel gives 0 whatever its luma.
        return uint32_t(stdPaint::mul255(inv ? 255 - l : l, c >> 24));
    });
}

bool CBlockVCH::makeFromMask(const CBlockVMTC* tc)
{
    return makeFromLayer(tc, [](uint32_t c) { return c >> 24; });
}

// ---- previews ----

void CBlockVCH::makePreviewImg(TMTC* dst, const sBox& dstBox, const sBox& srcBox) const
{
    if (!dst || !dst->isEnable() || !isEnable() || dstBox.w <= 0 || dstBox.h <= 0 || srcBox.w <= 0 ||
        srcBox.h <= 0)
        return;
    // 16.16 scale per axis: the ratio of the extents. (The older form divided
    // the far edges, which distorts the preview of a mask with an offset.)
    const int64_t scaleX = (int64_t(dstBox.w) << 16) / srcBox.w;
    // A value of 0 would divide by zero in position; it comes out when the destination is much
    // smaller than the source.
    const int64_t scaleY = (int64_t(dstBox.h) << 16) / srcBox.h;
    if (scaleX <= 0 || scaleY <= 0) return;
    // Source position of destination index i in 16.16, i / scale. With dstBox.w = 100 and srcBox.w
    // = 200, scaleX is 32768, and i = 3 gives 393216, that is 6.0.
    auto position = [](int32_t i, int64_t scale) {
        return int64_t(std::nearbyint(double(i) * 65536.0 * 65536.0 / double(scale)));
    };
    // Product of two 16.16 values, kept in 16.16.
    auto mul16 = [](int64_t a, int64_t b) { return (a * b) >> 16; };
    const int32_t w = imageSize.x, h = imageSize.y;
    for (int32_t j = 0; j < dstBox.h; ++j) {
        const int32_t dy = dstBox.y + j;
        if (dy < 0 || dy >= dst->m_dwHeight) continue;
        const int64_t fy = position(j, scaleY);
        const int64_t sy = (fy >> 16) + srcBox.y;
        if (sy >= h) continue;
        // The fraction is the weight of the lower or right neighbour; the two weights of an axis
        // add to 65536.
        const int64_t w1y = fy & 0xFFFF, w0y = 65536 - w1y;
        psBGRA row = dst->seekBGRA(0, dy);
        for (int32_t i = 0; i < dstBox.w; ++i) {
            const int32_t dx = dstBox.x + i;
            if (dx < 0 || dx >= dst->m_dwWidth) continue;
            const int64_t fx = position(i, scaleX);
            const int64_t sx = (fx >> 16) + srcBox.x;
            if (sx >= w) continue;
            const int64_t w1x = fx & 0xFFFF, w0x = 65536 - w1x;
            const int32_t x0 = int32_t(sx), y0 = int32_t(sy);
            // At the last row or column, the neighbour is the pixel itself.
            const int32_t x1 = x0 + 1 < w ? x0 + 1 : x0, y1 = y0 + 1 < h ? y0 + 1 : y0;
            const int64_t p00 = pixelGet2(x0, y0), p10 = pixelGet2(x1, y0);
            const int64_t p01 = pixelGet2(x0, y1), p11 = pixelGet2(x1, y1);
            // The four weights add to 65536, so v is the weighted average in 0..255 once the final
            // shift removes the 16 fraction bits.
            const int64_t v = (mul16(mul16(w0x, w0y), p00 << 16) + mul16(mul16(w1x, w0y), p10 << 16) +
                               mul16(mul16(w0x, w1y), p01 << 16) + mul16(mul16(w1x, w1y), p11 << 16)) >>
                              16;
            const uint32_t g = uint32_t(std::clamp<int64_t>(v, 0, 255));
            // g goes into the three low bytes, with alpha 0xFF.
            row[dx].all = 0xFF000000u | g * 0x010101u;
        }
    }
}

void CBlockVCH::FilterSmallenPart(TMTC* dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                                  int32_t sy, int32_t simgW, int32_t simgH) const
{
    if (!dst || !dst->isEnable() || !isEnable() || simgW < 0 || simgH < 0) return;
    sBox b{{{dx, dy, dw, dh}}};
    if (!dst->clipping(b)) return;
    // The step is in 22.10 fixed point, the source width over the destination image's full width.
    // simgW = 400 into a 100-pixel-wide dst gives 4096, that is 4.0 source pixels per output
    // pixel.
    const int64_t stepX = (int64_t(simgW) << 10) / dst->m_dwWidth, stepY = (int64_t(simgH) << 10) / dst->m_dwHeight;
    const int32_t nX = simgW / dst->m_dwWidth, nY = simgH / dst->m_dwHeight;
    // A window of (nX + 1) x (nY + 1) samples from the pixel's origin. In the example above, nX =
    // 4, so 5 columns are summed. Samples outside the mask count as 0.
    const uint64_t count = uint64_t(nX + 1) * uint64_t(nY + 1);
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        psBGRA row = dst->seekBGRA(0, y);
        const int32_t oy = int32_t((stepY * y) >> 10) + sy;
        for (int32_t x = b.x; x < b.x + b.w; ++x) {
            const int32_t ox = int32_t((stepX * x) >> 10) + sx;
            uint64_t sum = 0;
            for (int32_t j = 0; j <= nY; ++j)
                for (int32_t i = 0; i <= nX; ++i) sum += pixelGet2(ox + i, oy + j);
            // 65793 is 0x010101: the average in the three colour bytes, with alpha 0.
            row[x].all = uint32_t(sum / count) * 65793u;
        }
    }
}

bool CBlockVCH::FilterSmallenHQ(CBlockVCH* dst) const
{
    if (!dst || !dst->isEnable() || !isEnable() || dst == this) return false;
    const int32_t dw = dst->imageSize.x, dh = dst->imageSize.y;
    // Output to source steps in 22.10, and a quarter of each step for the 4 x 4 samples. A width
    // of 1000 into 250 gives stepX = 4096 and subX = 1024, so the samples are source columns 4x ..
    // 4x + 3.
    const int64_t stepX = (int64_t(imageSize.x) << 10) / dw, stepY = (int64_t(imageSize.y) << 10) / dh;
    const int64_t subX = (int64_t(imageSize.x) << 10) / 4 / dw, subY = (int64_t(imageSize.y) << 10) / 4 / dh;
    blockImage::CommitWarningScope scope;
    for (int32_t y = 0; y < dh; ++y) {
        for (int32_t x = 0; x < dw; ++x) {
            uint32_t sum = 0;
            for (int32_t j = 0; j < 4; ++j) {
                const int32_t py = int32_t((j * subY + stepY * y) >> 10);
                for (int32_t i = 0; i < 4; ++i) sum += pixelGet2(int32_t((i * subX + stepX * x) >> 10), py);
            }
            // Sixteen samples of at most 255 add to at most 4080; their average is written.
            dst->setPixel(x, y, sum / 16);
        }
    }
    // Every block was committed by setPixel; uniform ones are released again.
    dst->shrinkMemory();
    return true;
}

bool CBlockVCH::saveBmp(const std::string& path) const
{
    if (!isEnable()) return false;
    TChannel ch;
    if (!ch.Resize(imageSize.x, imageSize.y)) return false;
    // With fast off, blocks of value 0 are filled as well, so the dump does not depend on the
    // fresh channel's contents.
    copyTo(&ch, 0, 0, false);
    return bmpFile::save(ch, path, 96);
}
