// A small cursor file (.cur) built from its published layout: the directory
// (reserved 0, type 2, one image), one 16-byte entry carrying the hot spot,
// and a 2 x 2 32-bit image (header with doubled height, pixels bottom-up,
// the AND mask in 4-byte rows).
#pragma once

#include <cstdint>
#include <vector>

namespace curtest {

inline void putLE(std::vector<std::uint8_t>& b, std::uint32_t v, int n)
{
    for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

inline std::vector<std::uint8_t> curFile(std::uint16_t hotX, std::uint16_t hotY)
{
    std::vector<std::uint8_t> img;
    for (std::uint32_t v : {40u, 2u, 4u}) putLE(img, v, 4);
    putLE(img, 1, 2);
    putLE(img, 32, 2);
    for (int i = 0; i < 6; ++i) putLE(img, 0, 4);
    for (std::uint32_t px : {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF000000u}) putLE(img, px, 4);
    for (int row = 0; row < 2; ++row) putLE(img, 0, 4);

    std::vector<std::uint8_t> b;
    putLE(b, 0, 2);
    putLE(b, 2, 2);
    putLE(b, 1, 2);
    b.insert(b.end(), {2, 2, 0, 0});
    putLE(b, hotX, 2);
    putLE(b, hotY, 2);
    putLE(b, std::uint32_t(img.size()), 4);
    putLE(b, 6 + 16, 4);
    b.insert(b.end(), img.begin(), img.end());
    return b;
}

}  // namespace curtest
