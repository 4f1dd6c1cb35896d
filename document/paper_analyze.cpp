// Version-1.1 documents: the .qzb image reader, the decoder that replays a
// version-1.1 event stream one instruction at a time, and the layer
// operations only that decoder uses. Nothing here records an event except
// the strokes, which a recording paper keeps as paint-level-1 strokes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "brush/ex_paint2.h"
#include "document/layer_mode.h"
#include "document/paper.h"
#include "document/stack_undo.h"
#include "document/untitled_name.h"
#include "platform/zb_config.h"
#include "raster/ex_utils.h"
#include "raster/my_memory.h"
#include "recording/event_packet11.h"
#include "recording/qzb_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// Reads a little-endian 16-bit word: p[0] is the low byte and p[1] the high byte, so bytes 0x00,
// 0x02 give 512. The caller must make sure two bytes are readable.
uint16_t wordAt(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Loads the string for the id and shows it as a warning.
void warn(int id) { zbConfig::showWarning(zbRes::loadString(id)); }

// Only these layers take the box and polygon operations.
constexpr int32_t kLegacyLayers = 24;

// Row-order canvas positions (0 top left, 1 top centre, ...) as placements.
constexpr int32_t kRowToPlace[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};

// True for opcodes 256..261 (layer add through combine-lower) and 512..531 (edit and visible-layer
// commands). A network paper skips these whole, so for example 520 is skipped but 272 is still
// applied.
bool inNetworkSet(uint16_t op) { return (op >= 512 && op <= 531) || (op >= 256 && op <= 261); }

}  // namespace

// ---- the .qzb file ----

bool TPaper::LoadFromFile2(TFlowImage* flow, const std::string& filename, TEventPacket& event)
{
    // The whole file is read into memory and parsed from its buffer. A negative written count is
    // clamped to an empty size rather than cast to a huge one.
    TMyMemory file(0x10000);
    qzbFile::SQzbInfo info;
    if (!file.LoadFromFile(filename) ||
        qzbFile::readQzb(file.BeginBuffer(), size_t(std::max(0, file.m_writed)), info) != qzbFile::QZB_OK) {
        warn(zbStr::S_V11_UNKNOWN_FORMAT);
        return false;
    }
    // The scratch image is sized only for kind 0, the only kind whose layer pixels are unpacked.
    // Failing to allocate it aborts before any paper is created.
    TMTC scratch;
    if (info.kind == 0 && !scratch.Resize(info.width, info.height)) return false;
    // The paper is created at the file's size before its canvas colour or layers are set.
    if (!EventEditCreate(filename, flow, info.width, info.height, 0, false, true)) return false;
    m_canvascolor = info.canvas;
    const uint8_t* data = file.BeginBuffer();
    bool pixels = false;
    if (info.kind == 0) {
        // The default layer is removed and the count zeroed, so created layers take indices from 0
        // in the file's order.
        DeleteLayer(0);
        layerMngr->totalNum = 0;
        pixels = true;
        // The loop stops at the first layer that cannot be created or unpacked. pixels then stays
        // false and the function returns false, although the event stream below is still loaded.
        for (size_t i = 0; i < info.layers.size() && pixels; ++i) {
            const qzbFile::SQzbLayer& l = info.layers[i];
            const int32_t n = CreateLayer(int32_t(i), info.width, info.height, l.mode, l.trans, l.visible);
            CLayerData* ld = getLayerData(n);
            // Each layer is unpacked into the shared scratch image, then blitted at full opacity
            // into the layer's own image.
            pixels = ld && ld->imageTC && qzbFile::unpackLayer(data, info, l, scratch);
            if (!pixels) break;
            layerMngr->setDefaultCaption(n, 1);
            ld->imageTC->bltFrom(&scratch, 0, 0, 255);
            ld->imageTC->shrinkMemory();
            setOldMaskMode(n, l.mode);
            ld->updatePreview();
        }
        // The active layer and display are restored only when every layer loaded.
        if (pixels) {
            TFlowImage* f = flow ? flow : getActiveFlow();
            if (f) setFlow(f, info.activeLayer, true);
            EventLayerActive(f, info.activeLayer);
            UpdateVRAM(true, true);
        }
    }
    m_noEventAddMode = info.noEventAdd;
    // A nonzero event length whose data is not in the file counts as a broken stream.
    if (info.eventLen != 0) {
        TMyMemory mem(0x10000);
        TEventChecker check;
        bool protect = false;
        bool ok = info.eventInFile;
        if (ok) {
            // The event bytes at eventAt are copied into their own memory and rewound with First
            // before loading.
            mem.WriteFromBuffer(data + info.eventAt, int32_t(info.eventLen));
            mem.First();
            ok = event.LoadFromMemory(mem, check, protect);
        }
        if (ok) {
            // A protect flag reported by the loader locks the paper.
            if (protect) m_lockedMode = true;
            event.AddModeProcedure();
        } else {
            warn(zbStr::S_V11_EVENT_BROKEN);
            // On failure the stream is emptied and recording turned off, so nothing is appended to
            // a broken stream.
            event.EventClear();
            m_noEventAddMode = true;
        }
    }
    // The result reflects only the pixel load: a file whose kind is not 0 returns false here even
    // when its event stream loaded.
    return pixels;
}

