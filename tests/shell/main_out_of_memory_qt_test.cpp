// Memory that runs out in the main window's commands: opening, pasting and
// filtering refuse cleanly. The document is not made, or stays as it was;
// one message says so once the work has unwound; the program goes on. The
// memory runs out through an allocation limit (tests/support/alloc_limit.h)
// or through block allocators that find none.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/layer_data.h"
#include "document/paper.h"
#include "platform/qt/qt_clipboard.h"
#include "raster/block_vmtc.h"
#include "recording/psd_exchange.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/main_commands.h"
#include "docwindow/doc_commands.h"
#include "shell/size_dialogs.h"
#include "shell/mru_list.h"
#include "tests/shell/main_form_fixture.h"
#include "tests/support/alloc_limit.h"
#include "tests/support/test_support.h"

namespace {

void* noBlock(size_t) { return nullptr; }

// Block allocators that find no memory while it lives.
struct NoBlocks {
    NoBlocks() : prev(blockImage::setBlockAllocProc(noBlock)) {}
    ~NoBlocks() { blockImage::setBlockAllocProc(prev); }
    blockImage::TBlockAllocProc prev;
};

struct OutOfMemory : shelltest::MainFormTest {
    std::string dir = testsupport::makeTempDir("out_of_memory");
    platform::Scoped<platform::IClipboard> useClipboard{std::make_shared<platform::QtClipboard>()};

    QAction* act(const char* name) const { return m->commands().find(name); }

    // A painted document of w x h with a square of pattern in its middle.
    TDrawWindow* paintedDocument(int w, int h)
    {
        auto* dw = qobject_cast<TDrawWindow*>(m->newDocument(w, h));
        if (!dw) return nullptr;
        CBlockVMTC* img = dw->paper()->getLayerData(0)->imageTC;
        for (int y = h / 3; y < 2 * h / 3; ++y)
            for (int x = w / 3; x < 2 * w / 3; ++x) img->setPixel(x, y, 0xFF000000u | uint32_t(x * 0x010307 + y * 0x0B0000));
        dw->paper()->UpdateVRAM(true, true);
        QApplication::processEvents();
        return dw;
    }
    // A painted 60 x 40 document with a second layer, added as an undoable event.
    TDrawWindow* paperedTwin()
    {
        TDrawWindow* dw = paintedDocument(60, 40);
        if (dw) dw->paper()->eventLayerAdd(dw->flowImage(), 1, 60, 40, LM_STD, 255, true, true);
        return dw;
    }
    void closeQuietly(TDrawWindow* w)
    {
        w->setModified(false);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::vector<uint32_t> pixels(TDrawWindow* w, int32_t layer)
    {
        const CBlockVMTC* img = w->paper()->getLayerData(layer)->imageTC;
        std::vector<uint32_t> v;
        for (int y = 0; y < img->imageSize.y; ++y)
            for (int x = 0; x < img->imageSize.x; ++x) v.push_back(img->getColor(x, y));
        return v;
    }
    // What the boxes said once the events that were queued have run.
    std::vector<std::string> said()
    {
        QApplication::processEvents();
        std::vector<std::string> t;
        for (const auto& s : boxes->shown) t.push_back(s.text);
        boxes->shown.clear();
        return t;
    }
};

// Opening a PSD from the recent-file list while memory runs out, wherever
// it runs out (in the reader, making the window, composing the view): no
// window is left behind, one message, and the same file opens again once
// there is memory. A limit that lets everything through opens it.
TEST_F(OutOfMemory, OpeningRefusesCleanlyWhereverMemoryRunsOut)
{
    TDrawWindow* src = paintedDocument(600, 400);
    ASSERT_TRUE(src);
    ASSERT_TRUE(src->paper()->eventLayerAdd(src->flowImage(), 1, 600, 400, LM_STD, 255, true, true));
    const std::string path = dir + "/three.psd";
    ASSERT_EQ(psdExchange::exportPSD(path, *src->paper(), 6, true), 0);
    closeQuietly(src);
    char failed[4096];
    std::snprintf(failed, sizeof failed, zbRes::loadStr(zbStr::S_OPEN_READ_FAILED), path.c_str(), 1);

    int refusals = 0;
    int64_t thrown = 0;
    bool openedOnce = false;
    for (const int64_t kb : {0, 8, 64, 256, 1024, 2048, 4096, 16384, 1 << 20}) {
        SCOPED_TRACE(kb);
        said();
        m->recentFiles().InsertItem(0, path);
        ASSERT_TRUE(m->MenuMRU && !m->MenuMRU->actions().isEmpty());
        bool opened = false;
        {
            allocLimit::SLimit limit(kb << 10, 4096);
            m->MenuMRU->actions()[0]->trigger();
            opened = windows() == 1;
            thrown += allocLimit::SLimit::thrown();
        }
        const std::vector<std::string> texts = said();
        if (opened) {
            EXPECT_TRUE(texts.empty());
            closeQuietly(active());
        } else {
            ++refusals;
            EXPECT_EQ(windows(), 0);
            EXPECT_EQ(texts, std::vector<std::string>{failed});
        }
        // More memory never refuses what less opened.
        EXPECT_TRUE(opened || !openedOnce);
        openedOnce = openedOnce || opened;
    }
    EXPECT_TRUE(openedOnce);
    EXPECT_GE(refusals, 5);
    EXPECT_GT(thrown, 0);  // some of it as std::bad_alloc
    // The program goes on: the file opens, whole.
    ASSERT_TRUE(m->openFile(path));
    EXPECT_EQ(active()->paper()->getLayerCount(), 2);
    EXPECT_TRUE(said().empty());
}

// A file that would hold more than its size allows, chosen in the open
// dialog: refused with a message of its own, before it holds much.
TEST_F(OutOfMemory, AFileThatWouldHoldTooMuchIsRefusedWithItsOwnMessage)
{
    const std::string path = testsupport::dataPath("bad/psd_10000_square_12_zip_columns.psd");
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        poll.stop();
        d->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(d)->accept();
    });
    poll.start();
    m->updateCommands();
    act("ActFileOpen")->trigger();
    char text[4096];
    std::snprintf(text, sizeof text, zbRes::loadStr(zbStr::S_PSD_COST_REFUSED), path.c_str(), psdFile::PSD_ERR_COST);
    EXPECT_EQ(said(), std::vector<std::string>{text});
    EXPECT_EQ(windows(), 0);
}

