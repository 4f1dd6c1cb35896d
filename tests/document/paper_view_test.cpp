// View composition: zoom steps, layers composed into the view image, the
// zoom caches, window drawing at any zoom and rotation, position conversions.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "../support/raster_fixtures.h"
#include "../support/test_support.h"
#include "document/layer_mode.h"
#include "document/mask_mngr.h"
#include "document/paper_ant_view.h"
#include "raster/ex_utils.h"
#include "raster/mtc_transform.h"
#include "raster/row_bands.h"
#include "mask_fixtures.h"
#include "paper_fixture.h"

using papertest::PaperEnvTest;

namespace {

class PaperViewTest : public PaperEnvTest {};

TEST_F(PaperViewTest, ZoomStepsWalkTheTable)
{
    auto p = TPaper::Create(&window);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->changePaperSize(nullptr, 100, 100));
    EXPECT_FLOAT_EQ(p->SetZoomFraction(1, 32), 0.0625f);
    EXPECT_EQ(+(p->FDisplayFraction.Denominator), 16);
    EXPECT_FALSE(p->CanZoomOut());
    EXPECT_FLOAT_EQ(p->SetZoomFraction(40, 1), 16.0f);
    EXPECT_FLOAT_EQ(p->SetZoomFraction(3, 0), 1.0f);  // no division by zero
    p->SetZoomFraction(1, 16);
    for (int i = 1; i < TPaper::kZoomStepCount; ++i) {
        p->ZoomIn();
        EXPECT_EQ(+(p->FDisplayFraction.Numerator), +(TPaper::tblZoomStep[i].Numerator)) << i;
        EXPECT_EQ(+(p->FDisplayFraction.Denominator), +(TPaper::tblZoomStep[i].Denominator)) << i;
    }
    EXPECT_FALSE(p->CanZoomIn());
    p->ZoomIn();
    EXPECT_EQ(+(p->FDisplayFraction.Numerator), 16);
    for (int i = TPaper::kZoomStepCount - 2; i >= 0; --i) {
        p->ZoomOut();
        EXPECT_EQ(+(p->FDisplayFraction.Numerator), +(TPaper::tblZoomStep[i].Numerator)) << i;
        EXPECT_EQ(+(p->FDisplayFraction.Denominator), +(TPaper::tblZoomStep[i].Denominator)) << i;
    }
    struct Case {
        TFraction from;
        bool in;
        TFraction to;
    };
    const Case cases[] = {{{5, 7}, true, {1, 1}}, {{1, 1}, true, {3, 2}}, {{1, 1}, false, {2, 3}},
                          {{5, 7}, false, {2, 3}}, {{40, 1}, false, {12, 1}}};
    for (const Case& c : cases) {
        p->SetZoomFraction(c.from.Numerator, c.from.Denominator);
        c.in ? p->ZoomIn() : p->ZoomOut();
        EXPECT_EQ(+(p->FDisplayFraction.Numerator), +(c.to.Numerator));
        EXPECT_EQ(+(p->FDisplayFraction.Denominator), +(c.to.Denominator));
    }
}

TEST_F(PaperViewTest, ZoomCacheIndexAndSimpleZoom)
{
    auto p = TPaper::Create(&window);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->changePaperSize(nullptr, 5000, 100));
    struct Case {
        int n, d;
        int cache;
        bool simple;
    };
    const Case cases[] = {{1, 2, 1, false}, {2, 4, 1, false}, {3, 4, -1, false}, {2, 3, 0, false},
                          {1, 16, 7, false}, {1, 1, -1, true}, {6, 1, -1, true},  {8, 1, -1, false}};
    for (const Case& c : cases) {
        p->FDisplayFraction = TFraction{c.n, c.d};
        EXPECT_EQ(p->getUseZoomCacheIndex(), c.cache) << c.n << "/" << c.d;
        EXPECT_EQ(p->isZoomSimple(), c.simple) << c.n << "/" << c.d;
    }
}

// ---- composition against a plain per-pixel reference ----

struct LayerRecipe {
    TLayerMode mode;
    uint8_t trans;
    bool visible;
    int level;
    bool clip;
    uint32_t seed;
};

uint32_t layerPixel(uint32_t seed, int x, int y)
{
    // Some pixels transparent, some opaque, some in between.
    const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (seed * 83492791u);
    const uint32_t a = (h >> 3) % 3 == 0 ? 0 : ((h >> 5) % 2 ? 255 : 90 + (h % 120));
    return (a << 24) | (h & 0xFFFFFF);
}

// The canvas-colour path written out per pixel: groups by the opacity of the
// latest layer at each shallower level, clipping groups composed on their base
// and put through the base's mode.
uint32_t referencePixel(const std::vector<LayerRecipe>& ls, int x, int y, uint32_t canvas)
{
    sBGRA out;
    out.all = canvas;
    uint8_t levelTrans[256] = {};
    const int n = int(ls.size());
    for (int i = 0; i < n;) {
        int members = 0;
        while (i + members + 1 < n && ls[size_t(i + members + 1)].clip) ++members;
        const LayerRecipe& l = ls[size_t(i)];
        // A hidden layer passes opacity 0 to the members of its group.
        levelTrans[l.level] = l.visible ? l.trans : 0;
        uint32_t e = l.visible ? l.trans : 0;
        for (int k = l.level - 1; k >= 0; --k) e = stdPaint::mul255(e, levelTrans[k]);
        if (e > 0) {
            sBGRA src;
            src.all = layerPixel(l.seed, x, y);
            bool anyMember = false;
            for (int m = i + 1; m <= i + members; ++m) anyMember |= ls[size_t(m)].visible && ls[size_t(m)].trans > 0;
            if (members > 0 && anyMember) {
                for (int m = i + 1; m <= i + members; ++m) {
                    const LayerRecipe& ml = ls[size_t(m)];
                    if (!ml.visible || ml.trans == 0) continue;
                    getLayerModeInfo(ml.mode)->fnPutA(&src, layerPixel(ml.seed, x, y), ml.trans);
                }
            }
            getLayerModeInfo(l.mode)->fnPutA(&out, src.all, e);
        }
        // A hidden clipped layer, the last of its clipping group at its
        // level, hides the group it heads.
        bool seen[256] = {};
        for (int m = i + members; m > i; --m) {
            const LayerRecipe& ml = ls[size_t(m)];
            if (seen[ml.level]) continue;
            seen[ml.level] = true;
            if (!ml.visible) levelTrans[ml.level] = 0;
        }
        i += members + 1;
    }
    return out.all;
}

void buildLayers(TPaper& p, const std::vector<LayerRecipe>& ls)
{
    while (p.getLayerCount() > 0) p.DeleteLayer(0);
    for (size_t i = 0; i < ls.size(); ++i) {
        const LayerRecipe& l = ls[i];
        ASSERT_EQ(p.CreateLayer(int32_t(i), l.mode, l.trans, l.visible), int32_t(i));
        CLayerData* ld = p.getLayerData(int32_t(i));
        ld->setGroupLevel(l.level);
        ld->underLyrClip = l.clip;
        for (int y = 0; y < p.m_paperSize.y; ++y)
            for (int x = 0; x < p.m_paperSize.x; ++x) ld->imageTC->setPixel(x, y, layerPixel(l.seed, x, y));
    }
    p.layerMngr->setCurIndex(0);
}

