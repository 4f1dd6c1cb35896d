// Convolutions, blurs, median, noise and diffuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "filter_fixture.h"
#include "tests/support/fresh_memory.h"

using namespace filtertest;

class NeighbourKernels : public FilterTest {
protected:
    Grid apply(fptrFilter4 fn, const void* rec, int32_t len, const Grid& in, int32_t w, int32_t h,
               bool protect = false)
    {
        auto r = rig(w, h, in, protect);
        EXPECT_TRUE(run(r, fn, rec, len));
        return layerOf(r);
    }
};

namespace {

sFltObj2 cells2(int32_t d0, int32_t d1 = 0)
{
    sFltObj2 r{};
    r.data0.all = d0;
    r.data1.all = d1;
    return r;
}

}  // namespace

TEST_F(NeighbourKernels, UniformOpaqueAreasStayAsTheyAre)
{
    const Grid u = uniform(7, 5, 0xFF6090C0u);
    for (fptrFilter4 fn : {Filters4::blur, Filters4::blurStrong, Filters4::blurOld, Filters4::blurStrongOld,
                           Filters4::sharpen, Filters4::sharpenStrong})
        EXPECT_EQ(apply(fn, nullptr, 0, u, 7, 5), u);
    sFltObj2 g{};
    g.data0._float = 2.5f;
    EXPECT_EQ(apply(Filters4::gaussianBlur, &g, 8, u, 7, 5), u) << "up to the edges";
    sFltObj2 mb{};
    mb.data0.b0 = 9;
    mb.data0.b1 = 2;
    mb.data0.s1 = 30;
    EXPECT_EQ(apply(Filters4::motionBlur, &mb, 8, u, 7, 5), u);
    sFltObj2 rb{};
    rb.data1.b0 = 6;
    rb.data1.b2 = 1;
    EXPECT_EQ(apply(Filters4::radialBlur, &rb, 8, u, 7, 5), u);
    const sFltObj2 md = cells2(2);
    EXPECT_EQ(apply(Filters4::median, &md, 8, u, 7, 5), u);
    // Find edges makes it white, emboss grey 127; both keep alpha.
    EXPECT_EQ(apply(Filters4::findEdges, nullptr, 0, uniform(3, 3, 0x80102030u), 3, 3), uniform(3, 3, 0x80FFFFFFu));
    sFltObj4 em{};
    em.data0.all = 120;
    em.data1._float = 3.0f;
    em.data2.all = 100;
    EXPECT_EQ(apply(Filters4::emboss, &em, 16, uniform(4, 4, 0x80102030u), 4, 4), uniform(4, 4, 0x807F7F7Fu));
}

TEST_F(NeighbourKernels, BlurNextToTransparencyKeepsColourAndAveragesAlpha)
{
    // A red pixel between transparent black ones.
    const Grid g = apply(Filters4::blur, nullptr, 0, {0x00000000u, 0xFFFF0000u, 0x00000000u}, 3, 1);
    for (uint32_t px : g) EXPECT_EQ(px & 0xFFFFFF, 0xFF0000u) << "no dark fringe";
    EXPECT_EQ(g[0] >> 24, 255u / 8) << "one opaque cell of weight 1 in eight";
    // A pixel whose whole neighbourhood is transparent keeps its value.
    EXPECT_EQ(apply(Filters4::blur, nullptr, 0, uniform(3, 3, 0x00123456u), 3, 3), uniform(3, 3, 0x00123456u));
}

