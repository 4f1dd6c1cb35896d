// PNG and JPEG readers: files written by the libraries themselves, read back
// with their resolution; damaged, cut and oversized files refused.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "raster/true_cnvs.h"
#include "recording/imaging/image_readers.h"
#include "tests/recording/imaging_test_util.h"
#include "tests/support/test_support.h"

using namespace gutil;

namespace {

// A 16 x 16 picture of four flat quarters, so that even a lossy file comes back close.
std::vector<uint8_t> quarters(int components, const std::vector<std::vector<uint8_t>>& colours)
{
    // The quarter index is (y/8)*2 + x/8: 0 top left, 1 top right, 2 bottom left, 3 bottom right,
    // so pixel (9,3) takes colours[1]. Only the first components bytes of each colour are used, so
    // one list shape serves grey, RGB and CMYK.
    std::vector<uint8_t> v;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const auto& c = colours[(y / 8) * 2 + x / 8];
            v.insert(v.end(), c.begin(), c.begin() + components);
        }
    return v;
}

// Pixels at the centre of each quarter, compared within a lossy tolerance.
void expectQuarters(const SDibImage& img, const std::vector<uint32_t>& expected, int tolerance)
{
    ASSERT_EQ(img.width(), 16);
    ASSERT_EQ(img.height(), 16);
    std::vector<uint32_t> px = pixelsOf(img);
    for (int q = 0; q < 4; ++q) {
        // The centre of quarter q is row (q/2)*8+4, column (q%2)*8+4; for q = 3 that is index
        // 12*16+12 = 204, away from the quarter edges where lossy blocks blur.
        uint32_t got = px[size_t((q / 2) * 8 + 4) * 16 + (q % 2) * 8 + 4];
        // All four bytes, alpha included, must each lie within tolerance of the expected value.
        for (int sh = 0; sh < 32; sh += 8) {
            int a = int((got >> sh) & 255), b = int((expected[q] >> sh) & 255);
            EXPECT_LE(std::abs(a - b), tolerance) << "quarter " << q << std::hex << " got 0x" << got
                                                  << " expected 0x" << expected[q];
        }
    }
}

void setBE32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    // Big-endian, as PNG stores its integers: byte at holds the most significant 8 bits.
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (24 - 8 * i));
}

// Rewrites the picture size in a PNG's header chunk, with a correct checksum.
std::vector<uint8_t> pngWithSize(std::vector<uint8_t> f, uint32_t w, uint32_t h)
{
    // After the 8-byte signature, the header chunk's length and type fill bytes 8 to 15, so width
    // sits at 16 and height at 20; the CRC at 29 covers the type and the 13 data bytes, 17 bytes
    // from offset 12.
    setBE32(f, 16, w);
    setBE32(f, 20, h);
    setBE32(f, 29, uint32_t(crc32(0, f.data() + 12, 17)));
    return f;
}

// Rewrites the picture size in a JPEG's frame header.
std::vector<uint8_t> jpegWithSize(std::vector<uint8_t> f, uint16_t w, uint16_t h)
{
    // Finds the first baseline (C0) or progressive (C2) frame marker after the start marker; past
    // the marker come a 2-byte length and a precision byte, so height is at i+5 and width at i+7,
    // both big-endian. i+9 < size keeps i+8 inside the file.
    for (size_t i = 2; i + 9 < f.size(); ++i)
        if (f[i] == 0xFF && (f[i + 1] == 0xC0 || f[i + 1] == 0xC2)) {
            f[i + 5] = uint8_t(h >> 8), f[i + 6] = uint8_t(h);
            f[i + 7] = uint8_t(w >> 8), f[i + 8] = uint8_t(w);
            return f;
        }
    // With no frame header the test fails and the file goes back unchanged.
    ADD_FAILURE() << "no frame header";
    return f;
}

// Colours as 0xAARRGGBB, all opaque.
constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000;

}  // namespace

