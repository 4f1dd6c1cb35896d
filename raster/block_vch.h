// The tiled image of every mask (selection): 8-bit coverage values 0..255 in
// 64 x 64 blocks of 4096 bytes, a fresh block standing for 0 (unselected).
// Adds a per-block view (TVChannel), pixel and row access, copies to and from
// flat TChannel images and between masks, fills and XOR, the release of
// uniform blocks, content bounds, growing and shrinking by one pixel, masks
// made from a layer's luma or alpha, and previews.
//
// Rules of use:
// - Piece rule of every write: a committed block is changed in its view; an
//   uncommitted block that a piece covers whole only changes its bgCol (only
//   its low byte is the value); otherwise the block is committed (filled with
//   the old value) and the piece written. A block that cannot be committed
//   drops its piece.
// - Reads never commit: uniform blocks are read as their value. findRect and
//   findBlockRect allocate nothing, so they may run on every selection change.
// - getColor, setPixel and seekPixelNC do not range-check beyond the grid;
//   callers keep coordinates inside the image.
// - A mask of zero area is not enabled; every operation refuses it.
// - copyArea and the grow and shrink routines accept src == this (copyArea
//   and the plain grow and shrink then read from a copy).
#pragma once

#include <cstdint>
#include <string>

#include "raster/block_image.h"
#include "raster/channel.h"
#include "raster/mtc.h"

class CBlockVMTC;

// The view of one mask block: a 64 x 64 TChannel, rows top-down through the
// image's shared row table.
class TVChannel : public TBlockView<TChannel> {
public:
    int32_t getSkipLineSize() const override { return 64; }
};

class CBlockVCH : public CBlockImage {
public:
    // The grid is built only for a positive area.
    CBlockVCH(int32_t w, int32_t h);
    // Same size, blocks and values as src, with own buffers.
    explicit CBlockVCH(CBlockVCH* src);
    ~CBlockVCH() override;

    SDynArray ytblArray{};   // 64 row offsets shared by every view: i * 64
    uint32_t initAlpha = 0;  // value of every block of a fresh grid

    bool isEnable() const override { return enable && ytblArray.ptr; }
    void initMembers() override;
    bool commitBlock(SBlockPack* pack) override;
    bool decommitBlock(SBlockPack* pack) override;
    bool initBlock(SBlockPack* pack) override;
    // The byte's address; when the block cannot be committed (or lies outside
    // the grid), a scratch byte holding the value, so a write is dropped.
    uint8_t* seekBlockPixel(int32_t x, int32_t y, bool need) override;
    SBlockPack* seekBlock(int32_t x, int32_t y, bool need) override;

    TVChannel* viewOf(const SBlockPack* pack) const { return static_cast<TVChannel*>(pack->obj); }

    // ---- pixels ----
    // The byte, or the value of an uncommitted block; 0 outside the grid.
    uint32_t getColor(int32_t x, int32_t y) const;
    // getColor with (x, y) limited into the image.
    uint32_t PixelGet(int32_t x, int32_t y) const;
    // 0 outside the image.
    uint32_t pixelGet2(int32_t x, int32_t y) const;
    // Commit the block; (x, y) must lie in the image.
    void setPixel(int32_t x, int32_t y, uint32_t col);
    uint8_t* seekPixelNC(int32_t x, int32_t y);
    uint8_t* seekPixel(int32_t x, int32_t y);

    // ---- rows ----
    // len bytes into row y from column x (cut at the right edge); answers the
    // bytes written, 0 for a row outside the image.
    int32_t copyLine(int32_t x, int32_t y, const uint8_t* src, int32_t len);
    // The reading twin; uniform blocks give their value.
    int32_t getLine(int32_t x, int32_t y, uint8_t* dst, int32_t len) const;
    // h rows of w bytes at (x, y): copyPlanes, which keeps uniform pieces uniform.
    bool copyRows(int32_t x, int32_t y, const uint8_t* src, size_t stride, int32_t w, int32_t h)
    {
        return copyPlanes(x, y, 1, src, stride, w, h);
    }

    // ---- copies with flat channels ----
    bool copy(const TChannel* src, TPoint dpos, sBox box);
    bool copy(const TChannel* src, int32_t dx, int32_t dy);
    // Uniform blocks are written as a fill of their value; with fast, those
    // of value 0 are skipped (the destination is known to be cleared).
    bool copyTo(TChannel* dst, TPoint dpos, sBox box, bool fast) const;
    bool copyTo(TChannel* dst, int32_t dx, int32_t dy, bool fast) const;