// Warns that the operation is not implemented and always fails.
bool TPaper::LoadFromFile(TFlowImage*, const std::string&)
{
    warn(zbStr::S_V11_NOT_IMPLEMENTED);
    return false;
}

// Warns that the operation is not implemented and always fails.
bool TPaper::SaveToFile2(const std::string&, int32_t, TEventPacket&)
{
    warn(zbStr::S_V11_NOT_IMPLEMENTED);
    return false;
}

// ---- the decoder ----

bool TPaper::EventAnalyze(TFlowImage* flow, TEventPacket& event, TStroke* stroke, IDrawWindow* handle,
                          bool& refresh, uint16_t& inst)
{
    // The read position of m is moved both by the Pop calls and by the Seek calls below. Returning
    // true means go on or wait for more bytes; returning false means the stream ends here.
    TMyMemory& m = event.Event();
    refresh = false;
    // While a stroke is open, each call takes exactly one point. It waits, returning true with
    // nothing consumed, until a whole point is present.
    if (event.IfStroking()) {
        if (m.ReadRemain() < ev11::kPointBytes) return true;
        float x = 0, y = 0, p = 0;
        const bool last = event.PopEventStroke(x, y, p);
        // Without a stroke the point is still consumed, but nothing is drawn.
        if (!stroke) return true;
        EventStrokeAdd(flow, stroke, x, y, p, handle, true);
        // The final point closes the stroke; the preview is refreshed only for the box the end
        // reports.
        if (last) {
            sBox box{};
            if (EventStrokeEnd(flow, stroke, handle, box, true)) strokePreviewRefresh(stroke->m_drawLayer, box);
        }
        return true;
    }
    const int64_t remain = m.ReadRemain();
    // Fewer than two bytes cannot hold an opcode, so the call waits.
    if (remain < 2) return true;
    // Guard markers stand before an opcode: the instruction is the opcode
    // behind them, and waits until it is there whole.
    const uint8_t* at = m.PositionBuffer();
    int64_t skip = 0;
    while (remain - skip >= 2 && ev11::isMarker(wordAt(at + skip))) skip += 2;
    // Only markers are present so far, so the call waits for the opcode.
    if (remain - skip < 2) return true;
    const uint16_t op = wordAt(at + skip);
    const int64_t len = ev11::instructionLength(at + skip, remain - skip);
    // inst receives the first word at the read position, which is a marker rather than the opcode
    // whenever markers precede it.
    inst = wordAt(at);
    // An unknown or end opcode consumes the markers and the opcode, then stops the stream.
    if (!ev11::findOpcode(op) || op == ev11::kOpEnd) {
        m.Seek(int32_t(skip + 2));
        return false;
    }
    if (len == 0) return true;
    m.Seek(int32_t(skip + 2));
    refresh = true;
    if (m_paperMode == PM_NETWORK && inNetworkSet(op)) {
        // The opcode is already consumed, so len - 2 skips just the payload; a length of 6 seeks 4
        // bytes.
        m.Seek(int32_t(len - 2));
        return true;
    }
    // For stroke opcodes the opcode itself is used as the draw mode.
    if (ev11::isStroke(op)) {
        refresh = false;
        float x = 0, y = 0, p = 0;
        TStroke scratch;
        TStroke* st = stroke ? stroke : &scratch;
        st->SetDrawMode(TDrawMode(op));
        event.PopEventStrokeBegin(st, x, y, p);
        if (!stroke) {
            // With no stroke to draw into, the remaining points are skipped: StrokeCount times
            // kPointBytes, capped at what remains. The stroking state is then cleared so the next
            // call reads an opcode; with 3 points pending but only 2 points' bytes present, only
            // those bytes are skipped.
            m.Seek(std::min(event.StrokeCount() * ev11::kPointBytes, std::max(0, m.ReadRemain())));
            event.m_ifStroking = false;
            event.m_strokeCount = 0;
            return true;
        }
        const bool begun = EventStrokeBeginOld(flow, stroke, x, y, p, true);
        // A stroke of no further points ends with its first.
        if (begun && !event.IfStroking()) {
            sBox box{};
            if (EventStrokeEnd(flow, stroke, handle, box, true)) strokePreviewRefresh(stroke->m_drawLayer, box);
        }
        return true;
    }
    // The target falls back to the active flow, which can still be null.
    TFlowImage* f = flow ? flow : getActiveFlow();
    uint8_t layer = 0, b = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
    uint32_t col = 0;
    std::vector<TPoint> pts;
    switch (op) {
    case 256: {
        // LM_STD stays the mode if the pop leaves it unset.
        int lm = LM_STD;
        event.PopEventLayerAdd(lm);
        orgEventLayerAdd(f, lm);
        break;
    }
    case 257: event.PopEventLayerDelete(layer); orgEventLayerDelete(f, layer); break;
    case 258: EventLayerCombine(f); break;
    case 259: event.PopEventLayerCopy(layer); orgEventLayerCopy(f, layer); break;
    case 260: event.PopEventLayerInsert(layer, b); EventLayerInsert(f, layer, b, false); break;
    case 261: event.PopEventLayerCombLower(layer); EventLayerCombLower(f, layer, false); break;
    case 272: {
        event.PopEventLayerUndo(layer);
        sRect r{};
        orgEventLayerUndo(f, layer, handle, true, r);
        // After a layer undo the caller is told no refresh is needed.
        refresh = false;
        break;
    }
    case 273:
        event.PopEventLayerActive(layer);
        // Only a normal paper goes through EventLayerActive; other modes just reattach the flow to
        // the layer.
        if (m_paperMode == PM_NORMAL)
            EventLayerActive(f, layer);
        else
            setFlow(f, layer, false);
        refresh = false;
        break;
    case 274: {
        bool vis = false;
        event.PopEventLayerVisible(layer, vis);
        EventLayerVisible(layer, vis, false);
        break;
    }
    case 275: event.PopEventLayerTrans(layer, b); EventLayerTrans(layer, b, false); break;
    case 276: event.PopEventLayerMode(layer, b); EventLayerMode(layer, b, false); break;
    case 277: event.PopEventLayerVisibleFlip(layer); orgEventLayerVisibleFlip(layer); break;
    case 288:
    case 289:
    case 290:
    case 291:
    case 292: {
        // One layer byte each; the layer kept for its own undo first.
        static constexpr udCmdName kCmd[4] = {udcnCmdFlipTB, udcnCmdFlipLR, udcnCmdRot180, udcnCmdNot};
        event.PopEventLayerClear(layer);
        orgUndoStock(layer);
        if (op == 292)
            EventLayerClear(f, layer, false);
        else
            eventLayerCmd(f, layer, kCmd[op - 288], false);
        break;
    }
    case 293:
        event.PopEventLayerFill(layer, col);
        // Fill and move store the whole layer for undo before changing it.
        orgUndoStock(layer);
        orgEventLayerFill(f, layer, col);
        break;
    case 294:
        event.PopEventLayerMove(layer, x, y);
        orgUndoStock(layer);
        orgEventLayerMove(f, layer, x, y);
        break;
    case 295:
        event.PopEventLayerRectCut(layer, x, y, w, h);
        legacyBoxOrPolygon(f, layer, sBox{.x = x, .y = y, .w = w, .h = h}, nullptr, false, 0, handle);
        // The box and polygon cases repaint their own region and invalidate the handle, so no
        // general refresh is asked for.
        refresh = false;
        break;
    case 296:
        event.PopEventLayerRectFill(layer, x, y, w, h, col);
        legacyBoxOrPolygon(f, layer, sBox{.x = x, .y = y, .w = w, .h = h}, nullptr, true, col, handle);
        refresh = false;
        break;
    case 297:
        event.PopEventLayerPolyCut(layer, pts);
        legacyBoxOrPolygon(f, layer, sBox{}, &pts, false, 0, handle);
        refresh = false;
        break;
    case 304:
        event.PopEventLayerPolyFill(layer, col, pts);
        legacyBoxOrPolygon(f, layer, sBox{}, &pts, true, col, handle);
        refresh = false;
        break;
    case 305: {
        TStroke scratch;
        TStroke* st = stroke ? stroke : &scratch;
        int32_t x2 = 0, y2 = 0;
        event.PopEventLayerLine(st, x, y, x2, y2);
        // The line is drawn only when a stroke is given, its draw layer is valid and the stroke
        // begins. Otherwise the payload is consumed through the scratch stroke and nothing
        // changes.
        if (stroke && isIndexValid(stroke->m_drawLayer) && EventStrokeBeginOld(f, stroke, float(x), float(y), 1.0f, true)) {
            // The whole line is one segment of the stroke.
            stroke->setStrokePos(float(x), float(y), 1.0f, float(x2), float(y2), 1.0f);
            if (f) stroke->DrawLine(float(x), float(y), 1.0f, float(x2), float(y2), 1.0f, f->image(), f->alpha(),
                                    stroke->m_drawLayer);
            sBox box{};
            // The stroke's minimum moved range bounds both the view update and the stroke end.
            stroke->GetMinimumMoveRange(box);
            updateStrokeView(f, stroke, box, handle);
            EventStrokeEnd(f, stroke, handle, box, true);
        }
        break;
    }
    case 512: {
        event.PopEventEditCreate(w, h);
        // A created canvas is a new untitled document.
        LayerCreate(untitledName::next(), f, w, h);
        break;
    }
    case 513: event.PopEventEditPC(col); EventEditPC(col, false); break;
    case 514: {
        int32_t pos = 0;
        event.PopEventEditResize(w, h, pos);
        // A position outside 0..8 is ignored. Row order maps to a placement, so position 1 (top
        // centre) becomes placement 3.
        if (pos >= 0 && pos <= 8) orgEventEditResize(f, w, h, kRowToPlace[pos]);
        break;
    }
    case 515: event.PopEventEditReso(w, h); orgEventEditResolution(f, w, h); break;
    // 516 and 517 rotate the canvas in opposite directions.
    case 516: EventEditRotate(f, true, false); break;
    case 517: EventEditRotate(f, false, false); break;
    case 518: EventEditUndoDispose(); break;
    case 519:
        event.PopEventEditUndoDisposeIndex(layer);
        // Disposes one layer's undo, only if that layer exists.
        if (CLayerData* ld = getLayerData(layer)) ld->disposeUndo();
        break;
    case 528: eventVisLayerCmd(f, udcnCmdVisFlipTB, false); break;
    case 529: eventVisLayerCmd(f, udcnCmdVisFlipLR, false); break;
    case 530: eventVisLayerCmd(f, udcnCmdVisRot180, false); break;
    case 531: eventVisLayerCmd(f, udcnCmdVisNot, false); break;
    default:
        // 520 (the second create form) is read by the validator but never
        // applied: the stream ends here.
        return false;
    }
    // Every applied instruction lets the stream continue.
    return true;
}

