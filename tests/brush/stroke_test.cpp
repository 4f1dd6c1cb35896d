/*
 * Tests TStroke: its setters and their limits, the factory settings for each draw mode, saving and
 * loading pen settings through a registry, the point history and update boxes, and the dabs each
 * draw mode paints. The fixture swaps the global strokeProcs slots for recorders that log into
 * g_calls and routes the active-paper query to g_active, then restores the saved slots in
 * TearDown. Tests clear g_calls before a call and read it afterwards to see which paint-level
 * rebuilds that call triggered. Each test installs its own in-memory registry store, so keys
 * written in one test are not seen by another.
 */
#include "brush/stroke.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/layer_mode.h"
#include "platform/fakes.h"
#include "platform/registry.h"
#include "platform/scoped_install.h"
#include "raster/channel_draw.h"
#include "raster/mtc_draw.h"
#include "tests/support/test_support.h"

using testsupport::gridsEqual;

namespace {

// What the paint-level slots were asked to do.
struct Calls {
    // One entry per slot call: "setup" for setupPixelProcs, and "airmap" or "airmap!" for
    // selectAirMap, the latter when forced.
    std::vector<std::string> log;
    // The air-map kinds passed to selectAirMap, in call order.
    std::vector<int> airMaps;
    // The gammas passed to makeCurveTable, in call order.
    std::vector<double> gammas;
};
// SetUp resets this, and tests reset it again just before the call under test so that earlier
// calls do not show.
Calls g_calls;

// A paper with only layer 0; a test sets its blend mode and its draw-procedure flag, and false for
// the flag selects the oldest procedure.
struct FakePaper : IStrokePaper {
    int32_t mode = LM_STD;
    bool drawProcNew = true;
    int32_t getStrokeLayerMode(int32_t index) const override { return index == 0 ? mode : -1; }
    bool isDrawProcNew() const override { return drawProcNew; }
};
// What activePaper returns; it stays null unless a test points it at a local FakePaper, which must
// outlive every call made while it is set.
FakePaper* g_active = nullptr;

class StrokeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before any slot is replaced, so TearDown can put back the real procedures.
        saved = strokeProcs();
        g_calls = Calls{};
        g_active = nullptr;
        strokeProcs().setupPixelProcs = [](TStroke&) { g_calls.log.push_back("setup"); };
        strokeProcs().selectAirMap = [](TStroke*, eAirMap kind, bool force) {
            g_calls.log.push_back(force ? "airmap!" : "airmap");
            g_calls.airMaps.push_back(kind);
        };
        strokeProcs().makeCurveTable = [](double gamma) { g_calls.gammas.push_back(gamma); };
        strokeProcs().activePaper = []() -> const IStrokePaper* { return g_active; };
    }
    void TearDown() override { strokeProcs() = saved; }
    SStrokeProcs saved;
    // Declared before use, so it is built first and the Scoped member can install it as the
    // registry for the whole test.
    std::shared_ptr<platform::MemoryRegistryStore> store = std::make_shared<platform::MemoryRegistryStore>();
    platform::Scoped<platform::IRegistryStore> use{store};
};

// Flattens a channel row by row, left to right, for grid comparison.
std::vector<uint8_t> bytes(const TChannel& ch)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < ch.m_dwHeight; ++y)
        for (int x = 0; x < ch.m_dwWidth; ++x) out.push_back(ch.getColor(x, y));
    return out;
}

// Flattens an image row by row, left to right, for grid comparison.
std::vector<uint32_t> pixels(const TMTC& tc)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < tc.m_dwHeight; ++y)
        for (int x = 0; x < tc.m_dwWidth; ++x) out.push_back(tc.getColor(x, y));
    return out;
}

// A channel cleared to 0 everywhere.
TChannel blankChannel(int w, int h)
{
    TChannel ch(w, h);
    ch.PixelFill(0);
    return ch;
}

// An image filled with one colour.
TMTC filledImage(int w, int h, uint32_t c)
{
    TMTC tc(w, h);
    tc.fillAll(c);
    return tc;
}

// ---------------------------------------------------------------- settings

