// Opening documents in the main window: the native file and pictures become
// windows holding their pixels; a file that cannot be read says so and leaves
// no window behind.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "docwindow/draw_window.h"
#include "document/layer_data.h"
#include "document/layer_mode.h"
#include "document/mask_data.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "raster/ttc.h"
#include "recording/psd_exchange.h"
#include "recording/zbi_file.h"
#include "shell/app_profile.h"
#include "shell/main_commands.h"
#include "shell/main_form.h"
#include "shell/main_form_docs.h"
#include "tests/shell/main_form_fixture.h"
#include "tests/support/test_support.h"
#include "recording/clipboard_exchange.h"
#include "tests/docwindow/replay_check.h"
#include "toolpalette/tool_form.h"

namespace {

struct MainOpenFile : shelltest::MainFormTest {
    std::string dir = testsupport::makeTempDir("open");

    static uint32_t pixel(TDrawWindow* w, int x, int y) { return w->paper()->getLayerData(0)->imageTC->getColor(x, y); }
    // Runs a command whose file dialog is answered with path.
    void runWithFile(const char* command, const std::string& path)
    {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = d ? d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name || !d->isVisible()) return;
            poll.stop();
            name->setText(QString::fromStdString(path));
            QTest::keyClick(name, Qt::Key_Return);
        });
        poll.start();
        m->updateCommands();
        m->commands().find(command)->trigger();
        poll.stop();
    }
};

TEST_F(MainOpenFile, NativeFileOpensWithItsPixelsAndEachSpellingIsItsOwnDocument)
{
    auto* src = qobject_cast<TDrawWindow*>(m->newDocument(40, 30));
    ASSERT_TRUE(src);
    CBlockVMTC* img = src->paper()->getLayerData(0)->imageTC;
    for (int i = 0; i < 30; ++i) img->setPixel(i, i, 0xFF000000u | uint32_t(i * 0x030507));
    img->setPixel(39, 0, 0xFF102030);
    const std::string path = dir + "/Doc.zbi";
    ASSERT_TRUE(zbiFile::saveZBI(path, *src->paper(), zbiFile::kSecLayers | zbiFile::kSecMasks | zbiFile::kSecEvents));
    std::filesystem::copy_file(path, dir + "/doc.zbi");

    ASSERT_TRUE(mainDocs::openFile(*m, path));
    TDrawWindow* got = active();
    ASSERT_TRUE(got && got != src);
    EXPECT_EQ(got->filePath, path);
    ASSERT_EQ(got->paper()->getPaperSize().x, 40);
    ASSERT_EQ(got->paper()->getPaperSize().y, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(pixel(got, x, y), img->getColor(x, y)) << x << "," << y;
    EXPECT_TRUE(boxes->shown.empty());

    // The same path again only brings its window forward; another spelling
    // (letter case) is another file.
    m->mdiArea()->setActiveSubWindow(src);
    ASSERT_TRUE(mainDocs::openFile(*m, path));
    EXPECT_EQ(active(), got);
    EXPECT_EQ(windows(), 2);
    ASSERT_TRUE(mainDocs::openFile(*m, dir + "/doc.zbi"));
    EXPECT_NE(active(), got);
    EXPECT_EQ(windows(), 3);
    // A second name of the same file (a link) is the same document: dropped
    // on the window, it brings that document forward.
    std::filesystem::create_symlink(path, dir + "/link.zbi");
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir + "/link.zbi"))});
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, {});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QCoreApplication::sendEvent(m.get(), &drop);
    EXPECT_EQ(active(), got);
    EXPECT_EQ(windows(), 3);
    EXPECT_TRUE(m->grab().save(QCoreApplication::applicationDirPath() + "/shell_open_native.png"));
}

