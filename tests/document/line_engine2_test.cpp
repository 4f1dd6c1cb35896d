#include "document/line_engine2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "brush/ex_paint2.h"
#include "document/paint_procs.h"
#include "raster/block_vmtc.h"
#include "raster/channel_draw.h"
#include "raster/mtc_draw.h"
#include "raster/paper_pixel.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

using testsupport::gridsEqual;
using testsupport::pixelsOf;

namespace {

sBGRA px(uint32_t v)
{
    sBGRA c;
    c.all = v;
    return c;
}

// The paper: one layer (index 0) whose view position is `view`.
struct FakePaper : ILineEngine2Paper {
    TPoint view{0, 0};
    CBlockVMTC* layer = nullptr;
    void convVramPosToLayerPos(int32_t, float& x, float& y) const override
    {
        x += static_cast<float>(view.x);
        y += static_cast<float>(view.y);
    }
    CBlockVMTC* getLayerImage(int32_t idx) const override { return idx == 0 ? layer : nullptr; }
};

// The window's work image.
struct FakeFlow {
    TMTC image;
    TChannel alpha;
    FakeFlow(int w, int h, uint32_t fill = 0xFFFFFFFF)
    {
        EXPECT_TRUE(image.Resize(w, h));
        image.fillAll(fill);
        testsupport::loadPixels(alpha, w, h, std::vector<uint8_t>(size_t(w * h), 0));
    }
};

class LineEngine2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        Paper::initPixelProcs();
        Paper::setActiveDrawWindow(nullptr);
        stroke.m_penWidth = 4;
        stroke.m_opaque = 1;
    }
    void TearDown() override { Paper::setupPixelProcs(stroke); }

    // A new stroke at P0 in draw mode dm, then the segment P0 -> P1 (paper pixels).
    void segment(FakeFlow& flow, TDrawMode dm, SStrokeData p0, SStrokeData p1)
    {
        stroke.m_drawMode = dm;
        stroke.initBeginStroke(nullptr, flow.image, paper.view, p0.x, p0.y, p0.p);
        Paper::setupPixelProcs(stroke);
        stroke.setStrokePos(p0.x, p0.y, p0.p, p1.x, p1.y, p1.p);
        dirW = false;
        dirWold = -1;
        lastPos = sFPos{0, 0};
        draw(flow);
    }

    void draw(FakeFlow& flow)
    {
        lineEngine2::Draw2(paper, SLineEngine2Dir{dirW, dirWold, lastPos}, flow.image, flow.alpha, stroke);
    }

    TStroke stroke;
    FakePaper paper;
    // The paper's direction fields.
    bool dirW = false;
    int32_t dirWold = -1;
    sFPos lastPos{0, 0};
};

// ---------------------------------------------------------------- the walk

// How a dab was expected to be drawn, in layer coordinates.
struct Expect {
    // D disc, A anti-aliased disc (rows then columns), C column span, R row
    // span, B airbrush, E erase
    char kind;
    float w, q, x, y;
};

void paintExpected(FakeFlow& ref, const std::vector<Expect>& dabs, uint32_t colour, float opacity)
{
    for (const Expect& e : dabs) {
        switch (e.kind) {
        case 'D':
            channelDraw::exDrawCircle8(ref.alpha, e.x, e.y, e.w, 255, e.q, true, false);
            break;
        case 'A':
            exPaint2::drawAntiDiscRows(ref.alpha, 255, e.q, e.w, e.x, e.y);
            exPaint2::drawAntiDiscColumns(ref.alpha, 255, e.q, e.w, e.x, e.y);
            break;
        case 'C':
            exPaint2::drawAntiSpanColumn(ref.alpha, 255, e.q, e.w, e.x, e.y);
            break;
        case 'R':
            exPaint2::drawAntiSpanRow(ref.alpha, 255, e.q, e.w, e.y, e.x);
            break;
        case 'B':
            exPaint2::drawAirDab(ref.image, colour, opacity * e.q, e.w, e.x, e.y);
            break;
        case 'E': {
            const Paper::CPixelProcSaver<fptrPixelPut4core> saver(Paper::fnPutBase, Paper::alphaErase);
            mtcDraw::exDrawCircle(ref.image, e.x, e.y, e.w, 0x00FFFFFF, opacity * e.q, true, false);
            break;
        }
        }
    }
}

