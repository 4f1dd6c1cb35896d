// The tiled image of every layer: 32-bit sBGRA pixels (straight alpha) in
// 32 x 32 blocks of 4096 bytes, a fresh block standing for transparent white
// (0x00FFFFFF). Adds a per-block pixel view (TVMTC), a tracer of at most four
// rectangles covering every block with content, pixel and row access, fills,
// content bounds, block copies, the exchange with flat TMTC images, and the
// compositing, clipping groups, transforms and previews built on them.
//
// Rules of use:
// - Piece rule of every write: a committed block is changed in its view; an
//   uncommitted block that a piece covers whole only changes its bgCol;
//   otherwise the block is committed (its buffer filled with the old bgCol)
//   and the piece written. A block that cannot be committed drops its piece.
// - Area operations end by rebuilding the tracer (setupTraceRect); pixel and
//   row writes add each newly committed block to it. The tracer lets
//   compositing skip empty parts of a layer.
// - Reads never commit: uniform blocks are read as their value.
// - setPixel, seekPixelNC, getColor and PixelGetY do not range-check beyond
//   what their comments say; callers keep coordinates inside.
// - The compositing members that read a layer's attributes (mode, opacity,
//   dithering) live with the layer records in document/layer_blt.h; the
//   members here take the put routine and opacity already chosen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/block_image.h"
#include "raster/byte_rect.h"
#include "raster/channel.h"
#include "raster/mix_pixel.h"
#include "raster/mtc.h"
#include "raster/rect_tracer.h"

class CBlockVMTC;

// The view of one layer block: a 32 x 32 TMTC.
class TVMTC : public TBlockView<TMTC> {
public:
    int32_t getSkipLineSize() const override { return blockPack ? blockPack->size.x : 0; }
};

class CBlockVMTC : public CBlockImage {
public:
    static constexpr int32_t kBlockUnit = 32;  // the side of a block
    CBlockVMTC(int32_t w, int32_t h);
    // Same size, blocks and uniform values as src, with own buffers.
    explicit CBlockVMTC(CBlockVMTC* src);
    ~CBlockVMTC() override;

    // Told when this image is about to lose its pixels (Resize, destruction),
    // for a reader that copies them later than it asked to.
    class IReleaseWatch {
    public:
        virtual ~IReleaseWatch() = default;
        virtual void released(CBlockVMTC* img) = 0;
    };

    SDynArray ytblArray{};     // 32 row offsets shared by every view: i * 128
    sBGRA initColor{};         // value of every block of a fresh grid
    SRectTracer rectTrace{};   // covers every committed block and every uniform block with alpha
    IReleaseWatch* releaseWatch = nullptr;  // at most one; not copied

    bool isEnable() const override { return enable && ytblArray.ptr; }
    bool commitBlock(SBlockPack* pack) override;
    bool decommitBlock(SBlockPack* pack) override;
    bool initBlock(SBlockPack* pack) override;
    // The pixel address; when the block cannot be committed, a scratch pixel
    // holding bgCol, so a write through it is dropped.
    uint8_t* seekBlockPixel(int32_t x, int32_t y, bool need) override;
    SBlockPack* seekBlock(int32_t x, int32_t y, bool need) override;
    bool Resize(int32_t w, int32_t h) override;

    TVMTC* viewOf(const SBlockPack* pack) const { return static_cast<TVMTC*>(pack->obj); }

    // ---- tracer ----
    int32_t setupTraceRect();
    // box (source coordinates) cut to tracer rectangle idx; dpos moves with
    // the box's origin. False when they do not meet.
    bool intersectTraceRect(int32_t idx, TPoint& dpos, sBox& box) const;

    // ---- pixels ----
    // The pixel, or bgCol of an uncommitted block; 0 outside the grid.
    uint32_t getColor(int32_t x, int32_t y) const;
    // initColor outside the image.
    uint32_t getColor2(int32_t x, int32_t y) const;
    // getColor with (x, y) limited into the image.
    uint32_t PixelGet(int32_t x, int32_t y) const;
    // Luma 0..255; (x, y) must lie in the grid.
    uint32_t PixelGetY(int32_t x, int32_t y) const;
    // (x, y) must lie in the image; commits.
    void setPixel(int32_t x, int32_t y, uint32_t col);
    psBGRA seekPixelNC(int32_t x, int32_t y);
    psBGRA seekPixel(int32_t x, int32_t y);

    // ---- rows of one byte plane (0 = B, 1 = G, 2 = R, 3 = A) ----
    int32_t copyLine(int32_t x, int32_t y, int32_t ch, const uint8_t* src, int32_t len);
    int32_t getLine(int32_t x, int32_t y, int32_t ch, uint8_t* dst, int32_t len) const;
    // A 1-bit row, most significant bit first: set = black, clear = white; alpha kept.
    int32_t copyLine1(int32_t x, int32_t y, const uint8_t* src, int32_t blen);
    // h rows of w bytes into the planes of `planes` (bit k: plane k) at (x,
    // y): copyPlanes, which keeps uniform pieces uniform.
    bool copyPlaneRows(int32_t x, int32_t y, uint32_t planes, const uint8_t* src, size_t stride, int32_t w, int32_t h)
    {
        return copyPlanes(x, y, planes, src, stride, w, h);
    }

