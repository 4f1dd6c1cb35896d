#include "raster/block_vch.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "raster/ex_utils.h"
#include "raster/std_paint.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

namespace {

int committed(const CBlockVCH& m) { return int(m.getImageDataBytes() / 4096); }

std::vector<uint8_t> pixels(const CBlockVCH& m)
{
    std::vector<uint8_t> v;
    for (int y = 0; y < m.imageSize.y; ++y)
        for (int x = 0; x < m.imageSize.x; ++x) v.push_back(uint8_t(m.getColor(x, y)));
    return v;
}

std::vector<uint8_t> pixels(const TChannel& c)
{
    std::vector<uint8_t> v;
    for (int y = 0; y < c.m_dwHeight; ++y)
        for (int x = 0; x < c.m_dwWidth; ++x) v.push_back(c.getColor(x, y));
    return v;
}

sBox box(int x, int y, int w, int h) { return sBox{{{x, y, w, h}}}; }
sRect rect(int x0, int y0, int x1, int y1)
{
    sRect r{};
    r.x0 = x0, r.y0 = y0, r.x1 = x1, r.y1 = y1;
    return r;
}
std::vector<int> corners(const sRect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

// The 3 x 3 maximum or minimum of every pixel with clamped reads, written out
// by hand as the reference of the grow and shrink routines.
std::vector<uint8_t> filter3x3(const CBlockVCH& m, bool grow)
{
    const int w = m.imageSize.x, h = m.imageSize.y;
    std::vector<uint8_t> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = grow ? 0 : 255;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const int s = int(m.getColor(std::clamp(x + i, 0, w - 1), std::clamp(y + j, 0, h - 1)));
                    r = grow ? std::max(r, s) : std::min(r, s);
                }
            v.push_back(uint8_t(r));
        }
    return v;
}

// A sparse pattern over several blocks: scattered values, a solid run across
// the block boundary at x = 64 and a uniform block of 255.
void paintSparse(CBlockVCH& m, uint32_t seed)
{
    for (int i = 0; i < 60; ++i) {
        seed = seed * 134775813u + 1;
        const int x = int((seed >> 8) % uint32_t(m.imageSize.x)), y = int((seed >> 20) % uint32_t(m.imageSize.y));
        m.setPixel(x, y, (seed >> 3) & 255);
    }
    m.fillArea(box(60, 20, 8, 3), 200);
    if (m.imageSize.x >= 128 && m.imageSize.y >= 128) m.fillArea(box(64, 64, 64, 64), 255);
}

int g_allocs = 0;
int g_allocsLeft = 1 << 30;
void* countingAlloc(size_t n)
{
    ++g_allocs;
    return g_allocsLeft-- > 0 ? std::malloc(n) : nullptr;
}

struct AllocCounter {
    blockImage::TBlockAllocProc prev;
    AllocCounter() : prev(blockImage::setBlockAllocProc(countingAlloc)) { g_allocs = 0, g_allocsLeft = 1 << 30; }
    ~AllocCounter() { blockImage::setBlockAllocProc(prev); }
};

}  // namespace

TEST(BlockVCH, GridOfSixtyFourPixelBlocks)
{
    struct Case {
        int w, h;
        bool enabled;
        int cols, rows;
        sBox last;  // box of the last block
    };
    const Case cases[] = {
        {100, 100, true, 2, 2, box(64, 64, 36, 36)},
        {64, 64, true, 1, 1, box(0, 0, 64, 64)},
        {65, 1, true, 2, 1, box(64, 0, 1, 1)},
        {0, 5, false, 0, 0, {}},
        {5, 0, false, 0, 0, {}},
        {-3, 5, false, 0, 0, {}},
        {40000, 40000, false, 0, 0, {}},  // a hostile size gives an empty, disabled mask
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        CBlockVCH m(c.w, c.h);
        EXPECT_EQ(m.isEnable(), c.enabled);
        EXPECT_EQ(m.unitBytes, 4096u);
        EXPECT_EQ(m.getBlockCount(), c.cols * c.rows);
        if (!c.enabled) {
            EXPECT_FALSE(m.fillArea(box(0, 0, 10, 10), 255));
            continue;
        }
        EXPECT_EQ(m.repSize.x, c.cols);
        EXPECT_EQ(m.repSize.y, c.rows);
        const SBlockPack* last = m.getBlock(m.getBlockCount() - 1);
        EXPECT_EQ(std::vector<int>({last->box.x, last->box.y, last->box.w, last->box.h}),
                  std::vector<int>({c.last.x, c.last.y, c.last.w, c.last.h}));
        EXPECT_EQ(last->size.x, 64);
        EXPECT_EQ(last->bgCol.all, 0u);
        EXPECT_EQ(committed(m), 0);
        sRect r{};
        EXPECT_FALSE(m.findRect(r));
        EXPECT_FALSE(m.findBlockRect(r));
        EXPECT_EQ(m.getColor(c.w - 1, c.h - 1), 0u);
    }
}

