// The paper's setup events: creating the document, its size, its layers,
// the active layer, and the refresh helpers every event method shares.
#include <algorithm>

#include "document/paper.h"
#include "raster/dib_core.h"
#include "raster/ex_utils.h"

namespace {

sBox paperBox(const sSize& s) { return sBox{.x = 0, .y = 0, .w = s.x, .h = s.y}; }

sBox rectBox(const sRect& r) { return sBox{.x = r.x0, .y = r.y0, .w = r.x1 - r.x0, .h = r.y1 - r.y0}; }

// r cut to the paper; false when nothing is left.
bool clipToPaper(sRect& r, const sSize& s)
{
    // Example: on a paper 10 wide, x from -5 to 20 becomes 0 to 10. A rectangle lying wholly right
    // of the paper ends with x0 >= x1 and returns false.
    r.x0 = std::max(r.x0, 0);
    r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, s.x);
    r.y1 = std::min(r.y1, s.y);
    return r.x0 < r.x1 && r.y0 < r.y1;
}

}  // namespace

// Both sides must be strictly below kMaxSide, and the four-byte-per-pixel size must stay below
// kMaxBytes. The product is taken in 64 bits because 40000 x 40000 x 4 = 6.4e9 would overflow 32
// bits. The fuzzing limit of 2^18 pixels equals 512 x 512.
bool TPaper::isPaperSizeValid(int32_t w, int32_t h)
{
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A fuzzer explores papers and layers of up to 512 x 512 pixels' worth:
    // larger ones are slower to make, fill and preview, not different.
    if (int64_t(w) * h > (int64_t(1) << 18)) return false;
#endif
    return w >= 1 && h >= 1 && w < CDibCore::kMaxSide && h < CDibCore::kMaxSide &&
           int64_t(w) * h * 4 < CDibCore::kMaxBytes;
}

// Expects layerMngr and maskMngr to exist. The result is true only when VRAM, the clipping image
// and the zoom cache all resize. The stored size changes even when one of them fails.
bool TPaper::changePaperSize(TFlowImage* flow, int32_t w, int32_t h)
{
    if (!isPaperSizeValid(w, h)) return false;
    m_paperSize = sSize{w, h};
    layerMngr->wholeSize = m_paperSize;
    if (!flow) flow = getActiveFlow();
    if (m_select) {
        // Legacy selections cannot follow a new size: set up afresh, disabled.
        m_select->Resize(w, h);
        // Walks slots 0 to m_maxSelect inclusive, capped at kSlots. For example, m_maxSelect = 3
        // visits four slots.
        for (uint32_t i = 0; i <= m_select->m_maxSelect && i < uint32_t(TSelectMng::kSlots); ++i)
            m_select->EventSelectDisabled(int32_t(i));
    }
    maskMngr->updatePreviewAll();
    if (IToolPalette* t = paperServices::paperEnv().tool) t->UpdateMaskView();
    if (flow) flow->changeSize(false);
    // fresh is worked out before Resize, because Resize changes the width and height it compares.
    // m_vramFresh is true only when the VRAM was disabled or a different size and every resize
    // succeeded.
    const bool fresh = !m_vram->isEnable() || m_vram->m_dwWidth != w || m_vram->m_dwHeight != h;
    const bool ok = m_vram->Resize(w, h) && resizeClippingImage(w, h) && resizeZoomCache(w, h);
    m_vramFresh = ok && fresh;
    // The whole picture is marked changed even when a resize failed.
    notePictureChanged(sBox{.x = 0, .y = 0, .w = w, .h = h});
    if (m_ownerDW) m_ownerDW->resetScrollBars();
    return ok;
}

int32_t TPaper::CreateLayer(int32_t idx, int lm, uint8_t trans, bool vis)
{
    return CreateLayer(idx, m_paperSize.x, m_paperSize.y, lm, trans, vis);
}

int32_t TPaper::CreateLayer(int32_t idx, int32_t w, int32_t h, int lm, uint8_t trans, bool vis)
{
    // The new layer takes the group level of the layer below idx, or of the top layer when idx - 1
    // is not valid. At idx 0 the level stays 0.
    int32_t level = 0;
    if (idx > 0) {
        const CLayerData* below = getLayerData(idx - 1);
        if (!below) below = getLayerData(MaxLayer());
        if (below) level = below->groupLevel;
    }
    // Without a document history (the oldest level) each layer keeps its own.
    const int32_t n = layerMngr->insertLayer(idx, w, h, lm, !undoMngrEx, trans, vis);
    // A negative result from insertLayer is passed straight back, and nothing else changes.
    if (n < 0) return n;
    CLayerData* ld = getLayerData(n);
    ld->setGroupLevel(level);
    // The oldest engines paint multiply, add and subtract layers opaque.
    if (!isDrawProcNew() && lm < LM_STD) ld->fillAlpha(255);
    return n;
}

