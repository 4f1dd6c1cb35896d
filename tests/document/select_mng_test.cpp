/*
 * Checks the selection store through its public events. Each test builds a TSelectMng of a given
 * size and drives shape, all, disabled, stock, active and resize events on slot indices. It then
 * reads the slot's channel with pixelsOf and compares it with a byte grid from grid(), along with
 * the preview colours, the disabled flag and the m_maxSelect and m_activeSelect counters. Slot 0
 * exists from construction; higher slots appear only through stocking, and events on slots not yet
 * stocked return false.
 */
#include "document/select_mng.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "raster/channel_draw.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

using testsupport::gridsEqual;
using testsupport::pixelsOf;

namespace {

// Builds a row-major w*h mask of zeros with 255 inside the half-open rectangle [x0,x1) x [y0,y1).
// For example, grid(6,4,1,1,4,3) sets 3 x 2 = 6 bytes in rows 1-2 and columns 1-3. Equal corners
// such as (0,0,0,0) give an all-zero grid.
std::vector<uint8_t> grid(int w, int h, int x0, int y0, int x1, int y1)
{
    std::vector<uint8_t> g(size_t(w * h), 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) g[size_t(y * w + x)] = 255;
    return g;
}

// True when every pixel of tc equals c; an image with no pixels also gives true, since the loop
// never runs.
bool allOf(const TTC& tc, uint32_t c)
{
    for (uint32_t v : pixelsOf(tc))
        if (v != c) return false;
    return true;
}

// A new store has no stocked slots and slot 0 active but disabled. Its channel is blank, its
// preview is filled with 0xFFFFFFFF, it has no marching-ants buffer and it reports zero memory
// use.
TEST(SelectMng, FreshStoreHasOneDisabledBlankSlot)
{
    TSelectMng sm(6, 4);
    EXPECT_EQ(sm.m_maxSelect, 0u);
    EXPECT_EQ(sm.m_activeSelect, 0u);
    EXPECT_TRUE(sm.SelectDisabled(0));
    ASSERT_NE(sm.SelectImage(), nullptr);
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>(24, 0), pixelsOf(*sm.SelectImage()), 6));
    ASSERT_NE(sm.SelectPreview(0), nullptr);
    EXPECT_TRUE(allOf(*sm.SelectPreview(0), 0xFFFFFFFFu));
    EXPECT_EQ(sm.SelectAnts()->GetRegion(sm.SelectImage()), 0);
    EXPECT_EQ(sm.SelectAnts()->m_antbuf, nullptr);
    EXPECT_EQ(sm.GetUsedMemory(), 0);
    EXPECT_FALSE(sm.SelectOn(0, 0));
}

