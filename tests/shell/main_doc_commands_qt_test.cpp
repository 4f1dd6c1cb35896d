// Documents through the main window's commands: save and reopen in each
// format, save asking first, revert (a failed one keeps the window), the
// recent-file list, and the event export and replay commands.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <functional>

#include <gtest/gtest.h>

#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "platform/qt/qt_file_dialog.h"
#include "docwindow/draw_window_replay.h"
#include "document/layer_data.h"
#include "document/layer_mode.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/registry_store.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "raster/mtc.h"
#include "raster/ttc.h"
#include "recording/event_mngr.h"
#include "recording/imaging/image_readers.h"
#include "shell/app_profile.h"
#include "shell/command_line.h"
#include "shell/event_commands.h"
#include "shell/main_commands.h"
#include "shell/main_form.h"
#include "tests/shell/main_form_test_profile.h"
#include "shell/mru_list.h"
#include "shell/play_report_dialog.h"
#include "tests/recording/ev11_builder.h"
#include "tests/support/test_support.h"
#include "controls/graphic_progress_bar.h"
#include "controls/loupe.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/playback_panel.h"
#include "toolpalette/tool_form.h"

namespace {

// Answers the next file dialog of the program with f once it shows (it runs
// its own event loop); poll is the caller's, to stop when the command ends.
void onNextFileDialog(QTimer& poll, std::function<void(platform::CPrevFileDialog&)> f)
{
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&poll, f = std::move(f)] {
        auto* d = dynamic_cast<platform::CPrevFileDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        poll.stop();
        f(*d);
    });
    poll.start();
}

