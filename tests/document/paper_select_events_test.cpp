// Selection, mask list and layer transparency events: the packet each
// records, do -> undo -> redo exactly with the recorder following, the
// player's call building the same document, a packet that cannot be written
// changing nothing; the combination short cuts, growing and shrinking at the
// image's edges, and bad indices refused.
#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/select_ext.h"
#include "tests/document/paper_events_fixture.h"

namespace {

using eventtest::kH;
using eventtest::kW;
using eventtest::Call;
using eventtest::PaperEventsTest;
using eventtest::SRow;
// The selection events change masks: compare their pixels too.
paperhistory::Snapshot snapshot(const TPaper& p, bool withIds = true)
{
    // Every snapshot taken here passes true as the third argument, and withIds defaults to true,
    // so a plain snapshot(*paper) compares ids as well as mask pixels.
    return paperhistory::snapshot(p, withIds, true);
}

// Lowest byte first, so le32(0x01020304) gives {4, 3, 2, 1}, and le32(uint32_t(-1)), used for a
// move of -1, gives four 0xFF bytes.
std::vector<uint8_t> le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Joins the parts in the order given; an empty list gives an empty vector.
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> r;
    for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}


// A selection of paper pixels [x0, x1) x [y0, y1) in the current mask, not recorded.
bool selectBox(TPaper& p, TFlowImage* f, float x0, float y0, float x1, float y1, int32_t mat = matNew)
{
    // The far edges lie one pixel beyond the larger corner.
    const sFPos a{x0, y0}, b{x1 - 1, y1 - 1};
    // Passes layer 1 and undo false, so nothing is recorded. selectBox(p, f, 0, 0, 10, 8) passes
    // corners (0, 0) and (9, 7), which covers pixels 0..9 x 0..7; the grow and shrink tests below
    // rely on those far edges.
    return p.eventSelectRect(f, 1, a, b, mat, false);
}

// Has the signature of a row's preparation and ignores its flag. It selects paper pixels 5..16 x
// 4..11 in the current mask, unrecorded, so the recorded event starts from a known selection.
bool prepSel(TPaper& p, TFlowImage* f, bool) { return selectBox(p, f, 5, 4, 17, 12); }

// Coverage of the current mask at paper (x, y); -1 outside its image.
int32_t cover(const TPaper& p, int32_t x, int32_t y, int32_t m = -1)
{
    // A negative m reads whichever mask is current; any other value reads that index.
    const CMaskData* md = m < 0 ? p.maskMngr->getActiveMask() : p.maskMngr->getMask(m);
    // Also gives -1 when there is no such mask or it holds no image; every other value is what
    // getMaskValue answers.
    return md && md->hasMask() ? md->getMaskValue(x, y) : -1;
}

