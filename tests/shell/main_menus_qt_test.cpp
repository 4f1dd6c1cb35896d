// The main window's menus built from the command table: the menus in their
// order, what is enabled with no document, and commands that reach the
// document through their actions.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QStatusBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docwindow/draw_window.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/grid_snap.h"
#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "filters/dialogs/flt_win.h"
#include "filters/flt4.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "platform/virtual_keys.h"
#include "raster/block_vmtc.h"
#include "recording/clipboard_exchange.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/app_profile.h"
#include "shell/main_commands.h"
#include "shell/main_form.h"
#include "shell/mru_list.h"
#include "shell/size_dialogs.h"
#include "recording/event_mngr.h"
#include "shell/web_pages.h"
#include "toolpalette/tool_form.h"
#include "tests/docwindow/replay_check.h"
#include "tests/shell/main_form_test_profile.h"
#include "tests/support/test_support.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/layer_panel.h"

namespace {

// The build's web pages replaced for one test.
struct ScopedWebPages {
    zbConfig::SWebPages saved = zbConfig::webPages();
    explicit ScopedWebPages(zbConfig::SWebPages pages) { zbConfig::webPages() = std::move(pages); }
    ~ScopedWebPages() { zbConfig::webPages() = saved; }
};

// An entry picked from an open menu with the keyboard: the highlight goes to
// each entry of the path, Right opens a submenu, Return runs the last one.
void pickFromMenu(QMenu* menu, const std::vector<const char*>& path)
{
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    for (const char* name : path) {
        QAction* a = nullptr;
        for (QAction* e : menu->actions())
            if (e->objectName() == QLatin1String(name) || (e->menu() && e->text() == QString::fromUtf8(name))) a = e;
        ASSERT_TRUE(a) << name;
        menu->setActiveAction(a);
        if (!a->menu()) {
            QTest::keyClick(menu, Qt::Key_Return);
            break;
        }
        QTest::keyClick(menu, Qt::Key_Right);
        QApplication::processEvents();
        ASSERT_TRUE(a->menu()->isVisible()) << name;
        menu = a->menu();
    }
    QApplication::processEvents();
}

struct MainMenus : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    std::unique_ptr<TMainForm> m;

    MainMenus()
    {
        useMainFormTestProfile();
        appProfile().eventWait = 3;
        m = std::make_unique<TMainForm>();
        QApplication::processEvents();
    }
    QAction* act(const char* name) const { return m->commands().find(name); }
    // A 40 x 30 document whose layer shades from corner to corner.
    TDrawWindow* shadedDocument()
    {
        auto* dw = qobject_cast<TDrawWindow*>(m->newDocument(40, 30));
        if (!dw) return nullptr;
        QApplication::processEvents();
        CBlockVMTC* img = dw->paper()->getLayerData(0)->imageTC;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) img->setPixel(x, y, 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 8));
        return dw;
    }
    std::set<std::string> enabledNow() const
    {
        m->updateCommands();
        std::set<std::string> on;
        for (const auto& g : m->commands().actions())
            if (g.action->isEnabled()) on.insert(g.action->objectName().toStdString());
        return on;
    }
};

TEST_F(MainMenus, MenuBarHoldsTheMenusInOrderAndOpens)
{
    QStringList titles;
    for (QAction* a : m->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"ファイル(&F)", "編集(&E)", "画像(&I)", "レイヤ(&L)", "選択範囲(&S)", "フィルタ(&T)",
                                   "表示(&V)", "ウインドウ(&W)", "ヘルプ(&H)"}));
    QMenu* file = m->menuBar()->actions()[0]->menu();
    ASSERT_TRUE(file);
    // The File menu starts with its creation entries and ends with exit.
    const QList<QAction*> items = file->actions();
    EXPECT_EQ(items.first()->objectName(), "ActFileNew");
    EXPECT_EQ(items.last()->objectName(), "ActFileExit");
    EXPECT_EQ(items[4]->menu(), m->MenuMRU) << "the recent files follow open events";

    // The recent-file entry is there only with a recent file to offer.
    ASSERT_TRUE(m->recentFiles().items().empty());
    file->popup(m->mapToGlobal(QPoint(0, m->menuBar()->height())));
    QApplication::processEvents();
    EXPECT_TRUE(file->actionGeometry(items[4]).isEmpty()) << "no 最近使用したファイルを開く with no recent file";
    file->close();
    m->recentFiles().AddItem("/tmp/recent.png");
    file->popup(m->mapToGlobal(QPoint(0, m->menuBar()->height())));
    QApplication::processEvents();
    EXPECT_FALSE(file->actionGeometry(items[4]).isEmpty());
    EXPECT_EQ(items[4]->text(), "最近使用したファイルを開く(&R)");
    file->close();
    m->recentFiles().RemoveItem("/tmp/recent.png");

    // The speed entry shows the wait of the settings: 3 ticks "&2".
    QMenu* view = m->menuBar()->actions()[6]->menu();
    file->popup(m->mapToGlobal(QPoint(0, m->menuBar()->height())));
    QApplication::processEvents();
    EXPECT_TRUE(act("ActEventWait2")->isChecked());
    EXPECT_FALSE(act("ActEventWait0")->isChecked());
    EXPECT_TRUE(act("ActFileNew")->isEnabled());
    EXPECT_FALSE(act("ActFileSave")->isEnabled());
    // The window with its File menu open, as a user sees it.
    QImage shot = m->grab().toImage();
    {
        QPainter pt(&shot);
        pt.drawPixmap(m->mapFromGlobal(file->pos()), file->grab());
    }
    EXPECT_TRUE(shot.save(QCoreApplication::applicationDirPath() + "/shell_main_menu_file.png"));
    file->hide();
    (void)view;
}