TEST(SelectMng, PreviewSizes)
{
    struct Case {
        int w, h, pw, ph;
    };
    // The long side of the preview becomes 48 and the short side shrinks with it but never below
    // 1. For example, 1000 x 10 gives 48 x 1, and a zero-wide canvas still gets a 1 x 1 preview.
    const Case cases[] = {{384, 96, 48, 13}, {96, 384, 13, 48}, {1000, 10, 48, 1}, {0, 10, 1, 1}};
    for (const Case& c : cases) {
        TSelectMng sm(c.w, c.h);
        const TTC* pv = sm.SelectPreview(0);
        ASSERT_NE(pv, nullptr);
        EXPECT_EQ(pv->m_dwWidth, c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(pv->m_dwHeight, c.ph) << c.w << "x" << c.h;
    }
}

TEST(SelectMng, RectangleCornersInAnyOrder)
{
    struct Case {
        int x1, y1, x2, y2;
        std::vector<uint8_t> want;
    };
    // Corners may come in any order and are clipped to the 6 x 4 channel, even at the INT32
    // extremes. A rectangle whose x corners are equal selects nothing. In every case the preview
    // is expected to be 0xFF000000 throughout, the full and empty results included.
    const Case cases[] = {
        {1, 1, 4, 3, grid(6, 4, 1, 1, 4, 3)},
        {4, 3, 1, 1, grid(6, 4, 1, 1, 4, 3)},
        {4, 1, 1, 3, grid(6, 4, 1, 1, 4, 3)},
        {-100, -5, 100, 50, grid(6, 4, 0, 0, 6, 4)},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, grid(6, 4, 0, 0, 6, 4)},
        {2, 2, 2, 3, grid(6, 4, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        TSelectMng sm(6, 4);
        ASSERT_TRUE(sm.EventSelectRect(0, c.x1, c.y1, c.x2, c.y2, BM_EQL));
        EXPECT_TRUE(gridsEqual(c.want, pixelsOf(*sm.SelectImage()), 6)) << c.x1 << "," << c.y1;
        EXPECT_FALSE(sm.SelectDisabled(0));
        EXPECT_TRUE(allOf(*sm.SelectPreview(0), 0xFF000000u));
    }
}

TEST(SelectMng, EveryShapeReplacesTheSlotWhateverTheMode)
{
    // The circle alone, as drawn into a blank channel.
    TChannel circle(12, 12);
    circle.PixelFill(0);
    channelDraw::zb11_DrawCircle(circle, 6.0f, 6.0f, 3.0f, 255, 1.0f, true, true);
    // Mode 77 is outside the named modes yet is accepted like the others. In each mode, the strip
    // over rows 0-1 drawn first is gone after the circle, which reaches only rows 3-9.
    for (int bm : {0, 1, 2, 3, 4, 77}) {
        TSelectMng sm(12, 12);
        ASSERT_TRUE(sm.EventSelectRect(0, 0, 0, 12, 2, BM_EQL));
        ASSERT_TRUE(sm.EventSelectCircle(0, 6.0f, 6.0f, 3.0f, bm));
        EXPECT_TRUE(gridsEqual(pixelsOf(circle), pixelsOf(*sm.SelectImage()), 12)) << bm;
        EXPECT_TRUE(sm.SelectOn(6, 6));
        EXPECT_FALSE(sm.SelectOn(0, 0));
    }
}

TEST(SelectMng, LinesPolygonsAllAndDisabled)
{
    TSelectMng sm(10, 10);
    // A 2-wide line along row 5 from x=1 to x=8 covers (4,5) and leaves row 0 untouched.
    ASSERT_TRUE(sm.EventSelectLine(0, 1.0f, 5.0f, 8.0f, 5.0f, 2.0f, BM_ADD));
    EXPECT_TRUE(sm.SelectOn(4, 5));
    EXPECT_FALSE(sm.SelectOn(4, 0));

    const TPoint square[] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    ASSERT_TRUE(sm.EventSelectPoly(0, square, 4, BM_EQL));
    EXPECT_TRUE(sm.SelectOn(5, 5));
    EXPECT_FALSE(sm.SelectOn(0, 5));
    // A null point array or a negative count is refused.
    EXPECT_FALSE(sm.EventSelectPoly(0, nullptr, 4, BM_EQL));
    EXPECT_FALSE(sm.EventSelectPoly(0, square, -1, BM_EQL));

    // A version-1.1 polygon may carry up to 65535 points.
    std::vector<TPoint> ring(65535);
    for (size_t i = 0; i < ring.size(); ++i) {
        // The points lie on a radius-4 circle around (5,5). Truncating them to integers repeats
        // many of them, so the polygon also carries duplicate points.
        const double a = double(i) * 6.283185307179586 / double(ring.size());
        ring[i] = TPoint{int32_t(5 + 4 * std::cos(a)), int32_t(5 + 4 * std::sin(a))};
    }
    ASSERT_TRUE(sm.EventSelectPoly(0, ring.data(), int32_t(ring.size()), BM_EQL));

    ASSERT_TRUE(sm.EventSelectAll(0));
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>(100, 255), pixelsOf(*sm.SelectImage()), 10));
    EXPECT_TRUE(allOf(*sm.SelectPreview(0), 0xFFFFFFFFu));
    EXPECT_FALSE(sm.SelectDisabled(0));
    // Points outside are limited into the channel.
    EXPECT_TRUE(sm.SelectOn(-5, 50));

    ASSERT_TRUE(sm.EventSelectDisabled(0));
    EXPECT_TRUE(sm.SelectDisabled(0));
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>(100, 0), pixelsOf(*sm.SelectImage()), 10));

    // Moves and clears have no effect.
    ASSERT_TRUE(sm.EventSelectAll(0));
    sm.EventSelectMove(0, 3, 3);
    sm.ClearSelect(0, 0, 0, 10, 10);
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>(100, 255), pixelsOf(*sm.SelectImage()), 10));
}