TEST(BlockVCH, PixelAccessClampsOrReadsZeroOutside)
{
    CBlockVCH m(100, 100);
    m.setPixel(0, 5, 77);
    m.setPixel(99, 99, 9);
    EXPECT_EQ(committed(m), 2);
    EXPECT_EQ(m.pixelGet2(-1, 5), 0u);
    EXPECT_EQ(m.PixelGet(-1, 5), 77u);
    EXPECT_EQ(m.pixelGet2(100, 99), 0u);
    EXPECT_EQ(m.PixelGet(500, 500), 9u);
    EXPECT_EQ(m.getColor(200, 0), 0u);  // beyond the grid
    EXPECT_EQ(m.seekBlock(-5, 3, false), nullptr);
    EXPECT_EQ(m.seekBlock(64, 0, false), m.getBlock(1));

    // The block layout is binding: (x & 63, y & 63) at row * 64 + column.
    const SBlockPack* p = m.getBlock(3);
    EXPECT_EQ(p->vAddr[(99 & 63) * 64 + (99 & 63)], 9);
    *m.seekPixel(-10, 200) = 42;  // clamped to (0, 99)
    EXPECT_EQ(m.getColor(0, 99), 42u);
    EXPECT_EQ(committed(m), 3);

    // The view is a TChannel on the block, rows top-down.
    TVChannel* view = m.viewOf(p);
    EXPECT_EQ(view->getColor(35, 35), 9);
    EXPECT_TRUE(view->isTopDown());
    EXPECT_FALSE(view->Resize(10, 10));
    EXPECT_EQ(view->getImageDataBytes(), 4096);
}

TEST(BlockVCH, WholeFillsAndXorChangeOnlyUniformValues)
{
    CBlockVCH m(100, 100);
    EXPECT_TRUE(m.fillArea(box(0, 0, 100, 100), 255));
    EXPECT_EQ(committed(m), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.getBlock(i)->bgCol.all, 255u);
    sRect r{};
    ASSERT_TRUE(m.findRect(r));
    EXPECT_EQ(corners(r), std::vector<int>({0, 0, 100, 100}));

    m.FilterXor(255);
    EXPECT_EQ(committed(m), 0);
    EXPECT_FALSE(m.findBlockRect(r));

    // A part of a block commits it; the rest of the block keeps the old value.
    m.fillArea(box(0, 0, 100, 100), 10);
    EXPECT_TRUE(m.effectXor(box(60, 60, 10, 10), 255));
    EXPECT_EQ(committed(m), 4);
    EXPECT_EQ(m.getColor(60, 60), 245u);
    EXPECT_EQ(m.getColor(59, 60), 10u);
    EXPECT_EQ(m.getColor(70, 70), 10u);
    EXPECT_FALSE(m.effectXor(box(100, 0, 5, 5), 255));

    // The rectangle form writes its rectangle back clipped.
    sRect big = rect(-5, 90, 300, 120);
    EXPECT_TRUE(m.fillArea(big, 0));
    EXPECT_EQ(corners(big), std::vector<int>({0, 90, 100, 100}));
    EXPECT_EQ(m.getColor(50, 95), 0u);
    EXPECT_EQ(m.getColor(50, 89), 10u);
}

