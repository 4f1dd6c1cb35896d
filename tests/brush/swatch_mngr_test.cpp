/*
 * Exercises TSwatchMngr and the Swatch load and save functions through a fixture that installs a
 * fake message-box service and in-memory swatch services, then counts every OnChange notification.
 * Tests build a set with InsertItem or fillThree, then act through the manager (Save, Load,
 * LoadDefault, MakeDefault) or through the free functions loadSwatchFile and saveSwatchFile. They
 * then inspect colours, sizes, the modified flag, LastPath and any shown messages. Files are
 * written into a temporary folder. Failures are checked both as returned codes and as the message
 * the manager shows.
 */
#include "brush/swatch_mngr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brush/swatch_services.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "tests/support/test_support.h"

using platform::FakeMessageBoxes;

namespace {

// Packs a swatch colour through makeSwatchColor with the source tag defaulting to ssRGB, so every
// expectation here names a plain RGB swatch unless a source is given.
constexpr TColor32 rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t src = ssRGB) { return makeSwatchColor(r, g, b, src); }

// Collects colours in index order; it dereferences GetItem's result directly, relying on every
// index below ItemCount returning an item.
std::vector<TColor32> coloursOf(const TSwatchMngr& m)
{
    std::vector<TColor32> out;
    for (int32_t i = 0; i < m.ItemCount(); ++i) out.push_back(m.GetItem(i)->Color());
    return out;
}

// Copies the characters of s as raw bytes, for writing small hand-made files.
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class SwatchMngrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each notification must come from the fixture's own manager; the counter lets tests
        // assert how many notifications an action produced.
        mngr.OnChange = [this](TSwatchMngr* sender) {
            EXPECT_EQ(sender, &mngr);
            ++changes;
        };
    }
    // Three swatches, 12 x 10 cells, 3 x 2 grid, not modified.
    void fillThree()
    {
        // Index -1 appends, so the colours land in the same order as three.
        for (TColor32 c : three) mngr.InsertItem(-1, c);
        mngr.setItemSize({12, 10});
        mngr.setRepeatSize({3, 2});
        // Clearing the flag and the counter last gives each test a clean baseline after the
        // inserts and size setters, which notify on their own.
        mngr.SetModified(false);
        changes = 0;
    }

    // The fake is constructed before the Scoped member that installs it, because members
    // initialise in declaration order; services pairs the same way. Destruction runs in reverse,
    // so mngr is gone before either service is uninstalled.
    std::shared_ptr<FakeMessageBoxes> boxes = std::make_shared<FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    std::shared_ptr<Swatch::MemorySwatchServices> services = std::make_shared<Swatch::MemorySwatchServices>();
    platform::Scoped<Swatch::ISwatchServices> useServices{services};
    // Every file these tests write goes under this temporary folder.
    std::string dir = testsupport::makeTempDir("swatch_mngr");
    TSwatchMngr mngr;
    int changes = 0;
    const std::vector<TColor32> three = {rgb(255, 0, 0), rgb(0, 200, 0), rgb(1, 2, 3)};
};

}  // namespace

// The built-in set has 256 colours: index i takes red from levels8[i & 7], green from levels8[(i
// >> 3) & 7] and blue from levels4[i >> 6]. For i = 9 that is 36, 36 and 0, the spot check below.
TEST_F(SwatchMngrTest, BuiltInSetIsTheColourCube)
{
    mngr.setItemSize({5, 6});
    ASSERT_TRUE(mngr.MakeDefault());
    ASSERT_EQ(mngr.ItemCount(), 256);
    EXPECT_EQ(mngr.GetItem(0)->Color(), rgb(0, 0, 0));
    EXPECT_EQ(mngr.GetItem(9)->Color(), rgb(36, 36, 0));
    EXPECT_EQ(mngr.GetItem(255)->Color(), rgb(255, 255, 255));
    const uint8_t levels8[] = {0, 36, 73, 109, 146, 182, 219, 255};
    const uint8_t levels4[] = {0, 85, 170, 255};
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(mngr.GetItem(i)->Color(), rgb(levels8[i & 7], levels8[(i >> 3) & 7], levels4[i >> 6])) << i;
    EXPECT_EQ(mngr.GetItem(100)->Name(), "Undefined");
    // MakeDefault replaces only the colours, yet marks the set modified.
    EXPECT_EQ(mngr.ItemSize().x, 5);  // sizes untouched
    EXPECT_TRUE(mngr.Modified());
}

