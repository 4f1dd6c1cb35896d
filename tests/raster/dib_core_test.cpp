// Pixel buffers: every size starts on a cache line, a zeroed one reads zero
// to its last byte (a large one is mapped fresh, a small one cleared), and
// each goes back through freePixels whichever way it was had. The mapped
// ones are the program's alone (the sanitizer build takes the heap): these
// tests run in the Release tree too.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/dib_core.h"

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

}  // namespace