TEST_F(MainOpenFile, PicturesOpenByTheirSignature)
{
    QImage q(5, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) q.setPixel(x, y, qRgb(x * 50, y * 60, 200));
    // A PNG named as a JPEG still opens with the PNG reader.
    for (const char* name : {"/pic.png", "/png_inside.jpg"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + name;
        ASSERT_TRUE(q.save(QString::fromStdString(path), "PNG"));
        ASSERT_TRUE(mainDocs::openFile(*m, path));
        TDrawWindow* w = active();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->filePath, path);
        ASSERT_EQ(w->paper()->getPaperSize().x, 5);
        ASSERT_EQ(w->paper()->getPaperSize().y, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel(w, x, y), uint32_t(q.pixel(x, y))) << x << "," << y;
    }
    EXPECT_TRUE(boxes->shown.empty());
}

// A picture opened as the command line opens it lands right of the palette,
// as File > New places a window, also when the room there is narrower than
// the picture (the main window not yet at its full size at the first
// start): the window is narrowed, not moved under the palette.
TEST_F(MainOpenFile, APictureLandsRightOfThePalette)
{
    m->show();
    QCoreApplication::processEvents();
    const int palette = m->tool()->frameGeometry().width();
    ASSERT_GT(palette, 0);
    const QSize room = m->mdiArea()->viewport()->size();
    QImage q(room.width() - palette / 2, 40, QImage::Format_ARGB32);
    q.fill(qRgb(200, 40, 40));
    const std::string path = dir + "/wide.png";
    ASSERT_TRUE(q.save(QString::fromStdString(path), "PNG"));
    ASSERT_TRUE(m->openFile(path));
    TDrawWindow* w = active();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->x(), palette);
    EXPECT_LE(w->geometry().right(), room.width() - 1);
    EXPECT_TRUE(m->grab().save(QCoreApplication::applicationDirPath() + "/shell_open_beside_palette.png"));
}

// The hourglass shows while a chosen file opens, also while its opener
// speaks, and is gone when the open ends.
TEST_F(MainOpenFile, TheHourglassShowsWhileAFileOpens)
{
    struct CursorBoxes : platform::FakeMessageBoxes {
        void warning(const std::string& text, platform::TWindowHandle parent, const std::string& caption) override
        {
            const QCursor* c = QApplication::overrideCursor();
            waiting = c && c->shape() == Qt::WaitCursor;
            FakeMessageBoxes::warning(text, parent, caption);
        }
        bool waiting = false;
    };
    auto seen = std::make_shared<CursorBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{seen};
    const std::string path = dir + "/notes.txt";
    std::ofstream(path) << "hello";
    runWithFile("ActFileOpen", path);
    ASSERT_EQ(seen->shown.size(), 1u);
    EXPECT_TRUE(seen->waiting);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainOpenFile, PsdOpensLayerByLayer)
{
    auto* src = qobject_cast<TDrawWindow*>(m->newDocument(12, 8));
    ASSERT_TRUE(src);
    TPaper& p = *src->paper();
    ASSERT_TRUE(p.eventLayerAdd(src->flowImage(), 1, 12, 8, LM_SCR, 200, false, false));
    ASSERT_TRUE(p.eventLayerAdd(src->flowImage(), 2, 12, 8, LM_STD, 255, false, false));
    const char* titles[] = {"下", "中", "上"};
    for (int32_t i = 0; i < 3; ++i) {
        CLayerData* ld = p.getLayerData(i);
        ld->title = titles[i];
        for (int x = 0; x < 12; ++x) ld->imageTC->setPixel(x, i + 2, 0xFF000000u | uint32_t(x * 0x0A0B0C + i));
    }
    const std::string path = dir + "/layers.psd";
    ASSERT_EQ(psdExchange::exportPSD(path, p, 6, true), 0);

    ASSERT_TRUE(mainDocs::openFile(*m, path));
    TDrawWindow* got = active();
    ASSERT_TRUE(got && got != src);
    EXPECT_EQ(got->filePath, path);
    ASSERT_EQ(got->paper()->getLayerCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const CLayerData* a = p.getLayerData(i);
        const CLayerData* b = got->paper()->getLayerData(i);
        EXPECT_EQ(b->title, titles[i]);
        EXPECT_EQ(b->mode, a->mode);
        EXPECT_EQ(b->trans, a->trans);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) ASSERT_EQ(b->imageTC->getColor(x, y), a->imageTC->getColor(x, y)) << i;
    }
    EXPECT_TRUE(boxes->shown.empty());
}