TEST_F(NeighbourKernels, SharpenAmountAndCustomMatrix)
{
    const std::array<std::pair<float, int32_t>, 6> k = {
        {{0.0f, 0}, {0.01f, 11}, {0.1f, 51}, {0.3f, 107}, {0.5f, 151}, {1.0f, 240}}};
    for (auto [a, want] : k) EXPECT_EQ(Filters4::sharpenAmountWeight(a), want) << a;
    const Grid in = pattern(6, 6, true);
    sFltObj2 s{};
    s.data0._float = 0.0f;
    EXPECT_EQ(apply(Filters4::sharpenCustom, &s, 8, in, 6, 6), in);

    SFltCustom c;
    fltObj::initFltCustom(c);
    c.offset = 77;
    sFltObjComplex head;
    fltObj::initFltObjComplex(head, 1, 108);
    head.data = reinterpret_cast<const uint8_t*>(&c);
    EXPECT_EQ(apply(Filters4::custom55, &head, 50, uniform(3, 3, 0x80FFFFFFu), 3, 3), uniform(3, 3, 0x804D4D4Du));
    c = fltLast::last().custom.custom;  // the dialog's default sums to its scale
    EXPECT_EQ(apply(Filters4::custom55, &head, 50, uniform(6, 6, 0xFF406080u), 6, 6), uniform(6, 6, 0xFF406080u));
    c.scale = 0;
    auto r = rig(2, 2, uniform(2, 2, 0xFF000000u));
    EXPECT_FALSE(run(r, Filters4::custom55, &head, 50));
}

TEST_F(NeighbourKernels, MotionBlurIterationsAndDirection)
{
    // A vertical line blurred along the angle: angle 0 spreads it sideways,
    // angle 90 leaves it a line.
    Grid line = uniform(9, 9, 0xFF000000u);
    for (int y = 0; y < 9; ++y) line[size_t(y * 9 + 4)] = 0xFFFFFFFFu;
    sFltObj2 mb{};
    mb.data0.b0 = 4;
    mb.data0.b1 = 2;
    const Grid h = apply(Filters4::motionBlur, &mb, 8, line, 9, 9);
    EXPECT_NE(h[4 * 9 + 3] & 0xFF, 0u);
    mb.data0.s1 = 90;
    const Grid v = apply(Filters4::motionBlur, &mb, 8, line, 9, 9);
    EXPECT_EQ(v, line);
    mb.data0.b0 = 0;
    EXPECT_EQ(apply(Filters4::motionBlur, &mb, 8, line, 9, 9), line) << "distance 0: no iteration";
    // Distance 2 (two iterations) puts the first iteration alone: the same as distance 1? No:
    // the first iteration of distance 2 uses d = 1, so compare with a one-iteration run of d = 1
    // on the first algorithm's step, which only distance 2 and 3 share.
    mb.data0.s1 = 0;
    mb.data0.b0 = 2;
    const Grid two = apply(Filters4::motionBlur, &mb, 8, line, 9, 9);
    mb.data0.b0 = 3;
    const Grid three = apply(Filters4::motionBlur, &mb, 8, line, 9, 9);
    EXPECT_NE(two, line);
    EXPECT_NE(two, three) << "d = 1 and d = 1.5 differ in the iteration that counts";
}

TEST_F(NeighbourKernels, WorkImageHoldsTheUnfilteredLayerAfterTheIterativeBlurs)
{
    const Grid in = pattern(10, 8);
    for (int which = 0; which < 3; ++which) {
        auto r = rig(10, 8, in);
        sFltObj2 rec{};
        fptrFilter4 fn = Filters4::radialBlur;
        if (which == 0) {
            fn = Filters4::motionBlur;
            rec.data0.b0 = 7, rec.data0.b1 = 2, rec.data0.s1 = 45;
        } else if (which == 1) {
            fn = Filters4::motionBlur;
            rec.data0.b0 = 5, rec.data1._float = 20.0f;
        } else {
            rec.data1.b0 = 9, rec.data1.b2 = 1;
        }
        ASSERT_TRUE(run(r, fn, &rec, 8));
        EXPECT_NE(layerOf(r), in) << which;
        EXPECT_EQ(testsupport::pixelsOf(r.flow->image()), in) << which;
    }
}

// The halving blurs keep a work image between calls and copy into it only
// what their samples read: on a layer smaller than the work image (a new
// layer of another size than the paper) no sample may reach what was never
// written. The same blurs run in two processes whose fresh memory is filled
// differently, and every layer byte must come out the same.
constexpr const char* kBlurOut = "LORVANE_BLUR_DETERMINISM_OUT";

