#include "raster/ring_buf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The whole ring as text, oldest first: back entries, "|" after the top, then
// the fore entries. Entries are read through getValue only.
std::string contents(const CRingBufDWORD& r)
{
    std::string s = r.backCnt < 1 ? "|" : "";
    uint32_t v;
    for (int i = -(r.backCnt - 1); i <= r.foreCnt; ++i) {
        if (!r.getValue(i, v)) return s + "<fail " + std::to_string(i) + ">";
        s += char(v);
        if (i == 0) s += '|';
    }
    return s;
}

void addAll(CRingBufDWORD& r, const char* text)
{
    for (; *text; ++text) ASSERT_TRUE(r.addValue(uint32_t(*text)));
}

}  // namespace

TEST(RingBuf, AddForgetsTheOldestBeyondTheBackCapacity)
{
    CRingBufDWORD r(3, 2);
    ASSERT_TRUE(r.isValid());
    addAll(r, "ABCD");
    EXPECT_EQ(r.backCnt, 3);
    EXPECT_EQ(r.foreCnt, 0);
    uint32_t v = 0;
    ASSERT_TRUE(r.getValue(-2, v));
    EXPECT_EQ(v, uint32_t('B'));
    EXPECT_FALSE(r.getValue(-3, v));
    EXPECT_EQ(r.getTopValue(), uint32_t('D'));
    EXPECT_EQ(contents(r), "BCD|");
}

TEST(RingBuf, UndoRedoMoveEntriesBetweenSidesAndAddClearsRedo)
{
    CRingBufDWORD r(3, 2);
    addAll(r, "ABCD");
    ASSERT_TRUE(r.last());
    ASSERT_TRUE(r.last());
    EXPECT_EQ(r.backCnt, 1);
    EXPECT_EQ(r.foreCnt, 2);
    EXPECT_EQ(contents(r), "B|CD");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(contents(r), "BC|D");
    ASSERT_TRUE(r.last());
    ASSERT_TRUE(r.last());
    EXPECT_EQ(r.backCnt, 0);
    EXPECT_FALSE(r.last());
    uint32_t v = 7;
    EXPECT_FALSE(r.getTopValue(&v));  // nothing left to undo
    ASSERT_TRUE(r.next());

    ASSERT_TRUE(r.addValue(uint32_t('E')));
    EXPECT_EQ(r.foreCnt, 0);
    EXPECT_FALSE(r.next());
    EXPECT_EQ(contents(r), "BE|");

    // Looking ahead past the fore side fails and moves nothing.
    EXPECT_FALSE(r.getValue(1, v));
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(r.getTopValue(), uint32_t('E'));
    EXPECT_EQ(r.backCnt, 2);
}

TEST(RingBuf, SetAndDeleteTheTop)
{
    CRingBufDWORD r(4, 1);
    ASSERT_TRUE(r.setValue(uint32_t('A')));  // an empty ring gets its first entry
    EXPECT_EQ(r.backCnt, 1);
    addAll(r, "BC");
    ASSERT_TRUE(r.last());
    ASSERT_TRUE(r.setValue(uint32_t('X')));  // keeps the redo side
    EXPECT_EQ(contents(r), "AX|C");
    ASSERT_TRUE(r.delValue());  // drops the top and the redo side
    EXPECT_EQ(contents(r), "A|");
    ASSERT_TRUE(r.delValue());
    EXPECT_FALSE(r.delValue());
    EXPECT_EQ(r.clearForeCnt(), 0);
}

TEST(RingBuf, SetOverTheFarthestRedoEntryStopsCountingIt)
{
    // With no fore room the stepped-back top shares its slot with the farthest
    // redo entry; writing the top must not leave that entry readable as redo.
    CRingBufDWORD r(2, 0);
    addAll(r, "AB");
    ASSERT_TRUE(r.last());
    ASSERT_TRUE(r.last());
    EXPECT_EQ(r.foreCnt, 2);
    ASSERT_TRUE(r.setValue(uint32_t('X')));
    EXPECT_EQ(contents(r), "X|A");
}

TEST(RingBuf, WrapsAroundOverAllSlots)
{
    CRingBufDWORD r(3, 2);  // five slots
    std::string added;
    for (int i = 0; i < 23; ++i) {
        char c = char('a' + i);
        ASSERT_TRUE(r.addValue(uint32_t(c)));
        added += c;
        ASSERT_EQ(contents(r), added.substr(added.size() - std::min<size_t>(3, added.size())) + "|") << i;
        if (i % 4 == 3) {  // undo and redo across the wrap point
            ASSERT_TRUE(r.last());
            ASSERT_TRUE(r.last());
            ASSERT_TRUE(r.next());
            ASSERT_TRUE(r.next());
        }
    }
}

