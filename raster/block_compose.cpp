// Compositing, clipping groups, transforms, previews and dumps of the tiled
// layer image (declared in raster/block_vmtc.h).
//
// The piece rule of every compositing into a CBlockVMTC, in order: (1) a
// uniform transparent source piece is skipped (except by the mixes and
// copies); (2) a committed source commits the destination and runs the pixel
// routine on the views; (3) a uniform source onto a committed destination
// runs the fill form with the uniform colour; (4) a uniform source onto an
// uncommitted destination that the piece covers whole runs the put once on
// the destination's bgCol; (5) otherwise the destination is committed and the
// fill form runs on the piece. Into a flat image only (1) to (3) apply.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "raster/blend_ops.h"
#include "raster/block_vmtc.h"
#include "raster/bmp_file.h"
#include "raster/ex_utils.h"
#include "raster/mtc_transform.h"
#include "raster/row_put.h"
#include "raster/work_spread.h"

namespace {

constexpr int32_t kUnit = 32;
constexpr int32_t kMask = 31;
constexpr int32_t kShift = 5;

inline sBox localBox(const sBox& piece) { return sBox{{{piece.x & kMask, piece.y & kMask, piece.w, piece.h}}}; }
inline TPoint localPos(const TPoint& p) { return TPoint{p.x & kMask, p.y & kMask}; }
inline psBGRA pixelAt(uint8_t* buf, int32_t x, int32_t y) { return reinterpret_cast<psBGRA>(buf + (y * kUnit + x) * 4); }
inline psBGRA pixelAt(const SBlockPack* p, int32_t x, int32_t y) { return pixelAt(p->vAddr, x, y); }

// The buffer of record p (nullptr outside the grid) when committed, else nullptr.
inline uint8_t* bufferOf(const SBlockPack* p) { return p && p->commit ? p->vAddr : nullptr; }

constexpr size_t kBlockBytes = size_t(kUnit) * kUnit * 4;

// The buffers of the committed blocks of one row of blocks, columns first to
// last, read from the records in one pass when the walk enters the row. A
// walk that reads two records per block between its pixel streams runs a
// tenth slower than one that reads them like this, a row at a time.
class RowBuffers {
public:
    // Columns first to last, cut to the image's; none when last < first.
    RowBuffers(const CBlockImage* img, int64_t first, int64_t last)
        : m_img(img), m_first(int32_t(std::clamp<int64_t>(first, 0, img->repSize.x)))
    {
        last = std::min<int64_t>(last, img->repSize.x - 1);
        if (last >= m_first) m_buf.resize(size_t(last - m_first + 1));
    }
    // Block (c, r)'s buffer; nullptr when it is uncommitted or outside the columns.
    uint8_t* at(int32_t c, int32_t r)
    {
        if (r != m_row) load(r);
        const uint32_t i = uint32_t(c - m_first);
        return i < m_buf.size() ? m_buf[i] : nullptr;
    }

private:
    void load(int32_t r)
    {
        m_row = r;
        for (size_t i = 0; i < m_buf.size(); ++i) m_buf[i] = bufferOf(m_img->peekBlockBP(m_first + int32_t(i), r));
    }
    const CBlockImage* m_img;
    int32_t m_first;
    int32_t m_row = -1;
    std::vector<uint8_t*> m_buf;
};

// The buffer of the committed block after p in a walk's row of pieces:
// nullptr when there is none.
uint8_t* nextBuffer(const CBlockImage* img, const TPoint& p)
{
    return bufferOf(img->peekBlockBP((p.x >> kShift) + 1, p.y >> kShift));
}

// The rows of a piece of committed block s put onto committed block d, on
// their buffers directly (the layout is fixed, and the views are one more
// pointer to chase per block): a piece of whole rows is one run. nd and ns,
// when both are given, are the buffers of the walk's next piece: their lines
// are asked for while this piece is worked, unless they lie straight after d
// and s in memory, where the processor's own prefetch runs on into them and
// asking as well only slows it.
void putPiece(const SRowPutForms& f, uint8_t* d, TPoint dl, uint8_t* s, const sBox& sl, uint32_t a,
              uint8_t* nd = nullptr, uint8_t* ns = nullptr)
{
    a &= 255;
    if (a == 0) return;
    const bool ahead = nd && ns && !(nd == d + kBlockBytes && ns == s + kBlockBytes);
    if (sl.w == kUnit) {
        rowPut::putRect(f, pixelAt(d, 0, dl.y), 0, pixelAt(s, 0, sl.y), 0, kUnit * sl.h, 1, a,
                        ahead ? pixelAt(nd, 0, dl.y) : nullptr, ahead ? pixelAt(ns, 0, sl.y) : nullptr);
        return;
    }
    rowPut::putRect(f, pixelAt(d, dl.x, dl.y), kUnit, pixelAt(s, sl.x, sl.y), kUnit, sl.w, sl.h, a,
                    ahead ? pixelAt(nd, dl.x, dl.y) : nullptr, ahead ? pixelAt(ns, sl.x, sl.y) : nullptr);
}

// The colour put on a piece of committed block d.
void fillPiece(const SRowPutForms& f, const SBlockPack* d, const sBox& dl, uint32_t col, uint32_t a)
{
    if (dl.w == kUnit) {
        rowPut::fillRow(f, pixelAt(d, 0, dl.y), col, kUnit * dl.h, a);
        return;
    }
    for (int32_t r = 0; r < dl.h; ++r) rowPut::fillRow(f, pixelAt(d, dl.x, dl.y + r), col, dl.w, a);
}

// fn(dpos, part) for the part of box (source coordinates) in each of img's
// tracer rectangles, dpos moved with the part's origin.
template <class Fn>
void eachTraceRect(const CBlockVMTC& img, TPoint dpos, const sBox& box, Fn&& fn)
{
    for (int32_t i = 0; i < img.rectTrace.cnt; ++i) {
        TPoint dp = dpos;
        sBox b = box;
        if (img.intersectTraceRect(i, dp, b)) fn(dp, b);
    }
}

// The walk of a mix of src into img: over the whole box, or, traced, only
// where the box meets src's tracer rectangles (every block of src outside
// them is uncommitted and transparent). Answers the whole walk's result.
template <class Fn>
bool mixPairs(CBlockVMTC& img, CBlockVMTC* src, TPoint dpos, const sBox& box, bool traced, Fn&& fn)
{
    // A source that is the destination changes its tracer as the walk writes.
    if (!traced || src == &img) return img.effectArea(src, dpos, box, fn);
    TPoint dp = dpos;
    sBox b = box;
    if (!img.isEnable() || !src->isEnable() || !channel::clipBltArea(img.imageSize, src->imageSize, dp, b))
        return false;
    blockImage::CommitWarningScope scope;
    eachTraceRect(*src, dpos, box, [&](TPoint p, const sBox& part) { img.effectArea(src, p, part, fn); });
    return true;
}

// The same for a mix of img into a flat image.
template <class Fn>
bool mixPiecesTo(CBlockVMTC& img, TMTC* dst, TPoint dpos, const sBox& box, bool traced, Fn&& fn)
{
    if (!traced) return img.effectAreaTo(*dst, dpos, box, fn);
    TPoint dp = dpos;
    sBox b = box;
    if (!img.isEnable() || !channel::clipBltArea(dst->m_size, img.imageSize, dp, b)) return false;
    eachTraceRect(img, dpos, box, [&](TPoint p, const sBox& part) { img.effectAreaTo(*dst, p, part, fn); });
    return true;
}

}  // namespace

