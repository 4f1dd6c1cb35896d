// Strokes painted on a paper through its paint levels, recorded and undone.
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke_mngr5.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "document/undo_mngr_ex.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "tests/document/paint_main.h"
#include "tests/document/paper_fixture.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using papertest::FixedProfile;
using testsupport::pixelsOf;
using papertest::HeadlessPalette;
using papertest::HeadlessWindow;
using papertest::PaintMain;

// A palette whose current nib the test chooses.
class NibPalette : public HeadlessPalette {
public:
    // The test sets nib before painting. Null is the default, which the nib test treats as the
    // computed round nib.
    IPenShapeObj* GetPenNibObj() override { return nib; }
    IPenShapeObj* nib = nullptr;
};

// Counts the view repaints while painting.
class CountingWindow : public HeadlessWindow {
public:
    using HeadlessWindow::HeadlessWindow;
    // Each call is counted as one repaint of the view.
    void EraseBrushGhost() override { ++repaints; }
    int repaints = 0;
};

class PaperStrokeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pixel procs are set up before any paper is made.
        Paper::initPixelProcs();
        saved = paperServices::paperEnv();
        // The paper services then read this fixture's main window, palette and profile. The
        // previous environment is kept to put back in TearDown.
        paperServices::paperEnv() = SPaperEnv{&main, &palette, &profile};
    }
    void TearDown() override
    {
        // The paper is destroyed before the saved environment returns, so its teardown still sees
        // this fixture's members.
        Paper::setActiveDrawWindow(nullptr);
        paper.reset();
        paperServices::paperEnv() = saved;
    }

    // A 64 x 48 paper, white opaque layer, with document undo, raised to the
    // level the main window asks for.
    void makePaper(bool raise = true)
    {
        // The window is the paper's view, and the flow is the work image the strokes paint into;
        // the window is given the flow too.
        paper = TPaper::Create(&window);
        ASSERT_TRUE(paper);
        flow = std::make_unique<TFlowImage>(paper.get());
        window.flow = flow.get();
        // Both sizes are 64 x 48, matching the window, so paper, layer and view pixels line up.
        ASSERT_TRUE(paper->eventEditCreate("/tmp/doc/a.lvn", flow.get(), 64, 48, 64, 48, 72, false, false));
        // Document undo is needed by every test that counts undo steps.
        ASSERT_TRUE(paper->makeUndoMngrEx());
        // Raising the paper takes the main window's level, so tests set main.level before calling
        // makePaper.
        if (raise) paper->startPaintModeZB5();
    }
    std::vector<uint32_t> layerPixels(int32_t idx = 0) const { return pixelsOf(*paper->getLayerData(idx)->imageTC); }
    // Event units are the recorder's undo count, one per recorded stroke or step.
    int32_t eventUnits() const { return paper->eventMngr->getUndoCnt(); }

    void paintUndoRedo(ePaintLevel level);

    // Begin at the first sample, add the others, end; answers the end's box.
    sBox paint(const std::vector<SStrokeData>& s, bool undo = true)
    {
        // s must not be empty, since its first sample begins the stroke.
        TStroke* st = &main.stroke;
        EXPECT_TRUE(paper->strokeBegin(flow.get(), st, s[0].x, s[0].y, s[0].p, undo));
        // Every sample after the first is an add; the same undo flag goes to begin, add and end.
        for (size_t i = 1; i < s.size(); ++i)
            EXPECT_TRUE(paper->strokeAdd(flow.get(), st, s[i].x, s[i].y, s[i].p, &window, undo));
        sBox b{};
        // The end's box is returned even when the end fails; the EXPECTs report the failure.
        EXPECT_TRUE(paper->strokeEnd(flow.get(), st, &window, b, undo));
        return b;
    }

    SPaperEnv saved;
    PaintMain main;
    NibPalette palette;
    FixedProfile profile;
    // Sized like the paper, so a whole-paper refresh covers the window.
    CountingWindow window{sSize{64, 48}};
    std::unique_ptr<TPaper> paper;
    std::unique_ptr<TFlowImage> flow;
};

// Turns a point into a pair, so EXPECT_EQ can compare and print it.
std::pair<int32_t, int32_t> xy(const TPoint& p) { return {p.x, p.y}; }

// Five samples from (8, 10) to (50, 30), all inside 64 x 48, with the pressure dropping to 0.6 and
// back to 1.
const std::vector<SStrokeData> kLine = {{8, 10, 1}, {20, 12, 1}, {32, 16, 0.8f}, {44, 20, 0.6f}, {50, 30, 1}};

}  // namespace

