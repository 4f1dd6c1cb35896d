/*
 * Tests for CPenTC, which copies a square patch of a canvas around a dab centre and fills any part
 * beyond the canvas by repeating the nearest edge pixel. Each test builds a small canvas, calls
 * init with a centre and radius, and checks the patch size, box origin, fractional offset and
 * pixels. The patch is reused across init calls and emptied by clear. getOffset is checked
 * separately, for round dabs and for fixed-point sizes.
 */
#include "brush/pen_util.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/debug_out.h"
#include "raster/ex_utils.h"
#include "tests/support/test_support.h"

using testsupport::gridsEqual;

namespace {

// A 3 by 3 canvas whose pixels are named a..i row by row; each carries its
// own alpha so that the test sees alpha copied with the colour.
constexpr int kW = 3, kH = 3;

// Gives each letter a distinct value, so a misplaced pixel shows in the comparison. Alpha is (n +
// 1) * 0x11 and colour n * 0x010203; for example, 'c' is 0x33020406. For n up to 8 the colour
// stays within the low 24 bits.
uint32_t named(char c)
{
    const uint32_t n = static_cast<uint32_t>(c - 'a');
    return ((n + 1) * 0x11u) << 24 | (n * 0x010203u);
}

// Lays the letters out row by row, so pixel (x, y) is 'a' + 3y + x: top row abc, bottom row ghi.
TMTC canvas()
{
    TMTC tc(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) tc.seekBGRA(x, y)->all = named(static_cast<char>('a' + y * kW + x));
    return tc;
}

// Turns rows of letters into pixel values in the same row-major order that pixels() reads.
std::vector<uint32_t> expand(const std::vector<std::string>& rows)
{
    std::vector<uint32_t> out;
    for (const auto& r : rows)
        for (char c : r) out.push_back(named(c));
    return out;
}

// Reads the patch through getColor, so a test compares what a caller would see, alpha included.
std::vector<uint32_t> pixels(const TMTC& tc)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < tc.m_dwHeight; ++y)
        for (int x = 0; x < tc.m_dwWidth; ++x) out.push_back(tc.getColor(x, y));
    return out;
}

// One init call. boxX and boxY are the expected patch origin on the canvas, and R is the expected
// half size, so the patch is 2R + 1 pixels wide.
struct PatchCase {
    const char* name;
    float x, y, r;
    int boxX, boxY, R;
    std::vector<std::string> rows;
};

}  // namespace