// Box and polygon cuts and fills: layers 0 .. 23 only, the pixels under the
// box kept for undo, then recomposed and repainted.
bool TPaper::legacyBoxOrPolygon(TFlowImage* flow, int32_t idx, sBox box, const std::vector<TPoint>* poly, bool fill,
                                uint32_t color, IDrawWindow* handle)
{
    CLayerData* ld = getLayerData(idx);
    // Indices of 24 or more are refused, as is a layer without an image.
    if (idx >= kLegacyLayers || !ld || !ld->imageTC) return false;
    // The neutral colour is the mode's background with alpha stripped; cuts paint with it.
    const uint32_t neutral = getLayerModeBgColor(ld->mode) & 0xFFFFFF;
    if (poly) {
        if (poly->empty()) return false;
        // The polygon's bounding box is widened by 2 pixels on each side: points spanning x 10..20
        // give a box at x 8 with w 14.
        int32_t x0 = (*poly)[0].x, y0 = (*poly)[0].y, x1 = x0, y1 = y0;
        for (const TPoint& p : *poly) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        box = sBox{.x = x0 - 2, .y = y0 - 2, .w = x1 - x0 + 4, .h = y1 - y0 + 4};
    }
    // Boxes come from the stream: only their part on the paper counts.
    sBox onPaper = box;
    // An empty box, or one whose clipping fails, returns before anything is stored for undo.
    if (box.w <= 0 || box.h <= 0 || !exUtils::clipBoxBySize(onPaper, m_paperSize)) return false;
    // Undo stores only the clipped region.
    orgUndoStockPart(idx, onPaper.x, onPaper.y, onPaper.w, onPaper.h);
    const uint32_t c = fill ? color & 0xFFFFFF : neutral;
    if (!poly) {
        if (fill)
            ld->imageTC->fillImage(onPaper, c);
        else
            ld->imageTC->maskImage(onPaper, 0xFFFFFFFFu, c | 0xFF000000u);
    } else {
        // The selection manager is created at paper size on first use.
        if (!m_select) m_select = std::make_unique<TSelectMng>(m_paperSize.x, m_paperSize.y);
        const int32_t slot = int32_t(m_select->m_activeSelect);
        m_select->EventSelectPoly(slot, poly->data(), int32_t(poly->size()), BM_EQL);
        TSelect sel;
        m_select->Select(sel);
        if (!sel.disabled && sel.image) {
            // The layer's part under the clip is copied out, blended with the colour through the
            // selection mask, and copied back at the clip's origin.
            const sBox clip = onPaper;
            {
                TMTC work(clip.w, clip.h);
                ld->imageTC->bltTo(&work, TPoint{0, 0}, clip, 255, false);
                exPaint2::bltAlphaColor(work, *sel.image, TPoint{0, 0}, 255, c, clip);
                ld->imageTC->bltFrom(&work, TPoint{clip.x, clip.y}, exUtils::sizeToBox(work.m_size), 255);
            }
        } else {
            // Without a usable selection image, the whole layer, not just the box, is filled
            // opaque with c.
            ld->imageTC->PixelFill(c | 0xFF000000u);
        }
        m_select->EventSelectDisabled(slot);
    }
    ld->imageTC->shrinkMemory();
    // A flow editing this layer is reattached so it sees the new pixels.
    if (flow && flow->m_layerIdx == idx) setFlow(flow, idx, true);
    ld->updatePreview();
    UpdateVRAMPart(onPaper, true, true);
    if (handle) handle->invalidate(false);
    return true;
}

