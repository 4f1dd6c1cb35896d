/*
 * Paints the dabs of a stroke onto a colour image or an 8-bit channel, using the round, elliptic
 * or image nib held in penParam, penAttr and the shape map. startRender sets up per-stroke state
 * for the render mode: the watercolour start colour, the blur ring, the rub pen or the gamma
 * table. render or render1 then paints one dab at a time, and endRender puts back the image nib's
 * zoom. Each dab goes through prepareDab, which builds the shape and the clipped pixel rectangle
 * in renderParam. A kernel picked by the render mode then walks that rectangle, weighs each pixel
 * with weightAt and writes it through Paper's put functions, which some modes swap for the length
 * of their case.
 */
#include "brush/pen_render.h"

#include <algorithm>
#include <cmath>

#include "brush/ex_paint2.h"
#include "brush/nib_math.h"
#include "brush/stroke.h"
#include "document/layer_mode.h"
#include "document/paint_procs.h"
#include "platform/zb_config.h"
#include "raster/block_vmtc.h"
#include "raster/ex_utils.h"
#include "raster/paper_pixel.h"
#include "raster/std_paint.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// 1.0 in the 16.16 format used for positions, half sizes and pressure.
constexpr int32_t kOne = 0x10000;
// Positions and half extents beyond these do not fit the 16.16 arithmetic
// (images stay below 32768 pixels, nibs below CPenShape::kMaxDiameter).
constexpr float kMaxPos = 32000.0f;
constexpr float kMaxHalf = 4096.0f;

// Guards each float before it is clamped or cast to an integer, because NaN passes through
// std::clamp unchanged.
bool finite(float v) { return std::isfinite(v); }

uint32_t clampInfluence(uint32_t v) { return std::min<uint32_t>(v, 100); }

// a moved towards b by w / 255.
uint32_t blendTowards(uint32_t a, uint32_t b, uint32_t w)
{
    sBGRA p;
    p.all = a;
    stdPaint::putAlphaRGB(&p, b, w);
    return p.all;
}

using exPaint2::SColumnSum;

// One column of the blur window over rows y0..y1; lastA is the alpha of the
// last pixel read.
SColumnSum columnSum(const CBlockVMTC& img, int32_t x, int32_t y0, int32_t y1, bool premul, uint32_t& lastA)
{
    // Picks the premultiplied or plain column sum at run time. kernelBlur asks for premultiplied
    // sums when it weights by alpha.
    return premul ? exPaint2::columnSum<true>(img, x, y0, y1, &lastA) : exPaint2::columnSum<false>(img, x, y0, y1, &lastA);
}

void warnOutOfMemory()
{
    std::string text = zbRes::loadString(zbStr::S_RENDER_OUT_OF_MEMORY);
    // Only the first %s is replaced with the blur's name; a message without one is shown as
    // loaded.
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, zbRes::loadString(zbStr::S_RENDER_BLUR));
    zbConfig::showWarning(text);
}

}  // namespace

CPenRender::CPenRender(TStroke* strk) : Fstroke(strk), mapObj(std::make_unique<CGradeMapObj>(2048))
{
    penColor.fgCol.all = 0x00FFFFFFu;
    penColor.bgCol.all = 0;
    // A radius of 1000 hundredths (10 pixels), a round unrotated nib, and a minimum size equal to
    // the full size.
    penParam = SPenParam{1000, 1000, 0, 1000};
    penAttr.antiOff = 0;
    shapeMap = std::make_unique<CPenShape>(mapObj.get());
    shapeMap->switchAreaMap(true);
    shapeMap->switchRadiusMap(true);
    shapeMap->switchGradeMap(true);
}

CPenRender::~CPenRender() { dynArray::freeDynArray(sumAry); }

TStroke* CPenRender::setStroke(TStroke* strk)
{
    TStroke* old = Fstroke;
    Fstroke = strk;
    return old;
}

IStrokeMngrPaper* CPenRender::setPaper(IStrokeMngrPaper* paper)
{
    IStrokeMngrPaper* old = Fpaper;
    Fpaper = paper;
    return old;
}

void CPenRender::getRenderAttr(SPenRenderAttr& p) const { p = renderAttr; }

void CPenRender::getPenColor(SPenColor& p) const { p = penColor; }