    // ---- fills and bit operations ----
    bool maskImage(sBox box, uint32_t mask, uint32_t data);
    bool fillImage(const sBox& box, uint32_t color);
    void fillImageAll(uint32_t color);
    bool setAlpha(const sBox& box, uint32_t val);
    void setAlphaAll(uint32_t val);
    bool effectXor(sBox box, uint32_t mask);
    void FilterXor(uint32_t mask);
    void PixelFill(uint32_t val);

    // Releases every committed block whose 1024 words are equal; answers the count.
    int32_t shrinkMemory();

    // ---- content bounds ----
    // Union of the 32 x 32 squares of blocks that are committed or uniform with alpha.
    bool findBlockRect(sRect& r) const;
    // The same, a committed block counting only when some pixel has alpha.
    bool findVisibleRect(sRect& r) const;
    // The exact bounds of the pixels with alpha (right and bottom excluded).
    bool findRect(sRect& r) const;

    // ---- block copies ----
    bool simpleCopy(CBlockImage* src);
    bool simpleCopy(CBlockImage* src, TPoint dpos, sBox box);
    bool copyArea(CBlockVMTC* src, TPoint dpos, sBox box);
    bool copyArea(CBlockVMTC* src);

    // ---- exchange with flat images ----
    // Committed pieces through TMTC::bltEx; uniform pieces written as their
    // plain value at any opacity (with fast, transparent ones skipped).
    bool bltTo(TMTC* dst, TPoint dpos, sBox box, uint32_t alpha, bool fast);
    bool bltTo(TMTC* dst, int32_t dx, int32_t dy, uint32_t alpha, bool fast);
    bool bltFrom(const TMTC* src, TPoint dpos, sBox box, uint32_t alpha);
    bool bltFrom(const TMTC* src, int32_t dx, int32_t dy, uint32_t alpha);
    // Paints col through a channel: fnPut(pixel, col, channel byte).
    bool bltFromCH(const TChannel* src, TPoint dpos, sBox box, uint32_t col, fptrPixelPut4core fnPut);

    // ---- debug dumps (BMP) ----
    bool saveBmp(const std::string& path);
    bool saveBmpAlpha(const std::string& path);

    // ==== compositing (block_compose.cpp) ====
    // Mixes a box of src into this image keeping alpha: the destination alpha
    // is scaled by dA, then fnPut(pixel, source, sA).
    bool mixWith(CBlockVMTC* src, TPoint dpos, sBox box, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut);
    bool mixWithEx(CBlockVMTC* src, TPoint dpos, sBox box, uint32_t dA, uint32_t sA, const sTCMixParam& mix);
    // This image into a flat image keeping alpha.
    bool mixTo(TMTC* dst, TPoint dpos, sBox box, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut);
    // Only over the tracer's rectangles.
    bool mixToEx(TMTC* dst, TPoint dpos, sBox box, uint32_t dA, uint32_t sA, const sTCMixParam& mix);

    // Composites this layer image onto a flat image through a put at an
    // opacity, over the tracer's rectangles; uniform transparent blocks are
    // skipped. False for opacity 0.
    bool layerBltTo(TMTC* dst, TPoint dpos, sBox box, uint32_t trans, fptrPixelPut4core fnPutA);
    // Composites a box of src into this image (the piece rules of a write).
    bool layerBlt(CBlockVMTC* src, TPoint dpos, sBox box, uint32_t trans, fptrPixelPut4core fnPutA);
    // The older blit: a row routine for committed blocks and a pixel routine
    // for uniform ones. Onto a flat image / onto another layer image (where
    // the written pieces end opaque).
    bool layerOldBltTo(TMTC* dst, TPoint dpos, sBox box, uint32_t trans, fptrBltLine fnLine,
                       fptrPixelPut4core fnPixel);
    bool oldBltTo(CBlockVMTC* dst, TPoint dpos, sBox box, uint32_t trans, fptrBltLine fnLine,
                  fptrPixelPut4core fnPixel);

