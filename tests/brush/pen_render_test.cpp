#include "brush/pen_render.h"

#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "document/layer_mode.h"
#include "document/paint_procs.h"
#include "raster/block_vmtc.h"
#include "raster/paper_pixel.h"
#include "tests/brush/stroke_paper_fake.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

using Pixels = std::vector<uint32_t>;
using namespace testsupport;

namespace {

constexpr uint32_t N = 0xEEEE;  // not put

// What the puts receive, by position.
struct PutLog {
    int w = 0, h = 0;
    Pixels weight, colour, count;
    void reset(int w_, int h_)
    {
        w = w_;
        h = h_;
        weight.assign(static_cast<size_t>(w * h), N);
        colour.assign(static_cast<size_t>(w * h), 0);
        count.assign(static_cast<size_t>(w * h), 0);
    }
    void put(int32_t x, int32_t y, uint32_t c, uint32_t a)
    {
        ASSERT_TRUE(x >= 0 && y >= 0 && x < w && y < h) << x << "," << y;
        const size_t i = static_cast<size_t>(y * w + x);
        weight[i] = a;
        colour[i] = c;
        ++count[i];
    }
    uint32_t at(int x, int y) const { return weight[static_cast<size_t>(y * w + x)]; }
};
PutLog g_log;

void logTC(psBGRA, int32_t x, int32_t y, uint32_t c, uint32_t w) { g_log.put(x, y, c, w); }
void logCh(uint8_t*, int32_t x, int32_t y, uint32_t v, uint32_t w) { g_log.put(x, y, v, w); }


SPenRenderAttr attrOf(uint8_t mode, uint16_t e1, uint16_t e2 = 0, uint16_t e3 = 0, uint8_t sub = 0)
{
    SPenRenderAttr a{};
    a.renderMode = mode;
    a.subRenderMode = sub;
    a.param1.w0 = e1;
    a.param1.w1 = e2;
    a.param2.w0 = e3;
    return a;
}

class PenRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Paper::initPixelProcs();
        Paper::fnPutTC = logTC;
        Paper::fnPutCh = logCh;
        render.setPaper(&paper);
        SPenParam p{200, 1000, 0, 1000};  // 2-pixel round nib
        render.changePenParam(&p);
    }
    // A dab of mode m at (x, y) with pressure p and radius r into tc.
    bool dab(TMTC& tc, float x, float y, float p, float r, uint32_t col = 0xFF102030u)
    {
        g_log.reset(tc.m_dwWidth, tc.m_dwHeight);
        sBGRA c;
        c.all = col;
        return render.render(&tc, SStrokeData{x, y, p}, r, c);
    }
    void setMode(const SPenRenderAttr& a) { render.changeRenderAttr(&a, 7); }

    Paper::CPixelProcSaver<Paper::fptrPutTC> tcSaver{Paper::fnPutTC};
    Paper::CPixelProcSaver<Paper::fptrPutCh> chSaver{Paper::fnPutCh};
    Paper::CPixelProcSaver<fptrPixelPut4core> baseSaver{Paper::fnPutBase};
    TStroke stroke;
    FakeStrokePaper paper;
    CPenRender render{&stroke};
};

}  // namespace