void TPaper::changePaperColor(uint32_t col)
{
    m_canvascolor = col & 0xFFFFFF;
    UpdateVRAM(true, true);
}

bool TPaper::DeleteLayer(int32_t index) { return layerMngr->deleteLayer(index); }

bool TPaper::eventEditCreate(const std::string& name, TFlowImage* flow, int32_t pw, int32_t ph, int32_t lw,
                             int32_t lh, int32_t dpi, bool ctp, bool ltp)
{
    // Both the paper size and the first layer's size are checked before any field changes.
    if (!isPaperSizeValid(pw, ph) || !isPaperSizeValid(lw, lh)) return false;
    if (m_ownerDW) m_ownerDW->beginWait();
    m_filename = name;
    m_paperDPI = dpi;
    bVisCanvasCol = !ctp;
    bool ok = changePaperSize(flow, pw, ph);
    clearZoomCache();
    const bool newProc = isDrawProcNew();
    // The newer engine makes an LM_STD layer at the layer size. The older one makes an LM_MUL
    // layer at the paper size and ignores lw and lh.
    const int32_t idx =
        ok ? (newProc ? CreateLayer(0, lw, lh, LM_STD, 255, true) : CreateLayer(0, pw, ph, LM_MUL, 255, true)) : -1;
    ok = idx >= 0;
    if (ok) {
        layerMngr->setDefaultCaption(idx, 1);
        CLayerData* ld = getLayerData(idx);
        ld->clearImage();
        // The layer is transparent only with the newer engine and ltp set. The preview starts
        // transparent to match.
        const bool opaque = !newProc || !ltp;
        ld->fillAlpha(opaque ? 255 : 0);
        ld->initPreview(!opaque);
        if (!flow) flow = getActiveFlow();
        setActiveLayer(flow, idx);
        UpdateVRAM(false, false);
        if (m_grad) m_grad->setPos(TPoint{0, 0}, TPoint{pw << 16, 0});
        // The create event is pushed first, and eventBeginRecording follows it.
        eventMngr->pushEventCreatePaperEx(pw, ph, lw, lh, dpi, ctp, ltp);
        eventBeginRecording();
        changeReadyState(true);
        invalidateView(false);
    }
    if (m_ownerDW) m_ownerDW->endWait();
    return ok;
}

bool TPaper::EventEditCreate(const std::string& filename, TFlowImage* flow, int32_t x, int32_t y, int32_t dpi,
                             bool ctp, bool ltp)
{
    // The same size is passed for the paper and for the first layer.
    return eventEditCreate(filename, flow, x, y, x, y, dpi, ctp, ltp);
}

void TPaper::eventBeginRecording()
{
    // The begin carries the gradient colours when the last status used them;
    // a window that only replayed has not met the main window's set yet.
    bindRecorderGradMngr();
    eventMngr->pushEventBegin();
}

bool TPaper::setActiveLayer(TFlowImage* flow, int32_t idx)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld) return false;
    layerMngr->setCurIndex(idx);
    // The active stroke follows the new layer's mask protection.
    if (TStroke* st = getActiveStroke()) st->switchMaskProtection(ld->maskProtected, false);
    // When setFlow fails but the flow already shows idx, the flow is refreshed instead.
    if (flow && !setFlow(flow, idx, false) && flow->m_layerIdx == idx) RefreshFlow(flow, idx, false);
    return true;
}

bool TPaper::EventLayerActive(TFlowImage* flow, int32_t idx)
{
    if (!setActiveLayer(flow, idx)) return false;
    if (IToolPalette* t = paperServices::paperEnv().tool) {
        t->UpdateLayerView();
        t->UpdateMaskView();
    }
    return true;
}

bool TPaper::doLayerActive(TFlowImage* flow, int32_t idx)
{
    if (!EventLayerActive(flow, idx)) return false;
    // The status is appended only after the layer has actually become active.
    if (eventMngr) eventMngr->appendBasicStatus();
    return true;
}

void TPaper::dispatchView(int32_t idx)
{
    // When the canvas colour is hidden, the mix image is filled with a fixed colour before the
    // whole paper is redrawn.
    if (!bVisCanvasCol && m_mixTC && m_mixTC->isEnable()) m_mixTC->fillAll(0xCCCCCC);
    dispatchView(idx, sRect{.x0 = 0, .y0 = 0, .x1 = m_paperSize.x, .y1 = m_paperSize.y});
}

