// The paper's events that rebuild layer content: merging all visible layers
// or one layer into the one below, pasting an image as a new layer or into a
// layer, moving a layer (growing it where the move would uncover the paper,
// with or without the selection) and cutting away what lies off the paper.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "recording/chunk_file.h"
#include "recording/clipboard_exchange.h"
#include "document/layer_transform.h"
#include "document/paper.h"
#include "platform/zb_config.h"
#include "raster/block_image.h"
#include "raster/ex_utils.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// The box of the layer's whole image, starting at the image origin; it serves as the source box
// for blits and as the clip box when cutting. ld->imageTC must not be null.
sBox imageBoxOf(const CLayerData* ld)
{
    return sBox{.x = 0, .y = 0, .w = ld->imageTC->imageSize.x, .h = ld->imageTC->imageSize.y};
}

}  // namespace

// ---- merging everything visible ----

bool TPaper::canBindLayerAll(int32_t& top, bool tp, int32_t ver) const
{
    // top is always written, even when the answer is false. A merge needs at least two visible
    // layers, and the first visible one must be index 0. With tp every mode of layer 0 passes.
    // Otherwise ver decides: nonzero accepts only LM_MUL or LM_STD, and zero accepts anything but
    // LM_ADD and LM_SUB.
    top = layerMngr->getFirstVisIndex();
    if (getVisibleLayerCount() < 2 || top != 0) return false;
    if (tp) return true;
    const TLayerMode m = getLayerData(0)->mode;
    return ver ? (m == LM_MUL || m == LM_STD) : (m != LM_ADD && m != LM_SUB);
}

