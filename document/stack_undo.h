// The undo records of changes to the layer stack (data type complex) and to
// the mask list (data type mask): what each command's push arguments mean,
// what its record keeps, and its undo and redo steps. CUndoMngrEx builds them
// in its general push and runs them in its steps.
//
// Rules of use:
// - Push arguments are value cells. Two numbers packed into one cell (an
//   index with a unique id, a "before" with an "after") take its two 32-bit
//   halves: UDATA::halves(lo, hi). Pointers (a table, a name block, the
//   offset of a group move, the crop box) go in with UDATA::fromPtr.
// - Objects passed as obj are of the kind the command names: a CLayerList
//   for the group commands, a CLayerMngr for whole saved stacks, a mask
//   object (or the mask list kept by a resolution change) for the masks.
// - makeComplex / makeMask check everything before the record takes anything:
//   nullptr means the caller still owns what it passed. A step checks its ids
//   and indices before changing anything; false means nothing changed.
// - udcnComplexDelLayer, udcnComplexDelLayerGroup and udcnComplexBindLayer
//   are pushed while their layer is still in the stack, and the record owns
//   it from then on: after a successful push the caller takes it out of the
//   stack without freeing it, before anything can trim the history.
#pragma once

#include <cstdint>

#include "document/undo_data.h"
#include "raster/geometry.h"

class CUndoMngrEx;
class CUndoObject;

namespace stackUndo {

// The record of a complex command (28 to 57); nullptr when it cannot be built.
CUndoData* makeComplex(CUndoMngrEx& um, CUndoObject* obj, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3);
// The record of a mask command (58 to 68); n0 is the active layer's index.
CUndoData* makeMask(CUndoMngrEx& um, CUndoObject* obj, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3);

// One step of ud, which is off its list: redo when it came from the redo
// list. idx receives the index the step touched, box the rectangle to refresh.
bool stepComplex(CUndoMngrEx& um, CUndoData* ud, bool redo, int32_t& idx, sBox& box);
bool stepMask(CUndoMngrEx& um, CUndoData* ud, bool redo, int32_t& idx, sBox& box);

// udcnMaskReplace's n3: the selection's switches before the change (bit 0
// shown, bit 1 enabled) with kMaskFlagsHeld set, or 0 for none. Each step
// puts them back and keeps the ones it replaced.
constexpr int32_t kMaskFlagsHeld = 4;

// Where a canvas change of placement `place` (pgtTL .. pgtBR, in column
// order 0 to 8) puts the old canvas of size old inside the new one of size
// now; halves round toward zero, any other placement gives (0, 0).
TPoint placeOffset(int32_t place, sSize old, sSize now);

}  // namespace stackUndo
