/*
 * Implements the shared test helpers: temporary folders named from the process id, a tag and a
 * serial; whole-file reads and writes in binary mode; and grid printing that ends a row after
 * every w values.
 */
#include "tests/support/test_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace testsupport {

std::string makeTempDir(const std::string& tag)
{
    namespace fs = std::filesystem;
    // The serial goes up on every call, so two folders of one process differ even when they share
    // a tag.
    static int serial = 0;
    fs::path p = fs::temp_directory_path() /
                 ("lorvane-test-" + std::to_string(::getpid()) + "-" + tag + "-" + std::to_string(serial++));
    // A folder of the same name left by an earlier process with the same pid is removed first, so
    // the folder returned starts empty.
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string formatGrid(const std::vector<uint32_t>& px, int w)
{
    std::string s;
    char buf[16];
    for (size_t i = 0; i < px.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%08X ", px[i]);
        s += buf;
        // With w = 3, a newline follows the values at indexes 2, 5 and 8; a w of 0 or less prints
        // everything on one line.
        if (w > 0 && (int)(i % w) == w - 1) s += "\n";
    }
    return s;
}

std::string formatGrid(const std::vector<uint8_t>& px, int w)
{
    std::string s;
    // Each byte prints as at most three digits plus a space, which with the terminator fits in 8
    // chars.
    char buf[8];
    for (size_t i = 0; i < px.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%3u ", px[i]);
        s += buf;
        if (w > 0 && (int)(i % w) == w - 1) s += "\n";
    }
    return s;
}

}  // namespace testsupport
