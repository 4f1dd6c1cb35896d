// The command packets of fills (group 6), selections (group 10), images
// (group 12, and the floor textures of group 0) and alpha channels
// (group 13).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "raster/channel.h"
#include "raster/mtc.h"
#include "recording/event_mngr.h"
#include "recording/imaging/block_pack.h"
#include "recording/packet_bytes.h"

using evPacketText::inCodeList;
using evPacketText::nameBytes;
using evStatus::indexToWord;

namespace {

// Packet groups passed to writeCommand; the code within a group selects the command.
constexpr uint8_t kGroupFill = 6;
constexpr uint8_t kGroupSelect = 10;
constexpr uint8_t kGroupImage = 12;
constexpr uint8_t kGroupAlpha = 13;

// Fill codes handled specially below; codes 1 and 6, like the gradient fill, carry points and no
// colour.
constexpr uint8_t kFillAll = 0;
constexpr uint8_t kFillGradient = 2;
constexpr uint8_t kFillDeleteSelected = 5;

// First size of the pack work buffer, 64 KiB, allocated on first use.
constexpr size_t kPackWork = 65536;

// A null point writes nothing, leaving its eight bytes as TPacketBytes made them.
TPacketBytes& putPos(TPacketBytes& d, uint32_t ofs, const sFPos* p)
{
    if (p) d.f(ofs, p->x).f(ofs + 4, p->y);
    return d;
}

// Turns cnt points into 8 bytes each, x then y: 3 points give 24 bytes. cnt must fit 16 bits and a
// non-zero count needs a list; a count of 0 gives no bytes.
bool pointBytes(int32_t cnt, const sFPos* list, uint16_t& n, std::vector<uint8_t>& out)
{
    if (!evStatus::toWord(cnt, n) || (n > 0 && !list)) return false;
    TPacketBytes d(8u * n);
    for (uint32_t k = 0; k < n; ++k) d.f(8 * k, list[k].x).f(8 * k + 4, list[k].y);
    out.assign(d.data(), d.data() + d.size());
    return true;
}

}  // namespace

// ---- group 6: fills

bool CEventMngr::pushEventFillCmd(int32_t idx, uint32_t col, const sFPos* p0, const sFPos* p1, uint8_t code)
{
    uint16_t i;
    // All checks come before writeAllStatus, so a refused command writes no status records.
    if (!isRecording() || !inCodeList(code, {0, 1, 2, 5, 6}) || !indexToWord(idx, i) || !writeAllStatus()) return false;
    if (code == kFillGradient) {
        // The gradient travels with every gradient fill, changed or not.
        evEnbStat.exclude(enbGradGroup);
        if (writeGradGroup(true) != 1) return false;
    }
    // Only the plain fills carry a colour; the deletion of the selected
    // area carries no points.
    bool colour = code == kFillAll || code == kFillDeleteSelected;
    bool points = code != kFillDeleteSelected;
    // 22 bytes: index at 0, colour at 2, first point at 6, second at 14.
    TPacketBytes d(22);
    d.w(0, i).l(2, colour ? col : 0);
    if (points) putPos(putPos(d, 6, p0), 14, p1);
    return writeCommand(kGroupFill, code, d.data(), d.size());
}

bool CEventMngr::pushEventFillPoly(int32_t idx, int32_t cnt, const sFPos* list)
{
    uint16_t i, n;
    std::vector<uint8_t> pts;
    if (!isRecording() || !indexToWord(idx, i) || !pointBytes(cnt, list, n, pts) || !writeAllStatus()) return false;
    TPacketBytes d(4);
    d.w(0, i).w(2, n);
    // The point list follows the 4-byte head as a separate part; n gives its count.
    return writeCommand(kGroupFill, 4, d.data(), d.size(), {{pts.data(), uint32_t(pts.size())}});
}

// ---- group 10: selections

bool CEventMngr::pushEventSelectDrawCmd(int32_t idx, int32_t midx, const sFPos* p0, const sFPos* p1, uint8_t mat,
                                        uint8_t code)
{
    uint16_t i, m;
    // Selections write only the basic status records, not all of them.
    if (!isRecording() || !inCodeList(code, {16, 19}) || !indexToWord(idx, i) || !indexToWord(midx, m) ||
        !writeBasicStatus())
        return false;
    TPacketBytes d(22);
    // mat is widened to a 16-bit word; both points follow at 6 and 14 as in the fill commands.
    d.w(0, i).w(2, m).w(4, mat);
    putPos(putPos(d, 6, p0), 14, p1);
    return writeCommand(kGroupSelect, code, d.data(), d.size());
}

