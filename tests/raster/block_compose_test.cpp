#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "document/layer_mode.h"
#include "raster/blend_ops.h"
#include "raster/block_vmtc.h"
#include "raster/ex_utils.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

constexpr uint32_t kFresh = 0x00FFFFFF;

int committed(const CBlockVMTC& img) { return int(img.getImageDataBytes() / 4096); }
uint32_t hashPixel(int x, int y, uint32_t seed)
{
    uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ seed;
    v ^= v >> 13;
    v *= 2246822519u;
    return v ^ (v >> 16);
}

// A layer with every kind of block: committed ones with varied pixels (alpha
// 0 and 255 among them), uniform ones with alpha and transparent uniform ones.
std::unique_ptr<CBlockVMTC> richLayer(int w, int h, uint32_t seed)
{
    auto img = std::make_unique<CBlockVMTC>(w, h);
    TMTC pat(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = hashPixel(x, y, seed);
            if ((v & 0x700) == 0) v &= 0x00FFFFFF;  // some fully transparent pixels
            if ((v & 0x7000) == 0) v |= 0xFF000000;  // some opaque ones
            pat.seekBGRA(x, y)->all = v;
        }
    // Committed content in the middle, crossing block edges.
    img->bltFrom(&pat, TPoint{20, 10}, box(20, 10, w - 30, 30), 255);
    // A uniform block with alpha and a transparent uniform one in another colour.
    img->maskImage(box(0, 32, 32, 32), 0xFFFFFFFF, 0x9060A0C0 ^ seed);
    img->maskImage(box(32, 32, 32, 32), 0xFFFFFFFF, 0x00123456);
    img->shrinkMemory();
    return img;
}

std::unique_ptr<TMTC> flatOf(CBlockVMTC& img)
{
    auto flat = std::make_unique<TMTC>(img.imageSize.x, img.imageSize.y);
    img.bltTo(flat.get(), 0, 0, 255, false);
    return flat;
}

// The general mixer with the destination alpha scaled first, pixel by pixel.
void mixExFlat(TMTC& dst, const TMTC& src, TPoint dp, sBox sb, uint32_t dA, uint32_t sA, const sTCMixParam& mix)
{
    if (!channel::clipBltArea(dst.m_size, src.m_size, dp, sb) || (sA & 255) == 0) return;
    for (int y = 0; y < sb.h; ++y)
        for (int x = 0; x < sb.w; ++x) {
            psBGRA d = dst.seekBGRA(dp.x + x, dp.y + y);
            d->A = stdPaint::mul255(d->A, dA);
            TrueCnvs::mixPixelEx(d, src.getColor(sb.x + x, sb.y + y), sA, mix);
        }
}

}  // namespace

// Every blend mode composited through block pieces gives the bytes of the
// same operator run over flat images.
TEST(BlockCompose, AllModesMatchTheFlatOperators)
{
    auto layer = richLayer(90, 70, 1);
    auto base = richLayer(100, 80, 2);
    int uniformWithAlpha = 0;
    for (int i = 0; i < layer->getBlockCount(); ++i)
        uniformWithAlpha += !layer->getBlock(i)->commit && layer->getBlock(i)->bgCol.A != 0;
    ASSERT_GT(committed(*layer), 0);
    ASSERT_GT(uniformWithAlpha, 0);
    auto flatLayer = flatOf(*layer);
    auto flatBase = flatOf(*base);
    // Across the block grids, and along them (each piece then one block of
    // each image, whole or cut at the box).
    struct Placement {
        TPoint dpos;
        sBox sb;
    };
    for (const Placement& pl : {Placement{TPoint{7, 3}, box(3, 2, 85, 66)}, Placement{TPoint{35, 0}, box(3, 32, 60, 38)},
                                Placement{TPoint{0, 0}, box(0, 0, 90, 70)}}) {
        for (int m = 0; m < LM_MAX_NUM; ++m) {
            SCOPED_TRACE(testing::Message() << "mode " << m << " at " << pl.dpos.x << ", " << pl.dpos.y);
            const TPoint dpos = pl.dpos;
            const sBox sb = pl.sb;
            const SLayerParam* row = getLayerModeInfo(m);
            ASSERT_NE(row, nullptr);

            // Onto a flat view image.
            TMTC view(100, 80), ref(100, 80);
            flatBase->bltEx(&view, 0, 0, 255);
            flatBase->bltEx(&ref, 0, 0, 255);
            layer->layerBltTo(&view, dpos, sb, 200, row->fnPutA);
            flatLayer->bltPartEx2(&ref, dpos, sb, 200, row->fnPutA);
            ASSERT_TRUE(testsupport::gridsEqual(pixelsOf(ref), pixelsOf(view), 100));

            // Into another layer image.
            CBlockVMTC dst(base.get());
            dst.layerBlt(layer.get(), dpos, sb, 200, row->fnPutA);
            ASSERT_TRUE(testsupport::gridsEqual(pixelsOf(ref), pixelsOf(dst), 100));

            // Merges keeping alpha: the mode's mix routine, then the general mixer.
            CBlockVMTC mixed(base.get());
            mixed.mixWith(layer.get(), dpos, sb, 230, 180, tblLayerMix[m]);
            flatBase->bltEx(&ref, 0, 0, 255);
            ref.mixWith(flatLayer.get(), dpos, sb, 230, 180, tblLayerMix[m]);
            ASSERT_TRUE(testsupport::gridsEqual(pixelsOf(ref), pixelsOf(mixed), 100));

            sTCMixParam mix{};
            mix.c0 = row->c0;
            mix.flags = row->flags | mtfNopSrcTP;
            mix.fnPut1 = tblLayerParam[LM_STD].fnPut;
            mix.fnPut2 = row->fnPut;
            CBlockVMTC mixedEx(base.get());
            mixedEx.mixWithEx(layer.get(), dpos, sb, 230, 180, mix);
            flatBase->bltEx(&ref, 0, 0, 255);
            mixExFlat(ref, *flatLayer, dpos, sb, 230, 180, mix);
            ASSERT_TRUE(testsupport::gridsEqual(pixelsOf(ref), pixelsOf(mixedEx), 100));

            // This layer into a flat image keeping alpha.
            flatBase->bltEx(&view, 0, 0, 255);
            flatBase->bltEx(&ref, 0, 0, 255);
            layer->mixTo(&view, dpos, sb, 255, 180, tblLayerMix[m]);
            ref.mixWith(flatLayer.get(), dpos, sb, 255, 180, tblLayerMix[m]);
            ASSERT_TRUE(testsupport::gridsEqual(pixelsOf(ref), pixelsOf(view), 100));
        }
    }
}