TEST(PenRender, DefaultsChangersAndFlagBits)
{
    CPenRender r(nullptr);
    SPenParam pp;
    r.getPenParam(pp);
    EXPECT_EQ(pp.radius, 1000);
    EXPECT_EQ(pp.flatRate, 1000);
    EXPECT_EQ(pp.radiusMin, 1000);
    SPenColor pc;
    r.getPenColor(pc);
    EXPECT_EQ(pc.fgCol.all, 0x00FFFFFFu);
    EXPECT_EQ(pc.bgCol.all, 0u);
    EXPECT_FLOAT_EQ(r.getPenRadius(), 10.0f);
    EXPECT_FALSE(r.updatePenColor());  // no stroke: refused
    EXPECT_FALSE(r.changePenParam(&pp));

    // 255 and negative values keep a field; the render type is always stored;
    // modes the kernels do not know are kept out.
    EXPECT_TRUE(r.changeMode(PRMODE_Blur, PSMODE_RealTimeXY, 1, 1));
    EXPECT_FALSE(r.changeMode(255, 255, -1, 1));
    EXPECT_TRUE(r.changeMode(255, 255, -1, 0));
    EXPECT_FALSE(r.changeMode(PRMODE_MAX_NUM, 9, -1, 0));
    SPenRenderAttr a;
    r.getRenderAttr(a);
    EXPECT_EQ(a.renderMode, PRMODE_Blur);
    EXPECT_EQ(a.shapeMode, PSMODE_RealTimeXY);
    EXPECT_EQ(a.subRenderMode, 1);
    EXPECT_FALSE(r.isEnbRender1());

    // Flag values 1, 2 and 4 pick param1, param2 and param3.
    SPenRenderAttr src = attrOf(PRMODE_Blur, 11, 12, 13);
    src.param3.all = 14;
    struct Case {
        int f;
        int32_t p1, p2, p3;
    } cases[] = {{1, src.param1.all, 0, 0}, {2, 0, 13, 0}, {4, 0, 0, 14}, {7, src.param1.all, 13, 14}};
    for (const Case& c : cases) {
        CPenRender q(nullptr);
        EXPECT_TRUE(q.changeRenderParam(&src, c.f));
        EXPECT_FALSE(q.changeRenderParam(&src, c.f));
        q.getRenderAttr(a);
        EXPECT_EQ(a.param1.all, c.p1) << c.f;
        EXPECT_EQ(a.param2.all, c.p2) << c.f;
        EXPECT_EQ(a.param3.all, c.p3) << c.f;
    }

    // Nib sizes of a computed nib.
    EXPECT_FLOAT_EQ(r.getPenMinRadius(8.0f), 8.0f);
    EXPECT_FLOAT_EQ(r.calcPenSpacing(8.0f, 0.25f), 2.0f);
    sSize sz;
    r.calcEffectivePenSize(2.3f, sz);
    EXPECT_EQ(sz.x, 3);
    EXPECT_EQ(sz.y, 3);

    // The recorder reads the renderer through its interface.
    const IPenRender& rec = r;
    evBrush::SPenRenderAttr ev;
    rec.getRenderAttr(ev);
    EXPECT_EQ(ev.renderMode, PRMODE_Blur);

    TStroke s;
    s.m_drawColor = 0x123456;
    s.m_bgCol = 0xABCDEF;
    r.setStroke(&s);
    EXPECT_TRUE(r.updatePenColor());
    r.getPenColor(pc);
    EXPECT_EQ(pc.fgCol.all, 0x123456u);
    EXPECT_EQ(pc.bgCol.all, 0xABCDEFu);
}

// Weight = coverage value x pressure, both 16.16, shifted right 16 twice.
// With anti-aliasing off every pixel with any coverage takes the full
// pressure weight.
TEST_F(PenRenderTest, StandardWeightsAndAntiAliasOff)
{
    TMTC tc(7, 7);
    ASSERT_TRUE(dab(tc, 3.5f, 3.5f, 1.0f, 2.0f));
    EXPECT_EQ(g_log.at(3, 3), 255u);  // full density and coverage at the centre
    EXPECT_EQ(g_log.colour[3 * 7 + 3], 0xFF102030u);
    // Only the dab's rectangle (1..5) is visited; the dab is symmetric.
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            if (x == 0 || y == 0 || x == 6 || y == 6) {
                EXPECT_EQ(g_log.at(x, y), N) << x << "," << y;
            }
            EXPECT_EQ(g_log.at(x, y), g_log.at(6 - x, y)) << x << "," << y;
            EXPECT_EQ(g_log.at(x, y), g_log.at(y, x)) << x << "," << y;
        }
    }
    const PutLog full = g_log;

    ASSERT_TRUE(dab(tc, 3.5f, 3.5f, 0.5f, 2.0f));
    EXPECT_EQ(g_log.at(3, 3), 127u);
    const PutLog half = g_log;

    SPenAttr off{1};
    render.changePenAttr(&off);
    ASSERT_TRUE(dab(tc, 3.5f, 3.5f, 0.5f, 2.0f));
    int fullWeight = 0, covered = 0;
    for (size_t i = 0; i < g_log.weight.size(); ++i) {
        if (full.weight[i] != N) {
            ++covered;
            EXPECT_EQ(g_log.weight[i], 127u) << i;  // every pixel the anti-aliased dab reached
        }
        if (g_log.weight[i] == N) continue;
        EXPECT_EQ(g_log.weight[i], 127u);
        ++fullWeight;
    }
    EXPECT_GE(fullWeight, covered);
    EXPECT_GT(covered, 4);
    for (size_t i = 0; i < half.weight.size(); ++i) {
        if (half.weight[i] != N) {
            EXPECT_LE(half.weight[i], 127u);
        }
    }
}

