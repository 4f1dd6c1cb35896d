/*
 * Checks recorded status and info packets and applies them to an event manager. readStatusRecord
 * sizes a payload with evPacket::payloadSize, copies it into its record type and checks the fields
 * the player later relies on: finite floats, enum ranges, terminated names, indices within limits
 * and known or new serials. Only then does commit store the record in the manager's cache and mark
 * its enable bit, so a refused record changes nothing. Image records also decode their zstd
 * pixels, after every size agrees with the others. readStatusPacket reads one packet through the
 * manager, while readStatusStream walks a whole buffer, giving each new image serial the next tone
 * or nib index and stopping at the first refusal.
 */
#include "recording/status_reader.h"

#include <zstd.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "brush/color_slot_group.h"
#include "raster/channel.h"
#include "recording/event_mngr.h"
#include "recording/imaging/block_pack.h"
#include "recording/imaging/map_dd.h"

using namespace evStatus;

namespace evStatusRead {

SEvStatusImage::SEvStatusImage() = default;
SEvStatusImage::~SEvStatusImage() = default;

namespace {

template <class T>
T load(const uint8_t* p)
{
    T t;
    std::memcpy(&t, p, sizeof t);
    return t;
}

template <class T>
eStatusReadErr commit(CEventMngr& m, T& cache, const T& rec, eEvEnbF bit)
{
    cache = rec;
    m.evEnbStat.include(bit);
    return srOK;
}

bool finite(std::initializer_list<float> vs)
{
    for (float v : vs)
        if (!std::isfinite(v)) return false;
    return true;
}

// The spot shapes of a generated tone.
constexpr int32_t kTonePatMax = 10;

template <class Ch, size_t N>
bool terminated(const Ch (&s)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (s[i] == 0) return true;
    return false;
}

bool isMapped(CMapDD& map, uint32_t serial)
{
    uint32_t v = 0;
    return map.lookup(serial, v);
}

bool gradTypeValid(const SEvGradType& t) { return t.kind <= 2 && t.map <= 1 && t.rep <= 1; }

// The stored pixels of an image record: the sizes must agree with each other
// and with width x height (in 64 bits) before anything is allocated.
eStatusReadErr readPixels(const uint8_t* data, uint32_t w, uint32_t h, uint32_t unpacked, uint32_t packed,
                          uint32_t stored, std::unique_ptr<TChannel>& out)
{
    // Cleared first so that every refusal leaves no channel behind.
    out.reset();
    // stored must be even, and at most one byte more than packed: packed 7 with stored 8 passes,
    // packed 8 with stored 9 is refused as odd.
    if ((stored & 1) || packed > stored || stored - packed > 1) return srBadImage;
    // All three sizes of 0 mean a record without pixels: success with no channel.
    if (stored == 0) return packed == 0 && unpacked == 0 ? srOK : srBadImage;
    if (w == 0 || h == 0 || w >= uint32_t(CDibCore::kMaxSide) || h >= uint32_t(CDibCore::kMaxSide))
        return srBadImage;
    // The 64-bit product cannot wrap, and it must equal unpacked, one byte per pixel.
    uint64_t n = uint64_t(w) * h;
    if (n != unpacked) return srBadImage;
    // A packed block holds at most 128 KiB in at least 4 bytes: a claim beyond
    // that is damage, refused before the pixels are allocated.
    if (n > uint64_t(packed) * 65536) return srBadImage;
    // The frame says how much it unpacks to: check it before allocating.
    unsigned long long content = ZSTD_getFrameContentSize(data, packed);
    // Must match exactly. The library's unknown and error markers are values no width times height
    // under the side limit reaches, so they are refused too.
    if (content != n) return srBadImage;
    auto ch = std::make_unique<TChannel>(int32_t(w), int32_t(h));
    // A failed allocation is reported apart from damage, as srNoMemory.
    if (!ch->isEnable() || !ch->m_pBuffer) return srNoMemory;
    if (gutil::unpackBlock(data, packed, ch->m_pBuffer, size_t(n)) != gutil::GDLLERR_NOTHING) return srBadImage;
    // Ownership passes out only after the whole unpack succeeded.
    out = std::move(ch);
    return srOK;
}

eStatusReadErr readToneImage(CEventMngr& m, const uint8_t* payload, SEvStatusImage* image)
{
    auto head = load<SEvToneImageHead>(payload);
    const SToneDescRecord& d = head.desc;
    // A serial that already has an image is refused as a duplicate, so the map never gets two
    // indices for one serial.
    if (isMapped(*m.mapToneObj, head.serial)) return srDupSerial;
    if (d.kind > evBrush::potTone || d.nameLen > kToneNameMax || d.zoom > 65535) return srBadValue;
    // A generated tone is rebuilt from these values: they must be numbers.
    if (d.kind == evBrush::potTone &&
        (d.pattern < 0 || d.pattern >= kTonePatMax || !finite({d.dpi, d.line, d.percent, d.degree})))
        return srBadValue;
    // readPixels allocates one byte per pixel, so stored pixels are taken only at 8 bits per
    // pixel.
    if (head.storedSize > 0 && d.bpp != 8) return srBadImage;
    // A bitmap pattern is nothing without its pixels.
    if (d.kind == evBrush::potStd && head.storedSize == 0) return srBadImage;
    std::unique_ptr<TChannel> ch;
    eStatusReadErr e = readPixels(payload + sizeof head, d.width, d.height, head.unpackedSize, head.packedSize,
                                  head.storedSize, ch);
    if (e != srOK) return e;
    SEvToneID id{};
    id.serial = head.serial;
    id.objType = uint8_t(d.kind);
    // Bit 0 comes from the record's bit 1, and bit 1 marks a generated tone: record flags 2 on a
    // generated tone give 3.
    id.flags = uint8_t(((d.flags & 2) ? 1 : 0) | (d.kind == evBrush::potTone ? 2 : 0));
    id.zoom = uint16_t(d.zoom);
    id.ofs = TPoint{d.ofsX, d.ofsY};
    // d (a generated tone's first generator value) comes from the tone the
    // player builds; the record does not carry it.
    if (image) {
        image->code = scToneImage;
        image->serial = head.serial;
        image->toneHead = head;
        image->name = toneNameFromCodePage(head.name, d.nameLen);
        // Only a bitmap pattern keeps its pixels; a generated tone is rebuilt from its values, and
        // its channel is dropped.
        image->channel = d.kind == evBrush::potStd ? std::move(ch) : nullptr;
    }
    // Committed even when no image is asked for, so the tone cache follows the stream either way.
    return commit(m, m.toneCache, id, enbToneObj);
}

eStatusReadErr readPenImage(CEventMngr& m, uint8_t code, const uint8_t* payload, SEvStatusImage* image)
{
    auto head = load<SEvPenImageHead>(payload);
    // As with tones, a second image for a known serial is refused.
    if (isMapped(*m.mapPenShapeObj, head.serial)) return srDupSerial;
    // Three sizes of 0 give no channel: the player then keeps painting with
    // its standard nib, as for an image nib that holds no pixels.
    std::unique_ptr<TChannel> ch;
    eStatusReadErr e = readPixels(payload + sizeof head, head.width, head.height, head.unpackedSize, head.packedSize,
                                  head.storedSize, ch);
    if (e != srOK) return e;
    SEvPen4ShapeID id{};
    id.serial = head.serial;
    id.zoom = head.zoom;
    id.imgWidth = head.width;
    id.imgHeight = head.height;
    if (image) {
        image->code = code;
        image->serial = head.serial;
        image->penHead = head;
        image->channel = std::move(ch);
    }
    // One reader serves both nib generations; the code picks the cache and the enable bit.
    bool five = code == scPen5Image;
    return commit(m, five ? m.pen5ShapeID : m.pen4ShapeID, id, five ? enbPen5ShapeID : enbPen4ShapeID);
}

eStatusReadErr readGradGroup(CEventMngr& m, const uint8_t* payload)
{
    auto head = load<SEvGradType>(payload);
    // The length must be non-zero and a whole number of slots.
    if (head.slotlen == 0 || head.slotlen % sizeof(sCRSlot) != 0) return srBadSlotLen;
    if (!gradTypeValid(head)) return srBadValue;
    int32_t n = head.slotlen / int32_t(sizeof(sCRSlot));
    // Filled aside first: a refused group leaves the played one as it was.
    CColorSlotGroup g(16);
    const uint8_t* p = payload + sizeof head;
    // Any slot the scratch group refuses ends the record before the current group is touched.
    for (int32_t i = 0; i < n; ++i)
        if (!g.setColor(i, load<sCRSlot>(p + size_t(i) * sizeof(sCRSlot)))) return srBadSlotLen;
    // The current group is reset and refilled only after every slot was accepted; a failure while
    // refilling is reported as srNoMemory.
    CColorSlotGroup& cur = *m.curGradGroup;
    cur.reset(16);
    for (int32_t i = 0; i < n; ++i)
        if (!cur.setColor(i, *g.getSlot(i))) return srNoMemory;
    // Refreshed once, after every slot is in.
    cur.refresh();
    m.evEnbStat.include(enbGradGroup);
    return srOK;
}

eStatusReadErr readColorRange(const uint8_t* payload)
{
    // n counts the mask header plus its colours: with three colours, n is sizeof(SColorMask) + 3 *
    // sizeof(SPicCol).
    uint32_t n = load<uint32_t>(payload);
    if (n < sizeof(SColorMask) || (n - sizeof(SColorMask)) % sizeof(SPicCol) != 0) return srBadLength;
    auto cm = load<SColorMask>(payload + 4);
    // The record is only checked: its count must match the colours the length holds, and nothing
    // is stored.
    return cm.cnt == (n - sizeof(SColorMask)) / sizeof(SPicCol) ? srOK : srBadValue;
}

}  // namespace

eStatusReadErr readStatusRecord(CEventMngr& m, uint8_t code, const uint8_t* payload, size_t avail, uint32_t& used,
                                SEvStatusImage* image, const SEvStatusLimits& lim)
{
    // Zero on each refusal until the payload is sized.
    used = 0;
    // Unknown codes are refused before the payload is touched.
    if (statusCodeInfo(code).kind == eskUnknown) return srUnknownCode;
    if (!payload) return srBadLength;
    int32_t size = evPacket::payloadSize(kGroupStatus, code, payload, avail);
    // A negative size means the payload could not be sized within avail.
    if (size < 0) return srBadLength;
    // used is set as soon as the payload is sized, even when the record is refused later; callers
    // advance only on srOK.
    used = uint32_t(size);
    const uint8_t* p = payload;
    switch (code) {
    case scAppStat: {
        auto r = load<SEvAppStat>(p);
        // Extension flags must be zero.
        if (r.extFlags != 0) return srExtFlags;
        return commit(m, m.appStat, r, enbAppStat);
    }
    case scPaperColor: return commit(m, m.paperColor, load<SEvPaperColor>(p), enbPaperColor);
    case scBgColor: return commit(m, m.bgColor, load<SEvBgColor>(p), enbBgColor);
    case scGradPos: return commit(m, m.gradPos, load<SEvGradPos>(p), enbGradPos);
    case scGradType: {
        auto r = load<SEvGradType>(p);
        if (!gradTypeValid(r)) return srBadValue;
        return commit(m, m.gradType, r, enbGradType);
    }
    case scTrgtObj: {
        auto r = load<SEvTrgtObj>(p);
        // 65535 stands for the active one.
        if (r.layer != 65535 && lim.layerCount >= 0 && r.layer >= lim.layerCount) return srBadIndex;
        if (r.select != 65535 && lim.maskCount >= 0 && r.select >= lim.maskCount) return srBadIndex;
        return commit(m, m.trgtObj, r, enbTrgtObj);
    }
    case scEvFlags: return commit(m, m.evFlags, load<SEvFlags>(p), enbEvFlags);
    case scPenFlags: return commit(m, m.penFlags, load<SEvPenFlags>(p), enbPenFlags);
    case scPenAttr: {
        auto r = load<SEvPenAttr>(p);
        if (!finite({r.opaque})) return srBadValue;
        return commit(m, m.penAttr, r, enbPenAttr);
    }
    case scPenSize: {
        auto r = load<SEvPenSize>(p);
        if (!finite({r.size, r.min})) return srBadValue;
        return commit(m, m.penSize, r, enbPenSize);
    }
    case scPenEffect: {
        auto r = load<SEvPenEffect>(p);
        if (!finite({r.effect, r.env, r.speed, r.gamma, r.space})) return srBadValue;
        return commit(m, m.penEffect, r, enbPenEffect);
    }
    case scFontAttrA: {
        auto r = load<SEvFontAttrA>(p);
        if (!terminated(r.lfont.lfFaceName)) return srBadValue;
        return commit(m, m.fontAttrA, r, enbFontAttr);
    }
    case scFontText: {
        uint16_t n = load<uint16_t>(p);
        // n is a byte count that includes a zero terminator: it must be even, at least 2, and end
        // in a zero unit. For n = 6, two characters and the zero.
        if (n < 2 || (n & 1) || load<uint16_t>(p + 2 + n - 2) != 0) return srBadValue;
        // The string keeps the terminating zero as its last unit, n / 2 units in all.
        std::u16string t(n / 2, u'\0');
        std::memcpy(t.data(), p + 2, n);
        m.fontText = std::move(t);
        m.evEnbStat.include(enbFontText);
        return srOK;
    }
    case scFontAttr: {
        auto r = load<SEvFontAttr>(p);
        if (!terminated(r.lfont.lfFaceName)) return srBadValue;
        return commit(m, m.fontAttr, r, enbFontAttr);
    }
    case scToneImage: return readToneImage(m, p, image);
    case scToneID: {
        auto r = load<SEvToneID>(p);
        // The tone value d must be a number, and objType must be a known kind.
        if (r.objType > evBrush::potTone || !std::isfinite(r.d)) return srBadValue;
        // An id may only name a serial whose image was read earlier.
        if (!isMapped(*m.mapToneObj, r.serial)) return srBadSerial;
        return commit(m, m.toneCache, r, enbToneObj);
    }
    case scGradGroup: return readGradGroup(m, p);
    case scPen4Image:
    case scPen5Image: return readPenImage(m, code, p, image);
    case scPen4ShapeID:
    case scPen5ShapeID: {
        // A serial no image packet stored is kept all the same: the stroke
        // then draws with the playback nib (takePlayNibImage finds no image).
        auto r = load<SEvPen4ShapeID>(p);
        bool five = code == scPen5ShapeID;
        return commit(m, five ? m.pen5ShapeID : m.pen4ShapeID, r, five ? enbPen5ShapeID : enbPen4ShapeID);
    }
    case scPen4Map: return commit(m, m.pen4Map, load<SEvPen4Map>(p), enbPen4Map);
    // Both generations share the record type; only the cache and the enable bit differ.
    case scPen5Map: return commit(m, m.pen5Map, load<SEvPen4Map>(p), enbPen5Map);
    case scPen4Color: return commit(m, m.pen4Color, load<SEvPen4Color>(p), enbPen4Color);
    case scPen5Color: return commit(m, m.pen5Color, load<SEvPen4Color>(p), enbPen5Color);
    case scPen4Param:
    case scPen5Param: {
        auto r = load<SEvPen4Param>(p);
        // Shape types run up to pstImage.
        if (r.shapeType > evBrush::pstImage) return srBadValue;
        return code == scPen4Param ? commit(m, m.pen4Param, r, enbPen4Param) : commit(m, m.pen5Param, r, enbPen5Param);
    }
    case scPen4Attr: return commit(m, m.pen4Attr, load<SEvPen4Attr>(p), enbPen4Attr);
    case scPen5Attr: return commit(m, m.pen5Attr, load<SEvPen4Attr>(p), enbPen5Attr);
    case scPen4RenderMode:
    case scPen5RenderMode: {
        auto r = load<SEvPen4RenderMode>(p);
        // Both modes must lie below their enum counts.
        if (r.renderMode >= evBrush::PRMODE_MAX_NUM || r.shapeMode >= evBrush::PSMODE_MAX_NUM) return srBadValue;
        return code == scPen4RenderMode ? commit(m, m.pen4RenderMode, r, enbPen4RenderMode)
                                        : commit(m, m.pen5RenderMode, r, enbPen5RenderMode);
    }
    case scPen4RenderParam: return commit(m, m.pen4RenderParam, load<SEvPen4RenderParam>(p), enbPen4RenderParam);
    case scPen5RenderParam: return commit(m, m.pen5RenderParam, load<SEvPen4RenderParam>(p), enbPen5RenderParam);
    case scPen4RenderOpt: return commit(m, m.pen4RenderOpt, load<SEvPen4RenderOpt>(p), enbPen4RenderOpt);
    case scPen5RenderOpt: return commit(m, m.pen5RenderOpt, load<SEvPen4RenderOpt>(p), enbPen5RenderOpt);
    case scPen4StrokeParam:
        return commit(m, m.pen4StrokeParam, load<SEvPen4StrokeParam>(p), enbPen4StrokeParam);
    case scPen5StrokeParam: {
        auto r = load<SEvPen5StrokeParam>(p);
        // The interpolation type must lie below its count.
        if (r.interpolateType >= evBrush::iptMaxNum) return srBadValue;
        return commit(m, m.pen5StrokeParam, r, enbPen5StrokeParam);
    }
    // Checked only; nothing is stored or enabled.
    case scColorRange: return readColorRange(p);
    default: return srOK;  // the floor textures: the image player reads them
    }
}

eStatusReadErr readInfoRecord(uint8_t code, const uint8_t* payload, size_t avail, uint32_t& used,
                              SEvInfoSysTime* sysTime)
{
    used = 0;
    if (!payload) return srBadLength;
    int32_t size = evPacket::payloadSize(kGroupInfo, code, payload, avail);
    if (size < 0) return srBadLength;
    used = uint32_t(size);
    // The system time record must be exactly a four-byte prefix plus the structure it is copied
    // from.
    if (code == kInfoSysTime) {
        if (size != 4 + int32_t(sizeof(SEvInfoSysTime))) return srBadLength;
        // The time is copied out only when a destination is given.
        if (sysTime) *sysTime = load<SEvInfoSysTime>(payload + 4);
    }
    return srOK;
}

eStatusReadErr readStatusPacket(CEventMngr& m, uint32_t pos, uint32_t& next, SEvStatusImage* image,
                                const SEvStatusLimits& lim)
{
    // next stays at pos on every failure, so a caller can see where reading stopped.
    next = pos;
    SEventHdr h{};
    // Each packet opens with two bytes, its group and then its code.
    if (m.readAt(pos, &h, 2) != 2) return srBadLength;
    if (h.group != kGroupStatus && h.group != kGroupInfo) return srUnknownCode;
    if (h.group == kGroupStatus && statusCodeInfo(h.code).kind == eskUnknown) return srUnknownCode;
    // The manager reads the payload's length from the stream after the two-byte header.
    int32_t size = m.getPacketSize(h, pos + 2);
    if (size < 0) return srBadLength;
    std::vector<uint8_t> payload(static_cast<size_t>(size));
    // The payload is copied out whole; readStatusRecord then sizes it again within this copy.
    if (m.readDataEx(pos + 2, payload.data(), uint32_t(size)) != uint32_t(size)) return srBadLength;
    uint32_t used = 0;
    eStatusReadErr e = h.group == kGroupStatus
                           ? readStatusRecord(m, h.code, payload.data(), payload.size(), used, image, lim)
                           : readInfoRecord(h.code, payload.data(), payload.size(), used);
    // On success next skips the header and the payload as the record sized it.
    if (e == srOK) next = pos + 2 + used;
    return e;
}

int32_t recorderVersion(const CEventMngr& m)
{
    // Without an application-status record the version defaults to 200; otherwise major and minor
    // combine, e.g. 2 and 10 give 210.
    if (!m.evEnbStat.has(enbAppStat)) return 200;
    return int32_t(m.appStat.verMajor) * 100 + m.appStat.verMinor;
}

SEvStatusWalk readStatusStream(CEventMngr& m, const uint8_t* data, size_t size, const SEvStatusLimits& lim)
{
    SEvStatusWalk w;
    // Counters that give each new tone or nib serial the next index in its own map, in stream
    // order.
    uint32_t tones = 0, nibs = 0;
    size_t pos = 0;
    while (pos < size) {
        // Set before each packet, so that on a refusal it points at the start of the packet that
        // failed.
        w.stopPos = uint32_t(pos);
        // A lone trailing byte cannot hold a packet header.
        if (size - pos < 2) {
            w.err = srBadLength;
            return w;
        }
        uint8_t group = data[pos], code = data[pos + 1];
        const uint8_t* payload = data + pos + 2;
        size_t avail = size - pos - 2;
        uint32_t used = 0;
        if (group == kGroupStatus) {
            SEvStatusImage img;
            w.err = readStatusRecord(m, code, payload, avail, used, &img, lim);
            // Only the image readers set img.code, and they have already refused known serials, so
            // setAt always gets a new serial.
            if (w.err == srOK && img.code != 0) {
                bool tone = img.code == scToneImage;
                CMapDD& map = tone ? *m.mapToneObj : *m.mapPenShapeObj;
                if (!map.setAt(img.serial, tone ? tones++ : nibs++)) w.err = srNoMemory;
            }
        } else if (group == kGroupInfo) {
            w.err = readInfoRecord(code, payload, avail, used);
        } else {
            w.err = srUnknownCode;
        }
        if (w.err != srOK) return w;
        // The header's two bytes plus the payload as the record sized it.
        pos += 2 + size_t(used);
        ++w.packets;
    }
    // After a clean walk stopPos equals size.
    w.stopPos = uint32_t(pos);
    return w;
}

}  // namespace evStatusRead

// Runs readStatusStream over arbitrary bytes with a fresh manager, and always returns 0 whatever
// the walk reports.
extern "C" int lorvaneFuzzStatusRecords(const uint8_t* data, size_t size)
{
    CEventMngr m(nullptr, 1u << 16, 65536);
    evStatusRead::readStatusStream(m, data, size);
    return 0;
}
