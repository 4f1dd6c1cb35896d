// The paper's fill events: the whole layer, a rectangle, an ellipse, a
// polygon and the gradient filled with the active stroke; the magic wand and
// the seed fill, which find a region by colour similarity and select it or
// fill it.
//
// Every fill first draws its coverage into the work alpha (layer pixels),
// limits it to the selection in force, and only then records, pushes the
// image record of the covered box and puts the colour through it: a shape
// that covers nothing leaves no event and no record.
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "brush/nib_math.h"
#include "document/flow_image.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "document/seed_fill.h"
#include "platform/cursor.h"
#include "platform/zb_config.h"
#include "raster/scan_fill.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

bool validMat(int32_t mat) { return mat >= matNew && mat <= matAnd; }

struct SSettings {
    uint8_t target;
    uint16_t limit;
};

// The stored low byte and low 16 bits of the profile's values.
SSettings fillSettings(bool wand)
{
    const IAppProfile* pr = paperServices::paperEnv().profile;
    const int32_t t = pr ? (wand ? pr->wandTarget() : pr->fillTarget()) : 0;
    const int32_t l = pr ? (wand ? pr->wandLimit() : pr->fillLimit()) : IAppProfile::kDefaultFillLimit;
    return SSettings{uint8_t(t), uint16_t(l)};
}

// The fill with a mask put replaced by its variant without the mask: the
// fills limit their coverage to the selection themselves.
Paper::fptrPutTC unmasked(Paper::fptrPutTC p)
{
    using namespace Paper::putProcs;
    if (p == tcMask) return tcPlain;
    if (p == tcMaskTone) return tcTone;
    if (p == tcGradMask) return tcGrad;
    if (p == tcGradMaskTone) return tcGradTone;
    return p;
}

// Limits ch (layer pixels, sz) to the selection when one is in force and
// finds the box of what stays non-zero. With scale false the channel is left
// as it is and only the box is found.
bool coveredBox(TChannel& ch, sSize sz, TPoint layerPos, const CMaskData* sel, bool scale, sBox& box)
{
    const int32_t w = std::min(sz.x, ch.m_dwWidth), h = std::min(sz.y, ch.m_dwHeight);
    int32_t x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = ch.seek(0, y);
        for (int32_t x = 0; x < w; ++x) {
            if (!p[x]) continue;
            uint32_t v = p[x];
            if (sel) {
                // Paper point of the layer pixel.
                const int32_t m = sel->getMaskValue(x - layerPos.x, y - layerPos.y);
                v = m <= 0 ? 0 : (v * uint32_t(m) + 127) / 255;
                if (scale) p[x] = uint8_t(v);
            }
            if (!v) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return false;
    box = sBox{.x = x0, .y = y0, .w = x1 - x0 + 1, .h = y1 - y0 + 1};
    return true;
}

// dst (cleared) receives src shifted by d, clipped to both.
void placeShifted(TChannel& dst, const TChannel& src, TPoint d)
{
    dst.PixelFill(0);
    const int64_t sx0 = std::max<int64_t>(0, -int64_t(d.x)), sy0 = std::max<int64_t>(0, -int64_t(d.y));
    const int64_t sx1 = std::min<int64_t>(src.m_dwWidth, int64_t(dst.m_dwWidth) - d.x);
    const int64_t sy1 = std::min<int64_t>(src.m_dwHeight, int64_t(dst.m_dwHeight) - d.y);
    if (sx0 >= sx1) return;
    for (int64_t y = sy0; y < sy1; ++y)
        std::memcpy(dst.seek(int32_t(sx0 + d.x), int32_t(y + d.y)), src.seek(int32_t(sx0), int32_t(y)),
                    size_t(sx1 - sx0));
}

}  // namespace

int32_t TPaper::seedTolerance(int32_t limit)
{
    const int64_t l = limit & 0xFFFF;
    return int32_t(std::min<int64_t>(2 * l * l, std::numeric_limits<int32_t>::max()));
}

