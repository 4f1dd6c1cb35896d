/*
 * Holds one brush preset's settings and converts them to and from the other forms a brush can
 * take: another preset, a stroke, the old fixed record, pen method and pen shape objects with
 * their grade maps, and the stroke and render records. Most Read overloads first reset the object
 * to its mode's row in tblDefaultParam, then copy what the source carries, turning per mille, per
 * cent and tenth units into floats. The integer record writers turn them back through truncMul and
 * roundMul. The nib image is held as bytes that complement the nib channel and is converted
 * wherever a channel is read or written. The functions in modedef2 at the end draw previews: the
 * tool icon, an air-map profile curve and the nib shape.
 */
#include "brush/paint_param.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brush/nib_math.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke.h"
#include "recording/chunk_file.h"
#include "raster/channel.h"
#include "raster/mtc.h"
#include "raster/scale_image.h"
#include "raster/view_resample.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using nibMath::truncGuard;

namespace {

// Products are formed in double and truncated, never rounded.
int32_t truncMul(float v, double k) { return truncGuard(double(v) * k); }
// Adds 0.5 before truncating, so positive halves round up (2.5 gives 3), but negatives only move
// towards zero (-2.5 gives -2, -1.7 gives -1).
int32_t roundMul(float v, double k) { return truncGuard(double(v) * k + 0.5); }

// The initialiser is positional, so its order must follow TPaintParamR's field order. Every
// default row holds the same values apart from the air map, the interpolation type and the
// smoothing level.
constexpr TPaintParamR row(TPaintAirMap map, TInterpolateType it = itLinear, int32_t smooth = 0)
{
    return TPaintParamR{1.0f, 0.1f, 0, 0, 0, 1.0f, false, false, false, false, it, smooth, 1.0f, 0, 0, 0,
                        1.0f, 0,    map,  0, 0, 1.0f, false, false};
}

constexpr TPaintParamR kRowNo = row(pamNo);
constexpr TPaintParamR kRowLinear = row(pamLinear);
constexpr TPaintParamR kRowRoundTop = row(pamRoundTop);
// Differs from kRowLinear only in B-spline interpolation with smoothing level 2.
constexpr TPaintParamR kRowLevel5 = row(pamLinear, itBSpline, 2);

// One row pointer per paint mode, always indexed through modeRow. Modes 0, 1, 2 and 5 default to
// no profile; 6 to 8 to the round-top profile; 18 to 21 to the smoothed B-spline row; all others
// to linear.
const TPaintParamR* const tblDefaultParam[zbPaintModeCount] = {
    &kRowNo,       &kRowNo,       &kRowNo,       &kRowLinear,   &kRowLinear,   &kRowNo,
    &kRowRoundTop, &kRowRoundTop, &kRowRoundTop, &kRowLinear,   &kRowLinear,   &kRowLinear,
    &kRowLinear,   &kRowLinear,   &kRowLinear,   &kRowLinear,   &kRowLinear,   &kRowLinear,
    &kRowLevel5,   &kRowLevel5,   &kRowLevel5,   &kRowLevel5,
};

// Default names by tool kind, one per mode.
constexpr int tblDefaultName[zbPaintModeCount] = {
    zbStr::S_PM_NAME_PENCIL,     zbStr::S_PM_NAME_ERASER,    zbStr::S_PM_NAME_WATERCOLOR, zbStr::S_PM_NAME_AIRBRUSH,
    zbStr::S_PM_NAME_BLUR,       zbStr::S_PM_NAME_BLUR,      zbStr::S_PM_NAME_FINGERTIP,  zbStr::S_PM_NAME_BURN,
    zbStr::S_PM_NAME_DODGE,      zbStr::S_PM_NAME_PENCIL,    zbStr::S_PM_NAME_ERASER,     zbStr::S_PM_NAME_WATERCOLOR,
    zbStr::S_PM_NAME_AIRBRUSH,   zbStr::S_PM_NAME_BLUR,      zbStr::S_PM_NAME_FINGERTIP,  zbStr::S_PM_NAME_SPREAD,
    zbStr::S_PM_NAME_BURN,       zbStr::S_PM_NAME_DODGE,     zbStr::S_PM_NAME_PENCIL,     zbStr::S_PM_NAME_ERASER,
    zbStr::S_PM_NAME_WATERCOLOR, zbStr::S_PM_NAME_AIRBRUSH,
};

// Only the low 7 bits select the mode, and any result outside the table falls back to row 0. For
// example, 0x85 selects row 5.
int modeRow(int pm)
{
    pm &= 0x7F;
    return pm < zbPaintModeCount ? pm : 0;
}

// The old engines' profile of a user profile; one they have no word for
// (pamNo) paints with the flat 90 % profile, never as the "none" byte.
eAirMap oldAirMapOf(TPaintAirMap pam)
{
    // Turning pamNo into ABMAP_FLAT90 keeps the "none" value out of the stroke's m_abMap and out
    // of the old record's airMap byte.
    const eAirMap am = modedef2::paintAirMapToAirMap(pam);
    return am == modedef2::noAirMap ? ABMAP_FLAT90 : am;
}

// Nib bytes (255 = full paint, row 0 first) and the nib channel (0 = full
// ink) are each other's complement.
void nibBytesFromChannel(const TChannel& ch, uint8_t* dst)
{
    // dst must hold width × height bytes, packed row after row. The channel is read through seek
    // one row at a time, so its own row layout can differ from dst's.
    const int32_t w = ch.m_dwWidth;
    for (int32_t y = 0; y < ch.m_dwHeight; ++y) {
        const uint8_t* s = ch.seek(0, y);
        uint8_t* d = dst + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) d[x] = uint8_t(255 - s[x]);
    }
}

