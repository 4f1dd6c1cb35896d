/*
 * Exercises CMaskMngr, the ordered list of CMaskData slots kept for a paper whose size, and
 * optionally a view, come from FakeOwner. The tests cover list upkeep and the rule that the list
 * keeps at least one slot. They cover combining a source channel with a slot by the four add
 * types, and whole-mask edits (invert, cut, shrink, extend) judged against the paper rectangle.
 * They also cover the marching-ants outline, and show that a failed block allocation leaves the
 * list and its masks unchanged. Any mask handed back through an out parameter, or returned by
 * removeAt, replaceAt or createMask, becomes the caller's to delete.
 */
#include "document/mask_mngr.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/document/mask_fixtures.h"

using maskfix::channelOf;
using maskfix::FakeOwner;
using maskfix::flat;
using maskfix::makeMask;
using testsupport::gridsEqual;

namespace {

// New empty slots are titled with this prefix followed by a running number.
const std::string kMask = "マスク";

TEST(MaskMngr, FreshListHoldsOneTitledEmptySlot)
{
    FakeOwner paper;
    CMaskMngr list(&paper, 16);
    ASSERT_EQ(list.getMaskCount(), 1);
    EXPECT_EQ(list.curIndex, 0);
    EXPECT_EQ(list.idxAnts, -1);
    EXPECT_FALSE(list.getMask(0)->hasMask());
    EXPECT_EQ(list.getMask(0)->title, kMask + "1");
    EXPECT_EQ(list.findLastIndexMaskImage(), -1);
    EXPECT_EQ(list.getMask(1), nullptr);
    EXPECT_EQ(list.getMask(-1), nullptr);

    // Inserting at -1 puts a new titled slot at the front with the next number, 2, and shifts the
    // first slot to index 1 with its index field renumbered.
    EXPECT_EQ(list.insertMask(-1), 0);
    EXPECT_EQ(list.getMask(0)->title, kMask + "2");
    EXPECT_EQ(list.getMask(1)->title, kMask + "1");
    EXPECT_EQ(list.getMask(1)->index, 1);
    // The counter held 2 before being reset to 7, matching the two titled slots made so far.
    EXPECT_EQ(list.resetTotalNum(7), 2);
}

TEST(MaskMngr, TheListIsNeverLeftEmpty)
{
    FakeOwner paper;
    CMaskMngr list(&paper, 16);
    CMaskData* md = nullptr;
    // Removing the only slot fails without handing anything out, and removeAt and deleteAt refuse
    // the same way.
    EXPECT_FALSE(list.removeMask(0, md));
    EXPECT_EQ(md, nullptr);
    EXPECT_EQ(list.removeAt(0), nullptr);
    EXPECT_FALSE(list.deleteAt(0));
    EXPECT_EQ(list.getMaskCount(), 1);

    // One past the end appends a slot; further out is refused.
    EXPECT_EQ(list.setCurIndex(1), 1);
    EXPECT_EQ(list.getMaskCount(), 2);
    // The return value is the current index, which stays 1 when the request is refused.
    EXPECT_EQ(list.setCurIndex(5), 1);
    EXPECT_EQ(list.getMaskCount(), 2);

    // removeMask hands the slot to the caller, who deletes it; the current index falls back to the
    // remaining slot.
    ASSERT_TRUE(list.removeMask(1, md));
    delete md;
    EXPECT_EQ(list.getMaskCount(), 1);
    EXPECT_EQ(list.curIndex, 0);

    // Only deleteAll empties it, for a reader that refills it.
    EXPECT_EQ(list.deleteAll(), 1);
    // After deleteAll there is no active mask until setCurIndex(0) appends a fresh slot.
    EXPECT_EQ(list.getActiveMask(), nullptr);
    EXPECT_EQ(list.setCurIndex(0), 0);
    EXPECT_EQ(list.getMaskCount(), 1);
}

TEST(MaskMngr, PlainListOperations)
{
    FakeOwner paper;
    CMaskMngr list(&paper, 16);
    auto* a = new CMaskData(9);
    // Valid insertion indices run from 0 to the count, which is 1 here, so index 2 is refused and
    // the caller still owns a.
    EXPECT_EQ(list.insertAt(2, a), -1);  // not taken
    EXPECT_EQ(list.insertAt(1, a), 1);
    auto* b = new CMaskData(9);
    EXPECT_EQ(list.insertAt(0, b), 0);
    EXPECT_EQ(list.insertAt(0, nullptr), -1);
    // The entry it replaced comes back; an invalid index appends.
    auto* c = new CMaskData(9);
    // The list is now b, the original slot, a; replacing index 1 returns the original
    // untitled-by-hand slot titled with number 1.
    CMaskData* old = list.replaceAt(1, c);
    EXPECT_FALSE(old->hasMask());
    EXPECT_EQ(old->title, kMask + "1");
    delete old;
    // A null replacement is refused: nothing comes back and c stays in place.
    EXPECT_EQ(list.replaceAt(1, nullptr), nullptr);
    EXPECT_EQ(list.getMask(1), c);
    // A mask the list holds already is never taken a second time.
    EXPECT_EQ(list.insertAt(0, c), -1);
    EXPECT_EQ(list.replaceAt(0, c), nullptr);
    CMaskData* same = c;
    // Replacing a slot with the pointer it already holds is refused.
    EXPECT_FALSE(list.replaceMask(1, same));
    EXPECT_EQ(list.getMaskCount(), 3);
    auto* e = new CMaskData(9);
    // An index past the end appends e at index 3, and the call returns null because nothing was
    // replaced.
    EXPECT_EQ(list.replaceAt(7, e), nullptr);
    EXPECT_EQ(list.getMask(3), e);
    list.renumberIndex();
    EXPECT_EQ(e->index, 3);

    // The entry at the second index, e at 3, moves to the first index, 0, and indices are
    // renumbered. The same index twice, or one past the end, returns -1.
    EXPECT_EQ(list.moveMask(0, 3), 0);
    EXPECT_EQ(list.getMask(0), e);
    EXPECT_EQ(e->index, 0);
    EXPECT_EQ(list.moveMask(1, 1), -1);
    EXPECT_EQ(list.moveMask(4, 1), -1);
}

TEST(MaskMngr, DuplicateInsertsACopyBeforeTheEntry)
{
    FakeOwner paper;
    CMaskMngr list(&paper, 16);
    CMaskData* old = list.replaceAt(0, makeMask(0, 2, 1, TPoint{0, 0}, {7, 8}));
    delete old;
    list.getMask(0)->title = "a";
    const int32_t id = list.getMask(0)->uniqueID;
    // With -1 the current slot, 0, is duplicated. The copy is inserted before it with a new id,
    // title and pixels, and the original moves to index 1 keeping its id.
    EXPECT_EQ(list.duplicateMask(-1), 0);
    ASSERT_EQ(list.getMaskCount(), 2);
    EXPECT_NE(list.getMask(0)->uniqueID, id);
    EXPECT_EQ(list.getMask(1)->uniqueID, id);
    EXPECT_EQ(list.getMask(0)->title, "a");
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{7, 8}, flat(*list.getMask(0)), 2));
    EXPECT_EQ(list.duplicateMask(5), -1);
}