bool TPaper::eventBindLayerAll(TFlowImage* flow, bool tp, int32_t ver, bool undo)
{
    // The result is built in a separate stack, so a failure before the swap leaves the document as
    // it was. Afterwards the stack holds the old bottom and every layer that left, and it becomes
    // the undo object.
    int32_t top = -1;
    if (!canBindLayerAll(top, tp, ver)) return false;
    CLayerData* bottom = getLayerData(top);
    sRect ar{};
    // The new base covers the rectangle findMaxVisRect gives, which may reach past the paper. Its
    // width and height are checked before anything is allocated.
    findMaxVisRect(ar, true);
    const int32_t w = ar.x1 - ar.x0, h = ar.y1 - ar.y0;
    if (!isPaperSizeValid(w, h)) return false;
    if (m_ownerDW) m_ownerDW->beginWait();
    // Every return after beginWait goes through done, so endWait is always paired with it.
    auto done = [&](bool r) {
        if (m_ownerDW) m_ownerDW->endWait();
        return r;
    };
    auto stack = std::make_unique<CLayerMngr>(layer2::kNewStackCapacity);
    stack->wholeSize = m_paperSize;
    stack->prevSize = layerMngr->prevSize;
    const int32_t bi = stack->addLayer(w, h, LM_STD, false, 255, true);
    CLayerData* base = stack->getLayer(bi);
    if (!base) return done(false);
    // The image's left edge lies at paper x = -viewPos.x. For example, ar.x0 = -30 and ar.x1 =
    // 1030 on a 1000-wide paper give w = 1060 and viewPos.x = 30, so image column 0 sits 30 pixels
    // left of the paper.
    base->viewPos = TPoint{-ar.x0, -ar.y0};
    base->viewSize = m_paperSize;
    base->title = bottom->title;
    // The merge starts from the colour getLayerModeBgColor gives for the old bottom layer's mode,
    // and the title carries over too.
    base->imageTC->fillImageAll(getLayerModeBgColor(bottom->mode));

    // Merge from the bottom up; clipped layers go in through their base.
    // The group table starts empty and is walked as the view walks it: what
    // the last view composition left there is no part of the document.
    tblLyrGrpAttr.fill(SLyrGrpAttr{0, 0, 0});
    // updtGrpLyrTbl runs for every unclipped layer, invisible ones included, so the group table
    // advances exactly as the view's walk does. eff is the opacity it returns, and a layer with
    // eff 0 adds nothing.
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        CLayerData* ld = getLayerData(i);
        if (ld->underLyrClip && i > 0) continue;
        const uint8_t eff = updtGrpLyrTbl(i);
        if (!ld->visible || eff == 0 || !ld->imageTC) continue;
        std::unique_ptr<CLayerData> temp;
        CLayerData* src = ld;
        // A base with clipped members is merged as a temporary copy with its visible members
        // blitted in, so the document's own layers stay unchanged.
        if (layerMngr->countClipMember(i) > 0) {
            temp = std::make_unique<CLayerData>(ld->index, false);
            if (!temp->createLayer(*ld)) {
                zbConfig::showWarning(zbRes::loadString(zbStr::S_LAYER_INIT_FAILED));
                return done(false);
            }
            for (int32_t k = 1; k <= layerMngr->countClipMember(i); ++k) {
                const CLayerData* member = getLayerData(i + k);
                if (member->visible) temp->clipBltToLayer(*member);
            }
            src = temp.get();
        }
        // src may be a document layer, so its opacity is set to eff only for this one mix and then
        // restored, whichever branch runs.
        const uint8_t was = src->trans;
        src->trans = eff;
        const TPoint pos = layerData::offsetOf(base->viewPos, src->viewPos);
        // With tp the layer is mixed by mixWithEx with the given version. Otherwise it is blitted
        // with the put function of its layer parameters, and a layer whose parameters cannot be
        // made contributes nothing.
        if (tp) {
            base->mixWithEx(*src, pos, imageBoxOf(src), ver);
        } else {
            SLayerParam row{};
            if (layerAttr::makeLayerParam(*src, row))
                base->imageTC->layerBlt(src->imageTC, pos, imageBoxOf(src), eff, row.fnPutA);
        }
        src->trans = was;
    }
    // Without tp the result is made fully opaque.
    if (!tp) base->fillAlpha(255);
    base->imageTC->shrinkMemory();
    base->resizePreview(layerMngr->prevSize.x, layerMngr->prevSize.y);
    base->updatePreview();

    // Which layers leave the document: every visible one with its clipped
    // members, and the bottom's members. They keep their index fields, by
    // which the undo puts them back.
    std::vector<int32_t> leaving;
    // Index 0 is not listed, because the swap below exchanges it instead. A clipped layer leaves
    // only when its clip parent is visible, and this covers the bottom's members, since index 0 is
    // visible. An unclipped layer leaves when it is visible. Invisible layers and members of
    // invisible parents stay.
    for (int32_t i = 1; i < getLayerCount(); ++i) {
        const CLayerData* ld = getLayerData(i);
        if (ld->underLyrClip) {
            const int32_t b = layerMngr->getClipParent(i);
            if (b >= 0 && getLayerData(b)->visible) leaving.push_back(i);
        } else if (ld->visible) {
            leaving.push_back(i);
        }
    }
    // The event is recorded before the document changes, so a failed write leaves nothing to take
    // back. The third value packs tp into the low byte and ver above it: tp = true with ver = 2
    // gives 513.
    if (undo && !recorded(eventMngr->pushEventGlobalData2(10, ActiveLayer(), uint16_t(top),
                                                          uint32_t(tp ? 1 : 0) + uint32_t(ver) * 256, 0)))
        return done(false);
    // Both ids are read before the layers are renumbered.
    const int32_t resultId = base->uniqueID, activeId = layerMngr->index2id(ActiveLayer());
    // The new stack takes the leaving layers first (that may need memory);
    // only then do they leave the document, which cannot fail.
    try {
        // On bad_alloc the stack gives up the layers it took so far, since the document still
        // holds them, and the event already written is withdrawn.
        for (const int32_t i : leaving) stack->insertAt(stack->getLayerCount(), getLayerData(i));
    } catch (const std::bad_alloc&) {
        stack->takeOutLayersAbove(0);
        if (undo) withdrawEvent();
        zbConfig::showWarning(zbRes::loadString(zbStr::S_EVENT_NO_MEMORY));
        return done(false);
    }
    // Extraction runs from the highest index down so the lower indices still point at the same
    // layers. For leaving = {2, 5}, removing 2 first would shift layer 5 to 4.
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) layerMngr->extractAt(*it);
    // The merged base takes index 0 of the document, and the old bottom takes index 0 of the
    // stack. The stack then holds everything the undo needs to restore.
    layerMngr->swapLayer(0, stack.get(), 0, false);
    layerMngr->chkCurIndex();
    layerMngr->renumberIndex();
    layerMngr->makeGroupAry();
    // The stack is released only when the undo record accepted it. Otherwise the unique_ptr
    // deletes it, together with the layers that left.
    if (undo && pushStackUndo(stack.get(), udcnComplexBindAllLayers, top, resultId, activeId, 1)) stack.release();
    TFlowImage* f = flow ? flow : getActiveFlow();
    // -1 names no layer, so the flow no longer counts as holding one before the merged layer is
    // activated.
    if (f) f->m_layerIdx = -1;
    EventLayerActive(f, top);
    setModified();
    layerMngr->updatePreviewAll();
    UpdateVRAM(true, true);
    return done(true);
}