    // ---- clipping groups: src is painted only where this image has alpha ----
    // dstBox / srcBox: each image's size and its offset of the paper;
    // destination pixel (x, y) takes source pixel (x + srcBox.x - dstBox.x,
    // y + srcBox.y - dstBox.y). A base narrower or lower than one block is
    // left alone.
    bool clipBltTo(CBlockVMTC* src, const sBox& dstBox, const sBox& srcBox, uint32_t alpha,
                   fptrPixelPut4core fnPutA);
    // One source block's rect (block coordinates) onto the destination block at dstPos.
    void clippingBlockBlt(SBlockPack* dstBlock, const SBlockPack* srcBlock, TPoint dstPos, const sRect& srcRect,
                          uint32_t alpha, fptrPixelPut4core fnPut);
    bool clipBltBlkToBlkCheckAndBlt(SBlockPack* dstBlk, const SBlockPack* srcBlk, TPoint dstPos, sBox srcBox,
                                    uint32_t alpha, fptrPixelPut4core fnPut);
    bool clipBltBlkTCFrom(CBlockVMTC* src, TPoint dpos, sBox box, uint32_t alpha, fptrPixelPut4core fnPut);
    bool clipBltTcFrom(const TMTC* src, TPoint dpos, sBox box, uint32_t alpha, fptrPixelPut4core fnPut);

    // ---- transforms ----
    bool flipLR(const sBox& box);
    bool flipTB(const sBox& box);
    bool rot180(const sBox& box);
    // Into a flat image of swapped size.
    bool rot90(TMTC* dst, bool right);
    // Into another layer image at ofs.
    bool rot90(TPoint ofs, CBlockVMTC* dst, bool right);

    // ---- previews ----
    void makePreview(TMTC* dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t docw,
                     int32_t doch);
    void FilterSmallenPart(TMTC* dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                           int32_t simgW, int32_t simgH);
    // The pixels of a FilterSmallenPart into dst (same sx, sy, simgW, simgH)
    // that read a source pixel of changed (this image's coordinates, the
    // edge repeating as the reduction reads it): redrawing just those after
    // a change gives the bytes of a whole redraw. Empty when none.
    sBox smallenCover(const TMTC& dst, int32_t sx, int32_t sy, int32_t simgW, int32_t simgH, const sBox& changed) const;
    bool FilterSmallenHQ(CBlockVMTC* dst);

protected:
    void freeBlockView(SBlockPack* pack) override;
    void uniformChanged(SBlockPack* pack) override;

private:
    void construct(int32_t w, int32_t h);
    // Commits pack (a failed commit drops the piece: answers false).
    bool commitForWrite(SBlockPack* pack) { return pack->commit || commitBlock(pack); }
    // The same for a write that replaces every byte of the block's square:
    // its buffer is not filled first.
    bool commitToReplace(SBlockPack* pack)
    {
        if (pack->commit) return true;
        m_replacing = true;
        const bool ok = commitBlock(pack);
        m_replacing = false;
        return ok;
    }
    bool m_replacing = false;
    // Piece rule of a write with a uniform-value form and a pixel form.
    template <class OnValue, class OnView>
    bool writePieces(const sBox& box, OnValue onValue, OnView onView);
    bool transformVia(const sBox& box, bool (*op)(TMTC& img, sBox box));
    // fnPut(pixel, read(x, y), alpha) for every pixel of the rectangle (dpos,
    // size of box), cut to the image, whose alpha is not 0.
    template <class Read>
    void putOverAlpha(TPoint dpos, const sBox& box, uint32_t alpha, fptrPixelPut4core fnPut, Read read);
};

// Takes, ahead of a write, the memory the write will need (rows and block
// buffers), so that the write itself cannot run short halfway. Blocks it
// committed are released again when it ends without keep(); their value is
// unchanged either way (a fresh buffer holds the block's uniform value).
class CBlockReserve {
public:
    explicit CBlockReserve(CBlockImage* img) : m_img(img) {}
    ~CBlockReserve();
    CBlockReserve(const CBlockReserve&) = delete;
    CBlockReserve& operator=(const CBlockReserve&) = delete;

    // Block (col, row) will take a buffer. Outside the grid: nothing to take.
    bool commitAt(int32_t col, int32_t row);
    // Block (col, row) will take a record value: its row must exist.
    bool rowAt(int32_t col, int32_t row);
    // What copying record src over block (col, row) needs, as the block copy
    // of simpleCopy does it.
    bool copyAt(int32_t col, int32_t row, const SBlockPack* src);
    // The write happened: what was taken stays.
    void keep() { m_made.clear(); }

private:
    CBlockImage* m_img;
    std::vector<SBlockPack*> m_made;
};

namespace vtc {

// The alpha of every pixel of box (clipped to the image) into rect.
bool copyAlphaToByteRect(SByteRect& rect, CBlockVMTC* img, sBox box);
// rect's bytes as the alpha of the pixels at pos (clipped), colour kept; then shrinkMemory.
bool copyByteRectToAlpha(const SByteRect& rect, CBlockVMTC* img, TPoint pos);
// Exchanges every pixel's alpha with rect's byte; rect must have the image's size.
bool swapAlphaWithByteRect(SByteRect& rect, CBlockVMTC* img);

}  // namespace vtc
