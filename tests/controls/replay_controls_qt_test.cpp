// The replay's progress bar (texts, bar ends, times across a 32-bit
// millisecond wrap) and the event log (folding repeats, capacity, the kinds
// it never shows, glyph placement).
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/event_list_view.h"
#include "controls/glyph_manager.h"
#include "controls/graphic_progress_bar.h"
#include "list_view_fixture.h"
#include "tests/support/screen_checks.h"

using namespace Appearance;

namespace {

struct ReplayControls : ListViewHost {
    static void SetUpTestSuite()
    {
        ListViewHost::SetUpTestSuite();
        initGlyphManager();
    }
    static void TearDownTestSuite()
    {
        finalGlyphManager();
        ListViewHost::TearDownTestSuite();
    }
};

TEST(ProgressText, EveryTypeAndItsEdges)
{
    using namespace graphicProgress;
    struct Case { TGraphicProgressBarType t; int32_t pos, max; uint64_t elapsed; const char* text; };
    const Case cases[] = {
        {gpbPercent, 5, 0, 0, "100.00%"},
        {gpbPercent, 0, 100, 0, "0.00%"},
        {gpbPercent, 1, 3, 0, "33.33%"},
        {gpbPercent, 150, 100, 0, "100.00%"},
        {gpbPosition, 12, 345, 0, "12 / 345"},
        {gpbPastTime, 0, 10, 3723004, "経過: 1:02:03.004"},
        {gpbRestTime, 0, 10, 3723004, "残り: 0:00:00.000"},
        {gpbRestTime, 1, 4, 1000, "残り: 0:00:03.000"},
        // (2^31 - 2) steps left after one step of 2^33 ms: far past 2^64 / 2^32.
        {gpbRestTime, 1, INT32_MAX, uint64_t(1) << 33, "残り: 5124095571258:14:42.432"},
        {gpbRestTime, 3, 6, uint64_t(1) << 40, "残り: 305419:53:47.776"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressText(c.t, c.pos, c.max, c.elapsed), c.text) << int(c.t) << " " << c.pos << "/" << c.max;
    EXPECT_EQ(restTime(1, INT32_MAX, uint64_t(1) << 33), uint64_t(INT32_MAX - 1) << 33);
    EXPECT_EQ(nextTextType(gpbPercent), gpbPosition);
    EXPECT_EQ(nextTextType(gpbPosition), gpbPastTime);
    EXPECT_EQ(nextTextType(gpbPastTime), gpbPercent);
    EXPECT_EQ(nextTextType(gpbRestTime), gpbPercent);
}

TEST_F(ReplayControls, ProgressBarEndsAndTimeAcrossAClockWrap)
{
    TGraphicProgressBar bar(&host);
    bar.setGeometry(10, 10, 104, 18);  // inner area 2..102
    bar.show();
    uint64_t now = (uint64_t(1) << 32) + 1500;
    bar.Clock = [&] { return now; };
    struct Case { int32_t pos, max, right; };
    for (const Case& c : {Case{100, 100, 102}, Case{50, 100, 52}, Case{0, 100, 2}, Case{7, 0, 102}}) {
        bar.SetPositions(c.pos, c.max, 0);
        EXPECT_EQ(bar.BarRight(), c.right) << c.pos << "/" << c.max;
    }
    // Started 500 ms before a 32-bit millisecond count would wrap.
    bar.SetTextType(gpbPastTime);
    bar.SetPositions(1, 4, (uint64_t(1) << 32) - 500);
    EXPECT_EQ(bar.Text(), "経過: 0:00:02.000");
    bar.SetTextType(gpbRestTime);
    EXPECT_EQ(bar.Text(), "残り: 0:00:06.000");
    // Fifty days on: past what 32 bits of milliseconds can hold.
    now += 50ull * 24 * 3600000;
    bar.SetTextType(gpbPastTime);
    EXPECT_EQ(bar.Text(), "経過: 1200:00:02.000");

    // The inner bar is highlight-tinted up to its end only; the frame is gray text.
    bar.SetTextType(gpbPercent);
    bar.SetPositions(50, 100, 0);
    const TMemoryGraphic& img = bar.Image();
    EXPECT_NE(*img.Seek(10, 3) & 0xFFFFFF, clBtnFace32 & 0xFFFFFF);
    EXPECT_EQ(*img.Seek(60, 3) & 0xFFFFFF, clBtnFace32 & 0xFFFFFF);
    EXPECT_EQ(*img.Seek(0, 0) & 0xFFFFFF, clGrayText32 & 0xFFFFFF);

    int clicks = 0;
    bar.OnMouseDown = [&](TGraphicProgressBar*, QMouseEvent*) { ++clicks; };
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(30, 9));
    EXPECT_EQ(clicks, 1);

    bar.SetPositions(37, 100, 0);
    QDir().mkpath("screenshots");
    EXPECT_TRUE(bar.grab().save("screenshots/graphic_progress_bar.png"));
}

TEST_F(ReplayControls, EventLogFoldsRepeatsAndKeepsTheNewest)
{
    TEventListView l(&host);
    l.setGeometry(10, 10, 200, 180);
    l.show();
    // Off until the owner switches logging on.
    EXPECT_FALSE(l.AppendItem(ecLayer_Draw_Stroke));
    l.FCanAppend = true;
    const int before = l.FRedraws;
    std::vector<int> redrawnAt;
    for (int i = 1; i <= 25; ++i) {
        const int r = l.FRedraws;
        EXPECT_TRUE(l.AppendItem(ecLayer_Draw_Stroke));
        if (l.FRedraws != r) redrawnAt.push_back(i);
    }
    ASSERT_EQ(l.GetItemCount(), 1);
    EXPECT_EQ(l.GetItemName(0), evnt::getEventCaption(ecLayer_Draw_Stroke) + " × 25");
    EXPECT_EQ(redrawnAt, (std::vector<int>{1, 10, 20}));
    EXPECT_GT(l.FRedraws, before);

    // Never shown.
    for (TEventCode ec : {ecNop, ecEvent_Undo, ecLayer_Property_Activate, ecMask_Property_Activate})
        EXPECT_FALSE(l.AppendItem(ec)) << int(ec);
    EXPECT_EQ(l.GetItemCount(), 1);

    // Other kinds repeat into their own row; alternating kinds make a row each.
    l.Clear();
    EXPECT_EQ(l.GetItemCount(), 0);
    l.AppendItem(ecLayer_Draw_Stroke);
    l.AppendItem(ecLayer_Draw_Stroke);
    EXPECT_EQ(l.GetItemName(0), evnt::getEventCaption(ecLayer_Draw_Stroke) + " × 2");
    for (int i = 0; i < 10; ++i) l.AppendItem(i % 2 ? ecLayer_Draw_Stroke : ecLayer_Property_Offset);
    ASSERT_EQ(l.GetItemCount(), 10);  // the first stroke row fell out
    EXPECT_EQ(l.Item(0)->FCode, ecLayer_Property_Offset);
    EXPECT_EQ(l.Item(0)->FCount, 1);
    EXPECT_EQ(l.GetSelectIndex(), 9);
    EXPECT_EQ(l.Item(9)->FCode, ecLayer_Draw_Stroke);

    // A smaller capacity drops the oldest and keeps the newest selected.
    l.SetDisplayCount(3);
    ASSERT_EQ(l.GetItemCount(), 3);
    EXPECT_EQ(l.Item(2)->FCode, ecLayer_Draw_Stroke);
    EXPECT_EQ(l.GetSelectIndex(), 2);
    l.SetDisplayCount(500);
    EXPECT_EQ(l.GetDisplayCount(), TEventListView::kMaxDisplayCount);

    // Capacity 0 empties the log and stops logging; raised again, a stroke starts a row.
    l.SetDisplayCount(0);
    EXPECT_EQ(l.GetItemCount(), 0);
    EXPECT_FALSE(l.AppendItem(ecLayer_Draw_Stroke));
    l.SetDisplayCount(10);
    EXPECT_TRUE(l.AppendItem(ecLayer_Draw_Stroke));
    EXPECT_EQ(l.GetItemCount(), 1);
    EXPECT_EQ(l.Item(0)->FCount, 1);

    // Nothing can be made, deleted, duplicated or renamed.
    EXPECT_FALSE(l.CreateItem(true));
    EXPECT_FALSE(l.DeleteItem(0, true));
    EXPECT_FALSE(l.DuplicateItem(&l, 0, 0, true));
    EXPECT_EQ(l.GetItemType(0), lviAllFixed);
}

TEST_F(ReplayControls, GlyphCentredOnItsCellEvenWhenLarger)
{
    TEventListView l(&host);
    const TMemoryGraphic& g = zBGlyphManager->GetGlyphs(evnt::getEventGlyph(ecLayer_Draw_Stroke), gsNone);
    ASSERT_EQ(g.FWidth, 24);
    l.FCanAppend = true;
    l.AppendItem(ecLayer_Draw_Stroke);
    // A 19-pixel cell: the glyph overlaps it by 2 on the left and 3 on the right.
    for (int cell : {19, 23}) {
        TMemoryGraphic img(0);
        img.SetSize(40, 40);
        img.Clear();
        TMemoryGraphic ref(0);
        ref.SetSize(40, 40);
        ref.Clear();
        l.DrawPreviewIcon(img, {8, 8, 8 + cell, 8 + cell}, 0, 0);
        const int off = (cell - 24) / 2;
        ref.BlendImage(8 + off, 8 + off, 24, 24, g, 0, 0, blendLinear, blendKeep);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(*img.Seek(x, y), *ref.Seek(x, y)) << cell << " " << x << "," << y;
    }
}

// The log as a replay fills it: twelve strokes in one row with their count,
// then one row per event, the newest in view.
TEST_F(ReplayControls, EventLogShowsTheNewestRowsFolded)
{
    TEventListView l(&host);
    l.setGeometry(0, 0, 220, 160);
    l.show();
    l.FCanAppend = true;
    for (int i = 0; i < 12; ++i) l.AppendItem(ecLayer_Draw_Stroke);
    for (TEventCode ec : {ecLayer_Create_New, ecLayer_Draw_Stroke, ecLayer_Property_Offset, ecLayer_Draw_Stroke})
        l.AppendItem(ec);
    ASSERT_EQ(l.GetItemCount(), 5);
    EXPECT_EQ(l.Item(0)->FCount, 12);
    EXPECT_EQ(l.Item(1)->FCode, ecLayer_Create_New);
    EXPECT_EQ(l.Item(4)->FCount, 1);
    EXPECT_NE(l.GetItemName(0), l.GetItemName(1));
    // The newest row lies in the list's view.
    TRectL r{};
    l.GetItemRect(4, r);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, l.FInnerRect.bottom - l.FInnerRect.top);
    EXPECT_GT(screenCheck::colourCount(l.grab().toImage()), 4);
    QDir().mkpath("screenshots");
    l.grab().save("screenshots/event_list_view.png");
}

}  // namespace
