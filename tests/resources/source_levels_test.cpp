// The folders of the Qt layer below the shell include nothing from shell/:
// they reach the settings profile through their own interfaces.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(SourceLevels, NoUpwardIncludesIntoTheShell)
{
    const fs::path root = fs::path(LORVANE_TEST_DATA).parent_path().parent_path();
    int scanned = 0;
    for (const char* folder : {"controls", "docwindow", "toolpalette"}) {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            ++scanned;
            std::ifstream in(e.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n)
                EXPECT_EQ(line.rfind("#include \"shell/", 0), std::string::npos) << e.path() << ":" << n;
        }
    }
    EXPECT_GT(scanned, 0);
}

}  // namespace
