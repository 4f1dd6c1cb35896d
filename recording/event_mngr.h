// A paper's event stream: the recorder's store.
//
// Every recorded edit of a paper becomes one binary packet appended to an
// in-memory stream kept in fixed-size segments (CMemSeg) that never move; a
// segment one write fills whole (a picture's rows) is kept packed. The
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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "brush/pen_util.h"
#include "document/layer_attr.h"
#include "raster/ring_buf.h"
#include "recording/app_stat.h"
#include "recording/event_enb_stat.h"
#include "recording/event_packet_size.h"
#include "recording/floor_filter_records.h"
#include "recording/mem_seg.h"
#include "recording/oly_header.h"
#include "recording/status_records.h"

class CColorSlotGroup;
class CPenRender;
class CPenRender5;
class CPenShapeObj;
class CToneMngr;
class CGradeMapObj;
namespace evStatusRead {
struct SEvStatusImage;
}
class TFlowImage;
class TPaper;
class CMapDD;
class TChannel;
class TMTC;
class TStream;

enum eEvStat : uint8_t {
    esNothing = 0,    // neither recording nor playing
    esRecording = 1,
    esPlaying = 2,
    esEnd = 3,        // finished by an end packet, stopped after a failure, or loaded and not playing
};

// What the manager reads of the paper that owns it. The paper implements it;
// the stroke manager is the one of the paper's paint level (a IStrokeMngr or a
// IStrokeMngr5), handed on untyped as the paper keeps it.
class IEventMngrOwner {
public:
    virtual ~IEventMngrOwner() = default;
    virtual void* getStrokeMngr() = 0;
    virtual IPenRender* getActivePenRender() = 0;
    virtual IPenRender5* getActivePenRender5() = 0;

    // What the status records read of the paper.
    virtual TColor32 getCanvasColor() const = 0;  // m_canvascolor
    virtual bool getVisCanvasCol() const = 0;     // bVisCanvasCol
    virtual bool getVisBGPat() const = 0;         // bVisBGPat
    virtual bool getEnbMask() const = 0;          // bEnbMask
    virtual void getGradationFX(TPoint& p0, TPoint& p1) const = 0;
    virtual void getGradType(evBrush::SGradAttr& attr) const = 0;
    virtual int32_t ActiveLayer() const = 0;
    virtual int32_t getActiveMaskIndex() const = 0;  // -1 when none
    virtual IPenShapeObj* GetActivePenShapeObj() = 0;
    virtual evBrush::ePaintLevel getActPaintLevel() const = 0;  // actPaintLevel
    virtual bool switchPaintLevel(evBrush::ePaintLevel level) = 0;

    // What the packet writers read of a layer (getLayerData): its attributes
    // and the size of its image; nullptr / false when there is no such layer.
    virtual const SLayerAttr* getLayerAttr(int32_t index) const = 0;
    virtual bool getLayerImageSize(int32_t index, sSize& size) const = 0;
};

// ---- playback results
enum eEvPlayStat : uint8_t {
    epsContinue = 0,  // a step was played, go on
    epsWait = 1,      // paused, nothing played
    epsEnd = 2,       // the end was reached
    epsError = 3,     // the stream cannot be played further
};

enum eEvStartStat : uint8_t {
    ersOK = 0,
    ersErrOther = 1,
    ersErrFile = 2,
    ersErrQuery = 3,
    ersErrVersion = 4,
    ersErrProtected = 5,
};

// Refresh requests raised by a step (a set of bits).
enum eEvPlayUpdt : uint8_t {
    updtRefresh = 1u << 0,
    updtPreview = 1u << 1,
    updtCaption = 1u << 2,
    updtLayerWin = 1u << 3,
    updtSelectWin = 1u << 4,
    updtPenMtdWin = 1u << 5,
    updtPenShpWin = 1u << 6,
    updtSize = 1u << 7,
};

// The start-result message of stat, from the string table.
void startStatMessage(eEvStartStat stat, std::string& text);

