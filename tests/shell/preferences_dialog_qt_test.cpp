// The preferences dialog driven with clicks and keys: values out of range in
// the settings file come back clamped through the dialog, Cancel changes
// nothing, Initialize then OK stores the initial values, the grid opacity
// rule, the start-file extension rule and the enabling rules.
#include "shell/preferences_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/graphic_trackbar.h"
#include "filters/dialogs/render_dialogs.h"
#include "platform/fakes.h"
#include "platform/registry.h"
#include "platform/scoped_install.h"
#include "shell/app_profile.h"
#include "shell/main_commands.h"
#include "document/paper.h"
#include "document/paper_services.h"
#include "tests/shell/main_form_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/screen_checks.h"
#include <QTimer>

namespace {

// Initialises the appearance once for the whole test binary and finalises it after the last test.
struct AppearanceEnv : ::testing::Environment {
    void SetUp() override { Appearance::initAppearance(); }
    void TearDown() override { Appearance::finalAppearance(); }
};
// The pointer is kept only for its registration side effect; gtest owns the environment.
[[maybe_unused]] ::testing::Environment* const appearanceEnv = ::testing::AddGlobalTestEnvironment(new AppearanceEnv);

// Each test may change the global profile, so SetUp copies it and TearDown puts it back. The
// registry reads and writes go to an in-memory store for the fixture's lifetime.
class Preferences : public ::testing::Test {
public:
    void SetUp() override { saved = appProfile(); }
    void TearDown() override { appProfile() = saved; }

    // The dialog shown, then closed by a click on OK or Cancel.
    static void close(TFormPreference& d, bool ok)
    {
        d.show();
        QTest::mouseClick(ok ? d.ButtonOK : d.ButtonCancel, Qt::LeftButton);
        // The tests expect 1 after OK and 2 after Cancel.
        EXPECT_EQ(d.result(), ok ? 1 : 2);
    }
    static void typeInto(TFormPreference& d, QLineEdit* e, const char* text)
    {
        d.show();
        // Key clicks reach the edit only once the dialog is the active window.
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        e->setFocus();
        // Selecting everything and deleting it replaces the old text instead of appending to it.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
        // Tab leaves the field; the tests read the parsed value only after this.
        QTest::keyClick(e, Qt::Key_Tab);
    }
    // A click on the box itself: the row may be wider than its caption.
    static void tick(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }
    static void page(TFormPreference& d, int i)
    {
        QListWidget* l = d.LstPage;
        // visualItemRect is in viewport coordinates, so the click goes to the viewport rather than
        // to the list itself.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(i)).center());
    }

    CAppProfile saved;
    std::shared_ptr<platform::MemoryRegistryStore> store = std::make_shared<platform::MemoryRegistryStore>();
    // Declared after store, so store already exists when the scope installs it.
    platform::Scoped<platform::IRegistryStore> useStore{store};
};

// Out-of-range strings are written into the stored sections and loaded. The dialog must show the
// clamped values, and OK followed by save and reload must keep them: 5000 undos becomes 200, grid
// 1 becomes 2, grid 9000 becomes 500, mouse function 40 becomes 10, and the PSD version 7 shows as
// combo index 2 and saves as 6.
TEST_F(Preferences, OutOfRangeSettingsComeBackClampedThroughTheDialog)
{
    {
        platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(appPrf::sectionKey(appPrf::secConfig), true));
        // Each pair is a setting name and its text value, as the settings file holds them.
        for (auto [n, v] : {std::pair{"undoMax", "5000"}, {"gridW", "1"}, {"gridH", "9000"}, {"mouseMBtnFunc", "40"},
                            {"GridColor", "16711680"}, {"PresetSaveAsQuit", "7"}})
            ASSERT_TRUE(reg.WriteString(n, v));
        ASSERT_TRUE(reg.OpenKey(appPrf::sectionKey(appPrf::secFileIO), true));
        ASSERT_TRUE(reg.WriteString("psdSaveVer", "7"));
    }
    CAppProfile& p = appProfile();
    ASSERT_TRUE(p.loadConfigSection());
    ASSERT_TRUE(p.loadFileIOSection());
    {
        TFormPreference d;
        EXPECT_EQ(d.NumUndo.num.Value(), 200.0f);
        EXPECT_EQ(d.NumGridX.num.Value(), 2.0f);
        EXPECT_EQ(d.NumGridY.num.Value(), 500.0f);
        // 16711680 is 0xFF0000 with a zero alpha, and a zero opacity is shown as 50.
        EXPECT_EQ(d.NumGridOpaque.num.Value(), 50.0f) << "an opacity of 0 reads as half";
        EXPECT_EQ(d.CelGrid->Color(), 0xFF0000u);
        EXPECT_EQ(d.CmbMButtonProc->currentIndex(), 10);
        EXPECT_EQ(d.CmbPSD->currentIndex(), 2);
        // The track bars show the loaded values.
        EXPECT_FLOAT_EQ(d.NumUndo.track->GetPosition(), 1.0f);
        close(d, true);
    }
    ASSERT_TRUE(p.saveConfigSection());
    ASSERT_TRUE(p.saveFileIOSection());
    // A fresh profile reading the same store shows that the values reached the store, not only
    // memory.
    CAppProfile again;
    ASSERT_TRUE(again.loadConfigSection());
    ASSERT_TRUE(again.loadFileIOSection());
    EXPECT_EQ(again.undoMax, 200);
    // Unary plus promotes the size component to int for the comparison and the failure message.
    EXPECT_EQ(+again.gridSize.x, 2);
    EXPECT_EQ(+again.gridSize.y, 500);
    // 50 % of 255 is 127.5, stored as alpha 0x80 beside the unchanged colour.
    EXPECT_EQ(again.GridColor, 0x80FF0000u) << "50 % is stored as alpha 128";
    EXPECT_EQ(again.mouseMBtnFunc, 10);
    EXPECT_EQ(again.PresetSaveAsQuit, 2);
    EXPECT_EQ(again.psdSaveVer, 6);
}