TEST(PngReader, ReadsEveryColourTypeWithResolution)
{
    struct Case {
        const char* name;
        PngSpec spec;
        std::vector<uint32_t> expected;  // 3 x 2
        int dpi;
    };
    std::vector<Case> cases;
    {
        PngSpec s;
        // Alpha is kept apart from the colour, not multiplied in: (0,0,255,0) comes back as
        // 0x000000FF and (1,2,3,4) as 0x04010203.
        s.rows = {{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}, {1, 2, 3, 4, 255, 255, 255, 255, 0, 0, 0, 255}};
        s.physUnit = PNG_RESOLUTION_METER;
        // 11811 pixels a metre times 0.0254 is 299.9994, reported as 300 dpi; only physX is set.
        s.physX = 11811;
        cases.push_back({"RGBA at 300 dpi", s, {R, 0x8000FF00, 0x000000FF, 0x04010203, W, K}, 300});
    }
    {
        PngSpec s;
        s.colour = PNG_COLOR_TYPE_RGB;
        s.interlaced = true;
        s.rows = {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {255, 255, 255, 0, 0, 0, 0x12, 0x34, 0x56}};
        s.physUnit = PNG_RESOLUTION_METER;
        // 2835 a metre is 72.009 dpi, reported as 72.
        s.physX = 2835;
        cases.push_back({"RGB interlaced at 72 dpi", s, {R, G, B, W, K, 0xFF123456}, 72});
    }
    {
        PngSpec s;
        s.colour = PNG_COLOR_TYPE_GRAY;
        s.rows = {{0, 128, 255}, {255, 128, 0}};
        s.physUnit = PNG_RESOLUTION_UNKNOWN;
        // With the unit unknown the pair is only an aspect ratio, so no resolution is reported
        // despite physX 5000.
        s.physX = 5000;
        cases.push_back({"grey, aspect-only resolution", s, {K, 0xFF808080, W, W, 0xFF808080, K}, 0});
    }
    {
        PngSpec s;
        s.colour = PNG_COLOR_TYPE_GRAY_ALPHA;
        s.rows = {{0, 255, 128, 0, 255, 64}, {10, 20, 30, 40, 50, 60}};
        // Samples come as grey, alpha pairs: (0,255) is opaque black, (128,0) the fully
        // transparent 0x00808080, (255,64) 0x40FFFFFF.
        cases.push_back({"grey with alpha", s, {K, 0x00808080, 0x40FFFFFF, 0x140A0A0A, 0x281E1E1E, 0x3C323232}, 0});
    }
    {
        PngSpec s;
        s.colour = PNG_COLOR_TYPE_PALETTE;
        s.depth = 2;
        s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        // Transparency entries cover palette indices 0 and 1; index 2 has none and stays opaque.
        s.trns = {255, 0x80};
        s.rows = {{0b00011000}, {0b10010000}};  // indices 0 1 2 / 2 1 0
        cases.push_back({"2-bit palette with transparency", s, {R, 0x8000FF00, B, B, 0x8000FF00, R}, 0});
    }
    {
        PngSpec s;
        s.depth = 16;
        // Two bytes a sample, reduced to 8 bits a channel: the 0x8080 alpha comes out as 0x80 and
        // 0xFFFF as 0xFF.
        s.rows = {{0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0x80, 0x80, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
                  std::vector<uint8_t>(24, 0xFF)};
        cases.push_back({"16-bit RGBA", s, {R, 0x8000FF00, B, W, W, W}, 0});
    }
    {
        PngSpec s;
        s.colour = PNG_COLOR_TYPE_GRAY;
        s.depth = 1;
        // One bit a pixel, most significant bit first: 1 0 1 then 0 1 0, with the rest of each
        // byte padding.
        s.rows = {{0b10100000}, {0b01000000}};
        cases.push_back({"1-bit grey", s, {W, K, W, K, W, K}, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = writePng(c.spec);
        SDibImage img;
        ASSERT_EQ(decodeImage(TImageKind::png, file.data(), file.size(), img), GDLLERR_NOTHING);
        ASSERT_EQ(img.width(), 3);
        ASSERT_EQ(img.height(), 2);
        EXPECT_TRUE(testsupport::gridsEqual(c.expected, pixelsOf(img), 3));
        // The reader records the resolution in the bitmap info, and dpiFromBitmapInfo turns it
        // back into dots per inch, 0 where none was stated.
        EXPECT_EQ(TrueCnvs::dpiFromBitmapInfo(img.info), c.dpi);
    }
}

TEST(JpegReader, ReadsColourGreyCmykAndProgressiveWithResolution)
{
    {
        SCOPED_TRACE("RGB at 300 dpi");
        JpegSpec s;
        s.pixels = quarters(3, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}});
        // Density unit 1 is dots per inch in the JFIF header.
        s.densityUnit = 1;
        s.density = 300;
        std::vector<uint8_t> f = writeJpeg(s);
        SDibImage img;
        ASSERT_EQ(decodeImage(TImageKind::jpeg, f.data(), f.size(), img), GDLLERR_NOTHING);
        expectQuarters(img, {R, G, B, W}, 3);
        EXPECT_EQ(TrueCnvs::dpiFromBitmapInfo(img.info), 300);
    }
    {
        SCOPED_TRACE("grey, progressive, dots per centimetre");
        JpegSpec s;
        s.space = JCS_GRAYSCALE;
        s.components = 1;
        s.progressive = true;
        s.pixels = quarters(1, {{0}, {80}, {160}, {255}});
        // Unit 2 is dots per centimetre; 118 times 2.54 is 299.72, which is reported rounded to
        // 300.
        s.densityUnit = 2;
        s.density = 118;  // 299.7 dpi
        std::vector<uint8_t> f = writeJpeg(s);
        SDibImage img;
        ASSERT_EQ(decodeImage(TImageKind::jpeg, f.data(), f.size(), img), GDLLERR_NOTHING);
        expectQuarters(img, {K, 0xFF505050, 0xFFA0A0A0, W}, 2);
        EXPECT_EQ(TrueCnvs::dpiFromBitmapInfo(img.info), 300);
    }
    {
        SCOPED_TRACE("CMYK with the Adobe marker (stored inverted), aspect ratio only");
        JpegSpec s;
        s.space = JCS_CMYK;
        s.components = 4;
        // Inverted inks: red = no cyan, full magenta and yellow, no black.
        s.pixels = quarters(4, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 0}});
        // Unit 0 gives only an aspect ratio, so the resolution reads 0.
        s.densityUnit = 0;
        s.density = 1;
        std::vector<uint8_t> f = writeJpeg(s);
        SDibImage img;
        ASSERT_EQ(decodeImage(TImageKind::jpeg, f.data(), f.size(), img), GDLLERR_NOTHING);
        expectQuarters(img, {R, G, B, K}, 3);
        EXPECT_EQ(TrueCnvs::dpiFromBitmapInfo(img.info), 0);
    }
}

