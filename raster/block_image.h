// The sparse tiled image behind every layer and mask: a grid of square blocks
// of 4096 bytes. A block either holds its own buffer (committed) or no memory
// at all and stands for one uniform value (bgCol). Blocks are committed when
// something writes into part of them; a write that covers a block whole only
// changes its uniform value; shrinkMemory (in the concrete classes) releases
// blocks whose bytes have all become equal.
//
// Rules of use:
// - The concrete class builds the grid in its constructor (initMembers, Create,
//   then buildBlocks); `enable` says whether that worked. Every operation
//   refuses a disabled image.
// - The native file, the filters and undo records reach blocks directly
//   through seekBlockBP and SBlockPack; the layout of a block buffer (rows of
//   unit * pixelBytes bytes, top-down, the full unit x unit square also at the
//   right and bottom edges) is binding.
// - The records are stored by block row, and a row exists only once one of
//   its blocks departs from the image's blank record (a fresh block), so an
//   empty image costs a row table and nothing per block. seekBlockBP (and
//   getBlock) create the row: the record is writable and keeps its address
//   until shrinkMemory releases rows that went blank again, or the grid is
//   rebuilt. Readers use peekBlockBP, which never allocates.
// - The pixel view of a block (obj) exists while the block is committed.
// - A block that cannot be allocated stays uncommitted; no write ever reaches
//   a missing buffer: the piece is dropped. The out-of-memory warning is told
//   once per public call (see CommitWarningScope), not once per failed block,
//   and shown only after the call has returned (showPendingCommitWarning).
//   A caller that refuses its whole work on a failed commit watches for
//   failures (CommitFailureWatch) and says so itself.
// - Walks cut a rectangle into pieces that each touch exactly one block (one
//   source and one destination block for effectArea) and call a routine per
//   piece, rows of pieces top to bottom, left to right within a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "raster/channel.h"
#include "raster/colour.h"
#include "raster/dib_core.h"
#include "raster/dyn_array.h"
#include "raster/geometry.h"

class CBlockImage;

// One block of a tiled image. In memory only (it holds pointers).
struct SBlockPack {
    TPoint bpos;        // block column and row
    sSize size;         // always the full unit square, also at the edges
    sBox box;           // the block's pixel area, clipped at the image edge
    bool commit;        // the block holds a buffer
    alignas(4) sBGRA bgCol;  // the uniform value while uncommitted; a commit fills the buffer with it
    uint8_t* vAddr;     // the buffer while committed, else nullptr
    uint32_t vLength;   // bytes of the buffer (unitBytes)
    CDibCore* obj;      // the block's pixel view, pointed at vAddr by commit
};
static_assert(sizeof(SBlockPack) == 64);

namespace blockImage {

// The allocator of block buffers; the file reader calls it on worker
// threads. The default one takes 4096-byte buffers from the block pool
// (raster/block_pool.h), which start on a page; an installed one gives
// memory from std::malloc or std::aligned_alloc (freeBlock hands what the
// pool did not give to std::free). Tests install one that fails. nullptr
// restores the default. Returns the previous one.
using TBlockAllocProc = void* (*)(size_t bytes);
TBlockAllocProc setBlockAllocProc(TBlockAllocProc proc);
// The same for the rows of block records (also std::free'd).
TBlockAllocProc setRowAllocProc(TBlockAllocProc proc);

// Shows the out-of-memory warning of a failed block commit.
void showCommitWarning();

// Collects failed commits while a public image operation runs; when the
// outermost such operation ends, the warning becomes pending (once) and the
// notify procedure is called. A failed commit outside any scope (a caller
// using seekBlockBP directly) makes it pending at once. Nothing is shown
// here: the end of a scope is a destructor, where a box (and its event loop)
// must not run and nothing may throw.
class CommitWarningScope {
public:
    CommitWarningScope();
    ~CommitWarningScope();
    CommitWarningScope(const CommitWarningScope&) = delete;
    CommitWarningScope& operator=(const CommitWarningScope&) = delete;
};

// Called when the warning becomes pending while no show is queued; answers
// whether it queued showPendingCommitWarning for later (the program hands
// it to its event loop). It must not throw and may be called from any
// thread. Without one the warning waits for the next showPendingCommitWarning.
// nullptr: none. Returns the previous one.
using TCommitNotifyProc = bool (*)();
TCommitNotifyProc setCommitNotifyProc(TCommitNotifyProc proc);
// Shows the pending warning once, from where the work has unwound; answers
// whether one was pending.
bool showPendingCommitWarning();
// Forgets the pending warning (a caller that reports the failure in its own
// message); answers whether one was pending.
bool dropPendingCommitWarning();

// While one lives, failed commits on this thread are counted for it (and
// for the watches around it), so that its owner can refuse its work. A
// watch that does not tell keeps them from becoming the pending warning:
// its owner reports the failure itself.
class CommitFailureWatch {
public:
    explicit CommitFailureWatch(bool tell = false);
    ~CommitFailureWatch();
    CommitFailureWatch(const CommitFailureWatch&) = delete;
    CommitFailureWatch& operator=(const CommitFailureWatch&) = delete;
    bool failed() const { return m_failures > 0; }

private:
    friend void noteCommitFailure();
    CommitFailureWatch* m_outer;
    bool m_tell;
    int64_t m_failures = 0;
};

// Called by commitBlock when a buffer cannot be had.
void noteCommitFailure();

// A block buffer of `bytes` from the installed allocator, nullptr when memory
// is short, and its release. The file reader calls allocBlock on worker
// threads, so an installed allocator must be safe to call from several
// threads at once.
void* allocBlock(size_t bytes);
void freeBlock(void* buffer);

}  // namespace blockImage

