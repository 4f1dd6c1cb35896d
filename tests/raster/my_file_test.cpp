#include "raster/my_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "raster/file_stream.h"
#include "raster/my_memory.h"
#include "raster/save_file.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::fileBytes;

int filesIn(const std::string& dir) { return int(std::distance(std::filesystem::directory_iterator(dir), {})); }

class MyFile : public ::testing::Test {
protected:
    void SetUp() override { dir = testsupport::makeTempDir("myfile"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(MyFile, TypedWritesAndReadsAreLittleEndian)
{
    std::string path = dir + "/t.bin";
    TMyFile f;
    ASSERT_TRUE(f.OpenWrite(path));
    f.WriteBYTE(0x01);
    f.WriteWORD(0x0302);
    f.WriteDWORD(0x07060504);
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(fileBytes(path), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));

    ASSERT_TRUE(f.OpenRead(path));
    EXPECT_EQ(f.ReadBYTE(), 1);
    EXPECT_EQ(f.ReadWORD(), 0x0302);
    EXPECT_TRUE(f.Seek(2));
    EXPECT_EQ(f.ReadDWORD(), 0x0706u);  // 2 bytes left: the missing ones read as 0
    EXPECT_TRUE(f.Close());
}

TEST_F(MyFile, ReadSucceedsOnlyForTheFullCount)
{
    std::string path = dir + "/r.bin";
    TMyFile w;
    ASSERT_TRUE(w.OpenWrite(path));
    std::vector<uint8_t> data(20, 9);
    ASSERT_TRUE(w.Write(data.data(), 20));
    ASSERT_TRUE(w.Close());

    TMyFile f;
    ASSERT_TRUE(f.OpenRead(path));
    EXPECT_EQ(f.Size(), 20);
    ASSERT_TRUE(f.Seek(15));
    uint8_t buf[10];
    EXPECT_FALSE(f.Read(buf, 10));  // 5 before the end
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(f.Close());  // twice is harmless
    EXPECT_FALSE(f.Read(buf, 1));
    EXPECT_FALSE(f.OpenRead(dir + "/missing"));
    EXPECT_FALSE(f.OpenRead(dir));
}

// A FIFO or a device is no file to read: every way of opening one refuses it
// at once instead of waiting for a writer or reading without end.
TEST_F(MyFile, AFifoOrADeviceIsRefusedAtOnce)
{
    testsupport::FifoWatch fifo(dir + "/set.pmt");
    ASSERT_TRUE(fifo.made());
    for (const std::string& path : {dir + "/set.pmt", std::string("/dev/zero"), dir}) {
        SCOPED_TRACE(path);
        TMyFile f;
        EXPECT_FALSE(f.OpenRead(path));
        TMyMemory m(16);
        EXPECT_FALSE(m.LoadFromFile(path));
        for (uint16_t mode : {fmOpenRead, fmOpenReadWrite, fmOpenWrite})
            EXPECT_FALSE(TFileStream::Open(path, mode)) << mode;
    }
    EXPECT_TRUE(fifo.stillAFifo());
}

TEST_F(MyFile, OldFileStaysUntilTheNewOneIsComplete)
{
    std::string path = dir + "/keep.bin";
    {
        std::ofstream(path, std::ios::binary) << "old";
    }
    TMyFile f;
    ASSERT_TRUE(f.OpenWrite(path));
    f.WriteDWORD(42);
    EXPECT_EQ(fileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));  // not emptied in place
    f.Discard();
    EXPECT_EQ(fileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(filesIn(dir), 1);

    // A write that fails (the file size limit) makes Close fail and keeps the old file.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    ASSERT_TRUE(f.OpenWrite(path));
    std::vector<uint8_t> big(4096, 1);
    EXPECT_FALSE(f.Write(big.data(), int32_t(big.size())));
    f.WriteBYTE(1);
    EXPECT_FALSE(f.Close());
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(fileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(filesIn(dir), 1);

    // A typed write that fails is reported by Close too.
    setrlimit(RLIMIT_FSIZE, &small);
    ASSERT_TRUE(f.OpenWrite(path));
    for (int i = 0; i < 300; ++i) f.WriteDWORD(uint32_t(i));
    EXPECT_FALSE(f.Close());
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(fileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));

    ASSERT_TRUE(f.OpenWrite(path));
    f.WriteBYTE('n');
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(fileBytes(path), (std::vector<uint8_t>{'n'}));
    EXPECT_EQ(filesIn(dir), 1);
}

// Points the record of saves in progress at a folder of the test's while it lives.
class ScopedStateHome {
public:
    explicit ScopedStateHome(const std::string& dir)
    {
        const char* old = std::getenv("XDG_STATE_HOME");
        m_had = old != nullptr;
        m_old = old ? old : "";
        ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
    }
    ~ScopedStateHome()
    {
        if (m_had) ::setenv("XDG_STATE_HOME", m_old.c_str(), 1);
        else ::unsetenv("XDG_STATE_HOME");
    }

private:
    bool m_had = false;
    std::string m_old;
};

// The names in folder that begin with prefix.
std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
    return out;
}

// Saves target in a child that is killed midway; answers what it left.
std::string leftoverOfAKilledSave(const std::string& target)
{
    const std::filesystem::path t(target);
    const std::string prefix = t.filename().string() + ".tmp-";
    const std::vector<std::string> before = namesStartingWith(t.parent_path().string(), prefix);
    const pid_t child = ::fork();
    if (child == 0) {
        TMyFile f;
        if (!f.OpenWrite(target)) ::_exit(1);
        f.WriteDWORD(7);
        ::raise(SIGKILL);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) return {};
    for (const std::string& n : namesStartingWith(t.parent_path().string(), prefix))
        if (std::find(before.begin(), before.end(), n) == before.end()) return n;
    return {};
}

// A killed save leaves its temporary file, noted in the record; the next save
// of the same file removes it, but not one a save in progress still holds,
// nor anything the record does not name: a user's own files that only look
// like temporary names stay.
TEST_F(MyFile, SavingRemovesOnlyTheRecordedLeftoversOfTheSameFile)
{
    ScopedStateHome state(dir + "/state");
    const std::string doc = dir + "/doc.bin";
    const std::string killed = leftoverOfAKilledSave(doc);
    ASSERT_FALSE(killed.empty()) << "the killed save leaves its temporary file";
    const char* kept[] = {"doc.bin.tmp-backup", "doc.bin.tmp-2024v1", "doc.bin.tmp-Ab3x9Z", "other.bin.tmp-Ab3x9Z"};
    for (const char* n : kept) std::ofstream(dir + "/" + n) << std::string(1000, 'z');
    TMyFile running;  // another save of the same file, still writing
    ASSERT_TRUE(running.OpenWrite(doc));

    TMyFile f;
    ASSERT_TRUE(f.OpenWrite(doc));
    f.WriteBYTE('n');
    ASSERT_TRUE(f.Close());
    EXPECT_FALSE(std::filesystem::exists(killed));
    for (const char* n : kept) EXPECT_TRUE(std::filesystem::exists(dir + "/" + n)) << n;
    // Three of the user's, and the running save's own.
    EXPECT_EQ(namesStartingWith(dir, "doc.bin.tmp-").size(), 4u);
    EXPECT_EQ(fileBytes(doc), (std::vector<uint8_t>{'n'}));
    running.Discard();
    EXPECT_EQ(namesStartingWith(dir, "doc.bin.tmp-").size(), 3u);
}

// A save killed midway is noted in the record of saves in progress; the next
// start removes what it left, and nothing else the record names: not a save
// still running, nor files an edited record names outside the rule (not a
// temporary name of its target, another folder, a link, a path that is not
// plain, a path through a linked folder).
TEST_F(MyFile, TheNextStartRemovesWhatAKilledSaveLeftAndNothingElse)
{
    const std::string state = dir + "/state";
    ScopedStateHome useState(state);
    const std::string record = saveFile::recordPath();
    EXPECT_EQ(record, state + "/Tamblewick/Lorvane5-saves");

    const std::string docs = dir + "/docs";
    std::filesystem::create_directories(docs + "/sub");
    std::filesystem::create_directories(dir + "/victim");
    std::filesystem::create_directory_symlink(dir + "/victim", docs + "/link");
    const std::string left = leftoverOfAKilledSave(docs + "/doc.bin");
    ASSERT_FALSE(left.empty()) << "the killed save leaves its temporary file";

    // A save in progress now, and what an edited record could name.
    TMyFile running;
    ASSERT_TRUE(running.OpenWrite(docs + "/running.bin"));
    const auto touch = [](const std::string& p) { std::ofstream(p) << "keep"; };
    const std::vector<std::string> kept = {docs + "/keep.txt",          docs + "/sub/a.bin.tmp-Ab3x9Z",
                                           docs + "/b.bin.tmp-Ab3x9",   docs + "/c.bin.tmp-Ab3x9Z",
                                           docs + "/d.bin.tmp-Ab3x9Z",  dir + "/victim/e.bin.tmp-Ab12Cd",
                                           docs + "/link.bin.tmp-Ab3x9Z"};
    for (size_t i = 0; i + 1 < kept.size(); ++i) touch(kept[i]);
    std::filesystem::create_symlink(docs + "/keep.txt", kept.back());
    {
        std::ofstream r(record, std::ios::app);
        r << docs << "/keep.txt\t" << docs << "/keep.txt\n";                    // not a temporary name
        r << docs << "/a.bin\t" << docs << "/sub/a.bin.tmp-Ab3x9Z\n";            // another folder
        r << docs << "/b.bin\t" << docs << "/b.bin.tmp-Ab3x9\n";                 // short tail
        r << docs << "/sub/../c.bin\t" << docs << "/sub/../c.bin.tmp-Ab3x9Z\n";  // not plain
        r << "c.bin\tc.bin.tmp-Ab3x9Z\n";                                       // relative
        r << docs << "/link.bin\t" << docs << "/link.bin.tmp-Ab3x9Z\n";          // a link
        r << docs << "/link/e.bin\t" << docs << "/link/e.bin.tmp-Ab12Cd\n";      // through a linked folder
        r << "no tab at all\n" << docs << "/d.bin\\q\t" << docs << "/d.bin.tmp-Ab3x9Z\n";  // unreadable
    }

    EXPECT_EQ(saveFile::removeRecordedLeftovers(), 1);
    EXPECT_FALSE(std::filesystem::exists(left));
    for (const std::string& k : kept) EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(k))) << k;
    EXPECT_TRUE(std::filesystem::exists(docs + "/keep.txt"));
    // Only the running save stays noted; it writes on and is forgotten when done.
    std::ifstream r(record);
    const std::string rest((std::istreambuf_iterator<char>(r)), {});
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
    EXPECT_NE(rest.find("running.bin.tmp-"), std::string::npos) << rest;
    running.WriteBYTE(1);
    ASSERT_TRUE(running.Close());
    EXPECT_EQ(fileBytes(docs + "/running.bin"), (std::vector<uint8_t>{1}));
    EXPECT_EQ(std::filesystem::file_size(record), 0u);
    EXPECT_EQ(saveFile::removeRecordedLeftovers(), 0);
}

