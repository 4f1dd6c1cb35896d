// What the program reads itself of a cursor file (.cur): the hot spot of its
// first image. The picture is left to the image readers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cursorFile {

// The directory header (reserved 0, type 2, a count of at least 1) and the
// first entry, whose planes and bit-count fields hold the hot spot; false
// for bytes that are no cursor file, x and y then untouched.
bool curHotSpot(const std::uint8_t* data, std::size_t size, int& x, int& y);

}  // namespace cursorFile
