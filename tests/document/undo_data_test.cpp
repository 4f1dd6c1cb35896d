/*
 * Exercises CUndoData, the record one undo step keeps, across its kinds. Image records save whole
 * 32x32 blocks of a CBlockVMTC layer, alpha records keep raw alpha bytes, command records re-run a
 * self-inverse pixel command, value records hold four UDATA cells, and complex records keep a
 * CUndoObject. Each test builds a record through one of its setters, checks its fields and
 * getUsedMemSize, then either restores it onto a layer or deletes it to see what it frees.
 * Ownership is tracked through the Kept objects registered in g_alive and, for raw blocks, the
 * test build's leak checker.
 */
#include "document/undo_data.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/undo_cmd_table.h"
#include "raster/block_vmtc.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::box;
using testsupport::pixelsOf;
// Flattens a box into x, y, w, h so that EXPECT_EQ can compare and print boxes as plain vectors.
std::vector<int> parts(const sBox& b) { return {b.x, b.y, b.w, b.h}; }

// A pure function of the coordinates, so a test can recompute the expected value at any pixel
// instead of storing a copy. The arithmetic is unsigned and wraps, so it is defined for any x and
// y, including negative ones.
uint32_t pattern(int x, int y) { return (uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u)) * 2246822519u; }

// A layer image with a distinct pixel everywhere in rows 0..h-1.
void paint(CBlockVMTC& img, int w, int h)
{
    // Writes only the first h rows and w columns. The rest of the layer keeps its initial content,
    // which lets tests control which blocks hold written pixels.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, pattern(x, y));
}

// An object a record keeps; `alive` tells which are still there.
std::set<const void*> g_alive;
// A CUndoObject that reports a fixed memory size and records the index passed to
// takeOutLayersAbove. Its constructor and destructor keep g_alive in step, so a test can tell
// whether a record deleted it.
struct Kept : CUndoObject {
    explicit Kept(int64_t b) : bytes(b) { g_alive.insert(this); }
    ~Kept() override { g_alive.erase(this); }
    int64_t calcMemSize() const override { return bytes; }
    void takeOutLayersAbove(int32_t idx) override { takenOutAbove = idx; }
    int64_t bytes;
    // Stays -1 unless takeOutLayersAbove is called.
    int32_t takenOutAbove = -1;
};
bool alive(const void* p) { return g_alive.count(p) != 0; }
// Deletes whatever a record left alive, so each table row starts with an empty set. Each delete
// removes its own entry through ~Kept, so the loop ends. Only Kept objects or their subclasses may
// be registered, because of the cast.
void freeLeftovers()
{
    while (!g_alive.empty()) delete static_cast<const Kept*>(*g_alive.begin());
}

}  // namespace

// Each row pairs a requested box with the block-aligned box the record must widen it to. Edges
// round outward to multiples of 32: (31,31,2,2) touches four blocks and becomes 64x64. Negative
// coordinates round down, so (-5,-40) becomes (-32,-64). A zero-width box still keeps the one
// block holding its start, so (33,0,0,1) becomes (32,0,32,32).
TEST(UndoData, ImageRecordBoxIsWidenedToTheBlockGrid)
{
    const struct {
        sBox in, out;
    } rows[] = {
        {box(5, 5, 10, 10), box(0, 0, 32, 32)},
        {box(0, 0, 32, 32), box(0, 0, 32, 32)},
        {box(31, 31, 2, 2), box(0, 0, 64, 64)},
        {box(40, 70, 1, 1), box(32, 64, 32, 32)},
        {box(-5, -40, 10, 10), box(-32, -64, 64, 64)},
        {box(33, 0, 0, 1), box(32, 0, 32, 32)},
    };
    for (const auto& r : rows) {
        sBox b = r.in;
        // The box is passed by reference. The record's image is sized to the widened box, as the
        // imageSize checks below show.
        CUndoData ud(7, b, udcnImageBox);
        SCOPED_TRACE(testing::PrintToString(parts(r.in)));
        EXPECT_EQ(parts(b), parts(r.out));  // written back into the caller's box
        EXPECT_EQ(parts(ud.getBox()), parts(r.out));
        ASSERT_TRUE(ud.hasImage());
        EXPECT_EQ(ud.image->imageSize.x, r.out.w);
        EXPECT_EQ(ud.image->imageSize.y, r.out.h);
        EXPECT_EQ(ud.layerID, 7);
        EXPECT_EQ(ud.layerIdx, -1);
        EXPECT_EQ(ud.cmdName, udcnImageBox);
        EXPECT_EQ(ud.dataType, uddtImage);
        EXPECT_FALSE(ud.enable);  // until something is saved into it
    }
    // Widening a box whose right edge would pass INT32_MAX is expected to give no image and to
    // leave the caller's box as it was passed.
    sBox huge = box(INT32_MAX - 10, 0, 20, 1);
    CUndoData none(1, huge, udcnImageBox);
    EXPECT_FALSE(none.hasImage());
    EXPECT_EQ(huge.x, INT32_MAX - 10);
}

