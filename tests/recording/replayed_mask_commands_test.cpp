// The mask commands the player replays through the paper alone: expanding
// and shrinking the selection (octagon morphology) and the colour-range
// selection (its weights and its run); their replay is in the replay
// harness.
#include <memory>
#include <tuple>
#include <vector>

#include "document/color_mask.h"
#include "document/mask_data.h"
#include "document/select_ext.h"
#include "raster/block_vch.h"
#include "raster/channel.h"
#include "tests/recording/event_player_fixture.h"

namespace {

using namespace playertest;

// A w x h mask with the given pixels, at view position vp.
std::unique_ptr<CMaskData> maskOf(int32_t w, int32_t h, TPoint vp,
                                  const std::vector<std::tuple<int32_t, int32_t, uint8_t>>& px)
{
    auto m = std::make_unique<CMaskData>(0, w, h);
    m->viewPos = vp;
    for (const auto& [x, y, v] : px) m->maskTC->setPixel(x, y, v);
    return m;
}

SPicCol entry(uint32_t c, bool add, uint8_t range)
{
    SPicCol e{};
    e.col.all = c;
    e.sign = add ? 1 : 0;
    e.range = range;
    return e;
}

// The mask pixels as paper pixels (mask pixel - view position) with their values.
std::vector<std::tuple<int32_t, int32_t, int>> onPaper(const TChannel& ch, TPoint ofs)
{
    std::vector<std::tuple<int32_t, int32_t, int>> r;
    for (int32_t y = 0; y < ch.m_dwHeight; ++y)
        for (int32_t x = 0; x < ch.m_dwWidth; ++x)
            if (int v = *ch.seek(x, y)) r.emplace_back(x - ofs.x, y - ofs.y, v);
    return r;
}

TEST(SelectExt, OctagonReach)
{
    const int32_t expect4[] = {2, 3, 4, 4, 4, 4, 4, 3, 2};
    for (int32_t c = -4; c <= 4; ++c) EXPECT_EQ(DlgSelExt::octagonReach(4, c), expect4[c + 4]) << c;
    for (int32_t c = -1; c <= 1; ++c) EXPECT_EQ(DlgSelExt::octagonReach(1, c), 1);
}

TEST(SelectExt, ExpandAndShrink)
{
    TChannel ch;
    TPoint ofs{};
    // One pixel grown by 1 is a full 3 x 3 block, by 2 a 5 x 5 block without
    // its corners; a soft value spreads as the maximum.
    const auto dot = maskOf(32, 32, {3, 4}, {{10, 10, 200}, {11, 10, 90}});
    ASSERT_TRUE(DlgSelExt::expandMask(ch, *dot, 1, 0, ofs));
    auto got = onPaper(ch, ofs);
    EXPECT_EQ(got.size(), 12u);
    EXPECT_EQ(*ch.seek(9 + ofs.x - 3, 9 + ofs.y - 4), 200);
    EXPECT_EQ(*ch.seek(12 + ofs.x - 3, 10 + ofs.y - 4), 90);
    ASSERT_TRUE(DlgSelExt::expandMask(ch, *maskOf(32, 32, {0, 0}, {{10, 10, 255}}), 2, 0, ofs));
    got = onPaper(ch, ofs);
    EXPECT_EQ(got.size(), 21u);
    EXPECT_EQ(*ch.seek(8, 8), 0) << "corner";
    EXPECT_EQ(*ch.seek(9, 8), 255);
    EXPECT_EQ(*ch.seek(8, 10), 255);

    // Shrinking a 7 x 7 block by 1 leaves 5 x 5, by 3 its centre; a bar
    // narrower than 2N + 1 disappears (the result is empty, not refused).
    std::vector<std::tuple<int32_t, int32_t, uint8_t>> block, bar;
    for (int32_t y = 5; y < 12; ++y)
        for (int32_t x = 5; x < 12; ++x) block.emplace_back(x, y, 255);
    for (int32_t x = 2; x < 30; ++x)
        for (int32_t y = 3; y < 6; ++y) bar.emplace_back(x, y, 255);
    ASSERT_TRUE(DlgSelExt::contractMask(ch, *maskOf(32, 32, {0, 0}, block), 1, 0, ofs));
    EXPECT_EQ(onPaper(ch, ofs).size(), 25u);
    ASSERT_TRUE(DlgSelExt::contractMask(ch, *maskOf(32, 32, {0, 0}, block), 3, 0, ofs));
    EXPECT_EQ(onPaper(ch, ofs), (std::vector<std::tuple<int32_t, int32_t, int>>{{8, 8, 255}}));
    ASSERT_TRUE(DlgSelExt::contractMask(ch, *maskOf(32, 32, {0, 0}, bar), 2, 0, ofs));
    EXPECT_TRUE(onPaper(ch, ofs).empty());
    // A selection filling its image is eroded from the image's border too.
    std::vector<std::tuple<int32_t, int32_t, uint8_t>> whole;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) whole.emplace_back(x, y, 255);
    ASSERT_TRUE(DlgSelExt::contractMask(ch, *maskOf(8, 6, {0, 0}, whole), 1, 0, ofs));
    got = onPaper(ch, ofs);
    EXPECT_EQ(got.size(), 24u);
    EXPECT_EQ(*ch.seek(0, 0), 0);
    EXPECT_EQ(*ch.seek(1, 1), 255);
    EXPECT_EQ(*ch.seek(7, 5), 0);

