// The paper's side of the free transform, driven through a transformer of
// the test's own that applies as the window's does (event, undo data, new
// state): starting on a layer or falling back to the selection, ending by
// apply or cancel, one undo step giving back layer and selection together,
// the replay codes, the marker table of a drag start, the overlap test and
// the frame box.
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "document/select_transform.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "tests/document/move_transform.h"
#include "tests/document/paper_events_fixture.h"

namespace {

using eventtest::kH;
using eventtest::kW;
using eventtest::PaperEventsTest;
using paperhistory::snapshot;

using transformtest::MoveTransform;
using transformtest::SLog;
using transformtest::TransformWindow;

class TransformEventsTest : public PaperEventsTest {
protected:
    void SetUp() override
    {
        PaperEventsTest::SetUp();
        boxes = std::make_shared<platform::FakeMessageBoxes>();
        savedBoxes = platform::install(std::shared_ptr<platform::IMessageBoxes>(boxes));
    }
    void TearDown() override
    {
        if (paper) {
            paper->doTransformEnd(false);
            paper->setOwner(&window);
        }
        platform::install(savedBoxes);
        PaperEventsTest::TearDown();
    }
    void useTransformDoc(bool withSelection)
    {
        useDoc();
        tw.flow = flow.get();
        tw.paper = paper.get();
        paper->setOwner(&tw);
        if (withSelection) {
            ASSERT_TRUE(paper->eventSelectRect(flow.get(), 1, sFPos{5, 4}, sFPos{17, 12}, matNew, false));
        }
    }
    std::shared_ptr<platform::FakeMessageBoxes> boxes;
    std::shared_ptr<platform::IMessageBoxes> savedBoxes;
    TransformWindow tw;
};

TEST_F(TransformEventsTest, AnAppliedTransformIsOneRecordOneUnitAndOneUndoStep)
{
    // Layer and selection, layer alone, selection alone (an empty layer
    // falls back to the selection).
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        useTransformDoc(kind != 1);
        if (kind == 2) paper->getActiveLayerData()->fillAlpha(0);
        const auto before = paperhistory::snapshot(*paper, true, true);
        const int32_t u0 = units();
        ASSERT_TRUE(paper->doLayerTransform());
        ASSERT_NE(paper->FFreeTransformer, nullptr);
        EXPECT_EQ(tw.log.imageTaken, kind != 2);
        EXPECT_EQ(tw.log.maskTaken, kind != 1);
        paper->doTransformDragStart(sFPos{10, 0});  // inside the frame
        paper->doTransformDrag(sFPos{3, 2}, 3, 2);
        paper->doTransformDragEnd();
        paper->doTransformEnd(true);
        EXPECT_EQ(paper->FFreeTransformer, nullptr);
        EXPECT_EQ(tw.log.applied, 1);
        const auto after = paperhistory::snapshot(*paper, true, true);
        EXPECT_FALSE(after == before);
        EXPECT_EQ(records(), 1);
        EXPECT_EQ(units(), u0 + 1);
        SEventHdr hdr{};
        ASSERT_TRUE(paper->eventMngr->peekLastUnitHeader(hdr));
        EXPECT_EQ(hdr.code, kind == 0 ? 57 : (kind == 1 ? 56 : 32));
        sRect r{};
        ASSERT_TRUE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
        EXPECT_TRUE(paperhistory::snapshot(*paper, true, true) == before);
        EXPECT_EQ(units(), u0);
        ASSERT_TRUE(paper->eventLayerRedo(flow.get(), paper->ActiveLayer(), r));
        EXPECT_TRUE(paperhistory::snapshot(*paper, true, true) == after);
        tw.log = SLog{};
    }
}

TEST_F(TransformEventsTest, EndingWithoutAChangeOrByCancelLeavesNothing)
{
    useTransformDoc(true);
    const auto before = paperhistory::snapshot(*paper, true, true);
    const uint32_t len = paper->eventMngr->curLength;
    ASSERT_TRUE(paper->doLayerTransform());
    EXPECT_FALSE(paper->doLayerTransform());  // one at a time
    paper->doTransformEnd(true);              // nothing rendered: a cancel
    EXPECT_EQ(tw.log.applied, 0);
    EXPECT_EQ(tw.log.cancelled, 1);
    ASSERT_TRUE(paper->doSelectTransform());
    paper->doTransformKeyMove(TPoint{2, 1});
    EXPECT_EQ(tw.last->typeAtOption, 16);
    EXPECT_EQ(tw.last->FTransformType, 99);
    paper->doTransformEnd(false);
    EXPECT_EQ(tw.log.cancelled, 2);
    EXPECT_TRUE(paperhistory::snapshot(*paper, true, true) == before);
    EXPECT_EQ(paper->eventMngr->curLength, len);
    EXPECT_EQ(records(), 0);
}

TEST_F(TransformEventsTest, NothingToTransformWarnsAndKeepsNoTransformer)
{
    useTransformDoc(false);
    paper->getActiveLayerData()->fillAlpha(0);
    EXPECT_FALSE(paper->canLayerTransform());
    EXPECT_FALSE(paper->doLayerTransform());
    EXPECT_EQ(paper->FFreeTransformer, nullptr);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, zbRes::loadString(zbStr::S_GROUP_CANNOT_TRANSFORM));
    // A window without a transformer: nothing starts, nothing is shown.
    tw.refuse = true;
    EXPECT_FALSE(paper->doSelectTransform());
    EXPECT_EQ(boxes->shown.size(), 1u);
}