// A layer that holds little: single pixels, a uniform block with alpha,
// transparent uniform blocks of other colours than the fresh one, a
// committed block whose pixels are all transparent, and rows of blocks it
// never touched.
std::unique_ptr<CBlockVMTC> sparseLayer(int w, int h, uint32_t seed)
{
    auto img = std::make_unique<CBlockVMTC>(w, h);
    for (int i = 0; i < 6; ++i) {
        const uint32_t v = hashPixel(i, 7, seed);
        img->setPixel(int(v % uint32_t(w)), int((v >> 12) % uint32_t(h / 2)), hashPixel(i, 9, seed) | 0x10000000);
    }
    img->maskImage(box(32, 64, 32, 32), 0xFFFFFFFF, 0xA0000000 | (seed & 0xFFFFFF));
    img->maskImage(box(64, 32, 32, 32), 0xFFFFFFFF, 0x00123456);
    img->maskImage(box(0, 96, 64, 32), 0xFFFFFFFF, 0x00000000);
    TMTC clear(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) clear.seekBGRA(x, y)->all = hashPixel(x, y, seed) & 0x00FFFFFF;
    img->bltFrom(&clear, TPoint{96, 0}, box(0, 0, 32, 32), 255);
    return img;
}

// The walks that skip what a layer does not hold give the bytes of the
// plain operators over the whole box, for every mode, with the destination
// alpha kept (where the skipping applies) and scaled (where it does not),
// onto sparse and full destinations.
TEST(BlockCompose, SkippingWalksGiveThePlainBytes)
{
    const int w = 130, h = 200;  // rows of blocks below 128 are never touched
    for (uint32_t seed : {5u, 6u}) {
        auto layer = sparseLayer(w, h, seed);
        ASSERT_LT(layer->getRowCount(), layer->repSize.y);
        auto flatLayer = flatOf(*layer);
        {
            auto base = seed == 5 ? sparseLayer(w, h, seed + 10) : richLayer(w, h, seed);
            auto flatBase = flatOf(*base);
            for (int m = 0; m < LM_MAX_NUM; ++m) {
                for (uint32_t dA : {255u, 230u}) {
                    SCOPED_TRACE(testing::Message() << "seed " << seed << " mode " << m << " dA " << dA);
                    const TPoint dpos{3, 5};
                    const sBox sb = box(0, 0, w, h);
                    TMTC ref(w, h);
                    // Merges into a layer, the mode's routine and the general mixer.
                    CBlockVMTC mixed(base.get());
                    mixed.mixWith(layer.get(), dpos, sb, dA, 180, tblLayerMix[m]);
                    flatBase->bltEx(&ref, 0, 0, 255);
                    ref.mixWith(flatLayer.get(), dpos, sb, dA, 180, tblLayerMix[m]);
                    ASSERT_TRUE(testsupport::gridsEqual(pixelsOf(ref), pixelsOf(mixed), w));
                    for (bsMixTypeFlag nop : {bsMixTypeFlag(0), bsMixTypeFlag(mtfNopSrcTP)}) {
                        const SLayerParam* row = getLayerModeInfo(m);
                        const sTCMixParam mix = blendOps::makeMixParam(row->c0.all, row->flags | nop,
                                                                       tblLayerParam[LM_STD].fnPut, row->fnPut);
                        CBlockVMTC mixedEx(base.get());
                        mixedEx.mixWithEx(layer.get(), dpos, sb, dA, 180, mix);
                        flatBase->bltEx(&ref, 0, 0, 255);
                        mixExFlat(ref, *flatLayer, dpos, sb, dA, 180, mix);
                        ASSERT_TRUE(testsupport::gridsEqual(pixelsOf(ref), pixelsOf(mixedEx), w));
                        // Into a flat image keeping alpha, as the view is composed
                        // (over the tracer's rectangles).
                        TMTC view(w, h);
                        flatBase->bltEx(&view, 0, 0, 255);
                        flatBase->bltEx(&ref, 0, 0, 255);
                        layer->mixToEx(&view, dpos, sb, dA, 180, mix);
                        for (int32_t i = 0; i < layer->rectTrace.cnt; ++i) {
                            TPoint dp = dpos;
                            sBox b = sb;
                            if (layer->intersectTraceRect(i, dp, b)) mixExFlat(ref, *flatLayer, dp, b, dA, 180, mix);
                        }
                        ASSERT_TRUE(testsupport::gridsEqual(pixelsOf(ref), pixelsOf(view), w));
                    }
                    TMTC view(w, h);
                    flatBase->bltEx(&view, 0, 0, 255);
                    flatBase->bltEx(&ref, 0, 0, 255);
                    layer->mixTo(&view, dpos, sb, dA, 180, tblLayerMix[m]);
                    ref.mixWith(flatLayer.get(), dpos, sb, dA, 180, tblLayerMix[m]);
                    ASSERT_TRUE(testsupport::gridsEqual(pixelsOf(ref), pixelsOf(view), w));
                }
            }
        }
    }
}

