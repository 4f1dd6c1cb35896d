// The value model: clamping, wrapping, steps around a centre, the slider
// mapping, the number filter and who is told about a change.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/num_mngr.h"

namespace {

// Counts refreshes, and clears its manager pointer only when the manager being destroyed is the
// one it points at, so a null mngr later shows that this probe was told.
struct Probe : TNumAssociate {
    int updates = 0;
    TNumMngr* mngr = nullptr;
    void UpdateValues() override { ++updates; }
    void NumMngrDestroyed(TNumMngr* m) override
    {
        if (m == mngr) mngr = nullptr;
    }
};

// A manager with two associates and an OnChange counter; having two lets a test tell the sender
// apart from the others.
struct Watch {
    TNumMngr m;
    Probe a, b;
    int changes = 0;
    Watch()
    {
        m.Add(&a);
        m.Add(&b);
        // Set after Add so that NumMngrDestroyed can match the pointer when the manager goes away.
        a.mngr = b.mngr = &m;
        m.OnChange = [this](TNumMngr*) { ++changes; };
    }
};

TEST(NumMngr, DefaultsAfterCreation)
{
    TNumMngr m;
    EXPECT_EQ(m.ValueMin(), 0);
    EXPECT_EQ(m.ValueMax(), 255);
    EXPECT_EQ(m.Value(), 0);
    EXPECT_EQ(m.WrapMax(), 255);
    EXPECT_FALSE(m.WrapAround());
    EXPECT_FALSE(m.IsSigned());
}

TEST(NumMngr, ClampAndNotification)
{
    struct Case { float in, out; int changes; };
    // From 0 in 0..255: equal values notify nothing, clamped equal values do.
    const Case cases[] = {{0, 0, 0}, {300, 255, 1}, {300, 255, 2}, {255, 255, 2}, {-5, 0, 3}, {-5, 0, 4}, {17.5f, 17.5f, 5}};
    Watch w;
    // The cases run in order on one manager, so the counts add up: the second 300 clamps to the
    // value already held yet still notifies, while an exact 255 does not.
    for (const Case& c : cases) {
        w.m.SetValue(c.in);
        EXPECT_EQ(w.m.Value(), c.out) << c.in;
        EXPECT_EQ(w.changes, c.changes) << c.in;
        // With a null sender every associate is refreshed, so a's count matches OnChange.
        EXPECT_EQ(w.a.updates, c.changes) << c.in;
    }
}

TEST(NumMngr, SenderIsNotRefreshed)
{
    Watch w;
    // Passing a as the sender skips a's refresh; only b and OnChange hear of it.
    EXPECT_EQ(w.m.SetNumber(&w.a, 40), 40);
    EXPECT_EQ(w.a.updates, 0);
    EXPECT_EQ(w.b.updates, 1);
    EXPECT_EQ(w.changes, 1);
}

TEST(NumMngr, WrapAround)
{
    struct Case { float lo, hi, in, out; };
    // Traced: 370 in 0..360 gives 10, -190 in -180..180 gives 170, and the top of the range itself
    // maps to the bottom.
    const Case cases[] = {{0, 360, 370, 10},   {0, 360, -30, 330},  {0, 360, 720, 0},
                          {0, 360, 360, 0},    {-180, 180, 190, -170}, {-180, 180, -190, 170},
                          {0, 360, 359.5f, 359.5f}};
    for (const Case& c : cases) {
        TNumMngr m;
        // The value range is widened first because the wrap range is clipped to it, as the next
        // test shows.
        m.SetValues(nullptr, 1, -1000, 1000);
        ASSERT_TRUE(m.SetWraps(nullptr, true, c.lo, c.hi));
        m.SetValue(c.in);
        EXPECT_FLOAT_EQ(m.Value(), c.out) << c.lo << ".." << c.hi << " " << c.in;
    }
}

TEST(NumMngr, WrapRangeStaysInsideValueRangeAndReversedIsRefused)
{
    TNumMngr m;
    // The wrap range is clipped to 0..255 and still accepted.
    EXPECT_TRUE(m.SetWraps(nullptr, true, -10, 400));
    EXPECT_EQ(m.WrapMin(), 0);
    EXPECT_EQ(m.WrapMax(), 255);
    // The reversed range is refused, and the wrap flag set by the earlier call stays on.
    EXPECT_FALSE(m.SetWraps(nullptr, false, 10, 5));
    EXPECT_TRUE(m.WrapAround());
}

TEST(NumMngr, EmptyWrapRangeDoesNotDivideByZero)
{
    TNumMngr m;
    m.SetWraps(nullptr, true, 30, 30);
    m.SetValue(100);
    // A one-point wrap range pins the value there and gives position 0.
    EXPECT_EQ(m.Value(), 30);
    EXPECT_EQ(m.GetPosition(), 0);
}

TEST(NumMngr, StepsAroundTheCentre)
{
    struct Case { float from; bool up, shift; float to; };
    // Centre 50 with steps of 1 below and 10 above: up from 50 gives 60, down gives 49, and Shift
    // multiplies by ten. A step that crosses the centre stops at 50, and the range ends clamp the
    // result (495 up gives 500).
    const Case cases[] = {{50, true, false, 60},  {50, false, false, 49}, {50, true, true, 150},
                          {50, false, true, 40},  {49, true, false, 50},  {60, false, false, 50},
                          {495, true, false, 500}, {0, false, true, 0}};
    for (const Case& c : cases) {
        TNumMngr m;
        m.SetValues(nullptr, c.from, 0, 500);
        m.SetValueCenter(50);
        m.UseCenter = true;
        m.AmountLow = 1;
        m.AmountHigh = 10;
        if (c.up)
            m.Increment(nullptr, c.shift);
        else
            m.Decrement(nullptr, c.shift);
        EXPECT_EQ(m.Value(), c.to) << c.from << (c.up ? " up" : " down") << (c.shift ? " shift" : "");
    }
    // Without these settings, a Shift step from 5 adds 10.
    TNumMngr plain;
    plain.SetValue(5);
    plain.Increment(nullptr, true);
    EXPECT_EQ(plain.Value(), 15);
}

TEST(NumMngr, PositionMapping)
{
    struct Case { bool centre; float value, pos; };
    // With the centre, 0..50 fills positions 0..0.5 and 50..500 fills 0.5..1, so 275 is 225/450 of
    // the upper half, giving 0.75. Without the centre the map is linear: 125/500 is 0.25.
    const Case cases[] = {{true, 25, 0.25f}, {true, 50, 0.5f}, {true, 275, 0.75f}, {true, 0, 0},
                          {true, 500, 1},    {false, 125, 0.25f}, {false, 500, 1}};
    for (const Case& c : cases) {
        TNumMngr m;
        m.SetValues(nullptr, c.value, 0, 500);
        m.SetValueCenter(50);
        m.UseCenter = c.centre;
        EXPECT_FLOAT_EQ(m.GetPosition(), c.pos) << c.value;
        // The value is moved off the expected one first, so SetPosition has to produce it itself.
        m.SetValue(c.value == 0 ? 1 : 0);
        m.SetPosition(c.pos);
        EXPECT_FLOAT_EQ(m.Value(), c.value) << c.pos;
    }
    // The wrap range is the slider's range while wrapping.
    TNumMngr w;
    w.SetValues(nullptr, 0, 0, 360);
    w.SetWraps(nullptr, true, 0, 360);
    // A quarter of the wrap range 0..360 is 90.
    w.SetPosition(0.25f);
    EXPECT_FLOAT_EQ(w.Value(), 90);
}

TEST(NumMngr, SetValuesRefusesReversedRangeAndNotifiesOnEqualValue)
{
    Watch w;
    w.m.SetValue(5);
    const int updates = w.a.updates, changes = w.changes;
    EXPECT_FALSE(w.m.SetValues(nullptr, 7, 10, 5));
    EXPECT_EQ(w.m.ValueMin(), 0);
    EXPECT_EQ(w.m.ValueMax(), 255);
    // The value stays 5 yet OnChange fires, while no associate is refreshed.
    EXPECT_TRUE(w.m.SetValues(nullptr, 5, 0, 10));
    EXPECT_EQ(w.changes, changes + 1);
    EXPECT_EQ(w.a.updates, updates);
}

TEST(NumMngr, RangeSettersKnockOn)
{
    Watch w;
    w.m.SetValue(200);
    const int changes = w.changes;
    // A lower maximum pulls both the value and the wrap maximum down, with a single change.
    w.m.SetValueMax(100);
    EXPECT_EQ(w.m.Value(), 100);
    EXPECT_EQ(w.m.WrapMax(), 100);
    EXPECT_EQ(w.changes, changes + 1);
    // A minimum above the maximum drags the maximum up to it.
    w.m.SetValueMin(150);
    EXPECT_EQ(w.m.ValueMax(), 150);
    EXPECT_EQ(w.m.Value(), 150);
    // Default and centre are kept inside the range; they never move the value.
    w.m.SetValueDefault(999);
    EXPECT_EQ(w.m.ValueDefault(), 150);
    w.m.SetValueMin(-100);
    w.m.SetValueCenter(-500);
    EXPECT_EQ(w.m.ValueCenter(), -100);
    EXPECT_TRUE(w.m.IsSigned());
    // The default was held at 150, so Reset leaves the value there.
    w.m.Reset(nullptr);
    EXPECT_EQ(w.m.Value(), 150);
}

TEST(NumMngr, NumberFilter)
{
    struct Case { const char* text; bool minus; const char* filtered; };
    // Only the first '.' survives and letters are dropped. A '-' is kept only when allowed and
    // only at the front, after any leading spaces are removed.
    const Case cases[] = {{"1.2.3", false, "1.23"}, {"12a4", false, "124"}, {"-12", false, "12"},
                          {"-12", true, "-12"},     {"1-2", true, "12"},    {"--3", true, "-3"},
                          {" -4", true, "-4"},      {"x.y.5", false, ".5"}, {"", true, ""}};
    for (const Case& c : cases) EXPECT_EQ(ModCtrls::filterNumber(c.text, c.minus), c.filtered) << c.text;
    EXPECT_TRUE(ModCtrls::numberCharAllowed('7', false));
    EXPECT_FALSE(ModCtrls::numberCharAllowed('-', false));
    EXPECT_TRUE(ModCtrls::numberCharAllowed('-', true));
    EXPECT_FALSE(ModCtrls::numberCharAllowed('e', true));
}

TEST(NumMngr, SetString)
{
    struct Case { float min; const char* text; float out; int changes; };
    // From 7 in min..255.
    const Case cases[] = {{0, "-12", 12, 1},   {-100, "-12", -12, 1}, {0, "", 7, 0},     {0, "-", 7, 0},
                          {-100, "-", 7, 0},   {0, ".", 7, 0},        {0, "abc", 7, 0},  {0, "1.2.3", 1.23f, 1},
                          {0, "300", 255, 1},  {0, "7", 7, 0}};
    // Each case starts from 7. Text that leaves no number, or gives the same value, changes
    // nothing and stays silent. Without a negative range, "-12" loses its minus.
    for (const Case& c : cases) {
        Watch w;
        w.m.SetValues(nullptr, 7, c.min, 255);
        w.changes = 0;
        EXPECT_FLOAT_EQ(w.m.SetString(nullptr, c.text), c.out) << c.text;
        EXPECT_EQ(w.changes, c.changes) << c.text;
    }
}

TEST(NumMngr, OverflowingTextGivesTheMaximumAndNotifies)
{
    Watch w;
    w.m.SetValue(255);
    w.changes = 0;
    // Sixty nines overflow and clamp to 255, which still notifies. a's count of 2 includes the
    // earlier change from 0 to 255.
    w.m.SetString(nullptr, std::string(60, '9'));
    EXPECT_EQ(w.m.Value(), 255);
    EXPECT_EQ(w.changes, 1);
    EXPECT_EQ(w.a.updates, 2);
}

TEST(NumMngr, DestroyingTheManagerDetachesEveryAssociate)
{
    std::vector<Probe> probes(3);
    {
        TNumMngr m;
        for (Probe& p : probes) {
            p.mngr = &m;
            m.Add(&p);
        }
        // Adding an existing associate moves it to the end, index 2 of 3. A null pointer gives -1
        // for both Add and Remove.
        EXPECT_EQ(m.Add(&probes[0]), 2);  // moved to the end
        EXPECT_EQ(m.Remove(nullptr), -1);
        EXPECT_EQ(m.Add(nullptr), -1);
    }
    // When m leaves scope, every associate, the moved one included, is told to drop its pointer.
    for (const Probe& p : probes) EXPECT_EQ(p.mngr, nullptr);
}

}  // namespace
