/*
 * Implements TMTC, a 32-bit BGRA image whose rows lie top-down in one buffer with a table of row
 * byte offsets, together with its fills, copies and blends. Most operations first clip a box to
 * the image and then hand each row to a row routine. eachBox, blitRows and forEachRun decide how
 * the rows are walked. An overlapping source within the same image is copied to a temporary first,
 * and rows that follow each other in memory are merged into one run. Blend modes arrive as pixel
 * puts turned into row forms by rowPut::formsOf, or as an sTCMixParam for the general mixer.
 */
#include "raster/mtc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/debug_out.h"
#include "raster/color_h.h"
#include "raster/ex_utils.h"
#include "raster/page_fill.h"
#include "raster/row_put.h"

namespace {

// fn(d, s, n) over the h rows of width w at dRow(r), sRow(r), in order; rows
// that continue each other in both buffers (the full-width rows of a block
// view, a whole image) go as one run, so a row put runs once per block.
template <class DRow, class SRow, class Fn>
void forEachRun(int32_t w, int32_t h, DRow dRow, SRow sRow, Fn fn)
{
    // An empty width or height makes no call at all; otherwise fn is called at least once, for the
    // last pending run.
    if (w <= 0 || h <= 0) return;
    psBGRA d0 = dRow(0);
    const sBGRA* s0 = sRow(0);
    int32_t n = w;
    for (int32_t r = 1; r < h; ++r) {
        const psBGRA d = dRow(r);
        const sBGRA* s = sRow(r);
        // Example: a 10-pixel-wide box at x = 5 in a 100-pixel-wide image has row 1 starting 100
        // pixels after row 0, not 10, so each row goes alone; a full-width 100 x 3 box gives one
        // call with n = 300. The INT32_MAX test keeps the joined count within int32_t.
        if (d == d0 + n && s == s0 + n && n <= INT32_MAX - w) {
            n += w;
            continue;
        }
        fn(d0, s0, n);
        d0 = d;
        s0 = s;
        n = w;
    }
    fn(d0, s0, n);
}

// The same for a destination alone (it stands in for the source too).
template <class DRow, class Fn>
void forEachRun(int32_t w, int32_t h, DRow dRow, Fn fn)
{
    // dRow also serves as the source, so the join test depends on the destination rows alone, and
    // the source pointer handed on is dropped.
    forEachRun(
        w, h, dRow, [&](int32_t r) { return static_cast<const sBGRA*>(dRow(r)); },
        [&](psBGRA d, const sBGRA*, int32_t n) { fn(d, n); });
}

// x / 255 for x <= 65025, in 16 bits.
inline uint8_t div255(uint16_t x)
{
    // Adding 1 and x >> 8 before the shift matches integer division by 255: 254 gives 0, 510 gives
    // 2 and 65025 gives 255; the sum stays below 65536 over that range.
    return static_cast<uint8_t>(static_cast<uint16_t>(x + 1 + (x >> 8)) >> 8);
}

}  // namespace

namespace TrueCnvs {

namespace {

bool defaultPut(TMTC* tc, int32_t x, int32_t y, uint32_t col, uint32_t a)
{
    return tc->setColor(x, y, col, a);
}

// One put shared by every TMTC; setExPutProc replaces it for all callers at once.
fptrImagePut g_exPut = defaultPut;

}  // namespace

void setExPutProc(fptrImagePut proc)
{
    // A null proc brings back defaultPut, so exPutProc never returns null.
    g_exPut = proc ? proc : defaultPut;
}

fptrImagePut exPutProc()
{
    return g_exPut;
}

void lerpRowRGB(psBGRA d, const sBGRA* s, int32_t w, uint32_t a)
{
    // d * (0x80007F - a * 32897) + s * a * 32897, shifted right by 23, equals
    // X / 255 with X = d * (255 - a) + s * a for every byte triple, and
    // (X + 1 + (X >> 8)) >> 8 gives that in 16 bits, which the compiler
    // vectorises. Lanes of weight 0 (the alpha bytes) come out unchanged.
    a &= 255;
    // Bytes run B, G, R, A per pixel, so a 16-byte block holds four pixels, and lane k is an alpha
    // byte when k & 3 is 3; there the source weight is 0 and the destination weight is 255.
    uint16_t wl[16], wi[16];
    for (int k = 0; k < 16; ++k) {
        wl[k] = (k & 3) == 3 ? 0 : static_cast<uint16_t>(a);
        wi[k] = static_cast<uint16_t>(255 - wl[k]);
    }
    uint8_t* __restrict db = reinterpret_cast<uint8_t*>(d);
    const uint8_t* __restrict sb = reinterpret_cast<const uint8_t*>(s);
    // Counted in bytes as int64_t, so w * 4 cannot overflow.
    const int64_t n = int64_t(w) * 4;
    int64_t i = 0;
    for (; i + 16 <= n; i += 16)
        for (int k = 0; k < 16; ++k) db[i + k] = div255(static_cast<uint16_t>(db[i + k] * wi[k] + sb[i + k] * wl[k]));
    // The tail of up to 15 bytes takes its lane as i & 15, which matches the block lanes because
    // blocks start at multiples of 16; w = 5 gives n = 20, one block, and four tail bytes in lanes
    // 0 to 3.
    for (; i < n; ++i) {
        const int k = static_cast<int>(i & 15);
        db[i] = div255(static_cast<uint16_t>(db[i] * wi[k] + sb[i] * wl[k]));
    }
}

}  // namespace TrueCnvs

