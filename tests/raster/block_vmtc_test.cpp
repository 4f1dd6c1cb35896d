#include "raster/block_vmtc.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/block_vch.h"
#include "raster/ex_utils.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

constexpr uint32_t kFresh = 0x00FFFFFF;

int committed(const CBlockVMTC& img) { return int(img.getImageDataBytes() / 4096); }

std::vector<int> corners(const sRect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

// A flat image with a pattern that varies in every byte.
void paintPattern(TMTC& img, uint32_t seed)
{
    for (int y = 0; y < img.m_dwHeight; ++y)
        for (int x = 0; x < img.m_dwWidth; ++x)
            img.seekBGRA(x, y)->all = (uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u) ^ seed) * 2246822519u;
}

int g_allocsLeft = 0;
void* limitedAlloc(size_t n) { return g_allocsLeft-- > 0 ? std::malloc(n) : nullptr; }

}  // namespace

TEST(BlockVMTC, FreshImageReadsTransparentWhiteWithoutMemory)
{
    CBlockVMTC img(100, 100);
    ASSERT_TRUE(img.isEnable());
    EXPECT_EQ(img.PixelGet(5, 5), kFresh);
    EXPECT_EQ(img.PixelGet(-50, 500), kFresh);
    EXPECT_EQ(img.getColor2(-1, 0), kFresh);
    EXPECT_EQ(img.getColor(200, 0), 0u);  // outside the grid
    sRect r;
    EXPECT_FALSE(img.findRect(r));
    EXPECT_FALSE(img.findBlockRect(r));
    EXPECT_FALSE(img.findVisibleRect(r));
    EXPECT_EQ(img.setupTraceRect(), 0);
    EXPECT_EQ(committed(img), 0);

    // 33 x 33: 2 x 2 blocks; the corner block's one valid pixel has a full buffer.
    CBlockVMTC odd(33, 33);
    ASSERT_EQ(odd.getBlockCount(), 4);
    const SBlockPack* corner = odd.getBlock(3);
    EXPECT_EQ(corners(exUtils::boxToRect(corner->box)), (std::vector<int>{32, 32, 33, 33}));
    odd.setPixel(32, 32, 0xFF000000);
    ASSERT_TRUE(corner->commit);
    EXPECT_EQ(odd.viewOf(corner)->m_dwWidth, 32);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(corner->vAddr)[1023], kFresh);  // beyond the edge: the old value
    EXPECT_EQ(odd.getColor(32, 32), 0xFF000000u);
}

// Fills, single writes, shrinkMemory and the bounds queries, with the number
// of committed blocks after each step.
TEST(BlockVMTC, AllocationFollowsThePieceRule)
{
    CBlockVMTC img(100, 100);  // 4 x 4 blocks, the last row and column 4 pixels wide

    img.fillImageAll(0xFF0000);  // whole blocks: values only
    EXPECT_EQ(committed(img), 0);
    for (int i = 0; i < img.getBlockCount(); ++i) EXPECT_EQ(img.getBlock(i)->bgCol.all, 0x00FF0000u);
    sRect r;
    EXPECT_FALSE(img.findBlockRect(r));

    img.setAlpha(box(0, 0, 16, 32), 255);  // half of block (0, 0)
    EXPECT_EQ(committed(img), 1);
    EXPECT_EQ(img.shrinkMemory(), 0);
    img.setAlpha(box(16, 0, 16, 32), 255);  // now the block is all one word
    EXPECT_EQ(img.shrinkMemory(), 1);
    EXPECT_EQ(committed(img), 0);
    EXPECT_EQ(img.getBlock(0)->bgCol.all, 0xFFFF0000u);

    // An edge block is covered whole by its valid area.
    img.setAlpha(box(96, 96, 4, 4), 128);
    EXPECT_EQ(committed(img), 0);
    EXPECT_EQ(img.getBlock(15)->bgCol.all, 0x80FF0000u);

    // findRect reads uniform blocks as they are: no commit.
    ASSERT_TRUE(img.findRect(r));
    EXPECT_EQ(corners(r), (std::vector<int>{0, 0, 100, 100}));
    EXPECT_EQ(committed(img), 0);
    ASSERT_TRUE(img.findBlockRect(r));  // whole squares, not clipped
    EXPECT_EQ(r.x1, 128);

    CBlockVMTC fresh(100, 100);
    fresh.setPixel(40, 3, 0xFF000000);
    EXPECT_EQ(committed(fresh), 1);
    EXPECT_TRUE(fresh.seekBlockBP(1, 0, false)->commit);
    EXPECT_EQ(fresh.getColor(41, 3), kFresh);  // filled with bgCol first
    ASSERT_TRUE(fresh.findRect(r));
    EXPECT_EQ(corners(r), (std::vector<int>{40, 3, 41, 4}));
    EXPECT_EQ(committed(fresh), 1);
    ASSERT_TRUE(fresh.findVisibleRect(r));  // the whole block holding the pixel
    EXPECT_EQ(corners(r), (std::vector<int>{32, 0, 64, 32}));
    EXPECT_EQ(fresh.setupTraceRect(), 1);
    EXPECT_EQ(fresh.rectTrace.rects[0].x0, 32);
    EXPECT_EQ(fresh.rectTrace.rects[0].x1, 64);

    // A committed block whose pixels are all transparent has no visible content.
    fresh.setPixel(40, 3, kFresh);
    fresh.setPixel(70, 70, 0x00123456);
    EXPECT_FALSE(fresh.findVisibleRect(r));
    EXPECT_FALSE(fresh.findRect(r));
    EXPECT_TRUE(fresh.findBlockRect(r));
    EXPECT_EQ(fresh.shrinkMemory(), 1);  // block (1, 0) is one word again; (2, 2) is not
    EXPECT_EQ(committed(fresh), 1);
}

