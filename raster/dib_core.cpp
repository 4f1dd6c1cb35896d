#include "raster/dib_core.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "platform/debug_out.h"
#include "raster/ex_utils.h"
#include "raster/page_fill.h"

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

// Every buffer is preceded by a head of kHead bytes that records how it was
// had: the block it lies in and how many bytes of it were mapped (0: it came
// from the heap), so that freePixels knows how to give it back.
constexpr size_t kHead = 64;
constexpr std::align_val_t kPixelAlign{kHead};
struct SHead {
    uint8_t* block;
    size_t mapped;
};
// Zeroed buffers from here up are mapped fresh instead of cleared.
constexpr size_t kMapFrom = size_t(1) << 20;
constexpr size_t kPage = 4096;
constexpr size_t kLarge = size_t(2) << 20;
// Buffers from here up are mapped whatever they are for (the heap maps them
// too, past its largest threshold).
constexpr size_t kMapAlways = size_t(32) << 20;

// A large image is written whole (composed, loaded, rebuilt), so its pages
// may as well come in large pages: one fault where there were 512. Where
// the system gives large pages only on request this asks for them; the
// bytes are the same either way.
void adviseLarge(void* p, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (bytes >= 4 * kLarge) {
        const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
        const uintptr_t e = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kLarge - 1);
        if (e > a) madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
    }
#endif
}

uint8_t* withHead(uint8_t* pixels, uint8_t* block, size_t mapped)
{
    const SHead h{block, mapped};
    std::memcpy(pixels - kHead, &h, sizeof h);
    ASAN_POISON_MEMORY_REGION(pixels - kHead, kHead);
    return pixels;
}

uint8_t* heapPixels(size_t bytes)
{
    auto* block = new (kPixelAlign, std::nothrow) uint8_t[bytes + kHead];
    if (!block) return nullptr;
    adviseLarge(block, bytes + kHead);
    return withHead(block + kHead, block, 0);
}

#ifndef __SANITIZE_ADDRESS__
// Fresh zeroed pages. From 2 MB up the pixels start on a large page's
// boundary and every whole large page of them is asked for as one (the last
// one partly past the end, never written); the head lies in the small page
// before them.
uint8_t* mappedPixels(size_t bytes)
{
    const bool large = bytes >= kLarge;
    const size_t body = large ? (bytes + kLarge - 1) & ~(kLarge - 1) : (bytes + kPage - 1) & ~(kPage - 1);
    const size_t slack = large ? kLarge : 0;
    const size_t whole = kPage + body + slack;
    void* m = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    auto* raw = static_cast<uint8_t*>(m);
    uint8_t* pixels = raw + kPage;
    if (large) {
        const uintptr_t a = (reinterpret_cast<uintptr_t>(pixels) + kLarge - 1) & ~(kLarge - 1);
        pixels = reinterpret_cast<uint8_t*>(a);
        // What lies before the head's page and past the body goes back.
        uint8_t* block = pixels - kPage;
        if (block > raw) munmap(raw, size_t(block - raw));
        uint8_t* end = pixels + body;
        if (end < raw + whole) munmap(end, size_t(raw + whole - end));
#ifdef MADV_HUGEPAGE
        madvise(pixels, body, MADV_HUGEPAGE);
#endif
        return withHead(pixels, block, kPage + body);
    }
    return withHead(pixels, raw, whole);
}

// Whole pages of value repeated, in a file of kShareChunk bytes (-1 when it
// cannot be had). The files of the last few values are kept open; an older
// one goes once the last image mapping it lets go.
constexpr size_t kShareChunk = size_t(4) << 20;
constexpr int kRW = PROT_READ | PROT_WRITE;
constexpr size_t kSharedValues = 4;

int makeSharedWords(uint32_t value)
{
    int fd = memfd_create("lorvane-fill", MFD_CLOEXEC);
    if (fd < 0) return -1;
    void* m = ftruncate(fd, off_t(kShareChunk)) == 0 ? mmap(nullptr, kShareChunk, kRW, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (m == MAP_FAILED) {
        close(fd);
        return -1;
    }
    std::fill_n(static_cast<uint32_t*>(m), kShareChunk / 4, value);
    munmap(m, kShareChunk);
    return fd;
}

// Held while a file of sharedWords is mapped, so that none is closed then.
std::mutex sharedLock;

int sharedWords(uint32_t value)
{
    static std::vector<std::pair<uint32_t, int>> files;  // the most recent last
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].first != value) continue;
        const auto hit = files[i];
        files.erase(files.begin() + std::ptrdiff_t(i));
        files.push_back(hit);
        return hit.second;
    }
    const int fd = makeSharedWords(value);
    if (fd < 0) return -1;
    if (files.size() == kSharedValues) {
        close(files.front().second);
        files.erase(files.begin());
    }
    files.emplace_back(value, fd);
    return fd;
}