TEST(BlockVCH, FillOutsideFillsTheFourBands)
{
    struct Case {
        sRect r;
        bool result;
        int filled;  // pixels of 255 afterwards
    };
    const Case cases[] = {
        {rect(10, 10, 90, 90), true, 100 * 100 - 80 * 80},
        {rect(0, 0, 100, 100), false, 0},
        {rect(-20, -20, 300, 300), false, 0},
        {rect(0, 0, 100, 50), true, 100 * 50},
        {rect(120, 0, 200, 100), true, 100 * 100},  // entirely outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r.x0 << "," << c.r.y0 << "," << c.r.x1 << "," << c.r.y1);
        CBlockVCH m(100, 100);
        EXPECT_EQ(m.fillOutside(c.r, 255), c.result);
        const auto px = pixels(m);
        EXPECT_EQ(std::count(px.begin(), px.end(), uint8_t(255)), c.filled);
    }
    CBlockVCH m(100, 100);
    EXPECT_TRUE(m.fillOutside(box(10, 10, 80, 80), 7));
    EXPECT_EQ(m.getColor(9, 50), 7u);
    EXPECT_EQ(m.getColor(10, 50), 0u);
    EXPECT_EQ(m.getColor(89, 89), 0u);
    EXPECT_EQ(m.getColor(90, 89), 7u);
    EXPECT_EQ(m.getColor(50, 90), 7u);
}

TEST(BlockVCH, ShrinkMemoryReleasesUniformBlocks)
{
    CBlockVCH m(100, 100);
    m.setPixel(5, 5, 255);
    m.setPixel(5, 5, 0);  // erased: committed, all zero
    m.setPixel(70, 5, 1);
    m.fillArea(box(0, 64, 64, 36), 200);  // uniform edge block
    m.setPixel(3, 70, 200);               // committed, all 200 in its valid area and beyond
    sRect r{};
    ASSERT_TRUE(m.findBlockRect(r));
    EXPECT_EQ(corners(r), std::vector<int>({0, 0, 128, 128}));
    EXPECT_EQ(committed(m), 3);

    EXPECT_EQ(m.shrinkMemory(), 2);
    EXPECT_EQ(committed(m), 1);
    EXPECT_EQ(m.getBlock(0)->bgCol.all, 0u);
    EXPECT_EQ(m.getBlock(2)->bgCol.all, 200u);
    EXPECT_EQ(m.getColor(70, 5), 1u);
    EXPECT_EQ(m.getColor(3, 70), 200u);
    EXPECT_EQ(m.shrinkMemory(), 0);
}

TEST(BlockVCH, FindRectGivesExactBoundsWithoutAllocating)
{
    struct Case {
        std::vector<TPoint> on;
        bool found;
        sRect r;
    };
    const Case cases[] = {
        {{{64, 64}}, true, rect(64, 64, 65, 65)},
        {{{63, 10}, {64, 70}}, true, rect(63, 10, 65, 71)},
        {{{99, 0}, {0, 99}}, true, rect(0, 0, 100, 100)},
        {{{130, 5}, {2, 131}}, true, rect(2, 5, 131, 132)},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case with " << c.on.size() << " pixels");
        CBlockVCH m(132, 132);
        // Erased blocks are committed and all zero; the edge blocks' bytes
        // beyond the image edge are 255, which must not count.
        m.fillArea(box(0, 0, 132, 132), 255);
        m.setPixel(131, 131, 0);
        m.setPixel(5, 5, 0);
        m.fillArea(box(0, 0, 132, 132), 0);
        for (const TPoint& p : c.on) m.setPixel(p.x, p.y, 1);

        AllocCounter counter;
        const int64_t bytes = m.getImageDataBytes();
        sRect r{};
        EXPECT_TRUE(m.findBlockRect(r));
        ASSERT_EQ(m.findRect(r), c.found);
        if (c.found) {
            EXPECT_EQ(corners(r), corners(c.r));
        }
        EXPECT_EQ(g_allocs, 0);
        EXPECT_EQ(m.getImageDataBytes(), bytes);
    }
}