// The inverse of nibBytesFromChannel. src must hold the channel's width × height bytes, packed by
// row.
void channelFromNibBytes(const uint8_t* src, TChannel& ch)
{
    const int32_t w = ch.m_dwWidth;
    for (int32_t y = 0; y < ch.m_dwHeight; ++y) {
        const uint8_t* s = src + size_t(y) * size_t(w);
        uint8_t* d = ch.seek(0, y);
        for (int32_t x = 0; x < w; ++x) d[x] = uint8_t(255 - s[x]);
    }
}

}  // namespace

namespace modedef2 {

// Out-of-range modes get row 0's defaults, as in modeRow.
const TPaintParamR& defaultPaintParam(int pm) { return *tblDefaultParam[modeRow(pm)]; }

std::string getDefaultItemName(int pm) { return zbRes::loadString(tblDefaultName[modeRow(pm)]); }

}  // namespace modedef2

// ---------------------------------------------------------------------------

TPaintParam::TPaintParam(TPaintMode AMode)
{
    // SetDefaultParam never touches FShapeId, so every object built through this constructor
    // starts with id -1 until a Read sets it.
    FShapeId = -1;
    SetDefaultParam(AMode);
}

// A null source still yields a usable pencil preset, and Result is false because Read(nullptr)
// fails.
TPaintParam::TPaintParam(const TPaintParam* AParam, bool& Result) : TPaintParam(AParam ? AParam->Mode() : pmPencil1)
{
    Result = Read(AParam);
}

TPaintParam::TPaintParam(const TStroke* AStroke, bool& Result) : TPaintParam(pmPencil1) { Result = Read(AStroke); }

// Takes the given mode's defaults first, because the old record overwrites only the fields it
// stores.
TPaintParam::TPaintParam(const SPenParamZB2& AParam, TPaintMode AMode, bool& Result) : TPaintParam(AMode)
{
    Result = Read(AParam);
}

// Does not delegate, so that an unknown render attribute leaves the object cleared with Result
// false. Read(APenMtd) repeats the mode lookup and the reset to defaults.
TPaintParam::TPaintParam(const CPenMethodObj* APenMtd, bool& Result)
{
    TPaintMode pm = pmPencil1;
    if (!APenMtd || !modedef2::getPenMethodPaintMode(pm, APenMtd->getRenderAttr())) {
        clearAll();
        Result = false;
        return;
    }
    FShapeId = -1;
    SetDefaultParam(pm);
    Result = Read(APenMtd);
}

TPaintParam::~TPaintParam() = default;

// Leaves a zeroed object: density 0, FShapeId 0 (not the constructors' -1), no icon and no nib
// image.
void TPaintParam::clearAll()
{
    FItemName.clear();
    FDensity = FSpace = FEffect1 = FEffect2 = FEffect3 = FPrsGamma = 0;
    FPrsDensity = FPrsRadius = FUseGradient = FUseTone = false;
    FInterpolateType = itLinear;
    FSmoothLevel = 0;
    FRadius = FMinRadius = FWholeDrawRadius = FHiDensityRadius = FAspect = FRotation = 0;
    FAirMap = pamLinear;
    FFlat = FAdd = FShapeImageScale = 0;
    FSmoothEdge = FDigitize = false;
    FShapeId = 0;
    FMode = pmPencil1;
    FPaintLevel = pl1;
    FSupportParams = 0;
    FSupportAirMaps = pamtNo;
    SetIconImage(nullptr);
    SetShapeImage(nullptr);
}

// The mode is stored as the clamped row number, so an invalid mode becomes mode 0 everywhere. The
// icon and nib image are dropped, while FShapeId is left unchanged.
void TPaintParam::SetDefaultParam(TPaintMode AMode)
{
    const int r = modeRow(AMode);
    FMode = TPaintMode(r);
    FPaintLevel = modedef2::paintModeToPaintLevel(r);
    FSupportParams = modedef2::paintModeSupportParams(r);
    FSupportAirMaps = modedef2::paintModeToPaintAirMapType(r);
    SetIconImage(nullptr);
    SetShapeImage(nullptr);
    const TPaintParamR& d = *tblDefaultParam[r];
    FDensity = d.Density;
    FSpace = d.Space;
    FEffect1 = d.Effect1;
    FEffect2 = d.Effect2;
    FEffect3 = d.Effect3;
    FPrsGamma = d.PrsGamma;
    FPrsDensity = d.PrsDensity;
    FPrsRadius = d.PrsRadius;
    FUseGradient = d.UseGradient;
    FUseTone = d.UseTone;
    FInterpolateType = d.InterpolateType;
    FSmoothLevel = d.SmoothLevel;
    FRadius = d.Radius;
    FMinRadius = d.MinRadius;
    FWholeDrawRadius = d.WholeDrawRadius;
    FHiDensityRadius = d.HiDensityRadius;
    FAspect = d.Aspect;
    FRotation = d.Rotation;
    FAirMap = d.AirMap;
    FFlat = d.Flat;
    FAdd = d.Add;
    FShapeImageScale = d.ShapeImageScale;
    FSmoothEdge = d.SmoothEdge;
    FDigitize = d.Digitize;
    FItemName = modedef2::getDefaultItemName(r);
}