// ---- storage ----

TMTC::TMTC(int32_t x, int32_t y)
{
    Resize(x, y);
}

TMTC::TMTC(const sSize& sz)
{
    Resize(sz.x, sz.y);
}

TMTC::TMTC(const TMTC& src) : CDibCore()
{
    if (Resize(src.m_dwWidth, src.m_dwHeight)) copyImage(&src);
}

bool TMTC::Resize(int32_t x, int32_t y)
{
    // Asking for the current size of an enabled image keeps the buffer and the pixels unchanged.
    if (isEnable() && x == m_dwWidth && y == m_dwHeight) return true;
    // A size that checkResize rejects leaves the image freed rather than at its old size.
    if (!checkResize("TMTC", x, y, 4)) {
        freeMembers();
        return false;
    }
    const int64_t newBytes = int64_t(x) * y * 4;
    const int64_t oldBytes = int64_t(m_dwWidth) * m_dwHeight * 4;
    uint8_t* buf = nullptr;
    if (m_pBuffer && newBytes == oldBytes) {
        buf = m_pBuffer;  // same byte count: the old bytes are read in the new shape
    } else {
        // Otherwise the old pixels are freed and are not carried into the new block.
        dibCore::freePixels(m_pBuffer);
        buf = dibCore::allocPixels(newBytes);
    }
    // buf now holds the pixels, so clearing m_pBuffer here lets the failure path free buf by hand
    // while freeMembers finds only null pointers.
    m_pBuffer = nullptr;
    delete[] m_pTable;
    m_pTable = nullptr;
    paInt table = dibCore::allocTable(y);
    // A zero size is allowed: with no bytes or no rows, a null buffer or a null table is not an
    // error.
    if ((newBytes > 0 && !buf) || (y > 0 && !table)) {
        dibCore::freePixels(buf);
        delete[] table;
        freeMembers();
        exUtils::debugOut("TMTC::Resize: caught an exception!\n");
        return false;
    }
    m_dwWidth = x;
    m_dwHeight = y;
    m_pBuffer = buf;
    m_pTable = table;
    // Each entry is the byte offset of its row, width * 4 apart; at width 10, row 3 starts at byte
    // 120.
    for (int32_t row = 0; row < y; ++row) m_pTable[row] = row * x * 4;
    return true;
}

void TMTC::releaseRows(int32_t y0, int32_t y1)
{
    // The range is clamped to the image; an empty or reversed range, or a disabled image, does
    // nothing.
    y0 = std::max(y0, 0);
    y1 = std::min(y1, m_dwHeight);
    if (!isEnable() || y0 >= y1) return;
    // Resize lays the rows out top-down without gaps.
    const int64_t row = int64_t(m_dwWidth) * 4;
    // Rows y0 to y1 - 1 form one byte range; at width 100, rows 2 to 5 give bytes 800 to 2000.
    dibCore::releasePages(m_pBuffer, y0 * row, y1 * row);
}

