// The command packets that change the paper as a whole (group 2), single
// layers (group 4) and layer groups (group 5), and the packet writer they
// share with the image, selection, filter and stroke packets.
#include <algorithm>
#include <cstring>

#include "recording/event_mngr.h"
#include "recording/packet_bytes.h"

using evPacketText::inCodeList;
using evPacketText::nameBytes;
using evPacketText::nameLength;
using evStatus::indexToWord;
using evStatus::kGroupPaper;

namespace {

// Header group of the single-layer commands. The event code table reads group 4 codes as layer
// kinds such as create, delete, offset, blend mode and the whole-layer transforms.
constexpr uint8_t kGroupLayer = 4;
// Header group of the layer-group commands. The event code table reads codes 0 and 1 of this group
// as link level down and up, the two codes pushEventGroupIn writes.
constexpr uint8_t kGroupLink = 5;

// Code of the empty packet that opens a unit in the paper group; the event code table reads (2,
// 254) as the begin event.
constexpr uint8_t kCodeBegin = 254;
// Paper-group code of the 28-byte create packet, which reads back as a new image.
constexpr uint8_t kCodeCreatePaper = 8;

// The layer attribute record's flag bits.
constexpr uint16_t kAttrVisible = 0x0001;
// These go into the flag word at offset 4 of a layer attribute packet. A visible, protected layer
// with dithering on writes 0x0013.
constexpr uint16_t kAttrProtected = 0x0002;
constexpr uint16_t kAttrClipped = 0x0004;
constexpr uint16_t kAttrDither = 0x0010;

// Narrows v to a byte only when it fits in 0 to 255; 256 or -1 return false and leave b untouched,
// so the caller rejects the whole packet instead of recording a wrapped value.
bool toByte(int32_t v, uint8_t& b)
{
    if (v < 0 || v > 255) return false;
    b = uint8_t(v);
    return true;
}

}  // namespace

// ---- the shared packet writer

bool CEventMngr::writePacketParts(uint8_t group, uint8_t code, const SEvPart* parts, size_t count, bool closeUnit)
{
    // Outside recording nothing is written and the call reports success. Every other failure below
    // returns false before a byte reaches the stream.
    if (curStatus != esRecording) return true;
    // The first part is the packet head, which holds the length field; with no parts, or a head
    // that claims bytes but has no pointer, there is nothing to check against the rule.
    if (count == 0 || (parts[0].len > 0 && !parts[0].data)) return false;
    // The packet must end where every reader of the stream will step: the
    // size rule of (group, code) with the head's own length field.
    SEvPacketRule rule;
    // The head must hold at least the rule's fixed bytes and the whole length field. The sum is
    // taken in 64 bits so a large offset cannot wrap round and pass.
    if (!evPacket::getPacketRule(group, code, rule) || parts[0].len < rule.fixed ||
        parts[0].len < uint64_t(rule.lenOfs) + rule.lenBytes)
        return false;
    // Assembles the length field little-endian from lenBytes bytes at lenOfs. For example, bytes
    // 0x10 0x01 give 0x0110, that is 272, and a rule with lenBytes 0 leaves the value 0.
    uint32_t lenValue = 0;
    const auto* head = static_cast<const uint8_t*>(parts[0].data);
    for (uint32_t k = 0; k < rule.lenBytes; ++k) lenValue |= uint32_t(head[rule.lenOfs + k]) << (8 * k);
    // Sums every part's length in 64 bits. A nonempty part without data stops the write; an empty
    // part may carry a null pointer, since it is skipped when writing.
    uint64_t total = 0;
    for (size_t k = 0; k < count; ++k) {
        if (parts[k].len > 0 && !parts[k].data) return false;
        total += parts[k].len;
    }
    // The payload, header excluded, must be exactly the size the rule derives from the length
    // field, so a reader stepping by the rule lands on the next header. pushEventGroupIn, for
    // instance, stores 2n at offset 12 and sends a 24-byte head plus two n-byte tables. The
    // INT32_MAX bound lets each length pass through the int32_t cast below.
    if (int64_t(total) != rule.sizeWith(lenValue) || total > uint64_t(INT32_MAX)) return false;

    // All writes happen inside writeRollingBack, and written takes the lambda's outcome, which
    // turns false at the first short write.
    const bool written = writeRollingBack([&] {
        // Bytes written from here on overwrite any undone units, kept
        // until this command is accepted.
        keepRedoBeforeWrite();
        evTopTable.clearForeCnt();
        // openFrom keeps the stream length at the first packet written since openWritten was last
        // cleared, so later packets in the same unit leave it where it is.
        if (!openWritten) {
            openWritten = true;
            openFrom = curLength;
        }
        // Two-byte header of group and code, then the parts in order with empty ones skipped. Each
        // write must report its full length, or the remaining parts are not written.
        SEventHdr hdr{group, code};
        bool ok = writeDataEx(&hdr, 2) == 2;
        for (size_t k = 0; ok && k < count; ++k)
            if (parts[k].len > 0) ok = writeDataEx(parts[k].data, int32_t(parts[k].len)) == parts[k].len;
        return ok;
    });
    // When asked, the unit is closed only after a successful write, and a failed close makes the
    // call fail even though the packet's bytes already went out.
    return written && (!closeUnit || closeEventUnit());
}

