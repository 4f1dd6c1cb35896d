// The filter core: binds one kernel to one layer of one paper and runs it as
// a real application (event packet, then undo record), as a live preview that
// can be taken back, or as the replay of a recorded event.
//
// Rules of use:
// - A kernel (fptrFilter4) is called only through CFlt4Core::Filter. It
//   reads its sources from the work image (flowTC) or from the layer pixel
//   it rewrites, writes only dstRect of layerTC, and answers false, having
//   changed nothing, when its record or parameters are refused.
// - The backup is taken when the core is set up and is never written while
//   the core lives; it restores previews and becomes the undo record.
// - A kernel that refuses or throws after it started writing is undone from
//   the backup here, so the layer is never left half filtered.
// - UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/layer_mode.h"
#include "filters/flt_obj.h"
#include "raster/geometry.h"

class CBlockVMTC;
class CLayerData;
class CMaskData;
class TChannel;
class TFlowImage;
class TMTC;
class TPaper;

struct sFlt4Params;

// The selection weight 0..255 of layer pixel (x, y).
typedef uint32_t (*fptrEffectMaskOnLayer)(const CMaskData* mask, const TPoint* layerPos, int32_t x, int32_t y);
// A filter kernel: obj is its record (nullptr for none), len the record's
// logical length.
typedef bool (*fptrFilter4)(const sFlt4Params* param, const void* obj, int32_t len);

struct sFlt4Params {
    CBlockVMTC* layerTC = nullptr;  // the only image a kernel writes
    TLayerMode layerMode = LM_STD;
    TPoint layerPos{0, 0};  // layer coordinate minus canvas coordinate
    bool layerPrt = false;  // transparency protection
    const CMaskData* maskData = nullptr;
    sRect maskRect{};      // the filter rectangle, layer coordinates
    CBlockVMTC* bkupTC = nullptr;  // untouched copy of the layer
    TMTC* flowTC = nullptr;        // flat copy of the layer, at least layer-sized
    TChannel* flowCh = nullptr;
    sRect dstRect{};  // what the kernel may write
    fptrEffectMaskOnLayer fnEffectMask = nullptr;
};
// The record's length when its pointers took four bytes.
constexpr int32_t kFlt4ParamsLen = 66;

namespace FilterUtil {
// The whole layer image without mask content, else the mask's content
// rectangle moved into layer coordinates and clipped; false when empty.
bool getFilterRect(const CLayerData* layer, const CMaskData* mask, sRect& rect);
// The same in canvas coordinates.
bool getFilterRectOnPaper(const CLayerData* layer, const CMaskData* mask, sRect& rect);
}  // namespace FilterUtil

namespace FilterUtil4 {

bool checkFlt4Params(const sFlt4Params& p);
// The mask's value at the layer point; 0 outside the mask image (the mask
// service answers -1 there, which must never reach a put as a weight).
uint32_t maskWeightOf(const CMaskData* mask, const TPoint* layerPos, int32_t x, int32_t y);
uint32_t maskWeightFull(const CMaskData* mask, const TPoint* layerPos, int32_t x, int32_t y);
// The weights of row y, columns x0 .. x1 - 1, into w: one call per row.
void maskRowWeights(const sFlt4Params& p, int32_t y, int32_t x0, int32_t x1, uint8_t* w);

// Halves away from zero (dialog values into record integers).
int64_t roundHalfAway(long double x);
// c's R, G, B := round(c * t + other * (1 - t)) in Single steps; alpha kept.
void mixColor(sBGRA& c, const sBGRA& other, float t);
// c.A := round(c.A * t) in Single steps; other is not read.
void scaleAlpha(sBGRA& c, const sBGRA& other, float t);

}  // namespace FilterUtil4

namespace flt {
// The wait cursor for one application or preview, the arrow afterwards (also
// when an exception passes).
struct SWaitCursor {
    SWaitCursor();
    ~SWaitCursor();
    SWaitCursor(const SWaitCursor&) = delete;
    SWaitCursor& operator=(const SWaitCursor&) = delete;
};
// A block copy of the layer image; false (backup nullptr) when it cannot be made.
bool makeLayerBackup(CBlockVMTC*& backup, const CLayerData* layer);
// Modified flag, thumbnail, work image reloaded, view and panels redrawn.
void refreshAfterFilter(TPaper& paper, TFlowImage* flow, int32_t idx);
}  // namespace flt