// Each expected row shows the canvas edges repeated. For the top-left case, the box starts at -3,
// so its first four columns all clamp to canvas column 0 ('a', 'd', 'g').
TEST(CPenTC, PatchRepeatsTheCanvasEdges)
{
    const TMTC cv = canvas();
    const PatchCase cases[] = {
        {"top-left corner", 0.5f, 0.5f, 0.0f, -3, -3, 3,
         {"aaaabcc", "aaaabcc", "aaaabcc", "aaaabcc", "ddddeff", "gggghii", "gggghii"}},
        {"bottom-right corner", 2.9f, 2.2f, 0.0f, -1, -1, 3,
         {"aabcccc", "aabcccc", "ddeffff", "gghiiii", "gghiiii", "gghiiii", "gghiiii"}},
        {"every side at once", 1.5f, 1.5f, 1.0f, -3, -3, 4,
         {"aaaabcccc", "aaaabcccc", "aaaabcccc", "aaaabcccc", "ddddeffff", "gggghiiii", "gggghiiii", "gggghiiii",
          "gggghiiii"}},
        // Trunc(-2.5) is -2: the box starts at -2 - R, one column right of Floor.
        {"negative centre truncates", -2.5f, 1.5f, -0.5f, -5, -2, 3,
         {"aaaaaab", "aaaaaab", "aaaaaab", "dddddde", "ggggggh", "ggggggh", "ggggggh"}},
        {"top-right corner, outside", 20.5f, -10.2f, 0.0f, 17, -13, 3,
         {"ccccccc", "ccccccc", "ccccccc", "ccccccc", "ccccccc", "ccccccc", "ccccccc"}},
        {"bottom-left corner, outside", -7.0f, 9.0f, 0.0f, -10, 6, 3,
         {"ggggggg", "ggggggg", "ggggggg", "ggggggg", "ggggggg", "ggggggg", "ggggggg"}},
        {"inside", 1.0f, 1.0f, -1.0f, -1, -1, 2, {"aabcc", "aabcc", "ddeff", "gghii", "gghii"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPenTC pt;
        ASSERT_TRUE(pt.init(&cv, c.x, c.y, c.r));
        EXPECT_EQ(pt.iszR.x, c.R);
        EXPECT_EQ(pt.iszR.y, c.R);
        EXPECT_EQ(pt.imgBox.x, c.boxX);
        EXPECT_EQ(pt.imgBox.y, c.boxY);
        EXPECT_EQ(pt.imgBox.w, 2 * c.R + 1);
        EXPECT_EQ(pt.imgBox.h, 2 * c.R + 1);
        EXPECT_EQ(pt.m_dwWidth, 2 * c.R + 1);
        EXPECT_EQ(pt.fracOfs.x, c.x - std::floor(c.x));
        EXPECT_EQ(pt.fracOfs.y, c.y - std::floor(c.y));
        EXPECT_EQ(pt.center.x, c.x);
        EXPECT_EQ(pt.fszR.y, c.r);
        // The width argument makes gridsEqual compare the two vectors row by row.
        EXPECT_TRUE(gridsEqual(expand(c.rows), pixels(pt), pt.m_dwWidth));
    }
}

// One distinct corner pixel on a grey canvas shows exactly where the edge repetition stops.
TEST(CPenTC, FieldsOfTheCentreHalfPixelOnATenByTenCanvas)
{
    TMTC cv(10, 10);
    cv.fillAll(0xFF808080u);
    cv.seekBGRA(0, 0)->all = 0x01020304u;
    CPenTC pt;
    ASSERT_TRUE(pt.init(&cv, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(pt.iszR.x, 4);
    EXPECT_EQ(pt.imgBox.x, -4);
    EXPECT_EQ(pt.imgBox.y, -4);
    EXPECT_EQ(pt.imgBox.w, 9);
    EXPECT_EQ(pt.fracOfs.x, 0.5f);
    EXPECT_EQ(pt.fracOfs.y, 0.5f);
    // Box -4..4: patch columns and rows 0..4 map to canvas -4..0, all clamped to the corner, and
    // column 5 maps to canvas column 1, which is grey.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(pt.getColor(x, y), 0x01020304u) << x << "," << y;
    EXPECT_EQ(pt.getColor(5, 4), 0xFF808080u);

    // Reuse: the next dab resizes and refills.
    ASSERT_TRUE(pt.init(&cv, 5.0f, 5.0f, 0.0f));
    // Centre (5, 5) with radius 0 gives R 3, so the box starts at 2 and patch (0, 0) is canvas (2,
    // 2), which is grey.
    EXPECT_EQ(pt.m_dwWidth, 7);
    EXPECT_EQ(pt.getColor(0, 0), 0xFF808080u);

    // clear zeroes the size, centre, radius and fraction fields.
    pt.clear();
    EXPECT_EQ(pt.iszR.x, 0);
    EXPECT_EQ(pt.center.x, 0.0f);
    EXPECT_EQ(pt.fszR.x, 0.0f);
    EXPECT_EQ(pt.fracOfs.y, 0.0f);
    EXPECT_EQ(pt.imgBox.x, 2);  // the box is kept
    EXPECT_EQ(pt.imgBox.w, 7);
}

TEST(CPenTC, InitRefusesWhatCannotBeFilled)
{
    // The refusals below emit debug output, so a no-op sink swallows it; the previous sink is
    // restored at the end.
    exUtils::DebugSink old = exUtils::setDebugSink([](const std::string&) {});
    const TMTC cv = canvas();
    CPenTC pt;
    EXPECT_FALSE(pt.init(&cv, 1.0f, 1.0f, 1e9f));  // a patch of 2e9 pixels a side
    EXPECT_EQ(pt.fszR.x, 1e9f);                     // the fields are set all the same
    EXPECT_FALSE(pt.init(&cv, 1.0f, 1.0f, 20000.0f));
    EXPECT_FALSE(pt.init(&cv, 1.0f, 1.0f, -9.0f));  // R below 0
    // Hostile centres are held far from overflow; the patch is still the edge.
    ASSERT_TRUE(pt.init(&cv, NAN, 1e30f, 0.0f));
    EXPECT_EQ(pt.imgBox.x, -3);
    EXPECT_EQ(pt.getColor(0, 0), named('g'));
    EXPECT_EQ(pt.getColor(6, 6), named('i'));
    TMTC empty;
    EXPECT_FALSE(pt.init(&empty, 1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(pt.init(nullptr, 1.0f, 1.0f, 1.0f));
    exUtils::setDebugSink(old);
}

// Each case gives R minus the ceiling shown in its comment: for radius 2, that is 5 - Ceil(2 -
// 0.25) = 3.
TEST(CPenTC, OffsetOfARoundDab)
{
    const TMTC cv = canvas();
    CPenTC pt;
    ASSERT_TRUE(pt.init(&cv, 10.25f, 3.75f, 2.0f));  // R 5, fractions 0.25 and 0.75
    ASSERT_EQ(pt.iszR.x, 5);
    struct {
        float r;
        bool fits;
        int ofs;
    } const cases[] = {
        {2.0f, true, 3},   // Ceil(1.75) = 2
        {2.3f, true, 2},   // Ceil(2.05) = 3
        {0.1f, true, 5},   // Ceil(-0.15) = 0
        {4.2f, true, 1},   // Ceil(3.95) = 4
        {5.0f, true, 0},   // Ceil(4.75) = 5
        {5.01f, false, 0}, // Ceil(5.01) = 6 > R
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        // -7 is a sentinel that shows whether getOffset wrote to ofs.
        TPoint ofs{-7, -7};
        EXPECT_EQ(pt.getOffset(ofs, c.r), c.fits);
        const int want = c.fits ? c.ofs : -7;  // unchanged when it does not fit
        EXPECT_EQ(ofs.x, want);
        EXPECT_EQ(ofs.y, want);  // the x fraction serves both axes
    }
}

// Unlike the float overload, each axis subtracts its own fraction: 0.25 for x and 0.75 for y.
TEST(CPenTC, OffsetOfAFixedPointDab)
{
    const TMTC cv = canvas();
    CPenTC pt;
    ASSERT_TRUE(pt.init(&cv, 10.25f, 3.75f, 2.0f));
    auto fx = [](float v) { return exUtils::floatToFix(v); };
    TPoint ofs{-1, -1};
    sFXSize fsz{fx(2.0f), fx(3.0f)};
    ASSERT_TRUE(pt.getOffset(ofs, &fsz));
    EXPECT_EQ(ofs.x, 3);  // 5 - Ceil(2.0 - 0.25)
    EXPECT_EQ(ofs.y, 2);  // 5 - Ceil(3.0 - 0.75)
    // x: 5 - Ceil(0.25 - 0.25) = 5. y: 5 - Ceil(5.0 - 0.75) = 0.
    fsz = sFXSize{fx(0.25f), fx(5.0f)};
    ASSERT_TRUE(pt.getOffset(ofs, &fsz));
    EXPECT_EQ(ofs.x, 5);
    EXPECT_EQ(ofs.y, 0);
    // The reset to -1, and the check after both refusals, show that failing calls leave ofs
    // untouched.
    ofs = TPoint{-1, -1};
    fsz = sFXSize{fx(1.0f), fx(5.01f)};
    EXPECT_FALSE(pt.getOffset(ofs, &fsz));
    fsz = sFXSize{fx(5.5f), fx(1.0f)};
    EXPECT_FALSE(pt.getOffset(ofs, &fsz));
    EXPECT_EQ(ofs.x, -1);
    EXPECT_EQ(ofs.y, -1);
}
