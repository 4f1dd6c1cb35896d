/*
 * Tests CUndoMngrEx over a three-layer 64×64 CLayerMngr and the FakePaper. It covers how the heavy
 * and total limits trim the undo list, how pushes clear redo, and how image, alpha, command and
 * value records restore their targets when stepped through the stack's doUndo and doRedo. make()
 * rebuilds the manager with one limit used for both lists, which also empties the history, and
 * kinds() sums up a list top first. One test makes allocations fail after every possible count, to
 * check that an image or alpha step either completes or leaves the layer and both lists exactly as
 * they were.
 */
#include "document/undo_mngr_ex.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "tests/document/undo_fakes.h"
#include "tests/support/raster_fixtures.h"

namespace {

using platform::FakeMessageBoxes;
using undofake::FakePaper;

using testsupport::box;
using testsupport::pixelsOf;
using undofake::paint;

class DocUndo : public ::testing::Test {
protected:
    std::shared_ptr<FakeMessageBoxes> boxes = std::make_shared<FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    CLayerMngr stack{24};
    FakePaper paper;
    std::unique_ptr<CUndoMngrEx> um;

    void SetUp() override
    {
        // The whole size is set before the layers are added, and every layer here is 64×64.
        stack.wholeSize = sSize{64, 64};
        for (int i = 0; i < 3; ++i) ASSERT_EQ(stack.addLayer(64, 64, LM_STD, false, 255, true), i);
        paper.stack = &stack;
        make(3);
    }
    // The same limit goes to both undo and redo; any earlier manager and its history are
    // destroyed.
    void make(int limit) { um = std::make_unique<CUndoMngrEx>(&paper, &stack, limit, limit, 32); }
    CLayerData* layer(int i) { return stack.getLayer(i); }

    bool pushImage(int l = 0)
    {
        sBox b = box(0, 0, 8, 8);
        // An image record on an 8×8 box at the origin, which counts as heavy.
        return um->pushUndo(layer(l), b, udcnImageBox);
    }
    // kinds() reads `v` back from the record's dataVal1.
    bool pushValue(int v) { return um->pushUndo(layer(0), UDATA(v), UDATA(0), udcnValueLayerTrans); }
    bool pushMaskActivate() { return um->pushUndo(nullptr, udcnMaskActivate, 0, 0, 0, 0); }

    // The records of a list, top first: "I" an image record, else the
    // value a value record was pushed with.
    static std::vector<std::string> kinds(const CUndoList& list)
    {
        std::vector<std::string> v;
        for (int i = 0; i < list.getCount(); ++i) {
            const CUndoData* ud = list.getAt(i);
            // Index 0 is the top. "M" covers every other record, such as mask records.
            if (ud->hasImage())
                v.push_back("I");
            else if (ud->dataType == uddtValue)
                v.push_back(std::to_string(ud->dataVal1.val()));
            else
                v.push_back("M");
        }
        return v;
    }

    // Going through the stack lets it find the record's layer; idx, r and ut receive the layer
    // index, changed rectangle and update type.
    bool undo(int32_t& idx, sRect& r, udUpdateType& ut) { return stack.doUndo(um.get(), idx, r, ut); }
    bool redo(int32_t& idx, sRect& r, udUpdateType& ut) { return stack.doRedo(um.get(), idx, r, ut); }
    bool undo()
    {
        int32_t idx = -1;
        sRect r{};
        udUpdateType ut = 0;
        return undo(idx, r, ut);
    }
    bool redo()
    {
        int32_t idx = -1;
        sRect r{};
        udUpdateType ut = 0;
        return redo(idx, r, ut);
    }
};

// ---- limits ----

TEST_F(DocUndo, HeavyLimitDropsOldestRecordsBeforeThePush)
{
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pushImage());
    // A light push also makes room under the heavy limit.
    ASSERT_TRUE(pushValue(7));
    // Three images sat at the heavy limit of 3, so the light push dropped the bottom image first.
    EXPECT_EQ(kinds(um->undoList), (std::vector<std::string>{"7", "I", "I"}));

