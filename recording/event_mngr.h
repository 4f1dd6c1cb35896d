// A paper's event stream: the recorder's store.
//
// Every recorded edit of a paper becomes one binary packet appended to an
// in-memory stream kept in fixed-size segments (CMemSeg) that never move. The
// packets of one finished user action form an event unit; a ring of unit
// start positions gives the stream its own undo and redo of whole units.
// Saving writes the stream up to the end of the last finished unit.
//
// Rules of use:
// - Create, then startRecording; packet writers go through writeEventPacket
//   (unit stays open) or writeUnitPacket (closes the unit).
// - While not recording the writers write nothing and answer true: that is
//   not "recorded". Callers that must know ask isRecording() first.
// - A failed write (out of memory, or the stream at its size cap) rolls the
//   stream back to where the packet began and answers false; an exception
//   inside a write also ends recording (state esEnd) after a warning.
// - Positions are 32-bit and the stream is capped below 2 GiB, so no length
//   or position can wrap. Stream bytes that came from a file are hostile:
//   getPacketSize answers -1 for anything that does not fit the stream.
// - UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "raster/ring_buf.h"
#include "recording/app_stat.h"
#include "recording/event_enb_stat.h"
#include "recording/event_packet_size.h"
#include "recording/mem_seg.h"

class CColorSlotGroup;
class CMapDD;
class CPenRender;
class CPenRender5;
class CToneMngr;
class TStream;
class TStroke;

enum eEvStat : uint8_t {
    esNothing = 0,    // neither recording nor playing
    esRecording = 1,
    esPlaying = 2,
    esEnd = 3,        // finished by an end packet, stopped after a failure, or loaded and not playing
};

// What the manager reads of the paper that owns it. The paper implements it;
// the stroke manager is the one of the paper's paint level (a CStrokeMngr or a
// CStrokeMngr5), handed on untyped as the paper keeps it.
class IEventMngrOwner {
public:
    virtual ~IEventMngrOwner() = default;
    virtual void* getStrokeMngr() = 0;
    virtual CPenRender* getActivePenRender() = 0;
    virtual CPenRender5* getActivePenRender5() = 0;
};

class CEventMngr {
public:
    // usz: segment length; mlen: the expected stream size, which only sizes
    // the segment list. A usz of 0 or above 16 MiB leaves the manager unusable
    // (isInitOK false).
    CEventMngr(IEventMngrOwner* owner, uint32_t mlen, uint32_t usz);
    ~CEventMngr();
    CEventMngr(const CEventMngr&) = delete;
    CEventMngr& operator=(const CEventMngr&) = delete;

    // ---- life cycle
    bool startRecording(TStroke* strk, CToneMngr* tone, uint32_t bk, uint32_t fr);
    bool start(TStroke* strk, CToneMngr* tone, uint32_t bk, uint32_t fr);
    bool stopRecording();
    bool changeBufSize(uint32_t bk, uint32_t fr);
    void updateStrokeMngr();

    bool isInitOK() const;
    bool isActive() const;
    bool canRecord() const { return curStatus == esRecording; }
    bool isRecording() const { return isActive() && canRecord(); }

    // Segments touched by the saved part of the stream.
    uint32_t getDataSegCount() const;
    // The enable set as it was; the target record's bit is taken out.
    bEvEnbF disableEnbStat();

    // ---- raw stream access
    // One piece of at most unitLen bytes at pos (pos <= curLength); appends a
    // segment when the piece would reach the end of the allocated space.
    // Answers the count copied; curLength is left alone.
    uint32_t writeAt(uint32_t pos, const void* src, uint32_t len);
    // One piece of at most unitLen bytes; 0 unless pos + len <= curLength.
    uint32_t readAt(uint32_t pos, void* dst, uint32_t len) const;
    // Any length, in pieces; raise curLength when they pass it.
    uint32_t writeDataEx(uint32_t dst, const void* src, int32_t len);
    uint32_t writeDataEx(const void* src, int32_t len);
    uint32_t readDataEx(uint32_t pos, void* dst, uint32_t len) const;

