// The document's undo manager: one per paper, holding records of every kind of
// change (pixels, alpha, self-inverse commands, attributes, the layer stack,
// the mask list). It limits the heavy records (those holding an image or
// whose command is marked udutHeavy) to the undo limit and lets at most
// autoExtCnt light records ride along beyond it; every push clears the redo
// list. The layer stack runs its steps through ILayerStackUndo.
//
// Rules of use:
// - Records find layers and masks by their unique ids; a step whose layer or
//   mask no longer carries the recorded id fails, changes nothing, and the
//   record is dropped.
// - A push that fails leaves both lists as they were, and everything the
//   caller handed in (objects, memory blocks, images) stays the caller's.
//   A push that succeeds hands them to the record.
// - Ids and indices packed two to a value cell take its 32-bit halves
//   (UDATA::halves), so full unique ids survive.
// - The complex and mask records themselves are in stack_undo.h.
#pragma once

#include <cstdint>

#include "document/layer_undo_seam.h"
#include "document/undo_mngr.h"
#include "document/undo_paper.h"

class CLayerData;
class CLayerMngr;
class CBlockVMTC;

class CUndoMngrEx : public CUndoMngr, public ILayerStackUndo {
public:
    IUndoPaper* ownerPaper = nullptr;
    CLayerMngr* ownerObj = nullptr;
    int32_t autoExtCnt = 0;

    // Create(pp, obj, undo, redo, ext): both lists extendable.
    CUndoMngrEx(IUndoPaper* pp, CLayerMngr* obj, int32_t undo, int32_t redo, int32_t ext);
    ~CUndoMngrEx() override;

    // undo below 1 sets both limits to 0; redo is at most undo. A changed
    // limit deletes bottom records while a list holds more heavy records than
    // it. True when either limit changed.
    bool changeLimit(int32_t undo, int32_t redo);
    // Answers the previous stack.
    CLayerMngr* __replaceOwner(CLayerMngr* obj);

    bool getTopUndo(CUndoData*& undo) const;
    bool getTopRedo(CUndoData*& redo) const;
    int32_t getTopUndoLayerID() const;
    int32_t getTopRedoLayerID() const;

    using CUndoMngr::popRedo;
    using CUndoMngr::popUndo;
    using CUndoMngr::pushUndo;

    // A record of box of layer obj by the command's data type: image (box
    // widened to whole blocks and written back), alpha or command. False for
    // other types. visOnly: a whole-document command (12 to 15) that touched
    // the visible layers only, so its steps touch only those.
    bool pushUndo(CLayerData* obj, sBox& box, udCmdName cn, bool visOnly = false);
    // A value record: obj is the layer, or the paper for udcnValuePaperColor;
    // val1 is the new value (pushes happen before the change).
    bool pushUndo(CUndoObject* obj, UDATA val1, UDATA val2, udCmdName cn);
    // The general push: value records as above, complex and mask records as
    // stack_undo.h says.
    bool pushUndo(CUndoObject* obj, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3);
    // The general push for an event method that has already changed the
    // layer stack: when the record cannot be built, the whole history is
    // cleared, so that no record refers to an object the method is about to
    // free (the caller still owns what it passed). With undo disabled there
    // is no history to keep consistent and nothing is cleared.
    bool pushUndoOrClearAll(CUndoObject* obj, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3);
    // An image record adopting img whole (no copy) at (0, 0): layerIdx n0,
    // layerID n1.
    bool pushUndo(CBlockVMTC* img, udCmdName cn, int32_t n0, int32_t n1);

    // The top record off the list, freed; false when empty.
    bool popUndo();
    bool popRedo();
    // One step. obj is the layer the top record names (nullptr when none); idx
    // receives the index the paper should treat as touched, box the rectangle
    // to refresh in that layer's image coordinates. False when nothing could
    // be undone; a record whose step failed is dropped.
    bool popUndo(int32_t& idx, CLayerData* obj, sBox& box);
    bool popRedo(int32_t& idx, CLayerData* obj, sBox& box);

    // Deletes bottom records while the undo list holds more than
    // undoMaxCnt + autoExtCnt; answers how many.
    int32_t cleanUndoLimit() override;
    // The base copy, and src's stack when src is a document manager.
    void copy(const CUndoMngr& src) override;
    // The limited push: bottom records go while the list holds as many heavy
    // records as its limit, then the record goes on top.
    void addUndoTop(CUndoData* undo) override;
    void addRedoTop(CUndoData* undo) override;

    static bool isHeavy(const CUndoData* ud);
    static int32_t countHeavy(const CUndoList& list);

    // The layer command routine: flips, negations and the rotation by 180
    // degrees of box of the layer's image; the flips and the rotation mirror
    // the layer's view position so the paper area stays in place; the
    // thumbnail is redrawn. Commands 12 to 15 act as 7 to 10.
    static bool doLayerCmd(CLayerData* ld, udCmdName cn, const sBox& box);

    // ---- ILayerStackUndo ----
    CUndoData* getTop(bool redo) override;
    void dropTop(bool redo) override;
    bool popTop(bool redo, CLayerData* ld, sRect& rect) override;
    bool popTop(bool redo, CLayerData* ld, int32_t& idx, sRect& rect) override;
    void clearAll() override { cleanAll(); }

    // Pushes a record built elsewhere (the complex and mask records): the
    // limited push, the trim (unless trim is false) and the end of the redo
    // history. Takes ud.
    void commitPush(CUndoData* ud, bool trim);

private:
    void limitedAdd(CUndoList& list, int32_t limit, CUndoData* ud);
    static void trimHeavy(CUndoList& list, int32_t limit);
    bool step(bool redo, int32_t& idx, CLayerData* obj, sBox& box);
    bool stepAlpha(bool redo, CLayerData* obj, sBox& box);
    bool stepCmd(bool redo, CLayerData* obj, sBox& box);
    bool stepValue(CUndoData* ud, int32_t& idx, CLayerData* obj, sBox& box);
    bool pushValue(CUndoObject* obj, UDATA val1, UDATA val2, UDATA val3, udCmdName cn);
};