// The table is built once and kept for the whole run. tri is static as well, so the pointer the
// polygon lambda passes stays valid whenever the row is run.
const std::vector<SRow>& rows()
{
    static const sFPos tri[] = {{3, 2}, {30, 5}, {10, 25}};
    // Each row gives a name, the event call with its undo flag, and the bytes its packet must
    // hold, then optionally a flag and a preparation run before it. In the first row the eight
    // leading bytes are followed by the four corner floats as little-endian bit patterns, in call
    // order 2, 3, 9, 8.
    static const std::vector<SRow> r = {
        {"rectangle", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectRect(f, 1, {2, 3}, {9, 8}, matNew, u); },
         cat({{10, 16, 1, 0, 0, 0, 0, 0}, le32(std::bit_cast<uint32_t>(2.0f)), le32(std::bit_cast<uint32_t>(3.0f)),
              le32(std::bit_cast<uint32_t>(9.0f)), le32(std::bit_cast<uint32_t>(8.0f))})},
        {"rectangle subtracted", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectRect(f, 1, {8, 6}, {12, 9}, matSub, u); },
         {10, 16, 1, 0, 0, 0, 2, 0}, true, prepSel},
        {"ellipse", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectEllipse(f, 1, 1, {4, 4}, {20, 14}, matAdd, u); },
         {10, 19}, true, prepSel},
        {"polygon", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectPolygon(f, 1, tri, 3, matAnd, u); },
         {10, 18}, true, prepSel},
        {"select all", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectAll(f, 1, u); }, {10, 20, 1, 0, 0, 0}},
        {"delete", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectDelete(f, 1, u); }, {10, 1, 1, 0, 0, 0},
         false, prepSel},
        {"invert", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectInvert(f, 1, u); }, {10, 3, 1, 0, 0, 0},
         false, prepSel},
        {"grow", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectInflate(f, 1, -1, true, u); },
         cat({{10, 10, 1, 0, 0, 0}, le32(1), le32(0)}), false, prepSel},
        {"shrink, newer form", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectInflate2(f, 1, -1, false, u); },
         cat({{10, 10, 1, 0, 0, 0}, le32(0), le32(1)}), false, prepSel},
        {"move the selection", [](TPaper& p, TFlowImage*, bool u) { return p.eventMoveActiveMask({2, -1}, u); },
         cat({{10, 8, 1, 0, 0, 0}, le32(2), le32(uint32_t(-1))}), false, prepSel},
        {"insert a mask", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectInsert(f, 1, -1, u); },
         {10, 0, 1, 0, 1, 0}},
        {"duplicate a mask", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectDuplicate(f, 1, -1, u); },
         {10, 4, 1, 0, 0, 0}, false, prepSel},
        {"remove a mask", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectRemove(f, 1, 0, u); },
         {10, 2, 1, 0, 0, 0}, false,
         [](TPaper& p, TFlowImage* f, bool) { return prepSel(p, f, false) && p.eventSelectInsert(f, 1, -1, false); }},
        // (Undo of a reorder and a merge makes the moved / target mask
        // current: these start with it current.)
        {"reorder masks", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectMove(f, 1, 0, 1, u); },
         cat({{10, 7, 1, 0, 1, 0}, le32(0), le32(0)}), false,
         [](TPaper& p, TFlowImage* f, bool) { return prepSel(p, f, false) && p.eventSelectInsert(f, 1, -1, false); }},
        {"merge masks", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectBind(f, 1, 1, 0, matAdd, u); },
         cat({{10, 9, 1, 0, 0, 0}, le32(1), le32(1)}), false,
         [](TPaper& p, TFlowImage* f, bool) {
             // Leaves two masks: mask 0 holds the prepSel box, and the inserted mask, which
             // becomes current at index 1, holds paper pixels 20..29 x 10..19.
             return prepSel(p, f, false) && p.eventSelectInsert(f, 1, -1, false) && selectBox(p, f, 20, 10, 30, 20);
         }},
        {"rename a mask", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectName(f, 1, -1, u"髪", u); },
         {10, 15}, true},
        {"cut a mask to the paper", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectCutOutside(f, 1, -1, u); },
         {10, 6, 1, 0, 0, 0}, false,
         [](TPaper& p, TFlowImage* f, bool) { return p.eventSelectAll(f, 1, false) && p.eventMoveActiveMask({-6, 0}, false); }},
        {"mask from the layer's transparency",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectFromLayer(f, 1, -1, mlcMask, matNew, u); },
         cat({{10, 22, 1, 0, 0, 0}, le32(1), le32(0)})},
        {"mask from the layer's values, added",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectFromLayer(f, 1, -1, mlcValue, matAdd, u); },
         cat({{10, 22, 1, 0, 0, 0}, le32(0), le32(1)}), false, prepSel},
        {"selection into the layer's transparency",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectCopyLayerMask(f, 1, -1, u); }, {10, 21, 1, 0, 0, 0},
         false, prepSel},
        {"fill the layer's transparency", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerMaskFill(f, 1, 0x40, u); },
         {4, 24, 1, 0, 0x40, 0}},
        {"invert the layer's transparency", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerMaskNega(f, 1, u); },
         {4, 25, 1, 0, 0, 0}},
    };
    // Rows that need two masks insert one unrecorded in their preparation. The cut row first
    // selects everything and then moves the mask 6 to the left, so part of it lies beyond the
    // paper's left edge.
    return r;
}