    // A fourth image drops bottom records until two heavy ones remain.
    make(3);
    ASSERT_TRUE(pushImage());
    ASSERT_TRUE(pushValue(1));
    ASSERT_TRUE(pushImage());
    ASSERT_TRUE(pushImage());
    ASSERT_TRUE(pushImage());
    // The light record at the bottom stays: the heavy count fell under the limit first.
    EXPECT_EQ(kinds(um->undoList), (std::vector<std::string>{"I", "I", "I", "1"}));
    // After the push the heavy count equals the limit again.
    EXPECT_EQ(CUndoMngrEx::countHeavy(um->undoList), 3);
}

TEST_F(DocUndo, TotalLimitIsUndoLimitPlusThirtyTwo)
{
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pushImage());
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(pushValue(i));
    std::vector<std::string> want;
    for (int i = 39; i >= 5; --i) want.push_back(std::to_string(i));
    // 43 pushes against a total of 35 records (the limit of 3 plus 32): all three images and
    // values 0 to 4 go from the bottom, leaving 39 down to 5.
    EXPECT_EQ(kinds(um->undoList), want);

    // A mask push does not trim; the next push of another kind does.
    ASSERT_TRUE(pushMaskActivate());
    EXPECT_EQ(um->getUndoCnt(), 36);
    ASSERT_TRUE(pushValue(40));
    // From 36 records, two go at the bottom so that the new one makes 35.
    EXPECT_EQ(um->getUndoCnt(), 35);
}

TEST_F(DocUndo, ChangeLimitTrimsHeavyRecordsFromTheBottom)
{
    // Four image and value pairs give, top first, 3 I 2 I 1 I 0 I.
    make(10);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(pushImage());
        ASSERT_TRUE(pushValue(i));
    }
    // Asking for the limits the manager already has reports false.
    EXPECT_FALSE(um->changeLimit(10, 10));
    EXPECT_TRUE(um->changeLimit(2, 5));
    EXPECT_EQ(um->undoMaxCnt, 2);
    EXPECT_EQ(um->redoMaxCnt, 2);  // never above the undo limit
    // From the bottom, the records go (I, 0, I) until two heavy records remain; the light record 1
    // sits above them and stays.
    EXPECT_EQ(kinds(um->undoList), (std::vector<std::string>{"3", "I", "2", "I", "1"}));

    // Zero disables every push and leaves no heavy record.
    EXPECT_TRUE(um->changeLimit(0, 0));
    EXPECT_EQ(kinds(um->undoList), (std::vector<std::string>{"3"}));
    EXPECT_FALSE(pushValue(9));
    EXPECT_FALSE(pushImage());
    // A negative limit is refused and the redo limit keeps its 0.
    EXPECT_FALSE(um->changeLimit(-4, 8));
    EXPECT_EQ(um->redoMaxCnt, 0);
}

TEST_F(DocUndo, EveryPushClearsRedo)
{
    ASSERT_TRUE(pushImage());
    ASSERT_TRUE(pushValue(3));
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    EXPECT_EQ(um->getRedoCnt(), 2);
    ASSERT_TRUE(pushMaskActivate());
    EXPECT_EQ(um->getRedoCnt(), 0);
    // Both undone records sat in redo, so the undo list holds only the mask record.
    EXPECT_EQ(um->getUndoCnt(), 1);
}

TEST_F(DocUndo, TopsAndPops)
{
    // Preset to a non-null value, to show that getTopUndo writes nullptr when the list is empty.
    CUndoData* top = reinterpret_cast<CUndoData*>(1);
    EXPECT_FALSE(um->getTopUndo(top));
    EXPECT_EQ(top, nullptr);
    EXPECT_EQ(um->getTopUndoLayerID(), -1);
    EXPECT_FALSE(um->popUndo());
    ASSERT_TRUE(pushImage(1));
    EXPECT_TRUE(um->getTopUndo(top));
    EXPECT_EQ(um->getTopUndoLayerID(), layer(1)->uniqueID);
    ASSERT_TRUE(undo());
    EXPECT_EQ(um->getTopRedoLayerID(), layer(1)->uniqueID);
    // The argument-free pop discards the redo record without applying it, so redo ends up empty.
    EXPECT_TRUE(um->popRedo());
    EXPECT_FALSE(um->getTopRedo(top));

    CLayerMngr other(4);
    // Each call swaps the owner and returns the previous one, so the second call restores `stack`.
    EXPECT_EQ(um->__replaceOwner(&other), &stack);
    EXPECT_EQ(um->__replaceOwner(&stack), &other);
}

// ---- image, alpha and command records through the layer stack ----