TEST(UndoData, ImageRecordSavesAndRestoresWholeBlocksAndCountsTheirMemory)
{
    // A 100x70 layer spans 4x3 blocks of 32.
    CBlockVMTC layer(100, 70);
    paint(layer, 40, 10);                         // blocks (0,0) and (1,0) committed
    layer.setAlpha(box(0, 32, 32, 32), 200);      // block (0,1): uniform value with alpha
    const auto before = pixelsOf(layer);

    // The box (20,5,20,40) widens to (0,0,64,64), which covers blocks (0,0), (1,0), (0,1) and
    // (1,1).
    sBox b = box(20, 5, 20, 40);
    CUndoData ud(3, b, udcnImageStroke);
    ASSERT_TRUE(ud.copy(&layer, b));
    EXPECT_TRUE(ud.enable);
    EXPECT_EQ(parts(b), parts(box(0, 0, 64, 64)));
    // Only the two painted blocks hold pixel storage, at 4096 bytes each (32x32 pixels of 4
    // bytes). Block (0,1) is uniform and (1,1) was never written, so neither adds to the count.
    EXPECT_EQ(ud.getUsedMemSize(), 2 * 4096);     // the uniform block costs nothing
    // The point (5,40) lies in the uniform block (0,1), which reads as white with the alpha of 200
    // (0xC8) set above.
    EXPECT_EQ(ud.image->getColor(5, 40), 0xC8FFFFFFu);

    // Overwrite the colour everywhere, then restore. Inside (0,0,64,64) every pixel must return to
    // its saved value. Outside, the expected value keeps the old alpha under the new colour, so
    // fillImage is taken here to change colour but not alpha.
    layer.fillImage(box(0, 0, 100, 70), 0x123456);
    layer.setPixel(90, 60, 0xFF000000);           // outside the saved box: stays
    ASSERT_TRUE(ud.copyTo(&layer));
    auto expected = before;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 100; ++x)
            if (x >= 64 || y >= 64) expected[y * 100 + x] = (before[y * 100 + x] & 0xFF000000) | 0x123456;
    expected[60 * 100 + 90] = 0xFF000000;
    EXPECT_TRUE(testsupport::gridsEqual(expected, pixelsOf(layer), 100));
    // Restoring the uniform block (0,1) must leave it uncommitted rather than turning it into
    // stored pixels.
    EXPECT_FALSE(layer.seekBlockBP(0, 1, false)->commit);

    ud.enable = false;
    // A disabled record counts no memory, even though it still holds its image.
    EXPECT_EQ(ud.getUsedMemSize(), 0);
}

// setImage accepts a box that is not on the block grid. Its first argument becomes layerIdx, and
// copyTo writes the image pixel for pixel at the box origin.
TEST(UndoData, OffGridImageIsPutBackPixelForPixel)
{
    CBlockVMTC layer(50, 50), saved(4, 3);
    paint(saved, 4, 3);
    CUndoData ud(1);
    ud.setImage(2, 9, &saved, box(5, 7, 4, 3), udcnImageFilter);
    EXPECT_TRUE(ud.enable);
    EXPECT_EQ(ud.layerIdx, 2);
    ASSERT_TRUE(ud.copyTo(&layer));
    // Saved pixel (0,0) lands at (5,7) and saved pixel (3,2) lands at (8,9). The point (4,7), just
    // left of the box, keeps the empty layer's transparent white.
    EXPECT_EQ(layer.getColor(5, 7), pattern(0, 0));
    EXPECT_EQ(layer.getColor(8, 9), pattern(3, 2));
    EXPECT_EQ(layer.getColor(4, 7), 0x00FFFFFFu);
    ud.setImage(nullptr);  // the record does not own the stack image above
}