TEST_F(PaperEventsTest, EachSelectionMethodRecordsItsPacketAndUndoesExactly)
{
    // Every row runs through the fixture's checker in table order.
    for (const SRow& row : rows()) checkEventRow(row, true);
}

TEST(MaskShortCuts, KeysGiveTheCombinationOfEachScheme)
{
    // now is the combination under the current short cuts, old the one under the older scheme, for
    // the same three keys.
    struct {
        bool shift, ctrl, alt;
        eMaskAddType now, old;
    } const table[] = {
        {false, false, false, matNew, matNew}, {true, false, false, matAdd, matAdd},
        {false, false, true, matSub, matNew},  {true, false, true, matAnd, matAdd},
        {false, true, false, matNew, matSub},  {true, true, false, matAdd, matAnd},
    };
    // Six key combinations are listed. Shift alone adds under both schemes, alt alone subtracts
    // now but replaces under the old scheme, and ctrl alone subtracts only under the old one.
    for (const auto& c : table) {
        // Names the failing combination, because the loop would otherwise report every row alike.
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " ctrl " << c.ctrl << " alt " << c.alt);
        // The first argument says whether a selection exists; the last argument picks the old
        // scheme.
        EXPECT_EQ(TPaper::maskAddTypeFromKeys(true, c.shift, c.ctrl, c.alt, false), c.now);
        EXPECT_EQ(TPaper::maskAddTypeFromKeys(true, c.shift, c.ctrl, c.alt, true), c.old);
        // Without a selection every key replaces.
        EXPECT_EQ(TPaper::maskAddTypeFromKeys(false, c.shift, c.ctrl, c.alt, false), matNew);
    }
}

TEST_F(PaperEventsTest, AltSubtractsWithTheNewShortCutsAndReplacesWithTheOld)
{
    // The test runs once per scheme, each time on a fresh document from useDoc so the first pass
    // leaves nothing behind.
    for (const bool old : {false, true}) {
        useDoc();
        // Alt only, with no selection: both schemes must give matNew here.
        EXPECT_EQ(paper->getMaskAddType(false, false, true, old), matNew);  // nothing selected yet
        ASSERT_TRUE(selectBox(*paper, flow.get(), 0, 0, 20, 20));
        // Asked after the first box exists, so alt gives matSub under the new scheme and matNew
        // under the old.
        const eMaskAddType mat = paper->getMaskAddType(false, false, true, old);
        // The second box runs from (10, 10) to (30, 30) and overlaps the first box, which runs
        // from (0, 0) to (19, 19), in 10..19 x 10..19.
        ASSERT_TRUE(paper->eventSelectRect(flow.get(), 1, {10, 10}, {30, 30}, mat, true));
        // New scheme (subtract): (5, 5), in the first box only, stays 255; (12, 12), in both
        // boxes, drops to 0; (25, 25) was never selected, so it stays 0. Old scheme (replace):
        // only the second box is left, so the three values are 0, 255 and 255.
        EXPECT_EQ(cover(*paper, 5, 5), old ? 0 : 255) << "old " << old;
        EXPECT_EQ(cover(*paper, 12, 12), old ? 255 : 0);
        EXPECT_EQ(cover(*paper, 25, 25), old ? 255 : 0);
        // The recorded selection also leaves the mask enabled and shown.
        EXPECT_TRUE(paper->bEnbMask && paper->bVisMask);
    }
}

