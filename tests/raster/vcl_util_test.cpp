/*
 * Checks the small text, path, memory, wide-string and key-state helpers. parseUInt reports
 * success, value and characters used; the path helpers join a folder and name and take a file's
 * title; tryGetMem refuses sizes of zero or less; allocWideString turns UTF-8 into UTF-16;
 * getShiftState reads an installed key-state source.
 */
#include "raster/vcl_util.h"

#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "platform/scoped_install.h"

namespace {

// used counts leading spaces too, so "  42x" uses 4; a failure sets the value and used to 0 over
// the preset 99 and -1.
TEST(VclUtil, ParseUInt)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
        int used;
    } cases[] = {
        {"  42x", true, 42, 4},
        {"  x", false, 0, 0},
        {"", false, 0, 0},
        {"7", true, 7, 1},
        {"\t5", false, 0, 0},  // only the space character is skipped
        {"0012 3", true, 12, 4},
        {"4294967295", true, 4294967295u, 10},
        {"4294967301", true, 4294967295u, 10},  // saturates instead of wrapping to 5
        {" 99999999999999999999999", true, 4294967295u, 24},
    };
    for (const auto& c : cases) {
        uint32_t v = 99;
        int used = -1;
        EXPECT_EQ(vclUtil::parseUInt(c.text, v, used), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
}

TEST(VclUtil, TextScanning)
{
    const char* p = "   a b";
    // skipSpaces moves the pointer itself past the spaces and returns how many it skipped.
    EXPECT_EQ(vclUtil::skipSpaces(p), 3);
    EXPECT_EQ(*p, 'a');
    EXPECT_EQ(vclUtil::skipSpaces(p), 0);
    // charIndex gives the first match's index, or the string's length when the character is
    // absent.
    EXPECT_EQ(vclUtil::charIndex("ROWS 3", ' '), 4);
    EXPECT_EQ(vclUtil::charIndex("ROWS", ','), 4);  // the terminator
    EXPECT_TRUE(vclUtil::isDigit('0'));
    EXPECT_TRUE(vclUtil::isDigit('9'));
    EXPECT_FALSE(vclUtil::isDigit('a'));
}

TEST(VclUtil, Paths)
{
    EXPECT_EQ(vclUtil::joinPath("/home/u/preset", "default.pmt"), "/home/u/preset/default.pmt");
    // A separator is added only when the folder lacks one; an empty folder gives "/a".
    EXPECT_EQ(vclUtil::joinPath("/home/u/preset/", "default.pmt"), "/home/u/preset/default.pmt");
    EXPECT_EQ(vclUtil::joinPath("", "a"), "/a");
    // Only the last extension is dropped; a dot in a folder name or leading a name is kept.
    EXPECT_EQ(vclUtil::extractFileTitle("/a/b/picture.tar.gz"), "picture.tar");
    EXPECT_EQ(vclUtil::extractFileTitle("noext"), "noext");
    EXPECT_EQ(vclUtil::extractFileTitle("/a.d/file"), "file");
    EXPECT_EQ(vclUtil::extractFileTitle("/x/.hidden"), ".hidden");
}

TEST(VclUtil, GuardedAllocation)
{
    // The non-null start shows that a refused request writes nullptr.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_FALSE(vclUtil::tryGetMem(p, 0));
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(vclUtil::tryGetMem(p, -5));
    EXPECT_EQ(p, nullptr);
    ASSERT_TRUE(vclUtil::tryGetMem(p, 64));
    EXPECT_NE(p, nullptr);
    vclUtil::freeMem(p);
}

TEST(VclUtil, WideStrings)
{
    // "線" (3 bytes), an emoji (a surrogate pair), and a stray byte.
    char16_t* w = vclUtil::allocWideString("a\xE7\xB7\x9A\xF0\x9F\x98\x80\xFFz");
    ASSERT_NE(w, nullptr);
    std::u16string got(w);
    // The stray byte becomes U+FFFD and decoding goes on with the 'z'; the emoji takes two UTF-16
    // units.
    EXPECT_EQ(got, (std::u16string{u'a', u'\u7DDA', char16_t(0xD83D), char16_t(0xDE00), char16_t(0xFFFD), u'z'}));
    vclUtil::freeMem(w);
    // Even an empty string gets a buffer holding the terminator.
    char16_t* e = vclUtil::allocWideString("");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e[0], 0);
    vclUtil::freeMem(e);
}

TEST(VclUtil, ShiftStateComesFromTheKeyState)
{
    auto keys = std::make_shared<platform::FakeKeyState>();
    // The fake key state stays installed for this scope only.
    platform::Scoped use(keys);
    keys->shift = platform::ssShift | platform::ssCtrl | platform::ssMiddle;
    // ssShift, ssCtrl and ssMiddle map to the bits 1, 4 and 32.
    EXPECT_EQ(vclUtil::getShiftState(), 1u + 4u + 32u);
}

}  // namespace
