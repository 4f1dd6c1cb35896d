/*
 * Checks that the string table finds texts by id, that an unknown id such as -1 yields an empty
 * string, and that no id appears twice.
 */
#include "resources/string_ids.h"
#include "resources/string_table.h"

#include <gtest/gtest.h>

#include <set>

TEST(StringTable, LooksUpTextsByNumber)
{
    EXPECT_STREQ(zbRes::loadStr(zbStr::S_PRODUCT_NAME), "Lorvane");
    EXPECT_EQ(zbRes::loadString(zbStr::S_WARNING), "警告");
    EXPECT_STREQ(zbRes::loadStr(-1), "");
}

TEST(StringTable, IdsAreUnique)
{
    std::set<int> seen;
    for (int i = 0; i < zbRes::kStringTableCount; ++i)
        EXPECT_TRUE(seen.insert(zbRes::kStringTable[i].id).second) << "duplicate id " << zbRes::kStringTable[i].id;
}