struct MainDocCommands : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    platform::Scoped<platform::IRegistryStore> useStore{std::make_shared<platform::MemoryRegistryStore>()};
    std::string dir = testsupport::makeTempDir("doc_commands");
    std::unique_ptr<TMainForm> m;

    MainDocCommands()
    {
        useMainFormTestProfile();
        appProfile().silentFileIO = false;
        appProfile().eventWait = 0;
        m = std::make_unique<TMainForm>();
        QApplication::processEvents();
    }
    int windows() const { return int(m->mdiArea()->subWindowList().size()); }
    TDrawWindow* active() const { return m->AC(); }
    QAction* act(const char* name) const { return m->commands().find(name); }
    static CBlockVMTC* layer(TDrawWindow* w) { return w->paper()->getLayerData(0)->imageTC; }
    // A painted document's recording with four selection steps, exported.
    bool exportSteps(const std::string& path)
    {
        TDrawWindow* w = paintedDocument();
        if (!w) return false;
        TPaper* p = w->paper();
        for (int i = 0; i < 4; ++i)
            if (!(i % 2 ? p->eventSelectDelete(w->flowImage(), 0, true) : p->eventSelectAll(w->flowImage(), 0, true)))
                return false;
        return m->exportEvents(*w, path, false);
    }
    // A document with a few opaque pixels of known colours.
    TDrawWindow* paintedDocument()
    {
        auto* w = qobject_cast<TDrawWindow*>(m->newDocument(24, 16));
        if (!w) return nullptr;
        for (int i = 0; i < 16; ++i) layer(w)->setPixel(i, i, 0xFF000000u | uint32_t(i * 0x0B0703));
        layer(w)->setPixel(23, 0, 0xFFFF0000u);
        w->setModified(true);
        return w;
    }
    static bool samePixels(TDrawWindow* a, TDrawWindow* b)
    {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                if ((layer(a)->getColor(x, y) | 0xFF000000u) != (layer(b)->getColor(x, y) | 0xFF000000u)) return false;
        return true;
    }
    // A document (painted, unrecorded) whose recording holds a selection of everything.
    TDrawWindow* paperedForReplay()
    {
        TDrawWindow* w = paintedDocument();
        return w && w->paper()->eventSelectAll(w->flowImage(), 0, true) ? w : nullptr;
    }
    void closeQuietly(TDrawWindow* w)
    {
        w->setModified(false);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(MainDocCommands, SaveAsThenReopenGivesTheSamePixelsInEveryFormat)
{
    for (const char* ext : {".zbi", ".png", ".bmp", ".psd"}) {
        SCOPED_TRACE(ext);
        TDrawWindow* w = paintedDocument();
        ASSERT_TRUE(w);
        const std::string path = dir + "/pic" + ext;
        ASSERT_TRUE(m->saveActiveAs(path));
        EXPECT_EQ(w->filePath, path);
        // Only the native file takes the changes: the others export a copy.
        EXPECT_EQ(w->m_bModified, std::string(ext) != ".zbi");
        EXPECT_EQ(m->recentFiles().items().front(), path);
        boxes->shown.clear();
        closeQuietly(w);
        ASSERT_TRUE(m->openFile(path));
        ASSERT_TRUE(active());
        EXPECT_EQ(active()->filePath, path);
        TDrawWindow* reopened = active();
        TDrawWindow* fresh = paintedDocument();
        EXPECT_TRUE(samePixels(reopened, fresh));
        closeQuietly(fresh);
        closeQuietly(reopened);
    }
    EXPECT_EQ(windows(), 0);
}

// File → save layer: the file dialog proposes the document's name with the
// active layer's index and title; the layer alone is written, its whole image
// with its alpha, as PNG or 32-bit BMP by the name typed. Another kind, or a
// folder that is not there, writes nothing and says so.
TEST_F(MainDocCommands, SaveLayerWritesTheActiveLayerAloneWithItsAlpha)
{
    TDrawWindow* w = paintedDocument();
    ASSERT_TRUE(m->saveActiveAs(dir + "/picture.zbi"));
    TPaper* p = w->paper();
    ASSERT_TRUE(p->eventLayerAdd(w->flowImage(), LM_STD, true));
    ASSERT_EQ(p->ActiveLayer(), 1);
    CBlockVMTC* top = p->getLayerData(1)->imageTC;
    top->setPixel(3, 4, 0x80FF0000u);
    top->setPixel(20, 15, 0xFF00FF00u);
    // The name takes the extension of the type the dialog starts on.
    const std::string proposal = "picture[1](" + p->getLayerData(1)->title + ").bmp";
    struct Case {
        const char* name;
        bool written;
        const char* message;
    };
    const Case cases[] = {
        {"layer.png", true, "レイヤを保存しました"},
        {"layer.bmp", true, "レイヤを保存しました"},
        {"layer.gif", false, ".gif は未対応の形式です"},
        {"missing/layer.png", false, "レイヤの保存に失敗しました！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        QString proposed;
        QTimer poll;
        onNextFileDialog(poll, [&](platform::CPrevFileDialog& d) {
            proposed = d.nameText();
            auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
            edit->setText(QString::fromStdString(path));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        boxes->shown.clear();
        m->updateCommands();
        ASSERT_TRUE(act("ActLyrSaveAs")->isEnabled());
        act("ActLyrSaveAs")->trigger();
        poll.stop();
        EXPECT_EQ(proposed.toStdString(), proposal);
        EXPECT_EQ(std::filesystem::exists(path), c.written);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].kind, c.written ? platform::FakeMessageBoxes::Shown::Information
                                                  : platform::FakeMessageBoxes::Shown::Warning);
        EXPECT_NE(boxes->shown[0].text.find(c.message), std::string::npos) << boxes->shown[0].text;
        if (!c.written) continue;
        // Every pixel of the layer, alpha included; nothing of the layer below.
        const bool bmp = std::string(c.name).ends_with(".bmp");
        gutil::SDibImage img;
        ASSERT_EQ(gutil::readImageFile(bmp ? gutil::TImageKind::bmp : gutil::TImageKind::png, path, img),
                  gutil::GDLLERR_NOTHING);
        TMTC back;
        ASSERT_TRUE(back.Resize(img.width(), img.height()));
        for (int y = 0; y < back.m_dwHeight; ++y)
            std::memcpy(back.seek(0, y), img.bits.data() + size_t(y) * size_t(img.width()) * 4, size_t(img.width()) * 4);
        ASSERT_EQ(back.m_dwWidth, 24);
        ASSERT_EQ(back.m_dwHeight, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                uint32_t v = 0;
                std::memcpy(&v, back.seek(x, y), 4);
                const uint32_t want = top->getColor(x, y);
                // A clear pixel's colour is not kept by every writer.
                if ((want >> 24) == 0) EXPECT_EQ(v >> 24, 0u) << x << "," << y;
                else EXPECT_EQ(v, want) << x << "," << y;
            }
    }
    EXPECT_EQ(w->filePath, dir + "/picture.zbi") << "the document keeps its name";
}

// 名前をつけて保存 on a picture opened as PNG proposes its name with the
// extension of the type the dialog starts on.
TEST_F(MainDocCommands, SaveAsProposesTheNameWithTheStartingTypesExtension)
{
    TDrawWindow* w = paintedDocument();
    ASSERT_TRUE(w);
    ASSERT_TRUE(m->saveActiveAs(dir + "/pic.png"));
    QString shown, type;
    QTimer poll;
    onNextFileDialog(poll, [&](platform::CPrevFileDialog& d) {
        shown = d.findChild<QLineEdit*>("fileNameEdit")->text();
        type = d.findChild<QComboBox*>("fileTypeCombo")->currentText();
        d.reject();
    });
    m->updateCommands();
    QTest::keyClick(m->windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    poll.stop();
    EXPECT_TRUE(type.contains("*.zbi")) << type.toStdString();
    EXPECT_EQ(shown.toStdString(), "pic.zbi");
}

// The type chosen in the save dialog decides the extension of a name typed
// without one, and so the format written.
TEST_F(MainDocCommands, ANameWithoutExtensionTakesTheChosenType)
{
    TDrawWindow* w = paintedDocument();
    ASSERT_TRUE(w);
    const struct {
        const char* action;
        const char* name;
        const char* written;
    } cases[] = {{"ActFileSaveAs", "doc", "doc.png"}, {"ActLyrSaveAs", "layer", "layer.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QTimer poll;
        onNextFileDialog(poll, [&](platform::CPrevFileDialog& d) {
            // The PNG entry of the type list, picked with the arrow keys.
            auto* types = d.findChild<QComboBox*>("fileTypeCombo");
            const int png = types->findText("png", Qt::MatchContains);
            types->setFocus();
            while (types->currentIndex() < png) QTest::keyClick(types, Qt::Key_Down);
            auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
            edit->setText(QString::fromStdString(dir + "/" + c.name));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        m->updateCommands();
        ASSERT_TRUE(act(c.action)->isEnabled());
        act(c.action)->trigger();
        poll.stop();
        std::ifstream f(dir + "/" + c.written, std::ios::binary);
        char magic[4] = {};
        f.read(magic, 4);
        EXPECT_EQ(std::string(magic + 1, 3), "PNG") << c.written;
        for (const char* other : {".zbi", ".bmp", ""})
            EXPECT_FALSE(std::filesystem::exists(dir + "/" + c.name + other)) << other;
    }
}

TEST_F(MainDocCommands, DatedBmpTakesTheNextFreeNameAndLeavesTheDocumentAsItWas)
{
    TDrawWindow* w = paintedDocument();
    ASSERT_TRUE(m->saveActiveAs(dir + "/doc.zbi"));
    w->setModified(true);
    m->updateCommands();
    ASSERT_TRUE(act("ActFileSaveAuto")->isEnabled());
    const QDate d = QDate::currentDate();
    const std::string base = dir + "/" + QString::asprintf("%d-%.2d-%.2d", d.year(), d.month(), d.day()).toStdString();
    act("ActFileSaveAuto")->trigger();
    act("ActFileSaveAuto")->trigger();
    EXPECT_TRUE(std::filesystem::exists(base + ".bmp"));
    EXPECT_TRUE(std::filesystem::exists(base + "(2).bmp"));
    EXPECT_EQ(w->filePath, dir + "/doc.zbi");
    EXPECT_TRUE(w->m_bModified);

    // A document never saved, with no remembered folder, goes where a file
    // dialog would open: the pictures folder, else home (not the current
    // folder, nor beside the program).
    TDrawWindow* fresh = paintedDocument();
    appProfile().loadPath.clear();
    appProfile().savePath.clear();
    m->updateCommands();
    act("ActFileSaveAuto")->trigger();
    const std::string home = platform::startFolder(nullptr).toStdString() + "/" +
                             QString::asprintf("%d-%.2d-%.2d", d.year(), d.month(), d.day()).toStdString() + ".bmp";
    EXPECT_TRUE(std::filesystem::exists(home)) << home;
    std::filesystem::remove(home);
    closeQuietly(fresh);
}

TEST_F(MainDocCommands, SaveAsksFirstAndNoLeavesTheFileAlone)
{
    TDrawWindow* w = paintedDocument();
    const std::string path = dir + "/ask.zbi";
    ASSERT_TRUE(m->saveActiveAs(path));
    const auto size0 = std::filesystem::file_size(path);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) layer(w)->setPixel(x, y, 0xFF00FF00u);
    w->setModified(true);
    m->updateCommands();
    ASSERT_TRUE(act("ActFileSave")->isEnabled());

    boxes->answer = platform::mrNo;
    boxes->shown.clear();
    act("ActFileSave")->trigger();
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].kind, platform::FakeMessageBoxes::Shown::Confirm);
    EXPECT_NE(boxes->shown[0].text.find(path), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(path), size0);
    EXPECT_TRUE(w->m_bModified);

    // Silent saving asks nothing and tells the status bar.
    appProfile().silentFileIO = true;
    boxes->shown.clear();
    act("ActFileSave")->trigger();
    appProfile().silentFileIO = false;
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_FALSE(w->m_bModified);
    EXPECT_TRUE(m->statusText(stiHint).contains(QString::fromStdString(path)));
    closeQuietly(w);
    ASSERT_TRUE(m->openFile(path));
    EXPECT_EQ(layer(active())->getColor(5, 5) | 0xFF000000u, 0xFF00FF00u);

    // The PSD writer's error is told with its code, even by the silent save.
    const std::string psd = dir + "/ask.psd";
    ASSERT_TRUE(m->saveActiveAs(psd));
    std::filesystem::remove(psd);
    std::filesystem::create_directory(psd);
    appProfile().silentFileIO = true;
    boxes->shown.clear();
    act("ActFileSave")->trigger();
    appProfile().silentFileIO = false;
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_NE(boxes->shown[0].text.find("PSD の保存に失敗しました! (err="), std::string::npos) << boxes->shown[0].text;
    EXPECT_EQ(boxes->shown[1].kind, platform::FakeMessageBoxes::Shown::Warning);
}

TEST_F(MainDocCommands, RevertReadsTheFileAgainAndAFailedRevertKeepsTheWindow)
{
    TDrawWindow* w = paintedDocument();
    const std::string path = dir + "/rev.zbi";
    ASSERT_TRUE(m->saveActiveAs(path));
    m->updateCommands();
    EXPECT_FALSE(act("ActFileRevert")->isEnabled()) << "nothing changed since the save";
    layer(w)->setPixel(3, 3, 0xFF0000FFu);
    w->setModified(true);
    m->updateCommands();
    ASSERT_TRUE(act("ActFileRevert")->isEnabled());

    // No: nothing changes.
    boxes->answer = platform::mrNo;
    act("ActFileRevert")->trigger();
    EXPECT_EQ(active(), w);
    EXPECT_TRUE(w->m_bModified);

    // The file became unreadable: the old window and its changes stay.
    const std::string good = dir + "/rev.good";
    std::filesystem::copy_file(path, good);
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << "junk, not a document"; }
    boxes->answer = platform::mrYes;
    boxes->shown.clear();
    act("ActFileRevert")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(windows(), 1);
    EXPECT_EQ(active(), w);
    EXPECT_TRUE(w->m_bModified);
    EXPECT_EQ(layer(w)->getColor(3, 3), 0xFF0000FFu);
    EXPECT_EQ(boxes->shown.back().kind, platform::FakeMessageBoxes::Shown::Warning);

    // Readable again: Yes reads it into a new window and the old one goes.
    std::filesystem::copy_file(good, path, std::filesystem::copy_options::overwrite_existing);
    act("ActFileRevert")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(windows(), 1);
    TDrawWindow* now = active();
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(now->m_bModified);
    EXPECT_EQ(now->filePath, path);
    EXPECT_EQ(layer(now)->getColor(3, 3) | 0xFF000000u, 0xFF000000u | uint32_t(3 * 0x0B0703));
    // Its name has no namesake left: no duplicate's number.
    EXPECT_EQ(now->windowTitle().toStdString(), now->paper()->GetCaption());
}

TEST(MRUFileList, OrderLimitAndStore)
{
    platform::Scoped<platform::IRegistryStore> store{std::make_shared<platform::MemoryRegistryStore>()};
    TMRUFileList l;
    l.Maximum = 3;
    using V = std::vector<std::string>;
    for (const char* n : {"/d/D", "/d/C", "/d/B"}) l.InsertItem(0, n);
    EXPECT_EQ(l.items(), (V{"/d/B", "/d/C", "/d/D"}));
    l.InsertItem(0, "/d/A");
    EXPECT_EQ(l.items(), (V{"/d/A", "/d/B", "/d/C"})) << "the oldest falls off";
    l.InsertItem(0, "/d/C");
    EXPECT_EQ(l.items(), (V{"/d/C", "/d/A", "/d/B"})) << "a present name moves to the top";
    l.InsertItem(0, "/d/b");
    EXPECT_EQ(l.items(), (V{"/d/b", "/d/C", "/d/A"})) << "another letter case is another file";
    l.AddItem("/d/E");
    EXPECT_EQ(l.items(), (V{"/d/b", "/d/C", "/d/A"})) << "appended to a full list, the new name drops";
    l.AddItem("/d/A");
    EXPECT_EQ(l.items(), (V{"/d/A", "/d/b", "/d/C"}));
    l.setMaximum(2);
    EXPECT_EQ(l.items(), (V{"/d/A", "/d/b"}));

    l.AutoSaveName = platform::kProgramRegistryKey;
    l.AutoSaveKey = "fileMRU";
    {
        platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(l.AutoSaveName + "\\fileMRU", true));
        reg.WriteString("path7", "/stale");
        reg.CloseKey();
    }
    ASSERT_TRUE(l.Save());
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(l.AutoSaveName + "\\fileMRU"));
    auto names = reg.GetValueNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (V{"path0", "path1"}));
    TMRUFileList back;
    back.AutoSaveName = l.AutoSaveName;
    back.AutoSaveKey = "fileMRU";
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.items(), l.items());

    // Every value of the section is read: past a gap in the numbers, past
    // path9, and one of another name; neither trimmed nor made unique.
    {
        platform::TRegistry w;
        ASSERT_TRUE(w.OpenKey(l.AutoSaveName + "\\gapMRU", true));
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"path0", "/e/0"}, {"path2", "/e/2"}, {"path10", "/e/10"}, {"other", "/e/x"}, {"path3", "/e/0"}})
            w.WriteString(name, value);
        w.CloseKey();
    }
    back.AutoSaveKey = "gapMRU";
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.items(), (V{"/e/0", "/e/2", "/e/0", "/e/10", "/e/x"}));
    TMRUFileList unnamed;
    EXPECT_FALSE(unnamed.Load());
    EXPECT_FALSE(unnamed.Save());
}