struct WalkCase {
    const char* name;
    TDrawMode dm;
    float width;
    bool ifSize, ifTrans;
    float penMin, spacing;
    SStrokeData p0, p1;  // paper pixels; the layer sits at view (2, 1)
    std::vector<Expect> dabs;
    int32_t steps;
    sFPos lastPos;
};

TEST_F(LineEngine2, WalkPlacesTheDabsTheFormulasGive)
{
    paper.view = TPoint{2, 1};
    const std::vector<WalkCase> cases = {
        // Four steps of one pixel from the pixel centre; the first five dabs are whole discs.
        {"pen short", DM_PEN, 4, false, false, 0, 0, {-1, 1, 1}, {3, 1, 1},
         {{'D', 4, 1, 1.5f, 2.5f}, {'D', 4, 1, 2.5f, 2.5f}, {'D', 4, 1, 3.5f, 2.5f}, {'D', 4, 1, 4.5f, 2.5f}},
         4, {5.5f, 2.5f}},
        // After five dabs only the span across the motion: columns along x ...
        {"pen along x", DM_PEN, 4, false, false, 0, 0, {-1, 3, 1}, {6, 3, 1},
         {{'D', 4, 1, 1.5f, 4.5f}, {'D', 4, 1, 2.5f, 4.5f}, {'D', 4, 1, 3.5f, 4.5f}, {'D', 4, 1, 4.5f, 4.5f},
          {'D', 4, 1, 5.5f, 4.5f}, {'C', 4, 1, 6.5f, 4.5f}, {'C', 4, 1, 7.5f, 4.5f}},
         7, {8.5f, 4.5f}},
        // ... rows along y.
        {"pen along y", DM_PEN, 4, false, false, 0, 0, {2, 0, 1}, {2, 7, 1},
         {{'D', 4, 1, 4.5f, 1.5f}, {'D', 4, 1, 4.5f, 2.5f}, {'D', 4, 1, 4.5f, 3.5f}, {'D', 4, 1, 4.5f, 4.5f},
          {'D', 4, 1, 4.5f, 5.5f}, {'R', 4, 1, 4.5f, 6.5f}, {'R', 4, 1, 4.5f, 7.5f}},
         7, {4.5f, 8.5f}},
        // Width 1.5: half steps, twice the count, every step a dab.
        {"pen thin", DM_PEN, 1.5f, false, false, 0, 0, {-1, 0, 1}, {1, 0, 1},
         {{'A', 1.5f, 1, 1.5f, 1.5f}, {'A', 1.5f, 1, 2.0f, 1.5f}, {'A', 1.5f, 1, 2.5f, 1.5f},
          {'A', 1.5f, 1, 3.0f, 1.5f}},
         4, {3.5f, 1.5f}},
        // Below width 8 every step gets a dab, although ceil(7 / 6) = 2 ...
        {"pen width 7", DM_PEN, 7, false, false, 0, 0, {-1, 3, 1}, {1, 3, 1},
         {{'D', 7, 1, 1.5f, 4.5f}, {'D', 7, 1, 2.5f, 4.5f}}, 2, {3.5f, 4.5f}},
        // ... from 8 on the pen's spacing counts: ceil(9 / 6) = 2.
        {"pen width 9", DM_PEN, 9, false, false, 0, 0, {-1, 3, 1}, {2, 3, 1},
         {{'D', 9, 1, 1.5f, 4.5f}, {'D', 9, 1, 3.5f, 4.5f}}, 3, {4.5f, 4.5f}},
        // The eraser halves its steps below width 3.
        {"erase thin", DM_ERASE, 2.5f, false, true, 0, 0, {-1, 0, 0.5f}, {1, 0, 0.5f},
         {{'E', 2.5f, 0.5f, 1.5f, 1.5f}, {'E', 2.5f, 0.5f, 2.0f, 1.5f}, {'E', 2.5f, 0.5f, 2.5f, 1.5f},
          {'E', 2.5f, 0.5f, 3.0f, 1.5f}},
         4, {3.5f, 1.5f}},
        // Tapering to pressure 0: the thin end alone halves the steps.
        {"pen tapering", DM_PEN, 4, true, false, 0, 0, {-1, 0, 1}, {1, 0, 0},
         {{'D', 4, 1, 1.5f, 1.5f}, {'D', 3, 1, 2.0f, 1.5f}, {'A', 2, 1, 2.5f, 1.5f}, {'A', 1, 1, 3.0f, 1.5f}},
         4, {3.5f, 1.5f}},
        // Shorter than a pixel: one step of the whole difference.
        {"pen half pixel", DM_PEN, 4, false, false, 0, 0, {-1, 0, 1}, {-0.5f, 0.25f, 1},
         {{'D', 4, 1, 1.5f, 1.5f}}, 1, {2.0f, 1.75f}},
        // Diagonal: both axes move by one.
        {"pen diagonal", DM_PEN, 4, false, false, 0, 0, {0, 0, 1}, {-2, 2, 1},
         {{'D', 4, 1, 2.5f, 1.5f}, {'D', 4, 1, 1.5f, 2.5f}}, 2, {0.5f, 3.5f}},
        // Pressure 0 -> 1 moves the width from the minimum (penMin per cent)
        // and the opacity with it; spacing ceil(0.3 x 6) = 2.
        {"airbrush pressure", DM_AIRBRUSH, 6, true, true, 50, 0.3f, {0, 3, 0}, {4, 3, 1},
         {{'B', 3.0f, 0.0f, 2.5f, 4.5f}, {'B', 4.5f, 0.5f, 4.5f, 4.5f}}, 4, {6.5f, 4.5f}},
        // Without the size switch the width stays, whatever the minimum.
        {"airbrush fixed width", DM_AIRBRUSH, 3, false, true, 50, 0.01f, {0, 3, 0.5f}, {2, 3, 0.5f},
         {{'B', 3.0f, 0.5f, 2.5f, 4.5f}, {'B', 3.0f, 0.5f, 3.5f, 4.5f}}, 2, {4.5f, 4.5f}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        stroke.m_penWidth = c.width;
        stroke.m_penIfSize = c.ifSize;
        stroke.m_penIfTrans = c.ifTrans;
        stroke.m_penMin = c.penMin;
        stroke.m_penSpacing = c.spacing;
        stroke.m_drawColor = 0x00FF0000;
        stroke.m_opaque = 0.5f;
        FakeFlow flow(12, 12), ref(12, 12);
        segment(flow, c.dm, c.p0, c.p1);
        paintExpected(ref, c.dabs, stroke.m_drawColor, 0.5f);
        EXPECT_TRUE(gridsEqual(pixelsOf(ref.alpha), pixelsOf(flow.alpha), 12));
        EXPECT_TRUE(gridsEqual(pixelsOf(ref.image), pixelsOf(flow.image), 12));
        EXPECT_EQ(stroke.m_penCount, c.steps);
        EXPECT_EQ(stroke.m_penPutCount, uint32_t(c.dabs.size()));
        EXPECT_FLOAT_EQ(lastPos.x, c.lastPos.x);
        EXPECT_FLOAT_EQ(lastPos.y, c.lastPos.y);
        EXPECT_EQ(dirWold, dirW ? 1 : 0);
    }
}

TEST_F(LineEngine2, MinimumWidthRateComesFromTheModeForOldStrokes)
{
    // The watercolour's own rate (0.333) for version 0, the stroke's minimum
    // (10 %) from version 1 on: width 6, pressure 0 at the first dab.
    stroke.m_penIfSize = true;
    stroke.m_penMin = 10;
    stroke.m_penWidth = 6;
    stroke.m_penSpeed = 0;
    for (const auto& [version, width] : {std::pair{0, 6 * 0.333f}, std::pair{1, 0.6f}}) {
        SCOPED_TRACE(version);
        stroke.m_versionID = version;
        stroke.m_drawColor = 0x000000FF;
        FakeFlow flow(16, 16), ref(16, 16);
        segment(flow, DM_WC, {8, 8, 0}, {8.5f, 8, 0});
        // One dab of the drawing colour (speed 0: fully mixed, no pick-up).
        mtcDraw::exDrawCircle(ref.image, 8.5f, 8.5f, width, 0x000000FF, 0.35f, true, false);
        EXPECT_TRUE(gridsEqual(pixelsOf(ref.image), pixelsOf(flow.image), 16));
    }
}

TEST_F(LineEngine2, GammaShapesPressure)
{
    // p ^ 2: pressure 0.5 at both ends is 0.25 at the dab.
    stroke.m_penGamma = 2;
    stroke.m_penIfTrans = true;
    stroke.m_penSpacing = 1;
    stroke.m_drawColor = 0x00FF0000;
    FakeFlow flow(8, 8), ref(8, 8);
    segment(flow, DM_AIRBRUSH, {2, 2, 0.5f}, {2.5f, 2, 0.5f});
    exPaint2::drawAirDab(ref.image, 0x00FF0000, 0.25f, 4, 2.5f, 2.5f);
    EXPECT_TRUE(gridsEqual(pixelsOf(ref.image), pixelsOf(flow.image), 8));
}

// ---------------------------------------------------------------- dabs

TEST_F(LineEngine2, EraseTakesAlphaUnlessTransparencyIsProtected)
{
    for (bool protect : {false, true}) {
        SCOPED_TRACE(protect);
        stroke.m_bProtectMask = protect;
        stroke.m_opaque = 1;
        FakeFlow flow(12, 12, 0xFF000080);
        segment(flow, DM_ERASE, {5, 5, 1}, {5.5f, 5, 1});
        const Paper::fptrPutTC before = Paper::fnPutTC;
        const sBGRA centre = px(flow.image.getColor(5, 5));
        if (protect) {
            EXPECT_EQ(centre.all, 0xFFFFFFFFu) << std::hex << centre.all;  // the neutral colour, alpha kept
        } else {
            EXPECT_EQ(centre.A, 0);                  // erased
            EXPECT_EQ(centre.all & 0xFFFFFF, 0x80u);  // colour untouched
        }
        EXPECT_EQ(flow.image.getColor(0, 0), 0xFF000080u);  // outside the disc
        EXPECT_EQ(Paper::fnPutTC, before);
        EXPECT_EQ(Paper::fnPutBase, protect ? stdPaint::putAlphaRGB : Paper::pixelPutOver);
    }
}

TEST_F(LineEngine2, DarkenAndLightenGoThroughTheCurve)
{
    // Curve of the darken stroke (effect 100: gamma 1.2) lowers a mid grey;
    // the lighten stroke raises it. The drawing colour plays no part.
    for (const auto& [dm, darker] : {std::pair{DM_DARKEN, true}, std::pair{DM_LIGHTEN, false}}) {
        SCOPED_TRACE(int(dm));
        stroke.m_penEffect = 100;
        stroke.m_drawColor = 0x00FF0000;
        stroke.m_penSpacing = 1;
        FakeFlow flow(10, 10, 0xFF808080);
        segment(flow, dm, {4, 4, 1}, {4.5f, 4, 1});
        const sBGRA c = px(flow.image.getColor(4, 4));
        EXPECT_EQ(c.R, c.G);
        EXPECT_EQ(c.G, c.B);
        if (darker)
            EXPECT_LT(c.R, 0x80);
        else
            EXPECT_GT(c.R, 0x80);
        EXPECT_EQ(Paper::fnPutBase, Paper::pixelPutOver);
    }
}

TEST_F(LineEngine2, BlurReadsTheLayerAndBlendsAlpha)
{
    // A layer half opaque black, half transparent: the blur dab on the edge
    // mixes both, the unprotected put moving alpha too.
    CBlockVMTC layer(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) layer.setPixel(x, y, x < 6 ? 0xFF000000u : 0x00FFFFFFu);
    paper.layer = &layer;
    for (bool protect : {false, true}) {
        SCOPED_TRACE(protect);
        stroke.m_bProtectMask = protect;
        stroke.m_penEffect = 50;  // window half size 2
        FakeFlow flow(12, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) flow.image.seekBGRA(x, y)->all = layer.getColor(x, y);
        segment(flow, DM_BLUR, {5, 5, 1}, {5.5f, 5, 1});
        const sBGRA in = px(flow.image.getColor(5, 5)), out = px(flow.image.getColor(6, 5));
        if (protect) {
            EXPECT_EQ(in.A, 255);  // alpha kept
            EXPECT_EQ(out.A, 0);
            EXPECT_GT(in.R, 0);    // the unweighted mean lightens the black side
        } else {
            EXPECT_LT(in.A, 255);
            EXPECT_GT(out.A, 0);
            EXPECT_EQ(in.R, 0);  // premultiplied: only black paint is carried
        }
        EXPECT_EQ(flow.image.getColor(0, 0), 0xFF000000u);
        EXPECT_EQ(Paper::fnPutBase, protect ? stdPaint::putAlphaRGB : Paper::pixelPutOver);
    }
    // No layer image: nothing.
    paper.layer = nullptr;
    FakeFlow flow(12, 12);
    segment(flow, DM_BLUR, {5, 5, 1}, {5.5f, 5, 1});
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>(144, 0xFFFFFFFF), pixelsOf(flow.image), 12));
}

