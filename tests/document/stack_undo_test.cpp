/*
 * Exercises the layer-stack undo records kept by CUndoMngrEx. Each fixture test builds 32 x 32
 * layers in a CLayerMngr, changes the stack, the fake paper or its masks, and pushes a record of
 * that command with packed UDATA arguments. It then steps undo and redo and checks titles, group
 * levels, the current index, the reported index and box, and which object owns which layer. Fake
 * message boxes stand in so warnings from failed steps can be counted. Two free tests cover
 * CLayerList ownership and placeOffset.
 */
#include "document/stack_undo.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/undo_cmd_table.h"
#include "document/undo_layer_list.h"
#include "document/undo_mngr_ex.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "tests/document/undo_fakes.h"

namespace {

using platform::FakeMessageBoxes;
using undofake::FakeMask;
using undofake::FakePaper;
using undofake::TrackedLayer;

using Names = std::vector<std::string>;

// Allocates a 32 x 32 standard layer of type T filled with one colour. The caller owns it until it
// is inserted into a stack or handed to a record. TrackedLayer counts its frees, so tests can see
// when a record releases a layer.
template <class T = CLayerData>
T* newLayer(const std::string& title, uint32_t fill = 0xFF808080u, int level = 0)
{
    auto* ld = new T(0, false);
    EXPECT_TRUE(ld->createLayer(32, 32, LM_STD));
    ld->imageTC->fillImageAll(fill);
    ld->title = title;
    ld->visible = true;
    ld->setGroupLevel(level);
    return ld;
}

// Row-major dump of every pixel, used to compare whole images before and after a step.
std::vector<uint32_t> pixels(const CBlockVMTC& img)
{
    std::vector<uint32_t> v;
    for (int y = 0; y < img.imageSize.y; ++y)
        for (int x = 0; x < img.imageSize.x; ++x) v.push_back(img.getColor(x, y));
    return v;
}

// Fixture shared by the undo tests. The paper holds the stack, and the undo manager is created
// over both.
class StackUndo : public ::testing::Test {
protected:
    std::shared_ptr<FakeMessageBoxes> boxes = std::make_shared<FakeMessageBoxes>();
    // Installs the fake message boxes for the fixture's lifetime, so warnings land in
    // boxes->shown.
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    FakePaper paper;
    // Freed through paper.stack rather than this field, so whichever stack a canvas test has
    // swapped in is the one deleted.
    CLayerMngr* stack = new CLayerMngr(24);
    std::unique_ptr<CUndoMngrEx> um;