TEST_F(PaperStrokeTest, LevelsFollowTheEnginesThePaperHas)
{
    // Not raised, so the paper starts at its lowest new level.
    makePaper(false);
    // A new paper: level 2 and no managers; higher levels are refused.
    EXPECT_EQ(paper->maxPaintLevel, PAINT_LEVEL_zB2);
    EXPECT_FALSE(paper->changePaintLevel(PAINT_LEVEL_zB5));
    EXPECT_FALSE(paper->changePaintLevel(PAINT_LEVEL_zB4));
    EXPECT_EQ(paper->actPaintLevel, PAINT_LEVEL_zB2);
    EXPECT_EQ(paper->m_fnDraw, paperDraw::drawEntry2);

    // Raising makes both managers and takes the main window's level.
    main.level = PAINT_LEVEL_zB4;
    // Makes the level 4 and level 5 managers; the active level follows main.level, here zB4.
    EXPECT_TRUE(paper->startPaintModeZB5());
    ASSERT_NE(paper->strokeMngr4, nullptr);
    ASSERT_NE(paper->strokeMngr5, nullptr);
    EXPECT_EQ(paper->maxPaintLevel, PAINT_LEVEL_zB5);
    EXPECT_EQ(paper->actPaintLevel, PAINT_LEVEL_zB4);
    // strokeMngr is untyped and points at whichever manager the active level uses.
    EXPECT_EQ(paper->strokeMngr, static_cast<void*>(paper->strokeMngr4.get()));
    EXPECT_EQ(paper->m_fnDraw, paperDraw::drawEntry4);
    EXPECT_TRUE(paper->changePaintLevel(PAINT_LEVEL_zB5));
    EXPECT_EQ(paper->strokeMngr, static_cast<void*>(paper->strokeMngr5));
    EXPECT_EQ(paper->m_fnDraw, paperDraw::drawEntry5);
    // Level 1 cannot be reached by changing levels.
    EXPECT_FALSE(paper->changePaintLevel(PAINT_LEVEL_zB1));
    EXPECT_TRUE(paper->changePaintLevel(PAINT_LEVEL_zB2));
    EXPECT_EQ(paper->actPaintLevel, PAINT_LEVEL_zB2);
    // Starting again while already raised returns to the main window's level.
    EXPECT_TRUE(paper->startPaintModeZB5());
    EXPECT_EQ(paper->actPaintLevel, PAINT_LEVEL_zB4);

    // Closing drops both managers and the top level falls back to zB2.
    paper->closePaintModeZB5();
    EXPECT_EQ(paper->maxPaintLevel, PAINT_LEVEL_zB2);
    EXPECT_EQ(paper->actPaintLevel, PAINT_LEVEL_zB2);
    EXPECT_EQ(paper->strokeMngr, nullptr);
    EXPECT_EQ(paper->strokeMngr4, nullptr);
    EXPECT_EQ(paper->strokeMngr5, nullptr);

    // The oldest level drops the document history for the layers' own.
    paper->setDrawProcOld();
    EXPECT_FALSE(paper->isUsingNewUndo());
    EXPECT_FALSE(paper->isDrawProcNew());
    EXPECT_TRUE(paper->getLayerData(0)->hasUndo());
    EXPECT_EQ(paper->maxPaintLevel, PAINT_LEVEL_zB2);
    EXPECT_EQ(paper->actPaintLevel, PAINT_LEVEL_zB1);
    // Only at this oldest level does the old mask mode answer true for LM_MUL.
    EXPECT_TRUE(paper->chkOldMaskMode(0, LM_MUL));
    // Back on the document history, the layer's own undo is gone, and the level ends at zB4 while
    // main.level is zB4.
    paper->changePaintModeZB1toZB2();
    EXPECT_TRUE(paper->isUsingNewUndo());
    EXPECT_FALSE(paper->getLayerData(0)->hasUndo());
    EXPECT_EQ(paper->actPaintLevel, PAINT_LEVEL_zB4);
    EXPECT_FALSE(paper->chkOldMaskMode(0, LM_MUL));
}

TEST_F(PaperStrokeTest, StrokeReachesTheLayerAtItsEndAndUndoRedoGiveTheExactBytes)
{
    for (ePaintLevel level : {PAINT_LEVEL_zB2, PAINT_LEVEL_zB4, PAINT_LEVEL_zB5}) {
        SCOPED_TRACE(int(level));
        main.level = level;
        // makePaper inside raises the paper to main.level, which the helper then checks.
        paintUndoRedo(level);
    }
}

