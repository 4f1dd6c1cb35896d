// The packet players: one packet of a stream in playback turned back into
// the paper change it recorded, with undo off. Every length, index and
// enumeration taken from the stream is checked before it is used; a packet
// that fails leaves the play position after its header (the player latches
// the error, so nothing decodes from inside it).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "brush/stroke.h"
#include "document/layer_mode.h"
#include "document/color_mask.h"
#include "document/paper.h"
#include "document/select_ext.h"
#include "filters/flt4.h"
#include "raster/mtc.h"
#include "recording/event_mngr.h"
#include "recording/imaging/block_pack.h"
#include "recording/oly_header.h"

namespace {

// Copied with memcpy, so any offset is read without an alignment requirement. Nothing here checks
// bounds: every caller tests the payload length before reading at an offset.
uint16_t w16(const uint8_t* p, uint32_t ofs)
{
    uint16_t v;
    std::memcpy(&v, p + ofs, 2);
    return v;
}

uint32_t u32(const uint8_t* p, uint32_t ofs)
{
    uint32_t v;
    std::memcpy(&v, p + ofs, 4);
    return v;
}

// The same four bytes taken as a signed value, so a stored 0xFFFFFFFF reads as -1.
int32_t i32(const uint8_t* p, uint32_t ofs) { return int32_t(u32(p, ofs)); }

// The four stored bytes are copied bit for bit into a float, so no numeric conversion takes place.
float f32(const uint8_t* p, uint32_t ofs)
{
    float v;
    std::memcpy(&v, p + ofs, 4);
    return v;
}

// A point stored as two floats, x at ofs and y at ofs + 4, eight bytes in all.
sFPos fpos(const uint8_t* p, uint32_t ofs) { return sFPos{f32(p, ofs), f32(p, ofs + 4)}; }

// A layer or mask index as stored: 65535 is "the active one" (-1).
int32_t idx16(uint16_t w) { return w == 0xFFFF ? -1 : int32_t(w); }

// An 8-bit text of the old stored forms, taken byte for byte (ASCII).
std::u16string narrowText(const uint8_t* p, uint32_t n)
{
    // Stops at the first zero byte or after n bytes. Each byte becomes one UTF-16 unit, so bytes
    // 'A', 'b', 0, 'x' with n = 4 give "Ab".
    std::u16string s;
    for (uint32_t i = 0; i < n && p[i]; ++i) s.push_back(char16_t(p[i]));
    return s;
}

std::u16string wideText(const uint8_t* p, uint32_t n)
{
    std::u16string s;
    // i + 1 < n keeps both bytes of a unit inside the n bytes. With n = 5, units are read at 0 and
    // 2 and the odd last byte is left out. A zero unit ends the text early.
    for (uint32_t i = 0; i + 1 < n; i += 2) {
        const char16_t c = char16_t(w16(p, i));
        if (!c) break;
        s.push_back(c);
    }
    return s;
}

// The status and info groups are handled at the head, before it is skipped. Points (17) and final
// points (18) continue the stroke that is being played.
constexpr uint8_t kGroupStatus = 0, kGroupInfo = 1, kGroupPoints = 17, kGroupFinalPoints = 18;

// A stroke-begin packet: its group, the version passed to beginPlayStroke, and whether a shape
// stroke must be begun first.
struct SBeginKind {
    uint8_t group;
    int32_t version;
    bool shape;
};
// Each version has a plain group and a shape group. For example, group 22 gives version 1 with a
// shape, and group 48 gives version 4 without one.
constexpr SBeginKind kBegins[] = {{16, 0, false}, {21, 1, false}, {23, 2, false}, {48, 4, false}, {80, 5, false},
                                  {20, 0, true},  {22, 1, true},  {24, 2, true},  {49, 4, true},  {81, 5, true}};

// A linear search of kBegins. It answers nullptr for any group that does not begin a stroke.
const SBeginKind* beginKind(uint8_t g)
{
    for (const auto& b : kBegins)
        if (b.group == g) return &b;
    return nullptr;
}

}  // namespace

// The end is tested in 64 bits, so playTopPos + len cannot wrap past curLength. The position moves
// only after a full read. A len of 0 succeeds without reading.
bool CEventMngr::readPlay(void* dst, uint32_t len)
{
    if (uint64_t(playTopPos) + len > curLength) return false;
    if (len && readDataEx(playTopPos, dst, len) != len) return false;
    playTopPos += len;
    return true;
}

