/*
 * Covers CLayerMngr, the ordered layer stack with index 0 at the bottom. Nesting is carried by
 * each layer's groupLevel: a head is followed upward by members at higher levels, and underLyrClip
 * ties a layer to the unclipped layer below it. The tests go through group and clipping queries,
 * moves of whole blocks, insertion and its limits, visibility, captions, id lookup, the stack's
 * role as an undo record and doUndo or doRedo against a document history. Message boxes go to a
 * FakeMessageBoxes so that warnings can be counted and their text checked.
 */
#include "document/layer_mngr.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "platform/scoped_install.h"

namespace {

using platform::FakeMessageBoxes;

class LayerStack : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the fake boxes are installed before mngr is
    // built and removed only after it is destroyed.
    std::shared_ptr<FakeMessageBoxes> boxes = std::make_shared<FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    CLayerMngr mngr{24};

    // Bare layers (no image) with the given group levels, bottom first.
    void build(const std::vector<int>& levels, const std::vector<bool>& clipped = {})
    {
        for (size_t i = 0; i < levels.size(); ++i) {
            // Each layer gets index i and is inserted at i, which appends it, so the returned
            // index must equal i.
            auto* ld = new CLayerData(int32_t(i), false);
            ld->visible = true;
            ld->setGroupLevel(levels[i]);
            // A shorter clipped list leaves the remaining layers unclipped.
            ld->underLyrClip = i < clipped.size() && clipped[i];
            ASSERT_EQ(mngr.insertLayer(int32_t(i), ld), int32_t(i));
        }
    }
    std::vector<int> levels() const
    {
        std::vector<int> v;
        for (int i = 0; i < mngr.getLayerCount(); ++i) v.push_back(mngr.getLayer(i)->groupLevel);
        return v;
    }
    std::vector<int> ids() const
    {
        std::vector<int> v;
        for (int i = 0; i < mngr.getLayerCount(); ++i) v.push_back(mngr.getLayer(i)->uniqueID);
        return v;
    }
    void expectRenumbered() const
    {
        // After each change every layer's stored index must match its position.
        for (int i = 0; i < mngr.getLayerCount(); ++i) ASSERT_EQ(mngr.getLayer(i)->index, i);
    }
};

