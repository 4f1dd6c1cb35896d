/*
 * Exercises CMaskData, a slot holding an 8-bit coverage image whose viewPos is the paper origin's
 * position inside that image. The tests cover construction and copying, conversion between mask
 * and paper coordinates, how coverage scales alpha in a plain image and in a layer, masks built
 * from a layer, and preview sizing and contents. Masks are built with makeMask from row-major
 * grids and read back with flat, so every expected grid below lists rows top first.
 */
#include "document/mask_data.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "document/layer_data.h"
#include "document/layer_mode.h"
#include "document/list_preview.h"
#include "tests/document/mask_fixtures.h"

using maskfix::flat;
using maskfix::makeMask;
using testsupport::gridsEqual;

namespace {

TEST(MaskData, EmptySlotAndCopy)
{
    // A slot made from an index alone has no pixels and takes no memory, yet it still owns a 1 x 1
    // preview image.
    CMaskData slot(3);
    EXPECT_FALSE(slot.hasMask());
    EXPECT_EQ(slot.index, 3);
    EXPECT_EQ(slot.calcMemSize(), 0);
    ASSERT_NE(slot.previewTC, nullptr);
    EXPECT_EQ(slot.previewTC->m_dwWidth, 1);
    EXPECT_EQ(slot.previewTC->m_dwHeight, 1);

    std::unique_ptr<CMaskData> src(makeMask(5, 3, 2, TPoint{1, 2}, {1, 2, 3, 4, 5, 6}));
    src->title = "sel";
    // Copying from a pointer gives a fresh uniqueID. It keeps the index, title and position, and
    // gets its own pixel image holding the same values.
    CMaskData copy(src.get());
    EXPECT_NE(copy.uniqueID, src->uniqueID);
    EXPECT_EQ(copy.index, 5);
    EXPECT_EQ(copy.title, "sel");
    EXPECT_EQ(copy.viewPos.x, 1);
    EXPECT_EQ(copy.viewPos.y, 2);
    EXPECT_NE(copy.maskTC.get(), src->maskTC.get());
    EXPECT_TRUE(gridsEqual(flat(*src), flat(copy), 3));

    // Sizes beyond the limit are refused, not wrapped.
    CMaskData huge(0, CMaskData::kMaxSide + 1, 4);
    EXPECT_FALSE(huge.hasMask());
    // The refused slot cannot be given pixels afterwards either, here with a zero width.
    EXPECT_FALSE(huge.createMask(0, 5));
}

TEST(MaskData, ValuesAndRectanglesInPaperCoordinates)
{
    // 100 x 70 mask; the paper's origin is at (10, 5) inside it.
    CMaskData md(0, 100, 70);
    // Paper coordinates are mask coordinates minus viewPos, so the mask spans (-10, -5) to (90,
    // 65), with the right and bottom edges exclusive.
    md.viewPos = TPoint{10, 5};
    sRect r{};
    md.getMaskRect(r);
    EXPECT_EQ(r.x0, -10);
    EXPECT_EQ(r.y0, -5);
    EXPECT_EQ(r.x1, 90);
    EXPECT_EQ(r.y1, 65);

    struct Probe {
        int x, y, value;
    };
    // Inside the mask a fresh pixel reads 0, and one step past any edge reads -1; (89, 64) is the
    // last pixel inside.
    const Probe fresh[] = {{-10, -5, 0}, {89, 64, 0}, {-11, 0, -1}, {90, 0, -1}, {0, 65, -1}, {0, -6, -1}};
    for (const Probe& p : fresh) EXPECT_EQ(md.getMaskValue(p.x, p.y), p.value) << p.x << "," << p.y;

    EXPECT_FALSE(md.getMaskEnbRect(r));
    // Mask pixel (70, 6) is paper (60, 1), so the enabled rectangle is that single pixel with
    // exclusive ends (61, 2).
    md.maskTC->setPixel(70, 6, 9);
    ASSERT_TRUE(md.getMaskEnbRect(r));
    EXPECT_EQ(r.x0, 60);
    EXPECT_EQ(r.y0, 1);
    EXPECT_EQ(r.x1, 61);
    EXPECT_EQ(r.y1, 2);
    // The block form widens the pixel to its 64-pixel block, mask x 64..128 and y 0..64, then
    // clips x to the 100-pixel width and converts to paper coordinates.
    ASSERT_TRUE(md.getMaskEnbBlkRect(r));
    EXPECT_EQ(r.x0, 64 - 10);
    EXPECT_EQ(r.y0, -5);
    EXPECT_EQ(r.x1, 100 - 10);  // clipped to the image
    EXPECT_EQ(r.y1, 64 - 5);
    EXPECT_EQ(md.getMaskValue(60, 1), 9);

    // An inversion turns the untouched blocks into uniform 255 without memory.
    md.maskTC->FilterXor(255);
    md.maskTC->shrinkMemory();
    EXPECT_EQ(md.getMaskValue(0, 60), 255);
    EXPECT_EQ(md.getMaskValue(60, 1), 246);
    EXPECT_EQ(md.calcMemSize(), 4096);
}

TEST(MaskData, EffectMaskScalesByCoverage)
{
    std::unique_ptr<CMaskData> md(makeMask(0, 2, 2, TPoint{0, 0}, {0, 128, 255, 51}));
    struct Case {
        int x, y;
        uint32_t a, out;
    };
    // The result is the alpha a scaled by the mask value over 255: 255 at 128 gives 128, 200 at
    // 255 stays 200, and mask 0 gives 0. Coordinates outside the 2 x 2 mask give 0.
    const Case cases[] = {{0, 0, 200, 0}, {1, 0, 255, 128}, {0, 1, 200, 200}, {1, 1, 255, 51}, {2, 0, 255, 0},
                          {-1, 1, 255, 0}, {0, 2, 255, 0}};
    for (const Case& c : cases) EXPECT_EQ(md->effectMask(c.x, c.y, c.a), c.out) << c.x << "," << c.y;
    // A slot without pixels gives 0 for any input.
    CMaskData empty(0);
    EXPECT_EQ(empty.effectMask(0, 0, 255), 0u);

    // The paint procedures see the same through their interface.
    const Paper::IPaintMask* pm = md.get();
    EXPECT_TRUE(pm->hasMask());
    EXPECT_EQ(pm->effectMask(1, 0, 255), 128u);
}

TEST(MaskData, EffectToMultipliesTheCoveredAlphaOnly)
{
    // 2 x 2 mask over paper pixels (1, 1) .. (2, 2) of a 3 x 3 image.
    std::unique_ptr<CMaskData> md(makeMask(0, 2, 2, TPoint{-1, -1}, {0, 128, 255, 51}));
    TMTC tc;
    testsupport::loadPixels(tc, 3, 3, std::vector<uint32_t>(9, 0xFF112233u));
    ASSERT_TRUE(md->effectTo(&tc));
    const uint32_t o = 0xFF112233u;
    // Only the alpha byte changes: 0xFF times 128/255 is 0x80 and times 51/255 is 0x33. The colour
    // bits stay, and the five uncovered pixels keep 0xFF.
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>{o, o, o, o, 0x00112233u, 0x80112233u, o, o, 0x33112233u},
                           testsupport::pixelsOf(tc), 3));
    CMaskData empty(0);
    // A slot without pixels still reports success.
    EXPECT_TRUE(empty.effectTo(&tc));
}