TEST(UndoData, MadeAndOptionalImagesCopyAnyBox)
{
    CBlockVMTC layer(80, 80);
    paint(layer, 80, 80);
    CUndoData ud(4);
    // makeImage copies an arbitrary box into a new image of the given size, whose origin is the
    // box corner, so image (9,9) reads layer (12,13).
    ASSERT_TRUE(ud.makeImage(10, 10, &layer, box(3, 4, 10, 10)));
    EXPECT_TRUE(ud.enable);
    EXPECT_EQ(ud.image->getColor(0, 0), pattern(3, 4));
    EXPECT_EQ(ud.image->getColor(9, 9), pattern(12, 13));
    ASSERT_TRUE(ud.makeOptImage(40, 40, &layer, box(0, 0, 40, 40)));
    // makeOptImage fills the second image, dataImage. The 10x10 image takes one 32x32 block and
    // the 40x40 image takes four, at 4096 bytes each, and both images count.
    EXPECT_EQ(ud.getUsedMemSize(), 4096 + 4 * 4096);

    // copyOptImage widens and replaces the optional image's blocks only.
    CBlockVMTC other(80, 80);
    other.setPixel(1, 1, 0xFF0000FF);
    // Cleared first to show that copyOptImage leaves enable alone.
    ud.enable = false;
    // The 1x1 box widens to block (0,0) of the optional image, and that block is replaced from
    // other. So (1,1) gets the pixel set in other, and (2,2) gets other's empty value. Block (1,1)
    // at (33,33) keeps its pattern from the layer.
    ASSERT_TRUE(ud.copyOptImage(&other, box(1, 1, 1, 1)));
    EXPECT_FALSE(ud.enable);
    EXPECT_EQ(ud.dataImage->getColor(1, 1), 0xFF0000FFu);
    EXPECT_EQ(ud.dataImage->getColor(2, 2), 0x00FFFFFFu);
    EXPECT_EQ(ud.dataImage->getColor(33, 33), pattern(33, 33));
    CBlockVMTC target(80, 80);
    // setPos moves where the optional image is written: with origin (32,0), its pixel (1,1) lands
    // at (33,1).
    ud.setPos(32, 0);
    ASSERT_TRUE(ud.copyOptImageTo(&target));
    EXPECT_EQ(target.getColor(33, 1), 0xFF0000FFu);
}

// The bytes go back where they came from even when the box reached past the
// top-left edge.
TEST(UndoData, AlphaRecordKeepsClippedBytesAndRestoresOnlyAlpha)
{
    CBlockVMTC layer(40, 40);
    paint(layer, 40, 40);
    const auto before = pixelsOf(layer);
    CUndoData ud(5);
    // The box (-3,2,10,5) is clipped to the layer, leaving (0,2,7,5). One alpha byte is kept per
    // pixel, so 7 x 5 = 35 bytes.
    ASSERT_TRUE(ud.setAlpha(5, &layer, box(-3, 2, 10, 5), udcnAlphaFill));
    EXPECT_TRUE(ud.enable);
    EXPECT_EQ(ud.dataType, uddtAlpha);
    EXPECT_EQ(parts(ud.getBox()), parts(box(0, 2, 7, 5)));
    EXPECT_EQ(ud.getUsedMemSize(), 35);

    // The test expects maskImage with this full mask to set every pixel to 0x01020304, changing
    // both alpha and colour.
    layer.maskImage(box(0, 0, 40, 40), 0xFFFFFFFF, 0x01020304);
    // doAlpha writes back only the saved alpha bytes. Inside the clipped box the old alpha returns
    // over the new colour, and elsewhere the new pixel stays.
    ASSERT_TRUE(ud.doAlpha(&layer));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inBox = x < 7 && y >= 2 && y < 7;
            const uint32_t alpha = inBox ? before[y * 40 + x] & 0xFF000000 : 0x01000000;
            ASSERT_EQ(layer.getColor(x, y), alpha | 0x020304) << x << "," << y;
        }
    }

    CUndoData missed(5);
    // A box wholly to the right of the 40-wide layer clips to nothing. setAlpha then fails, the
    // record stays disabled, and no bytes are allocated.
    EXPECT_FALSE(missed.setAlpha(5, &layer, box(40, 0, 5, 5), udcnAlphaFill));
    EXPECT_FALSE(missed.enable);
    EXPECT_EQ(missed.dataPtr, nullptr);
}

