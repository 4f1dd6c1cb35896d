/*
 * Checks CUndoList and CUndoMngr against layer images. A CUndoList keeps records top first, newest
 * at index 0, with a capacity of at least four: a fixed list drops its bottom record when full,
 * and an extendable one grows. CUndoMngr pairs undoList with redoList. pushUndo copies the
 * block-widened box from the layer and clears redo, and popUndo or popRedo moves one image record
 * across while swapping its pixels with the layer's. The out-of-memory test swaps the block
 * allocator through setBlockAllocProc and must put the previous one back before further steps can
 * succeed.
 */
#include "document/undo_mngr.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "tests/document/undo_fakes.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::box;
using testsupport::pixelsOf;
using undofake::paint;
// Flattens a box so that EXPECT_EQ can compare two boxes and print them when they differ.
std::vector<int> parts(const sBox& b) { return {b.x, b.y, b.w, b.h}; }

// The layer ids of a list, top first.
std::vector<int> ids(const CUndoList& list)
{
    // Index 0 is the top, so the vector reads newest first.
    std::vector<int> v;
    for (int i = 0; i < list.getCount(); ++i) v.push_back(list.getAt(i)->layerID);
    return v;
}

// Allocations that limitedAlloc still grants. The post-decrement means a value of 1 lets the first
// call through (1 > 0, then 0), and every later call returns nullptr.
int g_allocsLeft = 0;
void* limitedAlloc(size_t n) { return g_allocsLeft-- > 0 ? std::malloc(n) : nullptr; }

}  // namespace

// The list's capacity is the limit, but never below four.
TEST(UndoList, CapacityIsTheLimitButAtLeastFour)
{
    const struct {
        int32_t limit, capacity;
    } rows[] = {{-3, 4}, {0, 4}, {3, 4}, {4, 4}, {9, 9}};
    for (const auto& r : rows) {
        CUndoList list(r.limit, false);
        EXPECT_EQ(list.getCapacity(), r.capacity) << r.limit;
        // Switching to extendable sets bCanExtend but leaves the capacity as the limit gave it.
        list.changeLimit(r.limit, true);
        EXPECT_TRUE(list.bCanExtend);
        EXPECT_EQ(list.getCapacity(), r.capacity) << r.limit;
    }
}

TEST(UndoList, FullFixedListDropsItsBottomRecordExtendableListGrows)
{
    CUndoList fixed(2, false), open(2, true);
    // Limit 2 still means capacity 4, so the fifth add on the fixed list drops id 0, while the
    // extendable list grows to five records.
    for (int id = 0; id < 5; ++id) {
        fixed.addTop(new CUndoData(id));
        open.addTop(new CUndoData(id));
    }
    EXPECT_EQ(ids(fixed), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(ids(open), (std::vector<int>{4, 3, 2, 1, 0}));

    // A fixed list lowered below its count keeps its newest records.
    CUndoList wide(9, false);
    for (int id = 0; id < 6; ++id) wide.addTop(new CUndoData(id));
    // Six records under a new limit of 4 lose the two oldest (0 and 1). The next add then drops 2.
    wide.changeLimit(4, false);
    EXPECT_EQ(ids(wide), (std::vector<int>{5, 4, 3, 2}));
    wide.addTop(new CUndoData(6));
    EXPECT_EQ(ids(wide), (std::vector<int>{6, 5, 4, 3}));
}

TEST(UndoList, IndexedAccessTakeAndDelete)
{
    CUndoList list(8, false);
    for (int id = 0; id < 4; ++id) list.addTop(new CUndoData(id));
    // Index -1 and index 4 (equal to the count) both fall outside the list: null or false, and the
    // list is left unchanged.
    for (int idx : {-1, 4}) {
        EXPECT_EQ(list.getAt(idx), nullptr) << idx;
        EXPECT_EQ(list.takeAt(idx), nullptr) << idx;
        EXPECT_FALSE(list.deleteAt(idx)) << idx;
    }
    // From {3, 2, 1, 0}, takeAt(1) unlinks id 2 without freeing it, and the unique_ptr frees it.
    // deleteAt(0) then removes 3, leaving {1, 0}.
    std::unique_ptr<CUndoData> taken(list.takeAt(1));  // unfreed, ours now
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->layerID, 2);
    EXPECT_TRUE(list.deleteAt(0));
    EXPECT_EQ(ids(list), (std::vector<int>{1, 0}));
    EXPECT_TRUE(list.deleteBottom());
    EXPECT_EQ(ids(list), (std::vector<int>{1}));
    // deleteAll returns how many records it freed, so it returns 0 on an empty list.
    EXPECT_EQ(list.deleteAll(), 1);
    EXPECT_FALSE(list.deleteBottom());
    EXPECT_EQ(list.deleteAll(), 0);
}