void CPenRender::getPenShapeData(SPenShapeData& d) const
{
    d.map = mapObj->mapParam;
    d.param = penParam;
    d.attr = penAttr;
}

bool CPenRender::changePenParam(const SPenParam* prm)
{
    // The change functions answer true only when a value differs; a null pointer changes nothing.
    if (!prm || isSamePenParam(penParam, *prm)) return false;
    penParam = *prm;
    return true;
}

bool CPenRender::changePenAttr(const SPenAttr* atr)
{
    if (!atr || isSamePenAttr(penAttr, *atr)) return false;
    penAttr = *atr;
    return true;
}

bool CPenRender::changePenColor(const SPenColor* col)
{
    if (!col || (col->fgCol.all == penColor.fgCol.all && col->bgCol.all == penColor.bgCol.all)) return false;
    penColor = *col;
    return true;
}

bool CPenRender::changeGradeParam(const SGradeMapParam* prm)
{
    // setParam answering false means nothing changed, so the shape map's grade map is rebuilt only
    // after a real change.
    if (!prm || !mapObj->setParam(prm)) return false;
    shapeMap->updateGradeMap();
    return true;
}

bool CPenRender::setPenShapeData(const SPenShapeData* data)
{
    if (!data) return false;
    // Each part is applied in its own statement. Folding them into one || would stop at the first
    // change and skip the rest.
    const bool a = changeGradeParam(&data->map);
    const bool b = changePenParam(&data->param);
    const bool c = changePenAttr(&data->attr);
    return a || b || c;
}

void CPenRender::setPenShapeObj(CPenShapeObj* obj, bool map, bool prm, bool atr)
{
    // For an image nib only the pointer is kept, so obj must stay alive while this renderer paints
    // with it. Any other obj clears the image nib and its zoom.
    if (obj && obj->hasImage()) {
        shapeObj = obj;
        bShapeImg = true;
        shapeMap->buildImage(obj, true);  // a refused build is tried again per dab
    } else {
        shapeObj = nullptr;
        bShapeImg = false;
        shapeImgR = 0;
    }
    // A null obj stops here. Otherwise the flags choose which of its nib, attribute and grade map
    // replace the current ones.
    if (!obj) return;
    if (prm) changePenParam(&obj->getPenParam());
    if (atr) changePenAttr(&obj->getPenAttr());
    if (map) changeGradeParam(&obj->getGradeMap());
}

bool CPenRender::changeMode(uint8_t ren, uint8_t shp, int32_t sub, uint8_t rentype)
{
    bool changed = false;
    auto store = [&changed](uint8_t& field, uint8_t v) {
        if (field != v) changed = true;
        field = v;
    };
    // Modes the kernels do not know are kept out like "no change".
    if (ren != 255 && ren < PRMODE_MAX_NUM) store(renderAttr.renderMode, ren);
    // A negative sub keeps the current sub mode, while the render type is always stored.
    if (sub >= 0) store(renderAttr.subRenderMode, static_cast<uint8_t>(sub));
    store(renderAttr.renderType, rentype);
    if (shp != 255 && shp < PSMODE_MAX_NUM) store(renderAttr.shapeMode, shp);
    return changed;
}

bool CPenRender::changeRenderMode(const SPenRenderAttr* attr)
{
    if (!attr) return false;
    return changeMode(attr->renderMode, attr->shapeMode, attr->subRenderMode, attr->renderType);
}

bool CPenRender::changeRenderParam(const SPenRenderAttr* attr, int32_t f)
{
    if (!attr) return false;
    bool changed = false;
    auto copy = [&changed](LDATA& field, LDATA v) {
        if (field.all != v.all) changed = true;
        field = v;
    };
    // f is a bit mask in which 1, 2 and 4 pick param1, param2 and param3, so f = 5 copies the
    // first and the third.
    if (f & 1) copy(renderAttr.param1, attr->param1);
    if (f & 2) copy(renderAttr.param2, attr->param2);
    if (f & 4) copy(renderAttr.param3, attr->param3);
    return changed;
}

bool CPenRender::changeRenderAttr(const SPenRenderAttr* attr, int32_t f)
{
    const bool a = changeRenderMode(attr);
    const bool b = changeRenderParam(attr, f);
    return a || b;
}

