/*
 * Tests CDynStack, built from an element size and a capacity, which takes from both ends: push
 * adds the newest element, pop takes the newest and unshift the oldest. A push that finds the
 * stack full fails and sets the public overflow flag, which stays set through takes until
 * resetStack. A stack built with an unusable size or capacity reports isOk false, cannot be reset,
 * and fails every push with overflow set.
 */
#include "raster/dyn_stack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>

TEST(DynStack, PushBeyondCapacitySetsOverflowUntilReset)
{
    // 4-byte elements with room for two, so the third push must fail.
    CDynStack s(4, 2);
    ASSERT_TRUE(s.isOk());
    int32_t a = 'A', b = 'B', c = 'C', out = 0;
    EXPECT_TRUE(s.push(&a));
    EXPECT_TRUE(s.push(&b));
    EXPECT_TRUE(s.isFull());
    EXPECT_FALSE(s.overflow);
    EXPECT_FALSE(s.push(&c));
    EXPECT_TRUE(s.overflow);
    EXPECT_EQ(s.count, 2);

    // Takes do not clear the flag; only a reset does.
    ASSERT_TRUE(s.unshift(&out));
    EXPECT_EQ(out, 'A');
    ASSERT_TRUE(s.pop(&out));
    EXPECT_EQ(out, 'B');
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(s.overflow);
    EXPECT_FALSE(s.pop(&out));
    EXPECT_FALSE(s.unshift(&out));
    EXPECT_TRUE(s.resetStack());
    EXPECT_FALSE(s.overflow);
}

TEST(DynStack, UnshiftTakesTheOldestAndPopTheNewest)
{
    CDynStack s(4, 3);
    int32_t v[] = {1, 2, 3}, out = 0;
    for (int32_t& x : v) ASSERT_TRUE(s.push(&x));
    ASSERT_TRUE(s.unshift(&out));
    EXPECT_EQ(out, 1);
    ASSERT_TRUE(s.pop(&out));
    EXPECT_EQ(out, 3);
    ASSERT_TRUE(s.pop(&out));
    EXPECT_EQ(out, 2);
}

TEST(DynStack, QueueOrderHoldsAcrossManyTakes)
{
    // Used as the seed fill's queue: long runs of push and unshift must keep
    // first-in first-out order and the capacity bound, wherever the window sits.
    CDynStack s(8, 5);
    // A deque models the expected contents; pushes come on about two steps in three, so the stack
    // fills to its bound of 5 again and again while takes move its window.
    std::deque<int64_t> model;
    int64_t next = 0, out = 0;
    uint32_t r = 12345;
    for (int step = 0; step < 2000; ++step) {
        r = r * 134775813u + 1;
        // (r >> 16) % 3 picks a push on 0 or 1 and a take on 2; bit 20 then picks unshift (oldest)
        // or pop (newest).
        switch ((r >> 16) % 3) {
        case 0:
        case 1: {
            bool ok = s.push(&next);
            EXPECT_EQ(ok, model.size() < 5);
            if (ok) model.push_back(next);
            ++next;
            break;
        }
        default:
            if ((r >> 20) & 1) {
                ASSERT_EQ(s.unshift(&out), !model.empty());
                if (!model.empty()) {
                    EXPECT_EQ(out, model.front());
                    model.pop_front();
                }
            } else {
                ASSERT_EQ(s.pop(&out), !model.empty());
                if (!model.empty()) {
                    EXPECT_EQ(out, model.back());
                    model.pop_back();
                }
            }
        }
        ASSERT_EQ(s.count, int32_t(model.size()));
    }
}

TEST(DynStack, WithoutMemoryEveryPushOverflows)
{
    // Zero, negative or overflowing shapes: a zero capacity, a zero or negative element size, a
    // negative capacity, and INT32_MAX x 2 bytes.
    for (auto [sz, len] : {std::pair{4, 0}, {0, 4}, {4, -1}, {-4, 4}, {INT32_MAX, 2}}) {
        CDynStack s(sz, len);
        int32_t v = 0;
        EXPECT_FALSE(s.isOk());
        EXPECT_FALSE(s.resetStack());
        EXPECT_FALSE(s.push(&v));
        EXPECT_TRUE(s.overflow);
    }
}
