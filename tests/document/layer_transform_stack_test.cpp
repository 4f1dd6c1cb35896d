/*
 * Tests the layer2 operations that change a layer's pixels through a selection mask, and those
 * that rebuild a whole layer stack. The cut formulas, splitting and masked write-back are traced
 * on tiny layers with hand-computed alphas. Canvas resize, crop and resolution change each build a
 * new CLayerMngr from `twoLayerStack`. `expectStackShape` then checks that titles, opacity,
 * visibility, mode, indices and preview size carried over. The resolution tests also swap in a
 * fake progress-dialog opener to record the title, step count and per-layer messages, and restore
 * the previous opener afterwards.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/layer_transform.h"
#include "document/progress_dlg.h"
#include "tests/document/layer_transform_fixtures.h"
#include "tests/document/mask_fixtures.h"
#include "tests/support/raster_fixtures.h"

namespace {

using ltfix::atPaper;
using testsupport::box;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlank = 0x00FFFFFFu;

// ---- selections ----

TEST(LayerSelection, CutFormulas)
{
    struct Case {
        uint32_t a, m;
        int formula;
        uint32_t expect;
    };
    // Formula 1 matches a·(255 − m)/255 truncated: 128·127/255 → 63 and 200·254/255 → 199. Formula
    // 0 gives the same value when a is 255 or m is 0, but a larger one (85) for 128/128.
    const Case cases[] = {
        {255, 255, 0, 0}, {255, 255, 1, 0}, {255, 128, 0, 127}, {255, 128, 1, 127},
        {128, 128, 0, 85}, {128, 128, 1, 63}, {128, 0, 0, 128},  {200, 1, 1, 199},
    };
    for (const Case& c : cases) {
        // layer image 3 x 1 at vp (1, 0); mask 1 x 1 at paper (1, 0) (mask vp -1)
        auto ld = ltfix::marked(3, 1, {1, 0}, {2, 1}, 0, 0, 0xFF102030u);
        // Layer pixel 2 is paper x 1 (vp 1), the one pixel under the mask; layer pixel 0 lies
        // outside it.
        ld->imageTC->setPixel(2, 0, (c.a << 24) | 0x405060u);
        std::unique_ptr<CMaskData> md(maskfix::makeMask(0, 1, 1, {-1, 0}, {uint8_t(c.m)}));
        ASSERT_TRUE(layer2::cutLayerBySelection(*ld, *md, c.formula));
        // Only the alpha changes; the colour bits must be kept.
        EXPECT_EQ(ld->imageTC->getColor(2, 0) >> 24, c.expect) << c.a << " " << c.m << " f" << c.formula;
        EXPECT_EQ(ld->imageTC->getColor(2, 0) & 0xFFFFFFu, 0x405060u);
        EXPECT_EQ(ld->imageTC->getColor(0, 0), 0xFF102030u);  // outside the mask
    }
}

// The cut returns false in three cases: a full mask under formula 2, a mask with no selected
// pixels, and a mask moved off the layer. The layer must stay unchanged in each case.
TEST(LayerSelection, CutFailsWithoutSomethingToCut)
{
    auto ld = ltfix::marked(4, 4, {0, 0}, {4, 4}, 0, 0, kRed);
    std::unique_ptr<CMaskData> full(maskfix::makeMask(0, 2, 2, {0, 0}, {255, 255, 255, 255}));
    std::unique_ptr<CMaskData> empty(maskfix::makeMask(0, 2, 2, {0, 0}, {}));
    std::unique_ptr<CMaskData> away(maskfix::makeMask(0, 2, 2, {-10, 0}, {255, 255, 255, 255}));
    EXPECT_FALSE(layer2::cutLayerBySelection(*ld, *full, 2));
    EXPECT_FALSE(layer2::cutLayerBySelection(*ld, *empty, 0));
    EXPECT_FALSE(layer2::cutLayerBySelection(*ld, *away, 0));
    EXPECT_EQ(ld->imageTC->getColor(0, 0), kRed);
}

TEST(LayerSelection, SplitKeepsOnlyTheSelectedPart)
{
    // 96 x 64 opaque layer at vp (16, 0) on a 64 x 64 paper; mask 64 x 64 with
    // one partial pixel and one full block.
    auto ld = std::make_unique<CLayerData>(4, false);
    ASSERT_TRUE(ld->createLayer(96, 64, LM_STD));
    // Fills every pixel with the opaque colour.
    ld->imageTC->maskImage(box(0, 0, 96, 64), 0xFFFFFFFFu, 0xFF336699u);
    ld->viewPos = {16, 0};
    ld->viewSize = {64, 64};
    std::vector<uint8_t> px(64 * 64, 0);
    px[size_t(5 * 64 + 3)] = 128;
    for (int y = 32; y < 64; ++y)
        for (int x = 32; x < 64; ++x) px[size_t(y * 64 + x)] = 255;
    std::unique_ptr<CMaskData> md(maskfix::makeMask(0, 64, 64, {0, 0}, px));

    // The split builds a new layer that holds only the masked part, scaled by the mask value. The
    // source layer is left as it was.
    auto nl = layer2::makeSplitLayer(*ld, *md);
    ASSERT_NE(nl, nullptr);
    // Mask value 128 on an opaque pixel gives alpha 0x80 with the colour unchanged.
    EXPECT_EQ(atPaper(*nl, 3, 5), 0x80336699u);
    EXPECT_EQ(atPaper(*nl, 40, 40), 0xFF336699u);
    EXPECT_EQ(atPaper(*nl, 4, 5) >> 24, 0u);
    EXPECT_EQ(atPaper(*nl, -10, 5) >> 24, 0u);  // beyond the paper, outside the mask
    EXPECT_EQ(atPaper(*ld, 4, 5), 0xFF336699u);  // the source is untouched

    std::unique_ptr<CMaskData> zero(maskfix::makeMask(0, 8, 8, {0, 0}, std::vector<uint8_t>(64, 0)));
    // Unlike the split, keeping inside an all-zero mask still succeeds and clears the layer.
    ASSERT_TRUE(layer2::keepInsideSelection(*ld, *zero));
    EXPECT_EQ(atPaper(*ld, 4, 5) >> 24, 0u);
    std::unique_ptr<CMaskData> none(maskfix::makeMask(0, 8, 8, {0, 0}, {}));
    // A mask with nothing selected gives no split layer.
    EXPECT_EQ(layer2::makeSplitLayer(*ld, *none), nullptr);
}

// ---- masked write-back ----

TEST(LayerWriteBack, MaskedPutsFollowThePaper)
{
    // layer vp (2, 0); the flat image goes in at layer (2, 0) = paper (0, 0)
    auto ld = ltfix::marked(6, 1, {2, 0}, {4, 1}, 0, 0, 0x80000000u);
    // Every pixel starts as black with alpha 0x80, so any change made by the write-back shows up.
    for (int x = 0; x < 6; ++x) ld->imageTC->setPixel(x, 0, 0x80000000u);
    TMTC src;
    testsupport::loadPixels(src, 3, 1, {0x40FFFFFFu, 0x40FFFFFFu, 0x40FFFFFFu});
    std::unique_ptr<CMaskData> md(maskfix::makeMask(0, 3, 1, {0, 0}, {0, 255, 51}));

    // Builds a fresh layer on each call, so that both variants start from the same pixels.
    auto run = [&](bool alpha) {
        auto l = ltfix::marked(6, 1, {2, 0}, {4, 1}, 0, 0, 0x80000000u);
        for (int x = 0; x < 6; ++x) l->imageTC->setPixel(x, 0, 0x80000000u);
        const bool ok = alpha ? layer2::bltLayerToLayerAlpha(*l, src, {2, 0}, *md, box(0, 0, 3, 1))
                              : layer2::bltLayerToLayer(*l, src, {2, 0}, *md, box(0, 0, 3, 1));
        EXPECT_TRUE(ok);
        return testsupport::pixelsOf(*l->imageTC);
    };
    // Source pixel 0 lands on layer x 2 with mask 0, so nothing changes there. At x 3 (mask 255)
    // the colour becomes white and the destination alpha 0x80 is kept. At x 4 (mask 51) the colour
    // moves 51/255 of the way, to 0x33.
    EXPECT_EQ(run(false), (std::vector<uint32_t>{0x80000000u, 0x80000000u, 0x80000000u, 0x80FFFFFFu, 0x80333333u,
                                                 0x80000000u}));
    // The alpha variant also writes alpha, as the source alpha scaled by the mask. That is 0x40 at
    // mask 255, and 64·51/255 → 12 = 0x0C at mask 51.
    EXPECT_EQ(run(true), (std::vector<uint32_t>{0x80000000u, 0x80000000u, 0x80000000u, 0x40FFFFFFu, 0x0C333333u,
                                                0x80000000u}));
    // At destination x 6 nothing of the 6-pixel-wide layer is covered, so the call reports
    // failure.
    EXPECT_FALSE(layer2::bltLayerToLayer(*ld, src, {6, 0}, *md, box(0, 0, 3, 1)));
}

// ---- stacks ----

std::unique_ptr<CLayerMngr> twoLayerStack(sSize paper)
{
    // Two paper-sized layers that differ in mode, title, opacity and visibility, each with a red
    // pixel at (0, 0). The current index is 1, so the tests can see that the transforms carry
    // these fields across.
    auto lm = std::make_unique<CLayerMngr>(100);
    lm->wholeSize = paper;
    lm->prevSize = {30, 30};
    lm->totalNum = 9;
    for (int i = 0; i < 2; ++i) {
        auto* ld = new CLayerData(i, false);
        EXPECT_TRUE(ld->createLayer(paper.x, paper.y, i == 0 ? LM_STD : LM_MUL));
        ld->viewSize = paper;
        ld->title = "L" + std::to_string(i);
        ld->trans = uint8_t(100 + i);
        ld->visible = i == 0;
        ld->ditherEnable = true;
        ld->imageTC->setPixel(0, 0, kRed);
        EXPECT_EQ(lm->insertLayer(i, ld), i);
    }
    // The stack's current index must survive into the new stack.
    lm->setCurIndex(1);
    return lm;
}

// `copyAll` decides whether `ditherEnable` is copied. The other checked fields must always carry
// over.
void expectStackShape(const CLayerMngr& nm, sSize paper, bool copyAll)
{
    ASSERT_EQ(nm.getLayerCount(), 2);
    EXPECT_EQ(nm.wholeSize.x, paper.x);
    EXPECT_EQ(nm.wholeSize.y, paper.y);
    EXPECT_EQ(nm.curIndex, 1);
    EXPECT_EQ(nm.totalNum, 9);
    for (int i = 0; i < 2; ++i) {
        const CLayerData* l = nm.getLayer(i);
        EXPECT_EQ(l->index, i);
        EXPECT_EQ(l->title, "L" + std::to_string(i));
        EXPECT_EQ(l->trans, 100 + i);
        EXPECT_EQ(l->visible, i == 0);
        EXPECT_EQ(l->mode, i == 0 ? LM_STD : LM_MUL);
        EXPECT_EQ(l->ditherEnable, copyAll);
        EXPECT_EQ(l->viewSize.x, paper.x);
        // thumbnails take the old stack's preview size
        EXPECT_EQ(std::max(l->previewTC->m_dwWidth, l->previewTC->m_dwHeight), 30);
    }
}

TEST(LayerStackTransform, CanvasResizeMovesEveryLayerByTheOffset)
{
    auto lm = twoLayerStack({100, 50});
    for (bool copyAll : {false, true}) {
        // The offset is where the old paper origin lands, so old (0, 0) becomes paper (10, 20) on
        // the 120 x 80 canvas.
        auto nm = layer2::makeResizeLayerEx(*lm, {10, 20}, {120, 80}, copyAll);
        ASSERT_NE(nm, nullptr);
        expectStackShape(*nm, {120, 80}, copyAll);
        const CLayerData* l = nm->getLayer(0);
        EXPECT_EQ(l->imageTC->imageSize.x, 120);
        EXPECT_EQ(l->imageTC->imageSize.y, 80);
        EXPECT_EQ(atPaper(*l, 10, 20), kRed);  // old paper (0, 0)
        EXPECT_EQ(atPaper(*l, 0, 0) >> 24, 0u);
    }
    // A smaller canvas keeps the parts outside it in the layer image.
    auto nm = layer2::makeResizeLayerEx(*lm, {-5, -5}, {40, 30}, true);
    ASSERT_NE(nm, nullptr);
    const CLayerData* l = nm->getLayer(0);
    // The image keeps its 100-pixel width. The view moves to 5, so old paper (0, 0) is still
    // reachable at paper (−5, −5).
    EXPECT_EQ(l->imageTC->imageSize.x, 100);
    EXPECT_EQ(l->viewPos.x, 5);
    EXPECT_EQ(atPaper(*l, -5, -5), kRed);
    // An oversized canvas is refused.
    EXPECT_EQ(layer2::makeResizeLayerEx(*lm, {0, 0}, {40000, 30}, true), nullptr);
}

TEST(LayerStackTransform, CropCutsEveryLayerToTheNewPaper)
{
    auto lm = twoLayerStack({100, 50});
    lm->getLayer(0)->imageTC->setPixel(5, 7, 0xFF00FF00u);
    // For crop the point is the new origin in old paper coordinates, so old (5, 7) becomes image
    // (0, 0).
    auto nm = layer2::makeResizeLayer(*lm, {5, 7}, {20, 10}, false);
    ASSERT_NE(nm, nullptr);
    expectStackShape(*nm, {20, 10}, false);
    const CLayerData* l = nm->getLayer(0);
    EXPECT_EQ(l->imageTC->imageSize.x, 20);
    EXPECT_EQ(l->viewPos.x, 0);
    EXPECT_EQ(l->imageTC->getColor(0, 0), 0xFF00FF00u);
}

// Records each step increment and message in a shared log, so that the order of progress calls can
// be compared.
struct FakeDlg : progDlg::TProgressDlg {
    std::vector<std::string>* log;
    explicit FakeDlg(std::vector<std::string>* l) : log(l) {}
    void incStep(int32_t n) override { log->push_back("step " + std::to_string(n)); }
    void setMsg2(const std::string& msg) override { log->push_back(msg); }
};

// Logs the title and total step count when a dialog is opened, and hands out a FakeDlg that writes
// to the same log.
struct FakeOpener : progDlg::IProgressDlgOpener {
    std::vector<std::string> log;
    std::unique_ptr<progDlg::TProgressDlg> open(int32_t steps, const std::string& title, const std::string&) override
    {
        log.push_back(title + " " + std::to_string(steps));
        return std::make_unique<FakeDlg>(&log);
    }
};

TEST(LayerStackTransform, ResolutionChangeScalesEveryLayer)
{
    using Make = std::unique_ptr<CLayerMngr> (*)(CLayerMngr&, const sSize&, bool);
    for (Make make : {layer2::makeZoomLayersOld, layer2::makeZoomLayersHQ, layer2::makeZoomLayersHQ2}) {
        auto lm = twoLayerStack({100, 100});
        // layer 0: 106 x 106 with the paper at (3, 3)
        auto* big = new CLayerData(0, false);
        ASSERT_TRUE(big->createLayer(106, 106, LM_STD));
        big->viewPos = {3, 3};
        big->viewSize = {100, 100};
        big->title = "L0";
        big->trans = 100;
        big->imageTC->maskImage(box(0, 0, 106, 106), 0xFFFFFFFFu, kRed);
        // `__replaceLayerData` returns the layer it replaced, which is deleted here.
        delete lm->__replaceLayerData(0, big);

        auto opener = std::make_shared<FakeOpener>();
        // `install` returns the previous opener, which is put back right after the call so that
        // other tests see the usual dialog.
        auto old = progDlg::install(opener);
        auto nm = make(*lm, {50, 50}, false);
        progDlg::install(old);
        ASSERT_NE(nm, nullptr);
        expectStackShape(*nm, {50, 50}, false);
        const CLayerData* l = nm->getLayer(0);
        // Halving 106 gives 53. The view position 3·0.5 = 1.5 is rounded by adding 0.5 and taking
        // the floor.
        EXPECT_EQ(l->imageTC->imageSize.x, 53);
        EXPECT_EQ(l->viewPos.x, 2);  // floor(1.5 + 0.5)
        EXPECT_EQ(l->viewPos.y, 2);
        EXPECT_EQ(atPaper(*l, 25, 25), kRed);
        EXPECT_EQ(nm->getLayer(1)->imageTC->imageSize.x, 50);
        // One step per layer: the title carries the total of 2, then each layer logs its message
        // followed by `step 1`.
        EXPECT_EQ(opener->log, (std::vector<std::string>{"解像度を変更しています 2", "L0を処理中...", "step 1",
                                                         "L1を処理中...", "step 1"}));
    }
}

TEST(LayerStackTransform, ResolutionChangeKeepsTheViewInsideTheImage)
{
    // A 4 x 4 image with the 3 x 3 paper at (1, 1), scaled to a 1 x 1 paper:
    // the image becomes 1 x 1 and the rounded view position 0.33 + 0.5 -> 0;
    // with vp (3, 3) the rounded 1 would leave the view past the image and
    // moves back to 0.
    auto lm = std::make_unique<CLayerMngr>(10);
    lm->wholeSize = {3, 3};
    auto* ld = new CLayerData(0, false);
    ASSERT_TRUE(ld->createLayer(4, 4, LM_STD));
    ld->viewPos = {1, 1};
    ld->viewSize = {3, 3};
    // `insertLayer` returns the position the layer was placed at.
    ASSERT_EQ(lm->insertLayer(0, ld), 0);
    auto nm = layer2::makeZoomLayersHQ(*lm, {1, 1}, true);
    ASSERT_NE(nm, nullptr);
    EXPECT_EQ(nm->getLayer(0)->imageTC->imageSize.x, 1);
    EXPECT_EQ(nm->getLayer(0)->viewPos.x, 0);
    ld->viewPos = {3, 3};
    nm = layer2::makeZoomLayersHQ(*lm, {1, 1}, true);
    ASSERT_NE(nm, nullptr);
    EXPECT_EQ(nm->getLayer(0)->viewPos.x, 0);
    EXPECT_EQ(nm->getLayer(0)->viewPos.y, 0);

    // no view size anywhere: refused rather than divided by zero
    ld->viewSize = {0, 0};
    lm->wholeSize = {0, 0};
    EXPECT_EQ(layer2::makeZoomLayersHQ(*lm, {1, 1}, true), nullptr);
}

}  // namespace