    void SetUp() override
    {
        stack->wholeSize = sSize{32, 32};
        paper.stack = stack;
        // Created only after paper.stack is set, because the manager is given both the paper and
        // the stack.
        um = std::make_unique<CUndoMngrEx>(&paper, stack, 10, 10, 32);
    }
    void TearDown() override
    {
        // The manager goes first, since its records may hold layers, stacks or masks that the
        // paper's objects refer to.
        um.reset();
        delete paper.stack;
        delete paper.maskMngr;
    }
    // Reads the stack through the manager's owner, so tests that swap owners see the current
    // stack.
    CLayerMngr& lm() { return *um->ownerObj; }
    // Layers titled by the letters of s, bottom first, with the given group levels.
    void build(const std::string& s, const std::vector<int>& levels = {})
    {
        // Each layer gets its own fill, 0xFF000000 | i, so images can be told apart; every insert
        // must report a non-negative index.
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_GE(lm().insertLayer(int32_t(i), newLayer(std::string(1, s[i]), 0xFF000000u | uint32_t(i),
                                                            i < levels.size() ? levels[i] : 0)),
                      0);
    }
    std::string titles()
    {
        std::string s;
        for (int i = 0; i < lm().getLayerCount(); ++i) s += lm().getLayer(i)->title;
        return s;
    }
    std::vector<int> levels()
    {
        std::vector<int> v;
        for (int i = 0; i < lm().getLayerCount(); ++i) v.push_back(lm().getLayer(i)->groupLevel);
        return v;
    }
    // Unique id of the layer at index i, as records name layers by id.
    int32_t id(int i) { return lm().index2id(i); }
    bool push(CUndoObject* obj, udCmdName cn, UDATA n0, UDATA n1 = UDATA(), UDATA n2 = UDATA(), UDATA n3 = UDATA())
    {
        return um->pushUndo(obj, cn, n0, n1, n2, n3);
    }
    // One step through the manager; idx starts at -7 so a report shows.
    int32_t idx = -7;
    sBox box{{{0, 0, 0, 0}}};
    // Passes the layer that the top record names, found by id. idx is reset to -7 so a step that
    // reports no index is visible.
    bool undo()
    {
        idx = -7;
        return um->popUndo(idx, lm().getLayer(lm().findLayer(um->getTopUndoLayerID())), box);
    }
    bool redo()
    {
        idx = -7;
        return um->popRedo(idx, lm().getLayer(lm().findLayer(um->getTopRedoLayerID())), box);
    }
    // Total records in both lists; zero means the whole history was cleared.
    int32_t histories() const { return um->getUndoCnt() + um->getRedoCnt(); }
};

// ---- the layer list kept by records ----

TEST(LayerList, OwnsItsLayersAndKeepsEmptyPlaces)
{
    // The list keeps null places and frees the layers it still holds when destroyed. Here take(0)
    // removes the first entry, exchange(0, taken) puts it back and returns the null that had moved
    // to place 0, and exchange(5, ...) out of range returns its argument. Only the two tracked
    // layers are freed.
    const int before = TrackedLayer::freed;
    {
        CLayerList list;
        list.add(new TrackedLayer(0, false));
        list.add(nullptr);
        list.add(new TrackedLayer(1, false));
        EXPECT_EQ(list.getAt(1), nullptr);
        CLayerData* taken = list.take(0);
        EXPECT_EQ(list.getCount(), 2);
        CLayerData* back = list.exchange(0, taken);
        EXPECT_EQ(back, nullptr);
        EXPECT_EQ(list.exchange(5, back), back);
    }
    EXPECT_EQ(TrackedLayer::freed - before, 2);
}

TEST(PlaceOffset, OldCanvasInTheNewOne)
{
    // place/3 picks the horizontal alignment (start, centre, end) and place%3 the vertical one.
    // With 10 x 20 inside 15 x 27, the centre offsets are (15-10)/2 = 2 and (27-20)/2 = 3, and the
    // ends are 5 and 7. Places 9 and -1 give (0,0).
    const sSize old{10, 20}, now{15, 27};
    const struct {
        int place, x, y;
    } rows[] = {{0, 0, 0}, {1, 0, 3}, {2, 0, 7}, {3, 2, 0}, {4, 2, 3}, {5, 2, 7},
                {6, 5, 0}, {7, 5, 3}, {8, 5, 7}, {9, 0, 0}, {-1, 0, 0}};
    for (const auto& r : rows) {
        const TPoint p = stackUndo::placeOffset(r.place, old, now);
        EXPECT_EQ(p.x, r.x) << r.place;
        EXPECT_EQ(p.y, r.y) << r.place;
    }
    // Shrinking: halves round toward zero.
    const TPoint p = stackUndo::placeOffset(4, sSize{15, 27}, sSize{10, 20});
    EXPECT_EQ(p.x, -2);
    EXPECT_EQ(p.y, -3);
}

// ---- adding, deleting and moving layers ----

TEST_F(StackUndo, AddedLayerTravelsWithTheRecordAndIsFreedWithIt)
{
    // The record is pushed after the insert and stores index 1, the new layer's id, the old
    // current index 2 and that layer's id. Undo takes the layer out, restores curIndex 2 and
    // reports 2. The record, now marked bNowRedo, holds the layer and counts its memory. Redo puts
    // it back and reports 1.
    build("abc");
    lm().curIndex = 2;
    auto* t = newLayer<TrackedLayer>("t");
    ASSERT_EQ(lm().insertLayer(1, t), 1);
    ASSERT_TRUE(push(nullptr, udcnComplexAddLayer, 1, t->uniqueID, 2, id(2)));
    lm().curIndex = 1;

    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "abc");
    EXPECT_EQ(lm().curIndex, 2);
    EXPECT_EQ(idx, 2);
    EXPECT_TRUE(um->redoList.getAt(0)->bNowRedo);
    EXPECT_GT(um->getUsedMemSize(), 0);
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "atbc");
    EXPECT_EQ(idx, 1);

    // Undone again, then any push ends the redo history and the layer with it.
    ASSERT_TRUE(undo());
    const int before = TrackedLayer::freed;
    ASSERT_TRUE(push(nullptr, udcnMaskActivate, 0));
    EXPECT_EQ(TrackedLayer::freed - before, 1);
    EXPECT_EQ(titles(), "abc");
}

TEST_F(StackUndo, StackRecordsRunThroughTheLayerStack)
{
    // The layer the record names is out of the stack after the undo; the
    // stack still runs the redo, as the record needs no layer.
    build("ab");
    CLayerData* n = newLayer("n");
    lm().insertLayer(2, n);
    ASSERT_TRUE(push(nullptr, udcnComplexDupLayer, 2, n->uniqueID, 1, id(1)));
    int32_t at = -1;
    sRect r{};
    udUpdateType ut = 0;
    // The stack-level step reports a full, heavy update; after redo the returned rectangle spans
    // the whole 32-pixel width.
    ASSERT_TRUE(lm().doUndo(um.get(), at, r, ut));
    EXPECT_EQ(ut, udutAll | udutHeavy);
    EXPECT_EQ(titles(), "ab");
    ASSERT_TRUE(lm().doRedo(um.get(), at, r, ut));
    EXPECT_EQ(titles(), "abn");
    EXPECT_EQ(r.x1, 32);
    // A failed stack step clears the history and warns.
    lm().getLayer(2)->__setUniqueID(0x7FFFFFF0);
    // Exactly one record is waiting before the failed step.
    ASSERT_EQ(um->getUndoCnt(), 1);
    EXPECT_FALSE(lm().doUndo(um.get(), at, r, ut));
    EXPECT_EQ(histories(), 0);
    EXPECT_EQ(boxes->shown.size(), 1u);
}