TEST(SelectMng, StockCopiesTheSlotAndEmptiesIt)
{
    TSelectMng sm(6, 4);
    ASSERT_TRUE(sm.EventSelectRect(0, 1, 1, 3, 3, BM_EQL));
    // Stocking copies slot 0 into the new slot 1 and then blanks slot 0. Slot 0 turns disabled
    // with its preview back to 0xFFFFFFFF, while the active index stays 0.
    ASSERT_TRUE(sm.EventSelectStock(0));
    EXPECT_EQ(sm.m_maxSelect, 1u);
    EXPECT_EQ(sm.m_activeSelect, 0u);
    EXPECT_TRUE(sm.SelectDisabled(0));
    EXPECT_FALSE(sm.SelectDisabled(1));
    EXPECT_TRUE(gridsEqual(grid(6, 4, 1, 1, 3, 3), pixelsOf(*sm.m_select[1].image), 6));
    EXPECT_TRUE(allOf(*sm.SelectPreview(1), 0xFF000000u));
    EXPECT_TRUE(allOf(*sm.SelectPreview(0), 0xFFFFFFFFu));

    // Any index up to m_maxSelect may become active.
    ASSERT_TRUE(sm.EventSelectActive(1));
    EXPECT_TRUE(sm.SelectOn(1, 1));
    TSelect rec;
    // Select fills rec from the active slot; the pointer check shows the record refers to the
    // slot's own channel.
    sm.Select(rec);
    EXPECT_EQ(rec.image, sm.m_select[1].image);
    EXPECT_FALSE(rec.disabled);
    // Above the last slot in use: unchanged.
    EXPECT_FALSE(sm.EventSelectActive(2));
    EXPECT_FALSE(sm.EventSelectActive(-1));
    EXPECT_EQ(sm.m_activeSelect, 1u);
}

TEST(SelectMng, SlotsOutsideTheStoreAreRefused)
{
    TSelectMng sm(4, 4);
    const TPoint tri[] = {{0, 0}, {3, 0}, {0, 3}};
    // Slot 5 is within the 32 but not set up; 32 and -1 are outside.
    for (int idx : {5, 31, 32, 1000, -1, INT32_MIN}) {
        EXPECT_FALSE(sm.EventSelectRect(idx, 0, 0, 2, 2, BM_EQL)) << idx;
        EXPECT_FALSE(sm.EventSelectCircle(idx, 1.0f, 1.0f, 1.0f, BM_EQL)) << idx;
        EXPECT_FALSE(sm.EventSelectLine(idx, 0.0f, 0.0f, 3.0f, 3.0f, 1.0f, BM_EQL)) << idx;
        EXPECT_FALSE(sm.EventSelectPoly(idx, tri, 3, BM_EQL)) << idx;
        EXPECT_FALSE(sm.EventSelectAll(idx)) << idx;
        EXPECT_FALSE(sm.EventSelectDisabled(idx)) << idx;
        EXPECT_FALSE(sm.EventSelectStock(idx)) << idx;
        EXPECT_EQ(sm.SelectPreview(idx), nullptr) << idx;
        EXPECT_TRUE(sm.SelectDisabled(idx)) << idx;
        EXPECT_FALSE(sm.ResizeSelectPreview(idx, 4, 4)) << idx;
    }
    EXPECT_EQ(sm.m_maxSelect, 0u);

    // Stocking fills the slots up to 31; one more is refused.
    for (uint32_t i = 1; i < 32; ++i) ASSERT_TRUE(sm.EventSelectStock(0)) << i;
    EXPECT_EQ(sm.m_maxSelect, 31u);
    // Once the store is full, stocking fails whether the source is slot 0 or slot 31, and the
    // counter stays at 31. Slot 31 itself still takes events.
    EXPECT_FALSE(sm.EventSelectStock(0));
    EXPECT_FALSE(sm.EventSelectStock(31));
    EXPECT_EQ(sm.m_maxSelect, 31u);
    EXPECT_TRUE(sm.EventSelectAll(31));
}

TEST(SelectMng, ResizeSetsEverySlotUpAtTheNewSize)
{
    // Resize turns every slot disabled, rebuilds each channel at the new size with zero pixels,
    // recomputes the preview (384 x 96 gives the 13-pixel height seen in PreviewSizes) and stores
    // the new width.
    TSelectMng sm(6, 4);
    ASSERT_TRUE(sm.EventSelectAll(0));
    ASSERT_TRUE(sm.EventSelectStock(0));
    ASSERT_TRUE(sm.EventSelectAll(0));
    sm.Resize(384, 96);
    for (int i : {0, 1}) {
        EXPECT_TRUE(sm.SelectDisabled(i)) << i;
        const TChannel* ch = sm.m_select[size_t(i)].image;
        ASSERT_EQ(ch->m_dwWidth, 384);
        EXPECT_EQ(ch->m_dwHeight, 96);
        EXPECT_EQ(ch->getColor(383, 95), 0);
        EXPECT_EQ(sm.SelectPreview(i)->m_dwHeight, 13);
    }
    EXPECT_EQ(sm.m_width, 384);
}

}  // namespace