bool TMTC::copyImage(const TMTC* src)
{
    // Both images must be enabled and have the same width and height; otherwise nothing is copied
    // and the result is false.
    if (!src || !isEnable() || !src->isEnable() || src->m_dwWidth != m_dwWidth || src->m_dwHeight != m_dwHeight)
        return false;
    // A self-copy is skipped, since memcpy must not get overlapping ranges.
    if (src != this) std::memcpy(m_pBuffer, src->m_pBuffer, static_cast<size_t>(getImageDataBytes()));
    return true;
}

// ---- pixel access ----

bool TMTC::setColor(int32_t x, int32_t y, uint32_t col, uint32_t a)
{
    if (!exUtils::pointInSize(x, y, m_dwWidth, m_dwHeight)) return false;
    stdPaint::putAlphaRGB(seekBGRA(x, y), col, a);
    return true;
}

void TMTC::zb11_PixelPut(int32_t x, int32_t y, uint32_t color, uint32_t alpha)
{
    if (!exUtils::pointInSize(x, y, m_dwWidth, m_dwHeight)) return;
    channel::lerpRGBHalfDiff(seekBGRA(x, y), color, alpha);
}

uint32_t TMTC::PixelGet(int32_t x, int32_t y) const
{
    // A disabled image reads as 0; otherwise a point outside the image moves to the nearest edge
    // pixel, so reads past the border repeat it.
    if (!isEnable()) return 0;
    TPoint p{x, y};
    exUtils::clampPointToSize(p, m_size);
    return getColor(p.x, p.y);
}

uint32_t TMTC::PixelGetY(int32_t x, int32_t y) const
{
    sBGRA p;
    p.all = PixelGet(x, y);
    return colorH::getLuma(p);
}

// Adds to the caller's running totals, which must start at zero.
void TMTC::PixelGetAdd(int32_t x, int32_t y, int32_t& R, int32_t& G, int32_t& B) const
{
    sBGRA p;
    p.all = PixelGet(x, y);
    R += p.R;
    G += p.G;
    B += p.B;
}

void TMTC::sumPixel(int32_t x, int32_t y, sdRGBA& col) const
{
    sBGRA p;
    p.all = PixelGet(x, y);
    col.r += p.R;
    col.g += p.G;
    col.b += p.B;
}

// Composites the pixel over blendcol by the pixel's own alpha and adds the result, rounded down; a
// = 128 over black with p.R = 255 adds 128.
void TMTC::sumAlphaPixel(int32_t x, int32_t y, uint32_t blendcol, sdRGBA& sumcol) const
{
    sBGRA p, bg;
    p.all = PixelGet(x, y);
    bg.all = blendcol;
    const uint32_t a = p.A;
    sumcol.r += ((255 - a) * bg.R + a * p.R) / 255;
    sumcol.g += ((255 - a) * bg.G + a * p.G) / 255;
    sumcol.b += ((255 - a) * bg.B + a * p.B) / 255;
}

// ---- fills ----

template <class Fn>
bool TMTC::eachBox(sBox& box, Fn fn)
{
    // The rows walked are those of box as left by clipping; box is a reference, so the caller sees
    // the same box.
    if (!isEnable() || !clipping(box)) return false;
    for (int32_t y = box.y; y < box.y + box.h; ++y) fn(seekBGRA(box.x, y), box.w);
    return true;
}

template <class Fn>
bool TMTC::eachPixel(sBox& box, Fn fn)
{
    return eachBox(box, [&](psBGRA row, int32_t w) {
        for (int32_t i = 0; i < w; ++i) fn(row + i);
    });
}

void TMTC::fillAll(uint32_t color)
{
    sBox b = exUtils::sizeToBox(m_size);
    fillBox(b, color);
}

void TMTC::fillAllRGBA(uint32_t color)
{
    // Swaps bytes 0 and 2 and keeps bytes 1 and 3: 0x11223344 becomes 0x11443322.
    fillAll((color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu));
}

void TMTC::fillImageAll(uint32_t color)
{
    sBox b = exUtils::sizeToBox(m_size);
    // The mask covers only the colour bytes, so every pixel takes color's RGB and keeps its own
    // alpha.
    maskImage(b, 0x00FFFFFFu, color);
}

bool TMTC::fillBox(sBox& box, uint32_t col)
{
    return eachBox(box, [col](psBGRA row, int32_t w) {
        for (int32_t i = 0; i < w; ++i) row[i].all = col;
    });
}

bool TMTC::fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col)
{
    sBox b{{{x, y, w, h}}};
    return fillBox(b, col);
}