TEST(UndoList, CopyDuplicatesRecordsAndSizesBySum)
{
    CBlockVMTC layer(64, 64);
    paint(layer, 1);
    CUndoList src(6, true);
    for (int id = 0; id < 3; ++id) {
        // The x values are 0, 32 and 0. Each 1 x 1 box is widened to one whole block, so three
        // records use 3 * 4096 bytes.
        sBox b = box(id * 32 % 64, 0, 1, 1);
        auto* ud = new CUndoData(id, b, udcnImageBox);
        ASSERT_TRUE(ud->copy(&layer, b));
        src.addTop(ud);
    }
    EXPECT_EQ(src.getUsedMemSize(), 3 * 4096);
    CUndoList dst(4, false);
    dst.addTop(new CUndoData(99));
    // copy drops dst's own record 99 and takes src's capacity and extend flag. Its records are new
    // objects (distinct pointers) of equal size.
    dst.copy(src);
    EXPECT_TRUE(dst.bCanExtend);
    EXPECT_EQ(dst.getCapacity(), 6);
    EXPECT_EQ(ids(dst), ids(src));
    EXPECT_NE(dst.getAt(0), src.getAt(0));
    EXPECT_EQ(dst.getUsedMemSize(), src.getUsedMemSize());
}

// Push, undo, redo on one layer image: each step restores every pixel over
// the widened box, and the record of the other direction holds what the
// step overwrote.
TEST(UndoMngr, UndoAndRedoRestoreTheWidenedBoxExactly)
{
    CBlockVMTC layer(70, 50);
    paint(layer, 11);
    const auto original = pixelsOf(layer);
    CUndoMngr um(8, 8);

    sBox b = box(5, 5, 10, 10);
    ASSERT_TRUE(um.pushUndo(0, 42, &layer, b));
    // pushUndo widens b in place to block bounds: (5, 5, 10, 10) lies inside the first block, so
    // it becomes (0, 0, 32, 32).
    EXPECT_EQ(parts(b), parts(box(0, 0, 32, 32)));
    EXPECT_EQ(um.getUndoCnt(), 1);
    // The first pushUndo argument is stored as layerIdx and the second as layerID. With no command
    // given, cmdName stays udcnNothing.
    EXPECT_EQ(um.undoList.getAt(0)->layerIdx, 0);
    EXPECT_EQ(um.undoList.getAt(0)->cmdName, udcnNothing);

    // The change reaches outside the widened box as well. Only the top-left 32 x 32 square should
    // come back on undo.
    layer.fillImage(box(0, 0, 70, 50), 0x00FF00);
    layer.setPixel(3, 3, 0xFF0000FF);
    const auto changed = pixelsOf(layer);

    sBox restored{};
    ASSERT_TRUE(um.popUndo(&layer, restored));
    EXPECT_EQ(parts(restored), parts(box(0, 0, 32, 32)));
    // Expected result: the changed image with its top-left 32 x 32 square taken from the original,
    // using a row stride of 70.
    auto expectUndone = changed;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) expectUndone[y * 70 + x] = original[y * 70 + x];
    EXPECT_TRUE(testsupport::gridsEqual(expectUndone, pixelsOf(layer), 70));
    EXPECT_EQ(um.getUndoCnt(), 0);
    ASSERT_EQ(um.getRedoCnt(), 1);
    // The redo record keeps layerID 42 and the widened box. It holds the pixels the undo
    // overwrote, which is why popRedo brings back `changed` exactly.
    EXPECT_EQ(um.redoList.getAt(0)->layerID, 42);
    EXPECT_EQ(parts(um.redoList.getAt(0)->getBox()), parts(box(0, 0, 32, 32)));

    ASSERT_TRUE(um.popRedo(&layer, restored));
    EXPECT_TRUE(testsupport::gridsEqual(changed, pixelsOf(layer), 70));
    EXPECT_EQ(um.getRedoCnt(), 0);
    ASSERT_EQ(um.getUndoCnt(), 1);
    ASSERT_TRUE(um.popUndo(&layer, restored));
    EXPECT_TRUE(testsupport::gridsEqual(expectUndone, pixelsOf(layer), 70));

    EXPECT_FALSE(um.popUndo(&layer, restored));  // empty list: nothing changes
    EXPECT_EQ(um.getRedoCnt(), 1);
    EXPECT_TRUE(testsupport::gridsEqual(expectUndone, pixelsOf(layer), 70));
}

