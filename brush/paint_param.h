// One brush's complete paint parameters in the units the user edits
// (fractions, pixels, degrees) for one TPaintMode, and the hub through which
// every other form of a brush converts: the current stroke, the old 41-byte
// pen record, pen-method and nib presets, and the engines' own records.
//
// Every Read that derives a mode resets all values to that mode's defaults
// first, so values a source does not carry take the defaults. Write answers
// false for a target the mode cannot fill, leaving it partly written in the
// order the conversion goes. A profile an engine has no word for never
// reaches it as the lookups' "none" byte: a sound substitute is stored and
// the Write answers false.
//
// The parameter set owns its icon and nib image; GetShapeImageParam lends the
// nib image pointer, which lives only until the next SetShapeImage.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/grade_map.h"
#include "brush/mode_tables.h"
#include "brush/pen_param.h"
#include "brush/pen_render_types.h"
#include "brush/pen_setting.h"
#include "brush/stroke_param.h"
#include "raster/geometry.h"
#include "raster/memory_graphic.h"

class TMTC;
class TChannel;
class TStroke;
class CPenShapeObj;
class CPenMethodObj;
class CGradeMapObj;

struct TShapeImageParam {
    float Radius = 1.0f;
    float MinRadius = 1.0f;
    float Aspect = 1.0f;
    float Rotation = 0.0f;
    TPaintAirMap AirMap = pamLinear;
    float Flat = 0.0f;
    float Add = 0.0f;
    bool UseShapeImage = false;
    uint8_t* ShapeImage = nullptr;  // cx * cy bytes, row 0 first; 255 = full paint
    sSize ShapeImageSize{0, 0};
    float ShapeImageScale = 1.0f;
    bool Digitize = false;
};

// The per-mode default values as a plain record.
struct TPaintParamR {
    float Density, Space, Effect1, Effect2, Effect3, PrsGamma;
    bool PrsDensity, PrsRadius, UseGradient, UseTone;
    TInterpolateType InterpolateType;
    int32_t SmoothLevel;
    float Radius, MinRadius, WholeDrawRadius, HiDensityRadius, Aspect, Rotation;
    TPaintAirMap AirMap;
    float Flat, Add;
    float ShapeImageScale;
    bool SmoothEdge, Digitize;
};

class TPaintParam {
public:
    explicit TPaintParam(TPaintMode AMode);
    // Copy: AParam's mode, then Read(AParam).
    TPaintParam(const TPaintParam* AParam, bool& Result);
    TPaintParam(const TStroke* AStroke, bool& Result);
    TPaintParam(const SPenParamZB2& AParam, TPaintMode AMode, bool& Result);
    // Result false and every value zero when there is no method or no mode matches.
    TPaintParam(const CPenMethodObj* APenMtd, bool& Result);
    ~TPaintParam();
    TPaintParam(const TPaintParam&) = delete;
    TPaintParam& operator=(const TPaintParam&) = delete;

    void SetDefaultParam(TPaintMode AMode);

    bool Read(const TPaintParam* AParam);
    bool Read(const TStroke* AStroke);
    bool Read(const CPenMethodObj* APenMtd);
    bool Read(const CGradeMapObj* AGradeMap, const CPenShapeObj* AShape, const SPenRenderAttr& AAttr,
              const SStrokeParam& AParam);
    bool Read(const CPenShapeObj* AShape);
    bool Read(const SPenParamZB2& AParam);

    bool Write(TStroke* AStroke) const;
    bool Write(SStrokeParam& AStrokeParam) const;
    bool Write(SPenRenderAttr& APenRenderAttr) const;
    bool Write(SPenParam& APenParam) const;
    bool Write(SPenAttr& APenAttr) const;
    bool Write(SGradeMapParam& AGradeMapParam) const;
    bool Write(CPenShapeObj* AShape) const;
    bool Write(CPenMethodObj* APenMtd) const;
    bool Write(SPenParamZB2& AParam) const;