// A version-1.1 image opens from File > Open with its layers as the file
// holds them; its events cannot be continued, which is said once, and no
// file name is kept (saving asks for one).
TEST_F(MainOpenFile, VersionOneImageOpensFromTheOpenDialog)
{
    runWithFile("ActFileOpen", testsupport::dataPath("fuzz/qzb_file/ok_two_layers_and_events.qzb"));

    TDrawWindow* w = active();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->filePath.empty());
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_NE(boxes->shown[0].text.find("イベントに追記することは出来ません"), std::string::npos) << boxes->shown[0].text;
    TPaper& p = *w->paper();
    ASSERT_EQ(p.getPaperSize().x, 4);
    ASSERT_EQ(p.getPaperSize().y, 3);
    ASSERT_EQ(p.getLayerCount(), 2);
    EXPECT_EQ(p.ActiveLayer(), 1);
    // The file's rows run bottom first: 6 pixels of one colour, 4 literal, 2 of another.
    std::vector<uint32_t> px;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) px.push_back(p.getLayerData(0)->imageTC->getColor(x, y) & 0xFFFFFFu);
    EXPECT_TRUE(testsupport::gridsEqual({0x070809u, 0x0A0B0Cu, 0x090909u, 0x090909u,  //
                                         0x0A141Eu, 0x0A141Eu, 0x010203u, 0x040506u,  //
                                         0x0A141Eu, 0x0A141Eu, 0x0A141Eu, 0x0A141Eu},
                                        px, 4));
    EXPECT_EQ(p.getLayerData(1)->imageTC->getColor(3, 2), 0xFFFFFFFFu);
    // Version 1.1 knew no transparency: the picture shows the lower layer
    // (under a white multiply layer), not the canvas.
    p.UpdateVRAM(false, true);
    std::vector<uint32_t> shown;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* s = p.m_vram->seek(x, y);
            shown.push_back(uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0]);
        }
    EXPECT_TRUE(testsupport::gridsEqual(px, shown, 4));
    // Its events are dropped, so nothing is recorded either: a stream of
    // this document would replay to a blank canvas.
    EXPECT_FALSE(p.eventMngr->isRecording());
    m->updateCommands();
    EXPECT_FALSE(m->commands().find("ActEventSaveAs")->isEnabled());
    EXPECT_TRUE(m->grab().save(QCoreApplication::applicationDirPath() + "/shell_open_qzb.png"));
}