    // ---- packets
    // The payload size of the packet with header hdr whose payload starts at
    // pos; -1 for an unknown (group, code) or a packet that does not fit in
    // the stream.
    int32_t getPacketSize(const SEventHdr& hdr, uint32_t pos) const;

    // dataLen is the fixed head (at most unitLen); extra the bulk that follows.
    bool writePacket(const SEventHdr& hdr, const void* data, uint32_t dataLen, const void* extra, uint32_t extraLen);
    bool writePacketGuarded(const SEventHdr& hdr, const void* data, uint32_t dataLen, const void* extra,
                            uint32_t extraLen);
    bool writeEventPacket(uint8_t group, uint8_t code, const void* data, uint32_t dataLen,
                          const void* extra = nullptr, uint32_t extraLen = 0);
    bool writeUnitPacket(uint8_t group, uint8_t code, const void* data, uint32_t dataLen,
                         const void* extra = nullptr, uint32_t extraLen = 0);
    bool closeEventUnit();

    // ---- units: the stream's own undo
    int32_t getUndoCnt() const;
    int32_t getRedoCnt() const;
    bool undoEvent();
    bool redoEvent();
    bool clearUndo();
    bool clearRedo();
    // Walks the packets in [start, start + len): clears the enable bit of
    // every status record met and forgets the serials of the tone and nib
    // images stored there. False for a damaged walk.
    bool forgetUnitStatus(uint32_t start, uint32_t len);
    bool peekLastUnitHeader(SEventHdr& hdr) const;
    bool dropLastUnit();

    // The end packet (group 2 code 255) closes the stream (esEnd);
    // removeEventFin takes it off again and recording goes on.
    bool pushEventFin();
    bool removeEventFin();

    // ---- saving
    // Writes len stream bytes from ofs, one segment piece at a time; stops at
    // the first short write; answers the count written.
    uint32_t saveData(TStream& fio, int32_t ofs, int32_t len) const;
    uint32_t saveDataAll(TStream& fio) const;

    // ---- status records
    // Builds the record afresh into the given buffer: 0 built (write when it
    // differs from the cache), 1 built (write in any case), 2 cannot build.
    using TStatusBuilder = std::function<int(void* rec)>;
    // 0 unchanged, 1 written (or only cached while not recording), 2 failure.
    int writeStatusIfChanged(uint8_t code, void* cache, uint32_t len, const TStatusBuilder& builder);
    bool writeControlStatus();

    // ---- the segment list
    int32_t Count() const { return int32_t(segs.size()); }
    CMemSeg* Items(int32_t i) const { return segs[size_t(i)].get(); }

    // The largest stream the manager keeps; a write past it fails as when
    // memory runs out. Rounded down to whole segments.
    static constexpr uint32_t kMaxStreamLen = 0x7FFF0000u;
    void setMaxLength(uint32_t len);
    uint32_t getMaxLength() const { return maxLength; }

    // ---- fields
    IEventMngrOwner* ownerPaper;
    TStroke* ownerStroke;
    CPenRender* ownerPenRender;
    CPenRender5* ownerPenRender5;
    void* ownerStrokeMngr;
    CToneMngr* ownerToneMngr;
    std::unique_ptr<CMapDD> mapToneObj;      // tone serial -> position of its image packet
    std::unique_ptr<CMapDD> mapPenShapeObj;  // nib serial -> position of its image packet
    std::unique_ptr<CColorSlotGroup> curGradGroup;
    eEvStat curStatus;
    bool fileLoaded;
    bool fileProtected;
    uint8_t fileVersion;
    uint16_t fileExtFlags;
    uint32_t unitLen;
    CRingBufDWORD evTopTable;
    uint32_t limitLen;
    uint32_t curLength;
    uint32_t topEventPos;
    uint32_t eventCnt;
    bEvEnbF evEnbStat;
    SEvAppStat appStat;

private:
    void freeSegments();
    void resetStream();
    bool appendSegment();
    bool walkUnitObjects(uint32_t start, uint32_t len, bool forget);
    bool readSerial(uint32_t payloadPos, uint32_t& serial) const;

    std::vector<std::unique_ptr<CMemSeg>> segs;
    uint32_t maxLength;
};