TEST_F(PaperEventsTest, GrowingAndShrinkingAtTheImageEdges)
{
    useDoc();
    // Touching the left and top edges of the paper-sized mask image.
    ASSERT_TRUE(selectBox(*paper, flow.get(), 0, 0, 10, 8));
    // The mask image's size and view position are taken before growing, as the baseline the newer
    // form is measured against.
    const CMaskData* md = paper->maskMngr->getActiveMask();
    const sSize s0 = md->maskTC->imageSize;
    const TPoint v0 = md->viewPos;
    // Newer form, growing by one. The mask image gains one column and one row, and viewPos rises
    // by one on each axis, so the selection can spread past the left and top paper edges it was
    // touching.
    ASSERT_TRUE(paper->eventSelectInflate2(flow.get(), 1, -1, true, true));
    md = paper->maskMngr->getActiveMask();
    EXPECT_EQ(md->maskTC->imageSize.x, s0.x + 1);
    EXPECT_EQ(md->maskTC->imageSize.y, s0.y + 1);
    EXPECT_EQ(md->viewPos.x, v0.x + 1);
    EXPECT_EQ(md->viewPos.y, v0.y + 1);
    // Grown by one on every side, now reaching past the paper's corner.
    EXPECT_EQ(cover(*paper, -1, -1), 255);
    // The box 0..9 x 0..7 grown by one covers -1..10 x -1..8. (10, 8) is its new far corner; (11,
    // 8) and (10, 9) lie just beyond it.
    EXPECT_EQ(cover(*paper, 10, 8), 255);
    EXPECT_EQ(cover(*paper, 11, 8), 0);
    EXPECT_EQ(cover(*paper, 10, 9), 0);

    // The older form keeps the image size: the edge stays where it was.
    useDoc();
    // Same box on a fresh document, grown with the older form.
    ASSERT_TRUE(selectBox(*paper, flow.get(), 0, 0, 10, 8));
    // Because the image keeps its size, paper pixel (-1, 0) is outside the mask image and reads
    // -1, while the far side still grows to (10, 8).
    ASSERT_TRUE(paper->eventSelectInflate(flow.get(), 1, -1, true, true));
    md = paper->maskMngr->getActiveMask();
    EXPECT_EQ(md->maskTC->imageSize.x, s0.x);
    EXPECT_EQ(cover(*paper, -1, 0), -1);
    EXPECT_EQ(cover(*paper, 10, 8), 255);

    // Nothing selected: both refuse without a packet.
    useDoc();
    // curLength is the recorder's written length, so it staying the same means no packet was
    // written.
    const uint32_t len = paper->eventMngr->curLength;
    // A fresh document has no selection, so both forms must answer false.
    EXPECT_FALSE(paper->eventSelectInflate(flow.get(), 1, -1, true, true));
    EXPECT_FALSE(paper->eventSelectInflate2(flow.get(), 1, -1, false, true));
    EXPECT_EQ(paper->eventMngr->curLength, len);
}

