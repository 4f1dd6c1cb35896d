#include "brush/ex_paint2.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "brush/color_slot_group.h"
#include "brush/gradation.h"
#include "brush/pen_util.h"
#include "brush/stroke.h"
#include "document/paint_procs.h"
#include "raster/block_vmtc.h"
#include "tests/brush/stroke_paper_fake.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

using Pixels = std::vector<uint32_t>;

using namespace testsupport;

namespace {

struct BlitCase {
    const char* name;
    exPaint2::fptrBltPart fn;
    uint32_t alpha;
    Pixels expected;  // 3 by 2
};

}  // namespace

// The source's box (1, 0, 2, 2) lands at (2, 0) of a 3 by 2 destination: only
// its first column fits.
TEST(ExPaint2, PartBlitsOnSmallGrids)
{
    const Pixels src = {
        0xFF000000u, 0xFF0000FFu, 0xFF00FF00u,  //
        0xFF000000u, 0x80A01010u, 0xFF00FF00u,  //
    };
    const Pixels dst = {
        0x10808080u, 0x10808080u, 0x10808080u,  //
        0x10808080u, 0x10808080u, 0x10808080u,  //
    };
    const BlitCase cases[] = {
        // Normal blend: opacity x source alpha; 0x80 alpha moves half way.
        {"std", exPaint2::bltPartStd, 255,
         {0x10808080u, 0x10808080u, 0x100000FFu, 0x10808080u, 0x10808080u, 0x10904747u}},
        {"std half", exPaint2::bltPartStd, 128,
         {0x10808080u, 0x10808080u, 0x103F3FBFu, 0x10808080u, 0x10808080u, 0x10886363u}},
        // Multiply, add and subtract ignore the source alpha.
        {"mul", exPaint2::bltPartMul, 255,
         {0x10808080u, 0x10808080u, 0x10000080u, 0x10808080u, 0x10808080u, 0x10500808u}},
        {"add", exPaint2::bltPartAdd, 255,
         {0x10808080u, 0x10808080u, 0x108080FFu, 0x10808080u, 0x10808080u, 0x10FF9090u}},
        {"add half", exPaint2::bltPartAdd, 128,
         {0x10808080u, 0x10808080u, 0x108080FFu, 0x10808080u, 0x10808080u, 0x10D08888u}},
        {"sub", exPaint2::bltPartSub, 255,
         {0x10808080u, 0x10808080u, 0x10808000u, 0x10808080u, 0x10808080u, 0x10007070u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMTC s, d;
        loadPixels(s, 3, 2, src);
        loadPixels(d, 3, 2, dst);
        sBox box{};
        box.x = 1;
        box.y = 0;
        box.w = 2;
        box.h = 2;
        EXPECT_TRUE(c.fn(&d, &s, c.alpha, box, TPoint{2, 0}));
        EXPECT_TRUE(gridsEqual(c.expected, pixelsOf(d), 3));

        // Nothing left after clipping, or no source: false, nothing drawn.
        loadPixels(d, 3, 2, dst);
        EXPECT_FALSE(c.fn(&d, &s, c.alpha, box, TPoint{3, 0}));
        EXPECT_FALSE(c.fn(&d, &s, c.alpha, box, TPoint{0, -2}));
        EXPECT_FALSE(c.fn(&d, nullptr, c.alpha, box, TPoint{0, 0}));
        EXPECT_FALSE(c.fn(nullptr, &s, c.alpha, box, TPoint{0, 0}));
        EXPECT_TRUE(gridsEqual(dst, pixelsOf(d), 3));
    }
}

namespace {

constexpr uint32_t kNone = 0xEEEE;  // not put

// Records what the puts receive, by position, on a grid of w x h.
struct PutLog {
    int w = 0, h = 0;
    Pixels weight, colour;
    void reset(int w_, int h_)
    {
        w = w_;
        h = h_;
        weight.assign(static_cast<size_t>(w * h), kNone);
        colour.assign(static_cast<size_t>(w * h), 0);
    }
    void put(int32_t x, int32_t y, uint32_t c, uint32_t a)
    {
        ASSERT_TRUE(x >= 0 && y >= 0 && x < w && y < h) << x << "," << y;
        weight[static_cast<size_t>(y * w + x)] = a;
        colour[static_cast<size_t>(y * w + x)] = c;
    }
};
PutLog g_log;

void logTC(psBGRA, int32_t x, int32_t y, uint32_t c, uint32_t w) { g_log.put(x, y, c, w); }
void logCh(uint8_t*, int32_t x, int32_t y, uint32_t v, uint32_t w) { g_log.put(x, y, v, w); }
bool logImage(TMTC*, int32_t x, int32_t y, uint32_t c, uint32_t a)
{
    g_log.put(x, y, c, a);
    return true;
}

// Routes the puts into g_log for the test's duration.
class ExPaint2Dabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        Paper::initPixelProcs();
        Paper::makeAirMap(ABMAP_LINEAR);
        TrueCnvs::setExPutProc(logImage);
    }
    void TearDown() override { TrueCnvs::setExPutProc(nullptr); }
    Paper::CPixelProcSaver<Paper::fptrPutTC> tcSaver{Paper::fnPutTC, logTC};
    Paper::CPixelProcSaver<Paper::fptrPutCh> chSaver{Paper::fnPutCh, logCh};
};

constexpr uint32_t N = kNone;

void fillLayer(CBlockVMTC& img, const Pixels& px)
{
    for (int y = 0; y < img.imageSize.y; ++y)
        for (int x = 0; x < img.imageSize.x; ++x) img.setPixel(x, y, px[static_cast<size_t>(y * img.imageSize.x + x)]);
}

}  // namespace