TEST_F(LineEngine2, RubbingDragsColourAlong)
{
    // Left half red, right half blue; a stroke from red into blue carries red.
    FakeFlow flow(24, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 12; x < 24; ++x) flow.image.seekBGRA(x, y)->all = 0xFF0000FF;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) flow.image.seekBGRA(x, y)->all = 0xFFFF0000;
    stroke.m_penWidth = 3;
    stroke.m_penSpacing = 0.01f;
    segment(flow, DM_RUBPEN, {8, 5, 1}, {16, 5, 1});
    const sBGRA c = px(flow.image.getColor(14, 5));
    EXPECT_GT(c.R, 0) << std::hex << c.all;
    EXPECT_EQ(flow.image.getColor(23, 0), 0xFF0000FFu);
    EXPECT_EQ(Paper::fnPutBase, Paper::pixelPutOver);
}

// Green paper, blue towards the top and left (x or y <= 4), red towards the
// bottom and right (x or y >= 13). A dab of width 4 at (8.5, 8.5) samples
// (8, 13) and (13, 8) in red, (8, 5) and (5, 8) in green: mean (127, 127, 0).
void paintRimFixture(TMTC& tc)
{
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            tc.seekBGRA(x, y)->all = (x <= 4 || y <= 4) ? 0xFF0000FF : (x >= 13 || y >= 13) ? 0xFFFF0000 : 0xFF00FF00;
}

