/*
 * Tests the window and clipboard helpers against fakes that are installed for the life of a test:
 * a fake screen supplies window and desktop rectangles, and an in-memory clipboard takes the place
 * of the system one. The arrow-key and window-fitting checks are table driven, and each case
 * starts from sentinel values so that outputs left untouched show up. The clipboard tests share a
 * fixture that registers a custom format and hands out owned blocks. They check who owns a handle
 * after each call, when emptying is allowed, and that delayed formats render only when read.
 * Format registration is checked for stable numbers and derived MIME names.
 */
#include "raster/win_uty.h"

#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "platform/virtual_keys.h"
#include "raster/memory_stream.h"
#include "raster/vcl_util.h"

namespace {

TEST(WinUty, ArrowKeyToDelta)
{
    struct Case {
        int vk;
        bool ok;
        int dx, dy;
    } cases[] = {
        {VK_LEFT, true, -1, 0}, {VK_UP, true, 0, -1}, {VK_RIGHT, true, 1, 0}, {VK_DOWN, true, 0, 1},
        {65, false, 77, 77},    {36, false, 77, 77},  {41, false, 77, 77},
    };
    for (const auto& c : cases) {
        // 77 is a sentinel: a key that is not an arrow must return false and leave the point as it
        // was.
        TPoint d{77, 77};
        EXPECT_EQ(winUty::arrowKeyToDelta(c.vk, &d), c.ok) << c.vk;
        EXPECT_EQ(int(d.x), c.dx) << c.vk;
        EXPECT_EQ(int(d.y), c.dy) << c.vk;
    }
    // A null output pointer is accepted, and an arrow key is still reported as recognised.
    EXPECT_TRUE(winUty::arrowKeyToDelta(VK_UP, nullptr));
}

TEST(WinUty, FitWindowToScreen)
{
    auto scr = std::make_shared<platform::FakeScreen>();
    platform::Scoped use(scr);
    int w1, w2, w3, w4;
    // The desktop starts at x -100 and is 2020 wide, so its right edge is 1920 and x is kept
    // within -100 to 1920 minus the window width.
    scr->virtualBox = {{{-100, 0, 2020, 1080}}};
    scr->windows[&w1] = {{{1630, 100, 300, 200}}};  // 10 pixels off the right edge (1920)
    scr->windows[&w2] = {{{10, 10, 300, 200}}};     // inside
    scr->windows[&w3] = {{{0, 0, 2100, 200}}};      // wider than the screen
    scr->windows[&w4] = {{{-300, -50, 300, 200}}};  // off the top-left

    // w1 ends at 1630 + 300 = 1930, so it moves to 1620. w3 is wider than the desktop and stays
    // put. w4 is pulled to the corner (-100, 0). pos is written even when nothing moves.
    struct Case {
        void* win;
        bool moved;
        int x, y;
    } cases[] = {
        {&w1, true, 1620, 100}, {&w2, false, 10, 10}, {&w3, false, 0, 0}, {&w4, true, -100, 0},
    };
    for (const auto& c : cases) {
        TPoint pos{-1, -1};
        EXPECT_EQ(winUty::fitWindowToScreen(c.win, pos), c.moved);
        EXPECT_EQ(int(pos.x), c.x);
        EXPECT_EQ(int(pos.y), c.y);
    }
    TPoint pos;
    // A null window is never reported as moved.
    EXPECT_FALSE(winUty::fitWindowToScreen(nullptr, pos));

    // No virtual size reported: the primary screen's size at the origin.
    scr->virtualBox = {};
    scr->primary = {1000, 800};
    // With no virtual box, the primary screen's 1000 x 800 at the origin is the limit, and w2
    // already fits inside it.
    EXPECT_TRUE(winUty::fitWindowToScreen(&w2, pos) == false);
    // keepFormOnScreen moves the fake window itself: w1's x of 1630 becomes 1000 - 300 = 700, so a
    // second call finds nothing to move.
    EXPECT_TRUE(vclUtil::keepFormOnScreen(&w1));
    EXPECT_EQ(int(scr->windows[&w1].x), 700);
    EXPECT_FALSE(vclUtil::keepFormOnScreen(&w1));
}

// Each test gets a fresh in-memory clipboard installed as the clipboard service, a window pointer
// to own it, and the number registered for a custom format name.
class WinUtyClipboard : public ::testing::Test {
protected:
    std::shared_ptr<platform::MemoryClipboard> cb = std::make_shared<platform::MemoryClipboard>();
    platform::Scoped<platform::IClipboard> use{cb};
    int mainWindow = 0;
    void* win = &mainWindow;
    int box = platform::registerClipboardFormat("zbClipBox");

    static platform::HClipBlock block(std::initializer_list<uint8_t> b)
    {
        return std::make_unique<platform::ClipBlock>(b);
    }
};

TEST_F(WinUtyClipboard, HandleOwnershipAndReading)
{
    auto h = block({1, 2, 3});
    // Format 0 is rejected before any ownership changes hands.
    EXPECT_FALSE(winUty::setClipboardHandle(win, 0, h));
    EXPECT_TRUE(h);  // refused: the caller keeps it
    platform::HClipBlock none;
    EXPECT_FALSE(winUty::setClipboardHandle(win, box, none));
    // On success the block is moved into the clipboard, which leaves h empty.
    EXPECT_TRUE(winUty::setClipboardHandle(win, box, h));
    EXPECT_FALSE(h);  // the clipboard owns it now

    EXPECT_TRUE(winUty::hasClipboardFormat(win, box));
    EXPECT_FALSE(winUty::hasClipboardFormat(win, platform::CF_DIB));
    std::vector<uint8_t> got;
    EXPECT_TRUE(winUty::readClipboard(win, box, [&](const uint8_t* p, size_t n) {
        got.assign(p, p + n);
        return true;
    }));
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3}));
    // The reader's own false becomes readClipboard's result. An absent format or format 0 fails
    // even with a reader that accepts.
    EXPECT_FALSE(winUty::readClipboard(win, box, [](const uint8_t*, size_t) { return false; }));
    EXPECT_FALSE(winUty::readClipboard(win, platform::CF_DIB, [](const uint8_t*, size_t) { return true; }));
    EXPECT_FALSE(winUty::readClipboard(win, 0, [](const uint8_t*, size_t) { return true; }));

    // An unavailable clipboard refuses every operation, including a forced empty, and a refused
    // handle stays with the caller.
    cb->unavailable = true;
    auto h2 = block({4});
    EXPECT_FALSE(winUty::setClipboardHandle(win, box, h2));
    EXPECT_TRUE(h2);
    EXPECT_FALSE(winUty::hasClipboardFormat(win, box));
    EXPECT_FALSE(winUty::emptyClipboard(win, true));
}