// Each pixel command acts within its box and is its own inverse.
TEST(UndoData, CommandRecordsApplySelfInverseCommands)
{
    using Map = std::function<uint32_t(int x, int y)>;  // expected pixel of the 4 x 2 box
    const auto p = [](int x, int y) { return pattern(2 + x, 3 + y); };  // the box starts at (2, 3)
    // Each row names a command and the pixel expected at each position of the box after one
    // application. Not flips the colour bits and NotAlpha flips the alpha bits. The Vis commands
    // are expected to give the same pixels as their plain forms here.
    const struct {
        udCmdName cn;
        Map after;
    } rows[] = {
        {udcnCmdFlipLR, [&](int x, int y) { return p(3 - x, y); }},
        {udcnCmdVisFlipLR, [&](int x, int y) { return p(3 - x, y); }},
        {udcnCmdFlipTB, [&](int x, int y) { return p(x, 1 - y); }},
        {udcnCmdVisFlipTB, [&](int x, int y) { return p(x, 1 - y); }},
        {udcnCmdNot, [&](int x, int y) { return p(x, y) ^ 0x00FFFFFFu; }},
        {udcnCmdVisNot, [&](int x, int y) { return p(x, y) ^ 0x00FFFFFFu; }},
        {udcnCmdRot180, [&](int x, int y) { return p(3 - x, 1 - y); }},
        {udcnCmdVisRot180, [&](int x, int y) { return p(3 - x, 1 - y); }},
        {udcnCmdNotAlpha, [&](int x, int y) { return p(x, y) ^ 0xFF000000u; }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.cn));
        // A fresh, fully painted layer for each row, so one command's result cannot carry into the
        // next.
        CBlockVMTC layer(40, 40);
        paint(layer, 40, 40);
        CUndoData ud(1);
        ud.setCmd(1, box(2, 3, 4, 2), r.cn);
        EXPECT_EQ(ud.dataType, uddtCmd);
        EXPECT_TRUE(ud.enable);
        // A command record keeps only its box and command name, so it costs no memory.
        EXPECT_EQ(ud.getUsedMemSize(), 0);
        ASSERT_TRUE(ud.doCmd(&layer));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(layer.getColor(2 + x, 3 + y), r.after(x, y)) << x << "," << y;
        // The point (1,3) just left of the box and (2,5) just below it must be untouched.
        EXPECT_EQ(layer.getColor(1, 3), pattern(1, 3));
        EXPECT_EQ(layer.getColor(2, 5), pattern(2, 5));
        // A second application must restore every pixel of the layer exactly.
        ASSERT_TRUE(ud.doCmd(&layer));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(layer.getColor(x, y), pattern(x, y));
    }
    CBlockVMTC layer(8, 8);
    // applyCmd returns false for a command outside this pixel set, here the alpha fill.
    EXPECT_FALSE(CUndoData::applyCmd(udcnAlphaFill, &layer, box(0, 0, 8, 8)));
}

TEST(UndoData, ValueRecordKeepsFullIdsAndPointersInItsCells)
{
    CUndoData ud(-1);
    const int32_t bigId = 70000;  // beyond 16 bits
    int paperStandIn = 0;
    // UDATA::halves packs two ids into one cell. The checks show that the hi value, 70000, comes
    // back whole rather than cut to 16 bits, and that a pointer stored with fromPtr comes back
    // unchanged.
    ud.setValue(12, udcnValueLayerSelectPos, UDATA::halves(3, bigId), -5, 9, UDATA::fromPtr(&paperStandIn));
    EXPECT_TRUE(ud.enable);
    EXPECT_EQ(ud.dataType, uddtValue);
    EXPECT_EQ(ud.dataVal0.lo(), 3);
    EXPECT_EQ(ud.dataVal0.hi(), bigId);
    EXPECT_EQ(ud.dataVal1.val(), -5);
    EXPECT_EQ(ud.dataVal3.ptr(), &paperStandIn);
    // The update type is looked up from the command table by cmdName, not stored in the record.
    EXPECT_EQ(ud.getUpdateType(), udutLayer | udutMask | udutAnts);
    // Swaps cells 0 and 1 as whole values, so the packed pair moves intact.
    ud.swapValue01();
    EXPECT_EQ(ud.dataVal0.val(), -5);
    EXPECT_EQ(ud.dataVal1, UDATA::halves(3, bigId));
    // Returns the previous id, the 12 given as setValue's first argument, and stores the new one.
    EXPECT_EQ(ud.__replaceLayerID(bigId), 12);
    EXPECT_EQ(ud.layerID, bigId);
    EXPECT_EQ(ud.getUsedMemSize(), 0);

    UDATA dither = UDATA(0x0000C801);  // switch in byte 0, amount in byte 1
    EXPECT_EQ(dither.byte(0), 1);
    EXPECT_EQ(dither.byte(1), 200);

    // setAttr sets enable, the layer, the data type, the command and all four cells in one call.
    // Here the data type is passed directly rather than looked up.
    ud.setAttr(false, 4, uddtComplex, udcnComplexMoveLayer, 1, 2, 3, 4);
    EXPECT_FALSE(ud.enable);
    EXPECT_EQ(ud.dataType, uddtComplex);
    EXPECT_EQ(ud.dataVal3.val(), 4);
}