// ---- mixing ----

bool CBlockVMTC::mixWith(CBlockVMTC* src, TPoint dpos, sBox box, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut)
{
    if (!src || !fnPut) return false;
    // A transparent source piece that the put leaves alone changes nothing
    // once the destination's alpha is kept (dA 255): it is skipped, and so
    // is every block outside the source's tracer.
    const bool skip = (dA & 255) == 255 && blendOps::transparentLeavesAlone(fnPut);
    const bool r = mixPairs(*this, src, dpos, box, skip, [&](const TPoint& dp, const sBox& sp) {
        // The destination first: when src is this image, the source then
        // reads the record the piece writes.
        SBlockPack* d = seekBlockBP(dp.x >> kShift, dp.y >> kShift, false);
        const SBlockPack* s = src->peekBlockBP(sp.x >> kShift, sp.y >> kShift);
        sBox dl{{{dp.x & kMask, dp.y & kMask, sp.w, sp.h}}};
        if (s->commit) {
            if (commitForWrite(d)) viewOf(d)->mixWith(src->viewOf(s), localPos(dp), localBox(sp), dA, sA, fnPut);
        } else if (skip && s->bgCol.A == 0) {
            // changes nothing
        } else if (d->commit) {
            viewOf(d)->mixFill(dl, s->bgCol.all, dA, sA, fnPut);
        } else if (isWholeBlock(d, sBox{{{dp.x, dp.y, sp.w, sp.h}}})) {
            d->bgCol.A = stdPaint::mul255(d->bgCol.A, dA);
            fnPut(&d->bgCol, s->bgCol.all, sA);
        } else if (commitForWrite(d)) {
            viewOf(d)->mixFill(dl, s->bgCol.all, dA, sA, fnPut);
        }
    });
    setupTraceRect();
    return r;
}

bool CBlockVMTC::mixWithEx(CBlockVMTC* src, TPoint dpos, sBox box, uint32_t dA, uint32_t sA, const sTCMixParam& mix)
{
    if (!src) return false;
    // As mixWith; whether the mixer leaves a uniform piece alone depends on
    // its alpha only, so one test stands for every block outside the tracer.
    const bool skip = blendOps::mixLeavesAlone(0, dA, sA, mix);
    const bool r = mixPairs(*this, src, dpos, box, skip, [&](const TPoint& dp, const sBox& sp) {
        // The destination first: when src is this image, the source then
        // reads the record the piece writes.
        SBlockPack* d = seekBlockBP(dp.x >> kShift, dp.y >> kShift, false);
        const SBlockPack* s = src->peekBlockBP(sp.x >> kShift, sp.y >> kShift);
        sBox dl{{{dp.x & kMask, dp.y & kMask, sp.w, sp.h}}};
        // The flat mixers do nothing at source opacity 0; only a uniform
        // block covered whole still has its alpha scaled.
        if (s->commit) {
            if ((sA & 255) && commitForWrite(d))
                viewOf(d)->mixWithEx(src->viewOf(s), localPos(dp), localBox(sp), dA, sA, mix);
        } else if (blendOps::mixLeavesAlone(s->bgCol.all, dA, sA, mix)) {
            // changes nothing
        } else if (d->commit) {
            if (sA & 255) viewOf(d)->mixFillEx(dl, s->bgCol.all, dA, sA, mix);
        } else if (isWholeBlock(d, sBox{{{dp.x, dp.y, sp.w, sp.h}}})) {
            d->bgCol.A = stdPaint::mul255(d->bgCol.A, dA);
            TrueCnvs::mixPixelEx(&d->bgCol, s->bgCol.all, sA, mix);
        } else if ((sA & 255) && commitForWrite(d)) {
            viewOf(d)->mixFillEx(dl, s->bgCol.all, dA, sA, mix);
        }
    });
    setupTraceRect();
    return r;
}

bool CBlockVMTC::mixTo(TMTC* dst, TPoint dpos, sBox box, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut)
{
    if (!dst || !dst->isEnable() || !fnPut) return false;
    // A transparent block that the put leaves alone is skipped, and with it
    // every block outside the tracer (see mixWith).
    const bool skip = (dA & 255) == 255 && blendOps::transparentLeavesAlone(fnPut);
    return mixPiecesTo(*this, dst, dpos, box, skip, [&](const TPoint& dp, const sBox& sp) {
        const SBlockPack* s = peekBlockBP(sp.x >> kShift, sp.y >> kShift);
        if (s->commit) {
            dst->mixWith(viewOf(s), dp, localBox(sp), dA, sA, fnPut);
        } else if (!skip || s->bgCol.A != 0) {
            sBox db{{{dp.x, dp.y, sp.w, sp.h}}};
            dst->mixFill(db, s->bgCol.all, dA, sA, fnPut);
        }
    });
}

