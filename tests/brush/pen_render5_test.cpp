#include "brush/pen_render5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "brush/dab_edge.h"
#include "brush/dab_put.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke.h"
#include "document/layer_mode.h"
#include "document/paint_procs.h"
#include "raster/paper_pixel.h"
#include "raster/row_put.h"
#include "tests/support/test_support.h"

namespace {

// A selection that leaves nothing selected.
class ClosedMask : public Paper::IPaintMask {
public:
    bool hasMask() const override { return true; }
    uint32_t effectMask(int32_t, int32_t, uint32_t) const override { return 0; }
};

class FakePaper : public IPenRender5Paper {
public:
    int32_t mode = LM_SUB;
    const Paper::IPaintMask* mask = nullptr;
    bool isPaintLevel5() const override { return true; }
    int32_t getStrokeLM(const TStroke&) const override { return mode; }
    const Paper::IPaintMask* activeMask() const override { return mask; }
    TPoint maskOffset() const override { return {0, 0}; }
};

SPenParam penParam(int32_t radius100, int32_t flat, int32_t degree)
{
    SPenParam p{};
    p.radius = radius100;
    p.flatRate = flat;
    p.degree = degree;
    p.radiusMin = 1000;
    return p;
}

SGradeMapParam hardProfile()
{
    SGradeMapParam g{};
    g.mapType = GMAP_LINEAR;
    g.flatRate = 1000;
    return g;
}

class PenRender5Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Paper::initPixelProcs();
        ren.setPaper(&paper);
        stroke.m_bProtectMask = true;  // the plain colour put: weights are easy to read back
        Paper::setupPixelProcs(stroke);
    }
    void TearDown() override
    {
        CPenRender5::setPlainPuts(false);
        Paper::setActiveDrawWindow(nullptr);  // a failed check may leave a test's window installed
        stroke.m_bProtectMask = false;
        Paper::setupPixelProcs(stroke);
        Paper::fnPutBase = stdPaint::putAlphaRGB;
        Paper::setExPutProcs(nullptr, nullptr);
    }
    void setNib(int32_t radius100, int32_t flat, int32_t degree, bool aa = true)
    {
        const SPenParam p = penParam(radius100, flat, degree);
        ren.changePenParam(&p);
        SPenAttr a{aa ? 0 : 1};
        ren.changePenAttr(&a);
    }
    // Weights written into a zeroed channel (alphaPutMax of 255 gives the weight).
    std::vector<uint8_t> dab8(int32_t w, int32_t h, float x, float y, float r, float p)
    {
        TChannel ch(w, h);
        ch.PixelFill(0);
        const SStrokeData l{x, y, p};
        ren.render1chPen(ch, &l, r, 255);
        std::vector<uint8_t> out;
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) out.push_back(*channel::seekPixel8(ch, i, j));
        return out;
    }
    // Weights of a white dab on opaque black through the plain colour put.
    std::vector<uint8_t> dab32(int32_t w, int32_t h, float x, float y, float r, float p)
    {
        TMTC tc(w, h);
        tc.fillAll(0xFF000000);
        const SStrokeData l{x, y, p};
        ren.render4chPen(tc, &l, r, 0xFFFFFFFF);
        std::vector<uint8_t> out;
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) out.push_back(tc.seekBGRA(i, j)->R);
        return out;
    }

    TStroke stroke;
    FakePaper paper;
    CPenRender5 ren{&stroke};
};

}  // namespace

TEST_F(PenRender5Test, ShearGeometryAndFormSwitches)
{
    struct Case {
        int32_t flat, degree;
        bool column;
        float W, H, s;
    };
    const Case cases[] = {
        {500, 300, true, 9.014f, 5.547f, 0.3997f},    // 30 degrees
        {500, 600, false, 5.547f, 9.014f, 0.3997f},   // 60
        {500, -300, true, 9.014f, 5.547f, -0.3997f},  // -30
        {500, 3300, true, 9.014f, 5.547f, -0.3997f},  // 330 behaves as -30
        {500, 0, false, 10, 5, 0},
        {500, 900, false, 5, 10, 0},
        {500, 1800, false, 10, 5, 0},
        {500, 2700, false, 5, 10, 0},  // -90
        {1000, 300, false, 10, 10, 0},
    };
    for (const Case& c : cases) {
        setNib(1000, c.flat, c.degree);
        const SEllipseShape5 e = ren.calcEllipseShape(10.0f);
        EXPECT_EQ(e.columnForm, c.column) << c.degree;
        EXPECT_NEAR(e.W, c.W, 1e-3) << c.degree;
        EXPECT_NEAR(e.H, c.H, 1e-3) << c.degree;
        EXPECT_NEAR(e.s, c.s, 1e-4) << c.degree;
    }
    // 45 and 135 degrees take the row form, 44 and 136 the column form.
    const std::pair<int32_t, bool> forms[] = {{440, true}, {450, false}, {1350, false}, {1360, true},
                                              {-440, true}, {-450, false}, {2260, false}, {2240, true}};
    for (const auto& [deg, column] : forms) {
        setNib(1000, 500, deg);
        EXPECT_EQ(ren.calcEllipseShape(10.0f).columnForm, column) << deg;
    }
    // The column form's bounding box includes the shear.
    setNib(1000, 500, 300);
    const SEllipseShape5 e = ren.calcEllipseShape(10.0f);
    EXPECT_NEAR(e.boxW, 9.014f, 1e-3);
    EXPECT_NEAR(e.boxH, 0.3997f * 9.014f + 5.547f, 1e-3);
}