TEST_F(ExPaint2Dabs, DabRectangleClipsAndShifts)
{
    TMTC tc(6, 4);
    struct Case {
        sRect rc;  // first: the packed records stay aligned
        TPoint shift;
        float r, x, y;
        bool ok;
    } cases[] = {
        {rect(1, 0, 5, 4), {0, 0}, 1.5f, 3.0f, 2.0f, true},
        {rect(0, 0, 3, 3), {2, 2}, 2.0f, 0.25f, 0.5f, true},
        {{}, {}, 1.0f, 8.0f, 1.0f, false},          // right of the image
        {{}, {}, 1.0f, std::nanf(""), 1.0f, false},  // not a number
        {{}, {}, 1.0f, 3.0f, 1e30f, false},         // beyond any image
    };
    for (const Case& c : cases) {
        sRect rc{};
        TPoint sh{};
        EXPECT_EQ(exPaint2::calcDabRect(tc, rc, sh, c.r, c.x, c.y), c.ok) << c.x << "," << c.y;
        if (!c.ok) continue;
        EXPECT_EQ(rc.x0, c.rc.x0);
        EXPECT_EQ(rc.y0, c.rc.y0);
        EXPECT_EQ(rc.x1, c.rc.x1);
        EXPECT_EQ(rc.y1, c.rc.y1);
        EXPECT_EQ(sh.x, c.shift.x);
        EXPECT_EQ(sh.y, c.shift.y);
    }
}

// Linear falloff: weight = table[trunc(2047 d / r)] x opacity; every pixel
// of the dab rectangle is put, weight 0 included; column 4 lies outside it.
TEST_F(ExPaint2Dabs, AirbrushFalloff)
{
    TMTC tc(5, 5);
    tc.fillAll(0);
    g_log.reset(5, 5);
    exPaint2::drawAirDab(tc, 0xFF112233u, 1.0f, 2.0f, 2.0f, 2.5f);
    EXPECT_TRUE(gridsEqual(Pixels{0, 0, 0, 0, N,      //
                                  25, 112, 112, 25, N,  //
                                  63, 191, 191, 63, N,  //
                                  25, 112, 112, 25, N,  //
                                  0, 0, 0, 0, N},
                           g_log.weight, 5));
    EXPECT_EQ(g_log.colour[7], 0xFF112233u);

    g_log.reset(5, 5);
    exPaint2::drawAirDab(tc, 0xFF112233u, 0.5f, 2.0f, 2.0f, 2.5f);
    EXPECT_TRUE(gridsEqual(Pixels{0, 0, 0, 0, N,     //
                                  12, 56, 56, 12, N,  //
                                  31, 95, 95, 31, N,  //
                                  12, 56, 56, 12, N,  //
                                  0, 0, 0, 0, N},
                           g_log.weight, 5));

    // No opacity, no radius, off the image: nothing put.
    g_log.reset(5, 5);
    exPaint2::drawAirDab(tc, 0, 0.0f, 2.0f, 2.0f, 2.5f);
    exPaint2::drawAirDab(tc, 0, 1.0f, 0.0f, 2.0f, 2.5f);
    exPaint2::drawAirDab(tc, 0, 1.0f, 2.0f, -5.0f, 2.5f);
    EXPECT_TRUE(gridsEqual(Pixels(25, N), g_log.weight, 5));
}