bool CBlockVMTC::mixToEx(TMTC* dst, TPoint dpos, sBox box, uint32_t dA, uint32_t sA, const sTCMixParam& mix)
{
    if (!dst || !dst->isEnable()) return false;
    bool result = true;
    for (int32_t i = 0; i < rectTrace.cnt; ++i) {
        TPoint dp = dpos;
        sBox b = box;
        if (!intersectTraceRect(i, dp, b)) continue;
        result = effectAreaTo(*dst, dp, b, [&](const TPoint& p, const sBox& sp) {
            if ((sA & 255) == 0) return;
            const SBlockPack* s = peekBlockBP(sp.x >> kShift, sp.y >> kShift);
            if (s->commit)
                dst->mixWithEx(viewOf(s), p, localBox(sp), dA, sA, mix);
            else if (!blendOps::mixLeavesAlone(s->bgCol.all, dA, sA, mix))
            {
                sBox fill{{{p.x, p.y, sp.w, sp.h}}};
                dst->mixFillEx(fill, s->bgCol.all, dA, sA, mix);
            }
        });
    }
    return result;
}

// ---- layer compositing ----

bool CBlockVMTC::layerBltTo(TMTC* dst, TPoint dpos, sBox box, uint32_t trans, fptrPixelPut4core fnPutA)
{
    if ((trans & 255) == 0 || !fnPutA || !dst || !dst->isEnable()) return false;
    const SRowPutForms f = rowPut::formsOf(fnPutA);
    bool result = false;
    for (int32_t i = 0; i < rectTrace.cnt; ++i) {
        TPoint dp = dpos;
        sBox b = box;
        if (!intersectTraceRect(i, dp, b)) continue;
        // Cut to the destination first, so that the walk's columns and rows
        // below are the ones effectAreaTo visits.
        if (!channel::clipBltArea(dst->m_size, imageSize, dp, b)) {
            result = false;
            continue;
        }
        // The walk's piece k on from source piece sp, going on into the next
        // row of blocks at the end of a row: its top left corner, or false
        // past the box.
        const int32_t c0 = b.x >> kShift, cols = ((b.x + b.w - 1) >> kShift) - c0 + 1;
        auto pieceOn = [&](const sBox& sp, int32_t k, TPoint& at) {
            int32_t c = (sp.x >> kShift) - c0 + k, y = sp.y;
            if (c >= cols) {
                c -= cols;
                y = (sp.y & ~kMask) + kUnit;
                if (c >= cols || y >= b.y + b.h) return false;
            }
            at = TPoint{c == 0 ? b.x : (c0 + c) << kShift, y};
            return true;
        };
        RowBuffers rows(this, c0, c0 + cols - 1);
        // The buffer of the block at (x, y), from the row's buffers within
        // the row of sp, else (the next row's first) from its record.
        auto bufferAt = [&](const sBox& sp, int32_t x, int32_t y) -> uint8_t* {
            return (y >> kShift) == (sp.y >> kShift) ? rows.at(x >> kShift, y >> kShift) : bufferOf(peekBlock(x, y));
        };
        // The destination's rows over the box a constant stride apart (top-
        // down or bottom-up): pixels are then found without its row table,
        // whose lines would come and go between the pixel streams.
        const psBGRA row0 = dst->seekBGRA(0, dp.y);
        const intptr_t stride = b.h > 1 ? dst->seekBGRA(0, dp.y + 1) - row0 : 0;
        bool even = true;
        for (int32_t r = 2; r < b.h && even; ++r) even = dst->seekBGRA(0, dp.y + r) == row0 + stride * r;
        auto dstAt = [&](int32_t x, int32_t y) { return row0 + stride * (y - dp.y) + x; };
        result = effectAreaTo(*dst, dp, b, [&](const TPoint& p, const sBox& sp) {
            if (uint8_t* const sb = rows.at(sp.x >> kShift, sp.y >> kShift)) {
                const sBox l = localBox(sp);
                if (!even) {
                    for (int32_t r = 0; r < l.h; ++r)
                        rowPut::putRow(f, dst->seekBGRA(p.x, p.y + r), pixelAt(sb, l.x, l.y + r), l.w, trans & 255);
                    return;
                }
                // The next piece lies in the source's next block and further
                // along the destination rows (or rows on, at the end of a
                // row of blocks), a page away from this one: its lines are
                // asked for while this piece runs; the destination's two
                // pieces on, as one on came too late to help.
                TPoint at1, at2;
                uint8_t* const next = pieceOn(sp, 1, at1) ? bufferAt(sp, at1.x, at1.y) : nullptr;
                const bool ahead = next && pieceOn(sp, 2, at2) && at2.y + (p.y - sp.y) + l.h <= dp.y + b.h;
                rowPut::putRect(f, dstAt(p.x, p.y), int32_t(stride), pixelAt(sb, l.x, l.y), kUnit, l.w, l.h,
                                trans & 255, ahead ? dstAt(at2.x + p.x - sp.x, at2.y + p.y - sp.y) : nullptr,
                                ahead ? pixelAt(next, at1.x & kMask, at1.y & kMask) : nullptr);
            } else if (const SBlockPack* s = peekBlockBP(sp.x >> kShift, sp.y >> kShift); s->bgCol.A != 0) {
                dst->fillBoxNC(sBox{{{p.x, p.y, sp.w, sp.h}}}, s->bgCol.all, trans, fnPutA);
            }
        });
    }
    return result;
}