#pragma pack(push, 1)
struct SEvStrokeTarget {
    uint16_t layer;   // the stroke's drawing layer
    uint16_t select;  // the paper's active mask, 65535 for none
};
#pragma pack(pop)
static_assert(sizeof(SEvStrokeTarget) == 4);

// One piece of a packet written in parts.
struct SEvPart {
    const void* data;
    uint32_t len;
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
    bool startRecording(TStroke* strk, IToneMngr* tone, uint32_t bk, uint32_t fr);
    bool start(TStroke* strk, IToneMngr* tone, uint32_t bk, uint32_t fr);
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

    // Runs write; on failure the stream goes back to where it was, and an
    // exception also ends the recording with a warning.
    bool writeRollingBack(const std::function<bool()>& write);
    // data is the packet's head, extra the bulk that follows; both go through
    // writePacketParts, which refuses a packet its size rule does not give.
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
    // Drops the last unit; when its writing had cleared the undone units
    // (a command refused after an undo), they come back.
    bool dropLastUnit();
    // Drops the packets of the open unit (status records a refused command
    // wrote), bringing back the undone units their writing cleared.
    void abandonOpenUnit();
    // Writes the basic status records changed since the last command (and
    // the target record) into the last unit, so that a change of the view's
    // state, or the layer an undo made active, still reaches the stream when
    // no command follows. While units are undone their bytes are kept aside
    // and come back, the records taken out again, before the next undo or
    // redo (or when a command is refused).
    bool appendBasicStatus();

    // The end packet (group 2 code 255) closes the stream (esEnd);
    // removeEventFin takes it off again and recording goes on.
    bool pushEventFin();
    bool removeEventFin();

    // ---- command packets
    // Each writes the status records its packet depends on, then the packet,
    // and closes the event unit (unless said otherwise). Not recording: they
    // write nothing and answer false, but pushEventBegin and
    // pushEventCreatePaperEx, which answer true. A code outside a writer's
    // list, an index outside -1..65534 (-1 travels as 65535), a name longer
    // than its 16-bit byte count or a size that does not fit its field is
    // refused: false, and no command packet. A failed status write answers
    // false without a command packet; the status records already written stay
    // in the open unit, valid for the next command.

    // Paper and whole image (group 2).
    bool pushEventBegin();
    bool pushEventCreatePaperEx(int32_t pw, int32_t ph, int32_t lw, int32_t lh, int32_t dpi, bool ctp, bool ltp);
    bool pushEventPaperColor(uint32_t col);
    // place: the anchor (a pgType value).
    bool pushEventResize(int32_t w, int32_t h, uint8_t place, int32_t ver);
    bool pushEventResolutionOld(int32_t w, int32_t h, int32_t ver);
    bool pushEventResolutionHQ(int32_t w, int32_t h, int32_t ver);
    bool pushEventResolutionHQ2(int32_t w, int32_t h, int32_t ver);
    bool pushEventCropEx(int32_t idx, const sBox* bx, int32_t ver);
    bool pushEventGlobalCmd(uint8_t code);
    bool pushEventGlobalData2(uint8_t code, int32_t idx, uint16_t d0, uint32_t d1, uint32_t d2);
    bool pushEventGlobalVis(int32_t idx, int32_t dt, uint8_t code);

