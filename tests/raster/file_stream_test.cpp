/*
 * Exercises the file stream returned by vclUtil::tryCreateFileStream and two in-memory streams.
 * Before each test the fixture makes a fresh temporary folder holding set.bin with the 8 bytes
 * "previous", and it deletes the folder afterwards. Writes made through an fmCreate stream must
 * stay out of the target until Commit or the end of the stream's scope, and must leave no trace
 * after Discard. Reading, seeking and failed opens are checked against that 8-byte file.
 */
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "raster/file_stream.h"
#include "raster/fixed_mem_stream.h"
#include "raster/memory_stream.h"
#include "raster/vcl_util.h"
#include "tests/support/test_support.h"

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, because
// the iterator starts at its end.
std::string fileText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

class FileStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::makeTempDir("fstream");
        path = dir + "/set.bin";
        // The 8-byte length sets the expected numbers later: Size 8, Seek(-3, soEnd) at 5, and
        // "ous".
        std::ofstream(path, std::ios::binary) << "previous";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir, path;
};

TEST_F(FileStream, CreatedFileReplacesTheOldOneOnlyWhenCommitted)
{
    auto s = vclUtil::tryCreateFileStream(path, fmCreate | fmShareExclusive);
    ASSERT_TRUE(s);
    EXPECT_TRUE(vclUtil::writeStringZ(*s, "item1"));
    int64_t mark = s->Position();
    EXPECT_TRUE(vclUtil::writeStringZ(*s, "broken item"));
    // Roll back a failed item: cut the file at the mark.
    EXPECT_TRUE(s->SetSize(mark));
    // Cutting the size leaves the position at the cut, so the next write continues from the mark.
    EXPECT_EQ(s->Position(), mark);
    // Before Commit the target still holds its old contents.
    EXPECT_EQ(fileText(path), "previous");
    EXPECT_TRUE(s->Commit());
    // Commit publishes only what was kept before the cut.
    EXPECT_EQ(fileText(path), "item1");

    auto d = vclUtil::tryCreateFileStream(path, fmCreate);
    ASSERT_TRUE(d);
    d->WriteBuffer("zzz", 3);
    d->Discard();
    EXPECT_EQ(fileText(path), "item1");
    // After Discard the folder holds only set.bin.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    {
        auto byScope = vclUtil::tryCreateFileStream(path, fmCreate);
        // The stream is destroyed without Commit or Discard, and its writes still replace the
        // file.
        byScope->WriteBuffer("scoped", 6);
    }
    EXPECT_EQ(fileText(path), "scoped");
}

TEST_F(FileStream, OpenModesAndFailures)
{
    // A missing file, a missing folder and a folder path each give no stream.
    EXPECT_FALSE(vclUtil::tryCreateFileStream(dir + "/missing", fmOpenRead | fmShareDenyWrite));
    EXPECT_FALSE(vclUtil::tryCreateFileStream(dir + "/no/folder/x", fmCreate));
    EXPECT_FALSE(vclUtil::tryCreateFileStream(dir, fmOpenRead));

    auto r = vclUtil::tryCreateFileStream(path, fmOpenRead);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Size(), 8);
    char buf[16] = {};
    EXPECT_EQ(r->Read(buf, 16), 8);  // a short read answers the count
    // ReadBuffer is all-or-nothing, so it fails at the end even for one byte.
    EXPECT_FALSE(r->ReadBuffer(buf, 1));
    // Seek answers the new position: 8 - 3 = 5.
    EXPECT_EQ(r->Seek(-3, soEnd), 5);
    EXPECT_TRUE(r->ReadBuffer(buf, 3));
    EXPECT_EQ(std::string(buf, 3), "ous");
    EXPECT_EQ(r->Write("x", 1), 0);  // opened for reading only

    auto rw = vclUtil::tryCreateFileStream(path, fmOpenReadWrite);
    ASSERT_TRUE(rw);
    rw->Seek(0, soBeginning);
    rw->WriteBuffer("P", 1);  // in place
    // Closes the stream before the file is read back.
    rw.reset();
    EXPECT_EQ(fileText(path), "Previous");
}

TEST(MemoryStreams, OwnedStreamGrowsAndFixedStreamOnlyReads)
{
    TMemoryStream m;
    EXPECT_TRUE(m.WriteBuffer("abcdef", 6));
    EXPECT_EQ(m.Size(), 6);
    m.SetPosition(2);
    EXPECT_TRUE(m.WriteBuffer("XY", 2));
    // Writing inside the data overwrites bytes and does not grow the stream.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Memory()), 6), "abXYef");
    EXPECT_TRUE(m.SetSize(3));
    // Shrinking from 6 to 3 pulls the position back to the new end.
    EXPECT_EQ(m.Position(), 3);
    // A seek before the start is refused with -1.
    EXPECT_EQ(m.Seek(-1, soBeginning), -1);

    static const uint8_t block[5] = {1, 2, 3, 4, 5};
    CFixedMemStream f(block, 5);
    uint8_t buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 5);
    EXPECT_EQ(buf[4], 5);
    // The fixed stream wraps the caller's block, so writing and resizing both fail and the size
    // stays 5.
    EXPECT_EQ(f.Write(buf, 1), 0);
    EXPECT_FALSE(f.SetSize(100));
    EXPECT_EQ(f.Size(), 5);
    f.SetPosition(1);
    TMemoryStream copy;
    // A count of 0 copies from the current position to the end: 5 - 1 = 4 bytes.
    EXPECT_EQ(copy.CopyFrom(f, 0), 4);  // the rest
    EXPECT_EQ(copy.Size(), 4);
    // Detach hands the block back and leaves the stream empty.
    EXPECT_EQ(f.Detach(), block);
    EXPECT_EQ(f.Size(), 0);
    EXPECT_EQ(f.Memory(), nullptr);
}

}  // namespace
