// CPenRender: the fourth generation's single-dab renderer. The level-4
// stroke manager decides where dabs go; this class turns one dab (position,
// pressure, radius, colour) into pixels of the work image (render) or of
// the one-channel flow alpha (render1, renderPen1).
//
// It holds the nib of the current brush (nib records, the density profile
// CGradeMapObj, optionally an image nib) and a render attribute record that
// picks one of seven modes: standard, watercolour, blur, erase, single and
// double rubbing pen, and the gamma mode behind darken and lighten. Each dab
// builds the nib's coverage (CPenShape) and runs the mode's kernel, which
// hands every covered pixel with its weight to Paper::fnPutTC / fnPutCh
// (document/paint_procs.h). A kernel that swaps Paper::fnPutBase for a dab
// always puts it back.
//
// The stroke, the paper, the nib object and the blur's layer image are not
// owned and must outlive their use. Values from presets and event streams
// are refused rather than trusted: a nib whose shape cannot be built (wider
// than CPenShape::kMaxDiameter, non-finite numbers) draws nothing and the dab
// answers false, as does a rubbing patch that does not hold the dab, and any
// mode that reads the stroke when there is none. Watercolour influences are
// held to 0..100 and blur windows to 1..exPaint2::kMaxBlurHalf.
#pragma once

#include <cstdint>
#include <memory>

#include "brush/grade_map.h"
#include "brush/pen_param.h"
#include "brush/pen_render5.h"
#include "brush/pen_shape.h"
#include "brush/pen_shape_obj.h"
#include "brush/pen_util.h"
#include "brush/stroke_target.h"
#include "raster/channel.h"
#include "raster/colour.h"
#include "raster/dyn_array.h"
#include "raster/geometry.h"
#include "raster/mtc.h"
#include "brush/engine_interfaces.h"
#include "brush/pen_render_types.h"

class TStroke;
class CBlockVMTC;

// The current dab.
struct _SPenRenderParam {
    sFXPos pos;     // dab centre, 16.16 pixels
    sFXSize sizeR;  // half extents, 16.16
    int32_t pres;   // pressure, 16.16
    sRect rect;     // pixels touched, clipped to the target (x1, y1 exclusive)
    TPoint ofs;     // clipped top-left minus unclipped top-left
    sBGRA color;
};

// The recorder reads it as IPenRender, the level-4 stroke manager drives it
// as IDabRender4.
class CPenRender : public IPenRender, public IDabRender4 {
public:
    explicit CPenRender(TStroke* strk);
    ~CPenRender() override;
    CPenRender(const CPenRender&) = delete;
    CPenRender& operator=(const CPenRender&) = delete;

    TStroke* setStroke(TStroke* strk) override;
    // The paper gives the erase colour (its stroke layer's blend mode).
    IStrokeMngrPaper* setPaper(IStrokeMngrPaper* paper) override;
    TStroke* getStroke() const { return Fstroke; }

    // ---- getters ----
    void getGradeParam(SGradeMapParam& p) const override { p = mapObj->mapParam; }
    void getPenParam(SPenParam& p) const override { p = penParam; }
    void getPenAttr(SPenAttr& p) const override { p = penAttr; }
    void getPenShapeData(SPenShapeData& d) const;
    // The recorder's and the stroke manager's reads: the same bytes in their record types.
    void getRenderAttr(SPenRenderAttr& p) const override;
    void getPenColor(SPenColor& p) const override;

    // ---- changers: true when anything differed ----
    bool changePenParam(const SPenParam* prm);
    bool changePenAttr(const SPenAttr* atr);
    bool changePenColor(const SPenColor* col);
    bool changeGradeParam(const SGradeMapParam* prm);
    bool setPenShapeData(const SPenShapeData* data);
    // obj with an image becomes the image nib; otherwise the nib is computed.
    // With obj, its records are applied as map, prm and atr say.
    void setPenShapeObj(CPenShapeObj* obj, bool map, bool prm, bool atr) override;
    // ren or shp 255, or sub negative: that field is kept; rentype is always stored.
    bool changeMode(uint8_t ren, uint8_t shp, int32_t sub, uint8_t rentype);
    bool changeRenderMode(const SPenRenderAttr* attr);
    // f & 1, 2, 4 copy param1, param2, param3.
    bool changeRenderParam(const SPenRenderAttr* attr, int32_t f);
    bool changeRenderAttr(const SPenRenderAttr* attr, int32_t f);

    bool isEnbRender1() const override { return (renderAttr.renderType & 1) != 0; }
    // The stroke's colours become the pen colours; false without a stroke.
    bool updatePenColor() override;
    void setShapeDirX(bool dirX) override { bShapeDirX = dirX; }

    float getPenRadius() const override;
    float getPenMinRadius(float r) const override;
    float calcPenSpacing(float r, float spc) const override;
    void calcEffectivePenSize(float r, sSize& sz) const override;

    // ---- a stroke; a null image draws nothing ----
    void startRender(TMTC* dst, float x, float y, float p) override;
    // False when nothing was drawn (no pressure, outside the target, a nib
    // or mode that cannot run).
    bool render(TMTC* tc, const SStrokeData& locus, float r, sBGRA col) override;
    bool render1(TChannel* ch, const SStrokeData& locus, float r, uint32_t col);
    bool renderPen1(TChannel* ch, const SStrokeData& locus, float r, uint32_t col) override;
    void endRender() override;
    void setBlurParam(float r, CBlockVMTC* img) override;

    // The effect values of the render modes (low and high half of param1, low half of param2).
    uint32_t effect1() const { return renderAttr.param1.w0; }
    uint32_t effect2() const { return renderAttr.param1.w1; }
    uint32_t effect3() const { return renderAttr.param2.w0; }

    TStroke* Fstroke = nullptr;
    IStrokeMngrPaper* Fpaper = nullptr;
    std::unique_ptr<CGradeMapObj> mapObj;
    CPenShapeObj* shapeObj = nullptr;
    SPenParam penParam{};
    SPenAttr penAttr{};
    SPenColor penColor{};
    std::unique_ptr<CPenShape> shapeMap;
    bool bShapeDirX = false;
    bool bShapeImg = false;
    int32_t shapeImgR = 0;
    SPenRenderAttr renderAttr{};
    _SPenRenderParam renderParam{};
    SDynArray sumAry{};
    const CBlockVMTC* refImage = nullptr;
    int32_t blurLen = 0;
    CPenTC* penTC = nullptr;

private:
    bool setupRenderParam(const CDibCore& target, const SStrokeData& locus, fixp hx, fixp hy, uint32_t col);
    bool prepareShape(float r);
    template <class Target>
    bool prepareDab(const Target& t, const SStrokeData& locus, float r, uint32_t col);
    int32_t weightAt(int32_t x, int32_t y) const;
    bool modeNeedsStroke() const;

    void kernelStd(TMTC& tc);
    void kernelBlur(TMTC& tc, bool alphaWeighted);
    void kernelWatercolour(TMTC& tc);
    bool kernelPatch(TMTC& tc);
    void startWatercolour(const TMTC& dst, float x, float y);
};