// Reads the two head bytes (group and code) without moving the play position. It then settles any
// open stroke, dispatches the packet by group and advances past the payload only when its handler
// succeeds.
bool CEventMngr::playPacket(SEventHdr& hdr)
{
    if (readAt(playTopPos, &hdr, 2) != 2) return false;
    const bool pointsPacket = hdr.group == kGroupPoints || hdr.group == kGroupFinalPoints;
    // While a stroke is being played, any packet of group 2 or higher that is not points ends the
    // stroke and closes its unit first; status and info packets leave it open. Points that arrive
    // with no stroke open begin one with code 16 and the playback stroke's version, and they fail
    // without a playback stroke.
    if (evEnbStat.has(enbPlayStroke)) {
        if (hdr.group >= 2 && !pointsPacket) {
            if (!endPlayStroke() || !closePlayUnit()) return false;
        }
    } else if (pointsPacket) {
        if (!playStroke || !beginPlayStroke(16, playStroke->m_versionID)) return false;
    }
    // The steady clock in milliseconds, kept as its low 32 bits.
    playLastTime = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    // Status and info packets go to their handler with the play position still on their head.
    if (hdr.group == kGroupStatus || hdr.group == kGroupInfo) return playStatusPacket(hdr);
    // From here on the head has been consumed. Any failure below leaves the position just after
    // it.
    playTopPos += 2;
    // For a shape group, the shape stroke is begun before the playback stroke, and a failure there
    // stops the packet.
    if (const SBeginKind* b = beginKind(hdr.group)) {
        if (b->shape && !beginShapeStroke(hdr.group)) return false;
        return beginPlayStroke(hdr.code, b->version);
    }
    if (pointsPacket) return playPointPacket(hdr.code, hdr.group == kGroupFinalPoints);

    // getPacketSize gives the payload length for this head at the current position. A negative
    // answer means the packet cannot be sized.
    const int32_t n = getPacketSize(hdr, playTopPos);
    if (n < 0) return false;
    // One byte more than n, so that p points into owned storage even when n is 0.
    std::vector<uint8_t> payload;
    try {
        payload.resize(size_t(n) + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (n > 0 && readDataEx(playTopPos, payload.data(), uint32_t(n)) != uint32_t(n)) return false;
    const uint8_t* p = payload.data();
    bool ok;
    // Each handler receives the payload and its length. A group outside this list fails the
    // packet.
    switch (hdr.group) {
    case 2: ok = playPaperPacket(hdr.code, p, uint32_t(n)); break;
    case 4: ok = playLayerPacket(hdr.code, p, uint32_t(n)); break;
    case 10: ok = playSelectPacket(hdr.code, p, uint32_t(n)); break;
    case 12: ok = playImagePacket(hdr.code, p, uint32_t(n)); break;
    case 32: case 33: case 34: case 35: case 38: ok = playFilterPacket(hdr.group, hdr.code, p, uint32_t(n)); break;
    case 5: ok = playLinkPacket(hdr.code, p, uint32_t(n)); break;
    case 6: ok = playFillPacket(hdr.code, p, uint32_t(n)); break;
    case 13: ok = playAlphaPacket(hdr.code, p, uint32_t(n)); break;
    default: ok = false; break;
    }
    // Only a successful packet moves past its payload.
    if (ok) playTopPos += uint32_t(n);
    return ok;
}

// ---- paper (group 2)

bool CEventMngr::playPaperPacket(uint8_t code, const uint8_t* p, uint32_t n)
{
    // The paper is required. The flow image may be null and is passed on as it is.
    TPaper* paper = playPaper();
    TFlowImage* flow = playFlow();
    if (!paper) return false;
    constexpr uint8_t kAll = updtRefresh | updtPreview | updtCaption;
    constexpr uint8_t kSized = kAll | updtSize;
    auto need = [n](uint32_t k) { return n >= k; };
    // The four view commands in code order. Codes 16 to 19 and 32 to 35 index them after
    // subtracting 16 or 32.
    static const udCmdName kVis[] = {udcnCmdVisFlipLR, udcnCmdVisFlipTB, udcnCmdVisRot180, udcnCmdVisNot};
    switch (code) {
    // Four 32-bit values at 0, 4, 8 and 12. Code 8 adds a fifth at 16 and two flags at 20 and 21,
    // where a stored 0 means true.
    case 0:
        if (!need(16)) return false;
        return paper->eventEditCreate("", flow, i32(p, 0), i32(p, 4), i32(p, 8), i32(p, 12), 0, false, true);
    case 8:
        if (!need(22)) return false;
        return paper->eventEditCreate("", flow, i32(p, 0), i32(p, 4), i32(p, 8), i32(p, 12), i32(p, 16), p[20] == 0,
                                      p[21] == 0);
    case 1:
        // The paper colour is the 32-bit value at 0. The event's result is not checked, so this
        // code always succeeds once four bytes are present.
        if (!need(4)) return false;
        // The canvas shows the paper colour: redraw it.
        playUpdt |= kAll;
        paper->EventEditPC(u32(p, 0), false);
        return true;
    // Two bytes at 0 and 1 come before the new width and height at 2 and 6.
    case 2:
        if (!need(10)) return false;
        playUpdt |= kSized;
        return paper->eventEditResize(flow, i32(p, 2), i32(p, 6), p[0], p[1], false);
    // A version word at 0, then width and height at 2 and 6. The code picks the resampling call: 3
    // the old one, 9 HQ and 12 HQ2.
    case 3: case 9: case 12: {
        if (!need(10)) return false;
        playUpdt |= kSized;
        const int32_t w = i32(p, 2), h = i32(p, 6), ver = w16(p, 0);
        return code == 3   ? paper->eventEditResolutionOld(flow, w, h, ver, false)
               : code == 9 ? paper->eventEditResolutionHQ(flow, w, h, ver, false)
                           : paper->eventEditResolutionHQ2(flow, w, h, ver, false);
    }
    // No payload is read here. Code 4 passes true and code 5 passes false.
    case 4: case 5:
        playUpdt |= kSized;
        return paper->EventEditRotate(flow, code == 4, false);
    case 7:
        playUpdt |= kAll;
        return paper->eventBindLayerAll(flow, false, 0, false);
    // For example, tp = 1 with ver = 0x30003 is stored as 0x3000301. The low byte 1 gives true,
    // and d1 >> 8 gives back 0x30003.
    case 10: {
        // d1 = tp + ver * 256: the menu's mix version 0x30003 spans three bytes.
        if (!need(8)) return false;
        playUpdt |= kAll;
        const uint32_t d1 = u32(p, 4);
        return paper->eventBindLayerAll(flow, (d1 & 0xFF) != 0, int32_t(d1 >> 8), false);
    }
    // A visible-layer command for codes 16 to 19; codes 32 to 35 run the same commands on all
    // layers.
    case 16: case 17: case 18: case 19:
        playUpdt |= kAll;
        return paper->eventVisLayerCmd(flow, kVis[code - 16], false);
    case 32: case 33: case 34: case 35:
        playUpdt |= kAll;
        return paper->eventAllLayerCmd(flow, kVis[code - 32], false);
    // The layer index is the word at 0. The box is four 32-bit values at 2 for code 6, and at 4
    // for code 11, whose word at 2 is the last argument. That makes 18 or 20 bytes needed.
    case 6: case 11: {
        const uint32_t at = code == 6 ? 2 : 4;
        if (!need(at + 16)) return false;
        const sBox box{{{i32(p, at), i32(p, at + 4), i32(p, at + 8), i32(p, at + 12)}}};
        playUpdt |= kSized;
        return paper->eventEditCrop(flow, idx16(w16(p, 0)), box, false, code == 6 ? 0 : w16(p, 2));
    }
    // The layer index is the word at 0 and the visibility flag is the word at 2.
    case 24:
        if (!need(4)) return false;
        playUpdt |= kAll;
        return paper->eventLayerVisAll(idx16(w16(p, 0)), w16(p, 2) != 0, false);
    case 25:
        if (!need(2)) return false;
        playUpdt |= kAll;
        return paper->eventLayerVisOnly(idx16(w16(p, 0)), false);
    case 26:
        if (!need(2)) return false;
        playUpdt |= kAll;
        paper->eventLayerVisFlip(idx16(w16(p, 0)), false);
        return true;
    // Code 254 clears the playback object maps. Code 255 marks the playback as ending; neither
    // reads the payload.
    case 254:
        clearPlayObjectMaps();
        return true;
    case 255:
        evEnbStat.include(enbPlayEnding);
        return true;
    default:
        return false;
    }
}

// ---- layers (group 4)

bool CEventMngr::playLayerAttr(uint8_t code, const uint8_t* p, uint32_t n)
{
    // Code 21 needs 12 bytes and every other code needs 5. The index is taken as stored, without
    // the 65535 mapping, and a mode above LM_PINLIGHT fails the packet.
    TPaper* paper = playPaper();
    if (!paper || n < (code == 21 ? 12u : 5u)) return false;
    const int32_t idx = w16(p, 0);
    CLayerData* ld = paper->getLayerData(idx);
    if (!ld || p[2] > uint8_t(LM_PINLIGHT)) return false;
    ld->mode = TLayerMode(p[2]);
    ld->trans = p[3];
    // Flag bits in p[4]: bit 0 visible, bit 1 mask protection (code 20), bit 2 clip to the layer
    // below, bit 4 dither enabled (code 21).
    ld->visible = (p[4] & 1) != 0;
    ld->ChangeUnderLyrClip((p[4] & 4) != 0);
    // Code 20 returns after reporting the protection and skips the redraw below.
    if (code == 20) {
        ld->maskProtected = (p[4] & 2) != 0;
        paper->eventLayerMaskProtected(idx, ld->maskProtected ? 1 : 0, false);
        return true;
    }
    // The dither amount is the byte at 6 and the dither generator state is the 32-bit value at 8.
    if (code == 21) {
        ld->ditherEnable = (p[4] & 16) != 0;
        ld->dither = p[6];
        ld->setDitherState(u32(p, 8));
    }
    paper->UpdateVRAM(true, true);
    paper->PreviewRefresh(true, idx);
    playUpdt |= updtRefresh;
    return true;
}

bool CEventMngr::playLayerPacket(uint8_t code, const uint8_t* p, uint32_t n)
{
    // The layer index is -1 when the payload is shorter than two bytes. Codes that read it test
    // the length first.
    TPaper* paper = playPaper();
    TFlowImage* flow = playFlow();
    if (!paper) return false;
    static const udCmdName kCmd[] = {udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdRot180, udcnCmdNot};
    auto need = [n](uint32_t k) { return n >= k; };
    const int32_t idx = n >= 2 ? idx16(w16(p, 0)) : -1;
    // The new layer is inserted where the target record's layer is active.
    auto activateTarget = [&] {
        if (evEnbStat.has(enbTrgtObj) && trgtObj.layer != 0xFFFF && paper->ActiveLayer() != trgtObj.layer)
            paper->EventLayerActive(flow, trgtObj.layer);
    };
    // Applies protection to the playback stroke and to whichever layer is active after the add.
    auto takeProtect = [&](bool prt) {
        if (playStroke) playStroke->switchMaskProtection(prt, true);
        if (CLayerData* ld = paper->getActiveLayerData()) ld->maskProtected = prt;
    };
    switch (code) {
    // Index at 0, width and height at 2 and 6, two bytes at 10 and 11, and flags at 12: bit 0 is
    // passed to the add and bit 1 is the protection.
    case 0: {
        if (!need(13)) return false;
        activateTarget();
        playUpdt |= updtLayerWin;
        if (!paper->eventLayerAdd(flow, idx, i32(p, 2), i32(p, 6), p[10], p[11], (p[12] & 1) != 0, false))
            return false;
        takeProtect((p[12] & 2) != 0);
        return true;
    }
    // A 42-byte head whose word at 40 gives the name's byte length, with the name following at 42.
    // Code 11 stores 8-bit text and code 14 stores UTF-16. For example, a length of 10 in a
    // 50-byte payload needs 52 bytes and fails.
    case 11: case 14: {
        if (!need(42)) return false;
        const uint32_t len = w16(p, 40);
        if (uint64_t(42) + len > n) return false;
        const std::u16string name = code == 11 ? narrowText(p + 42, len) : wideText(p + 42, len);
        activateTarget();
        playUpdt |= updtLayerWin;
        if (!paper->eventLayerAddEx(flow, idx, i32(p, 2), i32(p, 6), p[18], p[19], u32(p, 22), &name,
                                    (p[20] & 1) != 0, false))
            return false;
        takeProtect((p[20] & 2) != 0);
        return true;
    }
    // playLayerAttr applies its own length test for each code.
    case 16: case 17: case 18: case 20: case 52: case 53: case 21:
        return playLayerAttr(code, p, n);
    // The name's byte length is the word at 2 and its bytes start at 4, as 8-bit text for code 19
    // and UTF-16 for code 26.
    case 19: case 26: {
        if (!need(4)) return false;
        const uint32_t len = w16(p, 2);
        if (uint64_t(4) + len > n) return false;
        const std::u16string name = code == 19 ? narrowText(p + 4, len) : wideText(p + 4, len);
        return paper->eventLayerName(flow, idx, name, false);
    }
    default:
        break;
    }
    // Every code below requests a refresh, including those that then fail.
    playUpdt |= updtRefresh;
    switch (code) {
    // need(2) stops the call when idx was not read, because && does not evaluate the call after a
    // false test.
    case 1: return need(2) && paper->EventLayerDelete(flow, idx, false);
    case 2: return need(2) && paper->EventLayerClear(flow, idx, false);
    case 3: return need(2) && paper->eventLayerCopy(flow, idx, false);
    case 4: return need(4) && paper->EventLayerInsert(flow, idx, idx16(w16(p, 2)), false);
    case 5: return need(2) && paper->EventLayerCombLower(flow, idx, false);
    case 8: return need(2) && paper->eventLayerCutOutside(flow, idx, false);
    // Results of these events are not checked: once the length test passes, success is reported.
    case 24:
        if (!need(4)) return false;
        paper->eventLayerMaskFill(flow, idx, w16(p, 2), false);
        return true;
    case 25:
        if (!need(2)) return false;
        paper->eventLayerMaskNega(flow, idx, false);
        return true;
    case 32: case 33: case 34: case 35:
        if (!need(2)) return false;
        paper->eventLayerCmd(flow, idx, kCmd[code - 32], false);
        return true;
    case 36: case 37:
        if (!need(2)) return false;
        paper->eventLayerRotate90(flow, idx, code == 36, false);
        return true;
    case 6:
        // The offset is x at 4 and y at 8. Code 7 also passes the bytes at 2 and 3.
        if (!need(12)) return false;
        paper->eventLayerMove(flow, idx, i32(p, 4), i32(p, 8), false);
        return true;
    case 7:
        if (!need(12)) return false;
        paper->eventLayerMoveEx(flow, idx, p[2], i32(p, 4), i32(p, 8), p[3], false);
        return true;
    case 10: return need(8) && paper->eventLayerBindBelow(flow, idx, i32(p, 4), false);
    // The angle is the float at 4. Code 38 and code 40 each call a different rotate event.
    case 38: case 40:
        if (!need(8)) return false;
        code == 38 ? paper->eventLayerRotate(flow, idx, f32(p, 4), false)
                   : paper->eventLayerRotate2(flow, idx, f32(p, 4), false);
        return true;
    case 39: case 41:
        if (!need(12)) return false;
        code == 39 ? paper->eventLayerZoom(flow, idx, i32(p, 4), i32(p, 8), false)
                   : paper->eventLayerZoom2(flow, idx, i32(p, 4), i32(p, 8), false);
        return true;
    // The second index is the word at 2, the command is kCmd[code - 48] and the flag is the byte
    // at 4.
    case 48: case 49: case 50: case 51:
        if (!need(5)) return false;
        paper->eventLayerCmdEx(flow, idx, idx16(w16(p, 2)), kCmd[code - 48], p[4] != 0, false);
        return true;
    case 12:
        if (!need(12)) return false;
        paper->eventLayerSelectMove(flow, idx, idx16(w16(p, 2)), TPoint{i32(p, 4), i32(p, 8)}, false);
        return true;
    case 13:
        if (!need(16)) return false;
        paper->eventLayerSelectMoveEx(flow, idx, idx16(w16(p, 2)), i32(p, 12), TPoint{i32(p, 4), i32(p, 8)}, false);
        return true;
    case 9: return need(4) && paper->eventEditCutLayer(flow, idx, idx16(w16(p, 2)), false);
    case 54: case 55:
        if (!need(2)) return false;
        return code == 54 ? paper->eventReleaseClippingGroup(idx, false) : paper->eventBindClippingGroup(idx, false);
    case 56: case 57: return playFreeTransform(code, p, n);
    default: return false;
    }
}

// ---- selections (group 10)

bool CEventMngr::playSelectPacket(uint8_t code, const uint8_t* p, uint32_t n)
{
    // The layer index is the word at 0. The mask index is the word at 2, or -1 when the payload
    // has fewer than four bytes.
    TPaper* paper = playPaper();
    TFlowImage* flow = playFlow();
    if (!paper || n < 2) return false;
    const int32_t idx = idx16(w16(p, 0));
    const int32_t midx = n >= 4 ? idx16(w16(p, 2)) : -1;
    auto need = [n](uint32_t k) { return n >= k; };
    switch (code) {
    case 0: return need(4) && paper->eventSelectInsert(flow, idx, midx, false);
    case 1: return paper->eventSelectDelete(flow, idx, false);
    // For example, with mask 4 active and mask 2 removed: 2 is activated and removed, and then 3
    // is activated, because the masks above the removed one shift down by one.
    case 2: {
        if (!need(4)) return false;
        const int32_t before = paper->getActiveMaskIndex();
        if (before != midx) paper->eventSelectActivate(flow, idx, midx, false);
        if (!paper->eventSelectRemove(flow, idx, midx, false)) return false;
        // Live, removing a mask that is not the active one keeps the active
        // one; the activation above is only the packet's way to the mask.
        if (before != midx && before >= 0) paper->eventSelectActivate(flow, idx, before > midx ? before - 1 : before, false);
        return true;
    }
    case 3: return paper->eventSelectInvert(flow, idx, false);
    case 4: return need(4) && paper->eventSelectDuplicate(flow, idx, midx, false);
    case 5: return need(4) && paper->eventSelectActivate(flow, idx, midx, false);
    case 6: return need(4) && paper->eventSelectCutOutside(flow, idx, midx, false);
    case 20: return paper->eventSelectAll(flow, idx, false);
    case 21: return need(4) && paper->eventSelectCopyLayerMask(flow, idx, midx, false);
    // The value at 4 goes between the layer index and the mask index.
    case 7: return need(8) && paper->eventSelectMove(flow, idx, i32(p, 4), midx, false);
    case 8: return need(12) && paper->eventMoveActiveMask(TPoint{i32(p, 4), i32(p, 8)}, false);
    case 9: return need(12) && paper->eventSelectBind(flow, idx, i32(p, 4), midx, i32(p, 8), false);
    // A nonzero value at 8 selects Inflate2. The value at 4 becomes the boolean argument.
    case 10:
        if (!need(12)) return false;
        return u32(p, 8) != 0 ? paper->eventSelectInflate2(flow, idx, midx, i32(p, 4) != 0, false)
                              : paper->eventSelectInflate(flow, idx, midx, i32(p, 4) != 0, false);
    // Visibility is the word at 8 for code 13 and enable is the byte at 10 for code 14. Both
    // report success without checking the event.
    case 13:
        if (!need(10)) return false;
        paper->eventMaskVisible(w16(p, 8) != 0, false);
        return true;
    case 14:
        if (!need(11)) return false;
        paper->eventMaskEnable(p[10] != 0, false);
        return true;
    case 22: {
        if (!need(12)) return false;
        // The combination type travels in d1; only the four kinds exist.
        const uint32_t mad = u32(p, 8);
        if (mad > 3) return false;
        return paper->eventSelectFromLayer(flow, idx, midx, i32(p, 4), int32_t(mad), false);
    }
    // The name goes to mask idx of the active layer. Code 12 stores 8-bit text and code 15 stores
    // UTF-16.
    case 12: case 15: {
        if (!need(4)) return false;
        const uint32_t len = w16(p, 2);
        if (uint64_t(4) + len > n) return false;
        const std::u16string name = code == 12 ? narrowText(p + 4, len) : wideText(p + 4, len);
        return paper->eventSelectName(flow, paper->ActiveLayer(), idx, name, false);
    }
    // The mode byte is at 4, with corner points at 6 and 14. An ellipse uses version 1 for code 19
    // or for recorders from 306 on, and version 0 otherwise.
    case 16: case 17: case 19: {
        if (!need(22)) return false;
        const sFPos p0 = fpos(p, 6), p1 = fpos(p, 14);
        const int32_t mat = p[4];
        if (code == 16) return paper->eventSelectRect(flow, idx, p0, p1, mat, false);
        const int32_t ver = code == 19 || getRecorderVersion() >= 306 ? 1 : 0;
        return paper->eventSelectEllipse(flow, idx, ver, p0, p1, mat, false);
    }
    // The point count is the word at 6, with points from 8 at eight bytes each, tested in 64 bits.
    // For example, 3 points need 32 bytes. A count of 0 passes an empty list.
    case 18: {
        if (!need(8)) return false;
        const uint32_t cnt = w16(p, 6);
        if (uint64_t(8) + uint64_t(cnt) * 8 > n) return false;
        std::vector<sFPos> pts(cnt);
        for (uint32_t i = 0; i < cnt; ++i) pts[i] = fpos(p, 8 + i * 8);
        return paper->eventSelectPolygon(flow, idx, pts.data(), int32_t(cnt), p[4], false);
    }
    // Code 11 passes 0 and false. Code 24 takes the word at 4 and the flag at 6.
    case 11: return need(4) && paper->eventSelectSplitLayer(flow, idx, midx, 0, false, false);
    case 24: return need(12) && paper->eventSelectSplitLayer(flow, idx, midx, w16(p, 4), p[6] != 0, false);
    case 32:
        playUpdt |= updtRefresh;
        return playFreeTransform(code, p, n);
    case 25: case 26:
        // Grown or shrunk again from the mask as it is now: the width in
        // the low word, the reserved word above it.
        if (!need(8)) return false;
        playUpdt |= updtSelectWin;
        return code == 25 ? DlgSelExt::selectExpand(*paper, idx, midx, w16(p, 4), w16(p, 6), false)
                          : DlgSelExt::selectContract(*paper, idx, midx, w16(p, 4), w16(p, 6), false);
    default: return false;
    }
}

// Free transform of the layer (56), the layer and its selection (57) or the
// selection (32): four corners clockwise from the top left, then simple.
bool CEventMngr::playFreeTransform(uint8_t code, const uint8_t* p, uint32_t n)
{
    // Four corner points take 32 bytes and the simple flag is byte 32. The code is passed on as
    // the transform's target.
    TPaper* paper = playPaper();
    if (!paper || n < 33) return false;
    return paper->eventFreeTransform(fpos(p, 0), fpos(p, 8), fpos(p, 16), fpos(p, 24), p[32] != 0, code);
}

// ---- layer groups (group 5)

bool CEventMngr::playLinkPacket(uint8_t code, const uint8_t* p, uint32_t n)
{
    TPaper* paper = playPaper();
    TFlowImage* flow = playFlow();
    if (!paper || n < 2) return false;
    auto need = [n](uint32_t k) { return n >= k; };
    const int32_t idx = idx16(w16(p, 0));
    switch (code) {
    // The count word is at 2, bytes 6 and 7 must be 1 and 2, and the table length at 12 must be
    // twice the count and fit after the 24-byte head. For example, a count of 5 needs a length of
    // 10 and at least 34 bytes.
    case 0: case 1: {
        // The level tables travel for the record only; their shape is checked.
        if (!need(24)) return false;
        const uint32_t cnt = w16(p, 2), len = u32(p, 12);
        if (p[6] != 1 || p[7] != 2 || len != 2 * cnt || uint64_t(24) + len > n) return false;
        playUpdt |= updtLayerWin;
        return paper->eventLayerGroup(flow, idx, code == 0, false);
    }
    default:
        break;
    }
    playUpdt |= updtRefresh | updtPreview;
    switch (code) {
    case 8: return paper->eventLayerGroupDelete(flow, idx, false);
    // The word at 4 is passed before the word at 2.
    case 11: return need(6) && paper->eventLayerGroupInsert(flow, idx, w16(p, 4), w16(p, 2), false);
    case 12: return need(4) && paper->eventLayerGroupBind(flow, idx, w16(p, 2), false);
    case 13: return need(4) && paper->eventGroupDelLayers(flow, idx, w16(p, 2), false);
    // The word at 6 is passed first, then the flag word at 4.
    case 16: return need(8) && paper->eventLayerGroupVisible(idx, w16(p, 6), w16(p, 4) != 0, false);
    // The offset is at 4 and 8 and the count is the word at 12. Code 10 also passes the mask index
    // from 2.
    case 9: case 10: {
        if (!need(20)) return false;
        const TPoint ofs{i32(p, 4), i32(p, 8)};
        const int32_t cnt = w16(p, 12);
        return code == 9 ? paper->eventLayerGroupMove(flow, idx, cnt, ofs, false)
                         : paper->eventLayerGroupSelectMove(flow, idx, idx16(w16(p, 2)), cnt, ofs, false);
    }
    default: return false;
    }
}

// ---- fills (group 6)

bool CEventMngr::playFillPacket(uint8_t code, const uint8_t* p, uint32_t n)
{
    // The layer index is at 0. A layer that getLayerData does not find fails the packet before the
    // flow is set.
    TPaper* paper = playPaper();
    TFlowImage* flow = playFlow();
    if (!paper || n < 4) return false;
    const int32_t idx = idx16(w16(p, 0));
    // The layer into the work image (false only says it was there already).
    if (!paper->getLayerData(idx)) return false;
    paper->setFlow(flow, idx, false);
    playUpdt |= updtRefresh | updtPreview;
    // The point count is the word at 2 and the points start at 4. For example, 2 points need 20
    // bytes.
    if (code == 4) {
        const uint32_t cnt = w16(p, 2);
        if (uint64_t(4) + uint64_t(cnt) * 8 > n) return false;
        std::vector<sFPos> pts(cnt);
        for (uint32_t i = 0; i < cnt; ++i) pts[i] = fpos(p, 4 + i * 8);
        return paper->eventFillPolygon(flow, idx, pts.data(), int32_t(cnt), false);
    }
    // The other codes need 22 bytes: a value at 2 and points at 6 and 14, read even by codes that
    // do not use them.
    if (n < 22) return false;
    const sFPos p0 = fpos(p, 6), p1 = fpos(p, 14);
    switch (code) {
    case 0: return paper->eventFillAll(flow, idx, u32(p, 2), false, false);
    case 1: return paper->eventFillRect(flow, idx, p0, p1, false, false);
    // getPlayGradGroup is called before the gradation event runs, and its result is not used here.
    case 2:
        getPlayGradGroup();
        return paper->eventLayerGradation(flow, idx, p0, p1, false, false);
    // The version follows the same rule as the selection ellipse. Code 6 always uses version 1.
    case 3: return paper->eventFillEllipse(flow, idx, getRecorderVersion() >= 306 ? 1 : 0, p0, p1, false);
    case 6: return paper->eventFillEllipse(flow, idx, 1, p0, p1, false);
    case 5: return paper->eventDeleteSelected(flow, idx, u32(p, 2), false, false);
    default: return false;
    }
}

// ---- alpha channels (group 13)

// The seed fills and magic wands stored with their coverage: the packed box
// is unpacked into the work alpha and the fill or selection step runs on it.
bool CEventMngr::playAlphaPacket(uint8_t code, const uint8_t* p, uint32_t n)
{
    // Codes 2, 3 and 5 have a 72-byte head and codes 0, 1, 4, 16, 17 and 32 a 54-byte head; any
    // other code fails. The size comes at 4 and 8, then the offset and seed (or the seed alone).
    // An option block at 36 or 20 gives the mode byte at +1 and antialiasing at +3. The box at 44
    // or 26 holds x, y, w and h, then the stored, unpacked and packed byte counts.
    TPaper* paper = playPaper();
    TFlowImage* flow = playFlow();
    if (!paper || !flow) return false;
    const bool ex = code == 2 || code == 3 || code == 5;
    if (!ex && code != 0 && code != 1 && code != 4 && code != 16 && code != 17 && code != 32) return false;
    const uint32_t head = ex ? 72 : 54;
    if (n < head) return false;
    const int32_t idx = idx16(w16(p, 0));
    const sSize sz{i32(p, 4), i32(p, 8)};
    const TPoint ofs = ex ? TPoint{i32(p, 12), i32(p, 16)} : TPoint{0, 0};
    const TPoint seed = ex ? TPoint{i32(p, 20), i32(p, 24)} : TPoint{i32(p, 12), i32(p, 16)};
    const uint32_t opt = ex ? 36 : 20, at = ex ? 44 : 26;
    const uint32_t mat = p[opt + 1];
    const bool anti = p[opt + 3] != 0;
    const int32_t bx = i32(p, at), by = i32(p, at + 4), bw = i32(p, at + 8), bh = i32(p, at + 12);
    const uint32_t stored = u32(p, at + 16), unpacked = u32(p, at + 20), packed = u32(p, at + 24);
    // n is at least head here, so n - head cannot wrap. Only the packed byte count is passed to
    // the unpacker, and the mode must be 0 to 3.
    if (mat > 3 || stored > n - head || packed > stored || bw <= 0 || bh <= 0 || bx < 0 || by < 0) return false;
    if (!paper->getLayerData(idx)) return false;
    paper->setFlow(flow, idx, false);
    // The box lies in the channel it was taken from: the work alpha, or for
    // the wand's paper-sized form the paper. Nothing larger is allocated.
    TChannel& alpha = flow->alpha();
    const sSize ps = paper->m_paperSize;
    // Each side's limit is the larger of the alpha and paper sizes. For example, a box of 100 by
    // 50 must state 5000 unpacked bytes.
    const int64_t limX = std::max<int64_t>(alpha.m_dwWidth, ps.x), limY = std::max<int64_t>(alpha.m_dwHeight, ps.y);
    if (int64_t(bx) + bw > limX || int64_t(by) + bh > limY || uint64_t(bw) * uint64_t(bh) != unpacked) return false;
    // Fills and selections change what the view shows.
    playUpdt |= updtRefresh | updtPreview;
    std::vector<uint8_t> box;
    try {
        box.resize(unpacked);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (gutil::unpackBlock(p + head, packed, box.data(), box.size()) != gutil::GDLLERR_NOTHING) return false;
    // Rows are copied clipped to the alpha. For example, an alpha width of 800 with bx = 750 and
    // bw = 100 gives cw = 50, and rows past the alpha height are dropped.
    flow->clearAlpha();
    const int32_t cw = std::min<int32_t>(bw, std::max(0, alpha.m_dwWidth - bx));
    for (int32_t y = 0; y < bh && by + y < alpha.m_dwHeight && cw > 0; ++y)
        std::memcpy(alpha.seek(bx, by + y), box.data() + size_t(y) * size_t(bw), size_t(cw));
    // The saved range is 4 bytes, then an SColorMask, then cm.cnt SPicCol entries. It is moved out
    // and cleared first, so it is used up even when its shape check fails.
    if (code == 32) {
        // The recorded coverage replaces the mask, with the parameters of
        // the status record before it; both are used up.
        const std::vector<uint8_t> range = std::move(playColorRange);
        playColorRange.clear();
        SColorMask cm{};
        const uint32_t head = 4 + sizeof cm;
        if (range.size() < head) return false;
        std::memcpy(&cm, range.data() + 4, sizeof cm);
        if (uint64_t(cm.cnt) * sizeof(SPicCol) != range.size() - head) return false;
        std::vector<SPicCol> list(cm.cnt);
        if (cm.cnt) std::memcpy(list.data(), range.data() + head, range.size() - head);
        playUpdt |= updtSelectWin;
        const bool ok = ColorMask::replaceMaskByColorRange(*paper, alpha, idx, idx16(w16(p, 2)), cm, list.data(), false);
        flow->clearAlpha();
        return ok;
    }
    if (code == 16 || code == 17) {
        // Text: the recorded coverage is painted with the playback stroke
        // into the active layer, or becomes the selection.
        // A packet naming another layer than the active one is inconsistent.
        if (idx != paper->ActiveLayer()) {
            flow->clearAlpha();
            return false;
        }
        if (TStroke* st = paper->getActiveStroke()) st->SetDrawLayer(idx);
        return paper->eventTextDraw(flow, idx, sBox{.x = bx, .y = by, .w = bw, .h = bh}, code == 17, int32_t(mat),
                                    nullptr, nullptr, 0, 0, false);
    }
    // Codes 0 and 4 run the old seed fill, with code 4 giving true, and code 1 runs the old wand.
    // Codes 2 and 5 run the extended seed fill. The default case is code 3, the extended wand.
    switch (code) {
    case 0: case 4: return paper->__eventSeedFill_Old(flow, idx, seed, anti, code == 4, false);
    case 1: return paper->__eventMagicWand_Old(flow, idx, seed, int32_t(mat), anti, false);
    case 2: case 5: return paper->__eventSeedFillEx(flow, idx, seed, ofs, sz, anti, code == 5, false);
    default: return paper->__eventMagicWandEx(flow, idx, seed, ofs, sz, int32_t(mat), anti, false);
    }
}

// ---- images (group 12)

bool CEventMngr::playImagePacket(uint8_t code, const uint8_t* p, uint32_t n)
{
    // Layer index at 0, width and height at 2 and 6, a header flag at 11, the name length at 16
    // and the pixel byte count at 18. Codes above 5 fail.
    TPaper* paper = playPaper();
    TFlowImage* flow = playFlow();
    if (!paper || code > 5 || n < 22) return false;
    const int32_t idx = idx16(w16(p, 0));
    const int32_t w = i32(p, 2), h = i32(p, 6);
    const uint8_t flag = p[11];
    const uint32_t nameLen = w16(p, 16), count = u32(p, 18);
    if (flag > 1) return false;
    // Sizes in 64 bits before anything is subtracted or allocated.
    const uint64_t need = 22ull + (flag ? sizeof(SOlyHeader) : 0) + nameLen + count;
    if (need > n || w <= 0 || h <= 0 || w >= 32768 || h >= 32768 || uint64_t(w) * uint64_t(h) * 4 != count)
        return false;
    uint32_t at = 22;
    SOlyHeader hdr{};
    if (flag) {
        std::memcpy(&hdr, p + at, sizeof hdr);
        at += sizeof hdr;
    }
    const std::u16string name = wideText(p + at, nameLen);
    at += nameLen;
    TMTC tc;
    if (!tc.Resize(w, h)) return false;
    // Each row takes w * 4 bytes, read from at + y * w * 4.
    for (int32_t y = 0; y < h; ++y) std::memcpy(tc.seek(0, y), p + at + uint64_t(y) * uint32_t(w) * 4, size_t(w) * 4);
    // For codes 2 and 5, when the target layer (the active one for index -1) differs in size, a
    // layer of the image's size is created and entry 1 of the layer manager is then deleted.
    if (code == 2 || code == 5) {
        const CLayerData* ld = paper->getLayerData(idx < 0 ? paper->ActiveLayer() : idx);
        const sSize cur = ld && ld->imageTC ? ld->imageTC->imageSize : sSize{0, 0};
        if (cur.x != w || cur.y != h) {
            if (paper->CreateLayer(0, w, h, LM_STD, 255, true) != 0) return false;
            paper->layerMngr->deleteAt(1);
        }
    }
    if (flow) flow->changeSize(false);
    const SOlyHeader* hp = flag ? &hdr : nullptr;
    // With no header flag or no name bytes, null is passed in their place.
    const char16_t* nm = nameLen ? name.c_str() : nullptr;
    playUpdt |= updtRefresh | updtPreview;
    // Codes 0 and 2 paste into the layer and code 1 pastes a new layer, both with the A calls.
    // Codes 3 and 5 paste into the layer, and the default case, code 4, pastes a new layer.
    switch (code) {
    case 0: case 2: return paper->eventLayerPasteA(flow, idx, &tc, hp, nm, false);
    case 1: return paper->eventPasteNewLayerA(flow, &tc, hp, nm, false);
    case 3: case 5: return paper->eventLayerPaste(flow, idx, &tc, hp, nm, false);
    default: return paper->eventPasteNewLayer(flow, &tc, hp, nm, false);
    }
}

// ---- filters (groups 32 to 35 and 38)

bool CEventMngr::playFilterPacket(uint8_t group, uint8_t code, const uint8_t* p, uint32_t n)
{
    TPaper* paper = playPaper();
    if (!paper || n < 2) return false;
    // An index of 65535 selects the active layer; any other word is passed as stored.
    const CLayerData* ld = paper->getLayerData(idx16(w16(p, 0)) < 0 ? paper->ActiveLayer() : w16(p, 0));
    // Recorders before 2.07 did not keep the layer's protection for filters.
    const bool protect = evEnbStat.has(enbAppStat) && getRecorderVersion() >= 207 && ld && ld->maskProtected;
    std::string report;
    playUpdt |= updtRefresh | updtPreview;
    // A floor event takes the texture images the status packets before it
    // brought.
    const flt4::SFilterPacket pkt{group, code, p, n, {playTC0.get(), playTC1.get()}};
    return flt4::playFilterPacket(*paper, playFlow(), pkt, protect, false, &report);
}
