// The document and layer events: the packet each records, the undo record
// it pushes, that a replay (no recording) builds the same document, that
// do -> undo -> redo -> undo gives every byte back with the recorder
// following, and that a method whose packet cannot be written changes
// nothing.
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/paper_paste_events.h"
#include "document/stack_undo.h"
#include "platform/fakes.h"
#include "raster/bmp_file.h"
#include "tests/support/test_support.h"
#include "platform/scoped_install.h"
#include "tests/document/paper_events_fixture.h"

namespace {

using eventtest::kH;
using eventtest::kW;
using eventtest::Call;
using eventtest::PaperEventsTest;
using eventtest::SRow;
using paperhistory::snapshot;

// A small opaque image to paste.
std::unique_ptr<TMTC> pasteImage(int32_t w, int32_t h)
{
    // Every pixel gets alpha 0xFF so the paste is opaque, and the colour x * 7 + y * 1000 differs
    // for each pixel while the width stays under 143. For example, (2, 1) gives 0xFF0003F6.
    auto tc = std::make_unique<TMTC>();
    tc->Resize(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) tc->seekBGRA(x, y)->all = 0xFF000000u | uint32_t(x * 7 + y * 1000);
    return tc;
}

// Splits v into four bytes, least significant first, the way the expected packets below hold
// 32-bit fields. For example, le32(50) gives {0x32, 0, 0, 0} and le32(uint32_t(-3)) gives {0xFD,
// 0xFF, 0xFF, 0xFF}.
std::vector<uint8_t> le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    // Joins the parts in the order given, so that a packet can be written as its fixed head
    // followed by le32 fields.
    std::vector<uint8_t> r;
    for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}


// A selection on the active mask.
bool selectSome(TPaper& p, TFlowImage*, bool)
{
    // Used as a row's prep, so it takes the Call signature and ignores the flow and the record
    // flag. It returns the fill's result, which the row's prep asserts.
    CMaskData* md = p.maskMngr->getActiveMask();
    // The mask is made the paper's size and a 12 x 7 box at (5, 4) is set to 255, so that canvas
    // events have mask pixels and offsets to move.
    md->createMask(kW, kH);
    return md->maskTC->fillArea(sBox{.x = 5, .y = 4, .w = 12, .h = 7}, 255);
}

