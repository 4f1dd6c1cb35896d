/*
 * Checks that mask scaling matches the flat-channel scaler byte for byte and leaves uniform source
 * blocks unallocated. It also covers how the mask list builds scaled copies of single masks and of
 * itself for a new paper size, and that an in-place resolution change either succeeds for every
 * mask or leaves the list unchanged. Masks are built with the shared fixtures and read back as
 * flat grids for comparison.
 */
#include "document/mask_scale.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/mask_mngr.h"
#include "tests/document/mask_fixtures.h"

using maskfix::FakeOwner;
using maskfix::flat;
using maskfix::makeMask;
using testsupport::gridsEqual;

namespace {

// Prefix of the default mask titles, checked against the title of a newly inserted mask below.
const std::string kMaskWord = "マスク";

// A mask of w x h with a repeatable pattern; the same bytes as a flat channel.
std::vector<uint8_t> pattern(int w, int h)
{
    std::vector<uint8_t> px(size_t(w * h));
    uint32_t s = 12345;
    for (auto& v : px) {
        // Unsigned arithmetic wraps modulo 2^32, so each call with the same sizes yields the same
        // bytes; only the top byte of the state is kept.
        s = s * 134775813u + 1;
        v = uint8_t(s >> 24);
    }
    return px;
}

TEST(MaskScale, SameBytesAsTheFlatScaler)
{
    struct Case {
        int sw, sh, dw, dh;
    };
    // Covers a downscale, an upscale, and a swap of 65 and 64 that crosses the 64-pixel edge used
    // as the block width below.
    const Case cases[] = {{70, 70, 33, 29}, {130, 66, 200, 100}, {65, 64, 64, 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        const std::vector<uint8_t> px = pattern(c.sw, c.sh);
        std::unique_ptr<CMaskData> src(makeMask(0, c.sw, c.sh, TPoint{0, 0}, px));
        CBlockVCH dst(c.dw, c.dh);
        ASSERT_TRUE(mask2::scaleMaskImage(src->maskTC.get(), &dst));

        // The reference scaler gets the same bytes as a plain channel; its output is the expected
        // result.
        TChannel flatSrc = maskfix::channelOf(c.sw, c.sh, px);
        TChannel flatDst(c.dw, c.dh);
        CScaleImageCH ref(&flatSrc, &flatDst);
        ASSERT_TRUE(ref.scale(sBox{{{0, 0, c.sw, c.sh}}}, sBox{{{0, 0, c.dw, c.dh}}}));
        TChannel got(c.dw, c.dh);
        // The block destination is flattened so both results can be compared as grids of width dw.
        ASSERT_TRUE(dst.copyTo(&got, 0, 0, false));
        EXPECT_TRUE(gridsEqual(testsupport::pixelsOf(flatDst), testsupport::pixelsOf(got), c.dw));
    }
}

TEST(MaskScale, ReadsUniformBlocksWithoutMemoryAndReleasesThem)
{
    // Only the first block holds memory; the rest is uniform 255 and 0.
    CBlockVCH src(130, 64);
    // Fills the second 64-wide block with 255; columns 128 and 129 stay 0, and the pixel at (3,3)
    // makes the first block hold memory.
    src.fillArea(sBox{{{64, 0, 64, 64}}}, 255);
    src.setPixel(3, 3, 10);
    const int64_t before = src.getImageDataBytes();
    CBlockVCH dst(65, 32);
    ASSERT_TRUE(mask2::scaleMaskImage(&src, &dst));
    // Equal byte counts show that scaling read the uniform blocks without giving them memory.
    EXPECT_EQ(src.getImageDataBytes(), before);
    // At half width, x=40 reads around source x=80 (the 255 block) and x=64 reads source x=128
    // (the zero strip).
    EXPECT_EQ(dst.getColor(40, 10), 255u);
    EXPECT_EQ(dst.getColor(64, 10), 0u);
    // The destination's right block is uniform again.
    EXPECT_EQ(dst.getImageDataBytes(), 4096);

    CBlockVCH empty(0, 0);
    // An empty source fails, and so does a source that is also the destination.
    EXPECT_FALSE(mask2::scaleMaskImage(&empty, &dst));
    EXPECT_FALSE(mask2::scaleMaskImage(&src, &src));
}

TEST(MaskResolution, ScaledMasksForANewPaperSize)
{
    // 4 x 4 paper halved: 2 x 2 quadrants average to themselves, the offset halves.
    const std::vector<uint8_t> px = {0, 0, 100, 100, 0, 0, 100, 100, 200, 200, 255, 255, 200, 200, 255, 255};
    for (bool hq : {false, true}) {
        SCOPED_TRACE(hq ? "area average" : "point samples");
        FakeOwner paper;
        CMaskMngr list(&paper, 16);
        // replaceAt hands back the previous entry, which the test deletes.
        delete list.replaceAt(0, makeMask(0, 4, 4, TPoint{2, 2}, px));
        list.getMask(0)->title = "q";
        list.insertAt(1, new CMaskData(1));
        list.getMask(1)->title = "empty";
        std::unique_ptr<CMaskData> md(hq ? list.makeResizeMaskHQ(0, sSize{2, 2}) : list.makeResizeMaskOld(0, sSize{2, 2}));
        ASSERT_NE(md, nullptr);
        EXPECT_EQ(md->title, "q");
        // A view offset of (2,2) halves to (1,1) together with the paper.
        EXPECT_EQ(md->viewPos.x, 1);
        EXPECT_EQ(md->viewPos.y, 1);
        EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{0, 100, 200, 255}, flat(*md), 2));
        std::unique_ptr<CMaskData> slot(list.makeResizeMaskHQ(1, sSize{2, 2}));
        ASSERT_NE(slot, nullptr);
        // A slot with no mask still yields a copy that keeps its title.
        EXPECT_FALSE(slot->hasMask());
        EXPECT_EQ(slot->title, "empty");
        // Index 2 is past the two entries and a zero-width size is rejected, so both give null.
        EXPECT_EQ(list.makeResizeMaskHQ(2, sSize{2, 2}), nullptr);
        EXPECT_EQ(list.makeResizeMaskHQ(0, sSize{0, 2}), nullptr);
    }
}