void PaperStrokeTest::paintUndoRedo(ePaintLevel level)
{
    makePaper();
    ASSERT_EQ(paper->actPaintLevel, level);
    const std::vector<uint32_t> before = layerPixels();
    const sRect whole{.x0 = 0, .y0 = 0, .x1 = 64, .y1 = 48};
    // The whole view is drawn once, so there is a screen to compare against.
    paper->updateViewPart(&window, &whole);
    const std::vector<uint32_t> screenBefore = pixelsOf(window.screen);
    const int32_t units = eventUnits();

    TStroke* st = &main.stroke;
    // A recorded begin sets both the paper's and the recorder's stroking state.
    ASSERT_TRUE(paper->strokeBegin(flow.get(), st, kLine[0].x, kLine[0].y, kLine[0].p, true));
    EXPECT_TRUE(paper->nowStroking());
    EXPECT_TRUE(paper->eventMngr->isStroking());
    for (size_t i = 1; i < kLine.size(); ++i) {
        // Until the end, dabs go only to the work image and the view.
        ASSERT_TRUE(paper->strokeAdd(flow.get(), st, kLine[i].x, kLine[i].y, kLine[i].p, &window, true));
        // While painting the layer stays as it was; the view shows the stroke.
        EXPECT_EQ(layerPixels(), before);
    }
    // There are four adds for five samples, while the recorder counts all five including the
    // begin.
    EXPECT_EQ(paper->cntStroking(), int32_t(kLine.size() - 1));
    EXPECT_EQ(paper->eventMngr->strokeTotalCnt, int32_t(kLine.size()));
    EXPECT_NE(pixelsOf(window.screen), screenBefore);
    // (32, 16) is one of the samples. Only the RGB part is compared with white, because alpha is
    // masked off.
    EXPECT_NE(paper->m_vram->getColor(32, 16) & 0xFFFFFF, 0xFFFFFFu);

    sBox box{};
    // The end writes the stroke back to the layer, clears stroking and returns the changed box.
    ASSERT_TRUE(paper->strokeEnd(flow.get(), st, &window, box, true));
    EXPECT_FALSE(paper->nowStroking());
    EXPECT_FALSE(paper->eventMngr->isStroking());
    EXPECT_GT(box.w, 0);
    EXPECT_GT(box.h, 0);
    const std::vector<uint32_t> after = layerPixels();
    EXPECT_NE(after, before);
    // The work image equals the layer again, its alpha is clear.
    EXPECT_EQ(pixelsOf(flow->image()), after);
    // The whole stroke is one event unit and one document undo step.
    EXPECT_EQ(eventUnits(), units + 1);
    EXPECT_EQ(paper->undoMngrEx->getUndoCnt(), 1);
    // The unit opens with the level's stroke begin.
    SEventHdr hdr{};
    // The first header of the last unit names the begin event. The group number expected differs
    // by level.
    ASSERT_TRUE(paper->eventMngr->peekLastUnitHeader(hdr));
    const int beginGroup = level == PAINT_LEVEL_zB2 ? 23 : level == PAINT_LEVEL_zB4 ? 48 : 80;
    EXPECT_EQ(int(hdr.group), beginGroup);

    // The record held the pixels from before the write-back.
    sRect r{};
    // Undo gives back both the layer and the work image, and the view returns to its first
    // picture.
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), 0, r));
    EXPECT_TRUE(testsupport::gridsEqual(before, layerPixels(), 64));
    EXPECT_EQ(pixelsOf(flow->image()), before);
    EXPECT_EQ(pixelsOf(window.screen), screenBefore);
    EXPECT_EQ(eventUnits(), units);
    // The only step has been undone, so nothing more can be undone.
    EXPECT_FALSE(paper->CanLayerUndo(0));

    // Redo replays the stroke to the same pixels and restores the unit count.
    ASSERT_TRUE(paper->eventLayerRedo(flow.get(), 0, r));
    EXPECT_TRUE(testsupport::gridsEqual(after, layerPixels(), 64));
    EXPECT_EQ(pixelsOf(flow->image()), after);
    EXPECT_EQ(eventUnits(), units + 1);
    EXPECT_FALSE(paper->canLayerRedo(0));
}

TEST_F(PaperStrokeTest, ReplayWithoutUndoPaintsTheSameAndLeavesTheHistories)
{
    makePaper();
    const std::vector<uint32_t> before = layerPixels();
    // Recorded first, then undone, to get the target pixels and a state with a redo step waiting.
    paint(kLine, true);
    const std::vector<uint32_t> recorded = layerPixels();
    sRect r{};
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), 0, r));
    ASSERT_EQ(layerPixels(), before);
    const int32_t units = eventUnits();
    const int32_t redo = paper->undoMngrEx->getRedoCnt();

    // With undo false, no unit is recorded and no undo step is pushed. The waiting redo step is
    // not dropped either, so the redo count must stay the same.
    paint(kLine, false);
    EXPECT_EQ(layerPixels(), recorded);
    EXPECT_EQ(eventUnits(), units);
    EXPECT_EQ(paper->undoMngrEx->getUndoCnt(), 0);
    EXPECT_EQ(paper->undoMngrEx->getRedoCnt(), redo);
}

TEST_F(PaperStrokeTest, DegenerateAndHostileStrokesStayOneUndoStep)
{
    // One sample, the same sample repeated, a stroke wholly off the layer and
    // samples far beyond any image: at every level each is one unit and one
    // undo step that gives the layer back.
    const std::vector<std::vector<SStrokeData>> cases = {
        {{20, 20, 1}},
        {{20, 20, 1}, {20, 20, 1}, {20, 20, 1}},
        {{-400, -400, 1}, {-300, -420, 1}},
        {{20, 20, 1}, {1e30f, 5, 1}, {-1e30f, 1e30f, 1}, {30, 30, 2}, {30, 31, -1}},
    };
    for (ePaintLevel level : {PAINT_LEVEL_zB2, PAINT_LEVEL_zB4, PAINT_LEVEL_zB5}) {
        main.level = level;
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "level " << int(level) << " case " << i);
            // Each case gets a fresh paper, so its unit and undo counts start from the same place.
            makePaper();
            const std::vector<uint32_t> before = layerPixels();
            const int32_t units = eventUnits();
            paint(cases[i], true);
            EXPECT_EQ(eventUnits(), units + 1);
            EXPECT_EQ(paper->undoMngrEx->getUndoCnt(), 1);
            sRect r{};
            ASSERT_TRUE(paper->eventLayerUndo(flow.get(), 0, r));
            EXPECT_EQ(layerPixels(), before);
            EXPECT_EQ(eventUnits(), units);
        }
    }
}

