// The work image's deferred loads: whatever happens between setting a layer
// and reading the pixels, the reader gets exactly what a load at the moment
// of setting gave (the layer's pixels, transparent white beyond it, alpha 0).
#include <cstdint>
#include <vector>

#include "paper_fixture.h"
#include "tests/support/raster_fixtures.h"

using papertest::PaperEnvTest;

namespace {

class FlowImageTest : public PaperEnvTest {
protected:
    // What a load of img into a work image of w x h gives.
    static std::vector<uint32_t> loadedFrom(const CBlockVMTC& img, int32_t w, int32_t h)
    {
        std::vector<uint32_t> v;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                v.push_back(x < img.imageSize.x && y < img.imageSize.y ? img.getColor(x, y) : 0x00FFFFFFu);
        return v;
    }
    static bool alphaClear(TFlowImage& f)
    {
        for (int32_t y = 0; y < f.alpha().m_dwHeight; ++y)
            for (int32_t x = 0; x < f.alpha().m_dwWidth; ++x)
                if (f.alpha().getColor(x, y) != 0) return false;
        return true;
    }
    // Paints a pattern over part of layer idx.
    static void paint(TPaper& p, int32_t idx, uint32_t seed)
    {
        CBlockVMTC& img = *p.getLayerData(idx)->imageTC;
        for (int32_t y = 3; y < img.imageSize.y - 2; ++y)
            for (int32_t x = 5; x < img.imageSize.x - 4; x += 2) img.setPixel(x, y, seed ^ uint32_t(x * 7919 + y * 104729));
    }
};

// A new document sets its layer in the work image and touches none of it;
// the first reader finds the layer there.
TEST_F(FlowImageTest, ANewDocumentLeavesTheWorkImageToItsFirstReader)
{
    auto p = makePaper(70, 50);
    ASSERT_TRUE(p);
    EXPECT_FALSE(flow->loaded());
    EXPECT_EQ(flow->m_layerIdx, 0);
    EXPECT_EQ(flow->m_imageType, fitActiveLayer);
    EXPECT_EQ(+(flow->shape().m_dwWidth), 70) << "sized at once";
    paint(*p, 0, 0xFF203040u);
    EXPECT_EQ(testsupport::pixelsOf(flow->image()), loadedFrom(*p->getLayerData(0)->imageTC, 70, 50));
    EXPECT_TRUE(flow->loaded());
    EXPECT_TRUE(alphaClear(*flow));
}

// A layer set and then taken away (deleted, or its image resized in place)
// before anyone read the work image: the reader gets the layer as it was.
TEST_F(FlowImageTest, ALayerGoneBeforeTheReadIsReadAsItWas)
{
    for (const bool deleteIt : {true, false}) {
        SCOPED_TRACE(deleteIt ? "deleted" : "resized");
        auto p = makePaper(70, 50);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->CreateLayer(1, 40, 30, LM_STD, 255, true), 1);
        paint(*p, 1, 0xFF708090u);
        const std::vector<uint32_t> want = loadedFrom(*p->getLayerData(1)->imageTC, 70, 50);
        ASSERT_TRUE(p->setFlow(flow.get(), 1, true));
        ASSERT_FALSE(flow->loaded());
        if (deleteIt) {
            ASSERT_TRUE(p->DeleteLayer(1));
        } else {
            ASSERT_TRUE(p->getLayerData(1)->imageTC->Resize(40, 30));
        }
        EXPECT_EQ(testsupport::pixelsOf(flow->image()), want);
        EXPECT_TRUE(alphaClear(*flow));
    }
}