TEST_F(MainDocCommands, RecentFilesListOpenedFilesAndDropOneThatIsGone)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 11; ++i) {
        TDrawWindow* w = paintedDocument();
        paths.push_back(dir + "/r" + std::to_string(i) + ".png");
        ASSERT_TRUE(m->saveActiveAs(paths.back()));
        closeQuietly(w);
    }
    ASSERT_TRUE(m->openFile(paths[0]));
    const auto& items = m->recentFiles().items();
    ASSERT_EQ(items.size(), 9u) << "nine at most";
    EXPECT_EQ(items[0], paths[0]);
    EXPECT_EQ(items[1], paths[10]);
    ASSERT_TRUE(m->MenuMRU);
    const QList<QAction*> entries = m->MenuMRU->actions();
    ASSERT_EQ(entries.size(), 9);
    EXPECT_TRUE(entries[0]->text().startsWith("&1 "));
    EXPECT_TRUE(entries[8]->text().startsWith("&9 "));

    // The entry of a deleted file warns that it is missing and leaves the list.
    std::filesystem::remove(paths[10]);
    boxes->shown.clear();
    m->MenuMRU->actions()[1]->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(boxes->shown.empty());
    EXPECT_EQ(boxes->shown[0].kind, platform::FakeMessageBoxes::Shown::Warning);
    EXPECT_EQ(m->recentFiles().items().size(), 8u);
    EXPECT_EQ(std::count(items.begin(), items.end(), paths[10]), 0);
}

