// Scan-line fillers for the figure fills and selections: a box, a polygon
// (even-odd rule, rows sampled at their centres) or an ellipse inscribed in
// a box, given in floating-point layer coordinates. Each row's span gets an
// anti-aliased coverage: partial first and last pixels, a partial first and
// last row, and edge ramps where an edge runs flatter than one pixel
// sideways per row.
//
// The coverage goes into an 8-bit channel, clipped to (0, 0)..clip. In
// colour mode the value is the alpha the stroke colour is laid with (the
// stroke's opacity included); in alpha mode (selections) the opacity is 1.
// Spans never overlap, so each pixel is written once.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/channel.h"
#include "raster/geometry.h"
#include "raster/rot_ellipse.h"

class CFillMngr {
public:
    // clip: the active layer's size; opacity 0..1 (the stroke's).
    CFillMngr(TChannel& target, sSize clip, float opacity);
    virtual ~CFillMngr() = default;

    // Alpha mode, writing cc.
    void setAlphaMode(uint8_t cc);
    // The figure's pixels within the clip area, once prepared.
    sBox getUpdateBox() const { return fillBox; }

    // Both points are included: the far edges lie one pixel beyond the
    // larger coordinates. False when nothing lies in the clip area or a
    // point is not finite.
    bool initBoxFill(const sFPos& p0, const sFPos& p1);
    // Rows handed to the span writer; 0 when not prepared.
    int32_t boxFill();

    // The ramp factor of entry i of a span of n entries (exposed for tests).
    static float rampFactor(int64_t i, int64_t n, float dy0, float dy1);

protected:
    int32_t fillScanLine();

    TChannel& image;
    bool initOk = false;
    bool alphaMode = false;
    uint8_t color = 255;
    float opaque;
    sRect clipRect{};
    sFRect clipFRect{};
    sBox fillBox{};
    sFRect fillFRect{};
    float scanFX0 = 0, scanFX1 = 0;
    int32_t scanIY = 0;
    float scanFA = 0;
    float scanDY0 = 0.01f, scanDY1 = 0.01f;
};

class CPolygonFiller : public CFillMngr {
public:
    using CFillMngr::CFillMngr;
    // n at least 3, every point finite.
    bool initPolygonFill(const sFPos* plist, int32_t n);
    int32_t polygonFill();

private:
    struct SEdge {
        float x, slope;
        int32_t edge;
    };
    void addEdge(int32_t e, int32_t row);
    void removeEdge(int32_t e);

    sRange xRng{};
    int32_t nump = 0;
    std::vector<int32_t> idxY;
    std::vector<sFPos> pts;
    std::vector<SEdge> edges;
};

class CEllipseFiller : public CFillMngr {
public:
    // ver: the ellipse version recorded with the figure (0: the edge ramps
    // follow the clipped box).
    CEllipseFiller(TChannel& target, sSize clip, float opacity, int32_t ver);
    // The ellipse inscribed in the box of p0 and p1 (far edges one pixel
    // beyond, as for the box).
    bool initEllipseFill(const sFPos& p0, const sFPos& p1);
    int32_t ellipseFill();

private:
    void calcEllipseSlope();

    int32_t version;
    sBox fillBoxNC{};
    sFPos pos0{}, pos1{}, pos2{};
    sFRange rngX{};
    elps::SRotEllipse re;
    int32_t firstRow = 0, lastRow = -1;  // the rows holding crossings
};

namespace scanFill {

// The whole clip area at 255.
bool whole(TChannel& ch, sSize clip);
// One call each: prepare and fill; true when rows were handed to the writer.
bool box(TChannel& ch, sSize clip, const sFPos& p0, const sFPos& p1, float opacity, bool alpha);
bool polygon(TChannel& ch, sSize clip, const sFPos* plist, int32_t n, float opacity, bool alpha);
bool ellipse(TChannel& ch, sSize clip, int32_t ver, const sFPos& p0, const sFPos& p1, float opacity, bool alpha);

}  // namespace scanFill