TEST(MaskData, CopyToSetsTheLayerAlphaFromTheCoverage)
{
    CLayerData ld(0, false);
    ASSERT_TRUE(ld.createLayer(4, 3, LM_STD));
    ld.imageTC->fillImageAll(0xFF405060u);
    std::unique_ptr<CMaskData> md(makeMask(0, 2, 2, TPoint{-1, -1}, {10, 20, 30, 40}));
    // The layer's alpha is replaced outright, not multiplied. Uncovered pixels drop to 0, and the
    // covered 2 x 2 at layer (1, 1)..(2, 2) takes the mask values 10, 20, 30 and 40.
    ASSERT_TRUE(md->copyTo(ld));
    const uint32_t c = 0x00405060u;
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>{c, c, c, c, c, c | 0x0A000000u, c | 0x14000000u, c, c,
                                                 c | 0x1E000000u, c | 0x28000000u, c},
                           testsupport::pixelsOf(*ld.imageTC), 4));

    // A mask beside the layer leaves it fully transparent and says so.
    ld.imageTC->fillImageAll(0xFF405060u);
    // With viewPos x at -10 the mask covers paper x 10..11, entirely beside the 4-pixel-wide
    // layer, yet the layer's alpha is still cleared.
    md->viewPos = TPoint{-10, 0};
    EXPECT_FALSE(md->copyTo(ld));
    EXPECT_EQ(ld.imageTC->getColor(0, 0), c);
    CMaskData empty(0);
    ld.imageTC->fillImageAll(0xFF405060u);
    EXPECT_FALSE(empty.copyTo(ld));
    EXPECT_EQ(ld.imageTC->getColor(3, 2), c);
}

