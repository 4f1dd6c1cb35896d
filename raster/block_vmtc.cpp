/*
 * Keeps a layer image as a grid of 32 x 32 blocks, each either committed (its own buffer of 1024
 * pixel words plus a TVMTC view) or uniform (only a bgCol value in its record), with absent rows
 * read through blankPack's value. Each write is cut into per-block pieces, so a block takes memory
 * only when a piece covers part of it or it already holds pixels; reads and bounds queries take
 * uniform values as they stand. The rectangle tracer grows as blocks commit or gain a visible
 * uniform value, and after area operations setupTraceRect rebuilds it from row runs. shrinkMemory
 * turns equal-valued buffers back into records. CBlockReserve commits blocks ahead of an
 * all-or-nothing write and releases them again unless keep() is called; the vtc functions use it
 * when writing alpha from a byte rectangle.
 */
#include "raster/block_vmtc.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/color_h.h"
#include "raster/ex_utils.h"

namespace {

// A pixel's block column is x >> kShift and its place inside the block is x & kMask: x = 70 falls
// in block 2 at offset 6.
constexpr int32_t kUnit = CBlockVMTC::kBlockUnit;
constexpr int32_t kMask = 31;
constexpr int32_t kShift = 5;
constexpr int32_t kWords = kUnit * kUnit;

// Where a write goes when its block could not be committed: dropped.
thread_local sBGRA g_scratch;

// Reads a committed block's buffer as pixel words; vAddr must be set, so use this only when commit
// holds.
inline uint32_t* words(const SBlockPack* p) { return reinterpret_cast<uint32_t*>(p->vAddr); }

inline void fillWords(uint32_t* w, uint32_t v, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) w[i] = v;
}

// Moves a piece that lies within one block into that block's own coordinates, keeping its size:
// (70, 40, 10, 5) becomes (6, 8, 10, 5).
inline sBox localBox(const sBox& piece) { return sBox{{{piece.x & kMask, piece.y & kMask, piece.w, piece.h}}}; }

// Whether every pixel of piece (at most one block's square) in src is value.
bool pieceIsAll(const TMTC& src, const sBox& piece, uint32_t value)
{
    // Reads row by row through seekBGRA and stops at the first pixel that differs, so an early
    // mismatch costs little.
    for (int32_t y = 0; y < piece.h; ++y) {
        const sBGRA* s = src.seekBGRA(piece.x, piece.y + y);
        for (int32_t x = 0; x < piece.w; ++x)
            if (s[x].all != value) return false;
    }
    return true;
}

}  // namespace

// ---- construction ----

CBlockVMTC::CBlockVMTC(int32_t w, int32_t h) { construct(w, h); }

// A null src gives a 0 x 0 image. Pixels are copied only when src is enabled; otherwise the new
// image keeps its fresh blocks.
CBlockVMTC::CBlockVMTC(CBlockVMTC* src)
{
    construct(src ? src->imageSize.x : 0, src ? src->imageSize.y : 0);
    if (src && src->isEnable()) simpleCopy(src);
}

// The watch is told before the blocks are freed, so it can still copy pixels when it is called.
CBlockVMTC::~CBlockVMTC()
{
    if (releaseWatch) releaseWatch->released(this);
    freeBlocks();
    dynArray::freeDynArray(ytblArray);
}

// Four bytes per pixel. Entry i of the row table is i * 128, the byte offset of row i inside a
// block: row 3 starts at byte 384. The image is enabled only when both the table and the blocks
// were built.
void CBlockVMTC::construct(int32_t w, int32_t h)
{
    Create(w, h, 4);
    initColor.all = 0x00FFFFFFu;
    exUtils2::resetRectTracer(rectTrace, imageSize);
    if (dynArray::allocDynArray(ytblArray, sizeof(int32_t), kUnit)) {
        int32_t* t = dynArray::items<int32_t>(ytblArray);
        for (int32_t i = 0; i < kUnit; ++i) t[i] = i * kUnit * 4;
        enable = buildBlocks();
    }
}

// The watch is told before the base resize discards pixels. The tracer is reset to the new size
// and is not rebuilt from the blocks here.
bool CBlockVMTC::Resize(int32_t w, int32_t h)
{
    if (releaseWatch) releaseWatch->released(this);
    const bool ok = CBlockImage::Resize(w, h);
    exUtils2::resetRectTracer(rectTrace, imageSize);
    return ok;
}

// obj is cleared so that viewOf gives null for a block with no buffer.
void CBlockVMTC::freeBlockView(SBlockPack* pack)
{
    delete viewOf(pack);
    pack->obj = nullptr;
}

