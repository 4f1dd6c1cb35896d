// The main window: what its creation leaves behind, the settings migration,
// the modal-dialog guard and the hooked modal loop, the pen's eraser end and
// the status panels.
#include "shell/main_form.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "brush/grad_mngr.h"
#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "brush/tablet.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "document/paper_services.h"
#include "platform/debug_out.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/qt/qt_registry_store.h"
#include "platform/registry.h"
#include "platform/scoped_install.h"
#include "shell/app_profile.h"
#include "shell/main_commands.h"
#include "tests/shell/main_form_fixture.h"
#include "tests/support/test_support.h"
#include "toolpalette/tool_form.h"

namespace {

void resetProfile(CAppProfile& p)
{
    p.appVerID = 20;
    p.gradFile.clear();
    p.mainWinMax = false;
    p.mainWinPos = {-1, -1};
    p.mainWinSize = {-1, -1};
    p.ignoreTablet = true;
    p.tabletType = 0;
    p.DrawToolMode = false;
}

TEST(MainForm, CreationLeavesEveryPartInPlace)
{
    CAppProfile& p = appProfile();
    resetProfile(p);
    p.appVerID = 10;
    p.gradFile = "/presets/old.lgs";
    p.tabletType = 1;
    p.DrawToolMode = true;
    p.mainWinSize = {640, -1};
    {
        TMainForm m;
        EXPECT_EQ(mainForm(), &m);
        EXPECT_EQ(m.windowTitle(), QString("Lorvane5.05"));
        // Settings of a version below 11 lose their gradient file once.
        EXPECT_EQ(p.appVerID, 20);
        EXPECT_TRUE(p.gradFile.empty());
        // The renderers paint with the palette's stroke.
        ASSERT_TRUE(m.tool());
        ASSERT_TRUE(m.GetStroke());
        EXPECT_EQ(m.GetStroke(), m.tool()->stroke());
        EXPECT_TRUE(m.FpenRender && m.FPenRender5);
        EXPECT_EQ(m.paintLevel, evBrush::PAINT_LEVEL_zB5);
        EXPECT_TRUE(m.firstActivate);
        // The timer runs from the end of creation, at 250 ms; the idle work does not.
        EXPECT_TRUE(m.Timer1->isActive());
        EXPECT_EQ(m.Timer1->interval(), 250);
        EXPECT_FALSE(m.FIdle->isActive());
        EXPECT_EQ(m.FStatusType, stSize);
        EXPECT_EQ(m.statusText(stiTabletType), QString("タブレット 2"));
        EXPECT_EQ(m.statusText(stiTabletMode), QString("タブレット座標"));
        EXPECT_EQ(m.statusText(stiTabletEnabled), QString("Off"));
        // The stored width is used, the negative height keeps the design height.
        EXPECT_EQ(m.width(), 640);
        EXPECT_EQ(m.height(), 700);
        // The tablet is off with ignoreTablet.
        EXPECT_FALSE(m.openTablet());

        // The first activation shows the palette and leaves replay mode.
        QApplication::processEvents();
        EXPECT_FALSE(m.firstActivate);
        EXPECT_FALSE(m.tool()->FIsPlay);
        EXPECT_EQ(m.tool()->FToolMode, tdPencil5);
        EXPECT_TRUE(m.tool()->isVisible());

        ASSERT_TRUE(p.savePosition);
        m.resize(700, 500);
        p.savePosition(p);
        EXPECT_EQ(+p.mainWinSize.x, 700);
        EXPECT_EQ(+p.mainWinSize.y, 500);
    }
    EXPECT_EQ(mainForm(), nullptr);
    EXPECT_FALSE(p.savePosition);
    // A second migration keeps a gradient file chosen since.
    p.gradFile = "/presets/new.lgs";
    migrateSettings(p);
    EXPECT_EQ(p.gradFile, "/presets/new.lgs");
}

// The papers reach the main window's tone set: the recorder finds a current
// tone, and a stroke with the tone switched on is screened through it.
TEST(MainForm, PapersReachTheToneSet)
{
    CAppProfile& p = appProfile();
    resetProfile(p);
    p.toneFile.clear();
    TMainForm m;
    IMainWindow* mw = paperServices::paperEnv().main;
    ASSERT_TRUE(mw);
    IToneMngr* tones = mw->getToneMngr();
    ASSERT_TRUE(tones);
    EXPECT_TRUE(tones->getCurPat());
    auto* dw = qobject_cast<TDrawWindow*>(m.newDocument(60, 40));
    ASSERT_TRUE(dw);
    TPaper& paper = *dw->paper();
    TStroke& st = *m.GetStroke();
    auto draw = [&](bool tone, float y) {
        st.switchScreenTone(tone, true);
        st.m_drawLayer = paper.ActiveLayer();
        st.m_penWidth = 9;
        paper.syncStroke();
        ASSERT_TRUE(paper.strokeBegin(dw->flowImage(), &st, 4, y, 1, true));
        for (int k = 1; k <= 10; ++k) paper.strokeAdd(dw->flowImage(), &st, 4.0f + 5 * k, y, 1, nullptr, true);
        sBox b{};
        paper.strokeEnd(dw->flowImage(), &st, nullptr, b, true);
    };
    draw(false, 10);
    draw(true, 28);
    // Row by row the plain stroke and the screened one differ.
    const CBlockVMTC& img = *paper.getLayerData(paper.ActiveLayer())->imageTC;
    int plain = 0, screened = 0;
    for (int32_t x = 0; x < 60; ++x) {
        plain += img.getColor(x, 10) != img.getColor(0, 0);
        screened += img.getColor(x, 28) != img.getColor(0, 0);
    }
    EXPECT_GT(plain, 0);
    EXPECT_LT(screened, plain) << "the tone let every pixel of the stroke through";
    st.switchScreenTone(false, true);
}

TEST(MainForm, MaximisedPlacementIgnoresTheStoredSize)
{
    CAppProfile& p = appProfile();
    resetProfile(p);
    p.mainWinMax = true;
    p.mainWinSize = {300, 200};
    TMainForm m;
    EXPECT_TRUE(m.windowState() & Qt::WindowMaximized);
    EXPECT_NE(m.normalGeometry().size(), QSize(300, 200));
}

// A second start brings a minimised window back as it was before: a
// maximised one stays maximised, and the profile keeps that.
TEST(MainForm, BroughtBackFromMinimisedKeepsItsMaximisedState)
{
    CAppProfile& p = appProfile();
    resetProfile(p);
    p.mainWinMax = true;
    TMainForm m;
    m.show();
    QApplication::processEvents();
    for (const bool maximised : {true, false}) {
        if (!maximised) m.showNormal();
        m.showMinimized();
        QApplication::processEvents();
        ASSERT_TRUE(m.isMinimized());
        m.bringToFront();
        QApplication::processEvents();
        EXPECT_FALSE(m.isMinimized());
        EXPECT_EQ(m.isMaximized(), maximised);
        m.savePosition();
        EXPECT_EQ(p.mainWinMax, maximised);
    }
}

TEST(MainForm, DoShowModalRefusesANestedDialog)
{
    resetProfile(appProfile());
    TMainForm m;
    QDialog outer(&m), inner(&m);
    int innerAnswer = -1;
    QTimer::singleShot(0, &outer, [&] {
        EXPECT_TRUE(m.bModalShow);
        innerAnswer = m.doShowModal(&inner);
        EXPECT_FALSE(inner.isVisible());
        outer.accept();
    });
    EXPECT_EQ(m.doShowModal(&outer), 1);
    EXPECT_EQ(innerAnswer, 2);
    EXPECT_FALSE(m.bModalShow);
    // A rejected dialog answers cancel.
    QTimer::singleShot(0, &outer, [&] { outer.reject(); });
    EXPECT_EQ(m.doShowModal(&outer), 2);
}

TEST(MainForm, HookedLoopsNestSafely)
{
    resetProfile(appProfile());
    TMainForm m;
    QWidget outer, inner;
    int outerEvents = 0;
    int innerAnswer = -1, refused = -1;
    bool guardedAfterInner = false;
    QDialog dlg(&m);
    QTimer::singleShot(0, &m, [&] {
        // An inner hooked loop...
        QTimer::singleShot(0, &m, [&] {
            refused = m.doShowModal(&dlg);
            m.endModal(5);
        });
        innerAnswer = m.showModalWithHook(&inner, [](QObject*, QEvent*) { return false; });
        // ...ends without lifting the outer loop's guard.
        guardedAfterInner = m.bModalLoop && m.formModal == &outer;
        m.endModal(1);
    });
    const int r = m.showModalWithHook(&outer, [&](QObject*, QEvent*) {
        ++outerEvents;
        return false;
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(innerAnswer, 5);
    EXPECT_EQ(refused, 2) << "no dialog while a hooked loop runs";
    EXPECT_TRUE(guardedAfterInner);
    EXPECT_FALSE(m.bModalLoop);
    EXPECT_EQ(m.modalDepth, 0);
    EXPECT_FALSE(outer.isVisible());
    // A loop whose window is closed ends with cancel.
    QTimer::singleShot(0, &outer, [&] { outer.close(); });
    EXPECT_EQ(m.showModalWithHook(&outer, nullptr), 2);
}

TEST(MainForm, StatusPanelsAndTailWithoutADocument)
{
    resetProfile(appProfile());
    TMainForm m;
    m.outputStatusRot(90.0f);
    EXPECT_EQ(m.statusText(stiRot), QString("-90.0 °"));
    m.outputStatusMemory(stUndo, 1025);
    EXPECT_EQ(m.statusText(stiReso), QString("アンドゥ : 1.00 KB"));
    // Without a document the size panel empties and the tick does nothing.
    m.outputStatus();
    EXPECT_TRUE(m.statusText(stiReso).isEmpty());
    m.appHint("ヒント");
    EXPECT_EQ(m.statusText(stiHint), QString("ヒント"));
    // The tail needs an active document window.
    EXPECT_FALSE(m.switchStylusTail());
    EXPECT_FALSE(m.m_autoerased);
    // The return to the nib waits for a running stroke to end.
    m.m_autoerased = true;
    EXPECT_FALSE(m.restoreStylusNib(true));
    EXPECT_TRUE(m.m_stopEraser);
    EXPECT_TRUE(m.restoreStylusNib(false));
    EXPECT_FALSE(m.m_autoerased || m.m_stopEraser);
    EXPECT_EQ(m.tool()->FStylus, ssNib);
}

}  // namespace

namespace {

TEST(MainForm, StatusBarPressesOpenTheirMenus)
{
    resetProfile(appProfile());
    TMainForm m;
    m.resize(1000, 600);
    QApplication::processEvents();
    // Without a document the zoom, angle and size panels open nothing.
    EXPECT_EQ(m.StatusBarMouseDown(10), nullptr);
    EXPECT_EQ(m.StatusBarMouseDown(100), nullptr);
    EXPECT_EQ(m.StatusBarMouseDown(200), nullptr);
    // The tablet panels open theirs with or without one.
    const int bar = m.statusBar()->width();
    EXPECT_EQ(m.StatusBarMouseDown(bar - 112 - 40), m.PopTabletType);
    m.PopTabletType->hide();
    EXPECT_EQ(m.StatusBarMouseDown(bar - 5), m.PopTabletMode);
    m.PopTabletMode->hide();
    EXPECT_EQ(m.PopZoom->actions().size(), 17);
    EXPECT_EQ(m.PopZoom->actions()[7]->text(), QString("66.6%"));
    // The size panel's menu switches what it shows.
    m.PopReso->actions()[2]->trigger();
    EXPECT_EQ(m.FStatusType, stLayer);
}

// A press on the tablet panel reopens the tablet and pushes the palette's
// brush to the stroke again.
TEST(MainForm, TheTabletPanelReopensAndPushesThePaintParameters)
{
    resetProfile(appProfile());
    TMainForm m;
    m.resize(1000, 600);
    m.show();
    QApplication::processEvents();
    int pushed = 0;
    auto before = m.tool()->Host.paintParamChanged;
    m.tool()->Host.paintParamChanged = [&] {
        ++pushed;
        if (before) before();
    };
    QTest::mouseClick(m.statusPanel(stiTabletEnabled), Qt::LeftButton);
    EXPECT_EQ(pushed, 1);
    m.tool()->Host.paintParamChanged = before;
}

}  // namespace

namespace {

struct MainFormKeys : shelltest::MainFormTest {
    MainFormKeys()
    {
        m->resize(1000, 600);
        m->show();
        m->activateWindow();
        QApplication::processEvents();
    }
    void type(Qt::Key key, Qt::KeyboardModifiers mods)
    {
        QTest::keyClick(m->windowHandle(), key, mods);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

// Ctrl+W (what the menu shows) and Ctrl+F4 both close the active document.
TEST_F(MainFormKeys, CtrlWAndCtrlF4CloseTheActiveDocument)
{
    for (const Qt::Key key : {Qt::Key_W, Qt::Key_F4}) {
        SCOPED_TRACE(key);
        QMdiSubWindow* stays = m->newDocument(40, 30);
        QMdiSubWindow* goes = m->newDocument(20, 20);
        ASSERT_TRUE(stays && goes);
        ASSERT_EQ(m->mdiArea()->activeSubWindow(), goes);
        type(key, Qt::ControlModifier);
        EXPECT_EQ(windows(), 1);
        EXPECT_EQ(m->mdiArea()->activeSubWindow(), stays);
        stays->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(m->commands().find("ActFileClose")->shortcut(), QKeySequence("Ctrl+W"));
}

// A closed document leaves the zoom and angle panels showing the document
// that stays active; closing the last one empties them.
TEST_F(MainFormKeys, StatusPanelsShowTheDocumentLeftActiveAfterAClose)
{
    QMdiSubWindow* stays = m->newDocument(40, 30);
    ASSERT_TRUE(stays);
    // Through the panels' own menus: 50 %, then a quarter turn.
    m->PopZoom->actions()[6]->trigger();
    m->PopRotate->actions()[1]->trigger();
    const QString zoom = m->statusText(stiZoom), angle = m->statusText(stiRot);
    ASSERT_EQ(zoom, QString("50.0 %"));
    ASSERT_NE(angle, QString("0.0 °"));
    ASSERT_TRUE(m->newDocument(20, 20));
    ASSERT_NE(m->statusText(stiZoom), zoom);

    type(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(m->mdiArea()->activeSubWindow(), stays);
    EXPECT_EQ(m->statusText(stiZoom), zoom);
    EXPECT_EQ(m->statusText(stiRot), angle);

    type(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(windows(), 0);
    EXPECT_TRUE(m->statusText(stiZoom).isEmpty());
    EXPECT_TRUE(m->statusText(stiRot).isEmpty());
}

}  // namespace

namespace {

// A folder or a pipe where the settings file belongs: the program starts on
// its defaults and says so once, after its window is up.
TEST(MainForm, ASettingsFileThatIsNoFileIsToldOnce)
{
    const std::string dir = testsupport::makeTempDir("settings_no_file");
    const std::string fifo = dir + "/pipe.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir, fifo}) {
        SCOPED_TRACE(path);
        resetProfile(appProfile());
        auto boxes = std::make_shared<platform::FakeMessageBoxes>();
        platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
        platform::Scoped<platform::IRegistryStore> useStore{
            std::make_shared<platform::QtRegistryStore>(QString::fromStdString(path))};
        appProfile().profileStartup();
        {
            TMainForm m;
            m.show();
            QApplication::processEvents();
            QApplication::processEvents();
        }
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].kind, platform::FakeMessageBoxes::Shown::Warning);
        EXPECT_NE(boxes->shown[0].text.find(path), std::string::npos) << boxes->shown[0].text;
    }
}

// Settings written by a version below 11 name a gradient file the program
// no longer reads: the palette starts without it and the file is not
// written back at exit.
TEST(MainForm, AnOldSettingsFilesGradientFileIsNeitherLoadedNorKept)
{
    const std::string dir = testsupport::makeTempDir("settings_old_grad");
    const std::string lgs = dir + "/old.lgs", ini = dir + "/Lorvane5.ini";
    {
        CGradMngr g(false);
        ASSERT_GE(g.appendGrad(sRGBA{.all = 0xFF0000FFu}, sRGBA{.all = 0xFFFF0000u}), 0);
        ASSERT_TRUE(g.save(lgs));
    }
    resetProfile(appProfile());
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    platform::Scoped<platform::IRegistryStore> useStore{
        std::make_shared<platform::QtRegistryStore>(QString::fromStdString(ini))};
    const auto stored = [](appPrf::TSection s, const char* name) {
        platform::TRegistry reg;
        std::string v;
        if (reg.OpenKey(appPrf::sectionKey(s), false) && reg.ValueExists(name)) reg.ReadString(name, v);
        return v;
    };
    {
        platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(appPrf::sectionKey(appPrf::secConfig), true));
        ASSERT_TRUE(reg.WriteInteger("appVerID", 5));
        reg.CloseKey();
        ASSERT_TRUE(reg.OpenKey(appPrf::sectionKey(appPrf::secFileIO), true));
        ASSERT_TRUE(reg.WriteString("gradFile2", lgs));
        reg.CloseKey();
    }
    ASSERT_TRUE(appProfile().profileStartup());
    ASSERT_EQ(appProfile().gradFile, lgs);
    {
        TMainForm m;
        m.show();
        QApplication::processEvents();
        ASSERT_TRUE(m.tool()->FGradMngr);
        EXPECT_NE(m.tool()->FGradMngr->getLastPath(), lgs) << "the old set was loaded";
        EXPECT_NE(m.tool()->FGradMngr->Count(), 1);
        m.close();
        QApplication::processEvents();
    }
    ASSERT_TRUE(appProfile().profileExit());
    EXPECT_EQ(stored(appPrf::secFileIO, "gradFile2"), "");
    platform::TRegistry reg;
    int32_t ver = 0;
    ASSERT_TRUE(reg.OpenKey(appPrf::sectionKey(appPrf::secConfig), false));
    EXPECT_TRUE(reg.ReadInteger("appVerID", ver));
    EXPECT_EQ(ver, 20);
}

TEST(MainForm, DroppedFilesOpenInOrderAndAMissingOneWarnsOnce)
{
    resetProfile(appProfile());
    const std::string dir = testsupport::makeTempDir("drop");
    testsupport::writeFile(dir + "/one.bin", {1});
    testsupport::writeFile(dir + "/three.bin", {3});
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    std::string debug;
    auto oldSink = exUtils::setDebugSink([&](const std::string& t) { debug += t; });
    {
        TMainForm m;
        m.WMDropFiles({QString::fromStdString(dir + "/one.bin"), QString::fromStdString(dir + "/two.bin"),
                       QString::fromStdString(dir + "/three.bin")});
    }
    exUtils::setDebugSink(oldSink);
    int missing = 0;
    for (const auto& s : boxes->shown)
        if (s.text.find("ファイルが見つかりません！") != std::string::npos) {
            ++missing;
            EXPECT_NE(s.text.find(dir + "/two.bin"), std::string::npos) << s.text;
        }
    EXPECT_EQ(missing, 1);
    // The first and third were tried, in order; the missing one never reached the opener.
    const auto first = debug.find("openFile: " + dir + "/one.bin");
    const auto third = debug.find("openFile: " + dir + "/three.bin");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(third, std::string::npos);
    EXPECT_LT(first, third);
    EXPECT_EQ(debug.find("openFile: " + dir + "/two.bin"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
