// Layer groups, clipping groups, split and cut: the packet each event
// records, do -> undo -> redo exactly with the recorder following, the
// player's call building the same document, a packet that cannot be written
// changing nothing; group heads taking their members along (move, delete,
// visibility), the clipping edge cases, dissolving every group without
// changing the picture, and bad arguments refused.
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "document/paper_paste_events.h"
#include "platform/clipboard.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/std_paint.h"
#include "recording/chunk_file.h"
#include "tests/document/paper_events_fixture.h"

namespace {

using eventtest::kH;
using eventtest::kW;
using eventtest::PaperEventsTest;
using eventtest::SRow;
using paperhistory::snapshot;

// Layer 1 heads a group with layer 2 as its member.
bool prepGroup(TPaper& p, TFlowImage* f, bool) { return p.eventLayerGroup(f, 2, true, false); }

// The undo step of a change to layer 2 makes layer 2 active: so does the user.
bool activate2(TPaper& p, TFlowImage* f, bool) { return p.EventLayerActive(f, 2) || p.ActiveLayer() == 2; }

bool prepClip(TPaper& p, TFlowImage*, bool) { return p.eventLayerClipping(2, false); }

// A selection of paper pixels [5, 17) x [4, 12) in the current mask.
bool prepSel(TPaper& p, TFlowImage* f, bool)
{
    return p.eventSelectRect(f, 1, sFPos{5, 4}, sFPos{17, 12}, matNew, false) && p.bEnbMask;
}

bool prepGroupSel(TPaper& p, TFlowImage* f, bool u) { return prepGroup(p, f, u) && prepSel(p, f, u); }

// The pixel the document gave layer i at image point (x, y).
uint32_t painted(int32_t i, int32_t x, int32_t y)
{
    return (uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u) ^ (0x1000u * uint32_t(i + 1))) * 2246822519u;
}

// The composed picture.
std::vector<uint32_t> view(TPaper& p)
{
    p.UpdateVRAM(false, false);
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) v.push_back(p.m_vram->getColor(x, y));
    return v;
}

// Layer i's pixel at paper point (x, y).
uint32_t at(const TPaper& p, int32_t i, int32_t x, int32_t y)
{
    const CLayerData* ld = p.getLayerData(i);
    return ld->imageTC->getColor(x + ld->viewPos.x, y + ld->viewPos.y);
}

class GroupEventsTest : public PaperEventsTest {
protected:
    void SetUp() override
    {
        PaperEventsTest::SetUp();
        clip = std::make_shared<platform::MemoryClipboard>();
        saved = platform::install(std::shared_ptr<platform::IClipboard>(clip));
    }
    void TearDown() override
    {
        platform::install(saved);
        PaperEventsTest::TearDown();
    }
    std::shared_ptr<platform::MemoryClipboard> clip;
    std::shared_ptr<platform::IClipboard> saved;
};