TEST_F(LayerStack, GroupQueries)
{
    // 0 heads a group of 1..3; 2 heads a group of 3.
    build({0, 1, 1, 2, 0});
    struct Case {
        int idx, members, parent, lvlmax;
        bool in, out, bindBelow;
    };
    const Case cases[] = {
        {0, 3, -1, 0, false, false, false},
        {1, 0, 0, 1, false, true, true},
        {2, 1, 0, 1, true, true, false},
        {3, 0, 2, 2, false, true, true},
        {4, 0, -1, 2, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idx);
        // The -9 sentinel shows whether lvlmax was written. It is checked only when a parent is
        // found; in these cases it equals the layer's own level.
        int lvlmax = -9;
        EXPECT_EQ(mngr.countGroupMember(c.idx, true), c.members);
        EXPECT_EQ(mngr.findGroupParent(c.idx, lvlmax, true), c.parent);
        if (c.parent >= 0) {
            EXPECT_EQ(lvlmax, c.lvlmax);
        }
        // In these cases grouping in is allowed exactly when the next lower layer's level is at
        // least the layer's own level: layer 2 sits above 1 at the same level, and layer 4 sits
        // above level 2.
        EXPECT_EQ(mngr.canGroupIn(c.idx, true), c.in);
        EXPECT_EQ(mngr.canGroupOut(c.idx, true), c.out);
        // Binding below holds for layers 1 and 3, whose next lower layer is their own parent.
        EXPECT_EQ(mngr.canBindBelow(c.idx), c.bindBelow);
    }
    EXPECT_EQ(mngr.countGroupMember(5, true), -1);
    EXPECT_EQ(mngr.getMaxGroupLevel(), 2);

    // The head takes its members along.
    EXPECT_TRUE(mngr.doGroup(2, true, true));
    EXPECT_EQ(levels(), (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_TRUE(mngr.doGroup(2, false, true));
    EXPECT_EQ(levels(), (std::vector<int>{0, 1, 1, 2, 0}));
    EXPECT_FALSE(mngr.doGroup(0, false, true));
    // The count of 100 is cut to the two layers from index 3 up, and each rises one level, so
    // layer 3 goes 2 to 3 and layer 4 goes 0 to 1.
    EXPECT_EQ(mngr.modifyGroup(3, 100, 1, true), 2);
    EXPECT_EQ(levels(), (std::vector<int>{0, 1, 1, 3, 1}));
}

TEST_F(LayerStack, GroupingInStopsBelowLevel249)
{
    build({0, 0, 248});
    EXPECT_TRUE(mngr.canGroupIn(1, true));
    mngr.getLayer(2)->setGroupLevel(249);
    // With a member already at 249, raising the head's group would go past the limit, so it is
    // refused; at 248 it was allowed.
    EXPECT_FALSE(mngr.canGroupIn(1, true));
    // setGroupLevel clamps to 250 and addGroupLevel clamps to 0, and each returns the stored
    // level.
    EXPECT_EQ(mngr.getLayer(2)->setGroupLevel(300), 250);
    EXPECT_EQ(mngr.getLayer(2)->addGroupLevel(-400), 0);
    CLayerMngr empty(4);
    // An empty stack reports -1, below any real level.
    EXPECT_EQ(empty.getMaxGroupLevel(), -1);
}

TEST_F(LayerStack, VisibleParents)
{
    build({0, 1, 2});
    EXPECT_TRUE(mngr.isTopParentVis(2, true));
    // A top-level layer has no parent to be visible.
    EXPECT_FALSE(mngr.isTopParentVis(0, true));
    mngr.getLayer(1)->visible = false;
    // The hidden direct parent is skipped, and the search continues down to layer 0.
    EXPECT_EQ(mngr.findGroupVisibleParent(2, true), 0);
    EXPECT_FALSE(mngr.isTopParentVis(2, true));
    mngr.getLayer(0)->visible = false;
    EXPECT_EQ(mngr.findGroupVisibleParent(2, true), -1);
}

TEST_F(LayerStack, MovingGroupBlocks)
{
    // A, B heading C, D.
    build({0, 0, 1, 0});
    const std::vector<int> id = ids();
    EXPECT_FALSE(mngr.canMoveLayers(1, 1, 2, true));  // onto itself
    EXPECT_FALSE(mngr.canMoveLayers(3, 1, 2, true));  // just above itself
    // Moving the head B alone would leave its member behind, so only whole groups can move.
    EXPECT_FALSE(mngr.canMoveLayers(0, 1, 1, true));  // not the whole group
    EXPECT_FALSE(mngr.canMoveLayers(5, 1, 2, true));
    // A refused move returns -1 and changes nothing.
    EXPECT_EQ(mngr.moveLayers(3, 1, 2), -1);

    // Down to the bottom.
    EXPECT_EQ(mngr.moveLayers(0, 1, 2), 0);
    EXPECT_EQ(ids(), (std::vector<int>{id[1], id[2], id[0], id[3]}));
    EXPECT_EQ(levels(), (std::vector<int>{0, 1, 0, 0}));
    expectRenumbered();

    // Up to the top.
    EXPECT_EQ(mngr.moveLayers(4, 0, 2), 2);
    EXPECT_EQ(ids(), (std::vector<int>{id[0], id[3], id[1], id[2]}));
    EXPECT_EQ(levels(), (std::vector<int>{0, 0, 0, 1}));

    // Just above a group head: the layer joins the group.
    EXPECT_EQ(mngr.moveLayers(3, 0, 1), 2);
    EXPECT_EQ(ids(), (std::vector<int>{id[3], id[1], id[0], id[2]}));
    EXPECT_EQ(levels(), (std::vector<int>{0, 0, 1, 1}));
    expectRenumbered();
}

TEST_F(LayerStack, ClippingQueries)
{
    // Layers 1 and 2 clip to layer 0, and layer 3 stands alone.
    build({0, 0, 0, 0}, {false, true, true, false});
    struct Case {
        int idx, members, parent;
        bool group, upper;
    };
    const Case cases[] = {
        {0, 2, 0, true, true},
        {1, 0, 0, true, true},
        {2, 0, 0, true, false},
        {3, 0, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idx);
        EXPECT_EQ(mngr.countClipMember(c.idx), c.members);
        EXPECT_EQ(mngr.getClipParent(c.idx), c.parent);
        EXPECT_EQ(mngr.isClippingGroup(c.idx), c.group);
        // Layers 0 and 1 each have a clipped layer directly above; layer 2 does not.
        EXPECT_EQ(mngr.isClippingOfUpperLayer(c.idx), c.upper);
    }
    EXPECT_EQ(mngr.getClipParent(9), -1);
    // Releasing from a member clears the flag on every clipped layer of its group. Once released,
    // the group has nothing left, so releasing from its base fails.
    EXPECT_TRUE(mngr.releaseClipGroup(2));
    EXPECT_FALSE(mngr.isClippingLayer(1));
    EXPECT_FALSE(mngr.isClippingLayer(2));
    EXPECT_FALSE(mngr.releaseClipGroup(0));
}

TEST_F(LayerStack, InsertingBelowAClippedLayerJoinsItsGroup)
{
    mngr.wholeSize = sSize{40, 30};
    ASSERT_EQ(mngr.addLayer(40, 30, LM_STD, false, 255, true), 0);
    ASSERT_EQ(mngr.addLayer(40, 30, LM_STD, false, 255, true), 1);
    mngr.getLayer(1)->underLyrClip = true;
    // A layer inserted under a clipped layer joins that clipping group. Its other arguments set
    // the mode, opacity 128 and hidden state.
    ASSERT_EQ(mngr.insertLayer(1, 40, 30, LM_MUL, false, 128, false), 1);
    const CLayerData* ld = mngr.getLayer(1);
    EXPECT_TRUE(ld->underLyrClip);
    EXPECT_EQ(ld->trans, 128);
    EXPECT_FALSE(ld->visible);
    EXPECT_EQ(ld->mode, LM_MUL);
    EXPECT_EQ(mngr.countClipMember(0), 2);
    // Above an unclipped layer it stays unclipped; past the end it appends.
    ASSERT_EQ(mngr.insertLayer(0, 40, 30, LM_STD, false, 255, true), 0);
    EXPECT_FALSE(mngr.getLayer(0)->underLyrClip);
    EXPECT_EQ(mngr.addLayerAt(99, 40, 30, LM_STD, false, 255, true), 4);
    EXPECT_FALSE(mngr.getLayer(4)->underLyrClip);
    expectRenumbered();
    // After these inserts curIndex stays 0.
    EXPECT_EQ(mngr.curIndex, 0);
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(LayerStack, CreationFailuresWarnAndChangeNothing)
{
    struct Case {
        int idx, w, h, mode;
        const char* text;
    };
    const Case cases[] = {
        {-1, 10, 10, LM_STD, "不正なレイヤインデックスです!"},
        {0, 0, 10, LM_STD, "レイヤの初期化に失敗しました!"},
        {0, 10, 10, LM_MAX_NUM, "レイヤの初期化に失敗しました!"},
    };
    for (const Case& c : cases) {
        boxes->shown.clear();
        EXPECT_EQ(mngr.insertLayer(c.idx, c.w, c.h, c.mode, false, 255, true), -1);
        ASSERT_EQ(boxes->shown.size(), 1u);
        // Each failure shows exactly one warning with the given text and adds no layer.
        EXPECT_EQ(boxes->shown[0].text, c.text);
    }
    auto* ld = new CLayerData(0, false);
    // A refused layer is not adopted, so the caller still owns it and must delete it.
    EXPECT_EQ(mngr.insertLayer(-2, ld), -1);
    delete ld;
    EXPECT_EQ(mngr.getLayerCount(), 0);
    // An empty stack has no current layer, which is -1.
    EXPECT_EQ(mngr.curIndex, -1);
}

TEST_F(LayerStack, HoldsAtMost10000Layers)
{
    CLayerMngr big(24);
    // The constructor argument is not the limit: 24 still gives room for 10000 layers.
    EXPECT_EQ(big.limitNum, 10000);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(big.insertLayer(i, new CLayerData(i, false)), i);
    EXPECT_FALSE(big.canAddLayer());
    auto* extra = new CLayerData(0, false);
    EXPECT_EQ(big.insertLayer(0, extra), -1);  // still the caller's
    delete extra;
    EXPECT_EQ(big.addLayer(4, 4, LM_STD, false, 255, true), -1);
    EXPECT_EQ(big.getLayerCount(), 10000);
    EXPECT_TRUE(big.deleteAt(5000));
    EXPECT_TRUE(big.canAddLayer());
    // deleteAll returns how many layers it removed.
    EXPECT_EQ(big.deleteAll(), 9999);
}

TEST_F(LayerStack, ListOperations)
{
    build({0, 0, 0});
    const std::vector<int> id = ids();
    EXPECT_EQ(mngr.moveLayer(2, 2), -1);
    // A source index outside the stack is refused.
    EXPECT_EQ(mngr.moveLayer(0, 7), -1);
    // The arguments are destination then source; a destination past the top is clamped, so layer 0
    // moves to index 2.
    EXPECT_EQ(mngr.moveLayer(100, 0), 2);
    EXPECT_EQ(ids(), (std::vector<int>{id[1], id[2], id[0]}));
    // A negative destination clamps to the bottom.
    EXPECT_EQ(mngr.moveLayer(-5, 2), 0);
    EXPECT_EQ(ids(), (std::vector<int>{id[0], id[1], id[2]}));
    expectRenumbered();

    EXPECT_EQ(mngr.setCurIndex(2), 2);
    // An index past the top clamps to the last layer.
    EXPECT_EQ(mngr.setCurIndex(3), 2);
    CLayerData* top = mngr.removeAt(2);
    ASSERT_NE(top, nullptr);
    // removeAt returns the layer without freeing it, and curIndex falls back to a remaining layer.
    EXPECT_EQ(mngr.curIndex, 1);
    // The replaced layer goes back to the caller to free, and the newcomer takes over index 0.
    CLayerData* old = mngr.__replaceLayerData(0, top);
    EXPECT_EQ(old->uniqueID, id[0]);
    EXPECT_EQ(mngr.getLayer(0)->index, 0);
    delete old;

    CLayerMngr other(4);
    other.insertLayer(0, new CLayerData(0, false));
    const int otherId = other.index2id(0);
    // The layers are exchanged between the two stacks, and each takes the other's place.
    EXPECT_TRUE(mngr.swapLayer(1, &other, 0, true));
    EXPECT_EQ(mngr.index2id(1), otherId);
    EXPECT_EQ(other.index2id(0), id[1]);
    EXPECT_FALSE(mngr.swapLayer(5, &other, 0, true));
}

TEST_F(LayerStack, CaptionsCountNamedLayers)
{
    build({0, 0});
    mngr.setDefaultCaption(0, 1);
    mngr.setDefaultCaption(1, 1);
    // Default titles carry a running number from the count of named layers, so the next caption
    // offers number 3.
    EXPECT_EQ(mngr.getLayer(0)->title, "レイヤ1");
    EXPECT_EQ(mngr.getLayer(1)->title, "レイヤ2");
    EXPECT_EQ(mngr.getNextCaption(), "レイヤ3");
    mngr.copyCaption(0, 1);
    // copyCaption copies layer 1's title onto layer 0.
    EXPECT_EQ(mngr.getLayer(0)->title, "レイヤ2");
}

TEST_F(LayerStack, Visibility)
{
    build({0, 0, 0, 0});
    mngr.visAll(false);
    EXPECT_EQ(mngr.getFirstVisIndex(), -1);
    // The count of 100 is cut to the two layers from index 2 up.
    EXPECT_EQ(mngr.changeVis(2, 100, true), 2);
    EXPECT_EQ(mngr.getVisibleCount(), 2);
    EXPECT_EQ(mngr.getFirstVisIndex(), 2);
    std::vector<uint8_t> bk;
    mngr.makeVisBackup(bk, true);
    // The backup holds one 0 or 1 per layer, bottom first.
    EXPECT_EQ(bk, (std::vector<uint8_t>{0, 0, 1, 1}));
    mngr.visFlip();
    EXPECT_EQ(mngr.getFirstVisIndex(), 0);
    EXPECT_TRUE(mngr.visOnly(3));
    EXPECT_EQ(mngr.getVisibleCount(), 1);
    // An index past the top is refused.
    EXPECT_FALSE(mngr.visOnly(4));
    // A negative start changes no layer.
    EXPECT_EQ(mngr.changeVis(-1, 2, true), 0);
}

TEST_F(LayerStack, IdsAreNeverReusedAndNeverCut)
{
    build({0, 0});
    const int a = mngr.index2id(0), b = mngr.index2id(1);
    EXPECT_NE(a, b);
    EXPECT_EQ(mngr.index2id(-1), -1);
    EXPECT_EQ(mngr.findLayer(b), 1);
    int idx = -9;
    CLayerData* ld = nullptr;
    EXPECT_TRUE(mngr.findLayer(a, idx, ld));
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(ld, mngr.getLayer(0));
    mngr.deleteAt(0);
    // The deleted id is no longer found, and the out-parameter form also clears the layer pointer.
    EXPECT_EQ(mngr.findLayer(a), -1);
    EXPECT_FALSE(mngr.findLayer(a, idx, ld));
    EXPECT_EQ(ld, nullptr);
    // A fresh layer takes a new id, beyond those already given.
    auto* fresh = new CLayerData(0, false);
    EXPECT_GT(fresh->uniqueID, b);
    mngr.insertLayer(0, fresh);
    // Ids beyond 16 bits are kept whole.
    mngr.getLayer(0)->__setUniqueID(0x12345);
    EXPECT_EQ(mngr.findLayer(0x12345), 0);
    // Lookup compares the whole id, so a match on the low 16 bits alone is not enough.
    EXPECT_EQ(mngr.findLayer(0x2345), -1);
}

TEST(LayerStackKept, UndoRecordsKeepStacksAndLayersThroughTheirBase)
{
    auto* saved = new CLayerMngr(4);
    saved->wholeSize = sSize{40, 40};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(saved->addLayer(40, 40, LM_STD, false, 255, true), i);
    int64_t layerBytes = 0;
    for (int i = 0; i < 3; ++i) layerBytes += saved->getLayer(i)->calcMemSize();
    // The test takes ownership of layers 1 and 2 ahead of the record releasing them below.
    std::unique_ptr<CLayerData> l1(saved->getLayer(1)), l2(saved->getLayer(2));
    CUndoObject* kept = saved;
    // Through the base, the stack's size is the sum of its layers' sizes.
    EXPECT_EQ(kept->calcMemSize(), layerBytes);
    EXPECT_GT(layerBytes, 0);
    saved->setCurIndex(2);
    // Layers 1 and 2 are back in the document: the record lets go of them.
    kept->takeOutLayersAbove(0);
    EXPECT_EQ(saved->getLayerCount(), 1);
    EXPECT_EQ(saved->curIndex, 0);
    delete kept;  // frees layer 0 only
    // The layer taken out keeps its old index.
    EXPECT_EQ(l2->index, 2);
    CUndoObject* layer = l1.release();
    EXPECT_GT(layer->calcMemSize(), 0);
    delete layer;
}

// A document history holding one record, for doUndo / doRedo.
class FakeStackUndo : public ILayerStackUndo {
public:
    bool has = true;
    // The record starts with layer id -1 until a test sets it.
    CUndoData top{-1};
    bool popResult = true;
    int dropped = 0, cleared = 0;
    // A non-null sentinel, so that a later nullptr proves the stack passed no layer.
    CLayerData* poppedInto = reinterpret_cast<CLayerData*>(1);
    CUndoData* getTop(bool) override { return has ? &top : nullptr; }
    void dropTop(bool) override { ++dropped; }
    bool popTop(bool, CLayerData* ld, sRect& rect) override
    {
        poppedInto = ld;
        // A fixed rectangle lets the test see that doUndo copies out what popTop reports.
        rect = sRect{{{1, 2, 3, 4}}};
        return popResult;
    }
    void clearAll() override { ++cleared; }
};

TEST_F(LayerStack, DocumentUndoFindsTheLayerById)
{
    build({0, 0});
    FakeStackUndo um;
    int32_t idx = -9;
    sRect r{};
    udUpdateType ut = 0;
    um.top.layerID = mngr.index2id(1);
    um.top.cmdName = udcnValueLayerName;
    // The record's layerID is resolved to index 1, that layer receives the pop, and the update
    // type comes from the record.
    EXPECT_TRUE(mngr.doUndo(&um, idx, r, ut));
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(um.poppedInto, mngr.getLayer(1));
    EXPECT_EQ(r.x1, 3);
    EXPECT_EQ(ut, um.top.getUpdateType());
    EXPECT_NE(ut, 0);

    // The layer is gone: the record is dropped.
    um.top.layerID = 0x7FFFFFF0;
    // No layer has this id, so the record is dropped and the step fails.
    EXPECT_FALSE(mngr.doRedo(&um, idx, r, ut));
    EXPECT_EQ(um.dropped, 1);
    // A record of the stack itself still applies, without a layer.
    um.top.dataType = uddtComplex;
    EXPECT_TRUE(mngr.doUndo(&um, idx, r, ut));
    EXPECT_EQ(um.poppedInto, nullptr);
    // A failed step clears the history; only undo says so.
    um.popResult = false;
    EXPECT_FALSE(mngr.doUndo(&um, idx, r, ut));
    EXPECT_FALSE(mngr.doRedo(&um, idx, r, ut));
    // Each failed pop clears the history once, giving two clears, but only undo shows a warning.
    EXPECT_EQ(um.cleared, 2);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "アンドゥに失敗しました!\rすべてのアンドゥはクリアされます!");
    um.has = false;
    EXPECT_FALSE(mngr.doUndo(&um, idx, r, ut));
    // Both an empty history and a null history fail.
    EXPECT_FALSE(mngr.doUndo(nullptr, idx, r, ut));
}

}  // namespace
