#include "brush/stroke_mngr5.h"
#include "brush/stroke_rects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "document/paint_procs.h"
#include "raster/channel.h"
#include "raster/mtc.h"

namespace {

SStrokeData sd(float x, float y, float p = 1.0f) { return SStrokeData{x, y, p}; }

// A dab renderer that records what it is asked to do.
struct FakeRender : IDabRender5 {
    struct Dab {
        float x, y, p, r;
        bool toAlpha;
        uint32_t col;
        bool penIfTrans;
    };

    TStroke* stroke = nullptr;
    IPenRender5Paper* paper = nullptr;
    float radius = 10;
    float minRadius = 2;
    float spaceScale = 1;  // 0: a nib whose spacing comes out 0
    float imageRadius = 0;  // above 0: an image nib of that radius at zoom 100 %, the radius being the zoom
    uint8_t mode = PRMODE_Std;
    bool render1 = false;
    uint32_t fg = 0xFF112233;

    std::vector<Dab> dabs;
    std::vector<SStrokeData> starts;
    int ends = 0;
    int colourSyncs = 0;
    std::vector<CPenShapeObj*> attached;
    float lastR = 0;

    TStroke* setStroke(TStroke* s) override { return std::exchange(stroke, s); }
    IPenRender5Paper* setPaper(IPenRender5Paper* p) override { return std::exchange(paper, p); }
    uint8_t getRenderMode() const override { return mode; }
    bool isEnbRender1() const override { return render1; }
    bool updatePenColor() override
    {
        ++colourSyncs;
        return stroke != nullptr;
    }
    uint32_t getFgColor() const override { return fg; }
    void setPenShapeObj(CPenShapeObj* obj, bool, bool, bool) override { attached.push_back(obj); }
    float getRadius() const override { return radius; }
    float getMinRadius() const override { return minRadius; }
    float calcPenSpace(float r, float space) const override
    {
        return imageRadius > 0 ? imageRadius * 100.0f * space / 100.0f : r * space * spaceScale;
    }
    void getRenderingSize(sSize* sz) const override { sz->x = sz->y = int32_t(std::ceil(lastR)); }
    void startRender(TMTC&, float x, float y, float p) override { starts.push_back(sd(x, y, p)); }
    void render1chPen(TChannel&, const SStrokeData* l, float r, uint32_t col) override { record(*l, r, true, col); }
    void render4chPen(TMTC&, const SStrokeData* l, float r, uint32_t col) override { record(*l, r, false, col); }
    void endRender() override { ++ends; }

    void record(const SStrokeData& l, float r, bool toAlpha, uint32_t col)
    {
        lastR = r;
        dabs.push_back(Dab{l.x, l.y, l.p, r, toAlpha, col, stroke && stroke->m_penIfTrans});
    }
};

// A paper whose layers all sit at the same offset in their images.
struct FakePaper : IStrokeMngr5Paper {
    TPoint ofs{0, 0};
    int32_t active = 1;
    int32_t maxLayer = 2;
    bool playing = false;
    CPenShapeObj* nib = nullptr;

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
    uint8_t eventFileVersion() const override { return 40; }
    CPenShapeObj* GetActivePenShapeObj() const override { return nib; }
    CBlockVMTC* getLayerImage(int32_t) const override { return nullptr; }
    bool isPaintLevel5() const override { return true; }
    int32_t getStrokeLM(const TStroke&) const override { return 3; }
    const Paper::IPaintMask* activeMask() const override { return nullptr; }
    TPoint maskOffset() const override { return {0, 0}; }
};

struct FakeFlow : IFlowTarget {
    TMTC image;
    TChannel alpha;
    TPoint vp{0, 0};
    TMTC& flowImage() override { return image; }
    TChannel& flowAlpha() override { return alpha; }
    TPoint flowViewPos() const override { return vp; }
};

// A manager wired to fakes, targeting layer 0: radius 10, spacing 100 %, no
// smoothing, straight pieces.
struct Rig {
    TStroke stroke;
    FakeRender render;
    FakePaper paper;
    FakeFlow flow;
    CStrokeMngr5 mngr{&stroke, &render};

