/*
 * Exercises the layerBlt free functions on small images. layerBltTo composes a CBlockVMTC layer
 * into a TMTC view under an SLayerAttr, and the attribute's mode, opacity and dither settings
 * decide whether and how it draws. clearImage refills a layer with a mode's neutral colour.
 * clipBltBlkTCToLyr and clipBltTo draw an upper layer only where a base layer has alpha. Each test
 * prepares pixels, calls one blit and inspects the result through getColor or the flattened pixel
 * list.
 */
#include "document/layer_blt.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

sBox box(int x, int y, int w, int h) { return sBox{{{x, y, w, h}}}; }

// Flattens the image row by row, y outer and x inner, so that a whole image can be scanned for one
// colour or compared as a vector.
std::vector<uint32_t> pixels(const TMTC& img)
{
    std::vector<uint32_t> v;
    for (int y = 0; y < img.m_dwHeight; ++y)
        for (int x = 0; x < img.m_dwWidth; ++x) v.push_back(img.getColor(x, y));
    return v;
}

}  // namespace

TEST(LayerBlt, AttributesChooseThePutAndOpacity)
{
    CBlockVMTC layer(64, 64);
    layer.fillImageAll(0x0000FF);
    // Only the top-left 40 x 40 block becomes opaque. The rest keeps its created alpha, and the
    // check at (40, 40) shows that part draws nothing.
    layer.setAlpha(box(0, 0, 40, 40), 255);
    TMTC view(64, 64);

    SLayerAttr attr;
    attr.mode = LM_STD;
    attr.trans = 0;
    view.fillAll(0xFFFFFFFF);
    // An opacity of 0 is refused with false. The check after the next call shows that the view is
    // left untouched.
    EXPECT_FALSE(layerBlt::layerBltTo(&layer, &view, attr, TPoint{0, 0}, box(0, 0, 64, 64), false));
    attr.trans = 255;
    attr.mode = TLayerMode(22);  // from a hostile file
    EXPECT_FALSE(layerBlt::layerBltTo(&layer, &view, attr, TPoint{0, 0}, box(0, 0, 64, 64), false));
    for (uint32_t v : pixels(view)) ASSERT_EQ(v, 0xFFFFFFFFu);

    attr.mode = LM_MUL;
    // Multiplying white by blue leaves blue: 0xFF in each view channel times the layer's 0x00,
    // 0x00, 0xFF gives 0x0000FF, inside the opaque block only.
    EXPECT_TRUE(layerBlt::layerBltTo(&layer, &view, attr, TPoint{0, 0}, box(0, 0, 64, 64), false));
    EXPECT_EQ(view.getColor(39, 39), 0xFF0000FFu);
    EXPECT_EQ(view.getColor(40, 40), 0xFFFFFFFFu);

    // Dithering at strength 0 never draws; at 255 over opaque pixels it draws
    // wherever the random value is below 255.
    attr.mode = LM_STD;
    attr.ditherEnable = true;
    attr.dither = 0;
    view.fillAll(0xFFFFFFFF);
    layerBlt::layerBltTo(&layer, &view, attr, TPoint{0, 0}, box(0, 0, 64, 64), false);
    for (uint32_t v : pixels(view)) ASSERT_EQ(v, 0xFFFFFFFFu);
    // The view is still white, so only pixels inside the 1600 opaque ones can turn blue.
    attr.dither = 128;
    layerBlt::layerBltTo(&layer, &view, attr, TPoint{0, 0}, box(0, 0, 64, 64), false);
    int drawn = 0;
    for (uint32_t v : pixels(view)) drawn += v == 0xFF0000FFu;
    // The band from 400 to 1200 pixels brackets roughly half, so the check does not depend on the
    // exact random sequence.
    EXPECT_GT(drawn, 40 * 40 / 4);
    EXPECT_LT(drawn, 40 * 40 * 3 / 4);
}

TEST(LayerBlt, ClearImageUsesTheModesNeutralColour)
{
    CBlockVMTC img(40, 40);
    // Alpha 77 is 0x4D, and it should survive the fills below.
    img.setAlphaAll(77);
    EXPECT_TRUE(layerBlt::clearImage(&img, LM_OVLY));
    // Overlay's neutral grey replaces the colour, and the alpha 0x4D is kept.
    EXPECT_EQ(img.getColor(39, 39), 0x4D7F7F7Fu);
    EXPECT_TRUE(layerBlt::clearImage(&img, box(0, 0, 10, 10), LM_ADD));
    // The boxed overload fills only inside the box, with add's neutral black.
    EXPECT_EQ(img.getColor(9, 9), 0x4D000000u);
    // A mode value of 200 is out of range, so nothing is filled.
    EXPECT_FALSE(layerBlt::clearImage(&img, 200));
}

TEST(LayerBlt, ClippingGroupThroughAttributes)
{
    CBlockVMTC base(64, 64), upper(64, 64);
    base.setAlpha(box(0, 0, 20, 64), 255);
    upper.fillImageAll(0x00FF00);
    upper.setAlphaAll(255);
    SLayerAttr attr;
    attr.mode = LM_STD;
    attr.trans = 0;
    // As with layerBltTo, an opacity of 0 makes the clipping blit refuse.
    EXPECT_FALSE(layerBlt::clipBltBlkTCToLyr(&base, &upper, attr, TPoint{0, 0}, box(0, 0, 64, 64), false));
    attr.trans = 255;
    EXPECT_TRUE(layerBlt::clipBltBlkTCToLyr(&base, &upper, attr, TPoint{0, 0}, box(0, 0, 64, 64), false));
    // Column 19 lies inside base's opaque strip, so it takes the upper layer's opaque green.
    EXPECT_EQ(base.getColor(19, 5), 0xFF00FF00u);
    // Column 20 has no base alpha, so the upper layer is clipped away and base keeps its
    // transparent white.
    EXPECT_EQ(base.getColor(20, 5), 0x00FFFFFFu);

    CBlockVMTC base2(64, 64);
    base2.setAlpha(box(0, 0, 20, 64), 255);
    // The box-pair entry point, given the same attribute, yields the same clipped result on a
    // fresh base.
    EXPECT_TRUE(layerBlt::clipBltTo(&base2, &upper, box(0, 0, 64, 64), box(0, 0, 64, 64), attr));
    EXPECT_EQ(base2.getColor(19, 5), 0xFF00FF00u);
    EXPECT_EQ(base2.getColor(20, 5) >> 24, 0u);
}
