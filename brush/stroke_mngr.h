// CStrokeMngr: the stroke manager of the fourth engine generation. It walks
// from one corrected sample to the next in unit steps along the longer axis
// and asks the dab renderer for a dab every so many steps; the step counter
// runs over the whole stroke, so the rhythm continues across segments.
//
// Each paper owns one and drives it in this order: reset (target layer, work
// image, stroke, paper), start with the first sample, then per sample add
// and stroker (repainting getUpdateBox), and at the end getUpdateAllBox,
// clearFlowAlpha and endStroke. Samples are in paper pixels; dabs go to the
// work image in the target layer's coordinates. The paper, the work image,
// the stroke and the renderer are not owned and must outlive their use.
#pragma once

#include <cstdint>

#include "brush/pen_util.h"
#include "brush/stroke.h"
#include "brush/stroke_correct.h"
#include "brush/stroke_param.h"
#include "brush/stroke_target.h"
#include "raster/geometry.h"
#include "brush/engine_interfaces.h"

class CStrokeMngr : public IStrokeMngr {
public:
    // The longest segment (pixels along its longer axis) walked, and the
    // farthest a segment's end may lie from the layer's origin: a segment
    // beyond either, or with a coordinate that is not a number, places nothing.
    static constexpr float kMaxSegment = 1 << 20;
    static constexpr float kMaxPosition = 1 << 24;

    CStrokeMngr(TStroke* strk, IDabRender4* pr);
    ~CStrokeMngr() override = default;
    CStrokeMngr(const CStrokeMngr&) = delete;
    CStrokeMngr& operator=(const CStrokeMngr&) = delete;

    void setObject(TStroke* strk, bool inDraw);
    void setRender(IDabRender4* pr) { penRender = pr; }
    void setTarget(IFlowTarget* flw, IStrokeMngrPaper* pa);

    void getParam(SStrokeParam& param) const override { param = strokeParam; }
    // The record is taken through normalizeStrokeParam.
    void setParam(const SStrokeParam* param);
    eCorrectType getCorrection() const { return correcter.getType(); }
    bool setCorrection(eCorrectType t) { return correcter.setType(t); }

    // The stroke's opacity into the record, then the renderer's colours.
    // Does nothing without a stroke.
    void syncStroke();

    bool reset(int32_t idx, IFlowTarget* flw, IStrokeMngrPaper* pa, TStroke* strk);
    // Clears the counters and boxes; the target becomes the active layer for
    // idx < 0, idx when it is a layer of the paper, else stays. Always true.
    bool reset(int32_t idx);

    bool start(const SStrokeData* sd);
    void add(const SStrokeData* sd) { correcter.add(sd); }
    bool getLast(SStrokeData& sd) const { return correcter.getLast(sd); }
    // Places the dabs of the newest corrected segment; answers how many.
    int32_t stroker();

    // The touched area of the last stroker call / of the whole stroke in
    // paper pixels, corners widened to even coordinates.
    void getUpdateBox(sBox& box) const;
    void getUpdateAllBox(sBox& box) const;
    // Clears the work alpha in box (all of it for nullptr) when forced or
    // when the renderer paints into it.
    void clearFlowAlpha(const sBox* box, bool force);
    void endStroke();

    int32_t getLayerIdx() const { return layerIdx; }
    int32_t getPenCount() const { return penCount; }
    int32_t getPenPutCount() const { return penPutCount; }
    bool getDirW() const { return bDirW; }
    int32_t getDirWold() const { return bDirWold; }
    sFPos getLastPos() const { return lastPos; }

private:
    bool renderDab(float x, float y, float rad, float f);
    void updateRects(TPoint centre, bool resetRect, int32_t hx, int32_t hy);

    IStrokeMngrPaper* Fpaper = nullptr;
    IFlowTarget* Fflow = nullptr;
    TStroke* Fstroke = nullptr;
    IDabRender4* penRender = nullptr;
    SStrokeParam strokeParam{};
    CCorrect correcter;
    sRect updtRect{};
    sRect updtRectAll{};
    int32_t layerIdx = -1;
    sFPos lastPos{};
    int32_t penCount = 0;
    int32_t penPutCount = 0;
    bool bDirW = false;
    int32_t bDirWold = -1;
};