TEST(BlockCompose, MixToExSkipsWhatTheTracerLeavesOut)
{
    auto layer = richLayer(90, 70, 3);
    layer->maskImage(box(32, 32, 32, 32), 0xFFFFFFFF, kFresh);  // back to a fresh value
    auto flatLayer = flatOf(*layer);
    sTCMixParam mix{};
    mix.c0.all = 0x000000;
    mix.flags = mtfNopSrcTP;
    mix.fnPut1 = stdPaint::putAlphaRGB;
    mix.fnPut2 = stdPaint::putAlphaRGB;
    TMTC view(90, 70), ref(90, 70);
    view.fillAll(0x80402010);
    ref.fillAll(0x80402010);
    EXPECT_TRUE(layer->mixToEx(&view, TPoint{0, 0}, box(0, 0, 90, 70), 255, 255, mix));
    mixExFlat(ref, *flatLayer, TPoint{0, 0}, box(0, 0, 90, 70), 255, 255, mix);
    EXPECT_TRUE(testsupport::gridsEqual(pixelsOf(ref), pixelsOf(view), 90));
}

TEST(BlockCompose, UniformLayersComposeWithoutCommitting)
{
    const SLayerParam* std = getLayerModeInfo(LM_STD);
    CBlockVMTC red(100, 100), base(100, 100);
    red.fillImageAll(0xFF0000);
    red.setAlphaAll(255);
    base.fillImageAll(0xFFFFFF);
    base.setAlphaAll(255);
    ASSERT_TRUE(base.layerBlt(&red, TPoint{0, 0}, box(0, 0, 100, 100), 255, std->fnPutA));
    EXPECT_EQ(committed(base), 0);
    EXPECT_EQ(base.getColor(99, 99), 0xFFFF0000u);

    // A piece covering part of a block commits it.
    // Moved by 10, every piece covers part of a block but in the last column,
    // whose 4 valid pixels one piece covers whole.
    ASSERT_TRUE(base.layerBlt(&red, TPoint{10, 0}, box(0, 0, 100, 100), 128, std->fnPutA));
    EXPECT_EQ(committed(base), 12);

    // Mixing at source opacity 0: committed pieces stay, a uniform block
    // covered by a uniform source still has its alpha scaled.
    CBlockVMTC dst(64, 32);
    dst.setAlphaAll(200);
    dst.setPixel(40, 0, 0xC8000000);
    dst.mixWith(&red, TPoint{0, 0}, box(0, 0, 64, 32), 128, 0, tblLayerMix[LM_STD]);
    EXPECT_EQ(dst.getBlock(0)->bgCol.A, stdPaint::mul255(200, 128));
    EXPECT_EQ(dst.getColor(40, 0), 0xC8000000u);
}