class CBlockImage {
public:
    virtual ~CBlockImage();
    CBlockImage(const CBlockImage&) = delete;
    CBlockImage& operator=(const CBlockImage&) = delete;

    bool enable = false;       // the grid was built completely
    uint32_t unitBytes = 0;    // bytes of one block buffer
    uint32_t pixelBytes = 0;   // 4 or 1
    psSize FPSZ;               // points at imageSize
    sSize unitSize{};          // block width and height in pixels
    int32_t BLOCK_UNIT = 0;
    int32_t BLOCK_UNIT_MASK = 0;
    int32_t BLOCK_SHIFT = 0;
    sSize imageSize{};
    sSize repSize{};           // block columns and rows
    // One pointer per block row (repSize.y), nullptr for a row whose blocks
    // are all still the blank record; a row holds repSize.x records.
    SBlockPack** blkRows = nullptr;
    // What every block of a missing row is: uncommitted, of the fresh value
    // (bgCol), no buffer, no view. Its bpos and box belong to no block.
    SBlockPack blankPack{};

    // Virtual operations, in the order of the original slots.
    virtual bool isEnable() const { return enable; }
    // Block geometry; the base sets 32-pixel blocks.
    virtual void initMembers();
    // Gives the block a buffer; false (and the block left uncommitted) when
    // memory is short. Concrete classes fill the new buffer with bgCol.
    virtual bool commitBlock(SBlockPack* pack);
    // Frees the buffer; bgCol is kept, so a caller releasing a block sets it first.
    virtual bool decommitBlock(SBlockPack* pack);
    // Prepares one new record (its view and background value).
    virtual bool initBlock(SBlockPack* pack) = 0;
    // Address of pixel (x, y) inside its block; see the concrete classes for
    // what a failed commit gives.
    virtual uint8_t* seekBlockPixel(int32_t x, int32_t y, bool need) = 0;
    virtual SBlockPack* seekBlock(int32_t x, int32_t y, bool need) = 0;

    // Drops every pixel and builds a fresh grid of uncommitted blocks.
    virtual bool Resize(int32_t w, int32_t h);

    // Committed blocks times unitBytes: the pixel memory in use.
    int64_t getImageDataBytes() const { return m_committed * int64_t(unitBytes); }
    int32_t getBlockCount() const { return blkRows ? repSize.x * repSize.y : 0; }
    // Record idx in row order (col + row * repSize.x), its row created as by
    // seekBlockBP; nullptr outside the grid.
    SBlockPack* getBlock(int32_t idx);

