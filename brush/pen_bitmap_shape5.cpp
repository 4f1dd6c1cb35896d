/*
 * Builds a grid of 16.16 cells for an image nib and answers dab pixels from it. buildImage takes
 * the preset's rotation, flattening and zoom, keeps the existing cells when neither these nor the
 * preset changed, and otherwise lays out the box with setupSize and fills it with makeShape.
 * makeShape scales each cell's sampled coverage by the grade map's alpha at that cell's distance
 * from the grid centre. getCenterValue turns an offset from the nib centre into a cell index, and
 * cellsReady guards reads against cells that no longer match FShapeSize.
 */
#include "brush/pen_bitmap_shape5.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "brush/density_profile5.h"
#include "brush/nib_image_sampler.h"
#include "brush/nib_math.h"
#include "brush/pen_shape_obj.h"

namespace {
// Zoom rates in per cent kept where 16.16 holds them.
int32_t safeZoom(int32_t z) { return std::clamp(z, 0, 32767); }
}  // namespace

CPenBitmapShape5::CPenBitmapShape5(CGradeMapObj5* map) : FMapObj(map) {}

CPenBitmapShape5::~CPenBitmapShape5() { dynArray::freeDynArray2D(FPenShapeArray); }

int32_t CPenBitmapShape5::rateForSide(int32_t m)
{
    // Cells per pixel along each side, from the box's longer side m: 2 gives 2, 5 gives min(6, 5)
    // = 5, 10 gives min(3, 2) = 2 and 40 gives 1.
    if (m <= 2) return 2;
    if (m == 3) return 3;
    if (m <= 7) return std::min(30 / m, 5);
    if (m <= 29) return std::min(30 / m, 2);
    return 1;
}

bool CPenBitmapShape5::cellsReady() const
{
    // After a failed allocation the cells may disagree with FShapeSize.
    return dynArray::isValidDynArray2D(FPenShapeArray) && FPenShapeArray.size.x == FShapeSize.x &&
           FPenShapeArray.size.y == FShapeSize.y;
}

int32_t CPenBitmapShape5::calcRate() const { return rateForSide(std::max(FRotateSize.x, FRotateSize.y)); }

bool CPenBitmapShape5::setupSize(int32_t x, int32_t y, bool rot)
{
    nibMath::NibBox box;
    if (!nibMath::layoutNibBox(x, y, rot, FRadius, FSin, FCos, box)) {
        FEnable = false;
        return false;
    }
    FBitmapRect = {x, y};
    FRotateRect = box.halfReq;
    FCenter = box.center;
    FPenRect = box.penRect;
    FRotateSize = box.isize;
    FRate = calcRate();
    // Example: a 12 by 9 box takes rateForSide(12) = 2, giving 24 by 18 cells.
    FShapeSize = {FRotateSize.x * FRate, FRotateSize.y * FRate};
    if (!dynArray::allocDynArray2D(FPenShapeArray, 4, FShapeSize.x, FShapeSize.y)) {
        FEnable = false;
        return false;
    }
    dynArray::fillDynArray2D(FPenShapeArray, 0);
    return true;
}

bool CPenBitmapShape5::buildImage(CPenShapeObj* obj, bool init)
{
    if (!obj || !obj->isEnable() || !obj->hasImage()) {
        FEnable = false;
        return false;
    }
    const SPenParam& pp = obj->getPenParam();
    // The zoom clamp keeps this shift inside int32.
    const int32_t radius = safeZoom(obj->getZoomRate()) << 16;
    const int32_t flat = std::clamp(pp.flatRate / 10, 1, 100);  // 0 would divide by zero
    // The degree is stored in tenths; 900 gives -90, the sign flipped before sin and cos are
    // taken.
    const int32_t deg = -((pp.degree / 10) % 360);
    if (!init && FEnable && FShapeObj == obj && FShapeId == obj->ID() && FRadius == radius && FFlatRate == flat &&
        FDegree == deg)
        return true;
    // Cleared before the new state is stored, so a failure in setupSize or makeShape leaves the
    // nib disabled.
    FEnable = false;
    FShapeObj = obj;
    FShapeId = obj->ID();
    FRadius = radius;
    FFlatRate = flat;
    FDegree = deg;
    FRadian = static_cast<float>(deg) * std::numbers::pi_v<float> / 180.0f;
    FSin = nibMath::dToFix(std::sin(FRadian));
    FCos = nibMath::dToFix(std::cos(FRadian));
    const TChannel* img = obj->Image();
    // Width times 32768 is half the width in 16.16.
    FEnable = setupSize(img->m_dwWidth * 32768, img->m_dwHeight * 32768, true) && makeShape();
    return FEnable;
}

bool CPenBitmapShape5::makeShape()
{
    if (!FShapeObj || !FShapeObj->hasImage() || !cellsReady()) return false;
    // The box stays as it was built: a dab at a larger zoom than the build's
    // is cut off at its edge, as recorded strokes were painted.
    const int32_t zoom = safeZoom(FShapeObj->getZoomRate());
    const int32_t W = FShapeSize.x, H = FShapeSize.y;
    std::vector<int32_t> cov(static_cast<size_t>(W) * H);
    SNibImageGrid g{FCenter, FRotateRect, FBitmapRect, FRate, FShapeSize, FSin, FCos, FFlatRate, zoom};
    if (!nibImage::sampleCoverage(FShapeObj->Image(), g, cov.data())) return false;
    int32_t* out = dynArray::items<int32_t>(FPenShapeArray);
    // Half the grid diagonal, so distances from the grid centre run from 0 to about 1.0 at the
    // corners.
    const float diag = std::sqrt(static_cast<float>(W) * W + static_cast<float>(H) * H) / 2.0f;
    for (int32_t j = 0; j < H; ++j) {
        const float dy = static_cast<float>(j) - static_cast<float>(H) / 2.0f + 0.5f;
        for (int32_t i = 0; i < W; ++i) {
            const float dx = static_cast<float>(i) - static_cast<float>(W) / 2.0f + 0.5f;
            int32_t alpha = 255;
            if (FMapObj && diag > 0) FMapObj->getAlpha(alpha, std::sqrt(dx * dx + dy * dy) / diag);
            const size_t k = static_cast<size_t>(j) * W + i;
            // Widened to int64 so coverage times an alpha up to 255 cannot overflow before the
            // division; without a map the cell keeps its raw coverage.
            out[k] = static_cast<int32_t>(static_cast<int64_t>(cov[k]) * alpha / 255);
        }
    }
    return true;
}

int32_t CPenBitmapShape5::getCenterValue(int32_t dx, int32_t dy) const
{
    if (!cellsReady()) return 0;
    // The 16.16 position times the cell rate, shifted back, is the cell index: FCenter.x of 10.0,
    // dx 0 and rate 2 give column 20.
    const int64_t ix = ((static_cast<int64_t>(FCenter.x) + dx) * FRate) >> 16;
    const int64_t iy = ((static_cast<int64_t>(FCenter.y) + dy) * FRate) >> 16;
    if (ix < 0 || iy < 0 || ix >= FShapeSize.x || iy >= FShapeSize.y) return 0;
    return cells()[iy * FShapeSize.x + ix];
}