TEST_F(PenRender5Test, AntiAliasOffTouchedPixelsGetTheSameWeight)
{
    // Radius 1.5 at (3, 3): the 3 x 3 pixels around the centre are touched by
    // some sample; 255 * 0.5 rounds half to even, to 128. The 8-bit target
    // uses the small kernel here, the 32-bit target the row kernel.
    setNib(150, 1000, 0, false);
    std::vector<uint8_t> expected(64, 0);
    for (int32_t y = 2; y <= 4; ++y)
        for (int32_t x = 2; x <= 4; ++x) expected[y * 8 + x] = 128;
    EXPECT_TRUE(testsupport::gridsEqual(expected, dab8(8, 8, 3, 3, 1.5f, 0.5f), 8));
    EXPECT_TRUE(testsupport::gridsEqual(expected, dab32(8, 8, 3, 3, 1.5f, 0.5f), 8));
}

TEST_F(PenRender5Test, RowKernelEdgesAndInterior)
{
    // Hard profile, radius 10 at (20, 20): on the centre row each sub-row
    // covers half of pixels 10 and 30 (3 of 6 samples each, 18 in all), which
    // gives ceil(18 * 255 / 36) = 128; pixels 11..29 are full.
    const SGradeMapParam g = hardProfile();
    ren.changeGradeParam(&g);
    setNib(1000, 1000, 0);
    const std::vector<uint8_t> px = dab8(41, 41, 20, 20, 10.0f, 1.0f);
    const uint8_t* row = &px[20 * 41];
    EXPECT_EQ(row[9], 0);
    EXPECT_EQ(row[10], 128);
    for (int32_t x = 11; x <= 29; ++x) EXPECT_EQ(row[x], 255) << x;
    EXPECT_EQ(row[30], 128);
    EXPECT_EQ(row[31], 0);
    // The column through the centre is the same.
    for (int32_t y : {9, 10, 11, 29, 30, 31}) EXPECT_EQ(px[y * 41 + 20], row[y]) << y;

    // A soft profile: interior pixels read the distance table, e.g. 3 pixels
    // from the centre: index round(3 * 512 / 10) = 154 on the centre row.
    SGradeMapParam soft{};
    soft.mapType = GMAP_LINEAR;
    ren.changeGradeParam(&soft);
    const std::vector<uint8_t> sp = dab8(41, 41, 20, 20, 10.0f, 1.0f);
    int32_t a = 0;
    ren.FMapObj->getAlpha(a, ren.distance(154, 0));
    EXPECT_EQ(sp[20 * 41 + 23], a);
    EXPECT_EQ(sp[20 * 41 + 17], a);
    int32_t centre = 0;
    ren.FMapObj->getAlpha(centre, 0.0f);
    EXPECT_EQ(sp[20 * 41 + 20], centre);
    EXPECT_LT(a, centre);
}

TEST_F(PenRender5Test, ShearedDabFollowsItsAngle)
{
    // Radius 10, flatness 50 %, 30 degrees: the major axis points right and
    // down (y grows downwards).
    setNib(1000, 500, 300, false);
    const std::vector<uint8_t> px = dab32(41, 41, 20, 20, 10.0f, 1.0f);
    auto at = [&](int32_t x, int32_t y) { return px[y * 41 + x]; };
    EXPECT_EQ(at(27, 24), 255);  // 8 along the major axis
    EXPECT_EQ(at(27, 16), 0);    // its mirror across the horizontal
    EXPECT_EQ(at(18, 23), 255);  // 4 along the minor axis
    EXPECT_EQ(at(17, 26), 0);    // 6.5 along the minor axis, beyond B = 5
    // 60 degrees takes the row form: the same picture mirrored across the diagonal.
    setNib(1000, 500, 600, false);
    const std::vector<uint8_t> rp = dab32(41, 41, 20, 20, 10.0f, 1.0f);
    EXPECT_EQ(rp[27 * 41 + 24], 255);
    EXPECT_EQ(rp[16 * 41 + 27], 0);
}

TEST_F(PenRender5Test, SmallKernelCountsSamples)
{
    // Radius 1.5 at (3, 3) on the 8-bit target, hard profile: the centre and
    // side pixels hold all 36 samples; a corner holds 0 + 2 + 3 + 4 + 5 + 5 = 19
    // of them, ceil(19 * 255 / 36) = 135.
    setNib(150, 1000, 0);
    const SGradeMapParam g = hardProfile();
    ren.changeGradeParam(&g);
    std::vector<uint8_t> expected(64, 0);
    const uint8_t block[9] = {135, 255, 135, 255, 255, 255, 135, 255, 135};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) expected[(y + 2) * 8 + x + 2] = block[y * 3 + x];
    EXPECT_TRUE(testsupport::gridsEqual(expected, dab8(8, 8, 3, 3, 1.5f, 1.0f), 8));
}