// The patch repeats the canvas around the dab; transparent patch pixels give
// the dab colour.
TEST_F(ExPaint2Dabs, AirbrushFromPatch)
{
    TMTC canvas(5, 5);
    canvas.fillAll(0xFF0000FFu);
    canvas.seekBGRA(1, 2)->all = 0x00000000u;  // a transparent pixel
    canvas.seekBGRA(3, 2)->all = 0xFF00FF00u;
    CPenTC patch;
    ASSERT_TRUE(patch.init(&canvas, 2.0f, 2.5f, 2.0f));
    TMTC tc(5, 5);
    g_log.reset(5, 5);
    exPaint2::drawAirDabFromPatch(tc, 0xFFABCDEFu, patch, 1.0f, 2.0f, 2.0f, 2.5f);
    EXPECT_EQ(g_log.weight[2 * 5 + 1], 191u);
    EXPECT_EQ(g_log.colour[2 * 5 + 0], 0xFF0000FFu);
    EXPECT_EQ(g_log.colour[2 * 5 + 1], 0xFFABCDEFu);
    EXPECT_EQ(g_log.colour[2 * 5 + 3], 0xFF00FF00u);

    // A dab larger than the patch does not fit: nothing.
    g_log.reset(5, 5);
    exPaint2::drawAirDabFromPatch(tc, 0, patch, 1.0f, 9.0f, 2.0f, 2.5f);
    EXPECT_TRUE(gridsEqual(Pixels(25, N), g_log.weight, 5));
}

TEST_F(ExPaint2Dabs, AntiAliasedSpansAndDiscs)
{
    TChannel ch(6, 5);
    struct Case {
        const char* name;
        void (*draw)(TChannel&);
        Pixels row;  // the weights of the one row drawn (6 wide)
        int y;
    } cases[] = {
        // Ends of a quarter pixel short take 0.75 of 255.
        {"span", [](TChannel& c) { exPaint2::drawAntiSpanRow(c, 200, 1.0f, 1.25f, 0.5f, 2.5f); },
         {N, 191, 255, 191, N, N}, 0},
        // Cut at column 0: the first pixel is at full strength.
        {"cut", [](TChannel& c) { exPaint2::drawAntiSpanRow(c, 200, 1.0f, 1.25f, 1.0f, 0.5f); },
         {255, 191, N, N, N, N}, 1},
        // One pixel: coverage 2h at half alpha.
        {"short", [](TChannel& c) { exPaint2::drawAntiSpanRow(c, 200, 0.5f, 0.4f, 2.0f, 2.5f); },
         {N, N, 102, N, N, N}, 2},
        // Running off the right edge keeps the pixels up to the last column.
        {"right", [](TChannel& c) { exPaint2::drawAntiSpanRow(c, 200, 1.0f, 1.25f, 3.0f, 5.5f); },
         {N, N, N, N, 191, 255}, 3},
        // A disc below half a pixel is one span of half strength.
        {"tiny disc", [](TChannel& c) { exPaint2::drawAntiDiscRows(c, 200, 1.0f, 0.4f, 2.5f, 4.5f); },
         {N, N, 102, N, N, N}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.reset(6, 5);
        c.draw(ch);
        Pixels expected(30, N);
        std::copy(c.row.begin(), c.row.end(), expected.begin() + c.y * 6);
        EXPECT_TRUE(gridsEqual(expected, g_log.weight, 6));
        if (c.row[2] != N) {
            EXPECT_EQ(g_log.colour[static_cast<size_t>(c.y * 6 + 2)], 200u);
        }
    }

    // A disc of radius 1.5 at (2.5, 2.5): rows 1 to 3; row 1 has no width,
    // rows 2 and 3 span sqrt(2) around the centre (ends 0.914).
    g_log.reset(6, 5);
    exPaint2::drawAntiDiscRows(ch, 255, 1.0f, 1.5f, 2.5f, 2.5f);
    const Pixels rows = {N, N, N, N, N, N,       //
                         N, N, N, N, N, N,       //
                         N, 233, 255, 233, N, N,  //
                         N, 233, 255, 233, N, N,  //
                         N, N, N, N, N, N};
    EXPECT_TRUE(gridsEqual(rows, g_log.weight, 6));

    // Columns: the same disc transposed.
    TChannel sq(5, 5);
    g_log.reset(5, 5);
    exPaint2::drawAntiDiscColumns(sq, 255, 1.0f, 1.5f, 2.5f, 2.5f);
    Pixels cols(25, N);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) cols[static_cast<size_t>(x * 5 + y)] = rows[static_cast<size_t>(y * 6 + x)];
    EXPECT_TRUE(gridsEqual(cols, g_log.weight, 5));
}

