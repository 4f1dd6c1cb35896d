// Run alone in its own program: the counter starts with the program.
#include <memory>

#include <gtest/gtest.h>

#include "document/mask_data.h"

TEST(MaskUniqueId, StartsAtZeroAndNeverRepeatsCopiesIncluded)
{
    EXPECT_EQ(CMaskData::peekNextUniqueID(), 0);
    auto first = std::make_unique<CMaskData>(0);
    EXPECT_EQ(first->uniqueID, 0);
    auto copy = std::make_unique<CMaskData>(first.get());
    EXPECT_EQ(copy->uniqueID, 1);
    first.reset();
    copy.reset();
    CMaskData again(0, 8, 8);
    EXPECT_EQ(again.uniqueID, 2);
}