    // Layers (group 4).
    bool pushEventLayerCreate(int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trn, bool vis, bool prt);
    bool pushEventLayerCreateEx(int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint32_t trn, uint32_t col,
                                const std::u16string& str, bool vis, bool prt);
    // The attribute writers read the rest of the record from the layer.
    bool pushEventLayerMode(int32_t idx, TLayerMode lm);
    bool pushEventLayerTrans(int32_t idx, uint8_t trans);
    bool pushEventLayerVisible(int32_t idx, bool vis);
    bool pushEventLayerMaskProtected(int32_t idx, bool sw);
    bool pushEventLayerClipping(int32_t idx, bool clip);
    bool pushEventLayerDither(int32_t idx, bool enb, uint8_t diz, uint32_t val);
    bool pushEventLayerClippingGroupData(uint8_t code, int32_t idx, uint16_t d0, uint32_t d1, uint32_t d2);
    bool pushEventLayerCmd(int32_t idx0, int32_t idx1, uint8_t code);
    bool pushEventLayerCmdEx(int32_t idx0, int32_t idx1, uint32_t param0, uint32_t param1, uint8_t code);
    bool pushEventLayerMove(int32_t idx, int32_t dx, int32_t dy);
    bool pushEventLayerMoveEx(int32_t idx, int32_t f, int32_t dx, int32_t dy, int32_t ver);
    bool pushEventLayerSelectMove(int32_t idx, int32_t midx, const TPoint* ofs);
    bool pushEventLayerSelectMoveEx(int32_t idx, int32_t midx, int32_t t, const TPoint* ofs);
    // name: zero-terminated UTF-16; nullptr is the empty name.
    bool pushEventLayerName(int32_t idx, const char16_t* name);
    bool pushEventObjName(uint8_t grp, uint8_t code, int32_t idx, const char16_t* name);
    bool pushEventLayerFreeTransform(sFPos toplft, sFPos toprht, sFPos btmrht, sFPos btmlft, bool simple,
                                     uint8_t code);

    // Layer groups (group 5).
    bool pushEventGroupIn(int32_t idx, bool _in, int32_t cnt, const uint8_t* tbl0, const uint8_t* tbl1);
    bool pushEventGroupData2(uint8_t code, int32_t idx, uint16_t d0, uint32_t d1, uint32_t d2);
    bool pushEventGroupMovePos(uint8_t code, int32_t idx, int32_t midx, const TPoint* ofs, uint32_t d0,
                               uint32_t d1);

    // Fills (group 6); a missing point is stored as zeros.
    bool pushEventFillCmd(int32_t idx, uint32_t col, const sFPos* p0, const sFPos* p1, uint8_t code);
    bool pushEventFillPoly(int32_t idx, int32_t cnt, const sFPos* list);

    // Selections (group 10); mat is an eMaskAddType value.
    bool pushEventSelectDrawCmd(int32_t idx, int32_t midx, const sFPos* p0, const sFPos* p1, uint8_t mat,
                                uint8_t code);
    bool pushEventSelectPoly(int32_t idx, int32_t midx, int32_t cnt, const sFPos* list, uint8_t mat);
    bool pushEventSelectCmd(int32_t idx, int32_t midx, uint8_t code);
    // Code 22 (mask from a layer): the player reads the combination
    // (eMaskAddType) from d1, so the caller passes it there.
    bool pushEventSelectCmdData2(int32_t idx, int32_t midx, int32_t d0, int32_t d1, uint8_t code);
    bool pushEventSelectName(int32_t idx, const char16_t* name);
    bool pushEventSelectFreeTransform(sFPos toplft, sFPos toprht, sFPos btmrht, sFPos btmlft, bool simple,
                                      uint8_t code);

    // Images: group 12 (codes 0, 1, 3, 4, 5; basic status, closes) and the
    // floor textures, group 0 codes 128 and 129 (no status, unit open). lyr
    // and nam may be nullptr.
    bool pushEventImage(int32_t idx, const TMTC* tc, const SOlyHeader* lyr, const char16_t* nam, uint8_t code);
    bool pushEventImagePacket(int32_t idx, const TMTC* tc, const SOlyHeader* lyr, const char16_t* nam, uint8_t grp,
                              uint8_t code);

    // Alpha channels (group 13): the nonzero bounding box of ch, packed. An
    // empty channel writes nothing and answers false. op0 the sampling
    // target, op1 the tolerance, op2 the anti-aliasing switch; mt an
    // eMaskAddType value.
    bool pushEventAlpha(int32_t idx, int32_t midx, const TChannel* ch, const TPoint* seedpos, uint8_t mt,
                        uint8_t op0, uint16_t op1, uint8_t op2, uint8_t code);
    bool pushEventAlphaEx(int32_t idx, int32_t midx, const TChannel* ch, const TPoint* seedpos, const TPoint* ofspos,
                          const sSize* sz, uint8_t mt, uint8_t op0, uint16_t op1, uint8_t op2, uint8_t code);
    bool pushEventAlphaFont(int32_t idx, int32_t midx, const TChannel* ch, const TPoint* seedpos, uint8_t mt,
                            const char16_t* text, const SLogFontW* lf, uint16_t spac, uint16_t lead, uint8_t code);
    bool pushEventAlphaColorRange(int32_t idx, int32_t midx, const SColorMask* cm, const SPicCol* col,
                                  const TChannel* ch, uint8_t mt);