bool CBlockVMTC::layerBlt(CBlockVMTC* src, TPoint dpos, sBox box, uint32_t trans, fptrPixelPut4core fnPutA)
{
    if (!src || !fnPutA) return false;
    const SRowPutForms f = rowPut::formsOf(fnPutA);
    // Where the two grids coincide, each piece is one block of each, and
    // the committed pairs are worked from their rows' buffers.
    const int64_t ox = int64_t(dpos.x) - box.x, oy = int64_t(dpos.y) - box.y;
    const bool aligned = (ox & kMask) == 0 && (oy & kMask) == 0;
    const int64_t c0 = box.x >> kShift, c1 = aligned ? (int64_t(box.x) + box.w - 1) >> kShift : c0 - 1;
    RowBuffers dRows(this, c0 + (ox >> kShift), c1 + 1 + (ox >> kShift)), sRows(src, c0, c1 + 1);
    // Whether a block record may have changed: pieces put onto committed
    // blocks change pixels only, and the tracer still covers what it did.
    bool records = false;
    const bool r = effectArea(src, dpos, box, [&](const TPoint& dp, const sBox& sp) {
        if (aligned) {
            const int32_t sc = sp.x >> kShift, sr = sp.y >> kShift, dc = dp.x >> kShift, dr = dp.y >> kShift;
            uint8_t* const db = dRows.at(dc, dr);
            uint8_t* const sb = sRows.at(sc, sr);
            if (db && sb) {
                putPiece(f, db, localPos(dp), sb, localBox(sp), trans, dRows.at(dc + 1, dr), sRows.at(sc + 1, sr));
                return;
            }
        }
        const SBlockPack* s = src->peekBlockBP(sp.x >> kShift, sp.y >> kShift);
        if (!s->commit && s->bgCol.A == 0) return;
        records = true;
        SBlockPack* d = seekBlockBP(dp.x >> kShift, dp.y >> kShift, false);
        const sBox dpiece{{{dp.x, dp.y, sp.w, sp.h}}};
        if (s->commit) {
            if (commitForWrite(d))
                putPiece(f, d->vAddr, localPos(dp), s->vAddr, localBox(sp), trans, nextBuffer(this, dp),
                         nextBuffer(src, TPoint{sp.x, sp.y}));
        } else if (d->commit) {
            fillPiece(f, d, localBox(dpiece), s->bgCol.all, trans);
        } else if (isWholeBlock(d, dpiece)) {
            fnPutA(&d->bgCol, s->bgCol.all, trans);
        } else if (commitForWrite(d)) {
            fillPiece(f, d, localBox(dpiece), s->bgCol.all, trans);
        }
    });
    if (records) setupTraceRect();
    return r;
}

bool CBlockVMTC::layerOldBltTo(TMTC* dst, TPoint dpos, sBox box, uint32_t trans, fptrBltLine fnLine,
                               fptrPixelPut4core fnPixel)
{
    if (!dst || !dst->isEnable() || !fnLine || !fnPixel) return false;
    return effectAreaTo(*dst, dpos, box, [&](const TPoint& dp, const sBox& sp) {
        const SBlockPack* s = peekBlockBP(sp.x >> kShift, sp.y >> kShift);
        if (s->commit) {
            const sBox l = localBox(sp);
            viewOf(s)->bltPartEx(dst, l.x, l.y, l.w, l.h, dp.x, dp.y, trans, fnLine);
        } else if (s->bgCol.A != 0) {
            dst->fillBoxNC(sBox{{{dp.x, dp.y, sp.w, sp.h}}}, s->bgCol.all, trans, fnPixel);
        }
    });
}

bool CBlockVMTC::oldBltTo(CBlockVMTC* dst, TPoint dpos, sBox box, uint32_t trans, fptrBltLine fnLine,
                          fptrPixelPut4core fnPixel)
{
    if (!dst || !fnLine || !fnPixel) return false;
    const bool r = dst->effectArea(this, dpos, box, [&](const TPoint& dp, const sBox& sp) {
        const SBlockPack* s = peekBlockBP(sp.x >> kShift, sp.y >> kShift);
        if (!s->commit && s->bgCol.A == 0) return;
        SBlockPack* d = dst->seekBlockBP(dp.x >> kShift, dp.y >> kShift, false);
        const sBox dpiece{{{dp.x, dp.y, sp.w, sp.h}}};
        sBox dl = localBox(dpiece);
        if (s->commit) {
            if (!dst->commitForWrite(d)) return;
            const sBox l = localBox(sp);
            viewOf(s)->bltPartEx(dst->viewOf(d), l.x, l.y, l.w, l.h, dl.x, dl.y, trans, fnLine);
            dst->viewOf(d)->setAlphaPart(dl, 255);
        } else if (d->commit) {
            dst->viewOf(d)->fillBoxNC(dl, s->bgCol.all, trans, fnPixel);
            dst->viewOf(d)->setAlphaPart(dl, 255);
        } else if (isWholeBlock(d, dpiece)) {
            fnPixel(&d->bgCol, s->bgCol.all, trans);
        } else if (dst->commitForWrite(d)) {
            dst->viewOf(d)->fillBoxNC(dl, s->bgCol.all, trans, fnPixel);
            dst->viewOf(d)->setAlphaPart(dl, 255);
        }
    });
    dst->setupTraceRect();
    return r;
}

// ---- clipping groups ----

void CBlockVMTC::clippingBlockBlt(SBlockPack* dstBlock, const SBlockPack* srcBlock, TPoint dstPos,
                                  const sRect& srcRect, uint32_t alpha, fptrPixelPut4core fnPut)
{
    if (!srcBlock->commit && srcBlock->bgCol.A == 0) return;  // changes nothing
    if (!commitForWrite(dstBlock)) return;
    const int32_t w = srcRect.x1 - srcRect.x0, h = srcRect.y1 - srcRect.y0;
    for (int32_t y = 0; y < h; ++y) {
        psBGRA d = pixelAt(dstBlock, dstPos.x, dstPos.y + y);
        if (srcBlock->commit) {
            const sBGRA* s = pixelAt(srcBlock, srcRect.x0, srcRect.y0 + y);
            for (int32_t x = 0; x < w; ++x)
                if (d[x].A != 0) fnPut(d + x, s[x].all, alpha);
        } else {
            for (int32_t x = 0; x < w; ++x) fnPut(d + x, srcBlock->bgCol.all, alpha);
        }
    }
}

