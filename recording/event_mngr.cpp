/*
 * Keeps the recorded event stream in memory as fixed-size segments of unitLen bytes, added one at
 * a time up to maxLength, and cut into units for undo and redo. curLength ends the written bytes
 * and topEventPos ends the closed units. evTopTable holds the start position of each unit; undo
 * and redo move through it and walk a unit's packets to clear the cached-status bits and to map or
 * unmap image serials. Status records go through writeStatusIfChanged, which writes one only when
 * its cached copy differs. redoKeep saves undone units' bytes and table while new records are
 * written over them, so abandonOpenUnit or dropLastUnit can put them back.
 */
#include "recording/event_mngr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "brush/color_slot_group.h"
#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke.h"
#include "raster/channel.h"
#include "raster/mtc.h"
#include "platform/zb_config.h"
#include "raster/stream.h"
#include "recording/imaging/map_dd.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using evStatus::kGroupPaper;

namespace {

// Upper bound on the segment size; the constructor leaves unitLen 0 above it, and every call gated
// on isInitOK then refuses.
constexpr uint32_t kMaxUnitLen = 16u << 20;
constexpr uint8_t kCodeEventFin = 255;

}  // namespace

// A zero or oversized segment size leaves the manager unusable rather than failing construction.
CEventMngr::CEventMngr(IEventMngrOwner* owner, uint32_t mlen, uint32_t usz)
    : ownerPaper(owner),
      ownerStroke(nullptr),
      ownerPenRender(nullptr),
      ownerPenRender5(nullptr),
      ownerStrokeMngr(nullptr),
      ownerToneMngr(nullptr),
      mapToneObj(std::make_unique<CMapDD>(10)),
      mapPenShapeObj(std::make_unique<CMapDD>(10)),
      curGradGroup(std::make_unique<CColorSlotGroup>(16)),
      curStatus(esNothing),
      fileLoaded(false),
      fileProtected(false),
      fileVersion(0x31),
      fileExtFlags(0),
      unitLen(usz <= kMaxUnitLen ? usz : 0),
      limitLen(0),
      curLength(0),
      topEventPos(0),
      eventCnt(0),
      appStat{},
      maxLength(0)
{
    // Run after unitLen is set, because the limit is rounded to whole segments.
    setMaxLength(kMaxStreamLen);
    // Reserves ceil(mlen / unitLen) segment slots, at least 10: mlen 1000000 with unitLen 65536
    // reserves 16.
    if (unitLen > 0) segs.reserve(std::max<uint64_t>((uint64_t(mlen) + unitLen - 1) / unitLen, 10));
}

// The pack buffer is owned here and released with free.
CEventMngr::~CEventMngr() { std::free(packBuf); }

void CEventMngr::setMaxLength(uint32_t len)
{
    // Rounded down to whole segments: a cap of 100000 with unitLen 65536 gives 65536.
    maxLength = unitLen ? std::min(len, kMaxStreamLen) / unitLen * unitLen : 0;
}

// ---- life cycle

bool CEventMngr::startRecording(TStroke* strk, IToneMngr* tone, uint32_t bk, uint32_t fr)
{
    if (!start(strk, tone, bk, fr)) return false;
    curStatus = esRecording;
    // The control status is the first record of a new stream, written once the status is
    // esRecording so it reaches the stream.
    return writeControlStatus();
}

void CEventMngr::freeSegments()
{
    segs.clear();
    limitLen = 0;
}

void CEventMngr::resetStream()
{
    freeSegments();
    curLength = 0;
    topEventPos = 0;
    eventCnt = 0;
    evEnbStat.clear();
    redoKeep = {};
    openWritten = false;
    // The maps say which images this stream already holds; a fresh stream
    // holds none, or their images would never be written into it.
    mapToneObj->removeAll();
    mapPenShapeObj->removeAll();
}

bool CEventMngr::start(TStroke* strk, IToneMngr* tone, uint32_t bk, uint32_t fr)
{
    if (!isInitOK()) return false;
    // The stream is cleared even when the sizes below are then refused.
    resetStream();
    if (bk < 1 || bk > INT32_MAX || fr > INT32_MAX) return false;
    if (!evTopTable.alloc(int32_t(bk), int32_t(fr))) return false;
    updateStrokeMngr();
    // The active pen renderers are taken from the owner at start; without an owner they stay null.
    ownerPenRender = ownerPaper ? ownerPaper->getActivePenRender() : nullptr;
    ownerPenRender5 = ownerPaper ? ownerPaper->getActivePenRender5() : nullptr;
    ownerStroke = strk;
    ownerToneMngr = tone;
    // A stream always starts with one allocated segment.
    return appendSegment();
}

