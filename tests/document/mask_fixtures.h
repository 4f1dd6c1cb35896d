// Small masks for the mask tests: built from grids (rows top first) and read
// back as flat grids.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "document/mask_data.h"
#include "document/mask_owner.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

namespace maskfix {

// A paper of a given size without a view.
struct FakeOwner : IMaskOwner {
    sSize size{4, 4};
    IAntView* view = nullptr;
    sSize getPaperSize() const override { return size; }
    IAntView* getAntView() const override { return view; }
};

// A w x h mask at vp holding px (no pixels when px is empty).
inline CMaskData* makeMask(int idx, int w, int h, TPoint vp, const std::vector<uint8_t>& px)
{
    auto* md = new CMaskData(idx);
    md->viewPos = vp;
    if (px.empty()) return md;
    EXPECT_TRUE(md->createMask(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) md->maskTC->setPixel(x, y, px[size_t(y * w + x)]);
    return md;
}

// The whole mask image as a flat grid.
inline std::vector<uint8_t> flat(const CMaskData& md)
{
    if (!md.hasMask()) return {};
    TChannel ch;
    EXPECT_TRUE(ch.Resize(md.maskTC->imageSize.x, md.maskTC->imageSize.y));
    ch.PixelFill(77);
    EXPECT_TRUE(md.maskTC->copyTo(&ch, 0, 0, false));
    return testsupport::pixelsOf(ch);
}

inline TChannel channelOf(int w, int h, const std::vector<uint8_t>& px)
{
    TChannel ch;
    testsupport::loadPixels(ch, w, h, px);
    return ch;
}

}  // namespace maskfix
