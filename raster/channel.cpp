/*
 * Implements TChannel, an 8-bit single-channel image built on CDibCore, and helpers in namespace
 * channel: a blend table built at compile time, a replaceable pixel-put hook and clipBltArea.
 * clipBltArea clips a source box and a destination point against both sizes together, and every
 * block copy here uses it. Resize builds the pixel block and a per-row offset table; the other
 * members check isEnable, clip their box and walk rows through seek. The inflate members form a
 * chain: makeInflateAA calls makeInflate, which first calls makeInflateNA, and each later pass
 * reads the result of the one before it.
 */
#include "raster/channel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/debug_out.h"
#include "raster/ex_utils.h"
#include "raster/std_paint.h"

namespace channel {

namespace {

// trunc(2 * a * d / 255) with d the signed byte i; built at compile time so
// that every start-up sees the finished table.
constexpr std::array<int8_t, 65536> buildHalfDiff()
{
    // Indexed as (a << 8) | i: a is the weight and i the byte holding the signed difference.
    std::array<int8_t, 65536> t{};
    for (int a = 0; a < 256; ++a)
        for (int i = 0; i < 256; ++i) {
            const int d = i < 128 ? i : i - 256;
            // Example: a = 128, d = 100 gives 25600 / 255 = 100.39, stored as 100; d = -1 gives
            // -256 / 255, truncated to -1.
            const int v = 2 * a * d / 255;  // C++ division truncates towards zero
            t[(a << 8) | i] = static_cast<int8_t>(static_cast<uint8_t>(v & 255));
        }
    return t;
}

bool defaultPut(TChannel* ch, int32_t x, int32_t y, uint32_t col, uint32_t a)
{
    return ch->setColor(x, y, col, a);
}

// Shared by every caller in the process; set through setExPutProc and read through exPutProc.
fptrChannelPut g_exPut = defaultPut;

// One axis of clipBltArea: against the source (pos = box origin, len = box
// extent, other = the destination coordinate that moves with it).
bool clipAxis(int64_t limit, int64_t& pos, int64_t& len, int64_t& other)
{
    // Refuses a box that starts at or beyond the limit or ends before 1. Example: limit 100, pos
    // -10, len 30, other 5 becomes pos 0, len 20, other 15.
    if (pos >= limit || pos + len < 1) return false;
    if (pos < 0) {
        len += pos;
        other -= pos;
        pos = 0;
    }
    // Cuts the far end: pos 90, len 30, limit 100 leaves len 10.
    if (pos + len > limit) len -= pos + len - limit;
    return true;
}

}  // namespace

constinit const std::array<int8_t, 65536> tblHalfDiff = buildHalfDiff();

bool clipBltArea(const sSize& dstSize, const sSize& srcSize, TPoint& dpos, sBox& box)
{
    // 64-bit on the way: boxes and points may come from event streams.
    int64_t bx = box.x, by = box.y, bw = box.w, bh = box.h, px = dpos.x, py = dpos.y;
    // The source is clipped first; in the destination passes the roles swap, so a cut at the
    // destination's left or top also moves the box origin. Example: source 50 wide, box x 40 w 20,
    // destination 100 wide, dpos.x 90: the source pass gives w 10, and the destination pass then
    // keeps x 40 w 10 at dpos.x 90.
    bool ok = clipAxis(srcSize.x, bx, bw, px) && clipAxis(srcSize.y, by, bh, py) && clipAxis(dstSize.x, px, bw, bx) &&
              clipAxis(dstSize.y, py, bh, by) && bw >= 1 && bh >= 1;
    // The clipped values are written back even when ok is false.
    box.x = static_cast<int32_t>(bx);
    box.y = static_cast<int32_t>(by);
    box.w = static_cast<int32_t>(bw);
    box.h = static_cast<int32_t>(bh);
    dpos.x = static_cast<int32_t>(px);
    dpos.y = static_cast<int32_t>(py);
    return ok;
}

bool isImageReady(const CDibCore* buf)
{
    return buf != nullptr && buf->isEnable();
}

void setExPutProc(fptrChannelPut proc)
{
    // A null proc restores defaultPut, so exPutProc never answers null.
    g_exPut = proc ? proc : defaultPut;
}

fptrChannelPut exPutProc()
{
    return g_exPut;
}

void lerpRGBHalfDiff(psBGRA p, uint32_t c, uint32_t a)
{
    a &= 255;
    // Weight 0 leaves the pixel unchanged.
    if (a == 0) return;
    if (a == 255) {
        // Full weight keeps bits 24 to 31 of the pixel and takes bits 0 to 23 from c.
        p->all = (p->all & 0xFF000000u) | (c & 0x00FFFFFFu);
        return;
    }
    // Otherwise bytes 0, 1 and 2 of c are blended into B, G and R in turn.
    p->B = halfDiffByte(p->B, c & 255, a);
    p->G = halfDiffByte(p->G, (c >> 8) & 255, a);
    p->R = halfDiffByte(p->R, (c >> 16) & 255, a);
}

}  // namespace channel