// A uniform opaque layer blurs to itself; the weight falls off as
// (255 - 255 d / r) x strength.
TEST_F(ExPaint2Dabs, BoxBlurWeightsOnUniformLayer)
{
    CBlockVMTC layer(4, 4);
    fillLayer(layer, Pixels(16, 0xFF406080u));
    TMTC tc(4, 4);
    typedef void (*Dab)(TMTC&, const CBlockVMTC&, int32_t, float, float, float, float);
    const Dab dabs[] = {exPaint2::drawBoxBlurDab, exPaint2::drawBoxBlurDabSlow, exPaint2::drawBoxBlurDabProtected,
                        exPaint2::drawBoxBlurDabProtectedSlow};
    for (Dab dab : dabs) {
        g_log.reset(4, 4);
        dab(tc, layer, 1, 1.0f, 2.0f, 2.0f, 2.0f);
        EXPECT_TRUE(gridsEqual(Pixels{N, 54, 54, N,      //
                                      54, 165, 165, 54,  //
                                      54, 165, 165, 54,  //
                                      N, 54, 54, N},
                               g_log.weight, 4));
        EXPECT_EQ(g_log.colour[5], 0xFF406080u);
        g_log.reset(4, 4);
        dab(tc, layer, 1, 0.5f, 2.0f, 2.0f, 2.0f);
        EXPECT_EQ(g_log.weight[5], 82u);
        EXPECT_EQ(g_log.weight[1], 26u);
        // A disc that misses the target draws nothing.
        g_log.reset(4, 4);
        dab(tc, layer, 1, 1.0f, 1.0f, -3.0f, 1.0f);
        EXPECT_TRUE(gridsEqual(Pixels(16, N), g_log.weight, 4));
    }
}

// One pixel in the disc, a 3 x 3 window over an opaque grey and a half
// transparent red: the alpha-weighted blur averages premultiplied colours
// (R 100 + 100, G and B 100, over alpha 383; alpha 383 / 9), the protected
// one plain colours over nine.
TEST_F(ExPaint2Dabs, BoxBlurWeighsColoursByAlpha)
{
    CBlockVMTC layer(3, 3);
    fillLayer(layer, {0x80C80000u, 0, 0, 0, 0xFF646464u, 0, 0, 0, 0});
    TMTC tc(3, 3);
    g_log.reset(3, 3);
    exPaint2::drawBoxBlurDab(tc, layer, 1, 1.0f, 0.7f, 1.5f, 1.5f);
    EXPECT_TRUE(gridsEqual(Pixels{N, N, N, N, 255, N, N, N, N}, g_log.weight, 3));
    EXPECT_EQ(g_log.colour[4], 0x2A854242u);
    g_log.reset(3, 3);
    exPaint2::drawBoxBlurDabProtected(tc, layer, 1, 1.0f, 0.7f, 1.5f, 1.5f);
    EXPECT_EQ(g_log.colour[4], 0xFF210B0Bu);
}

