// The status record writers of CEventMngr: each record is built afresh from
// the paper, the stroke and the engine and written only when it differs from
// the copy the stream last received.
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "brush/color_slot_group.h"
#include "raster/channel.h"
#include "recording/event_mngr.h"
#include "recording/imaging/block_pack.h"
#include "recording/imaging/map_dd.h"

using namespace evStatus;
using evBrush::ePaintLevel;

namespace {

// This is the first size of the pack buffer. The buffer is allocated on the first image packet and
// grown by realloc when a stored image needs more.
constexpr size_t kPackWorkSize = 65536;

// The codes of one engine's set.
struct SPenSetCodes {
    // Holds one code per record of an engine's parameter set, so writePenSet writes either
    // engine's records through the same steps.
    uint8_t map, color, param, attr, renderMode, renderParam, renderOpt, strokeParam;
};
constexpr SPenSetCodes kPen4Codes{scPen4Map,        scPen4Color,       scPen4Param,     scPen4Attr,
                                  scPen4RenderMode, scPen4RenderParam, scPen4RenderOpt, scPen4StrokeParam};
constexpr SPenSetCodes kPen5Codes{scPen5Map,        scPen5Color,       scPen5Param,     scPen5Attr,
                                  scPen5RenderMode, scPen5RenderParam, scPen5RenderOpt, scPen5StrokeParam};

// A nib that the parameter records do not describe fully: an enabled image
// nib holding pixels.
bool isImageNib(const IPenShapeObj* nib)
{
    // For a nib failing any of these tests, writePenShapeStatus writes no image and leaves it to
    // the parameter records.
    return nib && nib->isEnable() && nib->getShapeType() == evBrush::pstImage && nib->hasImage() &&
           channelHasPixels(nib->getShapeCH());
}

}  // namespace

template <class Rec, class Fn>
bool CEventMngr::statusStep(uint8_t code, Rec& cache, Fn&& build, bool always)
{
    // Runs build into a zeroed record and copies it out. The callback answers 2 when the builder
    // refuses, 1 when always asks for the record to go out even if unchanged, and 0 otherwise.
    // statusStep answers false only for 2.
    return writeStatusIfChanged(code, &cache, sizeof(Rec), [&](void* out) {
               Rec r{};
               if (!build(r)) return 2;
               std::memcpy(out, &r, sizeof r);
               return always ? 1 : 0;
           }) != 2;
}

template <class Head, class Id, class MakeHead, class MakeId>
int CEventMngr::writeImageOnce(uint8_t idCode, uint8_t imageCode, uint32_t sizeOfs, Id& cache, eEvEnbF bit,
                               CMapDD& map, uint32_t serial, const TChannel* pixels, MakeHead&& makeHead,
                               MakeId&& makeId)
{
    uint32_t at = 0;
    // An image already in the stream is referred to by its ID record alone, which is compared
    // against cache like any other status record.
    if (map.lookup(serial, at)) {
        return writeStatusIfChanged(idCode, &cache, sizeof cache, [&](void* out) {
            Id r;
            if (!makeId(r)) return 2;
            std::memcpy(out, &r, sizeof r);
            return 0;
        });
    }
    Head head;
    Id id;
    // Both records are built before anything is written, so a refused value leaves the stream, the
    // map and the cache untouched.
    if (!makeHead(head) || !makeId(id)) return 2;
    // The enable bit is cleared first and set again only after the image packet and its map entry
    // succeed, so a failure leaves the cache marked invalid.
    evEnbStat.exclude(bit);
    if (writeImagePacket(imageCode, &head, sizeof head, sizeOfs, pixels, serial, map) != 1) return 2;
    // The cache takes the ID record without writing it, since the image packet already carries the
    // serial.
    cache = id;
    evEnbStat.include(bit);
    return 1;
}

