// CPenRender5: the newest generation's single-dab renderer. The stroke
// manager decides where dabs go and how large and dense they are; this
// class turns one dab (centre, radius or image zoom, opacity, colour) into
// pixels of an 8-bit work alpha (render1chPen) or a 32-bit work image
// (render4chPen).
//
// A dab is an anti-aliased ellipse with a radial density profile, drawn as
// an axis-aligned ellipse under a shear (small, row and column kernels with
// 6 x 6 supersampled edges), or an image nib pre-sampled into cells (image
// kernel). Every pixel goes through the paper's shared procedures
// (Paper::fnPutCh / fnPutTC, document/paint_procs.h), which apply tone,
// gradient, mask and transparency protection; the erase dab swaps
// Paper::fnPutBase for its length and always puts it back.
//
// The stroke, the paper and an attached nib object are not owned and must
// outlive their use. Values from presets and event streams are held to what
// the kernels handle: radii above kMaxRadius are clamped, non-finite
// positions and radii draw nothing, a flatness below 1 % gives an empty
// ellipse and an image zoom below 1 % draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "brush/dab_edge.h"
#include "brush/density_profile5.h"
#include "brush/grade_map.h"
#include "brush/pen_bitmap_shape5.h"
#include "brush/pen_param.h"
#include "brush/pen_util.h"
#include "raster/channel.h"
#include "raster/colour.h"
#include "raster/geometry.h"
#include "raster/mtc.h"
#include "brush/engine_interfaces.h"
#include "brush/pen_render_types.h"

class TStroke;
class CPenShapeObj;
namespace Paper {
class IPaintMask;
}


// The current dab.
struct SPenRenderParam5 {
    sFPos pos;    // centre in pixels of the target
    sFSize size;  // half width and half height
    float pres;   // opacity factor 0..1
    sRect rect;   // pixel rectangle clipped to the target
    TPoint ofs;   // clipped top-left corner minus the unclipped one
    uint32_t color;
};

// What the renderer reads of the paper it paints on.
class IPenRender5Paper {
public:
    virtual ~IPenRender5Paper() = default;
    // The paper paints with the newest engine generation.
    virtual bool isPaintLevel5() const = 0;
    // The blend mode (TLayerMode) of the stroke's target layer.
    virtual int32_t getStrokeLM(const TStroke& stroke) const = 0;
    // The active mask and its offset relative to the active layer; nullptr without one.
    virtual const Paper::IPaintMask* activeMask() const = 0;
    virtual TPoint maskOffset() const = 0;
};

// A sheared axis-aligned ellipse: inside when, in row form,
// ((dx - s*dy)/W)^2 + (dy/H)^2 <= 1, in column form (dx/W)^2 + ((dy - s*dx)/H)^2 <= 1.
struct SEllipseShape5 {
    float W = 0, H = 0, s = 0;
    bool columnForm = false;
    // Half extents of the bounding box.
    float boxW = 0, boxH = 0;
};

// Implements the recorder's view of it (IPenRender5); nothing in the dab
// path is virtual.
class CPenRender5 : public IPenRender5 {
public:
    static constexpr float kMaxRadius = 4096.0f;

    explicit CPenRender5(TStroke* stroke);
    ~CPenRender5() override;
    CPenRender5(const CPenRender5&) = delete;
    CPenRender5& operator=(const CPenRender5&) = delete;

    IPenRender5Paper* setPaper(IPenRender5Paper* paper);
    TStroke* setStroke(TStroke* stroke);

    bool changePenParam(const SPenParam* prm);
    bool changePenAttr(const SPenAttr* prm);
    bool changeGradeParam(const SGradeMapParam* prm);
    // ren or shp 255, or sub negative: that field is kept.
    bool changeMode(uint8_t ren, uint8_t shp, int32_t sub, uint8_t rentype);
    bool changeRenderMode(const SPenRenderAttr* attr);
    // Bits 0, 1, 2 of f copy param1, param2, param3.
    bool changeRenderParam(const SPenRenderAttr* attr, int32_t f);
    bool changeRenderAttr(const SPenRenderAttr* attr, int32_t f);
    void setPenShapeObj(CPenShapeObj* obj, bool map, bool prm, bool atr);
    bool updatePenColor();