TEST_F(PenRender5Test, ClippingHalfSizesAndHostileValues)
{
    setNib(300, 1000, 0, false);
    // Partly outside: only the inside quadrant is written.
    std::vector<uint8_t> px = dab8(6, 6, 0, 0, 3.0f, 1.0f);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[5 * 6 + 5], 0);
    // Wholly outside, non-finite, or a flatness below 1 %: nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<uint8_t> empty(36, 0);
    EXPECT_EQ(dab8(6, 6, -50, -50, 3.0f, 1.0f), empty);
    EXPECT_EQ(dab8(6, 6, nan, 2, 3.0f, 1.0f), empty);
    EXPECT_EQ(dab8(6, 6, 2, 2, nan, 1.0f), empty);
    EXPECT_EQ(dab32(6, 6, 1e30f, 2, 3.0f, 1.0f), empty);
    setNib(300, 5, 300, false);
    EXPECT_EQ(dab8(6, 6, 2, 2, 3.0f, 1.0f), empty);
    EXPECT_EQ(dab32(6, 6, 2, 2, 3.0f, 1.0f), empty);
    // A radius beyond what the kernels handle is clamped: the dab covers all.
    setNib(300, 1000, 0, false);
    EXPECT_EQ(dab32(6, 6, 2, 2, 1e9f, 1.0f), std::vector<uint8_t>(36, 255));
    // A half size of 0.05 is set up as 0.1.
    dab8(6, 6, 2, 2, 0.05f, 1.0f);
    EXPECT_FLOAT_EQ(ren.getRenderSizeWidth(), 0.1f);
    EXPECT_FLOAT_EQ(ren.getRenderSizeHeight(), 0.1f);
    // A dab wholly off the image still leaves its own size and place for the
    // stroke's update rectangles, on both targets; a turned flat nib's shape
    // follows the nib change.
    for (bool wide : {false, true}) {
        setNib(300, 1000, 0, false);
        dab8(6, 6, 2, 2, 1.0f, 1.0f);
        setNib(300, 400, wide ? 300 : 0, false);
        const SEllipseShape5 e = ren.calcEllipseShape(7.5f);
        EXPECT_EQ(wide ? dab32(6, 6, 40, -30, 7.5f, 0.5f) : dab8(6, 6, 40, -30, 7.5f, 0.5f), empty);
        EXPECT_FLOAT_EQ(ren.getRenderSizeWidth(), e.boxW);
        EXPECT_FLOAT_EQ(ren.getRenderSizeHeight(), e.boxH);
        EXPECT_FLOAT_EQ(ren.FRenderParam.pos.x, 40.0f);
        EXPECT_FLOAT_EQ(ren.FRenderParam.pres, 0.5f);
    }
    setNib(300, 400, 0, false);
    const float straight = ren.calcEllipseShape(7.5f).boxW;
    setNib(300, 400, 300, false);
    EXPECT_NE(ren.calcEllipseShape(7.5f).boxW, straight);  // not the kept shape of the straight nib
}

TEST_F(PenRender5Test, RenderModesOnTheImage)
{
    setNib(300, 1000, 0, false);
    // Blur (and every mode but standard, watercolour and erase) draws nothing.
    ren.changeMode(PRMODE_Blur, 255, -1, 0);
    EXPECT_EQ(dab32(8, 8, 3, 3, 2.0f, 1.0f), std::vector<uint8_t>(64, 0));
    ren.changeMode(200, 255, -1, 0);
    EXPECT_EQ(dab32(8, 8, 3, 3, 2.0f, 1.0f), std::vector<uint8_t>(64, 0));

    // Erase lowers alpha through a temporary final put, restored afterwards.
    ren.changeMode(PRMODE_Erase, 255, -1, 0);
    stroke.m_bProtectMask = false;
    Paper::setupPixelProcs(stroke);
    const fptrPixelPut4core before = Paper::fnPutBase;
    TMTC tc(8, 8);
    tc.fillAll(0xFFFF0000);
    const SStrokeData l{3, 3, 1.0f};
    ren.render4chPen(tc, &l, 2.0f, 0xFF00FF00);
    EXPECT_EQ(Paper::fnPutBase, before);
    EXPECT_EQ(tc.getColor(3, 3), 0x00FF0000u);
    EXPECT_EQ(tc.getColor(7, 7), 0xFFFF0000u);

    // Under protection the dab paints the layer mode's neutral colour instead.
    stroke.m_bProtectMask = true;
    Paper::setupPixelProcs(stroke);
    tc.fillAll(0xFFFF0000);
    ren.render4chPen(tc, &l, 2.0f, 0xFF00FF00);
    EXPECT_EQ(tc.getColor(3, 3), 0xFF000000u | (getLayerModeBgColor(paper.mode) & 0xFFFFFFu));
    EXPECT_EQ(Paper::fnPutBase, stdPaint::putAlphaRGB);
}

