/*
 * Tests the Qt clipboard adapter by driving it through the winUty clipboard calls and checking the
 * real QClipboard alongside. The fixture installs a QtClipboard for each test, takes a window
 * handle to act as owner, and registers two private formats. The read helper pulls bytes back for
 * one format. The tests cover four things: private formats showing up as MIME data and coming back
 * unchanged, another program's content taking over and dropping our ownership, a DIB being offered
 * as a BMP file, and a delayed format being rendered on its first read.
 */
#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/qt/qt_screen.h"
#include "platform/scoped_install.h"
#include "raster/win_uty.h"

namespace {

class QtClipboardTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::QtClipboard> cb = std::make_shared<platform::QtClipboard>();
    // cb is declared before use, so it is built first. use then installs it as the clipboard for
    // the fixture's whole life, so every winUty call in a test reaches this QtClipboard.
    platform::Scoped<platform::IClipboard> use{cb};
    QWidget mainWindow;
    // win is the handle the clipboard calls name as owner. mainWindow is declared first because
    // win is taken from its address.
    platform::TWindowHandle win = platform::windowHandleOf(&mainWindow);
    // A registered name appears in Qt as a MIME type ending in the lower-cased name, as the first
    // test checks for zbClipBox.
    int box = platform::registerClipboardFormat("zbClipBox");
    int attr = platform::registerClipboardFormat("zbLayerAttr");

    static platform::HClipBlock block(std::vector<uint8_t> b) { return std::make_unique<platform::ClipBlock>(b); }
    // Reads a format with no window given. got stays empty if the callback is never called, so a
    // missing format compares unequal to any non-empty expectation.
    static std::vector<uint8_t> read(int format)
    {
        std::vector<uint8_t> got;
        winUty::readClipboard(nullptr, format, [&](const uint8_t* p, size_t n) {
            got.assign(p, p + n);
            return true;
        });
        return got;
    }
};

TEST_F(QtClipboardTest, PrivateFormatRoundTrip)
{
    std::vector<uint8_t> rect = {1, 0, 0, 0, 2, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0};
    auto h = block(rect);
    ASSERT_TRUE(winUty::setClipboardHandle(win, box, h));
    auto h2 = block({'L', 'L', 'Y', 'R'});
    ASSERT_TRUE(winUty::setClipboardHandle(win, attr, h2));

    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(md);
    EXPECT_TRUE(md->hasFormat("application/x-lorvane-zbclipbox"));
    EXPECT_TRUE(md->hasFormat("application/x-lorvane-zblayerattr"));
    // The private bytes reach the MIME data unchanged: 16 go in and 16 are found.
    EXPECT_EQ(md->data("application/x-lorvane-zbclipbox").size(), 16);
    EXPECT_EQ(read(box), rect);
    EXPECT_EQ(read(attr), (std::vector<uint8_t>{'L', 'L', 'Y', 'R'}));

    // With false, emptying is refused while this window owns the clipboard and the formats stay;
    // with true, they are cleared.
    EXPECT_FALSE(winUty::emptyClipboard(win, false));  // this window owns it
    EXPECT_TRUE(winUty::hasClipboardFormat(win, box));
    EXPECT_TRUE(winUty::emptyClipboard(win, true));
    EXPECT_FALSE(winUty::hasClipboardFormat(win, box));
}

TEST_F(QtClipboardTest, AnotherProgramsContentsAreReplacedNotMixed)
{
    auto h = block({5});
    ASSERT_TRUE(winUty::setClipboardHandle(win, box, h));
    auto* foreign = new QMimeData;
    foreign->setText("hello");
    QGuiApplication::clipboard()->setMimeData(foreign);
    // Setting MIME data from outside drops ownership and hides our private format. The plain text
    // becomes readable as CF_TEXT with no terminator: five bytes for hello.
    EXPECT_EQ(cb->owner(), nullptr);
    EXPECT_FALSE(winUty::hasClipboardFormat(win, box));
    EXPECT_EQ(read(platform::CF_TEXT), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_TRUE(winUty::emptyClipboard(win, false));

    auto h2 = block({6});
    QGuiApplication::clipboard()->setText("again");
    // Foreign text is on the clipboard when our block is set. Setting it replaces that text
    // instead of adding to it, and ownership returns to win.
    ASSERT_TRUE(winUty::setClipboardHandle(win, box, h2));
    EXPECT_FALSE(winUty::hasClipboardFormat(win, platform::CF_TEXT));
    EXPECT_EQ(cb->owner(), win);
}

TEST_F(QtClipboardTest, DibTravelsAsBmpAndDelayedFormatsRender)
{
    // A 1 x 1, 32-bit DIB: 40-byte header and 4 bytes of pixels.
    std::vector<uint8_t> dib(44, 0);
    // The offsets follow the BITMAPINFOHEADER layout: header size, width, height, planes and bit
    // count. dib[40] is the first pixel byte.
    dib[0] = 40;
    dib[4] = 1;
    dib[8] = 1;
    dib[12] = 1;
    dib[14] = 32;
    dib[40] = 0xAA;
    auto h = block(dib);
    ASSERT_TRUE(winUty::setClipboardHandle(win, platform::CF_DIB, h));
    QByteArray bmp = QGuiApplication::clipboard()->mimeData()->data("image/bmp");
    // The BMP file is the 14-byte file header followed by the whole DIB: 14 + 44 = 58 bytes.
    ASSERT_EQ(bmp.size(), 58);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(uint8_t(bmp[2]), 58);   // file size
    EXPECT_EQ(uint8_t(bmp[10]), 54);  // pixels follow the 14 + 40 header bytes
    EXPECT_EQ(read(platform::CF_DIB), dib);

    int renders = 0;
    // The render procedure answers only attr. renders counts how often the clipboard asks for
    // data.
    cb->setRenderProc([&](int f) -> platform::HClipBlock {
        ++renders;
        return f == attr ? block({9, 9, 9}) : nullptr;
    });
    ASSERT_TRUE(winUty::setClipboardDelayed(win, attr));
    EXPECT_TRUE(winUty::hasClipboardFormat(win, platform::CF_DIB));  // kept: same owner
    EXPECT_TRUE(winUty::hasClipboardFormat(win, attr));
    // Announcing a delayed format renders nothing; the first read renders it, once.
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(read(attr), (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_EQ(renders, 1);
    // The lambda refers to the local counter, so it is removed before the test body ends.
    cb->setRenderProc(nullptr);
}

}  // namespace
