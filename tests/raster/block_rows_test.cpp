// The block records of the tiled images are stored by row, and a row exists
// only once one of its blocks departs from the image's blank record.
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/block_vch.h"
#include "raster/block_vmtc.h"
#include "raster/std_paint.h"
#include "tests/support/raster_fixtures.h"

using namespace testsupport;

namespace {

constexpr uint32_t kFresh = 0x00FFFFFF;

void* failingAlloc(size_t) { return nullptr; }

// Every pixel of the layer equals want(x, y).
template <class Want>
void expectLayer(const CBlockVMTC& img, Want want)
{
    for (int y = 0; y < img.imageSize.y; ++y)
        for (int x = 0; x < img.imageSize.x; ++x)
            if (img.getColor(x, y) != want(x, y)) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << img.getColor(x, y);
                return;
            }
}

}  // namespace

TEST(BlockRows, EmptyImagesHoldOnlyTheRowTable)
{
    CBlockVMTC layer(10000, 10000);
    CBlockVCH mask(10000, 10000);
    for (const CBlockImage* img : {static_cast<const CBlockImage*>(&layer), static_cast<const CBlockImage*>(&mask)}) {
        ASSERT_TRUE(img->isEnable());
        EXPECT_EQ(img->getRowCount(), 0);
        EXPECT_EQ(img->getRecordBytes(), int64_t(img->repSize.y) * int64_t(sizeof(SBlockPack*)));
        EXPECT_LT(img->getRecordBytes(), 64 * 1024);
    }
    EXPECT_EQ(layer.getBlockCount(), 313 * 313);
    EXPECT_EQ(layer.getColor(9999, 9999), kFresh);
    EXPECT_EQ(mask.getColor(9999, 9999), 0u);

    // A dab creates the rows it touches, and views only for the blocks it
    // commits (the middle one of 3 x 3 is covered whole: a uniform value).
    layer.setAlpha(box(5000, 5000, 64, 64), 255);
    EXPECT_EQ(layer.getRowCount(), 3);
    EXPECT_EQ(layer.getImageDataBytes(), 8 * 4096);
    EXPECT_EQ(layer.getRecordBytes(), 313 * int64_t(sizeof(SBlockPack*)) + 3 * 313 * int64_t(sizeof(SBlockPack)));
    int views = 0;
    layer.forEachBlock(false, [&](const SBlockPack* p, int32_t, int32_t) { views += p->obj != nullptr; });
    EXPECT_EQ(views, 8);
}

// Reads, copies out, compositing onto flat images, bounds, tracer rebuilds
// and shrinkMemory leave the rows as they are, in the images they read.
TEST(BlockRows, ReadingNeverCreatesRows)
{
    CBlockVMTC layer(300, 300);
    layer.setPixel(150, 150, 0xFF102030);  // row 4 only
    CBlockVCH mask(300, 300);
    mask.setPixel(150, 150, 200);  // row 2 only
    ASSERT_EQ(layer.getRowCount(), 1);
    ASSERT_EQ(mask.getRowCount(), 1);

    TMTC flat(300, 300);
    TChannel ch;
    ASSERT_TRUE(ch.Resize(300, 300));
    uint8_t line[300];
    for (int y = 0; y < 300; ++y) {
        for (int c = 0; c < 4; ++c) layer.getLine(0, y, c, line, 300);
        mask.getLine(0, y, line, 300);
        for (int x = 0; x < 300; x += 7) {
            layer.getColor(x, y);
            layer.PixelGet(x, y);
            mask.getColor(x, y);
            layer.seekBlockPixel(x, y, false);
            mask.seekBlockPixel(x, y, false);
        }
    }
    layer.bltTo(&flat, 0, 0, 255, false);
    layer.mixTo(&flat, TPoint{0, 0}, box(0, 0, 300, 300), 255, 255, stdPaint::putAlphaRGB);
    layer.layerBltTo(&flat, TPoint{0, 0}, box(0, 0, 300, 300), 255, stdPaint::putAlphaRGB);
    mask.copyTo(&ch, 0, 0, false);
    sRect r{};
    EXPECT_TRUE(layer.findRect(r));
    EXPECT_TRUE(layer.findBlockRect(r));
    EXPECT_TRUE(layer.findVisibleRect(r));
    EXPECT_TRUE(mask.findRect(r));
    EXPECT_TRUE(mask.findBlockRect(r));
    layer.setupTraceRect();
    EXPECT_EQ(layer.shrinkMemory(), 0);
    EXPECT_EQ(mask.shrinkMemory(), 0);
    layer.getValidateBlock();

    // Images built from them read them without creating rows in either.
    CBlockVMTC layerCopy(&layer);
    CBlockVCH maskCopy(&mask);
    CBlockVCH fromLayer(300, 300);
    EXPECT_TRUE(fromLayer.makeFromMask(&layer));
    CBlockVCH grown(300, 300);
    EXPECT_TRUE(grown.makeInflateFast(&mask));
    CBlockVMTC target(300, 300);
    EXPECT_TRUE(target.layerBlt(&layer, TPoint{0, 0}, box(0, 0, 300, 300), 255, stdPaint::putAlphaRGB));

    EXPECT_EQ(layer.getRowCount(), 1);
    EXPECT_EQ(mask.getRowCount(), 1);
    EXPECT_EQ(layerCopy.getRowCount(), 1);
    EXPECT_EQ(maskCopy.getRowCount(), 1);
    EXPECT_EQ(fromLayer.getRowCount(), 1);
    EXPECT_EQ(target.getRowCount(), 1);
    EXPECT_EQ(grown.getColor(151, 151), 200u);
    EXPECT_EQ(layerCopy.getColor(150, 150), 0xFF102030u);
    EXPECT_EQ(fromLayer.getColor(150, 150), 255u);
}

