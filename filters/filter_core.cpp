#include "filters/filter_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/paper.h"
#include "document/paper_services.h"
#include "platform/cursor.h"
#include "platform/zb_config.h"
#include "raster/block_vmtc.h"
#include "raster/draw_trunc.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

bool emptyRect(const sRect& r) { return r.x1 <= r.x0 || r.y1 <= r.y0; }

// sRect is packed and may sit at any address: its members are copied, never
// bound to references (std::min / std::max take them by reference).
int32_t lo(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t hi(int32_t a, int32_t b) { return a > b ? a : b; }

bool intersect(sRect& r, const sRect& c)
{
    r.x0 = hi(r.x0, c.x0);
    r.y0 = hi(r.y0, c.y0);
    r.x1 = lo(r.x1, c.x1);
    r.y1 = lo(r.y1, c.y1);
    return !emptyRect(r);
}

sRect moved(const sRect& r, int32_t dx, int32_t dy)
{
    return sRect{.x0 = r.x0 + dx, .y0 = r.y0 + dy, .x1 = r.x1 + dx, .y1 = r.y1 + dy};
}

sBox boxOf(const sRect& r) { return sBox{.x = r.x0, .y = r.y0, .w = r.x1 - r.x0, .h = r.y1 - r.y0}; }

}  // namespace

// ---- filter rectangle

namespace FilterUtil {

bool getFilterRect(const CLayerData* layer, const CMaskData* mask, sRect& rect)
{
    if (!layer || !layer->imageTC) return false;
    const sSize sz = layer->imageTC->imageSize;
    const sRect whole{.x0 = 0, .y0 = 0, .x1 = sz.x, .y1 = sz.y};
    if (!mask || !mask->hasMask()) {
        rect = whole;
        return !emptyRect(rect);
    }
    sRect r;
    if (!mask->maskTC->findRect(r)) return false;
    r = moved(r, layer->viewPos.x - mask->viewPos.x, layer->viewPos.y - mask->viewPos.y);
    if (!intersect(r, whole)) return false;
    rect = r;
    return true;
}

bool getFilterRectOnPaper(const CLayerData* layer, const CMaskData* mask, sRect& rect)
{
    if (!getFilterRect(layer, mask, rect)) return false;
    rect = moved(rect, -layer->viewPos.x, -layer->viewPos.y);
    return true;
}

}  // namespace FilterUtil

// ---- kernel record and helpers

namespace FilterUtil4 {

bool checkFlt4Params(const sFlt4Params& p)
{
    if (!p.layerTC || !p.maskData || !p.bkupTC || !p.flowTC || !p.flowCh || !p.fnEffectMask) return false;
    if (emptyRect(p.maskRect) || emptyRect(p.dstRect)) return false;
    // Kernels address the work image with layer coordinates and write the
    // destination unchecked: both must lie inside the images.
    const sSize sz = p.layerTC->imageSize;
    if (!p.flowTC->isEnable() || p.flowTC->m_dwWidth < sz.x || p.flowTC->m_dwHeight < sz.y) return false;
    if (p.bkupTC->imageSize.x != sz.x || p.bkupTC->imageSize.y != sz.y) return false;
    for (const sRect* r : {&p.maskRect, &p.dstRect})
        if (r->x0 < 0 || r->y0 < 0 || r->x1 > sz.x || r->y1 > sz.y) return false;
    return true;
}

uint32_t maskWeightOf(const CMaskData* mask, const TPoint* layerPos, int32_t x, int32_t y)
{
    const int32_t v = mask->getMaskValue(x - layerPos->x, y - layerPos->y);
    return v < 0 ? 0u : uint32_t(v) & 255u;
}

uint32_t maskWeightFull(const CMaskData*, const TPoint*, int32_t, int32_t) { return 255; }

void maskRowWeights(const sFlt4Params& p, int32_t y, int32_t x0, int32_t x1, uint8_t* w)
{
    if (x1 <= x0) return;
    if (p.fnEffectMask == maskWeightFull) {
        std::memset(w, 255, size_t(x1 - x0));
    } else if (p.fnEffectMask == maskWeightOf) {
        for (int32_t x = x0; x < x1; ++x) w[x - x0] = uint8_t(maskWeightOf(p.maskData, &p.layerPos, x, y));
    } else {
        for (int32_t x = x0; x < x1; ++x)
            w[x - x0] = uint8_t(std::min<uint32_t>(p.fnEffectMask(p.maskData, &p.layerPos, x, y), 255));
    }
}

int64_t roundHalfAway(long double x)
{
    return drawTrunc::trunc64(x >= 0 ? x + 0.5L : x - 0.5L);
}

namespace {
uint8_t roundByte(float v)
{
    if (!(v > 0)) return 0;  // NaN too
    if (v >= 255) return 255;
    return uint8_t(std::nearbyint(v));
}
}  // namespace

void mixColor(sBGRA& c, const sBGRA& other, float t)
{
    const float u = 1.0f - t;
    auto mix = [&](uint8_t a, uint8_t b) {
        return roundByte(static_cast<float>(static_cast<long double>(a) * t + static_cast<long double>(b) * u));
    };
    c.R = mix(c.R, other.R);
    c.G = mix(c.G, other.G);
    c.B = mix(c.B, other.B);
}

void scaleAlpha(sBGRA& c, const sBGRA&, float t)
{
    c.A = roundByte(static_cast<float>(static_cast<long double>(c.A) * t));
}

}  // namespace FilterUtil4

