// The words in which the tool palette, the document window and the brush presets
// speak about tools: the concrete tool (TToolDetail), the paint tool and engine
// generation it paints with (TPaintMode), the document window's input behaviour
// (TToolSubKind) and its event-procedure set, the drawing shape of a paint tool
// (TSubPaintMode) and the stylus end (TStylusSwitch).
//
// Every lookup is derived from the tables in tool_vocab.cpp and keeps no state.
// The enumerations are bytes read from settings, presets and event streams, so
// each lookup accepts any byte: a value outside its enumeration gives the
// function's "none" answer (false, the byte 255, or an empty caption), never a
// read past a table.
#pragma once

#include "brush/mode_def.h"

#include <array>
#include <cstdint>
#include <string>

enum TStylusSwitch : std::uint8_t {
    ssNib,   // 0
    ssTail,  // 1
};

// Paint tools by engine generation (suffix 1: first generations, 4: fourth, 5: fifth).
enum TPaintMode : std::uint8_t {
    pmPencil1,      // 0
    pmEraser1,      // 1
    pmWaterColor1,  // 2
    pmAirBrush1,    // 3
    pmBlur1,        // 4
    pmBlur2,        // 5
    pmFingerTip1,   // 6
    pmBurn1,        // 7
    pmDodge1,       // 8
    pmPencil4,      // 9
    pmEraser4,      // 10
    pmWaterColor4,  // 11
    pmAirBrush4,    // 12
    pmBlur4,        // 13
    pmFingerTip4,   // 14
    pmSpread4,      // 15
    pmBurn4,        // 16
    pmDodge4,       // 17
    pmPencil5,      // 18
    pmEraser5,      // 19
    pmWaterColor5,  // 20
    pmAirBrush5,    // 21
};

// The concrete tools of the palette, in palette order.
enum TToolDetail : std::uint8_t {
    tdPencil5,                 // 0
    tdPencil4,                 // 1
    tdPencil1,                 // 2
    tdEraser5,                 // 3
    tdSeedEraser,              // 4
    tdEraser4,                 // 5
    tdEraser1,                 // 6
    tdWaterColor5,             // 7
    tdWaterColor4,             // 8
    tdWaterColor1,             // 9
    tdAirBrush5,               // 10
    tdAirBrush4,               // 11
    tdAirBrush1,               // 12
    tdBlur4,                   // 13
    tdFingerTip4,              // 14
    tdSpread4,                 // 15
    tdBlur1,                   // 16
    tdFingerTip1,              // 17
    tdBurn4,                   // 18
    tdDodge4,                  // 19
    tdBurn1,                   // 20
    tdDodge1,                  // 21
    tdFillRectangle,           // 22
    tdFillEllipse,             // 23
    tdFillPolygon,             // 24
    tdFillLasso,               // 25
    tdSeedFill,                // 26
    tdGradient,                // 27
    tdSelectRectangle,         // 28
    tdSelectEllipse,           // 29
    tdSelectPolygon,           // 30
    tdSelectLasso,             // 31
    tdMagicWand,               // 32
    tdLayerMove,               // 33
    tdLayerMoveWithSelection,  // 34
    tdFillText,                // 35
    tdSelectText,              // 36
    tdTrim,                    // 37
    tdSpuit,                   // 38
    tdGrabberPosition,         // 39
    tdGrabberRotation,         // 40
    tdZoom,                    // 41
};

// The input behaviours by which the document window dispatches pointer input.
enum TToolSubKind : std::uint8_t {
    tskDrawLocus,                    // 0
    tskDrawLine,                     // 1
    tskDrawCurve,                    // 2
    tskDrawMultiLine,                // 3
    tskDrawRectangle,                // 4
    tskDrawEllipse,                  // 5
    tskDrawPolygon,                  // 6
    tskChangePenSize,                // 7
    tskGradient,                     // 8
    tskFillRectangle,                // 9
    tskFillEllipse,                  // 10
    tskFillPolygon,                  // 11
    tskFillLasso,                    // 12
    tskSeedFill,                     // 13
    tskSeedErase,                    // 14
    tskSelectRectangle,              // 15
    tskSelectEllipse,                // 16
    tskSelectPolygon,                // 17
    tskSelectLasso,                  // 18
    tskSelectDragMove,               // 19
    tskSelectKeyMove,                // 20
    tskTransformSelection,           // 21
    tskTransformLayer,               // 22
    tskTransformSelectionWithLayer,  // 23
    tskMagicWand,                    // 24
    tskLayerDragMove,                // 25
    tskLayerKeyMove,                 // 26
    tskLayerDragMoveWithSelection,   // 27
    tskLayerKeyMoveWithSelection,    // 28
    tskFillText,                     // 29
    tskSelectText,                   // 30
    tskTrim,                         // 31
    tskSpuitForeground,              // 32
    tskGrabberPosition,              // 33
    tskGrabberRotation,              // 34
    tskZoomIn,                       // 35
    tskZoomOut,                      // 36
};

// The drawing shape of a paint tool; value n is also sub-kind n.
enum TSubPaintMode : std::uint8_t {
    spmDrawLocus,      // 0, freehand
    spmDrawLine,       // 1
    spmDrawCurve,      // 2
    spmDrawMultiLine,  // 3
    spmDrawRectangle,  // 4
    spmDrawEllipse,    // 5
    spmDrawPolygon,    // 6
};

