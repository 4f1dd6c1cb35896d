// Owned blocks of fixed-size elements, kept as plain records and handled by
// free functions (module dynArray).
//
// Rules of use:
// - A record owns its memory; copying a record copies the pointer only, so
//   exactly one copy may be freed. Start every record with init* (or {}).
// - Memory comes from std::malloc; what detachDynArray hands out is released
//   with std::free.
// - Sizes and counts may come from files: negative sizes, element sizes below
//   1 and totals above INT32_MAX bytes are refused (false) and leave the
//   record as it was. Memory that a call adds is zeroed.
#pragma once

#include <cstdint>

#include "raster/geometry.h"

struct SDynArray {
    int32_t num;   // element count
    void* ptr;     // nullptr when empty
    int32_t size;  // bytes per element
};

struct SDynArray2D {
    sSize size;     // size.x by size.y elements, row after row
    int32_t num;    // size.x * size.y
    int32_t elmsz;  // bytes per element
    void* ptr;
};

struct SDynPos {
    int32_t num;  // points held
    pasPos ptr;
};

namespace dynArray {

// Bytes of count elements of elemSize; false for a negative count, an element
// size below 1 or a total above INT32_MAX.
bool checkedBytes(int64_t elemSize, int64_t count, int32_t& bytes);

void initDynArray(SDynArray& a);
void initDynArray2D(SDynArray2D& a);
void initDynPos(SDynPos& a);

bool isValidDynArray(const SDynArray& a);
bool isValidDynArray2D(const SDynArray2D& a);
bool isValidDynPos(const SDynPos& a);

int32_t dynArrayBytes(const SDynArray& a);
int32_t dynArray2DBytes(const SDynArray2D& a);

bool fillDynArray(SDynArray& a, uint8_t value);
bool fillDynArray2D(SDynArray2D& a, uint8_t value);
// Copies the elmsz bytes at elem into every element.
bool fillDynArray2DElem(SDynArray2D& a, const void* elem);

void freeDynArray(SDynArray& a);
void freeDynArray2D(SDynArray2D& a);
void freeDynPos(SDynPos& a);

// Hands the memory to the caller (release it with std::free) and zeroes the record.
void* detachDynArray(SDynArray& a);

// A new element size drops the old contents; the same element size keeps the
// leading bytes. A count of 0 leaves the record empty and answers false.
bool allocDynArray(SDynArray& a, int32_t elemSize, int32_t count);
bool allocDynArray2D(SDynArray2D& a, int32_t elemSize, int32_t w, int32_t h);
bool allocDynPos(SDynPos& a, int32_t n);

// Reshapes keeping min(old bytes, new bytes) leading bytes, whatever the
// element size.
bool reallocDynArray(SDynArray& a, int32_t elemSize, int32_t count);

// False when dst holds memory; else src moves into dst and src is zeroed.
bool moveDynArray(SDynArray& dst, SDynArray& src);
bool moveDynPos(SDynPos& dst, SDynPos& src);

// A valid src is duplicated into dst (dst resized to src's shape); an empty
// src is moved (see moveDynArray).
bool copyDynArray(SDynArray& dst, SDynArray& src);

// Typed view of the elements.
template <class T>
inline T* items(const SDynArray& a)
{
    return static_cast<T*>(a.ptr);
}

template <class T>
inline T* items(const SDynArray2D& a)
{
    return static_cast<T*>(a.ptr);
}

}  // namespace dynArray