// Combining a source channel with the mask at index 0 of a 4 x 4 paper.
struct Combine {
    const char* name;
    int mw, mh;
    TPoint mvp;
    std::vector<uint8_t> mpx;  // empty: the slot has no pixels
    int sw, sh;
    std::vector<uint8_t> spx;
    TPoint ofs;
    eMaskAddType mat;
    bool made;
    int rw, rh;
    TPoint rvp;
    std::vector<uint8_t> rpx;
};

TEST(MaskMngr, CombinationByTheFourTypes)
{
    // The offset works like viewPos, so source pixel (x, y) lies on paper (x - ofs.x, y - ofs.y).
    // The cases expect add to take the larger value, as in 200 over 100. They expect subtract to
    // take min(mask, 255 - source), as in 200 against 155 giving 100, and intersect to take the
    // smaller value, with the mask counting as 0 outside itself.
    const Combine cases[] = {
        {"new keeps the source and its offset", 2, 2, {0, 0}, {1, 1, 1, 1}, 2, 2, {10, 20, 30, 40}, {3, -2},
         matNew, true, 2, 2, {3, -2}, {10, 20, 30, 40}},
        {"add covers both rectangles", 2, 2, {0, 0}, {100, 100, 100, 100}, 2, 2, {200, 50, 50, 200}, {-1, -1},
         matAdd, true, 3, 3, {0, 0}, {100, 100, 0, 100, 200, 50, 0, 50, 200}},
        {"add above-left moves the offset", 2, 2, {0, 0}, {100, 100, 100, 100}, 2, 2, {10, 20, 30, 40}, {1, 1},
         matAdd, true, 3, 3, {1, 1}, {10, 20, 0, 30, 100, 100, 0, 100, 100}},
        {"add onto an empty slot is new", 0, 0, {0, 0}, {}, 2, 1, {5, 6}, {2, 2}, matAdd, true, 2, 1, {2, 2},
         {5, 6}},
        {"subtract keeps the mask's size and offset", 2, 2, {1, 0}, {200, 200, 200, 200}, 3, 3,
         {0, 0, 0, 0, 155, 0, 0, 0, 255}, {1, 1}, matSub, true, 2, 2, {1, 0}, {200, 100, 200, 200}},
        {"subtract of a source far beside the mask gives nothing", 2, 2, {0, 0}, {9, 8, 7, 6}, 2, 2,
         {255, 255, 255, 255}, {-10, 0}, matSub, false, 0, 0, {0, 0}, {}},
        {"subtract of a source touching the mask's edge gives nothing", 2, 2, {0, 0}, {9, 8, 7, 6}, 2, 2,
         {255, 255, 255, 255}, {0, 2}, matSub, false, 0, 0, {0, 0}, {}},
        {"subtract of a source overlapping one corner", 2, 2, {0, 0}, {9, 8, 7, 6}, 2, 2,
         {255, 255, 255, 255}, {1, 1}, matSub, true, 2, 2, {0, 0}, {0, 8, 7, 6}},
        {"intersect is 0 outside the old mask", 2, 2, {0, 0}, {255, 128, 64, 0}, 3, 3,
         {255, 255, 255, 255, 255, 255, 255, 255, 255}, {0, 0}, matAnd, true, 3, 3, {0, 0},
         {255, 128, 0, 64, 0, 0, 0, 0, 0}},
        {"subtract from an empty slot fails", 0, 0, {0, 0}, {}, 1, 1, {1}, {0, 0}, matSub, false, 0, 0, {0, 0}, {}},
        {"intersect with an empty slot fails", 0, 0, {0, 0}, {}, 1, 1, {1}, {0, 0}, matAnd, false, 0, 0, {0, 0}, {}},
    };
    for (const Combine& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOwner paper;
        CMaskMngr list(&paper, 16);
        // The replaced default slot is deleted at once, and makeMask with no pixels leaves slot 0
        // without an image for the empty-slot cases.
        delete list.replaceAt(0, makeMask(0, c.mw, c.mh, c.mvp, c.mpx));
        const std::vector<uint8_t> before = flat(*list.getMask(0));
        const TChannel src = channelOf(c.sw, c.sh, c.spx);
        // createMask returns a new mask for the caller, or null when the combination yields
        // nothing or fails.
        std::unique_ptr<CMaskData> md(list.createMask(0, &src, sSize{c.sw, c.sh}, c.ofs, c.mat));
        ASSERT_EQ(md != nullptr, c.made);
        // The mask in the list is never touched.
        EXPECT_EQ(flat(*list.getMask(0)), before);
        if (!md) continue;
        ASSERT_TRUE(md->hasMask());
        EXPECT_EQ(md->maskTC->imageSize.x, c.rw);
        EXPECT_EQ(md->maskTC->imageSize.y, c.rh);
        EXPECT_EQ(md->viewPos.x, c.rvp.x);
        EXPECT_EQ(md->viewPos.y, c.rvp.y);
        EXPECT_TRUE(gridsEqual(c.rpx, flat(*md), c.rw));
        ASSERT_NE(md->previewTC, nullptr);
        // The preview is made for the 4 x 4 paper rather than left at 1 x 1.
        EXPECT_GT(md->previewTC->m_dwWidth, 1);  // made for the paper
    }
}

