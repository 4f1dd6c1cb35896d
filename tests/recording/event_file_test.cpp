// The event section and the event files: segment cutting, both forms,
// damaged sections, export and load of event files, their thumbnails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "recording/event_file.h"
#include "recording/zbi_file.h"
#include "tests/recording/zbi_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace zbitest;
using Bytes = std::vector<uint8_t>;

// Reads a whole file as bytes; the thumbnail and fixture cases use it to inspect exported files.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from parsing as a function
    // declaration.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces a file's contents with hand-built bytes, such as a file carrying two thumbnails.
void writeFile(const std::string& path, const Bytes& b)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Returns the recorded bytes from 0 to topEventPos. A short read from readDataEx fails the calling
// test.
Bytes streamOf(const CEventMngr& em)
{
    Bytes b(em.topEventPos);
    EXPECT_EQ(em.readDataEx(0, b.data(), em.topEventPos), em.topEventPos);
    return b;
}

// Each test gets a new temp directory and a kW by kH paper. Message boxes go to a fake for as long
// as the fixture lives.
class EventFile : public ZbiTest {
protected:
    void SetUp() override
    {
        ZbiTest::SetUp();
        dir = testsupport::makeTempDir("evf");
        paper = makePaper(kW, kH);
        ASSERT_TRUE(paper);
    }
    // The paper's stream replaced by n raw bytes of a pattern.
    void rawStream(uint32_t n)
    {
        CEventMngr& em = *paper->eventMngr;
        // Starts writing again from length 0, so the pattern replaces whatever the paper had
        // recorded.
        em.curLength = 0;
        Bytes b(n);
        // i * 7 alone would repeat every 256 bytes. i >> 9 shifts it by one every 512 bytes, so
        // bytes 0 and 512 are 0 and 1.
        for (uint32_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + (i >> 9));
        ASSERT_EQ(em.writeDataEx(b.data(), int32_t(n)), n);
        // Raw bytes hold no packets, so the play position and an event count of 5 are set by hand
        // for the save to carry into its header.
        em.topEventPos = n;
        em.eventCnt = 5;
    }
    std::string dir;
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
};

// Tries exactly one 65536-byte segment, one byte over it (two blocks, the second of 1 byte) and a
// short stream.
TEST_F(EventFile, StreamIsCutIntoOneBlockPerSegmentAndReadBackWhole)
{
    struct Row {
        uint32_t bytes;
        std::vector<uint32_t> blocks;
    } rows[] = {{65536, {65536}}, {65537, {65536, 1}}, {10, {10}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bytes);
        rawStream(r.bytes);
        TMemoryStream s;
        ASSERT_EQ(eventFile::SaveEventSection(s, *paper, nullptr), 0);
        const Bytes b = bytesOf(s);
        const auto chunks = chunksOf(b);
        // One LEVP header chunk, then one LBEV chunk per block.
        ASSERT_EQ(chunks.size(), 1 + r.blocks.size());
        EXPECT_EQ(chunks[0].tag, "LEVP");
        EXPECT_EQ(chunks[0].len, 48u);
        // Header fields sit at fixed file offsets: version at 16, event count at 24, stream length
        // at 28, block count at 40 and segment length at 44.
        EXPECT_EQ(zbFile::get16(&b[16]), 0x31u);
        EXPECT_EQ(zbFile::get32(&b[24]), 5u);
        EXPECT_EQ(zbFile::get32(&b[28]), r.bytes);
        EXPECT_EQ(zbFile::get32(&b[40]), r.blocks.size());
        EXPECT_EQ(zbFile::get32(&b[44]), 65536u);
        uint32_t pos = 0;
        for (size_t i = 0; i < r.blocks.size(); ++i) {
            const Chunk& c = chunks[1 + i];
            EXPECT_EQ(c.tag, "LBEV");
            // Each block holds its start in the stream at +8, its raw length at +12 and a stored
            // length at +16. The chunk length is 20 plus the stored length rounded up to 4, so 13
            // gives 36.
            EXPECT_EQ(zbFile::get32(&b[c.at + 8]), pos);
            EXPECT_EQ(zbFile::get32(&b[c.at + 12]), r.blocks[i]);
            EXPECT_EQ(c.len, 20 + ((zbFile::get32(&b[c.at + 16]) + 3) & ~3u));
            pos += r.blocks[i];
        }
        auto other = blankPaper();
        ASSERT_TRUE(other->eventEditCreate("x", flow2.get(), kW, kH, kW, kH, 72, false, false));
        s.SetPosition(0);
        ASSERT_EQ(eventFile::LoadEventSection(s, s.Size(), *other, nullptr), 0);
        EXPECT_EQ(other->eventMngr->topEventPos, r.bytes);
        EXPECT_EQ(other->eventMngr->eventCnt, 5u);
        // The loaded stream must match the saved one byte for byte.
        EXPECT_EQ(streamOf(*other->eventMngr), streamOf(*paper->eventMngr));
    }
}