TEST(UndoMngr, PushEndsRedoHistoryStepsNeverClearTheOtherList)
{
    CBlockVMTC layer(64, 64);
    paint(layer, 3);
    CUndoMngr um(8, 8);
    sBox b{}, r{};
    // Trace: pushes give undo {3, 2, 1}. Two undo steps leave undo {1} and redo {2, 3}. One redo
    // step gives undo {2, 1} and redo {3}. Pushing 4 then discards 3 from redo.
    for (int id = 1; id <= 3; ++id) {
        b = box(0, 0, 8, 8);
        ASSERT_TRUE(um.pushUndo(0, id, &layer, b));
    }
    ASSERT_TRUE(um.popUndo(&layer, r));
    ASSERT_TRUE(um.popUndo(&layer, r));
    EXPECT_EQ(um.getUndoCnt(), 1);
    EXPECT_EQ(um.getRedoCnt(), 2);
    ASSERT_TRUE(um.popRedo(&layer, r));
    EXPECT_EQ(um.getUndoCnt(), 2);
    EXPECT_EQ(um.getRedoCnt(), 1);
    EXPECT_TRUE(um.canUndo() && um.canRedo());
    b = box(0, 0, 8, 8);
    ASSERT_TRUE(um.pushUndo(0, 4, &layer, b, udcnImageStroke));
    EXPECT_EQ(um.getRedoCnt(), 0);
    EXPECT_EQ(ids(um.undoList), (std::vector<int>{4, 2, 1}));
    EXPECT_EQ(um.undoList.getAt(0)->cmdName, udcnImageStroke);
    // Three records, each an 8 x 8 box widened to one 4096-byte block.
    EXPECT_EQ(um.getUsedMemSize(), 3 * 4096);
    // cleanAll returns the number of records freed across both lists: 3 undo and 0 redo.
    EXPECT_EQ(um.cleanAll(), 3);

    // The base manager steps image records only; another kind stays put.
    auto* value = new CUndoData(5);
    // addUndoTop stores the record as given, with no pixel copy. popUndo returns false for this
    // value record and leaves it on top.
    value->setValue(5, udcnValueLayerTrans, 128, 255, 0, 0);
    um.addUndoTop(value);
    EXPECT_FALSE(um.popUndo(&layer, r));
    EXPECT_EQ(um.undoList.getAt(0), value);
}