    Rig(eInterpolateType t = iptLinear, int32_t smooth = 0, int32_t spacing = 1000)
    {
        flow.alpha.Resize(16, 16);
        stroke.setOpaque(1.0f);
        SStrokeParam p = param();
        p.interpolateType = t;
        p.smooth = smooth;
        p.spacing = spacing;
        mngr.setParam(&p);
        mngr.reset(0, &flow, &paper, &stroke);
    }
    SStrokeParam param() const
    {
        SStrokeParam p;
        mngr.getParam(p);
        return p;
    }
    template <class F>
    void edit(F f)
    {
        SStrokeParam p = param();
        f(p);
        mngr.setParam(&p);
    }
    // As the paper does: start at the first sample, then add and stroke each
    // sample as many times as the manager asks.
    void draw(const std::vector<SStrokeData>& s)
    {
        ASSERT_TRUE(mngr.start(&s[0]));
        for (size_t i = 1; i < s.size(); ++i) {
            for (int32_t k = mngr.getAddRepeat(s[i]); k > 0; --k) {
                mngr.add(&s[i]);
                mngr.stroker();
            }
        }
    }
    std::vector<float> gaps() const
    {
        std::vector<float> g;
        for (size_t i = 1; i < render.dabs.size(); ++i)
            g.push_back(std::hypot(render.dabs[i].x - render.dabs[i - 1].x, render.dabs[i].y - render.dabs[i - 1].y));
        return g;
    }
};

std::vector<SStrokeData> line(const std::vector<float>& xs, float y = 5.0f)
{
    std::vector<SStrokeData> v;
    for (float x : xs) v.push_back(sd(x, y));
    return v;
}

}  // namespace

TEST(StrokeMngr5, DefaultsAndBoundedSettings)
{
    TStroke stroke;
    FakeRender render;
    CStrokeMngr5 m(&stroke, &render);
    SStrokeParam p;
    m.getParam(p);
    EXPECT_EQ(+p.opaque, 1000);
    EXPECT_EQ(+p.spacing, 100);
    EXPECT_EQ(m.getLayerIdx(), -1);
    EXPECT_EQ(m.getInterpolateType(), iptBSpline);

    EXPECT_FALSE(m.setSmoothLevel(-1));
    EXPECT_EQ(m.getSmoothLevel(), 1);
    EXPECT_FALSE(m.setSmoothLevel(1));  // unchanged
    EXPECT_TRUE(m.setSmoothLevel(1 << 30));
    EXPECT_EQ(m.getSmoothLevel(), kMaxSmoothLevel);
    EXPECT_TRUE(m.setInterpolateType(iptLinear));
    EXPECT_FALSE(m.setInterpolateType(iptLinear));
    EXPECT_FALSE(m.setInterpolateType(iptMaxNum));
    EXPECT_EQ(m.getInterpolateType(), iptLinear);

    // A record from a stream is held to what a stroke can run with.
    p.spacing = 0;
    p.smooth = -5;
    p.interpolateType = 9;
    m.setParam(&p);
    m.getParam(p);
    EXPECT_EQ(+p.spacing, kMinStrokeSpacing);
    EXPECT_EQ(+p.smooth, 0);
    EXPECT_EQ(+p.interpolateType, iptBSpline);

    // The recorder reads the record through its interface.
    IStrokeMngr5& seen = m;
    evBrush::SStrokeParam q{};
    seen.getParam(q);
    EXPECT_EQ(+q.spacing, kMinStrokeSpacing);
}

