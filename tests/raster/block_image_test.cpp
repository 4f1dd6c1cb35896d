#include "raster/block_image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "raster/mtc.h"
#include "platform/scoped_install.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "tests/support/raster_fixtures.h"

namespace {

// A bare tiled image of either block geometry; the views are not needed to
// exercise the grid, the commits and the walks.
class TestBlocks : public CBlockImage {
public:
    TestBlocks(int32_t w, int32_t h, int32_t shift, uint32_t bpp, uint32_t fresh) : m_shift(shift), m_fresh(fresh)
    {
        Create(w, h, bpp);
        enable = buildBlocks();
    }
    ~TestBlocks() override { freeBlocks(); }

    void initMembers() override
    {
        BLOCK_SHIFT = m_shift;
        BLOCK_UNIT = 1 << m_shift;
        BLOCK_UNIT_MASK = BLOCK_UNIT - 1;
        unitSize = {BLOCK_UNIT, BLOCK_UNIT};
    }
    bool initBlock(SBlockPack* pack) override
    {
        pack->bgCol.all = m_fresh;
        return true;
    }
    bool commitBlock(SBlockPack* pack) override
    {
        const bool was = pack->commit;
        if (!CBlockImage::commitBlock(pack)) return false;
        if (!was) std::memset(pack->vAddr, int(pack->bgCol.all & 255), pack->vLength);
        return true;
    }
    uint8_t* seekBlockPixel(int32_t x, int32_t y, bool need) override
    {
        SBlockPack* p = seekBlock(x, y, need);
        if (!p || !p->commit) return nullptr;
        return p->vAddr + ((y & BLOCK_UNIT_MASK) * BLOCK_UNIT + (x & BLOCK_UNIT_MASK)) * pixelBytes;
    }
    SBlockPack* seekBlock(int32_t x, int32_t y, bool need) override
    {
        return seekBlockBP(int32_t(uint32_t(x) >> BLOCK_SHIFT), int32_t(uint32_t(y) >> BLOCK_SHIFT), need);
    }

private:
    int32_t m_shift;
    uint32_t m_fresh;
};

std::unique_ptr<TestBlocks> layerLike(int w, int h) { return std::make_unique<TestBlocks>(w, h, 5, 4, 0x00FFFFFF); }
std::unique_ptr<TestBlocks> maskLike(int w, int h) { return std::make_unique<TestBlocks>(w, h, 6, 1, 0); }

int g_allocsLeft = 0;
void* limitedAlloc(size_t n) { return g_allocsLeft-- > 0 ? std::malloc(n) : nullptr; }

struct FailingAllocs {
    explicit FailingAllocs(int allowed)
    {
        g_allocsLeft = allowed;
        prev = blockImage::setBlockAllocProc(limitedAlloc);
    }
    ~FailingAllocs() { blockImage::setBlockAllocProc(prev); }
    blockImage::TBlockAllocProc prev;
};

}  // namespace

TEST(BlockImage, GridGeometryOfBothKinds)
{
    struct Case {
        bool mask;
        int w, h;
        int cols, rows;
        int lastIdx;
        sBox lastBox;
    };
    const Case cases[] = {
        {false, 33, 33, 2, 2, 3, {{{32, 32, 1, 1}}}},
        {false, 32, 32, 1, 1, 0, {{{0, 0, 32, 32}}}},
        {true, 64, 64, 1, 1, 0, {{{0, 0, 64, 64}}}},
        {true, 65, 1, 2, 1, 1, {{{64, 0, 1, 1}}}},
    };
    for (const Case& c : cases) {
        auto img = c.mask ? maskLike(c.w, c.h) : layerLike(c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.mask ? " mask" : " layer"));
        ASSERT_TRUE(img->isEnable());
        EXPECT_EQ(img->unitBytes, 4096u);
        EXPECT_EQ(img->repSize.x, c.cols);
        EXPECT_EQ(img->repSize.y, c.rows);
        const SBlockPack* last = img->getBlock(c.lastIdx);
        EXPECT_EQ(last->bpos.x, c.cols - 1);
        EXPECT_EQ(last->bpos.y, c.rows - 1);
        EXPECT_EQ(last->box.x, c.lastBox.x);
        EXPECT_EQ(last->box.y, c.lastBox.y);
        EXPECT_EQ(last->box.w, c.lastBox.w);
        EXPECT_EQ(last->box.h, c.lastBox.h);
        // Edge buffers are full squares.
        EXPECT_EQ(last->size.x, img->BLOCK_UNIT);
        EXPECT_EQ(last->vLength, 4096u);
        EXPECT_EQ(img->getImageDataBytes(), 0);
        EXPECT_EQ(img->getBlock(0)->bgCol.all, c.mask ? 0u : 0x00FFFFFFu);
    }
}