bool CEventMngr::stopRecording()
{
    // Refuses when recording never started, since evTopTable is then not valid.
    if (!isInitOK() || !evTopTable.isValid()) return false;
    resetStream();
    curStatus = esNothing;
    return true;
}

bool CEventMngr::changeBufSize(uint32_t bk, uint32_t fr)
{
    if (bk < 1 || bk > INT32_MAX || fr > INT32_MAX) return false;
    // Joined records are taken off and the kept copy dropped before the resize, since the kept
    // table must match the table's size.
    unjoinAppended();
    redoKeep = {};
    return evTopTable.realloc(int32_t(bk), int32_t(fr));
}

void CEventMngr::updateStrokeMngr() { ownerStrokeMngr = ownerPaper ? ownerPaper->getStrokeMngr() : nullptr; }

bool CEventMngr::isInitOK() const { return unitLen > 0; }

bool CEventMngr::isActive() const { return isInitOK() && evTopTable.isValid() && !segs.empty() && limitLen > 0; }

uint32_t CEventMngr::getDataSegCount() const
{
    // Rounds up over closed units only: topEventPos 150000 with unitLen 65536 gives 3.
    return unitLen ? uint32_t((uint64_t(topEventPos) + unitLen - 1) / unitLen) : 0;
}

bEvEnbF CEventMngr::disableEnbStat()
{
    // Returns the old set so the caller can restore it; clearing the target object bit makes the
    // next write of that record go out.
    bEvEnbF old = evEnbStat;
    evEnbStat.exclude(enbTrgtObj);
    return old;
}

// ---- raw stream access

bool CEventMngr::appendSegment()
{
    // Checked in 64 bits so that limitLen near the top cannot wrap past maxLength.
    if (!isInitOK() || uint64_t(limitLen) + unitLen > maxLength) return false;
    auto seg = std::make_unique<CMemSeg>();
    if (!seg->alloc(int32_t(unitLen))) return false;
    try {
        segs.push_back(std::move(seg));
    } catch (const std::bad_alloc&) {
        return false;
    }
    limitLen += unitLen;
    return true;
}

uint32_t CEventMngr::writeAt(uint32_t pos, const void* src, uint32_t len)
{
    // Writes may not leave a gap after curLength, and at most one segment long, so a piece spans
    // at most two segments.
    if (len == 0 || len > unitLen || pos > curLength) return 0;
    uint64_t end = uint64_t(pos) + len;
    // Strictly below: a piece ending exactly at the allocated end appends the
    // next segment now, so that no piece ever ends in a missing segment.
    if (end >= limitLen && !appendSegment()) return 0;
    // Bytes of undone units about to be overwritten are copied aside first.
    if (redoKeep.held && pos < redoKeep.end) keepBytesBefore(pos, len);
    uint32_t s0 = pos / unitLen, o0 = pos % unitLen;
    const auto* p = static_cast<const uint8_t*>(src);
    uint32_t n = segs[s0]->writeData(p, o0, len);
    // A piece reaching the segment end goes on at offset 0 of the next one: unitLen 100, pos 90
    // and len 30 write 10 bytes, then 20.
    if (n == len || n != unitLen - o0) return n;
    return n + segs[s0 + 1]->writeData(p + n, 0, len - n);
}

uint32_t CEventMngr::readAt(uint32_t pos, void* dst, uint32_t len) const
{
    // Only written bytes can be read; the split across two segments follows writeAt.
    if (len == 0 || len > unitLen || uint64_t(pos) + len > curLength) return 0;
    uint32_t s0 = pos / unitLen, o0 = pos % unitLen;
    auto* p = static_cast<uint8_t*>(dst);
    uint32_t n = segs[s0]->readData(o0, p, len);
    if (n == len || n != unitLen - o0) return n;
    return n + segs[s0 + 1]->readData(0, p + n, len - n);
}

