/*
 * Checks the BMP writers and readers by saving pictures and checking exact header fields and row
 * bytes, then loading them back and comparing pixels. It also feeds the reader malformed files and
 * cut-short writes and checks that nothing changes. The helpers work together: fillPattern gives
 * every pixel its own value, upsideDown gives the row order a load produces, and smallBmp builds a
 * 2 by 1, 32-bit file in memory whose header variants the tests choose. Each test writes into a
 * fresh temporary directory from the fixture, which is removed afterwards.
 */
#include "raster/bmp_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sys/resource.h>
#include <vector>

#include <gtest/gtest.h>

#include "raster/channel.h"
#include "raster/memory_stream.h"
#include "raster/mtc.h"
#include "raster/true_cnvs.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

// Copies sizeof(T) bytes from any offset, so unaligned header fields such as the 32-bit size at
// offset 2 can be read; the value comes out in host byte order.
template <class T>
T at(const std::vector<uint8_t>& b, size_t off)
{
    T v;
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}

// Every pixel different, alpha included.
void fillPattern(TMTC& img)
{
    // The top byte comes from x and the low bytes from y * 16 + x + 1; for x = 1, y = 0 that is
    // 0x20000000 + 0x00010203 * 2 = 0x20020406.
    for (int y = 0; y < img.m_dwHeight; ++y)
        for (int x = 0; x < img.m_dwWidth; ++x)
            img.seekBGRA(x, y)->all = 0x10000000u * uint32_t(x + 1) + 0x00010203u * uint32_t(y * 16 + x + 1);
}

// The picture with its rows in reverse order: how a load leaves it.
std::vector<uint32_t> upsideDown(const TMTC& img)
{
    std::vector<uint32_t> v;
    // Rows are visited from last to first, so the result lines up with pixelsOf of a loaded copy
    // of img.
    for (int y = img.m_dwHeight - 1; y >= 0; --y)
        for (int x = 0; x < img.m_dwWidth; ++x) v.push_back(img.getColor(x, y));
    return v;
}

// A small BMP in memory: 2 by 1, 32 bits, with optional bytes between the
// headers and the pixels.
std::vector<uint8_t> smallBmp(uint32_t compression, uint32_t clrUsed, const std::vector<uint8_t>& between,
                              uint32_t offBits)
{
    // 0x4D42 is the "BM" signature read little-endian; size and reserved fields stay 0, and
    // offBits is left to the caller so a test can point it into the headers or past a gap.
    BITMAPFILEHEADER fh{0x4D42, 0, 0, 0, offBits};
    BITMAPINFOHEADER ih{};
    bmpFile::fillInfoHeader(ih, 2, 1, 32, clrUsed, 72);
    // Compression is set after fillInfoHeader so bit-field and refused variants can be built from
    // the same header.
    ih.biCompression = compression;
    // Read as little-endian words these are 0x04030201 and 0x08070605, the pixels the loading
    // tests expect.
    const uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // With an empty gap the pixels start right after the 14 + 40 header bytes, at offset 54.
    std::vector<uint8_t> b(sizeof fh + sizeof ih);
    std::memcpy(b.data(), &fh, sizeof fh);
    std::memcpy(b.data() + sizeof fh, &ih, sizeof ih);
    b.insert(b.end(), between.begin(), between.end());
    b.insert(b.end(), px, px + 8);
    return b;
}

