#include "brush/stroke_mngr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "raster/block_vmtc.h"
#include "raster/channel.h"
#include "raster/mtc.h"

namespace {

SStrokeData sd(float x, float y, float p = 1.0f) { return SStrokeData{x, y, p}; }

// A dab renderer that records what it is asked to do.
struct FakeRender : IDabRender4 {
    struct Dab {
        float x, y, p, r;
        bool toAlpha;
        uint32_t col;
        bool dirX;
        bool penIfTrans;
    };

    TStroke* stroke = nullptr;
    IStrokeMngrPaper* paper = nullptr;
    float radius = 5;
    float minRate = 0;
    evBrush::SPenRenderAttr attr{};
    bool render1 = false;
    evBrush::SPenColor color{};
    bool dirX = false;

    std::vector<Dab> dabs;
    std::vector<SStrokeData> starts;
    TMTC* startDst = nullptr;
    int ends = 0;
    int colourSyncs = 0;
    std::vector<CPenShapeObj*> attached;
    std::vector<std::pair<float, CBlockVMTC*>> blurs;

    FakeRender() { color.fgCol.all = 0xFF112233; }

    TStroke* setStroke(TStroke* s) override { return std::exchange(stroke, s); }
    IStrokeMngrPaper* setPaper(IStrokeMngrPaper* p) override { return std::exchange(paper, p); }
    void getPenColor(evBrush::SPenColor& p) const override { p = color; }
    void getRenderAttr(evBrush::SPenRenderAttr& p) const override { p = attr; }
    bool isEnbRender1() const override { return render1; }
    bool updatePenColor() override
    {
        ++colourSyncs;
        return stroke != nullptr;
    }
    void setPenShapeObj(CPenShapeObj* obj, bool, bool, bool) override { attached.push_back(obj); }
    void setShapeDirX(bool d) override { dirX = d; }
    float getPenRadius() const override { return radius; }
    float getPenMinRadius(float r) const override { return r * minRate; }
    float calcPenSpacing(float r, float spc) const override { return r * spc; }
    void calcEffectivePenSize(float r, sSize& sz) const override
    {
        sz.x = sz.y = int32_t(std::ceil(r));
    }
    void startRender(TMTC* dst, float x, float y, float p) override
    {
        startDst = dst;
        starts.push_back(sd(x, y, p));
    }
    bool render(TMTC*, const SStrokeData& l, float r, sBGRA col) override { return record(l, r, false, col.all); }
    bool renderPen1(TChannel*, const SStrokeData& l, float r, uint32_t col) override { return record(l, r, true, col); }
    void setBlurParam(float r, CBlockVMTC* img) override { blurs.emplace_back(r, img); }
    void endRender() override { ++ends; }

    bool record(const SStrokeData& l, float r, bool toAlpha, uint32_t col)
    {
        dabs.push_back(Dab{l.x, l.y, l.p, r, toAlpha, col, dirX, stroke && stroke->m_penIfTrans});
        return l.p > 0;
    }
};

// A paper whose layers all sit at the same offset in their images.
struct FakePaper : IStrokeMngrPaper {
    TPoint ofs{0, 0};
    int32_t active = 1;
    int32_t maxLayer = 2;
    bool playing = false;
    uint8_t version = 40;
    CPenShapeObj* nib = nullptr;
    std::unique_ptr<CBlockVMTC> images[3];