TEST_F(DocUndo, ImageUndoRedoRestoresTheExactBytes)
{
    CLayerData* ld = layer(1);
    paint(*ld->imageTC, 1);
    const std::vector<uint32_t> before = pixelsOf(*ld->imageTC);
    sBox b = box(5, 5, 10, 10);
    ASSERT_TRUE(um->pushUndo(ld, b, udcnImageStroke));
    EXPECT_EQ(b.w, 32);  // widened to the block grid
    paint(*ld->imageTC, 2);
    const std::vector<uint32_t> after = pixelsOf(*ld->imageTC);

    int32_t idx = -1;
    sRect r{};
    // Preset to a nonzero value, to show that the undo writes 0.
    udUpdateType ut = 0xFFFF;
    ASSERT_TRUE(undo(idx, r, ut));
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(ut, 0);
    // The rectangle covers the whole widened 32×32 block.
    EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{0, 0, 32, 32}));
    std::vector<uint32_t> want = after;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) want[size_t(y * 64 + x)] = before[size_t(y * 64 + x)];
    EXPECT_EQ(pixelsOf(*ld->imageTC), want);
    ASSERT_TRUE(redo(idx, r, ut));
    EXPECT_EQ(pixelsOf(*ld->imageTC), after);
}

namespace {

// Block and row allocations share one budget; the first one past it fails.
int g_allocsLeft = 0;
bool g_allocFailed = false;
// Post-decrement lets the first g_allocsLeft calls through; each later call returns null and sets
// the flag.
void* budgetAlloc(size_t n)
{
    if (g_allocsLeft-- > 0) return std::malloc(n);
    g_allocFailed = true;
    return nullptr;
}

}  // namespace

// An image or alpha step with memory running out after every number of
// allocations: it either completes, or answers false with the layer and both
// lists exactly as they were (and then goes through once memory is back).
// The block orders make the step commit blocks, release them, both at once
// (where a rollback would need what the step released), or only rewrite them.
TEST_F(DocUndo, StepShortOfMemoryCompletesOrChangesNothing)
{
    CLayerData* ld = layer(0);
    CBlockVMTC& img = *ld->imageTC;
    // A layer state: 'P'/'Q' painted (two patterns), 'U' one uniform value
    // (its rows released), 'L'/'R' the left/right block column painted and
    // the other uniform.
    auto setState = [&](char st) {
        img.PixelFill(0x80402010u);
        if (st == 'P' || st == 'Q') paint(img, st == 'P' ? 7 : 8);
        if (st == 'L' || st == 'R') {
            // The 64-wide image has two 32-wide block columns, and x0 picks which one gets
            // painted.
            const int x0 = st == 'L' ? 0 : 32;
            for (int y = 0; y < 64; ++y)
                for (int x = x0; x < x0 + 32; ++x) img.setPixel(x, y, uint32_t(x * 2654435761u ^ y * 40503u) * 2246822519u);
        }
        // Every state is shrunk after it is built, so the step meets the compact form of its
        // uniform blocks.
        img.shrinkMemory();
    };
    const struct {
        const char* order;  // state when recorded, state now
    } orders[] = {{"PU"}, {"UP"}, {"LR"}, {"PQ"}};
    const udCmdName kinds[] = {udcnImageBox, udcnAlphaFill};

    for (const auto& o : orders) {
        for (udCmdName cn : kinds) {
            for (bool redoStep : {false, true}) {
                const std::string what = std::string(o.order) + (cn == udcnImageBox ? " image " : " alpha ") +
                                         (redoStep ? "redo" : "undo");
                bool done = false;
                // Each k allows k allocations. The loop ends at the first k whose step runs
                // without any failed allocation, and it must reach that within 64 tries.
                for (int k = 0; !done && k < 64; ++k) {
                    SCOPED_TRACE(what + " after " + std::to_string(k) + " allocations");
                    // A fresh manager and layer state on every try, so a failed try leaves nothing
                    // behind for the next one.
                    make(3);
                    setState(o.order[0]);
                    const std::vector<uint32_t> then = pixelsOf(img);
                    sBox b = box(0, 0, 64, 64);
                    ASSERT_TRUE(um->pushUndo(ld, b, cn));
                    setState(o.order[1]);
                    const std::vector<uint32_t> now = pixelsOf(img);
                    std::vector<uint32_t> undone = then;
                    if (cn == udcnAlphaFill)
                        for (size_t i = 0; i < undone.size(); ++i)
                            undone[i] = (now[i] & 0x00FFFFFFu) | (then[i] & 0xFF000000u);
                    int32_t idx = -1;
                    sBox r{};
                    // For a redo, the undo runs first with normal memory, so the record sits in
                    // the redo list.
                    if (redoStep) ASSERT_TRUE(um->popUndo(idx, ld, r));
                    const std::vector<uint32_t> before = pixelsOf(img);
                    const std::vector<uint32_t> want = redoStep ? now : undone;
                    CUndoList& from = redoStep ? um->redoList : um->undoList;
                    CUndoList& to = redoStep ? um->undoList : um->redoList;
                    // Kept so a failed step can be checked to leave the same record on top, not
                    // merely the same count.
                    const CUndoData* top = from.getAt(0);
                    const int32_t fromCnt = from.getCount(), toCnt = to.getCount();

                    g_allocsLeft = k;
                    g_allocFailed = false;
                    const auto prevBlock = blockImage::setBlockAllocProc(budgetAlloc);
                    const auto prevRow = blockImage::setRowAllocProc(budgetAlloc);
                    const bool ok = redoStep ? um->popRedo(idx, ld, r) : um->popUndo(idx, ld, r);
                    blockImage::setBlockAllocProc(prevBlock);
                    // Both allocators are restored right after the step, so the checks and the
                    // retry run with normal memory.
                    blockImage::setRowAllocProc(prevRow);

                    if (ok) {
                        EXPECT_EQ(pixelsOf(img), want);
                        EXPECT_EQ(from.getCount(), fromCnt - 1);
                        EXPECT_EQ(to.getCount(), toCnt + 1);
                        // A success that still met a failed allocation worked around it; the next
                        // k is tried until a run meets none.
                        done = !g_allocFailed;
                        continue;
                    }
                    EXPECT_TRUE(g_allocFailed);
                    EXPECT_EQ(pixelsOf(img), before);
                    EXPECT_EQ(from.getCount(), fromCnt);
                    EXPECT_EQ(from.getAt(0), top);
                    EXPECT_EQ(to.getCount(), toCnt);
                    // With memory back, the same record steps through.
                    ASSERT_TRUE(redoStep ? um->popRedo(idx, ld, r) : um->popUndo(idx, ld, r));
                    EXPECT_EQ(pixelsOf(img), want);
                }
                EXPECT_TRUE(done) << what;
            }
        }
    }
}