// Falls back to the mode's stock icon unless a user icon is actually held.
const TMTC* TPaintParam::IconImage() const
{
    if (FUserIcon && FIconImage) return FIconImage.get();
    return modedef2::getDefaultToolIcon(FMode);
}

// With a nib image, the allowed scale range depends on the image size. Without one, the fixed
// range 0.01 to 5 applies.
float TPaintParam::ScaleMin() const
{
    if (!FUseShapeImage) return 0.01f;
    float mn, mx;
    modedef2::getShapeImageScaleRange(mn, mx, FShapeImageSize);
    return mn;
}

float TPaintParam::ScaleMax() const
{
    if (!FUseShapeImage) return 5.0f;
    float mn, mx;
    modedef2::getShapeImageScaleRange(mn, mx, FShapeImageSize);
    return mx;
}

// With a nib image, the radius is half the longer image side times the scale. For example, a 64×32
// image at scale 1.5 gives 64 × 1.5 × 0.5 = 48.
float TPaintParam::RealRadius() const
{
    if (!FUseShapeImage) return FRadius;
    return float(std::max(FShapeImageSize.x, FShapeImageSize.y)) * FShapeImageScale * 0.5f;
}

float TPaintParam::RealRadiusMin() const
{
    if (!FUseShapeImage) return 0.1f;
    return float(std::max(FShapeImageSize.x, FShapeImageSize.y)) * ScaleMin() * 0.5f;
}

float TPaintParam::RealRadiusMax() const
{
    if (!FUseShapeImage) return 500.0f;
    return float(std::max(FShapeImageSize.x, FShapeImageSize.y)) * ScaleMax() * 0.5f;
}

// Returning early on the same pointer matters: the reset below would otherwise destroy the source
// before it could be copied.
void TPaintParam::SetIconImage(const TMTC* AImage)
{
    if (AImage && AImage == FIconImage.get()) return;
    FIconImage.reset();
    if (AImage && AImage->isEnable()) {
        auto copy = std::make_unique<TMTC>(*AImage);
        // The copy is kept only if it is itself enabled. FUserIcon then records whether any copy
        // is held.
        if (copy->isEnable()) FIconImage = std::move(copy);
    }
    FUserIcon = FIconImage != nullptr;
}

void TPaintParam::SetShapeImage(const TChannel* AImage)
{
    // The image is cleared first, so null or disabled input leaves the object with no nib image
    // instead of the old one.
    FShapeImage.clear();
    FShapeImageSize = {0, 0};
    FUseShapeImage = false;
    if (!AImage || !AImage->isEnable()) return;
    const int32_t w = AImage->m_dwWidth, h = AImage->m_dwHeight;
    FShapeImage.resize(size_t(w) * size_t(h));
    nibBytesFromChannel(*AImage, FShapeImage.data());
    FShapeImageSize = {w, h};
    FUseShapeImage = true;
}

// The bytes are already in nib form (not complemented) and are copied as they are. AImage must
// hold ASize.x × ASize.y bytes.
void TPaintParam::SetShapeImage(const uint8_t* AImage, const sSize& ASize)
{
    FShapeImage.clear();
    FShapeImageSize = {0, 0};
    FUseShapeImage = false;
    if (!AImage || ASize.x <= 0 || ASize.y <= 0) return;
    FShapeImage.assign(AImage, AImage + size_t(ASize.x) * size_t(ASize.y));
    FShapeImageSize = ASize;
    FUseShapeImage = true;
}

void TPaintParam::GetShapeImageParam(TShapeImageParam& p) const
{
    p.Radius = FRadius;
    p.MinRadius = FMinRadius;
    p.Aspect = FAspect;
    p.Rotation = FRotation;
    p.AirMap = FAirMap;
    p.Flat = FFlat;
    p.Add = FAdd;
    p.UseShapeImage = FUseShapeImage;
    // The pointer refers to this object's own buffer. It stays valid only while the nib image is
    // unchanged and must not be given to freeShapeImageParam, which uses delete[].
    p.ShapeImage = FUseShapeImage ? const_cast<uint8_t*>(FShapeImage.data()) : nullptr;
    p.ShapeImageSize = FShapeImageSize;
    p.ShapeImageScale = FShapeImageScale;
    p.Digitize = FDigitize;
}

// ---- conversions in --------------------------------------------------------