bool TMTC::fillBoxC(const sBox& box, uint32_t col)
{
    sBox b = box;
    return fillBox(b, col);
}

void TMTC::fillBoxNC(const sBox& box, uint32_t col)
{
    // There is no clipping or enable check: the box must lie inside the image.
    for (int32_t y = box.y; y < box.y + box.h; ++y) {
        psBGRA row = seekBGRA(box.x, y);
        for (int32_t i = 0; i < box.w; ++i) row[i].all = col;
    }
}

bool TMTC::fillBox(sBox& box, uint32_t col, uint32_t a)
{
    return fillBox(box, col, a, stdPaint::putAlphaRGB);
}

bool TMTC::fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col, uint32_t a)
{
    sBox b{{{x, y, w, h}}};
    return fillBox(b, col, a);
}

bool TMTC::fillBox(sBox& box, uint32_t col, uint32_t a, fptrPixelPut4core fnPut)
{
    if (!fnPut) return false;
    // The row forms are looked up once per call, not once per row.
    const SRowPutForms f = rowPut::formsOf(fnPut);
    return eachBox(box, [&](psBGRA row, int32_t w) { rowPut::fillRow(f, row, col, w, a); });
}

void TMTC::fillBoxNC(const sBox& box, uint32_t col, uint32_t a, fptrPixelPut4core fnPut)
{
    // Unclipped like the plain fillBoxNC, and fnPut is not checked; rows that follow each other in
    // memory are filled as one run.
    const SRowPutForms f = rowPut::formsOf(fnPut);
    forEachRun(
        box.w, box.h, [&](int32_t r) { return seekBGRA(box.x, box.y + r); },
        [&](psBGRA d, int32_t n) { rowPut::fillRow(f, d, col, n, a); });
}

bool TMTC::zb11_BltFill(sBox& box, uint32_t color, uint32_t alpha)
{
    return fillBox(box, color, alpha, channel::lerpRGBHalfDiff);
}

bool TMTC::zb11_BltFill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color, uint32_t alpha)
{
    sBox b{{{x, y, w, h}}};
    return zb11_BltFill(b, color, alpha);
}

bool TMTC::maskImage(sBox& box, uint32_t mask, uint32_t data)
{
    // Bits set in mask come from data and the other bits stay; mask 0xFF000000 with data
    // 0x80000000 changes only alpha, to 0x80.
    const uint32_t keep = ~mask, set = data & mask;
    return eachPixel(box, [=](psBGRA p) { p->all = set | (p->all & keep); });
}

bool TMTC::setAlphaPart(sBox& box, uint32_t val)
{
    // Only val's low byte survives the shift, so 0x1FF sets alpha 0xFF.
    return maskImage(box, 0xFF000000u, val << 24);
}

void TMTC::setAlphaAll(uint32_t val)
{
    sBox b = exUtils::sizeToBox(m_size);
    setAlphaPart(b, val);
}

bool TMTC::effectOr(sBox& box, uint32_t mask)
{
    return eachPixel(box, [=](psBGRA p) { p->all |= mask; });
}

bool TMTC::effectAnd(sBox& box, uint32_t mask)
{
    return eachPixel(box, [=](psBGRA p) { p->all &= mask; });
}

bool TMTC::effectXor(sBox& box, uint32_t mask)
{
    return eachPixel(box, [=](psBGRA p) { p->all ^= mask; });
}

void TMTC::FilterAnd(uint32_t mask)
{
    sBox b = exUtils::sizeToBox(m_size);
    effectAnd(b, mask);
}

void TMTC::FilterOr(uint32_t mask)
{
    sBox b = exUtils::sizeToBox(m_size);
    effectOr(b, mask);
}

void TMTC::FilterXor(uint32_t mask)
{
    sBox b = exUtils::sizeToBox(m_size);
    effectXor(b, mask);
}

bool TMTC::fillCheckBoard(sBox& box, const sSize& sz, uint32_t c0, uint32_t c1)
{
    if (!isEnable() || !clipping(box)) return false;
    // A zero cell would never advance.
    const int32_t cw = std::max(1, sz.x), chh = std::max(1, sz.y);
    const int32_t x1 = box.x + box.w, y1 = box.y + box.h;
    // Cells start at the clipped box's top-left corner; i and j count cells across and down, and
    // c0 is chosen when i + j is even. The last cell of a row or column is cut to the space left:
    // a 10-wide box with 4-wide cells gives widths 4, 4 and 2.
    for (int32_t y = box.y, j = 0; y < y1; y += std::min(chh, y1 - y), ++j)
        for (int32_t x = box.x, i = 0; x < x1; x += std::min(cw, x1 - x), ++i)
            fillBoxNC(sBox{{{x, y, std::min(cw, x1 - x), std::min(chh, y1 - y)}}}, ((i + j) & 1) ? c1 : c0);
    return true;
}

