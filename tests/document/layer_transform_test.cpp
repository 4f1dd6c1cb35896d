#include "document/layer_transform.h"

#include <limits>

#include <gtest/gtest.h>

#include "document/scale_layer_image.h"
#include "tests/document/layer_transform_fixtures.h"
#include "tests/support/raster_fixtures.h"

namespace {

using ltfix::atPaper;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlank = 0x00FFFFFFu;

TEST(LayerTransform, Rotate90KeepsTheContentCentredOnThePaper)
{
    struct Case {
        bool right;
        int ix, iy;  // where paper pixel (10, 5) lands in the new image
    };
    const Case cases[] = {{true, 69, 10}, {false, 30, 89}};
    for (const Case& c : cases) {
        auto ld = ltfix::marked(100, 50, {0, 0}, {100, 50}, 10, 5, kRed);
        ld->title = "t";
        ld->trans = 77;
        auto nl = layer2::makeRotate90Layer({100, 50}, *ld, c.right);
        ASSERT_NE(nl, nullptr);
        EXPECT_EQ(nl->imageTC->imageSize.x, 100);
        EXPECT_EQ(nl->imageTC->imageSize.y, 100);
        EXPECT_EQ(nl->viewPos.x, 0);
        EXPECT_EQ(nl->viewPos.y, 25);
        EXPECT_EQ(nl->viewSize.x, 100);
        EXPECT_EQ(nl->viewSize.y, 50);
        EXPECT_EQ(nl->imageTC->getColor(c.ix, c.iy), kRed) << c.right;
        EXPECT_EQ(nl->title, "t");
        EXPECT_EQ(nl->trans, 77);
        EXPECT_EQ(nl->index, ld->index);
        // the source is left as it was
        EXPECT_EQ(ld->imageTC->getColor(10, 5), kRed);
        EXPECT_EQ(ld->imageTC->imageSize.y, 50);
    }
}

// A quarter turn right and back left returns every pixel where it was,
// except on a paper whose width + height is odd: the turn's centre is taken
// in whole pixels (W div 2, H div 2), which is half a pixel off there, and
// the pair moves the layer by one pixel. Recorded streams replay the turns
// with exactly this placement, so it stays.
TEST(LayerTransform, QuarterTurnsThereAndBackMoveOnlyOnOddPapers)
{
    struct Case {
        sSize paper;
        TPoint moved;
    };
    for (const Case c : {Case{{36, 20}, {0, 0}}, Case{{37, 21}, {0, 0}}, Case{{37, 20}, {0, 1}},
                         Case{{36, 21}, {0, -1}}}) {
        auto ld = ltfix::marked(c.paper.x, c.paper.y, {0, 0}, c.paper, 5, 3, kRed);
        auto right = layer2::makeRotate90Layer(c.paper, *ld, true);
        ASSERT_NE(right, nullptr);
        auto back = layer2::makeRotate90Layer(c.paper, *right, false);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ltfix::atPaper(*back, 5 + c.moved.x, 3 + c.moved.y), kRed)
            << c.paper.x << " x " << c.paper.y;
    }
}

TEST(LayerTransform, RotateByZeroReproducesThePixels)
{
    auto ld = ltfix::patterned(70, 45, {3, 5}, {60, 40});
    auto nl = layer2::makeRotatedLayer({60, 40}, *ld, 0.0f);
    auto weighted = layer2::makeRotatedLayer2({60, 40}, *ld, 0.0f);
    ASSERT_TRUE(nl && weighted);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const uint32_t want = atPaper(*ld, x, y);
            ASSERT_EQ(atPaper(*nl, x, y), want) << x << "," << y;
            // the alpha-weighted form keeps opaque pixels and every alpha
            if (want >> 24 == 255) ASSERT_EQ(atPaper(*weighted, x, y), want) << x << "," << y;
            ASSERT_EQ(atPaper(*weighted, x, y) >> 24, want >> 24);
        }
}

TEST(LayerTransform, FreeRotationByRightAnglesMatchesTheExactTurns)
{
    const sSize paper{48, 48};
    auto ld = ltfix::patterned(48, 48, {0, 0}, paper);
    auto turned = layer2::makeRotatedLayer(paper, *ld, 90.0f);
    auto exact = layer2::makeRotate90Layer(paper, *ld, true);
    auto half = layer2::makeRotatedLayer(paper, *ld, 180.0f);
    ASSERT_TRUE(turned && exact && half);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            ASSERT_EQ(atPaper(*turned, x, y), atPaper(*exact, x, y)) << x << "," << y;
            ASSERT_EQ(atPaper(*half, x, y), atPaper(*ld, 47 - x, 47 - y)) << x << "," << y;
        }
}