// Every command of the table runs a routine of the program: none is bound
// without one (which would leave it greyed for good).
TEST_F(MainMenus, EveryCommandOfTheTableHasItsRoutine)
{
    ASSERT_EQ(m->commands().actions().size(), mainCmd::allCommands().size());
    for (const mainCmd::SGatedAction& g : m->commands().actions())
        EXPECT_FALSE(g.requirements & mainCmd::rqMissing) << g.action->objectName().toStdString();
}

TEST_F(MainMenus, WithoutADocumentOnlyTheDocumentFreeCommandsAreEnabled)
{
    std::set<std::string> expected = {"ActFileNew",  "ActFileOpen",    "ActFileNewFromTwain32", "ActEventOpen",
                                      "ActFileExit", "actShowToolBox", "actWindowInitAllPos",
                                      "ActEditPresetFile", "ActEditOpt", "actAboutBox", "actOpenHtmlHelp"};
    // The palette's eleven panel entries are always enabled.
    for (const char* panel : {"actShowCtrlWindow", "actShowPreviewWindow", "ActShowInfomationView", "ActShowEventView",
                              "actShowColorWindow", "actShowPalWindow", "actShowPenMtdList", "actShowLayerWindow",
                              "actShowSelectWindow", "ActShowLoupeWindow", "actShowZB5CtrlWindow"})
        expected.insert(panel);
    for (int i = 0; i < 6; ++i) expected.insert("ActEventWait" + std::to_string(i));
    auto onNow = [this] {
        std::set<std::string> on = enabledNow();
        on.erase("ActFileNewFromCB");  // follows whatever the clipboard holds
        return on;
    };
    {
        // A build given no web addresses keeps the page entries greyed.
        ScopedWebPages none({"", "", "", ""});
        EXPECT_EQ(onNow(), expected);
    }
    ScopedWebPages given({"", "https://home.test/", "https://upload.test/events", "https://help.test/"});
    expected.insert({"ActEventUpload", "actWebHomePage", "actWebHelp"});
    EXPECT_EQ(onNow(), expected);
}

TEST_F(MainMenus, CommandsReachTheActiveDocumentAndRecordTheirEdit)
{
    auto* dw = qobject_cast<TDrawWindow*>(m->newDocument(40, 30));
    ASSERT_TRUE(dw);
    QApplication::processEvents();
    CBlockVMTC* img = dw->paper()->getLayerData(0)->imageTC;
    img->setPixel(2, 5, 0xFF112233);
    const std::set<std::string> on = enabledNow();
    for (const char* n : {"ActImgFlipH", "ActSelAll", "ActLyrDup", "actFilterNega", "ActViewZoomI", "ActFileSaveAs"})
        EXPECT_TRUE(on.count(n)) << n;
    for (const char* n : {"ActLyrDel", "ActSelCancel", "ActFileSave", "ActFileRevert", "ActEditUndo"})
        EXPECT_FALSE(on.count(n)) << n;

    // Flip the whole picture: the pixel moves to the mirrored column.
    act("ActImgFlipH")->trigger();
    img = dw->paper()->getLayerData(0)->imageTC;
    EXPECT_EQ(img->getColor(37, 5), 0xFF112233u);
    EXPECT_TRUE(enabledNow().count("ActEditUndo"));
    act("ActEditUndo")->trigger();
    img = dw->paper()->getLayerData(0)->imageTC;
    EXPECT_EQ(img->getColor(2, 5), 0xFF112233u);

    // Select all: now there is a selection to cancel; a second layer can be deleted.
    act("ActSelAll")->trigger();
    act("ActLyrDup")->trigger();
    EXPECT_EQ(dw->paper()->getLayerCount(), 2);
    std::set<std::string> after = enabledNow();
    EXPECT_TRUE(after.count("ActSelCancel"));
    EXPECT_TRUE(after.count("ActLyrDel"));
    act("ActSelCancel")->trigger();
    EXPECT_FALSE(dw->paper()->hasActiveMaskImage());

    // A refused command does nothing: during a replay select all is silent.
    dw->m_eventPlaying = true;
    act("ActSelAll")->trigger();
    EXPECT_FALSE(dw->paper()->hasActiveMaskImage());
    dw->m_eventPlaying = false;
    EXPECT_TRUE(boxes->shown.empty());
}

