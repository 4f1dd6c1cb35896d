// What a PSD import holds follows what the file holds: uniform parts of a
// layer stay uniform blocks, a file that would hold more than its size
// allows is refused before it gets there, and memory that runs out refuses
// the file without a half-read document or a box shown on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <zlib.h>

#include "document/layer_data.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "recording/psd_exchange.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using namespace psdExchange;
using namespace psdFile;

// ---- a writer of the few PSD shapes these tests need (big-endian) ----

void be(std::vector<uint8_t>& b, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

void section(std::vector<uint8_t>& b, const std::vector<uint8_t>& body)
{
    be(b, body.size(), 4);
    b.insert(b.end(), body.begin(), body.end());
}

// One channel's bytes: ZIP (compression 2) of its rows.
std::vector<uint8_t> zipChannel(const std::vector<uint8_t>& rows)
{
    uLongf n = compressBound(uLong(rows.size()));
    std::vector<uint8_t> out(2 + n);
    out[1] = 2;
    EXPECT_EQ(compress2(out.data() + 2, &n, rows.data(), uLong(rows.size()), 9), Z_OK);
    out.resize(2 + n);
    return out;
}

struct Layer {
    int32_t left, top, right, bottom;
    // The byte of plane k (0 transparency, 1 red, 2 green, 3 blue) at paper (x, y).
    std::function<uint8_t(int k, int32_t x, int32_t y)> value;
};

// An RGB file of w x h with the layers and no merged image data (a file
// with layers is read from its layers).
std::vector<uint8_t> psdBytes(int32_t w, int32_t h, const std::vector<Layer>& layers)
{
    std::vector<uint8_t> b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    be(b, 3, 2);
    be(b, uint32_t(h), 4);
    be(b, uint32_t(w), 4);
    be(b, 8, 2);
    be(b, 3, 2);
    be(b, 0, 4);  // colour-mode data
    be(b, 0, 4);  // resources
    std::vector<uint8_t> info, data;
    be(info, layers.size(), 2);
    for (const Layer& L : layers) {
        be(info, uint32_t(L.top), 4);
        be(info, uint32_t(L.left), 4);
        be(info, uint32_t(L.bottom), 4);
        be(info, uint32_t(L.right), 4);
        be(info, 4, 2);
        const int16_t ids[4] = {-1, 0, 1, 2};
        for (int k = 0; k < 4; ++k) {
            std::vector<uint8_t> rows;
            for (int32_t y = L.top; y < L.bottom; ++y)
                for (int32_t x = L.left; x < L.right; ++x) rows.push_back(L.value(k, x, y));
            const std::vector<uint8_t> ch = zipChannel(rows);
            be(info, uint16_t(ids[k]), 2);
            be(info, ch.size(), 4);
            data.insert(data.end(), ch.begin(), ch.end());
        }
        info.insert(info.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 8, 0});
        section(info, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // no mask, no ranges, empty name
    }
    info.insert(info.end(), data.begin(), data.end());
    if (info.size() % 2) info.push_back(0);
    std::vector<uint8_t> lm;
    section(lm, info);
    be(lm, 0, 4);
    section(b, lm);
    be(b, 0, 2);  // merged image: raw, cut
    return b;
}

// Layers 1 pixel wide down the whole of a 10000-square paper, their rows
// alternating, so that every block they meet must be had: 7.6 MB each.
std::vector<uint8_t> columnsFile(int count)
{
    std::vector<Layer> layers;
    for (int i = 0; i < count; ++i)
        layers.push_back({i * 1000, 0, i * 1000 + 1, 10000, [](int, int32_t, int32_t y) { return uint8_t(y & 1 ? 255 : 0); }});
    return psdBytes(10000, 10000, layers);
}

// Counts the block and row memory the tiled images take.
struct CountedAllocs {
    static inline int64_t blocks = 0, bytes = 0;
    static void* block(size_t n)
    {
        ++blocks;
        bytes += int64_t(n);
        return std::aligned_alloc(64, (n + 63) & ~size_t(63));
    }
    static void* row(size_t n)
    {
        bytes += int64_t(n);
        return std::malloc(n);
    }
    CountedAllocs()
        : oldBlock(blockImage::setBlockAllocProc(block)), oldRow(blockImage::setRowAllocProc(row))
    {
        blocks = bytes = 0;
    }
    ~CountedAllocs()
    {
        blockImage::setBlockAllocProc(oldBlock);
        blockImage::setRowAllocProc(oldRow);
    }
    blockImage::TBlockAllocProc oldBlock, oldRow;
};

struct PsdImportCost : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    testsupport::CommitNotices notices;
};