TEST_F(Preferences, CancelChangesNothingAndInitializeThenOkStoresTheInitialValues)
{
    CAppProfile& p = appProfile();
    // Every value here differs from its initial one, so the Initialize step below visibly changes
    // each of them.
    p.undoMax = 37, p.gridSize = {12, 14}, p.GridColor = 0x33123456u, p.useRBtnPicker = false, p.ToolFindNext = false;
    p.EnbAutoSize = 0, p.FileIODir = 2, p.psdSaveVer = 4, p.silentFileIO = true, p.DrawToolCursor = 1;
    p.UseLastFile = false, p.UseVertSlider = false, p.CellExchange = true;
    {
        TFormPreference d;
        typeInto(d, d.NumUndo.edit, "150");
        EXPECT_EQ(d.NumUndo.num.Value(), 150.0f);
        tick(d.ChkRightButton);
        // A typed undo count and a ticked box, both dropped by Cancel.
        close(d, false);
    }
    EXPECT_EQ(p.undoMax, 37);
    EXPECT_FALSE(p.useRBtnPicker);

    {
        TFormPreference d;
        // Alpha 0x33 is 51, and 51 × 100 / 255 gives an opacity of 20.
        EXPECT_EQ(d.NumGridOpaque.num.Value(), float(0x33) * 100.0f / 255.0f);
        d.show();
        // Initialize resets only the controls; the profile is written when OK is clicked.
        QTest::mouseClick(d.BtnInitialize, Qt::LeftButton);
        EXPECT_EQ(p.undoMax, 37) << "nothing is written before OK";
        close(d, true);
    }
    // The initial values after OK: 100 undos, a 32 × 32 grid, black grid colour with the earlier
    // alpha, auto-size mask 7, file folder mode 1, PSD version 6, and empty start files.
    EXPECT_EQ(p.undoMax, 100);
    EXPECT_EQ(+p.gridSize.x, 32);
    EXPECT_EQ(+p.gridSize.y, 32);
    EXPECT_EQ(p.GridColor, 0x33000000u) << "black; the opacity is kept";
    EXPECT_TRUE(p.useRBtnPicker && p.UseGrabCtrl && p.DrawToolAutoSave && p.RotGrabDblClk && p.RotZoomDblClk);
    EXPECT_TRUE(p.ToolFindNext) << "Shift switching off";
    EXPECT_FALSE(p.UseOldShortCut || p.CellExchange || p.AutoFreeHand);
    EXPECT_TRUE(p.UseVertSlider);
    EXPECT_EQ(p.DrawToolCursor, 0);
    EXPECT_EQ(p.OtherToolCursor, 0);
    EXPECT_FALSE(p.BrushGhost);
    EXPECT_TRUE(p.ShowGhostCenter);
    EXPECT_FALSE(p.showScrollBar || p.titleFullpath || p.useAutoScroll || p.ForceDispParam);
    EXPECT_EQ(p.EnbAutoSize, 7u);
    EXPECT_TRUE(p.PlayAntiOff);
    EXPECT_FALSE(p.silentFileIO);
    EXPECT_EQ(p.psdSaveVer, 6);
    EXPECT_EQ(p.FileIODir, 1u);
    EXPECT_TRUE(p.UseLastFile);
    EXPECT_EQ(p.PresetSaveAsQuit, 0);
    EXPECT_TRUE(p.CursorFile.empty() && p.brushFile.empty() && p.toneFile.empty());
}