// ---- legacy layer operations ----

bool TPaper::LayerCreate(const std::string& filename, TFlowImage* flow, int32_t width, int32_t height)
{
    // A bad size is refused before the selection manager is replaced at the new size and the new
    // paper created.
    if (!isPaperSizeValid(width, height)) return false;
    m_select = std::make_unique<TSelectMng>(width, height);
    return EventEditCreate(filename, flow, width, height, 0, false, true);
}

bool TPaper::orgEventLayerAdd(TFlowImage* flow, int lm)
{
    // The new layer goes at the end, with transparency 255 and visible. MaxLayer is made active
    // and cleared.
    if (!CanLayerAdd(lm)) return false;
    const int32_t n = CreateLayer(getLayerCount(), lm, 255, true);
    if (n < 0) return false;
    layerMngr->setDefaultCaption(n, 1);
    setActiveLayer(flow, MaxLayer());
    return EventLayerClear(flow, MaxLayer(), false);
}

bool TPaper::orgEventLayerDelete(TFlowImage* flow, int32_t index) { return EventLayerDelete(flow, index, false); }

bool TPaper::orgEventLayerCopy(TFlowImage* flow, int32_t index)
{
    // The copy is of the active layer; index only names the previews to refresh.
    const CLayerData* act = getActiveLayerData();
    if (!act || !CanLayerAdd(-1)) return false;
    const int32_t n = CreateLayer(getLayerCount(), act->mode, 255, true);
    if (n < 0) return false;
    // A failed copy removes the new layer, so the count is unchanged.
    if (!CopyLayer(ActiveLayer(), n)) {
        DeleteLayer(n);
        return false;
    }
    UpdateVRAM(true, true);
    if (isIndexValid(index)) PreviewRefresh(false, index);
    setActiveLayer(flow, MaxLayer());
    return true;
}