TEST_F(PaperStrokeTest, ABeginWhoseEngineCannotStartRecordsNothing)
{
    struct Case {
        const char* what;
        ePaintLevel level;
        bool render;
        int32_t layer;
        float x;
    };
    // A NaN x must make the begin fail.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{"no renderer", PAINT_LEVEL_zB4, false, 0, 10},
                          Case{"no layer", PAINT_LEVEL_zB4, true, 5, 10},
                          Case{"not a number", PAINT_LEVEL_zB4, true, 0, nan},
                          Case{"level 5 without a renderer", PAINT_LEVEL_zB5, false, 0, 10},
                          Case{"level 5 without a layer", PAINT_LEVEL_zB5, true, -1, 10},
                          Case{"level 2 without a layer", PAINT_LEVEL_zB2, true, 7, 10}}) {
        // main.render and main.stroke belong to the fixture and outlive makePaper, so each case
        // changes them and the loop's end puts them back.
        makePaper();
        main.withRender = c.render;
        main.stroke.m_drawLayer = c.layer;
        // The level is forced directly, bypassing changePaintLevel.
        paper->actPaintLevel = c.level;
        const int32_t units = eventUnits();
        // A begin that fails must leave neither the paper nor the recorder stroking, and must add
        // no unit.
        EXPECT_FALSE(paper->strokeBegin(flow.get(), &main.stroke, c.x, 10, 1, true)) << c.what;
        EXPECT_FALSE(paper->nowStroking()) << c.what;
        EXPECT_FALSE(paper->eventMngr->isStroking()) << c.what;
        EXPECT_EQ(eventUnits(), units) << c.what;
        // Adds and ends without a stroke under way do nothing.
        sBox b{};
        // With no stroke under way, add and end both answer false.
        EXPECT_FALSE(paper->strokeAdd(flow.get(), &main.stroke, 20, 20, 1, &window, true)) << c.what;
        EXPECT_FALSE(paper->strokeEnd(flow.get(), &main.stroke, &window, b, true)) << c.what;
        EXPECT_EQ(paper->undoMngrEx->getUndoCnt(), 0) << c.what;
        // Without this reset the next case would inherit this case's renderer flag and layer.
        main.withRender = true;
        main.stroke.m_drawLayer = 0;
    }
}

// Settings the stroke-status record cannot hold: the begin is refused and
// its first dab taken back, leaving the work image, the layer and both
// histories as they were.
TEST_F(PaperStrokeTest, ABeginTheStreamCannotHoldIsRefused)
{
    for (ePaintLevel level : {PAINT_LEVEL_zB4, PAINT_LEVEL_zB5}) {
        SCOPED_TRACE(int(level));
        main.level = level;
        makePaper();
        // Changes the pressure gamma on the manager of the level under test, leaving the other
        // parameters as read.
        auto setGamma = [&](int32_t g) {
            SStrokeParam sp{};
            if (level == PAINT_LEVEL_zB4) {
                paper->strokeMngr4->getParam(sp);
                sp.prsGamma = g;
                paper->strokeMngr4->setParam(&sp);
            } else {
                paper->strokeMngr5->getParam(sp);
                sp.prsGamma = g;
                paper->strokeMngr5->setParam(&sp);
            }
        };
        // 70000 is above 65535, the most 16 bits can hold.
        setGamma(70000);  // beyond the record's 16 bits
        const std::vector<uint32_t> layer = layerPixels();
        const std::vector<uint32_t> work = pixelsOf(flow->image());
        const int32_t units = eventUnits();
        EXPECT_FALSE(paper->strokeBegin(flow.get(), &main.stroke, 20, 20, 1, true));
        EXPECT_FALSE(paper->nowStroking());
        EXPECT_FALSE(paper->eventMngr->isStroking());
        EXPECT_EQ(eventUnits(), units);
        EXPECT_EQ(paper->undoMngrEx->getUndoCnt(), 0);
        EXPECT_EQ(pixelsOf(flow->image()), work);
        EXPECT_EQ(layerPixels(), layer);
        // Every work alpha pixel must be 0, so the first dab was taken back.
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(flow->alpha().getColor(x, y), 0) << x << "," << y;
        // Within the record the same stroke is painted and recorded.
        setGamma(100);
        paint(kLine, true);
        EXPECT_EQ(eventUnits(), units + 1);
        EXPECT_NE(layerPixels(), layer);
    }
}

TEST_F(PaperStrokeTest, AlphaPaintingLaysTheColourThroughTheWorkAlpha)
{
    main.level = PAINT_LEVEL_zB4;
    makePaper();
    SPenRenderAttr attr{};
    // The paper is at zB4, so main.render is the renderer used.
    attr.renderType = 1;  // dabs go to the work alpha
    main.render.changeRenderAttr(&attr, 7);
    ASSERT_TRUE(main.render.isEnbRender1());
    const std::vector<uint32_t> before = layerPixels();
    TStroke* st = &main.stroke;
    ASSERT_TRUE(paper->strokeBegin(flow.get(), st, 10, 10, 1, true));
    ASSERT_TRUE(paper->strokeAdd(flow.get(), st, 30, 10, 1, &window, true));
    // (20, 10) lies midway on the path from (10, 10) to (30, 10), so it must have taken some
    // alpha.
    const uint32_t a = flow->alpha().getColor(20, 10);
    ASSERT_GT(a, 0u);
    // The work image holds the white layer with the colour laid over it at
    // the work alpha's weight.
    const uint32_t laid = flow->image().getColor(20, 10);
    for (int sh : {0, 8, 16}) {
        // This is white blended toward the expected colour, channel by channel. For shift 0 the
        // channel c is 0x20 = 32; with a = 128, (223 * 128 + 127) / 255 = 112, so the expected
        // value is 143. With a = 255 the expected value is 32, the colour itself.
        const int want = 255 - int((255 - ((0xC03020u >> sh) & 255)) * a + 127) / 255;
        EXPECT_NEAR(int((laid >> sh) & 255), want, 1) << sh;
    }
    // (60, 40) is far from the path, so it stays opaque white.
    EXPECT_EQ(flow->image().getColor(60, 40), 0xFFFFFFFFu);
    sBox b{};
    ASSERT_TRUE(paper->strokeEnd(flow.get(), st, &window, b, true));
    // The end clears the work alpha and writes the pixel from the work image unchanged into the
    // layer.
    EXPECT_EQ(flow->alpha().getColor(20, 10), 0);
    EXPECT_EQ(paper->getLayerData(0)->imageTC->getColor(20, 10), laid);
    sRect r{};
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), 0, r));
    EXPECT_EQ(layerPixels(), before);
}