TEST(BlockImage, SeekOutsideTheGridAndValidateRect)
{
    auto img = layerLike(100, 70);  // 4 x 3 blocks
    EXPECT_EQ(img->seekBlockBP(-1, 0, true), nullptr);
    EXPECT_EQ(img->seekBlockBP(4, 0, true), nullptr);
    EXPECT_EQ(img->seekBlock(-5, 3, true), nullptr);
    EXPECT_EQ(img->getImageDataBytes(), 0);

    sRect r = img->getValidateBlock();
    EXPECT_EQ(r.x0, 4);
    EXPECT_EQ(r.y0, 3);
    EXPECT_EQ(r.x1, 0);
    EXPECT_EQ(r.y1, 0);

    SBlockPack* p = img->seekBlock(40, 65, true);  // block (1, 2)
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->commit);
    img->seekBlockBP(3, 0, true);
    r = img->getValidateBlock();
    EXPECT_EQ(r.x0, 1);
    EXPECT_EQ(r.y0, 0);
    EXPECT_EQ(r.x1, 4);
    EXPECT_EQ(r.y1, 3);
    EXPECT_EQ(img->getImageDataBytes(), 2 * 4096);

    ASSERT_TRUE(img->Resize(40, 40));
    EXPECT_EQ(img->repSize.x, 2);
    EXPECT_EQ(img->getImageDataBytes(), 0);
    for (int i = 0; i < img->getBlockCount(); ++i) {
        EXPECT_FALSE(img->getBlock(i)->commit);
        EXPECT_EQ(img->getBlock(i)->bgCol.all, 0x00FFFFFFu);
    }
}

TEST(BlockImage, HostileSizesGiveADisabledImage)
{
    for (auto wh : {std::pair{0, 10}, {-5, 10}, {40000, 1}, {10, 32768}}) {
        auto img = layerLike(wh.first, wh.second);
        EXPECT_FALSE(img->isEnable());
        EXPECT_EQ(img->seekBlockBP(0, 0, true), nullptr);
    }
}

// Every walk cuts at block boundaries: first up to the next boundary, then
// whole blocks, then the rest.
TEST(BlockImage, WalksCutIntoBlockPieces)
{
    auto img = layerLike(100, 100);
    std::vector<std::vector<int>> pieces;
    img->filterArea(sBox{{{30, 60, 40, 10}}},
                      [&](const sBox& b) { pieces.push_back({b.x, b.y, b.w, b.h}); });
    EXPECT_EQ(pieces, (std::vector<std::vector<int>>{{30, 60, 2, 4}, {32, 60, 32, 4}, {64, 60, 6, 4},
                                                      {30, 64, 2, 6}, {32, 64, 32, 6}, {64, 64, 6, 6}}));

    // Clipped to the image; nothing left answers false.
    pieces.clear();
    EXPECT_TRUE(img->filterArea(sBox{{{-10, 95, 20, 20}}},
                                  [&](const sBox& b) { pieces.push_back({b.x, b.y, b.w, b.h}); }));
    EXPECT_EQ(pieces, (std::vector<std::vector<int>>{{0, 95, 10, 1}, {0, 96, 10, 4}}));
    EXPECT_FALSE(img->filterArea(sBox{{{100, 0, 5, 5}}}, [&](const sBox&) { FAIL(); }));

    // Between two block images every piece lies in one source block and one
    // destination block.
    auto dst = layerLike(100, 100);
    std::vector<std::vector<int>> pairs;
    dst->effectArea(img.get(), TPoint{40, 0}, sBox{{{20, 0, 30, 1}}}, [&](const TPoint& dp, const sBox& b) {
        pairs.push_back({dp.x, b.x, b.w});
    });
    // source cut at 32, destination cut at 64 (= source 44)
    EXPECT_EQ(pairs, (std::vector<std::vector<int>>{{40, 20, 12}, {52, 32, 12}, {64, 44, 6}}));
}

// With a flat image on the other side the box is clipped to both and cut at
// this image's blocks; the destination point moves with each piece. A flat
// image without pixels is refused.
TEST(BlockImage, FlatWalksClipToBothAndCutAtThisImagesBlocks)
{
    auto img = layerLike(100, 100);
    TMTC flat(50, 20);
    std::vector<std::vector<int>> to;
    EXPECT_TRUE(img->effectAreaTo(flat, TPoint{10, -5}, sBox{{{20, 0, 60, 40}}}, [&](const TPoint& dp, const sBox& b) {
        to.push_back({dp.x, dp.y, b.x, b.y, b.w, b.h});
    }));
    // cut to the flat width (40 left of x 10) and height (rows 5..24 of the source)
    EXPECT_EQ(to, (std::vector<std::vector<int>>{{10, 0, 20, 5, 12, 20}, {22, 0, 32, 5, 28, 20}}));

    std::vector<std::vector<int>> from;
    EXPECT_TRUE(img->effectAreaFrom(flat, TPoint{60, 90}, sBox{{{0, 0, 50, 20}}}, [&](const TPoint& dp, const sBox& b) {
        from.push_back({dp.x, dp.y, b.x, b.y, b.w, b.h});
    }));
    // cut at this image's blocks by destination coordinates (64 and 96)
    EXPECT_EQ(from, (std::vector<std::vector<int>>{{60, 90, 0, 0, 4, 6}, {64, 90, 4, 0, 32, 6},
                                                   {96, 90, 36, 0, 4, 6}, {60, 96, 0, 6, 4, 4},
                                                   {64, 96, 4, 6, 32, 4}, {96, 96, 36, 6, 4, 4}}));

    TMTC empty;
    const auto none = [](const TPoint&, const sBox&) { FAIL(); };
    EXPECT_FALSE(img->effectAreaTo(empty, TPoint{0, 0}, sBox{{{0, 0, 10, 10}}}, none));
    EXPECT_FALSE(img->effectAreaFrom(empty, TPoint{0, 0}, sBox{{{0, 0, 10, 10}}}, none));
}