// Puts the head and up to three further parts into a fixed array of four for writePacketParts. A
// fourth extra part returns false without writing anything.
bool CEventMngr::writeCommand(uint8_t group, uint8_t code, const void* head, uint32_t headLen,
                              std::initializer_list<SEvPart> more, bool closeUnit)
{
    SEvPart parts[4];
    if (more.size() + 1 > std::size(parts)) return false;
    parts[0] = SEvPart{head, headLen};
    std::copy(more.begin(), more.end(), parts + 1);
    return writePacketParts(group, code, parts, more.size() + 1, closeUnit);
}

// ---- group 2: paper and whole image

bool CEventMngr::pushEventBegin()
{
    // Returns true outside recording, like pushEventCreatePaperEx. The basic status and the system
    // time packet go first, then an empty begin packet through writeUnitPacket.
    if (!isRecording()) return true;
    if (!writeBasicStatus() || !writeInfoSysTime()) return false;
    return writeUnitPacket(kGroupPaper, kCodeBegin, nullptr, 0);
}

bool CEventMngr::pushEventCreatePaperEx(int32_t pw, int32_t ph, int32_t lw, int32_t lh, int32_t dpi, bool ctp,
                                        bool ltp)
{
    if (!isRecording()) return true;
    // Writes the control status, where the other paper commands write the basic status.
    if (!writeControlStatus()) return false;
    TPacketBytes d(28);
    // Paper width and height, layer width and height and dpi as 32-bit values, then two flag bytes
    // at 20 and 21. Each holds 0 when its flag is true and 255 when false; bytes 22 to 27 are not
    // set here.
    d.i(0, pw).i(4, ph).i(8, lw).i(12, lh).i(16, dpi).b(20, ctp ? 0 : 255).b(21, ltp ? 0 : 255);
    return writeCommand(kGroupPaper, kCodeCreatePaper, d.data(), d.size());
}

bool CEventMngr::pushEventPaperColor(uint32_t col)
{
    // Returns false outside recording, as do all the writers below except those using the same
    // first test as pushEventBegin.
    if (!isRecording() || !writeBasicStatus()) return false;
    TPacketBytes d(4);
    d.l(0, col);
    return writeCommand(kGroupPaper, 1, d.data(), d.size());
}

bool CEventMngr::pushEventResize(int32_t w, int32_t h, uint8_t place, int32_t ver)
{
    uint8_t v;
    // ver must fit a byte, so 300 rejects the packet. Place goes at 0 and the version at 1, then
    // width and height.
    if (!isRecording() || !toByte(ver, v) || !writeBasicStatus()) return false;
    TPacketBytes d(10);
    d.b(0, place).b(1, v).i(2, w).i(6, h);
    return writeCommand(kGroupPaper, 2, d.data(), d.size());
}

namespace {

// Version word, then width and height: the 10-byte form shared by the three resolution packets,
// which differ only in code (3, 9 or 12). The event code table reads 3 and 9 as a scale and 12 as
// its second form.
TPacketBytes resolutionPayload(uint16_t ver, int32_t w, int32_t h)
{
    TPacketBytes d(10);
    d.w(0, ver).i(2, w).i(6, h);
    return d;
}

}  // namespace

bool CEventMngr::pushEventResolutionOld(int32_t w, int32_t h, int32_t ver)
{
    uint16_t v;
    if (!isRecording() || !evStatus::toWord(ver, v) || !writeBasicStatus()) return false;
    TPacketBytes d = resolutionPayload(v, w, h);
    return writeCommand(kGroupPaper, 3, d.data(), d.size());
}

