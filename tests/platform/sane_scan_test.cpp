// Scanner frames into pictures: the decoder over hand-made frames (layouts a
// device may state, honest or not), and whole acquisitions from libsane's
// `test` backend, configured per case through SANE_CONFIG_DIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/sane/sane_device.h"
#include "platform/sane/scan_frames.h"
#include "raster/mtc.h"
#include "tests/support/sane_test_conf.h"
#include "tests/support/test_support.h"

namespace {

using namespace scanFrames;

// The argument order differs from SFrameParams, which takes format, last, bytes per line, pixels
// per line, lines and depth. last defaults to true; the earlier passes of a three-pass scan pass
// false.
SFrame frame(int32_t format, int32_t depth, int32_t ppl, int32_t bpl, int32_t lines, std::vector<uint8_t> data,
             bool last = true)
{
    return SFrame{SFrameParams{format, last, bpl, ppl, lines, depth}, std::move(data)};
}

// The ARGB colour of each pixel, row by row, for comparing whole pictures.
std::vector<uint32_t> pixels(const TMTC& img)
{
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < img.m_dwHeight; ++y)
        for (int32_t x = 0; x < img.m_dwWidth; ++x) v.push_back(img.getColor(x, y));
    return v;
}

// Packs 16-bit samples two bytes each, so 16-bit frames can be written as sample values.
std::vector<uint8_t> bytes16(std::initializer_list<uint16_t> samples)
{
    std::vector<uint8_t> out(samples.size() * 2);
    size_t i = 0;
    for (uint16_t s : samples) {
        std::memcpy(&out[i], &s, 2);  // host byte order, as devices send them
        i += 2;
    }
    return out;
}