TEST(UndoMngr, LimitsTrimUndoAndCapRedoAtTheListCapacity)
{
    CBlockVMTC layer(32, 32);
    paint(layer, 5);
    sBox b{}, r{};

    // An undo limit of 0 disables undo: the push fails and b is left unwidened.
    CUndoMngr none(0, 8);
    EXPECT_FALSE(none.isUndoEnable());
    b = box(1, 1, 2, 2);
    EXPECT_FALSE(none.pushUndo(0, 1, &layer, b));
    EXPECT_EQ(parts(b), parts(box(1, 1, 2, 2)));
    EXPECT_EQ(none.getUndoCnt(), 0);

    // Unlike the list's own capacity floor, the manager trims undo to its limit: five pushes keep
    // only ids 4 and 3.
    CUndoMngr small(2, 8);
    for (int id = 0; id < 5; ++id) {
        b = box(0, 0, 1, 1);
        ASSERT_TRUE(small.pushUndo(0, id, &layer, b));
    }
    EXPECT_EQ(ids(small.undoList), (std::vector<int>{4, 3}));

    // Redo limit 2 still gives a redo list of capacity 4: the fifth undo
    // step drops the oldest redo record.
    CUndoMngr um(8, 2);
    EXPECT_TRUE(um.isRedoEnable());
    for (int id = 0; id < 5; ++id) {
        b = box(0, 0, 1, 1);
        ASSERT_TRUE(um.pushUndo(0, id, &layer, b));
    }
    // Each undo step puts its record on top of redo. After five steps redo would read {0, 1, 2, 3,
    // 4}, and capacity 4 drops the bottom id 4.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(um.popUndo(&layer, r));
    EXPECT_EQ(ids(um.redoList), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(um.getUndoCnt(), 0);
}

// Without memory for the blocks, a push pushes nothing and a step changes
// nothing: the record stays on its list and the image as it was.
TEST(UndoMngr, OutOfMemoryLeavesListsAndImageAsTheyWere)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    // Message boxes go to the fake for this scope, so the test can count warnings.
    platform::Scoped use(boxes);
    CBlockVMTC layer(64, 32);
    paint(layer, 9);
    CUndoMngr um(8, 8);
    // A 64 x 32 box covers two 32 x 32 blocks, so a copy needs two allocations.
    sBox b = box(0, 0, 64, 32), r{};
    ASSERT_TRUE(um.pushUndo(0, 1, &layer, b));
    layer.fillImage(box(0, 0, 64, 32), 0x0000FF);
    const auto changed = pixelsOf(layer);

    g_allocsLeft = 1;  // one of the two blocks
    // setBlockAllocProc returns the allocator it replaces. That allocator is restored before any
    // step expected to succeed.
    auto prev = blockImage::setBlockAllocProc(limitedAlloc);
    b = box(0, 0, 64, 32);
    EXPECT_FALSE(um.pushUndo(0, 2, &layer, b));
    EXPECT_EQ(ids(um.undoList), (std::vector<int>{1}));
    // The step also has to allocate to save the redo side. With one allocation it fails, and both
    // lists and the image stay as they were.
    g_allocsLeft = 1;
    EXPECT_FALSE(um.popUndo(&layer, r));
    blockImage::setBlockAllocProc(prev);

    EXPECT_EQ(ids(um.undoList), (std::vector<int>{1}));
    EXPECT_EQ(um.getRedoCnt(), 0);
    EXPECT_TRUE(testsupport::gridsEqual(changed, pixelsOf(layer), 64));
    // The failure is only recorded. showPendingCommitWarning shows it as one box and returns true.
    EXPECT_TRUE(boxes->shown.empty());  // told after the work, not inside it
    EXPECT_TRUE(blockImage::showPendingCommitWarning());
    EXPECT_EQ(boxes->shown.size(), 1u);

    ASSERT_TRUE(um.popUndo(&layer, r));  // memory again: the step goes through
    EXPECT_EQ(um.getRedoCnt(), 1);

    // Restoring blocks that are uniform now needs memory the step cannot get.
    ASSERT_TRUE(um.popRedo(&layer, r));
    layer.PixelFill(0x80402010);
    ASSERT_EQ(layer.getImageDataBytes(), 2 * 4096);
    layer.shrinkMemory();
    g_allocsLeft = 1;
    prev = blockImage::setBlockAllocProc(limitedAlloc);
    // Undoing would rebuild two non-uniform blocks from one allowed allocation, so it fails. The
    // layer stays uniform with no block memory, and the record stays on undo.
    EXPECT_FALSE(um.popUndo(&layer, r));
    blockImage::setBlockAllocProc(prev);
    EXPECT_EQ(layer.getImageDataBytes(), 0);
    EXPECT_EQ(layer.getColor(10, 10), 0x80402010u);
    EXPECT_EQ(layer.getColor(40, 10), 0x80402010u);
    EXPECT_EQ(um.getUndoCnt(), 1);
    EXPECT_EQ(um.getRedoCnt(), 0);
}

TEST(UndoMngr, CopyTakesLimitsAndDuplicatesBothLists)
{
    CBlockVMTC layer(32, 32);
    paint(layer, 2);
    // After three pushes and one undo, src has undo {1, 0} and redo {2}.
    CUndoMngr src(6, 5);
    sBox b{}, r{};
    for (int id = 0; id < 3; ++id) {
        b = box(0, 0, 4, 4);
        ASSERT_TRUE(src.pushUndo(0, id, &layer, b));
    }
    ASSERT_TRUE(src.popUndo(&layer, r));
    CUndoMngr dst(8, 8);
    // dst takes src's limits in place of its own 8 and 8.
    dst.copy(src);
    EXPECT_EQ(dst.undoMaxCnt, 6);
    EXPECT_EQ(dst.redoMaxCnt, 5);
    EXPECT_EQ(ids(dst.undoList), ids(src.undoList));
    EXPECT_EQ(ids(dst.redoList), ids(src.redoList));
    EXPECT_EQ(dst.getUsedMemSize(), src.getUsedMemSize());
    // Clearing src leaves dst's counts intact, so the copies own separate records.
    src.cleanAll();
    EXPECT_EQ(dst.getUndoCnt(), 2);
    EXPECT_EQ(dst.getRedoCnt(), 1);
}