// The tracer after compositing onto a layer still covers every block with
// content: those the composite commits, and, after a composite onto
// committed blocks only, which leaves the records alone, those it covered.
TEST(BlockCompose, LayerBltKeepsTheTracerCovering)
{
    const fptrPixelPut4core put = getLayerModeInfo(LM_STD)->fnPutA;
    CBlockVMTC base(200, 100), dots(200, 100);
    const TPoint at[] = {{5, 5}, {150, 70}, {199, 99}};
    for (const TPoint& p : at) dots.setPixel(p.x, p.y, 0xFF0000FF);
    base.setPixel(5, 5, 0xFF00FF00);
    base.setupTraceRect();
    auto traced = [&](const TPoint& p) {
        for (int k = 0; k < base.rectTrace.cnt; ++k) {
            const sRect& t = base.rectTrace.rects[k];
            if (t.x0 <= p.x && p.x < t.x1 && t.y0 <= p.y && p.y < t.y1) return true;
        }
        return false;
    };
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(base.layerBlt(&dots, TPoint{0, 0}, box(0, 0, 200, 100), 255, put)) << pass;
        EXPECT_EQ(committed(base), 3) << pass;
        for (const TPoint& p : at) EXPECT_TRUE(traced(p)) << pass << " at " << p.x << "," << p.y;
    }
    // A put that gives a uniform block alpha changes only its record.
    CBlockVMTC solid(200, 100);
    solid.fillImageAll(0x102030);
    solid.setAlphaAll(255);
    auto opaque = [](psBGRA d, uint32_t c, uint32_t) { d->all = c | 0xFF000000u; };
    ASSERT_TRUE(base.layerBlt(&solid, TPoint{96, 0}, box(96, 0, 64, 32), 255, opaque));
    EXPECT_EQ(committed(base), 3);
    EXPECT_EQ(base.getColor(100, 10), 0xFF102030u);
    EXPECT_TRUE(traced(TPoint{100, 10}));
}

TEST(BlockCompose, LayerBltToEdgeCases)
{
    const SLayerParam* std = getLayerModeInfo(LM_STD);
    CBlockVMTC fresh(64, 64);
    TMTC view(64, 64);
    view.fillAll(0xFF102030);
    EXPECT_FALSE(fresh.layerBltTo(&view, TPoint{0, 0}, box(0, 0, 64, 64), 255, std->fnPutA));  // no tracer rectangle
    auto layer = richLayer(64, 64, 5);
    EXPECT_FALSE(layer->layerBltTo(&view, TPoint{0, 0}, box(0, 0, 64, 64), 0, std->fnPutA));
    for (uint32_t v : pixelsOf(view)) ASSERT_EQ(v, 0xFF102030u);
}

TEST(BlockCompose, OldBlitsUseRowAndPixelRoutines)
{
    auto layer = richLayer(70, 70, 9);
    auto flat = flatOf(*layer);
    auto addRow = [](psBGRA d, const sBGRA* s, int32_t w, uint32_t a) {
        for (int32_t i = 0; i < w; ++i) stdPaint::putAdd(d + i, s[i].all, a);
    };
    TMTC view(70, 70), ref(70, 70);
    view.fillAll(0xFF202020);
    ref.fillAll(0xFF202020);
    ASSERT_TRUE(layer->layerOldBltTo(&view, TPoint{0, 0}, box(0, 0, 70, 70), 150, addRow, stdPaint::putAdd));
    // Reference: every pixel but those of transparent uniform blocks.
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 70; ++x) {
            const SBlockPack* p = layer->seekBlock(x, y, false);
            if (p->commit || p->bgCol.A) stdPaint::putAdd(ref.seekBGRA(x, y), flat->getColor(x, y), 150);
        }
    EXPECT_TRUE(testsupport::gridsEqual(pixelsOf(ref), pixelsOf(view), 70));

    CBlockVMTC dst(70, 70);
    dst.fillImageAll(0x202020);
    ASSERT_TRUE(layer->oldBltTo(&dst, TPoint{0, 0}, box(0, 0, 70, 70), 150, addRow, stdPaint::putAdd));
    EXPECT_EQ(dst.getColor(30, 20) >> 24, 0xFFu);  // written pieces end opaque
    EXPECT_EQ(dst.getColor(5, 66), 0x00202020u);  // transparent uniform source skipped
    // Uniform onto uniform: the value only, its alpha unchanged.
    const SBlockPack* u = dst.getBlock(3);
    EXPECT_FALSE(u->commit);
    sBGRA expect{};
    expect.all = 0x00202020;
    stdPaint::putAdd(&expect, layer->getBlock(3)->bgCol.all, 150);
    EXPECT_EQ(u->bgCol.all, expect.all);
}