TEST_F(PaperStrokeTest, APenLiftIsAddedSmoothingLevelPlusOneTimes)
{
    makePaper();
    ASSERT_EQ(paper->actPaintLevel, PAINT_LEVEL_zB5);
    // The smoothing level is set to 3, so a pen lift should be added four times.
    ASSERT_TRUE(paper->strokeMngr5->setSmoothLevel(3));
    TStroke* st = &main.stroke;
    ASSERT_TRUE(paper->strokeBegin(flow.get(), st, 8, 8, 1, true));
    // Eight adds at x = 12, 16, ..., 40, with y = 8 + x / 4.
    for (float x = 12; x <= 40; x += 4) ASSERT_TRUE(paper->strokeAdd(flow.get(), st, x, 8 + x / 4, 1, &window, true));
    const int repaints = window.repaints;
    const int32_t added = paper->cntStroking();
    const int32_t recorded = paper->eventMngr->strokeTotalCnt;
    // Pressure 0 is the pen lift.
    ASSERT_TRUE(paper->strokeAdd(flow.get(), st, 44, 20, 0, &window, true));
    // Drawn and repainted four times, recorded and counted once.
    EXPECT_EQ(window.repaints - repaints, 4);
    EXPECT_EQ(paper->cntStroking(), added + 1);
    EXPECT_EQ(paper->eventMngr->strokeTotalCnt, recorded + 1);
    // A begin ends the stroke still under way first; any other pressure is
    // added once.
    const std::vector<uint32_t> before = layerPixels();
    // The earlier stroke is ended and written back, giving one undo step, before the new one
    // begins.
    ASSERT_TRUE(paper->strokeBegin(flow.get(), st, 8, 30, 1, true));
    EXPECT_NE(layerPixels(), before);
    EXPECT_EQ(paper->undoMngrEx->getUndoCnt(), 1);
    const int shown = window.repaints;
    // At 0.01, pressure above zero, the sample is added once, so there is at most one repaint.
    ASSERT_TRUE(paper->strokeAdd(flow.get(), st, 30, 30, 0.01f, &window, true));
    EXPECT_LE(window.repaints - shown, 1);
    // A sample for another level is refused; the end goes through the
    // stroke's own engine.
    EXPECT_FALSE(paper->eventStrokeAdd4(flow.get(), st, 40, 30, 1, &window, true));
    sBox b{};
    // The level 4 end still closes the stroke, through the stroke's own engine, and adds the
    // second undo step.
    EXPECT_TRUE(paper->eventStrokeEnd4(flow.get(), st, &window, b, true));
    EXPECT_FALSE(paper->nowStroking());
    EXPECT_EQ(paper->undoMngrEx->getUndoCnt(), 2);
}

TEST_F(PaperStrokeTest, HistoriesThatDisagreeAreReportedAndTheStepStands)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    // For this test's scope, message boxes go to the fake, which keeps what it was asked to show.
    platform::Scoped<platform::IMessageBoxes> use(boxes);
    makePaper();
    const std::vector<uint32_t> before = layerPixels();
    // Document steps without their event units: the recorder falls behind.
    const int32_t units = eventUnits();
    // units + 1 document steps with no events leave the document history one step ahead of the
    // recorder.
    for (int32_t i = 0; i <= units; ++i) ASSERT_TRUE(paper->pushUndo(0, udcnImageBox));
    // Painted black after the pushes, so the undo must give back the white layer.
    paper->getLayerData(0)->imageTC->fillImageAll(0xFF000000u);
    sRect r{};
    EXPECT_TRUE(paper->eventLayerUndo(flow.get(), 0, r));
    // Reported as repaired (the oldest records, which have no units, go);
    // the step stands.
    EXPECT_EQ(layerPixels(), before);
    EXPECT_EQ(pixelsOf(flow->image()), before);
    std::vector<std::string> texts;
    for (const auto& m : boxes->shown) texts.push_back(m.text);
    // Exactly one message is shown, the repaired text.
    EXPECT_EQ(texts, (std::vector<std::string>{zbRes::loadString(zbStr::S_PAPER_EVENT_REPAIRED)}));
    // After the repair the two histories count the same number of steps.
    EXPECT_EQ(paper->undoMngrEx->getUndoCnt(), eventUnits());
    // Both stepped once, so their redo counts agree: redo warns nothing.
    boxes->shown.clear();
    EXPECT_TRUE(paper->eventLayerRedo(flow.get(), 0, r));
    EXPECT_TRUE(boxes->shown.empty());
    // Redo brings the black fill back.
    EXPECT_EQ(paper->getLayerData(0)->imageTC->getColor(5, 5), 0xFF000000u);
}