bool TPaper::orgEventLayerMove(TFlowImage* flow, int32_t index, int32_t x, int32_t y)
{
    CLayerData* ld = getLayerData(index);
    if (!ld || !ld->imageTC) return false;
    // A new image at paper size is filled with the mode's background, then the layer is copied in
    // at offset x, y; pixels moved off the paper are lost.
    auto moved = std::make_unique<CBlockVMTC>(m_paperSize.x, m_paperSize.y);
    if (!moved->isEnable()) return false;
    const uint32_t bg = getLayerModeBgColor(ld->mode) & 0xFFFFFF;
    // In the new draw process the background keeps zero alpha; otherwise it is forced opaque.
    moved->PixelFill(isDrawProcNew() ? bg : bg | 0xFF000000u);
    moved->copyArea(ld->imageTC, TPoint{x, y}, exUtils::sizeToBox(ld->imageTC->imageSize));
    moved->shrinkMemory();
    // replaceImage hands back the old image, which is deleted here.
    delete ld->replaceImage(moved.release());
    ld->viewPos = TPoint{0, 0};
    setModified();
    return legacyRefresh(flow, index);
}

bool TPaper::orgEventLayerFill(TFlowImage* flow, int32_t index, uint32_t color)
{
    CLayerData* ld = getLayerData(index);
    if (!ld || !ld->imageTC) return false;
    const TStroke* st = paperServices::paperEnv().main ? paperServices::paperEnv().main->GetStroke() : nullptr;
    // With the new draw process and the main stroke's protect mask set, fillImageAll takes the
    // colour without alpha. Otherwise the layer is filled opaque.
    if (isDrawProcNew() && st && st->m_bProtectMask)
        ld->imageTC->fillImageAll(color & 0xFFFFFF);
    else
        ld->imageTC->PixelFill((color & 0xFFFFFF) | 0xFF000000u);
    ld->imageTC->shrinkMemory();
    return legacyRefresh(flow, index);
}