TEST_F(StackUndo, DeletedLayerComesBackAndGoesAgain)
{
    build("abc");
    // The record is pushed while b is still in the stack; removing b afterwards hands the object
    // over to it.
    ASSERT_TRUE(push(nullptr, udcnComplexDelLayer, 1, id(1), id(0)));
    CLayerData* b = lm().removeAt(1);  // the record holds it now
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "abc");
    EXPECT_EQ(lm().getLayer(1), b);
    EXPECT_EQ(idx, 1);
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "ac");
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "abc");
    // In redo state the record no longer owns it: clearing frees nothing in the stack.
    um->cleanAll();
    EXPECT_EQ(lm().getLayer(1)->title, "b");
}

TEST_F(StackUndo, LayerMoveExchangesTheStoredIndices)
{
    build("abcd");
    const int32_t movedId = id(0);
    // Moving index 0 to 2 gives "bcad". The record stores the destination 0, the source 2 and the
    // moved layer's id.
    ASSERT_EQ(lm().moveLayer(2, 0), 2);
    ASSERT_EQ(titles(), "bcad");
    ASSERT_TRUE(push(nullptr, udcnComplexMoveLayer, 0, 2, movedId));
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "abcd");
    EXPECT_EQ(idx, 0);
    // After undo, the redo record holds the two indices swapped, so each step moves the layer back
    // the other way.
    const CUndoData* top = um->redoList.getAt(0);
    EXPECT_EQ(top->dataVal0.val(), 2);
    EXPECT_EQ(top->dataVal1.val(), 0);
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "bcad");
    EXPECT_EQ(idx, 2);

    // Another layer where the record expects its own: the step fails and the record goes.
    ASSERT_TRUE(undo());
    // Putting 'a' on top leaves 'b' where the redo expects the moved layer. The step fails, the
    // history goes and the stack keeps the order "bcda".
    lm().moveLayer(3, 0);
    EXPECT_FALSE(redo());
    EXPECT_EQ(histories(), 0);
    EXPECT_EQ(titles(), "bcda");
}

TEST_F(StackUndo, PushWithAMissingLayerBuildsNothing)
{
    build("ab");
    // Pushes naming an id that no layer has are refused and leave the history empty.
    EXPECT_FALSE(push(nullptr, udcnComplexAddLayer, 0, 0x7FFFFFF0, 0, 0));
    EXPECT_FALSE(push(nullptr, udcnComplexMoveLayer, 0, 1, 0x7FFFFFF0));
    auto* kept = newLayer("k");
    // The caller keeps what it passed when the push fails.
    EXPECT_FALSE(push(kept, udcnComplexReplaceLayer, 0, 0x7FFFFFF0, UDATA::fromPtr(&paper)));
    EXPECT_FALSE(push(kept, udcnComplexReplaceLayer, 0, id(0), 0));  // no paper
    EXPECT_FALSE(push(nullptr, udcnComplexLayerFreeTransform, 0));    // an image command
    EXPECT_EQ(histories(), 0);

    // After the stack has changed, a failed push takes the whole history with it.
    ASSERT_TRUE(push(nullptr, udcnComplexVisAllLayer, 0));
    ASSERT_TRUE(push(nullptr, udcnComplexVisAllLayer, 1));
    ASSERT_TRUE(undo());
    // Because one record was undone, the failed push clears both lists instead of only being
    // refused.
    EXPECT_FALSE(um->pushUndoOrClearAll(kept, udcnComplexReplaceLayer, 0, 0x7FFFFFF0, UDATA::fromPtr(&paper), 0));
    EXPECT_EQ(histories(), 0);
    EXPECT_TRUE(um->pushUndoOrClearAll(nullptr, udcnComplexVisAllLayer, 0, 0, 0, 0));
    // Every push that took kept was refused, so the test still owns it.
    delete kept;
    // With both limits at zero the manager accepts no push.
    um->changeLimit(0, 0);
    EXPECT_FALSE(push(nullptr, udcnComplexVisAllLayer, 0));
}

// ---- clipping groups ----

TEST_F(StackUndo, ClippingReleaseUndoThenRedo)
{
    build("bcd");
    lm().getLayer(1)->underLyrClip = true;
    lm().getLayer(2)->underLyrClip = true;
    // The record is pushed before the release; undo sets the clipping flags of layers 1-2 again
    // and leaves layer 0 unclipped.
    ASSERT_TRUE(push(nullptr, udcnComplexLayerReleaseClippingGroup, 0, 0, 2, 0));
    ASSERT_TRUE(lm().releaseClipGroup(0));
    ASSERT_TRUE(undo());
    EXPECT_FALSE(lm().getLayer(0)->underLyrClip);
    EXPECT_TRUE(lm().getLayer(1)->underLyrClip);
    EXPECT_TRUE(lm().getLayer(2)->underLyrClip);
    ASSERT_TRUE(redo());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(lm().getLayer(i)->underLyrClip) << i;
}

TEST_F(StackUndo, BoundClippingGroupSwapsWithItsLayers)
{
    build("xbcd");
    auto* list = new CLayerList;
    // b, c and d leave the stack into the list, which the record owns once pushed; B stands in
    // their place.
    for (int k = 0; k < 3; ++k) list->add(lm().extractAt(1));
    lm().insertLayer(1, newLayer("B"));
    ASSERT_TRUE(push(list, udcnComplexLayerBindClippingGroup, 1, 3, 4, 1));
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "xbcd");
    EXPECT_EQ(idx, 1);
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "xB");
    ASSERT_TRUE(undo());
    // After undo each layer's stored index matches its position again.
    for (int i = 0; i < lm().getLayerCount(); ++i) EXPECT_EQ(lm().getLayer(i)->index, i);
}