const std::vector<SRow>& rows()
{
    // Built once, on the first call, and shared by every later call. A row with headOnly set
    // compares only the group and code bytes, because its payload carries a layer record or an
    // image.
    static const std::vector<SRow> r = {
        {"paper colour", [](TPaper& p, TFlowImage*, bool u) { return p.EventEditPC(0x123456, u); },
         {2, 1, 0x56, 0x34, 0x12, 0x00}},
        {"mirror all layers", [](TPaper& p, TFlowImage* f, bool u) { return p.eventAllLayerCmd(f, udcnCmdVisFlipLR, u); },
         {2, 32}},
        {"invert visible layers", [](TPaper& p, TFlowImage* f, bool u) { return p.eventVisLayerCmd(f, udcnCmdVisNot, u); },
         {2, 19}},
        {"flip one layer upside down", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerCmd(f, 1, udcnCmdFlipTB, u); },
         {4, 33, 1, 0, 1, 0}},
        // Without a selection the selection form records the whole-layer code.
        {"flip left-right, no selection", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerFlipLR(f, 1, u); },
         {4, 32, 1, 0, 1, 0}},
        {"half turn inside the selection",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerCmdEx(f, 1, 0, udcnCmdRot180, true, u); },
         {4, 50, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
         false,
         [](TPaper& p, TFlowImage*, bool) {
             // This prep uses its own 11 x 7 box at (4, 3) rather than selectSome's, so the half
             // turn inside it has a selection that is not centred on the layer.
             CMaskData* md = p.maskMngr->getActiveMask();
             md->createMask(eventtest::kW, eventtest::kH);
             return md->maskTC->fillArea(sBox{.x = 4, .y = 3, .w = 11, .h = 7}, 255);
         }},
        {"turn right", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerRotate90(f, 1, true, u); },
         {4, 36, 1, 0, 0, 0}},
        {"rotate 30 degrees", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerRotate(f, 1, 30.0f, u); },
         cat({{4, 38, 1, 0, 0, 0}, le32(std::bit_cast<uint32_t>(30.0f)), le32(0)})},
        {"zoom to 50 x 40", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerZoom2(f, 1, 50, 40, u); },
         cat({{4, 41, 1, 0, 0, 0}, le32(50), le32(40)})},
        {"clear", [](TPaper& p, TFlowImage* f, bool u) { return p.EventLayerClear(f, 1, u); }, {4, 2, 1, 0, 1, 0}},
        {"protect transparency", [](TPaper& p, TFlowImage*, bool u) { return p.eventLayerMaskProtected(-1, -1, u); },
         {4, 20}, true},
        {"add", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerAdd(f, LM_STD, u); }, {4, 0}, true},
        {"add with colour and title",
         [](TPaper& p, TFlowImage* f, bool u) {
             // The title travels inside the layer record, so this row checks only the head {4,
             // 14}.
             const std::u16string t = u"下塗り";
             return p.eventLayerAddEx(f, 0, 20, 20, LM_ADD, 0x80, 0x40102030, &t, true, u);
         },
         {4, 14}, true},
        {"delete", [](TPaper& p, TFlowImage* f, bool u) { return p.EventLayerDelete(f, 1, u); }, {4, 1, 1, 0, 1, 0}},
        {"duplicate", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerCopy(f, 1, u); }, {4, 3, 1, 0, 1, 0}},
        {"reorder", [](TPaper& p, TFlowImage* f, bool u) { return p.EventLayerInsert(f, 1, 2, u); }, {4, 4, 1, 0, 2, 0}},
        {"rename", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerName(f, 1, u"線画", u); }, {4, 26}, true},
        {"hide", [](TPaper& p, TFlowImage*, bool u) { return p.EventLayerVisible(1, false, u); }, {4, 18}, true},
        {"opacity", [](TPaper& p, TFlowImage*, bool u) { return p.EventLayerTrans(1, 100, u); }, {4, 17}, true},
        {"dither", [](TPaper& p, TFlowImage*, bool u) { return p.eventLayerDither(1, true, 90, u); }, {4, 21}, true},
        {"blend mode", [](TPaper& p, TFlowImage*, bool u) { return p.EventLayerMode(1, LM_SUB, u); }, {4, 16}, true},
        {"show only", [](TPaper& p, TFlowImage*, bool u) { return p.eventLayerVisOnly(1, u); }, {2, 25, 1, 0, 0, 0}},
        {"show all", [](TPaper& p, TFlowImage*, bool u) { return p.eventLayerVisAll(1, true, u); }, {2, 24, 1, 0, 1, 0}},
        {"flip visibility", [](TPaper& p, TFlowImage*, bool u) { return p.eventLayerVisFlip(1, u); }, {2, 26, 1, 0, 0, 0}},
        {"merge visible", [](TPaper& p, TFlowImage* f, bool u) { return p.eventBindLayerAll(f, true, 1, u); },
         cat({{2, 10, 1, 0, 0, 0}, le32(1 + 256), le32(0)})},
        {"merge visible, hidden between",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventBindLayerAll(f, false, 0, u); },
         cat({{2, 10, 1, 0, 0, 0}, le32(0), le32(0)}), false,
         [](TPaper& p, TFlowImage* f, bool) {
             // A visible fourth layer is added above the hidden layer 2 without recording, so the
             // visible merge has a hidden layer between visible ones. Layer 1 is then made active
             // again, because checkEventRow undoes on the active layer.
             p.eventLayerAdd(f, 3, eventtest::kW, eventtest::kH, LM_STD, 255, true, false);
             // Painting the new layer gives it pixels that differ from the other three, so a wrong
             // merge order shows in the snapshot.
             undofake::paint(*p.getLayerData(3)->imageTC, 77);
             return p.EventLayerActive(f, 1);
         }},
        {"merge down", [](TPaper& p, TFlowImage* f, bool u) { return p.EventLayerCombLower(f, 1, u); },
         {4, 5, 1, 0, 0, 0}},
        {"merge down, version", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerBindBelow(f, 1, 1, u); },
         cat({{4, 10, 1, 0, 0, 0}, le32(1), le32(0)})},
        {"paste as new layer",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventPasteNewLayer(f, pasteImage(12, 9).get(), nullptr, nullptr, u); },
         {12, 4}, true},
        {"paste as new top layer",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventPasteNewLayerA(f, pasteImage(50, 9).get(), nullptr, nullptr, u); },
         {12, 1}, true},
        {"paste into a layer",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerPaste(f, 1, pasteImage(12, 9).get(), nullptr, nullptr, u); },
         {12, 3}, true},
        // (5, 0) uncovers the paper: the layer grows.
        {"move, growing", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerMove(f, 1, 5, 0, u); },
         cat({{4, 7, 1, 0, 1, 1}, le32(5), le32(0)})},
        {"move within the layer", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerMove(f, 1, -3, 0, u); },
         cat({{4, 6, 1, 0, 0, 0}, le32(uint32_t(-3)), le32(0)}), false,
         [](TPaper& p, TFlowImage* f, bool) { return p.eventLayerMove(f, 1, 8, 0, false); }},
        {"cut outside", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerCutOutside(f, 1, u); },
         {4, 8, 1, 0, 1, 0}, false,
         [](TPaper& p, TFlowImage* f, bool) { return p.eventLayerMove(f, 1, 6, -4, false); }},
        {"move with the selection", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerSelectMove(f, 1, -1, TPoint{-2, 0}, u); },
         cat({{4, 12, 1, 0, 0xFF, 0xFF}, le32(uint32_t(-2)), le32(0), {0, 0}, {0, 0, 0, 0, 0, 0}}), false,
         [](TPaper& p, TFlowImage* f, bool) {
             // The prep selects a 9 x 9 box at (2, 2), then moves layer 1 right by 8 without
             // recording. The layer then reaches past the paper, so the shift of -2 stays inside
             // it and the plain code 12 is recorded.
             CMaskData* md = p.maskMngr->getActiveMask();
             md->createMask(eventtest::kW, eventtest::kH);
             md->maskTC->fillArea(sBox{.x = 2, .y = 2, .w = 9, .h = 9}, 255);
             return p.eventLayerMove(f, 1, 8, 0, false);
         }},
        {"move with the selection, growing",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerSelectMove(f, 1, -1, TPoint{0, 3}, u); },
         {4, 13}, true,
         [](TPaper& p, TFlowImage*, bool) {
             // No prior move here, so a shift of (0, 3) carries the selection past the layer's
             // image. The grown form, code 13, is recorded, and its payload holds an image, hence
             // headOnly.
             CMaskData* md = p.maskMngr->getActiveMask();
             md->createMask(eventtest::kW, eventtest::kH);
             return md->maskTC->fillArea(sBox{.x = 2, .y = 2, .w = 9, .h = 9}, 255);
         }},
        // ---- canvas events (a selection, so that mask offsets take part) ----
        {"canvas size, centred",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventEditResize(f, kW + 11, kH - 6, 4, 1, u); },
         cat({{2, 2, 4, 1}, le32(kW + 11), le32(kH - 6)}), false, selectSome},
        {"crop", [](TPaper& p, TFlowImage* f, bool u) {
             // The box of 20 x 10 at (3, 2) lies inside the 40 x 30 paper, and the selection from
             // selectSome is cropped along with the layers.
             return p.eventEditCrop(f, 1, sBox{.x = 3, .y = 2, .w = 20, .h = 10}, u, 1);
         },
         cat({{2, 11, 1, 0, 1, 0}, le32(3), le32(2), le32(20), le32(10)}), false, selectSome},
        {"resolution, fast", [](TPaper& p, TFlowImage* f, bool u) { return p.eventEditResolutionOld(f, 20, 15, 1, u); },
         cat({{2, 3, 1, 0}, le32(20), le32(15)}), false, selectSome},
        {"resolution, area average", [](TPaper& p, TFlowImage* f, bool u) { return p.eventEditResolutionHQ(f, 60, 45, 1, u); },
         cat({{2, 9, 1, 0}, le32(60), le32(45)}), false, selectSome},
        // No selection: the mask list stays and the record keeps none.
        {"resolution, alpha-weighted", [](TPaper& p, TFlowImage* f, bool u) { return p.eventEditResolutionHQ2(f, 30, 50, 0, u); },
         cat({{2, 12, 0, 0}, le32(30), le32(50)})},
        {"turn the document right", [](TPaper& p, TFlowImage* f, bool u) { return p.EventEditRotate(f, true, u); },
         {2, 4}, false, selectSome},
        {"turn the document left", [](TPaper& p, TFlowImage* f, bool u) { return p.EventEditRotate(f, false, u); },
         {2, 5}, false, [](TPaper& p, TFlowImage* f, bool) { return p.eventLayerMove(f, 1, 6, -4, false); }},
    };
    // Callers hold a reference to this static, so the table outlives every test that reads it.
    return r;
}