    bool isEnbRender1() const { return (FRenderAttr.renderType & 1) != 0; }
    float getRadius() const;
    float getMinRadius() const;
    float calcPenSpace(float r, float space) const;
    float getRenderSizeWidth() const { return FRenderParam.size.x; }
    float getRenderSizeHeight() const { return FRenderParam.size.y; }
    void getRenderingSize(sSize* sz) const;

    void startRender(TMTC& dst, float x, float y, float p);
    void initRender(TMTC& dst, float x, float y, float p);
    void endRender();

    void render1chPen(TChannel& ch, const SStrokeData* locus, float r, uint32_t col);
    void render4chPen(TMTC& tc, const SStrokeData* locus, float r, uint32_t col);
    // Tests: every dab pixel through the paper's put slots, the reference
    // the inlined puts and span fills are held to.
    static void setPlainPuts(bool on);

    // The recorder's reads.
    void getGradeParam(evBrush::SGradeMapParam& p) const override { p = FMapObj->param(); }
    void getPenColor(SPenColor& p) const override;
    void getPenParam(evBrush::SPenParam& p) const override { p = FPenParam; }
    void getPenAttr(evBrush::SPenAttr& p) const override { p = FPenAttr; }
    void getRenderAttr(SPenRenderAttr& p) const override;

    // The ellipse of radius r under the current nib parameters.
    SEllipseShape5 calcEllipseShape(float r) const;
    // The normalised elliptical radius of (i, j) / 512, i and j in 0..512.
    float distance(int32_t i, int32_t j) const { return FDistanceTable[static_cast<size_t>(i) * 513 + j]; }

    TStroke* FStroke = nullptr;
    IPenRender5Paper* FPaper = nullptr;
    SPenParam FPenParam{};
    SPenAttr FPenAttr{};
    SPenColor FPenColor{};
    std::unique_ptr<CGradeMapObj5> FMapObj;
    CPenShapeObj* FShapeObj = nullptr;
    std::unique_ptr<CPenBitmapShape5> FBitmapShape;
    bool FUseBitmap = false;
    int32_t FBitmapZoom = 0;
    SPenRenderAttr FRenderAttr{};
    SPenRenderParam5 FRenderParam{};

private:
    // The ellipse dab e, its render parameters set up.
    template <class Target>
    void renderDab(Target& t, const SStrokeData& locus, const SEllipseShape5& e, bool small);
    template <class Target>
    void renderImage(Target& t, const SStrokeData& locus, float r);
    template <class Target>
    void drawDab4ch(Target& t, TMTC& tc, const SStrokeData* locus, float r, const SEllipseShape5& e, uint8_t mode);
    SEllipseShape5 ellipseShapeOf(float r) const;
    bool setupRenderParam(const SStrokeData& locus, float w, float h, uint32_t col, int32_t tw, int32_t th);
    void pickUpWatercolour(const TMTC& dst, float x, float y);
    void renderWatercolour4ch(const TMTC& tc, uint32_t& col);

    // The profile's alpha of every distance table entry, taken anew when the
    // profile's record differs from the one it was taken for.
    const uint8_t* profileTable();

    // Both tables are built once for every renderer of the process: they
    // depend on nothing but the profile's record, and building them took
    // longer than most strokes.
    // calcEllipseShape's last answer and what it was for.
    struct SShapeMemo {
        bool valid = false;
        float r = 0;
        int32_t flatRate = 0, degree = 0;
        SEllipseShape5 shape;
    };
    mutable SShapeMemo FShapeMemo;

    const float* FDistanceTable;  // 513 x 513
    std::shared_ptr<const std::vector<uint8_t>> FProfileTable;  // 513 x 513, none until the first dab
    SGradeMapParam FProfileTableOf{};
    bool FProfileOpaque = false;  // every entry of the profile table is 255
    dabEdge::SRim FProfileRim;    // the profile table's two levels, when it has two
    bool FProfileFalls = false;   // see dabEdge::SWeigh::falls
};