bool CPenRender::updatePenColor()
{
    if (!Fstroke) return false;
    penColor.fgCol.all = Fstroke->m_drawColor;
    penColor.bgCol.all = Fstroke->m_bgCol;
    return true;
}

float CPenRender::getPenRadius() const
{
    // shapeImgR is the image nib's zoom captured by startRender. For a drawn nib, a radius of 1000
    // gives 10.0.
    if (bShapeImg) return static_cast<float>(shapeImgR);
    return static_cast<float>(penParam.radius) / 100.0f;
}

float CPenRender::getPenMinRadius(float r) const
{
    if (bShapeImg && shapeObj) {
        const int32_t lo = shapeObj->ZoomRange().min;
        // radiusMin, per mille, becomes a percentage of the way from the lowest zoom to the
        // current one: lowest 10, zoom 100 and radiusMin 500 give 10 + 90 * 50 / 100 = 55. For a
        // drawn nib, r = 10 with 500 gives 5.
        const int32_t m = penParam.radiusMin / 10;
        return static_cast<float>(lo + (shapeObj->getZoomRate() - lo) * m / 100);
    }
    return r * static_cast<float>(penParam.radiusMin) / 1000.0f;
}

float CPenRender::calcPenSpacing(float r, float spc) const
{
    // Scales the image radius by the zoom taken as a percentage: ImageR 20 at zoom 50 with spc 0.5
    // gives 20 * 50 * 0.01 * 0.5 = 5.
    if (bShapeImg && shapeObj)
        return static_cast<float>(shapeObj->ImageR() * shapeObj->getZoomRate()) * 0.01f * spc;
    return r * spc;
}

void CPenRender::calcEffectivePenSize(float r, sSize& sz) const
{
    if (bShapeImg) {
        // An image nib's size is the half extent the shape map last asked for, rounded up to whole
        // pixels.
        sz.x = exUtils::fixCeil(shapeMap->szRreq.x);
        sz.y = exUtils::fixCeil(shapeMap->szRreq.y);
        return;
    }
    // A drawn nib rounds r up after clamping it to 0..kMaxHalf, so 2.3 gives 3 and NaN gives 0.
    const int32_t c = finite(r) ? static_cast<int32_t>(std::ceil(std::clamp(r, 0.0f, kMaxHalf))) : 0;
    sz.x = sz.y = c;
}

// ---------------------------------------------------------------- a stroke

void CPenRender::startRender(TMTC* dstp, float x, float y, float p)
{
    if (!dstp) return;
    TMTC& dst = *dstp;
    // Remembers the zoom at the start of the stroke, because prepareShape changes it at each dab
    // and endRender puts it back.
    shapeImgR = (bShapeImg && shapeObj) ? shapeObj->getZoomRate() : 0;
    switch (renderAttr.renderMode) {
    case PRMODE_WC: startWatercolour(dst, x, y); break;
    case PRMODE_Blur: {
        const float r = getPenRadius();
        // Reserves a ring of r + 1 column sums in advance; kernelBlur grows it when its window is
        // wider.
        const int32_t n = finite(r) ? static_cast<int32_t>(std::clamp(r, 0.0f, float(exPaint2::kMaxBlurHalf))) + 1 : 1;
        if (sumAry.num < n || sumAry.size != int32_t(sizeof(SColumnSum)))
            dynArray::reallocDynArray(sumAry, sizeof(SColumnSum), n);  // a failure shows at the first dab
        break;
    }
    case PRMODE_RubSingle:
    case PRMODE_RubDouble:
        if (Fstroke) Fstroke->initRubPen(dst, x, y, p, getPenRadius());
        break;
    case PRMODE_GammaL: {
        // An effect1 of 250 gives e = 1.5. Sub mode 0 uses 1.5 and any other sub mode uses 1 /
        // 1.5. The table is filled here for the gamma case of render.
        const double e = 1.0 + 0.002 * static_cast<double>(effect1());
        Paper::makeGammaTable(Paper::tblCurve, renderAttr.subRenderMode == 0 ? e : 1.0 / e);
        break;
    }
    default: break;
    }
}

void CPenRender::endRender()
{
    if (bShapeImg && shapeObj) shapeObj->changeZoom(shapeImgR);
}