// A layer of one colour costs the blocks its bounds cut, not its area: the
// 23000-square layer of zeros in 2 MB took 2.14 GB. The pixels are those
// of the file.
TEST_F(PsdImportCost, AUniformLayerHoldsOnlyTheBlocksItsEdgesCut)
{
    const uint8_t bgra[4] = {255, 200, 0, 9};
    const std::vector<uint8_t> file =
        psdBytes(1024, 1024, {{40, 40, 1000, 990, [&](int k, int32_t, int32_t) { return bgra[k]; }}});
    SPsdImport in;
    CountedAllocs count;
    ASSERT_EQ(importPSD(file.data(), file.size(), in), 0);
    // The edges cut 4 x 31 blocks at most; the area holds about 900.
    EXPECT_LE(count.blocks, 4 * 31);
    ASSERT_EQ(in.layers.size(), 1u);
    const CBlockVMTC& img = *in.layers[0]->imageTC;
    for (const auto& [x, y] : {std::pair{40, 40}, {999, 989}, {500, 500}})
        EXPECT_EQ(img.getColor(x, y), 0xFFC80009u) << x << "," << y;
    for (const auto& [x, y] : {std::pair{39, 40}, {1000, 500}, {500, 990}})
        EXPECT_EQ(img.getColor(x, y) >> 24, 0u) << x << "," << y;
    EXPECT_LT(in.heldBytes, int64_t(2) << 20);
    EXPECT_TRUE(boxes->shown.empty());
}

// 100 layers of 1 x 10000 on the largest paper in 21 KB (the file of the
// report took 1.14 GB): each holds its block rows, 7.6 MB. Refused once it
// passes its budget (here a small one, so that the test stays quick), by
// one band of rows at most, holding nothing.
TEST_F(PsdImportCost, AFileThatWouldHoldMoreThanItsSizeAllowsIsRefused)
{
    const std::string path = testsupport::dataPath("bad/psd_10000_square_100_zip_columns.psd");
    const size_t size = testsupport::fileBytes(path).size();
    const int64_t canvas = SImportLimits::canvasBytes(10000, 10000);
    const SImportLimits limits{(int64_t(16) << 20) + canvas, 256, 0};
    SPsdImport in;
    CountedAllocs count;
    EXPECT_EQ(importPSD(path, in, limits), PSD_ERR_COST);
    EXPECT_TRUE(in.layers.empty());
    const int64_t budget = limits.budget(size) - canvas;
    EXPECT_LE(count.bytes, budget + (int64_t(2) << 20));
    EXPECT_GT(count.bytes, budget - (int64_t(1) << 20));
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_EQ(notices.count(), 0);
}

// The budget weighs what the layers hold: two columns open under the
// default floor with room for their canvas, holding their block rows, and
// are refused under less.
TEST_F(PsdImportCost, TheBudgetWeighsWhatTheLayersHold)
{
    const std::vector<uint8_t> file = columnsFile(2);
    const int64_t canvas = SImportLimits::canvasBytes(10000, 10000);
    SPsdImport in;
    ASSERT_EQ(importPSD(file.data(), file.size(), in, SImportLimits{SImportLimits{}.floorBytes + canvas}), 0);
    ASSERT_EQ(in.layers.size(), 2u);
    EXPECT_GT(in.heldBytes, 2 * (int64_t(7) << 20));
    EXPECT_EQ(in.layers[1]->imageTC->getColor(1000, 9999), 0xFFFFFFFFu);
    EXPECT_EQ(in.layers[1]->imageTC->getColor(1000, 9998), 0x00000000u);
    EXPECT_EQ(importPSD(file.data(), file.size(), in, SImportLimits{in.heldBytes + canvas - 1, 0, 0}), PSD_ERR_COST);
    EXPECT_TRUE(in.layers.empty());
}