// A save through a linked folder is noted with the real folder, so the next
// start still removes what it left there.
TEST_F(MyFile, ASaveThroughALinkedFolderIsNotedWithItsRealFolder)
{
    ScopedStateHome state(dir + "/state");
    std::filesystem::create_directories(dir + "/real");
    std::filesystem::create_directory_symlink(dir + "/real", dir + "/link");
    const std::string left = leftoverOfAKilledSave(dir + "/link/doc.bin");
    ASSERT_FALSE(left.empty());
    const std::vector<std::string> inReal = namesStartingWith(dir + "/real", "doc.bin.tmp-");
    ASSERT_EQ(inReal.size(), 1u);
    EXPECT_EQ(saveFile::removeRecordedLeftovers(), 1);
    EXPECT_FALSE(std::filesystem::exists(inReal[0]));
}

// Past the file size limit the write fails and is reported; the signal the
// system sends for it does not end the program.
TEST_F(MyFile, SaveStoppedByTheFileSizeLimitFailsInsteadOfKilling)
{
    const std::string path = dir + "/big.bin";
    {
        std::ofstream(path, std::ios::binary) << "old";
    }
    EXPECT_EXIT(
        {
            signal(SIGXFSZ, SIG_DFL);
            rlimit small{};
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 1024;
            setrlimit(RLIMIT_FSIZE, &small);
            TMyFile w;
            bool ok = w.OpenWrite(path);
            std::vector<uint8_t> big(4096, 1);
            ok = ok && w.Write(big.data(), int32_t(big.size()));
            ok = w.Close() && ok;
            std::_Exit(ok ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(fileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(MyFile, SavingKeepsTheModeAndFollowsLinks)
{
    std::string real = dir + "/real.bin";
    {
        std::ofstream(real) << "x";
    }
    std::filesystem::permissions(real, std::filesystem::perms(0640));
    std::filesystem::create_symlink(real, dir + "/link.bin");
    TMyFile f;
    ASSERT_TRUE(f.OpenWrite(dir + "/link.bin"));
    f.WriteBYTE('y');
    ASSERT_TRUE(f.Close());
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.bin"));
    EXPECT_EQ(fileBytes(real), (std::vector<uint8_t>{'y'}));
    EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all, std::filesystem::perms(0640));
}

}  // namespace