// ---- backup and refresh

namespace flt {

SWaitCursor::SWaitCursor() { exUtils::setWaitCursor(); }
SWaitCursor::~SWaitCursor() { exUtils::setCursorById(platform::IDC_ARROW); }

bool makeLayerBackup(CBlockVMTC*& backup, const CLayerData* layer)
{
    backup = nullptr;
    if (!layer || !layer->imageTC) return false;
    try {
        auto* b = new CBlockVMTC(layer->imageTC);
        if (!b->isEnable()) {
            delete b;
            return false;
        }
        backup = b;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void refreshAfterFilter(TPaper& paper, TFlowImage* flow, int32_t idx)
{
    paper.setModified();
    paper.updatePreview(idx);
    paper.RefreshFlow(flow, idx, false);
    sRect r;
    const CMaskData* mask = paper.maskMngr ? paper.maskMngr->getActiveMask() : nullptr;
    if (FilterUtil::getFilterRectOnPaper(paper.getLayerData(idx), mask, r))
        paper.dispatchViewFast(idx, &r, true);
    if (IToolPalette* tool = paperServices::paperEnv().tool) tool->UpdateLayerView(idx);
}

}  // namespace flt

// ---- the core

CFlt4Core::CFlt4Core() { InitParams(); }

CFlt4Core::CFlt4Core(TPaper* paper, TFlowImage* flow, int32_t idx, fptrFilter4 fn, bool undo)
{
    InitParams();
    SetParams(paper, flow, idx, fn, undo);
}

CFlt4Core::~CFlt4Core()
{
    delete FBkupTC;
    FBkupTC = nullptr;
}

void CFlt4Core::InitParams()
{
    FPaper = nullptr;
    FFlowImage = nullptr;
    FLayerIndex = -1;
    FLayerData = nullptr;
    FMaskData = nullptr;
    FMaskRect = sRect{};
    FBkupTC = nullptr;
    Push = true;
    FDirty = false;
    DirtyRect = sRect{};
    fnFilter = nullptr;
    FUndoLost = false;
}

bool CFlt4Core::SetParams(TPaper* paper, TFlowImage* flow, int32_t idx, fptrFilter4 fn, bool undo)
{
    FPaper = paper;
    FFlowImage = flow;
    FLayerIndex = idx;
    if (!paper) return false;
    FLayerData = paper->getLayerData(idx);
    if (!FLayerData) return false;
    FMaskData = paper->maskMngr ? paper->maskMngr->getActiveMask() : nullptr;
    if (!FMaskData) return false;
    if (!FilterUtil::getFilterRect(FLayerData, FMaskData, FMaskRect)) return false;
    AttachFilter(fn);
    Push = undo;
    delete FBkupTC;
    if (!flt::makeLayerBackup(FBkupTC, FLayerData)) return false;
    return CheckParams();
}

bool CFlt4Core::CheckParams() const
{
    return FPaper && FFlowImage && FLayerData && FMaskData && fnFilter && FBkupTC && FLayerIndex >= 0;
}

namespace FilterUtil4 {

bool makeFlt4Params(sFlt4Params& p, const CFlt4Core& core, const sRect* clip)
{
    if (!core.CheckParams()) return false;
    const CLayerData* ld = core.FLayerData;
    p.layerTC = ld->imageTC;
    p.layerMode = ld->mode;
    p.layerPos = ld->viewPos;
    p.layerPrt = core.FPutProtect < 0 ? ld->maskProtected : core.FPutProtect != 0;
    p.maskData = core.FMaskData;
    p.maskRect = core.FMaskRect;
    p.bkupTC = core.FBkupTC;
    p.flowTC = &core.FFlowImage->image();
    p.flowCh = &core.FFlowImage->alpha();
    p.dstRect = p.maskRect;
    if (clip && !intersect(p.dstRect, *clip)) p.dstRect = sRect{};
    p.fnEffectMask = core.FMaskData->hasMask() ? maskWeightOf : maskWeightFull;
    return true;
}

}  // namespace FilterUtil4

void CFlt4Core::restoreArea(const sRect& r)
{
    if (!FLayerData || !FLayerData->imageTC || !FBkupTC || emptyRect(r)) return;
    FLayerData->imageTC->copyArea(FBkupTC, TPoint{r.x0, r.y0}, boxOf(r));
    // The blurs use the work image as scratch: give it the untouched layer back.
    if (FFlowImage && FFlowImage->image().isEnable()) FBkupTC->bltTo(&FFlowImage->image(), 0, 0, 255, false);
}

bool CFlt4Core::Filter(const void* argp, int32_t args, const sRect* viewRect)
{
    sFlt4Params p;
    if (!FilterUtil4::makeFlt4Params(p, *this, viewRect)) return false;
    bool ok = false;
    try {
        ok = fnFilter(&p, argp, args);
    } catch (...) {
        restoreArea(p.dstRect);
        throw;
    }
    if (!ok) restoreArea(p.dstRect);
    return ok;
}

// ---- real application

bool CFlt4Core::EventFilter(uint8_t code)
{
    flt::SWaitCursor wait;
    if (!Filter(nullptr, 0, nullptr)) return false;
    flt::refreshAfterFilter(*FPaper, FFlowImage, FLayerIndex);
    if (Push) {
        PushEvent(code);
        PushUndo();
    }
    return true;
}

template <class Rec> bool CFlt4Core::applyAndRecord(uint8_t code, const Rec* obj, int32_t len)
{
    flt::SWaitCursor wait;
    if (!Filter(obj, len, nullptr)) return false;
    flt::refreshAfterFilter(*FPaper, FFlowImage, FLayerIndex);
    if (Push) {
        PushEvent(code, *obj);
        PushUndo();
    }
    return true;
}

bool CFlt4Core::EventFilter(uint8_t code, const sFltObj2& obj) { return applyAndRecord(code, &obj, kFltObj2Len); }
bool CFlt4Core::EventFilter(uint8_t code, const sFltObj4& obj) { return applyAndRecord(code, &obj, kFltObj4Len); }
bool CFlt4Core::EventFilter(uint8_t code, const sFltObj6& obj) { return applyAndRecord(code, &obj, kFltObj6Len); }
bool CFlt4Core::EventFilter(uint8_t code, const sFltObjComplex& obj)
{
    return applyAndRecord(code, &obj, kFltObjComplexLen);
}
bool CFlt4Core::EventFilter(uint8_t code, const SFltFloor& obj) { return applyAndRecord(code, &obj, kFltFloorLen); }

// ---- event packets

bool CFlt4Core::PushEvent(uint8_t code)
{
    if (!FPaper || !FPaper->eventMngr) return false;
    return FPaper->eventMngr->pushEventFilter0(FLayerIndex, FPaper->getActiveMaskIndex(), code);
}

bool CFlt4Core::PushEvent(uint8_t code, const sFltObj2& obj)
{
    if (!FPaper || !FPaper->eventMngr) return false;
    return FPaper->eventMngr->pushEventFilter2(FLayerIndex, FPaper->getActiveMaskIndex(), code, obj.data0, obj.data1);
}

bool CFlt4Core::PushEvent(uint8_t code, const sFltObj4& obj)
{
    if (!FPaper || !FPaper->eventMngr) return false;
    return FPaper->eventMngr->pushEventFilter4(FLayerIndex, FPaper->getActiveMaskIndex(), code, obj.data0, obj.data1,
                                               obj.data2, obj.data3);
}

bool CFlt4Core::PushEvent(uint8_t code, const sFltObj6& obj)
{
    if (!FPaper || !FPaper->eventMngr) return false;
    return FPaper->eventMngr->pushEventFilter6(FLayerIndex, FPaper->getActiveMaskIndex(), code, obj.data0, obj.data1,
                                               obj.data2, obj.data3, obj.data4, obj.data5);
}

bool CFlt4Core::PushEvent(uint8_t code, const sFltObjComplex& obj)
{
    if (!FPaper || !FPaper->eventMngr) return false;
    SEvFilterComplex head;
    if (!fltObj::complexToWire(obj, FLayerIndex, FPaper->getActiveMaskIndex(), head)) return false;
    return FPaper->eventMngr->pushEventFilterComplex(code, &head, obj.data);
}

bool CFlt4Core::PushEvent(uint8_t, const SFltFloor& obj)
{
    if (!FPaper || !FPaper->eventMngr) return false;
    return FPaper->eventMngr->pushEventFilterFloor(FLayerIndex, FPaper->getActiveMaskIndex(), &obj);
}

bool CFlt4Core::PushUndo()
{
    if (!FPaper || !FBkupTC || !FLayerData) return false;
    if (!FPaper->isUndoEnable()) return false;  // no history kept: nothing lost
    if (FPaper->undoMngrEx->pushUndo(FBkupTC, udcnImageFilter, FLayerIndex, FLayerData->uniqueID)) {
        FBkupTC = nullptr;
        return true;
    }
    // The layer has changed and its event is recorded: say that this step
    // cannot be undone rather than dropping the record silently.
    FUndoLost = true;
    zbConfig::showWarning(zbRes::loadString(zbStr::S_FLT_UNDO_LOST));
    return false;
}

// ---- preview

void CFlt4Core::AddDirtyRect(const sRect& r)
{
    if (!FDirty) {
        DirtyRect = r;
        FDirty = true;
        return;
    }
    DirtyRect.x0 = lo(DirtyRect.x0, r.x0);
    DirtyRect.y0 = lo(DirtyRect.y0, r.y0);
    DirtyRect.x1 = hi(DirtyRect.x1, r.x1);
    DirtyRect.y1 = hi(DirtyRect.y1, r.y1);
    FDirty = !emptyRect(DirtyRect);
}

bool CFlt4Core::Updates(const void* argp, int32_t args, const sRect& viewRect)
{
    if (!CheckParams()) return false;
    flt::SWaitCursor wait;
    Recovery(nullptr);
    const TPoint lp = FLayerData->viewPos;
    sRect r = moved(viewRect, lp.x, lp.y);
    if (!Filter(argp, args, &r)) return false;
    AddDirtyRect(r);
    sRect c = moved(r, -lp.x, -lp.y);
    if (intersect(c, viewRect)) FPaper->dispatchViewFast(FLayerIndex, &c, false);
    return true;
}

bool CFlt4Core::Recovery(sRect* ARect)
{
    if (!FDirty) return false;
    if (FLayerData && FLayerData->imageTC && FBkupTC) {
        const sSize sz = FLayerData->imageTC->imageSize;
        sRect r = DirtyRect;
        if (intersect(r, sRect{.x0 = 0, .y0 = 0, .x1 = sz.x, .y1 = sz.y}))
            FLayerData->imageTC->copyArea(FBkupTC, TPoint{r.x0, r.y0}, boxOf(r));
        if (ARect) *ARect = moved(DirtyRect, -FLayerData->viewPos.x, -FLayerData->viewPos.y);
    }
    DirtyRect = sRect{};
    FDirty = false;
    return true;
}

bool CFlt4Core::Revert(bool updt)
{
    sRect r{};
    const bool ok = Recovery(&r);
    if (ok && updt && FPaper) FPaper->dispatchViewFast(FLayerIndex, &r, false);
    return ok;
}
