// What the layer stack needs of the document undo manager, as a small
// interface: the top record's layer id, kind and update flags, and popping it
// into a layer (CLayerMngr::doUndo / doRedo). The document's manager
// implements it; tests use a fake.
#pragma once

#include <cstdint>

#include "document/undo_data.h"
#include "raster/geometry.h"

class CLayerData;

class ILayerStackUndo {
public:
    virtual ~ILayerStackUndo() = default;
    // The top record of the undo list (the redo list when `redo`); nullptr when empty.
    virtual CUndoData* getTop(bool redo) = 0;
    // Deletes the top record of the list without applying it.
    virtual void dropTop(bool redo) = 0;
    // Applies the top record to ld (nullptr when its layer is gone) and moves
    // it to the other list; rect receives the record's rectangle.
    virtual bool popTop(bool redo, CLayerData* ld, sRect& rect) = 0;
    // The same, idx receiving the index the step touched: a record of the
    // stack itself (an added, deleted or moved layer) reports where the layer
    // went, which the caller's lookup by id before the step cannot know.
    // idx is left alone by implementations that do not know better.
    virtual bool popTop(bool redo, CLayerData* ld, int32_t& idx, sRect& rect)
    {
        (void)idx;
        return popTop(redo, ld, rect);
    }
    // Clears the whole history.
    virtual void clearAll() = 0;
};