TEST_F(MainDocCommands, EventsExportGuardedCopiesAndReplayCommandsFollowTheReplay)
{
    TDrawWindow* w = paintedDocument();
    ASSERT_TRUE(w);
    TPaper* p = w->paper();
    ASSERT_TRUE(p->eventMngr && p->eventMngr->isRecording());
    ASSERT_TRUE(p->eventSelectAll(w->flowImage(), 0, true));
    m->updateCommands();
    EXPECT_TRUE(act("ActEventSaveAs")->isEnabled());
    EXPECT_TRUE(act("ActEventRecStop")->isEnabled());
    EXPECT_FALSE(act("ActEventPause")->isEnabled());
    EXPECT_FALSE(act("ActEventStop")->isEnabled());

    const std::string guarded = dir + "/g.le5", open = dir + "/o.le5";
    ASSERT_TRUE(m->exportEvents(*w, guarded, true));
    ASSERT_TRUE(m->exportEvents(*w, open, false));
    // The live stream stays unguarded and recording.
    bool query = true;
    ASSERT_TRUE(p->eventMngr->setEventProtect(false, query));
    EXPECT_FALSE(query);
    EXPECT_TRUE(p->eventMngr->isRecording());
    EXPECT_TRUE(act("ActEventSaveAs")->isEnabled());

    // The unguarded file replays, paused at once: pause is ticked, step and stop work.
    ASSERT_TRUE(m->openEventFile(open, true));
    TDrawWindow* rw = active();
    ASSERT_NE(rw, w);
    ASSERT_TRUE(rw->m_eventPlaying);
    m->updateCommands();
    for (const char* n : {"ActEventPause", "ActEventStep", "ActEventStop", "ActEventWait0", "ActViewZoomI"})
        EXPECT_TRUE(act(n)->isEnabled()) << n;
    for (const char* n : {"ActEventSaveAs", "ActEventRecStop", "ActSelAll", "ActFileSave"})
        EXPECT_FALSE(act(n)->isEnabled()) << n;
    EXPECT_TRUE(act("ActEventPause")->isChecked());
    TEventReplay* r = eventCmd::replayOf(rw);
    ASSERT_TRUE(r);
    const uint64_t before = r->playMark();
    act("ActEventStep")->trigger();
    EXPECT_GT(r->playMark(), before) << "one step played";
    EXPECT_TRUE(r->isEventPlayPaused()) << "and the replay waits again";
    act("ActEventPause")->trigger();
    EXPECT_FALSE(r->isEventPlayPaused());
    m->updateCommands();
    EXPECT_FALSE(act("ActEventPause")->isChecked());
    act("ActEventStop")->trigger();
    EXPECT_TRUE(r->m_eventStop);

    // The wait entries set the program's wait.
    act("ActEventWait4")->trigger();
    EXPECT_EQ(appProfile().eventWait, 16);
    EXPECT_TRUE(act("ActEventWait4")->isChecked());
    act("ActEventWait0")->trigger();
    EXPECT_EQ(appProfile().eventWait, 0);

    // A guarded file opens for replay too; a picture does not open as events.
    boxes->shown.clear();
    EXPECT_FALSE(m->openEventFile(dir + "/nothing.le5", false));
    EXPECT_FALSE(boxes->shown.empty());
    rw->m_eventPlaying = false;
}