// Names and tables kept in value cells are the record's; the leak checker
// of the test build catches one that is not freed.
TEST(UndoData, RecordsFreeTheBlocksTheirCommandOwns)
{
    // Cells not listed hold plain numbers: freeing one of them would be
    // caught as a bad free, keeping a listed one as a leak.
    const struct {
        udCmdName cn;
        std::vector<int> blockCells;
    } rows[] = {
        {udcnValueLayerName, {0, 1}},
        {udcnMaskName, {1, 2}},
        {udcnComplexLayerGroup, {1, 2}},
    };
    // Each row puts a text block in the listed cells and deletes the record. The destructor must
    // free exactly those cells.
    for (const auto& r : rows) {
        auto* ud = new CUndoData(1);
        UDATA cells[4] = {2, 3, 4, 5};
        // The other cells keep their plain numbers, 2 to 5 by position.
        for (int n : r.blockCells) cells[n] = UDATA::fromPtr(undoBlock::makeText("名前"));
        // The data type comes from the command table, so the record has the shape a real one of
        // that command would have.
        ud->setAttr(true, 1, undoCmd::getDataType(r.cn), r.cn, cells[0], cells[1], cells[2], cells[3]);
        delete ud;
    }
    // dataPtr belongs to commands flagged udutPtr and to every alpha record.
    auto* vis = new CUndoData(1);
    vis->setAttr(true, 1, uddtComplex, udcnComplexVisFlipLayer, 0, 3, 0, 0);
    vis->dataPtr = undoBlock::alloc(3);
    delete vis;
    CBlockVMTC layer(8, 8);
    auto* alpha = new CUndoData(1);
    // An alpha record allocates its own byte block. The block must be freed on delete even though
    // udcnNothing is the command.
    ASSERT_TRUE(alpha->setAlpha(1, &layer, box(0, 0, 8, 8), udcnNothing));
    delete alpha;
}