const std::vector<SRow>& rows()
{
    static const std::vector<SRow> r = {
        // Group 5 code 0: index, count, 0, element size 1, two tables, 0,
        // table bytes 2 x 3, 0; the levels before and after.
        {"into a group", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerGroup(f, 2, true, u); },
         {5, 0, 2, 0, 3, 0, 0, 0, 1, 2, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false,
         activate2},
        {"out of a group", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerGroup(f, 2, false, u); },
         {5, 1, 2, 0, 3, 0, 0, 0, 1, 2, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
         false, [](TPaper& p, TFlowImage* f, bool u) { return prepGroup(p, f, u) && activate2(p, f, u); }},
        // Code 16: index, layer count, shown + count x 65536, 0.
        {"group hidden", [](TPaper& p, TFlowImage*, bool u) { return p.eventLayerGroupVisible(1, 2, false, u); },
         {5, 16, 1, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0}, false, prepGroup},
        {"group hidden from its head", [](TPaper& p, TFlowImage*, bool u) { return p.doLayerVisible(1, false, u); },
         {5, 16, 1, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0}, false, prepGroup},
        // Code 11: source, destination, count + level x 65536, 0.
        {"group to the bottom", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerGroupInsert(f, 1, 2, 0, u); },
         {5, 11, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}, false, prepGroup},
        // Code 8: index, members, layer count, 0.
        {"group head deleted", [](TPaper& p, TFlowImage* f, bool u) { return p.doLayerDelete(f, 1, u); },
         {5, 8, 1, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0}, false, prepGroup},
        // Code 12: index, count, level + layer count x 65536, 0.
        {"group merged", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerGroupBind(f, 1, 2, u); },
         {5, 12, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0}, false, prepGroup},
        // Code 13: as code 12.
        {"group's layers deleted", [](TPaper& p, TFlowImage* f, bool u) { return p.eventGroupDelLayers(f, 1, 2, u); },
         {5, 13, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0}, false, prepGroup},
        // Code 9: index, mask 65535, offset x and y, count, layer count.
        {"group moved", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerGroupMove(f, 1, 2, TPoint{3, -2}, u); },
         {5, 9, 1, 0, 255, 255, 3, 0, 0, 0, 254, 255, 255, 255, 2, 0, 0, 0, 3, 0, 0, 0}, false, prepGroup},
        {"group moved from its head", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerMove(f, 1, 3, -2, u); },
         {5, 9, 1, 0, 255, 255, 3, 0, 0, 0, 254, 255, 255, 255, 2, 0, 0, 0, 3, 0, 0, 0}, false, prepGroup},
        // Code 10: the mask index, and the mask count in the high word of the last.
        {"group moved with the selection",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerSelectMove(f, 1, -1, TPoint{3, -2}, u); },
         {5, 10, 1, 0, 0, 0, 3, 0, 0, 0, 254, 255, 255, 255, 2, 0, 0, 0, 3, 0, 1, 0}, false, prepGroupSel},
        // Group 4 codes 52 / 53 carry the layer's record.
        {"clipping on", [](TPaper& p, TFlowImage*, bool u) { return p.eventLayerClipping(2, u); }, {4, 52}, true},
        {"clipping off", [](TPaper& p, TFlowImage*, bool u) { return p.eventLayerClipping(2, u); }, {4, 53}, true,
         prepClip},
        // Codes 54, 55: index, members, layer count, 0.
        {"clipping released", [](TPaper& p, TFlowImage*, bool u) { return p.eventReleaseClippingGroup(2, u); },
         {4, 54, 1, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0}, false, prepClip},
        {"clipping merged", [](TPaper& p, TFlowImage*, bool u) { return p.eventBindClippingGroup(2, u); },
         {4, 55, 2, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0}, false, prepClip},
        // Group 10 code 24: layer, mask, ver + copy x 65536, 0; code 11: layer, mask.
        {"split by the selection",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectSplitLayer(f, 1, -1, 1, false, u); },
         {10, 24, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, false, prepSel},
        {"selected part duplicated",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectSplitLayer(f, 1, -1, 1, true, u); },
         {10, 24, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0}, false, prepSel},
        {"split, older form",
         [](TPaper& p, TFlowImage* f, bool u) { return p.eventSelectSplitLayer(f, 1, -1, 0, false, u); },
         {10, 11, 1, 0, 0, 0}, false, prepSel},
        // Group 4 code 9: layer, mask.
        {"cut", [](TPaper& p, TFlowImage* f, bool u) { return p.eventEditCutLayer(f, 1, -1, u); }, {4, 9, 1, 0, 0, 0},
         false, prepSel},
    };
    return r;
}

TEST_F(GroupEventsTest, EachEventRecordsUndoesRedoesAndReplays)
{
    for (const SRow& row : rows()) {
        checkEventRow(row, true);
        if (HasFailure()) break;
    }
}