// ---- applying a coverage ----

bool TPaper::applyCoverage(TFlowImage* f, int32_t idx, const sBox& box, bool erase, bool opacityInCover)
{
    TStroke* st = getActiveStroke();
    CLayerData* ld = getLayerData(idx);
    if (!st || !ld) return false;
    const int32_t keepLayer = st->m_drawLayer;
    const float keepOpaque = st->m_opaque;
    st->m_drawLayer = idx;
    // The fillers lay the opacity into the coverage already.
    if (opacityInCover) st->m_opaque = 1.0f;
    bool ok = false;
    {
        Paper::CPixelProcSaver<Paper::fptrPutCh> keepCh(Paper::fnPutCh);
        Paper::CPixelProcSaver<Paper::fptrPutTC> keepTC(Paper::fnPutTC);
        Paper::CPixelProcSaver<fptrPixelPut4core> keepBase(Paper::fnPutBase);
        Paper::setupStrokeProcs(*st, this);
        Paper::fnPutTC = unmasked(Paper::fnPutTC);
        ok = erase ? flowBltAlphaEraseMask(f, st, box) : flowBltAlphaStd(f, st, box);
    }
    st->m_drawLayer = keepLayer;
    st->m_opaque = keepOpaque;
    const sRect r{box.x, box.y, box.x + box.w, box.y + box.h};
    if (ok) RefreshFlow(f, idx, &r, true);
    f->clearAlpha();
    setFlow(f, idx, true);
    ld->updatePreview();
    dispatchLayerView(idx, true);
    if (ok) setModified();
    return ok;
}

bool TPaper::fillCover(TFlowImage* flow, int32_t idx, const std::function<bool(TChannel&)>& cover,
                       const std::function<bool()>& record, bool undo, bool erase, bool opacityInCover)
{
    CLayerData* ld = getLayerData(idx);
    TFlowImage* f = flow ? flow : getActiveFlow();
    TStroke* st = getActiveStroke();
    if (!ld || !ld->imageTC || !f || !st) return false;
    // A figure through the gradient paints with the colours a stroke would.
    if (st->m_bUseGradation) syncGradation();
    setFlow(f, idx, false);
    const sSize sz = ld->imageTC->imageSize;
    TChannel& ch = f->alpha();
    if (ch.m_dwWidth < sz.x || ch.m_dwHeight < sz.y) return false;
    ch.PixelFill(0);
    const CMaskData* sel = bEnbMask && hasActiveMaskImage() ? maskMngr->getActiveMask() : nullptr;
    sBox box{};
    if (!cover(ch) || !coveredBox(ch, sz, ld->viewPos, sel, true, box)) {
        ch.PixelFill(0);
        return false;
    }
    if (record && !recorded(record())) {
        ch.PixelFill(0);
        return false;
    }
    if (undo) alignAfterPush(undoStockPart(idx, box, udcnImageBox));
    return applyCoverage(f, idx, box, erase, opacityInCover);
}

// ---- shape fills ----

bool TPaper::fillWhole(TFlowImage* flow, int32_t idx, uint32_t color, const std::function<bool()>& record, bool undo)
{
    TStroke* st = getActiveStroke();
    const CLayerData* ld = getLayerData(idx);
    if (!st || !ld || !ld->imageTC) return false;
    exUtils::setWaitCursor();
    const uint32_t keep = st->m_drawColor;
    st->SetDrawColor(color);
    syncStroke();
    const sSize sz = ld->imageTC->imageSize;
    const bool ok = fillCover(
        flow, idx,
        [&](TChannel& ch) { return scanFill::whole(ch, sz); },
        record, undo);
    st->SetDrawColor(keep);
    syncStroke();
    return ok;
}

