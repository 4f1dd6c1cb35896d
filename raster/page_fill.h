// Filling a pixel buffer of dibCore so that a large one costs memory only
// where it is written afterwards.
#pragma once

#include <cstdint>

namespace dibCore {
// Sets bytes of pixels (a buffer of allocPixels or allocZeroPixels) to value
// repeated, word by word. In a buffer that was mapped, its whole pages are
// mapped over by pages that every such fill of the value shares, read-only
// until written: a page costs memory only once it is written (then it is
// copied for its own), and what the pages held before goes back. Others are
// written.
void fillWords(uint8_t* pixels, int64_t bytes, uint32_t value);
// Gives the memory of bytes [from, to) of pixels back, for a buffer whose
// owner will not read them again: in a mapped buffer the whole pages among
// them go back to the system and read afterwards as zeros or as their last
// fill. Other bytes, and other buffers, are left as they are.
void releasePages(uint8_t* pixels, int64_t from, int64_t to);
}  // namespace dibCore