    // Filters (groups 32 to 35 and 38).
    bool pushEventFilter0(int32_t idx, int32_t midx, uint8_t code);
    bool pushEventFilter2(int32_t idx, int32_t midx, uint8_t code, LDATA d0, LDATA d1);
    bool pushEventFilter4(int32_t idx, int32_t midx, uint8_t code, LDATA d0, LDATA d1, LDATA d2, LDATA d3);
    bool pushEventFilter6(int32_t idx, int32_t midx, uint8_t code, LDATA d0, LDATA d1, LDATA d2, LDATA d3,
                          LDATA d4, LDATA d5);
    // fc->allLen bytes of data follow the head; they must equal count x
    // eachLen (a wrapped 16-bit length is refused).
    bool pushEventFilterComplex(uint8_t code, const SEvFilterComplex* fc, const uint8_t* data);
    bool pushEventFilterFloor(int32_t idx, int32_t midx, const SFltFloor* param);

    // Strokes: begin, points buffered sixteen at a time, end; all in one unit.
    // The begin's group follows the paper's paint level (none for the first
    // generation) and the stroke's figure switch; a begin while a stroke is
    // still under way ends that stroke first.
    bool pushEventStrokeBegin(float x, float y, float p);
    bool pushEventStrokeAdd(float x, float y, float p);
    // No stroke under way, or nothing buffered: false, nothing written (the
    // player refuses an end packet without points).
    bool pushEventStrokeEnd();
    bool isStroking() const { return evEnbStat.has(enbStroking); }
    bool addStrokePoint(bool final, float x, float y, float p);

    static constexpr int32_t kStrokeBufLen = 16;
    SEvStrokeTarget strokeTarget{};
    int32_t strokeCnt = 0;
    int32_t strokeTotalCnt = 0;
    int32_t strokePacketCnt = 0;
    SStrokeData strokeBuf[kStrokeBufLen]{};

    // ---- saving
    // Writes len stream bytes from ofs, one segment piece at a time; stops at
    // the first short write; answers the count written.
    uint32_t saveData(TStream& fio, int32_t ofs, int32_t len) const;
    uint32_t saveDataAll(TStream& fio) const;