TEST_F(PaperEventsTest, EachMethodRecordsItsPacketAndUndoesExactly)
{
    // Each row goes through checkEventRow on a fresh document: a live call, an undo, a redo and a
    // second undo, then a replay without recording, then a call against a full stream.
    for (const SRow& row : rows()) checkEventRow(row);
}

TEST_F(PaperEventsTest, BadIndicesSizesAndModesChangeNothing)
{
    // Bit 6 makes the pasted layer's size the larger of imgSize and view position plus paper. With
    // a view position of INT32_MAX - 10, adding the 40-pixel paper cannot fit in int32_t, so this
    // paste must be refused.
    SOlyHeader far{};
    far.flags = 0x0040;
    far.imgSize = sSize{5, 5};
    far.viewPos = TPoint{INT32_MAX - 10, 0};
    // The document has layers 0 to 2 and layer 2 starts hidden. Index 3 is therefore past the end
    // for a delete, an add may go at 3 but not at 4, and the valid modes are 0 to 21, as the
    // random history uses them.
    const std::vector<std::pair<const char*, std::function<bool(TPaper&, TFlowImage*)>>> cases = {
        {"delete past the end", [](TPaper& p, TFlowImage* f) { return p.EventLayerDelete(f, 3, true); }},
        {"mode 22", [](TPaper& p, TFlowImage*) { return p.EventLayerMode(1, 22, true); }},
        {"mode -1", [](TPaper& p, TFlowImage*) { return p.EventLayerMode(1, -1, true); }},
        {"opacity 256", [](TPaper& p, TFlowImage*) { return p.EventLayerTrans(1, 256, true); }},
        {"visible on a negative index", [](TPaper& p, TFlowImage*) { return p.EventLayerVisible(-1, false, true); }},
        {"add past the end", [](TPaper& p, TFlowImage* f) { return p.eventLayerAdd(f, 4, 10, 10, LM_STD, 255, true, true); }},
        {"add with a zero side", [](TPaper& p, TFlowImage* f) { return p.eventLayerAdd(f, 1, 0, 10, LM_STD, 255, true, true); }},
        {"add 40000 wide", [](TPaper& p, TFlowImage* f) { return p.eventLayerAdd(f, 1, 40000, 10, LM_STD, 255, true, true); }},
        {"add with mode 30", [](TPaper& p, TFlowImage* f) { return p.eventLayerAdd(f, 1, 10, 10, 30, 255, true, true); }},
        {"reorder past the end", [](TPaper& p, TFlowImage* f) { return p.EventLayerInsert(f, 0, 3, true); }},
        {"reorder onto itself", [](TPaper& p, TFlowImage* f) { return p.EventLayerInsert(f, 1, 1, true); }},
        {"duplicate past the end", [](TPaper& p, TFlowImage* f) { return p.eventLayerCopy(f, 5, true); }},
        {"zoom to nothing", [](TPaper& p, TFlowImage* f) { return p.eventLayerZoom(f, 1, 0, 5, true); }},
        {"rotate by NaN",
         [](TPaper& p, TFlowImage* f) { return p.eventLayerRotate(f, 1, std::numeric_limits<float>::quiet_NaN(), true); }},
        {"move state 7", [](TPaper& p, TFlowImage* f) { return p.eventLayerMoveEx(f, 1, 7, 1, 1, 1, true); }},
        {"move 40000 across", [](TPaper& p, TFlowImage* f) { return p.eventLayerMove(f, 1, 40000, 0, true); }},
        {"move a layer that is not there", [](TPaper& p, TFlowImage* f) { return p.eventLayerMove(f, 9, 1, 0, true); }},
        {"layer command that is not one", [](TPaper& p, TFlowImage* f) { return p.eventLayerCmd(f, 1, udcnImageBox, true); }},
        {"document command of one layer", [](TPaper& p, TFlowImage* f) { return p.eventAllLayerCmd(f, udcnCmdFlipLR, true); }},
        {"merge down the bottom layer", [](TPaper& p, TFlowImage* f) { return p.EventLayerCombLower(f, 0, true); }},
        {"merge down with mix version 7", [](TPaper& p, TFlowImage* f) { return p.eventLayerBindBelow(f, 1, 7, true); }},
        {"show only a negative index", [](TPaper& p, TFlowImage*) { return p.eventLayerVisOnly(-1, true); }},
        {"protect a missing layer", [](TPaper& p, TFlowImage*) { return p.eventLayerMaskProtected(7, 1, true); }},
        {"cut outside a paper-sized layer", [](TPaper& p, TFlowImage* f) { return p.eventLayerCutOutside(f, 1, true); }},
        {"hide a hidden layer", [](TPaper& p, TFlowImage*) { return p.EventLayerVisible(2, false, true); }},
        {"paste with a header far away",
         [&far](TPaper& p, TFlowImage* f) { return p.eventPasteNewLayer(f, pasteImage(4, 4).get(), &far, nullptr, true); }},
        {"paste nothing", [](TPaper& p, TFlowImage* f) { return p.eventPasteNewLayer(f, nullptr, nullptr, nullptr, true); }},
        {"paste into a missing layer",
         [](TPaper& p, TFlowImage* f) { return p.eventLayerPaste(f, 3, pasteImage(4, 4).get(), nullptr, nullptr, true); }},
    };
    // Each case starts from a fresh document, so one refused call cannot leave state behind for
    // the next.
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        useDoc();
        const auto before = snapshot(*paper);
        const uint32_t len = paper->eventMngr->curLength;
        // A refused call must change no layer byte, write no packet and push no undo record,
        // whatever point it fails at.
        EXPECT_FALSE(call(*paper, flow.get()));
        EXPECT_TRUE(snapshot(*paper) == before);
        EXPECT_EQ(paper->eventMngr->curLength, len);
        EXPECT_EQ(records(), 0);
    }
}