// The clipping group: destination pixel (x, y) takes source pixel
// (x + ox, y + oy) for any offset, also at narrow source edge blocks.
TEST(BlockCompose, ClipBltToMapsExactlyAtAnyOffset)
{
    const SLayerParam* row = getLayerModeInfo(LM_STD);
    struct Case {
        int srcW, srcH, ox, oy;
    };
    const Case cases[] = {{100, 80, 0, 0}, {100, 80, 5, 0}, {100, 80, 0, 37}, {45, 50, 13, 7},
                          {45, 50, -13, -40}, {20, 90, 3, -5}, {70, 33, 40, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " offset " << c.ox << "," << c.oy);
        auto base = richLayer(100, 80, 11);
        auto src = richLayer(c.srcW, c.srcH, 12);
        src->maskImage(box(0, 0, 32, 32), 0xFFFFFFFF, 0xFF00FF00);  // a uniform opaque block too
        auto flatBase = flatOf(*base);
        auto flatSrc = flatOf(*src);
        // Offsets of the paper inside each image.
        const sBox dstBox = box(10, 20, 100, 80);
        const sBox srcBox = box(10 + c.ox, 20 + c.oy, c.srcW, c.srcH);
        ASSERT_TRUE(base->clipBltTo(src.get(), dstBox, srcBox, 190, row->fnPutA));
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                const int sx = x + c.ox, sy = y + c.oy;
                if (!exUtils::pointInSize(sx, sy, c.srcW, c.srcH)) continue;
                const SBlockPack* sp = src->seekBlock(sx, sy, false);
                psBGRA d = flatBase->seekBGRA(x, y);
                if (sp->commit ? d->A != 0 : sp->bgCol.A != 0) row->fnPutA(d, flatSrc->getColor(sx, sy), 190);
            }
        ASSERT_TRUE(testsupport::gridsEqual(pixelsOf(*flatBase), pixelsOf(*base), 100));
    }

    // A base narrower than one block is left alone.
    CBlockVMTC narrow(20, 100);
    narrow.setAlphaAll(255);
    auto src = richLayer(64, 64, 3);
    EXPECT_TRUE(narrow.clipBltTo(src.get(), box(0, 0, 20, 100), box(0, 0, 64, 64), 255, row->fnPutA));
    for (uint32_t v : pixelsOf(narrow)) ASSERT_EQ(v, 0xFFFFFFFFu);

    // A uniform base under a uniform source changes only its value.
    CBlockVMTC ubase(64, 64), usrc(64, 64);
    ubase.setAlphaAll(255);
    usrc.fillImageAll(0x0000FF);
    usrc.setAlphaAll(255);
    ubase.clipBltTo(&usrc, box(0, 0, 64, 64), box(0, 0, 64, 64), 255, row->fnPutA);
    EXPECT_EQ(committed(ubase), 0);
    EXPECT_EQ(ubase.getColor(63, 63), 0xFF0000FFu);
}