// Pasting a picture as a new layer with no block to put it in: no layer is
// added, nothing recorded, one message; with memory again it pastes.
TEST_F(OutOfMemory, PastingAddsNoLayerWhenItsBlocksCannotBeHad)
{
    TDrawWindow* w = paintedDocument(200, 150);
    ASSERT_TRUE(w);
    QImage pic(120, 90, QImage::Format_ARGB32);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) pic.setPixel(x, y, qRgba(x * 2, y * 2, 90, 255));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    pic.save(&buf, "PNG");
    auto* md = new QMimeData;
    md->setData("image/png", png);
    QGuiApplication::clipboard()->setMimeData(md);
    m->updateCommands();
    ASSERT_TRUE(act("ActEditPasteNew")->isEnabled());
    said();
    {
        NoBlocks none;
        act("ActEditPasteNew")->trigger();
    }
    EXPECT_EQ(said(), std::vector<std::string>{zbRes::loadString(zbStr::S_DW_OUT_OF_MEMORY)});
    EXPECT_EQ(w->paper()->getLayerCount(), 1);
    EXPECT_FALSE(w->canUndo());

    act("ActEditPasteNew")->trigger();
    EXPECT_TRUE(said().empty());
    ASSERT_EQ(w->paper()->getLayerCount(), 2);
}

// A filter whose blocks cannot be had leaves the layer as it was and says
// so once, after it.
TEST_F(OutOfMemory, FilteringLeavesTheLayerAsItWasWhenItsBlocksCannotBeHad)
{
    TDrawWindow* w = paintedDocument(200, 150);
    ASSERT_TRUE(w);
    const std::vector<uint32_t> before = pixels(w, 0);
    said();
    m->updateCommands();
    ASSERT_TRUE(act("actFilterBlur")->isEnabled());
    {
        NoBlocks none;
        act("actFilterBlur")->trigger();
    }
    EXPECT_TRUE(pixels(w, 0) == before);
    EXPECT_EQ(said(), std::vector<std::string>{zbRes::loadString(zbStr::S_BLOCK_OUT_OF_MEMORY)});
    EXPECT_FALSE(w->canUndo());

    act("actFilterBlur")->trigger();
    EXPECT_TRUE(said().empty());
    EXPECT_FALSE(pixels(w, 0) == before);
}

}  // namespace