TEST_F(NeighbourKernels, HalvingBlursOnFreshMemoryChild)
{
    const char* out = std::getenv(kBlurOut);
    if (!out) GTEST_SKIP() << "run by HalvingBlursDoNotDependOnFreshMemory";
    auto r = rig(97, 203, pattern(97, 203));
    ASSERT_TRUE(r.paper->eventLayerAdd(r.flow.get(), 1, 75, 139, LM_STD, 255, true, false));
    CLayerData* ld = r.paper->getLayerData(1);
    const Grid px = pattern(75, 139);
    for (int32_t y = 0; y < 139; ++y)
        for (int32_t x = 0; x < 75; ++x) ld->imageTC->setPixel(x, y, px[size_t(y * 75 + x)]);
    std::vector<uint8_t> bytes;
    struct SBlur {
        fptrFilter4 fn;
        uint8_t distance, kind;  // kind: the motion blur's algorithm, the radial blur's sampler
        int16_t angle;
    } blurs[] = {{Filters4::motionBlur, 9, 1, 0},   {Filters4::motionBlur, 13, 2, 30},
                 {Filters4::motionBlur, 7, 1, 90},  {Filters4::motionBlur, 20, 2, -135},
                 {Filters4::motionBlur, 6, 0, 45},  {Filters4::radialBlur, 9, 1, 0},
                 {Filters4::radialBlur, 5, 0, 0}};
    for (const SBlur& b : blurs) {
        sFltObj2 rec{};
        if (b.fn == Filters4::motionBlur) {
            rec.data0.b0 = b.distance, rec.data0.b1 = b.kind;
            if (b.kind == 0)
                rec.data1._float = float(b.angle);
            else
                rec.data0.s1 = b.angle;
        } else {
            rec.data1.b0 = b.distance, rec.data1.b2 = b.kind;
        }
        r.paper->setFlow(r.flow.get(), 1, true);
        CFlt4Core core(r.paper.get(), r.flow.get(), 1, b.fn, false);
        ASSERT_TRUE(core.CheckParams());
        ASSERT_TRUE(core.Filter(&rec, 8, nullptr));
        const Grid layer = layerOf(r, 1);
        const auto* p = reinterpret_cast<const uint8_t*>(layer.data());
        bytes.insert(bytes.end(), p, p + layer.size() * 4);
    }
    ASSERT_TRUE(freshMemory::writeAll(out, bytes));
}

TEST_F(NeighbourKernels, HalvingBlursDoNotDependOnFreshMemory)
{
    if (std::getenv(kBlurOut)) GTEST_SKIP();
    const std::string a = testing::TempDir() + "blur_a_" + std::to_string(getpid());
    const std::string b = testing::TempDir() + "blur_b_" + std::to_string(getpid());
    const std::string child = "NeighbourKernels.HalvingBlursOnFreshMemoryChild";
    ASSERT_TRUE(freshMemory::runChild(0x11, child, {{kBlurOut, a}}));
    ASSERT_TRUE(freshMemory::runChild(0xEE, child, {{kBlurOut, b}}));
    const std::vector<uint8_t> da = freshMemory::readAll(a), db = freshMemory::readAll(b);
    std::remove(a.c_str());
    std::remove(b.c_str());
    ASSERT_FALSE(da.empty());
    ASSERT_EQ(da.size(), db.size());
    size_t first = 0;
    while (first < da.size() && da[first] == db[first]) ++first;
    EXPECT_EQ(first, da.size()) << "first differing byte " << first << " (blur " << first / (75 * 139 * 4)
                                << ", pixel " << first % (75 * 139 * 4) / 4 << ")";
}

TEST_F(NeighbourKernels, RadialBlurKeepsTheCentrePixel)
{
    Grid in = pattern(9, 9, true);
    sFltObj2 rb{};
    rb.data1.b0 = 8;
    rb.data1.b2 = 1;
    const Grid g = apply(Filters4::radialBlur, &rb, 8, in, 9, 9);
    EXPECT_EQ(g[4 * 9 + 4], in[4 * 9 + 4]);
    EXPECT_NE(g[0], in[0]);
}