TEST(ImageReaders, RefuseDamagedCutAndHugeFiles)
{
    PngSpec ps;
    ps.rows = {std::vector<uint8_t>(12, 200), std::vector<uint8_t>(12, 100)};
    const std::vector<uint8_t> png = writePng(ps);
    JpegSpec js;
    js.pixels = quarters(3, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}});
    const std::vector<uint8_t> jpeg = writeJpeg(js);
    JpegSpec jp = js;
    jp.progressive = true;
    // The progressive file holds the same picture, so cuts are tried in both codings.
    const std::vector<uint8_t> progressive = writeJpeg(jp);

    // cut keeps the first n bytes; flip XORs one byte with 0x5A.
    auto cut = [](const std::vector<uint8_t>& f, size_t n) { return std::vector<uint8_t>(f.begin(), f.begin() + n); };
    auto flip = [](std::vector<uint8_t> f, size_t at) {
        f[at] ^= 0x5A;
        return f;
    };
    // Offset 33 is the signature plus the whole 25-byte header chunk; size minus 12 drops the end
    // chunk, 12 bytes with no data; offset 17 lies in the header's width, so its CRC no longer
    // matches. 30000 x 20000 is too large though each side is below 32768, while a zero side is a
    // format error.
    const struct {
        const char* name;
        TImageKind kind;
        std::vector<uint8_t> file;
        GDllErr err;
    } cases[] = {
        {"PNG empty", TImageKind::png, {}, GDLLERR_FORMAT},
        {"PNG signature only", TImageKind::png, cut(png, 8), GDLLERR_FORMAT},
        {"PNG cut after the header chunk", TImageKind::png, cut(png, 33), GDLLERR_FORMAT},
        {"PNG cut inside the data", TImageKind::png, cut(png, png.size() - 20), GDLLERR_FORMAT},
        {"PNG without its end chunk", TImageKind::png, cut(png, png.size() - 12), GDLLERR_FORMAT},
        {"PNG header checksum wrong", TImageKind::png, flip(png, 17), GDLLERR_FORMAT},
        {"PNG width 32768", TImageKind::png, pngWithSize(png, 32768, 2), GDLLERR_TOO_LARGE},
        {"PNG 30000 x 20000", TImageKind::png, pngWithSize(png, 30000, 20000), GDLLERR_TOO_LARGE},
        {"PNG width 0", TImageKind::png, pngWithSize(png, 0, 2), GDLLERR_FORMAT},
        {"PNG read as JPEG", TImageKind::jpeg, png, GDLLERR_FORMAT},
        {"JPEG empty", TImageKind::jpeg, {}, GDLLERR_FORMAT},
        {"JPEG start marker only", TImageKind::jpeg, cut(jpeg, 2), GDLLERR_FORMAT},
        {"JPEG cut after its tables", TImageKind::jpeg, cut(jpeg, 200), GDLLERR_FORMAT},
        {"JPEG cut in half", TImageKind::jpeg, cut(jpeg, jpeg.size() / 2), GDLLERR_FORMAT},
        {"progressive JPEG cut in half", TImageKind::jpeg, cut(progressive, progressive.size() / 2), GDLLERR_FORMAT},
        {"JPEG width 32768", TImageKind::jpeg, jpegWithSize(jpeg, 32768, 16), GDLLERR_TOO_LARGE},
        {"JPEG 30000 x 20000", TImageKind::jpeg, jpegWithSize(jpeg, 30000, 20000), GDLLERR_TOO_LARGE},
        {"JPEG height 0", TImageKind::jpeg, jpegWithSize(jpeg, 16, 0), GDLLERR_FORMAT},
        {"JPEG read as PNG", TImageKind::png, jpeg, GDLLERR_FORMAT},
        {"JPEG read as BMP", TImageKind::bmp, jpeg, GDLLERR_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDibImage img;
        EXPECT_EQ(decodeImage(c.kind, c.file.data(), c.file.size(), img), c.err);
        // Whatever the failure, the image holds no pixel bytes afterwards.
        EXPECT_TRUE(img.bits.empty());
    }
    // Every cut of a small file is refused or read, never a crash or a read past the end.
    for (const std::vector<uint8_t>* f : {&png, &jpeg, &progressive}) {
        // Only PNG and JPEG seeds are cut; the kind follows from which vector is in hand.
        const TImageKind kind = f == &png ? TImageKind::png : TImageKind::jpeg;
        // Every prefix from empty to one byte short of the whole file must fail.
        for (size_t n = 0; n < f->size(); ++n) {
            std::vector<uint8_t> part = cut(*f, n);
            // Asking the vector to drop spare capacity lets a read past the cut leave the
            // allocation, where the sanitizers can see it.
            part.shrink_to_fit();
            SDibImage img;
            EXPECT_NE(decodeImage(kind, part.data(), part.size(), img), GDLLERR_NOTHING) << "cut at " << n;
        }
    }
}

