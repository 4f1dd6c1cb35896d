// The status player: a status or information record read into the manager's
// caches (recording/status_reader.cpp checks it), then applied to the paper
// and to the playback stroke, nibs and renderers, so that the next command
// replays with the settings it was drawn with.
#include <cstring>
#include <memory>
#include <new>

#include "brush/color_slot_group.h"
#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "brush/tone_file.h"
#include "brush/tone_mngr.h"
#include "document/paper.h"
#include "platform/zb_config.h"
#include "raster/channel.h"
#include "raster/mtc.h"
#include "recording/event_mngr.h"
#include "recording/imaging/map_dd.h"
#include "recording/status_reader.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace evStatus;

namespace {

// Byte 0 becomes the lowest byte, so the stored bytes {0x10, 0x20, 0x30} give 0x302010.
uint32_t colorOf(const uint8_t (&bgr)[3])
{
    // Stored from the lowest byte of the colour value up.
    return uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
}

// The cells both engines' stroke parameter records carry.
template <class Rec>
void takeStrokeCells(const Rec& r, evBrush::SStrokeParam& p)
{
    // Only these cells are written; the caller reads the manager's current parameters into p
    // first, so every other cell keeps its value. Flag bit 0 enables pressure on radius and bit 1
    // enables pressure on opacity.
    p.enbPrsRadius = (r.flags & 1) != 0;
    p.enbPrsOpaque = (r.flags & 2) != 0;
    p.opaque = r.opaque;
    p.prsGamma = r.prsGamma;
    p.spacing = r.spacing;
    p.everyFreqR = r.everyFreqR;
    p.highDensityR = r.highDensityR;
}

// The image nib: a copy of the playback nib with the stored image.
std::unique_ptr<CPenShapeObj> imageNib(const CPenShapeObj& base, const TChannel* ch, int32_t zoom, uint32_t serial)
{
    // If ch is null the nib keeps whatever image the copy of base gave it. The id is set to the
    // serial so that takePlayNibImage can recognise this nib and reuse it. bad_alloc is not caught
    // here, so both callers wrap the call in try.
    auto nib = std::make_unique<CPenShapeObj>();
    nib->copy(base);
    if (ch) nib->setImage(ch, true);
    nib->changeZoom(zoom);
    nib->__setID(int32_t(serial));
    return nib;
}

}  // namespace