TEST_F(NeighbourKernels, ProtectedLayersKeepEveryAlpha)
{
    const Grid in = pattern(8, 6);
    sFltObj2 g{};
    g.data0._float = 1.5f;
    sFltObj2 mb{};
    mb.data0.b0 = 5, mb.data0.b1 = 2, mb.data0.s1 = 20;
    for (auto [fn, rec, len] : {std::tuple<fptrFilter4, const void*, int32_t>{Filters4::blur, nullptr, 0},
                                {Filters4::sharpen, nullptr, 0},
                                {Filters4::gaussianBlur, &g, 8},
                                {Filters4::motionBlur, &mb, 8}}) {
        const Grid out = apply(fn, rec, len, in, 8, 6, true);
        for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i] >> 24, in[i] >> 24) << i;
    }
}

TEST_F(NeighbourKernels, MedianMatchesABruteForceMedian)
{
    const int32_t W = 11, H = 9;
    const Grid in = pattern(W, H);
    for (int rad : {0, 1, 3}) {
        const sFltObj2 md = cells2(rad | (1 << 8));  // keep alpha
        const Grid out = apply(Filters4::median, &md, 8, in, W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::vector<int> ch[4];
                for (int dy = -rad; dy <= rad; ++dy)
                    for (int dx = -rad; dx <= rad; ++dx) {
                        const uint32_t p = in[size_t(std::clamp(y + dy, 0, H - 1) * W + std::clamp(x + dx, 0, W - 1))];
                        ch[3].push_back(int(p >> 24));
                        if (p >> 24)
                            for (int c = 0; c < 3; ++c) ch[c].push_back(int((p >> (8 * c)) & 0xFF));
                    }
                uint32_t want = in[size_t(y * W + x)] & 0xFF000000u;  // alpha kept
                for (int c = 0; c < 3; ++c) {
                    auto& v = ch[c];
                    std::sort(v.begin(), v.end());
                    // Target t = n div 2 + n mod 2 counted from both ends at once:
                    // the t-th smallest unless the t-th largest lies nearer its end.
                    int m = 0;
                    if (!v.empty()) {
                        const size_t t = v.size() / 2 + v.size() % 2;
                        const int lo = v[t - 1], hi = v[v.size() - t];
                        m = lo <= 255 - hi ? lo : hi;
                    }
                    want |= uint32_t(m) << (8 * c);
                }
                ASSERT_EQ(out[size_t(y * W + x)], want) << "r " << rad << " at " << x << "," << y;
            }
    }
    // A window transparent everywhere gives 0, 0, 0 with alpha 0; the blend put
    // leaves the colour of a pixel whose alpha stays 0, the colour put takes it.
    const sFltObj2 md = cells2(1);
    EXPECT_EQ(apply(Filters4::median, &md, 8, uniform(3, 3, 0x00FFFFFFu), 3, 3)[4], 0x00FFFFFFu);
    const sFltObj2 keep = cells2(1 | (1 << 8));
    EXPECT_EQ(apply(Filters4::median, &keep, 8, uniform(3, 3, 0x00FFFFFFu), 3, 3)[4], 0x00000000u);
}

TEST(MedianSearch, RunsFirstGiveThePlainSearchesAnswer)
{
    uint32_t s = 99;
    for (int round = 0; round < 300; ++round) {
        std::array<uint32_t, 256> h{};
        std::array<uint32_t, 16> c{};
        const int filled = 1 + round % 40;
        uint32_t n = 0;
        for (int k = 0; k < filled; ++k) {
            s = s * 134775813u + 1u;
            // Clustered values now and then, to land on run edges.
            const uint32_t v = round % 3 == 0 ? (s >> 24) & 0xF0 : s >> 24;
            const uint32_t cnt = 1 + ((s >> 8) & 7);
            h[v] += cnt;
            c[v >> 4] += cnt;
            n += cnt;
        }
        for (uint32_t t = 0; t <= n + 1; ++t)
            ASSERT_EQ(Filters4::medianOfHistogramFast(h.data(), c.data(), t), Filters4::medianOfHistogram(h.data(), t))
                << "round " << round << " t " << t;
    }
}