// Area writes with boxes that straddle block edges give the same pixels as
// the same operations on a flat image.
// The tracer covers every block with content, in at most four rectangles;
// runs of blocks along a row and down a column make one.
TEST(BlockVMTC, TracerCoversEveryBlockWithContent)
{
    CBlockVMTC img(330, 260);  // 11 x 9 blocks, the last column and row partial
    for (const TPoint& p : {TPoint{40, 5}, TPoint{70, 5}, TPoint{100, 5}, TPoint{40, 40}, TPoint{100, 40},
                            TPoint{250, 100}, TPoint{329, 259}, TPoint{0, 170}, TPoint{200, 170}})
        img.setPixel(p.x, p.y, 0x80112233);
    img.maskImage(box(288, 0, 32, 32), 0xFFFFFFFF, 0x40FFFFFF);  // a uniform block with alpha
    const int n = img.setupTraceRect();
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 4);
    int blocks = 0;
    for (int i = 0; i < img.getBlockCount(); ++i) {
        const SBlockPack* b = img.getBlock(i);
        if (!b->commit && b->bgCol.A == 0) continue;
        ++blocks;
        const sRect r = exUtils::boxToRect(b->box);
        bool inside = false;
        for (int k = 0; k < n; ++k) {
            const sRect& t = img.rectTrace.rects[k];
            inside |= t.x0 <= r.x0 && t.y0 <= r.y0 && r.x1 <= t.x1 && r.y1 <= t.y1;
        }
        EXPECT_TRUE(inside) << "block " << i;
    }
    EXPECT_EQ(blocks, 10);

    CBlockVMTC band(330, 260);
    band.maskImage(box(32, 64, 200, 96), 0xFFFFFFFF, 0xFF000000);
    ASSERT_EQ(band.setupTraceRect(), 1);
    EXPECT_EQ(corners(band.rectTrace.rects[0]), (std::vector<int>{32, 64, 256, 160}));
}