TEST_F(DocUndo, AdoptedImageRecord)
{
    auto* img = new CBlockVMTC(64, 64);
    paint(*img, 9);
    const std::vector<uint32_t> saved = pixelsOf(*img);
    // The record adopts the standalone image and names layer 2 by index and id; undo copies it
    // into that layer.
    ASSERT_TRUE(um->pushUndo(img, udcnImageAll, 2, layer(2)->uniqueID));
    paint(*layer(2)->imageTC, 4);
    ASSERT_TRUE(undo());
    EXPECT_EQ(pixelsOf(*layer(2)->imageTC), saved);
    um->cleanAll();
    // Refused for a command that is not an image command, so the test still owns the image and
    // deletes it.
    EXPECT_FALSE(um->pushUndo(img = new CBlockVMTC(8, 8), udcnValueLayerMode, 0, 0));  // not an image command
    delete img;
}

TEST_F(DocUndo, AlphaRecordRestoresAlphaOnly)
{
    CLayerData* ld = layer(0);
    paint(*ld->imageTC, 3);
    const std::vector<uint32_t> before = pixelsOf(*ld->imageTC);
    sBox b = box(0, 0, 64, 64);
    ASSERT_TRUE(um->pushUndo(ld, b, udcnAlphaFill));
    // Alpha records count as heavy, like image records.
    EXPECT_TRUE(CUndoMngrEx::isHeavy(um->undoList.getAt(0)));
    ld->imageTC->setAlphaAll(0x80);
    // The XOR leaves the alpha byte alone, so the undo must keep this colour change.
    ld->imageTC->effectXor(box(0, 0, 64, 64), 0x00FF0000u);  // a colour change the record must not touch
    const std::vector<uint32_t> after = pixelsOf(*ld->imageTC);
    ASSERT_TRUE(undo());
    std::vector<uint32_t> want = after;
    for (size_t i = 0; i < want.size(); ++i) want[i] = (want[i] & 0x00FFFFFFu) | (before[i] & 0xFF000000u);
    EXPECT_EQ(pixelsOf(*ld->imageTC), want);
    ASSERT_TRUE(redo());
    EXPECT_EQ(pixelsOf(*ld->imageTC), after);
}