TEST_F(WinUtyClipboard, EmptyingIsRefusedToTheOwnerWithoutForce)
{
    auto h = block({9});
    ASSERT_TRUE(winUty::setClipboardHandle(win, box, h));
    // The window's own contents survive an unforced empty, and only force clears them.
    EXPECT_FALSE(winUty::emptyClipboard(win, false));
    EXPECT_TRUE(winUty::hasClipboardFormat(win, box));
    EXPECT_TRUE(winUty::emptyClipboard(win, true));
    EXPECT_FALSE(winUty::hasClipboardFormat(win, box));

    // Another program's contents: emptying is allowed, and setting a format
    // replaces them rather than adding to them.
    cb->takeOver({{platform::CF_DIB, {1}}});
    auto h2 = block({5});
    // takeOver makes another owner hold the clipboard, and setting a format then replaces that
    // owner's contents, so CF_DIB is gone.
    ASSERT_TRUE(winUty::setClipboardHandle(win, box, h2));
    EXPECT_FALSE(winUty::hasClipboardFormat(win, platform::CF_DIB));
    cb->takeOver({{platform::CF_DIB, {1}}});
    // Contents held by another owner can be emptied without force.
    EXPECT_TRUE(winUty::emptyClipboard(win, false));
    EXPECT_FALSE(winUty::hasClipboardFormat(win, platform::CF_DIB));
}

TEST_F(WinUtyClipboard, DelayedFormatsRenderWhenAsked)
{
    int attr = platform::registerClipboardFormat("zbLayerAttr");
    int renders = 0;
    // The render proc counts its calls and produces a block only for attr.
    cb->setRenderProc([&](int f) -> platform::HClipBlock {
        ++renders;
        return f == attr ? block({7, 7}) : nullptr;
    });
    // Format 0 cannot be announced for delayed rendering.
    EXPECT_FALSE(winUty::setClipboardDelayed(win, 0));
    ASSERT_TRUE(winUty::setClipboardDelayed(win, attr));
    auto h = block({1});
    ASSERT_TRUE(winUty::setClipboardHandle(win, box, h));  // same owner: the announced format stays
    EXPECT_TRUE(winUty::hasClipboardFormat(win, attr));
    // Announcing renders nothing; the single render happens on the read below and yields the
    // 2-byte block.
    EXPECT_EQ(renders, 0);
    size_t size = 0;
    EXPECT_TRUE(winUty::readClipboard(win, attr, [&](const uint8_t*, size_t n) {
        size = n;
        return true;
    }));
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(renders, 1);
}

TEST_F(WinUtyClipboard, StreamToGlobalNeedsTheFullSize)
{
    TMemoryStream s;
    s.WriteBuffer("abcdef", 6);
    // Reading starts at the stream position, so from 2 the four bytes are c through f.
    s.SetPosition(2);
    auto h = winUty::streamToGlobal(s, 4);
    ASSERT_TRUE(h);
    EXPECT_EQ(*h, (platform::ClipBlock{'c', 'd', 'e', 'f'}));
    // The position is reset so both failing sizes see the same four remaining bytes: 5 is more
    // than remains, and 0 yields no block.
    s.SetPosition(2);
    EXPECT_FALSE(winUty::streamToGlobal(s, 5));
    EXPECT_FALSE(winUty::streamToGlobal(s, 0));
}

TEST(ClipboardFormats, RegisteredNamesKeepTheirNumbersAndMimeTypes)
{
    int a = platform::registerClipboardFormat("zbLayerAttr");
    int b = platform::registerClipboardFormat("zbClipBox");
    // Registered names get numbers from 0xC000 up, and registering a name again returns the number
    // it already has.
    EXPECT_GE(a, 0xC000);
    EXPECT_NE(a, b);
    EXPECT_EQ(platform::registerClipboardFormat("zbLayerAttr"), a);
    EXPECT_EQ(platform::clipboardFormatMime(a), "application/x-lorvane-zblayerattr");
    EXPECT_EQ(platform::clipboardFormatMime(b), "application/x-lorvane-zbclipbox");
    EXPECT_EQ(platform::clipboardFormatOfMime("application/x-lorvane-zbclipbox"), b);
    EXPECT_EQ(platform::clipboardFormatMime(platform::CF_DIB), "image/bmp");
    EXPECT_EQ(platform::clipboardFormatMime(0), "");
    // An empty name registers nothing and returns 0, the number that has no MIME type.
    EXPECT_EQ(platform::registerClipboardFormat(""), 0);
    // The MIME name lowercases the registered name and turns its space and slash into underscores.
    int other = platform::registerClipboardFormat("My Format/2");
    EXPECT_EQ(platform::clipboardFormatMime(other), "application/x-lorvane-my_format_2");
}

}  // namespace