    // The record of block (col, row), committed first when need; nullptr
    // outside the grid (negative values included). The record is returned
    // whatever the commit's outcome: check `commit` before writing. When the
    // row cannot be allocated, a stand-in record whose commit always fails
    // (so writes to it are dropped) is returned.
    SBlockPack* seekBlockBP(int32_t col, int32_t row, bool need);
    // The record for reading: the block's own when its row exists, else
    // blankPack (read its commit, bgCol and vAddr, not its geometry).
    // nullptr outside the grid. Allocates nothing.
    const SBlockPack* peekBlockBP(int32_t col, int32_t row) const
    {
        if (static_cast<uint32_t>(col) >= static_cast<uint32_t>(repSize.x) ||
            static_cast<uint32_t>(row) >= static_cast<uint32_t>(repSize.y) || !blkRows)
            return nullptr;
        const SBlockPack* r = blkRows[row];
        return r ? r + col : &blankPack;
    }
    // peekBlockBP of the block holding pixel (x, y), coordinates unsigned.
    const SBlockPack* peekBlock(int32_t x, int32_t y) const
    {
        return peekBlockBP(int32_t(uint32_t(x) >> BLOCK_SHIFT), int32_t(uint32_t(y) >> BLOCK_SHIFT));
    }
    // The records of row `row` (repSize.x of them) when it exists.
    SBlockPack* rowOf(int32_t row) const { return blkRows ? blkRows[row] : nullptr; }
    // Rows that exist (the heap the records take is this times the row size).
    int32_t getRowCount() const { return m_rows; }
    // Heap bytes of the row table and the rows (a committed block adds its
    // buffer and its view).
    int64_t getRecordBytes() const;

    // fn(record, col, row) for every block in row order. The blocks of a
    // missing row are all blankPack; they are visited only withMissing.
    template <class Fn>
    void forEachBlock(bool withMissing, Fn&& fn) const
    {
        if (!blkRows) return;
        for (int32_t r = 0; r < repSize.y; ++r) {
            SBlockPack* row = blkRows[r];
            if (row)
                for (int32_t c = 0; c < repSize.x; ++c) fn(row + c, c, r);
            else if (withMissing)
                for (int32_t c = 0; c < repSize.x; ++c) fn(static_cast<const SBlockPack*>(&blankPack), c, r);
        }
    }
    // The pixel box of block (col, row), clipped at the image edge.
    sBox blockBox(int32_t col, int32_t row) const;

    // Intersect in place with (0, 0, width, height); false when nothing is left.
    bool clipping(sRect& r) const;
    bool clipping(sBox& box) const;

    // Block rectangle (right and bottom excluded) of the committed blocks;
    // (columns, rows, 0, 0) when there is none.
    sRect getValidateBlock() const;

    // The piece covers its block's valid area whole.
    static bool isWholeBlock(const SBlockPack* pack, const sBox& piece)
    {
        return piece.x == pack->box.x && piece.y == pack->box.y && piece.w == pack->box.w && piece.h == pack->box.h;
    }

    // Walks; each answers the clipping result. A walk calls fn once per
    // piece: fn(piece) / fn(dpos, piece in source coordinates).
    // filterArea: the box clipped to this image, cut at its blocks.
    template <class Fn>
    bool filterArea(sBox box, Fn&& fn);
    // This image is the source of a flat destination.
    template <class Fn>
    bool effectAreaTo(const CDibCore& dst, TPoint dstPos, sBox srcBox, Fn&& fn);
    // This image is the destination of a flat source.
    template <class Fn>
    bool effectAreaFrom(const CDibCore& src, TPoint dstPos, sBox srcBox, Fn&& fn);
    // This image is the destination of a block image of its own kind.
    template <class Fn>
    bool effectArea(const CBlockImage* src, TPoint dstPos, sBox srcBox, Fn&& fn);

    // Block for block over the overlap of both grids.
    bool simpleCopy(CBlockImage* src);
    // The clipped box widened to whole blocks; dpos must lie on block boundaries.
    bool simpleCopy(CBlockImage* src, TPoint dpos, sBox box);
    // Commits and copies the buffer of a committed source, else decommits;
    // the destination takes the source's bgCol either way.
    void copyBlock(SBlockPack* dst, const SBlockPack* src);
    // copyBlock into block (col, row), creating its row only when needed.
    void copyBlockAt(int32_t col, int32_t row, const SBlockPack* src);

    // Writes h rows of w bytes (row r at src + r * stride) into the byte
    // planes of `planes` (bit k: byte k of each pixel, so 1 for a mask) of
    // the box at (x, y), cut to the image. A piece whose bytes are all one
    // value commits nothing: an uncommitted block already holding that value
    // in those planes is left alone, and one the piece covers whole takes it
    // as its uniform value; other pieces are written into committed blocks.
    // So what a writer of decoded rows costs follows what the rows hold.
    // Concrete classes wrap it (CBlockVMTC::copyPlaneRows, CBlockVCH::copyRows).
    bool copyPlanes(int32_t x, int32_t y, uint32_t planes, const uint8_t* src, size_t stride, int32_t w, int32_t h);