// ---- TChannel ----

TChannel::TChannel(int32_t x, int32_t y)
{
    Resize(x, y);
}

TChannel::TChannel(const sSize& sz)
{
    Resize(sz.x, sz.y);
}

TChannel::TChannel(const TChannel& src) : CDibCore()
{
    // A failed Resize leaves the copy empty instead of copying into nothing.
    if (Resize(src.m_dwWidth, src.m_dwHeight)) src.Blt(this, 0, 0);
}

bool TChannel::Resize(int32_t x, int32_t y)
{
    // Old members are released first, so a failed Resize leaves the channel empty.
    freeMembers();
    if (!checkResize("TChannel", x, y, 1)) return false;
    const int64_t bytes = int64_t(x) * y;
    uint8_t* buf = dibCore::allocPixels(bytes);
    paInt table = dibCore::allocTable(y);
    // Either allocation failing releases both and leaves the channel empty.
    if ((bytes > 0 && !buf) || (y > 0 && !table)) {
        dibCore::freePixels(buf);
        delete[] table;
        exUtils::debugOut("TChannel::Resize: caught an exception!\n");
        return false;
    }
    m_dwWidth = x;
    m_dwHeight = y;
    m_pBuffer = buf;
    m_pTable = table;
    // Row r gets offset x * (y - 1 - r), so row 0 lies last in the block: width 10, height 3 gives
    // offsets 20, 10, 0.
    for (int32_t row = 0; row < y; ++row) m_pTable[row] = x * (y - 1 - row);
    return true;
}

uint8_t TChannel::PixelGet(int32_t x, int32_t y) const
{
    // An empty channel answers 0 instead of reading.
    if (!isEnable()) return 0;
    TPoint p{x, y};
    exUtils::clampPointToSize(p, m_size);
    return getColor(p.x, p.y);
}

bool TChannel::setColor(int32_t x, int32_t y, uint32_t col, uint32_t a)
{
    if (!exUtils::pointInSize(x, y, m_dwWidth, m_dwHeight)) return false;
    // Only the low bytes of col and a are passed to the blend.
    stdPaint::lerpBytePut(seek(x, y), col & 255, a & 255);
    return true;
}

void TChannel::zb11_PixelPut(int32_t x, int32_t y, uint32_t color, uint32_t alpha)
{
    alpha &= 255;
    // Weight 0 and points outside the channel change nothing.
    if (alpha == 0 || !exUtils::pointInSize(x, y, m_dwWidth, m_dwHeight)) return;
    uint8_t* p = seek(x, y);
    *p = alpha == 255 ? static_cast<uint8_t>(color) : channel::halfDiffByte(*p, color & 255, alpha);
}

void TChannel::PixelFill(uint32_t color)
{
    if (!isEnable()) return;
    for (int32_t y = 0; y < m_dwHeight; ++y) std::memset(seek(0, y), static_cast<uint8_t>(color), m_dwWidth);
}

bool TChannel::fillBox(sBox& box, uint32_t alpha)
{
    if (!isEnable() || !clipping(box)) return false;
    // clipping adjusts box, so the caller sees the clipped box after the call.
    for (int32_t y = box.y; y < box.y + box.h; ++y) std::memset(seek(box.x, y), static_cast<uint8_t>(alpha), box.w);
    return true;
}

bool TChannel::fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t alpha)
{
    sBox b{};
    b.x = x;
    b.y = y;
    b.w = w;
    b.h = h;
    return fillBox(b, alpha);
}

