// An allocation limit for tests of running out of memory: while an
// allocLimit::SLimit lives, requests of at least minBytes (operator new in
// every form, and the block and row allocators of the tiled images) fail
// once `bytes` of them have been granted: operator new throws
// std::bad_alloc, its nothrow forms and the block allocators answer nullptr.
// Smaller requests (the widgets' own) always pass, as they mostly do when a
// large document exhausts the memory.
//
// The global operator new is replaced in the program that includes this
// header, so exactly one source file of one test program may include it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "raster/block_image.h"

namespace allocLimit {

namespace detail {
inline std::atomic<bool> armed{false};
inline std::atomic<int64_t> left{0};
inline std::atomic<size_t> minBytes{0};
inline std::atomic<int64_t> refused{0};
inline std::atomic<int64_t> thrown{0};

// Whether a request of n bytes may be had.
inline bool grant(size_t n)
{
    if (!armed.load(std::memory_order_relaxed) || n < minBytes.load(std::memory_order_relaxed)) return true;
    if (left.fetch_sub(int64_t(n)) >= int64_t(n)) return true;
    left.fetch_add(int64_t(n));
    ++refused;
    return false;
}

inline void* blockAlloc(size_t n)
{
    if (!grant(n)) return nullptr;
    return std::aligned_alloc(64, (n + 63) & ~size_t(63));
}

inline void* rowAlloc(size_t n) { return grant(n) ? std::malloc(n) : nullptr; }

inline void* take(size_t n, size_t align)
{
    if (!grant(n)) return nullptr;
    if (n == 0) n = 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(n);
    return std::aligned_alloc(align, (n + align - 1) / align * align);
}
}  // namespace detail

struct SLimit {
    SLimit(int64_t bytes, size_t minBytes)
        : oldBlock(blockImage::setBlockAllocProc(detail::blockAlloc)),
          oldRow(blockImage::setRowAllocProc(detail::rowAlloc))
    {
        detail::left = bytes;
        detail::minBytes = minBytes;
        detail::refused = 0;
        detail::thrown = 0;
        detail::armed = true;
    }
    ~SLimit()
    {
        detail::armed = false;
        blockImage::setBlockAllocProc(oldBlock);
        blockImage::setRowAllocProc(oldRow);
    }
    SLimit(const SLimit&) = delete;
    SLimit& operator=(const SLimit&) = delete;
    // Requests refused so far, and of those the std::bad_alloc thrown.
    static int64_t refused() { return detail::refused; }
    static int64_t thrown() { return detail::thrown; }

    blockImage::TBlockAllocProc oldBlock, oldRow;
};

}  // namespace allocLimit

// ---- the replaced global allocation functions ----

void* operator new(size_t n)
{
    if (void* p = allocLimit::detail::take(n, 0)) return p;
    ++allocLimit::detail::thrown;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocLimit::detail::take(n, 0); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocLimit::detail::take(n, 0); }
void* operator new(size_t n, std::align_val_t a)
{
    if (void* p = allocLimit::detail::take(n, size_t(a))) return p;
    ++allocLimit::detail::thrown;
    throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocLimit::detail::take(n, size_t(a));
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocLimit::detail::take(n, size_t(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
