/*
 * Runs CUndoMngrEx against a real CMaskMngr, reached through a CUndoMaskList that the fake paper
 * hands out, and checks what undoing and redoing each mask record does to the list. The fixture
 * builds a one-layer stack, routes message boxes to a fake and inserts a 2×2 mask `sel` at index
 * 1. push wraps pushUndo and step wraps popUndo or popRedo on layer 0. Each test makes or models a
 * change on the list, pushes the record that describes it, and then steps.
 */
#include "document/undo_mask_list.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/undo_mngr_ex.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "tests/document/mask_fixtures.h"
#include "tests/document/undo_fakes.h"

namespace {

using platform::FakeMessageBoxes;

// Mask records stepped on a real mask list.
class MaskListUndo : public ::testing::Test {
protected:
    std::shared_ptr<FakeMessageBoxes> boxes = std::make_shared<FakeMessageBoxes>();
    // The install lasts as long as the fixture, so any warning a step shows lands in `boxes`.
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    maskfix::FakeOwner owner;
    CMaskMngr masks{&owner, 16};
    CUndoMaskList view{&masks};
    undofake::FakePaper paper;
    CLayerMngr stack{4};
    std::unique_ptr<CUndoMngrEx> um;
    CMaskData* sel = nullptr;

    void SetUp() override
    {
        // With `list` set, undoMaskList hands the steps this real list, not the paper's
        // FakeMaskList.
        paper.list = &view;
        paper.stack = &stack;
        ASSERT_EQ(stack.addLayer(32, 32, LM_STD, false, 255, true), 0);
        um = std::make_unique<CUndoMngrEx>(&paper, &stack, 8, 8, 32);
        sel = maskfix::makeMask(1, 2, 2, TPoint{0, 0}, {0, 255, 128, 7});
        // `sel` goes after the list's existing entry, so the list holds two masks; undoing the
        // insert later leaves a count of 1.
        ASSERT_EQ(view.insertMask(1, sel), 1);
    }
    bool push(CUndoObject* obj, udCmdName cn, UDATA n1, UDATA n2 = UDATA(), UDATA n3 = UDATA())
    {
        return um->pushUndo(obj, cn, 0, n1, n2, n3);
    }
    bool step(bool redo)
    {
        int32_t idx = 0;
        sBox box{};
        // Each step runs on layer 0, and the index and box it reports are thrown away.
        return redo ? um->popRedo(idx, stack.getLayer(0), box) : um->popUndo(idx, stack.getLayer(0), box);
    }
};

TEST_F(MaskListUndo, InsertedMaskLeavesAndReturns)
{
    masks.setCurIndex(1);
    // UDATA::halves(0, 1) carries two current indices; the test expects 0 after the undo and 1
    // after the redo.
    ASSERT_TRUE(push(nullptr, udcnMaskInsert, 1, sel->uniqueID, UDATA::halves(0, 1)));
    ASSERT_TRUE(step(false));
    EXPECT_EQ(masks.getMaskCount(), 1);
    EXPECT_EQ(masks.curIndex, 0);
    ASSERT_TRUE(step(true));
    EXPECT_EQ(masks.getMask(1), sel);
    EXPECT_EQ(sel->index, 1);
    EXPECT_EQ(masks.curIndex, 1);
    // Undone and then overtaken by a push: the record frees the mask (the sanitizer checks).
    ASSERT_TRUE(step(false));
    // Any push clears redo, which drops the undone insert record; the mask is not put back, so the
    // count stays 1.
    ASSERT_TRUE(push(nullptr, udcnMaskActivate, 0, 0, 0));
    EXPECT_EQ(masks.getMaskCount(), 1);
}

TEST_F(MaskListUndo, InversionIsUndoneExactly)
{
    const std::vector<uint8_t> before = maskfix::flat(*sel);
    // The record is pushed before the inversion. Redo must give 255 minus each byte: {0, 255, 128,
    // 7} becomes {255, 0, 127, 248}.
    ASSERT_TRUE(push(nullptr, udcnMaskInvert, 1, sel->uniqueID));
    ASSERT_TRUE(masks.invertMask(1));
    ASSERT_NE(maskfix::flat(*sel), before);
    ASSERT_TRUE(step(false));
    EXPECT_EQ(maskfix::flat(*sel), before);
    ASSERT_TRUE(step(true));
    EXPECT_EQ(maskfix::flat(*sel), (std::vector<uint8_t>{255, 0, 127, 248}));
}

TEST_F(MaskListUndo, ReplacedMaskMakesTheStepFail)
{
    // The move record names index 1. Once `sel` is replaced there, the id no longer matches, the
    // step fails, the record is dropped and `other` does not move.
    ASSERT_TRUE(push(nullptr, udcnMaskMovePos, 1, 3, 3));
    CMaskData* other = maskfix::makeMask(1, 2, 2, TPoint{0, 0}, {1, 1, 1, 1});
    CMaskData* old = other;
    // replaceMask puts `other` at index 1 and passes the previous mask (`sel`) back through `old`,
    // which the test then deletes.
    ASSERT_TRUE(masks.replaceMask(1, old));
    EXPECT_FALSE(step(false));
    EXPECT_EQ(um->getUndoCnt(), 0);
    EXPECT_EQ(other->viewPos.x, 0);
    delete old;

    // The list never gives up its last entry: such a step fails too.
    CMaskData* first = masks.getMask(0);
    ASSERT_TRUE(push(nullptr, udcnMaskInsert, 0, first->uniqueID,
                     UDATA::halves(0, 0)));
    CMaskData* taken = nullptr;
    // This takes `other` back out, leaving one mask, so undoing an insert would have to remove the
    // last one.
    ASSERT_TRUE(masks.removeMask(1, taken));
    delete taken;
    EXPECT_FALSE(step(false));
    EXPECT_EQ(masks.getMaskCount(), 1);
}

TEST_F(MaskListUndo, BoundMaskExchangesWithTheOldTarget)
{
    CMaskData* target = maskfix::makeMask(1, 2, 2, TPoint{0, 0}, {9, 9, 9, 9});
    CMaskData* was = target;
    // replaceMask stands for the bind's own effect. The record pushed next holds `sel`, index 1
    // and matAdd, and stepping must swap `sel` and `target` back and forth.
    ASSERT_TRUE(masks.replaceMask(1, was));  // the bind put `target` in place of `sel`
    ASSERT_EQ(was, sel);
    ASSERT_TRUE(push(sel, udcnMaskBind, 0, 1, matAdd));
    ASSERT_TRUE(step(false));
    EXPECT_EQ(masks.getMask(1), sel);
    ASSERT_TRUE(step(true));
    EXPECT_EQ(masks.getMask(1), target);
    // The redo also sets the index of the mask it puts back.
    EXPECT_EQ(target->index, 1);
}

}  // namespace
