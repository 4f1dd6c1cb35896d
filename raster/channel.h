// The 8-bit channel (masks, selections, alpha maps, nib shapes, tone
// patterns) and the module routines every buffer and block image shares:
// pixel addresses, the one clipping rule of every blit, and the version-1.1
// half-difference blend.
//
// TChannel stores its rows bottom-up (the picture's last row first in memory)
// through the row table; row 0 is still the top row for every caller. Rows
// have no padding. Operations that take a box by reference clip it in place;
// getColor and seek are unchecked.
#pragma once

#include <array>
#include <cstdint>

#include "raster/colour.h"
#include "raster/dib_core.h"
#include "raster/geometry.h"

class TChannel;

// A byte put of the channel blits: (destination byte, source byte value).
typedef void (*fptrMixPixel1)(uint8_t* dst, uint32_t v);
// Visits one pixel of modifyEdge: (pixel, true on an edge).
typedef void (*fptrModifyPixel1)(uint8_t* p, bool edge);
// The exchangeable channel put of the anti-aliased drawing: (channel, x, y, colour, opacity).
typedef bool (*fptrChannelPut)(TChannel* ch, int32_t x, int32_t y, uint32_t col, uint32_t a);

namespace channel {

inline uint8_t* seekPixel8(const TCDataStruct& ds, int32_t x, int32_t y)
{
    return ds.m_pBuffer + ds.m_pTable[y] + x;
}

inline psBGRA seekPixel32(const TCDataStruct& ds, int32_t x, int32_t y)
{
    return reinterpret_cast<psBGRA>(ds.m_pBuffer + ds.m_pTable[y] + static_cast<intptr_t>(x) * 4);
}

// Clips a copy of the source box to the destination point; the box and the
// point move together so the copied area is the same on both sides. False
// when nothing is left (the point and the box may then be partly changed).
bool clipBltArea(const sSize& dstSize, const sSize& srcSize, TPoint& dpos, sBox& box);

// False for nullptr, else the buffer's isEnable.
bool isImageReady(const CDibCore* buf);

// The channel put used by the anti-aliased drawing; nullptr restores the
// initial routine, which calls TChannel::setColor.
void setExPutProc(fptrChannelPut proc);
fptrChannelPut exPutProc();

// The version-1.1 half-difference table: [a][d & 255] = trunc(2 * a * d / 255)
// for d as a signed byte. Stored as signed bytes like the original, so large
// entries wrap; every use keeps its result to 8 bits, where the wrap cancels.
extern const std::array<int8_t, 65536> tblHalfDiff;

inline uint8_t halfDiffByte(uint32_t p, uint32_t c, uint32_t a)
{
    return static_cast<uint8_t>(p + tblHalfDiff[((a & 255) << 8) | (((c >> 1) - (p >> 1)) & 255)]);
}

// The version-1.1 colour put: alpha 0 nothing, 255 copies B, G, R; otherwise
// each colour byte moves by the half-difference table. Alpha byte kept.
void lerpRGBHalfDiff(psBGRA p, uint32_t c, uint32_t a);

}  // namespace channel

class TChannel : public CDibCore {
public:
    TChannel() = default;
    TChannel(int32_t x, int32_t y);
    explicit TChannel(const sSize& sz);
    // A copy of src (empty when the size cannot be had).
    TChannel(const TChannel& src);

    using CDibCore::Resize;
    // Always frees and reallocates; the new pixels are not initialised.
    bool Resize(int32_t x, int32_t y) override;
    int32_t getImageDataBytes() const override { return m_dwWidth * m_dwHeight; }
    int32_t getPixelBytes() const override { return 1; }
    int32_t getSkipLineSize() const override { return -m_dwWidth; }
    uint8_t* seek(int32_t x, int32_t y) const override { return channel::seekPixel8(*this, x, y); }

    uint8_t getColor(int32_t x, int32_t y) const { return *channel::seekPixel8(*this, x, y); }
    // The byte at (x, y) limited into the channel.
    uint8_t PixelGet(int32_t x, int32_t y) const;
    // Moves the byte towards col by a / 255; false outside.
    bool setColor(int32_t x, int32_t y, uint32_t col, uint32_t a);
    void zb11_PixelPut(int32_t x, int32_t y, uint32_t color, uint32_t alpha);

    void PixelFill(uint32_t color);
    bool fillBox(sBox& box, uint32_t alpha);
    bool fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t alpha);

    // This channel onto target.
    bool Blt(TChannel* target, int32_t dx, int32_t dy) const;
    bool BltPart(TChannel* target, TPoint dpos, sBox box) const;
    // src into this channel through fnPut.
    bool bltEx(const TChannel* src, TPoint dpos, sBox box, fptrMixPixel1 fnPut);
    bool fillEx(sBox& box, uint32_t a, fptrMixPixel1 fnPut);
    bool effectXor(sBox& box, uint32_t mask);
    void effectXorAll(uint32_t mask);

    // The smallest rectangle (right and bottom excluded) holding every
    // non-zero byte; false when there is none.
    bool findRect(sRect& r) const;
    void modifyEdge(const sBox& box, fptrModifyPixel1 fnModify);
    void makeInflateNA(uint8_t vIn);
    void makeInflate(uint8_t vIn, uint8_t vEdge);
    void makeInflateAA(uint8_t vIn);
};
