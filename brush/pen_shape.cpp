/*
 * Builds a nib as a grid of cells, rate cells per pixel side, in three 16.16 integer arrays:
 * shapeAry holds each cell's distance from the centre as a fraction of the radius, areaAry how
 * much of the cell the shape covers, and dataAry the value updateGradeMap makes from the two. Each
 * builder clears enable, sizes the grid through setupSize, fills the source arrays, runs
 * updateGradeMap and only then sets enable again, so getValueCenter returns 0 after a failed
 * build. The switch methods also clear enable, forcing the next cached build to run in full. A
 * lazily built set of drawn tool icons follows.
 */
#include "brush/pen_shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "brush/nib_image_sampler.h"
#include "brush/nib_math.h"
#include "brush/pen_shape_obj.h"
#include "raster/mtc.h"

using nibMath::dToFix;
using nibMath::fixToD;

namespace {

// One in 16.16 fixed point, the scale of the radii, positions and map values below.
constexpr int32_t kOne = 65536;

// Coverage of a one-pixel square centred at (x, y) (pixels from the nib
// centre) by the circle of radius R about the centre. Far cells are scaled
// down together with R and the square; the result is a ratio.
double squareCoverage(double x, double y, double R)
{
    // h is half the square's side. Halving x, y, R and h together keeps the covered fraction while
    // bringing the point within 8 pixels: x = 20 becomes 5 with h = 0.125.
    double h = 0.5;
    while (std::fabs(x) > 8.0 || std::fabs(y) > 8.0) {
        x /= 2;
        y /= 2;
        R /= 2;
        h /= 2;
    }
    const double ax = std::fabs(x), ay = std::fabs(y);
    const double small = std::min(ax, ay), large = std::max(ax, ay);
    // Taken near an axis, where the formula below would divide by a tiny nx·ny. Example: R = 3 at
    // (3, 0) gives t = (3 - 3 + 0.5) / 1 = 0.5.
    if (small < 1.0 / 16.0 || large > 200.0 * small) {
        // Boundary taken as a straight line across the larger axis.
        const double t = (R - large + h) / (2 * h);
        // Fractions below one 16.16 step count as empty.
        if (t < 1.0 / 65536.0) return 0.0;
        return t >= 1.0 ? 1.0 : t;
    }
    const double d = std::sqrt(x * x + y * y);
    const double nx = ax / d, ny = ay / d;
    // reach is how far the square extends along the ray from its centre, so d ± reach bound its
    // nearest and farthest points along that ray.
    const double reach = h * (nx + ny);
    if (d - reach >= R) return 0.0;
    if (d + reach <= R) return 1.0;
    // Area of the square on the centre's side of the tangent line at the
    // point where the ray through the cell meets the circle.
    const double T = R - d + reach;
    auto sq = [](double v) { return v > 0 ? v * v : 0.0; };
    const double a = 2 * h * nx, b = 2 * h * ny;
    // Inclusion-exclusion: the triangle below depth T, minus the parts beyond each far side, plus
    // the corner removed twice. Example: (2, 2) with R = 2√2 gives T = a = b ≈ 0.707 and area 0.5,
    // a cell centred on the rim half covered.
    const double area = (sq(T) - sq(T - a) - sq(T - b) + sq(T - a - b)) / (2 * nx * ny);
    return std::clamp(area / (4 * h * h), 0.0, 1.0);
}

}  // namespace

// buildRound takes a 16.16 radius, so 10 is raised to the 1/16-pixel floor; mapObj may be null,
// which only disables the grade table.
CPenShape::CPenShape(CGradeMapObj* map) : mapObj(map) { buildRound(10); }

CPenShape::~CPenShape()
{
    dynArray::freeDynArray2D(shapeAry);
    dynArray::freeDynArray2D(areaAry);
    dynArray::freeDynArray2D(dataAry);
}

// A changed switch leaves the maps to be built again.
bool CPenShape::switchMap(bool& flag, bool sw)
{
    // Returns true only when the switch changed.
    if (flag == sw) return false;
    flag = sw;
    enable = false;
    return true;
}

bool CPenShape::switchAreaMap(bool sw) { return switchMap(enbAreaMap, sw); }

bool CPenShape::switchRadiusMap(bool sw) { return switchMap(enbRadiusMap, sw); }

bool CPenShape::switchGradeMap(bool sw) { return switchMap(enbGradeMap, sw); }

