// The base of every flat pixel buffer: an 8-bit channel, a 32-bit image, a
// bitmap-section image or the view of one block of a tiled image.
//
// Pixel (x, y) lies at m_pBuffer + m_pTable[y] + x * getPixelBytes(); row 0 is
// always the top row of the picture, whatever the order of the rows in memory.
// The row table is what lets one routine serve top-down and bottom-up storage.
//
// Ownership: CDibCore frees m_pBuffer (taken with dibCore::allocPixels) and
// m_pTable (taken with new[]) in freeMembers. A class whose buffer or table belongs to someone else (block
// views, bitmap sections) overrides freeMembers to forget them instead, and
// must call its own freeMembers from its destructor: the base destructor runs
// after the derived part is gone and sees only the base's freeMembers.
//
// Sizes coming from outside are checked by Resize before anything is
// allocated (see checkResize); a zero side is legal and gives a buffer that is
// not enabled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/geometry.h"

// The view through which pixels are addressed. CDibCore begins with exactly
// these four fields, so FTCDS reads as the buffer's current view.
struct TCDataStruct {
    union {
        struct {
            int32_t m_dwWidth;
            int32_t m_dwHeight;
        };
        sSize m_size;  // the same pair, read as a size (FPSZ points here)
    };
    uint8_t* m_pBuffer;
    paInt m_pTable;
};

static_assert(sizeof(TCDataStruct) == 24 && offsetof(TCDataStruct, m_pTable) == 16);

typedef TCDataStruct* pTCDataStruct;

class CDibCore : public TCDataStruct {
public:
    CDibCore();
    virtual ~CDibCore();
    CDibCore(const CDibCore&) = delete;
    CDibCore& operator=(const CDibCore&) = delete;

    // Points at the own width/height pair and at the own four view fields;
    // set once, valid for the object's life.
    psSize FPSZ;
    pTCDataStruct FTCDS;

    // Virtual operations, in the order of the original slots.
    virtual void initMembers();
    virtual void freeMembers();
    virtual void freeImage();
    virtual bool isEnable() const;
    virtual bool Resize(int32_t x, int32_t y) = 0;
    virtual int32_t getImageDataBytes() const = 0;
    virtual int32_t getPixelBytes() const = 0;
    virtual int32_t getSkipLineSize() const = 0;
    virtual uint8_t* seek(int32_t x, int32_t y) const = 0;

    bool Resize(const sSize* sz) { return Resize(sz->x, sz->y); }
    bool isTopDown() const { return getSkipLineSize() > 0; }
    // seek after limiting x and y into the buffer; nullptr when not enabled.
    uint8_t* seekInside(int32_t x, int32_t y) const;
    // Clip against (0, 0, width, height); false when nothing is left.
    bool clipping(sRect& r) const;
    bool clipping(sBox& box) const;
    // box = (0, 0, width, height); answers isEnable.
    bool getBox(sBox& box) const;

    // The largest side a buffer may have, exclusive, and the largest byte
    // count, exclusive. Sizes reach Resize from files and event streams.
    static constexpr int32_t kMaxSide = 32768;
    static constexpr int64_t kMaxBytes = int64_t(1) << 31;
    // True when x by y pixels of bpp bytes may be allocated; otherwise writes
    // "<who>::Resize: bad size ...\n" to the debugger output and answers false.
    static bool checkResize(const char* who, int32_t x, int32_t y, int32_t bpp);
};

// Allocation that answers nullptr instead of throwing. Pixel buffers start
// on a cache line (64 bytes), so that rows of a width in whole lines do not
// straddle two with every vector, and go back with freePixels. A large
// buffer from allocZeroPixels is mapped fresh, so its pages cost nothing
// until written and its zeros are had without touching them.
namespace dibCore {
uint8_t* allocPixels(int64_t bytes);
uint8_t* allocZeroPixels(int64_t bytes);
void freePixels(uint8_t* pixels);
paInt allocTable(int32_t rows);
}  // namespace dibCore