// Opacity comes from the grid colour's alpha, so 0xFF shows as 100. A click at the track's left
// end gives the minimum, a typed 250 is held to 100 with the track moved back to its end, and 50
// saved on OK sets alpha 0x80 with the green kept.
TEST_F(Preferences, GridOpacityAndTrackBarFollowEachOther)
{
    CAppProfile& p = appProfile();
    p.GridColor = 0xFF00FF00u;
    TFormPreference d;
    d.show();
    page(d, 1);
    // Choosing page 1 shows its group and hides page 0.
    EXPECT_TRUE(d.GrpPage[1]->isVisible());
    EXPECT_FALSE(d.GrpPage[0]->isVisible());
    EXPECT_EQ(d.NumGridOpaque.num.Value(), 100.0f);
    // A click at the track's left end is the minimum, 1 %.
    TGraphicTrackbar* t = d.NumGridOpaque.track;
    QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(0, t->height() / 2));
    EXPECT_EQ(d.NumGridOpaque.num.Value(), 1.0f);
    typeInto(d, d.NumGridOpaque.edit, "250");
    EXPECT_EQ(d.NumGridOpaque.num.Value(), 100.0f) << "typed values are held to the range";
    EXPECT_FLOAT_EQ(t->GetPosition(), 1.0f);
    typeInto(d, d.NumGridOpaque.edit, "50");
    close(d, true);
    EXPECT_EQ(p.GridColor, 0x8000FF00u);
}

// The ghost-centre box is enabled only while the brush ghost is ticked. The fine draw cursor
// disables the cursor file edit and its button. Unticking auto-size disables its two sub-boxes.
// The start-file edits are enabled only while the last file is not reused.
TEST_F(Preferences, EnablingRules)
{
    CAppProfile& p = appProfile();
    p.DrawToolCursor = 0, p.BrushGhost = false, p.EnbAutoSize = 7, p.UseLastFile = true;
    TFormPreference d;
    d.show();
    page(d, 1);
    EXPECT_FALSE(d.ChkGhostCenter->isEnabled());
    tick(d.ChkBrushGhost);
    EXPECT_TRUE(d.ChkGhostCenter->isEnabled());
    EXPECT_TRUE(d.EdtCursorPath->isEnabled());
    tick(d.RadDrawCursorP);
    EXPECT_FALSE(d.EdtCursorPath->isEnabled()) << "a fine draw cursor takes no cursor file";
    EXPECT_FALSE(d.BtnCursorPath->isEnabled());

    page(d, 2);
    // The mask starts at 7 with every box ticked, so this click unticks auto-size.
    tick(d.ChkAutoSize);
    EXPECT_FALSE(d.ChkAutoSizeOnlyEvent->isEnabled());
    EXPECT_FALSE(d.ChkAutoSizeOnlyZoomOut->isEnabled());

    page(d, 3);
    for (const auto& f : d.StartFiles) EXPECT_FALSE(f.edit->isEnabled());
    tick(d.ChkUseLastFile);
    for (const auto& f : d.StartFiles) EXPECT_TRUE(f.edit->isEnabled());
    close(d, true);
    // Unticking auto-size clears only the value 1 of the mask, 7 becomes 6, and the two sub-boxes
    // keep their bits.
    EXPECT_EQ(p.EnbAutoSize, 6u) << "the boxes below still save their ticks";
    EXPECT_EQ(p.DrawToolCursor, 1);
}

// Only set.pmt and tones.lts exist in the temporary folder. The start files keep a path only if
// the file exists once the kind's extension is applied.
TEST_F(Preferences, StartFilesKeepOnlyExistingFilesOfTheirKind)
{
    const std::string dir = testsupport::makeTempDir("prefs_files");
    std::ofstream(dir + "/set.pmt") << "x";
    std::ofstream(dir + "/tones.lts") << "x";
    CAppProfile& p = appProfile();
    p.UseLastFile = false;
    p.brushFile = "old.pmt";
    TFormPreference d;
    // The Browse button proposes the current file in the kind's folder; the
    // profile follows only on OK.
    std::string asked;
    // Starts as another kind, so the check below proves the hook was called with the tone kind.
    TOpenFilterType askedKind = ofAllImagesR;
    d.FileDialog = [&](std::string& path, TOpenFilterType kind, std::string* folder) {
        asked = path;
        askedKind = kind;
        // The hook must receive the profile's own tone folder field, compared by address.
        EXPECT_EQ(folder, &p.tonePath);
        path = dir + "/tones.lts";
        return true;
    };
    page(d, 3);
    QTest::mouseClick(d.StartFiles[4].browse, Qt::LeftButton);
    EXPECT_EQ(askedKind, ofScreenTonesR);
    EXPECT_EQ(d.StartFiles[4].edit->text().toStdString(), dir + "/tones.lts");
    // The browsed path sits in the edit only; the profile is untouched until OK.
    EXPECT_TRUE(p.toneFile.empty());

    typeInto(d, d.StartFiles[0].edit, (dir + "/set.txt").c_str());     // brush: .txt becomes .pmt, which exists
    typeInto(d, d.StartFiles[1].edit, (dir + "/missing.psh").c_str());  // nib: no such file
    close(d, true);
    EXPECT_EQ(p.brushFile, dir + "/set.pmt");
    // The nib file does not exist, so its field is emptied.
    EXPECT_EQ(p.nibFile, "");
    EXPECT_EQ(p.toneFile, dir + "/tones.lts");

    std::string field = "keep";
    DlgPref::keepExistingFile(field, dir + "/set", ofPenMethodsR);
    EXPECT_EQ(field, dir + "/set.pmt") << "a name without extension gets the kind's";
    // An empty path leaves the field empty whatever it held before.
    DlgPref::keepExistingFile(field, "", ofPenMethodsR);
    EXPECT_EQ(field, "");
    std::filesystem::remove_all(dir);
}