// Every new record starts uniform at initColor, so a fresh grid reads as transparent white.
bool CBlockVMTC::initBlock(SBlockPack* pack)
{
    pack->bgCol = initColor;
    return true;
}

// Committing twice is a no-op. When adopting() answers true or commitToReplace has set
// m_replacing, the buffer is left unfilled, because the caller writes every byte. Otherwise it is
// filled with bgCol, so the block reads the same after the commit as before. The block's box then
// enters the tracer.
bool CBlockVMTC::commitBlock(SBlockPack* pack)
{
    if (pack->commit) return true;
    const bool written = adopting();
    // The view lives while the block holds a buffer: uniform blocks cost
    // only their record.
    if (!commitWithView<TVMTC>(pack, dynArray::items<int32_t>(ytblArray))) return false;
    if (!written && !m_replacing) fillWords(words(pack), pack->bgCol.all, kWords);
    exUtils2::addTraceRect(rectTrace, exUtils::boxToRect(pack->box));
    return true;
}

// The view is deleted while the buffer it points into still exists; the base class then releases
// the buffer.
bool CBlockVMTC::decommitBlock(SBlockPack* pack)
{
    if (pack->commit) freeBlockView(pack);
    return CBlockImage::decommitBlock(pack);
}

// Only a uniform value with some alpha is added to the tracer; a block that turns transparent
// stays in it until the next setupTraceRect.
void CBlockVMTC::uniformChanged(SBlockPack* pack)
{
    if (pack->bgCol.A != 0) exUtils2::addTraceRect(rectTrace, exUtils::boxToRect(pack->box));
}

// The shift is done on unsigned values, so a negative coordinate gives a very large block number
// rather than a negative one.
SBlockPack* CBlockVMTC::seekBlock(int32_t x, int32_t y, bool need)
{
    return seekBlockBP(int32_t(uint32_t(x) >> kShift), int32_t(uint32_t(y) >> kShift), need);
}

// With need, the block is committed; without it, the record is only looked at. Example: (37, 66)
// sits at local (5, 2), byte offset (2 * 32 + 5) * 4 = 276. When there is no buffer, the answer is
// the thread's scratch pixel holding bgCol (or initColor when there is no record). Writes through
// it are lost, and the next such call overwrites it.
uint8_t* CBlockVMTC::seekBlockPixel(int32_t x, int32_t y, bool need)
{
    const SBlockPack* p = need ? seekBlock(x, y, true) : peekBlock(x, y);
    if (p && p->commit) return p->vAddr + ((y & kMask) * kUnit + (x & kMask)) * 4;
    g_scratch.all = p ? p->bgCol.all : initColor.all;
    return reinterpret_cast<uint8_t*>(&g_scratch);
}

// ---- tracer ----

int32_t CBlockVMTC::setupTraceRect()
{
    // The tracer is rebuilt from nothing, so blocks that have lost their content since the last
    // rebuild drop out.
    exUtils2::resetRectTracer(rectTrace, imageSize);
    // A run of painted blocks along a row goes in as one rectangle: merged
    // block by block, a whole layer's took a tenth of the time of the
    // composite that called for it.
    int32_t runRow = -1, runFirst = 0, runEnd = 0;
    // Closes the current run as one rectangle, from the left edge of its first block to the right
    // edge of its last. blockBox supplies the last block's real width, which can be narrower at
    // the image's right edge.
    auto flush = [&] {
        if (runRow < 0) return;
        const sBox a = blockBox(runFirst, runRow), b = blockBox(runEnd - 1, runRow);
        exUtils2::addTraceRect(rectTrace, sRect{{{a.x, a.y, b.x + b.w, b.y + b.h}}});
        runRow = -1;
    };
    // The first argument tells forEachBlock whether the blank record itself would count as
    // content. Blocks that are neither committed nor have alpha end the run only by breaking its
    // adjacency.
    forEachBlock(blankPack.bgCol.A != 0, [&](const SBlockPack* p, int32_t c, int32_t r) {
        if (!p->commit && p->bgCol.A == 0) return;
        // A new run starts on a new row or after a gap: blocks 2, 3 and 4 of row 1, then block 7,
        // give one rectangle over 2..4 and start another at 7.
        if (runRow != r || runEnd != c) {
            flush();
            runRow = r;
            runFirst = c;
        }
        runEnd = c + 1;
    });
    flush();
    // The number of rectangles the tracer holds after the rebuild.
    return rectTrace.cnt;
}

