/*
 * Exercises TMyMemory, a growable byte buffer whose public counters the tests check directly:
 * m_allocated is the capacity, m_writed the write end, m_position the read position and m_inc the
 * grow step given to the constructor. Writes append at m_writed and grow the buffer, reads consume
 * from m_position, and both can also take an index or go through raw buffer addresses. Files
 * round-trip the buffer, and failed loads and saves must leave existing data alone.
 */
#include "raster/my_memory.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sys/resource.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

// Copies only the bytes up to the write end, so spare capacity past m_writed never takes part in a
// comparison.
std::vector<uint8_t> written(TMyMemory& m) { return {m.BeginBuffer(), m.BeginBuffer() + m.m_writed}; }

using testsupport::fileBytes;
using testsupport::writeFile;

// Limits the size of files this process may write, so writes past it fail.
struct FileSizeLimit {
    // Holds the limits in force before construction; the destructor puts them back so later tests
    // can write freely.
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // test process.
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit now = old;
        now.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &now);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

TEST(MyMemory, GrowsByTheLargerOfStepAndRequest)
{
    TMyMemory m(16);
    for (int i = 0; i < 20; ++i) m.WriteBYTE(uint8_t(i));
    // The 17th byte finds 16 bytes full and asks for 1 more; the step of 16 is larger, so the
    // capacity goes to 32.
    EXPECT_EQ(m.m_allocated, 32);
    EXPECT_EQ(m.m_writed, 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(m.BeginBuffer()[i], i);

    TMyMemory full(16);
    for (int i = 0; i < 16; ++i) full.WriteBYTE(0);
    std::vector<uint8_t> big(100, 7);
    full.WriteFromBuffer(big.data(), 100);
    // Here the request of 100 beats the step of 16, so the capacity becomes 16 + 100 = 116,
    // exactly full.
    EXPECT_EQ(full.m_allocated, 116);
    EXPECT_EQ(full.m_writed, 116);
}

TEST(MyMemory, TypedWritesAreLittleEndianAndReadBack)
{
    TMyMemory m(4);
    m.WriteBYTE(0xAB);
    m.WriteShort(-2);
    m.WriteWORD(0x1234);
    m.WriteSmall(-300);
    m.WriteDWORD(0x89ABCDEFu);
    m.WriteInteger(-5);
    // By these bytes WriteShort stores one byte (-2 as 0xFE) while WriteSmall stores two (-300 as
    // 0xFED4, low byte first).
    EXPECT_EQ(written(m), (std::vector<uint8_t>{0xAB, 0xFE, 0x34, 0x12, 0xD4, 0xFE, 0xEF, 0xCD, 0xAB, 0x89,
                                                0xFB, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(m.ReadBYTE(), 0xAB);
    EXPECT_EQ(m.ReadShort(), -2);
    EXPECT_EQ(m.ReadWORD(), 0x1234);
    EXPECT_EQ(m.ReadSmall(), -300);
    EXPECT_EQ(m.ReadDWORD(), 0x89ABCDEFu);
    EXPECT_EQ(m.ReadInteger(), -5);
    EXPECT_EQ(m.ReadRemain(), 0);
    EXPECT_FLOAT_EQ(m.Progress(), 100.0f);
}

TEST(MyMemory, IndexedWritesPatchWithoutMovingTheEnd)
{
    TMyMemory m(8);
    m.WriteDWORD(0);      // a length field to fill in later
    m.WriteWORD(0xBEEF);
    // A negative index counts back from the write end: 6 bytes are written, so -6 lands on offset
    // 0, the placeholder.
    m.WriteDWORD(6, -6);  // patch the length 6 bytes back from the end
    m.WriteBYTE(0x11, 0);
    EXPECT_EQ(written(m), (std::vector<uint8_t>{6, 0, 0, 0, 0xEF, 0xBE, 0x11}));
    // A patch outside the memory is ignored rather than written.
    m.WriteDWORD(0xFFFFFFFF, -100);
    m.WriteDWORD(0xFFFFFFFF, 1000);
    EXPECT_EQ(written(m), (std::vector<uint8_t>{6, 0, 0, 0, 0xEF, 0xBE, 0x11}));
}

TEST(MyMemory, IndexedReadsPeekAndGuardedCopies)
{
    TMyMemory m(8);
    for (int i = 0; i < 6; ++i) m.WriteBYTE(uint8_t(10 + i));
    m.ReadBYTE();
    // The bytes are 10 to 15 and the position is 1, so index 3 peeks at offset 4 (value 14), and
    // index 1 reads offsets 2 and 3 as the word 0x0D0C.
    EXPECT_EQ(m.ReadBYTE(3), 14);  // 3 after the position, which stays
    EXPECT_EQ(m.m_position, 1);
    EXPECT_EQ(m.ReadWORD(1), 0x0D0C);

    uint8_t buf[8] = {};
    m.ReadToBuffer(buf, 6);  // only 5 remain: nothing happens
    EXPECT_EQ(m.m_position, 1);
    EXPECT_EQ(buf[0], 0);
    m.ReadToBuffer(buf, 5);
    EXPECT_EQ(m.m_position, 6);
    EXPECT_EQ(buf[4], 15);
    // Reads beyond the memory answer 0 instead of reading foreign memory.
    m.SetPosition(1000);
    EXPECT_EQ(m.ReadDWORD(), 0u);
    m.SetPosition(-50);
    EXPECT_EQ(m.ReadInteger(), 0);
}

TEST(MyMemory, DirectAccessThroughTheBufferAddresses)
{
    TMyMemory m(8);
    m.SetStreamSize(3);  // fresh memory counted as written, filled by the caller
    std::memcpy(m.BeginBuffer(), "\x01\x02\x03", 3);
    // SetStreamSize sets the capacity to the new size as well, so the step of 8 no longer shows
    // here.
    EXPECT_EQ(m.m_allocated, 3);
    EXPECT_EQ(m.ReadBYTE(), 1);
    EXPECT_EQ(m.PositionBuffer(), m.BeginBuffer() + 1);

    m.AllocateBuffer(4);  // grows by the step: 3 + 8
    EXPECT_EQ(m.m_allocated, 11);
    std::memcpy(m.WritedBuffer(), "\x04\x05\x06\x07", 4);
    m.WritedSeek(4);  // count the bytes written directly
    m.WritedSeek(-1);  // and take the last back
    EXPECT_EQ(written(m), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    m.Seek(20);  // a forward seek makes room first
    // The position 1 + 20 = 21 passes the capacity of 11, which grows by the request of 20 rather
    // than the step of 8, giving 31.
    EXPECT_EQ(m.m_allocated, 31);
    EXPECT_EQ(m.m_position, 21);
    m.Seek(-20);
    EXPECT_EQ(m.ReadBYTE(), 2);
    m.Last();
    EXPECT_EQ(m.ReadRemain(), 0);
}

TEST(MyMemory, ProgressOfEmptyAndPartlyRead)
{
    TMyMemory m(8);
    EXPECT_FLOAT_EQ(m.Progress(), 100.0f);
    m.WriteDWORD(1);
    m.ReadWORD();
    EXPECT_FLOAT_EQ(m.Progress(), 50.0f);
    m.Clear();
    EXPECT_EQ(m.m_allocated, 8);
    EXPECT_FLOAT_EQ(m.Progress(), 100.0f);
}

TEST(MyMemory, FileRoundTripAndLoadFailuresKeepContents)
{
    std::string dir = testsupport::makeTempDir("mymem");
    TMyMemory m(4);
    for (int i = 0; i < 300; ++i) m.WriteWORD(uint16_t(i * 257));
    ASSERT_TRUE(m.SaveToFile(dir + "/a.bin"));

    TMyMemory back(64);
    back.WriteBYTE(1);
    // Loading replaces what was there: the byte already written is gone, the buffer is sized to
    // the file's 600 bytes, reading restarts at 0 and the grow step of 64 stays.
    ASSERT_TRUE(back.LoadFromFile(dir + "/a.bin"));
    EXPECT_EQ(back.m_writed, 600);
    EXPECT_EQ(back.m_allocated, 600);
    EXPECT_EQ(back.m_position, 0);
    EXPECT_EQ(back.m_inc, 64);
    EXPECT_EQ(written(back), written(m));

    TMyMemory keep(8);
    keep.WriteDWORD(0xCAFE);
    EXPECT_FALSE(keep.LoadFromFile(dir + "/missing.bin"));
    EXPECT_FALSE(keep.LoadFromFile(dir));  // a folder
    // 2^31 bytes (sparse) is refused before anything is allocated.
    std::filesystem::resize_file(dir + "/a.bin", std::uintmax_t(1) << 31);
    EXPECT_FALSE(keep.LoadFromFile(dir + "/a.bin"));
    // 0xCAFE written as a little-endian DWORD; none of the three failed loads changed it.
    EXPECT_EQ(written(keep), (std::vector<uint8_t>{0xFE, 0xCA, 0, 0}));
    std::filesystem::remove_all(dir);
}

TEST(MyMemory, FailedSaveReportsAndKeepsTheOldFile)
{
    std::string dir = testsupport::makeTempDir("mymemfail");
    std::string path = dir + "/doc.bin";
    writeFile(path, {1, 2, 3});
    TMyMemory m(4096);
    std::vector<uint8_t> data(8192, 0x5A);
    m.WriteFromBuffer(data.data(), int32_t(data.size()));
    {
        FileSizeLimit limit(4096);
        // 8192 bytes cannot fit under a 4096-byte limit, so the save fails part way through.
        EXPECT_FALSE(m.SaveToFile(path));
    }
    EXPECT_EQ(fileBytes(path), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
    EXPECT_FALSE(m.SaveToFile(dir + "/no/such/folder/x.bin"));
    std::filesystem::remove_all(dir);
}

}  // namespace