inline constexpr int zbPaintModeCount = 22;
inline constexpr int zbToolDetailCount = 42;
inline constexpr int zbToolSubKindCount = 37;
inline constexpr int zbSubPaintModeCount = 7;
inline constexpr int zbEventSetCount = 10;
static_assert(pmAirBrush5 + 1 == zbPaintModeCount);
static_assert(tdZoom + 1 == zbToolDetailCount);
static_assert(tskZoomOut + 1 == zbToolSubKindCount);
static_assert(spmDrawPolygon + 1 == zbSubPaintModeCount);

namespace mode {

// The "none" answers of the lookups that return a value rather than a Boolean.
inline constexpr std::uint8_t none = 255;
inline constexpr TPaintMode noPaintMode = static_cast<TPaintMode>(none);
inline constexpr TToolDetail noToolDetail = static_cast<TToolDetail>(none);
inline constexpr TToolSubKind noSubKind = static_cast<TToolSubKind>(none);
inline constexpr TToolMode noToolMode = static_cast<TToolMode>(none);

// A caption is its tool word, alone or followed by " - " and a compatibility word.
enum TCaptionSuffix : std::uint8_t { csNone, csCompat4, csCompat3 };

// One row per TToolDetail, in enumeration order.
struct SToolDetailRow {
    TToolDetail tool;
    TPaintMode paintMode;  // noPaintMode: the tool does not paint with one
    TToolSubKind subKind;  // the sub-kind the tool starts with
    TToolMode toolMode;    // older numbering
    int wordId;            // string id of the tool word
    TCaptionSuffix suffix;
};

// One row per TPaintMode: the tool that offers it.
struct SPaintModeRow {
    TPaintMode paintMode;
    TToolDetail tool;
};

// One row per TToolSubKind: its event-procedure set and variant there.
struct SSubKindRow {
    TToolSubKind subKind;
    std::uint8_t eventSet;
    std::int32_t variant;
    bool composable;  // false: reached only by choosing it, never from (set, variant)
};

// One row per event-procedure set.
struct SEventSetRow {
    std::uint8_t eventSet;
    bool editsDocument;
};

// One row per TSubPaintMode.
struct SSubPaintModeRow {
    TSubPaintMode subPaintMode;
    TToolSubKind subKind;
    int captionId;
};

extern const std::array<SToolDetailRow, zbToolDetailCount> toolDetailTable;
extern const std::array<SPaintModeRow, zbPaintModeCount> paintModeTable;
extern const std::array<SSubKindRow, zbToolSubKindCount> subKindTable;
extern const std::array<SEventSetRow, zbEventSetCount> eventSetTable;
extern const std::array<SSubPaintModeRow, zbSubPaintModeCount> subPaintModeTable;

// Whether the set's procedures change the document; false for a set above 9.
bool isDocumentEditSet(std::uint8_t set);

// The tool of a paint mode; noToolDetail for a value outside TPaintMode.
TToolDetail paintModeToToolDetail(TPaintMode pm);

// Sub-kind n for shape n; noSubKind for a value outside TSubPaintMode.
TToolSubKind subPaintModeToSubKind(TSubPaintMode spm);

// The paint mode of a paint tool; false, `pm` untouched, for the other tools.
bool toolDetailToPaintMode(TToolDetail td, TPaintMode& pm);

// The sub-kind a tool starts with; noSubKind for a value outside TToolDetail.
TToolSubKind toolDetailToSubKind(TToolDetail td);

// The sub-kind of (set, variant); noSubKind for a pair that names none and for
// the three transform kinds, which are chosen directly and never composed.
TToolSubKind subKindOfSet(std::uint8_t set, std::int32_t variant);

// The set and the variant of a sub-kind; `none` for a value outside TToolSubKind.
std::uint8_t subKindToEventSet(TToolSubKind tsk);
std::int32_t subKindToVariant(TToolSubKind tsk);

// The shape of a pen-drawn shape sub-kind (its variant in set 6); false otherwise.
bool subKindToDrawShape(TToolSubKind tsk, eDRAWMODE& shape);

// The variant of a sub-kind within one set; false, `variant` untouched, when the
// sub-kind belongs to another set.
bool subKindToClickFillVariant(TToolSubKind tsk, std::int32_t& variant);    // set 4
bool subKindToDragVariant(TToolSubKind tsk, std::int32_t& variant);         // set 5
bool subKindToFillShapeVariant(TToolSubKind tsk, std::int32_t& variant);    // set 7
bool subKindToSelectShapeVariant(TToolSubKind tsk, std::int32_t& variant);  // set 8
bool subKindToViewDragVariant(TToolSubKind tsk, std::int32_t& variant);     // set 3

// The older tool mode of a tool; noToolMode for a value outside TToolDetail.
TToolMode toolDetailToToolMode(TToolDetail td);

// Display captions; empty for a value outside the enumeration.
std::string getToolDetailCaption(TToolDetail td);
std::string getSubPaintModeCaption(TSubPaintMode spm);

}  // namespace mode