    // ---- status records
    // The sets read the paper (ownerPaper), the stroke (ownerStroke), the
    // renderers, the tone set and the gradient set (ownerGradMngr) through the
    // interfaces of recording/brush_services.h; a missing source, a value that
    // does not fit its field or a failed packet write fails the set, and the
    // caller then writes no command packet. Tone and nib images go into the
    // stream once and are named by serial afterwards (mapToneObj,
    // mapPenShapeObj); undoing the unit that stored one forgets it.
    //
    // Builds the record afresh into the given buffer: 0 built (write when it
    // differs from the cache), 1 built (write in any case), 2 cannot build.
    using TStatusBuilder = std::function<int(void* rec)>;
    // 0 unchanged, 1 written (or only cached while not recording), 2 failure.
    int writeStatusIfChanged(uint8_t code, void* cache, uint32_t len, const TStatusBuilder& builder);
    bool writeControlStatus();
    // Control status, then codes 2, 3, 4, 5, 8, the tone record and the
    // gradient group. The target record (8) is written every time.
    bool writeBasicStatus();
    // Basic status, 13, 16, 17, 18, then the engine-4 and engine-5 sets.
    bool writeAllStatus();
    // What a stroke's begin needs at the paper's paint level: zB2 basic status
    // and 13, 16, 17, 18; zB4 basic status, 17 and the engine-4 set; zB5 basic
    // status, 17 and the engine-5 set.
    bool writeStrokeStatus(evBrush::ePaintLevel level);
    // Engine sets: 48, 50, 52, 53, nib, 56, 57, 58, 60 and 64, 65, 66, 67, nib,
    // 68, 69, 70, 71.
    bool writePen4Status();
    bool writePen5Status();
    // The font records, written on every call.
    bool writeFontAttr(const SLogFontW* lf, uint16_t spac, uint16_t lead);
    bool writeFontText(const char16_t* text);
    // The gradient group (code 40): 0 nothing to write, 1 written, 2 failure.
    int writeGradGroup(bool force);
    // The tone record (36 or 37) and the nib record of one engine (44 or 45,
    // 74 or 75): 0, 1 or 2 as writeStatusIfChanged.
    int writeToneStatus();
    int writePenShapeStatus(bool engine5);
    // The colour-range selection's parameters (code 136), no cache: the
    // header with cnt = count, then the count colour entries.
    bool writeColorRange(const SColorMask& cm, const SPicCol* cols, uint32_t count);
    // Information records (group 1) in the open unit.
    bool writeInfo(uint8_t code, const void* data, uint32_t len);
    bool writeInfoSysTime();
    bool writeInfoAll();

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
    IPenRender* ownerPenRender;
    IPenRender5* ownerPenRender5;
    void* ownerStrokeMngr;
    IToneMngr* ownerToneMngr;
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
    // The undone units a new unit writes over, kept until that unit is
    // accepted (the next unit begins), so that a refused command can give
    // them back: the unit table as it was and the old bytes from start on,
    // as far as the new unit has written over them. joined: status records
    // appended to the last unit lie over them, up to joinedEnd (the end of
    // the stream while no later unit has begun).
    // Where the packets of the open unit begin, while it holds any.
    bool openWritten = false;
    uint32_t openFrom = 0;
    struct SRedoKeep {
        bool held = false;
        uint32_t start = 0, end = 0;
        uint32_t eventCnt = 0;
        std::vector<uint8_t> table;
        int32_t backCnt = 0, foreCnt = 0;
        std::ptrdiff_t top = 0;
        std::vector<uint8_t> bytes;
        bool joined = false;
        uint32_t joinedEnd = 0;
    } redoKeep;
    SEvAppStat appStat;
    IGradMngr* ownerGradMngr = nullptr;  // the main window's gradient set

    // The last written copy of each status record.
    SEvPaperColor paperColor{};
    SEvBgColor bgColor{};
    SEvGradPos gradPos{};
    SEvGradType gradType{};
    SEvTrgtObj trgtObj{};
    SEvFlags evFlags{};
    SEvPenFlags penFlags{};
    SEvPenAttr penAttr{};
    SEvPenSize penSize{};
    SEvPenEffect penEffect{};
    SEvFontAttrA fontAttrA{};
    std::u16string fontText;  // with its terminating zero
    SEvFontAttr fontAttr{};
    SEvToneID toneCache{};
    SEvPen4Map pen4Map{};
    SEvPen4Color pen4Color{};
    SEvPen4Param pen4Param{};
    SEvPen4Attr pen4Attr{};
    SEvPen4ShapeID pen4ShapeID{};
    SEvPen4RenderMode pen4RenderMode{};
    SEvPen4RenderParam pen4RenderParam{};
    SEvPen4RenderOpt pen4RenderOpt{};
    SEvPen4StrokeParam pen4StrokeParam{};
    SEvPen5Map pen5Map{};
    SEvPen5Color pen5Color{};
    SEvPen5Param pen5Param{};
    SEvPen5Attr pen5Attr{};
    SEvPen5ShapeID pen5ShapeID{};
    SEvPen5RenderMode pen5RenderMode{};
    SEvPen5RenderParam pen5RenderParam{};
    SEvPen5RenderOpt pen5RenderOpt{};
    SEvPen5StrokeParam pen5StrokeParam{};