TEST_F(SwatchMngrTest, InsertDeleteAndNotifications)
{
    EXPECT_EQ(mngr.ItemCount(), 0);
    EXPECT_EQ(mngr.GetItem(0), nullptr);
    // On an empty set index 5 appends rather than failing; after the three inserts the order is 3,
    // 1, 2, and the colour-only insert is named Undefined.
    EXPECT_TRUE(mngr.InsertItem(5, rgb(1, 1, 1)));   // invalid index appends
    EXPECT_TRUE(mngr.InsertItem(-1, TSwatchItem(rgb(2, 2, 2), "two")));
    EXPECT_TRUE(mngr.InsertItem(0, TSwatchItem(rgb(3, 3, 3), "three")));
    EXPECT_EQ(coloursOf(mngr), (std::vector<TColor32>{rgb(3, 3, 3), rgb(1, 1, 1), rgb(2, 2, 2)}));
    EXPECT_EQ(mngr.GetItem(0)->Name(), "three");
    EXPECT_EQ(mngr.GetItem(1)->Name(), "Undefined");
    // Each successful insert notified once.
    EXPECT_EQ(changes, 3);

    mngr.SetModified(false);
    // Out-of-range deletes fail without touching the modified flag; only the valid delete sets it.
    EXPECT_FALSE(mngr.DeleteItem(3));
    EXPECT_FALSE(mngr.DeleteItem(-1));
    EXPECT_FALSE(mngr.Modified());
    EXPECT_TRUE(mngr.DeleteItem(1));
    EXPECT_TRUE(mngr.Modified());
    EXPECT_EQ(coloursOf(mngr), (std::vector<TColor32>{rgb(3, 3, 3), rgb(2, 2, 2)}));

    // Modified notifies every time, LastPath only when it changes.
    changes = 0;
    // The two SetModified calls notify twice, the repeated SetLastPath is silent, giving 3.
    mngr.SetModified(true);
    mngr.SetModified(true);
    mngr.SetLastPath("a.lpl");
    mngr.SetLastPath("a.lpl");
    EXPECT_EQ(changes, 3);
}