// ---- merging ----

TEST_F(StackUndo, MergeDownUndoRestoresBothLayerObjects)
{
    build("ab");
    CLayerData* lower = lm().getLayer(0);
    CLayerData* upper = lm().getLayer(1);
    upper->imageTC->fillImageAll(0x80FF0000u);
    const std::vector<uint32_t> lowerPixels = pixels(*lower->imageTC);
    // Pushed before the merge, the record keeps both original objects. The merged layer that
    // replaces the lower one has the same uniqueID but is a new object.
    ASSERT_TRUE(push(nullptr, udcnComplexBindLayer, 1, 0, upper->uniqueID, 0));
    ASSERT_TRUE(lm().bindLayer(0, 1, 0, true));
    lm().removeAt(1);
    CLayerData* merged = lm().getLayer(0);
    ASSERT_NE(merged, lower);
    EXPECT_EQ(merged->uniqueID, lower->uniqueID);

    ASSERT_TRUE(undo());
    // Undo brings back the very objects, with the lower layer's pixels untouched by the merge.
    EXPECT_EQ(lm().getLayer(0), lower);
    EXPECT_EQ(lm().getLayer(1), upper);
    EXPECT_EQ(pixels(*lower->imageTC), lowerPixels);
    EXPECT_TRUE(um->redoList.getAt(0)->bNowRedo);
    ASSERT_TRUE(redo());
    EXPECT_EQ(lm().getLayerCount(), 1);
    EXPECT_EQ(lm().getLayer(0), merged);
    ASSERT_TRUE(undo());
    // Clearing in either state frees exactly what is out of the stack (the sanitizer checks).
}

TEST_F(StackUndo, MergeAllUndoBringsTheWholeStackBack)
{
    build("abc");
    // The whole old stack moves into a second manager that the record owns once pushed.
    auto* saved = new CLayerMngr(24);
    while (lm().getLayerCount() > 0) saved->insertAt(saved->getLayerCount(), lm().extractAt(0));
    saved->renumberIndex();
    CLayerData* bound = newLayer("M");
    lm().insertLayer(0, bound);
    ASSERT_TRUE(push(saved, udcnComplexBindAllLayers, 0, bound->uniqueID));
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "abc");
    EXPECT_EQ(um->redoList.getAt(0)->dataVal1.val(), 1);
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "M");
    EXPECT_EQ(idx, 0);
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "abc");
}

TEST_F(StackUndo, ReplacedLayerExchangesEachStep)
{
    build("abc");
    CLayerData* now = newLayer("B");
    // The record receives the old object. The new one is resized to 64 x 32 so the reported box
    // width shows which layer is in the stack.
    CLayerData* old = lm().__replaceLayerData(1, now);
    now->imageTC->Resize(64, 32);
    ASSERT_TRUE(push(old, udcnComplexReplaceLayer, 1, now->uniqueID, UDATA::fromPtr(&paper)));
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "abc");
    EXPECT_EQ(box.w, 32);
    // The redo record names the old layer now held out of the stack.
    EXPECT_EQ(um->redoList.getAt(0)->layerID, old->uniqueID);
    EXPECT_FALSE(um->redoList.getAt(0)->bNowRedo);  // unchanged by these steps
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "aBc");
    EXPECT_EQ(box.w, 64);
}

TEST_F(StackUndo, LayerAndSelectionMovedAsNewObjectsWithIdsAbove16Bits)
{
    build("ab");
    CLayerData* old = lm().getLayer(1);
    // Ids above 16 bits check that the pair packed by UDATA::halves keeps each full id.
    old->__setUniqueID(0x12345);
    CLayerData* now = newLayer("B");
    now->__setUniqueID(0x20000);  // the low 16 bits match no other layer's either
    lm().__replaceLayerData(1, now);
    FakeMask* m = paper.masks.add();
    m->id = 0x30001;
    ASSERT_TRUE(push(old, udcnComplexMoveLayerSelectPos, UDATA::halves(1, now->uniqueID), UDATA::halves(0, m->id), 5, 6));
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "ab");
    EXPECT_EQ(idx, 1);
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "aB");
    // The selection moves by (-5,-6) on undo and by (+5,+6) on redo.
    ASSERT_EQ(paper.selectMoves.size(), 2u);
    EXPECT_EQ(paper.selectMoves[0].second.x, -5);
    EXPECT_EQ(paper.selectMoves[1].second.y, 6);

    // Without a selection in the mask the step fails before the layers change.
    m->pixels = false;
    EXPECT_FALSE(undo());
    EXPECT_EQ(titles(), "aB");
    EXPECT_EQ(paper.selectMoves.size(), 2u);
}

