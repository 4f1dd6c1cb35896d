/*
 * Checks how openKinds picks the kind of a file to open from its path and its first bytes. A
 * recognised signature decides even when the extension names another kind; an empty or too short
 * head falls back to the extension, read case-insensitively. Heads that match no known signature
 * also fall back, and a path with neither gives unknown.
 */
#include "shell/open_kinds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using openKinds::EOpenKind;

TEST(OpenKinds, SignatureWinsOverTheExtension)
{
    struct Case {
        const char* path;
        std::string head;
        EOpenKind kind;
    };
    // The entries built with a length of 8 keep their embedded zero bytes. The bare literals stop
    // at their first zero, so "QZB2\0..." is only four bytes long.
    const Case cases[] = {
        {"a.zbi", std::string("LPIM\x38\0\0\0", 8), EOpenKind::zbi},
        {"a.qzb", std::string("Q\0Z\0B\0" "2\0", 8), EOpenKind::qzb11},
        {"old.bmp", std::string("Q\0Z\0B\0 \0", 8), EOpenKind::qzb11},          // misnamed version-1.1 image
        {"a.png", "QZB2\0\0\0\0", EOpenKind::png},                             // 8-bit letters are no signature
        {"a.psd", "8BPS\0\1", EOpenKind::psd},
        {"a.png", "\x89PNG\r\n\x1a\n", EOpenKind::png},
        {"a.jpg", "\xFF\xD8\xFF\xE0", EOpenKind::jpeg},
        {"a.bmp", "BM6\0", EOpenKind::bmp},
        {"photo.bmp", "\xFF\xD8\xFF\xE1", EOpenKind::jpeg},        // misnamed picture
        {"noext", "\x89PNG\r\n\x1a\n", EOpenKind::png},
        {"a.PNG", "", EOpenKind::png},                              // empty or unreadable: the extension
        {"a.png", "\x89PNG\r\n", EOpenKind::png},                   // a short head is no signature
        {"a.txt", "hello", EOpenKind::unknown},
        {"a.gif", "GIF89a", EOpenKind::unknown},
        {"a.JPEG", "xx", EOpenKind::jpeg},
        {"a.psd.zbi", "8BPS", EOpenKind::psd},
    };
    for (const Case& c : cases) {
        // The API takes raw bytes, and the length comes from the string, so embedded zeros count.
        const auto* p = reinterpret_cast<const std::uint8_t*>(c.head.data());
        EXPECT_EQ(openKinds::openKindOf(c.path, p, c.head.size()), c.kind) << c.path;
    }
    // A null buffer gives unknown even with a nonzero length.
    EXPECT_EQ(openKinds::openKindBySignature(nullptr, 8), EOpenKind::unknown);
    // A path that cannot be opened is still classified by its extension alone.
    EXPECT_EQ(openKinds::openKindOfFile("/nonexistent/dir/x.qzb"), EOpenKind::qzb11);
}

}  // namespace