TEST_F(DocUndo, CommandRecordsAreTheirOwnInverse)
{
    CLayerData* ld = layer(1);
    paint(*ld->imageTC, 5);
    ld->viewPos = TPoint{0, 0};
    ld->viewSize = sSize{48, 40};
    const std::vector<uint32_t> before = pixelsOf(*ld->imageTC);
    const struct {
        udCmdName cn;
        // With a 64×64 image and a 48×40 view at the origin, a horizontal flip moves x to 64 - 48
        // = 16 and a vertical flip moves y to 64 - 40 = 24; the inversions leave the position
        // alone.
        int viewX, viewY;  // after one application
    } rows[] = {
        {udcnCmdFlipLR, 16, 0},
        {udcnCmdFlipTB, 0, 24},
        {udcnCmdRot180, 16, 24},
        {udcnCmdNot, 0, 0},
        {udcnCmdNotAlpha, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.cn));
        sBox b = box(0, 0, 64, 64);
        ASSERT_TRUE(CUndoMngrEx::doLayerCmd(ld, row.cn, b));
        // The command has already run when it is recorded, and undo must bring back `before` and
        // the origin.
        ASSERT_TRUE(um->pushUndo(ld, b, row.cn));
        const std::vector<uint32_t> done = pixelsOf(*ld->imageTC);
        EXPECT_NE(done, before);
        EXPECT_EQ(ld->viewPos.x, row.viewX);
        EXPECT_EQ(ld->viewPos.y, row.viewY);
        ASSERT_TRUE(undo());
        EXPECT_EQ(pixelsOf(*ld->imageTC), before);
        EXPECT_EQ(ld->viewPos.x, 0);
        EXPECT_EQ(ld->viewPos.y, 0);
        ASSERT_TRUE(redo());
        EXPECT_EQ(pixelsOf(*ld->imageTC), done);
        // The closing undo returns the layer to `before` for the next row.
        ASSERT_TRUE(undo());
    }
}

TEST_F(DocUndo, WholeDocumentCommandsActOnEveryLayer)
{
    std::vector<std::vector<uint32_t>> before;
    for (int i = 0; i < 3; ++i) {
        paint(*layer(i)->imageTC, uint32_t(10 + i));
        before.push_back(pixelsOf(*layer(i)->imageTC));
    }
    sBox b = box(0, 0, 64, 64);
    // The record sits on layer 2, while the test applies the command to all three layers; undo
    // must revert every one and ask for a full update.
    ASSERT_TRUE(um->pushUndo(layer(2), b, udcnCmdVisNot));
    for (int i = 0; i < 3; ++i) CUndoMngrEx::doLayerCmd(layer(i), udcnCmdVisNot, b);
    int32_t idx = -1;
    sRect r{};
    udUpdateType ut = 0;
    ASSERT_TRUE(undo(idx, r, ut));
    EXPECT_EQ(ut, udutAll);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pixelsOf(*layer(i)->imageTC), before[size_t(i)]) << i;

    // The visible-layers form leaves a hidden layer alone both ways.
    layer(1)->visible = false;
    // The true flag picks the visible-layers form. Layer 1 is hidden and never touched by the
    // test, so after three steps it must still equal `before`.
    ASSERT_TRUE(um->pushUndo(layer(2), b, udcnCmdVisFlipTB, true));
    for (int i : {0, 2}) CUndoMngrEx::doLayerCmd(layer(i), udcnCmdVisFlipTB, b);
    ASSERT_TRUE(undo());
    ASSERT_TRUE(redo());
    ASSERT_TRUE(undo());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pixelsOf(*layer(i)->imageTC), before[size_t(i)]) << i;
}

// ---- value records ----

