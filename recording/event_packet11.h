// TEventPacket: one version-1.1 event stream in memory (the whole of a .qze
// file, or the event section of a .qzb image): 16-bit opcodes, each followed
// by a payload of fixed or counted length, ended by opcode 65535.
//
// Rules of use:
// - A stream from outside is taken only through LoadFromMemory or
//   LoadFromFile, which check every opcode and payload length first; a
//   refused stream leaves the object as it was.
// - The Pop readers do not check what remains: the decoder asks
//   ev11::instructionLength (or ReadRemain for a stroke point) before each
//   instruction. A read past the written end answers 0 (TMyMemory), never
//   foreign memory.
// - The guard markers are 768 .. 783; a guarded stream holds each of the 16
//   once. Nothing is appended to such a stream but its end marker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/geometry.h"
#include "raster/my_memory.h"

class TStroke;

namespace ev11 {

constexpr uint16_t kOpEnd = 65535;
constexpr uint16_t kMarkerFirst = 768;
constexpr uint16_t kMarkerLast = 783;
constexpr int32_t kMarkerCount = 16;
constexpr int32_t kPenBlockBytes = 17;
constexpr int32_t kPointBytes = 6;

inline bool isMarker(uint16_t op) { return op >= kMarkerFirst && op <= kMarkerLast; }
inline bool isStroke(uint16_t op) { return op <= 4; }

// How an opcode's payload is counted.
enum class ePayload : uint8_t { fixed, stroke, polyCut, polyFill };

struct SOpcode {
    uint16_t op;
    ePayload kind;
    int32_t fixedBytes;  // the whole payload (fixed), or the bytes before the count
    bool critical;       // counted in TEventChecker::m_criticalEvent
};

// The opcode table; nullptr for an opcode that is not in it (guard markers
// are not: they carry no payload and stand before an opcode).
const SOpcode* findOpcode(uint16_t op);

// The bytes of the instruction at p (opcode and payload) with `remain` bytes
// present: 0 when the opcode is unknown, or when fewer bytes are present than
// the opcode, its count or its payload need (`need` then says how many are
// needed as far as can be told, so a caller can wait for more).
int64_t instructionLength(const uint8_t* p, int64_t remain, int64_t* need = nullptr);

}  // namespace ev11

#pragma pack(push, 1)
struct TEventChecker {
    int32_t m_maxX = 0;
    int32_t m_maxY = 0;
    int32_t m_criticalEvent = 0;
};
#pragma pack(pop)
static_assert(sizeof(TEventChecker) == 12);

class TEventPacket {
public:
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A fuzzer makes a packet for every input: a small first block spares it
    // mapping and unmapping a quarter megabyte each time.
    static constexpr int32_t kGrowth = 0x4000;
#else
    static constexpr int32_t kGrowth = 256000;
#endif
    // A guarded save needs this many events.
    static constexpr int32_t kLockMinEvents = 48;

    TEventPacket();
    TEventPacket(const TEventPacket&) = delete;
    TEventPacket& operator=(const TEventPacket&) = delete;

    TMyMemory& Event() { return m_event; }
    bool IfStroking() const { return m_ifStroking; }
    int32_t StrokeCount() const { return m_strokeCount; }
    int32_t EventNum() const { return m_eventNum; }

    // Validates memory from its read position; on success copies its whole
    // buffer (from the start) into the stream and rewinds it.
    bool LoadFromMemory(TMyMemory& memory, TEventChecker& check, bool& protect);
    bool LoadFromFile(const std::string& filename, TEventChecker& check, bool& protect);
    // Writes the stream up to its end marker, with ifLock the 16 guard
    // markers spread over it. The file is written beside the target and
    // renamed over it when complete: a failed save leaves the old file.
    bool SaveToFile(const std::string& filename, bool ifLock);
    // The same into memory (the save's bytes); false as SaveToFile.
    bool saveToBytes(std::vector<uint8_t>& out, bool ifLock, uint32_t shuffleSeed);