TEST_F(StrokeTest, SettersKeepTheirLimits)
{
    // The constructor argument sets the version; the background is white, the air map is linear,
    // and -1 means no rubbing patch is active.
    TStroke s(7);
    EXPECT_EQ(s.m_versionID, 7);
    EXPECT_EQ(s.m_bgCol, 0xFFFFFFu);
    EXPECT_EQ(s.m_abMap, ABMAP_LINEAR);
    EXPECT_EQ(s.actPenTC, -1);

    // Width is limited to 0.1..500, gamma to 0.01..6, opacity to 0.01..1, and spacing to 0.02..2.
    s.SetPenWidth(0);
    EXPECT_EQ(s.m_penWidth, 0.1f);
    s.SetPenWidth(5);
    EXPECT_TRUE(s.m_changed);
    s.SetPenWidth(900);
    EXPECT_EQ(s.m_penWidth, 500.0f);
    // The Add variant adds to the current 500 and is then limited the same way.
    s.SetPenWidthAdd(-1000);
    EXPECT_EQ(s.m_penWidth, 0.1f);
    s.SetPenGamma(0);
    EXPECT_EQ(s.m_penGamma, 0.01f);
    s.SetPenGamma(9);
    EXPECT_EQ(s.m_penGamma, 6.0f);
    s.setOpaque(0);
    EXPECT_EQ(s.m_opaque, 0.01f);
    s.setOpaque(3);
    EXPECT_EQ(s.m_opaque, 1.0f);
    s.setPenSpacing(0);
    EXPECT_EQ(s.m_penSpacing, 0.02f);
    s.setPenSpacing(5);
    EXPECT_EQ(s.m_penSpacing, 2.0f);

    // Direct setters are unlimited; the Add twins limit to 0..100 and do not mark.
    s.SetChanged(false);
    s.SetPenMin(150);
    EXPECT_EQ(s.m_penMin, 150.0f);
    EXPECT_TRUE(s.m_changed);
    s.SetChanged(false);
    s.SetPenMinAdd(1);
    EXPECT_EQ(s.m_penMin, 100.0f);
    s.SetPenEffectAdd(-5);
    EXPECT_EQ(s.m_penEffect, 0.0f);
    EXPECT_FALSE(s.m_changed);
    // Foreground and background colours do not mark the stroke changed; SetDrawColor marks it only
    // when the colour differs from the current one.
    s.setFgCol(0x123456);
    s.setBgCol(0x654321);
    EXPECT_FALSE(s.m_changed);
    s.SetDrawColor(0x123456);
    EXPECT_FALSE(s.m_changed);
    s.SetDrawColor(0x000001);
    EXPECT_TRUE(s.m_changed);

    // Switches answer whether they changed; mask protection does not mark.
    s.SetChanged(false);
    EXPECT_TRUE(s.switchScreenTone(true, false));
    // Asking for the state the switch already has returns false.
    EXPECT_FALSE(s.switchScreenTone(true, true));
    EXPECT_TRUE(s.m_changed);
    s.SetChanged(false);
    EXPECT_TRUE(s.switchMaskProtection(true, true));
    EXPECT_FALSE(s.m_changed);
    // Across all these calls, exactly two pixel-procedure rebuilds happen, and no air-map
    // selections.
    EXPECT_EQ(g_calls.log, (std::vector<std::string>{"setup", "setup"}));
}

TEST_F(StrokeTest, SpacingWidthAndOpacityQueries)
{
    TStroke s;
    // Pen mode ignores the stored spacing and reports a fixed sixth; the air brush reports the
    // stored 0.7.
    s.setPenSpacing(0.7f);
    s.SetDrawMode(DM_PEN);
    EXPECT_EQ(s.getPenSpacing(), 1.0f / 6);
    s.SetDrawMode(DM_AIRBRUSH);
    EXPECT_EQ(s.getPenSpacing(), 0.7f);
    s.m_penSpacing = 0;  // only the setter limits
    // The query still reports the 0.02 minimum.
    EXPECT_EQ(s.getPenSpacing(), 0.02f);

    s.SetPenWidth(20);
    s.SetPenMin(25);
    EXPECT_EQ(s.GetPenWidth(0.5f), 20.0f);  // pressure does not size without the switch
    s.SetPenIfSize(true);
    // With pressure sizing on, width = min% * width + the rest * pressure: 20 * 0.25 = 5 at
    // pressure 0, and 5 + 15 * 0.5 = 12.5 at pressure 0.5.
    EXPECT_EQ(s.GetPenWidth(0.0f), 5.0f);
    EXPECT_EQ(s.GetPenWidth(0.5f), 12.5f);
    s.SetDrawMode(DM_BLUR2);  // blur2 has no pressure size
    EXPECT_EQ(s.GetPenWidth(0.0f), 20.0f);

    s.setOpaque(0.5f);
    EXPECT_EQ(s.getOpaque(), 0.5f);
    // Opacity in 0..255 is truncated: 0.5 * 255 = 127.5 gives 127.
    EXPECT_EQ(s.OpaqueDWORD(), 127u);
    FakePaper paper;
    g_active = &paper;
    EXPECT_EQ(s.getOpaque(), 0.5f);
    paper.drawProcNew = false;  // the oldest procedure paints at full opacity
    EXPECT_EQ(s.getOpaque(), 1.0f);
    EXPECT_EQ(s.OpaqueDWORD(), 255u);
}

