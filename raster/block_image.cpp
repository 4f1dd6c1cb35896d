#include "raster/block_image.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/zb_config.h"
#include "raster/block_pool.h"
#include "raster/ex_utils.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace blockImage {

namespace {

// Block buffers come from the pool (the C heap when it has none, and under
// the address sanitizer, which watches only the heap); rows from the heap.
// Block buffers start on a cache line: a malloc'd one sits 16 bytes past
// one, so every other vector of the compositing kernels would straddle two
// lines, and every 64-byte one would. The pool's start on a page.
void* defaultAlloc(size_t bytes)
{
#ifndef __SANITIZE_ADDRESS__
    if (void* p = blockPool::pooledAlloc(bytes)) return p;
#endif
    return std::aligned_alloc(64, (bytes + 63) & ~size_t(63));
}

void* defaultRowAlloc(size_t bytes) { return std::malloc(bytes); }

TBlockAllocProc g_alloc = defaultAlloc;
TBlockAllocProc g_rowAlloc = defaultRowAlloc;

// One UI thread paints; the counters are per thread so a worker never
// swallows another thread's warning.
thread_local int g_scopeDepth = 0;
thread_local bool g_failed = false;
thread_local CommitFailureWatch* g_watch = nullptr;

// The warning waiting to be shown, and whether a show of it is queued.
std::atomic<bool> g_pending{false};
std::atomic<bool> g_queued{false};
std::atomic<TCommitNotifyProc> g_notify{nullptr};

void makePending() noexcept
{
    g_pending = true;
    if (g_queued) return;
    if (TCommitNotifyProc notify = g_notify.load()) g_queued = notify();
}

}  // namespace

TBlockAllocProc setBlockAllocProc(TBlockAllocProc proc)
{
    TBlockAllocProc old = g_alloc;
    g_alloc = proc ? proc : defaultAlloc;
    return old;
}

TBlockAllocProc setRowAllocProc(TBlockAllocProc proc)
{
    TBlockAllocProc old = g_rowAlloc;
    g_rowAlloc = proc ? proc : defaultRowAlloc;
    return old;
}

void showCommitWarning() { zbConfig::showWarning(zbRes::loadString(zbStr::S_BLOCK_OUT_OF_MEMORY)); }

CommitWarningScope::CommitWarningScope() { ++g_scopeDepth; }

CommitWarningScope::~CommitWarningScope()
{
    if (--g_scopeDepth == 0 && g_failed) {
        g_failed = false;
        makePending();
    }
}

TCommitNotifyProc setCommitNotifyProc(TCommitNotifyProc proc)
{
    g_queued = false;
    return g_notify.exchange(proc);
}

bool showPendingCommitWarning()
{
    g_queued = false;
    if (!g_pending.exchange(false)) return false;
    showCommitWarning();
    return true;
}

bool dropPendingCommitWarning() { return g_pending.exchange(false); }

CommitFailureWatch::CommitFailureWatch(bool tell) : m_outer(std::exchange(g_watch, this)), m_tell(tell) {}

CommitFailureWatch::~CommitFailureWatch() { g_watch = m_outer; }

void noteCommitFailure()
{
    bool told = true;
    for (CommitFailureWatch* w = g_watch; w; w = w->m_outer) {
        ++w->m_failures;
        told = told && w->m_tell;
    }
    if (!told) return;
    // The original showed a modal box per failed block, which stacks hundreds
    // of boxes inside one large fill, and showed it in the middle of the
    // work; one warning per operation, after it, says the same.
    if (g_scopeDepth > 0)
        g_failed = true;
    else
        makePending();
}

void* allocBlock(size_t bytes) { return g_alloc(bytes); }

void freeBlock(void* buffer)
{
    if (!blockPool::release(buffer)) std::free(buffer);
}

void* allocRow(size_t bytes) { return g_rowAlloc(bytes); }

}  // namespace blockImage

CBlockImage::CBlockImage() : FPSZ(&imageSize) {}

CBlockImage::~CBlockImage()
{
    // The concrete destructor has released its blocks already (its virtual
    // hooks are gone by now); this only catches what is left.
    if (blkRows) {
        for (int32_t r = 0; r < repSize.y; ++r) {
            SBlockPack* row = blkRows[r];
            if (!row) continue;
            for (int32_t c = 0; c < repSize.x; ++c) blockImage::freeBlock(row[c].vAddr);
            std::free(row);
        }
        std::free(blkRows);
        blkRows = nullptr;
    }
}

void CBlockImage::initMembers()
{
    unitSize = {32, 32};
    BLOCK_UNIT = 32;
    BLOCK_UNIT_MASK = 31;
    BLOCK_SHIFT = 5;
}