TEST(RingBuf, ReallocKeepsNewestBackAndNearestForeInOrder)
{
    struct Case {
        int32_t bk, fr;
        const char* expect;
    } cases[] = {
        {2, 0, "BC|"},     // the edge case: keeps B and C, C on top
        {5, 3, "ABC|"},    // grows
        {1, 4, "C|"},
    };
    for (const Case& c : cases) {
        CRingBufDWORD r(3, 1);
        addAll(r, "ABC");
        ASSERT_TRUE(r.realloc(c.bk, c.fr));
        EXPECT_EQ(contents(r), c.expect) << c.bk << "," << c.fr;
        EXPECT_EQ(r.backMax, c.bk);
        EXPECT_EQ(r.foreMax, c.fr);
        EXPECT_EQ(r.getTopValue(), uint32_t('C'));
    }

    // A wrapped ring with redo entries: the order survives, the farthest redo
    // entries go when the fore room shrinks.
    for (auto [bk, fr, expect] : {std::tuple{4, 3, "EF|GH"}, {1, 1, "F|G"}, {6, 6, "EF|GH"}}) {
        CRingBufDWORD r(4, 2);
        addAll(r, "ABCDEFGH");
        ASSERT_TRUE(r.last());
        ASSERT_TRUE(r.last());
        ASSERT_EQ(contents(r), "EF|GH");
        ASSERT_TRUE(r.realloc(bk, fr));
        EXPECT_EQ(contents(r), expect) << bk << "," << fr;
        ASSERT_TRUE(r.next());
        ASSERT_TRUE(r.addValue(uint32_t('Z')));  // the new ring keeps working
        EXPECT_EQ(r.getTopValue(), uint32_t('Z'));
    }
}

TEST(RingBuf, ReallocRefusals)
{
    CRingBufDWORD r(3, 2);
    addAll(r, "AB");
    EXPECT_TRUE(r.realloc(3, 2));  // same capacities
    EXPECT_FALSE(r.realloc(0, 2));
    EXPECT_FALSE(r.realloc(2, -1));
    EXPECT_FALSE(r.realloc(INT32_MAX, 1));  // too many bytes
    ASSERT_TRUE(r.last());
    ASSERT_TRUE(r.last());
    EXPECT_FALSE(r.realloc(2, 2));  // redo entries with nothing behind them
    EXPECT_EQ(contents(r), "|AB");
    EXPECT_EQ(r.backMax, 3);

    CRingBufDWORD empty;  // an entry size but no memory yet: reallocating allocates
    ASSERT_TRUE(empty.realloc(2, 1));
    EXPECT_TRUE(empty.isValid());
    EXPECT_EQ(empty.backCnt, 0);
}

TEST(RingBuf, AllocRefusesBadShapesAndInvalidRingsRefuseEverything)
{
    CRingBufDWORD r;
    EXPECT_FALSE(r.isValid());
    uint32_t v = 0;
    EXPECT_FALSE(r.restart());
    EXPECT_FALSE(r.addValue(1u));
    EXPECT_FALSE(r.setValue(1u));
    EXPECT_FALSE(r.delValue());
    EXPECT_FALSE(r.last());
    EXPECT_FALSE(r.next());
    EXPECT_FALSE(r.getValue(0, v));
    EXPECT_EQ(r.getTopValue(), 0u);  // no memory: no read

    EXPECT_FALSE(r.alloc(0, 3));
    EXPECT_FALSE(r.alloc(2, -1));
    EXPECT_FALSE(r.alloc(INT32_MAX, INT32_MAX));
    CRingBuf bytes(0);
    EXPECT_FALSE(bytes.alloc(0, 2, 2));

    ASSERT_TRUE(r.alloc(2, 0));
    addAll(r, "AB");
    ASSERT_TRUE(r.restart());
    EXPECT_EQ(r.backCnt, 0);
    EXPECT_EQ(r.foreCnt, 0);
    ASSERT_TRUE(r.alloc(1, 1));  // a new alloc starts empty
    EXPECT_EQ(r.backCnt, 0);
    r.freeBuf();
    EXPECT_EQ(r.elmLen, 0u);
    EXPECT_FALSE(r.isValid());
}

TEST(RingBuf, WideEntries)
{
    struct Entry {
        int32_t a, b, c;
    };
    CRingBuf r(sizeof(Entry), 2, 1);
    Entry e1{1, 2, 3}, e2{4, 5, 6}, e3{7, 8, 9}, out{};
    ASSERT_TRUE(r.addValue(&e1));
    ASSERT_TRUE(r.addValue(&e2));
    ASSERT_TRUE(r.addValue(&e3));
    ASSERT_TRUE(r.getValue(-1, &out));
    EXPECT_EQ(out.c, 6);
    ASSERT_TRUE(r.last());
    ASSERT_TRUE(r.getValue(1, &out));
    EXPECT_EQ(out.a, 7);
}
