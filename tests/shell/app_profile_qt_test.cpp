// The settings profile through a settings file in a temporary folder: first
// run defaults, the corrections of loaded values, damaged values, the
// floating-window layout and a whole round trip.
#include "shell/app_profile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/debug_out.h"
#include "platform/fakes.h"
#include "platform/qt/qt_registry_store.h"
#include "platform/registry.h"
#include "platform/scoped_install.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/test_support.h"

namespace {

using appPrf::TSection;

// Each test gets a fresh temporary folder, an XDG_DATA_HOME inside it, a 1920x1080 fake primary
// screen and a sink that gathers debug output into debug. TearDown puts back the variable, the
// sink and the store that were there before.
class AppProfile : public ::testing::Test {
protected:
    // Order matters: the old XDG_DATA_HOME is saved before it is overwritten, and the screen is
    // set before reopen, so every CAppProfile in a test sees this folder and this screen.
    void SetUp() override
    {
        dir = testsupport::makeTempDir("app_profile");
        // hadData tells an unset variable from an empty one, so TearDown can unset it or restore
        // its old value.
        const char* d = std::getenv("XDG_DATA_HOME");
        hadData = d != nullptr;
        oldData = d ? d : "";
        // The expected presetPath of the first-run test is built on this, as dir + "/data/share"
        // followed by the program's own subfolders.
        setenv("XDG_DATA_HOME", (dir + "/data/share").c_str(), 1);
        // Main window sizes are clamped to this screen, so a stored mainWinH of 5000 reads back as
        // 1080.
        screen->primary = {1920, 1080};
        // setDebugSink answers the sink it replaces, which is kept for TearDown. Tests expect
        // debug to stay empty unless a stored value is damaged.
        oldSink = exUtils::setDebugSink([this](const std::string& t) { debug += t; });
        reopen();
    }
    void TearDown() override
    {
        // This reinstalls the store that was active before the fixture's first reopen, so no store
        // naming the removed settings file stays installed.
        platform::install(std::shared_ptr<platform::IRegistryStore>(oldStore));
        exUtils::setDebugSink(oldSink);
        if (hadData) setenv("XDG_DATA_HOME", oldData.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        // The folder is removed only after the store that pointed at its settings file has been
        // replaced.
        std::filesystem::remove_all(dir);
    }
    // A fresh store on the settings file, as the next run of the program has.
    void reopen()
    {
        // install answers the store it replaces. A new store rereads the file, so whatever
        // profileExit wrote is seen as the next run of the program would see it.
        auto prev = platform::install(std::shared_ptr<platform::IRegistryStore>(
            std::make_shared<platform::QtRegistryStore>(QString::fromStdString(ini()))));
        // Only the first reopen records the previous store; later ones replace the fixture's own.
        // If none was installed, TearDown installs a memory store instead of null.
        if (!oldStore) oldStore = prev ? prev : std::make_shared<platform::MemoryRegistryStore>();
    }
    std::string ini() const { return dir + "/Lorvane5.ini"; }
    // The text is empty when the file cannot be opened, so the round-trip comparison also fails if
    // the file is missing.
    std::string iniText() const
    {
        QFile f(QString::fromStdString(ini()));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    // Writes raw text values into one section, as an edit by hand would.
    void store(TSection s, std::initializer_list<std::pair<const char*, const char*>> values)
    {
        platform::TRegistry reg;
        // Passing true creates the section when it is missing, so values can be written into a
        // file that has never been saved.
        ASSERT_TRUE(reg.OpenKey(appPrf::sectionKey(s), true));
        for (const auto& [n, v] : values) ASSERT_TRUE(reg.WriteString(n, v));
        reg.CloseKey();
    }
    bool exists(TSection s, const std::string& name)
    {
        platform::TRegistry reg;
        // Passing false opens without creating, so asking about a value never adds an empty
        // section.
        return reg.OpenKey(appPrf::sectionKey(s), false) && reg.ValueExists(name);
    }
    std::vector<std::string> names(TSection s)
    {
        platform::TRegistry reg;
        // A missing section answers an empty list, which is how the first-run test checks that
        // secBrush is never written.
        return reg.OpenKey(appPrf::sectionKey(s), false) ? reg.GetValueNames() : std::vector<std::string>{};
    }

    std::string dir, oldData, debug;
    bool hadData = false;
    exUtils::DebugSink oldSink;
    std::shared_ptr<platform::IRegistryStore> oldStore;
    // screen is declared before useScreen, so it exists when useScreen, built in declaration
    // order, installs it as the IScreen for the fixture's lifetime.
    std::shared_ptr<platform::FakeScreen> screen = std::make_shared<platform::FakeScreen>();
    platform::Scoped<platform::IScreen> useScreen{screen};
};

TEST_F(AppProfile, FirstRunTakesTheDefaultsAndWritesEverySection)
{
    CAppProfile p;
    // The settings file does not exist yet, so every value comes from the defaults.
    ASSERT_TRUE(p.profileStartup());
    // System facts.
    EXPECT_TRUE(p.platformNT);
    EXPECT_EQ(p.presetPath, dir + "/data/share/Tamblewick/Lorvane5");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/data/share"));
    EXPECT_FALSE(p.appPath.empty());
    EXPECT_EQ(p.appPath.back(), '/');
    EXPECT_EQ(p.tmpPath.back(), '/');
    // fileIO and config.
    // No remembered folders: the file dialogs start in the pictures folder
    // or home, never beside the program.
    EXPECT_TRUE(p.loadPath.empty() && p.savePath.empty() && p.eventPath.empty());
    EXPECT_EQ(p.palPath, p.presetPath + "/preset");
    EXPECT_EQ(p.gradPath, p.presetPath + "/preset");
    EXPECT_EQ(p.FileIODir, 1u);
    EXPECT_EQ(p.jpegQType, 1);
    EXPECT_EQ(p.jpegQuality, 90);
    EXPECT_EQ(p.jpegQStd, 75);
    EXPECT_EQ(p.psdSaveVer, 6);
    EXPECT_EQ(p.appVerID, 0);
    // Unary plus yields a promoted value, so narrow or bit-field members can be passed to
    // EXPECT_EQ, which takes references.
    EXPECT_EQ(+p.gridSize.x, 32);
    EXPECT_EQ(p.undoMax, 100);
    EXPECT_EQ(p.EnbAutoSize, 7u);
    EXPECT_EQ(p.GridColor, 0x80000000u);
    EXPECT_TRUE(p.UseGrabCtrl && p.PlayAntiOff && p.UseLastFile && p.ToolFindNext);
    EXPECT_TRUE(p.EnbLblDrag && p.EnbLblDblClk);
    EXPECT_FALSE(p.zoomToolAsButton || p.useAutoPopup);
    EXPECT_EQ(p.opaqueFont, 1.0f);
    // color, paper, window, font.
    EXPECT_EQ(+p.colorFG.all, 0x00000000u);
    EXPECT_EQ(+p.colorBG.all, 0x00FFFFFFu);
    EXPECT_EQ(+p.paperSizeTbl[5].dpi, 72);
    EXPECT_EQ(+p.paperSizeTbl[5].width, 640.0f);
    EXPECT_EQ(+p.mainWinPos.x, -1);
    EXPECT_EQ(+p.mainWinSize.y, -1);
    EXPECT_TRUE(p.mainWinMax);
    EXPECT_EQ(p.FloatFormCount, 0);
    EXPECT_EQ(+p.ToolFormParam.X, -1);
    EXPECT_EQ(+p.ToolFormParam.Visible, 1);
    EXPECT_EQ(+p.EventViewParam.ViewIndex, -1);
    EXPECT_EQ(+p.NavigatorContains.x, -1);
    EXPECT_EQ(+p.NavigatorContains.y, -1);
    EXPECT_EQ(p.ColorSampler, 3);
    EXPECT_EQ(p.LoupeMagnification, 2);
    EXPECT_EQ(p.fontCharset, -1);
    EXPECT_TRUE(p.fontUseFont && p.fontPreview);
    EXPECT_TRUE(debug.empty()) << debug;

    // The main window's migration counts this as the first run; 20 is written at exit.
    EXPECT_TRUE(migrateSettings(p));
    // profileExit writes every section, and reopen makes the checks below read the file itself
    // rather than the store still in memory.
    ASSERT_TRUE(p.profileExit());
    reopen();
    for (TSection s : {appPrf::secFileIO, appPrf::secConfig, appPrf::secColor, appPrf::secPaper,
                       appPrf::secWindow, appPrf::secFont})
        EXPECT_FALSE(names(s).empty()) << appPrf::sectionName(s);
    // Brush settings are not part of profileExit, so their section stays absent.
    EXPECT_TRUE(names(appPrf::secBrush).empty());
    EXPECT_TRUE(exists(appPrf::secFileIO, "appPath"));
    EXPECT_TRUE(exists(appPrf::secPaper, "transparent5"));
    EXPECT_TRUE(exists(appPrf::secWindow, "PopToneListHeight"));
    // The exact count must change with any font value that is added or removed. fontText is not
    // among them: the round-trip test shows it is never stored.
    EXPECT_EQ(names(appPrf::secFont).size(), 12u);
    CAppProfile again;
    again.profileStartup();
    // Only the second run sees the 20 written at exit, so migrateSettings then has nothing to do.
    EXPECT_EQ(again.appVerID, 20);
    EXPECT_FALSE(migrateSettings(again));
}

// Earlier versions stored the program's folder as the default remembered
// folder: it reads as none; a folder the user chose stays.
TEST_F(AppProfile, TheProgramsFolderIsNoRememberedFolder)
{
    CAppProfile first;
    first.profileStartup();
    ASSERT_FALSE(first.appPath.empty());
    // A chosen folder that differs from appPath must survive: it is the folder one level above it.
    const std::string chosen = dir + "/";
    store(appPrf::secFileIO,
          {{"loadPath", first.appPath.c_str()}, {"savePath", chosen.c_str()}, {"eventPath", first.appPath.c_str()}});
    CAppProfile p;
    p.profileStartup();
    EXPECT_TRUE(p.loadPath.empty());
    EXPECT_EQ(p.savePath, chosen);
    EXPECT_TRUE(p.eventPath.empty());
}

TEST_F(AppProfile, LoadedValuesAreCorrected)
{
    // Every value here is out of range, and each is paired with its corrected result in the table
    // below.
    store(appPrf::secFileIO, {{"jpegQuality", "150"}, {"jpegQVHigh", "-5"}, {"jpegQType", "9"},
                              {"jpegValSmooth", "101"}, {"psdSaveVer", "2"}, {"FileIODir", "6"}});
    store(appPrf::secConfig, {{"mouseMBtnFunc", "25"}, {"gridW", "0"}, {"gridH", "-8"}, {"gradRepCnt", "0"},
                              {"eventWait", "-100"}, {"tabletType", "5"}, {"opaquePaint", "1.5"},
                              {"opaqueLine", "-0.25"}, {"appVerID", "11"}, {"PresetSaveAsQuit", "3"}});
    store(appPrf::secWindow, {{"mainWinW", "50"}, {"mainWinH", "5000"}, {"fontDlgW", "50"},
                              {"LoupeMagnification", "0"}});
    store(appPrf::secPaper, {{"dpi2", "0"}, {"w2", "-3"}});
    CAppProfile p;
    p.profileStartup();
    struct Case {
        const char* what;
        double actual, expected;
    };
    // For example, jpegQType 9 falls to 4 and psdSaveVer 2 rises to 3, so values are clamped to
    // the nearest end of their range rather than reset to the defaults.
    const Case cases[] = {
        {"jpegQuality 150", double(p.jpegQuality), 100},
        {"jpegQVHigh -5", double(p.jpegQVHigh), 0},
        {"jpegQType 9", double(p.jpegQType), 4},
        {"jpegValSmooth 101", double(p.jpegValSmooth), 100},
        {"psdSaveVer 2", double(p.psdSaveVer), 3},
        {"FileIODir 6", double(p.FileIODir), 2},
        {"mouseMBtnFunc 25", double(p.mouseMBtnFunc), 10},
        {"gridW 0", double(p.gridSize.x), 2},
        {"gridH -8", double(p.gridSize.y), 2},
        {"gradRepCnt 0", double(p.gradRepCnt), 1},
        {"eventWait -100", double(p.eventWait), 0},
        {"tabletType 5", double(p.tabletType), 1},
        {"opaquePaint 1.5", double(p.opaquePaint), 1.0},
        {"opaqueLine -0.25", double(p.opaqueLine), 0.0},
        {"appVerID 11", double(p.appVerID), 11},
        {"PresetSaveAsQuit 3", double(p.PresetSaveAsQuit), 2},
        // Window sizes: 200 .. the screen, for the main window only.
        {"mainWinW 50", double(p.mainWinSize.x), 200},
        {"mainWinH 5000", double(p.mainWinSize.y), 1080},
        {"fontDlgW 50 (not limited)", double(p.fontDlgSize.x), 50},
        {"LoupeMagnification 0", double(p.LoupeMagnification), 1},
        {"dpi2 0", double(p.paperSizeTbl[2].dpi), 1},
        {"w2 -3", double(p.paperSizeTbl[2].width), 0},
    };
    // Exact equality on doubles holds because every expected value is a small integer or an
    // exactly representable float.
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
    // Corrections are silent: only values that cannot be read at all produce debug lines.
    EXPECT_TRUE(debug.empty()) << debug;
    // A negative size means "nothing stored" and stays.
    EXPECT_EQ(+p.fontDlgSize.y, -1);
    // Version 11 is no first run, but older than the current settings.
    EXPECT_TRUE(migrateSettings(p));
}

TEST_F(AppProfile, DamagedValuesReadAsDefaultsAndAreNamed)
{
    // Each string is damaged in a different way: text where a number belongs, a number too large,
    // and an empty string.
    store(appPrf::secConfig, {{"undoMax", "abc"}, {"gridW", "99999999999"}, {"ShowGhostCenter", ""}});
    {
        platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(appPrf::sectionKey(appPrf::secConfig), true));
        const char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // A binary value stored where a float is expected is reported as a wrong data type.
        ASSERT_TRUE(reg.WriteBinaryData("opaqueDraw", bytes, sizeof bytes));
        reg.CloseKey();
    }
    store(appPrf::secColor, {{"fgCol", "red"}});
    CAppProfile p;
    p.profileStartup();
    // Every damaged value falls back to its default, not to a clamped value.
    EXPECT_EQ(p.undoMax, 100);
    EXPECT_EQ(+p.gridSize.x, 32);
    EXPECT_TRUE(p.ShowGhostCenter);
    EXPECT_EQ(p.opaqueDraw, 1.0f);
    EXPECT_EQ(+p.colorFG.all, 0u);
    for (const char* line : {"'undoMax' のデータ型が不正です\n", "'gridW' の取得に失敗しました\n",
                             "'ShowGhostCenter' のデータ型が不正です\n", "'opaqueDraw' のデータ型が不正です\n",
                             "'fgCol' のデータ型が不正です\n"})
        EXPECT_NE(debug.find(line), std::string::npos) << line << "\n" << debug;
    // The rest of the section is read as usual.
    EXPECT_EQ(p.fillLimit, 20);
    // At exit the damaged values are replaced by what the program used.
    p.profileExit();
    reopen();
    // Clearing debug leaves only the second startup's messages, which must be none once exit has
    // rewritten the damaged values.
    debug.clear();
    CAppProfile again;
    again.profileStartup();
    EXPECT_TRUE(debug.empty()) << debug;
    EXPECT_EQ(again.undoMax, 100);
}

// A settings file that is no regular file (a FIFO) is neither read nor
// written: the start is not held up waiting for a writer, the defaults stand
// in, it is said like a value that cannot be read, and the FIFO stays.
TEST_F(AppProfile, ASettingsFileThatIsAFifoIsSkipped)
{
    testsupport::FifoWatch fifo(ini());
    ASSERT_TRUE(fifo.made());
    // The new store is opened on the FIFO that now stands where the settings file belongs.
    reopen();
    CAppProfile p;
    p.profileStartup();
    EXPECT_EQ(p.undoMax, 100);
    // The message names the whole file path, in the same form as the message for an unreadable
    // value.
    EXPECT_NE(debug.find("'" + ini() + "' の取得に失敗しました\n"), std::string::npos) << debug;
    // A changed value makes profileExit attempt a write, which must also leave the FIFO alone.
    p.undoMax = 5;
    p.profileExit();
    EXPECT_TRUE(fifo.stillAFifo());
}

TEST_F(AppProfile, FloatingWindowsAreCutAt16AndSkippedWithoutPaneCount)
{
    {
        platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(appPrf::sectionKey(appPrf::secWindow), true));
        // The stored count is 40, but only 16 windows are read.
        reg.WriteInteger("FloatFormCount", 40);
        // Window 1 has no pane count: it is absent and takes no pane numbers.
        for (int i = 0; i < 40; ++i) {
            const std::string f = "FloatForm" + std::to_string(i);
            // Window 0 gets three panes and every other window one. Window 1 gets none at all,
            // which makes it absent.
            if (i != 1) reg.WriteInteger(f + "PaneCount", i == 0 ? 3 : 1);
            reg.WriteInteger(f + "X", 100 + i);
        }
        // Each pane's ViewCount is 10 plus its number, so a pane's number can be read off its
        // value.
        for (int k = 0; k < 40; ++k) reg.WriteInteger("FloatPane" + std::to_string(k) + "ViewCount", 10 + k);
        reg.CloseKey();
    }
    CAppProfile p;
    p.profileStartup();
    EXPECT_EQ(p.FloatFormCount, 16);
    EXPECT_EQ(+p.FloatForms[0].PaneCount, 3);
    EXPECT_EQ(+p.FloatForms[0].X, 100);
    // A window without a pane count is skipped whole: its stored X of 101 is not read and stays 0.
    EXPECT_EQ(+p.FloatForms[1].PaneCount, 0);
    EXPECT_EQ(+p.FloatForms[1].X, 0);
    EXPECT_EQ(+p.FloatForms[2].X, 102);
    // Window 0 holds panes 0 to 2, window 2 pane 3, ... window 14 pane 15.
    EXPECT_EQ(+p.FloatPanes[2].ViewCount, 12);
    EXPECT_EQ(+p.FloatPanes[3].ViewCount, 13);
    EXPECT_EQ(+p.FloatPanes[15].ViewCount, 25);
    // No ParentForm was stored for pane 15, so it reads -1.
    EXPECT_EQ(+p.FloatPanes[15].ParentForm, -1);
    EXPECT_EQ(+p.FloatForms[14].PaneCount, 1);
    // Only 16 panes fit: window 15 finds none left.
    EXPECT_EQ(+p.FloatForms[15].PaneCount, 0);
    // Window 15 is still read, its X 115, even though it has no pane.
    EXPECT_EQ(+p.FloatForms[15].X, 115);
}

TEST_F(AppProfile, SavingDeletesTheValuesOfALargerFormerLayout)
{
    CAppProfile p;
    p.profileStartup();
    std::vector<std::string> calls;
    // At exit the main window's position is saved before the tool settings; this order is checked
    // below.
    p.savePosition = [&](CAppProfile& q) {
        calls.push_back("main");
        q.mainWinMax = false;
        q.mainWinPos = {10, 20};
        q.mainWinSize = {800, 600};
    };
    p.saveToolSettings = [&](CAppProfile&) { calls.push_back("palette"); };
    p.FloatFormCount = 2;
    p.FloatForms[0] = {2, 1, 1, 2, 3, 4};
    p.FloatForms[1] = {1, 0, 5, 6, 7, 8};
    // Panes 0 and 1 have parent 0 and pane 2 has parent 1, so three panes are stored and pane 3
    // never is.
    for (int k = 0; k < 3; ++k) p.FloatPanes[k] = {k < 2 ? 0 : 1, k, 1, 0, 0};
    p.profileExit();
    EXPECT_EQ(calls, (std::vector<std::string>{"main", "palette"}));
    reopen();
    EXPECT_TRUE(exists(appPrf::secWindow, "FloatForm1Height"));
    EXPECT_TRUE(exists(appPrf::secWindow, "FloatPane2Collapse"));
    EXPECT_FALSE(exists(appPrf::secWindow, "FloatPane3ParentForm"));

    CAppProfile next;
    next.profileStartup();
    EXPECT_EQ(+next.mainWinPos.y, 20);
    EXPECT_EQ(+next.mainWinSize.x, 800);
    EXPECT_FALSE(next.mainWinMax);
    EXPECT_EQ(+next.FloatPanes[2].ParentForm, 1);
    // Shrinking to one window with one pane must delete window 1's values and those of panes 1 and
    // 2, which would otherwise be read back as a stale layout.
    next.FloatFormCount = 1;
    next.FloatForms[0].PaneCount = 1;
    next.profileExit();
    reopen();
    for (const char* gone : {"FloatForm1PaneCount", "FloatForm1Visible", "FloatForm1X", "FloatForm1Height",
                             "FloatPane1ParentForm", "FloatPane2Collapse", "FloatPane1ActiveView"})
        EXPECT_FALSE(exists(appPrf::secWindow, gone)) << gone;
    EXPECT_TRUE(exists(appPrf::secWindow, "FloatPane0Collapse"));
    EXPECT_TRUE(exists(appPrf::secWindow, "FloatForm0Height"));
}

TEST_F(AppProfile, EveryValueRoundTrips)
{
    CAppProfile p;
    p.profileStartup();
    // A non-ASCII path checks that text is stored and read back without loss.
    p.loadPath = "/home/u/絵";
    p.brushFile = "/home/u/pens.lpn";
    p.FileIODir = 2;
    p.jpegQuality = 42;
    p.psdSaveVer = 4;
    p.GridColor = 0xFF102030;
    // A value with the top bit set checks that unsigned 32-bit values are not stored as negative
    // numbers.
    p.ToolSubMode = 0xDEADBEEF;
    p.opaqueGradate = 0.3f;
    p.CursorFile = "cur 1.cur";
    p.colorFG.all = 0x00123456;
    p.paperSizeTbl[5] = {2, 350, 210.5f, 297.25f, 1};
    p.ToolFormParam = {0, 0, 5, 6, 300, 400};
    p.MaskViewParam = {1, 2, 3, 0, 120, 130};
    p.NavigatorContains = {-2, 300};
    p.PopGradListSize = {333, 444};
    p.EdtToneListType = 4;
    p.fontFace = "Noto Sans CJK JP";
    p.fontVertical = true;
    // fontText is never written, so the next run reads it as empty.
    p.fontText = "never stored";
    p.profileExit();
    const std::string first = iniText();

    reopen();
    CAppProfile q;
    q.profileStartup();
    EXPECT_EQ(q.loadPath, "/home/u/絵");
    EXPECT_EQ(q.GridColor, 0xFF102030u);
    EXPECT_EQ(q.ToolSubMode, 0xDEADBEEFu);
    EXPECT_EQ(q.opaqueGradate, 0.3f);
    EXPECT_EQ(+q.paperSizeTbl[5].height, 297.25f);
    EXPECT_EQ(+q.paperSizeTbl[5].transparent, 1);
    EXPECT_EQ(+q.MaskViewParam.Visible, 0);
    EXPECT_EQ(+q.NavigatorContains.x, -2);
    EXPECT_EQ(+q.NavigatorContains.y, 300);
    EXPECT_EQ(q.fontFace, "Noto Sans CJK JP");
    EXPECT_TRUE(q.fontText.empty());
    // Loaded and written again: the same file, value for value.
    q.profileExit();
    // Loading and saving again must give the same file byte for byte, so writing order and number
    // formatting have to be stable.
    EXPECT_EQ(iniText(), first);
    EXPECT_TRUE(debug.empty()) << debug;
}

TEST_F(AppProfile, ToolOpacityByToolGroup)
{
    CAppProfile p;
    p.profileStartup();
    // The free line shares its opacity with the area fill: saving for one changes what the other
    // loads.
    p.saveToolOpaque(TOOL_FREELINE, 0.5f);
    EXPECT_EQ(p.opaqueAreaFill, 0.5f);
    EXPECT_EQ(p.loadToolOpaque(TOOL_AREAFILL), 0.5f);
    // Only the low seven bits name the tool.
    p.saveToolOpaque(TToolMode(0x80 | TOOL_TEXT), 0.25f);
    EXPECT_EQ(p.opaqueFont, 0.25f);
    p.saveToolOpaque(TOOL_ROT, 0.1f);
    // Rotation belongs to no opacity group: saving stores nothing and loading answers 1.0.
    EXPECT_EQ(p.loadToolOpaque(TOOL_ROT), 1.0f);
    // The other groups keep their defaults, so each save above changed its own group only.
    for (float f : {p.opaquePaint, p.opaqueSeedFill, p.opaqueGradate, p.opaqueDraw, p.opaqueLine}) EXPECT_EQ(f, 1.0f);
}

}  // namespace
