/*
 * Tests the lookups in the mode namespace that link paint modes, tool details, sub-kinds, event
 * sets with their variants, draw shapes and captions. Each lookup is checked against a table
 * written out in the test, so a mistake in the library's tables does not hide in the test's own.
 * Counts against the zb…Count values make sure every enumeration value has a row, round trips show
 * which conversions give back what they started from, and byte values past each enumeration must
 * give the lookup's "none" answer or leave a sentinel output unchanged.
 */
#include "brush/tool_vocab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <ostream>
#include <vector>

// The enumerations are bytes; show them as numbers in failure messages.
void PrintTo(TPaintMode v, std::ostream* os) { *os << int(v); }
void PrintTo(TToolDetail v, std::ostream* os) { *os << int(v); }
void PrintTo(TToolSubKind v, std::ostream* os) { *os << int(v); }
void PrintTo(TToolMode v, std::ostream* os) { *os << int(v); }
void PrintTo(eDRAWMODE v, std::ostream* os) { *os << int(v); }

namespace {

// Paint mode -> tool, and per tool: paint mode (if any), starting sub-kind,
// older tool mode, written out independently of the tables under test.
TEST(ToolVocab, ModeAndToolTables) {
    struct PmRow {
        TPaintMode pm;
        TToolDetail td;
    };
    // pmBlur1 and pmBlur2 both map to tdBlur1; this is the only paint mode that shares a tool with
    // another.
    const PmRow pmRows[] = {
        {pmPencil1, tdPencil1},       {pmEraser1, tdEraser1},       {pmWaterColor1, tdWaterColor1},
        {pmAirBrush1, tdAirBrush1},   {pmBlur1, tdBlur1},           {pmBlur2, tdBlur1},
        {pmFingerTip1, tdFingerTip1}, {pmBurn1, tdBurn1},           {pmDodge1, tdDodge1},
        {pmPencil4, tdPencil4},       {pmEraser4, tdEraser4},       {pmWaterColor4, tdWaterColor4},
        {pmAirBrush4, tdAirBrush4},   {pmBlur4, tdBlur4},           {pmFingerTip4, tdFingerTip4},
        {pmSpread4, tdSpread4},       {pmBurn4, tdBurn4},           {pmDodge4, tdDodge4},
        {pmPencil5, tdPencil5},       {pmEraser5, tdEraser5},       {pmWaterColor5, tdWaterColor5},
        {pmAirBrush5, tdAirBrush5},
    };
    // The table must be as long as the enumeration, so a new paint mode without a row fails here
    // before any lookup is checked.
    ASSERT_EQ(std::size(pmRows), std::size_t(zbPaintModeCount));
    for (const PmRow& r : pmRows) EXPECT_EQ(mode::paintModeToToolDetail(r.pm), r.td) << int(r.pm);

    // -1 marks tools that have no paint mode; the int field can hold it, which a TPaintMode byte
    // could not do cleanly.
    constexpr int NO = -1;
    struct TdRow {
        TToolDetail td;
        int pm;  // NO: no paint mode
        TToolSubKind tsk;
        TToolMode tm;
    };
    // The sub-kind column gives the starting sub-kind of each tool, for example tdZoom starts at
    // tskZoomIn and tdSpuit at tskSpuitForeground, even though their sets have other variants as
    // well.
    const TdRow tdRows[] = {
        {tdPencil5, pmPencil5, tskDrawLocus, TOOL_PEN},
        {tdPencil4, pmPencil4, tskDrawLocus, TOOL_PEN},
        {tdPencil1, pmPencil1, tskDrawLocus, TOOL_PEN},
        {tdEraser5, pmEraser5, tskDrawLocus, TOOL_PEN},
        {tdSeedEraser, NO, tskSeedErase, TOOL_PEN},
        {tdEraser4, pmEraser4, tskDrawLocus, TOOL_PEN},
        {tdEraser1, pmEraser1, tskDrawLocus, TOOL_PEN},
        {tdWaterColor5, pmWaterColor5, tskDrawLocus, TOOL_PEN},
        {tdWaterColor4, pmWaterColor4, tskDrawLocus, TOOL_PEN},
        {tdWaterColor1, pmWaterColor1, tskDrawLocus, TOOL_PEN},
        {tdAirBrush5, pmAirBrush5, tskDrawLocus, TOOL_PEN},
        {tdAirBrush4, pmAirBrush4, tskDrawLocus, TOOL_PEN},
        {tdAirBrush1, pmAirBrush1, tskDrawLocus, TOOL_PEN},
        {tdBlur4, pmBlur4, tskDrawLocus, TOOL_PEN},
        {tdFingerTip4, pmFingerTip4, tskDrawLocus, TOOL_PEN},
        {tdSpread4, pmSpread4, tskDrawLocus, TOOL_PEN},
        {tdBlur1, pmBlur1, tskDrawLocus, TOOL_PEN},
        {tdFingerTip1, pmFingerTip1, tskDrawLocus, TOOL_PEN},
        {tdBurn4, pmBurn4, tskDrawLocus, TOOL_PEN},
        {tdDodge4, pmDodge4, tskDrawLocus, TOOL_PEN},
        {tdBurn1, pmBurn1, tskDrawLocus, TOOL_PEN},
        {tdDodge1, pmDodge1, tskDrawLocus, TOOL_PEN},
        {tdFillRectangle, NO, tskFillRectangle, TOOL_AREAFILL},
        {tdFillEllipse, NO, tskFillEllipse, TOOL_AREAFILL},
        {tdFillPolygon, NO, tskFillPolygon, TOOL_AREAFILL},
        {tdFillLasso, NO, tskFillLasso, TOOL_AREAFILL},
        {tdSeedFill, NO, tskSeedFill, TOOL_FILL},
        {tdGradient, NO, tskGradient, TOOL_GRAD},
        {tdSelectRectangle, NO, tskSelectRectangle, TOOL_SELECT},
        {tdSelectEllipse, NO, tskSelectEllipse, TOOL_SELECT},
        {tdSelectPolygon, NO, tskSelectPolygon, TOOL_FREESEL},
        {tdSelectLasso, NO, tskSelectLasso, TOOL_FREESEL},
        {tdMagicWand, NO, tskMagicWand, TOOL_WAND},
        {tdLayerMove, NO, tskLayerDragMove, TOOL_MOVE},
        {tdLayerMoveWithSelection, NO, tskLayerDragMoveWithSelection, TOOL_MOVE},
        {tdFillText, NO, tskFillText, TOOL_TEXT},
        {tdSelectText, NO, tskSelectText, TOOL_TEXTSEL},
        {tdTrim, NO, tskTrim, TOOL_CROP},
        {tdSpuit, NO, tskSpuitForeground, TOOL_SPOIT},
        {tdGrabberPosition, NO, tskGrabberPosition, TOOL_HAND},
        {tdGrabberRotation, NO, tskGrabberRotation, TOOL_ROT},
        {tdZoom, NO, tskZoomIn, TOOL_ZOOMIN},
    };
    // Tying the row count to zbToolDetailCount makes a tool added to the enumeration without a row
    // fail here.
    ASSERT_EQ(std::size(tdRows), std::size_t(zbToolDetailCount));
    for (const TdRow& r : tdRows) {
        SCOPED_TRACE(int(r.td));
        // A sentinel shows that a refused lookup leaves the output untouched.
        TPaintMode pm = static_cast<TPaintMode>(200);
        EXPECT_EQ(mode::toolDetailToPaintMode(r.td, pm), r.pm != NO);
        // The output changes only when the lookup succeeds; otherwise the sentinel 200 must still
        // be there.
        EXPECT_EQ(int(pm), r.pm != NO ? r.pm : 200);
        EXPECT_EQ(mode::toolDetailToSubKind(r.td), r.tsk);
        EXPECT_EQ(mode::toolDetailToToolMode(r.td), r.tm);
    }

    // Tool -> mode -> tool comes back for every painting tool; both first-generation
    // blur modes share tdBlur1, which goes back to pmBlur1 only.
    for (const TdRow& r : tdRows) {
        if (r.pm == NO) continue;
        // For tdBlur1 the row holds pmBlur1, so pmBlur2 never reaches this check, and its one-way
        // mapping is tested only in the table above.
        EXPECT_EQ(mode::paintModeToToolDetail(static_cast<TPaintMode>(r.pm)), r.td);
    }
}

// One row per sub-kind: the event set it belongs to and its variant number inside that set.
struct SetRow {
    TToolSubKind tsk;
    int set;
    int variant;
};

// The event-procedure sets, written out from the set table.
const SetRow kSets[] = {
    {tskDrawLocus, 0, 0},
    {tskZoomIn, 1, 0},
    {tskZoomOut, 1, 1},
    {tskSpuitForeground, 2, 0},
    {tskGrabberPosition, 3, 0},
    {tskGrabberRotation, 3, 1},
    {tskChangePenSize, 3, 2},
    {tskSeedFill, 4, 2},
    {tskMagicWand, 4, 3},
    {tskSeedErase, 4, 4},
    {tskLayerDragMove, 5, 0},
    {tskSelectDragMove, 5, 1},
    {tskLayerDragMoveWithSelection, 5, 2},
    {tskGradient, 5, 3},
    {tskTrim, 5, 4},
    {tskLayerKeyMove, 5, 6},
    {tskSelectKeyMove, 5, 7},
    {tskLayerKeyMoveWithSelection, 5, 8},
    {tskTransformSelection, 5, 9},
    {tskTransformLayer, 5, 10},
    {tskTransformSelectionWithLayer, 5, 11},
    {tskDrawRectangle, 6, 0},
    {tskDrawPolygon, 6, 1},
    {tskDrawEllipse, 6, 2},
    {tskDrawLine, 6, 3},
    {tskDrawMultiLine, 6, 4},
    {tskDrawCurve, 6, 5},
    {tskFillRectangle, 7, 0},
    {tskFillPolygon, 7, 1},
    {tskFillEllipse, 7, 2},
    {tskFillLasso, 7, 3},
    {tskSelectRectangle, 8, 0},
    {tskSelectPolygon, 8, 1},
    {tskSelectEllipse, 8, 2},
    {tskSelectLasso, 8, 3},
    {tskFillText, 9, 0},
    {tskSelectText, 9, 1},
};

// These three sub-kinds have a set and a variant (5; 9 to 11), yet subKindOfSet gives noSubKind
// for those pairs.
bool isTransform(TToolSubKind t) {
    return t == tskTransformSelection || t == tskTransformLayer || t == tskTransformSelectionWithLayer;
}

TEST(ToolVocab, EventSetsBothWays) {
    ASSERT_EQ(std::size(kSets), std::size_t(zbToolSubKindCount));
    // Marking each sub-kind value, together with the count check above, shows that every sub-kind
    // appears exactly once.
    std::vector<bool> seen(zbToolSubKindCount);
    for (const SetRow& r : kSets) {
        SCOPED_TRACE(int(r.tsk));
        seen[r.tsk] = true;
        EXPECT_EQ(mode::subKindToEventSet(r.tsk), r.set);
        EXPECT_EQ(mode::subKindToVariant(r.tsk), r.variant);
        // Composing the pair gives the sub-kind back, except the transform kinds.
        const TToolSubKind back = mode::subKindOfSet(mode::subKindToEventSet(r.tsk), mode::subKindToVariant(r.tsk));
        // For example tskMagicWand gives (4, 3), and (4, 3) gives tskMagicWand back, whereas
        // tskTransformLayer gives (5, 10) and (5, 10) gives noSubKind.
        EXPECT_EQ(back, isTransform(r.tsk) ? mode::noSubKind : r.tsk);
    }
    for (int t = 0; t < zbToolSubKindCount; ++t) EXPECT_TRUE(seen[t]) << t;

    // Pairs that name no sub-kind: unassigned variants, a set above 9, odd variants.
    const std::pair<int, int> empty[] = {{4, 0}, {4, 1}, {5, 5}, {5, 12}, {0, 1}, {9, 2},
                                         {10, 0}, {255, 0}, {0, -1}, {1, 255}};
    // The pairs cover gaps in the numbering: set 4 starts at variant 2, and set 5 skips 5 and ends
    // at 11. They also cover sets 0 and 9 beyond their variants, sets 10 and 255, and variants of
    // -1 and 255.
    for (auto [set, variant] : empty)
        EXPECT_EQ(mode::subKindOfSet(std::uint8_t(set), variant), mode::noSubKind) << set << "," << variant;

    // Only zoom, colour picker and view drags leave the document alone.
    for (int set = 0; set < 256; ++set)
        EXPECT_EQ(mode::isDocumentEditSet(std::uint8_t(set)), set < 10 && (set < 1 || set > 3)) << set;
}

// Each per-set lookup answers exactly for the sub-kinds of its set, with their
// variants, and leaves the output alone for every other sub-kind.
TEST(ToolVocab, PerSetVariantLookups) {
    using Fn = bool (*)(TToolSubKind, std::int32_t&);
    // Each lookup is paired with the only set it should answer for. Set 6 is covered by
    // subKindToDrawShape below, and sets 0, 1, 2 and 9 have no per-set lookup here.
    const std::pair<Fn, int> lookups[] = {
        {mode::subKindToViewDragVariant, 3},
        {mode::subKindToClickFillVariant, 4},
        {mode::subKindToDragVariant, 5},
        {mode::subKindToFillShapeVariant, 7},
        {mode::subKindToSelectShapeVariant, 8},
    };
    for (auto [fn, set] : lookups) {
        for (const SetRow& r : kSets) {
            // -7 is no variant, so it shows whether a refused lookup wrote to the output.
            std::int32_t v = -7;
            EXPECT_EQ(fn(r.tsk, v), r.set == set) << "set " << set << " sub-kind " << int(r.tsk);
            EXPECT_EQ(v, r.set == set ? r.variant : -7);
        }
        std::int32_t v = -7;
        // Both the first value past the enumeration and 255 must be refused without touching v.
        EXPECT_FALSE(fn(static_cast<TToolSubKind>(zbToolSubKindCount), v));
        EXPECT_FALSE(fn(static_cast<TToolSubKind>(255), v));
        EXPECT_EQ(v, -7);
    }

    // The six drawn-shape sub-kinds and the draw mode each one must give; multi-line maps to the
    // polyline mode and rectangle to the box mode.
    const std::pair<TToolSubKind, eDRAWMODE> shapes[] = {
        {tskDrawLine, DRAWMODE_LINE},           {tskDrawCurve, DRAWMODE_CURVE},
        {tskDrawMultiLine, DRAWMODE_POLYLINE},  {tskDrawRectangle, DRAWMODE_BOX},
        {tskDrawEllipse, DRAWMODE_ELLIPSE},     {tskDrawPolygon, DRAWMODE_POLYGON},
    };
    // Every byte value is tried, so any sub-kind outside the six, including values past the
    // enumeration, must return false and leave DRAWMODE_MAX_NUM unchanged.
    for (int t = 0; t < 256; ++t) {
        const auto tsk = static_cast<TToolSubKind>(t);
        eDRAWMODE shape = DRAWMODE_MAX_NUM;
        const auto* hit = std::find_if(std::begin(shapes), std::end(shapes), [&](auto& p) { return p.first == tsk; });
        const bool expected = hit != std::end(shapes);
        EXPECT_EQ(mode::subKindToDrawShape(tsk, shape), expected) << t;
        EXPECT_EQ(shape, expected ? hit->second : DRAWMODE_MAX_NUM) << t;
    }

    // The mapping keeps numbers: sub paint mode s gives the sub-kind whose value is s.
    for (int s = 0; s < zbSubPaintModeCount; ++s)
        EXPECT_EQ(int(mode::subPaintModeToSubKind(static_cast<TSubPaintMode>(s))), s);
    // The shapes map into the pen-drawn set (and freehand), never elsewhere.
    for (int s = 1; s < zbSubPaintModeCount; ++s)
        EXPECT_EQ(mode::subKindToEventSet(mode::subPaintModeToSubKind(static_cast<TSubPaintMode>(s))), 6);
}

TEST(ToolVocab, Captions) {
    // The two grabber tools share one caption. The older paint tools carry a suffix naming the
    // generation they are compatible with.
    const std::pair<TToolDetail, const char*> tools[] = {
        {tdPencil5, "鉛筆"},
        {tdPencil4, "鉛筆 - 4互換"},
        {tdPencil1, "鉛筆 - 3互換"},
        {tdEraser5, "消しゴム"},
        {tdSeedEraser, "マジック消しゴム"},
        {tdEraser4, "消しゴム - 4互換"},
        {tdEraser1, "消しゴム - 3互換"},
        {tdWaterColor5, "透明水彩"},
        {tdWaterColor4, "透明水彩 - 4互換"},
        {tdWaterColor1, "透明水彩 - 3互換"},
        {tdAirBrush5, "エアーブラシ"},
        {tdAirBrush4, "エアーブラシ - 4互換"},
        {tdAirBrush1, "エアーブラシ - 3互換"},
        {tdBlur4, "ぼかし"},
        {tdFingerTip4, "指先"},
        {tdSpread4, "のばし"},
        {tdBlur1, "ぼかし - 3互換"},
        {tdFingerTip1, "指先 - 3互換"},
        {tdBurn4, "焼き込み"},
        {tdDodge4, "覆い焼き"},
        {tdBurn1, "焼き込み - 3互換"},
        {tdDodge1, "覆い焼き - 3互換"},
        {tdFillRectangle, "矩形塗りつぶし"},
        {tdFillEllipse, "楕円塗りつぶし"},
        {tdFillPolygon, "多角形塗りつぶし"},
        {tdFillLasso, "自由塗りつぶし"},
        {tdSeedFill, "塗りつぶし"},
        {tdGradient, "グラデーション"},
        {tdSelectRectangle, "矩形選択"},
        {tdSelectEllipse, "楕円選択"},
        {tdSelectPolygon, "多角形選択"},
        {tdSelectLasso, "自由選択"},
        {tdMagicWand, "自動選択"},
        {tdLayerMove, "レイヤ移動"},
        {tdLayerMoveWithSelection, "レイヤ移動(選択範囲追随)"},
        {tdFillText, "文字描画"},
        {tdSelectText, "文字選択"},
        {tdTrim, "切り抜き"},
        {tdSpuit, "スポイト"},
        {tdGrabberPosition, "手のひら"},
        {tdGrabberRotation, "手のひら"},
        {tdZoom, "ズーム"},
    };
    // As with the mode tables, the count must match the enumeration.
    ASSERT_EQ(std::size(tools), std::size_t(zbToolDetailCount));
    for (auto [td, text] : tools) EXPECT_EQ(mode::getToolDetailCaption(td), text) << int(td);

    // The captions are indexed by sub paint mode; index 0 is the freehand caption.
    const char* shapes[] = {"フリーハンド", "単線描画", "曲線描画", "複線描画", "矩形描画", "楕円描画", "多角形描画"};
    for (int s = 0; s < zbSubPaintModeCount; ++s)
        EXPECT_EQ(mode::getSubPaintModeCaption(static_cast<TSubPaintMode>(s)), shapes[s]) << s;

    // Values past the enumerations, 42 and 255 for tools and 7 and 255 for sub paint modes, give
    // an empty caption rather than failing.
    EXPECT_EQ(mode::getToolDetailCaption(static_cast<TToolDetail>(42)), "");
    EXPECT_EQ(mode::getToolDetailCaption(static_cast<TToolDetail>(255)), "");
    EXPECT_EQ(mode::getSubPaintModeCaption(static_cast<TSubPaintMode>(7)), "");
    EXPECT_EQ(mode::getSubPaintModeCaption(static_cast<TSubPaintMode>(255)), "");
}

// Bytes from a settings file or an event stream that fall outside an enumeration
// get the lookup's "none" answer.
TEST(ToolVocab, ValuesOutsideTheEnumerations) {
    // zbToolDetailCount is the first byte past the enumeration. 200 and 255 stand for values read
    // from corrupted input.
    for (int b : {zbToolDetailCount, 200, 255}) {
        const auto td = static_cast<TToolDetail>(b);
        // A valid mode is used as the sentinel, so an output written with any value at all,
        // including a valid one, would be caught.
        TPaintMode pm = pmAirBrush5;
        EXPECT_FALSE(mode::toolDetailToPaintMode(td, pm));
        EXPECT_EQ(pm, pmAirBrush5);
        EXPECT_EQ(mode::toolDetailToSubKind(td), mode::noSubKind);
        EXPECT_EQ(mode::toolDetailToToolMode(td), mode::noToolMode);
    }
    for (int b : {zbPaintModeCount, 255})
        EXPECT_EQ(mode::paintModeToToolDetail(static_cast<TPaintMode>(b)), mode::noToolDetail);
    for (int b : {zbSubPaintModeCount, 255})
        EXPECT_EQ(mode::subPaintModeToSubKind(static_cast<TSubPaintMode>(b)), mode::noSubKind);
    for (int b : {zbToolSubKindCount, 255}) {
        EXPECT_EQ(mode::subKindToEventSet(static_cast<TToolSubKind>(b)), mode::none);
        EXPECT_EQ(mode::subKindToVariant(static_cast<TToolSubKind>(b)), mode::none);
    }
    // "None" answers are themselves outside every enumeration, so they chain safely.
    EXPECT_EQ(mode::subKindToEventSet(mode::subKindOfSet(4, 0)), mode::none);
    // 99 is past the paint modes, so the inner lookup gives noToolDetail, and passing that on
    // gives noSubKind rather than an index into a table.
    EXPECT_EQ(mode::toolDetailToSubKind(mode::paintModeToToolDetail(static_cast<TPaintMode>(99))), mode::noSubKind);
}

}  // namespace
