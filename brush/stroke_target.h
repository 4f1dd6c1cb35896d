// What the stroke managers of the two newer generations reach outside the
// brush engine: the paper they paint on, its work image, and (for the
// fourth generation) the dab renderer. The paper, its work image and the
// renderer implement these; tests give fakes.
#pragma once

#include <cstdint>

#include "brush/pen_util.h"
#include "brush/stroke.h"
#include "raster/geometry.h"
#include "brush/engine_interfaces.h"

class CBlockVMTC;
class CPenShapeObj;
class TChannel;
class TMTC;

// The paper (TPaper) as the stroke managers see it.
class IStrokeMngrPaper : public IStrokePaper {
public:
    // The layer manager's current index; the highest layer index.
    virtual int32_t ActiveLayer() const = 0;
    virtual int32_t MaxLayer() const = 0;
    // Paper (view) position to layer idx's image and back: add or subtract
    // the layer's view position.
    virtual void convVramPosToLayerPos(int32_t idx, float& x, float& y) const = 0;
    virtual void convLayerPosToVramPos(int32_t idx, TPoint& pos) const = 0;
    // Whether the owning document window replays events, and the version of
    // the event file it plays (CEventMngr.fileVersion).
    virtual bool isEventPlaying() const = 0;
    virtual uint8_t eventFileVersion() const = 0;
    // The nib preset in use (the event player's during playback); may be nullptr.
    virtual CPenShapeObj* GetActivePenShapeObj() const = 0;
    // Layer idx's tiled image, or nullptr.
    virtual CBlockVMTC* getLayerImage(int32_t idx) const = 0;
};

// The work image of a document window (TFlowImage): the 32-bit image the
// target layer is loaded into, its 8-bit work alpha, and the layer's view
// position inside it.
class IFlowTarget {
public:
    virtual ~IFlowTarget() = default;
    virtual TMTC& flowImage() = 0;
    virtual TChannel& flowAlpha() = 0;
    virtual TPoint flowViewPos() const = 0;
};

// The fourth-generation dab renderer (CPenRender) as its stroke manager
// drives it. Positions are in the work image's (layer) coordinates; a
// dab's opacity travels as the sample's pressure.
class IDabRender4 {
public:
    virtual ~IDabRender4() = default;

    virtual TStroke* setStroke(TStroke* strk) = 0;
    virtual IStrokeMngrPaper* setPaper(IStrokeMngrPaper* paper) = 0;
    virtual void getPenColor(evBrush::SPenColor& p) const = 0;
    virtual void getRenderAttr(evBrush::SPenRenderAttr& p) const = 0;
    // Bit 0 of the render type: dabs go to the work alpha.
    virtual bool isEnbRender1() const = 0;
    // Takes the stroke's colours; false without a stroke.
    virtual bool updatePenColor() = 0;
    // Attaches a nib preset (nullptr detaches); map, prm and atr say which of
    // its records are copied.
    virtual void setPenShapeObj(CPenShapeObj* obj, bool map, bool prm, bool atr) = 0;
    // The nib's direction switch for the next dab (bShapeDirX).
    virtual void setShapeDirX(bool dirX) = 0;

    virtual float getPenRadius() const = 0;
    virtual float getPenMinRadius(float r) const = 0;
    virtual float calcPenSpacing(float r, float spc) const = 0;
    virtual void calcEffectivePenSize(float r, sSize& sz) const = 0;

    virtual void startRender(TMTC* dst, float x, float y, float p) = 0;
    virtual bool render(TMTC* tc, const SStrokeData& locus, float r, sBGRA col) = 0;
    virtual bool renderPen1(TChannel* ch, const SStrokeData& locus, float r, uint32_t col) = 0;
    virtual void setBlurParam(float r, CBlockVMTC* img) = 0;
    virtual void endRender() = 0;
};