TEST_F(PenRender5Test, WatercolourPicksUpAndDilutes)
{
    struct Case {
        int32_t dilution;  // param2 low
        bool masked;       // the canvas lies outside the selection
        uint32_t picked;   // the picked-up colour
        uint32_t expected;  // colour of the dab's centre
    };
    const uint32_t canvas = 0xFF2040A0, pen = 0xFF00FF00;
    const ClosedMask closed;
    const Case cases[] = {
        {10, false, 0x2040A0, 0x2040A0},  // at the start the picked-up colour
        {0, false, 0x2040A0, 0x00FF00},   // no dilution length: the pen colour at once
        {10, true, 0x00FF00, 0x00FF00},   // nothing selected: only the pen colour is picked up
    };
    for (const Case& c : cases) {
        paper.mask = c.masked ? &closed : nullptr;
        setNib(300, 1000, 0, false);
        SPenRenderAttr attr{};
        attr.renderMode = PRMODE_WC;
        attr.param1.w0 = 100;  // pick up all of the canvas colour
        attr.param1.w1 = 0;    // do not follow the canvas
        attr.param2.w0 = static_cast<uint16_t>(c.dilution);
        ren.changeRenderAttr(&attr, 7);
        stroke.m_drawColor = pen & 0xFFFFFF;
        ren.updatePenColor();
        TMTC tc(16, 16);
        tc.fillAll(canvas);
        ren.startRender(tc, 8, 8, 1.0f);
        EXPECT_EQ(stroke.m_wcWork.firstCol.all & 0xFFFFFF, c.picked);
        stroke.m_penProgress = 0;
        const SStrokeData l{8, 8, 1.0f};
        ren.render4chPen(tc, &l, 3.0f, pen);
        EXPECT_EQ(tc.getColor(8, 8) & 0xFFFFFF, c.expected) << c.dilution << c.masked;
        EXPECT_NEAR(ren.FRenderParam.pres, 0.35f * stroke.getOpaque(), 1e-4);
        ren.endRender();
    }
    paper.mask = nullptr;
}

TEST_F(PenRender5Test, ImageNibDabsAndQueries)
{
    CPenShapeObj obj;
    TChannel ink(8, 8);
    ink.PixelFill(0);  // full ink everywhere
    ASSERT_TRUE(obj.setImage(&ink, true));
    obj.zoomRate = 100;
    ren.setPenShapeObj(&obj, false, false, false);
    ASSERT_TRUE(ren.FUseBitmap);
    SPenAttr off{1};
    ren.changePenAttr(&off);

    ren.startRender(*std::make_unique<TMTC>(4, 4), 0, 0, 1.0f);
    EXPECT_FLOAT_EQ(ren.getRadius(), 100.0f);
    // An 8 x 8 image at 100 % around (8, 8): pixels 4..11 in both directions.
    std::vector<uint8_t> expected(256, 0);
    for (int32_t y = 4; y <= 11; ++y)
        for (int32_t x = 4; x <= 11; ++x) expected[y * 16 + x] = 255;
    EXPECT_TRUE(testsupport::gridsEqual(expected, dab8(16, 16, 8, 8, 100.0f, 1.0f), 16));
    EXPECT_TRUE(testsupport::gridsEqual(expected, dab32(16, 16, 8, 8, 100.0f, 1.0f), 16));
    // A zoom of 0 draws nothing; a huge one (held to 32767 %) keeps the box
    // the nib was built with and is cut off at its edge: the same square of
    // this all-ink image. The dabs after them draw as before.
    EXPECT_EQ(dab8(16, 16, 8, 8, 0.0f, 1.0f), std::vector<uint8_t>(256, 0));
    EXPECT_TRUE(testsupport::gridsEqual(expected, dab8(16, 16, 8, 8, 1e6f, 1.0f), 16));
    EXPECT_TRUE(testsupport::gridsEqual(expected, dab8(16, 16, 8, 8, 100.0f, 1.0f), 16));
    obj.zoomRate = 37;
    ren.endRender();
    EXPECT_EQ(obj.zoomRate, 100);

    // The spacing of image nibs ignores r.
    EXPECT_FLOAT_EQ(ren.calcPenSpace(1.0f, 0.5f), ren.calcPenSpace(50.0f, 0.5f));
    EXPECT_FLOAT_EQ(ren.calcPenSpace(1.0f, 0.5f), obj.imageRadius * 100 * 0.5f / 100.0f);

    ren.setPenShapeObj(nullptr, false, false, false);
    EXPECT_FALSE(ren.FUseBitmap);
    EXPECT_FLOAT_EQ(ren.calcPenSpace(4.0f, 0.5f), 2.0f);
}