    void SetIconImage(const TMTC* AImage);
    void SetShapeImage(const TChannel* AImage);
    void SetShapeImage(const uint8_t* AImage, const sSize& ASize);
    void GetShapeImageParam(TShapeImageParam& AParam) const;

    // The icon stretched over ARect of the image, whose alpha then becomes
    // the alpha of the image's fill colour. False for an empty rectangle.
    bool DrawIcon(TMemoryGraphic& AImage, const TRectL& ARect) const;
    bool DrawShape(TMemoryGraphic& AImage, TColor32 AHeavy, TColor32 ALight, bool AGradient, float AScale) const;

    std::string GetEffectName(int index) const;
    std::string GetEffectHint(int index) const;

    // ---- properties ----
    TPaintMode Mode() const { return FMode; }
    TPaintLevel PaintLevel() const { return FPaintLevel; }
    TPaintParamTypes SupportParams() const { return FSupportParams; }
    TPaintAirMapType SupportAirMaps() const { return FSupportAirMaps; }
    bool UserIcon() const { return FUserIcon; }
    const TMTC* IconImage() const;
    float Radius() const { return FUseShapeImage ? 0.0f : FRadius; }
    bool UseShapeImage() const { return FUseShapeImage; }
    const uint8_t* ShapeImage() const { return FShapeImage.empty() ? nullptr : FShapeImage.data(); }
    sSize ShapeImageSize() const { return FShapeImageSize; }
    float RealRadius() const;
    float RealRadiusMin() const;
    float RealRadiusMax() const;
    float ScaleMin() const;
    float ScaleMax() const;

    void setRadius(float v) { FRadius = v; }

    // Fields, in the record's order; the setters of the plain values are the
    // fields themselves.
    std::string FItemName;
    float FDensity = 0, FSpace = 0, FEffect1 = 0, FEffect2 = 0, FEffect3 = 0, FPrsGamma = 0;
    bool FPrsDensity = false, FPrsRadius = false, FUseGradient = false, FUseTone = false;
    TInterpolateType FInterpolateType = itLinear;
    int32_t FSmoothLevel = 0;
    float FRadius = 0, FMinRadius = 0, FWholeDrawRadius = 0, FHiDensityRadius = 0, FAspect = 0, FRotation = 0;
    TPaintAirMap FAirMap = pamLinear;
    float FFlat = 0, FAdd = 0;
    float FShapeImageScale = 0;
    bool FSmoothEdge = false, FDigitize = false;
    int32_t FShapeId = -1;

private:
    TPaintMode FMode = pmPencil1;
    TPaintLevel FPaintLevel = pl2;
    TPaintParamTypes FSupportParams = 0;
    TPaintAirMapType FSupportAirMaps = pamtNo;
    bool FUserIcon = false;
    std::unique_ptr<TMTC> FIconImage;
    bool FUseShapeImage = false;
    std::vector<uint8_t> FShapeImage;
    sSize FShapeImageSize{0, 0};

    void clearAll();
    void takeNibValues(const SGradeMapParam& map);
};

namespace modedef2 {

// The default row of a mode (rows outside TPaintMode read as pmPencil1's).
const TPaintParamR& defaultPaintParam(int pm);
// The default display name of a mode from the string table.
std::string getDefaultItemName(int pm);

void initShapeImageParam(TShapeImageParam& AParam);
// Fills the record from a nib preset, with a byte copy of its image of the
// record's own (freeShapeImageParam frees it). Nothing happens without a nib.
void getPenShapeImageParam(const CPenShapeObj* AShape, TShapeImageParam& AParam);
void freeShapeImageParam(TShapeImageParam& AParam);

// The density-profile graph in ARect, 4 x 4 supersampled.
bool drawAirMapProfile(TMemoryGraphic& AImage, const TRectL& ARect, TPaintAirMap AAirMap, float AFlat, float AAdd,
                       TColor32 AColor);
// The nib preview over the whole image.
bool drawShapeImage(TMemoryGraphic& AImage, const TShapeImageParam& AParam, TColor32 AHeavy, TColor32 ALight,
                    bool AGradient, float AScale);

}  // namespace modedef2