// Groups, clipping groups, hidden layers and several modes.
std::vector<LayerRecipe> mixedStack()
{
    return {
        {LM_STD, 255, true, 0, false, 1},
        {LM_MUL, 200, true, 0, false, 2},      // clipping base
        {LM_SCR, 180, true, 0, true, 3},       //   clipped
        {LM_STD, 255, false, 0, true, 4},      //   clipped, hidden
        {LM_STD, 128, true, 0, false, 5},      // group head at half opacity
        {LM_STD, 200, true, 1, false, 6},      //   member
        {LM_ADD, 255, true, 1, false, 7},      //   member
        {LM_STD, 255, false, 0, false, 8},     // hidden clipping base ...
        {LM_STD, 255, true, 0, true, 9},       //   ... hides its member
        {LM_STD, 0, true, 0, false, 10},       // group head at opacity 0 ...
        {LM_STD, 255, true, 1, false, 11},     //   ... hides its members
        {LM_STD, 220, false, 0, false, 13},    // hidden group head ...
        {LM_MUL, 255, true, 1, false, 14},     //   ... hides its members
        {LM_STD, 160, true, 0, false, 15},     // clipping base
        {LM_STD, 255, false, 0, true, 16},     //   hidden clipped layer
        {LM_SCR, 200, true, 0, true, 17},      //   visible clipped layer heading a group ...
        {LM_STD, 255, true, 1, false, 18},     //     ... whose member shows
        {LM_STD, 140, true, 0, false, 19},     // clipping base
        {LM_SCR, 200, true, 0, true, 20},      //   visible clipped layer
        {LM_STD, 255, false, 0, true, 21},     //   hidden clipped layer heading a group ...
        {LM_STD, 255, true, 1, false, 22},     //     ... whose member is hidden
        {LM_OVLY, 150, true, 0, false, 12},
    };
}

TEST_F(PaperViewTest, LayersComposeLikeThePerPixelReference)
{
    const std::vector<LayerRecipe> ls = mixedStack();
    auto p = makePaper(9, 7);
    ASSERT_TRUE(p);
    buildLayers(*p, ls);
    for (uint32_t canvas : {0xFFFFFFu, 0x3080C0u}) {
        p->m_canvascolor = canvas;
        p->UpdateVRAM(false, false);
        std::vector<uint32_t> want;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) want.push_back(referencePixel(ls, x, y, canvas) & 0xFFFFFF);
        std::vector<uint32_t> got = testsupport::pixelsOf(*p->m_vram);
        for (uint32_t& v : got) v &= 0xFFFFFF;  // alpha means nothing over the canvas
        EXPECT_TRUE(testsupport::gridsEqual(want, got, 9));
    }
}

// Stacks of layers that hold little (single pixels, uniform blocks with and
// without alpha, rows of blocks never touched), one layer per blend mode in
// a random order at random opacities: composed by the paper, which skips
// what a layer does not hold, they give the bytes of every layer put over
// the whole paper through the plain operators on flat images, both with the
// canvas colour hidden (alpha kept) and shown.
TEST_F(PaperViewTest, SparseLayersComposeLikeThePlainOperatorsInEveryMode)
{
    const int w = 150, h = 330;
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        std::vector<int> modes(LM_MAX_NUM);
        for (int m = 0; m < LM_MAX_NUM; ++m) modes[size_t(m)] = m;
        std::shuffle(modes.begin(), modes.end(), rng);
        for (bool canvasHidden : {true, false}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (canvasHidden ? ", canvas hidden" : ", shown"));
            auto p = makePaper(w, h, canvasHidden, true);
            ASSERT_TRUE(p);
            p->getLayerData(0)->visible = false;
            p->UpdateVRAM(false, false);
            TMTC ref(w, h);
            ASSERT_TRUE(ref.copyImage(p->m_vram.get()));  // the canvas alone
            std::mt19937 fill(seed);
            for (size_t i = 0; i < modes.size(); ++i) {
                const int32_t idx = int32_t(i) + 1;
                ASSERT_EQ(p->CreateLayer(idx, TLayerMode(modes[i]), uint8_t(40 + fill() % 216), true), idx);
                CBlockVMTC& img = *p->getLayerData(idx)->imageTC;
                for (int k = 0; k < 3; ++k) img.setPixel(int(fill() % w), int(fill() % 120), fill() | 0x20000000u);
                const int bx = int(fill() % 4) * 32, by = int(fill() % 4) * 32;
                const uint32_t uniform = fill() % 2 ? (fill() | 0x40000000u) : (fill() & 0xFFFFFF);
                img.maskImage(testsupport::box(bx, by, 32, 32), 0xFFFFFFFF, uniform);
                img.maskImage(testsupport::box(bx + 32, by, 32, 32), 0xFFFFFFFF, fill() & 0xFFFFFF);
                ASSERT_LT(img.getRowCount(), img.repSize.y);
            }
            p->UpdateVRAM(false, false);
            for (int32_t idx = 1; idx < p->getLayerCount(); ++idx) {
                CLayerData& ld = *p->getLayerData(idx);
                TMTC flat(w, h);
                ld.imageTC->bltTo(&flat, 0, 0, 255, false);
                const sBox all = testsupport::box(0, 0, w, h);
                if (canvasHidden)
                    mixLayerTC(&ref, &flat, ld, 0x30003, TPoint{0, 0}, all);
                else
                    bltLayerPart(&ref, &flat, all, ld, TPoint{0, 0});
            }
            ASSERT_TRUE(testsupport::gridsEqual(testsupport::pixelsOf(ref), testsupport::pixelsOf(*p->m_vram), w));
        }
    }
}

// A clipping base moved so that part of the paper lies past its image: the
// clip image there starts transparent, whatever an earlier composition left
// in it, and the clipped layer is drawn onto that.
TEST_F(PaperViewTest, ClipImagePastAMovedBaseStartsTransparent)
{
    const std::vector<LayerRecipe> ls = {{LM_STD, 255, true, 0, false, 1},
                                         {LM_MUL, 200, true, 0, false, 2},
                                         {LM_SCR, 180, true, 0, true, 3}};
    auto p = makePaper(9, 7);
    ASSERT_TRUE(p);
    buildLayers(*p, ls);
    const TPoint moved{3, 2};
    p->getLayerData(1)->viewPos = moved;
    p->clipTempTC->fillAll(0xFF102030u);  // what an earlier composition might leave
    p->UpdateVRAM(false, false);
    std::vector<uint32_t> want, got = testsupport::pixelsOf(*p->m_vram);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            sBGRA out, clip;
            out.all = p->m_canvascolor;
            getLayerModeInfo(LM_STD)->fnPutA(&out, layerPixel(1, x, y), 255);
            const bool inside = x + moved.x < 9 && y + moved.y < 7;
            clip.all = inside ? layerPixel(2, x + moved.x, y + moved.y) : 0x00FFFFFFu;
            getLayerModeInfo(LM_SCR)->fnPutA(&clip, layerPixel(3, x, y), 180);
            getLayerModeInfo(LM_MUL)->fnPutA(&out, clip.all, 200);
            want.push_back(out.all & 0xFFFFFF);
        }
    for (uint32_t& v : got) v &= 0xFFFFFF;  // alpha means nothing over the canvas
    EXPECT_TRUE(testsupport::gridsEqual(want, got, 9));
}

// What composing a clipping group only where its base has blocks rests on:
// every mode's put leaves the destination alpha as it is, and a source of
// alpha 0 changes nothing. Under an empty base the clip image stays
// transparent through its members and its put leaves the canvas alone.
TEST(LayerModePuts, KeepTheDestinationAlphaAndIgnoreTransparentSources)
{
    std::mt19937 rnd(11);
    for (int mode = 0; mode < LM_MAX_NUM; ++mode) {
        const SLayerParam* info = getLayerModeInfo(mode);
        ASSERT_TRUE(info);
        for (int i = 0; i < 4000; ++i) {
            sBGRA d, before;
            d.all = before.all = uint32_t(rnd());
            const uint32_t trans = rnd() % 256;
            info->fnPutA(&d, uint32_t(rnd()), trans);
            ASSERT_EQ(d.A, before.A) << "mode " << mode;
            d = before;
            info->fnPutA(&d, uint32_t(rnd()) & 0x00FFFFFFu, trans);
            ASSERT_EQ(d.all, before.all) << "mode " << mode;
        }
    }
}