TEST_F(LineEngine2, RubbingFromFarOffMatchesRubbingFromNearby)
{
    // Dabs far off the image are skipped; entering from 1000 pixels away must
    // still smear exactly as entering from 20 pixels away (the patches taken
    // just before the edge included).
    auto rub = [&](float fromX) {
        FakeFlow flow(16, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) flow.image.seekBGRA(x, y)->all = 0xFF000000u | uint32_t(x * 16) << 16;
        stroke.m_penWidth = 3;
        stroke.m_penSpacing = 0.02f;
        segment(flow, DM_RUBPEN, {fromX, 3, 1}, {12, 3, 1});
        return pixelsOf(flow.image);
    };
    const std::vector<uint32_t> near = rub(-20);
    EXPECT_NE(near[3 * 16 + 6], 0xFF600000u);  // smeared
    EXPECT_TRUE(gridsEqual(near, rub(-1000), 16));
}

TEST_F(LineEngine2, WaterColourPicksUpWhatIsUnderTheRim)
{
    struct Case {
        float env;
        sfRGBA penBefore, penAfter;
        float pressure, opacity;  // opacity 0.35, times the pressure when it changes opacity
    };
    const Case cases[] = {
        {0, {10, 20, 30, 0}, {10, 20, 30, 0}, 1, 0.35f},         // env 0 keeps the running colour
        {50, {10, 20, 30, 0}, {15, 25, 25, 0}, 1, 0.35f},        // at most 5 per channel
        {100, {120, 130, 5, 0}, {127, 127, 0, 0}, 0.5f, 0.175f},  // closer than 10: the mean itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        stroke.m_penIfTrans = c.pressure < 1;
        stroke.m_penEnv = c.env;
        stroke.m_penSpeed = 0;
        stroke.m_drawColor = 0x00FF00FF;
        FakeFlow flow(16, 16);
        paintRimFixture(flow.image);
        stroke.m_drawMode = DM_WC;
        stroke.initBeginStroke(nullptr, flow.image, paper.view, 8, 8, 1);
        Paper::setupPixelProcs(stroke);
        stroke.m_wcWork.penCol = c.penBefore;
        stroke.setStrokePos(8, 8, c.pressure, 8.5f, 8, c.pressure);
        draw(flow);
        EXPECT_FLOAT_EQ(stroke.m_wcWork.penCol.r, c.penAfter.r);
        EXPECT_FLOAT_EQ(stroke.m_wcWork.penCol.g, c.penAfter.g);
        EXPECT_FLOAT_EQ(stroke.m_wcWork.penCol.b, c.penAfter.b);
        // The brush: the drawing colour (speed 0), then moved towards the
        // running colour by trunc(2.55 env).
        sBGRA brush = px(0x00FF00FF | (stroke.m_wcWork.blendCol[0].all & 0xFF000000u));
        const uint32_t running =
            (uint32_t(c.penAfter.r) << 16) | (uint32_t(c.penAfter.g) << 8) | uint32_t(c.penAfter.b);
        channel::lerpRGBHalfDiff(&brush, running, static_cast<uint32_t>(2.55L * c.env));
        EXPECT_EQ(stroke.m_wcWork.blendCol[1].all & 0xFFFFFF, brush.all & 0xFFFFFF);
        FakeFlow ref(16, 16);
        paintRimFixture(ref.image);
        mtcDraw::exDrawCircle(ref.image, 8.5f, 8.5f, 4, stroke.m_wcWork.blendCol[1].all, c.opacity, true, false);
        EXPECT_TRUE(gridsEqual(pixelsOf(ref.image), pixelsOf(flow.image), 16));
    }
}

