// The paper's document events: the paper colour, the image-wide flips,
// inversion and half turn, the same commands on one layer (whole, or inside
// the selection), free rotation and scaling of a layer, and clearing one.
#include <bit>
#include <cmath>

#include "document/layer_transform.h"
#include "document/paper.h"
#include "platform/zb_config.h"
#include "raster/ex_utils.h"
#include "raster/mtc_transform.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// The box covers the layer's own image from its origin, in layer coordinates and not paper ones.
// Whole-layer commands run over it, and selections are clipped to it.
sBox wholeBox(const CLayerData* ld)
{
    return sBox{.x = 0, .y = 0, .w = ld->imageTC->imageSize.x, .h = ld->imageTC->imageSize.y};
}

// The code offset of a command in the group of four codes (flip left-right,
// flip top-bottom, half turn, invert); -1 for any other command.
int32_t cmdOffset(udCmdName cn)
{
    // Each layer command and its visible-layers twin share one offset, which the callers add to a
    // base code when they record. For example, udcnCmdVisRot180 recorded by eventAllLayerCmd gives
    // 32 + 2 = 34.
    switch (cn) {
    case udcnCmdFlipLR:
    case udcnCmdVisFlipLR:
        return 0;
    case udcnCmdFlipTB:
    case udcnCmdVisFlipTB:
        return 1;
    case udcnCmdRot180:
    case udcnCmdVisRot180:
        return 2;
    case udcnCmdNot:
    case udcnCmdVisNot:
        return 3;
    default:
        return -1;
    }
}

// Both tests take a contiguous range of the command enum, so they depend on the order of its
// entries.
bool isLayerCmd(udCmdName cn) { return cn >= udcnCmdFlipLR && cn <= udcnCmdRot180; }
bool isVisCmd(udCmdName cn) { return cn >= udcnCmdVisFlipLR && cn <= udcnCmdVisRot180; }

void warnCmdFailed() { zbConfig::showWarning(zbRes::loadString(zbStr::S_EVENT_LAYER_CMD_FAILED)); }

}  // namespace

// ---- the paper colour ----

bool TPaper::EventEditPC(uint32_t color, bool undo)
{
    // Only the low 24 bits are kept, in the record as well as on the paper. For example,
    // 0xFF336699 becomes 0x336699.
    color &= 0xFFFFFF;
    // The event is recorded and the undo pushed before the colour changes, so a failed record
    // leaves the paper as it was.
    if (undo) {
        if (!recorded(eventMngr->pushEventPaperColor(color))) return false;
        alignAfterPush(pushUndo(undoView(), udcnValuePaperColor, UDATA(int32_t(color)), 0, 0, 0));
    }
    changePaperColor(color);
    return true;
}

// ---- whole-document commands ----

namespace {

// Only the visible-variant codes get through. base selects the recorded group: 32 when every layer
// changes, 16 when only visible ones do. visOnly limits the change to layers whose visible flag is
// set.
bool docCommand(TPaper& p, TFlowImage* flow, udCmdName cn, bool visOnly, bool undo, uint8_t base)
{
    const int32_t ofs = cmdOffset(cn);
    if (!isVisCmd(cn) || ofs < 0) return false;
    CLayerData* act = p.getActiveLayerData();
    if (!act || !act->imageTC) return false;
    if (undo) {
        // The recorded code is base plus offset. For example, eventVisLayerCmd with
        // udcnCmdVisFlipTB records 16 + 1 = 17.
        if (!p.recorded(p.eventMngr->pushEventGlobalCmd(uint8_t(base + ofs)))) return false;
        sBox b = wholeBox(act);
        // The undo record is taken against the active layer's whole box and carries visOnly.
        // alignAfterPush receives false when there is no undoMngrEx.
        p.alignAfterPush(p.undoMngrEx && p.undoMngrEx->pushUndo(act, b, cn, visOnly));
    }
    // Each layer is transformed within its own box, so layers of different sizes each use their
    // own extent.
    for (int32_t i = 0; i < p.getLayerCount(); ++i) {
        CLayerData* ld = p.getLayerData(i);
        if (!visOnly || ld->visible) CUndoMngrEx::doLayerCmd(ld, cn, wholeBox(ld));
    }
    p.UpdateVRAM(true, true);
    TFlowImage* f = flow ? flow : p.getActiveFlow();
    // The flow is set to the active layer before EventLayerActive runs. EventLayerActive is also
    // called when f is null; setActiveLayer checks the flow for null.
    if (f) p.setFlow(f, p.ActiveLayer(), true);
    p.EventLayerActive(f, p.ActiveLayer());
    return true;
}

}  // namespace