bool TPaper::eventFillAll(TFlowImage* flow, int32_t idx, uint32_t color, bool undo, bool rec)
{
    std::function<bool()> record;
    if (rec) record = [&] { return eventMngr->pushEventFillCmd(idx, color, nullptr, nullptr, 0); };
    return fillWhole(flow, idx, color, record, undo);
}

bool TPaper::eventDeleteSelected(TFlowImage* flow, int32_t idx, uint32_t color, bool undo, bool rec)
{
    TStroke* st = getActiveStroke();
    const CLayerData* ld = getLayerData(idx);
    if (!st || !ld || !ld->imageTC || !bEnbMask || !hasActiveMaskImage()) return false;
    // The selection's weight alone decides: neither the brush's opacity,
    // its tone nor its gradient may thin or pattern the deletion.
    const bool tone = st->m_bUseTone, grad = st->m_bUseGradation;
    const float opaque = st->m_opaque;
    const uint32_t keep = st->m_drawColor;
    st->switchScreenTone(false, true);
    st->switchGradation(false, true);
    st->m_opaque = 1.0f;
    st->SetDrawColor(color);
    syncStroke();
    std::function<bool()> record;
    if (rec) record = [&] { return eventMngr->pushEventFillCmd(idx, color, nullptr, nullptr, 5); };
    const sSize sz = ld->imageTC->imageSize;
    const bool ok = fillCover(
        flow, idx,
        [&](TChannel& ch) { return scanFill::whole(ch, sz); },
        record, undo, !ld->maskProtected);
    st->SetDrawColor(keep);
    st->m_opaque = opaque;
    st->switchGradation(grad, true);
    st->switchScreenTone(tone, true);
    syncStroke();
    return ok;
}

bool TPaper::eventTextDraw(TFlowImage* flow, int32_t idx, const sBox& box, bool toMask, int32_t mat,
                           const char16_t* text, const SLogFontW* lf, uint16_t spacing, uint16_t leading, bool undo,
                           TPoint start)
{
    TFlowImage* f = flow ? flow : getActiveFlow();
    const CLayerData* ld = getLayerData(idx);
    if (!f || !ld || !ld->imageTC || !getActiveStroke() || (toMask && (mat < 0 || mat > 3)) ||
        (!toMask && (box.w <= 0 || box.h <= 0))) {
        if (f) f->clearAlpha();
        return false;
    }
    if (!toMask) {
        // Painted text covers its box only; the record keeps what the paint
        // uses, so the replay paints the same.
        TChannel& a = f->alpha();
        const int64_t x0 = std::clamp<int64_t>(box.x, 0, a.m_dwWidth);
        const int64_t x1 = std::clamp<int64_t>(int64_t(box.x) + box.w, x0, a.m_dwWidth);
        for (int32_t y = 0; y < a.m_dwHeight; ++y) {
            uint8_t* row = a.seek(0, y);
            if (y < box.y || int64_t(y) >= int64_t(box.y) + box.h) {
                std::memset(row, 0, size_t(a.m_dwWidth));
            } else {
                std::memset(row, 0, size_t(x0));
                std::memset(row + x1, 0, size_t(a.m_dwWidth - x1));
            }
        }
    }
    const int32_t midx = maskMngr ? maskMngr->curIndex : 0;
    auto record = [&](const TChannel& cover) {
        return recorded(eventMngr->pushEventAlphaFont(idx, midx, &cover, &start, uint8_t(mat), text, lf, spacing,
                                                      leading, toMask ? 17 : 16));
    };
    if (toMask) return eventSelectText(f, idx, box, mat, undo, record);
    // The box within the layer: the undo data and the paint need no more.
    const sSize sz = ld->imageTC->imageSize;
    const int64_t x0 = std::max<int64_t>(box.x, 0), y0 = std::max<int64_t>(box.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(box.x) + box.w, sz.x), y1 = std::min<int64_t>(int64_t(box.y) + box.h, sz.y);
    if (x0 >= x1 || y0 >= y1 || (undo && !record(f->alpha()))) {
        f->clearAlpha();
        return false;
    }
    const sBox clip{.x = int32_t(x0), .y = int32_t(y0), .w = int32_t(x1 - x0), .h = int32_t(y1 - y0)};
    if (undo) alignAfterPush(undoStockPart(idx, clip, udcnImageFont));
    return applyCoverage(f, idx, clip, false);
}