void CEventMngr::packFilled(uint64_t from, uint64_t to)
{
    // A small write never fills a segment whole; a picture's does, and its
    // segments are seldom read again before the stream is saved. Segments
    // the undone units' kept bytes may go back into stay plain, so that
    // putting them back needs no memory.
    const uint64_t keptTo = redoKeep.held ? redoKeep.end : 0;
    // Packs only segments lying wholly in from..to: unitLen 100, from 150 and to 400 pack segments
    // 2 and 3.
    for (uint64_t s = (from + unitLen - 1) / unitLen; (s + 1) * unitLen <= to && s < segs.size(); ++s)
        if (s * unitLen >= keptTo) segs[size_t(s)]->pack();
}

uint32_t CEventMngr::writeDataEx(uint32_t dst, const void* src, int32_t len)
{
    if (len <= 0 || !isInitOK()) return 0;
    const auto* p = static_cast<const uint8_t*>(src);
    uint32_t done = 0;
    uint64_t packedTo = dst;
    while (done < uint32_t(len)) {
        // Split into pieces of at most one segment, as writeAt requires.
        uint32_t piece = std::min(unitLen, uint32_t(len) - done);
        uint64_t at = uint64_t(dst) + done;
        // Stops at the stream cap; the caller sees a short count.
        if (at + piece > maxLength) break;
        uint32_t n = writeAt(uint32_t(at), p + done, piece);
        // curLength only grows, so writing inside the stream does not cut it.
        if (at + n > curLength) curLength = uint32_t(at + n);
        done += n;
        if (n < piece) break;
        // Packed as they fill, so that a picture is never held plain whole.
        const uint64_t filled = (uint64_t(dst) + done) / unitLen * unitLen;
        if (filled > packedTo) {
            packFilled(packedTo, filled);
            packedTo = filled;
        }
    }
    return done;
}

// Appends at the end of the written bytes.
uint32_t CEventMngr::writeDataEx(const void* src, int32_t len) { return writeDataEx(curLength, src, len); }

uint32_t CEventMngr::readDataEx(uint32_t pos, void* dst, uint32_t len) const
{
    if (!isInitOK()) return 0;
    auto* p = static_cast<uint8_t*>(dst);
    uint32_t done = 0;
    while (done < len) {
        uint32_t piece = std::min(unitLen, len - done);
        uint64_t at = uint64_t(pos) + done;
        // Stops before reading past curLength, so a short count means the range ran out.
        if (at + piece > curLength) break;
        uint32_t n = readAt(uint32_t(at), p + done, piece);
        done += n;
        if (n < piece) break;
    }
    return done;
}

// ---- packets

int32_t CEventMngr::getPacketSize(const SEventHdr& hdr, uint32_t pos) const
{
    SEvPacketRule rule;
    // An unknown group and code gives -1, as do truncated packets; callers treat -1 as damage.
    if (!evPacket::getPacketRule(hdr.group, hdr.code, rule)) return -1;
    if (pos > curLength) return -1;
    uint64_t avail = curLength - pos;
    if (avail < rule.fixed) return -1;
    uint32_t lenValue = 0;
    // The length field is read in host byte order from lenOfs past the payload start.
    if (rule.lenBytes == 2) {
        uint16_t w = 0;
        if (readAt(pos + rule.lenOfs, &w, 2) != 2) return -1;
        lenValue = w;
    } else if (rule.lenBytes == 4) {
        if (readAt(pos + rule.lenOfs, &lenValue, 4) != 4) return -1;
    }
    return evPacket::sizeWithin(rule, lenValue, avail);
}

bool CEventMngr::writeRollingBack(const std::function<bool()>& write)
{
    // On a false result the written bytes are cut off; topEventPos is not touched either way.
    uint32_t back = curLength;
    try {
        if (write()) return true;
        curLength = back;
        return false;
    } catch (...) {
        stopAfterException(back);
        return false;
    }
}

void CEventMngr::stopAfterException(uint32_t back)
{
    // The stream written so far stays and can be saved; nothing more is added.
    curLength = back;
    // esEnd stops further recording while keeping what was written for saving.
    curStatus = esEnd;
    zbConfig::showWarning(zbRes::loadString(zbStr::S_EV_RECORD_EXCEPTION));
}