TEST(MaskMngr, CombinationUsesOnlyTheSourceBoxOfItsSize)
{
    // A work channel larger than the layer: only (0, 0, sz) counts.
    FakeOwner paper;
    CMaskMngr list(&paper, 16);
    // The channel is three columns wide, but a size of 2 x 2 reads only its first two columns, {1,
    // 2} and {3, 4}.
    const TChannel src = channelOf(3, 2, {1, 2, 99, 3, 4, 99});
    std::unique_ptr<CMaskData> md(list.createNewMask(0, &src, sSize{2, 2}, TPoint{0, 0}));
    ASSERT_NE(md, nullptr);
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{1, 2, 3, 4}, flat(*md), 2));
}

TEST(MaskMngr, CombinationRefusesAnOversizedUnion)
{
    FakeOwner paper;
    CMaskMngr list(&paper, 16);
    delete list.replaceAt(0, makeMask(0, 2, 2, TPoint{0, 0}, {1, 1, 1, 1}));
    const TChannel src = channelOf(2, 2, {1, 1, 1, 1});
    // The source lies 40000 pixels away: the union would be too wide.
    EXPECT_EQ(list.createAddMask(0, &src, sSize{2, 2}, TPoint{-40000, 0}), nullptr);
    // An offset at INT32_MIN is refused as well, here for intersect.
    EXPECT_EQ(list.createAndMask(0, &src, sSize{2, 2}, TPoint{INT32_MIN, INT32_MIN}), nullptr);
    CMaskData* old = nullptr;
    // A failed replacement hands nothing out and leaves slot 0's pixels as they were.
    EXPECT_FALSE(list.replaceMask(0, &src, sSize{2, 2}, TPoint{-40000, 0}, old, matAdd));
    EXPECT_EQ(old, nullptr);
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{1, 1, 1, 1}, flat(*list.getMask(0)), 2));
}