    // ==== playback (recording/event_player.cpp, recording/packet_players*.cpp) ====
    // The player replays a loaded stream onto the owning paper (a TPaper)
    // through its event methods with undo off, one event unit per step. The
    // stream is hostile: every packet is checked before it is applied, and
    // the first failure latches epsError (no later step decodes from the
    // middle of a packet). Made objects live from startPlaying to
    // startRecordingContinue.

    // Raw loading for the event file reader. restart empties the stream (a
    // first segment stays); loadData reads len bytes from fio a segment at a
    // time (memory grows with what arrives, never by the stated length) and
    // answers the count loaded; on a full load the play position is set up
    // with cnt units.
    bool restart();
    uint32_t loadData(TStream& fio, int32_t len, int32_t cnt);
    void setupPlayPos(uint32_t len, uint32_t cnt);
    // Drops the segments behind curLength; true when some were dropped.
    bool shrinkBuffer();

    // The event file loader startPlaying calls: 0 loaded, 12 a newer
    // version, anything else a failed read. The event file reader installs
    // it; without one startPlaying answers ersErrFile.
    using TPlayFileLoader = std::function<int(CEventMngr& m, const std::string& path)>;
    static void setPlayFileLoader(TPlayFileLoader fn);
    eEvStartStat startPlaying(const std::string& path);
    // startPlaying on the stream already loaded (steps after the file read).
    eEvStartStat startPlayingLoaded();
    eEvPlayStat playEventSingle();
    eEvPlayStat playStrokeToEnd();
    bool isPlaying() const { return curStatus == esPlaying; }
    bool isPlayPaused() const { return isPlaying() && evEnbStat.has(enbPlayPause); }
    void setPlayPause(bool sw) { sw ? evEnbStat.include(enbPlayPause) : evEnbStat.exclude(enbPlayPause); }
    bool isPlayWait() const { return evEnbStat.has(enbPlayWait); }
    void setPlayWait(bool sw) { sw ? evEnbStat.include(enbPlayWait) : evEnbStat.exclude(enbPlayWait); }
    // Played units against the file's unit count, 0..100 (0 for a count of 0).
    float getPlayProgress() const;
    int32_t getPlayFileVersion(std::string& ext) const;
    // query true on entry: answers in query whether the stream is guarded;
    // false on entry: sets (sw) or clears the guard of every flags record.
    bool setEventProtect(bool sw, bool& query);
    bool startRecordingContinue(bool load);
    bool isStrokeChanged() const;
    bool setStrokeChanged(bool sw);
    int32_t getRecorderVersion() const;
    // The batch render (not the viewer) refuses a guarded stream.
    bool playRenderMode = false;
    // Nothing shows the replay step by step (a batch render or a replay
    // played to its end at once): the paper holds its view work back until
    // the replay ends, fails or goes on recording.
    bool playAtOnce = false;

    // What the status records need during playback.
    IPenShapeObj* getPlayPenShapeObj();
    CColorSlotGroup* getPlayGradGroup();
    TStroke* getPlayStroke() const { return playStroke.get(); }
    // The playback brush of the paper's paint level (4 or 5): its render
    // attributes and stroke parameters, also handed with its density map,
    // nib and switches to the tool palette (SetPlayPenMtd); false at the
    // other levels.
    bool GetPaintParam(evBrush::SPenRenderAttr& attr, evBrush::SStrokeParam& param);
    IPenRender* getPlayPenRender() const;
    IPenRender5* getPlayPenRender5() const;
    // The playback tone set (status codes 36 and 37 fill it and choose its
    // current tone); the paper screens replayed strokes through it.
    CToneMngr* getPlayToneMngr() const { return playToneMngr.get(); }

    // One packet at the play position (the group players follow).
    bool playPacket(SEventHdr& hdr);

