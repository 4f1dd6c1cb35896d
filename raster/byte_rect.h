// An owned rectangle of bytes that saves and restores a part of an 8-bit
// channel (module exUtils2).
//
// Rows run top to bottom without padding. The buffer comes from std::malloc;
// detachByteRect hands it to the caller, who releases it with std::free, and
// attachByteRect takes over a buffer allocated the same way. Sizes may come
// from files: negative sides and totals above INT32_MAX bytes are refused.
#pragma once

#include <cstdint>

#include "raster/geometry.h"

class TChannel;

struct SByteRect {
    int32_t width;
    int32_t height;
    uint8_t* buffer;  // width * height bytes, or nullptr
};

namespace exUtils2 {

void initByteRect(SByteRect& r);
void freeByteRect(SByteRect& r);
// Keeps a buffer of the same size; else a new zeroed one. False (record
// unchanged) for a negative or oversized request; a zero side frees and
// answers false.
bool allocByteRect(SByteRect& r, int32_t w, int32_t h);
int32_t byteRectBytes(const SByteRect& r);
// Takes over buffer (the old one is freed). False, with nothing taken and r
// unchanged, for a negative or oversized size.
bool attachByteRect(SByteRect& r, const sSize& size, uint8_t* buffer);
uint8_t* detachByteRect(SByteRect& r);

// Copies box, clipped to the channel, into r (sized to the clipped box).
bool copyByteRectFromChannel(SByteRect& r, const TChannel& ch, const sBox& box);
// Writes r into the channel with its top-left at pos, clipped to the channel;
// written (when given) receives the changed box in channel coordinates.
bool copyByteRectToChannel(const SByteRect& r, TChannel& ch, const TPoint& pos, sBox* written = nullptr);

}  // namespace exUtils2