TEST(BlockCompose, ClipBltFromOtherImagesPaintsOnlyOverAlpha)
{
    const SLayerParam* row = getLayerModeInfo(LM_MUL);
    auto base = richLayer(80, 70, 21);
    auto src = richLayer(90, 60, 22);
    auto flatBase = flatOf(*base);
    auto flatSrc = flatOf(*src);
    // Negative destination coordinates are cut first; source reads are clamped.
    ASSERT_TRUE(base->clipBltBlkTCFrom(src.get(), TPoint{-5, 3}, box(10, 0, 90, 70), 220, row->fnPutA));
    for (int y = 3; y < 70; ++y)
        for (int x = 0; x < 80; ++x) {
            psBGRA d = flatBase->seekBGRA(x, y);
            const int sx = std::min(x + 15, 89), sy = std::min(y - 3, 59);
            if (d->A != 0) row->fnPutA(d, flatSrc->getColor(sx, sy), 220);
        }
    EXPECT_TRUE(testsupport::gridsEqual(pixelsOf(*flatBase), pixelsOf(*base), 80));

    // From a flat source the box is kept inside the source.
    auto base2 = richLayer(80, 70, 23);
    auto flat2 = flatOf(*base2);
    ASSERT_TRUE(base2->clipBltTcFrom(flatSrc.get(), TPoint{30, 30}, box(60, 40, 100, 100), 220, row->fnPutA));
    for (int y = 30; y < 50; ++y)
        for (int x = 30; x < 60; ++x) {
            psBGRA d = flat2->seekBGRA(x, y);
            if (d->A != 0) row->fnPutA(d, flatSrc->getColor(x + 30, y + 10), 220);
        }
    EXPECT_TRUE(testsupport::gridsEqual(pixelsOf(*flat2), pixelsOf(*base2), 80));

    // The pairwise block form refuses a transparent uniform block.
    CBlockVMTC a(32, 32), b(32, 32);
    EXPECT_FALSE(a.clipBltBlkToBlkCheckAndBlt(a.getBlock(0), b.getBlock(0), TPoint{0, 0}, box(0, 0, 32, 32), 255,
                                              row->fnPutA));
    a.setAlphaAll(255);
    b.setAlphaAll(255);
    b.fillImageAll(0x808080);
    EXPECT_TRUE(a.clipBltBlkToBlkCheckAndBlt(a.getBlock(0), b.getBlock(0), TPoint{0, 0}, box(0, 0, 32, 32), 255,
                                             stdPaint::putAlphaRGB));
    EXPECT_EQ(committed(a), 0);
    EXPECT_EQ(a.getColor(0, 0), 0xFF808080u);
    EXPECT_TRUE(a.clipBltBlkToBlkCheckAndBlt(a.getBlock(0), b.getBlock(0), TPoint{4, 4}, box(0, 0, 32, 32), 255,
                                             stdPaint::putMultiply));
    EXPECT_EQ(committed(a), 1);
    EXPECT_EQ(a.getColor(3, 3), 0xFF808080u);
    EXPECT_EQ(a.getColor(4, 4), 0xFF404040u);
}

TEST(BlockCompose, FlipsAndTurns)
{
    auto layer = richLayer(70, 50, 31);
    auto flat = flatOf(*layer);
    struct Case {
        bool (CBlockVMTC::*op)(const sBox&);
        int kind;
    };
    for (int kind = 0; kind < 3; ++kind) {
        CBlockVMTC img(layer.get());
        const sBox b = box(5, 4, 50, 41);
        (kind == 0 ? img.flipLR(b) : kind == 1 ? img.flipTB(b) : img.rot180(b));
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 70; ++x) {
                int sx = x, sy = y;
                if (exUtils::pointInBox(b, TPoint{x, y})) {
                    if (kind != 1) sx = b.x + b.x + b.w - 1 - x;
                    if (kind != 0) sy = b.y + b.y + b.h - 1 - y;
                }
                ASSERT_EQ(img.getColor(x, y), flat->getColor(sx, sy)) << kind << " at " << x << "," << y;
            }
    }
    CBlockVMTC uniform(100, 100);
    uniform.fillImageAll(0xABCDEF);
    ASSERT_TRUE(uniform.flipLR(box(0, 0, 100, 100)));
    EXPECT_EQ(committed(uniform), 0);

    // 3 x 2 turned right: destination (0, 0) is source (0, 1), (1, 2) is source (2, 0).
    CBlockVMTC small(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) small.setPixel(x, y, 0xFF000000u | uint32_t(y * 16 + x));
    TMTC right(2, 3), left(2, 3);
    ASSERT_TRUE(small.rot90(&right, true));
    ASSERT_TRUE(small.rot90(&left, false));
    EXPECT_EQ(pixelsOf(right), (std::vector<uint32_t>{0xFF000010, 0xFF000000, 0xFF000011, 0xFF000001, 0xFF000012,
                                                    0xFF000002}));
    EXPECT_EQ(pixelsOf(left), (std::vector<uint32_t>{0xFF000002, 0xFF000012, 0xFF000001, 0xFF000011, 0xFF000000,
                                                   0xFF000010}));
    // Into a layer image: positions beyond the destination are dropped.
    CBlockVMTC into(3, 3);
    ASSERT_TRUE(small.rot90(TPoint{1, 1}, &into, false));
    EXPECT_EQ(into.getColor(1, 1), 0xFF000002u);
    EXPECT_EQ(into.getColor(2, 2), 0xFF000011u);
    EXPECT_EQ(into.getColor(2, 0), kFresh);
    EXPECT_EQ(into.getColor(0, 2), kFresh);
}