bool CEventMngr::pushEventResolutionHQ(int32_t w, int32_t h, int32_t ver)
{
    uint16_t v;
    if (!isRecording() || !evStatus::toWord(ver, v) || !writeBasicStatus()) return false;
    TPacketBytes d = resolutionPayload(v, w, h);
    return writeCommand(kGroupPaper, 9, d.data(), d.size());
}

bool CEventMngr::pushEventResolutionHQ2(int32_t w, int32_t h, int32_t ver)
{
    uint16_t v;
    if (!isRecording() || !evStatus::toWord(ver, v) || !writeBasicStatus()) return false;
    TPacketBytes d = resolutionPayload(v, w, h);
    return writeCommand(kGroupPaper, 12, d.data(), d.size());
}

// A null box returns false before any status is written. Index and version take a word each,
// followed by the box's x, y, w and h at 4, 8, 12 and 16; the packet reads back as a crop.
bool CEventMngr::pushEventCropEx(int32_t idx, const sBox* bx, int32_t ver)
{
    uint16_t i, v;
    if (!isRecording() || !bx || !indexToWord(idx, i) || !evStatus::toWord(ver, v) || !writeBasicStatus())
        return false;
    TPacketBytes d(20);
    d.w(0, i).w(2, v).i(4, bx->x).i(8, bx->y).i(12, bx->w).i(16, bx->h);
    return writeCommand(kGroupPaper, 11, d.data(), d.size());
}

bool CEventMngr::pushEventGlobalCmd(uint8_t code)
{
    // Only payload-free paper codes pass. The event code table reads 4 and 5 as rotations by 90
    // and 270, 16 to 19 as the visible-layer flips, rotation and inversion, and 32 to 35 as their
    // image-wide forms.
    if (!isRecording() || !inCodeList(code, {4, 5, 16, 17, 18, 19, 32, 33, 34, 35}) || !writeBasicStatus())
        return false;
    return writeUnitPacket(kGroupPaper, code, nullptr, 0);
}

namespace {

// index W, d0 W, d1 L, d2 L: the data form of groups 2, 4 and 5.
TPacketBytes data2Payload(uint16_t idx, uint16_t d0, uint32_t d1, uint32_t d2)
{
    TPacketBytes d(12);
    d.w(0, idx).w(2, d0).l(4, d1).l(8, d2);
    return d;
}

}  // namespace

bool CEventMngr::pushEventGlobalData2(uint8_t code, int32_t idx, uint16_t d0, uint32_t d1, uint32_t d2)
{
    uint16_t i;
    // Only code 10 is accepted, which the event code table reads as merging the visible layers.
    if (!isRecording() || code != 10 || !indexToWord(idx, i) || !writeBasicStatus()) return false;
    TPacketBytes d = data2Payload(i, d0, d1, d2);
    return writeCommand(kGroupPaper, code, d.data(), d.size());
}

bool CEventMngr::pushEventGlobalVis(int32_t idx, int32_t dt, uint8_t code)
{
    uint16_t i, v;
    // Codes 24, 25 and 26 show all layers, only one, or flip visibility. dt must fit a word and is
    // written after the index.
    if (!isRecording() || !inCodeList(code, {24, 25, 26}) || !indexToWord(idx, i) || !evStatus::toWord(dt, v) ||
        !writeBasicStatus())
        return false;
    TPacketBytes d(4);
    d.w(0, i).w(2, v);
    return writeCommand(kGroupPaper, code, d.data(), d.size());
}

// ---- group 4: layers

bool CEventMngr::pushEventLayerCreate(int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trn, bool vis,
                                      bool prt)
{
    uint16_t i;
    // The player takes the mode as it stands: only a real mode goes into the stream.
    if (!isRecording() || !indexToWord(idx, i) || !isLayerModeValid(lm) || !writeBasicStatus()) return false;
    TPacketBytes d(14);
    // Byte 12 packs visibility into bit 0 and protection into bit 1, so a visible, protected layer
    // writes 3.
    d.w(0, i).i(2, w).i(6, h).b(10, lm).b(11, trn).b(12, uint8_t((vis ? 1 : 0) | (prt ? 2 : 0)));
    return writeCommand(kGroupLayer, 0, d.data(), d.size());
}