bool CBlockVMTC::clipBltTo(CBlockVMTC* src, const sBox& dstBox, const sBox& srcBox, uint32_t alpha,
                           fptrPixelPut4core fnPutA)
{
    if (!src || !isEnable() || !src->isEnable() || !fnPutA) return false;
    // A base narrower or lower than one block is left alone.
    if ((dstBox.w >> kShift) == 0 || (dstBox.h >> kShift) == 0) return true;
    blockImage::CommitWarningScope scope;
    // Destination pixel (x, y) lies over source pixel (x + ox, y + oy). The
    // mapping is exact for any offset: each destination block is cut at the
    // source's block boundaries and at the source's valid area.
    const int32_t ox = srcBox.x - dstBox.x, oy = srcBox.y - dstBox.y;
    const sRect srcArea{{{0, 0, src->imageSize.x, src->imageSize.y}}};
    for (int32_t r = 0; r <= (dstBox.h >> kShift); ++r) {
        for (int32_t c = 0; c <= (dstBox.w >> kShift); ++c) {
            // Read first: the row is created only for a block that is written.
            const SBlockPack* seen = peekBlockBP(c, r);
            if (!seen) continue;
            // The destination block's valid area seen in source coordinates.
            sRect m = exUtils::boxToRect(blockBox(c, r));
            exUtils::offsetRect(m, ox, oy);
            sRect part = m;
            if (!exUtils::clipRect(part, srcArea)) continue;
            const bool wholeSquare = part.x0 == m.x0 && part.y0 == m.y0 && part.x1 == m.x1 && part.y1 == m.y1;

            // The source blocks under it (one to four).
            const SBlockPack* pieces[4] = {};
            sRect rects[4];
            int32_t n = 0;
            for (int32_t sy = part.y0; sy < part.y1;) {
                const int32_t ny = std::min(((sy >> kShift) + 1) << kShift, part.y1);
                for (int32_t sx = part.x0; sx < part.x1;) {
                    const int32_t nx = std::min(((sx >> kShift) + 1) << kShift, part.x1);
                    pieces[n] = src->peekBlockBP(sx >> kShift, sy >> kShift);
                    rects[n] = sRect{{{sx, sy, nx, ny}}};
                    ++n;
                    sx = nx;
                }
                sy = ny;
            }

            if (n == 0) continue;
            // Uniform shortcut: an uncommitted base block under one uniform
            // colour changes only its value (a transparent one changes nothing).
            if (!seen->commit) {
                bool uniform = true;
                for (int32_t i = 0; i < n && uniform; ++i)
                    uniform = !pieces[i]->commit && pieces[i]->bgCol.all == pieces[0]->bgCol.all;
                if (uniform && pieces[0]->bgCol.A == 0) continue;
                if (uniform && wholeSquare) {
                    fnPutA(&seekBlockBP(c, r, false)->bgCol, pieces[0]->bgCol.all, alpha);
                    continue;
                }
                // Committed sources only paint where the base has alpha.
                bool paints = seen->bgCol.A != 0;
                for (int32_t i = 0; i < n && !paints; ++i) paints = !pieces[i]->commit && pieces[i]->bgCol.A != 0;
                if (!paints) continue;
            }
            SBlockPack* d = seekBlockBP(c, r, false);
            for (int32_t i = 0; i < n; ++i) {
                const sRect& sr = rects[i];
                const sRect local{{{sr.x0 & kMask, sr.y0 & kMask, (sr.x0 & kMask) + sr.x1 - sr.x0,
                                    (sr.y0 & kMask) + sr.y1 - sr.y0}}};
                clippingBlockBlt(d, pieces[i], TPoint{(sr.x0 - ox) & kMask, (sr.y0 - oy) & kMask}, local, alpha,
                                 fnPutA);
            }
        }
    }
    setupTraceRect();
    return true;
}

bool CBlockVMTC::clipBltBlkToBlkCheckAndBlt(SBlockPack* dstBlk, const SBlockPack* srcBlk, TPoint dstPos, sBox srcBox,
                                            uint32_t alpha, fptrPixelPut4core fnPut)
{
    if (!dstBlk || !srcBlk || !fnPut) return false;
    if ((!dstBlk->commit && dstBlk->bgCol.A == 0) || (!srcBlk->commit && srcBlk->bgCol.A == 0)) return false;
    if (dstPos.x < 0 || dstPos.y < 0 || srcBox.x < 0 || srcBox.y < 0) return false;
    srcBox.w = std::min({srcBox.w, dstBlk->size.x - dstPos.x, srcBlk->size.x - srcBox.x});
    srcBox.h = std::min({srcBox.h, dstBlk->size.y - dstPos.y, srcBlk->size.y - srcBox.y});
    if (srcBox.w <= 0 || srcBox.h <= 0) return false;
    blockImage::CommitWarningScope scope;
    if (!dstBlk->commit && !srcBlk->commit && dstPos.x == 0 && dstPos.y == 0 && srcBox.x == 0 && srcBox.y == 0 &&
        dstBlk->size.x <= srcBlk->size.x && dstBlk->size.y <= srcBlk->size.y && srcBox.w == dstBlk->size.x &&
        srcBox.h == dstBlk->size.y) {
        fnPut(&dstBlk->bgCol, srcBlk->bgCol.all, alpha);
        return true;
    }
    // A uniform base with alpha is opaque to the clip test everywhere, so a
    // put on every pixel and a put where alpha is not 0 are the same.
    if (!commitForWrite(dstBlk)) return true;
    for (int32_t y = 0; y < srcBox.h; ++y) {
        psBGRA d = pixelAt(dstBlk, dstPos.x, dstPos.y + y);
        for (int32_t x = 0; x < srcBox.w; ++x) {
            if (d[x].A == 0) continue;
            fnPut(d + x, srcBlk->commit ? pixelAt(srcBlk, srcBox.x + x, srcBox.y + y)->all : srcBlk->bgCol.all,
                  alpha);
        }
    }
    return true;
}

namespace {

// The destination rectangle (dpos, box size) cut to the image after moving
// negative coordinates to 0 (the source box moves with them).
bool clipDestination(const sSize& size, TPoint& dpos, sBox& box)
{
    if (dpos.x < 0) {
        box.x -= dpos.x;
        box.w += dpos.x;
        dpos.x = 0;
    }
    if (dpos.y < 0) {
        box.y -= dpos.y;
        box.h += dpos.y;
        dpos.y = 0;
    }
    box.w = std::min(box.w, size.x - dpos.x);
    box.h = std::min(box.h, size.y - dpos.y);
    return box.w > 0 && box.h > 0;
}

}  // namespace

