/*
 * Owned blocks of fixed-size elements are sized, reshaped, filled, moved and freed through free
 * functions over plain records. Each sizing call first has checkedBytes compute the byte total,
 * then grows or shrinks the block through resizeBlock, which zeroes added bytes and keeps the old
 * block on failure. The record's counts are written only after the block has been resized. Freeing
 * and detaching reset the record to its zero state, so it can be reused at once.
 */
#include "raster/dyn_array.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace dynArray {

namespace {

// Resizes an owned block from oldBytes to newBytes (> 0), zeroing what is
// added. On failure the old block is left untouched.
bool resizeBlock(void*& ptr, int32_t oldBytes, int32_t newBytes)
{
    if (!ptr) oldBytes = 0;
    // calloc already zeroes a new block, so only the realloc path needs its added tail cleared
    // below.
    void* p = ptr ? std::realloc(ptr, size_t(newBytes)) : std::calloc(1, size_t(newBytes));
    if (!p) return false;
    // realloc leaves bytes past the old end unspecified; growing 12 to 20 bytes clears bytes 12 ..
    // 19.
    if (ptr && newBytes > oldBytes) std::memset(static_cast<uint8_t*>(p) + oldBytes, 0, size_t(newBytes - oldBytes));
    ptr = p;
    return true;
}

// Fills bytes with the pattern of elemSize bytes already at their start.
void repeatFirst(uint8_t* p, int64_t total, int64_t elemSize)
{
    int64_t done = elemSize;
    // Each pass copies the already-filled prefix, doubling it. With elemSize 3 and total 10: 3
    // bytes to offset 3, then min(6, 4) = 4 bytes to offset 6. Source and destination never
    // overlap, since n never exceeds done.
    while (done < total) {
        int64_t n = std::min(done, total - done);
        std::memcpy(p + done, p, size_t(n));
        done += n;
    }
}

}  // namespace

bool checkedBytes(int64_t elemSize, int64_t count, int32_t& bytes)
{
    if (elemSize < 1 || count < 0) return false;
    // Keeps elemSize * count within INT32_MAX. With count 3, INT32_MAX / 3 is 715827882, so an
    // elemSize of 715827883 is refused.
    if (count > 0 && elemSize > INT32_MAX / count) return false;
    bytes = int32_t(elemSize * count);
    return true;
}

void initDynArray(SDynArray& a) { a = SDynArray{}; }
void initDynArray2D(SDynArray2D& a) { a = SDynArray2D{}; }
void initDynPos(SDynPos& a) { a = SDynPos{}; }

bool isValidDynArray(const SDynArray& a) { return a.ptr != nullptr; }
bool isValidDynArray2D(const SDynArray2D& a) { return a.ptr != nullptr; }
bool isValidDynPos(const SDynPos& a) { return a.ptr != nullptr; }

int32_t dynArrayBytes(const SDynArray& a) { return a.num * a.size; }
int32_t dynArray2DBytes(const SDynArray2D& a) { return a.num * a.elmsz; }

bool fillDynArray(SDynArray& a, uint8_t value)
{
    if (!isValidDynArray(a)) return false;
    std::memset(a.ptr, value, size_t(dynArrayBytes(a)));
    return true;
}

bool fillDynArray2D(SDynArray2D& a, uint8_t value)
{
    if (!isValidDynArray2D(a)) return false;
    std::memset(a.ptr, value, size_t(dynArray2DBytes(a)));
    return true;
}

bool fillDynArray2DElem(SDynArray2D& a, const void* elem)
{
    if (!isValidDynArray2D(a) || !elem) return false;
    int32_t total = dynArray2DBytes(a);
    // With no whole element to fill there is nothing to do; memmove then lets elem lie inside the
    // block itself.
    if (total < a.elmsz) return true;
    auto* p = static_cast<uint8_t*>(a.ptr);
    std::memmove(p, elem, size_t(a.elmsz));
    repeatFirst(p, total, a.elmsz);
    return true;
}

void freeDynArray(SDynArray& a)
{
    std::free(a.ptr);
    a = SDynArray{};
}