bool TPaintParam::Read(const TPaintParam* a)
{
    // A null source fails. Reading from itself succeeds without changing anything, because the
    // reset below would otherwise wipe the source before the copy.
    if (!a || a == this) return a == this;
    // The support flags and mode come from the source's mode through this reset, which also clears
    // icon and nib image before they are copied again below.
    SetDefaultParam(a->Mode());
    FItemName = a->FItemName;
    FDensity = a->FDensity;
    FSpace = a->FSpace;
    FEffect1 = a->FEffect1;
    FEffect2 = a->FEffect2;
    FEffect3 = a->FEffect3;
    FPrsGamma = a->FPrsGamma;
    FPrsDensity = a->FPrsDensity;
    FPrsRadius = a->FPrsRadius;
    FUseGradient = a->FUseGradient;
    FUseTone = a->FUseTone;
    FRadius = a->FRadius;
    FMinRadius = a->FMinRadius;
    FWholeDrawRadius = a->FWholeDrawRadius;
    FHiDensityRadius = a->FHiDensityRadius;
    FAspect = a->FAspect;
    FRotation = a->FRotation;
    FAirMap = a->FAirMap;
    FFlat = a->FFlat;
    FAdd = a->FAdd;
    FSmoothEdge = a->FSmoothEdge;
    FDigitize = a->FDigitize;
    FSmoothLevel = a->FSmoothLevel;
    FInterpolateType = a->FInterpolateType;
    if (a->FUserIcon) SetIconImage(a->FIconImage.get());
    if (a->FUseShapeImage) {
        SetShapeImage(a->ShapeImage(), a->FShapeImageSize);
        FShapeImageScale = a->FShapeImageScale;
    } else {
        // Without a nib image, the scale goes back to 1 whatever the source held.
        FShapeImageScale = 1.0f;
    }
    FShapeId = a->FShapeId;
    return true;
}

bool TPaintParam::Read(const TStroke* s)
{
    if (!s) return false;
    // The lookup starts from the current mode.
    TPaintMode pm = FMode;
    modedef2::drawModeToPaintMode(s->m_drawMode, pm);
    SetDefaultParam(pm);
    FDensity = s->getOpaque();
    FEffect1 = s->m_penEffect;
    FEffect2 = s->m_penEnv;
    FEffect3 = s->m_penSpeed;
    FPrsGamma = s->m_penGamma;
    FSmoothEdge = s->m_penIfEdge;
    FPrsRadius = s->m_penIfSize;
    FPrsDensity = s->m_penIfTrans;
    // A stroke has no name, icon or nib, so those stay at the mode defaults set just above.
    FRadius = s->m_penWidth;
    // The stroke keeps the minimum radius in per cent, the preset as a fraction: 50 becomes 0.5.
    FMinRadius = s->m_penMin / 100.0f;
    FSpace = s->getPenSpacing();
    return true;
}

bool TPaintParam::Read(const CPenMethodObj* m)
{
    TPaintMode pm;
    if (!m || !modedef2::getPenMethodPaintMode(pm, m->getRenderAttr())) return false;
    SetDefaultParam(pm);
    FItemName = zbFile::utf16ToUtf8(m->Name());
    const SPenMethodData& d = m->methodData;
    FUseGradient = d.renderOpt.enbGrad != 0;
    FUseTone = d.renderOpt.enbTone != 0;
    const SStrokeParam sp = d.strokeParam;
    FPrsRadius = sp.enbPrsRadius != 0;
    FPrsDensity = sp.enbPrsOpaque != 0;
    FWholeDrawRadius = float(sp.everyFreqR);
    FHiDensityRadius = float(sp.highDensityR);
    FSmoothLevel = sp.smooth;
    // Any interpolation type other than B-spline is read as linear.
    FInterpolateType = sp.interpolateType == itBSpline ? itBSpline : itLinear;
    // Opacity and spacing are per mille (750 becomes 0.75), pressure gamma per cent.
    FDensity = float(sp.opaque) / 1000.0f;
    FSpace = float(sp.spacing) / 1000.0f;
    FPrsGamma = float(sp.prsGamma) / 100.0f;
    // Effect1 and Effect2 share param1 as its low and high 16 bits, and Effect3 is param2's low
    // half. For example, 0x00030002 gives Effect1 2 and Effect2 3.
    const uint32_t p1 = uint32_t(d.renderAttr.param1.all), p2 = uint32_t(d.renderAttr.param2.all);
    FEffect1 = float(p1 & 0xFFFF);
    FEffect2 = float(p1 >> 16);
    FEffect3 = float(p2 & 0xFFFF);
    SetIconImage(m->hasIcon() ? m->getOrgIconTC() : nullptr);
    // The result is that of the shape read, so a method without a shape fails even though every
    // other field has already been taken.
    return Read(m->getShapeObj());
}

// Flat and add rates are stored per mille: 900 becomes 0.9.
void TPaintParam::takeNibValues(const SGradeMapParam& map)
{
    FAirMap = modedef2::gradeMapToPaintAirMap(map.mapType);
    FFlat = float(map.flatRate) / 1000.0f;
    FAdd = float(map.addRate) / 1000.0f;
}

// Smoothing, interpolation, gradient and tone are not read here and stay at the mode defaults.
bool TPaintParam::Read(const CGradeMapObj* g, const CPenShapeObj* shp, const SPenRenderAttr& attr,
                       const SStrokeParam& sp)
{
    if (!g || !shp) return false;
    const TPaintMode pm = modedef2::renderAttrToPaintMode(attr);
    if (pm == mode::noPaintMode) return false;
    SetDefaultParam(pm);
    FPrsRadius = sp.enbPrsRadius != 0;
    FPrsDensity = sp.enbPrsOpaque != 0;
    FWholeDrawRadius = float(sp.everyFreqR);
    FHiDensityRadius = float(sp.highDensityR);
    FDensity = float(sp.opaque) / 1000.0f;
    FSpace = float(sp.spacing) / 1000.0f;
    FPrsGamma = float(sp.prsGamma) / 100.0f;
    const uint32_t p1 = uint32_t(attr.param1.all), p2 = uint32_t(attr.param2.all);
    FEffect1 = float(p1 & 0xFFFF);
    FEffect2 = float(p1 >> 16);
    FEffect3 = float(p2 & 0xFFFF);
    const bool r = Read(shp);
    // Runs after the shape read, so the separate grade map's values replace the shape's own.
    takeNibValues(g->mapParam);
    return r;
}