TEST(BlockVCH, RowsArePiecedAtBlockBoundaries)
{
    CBlockVCH m(100, 70);
    const uint8_t src[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(m.copyLine(60, 3, src, 10), 10);
    EXPECT_EQ(committed(m), 2);
    EXPECT_EQ(m.getColor(63, 3), 4u);
    EXPECT_EQ(m.getColor(64, 3), 5u);
    EXPECT_EQ(m.copyLine(95, 4, src, 10), 5);  // cut at the right edge
    EXPECT_EQ(m.getColor(99, 4), 5u);
    EXPECT_EQ(m.copyLine(0, 70, src, 10), 0);
    EXPECT_EQ(m.copyLine(0, -1, src, 10), 0);

    m.fillArea(box(0, 64, 64, 6), 33);  // uniform block (0, 1)
    uint8_t dst[12] = {};
    EXPECT_EQ(m.getLine(58, 3, dst, 8), 8);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8), std::vector<uint8_t>({0, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m.getLine(60, 66, dst, 12), 12);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 5), std::vector<uint8_t>({33, 33, 33, 33, 0}));
    EXPECT_EQ(m.getLine(0, 70, dst, 4), 0);
    EXPECT_EQ(committed(m), 2);  // reads do not commit
}

TEST(BlockVCH, CopiesWithFlatChannels)
{
    TChannel ch(70, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 70; ++x) *ch.seek(x, y) = uint8_t(x + y * 70);
    CBlockVCH m(100, 100);
    EXPECT_TRUE(m.copy(&ch, 30, 62));
    EXPECT_EQ(committed(m), 4);
    EXPECT_EQ(m.getColor(30, 62), 0u);
    EXPECT_EQ(m.getColor(99, 64), uint32_t(69 + 140));
    EXPECT_EQ(m.getColor(64, 63), uint32_t(34 + 70));
    EXPECT_FALSE(m.copy(&ch, 100, 0));

    // Back out: committed blocks byte for byte, uniform ones as a fill; with
    // fast, uniform blocks of 0 are skipped.
    CBlockVCH u(100, 100);
    u.fillArea(box(0, 0, 64, 64), 9);
    TChannel out(4, 2);
    for (bool fast : {false, true}) {
        out.PixelFill(5);
        EXPECT_TRUE(u.copyTo(&out, TPoint{0, 0}, box(62, 63, 4, 2), fast));
        const std::vector<uint8_t> expected =
            fast ? std::vector<uint8_t>{9, 9, 5, 5, 5, 5, 5, 5} : std::vector<uint8_t>{9, 9, 0, 0, 0, 0, 0, 0};
        EXPECT_TRUE(testsupport::gridsEqual(expected, pixels(out), 4));
    }
    TChannel whole(100, 100);
    EXPECT_TRUE(m.copyTo(&whole, 0, 0, false));
    EXPECT_TRUE(testsupport::gridsEqual(pixels(m), pixels(whole), 100));
}