// Both go through the one checked writer: the packet must match the size
// rule of its (group, code).
bool CEventMngr::writeEventPacket(uint8_t group, uint8_t code, const void* data, uint32_t dataLen, const void* extra,
                                  uint32_t extraLen)
{
    // A null extra contributes no bytes whatever extraLen says.
    const SEvPart parts[2] = {{data, dataLen}, {extra, extra ? extraLen : 0}};
    return writePacketParts(group, code, parts, 2, false);
}

bool CEventMngr::writeUnitPacket(uint8_t group, uint8_t code, const void* data, uint32_t dataLen, const void* extra,
                                 uint32_t extraLen)
{
    const SEvPart parts[2] = {{data, dataLen}, {extra, extra ? extraLen : 0}};
    // Differs from writeEventPacket only in the last flag passed to writePacketParts.
    return writePacketParts(group, code, parts, 2, true);
}

bool CEventMngr::closeEventUnit()
{
    // The first unit sets the table's value, later ones add an entry.
    bool ok = eventCnt == 0 ? evTopTable.setValue(topEventPos) : evTopTable.addValue(topEventPos);
    if (!ok) return false;
    ++eventCnt;
    // Everything written so far becomes part of the closed unit.
    topEventPos = curLength;
    openWritten = false;
    return true;
}

// ---- units

int32_t CEventMngr::getUndoCnt() const { return evTopTable.backCnt; }

int32_t CEventMngr::getRedoCnt() const
{
    // One fore entry is the end entry, so foreCnt 3 allows 2 redos; while records are joined over
    // undone units, the kept count is used.
    return std::max((joinedOverUndone() ? redoKeep.foreCnt : evTopTable.foreCnt) - 1, 0);
}

bool CEventMngr::undoEvent()
{
    // Open packets, joined records and kept bytes all go before the undo, so the table and stream
    // agree.
    abandonOpenUnit();
    unjoinAppended();
    redoKeep = {};
    if (eventCnt == 0 || evTopTable.backCnt < 1) return false;
    if (evTopTable.foreCnt == 0) {
        // The end entry pushes out the oldest start when the back side is
        // full; with a single back slot it would push out the unit's own.
        if (evTopTable.backMax < 2) return false;
        // The first undo after recording stores the end of the last unit, so redo can find it.
        if (!evTopTable.addValue(topEventPos) || !evTopTable.last()) return false;
    }
    uint32_t start = evTopTable.getTopValue();
    if (start > topEventPos) return false;
    // Up to curLength, not topEventPos: status records of an open unit are
    // dropped too, and must not stay marked as recorded.
    if (!forgetUnitStatus(start, curLength - start)) return false;
    evTopTable.last();
    topEventPos = curLength = start;
    --eventCnt;
    return true;
}

bool CEventMngr::redoEvent()
{
    abandonOpenUnit();
    unjoinAppended();
    redoKeep = {};
    // Redo needs a unit ahead beyond the end entry and no open bytes.
    if (evTopTable.foreCnt <= 1 || curLength != topEventPos) return false;
    if (!evTopTable.next()) return false;
    uint32_t start = evTopTable.getTopValue(), end = 0;
    // The unit's end is the next entry; on any mismatch the table steps back so it stays as it
    // was.
    if (!evTopTable.getValue(1, end) || start != topEventPos || end < start || end >= limitLen) {
        evTopTable.last();
        return false;
    }
    // The images the unit stored are in the stream again: map their serials
    // back, or the next use would store a second image under the same serial.
    uint32_t keep = curLength;
    curLength = end;
    bool ok = walkUnitObjects(start, end - start, false);
    curLength = keep;
    if (!ok) {
        evTopTable.last();
        return false;
    }
    topEventPos = curLength = end;
    ++eventCnt;
    return true;
}

bool CEventMngr::clearUndo()
{
    redoKeep = {};
    return evTopTable.clearForeCnt() > 0;
}

bool CEventMngr::clearRedo()
{
    redoKeep = {};
    // True when fore entries were dropped.
    return evTopTable.clearForeCnt() > 0;
}

// ---- undone units written over by a command that may still be refused

