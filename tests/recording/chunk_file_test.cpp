/*
 * Exercises the image chunk writer and its two readers by round-tripping noise images through an
 * in-memory stream, then corrupting single fields of a good chunk to check the code each reader
 * returns. Offsets into a chunk are written as 8 plus a descriptor offset, because the first eight
 * bytes hold the tag and the little-endian length that the tests read and patch. Every read first
 * resets the stream position, since the readers start where the stream stands and leave it past
 * what they consumed. The last test covers the tag and header checks and the two string readers,
 * which return 9 when the stream runs out, the same code the chunk reader gives for a cut
 * descriptor.
 */
#include "recording/chunk_file.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "raster/channel.h"
#include "raster/memory_stream.h"
#include "raster/mtc.h"

namespace {

using zbFile3::SImageDesc;

// Stores v low byte first, so 39 becomes 39, 0, 0, 0; the tests use it to patch fields inside a
// chunk's bytes.
void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Noise packs badly, so a large image spans several scramble pieces.
std::vector<uint8_t> noise(int w, int h)
{
    std::vector<uint8_t> v(size_t(w) * h);
    // A fixed seed keeps the bytes identical on every run, so a failure reproduces.
    uint32_t r = 12345;
    for (auto& b : v) {
        // Linear congruential step; the byte is taken from bits 23 to 30 of the state, because the
        // low bits of such a generator repeat quickly.
        r = r * 1103515245u + 12345u;
        b = uint8_t(r >> 23);
    }
    return v;
}

// Gives format 4 with a fixed parameter block and equal source and stored sizes, a descriptor the
// 8-bit reader accepts.
SImageDesc descOf(uint16_t kind, int w, int h)
{
    SImageDesc d;
    d.kind = kind;
    d.format = 4;
    const uint8_t prm[4] = {7, 0x5A, 3, 4};
    std::memcpy(d.param, prm, 4);
    d.srcW = d.width = w;
    d.srcH = d.height = h;
    return d;
}

TEST(ChunkFile, ImageChunkRoundTripsInBothKinds)
{
    for (const uint16_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        const auto px = noise(150, 130);
        TMemoryStream s;
        // The four-byte prefix puts the chunk at offset 4, checking that saving appends and that
        // reading starts from the current position rather than from zero.
        s.WriteBuffer("pre!", 4);
        ASSERT_EQ(zbFile3::saveImageChunk(s, descOf(kind, 150, 130), px.data(), px.size()), 0);
        const int64_t end = s.Size();
        // Because the prefix is four bytes, this shows the chunk itself is padded to a multiple of
        // four.
        EXPECT_EQ(end % 4, 0);
        // The 150 x 130 = 19500 noise bytes must pack to more than 16384 bytes beyond the prefix
        // and the 48 bytes in front of the data.
        EXPECT_GT(end, 4 + 48 + 16384);
        // The stored size covers the data (and kind 2's tail); kind 1 keeps no parameters.
        const uint8_t* m = s.Memory();
        uint32_t len, stored;
        std::memcpy(&len, m + 4 + 4, 4);
        std::memcpy(&stored, m + 4 + 8 + 24, 4);
        // Worked: a stored size of 19501 gives padding (4 - 1) % 4 = 3 and a length of 40 + 19501
        // + 3, while a stored size already a multiple of four gets no padding.
        EXPECT_EQ(len, 40 + stored + (4 - stored % 4) % 4);
        EXPECT_EQ(m[4 + 8 + 4] != 0, kind == 2);

        s.SetPosition(4);
        SImageDesc d;
        std::unique_ptr<TChannel> ch;
        int64_t used = 0;
        // The limit is every byte after the prefix; used must report all of them and the position
        // must land exactly at the end.
        ASSERT_EQ(zbFile3::readImageChunk8(s, end - 4, d, ch, used), 0);
        EXPECT_EQ(used, end - 4);
        EXPECT_EQ(s.Position(), end);
        ASSERT_TRUE(ch);
        ASSERT_EQ(ch->m_dwWidth, 150);
        ASSERT_EQ(ch->m_dwHeight, 130);
        EXPECT_EQ(std::memcmp(ch->m_pBuffer, px.data(), px.size()), 0);
    }
}

TEST(ChunkFile, ImageChunk32TakesFourBytesAPixel)
{
    // 64 bytes a row over 9 rows is 16 pixels of 4 bytes each, matching the 16 x 9 descriptor in
    // format 1.
    const auto px = noise(16 * 4, 9);
    SImageDesc w = descOf(2, 16, 9);
    w.format = 1;
    TMemoryStream s;
    ASSERT_EQ(zbFile3::writeImageChunk(s, w, px.data(), px.size()), 0);
    SImageDesc d;
    std::unique_ptr<TMTC> img;
    int64_t used = 0;
    s.SetPosition(0);
    ASSERT_EQ(zbFile3::readImageChunk32(s, s.Size(), d, img, used), 0);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->m_dwWidth, 16);
    EXPECT_EQ(std::memcmp(img->m_pBuffer, px.data(), px.size()), 0);
    // The 8-bit reader takes formats 2 and 4 only.
    std::unique_ptr<TChannel> ch;
    s.SetPosition(0);
    EXPECT_EQ(zbFile3::readImageChunk8(s, s.Size(), d, ch, used), 15);
}

