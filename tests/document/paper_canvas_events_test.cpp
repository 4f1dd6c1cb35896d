// Canvas size with its nine placements, crop and resolution: where the old
// pixels and the selections land, that undo and redo exchange whole stacks
// byte for byte, and that changes made without recording drop the history.
#include <gtest/gtest.h>

#include "tests/document/paper_events_fixture.h"

namespace {

using eventtest::kH;
using eventtest::kW;
using eventtest::PaperEventsTest;
using paperhistory::snapshot;

// Takes paper coordinates and adds the layer's viewPos, because a layer image can be offset from
// the paper.
uint32_t paperPixel(const TPaper& p, int32_t layer, int32_t x, int32_t y)
{
    const CLayerData* ld = p.getLayerData(layer);
    return ld->imageTC->getColor(x + ld->viewPos.x, y + ld->viewPos.y);
}

// Gives each test a kW x kH active mask whose selected part is the box at (5, 4) of size 12 x 7,
// so its position can be followed.
void select(TPaper& p)
{
    CMaskData* md = p.maskMngr->getActiveMask();
    md->createMask(kW, kH);
    md->maskTC->fillArea(sBox{.x = 5, .y = 4, .w = 12, .h = 7}, 255);
}

TEST_F(PaperEventsTest, CanvasSizePlacesTheOldCanvasAndUndoGivesItBack)
{
    struct SCase {
        int32_t w, h;
        int32_t place;
        TPoint ofs;  // where the old canvas's corner lands
    };
    // Columns left, centre, right (place / 3); rows top, middle, bottom.
    const SCase cases[] = {
        {50, 36, 0, {0, 0}},  {50, 36, 1, {0, 3}},   {50, 36, 2, {0, 6}},
        {50, 36, 3, {5, 0}},  {50, 36, 4, {5, 3}},   {50, 36, 5, {5, 6}},
        {50, 36, 6, {10, 0}}, {50, 36, 7, {10, 3}},  {50, 36, 8, {10, 6}},
        // Smaller: the old canvas reaches out on the placed sides; odd halves toward zero.
        {29, 23, 4, {-5, -3}}, {29, 23, 8, {-11, -7}}, {29, 23, 0, {0, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " place " << c.place);
        useDoc();
        select(*paper);
        // The mask position and a layer-1 pixel are recorded before the change, to check where
        // each lands.
        const TPoint maskAt = paper->maskMngr->getActiveMask()->viewPos;
        const uint32_t px = paperPixel(*paper, 1, 10, 6);
        const auto before = snapshot(*paper);

        // Place must be in 0 to 8, and recording is on, so the change can be undone.
        ASSERT_TRUE(paper->eventEditResize(flow.get(), c.w, c.h, c.place, 1, true));
        EXPECT_EQ(paper->m_paperSize.x, c.w);
        EXPECT_EQ(paper->m_paperSize.y, c.h);
        for (int32_t i = 0; i < paper->getLayerCount(); ++i) {
            EXPECT_EQ(paper->getLayerData(i)->viewSize.x, c.w);
            EXPECT_EQ(paper->getLayerData(i)->viewSize.y, c.h);
        }
        // The pixel at (10, 6) moves by ofs. The centred 50 x 36 case with (5, 3) implies a 40 x
        // 30 document, and for 29 x 23 centred, (29 - 40) / 2 = -5.5 gives -5.
        EXPECT_EQ(paperPixel(*paper, 1, 10 + c.ofs.x, 6 + c.ofs.y), px);
        const CMaskData* md = paper->maskMngr->getActiveMask();
        // The mask's viewPos moves opposite to the canvas shift, so the selection stays over the
        // same pixels.
        EXPECT_EQ(md->viewPos.x, maskAt.x - c.ofs.x);
        EXPECT_EQ(md->viewPos.y, maskAt.y - c.ofs.y);
        const auto after = snapshot(*paper);

        sRect r{};
        // Undo must restore the whole before snapshot exactly, and redo the after one.
        ASSERT_TRUE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
        EXPECT_TRUE(snapshot(*paper) == before) << before.summary << "\n--\n" << snapshot(*paper).summary;
        ASSERT_TRUE(paper->eventLayerRedo(flow.get(), paper->ActiveLayer(), r));
        EXPECT_TRUE(snapshot(*paper) == after) << after.summary << "\n--\n" << snapshot(*paper).summary;
    }
}

TEST_F(PaperEventsTest, CropKeepsSelectionsOverTheirPixels)
{
    useDoc();
    select(*paper);
    const TPoint maskAt = paper->maskMngr->getActiveMask()->viewPos;
    const uint32_t px = paperPixel(*paper, 0, 12, 22);
    // Cropping the box at (10, 20), 25 x 8, moves the pixel at (12, 22) to (2, 2), and the mask's
    // viewPos grows by the box's corner.
    ASSERT_TRUE(paper->eventEditCrop(flow.get(), 1, sBox{.x = 10, .y = 20, .w = 25, .h = 8}, true, 1));
    EXPECT_EQ(paper->m_paperSize.x, 25);
    EXPECT_EQ(paper->m_paperSize.y, 8);
    EXPECT_EQ(paperPixel(*paper, 0, 2, 2), px);
    const CMaskData* md = paper->maskMngr->getActiveMask();
    EXPECT_EQ(md->viewPos.x, maskAt.x + 10);
    EXPECT_EQ(md->viewPos.y, maskAt.y + 20);
}

TEST_F(PaperEventsTest, CanvasChangesRefuseBadArgumentsAndLeaveNoEvent)
{
    useDoc();
    const auto before = snapshot(*paper);
    const uint32_t len = paper->eventMngr->curLength;
    // Place 9 or -1, width 0 or 40000, a negative crop width, crop argument 7, and resolutions of
    // 0 or 70000 are all refused. The paper, the event length and the record count must stay as
    // they were.
    EXPECT_FALSE(paper->eventEditResize(flow.get(), 50, 36, 9, 1, true));
    EXPECT_FALSE(paper->eventEditResize(flow.get(), 50, 36, -1, 1, true));
    EXPECT_FALSE(paper->eventEditResize(flow.get(), 0, 36, 4, 1, true));
    EXPECT_FALSE(paper->eventEditResize(flow.get(), 40000, 36, 4, 1, false));
    EXPECT_FALSE(paper->eventEditCrop(flow.get(), 1, sBox{.x = 0, .y = 0, .w = -3, .h = 5}, true, 1));
    EXPECT_FALSE(paper->eventEditCrop(flow.get(), 7, sBox{.x = 0, .y = 0, .w = 3, .h = 5}, true, 1));
    EXPECT_FALSE(paper->eventEditResolutionHQ(flow.get(), 50, 0, 1, true));
    EXPECT_FALSE(paper->eventEditResolutionOld(flow.get(), 70000, 10, 1, false));
    EXPECT_TRUE(snapshot(*paper) == before);
    EXPECT_EQ(paper->eventMngr->curLength, len);
    EXPECT_EQ(records(), 0);
}

TEST_F(PaperEventsTest, CanvasChangesWithoutRecordingDisposeOfTheHistory)
{
    using Change = std::function<bool(TPaper&, TFlowImage*)>;
    // Each change runs with recording off, which must drop the undo history.
    const Change changes[] = {
        [](TPaper& p, TFlowImage* f) { return p.eventEditResize(f, 44, 33, 2, 1, false); },
        [](TPaper& p, TFlowImage* f) { return p.eventEditResolutionOld(f, 20, 20, 1, false); },
        [](TPaper& p, TFlowImage* f) { return p.eventEditResolutionHQ2(f, 80, 60, 1, false); },
    };
    for (const Change& change : changes) {
        useDoc();
        select(*paper);
        // The recorded clear leaves one undo record, so a count of zero afterwards proves the
        // history was disposed.
        ASSERT_TRUE(paper->EventLayerClear(flow.get(), 1, true));
        ASSERT_EQ(records(), 1);
        ASSERT_TRUE(change(*paper, flow.get()));
        EXPECT_EQ(records(), 0);
        EXPECT_FALSE(paper->CanLayerUndo(paper->ActiveLayer()));
    }
}

}  // namespace

namespace {

TEST_F(PaperEventsTest, TurningRightThenLeftRestoresEveryLayer)
{
    useDoc();
    // Layer 1 grows beyond the paper on its left and top.
    ASSERT_TRUE(paper->eventLayerMove(flow.get(), 1, 6, 4, false));
    const CLayerData* ld = paper->getLayerData(1);
    const TPoint vp = ld->viewPos;
    const sSize is = ld->imageTC->imageSize;
    const uint32_t px = paperPixel(*paper, 1, 3, 2);
    const auto before = snapshot(*paper);

    // Turning right swaps the paper and image sizes. The layer's new x offset is the image height
    // minus the old y offset plus kH, and its new y offset is the old x.
    ASSERT_TRUE(paper->EventEditRotate(flow.get(), true, true));
    EXPECT_EQ(paper->m_paperSize.x, kH);
    EXPECT_EQ(paper->m_paperSize.y, kW);
    ld = paper->getLayerData(1);
    EXPECT_EQ(ld->imageTC->imageSize.x, is.y);
    EXPECT_EQ(ld->imageTC->imageSize.y, is.x);
    EXPECT_EQ(ld->viewPos.x, is.y - (vp.y + kH));
    EXPECT_EQ(ld->viewPos.y, vp.x);
    // Paper point (x, y) turns right to (H - 1 - y, x).
    EXPECT_EQ(paperPixel(*paper, 1, kH - 1 - 2, 3), px);

    // Turning left undoes the right turn exactly, and undoing both recorded turns also returns to
    // the first snapshot.
    ASSERT_TRUE(paper->EventEditRotate(flow.get(), false, true));
    EXPECT_TRUE(snapshot(*paper) == before) << before.summary << "\n--\n" << snapshot(*paper).summary;
    sRect r{};
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
    EXPECT_TRUE(snapshot(*paper) == before);
}

}  // namespace