TEST(ImageReaders, SurviveRandomlyDamagedFiles)
{
    // Valid files of several shapes, each damaged at a few random bytes many
    // times over: the readers must refuse or decode, never read or write
    // outside their buffers (the sanitizers watch) or hang.
    PngSpec rgba;
    rgba.rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}};
    PngSpec interlaced = rgba;
    interlaced.interlaced = true;
    PngSpec palette;
    palette.colour = PNG_COLOR_TYPE_PALETTE;
    palette.depth = 4;
    palette.palette = {{255, 0, 0}, {0, 255, 0}};
    palette.trns = {0};
    palette.rows = {{0x01, 0x00}, {0x10, 0x10}};
    JpegSpec baseline;
    baseline.pixels = quarters(3, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}});
    baseline.quality = 80;
    JpegSpec progressive = baseline;
    progressive.progressive = true;
    JpegSpec grey;
    grey.space = JCS_GRAYSCALE;
    grey.components = 1;
    grey.pixels = quarters(1, {{0}, {90}, {180}, {255}});
    const std::vector<uint8_t> rle = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0,
                                      0, 0, 1, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0,
                                      2, 1, 0, 3, 1, 0, 1, 0, 0, 0, 0, 2, 1, 1, 0, 0, 0, 1};

    const struct {
        TImageKind kind;
        std::vector<uint8_t> file;
    } seeds[] = {
        {TImageKind::png, writePng(rgba)},       {TImageKind::png, writePng(interlaced)},
        {TImageKind::png, writePng(palette)},    {TImageKind::jpeg, writeJpeg(baseline)},
        {TImageKind::jpeg, writeJpeg(progressive)}, {TImageKind::jpeg, writeJpeg(grey)},
        {TImageKind::bmp, rle},
    };
    uint32_t s = 0x2468ACE1;
    // A linear congruential step; the comma operator stores the new state and returns its top 24
    // bits.
    auto next = [&s] { return s = s * 1664525u + 1013904223u, s >> 8; };
    for (const auto& seed : seeds) {
        SDibImage img;
        // Each seed must decode whole first, so later failures come from the damage alone; img is
        // reused across rounds.
        ASSERT_EQ(decodeImage(seed.kind, seed.file.data(), seed.file.size(), img), GDLLERR_NOTHING);
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> f = seed.file;
            // One to four random positions are each overwritten with a random byte.
            for (int k = 1 + int(next() % 4); k > 0; --k) f[next() % f.size()] = uint8_t(next());
            // A file that still decodes must hold exactly 4 bytes a pixel; one that fails must
            // leave bits empty.
            if (GDllErr e = decodeImage(seed.kind, f.data(), f.size(), img); e == GDLLERR_NOTHING)
                EXPECT_EQ(img.bits.size(), size_t(img.width()) * size_t(img.height()) * 4);
            else
                EXPECT_TRUE(img.bits.empty());
        }
    }
}