// A chunk whose unpacked count is larger than its image fills the image and
// no more, for both readers.
TEST(ChunkFile, ImageChunkCopiesAtMostTheImageBytes)
{
    const auto px = noise(64, 64);
    TMemoryStream s;
    SImageDesc w = descOf(2, 8, 4);
    // 4096 bytes go in for an 8 x 4 image, so the unpacked count exceeds the image.
    ASSERT_EQ(zbFile3::writeImageChunk(s, w, px.data(), px.size()), 0);
    SImageDesc d;
    int64_t used = 0;
    std::unique_ptr<TChannel> ch;
    s.SetPosition(0);
    ASSERT_EQ(zbFile3::readImageChunk8(s, s.Size(), d, ch, used), 0);
    EXPECT_EQ(d.unpacked, px.size());
    // Only 8 x 4 = 32 bytes are compared for the 8-bit channel, and 32 x 4 = 128 for the 32-bit
    // image below.
    EXPECT_EQ(std::memcmp(ch->m_pBuffer, px.data(), 32), 0);
    std::unique_ptr<TMTC> img;
    s.SetPosition(0);
    ASSERT_EQ(zbFile3::readImageChunk32(s, s.Size(), d, img, used), 0);
    EXPECT_EQ(std::memcmp(img->m_pBuffer, px.data(), 128), 0);
    // Even with surplus data the reader consumes the whole chunk.
    EXPECT_EQ(s.Position(), s.Size());
}

