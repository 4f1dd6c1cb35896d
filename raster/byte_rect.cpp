/*
 * Manages SByteRect, a heap block of width * height bytes, and copies rectangles between it and
 * 8-bit channels. allocByteRect, attachByteRect and freeByteRect keep the width, height and buffer
 * fields consistent, so buffer is null exactly when the record is 0 by 0. The copy functions clip
 * through the channel's clipping and channel::clipBltArea before touching any row.
 */
#include "raster/byte_rect.h"

#include <cstdlib>
#include <cstring>

#include "raster/channel.h"

namespace exUtils2 {

namespace {
// Computed in 64 bits so that the product of two large int32 sides cannot overflow before the
// test.
bool sizeAllowed(int64_t w, int64_t h) { return w >= 0 && h >= 0 && w * h <= INT32_MAX; }
}  // namespace

void initByteRect(SByteRect& r) { r = SByteRect{}; }

void freeByteRect(SByteRect& r)
{
    std::free(r.buffer);
    r = SByteRect{};
}

bool allocByteRect(SByteRect& r, int32_t w, int32_t h)
{
    if (!sizeAllowed(w, h)) return false;
    // A record already holding a buffer of this size is kept as it is, contents included.
    if (r.buffer && r.width == w && r.height == h) return true;
    freeByteRect(r);
    // The old buffer was freed just above, so a zero side leaves an empty record.
    if (w == 0 || h == 0) return false;
    // calloc zeroes the bytes and checks the multiplication itself.
    r.buffer = static_cast<uint8_t*>(std::calloc(size_t(w) * size_t(h), 1));
    if (!r.buffer) return false;
    r.width = w;
    r.height = h;
    return true;
}

// The product fits in int32_t because every size stored has passed sizeAllowed.
int32_t byteRectBytes(const SByteRect& r) { return r.buffer ? r.width * r.height : 0; }

bool attachByteRect(SByteRect& r, const sSize& size, uint8_t* buffer)
{
    if (!sizeAllowed(size.x, size.y)) return false;
    // Re-attaching the buffer already held must not free it.
    if (buffer != r.buffer) std::free(r.buffer);
    r.buffer = buffer;
    // A null buffer leaves a 0 by 0 record whatever size was given.
    r.width = buffer ? size.x : 0;
    r.height = buffer ? size.y : 0;
    return true;
}

uint8_t* detachByteRect(SByteRect& r)
{
    uint8_t* p = r.buffer;
    // The record is cleared without freeing, so ownership passes to the caller.
    r = SByteRect{};
    return p;
}

bool copyByteRectFromChannel(SByteRect& r, const TChannel& ch, const sBox& box)
{
    sBox b = box;
    if (!ch.isEnable() || !ch.clipping(b)) return false;
    // An existing buffer is reused when the clipped size matches.
    if (!allocByteRect(r, b.w, b.h)) return false;
    for (int32_t y = 0; y < b.h; ++y)
        std::memcpy(r.buffer + size_t(y) * size_t(b.w), ch.seek(b.x, b.y + y), size_t(b.w));
    return true;
}

bool copyByteRectToChannel(const SByteRect& r, TChannel& ch, const TPoint& pos, sBox* written)
{
    if (!r.buffer || !ch.isEnable()) return false;
    TPoint p = pos;
    sBox b{};
    b.w = r.width;
    b.h = r.height;
    // Clipping starts from a box over the whole record; a negative pos moves the box origin, e.g.
    // pos.x -2 with width 5 gives b.x 2, b.w 3 and p.x 0.
    if (!channel::clipBltArea(ch.m_size, sSize{r.width, r.height}, p, b)) return false;
    for (int32_t y = 0; y < b.h; ++y)
        std::memcpy(ch.seek(p.x, p.y + y), r.buffer + size_t(b.y + y) * size_t(r.width) + size_t(b.x), size_t(b.w));
    if (written) {
        written->x = p.x;
        written->y = p.y;
        written->w = b.w;
        written->h = b.h;
    }
    return true;
}

}  // namespace exUtils2