bool TPaper::eventLayerGradation(TFlowImage* flow, int32_t idx, const sFPos& p0, const sFPos& p1, bool setonly,
                                 bool undo)
{
    if (!getLayerData(idx)) return false;
    setGradation(&p0, &p1);
    if (setonly) return true;
    TStroke* st = getActiveStroke();
    if (!st) return false;
    const bool was = st->m_bUseGradation;
    st->switchGradation(true, true);
    syncGradation();
    std::function<bool()> record;
    if (undo) {
        // The packet stores the main window's current gradient.
        bindRecorderGradMngr();
        record = [&] { return eventMngr->pushEventFillCmd(idx, 0, &p0, &p1, 2); };
    }
    const bool ok = fillWhole(flow, idx, st->m_drawColor, record, undo);
    st->switchGradation(was, true);
    return ok;
}

// The figure fills lay the stroke's opacity into their coverage, as the
// scan-line fillers compute it: in whole per mille, as the stream records
// it, so that a replay lays the same.
bool TPaper::eventFillRect(TFlowImage* flow, int32_t idx, const sFPos& p0, const sFPos& p1, bool undo, bool rec)
{
    TStroke* st = getActiveStroke();
    const CLayerData* ld = getLayerData(idx);
    if (!st || !ld || !ld->imageTC) return false;
    std::function<bool()> record;
    if (rec) record = [&] { return eventMngr->pushEventFillCmd(idx, 0, &p0, &p1, 1); };
    const sSize sz = ld->imageTC->imageSize;
    const float a = nibMath::perMilleOpacity(st->getOpaque());
    return fillCover(flow, idx, [&](TChannel& ch) { return scanFill::box(ch, sz, p0, p1, a, false); }, record, undo,
                     false, true);
}

bool TPaper::eventFillPolygon(TFlowImage* flow, int32_t idx, const sFPos* plist, int32_t n, bool undo)
{
    TStroke* st = getActiveStroke();
    const CLayerData* ld = getLayerData(idx);
    if (!plist || n < 3 || n > 65535 || !st || !ld || !ld->imageTC) return false;
    std::function<bool()> record;
    if (undo) record = [&] { return eventMngr->pushEventFillPoly(idx, n, plist); };
    const sSize sz = ld->imageTC->imageSize;
    const float a = nibMath::perMilleOpacity(st->getOpaque());
    return fillCover(flow, idx, [&](TChannel& ch) { return scanFill::polygon(ch, sz, plist, n, a, false); }, record,
                     undo, false, true);
}

bool TPaper::eventFillEllipse(TFlowImage* flow, int32_t idx, int32_t ver, const sFPos& p0, const sFPos& p1, bool undo)
{
    TStroke* st = getActiveStroke();
    const CLayerData* ld = getLayerData(idx);
    if (!st || !ld || !ld->imageTC) return false;
    std::function<bool()> record;
    if (undo) record = [&] { return eventMngr->pushEventFillCmd(idx, 0, &p0, &p1, 6); };
    const sSize sz = ld->imageTC->imageSize;
    const float a = nibMath::perMilleOpacity(st->getOpaque());
    // The packet names no version and replays as version 1: a recorded fill
    // is drawn so.
    const int32_t v = undo ? 1 : ver;
    return fillCover(flow, idx, [&](TChannel& ch) { return scanFill::ellipse(ch, sz, v, p0, p1, a, false); },
                     record, undo, false, true);
}

// ---- finding a region ----