// Returns false when the engine's id record is not enabled, the serial is zero, there is no
// playback nib, the serial was never mapped, or the mapped slot is out of range or null.
// playPenShapeList can hold null slots, because the image case pushes nullptr when a record
// carries no channel. On false the previous image nib stays in use.
bool CEventMngr::takePlayNibImage(bool engine5)
{
    // The two engines keep ids of their own: the recorder writes one only
    // when it changes, so an engine's stroke may follow the other engine's
    // image without its id being written again.
    const SEvPen4ShapeID& m = engine5 ? pen5ShapeID : pen4ShapeID;
    uint32_t at = 0;
    if (!evEnbStat.has(engine5 ? enbPen5ShapeID : enbPen4ShapeID) || m.serial == 0 || !playPenShapeObj ||
        !mapPenShapeObj->lookup(m.serial, at) || at >= playPenShapeList.size() || !playPenShapeList[at])
        return false;
    // If the current image nib already has this serial and zoom, it is kept and not rebuilt.
    if (playPenShapeImg && playPenShapeImg->getId() == int32_t(m.serial) &&
        playPenShapeImg->getZoomRate() == int32_t(m.zoom))
        return true;
    try {
        // If allocation fails, the assignment never happens and the old image nib is kept.
        playPenShapeImg = imageNib(*playPenShapeObj, playPenShapeList[at].get(), m.zoom, m.serial);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// A serial that is already mapped is refused. Otherwise the tone is appended, made current, and
// its index is mapped to the serial, in that order.
bool CEventMngr::takePlayToneImage(const evStatusRead::SEvStatusImage& img)
{
    uint32_t known = 0;
    if (!playToneMngr || mapToneObj->lookup(img.serial, known)) return false;
    // The head holds the tone set file's description record.
    int32_t at = -1;
    try {
        at = playToneMngr->appendPattern(makePatternFromRecord(
            *playToneMngr, reinterpret_cast<const uint8_t*>(&img.toneHead.desc), img.name, img.channel.get()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A negative index from appendPattern means the pattern was not added, so the serial stays
    // unmapped.
    if (at < 0) return false;
    playToneMngr->setCurPat(at);
    // If the mapping fails, the pattern is still appended and current, but later tone-id records
    // cannot find it.
    return mapToneObj->setAt(img.serial, uint32_t(at));
}

// readStatusPacket reads the record at playTopPos into the manager's caches and into img, and sets
// next to the record's end. This method then applies the cached values for hdr.code. Returns false
// on read errors and on records that cannot be applied.
bool CEventMngr::playStatusPacket(SEventHdr hdr)
{
    TPaper* paper = playPaper();
    if (!paper) return false;
    evStatusRead::SEvStatusImage img;
    evStatusRead::SEvStatusLimits lim;
    // The reader is given the paper's layer count and its mask count, with -1 meaning the paper
    // has no mask manager.
    lim.layerCount = paper->getLayerCount();
    lim.maskCount = paper->maskMngr ? paper->maskMngr->getMaskCount() : -1;
    uint32_t next = playTopPos;
    const evStatusRead::eStatusReadErr e = evStatusRead::readStatusPacket(*this, playTopPos, next, &img, lim);
    // On a read error playTopPos is left where it was.
    if (e != evStatusRead::srOK) {
        // Only the extension-flags error warns the user, and never in batch mode.
        if (e == evStatusRead::srExtFlags && !zbConfig::isBatchMode())
            zbConfig::showWarning(zbRes::loadString(zbStr::S_PLAY_APPSTAT_EXT));
        return false;
    }
    // payload is two bytes past the record start, and next minus payload is the payload length.
    const uint32_t payload = playTopPos + 2;
    // The read position advances before anything is applied, so a failure below still leaves
    // playback past this record.
    playTopPos = next;
    if (hdr.group == 1) {
        // The system-time info record is taken only when its payload is exactly 4 bytes plus the
        // struct. Those 4 leading bytes are skipped. Every other group-1 record succeeds with no
        // effect.
        if (hdr.code == 17 && next - payload == 4 + sizeof(SEvInfoSysTime))
            readDataEx(payload + 4, &infoSysTime, sizeof infoSysTime);
        return true;
    }
    TStroke* st = playStroke.get();
    TFlowImage* flow = playFlow();
    CPenRender* r4 = playPenRender.get();
    CPenRender5* r5 = playPenRender5.get();
    // Paper records also need the stroke and both renderers, even though they use only the paper.
    if (!st || !r4 || !r5) return false;
    switch (hdr.code) {
    case scPaperColor:
        paper->EventEditPC(colorOf(paperColor.color), false);
        playUpdt |= updtRefresh | updtPreview;
        break;
    case scBgColor:
        st->setBgCol(colorOf(bgColor.color));
        // Flag bit 0 clear gives the first argument true, and bit 1 set gives the second argument
        // true.
        paper->switchVisCanvasColor((bgColor.flags & 1) == 0, (bgColor.flags & 2) != 0, true);
        playUpdt |= updtRefresh | updtPreview;
        break;
    case scGradPos:
        paper->setGradationFX(gradPos.fxpos0, gradPos.fxpos1);
        break;
    case scGradType:
        paper->setGradType(eGradType(gradType.kind), eGradMap(gradType.map), eGradRep(gradType.rep), gradType.repCnt);
        break;
    case scTrgtObj: {
        // A stored index of 65535 or more means the paper's active one is kept.
        const int32_t layer = trgtObj.layer >= 65535 ? paper->ActiveLayer() : trgtObj.layer;
        const int32_t mask = trgtObj.select >= 65535 ? paper->getActiveMaskIndex() : trgtObj.select;
        // An invalid layer fails before anything on the paper or stroke changes.
        if (!paper->isIndexValid(layer)) return false;
        // Taken whenever the paper differs, even when the record repeats the
        // one before: live, an undo makes the layer (or mask) it touched the
        // active one, and the stream, which only drops the undone unit,
        // carries that change in the next target record alone.
        if (paper->ActiveLayer() != layer) paper->EventLayerActive(flow, layer);
        // A negative mask index leaves the selection as it is.
        if (mask >= 0 && paper->getActiveMaskIndex() != mask) paper->eventSelectActivate(flow, layer, mask, false);
        // The stroke takes the target layer's own mask protection. The draw layer is set after any
        // activation.
        st->switchMaskProtection(paper->isLayerMaskProtected(layer), true);
        st->SetDrawLayer(layer);
        break;
    }
    case scEvFlags:
        paper->eventMaskEnable((evFlags.flags & kEvFlagMask) != 0, false);
        st->switchScreenTone((evFlags.flags & kEvFlagTone) != 0, true);
        st->switchGradation((evFlags.flags & kEvFlagGradation) != 0, true);
        // Recorders older than 206 store mask protection in bit 2 of the event flags. That value
        // goes to the stroke and to the active layer's data.
        if (getRecorderVersion() < 206) {
            const bool prt = (evFlags.flags & 4) != 0;
            st->switchMaskProtection(prt, true);
            if (CLayerData* ld = paper->getActiveLayerData()) ld->maskProtected = prt;
        }
        break;
    case scPenFlags:
        st->SetPenIfSize((penFlags.flags & 1) != 0);
        st->SetPenIfTrans((penFlags.flags & 2) != 0);
        st->SetPenIfEdge((penFlags.flags & 4) != 0);
        break;
    case scPenAttr:
        st->SetDrawColor(colorOf(penAttr.color));
        st->SetDrawMode(TDrawMode(penAttr.mode));
        st->setOpaque(penAttr.opaque);
        break;
    case scPenSize:
        st->SetPenWidth(penSize.size);
        st->SetPenMin(penSize.min);
        break;
    case scPenEffect:
        st->SetPenEffect(penEffect.effect);
        st->SetPenEnv(penEffect.env);
        st->SetPenSpeed(penEffect.speed);
        st->SetPenGamma(penEffect.gamma);
        st->setPenSpacing(penEffect.space);
        st->m_abMap = eAirMap(penEffect.gradmap);
        break;
    case scPen4Map: case scPen5Map: {
        // Both engines' records share the engine-4 layout; only the source cache and the target
        // renderer differ.
        const SEvPen4Map& m = hdr.code == scPen4Map ? pen4Map : pen5Map;
        evBrush::SGradeMapParam g{};
        g.mapType = uint8_t(m.mapType & 0xFF);
        g.flatRate = m.flatRate;
        g.addRate = m.addRate;
        // The grade map type is also pushed to the playback nib and the image nib, so both draw
        // with the new map.
        if (playPenShapeObj) playPenShapeObj->setGradeMapType(g.mapType);
        if (playPenShapeImg) playPenShapeImg->setGradeMapType(g.mapType);
        hdr.code == scPen4Map ? r4->changeGradeParam(&g) : r5->changeGradeParam(&g);
        playUpdt |= updtPenShpWin;
        break;
    }
    case scPen4Param: case scPen5Param: {
        const SEvPen4Param& m = hdr.code == scPen4Param ? pen4Param : pen5Param;
        evBrush::SPenParam prm{};
        // The renderer's current parameters are read first, so the cells this record does not
        // carry keep their values.
        hdr.code == scPen4Param ? r4->getPenParam(prm) : r5->getPenParam(prm);
        prm.radius = m.radius;
        prm.radiusMin = m.radiusMin;
        prm.flatRate = m.flatRate;
        prm.degree = m.degree;
        hdr.code == scPen4Param ? r4->changePenParam(&prm) : r5->changePenParam(&prm);
        playUpdt |= updtPenShpWin;
        break;
    }
    case scPen4Attr: case scPen5Attr: {
        const SEvPen4Attr& m = hdr.code == scPen4Attr ? pen4Attr : pen5Attr;
        evBrush::SPenAttr a{};
        a.antiOff = m.antiOff;
        if (playPenShapeObj) playPenShapeObj->setAntiOff(m.antiOff != 0);
        if (playPenShapeImg) playPenShapeImg->setAntiOff(m.antiOff != 0);
        hdr.code == scPen4Attr ? r4->changePenAttr(&a) : r5->changePenAttr(&a);
        playUpdt |= updtPenShpWin;
        break;
    }
    case scPen4RenderMode: case scPen5RenderMode: {
        const SEvPen4RenderMode& m = hdr.code == scPen4RenderMode ? pen4RenderMode : pen5RenderMode;
        hdr.code == scPen4RenderMode ? r4->changeMode(m.renderMode, m.shapeMode, m.subRenderMode, m.flags)
                                     : r5->changeMode(m.renderMode, m.shapeMode, m.subRenderMode, m.flags);
        playUpdt |= updtPenMtdWin;
        break;
    }
    case scPen4RenderParam: case scPen5RenderParam: {
        const SEvPen4RenderParam& m = hdr.code == scPen4RenderParam ? pen4RenderParam : pen5RenderParam;
        evBrush::SPenRenderAttr a{};
        a.param1 = m.param1;
        a.param2 = m.param2;
        a.param3 = m.param3;
        hdr.code == scPen4RenderParam ? r4->changeRenderParam(&a, 7) : r5->changeRenderParam(&a, 7);
        playUpdt |= updtPenMtdWin;
        break;
    }
    case scPen4StrokeParam:
        // Without a stroke manager the record is skipped, but the window update is still flagged.
        if (paper->strokeMngr4) {
            evBrush::SStrokeParam prm{};
            paper->strokeMngr4->getParam(prm);
            takeStrokeCells(pen4StrokeParam, prm);
            paper->strokeMngr4->setParam(&prm);
        }
        playUpdt |= updtPenMtdWin;
        break;
    case scPen5StrokeParam:
        if (paper->strokeMngr5) {
            evBrush::SStrokeParam prm{};
            paper->strokeMngr5->getParam(prm);
            takeStrokeCells(pen5StrokeParam, prm);
            // Engine 5 also carries a stroke version, smoothing and an interpolation type.
            prm.strokeVersion = pen5StrokeParam.version;
            prm.smooth = pen5StrokeParam.smooth;
            prm.interpolateType = pen5StrokeParam.interpolateType;
            paper->strokeMngr5->setParam(&prm);
        }
        playUpdt |= updtPenMtdWin;
        break;
    case scPen4Image: case scPen5Image: {
        uint32_t known = 0;
        // A serial already mapped is refused, so a repeated image record does not add a second
        // entry.
        if (mapPenShapeObj->lookup(img.serial, known)) return false;
        try {
            if (img.channel) {
                auto copy = std::make_unique<TChannel>();
                // The channel is copied row by row, with m_dwWidth bytes per row.
                if (!copy->Resize(img.channel->m_dwWidth, img.channel->m_dwHeight)) return false;
                for (int32_t y = 0; y < img.channel->m_dwHeight; ++y)
                    std::memcpy(copy->seek(0, y), img.channel->seek(0, y), size_t(img.channel->m_dwWidth));
                playPenShapeList.push_back(std::move(copy));
            } else {
                playPenShapeList.push_back(nullptr);
            }
            // The new entry's index, size minus one, is mapped to the serial. If mapping fails,
            // the entry stays in the list but is unreachable by serial.
            if (!mapPenShapeObj->setAt(img.serial, uint32_t(playPenShapeList.size() - 1))) return false;
            playPenShapeImg = imageNib(*playPenShapeObj, playPenShapeList.back().get(), img.penHead.zoom, img.serial);
        } catch (const std::bad_alloc&) {
            return false;
        }
        playUpdt |= updtPenShpWin;
        break;
    }
    case scPen4ShapeID: case scPen5ShapeID:
        // The result is ignored: when the image cannot be found, the previous image nib stays, and
        // the record still counts as played.
        takePlayNibImage(hdr.code == scPen5ShapeID);
        playUpdt |= updtPenShpWin;
        break;
    case scToneImage:
        if (!takePlayToneImage(img)) return false;
        break;
    case scToneID: {
        // A tone stored earlier, with this record's offset, zoom and negative
        // switch, becomes current again.
        uint32_t at = 0;
        CPatObj* t = nullptr;
        // The cached serial must map to a pattern the tone manager still holds, or the record
        // fails.
        if (!mapToneObj->lookup(toneCache.serial, at) || !playToneMngr ||
            !(t = playToneMngr->getPattern(int32_t(at))))
            return false;
        t->ofs = toneCache.ofs;
        t->zoom = toneCache.zoom;
        t->Fnega = (toneCache.flags & 1) != 0;
        playToneMngr->setCurPat(int32_t(at));
        break;
    }
    case scFloorTex0: case scFloorTex1: {
        // A texture image: the image record's layout after the status header.
        const uint32_t n = next - payload;
        if (n < 22) return false;
        std::vector<uint8_t> b(n);
        if (readDataEx(payload, b.data(), n) != n) return false;
        int32_t w, h;
        uint32_t count;
        std::memcpy(&w, b.data() + 2, 4);
        std::memcpy(&h, b.data() + 6, 4);
        std::memcpy(&count, b.data() + 18, 4);
        const uint16_t nameLen = uint16_t(b[16] | b[17] << 8);
        // Example: flag 0 and a name length of 5 put the pixels at 27. A 2×3 texture then needs
        // count 24 and n of at least 51.
        const uint64_t at = 22ull + (b[11] == 1 ? sizeof(SOlyHeader) : 0) + nameLen;
        // Dimensions below 32768 and count equal to w·h·4 make every row read lie inside b.
        if (b[11] > 1 || w <= 0 || h <= 0 || w >= 32768 || h >= 32768 || uint64_t(w) * uint64_t(h) * 4 != count ||
            at + count > n)
            return false;
        auto tc = std::make_unique<TMTC>();
        if (!tc->Resize(w, h)) return false;
        // Row y starts at at + y·w·4 and is w·4 bytes long.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(tc->seek(0, y), b.data() + at + uint64_t(y) * uint32_t(w) * 4, size_t(w) * 4);
        (hdr.code == scFloorTex0 ? playTC0 : playTC1) = std::move(tc);
        break;
    }
    case scColorRange: {
        const uint32_t n = next - payload;
        // The whole payload is kept as raw bytes. An empty payload clears the stored range without
        // a read.
        playColorRange.resize(n);
        if (n && readDataEx(payload, playColorRange.data(), n) != n) return false;
        break;
    }
    default:
        break;  // stored only
    }
    return true;
}
