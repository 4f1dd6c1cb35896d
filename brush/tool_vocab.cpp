/*
 * Holds the constant tables behind the tool vocabulary and answers each lookup by indexing them
 * with the enumeration value. Static assertions check at compile time that every table's rows sit
 * in enumeration order and that no (event set, variant) pair names two sub-kinds. That keeps both
 * direct indexing and the backward search in subKindOfSet correct. Each lookup first bounds-checks
 * its byte, through toolRow, subKindRow or a size comparison, then reads one row; captions also
 * load their words from the string table. A tool reaches its event set in two steps: the tool
 * table gives its starting sub-kind, and the sub-kind table gives that sub-kind's set and variant.
 */
#include "brush/tool_vocab.h"

#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace mode {

// Tool, paint mode, starting sub-kind, older tool mode, tool word, suffix. The
// first-generation twins carry "3互換"; of the fourth generation only the four
// tools that also exist in the fifth carry "4互換".
constexpr std::array<SToolDetailRow, zbToolDetailCount> toolDetailTable = {{
    {tdPencil5, pmPencil5, tskDrawLocus, TOOL_PEN, zbStr::S_TD_PENCIL, csNone},
    {tdPencil4, pmPencil4, tskDrawLocus, TOOL_PEN, zbStr::S_TD_PENCIL, csCompat4},
    {tdPencil1, pmPencil1, tskDrawLocus, TOOL_PEN, zbStr::S_TD_PENCIL, csCompat3},
    {tdEraser5, pmEraser5, tskDrawLocus, TOOL_PEN, zbStr::S_TD_ERASER, csNone},
    {tdSeedEraser, noPaintMode, tskSeedErase, TOOL_PEN, zbStr::S_TD_SEED_ERASER, csNone},
    {tdEraser4, pmEraser4, tskDrawLocus, TOOL_PEN, zbStr::S_TD_ERASER, csCompat4},
    {tdEraser1, pmEraser1, tskDrawLocus, TOOL_PEN, zbStr::S_TD_ERASER, csCompat3},
    {tdWaterColor5, pmWaterColor5, tskDrawLocus, TOOL_PEN, zbStr::S_TD_WATER_COLOR, csNone},
    {tdWaterColor4, pmWaterColor4, tskDrawLocus, TOOL_PEN, zbStr::S_TD_WATER_COLOR, csCompat4},
    {tdWaterColor1, pmWaterColor1, tskDrawLocus, TOOL_PEN, zbStr::S_TD_WATER_COLOR, csCompat3},
    {tdAirBrush5, pmAirBrush5, tskDrawLocus, TOOL_PEN, zbStr::S_TD_AIR_BRUSH, csNone},
    {tdAirBrush4, pmAirBrush4, tskDrawLocus, TOOL_PEN, zbStr::S_TD_AIR_BRUSH, csCompat4},
    {tdAirBrush1, pmAirBrush1, tskDrawLocus, TOOL_PEN, zbStr::S_TD_AIR_BRUSH, csCompat3},
    {tdBlur4, pmBlur4, tskDrawLocus, TOOL_PEN, zbStr::S_TD_BLUR, csNone},
    {tdFingerTip4, pmFingerTip4, tskDrawLocus, TOOL_PEN, zbStr::S_TD_FINGER_TIP, csNone},
    {tdSpread4, pmSpread4, tskDrawLocus, TOOL_PEN, zbStr::S_TD_SPREAD, csNone},
    {tdBlur1, pmBlur1, tskDrawLocus, TOOL_PEN, zbStr::S_TD_BLUR, csCompat3},
    {tdFingerTip1, pmFingerTip1, tskDrawLocus, TOOL_PEN, zbStr::S_TD_FINGER_TIP, csCompat3},
    {tdBurn4, pmBurn4, tskDrawLocus, TOOL_PEN, zbStr::S_TD_BURN, csNone},
    {tdDodge4, pmDodge4, tskDrawLocus, TOOL_PEN, zbStr::S_TD_DODGE, csNone},
    {tdBurn1, pmBurn1, tskDrawLocus, TOOL_PEN, zbStr::S_TD_BURN, csCompat3},
    {tdDodge1, pmDodge1, tskDrawLocus, TOOL_PEN, zbStr::S_TD_DODGE, csCompat3},
    {tdFillRectangle, noPaintMode, tskFillRectangle, TOOL_AREAFILL, zbStr::S_TD_FILL_RECTANGLE, csNone},
    {tdFillEllipse, noPaintMode, tskFillEllipse, TOOL_AREAFILL, zbStr::S_TD_FILL_ELLIPSE, csNone},
    {tdFillPolygon, noPaintMode, tskFillPolygon, TOOL_AREAFILL, zbStr::S_TD_FILL_POLYGON, csNone},
    {tdFillLasso, noPaintMode, tskFillLasso, TOOL_AREAFILL, zbStr::S_TD_FILL_LASSO, csNone},
    {tdSeedFill, noPaintMode, tskSeedFill, TOOL_FILL, zbStr::S_TD_SEED_FILL, csNone},
    {tdGradient, noPaintMode, tskGradient, TOOL_GRAD, zbStr::S_TD_GRADIENT, csNone},
    {tdSelectRectangle, noPaintMode, tskSelectRectangle, TOOL_SELECT, zbStr::S_TD_SELECT_RECTANGLE, csNone},
    {tdSelectEllipse, noPaintMode, tskSelectEllipse, TOOL_SELECT, zbStr::S_TD_SELECT_ELLIPSE, csNone},
    {tdSelectPolygon, noPaintMode, tskSelectPolygon, TOOL_FREESEL, zbStr::S_TD_SELECT_POLYGON, csNone},
    {tdSelectLasso, noPaintMode, tskSelectLasso, TOOL_FREESEL, zbStr::S_TD_SELECT_LASSO, csNone},
    {tdMagicWand, noPaintMode, tskMagicWand, TOOL_WAND, zbStr::S_TD_MAGIC_WAND, csNone},
    {tdLayerMove, noPaintMode, tskLayerDragMove, TOOL_MOVE, zbStr::S_TD_LAYER_MOVE, csNone},
    {tdLayerMoveWithSelection, noPaintMode, tskLayerDragMoveWithSelection, TOOL_MOVE,
     zbStr::S_TD_LAYER_MOVE_WITH_SELECTION, csNone},
    {tdFillText, noPaintMode, tskFillText, TOOL_TEXT, zbStr::S_TD_FILL_TEXT, csNone},
    {tdSelectText, noPaintMode, tskSelectText, TOOL_TEXTSEL, zbStr::S_TD_SELECT_TEXT, csNone},
    {tdTrim, noPaintMode, tskTrim, TOOL_CROP, zbStr::S_TD_TRIM, csNone},
    {tdSpuit, noPaintMode, tskSpuitForeground, TOOL_SPOIT, zbStr::S_TD_SPUIT, csNone},
    {tdGrabberPosition, noPaintMode, tskGrabberPosition, TOOL_HAND, zbStr::S_TD_GRABBER, csNone},
    {tdGrabberRotation, noPaintMode, tskGrabberRotation, TOOL_ROT, zbStr::S_TD_GRABBER, csNone},
    {tdZoom, noPaintMode, tskZoomIn, TOOL_ZOOMIN, zbStr::S_TD_ZOOM, csNone},
}};