void TPaper::dispatchView(int32_t idx, const sRect& r)
{
    sRect c = r;
    // The rectangle is clipped to the paper and nothing outside it updates. The tool palette's
    // layer view is refreshed only for a layer that is not active.
    if (!clipToPaper(c, m_paperSize)) return;
    UpdateVRAMPart(rectBox(c), true, true);
    updateViewPart(m_ownerDW, &c);
    PreviewRefresh(false, idx, rectBox(c));
    if (idx != ActiveLayer()) {
        if (IToolPalette* t = paperServices::paperEnv().tool) t->UpdateLayerView(idx);
    }
}

void TPaper::dispatchViewFast(int32_t idx, const sRect* r, bool prv)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld || !ld->imageTC) return;
    CBlockVMTC* img = ld->imageTC;
    // Without prv only the window shows the change (a filter's live
    // preview): the navigator keeps the picture it has.
    const sBox pending = m_pictureChanged;
    const int32_t n = img->setupTraceRect();
    for (int32_t i = 0; i < n; ++i) {
        // The tracer's rectangle in layer coordinates, moved onto the paper.
        TPoint dpos{0, 0};
        sBox lb = paperBox(img->imageSize);
        if (!img->intersectTraceRect(i, dpos, lb)) continue;
        // Subtracting viewPos moves a traced rectangle onto the paper. For example, a trace at
        // layer x 100 with width 50 and viewPos.x = 30 covers paper x 70 to 120.
        sRect pr{.x0 = lb.x - ld->viewPos.x, .y0 = lb.y - ld->viewPos.y, .x1 = lb.x + lb.w - ld->viewPos.x,
                 .y1 = lb.y + lb.h - ld->viewPos.y};
        if (!clipToPaper(pr, m_paperSize)) continue;
        if (r) {
            pr.x0 = std::max(pr.x0, r->x0);
            pr.y0 = std::max(pr.y0, r->y0);
            pr.x1 = std::min(pr.x1, r->x1);
            pr.y1 = std::min(pr.y1, r->y1);
            if (pr.x0 >= pr.x1 || pr.y0 >= pr.y1) continue;
        }
        UpdateVRAMPart(rectBox(pr), true, true);
        updateViewPart(m_ownerDW, &pr);
        if (prv) PreviewRefresh(false, idx, rectBox(pr));
    }
    if (!prv) m_pictureChanged = pending;
}

// Returns whether any area was updated. A group head with members gets one update over the union
// of the traced rectangles of layers idx to idx + members inclusive. A lone layer updates each
// traced rectangle separately.
bool TPaper::dispatchLayerView(int32_t idx, bool prv)
{
    CLayerData* head = getLayerData(idx);
    if (!head) return false;
    const int32_t members = layerMngr->countGroupMember(idx, true);
    bool any = false;
    auto traced = [&](CLayerData* ld, auto&& each) {
        if (!ld->imageTC) return;
        CBlockVMTC* img = ld->imageTC;
        const int32_t n = img->setupTraceRect();
        for (int32_t i = 0; i < n; ++i) {
            TPoint dpos{0, 0};
            sBox lb = paperBox(img->imageSize);
            if (!img->intersectTraceRect(i, dpos, lb)) continue;
            sRect pr = exUtils::boxToRect(lb);
            pr.x0 -= ld->viewPos.x;
            pr.x1 -= ld->viewPos.x;
            pr.y0 -= ld->viewPos.y;
            pr.y1 -= ld->viewPos.y;
            if (clipToPaper(pr, m_paperSize)) each(pr);
        }
    };
    if (members > 0) {
        // The union starts inverted so that the first rectangle sets it. For example, rectangles
        // spanning x 0 to 10 and x 20 to 30 join to x 0 to 30, gap included.
        sRect u{.x0 = INT32_MAX, .y0 = INT32_MAX, .x1 = INT32_MIN, .y1 = INT32_MIN};
        for (int32_t i = idx; i <= idx + members; ++i) {
            if (CLayerData* ld = getLayerData(i)) {
                traced(ld, [&](const sRect& pr) {
                    u.x0 = std::min(u.x0, pr.x0);
                    u.y0 = std::min(u.y0, pr.y0);
                    u.x1 = std::max(u.x1, pr.x1);
                    u.y1 = std::max(u.y1, pr.y1);
                });
            }
        }
        if (u.x0 < u.x1 && u.y0 < u.y1) {
            UpdateVRAMPart(rectBox(u), true, true);
            if (prv) PreviewRefresh(false, idx, rectBox(u));
            any = true;
        }
    } else {
        traced(head, [&](const sRect& pr) {
            UpdateVRAMPart(rectBox(pr), true, true);
            if (prv) PreviewRefresh(false, idx, rectBox(pr));
            any = true;
        });
    }
    return any;
}