TEST_F(StackUndo, SplitWithMaskTakesTheLayerOutAndTheAlphaBack)
{
    build("ab");
    CLayerData* src = lm().getLayer(0);
    src->imageTC->fillImageAll(0xFF112233u);
    // The record takes this block of 32*32 alpha bytes and counts it as used memory. Undo writes
    // it back as the source's alpha and removes the split layer; redo takes the alpha away again
    // and reinserts the layer at 1.
    auto* bytes = static_cast<uint8_t*>(undoBlock::alloc(32 * 32));
    std::memset(bytes, 0xFF, 32 * 32);
    src->imageTC->setAlphaAll(0x00);  // the split took the selected part
    CLayerData* split = newLayer("s");
    lm().insertLayer(1, split);
    ASSERT_TRUE(push(split, udcnComplexSplitWithMask, 0, src->uniqueID, 0, UDATA::fromPtr(bytes)));
    EXPECT_EQ(um->undoList.getAt(0)->getUsedMemSize(), 32 * 32);
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "ab");
    EXPECT_EQ(src->imageTC->getColor(3, 3), 0xFF112233u);
    EXPECT_EQ(idx, 0);
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "asb");
    EXPECT_EQ(src->imageTC->getColor(3, 3), 0x00112233u);
    EXPECT_EQ(idx, 1);
}

// ---- layer groups ----

TEST_F(StackUndo, GroupLevelTablesAreWrittenBack)
{
    build("abc", {0, 0, 0});
    // Both level tables come from undoBlock::alloc and belong to the record once pushed. Undo
    // writes "before" into the layers' group levels, and redo writes "after".
    auto* before = static_cast<uint8_t*>(undoBlock::alloc(3));
    auto* after = static_cast<uint8_t*>(undoBlock::alloc(3));
    const uint8_t b[3] = {0, 0, 0}, a[3] = {0, 1, 1};
    std::memcpy(before, b, 3);
    std::memcpy(after, a, 3);
    ASSERT_TRUE(push(nullptr, udcnComplexLayerGroup, 1, id(1), UDATA::fromPtr(before), UDATA::fromPtr(after)));
    lm().getLayer(1)->setGroupLevel(1);
    lm().getLayer(2)->setGroupLevel(1);
    ASSERT_TRUE(undo());
    EXPECT_EQ(levels(), (std::vector<int>{0, 0, 0}));
    ASSERT_TRUE(redo());
    EXPECT_EQ(levels(), (std::vector<int>{0, 1, 1}));
}

TEST_F(StackUndo, DeletedGroupFolderComesBackOverItsMembers)
{
    build("afmnz", {0, 0, 1, 1, 0});
    const int32_t folderId = id(1);
    // f is the folder over m and n at level 1. The change lowers both members by one level and
    // then removes f; undo reinserts f and raises them again.
    ASSERT_TRUE(push(nullptr, udcnComplexDelLayerGroup, 1, UDATA::halves(folderId, id(0)), UDATA::halves(5, 2)));
    lm().modifyGroup(2, 2, -1, true);
    lm().removeAt(1);
    ASSERT_EQ(titles(), "amnz");
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "afmnz");
    EXPECT_EQ(levels(), (std::vector<int>{0, 0, 1, 1, 0}));
    EXPECT_EQ(idx, 1);
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "amnz");
    EXPECT_EQ(levels(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(StackUndo, DeletedGroupLayersReturnInOrder)
{
    build("afmnz", {0, 0, 1, 1, 0});
    auto* list = new CLayerList;
    // f, m and n leave the stack into the list; undo reinserts all three at index 1 in their old
    // order.
    for (int k = 0; k < 3; ++k) list->add(lm().extractAt(1));
    lm().renumberIndex();
    ASSERT_TRUE(push(list, udcnComplexDelGroupLayers, 1, 3, 0, UDATA::halves(0, id(0))));
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "afmnz");
    EXPECT_EQ(idx, 1);
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "az");
    EXPECT_EQ(idx, 0);
}

TEST_F(StackUndo, GroupMovedUpAndBack)
{
    build("agmnz", {0, 0, 1, 1, 0});
    const int32_t gid = id(1);
    // Moving the three-layer group above z gives "azgmn". The returned index r is stored and is
    // what redo reports.
    const int r = lm().moveLayers(5, 1, 3);
    ASSERT_EQ(titles(), "azgmn");
    ASSERT_TRUE(push(nullptr, udcnComplexMoveLayerGroup, UDATA::halves(1, 5), UDATA::halves(0, 0), UDATA::halves(gid, 3),
                     r));
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "agmnz");
    EXPECT_EQ(levels(), (std::vector<int>{0, 0, 1, 1, 0}));
    EXPECT_EQ(idx, 1);
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "azgmn");
    EXPECT_EQ(idx, r);
}

