// Image files chosen by extension; packing into streams and growable buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/memory_stream.h"
#include "raster/mtc.h"
#include "recording/image_file.h"
#include "tests/recording/imaging_test_util.h"
#include "tests/support/test_support.h"

using namespace gutil;
using gdll::TImageFileType;

namespace {

// Writes the bytes to path in binary mode, replacing any file already there.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<uint8_t> smallPng()
{
    PngSpec s;
    s.colour = PNG_COLOR_TYPE_RGB;
    // Two rows of three RGB pixels, three bytes each, which LoadsByExtensionOnly reads back as
    // red, green and blue over black, white and 0x010203.
    s.rows = {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {0, 0, 0, 255, 255, 255, 1, 2, 3}};
    return writePng(s);
}

std::vector<uint8_t> smallJpeg()
{
    JpegSpec s;
    // 16 x 16 pixels of three components, every byte 200; density unit 1 with density 150 is what
    // the loader later reports as 150 dpi.
    s.pixels.assign(16 * 16 * 3, 200);
    s.densityUnit = 1;
    s.density = 150;
    return writeJpeg(s);
}

std::vector<uint8_t> smallBmp()
{
    // 1 x 1, 24 bits: one blue pixel.
    std::vector<uint8_t> f = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                              0,   0,   1,  0, 24, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0,
                              0,   0,   0,  0, 0,  0, 255, 0, 0, 0};
    return f;
}

// A stream that takes only so many bytes.
class ShortStream : public TMemoryStream {
public:
    // room is the total number of bytes the stream will still accept across all later writes.
    explicit ShortStream(int64_t room) : m_room(room) {}
    int64_t Write(const void* buffer, int64_t count) override
    {
        // Each write stores min(count, room) and reports only that much; with room 100, a
        // 4096-byte write stores 100 and every later write stores 0, so the caller sees a short
        // write.
        int64_t n = count < m_room ? count : m_room;
        m_room -= n;
        return TMemoryStream::Write(buffer, n);
    }

private:
    int64_t m_room;
};

}  // namespace

TEST(ImageFile, ExtensionChoosesTheReader)
{
    const struct {
        const char* name;
        TImageFileType type;
    } cases[] = {
        {"PHOTO.JPG", TImageFileType::jpeg},    {"scan.Jfif", TImageFileType::jpeg},
        {"x.jpe", TImageFileType::jpeg},        {"a.jpeg", TImageFileType::jpeg},
        {"a.jif", TImageFileType::jpeg},        {"a.JFI", TImageFileType::jpeg},
        {"/home/u/pic.Png", TImageFileType::png}, {"old.BMP", TImageFileType::bmp},
        {"layers.psd", TImageFileType::psd},    {"x.tif", TImageFileType::none},
        {"noextension", TImageFileType::none},  {"/home/u.png/noextension", TImageFileType::none},
        {"double.png.gz", TImageFileType::none}, {"trailing.", TImageFileType::none},
        {"x.jpgx", TImageFileType::none},       {"", TImageFileType::none},
    };
    // Matching ignores case, looks only at the text after the last dot of the last path component,
    // and needs the extension to be whole: a dot in a directory name, a second extension after a
    // known one, a bare trailing dot, a longer suffix or an empty name all give none.
    for (const auto& c : cases) EXPECT_EQ(gdll::imageFileTypeOfName(c.name), c.type) << c.name;
}

