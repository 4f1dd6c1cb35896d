// What the event recorder reads of the brush engine and the preset sets.
//
// The engine (pen renderers, stroke managers), the tone set and the gradient
// set are built elsewhere; the recorder reaches them only through these small
// interfaces (I-prefixed, with the engine's own method and field names), which
// the engine classes implement: CPenRender : IPenRender, CStrokeMngr5 :
// IStrokeMngr5 and so on. Tests give fakes. The current stroke is the real
// TStroke.
//
// Namespace evBrush names the engine records the recorder stores; most are
// the engine's own, the rest wait here for their sets (tones, paint levels).
#pragma once

#include <cstdint>
#include <string>

#include "brush/grad_attr.h"
#include "brush/grade_map.h"
#include "brush/pen_param.h"
#include "brush/pen_render_types.h"
#include "brush/stroke.h"
#include "brush/stroke_param.h"
#include "raster/colour.h"
#include "raster/geometry.h"

class CColorSlotGroup;
class TChannel;

namespace evBrush {

// The engine generation a paper paints with.
enum ePaintLevel : uint8_t {
    PAINT_LEVEL_zB1 = 0,
    PAINT_LEVEL_zB2 = 1,
    PAINT_LEVEL_zB4 = 2,
    PAINT_LEVEL_zB5 = 3,
};

enum ePenShapeType : uint8_t { pstStd = 0, pstImage = 1 };

enum eInterpolateType : uint8_t { iptLinear, iptBSpline, iptMaxNum };
enum ePatObjType : uint8_t { potStd = 0, potTone = 1 };

// The engine's own records.
using ::ePenRenderMode;
using ::ePenShapeMode;
using ::PRMODE_Std;
using ::PRMODE_WC;
using ::PRMODE_Blur;
using ::PRMODE_Erase;
using ::PRMODE_RubSingle;
using ::PRMODE_RubDouble;
using ::PRMODE_GammaL;
using ::PRMODE_MAX_NUM;
using ::PSMODE_Std;
using ::PSMODE_RealTimeXY;
using ::PSMODE_MAX_NUM;
using ::SGradAttr;
using ::SPenColor;
using ::SPenRenderAttr;
using ::SGradeMapParam;
using ::SPenAttr;
using ::SPenParam;
using ::SStrokeParam;

// A generated tone's attributes (the tone set's own record).
struct SToneAttr {
    int32_t pattern = 0;
    float dpi = 0, line = 0, percent = 0, degree = 0;
    int32_t band = 0;
    bool genName = true;
    std::string name{};  // UTF-8
};

}  // namespace evBrush

// The fourth-generation pen renderer.
class IPenRender {
public:
    virtual ~IPenRender() = default;
    virtual void getGradeParam(evBrush::SGradeMapParam& p) const = 0;
    virtual void getPenColor(evBrush::SPenColor& p) const = 0;
    virtual void getPenParam(evBrush::SPenParam& p) const = 0;
    virtual void getPenAttr(evBrush::SPenAttr& p) const = 0;
    virtual void getRenderAttr(evBrush::SPenRenderAttr& p) const = 0;
};

// The newest pen renderer: the same records (its FMapObj, FPenColor,
// FPenParam, FPenAttr and FRenderAttr).
class IPenRender5 {
public:
    virtual ~IPenRender5() = default;
    virtual void getGradeParam(evBrush::SGradeMapParam& p) const = 0;
    virtual void getPenColor(evBrush::SPenColor& p) const = 0;
    virtual void getPenParam(evBrush::SPenParam& p) const = 0;
    virtual void getPenAttr(evBrush::SPenAttr& p) const = 0;
    virtual void getRenderAttr(evBrush::SPenRenderAttr& p) const = 0;
};

// The stroke managers of the two newer generations. The paper hands the one of
// its current paint level out untyped (IEventMngrOwner::getStrokeMngr): a
// IStrokeMngr* at PAINT_LEVEL_zB4, a IStrokeMngr5* at PAINT_LEVEL_zB5.
class IStrokeMngr {
public:
    virtual ~IStrokeMngr() = default;
    virtual void getParam(evBrush::SStrokeParam& p) const = 0;
};

class IStrokeMngr5 {
public:
    virtual ~IStrokeMngr5() = default;
    virtual void getParam(evBrush::SStrokeParam& p) const = 0;
};

// A screen tone of the tone set: a bitmap pattern (objType potStd, its 8-bit
// image in memCH) or a generated tone (potTone, toneAttr and the first value
// of its generator, toneMakerD). The tone set's CPatObj derives from it and
// keeps these fields as its own.
class IPatObj {
public:
    virtual ~IPatObj() = default;

    int32_t Fid = 0;
    uint8_t objType = evBrush::potStd;
    TPoint ofs{};
    sSize size{};
    int32_t zoom = 100;
    std::string Fname;      // UTF-8
    bool Fnega = false;
    const TChannel* memCH = nullptr;
    evBrush::SToneAttr toneAttr;
    float toneMakerD = 0;
};

// The tone set of the tool palette.
class IToneMngr {
public:
    virtual ~IToneMngr() = default;
    // curPat: the current tone, or nullptr.
    virtual IPatObj* getCurPat() = 0;
};

// The gradient set of the main window: its current gradient's type and slots.
class IGradMngr {
public:
    virtual ~IGradMngr() = default;
    // nullptr when there is no current gradient.
    virtual const CColorSlotGroup* getCurSlotGroup() const = 0;
    virtual void getCurGradAttr(evBrush::SGradAttr& attr) const = 0;
};

// A nib preset (CPenShapeObj) as the recorder reads it.
class IPenShapeObj {
public:
    virtual ~IPenShapeObj() = default;
    virtual bool isEnable() const = 0;                  // enable
    virtual evBrush::ePenShapeType getShapeType() const = 0;
    virtual int32_t getId() const = 0;                  // Fid
    virtual int32_t getZoomRate() const = 0;            // zoomRate
    virtual sRange getZoomRng() const = 0;              // zoomRng
    virtual const TChannel* getShapeCH() const = 0;     // shapeCH, or nullptr
    virtual bool hasImage() const = 0;
};