bool TMTC::mixInvFill(sRect& r, uint32_t col)
{
    if (!isEnable() || !clipping(r)) return false;
    for (int32_t y = r.y0; y < r.y1; ++y) {
        psBGRA row = seekBGRA(r.x0, y);
        for (int32_t i = 0; i < r.x1 - r.x0; ++i) {
            // Opaque pixels stay as they are; each other pixel becomes col with the pixel's own
            // colour put over it at the pixel's alpha.
            if (row[i].A == 255) continue;
            sBGRA t;
            t.all = col;
            stdPaint::putAlphaRGB(&t, row[i].all, row[i].A);
            row[i] = t;
        }
    }
    return true;
}

bool TMTC::mixInvCheckBoard(sRect& r, const TPoint& cp, const sSize& sz, uint32_t c0, uint32_t c1)
{
    if (!isEnable() || !clipping(r)) return false;
    const int32_t cw = std::max(1, sz.x), chh = std::max(1, sz.y);
    for (int32_t y = r.y0; y < r.y1; ++y) {
        psBGRA row = seekBGRA(r.x0, y);
        // Cells are counted from cp; with chh = 8 and y - cp.y = 17, cellY is 2, and a cell takes
        // c1 when its row and column indices add up to an odd number.
        const int64_t cellY = (int64_t(y) - cp.y) / chh;  // truncates towards zero
        for (int32_t x = r.x0; x < r.x1; ++x) {
            sBGRA& p = row[x - r.x0];
            if (p.A == 255) continue;
            sBGRA t;
            t.all = ((cellY + (int64_t(x) - cp.x) / cw) & 1) ? c1 : c0;
            stdPaint::putAlphaRGB(&t, p.all, p.A);
            p = t;
        }
    }
    return true;
}

void TMTC::convert32to24(uint32_t bgCol)
{
    sBGRA bg;
    bg.all = bgCol;
    sBox b = exUtils::sizeToBox(m_size);
    eachPixel(b, [bg](psBGRA p) {
        const int a = p->A;
        // Opaque pixels stay as they are; others are composited over bgCol and made opaque. The
        // signed difference truncates towards zero: bg.B = 200, B = 0 and a = 128 give 200 - 100 =
        // 100.
        if (a == 255) return;
        p->B = static_cast<uint8_t>(bg.B + (p->B - bg.B) * a / 255);
        p->G = static_cast<uint8_t>(bg.G + (p->G - bg.G) * a / 255);
        p->R = static_cast<uint8_t>(bg.R + (p->R - bg.R) * a / 255);
        p->A = 255;
    });
}

// ---- copies and blits ----

template <bool Join, class Fn>
bool TMTC::blitRows(TMTC* dst, const TMTC* src, TPoint dpos, sBox box, Fn rowFn)
{
    // Both images must be ready, and the area must survive clipping against both sizes.
    if (!channel::isImageReady(dst) || !channel::isImageReady(src)) return false;
    if (!channel::clipBltArea(dst->m_size, src->m_size, dpos, box)) return false;
    // tmp lasts to the end of the call, because src may point at it during the row loop.
    TMTC tmp;
    // Overlap means the same pixel buffer and intersecting source and destination rectangles;
    // without the copy, shifting an area right or down would read pixels that were already
    // overwritten.
    const bool overlap = dst->m_pBuffer == src->m_pBuffer && dpos.x < box.x + box.w && box.x < dpos.x + box.w &&
                         dpos.y < box.y + box.h && box.y < dpos.y + box.h;
    if (overlap) {
        // Within one image, read the whole source before writing any of it.
        if (!tmp.Resize(box.w, box.h)) return false;
        for (int32_t r = 0; r < box.h; ++r)
            std::memcpy(tmp.seek(0, r), src->seek(box.x, box.y + r), static_cast<size_t>(box.w) * 4);
        src = &tmp;
        box.x = 0;
        box.y = 0;
    }
    // With Join, rows that are contiguous in both images reach rowFn as one run; otherwise rowFn
    // gets exactly one row per call.
    if constexpr (Join)
        forEachRun(
            box.w, box.h, [&](int32_t r) { return dst->seekBGRA(dpos.x, dpos.y + r); },
            [&](int32_t r) { return static_cast<const sBGRA*>(src->seekBGRA(box.x, box.y + r)); }, rowFn);
    else
        for (int32_t r = 0; r < box.h; ++r)
            rowFn(dst->seekBGRA(dpos.x, dpos.y + r), src->seekBGRA(box.x, box.y + r), box.w);
    return true;
}