TEST_F(PaperStrokeTest, OldestLevelUsesTheLayersOwnHistory)
{
    makePaper(false);
    paper->setDrawProcOld();
    ASSERT_FALSE(paper->isUsingNewUndo());
    // A pen of width 3 in pen mode, for the layer's own engine.
    main.stroke.SetDrawMode(DM_PEN);
    main.stroke.m_penWidth = 3;
    const std::vector<uint32_t> before = layerPixels();
    const int32_t units = eventUnits();
    paint(kLine, true);
    const std::vector<uint32_t> after = layerPixels();
    EXPECT_NE(after, before);
    // The oldest level records no strokes.
    EXPECT_EQ(eventUnits(), units);
    // There is no document history to push to, so the push fails.
    EXPECT_FALSE(paper->pushUndo(0, udcnImageBox));
    ASSERT_TRUE(paper->CanLayerUndo(0));
    sRect r{};
    // The undo comes from the layer's own history.
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), 0, r));
    EXPECT_EQ(layerPixels(), before);
    EXPECT_EQ(pixelsOf(flow->image()), before);
    // Without a document history nothing is redone.
    EXPECT_FALSE(paper->eventLayerRedo(flow.get(), 0, r));
}

TEST_F(PaperStrokeTest, AMaskAndLayerStepRefreshesMasksLayersAndTheView)
{
    makePaper(false);
    CLayerData* ld = paper->getLayerData(0);
    const TPoint pos = ld->viewPos;
    // A layer-and-selection move by (2, 3), pushed before the move.
    ASSERT_TRUE(paper->pushUndo(ld, UDATA(2), UDATA(3), udcnValueLayerSelectPos));
    // The move is applied by hand, 2 left and 3 up, so the undo must bring the position back.
    ld->viewPos = TPoint{pos.x - 2, pos.y - 3};
    // The palette's mask and layer view counts and the window's repaints are taken before the
    // undo, so the refresh can be checked.
    const int masks = palette.maskViews, layers = palette.layerViews, shown = window.repaints;
    sRect r{};
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), 0, r));
    EXPECT_EQ(xy(ld->viewPos), xy(pos));
    EXPECT_GT(palette.maskViews, masks);
    EXPECT_GT(palette.layerViews, layers);
    EXPECT_GT(window.repaints, shown);
}

TEST_F(PaperStrokeTest, GradientPointsBecomeSixteenSixteen)
{
    makePaper(false);
    TPoint p0{}, p1{};
    const TPoint a{3, -2}, b{100, 40};
    ASSERT_TRUE(paper->setGradation(&a, &b));
    paper->getGradationFX(p0, p1);
    // 3 << 16 is 0x30000, and -(2 << 16) is -0x20000.
    EXPECT_EQ(xy(p0), (std::pair<int32_t, int32_t>{3 << 16, -(2 << 16)}));
    EXPECT_EQ(xy(p1), (std::pair<int32_t, int32_t>{100 << 16, 40 << 16}));
    // Fractions round to even; a point too far for 16.16 changes nothing.
    const sFPos fa{0.5f / 65536.0f, 1.5f / 65536.0f}, fb{2.25f, -0.75f};
    ASSERT_TRUE(paper->setGradation(&fa, &fb));
    paper->getGradationFX(p0, p1);
    // 0.5 in 16.16 units rounds to the even 0, and 1.5 rounds to 2.
    EXPECT_EQ(xy(p0), (std::pair<int32_t, int32_t>{0, 2}));
    // 2.25 * 65536 = 147456 = 0x24000, and -0.75 * 65536 = -49152 = -0xC000.
    EXPECT_EQ(xy(p1), (std::pair<int32_t, int32_t>{0x24000, -0xC000}));
    const TPoint far{40000, 0};
    const sFPos nan{std::numeric_limits<float>::quiet_NaN(), 0};
    // 40000 << 16 would be 2,621,440,000, above the int32 maximum.
    EXPECT_FALSE(paper->setGradation(&far, &b));
    EXPECT_FALSE(paper->setGradation(&nan, &fb));
    paper->getGradationFX(p0, p1);
    // Neither refused point changed what was set before.
    EXPECT_EQ(xy(p1), (std::pair<int32_t, int32_t>{0x24000, -0xC000}));

    EXPECT_TRUE(paper->setGradType(gtRot, gmReturn, grEndless, 3));
    // A repeat count of 0 is refused, so the count stays 3.
    EXPECT_FALSE(paper->setGradType(gtRot, gmReturn, grEndless, 0));
    evBrush::SGradAttr attr{};
    paper->getGradType(attr);
    EXPECT_EQ(int(attr.gradType), int(gtRot));
    EXPECT_EQ(attr.gradRepCnt, 3);
    // The defaults are linear, repeated a number of times, with a count of 1.
    paper->dispatchDefaultGradType();
    paper->getGradType(attr);
    EXPECT_EQ(int(attr.gradType), int(gtLinear));
    EXPECT_EQ(int(attr.gradRep), int(grTimes));
    EXPECT_EQ(attr.gradRepCnt, 1);
}

TEST_F(PaperStrokeTest, UndoCountSetsBothLimits)
{
    makePaper();
    profile.undo = 0;
    // 0 sets the document undo limit to 0, and 5 then sets it to 5.
    ASSERT_TRUE(paper->dispatchUndoCount());
    EXPECT_EQ(paper->undoMngrEx->undoMaxCnt, 0);
    profile.undo = 5;
    ASSERT_TRUE(paper->dispatchUndoCount());
    EXPECT_EQ(paper->undoMngrEx->undoMaxCnt, 5);
    paint(kLine, true);
    ASSERT_TRUE(paper->CanLayerUndo(0));
    // Drops every step, so after it neither undo nor redo is possible.
    paper->disposeUndoAll();
    EXPECT_FALSE(paper->CanLayerUndo(0));
    EXPECT_FALSE(paper->canLayerRedo(0));
}