// Unlike most Read overloads, this one does not reset to defaults; it overwrites only the nib
// fields on top of whatever the object holds.
bool TPaintParam::Read(const CPenShapeObj* shp)
{
    if (!shp) return false;
    FDigitize = shp->isAntiOff();
    const SPenParam pp = shp->getPenParam();
    FMinRadius = float(pp.radiusMin) / 1000.0f;
    FAspect = float(pp.flatRate) / 1000.0f;
    // The shape keeps the angle in tenths of a degree: 450 becomes 45.0.
    FRotation = float(pp.degree) / 10.0f;
    takeNibValues(shp->getGradeMap());
    FSmoothEdge = false;
    if (shp->hasImage()) {
        SetShapeImage(shp->Image());
        FShapeImageScale = shp->getImageScale();
    } else {
        // The radius is read only without an image. With an image, FRadius keeps its previous
        // value and the size comes from the image and its scale.
        FRadius = float(pp.radius) / 100.0f;
        SetShapeImage(nullptr);
        FShapeImageScale = 1.0f;
    }
    FShapeId = shp->ID();
    return true;
}

bool TPaintParam::Read(const SPenParamZB2& p)
{
    // The old record holds only these fields; the object keeps the rest
    // (its name, icon, nib, smoothing), which the record cannot carry.
    FDensity = p.opaque;
    FSpace = p.spacing;
    FEffect1 = p.effect;
    FEffect2 = p.env;
    FEffect3 = p.speed;
    FPrsGamma = p.gamma;
    FPrsDensity = p.ifTrans;
    FPrsRadius = p.ifSize;
    FUseGradient = p.useGrad;
    FUseTone = p.useTone;
    FRadius = p.width;
    FMinRadius = p.min / 100.0f;
    // When a mode supports both, only the air map is taken, and FSmoothEdge keeps its value.
    if (ppHas(FSupportParams, ppAirMap))
        FAirMap = modedef2::airMapToPaintAirMap(p.airMap);
    else if (ppHas(FSupportParams, ppSmoothEdge))
        FSmoothEdge = p.ifEdge;
    return true;
}

// ---- conversions out -------------------------------------------------------

bool TPaintParam::Write(TStroke* s) const
{
    if (!s) return false;
    const TDrawMode dm = modedef2::paintModeToDrawMode(FMode);
    // A mode with no draw mode leaves the stroke's draw mode as it was.
    if (dm != modedef2::noDrawMode) s->SetDrawMode(dm);
    s->setOpaque(FDensity);
    s->SetPenEffect(FEffect1);
    s->SetPenEnv(FEffect2);
    s->SetPenGamma(FPrsGamma);
    s->SetPenIfEdge(FSmoothEdge);
    s->SetPenIfSize(FPrsRadius);
    s->SetPenIfTrans(FPrsDensity);
    s->SetPenMin(FMinRadius * 100.0f);
    s->setPenSpacing(FSpace);
    s->SetPenSpeed(FEffect3);
    s->SetPenWidth(FRadius);
    // The stroke gets the old-engine profile, so "no profile" reaches it as ABMAP_FLAT90.
    if (ppHas(FSupportParams, ppAirMap))
        s->m_abMap = oldAirMapOf(FAirMap);
    else if (ppHas(FSupportParams, ppSmoothEdge))
        s->SetPenIfEdge(FSmoothEdge);
    // Gradation and tone are switched only on strokes that support them.
    if (s->isGradationSupported()) s->switchGradation(FUseGradient, true);
    if (s->isScreenToneSupported()) s->switchScreenTone(FUseTone, true);
    return true;
}

bool TPaintParam::Write(SStrokeParam& p) const
{
    initStrokeParam(p);
    p.enbPrsOpaque = FPrsDensity ? 1 : 0;
    p.enbPrsRadius = FPrsRadius ? 1 : 0;
    // Truncated, not rounded: 0.7555 becomes 755.
    p.opaque = truncMul(FDensity, 1000.0);
    // A preset's spacing beyond the record's range is held to it, not wrapped.
    p.spacing = int32_t(std::clamp<int64_t>(int64_t(roundMul(FSpace, 100.0)) * 10, INT32_MIN, INT32_MAX));
    // Truncated to whole per cent: 1.239 becomes 123.
    p.prsGamma = truncMul(FPrsGamma, 100.0);
    // The two radius thresholds are rounded to whole values.
    p.everyFreqR = roundMul(FWholeDrawRadius, 1.0);
    p.highDensityR = roundMul(FHiDensityRadius, 1.0);
    p.smooth = FSmoothLevel;
    p.interpolateType = FInterpolateType;
    return true;
}