TEST(MaskMngr, ReplaceKeepsTheTitleAndTrimsAnAdd)
{
    FakeOwner paper;  // 4 x 4
    CMaskMngr list(&paper, 16);
    // An all-zero 4 x 4 mask that exactly covers the paper.
    delete list.replaceAt(0, makeMask(0, 4, 4, TPoint{0, 0}, std::vector<uint8_t>(16, 0)));
    list.getMask(0)->title = "mine";
    const TChannel src = channelOf(2, 2, {9, 9, 9, 9});
    CMaskData* old = nullptr;
    // Added above-left of the paper: the union reaches outside it, then
    // shrinks back to the non-zero pixels and the paper's size.
    ASSERT_TRUE(list.replaceMask(0, &src, sSize{2, 2}, TPoint{3, 3}, old, matAdd));
    std::unique_ptr<CMaskData> keep(old);
    CMaskData* md = list.getMask(0);
    EXPECT_EQ(md->title, "mine");
    // The union spans paper -3..3, 7 x 7 at viewPos 3. Shrinking keeps the 2 x 2 of 9s at paper
    // -3..-2 but holds the paper's size, giving 4 x 4 over paper -3..0, so paper (1, 1) falls
    // outside and reads -1.
    EXPECT_EQ(md->viewPos.x, 3);
    EXPECT_EQ(md->viewPos.y, 3);
    EXPECT_EQ(md->maskTC->imageSize.x, 4);
    EXPECT_EQ(md->maskTC->imageSize.y, 4);
    EXPECT_EQ(md->getMaskValue(-3, -3), 9);
    EXPECT_EQ(md->getMaskValue(1, 1), -1);
    EXPECT_EQ(md->getMaskValue(0, 0), 0);

    CMaskData* none = nullptr;
    // An index past the end is refused here rather than appended.
    EXPECT_FALSE(list.replaceMask(3, &src, sSize{2, 2}, TPoint{0, 0}, none, matNew));
    EXPECT_EQ(list.getMaskCount(), 1);

    // Subtracting what lies wholly outside the mask replaces nothing: the
    // same object, id and pixels stay.
    const int32_t id = md->uniqueID;
    EXPECT_FALSE(list.replaceMask(0, &src, sSize{2, 2}, TPoint{-20, 0}, none, matSub));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(list.getMask(0), md);
    EXPECT_EQ(list.getMask(0)->uniqueID, id);
    EXPECT_EQ(md->getMaskValue(-3, -3), 9);
}

TEST(MaskMngr, InsertDeleteExchangeAndCopy)
{
    FakeOwner paper;
    CMaskMngr list(&paper, 16);
    const TChannel src = channelOf(2, 1, {5, 6});
    // A mask made from a source comes untitled and leaves the numbering of
    // new empty masks alone.
    EXPECT_EQ(list.insertMask(1, &src, sSize{2, 1}, TPoint{0, 0}, matNew), 1);
    EXPECT_EQ(list.getMask(1)->title, "");
    // The counter for titled empty slots is still at 1.
    EXPECT_EQ(list.totalNum, 1);
    // Subtract needs existing pixels, and slot 0 has none.
    EXPECT_EQ(list.insertMask(0, &src, sSize{2, 1}, TPoint{0, 0}, matSub), -1);  // slot 0 is empty
    EXPECT_EQ(list.insertMask(2), 2);
    EXPECT_EQ(list.getMask(2)->title, kMask + "2");
    delete list.removeAt(2);
    list.getMask(1)->title = "sel";

    CMaskData* md = nullptr;
    // deleteMask hands out the slot's mask and leaves an empty slot with the same title in its
    // place.
    ASSERT_TRUE(list.deleteMask(1, md));
    std::unique_ptr<CMaskData> deleted(md);
    EXPECT_TRUE(deleted->hasMask());
    EXPECT_FALSE(list.getMask(1)->hasMask());
    EXPECT_EQ(list.getMask(1)->title, "sel");

    // Exchanging puts the deleted mask back and hands the slot out.
    md = deleted.release();
    // The pointer form swaps: md goes into the list and the slot's previous occupant comes back
    // through md.
    ASSERT_TRUE(list.replaceMask(1, md));
    std::unique_ptr<CMaskData> slot(md);
    EXPECT_FALSE(slot->hasMask());
    EXPECT_TRUE(list.getMask(1)->hasMask());

    // Slot 1 is copied into slot 0 with a new id and index 0, and the mask it displaced comes back
    // through md; a source index of 4 is out of range.
    ASSERT_TRUE(list.copyMask(0, 1, md));
    delete md;
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{5, 6}, flat(*list.getMask(0)), 2));
    EXPECT_NE(list.getMask(0)->uniqueID, list.getMask(1)->uniqueID);
    EXPECT_EQ(list.getMask(0)->index, 0);
    EXPECT_FALSE(list.copyMask(0, 4, md));
}