TEST_F(PaperEventsTest, AFailedMergeLeavesBothLayersAndNoPacket)
{
    useDoc();
    // The merged extent would pass the side limit, so the merge fails after
    // its event and record were pushed: both go again.
    paper->getLayerData(1)->viewPos = TPoint{-33000, 0};
    // This snapshot is taken after the view position is set, so it already holds the out-of-range
    // offset that the failed merge must leave alone.
    const auto before = snapshot(*paper);
    const uint32_t len = paper->eventMngr->curLength;
    EXPECT_FALSE(paper->EventLayerCombLower(flow.get(), 1, true));
    EXPECT_TRUE(snapshot(*paper) == before);
    EXPECT_EQ(paper->eventMngr->curLength, len);
    EXPECT_EQ(records(), 0);
    // Both the upper layer and the one below it are still there, so the count stays at the
    // fixture's three.
    EXPECT_EQ(paper->getLayerCount(), 3);
}

TEST_F(PaperEventsTest, IdsBeyondSixteenBitsStillUndo)
{
    // As in a long session: every layer and the mask carry ids above 65535.
    const std::vector<std::pair<const char*, Call>> calls = {
        {"move with the selection", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerSelectMove(f, 1, -1, TPoint{1, 0}, u); }},
        {"move with the selection, growing",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerSelectMove(f, 1, -1, TPoint{0, -2}, u); }},
        {"delete", [](TPaper& p, TFlowImage* f, bool u) { return p.EventLayerDelete(f, 1, u); }},
        {"merge down", [](TPaper& p, TFlowImage* f, bool u) { return p.EventLayerCombLower(f, 1, u); }},
        {"reorder", [](TPaper& p, TFlowImage* f, bool u) { return p.EventLayerInsert(f, 1, 0, u); }},
        {"turn", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerRotate90(f, 1, false, u); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        useDoc();
        // The ids are 0x10007, 0x20007 and 0x30007. All three share the low 16 bits 0x0007, so the
        // layers can only be told apart by their full ids when undo looks them up.
        for (int32_t i = 0; i < 3; ++i) paper->getLayerData(i)->__setUniqueID(0x10000 * (i + 1) + 7);
        CMaskData* md = paper->maskMngr->getActiveMask();
        // The mask's id is also above 65535, so records that name the mask are tested the same way
        // as layer records.
        md->__setUniqueID(0x2345678);
        md->createMask(kW, kH);
        md->maskTC->fillArea(sBox{.x = 3, .y = 3, .w = 8, .h = 8}, 255);
        // As in the rows table, the plain selection move needs layer 1 widened first, so that its
        // shift of (1, 0) stays within the layer and does not grow it.
        if (std::string(name) == "move with the selection") paper->eventLayerMove(flow.get(), 1, 4, 0, false);
        const auto before = snapshot(*paper);
        ASSERT_TRUE(call(*paper, flow.get(), true));
        const auto after = snapshot(*paper);
        sRect r{};
        // Undo and redo are both done on whichever layer is active after the call, because a
        // delete or reorder can change the active index.
        ASSERT_TRUE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
        EXPECT_TRUE(snapshot(*paper) == before);
        ASSERT_TRUE(paper->eventLayerRedo(flow.get(), paper->ActiveLayer(), r));
        EXPECT_TRUE(snapshot(*paper) == after);
    }
}

