// The base undo manager: an undo list and a redo list of records, each with
// its limit. On its own it knows image records only: a rectangle of a layer
// image saved before a change and put back on undo, while the content it
// replaces becomes the redo record. A layer with its own undo (the oldest
// paint level) owns one with limits 8 and 8; the document's manager derives
// from it and replaces the four virtual operations.
//
// Rules of use:
// - Every push ends the redo history; undo and redo steps never trim or clear
//   the other list.
// - A push or a step that fails changes neither list nor the image.
#pragma once

#include <cstdint>
#include <memory>

#include "document/undo_list.h"

class CBlockVMTC;

class CUndoMngr {
public:
    // Create(undo, redo): lists of capacity undo and redo (at least 4), not extendable.
    CUndoMngr(int32_t undo, int32_t redo);
    virtual ~CUndoMngr();
    CUndoMngr(const CUndoMngr&) = delete;
    CUndoMngr& operator=(const CUndoMngr&) = delete;

    int32_t undoMaxCnt = 0;
    int32_t redoMaxCnt = 0;
    CUndoList undoList;
    CUndoList redoList;

    // Virtual operations, in the order of the original slots.
    // Deletes bottom undo records down to undoMaxCnt; answers how many.
    virtual int32_t cleanUndoLimit();
    // src's limits and duplicates of its records.
    virtual void copy(const CUndoMngr& src);
    virtual void addUndoTop(CUndoData* undo);
    virtual void addRedoTop(CUndoData* undo);

    bool isUndoEnable() const { return undoMaxCnt > 0; }
    bool isRedoEnable() const { return redoMaxCnt > 0; }
    bool canUndo() const { return undoList.getCount() > 0; }
    bool canRedo() const { return redoList.getCount() > 0; }
    int32_t getUndoCnt() const { return undoList.getCount(); }
    int32_t getRedoCnt() const { return redoList.getCount(); }

    int32_t cleanUndoAll() { return undoList.deleteAll(); }
    int32_t cleanRedoAll() { return redoList.deleteAll(); }
    int32_t cleanAll() { return cleanUndoAll() + cleanRedoAll(); }

    // Saves box of tc (widened to whole 32-pixel blocks and written back into
    // box) as the undo record of layer idx / id. False, nothing pushed, when
    // undo is disabled or the record cannot be made.
    bool pushUndo(int32_t idx, int32_t id, CBlockVMTC* tc, sBox& box);
    bool pushUndo(int32_t idx, int32_t id, CBlockVMTC* tc, sBox& box, udCmdName cn);

    // One step on tc: the top record's pixels go back into tc and the content
    // they replace becomes the top of the other list. box receives the
    // restored rectangle. False when the list is empty, the top record holds
    // no image, or blocks find no memory for saving or restoring; then the
    // lists and the image stay as they were.
    bool popUndo(CBlockVMTC* tc, sBox& box);
    bool popRedo(CBlockVMTC* tc, sBox& box);

    int64_t getUsedMemSize() const { return undoList.getUsedMemSize() + redoList.getUsedMemSize(); }

protected:
    // A new image record of layer idx / id for box (widened, and written
    // back into box), holding that box of tc; nullptr when its image cannot
    // be made or filled. Every image push makes its record here.
    static std::unique_ptr<CUndoData> saveBox(int32_t idx, int32_t id, CBlockVMTC* tc, sBox& box, udCmdName cn);

private:
    // One step from `from`; the inverse goes on top of the redo list (toRedo) or the undo list.
    bool step(CUndoList& from, bool toRedo, CBlockVMTC* tc, sBox& box);
};