void CPenRender::setBlurParam(float r, CBlockVMTC* img)
{
    const float v = static_cast<float>(effect1()) * r / 100.0f;
    // Sets the window's half width in pixels: effect1 50 with r 8 gives 4, clamped to
    // 0..kMaxBlurHalf. img is the image the blur reads from and is kept as a pointer.
    blurLen = finite(v) ? static_cast<int32_t>(std::nearbyint(std::clamp(v, 0.0f, float(exPaint2::kMaxBlurHalf)))) : 0;
    refImage = img;
}

void CPenRender::startWatercolour(const TMTC& dst, float x, float y)
{
    if (!Fstroke || !finite(x) || !finite(y)) return;
    const int32_t ix = static_cast<int32_t>(std::clamp(x, -kMaxPos, kMaxPos));
    const int32_t iy = static_cast<int32_t>(std::clamp(y, -kMaxPos, kMaxPos));
    uint32_t b = 0, g = 0, r = 0;
    // Averages the 11 x 11 = 121 pixels around the start point to get the colour the watercolour
    // starts from.
    for (int32_t v = -5; v <= 5; ++v) {
        for (int32_t u = -5; u <= 5; ++u) {
            sBGRA p;
            p.all = dst.PixelGet(ix + u, iy + v);
            b += p.B;
            g += p.G;
            r += p.R;
        }
    }
    SWaterColorWork& wc = Fstroke->m_wcWork;
    wc.firstCol.B = static_cast<uint8_t>(b / 121);
    wc.firstCol.G = static_cast<uint8_t>(g / 121);
    wc.firstCol.R = static_cast<uint8_t>(r / 121);
    wc.firstCol.A = 255;
    wc.penCol = sfRGBA{float(wc.firstCol.R), float(wc.firstCol.G), float(wc.firstCol.B), 255.0f};
    const uint32_t canvas = clampInfluence(effect1());
    // A canvas influence of 100 keeps the start colour and 0 takes the foreground colour. An
    // influence of 40 moves 255 - 102 = 153 of 255 of the way towards the foreground colour.
    wc.blendCol[0].all = blendTowards(wc.firstCol.all, penColor.fgCol.all, 255 - canvas * 255 / 100);
    wc.blendCol[1] = wc.blendCol[0];
}

bool CPenRender::setupRenderParam(const CDibCore& target, const SStrokeData& locus, fixp hx, fixp hy, uint32_t col)
{
    // Refuses pressure at or below 0, NaN or infinite values, a disabled target, and centres
    // beyond kMaxPos, which would not fit the 16.16 arithmetic.
    if (!(locus.p > 0.0f) || !finite(locus.p) || !target.isEnable()) return false;
    if (!finite(locus.x) || !finite(locus.y) || std::fabs(locus.x) > kMaxPos || std::fabs(locus.y) > kMaxPos)
        return false;
    const fixp minHalf = exUtils::floatToFix(0.1f);
    _SPenRenderParam& rp = renderParam;
    rp.pos = sFXPos{exUtils::floatToFix(locus.x), exUtils::floatToFix(locus.y)};
    rp.pres = exUtils::floatToFix(std::min(locus.p, 1.0f));  // weights stay bytes
    // Half extents stay at least 0.1 pixel, so a tiny radius still covers a pixel before clipping.
    rp.sizeR = sFXSize{std::max(hx, minHalf), std::max(hy, minHalf)};
    rp.color.all = col;
    // Edges are floored and ceiled in 64 bits, so a centre of 5.5 with half 2 spans 3..8. If a
    // centre of 1.0 with half 2 gives x0 = -1, it is clipped to 0 and ofs.x = 1; kernelPatch uses
    // ofs to find its place in the patch.
    const int64_t x0 = (int64_t(rp.pos.x) - rp.sizeR.x) >> 16, y0 = (int64_t(rp.pos.y) - rp.sizeR.y) >> 16;
    const int64_t x1 = (int64_t(rp.pos.x) + rp.sizeR.x + 0xFFFF) >> 16;
    const int64_t y1 = (int64_t(rp.pos.y) + rp.sizeR.y + 0xFFFF) >> 16;
    rp.rect.x0 = static_cast<int32_t>(std::max<int64_t>(x0, 0));
    rp.rect.y0 = static_cast<int32_t>(std::max<int64_t>(y0, 0));
    rp.rect.x1 = static_cast<int32_t>(std::min<int64_t>(x1, target.m_dwWidth));
    rp.rect.y1 = static_cast<int32_t>(std::min<int64_t>(y1, target.m_dwHeight));
    rp.ofs = TPoint{static_cast<int32_t>(rp.rect.x0 - x0), static_cast<int32_t>(rp.rect.y0 - y0)};
    // A dab lying wholly off the target leaves an empty rectangle and paints nothing.
    return rp.rect.x0 < rp.rect.x1 && rp.rect.y0 < rp.rect.y1;
}