TEST_F(LineEngine2, SecondBlurUnknownModesAndAStillPenPaintNothing)
{
    FakeFlow flow(8, 8);
    segment(flow, DM_BLUR2, {1, 1, 1}, {5, 1, 1});
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>(64, 0), pixelsOf(flow.alpha), 8));
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>(64, 0xFFFFFFFF), pixelsOf(flow.image), 8));
    EXPECT_EQ(stroke.m_penPutCount, 4u);  // the walk still counts its dabs

    segment(flow, static_cast<TDrawMode>(9), {1, 1, 1}, {5, 1, 1});
    EXPECT_EQ(stroke.m_penCount, 0);
    EXPECT_EQ(stroke.m_penPutCount, 0u);

    // A pen held still: no step, the direction history untouched.
    segment(flow, DM_PEN, {3, 3, 1}, {3, 3, 1});
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>(64, 0), pixelsOf(flow.alpha), 8));
    EXPECT_EQ(stroke.m_penCount, 0);
    EXPECT_EQ(dirWold, -1);
}

// ---------------------------------------------------------------- update box

TEST_F(LineEngine2, MoveRangeCoversEveryPaintedPixel)
{
    paper.view = TPoint{3, 2};
    stroke.m_penWidth = 5;
    FakeFlow flow(32, 32);
    segment(flow, DM_PEN, {4, 6, 1}, {15, 11, 1});
    sBox box;
    stroke.GetMinimumMoveRange(box);
    EXPECT_EQ(box.x % 2, 0);
    EXPECT_EQ(box.y % 2, 0);
    EXPECT_EQ(box.w % 2, 0);
    EXPECT_EQ(box.h % 2, 0);
    int painted = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (flow.alpha.getColor(x, y) == 0) continue;
            ++painted;
            // Painted in layer pixels; the box is in paper pixels.
            const int px = x - paper.view.x, py = y - paper.view.y;
            EXPECT_TRUE(px >= box.x && px < box.x + box.w && py >= box.y && py < box.y + box.h)
                << px << "," << py;
        }
    EXPECT_GT(painted, 50);
}