bool CEventMngr::writeBasicStatus()
{
    // Not recording counts as success with nothing written.
    if (!isRecording()) return true;
    if (!writeControlStatus()) return false;
    IEventMngrOwner* p = ownerPaper;
    TStroke* s = ownerStroke;
    if (!p || !s) return false;
    // The steps run in this order and && stops at the first failure. The flags step comes before
    // writeToneStatus and writeGradGroup because both read the evFlags cache and its enable bit.
    return statusStep(scPaperColor, paperColor,
                      [&](SEvPaperColor& r) {
                          makePaperColor(r, p->getCanvasColor());
                          return true;
                      }) &&
           statusStep(scBgColor, bgColor,
                      [&](SEvBgColor& r) {
                          makeBgColor(r, sBGRA{.all = s->m_bgCol}, p->getVisCanvasCol(), p->getVisBGPat());
                          return true;
                      }) &&
           statusStep(scGradPos, gradPos,
                      [&](SEvGradPos& r) {
                          TPoint p0{}, p1{};
                          p->getGradationFX(p0, p1);
                          makeGradPos(r, p0, p1);
                          return true;
                      }) &&
           statusStep(scGradType, gradType,
                      [&](SEvGradType& r) {
                          evBrush::SGradAttr attr{};
                          p->getGradType(attr);
                          // Here the gradation type record carries 0 where writeGradGroup passes
                          // its slot image length.
                          evnt::makeGradTypeRecord(r, attr, 0);
                          return true;
                      }) &&
           // The target travels with every basic set: the player takes it as
           // the layer and mask the following command works on.
           statusStep(
               scTrgtObj, trgtObj,
               [&](SEvTrgtObj& r) { return makeTrgtObj(r, p->ActiveLayer(), p->getActiveMaskIndex()); }, true) &&
           statusStep(scEvFlags, evFlags,
                      [&](SEvFlags& r) {
                          makeEvFlags(r, p->getEnbMask(), s->m_bUseTone, s->m_bUseGradation);
                          return true;
                      }) &&
           writeToneStatus() != 2 && writeGradGroup(false) != 2;
}

bool CEventMngr::writeAllStatus()
{
    if (!isRecording()) return true;
    // Level zB2 takes the default branch of writeStrokeStatus, writing the basic set and the
    // classic stroke records; the sets of both engines follow.
    return writeStrokeStatus(evBrush::PAINT_LEVEL_zB2) && writePen4Status() && writePen5Status();
}

bool CEventMngr::writeStrokeStatus(ePaintLevel level)
{
    if (!isRecording()) return true;
    // The basic set comes first, so every stroke write also brings the paper-level records up to
    // date.
    if (!writeBasicStatus()) return false;
    TStroke* s = ownerStroke;
    if (!s) return false;
    auto penSizeStep = [&] {
        return statusStep(scPenSize, penSize, [&](SEvPenSize& r) {
            makePenSize(r, *s);
            return true;
        });
    };
    // The engine levels write the pen size and then their own parameter set. Any other level
    // writes the classic flags, attribute, size and effect records.
    switch (level) {
    case evBrush::PAINT_LEVEL_zB4: return penSizeStep() && writePen4Status();
    case evBrush::PAINT_LEVEL_zB5: return penSizeStep() && writePen5Status();
    default:
        return statusStep(scPenFlags, penFlags,
                          [&](SEvPenFlags& r) {
                              makePenFlags(r, *s);
                              return true;
                          }) &&
               statusStep(scPenAttr, penAttr,
                          [&](SEvPenAttr& r) {
                              makePenAttr(r, *s);
                              return true;
                          }) &&
               penSizeStep() && statusStep(scPenEffect, penEffect, [&](SEvPenEffect& r) {
                   makePenEffect(r, *s);
                   return true;
               });
    }
}

bool CEventMngr::readStrokeParam(ePaintLevel level, evBrush::SStrokeParam& p)
{
    // The paper hands out the stroke manager of its current level only.
    IEventMngrOwner* o = ownerPaper;
    // The level is switched only when it differs and is restored afterwards. A failed switch
    // answers false before any stroke manager is read.
    ePaintLevel old = o->getActPaintLevel();
    bool sw = old != level;
    if (sw && !o->switchPaintLevel(level)) return false;
    void* sm = o->getStrokeMngr();
    if (sm) {
        // Level zB4 reads its manager as IStrokeMngr; any other level reads it as IStrokeMngr5.
        if (level == evBrush::PAINT_LEVEL_zB4)
            static_cast<IStrokeMngr*>(sm)->getParam(p);
        else
            static_cast<IStrokeMngr5*>(sm)->getParam(p);
    }
    if (sw) o->switchPaintLevel(old);
    // Answers false when the paper hands out no stroke manager; p is then left as it came.
    return sm != nullptr;
}