TEST(BlockVMTC, AreaWritesMatchAFlatImage)
{
    CBlockVMTC img(70, 45);
    TMTC ref(70, 45);
    ref.fillAll(kFresh);

    struct Step {
        sBox b;
        uint32_t mask, data;
        bool xorOp;
    };
    const Step steps[] = {
        {box(5, 3, 40, 30), 0x00FFFFFF, 0x00336699, false}, {box(-10, 20, 200, 5), 0xFF000000, 0x80000000, false},
        {box(30, 0, 3, 45), 0xFFFFFFFF, 0xFF102030, false}, {box(0, 0, 64, 32), 0, 0x00FFFF00, true},
        {box(60, 40, 20, 20), 0xFF00FF00, 0x12345678, false}, {box(0, 0, 70, 45), 0, 0x01010101, true},
    };
    for (const Step& s : steps) {
        sBox b = s.b, rb = s.b;
        if (s.xorOp) {
            img.effectXor(b, s.data);
            ref.effectXor(rb, s.data);
        } else {
            img.maskImage(b, s.mask, s.data);
            ref.maskImage(rb, s.mask, s.data);
        }
        ASSERT_TRUE(testsupport::gridsEqual(pixelsOf(ref), pixelsOf(img), 70));
    }

    // Rows of one plane, cut at block boundaries.
    std::vector<uint8_t> row(80);
    for (int i = 0; i < 80; ++i) row[i] = uint8_t(i * 7);
    EXPECT_EQ(img.copyLine(30, 10, 3, row.data(), 80), 40);  // cut at the right edge
    for (int i = 0; i < 40; ++i) ref.seekBGRA(30 + i, 10)->A = row[i];
    EXPECT_TRUE(testsupport::gridsEqual(pixelsOf(ref), pixelsOf(img), 70));
    std::vector<uint8_t> back(40, 0);
    EXPECT_EQ(img.getLine(30, 10, 3, back.data(), 40), 40);
    EXPECT_EQ(back, std::vector<uint8_t>(row.begin(), row.begin() + 40));
    EXPECT_EQ(img.copyLine(0, 45, 0, row.data(), 5), 0);  // row out of range
    EXPECT_EQ(img.copyLine(0, 0, 4, row.data(), 5), 0);   // plane out of range
}

TEST(BlockVMTC, RowsCommitOnlyWhenWritten)
{
    CBlockVMTC img(100, 40);
    std::vector<uint8_t> row(10, 0xAB);
    EXPECT_EQ(img.copyLine(30, 0, 3, row.data(), 10), 10);  // pixels 30..31 and 32..39
    EXPECT_EQ(committed(img), 2);
    EXPECT_EQ(img.getColor(31, 0), 0xABFFFFFFu);
    EXPECT_EQ(img.getColor(32, 0), 0xABFFFFFFu);
    EXPECT_EQ(img.getColor(40, 0), kFresh);

    std::vector<uint8_t> out(100);
    EXPECT_EQ(img.getLine(0, 0, 2, out.data(), 100), 100);  // reads uniform blocks without committing
    EXPECT_EQ(committed(img), 2);
    EXPECT_EQ(out[99], 0xFF);

    // 1-bit rows: x rounded down to 8, MSB first, set bit black, alpha kept.
    const uint8_t bits[] = {0x81, 0x40};
    EXPECT_EQ(img.copyLine1(5, 1, bits, 2), 2);
    EXPECT_EQ(img.getColor(0, 1), 0x00000000u);
    EXPECT_EQ(img.getColor(1, 1), kFresh);
    EXPECT_EQ(img.getColor(7, 1), 0x00000000u);
    EXPECT_EQ(img.getColor(9, 1), 0x00000000u);
    EXPECT_EQ(img.getColor(8, 1), kFresh);
    const uint8_t many[20] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(img.copyLine1(64, 2, many, 20), 5);  // cut to the row: (100 + 7) / 8 - 8
    EXPECT_EQ(img.getColor(99, 2), 0x00000000u);
}

TEST(BlockVMTC, CopiesBetweenLayerImages)
{
    CBlockVMTC src(64, 64), dst(100, 100);
    src.fillImage(box(0, 0, 32, 32), 0x0000FF);  // block (0, 0) blue, uniform
    src.setAlphaAll(200);
    src.setPixel(40, 40, 0xFF112233);  // block (1, 1) committed
    ASSERT_EQ(committed(src), 1);

    // Aligned copy: uniform blocks stay uniform.
    ASSERT_TRUE(dst.copyArea(&src));
    EXPECT_EQ(committed(dst), 1);
    EXPECT_EQ(dst.seekBlockBP(0, 0, false)->bgCol.all, 0xC80000FFu);
    EXPECT_EQ(dst.getColor(40, 40), 0xFF112233u);

    // Unaligned copy: compare with the same copy on flat images.
    CBlockVMTC d2(100, 100);
    d2.fillImageAll(0x00FF00);
    ASSERT_TRUE(d2.copyArea(&src, TPoint{50, 7}, box(10, 5, 50, 50)));
    TMTC fsrc(64, 64), fdst(100, 100);
    src.bltTo(&fsrc, 0, 0, 255, false);
    fdst.fillAll(0x0000FF00);
    fdst.copyArea(&fsrc, TPoint{50, 7}, box(10, 5, 50, 50));
    EXPECT_TRUE(testsupport::gridsEqual(pixelsOf(fdst), pixelsOf(d2), 100));

    // A copy keeps the blocks and values with own buffers.
    CBlockVMTC copy(&src);
    EXPECT_EQ(committed(copy), 1);
    EXPECT_NE(copy.seekBlockBP(1, 1, false)->vAddr, src.seekBlockBP(1, 1, false)->vAddr);
    EXPECT_EQ(pixelsOf(copy), pixelsOf(src));
}