void CBlockImage::Create(int32_t w, int32_t h, uint32_t b)
{
    initMembers();
    enable = false;
    pixelBytes = b;
    unitBytes = static_cast<uint32_t>(unitSize.x) * static_cast<uint32_t>(unitSize.y) * b;
    // Sizes reach here from files and events: a negative or oversized side
    // gives an empty grid rather than an overflowing one.
    if (w < 0 || h < 0 || w >= CDibCore::kMaxSide || h >= CDibCore::kMaxSide) w = h = 0;
    imageSize = {w, h};
    repSize = {(w + BLOCK_UNIT_MASK) >> BLOCK_SHIFT, (h + BLOCK_UNIT_MASK) >> BLOCK_SHIFT};
    blkRows = nullptr;
    m_committed = 0;
    m_rows = 0;
}

bool CBlockImage::prepareBlocks(int32_t) { return true; }

void CBlockImage::releaseBlocks() {}

void CBlockImage::freeBlockView(SBlockPack* pack) { pack->obj = nullptr; }

sBox CBlockImage::blockBox(int32_t col, int32_t row) const
{
    sBox b{};
    b.x = col * unitSize.x;
    b.y = row * unitSize.y;
    b.w = std::min(unitSize.x, imageSize.x - b.x);
    b.h = std::min(unitSize.y, imageSize.y - b.y);
    return b;
}

bool CBlockImage::buildBlocks()
{
    const int32_t count = repSize.x * repSize.y;
    if (count <= 0) return false;
    blkRows = static_cast<SBlockPack**>(std::calloc(size_t(repSize.y), sizeof(SBlockPack*)));
    if (!blkRows) return false;
    if (!prepareBlocks(count)) return false;
    // Every record starts as a copy of the blank one; the concrete class
    // gives it the fresh value.
    std::memset(&blankPack, 0, sizeof blankPack);
    blankPack.bpos = {-1, -1};
    blankPack.size = unitSize;
    blankPack.commit = false;
    blankPack.bgCol.all = 0x00FFFFFFu;
    blankPack.vAddr = nullptr;
    blankPack.vLength = unitBytes;
    blankPack.obj = nullptr;
    if (!initBlock(&blankPack)) return false;
    m_lostPack = blankPack;
    return true;
}

bool CBlockImage::makeRow(int32_t row)
{
    auto* p = static_cast<SBlockPack*>(blockImage::allocRow(size_t(repSize.x) * sizeof(SBlockPack)));
    if (!p) return false;
    for (int32_t c = 0; c < repSize.x; ++c) {
        p[c] = blankPack;
        p[c].bpos = {c, row};
        p[c].box = blockBox(c, row);
    }
    blkRows[row] = p;
    ++m_rows;
    return true;
}

void CBlockImage::freeRow(int32_t row)
{
    SBlockPack* p = blkRows[row];
    if (!p) return;
    for (int32_t c = 0; c < repSize.x; ++c) {
        decommitBlock(&p[c]);
        freeBlockView(&p[c]);
    }
    std::free(p);
    blkRows[row] = nullptr;
    --m_rows;
}

void CBlockImage::freeBlocks()
{
    if (blkRows) {
        for (int32_t r = 0; r < repSize.y; ++r) freeRow(r);
        std::free(blkRows);
        blkRows = nullptr;
    }
    releaseBlocks();
}

int32_t CBlockImage::releaseBlankRows()
{
    if (!blkRows) return 0;
    int32_t freed = 0;
    for (int32_t r = 0; r < repSize.y; ++r) {
        const SBlockPack* row = blkRows[r];
        if (!row) continue;
        int32_t c = 0;
        while (c < repSize.x && !row[c].commit && row[c].bgCol.all == blankPack.bgCol.all) ++c;
        if (c < repSize.x) continue;
        freeRow(r);
        ++freed;
    }
    return freed;
}

int64_t CBlockImage::getRecordBytes() const
{
    if (!blkRows) return 0;
    return int64_t(repSize.y) * int64_t(sizeof(SBlockPack*)) +
           int64_t(getRowCount()) * repSize.x * int64_t(sizeof(SBlockPack));
}

bool CBlockImage::Resize(int32_t w, int32_t h)
{
    freeBlocks();
    imageSize = {0, 0};
    enable = false;
    Create(w, h, pixelBytes);
    enable = buildBlocks();
    return enable;
}

bool CBlockImage::commitBlock(SBlockPack* pack)
{
    if (pack == &m_lostPack) return false;  // its row found no memory (noted): the piece is dropped
    if (!pack->commit) {
        void* mem = m_adopted ? std::exchange(m_adopted, nullptr) : blockImage::allocBlock(pack->vLength);
        if (!mem) {
            blockImage::noteCommitFailure();
            return false;
        }
        pack->vAddr = static_cast<uint8_t*>(mem);
        pack->commit = true;
        ++m_committed;
    }
    return pack->commit;
}