bool TPaper::makeViewImage(int32_t idx, int32_t target, TMTC& view)
{
    const CLayerData* ld = getLayerData(idx);
    const sSize ps = m_paperSize;
    if (!ld || !ld->imageTC || ps.x <= 0 || ps.y <= 0 || !view.Resize(ps.x, ps.y)) return false;
    view.PixelFill(0);
    if (target == 1) {
        // The composed picture as the window shows it.
        if (!m_vram || !m_vram->isEnable()) return false;
        UpdateVRAMPart(sBox{.x = 0, .y = 0, .w = ps.x, .h = ps.y}, false, false);
        const int32_t w = std::min(ps.x, m_vram->m_dwWidth), h = std::min(ps.y, m_vram->m_dwHeight);
        for (int32_t y = 0; y < h; ++y) std::memcpy(view.seekBGRA(0, y), m_vram->seekBGRA(0, y), size_t(w) * 4);
        return true;
    }
    // The layer alone at its place on transparent black.
    const sSize ls = ld->imageTC->imageSize;
    const TPoint vp = ld->viewPos;
    const int64_t x0 = std::max<int64_t>(vp.x, 0), y0 = std::max<int64_t>(vp.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(vp.x) + ps.x, ls.x), y1 = std::min<int64_t>(int64_t(vp.y) + ps.y, ls.y);
    if (x0 >= x1 || y0 >= y1) return true;
    const sBox src{.x = int32_t(x0), .y = int32_t(y0), .w = int32_t(x1 - x0), .h = int32_t(y1 - y0)};
    return ld->imageTC->bltTo(&view, TPoint{int32_t(x0 - vp.x), int32_t(y0 - vp.y)}, src, 255, false);
}

bool TPaper::findRegion(int32_t idx, TPoint pos, int32_t target, int32_t limit, bool anti, bool inSelection,
                        TChannel& ch)
{
    const CLayerData* ld = getLayerData(idx);
    TMTC view;
    if (!ld || !makeViewImage(idx, target, view)) return false;
    const sSize ps = m_paperSize;
    if (!ch.Resize(ps.x, ps.y)) return false;
    ch.PixelFill(0);
    const sRect area{0, 0, ps.x, ps.y};
    const int64_t sx = int64_t(pos.x) - ld->viewPos.x, sy = int64_t(pos.y) - ld->viewPos.y;
    if (sx < 0 || sy < 0 || sx >= ps.x || sy >= ps.y) return false;
    const TPoint seed{int32_t(sx), int32_t(sy)};
    CMaskData* sel = inSelection && bEnbMask && hasActiveMaskImage() ? maskMngr->getActiveMask() : nullptr;
    std::unique_ptr<CSeedFillTC> filler;
    if (sel)
        filler = std::make_unique<CSeedFillTCWithMask>(kSeedQueue, &view, &ch, area, sel->viewPos, sel->maskTC.get());
    else
        filler = std::make_unique<CSeedFillTCWithAlpha>(kSeedQueue, &view, &ch, area);
    filler->useAntiAlias = anti;
    // A tolerance of 0 keeps the filler's own (start replaces it only when positive).
    const bool ok = filler->start(seed, seedTolerance(limit));
    if (filler->overflow) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_FILL_TOO_COMPLEX));
        return false;
    }
    if (!ok) return false;
    // Without anti-aliasing the inside becomes opaque; the rim keeps its coverage.
    if (!anti) ch.modifyEdge(sBox{.x = 0, .y = 0, .w = ch.m_dwWidth, .h = ch.m_dwHeight}, [](uint8_t* p, bool edge) {
        if (!edge) *p = 255;
    });
    return true;
}

// ---- magic wand ----

bool TPaper::combineSelection(int32_t idx, const TChannel* ch, sSize sz, TPoint ofs, int32_t mat,
                              const std::function<bool()>& record, bool undo)
{
    if (!getLayerData(idx) || !maskMngr || !maskMngr->hasActiveMask() || !validMat(mat)) return false;
    const int32_t m = maskMngr->curIndex;
    CMaskData* old = nullptr;
    if (!maskMngr->replaceMask(m, ch, sz, ofs, old, eMaskAddType(mat))) return false;
    if (!commitMaskReplace(idx, m, old, record, undo)) return false;
    bEnbMask = bVisMask = true;
    refreshSelection();
    return true;
}