void freeDynArray2D(SDynArray2D& a)
{
    std::free(a.ptr);
    a = SDynArray2D{};
}

void freeDynPos(SDynPos& a)
{
    std::free(a.ptr);
    a = SDynPos{};
}

void* detachDynArray(SDynArray& a)
{
    void* p = a.ptr;
    a = SDynArray{};
    return p;
}

bool allocDynArray(SDynArray& a, int32_t elemSize, int32_t count)
{
    int32_t bytes;
    if (!checkedBytes(elemSize, count, bytes)) return false;
    // A new element size drops the old block, so the resize starts from nothing and all bytes come
    // back zeroed.
    if (a.size != elemSize) freeDynArray(a);
    if (a.ptr && a.num == count) return true;
    // The size check passes for a zero count, but the record is emptied and the answer is false.
    if (bytes == 0) {
        freeDynArray(a);
        return false;
    }
    if (!resizeBlock(a.ptr, dynArrayBytes(a), bytes)) return false;
    a.num = count;
    a.size = elemSize;
    return true;
}

bool allocDynArray2D(SDynArray2D& a, int32_t elemSize, int32_t w, int32_t h)
{
    int32_t bytes;
    if (w < 0 || h < 0 || !checkedBytes(elemSize, int64_t(w) * h, bytes)) return false;
    if (a.elmsz != elemSize) freeDynArray2D(a);
    if (a.ptr && a.size.x == w && a.size.y == h) return true;
    if (bytes == 0) {
        freeDynArray2D(a);
        return false;
    }
    if (!resizeBlock(a.ptr, dynArray2DBytes(a), bytes)) return false;
    a.size = sSize{w, h};
    a.num = w * h;
    a.elmsz = elemSize;
    return true;
}

bool allocDynPos(SDynPos& a, int32_t n)
{
    int32_t bytes;
    if (!checkedBytes(sizeof(TPoint), n, bytes)) return false;
    // There is no element-size field here, so only the point count decides reuse.
    if (a.ptr && a.num == n) return true;
    if (bytes == 0) {
        freeDynPos(a);
        return false;
    }
    void* p = a.ptr;
    if (!resizeBlock(p, a.num * int32_t(sizeof(TPoint)), bytes)) return false;
    a.ptr = static_cast<pasPos>(p);
    a.num = n;
    return true;
}

bool reallocDynArray(SDynArray& a, int32_t elemSize, int32_t count)
{
    int32_t bytes;
    if (!checkedBytes(elemSize, count, bytes)) return false;
    if (!isValidDynArray(a)) return allocDynArray(a, elemSize, count);
    if (a.size == elemSize && a.num == count) return true;
    if (bytes == 0) {
        freeDynArray(a);
        return false;
    }
    // A fresh block is built instead of resizeBlock because the element size may change. Going
    // from 4 elements of 8 bytes to 10 of 2 keeps the first 20 bytes.
    void* p = std::calloc(1, size_t(bytes));
    if (!p) return false;
    std::memcpy(p, a.ptr, size_t(std::min(bytes, dynArrayBytes(a))));
    std::free(a.ptr);
    a.ptr = p;
    a.num = count;
    a.size = elemSize;
    return true;
}

bool moveDynArray(SDynArray& dst, SDynArray& src)
{
    // Refusing a dst that holds memory keeps that block from being overwritten and lost.
    if (dst.ptr) return false;
    dst = src;
    // Moving a record onto itself leaves it intact instead of zeroing it.
    if (&dst != &src) src = SDynArray{};
    return true;
}

bool moveDynPos(SDynPos& dst, SDynPos& src)
{
    if (dst.ptr) return false;
    dst = src;
    if (&dst != &src) src = SDynPos{};
    return true;
}

bool copyDynArray(SDynArray& dst, SDynArray& src)
{
    // An empty src reaches moveDynArray, which succeeds only if dst is empty too.
    if (!isValidDynArray(src)) return moveDynArray(dst, src);
    if (&dst == &src) return true;
    if (!allocDynArray(dst, src.size, src.num)) return false;
    std::memcpy(dst.ptr, src.ptr, size_t(dynArrayBytes(src)));
    return true;
}

}  // namespace dynArray