    // Gives block (col, row) a buffer the caller has already written whole
    // (unitBytes from blockImage::allocBlock, e.g. unpacked on a worker
    // thread): the block is committed on it without the fill, and the image
    // owns it from then on. A block already committed takes its bytes by copy.
    // False when the row or the block's view cannot be had (noted as a failed
    // commit): the buffer is freed and the block keeps what it held.
    bool adoptBlock(int32_t col, int32_t row, uint8_t* filled);

protected:
    CBlockImage();
    // Sets the geometry of a w x h image of b bytes per pixel; the grid is
    // built afterwards (buildBlocks). Calls the virtual initMembers, so the
    // concrete constructor calls it.
    void Create(int32_t w, int32_t h, uint32_t b);
    bool buildBlocks();
    // Decommits every block, releases the views and the records.
    void freeBlocks();
    // Hooks around the grid: before the records are initialised (count
    // blocks) and after they are released.
    virtual bool prepareBlocks(int32_t count);
    virtual void releaseBlocks();
    // Releases the view; called for each record of a released row.
    virtual void freeBlockView(SBlockPack* pack);
    // The base commit, then a new view of type View on the buffer; the view
    // lives while the block is committed (decommitBlock frees it through
    // freeBlockView). False, the block left uncommitted, when memory is short.
    template <class View>
    bool commitWithView(SBlockPack* pack, paInt table)
    {
        if (!CBlockImage::commitBlock(pack)) return false;
        auto* view = new (std::nothrow) View;
        if (!view) {
            CBlockImage::decommitBlock(pack);
            blockImage::noteCommitFailure();
            return false;
        }
        view->attach(pack, table);
        pack->obj = view;
        return true;
    }
    // Set while adoptBlock commits: the buffer the base commitBlock takes
    // instead of allocating one. A concrete commitBlock that sees it set
    // before committing leaves the buffer's bytes as they are.
    uint8_t* m_adopted = nullptr;
    bool adopting() const { return m_adopted != nullptr; }
    // Frees every row whose records all equal the blank record again (after
    // shrinkMemory); answers the rows freed.
    int32_t releaseBlankRows();
    // Told by copyPlanes when an uncommitted block took a new uniform value.
    virtual void uniformChanged(SBlockPack* pack);
    // The box, clipped to the image, is the whole image.
    bool coversImage(sBox box) const
    {
        return clipping(box) && box.x == 0 && box.y == 0 && box.w == imageSize.x && box.h == imageSize.y;
    }
    // Whether a uniform write of piece (inside one block) can leave the
    // block's row missing: the row is missing and either the write covers
    // the whole image (the caller then applies it to blankPack) or it covers
    // the block whole and onValue(blank value) keeps the blank value.
    template <class OnValue>
    bool blankStays(const sBox& piece, bool wholeImage, OnValue&& onValue) const
    {
        const int32_t row = piece.y >> BLOCK_SHIFT;
        if (rowOf(row)) return false;
        if (wholeImage) return true;
        const sBox b = blockBox(piece.x >> BLOCK_SHIFT, row);
        if (piece.x != b.x || piece.y != b.y || piece.w != b.w || piece.h != b.h) return false;
        sBGRA v = blankPack.bgCol;
        onValue(v);
        return v.all == blankPack.bgCol.all;
    }

private:
    // Creates row `row` from blankPack; false when memory is short.
    bool makeRow(int32_t row);
    void freeRow(int32_t row);
    // The stand-in record for a row that could not be allocated.
    SBlockPack m_lostPack{};
    // Kept by commitBlock, decommitBlock, makeRow and freeRow, so that what
    // an image costs is known without a walk.
    int64_t m_committed = 0;
    int32_t m_rows = 0;

    template <class Fn>
    void cutRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Fn&& fn) const;
};

// ---- walk templates ----

template <class Fn>
void CBlockImage::cutRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Fn&& fn) const
{
    const int32_t notMask = ~BLOCK_UNIT_MASK;
    for (int32_t y = y0; y < y1;) {
        const int32_t ny = (y & notMask) + BLOCK_UNIT < y1 ? (y & notMask) + BLOCK_UNIT : y1;
        for (int32_t x = x0; x < x1;) {
            const int32_t nx = (x & notMask) + BLOCK_UNIT < x1 ? (x & notMask) + BLOCK_UNIT : x1;
            fn(sBox{{{x, y, nx - x, ny - y}}});
            x = nx;
        }
        y = ny;
    }
}