TEST_F(TransformEventsTest, ADragStartChoosesTheTransformKindByMarker)
{
    useTransformDoc(true);
    ASSERT_TRUE(paper->doLayerTransform());
    const struct {
        int32_t marker, type, last;
    } cases[] = {{8, 16, 8}, {0, 13, 0}, {7, 13, 7}, {10, 12, 10}, {9, 14, 9}, {11, 14, 11}, {99, 14, 11}};
    for (const auto& c : cases) {
        paper->doTransformDragStart(sFPos{float(c.marker), 0});
        EXPECT_EQ(paper->FFreeTransformer->FTransformType, c.type) << c.marker;
        EXPECT_EQ(paper->FFreeTransformer->FLastPressMarker, c.last) << c.marker;
    }
}

TEST_F(TransformEventsTest, ReplayedTransformsByCode)
{
    const sFPos tl{2, 3}, tr{30, 3}, br{30, 20}, bl{2, 20};
    // Code 56 moves the layer only; the selection stays.
    useTransformDoc(true);
    const TPoint maskAt = paper->maskMngr->getActiveMask()->viewPos;
    const uint32_t len = paper->eventMngr->curLength;
    ASSERT_TRUE(paper->eventFreeTransform(tl, tr, br, bl, true, 56));
    EXPECT_EQ(tw.log.applied, 1);
    EXPECT_FALSE(tw.log.maskTaken);
    EXPECT_TRUE(tw.log.imageTaken);
    EXPECT_EQ(paper->maskMngr->getActiveMask()->viewPos.x, maskAt.x);
    EXPECT_EQ(paper->eventMngr->curLength, len);
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(paper->FFreeTransformer, nullptr);
    // 32 the selection only, 57 both.
    tw.log = SLog{};
    ASSERT_TRUE(paper->eventFreeTransform(tl, tr, br, bl, false, 32));
    EXPECT_TRUE(tw.log.maskTaken);
    EXPECT_FALSE(tw.log.imageTaken);
    EXPECT_EQ(paper->maskMngr->getActiveMask()->viewPos.x, maskAt.x - 2);
    tw.log = SLog{};
    ASSERT_TRUE(paper->eventFreeTransform(tl, tr, br, bl, false, 57));
    EXPECT_TRUE(tw.log.maskTaken && tw.log.imageTaken);
    // Other codes and corners that are not numbers are refused.
    tw.log = SLog{};
    EXPECT_FALSE(paper->eventFreeTransform(tl, tr, br, bl, false, 33));
    const sFPos bad{std::numeric_limits<float>::quiet_NaN(), 0};
    EXPECT_FALSE(paper->eventFreeTransform(bad, tr, br, bl, false, 57));
    EXPECT_EQ(tw.log.applied, 0);
}

TEST_F(TransformEventsTest, TheLayerMustMeetTheSelection)
{
    useTransformDoc(false);
    CLayerData* ld = paper->getActiveLayerData();
    ld->fillAlpha(0);
    ld->imageTC->setPixel(36, 25, 0xFF112233u);  // in the block from x = 32
    EXPECT_TRUE(paper->canLayerTransform());  // no selection: any visible pixel
    ASSERT_TRUE(paper->eventSelectRect(flow.get(), 1, sFPos{0, 0}, sFPos{8, 8}, matNew, false));
    EXPECT_FALSE(paper->canLayerTransform());  // the visible block lies beside the selection
    ASSERT_TRUE(paper->eventSelectRect(flow.get(), 1, sFPos{20, 15}, sFPos{34, 27}, matNew, false));
    EXPECT_TRUE(paper->canLayerTransform());
    // The layer's rectangle is taken to the paper: with the paper 32 pixels
    // into the image, its visible block lies at the paper's left edge.
    ASSERT_TRUE(paper->eventSelectRect(flow.get(), 1, sFPos{0, 0}, sFPos{8, 30}, matNew, false));
    EXPECT_FALSE(paper->canLayerTransform());
    ld->viewPos = TPoint{32, 0};
    EXPECT_TRUE(paper->canLayerTransform());
}

TEST_F(TransformEventsTest, TheFrameBoxGrowsWithTheZoom)
{
    useDoc();
    sBox d{};
    // z = 1: v = sqrt(2) * 20 / 2 = 14.14, n = 15; centre (20, 15).
    paper->calcViewBox(d, sBox{.x = 10, .y = 5, .w = 20, .h = 20});
    EXPECT_EQ(d.x, 5);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.w, 30);
    EXPECT_EQ(d.h, 30);
    // z = 2, r = 21: v = sqrt(2) * 21 * 2 / 2 = 29.70, n = 30; centre x 20.5 truncated.
    paper->SetZoomFraction(2, 1);
    paper->calcViewBox(d, sBox{.x = 10, .y = 5, .w = 21, .h = 20});
    EXPECT_EQ(d.x, 20 - 30);
    EXPECT_EQ(d.w, 60);
    // z = 1/2: not halved, v = sqrt(2) * 20 / 0.5 = 56.57, n = 57.
    paper->SetZoomFraction(1, 2);
    paper->calcViewBox(d, sBox{.x = 0, .y = 0, .w = 20, .h = 10});
    EXPECT_EQ(d.x, 10 - 57);
    EXPECT_EQ(d.y, 5 - 57);
    EXPECT_EQ(d.w, 114);
}

}  // namespace