TEST_F(SwatchMngrTest, SaveAndLoadRoundTripEveryKind)
{
    fillThree();
    // Per extension, whether the format carries item and repeat sizes; for ACO it does not, so the
    // loader keeps the receiving manager's 40 x 40 and 9 x 9.
    const struct {
        const char* name;
        bool keepsSizes;
    } kinds[] = {{"set.lpl", true}, {"set.txt", true}, {"set.pcs", true}, {"set.ACO", false}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string path = dir + "/" + k.name;
        // Forcing the flag before each save shows that a successful Save clears it and records the
        // path.
        mngr.SetModified(true);
        ASSERT_TRUE(mngr.Save(path));
        EXPECT_EQ(mngr.LastPath(), path);
        EXPECT_FALSE(mngr.Modified());

        // other starts with different sizes and one stray colour, so a plain load must drop that
        // colour and, where the format has them, replace the sizes.
        TSwatchMngr other;
        other.setItemSize({40, 40});
        other.setRepeatSize({9, 9});
        other.InsertItem(-1, rgb(9, 9, 9));
        ASSERT_TRUE(other.Load(path, false));
        EXPECT_EQ(coloursOf(other), three);
        EXPECT_EQ(other.GetItem(2)->Name(), "Undefined");
        EXPECT_EQ(other.LastPath(), path);
        EXPECT_FALSE(other.Modified());
        EXPECT_EQ(other.ItemSize().x, k.keepsSizes ? 12 : 40);
        EXPECT_EQ(other.ItemSize().y, k.keepsSizes ? 10 : 40);
        EXPECT_EQ(other.RepeatSize().x, k.keepsSizes ? 3 : 9);
        EXPECT_EQ(other.RepeatSize().y, k.keepsSizes ? 2 : 9);

        // Appending keeps the swatches and marks the set modified.
        ASSERT_TRUE(other.Load(path, true));
        // Appending adds the file's three colours to the three already loaded and, unlike the
        // plain load, marks the set modified.
        EXPECT_EQ(other.ItemCount(), 6);
        EXPECT_TRUE(other.Modified());
    }
    // None of the round trips showed a message.
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(SwatchMngrTest, ErrorCodes)
{
    fillThree();
    // A file with an extension the loader does not know, and a .txt file that yields no swatch.
    testsupport::writeFile(dir + "/colours.gpl", bytesOf("R:1\r"));
    testsupport::writeFile(dir + "/open.txt", bytesOf("WIDTH 40\rR:9"));
    EXPECT_EQ(Swatch::loadSwatchFile(dir + "/none.lpl", mngr, false), Swatch::seFileMissing);
    // A folder path is reported the same as a missing file.
    EXPECT_EQ(Swatch::loadSwatchFile(dir, mngr, false), Swatch::seFileMissing);
    EXPECT_EQ(Swatch::loadSwatchFile(dir + "/colours.gpl", mngr, false), Swatch::seUnknownKind);
    EXPECT_EQ(Swatch::loadSwatchFile(dir + "/open.txt", mngr, false), Swatch::seNothing);
    // A failed load changes neither the swatches nor the sizes.
    EXPECT_EQ(coloursOf(mngr), three);
    EXPECT_EQ(mngr.ItemSize().x, 12);
    EXPECT_FALSE(mngr.Modified());
    // None of the failed loads recorded a path.
    EXPECT_EQ(mngr.LastPath(), "");

    EXPECT_EQ(Swatch::saveSwatchFile(dir + "/set.gpl", mngr), Swatch::seUnknownKind);
    // A folder that does not exist gives seWriteFailed; an empty manager gives seNothing.
    EXPECT_EQ(Swatch::saveSwatchFile(dir + "/no/such/folder/set.lpl", mngr), Swatch::seWriteFailed);
    TSwatchMngr empty;
    EXPECT_EQ(Swatch::saveSwatchFile(dir + "/empty.lpl", empty), Swatch::seNothing);
    EXPECT_EQ(mngr.LastPath(), "");

    boxes->shown.clear();
    // Through the manager the same failures return false, and each shows one message with the
    // numeric code: 4 for the missing file, 37 for the empty save.
    EXPECT_FALSE(mngr.Load(dir + "/none.lpl", false));
    EXPECT_FALSE(empty.Save(dir + "/empty.lpl"));
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].text, "色見本の読み込みに失敗しました! (err=4)");
    EXPECT_EQ(boxes->shown[1].text, "色見本の保存に失敗しました! (err=37)");
}

TEST_F(SwatchMngrTest, FailedSaveKeepsTheOldFile)
{
    fillThree();
    const std::string path = dir + "/keep.lpl";
    ASSERT_TRUE(mngr.Save(path));
    const std::vector<uint8_t> before = testsupport::fileBytes(path);
    TSwatchMngr empty;
    // Saving an empty set over an existing file fails and leaves the earlier bytes untouched.
    EXPECT_FALSE(empty.Save(path));
    EXPECT_EQ(testsupport::fileBytes(path), before);
}

TEST_F(SwatchMngrTest, DialogsStartFromLastPath)
{
    fillThree();
    mngr.SetLastPath(dir + "/last.lpl");
    // No dialogAnswer is set, so the in-memory dialog cancels; it still records its starting path,
    // which must be LastPath.
    EXPECT_FALSE(mngr.Save());  // cancelled
    EXPECT_EQ(services->lastDialogInitial, dir + "/last.lpl");
    // With an answer, Save writes there, the extension choosing the format, and LastPath follows.
    services->dialogAnswer = dir + "/picked.pcs";
    EXPECT_TRUE(mngr.Save());
    EXPECT_EQ(mngr.LastPath(), dir + "/picked.pcs");
    TSwatchMngr other;
    // The same answer serves the load dialog, so other reads back the three colours just saved.
    EXPECT_TRUE(other.Load(false));
    EXPECT_EQ(coloursOf(other), three);
}

