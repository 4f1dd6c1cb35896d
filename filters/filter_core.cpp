/*
 * Runs a layer filter kernel over the active selection and then either keeps the result or shows
 * it as a preview. CFlt4Core is set up once by SetParams with a paper, work image, layer and mask,
 * and takes a tiled backup of the layer. Filter builds the kernel record from that state and
 * restores the touched area when the kernel fails. EventFilter applies the filter for real,
 * redraws, and records the event and the undo step. Updates and UpdatesReduced preview over the
 * visible part: each first calls Recovery, which copies the backup over the area the previous
 * preview dirtied.
 */
#include "filters/filter_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/paper.h"
#include "document/paper_services.h"
#include "filters/filter_loops.h"
#include "platform/cursor.h"
#include "platform/zb_config.h"
#include "raster/block_vmtc.h"
#include "raster/draw_trunc.h"
#include "raster/row_bands.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// A rectangle is empty when its width or height is zero or negative, so {5,0,5,9} is empty.
bool emptyRect(const sRect& r) { return r.x1 <= r.x0 || r.y1 <= r.y0; }

// sRect is packed and may sit at any address: its members are copied, never
// bound to references (std::min / std::max take them by reference).
int32_t lo(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t hi(int32_t a, int32_t b) { return a > b ? a : b; }

// Clips r to c in place and returns false when nothing is left; r is still changed in that case.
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

// Converts corners to origin and size, so {2,3,10,7} becomes {2,3,8,4}.
sBox boxOf(const sRect& r) { return sBox{.x = r.x0, .y = r.y0, .w = r.x1 - r.x0, .h = r.y1 - r.y0}; }

}  // namespace

// ---- filter rectangle

namespace FilterUtil {

// The result is in layer coordinates. With no mask, or a mask with no content, the whole image is
// used. Otherwise the mask's bounding rectangle is shifted by the layer's view position minus the
// mask's, then clipped to the image. It returns false when the layer has no image or nothing
// remains.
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

// The same rectangle as getFilterRect, shifted back by the layer's view position so that it can be
// used for redrawing the paper.
bool getFilterRectOnPaper(const CLayerData* layer, const CMaskData* mask, sRect& rect)
{
    if (!getFilterRect(layer, mask, rect)) return false;
    rect = moved(rect, -layer->viewPos.x, -layer->viewPos.y);
    return true;
}

}  // namespace FilterUtil

// ---- kernel record and helpers

namespace FilterUtil4 {

// Rejects a record whose kernel could read or write outside the images. The work image must be at
// least the layer's size, the backup exactly that size, and both rectangles non-empty and inside
// the layer.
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

// Layer coordinates become mask coordinates by subtracting the layer's position. A negative mask
// value gives weight 0; any other value is cut to its low byte.
uint32_t maskWeightOf(const CMaskData* mask, const TPoint* layerPos, int32_t x, int32_t y)
{
    const int32_t v = mask->getMaskValue(x - layerPos->x, y - layerPos->y);
    return v < 0 ? 0u : uint32_t(v) & 255u;
}

uint32_t maskWeightFull(const CMaskData*, const TPoint*, int32_t, int32_t) { return 255; }

// Fills w[0 .. x1-x0) with the weights of row y, so w must hold that many bytes, and an empty span
// writes nothing. The two known weight functions are recognised so that no indirect call is made
// per pixel. Any other function's value is capped at 255.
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

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t roundHalfAway(long double x)
{
    return drawTrunc::trunc64(x >= 0 ? x + 0.5L : x - 0.5L);
}

namespace {
// Clamps to 0..255. Under the default rounding mode, nearbyint sends ties to even, so 2.5 gives 2.
uint8_t roundByte(float v)
{
    if (!(v > 0)) return 0;  // NaN too
    if (v >= 255) return 255;
    return uint8_t(std::nearbyint(v));
}
}  // namespace

// t weights c and 1-t weights other, and alpha is left alone. For example, with t = 0.25, c.R =
// 200 and other.R = 100, the result is 50 + 75 = 125.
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

// Has the same signature as mixColor so that either can be passed; the second colour is ignored.
// With A = 200 and t = 0.5, the result is 100.
void scaleAlpha(sBGRA& c, const sBGRA&, float t)
{
    c.A = roundByte(static_cast<float>(static_cast<long double>(c.A) * t));
}

}  // namespace FilterUtil4

// ---- backup and refresh