TEST_F(StackUndo, GroupMovedByAnOffset)
{
    build("gm", {0, 1});
    // The folder was moved in place; the member was replaced by a new object.
    lm().getLayer(0)->moveParallel(TPoint{3, 4});
    CLayerData* moved = newLayer("M");
    auto* list = new CLayerList;
    // A null entry stands for a layer changed in place, here the folder; the member's entry holds
    // the object it replaced.
    list->add(nullptr);
    list->add(lm().__replaceLayerData(1, moved));
    const TPoint ofs{3, 4};
    const TPoint folderAfter = lm().getLayer(0)->viewPos;
    ASSERT_TRUE(push(list, udcnComplexMoveLayerGroupPos, 0, 2, UDATA::fromPtr(&ofs)));
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "gm");
    EXPECT_EQ(lm().getLayer(0)->viewPos.x, folderAfter.x + 3);
    EXPECT_EQ(lm().getLayer(0)->viewPos.y, folderAfter.y + 4);
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "gM");
    EXPECT_EQ(lm().getLayer(0)->viewPos.x, folderAfter.x);

    // The selection variant also moves the mask; a mask without pixels fails the step.
    paper.masks.add()->pixels = false;
    // Each push gets its own list, as the record takes over the list it is given.
    auto* list2 = new CLayerList;
    list2->add(nullptr);
    list2->add(nullptr);
    ASSERT_TRUE(push(list2, udcnComplexMoveLayerGroupSelPos, 0, 2, UDATA::fromPtr(&ofs), 0));
    EXPECT_FALSE(undo());
    paper.masks.at(0)->pixels = true;
    auto* list3 = new CLayerList;
    list3->add(nullptr);
    list3->add(nullptr);
    ASSERT_TRUE(push(list3, udcnComplexMoveLayerGroupSelPos, 0, 2, UDATA::fromPtr(&ofs), 0));
    ASSERT_TRUE(undo());
    ASSERT_EQ(paper.selectMoves.size(), 1u);
    EXPECT_EQ(paper.selectMoves[0].second.x, -3);
}

// ---- visibility ----

TEST_F(StackUndo, VisibilityTablesExchangeEachStep)
{
    build("abc");
    lm().getLayer(2)->visible = false;
    const udCmdName cmds[] = {udcnComplexVisOnlyLayer, udcnComplexVisAllLayer, udcnComplexVisFlipLayer,
                              udcnComplexVisLayerGroup};
    // For each visibility command the record keeps a visibility table. Undo restores it, redo
    // reapplies the state, and the record's bNowRedo flag stays false throughout.
    for (const udCmdName cn : cmds) {
        SCOPED_TRACE(int(cn));
        ASSERT_TRUE(push(nullptr, cn, 1, 0, 0));
        lm().visOnly(1);
        ASSERT_TRUE(undo());
        EXPECT_TRUE(lm().getLayer(0)->visible);
        EXPECT_FALSE(lm().getLayer(2)->visible);
        EXPECT_FALSE(um->redoList.getAt(0)->bNowRedo);
        ASSERT_TRUE(redo());
        EXPECT_FALSE(lm().getLayer(0)->visible);
        EXPECT_TRUE(lm().getLayer(1)->visible);
        ASSERT_TRUE(undo());
    }
    // The named layer is gone: the step fails.
    ASSERT_TRUE(push(nullptr, udcnComplexVisAllLayer, 1, 0, 0));
    lm().deleteLayer(1);
    EXPECT_FALSE(undo());
}

// ---- the whole paper ----

TEST_F(StackUndo, RotationOfThePaperTurnsBackAndSwapsTheBox)
{
    build("a");
    // The 64 x 32 image shows the box swapping sides with each step. The fake paper logs false for
    // the turn back and true for the turn again.
    lm().getLayer(0)->imageTC->Resize(64, 32);
    ASSERT_TRUE(push(&paper, udcnComplexRot90All, 0, 1));
    ASSERT_TRUE(undo());
    ASSERT_TRUE(redo());
    EXPECT_EQ(paper.rotations, (std::vector<bool>{false, true}));
    EXPECT_EQ(box.w, 64);
    EXPECT_EQ(box.h, 32);
    ASSERT_TRUE(undo());
    EXPECT_EQ(box.w, 32);
    EXPECT_EQ(box.h, 64);
    // The rotation record needs the paper passed as its object.
    EXPECT_FALSE(push(nullptr, udcnComplexRot90All, 0, 1));
}

TEST_F(StackUndo, CanvasResizeExchangesStacksAndMovesMasks)
{
    build("ab");
    lm().curIndex = 1;
    // The resize: a new stack of 40 x 30 with the old canvas centred.
    auto* bigger = new CLayerMngr(24);
    // The old stack goes to the record and the manager's owner becomes the new one; a record that
    // holds a whole stack counts as heavy.
    bigger->wholeSize = sSize{40, 30};
    bigger->insertLayer(0, newLayer("A"));
    CLayerMngr* old = paper.__replaceLayerMngr(bigger);
    um->__replaceOwner(bigger);
    ASSERT_TRUE(push(old, udcnComplexResize, 1, 40, 30, 4));
    EXPECT_TRUE(CUndoMngrEx::isHeavy(um->undoList.getAt(0)));
    ASSERT_TRUE(undo());
    EXPECT_EQ(paper.stack, old);
    EXPECT_EQ(um->ownerObj, old);
    EXPECT_EQ(titles(), "ab");
    EXPECT_EQ(idx, 1);
    // Centred: (40 - 32) / 2 across, (30 - 32) / 2 down, moved back.
    EXPECT_EQ(paper.maskShift.x, -4);
    EXPECT_EQ(paper.maskShift.y, 1);
    ASSERT_TRUE(redo());
    EXPECT_EQ(paper.stack, bigger);
    EXPECT_EQ(titles(), "A");
    EXPECT_EQ(paper.maskShift.x, 0);
    EXPECT_EQ(paper.maskShift.y, 0);
    const CUndoData* top = um->undoList.getAt(0);
    // Copied to a local first, as gtest's comparisons bind their arguments by reference and a
    // packed field cannot bind to one.
    const int32_t width = top->size.x;  // a packed field
    EXPECT_EQ(width, 32);
    EXPECT_EQ(top->dataVal1.val(), 40);
}