// ---- merging into the layer below ----

bool TPaper::CanLayerCombLower(int32_t index)
{
    if (!isIndexValid(index)) return false;
    // The new drawing process asks the layer manager; the old one only needs a layer below.
    return isDrawProcNew() ? layerMngr->canBindBelow(index) : index > 0;
}

bool TPaper::bindBelow(TFlowImage* flow, int32_t idx, int32_t ver, bool withVer, bool undo)
{
    if (!CanLayerCombLower(idx)) return false;
    CLayerData* upper = getLayerData(idx);
    CLayerData* lower = getLayerData(idx - 1);
    // The merge refuses an unknown mix version (clipped merges take none):
    // checked first, so that no event of a refused merge is recorded.
    const bool clipped = upper->underLyrClip && !((ver & 0x20000) && lower->underLyrClip);
    // clipped is false when bit 0x20000 asks for a clip-to-clip merge and both layers are clipped.
    // For example, ver = 0x20002 with both layers clipped checks version 2, which passes.
    if (!clipped && (ver & 0xFFFF) > 3) return false;
    if (m_ownerDW) m_ownerDW->beginWait();
    bool kept = false;
    // The event is recorded first and the undo record second, and the record's object stays null.
    // kept tells bindLayer whether an undo record exists to take what it needs.
    if (isDrawProcNew()) {
        if (undo) {
            const bool rec = withVer ? eventMngr->pushEventLayerCmdEx(idx, idx - 1, uint32_t(ver), 0, 10)
                                     : eventMngr->pushEventLayerCmd(idx, idx - 1, 5);
            if (!recorded(rec)) {
                if (m_ownerDW) m_ownerDW->endWait();
                return false;
            }
            kept = pushStackUndo(nullptr, udcnComplexBindLayer, idx, idx - 1, upper->uniqueID, withVer ? ver : 0);
        }
        if (!layerMngr->bindLayer(idx - 1, idx, ver, kept)) {
            // Both layers stay as they were; the record and the event go.
            CUndoData* ud = nullptr;
            // Only a top record that belongs to this merge is removed. Its object and second value
            // are cleared before the pop.
            if (kept && undoMngrEx->getTopUndo(ud) && ud->cmdName == udcnComplexBindLayer) {
                ud->dataObj = nullptr;
                ud->dataVal2 = UDATA();
                undoMngrEx->popUndo();
            }
            if (undo) withdrawEvent();
            if (m_ownerDW) m_ownerDW->endWait();
            return false;
        }
    } else {
        // The old drawing process blits straight into the lower layer, and this branch records
        // neither an event nor an undo.
        upper->oldBltTo(lower);
        lower->updatePreview();
    }
    // The upper layer leaves the list. It is deleted only when no undo record was kept.
    CLayerData* out = layerMngr->removeAt(idx);
    if (!kept) delete out;
    layerMngr->makeGroupAry();
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f) f->m_layerIdx = -1;
    // The lower layer, now holding both, becomes active.
    EventLayerActive(f, idx - 1);
    setModified();
    PreviewRefresh(false, idx - 1);
    UpdateVRAM(true, true);
    if (m_ownerDW) m_ownerDW->endWait();
    return true;
}

bool TPaper::EventLayerCombLower(TFlowImage* flow, int32_t index, bool undo)
{
    // The legacy form records with packet code 5 and merges with version 0.
    return bindBelow(flow, index, 0, false, undo);
}