bool TPaper::orgEventLayerClearPart(TFlowImage* flow, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h)
{
    CLayerData* ld = getLayerData(index);
    if (!ld || !ld->imageTC) return false;
    // The box is filled with the mode's background as returned, alpha bits included. The new draw
    // process also calls fillAlpha(0).
    ld->imageTC->fillImage(sBox{.x = x, .y = y, .w = w, .h = h}, getLayerModeBgColor(ld->mode));
    if (isDrawProcNew()) ld->fillAlpha(0);
    return legacyRefresh(flow, index);
}

bool TPaper::orgEventLayerVisibleFlip(int32_t index)
{
    CLayerData* ld = getLayerData(index);
    if (!ld) return false;
    const bool vis = ld->visible;
    // Every layer takes the target's old visibility, then the target is inverted: if layer 2 was
    // visible, all layers become visible and layer 2 is hidden.
    for (int32_t i = 0; i < getLayerCount(); ++i) getLayerData(i)->visible = vis;
    ld->visible = !vis;
    UpdateVRAM(true, true);
    return true;
}

bool TPaper::orgEventEditResize(TFlowImage* flow, int32_t width, int32_t height, int32_t place)
{
    if (!isPaperSizeValid(width, height) || place < 0 || place > 8) return false;
    // The offset places the old canvas inside the new size by placement 0..8.
    const TPoint ofs = stackUndo::placeOffset(place, m_paperSize, sSize{width, height});
    // Each layer drawn at the placement onto a cleared image of the new
    // size; what falls outside is lost.
    return replaceLegacyImages(flow, width, height, [&](CLayerData& ld, CBlockVMTC& img) {
        return img.copyArea(ld.imageTC, ofs, exUtils::sizeToBox(ld.imageTC->imageSize));
    });
}

bool TPaper::orgEventEditResolution(TFlowImage* flow, int32_t width, int32_t height)
{
    if (!isPaperSizeValid(width, height)) return false;
    // Each layer is scaled into its new image with FilterSmallenHQ.
    return replaceLegacyImages(flow, width, height,
                               [](CLayerData& ld, CBlockVMTC& img) { return ld.imageTC->FilterSmallenHQ(&img); });
}