bool CEventMngr::pushEventLayerCreateEx(int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint32_t trn, uint32_t col,
                                        const std::u16string& str, bool vis, bool prt)
{
    uint16_t i;
    std::vector<uint8_t> name;
    // A zero inside the string would end the name early on replay.
    size_t len = std::min(str.size(), nameLength(str.c_str()));
    // An opacity above 255 is rejected rather than cut to its low byte.
    if (!isRecording() || !indexToWord(idx, i) || !isLayerModeValid(lm) || trn > 255 ||
        !nameBytes(str.c_str(), len, name) || !writeBasicStatus())
        return false;
    TPacketBytes d(42);
    // Index, width and height come first, and bytes 10 to 17 are not set here. The name's byte
    // count goes at offset 40, and the name bytes follow as a second part, outside the 42-byte
    // head.
    d.w(0, i).i(2, w).i(6, h).b(18, lm).b(19, uint8_t(trn)).w(20, uint16_t((vis ? 1 : 0) | (prt ? 2 : 0)));
    d.l(22, col).w(40, uint16_t(name.size()));
    return writeCommand(kGroupLayer, 14, d.data(), d.size(), {{name.data(), uint32_t(name.size())}});
}

// Starts from the layer's current attributes on the owner paper, applies one change and writes the
// whole record. Each packet therefore carries mode, opacity and all flags, not only the field that
// changed. Without an owner paper or a layer at idx it fails, and the mode is checked after the
// change, so an invalid new mode writes nothing.
bool CEventMngr::writeLayerAttr(uint8_t code, int32_t idx, const std::function<void(SLayerAttr&)>& change, bool full)
{
    uint16_t i;
    const SLayerAttr* layer = ownerPaper ? ownerPaper->getLayerAttr(idx) : nullptr;
    if (!isRecording() || !layer || !indexToWord(idx, i)) return false;
    SLayerAttr a = *layer;
    change(a);
    if (!isLayerModeValid(a.mode) || !writeBasicStatus()) return false;
    uint16_t flags = uint16_t((a.visible ? kAttrVisible : 0) | (a.maskProtected ? kAttrProtected : 0) |
                              (a.underLyrClip ? kAttrClipped : 0) | (a.ditherEnable ? kAttrDither : 0));
    // The short form is 6 bytes. The full form, which only the dithering writer asks for, is 18
    // bytes and adds the dither byte at 6 and the random value at 8.
    TPacketBytes d(full ? 18 : 6);
    d.w(0, i).b(2, a.mode).b(3, a.trans).w(4, flags);
    if (full) d.b(6, a.dither).l(8, a.dizRand.val);
    return writeCommand(kGroupLayer, code, d.data(), d.size());
}

bool CEventMngr::pushEventLayerMode(int32_t idx, TLayerMode lm)
{
    return writeLayerAttr(16, idx, [&](SLayerAttr& a) { a.mode = lm; }, false);
}

bool CEventMngr::pushEventLayerTrans(int32_t idx, uint8_t trans)
{
    return writeLayerAttr(17, idx, [&](SLayerAttr& a) { a.trans = trans; }, false);
}

bool CEventMngr::pushEventLayerVisible(int32_t idx, bool vis)
{
    return writeLayerAttr(18, idx, [&](SLayerAttr& a) { a.visible = vis; }, false);
}

bool CEventMngr::pushEventLayerMaskProtected(int32_t idx, bool sw)
{
    return writeLayerAttr(20, idx, [&](SLayerAttr& a) { a.maskProtected = sw; }, false);
}

bool CEventMngr::pushEventLayerClipping(int32_t idx, bool clip)
{
    // Clipping on and clipping off are separate codes, 52 and 53, although both carry the same
    // attribute record.
    return writeLayerAttr(clip ? 52 : 53, idx, [&](SLayerAttr& a) { a.underLyrClip = clip; }, false);
}

// This is the only attribute writer using the full form. The event code table reads its code 21
// back as a blend mode change.
bool CEventMngr::pushEventLayerDither(int32_t idx, bool enb, uint8_t diz, uint32_t val)
{
    return writeLayerAttr(
        21, idx,
        [&](SLayerAttr& a) {
            a.ditherEnable = enb;
            a.dither = diz;
            a.dizRand.val = val;
        },
        true);
}

bool CEventMngr::pushEventLayerClippingGroupData(uint8_t code, int32_t idx, uint16_t d0, uint32_t d1, uint32_t d2)
{
    uint16_t i;
    // The event code table reads codes 54 and 55 as releasing and binding a clipping group; the
    // 12-byte data form follows.
    if (!isRecording() || !inCodeList(code, {54, 55}) || !indexToWord(idx, i) || !writeBasicStatus()) return false;
    TPacketBytes d = data2Payload(i, d0, d1, d2);
    return writeCommand(kGroupLayer, code, d.data(), d.size());
}