TEST(ImageFile, LoadsByExtensionOnly)
{
    const std::string dir = testsupport::makeTempDir("imaging_file");
    const std::vector<uint8_t> jpeg = smallJpeg(), png = smallPng(), bmp = smallBmp();
    const struct {
        const char* name;
        const std::vector<uint8_t>* bytes;
        int width, height, dpi;  // width 0: no image
    } cases[] = {
        {"PHOTO.JPG", &jpeg, 16, 16, 150},
        {"scan.Jfif", &jpeg, 16, 16, 150},
        {"x.jpe", &jpeg, 16, 16, 150},
        {"pic.png", &png, 3, 2, 0},
        {"pic.bmp", &bmp, 1, 1, 0},
        {"x.tif", &png, 0, 0, -1},
        {"noextension", &png, 0, 0, -1},
        {"layers.psd", &png, 0, 0, -1},
        {"mislabelled.jpg", &png, 0, 0, -1},  // the extension decides; the JPEG reader refuses
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each file is written afresh under the temporary directory with the bytes the case names,
        // whatever its extension says.
        const std::string path = dir + "/" + c.name;
        writeFile(path, *c.bytes);
        // Starting at -1 shows what the loader writes: JPEG reports its stated density, PNG and
        // BMP without one report 0, and a refused file leaves -1 untouched.
        int dpi = -1;
        std::unique_ptr<TMTC> img = gdll::loadImageFile(path, &dpi);
        EXPECT_EQ(dpi, c.dpi) << "set only when an image was made";
        if (c.width == 0) {
            EXPECT_EQ(img, nullptr);
            continue;
        }
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->m_dwWidth, c.width);
        EXPECT_EQ(img->m_dwHeight, c.height);
        // Passing nullptr for the resolution must still load the same file.
        EXPECT_NE(gdll::loadImageFile(path, nullptr), nullptr) << "the resolution is optional";
    }
    // A path with a known extension but no file behind it yields nullptr.
    EXPECT_EQ(gdll::loadImageFile(dir + "/absent.png", nullptr), nullptr);

    std::unique_ptr<TMTC> img = gdll::loadImageFile(dir + "/pic.png", nullptr);
    ASSERT_NE(img, nullptr);
    std::vector<uint32_t> px;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) px.push_back(img->getColor(x, y));
    // getColor gives 0xAARRGGBB, with alpha 0xFF for this alpha-less RGB PNG, row by row:
    // (255,0,0) becomes 0xFFFF0000 and (1,2,3) becomes 0xFF010203.
    EXPECT_TRUE(testsupport::gridsEqual({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000, 0xFFFFFFFF, 0xFF010203}, px, 3));

    // The same parse from memory, as a fuzzer drives it.
    std::unique_ptr<TMTC> fromBytes = gdll::imageFromMemory(TImageFileType::bmp, bmp.data(), bmp.size(), nullptr);
    ASSERT_NE(fromBytes, nullptr);
    // The single stored pixel reads as opaque blue, 0xFF0000FF.
    EXPECT_EQ(fromBytes->getColor(0, 0), 0xFF0000FFu);
    // psd is recognised by name, yet neither the file path nor the memory path produces an image
    // for it.
    EXPECT_EQ(gdll::imageFromMemory(TImageFileType::psd, bmp.data(), bmp.size(), nullptr), nullptr);
    // BMP bytes handed to the PNG reader are refused, since the stated type and not the content
    // picks the reader.
    EXPECT_EQ(gdll::imageFromMemory(TImageFileType::png, bmp.data(), bmp.size(), nullptr), nullptr);
}

TEST(ImageFile, PacksToStreamAndMemoryAndUnpacks)
{
    std::vector<uint8_t> src(200000);
    // Byte i is (i*7) XOR (i>>9), cut to 8 bits; the i>>9 term changes every 512 bytes, so the
    // data has no short period. For i = 513: 3591 ^ 1 = 3590, low byte 6.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t((i * 7) ^ (i >> 9));

    TMemoryStream stream;
    stream.Write("head", 4);  // the packed bytes follow whatever the stream already holds
    void* work = std::malloc(16384);
    size_t workSize = 16384;
    // With a work buffer already supplied, compressToStream appends n packed bytes after the
    // stream's existing contents and leaves workSize as given.
    size_t n = gdll::compressToStream(src.data(), src.size(), work, workSize, stream);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(workSize, 16384u) << "a work buffer that is there is used as it is";
    EXPECT_EQ(stream.Bytes().size(), 4 + n);

    // Eight bytes are far too few for the packed output, so compressToMemory must grow buf and
    // update bufSize; buf may therefore point elsewhere afterwards and is freed through the
    // updated pointer.
    void* buf = std::malloc(8);
    size_t bufSize = 8;
    size_t m = gdll::compressToMemory(src.data(), src.size(), buf, bufSize);
    ASSERT_GT(m, 0u);
    EXPECT_GE(bufSize, m) << "the buffer was enlarged to hold the packed bytes";

    std::vector<uint8_t> back(src.size());
    // Skipping the 4-byte head prefix gives exactly the n bytes compressToStream appended.
    ASSERT_TRUE(gdll::decompressToMemory(stream.Bytes().data() + 4, n, back.data(), back.size()));
    EXPECT_EQ(back, src);
    std::fill(back.begin(), back.end(), 0);
    ASSERT_TRUE(gdll::decompressToMemory(buf, m, back.data(), back.size()));
    EXPECT_EQ(back, src);
    // Dropping the last packed byte makes decompression fail rather than return partial data.
    EXPECT_FALSE(gdll::decompressToMemory(buf, m - 1, back.data(), back.size()));

    ShortStream full(100);
    // The 100-byte stream accepts far less than the packed output, so the short write surfaces as
    // a return of 0; the work buffer from above is reused.
    EXPECT_EQ(gdll::compressToStream(src.data(), src.size(), work, workSize, full), 0u);
    std::free(work);
    std::free(buf);
}