// Maps the whole pages of a mapped buffer over (zeros are fresh pages, other
// values the shared file) and answers how many leading bytes now hold value.
size_t mapOver(uint8_t* pixels, size_t bytes, uint32_t value)
{
    const size_t whole = bytes & ~(kPage - 1);
    if (whole == 0 || (reinterpret_cast<uintptr_t>(pixels) & (kPage - 1)) != 0) return 0;
    const std::lock_guard<std::mutex> hold(sharedLock);
    const int fd = value == 0 ? -1 : sharedWords(value);
    if (value != 0 && fd < 0) return 0;
    for (size_t at = 0; at < whole; at += kShareChunk) {
        const size_t n = std::min(kShareChunk, whole - at);
        void* m = value == 0 ? mmap(pixels + at, n, kRW, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
                             : mmap(pixels + at, n, kRW, MAP_PRIVATE | MAP_FIXED, fd, 0);
        if (m == MAP_FAILED) {
            // Written instead from here; a page that a failed map took away
            // comes back fresh first.
            if (mmap(pixels + at, whole - at, kRW, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
                std::abort();
            return at;
        }
    }
#ifdef MADV_HUGEPAGE
    if (value == 0 && whole >= kLarge) madvise(pixels, whole, MADV_HUGEPAGE);
#endif
    return whole;
}
#endif

}  // namespace

uint8_t* allocPixels(int64_t bytes)
{
    if (bytes <= 0) return nullptr;
#ifndef __SANITIZE_ADDRESS__
    // The heap would map these afresh too; mapped here, fillWords may map
    // over their pages.
    if (size_t(bytes) >= kMapAlways) return mappedPixels(size_t(bytes));
#endif
    return heapPixels(static_cast<size_t>(bytes));
}

uint8_t* allocZeroPixels(int64_t bytes)
{
    if (bytes <= 0) return nullptr;
    const size_t size = static_cast<size_t>(bytes);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer watches only the heap
    if (size >= kMapFrom) return mappedPixels(size);
#endif
    uint8_t* pixels = heapPixels(size);
    if (pixels) std::memset(pixels, 0, size);
    return pixels;
}

void fillWords(uint8_t* pixels, int64_t bytes, uint32_t value)
{
    if (!pixels || bytes <= 0) return;
    size_t done = 0;
#ifndef __SANITIZE_ADDRESS__
    SHead h;
    std::memcpy(&h, pixels - kHead, sizeof h);
    if (h.mapped) done = mapOver(pixels, size_t(bytes), value);
#endif
    // done is a whole number of pages, so the words stay in step.
    const size_t words = size_t(bytes) / 4;
    if (value == 0) {
        std::memset(pixels + done, 0, size_t(bytes) - done);
        return;
    }
    if (done / 4 < words) std::fill_n(reinterpret_cast<uint32_t*>(pixels) + done / 4, words - done / 4, value);
    uint8_t word[4];
    std::memcpy(word, &value, 4);
    for (size_t i = std::max(done, words * 4); i < size_t(bytes); ++i) pixels[i] = word[i & 3];
}

void releasePages(uint8_t* pixels, int64_t from, int64_t to)
{
#ifndef __SANITIZE_ADDRESS__
    if (!pixels || from < 0 || to <= from) return;
    SHead h;
    std::memcpy(&h, pixels - kHead, sizeof h);
    if (!h.mapped) return;
    const uintptr_t a = (reinterpret_cast<uintptr_t>(pixels) + uintptr_t(from) + kPage - 1) & ~(kPage - 1);
    const uintptr_t e = (reinterpret_cast<uintptr_t>(pixels) + uintptr_t(to)) & ~(kPage - 1);
    if (e > a) madvise(reinterpret_cast<void*>(a), e - a, MADV_DONTNEED);
#else
    (void)pixels;
    (void)from;
    (void)to;
#endif
}

void freePixels(uint8_t* pixels)
{
    if (!pixels) return;
    ASAN_UNPOISON_MEMORY_REGION(pixels - kHead, kHead);
    SHead h;
    std::memcpy(&h, pixels - kHead, sizeof h);
    if (h.mapped)
        munmap(h.block, h.mapped);
    else
        ::operator delete[](h.block, kPixelAlign);
}

paInt allocTable(int32_t rows)
{
    if (rows <= 0) return nullptr;
    return new (std::nothrow) int32_t[static_cast<size_t>(rows)];
}

}  // namespace dibCore