TEST(MaskResolution, InPlaceChangeIsAllOrNothing)
{
    FakeOwner paper;
    paper.size = sSize{10, 10};
    CMaskMngr list(&paper, 16);
    delete list.replaceAt(0, makeMask(0, 10, 10, TPoint{0, 0}, std::vector<uint8_t>(100, 50)));
    // Doubled, this one would pass the side limit.
    list.insertAt(1, makeMask(1, 20000, 1, TPoint{0, 0}, std::vector<uint8_t>(20000, 1)));
    CMaskData* first = list.getMask(0);
    EXPECT_FALSE(list.changeResolutionHQ(sSize{20, 20}));
    // The same pointer shows that the first mask was not replaced when the second one failed.
    EXPECT_EQ(list.getMask(0), first);
    EXPECT_EQ(list.getMask(0)->maskTC->imageSize.x, 10);

    delete list.removeAt(1);
    ASSERT_TRUE(list.changeResolutionOld(sSize{20, 20}));
    EXPECT_NE(list.getMask(0), nullptr);
    EXPECT_EQ(list.getMask(0)->maskTC->imageSize.x, 20);
    // A uniform 50 stays 50 at the far corner after doubling.
    EXPECT_EQ(list.getMask(0)->getMaskValue(19, 19), 50);
}

TEST(MaskResolution, NewListLeavesThisOneUntouched)
{
    FakeOwner paper;
    CMaskMngr list(&paper, 16);
    delete list.replaceAt(0, makeMask(0, 4, 4, TPoint{0, 0}, std::vector<uint8_t>(16, 80)));
    list.insertMask(1);
    list.setCurIndex(1);
    std::unique_ptr<CMaskMngr> scaled(list.makeResizeMaskMngrHQ(sSize{8, 8}));
    ASSERT_NE(scaled, nullptr);
    ASSERT_EQ(scaled->getMaskCount(), 2);
    EXPECT_EQ(scaled->curIndex, 1);
    EXPECT_EQ(scaled->ownerObj, &paper);
    EXPECT_EQ(scaled->getMask(0)->maskTC->imageSize.x, 8);
    EXPECT_EQ(scaled->getMask(0)->getMaskValue(7, 7), 80);
    EXPECT_EQ(scaled->getMask(1)->title, list.getMask(1)->title);
    EXPECT_EQ(list.getMask(0)->maskTC->imageSize.x, 4);
    // The new list numbers its next empty mask on from this one's counter.
    EXPECT_EQ(list.totalNum, 2);
    EXPECT_EQ(scaled->totalNum, 2);
    // With the counter copied as 2, the new mask is titled with the prefix and 3.
    EXPECT_EQ(scaled->insertMask(-1), 1);
    EXPECT_EQ(scaled->getMask(1)->title, kMaskWord + "3");
    std::unique_ptr<CMaskMngr> old(list.makeResizeMaskMngrOld(sSize{2, 2}));
    ASSERT_NE(old, nullptr);
    // A shrink to 2x2 keeps the uniform value 80.
    EXPECT_EQ(old->getMask(0)->getMaskValue(1, 1), 80);
}

}  // namespace