TEST_F(PaperStrokeTest, OldMaskModeMakesTheLowModesOpaqueOnTheOldestLevelOnly)
{
    struct Case {
        bool oldest;
        int lm;
        bool answer;
        uint32_t alpha;
    };
    // At the oldest level, MUL, ADD and SUB make the layer opaque, while STD and -1 answer true
    // but leave its alpha at 0. Above the oldest level, even MUL answers false.
    for (const Case& c : {Case{true, LM_MUL, true, 255}, Case{true, LM_ADD, true, 255}, Case{true, LM_SUB, true, 255},
                          Case{true, LM_STD, true, 0}, Case{true, -1, true, 0}, Case{false, LM_MUL, false, 0}}) {
        SCOPED_TRACE(::testing::Message() << "oldest " << c.oldest << " mode " << c.lm);
        makePaper(false);
        if (c.oldest) paper->setDrawProcOld();
        CLayerData* ld = paper->getLayerData(0);
        // Alpha is cleared first, so a change to opaque can be seen.
        ld->fillAlpha(0);
        EXPECT_EQ(paper->chkOldMaskMode(0, c.lm), c.answer);
        EXPECT_EQ(ld->imageTC->getColor(5, 7) >> 24, c.alpha);
        // The check is made at an inside pixel and at the far corner, to show the whole layer was
        // filled.
        EXPECT_EQ(ld->imageTC->getColor(63, 47) >> 24, c.alpha);
        // A layer that is not there is passed over.
        paper->setOldMaskMode(9, LM_MUL);
    }
}

TEST_F(PaperStrokeTest, ErasingThroughTheWorkAlphaClearsAlphaOrPaintsTheNeutralColour)
{
    // The multiply mode's background colour, without alpha, is what a protected erase leaves.
    const uint32_t neutral = getLayerModeBgColor(LM_MUL) & 0xFFFFFFu;
    for (bool protect : {false, true}) {
        SCOPED_TRACE(protect);
        makePaper(false);
        CLayerData* ld = paper->getLayerData(0);
        ld->mode = LM_MUL;
        ld->imageTC->fillImageAll(0xFF204060u);
        // The layer is set up in the work image before its flag changes.
        ASSERT_TRUE(paper->setFlow(flow.get(), 0, true));
        ld->maskProtected = protect;  // the stroke follows its layer at setup
        // The stroke copies the layer's protection flag when it is set up, so the flag must be set
        // before this call.
        Paper::setupStrokeProcs(main.stroke, paper.get());
        ASSERT_EQ(main.stroke.m_bProtectMask, protect);
        // The erase must leave the put proc as it was.
        const fptrPixelPut4core put = Paper::fnPutBase;
        // Stale work pixels are replaced by the layer's before the erase.
        flow->image().fillBox(0, 0, 64, 48, 0xFF00FF00u);
        // Full alpha is set in 10..17 x 10..17 and half alpha in 20..23 x 10..13.
        flow->alpha().fillBox(10, 10, 8, 8, 255);
        flow->alpha().fillBox(20, 10, 4, 4, 128);
        ASSERT_TRUE(paper->flowBltAlphaEraseMask(flow.get(), &main.stroke, sBox{.x = 0, .y = 0, .w = 40, .h = 30}));
        EXPECT_EQ(Paper::fnPutBase, put);
        // (30, 25) is inside the box with zero alpha, so it now holds the layer's pixel.
        EXPECT_EQ(flow->image().getColor(30, 25), 0xFF204060u);
        EXPECT_EQ(flow->image().getColor(50, 40), 0xFF00FF00u);  // outside the box
        if (protect) {
            // Under protection, full alpha gives the opaque neutral colour, and half alpha gives
            // an opaque blend.
            EXPECT_EQ(flow->image().getColor(12, 12), 0xFF000000u | neutral);
            EXPECT_EQ(flow->image().getColor(21, 11) >> 24, 255u);
            EXPECT_NE(flow->image().getColor(21, 11), 0xFF204060u);
        } else {
            // Without protection, only alpha drops: 255 - 255 = 0 and 255 - 128 = 0x7F.
            EXPECT_EQ(flow->image().getColor(12, 12), 0x00204060u);
            EXPECT_EQ(flow->image().getColor(21, 11), 0x7F204060u);
        }
        // A box of zero width is refused.
        EXPECT_FALSE(paper->flowBltAlphaEraseMask(flow.get(), &main.stroke, sBox{.x = 0, .y = 0, .w = 0, .h = 5}));
    }
}