TEST(BlockVCH, CopyAreaBetweenMasksFollowsThePieceRules)
{
    CBlockVCH src(128, 128);
    src.fillArea(box(0, 0, 64, 64), 100);  // uniform block (0, 0)
    src.setPixel(70, 70, 250);              // committed block (1, 1)
    CBlockVCH dst(128, 128);
    dst.setPixel(127, 0, 3);  // committed block (1, 0)

    // Whole blocks: a uniform source onto an uncommitted destination only
    // changes its value; onto a committed one it fills.
    EXPECT_TRUE(dst.copyArea(&src, 0, 0));
    EXPECT_EQ(committed(dst), 2);
    EXPECT_FALSE(dst.getBlock(0)->commit);
    EXPECT_EQ(dst.getBlock(0)->bgCol.all, 100u);
    EXPECT_EQ(dst.getColor(127, 0), 0u);
    EXPECT_EQ(dst.getColor(70, 70), 250u);
    EXPECT_TRUE(testsupport::gridsEqual(pixels(src), pixels(dst), 128));

    // Offsets pair pieces of two source blocks with two destination blocks.
    CBlockVCH moved(128, 128);
    EXPECT_TRUE(moved.copyArea(&src, TPoint{-2, 10}, box(0, 0, 128, 128)));
    for (int y = 10; y < 128; ++y)
        for (int x = 0; x < 126; ++x) ASSERT_EQ(moved.getColor(x, y), src.getColor(x + 2, y - 10)) << x << "," << y;
    EXPECT_EQ(moved.getColor(5, 9), 0u);

    // A put routine (maximum) combines; a uniform covered block goes through
    // the put once.
    CBlockVCH sum(128, 128);
    sum.fillArea(box(0, 0, 128, 128), 150);
    EXPECT_TRUE(sum.copyArea(&src, TPoint{0, 0}, box(0, 0, 128, 128),
                             [](uint8_t* d, uint32_t v) { *d = std::max<uint8_t>(*d, uint8_t(v)); }));
    EXPECT_FALSE(sum.getBlock(0)->commit);
    EXPECT_EQ(sum.getBlock(0)->bgCol.all, 150u);
    EXPECT_EQ(sum.getColor(70, 70), 250u);
    EXPECT_EQ(sum.getColor(71, 70), 150u);

    // Onto itself, shifted: reads see the mask as it was before the call.
    CBlockVCH self(&src);
    EXPECT_TRUE(self.copyArea(&self, TPoint{1, 1}, box(0, 0, 128, 128)));
    EXPECT_EQ(self.getColor(71, 71), 250u);
    EXPECT_EQ(self.getColor(72, 72), 0u);
    EXPECT_EQ(self.getColor(64, 64), 100u);  // from (63, 63)
}

TEST(BlockVCH, GrowIntoAMaskOfAnotherSize)
{
    CBlockVCH small(70, 10);
    small.setPixel(69, 9, 200);
    CBlockVCH big(150, 150);
    // The source's blocks (0, 0, 128, 64) grown by one and clipped; reads
    // beyond the source repeat its edge.
    ASSERT_TRUE(big.makeInflateFast(&small));
    EXPECT_EQ(big.getColor(68, 8), 200u);
    EXPECT_EQ(big.getColor(128, 64), 200u);
    EXPECT_EQ(big.getColor(129, 64), 0u);
    EXPECT_EQ(big.getColor(128, 65), 0u);
    EXPECT_EQ(big.getColor(100, 7), 0u);

    // A source whose content lies beyond the destination processes nothing.
    CBlockVCH far(150, 150), tiny(70, 10);
    far.setPixel(140, 140, 255);
    EXPECT_FALSE(tiny.makeInflateFast(&far));
    EXPECT_FALSE(tiny.makeDeflate(&far));
    EXPECT_EQ(committed(tiny), 0);
}

TEST(BlockVCH, InflateFastGrowsAcrossTheBlockBorderAndOldDoesNot)
{
    CBlockVCH src(192, 192);
    src.setPixel(64, 64, 255);
    CBlockVCH fast(192, 192), old(192, 192);
    ASSERT_TRUE(fast.makeInflateFast(&src));
    ASSERT_TRUE(old.makeInflateFast_Old(&src));
    sRect r{};
    ASSERT_TRUE(fast.findRect(r));
    EXPECT_EQ(corners(r), std::vector<int>({63, 63, 66, 66}));
    ASSERT_TRUE(old.findRect(r));
    EXPECT_EQ(corners(r), std::vector<int>({64, 64, 66, 66}));
    EXPECT_EQ(fast.getColor(63, 63), 255u);
    EXPECT_EQ(old.getColor(63, 63), 0u);
    // Fast wrote its grown rectangle (63..128), which touches all nine
    // blocks; _Old only block (1, 1).
    EXPECT_EQ(committed(fast), 9);
    EXPECT_EQ(committed(old), 1);

    CBlockVCH empty(192, 192), dst(192, 192);
    EXPECT_FALSE(dst.makeInflateFast(&empty));
    EXPECT_FALSE(dst.makeInflateFast_Old(&empty));
    EXPECT_FALSE(dst.makeDeflateFast(&empty));
    EXPECT_EQ(committed(dst), 0);
}