// ---------------------------------------------------------------- hostile strokes

TEST_F(LineEngine2, HostileSamplesNeitherHangNorCrash)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float width;
        SStrokeData p0, p1;
    };
    const std::vector<Case> cases = {
        {"nan position", 4, {nan, 1, 1}, {3, 3, 1}},
        {"inf position", 4, {1, 1, 1}, {inf, 3, 1}},
        {"huge segment", 4, {-1e9f, 1, 1}, {1e9f, 1, 1}},
        {"long segment across", 500, {-60000, 3, 1}, {60000, 4, 1}},
        {"far away", 4, {1e30f, 1e30f, 1}, {1e30f, 1e30f + 1e24f, 1}},
        {"nan pressure", 4, {1, 1, nan}, {5, 1, 1}},
        {"negative pressure", 4, {1, 1, -3}, {5, 1, 2}},
        {"zero width", 0, {1, 1, 1}, {5, 5, 1}},
        {"nan width", nan, {1, 1, 1}, {5, 5, 1}},
        {"huge width", 1e9f, {1, 1, 1}, {5, 5, 1}},
    };
    for (TDrawMode dm : {DM_PEN, DM_WC, DM_BLUR, DM_ERASE, DM_AIRBRUSH, DM_RUBPEN, DM_DARKEN}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(int(dm)));
            CBlockVMTC layer(8, 8);
            paper.layer = &layer;
            stroke.m_penWidth = c.width;
            stroke.m_penIfSize = true;
            stroke.m_penIfTrans = true;
            stroke.m_penEffect = 50;
            stroke.m_penEnv = 50;
            stroke.m_penSpeed = 1;
            FakeFlow flow(8, 8);
            segment(flow, dm, c.p0, c.p1);
            EXPECT_LE(stroke.m_penCount, 2 * int32_t(lineEngine2::kMaxSegment));
        }
    }
    paper.layer = nullptr;
}

}  // namespace