// A write that gives every block one value changes the blank record: the
// rows stay missing, and every read, the tracer and the bounds see it.
TEST(BlockRows, WholeImageWritesChangeTheBlankValue)
{
    CBlockVMTC layer(100, 70);  // 4 x 3 blocks, edge blocks clipped
    layer.fillImageAll(0x123456);
    EXPECT_EQ(layer.getRowCount(), 0);
    expectLayer(layer, [](int, int) { return 0x00123456u; });
    sRect r{};
    EXPECT_FALSE(layer.findRect(r));
    EXPECT_EQ(layer.rectTrace.cnt, 0);

    layer.setAlphaAll(255);
    EXPECT_EQ(layer.getRowCount(), 0);
    expectLayer(layer, [](int, int) { return 0xFF123456u; });
    ASSERT_TRUE(layer.findRect(r));
    EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{0, 0, 100, 70}));
    ASSERT_TRUE(layer.findBlockRect(r));
    EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{0, 0, 128, 96}));
    ASSERT_EQ(layer.rectTrace.cnt, 1);
    EXPECT_EQ(layer.rectTrace.rects[0].x1, 100);
    EXPECT_EQ(layer.rectTrace.rects[0].y1, 70);

    // A partial write creates its row from the new blank value.
    layer.setPixel(40, 40, 0xFF000000);
    EXPECT_EQ(layer.getRowCount(), 1);
    expectLayer(layer, [](int x, int y) { return x == 40 && y == 40 ? 0xFF000000u : 0xFF123456u; });

    // A copy takes the blank value whole.
    CBlockVMTC copy(&layer);
    EXPECT_EQ(copy.getRowCount(), 1);
    expectLayer(copy, [](int x, int y) { return x == 40 && y == 40 ? 0xFF000000u : 0xFF123456u; });

    // The partial uniform write that keeps the value creates nothing.
    CBlockVMTC fresh(100, 70);
    fresh.setAlpha(box(0, 0, 64, 64), 0);
    fresh.fillImage(box(32, 32, 32, 32), kFresh);
    EXPECT_EQ(fresh.getRowCount(), 0);
    fresh.setAlpha(box(32, 0, 32, 32), 9);
    EXPECT_EQ(fresh.getRowCount(), 1);
    EXPECT_EQ(fresh.getImageDataBytes(), 0);
    expectLayer(fresh, [](int x, int y) { return x >= 32 && x < 64 && y < 32 ? 0x09FFFFFFu : kFresh; });

    CBlockVCH mask(200, 130);
    EXPECT_TRUE(mask.fillArea(box(0, 0, 200, 130), 255));
    mask.fillArea(box(64, 64, 64, 64), 255);
    EXPECT_EQ(mask.getRowCount(), 0);
    EXPECT_EQ(mask.getColor(199, 129), 255u);
    ASSERT_TRUE(mask.findRect(r));
    EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{0, 0, 200, 130}));
    mask.FilterXor(255);
    EXPECT_EQ(mask.getRowCount(), 0);
    EXPECT_FALSE(mask.findBlockRect(r));
}

TEST(BlockRows, ShrinkMemoryReleasesRowsThatWentBlank)
{
    CBlockVMTC layer(200, 200);
    layer.setPixel(10, 100, 0xFF0000FF);
    layer.setAlpha(box(96, 0, 32, 32), 7);  // a uniform block: its row stays
    ASSERT_EQ(layer.getRowCount(), 2);
    layer.setPixel(10, 100, kFresh);
    EXPECT_EQ(layer.shrinkMemory(), 1);
    EXPECT_EQ(layer.getRowCount(), 1);
    EXPECT_EQ(layer.getColor(100, 10), 0x07FFFFFFu);
    layer.setAlpha(box(96, 0, 32, 32), 0);
    EXPECT_EQ(layer.shrinkMemory(), 0);
    EXPECT_EQ(layer.getRowCount(), 0);
    EXPECT_EQ(layer.getRecordBytes(), int64_t(layer.repSize.y) * int64_t(sizeof(SBlockPack*)));

    CBlockVCH mask(200, 200);
    mask.setPixel(150, 150, 3);
    mask.setPixel(150, 150, 0);
    EXPECT_EQ(mask.shrinkMemory(), 1);
    EXPECT_EQ(mask.getRowCount(), 0);
}

// A row that finds no memory drops the write like a block that finds none.
TEST(BlockRows, ARowWithoutMemoryDropsItsWritesAndWarnsOnce)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped use(boxes);
    testsupport::CommitNotices notices;
    CBlockVMTC layer(100, 100);
    CBlockVCH mask(100, 100);
    {
        auto prev = blockImage::setRowAllocProc(failingAlloc);
        layer.setAlpha(box(10, 10, 80, 80), 255);
        EXPECT_EQ(notices.count(), 1);
        mask.fillArea(box(0, 0, 64, 64), 200);  // a whole block
        EXPECT_EQ(notices.count(), 2);
        blockImage::setRowAllocProc(prev);
    }
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_EQ(layer.getRowCount(), 0);
    EXPECT_EQ(layer.getImageDataBytes(), 0);
    expectLayer(layer, [](int, int) { return kFresh; });
    EXPECT_EQ(mask.getColor(10, 10), 0u);
    layer.setPixel(50, 50, 0xFF000000);
    EXPECT_EQ(layer.getColor(50, 50), 0xFF000000u);
    EXPECT_EQ(notices.count(), 2);
}
