// CStrokeMngr5: the stroke manager of the newest engine generation. Samples
// (paper pixels) pass a moving-average smoother and an interpolater (straight
// pieces or a refined B-spline); each path piece is taken to the target
// layer's coordinates and dabs are laid along it every spacing of path
// length, the distance left over at a piece's end carried into the next
// piece, so dabs neither gap nor double where pieces meet. Radius and opacity
// follow the pressure through the record's curve.
//
// Each paper owns one and drives it in this order: reset (target layer, work
// image, stroke, paper), start with the first sample, then per sample add and
// stroker (repainting getUpdateBox), and at the end getUpdateAllBox,
// clearFlowAlpha and endStroke. The smoothed path trails the pen by the
// smoothing level, so the paper ends a stroke by adding the last sample with
// pressure 0 smoothing level + 1 times, running stroker after each.
//
// The paper, the work image, the stroke and the renderer are not owned and
// must outlive their use.
#pragma once

#include <cstdint>
#include <vector>

#include "brush/engine_interfaces.h"
#include "brush/interpolater.h"
#include "brush/pen_render5.h"
#include "brush/pen_util.h"
#include "brush/smoother.h"
#include "brush/stroke.h"
#include "brush/stroke_param.h"
#include "brush/stroke_target.h"
#include "raster/geometry.h"

class CPenShapeObj;
class TChannel;
class TMTC;

// The paper as the newest manager and its renderer see it.
class IStrokeMngr5Paper : public IStrokeMngrPaper, public IPenRender5Paper {};

// The dab renderer as the manager drives it: one call per dab. Positions are
// in the work image's (layer) coordinates; the sample's pressure carries the
// dab's opacity 0..1.
class IDabRender5 {
public:
    virtual ~IDabRender5() = default;

    virtual TStroke* setStroke(TStroke* strk) = 0;
    virtual IPenRender5Paper* setPaper(IPenRender5Paper* paper) = 0;
    virtual uint8_t getRenderMode() const = 0;  // ePenRenderMode
    // Dabs go to the work alpha.
    virtual bool isEnbRender1() const = 0;
    virtual bool updatePenColor() = 0;
    virtual uint32_t getFgColor() const = 0;
    virtual void setPenShapeObj(CPenShapeObj* obj, bool map, bool prm, bool atr) = 0;

    virtual float getRadius() const = 0;
    virtual float getMinRadius() const = 0;
    virtual float calcPenSpace(float r, float space) const = 0;
    // Half width and half height of the last dab, whole pixels.
    virtual void getRenderingSize(sSize* sz) const = 0;

    virtual void startRender(TMTC& dst, float x, float y, float p) = 0;
    virtual void render1chPen(TChannel& ch, const SStrokeData* locus, float r, uint32_t col) = 0;
    virtual void render4chPen(TMTC& tc, const SStrokeData* locus, float r, uint32_t col) = 0;
    virtual void endRender() = 0;
};

// CPenRender5 behind that interface.
class CPenRender5Dabs final : public IDabRender5 {
public:
    explicit CPenRender5Dabs(CPenRender5* pr = nullptr) : render(pr) {}
    CPenRender5* get() const { return render; }
    void set(CPenRender5* pr) { render = pr; }

    TStroke* setStroke(TStroke* strk) override { return render->setStroke(strk); }
    IPenRender5Paper* setPaper(IPenRender5Paper* paper) override { return render->setPaper(paper); }
    uint8_t getRenderMode() const override { return render->FRenderAttr.renderMode; }
    bool isEnbRender1() const override { return render->isEnbRender1(); }
    bool updatePenColor() override { return render->updatePenColor(); }
    uint32_t getFgColor() const override { return render->FPenColor.fgCol.all; }
    void setPenShapeObj(CPenShapeObj* obj, bool map, bool prm, bool atr) override
    {
        render->setPenShapeObj(obj, map, prm, atr);
    }
    float getRadius() const override { return render->getRadius(); }
    float getMinRadius() const override { return render->getMinRadius(); }
    float calcPenSpace(float r, float space) const override { return render->calcPenSpace(r, space); }
    void getRenderingSize(sSize* sz) const override { render->getRenderingSize(sz); }
    void startRender(TMTC& dst, float x, float y, float p) override { render->startRender(dst, x, y, p); }
    void render1chPen(TChannel& ch, const SStrokeData* locus, float r, uint32_t col) override
    {
        render->render1chPen(ch, locus, r, col);
    }
    void render4chPen(TMTC& tc, const SStrokeData* locus, float r, uint32_t col) override
    {
        render->render4chPen(tc, locus, r, col);
    }
    void endRender() override { render->endRender(); }

private:
    CPenRender5* render;
};