bool TPaper::eventAllLayerCmd(TFlowImage* flow, udCmdName cn, bool undo)
{
    return docCommand(*this, flow, cn, false, undo, 32);
}

bool TPaper::eventVisLayerCmd(TFlowImage* flow, udCmdName cn, bool undo)
{
    return docCommand(*this, flow, cn, true, undo, 16);
}

// These four menu commands always record. all picks every layer, otherwise only the visible ones.
bool TPaper::EventEditUpsideDown(TFlowImage* flow, bool all)
{
    return all ? eventAllLayerCmd(flow, udcnCmdVisFlipTB, true) : eventVisLayerCmd(flow, udcnCmdVisFlipTB, true);
}

bool TPaper::EventEditMirror(TFlowImage* flow, bool all)
{
    return all ? eventAllLayerCmd(flow, udcnCmdVisFlipLR, true) : eventVisLayerCmd(flow, udcnCmdVisFlipLR, true);
}

bool TPaper::EventEditNegaPosi(TFlowImage* flow, bool all)
{
    return all ? eventAllLayerCmd(flow, udcnCmdVisNot, true) : eventVisLayerCmd(flow, udcnCmdVisNot, true);
}

bool TPaper::EventEdit180(TFlowImage* flow, bool all)
{
    return all ? eventAllLayerCmd(flow, udcnCmdVisRot180, true) : eventVisLayerCmd(flow, udcnCmdVisRot180, true);
}

// ---- one layer, whole image ----

bool TPaper::eventLayerCmd(TFlowImage* flow, int32_t index, udCmdName cn, bool undo)
{
    CLayerData* ld = getLayerData(index);
    if (!ld || !ld->imageTC || !isLayerCmd(cn)) return false;
    TFlowImage* f = flow ? flow : getActiveFlow();
    // The command runs before anything is recorded, so a failing command leaves no event and no
    // undo behind.
    if (!CUndoMngrEx::doLayerCmd(ld, cn, wholeBox(ld))) {
        warnCmdFailed();
        return false;
    }
    if (undo) {
        // The event names the same layer in both index arguments, with code 32 + offset. For
        // example, udcnCmdFlipTB records 33.
        if (!recorded(eventMngr->pushEventLayerCmd(index, index, uint8_t(32 + cmdOffset(cn))))) {
            // The commands are their own inverse: the layer goes back as it was.
            CUndoMngrEx::doLayerCmd(ld, cn, wholeBox(ld));
            return false;
        }
        alignAfterPush(UndoStock(index, cn));
    }
    setModified();
    UpdateVRAM(true, true);
    PreviewRefresh(false, index);
    // The flow is refreshed only when it already shows this layer.
    if (f && f->m_layerIdx == index) setFlow(f, index, true);
    return true;
}

bool TPaper::orgEventLayerUpsideDown(TFlowImage* flow, int32_t index, bool undo)
{
    return eventLayerCmd(flow, index, udcnCmdFlipTB, undo);
}

bool TPaper::orgEventLayerMirror(TFlowImage* flow, int32_t index, bool undo)
{
    return eventLayerCmd(flow, index, udcnCmdFlipLR, undo);
}