bool CEventMngr::pushEventSelectPoly(int32_t idx, int32_t midx, int32_t cnt, const sFPos* list, uint8_t mat)
{
    uint16_t i, m, n;
    std::vector<uint8_t> pts;
    if (!isRecording() || !indexToWord(idx, i) || !indexToWord(midx, m) || !pointBytes(cnt, list, n, pts) ||
        !writeBasicStatus())
        return false;
    TPacketBytes d(8);
    d.w(0, i).w(2, m).w(4, mat).w(6, n);
    // Code 18 carries the point list after an 8-byte head of index, mask, mat and count.
    return writeCommand(kGroupSelect, 18, d.data(), d.size(), {{pts.data(), uint32_t(pts.size())}});
}

bool CEventMngr::pushEventSelectCmd(int32_t idx, int32_t midx, uint8_t code)
{
    uint16_t i, m;
    if (!isRecording() || !inCodeList(code, {0, 1, 2, 3, 4, 5, 6, 11, 20, 21}) || !indexToWord(idx, i) ||
        !indexToWord(midx, m) || !writeBasicStatus())
        return false;
    TPacketBytes d(4);
    d.w(0, i).w(2, m);
    return writeCommand(kGroupSelect, code, d.data(), d.size());
}

bool CEventMngr::pushEventSelectCmdData2(int32_t idx, int32_t midx, int32_t d0, int32_t d1, uint8_t code)
{
    uint16_t i, m;
    if (!isRecording() || !inCodeList(code, {7, 8, 9, 10, 13, 14, 22, 24, 25, 26}) || !indexToWord(idx, i) ||
        !indexToWord(midx, m) || !writeBasicStatus())
        return false;
    TPacketBytes d(12);
    // d0 and d1 travel as signed 32-bit values at 4 and 8.
    d.w(0, i).w(2, m).i(4, d0).i(8, d1);
    return writeCommand(kGroupSelect, code, d.data(), d.size());
}

bool CEventMngr::pushEventSelectName(int32_t idx, const char16_t* name)
{
    return pushEventObjName(kGroupSelect, 15, idx, name);
}

bool CEventMngr::pushEventSelectFreeTransform(sFPos toplft, sFPos toprht, sFPos btmrht, sFPos btmlft, bool simple,
                                              uint8_t code)
{
    // Only code 32 is accepted as a free transform.
    if (!isRecording() || code != 32) return false;
    return writeFreeTransform(kGroupSelect, code, toplft, toprht, btmrht, btmlft, simple);
}

// ---- group 12: images

bool CEventMngr::pushEventImage(int32_t idx, const TMTC* tc, const SOlyHeader* lyr, const char16_t* nam, uint8_t code)
{
    return pushEventImagePacket(idx, tc, lyr, nam, kGroupImage, code);
}

