#include "raster/block_image.h"

#include <cstdlib>
#include <cstring>

#include "platform/zb_config.h"
#include "raster/ex_utils.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace blockImage {

namespace {

void* defaultAlloc(size_t bytes) { return std::malloc(bytes); }

TBlockAllocProc g_alloc = defaultAlloc;

// One UI thread paints; the counters are per thread so a worker never
// swallows another thread's warning.
thread_local int g_scopeDepth = 0;
thread_local bool g_failed = false;

}  // namespace

TBlockAllocProc setBlockAllocProc(TBlockAllocProc proc)
{
    TBlockAllocProc old = g_alloc;
    g_alloc = proc ? proc : defaultAlloc;
    return old;
}

void showCommitWarning() { zbConfig::showWarning(zbRes::loadString(zbStr::S_BLOCK_OUT_OF_MEMORY)); }

CommitWarningScope::CommitWarningScope() { ++g_scopeDepth; }

CommitWarningScope::~CommitWarningScope()
{
    if (--g_scopeDepth == 0 && g_failed) {
        g_failed = false;
        showCommitWarning();
    }
}

void noteCommitFailure()
{
    // The original showed a modal box per failed block, which stacks hundreds
    // of boxes inside one large fill; one box per operation says the same.
    if (g_scopeDepth > 0)
        g_failed = true;
    else
        showCommitWarning();
}

void* allocBlock(size_t bytes) { return g_alloc(bytes); }

}  // namespace blockImage

CBlockImage::CBlockImage() : FPSZ(&imageSize) { dynArray::initDynArray(blkArray); }