TEST_F(PenRender5Test, ParameterChangesReportChanges)
{
    const SPenParam p = penParam(500, 800, 100);
    EXPECT_TRUE(ren.changePenParam(&p));
    EXPECT_FALSE(ren.changePenParam(&p));
    EXPECT_FLOAT_EQ(ren.getRadius(), 5.0f);
    EXPECT_FLOAT_EQ(ren.getMinRadius(), 5.0f);

    EXPECT_TRUE(ren.changeMode(PRMODE_WC, 255, -1, 1));
    EXPECT_TRUE(ren.isEnbRender1());
    EXPECT_FALSE(ren.changeMode(255, 255, -1, 1));
    EXPECT_EQ(ren.FRenderAttr.renderMode, PRMODE_WC);

    SPenRenderAttr a = ren.FRenderAttr;
    a.param2.all = 7;
    a.param3.all = 9;
    EXPECT_TRUE(ren.changeRenderParam(&a, 2));
    EXPECT_EQ(ren.FRenderAttr.param2.all, 7);
    EXPECT_EQ(ren.FRenderAttr.param3.all, 0);
    EXPECT_FALSE(ren.changeRenderAttr(&ren.FRenderAttr, 7));

    // The recorder reads the same records through its interface.
    const IPenRender5& rec = ren;
    evBrush::SPenRenderAttr ra{};
    rec.getRenderAttr(ra);
    EXPECT_EQ(ra.renderMode, PRMODE_WC);
    EXPECT_EQ(ra.param2.all, 7);
    evBrush::SPenParam rp{};
    rec.getPenParam(rp);
    EXPECT_EQ(rp.flatRate, 800);

    EXPECT_FALSE(ren.setStroke(nullptr) == nullptr);
    EXPECT_FALSE(ren.updatePenColor());
}

namespace {

// A random picture: alphas 0, 255 and between, random colours.
void scramble(TMTC& tc, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < tc.m_dwHeight; ++y)
        for (int32_t x = 0; x < tc.m_dwWidth; ++x) {
            uint32_t v = rng();
            const uint32_t k = v >> 30;
            if (k == 0) v &= 0x00FFFFFFu;
            if (k == 1) v |= 0xFF000000u;
            tc.seekBGRA(x, y)->all = v;
        }
}

std::vector<uint32_t> pixelsOf(const TMTC& tc)
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < tc.m_dwHeight; ++y)
        for (int32_t x = 0; x < tc.m_dwWidth; ++x) out.push_back(tc.getColor(x, y));
    return out;
}

// Half of the selection: the masked put's path.
class HalfMask : public Paper::IPaintMask {
public:
    bool hasMask() const override { return true; }
    uint32_t effectMask(int32_t x, int32_t, uint32_t a) const override { return x % 2 ? a : a / 2; }
};

class MaskWindow : public Paper::IPaintWindow {
public:
    const Paper::IPaintMask* mask = nullptr;
    const Paper::IPaintMask* activeMask() const override { return mask; }
    TPoint maskOffset() const override { return {0, 0}; }
    const Paper::IScreenTone* toneMngr() const override { return nullptr; }
    sRGBA calcGradColor(int32_t, int32_t) const override { return sRGBA{}; }
};

}  // namespace

TEST(DabPutTest, OverTableGivesThePaperPutsBytes)
{
    const uint16_t* table = dabPut::overTable();
    const uint32_t colours[] = {0xFF204080, 0x00FFFFFF, 0x80000000, 0xFFFFFFFF};
    const uint32_t unders[] = {0x000000, 0xFFFFFF, 0x7F1080};
    for (uint32_t w = 0; w < 256; ++w)
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t c : colours)
                for (uint32_t u : unders) {
                    sBGRA ref, fast;
                    ref.all = fast.all = (a << 24) | u;
                    Paper::pixelPutOver(&ref, c, w);
                    dabPut::putOver(&fast, c, w, table);
                    ASSERT_EQ(ref.all, fast.all) << w << " " << a;
                }
    // The span form, SSE2, AVX2 and AVX-512: every alpha under every weight,
    // runs not a multiple of four or eight.
    const int keep = rowPut::simdLevel();
    std::vector<sBGRA> row(259), ref(259);
    for (int level : {rowPut::kSimdSSE2, rowPut::kSimdAVX2, rowPut::kSimdAVX512}) {
        rowPut::setSimdLevel(level);
        for (uint32_t c : colours)
            for (uint32_t w = 0; w < 256; ++w) {
                for (uint32_t i = 0; i < row.size(); ++i) row[i].all = ((i % 256) << 24) | (i * 0x10307u & 0xFFFFFF);
                ref = row;
                const int32_t n = 250 + static_cast<int32_t>(w % 10);  // every remainder of eight and four
                for (int32_t i = 0; i < n; ++i) Paper::pixelPutOver(&ref[size_t(i)], c, w);
                dabPut::fillOver(row.data(), c, n, w, table);
                for (uint32_t i = 0; i < row.size(); ++i)
                    ASSERT_EQ(ref[i].all, row[i].all) << "level " << level << " w " << w << " i " << i;
            }
    }
    // The row form with a weight per pixel (0 and 255 among them), runs of
    // 1 to 19 pixels: whole eights, masked and single tails, one masked
    // vector up to sixteen at the AVX-512 level.
    std::mt19937 rnd(7);
    for (int level : {rowPut::kSimdSSE2, rowPut::kSimdAVX2, rowPut::kSimdAVX512}) {
        rowPut::setSimdLevel(level);
        for (uint32_t c : colours)
            for (int32_t round = 0; round < 2000; ++round) {
                const int32_t n = 1 + round % 19;
                sBGRA px[20], want[20];
                uint32_t w[20];
                for (int32_t i = 0; i < 20; ++i) {
                    px[i].all = want[i].all = static_cast<uint32_t>(rnd());
                    const uint32_t r = rnd() % 10;
                    w[i] = r == 0 ? 0 : (r == 1 ? 255 : static_cast<uint32_t>(rnd() % 256));
                    if (i < n) Paper::pixelPutOver(&want[i], c, w[i]);
                }
                sBGRA run[20];
                std::copy(std::begin(px), std::end(px), std::begin(run));
                dabPut::putOverRow(px, c, n, w, table);
                for (int32_t i = 0; i < 20; ++i)
                    ASSERT_EQ(want[i].all, px[i].all) << "level " << level << " n " << n << " w " << w[i] << " at " << i;
                if (level < rowPut::kSimdAVX2 || rowPut::maxSimdLevel() < rowPut::kSimdAVX2) continue;
                const dabPut::SOverRun one{run, w, n};
                dabPut::putOverRunsAVX2(&one, 1, c, table);
                for (int32_t i = 0; i < 20; ++i)
                    ASSERT_EQ(want[i].all, run[i].all) << "runs, level " << level << " n " << n << " at " << i;
            }
    }
    rowPut::setSimdLevel(keep);
    for (uint32_t w = 0; w < 256; ++w)
        for (uint32_t v = 0; v < 256; v += 51)
            for (uint8_t under : {0, 90, 255}) {
                uint8_t ref = under, fast = under;
                Paper::alphaPutMax(&ref, v, w);
                dabPut::putMax(&fast, v, w);
                ASSERT_EQ(ref, fast) << w << " " << v;
            }
}