template <class Read>
void CBlockVMTC::putOverAlpha(TPoint dpos, const sBox& box, uint32_t alpha, fptrPixelPut4core fnPut, Read read)
{
    filterArea(sBox{{{dpos.x, dpos.y, box.w, box.h}}}, [&](const sBox& piece) {
        const SBlockPack* seen = peekBlockBP(piece.x >> kShift, piece.y >> kShift);
        if (!seen->commit && seen->bgCol.A == 0) return;
        SBlockPack* d = seekBlockBP(piece.x >> kShift, piece.y >> kShift, false);
        if (!commitForWrite(d)) return;
        for (int32_t y = piece.y; y < piece.y + piece.h; ++y) {
            psBGRA row = pixelAt(d, 0, y & kMask);
            for (int32_t x = piece.x; x < piece.x + piece.w; ++x) {
                psBGRA p = row + (x & kMask);
                if (p->A != 0) fnPut(p, read(x, y), alpha);
            }
        }
    });
    setupTraceRect();
}

bool CBlockVMTC::clipBltBlkTCFrom(CBlockVMTC* src, TPoint dpos, sBox box, uint32_t alpha, fptrPixelPut4core fnPut)
{
    if (!src || !src->isEnable() || !isEnable() || !fnPut) return false;
    if (!clipDestination(imageSize, dpos, box)) return false;
    const int32_t ox = box.x - dpos.x, oy = box.y - dpos.y;
    putOverAlpha(dpos, box, alpha, fnPut, [&](int32_t x, int32_t y) { return src->PixelGet(x + ox, y + oy); });
    return true;
}

bool CBlockVMTC::clipBltTcFrom(const TMTC* src, TPoint dpos, sBox box, uint32_t alpha, fptrPixelPut4core fnPut)
{
    if (!src || !src->isEnable() || !isEnable() || !fnPut) return false;
    // The flat source is read directly, so the box is kept inside it.
    if (!channel::clipBltArea(imageSize, src->m_size, dpos, box)) return false;
    const int32_t ox = box.x - dpos.x, oy = box.y - dpos.y;
    putOverAlpha(dpos, box, alpha, fnPut, [&](int32_t x, int32_t y) { return src->seekBGRA(x + ox, y + oy)->all; });
    return true;
}

// ---- transforms ----


bool CBlockVMTC::transformVia(const sBox& box, bool (*op)(TMTC& img, sBox box))
{
    if (!isEnable()) return false;
    sBox b = box;
    if (!clipping(b)) return false;
    TMTC tmp;
    if (!tmp.Resize(imageSize.x, imageSize.y)) return false;
    blockImage::CommitWarningScope scope;
    bltTo(&tmp, 0, 0, 255, false);
    op(tmp, b);
    bltFrom(&tmp, 0, 0, 255);
    shrinkMemory();
    return true;
}

bool CBlockVMTC::flipLR(const sBox& box) { return transformVia(box, mtcTransform::flipLR); }
bool CBlockVMTC::flipTB(const sBox& box) { return transformVia(box, mtcTransform::flipTB); }
bool CBlockVMTC::rot180(const sBox& box) { return transformVia(box, mtcTransform::rot180); }

bool CBlockVMTC::rot90(TMTC* dst, bool right)
{
    if (!isEnable() || !dst || !dst->isEnable()) return false;
    const int32_t w = imageSize.x, h = imageSize.y;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // destination (column y, row x)
            if (y >= dst->m_dwWidth || x >= dst->m_dwHeight) continue;
            dst->seekBGRA(y, x)->all = right ? PixelGet(x, h - 1 - y) : PixelGet(w - 1 - x, y);
        }
    }
    return true;
}

namespace {

// Pixels (x, y0) .. (x, y0 + n - 1) of the image, top down, into out: one
// block record per run of rows.
void readColumn(const CBlockVMTC& img, int32_t x, int32_t y0, int32_t n, uint32_t* out)
{
    for (int32_t y = y0; y < y0 + n;) {
        const SBlockPack* s = img.peekBlock(x, y);
        const int32_t end = std::min(y0 + n, (y | kMask) + 1);
        if (s->commit) {
            const uint32_t* col = reinterpret_cast<const uint32_t*>(s->vAddr) + (x & kMask);
            for (; y < end; ++y) *out++ = col[(y & kMask) * kUnit];
        } else {
            for (; y < end; ++y) *out++ = s->bgCol.all;
        }
    }
}

// The one value of every block over box (inside the image) when none of
// them is committed.
bool uniformOver(const CBlockVMTC& img, const sBox& box, uint32_t& value)
{
    value = img.peekBlock(box.x, box.y)->bgCol.all;
    for (int32_t r = box.y >> kShift; r <= (box.y + box.h - 1) >> kShift; ++r)
        for (int32_t c = box.x >> kShift; c <= (box.x + box.w - 1) >> kShift; ++c) {
            const SBlockPack* s = img.peekBlockBP(c, r);
            if (s->commit || s->bgCol.all != value) return false;
        }
    return true;
}

}  // namespace

// Destination pixel (ofs.x + y, ofs.y + x) takes source pixel (x, h - 1 - y)
// turning right, (w - 1 - x, y) turning left; positions outside the
// destination are dropped. Destination block by destination block: a piece
// whose source blocks are all one uniform value is written as that value
// (following the piece rule of the fills), so empty areas cost nothing per
// pixel.
bool CBlockVMTC::rot90(TPoint ofs, CBlockVMTC* dst, bool right)
{
    if (!isEnable() || !dst || !dst->isEnable()) return false;
    const int32_t w = imageSize.x, h = imageSize.y;
    const sBox area{{{ofs.x, ofs.y, h, w}}};
    dst->filterArea(area, [&](const sBox& dp) {
        const int32_t rx = dp.x - ofs.x, ry = dp.y - ofs.y;
        const sBox sb = right ? sBox{{{ry, h - rx - dp.w, dp.h, dp.w}}} : sBox{{{w - ry - dp.h, rx, dp.h, dp.w}}};
        uint32_t value = 0;
        const bool uniform = uniformOver(*this, sb, value);
        if (uniform) {
            const SBlockPack* seen = dst->peekBlock(dp.x, dp.y);
            if (!seen->commit && seen->bgCol.all == value) return;
        }
        SBlockPack* d = dst->seekBlockBP(dp.x >> kShift, dp.y >> kShift, false);
        if (uniform && !d->commit && isWholeBlock(d, dp)) {
            d->bgCol.all = value;
            return;
        }
        if (!dst->commitForWrite(d)) return;
        const sBox dl = localBox(dp);
        uint32_t col[kUnit];
        for (int32_t r = 0; r < dl.h; ++r) {
            uint32_t* row = reinterpret_cast<uint32_t*>(pixelAt(d, dl.x, dl.y + r));
            if (uniform) {
                std::fill(row, row + dl.w, value);
                continue;
            }
            // Destination row ry + r is source column sb.x + r (right) or
            // its mirror (left); right reads it bottom up.
            const int32_t sx = right ? sb.x + r : sb.x + sb.w - 1 - r;
            readColumn(*this, sx, sb.y, dl.w, col);
            if (right)
                std::reverse_copy(col, col + dl.w, row);
            else
                std::copy(col, col + dl.w, row);
        }
    });
    dst->setupTraceRect();
    return true;
}

