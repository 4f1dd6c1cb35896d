// Closing a modified document, and quitting with modified documents, as a
// user does it through File → Close and File → Exit: Yes saves through the
// save dialog (the window stays when that is cancelled), No discards, Cancel
// keeps everything; with and without a file name.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "docwindow/draw_window.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/registry_store.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "shell/app_profile.h"
#include "shell/main_commands.h"
#include "shell/main_form.h"
#include "tests/shell/main_form_test_profile.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct MainClose : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    platform::Scoped<platform::IRegistryStore> useStore{std::make_shared<platform::MemoryRegistryStore>()};
    std::string dir = testsupport::makeTempDir("main_close");
    std::unique_ptr<TMainForm> m;

    MainClose()
    {
        useMainFormTestProfile();
        CAppProfile& p = appProfile();
        p.silentFileIO = true;
        p.FileIODir = 0;
        p.loadPath = dir;
        m = std::make_unique<TMainForm>();
        m->show();
        QApplication::processEvents();
    }
    ~MainClose() override { fs::remove_all(dir); }
    int windows() const { return int(m->mdiArea()->subWindowList().size()); }
    QAction* act(const char* name) const { return m->commands().find(name); }
    int questions() const
    {
        int n = 0;
        for (const auto& s : boxes->shown) n += s.kind == platform::FakeMessageBoxes::Shown::Confirm;
        return n;
    }
    // A modified document; with a name, it was saved as dir/name first.
    TDrawWindow* modifiedDocument(const std::string& name)
    {
        auto* w = qobject_cast<TDrawWindow*>(m->newDocument(24, 16));
        if (!w) return nullptr;
        QApplication::processEvents();
        if (!name.empty()) {
            if (!m->saveActiveAs(dir + "/" + name)) return nullptr;
            fs::remove(dir + "/" + name);  // so that only the close can bring it back
        }
        w->paper()->getLayerData(0)->imageTC->setPixel(3, 4, 0xFF102030u);
        w->setModified(true);
        return w;
    }
    // Runs the action; each save dialog that shows is answered with name
    // (empty: Cancel; "=": the proposed name, an untitled one as PNG).
    // Answers the last proposal, or "(none)" when no dialog showed.
    std::string runAnsweringSave(const char* action, const std::string& name)
    {
        std::string proposed = "(none)";
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = dynamic_cast<platform::CPrevFileDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || d->property("answered").toBool()) return;
            d->setProperty("answered", true);
            proposed = d->nameText().toStdString();
            auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
            if (name.empty()) {
                QTest::keyClick(d, Qt::Key_Escape);
                return;
            }
            if (name != "=") edit->setText(QString::fromStdString(dir + "/" + name));
            else if (proposed.find('.') == std::string::npos) edit->setText(QString::fromStdString(proposed + ".png"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        poll.start();
        m->updateCommands();
        EXPECT_TRUE(act(action)->isEnabled()) << action;
        act(action)->trigger();
        poll.stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return proposed;
    }
};

TEST_F(MainClose, ClosingAModifiedDocumentFollowsTheAnswer)
{
    struct Case {
        const char* title;
        const char* fileName;  // "" for a document never saved
        int answer;
        const char* dialogAnswer;  // the save dialog's answer ("" Cancel, "=" the proposal)
        const char* proposal;      // what the save dialog proposed ("(none)": no dialog)
        bool closed;
        const char* written;  // the file the close wrote, "" none
    };
    const Case cases[] = {
        {"Yes, unnamed", "", platform::mrYes, "first.png", "(none)", true, "first.png"},
        {"Yes, named", "named.zbi", platform::mrYes, "=", "named.zbi", true, "named.zbi"},
        {"Yes, dialog cancelled", "kept.zbi", platform::mrYes, "", "kept.zbi", false, ""},
        {"No", "", platform::mrNo, "", "(none)", true, ""},
        {"No, named", "gone.zbi", platform::mrNo, "", "(none)", true, ""},
        {"Cancel", "stays.zbi", platform::mrCancel, "", "(none)", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TDrawWindow* w = modifiedDocument(c.fileName);
        ASSERT_TRUE(w);
        boxes->shown.clear();
        boxes->answer = c.answer;
        const std::string proposed = runAnsweringSave("ActFileClose", c.dialogAnswer);
        EXPECT_EQ(questions(), 1);
        // The unnamed document's proposal is its untitled caption.
        if (std::string(c.fileName).empty() && c.answer == platform::mrYes) {
            EXPECT_NE(proposed, "(none)");
        } else {
            EXPECT_EQ(proposed, c.proposal);
        }
        EXPECT_EQ(windows(), c.closed ? 0 : 1);
        if (*c.written) {
            EXPECT_TRUE(fs::exists(dir + "/" + c.written));
        } else if (*c.fileName) {
            EXPECT_FALSE(fs::exists(dir + "/" + c.fileName)) << "nothing was saved";
        }
        if (!c.closed) {
            EXPECT_TRUE(w->m_bModified);
            w->setModified(false);
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ASSERT_EQ(windows(), 0);
    }
}

// Exit asks each modified document in turn; the first Cancel (or a save
// that did not happen) keeps the program and the rest of the documents.
TEST_F(MainClose, ExitAsksEachDocumentAndStopsAtTheFirstRefusal)
{
    struct Case {
        const char* title;
        int answer;
        const char* dialogAnswer;
        int questions;
        bool quits;
        int savedFiles;
    };
    const Case cases[] = {
        {"Cancel", platform::mrCancel, "", 1, false, 0},
        {"Yes, dialog cancelled", platform::mrYes, "", 1, false, 0},
        {"No", platform::mrNo, "", 2, true, 0},
        {"Yes", platform::mrYes, "=", 2, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        m.reset();  // each case quits a program of its own
        m = std::make_unique<TMainForm>();
        m->show();
        QApplication::processEvents();
        ASSERT_TRUE(modifiedDocument("a.zbi"));
        ASSERT_TRUE(modifiedDocument(""));
        boxes->shown.clear();
        boxes->answer = c.answer;
        runAnsweringSave("ActFileExit", c.dialogAnswer);
        EXPECT_EQ(questions(), c.questions);
        EXPECT_EQ(m->isVisible(), !c.quits);
        EXPECT_EQ(windows(), c.quits ? 0 : 2);
        int saved = 0;
        for (const auto& e : fs::directory_iterator(dir)) saved += e.is_regular_file();
        EXPECT_EQ(saved, c.savedFiles);
        for (QMdiSubWindow* s : m->mdiArea()->subWindowList()) {
            qobject_cast<TDrawWindow*>(s)->setModified(false);
            s->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    }
}

}  // namespace
