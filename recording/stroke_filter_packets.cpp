// The pen stroke packets (a begin, points sixteen at a time, an end, all in
// one unit) and the filter packets (groups 32 to 35 and 38).
#include <cstring>
#include <string>
#include <vector>

#include "recording/event_mngr.h"
#include "recording/packet_bytes.h"

using evPacketText::inCodeList;
using evStatus::indexToWord;

namespace {

// Group numbers sent as the command's group byte: 17 carries a full buffer of points in
// mid-stroke, 18 the last points and closes the stroke, 38 the filters whose parameters follow as
// a separate data block; code 99 marks the floor within group 38.
constexpr uint8_t kGroupPoints = 17;
constexpr uint8_t kGroupStrokeEnd = 18;
constexpr uint8_t kGroupComplex = 38;
constexpr uint8_t kCodeFloor = 99;
// Byte length of the floor parameter block sent after the head; it is also given to
// initFilterComplex as the length of the head's single item.
constexpr uint16_t kFloorParamLen = sizeof(SFltFloorParam);

// Each point takes 12 bytes, with x, y and p as floats at offsets 0, 4 and 8. For example, three
// points give 36 bytes, and the third point starts at offset 24.
std::vector<uint8_t> pointPayload(const SStrokeData* pts, int32_t n)
{
    TPacketBytes d(12u * uint32_t(n));
    for (int32_t k = 0; k < n; ++k) d.f(12 * k, pts[k].x).f(12 * k + 4, pts[k].y).f(12 * k + 8, pts[k].p);
    return std::vector<uint8_t>(d.data(), d.data() + d.size());
}

// UTF-8 into UTF-16; a broken sequence becomes U+FFFD.
std::u16string utf16Of(const std::string& s)
{
    std::u16string out;
    size_t k = 0, n = s.size();
    while (k < n) {
        uint8_t c = uint8_t(s[k]);
        uint32_t cp = 0xFFFD;
        // The lead byte gives the sequence length: 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx
        // gives 4. A stray continuation byte (0x80..0xBF) or a byte of 0xF8 and above gives 0.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A bad lead byte, or a sequence cut off by the end of the string, costs one byte and
        // yields one U+FFFD.
        if (len == 0 || k + len > n) {
            ++k;
        } else {
            // Keeps the payload bits of the lead byte: for len 2 the mask is 0xFF >> 3 = 0x1F, for
            // 3 it is 0x0F and for 4 it is 0x07.
            cp = len == 1 ? c : c & (0xFF >> (len + 1));
            bool ok = true;
            for (size_t j = 1; j < len && ok; ++j) {
                uint8_t t = uint8_t(s[k + j]);
                ok = (t & 0xC0) == 0x80;
                cp = (cp << 6) | (t & 0x3F);
            }
            // The smallest code point each length may encode; anything lower is an overlong form.
            // For example, C0 80 decodes to 0, which is below 0x80, so it is rejected.
            static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
            // On rejection only the lead byte is skipped, so the bytes after it are decoded again
            // on their own. Surrogates D800..DFFF and values past 0x10FFFF are refused in the same
            // way.
            if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
                cp = 0xFFFD;
                ++k;
            } else {
                k += len;
            }
        }
        // Code points above the BMP become a surrogate pair. U+1F600 minus 0x10000 is 0xF600,
        // which gives 0xD83D and then 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

}  // namespace

// ---- strokes

bool CEventMngr::pushEventStrokeBegin(float x, float y, float p)
{
    // Without a paper or a stroke owner nothing is recorded, and no stroke state changes.
    if (!isRecording() || !ownerPaper || !ownerStroke) return false;
    evBrush::ePaintLevel level = ownerPaper->getActPaintLevel();
    uint8_t group;
    bool shape = ownerStroke->m_bDrawShape;
    // The paint level and the shape flag choose the begin group. Any other level returns before an
    // open stroke is closed and before anything is written.
    switch (level) {
    case evBrush::PAINT_LEVEL_zB2: group = shape ? 24 : 23; break;
    case evBrush::PAINT_LEVEL_zB4: group = shape ? 49 : 48; break;
    case evBrush::PAINT_LEVEL_zB5: group = shape ? 81 : 80; break;
    default: return false;
    }
    // A stroke whose end never came is closed first, so that each unit holds
    // one whole stroke.
    if (isStroking()) pushEventStrokeEnd();
    // indexToWord must accept both the layer and the mask index; otherwise the begin fails before
    // any status or begin packet is written.
    SEvStrokeTarget target;
    if (!indexToWord(ownerStroke->m_drawLayer, target.layer) ||
        !indexToWord(ownerPaper->getActiveMaskIndex(), target.select))
        return false;
    // If writing the status fails, no begin packet follows and stroking stays off.
    if (!writeStrokeStatus(level)) return false;
    // The begin payload is the layer word at offset 0 and the mask word at offset 2.
    TPacketBytes d(4);
    d.w(0, target.layer).w(2, target.select);
    if (!writeCommand(group, 0, d.data(), d.size(), {}, false)) return false;
    // The target and counters are reset only after the begin packet is out. The first point is
    // then buffered, so an open stroke holds at least one point.
    strokeTarget = target;
    strokeCnt = strokeTotalCnt = strokePacketCnt = 0;
    evEnbStat.include(enbStroking);
    return addStrokePoint(false, x, y, p);
}

// Buffers one point. If the buffer is already full, those points first go out as a group-17 packet
// whose code byte is the point count, and the new point becomes the first entry of the emptied
// buffer. With final set, everything buffered, the new point included, goes out as the group-18
// end packet.
bool CEventMngr::addStrokePoint(bool final, float x, float y, float p)
{
    // A count outside 0..kStrokeBufLen is refused before anything is written.
    if (strokeCnt < 0 || strokeCnt > kStrokeBufLen) return false;
    // The flush happens only before adding, so after a successful call the buffer is never empty,
    // and a later end packet always has points to carry.
    if (strokeCnt == kStrokeBufLen) {
        std::vector<uint8_t> d = pointPayload(strokeBuf, strokeCnt);
        if (!writeCommand(kGroupPoints, uint8_t(strokeCnt), d.data(), uint32_t(d.size()), {}, false)) return false;
        ++strokePacketCnt;
        strokeCnt = 0;
    }
    strokeBuf[strokeCnt++] = SStrokeData{x, y, p};
    ++strokeTotalCnt;
    if (!final) return true;
    std::vector<uint8_t> d = pointPayload(strokeBuf, strokeCnt);
    if (!writeCommand(kGroupStrokeEnd, uint8_t(strokeCnt), d.data(), uint32_t(d.size()))) return false;
    ++strokePacketCnt;
    strokeCnt = 0;
    return true;
}

// Points are accepted only while a begin has opened a stroke.
bool CEventMngr::pushEventStrokeAdd(float x, float y, float p)
{
    if (!isRecording() || !isStroking()) return false;
    return addStrokePoint(false, x, y, p);
}

bool CEventMngr::pushEventStrokeEnd()
{
    if (!isRecording() || !isStroking()) return false;
    // With an empty buffer no end packet is written and the call returns false. Either way
    // stroking is switched off and the counters are cleared, so the next begin starts fresh.
    bool ok = strokeCnt > 0 && strokeCnt <= kStrokeBufLen;
    if (ok) {
        std::vector<uint8_t> d = pointPayload(strokeBuf, strokeCnt);
        ok = writeCommand(kGroupStrokeEnd, uint8_t(strokeCnt), d.data(), uint32_t(d.size()));
    }
    evEnbStat.exclude(enbStroking);
    strokeCnt = strokeTotalCnt = strokePacketCnt = 0;
    return ok;
}

// ---- filters

namespace {

// Fills the 4-byte head shared by the fixed-size filter packets: the index word at 0 and the mask
// index word at 2. It fails when indexToWord refuses either index.
bool filterHead(TPacketBytes& d, int32_t idx, int32_t midx)
{
    uint16_t i, m;
    if (!indexToWord(idx, i) || !indexToWord(midx, m)) return false;
    d.w(0, i).w(2, m);
    return true;
}

// Cells follow the head at 4 bytes each from offset 4, so n cells need 4 + 4n bytes: two cells
// fill 12, four fill 20 and six fill 28, matching the buffers the callers allocate.
TPacketBytes& putCells(TPacketBytes& d, std::initializer_list<LDATA> cells)
{
    uint32_t at = 4;
    for (LDATA c : cells) {
        d.l(at, uint32_t(c.all));
        at += 4;
    }
    return d;
}

}  // namespace

// Each fixed-size filter goes to the group for its cell count, from 32 for none to 35 for six. The
// code must be in that group's list.
bool CEventMngr::pushEventFilter0(int32_t idx, int32_t midx, uint8_t code)
{
    TPacketBytes d(4);
    // The head is filled before writeAllStatus, so an unknown code or a refused index writes no
    // status.
    if (!isRecording() ||
        !inCodeList(code, {0, 1, 8, 9, 12, 13, 20, 52, 53, 56, 64, 65, 81, 82, 83, 84, 87}) ||
        !filterHead(d, idx, midx) || !writeAllStatus())
        return false;
    return writeCommand(32, code, d.data(), d.size());
}

bool CEventMngr::pushEventFilter2(int32_t idx, int32_t midx, uint8_t code, LDATA d0, LDATA d1)
{
    TPacketBytes d(12);
    if (!isRecording() ||
        !inCodeList(code, {2, 4, 10, 14, 18, 21, 22, 23, 26, 27, 32, 34, 49, 55, 58, 63, 66, 67, 68, 69, 80, 85, 86,
                           97, 98}) ||
        !filterHead(d, idx, midx) || !writeAllStatus())
        return false;
    putCells(d, {d0, d1});
    return writeCommand(33, code, d.data(), d.size());
}

bool CEventMngr::pushEventFilter4(int32_t idx, int32_t midx, uint8_t code, LDATA d0, LDATA d1, LDATA d2, LDATA d3)
{
    TPacketBytes d(20);
    if (!isRecording() ||
        !inCodeList(code, {3, 17, 19, 24, 25, 33, 36, 48, 50, 57, 59, 61, 62, 70, 71, 73, 96}) ||
        !filterHead(d, idx, midx) || !writeAllStatus())
        return false;
    putCells(d, {d0, d1, d2, d3});
    return writeCommand(34, code, d.data(), d.size());
}

bool CEventMngr::pushEventFilter6(int32_t idx, int32_t midx, uint8_t code, LDATA d0, LDATA d1, LDATA d2, LDATA d3,
                                  LDATA d4, LDATA d5)
{
    TPacketBytes d(28);
    if (!isRecording() || !inCodeList(code, {16, 35, 37, 38, 60, 72}) || !filterHead(d, idx, midx) ||
        !writeAllStatus())
        return false;
    putCells(d, {d0, d1, d2, d3, d4, d5});
    return writeCommand(35, code, d.data(), d.size());
}

bool CEventMngr::pushEventFilterComplex(uint8_t code, const SEvFilterComplex* fc, const uint8_t* data)
{
    // A block that outgrew the 16-bit length would be stored cut short: the
    // head must describe exactly its items.
    if (!isRecording() || !inCodeList(code, {39, 51, 54, 74}) || !fc ||
        uint32_t(fc->count) * fc->eachLen != fc->allLen || (fc->allLen > 0 && !data) || !writeAllStatus())
        return false;
    // The head struct itself is the packet body, and the item data travels as one extra block of
    // allLen bytes. For example, 3 items of 8 bytes need allLen 24.
    return writeCommand(kGroupComplex, code, fc, sizeof *fc, {{data, fc->allLen}});
}

// Sends each image-based texture as an image packet under the status group, then the floor
// parameters as a group-38 packet with code 99, one item long.
bool CEventMngr::pushEventFilterFloor(int32_t idx, int32_t midx, const SFltFloor* param)
{
    SEvFilterComplex head;
    if (!isRecording() || !param || !evnt::initFilterComplex(head, idx, midx, 1, kFloorParamLen) ||
        !writeAllStatus())
        return false;
    // The textures that travel as images go first, each named by its file.
    const bool use[2] = {fltObj::isCeilTexImage(param->sfloor), fltObj::isFloorTexImage(param->sfloor)};
    for (int k = 0; k < 2; ++k) {
        if (!use[k]) continue;
        // The path is held as UTF-8, while the image packet takes a UTF-16 name; bad bytes in the
        // path become U+FFFD instead of failing.
        std::u16string path = utf16Of(param->stex[k].path);
        // A texture failure returns before the floor packet, after the status and any earlier
        // texture have already been written.
        if (!pushEventImagePacket(idx, param->stex[k].tc, nullptr, path.c_str(), evStatus::kGroupStatus,
                                  k == 0 ? evStatus::scFloorTex0 : evStatus::scFloorTex1))
            return false;
    }
    // The two texture dpi values ride in the head's first data words, cut to 16 bits.
    head.data0.w0 = uint16_t(param->stex[0].dpi);
    head.data0.w1 = uint16_t(param->stex[1].dpi);
    return writeCommand(kGroupComplex, kCodeFloor, &head, sizeof head, {{&param->sfloor, kFloorParamLen}});
}