TEST_F(NeighbourKernels, NoiseFromAStoredSeed)
{
    const Grid in = uniform(4, 2, 0xFF808080u);
    sFltObj4 n{};
    n.data0.all = 10;
    n.data2.all = 42;
    const Grid a = apply(Filters4::noise, &n, 16, in, 4, 2);
    EXPECT_EQ(apply(Filters4::noise, &n, 16, in, 4, 2), a) << "same seed, same pixels";
    // The first pixel's draws: s = 42 * 134775813 + 1, value (s * 20) >> 32 per channel.
    uint32_t s = 42;
    int32_t v[3];
    FilterUtil4::randomColor(s, v, 20);
    EXPECT_EQ(a[0], 0xFF000000u | uint32_t(0x80 + v[0] - 10) << 16 | uint32_t(0x80 + v[1] - 10) << 8 |
                        uint32_t(0x80 + v[2] - 10));
    n.data1.all = 1;
    const Grid g = apply(Filters4::noise, &n, 16, in, 4, 2);
    for (uint32_t px : g) EXPECT_TRUE(((px >> 16) & 0xFF) == (px & 0xFF) && ((px >> 8) & 0xFF) == (px & 0xFF));
    n.data0.all = 0;
    EXPECT_EQ(apply(Filters4::noise, &n, 16, in, 4, 2), in);
}

TEST_F(NeighbourKernels, DiffuseDarkenLightenAndRange)
{
    const Grid in = pattern(12, 10);
    sFltObj4 d{};
    d.data0.all = 2;
    d.data2.all = 9;
    for (int mode : {1, 2}) {
        d.data1.all = mode;
        const Grid out = apply(Filters4::diffuse, &d, 16, in, 12, 10);
        for (size_t i = 0; i < in.size(); ++i)
            for (int c = 0; c < 32; c += 8) {
                const uint32_t o = (out[i] >> c) & 0xFF, p = (in[i] >> c) & 0xFF;
                ASSERT_TRUE(mode == 1 ? o <= p : o >= p) << i;
            }
    }
    d.data1.all = 3;
    auto r = rig(12, 10, in);
    EXPECT_FALSE(run(r, Filters4::diffuse, &d, 16)) << "mode outside 0..2";
    d.data1.all = 0;
    d.data3.b2 = 1;
    EXPECT_FALSE(run(r, Filters4::diffuse, &d, 16)) << "recorded protection differs";
    d.data3.b2 = 0;
    d.data3.b0 = 1;  // radial
    EXPECT_TRUE(run(r, Filters4::diffuse, &d, 16));
    EXPECT_EQ(layerOf(r), apply(Filters4::diffuse, &d, 16, in, 12, 10));
}

TEST(AngleKernels, CosinesOfSingleAnglesAreTakenAtFullWidth)
{
    // The angles are Singles, their cosines and sines are not: each case
    // gives another value when cos and sin are taken in single precision.
    // Motion blur: the direction rounded to Singles from the full value.
    EXPECT_EQ(Filters4::singleCosSin(0x1.92bfd8p-1f).first, 0x1.69989ap-1f);
    EXPECT_EQ(Filters4::singleCosSin(0x1.b414bcp-4f).second, 0x1.b341f4p-4f);
    // Emboss at 43 degrees, height 0.3: the product rounded to a Single once.
    EXPECT_EQ(Filters4::embossOffset(43, 0.3f).x, 7190);
    // Radial diffuse: cos(Single(pi)) is not quite -1, so the distance 7
    // truncates to -6, and 180 degrees the other way round keeps y at 0.
    const struct {
        uint32_t rho, alpha;
        int32_t x, y;
    } diffuse[] = {{7, 180, -6, 0}, {65536, 0, 65536, 0}, {14, 180, -13, 0}};
    for (const auto& c : diffuse) {
        const TPoint d = Filters4::radialDiffuseShift(c.rho, c.alpha);
        EXPECT_EQ(d.x, c.x) << c.rho << " at " << c.alpha;
        EXPECT_EQ(d.y, c.y) << c.rho << " at " << c.alpha;
    }
}