TEST_F(PaperStrokeTest, AnEraserWhoseDabsGoToTheWorkAlphaErasesTheLayer)
{
    for (ePaintLevel level : {PAINT_LEVEL_zB4, PAINT_LEVEL_zB5}) {
        SCOPED_TRACE(int(level));
        main.level = level;
        makePaper();
        SPenRenderAttr attr{};
        attr.renderMode = PRMODE_Erase;
        // Each level's renderer gets the type that sends its dabs to the work alpha; both
        // renderers are set so the level in use has it.
        attr.renderType = level == PAINT_LEVEL_zB5 ? 17 : 1;
        main.render.changeRenderAttr(&attr, 7);
        main.render5.changeRenderAttr(&attr, 7);
        const std::vector<uint32_t> before = layerPixels();
        paint(kLine, true);
        // Transparent along the line, the colour left as it was; untouched elsewhere.
        const uint32_t on = paper->getLayerData(0)->imageTC->getColor(20, 12);
        EXPECT_LT(on >> 24, 128u);
        EXPECT_EQ(on & 0xFFFFFFu, 0xFFFFFFu);
        EXPECT_EQ(paper->getLayerData(0)->imageTC->getColor(60, 44), 0xFFFFFFFFu);
        // The end clears the work alpha.
        EXPECT_EQ(flow->alpha().getColor(20, 12), 0);
        sRect r{};
        ASSERT_TRUE(paper->eventLayerUndo(flow.get(), 0, r));
        EXPECT_EQ(layerPixels(), before);
        // main persists across iterations, so the renderers go back to their defaults for the next
        // level.
        attr = SPenRenderAttr{};
        main.render.changeRenderAttr(&attr, 7);
        main.render5.changeRenderAttr(&attr, 7);
    }
}

TEST_F(PaperStrokeTest, LiveStrokesPaintWithThePalettesImageNib)
{
    // A nib whose ink is its left half only: a vertical line painted with it
    // lies left of its path, one painted with the computed round nib on both sides.
    TChannel pic(24, 24);
    // Filled with 255, then the left twelve columns with 0.
    pic.fillBox(0, 0, 24, 24, 255);
    pic.fillBox(0, 0, 12, 24, 0);
    CPenShapeObj imageNib;
    // The second argument is true; the test's comment gives the left half as the ink.
    ASSERT_TRUE(imageNib.setImage(&pic, true));
    CPenShapeObj roundNib;
    // A vertical line at x = 32, running from y = 8 to 40 and crossing row 24.
    const std::vector<SStrokeData> down = {{32, 8, 1}, {32, 16, 1}, {32, 24, 1}, {32, 32, 1}, {32, 40, 1}};
    // Pixels changed left and right of the path, row 24.
    auto sides = [&](IPenShapeObj* nib) {
        palette.nib = nib;
        // Each call gets a fresh paper, so the layers compared all start white.
        makePaper();
        const std::vector<uint32_t> before = layerPixels();
        paint(down, true);
        const std::vector<uint32_t> after = layerPixels();
        int left = 0, right = 0;
        for (int32_t x = 0; x < 64; ++x) {
            // Rows are 64 pixels wide, so row 24 starts at index 1536.
            const size_t i = size_t(24 * 64 + x);
            if (after[i] == before[i]) continue;
            (x < 32 ? left : right) += 1;
        }
        return std::pair<int, int>{left, right};
    };
    for (ePaintLevel level : {PAINT_LEVEL_zB4, PAINT_LEVEL_zB5}) {
        SCOPED_TRACE(int(level));
        main.level = level;
        // With no palette nib, the line is even on both sides to within one pixel.
        const auto [l0, r0] = sides(nullptr);
        EXPECT_GT(l0, 0);
        EXPECT_NEAR(l0, r0, 1);
        const auto [l1, r1] = sides(&imageNib);
        EXPECT_GT(l1, 0);
        // With the image nib, the right side has less than a third of the left side's changed
        // pixels.
        EXPECT_LT(r1 * 3, l1) << l1 << " " << r1;
        // A standard nib from the palette takes the picture away again.
        EXPECT_EQ(sides(&roundNib), (std::pair<int, int>{l0, r0}));
    }
}

namespace {

// The box a stroke ends with is in its layer's pixels; the thumbnail is laid
// out in the paper's. On a moved layer the refresh after a stroke still
// reaches every thumbnail pixel the stroke changed: the thumbnail equals one
// drawn whole.
TEST_F(PaperStrokeTest, AStrokeOnAMovedLayerRefreshesItsThumbnailWhereItPainted)
{
    makePaper();
    // Layer 1 is 96 x 72, larger than the 64 x 48 paper.
    ASSERT_TRUE(paper->eventLayerAdd(flow.get(), 1, 96, 72, LM_STD, 255, true, true));
    ASSERT_TRUE(paper->EventLayerActive(flow.get(), 1));
    // A recorded move by (-20, -12), so layer and paper pixels no longer coincide.
    ASSERT_TRUE(paper->eventLayerMove(flow.get(), 1, -20, -12, true));
    CLayerData* ld = paper->getLayerData(1);
    ASSERT_NE(xy(ld->viewPos), xy(TPoint{0, 0}));
    // Drawn whole before painting, to have a baseline and a clean preview.
    ld->updatePreview();
    const std::vector<uint32_t> before = pixelsOf(*ld->previewTC);
    // Paints on layer 1 with a 6-wide pen.
    main.stroke.m_drawLayer = 1;
    main.stroke.m_penWidth = 6;
    // The box is in layer 1's pixels.
    const sBox box = paint(kLine);
    // The refresh is limited to the stroke's box.
    paper->strokePreviewRefresh(1, box);
    const std::vector<uint32_t> refreshed = pixelsOf(*ld->previewTC);
    ASSERT_NE(refreshed, before) << "the stroke shows in the thumbnail";
    ld->updatePreview();
    // A whole redraw must change nothing, so the limited refresh already reached every thumbnail
    // pixel the stroke changed.
    EXPECT_EQ(refreshed, pixelsOf(*ld->previewTC));
}

}  // namespace
