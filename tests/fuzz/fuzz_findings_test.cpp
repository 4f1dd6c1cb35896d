// What the fuzzers found, each kept under tests/data/bad/ and answered with
// its error before any pixel memory is taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "recording/imaging/image_readers.h"
#include "tests/recording/imaging_test_util.h"
#include "tests/support/test_support.h"

namespace {

std::vector<uint8_t> fixture(const std::string& name)
{
    std::ifstream in(testsupport::dataPath("bad/" + name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(FuzzFindings, TinyFilesStatingHugePicturesAreRefused)
{
    using namespace gutil;
    const struct {
        const char* file;
        TImageKind kind;
        GDllErr err;
    } cases[] = {
        // A valid progressive file of one scan: libjpeg would take gigabytes of coefficients.
        {"image_jpeg_progressive_30736x16385_in_254_bytes.jpg", TImageKind::jpeg, GDLLERR_TOO_LARGE},
        // Run-length data may end the picture at once; the pixels were taken first.
        {"image_bmp_rle8_22272x12291_in_138_bytes.bmp", TImageKind::bmp, GDLLERR_TOO_LARGE},
        // A palette-sample chunk stating 2 GiB: libpng took a buffer of that size.
        {"image_png_splt_chunk_length_2gb.png", TImageKind::png, GDLLERR_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = fixture(c.file);
        SDibImage img;
        EXPECT_EQ(decodeImage(c.kind, bytes.data(), bytes.size(), img), c.err);
        EXPECT_TRUE(img.bits.empty());
    }
}

TEST(FuzzFindings, BlankPicturesPackedTightlyStillLoad)
{
    // The refusals above must leave real files alone, even a blank picture
    // packed as tightly as its format allows.
    using namespace gutil;
    PngSpec png;
    png.width = 2000, png.height = 2000, png.colour = PNG_COLOR_TYPE_GRAY, png.depth = 1;
    png.rows.assign(2000, std::vector<uint8_t>(250, 0));
    JpegSpec jpeg;
    jpeg.width = 2048, jpeg.height = 2048, jpeg.space = JCS_GRAYSCALE, jpeg.components = 1, jpeg.quality = 10;
    jpeg.pixels.assign(size_t(2048) * 2048, 255);
    JpegSpec progressive = jpeg;
    progressive.progressive = true;
    const struct {
        const char* name;
        TImageKind kind;
        std::vector<uint8_t> file;
    } cases[] = {
        {"1-bit PNG", TImageKind::png, writePng(png)},
        {"grey JPEG", TImageKind::jpeg, writeJpeg(jpeg)},
        {"progressive grey JPEG", TImageKind::jpeg, writeJpeg(progressive)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << ", " << c.file.size() << " bytes");
        SDibImage img;
        EXPECT_EQ(decodeImage(c.kind, c.file.data(), c.file.size(), img), GDLLERR_NOTHING);
        EXPECT_EQ(img.width() * img.height(), c.kind == TImageKind::png ? 2000 * 2000 : 2048 * 2048);
    }
}