// Both blur modes of the first generations are offered by one tool, whose own
// paint mode is pmBlur1.
constexpr std::array<SPaintModeRow, zbPaintModeCount> paintModeTable = {{
    {pmPencil1, tdPencil1},
    {pmEraser1, tdEraser1},
    {pmWaterColor1, tdWaterColor1},
    {pmAirBrush1, tdAirBrush1},
    {pmBlur1, tdBlur1},
    {pmBlur2, tdBlur1},
    {pmFingerTip1, tdFingerTip1},
    {pmBurn1, tdBurn1},
    {pmDodge1, tdDodge1},
    {pmPencil4, tdPencil4},
    {pmEraser4, tdEraser4},
    {pmWaterColor4, tdWaterColor4},
    {pmAirBrush4, tdAirBrush4},
    {pmBlur4, tdBlur4},
    {pmFingerTip4, tdFingerTip4},
    {pmSpread4, tdSpread4},
    {pmBurn4, tdBurn4},
    {pmDodge4, tdDodge4},
    {pmPencil5, tdPencil5},
    {pmEraser5, tdEraser5},
    {pmWaterColor5, tdWaterColor5},
    {pmAirBrush5, tdAirBrush5},
}};

// Sets: 0 freehand, 1 zoom, 2 colour picker, 3 view and pen-size drags, 4 click
// fills, 5 drags and key moves, 6 pen-drawn shapes (variant = eDRAWMODE), 7 filled
// shapes, 8 selection shapes, 9 text.
constexpr std::array<SSubKindRow, zbToolSubKindCount> subKindTable = {{
    {tskDrawLocus, 0, 0, true},
    {tskDrawLine, 6, DRAWMODE_LINE, true},
    {tskDrawCurve, 6, DRAWMODE_CURVE, true},
    {tskDrawMultiLine, 6, DRAWMODE_POLYLINE, true},
    {tskDrawRectangle, 6, DRAWMODE_BOX, true},
    {tskDrawEllipse, 6, DRAWMODE_ELLIPSE, true},
    {tskDrawPolygon, 6, DRAWMODE_POLYGON, true},
    {tskChangePenSize, 3, 2, true},
    {tskGradient, 5, 3, true},
    {tskFillRectangle, 7, 0, true},
    {tskFillEllipse, 7, 2, true},
    {tskFillPolygon, 7, 1, true},
    {tskFillLasso, 7, 3, true},
    {tskSeedFill, 4, 2, true},
    {tskSeedErase, 4, 4, true},
    {tskSelectRectangle, 8, 0, true},
    {tskSelectEllipse, 8, 2, true},
    {tskSelectPolygon, 8, 1, true},
    {tskSelectLasso, 8, 3, true},
    {tskSelectDragMove, 5, 1, true},
    {tskSelectKeyMove, 5, 7, true},
    {tskTransformSelection, 5, 9, false},
    {tskTransformLayer, 5, 10, false},
    {tskTransformSelectionWithLayer, 5, 11, false},
    {tskMagicWand, 4, 3, true},
    {tskLayerDragMove, 5, 0, true},
    {tskLayerKeyMove, 5, 6, true},
    {tskLayerDragMoveWithSelection, 5, 2, true},
    {tskLayerKeyMoveWithSelection, 5, 8, true},
    {tskFillText, 9, 0, true},
    {tskSelectText, 9, 1, true},
    {tskTrim, 5, 4, true},
    {tskSpuitForeground, 2, 0, true},
    {tskGrabberPosition, 3, 0, true},
    {tskGrabberRotation, 3, 1, true},
    {tskZoomIn, 1, 0, true},
    {tskZoomOut, 1, 1, true},
}};

