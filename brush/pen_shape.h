// The fourth generation's nib builder: from the nib records, a density
// profile (CGradeMapObj) and optionally a nib image it builds a grid of
// cells (rate cells per pixel) that the older dab renderer reads per pixel
// through getValueCenter. Three owned maps of the grid size: the normalised
// radius (1.0 = rim), the edge coverage and the result, density times
// coverage in 16.16 on the scale 0..255.
//
// The profile and the image preset are not owned and must outlive the
// builder's use of them. A refused or failed build answers false and leaves
// enable false; the caller must not read cells then.
//
// Unit start-up also provides the built-in default tool icons.
#pragma once

#include <cstdint>

#include "brush/area_map.h"
#include "brush/grade_map.h"
#include "raster/dyn_array.h"
#include "raster/geometry.h"

class CPenShapeObj;
class TMTC;

class CPenShape {
public:
    explicit CPenShape(CGradeMapObj* map);
    ~CPenShape();
    CPenShape(const CPenShape&) = delete;
    CPenShape& operator=(const CPenShape&) = delete;

    // The largest diameter a computed nib may have, in pixels.
    static constexpr int32_t kMaxDiameter = 1024;

    bool switchAreaMap(bool sw);
    bool switchRadiusMap(bool sw);
    bool switchGradeMap(bool sw);
    bool updateGradeMap();

    // _r and a in 16.16 pixels; flt in per cent (below 1 counts as 1);
    // deg in whole degrees, already negated by the caller.
    bool buildRound(int32_t _r);
    bool buildEllipse(int32_t a, int32_t flt, int32_t deg);
    // One dab's maps at the exact position (x, y) (16.16), one cell per pixel.
    bool makeCircleMap(int32_t x, int32_t y, int32_t r, bool dirX);
    bool makeEllipseMap(int32_t x, int32_t y, int32_t r, int32_t flt, int32_t deg, bool dirX);
    bool buildImage(CPenShapeObj* obj, bool init);

    // The result cell under an offset (16.16) from the nib centre; 0 outside.
    int32_t getValueCenter(int32_t dx, int32_t dy) const;

    // Radii quantised as the builds do (16.16).
    static int32_t quantizeRadius(int32_t r);
    // Cells per pixel for a box whose larger side is m pixels.
    static int32_t calcRate(int32_t m);

    const int32_t* radiusCells() const { return dynArray::items<int32_t>(shapeAry); }
    const int32_t* areaCells() const { return dynArray::items<int32_t>(areaAry); }
    const int32_t* dataCells() const { return dynArray::items<int32_t>(dataAry); }

    bool enable = false;
    bool enbRadiusMap = true;
    bool enbAreaMap = false;
    bool enbGradeMap = true;
    int32_t radius = 0;
    int32_t flatrate = 100;
    int32_t degree = 0;
    float radian = 0.0f;
    int32_t fsin = 0, fcos = 65536;
    sSize szR{};
    sSize szRreq{};
    TPoint center{};
    sRect penRect{};
    CGradeMapObj* mapObj = nullptr;
    CPenShapeObj* shapeObj = nullptr;
    SDynArray2D shapeAry{};
    SDynArray2D areaAry{};
    SDynArray2D dataAry{};
    int32_t rate = 1;
    sSize isize{};
    sSize zsize{};
    SEllipseParam elps{};

private:
    enum class Built { None, Round, Ellipse, Image, DabMap };
    bool setupSize(int32_t x, int32_t y, bool rot, bool oneCellPerPixel = false);
    void setAngle(int32_t deg);
    bool switchMap(bool& flag, bool sw);
    // Radius and coverage of every cell; with ellipse, cells are first turned
    // into the circle's space.
    void fillComputed(bool ellipse);
    Built built = Built::None;
    int32_t builtShapeId = 0;
    int32_t builtZoom = 0;
};

namespace penShp {

// Built-in tool icons (32 x 32), one per draw mode DM_PEN .. DM_LIGHTEN; the
// second blur mode shares the first one's image. nullptr outside 0..8.
const TMTC* getDefaultIcon(int32_t i);
// Index 0 only.
const TMTC* getDefaultSpreadIcon(int32_t i);

}  // namespace penShp