// An opened picture and a picture pasted as a new document are part of the
// recording: the document's events replay them with what was drawn after.
// Pasted as a new document, a copied layer brings its attributes, and a
// copied selection makes the canvas its box, the layer placed as it lay.
TEST_F(MainOpenFile, OpenedAndPastedPicturesAreRecordedWithTheCopiedLayer)
{
    QImage q(6, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) q.setPixel(x, y, qRgb(x * 40, y * 50, 90));
    const std::string path = dir + "/rec.png";
    ASSERT_TRUE(q.save(QString::fromStdString(path), "PNG"));
    runWithFile("ActFileOpen", path);
    TDrawWindow* src = active();
    ASSERT_TRUE(src);
    TPaper& p = *src->paper();
    EXPECT_EQ(pixel(src, 5, 4), uint32_t(q.pixel(5, 4)));
    ASSERT_TRUE(p.EventLayerTrans(0, 0xC0, true));
    ASSERT_TRUE(p.EventLayerMode(0, LM_MUL, true));
    dwtest::expectReplays(src);

    // The layer copied under a 4 x 3 selection at (2, 1), its corners taken in.
    p.getLayerData(0)->title = "copied";
    ASSERT_TRUE(p.eventSelectRect(src->flowImage(), 0, sFPos{2, 1}, sFPos{5, 3}, matNew, true));
    m->updateCommands();
    m->commands().find("ActEditCopyLayer")->trigger();
    m->commands().find("ActFileNewFromCB")->trigger();
    TDrawWindow* pasted = active();
    ASSERT_TRUE(pasted && pasted != src);
    TPaper& n = *pasted->paper();
    EXPECT_EQ(n.getPaperSize().x, 4);
    EXPECT_EQ(n.getPaperSize().y, 3);
    const CLayerData& nl = *n.getLayerData(0);
    EXPECT_EQ(nl.title, "copied");
    EXPECT_EQ(int(nl.mode), int(LM_MUL));
    EXPECT_EQ(int(nl.trans), 0xC0);
    EXPECT_EQ(nl.viewPos.x, 2);
    EXPECT_EQ(nl.viewPos.y, 1);
    // The layer keeps the whole picture, the canvas showing the selected part.
    EXPECT_EQ(nl.imageTC->getColor(2, 1) & 0xFFFFFFu, uint32_t(q.pixel(2, 1)) & 0xFFFFFFu);
    dwtest::expectReplays(pasted);

    // Attributes naming a canvas larger than the picture are not taken.
    ASSERT_TRUE(zbClip::clearClipBox(platform::TWindowHandle(src->window())));
    CLayerData& sl = *p.getLayerData(0);
    const sSize keep = sl.viewSize;
    sl.viewSize = sSize{60, 50};
    ASSERT_TRUE(zbClip::copyLayerAttr(platform::TWindowHandle(src->window()), sl));
    sl.viewSize = keep;
    m->commands().find("ActFileNewFromCB")->trigger();
    ASSERT_TRUE(active() && active() != pasted);
    EXPECT_EQ(active()->paper()->getPaperSize().x, 6);
    EXPECT_EQ(active()->paper()->getPaperSize().y, 5);
    EXPECT_EQ(active()->paper()->getLayerData(0)->title, "レイヤ1");
}

// A larger picture opens whole though it is pasted band by band, and its
// recorded copy is kept packed (a grainy gradient, as a photograph is),
// still replaying to the same document.
TEST_F(MainOpenFile, ALargerPictureOpensWholeAndItsRecordedCopyIsPacked)
{
    constexpr int w = 300, h = 700;
    QImage q(w, h, QImage::Format_RGB32);
    uint32_t v = 5;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            v = v * 1103515245u + 12345u;
            const int n = int(v >> 30);
            q.setPixel(x, y, qRgb((x + n) % 256, (y / 3 + n) % 256, (x + y + n) % 256));
        }
    const std::string path = dir + "/grainy.png";
    ASSERT_TRUE(q.save(QString::fromStdString(path), "PNG"));
    runWithFile("ActFileOpen", path);
    TDrawWindow* win = active();
    ASSERT_TRUE(win);
    for (const auto& [x, y] : {std::pair{0, 0}, {299, 255}, {17, 256}, {299, 699}})
        EXPECT_EQ(pixel(win, x, y) & 0xFFFFFFu, uint32_t(q.pixel(x, y)) & 0xFFFFFFu) << x << "," << y;
    const CEventMngr& em = *win->paper()->eventMngr;
    int packed = 0;
    uint64_t held = 0;
    for (int i = 0; i < em.Count(); ++i) {
        packed += em.Items(i)->isPacked();
        held += em.Items(i)->heldBytes();
    }
    EXPECT_GE(packed, 10);  // of the picture's 13 segments
    EXPECT_LT(held, uint64_t(w) * h * 4 * 2 / 3);
    dwtest::expectReplays(win);
}

