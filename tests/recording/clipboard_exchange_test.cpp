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

// Each test gets a fresh in-memory clipboard for its lifetime, so zbClip calls land in cb and the
// test can read or replace the raw blocks; win is just a non-null handle.
class ClipExchange : public ::testing::Test {
protected:
    std::shared_ptr<platform::MemoryClipboard> cb = std::make_shared<platform::MemoryClipboard>();
    platform::Scoped<platform::IClipboard> use{cb};
    platform::TWindowHandle win = reinterpret_cast<platform::TWindowHandle>(1);

    // Every pixel differs: pixel (x, y) is 0x10203040 * (y + 1) + x, so (2, 1) is 0x20406082, and
    // the alpha byte is 0x10, 0x20 or 0x30 by row, never opaque.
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
    // The box is x 1, y 1, width 3, height 2.
    ASSERT_TRUE(zbClip::copyImage24(win, img, sBox{{{1, 1, 3, 2}}}));
    const auto dib = cb->data(platform::CF_DIB);
    ASSERT_TRUE(dib);
    // Each row is 3 x 3 = 9 bytes padded to 12, so two rows give the image size 24 stored at
    // header offset 20.
    Bytes want = {40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0};
    want.resize(40, 0);
    // Row 2 comes first because the bitmap stores rows bottom-up.
    for (int32_t y : {2, 1}) {
        for (int32_t x = 1; x < 4; ++x) {
            const uint32_t v = img.seekBGRA(x, y)->all;
            want.insert(want.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
        }
        // Three padding bytes bring the 9-byte row to 12.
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
    // This paste happens before any layer attributes are on the clipboard, so its alpha is forced
    // to 0xFF.
    auto opaque = zbClip::pasteImage(win);
    ASSERT_TRUE(opaque);
    // Once our layer attributes are present, pasting the same bitmap keeps the source alpha; the
    // test relies on the order of these two pastes.
    ASSERT_TRUE(zbClip::copyLayerAttr(win, ld));
    auto kept = zbClip::pasteImage(win);
    ASSERT_TRUE(kept);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(kept->seekBGRA(x, y)->all, img.seekBGRA(x, y)->all);
            EXPECT_EQ(opaque->seekBGRA(x, y)->all, img.seekBGRA(x, y)->all | 0xFF000000u);
        }
    // A box starting at x 5 lies wholly to the right of the 4-wide image, leaving nothing to copy.
    EXPECT_FALSE(zbClip::copyImage32(win, img, sBox{{{5, 0, 2, 2}}}));
}

// Bitmaps of fewer than 24 bits that other programs put on the clipboard
// (palette rows packed high bits first, 16-bit 5-5-5) paste as opaque
// pictures, upright; a palette that does not fit the block pastes nothing.
TEST_F(ClipExchange, PaletteAndSixteenBitBitmapsPasteOpaque)
{
    // 3 x 2, top row first; colours as 0xRRGGBB.
    const uint32_t c0 = 0x123456, c1 = 0xABCDEF;
    const int idx[2][3] = {{1, 0, 1}, {0, 1, 1}};
    // Writes a 40-byte header for a 3 x 2 bitmap with one plane; colours is the number of table
    // entries that follow it.
    auto header = [](Bytes& b, int bits, uint32_t colours) {
        auto u32 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
        u32(40), u32(3), u32(2);
        b.insert(b.end(), {1, 0, uint8_t(bits), 0});
        u32(0), u32(0), u32(0), u32(0), u32(colours), u32(0);
    };
    struct SCase {
        int bits;
        Bytes rows;  // bottom row first, each padded to 4 bytes
    };
    // Worked for 1 bit: the bottom row's indices 0, 1, 1 pack high bit first as 0b011 followed by
    // zeros. At 4 bits two pixels share a byte, high nibble first, and at 8 bits each pixel takes
    // a byte; every row is then padded to four bytes.
    const SCase cases[] = {
        {1, {0b01100000, 0, 0, 0, 0b10100000, 0, 0, 0}},
        {4, {0x01, 0x10, 0, 0, 0x10, 0x10, 0, 0}},
        {8, {0, 1, 1, 0, 1, 0, 1, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.bits);
        Bytes dib;
        header(dib, c.bits, 2);
        // Each table entry is B, G, R and a zero byte.
        for (uint32_t col : {c0, c1}) dib.insert(dib.end(), {uint8_t(col), uint8_t(col >> 8), uint8_t(col >> 16), 0});
        dib.insert(dib.end(), c.rows.begin(), c.rows.end());
        ASSERT_TRUE(cb->setData(win, platform::CF_DIB, dib));
        EXPECT_TRUE(zbClip::canPasteImage(win));
        auto img = zbClip::pasteImage(win);
        ASSERT_TRUE(img);
        ASSERT_EQ(img->m_dwWidth, 3);
        ASSERT_EQ(img->m_dwHeight, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(img->seekBGRA(x, y)->all, 0xFF000000u | (idx[y][x] ? c1 : c0)) << x << "," << y;
        // The same block cut inside its colour table.
        dib.resize(40 + 4);
        ASSERT_TRUE(cb->setData(win, platform::CF_DIB, dib));
        EXPECT_FALSE(zbClip::pasteImage(win));
    }
    // 16 bits, 5-5-5: red, green, blue over white, black, red.
    Bytes dib;
    // No colour table: at 16 bits each pixel carries 5 bits each of red, green and blue, with red
    // highest.
    header(dib, 16, 0);
    // Each row is three 2-byte pixels, 6 bytes, padded to 8 with a zero word.
    for (uint16_t v : {uint16_t(0x7FFF), uint16_t(0), uint16_t(0x7C00), uint16_t(0),  // bottom row and padding
                       uint16_t(0x7C00), uint16_t(0x03E0), uint16_t(0x001F), uint16_t(0)})
        dib.insert(dib.end(), {uint8_t(v), uint8_t(v >> 8)});
    ASSERT_TRUE(cb->setData(win, platform::CF_DIB, dib));
    auto img = zbClip::pasteImage(win);
    ASSERT_TRUE(img);
    const uint32_t want[2][3] = {{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}, {0xFFFFFFFFu, 0xFF000000u, 0xFFFF0000u}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(img->seekBGRA(x, y)->all, want[y][x]) << x << "," << y;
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
    // The attributes are stored under the format registered with this name, and the block opens
    // with the four-byte tag checked below.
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
    // An out-of-range view position; applyLayerAttr must leave one that checkViewPos accepts.
    hdr.viewPos = TPoint{500, -4};
    CLayerData dst(0, false);
    ASSERT_TRUE(dst.createLayer(60, 50, LM_STD));
    // Title, opacity, flags and the initial colour all carry over from the source layer.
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
    // Replaces the whole clipboard with a single 15-byte zbClipBox block, too short for a box and
    // with no bitmap, so the image queries below fail too.
    cb->takeOver({{platform::registerClipboardFormat("zbClipBox"), platform::ClipBlock(15, 1)}});
    EXPECT_FALSE(zbClip::pasteClipBox(win, b));
    EXPECT_FALSE(zbClip::canPasteImage(win));
    int32_t w, h, bits;
    EXPECT_FALSE(zbClip::getClipboardDibSize(win, w, h, bits));
}

}  // namespace