bool TMTC::copyArea(int32_t dx, int32_t dy, const TMTC* src)
{
    if (!src) return false;
    return copyArea(src, TPoint{dx, dy}, exUtils::sizeToBox(src->m_size));
}

bool TMTC::copyArea(const TMTC* src, TPoint dpos, sBox sbox)
{
    // memcpy needs ranges that do not overlap, and blitRows provides them by moving an overlapping
    // source into a temporary first.
    return blitRows(this, src, dpos, sbox, [](psBGRA d, const sBGRA* s, int32_t w) {
        std::memcpy(d, s, static_cast<size_t>(w) * 4);
    });
}

bool TMTC::copyArea(const TChannel* ch, TPoint dpos, sBox sbox)
{
    if (!isEnable() || !channel::isImageReady(ch)) return false;
    if (!channel::clipBltArea(m_size, ch->m_size, dpos, sbox)) return false;
    for (int32_t r = 0; r < sbox.h; ++r) {
        psBGRA d = seekBGRA(dpos.x, dpos.y + r);
        const uint8_t* s = ch->seek(sbox.x, sbox.y + r);
        // A zero channel byte gives transparent black, and any other byte gives opaque gray: 0x80
        // becomes 0xFF808080.
        for (int32_t i = 0; i < sbox.w; ++i) d[i].all = s[i] ? 0xFF000000u | s[i] * 0x010101u : 0u;
    }
    return true;
}

bool TMTC::copyArea(const TChannel* ch, TPoint dpos, sBox sbox, uint32_t col, fptrPixelPut4core fnPut)
{
    if (!fnPut || !isEnable() || !channel::isImageReady(ch)) return false;
    if (!channel::clipBltArea(m_size, ch->m_size, dpos, sbox)) return false;
    for (int32_t r = 0; r < sbox.h; ++r) {
        psBGRA d = seekBGRA(dpos.x, dpos.y + r);
        const uint8_t* s = ch->seek(sbox.x, sbox.y + r);
        // Each channel byte is the alpha with which col is put onto that pixel.
        for (int32_t i = 0; i < sbox.w; ++i) fnPut(d + i, col, s[i]);
    }
    return true;
}

void TMTC::copyAreaNC(const TMTC* src, const sBox& box)
{
    copyAreaNC(src, TPoint{box.x, box.y}, box);
}

void TMTC::copyAreaNC(const TMTC* src, TPoint dpos, const sBox& box)
{
    // No clipping or checks: both boxes must lie inside their images. memmove keeps a row correct
    // when its source and destination bytes overlap.
    for (int32_t r = 0; r < box.h; ++r)
        std::memmove(seek(dpos.x, dpos.y + r), src->seek(box.x, box.y + r), static_cast<size_t>(box.w) * 4);
}

void TMTC::copyLumaTo(TChannel* ch) const
{
    if (!isEnable() || !channel::isImageReady(ch)) return;
    // Only the top-left area that both images share is converted; the rest of the channel is
    // untouched.
    const int32_t w = std::min(m_dwWidth, ch->m_dwWidth), h = std::min(m_dwHeight, ch->m_dwHeight);
    for (int32_t y = 0; y < h; ++y) {
        const sBGRA* s = seekBGRA(0, y);
        uint8_t* d = ch->seek(0, y);
        for (int32_t x = 0; x < w; ++x) d[x] = static_cast<uint8_t>(colorH::getLuma(s[x]));
    }
}