// A clipping group whose moved base holds a small patch on a large paper is
// composed only around the patch; every pixel still comes out as the
// per-pixel puts give it, in one pass and in threaded row bands.
TEST_F(PaperViewTest, ClippingGroupOverAMostlyEmptyBaseComposesLikeThePerPixelPuts)
{
    struct Keep {
        rowBands::SConfig c = rowBands::config();
        ~Keep() { rowBands::config() = c; }
    } keep;
    constexpr int W = 300, H = 200;
    auto p = makePaper(W, H);
    ASSERT_TRUE(p);
    buildLayers(*p, {{LM_STD, 255, true, 0, false, 1}, {LM_STD, 255, true, 0, false, 2}});  // full layers
    ASSERT_EQ(p->CreateLayer(1, LM_MUL, 200, true), 1);  // the base: a patch only
    ASSERT_EQ(p->CreateLayer(2, LM_SCR, 180, true), 2);  // clipped, full
    CLayerData* base = p->getLayerData(1);
    CLayerData* member = p->getLayerData(2);
    member->underLyrClip = true;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) member->imageTC->setPixel(x, y, layerPixel(3, x, y));
    for (int y = 120; y < 150; ++y)
        for (int x = 170; x < 215; ++x) base->imageTC->setPixel(x, y, layerPixel(4, x, y) | 0x10000000u);
    base->viewPos = TPoint{7, 5};
    std::vector<uint32_t> want;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            sBGRA out, clip;
            out.all = p->m_canvascolor;
            getLayerModeInfo(LM_STD)->fnPutA(&out, layerPixel(1, x, y), 255);
            clip.all = base->imageTC->PixelGet(x + 7, y + 5);
            if (x + 7 >= W || y + 5 >= H) clip.all = 0x00FFFFFFu;
            getLayerModeInfo(LM_SCR)->fnPutA(&clip, layerPixel(3, x, y), 180);
            getLayerModeInfo(LM_MUL)->fnPutA(&out, clip.all, 200);
            getLayerModeInfo(LM_STD)->fnPutA(&out, layerPixel(2, x, y), 255);
            want.push_back(out.all & 0xFFFFFF);
        }
    for (const rowBands::SConfig c : {rowBands::SConfig{.rows = 0, .threads = 1, .minPixelsForThreads = 0},
                                      rowBands::SConfig{.rows = 16, .threads = 4, .minPixelsForThreads = 0}}) {
        rowBands::config() = c;
        p->m_vram->fillAll(0xFF000000u);
        p->UpdateVRAM(false, false);
        std::vector<uint32_t> got = testsupport::pixelsOf(*p->m_vram);
        for (uint32_t& v : got) v &= 0xFFFFFF;  // alpha means nothing over the canvas
        EXPECT_TRUE(testsupport::gridsEqual(want, got, W)) << "rows " << c.rows;
    }
}

TEST_F(PaperViewTest, HiddenCanvasKeepsAlphaAndShowsTheCheckerboardOnScreenAndPreview)
{
    auto p = makePaper(16, 16, true, true);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->m_preview->Resize(16, 16));
    p->getLayerData(0)->imageTC->setPixel(0, 0, 0xFF102030u);
    p->UpdateVRAM(false, false);
    EXPECT_EQ(p->m_vram->getColor(0, 0), 0xFF102030u);
    EXPECT_EQ(p->m_vram->getColor(9, 1) >> 24, 0u);

    for (bool pattern : {false, true}) {
        p->bVisBGPat = pattern;
        window.screen.fillAll(0);
        p->dispatchView(0);
        // Paper origin at the window origin: cells count from there.
        EXPECT_EQ(window.screen.getColor(0, 0) & 0xFFFFFF, 0x102030u);
        EXPECT_EQ(window.screen.getColor(1, 1) & 0xFFFFFF, pattern ? 0xC8C8C8u : 0xFFFFFFu);
        EXPECT_EQ(window.screen.getColor(9, 1) & 0xFFFFFF, pattern ? 0xE0E0E0u : 0xFFFFFFu);
        EXPECT_EQ(p->m_preview->getColor(9, 1) & 0xFFFFFF, pattern ? 0xE0E0E0u : 0xFFFFFFu);
        EXPECT_EQ(p->m_vram->getColor(9, 1) >> 24, 0u);
    }
}

// A hidden group head hides its whole group, nested groups and clipping
// groups inside it included (a hidden clipped layer heading a group too), in both composition paths, the view while
// painting, the zoom caches and the navigator preview: all of them equal a
// stack that never had those layers. Hiding a nested head hides only its own
// members.
TEST_F(PaperViewTest, HiddenGroupHeadHidesItsMembersEverywhere)
{
    const std::vector<LayerRecipe> full = {
        {LM_STD, 255, true, 0, false, 31},
        {LM_STD, 200, false, 0, false, 32},  // hidden head
        {LM_STD, 255, true, 1, false, 33},   //   member
        {LM_MUL, 200, true, 1, false, 34},   //   clipping base
        {LM_SCR, 255, true, 1, true, 35},    //     clipped
        {LM_STD, 180, true, 1, false, 36},   //   nested head
        {LM_ADD, 255, true, 2, false, 37},   //     its member
        {LM_STD, 200, true, 0, false, 38},   // visible head
        {LM_STD, 255, false, 1, false, 39},  //   hidden nested head
        {LM_STD, 255, true, 2, false, 40},   //     its member
        {LM_MUL, 230, true, 1, false, 41},   //   member after the nested group
        {LM_OVLY, 150, true, 0, false, 42},
        {LM_STD, 255, true, 0, false, 43},   // clipping base
        {LM_STD, 200, false, 0, true, 44},   //   hidden clipped layer heading a group
        {LM_MUL, 255, true, 1, false, 45},   //     member
    };
    const std::vector<LayerRecipe> shown = {full[0], full[7], full[10], full[11], full[12], full[13]};
    for (bool canvasShown : {true, false}) {
        SCOPED_TRACE(canvasShown ? "canvas shown" : "canvas hidden");
        struct Result {
            std::vector<uint32_t> vram, preview, stroke;
            std::vector<std::vector<uint32_t>> caches;
        };
        auto compose = [&](const std::vector<LayerRecipe>& ls) {
            Result r;
            auto p = makePaper(23, 19, !canvasShown, false);
            EXPECT_TRUE(p);
            if (!p) return r;
            buildLayers(*p, ls);
            EXPECT_TRUE(p->m_preview->Resize(23, 19));
            p->UpdateVRAM(false, true);
            p->PreviewRefresh(true, 0);
            r.vram = testsupport::pixelsOf(*p->m_vram);
            r.preview = testsupport::pixelsOf(*p->m_preview);
            for (int k = 0; k < TPaper::kZoomCacheCount; ++k) r.caches.push_back(testsupport::pixelsOf(*p->zoomCache(k)));
            // The same box recomposed while the top layer is being painted.
            const int32_t top = p->getLayerCount() - 1;
            main.stroke.m_drawLayer = top;
            EXPECT_TRUE(p->setFlow(flow.get(), top, true));
            p->m_vram->fillAll(0);
            p->updateStrokeView(flow.get(), &main.stroke, testsupport::box(0, 0, 23, 19), nullptr);
            r.stroke = testsupport::pixelsOf(*p->m_vram);
            return r;
        };
        const Result a = compose(full), b = compose(shown);
        auto masked = [&](std::vector<uint32_t> v) {
            if (canvasShown)
                for (uint32_t& c : v) c &= 0xFFFFFF;  // alpha means nothing over the canvas
            return v;
        };
        EXPECT_TRUE(testsupport::gridsEqual(masked(b.vram), masked(a.vram), 23));
        EXPECT_TRUE(testsupport::gridsEqual(masked(b.vram), masked(a.stroke), 23));
        EXPECT_TRUE(testsupport::gridsEqual(b.preview, a.preview, 23));
        ASSERT_EQ(a.caches.size(), b.caches.size());
        for (size_t k = 0; k < a.caches.size(); ++k) EXPECT_EQ(a.caches[k], b.caches[k]) << "cache " << k;
    }
}