TEST_F(StrokeTest, FactorySettings)
{
    struct Row {
        TDrawMode dm;
        float min, width, effect, env, speed, spacing, opaque;
        bool size, trans, edge;
        eAirMap airMap;
        const char* log;
    } rows[] = {
        {DM_PEN, 75, 1, 0, 0, 0, 0.5f, 1, true, true, false, ABMAP_PINTOP, "setup setup"},
        {DM_WC, 33.3f, 16, 65, 40, 30, 0.5f, 1, true, true, false, ABMAP_PINTOP, "setup setup"},
        {DM_BLUR, 100, 12, 10, 0, 0, 0.5f, 1, false, false, false, ABMAP_PINTOP, "setup setup"},
        {DM_ERASE, 100, 12, 0, 0, 0, 0.5f, 1, false, true, true, ABMAP_PINTOP, "setup setup"},
        {DM_BLUR2, 0, 0.1f, 0, 0, 0, 0.5f, 1, false, false, false, ABMAP_PINTOP, "setup setup"},
        {DM_AIRBRUSH, 60, 30, 0, 0, 0, 0.15f, 0.1f, true, true, false, ABMAP_LINEAR, "setup setup airmap!"},
        {DM_RUBPEN, 60, 15, 0, 0, 0, 0.04f, 0.6f, false, true, false, ABMAP_LINEAR, "setup setup airmap!"},
        {DM_DARKEN, 60, 25, 50, 0, 0, 0.15f, 0.2f, true, true, false, ABMAP_CIRCLE, "setup setup airmap!"},
        {DM_LIGHTEN, 60, 25, 50, 0, 0, 0.15f, 0.2f, true, true, false, ABMAP_CIRCLE, "setup setup airmap!"},
    };
    for (const Row& r : rows) {
        TStroke s;
        // Non-factory values go in first, so each row shows initPenSetting resetting gamma, edge,
        // both tone switches and, for the air-map modes, the kind.
        s.m_abMap = ABMAP_PINTOP;
        s.SetPenGamma(3);
        s.SetPenIfEdge(true);
        s.switchScreenTone(true, false);
        // Cleared so that only initPenSetting's own slot calls are logged: two pixel-procedure
        // rebuilds for every mode, plus a forced air-map selection for the air-map modes.
        g_calls = Calls{};
        s.initPenSetting(r.dm);
        EXPECT_EQ(s.m_penMin, r.min) << r.dm;
        EXPECT_EQ(s.m_penWidth, r.width) << r.dm;
        EXPECT_EQ(s.m_penEffect, r.effect) << r.dm;
        EXPECT_EQ(s.m_penEnv, r.env) << r.dm;
        EXPECT_EQ(s.m_penSpeed, r.speed) << r.dm;
        EXPECT_EQ(s.m_penSpacing, r.spacing) << r.dm;
        EXPECT_EQ(s.m_opaque, r.opaque) << r.dm;
        EXPECT_EQ(s.m_penIfSize, r.size) << r.dm;
        EXPECT_EQ(s.m_penIfTrans, r.trans) << r.dm;
        EXPECT_EQ(s.m_penIfEdge, r.edge) << r.dm;
        EXPECT_EQ(s.m_penGamma, 1.0f) << r.dm;
        EXPECT_FALSE(s.m_bUseTone || s.m_bUseGradation) << r.dm;
        // Modes without an air map keep the PINTOP set above.
        EXPECT_EQ(s.m_abMap, r.airMap) << r.dm;
        std::string log;
        // Joins the log with single spaces to compare it against the row's string.
        for (auto& l : g_calls.log) log += (log.empty() ? "" : " ") + l;
        EXPECT_EQ(log, r.log) << r.dm;
    }
}

// ---------------------------------------------------------------- stored settings

TEST_F(StrokeTest, PenSettingsRoundTripWithEffectiveOpacityAndSpacing)
{
    TStroke s;
    // Watercolour factory values supply the size and transparency switches; switching to pen makes
    // the save use the pen's fixed spacing.
    s.initPenSetting(DM_WC);
    s.SetDrawMode(DM_PEN);
    s.SetPenMin(12.5f);
    s.SetPenWidth(3.25f);
    s.SetPenGamma(0.7f);
    s.SetPenEffect(1);
    s.SetPenEnv(2);
    s.SetPenSpeed(3);
    s.SetPenIfEdge(true);
    s.switchGradation(true, false);
    s.setOpaque(0.4f);
    s.setPenSpacing(0.9f);
    s.m_abMap = ABMAP_ROUNDTOP;
    // Saves under the pen key with index 2, which is penSetting\pen2.
    ASSERT_TRUE(s.SavePenSetting(DM_PEN, 2));

    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Tamblewick\\Lorvane5\\penSetting\\pen2", false));
    // One saved setting consists of fourteen named values.
    EXPECT_EQ(reg.GetValueNames().size(), 14u);
    double v;
    ASSERT_TRUE(reg.ReadFloat("penSpacing", v));
    EXPECT_EQ(v, double(1.0f / 6));  // the pen's fixed spacing, not the user's
    ASSERT_TRUE(reg.ReadFloat("opaque", v));
    EXPECT_EQ(v, double(0.4f));

    TStroke t;
    // Loading into a stroke that holds eraser factory values means every field checked below must
    // come from the key.
    t.initPenSetting(DM_ERASE);
    g_calls = Calls{};
    // With update on, the stored air map is selected exactly once.
    ASSERT_TRUE(t.LoadPenSetting(DM_PEN, 2, true));
    EXPECT_EQ(t.m_penMin, 12.5f);
    EXPECT_EQ(t.m_penWidth, 3.25f);
    EXPECT_EQ(t.m_penGamma, 0.7f);
    EXPECT_EQ(t.m_penEffect, 1.0f);
    EXPECT_EQ(t.m_penEnv, 2.0f);
    EXPECT_EQ(t.m_penSpeed, 3.0f);
    EXPECT_TRUE(t.m_penIfSize && t.m_penIfTrans && t.m_penIfEdge);
    EXPECT_TRUE(t.m_bUseGradation);
    EXPECT_FALSE(t.m_bUseTone);
    EXPECT_EQ(t.m_opaque, 0.4f);
    // The saved sixth reads back as the stored spacing.
    EXPECT_EQ(t.m_penSpacing, 1.0f / 6);
    EXPECT_EQ(t.m_abMap, ABMAP_ROUNDTOP);
    EXPECT_EQ(g_calls.airMaps, (std::vector<int>{ABMAP_ROUNDTOP}));

    // Saved while the active document paints with the oldest procedure: opacity 1.
    FakePaper paper;
    paper.drawProcNew = false;
    g_active = &paper;
    ASSERT_TRUE(s.SavePenSetting(DM_PEN, 2));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Tamblewick\\Lorvane5\\penSetting\\pen2", false));
    ASSERT_TRUE(reg.ReadFloat("opaque", v));
    // Saving stores the effective opacity, which is 1 under the oldest procedure, not the stroke's
    // 0.4.
    EXPECT_EQ(v, 1.0);

    // A mode without a key reads and writes nothing.
    EXPECT_FALSE(s.SavePenSetting(DM_MAX_NUM, 1));
    // -1 is not a mode either; the failed load leaves the width at the 3.25 loaded earlier.
    EXPECT_FALSE(t.LoadPenSetting(-1, 1, true));
    EXPECT_EQ(t.m_penWidth, 3.25f);
}