int32_t CPenShape::quantizeRadius(int32_t r)
{
    // Rounds down to 1/2 pixel from 10 pixels, to 1/4 from 3 pixels, else to 1/8 with a floor of
    // 1/16 pixel: 10.7 pixels (701235) becomes 10.5 (688128).
    if (r >= 10 * kOne) return r & ~0x7FFF;
    if (r >= 3 * kOne) return r & ~0x3FFF;
    return std::max(r & ~0x1FFF, kOne / 16);
}

int32_t CPenShape::calcRate(int32_t m)
{
    // Cells per pixel side from the larger pixel side m: up to 2 gives 2, 3 gives 3, 4 to 6 give
    // 5, 7 gives 4, 8 to 25 give 2 and 26 upward give 1.
    if (m <= 2) return 2;
    if (m == 3) return 3;
    if (m <= 7) return std::min(30 / m, 5);
    if (m <= 49) return std::min(50 / m, 2);
    return 1;
}

void CPenShape::setAngle(int32_t deg)
{
    degree = deg;
    // The remainder keeps its sign, so -90 stays -90; fsin and fcos are the 16.16 copies handed to
    // the box layout.
    radian = static_cast<float>(deg % 360) * std::numbers::pi_v<float> / 180.0f;
    fsin = dToFix(std::sin(radian));
    fcos = dToFix(std::cos(radian));
}

bool CPenShape::setupSize(int32_t x, int32_t y, bool rot, bool oneCellPerPixel)
{
    nibMath::NibBox box;
    // A failed layout returns before any field changes.
    if (!nibMath::layoutNibBox(x, y, rot, radius, fsin, fcos, box)) return false;
    szR = {x, y};
    szRreq = box.halfReq;
    center = box.center;
    penRect = box.penRect;
    isize = box.isize;
    rate = oneCellPerPixel ? 1 : calcRate(std::max(isize.x, isize.y));
    zsize = {isize.x * rate, isize.y * rate};
    // All three arrays hold 4-byte cells of the grid size; on failure callers still have enable
    // cleared.
    if (!dynArray::allocDynArray2D(shapeAry, 4, zsize.x, zsize.y) ||
        !dynArray::allocDynArray2D(areaAry, 4, zsize.x, zsize.y) ||
        !dynArray::allocDynArray2D(dataAry, 4, zsize.x, zsize.y))
        return false;
    // dataAry is left as is because updateGradeMap writes every cell of it.
    dynArray::fillDynArray2D(shapeAry, 0);
    dynArray::fillDynArray2D(areaAry, 0);
    return true;
}

void CPenShape::fillComputed(bool ellipse)
{
    // step is one cell in 16.16 and half puts each sample at the cell's centre: with rate 2 the
    // first sample lies 0.25 pixel inside the box edge.
    const int32_t step = kOne / rate, half = step / 2;
    const double R = fixToD(radius);
    // Scaling v by 100/flatrate squeezes the shape along that axis: flatrate 50 doubles v, halving
    // the ellipse's extent there.
    const double iflat = 100.0 / std::clamp(flatrate, 1, 100);
    const double sn = std::sin(static_cast<double>(radian)), cn = std::cos(static_cast<double>(radian));
    int32_t* rad = dynArray::items<int32_t>(shapeAry);
    int32_t* area = dynArray::items<int32_t>(areaAry);
    for (int32_t j = 0; j < zsize.y; ++j) {
        const double cy = fixToD(half - center.y) + static_cast<double>(j) * step / kOne;
        for (int32_t i = 0; i < zsize.x; ++i) {
            double x = fixToD(half - center.x) + static_cast<double>(i) * step / kOne, y = cy;
            if (ellipse) {
                // Rotates into the ellipse's own axes before flattening, so the distance below is
                // in circle units.
                const double u = x * cn - y * sn, v = (x * sn + y * cn) * iflat;
                x = u;
                y = v;
            }
            const double d = std::sqrt(x * x + y * y);
            const int64_t k = static_cast<int64_t>(j) * zsize.x + i;
            // kOne marks the rim; a cell 1.5 radii out holds 98304.
            rad[k] = dToFix(d / R);
            double cov;
            if (enbAreaMap)
                cov = squareCoverage(x, y, R);
            else
                cov = d <= R ? 1.0 : 0.0;  // hard edge: cells beyond the rim stay empty
            area[k] = dToFix(cov);
        }
    }
}