TEST_F(PaperEventsTest, BadSelectionArgumentsChangeNothing)
{
    // Two points, one too few for a polygon. The array is static so the lambda's pointer outlives
    // the list.
    static const sFPos two[] = {{0, 0}, {5, 5}};
    // Each call gets one bad value: a layer index, a combination mode, a source kind, a mask
    // index, a point count, a non-finite or huge ellipse corner, or a fill of 256, one more than a
    // byte holds. The cases named 'nothing selected' rely on a fresh document, and the rectangle
    // at 50..60 lies beyond the 40 x 30 paper.
    const std::vector<std::pair<const char*, std::function<bool(TPaper&, TFlowImage*)>>> calls = {
        {"rectangle, bad layer", [](TPaper& p, TFlowImage* f) { return p.eventSelectRect(f, 7, {0, 0}, {5, 5}, matNew, true); }},
        {"rectangle, bad mode", [](TPaper& p, TFlowImage* f) { return p.eventSelectRect(f, 1, {0, 0}, {5, 5}, 4, true); }},
        {"rectangle, nothing filled", [](TPaper& p, TFlowImage* f) { return p.eventSelectRect(f, 1, {50, 50}, {60, 60}, matNew, true); }},
        {"polygon of two points", [](TPaper& p, TFlowImage* f) { return p.eventSelectPolygon(f, 1, two, 2, matNew, true); }},
        {"ellipse, not finite", [](TPaper& p, TFlowImage* f) { return p.eventSelectEllipse(f, 1, 0, {3, 3}, {3, std::nanf("")}, matNew, true); }},
        {"ellipse, beyond single precision", [](TPaper& p, TFlowImage* f) { return p.eventSelectEllipse(f, 1, 1, {-1e9f, -1e9f}, {1e9f, 1e9f}, matNew, true); }},
        {"all, bad layer", [](TPaper& p, TFlowImage* f) { return p.eventSelectAll(f, -1, true); }},
        {"delete, nothing selected", [](TPaper& p, TFlowImage* f) { return p.eventSelectDelete(f, 1, true); }},
        {"invert, nothing selected", [](TPaper& p, TFlowImage* f) { return p.eventSelectInvert(f, 1, true); }},
        {"move, nothing selected", [](TPaper& p, TFlowImage*) { return p.eventMoveActiveMask({1, 1}, true); }},
        {"activate a missing mask", [](TPaper& p, TFlowImage* f) { return p.eventSelectActivate(f, 1, 3, true); }},
        {"insert at a missing mask", [](TPaper& p, TFlowImage* f) { return p.eventSelectInsert(f, 1, 5, true); }},
        {"remove the only mask", [](TPaper& p, TFlowImage* f) { return p.eventSelectRemove(f, 1, -1, true); }},
        {"reorder onto itself", [](TPaper& p, TFlowImage* f) { return p.eventSelectMove(f, 1, 0, 0, true); }},
        {"reorder a missing mask", [](TPaper& p, TFlowImage* f) { return p.eventSelectMove(f, 1, 0, 65535, true); }},
        {"merge with a bad mode", [](TPaper& p, TFlowImage* f) { return p.eventSelectBind(f, 1, 0, 0, 9, true); }},
        {"rename a missing mask", [](TPaper& p, TFlowImage* f) { return p.eventSelectName(f, 1, 4, u"x", true); }},
        {"from a layer, bad kind", [](TPaper& p, TFlowImage* f) { return p.eventSelectFromLayer(f, 1, -1, 2, matNew, true); }},
        {"from a layer, bad layer", [](TPaper& p, TFlowImage* f) { return p.eventSelectFromLayer(f, 3, -1, mlcMask, matNew, true); }},
        {"into transparency, nothing selected", [](TPaper& p, TFlowImage* f) { return p.eventSelectCopyLayerMask(f, 1, -1, true); }},
        {"fill transparency beyond 255", [](TPaper& p, TFlowImage* f) { return p.eventLayerMaskFill(f, 1, 256, true); }},
        {"invert transparency, bad layer", [](TPaper& p, TFlowImage* f) { return p.eventLayerMaskNega(f, 9, true); }},
    };
    // All the calls share one document. Each must leave it as it found it, or a later case would
    // start from a different state.
    useDoc();
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // Includes ids and mask pixels, so a mask changed or renumbered by a call that still
        // answered false would show.
        const auto s = snapshot(*paper);
        const uint32_t len = paper->eventMngr->curLength;
        EXPECT_FALSE(call(*paper, flow.get()));
        EXPECT_TRUE(snapshot(*paper) == s);
        // Together with the snapshot, this shows that a refused call neither writes a packet nor
        // changes the document.
        EXPECT_EQ(paper->eventMngr->curLength, len);
        // The fixture's count of records must stay at zero after every refused call.
        EXPECT_EQ(records(), 0);
    }
}

