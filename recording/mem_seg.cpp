#include "recording/mem_seg.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <zstd.h>

namespace {

void* defaultAlloc(uint32_t size) { return std::malloc(size); }

CMemSeg::AllocHook g_alloc = defaultAlloc;

// The fastest level: a segment is packed as it fills, while a picture is
// being recorded.
constexpr int kPackLevel = 1;

std::atomic<uint64_t> nextPackId{1};

// The last packed segment read on this thread, unpacked.
struct SUnpacked {
    uint64_t id = 0;
    std::vector<uint8_t> bytes;
};
thread_local SUnpacked unpacked;

// One compression context each way per thread: a picture packs thousands of
// segments, and a context is costly to set up.
struct SContexts {
    ZSTD_CCtx* pack = ZSTD_createCCtx();
    ZSTD_DCtx* unpack = ZSTD_createDCtx();
    ~SContexts()
    {
        ZSTD_freeCCtx(pack);
        ZSTD_freeDCtx(unpack);
    }
};
thread_local SContexts contexts;

// Pictures are most of what gets packed: a photograph packs far better as
// the difference of each byte from the same channel of the pixel before.
constexpr uint32_t kStep = 4;

void toDifferences(const uint8_t* src, uint8_t* dst, uint32_t len)
{
    const uint32_t head = std::min(len, kStep);
    std::memcpy(dst, src, head);
    for (uint32_t i = head; i < len; ++i) dst[i] = uint8_t(src[i] - src[i - kStep]);
}

void fromDifferences(uint8_t* bytes, uint32_t len)
{
    for (uint32_t i = kStep; i < len; ++i) bytes[i] = uint8_t(bytes[i] + bytes[i - kStep]);
}

bool unpackInto(const uint8_t* src, uint32_t srcLen, bool differences, uint8_t* dst, uint32_t len)
{
    if (!contexts.unpack) return false;
    const size_t n = ZSTD_decompressDCtx(contexts.unpack, dst, len, src, srcLen);
    if (ZSTD_isError(n) || n != len) return false;
    if (differences) fromDifferences(dst, len);
    return true;
}

// The packed size of src in at most room bytes of dst, 0 when it does not fit.
size_t packInto(const uint8_t* src, uint32_t len, uint8_t* dst, size_t room)
{
    if (!contexts.pack) return 0;
    const size_t n = ZSTD_compressCCtx(contexts.pack, dst, room, src, len, kPackLevel);
    return ZSTD_isError(n) ? 0 : n;
}

}  // namespace

CMemSeg::AllocHook CMemSeg::setAllocHook(AllocHook hook)
{
    AllocHook old = g_alloc;
    g_alloc = hook ? hook : defaultAlloc;
    return old == defaultAlloc ? nullptr : old;
}

CMemSeg::CMemSeg()
    : buffer(nullptr), length(0), status(essNoUse), packed(nullptr), packedLen(0), packId(0), packedDiff(false)
{
}

CMemSeg::CMemSeg(int32_t sz) : CMemSeg() { alloc(sz); }

CMemSeg::~CMemSeg()
{
    std::free(buffer);
    std::free(packed);
}

bool CMemSeg::alloc(int32_t sz)
{
    if (sz < 1) return false;
    auto* p = static_cast<uint8_t*>(g_alloc(uint32_t(sz)));
    if (!p) return false;
    freeBuf();
    buffer = p;
    length = uint32_t(sz);
    status = essMemory;
    return true;
}

void CMemSeg::freeBuf()
{
    std::free(buffer);
    std::free(packed);
    buffer = packed = nullptr;
    length = packedLen = 0;
    packId = 0;
    status = essNoUse;
}

bool CMemSeg::pack()
{
    if (packed) return true;
    if (!buffer) return false;
    // Worth it only when an eighth or more is saved.
    const size_t room = length - length / 8;
    auto* p = static_cast<uint8_t*>(std::malloc(room));
    if (!p) return false;
    size_t n = packInto(buffer, length, p, room);
    packedDiff = false;
    // Bytes that pack poorly as they are are tried as differences.
    if (n == 0 || n > length / 2) {
        std::vector<uint8_t> diff, out;
        try {
            diff.resize(length);
            out.resize(n ? n : room);
        } catch (const std::bad_alloc&) {
            diff.clear();
        }
        if (!diff.empty()) {
            toDifferences(buffer, diff.data(), length);
            if (const size_t d = packInto(diff.data(), length, out.data(), out.size()); d != 0 && (n == 0 || d < n)) {
                std::memcpy(p, out.data(), d);
                n = d;
                packedDiff = true;
            }
        }
    }
    if (n == 0) {
        std::free(p);
        return false;
    }
    auto* fit = static_cast<uint8_t*>(std::realloc(p, n));
    packed = fit ? fit : p;
    packedLen = uint32_t(n);
    packId = nextPackId.fetch_add(1, std::memory_order_relaxed);
    std::free(buffer);
    buffer = nullptr;
    return true;
}

bool CMemSeg::unpack()
{
    if (!packed) return buffer != nullptr;
    auto* p = static_cast<uint8_t*>(g_alloc(length));
    if (!p) return false;
    if (!unpackInto(packed, packedLen, packedDiff, p, length)) {
        std::free(p);
        return false;
    }
    buffer = p;
    std::free(packed);
    packed = nullptr;
    packedLen = 0;
    packId = 0;
    return true;
}

const uint8_t* CMemSeg::view() const
{
    if (!packed) return buffer;
    if (unpacked.id != packId) {
        try {
            unpacked.bytes.resize(length);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        unpacked.id = 0;
        if (!unpackInto(packed, packedLen, packedDiff, unpacked.bytes.data(), length)) return nullptr;
        unpacked.id = packId;
    }
    return unpacked.bytes.data();
}

uint32_t CMemSeg::writeData(const void* src, uint32_t ofs, uint32_t len)
{
    if (ofs >= length || !unpack()) return 0;
    uint32_t n = std::min(len, length - ofs);
    if (n) std::memcpy(buffer + ofs, src, n);
    return n;
}

uint32_t CMemSeg::readData(uint32_t ofs, void* dst, uint32_t len) const
{
    const uint8_t* bytes = ofs < length ? view() : nullptr;
    if (!bytes) return 0;
    uint32_t n = std::min(len, length - ofs);
    if (n) std::memcpy(dst, bytes + ofs, n);
    return n;
}