// A picture wider than 10000 pixels opens cut to its first 10000 columns,
// and its stream replays the cut picture.
TEST_F(MainOpenFile, APictureWiderThanTenThousandIsCut)
{
    QImage q(10006, 3, QImage::Format_RGB32);
    q.fill(qRgb(255, 255, 255));
    q.setPixel(9999, 1, qRgb(200, 0, 0));
    q.setPixel(10000, 1, qRgb(0, 0, 200));
    const std::string path = dir + "/wide.png";
    ASSERT_TRUE(q.save(QString::fromStdString(path), "PNG"));
    runWithFile("ActFileOpen", path);
    TDrawWindow* w = active();
    ASSERT_TRUE(w);
    const TPaper& p = *w->paper();
    EXPECT_EQ(p.getPaperSize().x, 10000);
    EXPECT_EQ(p.getPaperSize().y, 3);
    EXPECT_EQ(p.getLayerData(0)->imageTC->imageSize.x, 10000);
    EXPECT_EQ(pixel(w, 9999, 1) & 0xFFFFFFu, 0xC80000u);
    dwtest::expectReplays(w);
}

// With the automatic fit on, a picture opened among maximised windows is
// fitted to its window.
TEST_F(MainOpenFile, APictureOpenedAmongMaximisedWindowsIsFitted)
{
    const uint32_t keep = appProfile().EnbAutoSize;
    appProfile().EnbAutoSize = 1;
    m->show();
    QMdiSubWindow* first = mainDocs::newDocument(*m, 40, 30);
    ASSERT_TRUE(first);
    first->showMaximized();
    QCoreApplication::processEvents();
    QImage q(3000, 2000, QImage::Format_RGB32);
    q.fill(qRgb(30, 120, 200));
    const std::string path = dir + "/big.png";
    ASSERT_TRUE(q.save(QString::fromStdString(path), "PNG"));
    runWithFile("ActFileOpen", path);
    QCoreApplication::processEvents();
    TDrawWindow* w = active();
    ASSERT_TRUE(w && w != first);
    EXPECT_TRUE(w->isMaximized());
    EXPECT_LT(w->zoom(), 0.5f);
    appProfile().EnbAutoSize = keep;
}

// Damage after the header opens what could be read, told in one box. The
// document has no file then: File > Save is off and Save As asks where, so
// what was read is never written over what is left of the picture unasked.
TEST_F(MainOpenFile, DamagedNativeFileOpensWithWhatCouldBeRead)
{
    const std::string path = dir + "/cut.zbi";
    std::filesystem::copy_file(testsupport::dataPath("bad/zbi_run_cut_short.zbi"), path);
    const auto bytes = [&] {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    const std::string before = bytes();
    ASSERT_TRUE(mainDocs::openFile(*m, path));
    TDrawWindow* got = active();
    ASSERT_TRUE(got);
    EXPECT_EQ(windows(), 1);
    EXPECT_GE(got->paper()->getLayerCount(), 1);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_NE(boxes->shown[0].text.find("(err=9)"), std::string::npos) << boxes->shown[0].text;

    got->setModified(true);
    bool asked = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        poll.stop();
        asked = true;
        d->reject();
    });
    poll.start();
    m->updateCommands();
    EXPECT_FALSE(m->commands().find("ActFileSave")->isEnabled());
    QAction* saveAs = m->commands().find("ActFileSaveAs");
    ASSERT_TRUE(saveAs->isEnabled());
    saveAs->trigger();
    poll.stop();
    EXPECT_TRUE(asked) << "Save writes over the damaged file without asking";
    EXPECT_EQ(bytes(), before);
}