TEST(BlockVMTC, ExchangeWithFlatImages)
{
    CBlockVMTC img(64, 32);
    img.fillImage(box(0, 0, 32, 32), 0x0000FF);  // block 0: uniform 0x000000FF (transparent blue)
    img.setPixel(33, 0, 0xFF00FF00);            // block 1 committed, white elsewhere

    TMTC dst(64, 32);
    dst.fillAll(0xFF000000);
    ASSERT_TRUE(img.bltTo(&dst, 0, 0, 128, false));
    EXPECT_EQ(dst.getColor(5, 5), 0x000000FFu);    // uniform: the plain value at any opacity
    EXPECT_EQ(dst.getColor(33, 0), 0xFF008000u);   // committed: blended, target alpha kept
    EXPECT_EQ(dst.getColor(40, 5), 0xFF808080u);

    dst.fillAll(0xFF000000);
    img.bltTo(&dst, 0, 0, 255, true);  // fast: transparent uniform blocks skipped
    EXPECT_EQ(dst.getColor(5, 5), 0xFF000000u);
    EXPECT_EQ(dst.getColor(33, 0), 0xFF00FF00u);

    // bltFrom commits what it touches; the round trip is exact at 255.
    TMTC pat(50, 20);
    paintPattern(pat, 7);
    CBlockVMTC back(64, 32);
    ASSERT_TRUE(back.bltFrom(&pat, 10, 6, 255));
    EXPECT_EQ(committed(back), 2);
    TMTC out(50, 20);
    back.bltTo(&out, TPoint{0, 0}, box(10, 6, 50, 20), 255, false);
    EXPECT_EQ(pixelsOf(out), pixelsOf(pat));

    // Painting a colour through a channel.
    TChannel ch(40, 2);
    ch.PixelFill(0);
    *ch.seek(35, 1) = 255;
    CBlockVMTC painted(64, 32);
    ASSERT_TRUE(painted.bltFromCH(&ch, TPoint{0, 0}, box(0, 0, 40, 2), 0xFFFF0000, stdPaint::putAlphaRGB));
    EXPECT_EQ(painted.getColor(35, 1), 0x00FF0000u);
    EXPECT_EQ(painted.getColor(34, 1), kFresh);
}

// A stroke's end copies its whole box back from the work image, which holds
// the layer's own pixels outside the stroke: the blocks it does not change
// stay uncommitted (uniform ones with their own value too), and the pixels
// are those of the flat image, block aligned or not, up to the ragged edge.
TEST(BlockVMTC, CopyBackCommitsOnlyWhatChanged)
{
    struct SCase {
        int w, h;    // block image (the last column and row ragged when not 32s)
        TPoint at;   // where the flat image goes
        sBox paint;  // the stroke, in flat image pixels
        int blocks;  // committed afterwards
    };
    const SCase cases[] = {
        {128, 96, {0, 0}, box(40, 40, 10, 10), 1 + 1},   // inside block (1, 1), plus the committed block
        {128, 96, {16, 8}, box(40, 40, 10, 10), 2 + 1},  // off the grid: across blocks (1, 1) and (2, 1)
        {100, 70, {0, 0}, box(96, 64, 4, 6), 1 + 1},     // the ragged corner block
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.w);
        CBlockVMTC layer(c.w, c.h);
        layer.fillImage(box(64, 0, 32, 32), 0x000000FF);  // block (2, 0): uniform, not the blank value
        layer.setPixel(5, 40, 0xFF102030);                // block (0, 1): committed
        const int before = committed(layer);
        ASSERT_EQ(before, 1);
        TMTC flow(c.w - c.at.x, c.h - c.at.y);
        layer.bltTo(&flow, TPoint{0, 0}, box(c.at.x, c.at.y, flow.m_dwWidth, flow.m_dwHeight), 255, false);
        flow.fillBoxC(c.paint, 0xFF00AA00);
        ASSERT_TRUE(layer.bltFrom(&flow, c.at, box(0, 0, flow.m_dwWidth, flow.m_dwHeight), 255));
        EXPECT_EQ(committed(layer), c.blocks);
        EXPECT_EQ(layer.seekBlockBP(2, 0, false)->bgCol.all, 0x000000FFu);
        TMTC back(flow.m_dwWidth, flow.m_dwHeight);
        layer.bltTo(&back, TPoint{0, 0}, box(c.at.x, c.at.y, flow.m_dwWidth, flow.m_dwHeight), 255, false);
        EXPECT_EQ(pixelsOf(back), pixelsOf(flow));
    }
}

