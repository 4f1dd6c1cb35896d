// What the fuzzers found, each kept under tests/data/bad/ and answered with
// its error before any pixel memory is taken; and the hostile headers every
// reader must answer with its error (length fields of 1 GiB, negative sizes,
// cut headers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "recording/event_mngr.h"
#include "recording/event_stream_walk.h"
#include "recording/imaging/block_pack.h"
#include "recording/imaging/image_readers.h"
#include "recording/status_reader.h"
#include "tests/recording/imaging_test_util.h"
#include "tests/recording/status_fakes.h"
#include "tests/support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace {

size_t g_largestBlock = 0;

// The largest single block taken while fn ran, the libraries' own included,
// as the sanitizer's allocation hooks see them; 0 in a build without it.
template <class F>
size_t largestBlock(F fn)
{
#if defined(__SANITIZE_ADDRESS__)
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void*, size_t n) { g_largestBlock = std::max(g_largestBlock, n); },
        [](const volatile void*) {});
    (void)hooked;
#endif
    g_largestBlock = 0;
    fn();
    return g_largestBlock;
}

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
        EXPECT_LT(largestBlock([&] { EXPECT_EQ(decodeImage(c.kind, bytes.data(), bytes.size(), img), c.err); }),
                  size_t(64) << 20);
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

namespace {

// Written to tests/data/bad/ as well when LORVANE_WRITE_FUZZ_SEEDS=1, so the
// replay of each fuzz target runs them too.
void keepBad(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const char* w = std::getenv("LORVANE_WRITE_FUZZ_SEEDS");
    if (!w || std::string(w) != "1") return;
    std::ofstream out(testsupport::dataPath("bad/" + name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void putBE32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// A small PNG whose header states another size (its checksum mended).
std::vector<uint8_t> pngStating(uint32_t w, uint32_t h)
{
    PngSpec s;
    s.rows = {std::vector<uint8_t>(12, 7), std::vector<uint8_t>(12, 9)};
    std::vector<uint8_t> f = writePng(s);
    putBE32(f, 16, w);
    putBE32(f, 20, h);
    putBE32(f, 29, uint32_t(crc32(0, f.data() + 12, 17)));
    return f;
}

}  // namespace

TEST(FuzzFindings, HostileHeadersAnswerTheirErrors)
{
    using namespace gutil;
    PngSpec ps;
    ps.rows = {std::vector<uint8_t>(12, 1), std::vector<uint8_t>(12, 2)};
    JpegSpec js;
    js.pixels.assign(16 * 16 * 3, 128);
    const std::vector<uint8_t> jpeg = writeJpeg(js);
    const struct {
        const char* name;
        TImageKind kind;
        std::vector<uint8_t> file;
        GDllErr err;
    } images[] = {
        {"image_png_32767x16383_in_a_tiny_file.png", TImageKind::png, pngStating(32767, 16383), GDLLERR_FORMAT},
        {"image_png_width_negative.png", TImageKind::png, pngStating(0x80000000u, 2), GDLLERR_FORMAT},
        {"image_jpeg_truncated_header.jpg", TImageKind::jpeg, std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20),
         GDLLERR_FORMAT},
    };
    for (const auto& c : images) {
        SCOPED_TRACE(c.name);
        SDibImage img;
        EXPECT_LT(largestBlock([&] { EXPECT_EQ(decodeImage(c.kind, c.file.data(), c.file.size(), img), c.err); }),
                  size_t(64) << 20);
        EXPECT_TRUE(img.bits.empty());
        keepBad(c.name, c.file);
    }

    // A packed block whose frame states 1 GiB: refused against the caller's
    // length without unpacking. Fuzz input form: 3-byte length, then the frame.
    std::vector<uint8_t> block = {0x00, 0x04, 0x00, 0x28, 0xB5, 0x2F, 0xFD, 0xE0};
    for (int i = 0; i < 8; ++i) block.push_back(uint8_t((uint64_t(1) << 30) >> (8 * i)));
    block.insert(block.end(), {0x01, 0x00, 0x00});
    std::vector<uint8_t> dst(1024, 0xEE);
    EXPECT_EQ(unpackBlock(block.data() + 3, block.size() - 3, dst.data(), dst.size()), GDLLERR_CORRUPT);
    EXPECT_EQ(dst, std::vector<uint8_t>(1024, 0));
    keepBad("block_frame_states_1gb.bin", block);
}

TEST(FuzzFindings, StreamLengthFieldsBeyondTheStreamStopTheWalk)
{
    // A pixel packet whose length field says 1 GiB, after the application record.
    CEventMngr m(nullptr, 1u << 20, 4096);
    ASSERT_TRUE(m.startRecording(nullptr, nullptr, 8, 8));
    uint8_t head[22] = {};
    const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t n = sizeof pixels;
    std::memcpy(head + 12, &n, 4);
    ASSERT_TRUE(m.writeUnitPacket(12, 0, head, 22, pixels, n));
    std::vector<uint8_t> stream = statusfakes::streamBytes(m);
    const uint32_t pixelPacket = 14;
    n = 1u << 30;
    std::memcpy(stream.data() + pixelPacket + 2 + 12, &n, 4);
    const SEvStreamWalk w = evStreamWalk::walkStreamBytes(stream.data(), stream.size());
    EXPECT_TRUE(w.loaded);
    EXPECT_FALSE(w.complete);
    EXPECT_EQ(w.packets, 1u);
    EXPECT_EQ(w.stopPos, pixelPacket);
    keepBad("stream_pixel_packet_length_1gb.bin", stream);

    // Status records cut inside a record: refused there, the records before it kept.
    statusfakes::Rig r;
    ASSERT_TRUE(r.m->writeAllStatus());
    std::vector<uint8_t> status = statusfakes::streamBytes(*r.m);
    status.resize(status.size() / 2);
    CEventMngr player(nullptr, 1u << 20, 65536);
    const evStatusRead::SEvStatusWalk sw = evStatusRead::readStatusStream(player, status.data(), status.size());
    EXPECT_NE(int(sw.err), int(evStatusRead::srOK));
    EXPECT_GT(sw.packets, 0u);
    EXPECT_LT(sw.stopPos, status.size());
    keepBad("status_stream_cut_inside_a_record.bin", status);
}