// Turning into a layer image block by block gives every pixel the plain
// pixel-by-pixel form gives, over sparse sources of odd sizes, destinations
// with content of their own, and offsets that put the turned image partly
// or wholly outside.
TEST(BlockCompose, TurnIntoLayerMatchesThePixelForm)
{
    struct Case {
        int sw, sh, dw, dh;
        TPoint ofs;
    };
    const Case cases[] = {
        {77, 93, 110, 90, {0, 0}},    {77, 93, 93, 77, {0, 0}},     {70, 45, 120, 100, {13, 7}},
        {77, 93, 60, 50, {-20, -9}},  {64, 96, 96, 64, {0, 0}},     {33, 65, 100, 100, {32, 31}},
        {70, 45, 40, 40, {50, 60}},
    };
    for (const Case& c : cases)
        for (bool right : {true, false}) {
            auto src = richLayer(c.sw, c.sh, 7);
            // The destination: a committed corner, a uniform block, the rest fresh.
            auto make = [&] {
                auto d = std::make_unique<CBlockVMTC>(c.dw, c.dh);
                for (int y = 0; y < std::min(c.dh, 40); ++y)
                    for (int x = 0; x < std::min(c.dw, 20); ++x) d->setPixel(x, y, hashPixel(x, y, 3));
                d->fillImage(box(32, 32, 32, 32), 0xFF102030);
                return d;
            };
            auto fast = make(), plain = make();
            ASSERT_TRUE(src->rot90(c.ofs, fast.get(), right));
            const int w = c.sw, h = c.sh;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int tx = c.ofs.x + y, ty = c.ofs.y + x;
                    if (tx < 0 || ty < 0 || tx >= c.dw || ty >= c.dh) continue;
                    plain->setPixel(tx, ty, right ? src->getColor(x, h - 1 - y) : src->getColor(w - 1 - x, y));
                }
            for (int y = 0; y < c.dh; ++y)
                for (int x = 0; x < c.dw; ++x)
                    ASSERT_EQ(fast->getColor(x, y), plain->getColor(x, y))
                        << c.sw << "x" << c.sh << " at " << c.ofs.x << "," << c.ofs.y << (right ? " right " : " left ")
                        << x << "," << y;
        }

    // A large empty layer (a fuzzed event stream's) turns without committing
    // a block, one dot kept in place.
    CBlockVMTC big(10240, 7680), turned(7680, 10240);
    big.fillImage(box(0, 0, 10240, 7680), 0x00FFFFFF);
    big.setPixel(10000, 100, 0xFF0000FF);
    ASSERT_TRUE(big.rot90(TPoint{0, 0}, &turned, true));
    EXPECT_EQ(committed(turned), 1);
    EXPECT_EQ(turned.getColor(7679 - 100, 10000), 0xFF0000FFu);
    EXPECT_EQ(turned.getColor(7679, 10239), kFresh);
}

TEST(BlockCompose, PreviewsAndDownscales)
{
    CBlockVMTC img(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) img.setPixel(x, y, uint32_t(x) | uint32_t(y) << 8 | 0xFF000000u);

    // 100 into 50: nX = 2, so 3 x 3 samples from (2x, 2y).
    TMTC thumb(50, 50);
    img.FilterSmallenPart(&thumb, 0, 0, 50, 50, 0, 0, 100, 100);
    EXPECT_EQ(thumb.getColor(0, 0), 0xFF000101u);
    EXPECT_EQ(thumb.getColor(10, 20), 0xFF002915u);  // (20 + 21 + 22) / 3 = 21, (40 + 41 + 42) / 3 = 41
    EXPECT_EQ(thumb.getColor(49, 49), 0xFF006262u);  // clamped reads at the edge: (98 + 99 + 99) / 3

    TMTC preview(25, 25);
    img.makePreview(&preview, 0, 0, 25, 25, 0, 0, 100, 100);
    EXPECT_EQ(preview.getColor(3, 5), 0xFF00140Cu);

    // Same size: all 16 samples hit the same pixel.
    CBlockVMTC same(100, 100);
    ASSERT_TRUE(img.FilterSmallenHQ(&same));
    EXPECT_EQ(pixelsOf(same), pixelsOf(img));
    CBlockVMTC half(50, 50);
    ASSERT_TRUE(img.FilterSmallenHQ(&half));
    // Samples at 2x + 0, 0, 1, 1 (the sub-step is half a pixel): (4 + 4 + 5 + 5) / 4 = 4.5 -> 4.
    EXPECT_EQ(half.getColor(2, 3), 0xFF000604u);
}