TEST(BlockVMTC, AlphaPlanesAndByteRects)
{
    CBlockVMTC img(40, 40);
    img.setAlphaAll(255);
    SByteRect rect{};
    ASSERT_TRUE(vtc::copyAlphaToByteRect(rect, &img, box(30, 30, 20, 20)));
    EXPECT_EQ(rect.width, 10);
    EXPECT_EQ(rect.buffer[0], 255);
    rect.buffer[0] = 7;
    ASSERT_TRUE(vtc::copyByteRectToAlpha(rect, &img, TPoint{30, 30}));
    EXPECT_EQ(img.getColor(30, 30), 0x07FFFFFFu);
    EXPECT_EQ(img.getColor(31, 30), 0xFFFFFFFFu);
    EXPECT_EQ(committed(img), 1);  // only block (0, 0) holds the changed pixel
    exUtils2::freeByteRect(rect);

    SByteRect full{};
    ASSERT_TRUE(exUtils2::allocByteRect(full, 40, 40));
    full.buffer[0] = 99;
    ASSERT_TRUE(vtc::swapAlphaWithByteRect(full, &img));
    EXPECT_EQ(img.getColor(0, 0), 0x63FFFFFFu);
    EXPECT_EQ(full.buffer[0], 0xFF);
    EXPECT_EQ(full.buffer[30 * 40 + 30], 7);
    SByteRect wrong{};
    ASSERT_TRUE(exUtils2::allocByteRect(wrong, 40, 39));
    EXPECT_FALSE(vtc::swapAlphaWithByteRect(wrong, &img));
    exUtils2::freeByteRect(full);
    exUtils2::freeByteRect(wrong);
}

// A block that cannot be allocated drops its writes; one warning per call.
TEST(BlockVMTC, OutOfMemoryDropsWritesAndWarnsOnce)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped use(boxes);
    testsupport::CommitNotices notices;
    CBlockVMTC img(320, 320);
    g_allocsLeft = 2;
    auto prev = blockImage::setBlockAllocProc(limitedAlloc);

    img.setAlpha(box(1, 1, 318, 318), 255);  // 100 blocks want memory, 2 get it
    EXPECT_EQ(committed(img), 2);
    EXPECT_EQ(notices.count(), 1);
    img.setPixel(300, 300, 0xFF000000);
    EXPECT_EQ(img.getColor(300, 300), kFresh);
    *img.seekPixelNC(310, 310) = sBGRA{{{1, 2, 3, 4}}};
    EXPECT_EQ(img.getColor(310, 310), kFresh);
    EXPECT_EQ(notices.count(), 3);

    blockImage::setBlockAllocProc(prev);
    img.setPixel(300, 300, 0xFF000000);
    EXPECT_EQ(img.getColor(300, 300), 0xFF000000u);
    EXPECT_EQ(notices.count(), 3);
}