bool CBlockImage::decommitBlock(SBlockPack* pack)
{
    if (pack->vAddr && pack->commit) {
        pack->commit = false;
        blockImage::freeBlock(pack->vAddr);
        pack->vAddr = nullptr;
        --m_committed;
    }
    return true;
}

SBlockPack* CBlockImage::seekBlockBP(int32_t col, int32_t row, bool need)
{
    if (static_cast<uint32_t>(col) >= static_cast<uint32_t>(repSize.x) ||
        static_cast<uint32_t>(row) >= static_cast<uint32_t>(repSize.y) || !blkRows)
        return nullptr;
    if (!blkRows[row] && !makeRow(row)) {
        // A fresh stand-in each time, so a dropped write leaves no trace.
        blockImage::noteCommitFailure();
        m_lostPack = blankPack;
        m_lostPack.bpos = {col, row};
        m_lostPack.box = blockBox(col, row);
        if (need) commitBlock(&m_lostPack);
        return &m_lostPack;
    }
    SBlockPack* pack = blkRows[row] + col;
    if (need) commitBlock(pack);
    return pack;
}

SBlockPack* CBlockImage::getBlock(int32_t idx)
{
    if (idx < 0 || idx >= getBlockCount()) return nullptr;
    return seekBlockBP(idx % repSize.x, idx / repSize.x, false);
}

bool CBlockImage::clipping(sRect& r) const { return exUtils::clipRectBySize(r, imageSize); }

bool CBlockImage::clipping(sBox& box) const { return exUtils::clipBoxBySize(box, imageSize); }

sRect CBlockImage::getValidateBlock() const
{
    sRect r{};
    r.x0 = repSize.x;
    r.y0 = repSize.y;
    r.x1 = 0;
    r.y1 = 0;
    forEachBlock(false, [&](const SBlockPack* p, int32_t, int32_t) {
        if (!p->commit) return;
        r.x0 = std::min(r.x0, p->bpos.x);
        r.y0 = std::min(r.y0, p->bpos.y);
        r.x1 = std::max(r.x1, p->bpos.x + 1);
        r.y1 = std::max(r.y1, p->bpos.y + 1);
    });
    return r;
}

void CBlockImage::copyBlock(SBlockPack* dst, const SBlockPack* src)
{
    if (src->commit) {
        if (commitBlock(dst)) std::memcpy(dst->vAddr, src->vAddr, unitBytes);
    } else {
        decommitBlock(dst);
    }
    dst->bgCol = src->bgCol;
}

bool CBlockImage::adoptBlock(int32_t col, int32_t row, uint8_t* filled)
{
    SBlockPack* pack = seekBlockBP(col, row, false);
    if (pack && pack->commit && pack != &m_lostPack) {
        std::memcpy(pack->vAddr, filled, unitBytes);
        blockImage::freeBlock(filled);
        return true;
    }
    if (!pack || pack == &m_lostPack) {
        blockImage::freeBlock(filled);
        return false;
    }
    m_adopted = filled;
    const bool ok = commitBlock(pack);
    // Not taken (the view failed after the base commit freed it, or the
    // concrete class refused): nothing is left to free but a buffer never
    // handed on.
    blockImage::freeBlock(std::exchange(m_adopted, nullptr));
    return ok;
}

void CBlockImage::uniformChanged(SBlockPack*) {}

namespace {

// Whether the h rows of w bytes at p (stride apart) hold one value; v takes it.
bool oneValue(const uint8_t* p, size_t stride, int32_t w, int32_t h, uint8_t& v)
{
    v = p[0];
    for (int32_t r = 0; r < h; ++r, p += stride)
        for (int32_t i = 0; i < w; ++i)
            if (p[i] != v) return false;
    return true;
}

// value with the bytes of planes set to v.
uint32_t withPlanes(uint32_t value, uint32_t planes, uint8_t v)
{
    for (uint32_t k = 0; k < 4; ++k)
        if (planes & (1u << k)) value = (value & ~(0xFFu << (8 * k))) | uint32_t(v) << (8 * k);
    return value;
}

}  // namespace