bool CPenRender::prepareShape(float r)
{
    if (bShapeImg) {
        if (!shapeObj || !finite(r)) return false;
        // The image nib's zoom is r rounded to a whole number.
        shapeObj->changeZoom(static_cast<int32_t>(std::clamp(std::trunc(r + 0.5f), -1.0f, 1e6f)));
        return shapeMap->buildImage(shapeObj, false);
    }
    const _SPenRenderParam& rp = renderParam;
    // Flatness is taken in percent and the angle in whole degrees, and the angle is passed
    // negated; a flatRate of 1000 draws a circle. RealTimeXY builds the map at the dab's sub-pixel
    // position, while the other shape modes build from the half size alone.
    const int32_t f = penParam.flatRate / 10;
    const int32_t a = penParam.degree / 10;
    const bool realTime = renderAttr.shapeMode == PSMODE_RealTimeXY;
    if (f == 100)
        return realTime ? shapeMap->makeCircleMap(rp.pos.x, rp.pos.y, rp.sizeR.x, bShapeDirX)
                        : shapeMap->buildRound(rp.sizeR.x);
    return realTime ? shapeMap->makeEllipseMap(rp.pos.x, rp.pos.y, rp.sizeR.x, f, -a, bShapeDirX)
                    : shapeMap->buildEllipse(rp.sizeR.x, f, -a);
}

template <class Target>
bool CPenRender::prepareDab(const Target& t, const SStrokeData& locus, float r, uint32_t col)
{
    // An image nib's size comes from its built shape, so the shape is made first. A drawn nib
    // needs the rectangle in renderParam first, because the real-time maps read its position.
    if (bShapeImg) {
        if (!prepareShape(r)) return false;
        return setupRenderParam(t, locus, shapeMap->szRreq.x, shapeMap->szRreq.y, col);
    }
    if (!finite(r) || r > kMaxHalf) return false;  // the shape would refuse it anyway
    const fixp h = exUtils::floatToFix(std::max(r, 0.1f));
    return setupRenderParam(t, locus, h, h, col) && prepareShape(r);
}

int32_t CPenRender::weightAt(int32_t x, int32_t y) const
{
    const _SPenRenderParam& rp = renderParam;
    // Offsets of the pixel centre (+0x8000 is half a pixel) from the dab centre, in 16.16.
    const int32_t dx = static_cast<int32_t>((int64_t(x) << 16) + 0x8000 - rp.pos.x);
    const int32_t dy = static_cast<int32_t>((int64_t(y) << 16) + 0x8000 - rp.pos.y);
    int64_t v = shapeMap->getValueCenter(dx, dy);
    // Without anti-aliasing, any nonzero coverage becomes a full 255.
    if (penAttr.antiOff != 0) v = v >= 1 ? 0xFF0000 : 0;
    // Coverage times pressure, both in 16.16, reduced to a byte weight: 255.0 at pressure 0.5
    // gives 127.
    return static_cast<int32_t>((((v * rp.pres) >> 16) >> 16) & 0xFFFF);
}

bool CPenRender::modeNeedsStroke() const
{
    const uint8_t m = renderAttr.renderMode;
    return m != PRMODE_Std && m != PRMODE_GammaL;
}