// Every layer's image replaced by a new one of width x height (cleared as a
// legacy clear does, then filled by draw), and the paper resized. All new
// images are made before any layer changes: nothing changes when one fails.
bool TPaper::replaceLegacyImages(TFlowImage* flow, int32_t width, int32_t height,
                                 const std::function<bool(CLayerData&, CBlockVMTC&)>& draw)
{
    // made holds the new images until all are built. An early return frees them, leaving every
    // layer as it was.
    std::vector<std::unique_ptr<CBlockVMTC>> made;
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        CLayerData* ld = getLayerData(i);
        auto img = std::make_unique<CBlockVMTC>(width, height);
        if (!ld->imageTC || !img->isEnable()) return false;
        const uint32_t bg = getLayerModeBgColor(ld->mode) & 0xFFFFFF;
        img->PixelFill(isDrawProcNew() ? bg : bg | 0xFF000000u);
        if (!draw(*ld, *img)) return false;
        img->shrinkMemory();
        made.push_back(std::move(img));
    }
    if (!changePaperSize(flow, width, height)) return false;
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        CLayerData* ld = getLayerData(i);
        // made is indexed like the layers, so the layer count must not change between the two
        // loops.
        delete ld->replaceImage(made[size_t(i)].release());
        ld->viewPos = TPoint{0, 0};
        ld->viewSize = sSize{width, height};
        setOldMaskMode(i, ld->mode);
        ld->resizePreview();
        ld->updatePreview();
    }
    setModified();
    UpdateVRAM(true, true);
    TFlowImage* f = flow ? flow : getActiveFlow();
    // The active layer's flow is reattached and reactivated at the new size.
    if (f && isIndexValid(ActiveLayer())) setFlow(f, ActiveLayer(), true);
    EventLayerActive(f, ActiveLayer());
    return true;
}

bool TPaper::CanLayerCombine(int& firstMode, int32_t& firstLayer, int32_t& c) const
{
    // c counts visible layers, and firstLayer and firstMode record the first of them. The result
    // is true only when at least two are visible and all share a mode: visible modes A, A, B give
    // c = 3 and false.
    c = 0;
    firstLayer = -1;
    bool same = true;
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        const CLayerData* ld = getLayerData(i);
        if (!ld->visible) continue;
        if (c++ == 0) {
            firstLayer = i;
            firstMode = ld->mode;
        } else if (ld->mode != firstMode) {
            same = false;
        }
    }
    return c >= 2 && same;
}

bool TPaper::EventLayerCombine(TFlowImage* flow)
{
    // Returns the first visible index at or after from, or -1.
    auto visibleFrom = [&](int32_t from) {
        for (int32_t i = from; i < getLayerCount(); ++i)
            if (getLayerData(i)->visible) return i;
        return -1;
    };
    const int32_t first = visibleFrom(0);
    if (first < 0) return false;
    TMTC scratch(m_paperSize.x, m_paperSize.y);
    if (!scratch.isEnable()) return false;
    // Each pass merges the next visible layer above first into first and deletes it. The search
    // restarts at first + 1 because the deletion shifts the indices above.
    for (int32_t upper = visibleFrom(first + 1); upper >= 0; upper = visibleFrom(first + 1)) {
        CLayerData* lo = getLayerData(first);
        CLayerData* up = getLayerData(upper);
        // The scratch image is cleared to the lower layer's background, then both layers are drawn
        // into it. The new draw process then forces alpha to 255.
        scratch.fillAll(getLayerModeBgColor(lo->mode) & 0xFFFFFF);
        if (isDrawProcNew()) {
            lo->bltTo(&scratch, 0, 0);
            up->bltTo(&scratch, 0, 0);
            scratch.setAlphaAll(255);
        } else {
            lo->oldBltTo(&scratch, 0, 0);
            up->oldBltTo(&scratch, 0, 0);
        }
        lo->imageTC->bltFrom(&scratch, 0, 0, 255);
        lo->imageTC->shrinkMemory();
        // The upper layer's opacity is baked into the pixels, so the lower layer's transparency
        // resets to 255.
        lo->trans = 255;
        setOldMaskMode(first, lo->mode);
        // If a delete fails, the same upper layer would be found again forever, so the loop stops.
        if (!EventLayerDelete(flow, upper, false)) break;
    }
    PreviewRefresh(false, first);
    UpdateVRAM(true, true);
    // Layer 0 becomes active, whichever layer received the merge.
    setActiveLayer(flow, 0);
    return true;
}

// Reattaches a flow on this layer, recomposes the display and refreshes its preview; always
// returns true.
bool TPaper::legacyRefresh(TFlowImage* flow, int32_t idx)
{
    if (flow && flow->m_layerIdx == idx) setFlow(flow, idx, true);
    UpdateVRAM(true, true);
    PreviewRefresh(false, idx);
    return true;
}