TEST_F(EventFile, DamagedSectionsAreRefusedAndKeepWhatCameBefore)
{
    rawStream(3 * 65536 + 100);
    TMemoryStream s;
    ASSERT_EQ(eventFile::SaveEventSection(s, *paper, nullptr), 0);
    const Bytes good = bytesOf(s);
    const auto chunks = chunksOf(good);
    // Every damaged copy loads into the same paper, so each later case starts from what the
    // earlier ones left.
    auto loadInto = [&](const Bytes& b, TPaper& p) {
        TMemoryStream m;
        m.WriteBuffer(b.data(), int64_t(b.size()));
        m.SetPosition(0);
        return eventFile::LoadEventSection(m, m.Size(), p, nullptr);
    };
    auto other = blankPaper();
    ASSERT_TRUE(other->eventEditCreate("x", flow2.get(), kW, kH, kW, kH, 72, false, false));
    const uint32_t before = other->eventMngr->topEventPos;

    // A segment length of another manager: refused before the stream is touched.
    Bytes b = good;
    zbFile::put32(&b[44], 32768);
    EXPECT_EQ(loadInto(b, *other), 44);
    EXPECT_EQ(other->eventMngr->topEventPos, before);

    b = good;
    // A version other than 0x31 gives 12, and a block count of 0 gives 42.
    zbFile::put16(&b[16], 0x32);
    EXPECT_EQ(loadInto(b, *other), 12);
    b = good;
    zbFile::put32(&b[40], 0);
    EXPECT_EQ(loadInto(b, *other), 42);

    // The third block damaged: the first two stay, the play position on them.
    b = good;
    const Chunk& third = chunks[3];
    // A block's packed data starts 28 bytes into its chunk: an 8-byte head plus 20 bytes of
    // fields. Flipping a byte there spoils the third block only, so the first two blocks, 2 *
    // 65536 bytes, stay loaded.
    b[third.at + 28 + 5] ^= 0xFF;
    EXPECT_EQ(loadInto(b, *other), 9);
    EXPECT_EQ(other->eventMngr->topEventPos, 2u * 65536);
    const Bytes all = streamOf(*paper->eventMngr);
    EXPECT_EQ(streamOf(*other->eventMngr), Bytes(all.begin(), all.begin() + 2 * 65536));

    // A block stating more bytes than the segment length.
    b = good;
    // One byte past the segment length gives the same 44 as a foreign segment length.
    zbFile::put32(&b[chunks[1].at + 12], 65537);
    EXPECT_EQ(loadInto(b, *other), 44);
    // A block longer than the file: cut short.
    b = good;
    zbFile::put32(&b[chunks[1].at + 4], 0x7FFFFFF0);
    EXPECT_EQ(loadInto(b, *other), 9);
    // Packed bytes beyond the block's length.
    b = good;
    // Sets the stored length to the whole chunk length, which is 20 bytes more than the room left
    // after the block's own fields.
    zbFile::put32(&b[chunks[1].at + 16], chunks[1].len);
    EXPECT_EQ(loadInto(b, *other), 17);
    // A stream longer than the manager may hold.
    b = good;
    zbFile::put32(&b[28], 0xFFFFFFF0);
    EXPECT_EQ(loadInto(b, *other), 45);
}

// The save returns 42 and leaves the stream at its prior 4 bytes.
TEST_F(EventFile, NothingRecordedWritesNoSection)
{
    paper->eventMngr->topEventPos = 0;
    TMemoryStream s;
    s.WriteBuffer("abcd", 4);
    EXPECT_EQ(eventFile::SaveEventSection(s, *paper, nullptr), 42);
    EXPECT_EQ(s.Size(), 4);
}

// The unpacked form is a 40-byte section followed by the stream padded to 4 bytes, so 1001 becomes
// 1004. The length field at 4 counts everything after the 8-byte chunk head.
TEST_F(EventFile, UnpackedFormReadsBackAndRefusesFlags)
{
    rawStream(1001);
    TMemoryStream s;
    ASSERT_EQ(eventFile::WriteEventSequence(s, *paper), 0);
    const Bytes b = bytesOf(s);
    ASSERT_EQ(b.size(), 40u + 1004);
    EXPECT_EQ(zbFile::get32(&b[4]), 32u + 1004);
    EXPECT_EQ(b[16], 0x31);
    auto other = blankPaper();
    ASSERT_TRUE(other->eventEditCreate("x", flow2.get(), kW, kH, kW, kH, 72, false, false));
    s.SetPosition(0);
    ASSERT_EQ(eventFile::ReadEventSection(s, s.Size(), *other, nullptr), 0);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(streamOf(*other->eventMngr), streamOf(*paper->eventMngr));

    Bytes bad = b;
    // A nonzero byte at 18 gives 15.
    bad[18] = 1;
    TMemoryStream m;
    m.WriteBuffer(bad.data(), int64_t(bad.size()));
    m.SetPosition(0);
    EXPECT_EQ(eventFile::ReadEventSection(m, m.Size(), *other, nullptr), 15);
    // A stated length of 40, less than the 1036 bytes after the chunk head, gives 17. Byte 18 is
    // cleared so that only the length is wrong.
    zbFile::put32(&bad[4], 40);
    bad[18] = 0;
    m.SetPosition(0);
    m.WriteBuffer(bad.data(), int64_t(bad.size()));
    m.SetPosition(0);
    EXPECT_EQ(eventFile::ReadEventSection(m, m.Size(), *other, nullptr), 17);
}