TEST_F(StrokeTest, LoadingOutOfRangeValuesLimitsThem)
{
    platform::TRegistry reg;
    // Writes a value beyond every limit into the darken key with index 5, creating the key.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Tamblewick\\Lorvane5\\penSetting\\darken5", true));
    reg.WriteFloat("MIN", -20);
    reg.WriteFloat("WIDTH", 1e6);
    reg.WriteFloat("GAMMA", 1e-9);
    reg.WriteFloat("EFFECT", 400);
    // A string where a float is expected.
    reg.WriteString("ENV", "nan");
    reg.WriteFloat("SPEED", -1);
    reg.WriteFloat("opaque", 2);
    reg.WriteFloat("penSpacing", -2);
    // 127 is outside the air-map kinds.
    reg.WriteInteger("airMap", 127);

    // The limits hold with update on and off; only the missing value, the air map and the slot
    // calls differ.
    for (bool updt : {true, false}) {
        TStroke s;
        s.SetPenEnv(33);
        s.m_abMap = ABMAP_FLAT90;
        g_calls = Calls{};
        ASSERT_TRUE(s.LoadPenSetting(DM_DARKEN, 5, updt));
        // MIN and EFFECT are limited to 0..100, WIDTH to 500, GAMMA to 0.01, SPEED to 0, opacity
        // to 1 and spacing to 0.02.
        EXPECT_EQ(s.m_penMin, 0.0f);
        EXPECT_EQ(s.m_penWidth, 500.0f);
        EXPECT_EQ(s.m_penGamma, 0.01f);
        EXPECT_EQ(s.m_penEffect, 100.0f);
        EXPECT_EQ(s.m_penSpeed, 0.0f);
        EXPECT_EQ(s.m_opaque, 1.0f);
        EXPECT_EQ(s.m_penSpacing, 0.02f);
        // The stored kind is not one of the five: the current kind stays.
        if (updt) {
            EXPECT_EQ(s.m_penEnv, 0.0f);  // factory value; "nan" counts as missing
            // With update on, the darken factory values apply first, so the kind is the factory
            // CIRCLE and every selection made is a valid kind.
            EXPECT_EQ(s.m_abMap, ABMAP_CIRCLE);
            for (int k : g_calls.airMaps) EXPECT_LT(k, int(ABMAP_MAX_NUM));
        } else {
            // Without update, the missing ENV and the invalid kind leave the stroke's own values.
            EXPECT_EQ(s.m_penEnv, 33.0f);
            EXPECT_EQ(s.m_abMap, ABMAP_FLAT90);
            EXPECT_TRUE(g_calls.log.empty());  // nothing rebuilt
            EXPECT_TRUE(g_calls.airMaps.empty());
        }
    }
}

TEST_F(StrokeTest, LoadingWithoutUpdateAppliesOnlyThePresentValues)
{
    platform::TRegistry reg;
    // This key holds only WIDTH and useTone.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Tamblewick\\Lorvane5\\penSetting\\airbrush1", true));
    reg.WriteFloat("WIDTH", 44);
    reg.WriteBool("useTone", true);
    TStroke s;
    s.initPenSetting(DM_PEN);
    g_calls = Calls{};
    ASSERT_TRUE(s.LoadPenSetting(DM_AIRBRUSH, 1, false));
    EXPECT_EQ(s.m_penWidth, 44.0f);
    EXPECT_TRUE(s.m_bUseTone);
    // The absent MIN keeps the pen factory 75; no air-brush factory values are applied.
    EXPECT_EQ(s.m_penMin, 75.0f);
    EXPECT_TRUE(g_calls.log.empty());
}