void CEventMngr::keepRedoBeforeWrite()
{
    // A unit begun since the keep was made has been accepted: its command
    // went on to the next one.
    if (redoKeep.held && topEventPos != (redoKeep.joined ? redoKeep.joinedEnd : redoKeep.start)) redoKeep = {};
    // Keeps only when units are undone, nothing is open and the table exists.
    if (redoKeep.held || evTopTable.foreCnt <= 1 || curLength != topEventPos || !evTopTable.isValid()) return;
    uint32_t end = 0;
    // The end of the last undone unit, which limits how many bytes may need keeping.
    if (!evTopTable.getValue(evTopTable.foreCnt, end) || end < curLength || end > limitLen) return;
    try {
        const auto* table = static_cast<const uint8_t*>(evTopTable.bufPtr);
        // The table's raw buffer is copied whole; restoreRedoKeep requires the same buffer size.
        redoKeep.table.assign(table, table + evTopTable.bufLen);
    } catch (const std::bad_alloc&) {
        redoKeep = {};
        return;
    }
    redoKeep.held = true;
    redoKeep.start = curLength;
    redoKeep.end = end;
    redoKeep.eventCnt = eventCnt;
    redoKeep.backCnt = evTopTable.backCnt;
    redoKeep.foreCnt = evTopTable.foreCnt;
    // The top is stored as an offset, so it can be applied to the buffer again after the copy is
    // written back.
    redoKeep.top = evTopTable.topPtr - static_cast<uint8_t*>(evTopTable.bufPtr);
}

void CEventMngr::keepBytesBefore(uint32_t pos, uint32_t len)
{
    // Copies only bytes not yet kept: with start 1000 and end 1500, a write at 1000 of 200 keeps
    // 1000..1199, and a write at 1200 of 400 keeps up to 1500.
    const uint64_t want = std::min<uint64_t>(uint64_t(pos) + len, redoKeep.end);
    uint64_t have = uint64_t(redoKeep.start) + redoKeep.bytes.size();
    if (want <= have) return;
    try {
        redoKeep.bytes.resize(size_t(want - redoKeep.start));
    } catch (const std::bad_alloc&) {
        // Without the old bytes the undone units cannot come back.
        redoKeep = {};
        return;
    }
    while (have < want) {
        const uint32_t s = uint32_t(have / unitLen), o = uint32_t(have % unitLen);
        const uint32_t n = uint32_t(std::min<uint64_t>(unitLen - o, want - have));
        // Reads segments directly, past curLength, because the undone bytes lie beyond it.
        if (s >= segs.size() || segs[s]->readData(o, redoKeep.bytes.data() + (have - redoKeep.start), n) != n) {
            redoKeep = {};
            return;
        }
        have += n;
    }
}

bool CEventMngr::restoreRedoKeep()
{
    // A table resized since the keep cannot take the copy back.
    if (!redoKeep.held || redoKeep.table.size() != evTopTable.bufLen) {
        redoKeep = {};
        return false;
    }
    // Moved out first, so redoKeep is empty whatever happens below; the bytes go straight into the
    // segments.
    SRedoKeep k = std::move(redoKeep);
    redoKeep = {};
    for (uint64_t at = k.start, done = 0; done < k.bytes.size();) {
        const uint32_t s = uint32_t(at / unitLen), o = uint32_t(at % unitLen);
        const uint32_t n = uint32_t(std::min<uint64_t>(unitLen - o, k.bytes.size() - done));
        if (s >= segs.size() || segs[s]->writeData(k.bytes.data() + done, o, n) != n) return false;
        at += n;
        done += n;
    }
    // The table is restored after the bytes, so a failed byte restore leaves the table as it was.
    std::memcpy(evTopTable.bufPtr, k.table.data(), k.table.size());
    evTopTable.topPtr = static_cast<uint8_t*>(evTopTable.bufPtr) + k.top;
    evTopTable.backCnt = k.backCnt;
    evTopTable.foreCnt = k.foreCnt;
    eventCnt = k.eventCnt;
    // Back at the state before the keep: the undone units are ahead again.
    topEventPos = curLength = k.start;
    return true;
}

void CEventMngr::abandonOpenUnit()
{
    if (curStatus != esRecording) return;
    // Only the packets written since the last unit closed: bytes put in by
    // other means stay.
    if (openWritten && openFrom >= topEventPos && curLength > openFrom) {
        forgetUnitStatus(openFrom, curLength - openFrom);
        curLength = openFrom;
    }
    openWritten = false;
    // Once the open bytes are gone, undone units whose keep starts here come back.
    if (redoKeep.held && redoKeep.start == curLength && curLength == topEventPos) restoreRedoKeep();
}