bool TPaper::eventLayerBindBelow(TFlowImage* flow, int32_t idx, int32_t ver, bool undo)
{
    // This form records the version with packet code 10.
    return bindBelow(flow, idx, ver, true, undo);
}

// ---- pasting ----

namespace {

// The size of a pasted layer: the image and the paper, and what the header
// asks for; false when it does not fit the core's limits (the header may
// come from another program).
bool pastedSize(const TMTC* tc, const SOlyHeader* hdr, const sSize& paper, sSize& out)
{
    // Sizes are computed in 64 bits and checked before they are narrowed. Without flag 0x0040 the
    // header's view position is added: image 800x600, paper 1000x700 and viewPos (50,20) give
    // 1050x720. With the flag the size grows to fit the header's image size and viewPos plus the
    // paper: imgSize (1200,600) and viewPos (100,0) give 1200x700.
    int64_t w = std::max<int64_t>(tc->m_dwWidth, paper.x), h = std::max<int64_t>(tc->m_dwHeight, paper.y);
    if (hdr) {
        if (hdr->flags & 0x0040) {
            w = std::max({w, int64_t(hdr->imgSize.x), int64_t(hdr->viewPos.x) + paper.x});
            h = std::max({h, int64_t(hdr->imgSize.y), int64_t(hdr->viewPos.y) + paper.y});
        } else {
            w += hdr->viewPos.x;
            h += hdr->viewPos.y;
        }
    }
    // A negative header offset can make w or h less than 1.
    if (w < 1 || h < 1 || w >= CDibCore::kMaxSide || h >= CDibCore::kMaxSide) return false;
    out = sSize{int32_t(w), int32_t(h)};
    return TPaper::isPaperSizeValid(out.x, out.y);
}

bool usableImage(const TMTC* tc)
{
    return tc && tc->isEnable() && tc->m_dwWidth > 0 && tc->m_dwHeight > 0;
}

}  // namespace

bool TPaper::pasteNewLayer(TFlowImage* flow, const TMTC* tc, const SOlyHeader* hdr, const char16_t* nam, bool atTop,
                           bool undo)
{
    sSize size{};
    // All refusals come before the layer list is touched.
    if (!usableImage(tc) || !CanLayerAdd(-1) || !pastedSize(tc, hdr, m_paperSize, size)) return false;
    const int32_t prev = ActiveLayer(), prevId = layerMngr->index2id(prev);
    // atTop puts the layer above all others; otherwise it goes directly above the active layer.
    const int32_t n = atTop ? layerMngr->addLayer(size.x, size.y, LM_STD, false, 255, true)
                            : layerMngr->addLayerAt(prev + 1, size.x, size.y, LM_STD, false, 255, true);
    if (n < 0) return false;
    CLayerData* ld = getLayerData(n);
    layerMngr->renumberIndex();
    layerMngr->setDefaultCaption(n, 1);
    // This is used on every failure after the layer was added, including a failed record.
    const auto dropLayer = [&] {
        delete layerMngr->removeAt(n);
        --layerMngr->totalNum;  // the stream never named it
    };
    // A picture that does not fit in memory is not pasted at all: the layer
    // goes again, and the failure reaches the command, which tells it (the
    // player takes a false answer as a packet that failed).
    bool whole = false;
    try {
        // whole is set only when no bad_alloc escaped and the watch saw no failed block commit.
        blockImage::CommitFailureWatch watch;
        ld->viewPos = TPoint{0, 0};
        ld->viewSize = m_paperSize;
        ld->resizePreview(layerMngr->prevSize.x, layerMngr->prevSize.y);
        const sBox box{.x = 0, .y = 0, .w = tc->m_dwWidth, .h = tc->m_dwHeight};
        ld->imageTC->bltFrom(tc, TPoint{0, 0}, box, 255);
        ld->imageTC->shrinkMemory();
        if (hdr) zbClip::applyLayerAttr(*ld, *hdr, nam);
        ld->updatePreview();
        whole = !watch.failed();
    } catch (const std::bad_alloc&) {
    }
    if (!whole) {
        dropLayer();
        // Under undo the failure leaves as bad_alloc; during replay it leaves as false.
        if (undo) throw std::bad_alloc();
        return false;
    }
    if (undo) {
        // The event is recorded only once the content is complete. Code 1 marks a top paste and 4
        // a paste above the active layer. The undo record's result is not checked.
        if (!recorded(eventMngr->pushEventImage(prev, tc, hdr, nam, atTop ? 1 : 4))) {
            dropLayer();
            return false;
        }
        pushStackUndo(nullptr, udcnComplexPasteLayer, n, ld->uniqueID, prev, prevId);
    }
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f) setFlow(f, n, true);
    EventLayerActive(f, n);
    setModified();
    UpdateVRAM(true, true);
    PreviewRefresh(false, n);
    if (m_ownerDW) m_ownerDW->updateWindow();
    return true;
}