TEST_F(GroupEventsTest, GroupHeadsTakeTheirMembersAlong)
{
    useDoc();
    ASSERT_TRUE(prepGroup(*paper, flow.get(), false));
    ASSERT_TRUE(paper->eventLayerGroup(flow.get(), 0, true, false) == false);  // the bottom cannot go in
    EXPECT_EQ(paper->getLayerGroupCount(1), 2);
    EXPECT_TRUE(paper->hasLayerGroup());

    // Deleting the head keeps its member, one level out.
    const int32_t memberId = paper->getLayerData(2)->uniqueID;
    ASSERT_TRUE(paper->doLayerDelete(flow.get(), 1, true));
    ASSERT_EQ(paper->getLayerCount(), 2);
    EXPECT_EQ(paper->getLayerData(1)->uniqueID, memberId);
    EXPECT_EQ(paper->getLayerData(1)->groupLevel, 0);
    EXPECT_FALSE(paper->hasLayerGroup());

    // A move by the head moves both layers by the same offset.
    useDoc();
    ASSERT_TRUE(prepGroup(*paper, flow.get(), false));
    ASSERT_TRUE(paper->eventLayerMove(flow.get(), 1, 4, 5, true));
    for (int32_t i : {1, 2}) EXPECT_EQ(at(*paper, i, 10, 10), painted(i, 6, 5)) << i;
    EXPECT_EQ(at(*paper, 0, 10, 10), painted(0, 10, 10));
    EXPECT_EQ(records(), 1);

    // Showing by the head shows the whole group; a count beyond the stack
    // changes only the layers there are.
    ASSERT_TRUE(paper->doLayerVisible(1, false, true));
    EXPECT_FALSE(paper->getLayerData(1)->visible);
    EXPECT_FALSE(paper->getLayerData(2)->visible);
    ASSERT_TRUE(paper->eventLayerGroupVisible(1, 50, true, true));
    EXPECT_TRUE(paper->getLayerData(2)->visible);
    EXPECT_TRUE(paper->getLayerData(0)->visible);

    // Deleting the group's layers at index 1 makes layer 0 active.
    paper->EventLayerActive(flow.get(), 1);
    EXPECT_TRUE(paper->canGroupDelLayers(1));
    ASSERT_TRUE(paper->eventGroupDelLayers(flow.get(), 1, 2, true));
    EXPECT_EQ(paper->getLayerCount(), 1);
    EXPECT_EQ(paper->ActiveLayer(), 0);
}

TEST_F(GroupEventsTest, MergingAGroupKeepsItsPicture)
{
    useDoc();
    paper->getLayerData(2)->visible = true;
    paper->getLayerData(2)->mode = LM_STD;
    paper->getLayerData(1)->trans = 180;
    ASSERT_TRUE(prepGroup(*paper, flow.get(), false));
    const std::vector<uint32_t> before = view(*paper);
    ASSERT_TRUE(paper->eventLayerGroupBind(flow.get(), 1, 2, true));
    ASSERT_EQ(paper->getLayerCount(), 2);
    EXPECT_EQ(paper->getLayerData(1)->mode, LM_STD);
    EXPECT_EQ(paper->ActiveLayer(), 1);
    const std::vector<uint32_t> merged = view(*paper);
    int32_t off = 0;
    for (size_t i = 0; i < merged.size(); ++i)
        for (int k = 0; k < 24; k += 8)
            if (std::abs(int32_t((before[i] >> k) & 255) - int32_t((merged[i] >> k) & 255)) > 2) ++off;
    EXPECT_EQ(off, 0);
}

// Merging the visible layers reads the groups' opacities from the document:
// whatever the last view composition left in the group table, the result
// is the same.
TEST_F(GroupEventsTest, MergingTheVisibleLayersIgnoresTheLastViewsGroupTable)
{
    std::vector<uint32_t> first;
    for (const uint8_t left : {uint8_t(0), uint8_t(255), uint8_t(90)}) {
        SCOPED_TRACE(int(left));
        useDoc();
        CLayerData* top = paper->getLayerData(2);
        top->visible = true;
        top->mode = LM_STD;
        // A member two levels down with no level-1 head before it: its
        // level-1 entry is whatever the table holds.
        top->setGroupLevel(2);
        paper->layerMngr->makeGroupAry();
        paper->tblLyrGrpAttr.fill(SLyrGrpAttr{1, 1, left});
        ASSERT_TRUE(paper->eventBindLayerAll(flow.get(), true, 0x30003, true));
        ASSERT_EQ(paper->getLayerCount(), 1);
        std::vector<uint32_t> px;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) px.push_back(at(*paper, 0, x, y));
        if (first.empty())
            first = px;
        else
            EXPECT_EQ(px, first);
    }
}