TEST(MaskMngr, BindCombinesOneMaskIntoAnother)
{
    FakeOwner paper;
    CMaskMngr list(&paper, 16);
    // The target covers paper x 0..1 with {100, 0}, and the source at viewPos -1 covers paper x
    // 1..2 with {50, 50}.
    delete list.replaceAt(0, makeMask(0, 2, 1, TPoint{0, 0}, {100, 0}));
    list.insertAt(1, makeMask(1, 2, 1, TPoint{-1, 0}, {50, 50}));
    list.insertAt(2, new CMaskData(2));
    list.renumberIndex();
    list.getMask(0)->title = "dst";
    list.getMask(2)->title = "empty";

    CMaskData* md = nullptr;
    // Adding takes the union over paper 0..2 and the larger value at the overlap, giving {100, 50,
    // 50}. The target's title is kept and its previous mask is handed out.
    ASSERT_TRUE(list.bindMask(0, 1, md, matAdd));
    std::unique_ptr<CMaskData> old(md);
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{100, 50, 50}, flat(*list.getMask(0)), 3));
    EXPECT_EQ(list.getMask(0)->title, "dst");
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{100, 0}, flat(*old), 2));

    // Onto an empty slot: subtract and intersect have nothing to work on;
    // new and add copy the source under the slot's title.
    EXPECT_FALSE(list.bindMask(2, 1, md, matSub));
    EXPECT_FALSE(list.bindMask(2, 1, md, matAnd));
    ASSERT_TRUE(list.bindMask(2, 1, md, matAdd));
    delete md;
    EXPECT_EQ(list.getMask(2)->title, "empty");
    // The copy takes the source's position along with its pixels.
    EXPECT_EQ(list.getMask(2)->viewPos.x, -1);
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{50, 50}, flat(*list.getMask(2)), 2));

    // A source without pixels, or a bad target, fails.
    list.insertAt(3, new CMaskData(3));
    // A source slot without pixels, or a target index out of range, fails and leaves md null.
    EXPECT_FALSE(list.bindMask(0, 3, md, matAdd));
    EXPECT_FALSE(list.bindMask(9, 1, md, matAdd));
    EXPECT_EQ(md, nullptr);
}

TEST(MaskMngr, InvertInPlaceOrOverThePaper)
{
    struct Case {
        const char* name;
        int w, h;
        TPoint vp;
        bool replaced;
        int rw, rh;
        TPoint rvp;
    };
    // Paper 4 x 4; one pixel at mask (0, 0) set to 55.
    const Case cases[] = {
        {"covering the paper: in place", 4, 4, {0, 0}, false, 4, 4, {0, 0}},
        {"larger than the paper: in place", 6, 5, {1, 1}, false, 6, 5, {1, 1}},
        {"moved partly off: extended", 4, 4, {-1, 0}, true, 5, 4, {0, 0}},
        {"inside the paper: extended over it", 2, 2, {-1, -1}, true, 4, 4, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOwner paper;
        CMaskMngr list(&paper, 16);
        std::vector<uint8_t> px(size_t(c.w * c.h), 0);
        px[0] = 55;
        delete list.replaceAt(0, makeMask(0, c.w, c.h, c.vp, px));
        CMaskData* before = list.getMask(0);
        // In paper coordinates the mask's top-left is (-vp.x, -vp.y), which is where the pixel set
        // to 55 lies.
        const sRect r0{{{-c.vp.x, -c.vp.y, c.w - c.vp.x, c.h - c.vp.y}}};
        CMaskData* omd = nullptr;
        // A mask that covers the paper is inverted in place, and the handed-out pointer is not the
        // old object. Otherwise the old mask is handed out and a new one covering both the mask
        // and the paper takes its place, as with 4 x 4 at -1 giving 5 x 4 at 0. In every case 55
        // inverts to 200 and all else to 255.
        ASSERT_TRUE(list.invertMaskEx(0, omd));
        std::unique_ptr<CMaskData> old(omd);
        EXPECT_EQ(omd == before, c.replaced);
        const CMaskData* md = list.getMask(0);
        EXPECT_EQ(md->maskTC->imageSize.x, c.rw);
        EXPECT_EQ(md->maskTC->imageSize.y, c.rh);
        EXPECT_EQ(md->viewPos.x, c.rvp.x);
        EXPECT_EQ(md->viewPos.y, c.rvp.y);
        // Every paper pixel is selected but the one that was 55.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool wasSet = x == r0.x0 && y == r0.y0;
                EXPECT_EQ(md->getMaskValue(x, y), wasSet ? 200 : 255) << x << "," << y;
            }
    }
    FakeOwner paper;
    CMaskMngr list(&paper, 16);
    CMaskData* omd = nullptr;
    // A slot without pixels cannot be inverted by either form.
    EXPECT_FALSE(list.invertMask(0));
    EXPECT_FALSE(list.invertMaskEx(0, omd));
}