bool CPenShape::updateGradeMap()
{
    // After a failed allocation the maps may disagree with zsize.
    auto ready = [this](const SDynArray2D& a) {
        return dynArray::isValidDynArray2D(a) && a.size.x == zsize.x && a.size.y == zsize.y;
    };
    if (!ready(dataAry) || !ready(shapeAry) || !ready(areaAry)) return false;
    // The table is used only with grading on and a map object that exists, is enabled and has at
    // least one step.
    const bool useTable = enbGradeMap && mapObj && mapObj->enable && mapObj->mapMaxIdx > 0;
    // Radius and grade maps both on without a usable table is refused, leaving the nib disabled.
    if (enbRadiusMap && enbGradeMap && !useTable) return false;
    const int32_t* table = useTable ? mapObj->table() : nullptr;
    const int64_t n = useTable ? mapObj->mapMaxIdx : 0;
    const int32_t* rad = dynArray::items<int32_t>(shapeAry);
    const int32_t* area = dynArray::items<int32_t>(areaAry);
    int32_t* out = dynArray::items<int32_t>(dataAry);
    const int64_t count = static_cast<int64_t>(zsize.x) * zsize.y;
    for (int64_t k = 0; k < count; ++k) {
        // Coverage scaled to 0..255 in 16.16: full cover gives 255 × 65536.
        if (!enbRadiusMap) {
            out[k] = area[k] * 255;
            continue;
        }
        int64_t v = 255 * kOne;
        // The index is n·rad >> 16, so n = 256 and rad 0.5 read entry 128; rad at or beyond the
        // rim reads table[n], so the table needs n + 1 entries; negative rad reads entry 0.
        if (table) v = rad[k] < kOne ? table[(n * std::max(rad[k], 0)) >> 16] : table[n];
        // The int64 product keeps 255·kOne times a full coverage of kOne from overflowing.
        out[k] = static_cast<int32_t>((v * area[k]) >> 16);
    }
    return true;
}

bool CPenShape::buildRound(int32_t _r)
{
    // Quantizing before the cache test lets radii within one step reuse the built map.
    const int32_t q = quantizeRadius(_r);
    // A diameter above kMaxDiameter pixels is refused before anything changes; int64 keeps 2q from
    // overflowing.
    if (2 * static_cast<int64_t>(q) > int64_t(kMaxDiameter) * kOne) return false;
    if (enable && built == Built::Round && radius == q) return true;
    // Cleared before any field changes, so a failure part-way leaves the nib disabled.
    enable = false;
    radius = q;
    flatrate = 100;
    setAngle(0);
    if (!setupSize(q, q, false)) return false;
    fillComputed(false);
    if (!updateGradeMap()) return false;
    built = Built::Round;
    enable = true;
    return true;
}

bool CPenShape::buildEllipse(int32_t a, int32_t flt, int32_t deg)
{
    const int32_t q = quantizeRadius(a);
    if (2 * static_cast<int64_t>(q) > int64_t(kMaxDiameter) * kOne) return false;
    // Clamping and reducing first lets equal requests, such as 370 and 10 degrees, match the
    // cache.
    flt = std::clamp(flt, 1, 100);
    deg %= 360;
    if (enable && built == Built::Ellipse && radius == q && flatrate == flt && degree == deg) return true;
    enable = false;
    radius = q;
    flatrate = flt;
    setAngle(deg);
    exPaint5::makeEllipseParam(elps, static_cast<float>(fixToD(q)), flt, deg);
    // The box is the ellipse's width and height from makeEllipseParam plus two pixels.
    if (!setupSize(dToFix(elps.w) + 2 * kOne, dToFix(elps.h) + 2 * kOne, false)) return false;
    fillComputed(true);
    if (!updateGradeMap()) return false;
    built = Built::Ellipse;
    enable = true;
    return true;
}

bool CPenShape::makeCircleMap(int32_t x, int32_t y, int32_t r, bool dirX)
{
    // No quantizing or cache test here: a dab map is rebuilt on every call for its sub-pixel
    // position.
    r = std::max(r, kOne / 16);
    if (2 * static_cast<int64_t>(r) > int64_t(kMaxDiameter) * kOne) return false;
    enable = false;
    built = Built::DabMap;
    radius = r;
    flatrate = 100;
    setAngle(0);
    if (!setupSize(r + 2 * kOne, r + 2 * kOne, false, true)) return false;
    // The exact position inside the cell that holds the box centre.
    const TPoint pos{(center.x & ~0xFFFF) | (x & 0xFFFF), (center.y & ~0xFFFF) | (y & 0xFFFF)};
    int32_t* rad = dynArray::items<int32_t>(shapeAry);
    int32_t* area = dynArray::items<int32_t>(areaAry);
    const int32_t one = kOne;
    // Every cell starts at kOne, the rim ratio; only the radius-map maker overwrites it.
    dynArray::fillDynArray2DElem(shapeAry, &one);
    TPoint cp;
    if (enbAreaMap) {
        exPaint5::makeCircleAreaMap(area, zsize, pos.x, pos.y, r, dirX, cp);
    } else {
        const double R = fixToD(r);
        for (int32_t j = 0; j < zsize.y; ++j)
            for (int32_t i = 0; i < zsize.x; ++i) {
                // The hard edge tests each pixel centre, i + 0.5, against the radius.
                const double dx = i + 0.5 - fixToD(pos.x), dy = j + 0.5 - fixToD(pos.y);
                area[static_cast<int64_t>(j) * zsize.x + i] = dx * dx + dy * dy <= R * R ? kOne : 0;
            }
    }
    if (enbRadiusMap) exPaint5::makeCircleRadiusMap(rad, zsize, pos.x, pos.y, r, dirX, cp);
    // Storing pos as the centre makes getValueCenter offsets relative to the exact dab position.
    center = pos;
    rate = 1;
    if (!updateGradeMap()) return false;
    enable = true;
    return true;
}