    // ---- playback fields
    uint32_t playLastTime = 0;
    uint32_t playTopPos = 0;
    uint32_t playEventTop = 0;
    uint32_t playEventCnt = 0;
    uint32_t playStrokeCnt = 0;
    SStrokeData strokeList[kStrokeBufLen]{};
    uint32_t playStrokeListCnt = 0;  // points in strokeList
    uint8_t playUpdt = 0;            // eEvPlayUpdt bits
    SEventHdr playEventHdr{};
    std::unique_ptr<TStroke> playStroke;
    std::unique_ptr<CPenShapeObj> playPenShapeObj;
    std::unique_ptr<CPenShapeObj> playPenShapeImg;
    std::vector<std::unique_ptr<TChannel>> playPenShapeList;
    std::unique_ptr<CPenRender> playPenRender;
    std::unique_ptr<CPenRender5> playPenRender5;
    struct SPlayObjFree {
        void operator()(CToneMngr* t) const;
        void operator()(CGradeMapObj* m) const;
    };
    std::unique_ptr<CToneMngr, SPlayObjFree> playToneMngr;
    // What the palette is shown of engine 5's density map: a map object of
    // the palette's kind of its own, so the engine-4 renderer keeps its map.
    std::unique_ptr<CGradeMapObj, SPlayObjFree> playGradeMapView;
    std::unique_ptr<TMTC> playTC0, playTC1;
    std::vector<uint8_t> playColorRange;
    SEvInfoSysTime infoSysTime{};
    bool playErrorLatched = false;
    // The playback stroke's colours and opacity while an engine-4 or -5
    // stroke paints with the ones its pen records carry.
    struct SPlayStrokeStash {
        bool held = false;
        float opaque = 1.0f;
        uint32_t drawColor = 0, bgCol = 0;
    } playStash;

private:
    struct SPlayTarget;
    TPaper* playPaper() const;
    TFlowImage* playFlow() const;
    bool createPlayObjects();
    void freePlayObjects();
    void clearPlayObjectMaps();
    bool scanEventStream(bool sw, bool& query, uint16_t mask);
    bool playStatusRun(SEventHdr& hdr);
    eEvPlayStat playActionPacket(SEventHdr& hdr);
    bool closePlayUnit();
    // Ends the paper's held view, showing what it held.
    void releasePlayView();
    eEvPlayStat playStrokeStep();
    bool beginPlayStroke(uint8_t code, int32_t version);
    bool beginShapeStroke(uint8_t group);
    bool playPointPacket(uint32_t count, bool final);
    uint32_t playStrokePoints(uint32_t first, uint32_t n);
    bool endPlayStroke();
    // Payload reading at the play position: false on a short stream.
    bool readPlay(void* dst, uint32_t len);
    bool playStatusPacket(SEventHdr hdr);
    // The image nib one engine's id record names; false when it names none.
    bool takePlayNibImage(bool engine5);
    // A stored tone (code 36) added to the playback tone set as its current
    // tone; false when its serial is known already or it cannot be built.
    bool takePlayToneImage(const evStatusRead::SEvStatusImage& img);
    // The group players take the packet's whole payload, checked to lie in
    // the stream by the payload-size rule.
    bool playPaperPacket(uint8_t code, const uint8_t* p, uint32_t n);
    bool playLayerPacket(uint8_t code, const uint8_t* p, uint32_t n);
    bool playLayerAttr(uint8_t code, const uint8_t* p, uint32_t n);
    bool playSelectPacket(uint8_t code, const uint8_t* p, uint32_t n);
    bool playImagePacket(uint8_t code, const uint8_t* p, uint32_t n);
    bool playFilterPacket(uint8_t group, uint8_t code, const uint8_t* p, uint32_t n);
    bool playLinkPacket(uint8_t code, const uint8_t* p, uint32_t n);
    bool playFillPacket(uint8_t code, const uint8_t* p, uint32_t n);
    bool playAlphaPacket(uint8_t code, const uint8_t* p, uint32_t n);
    bool playFreeTransform(uint8_t code, const uint8_t* p, uint32_t n);

private:
    void freeSegments();
    // After an exception inside a packet write: the packet rolled back
    // (curLength := back), a warning, and recording stops (esEnd).
    void stopAfterException(uint32_t back);
    void resetStream();
    bool appendSegment();
    // Packs the segments lying whole in stream bytes [from, to).
    void packFilled(uint64_t from, uint64_t to);
    // The undone units before a write clears them (see redoKeep); the old
    // bytes of [pos, pos + len) kept before they are written over.
    void keepRedoBeforeWrite();
    void keepBytesBefore(uint32_t pos, uint32_t len);
    bool restoreRedoKeep();
    // Status records appended over undone units still lie at the stream's end.
    bool joinedOverUndone() const;
    // Takes them out again and brings the undone units back.
    void unjoinAppended();
    bool walkUnitObjects(uint32_t start, uint32_t len, bool forget);
    bool readSerial(uint32_t payloadPos, uint32_t& serial) const;
    // A status step of the basic and engine sets: false for a failure.
    template <class Rec, class Fn>
    bool statusStep(uint8_t code, Rec& cache, Fn&& build, bool always = false);
    // An object whose image goes into the stream once: its ID record (idCode,
    // written if changed) once map knows its serial, else its image record
    // (imageCode, Head, pixels) with cache and bit set after it. 0, 1 or 2 as
    // writeStatusIfChanged.
    template <class Head, class Id, class MakeHead, class MakeId>
    int writeImageOnce(uint8_t idCode, uint8_t imageCode, uint32_t sizeOfs, Id& cache, eEvEnbF bit, CMapDD& map,
                       uint32_t serial, const TChannel* pixels, MakeHead&& makeHead, MakeId&& makeId);
    // An image packet: head (headLen bytes, its three 32-bit sizes at
    // sizeOfs filled here), then the packed pixels of ch; maps the serial to
    // the packet's position. 1 written, 2 failure.
    int writeImagePacket(uint8_t code, void* head, uint32_t headLen, uint32_t sizeOfs, const TChannel* ch,
                         uint32_t serial, CMapDD& map);
    bool readStrokeParam(evBrush::ePaintLevel level, evBrush::SStrokeParam& p);
    // One engine's set; Render is IPenRender or IPenRender5, StrokeRec the
    // engine's stroke parameter record.
    template <class Render, class StrokeRec>
    bool writePenSet(const Render& r, bool engine5, SEvPen4Map& map, SEvPen4Color& color, SEvPen4Param& param,
                     SEvPen4Attr& attr, SEvPen4RenderMode& mode, SEvPen4RenderParam& rparam, SEvPen4RenderOpt& opt,
                     StrokeRec& stroke);