bool CEventMngr::pushEventImagePacket(int32_t idx, const TMTC* tc, const SOlyHeader* lyr, const char16_t* nam,
                                      uint8_t grp, uint8_t code)
{
    bool image = grp == kGroupImage;
    // Floor textures come from the status group with their own codes and, unlike images, write no
    // basic status first.
    bool texture = grp == evStatus::kGroupStatus && (code == evStatus::scFloorTex0 || code == evStatus::scFloorTex1);
    uint16_t i;
    if (!isRecording() || !(texture || (image && inCodeList(code, {0, 1, 3, 4, 5}))) || !indexToWord(idx, i)) return false;
    // An empty or disabled image makes no packet.
    if (!tc || !tc->isEnable() || tc->m_dwWidth <= 0 || tc->m_dwHeight <= 0) return false;
    int32_t w = tc->m_dwWidth, h = tc->m_dwHeight;
    // Four bytes per pixel, counted in 64 bits: 1000 by 1000 gives 4000000, and 40000 by 40000
    // would pass 32 bits and be refused.
    uint64_t pixels = uint64_t(w) * uint64_t(h) * 4;
    std::vector<uint8_t> name;
    if (nam && !nameBytes(nam, name)) return false;
    // rest is everything after the 22-byte head: the optional layer header, the name bytes and the
    // pixels.
    uint64_t rest = (lyr ? sizeof(SOlyHeader) : 0) + name.size() + pixels;
    // Every length must fit its 32-bit field and the stream's positions.
    if (pixels > UINT32_MAX || 22 + rest > uint64_t(INT32_MAX)) return false;

    // The rows go out top-down and without gaps; an image kept otherwise is
    // copied into that order rather than turned over in place.
    const uint8_t* px = tc->seek(0, 0);
    std::vector<uint8_t> copy;
    bool straight = true;
    // Row y must start exactly y*w*4 bytes after row 0; a bottom-up image fails at y = 1 and is
    // copied.
    for (int32_t y = 1; y < h && straight; ++y) straight = tc->seek(0, y) == px + uint64_t(y) * w * 4;
    if (!straight) {
        try {
            // A failed allocation is refused rather than thrown to the caller.
            copy.resize(size_t(pixels));
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int32_t y = 0; y < h; ++y) std::memcpy(copy.data() + uint64_t(y) * w * 4, tc->seek(0, y), size_t(w) * 4);
        px = copy.data();
    }

    if (image && !writeBasicStatus()) return false;
    TPacketBytes d(22);
    // Head: index 0, width 2, height 6, bit depth 32 at 10, layer-header flag 11, rest length 12,
    // name length 16, pixel length 18.
    d.w(0, i).i(2, w).i(6, h).b(10, 32).b(11, lyr ? 1 : 0).l(12, uint32_t(rest)).w(16, uint16_t(name.size()));
    d.l(18, uint32_t(pixels));
    // Parts follow in head order: layer header (length 0 when absent), name, then pixels.
    return writeCommand(grp, code, d.data(), d.size(),
                        {{lyr, lyr ? uint32_t(sizeof(SOlyHeader)) : 0},
                         {name.data(), uint32_t(name.size())},
                         {px, uint32_t(pixels)}},
                        image);
}

// ---- group 13: alpha channels

bool CEventMngr::packToWork(const void* src, size_t n, uint32_t& packed, uint32_t& stored)
{
    // n must be non-zero and fit a positive int32_t.
    if (n == 0 || n > size_t(INT32_MAX)) return false;
    // The work buffer is kept between calls.
    if (!packBuf) {
        packBuf = std::malloc(kPackWork);
        packBufSize = packBuf ? kPackWork : 0;
    }
    gutil::SPackContext ctx;
    if (gutil::packBlock(src, n, packBuf, packBufSize, ctx) != gutil::GDLLERR_NOTHING) return false;
    // s rounds the packed length up to even: 7 gives 8, 8 stays 8.
    size_t p = ctx.packedLen, s = (p + 1) & ~size_t(1);
    if (p == 0 || s > size_t(INT32_MAX)) return false;
    // Grows the buffer when the pad byte lies past its end.
    if (s > packBufSize) {
        void* grown = std::realloc(packBuf, s);
        if (!grown) return false;
        packBuf = grown;
        packBufSize = s;
    }
    // The pad byte is zeroed so the stored length carries no stray content.
    if (s > p) static_cast<uint8_t*>(packBuf)[p] = 0;
    packed = uint32_t(p);
    stored = uint32_t(s);
    return true;
}