TEST_F(StackUndo, CropAndResolutionExchangeStacks)
{
    build("ab");
    auto* cropped = new CLayerMngr(24);
    cropped->wholeSize = sSize{10, 10};
    cropped->insertLayer(0, newLayer("C"));
    CLayerMngr* old = paper.__replaceLayerMngr(cropped);
    um->__replaceOwner(cropped);
    // Undo shifts the masks by the crop origin (5,6); redo shifts them back to zero.
    const sBox crop{{{5, 6, 10, 10}}};
    ASSERT_TRUE(push(old, udcnComplexCrop, 0, UDATA::fromPtr(&crop)));
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "ab");
    EXPECT_EQ(paper.maskShift.x, 5);
    EXPECT_EQ(paper.maskShift.y, 6);
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "C");
    EXPECT_EQ(paper.maskShift.x, 0);

    // Resolution: the mask list goes with the stack.
    auto* scaled = new CLayerMngr(24);
    scaled->wholeSize = sSize{20, 20};
    scaled->insertLayer(0, newLayer("R"));
    old = paper.__replaceLayerMngr(scaled);
    um->__replaceOwner(scaled);
    // The resolution record also takes the old mask manager and swaps it with the paper's one on
    // each step.
    paper.maskMngr = new undofake::FakeMaskMngr(2);
    auto* oldMasks = new undofake::FakeMaskMngr(1);
    ASSERT_TRUE(push(old, udcnComplexReso, 0, 10, 10, UDATA::fromObj(oldMasks)));
    ASSERT_TRUE(undo());
    EXPECT_EQ(titles(), "C");
    EXPECT_EQ(paper.maskMngr, oldMasks);
    ASSERT_TRUE(redo());
    EXPECT_EQ(titles(), "R");
    EXPECT_EQ(dynamic_cast<undofake::FakeMaskMngr*>(paper.maskMngr)->tag, 2);
}

TEST_F(StackUndo, LayerAndMaskTransformExchangeBoth)
{
    build("a");
    CLayerData* ld = lm().getLayer(0);
    paper.masks.add("old");
    const std::vector<uint32_t> before = pixels(*ld->imageTC);
    auto* oldMask = new FakeMask("before");
    // The record is pushed before the layer changes, so it holds the earlier pixels; the passed
    // mask replaces the paper's masks on undo.
    ASSERT_TRUE(push(oldMask, udcnComplexLayerAndMaskFreeTransform, 0, 0));
    ld->imageTC->fillImageAll(0xFF00FF00u);
    const std::vector<uint32_t> after = pixels(*ld->imageTC);
    ASSERT_NE(after, before);
    ASSERT_TRUE(undo());
    EXPECT_EQ(pixels(*ld->imageTC), before);
    EXPECT_EQ(paper.masks.titles(), Names{"before"});
    ASSERT_TRUE(redo());
    EXPECT_EQ(pixels(*ld->imageTC), after);
    EXPECT_EQ(paper.masks.titles(), Names{"old"});
}

// ---- masks ----

TEST_F(StackUndo, MaskInsertAndRemove)
{
    build("a");
    paper.masks.add("a");
    FakeMask* n = paper.masks.add("n");
    paper.masks.cur = 1;
    // Undo removes n, makes mask 0 current again and reports a full 32-wide box.
    ASSERT_TRUE(push(nullptr, udcnMaskInsert, 0, 1, n->id, UDATA::halves(0, 1)));
    ASSERT_TRUE(undo());
    EXPECT_EQ(paper.masks.titles(), Names{"a"});
    EXPECT_EQ(paper.masks.cur, 0);
    EXPECT_EQ(idx, -7);  // a mask step leaves the index alone
    EXPECT_EQ(box.w, 32);
    ASSERT_TRUE(redo());
    EXPECT_EQ(paper.masks.titles(), (Names{"a", "n"}));
    EXPECT_EQ(paper.masks.cur, 1);

    // Removal of the first mask.
    FakeMask* a = paper.masks.at(0);
    // The removed mask object goes to the record, which reinserts it at 0 on undo with mask 1
    // current.
    paper.masks.removeMask(0);
    ASSERT_TRUE(push(a, udcnMaskRemove, 0, 0, a->id, UDATA::halves(1, 0)));
    ASSERT_TRUE(undo());
    EXPECT_EQ(paper.masks.titles(), (Names{"a", "n"}));
    EXPECT_EQ(paper.masks.cur, 1);
    ASSERT_TRUE(redo());
    EXPECT_EQ(paper.masks.titles(), Names{"n"});

    // Insert2 keeps the very object.
    FakeMask* d = new FakeMask("d");
    paper.masks.insertMask(0, d);
    ASSERT_TRUE(push(d, udcnMaskInsert2, 0, 0, d->id, UDATA::halves(0, 0)));
    ASSERT_TRUE(undo());
    EXPECT_EQ(paper.masks.titles(), Names{"n"});
    ASSERT_TRUE(redo());
    EXPECT_EQ(paper.masks.at(0), d);
}