TEST(MaskData, MasksFromALayerFollowItsImageAndName)
{
    CLayerData ld(0, false);
    ASSERT_TRUE(ld.createLayer(3, 1, LM_STD));
    ld.title = "L";
    ld.viewPos = TPoint{1, 0};
    ld.imageTC->setPixel(0, 0, 0xFFFFFFFFu);
    ld.imageTC->setPixel(1, 0, 0x80FFFFFFu);
    ld.imageTC->setPixel(2, 0, 0x00FFFFFFu);

    CMaskData alpha(0);
    // The mask takes the layer's alpha values and its position, and its title is built from the
    // layer's name.
    ASSERT_TRUE(alpha.createMaskFromLayerMask(ld));
    EXPECT_EQ(alpha.title, "マスク(L)");
    EXPECT_EQ(alpha.viewPos.x, 1);
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{255, 128, 0}, flat(alpha), 3));

    CMaskData value(0);
    // For these white pixels the result with false equals their alpha; with true every pixel
    // becomes 0.
    ASSERT_TRUE(value.createMaskFromValue(ld, false));
    EXPECT_EQ(value.title, "明度(L)");
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{255, 128, 0}, flat(value), 3));
    ASSERT_TRUE(value.createMaskFromValue(ld, true));
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{0, 0, 0}, flat(value), 3));

    CLayerData none(0, false);
    // A layer without an image is refused, and the earlier mask and title stay.
    EXPECT_FALSE(alpha.createMaskFromLayerMask(none));
    EXPECT_EQ(alpha.title, "マスク(L)");  // unchanged
}

TEST(MaskData, PreviewFitsThePaperIntoTheSquare)
{
    struct Case {
        int pw, ph, w, h;
    };
    // The longer side is scaled to 48 while keeping the aspect ratio, with at least 1 on the other
    // side: 1000 x 10 gives 48 x 0.48, which becomes 1. A zero side gives 0 x 0.
    const Case cases[] = {{1000, 10, 48, 1}, {10, 1000, 1, 48}, {100, 50, 48, 24},
                          {50, 100, 24, 48}, {64, 64, 48, 48}, {0, 10, 0, 0}};
    for (const Case& c : cases) {
        const sSize s = CMaskData::previewSizeFor(c.pw, c.ph, 48, 48);
        EXPECT_EQ(s.x, c.w) << c.pw << "x" << c.ph;
        EXPECT_EQ(s.y, c.h) << c.pw << "x" << c.ph;
    }
}

TEST(MaskData, PreviewShowsThePapersAreaAsGrey)
{
    // The left half of a 4 x 2 paper selected; the mask's right column lies off the paper.
    std::unique_ptr<CMaskData> md(makeMask(0, 5, 2, TPoint{0, 0}, {255, 255, 0, 0, 255, 255, 255, 0, 0, 255}));
    // A 4 x 2 paper fits a 4 x 4 box unscaled. The mask's fifth column lies beyond the paper and
    // does not show; coverage 255 shows as white and 0 as black.
    ASSERT_TRUE(md->makePreview(4, 2, 4, 4));
    ASSERT_EQ(md->previewTC->m_dwWidth, 4);
    ASSERT_EQ(md->previewTC->m_dwHeight, 2);
    const uint32_t w = 0xFFFFFFFFu, b = 0xFF000000u;
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>{w, w, b, b, w, w, b, b}, testsupport::pixelsOf(*md->previewTC), 4));

    // Moved so the paper's left half lies outside the image: that part reads 0.
    md->viewPos = TPoint{-2, 0};
    // With viewPos x at -2, paper x 0..1 falls before the mask and reads black, while paper x 2..3
    // shows mask columns 0..1, which are white.
    md->updatePreview(4, 2);
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>{b, b, w, w, b, b, w, w}, testsupport::pixelsOf(*md->previewTC), 4));

    listPreview::setMaskPreviewSize(48);
    // Without an explicit box, the size set through listPreview is used, so 1000 x 10 again gives
    // 48 x 1.
    ASSERT_TRUE(md->makePreview(1000, 10));
    EXPECT_EQ(md->previewTC->m_dwWidth, 48);
    EXPECT_EQ(md->previewTC->m_dwHeight, 1);
}

TEST(MaskData, AddTypeCaptions)
{
    EXPECT_EQ(mask2::maskAddTypeCaption(matNew), "選択範囲をコピー(&C)");
    EXPECT_EQ(mask2::maskAddTypeCaption(matAdd), "選択範囲に加える(&A)");
    EXPECT_EQ(mask2::maskAddTypeCaption(matSub), "選択範囲から取り除く(&R)");
    EXPECT_EQ(mask2::maskAddTypeCaption(matAnd), "共通部分に置き換える(&E)");
    // Values outside the four add types give an empty caption.
    EXPECT_EQ(mask2::maskAddTypeCaption(4), "");
    EXPECT_EQ(mask2::maskAddTypeCaption(-1), "");
}

}  // namespace