TEST(ScanFrames, EveryLayoutGivesTheSameOpaquePicture)
{
    // A 3 x 2 picture: red, green, blue / white, grey, black, as each layout states it.
    const std::vector<uint32_t> want = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                        0xFFFFFFFFu, 0xFF808080u, 0xFF000000u};
    // Three bytes per pixel and nine per line.
    const std::vector<uint8_t> rgb8 = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128, 0, 0, 0};
    // Lines padded beyond their pixels: the padding is skipped.
    const std::vector<uint8_t> rgb8pad = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9,
                                          255, 255, 255, 128, 128, 128, 0, 0, 0, 9, 9};
    // Only the high byte of each sample counts: 0xFF12 gives 0xFF and 0x80FF gives 0x80, so the
    // result equals the 8-bit case.
    const auto rgb16 = bytes16({0xFF12, 0x0034, 0x00FF, 0x0000, 0xFFFF, 0x0001, 0x0000, 0x00FF, 0xFF00,
                                0xFFFF, 0xFFFF, 0xFFFF, 0x80FF, 0x8000, 0x8012, 0x00FF, 0x0000, 0x0000});
    // The three-pass case sends one channel per frame at 3 bytes per line, with last false on the
    // first two. Sending blue first shows that frame order does not decide channel order.
    const struct {
        const char* name;
        std::vector<SFrame> frames;
    } cases[] = {
        {"rgb 8", {frame(ffRGB, 8, 3, 9, 2, rgb8)}},
        {"rgb 8, padded lines", {frame(ffRGB, 8, 3, 11, 2, rgb8pad)}},
        {"rgb 16", {frame(ffRGB, 16, 3, 18, 2, rgb16)}},
        {"three passes, blue first",
         {frame(ffBlue, 8, 3, 3, 2, {0, 0, 255, 255, 128, 0}, false),
          frame(ffRed, 8, 3, 3, 2, {255, 0, 0, 255, 128, 0}, false),
          frame(ffGreen, 8, 3, 3, 2, {0, 255, 0, 255, 128, 0})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TMTC> img;
        // decodeFrames returns a result code and fills img when it succeeds.
        ASSERT_EQ(decodeFrames(c.frames, img), srOK);
        ASSERT_EQ(img->m_dwWidth, 3);
        ASSERT_EQ(img->m_dwHeight, 2);
        EXPECT_EQ(pixels(*img), want);
    }
}

TEST(ScanFrames, GreyAndLineArt)
{
    std::unique_ptr<TMTC> img;
    // Grey 200 is 0xC8, copied into red, green and blue.
    ASSERT_EQ(decodeFrames({frame(ffGray, 8, 2, 2, 1, {0, 200})}, img), srOK);
    EXPECT_EQ(pixels(*img), (std::vector<uint32_t>{0xFF000000u, 0xFFC8C8C8u}));
    // Ten pixels over two bytes per line; a set bit is black, most significant first.
    ASSERT_EQ(decodeFrames({frame(ffGray, 1, 10, 2, 1, {0xA0, 0x40})}, img), srOK);
    // 0xA0 is 1010 0000, giving black, white, black and then five whites. Of 0x40 only the first
    // two bits are pixels nine and ten: white, black.
    const uint32_t K = 0xFF000000u, W = 0xFFFFFFFFu;
    EXPECT_EQ(pixels(*img), (std::vector<uint32_t>{K, W, K, W, W, W, W, W, W, K}));
    // As with colour, 0x7FFF keeps its high byte, 0x7F.
    ASSERT_EQ(decodeFrames({frame(ffGray, 16, 1, 2, 1, bytes16({0x7FFF}))}, img), srOK);
    EXPECT_EQ(pixels(*img), (std::vector<uint32_t>{0xFF7F7F7Fu}));
}

TEST(ScanFrames, ShortAndUnknownLengthsGiveTheRowsThatArrived)
{
    std::unique_ptr<TMTC> img;
    // Five lines stated, two and a half sent.
    ASSERT_EQ(decodeFrames({frame(ffGray, 8, 2, 2, 5, {1, 2, 3, 4, 5})}, img), srOK);
    // Five bytes at two per line hold two whole lines, and the half line is dropped.
    EXPECT_EQ(img->m_dwHeight, 2);
    // A hand scanner states no line count.
    ASSERT_EQ(decodeFrames({frame(ffGray, 8, 2, 2, -1, {1, 2, 3, 4, 5, 6})}, img), srOK);
    // With no count, six bytes make three lines.
    EXPECT_EQ(img->m_dwHeight, 3);
    // More data than the stated lines: the stated count holds.
    ASSERT_EQ(decodeFrames({frame(ffGray, 8, 2, 2, 1, {1, 2, 3, 4})}, img), srOK);
    EXPECT_EQ(img->m_dwHeight, 1);
    // Three passes of different lengths: the shortest decides.
    ASSERT_EQ(decodeFrames({frame(ffRed, 8, 1, 1, 3, {1, 2, 3}, false), frame(ffGreen, 8, 1, 1, 3, {1, 2}, false),
                            frame(ffBlue, 8, 1, 1, 3, {1, 2, 3})},
                           img),
              srOK);
    // Red and blue have three lines and green two, so the picture has two.
    EXPECT_EQ(img->m_dwHeight, 2);
    // Sides are cut to the largest document.
    ASSERT_EQ(decodeFrames({frame(ffGray, 8, kMaxSide + 5, kMaxSide + 5, 1,
                                  std::vector<uint8_t>(size_t(kMaxSide + 5), 7))},
                           img),
              srOK);
    // A width of kMaxSide + 5 is cut to kMaxSide.
    EXPECT_EQ(img->m_dwWidth, kMaxSide);
    // frameByteLimit caps what is read. With an unknown or huge line count it is bytes per line
    // times kMaxSide, here 3 x kMaxSide.
    EXPECT_EQ(frameByteLimit(SFrameParams{ffGray, true, 3, 3, -1, 8}), size_t(3) * size_t(kMaxSide));
    EXPECT_EQ(frameByteLimit(SFrameParams{ffGray, true, 3, 3, 1 << 30, 8}), size_t(3) * size_t(kMaxSide));
}

TEST(ScanFrames, LayoutsThatDoNotAddUpAreRefused)
{
    // Layouts that cannot be decoded give srBadLayout. Layouts that fit but bring no complete row
    // give srNoData. Colour passes with one plane absent give srMissingPlane.
    const struct {
        const char* name;
        std::vector<SFrame> frames;
        // Some traces: four 8-bit RGB pixels need 12 bytes a line against 11 stated. Four 16-bit
        // grey pixels need 8, not 4. 0x40000000 pixels of six bytes each pass 32 bits. Three of
        // four bytes is no whole row.
        EScanResult code;
    } cases[] = {
        {"no frame", {}, srNoData},
        {"lines shorter than their pixels", {frame(ffRGB, 8, 4, 11, 1, std::vector<uint8_t>(11))}, srBadLayout},
        {"16-bit grey line of one byte per pixel", {frame(ffGray, 16, 4, 4, 1, std::vector<uint8_t>(4))}, srBadLayout},
        {"depth 4", {frame(ffGray, 4, 2, 1, 1, {0})}, srBadLayout},
        {"one-bit colour", {frame(ffRGB, 1, 8, 3, 1, {0, 0, 0})}, srBadLayout},
        {"format 5", {frame(5, 8, 1, 1, 1, {0})}, srBadLayout},
        {"negative format", {frame(-1, 8, 1, 1, 1, {0})}, srBadLayout},
        {"no pixels", {frame(ffGray, 8, 0, 1, 1, {0})}, srBadLayout},
        {"negative bytes per line", {frame(ffGray, 8, 1, -4, 1, {0})}, srBadLayout},
        {"huge bytes per line", {frame(ffGray, 8, 1, kMaxBytesPerLine + 1, 1, {0})}, srBadLayout},
        {"pixels that overflow 32 bits", {frame(ffRGB, 16, 0x40000000, 64, 1, std::vector<uint8_t>(64))}, srBadLayout},
        {"no lines", {frame(ffGray, 8, 1, 1, 0, {})}, srNoData},
        {"a row short", {frame(ffGray, 8, 4, 4, 1, {1, 2, 3})}, srNoData},
        {"grey and a second frame", {frame(ffGray, 8, 1, 1, 1, {0}), frame(ffGray, 8, 1, 1, 1, {0})}, srBadLayout},
        {"two colours only",
         {frame(ffRed, 8, 1, 1, 1, {0}, false), frame(ffGreen, 8, 1, 1, 1, {0})},
         srMissingPlane},
        {"red twice",
         {frame(ffRed, 8, 1, 1, 1, {0}, false), frame(ffRed, 8, 1, 1, 1, {0}, false), frame(ffBlue, 8, 1, 1, 1, {0})},
         srBadLayout},
        {"passes of different widths",
         {frame(ffRed, 8, 1, 1, 1, {0}, false), frame(ffGreen, 8, 2, 2, 1, {0, 0}, false),
          frame(ffBlue, 8, 1, 1, 1, {0})},
         srBadLayout},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TMTC> img;
        EXPECT_EQ(decodeFrames(c.frames, img), c.code) << c.name;
        // Every refusal must leave img empty, not half filled.
        EXPECT_FALSE(img) << c.name;
    }
}

// ---- the test backend ----

struct SaneTestBackend : ::testing::Test {

    // Writes the test backend's configuration for these options; each case calls it before opening
    // a session.
    void configure(const std::map<std::string, std::string>& opts) { testsupport::configureSaneTest(opts); }

    // One page from the first test device.
    saneDevice::EAcquire scan(std::unique_ptr<TMTC>& img, std::string& error)
    {
        saneDevice::TSaneSession s;
        // EXPECT rather than ASSERT, since gtest's ASSERT macros work only in functions returning
        // void.
        EXPECT_TRUE(s.ok());
        const auto devs = s.devices();
        EXPECT_FALSE(devs.empty());
        // With no device it returns acFailed, so the caller's check for acOK fails.
        if (devs.empty()) return saneDevice::acFailed;
        std::vector<SFrame> frames;
        const auto r = s.acquire(devs[0].name, frames, error);
        if (r == saneDevice::acOK) {
            // Frames are decoded only after a successful acquisition.
            EXPECT_EQ(decodeFrames(frames, img), srOK);
        }
        return r;
    }
};

TEST_F(SaneTestBackend, ListsItsDevices)
{
    configure({});
    saneDevice::TSaneSession s;
    ASSERT_TRUE(s.ok());
    const auto devs = s.devices();
    // With an empty configuration the backend offers two devices, test:0 and test:1.
    ASSERT_EQ(devs.size(), 2u);
    EXPECT_EQ(devs[0].name, "test:0");
    EXPECT_EQ(devs[1].name, "test:1");
    EXPECT_FALSE(devs[0].vendor.empty());
}

TEST_F(SaneTestBackend, EveryScanModeGivesTheSamePicture)
{
    // 0.4 x 0.2 inch at 300 dpi: 120 x 60 pixels of black and white squares.
    const struct {
        const char* name;
        std::map<std::string, std::string> opts;
    } colour[] = {
        {"colour", {{"mode", "Color"}}},
        {"colour, 16 bits", {{"mode", "Color"}, {"depth", "16"}}},
        {"three passes", {{"mode", "Color"}, {"three-pass", "true"}}},
        {"small reads", {{"mode", "Color"}, {"read-limit", "true"}, {"read-limit-size", "7"}}},
    };
    // first keeps the first mode's pixels, and every later mode must match them exactly, whether
    // it is 16-bit, three-pass or read 7 bytes at a time.
    std::vector<uint32_t> first;
    for (const auto& c : colour) {
        SCOPED_TRACE(c.name);
        auto opts = c.opts;
        // Every mode gets the Grid picture at 300 dpi; string values carry their own quotes.
        opts["test-picture"] = "\"Grid\"";
        opts["resolution"] = "300";
        configure(opts);
        std::unique_ptr<TMTC> img;
        std::string error;
        ASSERT_EQ(scan(img, error), saneDevice::acOK) << error;
        ASSERT_TRUE(img);
        EXPECT_EQ(img->m_dwWidth, 120);
        EXPECT_EQ(img->m_dwHeight, 60);
        const auto px = pixels(*img);
        // Every pixel is opaque.
        for (uint32_t p : px) ASSERT_EQ(p >> 24, 0xFFu);
        if (first.empty()) {
            first = px;
            // The first picture must not be a single colour throughout, or the later equality
            // checks would prove little.
            EXPECT_NE(std::count(px.begin(), px.end(), px[0]), std::ptrdiff_t(px.size()));
        } else {
            EXPECT_EQ(px, first);
        }
    }
}

TEST_F(SaneTestBackend, GreyLineArtAndHandScanner)
{
    // With no mode set the scan is grey. The default picture must read all black and Solid white
    // all white. The hand scanner states no line count, so the height comes from the data that
    // arrived.
    const struct {
        const char* name;
        std::map<std::string, std::string> opts;
        uint32_t colour;
    } cases[] = {
        {"grey, white", {{"test-picture", "\"Solid white\""}}, 0xFFFFFFFFu},
        {"grey, black", {}, 0xFF000000u},
        {"hand scanner", {{"hand-scanner", "true"}, {"test-picture", "\"Solid white\""}}, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.opts);
        std::unique_ptr<TMTC> img;
        std::string error;
        ASSERT_EQ(scan(img, error), saneDevice::acOK) << error;
        ASSERT_TRUE(img);
        EXPECT_GT(img->m_dwHeight, 0);
        const auto px = pixels(*img);
        EXPECT_EQ(std::count(px.begin(), px.end(), c.colour), std::ptrdiff_t(px.size()));
    }
}

TEST_F(SaneTestBackend, DeviceErrorsAndCancelAreReported)
{
    const struct {
        const char* status;
        saneDevice::EAcquire result;
    } cases[] = {
        {"SANE_STATUS_JAMMED", saneDevice::acFailed},
        {"SANE_STATUS_IO_ERROR", saneDevice::acFailed},
        {"SANE_STATUS_CANCELLED", saneDevice::acCancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // read-status-code makes the backend's reads return that status.
        configure({{"read-status-code", std::string("\"") + c.status + "\""}});
        std::unique_ptr<TMTC> img;
        std::string error;
        EXPECT_EQ(scan(img, error), c.result);
        EXPECT_FALSE(img);
        // A failure must come with error text, and a cancel with none.
        EXPECT_EQ(error.empty(), c.result != saneDevice::acFailed) << error;
    }
    // A device name the library does not know.
    configure({});
    saneDevice::TSaneSession s;
    std::vector<SFrame> frames;
    std::string error;
    // An unknown device name fails with a message.
    EXPECT_EQ(s.acquire("test:9", frames, error), saneDevice::acFailed);
    EXPECT_FALSE(error.empty());
}

}  // namespace
