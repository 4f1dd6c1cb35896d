// What the layer stack needs of the document undo manager, as a small
// interface: the top record's layer id, kind and update flags, and popping it
// into a layer (CLayerMngr::doUndo / doRedo). The document's manager
// implements it; tests use a fake.
#pragma once

#include <cstdint>

#include "raster/geometry.h"

class CLayerData;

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
