// Opening documents in the main window: the native file and pictures become
// windows holding their pixels; a file that cannot be read says so and leaves
// no window behind.
#include <QCoreApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "docwindow/draw_window.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "recording/zbi_file.h"
#include "shell/app_profile.h"
#include "shell/main_form.h"
#include "tests/shell/main_form_test_profile.h"
#include "shell/main_form_docs.h"
#include "tests/support/test_support.h"

namespace {

struct MainOpenFile : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    std::string dir = testsupport::makeTempDir("open");
    std::unique_ptr<TMainForm> m;

    MainOpenFile()
    {
        useMainFormTestProfile();
        m = std::make_unique<TMainForm>();
    }
    int windows() const { return int(m->mdiArea()->subWindowList().size()); }
    TDrawWindow* active() const { return qobject_cast<TDrawWindow*>(m->mdiArea()->activeSubWindow()); }
    static uint32_t pixel(TDrawWindow* w, int x, int y) { return w->paper()->getLayerData(0)->imageTC->getColor(x, y); }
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
    // is another file.
    m->mdiArea()->setActiveSubWindow(src);
    ASSERT_TRUE(mainDocs::openFile(*m, path));
    EXPECT_EQ(active(), got);
    EXPECT_EQ(windows(), 2);
    ASSERT_TRUE(mainDocs::openFile(*m, dir + "/doc.zbi"));
    EXPECT_NE(active(), got);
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

TEST_F(MainOpenFile, UnreadableFilesWarnAndLeaveNoWindow)
{
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    };
    struct Case {
        std::string path;
        std::string inText;  // a piece of the warning
    };
    const Case cases[] = {
        {testsupport::dataPath("bad/zbi_width_0.zbi"), "(err=13)"},
        {write("/cut.zbi", "LPIM"), "cut.zbi"},
        {write("/notes.txt", "hello"), "notes.txt"},
        {write("/other.qzb", "QZB3...."), "未知の形式です"},
    };
    // Unreadable pictures: no window, and the caller says so.
    for (const std::string& p : {write("/bad.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not a picture"),
                                 write("/bad.bmp", "BM")}) {
        EXPECT_FALSE(mainDocs::openFile(*m, p)) << p;
        EXPECT_EQ(windows(), 0);
        EXPECT_TRUE(boxes->shown.empty());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        boxes->shown.clear();
        EXPECT_FALSE(mainDocs::openFile(*m, c.path));
        EXPECT_EQ(windows(), 0);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_NE(boxes->shown[0].text.find(c.inText), std::string::npos) << boxes->shown[0].text;
    }
}

}  // namespace