TEST_F(GroupEventsTest, UngroupingKeepsTheOpacityTheGroupsGave)
{
    useDoc();
    paper->eventLayerAdd(flow.get(), 3, kW, kH, LM_STD, 90, true, false);
    undofake::paint(*paper->getLayerData(3)->imageTC, 0x4000);
    paper->getLayerData(2)->visible = true;
    paper->getLayerData(1)->trans = 128;
    ASSERT_TRUE(paper->eventLayerGroup(flow.get(), 2, true, false));
    ASSERT_TRUE(paper->eventLayerGroup(flow.get(), 3, true, false));
    ASSERT_TRUE(paper->eventLayerGroup(flow.get(), 3, true, false));  // level 2 under layer 2
    ASSERT_EQ(paper->getLayerData(3)->groupLevel, 2);
    const std::vector<uint32_t> before = view(*paper);

    ASSERT_TRUE(paper->ungroupAllLayers());
    for (int32_t i = 0; i < paper->getLayerCount(); ++i) EXPECT_EQ(paper->getLayerData(i)->groupLevel, 0) << i;
    EXPECT_EQ(paper->getLayerData(2)->trans, stdPaint::mul255(200, 128));
    EXPECT_EQ(paper->getLayerData(3)->trans, stdPaint::mul255(stdPaint::mul255(90, 200), 128));
    EXPECT_TRUE(view(*paper) == before);
    // Nothing left to dissolve.
    EXPECT_FALSE(paper->ungroupAllLayers());

    // The members of a hidden head stay out of the picture.
    useDoc();
    paper->getLayerData(2)->visible = true;
    paper->getLayerData(1)->visible = false;
    ASSERT_TRUE(prepGroup(*paper, flow.get(), false));
    const std::vector<uint32_t> hidden = view(*paper);
    ASSERT_TRUE(paper->ungroupAllLayers());
    EXPECT_EQ(paper->getLayerData(1)->trans, 255);  // its own opacity stays for when it is shown
    EXPECT_EQ(paper->getLayerData(2)->trans, 0);
    EXPECT_TRUE(view(*paper) == hidden);
}

TEST_F(GroupEventsTest, ClippingEdges)
{
    useDoc();
    // A clipped bottom layer without members: releasing clears its flag.
    ASSERT_TRUE(paper->eventLayerClipping(0, false));
    ASSERT_TRUE(paper->eventReleaseClippingGroup(0, true));
    EXPECT_FALSE(paper->getLayerData(0)->underLyrClip);
    sRect r{};
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), 0, r));
    EXPECT_TRUE(paper->getLayerData(0)->underLyrClip);

    // Nothing to release or merge: refused, nothing recorded.
    useDoc();
    const uint32_t len = paper->eventMngr->curLength;
    EXPECT_FALSE(paper->eventReleaseClippingGroup(1, true));
    EXPECT_FALSE(paper->eventBindClippingGroup(1, true));
    EXPECT_EQ(paper->eventMngr->curLength, len);

    // Release then undo and redo: the base unclipped, the members off again.
    ASSERT_TRUE(prepClip(*paper, flow.get(), false));
    ASSERT_TRUE(paper->eventReleaseClippingGroup(2, true));
    EXPECT_FALSE(paper->getLayerData(2)->underLyrClip);
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), 1, r));
    EXPECT_TRUE(paper->getLayerData(2)->underLyrClip);
    ASSERT_TRUE(paper->eventLayerRedo(flow.get(), 1, r));
    EXPECT_FALSE(paper->getLayerData(1)->underLyrClip);
    EXPECT_FALSE(paper->getLayerData(2)->underLyrClip);
}

