/*
 * Tests the pen-setting helpers: key names per draw mode and slot, the per-mode capability table
 * tblDrawModeInfo, and the factory records made by initPenParamZB2. They also test writing and
 * reading an SPenParamZB2 through a TRegistry. For the record tests, the PenRecordStore fixture
 * installs a fresh MemoryRegistryStore and opens the wc2 key before each test, so no state carries
 * over between them. The reading tests show that values are read in groups, are limited to fixed
 * ranges, and that a missing or unreadable value stops the read.
 */
#include "brush/pen_setting.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "platform/registry.h"
#include "platform/scoped_install.h"

namespace {

TEST(PenSetting, KeysPerDrawModeAndSlot)
{
    // Preset so the test can show that refused calls leave the output string untouched.
    std::string key = "unchanged";
    // The key is the given root, then penSetting, then the mode's name followed by the slot
    // number. getPenSettingKey does the same with the program's fixed root.
    EXPECT_TRUE(Stroke::makePenSettingKey(DM_WC, 3, "\\Root", key));
    EXPECT_EQ(key, "\\Root\\penSetting\\wc3");
    EXPECT_TRUE(Stroke::getPenSettingKey(DM_ERASE, 1, key));
    EXPECT_EQ(key, "\\Software\\Tamblewick\\Lorvane5\\penSetting\\eraser1");
    key = "unchanged";
    // Modes outside 0 .. DM_MAX_NUM-1 are refused on both sides.
    EXPECT_FALSE(Stroke::getPenSettingKey(DM_MAX_NUM, 1, key));
    EXPECT_FALSE(Stroke::getPenSettingKey(-1, 1, key));
    EXPECT_EQ(key, "unchanged");

    // Indexed by draw-mode value. DM_ERASE is named eraser, not erase.
    const char* names[] = {"pen", "wc", "blur", "eraser", "blur2", "airbrush", "rubpen", "darken", "lighten"};
    for (int dm = 0; dm < DM_MAX_NUM; ++dm) EXPECT_EQ(Stroke::getDrawModeName(dm), names[dm]);
    EXPECT_EQ(Stroke::getDrawModeName(9), "");
}

TEST(PenSetting, DrawModeTable)
{
    // One string per query, one letter per mode: pen wc blur erase blur2 airbrush rubpen darken lighten.
    struct Row {
        const char* query;
        // A pointer to a bool member lets one loop check every column of the table.
        bool SDrawModeInfo::*field;
        // The Nth letter belongs to mode N, and Y means the field must be true.
        const char* yes;
    } rows[] = {
        {"min", &SDrawModeInfo::penMin, "YYYYNYYYY"},     {"size", &SDrawModeInfo::penIfSize, "YYYYNYYYY"},
        {"trans", &SDrawModeInfo::penIfTrans, "YYNYNYYYY"}, {"edge", &SDrawModeInfo::penIfEdge, "NYNYNNNNN"},
        {"effect", &SDrawModeInfo::penEffect, "NYYNNYYYY"}, {"env", &SDrawModeInfo::penEnv, "NYNNNNNYY"},
        {"speed", &SDrawModeInfo::penSpeed, "NYNNNNNNN"},   {"tone", &SDrawModeInfo::screenTone, "YYYNNYYYY"},
        {"grad", &SDrawModeInfo::gradation, "YYNNNYNNN"},
    };
    for (const Row& r : rows)
        for (int dm = 0; dm < DM_MAX_NUM; ++dm)
            EXPECT_EQ(tblDrawModeInfo[dm].*r.field, r.yes[dm] == 'Y') << r.query << " mode " << dm;
    // Only pen, watercolour and the two blur and erase modes have a fixed spacing. The rest hold
    // -1. Watercolour's 1/12 is the spacing the Qt file test expects after loading.
    const float spacing[] = {1.0f / 6, 1.0f / 12, 0.25f, 0.25f, 0.25f, -1, -1, -1, -1};
    for (int dm = 0; dm < DM_MAX_NUM; ++dm) EXPECT_EQ(tblDrawModeInfo[dm].fixedSpacing, spacing[dm]);
}

TEST(PenSetting, FactoryRecords)
{
    struct Row {
        int dm;
        // The expected return of initPenParamZB2. DM_BLUR2 and the unknown mode 42 return false
        // but still receive the same fallback record (min 100, width 1, spacing 0.5, no size,
        // trans or edge).
        bool known;
        float min, width, effect, env, speed, spacing, opaque;
        bool size, trans, edge;
    } rows[] = {
        {DM_PEN, true, 75, 1, 0, 0, 0, 0.5f, 1, true, true, false},
        {DM_WC, true, 33.3f, 16, 65, 40, 30, 0.5f, 1, true, true, false},
        {DM_BLUR, true, 100, 12, 10, 0, 0, 0.5f, 1, false, false, false},
        {DM_ERASE, true, 100, 12, 0, 0, 0, 0.5f, 1, false, true, true},
        {DM_BLUR2, false, 100, 1, 0, 0, 0, 0.5f, 1, false, false, false},
        {DM_AIRBRUSH, true, 60, 30, 0, 0, 0, 0.15f, 0.1f, true, true, false},
        {DM_RUBPEN, true, 60, 15, 0, 0, 0, 0.04f, 0.6f, false, true, false},
        {DM_DARKEN, true, 60, 25, 50, 0, 0, 0.15f, 0.2f, true, true, false},
        {DM_LIGHTEN, true, 60, 25, 50, 0, 0, 0.15f, 0.2f, true, true, false},
        {42, false, 100, 1, 0, 0, 0, 0.5f, 1, false, false, false},
    };
    for (const Row& r : rows) {
        SPenParamZB2 rec;
        // Filling the record with a byte pattern first makes any field that initPenParamZB2 leaves
        // unset fail the checks below.
        std::memset(&rec, 0x5A, sizeof rec);
        EXPECT_EQ(Stroke::initPenParamZB2(rec, r.dm), r.known) << r.dm;
        EXPECT_EQ(float(rec.min), r.min) << r.dm;
        EXPECT_EQ(float(rec.width), r.width) << r.dm;
        // Gamma is 1 for every mode, so it has no column in the rows.
        EXPECT_EQ(float(rec.gamma), 1.0f) << r.dm;
        EXPECT_EQ(float(rec.effect), r.effect) << r.dm;
        EXPECT_EQ(float(rec.env), r.env) << r.dm;
        EXPECT_EQ(float(rec.speed), r.speed) << r.dm;
        EXPECT_EQ(float(rec.spacing), r.spacing) << r.dm;
        EXPECT_EQ(float(rec.opaque), r.opaque) << r.dm;
        EXPECT_EQ(bool(rec.ifSize), r.size) << r.dm;
        EXPECT_EQ(bool(rec.ifTrans), r.trans) << r.dm;
        EXPECT_EQ(bool(rec.ifEdge), r.edge) << r.dm;
        EXPECT_FALSE(rec.useTone || rec.useGrad) << r.dm;
        // Every factory record starts with tone and gradation off and a linear air map.
        EXPECT_EQ(int32_t(rec.airMap), ABMAP_LINEAR) << r.dm;
    }
}

class PenRecordStore : public ::testing::Test {
protected:
    // Member order matters: the store is built before use installs it, and use before reg, so
    // reg's OpenKey in SetUp goes to this test's memory store.
    std::shared_ptr<platform::MemoryRegistryStore> store = std::make_shared<platform::MemoryRegistryStore>();
    platform::Scoped<platform::IRegistryStore> use{store};
    platform::TRegistry reg;
    void SetUp() override { ASSERT_TRUE(reg.OpenKey("\\Software\\Tamblewick\\Lorvane5\\penSetting\\wc2", true)); }
};

TEST_F(PenRecordStore, RecordRoundTripsExactly)
{
    SPenParamZB2 rec{};
    Stroke::initPenParamZB2(rec, DM_WC);
    rec.gamma = 0.37f;
    rec.useTone = true;
    rec.opaque = 0.123456f;
    rec.airMap = ABMAP_PINTOP;
    ASSERT_TRUE(Stroke::writePenParamZB2(reg, rec));
    // One write of a full record leaves exactly 14 values under the key.
    EXPECT_EQ(reg.GetValueNames().size(), 14u);

    SPenParamZB2 back{};
    // Starting the target from pen defaults means byte equality can only come from reading the
    // watercolour record.
    Stroke::initPenParamZB2(back, DM_PEN);
    ASSERT_TRUE(Stroke::readPenParamZB2(reg, back));
    EXPECT_EQ(std::memcmp(&rec, &back, sizeof rec), 0);
}

TEST_F(PenRecordStore, ReadingStopsAtTheFirstIncompleteGroup)
{
    SPenParamZB2 rec{};
    Stroke::initPenParamZB2(rec, DM_WC);
    rec.min = 10;
    rec.width = 20;
    rec.gamma = 2;
    rec.effect = 99;
    rec.ifSize = false;
    ASSERT_TRUE(Stroke::writePenParamZB2(reg, rec));
    // Without EFFECT, reading fails. The group read before it (min, width, gamma) is still
    // applied, while effect and every later field keep the target's eraser defaults.
    reg.DeleteValue("EFFECT");

    SPenParamZB2 back{};
    Stroke::initPenParamZB2(back, DM_ERASE);
    // Expected result: eraser defaults with only the first group's three values taken from the
    // key.
    SPenParamZB2 expect = back;
    expect.min = 10;
    expect.width = 20;
    expect.gamma = 2;
    EXPECT_FALSE(Stroke::readPenParamZB2(reg, back));
    EXPECT_EQ(std::memcmp(&expect, &back, sizeof back), 0);

    // A group only partly present is not applied at all.
    ASSERT_TRUE(Stroke::writePenParamZB2(reg, rec));
    // With airMap missing, the earlier groups (effect 99, ifSize false) are applied. The group
    // holding opaque and airMap is skipped whole, so both keep eraser defaults.
    reg.DeleteValue("airMap");
    // Re-initialised because the failed read above already changed back.
    Stroke::initPenParamZB2(back, DM_ERASE);
    EXPECT_FALSE(Stroke::readPenParamZB2(reg, back));
    EXPECT_EQ(float(back.effect), 99);
    EXPECT_FALSE(back.ifSize);
    EXPECT_EQ(float(back.opaque), 1.0f);
    EXPECT_EQ(int32_t(back.airMap), ABMAP_LINEAR);
}

TEST_F(PenRecordStore, StoredValuesOutOfRangeAreLimited)
{
    SPenParamZB2 rec{};
    Stroke::initPenParamZB2(rec, DM_PEN);
    ASSERT_TRUE(Stroke::writePenParamZB2(reg, rec));
    struct {
        const char* name;
        double v;
    } bad[] = {{"MIN", 250}, {"WIDTH", -3}, {"GAMMA", 1e9}, {"EFFECT", -0.5}, {"ENV", 1000},
               {"SPEED", -1e30}, {"opaque", 0}, {"penSpacing", 77}};
    for (auto& b : bad) reg.WriteFloat(b.name, b.v);
    reg.WriteInteger("airMap", 127);

    SPenParamZB2 back{};
    Stroke::initPenParamZB2(back, DM_PEN);
    // Values out of range are limited, not treated as missing, so the read still succeeds.
    ASSERT_TRUE(Stroke::readPenParamZB2(reg, back));
    EXPECT_EQ(float(back.min), 100.0f);
    EXPECT_EQ(float(back.width), 0.1f);
    EXPECT_EQ(float(back.gamma), 6.0f);
    EXPECT_EQ(float(back.effect), 0.0f);
    EXPECT_EQ(float(back.env), 100.0f);
    EXPECT_EQ(float(back.speed), 0.0f);
    EXPECT_EQ(float(back.opaque), 0.01f);
    EXPECT_EQ(float(back.spacing), 2.0f);
    EXPECT_EQ(int32_t(back.airMap), ABMAP_LINEAR);

    // Text that is not a number counts as missing.
    reg.WriteString("WIDTH", "nan");
    Stroke::initPenParamZB2(back, DM_PEN);
    EXPECT_FALSE(Stroke::readPenParamZB2(reg, back));
    EXPECT_EQ(float(back.width), 1.0f);
}

TEST_F(PenRecordStore, RefusedWriteIsReported)
{
    SPenParamZB2 rec{};
    Stroke::initPenParamZB2(rec, DM_PEN);
    // Turning the shared store read-only makes writePenParamZB2 report the refused write as false.
    store->readOnly = true;
    EXPECT_FALSE(Stroke::writePenParamZB2(reg, rec));
}

}  // namespace