bool TPaper::orgEventLayerNegaposi(TFlowImage* flow, int32_t index, bool undo)
{
    return eventLayerCmd(flow, index, udcnCmdNot, undo);
}

bool TPaper::orgEventLayer180(TFlowImage* flow, int32_t index, bool undo)
{
    return eventLayerCmd(flow, index, udcnCmdRot180, undo);
}

// ---- one layer, inside the selection ----

bool TPaper::eventLayerCmdEx(TFlowImage* flow, int32_t idx, int32_t midx, udCmdName cn, bool noprt, bool undo)
{
    // With midx < 0 the current mask is used, and an explicit midx must name an existing mask. A
    // missing mask, an empty mask or an empty enabled rectangle makes the command apply to the
    // whole layer instead.
    CLayerData* ld = getLayerData(idx);
    if (!ld || !ld->imageTC || !isLayerCmd(cn)) return false;
    const CMaskData* md = maskMngr ? maskMngr->getMask(midx < 0 ? maskMngr->curIndex : midx) : nullptr;
    if (midx >= 0 && !md) return false;
    sRect r{};
    if (!md || !md->hasMask() || !md->getMaskEnbRect(r) || r.x0 >= r.x1 || r.y0 >= r.y1)
        return eventLayerCmd(flow, idx, cn, undo);
    // The selection's rectangle in layer coordinates, cut to the image: a
    // selection beside the layer changes nothing, so nothing is recorded.
    const sRect lr{.x0 = r.x0 + ld->viewPos.x, .y0 = r.y0 + ld->viewPos.y, .x1 = r.x1 + ld->viewPos.x,
                   .y1 = r.y1 + ld->viewPos.y};
    // Adding viewPos moves the paper rectangle into the layer. For example, a selection from x 10
    // to 50 with viewPos.x = 5 gives a box at x 15 with width 40.
    sBox box{.x = lr.x0, .y = lr.y0, .w = lr.x1 - lr.x0, .h = lr.y1 - lr.y0};
    if (!exUtils::clipBoxByBox(box, wholeBox(ld))) return false;
    TFlowImage* f = flow ? flow : getActiveFlow();
    // The transform runs on the flow's image for layer idx. It reaches the layer only through the
    // blit further down, which goes through the mask md.
    if (!f || !setFlow(f, idx, true) || !f->image().isEnable()) return false;
    bool ok = false;
    switch (cn) {
    case udcnCmdFlipLR: ok = mtcTransform::flipLR(f->image(), box); break;
    case udcnCmdFlipTB: ok = mtcTransform::flipTB(f->image(), box); break;
    case udcnCmdRot180: ok = mtcTransform::rot180(f->image(), box); break;
    default: {
        sBox b = box;
        // XOR with 0x00FFFFFF inverts the three low bytes of every pixel in the box and leaves the
        // top byte as it is.
        ok = f->image().effectXor(b, 0x00FFFFFF);
        break;
    }
    }
    // Nothing has been blitted to the layer yet, so on a failed transform, or a failed record
    // below, refreshing the flow is all that is needed before returning.
    if (!ok) {
        warnCmdFailed();
        RefreshFlow(f, idx, false);
        return false;
    }
    if (undo) {
        // The code is 48 + offset (udcnCmdRot180 gives 50), and noprt is stored as 1 or 0.
        if (!recorded(eventMngr->pushEventLayerCmdEx(idx, midx, noprt ? 1 : 0, 0, uint8_t(48 + cmdOffset(cn))))) {
            RefreshFlow(f, idx, false);
            return false;
        }
        // The undo covers only the box and is taken before the blit changes the layer.
        alignAfterPush(undoStockPart(idx, box, udcnImageBox));
    }
    const TPoint dpos{box.x, box.y};
    // The wrappers pass noprt as the negation of the layer's mask protection, so an unprotected
    // layer gets the alpha blit.
    if (noprt)
        layer2::bltLayerToLayerAlpha(*ld, f->image(), dpos, *md, box);
    else
        layer2::bltLayerToLayer(*ld, f->image(), dpos, *md, box);
    const sRect br = exUtils::boxToRect(box);
    RefreshFlow(f, idx, &br, false);
    // RefreshFlow takes the box in layer coordinates. The view update subtracts viewPos again to
    // get back to paper coordinates.
    dispatchView(idx, sRect{.x0 = br.x0 - ld->viewPos.x, .y0 = br.y0 - ld->viewPos.y, .x1 = br.x1 - ld->viewPos.x,
                            .y1 = br.y1 - ld->viewPos.y});
    setModified();
    return true;
}