TEST_F(GroupEventsTest, BadArgumentsAreRefusedWithoutAnEvent)
{
    const std::vector<std::pair<const char*, std::function<bool(TPaper&, TFlowImage*)>>> cases = {
        {"out of no group", [](TPaper& p, TFlowImage* f) { return p.eventLayerGroup(f, 1, false, true); }},
        {"group at a bad index", [](TPaper& p, TFlowImage* f) { return p.eventLayerGroup(f, 7, true, true); }},
        {"visibility unchanged", [](TPaper& p, TFlowImage*) { return p.eventLayerGroupVisible(1, 2, true, true); }},
        {"visibility of no layers", [](TPaper& p, TFlowImage*) { return p.eventLayerGroupVisible(1, 0, false, true); }},
        {"insert a wrong count", [](TPaper& p, TFlowImage* f) { return p.eventLayerGroupInsert(f, 1, 1, 0, true); }},
        {"insert into itself", [](TPaper& p, TFlowImage* f) { return p.eventLayerGroupInsert(f, 1, 2, 2, true); }},
        {"merge one layer", [](TPaper& p, TFlowImage* f) { return p.eventLayerGroupBind(f, 1, 1, true); }},
        {"merge past the top", [](TPaper& p, TFlowImage* f) { return p.eventLayerGroupBind(f, 1, 9, true); }},
        {"delete every layer", [](TPaper& p, TFlowImage* f) { return p.eventGroupDelLayers(f, 0, 3, true); }},
        {"delete past the top", [](TPaper& p, TFlowImage* f) { return p.eventGroupDelLayers(f, 2, 2, true); }},
        {"move past the top", [](TPaper& p, TFlowImage* f) { return p.eventLayerGroupMove(f, 2, 2, {1, 1}, true); }},
        {"move too far", [](TPaper& p, TFlowImage* f) { return p.eventLayerGroupMove(f, 1, 2, {40000, 0}, true); }},
        {"clip a bad index", [](TPaper& p, TFlowImage*) { return p.eventLayerClipping(-1, true); }},
        {"split without selection", [](TPaper& p, TFlowImage* f) { return p.eventSelectSplitLayer(f, 1, -1, 1, false, true); }},
        {"cut without selection", [](TPaper& p, TFlowImage* f) { return p.eventEditCutLayer(f, 1, -1, true); }},
        {"split a bad version",
         [](TPaper& p, TFlowImage* f) { return prepSel(p, f, false) && p.eventSelectSplitLayer(f, 1, -1, 2, false, true); }},
        {"split a hidden layer",
         [](TPaper& p, TFlowImage* f) { return prepSel(p, f, false) && p.eventSelectSplitLayer(f, 2, -1, 1, false, true); }},
        {"split, selection off",
         [](TPaper& p, TFlowImage* f) {
             if (!prepSel(p, f, false)) return true;
             p.bEnbMask = false;
             return p.eventSelectSplitLayer(f, 1, -1, 1, false, true);
         }},
        {"cut beside the layer",
         [](TPaper& p, TFlowImage* f) {
             if (!p.eventSelectRect(f, 1, sFPos{30, 20}, sFPos{38, 28}, matNew, false)) return true;
             p.getLayerData(1)->imageTC->Resize(10, 10);
             return p.eventEditCutLayer(f, 1, -1, true);
         }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        useDoc();
        ASSERT_TRUE(prepGroup(*paper, flow.get(), false));
        const uint32_t len = paper->eventMngr->curLength;
        EXPECT_FALSE(call(*paper, flow.get()));
        EXPECT_EQ(paper->eventMngr->curLength, len);
        EXPECT_EQ(records(), 0);
    }
}

TEST_F(GroupEventsTest, SplitAndCutTakeTheSelectedPart)
{
    useDoc();
    ASSERT_TRUE(prepSel(*paper, flow.get(), false));
    EXPECT_TRUE(paper->canSplitLayerWithMask());
    ASSERT_TRUE(paper->eventSelectSplitLayer(flow.get(), 1, -1, 1, false, true));
    ASSERT_EQ(paper->getLayerCount(), 4);
    EXPECT_EQ(paper->ActiveLayer(), 2);
    // Inside the selection the part has the pixel and the source none;
    // outside the other way round.
    EXPECT_EQ(at(*paper, 2, 6, 5), painted(1, 6, 5));
    EXPECT_EQ(at(*paper, 1, 6, 5) >> 24, 0u);
    EXPECT_EQ(at(*paper, 2, 20, 20) >> 24, 0u);
    EXPECT_EQ(at(*paper, 1, 20, 20), painted(1, 20, 20));

    // The cut puts the selected part on the clipboard with its layer record
    // and where the selection lay.
    useDoc();
    ASSERT_TRUE(prepSel(*paper, flow.get(), false));
    ASSERT_TRUE(paper->eventEditCutLayer(flow.get(), 1, -1, true));
    EXPECT_EQ(at(*paper, 1, 6, 5) >> 24, 0u);
    const auto box = clip->data(platform::registerClipboardFormat("zbClipBox"));
    ASSERT_TRUE(box);
    ASSERT_EQ(box->size(), 16u);
    // The selection (5, 4)-(17, 12) reaches one pixel beyond its larger corner.
    EXPECT_EQ(*box, (std::vector<uint8_t>{5, 0, 0, 0, 4, 0, 0, 0, 13, 0, 0, 0, 9, 0, 0, 0}));
    const auto attr = clip->data(platform::registerClipboardFormat("zbLayerAttr"));
    ASSERT_TRUE(attr);
    SOlyHeader hdr{};
    std::u16string title;
    ASSERT_TRUE(clipPaste::layerAttrFromBlock(attr->data(), attr->size(), hdr, title));
    EXPECT_EQ(hdr.mode, uint8_t(LM_STD));
    EXPECT_EQ(title, zbFile::utf8ToUtf16(paper->getLayerData(1)->title));
    // The bitmap: a 40-byte info header of 32 bits, then the rows bottom up.
    const auto dib = clip->data(platform::CF_DIB);
    ASSERT_TRUE(dib);
    ASSERT_EQ(dib->size(), 40u + kW * kH * 4);
    EXPECT_EQ((*dib)[0], 40);
    EXPECT_EQ((*dib)[14], 32);
    auto pixel = [&](int32_t x, int32_t y) {
        uint32_t v = 0;
        std::memcpy(&v, dib->data() + 40 + (size_t(kH - 1 - y) * kW + size_t(x)) * 4, 4);
        return v;
    };
    EXPECT_EQ(pixel(6, 5), painted(1, 6, 5));
    EXPECT_EQ(pixel(20, 20) >> 24, 0u);

    // A replay never touches the clipboard.
    useDoc();
    clip->clear(nullptr);
    ASSERT_TRUE(prepSel(*paper, flow.get(), false));
    ASSERT_TRUE(paper->eventEditCutLayer(flow.get(), 1, -1, false));
    EXPECT_FALSE(clip->hasFormat(platform::CF_DIB));
}

}  // namespace