// Each row says whether deleting the record also deletes its dataObj and the Kept held in a cell,
// depending on the command, bNowRedo and the state in dataVal1. AddLayer and MaskInsert2 free the
// object only when bNowRedo is set, DelLayer only when it is clear, Resize and Reso always do, and
// MoveLayer and PaperColor never do.
TEST(UndoData, KeptObjectsAreFreedByCommandAndState)
{
    const struct {
        udCmdName cn;
        bool nowRedo;
        int32_t state;  // dataVal1
        bool objFreed, cellFreed;
    } rows[] = {
        {udcnComplexAddLayer, false, 0, false, false},
        {udcnComplexAddLayer, true, 0, true, false},
        {udcnComplexDelLayer, false, 0, true, false},
        {udcnComplexDelLayer, true, 0, false, false},
        {udcnComplexDelLayerGroup, false, 0, true, false},
        {udcnComplexSplitWithMask, true, 0, true, false},
        {udcnMaskInsert2, false, 0, false, false},
        {udcnMaskInsert2, true, 0, true, false},
        {udcnMaskReplace, true, 0, true, false},
        {udcnComplexResize, false, 0, true, false},
        {udcnComplexMoveLayer, false, 0, false, false},
        {udcnValuePaperColor, false, 0, false, false},
        {udcnComplexBindLayer, false, 0, true, true},   // the upper layer is out of the document
        {udcnComplexBindLayer, true, 0, true, false},
        {udcnComplexBindAllLayers, false, 0, true, false},
        {udcnComplexBindAllLayers, false, 1, true, false},
        {udcnComplexReso, false, 0, true, true},        // the saved mask list too
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.cn));
        SCOPED_TRACE(r.nowRedo);
        auto* obj = new Kept(10);
        auto* cellObj = new Kept(20);
        auto* ud = new CUndoData(1);
        UDATA v0 = 0, v2 = 0;
        // Only Reso and BindLayer keep an object in a cell: cell 0 for Reso and cell 2 for
        // BindLayer.
        if (r.cn == udcnComplexReso) v0 = UDATA::fromObj(cellObj);
        if (r.cn == udcnComplexBindLayer) v2 = UDATA::fromObj(cellObj);
        ud->setAttr(true, 1, undoCmd::getDataType(r.cn), r.cn, v0, r.state, v2, 0);
        ud->bNowRedo = r.nowRedo;
        ud->dataObj = obj;
        delete ud;
        // Ownership is read from g_alive, which ~Kept updates.
        EXPECT_EQ(!alive(obj), r.objFreed);
        EXPECT_EQ(!alive(cellObj), r.cellFreed);
        // Deletes whatever the record kept, so nothing leaks and the next row starts clean.
        freeLeftovers();
    }

    // A saved stack whose upper layers are back in the document lets go of
    // them before it is freed.
    int32_t takenOut = -2;
    // As it is destroyed, Watch reports the index its takeOutLayersAbove received. The -2 left in
    // takenOut means it was never destroyed, and -1 means it was destroyed without the call.
    struct Watch : Kept {
        explicit Watch(int32_t* out) : Kept(0), out(out) {}
        ~Watch() override { *out = takenOutAbove; }
        int32_t* out;
    };
    auto* ud = new CUndoData(1);
    ud->setAttr(true, 1, uddtComplex, udcnComplexBindAllLayers, 0, 1, 0, 0);
    ud->dataObj = new Watch(&takenOut);
    delete ud;
    // With state 1, the record must call takeOutLayersAbove(0) on the stack before deleting it.
    EXPECT_EQ(takenOut, 0);
}

// Each row gives the count expected from getUsedMemSize when dataObj reports 1000 bytes and the
// cell object reports 100. For example, BindLayer in undo state counts 1000 + 100 = 1100, as Reso
// does. SplitWithMask counts its 12 alpha bytes, plus the object when bNowRedo is set, giving
// 1012. BindAllLayers with state 1 counts nothing.
TEST(UndoData, KeptObjectsCountWhileOutOfTheDocument)
{
    const struct {
        udCmdName cn;
        bool nowRedo;
        int32_t state;  // dataVal1
        int64_t bytes;
    } rows[] = {
        {udcnComplexAddLayer, false, 0, 0},
        {udcnComplexAddLayer, true, 0, 1000},
        {udcnComplexPasteLayer, true, 0, 1000},
        {udcnComplexDelLayer, false, 0, 1000},
        {udcnComplexDelLayer, true, 0, 0},
        {udcnComplexDelLayerGroup, true, 0, 0},
        {udcnComplexLayerBindClippingGroup, false, 0, 1000},
        {udcnComplexDelGroupLayers, true, 0, 1000},
        {udcnComplexLayerAndMaskFreeTransform, false, 0, 1000},
        {udcnComplexReplaceLayer, true, 0, 1000},
        {udcnComplexCrop, false, 0, 1000},
        {udcnComplexMoveLayer, false, 0, 0},
        {udcnComplexBindLayer, false, 0, 1100},
        {udcnComplexBindLayer, true, 0, 1000},
        {udcnComplexBindAllLayers, false, 0, 1000},
        {udcnComplexBindAllLayers, false, 1, 0},
        {udcnComplexReso, false, 0, 1100},
        {udcnComplexSplitWithMask, false, 0, 12},  // the saved alpha bytes, 4 x 3
        {udcnComplexSplitWithMask, true, 0, 1012},
        {udcnMaskInsert, true, 0, 0},
        {udcnMaskInsert2, false, 0, 1000},
        {udcnMaskReplace, false, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.cn));
        SCOPED_TRACE(r.nowRedo);
        CUndoData ud(1);
        // Both objects live on the stack, so the record must not delete them. That is why the
        // fields are cleared at the end of the loop.
        Kept cell(100);
        UDATA v0 = 0, v2 = 0;
        if (r.cn == udcnComplexReso) v0 = UDATA::fromObj(&cell);
        if (r.cn == udcnComplexBindLayer) v2 = UDATA::fromObj(&cell);
        ud.setAttr(true, 1, undoCmd::getDataType(r.cn), r.cn, v0, r.state, v2, 0);
        // Sets the 4 x 3 size matched by the 12-byte alpha block the SplitWithMask rows count.
        ud.setSize({4, 3});
        ud.bNowRedo = r.nowRedo;
        Kept obj(1000);
        ud.dataObj = &obj;
        if (r.cn == udcnComplexSplitWithMask) ud.dataPtr = undoBlock::alloc(12);
        EXPECT_EQ(ud.getUsedMemSize(), r.bytes);
        ud.enable = false;
        EXPECT_EQ(ud.getUsedMemSize(), 0);
        // The test owns the objects: keep the record from freeing them.
        ud.dataObj = nullptr;
        ud.dataVal0 = ud.dataVal2 = UDATA();
        ud.bNowRedo = false;
        // MoveLayer was shown above not to free its object, so the destructor has nothing to
        // delete.
        ud.cmdName = udcnComplexMoveLayer;
        // Releases the block allocated by hand for the SplitWithMask rows before the record is
        // destroyed.
        undoBlock::release(ud.dataPtr);
        ud.dataPtr = nullptr;
    }
}