TEST_F(PenRenderTest, RefusedDabs)
{
    TMTC tc(8, 8);
    struct Case {
        const char* name;
        float x, y, p, r;
    } cases[] = {
        {"no pressure", 4, 4, 0, 2},
        {"outside", -20, 4, 1, 2},
        {"nan position", std::nanf(""), 4, 1, 2},
        {"nan radius", 4, 4, 1, std::nanf("")},
        {"nib wider than 1024", 4, 4, 1, 600},
        {"far away", 4, 1e9f, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(dab(tc, c.x, c.y, c.p, c.r)) << c.name;
        EXPECT_TRUE(gridsEqual(Pixels(64, N), g_log.weight, 8)) << c.name;
    }
    // Modes that read the stroke refuse without one.
    render.setStroke(nullptr);
    for (uint8_t m : {PRMODE_WC, PRMODE_Blur, PRMODE_Erase, PRMODE_RubSingle, PRMODE_RubDouble}) {
        render.changeMode(m, 255, -1, 0);
        render.startRender(&tc, 4, 4, 1);
        EXPECT_FALSE(dab(tc, 4, 4, 1, 2)) << int(m);
    }
    render.changeMode(PRMODE_Std, 255, -1, 0);
    EXPECT_TRUE(dab(tc, 4, 4, 1, 2));
}

// 0.5 <= r < 3 draws a first pass with the x direction flag; 3.0 and 0.4 draw once.
TEST_F(PenRenderTest, OneChannelPenDrawsTwiceForSmallRadii)
{
    TChannel ch(8, 8);
    struct Case {
        float r;
        uint32_t passes;
    } cases[] = {{2.9f, 2}, {3.0f, 1}, {0.4f, 1}, {0.5f, 2}};
    for (const Case& c : cases) {
        g_log.reset(8, 8);
        EXPECT_TRUE(render.renderPen1(&ch, SStrokeData{4.5f, 4.5f, 1.0f}, c.r, 200));
        uint32_t most = 0;
        for (uint32_t n : g_log.count) most = std::max(most, n);
        EXPECT_EQ(most, c.passes) << c.r;
        EXPECT_EQ(g_log.colour[4 * 8 + 4], 200u);
    }
    SPenRenderAttr a;
    render.getRenderAttr(a);
    EXPECT_EQ(a.shapeMode, PSMODE_Std);  // restored
    EXPECT_FALSE(render.bShapeDirX);
}

// Erase paints the neutral colour of the stroke layer's blend mode; without
// protection the final put clears alpha instead. The installed put comes back after the dab.
TEST_F(PenRenderTest, EraseClearsAlphaOrPaintsNeutralColour)
{
    Paper::fnPutTC = Paper::putProcs::tcPlain;
    Paper::fnPutBase = stdPaint::putAlphaRGB;
    setMode(attrOf(PRMODE_Erase, 0));
    TMTC tc(5, 5);
    tc.fillAll(0xFF102030u);
    ASSERT_TRUE(dab(tc, 2.5f, 2.5f, 1.0f, 1.5f));
    EXPECT_EQ(tc.getColor(2, 2), 0x00102030u);
    EXPECT_EQ(Paper::fnPutBase, &stdPaint::putAlphaRGB);

    stroke.m_bProtectMask = true;
    paper.mode = LM_OVLY;  // grey is its neutral colour
    tc.fillAll(0xFF102030u);
    ASSERT_TRUE(dab(tc, 2.5f, 2.5f, 1.0f, 1.5f));
    EXPECT_EQ(tc.getColor(2, 2), 0xFF7F7F7Fu);
    EXPECT_EQ(tc.getColor(0, 0), 0xFF102030u);
}

// Darken builds the curve with gamma 1 + 0.002 x exposure, lighten with its
// inverse; the dab maps lightness through it.
TEST_F(PenRenderTest, GammaModeCurves)
{
    TMTC tc(5, 5);
    for (uint8_t sub : {0, 1}) {
        setMode(attrOf(PRMODE_GammaL, 500, 0, 0, sub));
        render.startRender(&tc, 2, 2, 1);
        const double g = sub == 0 ? 2.0 : 0.5;
        EXPECT_EQ(Paper::tblCurve[1024], static_cast<int32_t>(std::nearbyint(std::pow(1024.0 / 2047.0, g) * 65536)));
    }
    Paper::fnPutTC = Paper::putProcs::tcPlain;
    Paper::fnPutBase = stdPaint::putAlphaRGB;
    setMode(attrOf(PRMODE_GammaL, 500, 0, 0, 0));
    render.startRender(&tc, 2, 2, 1);
    tc.fillAll(0xFF808080u);
    ASSERT_TRUE(dab(tc, 2.5f, 2.5f, 1.0f, 1.5f));
    sBGRA c;
    c.all = tc.getColor(2, 2);
    EXPECT_LT(c.R, 0x80);  // darker
    EXPECT_EQ(c.R, c.B);
    EXPECT_EQ(tc.getColor(0, 0), 0xFF808080u);
    EXPECT_EQ(Paper::fnPutBase, &stdPaint::putAlphaRGB);
}

// The blur window starts at a row's first pixel with weight; later pixels
// of the row are put whatever their weight. A uniform layer blurs to itself.
TEST_F(PenRenderTest, BlurStartsAtFirstWeightedPixel)
{
    CBlockVMTC layer(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) layer.setPixel(x, y, 0xFF406080u);
    TMTC tc(9, 9);
    setMode(attrOf(PRMODE_Blur, 50));
    render.startRender(&tc, 4.5f, 4.5f, 1);
    render.setBlurParam(3.0f, &layer);
    EXPECT_EQ(render.blurLen, 2);  // round(50 x 3 / 100) = round(1.5), ties to even
    // Faint pressure: only the middle of the dab has weight.
    const fptrPixelPut4core before = Paper::fnPutBase;
    ASSERT_TRUE(dab(tc, 4.5f, 4.5f, 0.01f, 3.0f));
    const int y = 4;
    int first = -1;
    for (int x = 0; x < 9; ++x) {
        if (g_log.at(x, y) != N) {
            first = x;
            break;
        }
    }
    ASSERT_GT(first, 1);  // the rectangle starts at 1; its first pixels have no weight
    EXPECT_GT(g_log.at(first, y), 0u);
    EXPECT_EQ(g_log.at(7, y), 0u);  // after the start, put with weight 0
    EXPECT_EQ(g_log.colour[y * 9 + 4], 0xFF406080u);
    EXPECT_EQ(Paper::fnPutBase, before);

    // Protected: the plain blur with the layer colour and the last read alpha.
    stroke.m_bProtectMask = true;
    ASSERT_TRUE(dab(tc, 4.5f, 4.5f, 1.0f, 3.0f));
    EXPECT_EQ(g_log.colour[y * 9 + 4], 0xFF406080u);
    EXPECT_GT(g_log.at(4, y), 200u);
}

// The window colour: premultiplied sums over the alpha total, alpha over
// the window's nine pixels; a window holding no alpha puts nothing.
TEST_F(PenRenderTest, BlurAveragesByAlpha)
{
    CBlockVMTC layer(3, 3);
    const uint32_t px[9] = {0x80C80000u, 0, 0, 0, 0xFF646464u, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i) layer.setPixel(i % 3, i / 3, px[i]);
    TMTC tc(3, 3);
    setMode(attrOf(PRMODE_Blur, 100));
    render.startRender(&tc, 1.5f, 1.5f, 1);
    render.setBlurParam(1.0f, &layer);
    ASSERT_TRUE(dab(tc, 1.5f, 1.5f, 1.0f, 1.0f));
    EXPECT_EQ(g_log.colour[4], 0x2A854242u);

    CBlockVMTC clear(3, 3);
    render.setBlurParam(1.0f, &clear);
    ASSERT_TRUE(dab(tc, 1.5f, 1.5f, 1.0f, 1.0f));
    EXPECT_TRUE(gridsEqual(Pixels(9, N), g_log.weight, 3));
}

// Start: the 11 x 11 pixels under the start average into the first colour,
// which canvas influence 100 keeps as the base. Far from the distance the
// base stays; the samples around the dab pull the pen colour by
// influence / 10 per dab, and the result is mixed in by influence x 2.55.
TEST_F(PenRenderTest, WatercolourPickUpAndMixing)
{
    TMTC start(20, 20);
    start.fillAll(0xFF646464u);
    TMTC tc(9, 9);
    tc.fillAll(0xFF000000u);

    setMode(attrOf(PRMODE_WC, 100, 0, 1000));
    render.startRender(&start, 10.0f, 10.0f, 1.0f);
    EXPECT_EQ(stroke.m_wcWork.firstCol.all & 0xFFFFFF, 0x646464u);
    EXPECT_EQ(stroke.m_wcWork.blendCol[0].all & 0xFFFFFF, 0x646464u);
    stroke.m_penProgress = 0;
    ASSERT_TRUE(dab(tc, 4.5f, 4.5f, 1.0f, 2.0f, 0xFFFF0000u));
    EXPECT_EQ(g_log.colour[4 * 9 + 4] & 0xFFFFFF, 0x646464u);
    // 0.35 of the opacity: 65536 x 22937 >> 16, times full coverage.
    EXPECT_EQ(g_log.at(4, 4), 89u);

    // Surrounding influence 20: the pen colour moves 2.0 towards black (98),
    // then mixes in at weight 50: (100 x 205 + 98 x 50) / 255 -> 99.
    setMode(attrOf(PRMODE_WC, 100, 20, 1000));
    render.startRender(&start, 10.0f, 10.0f, 1.0f);
    ASSERT_TRUE(dab(tc, 4.5f, 4.5f, 1.0f, 2.0f, 0xFFFF0000u));
    EXPECT_FLOAT_EQ(stroke.m_wcWork.penCol.r, 98.0f);
    EXPECT_EQ(g_log.colour[4 * 9 + 4] & 0xFFFFFF, 0x636363u);

    // Influence distance 0: the full pen colour from the first dab; with the
    // pressure switch the pressure scales too.
    setMode(attrOf(PRMODE_WC, 100, 0, 0));
    render.startRender(&start, 10.0f, 10.0f, 1.0f);
    stroke.m_penIfTrans = true;
    ASSERT_TRUE(dab(tc, 4.5f, 4.5f, 0.5f, 2.0f, 0xFFFF0000u));
    EXPECT_EQ(g_log.colour[4 * 9 + 4] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(g_log.at(4, 4), 44u);
}

// The rubbing pens put the canvas taken under the previous position; a
// transparent patch pixel gives the dab colour. The double pen draws only
// once it holds a previous patch.
TEST_F(PenRenderTest, RubbingPensDrawThePatch)
{
    TMTC tc(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) tc.seekBGRA(x, y)->all = 0xFF000000u | uint32_t(y * 16 + x);
    tc.seekBGRA(5, 4)->all = 0;

    setMode(attrOf(PRMODE_RubSingle, 0));
    render.startRender(&tc, 4.5f, 4.5f, 1.0f);
    ASSERT_TRUE(dab(tc, 4.5f, 4.5f, 1.0f, 2.0f, 0xFFABCDEFu));
    EXPECT_EQ(g_log.colour[4 * 9 + 4], 0xFF000044u);
    EXPECT_EQ(g_log.colour[3 * 9 + 2], 0xFF000032u);
    EXPECT_EQ(g_log.colour[4 * 9 + 5], 0xFFABCDEFu);
    EXPECT_EQ(g_log.at(4, 4), 255u);
    // Every pixel of the rectangle is put, weight 0 included.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(g_log.at(x, y) != N, x >= 2 && x < 7 && y >= 2 && y < 7) << x << y;

    setMode(attrOf(PRMODE_RubDouble, 0));
    render.startRender(&tc, 4.5f, 4.5f, 1.0f);
    EXPECT_TRUE(dab(tc, 4.5f, 4.5f, 1.0f, 2.0f));
    EXPECT_TRUE(gridsEqual(Pixels(81, N), g_log.weight, 9));
    // One pixel on: the patch of the start is drawn at the new place.
    EXPECT_TRUE(dab(tc, 5.5f, 4.5f, 1.0f, 2.0f, 0xFFABCDEFu));
    EXPECT_EQ(g_log.colour[4 * 9 + 5], 0xFF000044u);
}

// A patch taken in the middle and a dab clipped at an edge, or a patch of
// another size: the offset into the patch may fall outside it. Such a dab is
// refused or drawn inside the image; the patch is never read out of bounds.
TEST_F(PenRenderTest, RubbingDabsAtTheEdgesStayInsideThePatch)
{
    TMTC tc(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) tc.seekBGRA(x, y)->all = 0xFF000000u | uint32_t(y * 16 + x);
    int refused = 0, drawn = 0;
    for (uint8_t m : {PRMODE_RubSingle, PRMODE_RubDouble}) {
        setMode(attrOf(m, 0));
        for (float r0 : {1.0f, 2.0f, 3.5f}) {
            for (float r : {0.6f, 2.0f, 3.5f}) {
                for (float e = -3.75f; e <= 12.75f; e += 0.5f) {
                    for (const auto& at : {std::pair{e, 4.3f}, std::pair{4.3f, e}, std::pair{e, e}}) {
                        render.startRender(&tc, 4.5f, 4.5f, 1.0f);
                        dab(tc, 4.5f, 4.5f, 1.0f, r0);  // the patch comes from the middle
                        const bool ok = dab(tc, at.first, at.second, 1.0f, r);
                        if (!ok) {
                            ++refused;
                            EXPECT_TRUE(gridsEqual(Pixels(81, N), g_log.weight, 9)) << int(m) << " " << e;
                        } else if (g_log.weight != Pixels(81, N)) {
                            ++drawn;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(drawn, 0);
}

// An image nib: its zoom is the dab radius, the dab covers the zoomed image,
// and the stroke's end puts the zoom back.
TEST_F(PenRenderTest, ImageNibFollowsTheZoom)
{
    TChannel img;
    loadPixels(img, 20, 20, std::vector<uint8_t>(400, 0));  // full ink everywhere
    CPenShapeObj obj;
    ASSERT_TRUE(obj.setImage(&img, true));
    const SGradeMapParam flat{GMAP_LINEAR, 1000, 0};  // full density to the rim
    EXPECT_TRUE(render.changeGradeParam(&flat));
    render.setPenShapeObj(&obj, false, false, false);
    EXPECT_TRUE(render.bShapeImg);
    TMTC tc(40, 40);
    render.startRender(&tc, 20, 20, 1);
    EXPECT_EQ(render.shapeImgR, 100);
    EXPECT_FLOAT_EQ(render.getPenRadius(), 100.0f);
    ASSERT_TRUE(dab(tc, 20.0f, 20.0f, 1.0f, 50.0f));
    EXPECT_EQ(obj.getZoomRate(), 50);
    EXPECT_EQ(g_log.at(20, 20), 255u);
    EXPECT_EQ(g_log.at(14, 20), N);  // beyond the 10-pixel zoomed image
    sSize sz;
    render.calcEffectivePenSize(50.0f, sz);
    EXPECT_GE(sz.x, 5);
    EXPECT_LE(sz.x, 8);
    render.endRender();
    EXPECT_EQ(obj.getZoomRate(), 100);

    render.setPenShapeObj(nullptr, false, false, false);
    EXPECT_FALSE(render.bShapeImg);
    EXPECT_FLOAT_EQ(render.getPenRadius(), 2.0f);
}

// The level-4 stroke manager drives the renderer through its interface: a
// straight stroke in the stroke's colour along row 8 of the work image.
TEST_F(PenRenderTest, StrokeManagerPaintsThroughTheRenderer)
{
    struct Flow : IFlowTarget {
        TMTC image{16, 16};
        TChannel alpha{16, 16};
        TMTC& flowImage() override { return image; }
        TChannel& flowAlpha() override { return alpha; }
        TPoint flowViewPos() const override { return TPoint{0, 0}; }
    } flow;
    flow.image.fillAll(0xFF000000u);
    Paper::fnPutTC = Paper::putProcs::tcPlain;
    Paper::fnPutBase = stdPaint::putAlphaRGB;
    stroke.m_drawColor = 0xFF0000;
    CStrokeMngr mngr(&stroke, &render);
    mngr.setCorrection(corRaw);
    mngr.reset(0, &flow, &paper, &stroke);
    mngr.syncStroke();
    const SStrokeData a{4.5f, 8.5f, 1.0f}, b{12.5f, 8.5f, 1.0f};
    ASSERT_TRUE(mngr.start(&a));
    mngr.add(&b);
    EXPECT_GT(mngr.stroker(), 0);
    mngr.endStroke();
    sBGRA mid;
    mid.all = flow.image.getColor(8, 8);
    EXPECT_GT(mid.R, 200);  // overlapping dabs of the linear profile
    EXPECT_EQ(mid.all & 0xFF00FFFFu, 0xFF000000u);
    EXPECT_EQ(flow.image.getColor(8, 2), 0xFF000000u);
    EXPECT_EQ(flow.image.getColor(15, 8), 0xFF000000u);
}