bool CPenRender::render(TMTC* tcp, const SStrokeData& locus, float r, sBGRA col)
{
    const uint8_t mode = renderAttr.renderMode;
    if (!tcp || mode >= PRMODE_MAX_NUM || (modeNeedsStroke() && !Fstroke)) return false;
    TMTC& tc = *tcp;
    if (!prepareDab(tc, locus, r, col.all)) return false;
    using Saver = Paper::CPixelProcSaver<fptrPixelPut4core>;
    switch (mode) {
    case PRMODE_Std: kernelStd(tc); break;
    case PRMODE_Erase: {
        // The neutral colour of the stroke layer's blend mode (transparent white without a paper).
        renderParam.color.all = getLayerModeBgColor(Fpaper ? Fpaper->getStrokeLayerMode(Fstroke->m_drawLayer) : -1);
        Saver s(Paper::fnPutBase);
        // Under mask protection the current put function is left as it was.
        if (!Fstroke->m_bProtectMask) Paper::fnPutBase = Paper::alphaErase;
        kernelStd(tc);
        break;
    }
    case PRMODE_GammaL: {
        Saver s(Paper::fnPutBase, Paper::pixelPutCurve);
        kernelStd(tc);
        break;
    }
    case PRMODE_Blur: {
        Saver s(Paper::fnPutBase);
        // Without mask protection the blur blends and averages by alpha. With it, plain means go
        // through the current put function.
        const bool weighted = !Fstroke->m_bProtectMask;
        if (weighted) Paper::fnPutBase = Paper::pixelPutBlend;
        kernelBlur(tc, weighted);
        break;
    }
    case PRMODE_WC: kernelWatercolour(tc); break;
    case PRMODE_RubSingle: {
        Saver s(Paper::fnPutBase);
        if (!Fstroke->m_bProtectMask) Paper::fnPutBase = Paper::pixelPutBlend;
        // The single rub pen paints with patch 0 first and only then moves the stroke's rub pen to
        // this dab. The double rub pen below moves first and paints with the newest patch.
        penTC = Fstroke->getPenTC(0);
        const bool ok = kernelPatch(tc);
        Fstroke->nextSingleRubPen(tc, exUtils::fixToFloat(renderParam.pos.x), exUtils::fixToFloat(renderParam.pos.y),
                                  getPenRadius());
        return ok;
    }
    case PRMODE_RubDouble: {
        Fstroke->nextDoubleRubPen(tc, exUtils::fixToFloat(renderParam.pos.x), exUtils::fixToFloat(renderParam.pos.y),
                                  getPenRadius());
        penTC = Fstroke->getLastPenTC();
        // Having no patch yet paints nothing and still counts as success.
        if (!penTC) break;
        Saver s(Paper::fnPutBase);
        if (!Fstroke->m_bProtectMask) Paper::fnPutBase = Paper::pixelPutBlend;
        return kernelPatch(tc);
    }
    default: break;
    }
    return true;
}

bool CPenRender::render1(TChannel* chp, const SStrokeData& locus, float r, uint32_t col)
{
    if (!chp || !prepareDab(*chp, locus, r, col)) return false;
    TChannel& ch = *chp;
    const sRect& rc = renderParam.rect;
    // The same walk as kernelStd, done on the 8-bit channel and skipping zero weights.
    for (int32_t y = rc.y0; y < rc.y1; ++y) {
        uint8_t* p = channel::seekPixel8(ch, rc.x0, y);
        for (int32_t x = rc.x0; x < rc.x1; ++x, ++p) {
            const int32_t w = weightAt(x, y);
            if (w > 0) Paper::fnPutCh(p, x, y, col, static_cast<uint32_t>(w));
        }
    }
    return true;
}

bool CPenRender::renderPen1(TChannel* ch, const SStrokeData& locus, float r, uint32_t col)
{
    const uint8_t saved = renderAttr.shapeMode;
    renderAttr.shapeMode = PSMODE_RealTimeXY;
    // Radii from 0.5 up to 3 get an extra pass with bShapeDirX set before the normal pass. Only
    // the normal pass decides the answer, and shapeMode is restored in every case.
    if (r >= 0.5f && r < 3.0f) {
        bShapeDirX = true;
        render1(ch, locus, r, col);
        bShapeDirX = false;
    }
    const bool ok = render1(ch, locus, r, col);
    renderAttr.shapeMode = saved;
    return ok;
}

// ---------------------------------------------------------------- kernels

void CPenRender::kernelStd(TMTC& tc)
{
    const sRect& rc = renderParam.rect;
    const uint32_t col = renderParam.color.all;
    for (int32_t y = rc.y0; y < rc.y1; ++y) {
        psBGRA p = tc.seekBGRA(rc.x0, y);
        for (int32_t x = rc.x0; x < rc.x1; ++x, ++p) {
            const int32_t w = weightAt(x, y);
            if (w > 0) Paper::fnPutTC(p, x, y, col, static_cast<uint32_t>(w));
        }
    }
}