// The two engine sets differ only in their renderer, their codes and caches,
// and the stroke parameter record's layout.
template <class Render, class StrokeRec>
bool CEventMngr::writePenSet(const Render& r, bool engine5, SEvPen4Map& map, SEvPen4Color& color, SEvPen4Param& param,
                             SEvPen4Attr& attr, SEvPen4RenderMode& mode, SEvPen4RenderParam& rparam,
                             SEvPen4RenderOpt& opt, StrokeRec& stroke)
{
    const SPenSetCodes& code = engine5 ? kPen5Codes : kPen4Codes;
    TStroke* s = ownerStroke;
    IPenShapeObj* nib = ownerPaper->GetActivePenShapeObj();
    // With no active nib, shape type 0 goes into the parameter record.
    uint8_t shapeType = nib ? uint8_t(nib->getShapeType()) : 0;
    evBrush::SPenRenderAttr ra{};
    // The render attributes are read once and shared by the render mode and render parameter
    // records.
    r.getRenderAttr(ra);
    evBrush::ePaintLevel level = engine5 ? evBrush::PAINT_LEVEL_zB5 : evBrush::PAINT_LEVEL_zB4;
    // The shape step follows the param step because it tests the param record's enable bit. The
    // stroke parameter record comes last, as reading it may switch the paint level and back.
    return statusStep(code.map, map,
                      [&](SEvPen4Map& rec) {
                          evBrush::SGradeMapParam g{};
                          r.getGradeParam(g);
                          return makePenMap(rec, g);
                      }) &&
           statusStep(code.color, color,
                      [&](SEvPen4Color& rec) {
                          evBrush::SPenColor c{};
                          r.getPenColor(c);
                          makePenColor(rec, c);
                          return true;
                      }) &&
           statusStep(code.param, param,
                      [&](SEvPen4Param& rec) {
                          evBrush::SPenParam pp{};
                          r.getPenParam(pp);
                          return makePenParam(rec, pp, shapeType);
                      }) &&
           statusStep(code.attr, attr,
                      [&](SEvPen4Attr& rec) {
                          evBrush::SPenAttr a{};
                          r.getPenAttr(a);
                          makePenAttr4(rec, a);
                          return true;
                      }) &&
           writePenShapeStatus(engine5) != 2 &&
           statusStep(code.renderMode, mode,
                      [&](SEvPen4RenderMode& rec) {
                          makePenRenderMode(rec, ra);
                          return true;
                      }) &&
           statusStep(code.renderParam, rparam,
                      [&](SEvPen4RenderParam& rec) {
                          makePenRenderParam(rec, ra);
                          return true;
                      }) &&
           statusStep(code.renderOpt, opt,
                      [&](SEvPen4RenderOpt& rec) {
                          makePenRenderOpt(rec, s->m_bUseGradation, s->m_bUseTone);
                          return true;
                      }) &&
           statusStep(code.strokeParam, stroke, [&](StrokeRec& rec) {
               evBrush::SStrokeParam sp{};
               // When the stroke parameters cannot be read, the record is refused and the whole
               // set ends with false.
               if (!readStrokeParam(level, sp)) return false;
               if constexpr (std::is_same_v<StrokeRec, SEvPen5StrokeParam>)
                   return makePen5StrokeParam(rec, sp);
               else
                   return makePen4StrokeParam(rec, sp);
           });
}

bool CEventMngr::writePen4Status()
{
    if (!isRecording()) return true;
    // A renderer set on the manager takes precedence over the paper's active one.
    IPenRender* r = ownerPenRender ? ownerPenRender : (ownerPaper ? ownerPaper->getActivePenRender() : nullptr);
    if (!r || !ownerStroke || !ownerPaper) return false;
    return writePenSet(*r, false, pen4Map, pen4Color, pen4Param, pen4Attr, pen4RenderMode, pen4RenderParam,
                       pen4RenderOpt, pen4StrokeParam);
}

bool CEventMngr::writePen5Status()
{
    if (!isRecording()) return true;
    IPenRender5* r =
        ownerPenRender5 ? ownerPenRender5 : (ownerPaper ? ownerPaper->getActivePenRender5() : nullptr);
    if (!r || !ownerStroke || !ownerPaper) return false;
    return writePenSet(*r, true, pen5Map, pen5Color, pen5Param, pen5Attr, pen5RenderMode, pen5RenderParam,
                       pen5RenderOpt, pen5StrokeParam);
}