TEST(BlockImage, CopiesBlocksAndUniformValues)
{
    auto src = layerLike(100, 40);  // 4 x 2 blocks
    auto dst = layerLike(40, 100);  // 2 x 4 blocks
    src->seekBlockBP(1, 0, true);
    std::memset(src->seekBlockBP(1, 0, false)->vAddr, 0x5A, 4096);
    src->seekBlockBP(0, 1, false)->bgCol.all = 0xFF112233;
    dst->seekBlockBP(0, 1, true);
    dst->seekBlockBP(1, 3, true);  // outside the overlap: kept

    ASSERT_TRUE(dst->simpleCopy(src.get()));
    const SBlockPack* b10 = dst->seekBlockBP(1, 0, false);
    ASSERT_TRUE(b10->commit);
    EXPECT_NE(b10->vAddr, src->seekBlockBP(1, 0, false)->vAddr);
    EXPECT_EQ(b10->vAddr[4095], 0x5A);
    EXPECT_FALSE(dst->seekBlockBP(0, 1, false)->commit);
    EXPECT_EQ(dst->seekBlockBP(0, 1, false)->bgCol.all, 0xFF112233u);
    EXPECT_TRUE(dst->seekBlockBP(1, 3, false)->commit);

    // The boxed copy widens to whole blocks and lands at a block-aligned point.
    auto dst2 = layerLike(100, 100);
    ASSERT_TRUE(dst2->simpleCopy(src.get(), TPoint{64, 32}, sBox{{{40, 5, 10, 10}}}));
    EXPECT_TRUE(dst2->seekBlockBP(2, 1, false)->commit);
    EXPECT_EQ(dst2->seekBlockBP(2, 1, false)->vAddr[0], 0x5A);
    EXPECT_EQ(dst2->getImageDataBytes(), 4096);
}

// A failed commit drops its piece. The warning is told once per operation,
// after it (never from inside it, where a box would run its event loop),
// and shown once where the caller stands. A watch keeps the failures for
// its owner, who refuses its work and says so itself.
TEST(BlockImage, FailedCommitsAreToldOncePerOperationAfterIt)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped use(boxes);
    testsupport::CommitNotices notices;
    auto img = layerLike(320, 320);  // 100 blocks
    const auto commitAll = [&](const sBox& area) {
        img->filterArea(area, [&](const sBox& b) { img->seekBlock(b.x, b.y, true); });
    };
    {
        FailingAllocs fail(3);
        int committed = 0, dropped = 0, toldInside = -1;
        img->filterArea(sBox{{{5, 5, 300, 300}}}, [&](const sBox& b) {
            SBlockPack* p = img->seekBlock(b.x, b.y, true);
            (p->commit ? committed : dropped)++;
            toldInside = std::max(toldInside, notices.count());
        });
        EXPECT_EQ(committed, 3);
        EXPECT_EQ(dropped, 97);
        EXPECT_EQ(toldInside, 0);
        EXPECT_EQ(notices.count(), 1);
        EXPECT_TRUE(boxes->shown.empty());
        EXPECT_EQ(img->getImageDataBytes(), 3 * 4096);

        // A direct request outside any operation tells at once.
        EXPECT_FALSE(img->seekBlockBP(9, 9, true)->commit);
        EXPECT_EQ(notices.count(), 2);

        {
            blockImage::CommitFailureWatch watch;
            commitAll(sBox{{{200, 200, 40, 40}}});
            EXPECT_TRUE(watch.failed());
        }
        EXPECT_EQ(notices.count(), 2);
        {
            blockImage::CommitFailureWatch told(true);
            commitAll(sBox{{{200, 200, 40, 40}}});
            EXPECT_TRUE(told.failed());
        }
        EXPECT_EQ(notices.count(), 3);
    }
    blockImage::CommitFailureWatch quiet;
    EXPECT_FALSE(quiet.failed());
    EXPECT_TRUE(img->seekBlockBP(9, 9, true)->commit);
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_TRUE(blockImage::showPendingCommitWarning());
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, zbRes::loadString(zbStr::S_BLOCK_OUT_OF_MEMORY));
    EXPECT_FALSE(blockImage::showPendingCommitWarning());
    EXPECT_EQ(boxes->shown.size(), 1u);
}