bool TPaper::eventPasteNewLayer(TFlowImage* flow, const TMTC* tc, const SOlyHeader* hdr, const char16_t* nam,
                                bool undo)
{
    return pasteNewLayer(flow, tc, hdr, nam, false, undo);
}

bool TPaper::eventPasteNewLayerA(TFlowImage* flow, const TMTC* tc, const SOlyHeader* hdr, const char16_t* nam,
                                 bool undo)
{
    return pasteNewLayer(flow, tc, hdr, nam, true, undo);
}

bool TPaper::layerPaste(TFlowImage* flow, int32_t idx, const TMTC* tc, const SOlyHeader* hdr, const char16_t* name,
                        uint8_t code, bool undo, const std::function<void(int32_t, int32_t)>& rowsTaken)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld || !ld->imageTC || !usableImage(tc)) return false;
    // The copied box is the overlap of the image and the layer, both taken from the origin. A
    // 2000x500 image pasted into a 1000x800 layer copies 1000x500.
    const sBox box{.x = 0,
                   .y = 0,
                   .w = std::min(tc->m_dwWidth, ld->imageTC->imageSize.x),
                   .h = std::min(tc->m_dwHeight, ld->imageTC->imageSize.y)};
    if (undo) {
        if (!recorded(eventMngr->pushEventImage(idx, tc, hdr, name, code))) return false;
        // The area the paste will cover is saved for undo before it is overwritten.
        alignAfterPush(undoStockPart(idx, box, udcnImagePaste));
    }
    bool ok = true;
    if (!rowsTaken) {
        ok = ld->imageTC->bltFrom(tc, TPoint{0, 0}, box, 255);
    } else {
        // Bands of whole block rows, so that each block is written as the
        // whole paste writes it; the rows of one are let go before the next
        // takes its memory.
        constexpr int32_t kBand = 256;
        static_assert(kBand % CBlockVMTC::kBlockUnit == 0);
        // rowsTaken is called after each band, even one whose blit failed, and the loop stops
        // after a failure. For h = 600 the calls are (0,256), (256,512) and (512,600).
        for (int32_t y = 0; ok && y < box.h; y += kBand) {
            const sBox band{.x = 0, .y = y, .w = box.w, .h = std::min(kBand, box.h - y)};
            ok = ld->imageTC->bltFrom(tc, TPoint{0, y}, band, 255);
            rowsTaken(y, y + band.h);
        }
    }
    // The shrink, header attributes and preview run even after a failed blit, and ok reports only
    // whether the blits succeeded.
    ld->imageTC->shrinkMemory();
    if (hdr) zbClip::applyLayerAttr(*ld, *hdr, name);
    ld->updatePreview();
    setModified();
    UpdateVRAM(true, true);
    TFlowImage* f = flow ? flow : getActiveFlow();
    // The flow is reloaded only if it holds this layer.
    if (f && f->m_layerIdx == idx) setFlow(f, idx, true);
    return ok;
}

bool TPaper::eventLayerPaste(TFlowImage* flow, int32_t idx, const TMTC* tc, const SOlyHeader* hdr,
                             const char16_t* name, bool undo, const std::function<void(int32_t, int32_t)>& rowsTaken)
{
    // Packet code 3 is used, with the optional banded writing.
    return layerPaste(flow, idx, tc, hdr, name, 3, undo, rowsTaken);
}

bool TPaper::eventLayerPasteA(TFlowImage* flow, int32_t idx, const TMTC* tc, const SOlyHeader* hdr,
                              const char16_t* name, bool undo)
{
    // Packet code 0 is used, always in a single blit.
    return layerPaste(flow, idx, tc, hdr, name, 0, undo);
}