bool TPaintParam::Write(SPenRenderAttr& a) const
{
    // Fails when the mode has no render attribute, leaving the parameter words untouched.
    if (!modedef2::paintModeToRenderAttr(FMode, a)) return false;
    // Each effect is rounded, then held to 0..65535 so it cannot spill into the other half of the
    // word. For example, 2.6 gives 3 and -5 gives 0.
    const auto word = [](float v) { return uint32_t(std::clamp(roundMul(v, 1.0), 0, 0xFFFF)); };
    a.param1.all = int32_t(word(FEffect1) | word(FEffect2) << 16);
    a.param2.all = int32_t(word(FEffect3));
    return true;
}

bool TPaintParam::Write(SPenParam& p) const
{
    // With a nib image, the radius field carries the image scale in per cent (1.5 gives 150)
    // instead of a radius.
    initPenParam(p, 10.0f);
    if (FUseShapeImage)
        setRadiusSingle(p, FShapeImageScale * 100.0f);
    else
        setRadiusSingle(p, FRadius);
    setRadiusMinRate(p, FMinRadius);
    setFlatRateSingle(p, FAspect);
    setDegreeSingle(p, FRotation);
    return true;
}

bool TPaintParam::Write(SPenAttr& a) const
{
    // Only antiOff is set.
    a.antiOff = FDigitize ? 1 : 0;
    return true;
}

bool TPaintParam::Write(SGradeMapParam& g) const
{
    g.mapType = GMAP_LINEAR;
    // Both rates are rounded per mille and held to 0..1000. For example, 1.2 gives 1000.
    g.flatRate = std::clamp(roundMul(FFlat, 1000.0), 0, 1000);
    g.addRate = std::clamp(roundMul(FAdd, 1000.0), 0, 1000);
    const int pam = FAirMap & 0x7F;
    // The mask mirrors modeRow's: only the low 7 bits name the profile.
    if (pam != pamFlat && pam != pamNo && pam < zbPaintAirMapCount) {
        g.mapType = uint8_t(modedef2::paintAirMapToGradeMap(pam));
        return true;
    }
    // No grade map stands for these: a substitute the engines can paint.
    // "No profile" on an old-style tool paints like the flat profile there,
    // never as the "none" byte a nib builder would read as a curve index.
    switch (FSupportAirMaps) {
    // For pamt2 modes, the substitute is the linear map with a 90 % flat rate, like the old
    // ABMAP_FLAT90 profile. For pamt4 modes, the linear map keeps the rounded rates.
    case pamt2: g.flatRate = 900; break;
    case pamt4: break;
    default:
        if (FSmoothEdge)
            g.mapType = GMAP_CIRCLE;
        else
            g.flatRate = 900;
        break;
    }
    // The substitute is written even though the result is false.
    return false;
}

bool TPaintParam::Write(CPenShapeObj* shp) const
{
    if (!shp) return false;
    // The image is cleared first, so a preset without a nib image does not leave the shape's old
    // one in place.
    shp->clearImage();
    SPenParam pp;
    SPenAttr pa;
    SGradeMapParam gm;
    // The bitwise & runs all three writers. Any false, including Write(SGradeMapParam)'s
    // substitute case, returns before setData.
    const bool ok = Write(pp) & Write(pa) & Write(gm);
    if (!ok) return false;
    shp->setData(&gm, &pp, &pa);
    if (FUseShapeImage) {
        TChannel ch(FShapeImageSize.x, FShapeImageSize.y);
        if (!ch.isEnable()) return false;
        channelFromNibBytes(FShapeImage.data(), ch);
        if (!shp->setImage(&ch, false)) return false;
        // The shape's zoom takes the image scale in whole per cent, rounded: 1.234 gives 123.
        shp->changeZoom(roundMul(FShapeImageScale, 100.0));
    }
    shp->__setID(FShapeId);
    return true;
}

bool TPaintParam::Write(CPenMethodObj* m) const
{
    if (!m) return false;
    // A method without a shape gets a new empty one before the shape is written.
    if (!m->getShapeObj()) m->attachShape(std::make_unique<CPenShapeObj>());
    // The shape is written first; a later failure leaves that shape write in place.
    if (!Write(m->getShapeObj())) return false;
    SPenRenderAttr ra;
    if (!Write(ra)) return false;
    SStrokeParam sp;
    if (!Write(sp)) return false;
    SPenRenderOpt ro{uint8_t(FUseGradient ? 1 : 0), uint8_t(FUseTone ? 1 : 0)};
    const bool r = m->setData(&ra, &ro, &sp);
    // The icon and name are set only when setData accepts the records.
    if (r) {
        m->setIcon(FUserIcon ? FIconImage.get() : nullptr);
        m->setName(zbFile::utf8ToUtf16(FItemName));
    }
    return r;
}

bool TPaintParam::Write(SPenParamZB2& p) const
{
    p.opaque = FDensity;
    p.spacing = FSpace;
    p.effect = FEffect1;
    p.env = FEffect2;
    p.speed = FEffect3;
    p.gamma = FPrsGamma;
    p.ifTrans = FPrsDensity;
    p.ifSize = FPrsRadius;
    p.useGrad = FUseGradient;
    p.useTone = FUseTone;
    p.width = FRadius;
    p.min = FMinRadius * 100.0f;
    if (ppHas(FSupportParams, ppAirMap))
        p.airMap = int32_t(oldAirMapOf(FAirMap) & 0x7F);
    else if (ppHas(FSupportParams, ppSmoothEdge))
        p.ifEdge = FSmoothEdge;
    return true;
}

// The palette's names: they may differ from the brush editor's.
std::string TPaintParam::GetEffectName(int index) const { return modedef2::getPaletteEffectCaption(FMode, index); }

