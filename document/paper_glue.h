// What a paper keeps for painting beyond its own fields: the stroke state of
// the owning window and the small adapters through which the engines see the
// paper and its work image.
//
// Rules of use: one per paper, made on first use by TPaper::glue(); the
// adapters hold the paper (and the work image of the stroke under way) and
// never own them.
#pragma once

#include <cstdint>
#include <memory>

#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "brush/stroke_target.h"
#include "document/line_engine2.h"

class TPaper;
class TFlowImage;

// The paper as the stroke managers, their renderers and the level-2 line
// engine see it.
class CPaperStrokeLink : public IStrokeMngr5Paper, public ILineEngine2Paper {
public:
    explicit CPaperStrokeLink(TPaper& p) : paper(p) {}
    int32_t getStrokeLayerMode(int32_t index) const override;
    bool isDrawProcNew() const override;
    int32_t ActiveLayer() const override;
    int32_t MaxLayer() const override;
    void convVramPosToLayerPos(int32_t idx, float& x, float& y) const override;
    void convLayerPosToVramPos(int32_t idx, TPoint& pos) const override;
    bool isEventPlaying() const override;
    uint8_t eventFileVersion() const override;
    CPenShapeObj* GetActivePenShapeObj() const override;
    CBlockVMTC* getLayerImage(int32_t idx) const override;
    bool isPaintLevel5() const override;
    int32_t getStrokeLM(const TStroke& stroke) const override;
    const Paper::IPaintMask* activeMask() const override;
    TPoint maskOffset() const override;

private:
    TPaper& paper;
};

// A window's work image as the stroke managers see it.
class CFlowTargetLink : public IFlowTarget {
public:
    TFlowImage* flow = nullptr;
    TMTC& flowImage() override;
    TChannel& flowAlpha() override;
    TPoint flowViewPos() const override;
};

struct TPaper::SPaperGlue {
    explicit SPaperGlue(TPaper& p) : owner(p), paperLink(p) {}

    TPaper& owner;

    CPaperStrokeLink paperLink;
    CFlowTargetLink flowLink;
    // The newest manager (the paper's strokeMngr5 points at it).
    std::unique_ptr<CStrokeMngr5> mngr5;

    // The owning window's stroke state: from begin to end, and the points
    // added since the begin.
    bool nowStroking = false;
    int32_t cntStroking = 0;
    // The stroke under way: its level, work image and stroke object.
    ePaintLevel strokeLevel = PAINT_LEVEL_zB2;
    TFlowImage* strokeFlow = nullptr;
    TStroke* strokeObj = nullptr;
};
