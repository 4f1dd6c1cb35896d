#include "document/line_engine2.h"

#include <algorithm>
#include <cmath>

#include "brush/ex_paint2.h"
#include "document/paint_procs.h"
#include "raster/block_vmtc.h"
#include "raster/channel.h"
#include "raster/channel_draw.h"
#include "raster/mtc.h"
#include "raster/mtc_draw.h"
#include "raster/paper_pixel.h"

namespace lineEngine2 {

namespace {

// Truncation towards zero, saturating; NaN gives 0.
int32_t truncI(long double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0L) return INT32_MAX;
    if (v <= -2147483648.0L) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// pressure ^ gamma, held to 0..1 as the walk holds it after each step: a
// stored pressure above 1 would make the first dab's weights overflow a
// byte, and one the power cannot take (not finite, negative with a
// fractional gamma) counts as no pressure.
float gammaPressure(float p, float gamma)
{
    const long double v = std::pow(static_cast<long double>(p), static_cast<long double>(gamma));
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
}

// Moves v towards target by at most step; the target itself when closer.
float approach(float v, float target, float step)
{
    const float d = target - v;
    if (std::fabs(d) <= step) return target;
    return d > 0 ? v + step : v - step;
}

uint32_t colourByte(float v) { return static_cast<uint32_t>(std::clamp(truncI(v), 0, 255)); }

float dabOpacity(const SDab2& d, float q) { return d.stroke.getOpaque() * q; }

}  // namespace

const SDrawModeLine2 tblDrawModeLine2[DM_MAX_NUM] = {
    {-1.0f, 8.0f, 2.0f, dabPen},         // DM_PEN
    {0.333f, 0.0f, 0.0f, dabWaterColor}, // DM_WC
    {1.0f, 0.0f, 0.0f, dabBlur},         // DM_BLUR
    {1.0f, 4.0f, 3.0f, dabErase},        // DM_ERASE
    {1.0f, 0.0f, 0.0f, nullptr},         // DM_BLUR2: blurred through the work alpha at refresh
    {-1.0f, 0.0f, 0.0f, dabAirBrush},    // DM_AIRBRUSH
    {-1.0f, 0.0f, 0.0f, dabRubPen},      // DM_RUBPEN
    {-1.0f, 0.0f, 0.0f, dabCurve},       // DM_DARKEN
    {-1.0f, 0.0f, 0.0f, dabCurve},       // DM_LIGHTEN: the stroke's curve differs
};

void Draw2(ILineEngine2Paper& paper, const SLineEngine2Dir& dir, TMTC& image, TChannel& alpha, TStroke& stroke)
{
    stroke.MinimumRectUpdate();
    if (stroke.m_drawMode >= DM_MAX_NUM) return;
    const SDrawModeLine2& mode = tblDrawModeLine2[stroke.m_drawMode];

    SStrokeData p1{}, p0{};
    stroke.getSD(p1, 1);
    stroke.getSD(p0, 2);
    paper.convVramPosToLayerPos(stroke.m_drawLayer, p1.x, p1.y);
    paper.convVramPosToLayerPos(stroke.m_drawLayer, p0.x, p0.y);
    p1.p = gammaPressure(p1.p, stroke.m_penGamma);
    p0.p = gammaPressure(p0.p, stroke.m_penGamma);

    const float dx = p1.x - p0.x, dy = p1.y - p0.y, dp = p1.p - p0.p;
    const float adx = std::fabs(dx), ady = std::fabs(dy);
    const float n = std::max(adx, ady);
    dir.m_bDirW = adx >= ady;
    // Not finite, or longer than any image: a broken stream, nothing to walk.
    if (!(n > 0.0f) || !(n <= kMaxSegment) || !std::isfinite(dp)) return;

    float sx = dx, sy = dy, sp = dp;
    if (n >= 1.0f) {
        const float div = dir.m_bDirW ? adx : ady;
        sx = dx / div;
        sy = dy / div;
        sp = dp / div;
    }
    float x = p0.x + 0.5f, y = p0.y + 0.5f, p = p0.p;
    int32_t count = static_cast<int32_t>(std::ceil(n));
    const float progStep = static_cast<float>(std::hypot(static_cast<long double>(dx), static_cast<long double>(dy)) /
                                              n * 4.0L);

    const float width = stroke.m_penWidth;
    float minW = width, w0 = width, w1 = width;
    if (stroke.m_penIfSize) {
        const float rate =
            (stroke.m_versionID < 1 && mode.minWidthRate > 0.0f) ? mode.minWidthRate : stroke.m_penMin / 100.0f;
        minW = width * rate;
        w0 = minW + (width - minW) * p1.p;
        w1 = minW + (width - minW) * p0.p;
    }

    int32_t spacing = truncI(std::ceil(static_cast<double>(stroke.getPenSpacing()) * width));
    if (w0 < mode.spacingFloor || w1 < mode.spacingFloor || spacing < 1) spacing = 1;  // a zero width too

    if (w0 < mode.halfStepWidth || w1 < mode.halfStepWidth) {
        sx /= 2.0f;
        sy /= 2.0f;
        sp /= 2.0f;
        count *= 2;
    }

    // The next dab lies at most `spacing` steps (of at most a pixel) away.
    const float nextReach =
        static_cast<float>(spacing) + 2.0f + std::max(std::fabs(width), std::fabs(minW));
    const SDab2 d{paper, dir.m_bDirW, image, alpha, stroke, nextReach};
    for (int32_t i = 0; i < count; ++i) {
        const float q = stroke.m_penIfTrans ? p : 1.0f;
        const float w = minW + (width - minW) * p;
        if (stroke.m_penCount % spacing == 0) {
            if (mode.dab) mode.dab(d, w, q, x, y);
            ++stroke.m_penPutCount;
        }
        x += sx;
        y += sy;
        p += sp;
        dir.m_bDirWold = dir.m_bDirW ? 1 : 0;
        dir.m_lastPos = sFPos{x, y};
        p = std::clamp(p, 0.0f, 1.0f);
        stroke.IncPenCount();
        stroke.AddPenProgress(progStep * p);
    }
}

// ---------------------------------------------------------------- dabs

void dabPen(const SDab2& d, float w, float q, float x, float y)
{
    TChannel& alpha = d.alpha;
    if (w < 3.0f) {
        exPaint2::drawAntiDiscRows(alpha, 255, q, w, x, y);
        exPaint2::drawAntiDiscColumns(alpha, 255, q, w, x, y);
    } else if (d.stroke.m_penPutCount < 5) {
        channelDraw::exDrawCircle8(alpha, x, y, w, 255, q, true, false);
    } else if (d.dirW) {
        exPaint2::drawAntiSpanColumn(alpha, 255, q, w, x, y);
    } else {
        exPaint2::drawAntiSpanRow(alpha, 255, q, w, y, x);
    }
}

void dabAirBrush(const SDab2& d, float w, float q, float x, float y)
{
    exPaint2::drawAirDab(d.image, d.stroke.m_drawColor, dabOpacity(d, q), w, x, y);
}

void dabErase(const SDab2& d, float w, float q, float x, float y)
{
    const Paper::CPixelProcSaver<fptrPixelPut4core> saver(Paper::fnPutBase);
    if (!d.stroke.m_bProtectMask) Paper::fnPutBase = Paper::alphaErase;
    mtcDraw::exDrawCircle(d.image, x, y, w, d.stroke.curLayerBG.all, dabOpacity(d, q), true,
                          d.stroke.m_penIfEdge);
}

void dabBlur(const SDab2& d, float w, float q, float x, float y)
{
    const CBlockVMTC* layer = d.paper.getLayerImage(d.stroke.m_drawLayer);
    if (!layer) return;
    const int32_t L = truncI(static_cast<double>(w * d.stroke.m_penEffect / 100.0f));
    const float o = dabOpacity(d, q);
    if (d.stroke.m_bProtectMask) {
        exPaint2::drawBoxBlurDabProtected(d.image, *layer, L, o, w, x, y);
        return;
    }
    const Paper::CPixelProcSaver<fptrPixelPut4core> saver(Paper::fnPutBase, Paper::pixelPutBlend);
    exPaint2::drawBoxBlurDab(d.image, *layer, L, o, w, x, y);
}

void dabRubPen(const SDab2& d, float w, float q, float x, float y)
{
    TMTC& image = d.image;
    // Far off the image neither this dab nor the next one, which smears
    // this dab's patch, can change a pixel: skip taking the patch, which
    // for a wide pen costs megabytes per dab.
    const float reach = d.nextReach;
    if (x + reach < 0.0f || y + reach < 0.0f || x - reach > static_cast<float>(image.m_dwWidth) ||
        y - reach > static_cast<float>(image.m_dwHeight))
        return;
    d.stroke.nextDoubleRubPen(image, x, y);
    const CPenTC* patch = d.stroke.getLastPenTC();
    if (!patch) return;
    const Paper::CPixelProcSaver<fptrPixelPut4core> saver(Paper::fnPutBase);
    if (!d.stroke.m_bProtectMask) Paper::fnPutBase = Paper::pixelPutBlend;
    exPaint2::drawAirDabFromPatch(image, d.stroke.curLayerBG.all, *patch, dabOpacity(d, q), w, x, y);
}

void dabCurve(const SDab2& d, float w, float q, float x, float y)
{
    const Paper::CPixelProcSaver<fptrPixelPut4core> saver(Paper::fnPutBase, Paper::pixelPutCurve);
    exPaint2::drawAirDab(d.image, d.stroke.m_drawColor, dabOpacity(d, q), w, x, y);
}

void dabWaterColor(const SDab2& d, float w, float q, float x, float y)
{
    TStroke& s = d.stroke;
    TMTC& image = d.image;
    SWaterColorWork& wc = s.m_wcWork;

    // How far the brush has travelled towards the drawing colour.
    const float prod = s.m_penSpeed * s.m_penWidth * 2.0f;
    const float t = prod == 0.0f ? 1.0f : std::clamp(s.m_penProgress / prod, 0.0f, 1.0f);
    sBGRA& brush = wc.blendCol[1];
    brush = wc.blendCol[0];
    channel::lerpRGBHalfDiff(&brush, s.m_drawColor, static_cast<uint32_t>(truncI(t * 255.0f)));
    const float factor = s.m_penIfTrans ? 0.35f * q : 0.35f;

    // The colour under the brush's rim; the upper and left samples sit one
    // pixel further in, as stored strokes were painted.
    int32_t r = 0, g = 0, b = 0;
    image.PixelGetAdd(truncI(x), truncI(y + w + 1.0f), r, g, b);
    image.PixelGetAdd(truncI(x), truncI(y - w + 1.0f), r, g, b);
    image.PixelGetAdd(truncI(x + w + 1.0f), truncI(y), r, g, b);
    image.PixelGetAdd(truncI(x - w + 1.0f), truncI(y), r, g, b);
    const float env = s.m_penEnv > 0.0f ? s.m_penEnv / 10.0f : 0.0f;
    sfRGBA& pc = wc.penCol;
    pc.r = approach(pc.r, static_cast<float>(r / 4), env);
    pc.g = approach(pc.g, static_cast<float>(g / 4), env);
    pc.b = approach(pc.b, static_cast<float>(b / 4), env);
    const uint32_t sampled = (colourByte(pc.r) << 16) | (colourByte(pc.g) << 8) | colourByte(pc.b);
    channel::lerpRGBHalfDiff(&brush, sampled, static_cast<uint32_t>(std::clamp(truncI(2.55L * s.m_penEnv), 0, 255)));

    mtcDraw::exDrawCircle(image, x, y, w, brush.all, s.getOpaque() * factor, true, s.m_penIfEdge);
}

}  // namespace lineEngine2