// The canvas a file declares is counted before anything of it is read: a
// file of a few hundred bytes declaring the largest canvas (it took 451 MB
// once its document was made) is refused holding nothing, while the same
// bytes declaring a canvas its allowance covers open.
TEST_F(PsdImportCost, ATinyFileDeclaringAHugeCanvasIsRefusedBeforeItHoldsAnything)
{
    struct Case {
        int32_t side;
        int code;
    };
    for (const Case& c : {Case{10000, PSD_ERR_COST}, Case{4000, PSD_ERR_COST}, Case{2000, 0}}) {
        const std::vector<uint8_t> file = psdBytes(c.side, c.side, {{0, 0, 1, 1, [](int, int32_t, int32_t) { return uint8_t(255); }}});
        ASSERT_LT(file.size(), 200u);
        SPsdImport in;
        CountedAllocs count;
        EXPECT_EQ(importPSD(file.data(), file.size(), in), c.code) << c.side;
        if (c.code != 0) {
            EXPECT_TRUE(in.layers.empty());
            EXPECT_EQ(count.bytes, 0) << c.side;
        }
        EXPECT_TRUE(boxes->shown.empty());
    }
}

// Many one-pixel layers on the largest canvas make a small file that is
// more than a declaration: its canvas is granted by its size, and it opens
// with the default limits.
TEST_F(PsdImportCost, AThousandOnePixelLayersOnTheLargestCanvasOpen)
{
    std::vector<Layer> layers;
    for (int i = 0; i < 1000; ++i)
        layers.push_back({i * 9, i * 9, i * 9 + 1, i * 9 + 1, [](int, int32_t, int32_t) { return uint8_t(200); }});
    const std::vector<uint8_t> file = psdBytes(10000, 10000, layers);
    ASSERT_LT(file.size(), 200000u);  // its own allowance would not cover the canvas
    SPsdImport in;
    ASSERT_EQ(importPSD(file.data(), file.size(), in), 0);
    EXPECT_EQ(in.layers.size(), 1000u);
    EXPECT_TRUE(boxes->shown.empty());
}

int g_blocksLeft = 0;
void* failingBlock(size_t n) { return g_blocksLeft-- > 0 ? std::aligned_alloc(64, n) : nullptr; }
void* throwingBlock(size_t n)
{
    if (g_blocksLeft-- <= 0) throw std::bad_alloc();
    return std::aligned_alloc(64, n);
}

// Memory that runs out halfway, as a block that cannot be had or as an
// allocation that throws, refuses the file: nothing held, nothing shown,
// no warning left pending (the opener tells it once).
TEST_F(PsdImportCost, RunningOutOfMemoryRefusesTheFileAndShowsNothing)
{
    const std::vector<uint8_t> file = columnsFile(3);
    const SImportLimits roomy{SImportLimits{}.floorBytes + SImportLimits::canvasBytes(10000, 10000)};
    for (auto alloc : {failingBlock, throwingBlock}) {
        g_blocksLeft = 500;  // one layer's and some
        const auto prev = blockImage::setBlockAllocProc(alloc);
        SPsdImport in;
        EXPECT_EQ(importPSD(file.data(), file.size(), in, roomy), PSD_ERR_MEMORY);
        blockImage::setBlockAllocProc(prev);
        EXPECT_TRUE(in.layers.empty());
        EXPECT_TRUE(boxes->shown.empty());
        EXPECT_EQ(notices.count(), 0);
        EXPECT_FALSE(blockImage::dropPendingCommitWarning());
    }
}

}  // namespace