bool CBlockVMTC::intersectTraceRect(int32_t idx, TPoint& dpos, sBox& box) const
{
    // An index outside the tracer's rectangles leaves box and dpos untouched.
    if (idx < 0 || idx >= rectTrace.cnt) return false;
    sBox b = box;
    if (!exUtils::clipBox(b, rectTrace.rects[idx])) return false;
    // dpos moves by as much as the box's origin did: box (10, 10, 50, 50) cut by a rectangle
    // starting at x = 20 gives b.x = 20, so dpos.x grows by 10.
    dpos.x += b.x - box.x;
    dpos.y += b.y - box.y;
    box = b;
    return true;
}

// ---- pixels ----

uint32_t CBlockVMTC::getColor(int32_t x, int32_t y) const
{
    // No buffer is committed for a read. A point with no record reads 0, not initColor.
    const SBlockPack* p = peekBlock(x, y);
    if (!p) return 0;
    // Word index (y & 31) * 32 + (x & 31): pixel (33, 65) is word 1 * 32 + 1 = 33 of its block.
    return p->commit ? words(p)[(y & kMask) * kUnit + (x & kMask)] : p->bgCol.all;
}

uint32_t CBlockVMTC::getColor2(int32_t x, int32_t y) const
{
    // Outside the image, the answer is initColor whether or not a block record exists there.
    if (!exUtils::pointInSize(x, y, imageSize.x, imageSize.y)) return initColor.all;
    return getColor(x, y);
}

uint32_t CBlockVMTC::PixelGet(int32_t x, int32_t y) const
{
    // std::max keeps the upper bound at 0 or above for an empty image, since std::clamp needs its
    // lower bound not to exceed its upper one.
    return getColor(std::clamp(x, 0, std::max(imageSize.x - 1, 0)), std::clamp(y, 0, std::max(imageSize.y - 1, 0)));
}

uint32_t CBlockVMTC::PixelGetY(int32_t x, int32_t y) const { return colorH::lumaOf(getColor(x, y)); }

void CBlockVMTC::setPixel(int32_t x, int32_t y, uint32_t col)
{
    blockImage::CommitWarningScope scope;
    // When the commit fails, the write lands in the scratch pixel and is dropped.
    reinterpret_cast<psBGRA>(seekBlockPixel(x, y, true))->all = col;
}

psBGRA CBlockVMTC::seekPixelNC(int32_t x, int32_t y)
{
    blockImage::CommitWarningScope scope;
    return reinterpret_cast<psBGRA>(seekBlockPixel(x, y, true));
}

psBGRA CBlockVMTC::seekPixel(int32_t x, int32_t y)
{
    // Coordinates outside the image reach the nearest edge pixel, so a write through the result
    // changes that pixel.
    return seekPixelNC(std::clamp(x, 0, std::max(imageSize.x - 1, 0)),
                       std::clamp(y, 0, std::max(imageSize.y - 1, 0)));
}

// ---- rows ----

int32_t CBlockVMTC::copyLine(int32_t x, int32_t y, int32_t ch, const uint8_t* src, int32_t len)
{
    // Requests with a bad channel or a start outside the image give 0 and write nothing.
    if (ch < 0 || ch > 3 || y < 0 || y >= imageSize.y || x < 0 || x >= imageSize.x || len <= 0 || !isEnable())
        return 0;
    blockImage::CommitWarningScope scope;
    // len is cut to the pixels left in the row: x = 90 on a 100-wide image allows 10.
    len = std::min(len, imageSize.x - x);
    int32_t written = 0;
    for (int32_t px = x, end = x + len; px < end;) {
        // n counts pixels up to the next block boundary or the end: px = 40, end = 100 gives
        // boundary 64, so n = 24.
        const int32_t n = std::min(((px >> kShift) + 1) << kShift, end) - px;
        SBlockPack* p = seekBlock(px, y, true);
        if (p && p->commit) {
            // Bytes of one channel lie 4 apart, starting ch bytes into the pixel.
            uint8_t* d = p->vAddr + ((y & kMask) * kUnit + (px & kMask)) * 4 + ch;
            const uint8_t* s = src + (px - x);
            for (int32_t i = 0; i < n; ++i) d[i * 4] = s[i];
            written += n;
        }
        px += n;
    }
    // Only pixels of blocks that committed are counted, so a smaller answer than the clipped len
    // means some pieces were dropped.
    return written;
}