TEST_F(PaperEventsTest, ShowAllNeedsAHiddenLayerOrTwoInOldStreams)
{
    // Three layers, one hidden: enough for show-all, unless the stream
    // continued is older than version 37, which needed two hidden.
    useDoc();
    // This document has only one hidden layer, layer 2. With stream version 36 the show-all is
    // refused, and from version 37 one hidden layer is enough.
    paper->eventMngr->fileVersion = 36;
    EXPECT_FALSE(paper->eventLayerVisAll(1, true, true));
    paper->eventMngr->fileVersion = 37;
    EXPECT_TRUE(paper->eventLayerVisAll(1, true, true));
    EXPECT_FALSE(paper->eventLayerVisAll(1, true, true));  // none hidden now
    EXPECT_TRUE(paper->eventLayerVisAll(1, false, true));
    EXPECT_FALSE(paper->eventLayerVisAll(1, false, true));  // none visible now
    // Only the two calls that returned true pushed records. The three refused ones pushed none.
    EXPECT_EQ(records(), 2);
}

TEST_F(PaperEventsTest, MoveStatesAndGrowth)
{
    useDoc();
    CLayerData* ld = paper->getLayerData(1);
    struct {
        int32_t dx, dy, state;
    } const states[] = {{0, 0, 0}, {5, 0, 1}, {-5, 0, 1}, {0, 1, 2}, {0, -30, 2}, {3, -3, 3}};
    // On this paper-sized layer the state is 0 when nothing moves, 1 when only x moves, 2 when
    // only y moves and 3 when both do.
    for (const auto& s : states) EXPECT_EQ(paper->calcLayerMoveState(ld, s.dx, s.dy), s.state) << s.dx << "," << s.dy;

    // (5, 0): the image grows by 5 on the left, the view stays; paper pixel
    // x + 5 shows what paper pixel x showed.
    const uint32_t was = ld->imageTC->getColor(0, 4);
    ASSERT_TRUE(paper->eventLayerMove(flow.get(), 1, 5, 0, true));
    // The layer data is fetched again after the move, so the checks read whatever record the paper
    // holds now.
    ld = paper->getLayerData(1);
    EXPECT_EQ(ld->imageTC->imageSize.x, kW + 5);
    EXPECT_EQ(ld->viewPos.x, 0);
    EXPECT_EQ(ld->imageTC->getColor(5, 4), was);
    // The layer is wider than the paper now: a move inside it keeps it.
    EXPECT_EQ(paper->calcLayerMoveState(ld, -5, 0), 0);

    // (-5, 0) on a paper-sized layer: it grows on the right, the view by 5.
    CLayerData* l0 = paper->getLayerData(0);
    // Before the move, image x 5 shows at paper x 5. After it, the view is 5, so the same image
    // pixel shows at paper x 0, five pixels further left.
    const uint32_t at5 = l0->imageTC->getColor(5, 4);
    ASSERT_TRUE(paper->eventLayerMove(flow.get(), 0, -5, 0, true));
    l0 = paper->getLayerData(0);
    EXPECT_EQ(l0->imageTC->imageSize.x, kW + 5);
    EXPECT_EQ(l0->viewPos.x, 5);
    EXPECT_EQ(l0->imageTC->getColor(5, 4), at5);

    // (0, 0) records nothing and answers true.
    const uint32_t len = paper->eventMngr->curLength;
    // A zero move counts as success but writes no packet. This is why the random history's move
    // command skips (0, 0) itself.
    EXPECT_TRUE(paper->eventLayerMove(flow.get(), 1, 0, 0, true));
    EXPECT_EQ(paper->eventMngr->curLength, len);
}

TEST_F(PaperEventsTest, PastedLayersLandAboveTheActiveOneOrOnTop)
{
    useDoc();
    // Two more layers are added without recording, giving five layers (0 to 4). Layer 2 is then
    // made active, so above-active and on-top land in different places.
    paper->eventLayerAdd(flow.get(), 3, kW, kH, LM_STD, 255, true, false);
    paper->eventLayerAdd(flow.get(), 4, kW, kH, LM_STD, 255, true, false);
    paper->EventLayerActive(flow.get(), 2);
    ASSERT_TRUE(paper->eventPasteNewLayer(flow.get(), pasteImage(8, 8).get(), nullptr, nullptr, true));
    // eventPasteNewLayer inserts just above the active layer 2, so the new layer takes index 3 and
    // becomes active.
    EXPECT_EQ(paper->ActiveLayer(), 3);
    paper->EventLayerActive(flow.get(), 2);
    ASSERT_TRUE(paper->eventPasteNewLayerA(flow.get(), pasteImage(8, 8).get(), nullptr, nullptr, true));
    // There are six layers now (0 to 5), and eventPasteNewLayerA puts its layer above all of them,
    // at index 6.
    EXPECT_EQ(paper->ActiveLayer(), 6);

    // A header's size rule: bit 6 takes the larger of its image size and
    // view position + paper; without it the view position is added.
    SOlyHeader h{};
    // With bit 6, the width is max(60, 3 + 40) = 60 and the height is max(10, 4 + 30) = 34, which
    // is kH + 4.
    h.flags = 0x0040 | kOlyFlagVisible;
    h.mode = 200;  // beyond the table: the last mode
    h.trans = 90;
    h.imgSize = sSize{60, 10};
    h.viewPos = TPoint{3, 4};
    ASSERT_TRUE(paper->eventPasteNewLayer(flow.get(), pasteImage(8, 8).get(), &h, u"貼付", true));
    const CLayerData* ld = paper->getActiveLayerData();
    EXPECT_EQ(ld->imageTC->imageSize.x, 60);
    EXPECT_EQ(ld->imageTC->imageSize.y, kH + 4);
    EXPECT_EQ(ld->mode, LM_MAX_NUM - 1);
    EXPECT_EQ(ld->trans, 90);
    EXPECT_EQ(ld->title, "貼付");
    // Without bit 6, imgSize is not used: the sides become view position plus paper, that is 3 +
    // 40 = 43 and 4 + 30 = 34.
    h.flags = 0;
    ASSERT_TRUE(paper->eventPasteNewLayer(flow.get(), pasteImage(8, 8).get(), &h, nullptr, true));
    EXPECT_EQ(paper->getActiveLayerData()->imageTC->imageSize.x, kW + 3);
    EXPECT_EQ(paper->getActiveLayerData()->imageTC->imageSize.y, kH + 4);
}