// The composition, the zoom caches and a turned smooth view split into row
// bands, on one thread or several, give the bytes of one whole-box pass. A
// dithered layer draws one random sequence over the whole box, so a stack
// with one is not split.
TEST_F(PaperViewTest, RowBandsAndThreadsGiveTheWholeBoxBytes)
{
    struct Split {
        int32_t rows, threads;
    };
    struct Keep {
        rowBands::SConfig c = rowBands::config();
        ~Keep() { rowBands::config() = c; }
    } keep;
    const std::vector<LayerRecipe> ls = mixedStack();
    for (bool canvasShown : {true, false})
        for (bool dither : {false, true})
            for (bool oldProc : {false, true}) {
                SCOPED_TRACE(testing::Message() << "canvas " << canvasShown << " dither " << dither << " old "
                                                << oldProc);
                auto p = makePaper(83, 61, !canvasShown, false);
                ASSERT_TRUE(p);
                buildLayers(*p, ls);
                if (dither) {
                    CLayerData* ld = p->getLayerData(5);  // a group member
                    ld->ditherEnable = true;
                    ld->dither = 200;
                    exUtils::initRand(ld->dizRand, 1234, 0, 255);
                }
                if (oldProc) p->m_fnDraw = paperDraw::drawEntry;
                window.smooth = true;
                p->SetViewRotPoint(40, 30);
                p->SetViewDegree(15);
                p->SetZoomFraction(1, 2);
                auto compose = [&](Split sp) {
                    rowBands::config() = rowBands::SConfig{.rows = sp.rows, .threads = sp.threads, .minPixelsForThreads = 0};
                    p->m_vram->fillAll(0);
                    p->clearZoomCache();
                    p->UpdateVRAM(false, true);
                    p->makeRotVRAM2();
                    std::vector<std::vector<uint32_t>> out{testsupport::pixelsOf(*p->m_vram),
                                                           testsupport::pixelsOf(*p->m_rotation)};
                    for (int k = 0; k < TPaper::kZoomCacheCount; ++k)
                        out.push_back(testsupport::pixelsOf(*p->zoomCache(k)));
                    return out;
                };
                const auto whole = compose(Split{0, 1});
                for (Split sp : {Split{1, 1}, Split{7, 3}, Split{32, 4}}) {
                    const auto got = compose(sp);
                    for (size_t k = 0; k < whole.size(); ++k)
                        EXPECT_EQ(got[k], whole[k]) << "image " << k << ", rows " << sp.rows << ", threads "
                                                    << sp.threads;
                }
            }
}

// ---- zoom caches ----

TEST_F(PaperViewTest, PartialCacheRebuildEqualsWholeRebuild)
{
    // Caches read after every change, and caches left unread while changes
    // pile up (a view at another zoom), then read.
    for (bool canvasShown : {true, false})
        for (bool readEach : {true, false}) {
            auto p = makePaper(37, 29, !canvasShown, false);
            ASSERT_TRUE(p);
            buildLayers(*p, {{LM_STD, 255, true, 0, false, 21}, {LM_MUL, 190, true, 0, false, 22}});
            p->UpdateVRAM(false, true);
            for (int k = 0; k < TPaper::kZoomCacheCount; ++k) p->zoomCache(k);
            // Odd boxes: their edges fall inside reduced pixels of every cache.
            const sBox boxes[] = {testsupport::box(5, 3, 1, 1), testsupport::box(4, 4, 3, 5),
                                  testsupport::box(30, 20, 7, 9), testsupport::box(11, 6, 2, 2)};
            for (const sBox& b : boxes) {
                for (int y = b.y; y < b.y + b.h; ++y)
                    for (int x = b.x; x < b.x + b.w; ++x) p->getLayerData(1)->imageTC->setPixel(x, y, 0xFF0000FFu);
                p->UpdateVRAMPart(b, false, true);
                if (readEach)
                    for (int k = TPaper::kZoomCacheCount - 1; k >= 0; --k) p->zoomCache(k);
            }
            std::vector<std::vector<uint32_t>> partial;
            for (int k = 0; k < TPaper::kZoomCacheCount; ++k) partial.push_back(testsupport::pixelsOf(*p->zoomCache(k)));
            for (auto& c : p->zoom_vramCaches) c->fillAll(0x01020304u);
            p->updateZoomCache();
            for (int k = 0; k < TPaper::kZoomCacheCount; ++k)
                EXPECT_TRUE(testsupport::gridsEqual(testsupport::pixelsOf(*p->zoomCache(k)), partial[size_t(k)],
                                                    p->zoom_vramCaches[size_t(k)]->m_dwWidth))
                    << "cache " << k << (canvasShown ? " canvas shown" : " canvas hidden") << " read each "
                    << readEach;
        }
}

// ---- turned views ----

// A stroke redraws only the part of a turned or reduced view that its box
// can alter; the window must end up with the bytes of a whole redraw.
TEST_F(PaperViewTest, PartialTurnedViewEqualsWholeRedraw)
{
    struct Case {
        float deg;
        bool mirror;
        int n, d;
    };
    const Case cases[] = {{15, false, 1, 3}, {15, true, 1, 3},  {-40, false, 2, 3}, {45, false, 1, 2},
                          {45, true, 1, 1},  {30, false, 3, 2}, {-75, true, 3, 1},  {0, false, 1, 4},
                          {0, true, 1, 3}};
    const sBox boxes[] = {testsupport::box(5, 3, 1, 1), testsupport::box(40, 28, 9, 7), testsupport::box(0, 0, 4, 61),
                          testsupport::box(70, 50, 13, 11), testsupport::box(20, 33, 31, 2)};
    for (bool canvasShown : {true, false})
        for (bool smooth : {true, false})
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << "canvas " << canvasShown << " smooth " << smooth << " deg " << c.deg
                                                << " mirror " << c.mirror << " zoom " << c.n << "/" << c.d);
                auto p = makePaper(83, 61, !canvasShown, false);
                ASSERT_TRUE(p);
                buildLayers(*p, {{LM_STD, 255, true, 0, false, 21}, {LM_MUL, 190, true, 0, false, 22}});
                window.smooth = smooth;
                p->SetViewRotPoint(40, 30);
                p->SetViewDegree(c.deg);
                p->bVisReverse = c.mirror;
                p->SetZoomFraction(c.n, c.d);
                p->UpdateVRAM(false, true);
                p->makeRotVRAM2();
                p->blitVRAM();
                uint32_t ink = 0xFF0000FFu;
                for (const sBox& b : boxes) {
                    for (int y = b.y; y < b.y + b.h; ++y)
                        for (int x = b.x; x < b.x + b.w; ++x) p->getLayerData(1)->imageTC->setPixel(x, y, ink);
                    ink += 0x00203000u;
                    p->UpdateVRAMPart(b, false, true);
                    const sRect r{.x0 = b.x, .y0 = b.y, .x1 = b.x + b.w, .y1 = b.y + b.h};
                    p->updateViewPart(&window, &r);
                }
                const std::vector<uint32_t> part = testsupport::pixelsOf(*p->m_rotation);
                const std::vector<uint32_t> shown = testsupport::pixelsOf(window.screen);
                p->makeRotVRAM2();
                const std::vector<uint32_t> whole = testsupport::pixelsOf(*p->m_rotation);
                // The first wrong pixel says more than two 64 x 48 grids.
                auto firstDiff = [&](const std::vector<uint32_t>& got) {
                    for (size_t i = 0; i < whole.size(); ++i)
                        if (got[i] != whole[i])
                            return testing::Message() << "pixel " << i % size_t(window.client.x) << ","
                                                      << i / size_t(window.client.x) << std::hex << " got " << got[i]
                                                      << " want " << whole[i];
                    return testing::Message() << "same";
                };
                EXPECT_EQ(part, whole) << "view image: " << firstDiff(part);
                EXPECT_EQ(shown, whole) << "window: " << firstDiff(shown);
            }
}

