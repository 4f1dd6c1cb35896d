/*
 * Checks two zbConfig table lookups: getFileTypeByExt, which maps a name's extension in any case
 * to a type code (0 when unknown or absent), and transposeAnchor on anchor indexes 0 to 8.
 */
#include "platform/zb_config_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(FileType, CodeOfEachExtensionWithoutRegardToCase)
{
    struct Case {
        const char* name;
        int code;
    };
    // Only the last dot of the last path part counts, so "p.png.bak" and "/dir.png/file" give 0
    // while ".png" gives 10.
    const Case cases[] = {
        {"a.qzb", 1},           {"a.QZE", 2},          {"doc.zbi", 3},        {"old.les", 4},
        {"e.le3", 5},           {"e.kr3", 5},          {"e.le4", 6},          {"/x/e.KR4", 6},
        {"e.le5", 7},           {"e.Kne", 7},          {"p.bmp", 8},          {"p.jpg", 9},
        {"p.JPEG", 9},          {"p.jpe", 9},          {"p.png", 10},         {"p.psd", 11},
        {"p.tif", 0},           {"noextension", 0},    {"", 0},               {"p.", 0},
        {"p.png.bak", 0},       {"/dir.png/file", 0},  {".png", 10},          {"p.pngx", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(zbConfig::getFileTypeByExt(c.name), c.code) << c.name;
}

TEST(FileType, AnchorTransposeSwapsRowsAndColumns)
{
    // Row-major 3 x 3: index 1 (row 0, column 1) maps to 3, and applying the transpose twice
    // returns the index.
    const int expected[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
    for (uint8_t i = 0; i < 9; ++i) {
        EXPECT_EQ(zbConfig::transposeAnchor(i), expected[i]);
        EXPECT_EQ(zbConfig::transposeAnchor(zbConfig::transposeAnchor(i)), i);
    }
    EXPECT_EQ(zbConfig::transposeAnchor(9), 9);
}

}  // namespace