class BmpFile : public ::testing::Test {
protected:
    void SetUp() override { dir = testsupport::makeTempDir("bmp"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(BmpFile, TwentyFourBitFileLayout)
{
    TMTC img(3, 2);
    img.seekBGRA(0, 0)->all = 0xFF030201;
    img.seekBGRA(1, 0)->all = 0xFF060504;
    img.seekBGRA(2, 0)->all = 0xFF090807;
    img.seekBGRA(0, 1)->all = 0x80131211;
    img.seekBGRA(1, 1)->all = 0x80161514;
    img.seekBGRA(2, 1)->all = 0x80191817;
    const std::string path = dir + "/a.bmp";
    ASSERT_TRUE(bmpFile::saveBitmap(img, path, 72));

    const auto b = fileBytes(path);
    // 54 header bytes plus two rows of 3 * 3 = 9 bytes, each padded to 12.
    ASSERT_EQ(b.size(), 54u + 12 * 2);
    EXPECT_EQ(at<uint16_t>(b, 0), 0x4D42);
    // File size 78 = 54 + 24; the pixel offset 54 follows, then an info header size of 40.
    EXPECT_EQ(at<uint32_t>(b, 2), 78u);
    EXPECT_EQ(at<uint32_t>(b, 6), 0u);
    EXPECT_EQ(at<uint32_t>(b, 10), 54u);
    EXPECT_EQ(at<uint32_t>(b, 14), 40u);
    EXPECT_EQ(at<int32_t>(b, 18), 3);
    EXPECT_EQ(at<int32_t>(b, 22), 2);
    // One plane, 24 bits per pixel, no compression and a 24-byte image size.
    EXPECT_EQ(at<uint16_t>(b, 26), 1);
    EXPECT_EQ(at<uint16_t>(b, 28), 24);
    EXPECT_EQ(at<uint32_t>(b, 30), 0u);
    EXPECT_EQ(at<uint32_t>(b, 34), 24u);
    EXPECT_EQ(at<int32_t>(b, 38), 2834);  // 7200 / 2.54 = 2834.6, truncated
    EXPECT_EQ(at<int32_t>(b, 42), 2834);
    // Colours used and colours important are both zero for a 24-bit file.
    EXPECT_EQ(at<uint32_t>(b, 46), 0u);
    EXPECT_EQ(at<uint32_t>(b, 50), 0u);
    // Bottom row first, B, G, R, each row padded to 12 bytes with zeros.
    const std::vector<uint8_t> rows(b.begin() + 54, b.end());
    // The alpha bytes 0xFF and 0x80 are dropped, and row y = 1 comes first.
    EXPECT_EQ(rows, (std::vector<uint8_t>{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0, 0, 0,  //
                                          0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0, 0, 0}));
}

TEST_F(BmpFile, RoundTripsOfOddWidths)
{
    struct Case {
        int w, h;
        bool alpha;
    };
    // 24-bit rows of 3, 6, 9, 15 and 21 bytes need 1, 2, 3, 1 and 3 padding bytes; 32-bit rows are
    // never padded.
    for (const Case c : {Case{1, 1, false}, Case{2, 3, false}, Case{3, 2, false}, Case{5, 2, false},
                         Case{7, 3, false}, Case{1, 2, true}, Case{3, 2, true}, Case{5, 1, true}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.alpha ? " 32-bit" : " 24-bit"));
        TMTC img(c.w, c.h);
        fillPattern(img);
        const std::string path = dir + "/r.bmp";
        ASSERT_TRUE(c.alpha ? bmpFile::saveBitmap32(img, path, 96) : bmpFile::saveBitmap(img, path, 96));
        // For w = 5 at 24 bits: 15 + 3 = 18, masked with ~3 gives 16 bytes per row.
        const int rb = c.alpha ? c.w * 4 : (c.w * 3 + 3) & ~3;
        EXPECT_EQ(fileBytes(path).size(), size_t(54 + rb * c.h));

        // back starts at a different size, so the load has to resize it.
        TMTC back(4, 4);
        back.fillAll(0x00ABCDEF);  // a 24-bit load must not keep these alpha bytes
        // Starts at -1 to show the load writes it; the 3779 pixels per metre saved for 96 dpi must
        // read back as 96.
        int32_t dpi = -1;
        ASSERT_TRUE(bmpFile::loadBitmap(back, path, &dpi));
        EXPECT_EQ(dpi, 96);
        ASSERT_EQ(back.m_dwWidth, c.w);
        ASSERT_EQ(back.m_dwHeight, c.h);
        std::vector<uint32_t> want = upsideDown(img);
        // A 24-bit file holds no alpha, so the expected pixels have alpha 0xFF rather than the
        // pattern's alpha or the 0x00 filled into back.
        if (!c.alpha)
            for (auto& p : want) p |= 0xFF000000u;
        EXPECT_TRUE(testsupport::gridsEqual(want, pixelsOf(back), c.w));
    }
}

TEST_F(BmpFile, GreyChannelFile)
{
    // A 1 by 1 channel at dpi 0: 14 + 40 + 1024 palette bytes + 1 data byte and 3 zeros.
    TChannel one(1, 1);
    one.PixelFill(0x5A);
    const std::string p1 = dir + "/one.bmp";
    ASSERT_TRUE(bmpFile::save(one, p1, 0));
    auto b = fileBytes(p1);
    // 1082 = 14 + 40 + 1024 palette bytes + 1 data byte padded to 4.
    ASSERT_EQ(b.size(), 1082u);
    EXPECT_EQ(at<uint32_t>(b, 2), 1082u);
    // Pixels start after the headers and the 256 four-byte palette entries.
    EXPECT_EQ(at<uint32_t>(b, 10), 1078u);
    EXPECT_EQ(at<uint16_t>(b, 28), 8);
    EXPECT_EQ(at<int32_t>(b, 38), 0);
    EXPECT_EQ(at<uint32_t>(b, 46), 256u);
    // Entry i is the grey (i, i, i) with a zero fourth byte, e.g. i = 128 gives 0x00808080.
    for (int i : {0, 1, 128, 255}) EXPECT_EQ(at<uint32_t>(b, 54 + 4 * i), 0x00010101u * uint32_t(i)) << i;
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1078, b.end()), (std::vector<uint8_t>{0x5A, 0, 0, 0}));