// The file reader hands over buffers it has unpacked: the block takes the
// bytes as they are (no fill), gets its view and its tracer rectangle; a
// committed block copies them; a row without memory frees the buffer.
TEST(BlockVMTC, AdoptedBuffersKeepTheirBytes)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped use(boxes);
    testsupport::CommitNotices notices;
    CBlockVCH mask(128, 64);
    CBlockVMTC img(100, 70);
    auto filled = [](uint32_t seed) {
        auto* b = static_cast<uint8_t*>(blockImage::allocBlock(4096));
        for (int i = 0; i < 1024; ++i) reinterpret_cast<uint32_t*>(b)[i] = seed + uint32_t(i);
        return b;
    };
    ASSERT_TRUE(img.adoptBlock(2, 1, filled(0xA0000000u)));
    const SBlockPack* p = img.peekBlockBP(2, 1);
    ASSERT_TRUE(p->commit);
    ASSERT_NE(img.viewOf(p), nullptr);
    EXPECT_EQ(img.viewOf(p)->getColor(3, 2), 0xA0000000u + 67);
    EXPECT_EQ(img.getColor(64 + 31, 32 + 31), 0xA0000000u + 1023);
    EXPECT_EQ(img.getColor(0, 0), kFresh);
    EXPECT_EQ(committed(img), 1);
    EXPECT_EQ(img.rectTrace.cnt, 1);

    ASSERT_TRUE(img.adoptBlock(2, 1, filled(0xB0000000u)));  // committed: copied
    EXPECT_EQ(img.getColor(64, 32), 0xB0000000u);
    EXPECT_EQ(committed(img), 1);

    ASSERT_TRUE(mask.adoptBlock(1, 0, filled(0x04030201u)));
    EXPECT_EQ(mask.getColor(64, 0), 0x01u);
    EXPECT_EQ(mask.getColor(65, 0), 0x02u);

    EXPECT_FALSE(img.adoptBlock(4, 0, filled(0)));  // outside the grid
    auto prev = blockImage::setRowAllocProc([](size_t) -> void* { return nullptr; });
    EXPECT_FALSE(img.adoptBlock(0, 0, filled(0xC0000000u)));
    blockImage::setRowAllocProc(prev);
    EXPECT_EQ(img.getColor(0, 0), kFresh);
    EXPECT_EQ(committed(img), 1);
    EXPECT_EQ(notices.count(), 1);
}

// Rows written as a band keep pieces of one value uniform blocks: what a
// decoded picture costs follows what it holds. The bytes are those of
// writing each row on its own.
TEST(BlockVMTC, PlaneRowsOfOneValueCommitNothing)
{
    struct Case {
        const char* what;
        sBox at;
        uint32_t planes;
        uint8_t (*value)(int x, int y);
        int commits, rows;
    };
    const Case cases[] = {
        {"the fresh value over part of a block", box(5, 5, 10, 10), 1, [](int, int) { return uint8_t(255); }, 0, 0},
        // 100 x 70: the last column and row of blocks are cut, still whole.
        {"one value over every block", box(0, 0, 100, 70), 8, [](int, int) { return uint8_t(200); }, 0, 3},
        {"one value over part of a block", box(5, 5, 10, 10), 8, [](int, int) { return uint8_t(200); }, 1, 1},
        {"values that differ", box(30, 0, 4, 40), 2, [](int x, int y) { return uint8_t((x + y) & 1); }, 4, 2},
        {"grey into three planes", box(0, 32, 64, 32), 7, [](int x, int) { return uint8_t(x * 3); }, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> rows(size_t(c.at.w) * size_t(c.at.h));
        for (int y = 0; y < c.at.h; ++y)
            for (int x = 0; x < c.at.w; ++x) rows[size_t(y * c.at.w + x)] = c.value(c.at.x + x, c.at.y + y);
        CBlockVMTC banded(100, 70), byRow(100, 70);
        ASSERT_TRUE(banded.copyPlaneRows(c.at.x, c.at.y, c.planes, rows.data(), size_t(c.at.w), c.at.w, c.at.h));
        for (int p = 0; p < 4; ++p)
            if (c.planes & (1u << p))
                for (int y = 0; y < c.at.h; ++y)
                    byRow.copyLine(c.at.x, c.at.y + y, p, rows.data() + size_t(y * c.at.w), c.at.w);
        EXPECT_EQ(committed(banded), c.commits);
        EXPECT_EQ(banded.getRowCount(), c.rows);
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 100; ++x) ASSERT_EQ(banded.getColor(x, y), byRow.getColor(x, y)) << x << "," << y;
        // A uniform block that became visible is one the compositing visits.
        TPoint d{0, 0};
        sBox all = box(0, 0, 100, 70);
        EXPECT_EQ(banded.intersectTraceRect(0, d, all), c.commits > 0 || c.planes == 8);
    }
    // Rows cut at the image's edges.
    CBlockVMTC img(40, 40);
    const std::vector<uint8_t> seven(16, 7);
    EXPECT_TRUE(img.copyPlaneRows(36, -2, 8, seven.data(), 4, 4, 4));
    EXPECT_EQ(img.getColor(39, 0), 0x07FFFFFFu);
    EXPECT_EQ(img.getColor(39, 2), kFresh);
    EXPECT_FALSE(img.copyPlaneRows(40, 0, 8, seven.data(), 4, 4, 4));
}