    FakePaper()
    {
        for (auto& im : images) im = std::make_unique<CBlockVMTC>(8, 8);
    }
    int32_t getStrokeLayerMode(int32_t) const override { return 3; }
    bool isDrawProcNew() const override { return true; }
    int32_t ActiveLayer() const override { return active; }
    int32_t MaxLayer() const override { return maxLayer; }
    void convVramPosToLayerPos(int32_t, float& x, float& y) const override
    {
        x += float(ofs.x);
        y += float(ofs.y);
    }
    void convLayerPosToVramPos(int32_t, TPoint& p) const override
    {
        p.x -= ofs.x;
        p.y -= ofs.y;
    }
    bool isEventPlaying() const override { return playing; }
    uint8_t eventFileVersion() const override { return version; }
    CPenShapeObj* GetActivePenShapeObj() const override { return nib; }
    CBlockVMTC* getLayerImage(int32_t idx) const override
    {
        return idx >= 0 && idx <= 2 ? images[idx].get() : nullptr;
    }
};

struct FakeFlow : IFlowTarget {
    TMTC image;
    TChannel alpha;
    TPoint vp{0, 0};
    TMTC& flowImage() override { return image; }
    TChannel& flowAlpha() override { return alpha; }
    TPoint flowViewPos() const override { return vp; }
};

// A manager wired to fakes, raw correction (segments run between the samples
// as given), targeting layer 0.
struct Rig {
    TStroke stroke;
    FakeRender render;
    FakePaper paper;
    FakeFlow flow;
    CStrokeMngr mngr{&stroke, &render};

    explicit Rig(eCorrectType corr = corRaw)
    {
        flow.alpha.Resize(16, 16);
        mngr.setCorrection(corr);
        mngr.reset(0, &flow, &paper, &stroke);
    }
    SStrokeParam param() const
    {
        SStrokeParam p;
        mngr.getParam(p);
        return p;
    }
    void setParam(void (*edit)(SStrokeParam&))
    {
        SStrokeParam p = param();
        edit(p);
        mngr.setParam(&p);
    }
    // start at the first sample, then add and stroke each of the others;
    // answers the dabs each stroker call placed.
    std::vector<int32_t> draw(const std::vector<SStrokeData>& s)
    {
        std::vector<int32_t> placed;
        EXPECT_TRUE(mngr.start(&s[0]));
        for (size_t i = 1; i < s.size(); ++i) {
            mngr.add(&s[i]);
            placed.push_back(mngr.stroker());
        }
        return placed;
    }
    std::vector<float> dabX() const
    {
        std::vector<float> xs;
        for (const auto& d : render.dabs) xs.push_back(d.x);
        return xs;
    }
};

std::vector<float> steps(float first, float step, int n)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(first + step * float(i));
    return v;
}

}  // namespace

TEST(Correct, AveragedSegmentsFollowTheRunningMean)
{
    CCorrect c;
    EXPECT_EQ(c.getType(), corAvr);
    const SStrokeData s0 = sd(10, 20, 0.8f), s1 = sd(20, 40, 0.6f), s2 = sd(30, 40, 1.0f);
    EXPECT_FALSE(c.add(&s0));  // not started
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.add(&s0));
    SStrokeData p0{}, p1{}, last{};
    // The start fills the window at pressure 0: a first segment of no extent.
    ASSERT_TRUE(c.getP0(p0) && c.getP1(p1));
    EXPECT_EQ(p0.x, 10.0f);
    EXPECT_EQ(p1.x, 10.0f);
    EXPECT_EQ(p1.p, 0.0f);

    // The first drawn segment runs from the start to the mean of the start and the second sample.
    ASSERT_TRUE(c.add(&s1));
    ASSERT_TRUE(c.getP0(p0) && c.getP1(p1) && c.getLast(last));
    EXPECT_EQ((std::vector<float>{p0.x, p0.y, p0.p}), (std::vector<float>{10, 20, 0}));
    EXPECT_EQ((std::vector<float>{p1.x, p1.y, p1.p}), (std::vector<float>{15, 30, 0.3f}));
    EXPECT_EQ(last.x, 20.0f);

    // Then from that mean to the mean of the new sample and it.
    ASSERT_TRUE(c.add(&s2));
    ASSERT_TRUE(c.getP0(p0) && c.getP1(p1));
    EXPECT_EQ((std::vector<float>{p0.x, p0.y, p0.p}), (std::vector<float>{15, 30, 0.3f}));
    EXPECT_EQ((std::vector<float>{p1.x, p1.y, p1.p}), (std::vector<float>{22.5f, 35, 0.65f}));
    EXPECT_EQ(c.getCount(), 3);
}