TEST(BmpConv32, ConvertsPlainBitmapsUpright)
{
    // 24 bits bottom-up, rows padded to 4 bytes: the file's first row is the picture's bottom row.
    const std::vector<uint8_t> bits24 = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    BITMAPINFOHEADER info{};
    info.biSize = 40;
    info.biWidth = 2;
    info.biHeight = 2;
    info.biBitCount = 24;
    std::vector<sBGRA> dst(4);
    // The last two numbers are the destination width and height, which must agree with the header.
    ASSERT_EQ(bmpConv32(info, bits24.data(), bits24.size(), 2, 2, dst.data()), GDLLERR_NOTHING);
    std::vector<uint32_t> got;
    for (const sBGRA& p : dst) got.push_back(p.all);
    // Each pixel's bytes run blue, green, red: the file's second row starting 7,8,9 becomes the
    // top-left 0xFF090807, with alpha set to 0xFF.
    EXPECT_TRUE(testsupport::gridsEqual({0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}, got, 2));

    // One byte short of two padded 8-byte rows is a format error.
    EXPECT_EQ(bmpConv32(info, bits24.data(), bits24.size() - 1, 2, 2, dst.data()), GDLLERR_FORMAT);
    // A destination height of 1 against a header height of 2 is a parameter error.
    EXPECT_EQ(bmpConv32(info, bits24.data(), bits24.size(), 2, 1, dst.data()), GDLLERR_PARAM);
    info.biBitCount = 8;
    // 8 bits a pixel is refused as unsupported.
    EXPECT_EQ(bmpConv32(info, bits24.data(), bits24.size(), 2, 2, dst.data()), GDLLERR_NO_SUPPORT);

    // 32 bits top-down are copied as they are, alpha included.
    info.biBitCount = 32;
    // A negative height marks rows stored top down, so the first row is the top.
    info.biHeight = -2;
    info.biWidth = 1;
    const std::vector<uint8_t> bits32 = {1, 2, 3, 0, 5, 6, 7, 128};
    ASSERT_EQ(bmpConv32(info, bits32.data(), bits32.size(), 1, 2, dst.data()), GDLLERR_NOTHING);
    // Alpha bytes pass through untouched, 0 and 128 alike.
    EXPECT_EQ(dst[0].all, 0x00030201u);
    EXPECT_EQ(dst[1].all, 0x80070605u);
}