TEST(LayerTransform, FreeRotationGrowsTheImageToHoldTheTurnedLayer)
{
    // A 45-degree turn of a 40 x 40 paper-sized layer needs about 40 * sqrt 2.
    auto ld = ltfix::patterned(40, 40, {0, 0}, {40, 40});
    for (auto make : {layer2::makeRotatedLayer, layer2::makeRotatedLayer2}) {
        auto nl = make({40, 40}, *ld, 45.0f);
        ASSERT_NE(nl, nullptr);
        const sSize sz = nl->imageTC->imageSize;
        EXPECT_GE(sz.x, 56);
        EXPECT_LE(sz.x, 58);
        EXPECT_EQ(sz.x, sz.y);
        EXPECT_EQ(nl->viewPos.x, (sz.x - 40) / 2);
        EXPECT_EQ(nl->viewPos.y, nl->viewPos.x);
        // the centre keeps its colour family, the corners of the new image are empty
        EXPECT_EQ(nl->imageTC->getColor(0, 0) >> 24, 0u);
        EXPECT_NE(atPaper(*nl, 20, 20) >> 24, 0u);
    }
    // angles from a file: no crash, never smaller than the paper
    for (float deg : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f, -720.0f}) {
        auto nl = layer2::makeRotatedLayer({40, 40}, *ld, deg);
        ASSERT_NE(nl, nullptr) << deg;
        EXPECT_GE(nl->imageTC->imageSize.x, 40);
    }
}

TEST(LayerTransform, FreeRotationReadsOutsideTheImageAsItsInitialColour)
{
    // A 40 x 40 layer in the middle of a 200 x 200 paper, and the same content
    // on a paper-sized image: the turned pixels agree everywhere on the paper.
    auto small = ltfix::patterned(40, 40, {-80, -80}, {200, 200});
    auto padded = std::make_unique<CLayerData>(2, false);
    ASSERT_TRUE(padded->createLayer(200, 200, LM_STD));
    padded->imageTC->copyArea(small->imageTC, {80, 80}, testsupport::box(0, 0, 40, 40));
    for (auto make : {layer2::makeRotatedLayer, layer2::makeRotatedLayer2}) {
        auto a = make({200, 200}, *small, 30.0f);
        auto b = make({200, 200}, *padded, 30.0f);
        ASSERT_TRUE(a && b);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) ASSERT_EQ(atPaper(*a, x, y), atPaper(*b, x, y)) << x << "," << y;
        EXPECT_NE(atPaper(*a, 100, 100) >> 24, 0u);
    }
}

TEST(LayerTransform, AlphaWeightedRotationIgnoresTheColourOfTransparentPixels)
{
    // Half a pixel between opaque red and transparent green: the plain turn
    // mixes in the green, the weighted one keeps pure red at half alpha.
    auto ld = ltfix::marked(8, 1, {0, 0}, {8, 1}, 0, 0, 0xFFFF0000u);
    ld->imageTC->fillImage(testsupport::box(1, 0, 7, 1), 0x0000FF00u);
    ld->imageTC->setPixel(0, 0, 0xFFFF0000u);
    // 180 degrees about (4, 0.5) on an 8 x 1 paper flips the row; a tiny extra
    // angle is not wanted, so check the exact flip and the two sample rules.
    auto plain = layer2::makeRotatedLayer({8, 1}, *ld, 180.0f);
    auto weighted = layer2::makeRotatedLayer2({8, 1}, *ld, 180.0f);
    ASSERT_TRUE(plain && weighted);
    EXPECT_EQ(atPaper(*plain, 7, 0), 0xFFFF0000u);
    EXPECT_EQ(atPaper(*weighted, 7, 0), 0xFFFF0000u);
    EXPECT_EQ(atPaper(*plain, 6, 0), 0x0000FF00u);
    // weighted: no alpha anywhere in the sample gives transparent black
    EXPECT_EQ(atPaper(*weighted, 6, 0), 0x00000000u);
}

TEST(LayerTransform, ZoomNeverLeavesTheImageSmallerThanThePaper)
{
    struct Case {
        int iw, ih;
        TPoint vp;
        int w, h;
        int nw, nh;
        TPoint nvp;
    };
    const Case cases[] = {
        {64, 48, {0, 0}, 32, 24, 64, 48, {0, 0}},
        {64, 48, {0, 0}, 128, 96, 128, 96, {0, 0}},
        {100, 60, {10, 6}, 50, 30, 69, 51, {5, 3}},
    };
    for (const Case& c : cases) {
        auto ld = std::make_unique<CLayerData>(0, false);
        ASSERT_TRUE(ld->createLayer(c.iw, c.ih, LM_STD));
        ld->imageTC->maskImage(testsupport::box(0, 0, c.iw, c.ih), 0xFFFFFFFFu, kRed);
        ld->viewPos = c.vp;
        for (auto make : {layer2::makeZoomedLayer, layer2::makeZoomedLayer2}) {
            auto nl = make({64, 48}, *ld, c.w, c.h);
            ASSERT_NE(nl, nullptr);
            EXPECT_EQ(nl->imageTC->imageSize.x, c.nw) << c.w;
            EXPECT_EQ(nl->imageTC->imageSize.y, c.nh) << c.w;
            EXPECT_EQ(nl->viewPos.x, c.nvp.x);
            EXPECT_EQ(nl->viewPos.y, c.nvp.y);
            EXPECT_EQ(nl->imageTC->getColor(c.w - 1, c.h - 1), kRed);
            if (c.nw > c.w) EXPECT_EQ(nl->imageTC->getColor(c.w, 0), kBlank);
        }
    }
    auto ld = ltfix::patterned(10, 10, {0, 0}, {10, 10});
    EXPECT_EQ(layer2::makeZoomedLayer({10, 10}, *ld, 0, 10), nullptr);
    EXPECT_EQ(layer2::makeZoomedLayer({10, 10}, *ld, 40000, 10), nullptr);
}