// Only sets 1 to 3, which are zoom, colour picker and the view and pen-size drags, leave the
// document unchanged; isDocumentEditSet reads this flag.
constexpr std::array<SEventSetRow, zbEventSetCount> eventSetTable = {{
    {0, true},
    {1, false},
    {2, false},
    {3, false},
    {4, true},
    {5, true},
    {6, true},
    {7, true},
    {8, true},
    {9, true},
}};

// Row n maps shape n to sub-kind n, which are the freehand and pen-drawn sub-kinds at the head of
// TToolSubKind, and carries the shape's caption id.
constexpr std::array<SSubPaintModeRow, zbSubPaintModeCount> subPaintModeTable = {{
    {spmDrawLocus, tskDrawLocus, zbStr::S_SPM_DRAW_LOCUS},
    {spmDrawLine, tskDrawLine, zbStr::S_SPM_DRAW_LINE},
    {spmDrawCurve, tskDrawCurve, zbStr::S_SPM_DRAW_CURVE},
    {spmDrawMultiLine, tskDrawMultiLine, zbStr::S_SPM_DRAW_MULTI_LINE},
    {spmDrawRectangle, tskDrawRectangle, zbStr::S_SPM_DRAW_RECTANGLE},
    {spmDrawEllipse, tskDrawEllipse, zbStr::S_SPM_DRAW_ELLIPSE},
    {spmDrawPolygon, tskDrawPolygon, zbStr::S_SPM_DRAW_POLYGON},
}};