TEST_F(PaperEventsTest, ShapesAreInTheLayersPixels)
{
    useDoc();
    // Layer 1 reaches 3 left of and 2 above the paper.
    paper->getLayerData(1)->viewPos = TPoint{3, 2};
    // The corners are in layer 1's pixels, not the paper's.
    ASSERT_TRUE(paper->eventSelectRect(flow.get(), 1, {4, 4}, {8, 6}, matNew, true));
    // Layer (4, 4) is paper (1, 2), the selection's near corner.
    EXPECT_EQ(cover(*paper, 1, 2), 255);
    // Layer pixels 4..8 x 4..6: the far edges one beyond the larger corner.
    EXPECT_EQ(cover(*paper, 5, 4), 255);
    // (6, 3), (0, 2) and (1, 5) are one past the right edge, one before the left edge and one
    // below the bottom edge. LE 0 accepts 0, or -1 where the pixel lies outside the mask image.
    EXPECT_LE(cover(*paper, 6, 3), 0);
    EXPECT_LE(cover(*paper, 0, 2), 0);
    EXPECT_LE(cover(*paper, 1, 5), 0);
}

TEST_F(PaperEventsTest, MaskListEdgeCases)
{
    useDoc();
    // Insert with -1 lands after the current mask and becomes current.
    ASSERT_TRUE(paper->eventSelectInsert(flow.get(), 1, -1, true));
    ASSERT_TRUE(paper->eventSelectActivate(flow.get(), 1, 0, true));
    // With mask 0 current, the insert lands at index 1, so the result is three masks with the new
    // one current at 1.
    ASSERT_TRUE(paper->eventSelectInsert(flow.get(), 1, -1, true));
    EXPECT_EQ(paper->maskMngr->getMaskCount(), 3);
    EXPECT_EQ(paper->maskMngr->curIndex, 1);

}

// Selected pixels of the current mask on the paper.
int32_t selectedCount(const TPaper& p)
{
    // Counts only pixels inside the kW x kH paper, so coverage the mask holds beyond the paper is
    // ignored; -1 is never counted.
    int32_t n = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) n += cover(p, x, y) > 0;
    return n;
}

TEST_F(PaperEventsTest, ShrinkingAtTheImageEdges)
{
    // The older form keeps the image size and the edge repeats, so the
    // touching sides stay; the newer form puts a margin on the touching
    // sides and shrinks from them too, as the dialog's shrink does.
    for (const bool edges : {false, true}) {
        useDoc();
        // The box touches the left and top edges at 0 and ends at (9, 7).
        ASSERT_TRUE(selectBox(*paper, flow.get(), 0, 0, 10, 8));
        // A shrink by one, with the newer or the older form.
        ASSERT_TRUE(edges ? paper->eventSelectInflate2(flow.get(), 1, -1, false, true)
                          : paper->eventSelectInflate(flow.get(), 1, -1, false, true));
        // (0, 0) lies on the touching corner: it stays selected with the older form and is cleared
        // with the newer.
        EXPECT_EQ(cover(*paper, 0, 0) > 0, !edges) << edges;
        // (1, 1) is inside under both forms. The far sides move in from 9 and 7 to 8 and 6 with
        // either form, so (9, 6) and (8, 7) are cleared.
        EXPECT_EQ(cover(*paper, 1, 1), 255) << edges;
        EXPECT_EQ(cover(*paper, 8, 6), 255) << edges;
        EXPECT_EQ(cover(*paper, 9, 6), 0) << edges;
        EXPECT_EQ(cover(*paper, 8, 7), 0) << edges;
    }
    // Everything selected: the one-pixel shrink and the dialog's shrink of 1
    // both leave the inner (40 - 2) x (30 - 2).
    for (const bool dialog : {false, true}) {
        useDoc();
        // Recorded select all on a fresh document; the next line checks it covers the whole paper.
        ASSERT_TRUE(paper->eventSelectAll(flow.get(), 1, true));
        ASSERT_EQ(selectedCount(*paper), kW * kH);
        // The dialog's contract of 1, called directly with layer 1 and the current mask, against
        // the event's one-pixel shrink.
        ASSERT_TRUE(dialog ? DlgSelExt::selectContract(*paper, 1, -1, 1, 0, true)
                           : paper->eventSelectInflate2(flow.get(), 1, -1, false, true));
        // Each side loses one pixel: (40 - 2) x (30 - 2) = 38 x 28 = 1064 pixels stay selected.
        EXPECT_EQ(selectedCount(*paper), (kW - 2) * (kH - 2)) << dialog;
    }
}