bool CPenRender::kernelPatch(TMTC& tc)
{
    const _SPenRenderParam& rp = renderParam;
    // Having no pressure or no usable patch paints nothing, but this is not a failure.
    if (rp.pres <= 0 || !penTC || !penTC->isEnable()) return true;
    TPoint o;
    if (!penTC->getOffset(o, &rp.sizeR)) return true;
    o.x += rp.ofs.x;
    o.y += rp.ofs.y;
    // The patch was taken for this dab; an offset outside it means the two
    // disagree, so the dab is refused rather than read out of bounds.
    if (o.x < 0 || o.y < 0 || o.x >= penTC->m_dwWidth || o.y >= penTC->m_dwHeight) return false;
    const int32_t w = rp.rect.x1 - rp.rect.x0, h = rp.rect.y1 - rp.rect.y0;
    // A rectangle reaching past the patch is skipped without reporting failure.
    if (o.x + w > penTC->m_dwWidth || o.y + h > penTC->m_dwHeight) return true;
    for (int32_t j = 0; j < h; ++j) {
        const int32_t y = rp.rect.y0 + j;
        psBGRA p = tc.seekBGRA(rp.rect.x0, y);
        const sBGRA* s = penTC->seekBGRA(o.x, o.y + j);
        for (int32_t i = 0; i < w; ++i) {
            const int32_t x = rp.rect.x0 + i;
            // Transparent patch pixels take the dab colour. Unlike kernelStd, zero weights are
            // still passed to the put function.
            const uint32_t c = s[i].A == 0 ? rp.color.all : s[i].all;
            Paper::fnPutTC(p + i, x, y, c, static_cast<uint32_t>(weightAt(x, y)));
        }
    }
    return true;
}

void CPenRender::kernelBlur(TMTC& tc, bool alphaWeighted)
{
    const _SPenRenderParam& rp = renderParam;
    if (rp.pres == 0 || !refImage) return;
    // The window is a square box, so L = 3 gives N = 7 columns and n2 = 49 pixels.
    const int32_t L = std::clamp(blurLen, 1, exPaint2::kMaxBlurHalf);
    const int32_t N = 2 * L + 1;
    const uint32_t n2 = static_cast<uint32_t>(N * N);
    if (sumAry.num < N || sumAry.size != int32_t(sizeof(SColumnSum))) {
        if (!dynArray::reallocDynArray(sumAry, sizeof(SColumnSum), N)) {
            warnOutOfMemory();
            return;
        }
    }
    SColumnSum* ring = dynArray::items<SColumnSum>(sumAry);
    for (int32_t y = rp.rect.y0; y < rp.rect.y1; ++y) {
        bool filled = false;
        int32_t head = 0;
        uint32_t lastA = 0;
        SColumnSum t{0, 0, 0, 0};
        psBGRA p = tc.seekBGRA(rp.rect.x0, y);
        for (int32_t x = rp.rect.x0; x < rp.rect.x1; ++x, ++p) {
            const int32_t w = weightAt(x, y);
            // A row's window is first filled at its first pixel with positive weight, so columns
            // before that are not summed. After that it slides at every pixel, even at zero
            // weight, to stay centred on x.
            if (!filled) {
                if (w <= 0) continue;
                for (int32_t k = 0; k < N; ++k) {
                    ring[k] = columnSum(*refImage, x - L + k, y - L, y + L, alphaWeighted, lastA);
                    t.b += ring[k].b;
                    t.g += ring[k].g;
                    t.r += ring[k].r;
                    t.a += ring[k].a;
                }
                filled = true;
            } else {
                // head holds the column that just left the window. It is replaced by the entering
                // column at x + L, and head moves on modulo N.
                SColumnSum& o = ring[head];
                t.b -= o.b;
                t.g -= o.g;
                t.r -= o.r;
                t.a -= o.a;
                o = columnSum(*refImage, x + L, y - L, y + L, alphaWeighted, lastA);
                t.b += o.b;
                t.g += o.g;
                t.r += o.r;
                t.a += o.a;
                head = (head + 1) % N;
            }
            uint32_t col;
            if (alphaWeighted) {
                // The premultiplied sums divided by the total alpha give the colour, and the total
                // alpha over n2 gives the mean alpha. A window with no alpha is skipped so there
                // is no division by zero.
                if (t.a == 0) continue;
                col = (t.a / n2) << 24 | uint32_t(uint64_t(t.r) * 255 / t.a) << 16 |
                      uint32_t(uint64_t(t.g) * 255 / t.a) << 8 | uint32_t(uint64_t(t.b) * 255 / t.a);
            } else {
                col = lastA << 24 | (t.r / n2) << 16 | (t.g / n2) << 8 | (t.b / n2);
            }
            Paper::fnPutTC(p, x, y, col, static_cast<uint32_t>(w));
        }
    }
}