// The sliding window gives what summing the whole window gives, also where a
// row's first pixels lie outside the disc and where the window reaches over
// the layer's edge; transparent pixels do not colour the alpha-weighted blur.
TEST_F(ExPaint2Dabs, BoxBlurSlidingMatchesFullWindow)
{
    Pixels px(81);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = ((i * 37) % 7 == 0) ? 0x00FFFFFFu : (0xFF000000u | ((i * 2654435761u) & 0xFFFFFF));
    px[0] = 0x80102030u;
    CBlockVMTC layer(9, 9);
    fillLayer(layer, px);
    TMTC tc(9, 9);
    for (int L : {1, 2, 3}) {
        for (const sFPos& at : {sFPos{4.3f, 4.6f}, sFPos{0.7f, 1.2f}, sFPos{8.5f, 8.0f}}) {
            SCOPED_TRACE(::testing::Message() << "L " << L << " at " << at.x << "," << at.y);
            g_log.reset(9, 9);
            exPaint2::drawBoxBlurDab(tc, layer, L, 0.8f, 3.5f, at.x, at.y);
            const PutLog fast = g_log;
            g_log.reset(9, 9);
            exPaint2::drawBoxBlurDabSlow(tc, layer, L, 0.8f, 3.5f, at.x, at.y);
            EXPECT_TRUE(gridsEqual(g_log.weight, fast.weight, 9));
            EXPECT_TRUE(gridsEqual(g_log.colour, fast.colour, 9));

            g_log.reset(9, 9);
            exPaint2::drawBoxBlurDabProtected(tc, layer, L, 0.8f, 3.5f, at.x, at.y);
            const PutLog pfast = g_log;
            g_log.reset(9, 9);
            exPaint2::drawBoxBlurDabProtectedSlow(tc, layer, L, 0.8f, 3.5f, at.x, at.y);
            EXPECT_TRUE(gridsEqual(g_log.colour, pfast.colour, 9));
        }
    }
}

// Radius 2 at (4, 4): only the four pixels whose corners all lie inside get
// paint, the centre one at full weight; the rest stays as it was.
TEST_F(ExPaint2Dabs, OldBlurPaintsOnlyWhollyCoveredPixels)
{
    CBlockVMTC layer(8, 8);
    fillLayer(layer, Pixels(64, 0xFFC8C8C8u));
    TMTC tc(8, 8);
    tc.fillAll(0xFF000000u);
    exPaint2::drawBlurDabOld(tc, layer, 0, 2.0f, 4.0f, 4.0f);
    Pixels expected(64, 0xFF000000u);
    // Weights 128, 192, 192 and 255 through the half-difference put.
    expected[3 * 8 + 3] = 0xFF646464u;
    expected[3 * 8 + 4] = expected[4 * 8 + 3] = 0xFF969696u;
    expected[4 * 8 + 4] = 0xFFC8C8C8u;
    EXPECT_TRUE(gridsEqual(expected, pixelsOf(tc), 8));

    // The stroke's slot reaches the dab through the paper's layer images.
    FakeStrokePaper paper;
    paper.layer0 = &layer;
    exPaint2::installStrokeProcs();
    tc.fillAll(0xFF000000u);
    strokeProcs().drawBlurDabOld(tc, &paper, 1, 1, 2.0f, 4.0f, 4.0f);  // no layer 1
    EXPECT_TRUE(gridsEqual(Pixels(64, 0xFF000000u), pixelsOf(tc), 8));
    strokeProcs().drawBlurDabOld(tc, &paper, 0, 1, 2.0f, 4.0f, 4.0f);
    EXPECT_TRUE(gridsEqual(expected, pixelsOf(tc), 8));
}