bool TPaper::eventMagicWand(TFlowImage* flow, int32_t idx, TPoint pos, int32_t mat, bool anti, bool undo)
{
    const CLayerData* ld = getLayerData(idx);
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (!ld || !ld->imageTC || !f || !validMat(mat) || !maskMngr || !maskMngr->hasActiveMask()) return false;
    exUtils::setWaitCursor();
    const SSettings s = fillSettings(true);
    TChannel region;
    if (!findRegion(idx, pos, s.target, s.limit, anti, false, region)) return false;
    if (ld->viewPos.x <= 0 && ld->viewPos.y <= 0) {
        setFlow(f, idx, false);
        placeShifted(f->alpha(), region, ld->viewPos);
        return __eventMagicWand_Old(f, idx, pos, mat, anti, undo);
    }
    // An image reaching left of or above the paper: the region in paper pixels.
    const int32_t m = maskMngr->curIndex;
    const TPoint zero{0, 0};
    const sSize ps = m_paperSize;
    return combineSelection(
        idx, &region, ps, zero, mat,
        [&] {
            return eventMngr->pushEventAlphaEx(idx, m, &region, &pos, &zero, &ps, uint8_t(mat), s.target, s.limit,
                                               anti, 3);
        },
        undo);
}

bool TPaper::__eventMagicWand_Old(TFlowImage* flow, int32_t idx, TPoint pos, int32_t mat, bool anti, bool undo)
{
    const CLayerData* ld = getLayerData(idx);
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (!ld || !ld->imageTC || !f) return false;
    const sSize sz = ld->imageTC->imageSize;
    if (f->alpha().m_dwWidth < sz.x || f->alpha().m_dwHeight < sz.y) return false;
    const SSettings s = fillSettings(true);
    const int32_t m = maskMngr ? maskMngr->curIndex : -1;
    const bool ok = combineSelection(
        idx, &f->alpha(), sz, ld->viewPos, mat,
        [&] { return eventMngr->pushEventAlpha(idx, m, &f->alpha(), &pos, uint8_t(mat), s.target, s.limit, anti, 1); },
        undo);
    f->clearAlpha();
    return ok;
}

bool TPaper::__eventMagicWandEx(TFlowImage* flow, int32_t idx, TPoint pos, TPoint ofs, sSize sz, int32_t mat,
                                bool anti, bool undo)
{
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (!f || sz.x <= 0 || sz.y <= 0) return false;
    // The recorded size is the paper's, which may exceed the work image:
    // bounded by the larger of the two.
    const TChannel* src = &f->alpha();
    TChannel wide;
    if (sz.x > f->alpha().m_dwWidth || sz.y > f->alpha().m_dwHeight) {
        const int32_t mw = std::max(m_paperSize.x, f->alpha().m_dwWidth);
        const int32_t mh = std::max(m_paperSize.y, f->alpha().m_dwHeight);
        if (sz.x > mw || sz.y > mh || !wide.Resize(sz.x, sz.y)) return false;
        placeShifted(wide, f->alpha(), TPoint{0, 0});
        src = &wide;
    }
    const SSettings s = fillSettings(true);
    const int32_t m = maskMngr ? maskMngr->curIndex : -1;
    const bool ok = combineSelection(
        idx, src, sz, ofs, mat,
        [&] {
            return eventMngr->pushEventAlphaEx(idx, m, src, &pos, &ofs, &sz, uint8_t(mat), s.target, s.limit, anti,
                                               3);
        },
        undo);
    f->clearAlpha();
    return ok;
}

// ---- seed fill ----

