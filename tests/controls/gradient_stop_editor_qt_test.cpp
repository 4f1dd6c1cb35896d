// The gradient stop bar: clicks select or add, drags move between the
// neighbours, a release outside deletes; joins, splits, mirroring and the
// slot group round trip; the bar's pixels.
#include "brush/color_slot_group.h"

#include <cmath>

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/gradient_stop_editor.h"
#include "controls/system_colors.h"

using namespace Appearance;

namespace {

struct StopEditor : ::testing::Test {
    static void SetUpTestSuite() { initAppearance(); }
    static void TearDownTestSuite() { finalAppearance(); }
    QWidget host;
    TGradientEdit* e = nullptr;
    int changes = 0;
    void SetUp() override
    {
        host.resize(300, 60);
        e = new TGradientEdit(&host);
        e->setGeometry(10, 10, 215, 24);  // span 200: a position p sits at x = 7 + 200 p
        e->OnChange = [this](TGradientEdit*) { ++changes; };
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // Stops at the given positions (inner ones added at the clicks' places).
    void stops(std::initializer_list<float> inner)
    {
        for (float p : inner) ASSERT_GE(e->InsertStop(p, false), 0);
    }
    std::vector<float> positions() const
    {
        std::vector<float> v;
        for (int i = 0; i < e->Count(); ++i) v.push_back(e->Pos(i)->FPosition);
        return v;
    }
    void press(int x, int y = 12) { QTest::mousePress(e, Qt::LeftButton, {}, QPoint(x, y)); }
    void move(int x, int y = 12) { QTest::mouseMove(e, QPoint(x, y)); }
    void release(int x, int y = 12) { QTest::mouseRelease(e, Qt::LeftButton, {}, QPoint(x, y)); }
};

TEST_F(StopEditor, DefaultsAndGeometry)
{
    EXPECT_EQ(e->Count(), 2);
    EXPECT_EQ(e->Capacity(), 256);
    EXPECT_EQ(e->Span(), 200);
    EXPECT_EQ(e->MarkerX(1), 200);
    EXPECT_EQ(e->MarkerY(), (24 - 15) / 2 + 1);
    EXPECT_EQ(ColPicks::pickerColorAsColor32(e->Pos(0)->FColor, 255), clBlack32);
    EXPECT_EQ(ColPicks::pickerColorAsColor32(e->Pos(1)->FColor, 255), clWhite32);
    // A tiny control keeps an image of at least 32 x 17.
    TGradientEdit small(&host);
    small.resize(10, 5);
    small.show();
    EXPECT_EQ(small.Image().FWidth, 32);
    EXPECT_EQ(small.Image().FHeight, 17);
}

// Clicks by the distance from a marker's centre column (7 + marker x).
TEST_F(StopEditor, ClicksSelectWithinSevenPixelsElseAdd)
{
    stops({0.5f});  // marker centre at 107
    struct Case {
        int x;
        int count;     // stops afterwards
        int selected;  // selection afterwards
    };
    const Case cases[] = {
        {107 + 7, 3, 1}, {107 - 7, 3, 1},  // within 7: select
        {2, 3, 0},                          // left margin: the first stop
        {213, 3, 2},                        // right margin: the last stop
        {107 + 8, 4, 2},                    // 8 away: a new stop after the middle one
    };
    for (const Case& c : cases) {
        press(c.x);
        release(c.x);
        EXPECT_EQ(e->Count(), c.count) << c.x;
        EXPECT_EQ(e->SelectIndex(), c.selected) << c.x;
    }
    EXPECT_FLOAT_EQ(e->Pos(2)->FPosition, (115 - 7) / 200.0f);
}

TEST_F(StopEditor, InsertMixesTheNeighbours)
{
    // Black opaque at 0, white transparent-ish at 1.
    e->SetOpaque(0.5f, 1);
    const int i = e->InsertStop(0.25f, true);
    ASSERT_EQ(i, 1);
    EXPECT_EQ(e->SelectIndex(), 1);
    EXPECT_FLOAT_EQ(e->Pos(1)->FOpaque, 0.875f);
    EXPECT_NEAR(e->Pos(1)->FColor.rgb.r, 0.25f, 1e-6f);
    EXPECT_EQ(e->Pos(1)->FType, gepCustom);
    // Both neighbours foreground: the new stop is a foreground stop.
    e->SetType(gepForeground, 0);
    e->SetType(gepForeground, 1);
    e->InsertStop(0.1f, false);
    EXPECT_EQ(e->Pos(1)->FType, gepForeground);
    EXPECT_EQ(e->SelectIndex(), 2);  // the selected stop kept its place among the stops
    // Between two stops at one position the mix is half way.
    TGradientEdit g(&host);
    g.SetOpaque(0.0f, 0);
    ASSERT_EQ(g.InsertStop(0.0f, false), 1);
    g.SetOpaque(1.0f, 1);
    ASSERT_EQ(g.InsertStop(0.0f, false), 1);
    EXPECT_FLOAT_EQ(g.Pos(1)->FOpaque, 0.5f);
    // Outside the bar nothing is added.
    EXPECT_EQ(e->InsertStop(1.5f, true), -1);
    EXPECT_EQ(e->InsertStop(-0.01f, true), -1);
    EXPECT_EQ(e->InsertStop(std::nanf(""), true), -1);
}

TEST_F(StopEditor, DragStopsAtNeighboursAndReleaseOutsideDeletes)
{
    stops({0.25f, 0.5f, 0.75f});
    // Drag the middle stop right past its neighbour: it stops there.
    press(107);
    ASSERT_EQ(e->SelectIndex(), 2);
    move(180);
    EXPECT_FLOAT_EQ(e->Pos(2)->FPosition, 0.75f);
    move(120);
    EXPECT_FLOAT_EQ(e->Pos(2)->FPosition, 113 / 200.0f);
    release(120);
    EXPECT_EQ(e->Count(), 5);
    // Out of the control: the marker is veiled, the release deletes.
    press(120);
    move(121, 80);
    EXPECT_TRUE(e->Invalid());
    release(120, 80);
    EXPECT_FALSE(e->Invalid());
    EXPECT_EQ(e->Count(), 4);
    EXPECT_EQ(e->SelectIndex(), 1);
    // End stops neither move nor go.
    press(3);
    move(60, 80);
    release(60, 80);
    EXPECT_EQ(e->Count(), 4);
    EXPECT_FLOAT_EQ(e->Pos(0)->FPosition, 0.0f);
}

TEST_F(StopEditor, JoinedPairsMoveAndGoTogether)
{
    stops({0.25f, 0.5f, 0.75f});
    EXPECT_FALSE(e->CanUnionRight(0));
    EXPECT_FALSE(e->CanUnionRight(3));  // its neighbour is the last stop
    ASSERT_TRUE(e->UnionRight(1));
    EXPECT_FLOAT_EQ(e->Pos(1)->FPosition, 0.5f);
    EXPECT_EQ(e->GetUnion(1), geuRight);
    EXPECT_EQ(e->GetUnion(2), geuLeft);
    EXPECT_FALSE(e->CanUnionRight(3));
    EXPECT_FALSE(e->CanUnionLeft(3));
    // The right stop of the pair selects the left one; a drag moves both.
    e->SetSelectIndex(2);
    EXPECT_EQ(e->SelectIndex(), 1);
    float lo = 0, hi = 0;
    e->GetRange(lo, hi, 1);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 0.75f);
    e->SetPosition(0.6f, 2);
    EXPECT_FLOAT_EQ(e->Pos(1)->FPosition, 0.6f);
    EXPECT_FLOAT_EQ(e->Pos(2)->FPosition, 0.6f);
    e->MoveCenter(1);
    EXPECT_FLOAT_EQ(e->Pos(1)->FPosition, 0.375f);
    EXPECT_FLOAT_EQ(e->Pos(2)->FPosition, 0.375f);
    // Deleting either stop of the pair takes both.
    EXPECT_TRUE(e->DeleteStop(2));
    EXPECT_EQ(e->Count(), 3);
    EXPECT_EQ(e->SelectIndex(), 0);
    EXPECT_FALSE(e->DeleteStop(0));
    EXPECT_FALSE(e->DeleteStop(2));
    // Joining left selects the pair through its left stop; disjoining frees both.
    e->InsertStop(0.9f, true);
    ASSERT_TRUE(e->UnionLeft(2));
    EXPECT_EQ(e->SelectIndex(), 1);
    EXPECT_FLOAT_EQ(e->Pos(2)->FPosition, 0.75f);
    e->DisUnion(2);
    EXPECT_EQ(e->GetUnion(1), geuNone);
}

TEST_F(StopEditor, SplitLimitsAndPositions)
{
    EXPECT_TRUE(e->CanSplit(0, 1));
    EXPECT_FALSE(e->CanSplit(1, 2));  // the last stop has no segment
    EXPECT_FALSE(e->CanSplit(0, 0));
    e->SetCapacity(256);
    for (int i = 0; i < 247; ++i) e->InsertStop(0.5f, false);
    ASSERT_EQ(e->Count(), 249);
    EXPECT_TRUE(e->CanSplit(0, 7));
    e->InsertStop(0.5f, false);
    EXPECT_FALSE(e->CanSplit(0, 7));
    EXPECT_FALSE(e->Split(0, 7));
    EXPECT_EQ(e->Count(), 250);
}

TEST_F(StopEditor, SplitDividesTheSegmentAfterAPair)
{
    stops({0.2f, 0.2f, 0.6f});
    ASSERT_TRUE(e->UnionRight(1));
    e->SetSelectIndex(1);
    ASSERT_TRUE(e->Split(1, 4));  // 0.2 .. 0.6 in four parts
    const std::vector<float> want = {0, 0.2f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 1};
    const std::vector<float> got = positions();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << i;
    EXPECT_EQ(e->SelectIndex(), 1);
    EXPECT_TRUE(e->Pos(1)->FUnionRight);
}

TEST_F(StopEditor, MirroringTwiceRestoresEverything)
{
    stops({0.25f, 0.5f, 0.625f});
    e->SetType(gepBackground, 1);
    e->UnionRight(2);
    e->SetSelectIndex(2);
    const std::vector<float> before = positions();
    ASSERT_TRUE(e->FlipPosition());
    // The pair now sits at 0.375 and is still joined through its left stop.
    EXPECT_FLOAT_EQ(e->Pos(1)->FPosition, 0.375f);
    EXPECT_FLOAT_EQ(e->Pos(2)->FPosition, 0.375f);
    EXPECT_TRUE(e->Pos(1)->FUnionRight);
    EXPECT_FALSE(e->Pos(2)->FUnionRight);
    EXPECT_EQ(e->SelectIndex(), 1);
    EXPECT_EQ(e->Pos(3)->FType, gepBackground);
    EXPECT_EQ(ColPicks::pickerColorAsColor32(e->Pos(0)->FColor, 255), clWhite32);
    ASSERT_TRUE(e->FlipPosition());
    EXPECT_EQ(positions(), before);
    EXPECT_TRUE(e->Pos(2)->FUnionRight);
    EXPECT_EQ(e->SelectIndex(), 2);
    EXPECT_EQ(e->Pos(1)->FType, gepBackground);
}

// The edit operations as a table: each row an operation and the stops it leaves.
TEST_F(StopEditor, ColourEditsAsATable)
{
    const TColorPickerValue red = ColPicks::pickerColorFromRGB(1, 0, 0);
    struct Case {
        const char* what;
        std::function<bool(TGradientEdit&)> op;
        bool result;
        TColor32 colour1;  // stop 1 as drawn, with its opacity as alpha
        TColor32 colour2;
    };
    const TColor32 grey = 0xFF808080u;  // stop 1 starts as the mix at 0.5
    const Case cases[] = {
        {"set colour", [&](TGradientEdit& g) { return g.SetColor(red, 1); }, true, 0xFFFF0000u, clWhite32},
        {"colour of a foreground stop",
         [&](TGradientEdit& g) { return g.SetType(gepForeground, 1) && !g.SetColor(red, 1); }, true, clBlack32,
         clWhite32},
        {"background type", [&](TGradientEdit& g) { return g.SetType(gepBackground, 1); }, true, clWhite32, clWhite32},
        {"opacity", [&](TGradientEdit& g) { return g.SetOpaque(0.25f, 1); }, true, 0x40808080u, clWhite32},
        {"copy from the right", [&](TGradientEdit& g) { return g.CopyColor(1, 2); }, true, clWhite32, clWhite32},
        {"exchange with the left",
         [&](TGradientEdit& g) { return g.SetOpaque(0.5f, 0) && g.ExchangeColor(1, 0); }, true, 0x80000000u, clWhite32},
        {"copy from nowhere", [&](TGradientEdit& g) { return g.CopyColor(1, 9); }, false, grey, clWhite32},
    };
    for (const Case& c : cases) {
        TGradientEdit g(&host);
        g.resize(215, 24);
        g.InsertStop(0.5f, true);
        EXPECT_EQ(c.op(g), c.result) << c.what;
        const auto drawn = [&](int i) {
            const TGradientEditPos* p = g.Pos(i);
            const TColorPickerValue& v =
                p->FType == gepForeground ? g.Foreground() : p->FType == gepBackground ? g.Background() : p->FColor;
            return ColPicks::pickerColorAsColor32(v, uint8_t(std::trunc(p->FOpaque * 255 + 0.5f)));
        };
        EXPECT_EQ(drawn(1), c.colour1) << c.what;
        EXPECT_EQ(drawn(2), c.colour2) << c.what;
    }
}

TEST_F(StopEditor, SlotGroupRoundTrip)
{
    CColorSlotGroup g(16);
    ASSERT_TRUE(e->GetColorSlotGroup(g));
    ASSERT_EQ(g.endIdx, 1);
    EXPECT_EQ(g.getSlot(0)->left, 0);
    EXPECT_EQ(g.getSlot(0)->width, 65536);
    EXPECT_EQ(g.getSlot(1)->left, 65536);
    EXPECT_EQ(g.getSlot(0)->col.A, 255);

    stops({0.25f, 0.5f, 0.75f});
    e->SetType(gepForeground, 1);
    e->SetType(gepBackground, 2);
    e->SetOpaque(0.4f, 3);
    e->UnionRight(2);
    g.setName("name");
    ASSERT_TRUE(e->GetColorSlotGroup(g));
    EXPECT_EQ(g.name, "name");
    EXPECT_EQ(g.getSlot(1)->col.A, 0);
    EXPECT_EQ(g.getSlot(2)->col.A, 1);
    EXPECT_EQ(g.getSlot(2)->union_, 0);
    EXPECT_EQ(g.getSlot(3)->opaque, 102);

    TGradientEdit f(&host);
    f.resize(215, 24);
    f.SetColorSlotGroup(g);
    CColorSlotGroup h(16);
    h.setName("name");
    ASSERT_TRUE(f.GetColorSlotGroup(h));
    EXPECT_TRUE(g.compare(h));
    EXPECT_EQ(f.SelectIndex(), 0);
}

TEST_F(StopEditor, HostileSlotsAreHeldToTheBar)
{
    CColorSlotGroup g(4);
    sCRSlot s{};
    s.enable = s.used = 1;
    s.opaque = 255;
    s.col.A = 255;
    const int32_t lefts[] = {0, 50000, 20000, 65536};
    const uint8_t unions[] = {0, 1, 0, 0};  // the first and last stop joined, which editing never makes
    for (int i = 0; i < 4; ++i) {
        s.left = lefts[i];
        s.union_ = unions[i];
        g.setColor(i, s);
    }
    g.endIdx = 3;
    e->SetColorSlotGroup(g);
    ASSERT_EQ(e->Count(), 4);
    const std::vector<float> p = positions();
    for (size_t i = 1; i < p.size(); ++i) EXPECT_LE(p[i - 1], p[i]);
    EXPECT_FALSE(e->Pos(0)->FUnionRight);
    EXPECT_FALSE(e->Pos(3)->FUnionRight);
    EXPECT_FALSE(e->Pos(2)->FUnionRight);
}

TEST_F(StopEditor, BarShowsTheStopsOverTheCheckerboard)
{
    e->SetOpaque(0.0f, 1);
    e->InsertStop(0.5f, true);
    e->SetColor(ColPicks::pickerColorFromRGB(1, 0, 0), 1);
    e->SetOpaque(1.0f, 1);
    const TMemoryGraphic& img = e->Image();
    // Bar at x 6, inner area from x 7, 200 columns; row 2 is inside.
    EXPECT_EQ(*img.Seek(6, 2), clWindowFrame32);
    EXPECT_EQ(*img.Seek(7, 2), clBlack32);
    EXPECT_EQ(*img.Seek(7 + 100, 2), 0xFFFF0000u);
    // The transparent end shows the checkerboard.
    const TColor32 end = *img.Seek(7 + 199, 2);
    EXPECT_TRUE(end == clWhite32 || end == 0xFFCCCCCCu) << std::hex << end;
    // The selected marker is drawn on top, in the highlight colour at its centre.
    EXPECT_EQ(*img.Seek(7 + 100, e->MarkerY() + 7), clHighlight32 | 0xFF000000u);
    QDir().mkpath("screenshots");
    EXPECT_TRUE(host.grab().save("screenshots/gradient_stop_editor.png"));
}

}  // namespace