// Flow alpha 0 or 1 copies the layer pixel; more flow lowers the centre's
// weight (32 - min(a, 31)) against its eight neighbours.
TEST_F(ExPaint2Dabs, FlowBlur3x3)
{
    const Pixels lay = {0xFF000000u, 0xFF000000u, 0xFF000000u,  //
                        0xFF000000u, 0xFFF0F0F0u, 0xFF000000u,  //
                        0xFF000000u, 0xFF000000u, 0xFF000000u};
    CBlockVMTC layer(3, 3);
    fillLayer(layer, lay);
    TChannel flow;
    loadPixels(flow, 3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    TMTC tc(3, 3);
    struct Case {
        uint8_t flow, mask;
        uint32_t centre;
    } cases[] = {
        {1, 255, 0xFFF0F0F0u},   // copied
        {2, 255, 0xFFBDBDBDu},   // 30 x 240 / 38 = 189
        {40, 255, 0xFF1A1A1Au},  // 240 / 9 = 26
        {40, 128, 0xFF909090u},  // 40 x 128 >> 8 = 20: 12 x 240 / 20 = 144
        {2, 128, 0xFFF0F0F0u},   // 2 x 128 >> 8 = 1: copied
    };
    TChannel mask;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.flow) << " mask " << int(c.mask));
        *channel::seekPixel8(flow, 1, 1) = c.flow;
        loadPixels(mask, 3, 3, std::vector<uint8_t>(9, c.mask));
        tc.fillAll(0xFF000000u);
        exPaint2::applyFlowBlur3x3(tc, layer, flow, &mask, box(0, 0, 3, 3));
        Pixels expected = lay;
        expected[4] = c.centre;
        EXPECT_TRUE(gridsEqual(expected, pixelsOf(tc), 3));
    }
}

// The coverage blit passes the coverage position; the gradient blit takes
// the colour at the destination position and skips empty coverage.
TEST_F(ExPaint2Dabs, CoverageBlits)
{
    TChannel cov;
    loadPixels(cov, 3, 2, {255, 128, 0, 64, 255, 10});
    TMTC tc(4, 4);
    g_log.reset(3, 2);
    EXPECT_TRUE(exPaint2::bltAlphaColor(tc, cov, TPoint{-1, 3}, 128, 0xFF102030u, box(0, 0, 3, 2)));
    // Clipped to source columns 1..2, row 0 (destination (0, 3)..(1, 3)).
    EXPECT_TRUE(gridsEqual(Pixels{N, 64, 0, N, N, N}, g_log.weight, 3));
    EXPECT_EQ(g_log.colour[1], 0xFF102030u);
    EXPECT_FALSE(exPaint2::bltAlphaColor(tc, cov, TPoint{4, 0}, 128, 0, box(0, 0, 3, 2)));

    // Black to white over four pixels: red byte 255 x / 4 at destination x.
    CColorSlotGroup bw{16};
    sRGBA black{}, white{};
    black.A = 255;
    white.all = 0xFFFFFFFFu;
    ASSERT_TRUE(bw.setColor(0, black, 1, 255));
    ASSERT_TRUE(bw.setColor(1, white, 0, 255));
    ASSERT_TRUE(bw.refresh());
    CGradation grad(TPoint{0, 0}, TPoint{4 << 16, 0}, &bw);
    ASSERT_TRUE(grad.setGradType(gtLinear, gmNormal, grTimes, 1));
    tc.fillAll(0xFF000000u);
    EXPECT_TRUE(exPaint2::bltAlphaGradation(tc, cov, grad, 255, box(0, 0, 3, 2), TPoint{1, 0}, stdPaint::putAlphaRGB));
    const Pixels got = pixelsOf(tc);
    EXPECT_EQ(got[1], 0xFF3F3F3Fu);              // x 1, full coverage
    EXPECT_EQ(got[2], 0xFF3F3F3Fu);              // x 2: 127 at 128 / 255 -> 63
    EXPECT_EQ(got[3], 0xFF000000u);              // coverage 0
    EXPECT_EQ(got[4 + 2], 0xFF7F7F7Fu);          // x 2 row 1, full coverage
}