    // Rows bottom first, each padded to 4 bytes.
    TChannel ch(3, 2);
    // The top row is 0x11; the bottom row is 0x22 except its last pixel, 0x33.
    ch.fillBox(0, 0, 3, 1, 0x11);
    ch.fillBox(0, 1, 3, 1, 0x22);
    ch.fillBox(2, 1, 1, 1, 0x33);
    const std::string p2 = dir + "/two.bmp";
    ASSERT_TRUE(bmpFile::save(ch, p2, 72));
    b = fileBytes(p2);
    // Two rows of 3 bytes, each padded to 4.
    ASSERT_EQ(b.size(), 1078u + 8);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1078, b.end()),
              (std::vector<uint8_t>{0x22, 0x22, 0x33, 0, 0x11, 0x11, 0x11, 0}));

    // A channel without pixels is not saved.
    EXPECT_FALSE(bmpFile::save(TChannel(), dir + "/empty.bmp", 0));
}

TEST_F(BmpFile, ResolutionFromInformationHeader)
{
    struct Case {
        uint32_t biSize;
        int32_t ppm;
        int32_t dpi;
    };
    // 2834 and 2835 both give 72, so the result is the nearest whole dpi (2834 * 0.0254 = 71.98);
    // header sizes 12 and 56 give 0 whatever the field holds.
    for (const Case c : {Case{40, 2835, 72}, Case{40, 3780, 96}, Case{40, 2834, 72}, Case{40, 0, 0},
                         Case{108, 3780, 96}, Case{124, 11811, 300}, Case{12, 3780, 0}, Case{56, 3780, 0}}) {
        BITMAPINFOHEADER h{};
        h.biSize = c.biSize;
        h.biXPelsPerMeter = c.ppm;
        EXPECT_EQ(TrueCnvs::dpiFromBitmapInfo(h), c.dpi) << c.biSize << " " << c.ppm;
    }
    // Writing truncates instead: 72 / 0.0254 = 2834.6 gives 2834, and 96 gives 3779.5, which
    // becomes 3779.
    EXPECT_EQ(bmpFile::pelsPerMeter(72), 2834);
    EXPECT_EQ(bmpFile::pelsPerMeter(96), 3779);
    EXPECT_EQ(bmpFile::pelsPerMeter(0), 0);
}

