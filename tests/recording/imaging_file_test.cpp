// Image files chosen by extension; packing into streams and growable buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/memory_stream.h"
#include "recording/image_file.h"
#include "tests/recording/imaging_test_util.h"
#include "tests/support/test_support.h"

using namespace gutil;
using gdll::TImageFileType;

namespace {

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
    s.rows = {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {0, 0, 0, 255, 255, 255, 1, 2, 3}};
    return writePng(s);
}

std::vector<uint8_t> smallJpeg()
{
    JpegSpec s;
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
    explicit ShortStream(int64_t room) : m_room(room) {}
    int64_t Write(const void* buffer, int64_t count) override
    {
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
    for (const auto& c : cases) EXPECT_EQ(gdll::imageFileTypeOfName(c.name), c.type) << c.name;
}

TEST(ImageFile, LoadsByExtensionOnly)
{
    const std::string dir = testsupport::makeTempDir("imaging_file");
    const std::vector<uint8_t> jpeg = smallJpeg(), png = smallPng(), bmp = smallBmp();
    const struct {
        const char* name;
        const std::vector<uint8_t>* bytes;
        GDllErr err;
        int width, dpi;
    } cases[] = {
        {"PHOTO.JPG", &jpeg, GDLLERR_NOTHING, 16, 150},
        {"scan.Jfif", &jpeg, GDLLERR_NOTHING, 16, 150},
        {"x.jpe", &jpeg, GDLLERR_NOTHING, 16, 150},
        {"pic.png", &png, GDLLERR_NOTHING, 3, 0},
        {"pic.bmp", &bmp, GDLLERR_NOTHING, 1, 0},
        {"x.tif", &png, GDLLERR_NO_SUPPORT, 0, 0},
        {"noextension", &png, GDLLERR_NO_SUPPORT, 0, 0},
        {"layers.psd", &png, GDLLERR_NO_SUPPORT, 0, 0},
        {"mislabelled.jpg", &png, GDLLERR_FORMAT, 0, 0},  // the extension decides; the JPEG reader refuses
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        writeFile(path, *c.bytes);
        SDibImage img;
        EXPECT_EQ(gdll::loadImageData(path, img), c.err);
        EXPECT_EQ(img.width(), c.width);
        EXPECT_EQ(dpiFromInfoHeader(img.info), c.dpi);
    }
    SDibImage img;
    EXPECT_EQ(gdll::loadImageData(dir + "/absent.png", img), GDLLERR_OPEN);
    ASSERT_EQ(gdll::loadImageData(dir + "/pic.bmp", img), GDLLERR_NOTHING);
    EXPECT_EQ(pixelsOf(img), std::vector<uint32_t>{0xFF0000FF});
}

TEST(ImageFile, PacksToStreamAndMemoryAndUnpacks)
{
    std::vector<uint8_t> src(200000);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t((i * 7) ^ (i >> 9));

    TMemoryStream stream;
    stream.Write("head", 4);  // the packed bytes follow whatever the stream already holds
    void* work = std::malloc(16384);
    size_t workSize = 16384;
    size_t n = gdll::compressToStream(src.data(), src.size(), work, workSize, stream);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(workSize, 16384u) << "a work buffer that is there is used as it is";
    EXPECT_EQ(stream.Bytes().size(), 4 + n);

    void* buf = std::malloc(8);
    size_t bufSize = 8;
    size_t m = gdll::compressToMemory(src.data(), src.size(), buf, bufSize);
    ASSERT_GT(m, 0u);
    EXPECT_GE(bufSize, m) << "the buffer was enlarged to hold the packed bytes";

    std::vector<uint8_t> back(src.size());
    ASSERT_TRUE(gdll::decompressToMemory(stream.Bytes().data() + 4, n, back.data(), back.size()));
    EXPECT_EQ(back, src);
    std::fill(back.begin(), back.end(), 0);
    ASSERT_TRUE(gdll::decompressToMemory(buf, m, back.data(), back.size()));
    EXPECT_EQ(back, src);
    EXPECT_FALSE(gdll::decompressToMemory(buf, m - 1, back.data(), back.size()));

    ShortStream full(100);
    EXPECT_EQ(gdll::compressToStream(src.data(), src.size(), work, workSize, full), 0u);
    std::free(work);
    std::free(buf);
}
