// The paper as its document undo manager sees it: the canvas colour, the mask
// list, the selection switches and the exchange of the whole layer stack or
// mask list. The paper owns one and hands it to its CUndoMngrEx; records keep
// it (not the paper) as the object of the paper-colour step.
//
// Rules of use: everything here applies without recording. The whole-paper
// rotation belongs to the canvas events and answers false until they exist.
#pragma once

#include "document/undo_mask_list.h"
#include "document/undo_paper.h"

class TPaper;

class TPaperUndo : public IUndoPaper {
public:
    explicit TPaperUndo(TPaper& paper);

    uint32_t getPaperColor() const override;
    void changePaperColor(uint32_t color) override;
    IUndoMaskList* undoMaskList() override;
    bool moveSelect(int32_t midx, TPoint ofs, bool updt) override;
    void moveMask(TPoint ofs) override;
    void updateMaskPreviewAll() override;
    void remakeAnts() override;
    bool getMaskVisible() const override;
    bool getMaskEnable() const override;
    void eventMaskEnable(bool enb, bool undo) override;
    void eventMaskVisible(bool vis, bool undo) override;
    bool doRot90(bool right) override;
    CLayerMngr* __replaceLayerMngr(CLayerMngr* stack) override;
    CUndoObject* __replaceMaskMngr(CUndoObject* masks) override;

private:
    TPaper& m_paper;
    CUndoMaskList m_masks;
};