std::string TPaintParam::GetEffectHint(int index) const
{
    const std::string n = GetEffectName(index);
    char buf[256];
    // The hint format takes the name for both of its string conversions, and snprintf cuts the
    // result to 255 characters.
    std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_PM_EFFECT_HINT), n.c_str(), n.c_str());
    return buf;
}

// ---- previews --------------------------------------------------------------

bool TPaintParam::DrawIcon(TMemoryGraphic& img, const TRectL& r) const
{
    // The icon is first scaled into a transparent w×h buffer the size of r.
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0 || !img.GetPrepared()) return false;
    TMTC tc(w, h);
    if (!tc.isEnable()) return false;
    tc.fillAllRGBA(0);
    const TMTC* icon = IconImage();
    if (icon && icon->isEnable()) gutil::scaleImageToFit(&tc, icon, false, 0);
    int32_t dx, dy, dw, dh;
    // Only the part of r that CalcDrawRect keeps is copied. dx - r.left and dy - r.top map that
    // part back to its place in the buffer.
    if (!img.CalcDrawRect(dx, dy, dw, dh, r)) return false;
    const uint8_t a = uint8_t(img.FColor >> 24);
    for (int32_t y = 0; y < dh; ++y) {
        const uint8_t* s = tc.seek(dx - r.left, dy - r.top + y);
        PColor32 d = img.Seek(dx, dy + y);
        // The buffer's first three bytes go to the low, middle and high bytes of each pixel. The
        // alpha byte always comes from img.FColor, not from the icon.
        for (int32_t x = 0; x < dw; ++x, s += 4) d[x] = TColor32(s[0] | s[1] << 8 | s[2] << 16 | uint32_t(a) << 24);
    }
    return true;
}

bool TPaintParam::DrawShape(TMemoryGraphic& img, TColor32 heavy, TColor32 light, bool gradient, float scale) const
{
    TShapeImageParam p;
    GetShapeImageParam(p);
    // Draws from the object's own nib buffer, which GetShapeImageParam lends without copying.
    return modedef2::drawShapeImage(img, p, heavy, light, gradient, scale);
}

// ---- unit routines ---------------------------------------------------------

namespace modedef2 {

void initShapeImageParam(TShapeImageParam& p) { p = TShapeImageParam{}; }

// A null shape leaves p untouched. With an image, p.ShapeImage is allocated with new[] and must be
// released with freeShapeImageParam.
void getPenShapeImageParam(const CPenShapeObj* shp, TShapeImageParam& p)
{
    if (!shp) return;
    const SPenParam pp = shp->getPenParam();
    const SGradeMapParam gm = shp->getGradeMap();
    p.Radius = shp->getRealRadiusSingle();
    // Minimum radius, aspect and rates are per mille, the angle in tenths of a degree, as in
    // Read(CPenShapeObj).
    p.MinRadius = float(pp.radiusMin) / 1000.0f;
    p.Aspect = float(pp.flatRate) / 1000.0f;
    p.Rotation = float(pp.degree) / 10.0f;
    p.AirMap = gradeMapToPaintAirMap(gm.mapType);
    p.Flat = float(gm.flatRate) / 1000.0f;
    p.Add = float(gm.addRate) / 1000.0f;
    p.Digitize = shp->isAntiOff();
    p.UseShapeImage = shp->hasImage();
    if (p.UseShapeImage) {
        const TChannel* ch = shp->Image();
        p.ShapeImageSize = {ch->m_dwWidth, ch->m_dwHeight};
        p.ShapeImageScale = shp->getImageScale();
        p.ShapeImage = new uint8_t[size_t(ch->m_dwWidth) * size_t(ch->m_dwHeight)];
        nibBytesFromChannel(*ch, p.ShapeImage);
    } else {
        p.ShapeImage = nullptr;
        p.ShapeImageSize = {0, 0};
        p.ShapeImageScale = 1.0f;
    }
}

// Also resets the size, scale and image flag, so a freed param reads as one without an image.
void freeShapeImageParam(TShapeImageParam& p)
{
    delete[] p.ShapeImage;
    p.ShapeImage = nullptr;
    p.UseShapeImage = false;
    p.ShapeImageSize = {0, 0};
    p.ShapeImageScale = 1.0f;
}

bool drawAirMapProfile(TMemoryGraphic& img, const TRectL& r, TPaintAirMap map, float flat, float add, TColor32 col)
{
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // r must lie wholly inside img; otherwise nothing is drawn.
    if (w <= 0 || h <= 0 || !img.GetPrepared() || r.left < 0 || r.top < 0 || r.right > img.FWidth ||
        r.bottom > img.FHeight)
        return false;
    const Appearance::TMapProc proc = getAirMapProc(map);
    // Filled sample rows per sample column.
    std::vector<int32_t> fill(size_t(4) * size_t(w));
    for (int32_t i = 0; i < 4 * w; ++i) {
        // There are four sample columns per pixel. t runs from 1 at the left edge to 0 at sample
        // 2w and back towards 1 at the right. For example, with w = 10, sample 20 gives t = 0,
        // sample 21 gives d = 18 and t = 0.1, and sample 39 gives t = 1.
        const int32_t d = i <= 2 * w ? i : std::max(4 * w - i - 1, 0);
        const float t = std::max(0.0f, 1.0f - float(d) / float(2 * w));
        const float v = Appearance::mapFalloff(proc, t, flat, add);
        // Each sample stores how many of the 4h sub-rows the curve fills from the bottom. For
        // example, with h = 10 and v = 0.5, it fills 20 sub-rows.
        fill[size_t(i)] = truncGuard(double(v) * 4.0 * h + 0.5);
    }
    const uint8_t nc[3] = {uint8_t(col), uint8_t(col >> 8), uint8_t(col >> 16)};
    for (int32_t py = 0; py < h; ++py) {
        // Rows count from the bottom edge up.
        PColor32 row = img.Seek(r.left, r.bottom - 1 - py);
        for (int32_t px = 0; px < w; ++px) {
            int32_t n = 0;
            for (int32_t sx = 0; sx < 4; ++sx) {
                const int32_t f = fill[size_t(px * 4 + sx)];
                // Each pixel has four sub-rows per sample column, so coverage is out of 16. With f
                // = 20, pixel row 4 counts 4 sub-rows in that column and row 5 counts none.
                n += std::clamp(f - py * 4, 0, 4);
            }
            const float cov = float(n) / 16.0f;
            uint32_t p = row[px];
            uint32_t out = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const int32_t old = int32_t((p >> (8 * c)) & 0xFF);
                // Moves each channel linearly from the old colour towards col by the coverage. The
                // pixel ends fully opaque.
                const int32_t v = old + int32_t(float(nc[c] - old) * cov);
                out |= uint32_t(v & 0xFF) << (8 * c);
            }
            row[px] = out;
        }
    }
    return true;
}

