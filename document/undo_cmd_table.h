// The command table of undo records: for every udCmdName its data type, its
// refresh flags, and what a record of it owns and counts. The push operations
// choose the record kind by the data type; CUndoData reads the flags
// (getUpdateType), frees what it owns and sizes itself from here.
#pragma once

#include <cstdint>

#include "document/undo_types.h"

// When a record's dataObj is released (objFree) or counted in its memory
// size (objMem). Records flip bNowRedo as their steps move them between the
// lists; "redo state" is bNowRedo set.
enum udObjRule : uint8_t {
    uorNone = 0,     // the record keeps no object, or only refers to one
    uorAlways = 1,
    uorInRedo = 2,   // the object is out of the document only in redo state
    uorInUndo = 3,   // the object is out of the document only in undo state
    uorSpecial = 4,  // rules of their own (CUndoData knows them)
};

struct SUndoCmdInfo {
    udCmdName cn;
    udDataType dataType;
    udUpdateType flags;
    udObjRule objFree;
    udObjRule objMem;
    uint8_t blockVals;  // bit n: dataVal<n> holds an owned memory block
};

namespace undoCmd {

extern const SUndoCmdInfo tblUndoCmd[kUndoCmdCount];

// The row of cn; a value outside the table gives a row of data type
// uddtNothing without flags, so a stray value does nothing.
const SUndoCmdInfo& info(udCmdName cn);
inline udDataType getDataType(udCmdName cn) { return info(cn).dataType; }
inline udUpdateType getUpdateType(udCmdName cn) { return info(cn).flags; }

}  // namespace undoCmd