TEST(BlockVCH, GrowAndShrinkMatchTheThreeByThreeReference)
{
    struct Size {
        int w, h;
    };
    for (Size s : {Size{150, 140}, Size{64, 64}, Size{3, 70}, Size{1, 1}}) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        CBlockVCH src(s.w, s.h);
        paintSparse(src, uint32_t(s.w * 7 + s.h));
        const auto grown = filter3x3(src, true), shrunk = filter3x3(src, false);

        // The grown rectangle reaches every pixel that can change.
        CBlockVCH fast(s.w, s.h);
        ASSERT_TRUE(fast.makeInflateFast(&src));
        EXPECT_TRUE(testsupport::gridsEqual(grown, pixels(fast), s.w));

        // Over the non-empty blocks only, the fast and the plain forms agree.
        CBlockVCH oldFast(s.w, s.h), oldPlain(s.w, s.h), defFast(s.w, s.h), defPlain(s.w, s.h);
        ASSERT_TRUE(oldFast.makeInflateFast_Old(&src));
        ASSERT_TRUE(oldPlain.makeInflate(&src));
        ASSERT_TRUE(defFast.makeDeflateFast(&src));
        ASSERT_TRUE(defPlain.makeDeflate(&src));
        EXPECT_TRUE(testsupport::gridsEqual(pixels(oldPlain), pixels(oldFast), s.w));
        EXPECT_TRUE(testsupport::gridsEqual(pixels(defPlain), pixels(defFast), s.w));
        sRect blocks{};
        ASSERT_TRUE(src.findBlockRect(blocks));
        src.clipping(blocks);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                const bool in = x >= blocks.x0 && x < blocks.x1 && y >= blocks.y0 && y < blocks.y1;
                ASSERT_EQ(oldFast.getColor(x, y), in ? grown[size_t(y * s.w + x)] : 0u) << x << "," << y;
                ASSERT_EQ(defFast.getColor(x, y), in ? shrunk[size_t(y * s.w + x)] : 0u) << x << "," << y;
            }

        // The routines may work in place.
        CBlockVCH self(&src);
        ASSERT_TRUE(self.makeInflateFast(&self));
        EXPECT_TRUE(testsupport::gridsEqual(grown, pixels(self), s.w));
        CBlockVCH self2(&src), ref(&src);
        ASSERT_TRUE(self2.makeDeflate(&self2));
        ASSERT_TRUE(ref.makeDeflateFast(&src));
        EXPECT_TRUE(testsupport::gridsEqual(pixels(ref), pixels(self2), s.w));
    }
}

TEST(BlockVCH, DeflateOfAFullSelectionKeepsTheEdges)
{
    CBlockVCH src(100, 100);
    src.fillArea(box(0, 0, 100, 100), 255);
    CBlockVCH fast(100, 100), plain(100, 100);
    ASSERT_TRUE(fast.makeDeflateFast(&src));
    ASSERT_TRUE(plain.makeDeflate(&src));
    for (CBlockVCH* m : {&fast, &plain}) {
        const auto px = pixels(*m);
        EXPECT_EQ(std::count(px.begin(), px.end(), uint8_t(255)), 100 * 100);
    }
}