int32_t CBlockVMTC::getLine(int32_t x, int32_t y, int32_t ch, uint8_t* dst, int32_t len) const
{
    if (ch < 0 || ch > 3 || y < 0 || y >= imageSize.y || x < 0 || x >= imageSize.x || len <= 0 || !isEnable())
        return 0;
    len = std::min(len, imageSize.x - x);
    // Reading never commits: a uniform block gives its value's byte.
    for (int32_t px = x, end = x + len; px < end;) {
        const int32_t n = std::min(((px >> kShift) + 1) << kShift, end) - px;
        const SBlockPack* p = peekBlock(px, y);
        uint8_t* d = dst + (px - x);
        if (p->commit) {
            const uint8_t* s = p->vAddr + ((y & kMask) * kUnit + (px & kMask)) * 4 + ch;
            for (int32_t i = 0; i < n; ++i) d[i] = s[i * 4];
        } else {
            // The channel's byte of the uniform value: ch = 2 takes bits 16..23.
            std::memset(d, (p->bgCol.all >> (ch * 8)) & 255, size_t(n));
        }
        px += n;
    }
    // Unlike copyLine, this answers the full clipped length, since every piece is read.
    return len;
}

int32_t CBlockVMTC::copyLine1(int32_t x, int32_t y, const uint8_t* src, int32_t blen)
{
    if (y < 0 || y >= imageSize.y || x < 0 || x >= imageSize.x || blen <= 0 || !isEnable()) return 0;
    blockImage::CommitWarningScope scope;
    // x is moved down to a multiple of 8, so each source byte covers 8 aligned pixels.
    x &= ~7;
    // blen is cut to the bytes left in the row: a 100-wide image has 13 bytes per row, so from x =
    // 16 the limit is 11.
    blen = std::min(blen, (imageSize.x + 7) / 8 - x / 8);
    SBlockPack* p = nullptr;
    for (int32_t i = 0; i < blen; ++i) {
        const int32_t px = x + i * 8;
        // A block spans 32 pixels, that is 4 source bytes, so the block is looked up again only
        // where px crosses a block boundary.
        if (i == 0 || (px & kMask) == 0) p = seekBlock(px, y, true);  // 4 bytes per block
        if (!p || !p->commit) continue;
        psBGRA d = reinterpret_cast<psBGRA>(p->vAddr + ((y & kMask) * kUnit + (px & kMask)) * 4);
        for (int32_t b = 0; b < 8; ++b) {
            // Bit 7 is the leftmost pixel; a set bit gives black (0) and a clear bit white. The
            // existing alpha byte is kept.
            const uint32_t rgb = (src[i] & (128 >> b)) ? 0u : 0x00FFFFFFu;
            d[b].all = (d[b].all & 0xFF000000u) | rgb;
        }
    }
    // Answers the clipped byte count even when some blocks could not commit.
    return blen;
}

// ---- fills ----

template <class OnValue, class OnView>
bool CBlockVMTC::writePieces(const sBox& box, OnValue onValue, OnView onView)
{
    // whole selects the row walk below, and it also selects writing the blank record so absent
    // rows take the new value.
    const bool whole = coversImage(box);
    const auto piece = [&](const sBox& piece) {
        // Pieces that blankStays reports as unchanged by onValue are skipped without touching
        // their block.
        if (blankStays(piece, whole, onValue)) return;
        SBlockPack* p = seekBlockBP(piece.x >> kShift, piece.y >> kShift, false);
        // An uncommitted block that the piece covers whole changes only its record value; nothing
        // is committed.
        if (!p->commit && isWholeBlock(p, piece)) {
            onValue(p->bgCol);
            return;
        }
        // A failed commit drops this piece only; the other pieces are still written.
        if (!commitForWrite(p)) return;
        sBox local = localBox(piece);
        onView(*viewOf(p), local);
    };
    bool r = false;
    if (whole) {
        // The missing rows all stay missing: only the rows that exist are
        // walked, so a fill of a large, mostly empty image costs its rows.
        r = isEnable();
        blockImage::CommitWarningScope scope;
        // Each existing row is processed as a band of image width and that row's block height.
        for (int32_t row = 0; r && row < repSize.y; ++row)
            if (rowOf(row)) filterArea(sBox{{{0, row << kShift, imageSize.x, blockBox(0, row).h}}}, piece);
    } else {
        r = filterArea(box, piece);
    }
    // Applied once to the blank record, so absent rows read the new value afterwards.
    if (r && whole) onValue(blankPack.bgCol);
    if (r) setupTraceRect();
    return r;
}

bool CBlockVMTC::maskImage(sBox box, uint32_t mask, uint32_t data)
{
    // Bits set in mask take data's bits: mask 0x00FFFFFF with data 0x00112233 turns 0x80FFFFFF
    // into 0x80112233.
    return writePieces(
        box, [&](sBGRA& v) { v.all = (v.all & ~mask) | (data & mask); },
        [&](TVMTC& view, sBox& local) { view.maskImage(local, mask, data); });
}