TEST_F(StackUndo, MaskReplacedByAnotherIdFailsAndIsDropped)
{
    build("a");
    FakeMask* m = paper.masks.add("m");
    const int32_t mid = m->id;
    // When the mask at the recorded place has another id, the step fails, the record is dropped
    // and the mask is left untouched.
    for (const udCmdName cn : {udcnMaskInvert, udcnMaskMovePos}) {
        SCOPED_TRACE(int(cn));
        m->id = mid;
        ASSERT_TRUE(push(nullptr, cn, 0, 0, mid, 0));
        m->id = mid + 1000;
        EXPECT_FALSE(undo());
        EXPECT_EQ(um->getUndoCnt(), 0);
        EXPECT_EQ(m->inversions, 0);
        EXPECT_EQ(m->viewPos.x, 0);
    }
    auto* other = new FakeMask("o");
    m->id = mid;
    ASSERT_TRUE(push(other, udcnMaskReplace, 0, 0, mid + 1));  // the mask now there has another id
    EXPECT_FALSE(undo());
    EXPECT_EQ(paper.masks.titles(), Names{"m"});
}

TEST_F(StackUndo, MaskSteps)
{
    build("a");
    FakeMask* m0 = paper.masks.add("x");
    FakeMask* m1 = paper.masks.add("y");

    // Both steps invert the mask, so it is inverted twice.
    ASSERT_TRUE(push(nullptr, udcnMaskInvert, 0, 1, m1->id));
    ASSERT_TRUE(undo());
    ASSERT_TRUE(redo());
    EXPECT_EQ(m1->inversions, 2);

    // This record stores the offset (4,-2): undo moves the mask to it and redo back to 0.
    ASSERT_TRUE(push(nullptr, udcnMaskMovePos, 0, 0, 4, -2));
    ASSERT_TRUE(undo());
    EXPECT_EQ(m0->viewPos.x, 4);
    EXPECT_EQ(m0->viewPos.y, -2);
    ASSERT_TRUE(redo());
    EXPECT_EQ(m0->viewPos.x, 0);

    paper.masks.cur = 1;
    ASSERT_TRUE(push(nullptr, udcnMaskActivate, 0, 1, m1->id, 0));
    ASSERT_TRUE(undo());
    EXPECT_EQ(paper.masks.cur, 0);
    ASSERT_TRUE(redo());
    EXPECT_EQ(paper.masks.cur, 1);

    paper.masks.moveMask(1, 0);  // x moved from 0 to 1
    ASSERT_TRUE(push(nullptr, udcnMaskMove, 0, 0, 1, m0->id));
    ASSERT_TRUE(undo());
    EXPECT_EQ(paper.masks.titles(), (Names{"x", "y"}));
    EXPECT_EQ(paper.masks.cur, 0);
    ASSERT_TRUE(redo());
    EXPECT_EQ(paper.masks.titles(), (Names{"y", "x"}));

    paper.visMask = false;  // shown before: hidden, enabled; after: shown, disabled
    paper.enbMask = false;
    ASSERT_TRUE(push(nullptr, udcnMaskState, 0, 0, UDATA::halves(0, 1), UDATA::halves(1, 0)));
    ASSERT_TRUE(undo());
    EXPECT_FALSE(paper.visMask);
    EXPECT_TRUE(paper.enbMask);
    ASSERT_TRUE(redo());
    EXPECT_TRUE(paper.visMask);
    EXPECT_FALSE(paper.enbMask);

    // Both text blocks belong to the record; each step writes one as the current mask's title.
    ASSERT_TRUE(push(nullptr, udcnMaskName, 0, 0, UDATA::fromPtr(undoBlock::makeText("old")),
                     UDATA::fromPtr(undoBlock::makeText("new"))));
    ASSERT_TRUE(undo());
    EXPECT_EQ(paper.masks.at(0)->title, "old");
    ASSERT_TRUE(redo());
    EXPECT_EQ(paper.masks.at(0)->title, "new");

    auto* target = new FakeMask("t0");
    // The target mask's id is kept in the high half of the third value. Undo puts the target in
    // place 1 and redo puts the bound mask back.
    ASSERT_TRUE(push(target, udcnMaskBind, 0, 0, 1, 1));
    EXPECT_EQ(um->undoList.getAt(0)->dataVal2.hi(), target->id);
    ASSERT_TRUE(undo());
    EXPECT_EQ(paper.masks.at(1)->title, "t0");
    ASSERT_TRUE(redo());
    EXPECT_EQ(paper.masks.at(1)->title, "x");
    EXPECT_TRUE(um->undoList.getAt(0)->bNowRedo == false);
}

TEST_F(StackUndo, MaskPushNeedsALayerAndAMaskList)
{
    // A mask record needs at least one layer and a paper with masks; an accepted one is typed as
    // mask data.
    EXPECT_FALSE(push(nullptr, udcnMaskActivate, 0, 0, 0, 0));  // no layer
    build("a");
    paper.hasMasks = false;
    EXPECT_FALSE(push(nullptr, udcnMaskActivate, 0, 0, 0, 0));
    paper.hasMasks = true;
    EXPECT_TRUE(push(nullptr, udcnMaskActivate, 0, 0, 0, 0));
    EXPECT_EQ(undoCmd::getDataType(um->undoList.getAt(0)->cmdName), uddtMask);
}

}  // namespace
