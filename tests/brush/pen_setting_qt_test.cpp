/*
 * Checks that pen settings written through a QtRegistryStore backed by an ini file in a temporary
 * folder can be read back by a second store opened on the same file. The first block saves a
 * watercolour slot through TStroke::SavePenSetting and an airbrush slot through the lower-level
 * key and record functions. The second block reads both back and compares them. It also writes
 * out-of-range values into the watercolour key to show they are limited when read.
 */
#include <QFile>
#include <filesystem>

#include <gtest/gtest.h>

#include "brush/stroke.h"
#include "platform/qt/qt_registry_store.h"
#include "platform/registry.h"
#include "platform/scoped_install.h"
#include "tests/support/test_support.h"

namespace {

// Pen settings saved into a settings file and read back by a fresh store on
// the same file, as after a restart.
TEST(PenSettingFile, RoundTripsThroughTheSettingsFile)
{
    const std::string dir = testsupport::makeTempDir("pensetting");
    const QString ini = QString::fromStdString(dir + "/Lorvane5.ini");
    {
        // While use lives, registry calls in this block go to the ini-backed store, so TStroke and
        // TRegistry below write into the file.
        platform::Scoped<platform::IRegistryStore> use(std::make_shared<platform::QtRegistryStore>(ini));
        TStroke s;
        s.SetDrawMode(DM_WC);
        // The settings start from watercolour's factory record, so the values checked after
        // reloading (min 33.3, effect 65, env 40, speed 30) are the watercolour defaults that the
        // edits below leave unchanged.
        s.initPenSetting(DM_WC);
        s.SetPenWidth(17.75f);
        s.SetPenGamma(0.3f);
        // Turns screen tone on; after reloading it must come back as m_bUseTone.
        s.switchScreenTone(true, false);
        s.m_abMap = ABMAP_PINTOP;
        // Slot 3 of watercolour lands under the key ending in penSetting\wc3, which is opened by
        // name later.
        ASSERT_TRUE(s.SavePenSetting(DM_WC, 3));

        SPenParamZB2 rec{};
        // The airbrush record is written without TStroke so that the second block can compare the
        // raw record byte for byte.
        Stroke::initPenParamZB2(rec, DM_AIRBRUSH);
        rec.spacing = 0.33f;
        std::string key;
        ASSERT_TRUE(Stroke::getPenSettingKey(DM_AIRBRUSH, 5, key));
        platform::TRegistry reg;
        // The true argument lets OpenKey create the slot's key, which does not exist yet in a
        // fresh file.
        ASSERT_TRUE(reg.OpenKey(key, true));
        ASSERT_TRUE(Stroke::writePenParamZB2(reg, rec));
        ASSERT_TRUE(reg.CloseKey());
    }
    // The first store has been dropped here, so the second one can only see what reached the file.
    ASSERT_TRUE(QFile::exists(ini));
    {
        platform::Scoped<platform::IRegistryStore> use(std::make_shared<platform::QtRegistryStore>(ini));
        TStroke t;
        ASSERT_TRUE(t.LoadPenSetting(DM_WC, 3, false));
        EXPECT_EQ(t.m_penWidth, 17.75f);
        EXPECT_EQ(t.m_penGamma, 0.3f);
        EXPECT_EQ(t.m_penMin, 33.3f);
        EXPECT_EQ(t.m_penEffect, 65.0f);
        EXPECT_EQ(t.m_penEnv, 40.0f);
        EXPECT_EQ(t.m_penSpeed, 30.0f);
        EXPECT_TRUE(t.m_penIfSize && t.m_penIfTrans);
        EXPECT_FALSE(t.m_penIfEdge);
        EXPECT_TRUE(t.m_bUseTone);
        EXPECT_EQ(t.m_penSpacing, 1.0f / 12);  // watercolour's fixed spacing
        EXPECT_EQ(t.m_abMap, ABMAP_PINTOP);

        // Out-of-range values written by hand into the file are limited on reading.
        platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Tamblewick\\Lorvane5\\penSetting\\wc3", false));
        // A width of -7 comes back as 0.1, the lower limit. An airMap of -1 does not replace the
        // ABMAP_PINTOP already loaded.
        reg.WriteFloat("WIDTH", -7);
        reg.WriteInteger("airMap", -1);
        ASSERT_TRUE(t.LoadPenSetting(DM_WC, 3, false));
        EXPECT_EQ(t.m_penWidth, 0.1f);
        EXPECT_EQ(t.m_abMap, ABMAP_PINTOP);

        SPenParamZB2 rec{};
        // The target starts from pen defaults, so a match below proves every field was read from
        // the airbrush key.
        Stroke::initPenParamZB2(rec, DM_PEN);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Tamblewick\\Lorvane5\\penSetting\\airbrush5", false));
        ASSERT_TRUE(Stroke::readPenParamZB2(reg, rec));
        SPenParamZB2 expect{};
        Stroke::initPenParamZB2(expect, DM_AIRBRUSH);
        expect.spacing = 0.33f;
        EXPECT_EQ(std::memcmp(&rec, &expect, sizeof rec), 0);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