// View → Snap switches snapping through the window, which takes the
// highlight of the nearest grid line away as snapping ends; View → Snap to →
// Grid, ticked at first, switches the target and its tick follows.
TEST_F(MainMenus, SnapAndItsGridTargetFromTheViewMenu)
{
    m->resize(1000, 700);
    auto* dw = qobject_cast<TDrawWindow*>(m->newDocument(96, 64));
    ASSERT_TRUE(dw);
    QApplication::processEvents();
    QMenu* view = m->menuBar()->actions()[6]->menu();
    appProfile().gridSize = sSize{16, 16};
    pickFromMenu(view, {"ActViewGrid"});
    ASSERT_TRUE(dw->paper()->m_visGrid);
    // The window draws the grid over its view; the view image keeps the picture alone.
    EXPECT_EQ(dw->paper()->m_vram->getColor(32, 10), dw->paper()->m_vram->getColor(31, 10));
    EXPECT_TRUE(dw->bSnapGrid);
    EXPECT_TRUE(act("ActViewSnapGrid")->isEnabled());
    EXPECT_TRUE(act("ActViewSnapGrid")->isChecked());

    pickFromMenu(view, {"ActViewSnap"});
    ASSERT_TRUE(dw->bSnap);
    EXPECT_TRUE(act("ActViewSnap")->isChecked());
    // The pointer beside the line x = 32 highlights it.
    sFPos near{31.5f, 20.5f};
    dw->paper()->convToViewPos(near);
    QMouseEvent hover(QEvent::MouseMove, QPointF(near.x, near.y), dw->canvas()->mapToGlobal(QPointF(near.x, near.y)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(dw->canvas(), &hover);
    ASSERT_TRUE(dw->FGridHiX);
    EXPECT_EQ(dw->FOldGridX, 2);
    pickFromMenu(view, {"ActViewSnap"});
    EXPECT_FALSE(dw->bSnap);
    EXPECT_FALSE(dw->hasState(stSnap));
    EXPECT_FALSE(dw->FGridHiX) << "the highlight goes with the snapping";

    pickFromMenu(view, {zbRes::loadStr(zbStr::S_MENU_SNAP_TO), "ActViewSnapGrid"});
    EXPECT_FALSE(dw->bSnapGrid);
    m->updateCommands();
    EXPECT_FALSE(act("ActViewSnapGrid")->isChecked());
    pickFromMenu(view, {"ActViewSnap"});
    EXPECT_FALSE(gridSnap::canSnapWithBrush(*dw)) << "snapping on, but not to the grid";
    pickFromMenu(view, {zbRes::loadStr(zbStr::S_MENU_SNAP_TO), "ActViewSnapGrid"});
    EXPECT_TRUE(dw->bSnapGrid);
    EXPECT_TRUE(gridSnap::canSnapWithBrush(*dw));
    m->updateCommands();
    EXPECT_TRUE(act("ActViewSnapGrid")->isChecked());
}

// Layer → Delete and the layer panel's delete button take a group head's
// members out of the group (they do not join the group of the layer below);
// a member goes alone; each deletion is one undo step and replays; the last
// layer stays.
TEST_F(MainMenus, DeletingAGroupHeadTakesItsMembersOutOfTheGroup)
{
    struct Case {
        const char* name;
        int32_t active;
        bool panel;  // the panel's button, else the menu
    };
    for (const Case c : {Case{"head from the menu", 1, false}, Case{"head from the panel", 1, true},
                         Case{"member from the menu", 2, false}}) {
        SCOPED_TRACE(c.name);
        auto* dw = qobject_cast<TDrawWindow*>(m->newDocument(40, 30));
        ASSERT_TRUE(dw);
        QApplication::processEvents();
        TPaper* p = dw->paper();
        // Three layers, layer 2 in the group headed by layer 1.
        while (p->getLayerCount() < 3) ASSERT_TRUE(p->eventLayerAdd(dw->flowImage(), LM_STD, true));
        ASSERT_TRUE(p->eventLayerGroup(dw->flowImage(), 2, true, true));
        ASSERT_EQ(p->getLayerGroupCount(1), 2);
        ASSERT_TRUE(p->EventLayerActive(dw->flowImage(), c.active));
        const int32_t keptId = p->getLayerData(c.active == 1 ? 2 : 1)->uniqueID;
        const int32_t units = p->eventMngr->getUndoCnt();
        if (c.panel) {
            m->updateCommands();
            m->tool()->UpdateLayerView();
            boxes->answer = platform::mrYes;
            m->tool()->FLayerPanel->FBtnLyrDel->click();
        } else {
            ASSERT_TRUE(enabledNow().count("ActLyrDel"));
            act("ActLyrDel")->trigger();
        }
        ASSERT_EQ(p->getLayerCount(), 2);
        EXPECT_EQ(p->eventMngr->getUndoCnt(), units + 1);
        EXPECT_EQ(p->getLayerData(1)->uniqueID, keptId);
        EXPECT_EQ(p->getLayerData(1)->groupLevel, 0);
        EXPECT_EQ(p->getLayerGroupCount(0), 1) << "the bottom layer heads no group";
        EXPECT_FALSE(p->hasLayerGroup());
        dwtest::expectReplays(dw);
        ASSERT_TRUE(dw->Undo());
        ASSERT_EQ(p->getLayerCount(), 3);
        EXPECT_EQ(p->getLayerData(2)->groupLevel, 1);
        EXPECT_EQ(p->getLayerGroupCount(1), 2);
        dw->setModified(false);
        dw->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    auto* one = qobject_cast<TDrawWindow*>(m->newDocument(40, 30));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->paper()->getLayerCount(), 1);
    EXPECT_FALSE(enabledNow().count("ActLyrDel"));
    act("ActLyrDel")->trigger();
    EXPECT_EQ(one->paper()->getLayerCount(), 1);
}

// A filter with a dialog asks for its values in the main window's modal loop:
// Cancel leaves the layer, OK runs the filter and records it.
TEST_F(MainMenus, FilterCommandsAskThroughTheirDialogs)
{
    TDrawWindow* dw = shadedDocument();
    ASSERT_TRUE(dw);
    CBlockVMTC* img = dw->paper()->getLayerData(0)->imageTC;
    const uint32_t before = img->getColor(1, 1);
    // Answers the dialog once it is up.
    QString title;
    bool answerOK = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TFormFilter*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        poll.stop();
        title = d->windowTitle();
        QTest::mouseClick(answerOK ? d->ButtonOK : d->ButtonCancel, Qt::LeftButton);
    });
    auto run = [&](bool ok) {
        answerOK = ok;
        title.clear();
        poll.start();
        // As the menu opening refreshes it: enabled over a document.
        EXPECT_TRUE(enabledNow().count("actFilterMosaic4"));
        act("actFilterMosaic4")->trigger();
        poll.stop();
    };
    run(false);
    EXPECT_EQ(title, "モザイク");
    EXPECT_EQ(dw->paper()->getLayerData(0)->imageTC->getColor(1, 1), before);
    EXPECT_FALSE(enabledNow().count("ActEditUndo"));

    run(true);
    EXPECT_EQ(title, "モザイク");
    EXPECT_NE(dw->paper()->getLayerData(0)->imageTC->getColor(1, 1), before);
    EXPECT_TRUE(enabledNow().count("ActEditUndo"));
}