// ---- moving ----

int32_t TPaper::calcLayerMoveState(const CLayerData* ld, int32_t dx, int32_t dy) const
{
    if (!ld || !ld->imageTC) return 0;
    // The image spans paper x from x0 to x1 after the move, in 64 bits so that large offsets
    // cannot overflow. Bit 1 means the paper would be uncovered horizontally, bit 2 vertically.
    // Example: a 1000-wide image at viewPos.x = 0 on a 1000-wide paper, moved dx = 10, gives x0 =
    // 10 and sets bit 1.
    const int64_t x0 = -int64_t(ld->viewPos.x) + dx, y0 = -int64_t(ld->viewPos.y) + dy;
    const int64_t x1 = x0 + ld->imageTC->imageSize.x, y1 = y0 + ld->imageTC->imageSize.y;
    int32_t t = 0;
    if (x0 > 0 || x1 < m_paperSize.x) t |= 1;
    if (y0 > 0 || y1 < m_paperSize.y) t |= 2;
    return t;
}

bool TPaper::moveSelect(int32_t midx, TPoint ofs, bool updt)
{
    // After a successful move with updt, the tool palette's mask view is refreshed for the given
    // mask, or for the current one when midx is negative.
    if (!m_undoView || !m_undoView->moveSelect(midx, ofs, updt)) return false;
    if (updt) {
        if (IToolPalette* t = paperServices::paperEnv().tool) t->UpdateMaskView(midx < 0 ? maskMngr->curIndex : midx);
    }
    return true;
}

namespace {

// Moves beyond this are refused: the layer would have to grow past the
// core's image limits anyway.
bool moveInRange(int32_t dx, int32_t dy)
{
    // The absolute value is taken in 64 bits so that INT32_MIN cannot overflow.
    return std::abs(int64_t(dx)) < CDibCore::kMaxSide && std::abs(int64_t(dy)) < CDibCore::kMaxSide;
}

// The grown extent of a move of state t: view position, size and where the
// old image goes in the new one.
bool grownExtent(const CLayerData* ld, int32_t t, int32_t dx, int32_t dy, TPoint& vp, sSize& size, TPoint& dpos)
{
    // Index 0 is x and 1 is y. An axis with its bit set grows by |d|. For positive d, the old
    // image moves to offset d and viewPos stays: width 1000 with dx = 30 gives 1030 with the old
    // image at 30. For negative d, viewPos grows by |d| and the offset stays 0. An axis without
    // its bit only shifts viewPos by -d.
    int64_t p[2] = {ld->viewPos.x, ld->viewPos.y}, s[2] = {ld->imageTC->imageSize.x, ld->imageTC->imageSize.y};
    int64_t o[2] = {0, 0};
    const int64_t d[2] = {dx, dy};
    for (int k = 0; k < 2; ++k) {
        if (t & (1 << k)) {
            s[k] += std::abs(d[k]);
            if (d[k] >= 0)
                o[k] = d[k];
            else
                p[k] -= d[k];
        } else {
            p[k] -= d[k];
        }
    }
    // The size is capped at INT32_MAX before the check so the narrowing cannot wrap; the view
    // position must fit int32 too.
    if (!TPaper::isPaperSizeValid(int32_t(std::min<int64_t>(s[0], INT32_MAX)), int32_t(std::min<int64_t>(s[1], INT32_MAX))))
        return false;
    if (p[0] < INT32_MIN || p[0] > INT32_MAX || p[1] < INT32_MIN || p[1] > INT32_MAX) return false;
    vp = TPoint{int32_t(p[0]), int32_t(p[1])};
    size = sSize{int32_t(s[0]), int32_t(s[1])};
    dpos = TPoint{int32_t(o[0]), int32_t(o[1])};
    return true;
}

}  // namespace

bool TPaper::isMoveInRange(int32_t dx, int32_t dy) { return moveInRange(dx, dy); }