    // A command packet in parts: refused unless its size is exactly the one
    // the payload-size rule gives for (group, code); writes nothing while not
    // recording. closeUnit: the unit is closed after it.
    bool writePacketParts(uint8_t group, uint8_t code, const SEvPart* parts, size_t count, bool closeUnit);
    bool writeCommand(uint8_t group, uint8_t code, const void* head, uint32_t headLen,
                      std::initializer_list<SEvPart> more = {}, bool closeUnit = true);
    bool writeLayerAttr(uint8_t code, int32_t idx, const std::function<void(SLayerAttr&)>& change, bool full);
    bool writeFreeTransform(uint8_t grp, uint8_t code, sFPos toplft, sFPos toprht, sFPos btmrht, sFPos btmlft,
                            bool simple);
    // Packs n bytes into packBuf; false when they cannot be packed.
    bool packToWork(const void* src, size_t n, uint32_t& packed, uint32_t& stored);
    // The alpha packet once its status records are written by `status`.
    bool writeAlphaPacket(bool ex, int32_t idx, int32_t midx, const TChannel* ch, const TPoint* seedpos,
                          const TPoint* ofspos, const sSize* sz, uint8_t mt, uint8_t op0, uint16_t op1, uint8_t op2,
                          uint8_t code, const std::function<bool()>& status);

    std::vector<std::unique_ptr<CMemSeg>> segs;
    uint32_t maxLength;
    // The packer's work buffer (std::malloc), grown when needed.
    void* packBuf = nullptr;
    size_t packBufSize = 0;
};