TEST_F(PaperEventsTest, APasteInBandsLeavesTheLayerAsAWholeOneDoes)
{
    // An opened picture is pasted band by band, each band's rows let go
    // once the layer holds them: the layer comes out as from one paste,
    // clear rows (left uncommitted) and the part past the last band alike.
    constexpr int32_t w = 300, h = 600;
    // The top 100 rows are all zero. Below them, only the low 8 bits of x * 3 + y survive the
    // shift into alpha. The colour part stays under 601094, which is less than 2^24, so it never
    // reaches the alpha byte.
    TMTC img(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            img.seekBGRA(x, y)->all = y < 100 ? 0u : (uint32_t(x * 3 + y) << 24) | uint32_t(x * 7 + y * 1000);
    // The same fresh paper setup is used for both pastes, so their snapshots can be compared byte
    // for byte.
    paper = makePaper(w, h, false, true);
    ASSERT_TRUE(paper->eventLayerPaste(flow.get(), 0, &img, nullptr, nullptr, false));
    const std::vector<uint8_t> whole = snapshot(*paper, false).bytes;

    paper = makePaper(w, h, false, true);
    std::vector<std::pair<int32_t, int32_t>> bands;
    // The callback gets each band's row range after the layer holds those rows. Releasing them
    // there proves the paste reads no band again once it is done.
    ASSERT_TRUE(paper->eventLayerPaste(flow.get(), 0, &img, nullptr, nullptr, false, [&](int32_t y0, int32_t y1) {
        bands.emplace_back(y0, y1);
        img.releaseRows(y0, y1);
    }));
    EXPECT_EQ(snapshot(*paper, false).bytes, whole);
    // Bands are 256 rows long, and the last one ends at the image's 600th row, which is its
    // height.
    EXPECT_EQ(bands, (std::vector<std::pair<int32_t, int32_t>>{{0, 256}, {256, 512}, {512, 600}}));
}

TEST_F(PaperEventsTest, AddingBetweenGroupLevelsJoinsTheUpperGroup)
{
    useDoc();
    // Layer 1 is given level 0 and layer 2 level 1, and the group table is rebuilt from these
    // levels before the add.
    paper->getLayerData(1)->setGroupLevel(0);
    paper->getLayerData(2)->setGroupLevel(1);
    paper->layerMngr->makeGroupAry();
    ASSERT_TRUE(paper->eventLayerAdd(flow.get(), 2, kW, kH, LM_STD, 255, true, true));
    // The new layer is inserted at index 2, between the two levels, and takes the level of the
    // layer above it, which is 1.
    EXPECT_EQ(paper->getLayerData(2)->groupLevel, 1);
    // Mode 22 is past the last valid mode, so CanLayerAdd refuses it even though there is room for
    // a layer.
    EXPECT_FALSE(paper->CanLayerAdd(22));
    // The limit is set to the current count, so the paper is full and even a valid mode is
    // refused.
    paper->layerMngr->limitNum = paper->getLayerCount();
    EXPECT_FALSE(paper->CanLayerAdd(LM_STD));
}

TEST_F(PaperEventsTest, ProtectionRecordsTheResultingValue)
{
    useDoc();
    ASSERT_FALSE(paper->getLayerData(1)->maskProtected);
    // With -1 as the value, protection flips from off to on.
    ASSERT_TRUE(paper->eventLayerMaskProtected(-1, -1, true));
    EXPECT_TRUE(paper->getLayerData(1)->maskProtected);
    // A value of 5 leaves protection on, so the record for this call must hold the resulting on
    // state, not the raw 5.
    ASSERT_TRUE(paper->eventLayerMaskProtected(-1, 5, true));
    EXPECT_TRUE(paper->getLayerData(1)->maskProtected);
    sRect r{};
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), 1, r));
    EXPECT_TRUE(paper->getLayerData(1)->maskProtected);  // the second set was "on" too
}

TEST_F(PaperEventsTest, SelectionCommandsOnAProtectedLayerKeepItsAlpha)
{
    useDoc();
    CMaskData* md = paper->maskMngr->getActiveMask();
    md->createMask(kW, kH);
    // The 10 x 10 selection at the origin bounds the flip, and only that box's alpha is collected
    // and compared.
    md->maskTC->fillArea(sBox{.x = 0, .y = 0, .w = 10, .h = 10}, 255);
    paper->getLayerData(1)->maskProtected = true;
    std::vector<uint32_t> alpha;
    const CLayerData* ld = paper->getLayerData(1);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) alpha.push_back(ld->imageTC->getColor(x, y) >> 24);
    // On a protected layer the flip moves colour within the selection, while every pixel keeps the
    // alpha it had before.
    ASSERT_TRUE(paper->eventLayerFlipLR(flow.get(), 1, true));
    size_t k = 0;
    bool colourMoved = false;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            EXPECT_EQ(ld->imageTC->getColor(x, y) >> 24, alpha[k++]);
            // Some pixel in the box must end up with colour bits set, so an alpha-only result
            // would not pass.
            colourMoved |= (ld->imageTC->getColor(x, y) & 0xFFFFFF) != 0;
        }
    EXPECT_TRUE(colourMoved);
}