bool TPaper::eventLayerFlipLR(TFlowImage* flow, int32_t idx, bool undo)
{
    return eventLayerCmdEx(flow, idx, -1, udcnCmdFlipLR, !isLayerMaskProtected(idx), undo);
}

bool TPaper::eventLayerFlipTB(TFlowImage* flow, int32_t idx, bool undo)
{
    return eventLayerCmdEx(flow, idx, -1, udcnCmdFlipTB, !isLayerMaskProtected(idx), undo);
}

bool TPaper::eventLayerNega(TFlowImage* flow, int32_t idx, bool undo)
{
    return eventLayerCmdEx(flow, idx, -1, udcnCmdNot, !isLayerMaskProtected(idx), undo);
}

bool TPaper::eventLayerRot180(TFlowImage* flow, int32_t idx, bool undo)
{
    return eventLayerCmdEx(flow, idx, -1, udcnCmdRot180, !isLayerMaskProtected(idx), undo);
}

// ---- a new layer in place of the old one ----

bool TPaper::replaceLayerEvent(TFlowImage* flow, int32_t idx, std::unique_ptr<CLayerData> nl, bool undo,
                               const std::function<bool()>& record, udCmdName cn)
{
    // The new layer's id is read before ownership moves into the layer manager. The new layer is
    // swapped in first. If recording then fails, the old layer goes back and the new one is
    // deleted.
    if (!nl || !isIndexValid(idx)) return false;
    const int32_t newId = nl->uniqueID;
    CLayerData* old = layerMngr->__replaceLayerData(idx, nl.release());
    if (undo && !recorded(record())) {
        delete layerMngr->__replaceLayerData(idx, old);
        return false;
    }
    // When the stack undo takes the old layer, it owns it. Otherwise, including every call without
    // undo, the old layer is freed here.
    const bool kept = undo && pushStackUndo(old, cn, idx, newId, UDATA::fromObj(undoView()), 0);
    if (!kept) delete old;
    afterLayerReplaced(flow, idx);
    return true;
}

void TPaper::afterLayerReplaced(TFlowImage* flow, int32_t idx)
{
    setModified();
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f && idx == ActiveLayer()) setFlow(f, idx, true);
    dispatchView(idx);
}

namespace {

// A failed build stays null, and replaceLayerEvent then returns false without touching the stack.
std::unique_ptr<CLayerData> refitted(const sSize& paper, std::unique_ptr<CLayerData> nl)
{
    if (nl) layer2::refitLayer(paper, nl);
    return nl;
}

}  // namespace

// A right turn records code 36 and a left turn 37. The wait cursor spans both building the turned
// layer and swapping it in.
bool TPaper::eventLayerRotate90(TFlowImage* flow, int32_t idx, bool right, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld || !ld->imageTC) return false;
    if (m_ownerDW) m_ownerDW->beginWait();
    const bool ok = replaceLayerEvent(
        flow, idx, refitted(m_paperSize, layer2::makeRotate90Layer(m_paperSize, *ld, right)), undo,
        [&] { return eventMngr->pushEventLayerCmd(idx, 0, right ? 36 : 37); }, udcnComplexReplaceLayer);
    if (m_ownerDW) m_ownerDW->endWait();
    return ok;
}