TEST_F(DocUndo, ValueRecordsWriteTheOldValueAndSwap)
{
    CLayerData* ld = layer(2);
    struct Row {
        udCmdName cn;
        int newValue;
        void (*set)(CLayerData&, int);
        int (*get)(const CLayerData&);
    };
    const Row rows[] = {
        {udcnValueLayerTrans, 40, [](CLayerData& l, int v) { l.trans = uint8_t(v); },
         [](const CLayerData& l) { return int(l.trans); }},
        {udcnValueLayerGroupTrans, 90, [](CLayerData& l, int v) { l.trans = uint8_t(v); },
         [](const CLayerData& l) { return int(l.trans); }},
        {udcnValueLayerDither, 0x3301,
         [](CLayerData& l, int v) {
             // 0x3301 packs the enable flag in the low byte and the dither in the next, giving
             // enabled with dither 0x33.
             l.ditherEnable = (v & 0xFF) != 0;
             l.dither = uint8_t(v >> 8);
         },
         [](const CLayerData& l) { return int(l.ditherEnable) | (l.dither << 8); }},
        {udcnValueLayerMode, LM_SCR, [](CLayerData& l, int v) { l.mode = TLayerMode(v); },
         [](const CLayerData& l) { return int(l.mode); }},
        {udcnValueLayerVisible, 0, [](CLayerData& l, int v) { l.visible = v != 0; },
         [](const CLayerData& l) { return int(l.visible); }},
        {udcnValueLayerMaskProtected, 1, [](CLayerData& l, int v) { l.maskProtected = v != 0; },
         [](const CLayerData& l) { return int(l.maskProtected); }},
        {udcnValueLayerClipping, 1, [](CLayerData& l, int v) { l.underLyrClip = v != 0; },
         [](const CLayerData& l) { return int(l.underLyrClip); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.cn));
        const int old = row.get(*ld);
        ASSERT_NE(old, row.newValue);
        // Pushed before the change, while the layer still holds `old`, so undo must bring that
        // value back.
        ASSERT_TRUE(um->pushUndo(ld, UDATA(row.newValue), UDATA(0), row.cn));
        EXPECT_FALSE(CUndoMngrEx::isHeavy(um->undoList.getAt(0)));
        row.set(*ld, row.newValue);
        int32_t idx = -1;
        sRect r{};
        udUpdateType ut = 0;
        ASSERT_TRUE(undo(idx, r, ut));
        EXPECT_EQ(row.get(*ld), old);
        EXPECT_EQ(idx, 2);
        EXPECT_EQ(r.x1, 64);  // the layer's whole image
        // The record now in redo carries the redo flag.
        EXPECT_TRUE(um->redoList.getAt(0)->bNowRedo);
        ASSERT_TRUE(redo());
        EXPECT_EQ(row.get(*ld), row.newValue);
        ASSERT_TRUE(undo());
        EXPECT_EQ(row.get(*ld), old);
        // Empties both lists so that each row starts from an empty history.
        um->cleanAll();
    }
}

TEST_F(DocUndo, LayerNameUndoExchangesTheTwoNames)
{
    CLayerData* ld = layer(0);
    ld->title = "old";
    // The record holds both names as texts, and each step exchanges the layer's title with the
    // stored one.
    ASSERT_TRUE(um->pushUndo(ld, UDATA::fromPtr(undoBlock::makeText("old")), UDATA::fromPtr(undoBlock::makeText("new")),
                             udcnValueLayerName));
    ld->title = "new";
    ASSERT_TRUE(undo());
    EXPECT_EQ(ld->title, "old");
    ASSERT_TRUE(redo());
    EXPECT_EQ(ld->title, "new");
    ASSERT_TRUE(undo());
    EXPECT_EQ(ld->title, "old");
}

TEST_F(DocUndo, LayerPositionRecordsExchangeTheViewPosition)
{
    CLayerData* ld = layer(1);
    ld->viewPos = TPoint{7, -3};  // after the move; it was at (2, 2)
    // The record holds the old position, (2, 2), while the layer is already at (7, -3); each step
    // swaps the two.
    ASSERT_TRUE(um->pushUndo(ld, UDATA(2), UDATA(2), udcnValueLayerPos));
    ASSERT_TRUE(undo());
    EXPECT_EQ(ld->viewPos.x, 2);
    EXPECT_EQ(ld->viewPos.y, 2);
    ASSERT_TRUE(redo());
    EXPECT_EQ(ld->viewPos.x, 7);
    EXPECT_EQ(ld->viewPos.y, -3);
}

