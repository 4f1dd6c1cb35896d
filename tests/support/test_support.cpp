#include "tests/support/test_support.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace testsupport {

std::string makeTempDir(const std::string& tag)
{
    namespace fs = std::filesystem;
    static int serial = 0;
    fs::path p = fs::temp_directory_path() /
                 ("lorvane-test-" + std::to_string(::getpid()) + "-" + tag + "-" + std::to_string(serial++));
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

std::string formatGrid(const std::vector<uint32_t>& px, int w)
{
    std::string s;
    char buf[16];
    for (size_t i = 0; i < px.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%08X ", px[i]);
        s += buf;
        if (w > 0 && (int)(i % w) == w - 1) s += "\n";
    }
    return s;
}

std::string formatGrid(const std::vector<uint8_t>& px, int w)
{
    std::string s;
    char buf[8];
    for (size_t i = 0; i < px.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%3u ", px[i]);
        s += buf;
        if (w > 0 && (int)(i % w) == w - 1) s += "\n";
    }
    return s;
}

}  // namespace testsupport