// The repeat entry: disabled and plain before any filter ran, then named
// after the last filter; it repeats without the dialog, and with Alt held
// at that moment runs the filter as its menu entry does, dialog and all.
TEST_F(MainMenus, TheRepeatEntryNamesTheLastFilterAndAltOpensItsDialog)
{
    // A fresh start: no filter has run (an empty name leaves the caption as it is).
    m.reset();
    flt4::clearRepeat();
    m = std::make_unique<TMainForm>();
    TDrawWindow* dw = shadedDocument();
    ASSERT_TRUE(dw);
    EXPECT_FALSE(enabledNow().count("ActFilterRepeat"));
    EXPECT_EQ(act("ActFilterRepeat")->text(), "フィルタの再実行(&L)");

    static int asked = 0;
    asked = 0;
    auto& dialogs = flt4::filterDialogs();
    const auto keep = dialogs.mosaic;
    dialogs.mosaic = [](sFltObj2& rec, CFlt4Core&) {
        ++asked;
        rec.data0.all = 4;
        return true;
    };
    auto keys = std::make_shared<platform::FakeKeyState>();
    platform::Scoped<platform::IKeyState> useKeys{keys};
    act("actFilterMosaic4")->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(enabledNow().count("ActFilterRepeat"));
    EXPECT_EQ(act("ActFilterRepeat")->text(), "モザイク(&L)");
    const int32_t units = dw->paper()->eventMngr->getUndoCnt();
    act("ActFilterRepeat")->trigger();
    EXPECT_EQ(asked, 1) << "no dialog on repeat";
    EXPECT_EQ(dw->paper()->eventMngr->getUndoCnt(), units + 1);
    keys->down.insert(VK_MENU);
    act("ActFilterRepeat")->trigger();
    EXPECT_EQ(asked, 2) << "Alt held: the dialog";
    dialogs.mosaic = keep;
}