TEST_F(DocUndo, LayerAndSelectionMoveFollowsFullIds)
{
    // Ids above 16 bits still match: the cells keep whole ids.
    CLayerData* ld = layer(1);
    ld->__setUniqueID(0x12345);
    paper.masks.add();
    undofake::FakeMask* m = paper.masks.add();
    m->id = 0x23456;
    paper.masks.cur = 1;
    ld->viewPos = TPoint{0, 0};
    // (5, -2) is the old position; undo moves the layer and the current mask, index 1, whose id is
    // wide too.
    ASSERT_TRUE(um->pushUndo(ld, UDATA(5), UDATA(-2), udcnValueLayerSelectPos));
    ASSERT_TRUE(undo());
    EXPECT_EQ(ld->viewPos.x, 5);
    EXPECT_EQ(ld->viewPos.y, -2);
    EXPECT_EQ(m->viewPos.x, 5);
    ASSERT_TRUE(redo());
    EXPECT_EQ(ld->viewPos.x, 0);
    EXPECT_EQ(m->viewPos.y, 0);

    // The mask was replaced by another one: the step fails and the record goes.
    m->id = 99;
    // With the id changed, the record finds no mask: the step fails, both lists end empty and the
    // layer stays where it was.
    EXPECT_FALSE(undo());
    EXPECT_EQ(um->getUndoCnt() + um->getRedoCnt(), 0);
    EXPECT_EQ(ld->viewPos.x, 0);
}

TEST_F(DocUndo, PaperColourRecordStaysReachable)
{
    paper.color = 0xFF102030;
    // The colour goes through int32_t, because it is above the signed 32-bit range.
    ASSERT_TRUE(um->pushUndo(&paper, UDATA(int32_t(0xFFAABBCC)), UDATA(0), udcnValuePaperColor));
    paper.color = 0xFFAABBCC;
    ASSERT_TRUE(undo());
    EXPECT_EQ(paper.color, 0xFF102030u);
    ASSERT_TRUE(redo());
    EXPECT_EQ(paper.color, 0xFFAABBCCu);
    EXPECT_FALSE(um->pushUndo(layer(0), UDATA(1), UDATA(0), udcnValuePaperColor));  // obj must be the paper
    // A value record needs a layer, and an image command cannot be pushed in the value form.
    EXPECT_FALSE(um->pushUndo(nullptr, UDATA(1), UDATA(0), udcnValueLayerTrans));
    EXPECT_FALSE(um->pushUndo(layer(0), UDATA(1), UDATA(0), udcnImageBox));
}

// ---- failures through the layer stack ----

TEST_F(DocUndo, RecordOfAVanishedLayerIsDropped)
{
    ASSERT_TRUE(pushValue(4));
    ASSERT_TRUE(pushImage(2));
    stack.deleteLayer(2);
    EXPECT_FALSE(undo());
    // The image record on the deleted layer goes with no warning, and the value record under it
    // still undoes, bringing back the original 255.
    EXPECT_EQ(um->getUndoCnt(), 1);  // only the dead record went
    EXPECT_TRUE(boxes->shown.empty());
    ASSERT_TRUE(undo());
    EXPECT_EQ(layer(0)->trans, 255);
}

TEST_F(DocUndo, FailedStepClearsTheHistoryWithAWarning)
{
    ASSERT_TRUE(pushValue(4));
    ASSERT_TRUE(pushValue(5));
    // A mode outside the table cannot be written back.
    um->undoList.getAt(0)->cmdName = udcnValueLayerMode;
    // The top record is rewritten in place as a mode record with an out-of-range value; the failed
    // undo clears both lists and shows one warning.
    um->undoList.getAt(0)->dataVal0 = UDATA(200);
    EXPECT_FALSE(undo());
    EXPECT_EQ(um->getUndoCnt() + um->getRedoCnt(), 0);
    ASSERT_EQ(boxes->shown.size(), 1u);

    // A failed redo clears silently.
    ASSERT_TRUE(pushValue(6));
    ASSERT_TRUE(undo());
    um->redoList.getAt(0)->cmdName = udcnValueLayerMode;
    // -1 is out of range too. The failed redo empties redo and adds no warning.
    um->redoList.getAt(0)->dataVal0 = UDATA(-1);
    EXPECT_FALSE(redo());
    EXPECT_EQ(um->getRedoCnt(), 0);
    EXPECT_EQ(boxes->shown.size(), 1u);
}

}  // namespace