// Every dab through the inlined puts and span fills gives the bytes of the
// same dab with each pixel through the paper's put slots.
TEST_F(PenRender5Test, FastPutsMatchThePerPixelSlots)
{
    struct Nib {
        int32_t flat, degree;
        bool aa, soft;
    };
    const Nib nibs[] = {{1000, 0, true, false}, {1000, 0, true, true}, {1000, 0, false, false},
                        {550, 300, true, true}, {400, 600, true, false}, {700, 1350, false, true}};
    const float radii[] = {0.4f, 1.5f, 5.3f, 20.0f, 47.5f};
    const float opacities[] = {1.0f, 0.5f, 0.37f};
    // Off the grid, on it, and across each edge of a 96 x 80 image.
    const std::pair<float, float> spots[] = {{40.3f, 37.7f}, {48, 40}, {1.2f, 30}, {94.6f, 78.9f}, {-3, -2.5f}};
    enum Put { kOver, kProtected, kErase, kWatercolour, kMasked };
    MaskWindow window;
    HalfMask half;

    auto paint = [&](Put put, bool plain, float r, float p, TMTC& tc, TChannel& ch) {
        CPenRender5::setPlainPuts(plain);
        stroke.m_bProtectMask = put == kProtected;
        window.mask = put == kMasked ? &half : nullptr;
        Paper::setActiveDrawWindow(&window);
        Paper::setupPixelProcs(stroke);
        ren.changeMode(put == kErase ? PRMODE_Erase : put == kWatercolour ? PRMODE_WC : PRMODE_Std, 255, -1, 0);
        if (put == kWatercolour) {
            SPenRenderAttr attr = ren.FRenderAttr;
            attr.param1.w0 = 60, attr.param1.w1 = 30, attr.param2.w0 = 5;
            ren.changeRenderAttr(&attr, 7);
            stroke.m_penProgress = 3;
            ren.startRender(tc, spots[0].first, spots[0].second, p);
        }
        for (const auto& [x, y] : spots) {
            const SStrokeData l{x, y, p};
            ren.render4chPen(tc, &l, r, 0xFF3060C0);
            ren.render1chPen(ch, &l, r, 200);
        }
        CPenRender5::setPlainPuts(false);
    };
    int32_t seed = 0;
    for (const Nib& n : nibs) {
        setNib(1000, n.flat, n.degree, n.aa);
        SGradeMapParam g{};
        g.mapType = GMAP_LINEAR;
        g.flatRate = n.soft ? 300 : 1000;
        ren.changeGradeParam(&g);
        for (float r : radii)
            for (float p : opacities)
                for (Put put : {kOver, kProtected, kErase, kWatercolour, kMasked}) {
                    TMTC ref(96, 80);
                    scramble(ref, ++seed);
                    TChannel refCh(96, 80);
                    refCh.PixelFill(40);
                    paint(put, true, r, p, ref, refCh);
                    // The fast paths with the SSE2, AVX2 and AVX-512 edge and span forms.
                    for (int level : {rowPut::kSimdSSE2, rowPut::kSimdAVX2, rowPut::kSimdAVX512}) {
                        rowPut::setSimdLevel(level);
                        TMTC fast(96, 80);
                        scramble(fast, seed);
                        TChannel fastCh(96, 80);
                        fastCh.PixelFill(40);
                        paint(put, false, r, p, fast, fastCh);
                        rowPut::setSimdLevel(rowPut::maxSimdLevel());
                        ASSERT_EQ(pixelsOf(ref), pixelsOf(fast)) << "degree " << n.degree << " r " << r << " p " << p
                                                                 << " put " << put << " level " << level;
                        for (int32_t y = 0; y < 80; ++y)
                            for (int32_t x = 0; x < 96; ++x)
                                ASSERT_EQ(*channel::seekPixel8(refCh, x, y), *channel::seekPixel8(fastCh, x, y))
                                    << "8-bit, degree " << n.degree << " r " << r << " p " << p << " x " << x << " y "
                                    << y << " level " << level;
                    }
                }
    }
    ren.changeMode(PRMODE_Std, 255, -1, 0);
    Paper::setActiveDrawWindow(nullptr);

    // An image nib: the per-cell weights through both paths.
    CPenShapeObj obj;
    TChannel ink(9, 7);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) *channel::seekPixel8(ink, x, y) = static_cast<uint8_t>(x * 28 + y * 5);
    ASSERT_TRUE(obj.setImage(&ink, true));
    obj.zoomRate = 300;
    ren.setPenShapeObj(&obj, false, false, false);
    for (bool unprotected : {true, false}) {
        TMTC ref(64, 64), fast(64, 64);
        scramble(ref, 99);
        scramble(fast, 99);
        for (bool plain : {true, false}) {
            CPenRender5::setPlainPuts(plain);
            stroke.m_bProtectMask = !unprotected;
            Paper::setupPixelProcs(stroke);
            for (const float x : {31.4f, 2.0f, 60.5f}) {
                const SStrokeData l{x, 33.3f, 0.6f};
                ren.render4chPen(plain ? ref : fast, &l, 300.0f, 0xFF3060C0);
            }
        }
        CPenRender5::setPlainPuts(false);
        EXPECT_EQ(pixelsOf(ref), pixelsOf(fast)) << unprotected;
    }
    ren.setPenShapeObj(nullptr, false, false, false);
}