TEST(BlockVCH, MasksFromALayerReadItWithoutCommitting)
{
    CBlockVMTC layer(100, 70);
    layer.fillImageAll(0x00FF8040);
    layer.setAlphaAll(128);                 // uniform everywhere: R 255, G 128, B 64, A 128
    layer.setPixel(65, 5, 0xFF000000);      // opaque black
    layer.setPixel(66, 5, 0x80FFFFFF);      // half white
    layer.fillImage(box(0, 64, 32, 6), 0);  // one uniform block of another colour
    const int layerBlocks = int(layer.getImageDataBytes() / 4096);

    const uint32_t l = (255u * 19595 + 128u * 38469 + 64u * 7472) >> 16;
    struct Case {
        int kind;  // 0 luma, 1 inverted luma, 2 alpha
        uint32_t at00, at65, at66, at064;
    };
    const Case cases[] = {
        {0, stdPaint::mul255(l, 128), 0, stdPaint::mul255(255, 128), 0},
        {1, stdPaint::mul255(255 - l, 128), 255, 0, stdPaint::mul255(255, 128)},
        {2, 128, 255, 128, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CBlockVCH m(90, 80);
        m.fillArea(box(0, 0, 90, 80), 1);
        ASSERT_TRUE(c.kind == 2 ? m.makeFromMask(&layer) : m.makeFromValue(&layer, c.kind == 1));
        EXPECT_EQ(m.getColor(0, 0), c.at00);
        EXPECT_EQ(m.getColor(65, 5), c.at65);
        EXPECT_EQ(m.getColor(66, 5), c.at66);
        EXPECT_EQ(m.getColor(0, 64), c.at064);
        EXPECT_EQ(m.getColor(89, 69), c.at00);
        EXPECT_EQ(m.getColor(5, 75), 1u);  // below the layer: untouched
        // Block (0, 0) lies over uniform layer blocks of one colour: it stays
        // uniform. The others hold committed or differing layer blocks.
        EXPECT_FALSE(m.getBlock(0)->commit);
        EXPECT_EQ(committed(m), 3);
    }
    EXPECT_EQ(int(layer.getImageDataBytes() / 4096), layerBlocks);
}

TEST(BlockVCH, PreviewInterpolatesAsOpaqueGrey)
{
    CBlockVCH m(4, 2);
    const uint8_t row0[4] = {0, 100, 200, 255}, row1[4] = {50, 50, 50, 50};
    m.copyLine(0, 0, row0, 4);
    m.copyLine(0, 1, row1, 4);

    TMTC same(4, 2);
    m.makePreviewImg(&same, box(0, 0, 4, 2), box(0, 0, 4, 2));
    EXPECT_EQ(same.getColor(1, 0), 0xFF646464u);
    EXPECT_EQ(same.getColor(3, 1), 0xFF323232u);

    // Twice as large: the odd columns fall between two samples; the last
    // column's right neighbour is the sample itself.
    TMTC big(8, 1);
    big.PixelFill(0x12345678);
    m.makePreviewImg(&big, box(0, 0, 8, 1), box(0, 0, 4, 2));
    std::vector<uint32_t> expected = {0, 50, 100, 150, 200, 227, 255, 255};
    for (uint32_t& v : expected) v = 0xFF000000u | v * 0x010101u;
    std::vector<uint32_t> got;
    for (int x = 0; x < 8; ++x) got.push_back(big.getColor(x, 0));
    EXPECT_TRUE(testsupport::gridsEqual(expected, got, 8));

    // A source box with an offset maps by the ratio of the extents; samples
    // beyond the mask leave the pixel alone; columns beyond dst are not written.
    TMTC part(4, 1);
    part.PixelFill(0x11111111);
    m.makePreviewImg(&part, box(0, 0, 6, 1), box(2, 0, 3, 1));
    EXPECT_EQ(part.getColor(0, 0), 0xFFC8C8C8u);
    EXPECT_EQ(part.getColor(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(part.getColor(3, 0), 0xFFFFFFFFu);
    TMTC beyond(2, 1);
    beyond.PixelFill(0x11111111);
    m.makePreviewImg(&beyond, box(0, 0, 2, 1), box(4, 0, 2, 1));
    EXPECT_EQ(beyond.getColor(0, 0), 0x11111111u);
}

TEST(BlockVCH, ThumbnailsAverageTheirSamples)
{
    CBlockVCH m(100, 10);
    m.fillArea(box(0, 0, 100, 10), 90);
    m.fillArea(box(0, 0, 1, 10), 0);  // column 0 dark
    TMTC thumb(50, 5);
    thumb.PixelFill(0xDEADBEEF);
    m.FilterSmallenPart(&thumb, 0, 0, 50, 5, 0, 0, 100, 10);
    // nX = nY = 2: 3 x 3 samples; at x = 0 one sample column is dark.
    EXPECT_EQ(thumb.getColor(0, 0), 60u * 65793u);
    EXPECT_EQ(thumb.getColor(1, 0), 90u * 65793u);
    // Samples beyond the mask read 0: the last pixel has 2 x 2 of its 3 x 3 inside.
    EXPECT_EQ(thumb.getColor(49, 4), 40u * 65793u);

    // 16 samples in half-pixel steps: two of the four sample columns of x = 0 are dark.
    CBlockVCH d(50, 5);
    ASSERT_TRUE(m.FilterSmallenHQ(&d));
    EXPECT_EQ(d.getColor(0, 0), 45u);
    EXPECT_EQ(d.getColor(1, 1), 90u);
    EXPECT_EQ(d.getColor(49, 4), 90u);
    // A uniform result leaves no block committed.
    CBlockVCH flat(128, 128), half(64, 64);
    flat.fillArea(box(0, 0, 128, 128), 77);
    ASSERT_TRUE(flat.FilterSmallenHQ(&half));
    EXPECT_EQ(committed(half), 0);
    EXPECT_EQ(half.getColor(63, 63), 77u);
}

TEST(BlockVCH, CopyConstructorResizeAndBmpDump)
{
    CBlockVCH src(70, 3);
    src.fillArea(box(0, 0, 64, 3), 4);
    src.setPixel(69, 2, 200);
    CBlockVCH copy(&src);
    EXPECT_TRUE(testsupport::gridsEqual(pixels(src), pixels(copy), 70));
    EXPECT_EQ(committed(copy), 1);
    EXPECT_NE(copy.getBlock(1)->vAddr, src.getBlock(1)->vAddr);

    const std::string path = testsupport::makeTempDir("block_vch") + "/mask.bmp";
    ASSERT_TRUE(src.saveBmp(path));
    std::ifstream f(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), 1078u + 3 * 72);
    EXPECT_EQ(bytes[1078], 4);            // bottom row first
    EXPECT_EQ(bytes[1078 + 69], 200);     // (69, 2)
    EXPECT_EQ(bytes[1078 + 2 * 72], 4);   // top row last

    ASSERT_TRUE(copy.Resize(130, 1));
    EXPECT_EQ(copy.getBlockCount(), 3);
    EXPECT_EQ(committed(copy), 0);
    EXPECT_EQ(copy.getColor(0, 0), 0u);
    EXPECT_FALSE(copy.Resize(0, 1));
    EXPECT_FALSE(copy.isEnable());
}

TEST(BlockVCH, OutOfMemoryDropsWritesAndWarnsOnce)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped use(boxes);
    testsupport::CommitNotices notices;
    CBlockVCH m(256, 256);
    AllocCounter counter;
    g_allocsLeft = 2;
    m.fillArea(box(1, 1, 254, 254), 255);  // 12 edge blocks want memory, 2 get it
    EXPECT_EQ(committed(m), 2);
    EXPECT_EQ(m.getColor(200, 200), 0u);  // dropped
    EXPECT_EQ(m.getColor(100, 100), 255u);
    EXPECT_EQ(notices.count(), 1);
    m.setPixel(100, 100, 9);
    EXPECT_EQ(m.getColor(100, 100), 255u);
    EXPECT_EQ(notices.count(), 2);

    // Growing commits row by row; the rows of missing blocks are dropped.
    CBlockVCH grown(256, 256);
    EXPECT_TRUE(grown.makeInflateFast(&m));
    EXPECT_EQ(committed(grown), 0);
    EXPECT_EQ(notices.count(), 3);
}

// A mask's rows written as a band: a whole block of one value stays uniform.
TEST(BlockVCH, RowsOfOneValueCommitNothing)
{
    std::vector<uint8_t> rows(size_t(100) * 80, 90);
    for (int x = 0; x < 10; ++x) rows[size_t(70 * 100 + x)] = uint8_t(x);  // differs in block (0, 1)
    CBlockVCH banded(100, 80), byRow(100, 80);
    ASSERT_TRUE(banded.copyRows(0, 0, rows.data(), 100, 100, 80));
    for (int y = 0; y < 80; ++y) byRow.copyLine(0, y, rows.data() + size_t(y) * 100, 100);
    EXPECT_EQ(committed(banded), 1);  // the block that differs; the cut ones are whole too
    EXPECT_EQ(pixels(banded), pixels(byRow));
}