// Edit → Preferences on a main window: OK's grid size and scroll bars reach
// the active window at once.
struct PreferencesMain : shelltest::MainFormTest {
    // The paper reads the settings as the program's start-up links them.
    struct ProfileLink : IAppProfile {
        // Each override forwards the paper's query to the global profile at call time, so changes
        // made by the dialog are seen at once.
        int32_t undoMax() const override { return appProfile().undoMax; }
        sSize gridSize() const override { return appProfile().gridSize; }
        bool titleFullpath() const override { return appProfile().titleFullpath; }
    } link;
    CAppProfile saved = appProfile();
    // Installs the link when the fixture is built and keeps the earlier pointer. Declaration order
    // puts this after link and saved.
    IAppProfile* oldLink = std::exchange(paperServices::paperEnv().profile, &link);
    ~PreferencesMain() override
    {
        // The paper's profile pointer is put back before the profile copy is restored.
        paperServices::paperEnv().profile = oldLink;
        appProfile() = saved;
    }
};

TEST_F(PreferencesMain, EditPreferencesAppliesTheGridToTheActiveWindow)
{
    appProfile().gridSize = {32, 32};
    appProfile().showScrollBar = false;
    ASSERT_TRUE(m->newDocument(64, 64));
    TDrawWindow* dw = active();
    ASSERT_TRUE(dw && dw->paper());
    bool shown = false;
    // trigger() blocks in the modal dialog's event loop, and this zero-delay timer runs inside
    // that loop to drive the dialog.
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<TFormPreference*>(QApplication::activeModalWidget());
        // The ASSERT returns only from the lambda; shown stays false when no preferences dialog
        // was modal, and the check after the trigger fails.
        ASSERT_TRUE(d);
        shown = true;
        Preferences::page(*d, 1);
        Preferences::typeInto(*d, d->NumGridX.edit, "12");
        Preferences::page(*d, 2);
        // Scroll bars start hidden in the profile, so this tick turns them on.
        Preferences::tick(d->ChkDispScrollBar);
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
    });
    m->commands().find("ActEditOpt")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(+appProfile().gridSize.x, 12);
    // The grid size reaches the active window's paper as well as the profile.
    EXPECT_EQ(+dw->paper()->m_gridSize.x, 12);
    EXPECT_TRUE(dw->ScrollBar1.visible);
}

// Each page with the first run's settings: every control whole inside the
// dialog, every caption whole, and the values shown.
TEST_F(Preferences, EachPageShowsItsControlsWhole)
{
    // The store starts empty, so loading gives the first-run settings; the edits below show 100
    // and 32.
    ASSERT_TRUE(appProfile().loadConfigSection());
    ASSERT_TRUE(appProfile().loadFileIOSection());
    TFormPreference d;
    d.show();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        page(d, i);
        // Lets the page switch and its layout settle before geometry is checked.
        QApplication::processEvents();
        EXPECT_TRUE(d.GrpPage[size_t(i)]->isVisible());
        for (const std::string& w : screenCheck::controlsOutside(&d)) ADD_FAILURE() << "outside: " << w;
        for (const std::string& w : screenCheck::captionsCutOff(&d)) ADD_FAILURE() << "cut off: " << w;
        const QString name = QStringLiteral("preferences_dialog_%1.png").arg(i + 1);
        // Each page's picture is saved beside the test executable.
        d.grab().save(QCoreApplication::applicationDirPath() + "/" + name);
    }
    EXPECT_EQ(d.NumUndo.edit->text(), "100");
    EXPECT_EQ(d.NumGridX.edit->text(), "32");
    close(d, false);
}

}  // namespace