// The document windows see the main window's settings and tablet through their host.
TEST_F(MainMenus, DocumentsReachTheProfileAndTabletThroughTheirHost)
{
    appProfile().GridColor = 0x40FF0000u;
    auto* dw = qobject_cast<TDrawWindow*>(m->newDocument(40, 30));
    ASSERT_TRUE(dw);
    EXPECT_EQ(dw->host().profile().GridColor, 0x40FF0000u);
    EXPECT_EQ(dw->host().tablet(), m->Ftablet.get());
    dw->host().setChildWinMax(true);
    EXPECT_TRUE(appProfile().childWinMax);
    dw->host().setChildWinMax(false);
    EXPECT_FALSE(appProfile().childWinMax);
}

// The quarter turns and the two copies run through the window's routines.
TEST_F(MainMenus, QuarterTurnsAndCopiesRunThroughTheWindowsRoutines)
{
    auto* dw = qobject_cast<TDrawWindow*>(m->newDocument(40, 30));
    ASSERT_TRUE(dw);
    QApplication::processEvents();
    const std::set<std::string> on = enabledNow();
    for (const char* n : {"ActImgRot90", "ActImgRot270", "ActEditCopyLayer", "ActEditCopyImage"})
        EXPECT_TRUE(on.count(n)) << n;
    act("ActImgRot90")->trigger();
    EXPECT_EQ(dw->paper()->m_paperSize.x, 30);
    EXPECT_EQ(dw->paper()->m_paperSize.y, 40);
    act("ActEditCopyImage")->trigger();
    int32_t w = 0, h = 0, bits = 0;
    ASSERT_TRUE(zbClip::getClipboardDibSize(nullptr, w, h, bits));
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 40);
    act("ActImgRot270")->trigger();
    EXPECT_EQ(dw->paper()->m_paperSize.x, 40);
    act("ActEditUndo")->trigger();
    EXPECT_EQ(dw->paper()->m_paperSize.x, 30);
}

// Image size and resolution ask their dialogs: Cancel records nothing, OK one
// event undone in one step.
TEST_F(MainMenus, ImageSizeAndResolutionRunThroughTheirDialogs)
{
    auto* dw = qobject_cast<TDrawWindow*>(m->newDocument(40, 30));
    ASSERT_TRUE(dw);
    QApplication::processEvents();
    TPaper* p = dw->paper();
    struct Case {
        const char* action;
        const char* title;
        int pixelW;  // typed into the pixel width; 0: Cancel
        int wantW, wantH;
    };
    const Case cases[] = {
        {"ActImgSize", "画像サイズ", 0, 40, 30},
        {"ActImgSize", "画像サイズ", 64, 64, 30},
        {"ActImgReso", "画像解像度", 0, 40, 30},
        {"ActImgReso", "画像解像度", 20, 20, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.pixelW));
        const int w0 = p->m_paperSize.x, h0 = p->m_paperSize.y;
        const uint32_t units = p->eventMngr->eventCnt;
        QString title;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = dynamic_cast<TSizeFormBase*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            poll.stop();
            title = d->windowTitle();
            if (!c.pixelW) {
                QTest::keyClick(d, Qt::Key_Escape);
                return;
            }
            d->NumPixelW->setFocus();
            d->NumPixelW->selectAll();
            QTest::keyClicks(d->NumPixelW, QString::number(c.pixelW));
            QTest::keyClick(d->NumPixelW, Qt::Key_Return);
        });
        poll.start();
        ASSERT_TRUE(enabledNow().count(c.action));
        act(c.action)->trigger();
        poll.stop();
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(p->m_paperSize.x, c.wantW);
        EXPECT_EQ(p->m_paperSize.y, c.wantH);
        if (!c.pixelW) {
            EXPECT_EQ(p->eventMngr->eventCnt, units);
            continue;
        }
        EXPECT_EQ(p->eventMngr->eventCnt, units + 1);
        act("ActEditUndo")->trigger();
        EXPECT_EQ(p->m_paperSize.x, w0);
        EXPECT_EQ(p->m_paperSize.y, h0);
    }
}