TEST_F(MainOpenFile, UnreadableFilesWarnAndLeaveNoWindow)
{
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    };
    std::string goodPng;
    {
        QImage q(64, 48, QImage::Format_ARGB32);
        q.fill(qRgb(10, 200, 30));
        const std::string tmp = dir + "/good.png";
        ASSERT_TRUE(q.save(QString::fromStdString(tmp), "PNG"));
        std::ifstream in(tmp, std::ios::binary);
        goodPng.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string noise(3000, '\0');
    uint32_t seed = 12345;
    for (char& c : noise) c = char((seed = seed * 1103515245u + 12345u) >> 24);
    struct Case {
        std::string path;
        std::string inText;  // a piece of the warning
    };
    const Case cases[] = {
        {testsupport::dataPath("bad/zbi_width_0.zbi"), "(err=13)"},
        {write("/cut.zbi", "LPIM"), "cut.zbi"},
        {write("/notes.txt", "hello"), "notes.txt"},
        {write("/other.qzb", "QZB3...."), "未知の形式です"},
        {write("/bytes.qzb", "QZB2" + std::string(40, '\0')), "未知の形式です"},
        {testsupport::dataPath("bad/psd_cmyk.psd"), "(err=15)"},
        {testsupport::dataPath("bad/psd_layer_bounds_too_large.psd"), "(err=57)"},
        // Pictures say why, whichever way they came (menu, command line, another start).
        // (the imaging library's codes: 3 unreadable, 4 damaged, 5 too large)
        {write("/bad.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not a picture"), "(err=4)"},
        {write("/cut.png", goodPng.substr(0, goodPng.size() / 2)), "(err=4)"},
        {write("/noise.jpg", noise), "(err=4)"},
        {write("/bad.bmp", "BM"), "(err=4)"},
        {write("/empty.png", ""), "(err=3)"},
        {testsupport::dataPath("bad/image_png_32767x16383_in_a_tiny_file.png"), "(err=4)"},
        {testsupport::dataPath("bad/bmp_width_40000.bmp"), "(err=5)"},
        {testsupport::dataPath("bad/image_jpeg_progressive_30736x16385_in_254_bytes.jpg"), "(err=5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        boxes->shown.clear();
        EXPECT_FALSE(mainDocs::openFile(*m, c.path));
        EXPECT_EQ(windows(), 0);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_NE(boxes->shown[0].text.find(c.inText), std::string::npos) << boxes->shown[0].text;
    }
}

// A dropped file that does not open is told once: by its opener, which
// knows why, or by the drop when the opener said nothing. A version-1.1
// event file that does not replay says so once, dropped or chosen in the
// event dialog.
TEST_F(MainOpenFile, AFileThatDoesNotOpenWarnsOnce)
{
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    };
    const auto drop = [&](const std::string& path) {
        QMimeData names;
        names.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &names, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m.get(), &enter);
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &names, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m.get(), &event);
    };
    const std::string brokenEvents = write("/broken.qze", std::string(300, 'x'));
    const std::string brokenStream = write("/broken.le5", std::string(300, 'x'));
    const struct {
        std::string path;
        std::string inText;
        bool byDialog = false;
    } cases[] = {
        {write("/bad.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not a picture"), "(err=4)"},
        {write("/noise.jpg", std::string("\xFF\xD8\xFF", 3) + std::string(3000, '\x5a')), "(err="},
        {write("/bad.bmp", "BM"), "(err=4)"},
        {testsupport::dataPath("bad/zbi_width_0.zbi"), "(err=13)"},
        {write("/notes.txt", "hello"), "未対応の形式です"},
        // Too short for a signature: its reader says nothing.
        {write("/short.qzb", "QZ"), "画像ファイルを開くことができませんでした"},
        {brokenEvents, "イベントファイルとして開くことができません!"},
        {brokenEvents, "イベントファイルとして開くことができません!", true},
        // A current stream says why it did not start, and only that.
        {brokenStream, "イベント再生の開始に失敗しました!"},
        {brokenStream, "イベント再生の開始に失敗しました!", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.byDialog ? " in the event dialog" : " dropped"));
        boxes->shown.clear();
        if (c.byDialog) runWithFile("ActEventOpen", c.path);
        else drop(c.path);
        EXPECT_EQ(windows(), 0);
        std::string all;
        for (const auto& b : boxes->shown) all += b.text + "\n";
        ASSERT_EQ(boxes->shown.size(), 1u) << all;
        EXPECT_NE(boxes->shown[0].text.find(c.inText), std::string::npos) << boxes->shown[0].text;
    }
}

}  // namespace
