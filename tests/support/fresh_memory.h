// Runs one test of this program again in a child process whose allocator
// fills new memory with a given byte (the sanitizer's allocator in the test
// build, glibc's through MALLOC_PERTURB_ without it), so that a determinism
// test can compare what two fillings give. The child test finds its output
// path in the environment and writes its bytes there. Layer blocks come from
// the block pool outside the sanitizer build: the child fills those with
// the same byte first (dirtyPooledBlocks).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "raster/block_pool.h"

namespace freshMemory {

// Two slabs of pooled blocks written with fill and given back: the pool
// hands them out again, holding it.
inline void dirtyPooledBlocks(uint8_t fill)
{
    std::vector<void*> blocks;
    for (size_t i = 0; i < 2 * blockPool::kSlabBytes / blockPool::kBlockBytes; ++i) {
        void* p = blockPool::pooledAlloc(blockPool::kBlockBytes);
        if (!p) break;
        std::memset(p, fill, blockPool::kBlockBytes);
        blocks.push_back(p);
    }
    for (void* p : blocks) blockPool::release(p);
}

// In a child of runChild: the pool dirtied with the child's fill byte.
inline void dirtyPooledBlocksAsTheHeap()
{
    if (const char* fill = std::getenv("MALLOC_PERTURB_")) dirtyPooledBlocks(uint8_t(std::atoi(fill)));
}

// filter: a --gtest_filter pattern naming the child test; env: more
// variables for it. True when the child ran and passed.
inline bool runChild(uint8_t fill, const std::string& filter,
                     const std::vector<std::pair<std::string, std::string>>& env)
{
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const char* had = std::getenv("ASAN_OPTIONS");
        const std::string asan = std::string(had ? had : "") + ":malloc_fill_byte=" + std::to_string(fill) +
                                 ":max_malloc_fill_size=1073741824";
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
        setenv("MALLOC_PERTURB_", std::to_string(fill).c_str(), 1);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        const std::string arg = "--gtest_filter=" + filter;
        execl("/proc/self/exe", "determinism_child", arg.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline bool writeAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return f.good();
}

}  // namespace freshMemory