// ---- previews ----

void CBlockVMTC::makePreview(TMTC* dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t, int32_t,
                             int32_t docw, int32_t doch)
{
    if (!dst || !dst->isEnable() || !isEnable()) return;
    sBox b{{{dx, dy, dw, dh}}};
    if (!dst->clipping(b)) return;
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        psBGRA row = dst->seekBGRA(0, y);
        const int32_t sy = int32_t(int64_t(y) * doch / dst->m_dwHeight);
        for (int32_t x = b.x; x < b.x + b.w; ++x)
            row[x].all = PixelGet(int32_t(int64_t(x) * docw / dst->m_dwWidth), sy);
    }
}

namespace {

// Adds m source rows of pixels [x0, x0 + n), as PixelGet reads them
// (coordinates limited into the image, uniform blocks as their value), byte
// by byte into part. The rows ys[0..m) lie in one row of blocks, so a
// uniform block adds its value m times at once, and a committed block's
// rows are added from its buffer.
void addRows(const CBlockVMTC& img, const int32_t* ys, int32_t m, int32_t x0, int32_t n, uint16_t* part)
{
    const int32_t maxX = img.imageSize.x - 1;
    // Pixels [i, i + len) of the span from block p, starting at its column x
    // (step 0: every one from column x, as the edges repeat).
    auto add = [&](const SBlockPack* p, int32_t x, int32_t step, int32_t i, int32_t len) {
        uint16_t* d = part + size_t(i) * 4;
        if (!p->commit) {
            // A pixel's four lanes as one word: no lane carries into the next,
            // as none passes 65535.
            uint64_t v = 0;
            for (int c = 0; c < 4; ++c) v |= uint64_t(((p->bgCol.all >> (8 * c)) & 255) * uint32_t(m)) << (16 * c);
            for (int32_t k = 0; k < len; ++k) {
                uint64_t w;
                std::memcpy(&w, d + k * 4, 8);
                w += v;
                std::memcpy(d + k * 4, &w, 8);
            }
            return;
        }
        for (int32_t r = 0; r < m; ++r) {
            const auto* s = reinterpret_cast<const uint8_t*>(pixelAt(p, x, ys[r] & kMask));
            if (step) {
                for (int32_t k = 0; k < len * 4; ++k) d[k] = uint16_t(d[k] + s[k]);
            } else {
                for (int32_t k = 0; k < len; ++k)
                    for (int c = 0; c < 4; ++c) d[k * 4 + c] = uint16_t(d[k * 4 + c] + s[c]);
            }
        }
    };
    const int32_t y = ys[0];
    int32_t i = 0;
    if (x0 < 0) {
        const int32_t len = std::min(n, -x0);
        add(img.peekBlock(0, y), 0, 0, 0, len);
        i = len;
    }
    while (i < n && x0 + i <= maxX) {
        const int32_t x = x0 + i;
        const int32_t len = std::min({n - i, kUnit - (x & kMask), maxX + 1 - x});
        add(img.peekBlock(x, y), x & kMask, 1, i, len);
        i += len;
    }
    if (i < n) add(img.peekBlock(maxX, y), maxX & kMask, 0, i, n - i);
}

}  // namespace