CBlockImage::~CBlockImage()
{
    // The concrete destructor has released its blocks already (its virtual
    // hooks are gone by now); this only catches what is left.
    if (blkArray.ptr) {
        SBlockPack* p = dynArray::items<SBlockPack>(blkArray);
        for (int32_t i = 0; i < blkArray.num; ++i) {
            std::free(p[i].vAddr);
            p[i].vAddr = nullptr;
        }
        dynArray::freeDynArray(blkArray);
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
    dynArray::initDynArray(blkArray);
}

bool CBlockImage::prepareBlocks(int32_t) { return true; }

void CBlockImage::releaseBlocks() {}

void CBlockImage::freeBlockView(SBlockPack* pack) { pack->obj = nullptr; }

bool CBlockImage::buildBlocks()
{
    const int32_t count = repSize.x * repSize.y;
    if (count <= 0) return false;
    if (!dynArray::allocDynArray(blkArray, sizeof(SBlockPack), count)) return false;
    std::memset(blkArray.ptr, 0, size_t(count) * sizeof(SBlockPack));
    if (!prepareBlocks(count)) return false;
    SBlockPack* p = dynArray::items<SBlockPack>(blkArray);
    for (int32_t r = 0; r < repSize.y; ++r) {
        for (int32_t c = 0; c < repSize.x; ++c, ++p) {
            p->bpos = {c, r};
            p->size = unitSize;
            p->box.x = c * unitSize.x;
            p->box.y = r * unitSize.y;
            p->box.w = std::min(unitSize.x, imageSize.x - p->box.x);
            p->box.h = std::min(unitSize.y, imageSize.y - p->box.y);
            p->commit = false;
            p->bgCol.all = 0x00FFFFFFu;
            p->vAddr = nullptr;
            p->vLength = unitBytes;
            p->obj = nullptr;
            if (!initBlock(p)) return false;
        }
    }
    return true;
}

void CBlockImage::freeBlocks()
{
    if (blkArray.ptr) {
        SBlockPack* p = dynArray::items<SBlockPack>(blkArray);
        for (int32_t i = 0; i < blkArray.num; ++i) {
            decommitBlock(&p[i]);
            freeBlockView(&p[i]);
        }
        dynArray::freeDynArray(blkArray);
    }
    releaseBlocks();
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

int64_t CBlockImage::getImageDataBytes() const
{
    int64_t n = 0;
    const SBlockPack* p = dynArray::items<SBlockPack>(blkArray);
    for (int32_t i = 0; i < blkArray.num; ++i)
        if (p[i].commit) ++n;
    return n * unitBytes;
}

bool CBlockImage::commitBlock(SBlockPack* pack)
{
    if (!pack->commit) {
        void* mem = blockImage::allocBlock(pack->vLength);
        if (!mem) {
            blockImage::noteCommitFailure();
            return false;
        }
        pack->vAddr = static_cast<uint8_t*>(mem);
        pack->commit = true;
    }
    return pack->commit;
}

bool CBlockImage::decommitBlock(SBlockPack* pack)
{
    if (pack->vAddr && pack->commit) {
        pack->commit = false;
        std::free(pack->vAddr);
        pack->vAddr = nullptr;
    }
    return true;
}

SBlockPack* CBlockImage::seekBlockBP(int32_t col, int32_t row, bool need)
{
    if (static_cast<uint32_t>(col) >= static_cast<uint32_t>(repSize.x) ||
        static_cast<uint32_t>(row) >= static_cast<uint32_t>(repSize.y) || !blkArray.ptr)
        return nullptr;
    SBlockPack* pack = getBlock(col + row * repSize.x);
    if (need) commitBlock(pack);
    return pack;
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
    const SBlockPack* p = dynArray::items<SBlockPack>(blkArray);
    for (int32_t i = 0; i < blkArray.num; ++i) {
        if (!p[i].commit) continue;
        r.x0 = std::min(r.x0, p[i].bpos.x);
        r.y0 = std::min(r.y0, p[i].bpos.y);
        r.x1 = std::max(r.x1, p[i].bpos.x + 1);
        r.y1 = std::max(r.y1, p[i].bpos.y + 1);
    }
    return r;
}

bool CBlockImage::filterArea(sBox box, uintptr_t v0, uintptr_t v1, fptrBlkFlt fnFlt)
{
    return forEachPiece(box, [&](const sBox& piece) { fnFlt(this, piece, v0, v1); });
}

bool CBlockImage::effectAreaTo(CDibCore* dst, TPoint dstPos, sBox srcBox, uintptr_t v0, uintptr_t v1,
                               fptrBlkEfctTo fnEffectTo)
{
    if (!dst || !dst->isEnable()) return false;
    return forEachPieceTo(dst->m_size, dstPos, srcBox,
                          [&](const TPoint& dp, const sBox& piece) { fnEffectTo(dst, this, dp, piece, v0, v1); });
}

bool CBlockImage::effectAreaFrom(const CDibCore* src, TPoint dstPos, sBox srcBox, uintptr_t v0, uintptr_t v1,
                                 fptrBlkEfctFrom fnEffectFrom)
{
    if (!src || !src->isEnable()) return false;
    return forEachPieceFrom(src->m_size, dstPos, srcBox,
                            [&](const TPoint& dp, const sBox& piece) { fnEffectFrom(this, src, dp, piece, v0, v1); });
}

bool CBlockImage::effectArea(CBlockImage* src, TPoint dstPos, sBox srcBox, uintptr_t v0, uintptr_t v1,
                             fptrBlkEfct fnEffect)
{
    if (!src) return false;
    return forEachPiecePair(src, dstPos, srcBox,
                            [&](const TPoint& dp, const sBox& piece) { fnEffect(this, src, dp, piece, v0, v1); });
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

bool CBlockImage::simpleCopy(CBlockImage* src)
{
    if (!isEnable() || !src || !src->isEnable() || src->pixelBytes != pixelBytes) return false;
    blockImage::CommitWarningScope scope;
    const int32_t cols = std::min(repSize.x, src->repSize.x);
    const int32_t rows = std::min(repSize.y, src->repSize.y);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) copyBlock(seekBlockBP(c, r, false), src->seekBlockBP(c, r, false));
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
            const SBlockPack* s = src->seekBlockBP(sc + c, sr + r, false);
            SBlockPack* d = seekBlockBP(dc + c, dr + r, false);
            if (s && d) copyBlock(d, s);
        }
    }
    return true;
}