bool CPenShape::makeEllipseMap(int32_t x, int32_t y, int32_t r, int32_t flt, int32_t deg, bool dirX)
{
    r = std::max(r, kOne / 16);
    if (2 * static_cast<int64_t>(r) > int64_t(kMaxDiameter) * kOne) return false;
    enable = false;
    built = Built::DabMap;
    radius = r;
    flatrate = std::clamp(flt, 1, 100);
    setAngle(deg % 360);
    exPaint5::makeEllipseParam(elps, static_cast<float>(fixToD(r)), flatrate, degree);
    if (!setupSize(dToFix(elps.w) + 2 * kOne, dToFix(elps.h) + 2 * kOne, false, true)) return false;
    const TPoint pos{(center.x & ~0xFFFF) | (x & 0xFFFF), (center.y & ~0xFFFF) | (y & 0xFFFF)};
    int32_t* rad = dynArray::items<int32_t>(shapeAry);
    int32_t* area = dynArray::items<int32_t>(areaAry);
    const int32_t one = kOne;
    dynArray::fillDynArray2DElem(shapeAry, &one);
    TPoint cp;
    if (enbAreaMap) {
        exPaint5::makeEllipseAreaMap(area, zsize, pos.x, pos.y, elps, dirX, cp);
    } else {
        for (int32_t j = 0; j < zsize.y; ++j)
            for (int32_t i = 0; i < zsize.x; ++i) {
                const double dx = i + 0.5 - fixToD(pos.x), dy = j + 0.5 - fixToD(pos.y);
                // Rotated into the ellipse's axes and flattened by IFlat; the cell is inside when
                // (u² + v²)·IR² is at most one.
                const double u = dx * elps.cn - dy * elps.sn, v = (dx * elps.sn + dy * elps.cn) * elps.IFlat;
                area[static_cast<int64_t>(j) * zsize.x + i] = (u * u + v * v) * elps.IR * elps.IR <= 1.0 ? kOne : 0;
            }
    }
    if (enbRadiusMap) exPaint5::makeEllipseRadiusMap(rad, zsize, pos.x, pos.y, elps, dirX, cp);
    center = pos;
    rate = 1;
    if (!updateGradeMap()) return false;
    enable = true;
    return true;
}

bool CPenShape::buildImage(CPenShapeObj* obj, bool init)
{
    if (!obj || !obj->isEnable() || !obj->hasImage()) return false;
    const SPenParam& pp = obj->getPenParam();
    // The stored flatten rate and angle are divided by ten; the rate is held to 1..100 and the
    // angle negated.
    const int32_t flt = std::clamp(pp.flatRate / 10, 1, 100);
    const int32_t deg = -(pp.degree / 10);
    const int32_t zoomRate = std::clamp(obj->getZoomRate(), 0, 32767);  // kept where 16.16 holds it
    // The ID check makes a new image in the same object rebuild; init forces a rebuild.
    if (!init && enable && built == Built::Image && shapeObj == obj && builtShapeId == obj->ID() &&
        builtZoom == zoomRate && flatrate == flt && degree == deg)
        return true;
    enable = false;
    shapeObj = obj;
    // radius carries the zoom rate in 16.16: 100 becomes 6553600.
    radius = zoomRate << 16;
    flatrate = flt;
    setAngle(deg);
    const TChannel* img = obj->Image();
    // Width × 32768 is half the width in 16.16, with rotation allowed in the layout.
    if (!setupSize(img->m_dwWidth * 32768, img->m_dwHeight * 32768, true)) return false;
    SNibImageGrid g{center, szRreq, szR, rate, zsize, fsin, fcos, flatrate, zoomRate};
    int32_t* area = dynArray::items<int32_t>(areaAry);
    if (!nibImage::sampleCoverage(img, g, area)) return false;
    // Radius: cell distance over the half diagonal of the scaled image.
    const double zoom = zoomRate / 100.0;
    // Example: a 40 × 30 image at zoom 100 has half sizes 20 and 15 and diag 25, so a cell 12.5
    // pixels out holds 0.5.
    const double diag = std::hypot(fixToD(szR.x) * zoom, fixToD(szR.y) * zoom);
    const int32_t step = kOne / rate, half = step / 2;
    int32_t* rad = dynArray::items<int32_t>(shapeAry);
    for (int32_t j = 0; j < zsize.y; ++j) {
        const double cy = fixToD(half - center.y) + static_cast<double>(j) * step / kOne;
        for (int32_t i = 0; i < zsize.x; ++i) {
            const double cx = fixToD(half - center.x) + static_cast<double>(i) * step / kOne;
            // A zero diagonal puts every cell at the rim.
            rad[static_cast<int64_t>(j) * zsize.x + i] = diag > 0 ? dToFix(std::hypot(cx, cy) / diag) : kOne;
        }
    }
    if (!updateGradeMap()) return false;
    built = Built::Image;
    builtShapeId = obj->ID();
    builtZoom = zoomRate;
    enable = true;
    return true;
}

