// What a paper keeps for painting and undo beyond its own fields: the stroke
// managers and the document undo manager it owns (its strokeMngr4,
// strokeMngr5 and undoMngrEx fields point into here), the stroke state of the
// owning window, and the small adapters through which the engines and the
// undo manager see the paper and its work image.
//
// Rules of use: one per paper, made on first use by TPaper::glue(); the
// adapters hold the paper (and the work image of the stroke under way) and
// never own them.
#pragma once

#include <cstdint>
#include <memory>

#include "brush/stroke_mngr.h"
#include "brush/stroke_target.h"
#include "document/undo_mngr_ex.h"
#include "document/undo_paper.h"

class TPaper;
class TFlowImage;

// The paper as the stroke managers and renderers see it.
class CPaperStrokeLink : public IStrokeMngrPaper {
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

// The paper as the document undo manager sees it. The paper has no mask list
// of that kind yet: mask records find none and fail.
class CPaperUndoLink : public IUndoPaper {
public:
    explicit CPaperUndoLink(TPaper& p) : paper(p) {}
    uint32_t getPaperColor() const override;
    void changePaperColor(uint32_t color) override;
    IUndoMaskList* undoMaskList() override { return nullptr; }
    bool moveSelect(int32_t, TPoint, bool) override { return false; }
    void moveMask(TPoint) override {}
    void updateMaskPreviewAll() override {}
    void remakeAnts() override {}
    bool getMaskVisible() const override;
    bool getMaskEnable() const override;
    void eventMaskEnable(bool enb, bool undo) override;
    void eventMaskVisible(bool vis, bool undo) override;
    bool doRot90(bool) override { return false; }
    CLayerMngr* __replaceLayerMngr(CLayerMngr* stack) override;
    CUndoObject* __replaceMaskMngr(CUndoObject* masks) override { return masks; }

private:
    TPaper& paper;
};

struct TPaper::SPaperGlue {
    explicit SPaperGlue(TPaper& p) : paperLink(p), undoLink(p) {}

    CPaperStrokeLink paperLink;
    CFlowTargetLink flowLink;
    CPaperUndoLink undoLink;
    std::unique_ptr<CStrokeMngr> mngr4;
    std::unique_ptr<CUndoMngrEx> undoMngr;

    // The owning window's stroke state: from begin to end, and the points
    // added since the begin.
    bool nowStroking = false;
    int32_t cntStroking = 0;
};