// The mask leaves alpha as it was.
bool CBlockVMTC::fillImage(const sBox& box, uint32_t color) { return maskImage(box, 0x00FFFFFFu, color); }

void CBlockVMTC::fillImageAll(uint32_t color) { fillImage(exUtils::sizeToBox(imageSize), color); }

// val is shifted into the alpha byte; bits of val above 8 are lost in the shift.
bool CBlockVMTC::setAlpha(const sBox& box, uint32_t val) { return maskImage(box, 0xFF000000u, val << 24); }

void CBlockVMTC::setAlphaAll(uint32_t val) { setAlpha(exUtils::sizeToBox(imageSize), val); }

bool CBlockVMTC::effectXor(sBox box, uint32_t mask)
{
    return writePieces(
        box, [&](sBGRA& v) { v.all ^= mask; }, [&](TVMTC& view, sBox& local) { view.effectXor(local, mask); });
}

void CBlockVMTC::FilterXor(uint32_t mask) { effectXor(exUtils::sizeToBox(imageSize), mask); }

void CBlockVMTC::PixelFill(uint32_t val)
{
    // Unlike fillImage, the value replaces all four bytes, alpha included, and blocks are never
    // committed or released: committed ones are refilled and uniform ones take the value.
    if (!isEnable()) return;
    for (int32_t r = 0; r < repSize.y; ++r) {
        SBlockPack* row = rowOf(r);
        for (int32_t c = 0; row && c < repSize.x; ++c) {
            SBlockPack* p = row + c;
            if (p->commit)
                fillWords(words(p), val, kWords);
            else
                p->bgCol.all = val;
        }
    }
    // Set last, so that absent rows read the same value as the filled blocks.
    blankPack.bgCol.all = val;  // the missing rows
    setupTraceRect();
}

int32_t CBlockVMTC::shrinkMemory()
{
    if (!isEnable()) return 0;
    int32_t released = 0;
    for (int32_t r = 0; r < repSize.y; ++r) {
        SBlockPack* row = rowOf(r);
        for (int32_t c = 0; row && c < repSize.x; ++c) {
            SBlockPack* p = row + c;
            if (!p->commit) continue;
            const uint32_t* w = words(p);
            const uint32_t first = w[0];
            int32_t k = 1;
            while (k < kWords && w[k] == first) ++k;
            if (k < kWords) continue;
            // bgCol takes the shared value before decommitBlock frees the buffer, so the block
            // reads the same afterwards.
            p->bgCol.all = first;
            decommitBlock(p);
            ++released;
        }
    }
    // The tracer is rebuilt after the row release.
    releaseBlankRows();
    setupTraceRect();
    return released;
}

// ---- content bounds ----

namespace {

// any tells a first rectangle apart from an empty one: the first call sets r and later calls only
// widen it.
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

bool anyAlpha(const SBlockPack* p)
{
    // Only the alpha byte is tested; the colour bytes never count.
    const uint32_t* w = words(p);
    for (int32_t i = 0; i < kWords; ++i)
        if (w[i] & 0xFF000000u) return true;
    return false;
}

// r = the union of the whole blocks for which keep(pack) holds; false when none.
template <class Keep>
bool uniteBlocks(const CBlockVMTC& img, sRect& r, Keep keep)
{
    bool any = false;
    // Each kept block adds its full 32 x 32 square, so at the right or bottom edge the union can
    // reach past the image size.
    img.forEachBlock(keep(&img.blankPack), [&](const SBlockPack* p, int32_t c, int32_t row) {
        if (keep(p)) unite(r, any, c * kUnit, row * kUnit, c * kUnit + kUnit, row * kUnit + kUnit);
    });
    return any;
}

}  // namespace

bool CBlockVMTC::findBlockRect(sRect& r) const
{
    // A committed block counts even when every pixel in it is transparent.
    return uniteBlocks(*this, r, [](const SBlockPack* p) { return p->commit || p->bgCol.A != 0; });
}

bool CBlockVMTC::findVisibleRect(sRect& r) const
{
    // Committed blocks are scanned for alpha; uniform ones are judged by their value alone.
    return uniteBlocks(*this, r, [](const SBlockPack* p) { return p->commit ? anyAlpha(p) : p->bgCol.A != 0; });
}

