// What the status recorder reads of the brush engine and the preset sets.
//
// The engine (pen renderers, stroke managers, the current stroke), the tone
// set and the gradient set are built elsewhere; the recorder reaches them only
// through these small classes, under the engine's own method and field names,
// so that the engine classes can take their place. Tests give fakes.
//
// The engine's records that travel through these calls are declared here in
// namespace evBrush with their stored layouts (little-endian, packed), until
// the engine's own headers hold them; then the names here become aliases.
#pragma once

#include <cstdint>
#include <string>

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

enum ePenRenderMode : uint8_t {
    PRMODE_Std,
    PRMODE_WC,
    PRMODE_Blur,
    PRMODE_Erase,
    PRMODE_RubSingle,
    PRMODE_RubDouble,
    PRMODE_GammaL,
    PRMODE_MAX_NUM
};
enum ePenShapeMode : uint8_t { PSMODE_Std, PSMODE_RealTimeXY, PSMODE_MAX_NUM };
enum eInterpolateType : uint8_t { iptLinear, iptBSpline, iptMaxNum };
enum ePatObjType : uint8_t { potStd = 0, potTone = 1 };

#pragma pack(push, 1)

// A nib's size, flatness, angle and minimum size.
struct SPenParam {
    int32_t radius;     // hundredths of a pixel
    int32_t flatRate;   // per mille
    int32_t degree;     // tenths of a degree
    int32_t radiusMin;  // per mille of the radius
};

struct SPenAttr {
    int32_t antiOff;
};

// A density profile.
struct SGradeMapParam {
    uint8_t mapType;
    int32_t flatRate;
    int32_t addRate;
};

struct SPenColor {
    sBGRA fgCol;
    sBGRA bgCol;
};

struct SPenRenderAttr {
    uint8_t renderMode;     // ePenRenderMode
    uint8_t subRenderMode;
    uint8_t shapeMode;      // ePenShapeMode
    uint8_t renderType;     // flags
    LDATA param1, param2, param3;
};

// The stroke parameters of the two newer generations.
struct SStrokeParam {
    uint8_t enbPrsRadius;
    uint8_t enbPrsOpaque;
    int32_t opaque;        // per mille
    int32_t prsGamma;      // per cent
    int32_t spacing;       // per mille of the radius
    int32_t everyFreqR;
    int32_t highDensityR;
    int32_t smooth;
    uint8_t interpolateType;
    int32_t startDist;
    int32_t endDist;
    int32_t strokeVersion;
};

#pragma pack(pop)

static_assert(sizeof(SPenParam) == 16);
static_assert(sizeof(SPenAttr) == 4);
static_assert(sizeof(SGradeMapParam) == 9);
static_assert(sizeof(SPenColor) == 8);
static_assert(sizeof(SPenRenderAttr) == 16);
static_assert(sizeof(SStrokeParam) == 39);

// A gradient's type: kind, mapping, repetition, repeat count.
struct SGradAttr {
    bool enbAttr = false;
    uint8_t gradType = 0;
    uint8_t gradMap = 0;
    uint8_t gradRep = 0;
    int32_t gradRepCnt = 1;
};

// A generated tone's attributes.
struct SToneAttr {
    int32_t pattern = 0;
    float dpi = 0, line = 0, percent = 0, degree = 0;
    int32_t band = 0;
    bool genName = true;
};

}  // namespace evBrush

// The fourth-generation pen renderer.
class CPenRender {
public:
    virtual ~CPenRender() = default;
    virtual void getGradeParam(evBrush::SGradeMapParam& p) const = 0;
    virtual void getPenColor(evBrush::SPenColor& p) const = 0;
    virtual void getPenParam(evBrush::SPenParam& p) const = 0;
    virtual void getPenAttr(evBrush::SPenAttr& p) const = 0;
    virtual void getRenderAttr(evBrush::SPenRenderAttr& p) const = 0;
};

// The newest pen renderer: the same records (its FMapObj, FPenColor,
// FPenParam, FPenAttr and FRenderAttr).
class CPenRender5 {
public:
    virtual ~CPenRender5() = default;
    virtual void getGradeParam(evBrush::SGradeMapParam& p) const = 0;
    virtual void getPenColor(evBrush::SPenColor& p) const = 0;
    virtual void getPenParam(evBrush::SPenParam& p) const = 0;
    virtual void getPenAttr(evBrush::SPenAttr& p) const = 0;
    virtual void getRenderAttr(evBrush::SPenRenderAttr& p) const = 0;
};

// The stroke managers of the two newer generations. The paper hands the one of
// its current paint level out untyped (IEventMngrOwner::getStrokeMngr): a
// CStrokeMngr* at PAINT_LEVEL_zB4, a CStrokeMngr5* at PAINT_LEVEL_zB5.
class CStrokeMngr {
public:
    virtual ~CStrokeMngr() = default;
    virtual void getParam(evBrush::SStrokeParam& p) const = 0;
};

class CStrokeMngr5 {
public:
    virtual ~CStrokeMngr5() = default;
    virtual void getParam(evBrush::SStrokeParam& p) const = 0;
};

// The current stroke: the fields the status records read.
class TStroke {
public:
    virtual ~TStroke() = default;
    virtual float getOpaque() const = 0;
    virtual float getPenSpacing() const = 0;

    sBGRA m_bgCol{};
    sBGRA m_drawColor{};
    uint8_t m_drawMode = 0;  // TDrawMode
    float m_penWidth = 0, m_penMin = 0;
    float m_penEffect = 0, m_penEnv = 0, m_penSpeed = 0, m_penGamma = 0;
    uint8_t m_abMap = 0;     // eAirMap
    bool m_penIfSize = false, m_penIfTrans = false, m_penIfEdge = false;
    bool m_bUseTone = false, m_bUseGradation = false;
};

// A screen tone of the tone set: a bitmap pattern (objType potStd, its 8-bit
// image in memCH) or a generated tone (potTone, toneAttr and the first value
// of its generator, toneMakerD).
class CPatObj {
public:
    virtual ~CPatObj() = default;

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
class CToneMngr {
public:
    virtual ~CToneMngr() = default;
    // curPat: the current tone, or nullptr.
    virtual CPatObj* getCurPat() = 0;
};

// The gradient set of the main window: its current gradient's type and slots.
class CGradMngr {
public:
    virtual ~CGradMngr() = default;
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