// ---- positions ----

TEST_F(PaperViewTest, CursorCorrectionAndConvToViewPosAreInverse)
{
    auto p = makePaper(200, 150);
    ASSERT_TRUE(p);
    p->SetDrawPoint(3, -2);
    p->SetViewPoint(10, 20);
    p->SetViewRotPoint(90, 70);
    struct Case {
        float deg;
        bool mirror;
        int n, d;
    };
    const Case cases[] = {{0, false, 1, 1}, {0, false, 3, 1}, {0, false, 1, 3}, {30, false, 1, 1},
                          {90, false, 2, 1}, {0, true, 1, 1},  {-135, true, 3, 2}, {200, true, 1, 4}};
    for (const Case& c : cases) {
        p->SetViewDegree(c.deg);
        p->bVisReverse = c.mirror;
        p->FDisplayFraction = TFraction{c.n, c.d};
        const float z = p->GetZoomScale();
        for (const sFPos w : {sFPos{0, 0}, sFPos{17, 33}, sFPos{63, 47}, sFPos{-5, 100}}) {
            float mx = w.x, my = w.y;
            p->CursorCorrection(64, 48, mx, my);
            sFPos back{mx, my};
            p->convToViewPos(back);
            // The two meet at pixel centres: half a canvas pixel each way.
            const float tol = 0.5f + 0.5f * z + 1e-3f;
            EXPECT_NEAR(back.x, w.x, tol) << c.deg << " " << c.mirror << " " << c.n << "/" << c.d;
            EXPECT_NEAR(back.y, w.y, tol) << c.deg << " " << c.mirror << " " << c.n << "/" << c.d;
        }
    }
    // Exact values of both forms.
    p->SetViewDegree(0);
    p->bVisReverse = false;
    p->FDisplayFraction = TFraction{2, 1};
    float mx = 13, my = 8;
    p->CursorCorrection(64, 48, mx, my);
    EXPECT_FLOAT_EQ(mx, (13 - 3 + 0.5f) * 0.5f + 10 - 0.5f);
    EXPECT_FLOAT_EQ(my, (8 + 2 + 0.5f) * 0.5f + 20 - 0.5f);
    TPoint ip{15, 25};
    p->convToViewPos(ip);
    EXPECT_EQ(+(ip.x), (15 - 10) * 2 + 3);
    EXPECT_EQ(+(ip.y), (25 - 20) * 2 - 2);
    p->SetViewDegree(-90);
    p->FDisplayFraction = TFraction{1, 1};
    sFPos f{90.5f + 4, 70.5f};  // four pixels right of the centre
    p->convToViewPos(f);
    // Turned onto the vertical axis. The renderer puts the rotation centre's
    // pixel centre on the window's middle (32, 24), a pixel corner.
    EXPECT_FLOAT_EQ(f.x, 32.0f);
    EXPECT_FLOAT_EQ(f.y, 24.0f + 4);
}

// ---- window drawing ----

TEST_F(PaperViewTest, UnrotatedViewCopiesOrEnlargesTheComposedImage)
{
    auto p = makePaper(20, 10);
    ASSERT_TRUE(p);
    buildLayers(*p, {{LM_STD, 255, true, 0, false, 31}});
    p->UpdateVRAM(false, true);
    p->SetDrawPoint(5, 4);
    for (int k : {1, 2}) {
        p->FDisplayFraction = TFraction{k, 1};
        window.screen.fillAll(0);
        p->blitVRAM();
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                const int wx = 5 + x * k, wy = 4 + y * k;
                if (wx >= 64 || wy >= 48) continue;
                EXPECT_EQ(window.screen.getColor(wx, wy), p->m_vram->getColor(x, y)) << x << "," << y;
            }
    }
}

TEST_F(PaperViewTest, RotatedViewShowsTheCanvasPointUnderEachWindowPixel)
{
    auto p = makePaper(40, 30);
    ASSERT_TRUE(p);
    buildLayers(*p, {{LM_STD, 255, true, 0, false, 41}});
    p->UpdateVRAM(false, true);
    p->SetViewRotPoint(20, 15);
    struct Case {
        float deg;
        bool mirror;
    };
    for (const Case c : {Case{90, false}, Case{180, true}, Case{270, false}}) {
        p->SetViewDegree(c.deg);
        p->bVisReverse = c.mirror;
        p->UpdateView(true);
        p->blitVRAM();
        int checked = 0;
        for (int wy = 0; wy < 48; wy += 3)
            for (int wx = 0; wx < 64; wx += 3) {
                float mx = float(wx), my = float(wy);
                p->CursorCorrection(64, 48, mx, my);
                const int sx = int(std::floor(mx + 0.5f)), sy = int(std::floor(my + 0.5f));
                const uint32_t want = sx >= 0 && sy >= 0 && sx < 40 && sy < 30 ? p->m_vram->getColor(sx, sy)
                                                                              : TrueCnvs::outsideColor;
                EXPECT_EQ(window.screen.getColor(wx, wy), want) << c.deg << " " << wx << "," << wy;
                ++checked;
            }
        EXPECT_GT(checked, 300);
    }
}

// Any angle at every zoom step: a window pixel shows the canvas
// pixel under its centre. Pixels whose centre falls within a hair of a canvas
// pixel edge may go either way and are left out.
TEST_F(PaperViewTest, TurnedAndZoomedViewShowsTheCanvasPointUnderEachWindowPixel)
{
    auto p = makePaper(40, 30);
    ASSERT_TRUE(p);
    buildLayers(*p, {{LM_STD, 255, true, 0, false, 43}});
    p->UpdateVRAM(false, true);
    p->SetViewRotPoint(20, 15);
    struct Case {
        float deg;
        bool mirror;
    };
    for (const TFraction zoom : TPaper::tblZoomStep)
        for (const Case c : {Case{30, false}, Case{-75, true}, Case{135, false}, Case{200, true}}) {
            p->SetViewDegree(c.deg);
            p->bVisReverse = c.mirror;
            p->FDisplayFraction = zoom;
            p->UpdateView(true);
            p->blitVRAM();
            int checked = 0;
            for (int wy = 0; wy < 48; ++wy)
                for (int wx = 0; wx < 64; ++wx) {
                    float mx = float(wx), my = float(wy);
                    p->CursorCorrection(64, 48, mx, my);
                    const float fx = mx + 0.5f - std::floor(mx + 0.5f), fy = my + 0.5f - std::floor(my + 0.5f);
                    if (fx < 0.02f || fx > 0.98f || fy < 0.02f || fy > 0.98f) continue;
                    const int sx = int(std::floor(mx + 0.5f)), sy = int(std::floor(my + 0.5f));
                    if (sx < 0 || sy < 0 || sx >= 40 || sy >= 30) continue;
                    EXPECT_EQ(window.screen.getColor(wx, wy), p->m_vram->getColor(sx, sy))
                        << c.deg << " " << c.mirror << " " << zoom.Numerator << "/" << zoom.Denominator << " at " << wx
                        << "," << wy;
                    ++checked;
                }
            // At least half the pixels the paper covers on screen (200 once it fills the window); below
            // a quarter the paper is a few pixels that may all lie on edges.
            const float z = float(zoom.Numerator) / float(zoom.Denominator);
            if (z >= 0.25f) {
                EXPECT_GT(checked, std::min(200, int(0.5f * 40 * 30 * z * z)))
                    << c.deg << " " << zoom.Numerator << "/" << zoom.Denominator;
            }
        }
}