// Every table is indexed by its enumeration; a wrong row order would silently
// answer for a neighbour.
namespace {
// Compile-time check that row i's key equals i. Swapping the pmBlur1 and pmBlur2 rows, for
// example, would put 5 at index 4 and fail the build.
template <typename Table, typename Key>
constexpr bool rowsInOrder(const Table& t, Key Table::value_type::*key) {
    for (std::size_t i = 0; i < t.size(); ++i)
        if (static_cast<std::size_t>(t[i].*key) != i) return false;
    return true;
}
}  // namespace
// A row left out of an initializer is zero-filled, so its key 0 at a nonzero index also stops the
// build here.
static_assert(rowsInOrder(toolDetailTable, &SToolDetailRow::tool));
static_assert(rowsInOrder(paintModeTable, &SPaintModeRow::paintMode));
static_assert(rowsInOrder(subKindTable, &SSubKindRow::subKind));
static_assert(rowsInOrder(eventSetTable, &SEventSetRow::eventSet));
static_assert(rowsInOrder(subPaintModeTable, &SSubPaintModeRow::subPaintMode));

// subKindOfSet reads the set table backwards, so no pair may name two sub-kinds.
namespace {
// Also requires each row's set to be below zbEventSetCount, so every sub-kind's set has a row in
// eventSetTable.
constexpr bool setPairsUnique() {
    for (std::size_t i = 0; i < subKindTable.size(); ++i) {
        if (subKindTable[i].eventSet >= zbEventSetCount) return false;
        // Compares each pair of rows once. tskDrawLocus (0, 0) and tskGrabberPosition (3, 0) share
        // a variant but differ in set, so they pass.
        for (std::size_t j = i + 1; j < subKindTable.size(); ++j)
            if (subKindTable[i].eventSet == subKindTable[j].eventSet &&
                subKindTable[i].variant == subKindTable[j].variant)
                return false;
    }
    return true;
}
}  // namespace
static_assert(setPairsUnique());

namespace {

// Null for any byte past the table, including noToolDetail (255); each caller turns null into its
// own none answer.
const SToolDetailRow* toolRow(TToolDetail td) {
    return td < toolDetailTable.size() ? &toolDetailTable[td] : nullptr;
}

// Same bound as toolRow, applied to sub-kinds; noSubKind (255) gives null.
const SSubKindRow* subKindRow(TToolSubKind tsk) {
    return tsk < subKindTable.size() ? &subKindTable[tsk] : nullptr;
}

// The variant of `tsk` when it belongs to `set`.
bool variantInSet(TToolSubKind tsk, std::uint8_t set, std::int32_t& variant) {
    // Fails for an out-of-range sub-kind as well as for one that belongs to another set; `variant`
    // is written only on success.
    const SSubKindRow* r = subKindRow(tsk);
    if (!r || r->eventSet != set) return false;
    variant = r->variant;
    return true;
}

}  // namespace

// The bound is checked first, so bytes 10 to 255 answer false rather than reading past the table.
// For example, set 4 (click fills) gives true and set 2 gives false.
bool isDocumentEditSet(std::uint8_t set) {
    return set < eventSetTable.size() && eventSetTable[set].editsDocument;
}

// pmBlur2 (5) gives tdBlur1, whose own paint mode is pmBlur1, so going from paint mode to tool and
// back does not return pmBlur2.
TToolDetail paintModeToToolDetail(TPaintMode pm) {
    return pm < paintModeTable.size() ? paintModeTable[pm].tool : noToolDetail;
}

// spmDrawEllipse (5) gives tskDrawEllipse (5); any byte of 7 or above gives noSubKind.
TToolSubKind subPaintModeToSubKind(TSubPaintMode spm) {
    return spm < subPaintModeTable.size() ? subPaintModeTable[spm].subKind : noSubKind;
}

bool toolDetailToPaintMode(TToolDetail td, TPaintMode& pm) {
    const SToolDetailRow* r = toolRow(td);
    // Fails both for an unknown byte and for a tool whose row holds noPaintMode, such as
    // tdSeedEraser or tdGradient; `pm` keeps its earlier value then.
    if (!r || r->paintMode == noPaintMode) return false;
    pm = r->paintMode;
    return true;
}