bool TPaper::seedApply(TFlowImage* f, int32_t idx, bool erase, const std::function<bool()>& record, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld || !ld->imageTC || !getActiveStroke()) return false;
    const CMaskData* sel = bEnbMask && hasActiveMaskImage() ? maskMngr->getActiveMask() : nullptr;
    const sSize sz = ld->imageTC->imageSize;
    sBox box{};
    // The packet keeps the region as found; the selection scales it after,
    // here and in the player alike.
    if (!coveredBox(f->alpha(), sz, ld->viewPos, sel, false, box) || (undo && !recorded(record()))) {
        f->clearAlpha();
        return false;
    }
    if (undo) alignAfterPush(undoStockPart(idx, box, udcnImageBox));
    coveredBox(f->alpha(), sz, ld->viewPos, sel, true, box);
    return applyCoverage(f, idx, box, erase);
}

bool TPaper::eventSeedFill(TFlowImage* flow, int32_t idx, TPoint pos, bool anti, bool erase, bool undo)
{
    const CLayerData* ld = getLayerData(idx);
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (!ld || !ld->imageTC || !f || !getActiveStroke()) return false;
    exUtils::setWaitCursor();
    const SSettings s = fillSettings(false);
    TChannel region;
    if (!findRegion(idx, pos, s.target, s.limit, anti, true, region)) return false;
    setFlow(f, idx, false);
    if (f->alpha().m_dwWidth < ld->imageTC->imageSize.x || f->alpha().m_dwHeight < ld->imageTC->imageSize.y)
        return false;
    placeShifted(f->alpha(), region, ld->viewPos);
    if (ld->viewPos.x <= 0 && ld->viewPos.y <= 0) return __eventSeedFill_Old(f, idx, pos, anti, erase, undo);
    return __eventSeedFillEx(f, idx, pos, ld->viewPos, ld->imageTC->imageSize, anti, erase, undo);
}

bool TPaper::__eventSeedFill_Old(TFlowImage* flow, int32_t idx, TPoint pos, bool anti, bool erase, bool undo)
{
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (!f) return false;
    const SSettings s = fillSettings(false);
    const int32_t m = maskMngr ? maskMngr->curIndex : -1;
    return seedApply(
        f, idx, erase,
        [&] {
            return eventMngr->pushEventAlpha(idx, m, &f->alpha(), &pos, matNew, s.target, s.limit, anti,
                                             erase ? 4 : 0);
        },
        undo);
}

bool TPaper::__eventSeedFillEx(TFlowImage* flow, int32_t idx, TPoint pos, TPoint ofs, sSize sz, bool anti, bool erase,
                               bool undo)
{
    const CLayerData* ld = getLayerData(idx);
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (!ld || !f || sz.x <= 0 || sz.y <= 0) return false;
    // The coverage belongs to an image whose view position is ofs: moved
    // onto this layer's pixels.
    const int64_t dx = int64_t(ld->viewPos.x) - ofs.x, dy = int64_t(ld->viewPos.y) - ofs.y;
    if (dx || dy) {
        constexpr int64_t lim = std::numeric_limits<int32_t>::max() / 2;
        if (dx < -lim || dx > lim || dy < -lim || dy > lim) return false;
        TChannel copy;
        if (!copy.Resize(f->alpha().m_dwWidth, f->alpha().m_dwHeight)) return false;
        placeShifted(copy, f->alpha(), TPoint{0, 0});
        placeShifted(f->alpha(), copy, TPoint{int32_t(dx), int32_t(dy)});
    }
    const SSettings s = fillSettings(false);
    const int32_t m = maskMngr ? maskMngr->curIndex : -1;
    return seedApply(
        f, idx, erase,
        [&] {
            return eventMngr->pushEventAlphaEx(idx, m, &f->alpha(), &pos, &ofs, &sz, matNew, s.target, s.limit, anti,
                                               erase ? 5 : 2);
        },
        undo);
}