namespace {

// Message boxes whose confirmation runs a step first (memory coming back
// while the user reads the question).
struct BoxesWithStep : platform::FakeMessageBoxes {
    std::function<void()> onConfirm;
    int confirm(const std::string& text, const std::string& caption, platform::TMsgDlgButtons buttons) override
    {
        if (onConfirm) onConfirm();
        return FakeMessageBoxes::confirm(text, caption, buttons);
    }
};

// No second layer stack fits for a canvas size or a resolution change: the
// user is asked whether to go on without undo. Cancel changes and records
// nothing; OK changes the document in place, records the event and leaves
// nothing to undo; the picture is the one the stack would have given.
TEST_F(OutOfMemory, CanvasSizeAndResolutionGoOnInPlaceWhenTheUserAgrees)
{
    auto mine = std::make_shared<BoxesWithStep>();
    platform::Scoped<platform::IMessageBoxes> useMine{mine};
    struct Case {
        const char* name;
        std::function<bool(TDrawWindow&)> run;
        sSize size;
    };
    const Case cases[] = {
        {"canvas size",
         [](TDrawWindow& w) {
             return drawCmds::resizePaper(w, [](SImageSizeValue& v) {
                 v.width = 80, v.height = 50, v.anchor = 4;
                 return true;
             });
         },
         {80, 50}},
        {"resolution",
         [](TDrawWindow& w) {
             return drawCmds::changeReso(w, [](SResolutionValue& v) {
                 v.width = 30, v.height = 20, v.quality = 1;
                 return true;
             });
         },
         {30, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same document changed with memory to spare: the picture to match.
        TDrawWindow* ref = paperedTwin();
        ASSERT_TRUE(c.run(*ref));
        const std::vector<uint32_t> expected = pixels(ref, 0);
        closeQuietly(ref);

        TDrawWindow* dw = paperedTwin();
        TPaper* p = dw->paper();
        dw->setModified(true);
        const std::vector<uint32_t> before = pixels(dw, 0);
        const uint32_t events = p->eventMngr->eventCnt;
        said();
        {
            NoBlocks none;
            mine->answer = platform::mrCancel;
            EXPECT_FALSE(c.run(*dw));
        }
        ASSERT_EQ(mine->shown.size(), 1u);
        EXPECT_EQ(mine->shown[0].kind, platform::FakeMessageBoxes::Shown::Confirm);
        EXPECT_EQ(mine->shown[0].text, "メモリ不足のためアンドゥは実行できませんがよろしいですか?\r"
                                       "* 実行前にファイルを保存しておくことをおすすめします *");
        EXPECT_EQ(p->m_paperSize.x, 60);
        EXPECT_EQ(pixels(dw, 0), before);
        EXPECT_EQ(p->eventMngr->eventCnt, events) << "Cancel records nothing";
        EXPECT_TRUE(dw->canUndo());
        mine->shown.clear();

        {
            auto none = std::make_unique<NoBlocks>();
            mine->answer = platform::mrOk;
            mine->onConfirm = [&] { none.reset(); };
            EXPECT_TRUE(c.run(*dw));
            mine->onConfirm = nullptr;
        }
        EXPECT_EQ(mine->shown.size(), 1u);
        EXPECT_EQ(p->m_paperSize.x, c.size.x);
        EXPECT_EQ(p->m_paperSize.y, c.size.y);
        EXPECT_EQ(pixels(dw, 0), expected);
        EXPECT_EQ(p->eventMngr->eventCnt, events + 1);
        EXPECT_FALSE(dw->canUndo()) << "in place leaves no undo";
        mine->shown.clear();
        closeQuietly(dw);
    }
}

}  // namespace