TEST(MaskMngr, CutOutsideAndShrink)
{
    FakeOwner paper;  // 4 x 4
    CMaskMngr list(&paper, 16);
    // 6 x 6 mask with the paper at (1, 1) inside it.
    std::vector<uint8_t> px(36);
    // The pixels are numbered 1..36 row by row, so paper (0, 0), which is mask (1, 1), holds 8.
    for (int i = 0; i < 36; ++i) px[size_t(i)] = uint8_t(i + 1);
    delete list.replaceAt(0, makeMask(0, 6, 6, TPoint{1, 1}, px));
    list.getMask(0)->title = "t";
    // Only mask (1..4, 1..4) lies on the paper; the result keeps those 16 values and the title,
    // with viewPos reset to 0.
    ASSERT_TRUE(list.cutOutside(0));
    const CMaskData* md = list.getMask(0);
    EXPECT_EQ(md->title, "t");
    EXPECT_EQ(md->viewPos.x, 0);
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{8, 9, 10, 11, 14, 15, 16, 17, 20, 21, 22, 23, 26, 27, 28, 29},
                           flat(*md), 4));
    // Now inside the paper: nothing to cut or shrink.
    EXPECT_FALSE(list.cutOutside(0));
    EXPECT_FALSE(list.shrinkSize(0));

    // 10 x 10 mask whose non-zero pixels are (6, 6) .. (7, 7).
    std::vector<uint8_t> big(100, 0);
    // Row-major indices 66, 67, 76 and 77 are mask pixels (6, 6), (7, 6), (6, 7) and (7, 7).
    big[66] = big[67] = big[76] = big[77] = 90;
    delete list.replaceAt(0, makeMask(0, 10, 10, TPoint{0, 0}, big));
    CMaskData* old = nullptr;
    // The crop starts at the first non-zero pixel, mask (6, 6), which is paper (6, 6), hence
    // viewPos -6. Zeros fill out to the paper's 4 x 4.
    ASSERT_TRUE(list.shrinkSize(0, old));
    delete old;
    md = list.getMask(0);
    EXPECT_EQ(md->maskTC->imageSize.x, 4);  // the paper's width is larger than 2
    EXPECT_EQ(md->viewPos.x, -6);
    EXPECT_EQ(md->viewPos.y, -6);
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{90, 90, 0, 0, 90, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, flat(*md), 4));
    EXPECT_EQ(md->getMaskValue(6, 6), 90);

    // All 0 beyond the paper: cut to the paper.
    delete list.replaceAt(0, makeMask(0, 10, 10, TPoint{3, 3}, std::vector<uint8_t>(100, 0)));
    // With no non-zero pixel, the result is just the paper rectangle at viewPos 0.
    ASSERT_TRUE(list.shrinkSize(0));
    EXPECT_EQ(list.getMask(0)->maskTC->imageSize.x, 4);
    EXPECT_EQ(list.getMask(0)->viewPos.x, 0);
}