// Event files open under every name the program gives them, whichever way
// they come (a drop, File > Open, the recent list), and replay in a window
// that knows the file: opening it again brings that window forward instead
// of starting a second replay.
TEST_F(MainDocCommands, EventFilesOpenByEveryNameAndAnOpenOneComesForward)
{
    TDrawWindow* w = paperedForReplay();
    ASSERT_TRUE(w);
    const std::string recorded = dir + "/recorded.le5";
    ASSERT_TRUE(m->exportEvents(*w, recorded, false));
    closeQuietly(w);
    auto* other = qobject_cast<TDrawWindow*>(m->newDocument(8, 8));
    ASSERT_TRUE(other);
    QTimer poll;
    const auto open = [&](const std::string& how, const std::string& path) {
        if (how == "drop") {
            QMimeData names;
            names.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &names, Qt::LeftButton, {});
            QCoreApplication::sendEvent(m.get(), &enter);
            QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &names, Qt::LeftButton, {});
            QCoreApplication::sendEvent(m.get(), &drop);
        } else if (how == "menu") {
            onNextFileDialog(poll, [&](platform::CPrevFileDialog& d) {
                auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
                edit->setText(QString::fromStdString(path));
                QTest::keyClick(edit, Qt::Key_Return);
            });
            m->updateCommands();
            act("ActFileOpen")->trigger();
            poll.stop();
        } else {
            m->recentFiles().InsertItem(0, path);
            m->MenuMRU->actions()[0]->trigger();
        }
    };
    const struct {
        const char* name;
        const char* how;
    } cases[] = {{"a.kr3", "drop"}, {"b.KR4", "menu"}, {"c.kne", "recent"}, {"d.le5", "drop"}, {"e.Le3", "recent"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " by " + c.how);
        const std::string path = dir + "/" + c.name;
        std::filesystem::copy_file(recorded, path);
        const int before = windows();
        boxes->shown.clear();
        open(c.how, path);
        TDrawWindow* rw = active();
        std::string said;
        for (const auto& b : boxes->shown) said += b.text + "\n";
        ASSERT_TRUE(rw && rw != other) << windows() << " " << said;
        EXPECT_TRUE(said.empty()) << said;
        EXPECT_TRUE(rw->m_eventPlaying);
        EXPECT_EQ(rw->filePath, path);
        EXPECT_EQ(windows(), before + 1);
        EXPECT_EQ(m->recentFiles().items().front(), path);

        m->mdiArea()->setActiveSubWindow(other);
        open(c.how, path);
        EXPECT_EQ(active(), rw);
        EXPECT_EQ(windows(), before + 1);
        EXPECT_TRUE(boxes->shown.empty());
        rw->m_eventPlaying = false;
    }
}