// The stroke's key and the palette's older record are one format: what the
// stroke saves reads back as its record, and a record the palette wrote
// loads into the stroke.
TEST_F(StrokeTest, SavedSettingsAreThePalettesRecord)
{
    TStroke s;
    s.initPenSetting(DM_AIRBRUSH);
    s.SetPenWidth(21.5f);
    s.SetPenGamma(2.5f);
    s.switchScreenTone(true, false);
    s.setOpaque(0.3f);
    s.m_abMap = ABMAP_PINTOP;
    ASSERT_TRUE(s.SavePenSetting(DM_AIRBRUSH, 4));
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Tamblewick\\Lorvane5\\penSetting\\airbrush4", false));
    SPenParamZB2 rec{};
    // Pen defaults seed the record, so any value the read misses shows up as a mismatch.
    Stroke::initPenParamZB2(rec, DM_PEN);
    ASSERT_TRUE(Stroke::readPenParamZB2(reg, rec));
    // penParam builds the same record from the stroke's current fields.
    const SPenParamZB2 want = s.penParam();
    EXPECT_EQ(std::memcmp(&rec, &want, sizeof rec), 0);
    EXPECT_EQ(float(want.width), 21.5f);
    EXPECT_EQ(int32_t(want.airMap), ABMAP_PINTOP);

    Stroke::initPenParamZB2(rec, DM_DARKEN);
    // One non-factory value shows that the load reads the key instead of keeping defaults.
    rec.gamma = 0.25f;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Tamblewick\\Lorvane5\\penSetting\\darken2", true));
    ASSERT_TRUE(Stroke::writePenParamZB2(reg, rec));
    TStroke t;
    t.SetDrawMode(DM_DARKEN);
    // Loaded without update into a darken stroke; the record read back must equal the one written,
    // byte for byte.
    ASSERT_TRUE(t.LoadPenSetting(DM_DARKEN, 2, false));
    const SPenParamZB2 got = t.penParam();
    EXPECT_EQ(std::memcmp(&rec, &got, sizeof rec), 0);
}

// ---------------------------------------------------------------- history and ranges

TEST_F(StrokeTest, HistoryAndUpdateRanges)
{
    TStroke s;
    FakePaper paper;
    paper.mode = LM_OVLY;
    TMTC dst = filledImage(4, 4, 0xFF000000);
    // Every history entry holds x 3 and pressure 0, even though 0.5 is passed.
    s.InitBeginStrokeOld(&paper, 3, 4, 0.5f, dst);
    // The stroke's background is the neutral colour of layer 0's overlay mode.
    EXPECT_EQ(s.curLayerBG.all, getLayerModeBgColor(LM_OVLY));
    SStrokeData sd;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(s.getSD(sd, i));
        EXPECT_EQ(sd.x, 3.0f);
        EXPECT_EQ(sd.p, 0.0f);
    }
    // The history holds exactly eight entries, indices 0..7.
    EXPECT_FALSE(s.getSD(sd, 8));

    // A fresh stroke's whole range is inside out until a segment joins it.
    sBox box;
    s.GetMinimumStrokeRange(box);
    EXPECT_EQ(box.x, 65534);
    EXPECT_LT(box.w, 0);
    EXPECT_LT(box.h, 0);

    s.AddStroke(5, 8, 1);  // entry 1 becomes the mean of entries 0 and 2
    ASSERT_TRUE(s.getSD(sd, 1));
    EXPECT_EQ(sd.x, 4.0f);
    EXPECT_EQ(sd.y, 6.0f);
    EXPECT_EQ(sd.p, 0.5f);
    // With raw points, the new point is stored as given and the previous one, x 5, moves to entry
    // 1.
    s.m_bRawPoint = true;
    s.AddStroke(7, 7, 1);
    ASSERT_TRUE(s.getSD(sd, 1));
    EXPECT_EQ(sd.x, 5.0f);
    ASSERT_TRUE(s.getLastSD(sd));
    EXPECT_EQ(sd.x, 7.0f);

    s.SetPenWidth(1);
    s.setStrokePos(3.2f, 5.5f, 1, 10.3f, 7.6f, 1);
    s.MinimumRectUpdate();
    // For width 1 each end is widened by 3; left and top then round down to even and right and
    // bottom round up to even, giving 0..14 and 2..12.
    s.GetMinimumMoveRange(box);  // x 0.2..13.3, y 2.5..10.6 -> corners even
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 2);
    EXPECT_EQ(box.w, 14);
    EXPECT_EQ(box.h, 10);
    s.setStrokePos(-3.5f, 1, 1, -2, 1, 1);
    s.MinimumRectUpdate();
    // The same rounding gives -8..2 and -2..4.
    s.GetMinimumMoveRange(box);  // x -6.5..1, y -2..4
    EXPECT_EQ(box.x, -8);
    EXPECT_EQ(box.y, -2);
    EXPECT_EQ(box.w, 10);
    EXPECT_EQ(box.h, 6);
    // The stroke range is the union of both move ranges: -8..14 and -2..12.
    s.GetMinimumStrokeRange(box);  // x -6.5..13.3, y -2..10.6
    EXPECT_EQ(box.x, -8);
    EXPECT_EQ(box.y, -2);
    EXPECT_EQ(box.w, 22);
    EXPECT_EQ(box.h, 14);
}

