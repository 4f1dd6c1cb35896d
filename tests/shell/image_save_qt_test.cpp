/*
 * Checks the imageSave encoders by decoding their bytes again with gutil::decodeImage.
 * jpegRecordOf turns the option values into a TJpegSaveRecord, and jpegEncode writes baseline or
 * progressive, colour or grey JPEGs with the dpi in the JFIF header. pngEncode writes 24-bit or
 * alpha-keeping PNGs that come back pixel for pixel, even when rows are compressed in parallel
 * bands under the rowBands config. The file savers return error codes and leave an existing file
 * alone when they fail.
 */
#include "docwindow/image_save.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "raster/mtc.h"
#include "raster/row_bands.h"
#include "recording/imaging/image_readers.h"

namespace {

namespace fs = std::filesystem;
using imageSave::TJpegSaveRecord;

// A 16 x 8 picture: left half red, right half blue, alpha varying by row.
void paint(TMTC& tc)
{
    // Byte 2 is red and byte 0 blue, as the decoded checks read them; alpha falls by 16 per row,
    // from 255 down to 143 at row 7.
    for (int y = 0; y < tc.m_dwHeight; ++y)
        for (int x = 0; x < tc.m_dwWidth; ++x) {
            uint8_t* p = tc.seek(x, y);
            const bool left = x < tc.m_dwWidth / 2;
            p[0] = left ? 0 : 255;
            p[1] = 0;
            p[2] = left ? 255 : 0;
            p[3] = uint8_t(255 - y * 16);
        }
}

gutil::SDibImage decode(gutil::TImageKind kind, const std::vector<uint8_t>& bytes)
{
    gutil::SDibImage img;
    EXPECT_EQ(gutil::decodeImage(kind, bytes.data(), bytes.size(), img), gutil::GDLLERR_NOTHING);
    return img;
}

// Assumes 4 bytes per pixel and rows of exactly width * 4 bytes.
const uint8_t* px(const gutil::SDibImage& img, int x, int y) { return img.bits.data() + (y * img.width() + x) * 4; }

bool hasMarker(const std::vector<uint8_t>& b, uint8_t m)
{
    // Looks for the byte pair 0xFF followed by m anywhere in the stream.
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == m) return true;
    return false;
}

TEST(ImageSave, JpegOptionsReachTheFile)
{
    // A zero smoothing value leaves smoothOn at 0; in the second record both true flags come out
    // as -1, and quality and smoothing pass through unchanged.
    EXPECT_EQ(imageSave::jpegRecordOf({0, 75, 0, false, false}).smoothOn, 0);
    const TJpegSaveRecord all = imageSave::jpegRecordOf({1, 60, 20, true, true});
    EXPECT_EQ(all.progressive, -1);
    EXPECT_EQ(all.grayscale, -1);
    EXPECT_EQ(all.smoothOn, -1);
    EXPECT_EQ(all.quality, 60);
    EXPECT_EQ(all.smoothing, 20);

    TMTC tc(16, 8);
    paint(tc);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(imageSave::jpegEncode(tc, 350, TJpegSaveRecord{0, 0, 0, 100, 0}, bytes), imageSave::kSaveOk);
    EXPECT_TRUE(hasMarker(bytes, 0xC0));   // baseline
    EXPECT_FALSE(hasMarker(bytes, 0xC2));
    // JFIF density: units 1 (dpi), then X and Y big-endian.
    ASSERT_GT(bytes.size(), 18u);
    // Offset 13 follows SOI (2 bytes), the APP0 marker (2), its length (2), "JFIF\0" (5) and the
    // version (2).
    EXPECT_EQ(bytes[13], 1);
    EXPECT_EQ(bytes[14] << 8 | bytes[15], 350);
    gutil::SDibImage colour = decode(gutil::TImageKind::jpeg, bytes);
    ASSERT_EQ(colour.width(), 16);
    // Column 2 lies in the red left half and column 13 in the blue right half.
    EXPECT_GT(px(colour, 2, 4)[2], 200);  // red stays red
    EXPECT_LT(px(colour, 2, 4)[0], 60);
    EXPECT_GT(px(colour, 13, 4)[0], 200);  // blue stays blue

    ASSERT_EQ(imageSave::jpegEncode(tc, 72, all, bytes), imageSave::kSaveOk);
    EXPECT_TRUE(hasMarker(bytes, 0xC2));  // progressive
    gutil::SDibImage grey = decode(gutil::TImageKind::jpeg, bytes);
    const uint8_t* g = px(grey, 2, 4);
    // The grayscale flag must leave all three channels equal.
    EXPECT_EQ(g[0], g[1]);
    EXPECT_EQ(g[1], g[2]);
}