// The status bar's menus tick the current zoom, angle and kind; the angles
// turn the view as View → 90° does.
TEST_F(MainMenus, StatusBarMenusTickTheCurrentStateAndTurnLikeTheViewMenu)
{
    m->resize(1000, 600);
    auto* dw = qobject_cast<TDrawWindow*>(m->newDocument(40, 30));
    ASSERT_TRUE(dw);
    QApplication::processEvents();
    auto checkedRows = [](QMenu* menu) {
        std::vector<int> rows;
        for (int i = 0; i < menu->actions().size(); ++i)
            if (menu->actions()[i]->isChecked()) rows.push_back(i);
        return rows;
    };
    // Opens the panel's menu at x and clicks row (or only opens it for -1).
    auto pick = [&](int x, int row) {
        QMenu* menu = m->StatusBarMouseDown(x);
        EXPECT_TRUE(menu && menu->isVisible());
        if (!menu) return menu;
        if (row >= 0) {
            QAction* a = menu->actions()[row];
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        } else {
            menu->hide();
        }
        QApplication::processEvents();
        return menu;
    };

    ASSERT_TRUE(enabledNow().count("ActViewRot90"));
    act("ActViewRot90")->trigger();
    const float viewMenuAngle = dw->paper()->m_degree;
    EXPECT_EQ(viewMenuAngle, -90.0f);
    struct Turn {
        int row;
        float angle;
    };
    for (const Turn t : {Turn{0, 0.0f}, Turn{1, -90.0f}, Turn{2, -180.0f}, Turn{3, -270.0f}, Turn{0, 0.0f}}) {
        SCOPED_TRACE(t.row);
        pick(100, t.row);
        EXPECT_EQ(dw->paper()->m_degree, t.angle);
        EXPECT_EQ(checkedRows(pick(100, -1)), std::vector<int>{t.row});
    }

    pick(10, 10);  // 200%
    EXPECT_FLOAT_EQ(dw->paper()->GetZoomScale(), 2.0f);
    EXPECT_EQ(checkedRows(pick(10, -1)), std::vector<int>{10});
    pick(10, 8);  // 100%
    EXPECT_FLOAT_EQ(dw->paper()->GetZoomScale(), 1.0f);
    EXPECT_EQ(checkedRows(pick(10, -1)), std::vector<int>{8});

    pick(200, 3);
    EXPECT_EQ(m->FStatusType, stUndo);
    EXPECT_EQ(checkedRows(pick(200, -1)), std::vector<int>{3});
    m->PopReso->actions()[0]->trigger();

    // The tablet type is a Windows driver choice: shown, not offered.
    QMenu* type = pick(m->statusBar()->width() - 112 - 40, -1);
    ASSERT_TRUE(type);
    for (QAction* a : type->actions()) EXPECT_TRUE(a->isSeparator() || !a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(type->actions().back()->text().contains(QStringLiteral("OS")));
    type->grab().save(QCoreApplication::applicationDirPath() + "/status_tablet_type_menu.png");
}

// The default pen (the pencil) paints into the work alpha, and its colour
// goes on at the stroke's opacity: at 30 % (digit 3) the core of a black
// stroke on white stays light, the airbrush's overlapping dabs darken.
TEST_F(MainMenus, TheDefaultPenLaysItsColourAtTheStrokesOpacity)
{
    for (const bool airbrush : {false, true}) {
        SCOPED_TRACE(airbrush);
        auto* dw = qobject_cast<TDrawWindow*>(m->newDocument(60, 30));
        ASSERT_TRUE(dw);
        if (airbrush) ASSERT_TRUE(m->FTool->ProcessKey('F', 0));
        ASSERT_TRUE(m->FTool->ProcessKey('3', 0));
        TPaper* p = dw->paper();
        TStroke* st = m->GetStroke();
        ASSERT_TRUE(p && st);
        EXPECT_NEAR(st->m_opaque, 0.3f, 1e-6f);
        st->m_drawLayer = 0;
        st->m_drawColor = 0;
        st->m_penWidth = 8;
        TFlowImage* f = dw->flowImage();
        ASSERT_TRUE(p->strokeBegin(f, st, 5, 15, 1.0f, true));
        for (int k = 1; k <= 40; ++k) p->strokeAdd(f, st, 5.0f + float(k), 15, 1.0f, nullptr, true);
        sBox b{};
        p->strokeEnd(f, st, nullptr, b, true);
        p->UpdateVRAM(false, false);
        const uint32_t core = p->m_vram->getColor(25, 15) & 0xFF;
        if (airbrush)
            EXPECT_LT(core, 150u);
        else
            EXPECT_GE(core, 170u);
        dw->close();
    }
}

// The main window holds a gradient set, as it holds a tone set: the
// gradient fill is no longer refused, and is recorded with its gradient.
TEST_F(MainMenus, TheGradientFillLaysTheMainWindowsGradient)
{
    auto* dw = qobject_cast<TDrawWindow*>(m->newDocument(40, 30));
    ASSERT_TRUE(dw);
    ASSERT_TRUE(m->FGradMngr && m->FGradMngr->getCurSlotGroup());
    TPaper* p = dw->paper();
    const int32_t units = p->eventMngr->getUndoCnt();
    ASSERT_TRUE(p->eventLayerGradation(nullptr, 0, sFPos{0, 0}, sFPos{39, 0}, false, true));
    EXPECT_EQ(p->eventMngr->getUndoCnt(), units + 1);
    const auto& layer = *p->getLayerData(0)->imageTC;
    EXPECT_NE(layer.getColor(0, 10), layer.getColor(39, 10)) << "the gradient's colours were laid";
}

// Records the addresses the desktop is asked to open.
class UrlLog : public QObject {
    Q_OBJECT
public:
    UrlLog()
    {
        for (const char* scheme : {"file", "https"}) QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlLog() override
    {
        for (const char* scheme : {"file", "https"}) QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url.toString(); }
};

// Help opens the page beside the program, and the online help when none is there.
TEST_F(MainMenus, WebHelpFallsBackToTheOnlinePage)
{
    const std::string dir = testsupport::makeTempDir("web_help") + "/";
    const std::string saved = appProfile().appPath;
    appProfile().appPath = dir;
    ScopedWebPages help({"", "", "", "https://help.test/"});
    m->updateCommands();
    UrlLog log;
    act("actWebHelp")->trigger();
    EXPECT_EQ(log.urls, QStringList{"https://help.test/"});
    {
        std::ofstream f(dir + "index.html");
        f << "<html></html>";
    }
    log.urls.clear();
    act("actWebHelp")->trigger();
    EXPECT_EQ(log.urls, QStringList{QUrl::fromLocalFile(QString::fromStdString(dir + "index.html")).toString()});
    appProfile().appPath = saved;
    std::filesystem::remove_all(dir);
}

// Help → help opens help/index.html under the program folder, and warns
// with the path when that cannot be shown.
TEST_F(MainMenus, HelpOpensTheHelpFolderPageOrWarnsWithItsPath)
{
    const std::string dir = testsupport::makeTempDir("html_help") + "/";
    const std::string saved = appProfile().appPath;
    appProfile().appPath = dir;
    QMenu* help = m->menuBar()->actions().last()->menu();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->actions().first()->text(), "ヘルプ(&H)...");
    UrlLog log;
    pickFromMenu(help, {"actOpenHtmlHelp"});
    EXPECT_TRUE(log.urls.isEmpty());
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "ヘルプファイルの表示に失敗しました!\r   file = " + dir + "help/index.html");
    std::filesystem::create_directories(dir + "help");
    std::ofstream(dir + "help/index.html") << "<html></html>";
    boxes->shown.clear();
    pickFromMenu(help, {"actOpenHtmlHelp"});
    EXPECT_EQ(log.urls, QStringList{QUrl::fromLocalFile(QString::fromStdString(dir + "help/index.html")).toString()});
    EXPECT_TRUE(boxes->shown.empty());
    appProfile().appPath = saved;
    std::filesystem::remove_all(dir);
}

