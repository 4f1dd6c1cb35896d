/*
 * Holds the command table of undo records: one row per command, giving its data type, its refresh
 * flags, when a kept object is freed or counted in memory in undo or redo state, and which data
 * cells own a memory block. A compile-time check proves that each row sits at the index equal to
 * its command value, so lookup is a plain array index. info() guards that index and answers values
 * outside the table with a neutral row. Short local aliases keep the rows readable in columns.
 */
#include "document/undo_cmd_table.h"

namespace undoCmd {

namespace {

// Local short names for the udut refresh flags, with their values unchanged, so each row's flags
// fit one column; rows combine them with |.
constexpr udUpdateType All = udutAll, Canvas = udutCanvas, Repos = udutRepos, ActSize = udutActSize,
                       Heavy = udutHeavy, Ptr = udutPtr, Layer = udutLayer, Mask = udutMask, Ants = udutAnts,
                       NoActiveLayer = udutNoActiveLayer, NoRefreshFlow = udutNoRefreshFlow,
                       ChgLayerView = udutChgLayerView, NoChgView = udutNoChgView;

// Bits of blockVals: V0, V1 and V2 mark dataVal0, dataVal1 and dataVal2 as owned memory blocks,
// which releaseAll frees. udcnValueLayerName marks cells 0 and 1; udcnComplexLayerGroup and
// udcnMaskName mark cells 1 and 2. No row marks cell 3, so no bit for it is named.
constexpr uint8_t V0 = 1, V1 = 2, V2 = 4;

}  // namespace

// clang-format off
constexpr SUndoCmdInfo tblUndoCmd[kUndoCmdCount] = {
    {udcnNothing,                          uddtImage,   0,                                   uorNone,    uorNone,    0},
    {udcnImageBox,                         uddtImage,   0,                                   uorNone,    uorNone,    0},
    {udcnImageAll,                         uddtImage,   0,                                   uorNone,    uorNone,    0},
    {udcnImageStroke,                      uddtImage,   0,                                   uorNone,    uorNone,    0},
    {udcnImageFont,                        uddtImage,   0,                                   uorNone,    uorNone,    0},
    {udcnImagePaste,                       uddtImage,   0,                                   uorNone,    uorNone,    0},
    {udcnImageFilter,                      uddtImage,   0,                                   uorNone,    uorNone,    0},
    {udcnCmdFlipLR,                        uddtCmd,     0,                                   uorNone,    uorNone,    0},
    {udcnCmdFlipTB,                        uddtCmd,     0,                                   uorNone,    uorNone,    0},
    {udcnCmdNot,                           uddtCmd,     0,                                   uorNone,    uorNone,    0},
    {udcnCmdRot180,                        uddtCmd,     0,                                   uorNone,    uorNone,    0},
    {udcnCmdNotAlpha,                      uddtCmd,     0,                                   uorNone,    uorNone,    0},
    {udcnCmdVisFlipLR,                     uddtCmd,     All,                                 uorNone,    uorNone,    0},
    {udcnCmdVisFlipTB,                     uddtCmd,     All,                                 uorNone,    uorNone,    0},
    {udcnCmdVisNot,                        uddtCmd,     All,                                 uorNone,    uorNone,    0},
    {udcnCmdVisRot180,                     uddtCmd,     All,                                 uorNone,    uorNone,    0},
    {udcnAlphaFill,                        uddtAlpha,   Heavy | Ptr,                         uorNone,    uorNone,    0},
    {udcnValuePaperColor,                  uddtValue,   All,                                 uorNone,    uorNone,    0},
    {udcnValueLayerTrans,                  uddtValue,   All | NoRefreshFlow | ChgLayerView,  uorNone,    uorNone,    0},
    {udcnValueLayerGroupTrans,             uddtValue,   All | NoRefreshFlow,                 uorNone,    uorNone,    0},
    {udcnValueLayerDither,                 uddtValue,   All | NoRefreshFlow | ChgLayerView,  uorNone,    uorNone,    0},
    {udcnValueLayerMode,                   uddtValue,   All | NoRefreshFlow | ChgLayerView,  uorNone,    uorNone,    0},
    {udcnValueLayerVisible,                uddtValue,   All | NoActiveLayer | NoRefreshFlow | ChgLayerView,
                                                                                             uorNone,    uorNone,    0},
    {udcnValueLayerPos,                    uddtValue,   All,                                 uorNone,    uorNone,    0},
    {udcnValueLayerSelectPos,              uddtValue,   Layer | Mask | Ants,                 uorNone,    uorNone,    0},
    {udcnValueLayerName,                   uddtValue,   Layer | NoChgView,                   uorNone,    uorNone,    V0 | V1},
    {udcnValueLayerMaskProtected,          uddtValue,   Layer,                               uorNone,    uorNone,    0},
    {udcnValueLayerClipping,               uddtValue,   All | Canvas | ChgLayerView,         uorNone,    uorNone,    0},
    {udcnComplexLayerBindClippingGroup,    uddtComplex, All | Ptr,                           uorAlways,  uorAlways,  0},
    {udcnComplexLayerReleaseClippingGroup, uddtComplex, All | Canvas | Heavy,                uorNone,    uorNone,    0},
    {udcnComplexLayerFreeTransform,        uddtImage,   0,                                   uorNone,    uorNone,    0},
    {udcnComplexLayerAndMaskFreeTransform, uddtComplex, All | Canvas | Heavy,                uorAlways,  uorAlways,  0},
    {udcnComplexAddLayer,                  uddtComplex, All | Heavy,                         uorInRedo,  uorInRedo,  0},
    {udcnComplexDelLayer,                  uddtComplex, All | Heavy,                         uorInUndo,  uorInUndo,  0},
    {udcnComplexDupLayer,                  uddtComplex, All | Heavy,                         uorInRedo,  uorInRedo,  0},
    {udcnComplexPasteLayer,                uddtComplex, All | Heavy,                         uorInRedo,  uorInRedo,  0},
    {udcnComplexMoveLayer,                 uddtComplex, All,                                 uorNone,    uorNone,    0},
    {udcnComplexBindLayer,                 uddtComplex, All | ActSize | Heavy,               uorSpecial, uorSpecial, 0},
    {udcnComplexBindAllLayers,             uddtComplex, All | Heavy,                         uorSpecial, uorSpecial, 0},
    {udcnComplexMoveLayerPos,              uddtComplex, All | Canvas | Heavy,                uorAlways,  uorAlways,  0},
    {udcnComplexMoveLayerSelectPos,        uddtComplex, All | Canvas | Heavy | Mask | Ants,  uorAlways,  uorAlways,  0},
    {udcnComplexReplaceLayer,              uddtComplex, All | Heavy,                         uorAlways,  uorAlways,  0},
    {udcnComplexSplitWithMask,             uddtComplex, All | Heavy | Ptr,                   uorInRedo,  uorInRedo,  0},
    {udcnComplexLayerGroup,                uddtComplex, All | Heavy | Layer,                 uorNone,    uorNone,    V1 | V2},
    {udcnComplexDelLayerGroup,             uddtComplex, All | Heavy | Ptr,                   uorInUndo,  uorInUndo,  0},
    {udcnComplexBindLayerGroup,            uddtComplex, All | Canvas | Heavy,                uorAlways,  uorAlways,  0},
    {udcnComplexDelGroupLayers,            uddtComplex, All | Heavy,                         uorAlways,  uorAlways,  0},
    {udcnComplexMoveLayerGroup,            uddtComplex, All | Layer,                         uorNone,    uorNone,    0},
    {udcnComplexMoveLayerGroupPos,         uddtComplex, All | Canvas | Heavy,                uorAlways,  uorAlways,  0},
    {udcnComplexMoveLayerGroupSelPos,      uddtComplex, All | Canvas | Heavy | Mask | Ants,  uorAlways,  uorAlways,  0},
    {udcnComplexVisOnlyLayer,              uddtComplex, All | Ptr,                           uorNone,    uorNone,    0},
    {udcnComplexVisAllLayer,               uddtComplex, All | Ptr,                           uorNone,    uorNone,    0},
    {udcnComplexVisFlipLayer,              uddtComplex, All | Ptr,                           uorNone,    uorNone,    0},
    {udcnComplexVisLayerGroup,             uddtComplex, All | Ptr | NoActiveLayer | NoRefreshFlow,
                                                                                             uorNone,    uorNone,    0},
    {udcnComplexRot90All,                  uddtComplex, All | Canvas,                        uorNone,    uorNone,    0},
    {udcnComplexResize,                    uddtComplex, All | Canvas | Repos | Heavy,        uorAlways,  uorAlways,  0},
    {udcnComplexReso,                      uddtComplex, All | Canvas | Repos | Heavy,        uorSpecial, uorSpecial, 0},
    {udcnComplexCrop,                      uddtComplex, All | Canvas | Repos | Heavy,        uorAlways,  uorAlways,  0},
    {udcnMaskInsert,                       uddtMask,    Heavy | Mask | Ants,                 uorAlways,  uorNone,    0},
    {udcnMaskInsert2,                      uddtMask,    Heavy | Mask | Ants,                 uorInRedo,  uorAlways,  0},
    {udcnMaskRemove,                       uddtMask,    Heavy | Mask | Ants,                 uorAlways,  uorNone,    0},
    {udcnMaskReplace,                      uddtMask,    Heavy | Mask | Ants,                 uorAlways,  uorNone,    0},
    {udcnMaskActivate,                     uddtMask,    Mask | Ants,                         uorNone,    uorNone,    0},
    {udcnMaskMove,                         uddtMask,    Mask | Ants,                         uorNone,    uorNone,    0},
    {udcnMaskInvert,                       uddtMask,    Mask | Ants,                         uorNone,    uorNone,    0},
    {udcnMaskMovePos,                      uddtMask,    Mask | Ants,                         uorNone,    uorNone,    0},
    {udcnMaskState,                        uddtMask,    Mask,                                uorNone,    uorNone,    0},
    {udcnMaskBind,                         uddtMask,    Heavy | Mask | Ants,                 uorAlways,  uorNone,    0},
    {udcnMaskName,                         uddtMask,    NoChgView,                           uorNone,    uorNone,    V1 | V2},
};
// clang-format on

namespace {

// Compile-time walk of the table that stops at the first row whose command differs from its
// position. Rows left out of the initializer are value-initialized with cn 0, so a short table
// fails here too unless it has a single row; a table with too many rows does not compile.
constexpr bool rowsInOrder()
{
    // The enum value is compared with the row index, which only works while the commands run 0, 1,
    // 2, … without gaps. Counting the rows: udcnComplexLayerBindClippingGroup must be row 28 and
    // udcnComplexCrop row 57, the complex range; udcnMaskInsert is row 58 and udcnMaskName row 68,
    // the mask range.
    for (int32_t i = 0; i < kUndoCmdCount; ++i)
        if (tblUndoCmd[i].cn != i) return false;
    // Reached only when every row matched, which, with the rows written above, also pins
    // kUndoCmdCount at 69.
    return true;
}
// Inserting, dropping or reordering a row stops the build here, instead of letting info() hand
// back another command's flags or ownership rules.
static_assert(rowsInOrder(), "one row per command, in value order");

}  // namespace

// Returns a reference into the table, or to the static neutral row, so callers may keep it as long
// as they like; getDataType and getUpdateType read single fields of it.
const SUndoCmdInfo& info(udCmdName cn)
{
    // Static, so the returned reference outlives the call. With uorNone in both rules and no block
    // bits, a record carrying a stray command frees and counts no kept object and no data cell
    // through the table (ruleHolds gives false for uorNone), and its update type is empty.
    static constexpr SUndoCmdInfo none{udcnNothing, uddtNothing, 0, uorNone, uorNone, 0};
    // The unsigned casts fold the negative case into the one upper-bound test: cn = -1 becomes
    // 4294967295, which is past 69 and gets the neutral row; cn = 68 gives the udcnMaskName row
    // and cn = 69 the neutral row.
    return unsigned(cn) < unsigned(kUndoCmdCount) ? tblUndoCmd[cn] : none;
}

}  // namespace undoCmd