// The pointer maps a window pixel to the canvas pixel the view shows there,
// at every zoom step, unturned or turned, mirrored or not, with a rotation
// centre between pixels, and from the reduced copies a smoothed view reads.
// Where the canvas point lies within a hair of a pixel edge (at 1/3 or from a
// reduced copy every centre does) either pixel beside the edge may show.
TEST_F(PaperViewTest, PointerAndViewAgreeAtEveryZoomStepTurnAndMirror)
{
    auto p = makePaper(200, 150);
    ASSERT_TRUE(p);
    buildLayers(*p, {{LM_STD, 255, true, 0, false, 59}});
    p->UpdateVRAM(false, true);
    p->SetViewPoint(10, 7);
    struct Case {
        float deg;
        bool mirror;
        float cx, cy;  // rotation centre
        bool smooth;
    };
    const Case cases[] = {
        {0, false, 0, 0, false},       {0, true, 100, 75, false},     {-90, false, 100, 75, false},
        {30, false, 100.5f, 75.7f, false}, {-135, true, 99.25f, 80.5f, false}, {0, false, 0, 0, true},
        {-90, true, 100, 75, true},
    };
    for (const TFraction zoom : TPaper::tblZoomStep)
        for (const Case& c : cases) {
            p->SetViewDegree(c.deg);
            p->bVisReverse = c.mirror;
            p->SetViewRotPoint(c.cx, c.cy);
            p->FDisplayFraction = zoom;
            window.smooth = c.smooth;
            const int32_t ci = p->getUseZoomCacheIndex();
            // Smoothed views are checked where they read a reduced copy pixel by pixel.
            if (c.smooth && (ci < 0 || p->isZoomSimple())) continue;
            p->UpdateView(true);
            p->blitVRAM();
            const TMTC& src = c.smooth ? *p->zoomCache(ci) : *p->m_vram;
            const float f = c.smooth ? float(TPaper::tblZoomCache[ci].Numerator) / float(TPaper::tblZoomCache[ci].Denominator)
                                     : 1.0f;
            int checked = 0;
            for (int wy = 0; wy < 48; ++wy)
                for (int wx = 0; wx < 64; ++wx) {
                    float mx = float(wx), my = float(wy);
                    p->CursorCorrection(64, 48, mx, my);
                    const float ex = (mx + 0.5f) * f, ey = (my + 0.5f) * f;  // pixel edges at integers
                    const int x0 = int(std::floor(ex - 0.02f)), x1 = int(std::floor(ex + 0.02f));
                    const int y0 = int(std::floor(ey - 0.02f)), y1 = int(std::floor(ey + 0.02f));
                    if (x0 < 0 || y0 < 0 || x1 >= src.m_dwWidth || y1 >= src.m_dwHeight) continue;
                    const uint32_t shown = window.screen.getColor(wx, wy);
                    const bool under = shown == src.getColor(x0, y0) || shown == src.getColor(x1, y0) ||
                                       shown == src.getColor(x0, y1) || shown == src.getColor(x1, y1);
                    ASSERT_TRUE(under) << c.deg << (c.mirror ? " mirrored " : " ") << (c.smooth ? "smooth " : "")
                                       << zoom.Numerator << "/" << zoom.Denominator << " at " << wx << "," << wy
                                       << ": pointer at " << ex << "," << ey;
                    ++checked;
                }
            EXPECT_GT(checked, 0) << c.deg << " " << zoom.Numerator << "/" << zoom.Denominator;
        }
    window.smooth = false;
    // 3/2, unturned: window pixel (0, 20) shows canvas (10, 21), and the pointer says so.
    p->SetViewDegree(0);
    p->bVisReverse = false;
    p->FDisplayFraction = TFraction{3, 2};
    p->UpdateView(true);
    p->blitVRAM();
    float mx = 0, my = 20;
    p->CursorCorrection(64, 48, mx, my);
    EXPECT_EQ(std::lround(my), 21);
    EXPECT_EQ(window.screen.getColor(0, 20), p->m_vram->getColor(10, 21));
}