bool CBlockVMTC::findRect(sRect& r) const
{
    // Block by block, reading uniform blocks as their value: the query must
    // not commit the blocks it scans. The exact bounds are those of the
    // column and row scans.
    bool any = false;
    // Each committed block is scanned only over blockBox's size, so buffer pixels past the image's
    // edge never count.
    forEachBlock(blankPack.bgCol.A != 0, [&](const SBlockPack* p, int32_t col, int32_t row) {
        const sBox b = blockBox(col, row);
        if (!p->commit) {
            if (p->bgCol.A != 0) unite(r, any, b.x, b.y, b.x + b.w, b.y + b.h);
            return;
        }
        // Starting x0 and y0 above any index and x1 and y1 at -1 lets x1 >= 0 tell that a pixel
        // with alpha was found.
        int32_t x0 = b.w, y0 = b.h, x1 = -1, y1 = -1;
        const uint32_t* w = words(p);
        for (int32_t y = 0; y < b.h; ++y) {
            const uint32_t* row = w + y * kUnit;
            for (int32_t x = 0; x < b.w; ++x) {
                if (!(row[x] & 0xFF000000u)) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
        // Right and bottom are one past the last pixel: alpha at local (3, 5) and (10, 7) in the
        // block at (64, 32) gives (67, 37, 75, 40).
        if (x1 >= 0) unite(r, any, b.x + x0, b.y + y0, b.x + x1 + 1, b.y + y1 + 1);
    });
    return any;
}

// ---- block copies ----

bool CBlockVMTC::simpleCopy(CBlockImage* src)
{
    // The base class copies the blocks; the tracer is rebuilt because the blocks, not the tracer,
    // were copied.
    const bool r = CBlockImage::simpleCopy(src);
    setupTraceRect();
    return r;
}

bool CBlockVMTC::simpleCopy(CBlockImage* src, TPoint dpos, sBox box)
{
    const bool r = CBlockImage::simpleCopy(src, dpos, box);
    setupTraceRect();
    return r;
}

bool CBlockVMTC::copyArea(CBlockVMTC* src, TPoint dpos, sBox box)
{
    if (!src) return false;
    // Each piece lies inside one source block and one destination block; the source block is found
    // from sp and the destination block from dp.
    const bool r = effectArea(src, dpos, box, [&](const TPoint& dp, const sBox& sp) {
        const SBlockPack* s = src->peekBlockBP(sp.x >> kShift, sp.y >> kShift);
        const sBox dpiece{{{dp.x, dp.y, sp.w, sp.h}}};
        // A uniform source piece whose value leaves the destination as it stands is skipped.
        if (!s->commit && blankStays(dpiece, false, [&](sBGRA& v) { v = s->bgCol; })) return;
        SBlockPack* d = seekBlockBP(dp.x >> kShift, dp.y >> kShift, false);
        // Four cases: a committed source copies pixels after committing the destination; a uniform
        // source fills a committed destination; a uniform source over a whole uncommitted
        // destination copies only the value; otherwise the destination is committed and the piece
        // filled.
        if (s->commit) {
            if (!commitForWrite(d)) return;
            viewOf(d)->copyAreaNC(src->viewOf(s), TPoint{dp.x & kMask, dp.y & kMask}, localBox(sp));
        } else if (d->commit) {
            viewOf(d)->fillBoxNC(localBox(dpiece), s->bgCol.all);
        } else if (isWholeBlock(d, dpiece)) {
            d->bgCol = s->bgCol;
        } else {
            if (!commitForWrite(d)) return;
            viewOf(d)->fillBoxNC(localBox(dpiece), s->bgCol.all);
        }
    });
    setupTraceRect();
    return r;
}

bool CBlockVMTC::copyArea(CBlockVMTC* src)
{
    if (!src) return false;
    return copyArea(src, TPoint{0, 0}, exUtils::sizeToBox(src->imageSize));
}

// ---- exchange with flat images ----

bool CBlockVMTC::bltTo(TMTC* dst, TPoint dpos, sBox box, uint32_t alpha, bool fast)
{
    if (!dst || !dst->isEnable()) return false;
    // The flat destination has no tracer, so nothing is rebuilt afterwards; the answer is
    // effectAreaTo's.
    return effectAreaTo(*dst, dpos, box, [&](const TPoint& dp, const sBox& sp) {
        const SBlockPack* s = peekBlockBP(sp.x >> kShift, sp.y >> kShift);
        if (s->commit) {
            viewOf(s)->bltEx(dst, dp, localBox(sp), alpha);
        } else if (!fast || s->bgCol.A != 0) {
            // Uniform pieces are filled with their plain value, ignoring alpha; with fast,
            // transparent ones are skipped, leaving the destination as it was.
            dst->fillBoxNC(sBox{{{dp.x, dp.y, sp.w, sp.h}}}, s->bgCol.all);
        }
    });
}

bool CBlockVMTC::bltTo(TMTC* dst, int32_t dx, int32_t dy, uint32_t alpha, bool fast)
{
    return bltTo(dst, TPoint{dx, dy}, exUtils::sizeToBox(imageSize), alpha, fast);
}

bool CBlockVMTC::bltFrom(const TMTC* src, TPoint dpos, sBox box, uint32_t alpha)
{
    if (!src || !src->isEnable()) return false;
    const bool r = effectAreaFrom(*src, dpos, box, [&](const TPoint& dp, const sBox& sp) {
        if ((alpha & 255) == 0) return;  // draws nothing: no need to commit
        // A straight copy of what an uncommitted block already shows leaves it
        // uncommitted: a stroke's end copies back its whole box, most of it
        // untouched, and each commit costs fresh memory (and the next undo
        // record a copy of it).
        if ((alpha & 255) == 255) {
            const SBlockPack* seen = peekBlock(dp.x, dp.y);
            // A null answer from peekBlock falls through to the normal commit path.
            if (seen && !seen->commit && pieceIsAll(*src, sp, seen->bgCol.all)) return;
        }
        SBlockPack* d = seekBlockBP(dp.x >> kShift, dp.y >> kShift, false);
        // A straight copy over the whole square (the part past the image's
        // edge included) leaves nothing of the fill.
        const bool replaces = (alpha & 255) == 255 && (dp.x & kMask) == 0 && (dp.y & kMask) == 0 && sp.w == kUnit &&
                              sp.h == kUnit;
        if (!(replaces ? commitToReplace(d) : commitForWrite(d))) return;
        src->bltEx(viewOf(d), TPoint{dp.x & kMask, dp.y & kMask}, sp, alpha);
    });
    setupTraceRect();
    return r;
}

bool CBlockVMTC::bltFrom(const TMTC* src, int32_t dx, int32_t dy, uint32_t alpha)
{
    if (!src) return false;
    // The whole source is copied, placed at (dx, dy).
    return bltFrom(src, TPoint{dx, dy}, exUtils::sizeToBox(src->m_size), alpha);
}

bool CBlockVMTC::bltFromCH(const TChannel* src, TPoint dpos, sBox box, uint32_t col, fptrPixelPut4core fnPut)
{
    if (!src || !src->isEnable() || !fnPut) return false;
    // Every piece commits its destination block: the channel blit has no uniform shortcut.
    const bool r = effectAreaFrom(*src, dpos, box, [&](const TPoint& dp, const sBox& sp) {
        SBlockPack* d = seekBlockBP(dp.x >> kShift, dp.y >> kShift, false);
        if (!commitForWrite(d)) return;
        viewOf(d)->copyArea(src, TPoint{dp.x & kMask, dp.y & kMask}, sp, col, fnPut);
    });
    setupTraceRect();
    return r;
}

// ---- reserving memory ahead of a write ----

CBlockReserve::~CBlockReserve()
{
    // Only blocks still listed are released; keep() empties the list, so a finished write keeps
    // them.
    for (SBlockPack* p : m_made) m_img->decommitBlock(p);
}

bool CBlockReserve::rowAt(int32_t col, int32_t row)
{
    // A null record means the block lies outside the grid, so there is nothing to reserve.
    if (!m_img->peekBlockBP(col, row)) return true;
    if (m_img->rowOf(row)) return true;
    // seekBlockBP is called to bring the row into being; success is judged by whether rowOf then
    // finds it.
    m_img->seekBlockBP(col, row, false);
    return m_img->rowOf(row) != nullptr;
}

bool CBlockReserve::commitAt(int32_t col, int32_t row)
{
    // Blocks outside the grid or already committed need nothing.
    const SBlockPack* p = m_img->peekBlockBP(col, row);
    if (!p) return true;
    if (p->commit) return true;
    if (!rowAt(col, row)) return false;
    SBlockPack* w = m_img->seekBlockBP(col, row, false);
    if (!w || !m_img->commitBlock(w)) return false;
    // Listed so that the destructor can release it if the write does not happen.
    m_made.push_back(w);
    return true;
}

bool CBlockReserve::copyAt(int32_t col, int32_t row, const SBlockPack* src)
{
    if (!src) return true;
    // A committed source needs a buffer at the destination.
    if (src->commit) return commitAt(col, row);
    if (!m_img->peekBlockBP(col, row) || m_img->rowOf(row)) return true;
    // A missing row stays missing when the block keeps the blank value.
    if (src->bgCol.all == m_img->blankPack.bgCol.all) return true;
    return rowAt(col, row);
}

// ---- alpha planes and byte rectangles ----

namespace vtc {

bool copyAlphaToByteRect(SByteRect& rect, CBlockVMTC* img, sBox box)
{
    // clipping cuts box to the image and answers false when nothing is left.
    if (!img || !img->isEnable() || !img->clipping(box)) return false;
    if (!exUtils2::allocByteRect(rect, box.w, box.h)) return false;
    for (int32_t y = 0; y < box.h; ++y) {
        uint8_t* row = rect.buffer + size_t(y) * size_t(box.w);
        // PixelGet reads uniform blocks as their value, so the copy commits nothing.
        for (int32_t x = 0; x < box.w; ++x) row[x] = uint8_t(img->PixelGet(box.x + x, box.y + y) >> 24);
    }
    return true;
}

bool copyByteRectToAlpha(const SByteRect& rect, CBlockVMTC* img, TPoint pos)
{
    if (!rect.buffer || !img || !img->isEnable()) return false;
    sBox box{{{pos.x, pos.y, rect.width, rect.height}}};
    if (!img->clipping(box)) return false;
    blockImage::CommitWarningScope scope;
    // Every uniform block whose alpha changes is committed first, so that the
    // copy either happens whole or not at all.
    CBlockReserve reserve(img);
    // r and c range over every block row and column the clipped box touches: box.x = 40 with w =
    // 50 covers columns 40 >> 5 = 1 to 89 >> 5 = 2 when the shift is 5.
    const int32_t sh = img->BLOCK_SHIFT;
    for (int32_t r = box.y >> sh; r <= (box.y + box.h - 1) >> sh; ++r) {
        for (int32_t c = box.x >> sh; c <= (box.x + box.w - 1) >> sh; ++c) {
            const SBlockPack* p = img->peekBlockBP(c, r);
            if (!p || p->commit) continue;
            const uint8_t a = uint8_t(p->bgCol.all >> 24);
            const int32_t x0 = std::max(box.x, c << sh), x1 = std::min(box.x + box.w, (c + 1) << sh);
            const int32_t y0 = std::max(box.y, r << sh), y1 = std::min(box.y + box.h, (r + 1) << sh);
            bool differs = false;
            for (int32_t y = y0; y < y1 && !differs; ++y) {
                // rect is indexed from pos, since clipping may have moved box's origin into rect.
                const uint8_t* row = rect.buffer + size_t(y - pos.y) * size_t(rect.width);
                for (int32_t x = x0; x < x1; ++x)
                    if (row[x - pos.x] != a) {
                        differs = true;
                        break;
                    }
            }
            // On failure, the reserve's destructor releases the blocks it committed, so the image
            // is left unchanged.
            if (differs && !reserve.commitAt(c, r)) return false;
        }
    }
    reserve.keep();
    // The reserve is kept before writing, so the committed blocks stay in place. setPixel is
    // called only where the alpha differs, so uniform blocks whose alpha already matches stay
    // uniform.
    for (int32_t y = box.y; y < box.y + box.h; ++y) {
        const uint8_t* row = rect.buffer + size_t(y - pos.y) * size_t(rect.width);
        for (int32_t x = box.x; x < box.x + box.w; ++x) {
            const uint32_t c = img->PixelGet(x, y), a = row[x - pos.x];
            if ((c >> 24) != a) img->setPixel(x, y, (c & 0x00FFFFFFu) | (a << 24));
        }
    }
    // Blocks that became uniform through the write return to records.
    img->shrinkMemory();
    return true;
}

bool swapAlphaWithByteRect(SByteRect& rect, CBlockVMTC* img)
{
    // Only a rectangle of exactly the image's size is accepted.
    if (!rect.buffer || !img || !img->isEnable() || rect.width != img->imageSize.x || rect.height != img->imageSize.y)
        return false;
    blockImage::CommitWarningScope scope;
    for (int32_t y = 0; y < rect.height; ++y) {
        uint8_t* row = rect.buffer + size_t(y) * size_t(rect.width);
        for (int32_t x = 0; x < rect.width; ++x) {
            // Every pixel's block is committed, even where the two alphas match; shrinkMemory then
            // turns uniform blocks back into records.
            psBGRA p = img->seekPixelNC(x, y);
            std::swap(p->A, row[x]);
        }
    }
    img->shrinkMemory();
    return true;
}

}  // namespace vtc