TEST_F(SwatchMngrTest, LoadDefaultSearchOrder)
{
    fillThree();
    const std::string named = dir + "/named.lpl", palDir = dir + "/pal", userDir = dir + "/user",
                      appDir = dir + "/app";
    // Four copies of one set: under an explicit name, in the palette folder, and in the user and
    // application preset folders.
    for (const std::string& d : {palDir, userDir + "/preset", appDir + "/preset"}) std::filesystem::create_directories(d);
    ASSERT_TRUE(mngr.Save(named));
    ASSERT_TRUE(mngr.Save(palDir + "/default.lpl"));
    ASSERT_TRUE(mngr.Save(userDir + "/preset/default.lpl"));
    ASSERT_TRUE(mngr.Save(appDir + "/preset/default.lpl"));
    services->preset = userDir;
    services->app = appDir;

    // Each case gives the profile's remembered file and palette folder before LoadDefault, then
    // the file that must load and the palette folder after. Traced order: an existing remembered
    // file wins; a missing one falls back to default.lpl in the palette folder; with neither, the
    // user preset folder is used and becomes the palette folder.
    const struct {
        std::string file, dir;      // the profile before
        std::string loaded, after;  // the file loaded, the palette folder after
    } cases[] = {
        {named, palDir, named, palDir},
        {dir + "/gone.lpl", palDir, palDir + "/default.lpl", palDir},
        {"", dir + "/nowhere", userDir + "/preset/default.lpl", userDir + "/preset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loaded);
        services->file = c.file;
        services->dir = c.dir;
        TSwatchMngr m;
        EXPECT_TRUE(m.LoadDefault(true));
        EXPECT_EQ(coloursOf(m), three);
        EXPECT_EQ(m.LastPath(), c.loaded);
        // LoadDefault writes the path it loaded back into the profile.
        EXPECT_EQ(services->file, c.loaded);
        EXPECT_EQ(services->dir, c.after);
    }

    // With the user preset gone, the application's preset is next and its folder becomes the
    // palette folder.
    std::filesystem::remove(userDir + "/preset/default.lpl");
    services->file.clear();
    services->dir.clear();
    TSwatchMngr fromApp;
    EXPECT_TRUE(fromApp.LoadDefault(false));
    EXPECT_EQ(fromApp.LastPath(), appDir + "/preset/default.lpl");
    EXPECT_EQ(services->dir, appDir + "/preset");

    // Nothing to load (or a file that fails): the built-in set, the profile's file cleared.
    std::filesystem::remove(appDir + "/preset/default.lpl");
    // A four-byte file that does not load, set below as the remembered file.
    testsupport::writeFile(dir + "/broken.lpl", bytesOf("LPAX"));
    for (const bool make : {true, false}) {
        services->file = dir + "/broken.lpl";
        services->dir.clear();
        TSwatchMngr m;
        // With make true the failure falls back to the 256-colour built-in set and returns true;
        // with make false it returns false and leaves the set empty. Either way the remembered
        // file is cleared and no path is recorded.
        EXPECT_EQ(m.LoadDefault(make), make);
        EXPECT_EQ(m.ItemCount(), make ? 256 : 0);
        EXPECT_EQ(services->file, "");
        EXPECT_EQ(m.LastPath(), "");
    }
}

// Broken files leave the set exactly as it was.
TEST_F(SwatchMngrTest, BrokenFilesLeaveTheSetAlone)
{
    fillThree();
    // Data files under bad/, each damaged in a different way, all give seNothing.
    for (const char* name : {"swatch_lpl_wrong_tag.lpl", "swatch_lpl_count_zero.lpl",
                             "swatch_lpl_huge_count_no_colours.lpl", "swatch_aco_version_2.aco",
                             "swatch_aco_unknown_spaces.aco", "swatch_txt_no_line_end.txt",
                             "swatch_txt_binary_garbage.txt", "swatch_pcs_empty.pcs"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Swatch::loadSwatchFile(testsupport::dataPath(std::string("bad/") + name), mngr, false),
                  Swatch::seNothing);
        // Colours, sizes and the modified flag still match fillThree after each file, so no
        // damaged file applies in part.
        EXPECT_EQ(coloursOf(mngr), three);
        EXPECT_EQ(mngr.ItemSize().x, 12);
        EXPECT_EQ(mngr.RepeatSize().y, 2);
        EXPECT_FALSE(mngr.Modified());
    }
}