bool TMTC::bltEx(TMTC* dst, TPoint dp, sBox sbx, uint32_t a) const
{
    a &= 255;
    if (!dst) return false;
    // Full opacity is a plain copy; zero opacity walks the rows, changes nothing, and still
    // returns true.
    if (a == 255) return dst->copyArea(this, dp, sbx);
    return blitRows(dst, this, dp, sbx, [a](psBGRA d, const sBGRA* s, int32_t w) {
        if (a != 0) TrueCnvs::lerpRowRGB(d, s, w, a);
    });
}

bool TMTC::bltEx(TMTC* dst, int32_t x, int32_t y, uint32_t a) const
{
    return bltEx(dst, TPoint{x, y}, exUtils::sizeToBox(m_size), a);
}

bool TMTC::bltPartEx2(TMTC* target, TPoint dpos, sBox box, uint32_t alpha, fptrPixelPut4core fnPut) const
{
    if (!fnPut) return false;
    alpha &= 255;
    const SRowPutForms f = rowPut::formsOf(fnPut);
    // Joined rows let putRow run once per contiguous block instead of once per row.
    return blitRows<true>(target, this, dpos, box, [&](psBGRA d, const sBGRA* s, int32_t w) {
        if (alpha != 0) rowPut::putRow(f, d, s, w, alpha);
    });
}

bool TMTC::bltPartEx2(TMTC* target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y, uint32_t alpha,
                      fptrPixelPut4core fnPut) const
{
    return bltPartEx2(target, TPoint{x, y}, sBox{{{sx, sy, w, h}}}, alpha, fnPut);
}

void TMTC::bltPartEx2NC(TMTC* target, TPoint dpos, const sBox& box, uint32_t alpha, fptrPixelPut4core fnPut) const
{
    alpha &= 255;
    // Unclipped: box and dpos must lie inside both images; zero opacity returns before any row is
    // touched.
    if (alpha == 0) return;
    const SRowPutForms f = rowPut::formsOf(fnPut);
    forEachRun(
        box.w, box.h, [&](int32_t r) { return target->seekBGRA(dpos.x, dpos.y + r); },
        [&](int32_t r) { return static_cast<const sBGRA*>(seekBGRA(box.x, box.y + r)); },
        [&](psBGRA d, const sBGRA* s, int32_t n) { rowPut::putRow(f, d, s, n, alpha); });
}

bool TMTC::BltMulPart(TMTC* target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                      uint32_t alpha) const
{
    return bltPartEx2(target, sx, sy, w, h, x, y, alpha, stdPaint::putMultiply);
}

bool TMTC::BltAddPart(TMTC* target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                      uint32_t alpha) const
{
    return bltPartEx2(target, sx, sy, w, h, x, y, alpha, stdPaint::putAdd);
}

bool TMTC::BltSubPart(TMTC* target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                      uint32_t alpha) const
{
    return bltPartEx2(target, sx, sy, w, h, x, y, alpha, stdPaint::putSubtract);
}

bool TMTC::BltMul(TMTC* target, int32_t x, int32_t y, uint32_t alpha) const
{
    return BltMulPart(target, 0, 0, m_dwWidth, m_dwHeight, x, y, alpha);
}

bool TMTC::BltAdd(TMTC* target, int32_t x, int32_t y, uint32_t alpha) const
{
    return BltAddPart(target, 0, 0, m_dwWidth, m_dwHeight, x, y, alpha);
}

bool TMTC::BltSub(TMTC* target, int32_t x, int32_t y, uint32_t alpha) const
{
    return BltSubPart(target, 0, 0, m_dwWidth, m_dwHeight, x, y, alpha);
}

bool TMTC::zb11_BltPart(TMTC* dst, TPoint dpos, sBox box, uint32_t alpha) const
{
    if (!dst) return false;
    // Full opacity copies; any other opacity goes through bltPartEx2 with lerpRGBHalfDiff, where 0
    // leaves the rows untouched.
    if ((alpha & 255) == 255) return dst->copyArea(this, dpos, box);
    return bltPartEx2(dst, dpos, box, alpha, channel::lerpRGBHalfDiff);
}

bool TMTC::zb11_BltPart(TMTC* dst, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                        uint32_t alpha) const
{
    return zb11_BltPart(dst, TPoint{x, y}, sBox{{{sx, sy, w, h}}}, alpha);
}

bool TMTC::zb11_Blt(TMTC* dst, int32_t x, int32_t y, uint32_t alpha) const
{
    return zb11_BltPart(dst, TPoint{x, y}, exUtils::sizeToBox(m_size), alpha);
}