bool CBlockImage::copyPlanes(int32_t x, int32_t y, uint32_t planes, const uint8_t* src, size_t stride, int32_t w,
                             int32_t h)
{
    planes &= pixelBytes == 4 ? 15u : 1u;
    sBox box{{{x, y, w, h}}};
    if (!src || planes == 0 || w <= 0 || h <= 0 || !isEnable() || !clipping(box)) return false;
    src += size_t(box.y - y) * stride + size_t(box.x - x);
    blockImage::CommitWarningScope scope;
    const size_t blockRow = size_t(unitSize.x) * pixelBytes;
    cutRect(box.x, box.y, box.x + box.w, box.y + box.h, [&](const sBox& piece) {
        const uint8_t* s = src + size_t(piece.y - box.y) * stride + size_t(piece.x - box.x);
        const int32_t col = piece.x >> BLOCK_SHIFT, row = piece.y >> BLOCK_SHIFT;
        const SBlockPack* seen = peekBlockBP(col, row);
        uint8_t v = 0;
        if (!seen->commit && oneValue(s, stride, piece.w, piece.h, v)) {
            const uint32_t value = withPlanes(seen->bgCol.all, planes, v);
            if (value == seen->bgCol.all) return;
            const sBox b = blockBox(col, row);
            if (piece.x == b.x && piece.y == b.y && piece.w == b.w && piece.h == b.h) {
                SBlockPack* p = seekBlockBP(col, row, false);
                if (p == &m_lostPack) return;  // its row found no memory (noted)
                p->bgCol.all = value;
                uniformChanged(p);
                return;
            }
        }
        SBlockPack* p = seekBlockBP(col, row, true);
        if (!p || !p->commit) return;
        uint8_t* d = p->vAddr + size_t(piece.y & BLOCK_UNIT_MASK) * blockRow +
                     size_t(piece.x & BLOCK_UNIT_MASK) * pixelBytes;
        for (int32_t r = 0; r < piece.h; ++r, d += blockRow, s += stride) {
            if (pixelBytes == 1) {
                std::memcpy(d, s, size_t(piece.w));
                continue;
            }
            for (uint32_t k = 0; k < 4; ++k) {
                if (!(planes & (1u << k))) continue;
                for (int32_t i = 0; i < piece.w; ++i) d[size_t(i) * 4 + k] = s[i];
            }
        }
    });
    return true;
}

void CBlockImage::copyBlockAt(int32_t col, int32_t row, const SBlockPack* src)
{
    // A block of a missing row that would only take the blank value again
    // keeps its row missing.
    if (!rowOf(row) && !src->commit && src->bgCol.all == blankPack.bgCol.all) return;
    if (SBlockPack* d = seekBlockBP(col, row, false)) copyBlock(d, src);
}

bool CBlockImage::simpleCopy(CBlockImage* src)
{
    if (!isEnable() || !src || !src->isEnable() || src->pixelBytes != pixelBytes) return false;
    blockImage::CommitWarningScope scope;
    const int32_t cols = std::min(repSize.x, src->repSize.x);
    const int32_t rows = std::min(repSize.y, src->repSize.y);
    // Over the same grid with no rows yet, the source's blank value is taken
    // whole, so the missing rows of both stay missing.
    if (cols == repSize.x && rows == repSize.y && getRowCount() == 0) blankPack.bgCol = src->blankPack.bgCol;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) copyBlockAt(c, r, src->peekBlockBP(c, r));
    return true;
}

bool CBlockImage::simpleCopy(CBlockImage* src, TPoint dpos, sBox box)
{
    if (!isEnable() || !src || !src->isEnable() || src->pixelBytes != pixelBytes) return false;
    if (!channel::clipBltArea(imageSize, src->imageSize, dpos, box)) return false;
    blockImage::CommitWarningScope scope;
    // Whole blocks around the clipped box (the block edge of this kind).
    const int32_t x0 = box.x & ~BLOCK_UNIT_MASK, y0 = box.y & ~BLOCK_UNIT_MASK;
    const int32_t x1 = (box.x + box.w + BLOCK_UNIT_MASK) & ~BLOCK_UNIT_MASK;
    const int32_t y1 = (box.y + box.h + BLOCK_UNIT_MASK) & ~BLOCK_UNIT_MASK;
    const int32_t sc = x0 >> BLOCK_SHIFT, sr = y0 >> BLOCK_SHIFT;
    const int32_t dc = dpos.x >> BLOCK_SHIFT, dr = dpos.y >> BLOCK_SHIFT;
    const int32_t nc = (x1 - x0) >> BLOCK_SHIFT, nr = (y1 - y0) >> BLOCK_SHIFT;
    for (int32_t r = 0; r < nr; ++r) {
        for (int32_t c = 0; c < nc; ++c) {
            const SBlockPack* s = src->peekBlockBP(sc + c, sr + r);
            if (s && peekBlockBP(dc + c, dr + r)) copyBlockAt(dc + c, dr + r, s);
        }
    }
    return true;
}