// The row-block form against the per-pixel slots where its branches part:
// the profile's kind (two levels, two levels over a floor, falling, falling
// with a flat top and a floor), sub-pixel offsets on both axes, rows shorter
// and longer than eight pixels, opacities, the layer's edges, random, opaque
// and clear pictures, and a half selection.
TEST_F(PenRender5Test, RowBlocksMatchThePerPixelSlotsAtEveryOffset)
{
    struct Profile {
        uint8_t type;
        int16_t flat, add;
    };
    const Profile profiles[] = {{GMAP_LINEAR, 1000, 0}, {GMAP_LINEAR, 1000, 400}, {GMAP_LINEAR, 0, 0},
                                {GMAP_LINEAR, 800, 0},   {GMAP_CIRCLE, 300, 200},  {GMAP_PINTOP, 0, 0}};
    const float radii[] = {1.0f, 2.5f, 3.7f, 5.0f, 8.6f, 20.0f, 41.3f};
    const float fractions[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.77f};
    const float opacities[] = {1.0f, 0.5f, 0.13f};
    enum Canvas { kRandom, kOpaque, kClear };
    MaskWindow window;
    HalfMask half;
    setNib(1000, 1000, 0);
    int32_t round = 0;
    for (const Profile& pf : profiles) {
        SGradeMapParam g{};
        g.mapType = pf.type, g.flatRate = pf.flat, g.addRate = pf.add;
        ren.changeGradeParam(&g);
        for (float r : radii)
            for (float p : opacities) {
                const Canvas canvas = static_cast<Canvas>(round % 3);
                const bool masked = round++ % 4 == 3;
                auto paint = [&](bool plain, TMTC& tc, TChannel& ch) {
                    if (canvas == kRandom)
                        scramble(tc, static_cast<uint32_t>(round));
                    else
                        tc.fillAll(canvas == kOpaque ? 0xFF2050A0 : 0x00000000);
                    ch.PixelFill(canvas == kClear ? 0 : 90);
                    window.mask = masked ? &half : nullptr;
                    Paper::setActiveDrawWindow(&window);
                    Paper::setupPixelProcs(stroke);
                    CPenRender5::setPlainPuts(plain);
                    for (int32_t i = 0; i < 5; ++i)
                        for (int32_t j = 0; j < 5; ++j) {
                            const SStrokeData l{14.0f + 22.0f * i + fractions[j], 12.0f + 12.0f * j + fractions[i], p};
                            ren.render4chPen(tc, &l, r, 0xFF3060C0);
                            ren.render1chPen(ch, &l, r, 200);
                        }
                    // Across the layer's corners.
                    for (const auto& [x, y] : {std::pair{-1.3f, 2.6f}, {117.7f, 70.4f}, {2.2f, 71.5f}}) {
                        const SStrokeData l{x, y, p};
                        ren.render4chPen(tc, &l, r, 0xFF3060C0);
                        ren.render1chPen(ch, &l, r, 200);
                    }
                    CPenRender5::setPlainPuts(false);
                };
                TMTC ref(118, 72), fast(118, 72);
                TChannel refCh(118, 72), fastCh(118, 72);
                paint(true, ref, refCh);
                for (int level : {rowPut::kSimdSSE2, rowPut::kSimdAVX2, rowPut::kSimdAVX512}) {
                    if (level > rowPut::maxSimdLevel()) continue;
                    rowPut::setSimdLevel(level);
                    paint(false, fast, fastCh);
                    rowPut::setSimdLevel(rowPut::maxSimdLevel());
                    const auto where = ::testing::Message() << "profile " << int(pf.type) << "/" << pf.flat << "/"
                                                            << pf.add << " r " << r << " p " << p << " canvas "
                                                            << canvas << " masked " << masked << " level " << level;
                    ASSERT_EQ(pixelsOf(ref), pixelsOf(fast)) << where;
                    for (int32_t y = 0; y < 72; ++y)
                        for (int32_t x = 0; x < 118; ++x)
                            ASSERT_EQ(*channel::seekPixel8(refCh, x, y), *channel::seekPixel8(fastCh, x, y))
                                << where << " 8-bit x " << x << " y " << y;
                }
            }
    }
    Paper::setActiveDrawWindow(nullptr);
}