// Several bands of rows compressed apart: every pixel comes back, whatever
// the filters chose, and the bytes do not depend on the threads.
TEST(ImageSave, PngOfManyBandsComesBackExactly)
{
    // An odd width and 300 rows, so the rows split into several bands.
    TMTC tc(257, 300);
    uint32_t seed = 12345;
    for (int y = 0; y < tc.m_dwHeight; ++y)
        for (int x = 0; x < tc.m_dwWidth; ++x) {
            uint8_t* p = tc.seek(x, y);
            // A fixed linear congruential seed keeps the noise the same in both encodes.
            seed = seed * 1103515245u + 12345u;
            // Smooth areas, noise and flat runs, so that each filter wins somewhere.
            const bool noisy = (y / 40 + x / 60) % 3 == 0;
            p[0] = noisy ? uint8_t(seed >> 24) : uint8_t(x + y);
            p[1] = y % 50 < 10 ? 0 : uint8_t(x * 3);
            p[2] = uint8_t(y * 2 - x);
            p[3] = noisy ? uint8_t(seed >> 16) : uint8_t(255 - y / 2);
        }
    // The global config is saved here and restored, so later tests see the defaults again.
    const rowBands::SConfig keep = rowBands::config();
    for (const bool alpha : {false, true}) {
        std::vector<uint8_t> bytes, alone;
        rowBands::config().threads = 4;
        // One pixel is enough to take the threaded path, so even this image is split across four
        // threads.
        rowBands::config().minPixelsForThreads = 1;
        ASSERT_EQ(imageSave::pngEncode(tc, 96, alpha, bytes), imageSave::kSaveOk);
        gutil::SDibImage img = decode(gutil::TImageKind::png, bytes);
        ASSERT_EQ(img.width(), 257);
        ASSERT_EQ(img.height(), 300);
        int wrong = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 257; ++x) {
                const uint8_t* a = px(img, x, y);
                const uint8_t* b = tc.seek(x, y);
                // Without alpha the encoder drops the channel, so the decoder must report 255
                // everywhere.
                wrong += a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != (alpha ? b[3] : 255);
            }
        EXPECT_EQ(wrong, 0) << alpha;
        // A single-threaded encode must give byte-identical output to the four-thread one.
        rowBands::config().threads = 1;
        ASSERT_EQ(imageSave::pngEncode(tc, 96, alpha, alone), imageSave::kSaveOk);
        rowBands::config() = keep;
        EXPECT_EQ(alone, bytes) << alpha;
    }
}

TEST(ImageSave, PngIs24BitForTheDocumentAndKeepsAlphaForALayer)
{
    TMTC tc(16, 8);
    paint(tc);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(imageSave::pngEncode(tc, 150, false, bytes), imageSave::kSaveOk);
    // IHDR: bit depth at 24, colour type at 25 (2 = RGB, 6 = RGBA).
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 2);
    gutil::SDibImage flat = decode(gutil::TImageKind::png, bytes);
    // Bottom-right pixel: painted blue with alpha 143, it decodes opaque and still blue in the
    // 24-bit file.
    EXPECT_EQ(px(flat, 15, 7)[3], 255);
    EXPECT_EQ(px(flat, 15, 7)[0], 255);
    // 150 / 0.0254 = 5905.5, stored rounded to 5906.
    EXPECT_EQ(flat.info.biXPelsPerMeter, 5906);  // 150 / 0.0254

    ASSERT_EQ(imageSave::pngEncode(tc, 150, true, bytes), imageSave::kSaveOk);
    EXPECT_EQ(bytes[25], 6);
    gutil::SDibImage layer = decode(gutil::TImageKind::png, bytes);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; x += 5) {
            const uint8_t* a = px(layer, x, y);
            const uint8_t* b = tc.seek(x, y);
            // Every fifth column is compared in full, alpha included.
            EXPECT_EQ(std::vector<uint8_t>(a, a + 4), std::vector<uint8_t>(b, b + 4)) << x << "," << y;
        }
}

TEST(ImageSave, FailedWriteLeavesTheOldFile)
{
    const fs::path dir = fs::temp_directory_path() / "lorvane_image_save";
    fs::create_directories(dir);
    const std::string path = (dir / "old.png").string();
    { std::ofstream(path) << "old"; }
    TMTC empty;
    // An image with no pixels is refused as kSaveBadImage without touching the existing file.
    EXPECT_EQ(imageSave::pngSaveImage(empty, 72, false, path), imageSave::kSaveBadImage);
    TMTC tc(4, 4);
    paint(tc);
    // A missing directory gives kSaveWrite.
    EXPECT_EQ(imageSave::jpegSaveImage(tc, 72, {}, (dir / "missing" / "x.jpg").string()), imageSave::kSaveWrite);
    std::ifstream in(path);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
    EXPECT_EQ(imageSave::pngSaveImage(tc, 72, false, path), imageSave::kSaveOk);
    // The successful save replaces the 3-byte "old" text with a PNG larger than its 8-byte
    // signature.
    EXPECT_GT(fs::file_size(path), 8u);
    fs::remove_all(dir);
}

}  // namespace
