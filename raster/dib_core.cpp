#include "raster/dib_core.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "platform/debug_out.h"
#include "raster/ex_utils.h"

CDibCore::CDibCore()
{
    CDibCore::initMembers();
}

CDibCore::~CDibCore()
{
    CDibCore::freeMembers();
}

void CDibCore::initMembers()
{
    m_dwWidth = 0;
    m_dwHeight = 0;
    m_pBuffer = nullptr;
    m_pTable = nullptr;
    FPSZ = &m_size;
    FTCDS = this;
}

void CDibCore::freeMembers()
{
    dibCore::freePixels(m_pBuffer);
    delete[] m_pTable;
    m_pBuffer = nullptr;
    m_pTable = nullptr;
    m_dwWidth = 0;
    m_dwHeight = 0;
}

void CDibCore::freeImage()
{
    freeMembers();
}

bool CDibCore::isEnable() const
{
    return m_pBuffer != nullptr && m_pTable != nullptr;
}

uint8_t* CDibCore::seekInside(int32_t x, int32_t y) const
{
    if (!isEnable()) return nullptr;
    return seek(exUtils::clamp(x, 0, m_dwWidth - 1), exUtils::clamp(y, 0, m_dwHeight - 1));
}

bool CDibCore::clipping(sRect& r) const
{
    sRect clip{};
    clip.x1 = m_dwWidth;
    clip.y1 = m_dwHeight;
    return exUtils::clipRect(r, clip);
}

bool CDibCore::clipping(sBox& box) const
{
    // exUtils::clipBox, with the far edges saturated first: boxes may come
    // from event streams, and x + w must not overflow.
    auto farEdge = [](int32_t p, int32_t n) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t(p) + n, INT32_MIN, INT32_MAX));
    };
    sRect r{};
    r.x0 = box.x;
    r.y0 = box.y;
    r.x1 = farEdge(box.x, box.w);
    r.y1 = farEdge(box.y, box.h);
    const bool ok = clipping(r);
    box.x = r.x0;
    box.y = r.y0;
    box.w = static_cast<int32_t>(int64_t(r.x1) - r.x0);
    box.h = static_cast<int32_t>(int64_t(r.y1) - r.y0);
    return ok;
}

bool CDibCore::getBox(sBox& box) const
{
    box.x = 0;
    box.y = 0;
    box.w = m_dwWidth;
    box.h = m_dwHeight;
    return isEnable();
}

bool CDibCore::checkResize(const char* who, int32_t x, int32_t y, int32_t bpp)
{
    const bool ok = x >= 0 && y >= 0 && x < kMaxSide && y < kMaxSide && int64_t(x) * y * bpp < kMaxBytes;
    if (!ok) {
        char line[160];
        std::snprintf(line, sizeof line, "%s::Resize: bad size %d x %d\n", who, x, y);
        exUtils::debugOut(line);
    }
    return ok;
}

namespace dibCore {

namespace {

// Every buffer starts kHead bytes into its block; the head records how many
// bytes were mapped for it (0: it came from the heap), so freePixels knows
// how to give it back.
constexpr size_t kHead = 64;
constexpr std::align_val_t kPixelAlign{kHead};
// Zeroed buffers from here up are mapped fresh instead of cleared.
constexpr size_t kMapFrom = size_t(1) << 20;

// A large image is written whole (composed, loaded, rebuilt), so its pages
// may as well come in large pages: one fault where there were 512. Where
// the system gives large pages only on request this asks for them; the
// bytes are the same either way.
void adviseLarge(void* p, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr size_t kLarge = size_t(2) << 20;
    if (bytes >= 4 * kLarge) {
        const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
        const uintptr_t e = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kLarge - 1);
        if (e > a) madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
    }
#endif
}

uint8_t* withHead(uint8_t* block, size_t mapped)
{
    std::memcpy(block, &mapped, sizeof mapped);
    ASAN_POISON_MEMORY_REGION(block, kHead);
    return block + kHead;
}

uint8_t* heapPixels(size_t bytes)
{
    auto* block = new (kPixelAlign, std::nothrow) uint8_t[bytes + kHead];
    if (!block) return nullptr;
    adviseLarge(block, bytes + kHead);
    return withHead(block, 0);
}

}  // namespace

uint8_t* allocPixels(int64_t bytes)
{
    if (bytes <= 0) return nullptr;
    return heapPixels(static_cast<size_t>(bytes));
}

uint8_t* allocZeroPixels(int64_t bytes)
{
    if (bytes <= 0) return nullptr;
    const size_t size = static_cast<size_t>(bytes);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer watches only the heap
    if (size >= kMapFrom) {
        const size_t mapped = (size + kHead + 4095) & ~size_t(4095);
        void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return nullptr;
        adviseLarge(block, mapped);
        return withHead(static_cast<uint8_t*>(block), mapped);
    }
#endif
    uint8_t* pixels = heapPixels(size);
    if (pixels) std::memset(pixels, 0, size);
    return pixels;
}

void freePixels(uint8_t* pixels)
{
    if (!pixels) return;
    uint8_t* block = pixels - kHead;
    ASAN_UNPOISON_MEMORY_REGION(block, kHead);
    size_t mapped;
    std::memcpy(&mapped, block, sizeof mapped);
    if (mapped)
        munmap(block, mapped);
    else
        ::operator delete[](block, kPixelAlign);
}

paInt allocTable(int32_t rows)
{
    if (rows <= 0) return nullptr;
    return new (std::nothrow) int32_t[static_cast<size_t>(rows)];
}

}  // namespace dibCore
