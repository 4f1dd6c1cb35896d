// Geometry and value records shared by every buffer, view and engine.
// All records are packed plain data with the layout of the stored files and
// event packets (little-endian). Functions on them live in namespace exUtils
// (raster/ex_utils.h).
#pragma once

#include <cstdint>

#pragma pack(push, 1)

// A platform point.
struct TPoint {
    int32_t x, y;
};

// A platform rectangle (left, top, right, bottom).
struct TRectL {
    int32_t left, top, right, bottom;
};

struct sSize {
    int32_t x, y;
};

// Corners; left/top included, right/bottom excluded.
struct sRect {
    union {
        struct {
            int32_t x0, y0, x1, y1;
        };
        struct {
            TPoint _p0, _p1;
        };
        TRectL _r;
    };
};

// Origin and extent; covers x .. x+w-1, y .. y+h-1. Empty when w <= 0 or h <= 0.
struct sBox {
    union {
        struct {
            int32_t x, y, w, h;
        };
        struct {
            TPoint _pos;
            sSize _size;
        };
    };
};

// Integer interval, both ends included.
struct sRange {
    int32_t min, max;
};

struct sFRange {
    float min, max;
};

struct sFPos {
    float x, y;
};

struct sFSize {
    float x, y;
};

struct sFRect {
    union {
        struct {
            float x0, y0, x1, y1;
        };
        struct {
            sFPos _p0, _p1;
        };
    };
};

// 16.16 fixed point: v stands for v / 65536.
typedef int32_t fixp;

struct sFXPos {
    fixp x, y;
};

struct sFXSize {
    fixp x, y;
};

struct TFraction {
    int32_t Numerator, Denominator;
};

// One 4-byte parameter cell of filter and pen-render records.
union LDATA {
    int32_t all;
    struct {
        uint16_t w0, w1;
    };
    struct {
        int16_t s0, s1;
    };
    struct {
        uint8_t b0, b1, b2, b3;
    };
    float _float;
};

// Reproducible random sequence: state steps as val * 134775813 + 1.
struct SRand {
    uint32_t seed;
    sRange range;
    uint32_t cnt;
    uint32_t val;
};

#pragma pack(pop)

static_assert(sizeof(sSize) == 8);
static_assert(sizeof(sRect) == 16);
static_assert(sizeof(sBox) == 16);
static_assert(sizeof(sRange) == 8);
static_assert(sizeof(sFRect) == 16);
static_assert(sizeof(sFXPos) == 8);
static_assert(sizeof(TFraction) == 8);
static_assert(sizeof(LDATA) == 4);
static_assert(sizeof(SRand) == 20);
static_assert(sizeof(sFRange) == 8 && sizeof(sFPos) == 8 && sizeof(sFSize) == 8);
static_assert(sizeof(sFXSize) == 8 && sizeof(TPoint) == 8 && sizeof(TRectL) == 16);

typedef TPoint* psPos;
typedef sSize* psSize;
typedef sRect* psRect;
typedef sBox* psBox;
typedef sRange* psRange;
typedef sFPos* psFPos;
typedef sFXPos* psFXPos;
typedef sFXSize* psFXSize;

// Array views over buffers of any length. The array types are never
// instantiated; code indexes buffers through the pointer types, unchecked.
typedef int32_t AInt[65536];
typedef uint8_t ABYTE[65536];
typedef fixp Afixp[65536];
typedef TPoint asPos[65536];
typedef sFPos asFPos[65536];
typedef int32_t* paInt;
typedef uint8_t* paBYTE;
typedef fixp* PAfixp;
typedef TPoint* pasPos;
typedef sFPos* pasFPos;