bool CEventMngr::pushEventLayerCmd(int32_t idx0, int32_t idx1, uint8_t code)
{
    uint16_t i0, i1;
    // The two-index form. The event code table reads these codes as delete, clear, duplicate,
    // order, merge down, crop, cut, alpha fill and invert, and the whole-layer flips, rotations
    // and inversion.
    if (!isRecording() || !inCodeList(code, {1, 2, 3, 4, 5, 8, 9, 24, 25, 32, 33, 34, 35, 36, 37}) ||
        !indexToWord(idx0, i0) || !indexToWord(idx1, i1) || !writeBasicStatus())
        return false;
    TPacketBytes d(4);
    d.w(0, i0).w(2, i1);
    return writeCommand(kGroupLayer, code, d.data(), d.size());
}

bool CEventMngr::pushEventLayerCmdEx(int32_t idx0, int32_t idx1, uint32_t param0, uint32_t param1, uint8_t code)
{
    uint16_t i0, i1;
    // The two-index form with two 32-bit parameters at 4 and 8. Its codes are merge down, layer
    // rotate and scale with their second forms, and the filter-form flips, rotation and inversion.
    if (!isRecording() || !inCodeList(code, {10, 38, 39, 40, 41, 48, 49, 50, 51}) || !indexToWord(idx0, i0) ||
        !indexToWord(idx1, i1) || !writeBasicStatus())
        return false;
    TPacketBytes d(12);
    d.w(0, i0).w(2, i1).l(4, param0).l(8, param1);
    return writeCommand(kGroupLayer, code, d.data(), d.size());
}

namespace {

TPacketBytes movePayload(uint16_t idx, int32_t f, int32_t ver, int32_t dx, int32_t dy)
{
    // Flag and version travel as the low bytes of their arguments.
    TPacketBytes d(12);
    d.w(0, idx).b(2, uint8_t(f)).b(3, uint8_t(ver)).i(4, dx).i(8, dy);
    return d;
}

TPacketBytes selectMovePayload(uint16_t idx, uint16_t midx, const TPoint& ofs, uint16_t type)
{
    TPacketBytes d(20);
    d.w(0, idx).w(2, midx).i(4, ofs.x).i(8, ofs.y).w(12, type);
    return d;
}

}  // namespace

// Code 6 writes a zero flag and version; pushEventLayerMoveEx writes code 7 with the caller's.
bool CEventMngr::pushEventLayerMove(int32_t idx, int32_t dx, int32_t dy)
{
    uint16_t i;
    if (!isRecording() || !indexToWord(idx, i) || !writeBasicStatus()) return false;
    TPacketBytes d = movePayload(i, 0, 0, dx, dy);
    return writeCommand(kGroupLayer, 6, d.data(), d.size());
}

bool CEventMngr::pushEventLayerMoveEx(int32_t idx, int32_t f, int32_t dx, int32_t dy, int32_t ver)
{
    uint16_t i;
    if (!isRecording() || !indexToWord(idx, i) || !writeBasicStatus()) return false;
    TPacketBytes d = movePayload(i, f, ver, dx, dy);
    return writeCommand(kGroupLayer, 7, d.data(), d.size());
}

// Code 12 writes type 0, while code 13 carries the caller's type, which must fit a word. Offset x
// and y sit at 4 and 8, and bytes 14 to 19 are not set.
bool CEventMngr::pushEventLayerSelectMove(int32_t idx, int32_t midx, const TPoint* ofs)
{
    uint16_t i, m;
    if (!isRecording() || !ofs || !indexToWord(idx, i) || !indexToWord(midx, m) || !writeBasicStatus())
        return false;
    TPacketBytes d = selectMovePayload(i, m, *ofs, 0);
    return writeCommand(kGroupLayer, 12, d.data(), d.size());
}

bool CEventMngr::pushEventLayerSelectMoveEx(int32_t idx, int32_t midx, int32_t t, const TPoint* ofs)
{
    uint16_t i, m, type;
    if (!isRecording() || !ofs || !indexToWord(idx, i) || !indexToWord(midx, m) || !evStatus::toWord(t, type) ||
        !writeBasicStatus())
        return false;
    TPacketBytes d = selectMovePayload(i, m, *ofs, type);
    return writeCommand(kGroupLayer, 13, d.data(), d.size());
}

