#include "raster/block_pool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "raster/block_image.h"
#include "raster/block_vmtc.h"
#include "raster/mtc.h"
#include "tests/support/fresh_memory.h"

namespace {

constexpr size_t kPerSlab = blockPool::kSlabBytes / blockPool::kBlockBytes;

// Buffers are distinct, each inside one slab, reused once freed; slabs whose
// blocks are all free are kept for the next blocks (no new slab is mapped
// for them), up to kSpareSlabs, and the rest go back to the system; what the
// pool did not give it does not take.
TEST(BlockPool, HandsOutDistinctBuffersReusesThemAndKeepsEmptySlabsUpToABound)
{
    const int32_t before = blockPool::slabCount();
    std::vector<void*> a;
    for (size_t i = 0; i < kPerSlab + 3; ++i) a.push_back(blockPool::pooledAlloc(blockPool::kBlockBytes));
    std::set<uintptr_t> seen;
    for (void* p : a) {
        ASSERT_NE(p, nullptr);
        const auto at = reinterpret_cast<uintptr_t>(p);
        EXPECT_EQ(at % blockPool::kBlockBytes, 0u);
        EXPECT_TRUE(seen.insert(at).second);
        std::memset(p, 0x5A, blockPool::kBlockBytes);  // the whole buffer is writable
    }
    EXPECT_GE(blockPool::slabCount(), before + 2);
    EXPECT_EQ(blockPool::pooledAlloc(100), nullptr) << "other sizes are not pooled";

    void* again = a[7];
    ASSERT_TRUE(blockPool::release(again));
    EXPECT_EQ(blockPool::pooledAlloc(blockPool::kBlockBytes), again) << "a freed buffer is reused first";

    void* heap = std::malloc(blockPool::kBlockBytes);
    EXPECT_FALSE(blockPool::release(heap));
    std::free(heap);
    EXPECT_FALSE(blockPool::release(nullptr));

    const int32_t held = blockPool::slabCount();
    for (void* p : a) EXPECT_TRUE(blockPool::release(p));
    EXPECT_EQ(blockPool::slabCount(), held) << "emptied slabs are kept";
    // The kept slabs give the next blocks (each written whole, as users do).
    a.clear();
    for (size_t i = 0; i < 2 * kPerSlab; ++i) {
        a.push_back(blockPool::pooledAlloc(blockPool::kBlockBytes));
        ASSERT_NE(a.back(), nullptr);
        std::memset(a.back(), 0x3C, blockPool::kBlockBytes);
    }
    EXPECT_EQ(blockPool::slabCount(), held) << "no slab mapped while kept ones have room";
    EXPECT_EQ(std::set<void*>(a.begin(), a.end()).size(), a.size());
    for (void* p : a) EXPECT_TRUE(blockPool::release(p));

    // More empty slabs than are kept: the rest go back.
    a.clear();
    for (size_t i = 0; i < (blockPool::kSpareSlabs + 3) * kPerSlab; ++i) {
        a.push_back(blockPool::pooledAlloc(blockPool::kBlockBytes));
        ASSERT_NE(a.back(), nullptr);
    }
    EXPECT_GT(blockPool::slabCount(), int32_t(blockPool::kSpareSlabs));
    for (void* p : a) EXPECT_TRUE(blockPool::release(p));
    EXPECT_LE(blockPool::slabCount(), int32_t(blockPool::kSpareSlabs)) << "no blocks are in use";
}

// The reader allocates on worker threads: no buffer is handed out twice.
TEST(BlockPool, ThreadsGetDistinctBuffers)
{
    constexpr int kThreads = 4, kEach = 700;
    std::vector<std::vector<void*>> got(kThreads);
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t)
        ts.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                void* p = blockPool::pooledAlloc(blockPool::kBlockBytes);
                if (!p) continue;
                *static_cast<uint32_t*>(p) = uint32_t(t * kEach + i);
                got[size_t(t)].push_back(p);
                if (i % 3 == 0) {
                    blockPool::release(got[size_t(t)].back());
                    got[size_t(t)].pop_back();
                }
            }
        });
    for (std::thread& t : ts) t.join();
    std::set<void*> all;
    for (const auto& v : got)
        for (void* p : v) EXPECT_TRUE(all.insert(p).second);
    for (const auto& v : got)
        for (void* p : v) blockPool::release(p);
}

// A layer image whose blocks come from the pool holds the same pixels as
// one whose blocks come from the C heap, through writes, copies, releases
// of uniform blocks and its end, whatever the reused blocks held.
TEST(BlockPool, LayerImagesHoldTheSameBytesWithPooledBlocks)
{
    auto draw = [](CBlockVMTC& img) {
        TMTC flat(150, 90);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 150; ++x) flat.seekBGRA(x, y)->all = uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u);
        img.bltFrom(&flat, 7, 5, 255);
        img.fillImage(sBox{.x = 40, .y = 0, .w = 64, .h = 64}, 0x80102030u);
        img.shrinkMemory();
        CBlockVMTC copy(&img);
        img.simpleCopy(&copy);
    };
    auto pixels = [](CBlockVMTC& img) {
        TMTC out(img.imageSize.x, img.imageSize.y);
        img.bltTo(&out, 0, 0, 255, false);
        std::vector<uint32_t> v;
        for (int y = 0; y < out.m_dwHeight; ++y)
            for (int x = 0; x < out.m_dwWidth; ++x) v.push_back(out.getColor(x, y));
        return v;
    };
    const auto prev = blockImage::setBlockAllocProc([](size_t n) { return std::malloc(n); });
    CBlockVMTC heap(200, 120);
    draw(heap);
    blockImage::setBlockAllocProc([](size_t n) { return blockPool::pooledAlloc(n); });
    for (const uint8_t fill : {0x00, 0xA5, 0xFF}) {
        freshMemory::dirtyPooledBlocks(fill);
        CBlockVMTC pooled(200, 120);
        draw(pooled);
        EXPECT_EQ(pixels(pooled), pixels(heap));
        EXPECT_EQ(pooled.getImageDataBytes(), heap.getImageDataBytes());
    }
    blockImage::setBlockAllocProc(prev);
}

// The layer images' own blocks come from the pool in the program, from the
// heap in the sanitizer build (it watches only the heap).
TEST(BlockPool, LayerBlocksAreThePoolsOutsideTheSanitizerBuild)
{
    void* p = blockImage::allocBlock(blockPool::kBlockBytes);
    ASSERT_NE(p, nullptr);
    const bool pooled = blockPool::release(p);
    if (!pooled) std::free(p);
#ifdef __SANITIZE_ADDRESS__
    EXPECT_FALSE(pooled);
#else
    EXPECT_TRUE(pooled);
#endif
}

}  // namespace