bool CEventMngr::writeAlphaPacket(bool ex, int32_t idx, int32_t midx, const TChannel* ch, const TPoint* seedpos,
                                  const TPoint* ofspos, const sSize* sz, uint8_t mt, uint8_t op0, uint16_t op1,
                                  uint8_t op2, uint8_t code, const std::function<bool()>& status)
{
    uint16_t i, m;
    if (!isRecording() || !indexToWord(idx, i) || !indexToWord(midx, m)) return false;
    uint8_t kind;
    // Maps the command code to the kind byte written in the packet; unknown codes are refused.
    switch (code) {
    case 0: case 4: kind = 0; break;
    case 1: kind = 1; break;
    case 16: kind = 2; break;
    case 17: kind = 3; break;
    case 32: kind = 6; break;
    case 2: case 5: kind = 4; break;
    case 3: kind = 5; break;
    default: return false;
    }
    // Codes 2, 3 and 5 are exactly the extended forms: one of them with ex false, or code 0 with
    // ex true, is refused; ex also needs an offset and a size.
    if ((code == 2 || code == 3 || code == 5) != ex) return false;
    if (ex && (!ofspos || !sz)) return false;

    // Only the box of the coverage travels; an empty result is no packet.
    sRect r;
    if (!ch || !ch->findRect(r)) return false;
    // One byte per pixel of the box: a 10 by 4 box is 40 bytes, copied row by row.
    int32_t bw = r.x1 - r.x0, bh = r.y1 - r.y0;
    size_t n = size_t(bw) * size_t(bh);
    std::vector<uint8_t> box;
    try {
        box.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t y = 0; y < bh; ++y) std::memcpy(box.data() + size_t(y) * bw, ch->seek(r.x0, r.y0 + y), size_t(bw));

    // The status records may pack images of their own through the same work
    // buffer: pack the box after them.
    if (!status()) return false;
    uint32_t packed, stored;
    if (!packToWork(box.data(), n, packed, stored)) return false;

    // Stored size: the given size for ex, else what the owner paper's getLayerImageSize gives when
    // there is one, starting from the channel's own size.
    sSize size{ch->m_dwWidth, ch->m_dwHeight};
    if (ex)
        size = *sz;
    else if (ownerPaper)
        ownerPaper->getLayerImageSize(idx, size);
    TPoint seed = seedpos ? *seedpos : TPoint{0, 0};
    // Without ex: seed at 12, kind bytes at 20, op1 at 24, box at 26, then stored, raw and packed
    // lengths at 42, 46 and 50, ending at 54. With ex: offset at 12, seed at 20, kind at 36, box
    // at 44, lengths at 60 to 72.
    TPacketBytes d(ex ? 72 : 54);
    d.w(0, i).w(2, m).i(4, size.x).i(8, size.y);
    uint32_t at = 12;
    if (ex) {
        d.i(12, ofspos->x).i(16, ofspos->y);
        at = 20;
    }
    d.i(at, seed.x).i(at + 4, seed.y);
    at = ex ? 36 : 20;
    d.b(at, kind).b(at + 1, mt).b(at + 2, op0).b(at + 3, op2).w(at + 4, op1);
    at = ex ? 44 : 26;
    d.i(at, r.x0).i(at + 4, r.y0).i(at + 8, bw).i(at + 12, bh);
    d.l(at + 16, stored).l(at + 20, uint32_t(n)).l(at + 24, packed);
    // Sends stored bytes, the packed data plus its pad byte.
    return writeCommand(kGroupAlpha, code, d.data(), d.size(), {{packBuf, stored}});
}

bool CEventMngr::pushEventAlpha(int32_t idx, int32_t midx, const TChannel* ch, const TPoint* seedpos, uint8_t mt,
                                uint8_t op0, uint16_t op1, uint8_t op2, uint8_t code)
{
    // Plain alpha codes only; writeAlphaPacket refuses 2, 3 and 5 without ex.
    if (!inCodeList(code, {0, 1, 4})) return false;
    return writeAlphaPacket(false, idx, midx, ch, seedpos, nullptr, nullptr, mt, op0, op1, op2, code,
                            [this] { return writeAllStatus(); });
}

bool CEventMngr::pushEventAlphaEx(int32_t idx, int32_t midx, const TChannel* ch, const TPoint* seedpos,
                                  const TPoint* ofspos, const sSize* sz, uint8_t mt, uint8_t op0, uint16_t op1,
                                  uint8_t op2, uint8_t code)
{
    // No code list here: writeAlphaPacket takes only 2, 3 and 5 when ex is set.
    return writeAlphaPacket(true, idx, midx, ch, seedpos, ofspos, sz, mt, op0, op1, op2, code,
                            [this] { return writeAllStatus(); });
}

bool CEventMngr::pushEventAlphaFont(int32_t idx, int32_t midx, const TChannel* ch, const TPoint* seedpos, uint8_t mt,
                                    const char16_t* text, const SLogFontW* lf, uint16_t spac, uint16_t lead,
                                    uint8_t code)
{
    if (!inCodeList(code, {16, 17}) || !lf) return false;
    // The font attribute and text records go out after the status, before the box is packed.
    return writeAlphaPacket(false, idx, midx, ch, seedpos, nullptr, nullptr, mt, 0, 0, 0, code, [&] {
        return writeAllStatus() && writeFontAttr(lf, spac, lead) && writeFontText(text);
    });
}

bool CEventMngr::pushEventAlphaColorRange(int32_t idx, int32_t midx, const SColorMask* cm, const SPicCol* col,
                                          const TChannel* ch, uint8_t mt)
{
    if (!cm) return false;
    // Always code 32; the colour range record, cm->cnt entries of it, goes out with the status.
    return writeAlphaPacket(false, idx, midx, ch, nullptr, nullptr, nullptr, mt, 0, 0, 0, 32, [&] {
        return writeAllStatus() && writeColorRange(*cm, col, cm->cnt);
    });
}
