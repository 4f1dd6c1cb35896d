// Images, layer attributes and the copy rectangle through the clipboard.
#include <gtest/gtest.h>

#include <cstring>

#include "document/layer_data.h"
#include "platform/clipboard.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/bmp_file.h"
#include "raster/mtc.h"
#include "recording/chunk_file.h"
#include "recording/clipboard_exchange.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ClipExchange : public ::testing::Test {
protected:
    std::shared_ptr<platform::MemoryClipboard> cb = std::make_shared<platform::MemoryClipboard>();
    platform::Scoped<platform::IClipboard> use{cb};
    platform::TWindowHandle win = reinterpret_cast<platform::TWindowHandle>(1);

    static TMTC picture()
    {
        TMTC img(4, 3);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x) img.seekBGRA(x, y)->all = 0x10203040u * uint32_t(y + 1) + uint32_t(x);
        return img;
    }
};

// The bytes of the 24-bit bitmap worked out from the layout: a 40-byte
// header, rows bottom-up, B, G, R, each row padded to four bytes.
TEST_F(ClipExchange, TwentyFourBitCopyIsABottomUpBitmapOfTheRectangle)
{
    TMTC img = picture();
    ASSERT_TRUE(zbClip::copyImage24(win, img, sBox{{{1, 1, 3, 2}}}));
    const auto dib = cb->data(platform::CF_DIB);
    ASSERT_TRUE(dib);
    Bytes want = {40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0};
    want.resize(40, 0);
    for (int32_t y : {2, 1}) {
        for (int32_t x = 1; x < 4; ++x) {
            const uint32_t v = img.seekBGRA(x, y)->all;
            want.insert(want.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
        }
        want.insert(want.end(), {0, 0, 0});
    }
    EXPECT_EQ(*dib, want);
    int32_t w = 0, h = 0, bits = 0;
    ASSERT_TRUE(zbClip::getClipboardDibSize(win, w, h, bits));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(bits, 24);
}

TEST_F(ClipExchange, ThirtyTwoBitCopyKeepsItsAlphaOnlyWithOurLayerAttributes)
{
    TMTC img = picture();
    CLayerData ld(0, false);
    ASSERT_TRUE(ld.createLayer(4, 3, LM_STD));
    ASSERT_TRUE(zbClip::copyImage32(win, img, sBox{{{0, 0, 9, 9}}}));  // clipped to the image
    EXPECT_TRUE(zbClip::canPasteImage(win));
    auto opaque = zbClip::pasteImage(win);
    ASSERT_TRUE(opaque);
    ASSERT_TRUE(zbClip::copyLayerAttr(win, ld));
    auto kept = zbClip::pasteImage(win);
    ASSERT_TRUE(kept);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(kept->seekBGRA(x, y)->all, img.seekBGRA(x, y)->all);
            EXPECT_EQ(opaque->seekBGRA(x, y)->all, img.seekBGRA(x, y)->all | 0xFF000000u);
        }
    EXPECT_FALSE(zbClip::copyImage32(win, img, sBox{{{5, 0, 2, 2}}}));
}

TEST_F(ClipExchange, LayerAttributesComeBackAndApplyWithinRange)
{
    CLayerData src(2, false);
    ASSERT_TRUE(src.createLayer(60, 50, LM_SCR));
    src.title = "影";
    src.trans = 90;
    src.viewPos = TPoint{7, 3};
    src.maskProtected = true;
    src.visible = false;
    src.imageTC->initColor.all = 0x11223344;
    ASSERT_TRUE(zbClip::copyLayerAttr(win, src));
    const auto block = cb->data(platform::registerClipboardFormat("zbLayerAttr"));
    ASSERT_TRUE(block);
    EXPECT_EQ(std::memcmp(block->data(), "LLYR", 4), 0);
    EXPECT_EQ(zbFile::get16(block->data() + 12) & 0x0040u, 0x0040u);
    EXPECT_TRUE(zbClip::hasLayerAttr(win));

    SOlyHeader hdr{};
    std::u16string title;
    ASSERT_TRUE(zbClip::pasteLayerAttr(win, hdr, title));
    EXPECT_EQ(title, u"影");
    hdr.mode = 200;  // from another program: limited to the last blend mode
    hdr.viewPos = TPoint{500, -4};
    CLayerData dst(0, false);
    ASSERT_TRUE(dst.createLayer(60, 50, LM_STD));
    zbClip::applyLayerAttr(dst, hdr, title.c_str());
    EXPECT_EQ(dst.mode, LM_PINLIGHT);
    EXPECT_EQ(dst.trans, 90);
    EXPECT_TRUE(dst.maskProtected);
    EXPECT_FALSE(dst.visible);
    EXPECT_EQ(dst.title, "影");
    EXPECT_EQ(dst.imageTC->initColor.all, 0x11223344u);
    EXPECT_TRUE(dst.checkViewPos(false));

    ASSERT_TRUE(zbClip::clearLayerAttr(win));
    EXPECT_FALSE(zbClip::pasteLayerAttr(win, hdr, title));
}

TEST_F(ClipExchange, CopyRectangleComesBackAndShortDataIsRefused)
{
    ASSERT_TRUE(zbClip::copyClipBox(win, sBox{{{-3, 4, 50, 60}}}));
    sBox b{};
    ASSERT_TRUE(zbClip::pasteClipBox(win, b));
    EXPECT_EQ(b.x, -3);
    EXPECT_EQ(b.y, 4);
    EXPECT_EQ(b.w, 50);
    EXPECT_EQ(b.h, 60);
    cb->takeOver({{platform::registerClipboardFormat("zbClipBox"), platform::ClipBlock(15, 1)}});
    EXPECT_FALSE(zbClip::pasteClipBox(win, b));
    EXPECT_FALSE(zbClip::canPasteImage(win));
    int32_t w, h, bits;
    EXPECT_FALSE(zbClip::getClipboardDibSize(win, w, h, bits));
}

}  // namespace