    // An empty mask or a width outside 1..32 is refused.
    EXPECT_FALSE(DlgSelExt::expandMask(ch, *maskOf(32, 32, {0, 0}, {}), 1, 0, ofs));
    EXPECT_FALSE(DlgSelExt::expandMask(ch, *dot, 0, 0, ofs));
    EXPECT_FALSE(DlgSelExt::expandMask(ch, *dot, 33, 0, ofs));
}

// Grown past an edge of its image the mask image moves, and its view
// position with it: the grown selection stays around the same paper
// pixels, at the left edge and also near (not at) the right edge.
TEST(SelectExt, ExpandAtTheImageEdgesKeepsThePlace)
{
    const struct {
        int32_t x;
    } cases[] = {{0}, {1}, {29}, {31}};
    for (const auto& c : cases) {
        const auto m = maskOf(32, 8, {5, 2}, {{c.x, 4, 255}});
        TChannel ch;
        TPoint ofs{};
        ASSERT_TRUE(DlgSelExt::expandMask(ch, *m, 4, 0, ofs)) << c.x;
        int32_t minX = 1 << 30, maxX = -(1 << 30);
        for (const auto& [x, y, v] : onPaper(ch, ofs))
            if (y == 4 - 2) minX = std::min(minX, x), maxX = std::max(maxX, x);
        EXPECT_EQ(minX, c.x - 5 - 4) << c.x;
        EXPECT_EQ(maxX, c.x - 5 + 4) << c.x;
    }
}

TEST(ColorRange, Weights)
{
    const struct {
        int32_t d, range, w;
    } cases[] = {{0, 10, 255},   {200, 10, 255}, {250, 10, 128}, {300, 10, 0},
                 {5000, 10, 0},  {0, 0, 255},    {1, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ColorMask::colorRangeWeight(c.d, 2 * c.range * c.range), c.w) << c.d << " " << c.range;
}

class ColorRangeRun : public PlayerTest {};

TEST_F(ColorRangeRun, PixelsAgainstTheirEntries)
{
    PaperUnderTest doc;
    ASSERT_TRUE(doc.create(8, 4));
    TPaper& p = *doc.paper;
    CBlockVMTC& img = *p.getLayerData(0)->imageTC;
    const auto add = [](uint32_t c, uint8_t r) { return entry(c, true, r); };
    const auto sub = [](uint32_t c, uint8_t r) { return entry(c, false, r); };
    const struct {
        uint32_t px;
        std::vector<SPicCol> list;
        int expect;
        const char* why;
    } cases[] = {
        {0x00102030, {add(0x102030, 50)}, 0, "alpha 0 is never taken"},
        {0x01102030, {add(0x102030, 50)}, 0, "alpha 1 is never taken"},
        {0x8000A10C, {add(0, 100)}, 149, "raw 100 at alpha 128 gives 100 + 49"},
        {0xFF0A0A00, {add(0, 10)}, 255, "at twice the range squared"},
        {0xFF050F00, {add(0, 10)}, 128, "at two and a half times"},
        {0xFF0A0A0A, {add(0, 10)}, 0, "at three times"},
        {0xFF102030, {add(0x102030, 50), sub(0x102030, 50)}, 0, "taken away again"},
        {0xFF102030, {sub(0x102030, 50), add(0x102030, 50)}, 255, "the order matters"},
    };
    for (const auto& c : cases) {
        img.setPixel(3, 1, c.px);
        TChannel dest(8, 4);
        dest.PixelFill(0);
        SColorMask cm{};
        cm.cnt = uint32_t(c.list.size());
        ASSERT_GE(ColorMask::computeColorRange(p, 0, -1, dest, cm, c.list.data()), 0);
        EXPECT_EQ(*dest.seek(3, 1), c.expect) << c.why;
    }
}

// A run that selects nothing changes neither the mask nor the stream; a run
// inside a selection keeps what lies outside it unselected.
TEST_F(ColorRangeRun, NothingSelectedAndSelectionLimit)
{
    PaperUnderTest doc;
    ASSERT_TRUE(doc.create(8, 4));
    TPaper& p = *doc.paper;
    CBlockVMTC& img = *p.getLayerData(0)->imageTC;
    for (int32_t x = 0; x < 8; ++x) img.setPixel(x, 2, 0xFF336699);
    SColorMask cm{};
    cm.cnt = 1;
    const SPicCol miss = entry(0x000000, true, 5), hit = entry(0x336699, true, 5);
    const uint32_t len = p.eventMngr->curLength;
    EXPECT_TRUE(ColorMask::runColorRange(p, doc.flow.get(), 0, -1, cm, &miss, true));
    EXPECT_EQ(p.eventMngr->curLength, len);
    EXPECT_FALSE(p.maskMngr->getActiveMask()->hasMask());

    ASSERT_TRUE(p.eventSelectRect(doc.flow.get(), 0, {0, 0}, {3, 4}, matNew, true));
    ASSERT_TRUE(ColorMask::runColorRange(p, doc.flow.get(), 0, -1, cm, &hit, true));
    EXPECT_GT(p.eventMngr->curLength, len);
    const CMaskData& m = *p.maskMngr->getActiveMask();
    // The rectangle's far edge lies one pixel beyond x = 3.
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(m.effectMask(x + m.viewPos.x, 2 + m.viewPos.y, 255) != 0, x < 4) << x;
}

}  // namespace