// The pointer lands on the middle of what the view shows under it. The
// canvas pixels carry their own coordinates (red k x, green k y), which every
// renderer averages alike, so a window pixel's colour is the centre of the
// canvas area it shows; a second canvas carries the complements (255 - k x),
// whose rounding goes the other way, and the two readings are averaged. Over
// every zoom step, unturned, mirrored, turned by a quarter, a half, three
// quarters and 30 degrees, smoothed or not, with the canvas colour shown or
// hidden and in an even and an odd window, the mean offset between the
// pointer's canvas point and that centre is nought. Canvas pixels that reach
// the window's edge are left out (their part in view is not centred on them).
TEST_F(PaperViewTest, PointerLandsOnTheMiddleOfWhatTheViewShowsUnderIt)
{
    struct Turn {
        float deg;
        bool mirror;
    };
    const Turn turns[] = {{0, false}, {0, true}, {-90, false}, {-180, false}, {-270, false}, {30, false}};
    for (const sSize client : {sSize{48, 36}, sSize{47, 35}})
        for (const bool canvasShown : {true, false})
            for (const TFraction zoom : TPaper::tblZoomStep) {
                const float z = float(zoom.Numerator) / float(zoom.Denominator);
                const int k = z >= 0.6f ? 6 : z >= 0.5f ? 4 : z >= 0.3f ? 3 : z >= 0.25f ? 2 : 1;
                const int n = 255 / k + 1;
                papertest::HeadlessWindow win[2] = {papertest::HeadlessWindow(client), papertest::HeadlessWindow(client)};
                std::unique_ptr<TPaper> ps[2];
                std::unique_ptr<TFlowImage> fl[2];
                for (int r = 0; r < 2; ++r) {
                    ps[r] = TPaper::Create(&win[r]);
                    ASSERT_TRUE(ps[r]);
                    fl[r] = std::make_unique<TFlowImage>(ps[r].get());
                    win[r].flow = fl[r].get();
                    TPaper& p = *ps[r];
                    ASSERT_TRUE(p.eventEditCreate("/tmp/doc/ramp.lvn", fl[r].get(), n, n, n, n, 72, !canvasShown, false));
                    CBlockVMTC& img = *p.getLayerData(0)->imageTC;
                    for (int y = 0; y < n; ++y)
                        for (int x = 0; x < n; ++x) {
                            const uint32_t cx = r == 0 ? uint32_t(k * x) : uint32_t(255 - k * x);
                            const uint32_t cy = r == 0 ? uint32_t(k * y) : uint32_t(255 - k * y);
                            img.setPixel(x, y, 0xFF000000u | cx << 16 | cy << 8);
                        }
                    p.UpdateVRAM(false, true);
                    p.FDisplayFraction = zoom;
                    // The canvas's middle in the window's middle.
                    const int shift = int(std::lround(float(n) * z / 2)) - client.x / 2;
                    p.SetDrawPoint(shift < 0 ? -shift : 0, shift < 0 ? -shift : 0);
                    p.SetViewPoint(shift < 0 ? 0 : int(float(shift) / z), shift < 0 ? 0 : int(float(shift) / z));
                    p.SetViewRotPoint(float(n / 2), float(n / 2 + 1));
                }
                TPaper& p = *ps[0];
                // Pixels whose shown area may reach past the canvas are left out.
                const float inner = 2.0f / z + 3.0f;
                for (const Turn t : turns)
                    for (const bool smooth : {false, true}) {
                        for (int r = 0; r < 2; ++r) {
                            ps[r]->SetViewDegree(t.deg);
                            ps[r]->bVisReverse = t.mirror;
                            win[r].smooth = smooth;
                            ps[r]->UpdateView(true);
                            ps[r]->blitVRAM();
                        }
                        // Where each window pixel shows, in canvas pixels (integers at pixel centres).
                        const auto shown = [&](int wx, int wy) {
                            const uint32_t a = win[0].screen.getColor(wx, wy), b = win[1].screen.getColor(wx, wy);
                            return std::make_pair((double((a >> 16) & 255u) + 255 - double((b >> 16) & 255u)) / (2 * k),
                                                  (double((a >> 8) & 255u) + 255 - double((b >> 8) & 255u)) / (2 * k));
                        };
                        const auto id = [&](int wx, int wy) {
                            const auto c = shown(wx, wy);
                            return std::make_pair(std::lround(c.first), std::lround(c.second));
                        };
                        std::set<std::pair<long, long>> atEdge;
                        for (int wx = 0; wx < client.x; ++wx) atEdge.insert({id(wx, 0), id(wx, client.y - 1)});
                        for (int wy = 0; wy < client.y; ++wy) atEdge.insert({id(0, wy), id(client.x - 1, wy)});
                        double sx = 0, sy = 0;
                        int count = 0;
                        for (int wy = 0; wy < client.y; ++wy)
                            for (int wx = 0; wx < client.x; ++wx) {
                                float mx = float(wx), my = float(wy);
                                p.CursorCorrection(client.x, client.y, mx, my);
                                if (mx < inner || my < inner || mx > float(n - 1) - inner || my > float(n - 1) - inner)
                                    continue;
                                if (atEdge.count(id(wx, wy))) continue;
                                const auto c = shown(wx, wy);
                                sx += mx - c.first;
                                sy += my - c.second;
                                ++count;
                            }
                        const std::string what = std::to_string(zoom.Numerator) + "/" + std::to_string(zoom.Denominator) +
                                                 " at " + std::to_string(int(t.deg)) + (t.mirror ? " mirrored" : "") +
                                                 (smooth ? " smoothed" : "") + (canvasShown ? "" : " canvas hidden") +
                                                 " in " + std::to_string(client.x) + "x" + std::to_string(client.y);
                        ASSERT_GT(count, 40) << what;
                        // In window pixels.
                        EXPECT_NEAR(sx / count * z, 0.0, 0.08) << what;
                        EXPECT_NEAR(sy / count * z, 0.0, 0.08) << what;
                    }
            }
}

TEST_F(PaperViewTest, PartialRotatedRepaintMatchesAWholeRepaint)
{
    for (const TFraction zoom : {TFraction{3, 2}, TFraction{2, 3}, TFraction{1, 3}, TFraction{12, 1}})
    for (bool smooth : {false, true}) {
        for (bool canvasShown : {true, false}) {
            auto p = makePaper(40, 30, !canvasShown, false);
            ASSERT_TRUE(p);
            window.smooth = smooth;
            p->bVisBGPat = true;
            buildLayers(*p, {{LM_STD, 255, true, 0, false, 51}, {LM_STD, 255, true, 0, false, 52}});
            p->SetViewRotPoint(20, 15);
            p->SetViewDegree(15);
            p->FDisplayFraction = zoom;
            p->UpdateVRAM(false, true);
            p->UpdateView(true);
            p->blitVRAM();
            for (int y = 10; y < 14; ++y)
                for (int x = 17; x < 22; ++x) p->getLayerData(1)->imageTC->setPixel(x, y, 0xFFFF0000u);
            p->dispatchView(1, testsupport::rect(17, 10, 22, 14));
            const std::vector<uint32_t> part = testsupport::pixelsOf(window.screen);
            p->UpdateView(true);
            p->blitVRAM();
            EXPECT_TRUE(testsupport::gridsEqual(testsupport::pixelsOf(window.screen), part, 64))
                << "zoom " << zoom.Numerator << "/" << zoom.Denominator << " smooth " << smooth << " canvas "
                << canvasShown;
        }
    }
}

TEST_F(PaperViewTest, HalfZoomIsDrawnFromItsCache)
{
    auto p = makePaper(40, 30);
    ASSERT_TRUE(p);
    buildLayers(*p, {{LM_STD, 255, true, 0, false, 61}});
    p->UpdateVRAM(false, true);
    window.smooth = true;
    p->SetViewRotPoint(20, 15);
    p->SetViewDegree(90);
    p->FDisplayFraction = TFraction{1, 2};
    // Mark the cache: a view read from it shows the mark.
    p->zoomCache(1)->fillAll(0xFF123456u);
    p->UpdateView(true);
    EXPECT_EQ(p->m_rotation->getColor(32, 24), 0xFF123456u);
    p->FDisplayFraction = TFraction{3, 4};  // no cache of that fraction
    p->UpdateView(true);
    EXPECT_NE(p->m_rotation->getColor(32, 24), 0xFF123456u);
}

}  // namespace

namespace {

TEST_F(PaperViewTest, RotatedViewOverTheCheckerboardLeavesTheOutsideAlone)
{
    auto p = makePaper(40, 30, true, true);  // canvas hidden, layer transparent
    ASSERT_TRUE(p);
    p->bVisBGPat = true;
    p->UpdateVRAM(false, true);
    p->SetViewRotPoint(20, 15);
    p->SetViewDegree(90);
    for (bool smooth : {false, true}) {
        window.smooth = smooth;
        p->UpdateView(true);
        p->blitVRAM();
        // Window centre: inside the paper, transparent: a checkerboard cell.
        const uint32_t in = window.screen.getColor(32, 24) & 0xFFFFFF;
        EXPECT_TRUE(in == 0xC8C8C8u || in == 0xE0E0E0u) << std::hex << in;
        // The paper turned upright is 30 wide: x = 2 lies outside it.
        EXPECT_EQ(window.screen.getColor(2, 24) & 0xFFFFFF, TrueCnvs::outsideColor & 0xFFFFFF);
    }
}

TEST_F(PaperViewTest, LayerDispatchRecomposesWhereItsBlocksAre)
{
    auto p = makePaper(96, 80, false, true);
    ASSERT_TRUE(p);
    buildLayers(*p, {{LM_STD, 255, true, 0, false, 71},
                     {LM_STD, 200, true, 0, false, 72},    // group head
                     {LM_MUL, 255, true, 1, false, 73}});  // its member
    p->UpdateVRAM(false, true);
    // The member changes where the head has blocks too; only the head is dispatched.
    for (int y = 40; y < 44; ++y)
        for (int x = 70; x < 75; ++x) p->getLayerData(2)->imageTC->setPixel(x, y, 0xFF00FF00u);
    EXPECT_TRUE(p->dispatchLayerView(1, true));
    const std::vector<uint32_t> fast = testsupport::pixelsOf(*p->m_vram);
    p->UpdateVRAM(false, true);
    EXPECT_TRUE(testsupport::gridsEqual(testsupport::pixelsOf(*p->m_vram), fast, 96));

    // dispatchViewFast stays inside the given rectangle, then covers the layer.
    const uint32_t before33 = p->m_vram->getColor(3, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) p->getLayerData(0)->imageTC->setPixel(x, y, 0xFFFF0000u);
    const sRect r = testsupport::rect(0, 0, 2, 2);
    p->dispatchViewFast(0, &r, false);
    EXPECT_EQ(p->m_vram->getColor(3, 3), before33);
    p->dispatchViewFast(0, nullptr, true);
    const std::vector<uint32_t> traced = testsupport::pixelsOf(*p->m_vram);
    p->UpdateVRAM(false, true);
    EXPECT_TRUE(testsupport::gridsEqual(testsupport::pixelsOf(*p->m_vram), traced, 96));
}

}  // namespace