int CEventMngr::writeImagePacket(uint8_t code, void* head, uint32_t headLen, uint32_t sizeOfs, const TChannel* ch,
                                 uint32_t serial, CMapDD& map)
{
    uint32_t sizes[3] = {0, 0, 0};  // unpacked, packed, stored
    if (ch) {
        // The pixel count is computed in 64 bits so width times height cannot wrap. For example,
        // 100 x 50 gives 5000, and any count above INT32_MAX is refused.
        int64_t n = int64_t(ch->m_dwWidth) * ch->m_dwHeight;
        if (n <= 0 || n > INT32_MAX) return 2;
        if (!packBuf) {
            packBuf = std::malloc(kPackWorkSize);
            packBufSize = packBuf ? kPackWorkSize : 0;
        }
        gutil::SPackContext ctx;
        if (gutil::packBlock(ch->m_pBuffer, size_t(n), packBuf, packBufSize, ctx) != gutil::GDLLERR_NOTHING)
            return 2;
        size_t packed = ctx.packedLen;
        // The stored size is rounded up to an even number: 5 packed bytes are stored as 6, while 6
        // stays 6.
        size_t stored = (packed + 1) & ~size_t(1);
        if (packed == 0 || stored > INT32_MAX) return 2;
        // Growing the buffer to stored before the pad byte is written keeps index packed inside
        // the buffer.
        if (stored > packBufSize) {
            void* grown = std::realloc(packBuf, stored);
            if (!grown) return 2;
            packBuf = grown;
            packBufSize = stored;
        }
        // The pad byte is written as zero.
        if (stored > packed) static_cast<uint8_t*>(packBuf)[packed] = 0;
        sizes[0] = uint32_t(n);
        sizes[1] = uint32_t(packed);
        sizes[2] = uint32_t(stored);
    }
    // The three sizes overwrite the head's unpacked, packed and stored fields at sizeOfs. Without
    // a channel all three stay zero and no payload follows.
    std::memcpy(static_cast<uint8_t*>(head) + sizeOfs, sizes, sizeof sizes);
    // The offset is taken before writing, so the map ties the serial to the start of this packet.
    uint32_t pos = curLength;
    if (!writeEventPacket(kGroupStatus, code, head, headLen, sizes[2] ? packBuf : nullptr, sizes[2])) return 2;
    return map.setAt(serial, pos) ? 1 : 2;
}

int CEventMngr::writeToneStatus()
{
    if (!isRecording()) return 0;
    // The evFlags cache must be valid, since its tone bit decides whether a tone goes out at all.
    if (!evEnbStat.has(enbEvFlags)) return 2;
    if (!(evFlags.flags & kEvFlagTone)) return 0;
    IPatObj* tone = ownerToneMngr ? ownerToneMngr->getCurPat() : nullptr;
    if (!tone) return 2;
    // A generated tone is rebuilt from its head: it stores no pixels.
    const TChannel* pixels = tone->objType == evBrush::potStd ? tone->memCH : nullptr;
    return writeImageOnce<SEvToneImageHead>(
        scToneID, scToneImage, offsetof(SEvToneImageHead, unpackedSize), toneCache, enbToneObj, *mapToneObj,
        uint32_t(tone->Fid), pixels, [&](SEvToneImageHead& h) { return makeToneImageHead(h, *tone); },
        [&](SEvToneID& r) { return makeToneID(r, *tone); });
}

int CEventMngr::writePenShapeStatus(bool engine5)
{
    if (!isRecording()) return 0;
    // The nib's shape type travels in the param record, so that record must be valid before an
    // image is written.
    if (!evEnbStat.has(engine5 ? enbPen5Param : enbPen4Param)) return 2;
    IPenShapeObj* nib = ownerPaper ? ownerPaper->GetActivePenShapeObj() : nullptr;
    // A standard nib is described fully by the parameter records.
    if (!isImageNib(nib)) return 0;
    return writeImageOnce<SEvPenImageHead>(
        engine5 ? scPen5ShapeID : scPen4ShapeID, engine5 ? scPen5Image : scPen4Image,
        offsetof(SEvPenImageHead, unpackedSize), engine5 ? pen5ShapeID : pen4ShapeID,
        engine5 ? enbPen5ShapeID : enbPen4ShapeID, *mapPenShapeObj, uint32_t(nib->getId()), nib->getShapeCH(),
        [&](SEvPenImageHead& h) { return makePenImageHead(h, *nib); },
        [&](SEvPen4ShapeID& r) { return makePenShapeID(r, *nib); });
}