TEST(StrokeMngr5, WiringStartAndEnd)
{
    Rig rig;
    rig.paper.ofs = {100, 50};
    rig.flow.vp = {7, 3};
    rig.stroke.setOpaque(0.5f);
    EXPECT_EQ(rig.render.stroke, &rig.stroke);
    EXPECT_EQ(rig.render.paper, static_cast<IPenRender5Paper*>(&rig.paper));

    rig.stroke.setPenProgress(42);
    const SStrokeData s0 = sd(10, 20, 0.25f);
    ASSERT_TRUE(rig.mngr.start(&s0));
    EXPECT_EQ(+rig.param().opaque, 500);
    EXPECT_EQ(rig.render.colourSyncs, 1);
    EXPECT_EQ(rig.stroke.m_penProgress, 0.0f);
    ASSERT_EQ(rig.render.starts.size(), 1u);
    EXPECT_EQ(rig.render.starts[0].x, 17.0f);  // moved by the work image's view position
    EXPECT_EQ(rig.render.starts[0].y, 23.0f);
    EXPECT_EQ(rig.render.starts[0].p, 0.25f);
    EXPECT_TRUE(rig.render.attached.empty());

    // A replay attaches the player's nib as it stands.
    rig.paper.playing = true;
    ASSERT_TRUE(rig.mngr.start(&s0));
    ASSERT_EQ(rig.render.attached.size(), 1u);
    EXPECT_EQ(rig.render.attached[0], rig.paper.nib);

    rig.mngr.endStroke();
    EXPECT_EQ(rig.render.ends, 1);
    EXPECT_FALSE(rig.mngr.start(nullptr));
}

TEST(StrokeMngr5, ResetTargetsTheActiveLayerOrAValidIndex)
{
    Rig rig;
    EXPECT_EQ(rig.mngr.getLayerIdx(), 0);
    EXPECT_TRUE(rig.mngr.reset(-1));
    EXPECT_EQ(rig.mngr.getLayerIdx(), 1);
    EXPECT_TRUE(rig.mngr.reset(2));
    EXPECT_EQ(rig.mngr.getLayerIdx(), 2);
    EXPECT_TRUE(rig.mngr.reset(3));  // above the highest layer: kept
    EXPECT_EQ(rig.mngr.getLayerIdx(), 2);

    // A new stroke starts with no distance carried and no dabs counted.
    rig.draw(line({0, 14}));
    EXPECT_NE(rig.mngr.getResidueDist(), 0.0f);
    rig.mngr.reset(0);
    EXPECT_EQ(rig.mngr.getResidueDist(), 0.0f);
    EXPECT_EQ(rig.mngr.getPenPutCount(), 0);
    rig.draw(line({3, 14}));
    EXPECT_EQ(rig.render.dabs[2].x, 3.0f);
}