template <class Fn>
bool CBlockImage::filterArea(sBox box, Fn&& fn)
{
    if (!isEnable() || !clipping(box)) return false;
    blockImage::CommitWarningScope scope;
    cutRect(box.x, box.y, box.x + box.w, box.y + box.h, fn);
    return true;
}

template <class Fn>
bool CBlockImage::effectAreaTo(const CDibCore& dst, TPoint dstPos, sBox srcBox, Fn&& fn)
{
    if (!isEnable() || !dst.isEnable() || !channel::clipBltArea(dst.m_size, imageSize, dstPos, srcBox)) return false;
    blockImage::CommitWarningScope scope;
    const int32_t dx = dstPos.x - srcBox.x, dy = dstPos.y - srcBox.y;
    cutRect(srcBox.x, srcBox.y, srcBox.x + srcBox.w, srcBox.y + srcBox.h,
            [&](const sBox& piece) { fn(TPoint{piece.x + dx, piece.y + dy}, piece); });
    return true;
}

template <class Fn>
bool CBlockImage::effectAreaFrom(const CDibCore& src, TPoint dstPos, sBox srcBox, Fn&& fn)
{
    if (!isEnable() || !src.isEnable() || !channel::clipBltArea(imageSize, src.m_size, dstPos, srcBox)) return false;
    blockImage::CommitWarningScope scope;
    const int32_t sx = srcBox.x - dstPos.x, sy = srcBox.y - dstPos.y;
    cutRect(dstPos.x, dstPos.y, dstPos.x + srcBox.w, dstPos.y + srcBox.h, [&](const sBox& piece) {
        fn(TPoint{piece.x, piece.y}, sBox{{{piece.x + sx, piece.y + sy, piece.w, piece.h}}});
    });
    return true;
}

template <class Fn>
bool CBlockImage::effectArea(const CBlockImage* src, TPoint dstPos, sBox srcBox, Fn&& fn)
{
    if (!isEnable() || !src->isEnable() || !channel::clipBltArea(imageSize, src->imageSize, dstPos, srcBox))
        return false;
    blockImage::CommitWarningScope scope;
    const int32_t dx = dstPos.x - srcBox.x, dy = dstPos.y - srcBox.y;
    // First at the source's block boundaries, then each piece at the
    // destination's; both images are of one kind, so one block edge serves.
    cutRect(srcBox.x, srcBox.y, srcBox.x + srcBox.w, srcBox.y + srcBox.h, [&](const sBox& sp) {
        cutRect(sp.x + dx, sp.y + dy, sp.x + dx + sp.w, sp.y + dy + sp.h, [&](const sBox& dp) {
            fn(TPoint{dp.x, dp.y}, sBox{{{dp.x - dx, dp.y - dy, dp.w, dp.h}}});
        });
    });
    return true;
}

// The view of one block of a tiled image: a flat buffer of type Base (TMTC or
// TChannel) on the block's buffer and the image's shared row table. Owns
// neither; every Base operation works on it in block coordinates. Not enabled
// while the block is uncommitted.
template <class Base> class TBlockView : public Base {
public:
    TBlockView() = default;
    ~TBlockView() override { freeMembers(); }

    SBlockPack* blockPack = nullptr;

    void attach(SBlockPack* pack, paInt table)
    {
        blockPack = pack;
        this->m_dwWidth = pack->size.x;
        this->m_dwHeight = pack->size.y;
        this->m_pTable = table;
        this->m_pBuffer = pack->vAddr;
    }
    // The buffer belongs to the block record and the table to the image.
    void freeMembers() override
    {
        this->m_dwWidth = 0;
        this->m_dwHeight = 0;
        this->m_pBuffer = nullptr;
        this->m_pTable = nullptr;
    }
    bool Resize(int32_t, int32_t) override { return false; }
    void releaseRows(int32_t, int32_t) = delete;  // the block's buffer is not its own
    int32_t getImageDataBytes() const override { return blockPack ? int32_t(blockPack->vLength) : 0; }
    void commit(uint8_t* ptr) { this->m_pBuffer = ptr; }
    uint8_t* decommit()
    {
        uint8_t* p = this->m_pBuffer;
        this->m_pBuffer = nullptr;
        return p;
    }
};