// Copying a layer that covers the work image whole in again waits as a
// load does; one that covers part of it is copied at once over what was
// there, beyond it kept.
TEST_F(FlowImageTest, AWholeLayerRefreshWaitsAndAPartialOneDoesNot)
{
    auto p = makePaper(70, 50);
    ASSERT_TRUE(p);
    paint(*p, 0, 0xFF102030u);
    ASSERT_EQ(p->CreateLayer(1, 40, 30, LM_STD, 255, true), 1);
    paint(*p, 1, 0xFFA0B0C0u);
    ASSERT_TRUE(p->setFlow(flow.get(), 1, true));
    *flow->alpha().seek(2, 2) = 77;
    p->RefreshFlow(flow.get(), 0, false);
    EXPECT_FALSE(flow->loaded());
    EXPECT_EQ(testsupport::pixelsOf(flow->image()), loadedFrom(*p->getLayerData(0)->imageTC, 70, 50));
    EXPECT_TRUE(alphaClear(*flow));

    // The smaller layer over it: only its part changes.
    std::vector<uint32_t> want = loadedFrom(*p->getLayerData(0)->imageTC, 70, 50);
    const CBlockVMTC& small = *p->getLayerData(1)->imageTC;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) want[size_t(y) * 70 + size_t(x)] = small.getColor(x, y);
    p->RefreshFlow(flow.get(), 1, false);
    EXPECT_TRUE(flow->loaded());
    EXPECT_EQ(testsupport::pixelsOf(flow->image()), want);
}

// Two work images on one layer: the second loads at once (a block image
// has one watch), both read the layer.
TEST_F(FlowImageTest, ASecondWorkImageOnTheSameLayerLoadsAtOnce)
{
    auto p = makePaper(40, 30);
    ASSERT_TRUE(p);
    paint(*p, 0, 0xFF556677u);
    TFlowImage other(p.get());
    ASSERT_TRUE(p->setFlow(&other, 0, true));
    EXPECT_TRUE(other.loaded());
    const std::vector<uint32_t> want = loadedFrom(*p->getLayerData(0)->imageTC, 40, 30);
    EXPECT_EQ(testsupport::pixelsOf(other.image()), want);
    EXPECT_EQ(testsupport::pixelsOf(flow->image()), want);
}


// A work image large enough to be mapped (over 32 MB), loaded from layers
// whose blocks hold their own pixels, a uniform value other than the rest,
// or nothing, and from a smaller layer: each load reads exactly the layer
// (transparent white beyond it), whatever the last stroke wrote there.
TEST_F(FlowImageTest, ALargeWorkImageLoadsExactlyWhatItsLayerHolds)
{
#ifdef __SANITIZE_ADDRESS__
    constexpr int32_t kW = 600, kH = 560;  // the sanitizer build maps no buffers: the plain path
#else
    constexpr int32_t kW = 3000, kH = 2800;
#endif
    auto p = makePaper(kW, kH);
    ASSERT_TRUE(p);
    CBlockVMTC& big = *p->getLayerData(0)->imageTC;
    ASSERT_TRUE(big.fillImage(sBox{.x = 64, .y = 96, .w = 320, .h = 128}, 0x80402010u));
    for (int32_t x = kW / 3; x < kW / 2; ++x) big.setPixel(x, kH * 2 / 3 + x % 7, 0xFF000000u | uint32_t(x));
    ASSERT_EQ(p->CreateLayer(1, kW / 3, kH / 3, LM_STD, 255, true), 1);
    p->getLayerData(1)->imageTC->setPixel(kW / 3 - 1, kH / 3 - 1, 0xFF0000FFu);
    for (const int32_t idx : {0, 1, 0}) {
        ASSERT_TRUE(p->setFlow(flow.get(), idx, true));
        EXPECT_EQ(testsupport::pixelsOf(flow->image()), loadedFrom(*p->getLayerData(idx)->imageTC, kW, kH)) << idx;
        EXPECT_TRUE(alphaClear(*flow));
        // What a stroke leaves in the work image and its alpha, across the
        // smaller layer's edge.
        flow->image().fillBoxC(sBox{.x = kW / 3 - 100, .y = kH / 3 - 50, .w = 300, .h = 200}, 0xFF00FF00u);
        *flow->alpha().seek(kW / 2, kH / 2) = 200;
    }
}

}  // namespace