TEST(ChunkFile, ImageChunkRefusesBadInput)
{
    const auto px = noise(8, 8);
    TMemoryStream good;
    ASSERT_EQ(zbFile3::writeImageChunk(good, descOf(2, 8, 8), px.data(), px.size()), 0);
    // A pristine copy of a valid chunk; each case edits its own copy, so edits never accumulate.
    const std::vector<uint8_t> bytes(good.Memory(), good.Memory() + good.Size());

    struct Case {
        const char* what;
        void (*edit)(std::vector<uint8_t>&);
        int64_t limit;  // 0: the whole chunk
        int code;
    };
    const Case cases[] = {
        {"wrong tag", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, 0, 16},
        {"longer than allowed", [](std::vector<uint8_t>&) {}, 60, 10},
        {"cut in the descriptor", [](std::vector<uint8_t>&) {}, 30, 9},
        {"shorter than a descriptor", [](std::vector<uint8_t>& b) { put32(&b[4], 39); }, 0, 11},
        {"kind 3", [](std::vector<uint8_t>& b) { b[8] = 3; }, 0, 14},
        {"32-bit format", [](std::vector<uint8_t>& b) { b[10] = 1; }, 0, 15},
        {"zero width", [](std::vector<uint8_t>& b) { put32(&b[8 + 16], 0); }, 0, 15},
        {"side too large", [](std::vector<uint8_t>& b) { put32(&b[8 + 12], 40000); }, 0, 15},
        {"byte size not the pixels", [](std::vector<uint8_t>& b) { put32(&b[8 + 28], 0x7FFFFFFF); }, 0, 9},
        {"damaged packed data", [](std::vector<uint8_t>& b) { b[48] ^= 0xFF; }, 0, 9},
        // Larger than any packed data of the chunk's size can fill.
        {"image larger than its data",
         [](std::vector<uint8_t>& b) {
             for (int at : {8 + 16, 8 + 20}) put32(&b[size_t(at)], 16000);
         },
         0, 9},
        {"unpacked count larger than its data", [](std::vector<uint8_t>& b) { put32(&b[8 + 28], 1u << 30); }, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = bytes;
        c.edit(b);
        TMemoryStream s;
        s.WriteBuffer(b.data(), int64_t(b.size()));
        s.SetPosition(0);
        SImageDesc d;
        std::unique_ptr<TChannel> ch;
        int64_t used = -1;
        // A zero limit means the whole buffer; the limits 60 and 30 stop the read short of the
        // chunk.
        EXPECT_EQ(zbFile3::readImageChunk8(s, c.limit ? c.limit : int64_t(b.size()), d, ch, used), c.code);
        // No failing case may hand back a channel, not even a partly filled one.
        EXPECT_FALSE(ch);
    }

    // A shorter image is allowed (the rest stays 0), a stored size past the chunk is not.
    TMemoryStream s;
    // Only 40 of the 64 pixel bytes are written.
    ASSERT_EQ(zbFile3::writeImageChunk(s, descOf(2, 8, 8), px.data(), 40), 0);
    SImageDesc d;
    std::unique_ptr<TChannel> ch;
    int64_t used = 0;
    s.SetPosition(0);
    ASSERT_EQ(zbFile3::readImageChunk8(s, s.Size(), d, ch, used), 0);
    EXPECT_EQ(std::memcmp(ch->m_pBuffer, px.data(), 40), 0);
    EXPECT_EQ(ch->m_pBuffer[40], 0);
    // Sets the stored size to the whole stream length, more than can fit after the descriptor.
    put32(s.MutableMemory() + 8 + 24, uint32_t(s.Size()));
    s.SetPosition(0);
    EXPECT_EQ(zbFile3::readImageChunk8(s, s.Size(), d, ch, used), 11);

    // A kind other than 1 or 2 is not written, and a failed save leaves nothing.
    TMemoryStream w;
    w.WriteBuffer("keep", 4);
    EXPECT_EQ(zbFile3::saveImageChunk(w, descOf(5, 8, 8), px.data(), px.size()), 14);
    // Only the four prefix bytes remain.
    EXPECT_EQ(w.Size(), 4);
}

TEST(ChunkFile, HeadersAndStrings)
{
    uint8_t head[8] = {'P', 'S', 'S', 'T', 24, 0, 0, 0};
    // checkChunkTag compares only the four tag bytes; checkChunkHeader also needs the length
    // field, 24 here, to match.
    EXPECT_EQ(zbFile::checkChunkTag(head, "PSST"), 0);
    EXPECT_EQ(zbFile::checkChunkTag(head, "PSHP"), 16);
    EXPECT_EQ(zbFile::checkChunkHeader(head, "PSST", 24), 0);
    EXPECT_EQ(zbFile::checkChunkHeader(head, "PSST", 25), 17);
    EXPECT_EQ(zbFile::checkChunkHeader(head, "GRST", 24), 16);

    // "ab" in UTF-16LE with a stray odd byte, then the code-page text for "あ".
    const uint8_t data[] = {'a', 0, 'b', 0, 0x41, 0x82, 0xA0};
    TMemoryStream s;
    s.WriteBuffer(data, sizeof data);
    s.SetPosition(0);
    std::u16string out;
    // Five bytes hold two UTF-16 units and one odd byte; the odd byte is consumed but dropped,
    // leaving the position at 5.
    ASSERT_EQ(zbFile::readChunkWideString(s, 5, out), 0);
    EXPECT_EQ(out, u"ab");
    ASSERT_EQ(zbFile::readChunkAnsiString(s, 2, out), 0);
    EXPECT_EQ(out, u"あ");
    // Nothing is left, so the read fails with 9; from position 5 only two bytes remain, so a
    // three-byte read fails the same way.
    EXPECT_EQ(zbFile::readChunkWideString(s, 2, out), 9);
    s.SetPosition(5);
    EXPECT_EQ(zbFile::readChunkAnsiString(s, 3, out), 9);
}

}  // namespace