int CEventMngr::writeGradGroup(bool force)
{
    if (!isRecording()) return 0;
    if (!force) {
        if (!evEnbStat.has(enbEvFlags)) return 2;
        if (!(evFlags.flags & kEvFlagGradation)) return 0;
    }
    const CColorSlotGroup* g = ownerGradMngr ? ownerGradMngr->getCurSlotGroup() : nullptr;
    if (!g) return 2;
    // When the group is unchanged and its bit is set, nothing is written and the answer is 0.
    if (evEnbStat.has(enbGradGroup) && g->compare(*curGradGroup)) return 0;
    // The bit stays cleared while curGradGroup is rebuilt, so a failure partway leaves it invalid,
    // and the next call rewrites the group.
    evEnbStat.exclude(enbGradGroup);
    curGradGroup->reset(16);
    // Copies slots 0 through slotMaxIdx inclusive.
    for (int32_t i = 0; i <= g->slotMaxIdx; ++i)
        if (!curGradGroup->setColor(i, *g->getSlot(i))) return 2;
    curGradGroup->setName(g->name);
    curGradGroup->refresh();
    const void* slots = nullptr;
    int32_t len = 0;
    // The slot image length goes into a 16-bit field of the head, so it must lie in 1..65535.
    if (!curGradGroup->getSlotImage(slots, len) || len <= 0 || len > 65535) return 2;
    evBrush::SGradAttr attr{};
    ownerGradMngr->getCurGradAttr(attr);
    SEvGradType head;
    evnt::makeGradTypeRecord(head, attr, uint16_t(len));
    if (!writeEventPacket(kGroupStatus, scGradGroup, &head, sizeof head, slots, uint32_t(len))) return 2;
    evEnbStat.include(enbGradGroup);
    return 1;
}

bool CEventMngr::writeFontAttr(const SLogFontW* lf, uint16_t spac, uint16_t lead)
{
    if (!isRecording()) return true;
    if (!lf) return false;
    // The font attribute is written on every call, without comparison; its bit stays cleared until
    // the packet has gone out.
    evEnbStat.exclude(enbFontAttr);
    makeFontAttr(fontAttr, *lf, spac, lead);
    if (!writeEventPacket(kGroupStatus, scFontAttr, &fontAttr, sizeof fontAttr)) return false;
    evEnbStat.include(enbFontAttr);
    return true;
}

bool CEventMngr::writeFontText(const char16_t* text)
{
    if (!isRecording()) return true;
    std::u16string stored;
    // Null text is stored as the terminator alone, two bytes.
    if (!makeFontText(text ? std::u16string(text) : std::u16string(), stored)) return false;
    evEnbStat.exclude(enbFontText);
    fontText = stored;
    // The byte count includes the terminator: "ab" is 3 units, so n = 6. makeFontText keeps this
    // at most 65534.
    uint16_t n = uint16_t(stored.size() * 2);
    if (!writeEventPacket(kGroupStatus, scFontText, &n, 2, fontText.data(), n)) return false;
    evEnbStat.include(enbFontText);
    return true;
}

bool CEventMngr::writeColorRange(const SColorMask& cm, const SPicCol* cols, uint32_t count)
{
    if (!isRecording()) return true;
    if (count > 0 && !cols) return false;
    // The size is 20 + 8 x count, computed in 64 bits; for example, 3 colours give 44. The
    // INT32_MAX limit also keeps count * 8 inside 32 bits below.
    uint64_t n = sizeof(SColorMask) + uint64_t(count) * sizeof(SPicCol);
    if (n > uint64_t(INT32_MAX)) return false;
    SEvColorRangeHead head{uint32_t(n), cm};
    // The count argument overrides whatever cnt the caller's mask held.
    head.cm.cnt = count;
    return writeEventPacket(kGroupStatus, scColorRange, &head, sizeof head, cols, count * uint32_t(sizeof(SPicCol)));
}

bool CEventMngr::writeInfo(uint8_t code, const void* data, uint32_t len)
{
    if (!isRecording()) return true;
    if (len > 0 && !data) return false;
    // The payload of an information record is preceded by its 4-byte length.
    return writeEventPacket(kGroupInfo, code, &len, 4, data, len);
}

bool CEventMngr::writeInfoSysTime()
{
    SEvInfoSysTime t = makeSysTime();
    return writeInfo(kInfoSysTime, &t, sizeof t);
}

// The system time is the only information record written.
bool CEventMngr::writeInfoAll() { return writeInfoSysTime(); }