TEST_F(StrokeTest, BeginPreparesTheDrawMode)
{
    TStroke s;
    // With effect 50, darken passes curve gamma 1.1 and lighten passes its inverse.
    s.SetPenEffect(50);
    s.SetDrawMode(DM_DARKEN);
    TMTC dst = filledImage(2, 1, 0);
    s.InitBeginStrokeOld(nullptr, 0, 0, 1, dst);
    s.SetDrawMode(DM_LIGHTEN);
    s.InitBeginStrokeOld(nullptr, 0, 0, 1, dst);
    ASSERT_EQ(g_calls.gammas.size(), 2u);
    EXPECT_DOUBLE_EQ(g_calls.gammas[0], 1.1);
    EXPECT_DOUBLE_EQ(g_calls.gammas[1], 1 / 1.1);

    // Watercolour start: the mean of 11 x 11 pixels with positions held to the
    // image. Left pixel red 0, right pixel red 121: 5 of 11 columns see 121.
    dst.setColor(0, 0, 0xFF000000u | (0u << 16) | 22, 255);
    dst.setColor(1, 0, 0xFF000000u | (121u << 16) | 22, 255);
    s.SetDrawMode(DM_WC);
    s.SetDrawColor(0xFF0000);
    s.SetPenEffect(65);
    // Non-zero counts show that begin resets both.
    s.m_penCount = 9;
    s.m_penPutCount = 9;
    // The start is at whole pixel 0, so columns -5..5 are held to the image and 5 of them read
    // pixel 1: 5 * 121 / 11 = 55.
    s.InitBeginStrokeOld(nullptr, 0.9f, 0.2f, 1, dst);
    EXPECT_EQ(s.m_penCount, 0);
    EXPECT_EQ(s.m_penPutCount, 0u);
    EXPECT_EQ(s.m_wcWork.firstCol.R, 55);
    EXPECT_EQ(s.m_wcWork.firstCol.G, 0);
    EXPECT_EQ(s.m_wcWork.firstCol.B, 22);
    EXPECT_EQ(s.m_wcWork.penCol.r, 55.0f);
    EXPECT_EQ(s.m_wcWork.penCol.b, 22.0f);
    // Base colour: moved towards the pen colour by 255 - trunc(65 * 255 / 100) = 90.
    sBGRA base = s.m_wcWork.firstCol;
    channel::lerpRGBHalfDiff(&base, 0xFF0000, 90);
    EXPECT_EQ(s.m_wcWork.blendCol[0].all, base.all);

    // On a work image the start reads at the position moved by its view position.
    // Columns -4..6 of the image: 6 of 11 see 121.
    s.initBeginStroke(nullptr, dst, TPoint{-20, 0}, 21, 0, 1);
    EXPECT_EQ(s.m_wcWork.firstCol.R, 66);
}

// ---------------------------------------------------------------- segments

TEST_F(StrokeTest, ThinPenLineIsDrawnInHalfSteps)
{
    // Width 1 without pressure size: r = 1, no disc, a span across the line
    // from cy - 1 to cy + 1 at every half step. Span 1.5..3.5 in 1/64 pixel:
    // hw = 64, c = 160 -> row 1 has 31 of 64 samples (123), row 2 all (255),
    // row 3 32 (127).
    TStroke s;
    s.SetDrawMode(DM_PEN);
    s.SetPenWidth(1);
    TMTC image = filledImage(7, 5, 0);
    TChannel alpha = blankChannel(7, 5);
    s.InitBeginStrokeOld(nullptr, 1, 2, 1, image);
    s.setStrokePos(1, 2, 1, 4, 2, 1);
    s.DrawLine(1, 2, 1, 4, 2, 1, image, alpha, 0);
    EXPECT_EQ(s.m_penCount, 8);  // (3 + 1) steps, doubled
    // clang-format off
    const std::vector<uint8_t> expect = {
        0, 0,   0,   0,   0,   0,   0,
        0, 123, 123, 123, 123, 123, 0,
        0, 255, 255, 255, 255, 255, 0,
        0, 127, 127, 127, 127, 127, 0,
        0, 0,   0,   0,   0,   0,   0,
    };
    // clang-format on
    EXPECT_TRUE(gridsEqual(expect, bytes(alpha), 7));
    // The pen paints only into alpha; the image stays zero.
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>(35, 0), pixels(image), 7));
}

TEST_F(StrokeTest, WidePenDabsEveryDthStepWithPressureOpacity)
{
    // Width 10: d = trunc(10 / 8) + 1 = 2; a vertical segment of 4 takes 5
    // steps and dabs on counts 0, 2 and 4; discs only (r >= 8).
    TStroke s;
    s.SetDrawMode(DM_PEN);
    s.SetPenWidth(10);
    s.SetPenIfTrans(true);
    TMTC image = filledImage(30, 30, 0);
    TChannel alpha = blankChannel(30, 30);
    s.InitBeginStrokeOld(nullptr, 12, 10, 0, image);
    // Pressure rises by 0.2 per step from 0.2 to 1, and with transparency on it sets each dab's
    // opacity.
    s.DrawLine(12, 10, 0.2f, 12, 14, 1.0f, image, alpha, 0);
    EXPECT_EQ(s.m_penCount, 5);

    TChannel expect = blankChannel(30, 30);
    for (float step : {0.0f, 2.0f, 4.0f})
        channelDraw::zb11_DrawCircle(expect, 12.5f, 10.5f + step, 10, 255, 0.2f + 0.2f * step, true, false);
    EXPECT_TRUE(gridsEqual(bytes(expect), bytes(alpha), 30));
}

