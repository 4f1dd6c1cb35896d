// The paper's own line engine of paint level 2: Draw2 walks one stroke
// segment (the stroke's two latest samples) pixel by pixel, interpolating
// position, pressure and width, and places one dab of the stroke's draw mode
// at each step. Pen and second-blur strokes paint coverage into the work
// alpha (the colour is laid through it when the paper refreshes the box);
// the other modes paint colour into the work image directly.
//
// Dabs go through the paper unit's exchangeable puts (document/paint_procs.h),
// so the caller sets them up for the stroke first (setupStrokeProcs). A dab
// that needs a different final put installs it for the dab only.
//
// The engine reaches the paper through ILineEngine2Paper and the paper's
// direction fields (SLineEngine2Dir); the work image and its alpha (the
// window's TFlowImage image and alpha) come as they are.
// Positions arrive in paper pixels and are painted in the target layer's
// coordinates. Hostile samples (not finite, or a segment longer than any
// image could be) draw nothing; pressures are held to 0..1.
#pragma once

#include <cstdint>

#include "brush/stroke.h"
#include "raster/channel.h"
#include "raster/geometry.h"
#include "raster/mtc.h"

class CBlockVMTC;

// What the line engine asks of the paper it draws for. The paper implements
// these with the same names as for the newer stroke managers.
class ILineEngine2Paper {
public:
    virtual ~ILineEngine2Paper() = default;
    // Paper (view) position to layer idx's image: add the layer's view position.
    virtual void convVramPosToLayerPos(int32_t idx, float& x, float& y) const = 0;
    // Layer idx's tiled image, or nullptr.
    virtual CBlockVMTC* getLayerImage(int32_t idx) const = 0;
};

// The paper's stroke direction fields, written by the walk.
struct SLineEngine2Dir {
    bool& m_bDirW;        // the segment runs mostly along x
    int32_t& m_bDirWold;  // the previous step's m_bDirW (1 or 0); -1 at stroke begin
    sFPos& m_lastPos;     // where the walk stopped
};

namespace lineEngine2 {

// Longest segment walked, in steps along its longer axis: image sides stay
// below 32768, so a longer segment comes only from a broken stream.
constexpr float kMaxSegment = 131072.0f;

// The level-2 draw procedure: one segment from the sample before the newest
// to the newest.
void Draw2(ILineEngine2Paper& paper, const SLineEngine2Dir& dir, TMTC& image, TChannel& alpha, TStroke& stroke);

// The dab of each draw mode at (x, y) in the work image's coordinates, width
// w, dab pressure q.
struct SDab2 {
    ILineEngine2Paper& paper;
    bool dirW;  // the segment's m_bDirW
    TMTC& image;
    TChannel& alpha;
    TStroke& stroke;
    // How far from this dab's centre the next dab can paint (its distance
    // plus its largest width).
    float nextReach;
};
void dabPen(const SDab2& d, float w, float q, float x, float y);
void dabWaterColor(const SDab2& d, float w, float q, float x, float y);
void dabBlur(const SDab2& d, float w, float q, float x, float y);
void dabErase(const SDab2& d, float w, float q, float x, float y);
void dabAirBrush(const SDab2& d, float w, float q, float x, float y);
void dabRubPen(const SDab2& d, float w, float q, float x, float y);
void dabCurve(const SDab2& d, float w, float q, float x, float y);

// One row of the per-draw-mode table.
typedef void (*fptrDab2)(const SDab2& d, float w, float q, float x, float y);
struct SDrawModeLine2 {
    float minWidthRate;   // the minimum width's share of the width; not above 0: the stroke's own
    float spacingFloor;   // below this width every step gets a dab
    float halfStepWidth;  // below this width the walk takes half steps
    fptrDab2 dab;         // nullptr: the mode paints at refresh only
};
extern const SDrawModeLine2 tblDrawModeLine2[DM_MAX_NUM];

}  // namespace lineEngine2