void CPenRender::kernelWatercolour(TMTC& tc)
{
    _SPenRenderParam& rp = renderParam;
    SWaterColorWork& wc = Fstroke->m_wcWork;
    const uint32_t around = clampInfluence(effect2());
    // f = progress / D, capped at 1, moves the colour from the start mix to the dab colour, so
    // halfway along D gives 0.5. A zero or non-finite D takes the dab colour at once.
    const float D = getPenRadius() * static_cast<float>(effect3()) * 2.0f;
    int64_t f = kOne;
    if (D != 0.0f && finite(D)) {
        const float q = Fstroke->m_penProgress / D;
        f = finite(q) ? std::clamp<int64_t>(exUtils::floatToFix(std::clamp(q, 0.0f, 2.0f)), 0, kOne) : kOne;
    }
    uint32_t work = blendTowards(wc.blendCol[0].all, rp.color.all, static_cast<uint32_t>((f * 255) >> 16));

    // The colours around the dab; the samples below and right of the centre
    // sit one 16.16 step further out than those above and left, as always.
    const int64_t e = 1;
    const int32_t cx = static_cast<int32_t>(rp.pos.x >> 16), cy = static_cast<int32_t>(rp.pos.y >> 16);
    sdRGBA s{0, 0, 0, 0};
    tc.sumPixel(cx, static_cast<int32_t>((int64_t(rp.pos.y) - rp.sizeR.y + e) >> 16), s);
    tc.sumPixel(cx, static_cast<int32_t>((int64_t(rp.pos.y) + rp.sizeR.y + e) >> 16), s);
    tc.sumPixel(static_cast<int32_t>((int64_t(rp.pos.x) - rp.sizeR.x + e) >> 16), cy, s);
    tc.sumPixel(static_cast<int32_t>((int64_t(rp.pos.x) + rp.sizeR.x + e) >> 16), cy, s);
    // Each channel of penCol moves towards the mean of the four samples by at most around / 10
    // levels per dab, and snaps onto the mean when it is closer: around 50, pen 100 and sample 130
    // give 105.
    const int64_t step = int64_t(around) * kOne / 10;
    auto move = [step](float& pen, uint32_t sample) {
        const int64_t from = exUtils::floatToFix(pen), to = int64_t(sample) << 16;
        const int64_t d = to - from;
        const int64_t v = step > (d < 0 ? -d : d) ? to : from + (d < 0 ? -step : step);
        pen = static_cast<float>(static_cast<double>(v) / 65536.0);
        return static_cast<uint32_t>(std::clamp<int64_t>(v >> 16, 0, 255));
    };
    const uint32_t r = move(wc.penCol.r, s.r / 4);
    const uint32_t g = move(wc.penCol.g, s.g / 4);
    const uint32_t b = move(wc.penCol.b, s.b / 4);
    const uint32_t mixed = 0xFF000000u | r << 16 | g << 8 | b;
    // An around of 100 replaces the colour with the mixed one, and 0 leaves it unchanged.
    // blendCol[1] keeps the result.
    work = blendTowards(work, mixed, static_cast<uint32_t>(static_cast<long double>(around) * 2.55L));
    wc.blendCol[1].all = work;

    // Takes the pressure or the stroke's opacity and scales it by 22937 / 65536, about 0.35, so
    // full pressure gives 22937.
    const int64_t base =
        Fstroke->m_penIfTrans ? rp.pres : exUtils::floatToFix(nibMath::perMilleOpacity(Fstroke->getOpaque()));
    rp.pres = static_cast<int32_t>((base * 22937) >> 16);
    rp.color.all = work;
    kernelStd(tc);
}