bool drawShapeImage(TMemoryGraphic& img, const TShapeImageParam& p, TColor32 heavy, TColor32 light, bool gradient,
                    float scale)
{
    if (!img.GetPrepared()) return false;
    // The whole image is cleared before drawing, so only the nib is left.
    img.Clear();
    const Appearance::TBlendProc blend = p.Digitize ? Appearance::blendCopy : Appearance::blendLinear;
    // The centre lies between pixels: a 64-pixel width gives 31.5.
    const Appearance::TPointSingle c{float(img.FWidth) / 2.0f - 0.5f, float(img.FHeight) / 2.0f - 0.5f};
    const float angle = float(double(p.Rotation) * M_PI / 180.0);
    const Appearance::TMapProc curve = getAirMapProc(p.AirMap);
    if (!p.UseShapeImage) {
        // Without a nib image, the ellipse has the scaled radius across and the radius times the
        // aspect down.
        const float rx = p.Radius * scale;
        const Appearance::TPointSingle rad{rx, rx * p.Aspect};
        if (gradient)
            return img.GradientEllipse(c, rad, angle, heavy, curve, p.Flat, p.Add, blend, Appearance::blendKeep);
        return img.FillEllipse(c, rad, p.MinRadius, angle, heavy, light, blend, Appearance::blendKeep);
    }
    const int32_t cx = p.ShapeImageSize.x, cy = p.ShapeImageSize.y;
    if (!p.ShapeImage || cx <= 0 || cy <= 0) return false;
    if (!p.Digitize) {
        // The √2 factor makes the ellipse pass through the corners of the image box, since (1/√2)²
        // + (1/√2)² = 1; only the height is then scaled by the aspect.
        const float k = float(M_SQRT2) * p.ShapeImageScale * scale;
        const Appearance::TPointSingle rad{k * float(cx) / 2.0f, k * float(cy) / 2.0f * p.Aspect};
        if (!img.GradientEllipse(c, rad, angle, heavy, curve, p.Flat, p.Add, Appearance::blendLinear,
                                 Appearance::blendKeep))
            return false;
    }
    std::vector<uint8_t> buf(size_t(img.FWidth) * size_t(img.FHeight), 0);
    const float zoom = p.ShapeImageScale * scale;
    // The nib bytes are scaled about the image centre, with the height zoom multiplied by the
    // aspect, and turned by the negated angle.
    if (!gutil::scaleRotateBytes(buf.data(), p.ShapeImage, sSize{img.FWidth, img.FHeight}, p.ShapeImageSize,
                          TPoint{cx / 2, cy / 2}, -angle, zoom, zoom * p.Aspect, 0))
        return false;
    const TColor32 fillCol = img.FColor;
    for (int32_t y = 0; y < img.FHeight; ++y) {
        PColor32 row = img.Seek(0, y);
        const uint8_t* b = &buf[size_t(y) * size_t(img.FWidth)];
        for (int32_t x = 0; x < img.FWidth; ++x) {
            // When digitized, the byte is used as it is, in the heavy colour with copy blending;
            // otherwise its complement is used, in img.FColor with linear blending. Zero coverage
            // leaves the pixel as it is.
            const uint8_t v = p.Digitize ? b[x] : uint8_t(255 - b[x]);
            if (v == 0) continue;
            const TColor32 col = p.Digitize ? heavy : fillCol;
            const float a = float(v) / 255.0f;
            uint32_t out = 0xFF000000u;
            for (int ch = 0; ch < 3; ++ch)
                out |= uint32_t(blend(uint8_t(row[x] >> (8 * ch)), uint8_t(col >> (8 * ch)), a)) << (8 * ch);
            row[x] = out;
        }
    }
    return true;
}

}  // namespace modedef2