    // ---- copies between masks: fnPut(destination byte, source byte) ----
    bool copyArea(CBlockVCH* src, TPoint dpos, sBox box, fptrMixPixel1 fnPut);
    bool copyArea(CBlockVCH* src, TPoint dpos, sBox box);
    bool copyArea(CBlockVCH* src, int32_t dx, int32_t dy);

    // ---- fills and XOR ----
    bool fillArea(sBox box, uint32_t color);
    // r is written back clipped to the image.
    bool fillArea(sRect& r, uint32_t color);
    // Everything outside r (right and bottom excluded); true when any band was filled.
    bool fillOutside(const sRect& r, uint32_t val);
    bool fillOutside(const sBox& box, uint32_t val);
    bool effectXor(sBox box, uint32_t mask);
    void FilterXor(uint32_t mask);

    // Releases every committed block whose 4096 bytes are equal; answers the count.
    int32_t shrinkMemory();

    // ---- content bounds (nothing is committed or allocated) ----
    // Union of the 64 x 64 squares (not clipped) of the blocks that are
    // committed or hold a value other than 0.
    bool findBlockRect(sRect& r) const;
    // The exact bounds of the non-zero pixels (right and bottom excluded).
    bool findRect(sRect& r) const;

    // ---- growing and shrinking by one pixel (3 x 3 maximum / minimum) ----
    // Reads of src are clamped into src, so the image edge repeats; only the
    // processed rectangle of this mask is written.
    // Over src's non-empty blocks grown by one pixel: the selection can grow
    // across the border of its blocks.
    bool makeInflateFast(CBlockVCH* src);
    // Over src's non-empty blocks only (the older behaviour, kept for replay).
    bool makeInflateFast_Old(CBlockVCH* src);
    bool makeDeflateFast(CBlockVCH* src);
    // The pixel-by-pixel forms (same results as the fast _Old and deflate).
    bool makeInflate(CBlockVCH* src);
    bool makeDeflate(CBlockVCH* src);

    // ---- masks from a layer (over the layer's size clipped to this mask) ----
    // Luma (or 255 - luma with inv) times alpha / 255.
    bool makeFromValue(const CBlockVMTC* tc, bool inv);
    // The layer's alpha.
    bool makeFromMask(const CBlockVMTC* tc);

    // ---- previews ----
    // srcBox of this mask into dstBox of dst as opaque grey, bilinear; the
    // scale of each axis is the ratio of the two boxes' extents.
    void makePreviewImg(TMTC* dst, const sBox& dstBox, const sBox& srcBox) const;
    // Box-filtered thumbnail as grey with alpha 0 (v * 0x010101).
    void FilterSmallenPart(TMTC* dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                           int32_t simgW, int32_t simgH) const;
    // The whole mask into a smaller one (16 samples per pixel), then dst->shrinkMemory.
    bool FilterSmallenHQ(CBlockVCH* dst) const;
    // Debug dump as an 8-bit BMP.
    bool saveBmp(const std::string& path) const;

protected:
    void freeBlockView(SBlockPack* pack) override;

private:
    void construct(int32_t w, int32_t h);
    bool commitForWrite(SBlockPack* pack) { return pack->commit || commitBlock(pack); }
    const SBlockPack* blockAt(int32_t x, int32_t y) const
    {
        return peekBlockBP(x >> 6, y >> 6);
    }
    // Piece rule of a write with a uniform-value form and a view form.
    template <class OnValue, class OnView>
    bool writePieces(const sBox& box, OnValue onValue, OnView onView);
    // src's pixels x0 - 1 .. x0 + n of row y, both clamped into src.
    static void readRowClamped(const CBlockVCH* src, int32_t y, int32_t x0, int32_t n, uint8_t* dst);
    // The row-buffer form of the 3 x 3 maximum (grow) or minimum over r.
    bool filter3x3Fast(const CBlockVCH* src, const sRect& r, bool grow);
    bool filter3x3(CBlockVCH* src, bool grow);
    // The rectangle the grow and shrink routines process; false when empty.
    bool filterRect(const CBlockVCH* src, int32_t grow, sRect& r) const;
    template <class ValueOf>
    bool makeFromLayer(const CBlockVMTC* tc, ValueOf valueOf);
};