TEST_F(BmpFile, RefusedFilesChangeNothing)
{
    struct Case {
        const char* file;
        int32_t dpi;  // what the header reports before the refusal, or -1 when unread
    };
    // Files come from the test data's bad folder; -1 marks the two files refused before the info
    // header is read.
    const Case cases[] = {
        {"bmp_negative_height.bmp", 72},       {"bmp_zero_width.bmp", 72},
        {"bmp_width_40000.bmp", 72},           {"bmp_area_over_2gb.bmp", 72},
        {"bmp_truncated_rows.bmp", 72},        {"bmp_truncated_header.bmp", -1},
        {"bmp_truncated_masks.bmp", 72},       {"bmp_bitfields_without_masks.bmp", 72},
        {"bmp_bitfields_other_masks.bmp", 72}, {"bmp_compression_rle.bmp", 72},
        {"bmp_header_108.bmp", 72},            {"bmp_8_bit.bmp", 72},
        {"bmp_wrong_magic.bmp", -1},           {"bmp_offset_past_end.bmp", 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = testsupport::dataPath(std::string("bad/") + c.file);
        ASSERT_TRUE(std::filesystem::exists(path));
        // Filled with distinct values so any change to size, buffer or pixels shows.
        TMTC img(2, 3);
        fillPattern(img);
        const auto before = pixelsOf(img);
        // The buffer address is kept to show a refused load neither reallocates nor frees it.
        const uint8_t* mem = img.m_pBuffer;
        int32_t dpi = -1;
        EXPECT_FALSE(bmpFile::loadBitmap(img, path, &dpi));
        EXPECT_EQ(dpi, c.dpi);
        EXPECT_EQ(img.m_dwWidth, 2);
        EXPECT_EQ(img.m_pBuffer, mem);
        EXPECT_TRUE(testsupport::gridsEqual(before, pixelsOf(img), 2));

        // The same bytes from memory.
        const auto bytes = fileBytes(path);
        // The in-memory overload must refuse the same bytes, with no dpi pointer given.
        EXPECT_FALSE(bmpFile::loadBitmap(img, bytes.data(), int64_t(bytes.size()), nullptr));
        EXPECT_EQ(img.m_pBuffer, mem);
    }
    TMTC img;
    EXPECT_FALSE(bmpFile::loadBitmap(img, dir + "/missing.bmp", nullptr));
    // A null data pointer with a nonzero size is refused.
    EXPECT_FALSE(bmpFile::loadBitmap(img, nullptr, 100, nullptr));
    // Only 32-bit buffers are loaded.
    TChannel ch(2, 2);
    // A valid 32-bit file still fails when the target is an 8-bit channel.
    const auto good = smallBmp(0, 0, {}, 54);
    EXPECT_FALSE(bmpFile::loadBitmap(ch, good.data(), int64_t(good.size()), nullptr));
}

TEST_F(BmpFile, AcceptedVariantsOfTheHeaders)
{
    // Three little-endian masks, 0x00FF0000, 0x0000FF00 and 0x000000FF, which match the byte
    // layout of plain 32-bit pixels.
    const std::vector<uint8_t> masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Offsets: 66 = 54 + 12 mask bytes, 62 = 54 + an 8-byte gap, and 0 points into the headers yet
    // is read as pixels straight after them.
    const Case cases[] = {
        {"plain", smallBmp(0, 0, {}, 54)},
        {"offset into the headers taken as no gap", smallBmp(0, 0, {}, 0)},
        {"plain bit fields", smallBmp(3, 3, masks, 66)},
        {"gap before the pixels", smallBmp(0, 2, std::vector<uint8_t>(8, 0xEE), 62)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMTC img;
        ASSERT_TRUE(bmpFile::loadBitmap(img, c.bytes.data(), int64_t(c.bytes.size()), nullptr));
        // Every variant must yield the same two pixels.
        EXPECT_TRUE(testsupport::gridsEqual({0x04030201u, 0x08070605u}, pixelsOf(img), 2));
    }

    // A BMP inside a larger stream: offsets count from where it starts.
    TMemoryStream s;
    const std::vector<uint8_t> lead(5, 0x77);
    const auto bmp = smallBmp(0, 2, std::vector<uint8_t>(8, 0xEE), 62);
    s.Write(lead.data(), 5);
    s.Write(bmp.data(), int64_t(bmp.size()));
    // The stream is positioned past the 5 lead bytes, and offset 62 must be counted from there,
    // not from the stream's start.
    s.Seek(5, soBeginning);
    TMTC img;
    ASSERT_TRUE(bmpFile::loadBitmap(img, s, nullptr));
    EXPECT_TRUE(testsupport::gridsEqual({0x04030201u, 0x08070605u}, pixelsOf(img), 2));
}

TEST_F(BmpFile, FailedWritesAreReported)
{
    TMTC img(3, 3);
    fillPattern(img);
    TChannel ch(3, 3);
    ch.PixelFill(7);
    const std::string missing = dir + "/no/such/folder/x.bmp";
    EXPECT_FALSE(bmpFile::saveBitmap(img, missing, 72));
    EXPECT_FALSE(bmpFile::saveBitmap32(img, missing, 72));
    EXPECT_FALSE(bmpFile::save(ch, missing, 72));
    // An image without pixels is not saved.
    EXPECT_FALSE(bmpFile::saveBitmap(TMTC(), dir + "/empty.bmp", 72));

    // A target that cannot be replaced (a folder) fails and leaves no temporary file.
    const std::string folder = dir + "/folder.bmp";
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(bmpFile::saveBitmap32(img, folder, 72));
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // Writes cut short by the file size limit fail and keep the old file.
    const std::string path = dir + "/old.bmp";
    {
        std::ofstream(path) << "old";
    }
    TMTC big(64, 64);
    big.fillAll(0xFF808080);
    TChannel bigCh(64, 64);
    bigCh.PixelFill(9);
    // Ignoring SIGXFSZ makes writes past the limit fail with an error instead of ending the
    // process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 2048 bytes is below each 64 by 64 file: 54 + 192 * 64 bytes at 24 bits, 54 + 16384 at 32
    // bits and 1078 + 4096 at 8 bits.
    small.rlim_cur = 2048;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool r24 = bmpFile::saveBitmap(big, path, 72);
    const bool r32 = bmpFile::saveBitmap32(big, path, 72);
    const bool r8 = bmpFile::save(bigCh, path, 72);
    // The limit is restored before any further file is written.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(r24);
    EXPECT_FALSE(r32);
    EXPECT_FALSE(r8);
    EXPECT_EQ(fileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // Only old.bmp and the folder remain, so no file from the failed saves is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);  // old.bmp and the folder

    // A save that succeeds replaces it.
    ASSERT_TRUE(bmpFile::saveBitmap(img, path, 72));
    // 54 + 3 rows of 9 bytes padded to 12.
    EXPECT_EQ(fileBytes(path).size(), 54u + 12 * 3);
}

TEST_F(BmpFile, InMemoryBitmaps)
{
    TMTC img(3, 2);
    fillPattern(img);

    BITMAPINFOHEADER info;
    std::unique_ptr<uint8_t[]> ptr;
    // Gives the info header and a pixel block in file row order, with no file header.
    ASSERT_TRUE(bmpFile::makeBMP24(img, 72, info, ptr));
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(info.biWidth, 3);
    EXPECT_EQ(info.biHeight, 2);
    // 24 bytes = two rows of 9 bytes, each padded to 12.
    EXPECT_EQ(info.biSizeImage, 24u);
    EXPECT_EQ(info.biXPelsPerMeter, 2834);
    for (int i = 0; i < 2; ++i) {
        const uint8_t* row = ptr.get() + i * 12;
        for (int x = 0; x < 3; ++x) {
            // Block row i holds image row 1 - i, bottom row first.
            const uint32_t c = img.getColor(x, 1 - i);
            // Bytes B, G, R are put back together as 0xRRGGBB and compared with the colour without
            // its alpha.
            EXPECT_EQ(row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16, c & 0xFFFFFF) << i << "," << x;
        }
        // The three padding bytes at the end of each row are zero.
        EXPECT_EQ(row[9] | row[10] | row[11], 0);
    }

    // A box reaching past the image is clipped; the block starts with its last row.
    TMTC big(4, 3);
    fillPattern(big);
    // box(2, 1, 5, 5) on a 4 by 3 image clips to x 2..3, y 1..2: 2 by 2, 16 bytes at 32 bits.
    ASSERT_TRUE(bmpFile::makeBMP32(big, 0, box(2, 1, 5, 5), info, ptr));
    EXPECT_EQ(info.biBitCount, 32);
    EXPECT_EQ(info.biWidth, 2);
    EXPECT_EQ(info.biHeight, 2);
    EXPECT_EQ(info.biSizeImage, 16u);
    std::vector<uint32_t> block(4);
    std::memcpy(block.data(), ptr.get(), 16);
    EXPECT_TRUE(testsupport::gridsEqual(
        {big.getColor(2, 2), big.getColor(3, 2), big.getColor(2, 1), big.getColor(3, 1)}, block, 2));

    // A box starting at x = 4 lies wholly outside a width of 4, so it fails and ptr is left null.
    EXPECT_FALSE(bmpFile::makeBMP32(big, 0, box(4, 0, 2, 2), info, ptr));
    EXPECT_EQ(ptr, nullptr);
    EXPECT_FALSE(bmpFile::makeBMP24(TMTC(), 0, info, ptr));
}

}  // namespace