// Help → Webヘルプ and F1 are greyed while no help page lies beside the
// program and the build gave no online address, as it gives none by default.
TEST_F(MainMenus, WebHelpIsGreyedWithoutAPageOrAnAddress)
{
    EXPECT_EQ(zbConfig::onlineHelpUrl(), "") << "no placeholder address";
    const std::string dir = testsupport::makeTempDir("no_help") + "/";
    const std::string saved = appProfile().appPath;
    appProfile().appPath = dir;
    m->activateWindow();
    QApplication::processEvents();
    UrlLog log;
    auto pressF1 = [&] {
        m->updateCommands();
        QTest::keyClick(m->windowHandle(), Qt::Key_F1);
        QApplication::processEvents();
    };
    pressF1();
    EXPECT_FALSE(act("actWebHelp")->isEnabled());
    EXPECT_TRUE(log.urls.isEmpty());
    {
        ScopedWebPages help({"", "", "", "https://help.test/"});
        pressF1();
        EXPECT_TRUE(act("actWebHelp")->isEnabled());
        EXPECT_EQ(log.urls, QStringList{"https://help.test/"});
    }
    appProfile().appPath = saved;
    std::filesystem::remove_all(dir);
}

// A double click on the empty document area opens the file dialog, and the
// file chosen there opens; one on a document window does not.
TEST_F(MainMenus, DoubleClickOnTheEmptyFrameOpensAFile)
{
    const std::string dir = testsupport::makeTempDir("dbl_open");
    QImage img(6, 4, QImage::Format_ARGB32);
    img.fill(0xFF336699u);
    ASSERT_TRUE(img.save(QString::fromStdString(dir + "/pic.png")));
    m->show();
    QApplication::processEvents();
    int dialogs = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || d->property("answered").toBool()) return;
        d->setProperty("answered", true);
        ++dialogs;
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        edit->setText(QString::fromStdString(dir + "/pic.png"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    poll.start();
    QWidget* frame = m->mdiArea()->viewport();
    QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(frame->width() - 5, frame->height() - 5));
    EXPECT_EQ(dialogs, 1);
    auto* dw = m->AC();
    ASSERT_TRUE(dw);
    EXPECT_EQ(dw->filePath, dir + "/pic.png");
    EXPECT_EQ(dw->paper()->getPaperSize().x, 6);
    // On the document itself it is the document's double click.
    dw->showNormal();
    dw->move(0, 0);
    QApplication::processEvents();
    QTest::mouseDClick(frame, Qt::LeftButton, {}, dw->geometry().center());
    QTest::mouseDClick(dw->canvas(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(int(m->mdiArea()->subWindowList().size()), 1);
    poll.stop();
    std::filesystem::remove_all(dir);
}

// Image → canvas colour is the dialog-style command "画像背景色(&B)...",
// shown in its menu without the dots; View keeps its own toggle.
TEST_F(MainMenus, CanvasColourCommandHasItsOwnCaption)
{
    EXPECT_EQ(act("ActImgCanvasCol")->text(), "画像背景色(&B)...");
    EXPECT_EQ(act("ActViewCanvasCol")->text(), "画像背景色(&B)");
    QMenu* image = m->menuBar()->actions()[2]->menu();
    QAction* entry = nullptr;
    for (QAction* a : image->actions())
        if (a->objectName() == "ActImgCanvasCol") entry = a;
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), "画像背景色(&B)");
    auto* dw = shadedDocument();
    ASSERT_TRUE(dw);
    TPaper* p = dw->paper();
    p->bVisCanvasCol = false;
    m->updateCommands();
    EXPECT_FALSE(entry->isEnabled()) << "the entry follows its command's rule";
    p->bVisCanvasCol = true;
    m->GetStroke()->m_drawColor = 0xFF204060u;
    pickFromMenu(image, {"ActImgCanvasCol"});
    EXPECT_EQ(p->m_canvascolor & 0xFFFFFFu, 0x204060u);
}

// File → event upload and Help → the home page open the build's addresses;
// the home page's entry shows the site name, the product's without one.
TEST_F(MainMenus, WebPagesOpenTheBuildsAddresses)
{
    UrlLog log;
    {
        ScopedWebPages none({"", "", "", ""});
        m.reset();
        m = std::make_unique<TMainForm>();
        EXPECT_EQ(act("actWebHomePage")->text(), "Lorvane &Online...");
        act("ActEventUpload")->trigger();
        act("actWebHomePage")->trigger();
        EXPECT_TRUE(log.urls.isEmpty());
    }
    ScopedWebPages given({"Example", "https://home.test/", "https://upload.test/events", ""});
    m.reset();
    m = std::make_unique<TMainForm>();
    EXPECT_EQ(act("actWebHomePage")->text(), "Example &Online...");
    m->updateCommands();
    act("ActEventUpload")->trigger();
    act("actWebHomePage")->trigger();
    EXPECT_EQ(log.urls, (QStringList{"https://upload.test/events", "https://home.test/"}));
}

}  // namespace

#include "main_menus_qt_test.moc"