bool TChannel::Blt(TChannel* target, int32_t dx, int32_t dy) const
{
    sBox whole{};
    // The whole channel is copied, with its top-left corner at (dx, dy).
    getBox(whole);
    return BltPart(target, TPoint{dx, dy}, whole);
}

bool TChannel::BltPart(TChannel* target, TPoint dpos, sBox box) const
{
    if (!isEnable() || !channel::isImageReady(target)) return false;
    if (!channel::clipBltArea(target->m_size, m_size, dpos, box)) return false;
    // Within one channel, walk the rows so that no source row is overwritten
    // before it is read.
    const bool upward = target == this && dpos.y > box.y;
    for (int32_t i = 0; i < box.h; ++i) {
        const int32_t r = upward ? box.h - 1 - i : i;
        std::memmove(target->seek(dpos.x, dpos.y + r), seek(box.x, box.y + r), box.w);
    }
    return true;
}

bool TChannel::bltEx(const TChannel* src, TPoint dpos, sBox box, fptrMixPixel1 fnPut)
{
    if (!isEnable() || !channel::isImageReady(src) || !fnPut) return false;
    if (!channel::clipBltArea(m_size, src->m_size, dpos, box)) return false;
    for (int32_t r = 0; r < box.h; ++r) {
        uint8_t* d = seek(dpos.x, dpos.y + r);
        const uint8_t* s = src->seek(box.x, box.y + r);
        // fnPut receives each destination byte's address and the matching source byte.
        for (int32_t i = 0; i < box.w; ++i) fnPut(d + i, s[i]);
    }
    return true;
}

bool TChannel::fillEx(sBox& box, uint32_t a, fptrMixPixel1 fnPut)
{
    if (!isEnable() || !fnPut || !clipping(box)) return false;
    // The same fill value goes to every pixel in the clipped box.
    const uint32_t v = a & 255;
    for (int32_t y = box.y; y < box.y + box.h; ++y) {
        uint8_t* d = seek(box.x, y);
        for (int32_t i = 0; i < box.w; ++i) fnPut(d + i, v);
    }
    return true;
}

bool TChannel::effectXor(sBox& box, uint32_t mask)
{
    if (!isEnable() || !clipping(box)) return false;
    // Only the low byte of mask is used; applying the same mask twice restores the box.
    const uint8_t m = static_cast<uint8_t>(mask);
    for (int32_t y = box.y; y < box.y + box.h; ++y) {
        uint8_t* d = seek(box.x, y);
        for (int32_t i = 0; i < box.w; ++i) d[i] ^= m;
    }
    return true;
}

void TChannel::effectXorAll(uint32_t mask)
{
    sBox b{};
    getBox(b);
    effectXor(b, mask);
}

bool TChannel::findRect(sRect& r) const
{
    if (!isEnable()) return false;
    // x0 starts at the width and x1 at -1, so any row with a non-zero byte moves both.
    int32_t x0 = m_dwWidth, x1 = -1, y0 = -1, y1 = -1;
    for (int32_t y = 0; y < m_dwHeight; ++y) {
        const uint8_t* row = seek(0, y);
        int32_t first = 0;
        while (first < m_dwWidth && row[first] == 0) ++first;
        if (first == m_dwWidth) continue;
        int32_t last = m_dwWidth - 1;
        while (row[last] == 0) --last;
        if (y0 < 0) y0 = y;
        y1 = y;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
    }
    if (y0 < 0) return false;
    r.x0 = x0;
    r.y0 = y0;
    // x1 and y1 are exclusive: a single non-zero pixel at (3, 5) gives 3, 5, 4, 6.
    r.x1 = x1 + 1;
    r.y1 = y1 + 1;
    return true;
}