TEST(LayerTransform, ZoomingTiledImagesMatchesTheFlatScaler)
{
    auto ld = ltfix::patterned(70, 50, {0, 0}, {70, 50});
    TMTC flatSrc;
    ASSERT_TRUE(flatSrc.Resize(70, 50));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 70; ++x) flatSrc.seekBGRA(x, y)->all = ld->imageTC->getColor(x, y);
    // One destination block, and rows and columns crossing block edges.
    for (const sSize sz : {sSize{33, 21}, sSize{150, 90}}) {
        SCOPED_TRACE(testing::Message() << sz.x << "x" << sz.y);
        CBlockVMTC dst(sz.x, sz.y);
        ASSERT_TRUE(layer2::zoomLayerImage(ld->imageTC, &dst));
        TMTC flatDst;
        ASSERT_TRUE(flatDst.Resize(sz.x, sz.y));
        CScaleImageTMTC flat(&flatSrc, &flatDst);
        ASSERT_TRUE(flat.scale(testsupport::box(0, 0, 70, 50), testsupport::box(0, 0, sz.x, sz.y)));
        EXPECT_EQ(testsupport::pixelsOf(dst), testsupport::pixelsOf(flatDst));
    }
    // reading never commits source blocks
    CBlockVMTC blank(64, 64), out(16, 16);
    ASSERT_TRUE(layer2::zoomLayerImage2(&blank, &out));
    for (int i = 0; i < blank.getBlockCount(); ++i) EXPECT_FALSE(blank.getBlock(i)->commit);
}

TEST(LayerTransform, RefitKeepsTheLayerWhenItsBlocksAlreadyFit)
{
    auto same = ltfix::marked(64, 64, {0, 0}, {64, 64}, 3, 3, kRed);
    EXPECT_EQ(layer2::makeRefitLayer({64, 64}, same.get()), same.get());
    std::unique_ptr<CLayerData> keep = std::move(same);
    EXPECT_FALSE(layer2::refitLayer({64, 64}, keep));

    // Content only inside the paper: the 128 x 128 image shrinks to the paper.
    auto big = ltfix::marked(128, 128, {32, 32}, {64, 64}, 40, 40, kRed);
    big->title = "big";
    CLayerData* fit = layer2::makeRefitLayer({64, 64}, big.get());
    ASSERT_NE(fit, nullptr);
    ASSERT_NE(fit, big.get());
    std::unique_ptr<CLayerData> owned(fit);
    EXPECT_EQ(fit->imageTC->imageSize.x, 64);
    EXPECT_EQ(fit->imageTC->imageSize.y, 64);
    EXPECT_EQ(fit->viewPos.x, 0);
    EXPECT_EQ(atPaper(*fit, 8, 8), kRed);
    EXPECT_EQ(fit->title, "big");

    // Content left of and above the paper: the image reaches out to it.
    auto left = ltfix::marked(200, 64, {100, 0}, {64, 64}, 5, 2, kRed);
    ASSERT_TRUE(layer2::refitLayer({64, 64}, left));
    EXPECT_EQ(left->imageTC->imageSize.x, 64 + 100 - 0);
    EXPECT_EQ(left->viewPos.x, 100);
    EXPECT_EQ(atPaper(*left, -95, 2), kRed);
}

TEST(LayerTransform, MovedLayerCopiesThenRefits)
{
    auto ld = ltfix::marked(64, 64, {0, 0}, {64, 64}, 1, 1, kRed);
    ld->title = "m";
    ld->ditherEnable = true;
    // mode 0: no refit, only some attributes
    auto moved = layer2::makeMovedLayer(*ld, {128, 96}, {20, 20}, {64, 64}, {10, 12}, {40, 50}, 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->imageTC->imageSize.x, 128);
    EXPECT_EQ(moved->imageTC->getColor(41, 51), kRed);
    EXPECT_EQ(moved->viewPos.y, 12);
    EXPECT_EQ(moved->title, "m");
    EXPECT_FALSE(moved->ditherEnable);
    EXPECT_EQ(moved->previewTC->m_dwWidth, 20);
    // mode 1: every attribute, and the extent re-fitted around paper and content
    auto fitted = layer2::makeMovedLayer(*ld, {128, 96}, {20, 20}, {64, 64}, {0, 0}, {40, 50}, 1);
    ASSERT_NE(fitted, nullptr);
    EXPECT_TRUE(fitted->ditherEnable);
    EXPECT_EQ(fitted->imageTC->imageSize.x, 64);
    EXPECT_EQ(fitted->imageTC->imageSize.y, 64);
    EXPECT_EQ(atPaper(*fitted, 41, 51), kRed);
}

}  // namespace