bool TMTC::bltPartEx(TMTC* target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y, uint32_t alpha,
                     fptrBltLine fnLine) const
{
    if (!fnLine) return false;
    alpha &= 255;
    return blitRows(target, this, TPoint{x, y}, sBox{{{sx, sy, w, h}}}, [=](psBGRA d, const sBGRA* s, int32_t n) {
        if (alpha != 0) fnLine(d, s, n, alpha);
    });
}

bool TMTC::bltWithKey(const TMTC* src, int32_t x, int32_t y, uint32_t key, uint32_t alpha)
{
    if (!src) return false;
    return blitRows(this, src, TPoint{x, y}, exUtils::sizeToBox(src->m_size),
                    [=](psBGRA d, const sBGRA* s, int32_t w) {
                        // Only RGB is compared: a source pixel whose colour bytes equal the key's
                        // is skipped whatever its alpha, so key 0x00FF00FF also skips 0x80FF00FF.
                        for (int32_t i = 0; i < w; ++i)
                            if ((s[i].all ^ key) & 0x00FFFFFFu) stdPaint::putAlphaRGB(d + i, s[i].all, alpha);
                    });
}

bool TMTC::bltWithKey(const TMTC* src, TPoint pos, uint32_t key, uint32_t alpha)
{
    return bltWithKey(src, pos.x, pos.y, key, alpha);
}

bool TMTC::mixWith(const TMTC* srcTC, TPoint dpos, sBox box, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut)
{
    sA &= 255;
    // Zero source opacity or a null put does nothing and reports false.
    if (sA == 0 || !fnPut) return false;
    // scale is the 256-entry row of tblMul255 chosen by dA, so scale[A] looks up the table entry
    // for the pair dA and A.
    const uint8_t* scale = stdPaint::tblMul255.data() + ((dA & 255) << 8);
    const SRowPutForms f = rowPut::formsOf(fnPut);
    // Each pixel's put reads and writes that pixel only, so scaling the row's
    // alphas first gives the bytes of scaling and putting pixel by pixel.
    return blitRows(this, srcTC, dpos, box, [&](psBGRA d, const sBGRA* s, int32_t w) {
        for (int32_t i = 0; i < w; ++i) d[i].A = scale[d[i].A];
        rowPut::putRow(f, d, s, w, sA);
    });
}

bool TMTC::mixFill(sBox& box, uint32_t col, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut)
{
    sA &= 255;
    if (sA == 0 || !fnPut) return false;
    const uint8_t* scale = stdPaint::tblMul255.data() + ((dA & 255) << 8);
    const SRowPutForms f = rowPut::formsOf(fnPut);
    return eachBox(box, [&](psBGRA d, int32_t w) {
        for (int32_t i = 0; i < w; ++i) d[i].A = scale[d[i].A];
        rowPut::fillRow(f, d, col, w, sA);
    });
}

bool TMTC::mixWithEx(const TMTC* srcTC, TPoint dpos, sBox box, uint32_t dA, uint32_t sA, const sTCMixParam& mix)
{
    sA &= 255;
    // mixWithEx requires both puts of mix.
    if (sA == 0 || !mix.fnPut1 || !mix.fnPut2) return false;
    const uint8_t* scale = stdPaint::tblMul255.data() + ((dA & 255) << 8);
    return blitRows(this, srcTC, dpos, box, [&](psBGRA d, const sBGRA* s, int32_t w) {
        for (int32_t i = 0; i < w; ++i) {
            // mixPixelEx expects the destination alpha to be scaled by dA already, so the scaling
            // comes first for each pixel.
            d[i].A = scale[d[i].A];
            TrueCnvs::mixPixelEx(d + i, s[i].all, sA, mix);
        }
    });
}

bool TMTC::mixFillEx(sBox& box, uint32_t col, uint32_t dA, uint32_t sA, const sTCMixParam& mix)
{
    sA &= 255;
    if (sA == 0 || !mix.fnPut1 || !mix.fnPut2) return false;
    const uint8_t* scale = stdPaint::tblMul255.data() + ((dA & 255) << 8);
    return eachPixel(box, [&](psBGRA p) {
        p->A = scale[p->A];
        // col serves as the source colour for every pixel of the box.
        TrueCnvs::mixPixelEx(p, col, sA, mix);
    });
}