void TChannel::modifyEdge(const sBox& box, fptrModifyPixel1 fnModify)
{
    sBox b = box;
    if (!isEnable() || !fnModify || !clipping(b)) return;
    const int32_t w = m_dwWidth, h = m_dwHeight;
    // Edges are judged on the values before the visit, so a routine that
    // changes pixels does not move the edge of the pixels after them.
    std::vector<uint8_t> above(w), cur(w);
    // For b.y of 0, above stays zeroed, but row 0 is a border row and above is not read there.
    if (b.y > 0) std::memcpy(above.data(), seek(0, b.y - 1), w);
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        uint8_t* row = seek(0, y);
        std::memcpy(cur.data(), row, w);
        // Rows below have not been visited yet, so reading them live still gives values from
        // before the visit.
        const uint8_t* below = y + 1 < h ? seek(0, y + 1) : nullptr;
        const bool borderRow = y == 0 || y == h - 1;
        for (int32_t x = b.x; x < b.x + b.w; ++x) {
            if (cur[x] == 0) continue;
            // borderRow and the x tests come first, so cur[x - 1], cur[x + 1], above and below are
            // read only for inner pixels.
            const bool edge = borderRow || x == 0 || x == w - 1 || cur[x - 1] == 0 || cur[x + 1] == 0 ||
                              above[x] == 0 || below[x] == 0;
            fnModify(row + x, edge);
        }
        // After the swap, above holds the unmodified copy of the row just visited.
        std::swap(above, cur);
    }
}

void TChannel::makeInflateNA(uint8_t vIn)
{
    if (!isEnable()) return;
    for (int32_t y = 0; y < m_dwHeight; ++y) {
        uint8_t* row = seek(0, y);
        for (int32_t x = 0; x < m_dwWidth; ++x)
            if (row[x]) row[x] = vIn;
    }
}

void TChannel::makeInflate(uint8_t vIn, uint8_t vEdge)
{
    if (!isEnable()) return;
    // After this every non-zero byte equals vIn, so the passes below see only zero and vIn in the
    // body.
    makeInflateNA(vIn);
    const int32_t w = m_dwWidth, h = m_dwHeight;
    std::vector<uint8_t> orig(w), above(w);
    // Row pass: zero bytes beside a non-zero byte of the same row.
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = seek(0, y);
        std::memcpy(orig.data(), row, w);
        // Judged on orig, so a byte set to vEdge in this pass does not spread further along the
        // row.
        for (int32_t x = 0; x < w; ++x)
            if (orig[x] == 0 && ((x > 0 && orig[x - 1]) || (x + 1 < w && orig[x + 1]))) row[x] = vEdge;
    }
    // Column pass on the result, judged on the values before this pass.
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = seek(0, y);
        const uint8_t* below = y + 1 < h ? seek(0, y + 1) : nullptr;
        std::memcpy(orig.data(), row, w);
        // A single set pixel becomes a 3 by 3 square: the row pass marks its left and right
        // neighbours, and this pass marks the three bytes above and the three below, which now
        // have a non-zero vertical neighbour.
        for (int32_t x = 0; x < w; ++x)
            if (orig[x] == 0 && ((y > 0 && above[x]) || (below && below[x]))) row[x] = vEdge;
        std::swap(above, orig);
    }
}

void TChannel::makeInflateAA(uint8_t vIn)
{
    if (!isEnable()) return;
    constexpr int kStep = 42;
    makeInflate(vIn, kStep);
    const int32_t w = m_dwWidth, h = m_dwHeight;
    std::vector<uint8_t> orig(w), above(w);
    // Adds n with a ceiling of 255.
    auto gain = [](uint8_t& p, int n) { p = static_cast<uint8_t>(std::min(255, p + n)); };
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = seek(0, y);
        std::memcpy(orig.data(), row, w);
        for (int32_t x = 0; x < w; ++x) {
            if (orig[x] == vIn) continue;
            // Adds kStep for each horizontal neighbour equal to vIn: a ring byte beside the pixel
            // of a single-pixel shape goes from 42 to 84, while a diagonal corner keeps 42.
            const int n = ((x > 0 && orig[x - 1] == vIn) + (x + 1 < w && orig[x + 1] == vIn)) * kStep;
            if (n) gain(row[x], n);
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = seek(0, y);
        const uint8_t* below = y + 1 < h ? seek(0, y + 1) : nullptr;
        std::memcpy(orig.data(), row, w);
        for (int32_t x = 0; x < w; ++x) {
            if (orig[x] == vIn) continue;
            // The vertical counterpart, judged on the row-pass result through the same orig and
            // above copies used in makeInflate.
            const int n = ((y > 0 && above[x] == vIn) + (below && below[x] == vIn)) * kStep;
            if (n) gain(row[x], n);
        }
        std::swap(above, orig);
    }
}