TEST(Correct, RawSegmentsAndDisabledTypes)
{
    CCorrect c;
    EXPECT_TRUE(c.setType(corRaw));
    EXPECT_FALSE(c.setType(corRaw));
    ASSERT_TRUE(c.start());
    const SStrokeData a = sd(1, 2, 0.5f), b = sd(3, 4, 0.7f);
    c.add(&a);
    c.add(&b);
    SStrokeData p0{}, p1{};
    ASSERT_TRUE(c.getP0(p0) && c.getP1(p1));
    EXPECT_EQ((std::vector<float>{p0.x, p0.y, p0.p, p1.x, p1.y, p1.p}), (std::vector<float>{1, 2, 0, 3, 4, 0.7f}));

    // A new start begins a new stroke.
    ASSERT_TRUE(c.start());
    c.add(&b);
    ASSERT_TRUE(c.getP0(p0));
    EXPECT_EQ(p0.x, 3.0f);

    c.setType(corMaxNum);
    EXPECT_FALSE(c.isEnable());
    EXPECT_FALSE(c.add(&a));
    EXPECT_FALSE(c.getP1(p1));
}

// The dab rhythm: a dab every `every` unit steps, counted over the whole
// stroke, so it carries on across segments.
TEST(StrokeMngr, DabsFallEverySoManyStepsAcrossSegments)
{
    struct Case {
        float radius;
        int32_t spacing, everyFreqR;
        std::vector<int32_t> placed;
        std::vector<float> xs;
    };
    std::vector<float> all = steps(0.25f, 1, 20);
    const Case cases[] = {
        {5, 100, 0, {10, 10}, all},                            // ceil(0.5) = 1
        {16, 250, 0, {3, 2}, {0.25f, 4.25f, 8.25f, 12.25f, 16.25f}},  // ceil(4.0) = 4
        {16, 250, 20, {10, 10}, all},                          // radius below everyFreqR
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.render.radius = c.radius;
        static int32_t spc, freq;
        spc = c.spacing;
        freq = c.everyFreqR;
        rig.setParam([](SStrokeParam& p) {
            p.spacing = spc;
            p.everyFreqR = freq;
        });
        EXPECT_EQ(rig.draw({sd(0, 0), sd(10, 0), sd(20, 0)}), c.placed) << c.radius << " " << c.spacing;
        EXPECT_EQ(rig.dabX(), c.xs);
        for (const auto& d : rig.render.dabs) {
            EXPECT_EQ(d.y, 0.25f);
            EXPECT_EQ(d.r, c.radius);
            EXPECT_EQ(d.p, 1.0f);  // opacity without the pressure switch
            EXPECT_EQ(d.col, 0xFF112233u);
            EXPECT_FALSE(d.toAlpha);
        }
        EXPECT_EQ(rig.mngr.getPenCount(), 20);
        EXPECT_EQ(rig.mngr.getPenPutCount(), int32_t(c.xs.size()));
        EXPECT_EQ(rig.mngr.getLastPos().x, 20.25f);
    }
}