TEST_F(PaperEventsTest, MirrorOfVisibleLayersLeavesHiddenOnes)
{
    useDoc();
    // Layer 2 is hidden in the fixture, so the mirror of visible layers must leave its pixel at
    // (0, 0) as it was.
    const uint32_t hidden = paper->getLayerData(2)->imageTC->getColor(0, 0);
    // Mirroring left to right brings layer 1's pixel at x = kW - 1 to x = 0.
    const uint32_t shown = paper->getLayerData(1)->imageTC->getColor(kW - 1, 0);
    ASSERT_TRUE(paper->EventEditMirror(flow.get(), false));
    EXPECT_EQ(paper->getLayerData(2)->imageTC->getColor(0, 0), hidden);
    EXPECT_EQ(paper->getLayerData(1)->imageTC->getColor(0, 0), shown);
    SEventHdr hdr{};
    ASSERT_TRUE(paper->eventMngr->peekLastUnitHeader(hdr));
    EXPECT_EQ(hdr.code, 16);
}

// A 32-bit DIB block: the info header, then the rows bottom-up.
platform::ClipBlock dib32(int32_t w, int32_t h, uint32_t px)
{
    // A positive biHeight marks the rows as stored bottom-up. All pixels are set to px, so the
    // block is 40 + w * h * 4 bytes long, for example 136 bytes for 6 x 4.
    BITMAPINFOHEADER info{};
    info.biSize = 40;
    info.biWidth = w;
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biSizeImage = uint32_t(w * h * 4);
    platform::ClipBlock b(40 + size_t(w) * size_t(h) * 4);
    std::memcpy(b.data(), &info, 40);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) std::memcpy(b.data() + 40 + i * 4, &px, 4);
    return b;
}

// A layer-attribute block: tag, length, header, title, padding.
platform::ClipBlock attrBlock(const SOlyHeader& h, const std::u16string& title)
{
    // The length counts the header and the UTF-16 title with its terminator, and (len + 3) & ~3
    // pads the block to a multiple of four. For example, a length of 77 would take 80 bytes after
    // the 8-byte tag and length.
    const uint32_t len = uint32_t(sizeof h + (title.size() + 1) * 2);
    platform::ClipBlock b(8 + ((len + 3) & ~3u));
    // The LLYR tag and the 32-bit length together form the block's 8-byte head.
    std::memcpy(b.data(), "LLYR", 4);
    std::memcpy(b.data() + 4, &len, 4);
    std::memcpy(b.data() + 8, &h, sizeof h);
    std::memcpy(b.data() + 8 + sizeof h, title.c_str(), (title.size() + 1) * 2);
    return b;
}

TEST_F(PaperEventsTest, PasteFromTheClipboard)
{
    auto cb = std::make_shared<platform::MemoryClipboard>();
    platform::Scoped<platform::IClipboard> use{cb};
    // The registered id is used as the attribute block's format in takeOver, alongside CF_DIB.
    const int attr = platform::registerClipboardFormat("zbLayerAttr");
    useDoc();
    // An empty clipboard gives no image, so the paste fails.
    EXPECT_FALSE(paper->eventPasteNewLayer(flow.get(), true));  // nothing there

    // Another program's 32-bit bitmap pastes opaque.
    cb->takeOver({{platform::CF_DIB, dib32(6, 4, 0x40112233)}});
    ASSERT_TRUE(paper->eventPasteNewLayer(flow.get(), true));
    EXPECT_EQ(paper->ActiveLayer(), 2);
    EXPECT_EQ(paper->getActiveLayerData()->imageTC->getColor(0, 0), 0xFF112233u);

    // Our own copy keeps its alpha and brings its header and title.
    SOlyHeader h{};
    h.flags = 0x0040 | kOlyFlagVisible;
    h.mode = LM_ADD;
    h.trans = 77;
    h.nameLength = 2 * 4;
    // When the attribute block sits beside the bitmap, the pixel alpha, mode, opacity and title
    // are all taken from the copy.
    cb->takeOver({{platform::CF_DIB, dib32(6, 4, 0x40112233)}, {attr, attrBlock(h, u"線画")}});
    ASSERT_TRUE(paper->eventPasteNewLayer(flow.get(), true));
    const CLayerData* ld = paper->getActiveLayerData();
    EXPECT_EQ(ld->imageTC->getColor(0, 0), 0x40112233u);
    EXPECT_EQ(ld->mode, LM_ADD);
    EXPECT_EQ(ld->trans, 77);
    EXPECT_EQ(ld->title, "線画");

    // A bitmap header claiming more than the block holds gives no image.
    platform::ClipBlock big = dib32(6, 4, 0);
    const int32_t huge = 30000;
    // Offset 4 in the info header is biWidth. A width of 30000 across 4 rows at 4 bytes per pixel
    // claims far more than the 136-byte block holds.
    std::memcpy(big.data() + 4, &huge, 4);
    cb->takeOver({{platform::CF_DIB, big}});
    const uint32_t len = paper->eventMngr->curLength;
    EXPECT_FALSE(paper->eventPasteNewLayer(flow.get(), true));
    // The refused paste writes no packet, so the stream length is unchanged.
    EXPECT_EQ(paper->eventMngr->curLength, len);
}

