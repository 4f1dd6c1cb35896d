// What the layer stack needs of the undo managers, as two small interfaces so
// that the layer code does not depend on how the records are kept.
// - ILayerUndo: a layer's own image history (the base undo manager with 8 undo
//   and 8 redo entries). Layers get one from the installed factory; without a
//   factory a layer asked for its own history has none.
// - ILayerStackUndo: the document undo manager as CLayerMngr::doUndo/doRedo
//   use it (top record's layer id, kind and update flags; pop into a layer).
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry.h"

class CBlockVMTC;
class CLayerData;

class ILayerUndo {
public:
    virtual ~ILayerUndo() = default;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    // Deletes every record of both lists; answers how many.
    virtual int32_t cleanAll() = 0;
    virtual int64_t getUsedMemSize() const = 0;
    // Saves box of tc (widened to whole blocks, written back into box).
    virtual bool pushUndo(int32_t idx, int32_t id, CBlockVMTC* tc, sBox& box) = 0;
    // One step on tc; box receives the restored rectangle. False when empty.
    virtual bool popUndo(CBlockVMTC* tc, sBox& box) = 0;
    virtual bool popRedo(CBlockVMTC* tc, sBox& box) = 0;
    // Takes over src's limits and duplicates of its records.
    virtual void copy(const ILayerUndo& src) = 0;
};

using TLayerUndoFactory = std::unique_ptr<ILayerUndo> (*)(int32_t undoMax, int32_t redoMax);
// Answers the factory installed before.
TLayerUndoFactory setLayerUndoFactory(TLayerUndoFactory factory);
TLayerUndoFactory layerUndoFactory();

// The top record of one list of the document undo manager.
struct SLayerUndoTop {
    int32_t layerID = -1;
    bool complex = false;     // a record of the layer stack (uddtComplex), not of one layer's pixels
    uint32_t updateType = 0;  // the record's refresh flags
};

class ILayerStackUndo {
public:
    virtual ~ILayerStackUndo() = default;
    // False when the list (undo, or redo when `redo`) is empty.
    virtual bool getTop(bool redo, SLayerUndoTop& top) = 0;
    // Deletes the top record of the list without applying it.
    virtual void dropTop(bool redo) = 0;
    // Applies the top record to ld (nullptr for a stack record) and moves it
    // to the other list; rect receives the record's rectangle.
    virtual bool popTop(bool redo, CLayerData* ld, sRect& rect) = 0;
    // Clears the whole history.
    virtual void clearAll() = 0;
};