TEST_F(StrokeTest, WatercolourAndEraseDabs)
{
    // A single-point segment puts one dab at (x + 0.5, y + 0.5).
    TStroke s;
    s.SetDrawMode(DM_WC);
    s.SetPenWidth(4);
    s.SetPenEffect(65);
    s.SetPenSpeed(50);
    s.SetDrawColor(0xFF0000);
    TMTC image = filledImage(9, 9, 0xFFFFFFFF);
    TChannel alpha = blankChannel(9, 9);
    s.InitBeginStrokeOld(nullptr, 4, 4, 1, image);
    s.DrawLine(4, 4, 1, 4, 4, 1, image, alpha, 0);
    EXPECT_EQ(s.m_penCount, 1);
    // A single dab leaves progress at 0.
    EXPECT_EQ(s.m_penProgress, 0.0f);
    // Progress 0: the working colour is the base, white moved towards red by 90.
    EXPECT_EQ(s.m_wcWork.blendCol[1].all & 0xFFFFFF, 0xFFA6A6u);
    TMTC expect = filledImage(9, 9, 0xFFFFFFFF);
    mtcDraw::zb11_DrawCircle(expect, 4.5f, 4.5f, 4, s.m_wcWork.blendCol[1].all, 0.35f, true, false);
    EXPECT_TRUE(gridsEqual(pixels(expect), pixels(image), 9));

    // Erase paints the neutral colour of the layer's blend mode.
    FakePaper paper;
    paper.mode = LM_OVLY;
    TStroke e;
    e.SetDrawMode(DM_ERASE);
    e.SetPenWidth(3);
    e.SetPenIfTrans(true);
    e.SetPenIfEdge(true);
    TMTC erased = filledImage(9, 9, 0xFF000000);
    e.InitBeginStrokeOld(&paper, 4, 4, 1, erased);
    // Pressure 0.5 with transparency on gives a disc of opacity 0.5, and with edge on the expected
    // disc's last flag is true.
    e.DrawLine(4, 4, 0.5f, 4, 4, 0.5f, erased, alpha, 0);
    TMTC expect2 = filledImage(9, 9, 0xFF000000);
    mtcDraw::zb11_DrawCircle(expect2, 4.5f, 4.5f, 3, getLayerModeBgColor(LM_OVLY), 0.5f, true, true);
    EXPECT_TRUE(gridsEqual(pixels(expect2), pixels(erased), 9));
}

TEST_F(StrokeTest, StepCountsAndProgress)
{
    // Each row is one segment and the m_penCount it reaches: width 3 over length 3 takes 4 steps,
    // pressure sizing that shrinks the start to 1.8 takes 8, and a zero-length segment still takes
    // one.
    struct Row {
        TDrawMode dm;
        float width, min;
        bool size;
        float x1, y1, p1, x2, y2, p2;
        int steps;
    } rows[] = {
        {DM_PEN, 3, 0, false, 0, 0, 1, 3, 0, 1, 4},
        {DM_PEN, 3, 50, true, 0, 0, 0.2f, 3, 0, 1, 8},  // 1.8 px at the start
        {DM_PEN, 3, 50, true, 0, 0, 0.8f, 3, 0, 1, 4},
        {DM_ERASE, 2, 0, false, 0, 0, 1, 2, 0, 1, 6},
        {DM_ERASE, 3, 0, false, 0, 0, 1, 2, 0, 1, 3},
        {DM_PEN, 3, 0, false, 5, 5, 1, 5, 5, 1, 1},     // length 0
        {DM_AIRBRUSH, 1, 0, false, 0, 0, 1, 0, -2.5f, 1, 3},
    };
    for (const Row& r : rows) {
        TStroke s;
        s.SetDrawMode(r.dm);
        s.SetPenWidth(r.width);
        s.SetPenMin(r.min);
        s.SetPenIfSize(r.size);
        TMTC image = filledImage(8, 8, 0xFF000000);
        TChannel alpha = blankChannel(8, 8);
        s.InitBeginStrokeOld(nullptr, r.x1, r.y1, r.p1, image);
        s.DrawLine(r.x1, r.y1, r.p1, r.x2, r.y2, r.p2, image, alpha, 0);
        EXPECT_EQ(s.m_penCount, r.steps) << r.dm << " " << r.width;
        // The air-brush row counts its steps but leaves alpha untouched.
        if (r.dm == DM_AIRBRUSH) {
            EXPECT_TRUE(gridsEqual(std::vector<uint8_t>(64, 0), bytes(alpha), 8));
        }
    }

    // Progress grows by length / (whole steps) x 4 x the advanced pressure:
    // (0, 0) to (3, 4) is 5 long over 5 steps at pressure 1 -> 4 per step.
    TStroke s;
    s.SetDrawMode(DM_AIRBRUSH);
    TMTC image = filledImage(8, 8, 0);
    TChannel alpha = blankChannel(8, 8);
    s.InitBeginStrokeOld(nullptr, 0, 0, 1, image);
    s.DrawLine(0, 0, 1, 3, 4, 1, image, alpha, 0);
    EXPECT_EQ(s.m_penProgress, 20.0f);
}