bool CEventMngr::appendBasicStatus()
{
    // Needs at least one unit and no open bytes, since the records join the last unit.
    if (!isRecording() || eventCnt == 0 || curLength != topEventPos) return false;
    const bool undone = evTopTable.foreCnt > 1 || joinedOverUndone();
    if (undone && !redoKeep.held) {
        // The undone units' bytes and table go aside before the records
        // are written over them.
        keepRedoBeforeWrite();
        if (!redoKeep.held) return false;
    }
    // A failed write takes the partial records off and brings back any kept units.
    if (!writeBasicStatus()) {
        abandonOpenUnit();
        return false;
    }
    // The records join the last unit; the table's end entry (left by a
    // redo) would cut them off.
    evTopTable.clearForeCnt();
    topEventPos = curLength;
    openWritten = false;
    if (undone) {
        // Records which end the joined part, so joinedOverUndone can tell it from later writes.
        redoKeep.joined = true;
        redoKeep.joinedEnd = topEventPos;
    }
    return true;
}

bool CEventMngr::joinedOverUndone() const
{
    // True only while nothing has been written after the joined records.
    return redoKeep.held && redoKeep.joined && topEventPos == redoKeep.joinedEnd && curLength == topEventPos;
}

void CEventMngr::unjoinAppended()
{
    if (!joinedOverUndone()) return;
    // The joined records' status bits and serials are dropped before the kept units come back.
    forgetUnitStatus(redoKeep.start, topEventPos - redoKeep.start);
    if (!restoreRedoKeep()) redoKeep = {};
}

bool CEventMngr::readSerial(uint32_t payloadPos, uint32_t& serial) const
{
    // Reads the four serial bytes at the payload start in host byte order.
    return readAt(payloadPos, &serial, 4) == 4;
}

bool CEventMngr::walkUnitObjects(uint32_t start, uint32_t len, bool forget)
{
    uint64_t end = uint64_t(start) + len;
    uint64_t pos = start;
    while (pos < end) {
        SEventHdr hdr;
        if (readAt(uint32_t(pos), &hdr, 2) != 2) return false;
        uint32_t payload = uint32_t(pos) + 2;
        int32_t size = getPacketSize(hdr, payload);
        if (size < 0) return false;
        if (hdr.group == 0) {
            SEvStatusCode info = evStatus::statusCodeInfo(hdr.code);
            if (info.kind == eskUnknown) return false;
            // Forgetting clears the cached bit, so the record is written again next time.
            if (forget && info.kind != eskNoCache) evEnbStat.exclude(info.bit);
            if (info.kind == eskToneImage || info.kind == eskNibImage) {
                CMapDD& map = info.kind == eskToneImage ? *mapToneObj : *mapPenShapeObj;
                uint32_t serial, val;
                if (!readSerial(payload, serial)) return false;
                if (forget) {
                    // A serial that is not mapped (as after recording resumed
                    // from a playback) is forgotten already.
                    if (map.lookup(serial, val) && !map.removeKey(serial)) return false;
                } else if (!map.setAt(serial, uint32_t(pos))) {
                    return false;
                }
            }
        }
        // Steps over the 2-byte header and the payload the size rule gives.
        pos = uint64_t(payload) + uint32_t(size);
    }
    return true;
}

bool CEventMngr::forgetUnitStatus(uint32_t start, uint32_t len) { return walkUnitObjects(start, len, true); }

// Returns the first packet of the last unit outside groups 0 and 1, skipping its status records.
bool CEventMngr::peekLastUnitHeader(SEventHdr& hdr) const
{
    if (eventCnt == 0 || evTopTable.backCnt < 1) return false;
    uint32_t pos = evTopTable.getTopValue();
    while (pos < topEventPos) {
        SEventHdr h;
        if (readAt(pos, &h, 2) != 2) return false;
        if (h.group != 0 && h.group != 1) {
            hdr = h;
            return true;
        }
        int32_t size = getPacketSize(h, pos + 2);
        if (size < 0) return false;
        pos += 2 + uint32_t(size);
    }
    return false;
}