namespace {

TEST_F(PaperViewTest, AntViewReadsThePapersView)
{
    auto p = makePaper(20, 20);
    ASSERT_TRUE(p);
    p->FDisplayFraction = TFraction{2, 1};
    p->SetViewDegree(-90);
    p->bVisReverse = true;
    TPaperAntView v(*p);
    EXPECT_FLOAT_EQ(v.GetZoomScale(), 2.0f);
    EXPECT_EQ(v.viewSin(), -1.0f);
    EXPECT_TRUE(v.bVisReverse());
    TPoint a{4, 5}, b{4, 5};
    v.convToViewPos(&a);
    p->convToViewPos(b);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
}

}  // namespace

namespace {

TEST_F(PaperViewTest, IntegerViewPositionTruncatesAfterAHundredth)
{
    auto p = makePaper(20, 20);
    ASSERT_TRUE(p);
    struct Case {
        int n, d;
        int want;
    };
    // The window's middle (32) lies over the centre of canvas pixel 3 at
    // 1999/200 and of pixel 4 at 199/25: the next pixel's edge lands at
    // window x 36.9975 and 35.98.
    struct Pos {
        Case c;
        int x;
    };
    for (const Pos q : {Pos{{1999, 200, 37}, 4}, Pos{{199, 25, 35}, 5}}) {
        const Case c = q.c;
        p->FDisplayFraction = TFraction{c.n, c.d};
        TPoint pt{q.x, 0};
        p->convToViewPos(pt);
        EXPECT_EQ(pt.x, c.want) << c.n << "/" << c.d;
    }
}

TEST_F(PaperViewTest, OldestLevelComposesThroughTheOlderBlitAndPreviewsFollow)
{
    auto p = makePaper(12, 10);
    ASSERT_TRUE(p);
    buildLayers(*p, {{LM_MUL, 180, true, 0, false, 81}});
    TMTC want(12, 10);
    want.fillAll(0xFFFFFFu);
    p->m_fnDraw = paperDraw::drawEntry;
    ASSERT_TRUE(p->getLayerData(0)->oldBltPartTo(&want, 0, 0, 12, 10));
    p->UpdateVRAM(false, false);
    std::vector<uint32_t> got = testsupport::pixelsOf(*p->m_vram), exp = testsupport::pixelsOf(want);
    for (uint32_t& v : got) v &= 0xFFFFFF;
    for (uint32_t& v : exp) v &= 0xFFFFFF;
    EXPECT_TRUE(testsupport::gridsEqual(exp, got, 12));

    // The layer's thumbnail follows a dispatched change.
    CLayerData* ld = p->getLayerData(0);
    ASSERT_TRUE(ld->previewTC && ld->previewTC->isEnable());
    ld->previewTC->fillAll(0x00123456u);
    p->dispatchView(0);
    EXPECT_NE(ld->previewTC->getColor(0, 0), 0x00123456u);
}

}  // namespace

namespace {

// The outline of a mask placed away from the paper's origin lands on the
// mask's edges at any zoom, rotation and mirroring: each edge is drawn where
// the view puts its canvas point, exactly as an outline found in canvas
// pixels is drawn.
TEST_F(PaperViewTest, AntsOfAPlacedMaskFollowZoomAndRotation)
{
    auto p = makePaper(20, 20);
    ASSERT_TRUE(p && p->maskMngr);
    CMaskMngr& ml = *p->maskMngr;
    // A 5 x 4 mask at viewPos (3, 2): mask pixel (1, 1) is paper (-2, -1),
    // off the paper; mask pixel (4, 3) is paper (1, 1).
    std::vector<uint8_t> px(20, 0);
    px[1 * 5 + 1] = 255;
    px[3 * 5 + 4] = 255;
    delete ml.replaceAt(0, maskfix::makeMask(0, 5, 4, TPoint{3, 2}, px));
    ASSERT_TRUE(ml.createAntsEx(0));
    TPoint ofs{};
    ml.getAntsOfs(ofs);
    EXPECT_EQ(ofs.x, -3);
    EXPECT_EQ(ofs.y, -2);

    // The same outline with its points in canvas pixels.
    TPaperAntView view(*p);
    CAntPoints canvasAnts(&view, CMaskMngr::kAntPattern);
    canvasAnts.rewindLists();
    const CAntPoints& a = *ml.curAnts;
    for (auto [from, to] : {std::pair{&a.xonList, &canvasAnts.xonList}, std::pair{&a.xoffList, &canvasAnts.xoffList},
                            std::pair{&a.yonList, &canvasAnts.yonList}, std::pair{&a.yoffList, &canvasAnts.yoffList}})
        for (int t = 0; t < from->Count(); ++t)
            for (int k = 0; k < from->getTableCount(t); ++k)
                ASSERT_TRUE(to->addPos(from->getTable(t)[k].x + ofs.x, from->getTable(t)[k].y + ofs.y));

    struct Case {
        int n, d;
        float deg;
        bool mirror;
    };
    p->SetViewRotPoint(5, 4);
    p->SetDrawPoint(16, 12);  // the unturned view: room left of and above the paper
    for (const Case c : {Case{2, 1, 0, false}, Case{2, 1, 30, false}, Case{3, 1, 30, true}, Case{1, 2, -30, false}}) {
        SCOPED_TRACE(testing::Message() << c.n << "/" << c.d << " at " << c.deg << (c.mirror ? " mirrored" : ""));
        p->FDisplayFraction = TFraction{c.n, c.d};
        p->SetViewDegree(c.deg);
        p->bVisReverse = c.mirror;
        TMTC got(64, 48), want(64, 48);
        got.fillAll(0);
        want.fillAll(0);
        ASSERT_TRUE(ml.showAnts(&got, sSize{64, 48}));
        ASSERT_TRUE(canvasAnts.showAnts(&want, testsupport::box(0, 0, 64, 48)));
        EXPECT_TRUE(testsupport::gridsEqual(testsupport::pixelsOf(want), testsupport::pixelsOf(got), 64));
        // The left edges of both pixels start their dashes at the window
        // points of their canvas places.
        for (TPoint w : {TPoint{-2, -1}, TPoint{1, 1}}) {
            p->convToViewPos(w);
            ASSERT_TRUE(w.x >= 0 && w.y >= 0 && w.x < 64 && w.y < 48);
            EXPECT_NE(got.getColor(w.x, w.y), 0u) << w.x << "," << w.y;
        }
    }

    // A view position from a hostile file puts the outline far away: nothing
    // is drawn and nothing overflows.
    ml.getMask(0)->viewPos = TPoint{INT32_MIN, INT32_MAX};
    ASSERT_TRUE(ml.createAntsEx(0));
    TMTC far(64, 48);
    far.fillAll(0);
    ASSERT_TRUE(ml.showAnts(&far, sSize{64, 48}));
    EXPECT_TRUE(testsupport::gridsEqual(std::vector<uint32_t>(64 * 48, 0), testsupport::pixelsOf(far), 64));
}

}  // namespace