    void EventClear();
    void EventReset();
    int32_t EventSize() const { return 0; }
    void PushEventFin();
    void AddModeProcedure();

    uint16_t PopInstruction();
    float Progress() const { return m_event.Progress(); }

    // ---- readers (the payload at the read position, by the opcode table) ----
    void PopEventStrokeBegin(TStroke* stroke, float& x, float& y, float& p);
    bool PopEventStroke(float& x, float& y, float& p);
    void PopEventLayerLine(TStroke* stroke, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);
    void PopEventLayerAdd(int& lm);
    void PopEventLayerDelete(uint8_t& layer) { layer = m_event.ReadBYTE(); }
    void PopEventLayerCopy(uint8_t& layer) { layer = m_event.ReadBYTE(); }
    void PopEventLayerInsert(uint8_t& src, uint8_t& dst);
    void PopEventLayerCombLower(uint8_t& layer) { layer = m_event.ReadBYTE(); }
    void PopEventLayerUndo(uint8_t& layer) { layer = m_event.ReadBYTE(); }
    void PopEventLayerActive(uint8_t& layer) { layer = m_event.ReadBYTE(); }
    void PopEventLayerVisible(uint8_t& layer, bool& visible);
    void PopEventLayerTrans(uint8_t& layer, uint8_t& trans);
    void PopEventLayerMode(uint8_t& layer, uint8_t& mode);
    void PopEventLayerVisibleFlip(uint8_t& layer) { layer = m_event.ReadBYTE(); }
    void PopEventLayerUpsideDown(uint8_t& layer) { layer = m_event.ReadBYTE(); }
    void PopEventLayerMirror(uint8_t& layer) { layer = m_event.ReadBYTE(); }
    void PopEventLayer180(uint8_t& layer) { layer = m_event.ReadBYTE(); }
    void PopEventLayerNegaposi(uint8_t& layer) { layer = m_event.ReadBYTE(); }
    void PopEventLayerClear(uint8_t& layer) { layer = m_event.ReadBYTE(); }
    void PopEventLayerFill(uint8_t& layer, uint32_t& color);
    void PopEventLayerMove(uint8_t& layer, int32_t& x, int32_t& y);
    void PopEventLayerRectCut(uint8_t& layer, int32_t& x, int32_t& y, int32_t& w, int32_t& h);
    void PopEventLayerClearPart(uint8_t& layer, int32_t& x, int32_t& y, int32_t& w, int32_t& h)
    {
        PopEventLayerRectCut(layer, x, y, w, h);
    }
    void PopEventLayerRectFill(uint8_t& layer, int32_t& x, int32_t& y, int32_t& w, int32_t& h, uint32_t& color);
    // The points replace the caller's list (a count read as unsigned, up to 65535).
    void PopEventLayerPolyCut(uint8_t& layer, std::vector<TPoint>& points);
    void PopEventLayerPolyFill(uint8_t& layer, uint32_t& color, std::vector<TPoint>& points);
    void PopEventEditCreate(int32_t& w, int32_t& h);
    void PopEventEditCreate2(int32_t& w, int32_t& h) { PopEventEditCreate(w, h); }
    void PopEventEditPC(uint32_t& color) { color = readRGB(); }
    void PopEventEditResize(int32_t& w, int32_t& h, int32_t& anchor);
    void PopEventEditReso(int32_t& w, int32_t& h) { PopEventEditCreate(w, h); }
    void PopEventEditUndoDisposeIndex(uint8_t& layer) { layer = m_event.ReadBYTE(); }

    TMyMemory m_event;
    bool m_ifStroking = false;
    int32_t m_strokeCount = 0;
    int32_t m_eventNum = 0;

private:
    uint32_t readRGB();
    void readPenBlock(TStroke* stroke);
    void readPoint(float& x, float& y, float& p);
    void readPoints(std::vector<TPoint>& points);
};
