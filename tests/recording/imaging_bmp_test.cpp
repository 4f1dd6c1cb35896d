// BMP reader: every bit depth, header size and row order, and refused files.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/true_cnvs.h"
#include "recording/imaging/bmp_reader.h"
#include "recording/imaging/image_readers.h"
#include "tests/recording/imaging_test_util.h"
#include "tests/support/test_support.h"

using namespace gutil;

namespace {

// Describes a test BMP for buildBmp. The defaults give a 3 × 2, 24-bit picture with a 40-byte info
// header.
struct BmpSpec {
    uint32_t hsize = 40;
    int32_t width = 3, height = 2;  // negative height: rows top-down
    uint16_t bits = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::vector<uint32_t> masks;    // R, G, B(, A): inside a long header, else after it
    std::vector<std::vector<uint8_t>> rows;  // file order, without padding
    bool packed = false;            // rows are one compressed stream (RLE)
    uint32_t clrUsed = 0;
    // Written as both the horizontal and the vertical resolution. The tests expect 2835 per metre
    // back as 72 dpi and 11811 as 300 dpi.
    int32_t xppm = 2835;
};

// Every BMP header field is little-endian, so both writers emit the low byte first.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

// Lays out the 14-byte file header, the info header, the masks, the palette and the rows. The
// pixel offset (byte 10) is written once the palette is in place, and the file size (byte 2) is
// written last.
std::vector<uint8_t> buildBmp(const BmpSpec& s)
{
    // Only the 40-byte header fields are set; the extra bytes of a longer header stay zero unless
    // masks land in them.
    std::vector<uint8_t> f(14 + s.hsize, 0);
    f[0] = 'B';
    f[1] = 'M';
    put32(f, 14, s.hsize);
    put32(f, 18, uint32_t(s.width));
    put32(f, 22, uint32_t(s.height));
    put16(f, 26, 1);
    put16(f, 28, s.bits);
    put32(f, 30, s.compression);
    put32(f, 38, uint32_t(s.xppm));
    put32(f, 42, uint32_t(s.xppm));
    put32(f, 46, s.clrUsed);
    for (size_t i = 0; i < s.masks.size(); ++i) {
        // With a 40-byte header each mask grows f by 4 bytes. In a 108- or 124-byte header the
        // masks overwrite zero bytes from offset 54 onward.
        if (14 + 40 + 4 * i + 4 > f.size()) f.resize(14 + 40 + 4 * i + 4, 0);
        put32(f, 14 + 40 + 4 * i, s.masks[i]);
    }
    // Palette entries are stored blue, green, red, zero.
    for (uint32_t c : s.palette) {
        f.push_back(uint8_t(c));
        f.push_back(uint8_t(c >> 8));
        f.push_back(uint8_t(c >> 16));
        f.push_back(0);
    }
    put32(f, 10, uint32_t(f.size()));
    for (const auto& r : s.rows) {
        f.insert(f.end(), r.begin(), r.end());
        // An RLE stream is one block with its own line ends, so no row padding is added to it.
        if (!s.packed)
            while ((f.size() - 14) % 4) f.push_back(0);  // offsets are 4-aligned here, so this pads each row
    }
    put32(f, 2, uint32_t(f.size()));
    return f;
}

// Expected pixels are 0xAARRGGBB: K is opaque black and W opaque white.
constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000;

// Each pixel goes out in the 24-bit BMP byte order of blue, green, red, with alpha dropped.
std::vector<uint8_t> rgb24(std::initializer_list<uint32_t> px)
{
    std::vector<uint8_t> v;
    for (uint32_t c : px) v.insert(v.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    return v;
}
// Writes the low 16 bits of each value, low byte first.
std::vector<uint8_t> le16(std::initializer_list<uint32_t> px)
{
    std::vector<uint8_t> v;
    for (uint32_t c : px) v.insert(v.end(), {uint8_t(c), uint8_t(c >> 8)});
    return v;
}
std::vector<uint8_t> le32(std::initializer_list<uint32_t> px)
{
    std::vector<uint8_t> v;
    for (uint32_t c : px) v.insert(v.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
    return v;
}

}  // namespace

TEST(BmpReader, DecodesEveryDepthHeaderAndRowOrderUpright)
{
    struct Case {
        const char* name;
        BmpSpec spec;
        std::vector<uint32_t> expected;  // top-down, 3 x 2
        int dpi;
    };
    std::vector<Case> cases;
    {
        BmpSpec s;  // bottom-up: the file's first row is the picture's bottom row
        s.bits = 1;
        s.palette = {0x000000, 0xFFFFFF};
        // Reading the most significant bit first, 0xA0 gives 1 0 1 (W K W) for the bottom row and
        // 0x60 gives 0 1 1 (K W W) for the top row.
        s.rows = {{0xA0}, {0x60}};
        cases.push_back({"1-bit bottom-up", s, {K, W, W, W, K, W}, 72});
    }
    {
        BmpSpec s;
        s.bits = 4;
        s.height = -2;
        s.clrUsed = 4;
        s.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        // 0x01, 0x20 give indices 0, 1, 2 (R G B), and 0x33, 0x00 give 3, 3, 0 (W W R). The fourth
        // nibble of each row lies past the width.
        s.rows = {{0x01, 0x20}, {0x33, 0x00}};
        cases.push_back({"4-bit top-down, short palette", s, {R, G, B, W, W, R}, 72});
    }
    {
        BmpSpec s;
        s.hsize = 108;
        s.bits = 8;
        s.clrUsed = 3;
        s.palette = {0xFF0000, 0x00FF00, 0x0000FF};
        // The rows are bottom-up, so {0, 7, 1} is the top row. It reads R, black, G: an index past
        // the three colours comes out opaque black.
        s.rows = {{2, 1, 0}, {0, 7, 1}};  // index 7 lies past the palette
        cases.push_back({"8-bit, 108-byte header", s, {R, K, G, B, G, R}, 72});
    }
    {
        BmpSpec s;
        s.bits = 16;
        s.height = -2;
        // 0x4210 holds 16 of 31 in each channel, which expands to 0x84.
        s.rows = {le16({0x7C00, 0x03E0, 0x001F}), le16({0x7FFF, 0x0000, 0x4210})};
        cases.push_back({"16-bit 5-5-5", s, {R, G, B, W, K, 0xFF848484}, 72});
    }
    {
        BmpSpec s;
        s.bits = 16;
        s.compression = 3;
        s.masks = {0xF800, 0x07E0, 0x001F};
        // The rows are bottom-up. 0x8410 holds 16 of 31 for red and blue and 32 of 63 for green,
        // which expand to 0x84 and 0x82.
        s.rows = {le16({0xFFFF, 0x0000, 0x8410}), le16({0xF800, 0x07E0, 0x001F})};
        cases.push_back({"16-bit 5-6-5 bit fields", s, {R, G, B, W, K, 0xFF848284}, 72});
    }
    {
        BmpSpec s;
        s.hsize = 124;
        s.bits = 16;
        s.compression = 3;
        s.height = -2;
        s.masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
        // The top bit is the alpha, so 0x7C00 is red with alpha 0. It is kept as 0x00FF0000
        // because the other pixels have nonzero alpha.
        s.rows = {le16({0xFC00, 0x7C00, 0x83E0}), le16({0x801F, 0xFFFF, 0x0000})};
        cases.push_back({"16-bit 1-5-5-5 with alpha, 124-byte header", s,
                         {R, 0x00FF0000, G, B, W, 0x00000000}, 72});
    }
    {
        BmpSpec s;
        s.rows = {rgb24({W, K, 0x123456}), rgb24({R, G, B})};
        // Each 9-byte row is padded to 12.
        cases.push_back({"24-bit bottom-up, padded rows", s, {R, G, B, W, K, 0xFF123456}, 72});
    }
    {
        BmpSpec s;
        s.hsize = 124;
        s.height = -2;
        s.xppm = 11811;
        s.rows = {rgb24({R, G, B}), rgb24({W, K, W})};
        cases.push_back({"24-bit top-down, 124-byte header", s, {R, G, B, W, K, W}, 300});
    }
    {
        BmpSpec s;
        s.hsize = 52;
        s.bits = 32;
        s.height = -2;
        s.rows = {le32({0x80FF0000, 0x0000FF00, 0xFF0000FF}), le32({0x01FFFFFF, 0, 0xFF000000})};
        // buildBmp still writes 2835 at offsets 38 and 42, yet the expected dpi for this header
        // size is 0.
        cases.push_back({"32-bit keeps its alpha, 52-byte header has no resolution", s,
                         {0x80FF0000, 0x0000FF00, B, 0x01FFFFFF, 0, K}, 0});
    }
    {
        BmpSpec s;
        s.bits = 32;
        s.height = -2;
        // Every alpha byte is zero, so all the pixels come out opaque. The 52-byte case shows that
        // mixed alpha is kept as it is.
        s.rows = {le32({0x00FF0000, 0x0000FF00, 0x000000FF}), le32({0x00FFFFFF, 0, 0})};
        cases.push_back({"32-bit with every alpha zero is opaque", s, {R, G, B, W, K, K}, 72});
    }
    {
        BmpSpec s;
        s.hsize = 108;
        s.bits = 32;
        s.compression = 3;
        s.height = -2;
        s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        s.rows = {le32({0x40FF0000, 0xFF00FF00, 0xFF0000FF}), le32({0xFFFFFFFF, 0x00000000, 0xFF000000})};
        cases.push_back({"32-bit bit fields with alpha, 108-byte header", s, {0x40FF0000, G, B, W, 0, K}, 72});
    }
    {
        BmpSpec s;
        s.bits = 32;
        s.compression = 3;
        s.height = -2;
        // With no alpha mask the top byte is ignored, so 0x12FFFFFF reads as opaque white. With
        // red in the low byte, 0x00563412 reads as 0xFF123456.
        s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};  // bytes R, G, B, unused
        s.rows = {le32({0x000000FF, 0x0000FF00, 0x00FF0000}), le32({0x12FFFFFF, 0, 0x00563412})};
        cases.push_back({"32-bit bit fields in another order, no alpha mask", s, {R, G, B, W, K, 0xFF123456}, 72});
    }
    {
        BmpSpec s;
        s.bits = 8;
        s.compression = 1;
        s.packed = true;
        s.clrUsed = 4;
        s.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
        // bottom row: a run of two 3s and one 1; end of line; top row: absolute 2, 2, 0 (padded); end of picture
        s.rows = {{2, 3, 1, 1, 0, 0, 0, 3, 2, 2, 0, 0, 0, 1}};
        // The stream starts with the bottom row, so its second row, G G K, is the first row of the
        // expected grid.
        cases.push_back({"RLE8", s, {G, G, K, B, B, R}, 72});
    }
    {
        BmpSpec s;
        s.bits = 4;
        s.compression = 2;
        s.packed = true;
        s.clrUsed = 4;
        s.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
        // bottom row: 3 pixels alternating 1, 2; end of line; top row: one 3 then a jump right by one and
        // down one row, which ends the picture with the skipped pixels transparent.
        s.rows = {{3, 0x12, 0, 0, 1, 0x33, 0, 2, 1, 1}};
        cases.push_back({"RLE4 with a jump", s, {B, 0, 0, R, G, R}, 72});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = buildBmp(c.spec);
        SDibImage img;
        ASSERT_EQ(bmpDecode(file.data(), file.size(), img), GDLLERR_NOTHING);
        ASSERT_EQ(img.width(), 3);
        ASSERT_EQ(img.height(), 2);
        EXPECT_LT(img.info.biHeight, 0) << "decoded pictures are top-down";
        // The decoded grid is compared top-down, 3 pixels per row.
        EXPECT_TRUE(testsupport::gridsEqual(c.expected, pixelsOf(img), 3));
        EXPECT_EQ(TrueCnvs::dpiFromBitmapInfo(img.info), c.dpi);
    }
}

TEST(BmpReader, RefusesDamagedAndHugeFiles)
{
    BmpSpec good;
    good.rows = {rgb24({R, G, B}), rgb24({W, K, W})};
    const std::vector<uint8_t> base = buildBmp(good);

    // edit changes bytes of a copy of the good file. withSpec instead rebuilds the file from a
    // changed spec, so the offsets and sizes stay consistent.
    auto edit = [&](auto fn) {
        std::vector<uint8_t> f = base;
        fn(f);
        return f;
    };
    auto withSpec = [](auto fn) {
        BmpSpec s;
        s.rows = {rgb24({R, G, B}), rgb24({W, K, W})};
        fn(s);
        return buildBmp(s);
    };
    // Each side must be below 32768, and the total at 4 bytes per pixel must be below 2^31. 30000
    // × 20000 × 4 = 2.4e9 and 32767² × 4 ≈ 4.3e9 both pass 2147483648. f[12] = 0x10 adds 0x100000
    // to the pixel offset, far beyond the 78-byte file.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        GDllErr err;
    } cases[] = {
        {"empty", {}, GDLLERR_FORMAT},
        {"cut inside the header", std::vector<uint8_t>(base.begin(), base.begin() + 30), GDLLERR_FORMAT},
        {"cut inside the last row", std::vector<uint8_t>(base.begin(), base.end() - 4), GDLLERR_FORMAT},
        {"wrong magic", edit([](auto& f) { f[1] = 'X'; }), GDLLERR_FORMAT},
        {"width 0", withSpec([](BmpSpec& s) { s.width = 0; }), GDLLERR_FORMAT},
        {"negative width", withSpec([](BmpSpec& s) { s.width = -3; }), GDLLERR_FORMAT},
        {"height 0", withSpec([](BmpSpec& s) { s.height = 0; }), GDLLERR_FORMAT},
        {"width 32768", withSpec([](BmpSpec& s) { s.width = 32768; }), GDLLERR_TOO_LARGE},
        {"height -32768", withSpec([](BmpSpec& s) { s.height = -32768; }), GDLLERR_TOO_LARGE},
        {"30000 x 20000 is 2^31 bytes or more", withSpec([](BmpSpec& s) { s.width = 30000, s.height = 20000; }),
         GDLLERR_TOO_LARGE},
        {"32767 x 32767", withSpec([](BmpSpec& s) { s.width = 32767, s.height = 32767; }), GDLLERR_TOO_LARGE},
        {"2 bits per pixel", withSpec([](BmpSpec& s) { s.bits = 2; }), GDLLERR_FORMAT},
        {"24-bit with bit fields", withSpec([](BmpSpec& s) { s.compression = 3, s.masks = {0xFF, 0xFF00, 0xFF0000}; }),
         GDLLERR_FORMAT},
        {"bit fields without masks", withSpec([](BmpSpec& s) { s.bits = 32, s.compression = 3, s.masks = {0, 0, 0}; }),
         GDLLERR_FORMAT},
        {"embedded JPEG", withSpec([](BmpSpec& s) { s.compression = 4; }), GDLLERR_NO_SUPPORT},
        {"12-byte core header", edit([](auto& f) { f[14] = 12; }), GDLLERR_NO_SUPPORT},
        {"64-byte header", edit([](auto& f) { f[14] = 64; }), GDLLERR_NO_SUPPORT},
        {"palette past the end", withSpec([](BmpSpec& s) { s.bits = 8, s.rows.clear(); }), GDLLERR_FORMAT},
        {"pixel offset past the end", edit([](auto& f) { f[12] = 0x10; }), GDLLERR_FORMAT},
        {"RLE cut before its end", withSpec([](BmpSpec& s) {
             s.bits = 8, s.compression = 1, s.packed = true, s.palette = {0, 0};
             s.rows = {{2, 1, 0, 0, 0, 3, 1}};
         }),
         GDLLERR_FORMAT},
        {"RLE rows top-down", withSpec([](BmpSpec& s) {
             s.bits = 8, s.compression = 1, s.packed = true, s.height = -2, s.palette = {0, 0};
             s.rows = {{0, 1}};
         }),
         GDLLERR_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDibImage img;
        EXPECT_EQ(bmpDecode(c.file.data(), c.file.size(), img), c.err);
        // After a refusal img holds no pixel bytes and has width 0.
        EXPECT_TRUE(img.bits.empty());
        EXPECT_EQ(img.width(), 0);
    }
    // Every cut is refused (ASan watches for reads past the end); the last
    // row alone may lack its padding.
    BmpSpec rle;
    rle.bits = 4, rle.compression = 2, rle.packed = true, rle.clrUsed = 2, rle.palette = {0, 0xFFFFFF};
    rle.rows = {{3, 0x10, 0, 4, 0x01, 0x10, 0, 0, 2, 0x11, 0, 1}};
    BmpSpec masked;
    masked.bits = 16, masked.compression = 3, masked.masks = {0xF800, 0x07E0, 0x001F};
    masked.rows = {le16({1, 2, 3}), le16({4, 5, 6})};
    const struct {
        std::vector<uint8_t> f;
        size_t padding;  // of the last row
    } files[] = {{base, 3}, {buildBmp(rle), 0}, {buildBmp(masked), 2}};
    for (const auto& [f, padding] : files) {
        // Every prefix shorter than the file minus that padding must be refused, including the
        // empty one.
        for (size_t n = 0; n + padding < f.size(); ++n) {
            std::vector<uint8_t> part(f.begin(), f.begin() + n);
            // Shrinking makes the allocation end exactly at the n bytes kept, so any read past the
            // data falls outside it.
            part.shrink_to_fit();
            SDibImage img;
            EXPECT_NE(bmpDecode(part.data(), part.size(), img), GDLLERR_NOTHING) << "cut at " << n << " of " << f.size();
        }
        SDibImage img;
        EXPECT_EQ(bmpDecode(f.data(), f.size(), img), GDLLERR_NOTHING);
    }
    // Dropping just the 3 padding bytes of the last row still decodes.
    std::vector<uint8_t> noPad(base.begin(), base.end() - 3);
    SDibImage img;
    EXPECT_EQ(bmpDecode(noPad.data(), noPad.size(), img), GDLLERR_NOTHING);
}

TEST(BmpReader, ReadsFilesAndReportsMissingOnes)
{
    BmpSpec s;
    s.rows = {rgb24({R, G, B}), rgb24({W, K, W})};
    std::vector<uint8_t> bytes = buildBmp(s);
    std::string dir = testsupport::makeTempDir("imaging_bmp");
    std::string path = dir + "/pic.bmp";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);

    SDibImage img;
    ASSERT_EQ(bmpGetImage(path, img), GDLLERR_NOTHING);
    // The file is bottom-up, so its first row, R G B, ends up as the bottom row of the grid.
    EXPECT_TRUE(testsupport::gridsEqual({W, K, W, R, G, B}, pixelsOf(img), 3));
    // A missing path reports an open error rather than a format error.
    EXPECT_EQ(bmpGetImage(dir + "/missing.bmp", img), GDLLERR_OPEN);
    EXPECT_EQ(bmpGetImage(dir, img), GDLLERR_OPEN) << "a folder is no file";
}