// The preview reads rows block by block and adds them in 16-bit lanes, on
// threads for large images: every pixel equals the plain mean of PixelGet
// reads over the same samples.
TEST(BlockCompose, PreviewRowLoopEqualsThePixelByPixelMean)
{
    auto reference = [](const CBlockVMTC& img, TMTC& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                        int32_t sx, int32_t sy, int32_t simgW, int32_t simgH) {
        sBox b{{{dx, dy, dw, dh}}};
        if (!dst.clipping(b)) return;
        const int64_t stepX = (int64_t(simgW) << 10) / dst.m_dwWidth, stepY = (int64_t(simgH) << 10) / dst.m_dwHeight;
        const int32_t nX = simgW / dst.m_dwWidth, nY = simgH / dst.m_dwHeight;
        const uint64_t count = uint64_t(nX + 1) * uint64_t(nY + 1);
        for (int32_t y = b.y; y < b.y + b.h; ++y)
            for (int32_t x = b.x; x < b.x + b.w; ++x) {
                const int32_t ox = int32_t((stepX * x) >> 10) + sx, oy = int32_t((stepY * y) >> 10) + sy;
                uint64_t sum[4] = {};
                for (int32_t j = 0; j <= nY; ++j)
                    for (int32_t i = 0; i <= nX; ++i) {
                        const uint32_t c = img.PixelGet(ox + i, oy + j);
                        for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 255;
                    }
                uint32_t v = 0;
                for (int k = 0; k < 4; ++k) v |= uint32_t(sum[k] / count) << (8 * k);
                dst.seekBGRA(x, y)->all = v;
            }
    };
    // Painted blocks, uniform blocks of several values, bright pixels that
    // fill the 16-bit lanes; with gaps, rows of blocks left missing.
    // gaps 1: every third row of blocks painted; 2: none. The missing rows
    // hold blank (a whole-image fill before the painting).
    auto layer = [](int32_t w, int32_t h, int gaps, uint32_t blank) {
        auto img = std::make_unique<CBlockVMTC>(w, h);
        if (gaps) {
            img->fillImageAll(blank);
            img->setAlphaAll(blank >> 24);
        }
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (gaps == 2 || (gaps && (y / 32) % 3 != 1)) continue;
                const int32_t block = (x / 32) + (y / 32) * 7;
                if (block % 5 == 1) continue;  // left fresh
                const uint32_t v = block % 5 == 2 ? 0x80FF40C0u
                                   : block % 5 == 3 ? 0xFFFFFFFFu
                                                    : (uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u)) * 2246822519u;
                img->setPixel(x, y, v);
            }
        img->shrinkMemory();
        return img;
    };
    const struct {
        const char* what;
        int32_t w, h, pw, ph;                  // image, preview
        int32_t dx, dy, dw, dh, sx, sy, sw, sh;  // the call
        int gaps = 0;
        uint32_t blank = 0;
    } cases[] = {
        {"whole image", 100, 100, 50, 50, 0, 0, 50, 50, 0, 0, 100, 100},
        {"offset view, negative top", 300, 200, 40, 24, 0, 0, 40, 24, 20, -10, 250, 150},
        {"view wider than the image", 90, 70, 40, 30, 0, 0, 40, 30, 0, 0, 200, 150},
        {"part of the preview", 300, 200, 40, 24, 5, 3, 10, 7, 0, 0, 300, 200},
        {"part clipped at the edge", 300, 200, 40, 24, 35, 20, 10, 10, 0, 0, 300, 200},
        {"preview larger than the image", 20, 10, 64, 48, 0, 0, 64, 48, 0, 0, 20, 10},
        {"more than 257 rows per sample", 40, 3000, 4, 10, 0, 0, 4, 10, 0, 0, 40, 3000},
        {"large enough for threads", 2400, 1200, 48, 24, 0, 0, 48, 24, 0, 0, 2400, 1200},
        {"mixed blocks, 258 rows per sample, past every edge", 70, 1900, 6, 12, 0, 0, 6, 12, -20, -40, 120, 3100},
        // Missing rows are counted, not added: the same means.
        {"missing rows among painted ones", 230, 700, 20, 30, 0, 0, 20, 30, 0, 0, 230, 700, 1, 0x00FFFFFFu},
        {"missing rows of another value, past the edges", 230, 700, 7, 9, 0, 0, 7, 9, -30, -50, 300, 1000, 1,
         0x4D203040u},
        {"missing rows only", 100, 3000, 5, 10, 0, 0, 5, 10, 0, 0, 100, 3000, 2, 0xC8FF0010u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto img = layer(c.w, c.h, c.gaps, c.blank);
        if (c.gaps) ASSERT_LT(img->getRowCount(), img->repSize.y);
        if (c.h > 2000 && !c.gaps) {
            // White at full alpha: more than 257 rows of 255 in one column.
            img->fillImageAll(0xFFFFFFu);
            img->setAlphaAll(255);
        }
        TMTC got(c.pw, c.ph), want(c.pw, c.ph);
        got.fillAll(0x12345678u);
        want.fillAll(0x12345678u);
        img->FilterSmallenPart(&got, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh);
        reference(*img, want, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh);
        for (int32_t y = 0; y < c.ph; ++y)
            for (int32_t x = 0; x < c.pw; ++x) ASSERT_EQ(got.getColor(x, y), want.getColor(x, y)) << x << "," << y;
    }
}