TEST(StrokeMngr, ShortRepeatedAndHostileSegments)
{
    {
        // Half a pixel: one step covering it whole.
        Rig rig;
        EXPECT_EQ(rig.draw({sd(0, 0), sd(0.5f, 0.25f)}), std::vector<int32_t>{1});
        ASSERT_EQ(rig.render.dabs.size(), 1u);
        EXPECT_EQ(rig.render.dabs[0].x, 0.25f);
        EXPECT_EQ(rig.mngr.getLastPos().x, 0.75f);
        EXPECT_EQ(rig.mngr.getLastPos().y, 0.5f);
    }
    {
        // One sample, and the same sample again: nothing to walk.
        Rig rig(corAvr);
        const SStrokeData s = sd(4, 4);
        ASSERT_TRUE(rig.mngr.start(&s));
        EXPECT_EQ(rig.mngr.stroker(), 0);
        EXPECT_EQ(rig.draw({s, s, s}), (std::vector<int32_t>{0, 0}));
        EXPECT_TRUE(rig.render.dabs.empty());
        EXPECT_EQ(rig.mngr.getPenCount(), 0);
    }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const SStrokeData bad : {sd(nan, 0), sd(2, nan), sd(1e30f, 5), sd(-inf, 0), sd(0, 3e6f)}) {
        Rig rig;
        EXPECT_EQ(rig.draw({sd(0, 0), bad}), std::vector<int32_t>{0});
        EXPECT_TRUE(rig.render.dabs.empty());
    }
    {
        // A short segment far outside any image.
        Rig rig;
        rig.paper.ofs = {5, 5};
        EXPECT_EQ(rig.draw({sd(-1e30f, 0), sd(-1e30f, 3)}), std::vector<int32_t>{0});
        EXPECT_TRUE(rig.render.dabs.empty());
    }
    {
        // A pressure that is not a number is taken as none; a negative gamma
        // cannot push it past 1.
        Rig rig;
        rig.setParam([](SStrokeParam& p) {
            p.enbPrsOpaque = 1;
            p.prsGamma = -200;
        });
        rig.draw({sd(0, 0), sd(2, 0, nan)});
        ASSERT_EQ(rig.render.dabs.size(), 2u);
        for (const auto& d : rig.render.dabs) {
            EXPECT_GE(d.p, 0.0f);
            EXPECT_LE(d.p, 1.0f);
        }
    }
}

TEST(StrokeMngr, SmallRadiiDivideTheStep)
{
    struct Case {
        float minRate;  // end radii 2 * minRate and 2
        int dabs;
        float step;
    };
    for (const Case& c : {Case{0.3f, 6, 1.0f / 3}, Case{0.4f, 4, 0.5f}}) {
        Rig rig;
        rig.render.radius = 2;
        rig.render.minRate = c.minRate;
        rig.setParam([](SStrokeParam& p) {
            p.enbPrsRadius = 1;
            p.highDensityR = 3;
        });
        rig.draw({sd(0, 0), sd(2, 0, 1)});
        ASSERT_EQ(rig.render.dabs.size(), size_t(c.dabs)) << c.minRate;
        const float rmin = 2 * c.minRate;
        for (int k = 0; k < c.dabs; ++k) {
            const float p = float(k) / float(c.dabs);
            EXPECT_NEAR(rig.render.dabs[k].x, 0.25f + c.step * float(k), 1e-5f);
            EXPECT_NEAR(rig.render.dabs[k].r, (2 - rmin) * p + rmin, 1e-5f);
        }
        // Progress grows by a whole unit step's 4 * length / extent per
        // divided step, times the pressure after it.
        float progress = 0;
        for (int k = 1; k <= c.dabs; ++k) progress += 4.0f * float(k) / float(c.dabs);
        EXPECT_NEAR(rig.stroke.m_penProgress, progress, 1e-4f);
    }
}

TEST(StrokeMngr, PressureCurveDrivesOpacity)
{
    Rig rig;
    rig.setParam([](SStrokeParam& p) {
        p.enbPrsOpaque = 1;
        p.prsGamma = 200;
        p.opaque = 500;
    });
    rig.stroke.setOpaque(0.5f);  // start copies the stroke's opacity into the record
    rig.draw({sd(0, 0), sd(4, 0, 0.5f), sd(8, 0, 1)});
    ASSERT_EQ(rig.render.dabs.size(), 8u);
    // Second segment: pressure 0.25 -> 1 in four steps.
    const float want[] = {0.25f, 0.4375f, 0.625f, 0.8125f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(rig.render.dabs[4 + k].p, 0.5f * want[k]);
        EXPECT_EQ(rig.render.dabs[4 + k].r, 5.0f);  // size switch off
    }
}