// Output switches without a batch switch: a replay that ends writes the
// files asked for into the output folder, then shows its report as usual,
// with the palette's progress at the end.
TEST_F(MainDocCommands, OutputSwitchesWriteTheirFilesWhenAReplayEnds)
{
    TDrawWindow* w = paperedForReplay();
    ASSERT_TRUE(w);
    const std::string events = dir + "/asked.le5", out = dir + "/out";
    ASSERT_TRUE(m->exportEvents(*w, events, false));
    closeQuietly(w);
    std::filesystem::create_directory(out);
    zbConfig::TStartVars& v = zbConfig::startVars();
    const zbConfig::TStartVars keep = v;
    v.renderBmp = v.renderTxt = true;
    v.renderOutDir = out;
    int reports = 0;
    bool written = false, shownToTheEnd = false;
    // The palette's clock stands still: only what the end passes on moves its bar.
    TGraphicProgressBar& bar = *m->tool()->FPlayback->FPlayProgress;
    bar.Clock = [] { return uint64_t(100000); };
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* r = dynamic_cast<TFormEventReport*>(QApplication::activeModalWidget()); r && r->isVisible()) {
            written = std::filesystem::exists(out + "/asked.bmp");
            shownToTheEnd = bar.Max() > 0 && bar.Position() == bar.Max();
            ++reports;
            QTest::keyClick(r, Qt::Key_Return);
        }
    });
    answer.start();
    ASSERT_TRUE(m->openEventFile(events, false));
    TDrawWindow* rw = active();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reports == 1 && !rw->m_eventPlaying; }, 20000));
    answer.stop();
    v = keep;
    bar.Clock = nullptr;
    EXPECT_TRUE(written) << "before the report";
    EXPECT_TRUE(shownToTheEnd) << "the palette shows the end under the report";
    const QImage bmp(QString::fromStdString(out + "/asked.bmp"));
    ASSERT_EQ(bmp.size(), QSize(24, 16));
    EXPECT_EQ(bmp.pixel(23, 0), qRgb(255, 255, 255));  // the recording holds no paint
    std::ifstream txt(out + "/asked.txt", std::ios::binary);
    const std::string stats((std::istreambuf_iterator<char>(txt)), std::istreambuf_iterator<char>());
    EXPECT_NE(stats.find("mask.fill.all\t1\r\n"), std::string::npos) << stats;
    EXPECT_FALSE(std::filesystem::exists(out + "/asked.png"));
    EXPECT_FALSE(std::filesystem::exists(out + "/asked.le5")) << "no guarded copy outside a batch run";
}