// tdSpuit gives tskSpuitForeground and tdZoom gives tskZoomIn. No tool row names tskZoomOut, so it
// is never a starting sub-kind.
TToolSubKind toolDetailToSubKind(TToolDetail td) {
    const SToolDetailRow* r = toolRow(td);
    return r ? r->subKind : noSubKind;
}

// Linear search over all rows, where the first match is the only one, as setPairsUnique
// guarantees. (7, 2) gives tskFillEllipse, while (5, 9) finds tskTransformSelection but answers
// noSubKind because that row is not composable.
TToolSubKind subKindOfSet(std::uint8_t set, std::int32_t variant) {
    for (const SSubKindRow& r : subKindTable)
        if (r.eventSet == set && r.variant == variant) return r.composable ? r.subKind : noSubKind;
    return noSubKind;
}

// noSubKind and every other byte past the table give 255.
std::uint8_t subKindToEventSet(TToolSubKind tsk) {
    const SSubKindRow* r = subKindRow(tsk);
    return r ? r->eventSet : none;
}

// The out-of-range answer is 255 widened to int32, not -1.
std::int32_t subKindToVariant(TToolSubKind tsk) {
    const SSubKindRow* r = subKindRow(tsk);
    return r ? r->variant : none;
}

// Only set 6 counts, so tskDrawLocus (set 0, variant 0) is not a shape and returns false. For
// tskDrawLine, the stored DRAWMODE_LINE is cast back to eDRAWMODE.
bool subKindToDrawShape(TToolSubKind tsk, eDRAWMODE& shape) {
    std::int32_t v = 0;
    if (!variantInSet(tsk, 6, v)) return false;
    shape = static_cast<eDRAWMODE>(v);
    return true;
}

// tskSeedErase gives 4 and tskMagicWand gives 3, while tskFillText, in set 9, gives false.
bool subKindToClickFillVariant(TToolSubKind tsk, std::int32_t& variant) {
    return variantInSet(tsk, 4, variant);
}

// Set 5 holds the gradient and trim as well as the layer and selection moves, so tskGradient gives
// 3 and tskTrim gives 4.
bool subKindToDragVariant(TToolSubKind tsk, std::int32_t& variant) {
    return variantInSet(tsk, 5, variant);
}

// Variants 0 to 3 are rectangle, polygon, ellipse and lasso, the same numbering that set 8 uses.
bool subKindToFillShapeVariant(TToolSubKind tsk, std::int32_t& variant) {
    return variantInSet(tsk, 7, variant);
}

// Uses the filled shapes' numbering, so tskSelectLasso gives 3 and tskSelectPolygon gives 1.
bool subKindToSelectShapeVariant(TToolSubKind tsk, std::int32_t& variant) {
    return variantInSet(tsk, 8, variant);
}

// tskGrabberPosition gives 0, tskGrabberRotation gives 1 and tskChangePenSize gives 2.
bool subKindToViewDragVariant(TToolSubKind tsk, std::int32_t& variant) {
    return variantInSet(tsk, 3, variant);
}

// The 22 rows up to tdDodge1 all give TOOL_PEN, so this mapping cannot be inverted to a single
// tool.
TToolMode toolDetailToToolMode(TToolDetail td) {
    const SToolDetailRow* r = toolRow(td);
    return r ? r->toolMode : noToolMode;
}

std::string getToolDetailCaption(TToolDetail td) {
    const SToolDetailRow* r = toolRow(td);
    if (!r) return {};
    // Tools may share a word: both grabbers load S_TD_GRABBER. tdPencil4 yields the pencil word, "
    // - ", then the S_TD_COMPAT4 string, while tdPencil5 yields the word alone.
    std::string s = zbRes::loadString(r->wordId);
    // Any suffix other than csCompat4 loads the S_TD_COMPAT3 word.
    if (r->suffix != csNone) {
        s += " - ";
        s += zbRes::loadString(r->suffix == csCompat4 ? zbStr::S_TD_COMPAT4 : zbStr::S_TD_COMPAT3);
    }
    return s;
}

// Any byte of 7 or above gives an empty string and loads nothing.
std::string getSubPaintModeCaption(TSubPaintMode spm) {
    return spm < subPaintModeTable.size() ? zbRes::loadString(subPaintModeTable[spm].captionId)
                                          : std::string();
}

}  // namespace mode