std::unique_ptr<CLayerData> TPaper::makeGrownMovedLayer(CLayerData& ld, int32_t t, int32_t dx, int32_t dy,
                                                        int32_t ver) const
{
    TPoint vp{}, dpos{};
    sSize size{};
    // The result is null when the layer has no image or the grown extent is refused.
    if (!ld.imageTC || !grownExtent(&ld, t, dx, dy, vp, size, dpos)) return nullptr;
    return layer2::makeMovedLayer(ld, size, layerMngr->prevSize, m_paperSize, vp, dpos, ver);
}

bool TPaper::eventLayerMove(TFlowImage* flow, int32_t index, int32_t dx, int32_t dy, bool undo)
{
    CLayerData* ld = getLayerData(index);
    if (!ld || !ld->imageTC || !moveInRange(dx, dy)) return false;
    // A zero move succeeds without recording anything.
    if (dx == 0 && dy == 0) return true;
    // Group heads move with their members.
    if (const int32_t members = layerMngr->countGroupMember(index, true); members > 0)
        return eventLayerGroupMove(flow, index, members + 1, TPoint{dx, dy}, undo);
    const int32_t t = calcLayerMoveState(ld, dx, dy);
    // A move that would uncover the paper grows the layer instead, with version 1.
    if (t != 0) return eventLayerMoveEx(flow, index, t, dx, dy, 1, undo);
    // The old position is kept so that a failed record can restore it. The undo record stores that
    // position, not the offset.
    const TPoint was = ld->viewPos;
    ld->moveParallel(TPoint{dx, dy});
    if (undo) {
        if (!recorded(eventMngr->pushEventLayerMove(index, dx, dy))) {
            ld->viewPos = was;
            ld->updatePreview();
            return false;
        }
        alignAfterPush(pushUndo(ld, UDATA(was.x), UDATA(was.y), udcnValueLayerPos));
    }
    setModified();
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f && f->m_layerIdx == index) setFlow(f, index, true);
    UpdateVRAM(true, true);
    return true;
}

bool TPaper::eventLayerMoveEx(TFlowImage* flow, int32_t idx, int32_t t, int32_t dx, int32_t dy, int32_t ver,
                              bool undo)
{
    CLayerData* ld = getLayerData(idx);
    // t must be a move state from calcLayerMoveState, 0 to 3. replaceLayerEvent swaps in the grown
    // layer under the given record and undo command.
    if (!ld || !ld->imageTC || t < 0 || t > 3 || !moveInRange(dx, dy)) return false;
    auto nl = makeGrownMovedLayer(*ld, t, dx, dy, ver);
    if (!nl) return false;
    return replaceLayerEvent(
        flow, idx, std::move(nl), undo, [&] { return eventMngr->pushEventLayerMoveEx(idx, t, dx, dy, ver); },
        udcnComplexMoveLayerPos);
}

bool TPaper::eventLayerSelectMove(TFlowImage* flow, int32_t idx, int32_t midx, TPoint ofs, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld || !ld->imageTC || !moveInRange(ofs.x, ofs.y)) return false;
    if (ofs.x == 0 && ofs.y == 0) return true;
    // A negative midx means the current mask.
    const int32_t m = midx < 0 ? maskMngr->curIndex : midx;
    const CMaskData* md = maskMngr->getMask(m);
    // Without a selection image this becomes a plain layer move.
    if (!md || !md->hasMask()) return eventLayerMove(flow, idx, ofs.x, ofs.y, undo);
    // The undo record moves the current mask back.
    if (const int32_t members = layerMngr->countGroupMember(idx, true); members > 0)
        return eventLayerGroupSelectMove(flow, idx, midx, members + 1, ofs, undo);
    // A single layer moves only together with the current mask; any other mask index is refused
    // here, although the group path above accepts it.
    if (m != maskMngr->curIndex) return false;
    const int32_t t = calcLayerMoveState(ld, ofs.x, ofs.y);
    if (t != 0) return eventLayerSelectMoveEx(flow, idx, midx, t, ofs, undo);
    const TPoint was = ld->viewPos;
    ld->moveParallel(ofs);
    // The layer moves first and the selection second. If the selection cannot move, the layer goes
    // back.
    if (!moveSelect(m, ofs, true)) {
        ld->viewPos = was;
        ld->updatePreview();
        return false;
    }
    if (undo) {
        if (!recorded(eventMngr->pushEventLayerSelectMove(idx, midx, &ofs))) {
            ld->viewPos = was;
            ld->updatePreview();
            // When the record fails, both the layer and the selection are moved back by -ofs.
            moveSelect(m, TPoint{-ofs.x, -ofs.y}, true);
            return false;
        }
        // This undo record keeps the offset, unlike the plain move's, which keeps the old
        // position.
        alignAfterPush(pushUndo(ld, UDATA(ofs.x), UDATA(ofs.y), udcnValueLayerSelectPos));
    }
    setModified();
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f && f->m_layerIdx == idx) setFlow(f, idx, true);
    UpdateVRAM(true, true);
    return true;
}

