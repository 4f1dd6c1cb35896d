/*
 * Tests QtRegistryStore, the INI-file settings store, with a fresh temporary folder for each test.
 * The shared registry cases run against the file. Further tests check what only a file store
 * shows: the default path under XDG_CONFIG_HOME, and values stored as readable text. They also
 * check that hand-edited values in list or variant form read as the default, and that a store
 * whose file path is a folder keeps values in memory while reporting failure on CloseKey.
 */
#include "platform/qt/qt_registry_store.h"

#include <QFile>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/platform/registry_cases.h"
#include "tests/support/test_support.h"

namespace {

class QtRegistryStoreTest : public ::testing::Test {
protected:
    // Every test gets its own folder, and TearDown removes it with its contents.
    void SetUp() override { dir = testsupport::makeTempDir("qtreg"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The INI path inside that folder; the file need not exist yet.
    QString ini() const { return QString::fromStdString(dir + "/Lorvane5.ini"); }
    std::string dir;
};

TEST_F(QtRegistryStoreTest, DefaultFileIsInTheUserConfigFolder)
{
    // The test environment must set XDG_CONFIG_HOME, since the default path is built under it.
    QByteArray home = qgetenv("XDG_CONFIG_HOME");
    ASSERT_FALSE(home.isEmpty());
    EXPECT_EQ(platform::QtRegistryStore::defaultPath(), QString::fromLocal8Bit(home) + "/Tamblewick/Lorvane5.ini");
}

TEST_F(QtRegistryStoreTest, TypedValuesRoundTripThroughTheFile)
{
    registrycases::typedValuesRoundTrip(std::make_shared<platform::QtRegistryStore>(ini()));
}

TEST_F(QtRegistryStoreTest, StoredFormsAreReadableText)
{
    {
        // The inner block ends before the file is read, so the store is no longer installed.
        // CloseKey returning true says the values were stored.
        platform::Scoped use(std::make_shared<platform::QtRegistryStore>(ini()));
        platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(platform::kProgramRegistryKey, true));
        reg.WriteInteger("undoMax", 64);
        reg.WriteBool("ignoreTablet", false);
        reg.WriteFloat("zoom", 1.25);
        EXPECT_TRUE(reg.CloseKey());
    }
    QFile f(ini());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("undoMax=64")) << text.constData();
    // A false bool is stored as 0.
    EXPECT_TRUE(text.contains("ignoreTablet=0")) << text.constData();
    EXPECT_TRUE(text.contains("zoom=1.25")) << text.constData();
}

TEST_F(QtRegistryStoreTest, MissingAndWronglyTypedValuesReadAsTheDefault)
{
    registrycases::missingAndWronglyTypedValues(std::make_shared<platform::QtRegistryStore>(ini()));

    // Values edited by hand into forms no writer makes (a list, a variant).
    QFile f(ini());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A QSettings list and a @Point variant stand in for forms no writer makes. ok=3 is a plain
    // value that proves the file was read at all.
    f.write("[Software]\nTamblewick\\Lorvane5\\list=1, 2\nTamblewick\\Lorvane5\\pt=@Point(1 2)\n"
            "Tamblewick\\Lorvane5\\ok=3\n");
    f.close();
    // A new store reads the file that was just written by hand.
    platform::Scoped use(std::make_shared<platform::QtRegistryStore>(ini()));
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(platform::kProgramRegistryKey, false));
    int32_t v = 0;
    EXPECT_FALSE(zBType::regReadInteger(reg, "list", v, -1));
    EXPECT_EQ(v, -1);
    std::string s;
    EXPECT_FALSE(zBType::regReadString(reg, "pt", s, "d"));
    EXPECT_TRUE(zBType::regReadInteger(reg, "ok", v, -1));
    EXPECT_EQ(v, 3);
}

TEST_F(QtRegistryStoreTest, UnwritableFileReportsFailedWrites)
{
    // With a folder at the file's path, no write to the file can succeed.
    std::filesystem::create_directory(dir + "/Lorvane5.ini");  // a folder where the file should be
    platform::Scoped use(std::make_shared<platform::QtRegistryStore>(ini()));
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(platform::kProgramRegistryKey, true));
    // The run keeps its values in memory; closing the key says they were not stored.
    zBType::regWriteInteger(reg, "a", 1);
    int32_t v = 0;
    // The value still reads back from memory during the run.
    EXPECT_TRUE(zBType::regReadInteger(reg, "a", v, -1));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(reg.CloseKey());
    // The folder is left in place and not replaced by a file.
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/Lorvane5.ini"));
}

}  // namespace