TEST(StrokeMngr, UpdateBoxesAreInPaperPixelsWidenedToEven)
{
    Rig rig;
    rig.paper.ofs = {100, 50};
    rig.render.radius = 3;
    const SStrokeData s = sd(10, 7), a = sd(12, 7), b = sd(14, 7);
    ASSERT_TRUE(rig.mngr.start(&s));
    rig.mngr.add(&a);
    EXPECT_EQ(rig.mngr.stroker(), 2);
    ASSERT_EQ(rig.render.dabs.size(), 2u);
    EXPECT_EQ(rig.render.dabs[0].x, 110.25f);  // layer coordinates
    EXPECT_EQ(rig.render.dabs[0].y, 57.25f);
    sBox box{};
    rig.mngr.getUpdateBox(box);  // dabs (5, 2, 15, 12) and (6, 2, 16, 12)
    EXPECT_EQ((std::vector<int32_t>{box.x, box.y, box.w, box.h}), (std::vector<int32_t>{4, 2, 12, 10}));

    rig.mngr.add(&b);
    EXPECT_EQ(rig.mngr.stroker(), 2);
    rig.mngr.getUpdateBox(box);  // only this call's dabs: (7, 2, 18, 12)
    EXPECT_EQ((std::vector<int32_t>{box.x, box.y, box.w, box.h}), (std::vector<int32_t>{6, 2, 12, 10}));
    rig.mngr.getUpdateAllBox(box);  // includes the box of 10 around the segment start (12, 7)
    EXPECT_EQ((std::vector<int32_t>{box.x, box.y, box.w, box.h}), (std::vector<int32_t>{2, -4, 20, 22}));
}

TEST(StrokeMngr, RenderModesAndTargets)
{
    {
        // Watercolour: the pressure-to-opacity switch follows the record for
        // the dab, except in replays of event files up to version 33.
        struct Case {
            bool playing;
            uint8_t version;
            bool seen;
        };
        for (const Case& c : {Case{false, 20, true}, Case{true, 34, true}, Case{true, 33, false}}) {
            Rig rig;
            rig.render.attr.renderMode = evBrush::PRMODE_WC;
            rig.paper.playing = c.playing;
            rig.paper.version = c.version;
            rig.setParam([](SStrokeParam& p) { p.enbPrsOpaque = 1; });
            rig.stroke.m_penIfTrans = false;
            rig.draw({sd(0, 0), sd(1, 0)});
            ASSERT_EQ(rig.render.dabs.size(), 1u);
            EXPECT_EQ(rig.render.dabs[0].penIfTrans, c.seen) << int(c.version);
            EXPECT_FALSE(rig.stroke.m_penIfTrans);
        }
    }
    {
        // Blur reads the target layer's image; a tall segment turns the nib.
        Rig rig;
        rig.render.attr.renderMode = evBrush::PRMODE_Blur;
        rig.mngr.reset(2);
        rig.draw({sd(0, 0), sd(0, 1)});
        ASSERT_EQ(rig.render.blurs.size(), 1u);
        EXPECT_EQ(rig.render.blurs[0].second, rig.paper.images[2].get());
        EXPECT_EQ(rig.render.blurs[0].first, 5.0f);
        EXPECT_TRUE(rig.render.dabs[0].dirX);
        EXPECT_FALSE(rig.mngr.getDirW());
        EXPECT_EQ(rig.mngr.getDirWold(), 0);
    }
    {
        // Into the work alpha with 255; clearing it follows the renderer.
        Rig rig;
        rig.render.render1 = true;
        rig.draw({sd(0, 0), sd(1, 0)});
        ASSERT_EQ(rig.render.dabs.size(), 1u);
        EXPECT_TRUE(rig.render.dabs[0].toAlpha);
        EXPECT_EQ(rig.render.dabs[0].col, 255u);

        rig.flow.alpha.PixelFill(9);
        sBox part{};
        part.x = 2;
        part.y = 3;
        part.w = 4;
        part.h = 2;
        rig.mngr.clearFlowAlpha(&part, false);
        EXPECT_EQ(rig.flow.alpha.getColor(2, 3), 0);
        EXPECT_EQ(rig.flow.alpha.getColor(5, 4), 0);
        EXPECT_EQ(rig.flow.alpha.getColor(6, 4), 9);
        rig.render.render1 = false;
        rig.mngr.clearFlowAlpha(nullptr, false);
        EXPECT_EQ(rig.flow.alpha.getColor(0, 0), 9);
        rig.mngr.clearFlowAlpha(nullptr, true);
        EXPECT_EQ(rig.flow.alpha.getColor(0, 0), 0);
    }
}