bool TPaper::eventLayerSelectMoveEx(TFlowImage* flow, int32_t idx, int32_t midx, int32_t t, TPoint ofs, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld || !ld->imageTC || t < 0 || t > 3 || !moveInRange(ofs.x, ofs.y)) return false;
    const int32_t m = midx < 0 ? maskMngr->curIndex : midx;
    const CMaskData* md = maskMngr->getMask(m);
    // Without a selection image this becomes the grown layer move with version 1.
    if (!md || !md->hasMask()) return eventLayerMoveEx(flow, idx, t, ofs.x, ofs.y, 1, undo);
    std::unique_ptr<CLayerData> nl = makeGrownMovedLayer(*ld, t, ofs.x, ofs.y, 1);
    if (!nl) return false;
    const int32_t newId = nl->uniqueID, maskId = md->uniqueID;
    // The grown layer takes the index at once, and old keeps the previous one until the end, for
    // rollback or for the undo record.
    CLayerData* old = layerMngr->__replaceLayerData(idx, nl.release());
    if (!moveSelect(m, ofs, true)) {
        delete layerMngr->__replaceLayerData(idx, old);
        return false;
    }
    if (undo && !recorded(eventMngr->pushEventLayerSelectMoveEx(idx, midx, t, &ofs))) {
        delete layerMngr->__replaceLayerData(idx, old);
        moveSelect(m, TPoint{-ofs.x, -ofs.y}, true);
        return false;
    }
    // The undo packs (index, new layer id) and (mask index, mask id) into halves, plus the offset.
    // The old layer is deleted when the record does not keep it.
    const bool kept = undo && pushStackUndo(old, udcnComplexMoveLayerSelectPos, UDATA::halves(idx, newId),
                                            UDATA::halves(m, maskId), ofs.x, ofs.y);
    if (!kept) delete old;
    afterLayerReplaced(flow, idx);
    return true;
}

bool TPaper::eventLayerCutOutside(TFlowImage* flow, int32_t idx, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    // Only a layer whose image extends past the paper is cut; the new layer has exactly the
    // paper's size.
    if (!ld || !ld->imageTC || !ld->hasExtendSize()) return false;
    auto nl = std::make_unique<CLayerData>(ld->index, ld->hasUndo());
    if (!nl->createLayer(m_paperSize.x, m_paperSize.y, ld->mode)) return false;
    // The paper's rectangle in image coordinates starts at viewPos. Example: viewPos (-20,10) on a
    // 1000x700 paper places image column 0 at new column 20 (dpos.x = 20). When the clip finds no
    // overlap, nothing is copied.
    sBox from{.x = ld->viewPos.x, .y = ld->viewPos.y, .w = m_paperSize.x, .h = m_paperSize.y};
    TPoint dpos{0, 0};
    // Only the part of the view rectangle that lies in the image is copied.
    if (from.x < 0) dpos.x = -from.x;
    if (from.y < 0) dpos.y = -from.y;
    if (exUtils::clipBoxByBox(from, imageBoxOf(ld))) nl->imageTC->copyArea(ld->imageTC, dpos, from);
    nl->copyAttr(*ld);
    nl->viewPos = TPoint{0, 0};
    nl->viewSize = m_paperSize;
    nl->imageTC->shrinkMemory();
    nl->resizePreview(layerMngr->prevSize.x, layerMngr->prevSize.y);
    nl->updatePreview();
    // Packet code 8 names the layer as both of its indices.
    return replaceLayerEvent(
        flow, idx, std::move(nl), undo, [&] { return eventMngr->pushEventLayerCmd(idx, idx, 8); },
        udcnComplexReplaceLayer);
}