TEST(MaskMngr, ExtendAndQueriesAgainstThePaper)
{
    FakeOwner paper;
    paper.size = sSize{4, 3};
    CMaskMngr list(&paper, 16);
    // Slot 0 covers paper x -1..0 and y 2..3, on a paper 4 x 3, so it pokes past the left and
    // bottom edges.
    delete list.replaceAt(0, makeMask(0, 2, 2, TPoint{1, -2}, {1, 2, 3, 4}));
    list.insertAt(1, makeMask(1, 5, 1, TPoint{0, 0}, {1, 1, 1, 1, 1}));
    list.insertAt(2, new CMaskData(2));
    sRect r{};
    EXPECT_FALSE(list.getMaskRect(list.getMask(0), r));  // reaches left of the paper
    EXPECT_EQ(r.x0, -1);
    EXPECT_EQ(r.y0, 2);
    // A slot without pixels has no rectangle.
    EXPECT_FALSE(list.getMaskRect(list.getMask(2), r));
    // Only the size is judged: slot 0 pokes outside the paper but is smaller than it, while slot 1
    // is 5 wide against 4.
    EXPECT_FALSE(list.hasExtendSize(0));
    EXPECT_TRUE(list.hasExtendSize(1));
    EXPECT_EQ(list.findLastIndexMaskImage(), 1);

    sRect all{{{0, 0, 0, 0}}};
    // The rectangles of the two slots with pixels are joined into all, and the call returns 2.
    // Slot 0 gives x from -1 and y to 4, and slot 1 gives x to 5.
    EXPECT_EQ(list.findMaxRect(all), 2);
    EXPECT_EQ(all.x0, -1);
    EXPECT_EQ(all.x1, 5);
    EXPECT_EQ(all.y1, 4);

    CMaskData* nmd = nullptr;
    // The union with the paper spans x -1..4 and y 0..4, which is 5 x 4 at viewPos (1, 0). Slot
    // 0's values land in columns 0..1 of rows 2..3.
    ASSERT_TRUE(list.makeExtendMask(list.getMask(0), nmd));
    std::unique_ptr<CMaskData> ext(nmd);
    EXPECT_EQ(ext->maskTC->imageSize.x, 5);
    EXPECT_EQ(ext->maskTC->imageSize.y, 4);
    EXPECT_EQ(ext->viewPos.x, 1);
    EXPECT_EQ(ext->viewPos.y, 0);
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 3, 4, 0, 0, 0},
                           flat(*ext), 5));
    // The two slots with pixels take one 4096-byte block each.
    EXPECT_EQ(list.calcMemSize(), 2 * 4096);
}

TEST(MaskMngr, AntsOfThePaperAreaOrOfTheWholeMask)
{
    FakeOwner paper;  // 4 x 4
    CMaskMngr list(&paper, 16);
    // 4 x 4 mask at (2, 2): pixel (3, 3) is paper (1, 1), pixel (0, 0) is paper (-2, -2).
    std::vector<uint8_t> px(16, 0);
    // Mask pixel (3, 3), index 15, is paper (1, 1).
    px[15] = 255;
    delete list.replaceAt(0, makeMask(0, 4, 4, TPoint{2, 2}, px));
    // An index of -1 uses the current slot and records it in idxAnts; the outline's first "on"
    // edge lies at paper (1, 1).
    ASSERT_TRUE(list.createAnts(sSize{4, 4}, -1));
    EXPECT_EQ(list.idxAnts, 0);
    ASSERT_TRUE(list.hasAnts());
    EXPECT_EQ(list.curAnts->xonList.getTable(0)[0].x, 1);
    EXPECT_EQ(list.curAnts->xonList.getTable(0)[0].y, 1);

    // A pixel off the paper shows only in the extended form: the outline in
    // mask pixels, the offset placing it on the canvas.
    px.assign(16, 0);
    px[0] = 255;
    delete list.replaceAt(0, makeMask(0, 4, 4, TPoint{2, 3}, px));
    // The only set pixel is mask (0, 0), which is paper (-2, -3), off the paper, so the paper-area
    // outline is empty and creation fails.
    EXPECT_FALSE(list.createAnts(sSize{4, 4}, 0));
    EXPECT_FALSE(list.hasAnts());
    ASSERT_TRUE(list.createAntsEx(0));
    EXPECT_EQ(list.curAnts->xonList.getTable(0)[0].x, 0);
    EXPECT_EQ(list.curAnts->xoffList.getTable(0)[0].x, 1);
    EXPECT_EQ(list.curAnts->yonList.getTable(0)[0].y, 0);
    TPoint placed{};
    list.getAntsOfs(placed);
    // The offset is minus viewPos, which moves mask coordinates onto paper coordinates.
    EXPECT_EQ(placed.x, -2);
    EXPECT_EQ(placed.y, -3);
    // The paper-area form places nothing.
    px[15] = 255;
    delete list.replaceAt(0, makeMask(0, 4, 4, TPoint{2, 3}, px));
    ASSERT_TRUE(list.createAnts(sSize{4, 4}, 0));
    list.getAntsOfs(placed);
    EXPECT_EQ(placed.x, 0);
    EXPECT_EQ(placed.y, 0);

    list.setAntsOfs(TPoint{5, 6});
    TPoint ofs{};
    list.getAntsOfs(ofs);
    EXPECT_EQ(ofs.y, 6);
    // Each walk advances the dash pattern. Once the outline is deleted, both deleting and walking
    // fail.
    const uint8_t dash = list.curAnts->curMask;
    EXPECT_TRUE(list.walkAnts());
    EXPECT_NE(list.curAnts->curMask, dash);
    EXPECT_TRUE(list.deleteAnts());
    EXPECT_FALSE(list.deleteAnts());
    EXPECT_FALSE(list.walkAnts());

    // An empty slot, or an index outside the list, has no outline.
    list.insertAt(1, new CMaskData(1));
    EXPECT_FALSE(list.createAnts(sSize{4, 4}, 1));
    EXPECT_FALSE(list.createAnts(sSize{4, 4}, 7));
}

