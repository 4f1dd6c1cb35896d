/*
 * Reads a cursor file's hot spot from its six-byte directory header and first 16-byte entry, all
 * fields little-endian.
 */
#include "platform/cursor_file.h"

namespace cursorFile {

namespace {
constexpr std::size_t kDirSize = 6, kEntrySize = 16;
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
}  // namespace

bool curHotSpot(const std::uint8_t* data, std::size_t size, int& x, int& y)
{
    if (!data || size < kDirSize + kEntrySize) return false;
    if (le16(data) != 0 || le16(data + 2) != 2 || le16(data + 4) == 0) return false;
    // The hot spot's x sits four bytes into the first entry, and its y six bytes in.
    x = le16(data + kDirSize + 4);
    y = le16(data + kDirSize + 6);
    return true;
}

}  // namespace cursorFile