TEST_F(EventFile, ExportedFileLoadsForPlaybackAndRecordingGoesOn)
{
    ASSERT_TRUE(paper->eventLayerAdd(flow.get(), 1, kW, kH, LM_STD, 255, true, false));
    const Bytes recorded = streamOf(*paper->eventMngr);
    const std::string path = dir + "/doc.le5";
    // Version -1 picks the plain thumbnail.
    ASSERT_TRUE(eventFile::SaveEventFile(path, *paper, true, true, -1, -1));
    // Recording goes on as before: the end packet is off the stream again.
    EXPECT_TRUE(paper->eventMngr->isRecording());
    EXPECT_EQ(streamOf(*paper->eventMngr), recorded);

    const Bytes file = readFile(path);
    const auto chunks = chunksOf(file);
    ASSERT_EQ(chunks.size(), 3u);  // thumbnail, section, one block
    EXPECT_EQ(chunks[0].tag, "LTNL");
    EXPECT_EQ(zbFile::get16(&file[8]), 1u);  // plain thumbnail for version -1
    EXPECT_EQ(chunks[1].tag, "LEVP");

    auto other = blankPaper();
    ASSERT_TRUE(other->eventEditCreate("x", flow2.get(), kW, kH, kW, kH, 72, false, false));
    ASSERT_EQ(eventFile::LoadEventFile(path, *other), 0);
    const Bytes loaded = streamOf(*other->eventMngr);
    ASSERT_GT(loaded.size(), recorded.size());  // the end packet closes the file's stream
    EXPECT_EQ(Bytes(loaded.begin(), loaded.begin() + recorded.size()), recorded);
    // A stream loaded from a file is marked version 0x31.
    EXPECT_EQ(other->eventMngr->fileVersion, 0x31);

    std::unique_ptr<TMTC> thumb;
    sSize size{};
    ASSERT_EQ(eventFile::ReadEventFileThumbnail(path, thumb, &size), 0);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->m_dwWidth, 256);
    EXPECT_EQ(size.x, kW);

    // A stream of version 0x31 saved again gets the scrambled thumbnail.
    ASSERT_TRUE(eventFile::SaveEventFile(path, *paper, true, true, 0x31, 0));
    EXPECT_EQ(zbFile::get16(&readFile(path)[8]), 2u);

    // Only one leading thumbnail is passed over.
    Bytes two = file;
    // Prepends a copy of the thumbnail chunk (its 8-byte head plus its length), so the file starts
    // with two thumbnails.
    two.insert(two.begin(), file.begin(), file.begin() + 8 + chunks[0].len);
    writeFile(dir + "/two.le5", two);
    EXPECT_EQ(eventFile::LoadEventFile(dir + "/two.le5", *other), 16);
    // A file that does not exist gives 4.
    EXPECT_EQ(eventFile::LoadEventFile(dir + "/missing.le5", *other), 4);
}

TEST_F(EventFile, BrokenFixturesGiveTheirCodes)
{
    const std::pair<const char*, int> rows[] = {
        {"evf_two_thumbnails.le5", 16}, {"evf_wrong_tag.le5", 16},       {"evf_levs_flags.le5", 15},
        {"evf_levs_length_short.le5", 17}, {"evf_levs_past_end.le5", 41}, {"evf_levp_no_blocks.le5", 42},
        {"evf_lbev_count_huge.le5", 44}, {"evf_lbev_garbage.le5", 9},     {"evf_truncated.le5", 9},
    };
    // Each fixture lies under the test data's bad directory and must give its own code.
    for (const auto& [name, code] : rows)
        EXPECT_EQ(eventFile::LoadEventFile(testsupport::dataPath(std::string("bad/") + name), *paper), code) << name;
}

TEST_F(EventFile, ExportNeedsARecordingPaper)
{
    // With recording stopped, the export must fail and must not create a file.
    paper->eventMngr->stopRecording();
    EXPECT_FALSE(eventFile::SaveEventFile(dir + "/x.le5", *paper, true, true, -1, -1));
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.le5"));
}

}  // namespace