// Pieces of any length, the stroke's dabs fall every spacing of path length:
// nothing missing and nothing doubled where pieces meet.
TEST(StrokeMngr5, SpacingRunsAcrossPieces)
{
    struct Case {
        const char* name;
        std::vector<float> xs;
        std::vector<float> want;
    } cases[] = {
        {"one long piece", {0, 45}, {0, 10, 20, 30, 40}},
        {"pieces shorter than the spacing", {0, 3, 6, 9.5f, 13, 17, 21, 26}, {0, 10, 20}},
        {"piece ends on a dab", {0, 10, 20, 25}, {0, 10, 20}},
        {"mixed", {0, 0.5f, 17, 18, 40.5f, 52}, {0, 10, 20, 30, 40, 50}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.draw(line(c.xs));
        ASSERT_EQ(rig.render.dabs.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_NEAR(rig.render.dabs[i].x, c.want[i], 1e-4) << c.name << " dab " << i;
            EXPECT_EQ(rig.render.dabs[i].y, 5.0f) << c.name;
            EXPECT_EQ(rig.render.dabs[i].r, 10.0f) << c.name;
        }
        EXPECT_EQ(rig.mngr.getPenPutCount(), int32_t(c.want.size()));
        // The distance left past the last dab is carried, not dropped.
        EXPECT_NEAR(rig.mngr.getResidueDist(), c.want.back() + 10 - c.xs.back(), 1e-4) << c.name;
    }
}

// Smoothed, curved input: the spacing holds along the refined spline as well.
TEST(StrokeMngr5, SpacingHoldsAlongSmoothedCurves)
{
    for (eInterpolateType t : {iptLinear, iptBSpline}) {
        for (int32_t smooth : {0, 2}) {
            Rig rig(t, smooth, 300);  // 3 pixels
            std::vector<SStrokeData> s;
            for (int i = 0; i < 40; ++i) {
                const float a = float(i) * 0.15f;
                s.push_back(sd(100 + 60 * std::cos(a), 100 + 60 * std::sin(a)));
            }
            rig.draw(s);
            const auto g = rig.gaps();
            ASSERT_GT(g.size(), 50u) << t << "/" << smooth;
            for (size_t i = 0; i < g.size(); ++i) {
                // Chords of a path walked every 3 pixels: no gap, no double.
                EXPECT_LE(g[i], 3.0f + 1e-3f) << t << "/" << smooth << " gap " << i;
                EXPECT_GT(g[i], 2.5f) << t << "/" << smooth << " gap " << i;
            }
        }
    }
}

TEST(StrokeMngr5, BSplineWaitsForFourSamples)
{
    Rig rig(iptBSpline);
    const std::vector<SStrokeData> s = line({0, 10, 20, 30, 40});
    ASSERT_TRUE(rig.mngr.start(&s[0]));
    for (int i = 1; i <= 2; ++i) {
        rig.mngr.add(&s[i]);
        rig.mngr.stroker();
        EXPECT_TRUE(rig.render.dabs.empty()) << i;
    }
    rig.mngr.add(&s[3]);
    rig.mngr.stroker();
    // The start sample and three more: the first piece, from (0 + 40 + 20) / 6.
    ASSERT_FALSE(rig.render.dabs.empty());
    EXPECT_NEAR(rig.render.dabs[0].x, 10.0f, 1e-4);
}

TEST(StrokeMngr5, DegeneratePieces)
{
    // A tap: start, the start sample added again, the pen lifted.
    {
        Rig rig;
        rig.draw({sd(4, 6, 0.5f), sd(4, 6, 0.5f), sd(4, 6, 0.0f)});
        ASSERT_EQ(rig.render.dabs.size(), 2u);  // one per degenerate piece
        for (const auto& d : rig.render.dabs) {
            EXPECT_EQ(d.x, 4.0f);
            EXPECT_EQ(d.y, 6.0f);
        }
        EXPECT_EQ(rig.mngr.getResidueDist(), 0.0f);
        EXPECT_FLOAT_EQ(rig.stroke.m_penProgress, 20.0f);  // each grows the progress by the spacing
    }
    // A single sample and nothing added: nothing to draw.
    {
        Rig rig;
        rig.draw({sd(4, 6)});
        EXPECT_TRUE(rig.render.dabs.empty());
    }
    // The pen held still mid-stroke: a dab per repeat, the spacing carried on unchanged.
    {
        Rig rig;
        rig.draw(line({0, 14, 14, 14, 35}));
        std::vector<float> xs;
        for (const auto& d : rig.render.dabs) xs.push_back(d.x);
        EXPECT_EQ(xs, (std::vector<float>{0, 10, 14, 14, 20, 30}));
    }
    // A B-spline tap with the lift flushing a smoothing level of 2: one dab at the spot.
    {
        Rig rig(iptBSpline, 2);
        rig.draw({sd(4, 6, 0.5f), sd(4, 6, 0.0f)});
        ASSERT_EQ(rig.render.dabs.size(), 1u);
        EXPECT_EQ(rig.render.dabs[0].x, 4.0f);
        EXPECT_EQ(rig.render.dabs[0].y, 6.0f);
    }
}

TEST(StrokeMngr5, PieceShorterThanTheResidueOnlyShortensIt)
{
    Rig rig;
    rig.draw(line({0, 12}));
    EXPECT_NEAR(rig.mngr.getResidueDist(), 8.0f, 1e-5);
    const SStrokeData s = sd(15, 5);
    rig.mngr.add(&s);
    rig.mngr.stroker();
    EXPECT_EQ(rig.render.dabs.size(), 2u);
    EXPECT_NEAR(rig.mngr.getResidueDist(), 5.0f, 1e-5);
}

// The pen lift is added smoothing level + 1 times; the smoothed path moves on
// towards the pen's last position and the pressure falls to 0 at the end.
TEST(StrokeMngr5, PenLiftFlushesTheSmoother)
{
    std::vector<float> xs;
    for (int i = 0; i <= 10; ++i) xs.push_back(float(4 * i));
    struct Case {
        int32_t smooth;
        float endWithout, endWith;  // where the last dab falls without and with the lift
    } cases[] = {{0, 39, 40}, {2, 32, 37}, {3, 28, 36}};
    for (const Case& c : cases) {
        Rig rig(iptLinear, c.smooth, 100);  // a dab every pixel
        rig.edit([](SStrokeParam& p) { p.enbPrsOpaque = 1; });
        const SStrokeData lift = sd(40, 5, 0.0f);
        EXPECT_EQ(rig.mngr.getAddRepeat(lift), c.smooth + 1);
        EXPECT_EQ(rig.mngr.getAddRepeat(sd(40, 5, 0.01f)), 1);

        std::vector<SStrokeData> s = line(xs);
        rig.draw(s);
        ASSERT_FALSE(rig.render.dabs.empty());
        EXPECT_FLOAT_EQ(std::floor(rig.render.dabs.back().x), c.endWithout) << c.smooth;
        EXPECT_EQ(rig.render.dabs.back().p, 1.0f);

        Rig lifted(iptLinear, c.smooth, 100);
        lifted.edit([](SStrokeParam& p) { p.enbPrsOpaque = 1; });
        s.push_back(lift);
        lifted.draw(s);
        const auto& d = lifted.render.dabs;
        EXPECT_FLOAT_EQ(std::floor(d.back().x), c.endWith) << c.smooth;
        if (c.smooth > 0) {
            // Along the last piece the opacity falls towards the lifted pen's 0.
            EXPECT_LT(d.back().p, 1.0f) << c.smooth;
            EXPECT_LT(d.back().p, d[d.size() - 2].p) << c.smooth;
        }
    }
}

TEST(StrokeMngr5, PressureDrivesRadiusAndOpacity)
{
    // A piece from pressure 0.5 to 0.5 with radius 10, minimum radius 2, opacity 800.
    struct Case {
        bool prsRadius, prsOpaque;
        int32_t gamma;
        float r, p;
    } cases[] = {
        {false, false, 100, 10.0f, 0.8f},
        {false, true, 100, 10.0f, 0.4f},
        {true, false, 100, 6.0f, 0.8f},
        {true, true, 200, 4.0f, 0.2f},  // squared: 0.25
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.stroke.setOpaque(0.8f);
        rig.edit([&](SStrokeParam& p) {
            p.enbPrsRadius = c.prsRadius;
            p.enbPrsOpaque = c.prsOpaque;
            p.prsGamma = c.gamma;
        });
        rig.draw({sd(0, 0, 0.5f), sd(30, 0, 0.5f)});
        ASSERT_FALSE(rig.render.dabs.empty());
        for (const auto& d : rig.render.dabs) {
            EXPECT_FLOAT_EQ(d.r, c.r) << c.prsRadius << c.prsOpaque << c.gamma;
            EXPECT_FLOAT_EQ(d.p, c.p) << c.prsRadius << c.prsOpaque << c.gamma;
        }
        // Spacing follows each dab's own radius.
        EXPECT_NEAR(rig.render.dabs[1].x, c.r, 1e-4);
    }

    // Pressure rising along a piece: radius and opacity rise with it, each
    // step as long as the radius of the dab before it.
    Rig rig;
    rig.edit([](SStrokeParam& p) { p.enbPrsRadius = p.enbPrsOpaque = 1; });
    rig.draw({sd(0, 0, 0.0f), sd(40, 0, 1.0f)});
    const auto& d = rig.render.dabs;
    ASSERT_GE(d.size(), 4u);
    for (size_t i = 1; i < d.size(); ++i) {
        EXPECT_NEAR(d[i].x - d[i - 1].x, d[i - 1].r, 1e-4) << i;
        EXPECT_NEAR(d[i].p, d[i].x / 40.0f, 1e-5) << i;
        EXPECT_GT(d[i].r, d[i - 1].r);
    }
    // Pressures out of range from a stream are limited.
    Rig wild;
    wild.edit([](SStrokeParam& p) { p.enbPrsRadius = p.enbPrsOpaque = 1; });
    wild.draw({sd(0, 0, 7.0f), sd(5, 0, std::numeric_limits<float>::quiet_NaN())});
    ASSERT_FALSE(wild.render.dabs.empty());
    EXPECT_EQ(wild.render.dabs[0].p, 1.0f);
    EXPECT_EQ(wild.render.dabs[0].r, 10.0f);
}

TEST(StrokeMngr5, SmallRadiiAndStepsThatWouldNotMove)
{
    // Radius 0.8 at 10 %: the step is half the radius, not 0.08.
    {
        Rig rig(iptLinear, 0, 100);
        rig.render.radius = 0.8f;
        rig.draw(line({0, 2}));
        EXPECT_EQ(rig.render.dabs.size(), 5u);
        EXPECT_NEAR(rig.gaps().at(0), 0.4f, 1e-6);
    }
    // A nib whose spacing comes out 0 (an image nib of zoom 0): the walk still
    // advances, by the smallest spacing a record holds.
    {
        Rig rig;
        rig.render.spaceScale = 0;
        rig.draw(line({0, 2}));
        EXPECT_EQ(rig.render.dabs.size(), 20u);
        EXPECT_NEAR(rig.gaps().at(0), 0.1f, 1e-6);
    }
    // No radius: no dab, and the walk leaves the carried distance alone.
    {
        Rig rig;
        rig.draw(line({0, 14}));
        rig.render.radius = 0;
        const SStrokeData s[] = {sd(20, 5), sd(20, 5), sd(22, 5)};
        for (const auto& x : s) {
            rig.mngr.add(&x);
            rig.mngr.stroker();
        }
        EXPECT_EQ(rig.render.dabs.size(), 2u);
        // 6 left after x 14; the 6-long piece reaches the walk and keeps it; the
        // 2-long one shortens it.
        EXPECT_NEAR(rig.mngr.getResidueDist(), 4.0f, 1e-5);
    }
    // Positions that are not numbers or lie absurdly far place nothing.
    {
        Rig rig;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        rig.draw({sd(0, 0), sd(nan, 0), sd(1e9f, 0), sd(0, 0), sd(3e7f, 0), sd(3e7f + 8, 0)});
        EXPECT_TRUE(rig.render.dabs.empty());
    }
}

// An image nib's step is its image radius x zoom x spacing / 100, in pixels;
// the smallest step is one per cent of that size, not of the zoom the
// manager sees as its radius.
TEST(StrokeMngr5, ImageNibStepsFollowTheNibSize)
{
    struct Case {
        float imageRadius;
        int32_t spacing;
        size_t dabs;
    };
    // A 50-pixel nib at 1 %: 0.5 pixels, 20 dabs over 10 pixels (not 10 at a
    // step of 1 % of the zoom); a 40-pixel one at 5 %: 2 pixels; a 400-pixel
    // one at 1 %: 4 pixels.
    for (const Case c : {Case{50, 10, 20}, Case{40, 50, 5}, Case{400, 10, 3}}) {
        Rig rig(iptLinear, 0, c.spacing);
        rig.render.imageRadius = c.imageRadius;
        rig.render.radius = rig.render.minRadius = 100;  // zoom 100 %
        rig.draw(line({0, 10}));
        EXPECT_EQ(rig.render.dabs.size(), c.dabs) << c.imageRadius << " " << c.spacing;
    }
}

TEST(StrokeMngr5, UpdateBoxesInPaperPixels)
{
    // A dab at (10.4, 7.6) with a rendering size of 3 and the paper at the
    // layer's origin.
    Rig rig;
    rig.render.radius = 2.6f;
    rig.draw({sd(10.4f, 7.6f), sd(10.4f, 7.6f)});
    ASSERT_EQ(rig.render.dabs.size(), 1u);
    sBox b{};
    rig.mngr.getUpdateBox(b);
    EXPECT_EQ(b.x, 4);
    EXPECT_EQ(b.y, 2);
    EXPECT_EQ(b.w, 12);
    EXPECT_EQ(b.h, 12);

    // With the layer shifted, dabs are placed in layer pixels and boxed in
    // paper pixels; each stroker call restarts the running box, the stroke's
    // box grows.
    Rig shifted;
    shifted.paper.ofs = {100, 40};
    shifted.render.radius = 4;
    shifted.draw(line({0, 10}, 0));
    ASSERT_EQ(shifted.render.dabs.size(), 3u);  // x 0, 4, 8 in the paper
    EXPECT_EQ(shifted.render.dabs[0].x, 100.0f);
    EXPECT_EQ(shifted.render.dabs[0].y, 40.0f);
    shifted.mngr.getUpdateBox(b);
    EXPECT_EQ(b.x, -6);
    EXPECT_EQ(b.y, -6);
    EXPECT_EQ(b.w, 20);
    EXPECT_EQ(b.h, 12);
    const SStrokeData s = sd(30, 0);
    shifted.mngr.add(&s);
    shifted.mngr.stroker();
    shifted.mngr.getUpdateBox(b);
    EXPECT_EQ(b.x, 6);  // the piece's start box gave way to its first dab's, at x 12
    EXPECT_EQ(b.x + b.w, 34);
    shifted.mngr.getUpdateAllBox(b);
    EXPECT_EQ(b.x, -6);
    EXPECT_EQ(b.x + b.w, 34);
}

TEST(StrokeMngr5, DabTargetsAndTheWatercolourSwitch)
{
    Rig rig;
    rig.render.mode = PRMODE_WC;
    rig.edit([](SStrokeParam& p) { p.enbPrsOpaque = 1; });
    rig.stroke.m_penIfTrans = false;
    rig.draw(line({0, 5}));
    ASSERT_EQ(rig.render.dabs.size(), 1u);
    EXPECT_TRUE(rig.render.dabs[0].penIfTrans);  // the record's switch while the dab is drawn
    EXPECT_FALSE(rig.stroke.m_penIfTrans);       // and the stroke's own afterwards
    EXPECT_FALSE(rig.render.dabs[0].toAlpha);
    EXPECT_EQ(rig.render.dabs[0].col, 0xFF112233u);

    rig.render.mode = PRMODE_Std;
    rig.render.render1 = true;
    rig.stroke.m_penIfTrans = true;
    rig.mngr.reset(0);
    rig.draw(line({0, 5}));
    EXPECT_TRUE(rig.render.dabs.back().toAlpha);
    EXPECT_EQ(rig.render.dabs.back().col, 255u);
    EXPECT_TRUE(rig.render.dabs.back().penIfTrans);  // untouched outside watercolour

    // The work alpha is cleared when the renderer paints into it, or forced.
    rig.flow.alpha.PixelFill(9);
    sBox box{2, 2, 4, 4};
    rig.mngr.clearFlowAlpha(&box, false);
    EXPECT_EQ(int(rig.flow.alpha.getColor(3, 3)), 0);
    EXPECT_EQ(int(rig.flow.alpha.getColor(7, 7)), 9);
    rig.render.render1 = false;
    rig.mngr.clearFlowAlpha(nullptr, false);
    EXPECT_EQ(int(rig.flow.alpha.getColor(7, 7)), 9);
    rig.mngr.clearFlowAlpha(nullptr, true);
    EXPECT_EQ(int(rig.flow.alpha.getColor(7, 7)), 0);
}

// With the real renderer: the stroke lands in the work alpha, inside the box
// the manager reports, and the layer offset is honoured.
TEST(StrokeMngr5, PaintsThroughTheNewestRenderer)
{
    Paper::initPixelProcs();
    TStroke stroke;
    stroke.setOpaque(1.0f);
    Paper::setupPixelProcs(stroke);
    CPenRender5 ren(&stroke);
    SPenParam prm{};
    initPenParam(prm, 4.0f);
    ren.changePenParam(&prm);
    ren.changeMode(PRMODE_Std, 255, -1, 1);  // into the work alpha

    FakePaper paper;
    paper.ofs = {5, 3};
    FakeFlow flow;
    flow.image.Resize(64, 48);
    flow.alpha.Resize(64, 48);
    flow.alpha.PixelFill(0);
    CStrokeMngr5 m(&stroke, &ren);
    SStrokeParam p;
    m.getParam(p);
    p.interpolateType = iptLinear;
    p.smooth = 0;
    p.spacing = 500;
    m.setParam(&p);
    ASSERT_TRUE(m.reset(0, &flow, &paper, &stroke));
    EXPECT_EQ(ren.FPaper, static_cast<IPenRender5Paper*>(&paper));

    const SStrokeData s[] = {sd(10, 20), sd(25, 20), sd(40, 20)};
    ASSERT_TRUE(m.start(&s[0]));
    for (int i = 1; i < 3; ++i) {
        m.add(&s[i]);
        m.stroker();
    }
    EXPECT_EQ(m.getPenPutCount(), 15);  // every 2 pixels of 30, the last dab at x 38
    sBox all{};
    m.getUpdateAllBox(all);
    int inked = 0;
    for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            if (!flow.alpha.getColor(x, y)) continue;
            ++inked;
            // Alpha is in layer pixels, the box in paper pixels.
            EXPECT_GE(x - 5, all.x);
            EXPECT_LT(x - 5, all.x + all.w);
            EXPECT_GE(y - 3, all.y);
            EXPECT_LT(y - 3, all.y + all.h);
        }
    }
    EXPECT_GT(inked, 30 * 6);
    EXPECT_GT(int(flow.alpha.getColor(15, 23)), 200);  // on the path
    EXPECT_EQ(int(flow.alpha.getColor(15, 33)), 0);    // well off it
    m.clearFlowAlpha(nullptr, false);
    EXPECT_EQ(int(flow.alpha.getColor(15, 23)), 0);
    m.endStroke();

    // The thread's dab step budget (the fuzz harness's bound) ends the dabs
    // where it runs out.
    strkmngr::dabStepBudget = 4;
    ASSERT_TRUE(m.start(&s[0]));
    const int32_t before = m.getPenPutCount();
    for (int i = 1; i < 3; ++i) {
        m.add(&s[i]);
        m.stroker();
    }
    EXPECT_EQ(m.getPenPutCount() - before, 4);
    EXPECT_EQ(strkmngr::dabStepBudget, 0);
    strkmngr::dabStepBudget = -1;
    m.endStroke();
}
