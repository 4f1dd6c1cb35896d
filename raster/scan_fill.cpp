/*
 * Rasterises boxes, polygons and rotated ellipses into an 8-bit channel with antialiased edges.
 * Each shape's init method checks its input, finds its bounds and clips them to the working area;
 * its fill method then sets the shared scan fields (row, float left and right x, vertical
 * coverage, edge slopes) and calls fillScanLine once per span. fillScanLine turns those fields
 * into bytes and keeps the larger of the new and existing value, so overlapping fills never
 * darken. A fill called without a successful init returns 0. The scanFill functions wrap each
 * shape in one call.
 */
#include "raster/scan_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/draw_trunc.h"
#include "raster/ex_utils.h"
#include "raster/memory_graphic_pixel.h"

namespace {

using mgPixel::ceilI;
using mgPixel::floorI;

// Ellipses spanning fewer rows than this have their x extent measured by walking every row; taller
// ones use the conic's half width.
constexpr int64_t kMaxMeasuredRows = int64_t(1) << 20;

bool finite(const sFPos& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The mean of a ramp rising from a to a + k, the part above 1 cut off.
float rampMean(float a, float k)
{
    // (a + b) / 2 is the mean over a unit step; the triangle above 1, area (b - 1)^2 / (2k), is
    // taken off. E.g. a = 0.9, k = 0.25: b = 1.15, f = 1.025 - 0.045 = 0.98.
    const float b = a + k;
    float f = (a + b) / 2;
    if (b > 1) f -= (b - 1) * (b - 1) / (2 * k);
    return std::clamp(f, 0.0f, 1.0f);
}

uint8_t alphaByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

// ---- the span writer ----

CFillMngr::CFillMngr(TChannel& target, sSize clip, float opacity) : image(target), opaque(opacity)
{
    // The working area is the smaller of the clip and the channel, with negative sizes taken as 0,
    // so spans are cut to both.
    const int32_t w = std::min(clip.x, target.m_dwWidth), h = std::min(clip.y, target.m_dwHeight);
    clipRect = sRect{.x0 = 0, .y0 = 0, .x1 = std::max(w, 0), .y1 = std::max(h, 0)};
    clipFRect = sFRect{.x0 = 0, .y0 = 0, .x1 = float(clipRect.x1), .y1 = float(clipRect.y1)};
}

void CFillMngr::setAlphaMode(uint8_t cc)
{
    // From here on, interior bytes use opacity truncated to a byte before the ramp, and every byte
    // is scaled by cc / 255 unless cc is 255.
    alphaMode = true;
    color = cc;
}

float CFillMngr::rampFactor(int64_t i, int64_t n, float dy0, float dy1)
{
    // A slope of 0 becomes 1000, so that edge gets no ramp; only slopes steeper than one pixel per
    // row ramp. E.g. dy0 = 4: kl = 0.25, pixels 0..3 get 0.125, 0.375, 0.625, 0.875, pixel 4 gets
    // 1. When both ramps reach a pixel, the right one wins.
    float f = 1;
    const float kl = dy0 == 0 ? 1000.0f : 1 / std::fabs(dy0);
    if (kl < 1) {
        const float a = float(i) * kl;
        if (a < 1) f = rampMean(a, kl);
    }
    const float kr = dy1 == 0 ? 1000.0f : 1 / std::fabs(dy1);
    if (kr < 1) {
        const float a = float(n - 1 - i) * kr;
        if (a < 1) f = rampMean(a, kr);
    }
    return f;
}

int32_t CFillMngr::fillScanLine()
{
    // The negated test also drops a NaN coverage.
    if (!(scanFA > 0) || scanIY < clipRect.y0 || scanIY >= clipRect.y1) return 0;
    if (std::isnan(scanFX0) || std::isnan(scanFX1)) return 0;
    const int64_t fx0 = floorI(scanFX0), fx1 = ceilI(scanFX1);
    if (fx1 < clipRect.x0 || fx0 >= clipRect.x1) return 0;
    const int64_t n = fx1 - fx0 + 1;
    // Fractional coverage of the end pixels. E.g. scanFX0 = 2.25, scanFX1 = 5.5: fx0 = 2, fx1 = 6,
    // cov0 = 0.75, cov1 = 0.5, and pixels 2..5 are written with 3 and 4 full.
    float cov0 = float(fx0 + 1) - scanFX0;
    float cov1 = 1 - (float(fx1) - scanFX1);
    int64_t x0 = fx0, x1 = fx1;
    // An end cut off by the clip is fully covered at the clip edge.
    if (x0 < clipRect.x0) x0 = clipRect.x0, cov0 = 1;
    if (x1 > clipRect.x1) x1 = clipRect.x1, cov1 = 1;
    if (x1 <= x0) return 0;
    const float a = opaque * scanFA;
    const float a255 = a * 255;
    // t255 is the byte-truncated opacity used for interior pixels in alpha mode; otherwise the
    // unrounded a255 is used.
    const float t255 = float(drawTrunc::trunc32(a * 255));
    uint8_t* row = image.seek(0, scanIY);
    for (int64_t x = x0; x < x1; ++x) {
        const float f = rampFactor(x - fx0, n, scanDY0, scanDY1);
        int32_t v;
        // A span of one pixel takes only cov0.
        if (x == x0)
            v = drawTrunc::trunc32(a * cov0 * f * 255);
        else if (x == x1 - 1)
            v = drawTrunc::trunc32(a * cov1 * f * 255);
        else
            v = drawTrunc::trunc32((alphaMode ? t255 : a255) * f);
        uint8_t b = alphaByte(v);
        // Rounded scaling: b = 200, color = 128 gives (25600 + 127) / 255 = 100.
        if (alphaMode && color != 255) b = uint8_t((uint32_t(b) * color + 127) / 255);
        // Taking the maximum makes repeated or overlapping spans idempotent rather than additive.
        row[x] = std::max(row[x], b);
    }
    return int32_t(x1 - x0);
}

// ---- box ----

bool CFillMngr::initBoxFill(const sFPos& p0, const sFPos& p1)
{
    initOk = false;
    if (!finite(p0) || !finite(p1)) return false;
    exUtils::fRectFromFPos(fillFRect, p0, p1);
    // False, nothing to fill, when the rectangle lies wholly outside the working area.
    if (!exUtils::clipFRect(fillFRect, clipFRect)) return false;
    fillBox = exUtils::fRectToBox(fillFRect);
    initOk = fillBox.w > 0 && fillBox.h > 0;
    return initOk;
}

int32_t CFillMngr::boxFill()
{
    if (!initOk) return 0;
    scanFX0 = fillFRect.x0;
    scanFX1 = fillFRect.x1;
    // A slope of 0.01 gives kl = 100, so box sides never ramp.
    scanDY0 = scanDY1 = 0.01f;
    const int32_t last = fillBox.y + fillBox.h - 1;
    for (int32_t y = fillBox.y; y <= last; ++y) {
        scanIY = y;
        // Top and bottom rows carry their covered fraction. E.g. y0 = 3.25 gives the first row
        // 0.75; y1 = 7.5 gives the last 0.5. A box of one row takes only the top fraction.
        if (y == fillBox.y)
            scanFA = float(y + 1) - fillFRect.y0;
        else if (y == last)
            scanFA = 1 - (float(ceilI(fillFRect.y1)) - fillFRect.y1);
        else
            scanFA = 1;
        fillScanLine();
    }
    // The row count, not the number of bytes written.
    return fillBox.h;
}

// ---- polygon ----

bool CPolygonFiller::initPolygonFill(const sFPos* plist, int32_t n)
{
    initOk = false;
    if (!plist || n < 3) return false;
    for (int32_t i = 0; i < n; ++i)
        if (!finite(plist[i])) return false;
    nump = n;
    pts.assign(plist, plist + n);
    edges.clear();
    edges.reserve(size_t(n));
    // Bounds grow from the first two points; a point at or beyond the far edge pushes it to one
    // past that point.
    exUtils::fRectFromFPos(fillFRect, pts[0], pts[1]);
    for (int32_t i = 2; i < n; ++i) {
        const sFPos& p = pts[size_t(i)];
        if (p.x < fillFRect.x0) fillFRect.x0 = p.x;
        if (p.x >= fillFRect.x1) fillFRect.x1 = p.x + 1;
        if (p.y < fillFRect.y0) fillFRect.y0 = p.y;
        if (p.y >= fillFRect.y1) fillFRect.y1 = p.y + 1;
    }
    xRng = sRange{floorI(fillFRect.x0), ceilI(fillFRect.x1)};
    sFRect clipped = fillFRect;
    if (!exUtils::clipFRect(clipped, clipFRect)) return false;
    fillBox = exUtils::fRectToBox(clipped);
    idxY.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) idxY[size_t(i)] = i;
    // Vertex indices ordered by y; stability keeps equal-y vertices in input order, which fixes
    // the order their edges are added and removed.
    std::stable_sort(idxY.begin(), idxY.end(), [&](int32_t a, int32_t b) { return pts[size_t(a)].y < pts[size_t(b)].y; });
    initOk = true;
    return true;
}

void CPolygonFiller::addEdge(int32_t e, int32_t row)
{
    const sFPos& p = pts[size_t(e)];
    const sFPos& q = pts[size_t((e + 1) % nump)];
    // The second end counts as the top when both lie level.
    const sFPos& top = p.y < q.y ? p : q;
    const sFPos& bottom = p.y < q.y ? q : p;
    const float s = (bottom.x - top.x) / (bottom.y - top.y);
    // x where the edge crosses the row centre, from the top vertex and dx/dy. E.g. top (2, 1.5), s
    // = 2, row 3: (3.5 - 1.5) * 2 + 2 = 6.
    edges.push_back(SEdge{(float(row) + 0.5f - top.y) * s + top.x, s, e});
}

void CPolygonFiller::removeEdge(int32_t e)
{
    // Removes only the first entry for e; nothing when e is not active.
    const auto it = std::find_if(edges.begin(), edges.end(), [e](const SEdge& g) { return g.edge == e; });
    if (it != edges.end()) edges.erase(it);
}

int32_t CPolygonFiller::polygonFill()
{
    if (!initOk) return 0;
    const float ymin = pts[size_t(idxY.front())].y, ymax = pts[size_t(idxY.back())].y;
    // Rows whose centre lies within the vertices' y range. E.g. ymin = 2.3, ymax = 7.6: rows 2..7.
    const int32_t r0 = std::max(ceilI(ymin - 0.5f), clipRect.y0), r1 = std::min(floorI(ymax - 0.5f), clipRect.y1);
    if (r0 > r1) return 0;
    size_t next = 0;
    edges.clear();
    for (int32_t row = r0;; ++row) {
        const float hi = float(row) + 0.5f, lo = float(row) - 0.5f;
        // Each vertex whose y has reached this row's centre updates the active edges: an edge
        // whose other end lies below is added, one whose other end lies at or above the previous
        // centre is removed.
        while (next < idxY.size() && pts[size_t(idxY[next])].y <= hi) {
            const int32_t v = idxY[next++];
            const int32_t before = (v + nump - 1) % nump;
            // Edge before joins the previous vertex to v, edge v joins v to the next.
            for (const int32_t e : {before, v}) {
                const float oy = pts[size_t(e == v ? (v + 1) % nump : before)].y;
                // An edge whose other end falls within this row's band is never active.
                if (oy <= lo)
                    removeEdge(e);
                else if (oy > hi)
                    addEdge(e, row);
            }
        }
        // After sorting by x, edges pair off left to right and the inside of each pair is filled
        // (even-odd rule); an odd leftover is ignored.
        std::stable_sort(edges.begin(), edges.end(), [](const SEdge& a, const SEdge& b) { return a.x < b.x; });
        scanIY = row;
        scanFA = 1;
        for (size_t k = 0; k + 1 < edges.size(); k += 2) {
            scanFX0 = edges[k].x, scanDY0 = edges[k].slope;
            scanFX1 = edges[k + 1].x, scanDY1 = edges[k + 1].slope;
            if (scanFX0 < scanFX1) fillScanLine();
        }
        // Step every edge to the next row centre.
        for (SEdge& g : edges) g.x += g.slope;
        if (row == r1) break;
    }
    return r1 - r0 + 1;
}

// ---- ellipse ----

CEllipseFiller::CEllipseFiller(TChannel& target, sSize clip, float opacity, int32_t ver)
    : CFillMngr(target, clip, opacity), version(ver)
{
    elps::clearRotEllipse(re);
}

bool CEllipseFiller::initEllipseFill(const sFPos& p0, const sFPos& p1)
{
    initOk = false;
    if (!finite(p0) || !finite(p1)) return false;
    sFRect r{};
    exUtils::fRectFromFPos(r, p0, p1);
    // The ellipse is given by the midpoints of the left, right and top sides of the rectangle.
    pos0 = sFPos{r.x0, (r.y0 + r.y1) / 2};
    pos1 = sFPos{r.x1, (r.y0 + r.y1) / 2};
    pos2 = sFPos{(r.x0 + r.x1) / 2, r.y0};
    if (!elps::setRotEllipse(re, pos0, pos1, pos2)) return false;
    // The rows that hold crossings: all but possibly the end rows of rngY.
    sFPos c[2];
    // The end rows of rngY may hold no crossing, so up to eight rows from each end are probed;
    // without a crossing the init fails.
    const int64_t rows = int64_t(re.rngY.max) - re.rngY.min + 1;
    const int32_t probe = int32_t(std::min<int64_t>(rows, 8));
    firstRow = lastRow = 0;
    bool found = false;
    for (int32_t k = 0; k < probe && !found; ++k)
        if (elps::crossRotEllipseRow(re, re.rngY.min + k, c)) firstRow = re.rngY.min + k, found = true;
    if (!found) return false;
    found = false;
    for (int32_t k = 0; k < probe && !found; ++k)
        if (elps::crossRotEllipseRow(re, re.rngY.max - k, c)) lastRow = re.rngY.max - k, found = true;
    if (!found || lastRow < firstRow) return false;
    if (int64_t(lastRow) - firstRow < kMaxMeasuredRows) {
        bool any = false;
        for (int32_t y = firstRow;; ++y) {
            const int32_t n = elps::crossRotEllipseRow(re, y, c);
            for (int32_t i = 0; i < n; ++i) {
                rngX = any ? sFRange{std::min(rngX.min, c[i].x), std::max(rngX.max, c[i].x)} : sFRange{c[i].x, c[i].x};
                any = true;
            }
            if (y == lastRow) break;
        }
    } else {
        // Too many rows to walk for the extent: the conic's own.
        const float hw = elps::halfWidth(re);
        rngX = sFRange{re.o1.x - hw, re.o1.x + hw};
    }
    fillFRect = sFRect{.x0 = rngX.min, .y0 = re.rngFY.min, .x1 = rngX.max, .y1 = re.rngFY.max};
    fillBoxNC = exUtils::fRectToBox(fillFRect);
    sFRect clipped = fillFRect;
    if (!exUtils::clipFRect(clipped, clipFRect)) return false;
    fillBox = exUtils::fRectToBox(clipped);
    // Version 0 bases the edge slopes on the clipped box; other versions on the unclipped one.
    if (version == 0) fillBoxNC = fillBox;
    initOk = true;
    return true;
}

void CEllipseFiller::calcEllipseSlope()
{
    // The slope is the ellipse's dx/dy at this row: rx * t / (ry * sqrt(ry^2 - t^2)). E.g. rx = ry
    // = 10, t = 8: g = 80 / 60 = 1.33, so kl = 0.75 and two pixels ramp. Rows outside the half
    // height use 0.1 as the root.
    const float rx = float(fillBoxNC.w) / 2, ry = float(fillBoxNC.h) / 2;
    const float t = float(int64_t(scanIY) - fillBoxNC.y) - ry;
    const float d = ry * ry - t * t;
    const float s = d > 0 ? std::sqrt(d) : 0.1f;
    float g = s == 0 ? 10.0f : rx * t / (ry * s);
    // At the centre row the slope would be 0, which rampFactor would read as no ramp anyway.
    if (g == 0) g = 0.1f;
    scanDY0 = -g;
    scanDY1 = g;
}

int32_t CEllipseFiller::ellipseFill()
{
    if (!initOk) return 0;
    // Only rows with crossings that lie inside the working area are visited.
    const int32_t y0 = std::max(firstRow, clipRect.y0), y1 = std::min(lastRow, clipRect.y1 - 1);
    int32_t rows = 0;
    // The ellipse's first and last rows carry their vertical covered fraction from rngFY.
    const float faFirst = float(floorI(re.rngFY.min) + 1) - re.rngFY.min;
    const float faLast = 1 - (float(ceilI(re.rngFY.max)) - re.rngFY.max);
    for (int32_t y = y0; y <= y1; ++y) {
        sFPos c[2];
        const int32_t n = elps::crossRotEllipseRow(re, y, c);
        if (!n) continue;
        scanIY = y;
        // The span runs from the first crossing to the last.
        scanFA = y == firstRow ? faFirst : (y == lastRow ? faLast : 1.0f);
        scanFX0 = c[0].x;
        scanFX1 = c[n - 1].x;
        calcEllipseSlope();
        fillScanLine();
        ++rows;
    }
    return rows;
}

// ---- one call each ----

namespace scanFill {

bool whole(TChannel& ch, sSize clip)
{
    // Sets the whole working area to 255; false when it is empty.
    const int32_t w = std::min(clip.x, ch.m_dwWidth), h = std::min(clip.y, ch.m_dwHeight);
    if (w <= 0 || h <= 0) return false;
    for (int32_t y = 0; y < h; ++y) std::memset(ch.seek(0, y), 255, size_t(w));
    return true;
}

bool box(TChannel& ch, sSize clip, const sFPos& p0, const sFPos& p1, float opacity, bool alpha)
{
    CFillMngr f(ch, clip, opacity);
    // Alpha mode with 255 changes only the interior truncation; no colour scaling applies.
    if (alpha) f.setAlphaMode(255);
    return f.initBoxFill(p0, p1) && f.boxFill() > 0;
}

bool polygon(TChannel& ch, sSize clip, const sFPos* plist, int32_t n, float opacity, bool alpha)
{
    CPolygonFiller f(ch, clip, opacity);
    if (alpha) f.setAlphaMode(255);
    return f.initPolygonFill(plist, n) && f.polygonFill() > 0;
}

bool ellipse(TChannel& ch, sSize clip, int32_t ver, const sFPos& p0, const sFPos& p1, float opacity, bool alpha)
{
    CEllipseFiller f(ch, clip, opacity, ver);
    if (alpha) f.setAlphaMode(255);
    return f.initEllipseFill(p0, p1) && f.ellipseFill() > 0;
}

}  // namespace scanFill
