/*
 * Checks the TTC core without Qt. Resize clamps each side to at least one and keeps the buffer for
 * the same size. Rows run top-down and start zeroed, also after a resize. A refused size leaves
 * the image disabled and reports through the debug sink. The device flag decides whether makeDC
 * keeps or remakes the pixels. A device set with setDC is destroyed whenever the pixels go, and
 * with the TTC itself.
 */
#include "raster/ttc.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/debug_out.h"

namespace {

// Routes debug output into lines for the test's life and puts the previous sink back on
// destruction, so later tests are unaffected.
struct DebugLines {
    std::vector<std::string> lines;
    exUtils::DebugSink old;
    DebugLines() { old = exUtils::setDebugSink([this](const std::string& s) { lines.push_back(s); }); }
    ~DebugLines() { exUtils::setDebugSink(old); }
};

// Tells when the core drops the device.
struct FakeDevice : TTCDevice {
    // Counter owned by the test; it must outlive every device that points to it.
    int* drops;
    explicit FakeDevice(int* d) : drops(d) {}
    // Each destruction counts once, so drops equals the number of devices the core has released.
    ~FakeDevice() override { ++*drops; }
};

}  // namespace

TEST(TTC, ResizeRaisesSidesToOneAndAnswersAtOnceForTheSameSize)
{
    TTC tc;
    EXPECT_TRUE(tc.m_makeDC);
    EXPECT_FALSE(tc.isEnable());
    // A size of 0 x 0 is raised to 1 x 1 rather than refused.
    ASSERT_TRUE(tc.Resize(0, 0));
    ASSERT_TRUE(tc.isEnable());
    EXPECT_EQ(tc.m_dwWidth, 1);
    EXPECT_EQ(tc.m_dwHeight, 1);
    EXPECT_EQ(tc.getColor(0, 0), 0u);  // new pixels are transparent black
    tc.seekBGRA(0, 0)->all = 0x12345678u;
    uint8_t* before = tc.m_pBuffer;
    // The same size answers true at once, keeping the buffer address and its content.
    EXPECT_TRUE(tc.Resize(1, 1));
    EXPECT_EQ(tc.m_pBuffer, before);
    EXPECT_EQ(tc.getColor(0, 0), 0x12345678u);

    // A negative side is raised to one as well: -4 becomes a height of 1.
    ASSERT_TRUE(tc.Resize(3, -4));
    EXPECT_EQ(tc.m_dwWidth, 3);
    EXPECT_EQ(tc.m_dwHeight, 1);
}

TEST(TTC, RowsAreTopDownAndZeroed)
{
    TTC tc(3, 2);
    ASSERT_TRUE(tc.isEnable());
    EXPECT_TRUE(tc.isTopDown());
    // The line step counts pixels, not bytes: 3 for a width of 3.
    EXPECT_EQ(tc.getSkipLineSize(), 3);
    EXPECT_EQ(tc.seek(0, 0), tc.m_pBuffer);
    // (1 * 3 + 2) * 4 = 20 bytes: one row of three 4-byte pixels, then two pixels in.
    EXPECT_EQ(tc.seek(2, 1), tc.m_pBuffer + (1 * 3 + 2) * 4);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(reinterpret_cast<uint32_t*>(tc.m_pBuffer)[i], 0u);
    // The raster core paints on it as on any 32-bit image.
    sBox b{};
    b.x = 1;
    b.y = 1;
    b.w = 5;
    b.h = 5;
    EXPECT_TRUE(tc.fillBox(b, 0xFF102030u));
    EXPECT_EQ(tc.getColor(2, 1), 0xFF102030u);
    EXPECT_EQ(tc.getColor(0, 1), 0u);
}