TEST_F(PaperEventsTest, MaskFromALayerCombinedAndSelectionState)
{
    useDoc();
    // A mask from the layer combined with a selection in mask m: m stays,
    // exactly one mask more, at m + 1, holding the combination.
    useDoc();
    // Mask 0 holds paper pixels 0..5 x 0..5, unrecorded.
    ASSERT_TRUE(selectBox(*paper, flow.get(), 0, 0, 6, 6));
    // Clearing the layer unrecorded leaves alpha only where the next line sets it.
    ASSERT_TRUE(paper->EventLayerClear(flow.get(), 1, false));
    // Layer 1 becomes opaque in 20..24 x 20..24 only.
    paper->getLayerData(1)->imageTC->setAlpha(sBox{.x = 20, .y = 20, .w = 5, .h = 5}, 255);
    // Taken before the recorded event, to compare against after its undo.
    const auto m0 = snapshot(*paper);
    // Mask 0 added to the layer's opaque square.
    ASSERT_TRUE(paper->eventSelectFromLayer(flow.get(), 1, 0, mlcMask, matAdd, true));
    EXPECT_EQ(paper->maskMngr->getMaskCount(), 2);
    EXPECT_EQ(paper->maskMngr->curIndex, 1);
    // Mask 0 keeps only its box, so (22, 22) stays 0 there. The new mask 1 holds the union: (2, 2)
    // from the box and (22, 22) from the square, while (12, 12), in neither, is 0.
    EXPECT_EQ(cover(*paper, 2, 2, 0), 255);
    EXPECT_EQ(cover(*paper, 22, 22, 0), 0);
    EXPECT_EQ(cover(*paper, 2, 2, 1), 255);
    EXPECT_EQ(cover(*paper, 22, 22, 1), 255);
    EXPECT_EQ(cover(*paper, 12, 12, 1), 0);
    sRect r{};
    // One undo removes the new mask and restores the current index, giving back the exact
    // snapshot.
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
    EXPECT_TRUE(snapshot(*paper) == m0);

    // The selection state: before and after recorded, undone.
    useDoc();
    // Unrecorded, so the recorded events below are the last ones.
    ASSERT_TRUE(prepSel(*paper, flow.get(), false));
    // The call answers false, yet it turns visibility off and writes a packet.
    EXPECT_FALSE(paper->eventMaskVisible(false, true));
    EXPECT_FALSE(paper->bVisMask);
    // The last 14 bytes are the packet: six leading bytes and two 32-bit values. le32(1 + 65536)
    // is the bytes 01 00 01 00, and le32(65536) is 00 00 01 00.
    EXPECT_EQ(tail(14), cat({{10, 13, 1, 0, 0, 0}, le32(1 + 65536), le32(65536)}));
    // Records a second step, turning the mask off.
    EXPECT_FALSE(paper->eventMaskEnable(false, true));
    // Undo runs in reverse: the first undo gives back only the enable state, and visibility stays
    // off until the second.
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
    EXPECT_TRUE(paper->bEnbMask);
    EXPECT_FALSE(paper->bVisMask);
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
    EXPECT_TRUE(paper->bVisMask && paper->bEnbMask);
}

}  // namespace