int32_t CPenShape::getValueCenter(int32_t dx, int32_t dy) const
{
    if (!enable) return 0;
    // Floor, so that offsets just left of or above the grid fall outside.
    const int64_t ix = ((static_cast<int64_t>(center.x) + dx) * rate) >> 16;
    const int64_t iy = ((static_cast<int64_t>(center.y) + dy) * rate) >> 16;
    if (ix < 0 || iy < 0 || ix >= zsize.x || iy >= zsize.y) return 0;
    return dynArray::items<int32_t>(dataAry)[iy * zsize.x + ix];
}

// ---- built-in tool icons ----

namespace penShp {
namespace {

// Nine draw-mode icons and the spread icon. Each is a simple drawn glyph: a
// disc of the mode's colour with a mark, enough to tell them apart.
struct DefaultIcons {
    std::array<std::unique_ptr<TMTC>, 9> owned;  // index 4 stays empty: it shares 2
    std::unique_ptr<TMTC> spread;
    // Non-owning lookups, index 4 aliased to 2; a failed drawing leaves null there.
    std::array<const TMTC*, 9> view{};

    static std::unique_ptr<TMTC> draw(uint32_t colour, int32_t mark)
    {
        // A failed image yields null, which getDefaultIcon passes on.
        auto tc = std::make_unique<TMTC>(32, 32);
        if (!tc->isEnable()) return nullptr;
        tc->fillAll(0xFFFFFFFFu);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                // Doubled coordinates centre on 15.5 pixels, so d2 ≤ 26² means within 13 pixels of
                // the centre.
                const int32_t dx = 2 * x - 31, dy = 2 * y - 31;
                const int32_t d2 = dx * dx + dy * dy;
                if (d2 <= 26 * 26) tc->seekBGRA(x, y)->all = colour;
                // A mark per mode: a band whose angle follows the index.
                if (d2 <= 26 * 26 && ((x * (mark + 1) + y * (9 - mark)) / 24) % 2 == 0)
                    tc->seekBGRA(x, y)->all = 0xFF202020u;
            }
        return tc;
    }

    DefaultIcons()
    {
        static const uint32_t colours[9] = {0xFF3050C0u, 0xFF40A0E0u, 0xFF80C080u, 0xFFE0E0E0u, 0,
                                            0xFFC0A060u, 0xFFA06040u, 0xFF404040u, 0xFFF0E080u};
        for (int32_t i = 0; i < 9; ++i)
            if (i != 4) owned[i] = draw(colours[i], i);
        for (int32_t i = 0; i < 9; ++i) view[i] = owned[i].get();
        view[4] = view[2];  // the second blur mode uses the first blur's icon
        // Mark 9 zeroes the y term, so the spread icon's bands depend on x alone and run
        // vertically.
        spread = draw(0xFFD070C0u, 9);
    }
};

DefaultIcons& icons()
{
    // Built on first use and kept until exit; C++ runs this initialisation once even with
    // concurrent callers.
    static DefaultIcons s;
    return s;
}

}  // namespace

const TMTC* getDefaultIcon(int32_t i)
{
    // A valid index can still give null when its drawing failed.
    if (i < 0 || i > 8) return nullptr;
    return icons().view[i];
}

// Only index 0 has a spread icon.
const TMTC* getDefaultSpreadIcon(int32_t i) { return i == 0 ? icons().spread.get() : nullptr; }

}  // namespace penShp