// A view image of 1 MB and more is mapped fresh in the program (the
// sanitizer build clears heap memory): after each resize every pixel reads
// zero, also where the image before was written.
TEST(TTC, LargeImagesReadZeroAfterEachResize)
{
    TTC tc;
    // 512 x 512 x 4 bytes is 1 MB; the other sizes are larger.
    for (const auto& [w, h] : {std::pair{512, 512}, std::pair{1000, 700}, std::pair{700, 1001}}) {
        ASSERT_TRUE(tc.Resize(w, h));
        bool zero = true;
        for (int32_t y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(tc.seek(0, y));
            for (int32_t x = 0; x < w; ++x) zero = zero && row[x] == 0;
        }
        EXPECT_TRUE(zero) << w << " x " << h;
        // Filling white makes the next resize prove that it clears memory the previous image had
        // written.
        tc.fillAll(0xFFFFFFFFu);
    }
}

TEST(TTC, RefusedSizeAnswersFalse)
{
    DebugLines dbg;
    TTC tc(4, 4);
    ASSERT_TRUE(tc.isEnable());
    // A refused resize also frees the old 4 x 4 pixels, so the image is disabled afterwards.
    EXPECT_FALSE(tc.Resize(CDibCore::kMaxSide, 2));
    EXPECT_FALSE(tc.isEnable());
    EXPECT_FALSE(tc.Resize(30000, 30000));  // 3.6 GB
    EXPECT_FALSE(tc.isEnable());
    // Each refusal writes at least one debug line.
    EXPECT_FALSE(dbg.lines.empty());
    TTC big(CDibCore::kMaxSide, 1);
    EXPECT_FALSE(big.isEnable());
}

TEST(TTC, MakeDCKeepsAMatchingImageAndRemakesOtherwise)
{
    TTC tc(2, 2, false);
    EXPECT_FALSE(tc.m_makeDC);
    tc.fillAll(0xFF00FF00u);
    // Without a device flag: made anew (zeroed) with it.
    ASSERT_TRUE(tc.makeDC(2, 2));
    EXPECT_TRUE(tc.m_makeDC);
    EXPECT_EQ(tc.getColor(1, 1), 0u);
    tc.fillAll(0xFF0000FFu);
    // With the flag on and the same size, makeDC keeps the pixels.
    ASSERT_TRUE(tc.makeDC(2, 2));
    EXPECT_EQ(tc.getColor(1, 1), 0xFF0000FFu);
    // A different size remakes the image: the new column reads 0.
    ASSERT_TRUE(tc.makeDC(3, 1));
    EXPECT_EQ(tc.m_dwWidth, 3);
    EXPECT_EQ(tc.getColor(2, 0), 0u);

    TTC fresh(false);
    EXPECT_FALSE(fresh.m_makeDC);
    EXPECT_FALSE(fresh.isEnable());
    sSize sz{5, 6};
    // Built from a size, the image has the device flag on.
    TTC sized(sz);
    EXPECT_TRUE(sized.m_makeDC);
    EXPECT_EQ(sized.m_dwHeight, 6);
}

TEST(TTC, DeviceIsDroppedWithThePixels)
{
    int drops = 0;
    {
        TTC tc(2, 2);
        tc.setDC(std::make_unique<FakeDevice>(&drops));
        // The same size leaves pixels and device in place.
        EXPECT_TRUE(tc.Resize(2, 2));  // same size: device kept
        EXPECT_NE(tc.getDC(), nullptr);
        EXPECT_EQ(drops, 0);
        // A new size destroys the device before the new pixels are made.
        EXPECT_TRUE(tc.Resize(3, 2));
        EXPECT_EQ(tc.getDC(), nullptr);
        EXPECT_EQ(drops, 1);

        tc.setDC(std::make_unique<FakeDevice>(&drops));
        // freeImage destroys the device along with the pixels.
        tc.freeImage();
        EXPECT_EQ(drops, 2);
        EXPECT_FALSE(tc.isEnable());

        ASSERT_TRUE(tc.Resize(1, 1));
        // This third device is only destroyed with the TTC at the end of the block.
        tc.setDC(std::make_unique<FakeDevice>(&drops));
    }
    EXPECT_EQ(drops, 3);
}