class CFlt4Core {
public:
    CFlt4Core();
    CFlt4Core(TPaper* paper, TFlowImage* flow, int32_t idx, fptrFilter4 fn, bool undo);
    ~CFlt4Core();
    CFlt4Core(const CFlt4Core&) = delete;
    CFlt4Core& operator=(const CFlt4Core&) = delete;

    TPaper* FPaper = nullptr;
    TFlowImage* FFlowImage = nullptr;
    int32_t FLayerIndex = -1;
    CLayerData* FLayerData = nullptr;
    CMaskData* FMaskData = nullptr;
    sRect FMaskRect{};
    CBlockVMTC* FBkupTC = nullptr;  // owned until the undo manager takes it
    bool Push = true;
    bool FDirty = false;
    sRect DirtyRect{};
    fptrFilter4 fnFilter = nullptr;
    // Set when the last real application could not leave its undo record.
    bool FUndoLost = false;
    // The put of the kernels that take a protection value of their own (the
    // old blurs and mosaic replayed): 1 protected, 0 not, -1 the layer's.
    int8_t FPutProtect = -1;

    void InitParams();
    bool SetParams(TPaper* paper, TFlowImage* flow, int32_t idx, fptrFilter4 fn, bool undo);
    bool CheckParams() const;
    void AttachFilter(fptrFilter4 fn) { fnFilter = fn; }

    // Runs the kernel over the filter rectangle cut to viewRect (nullptr: all
    // of it). A refusal or an exception after writing puts the written area
    // back from the backup before the answer (or the exception) leaves.
    bool Filter(const void* argp, int32_t args, const sRect* viewRect);

    bool EventFilter(uint8_t code);
    bool EventFilter(uint8_t code, const sFltObj2& obj);
    bool EventFilter(uint8_t code, const sFltObj4& obj);
    bool EventFilter(uint8_t code, const sFltObj6& obj);
    bool EventFilter(uint8_t code, const sFltObjComplex& obj);
    bool EventFilter(uint8_t code, const SFltFloor& obj);

    bool PushEvent(uint8_t code);
    bool PushEvent(uint8_t code, const sFltObj2& obj);
    bool PushEvent(uint8_t code, const sFltObj4& obj);
    bool PushEvent(uint8_t code, const sFltObj6& obj);
    bool PushEvent(uint8_t code, const sFltObjComplex& obj);
    bool PushEvent(uint8_t code, const SFltFloor& obj);
    // Hands the backup to the undo manager; a refusal is warned about.
    bool PushUndo();

    void AddDirtyRect(const sRect& r);
    // The live preview: previous preview taken back, the kernel run on
    // viewRect (canvas coordinates, the visible part), view redrawn.
    bool Updates(const void* argp, int32_t args, const sRect& viewRect);
    // The live preview for a window that shows the picture reduced: the
    // layer reduced by s in each direction (s > 1; each pixel the average of
    // an s x s square), the kernel run there with argp (the record the
    // dialog scaled for that size), and each result pixel put over its
    // square of the visible part. The work follows what the window shows;
    // only a kernel that reads no more than flowTC, bkupTC and its own
    // layer pixels may run this way. s of 1 or less is Updates.
    bool UpdatesReduced(const void* argp, int32_t args, const sRect& viewRect, int32_t s);
    bool Recovery(sRect* ARect);
    bool Revert(bool updt);

private:
    // The reduced images of UpdatesReduced, kept while the scale stays.
    struct SReduced;
    std::unique_ptr<SReduced> FReduced;
    SReduced* reducedFor(int32_t s);
    template <class Rec> bool applyAndRecord(uint8_t code, const Rec* obj, int32_t len);
    void restoreArea(const sRect& r);
};

namespace FilterUtil4 {
// The kernel record of a run of core, its destination cut to clip (nullptr:
// the whole filter rectangle); false when the core is not usable.
bool makeFlt4Params(sFlt4Params& p, const CFlt4Core& core, const sRect* clip);
}  // namespace FilterUtil4