namespace {

// Short random histories of the group commands alone, from a document with
// a group (layers 1 and 2) and a clipping group (layer 3 clipped to 2 is
// made below), started on the group's head or on the clipping base, so that
// the merges and releases come up as often as the rest.
TEST_F(GroupEventsTest, RandomGroupHistoriesUndoToEveryEarlierDocument)
{
    paperhistory::RandomHistory h;
    paperhistory::addGroupCommands(h, [](TPaper& p, std::mt19937&) {
        CMaskData* md = p.maskMngr->getActiveMask();
        if (!md->hasMask()) {
            md->createMask(p.m_paperSize.x, p.m_paperSize.y);
            md->maskTC->fillArea(sBox{.x = 6, .y = 4, .w = 14, .h = 10}, 255);
        }
        p.bEnbMask = true;
    });
    for (uint32_t seed = 1; seed <= 16 && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        useDoc();
        paper->eventLayerAdd(flow.get(), 3, kW, kH, LM_STD, 160, true, false);
        undofake::paint(*paper->getLayerData(3)->imageTC, 0x4000);
        ASSERT_TRUE(prepGroup(*paper, flow.get(), false));
        ASSERT_TRUE(paper->eventLayerClipping(3, false));
        paper->EventLayerActive(flow.get(), seed % 2 ? 1 : 2);
        paper->disposeUndoAll();
        h.run(*paper, flow.get(), seed, 30);
    }
    EXPECT_GT(h.commandsRun, 60);
}

}  // namespace