TEST(DabEdgeTest, ProfileShapesAreRecognised)
{
    // Tables over the squared distance i * i + j * j: two levels, a step
    // down that rises again, and a slope.
    std::vector<uint8_t> two(513 * 513 + 3), bump(513 * 513 + 3), slope(513 * 513 + 3);
    for (int32_t i = 0; i <= 512; ++i)
        for (int32_t j = 0; j <= 512; ++j) {
            const int32_t d = i * i + j * j;
            two[size_t(i * 513 + j)] = d < 262144 ? 255 : 3;
            bump[size_t(i * 513 + j)] = d < 40000 ? 255 : (d < 90000 ? 100 : 120);
            slope[size_t(i * 513 + j)] = static_cast<uint8_t>(255 - std::min(255, d / 2100));
        }
    const dabEdge::SRim rim = dabEdge::rimOf(two.data());
    EXPECT_EQ(rim.from, 262144);
    EXPECT_EQ(rim.alpha, 3);
    EXPECT_TRUE(dabEdge::fallsOf(two.data()));
    EXPECT_LT(dabEdge::rimOf(bump.data()).from, 0);
    EXPECT_FALSE(dabEdge::fallsOf(bump.data()));
    EXPECT_LT(dabEdge::rimOf(slope.data()).from, 0);
    EXPECT_TRUE(dabEdge::fallsOf(slope.data()));
    // One entry off the two levels, and a table of 255 only.
    two[size_t(300 * 513 + 5)] = 4;
    EXPECT_LT(dabEdge::rimOf(two.data()).from, 0);
    std::vector<uint8_t> flat(513 * 513 + 3, 255);
    EXPECT_LT(dabEdge::rimOf(flat.data()).from, 0);
    // Where the processor has AVX2 the over puts work their entries out.
    if (rowPut::maxSimdLevel() >= rowPut::kSimdAVX2) {
        EXPECT_TRUE(dabPut::overEntriesWorkedOut());
    }
}

namespace {

// Renderers share their profile tables: one switching profiles back and
// forth while another paints keeps giving the dabs of its own profile.
TEST_F(PenRender5Test, RenderersSharingProfileTablesKeepTheirOwnProfiles)
{
    setNib(1000, 1000, 0);
    const auto profile = [](uint8_t type, int32_t flat) {
        SGradeMapParam g{};
        g.mapType = type;
        g.flatRate = flat;
        return g;
    };
    const SGradeMapParam soft = profile(GMAP_LINEAR, 200), hard = profile(GMAP_LINEAR, 900);
    ren.changeGradeParam(&soft);
    const std::vector<uint8_t> softDab = dab8(64, 64, 31.5f, 30.2f, 20.0f, 1.0f);
    ren.changeGradeParam(&hard);
    const std::vector<uint8_t> hardDab = dab8(64, 64, 31.5f, 30.2f, 20.0f, 1.0f);
    ASSERT_NE(softDab, hardDab);

    CPenRender5 other{&stroke};
    other.setPaper(&paper);
    const SPenParam p = penParam(1000, 1000, 0);
    other.changePenParam(&p);
    for (int round = 0; round < 3; ++round) {
        other.changeGradeParam(round % 2 ? &hard : &soft);
        TChannel ch(64, 64);
        ch.PixelFill(0);
        const SStrokeData l{31.5f, 30.2f, 1.0f};
        other.render1chPen(ch, &l, 20.0f, 255);
        ren.changeGradeParam(round % 2 ? &soft : &hard);
        EXPECT_EQ(dab8(64, 64, 31.5f, 30.2f, 20.0f, 1.0f), round % 2 ? softDab : hardDab) << round;
    }
}

}  // namespace