namespace flt {

// Shows the wait cursor for the object's lifetime; the destructor puts back the arrow.
SWaitCursor::SWaitCursor() { exUtils::setWaitCursor(); }
SWaitCursor::~SWaitCursor() { exUtils::setCursorById(platform::IDC_ARROW); }

// On any failure, including an allocation failure, backup is left null and false is returned. On
// success the caller owns the new copy.
bool makeLayerBackup(CBlockVMTC*& backup, const CLayerData* layer)
{
    backup = nullptr;
    if (!layer || !layer->imageTC) return false;
    try {
        // A copy missing blocks would feed the kernel blank ones.
        blockImage::CommitFailureWatch watch(true);
        auto* b = new CBlockVMTC(layer->imageTC);
        if (!b->isEnable() || watch.failed()) {
            delete b;
            return false;
        }
        backup = b;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Marks the paper modified and refreshes the preview and the work image. It then redraws only the
// filter rectangle, in paper coordinates, and lets the tool palette update the layer view.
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

// The unfiltered layer reduced by s, flat (the kernel's flowTC) and tiled
// (its bkupTC, and what its layer is reset from before each run); the layer
// the kernel writes; its result over the reduced destination, flat.
struct CFlt4Core::SReduced {
    // The reduction factor this cache was built for; the cache is rebuilt whenever another factor
    // is asked for.
    int32_t s = 0;
    TMTC flow;
    std::unique_ptr<CBlockVMTC> bkup, layer;
    TMTC result;
};

namespace {

// dst pixel (i, j) := the alpha-weighted average of the square [i s, i s + s)
// x [j s, j s + s) of src, cut to w x h: its alpha the mean of the alphas,
// its colour weighted by them (0 where nothing shows).
void reduceBy(TMTC& dst, const TMTC& src, int32_t w, int32_t h, int32_t s)
{
    const int32_t rw = dst.m_dwWidth, rh = dst.m_dwHeight;
    // Rows are split into bands. The cost of one output row is estimated as rw·s·s source pixels.
    rowBands::run(0, rh, int64_t(rw) * s * s, [&](int32_t j0, int32_t j1) {
        std::vector<uint64_t> sum(size_t(rw) * 4);
        for (int32_t j = j0; j < j1; ++j) {
            std::fill(sum.begin(), sum.end(), 0);
            const int32_t y0 = j * s, y1 = lo(h, y0 + s);
            for (int32_t y = y0; y < y1; ++y) {
                const sBGRA* row = src.seekBGRA(0, y);
                for (int32_t i = 0, x = 0; i < rw; ++i) {
                    uint64_t* t = &sum[size_t(i) * 4];
                    for (const int32_t e = lo(w, x + s); x < e; ++x) {
                        const sBGRA c = row[x];
                        t[0] += uint64_t(c.B) * c.A, t[1] += uint64_t(c.G) * c.A, t[2] += uint64_t(c.R) * c.A;
                        t[3] += c.A;
                    }
                }
            }
            psBGRA out = dst.seekBGRA(0, j);
            for (int32_t i = 0; i < rw; ++i, ++out) {
                const uint64_t* t = &sum[size_t(i) * 4];
                // n counts the source pixels of the square after cutting it to the image. With w =
                // 10, s = 4 and i = 2, the square spans x 8..12, cut to 8..10. With four rows, n =
                // 8, and eight opaque pixels give alpha (2040 + 4) / 8 = 255.
                const uint64_t n = uint64_t(lo(w, i * s + s) - i * s) * uint64_t(y1 - y0), a = t[3];
                if (a == 0) {
                    out->all = 0;
                    continue;
                }
                // Transparent pixels add nothing to the colour. A pixel with B = 100 and A = 255
                // next to one with B = 200 and A = 0 gives (25500 + 127) / 255 = 100.
                out->B = uint8_t((t[0] + a / 2) / a);
                out->G = uint8_t((t[1] + a / 2) / a);
                out->R = uint8_t((t[2] + a / 2) / a);
                out->A = uint8_t((a + n / 2) / n);
            }
        }
    });
}

// The tiled copy of a flat image.
bool tiledCopy(CBlockVMTC& dst, const TMTC& src)
{
    const int32_t w = src.m_dwWidth, h = src.m_dwHeight;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w;) {
            const int32_t end = lo(w, (x | (FilterUtil4::kLayerRun - 1)) + 1);
            psBGRA first = dst.seekPixelNC(x, y);
            if (dst.seekPixelNC(end - 1, y) != first + (end - 1 - x)) return false;
            std::memcpy(first, src.seekBGRA(x, y), size_t(end - x) * 4);
            x = end;
        }
    return true;
}

}  // namespace

CFlt4Core::CFlt4Core() { InitParams(); }

CFlt4Core::CFlt4Core(TPaper* paper, TFlowImage* flow, int32_t idx, fptrFilter4 fn, bool undo)
{
    InitParams();
    SetParams(paper, flow, idx, fn, undo);
}

// Deletes the backup only if PushUndo has not handed it to the undo manager.
CFlt4Core::~CFlt4Core()
{
    delete FBkupTC;
    FBkupTC = nullptr;
}

// Leaves the core unusable until SetParams succeeds. Push defaults to recording the event and the
// undo step.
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

// The paper, work image and index are stored even when a later step fails. A failure leaves
// CheckParams false. An active mask must exist even if it selects nothing. The reduced cache is
// dropped and the backup rebuilt, so both match the layer as it is now.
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
    FReduced.reset();
    delete FBkupTC;
    if (!flt::makeLayerBackup(FBkupTC, FLayerData)) return false;
    return CheckParams();
}

// Also fails once PushUndo has passed the backup on, until SetParams is called again.
bool CFlt4Core::CheckParams() const
{
    return FPaper && FFlowImage && FLayerData && FMaskData && fnFilter && FBkupTC && FLayerIndex >= 0;
}

namespace FilterUtil4 {

// A negative FPutProtect defers to the layer's own protection flag; any other value acts as a
// yes/no. The destination is the filter rectangle clipped to clip, in layer coordinates, and it
// becomes empty when the two do not meet. Per-pixel mask weights are used only when the mask has
// content.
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

// Does nothing when the layer, its image or the backup is missing, or when r is empty.
void CFlt4Core::restoreArea(const sRect& r)
{
    if (!FLayerData || !FLayerData->imageTC || !FBkupTC || emptyRect(r)) return;
    FLayerData->imageTC->copyArea(FBkupTC, TPoint{r.x0, r.y0}, boxOf(r));
    // The blurs use the work image as scratch: give it the untouched layer back.
    if (FFlowImage && FFlowImage->image().isEnable()) FBkupTC->bltTo(&FFlowImage->image(), 0, 0, 255, false);
}

// viewRect is in layer coordinates. On a false return or an exception the destination is restored
// from the backup before returning or rethrowing.
bool CFlt4Core::Filter(const void* argp, int32_t args, const sRect* viewRect)
{
    sFlt4Params p;
    if (!FilterUtil4::makeFlt4Params(p, *this, viewRect)) return false;
    bool ok = false;
    try {
        // A block the kernel could not have dropped its piece: the layer is
        // given back whole rather than kept half filtered (the block warning
        // says why).
        blockImage::CommitFailureWatch watch(true);
        ok = fnFilter(&p, argp, args) && !watch.failed();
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

// Shared by every record-carrying overload: len is the record size handed to the kernel, and *obj
// is what gets recorded.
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
    // A record that cannot be turned into its event header records nothing.
    if (!fltObj::complexToWire(obj, FLayerIndex, FPaper->getActiveMaskIndex(), head)) return false;
    return FPaper->eventMngr->pushEventFilterComplex(code, &head, obj.data);
}

// The code is not passed on: the floor is recorded through its own event call.
bool CFlt4Core::PushEvent(uint8_t, const SFltFloor& obj)
{
    if (!FPaper || !FPaper->eventMngr) return false;
    return FPaper->eventMngr->pushEventFilterFloor(FLayerIndex, FPaper->getActiveMaskIndex(), &obj);
}

// On success the undo manager takes the backup and FBkupTC is cleared, so this core cannot filter
// again without SetParams. When undo is disabled, the backup stays here.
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

// viewRect is in paper coordinates. The previous preview is undone first, so each run starts from
// the unfiltered layer. The whole shifted rectangle is marked dirty, while only its visible part
// is redrawn.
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

// Built from the work image, which restoreArea keeps equal to the unfiltered layer. Sizes round
// up: a 10-pixel width with s = 4 gives 3 columns. It returns null when the work image is too
// small or any part fails.
CFlt4Core::SReduced* CFlt4Core::reducedFor(int32_t s)
{
    if (FReduced && FReduced->s == s) return FReduced.get();
    FReduced.reset();
    const sSize sz = FLayerData->imageTC->imageSize;
    const TMTC& flow = FFlowImage->image();
    if (!flow.isEnable() || flow.m_dwWidth < sz.x || flow.m_dwHeight < sz.y) return nullptr;
    auto r = std::make_unique<SReduced>();
    r->s = s;
    const int32_t rw = (sz.x + s - 1) / s, rh = (sz.y + s - 1) / s;
    if (!r->flow.Resize(rw, rh)) return nullptr;
    reduceBy(r->flow, flow, sz.x, sz.y, s);
    r->bkup = std::make_unique<CBlockVMTC>(rw, rh);
    r->layer = std::make_unique<CBlockVMTC>(rw, rh);
    if (!r->bkup->isEnable() || !r->layer->isEnable() || !tiledCopy(*r->bkup, r->flow) ||
        !tiledCopy(*r->layer, r->flow))
        return nullptr;
    FReduced = std::move(r);
    return FReduced.get();
}

bool CFlt4Core::UpdatesReduced(const void* argp, int32_t args, const sRect& viewRect, int32_t s)
{
    // A factor of 1 or less means full size.
    if (s <= 1) return Updates(argp, args, viewRect);
    if (!CheckParams()) return false;
    flt::SWaitCursor wait;
    Recovery(nullptr);
    const TPoint lp = FLayerData->viewPos;
    const sRect r = moved(viewRect, lp.x, lp.y);
    sFlt4Params full;
    if (!FilterUtil4::makeFlt4Params(full, *this, &r)) return false;
    const sRect d = full.dstRect;
    // Nothing of the filter rectangle shown: nothing filtered, as Updates.
    if (emptyRect(d)) return false;
    SReduced* red = reducedFor(s);
    if (!red) return false;
    // The filter and destination rectangles on the reduced grid: every
    // square that meets them.
    auto down = [s](const sRect& a) {
        // Expands to every square touched: with s = 4, {5,5,10,10} becomes {1,1,3,3}.
        return sRect{.x0 = a.x0 / s, .y0 = a.y0 / s, .x1 = (a.x1 + s - 1) / s, .y1 = (a.y1 + s - 1) / s};
    };
    sFlt4Params p = full;
    p.layerTC = red->layer.get();
    p.bkupTC = red->bkup.get();
    p.flowTC = &red->flow;
    p.layerPos = TPoint{lp.x / s, lp.y / s};
    p.maskRect = down(FMaskRect);
    p.dstRect = down(d);
    // The selection's weights are taken at full size below.
    p.fnEffectMask = FilterUtil4::maskWeightFull;
    const sBox db = boxOf(p.dstRect);
    // Resets the reduced destination from its backup, so no earlier preview run leaks into this
    // one.
    red->layer->copyArea(red->bkup.get(), TPoint{db.x, db.y}, db);
    if (!fnFilter(&p, argp, args) || !red->result.Resize(db.w, db.h)) return false;
    // Cleared first, so any pixel the blit leaves untouched reads as transparent.
    red->result.fillAll(0);
    red->layer->bltTo(&red->result, TPoint{0, 0}, db, 255, false);
    // Each layer pixel of the destination takes its square's result, with
    // the selection's weight and the layer's put.
    std::vector<int32_t> col(size_t(d.x1 - d.x0)), row(size_t(d.y1 - d.y0));
    // Maps each layer column and row to its square in the result: with s = 4 and db.x = 1, x = 9
    // gives 2 - 1 = 1.
    for (int32_t x = d.x0; x < d.x1; ++x) col[size_t(x - d.x0)] = x / s - db.x;
    for (int32_t y = d.y0; y < d.y1; ++y) row[size_t(y - d.y0)] = y / s - db.y;
    const TMTC& res = red->result;
    const bool keepAlpha = full.layerPrt;
    FilterUtil4::withLayerPut(keepAlpha, [&]<fptrPixelPut4core Put>() {
        FilterUtil4::forEachDstPixelBands(full, [&](psBGRA q, uint32_t m, int32_t x, int32_t y) {
            const uint32_t c = res.seekBGRA(col[size_t(x - d.x0)], row[size_t(y - d.y0)])->all;
            // A fully selected pixel whose alpha is not protected takes the result as is. Any
            // other pixel goes through the layer's put with weight m.
            if (m == 255 && !keepAlpha)
                q->all = c;
            else
                Put(q, c, m);
        });
        return true;
    });
    AddDirtyRect(r);
    sRect c = moved(r, -lp.x, -lp.y);
    if (intersect(c, viewRect)) FPaper->dispatchViewFast(FLayerIndex, &c, false);
    return true;
}

// Returns false when no preview is pending. ARect receives the dirty rectangle in paper
// coordinates, before clipping. The dirty state is cleared even when the layer or the backup is
// missing.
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

// Redraws only when a preview was actually undone and updt asks for it.
bool CFlt4Core::Revert(bool updt)
{
    sRect r{};
    const bool ok = Recovery(&r);
    if (ok && updt && FPaper) FPaper->dispatchViewFast(FLayerIndex, &r, false);
    return ok;
}