void CBlockVMTC::FilterSmallenPart(TMTC* dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                                   int32_t simgW, int32_t simgH)
{
    if (!dst || !dst->isEnable() || !isEnable() || simgW < 0 || simgH < 0) return;
    sBox b{{{dx, dy, dw, dh}}};
    if (!dst->clipping(b)) return;
    // Each destination pixel is the mean of the (nX + 1) x (nY + 1) source
    // pixels from its corner, read as PixelGet reads them. The source rows of
    // a destination row are added column by column (byte lanes in 16 bits,
    // emptied into 32 bits before they can overflow), then each pixel adds
    // its columns. Destination rows go to threads in bands.
    const int64_t stepX = (int64_t(simgW) << 10) / dst->m_dwWidth, stepY = (int64_t(simgH) << 10) / dst->m_dwHeight;
    const int32_t nX = simgW / dst->m_dwWidth, nY = simgH / dst->m_dwHeight;
    const uint32_t count = uint32_t(nX + 1) * uint32_t(nY + 1);
    const int32_t c0 = int32_t((stepX * b.x) >> 10) + sx;
    const int32_t span = int32_t((stepX * (b.x + b.w - 1)) >> 10) + sx + nX + 1 - c0;
    const size_t lanes = size_t(span) * 4;
    constexpr int32_t kRows16 = 257;  // 257 x 255 = 65535
    // A row of blocks that does not exist is the blank value across the
    // whole span: its rows are counted, not added column by column, so a
    // large layer with little in it costs what it holds.
    const sBGRA blank = blankPack.bgCol;
    auto band = [&](int32_t y0, int32_t y1) {
        std::vector<uint32_t> sums(lanes);
        std::vector<uint16_t> part(lanes);
        int32_t ys[kUnit];
        const int32_t maxY = imageSize.y - 1;
        for (int32_t y = y0; y < y1; ++y) {
            psBGRA row = dst->seekBGRA(0, y);
            const int32_t oy = int32_t((stepY * y) >> 10) + sy;
            uint64_t blankRows = 0;
            bool summed = false;
            for (int32_t j0 = 0; j0 <= nY; j0 += kRows16) {
                bool parted = false;
                const int32_t jEnd = std::min(nY + 1, j0 + kRows16);
                // The rows in runs within one row of blocks.
                for (int32_t j = j0; j < jEnd;) {
                    int32_t m = 0;
                    const int32_t band = std::clamp(oy + j, 0, maxY) >> kShift;
                    while (j < jEnd && m < kUnit && (std::clamp(oy + j, 0, maxY) >> kShift) == band)
                        ys[m++] = std::clamp(oy + j++, 0, maxY);
                    if (!rowOf(band)) {
                        blankRows += uint64_t(m);
                        continue;
                    }
                    if (!parted) std::fill(part.begin(), part.end(), uint16_t(0));
                    parted = true;
                    addRows(*this, ys, m, c0, span, part.data());
                }
                if (!parted) continue;
                if (!summed) std::fill(sums.begin(), sums.end(), 0u);
                summed = true;
                for (size_t k = 0; k < lanes; ++k) sums[k] += part[k];
            }
            const uint64_t blankN = blankRows * uint64_t(nX + 1);
            for (int32_t x = b.x; x < b.x + b.w; ++x) {
                uint64_t sb = blank.B * blankN, sg = blank.G * blankN, sr = blank.R * blankN, sa = blank.A * blankN;
                if (summed) {
                    const int32_t at = int32_t((stepX * x) >> 10) + sx - c0;
                    for (const uint32_t *s = &sums[size_t(at) * 4], *e = s + size_t(nX + 1) * 4; s < e; s += 4)
                        sb += s[0], sg += s[1], sr += s[2], sa += s[3];
                }
                row[x].all = uint32_t(sb / count) | uint32_t(sg / count) << 8 | uint32_t(sr / count) << 16 |
                             uint32_t(sa / count) << 24;
            }
        }
    };
    // A thread is worth waking for a million source pixels or so.
    const int64_t work = int64_t(b.h) * span * (nY + 1) * getRowCount() / std::max(repSize.y, 1);
    const int32_t threads = int32_t(std::min<int64_t>({workSpread::defaultThreads(), b.h, work >> 20}));
    if (threads <= 1) {
        band(b.y, b.y + b.h);
        return;
    }
    const int32_t bands = std::min(b.h, threads * 4);
    workSpread::run(bands, threads, [&](int32_t k) {
        band(b.y + int32_t(int64_t(b.h) * k / bands), b.y + int32_t(int64_t(b.h) * (k + 1) / bands));
    });
}

sBox CBlockVMTC::smallenCover(const TMTC& dst, int32_t sx, int32_t sy, int32_t simgW, int32_t simgH,
                              const sBox& changed) const
{
    if (!dst.isEnable() || !isEnable() || simgW < 0 || simgH < 0 || changed.w <= 0 || changed.h <= 0) return sBox{};
    // Destination pixel i reads source [c, c + n] from c = (step * i >> 10) + s,
    // each end held inside the image; the pixels whose span meets [a, b).
    auto axis = [](int32_t dstN, int32_t simgN, int32_t s, int32_t imgN, int64_t a, int64_t b, int32_t& lo,
                   int32_t& hi) {
        const int64_t step = (int64_t(simgN) << 10) / dstN;
        const int32_t n = simgN / dstN;
        lo = dstN, hi = -1;
        for (int32_t i = 0; i < dstN; ++i) {
            const int64_t c = ((step * i) >> 10) + s;
            const int64_t k0 = std::clamp<int64_t>(c, 0, imgN - 1), k1 = std::clamp<int64_t>(c + n, 0, imgN - 1);
            if (k0 < b && k1 >= a) {
                lo = std::min(lo, i);
                hi = i;
            }
        }
    };
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    axis(dst.m_dwWidth, simgW, sx, imageSize.x, changed.x, int64_t(changed.x) + changed.w, x0, x1);
    axis(dst.m_dwHeight, simgH, sy, imageSize.y, changed.y, int64_t(changed.y) + changed.h, y0, y1);
    if (x1 < x0 || y1 < y0) return sBox{};
    return sBox{{{x0, y0, x1 - x0 + 1, y1 - y0 + 1}}};
}

bool CBlockVMTC::FilterSmallenHQ(CBlockVMTC* dst)
{
    if (!dst || !dst->isEnable() || !isEnable()) return false;
    const int32_t dw = dst->imageSize.x, dh = dst->imageSize.y;
    const int64_t stepX = (int64_t(imageSize.x) << 10) / dw, stepY = (int64_t(imageSize.y) << 10) / dh;
    const int64_t subX = (int64_t(imageSize.x) << 10) / 4 / dw, subY = (int64_t(imageSize.y) << 10) / 4 / dh;
    blockImage::CommitWarningScope scope;
    for (int32_t y = 0; y < dh; ++y) {
        for (int32_t x = 0; x < dw; ++x) {
            uint32_t sb = 0, sg = 0, sr = 0, sa = 0;
            for (int32_t j = 0; j < 4; ++j) {
                const int32_t py = int32_t((j * subY + stepY * y) >> 10);
                for (int32_t i = 0; i < 4; ++i) {
                    const uint32_t c = PixelGet(int32_t((i * subX + stepX * x) >> 10), py);
                    sb += c & 255, sg += (c >> 8) & 255, sr += (c >> 16) & 255, sa += c >> 24;
                }
            }
            dst->setPixel(x, y, (sb / 16) | (sg / 16) << 8 | (sr / 16) << 16 | (sa / 16) << 24);
        }
    }
    dst->shrinkMemory();
    return true;
}

// ---- debug dumps ----

bool CBlockVMTC::saveBmp(const std::string& path)
{
    if (!isEnable()) return false;
    TMTC tmp;
    if (!tmp.Resize(imageSize.x, imageSize.y)) return false;
    bltTo(&tmp, 0, 0, 255, false);
    return bmpFile::saveBitmap(tmp, path, 96);
}

bool CBlockVMTC::saveBmpAlpha(const std::string& path)
{
    if (!isEnable()) return false;
    TChannel ch;
    if (!ch.Resize(imageSize.x, imageSize.y)) return false;
    for (int32_t y = 0; y < imageSize.y; ++y)
        for (int32_t x = 0; x < imageSize.x; ++x) *ch.seek(x, y) = uint8_t(getColor(x, y) >> 24);
    return bmpFile::save(ch, path, 96);
}
