// The layer header record of the native document file (72 bytes), which also
// travels inside image packets and the clipboard's layer-attribute format.
// Stored byte for byte, little-endian and packed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/geometry.h"

#pragma pack(push, 1)

struct SOlyHeader {
    int32_t index;          // 0: the layer's index in the stack
    uint16_t flags;         // 4: kOlyFlag... bits
    uint8_t mode;           // 6: blend mode (TLayerMode)
    uint8_t trans;          // 7: opacity 0..255
    sSize blkSize;          // 8: block width and height in pixels
    sSize repSize;          // 16: blocks across and down
    sSize imgSize;          // 24: the layer image, which may be larger than the paper
    TPoint viewPos;         // 32: the paper's offset inside the layer image
    sSize viewSize;         // 40
    uint32_t bgCol;         // 48: the value unallocated blocks stand for
    uint16_t nameLength;    // 52: bytes of the stored name, terminator byte included
    uint16_t version;       // 54: 0 for the first four blend modes, 1 for later ones
    uint8_t dither;         // 56: dither amount
    uint8_t groupLevel;     // 57
    uint8_t underLyrClip;   // 58: 1 when clipped to the layer below
    uint8_t resv1;          // 59
    uint32_t dizSeed;       // 60: current value of the layer's dither generator
    uint32_t resv2;         // 64
    uint32_t resv3;         // 68
};

#pragma pack(pop)

static_assert(sizeof(SOlyHeader) == 72);
static_assert(offsetof(SOlyHeader, blkSize) == 8 && offsetof(SOlyHeader, bgCol) == 48 &&
              offsetof(SOlyHeader, nameLength) == 52 && offsetof(SOlyHeader, dizSeed) == 60);

typedef SOlyHeader* pSOlyHeader;

constexpr uint16_t kOlyFlagVisible = 0x0001;
constexpr uint16_t kOlyFlagProtected = 0x0002;   // transparency protected
constexpr uint16_t kOlyFlagDitherValid = 0x0010; // always set by the writer
constexpr uint16_t kOlyFlagDither = 0x0020;      // dithering enabled