TEST(StrokeMngr, WiringAndLifeCycle)
{
    Rig rig;
    EXPECT_EQ(rig.render.stroke, &rig.stroke);
    EXPECT_EQ(rig.render.paper, &rig.paper);
    EXPECT_EQ(rig.mngr.getLayerIdx(), 0);
    rig.mngr.reset(-1);
    EXPECT_EQ(rig.mngr.getLayerIdx(), 1);  // the active layer
    rig.mngr.reset(3);
    EXPECT_EQ(rig.mngr.getLayerIdx(), 1);  // no such layer: kept
    rig.mngr.reset(2);
    EXPECT_EQ(rig.mngr.getLayerIdx(), 2);

    // The record is taken bounded and read back whole, also through the recorder's interface.
    SStrokeParam p;
    initStrokeParam(p);
    p.spacing = 0;
    p.highDensityR = 7;
    rig.mngr.setParam(&p);
    SStrokeParam back{};
    static_cast<const IStrokeMngr&>(rig.mngr).getParam(back);
    EXPECT_EQ(+back.spacing, kMinStrokeSpacing);
    EXPECT_EQ(+back.highDensityR, 7);

    // start: progress 0, the stroke's opacity, the renderer's colours, and
    // the renderer's start at the sample moved into the layer's image.
    rig.stroke.m_penProgress = 12;
    rig.stroke.setOpaque(0.7f);
    rig.flow.vp = {30, 40};
    rig.paper.playing = true;
    CPenShapeObj* nib = reinterpret_cast<CPenShapeObj*>(&rig.paper);  // only compared
    rig.paper.nib = nib;
    const SStrokeData s = sd(1.5f, 2, 0.25f);
    ASSERT_TRUE(rig.mngr.start(&s));
    EXPECT_EQ(rig.stroke.m_penProgress, 0.0f);
    EXPECT_EQ(+rig.param().opaque, 699);
    EXPECT_EQ(rig.render.colourSyncs, 1);
    EXPECT_EQ(rig.render.attached, std::vector<CPenShapeObj*>{nib});
    EXPECT_EQ(rig.render.startDst, &rig.flow.image);
    ASSERT_EQ(rig.render.starts.size(), 1u);
    EXPECT_EQ(rig.render.starts[0].x, 31.5f);
    EXPECT_EQ(rig.render.starts[0].y, 42.0f);
    EXPECT_EQ(rig.render.starts[0].p, 0.25f);
    SStrokeData last{};
    ASSERT_TRUE(rig.mngr.getLast(last));
    EXPECT_EQ(last.x, 1.5f);

    const SStrokeData t = sd(5, 2);
    rig.mngr.add(&t);
    EXPECT_GT(rig.mngr.stroker(), 0);
    rig.mngr.reset(2);
    EXPECT_EQ(rig.mngr.getPenCount(), 0);
    EXPECT_EQ(rig.mngr.getPenPutCount(), 0);
    EXPECT_EQ(rig.mngr.getDirWold(), -1);
    rig.mngr.endStroke();
    EXPECT_EQ(rig.render.ends, 1);

    // Without a renderer or a target nothing is drawn.
    CStrokeMngr bare(nullptr, nullptr);
    EXPECT_TRUE(bare.start(&s));
    bare.add(&t);
    EXPECT_EQ(bare.stroker(), 0);
    bare.syncStroke();
    bare.clearFlowAlpha(nullptr, true);
    bare.endStroke();
}
