// The newest generation's image nib: a nib preset's 8-bit image rotated,
// flattened and zoomed, pre-sampled into a grid of cells (16.16, 0..1.0)
// holding ink coverage times profile alpha, so that a dab pixel costs one
// cell read (getCenterValue).
//
// The profile and the preset are not owned and must outlive the builder's
// use. buildImage lays out the box at the preset's zoom; the renderer sets
// the preset's zoom per dab and calls makeShape, which resamples into that
// box (and grows the box first when the dab's zoom is larger than the one
// it was laid out for, so large dabs are not cut off).
#pragma once

#include <cstdint>

#include "raster/dyn_array.h"
#include "raster/geometry.h"

class CGradeMapObj5;
class CPenShapeObj;

class CPenBitmapShape5 {
public:
    explicit CPenBitmapShape5(CGradeMapObj5* map);
    ~CPenBitmapShape5();
    CPenBitmapShape5(const CPenBitmapShape5&) = delete;
    CPenBitmapShape5& operator=(const CPenBitmapShape5&) = delete;

    bool buildImage(CPenShapeObj* obj, bool init);
    // x, y: half image size, 16.16. False when the box is too large or the
    // cells cannot be allocated.
    bool setupSize(int32_t x, int32_t y, bool rot);
    int32_t calcRate() const;
    bool makeShape();
    // The cell under an offset (16.16) from the nib centre; 0 outside.
    int32_t getCenterValue(int32_t dx, int32_t dy) const;

    static int32_t rateForSide(int32_t m);
    const int32_t* cells() const { return dynArray::items<int32_t>(FPenShapeArray); }

    bool FEnable = false;
    int32_t FRadius = 0;
    int32_t FFlatRate = 100;
    int32_t FDegree = 0;
    float FRadian = 0.0f;
    int32_t FSin = 0, FCos = 65536;
    sSize FBitmapRect{};
    sSize FRotateRect{};
    TPoint FCenter{};
    sRect FPenRect{};
    CGradeMapObj5* FMapObj = nullptr;
    CPenShapeObj* FShapeObj = nullptr;
    SDynArray2D FPenShapeArray{};
    int32_t FRate = 1;
    sSize FRotateSize{};
    sSize FShapeSize{};

private:
    bool cellsReady() const;
    int32_t FShapeId = 0;  // id of the preset the cells were built from
};