// The constructor that takes a record pointer must deep-copy the images, alpha bytes and text
// cells, and copy the flags, layer and box. It must not copy a kept object.
TEST(UndoData, DuplicateSharesNothingOwned)
{
    CBlockVMTC layer(64, 40);
    paint(layer, 64, 40);
    sBox b = box(0, 0, 64, 32);
    CUndoData src(8, b, udcnImageBox);
    ASSERT_TRUE(src.copy(&layer, b));
    ASSERT_TRUE(src.makeOptImage(8, 8, &layer, box(0, 0, 8, 8)));
    src.bNowRedo = true;
    src.layerIdx = 2;

    CUndoData dup(&src);
    EXPECT_TRUE(dup.enable);
    EXPECT_TRUE(dup.bNowRedo);
    EXPECT_EQ(dup.layerIdx, 2);
    EXPECT_EQ(dup.layerID, 8);
    EXPECT_EQ(parts(dup.getBox()), parts(src.getBox()));
    // The copies must be distinct images with equal pixels, and writing to src afterwards must not
    // show in dup.
    ASSERT_NE(dup.image, src.image);
    ASSERT_NE(dup.dataImage, src.dataImage);
    EXPECT_EQ(pixelsOf(*dup.image), pixelsOf(*src.image));
    EXPECT_EQ(pixelsOf(*dup.dataImage), pixelsOf(*src.dataImage));
    src.image->setPixel(0, 0, 0x11111111);
    EXPECT_EQ(dup.image->getColor(0, 0), pattern(0, 0));
    EXPECT_EQ(dup.getUsedMemSize(), src.getUsedMemSize());

    CUndoData alpha(1);
    ASSERT_TRUE(alpha.setAlpha(1, &layer, box(1, 1, 3, 2), udcnAlphaFill));
    CUndoData alphaDup(&alpha);
    ASSERT_NE(alphaDup.dataPtr, alpha.dataPtr);
    // The 3 x 2 box gives 6 alpha bytes, which are compared byte for byte.
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(alphaDup.dataPtr), static_cast<uint8_t*>(alphaDup.dataPtr) + 6),
              std::vector<uint8_t>(static_cast<uint8_t*>(alpha.dataPtr), static_cast<uint8_t*>(alpha.dataPtr) + 6));

    CUndoData name(1);
    name.setValue(1, udcnValueLayerName, UDATA::fromPtr(undoBlock::makeText("前")),
                  UDATA::fromPtr(undoBlock::makeText("後")), 0, 0);
    CUndoData nameDup(&name);
    // Each text cell is copied into a new block holding the same text.
    ASSERT_NE(nameDup.dataVal0.ptr(), name.dataVal0.ptr());
    EXPECT_EQ(undoBlock::text(nameDup.dataVal0.ptr()), "前");
    EXPECT_EQ(undoBlock::text(nameDup.dataVal1.ptr()), "後");

    Kept obj(5);
    CUndoData kept(1);
    kept.setAttr(true, 1, uddtComplex, udcnComplexDelLayer, 0, 0, 0, 0);
    kept.dataObj = &obj;
    CUndoData keptDup(&kept);
    // The duplicate holds no kept object. The original's pointer is then cleared so the stack
    // object is not deleted.
    EXPECT_EQ(keptDup.dataObj, nullptr);
    kept.dataObj = nullptr;
}