bool CEventMngr::dropLastUnit()
{
    if (eventCnt == 0 || evTopTable.backCnt < 1) return false;
    uint32_t start = evTopTable.getTopValue();
    // Status is forgotten up to curLength, so open bytes of the unit go too.
    if (start > topEventPos || !forgetUnitStatus(start, curLength - start)) return false;
    openWritten = false;
    // When a keep begins where the unit does, putting back the undone units replaces the unit.
    if (redoKeep.held && redoKeep.start == start && restoreRedoKeep()) return true;
    topEventPos = curLength = start;
    evTopTable.delValue();
    --eventCnt;
    return true;
}

bool CEventMngr::pushEventFin()
{
    if (!isRecording()) return false;
    // The end marker is a unit of its own with an empty payload.
    if (!writeUnitPacket(kGroupPaper, kCodeEventFin, nullptr, 0)) return false;
    curStatus = esEnd;
    return true;
}

bool CEventMngr::removeEventFin()
{
    SEventHdr hdr;
    // Only the end unit is taken off; any other last unit is left.
    if (curStatus != esEnd || !peekLastUnitHeader(hdr)) return false;
    if (hdr.group != kGroupPaper || hdr.code != kCodeEventFin || !dropLastUnit()) return false;
    curStatus = esRecording;
    return true;
}

// ---- saving

uint32_t CEventMngr::saveData(TStream& fio, int32_t ofs, int32_t len) const
{
    if (ofs < 0 || len <= 0 || !isInitOK()) return 0;
    // Clipped to curLength, so open bytes may be included when asked for.
    uint64_t end = std::min<uint64_t>(uint64_t(ofs) + uint32_t(len), curLength);
    uint64_t pos = uint32_t(ofs);
    uint32_t done = 0;
    while (pos < end) {
        uint32_t s = uint32_t(pos / unitLen), o = uint32_t(pos % unitLen);
        uint32_t n = uint32_t(std::min<uint64_t>(unitLen - o, end - pos));
        const uint8_t* bytes = segs[s]->view();
        // A segment with no view ends the save; the count shows how far it got.
        if (!bytes) break;
        int64_t w = fio.Write(bytes + o, n);
        // Counts partial writes too, so the return may be less than asked.
        if (w > 0) done += uint32_t(std::min<int64_t>(w, n));
        if (w != int64_t(n)) break;
        pos += n;
    }
    return done;
}

uint32_t CEventMngr::saveDataAll(TStream& fio) const
{
    // Only closed units are saved, and only when their length fits the int32 parameter.
    if (topEventPos > uint32_t(INT32_MAX)) return 0;
    return saveData(fio, 0, int32_t(topEventPos));
}

// ---- status records

int CEventMngr::writeStatusIfChanged(uint8_t code, void* cache, uint32_t len, const TStatusBuilder& builder)
{
    SEvStatusCode info = evStatus::statusCodeInfo(code);
    uint8_t fresh[256];
    // Result 2 means failure: not a record code, or a length outside 1..256.
    if (info.kind != eskRecord || len == 0 || len > sizeof fresh) return 2;
    // Zeroed so bytes the builder leaves alone compare equal on the next call.
    std::memset(fresh, 0, len);
    int built = builder(fresh);
    if (built != 0 && built != 1) return 2;
    // Builder result 0 with a matching cached copy writes nothing; result 1 forces the write.
    if (built == 0 && evEnbStat.has(info.bit) && std::memcmp(fresh, cache, len) == 0) return 0;
    std::memcpy(cache, fresh, len);
    evEnbStat.include(info.bit);
    // Outside recording the record is only cached and marked.
    if (curStatus == esRecording && !writeEventPacket(0, code, cache, len)) {
        // Not in the stream, so not cached: the next writer must try again.
        evEnbStat.exclude(info.bit);
        return 2;
    }
    return 1;
}

bool CEventMngr::writeControlStatus()
{
    // Outside recording there is nothing to write, which counts as success.
    if (!isRecording()) return true;
    return writeStatusIfChanged(evAppStat::kStatusCode, &appStat, sizeof appStat, [](void* rec) {
               SEvAppStat s = evAppStat::makeAppStat();
               std::memcpy(rec, &s, sizeof s);
               return 0;
           }) != 2;
}