TEST(ClipLayerAttr, BrokenBlocksGiveNothing)
{
    SOlyHeader h{};
    // A nameLength of 200 is larger than the block, so the title read ends at the block's end.
    h.nameLength = 200;  // longer than the block: the title stops at the block
    const platform::ClipBlock good = attrBlock(h, u"ab");
    SOlyHeader out{};
    std::u16string title;
    ASSERT_TRUE(clipPaste::layerAttrFromBlock(good.data(), good.size(), out, title));
    EXPECT_EQ(title, u"ab");

    // Each variant is a copy of the good block with one 4-byte field at offset at overwritten, so
    // a single field is wrong at a time.
    auto with = [&](size_t at, uint32_t v) {
        platform::ClipBlock b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    const struct {
        const char* what;
        platform::ClipBlock block;
    } bad[] = {
        {"shorter than the header", platform::ClipBlock(good.begin(), good.begin() + 60)},
        {"wrong tag", with(0, 0x52594C4D)},
        {"length below 72", with(4, 71)},
        {"length past the block", with(4, uint32_t(good.size()))},
        {"length near 4 GiB", with(4, 0xFFFFFFF0u)},
    };
    for (const auto& c : bad) EXPECT_FALSE(clipPaste::layerAttrFromBlock(c.block.data(), c.block.size(), out, title)) << c.what;
}

// The fuzz target's seeds (a selector byte, then the block) are read back
// whole; LORVANE_WRITE_FUZZ_SEEDS=1 writes them to tests/data/fuzz/clip_paste/.
TEST(ClipPaste, SeedsReadWholeAndBrokenFixturesGiveNothing)
{
    SOlyHeader h{};
    h.flags = 0x0040 | kOlyFlagVisible;
    h.mode = LM_STD;
    h.trans = 255;
    h.nameLength = 2 * 3;
    // The first byte of each seed is a selector. Bit 0 chooses the attribute parser, and otherwise
    // the DIB reader runs with bit 1 as its flag, as in dib_32_alpha.
    const std::vector<std::pair<std::string, platform::ClipBlock>> seeds = {
        {"dib_32_opaque", cat({{0}, dib32(5, 3, 0x80402010)})},
        {"dib_32_alpha", cat({{2}, dib32(3, 7, 0x10204080)})},
        {"attr_titled", cat({{1}, attrBlock(h, u"ab")})},
    };
    const char* w = std::getenv("LORVANE_WRITE_FUZZ_SEEDS");
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        if (bytes[0] & 1) {
            SOlyHeader out{};
            std::u16string title;
            // The selector byte is skipped, so the parser sees exactly what a clipboard block
            // would hold.
            EXPECT_TRUE(clipPaste::layerAttrFromBlock(bytes.data() + 1, bytes.size() - 1, out, title));
            EXPECT_EQ(title, u"ab");
        } else {
            EXPECT_NE(clipPaste::imageFromDib(bytes.data() + 1, bytes.size() - 1, bytes[0] & 2), nullptr);
        }
        // Seeds are written out only when the variable is exactly "1". Each file is truncated
        // first, so it holds the current seed alone.
        if (w && std::string(w) == "1") {
            std::ofstream out(testsupport::dataPath("fuzz/clip_paste/" + name), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
    }
    const char* bad[] = {"clip_attr_short.bin",          "clip_attr_wrong_tag.bin",
                         "clip_attr_length_below_header.bin", "clip_attr_length_past_block.bin",
                         "clip_dib_width_past_block.bin", "clip_dib_huge_area.bin",
                         "clip_dib_header_only.bin",      "clip_dib_8_bit.bin"};
    // Each broken fixture uses the same selector layout as the seeds and must give nothing from
    // the parser its selector picks.
    for (const char* name : bad) {
        std::ifstream in(testsupport::dataPath(std::string("bad/") + name), std::ios::binary);
        // The whole file is read into the block. The assertion after this requires a selector byte
        // plus at least one byte of body.
        const platform::ClipBlock b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(b.size(), 1u) << name;
        SOlyHeader out{};
        std::u16string title;
        if (b[0] & 1)
            EXPECT_FALSE(clipPaste::layerAttrFromBlock(b.data() + 1, b.size() - 1, out, title)) << name;
        else
            EXPECT_EQ(clipPaste::imageFromDib(b.data() + 1, b.size() - 1, b[0] & 2), nullptr) << name;
    }
}

TEST(ClipboardPaste, ABitmapStoredBottomRowFirstPastesUpright)
{
    // Two rows: the block's first row is the picture's bottom one.
    platform::ClipBlock b = dib32(2, 2, 0xFF0000FFu);
    const uint32_t top = 0xFFFF0000u;
    // Offsets 40 + 8 and 40 + 12 are the two pixels of the second stored row, which is the
    // picture's top row because the rows are stored bottom-up.
    std::memcpy(b.data() + 40 + 8, &top, 4);
    std::memcpy(b.data() + 40 + 12, &top, 4);
    const std::unique_ptr<TMTC> tc = clipPaste::imageFromDib(b.data(), b.size(), true);
    ASSERT_NE(tc, nullptr);
    // The top colour lands at y = 0 and the first stored row ends up at y = 1, so the image is
    // upright.
    EXPECT_EQ(tc->seekBGRA(0, 0)->all, top);
    EXPECT_EQ(tc->seekBGRA(1, 1)->all, 0xFF0000FFu);
}

TEST(PlacementOffset, HalvesRoundTowardZero)
{
    // A canvas made 3 pixels narrower with the centre placement.
    EXPECT_EQ(stackUndo::placeOffset(4, sSize{10, 10}, sSize{7, 7}).x, -1);
    EXPECT_EQ(stackUndo::placeOffset(4, sSize{10, 10}, sSize{13, 7}).x, 1);
    // Placement 8 shifts y by the whole difference between 14 and 10, which is 4.
    EXPECT_EQ(stackUndo::placeOffset(8, sSize{10, 10}, sSize{7, 14}).y, 4);
}

}  // namespace