// A view with scale 1, no rotation and no flip, which leaves positions unchanged.
struct IdentityView : IAntView {
    float GetZoomScale() const override { return 1.0f; }
    float viewSin() const override { return 0.0f; }
    float viewCos() const override { return 1.0f; }
    bool bVisReverse() const override { return false; }
    void convToViewPos(psPos) const override {}
};

TEST(MaskMngr, AntsAreDrawnThroughTheOwnersView)
{
    IdentityView view;
    FakeOwner paper;
    paper.view = &view;
    CMaskMngr list(&paper, 16);
    std::vector<uint8_t> px(16, 0);
    px[5] = px[6] = px[9] = px[10] = 255;  // the centre 2 x 2
    delete list.replaceAt(0, makeMask(0, 4, 4, TPoint{0, 0}, px));
    ASSERT_TRUE(list.createAnts(sSize{4, 4}, 0));
    TMTC dc;
    testsupport::loadPixels(dc, 6, 6, std::vector<uint32_t>(36, 0x12345678u));
    // The image is 6 x 6, but drawing stays within the given 4 x 4.
    ASSERT_TRUE(list.showAnts(&dc, sSize{4, 4}));
    EXPECT_NE(dc.getColor(1, 1), 0x12345678u);
    // Nothing beyond the given size is touched.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(dc.getColor(4, i), 0x12345678u);
        EXPECT_EQ(dc.getColor(i, 5), 0x12345678u);
    }
}

// An allocator that always fails, so every operation that needs a new block fails.
void* noBlocks(size_t) { return nullptr; }

TEST(MaskMngr, BlocksThatCannotBeHadChangeNothing)
{
    FakeOwner paper;
    CMaskMngr list(&paper, 16);
    // A 6 x 6 mask at viewPos (1, 1) covers the whole 4 x 4 paper, which lets the inversion below
    // run in place.
    delete list.replaceAt(0, makeMask(0, 6, 6, TPoint{1, 1}, std::vector<uint8_t>(36, 70)));
    list.getMask(0)->maskTC->setPixel(2, 2, 9);
    CMaskData* const before = list.getMask(0);
    const std::vector<uint8_t> pixels = flat(*before);
    const TChannel src = channelOf(2, 2, {1, 2, 3, 4});

    // The previous allocator is kept so it can be restored before the checks that follow.
    const blockImage::TBlockAllocProc prev = blockImage::setBlockAllocProc(noBlocks);
    CMaskData* old = nullptr;
    EXPECT_FALSE(list.replaceMask(0, &src, sSize{2, 2}, TPoint{0, 0}, old, matNew));
    EXPECT_FALSE(list.replaceMask(0, &src, sSize{2, 2}, TPoint{0, 0}, old, matAdd));
    EXPECT_EQ(list.duplicateMask(0), -1);
    EXPECT_FALSE(list.copyMask(0, 0, old));
    EXPECT_FALSE(list.cutOutside(0));
    EXPECT_FALSE(list.shrinkSize(0));
    // Covering the paper, it inverts in place and needs no memory.
    EXPECT_TRUE(list.invertMaskEx(0, old));
    EXPECT_EQ(list.makeResizeMaskHQ(0, sSize{8, 8}), nullptr);
    EXPECT_FALSE(list.changeResolutionOld(sSize{8, 8}));
    CMaskData* ext = nullptr;
    EXPECT_FALSE(list.makeExtendMask(before, ext));
    blockImage::setBlockAllocProc(prev);

    EXPECT_EQ(old, nullptr);
    ASSERT_EQ(list.getMaskCount(), 1);
    EXPECT_EQ(list.getMask(0), before);
    EXPECT_EQ(before->maskTC->imageSize.x, 6);
    // The in-place inversion needed no memory; undo it to compare.
    EXPECT_TRUE(list.invertMask(0));
    EXPECT_EQ(flat(*before), pixels);
}

}  // namespace
