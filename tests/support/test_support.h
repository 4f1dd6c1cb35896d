// Shared helpers for the unit tests: fixture paths and pixel-grid comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

// Absolute path of a file under tests/data.
inline std::string dataPath(const std::string& rel) { return std::string(LORVANE_TEST_DATA) + "/" + rel; }

// A fresh, empty folder under the test's temporary area.
std::string makeTempDir(const std::string& tag);

// Every byte of a file (empty when it cannot be read), and a file made of bytes.
std::vector<uint8_t> fileBytes(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Prints a grid of 32-bit values (0xAARRGGBB) or bytes, `w` per row.
std::string formatGrid(const std::vector<uint32_t>& px, int w);
std::string formatGrid(const std::vector<uint8_t>& px, int w);

// Compares two pixel grids and prints both on a mismatch.
template <class T>
::testing::AssertionResult gridsEqual(const std::vector<T>& expected, const std::vector<T>& actual, int w)
{
    if (expected == actual) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\nexpected:\n" << formatGrid(expected, w) << "actual:\n"
                                         << formatGrid(actual, w);
}

}  // namespace testsupport