class CStrokeMngr5 : public IStrokeMngr5 {
public:
    // The longest piece walked (pixels), and the farthest a piece's end may
    // lie from the layer's origin: a piece beyond either, or with a position
    // that is not a number, places nothing. Far beyond any image side, and
    // small enough that the smallest step still moves a Single.
    static constexpr float kMaxSegment = 1 << 16;
    static constexpr float kMaxPosition = 1 << 20;
    // Below this length a piece is one dab at its start.
    static constexpr float kDegenerate = 1.0f / 128.0f;

    CStrokeMngr5(TStroke* strk, CPenRender5* pr);
    // For a renderer behind the dab interface (tests, other renderers).
    CStrokeMngr5(TStroke* strk, IDabRender5* pr);
    ~CStrokeMngr5() override = default;
    CStrokeMngr5(const CStrokeMngr5&) = delete;
    CStrokeMngr5& operator=(const CStrokeMngr5&) = delete;

    void setObject(TStroke* strk, bool inDraw);
    void setRender(CPenRender5* pr);
    void setRender(IDabRender5* pr);
    void setTarget(IFlowTarget* flw, IStrokeMngr5Paper* pa);

    void getParam(SStrokeParam& param) const override { param = strokeParam; }
    // The record is taken through normalizeStrokeParam.
    void setParam(const SStrokeParam* param);
    int32_t getSmoothLevel() const { return strokeParam.smooth; }
    // A negative or unchanged level is refused; levels above kMaxSmoothLevel
    // are stored as kMaxSmoothLevel.
    bool setSmoothLevel(int32_t l);
    eInterpolateType getInterpolateType() const { return eInterpolateType(strokeParam.interpolateType); }
    // True when it changed; an unknown type is refused.
    bool setInterpolateType(eInterpolateType t);

    // The stroke's opacity into the record, then the renderer's colours.
    // Does nothing without a stroke.
    void syncStroke();

    bool reset(int32_t idx, IFlowTarget* flw, IStrokeMngr5Paper* pa, TStroke* strk);
    // Clears the counters, the carried distance and the boxes; the target
    // becomes the active layer for idx < 0, idx when it is a layer of the
    // paper, else stays. Always true.
    bool reset(int32_t idx);

    // False when the smoother cannot start; the stroke then does not begin.
    bool start(const SStrokeData* sd);
    void add(const SStrokeData* sd);
    // How many times the paper adds sd, each followed by stroker: a pen lift
    // (pressure exactly 0) smoothing level + 1 times, so that the smoothed
    // path reaches the pen's last position; any other sample once.
    int32_t getAddRepeat(const SStrokeData& sd) const { return sd.p == 0.0f ? strokeParam.smooth + 1 : 1; }
    // Lays the dabs of the newest path piece.
    void stroker();

    // The touched area of the last stroker call / of the whole stroke in
    // paper pixels, corners widened to even coordinates.
    void getUpdateBox(sBox& box) const;
    void getUpdateAllBox(sBox& box) const;
    // Clears the work alpha in box (all of it for nullptr) when forced or
    // when the renderer paints into it.
    void clearFlowAlpha(const sBox* box, bool force);
    void endStroke();

    int32_t getLayerIdx() const { return layerIdx; }
    int32_t getPenPutCount() const { return penPutCount; }
    float getResidueDist() const { return FResidueDist; }

private:
    void placeDabsAlongSegment(const SStrokeData& A, const SStrokeData& B);
    float placeDab(float x, float y, float p, float span, float rmin);
    void renderDab(float x, float y, float rad, float f);
    void updateRects(TPoint centre, bool resetRect, int32_t hx, int32_t hy);

    IStrokeMngr5Paper* Fpaper = nullptr;
    IFlowTarget* Fflow = nullptr;
    TStroke* Fstroke = nullptr;
    IDabRender5* FPenRender = nullptr;
    CPenRender5Dabs ownRender;  // the adapter when a CPenRender5 is set
    SStrokeParam strokeParam{};
    sRect updtRect{};
    sRect updtRectAll{};
    int32_t layerIdx = -1;
    int32_t penPutCount = 0;
    CSmoother FSmoother;
    CInterpolater FInterpolater;
    // Path length from the end of the last piece to the next dab.
    float FResidueDist = 0;
    bool isFirst = false;
    std::vector<const SStrokeData*> points;
};