namespace {

// The angle is stored bit for bit through bit_cast, so non-finite angles are refused before
// anything is built. For example, 90.0f is stored as 0x42B40000. The first resampler records code
// 38 and the second 40.
bool rotateEvent(TPaper& p, TFlowImage* flow, int32_t idx, float deg, bool undo, bool second)
{
    CLayerData* ld = p.getLayerData(idx);
    if (!ld || !ld->imageTC || !std::isfinite(deg)) return false;
    const sSize paper = p.m_paperSize;
    auto nl = second ? layer2::makeRotatedLayer2(paper, *ld, deg) : layer2::makeRotatedLayer(paper, *ld, deg);
    return p.replaceLayerEvent(
        flow, idx, refitted(paper, std::move(nl)), undo,
        [&] { return p.eventMngr->pushEventLayerCmdEx(idx, 0, std::bit_cast<uint32_t>(deg), 0, second ? 40 : 38); },
        udcnComplexReplaceLayer);
}

// The target size must pass the paper size limits, so w and h are positive when they are stored
// unsigned. The codes are 39 and 41.
bool zoomEvent(TPaper& p, TFlowImage* flow, int32_t idx, int32_t w, int32_t h, bool undo, bool second)
{
    CLayerData* ld = p.getLayerData(idx);
    if (!ld || !ld->imageTC || !TPaper::isPaperSizeValid(w, h)) return false;
    const sSize paper = p.m_paperSize;
    auto nl = second ? layer2::makeZoomedLayer2(paper, *ld, w, h) : layer2::makeZoomedLayer(paper, *ld, w, h);
    return p.replaceLayerEvent(flow, idx, refitted(paper, std::move(nl)), undo, [&] {
        return p.eventMngr->pushEventLayerCmdEx(idx, 0, uint32_t(w), uint32_t(h), second ? 41 : 39);
    }, udcnComplexReplaceLayer);
}

}  // namespace

bool TPaper::eventLayerRotate(TFlowImage* flow, int32_t idx, float deg, bool undo)
{
    return rotateEvent(*this, flow, idx, deg, undo, false);
}

bool TPaper::eventLayerRotate2(TFlowImage* flow, int32_t idx, float deg, bool undo)
{
    return rotateEvent(*this, flow, idx, deg, undo, true);
}

bool TPaper::eventLayerZoom(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, bool undo)
{
    return zoomEvent(*this, flow, idx, w, h, undo, false);
}

bool TPaper::eventLayerZoom2(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, bool undo)
{
    return zoomEvent(*this, flow, idx, w, h, undo, true);
}

// ---- clearing ----

bool TPaper::ClearLayer(int32_t index, const sBox& box)
{
    // Fills the box with the background colour of the layer's mode. There is no record, no undo
    // and no screen refresh.
    CLayerData* ld = getLayerData(index);
    return ld && ld->imageTC && ld->imageTC->fillImage(box, getLayerModeBgColor(ld->mode));
}

void TPaper::fillLayerMask(int32_t idx, uint32_t val)
{
    // An invalid index is ignored.
    if (CLayerData* ld = getLayerData(idx)) ld->fillAlpha(val);
}

bool TPaper::EventLayerClear(TFlowImage* flow, int32_t index, bool undo)
{
    CLayerData* ld = getLayerData(index);
    if (!ld || !ld->imageTC) return false;
    if (undo) {
        // Code 2 is recorded and a whole-image undo stocked before the layer is cleared.
        if (!recorded(eventMngr->pushEventLayerCmd(index, index, 2))) return false;
        alignAfterPush(UndoStock(index, udcnImageAll));
    }
    ld->clearImage();
    // The newer drawing engine clears to transparent alpha (0), the older one to opaque (255).
    ld->fillAlpha(isDrawProcNew() ? 0 : 255);
    ld->imageTC->shrinkMemory();
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f && f->m_layerIdx == index) setFlow(f, index, true);
    UpdateVRAM(true, true);
    ld->initPreview(isDrawProcNew());
    return true;
}