// Index word, then the name's byte count as a word, with the name bytes as a second part. When
// nameBytes refuses the name, nothing is written.
bool CEventMngr::pushEventObjName(uint8_t grp, uint8_t code, int32_t idx, const char16_t* name)
{
    uint16_t i;
    std::vector<uint8_t> bytes;
    if (!isRecording() || !indexToWord(idx, i) || !nameBytes(name, nameLength(name), bytes) ||
        !writeBasicStatus())
        return false;
    TPacketBytes d(4);
    d.w(0, i).w(2, uint16_t(bytes.size()));
    return writeCommand(grp, code, d.data(), d.size(), {{bytes.data(), uint32_t(bytes.size())}});
}

bool CEventMngr::pushEventLayerName(int32_t idx, const char16_t* name)
{
    return pushEventObjName(kGroupLayer, 26, idx, name);
}

// Does not test the recording state itself; its only caller here does so first. Corners go as
// float pairs from top-left round to bottom-left, with the simple flag at 32; byte 33 is not set.
bool CEventMngr::writeFreeTransform(uint8_t grp, uint8_t code, sFPos toplft, sFPos toprht, sFPos btmrht,
                                    sFPos btmlft, bool simple)
{
    if (!writeBasicStatus()) return false;
    TPacketBytes d(34);
    d.f(0, toplft.x).f(4, toplft.y).f(8, toprht.x).f(12, toprht.y);
    d.f(16, btmrht.x).f(20, btmrht.y).f(24, btmlft.x).f(28, btmlft.y).b(32, simple ? 1 : 0);
    return writeCommand(grp, code, d.data(), d.size());
}

bool CEventMngr::pushEventLayerFreeTransform(sFPos toplft, sFPos toprht, sFPos btmrht, sFPos btmlft, bool simple,
                                             uint8_t code)
{
    // The event code table reads 56 as a free transform and 57 as a both-free transform.
    if (!isRecording() || !inCodeList(code, {56, 57})) return false;
    return writeFreeTransform(kGroupLayer, code, toplft, toprht, btmrht, btmlft, simple);
}

// ---- group 5: layer groups

bool CEventMngr::pushEventGroupIn(int32_t idx, bool _in, int32_t cnt, const uint8_t* tbl0, const uint8_t* tbl1)
{
    uint16_t i, n;
    // With cnt 0 the tables may be null, because the writer skips empty parts and only the head
    // goes out. Otherwise both tables must be given, and each is sent as cnt bytes.
    if (!isRecording() || !indexToWord(idx, i) || !evStatus::toWord(cnt, n) || (n > 0 && (!tbl0 || !tbl1)) ||
        !writeBasicStatus())
        return false;
    TPacketBytes d(24);
    // The length field at 12 holds 2n, the total of the two n-byte tables that follow; bytes 6 and
    // 7 are fixed at 1 and 2. Going in writes code 0 and going out code 1.
    d.w(0, i).w(2, n).b(6, 1).b(7, 2).l(12, 2u * n);
    // The second table continues the same packet; it closes the unit.
    return writeCommand(kGroupLink, _in ? 0 : 1, d.data(), d.size(), {{tbl0, n}, {tbl1, n}});
}

bool CEventMngr::pushEventGroupData2(uint8_t code, int32_t idx, uint16_t d0, uint32_t d1, uint32_t d2)
{
    uint16_t i;
    // The 12-byte data form for the group delete, order, merge, link delete and visibility codes.
    if (!isRecording() || !inCodeList(code, {8, 11, 12, 13, 16}) || !indexToWord(idx, i) || !writeBasicStatus())
        return false;
    TPacketBytes d = data2Payload(i, d0, d1, d2);
    return writeCommand(kGroupLink, code, d.data(), d.size());
}

bool CEventMngr::pushEventGroupMovePos(uint8_t code, int32_t idx, int32_t midx, const TPoint* ofs, uint32_t d0,
                                       uint32_t d1)
{
    uint16_t i, m;
    // Codes 9 and 10 both read back as an offset change. The offset goes at 4 and 8, and the two
    // extra values at 12 and 16.
    if (!isRecording() || !inCodeList(code, {9, 10}) || !ofs || !indexToWord(idx, i) || !indexToWord(midx, m) ||
        !writeBasicStatus())
        return false;
    TPacketBytes d(20);
    d.w(0, i).w(2, m).i(4, ofs->x).i(8, ofs->y).l(12, d0).l(16, d1);
    return writeCommand(kGroupLink, code, d.data(), d.size());
}