TEST_F(StrokeTest, HostileSegmentsEndQuickly)
{
    TStroke s;
    s.SetDrawMode(DM_PEN);
    s.SetPenWidth(2);
    TMTC image = filledImage(8, 8, 0);
    TChannel alpha = blankChannel(8, 8);
    s.InitBeginStrokeOld(nullptr, 0, 0, 1, image);
    // A huge length must stop at 2^17 steps at most.
    s.DrawLine(0, 0, 1, 3e30f, 0, 1, image, alpha, 0);
    EXPECT_LE(s.m_penCount, 1 << 17);
    // A NaN start must return without hanging.
    s.DrawLine(std::nanf(""), 0, 1, 0, 0, 1, image, alpha, 0);
    sBox box;
    s.GetMinimumStrokeRange(box);  // no crash on huge bounds
}

TEST_F(StrokeTest, RubbingPenPatches)
{
    TStroke s;
    s.SetDrawMode(DM_RUBPEN);
    s.SetPenWidth(2);
    TMTC image = filledImage(16, 16, 0xFF000000);
    image.seekBGRA(5, 5)->all = 0xFF00FF00;
    // Before begin there is no patch, so both queries return null.
    EXPECT_EQ(s.getLastPenTC(), nullptr);
    EXPECT_EQ(s.getPenTC(2), nullptr);
    s.InitBeginStrokeOld(nullptr, 5.5f, 5.5f, 1, image);  // begin fills patch 0
    EXPECT_EQ(s.actPenTC, 0);
    // lastPos holds the whole-pixel position: 5.5 becomes 5.
    EXPECT_EQ(s.lastPos.x, 5);
    EXPECT_EQ(s.getPenTC(0)->imgBox.x, 5 - 5);  // R = ceil(2) + 3
    EXPECT_EQ(s.getPenTC(0)->getColor(5, 5), 0xFF00FF00u);
    // With only one patch filled, there is no previous one.
    EXPECT_EQ(s.getLastPenTC(), nullptr);

    // The same whole-pixel position changes nothing.
    EXPECT_FALSE(s.nextSingleRubPen(image, 5.9f, 5.1f, 2));
    EXPECT_FALSE(s.nextDoubleRubPen(image, 5.2f, 5.8f));
    EXPECT_EQ(s.actPenTC, 0);

    EXPECT_TRUE(s.nextDoubleRubPen(image, 7, 5));  // fills patch 1, patch 0 stays readable
    EXPECT_EQ(s.actPenTC, 1);
    // 7 - 5 = 2.
    EXPECT_EQ(s.getPenTC(1)->imgBox.x, 2);
    EXPECT_EQ(s.getLastPenTC(), s.getPenTC(0));
    EXPECT_TRUE(s.nextDoubleRubPen(image, 8, 5));  // fills patch 0 again
    // 8 - 5 = 3, and patch 1 is now the previous one.
    EXPECT_EQ(s.getPenTC(0)->imgBox.x, 3);
    EXPECT_EQ(s.getLastPenTC(), s.getPenTC(1));

    EXPECT_TRUE(s.nextSingleRubPen(image, 9, 5, 1));
    EXPECT_EQ(s.actPenTC, 1);
    // With size 1, R = ceil(1) + 3 = 4, so patch 0 now starts at 9 - 4, and patch 1 is active.
    EXPECT_EQ(s.getPenTC(0)->imgBox.x, 9 - 4);
}

TEST_F(StrokeTest, BlurGoesThroughItsSlot)
{
    // Records its arguments and marks pixel (0, 0), so the test can see that it ran.
    struct Blur {
        static void dab(TMTC& dst, const IStrokePaper*, int32_t layer, int32_t L, float r, float x, float y)
        {
            g_calls.log.push_back("blur " + std::to_string(layer) + " " + std::to_string(L) + " " +
                                  std::to_string(int(r)) + " " + std::to_string(x) + " " + std::to_string(y));
            dst.seekBGRA(0, 0)->all = 0xFFFFFFFF;
        }
    };
    TStroke s;
    s.SetDrawMode(DM_BLUR);
    s.SetPenWidth(6);
    s.SetPenEffect(50);
    TMTC image = filledImage(4, 4, 0);
    TChannel alpha = blankChannel(4, 4);
    s.InitBeginStrokeOld(nullptr, 1, 1, 1, image);
    s.DrawLine(1, 1, 1, 1, 1, 1, image, alpha, 2);  // without a slot: passes through
    EXPECT_EQ(image.getColor(0, 0), 0u);
    strokeProcs().drawBlurDabOld = &Blur::dab;
    g_calls.log.clear();
    // Reset so the same one-point segment dabs again.
    s.m_penCount = 0;
    s.DrawLine(1, 1, 1, 1, 1, 1, image, alpha, 2);
    // Layer 2, radius 6 and the dab centre (1.5, 1.5) reach the slot, and only the slot changes
    // the image.
    EXPECT_EQ(g_calls.log, (std::vector<std::string>{"blur 2 3 6 1.500000 1.500000"}));
    EXPECT_EQ(image.getColor(0, 0), 0xFFFFFFFFu);
}

}  // namespace
