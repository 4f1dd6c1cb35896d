// Pixel buffers: every size starts on a cache line, a zeroed one reads zero
// to its last byte (a large one is mapped fresh, a small one cleared), and
// each goes back through freePixels whichever way it was had. The mapped
// ones are the program's alone (the sanitizer build takes the heap): these
// tests run in the Release tree too.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/dib_core.h"
#include "raster/mtc.h"
#include "raster/page_fill.h"

namespace {

TEST(DibCoreAlloc, BuffersStartOnACacheLineAndZeroedOnesReadZero)
{
    for (const int64_t bytes : {int64_t(1), int64_t(4000), int64_t(1) << 20, (int64_t(1) << 20) + 3,
                                (int64_t(2) << 20) - 1, int64_t(2) << 20, (int64_t(2) << 20) + 1,
                                int64_t(40) << 20}) {
        SCOPED_TRACE(bytes);
        // Dirty heap memory first, so that a cleared buffer is not zero by luck.
        std::vector<uint8_t*> dirty;
        for (int i = 0; i < 3; ++i) {
            uint8_t* d = dibCore::allocPixels(bytes);
            ASSERT_NE(d, nullptr);
            for (int64_t k = 0; k < bytes; k += 97) d[k] = 0xA5;
            dirty.push_back(d);
        }
        for (uint8_t* d : dirty) dibCore::freePixels(d);

        uint8_t* z = dibCore::allocZeroPixels(bytes);
        ASSERT_NE(z, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(z) % 64, 0u);
        bool zero = true;
        for (int64_t k = 0; k < bytes; ++k) zero = zero && z[k] == 0;
        EXPECT_TRUE(zero);
#ifndef __SANITIZE_ADDRESS__
        // Mapped: from 2 MB up on a large page's boundary.
        if (bytes >= int64_t(2) << 20) EXPECT_EQ(reinterpret_cast<uintptr_t>(z) % (uintptr_t(2) << 20), 0u);
        else if (bytes >= int64_t(1) << 20) EXPECT_EQ(reinterpret_cast<uintptr_t>(z) % 4096, 0u);
#endif
        z[bytes - 1] = 1;
        dibCore::freePixels(z);

        uint8_t* p = dibCore::allocPixels(bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        p[0] = p[bytes - 1] = 7;
        dibCore::freePixels(p);
    }
    dibCore::freePixels(nullptr);
    EXPECT_EQ(dibCore::allocPixels(0), nullptr);
    EXPECT_EQ(dibCore::allocZeroPixels(-5), nullptr);
}

// The process's mapped memory in kB (VmSize).
int64_t mappedKB()
{
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7));
    return -1;
}

// A mapped buffer goes back whole, its head's page and the parts cut off to
// align it included: taking and freeing 300 leaves the process no larger (a
// page kept from each would add 1.2 MB).
TEST(DibCoreAlloc, MappedBuffersGoBackWhole)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer build takes these from the heap, which it keeps in quarantine";
#endif
    const int64_t before = mappedKB();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 100; ++i)
        for (const int64_t bytes : {int64_t(1) << 20, (int64_t(2) << 20) + 1, int64_t(40) << 20}) {
            uint8_t* z = dibCore::allocZeroPixels(bytes);
            ASSERT_NE(z, nullptr);
            z[0] = z[bytes - 1] = 1;
            dibCore::freePixels(z);
        }
    EXPECT_LT(mappedKB() - before, 1024);
}


// Resident memory in kB of one kind (RssAnon, RssShmem).
int64_t residentKB(const char* kind)
{
    std::ifstream f("/proc/self/status");
    const std::string key = std::string(kind) + ":";
    for (std::string line; std::getline(f, line);)
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
    return -1;
}

// fillWords gives the bytes a plain fill gives, whatever way the buffer was
// had and whatever it held, an odd tail included; what is written after it
// reads back, and the next fill covers that too.
TEST(DibCoreFill, FillWordsGivesThePlainFillsBytes)
{
    for (const int64_t bytes : {int64_t(4099), (int64_t(33) << 20) + 6}) {
        for (const bool zeroed : {false, true}) {
            uint8_t* p = zeroed ? dibCore::allocZeroPixels(bytes) : dibCore::allocPixels(bytes);
            ASSERT_NE(p, nullptr);
            // More values than the fills keep shared pages for, so that the
            // first one's are let go while this buffer still maps them.
            for (const uint32_t value : {0x00FFFFFFu, 0u, 0xFF102030u, 0x11223344u, 0x55667788u, 0x99AABBCCu,
                                         0xDDEEFF00u, 0x00FFFFFFu}) {
                for (int64_t i = 0; i < bytes; i += 65521) p[i] = uint8_t(i | 1);  // what the last use left
                dibCore::fillWords(p, bytes, value);
                uint8_t word[4];
                std::memcpy(word, &value, 4);
                int64_t wrong = 0;
                const int64_t words = bytes / 4;
                for (int64_t i = 0; i < words; ++i) {
                    uint32_t v;
                    std::memcpy(&v, p + 4 * i, 4);
                    wrong += v != value;
                }
                for (int64_t i = words * 4; i < bytes; ++i) wrong += p[i] != word[i & 3];
                EXPECT_EQ(wrong, 0) << bytes << " bytes of " << std::hex << value;
                p[bytes / 2] = 7;
                p[bytes - 1] = 9;
                EXPECT_EQ(p[bytes / 2], 7);
                const int64_t next = bytes > 8192 ? bytes / 2 + 4096 : 0;  // on another page
                EXPECT_EQ(p[next], word[next & 3]) << "a write changes its page only";
            }
            dibCore::freePixels(p);
        }
    }
}

// A large filled buffer costs memory only where it is written afterwards:
// 64 MB filled, then 100 rows of 40000 bytes written, add about 4 MB (a
// plain fill would add all 64).
TEST(DibCoreFill, ALargeFillCostsOnlyThePagesWrittenAfterIt)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer build takes buffers from the heap and fills them";
#endif
    const int64_t bytes = int64_t(64) << 20;
    uint8_t* p = dibCore::allocPixels(bytes);
    ASSERT_NE(p, nullptr);
    const int64_t before = residentKB("RssAnon") + residentKB("RssShmem");
    dibCore::fillWords(p, bytes, 0x00FFFFFFu);
    for (int64_t i = 0; i < 100 * 40000; ++i) p[(int64_t(20) << 20) + i] = uint8_t(i);
    const int64_t added = residentKB("RssAnon") + residentKB("RssShmem") - before;
    EXPECT_LT(added, 12 * 1024) << added << " kB";
    dibCore::freePixels(p);
}

// A picture's rows let go once handed on give their memory back; the rows
// kept still read what they held.
TEST(DibCoreFill, ReleasedRowsGiveTheirMemoryBack)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer build takes buffers from the heap, which keeps its pages";
#endif
    TMTC img(4000, 4000);  // 64 MB, mapped
    ASSERT_TRUE(img.isEnable());
    for (int32_t y = 0; y < img.m_dwHeight; ++y) std::memset(img.seek(0, y), y & 0xFF, size_t(img.m_dwWidth) * 4);
    const int64_t before = residentKB("RssAnon");
    img.releaseRows(0, 3000);
    img.releaseRows(3990, 5000);  // past the bottom: clipped
    const int64_t freed = before - residentKB("RssAnon");
    EXPECT_GT(freed, 44 * 1024) << freed << " kB";  // of 46,875
    EXPECT_EQ(img.seek(0, 3001)[0], 3001 & 0xFF);
    EXPECT_EQ(img.seek(3999, 3989)[3], 3989 & 0xFF);
}

}  // namespace