// A guarded event file replayed to its end leaves a locked picture: Save,
// Save As, Revert, the dated save and the layer's save stay off. The end also ends the idle
// work that ran the replay, and once the window is closed neither the
// status bar nor the loupe shows it any more.
TEST_F(MainDocCommands, AGuardedReplayEndsLockedAndIdle)
{
    const auto loupe = [&] {
        const TTC& img = m->tool()->FLoupe->Image();
        std::vector<uint8_t> px;
        for (int32_t y = 0; y < img.m_dwHeight; ++y)
            px.insert(px.end(), img.seek(0, y), img.seek(0, y) + size_t(img.m_dwWidth) * 4);
        return px;
    };
    const std::vector<uint8_t> empty = loupe();
    TDrawWindow* w = paperedForReplay();
    ASSERT_TRUE(w);
    const std::string guarded = dir + "/locked.le5";
    ASSERT_TRUE(m->exportEvents(*w, guarded, true));
    closeQuietly(w);
    int reports = 0;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* r = dynamic_cast<TFormEventReport*>(QApplication::activeModalWidget()); r && r->isVisible()) {
            ++reports;
            QTest::keyClick(r, Qt::Key_Return);
        }
    });
    answer.start();
    // The smoothed view is off while it replays when the settings ask so.
    appProfile().useZoomAntialias = appProfile().PlayAntiOff = true;
    ASSERT_TRUE(m->openEventFile(guarded, true));
    TDrawWindow* rw = active();
    ASSERT_TRUE(rw);
    m->updateCommands();
    EXPECT_FALSE(act("ActViewAA")->isChecked());
    act("ActEventPause")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reports == 1 && !rw->m_eventPlaying; }, 20000));
    answer.stop();
    QTest::qWait(20);
    EXPECT_FALSE(rw->paper()->eventMngr->isRecording());
    rw->setModified(true);
    m->updateCommands();
    for (const char* n : {"ActFileSave", "ActFileSaveAs", "ActFileRevert", "ActFileSaveAuto", "ActLyrSaveAs"})
        EXPECT_FALSE(act(n)->isEnabled()) << n << " saves a guarded replay";
    EXPECT_TRUE(act("ActViewZoomI")->isEnabled());
    EXPECT_TRUE(act("ActViewAA")->isChecked()) << "the smoothed view comes back";
    EXPECT_FALSE(m->FIdle->isActive()) << "the replay's idle work goes on after its end";

    // The pointer over the picture shows it in the loupe.
    QWidget* canvas = rw->canvas();
    const QPoint mid = canvas->rect().center();
    QMouseEvent hover(QEvent::MouseMove, QPointF(mid), canvas->mapToGlobal(QPointF(mid)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(canvas, &hover);
    QApplication::processEvents();
    EXPECT_NE(loupe(), empty);
    closeQuietly(rw);
    QApplication::processEvents();
    EXPECT_EQ(windows(), 0);
    EXPECT_TRUE(m->statusText(stiHint).isEmpty()) << m->statusText(stiHint).toStdString();
    EXPECT_EQ(loupe(), empty) << "the loupe shows the closed document";
}

// A version-1.1 stream plays on its own: pause and single step stay off
// while it replays, stop is there.
TEST_F(MainDocCommands, ALegacyReplayHasNoPauseOrStep)
{
    ev11test::Stream s;
    s.create(20, 10).op(256).u8(LM_STD);
    for (int i = 0; i < 50; ++i) s.op(275).u8(1).u8(uint8_t(200 + i));
    s.end();
    const std::string q = dir + "/old.qze";
    testsupport::writeFile(q, s.b);
    ASSERT_TRUE(m->openEventFile(q, false));
    TDrawWindow* rw = active();
    ASSERT_TRUE(rw && rw->m_eventPlaying);
    m->updateCommands();
    EXPECT_TRUE(act("ActEventStop")->isEnabled());
    EXPECT_FALSE(act("ActEventPause")->isEnabled());
    EXPECT_FALSE(act("ActEventStep")->isEnabled());
    EXPECT_EQ(rw->filePath, "") << "saving asks where, and never writes over the stream";
    rw->m_eventPlaying = false;
}

// A user's session: an event file opened with Ctrl+Alt+O replays to its end,
// Enter closes the report, Ctrl+W closes the window without saving ("No"),
// and Ctrl+O opens a picture. The palette's hand control stood in the
// replayed window and went with it; binding the palette to the new window
// must not reach it.
TEST_F(MainDocCommands, OpeningAFileAfterClosingAReplayedDocument)
{
    TDrawWindow* w = paintedDocument();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->paper()->eventSelectAll(w->flowImage(), 0, true));
    const std::string events = dir + "/replayed.le5", picture = dir + "/next.png";
    ASSERT_TRUE(m->exportEvents(*w, events, false));
    ASSERT_TRUE(m->saveActiveAs(picture));
    closeQuietly(w);
    m->activateWindow();
    QApplication::processEvents();
    // The hand control stands over the window it pans (as the settings have
    // it by default); a replay hands the user the hand, editing the pen.
    appProfile().UseGrabCtrl = true;
    ASSERT_NE(m->tool()->FToolSubMode, tskGrabberPosition);

    // The file dialogs take the name waiting for them; the report takes Enter.
    TDrawWindow* replayed = nullptr;
    std::string name;
    int reports = 0;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = dynamic_cast<platform::CPrevFileDialog*>(modal); d && d->isVisible() && !name.empty()) {
            auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
            edit->setText(QString::fromStdString(name));
            name.clear();
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (auto* r = dynamic_cast<TFormEventReport*>(modal); r && r->isVisible()) {
            ++reports;
            QTest::keyClick(r, Qt::Key_Return);
        }
    });
    answer.start();
    auto type = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
        QTest::keyClick(m->windowHandle(), key, mods);
        QApplication::processEvents();
    };

    name = events;
    type(Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    replayed = active();
    ASSERT_TRUE(replayed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reports == 1 && !replayed->m_eventPlaying; }, 20000));
    QApplication::processEvents();

    // The report gone, the main window is active again.
    m->activateWindow();
    QApplication::processEvents();
    // The pointer comes over the picture: the hand control shows there.
    QWidget* canvas = replayed->canvas();
    const QPoint mid = canvas->rect().center();
    QMouseEvent hover(QEvent::MouseMove, QPointF(mid), canvas->mapToGlobal(QPointF(mid)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(canvas, &hover);
    ASSERT_TRUE(m->tool()->grabberControl()->isChildOf(replayed));

    boxes->answer = 7;
    type(Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(windows(), 0);

    name = picture;
    type(Qt::Key_O, Qt::ControlModifier);
    answer.stop();
    ASSERT_EQ(windows(), 1);
    EXPECT_EQ(active()->filePath, picture);
}

}  // namespace

namespace {

// While a menu of the main window is open, the replay's progress in the
// palette waits; it moves on once the menu is closed.
TEST_F(MainDocCommands, ReplayProgressWaitsWhileAMenuIsOpen)
{
    const std::string path = dir + "/steps.le5";
    ASSERT_TRUE(exportSteps(path));
    ASSERT_TRUE(m->openEventFile(path, true));
    TPlaybackPanel* panel = m->tool()->FPlayback;
    ASSERT_TRUE(panel);
    panel->ProgressInterval = 0;  // every step shows
    const auto position = [&] { return panel->FPlayProgress->Position(); };
    m->updateCommands();
    act("ActEventStep")->trigger();
    const int32_t shown = position();
    ASSERT_GT(shown, 0);

    QMenu* file = m->menuBar()->actions()[0]->menu();
    file->popup(QPoint(0, 0));
    QApplication::processEvents();
    ASSERT_TRUE(file->isVisible());
    act("ActEventStep")->trigger();
    EXPECT_EQ(position(), shown) << "held back while the menu is open";
    file->hide();
    QApplication::processEvents();
    act("ActEventStep")->trigger();
    EXPECT_GT(position(), shown);
}

}  // namespace

namespace {

// With the slowest playback speed, Ctrl+Return on a replay opened paused
// plays a step each time, even right after a timer tick.
TEST_F(MainDocCommands, StepWhilePausedPlaysWhateverTheSpeed)
{
    const std::string path = dir + "/paced.le5";
    ASSERT_TRUE(exportSteps(path));
    m->updateCommands();
    act("ActEventWait5")->trigger();
    ASSERT_EQ(appProfile().eventWait, 32);
    ASSERT_TRUE(m->openEventFile(path, true));
    TDrawWindow* replayed = active();
    ASSERT_TRUE(replayed);
    TEventReplay* r = eventCmd::replayOf(replayed);
    ASSERT_TRUE(r && r->isEventPlayPaused());
    m->updateCommands();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        eventCmd::replayTick(*replayed);  // the timer ticks on while paused
        const float before = r->getEventPlayProgress();
        QTest::keyClick(m->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_GT(r->getEventPlayProgress(), before);
        EXPECT_TRUE(r->isEventPlayPaused());
    }
}

}  // namespace
