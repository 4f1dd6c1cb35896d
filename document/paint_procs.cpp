/*
 * Holds the global put slots, the airbrush falloff table and the gamma curve builder, and picks
 * per stroke which put variants run. setActiveDrawWindow and setupPixelProcs cache the window's
 * active mask, mask offset and tone manager. setupPixelProcs then indexes kPutTable by tone,
 * gradient and mask to fill fnPutCh and fnPutTC, which filter the weight and end in fnPutAlpha or
 * fnPutBase. initPixelProcs installs the defaults and routes the stroke's slots back into this
 * unit.
 */
#include "document/paint_procs.h"

#include <algorithm>
#include <cmath>

#include "brush/stroke.h"
#include "raster/color_h.h"
#include "raster/paper_pixel.h"

namespace Paper {

namespace {

// MulDiv of the platform for non-negative operands: rounded, halves up.
int32_t mulDivRound(int64_t a, int64_t b, int64_t c) { return static_cast<int32_t>((a * b + c / 2) / c); }

constexpr int64_t kFull = 0xFF0000;  // 255.0 in 16.16
// The same full value as a long double, so the curve builders scale without integer rounding.
constexpr long double kFullF = 16711680.0L;

// Truncates toward zero, so only an exact 1.0 reaches kFull.
int32_t truncFull(long double v) { return static_cast<int32_t>(v * kFullF); }

// Index 0 is the dab centre and 2047 its edge, where the distance is 1.
float tOf(int32_t i) { return static_cast<float>(i) / 2047.0f; }

void buildFlat90(TAirMapTable& t)
{
    // Full strength up to index 1843, then a linear ramp: k = 0 gives kFull at index 1844 and k =
    // 203 gives 0 at index 2047.
    for (int32_t i = 0; i < 1844; ++i) t[i] = static_cast<int32_t>(kFull);
    for (int32_t k = 0; k <= 203; ++k) t[1844 + k] = static_cast<int32_t>(kFull - mulDivRound(kFull, k, 203));
}

void buildCircle(TAirMapTable& t)
{
    for (int32_t i = 0; i < kAirMapSize; ++i) {
        const long double x = tOf(i);
        // The max keeps a rounding error from taking the root of a negative; x = 1 gives 0.
        t[i] = truncFull(std::sqrt(std::max(0.0L, 1.0L - x * x)));
    }
}

void buildRoundTop(TAirMapTable& t)
{
    for (int32_t i = 0; i < kAirMapSize; ++i) {
        const long double x = tOf(i);
        // 1 at the centre, 0 at the edge, and a flat slope at both ends, since the derivative 6x^2
        // - 6x is zero at 0 and 1.
        t[i] = truncFull(2 * x * x * x - 3 * x * x + 1);
    }
}

void buildLinear(TAirMapTable& t)
{
    // i = 0 gives kFull and i = 2047 gives 0, rounded at each step.
    for (int32_t i = 0; i < kAirMapSize; ++i) t[i] = mulDivRound(kFull, 2047 - i, 2047);
}

void buildPinTop(TAirMapTable& t)
{
    for (int32_t i = 0; i < kAirMapSize; ++i) {
        const long double u = 1.0L - static_cast<long double>(tOf(i));
        // Full at the centre, dropping steeply just outside it and flattening toward 0 at the
        // edge.
        t[i] = truncFull(1.0L - std::sqrt(std::max(0.0L, 1.0L - u * u)));
    }
}

typedef void (*fptrAirMapBuilder)(TAirMapTable&);
// Indexed by the eAirMap value, so the order must follow that enum.
constexpr fptrAirMapBuilder kAirMapBuilders[ABMAP_MAX_NUM] = {buildFlat90, buildCircle, buildRoundTop, buildLinear,
                                                              buildPinTop};

TAirMapTable linearAirMap()
{
    // Built linear at start-up, so tblAirMap is usable before initPixelProcs.
    TAirMapTable t{};
    buildLinear(t);
    return t;
}

// Recomputed from the active window by setActiveDrawWindow and setupPixelProcs.
const IPaintWindow* s_window = nullptr;
const IPaintMask* s_mask = nullptr;
TPoint s_maskOfs{0, 0};
const IScreenTone* s_tone = nullptr;
bool s_initDone = false;

void refreshWindowState()
{
    s_mask = s_window ? s_window->activeMask() : nullptr;
    // The offset is read only while a mask exists; without one it stays zero.
    s_maskOfs = s_mask ? s_window->maskOffset() : TPoint{0, 0};
    s_tone = s_window ? s_window->toneMngr() : nullptr;
}

inline uint32_t maskWeight(int32_t x, int32_t y, uint32_t w)
{
    // Shifts paper coordinates by s_maskOfs into mask coordinates.
    return s_mask ? s_mask->effectMask(x + s_maskOfs.x, y + s_maskOfs.y, w) : w;
}

inline uint32_t toneWeight(int32_t x, int32_t y, uint32_t w)
{
    return s_tone ? s_tone->effectScreenTone(x, y, w) : w;
}

// The gradient colour at (x, y) with w scaled by its alpha; colour kept without a window.
inline uint32_t gradColour(int32_t x, int32_t y, uint32_t c, uint32_t& w)
{
    if (!s_window) return c;
    const sRGBA g = s_window->calcGradColor(x, y);
    // Only the weight's low byte is kept, combined with the gradient's alpha.
    w = stdPaint::mulDiv255(w & 255, g.A);
    return colorH::rgbaToBgra(g.all);
}

}  // namespace

TAirMapTable tblAirMap = linearAirMap();
// Matches the table built above, so an unforced selection of the linear kind does not rebuild it.
eAirMap curAirMap = ABMAP_LINEAR;

fptrPutCh fnPutCh = putProcs::chPlain;
fptrPutTC fnPutTC = putProcs::tcPlain;
fptrBytePut fnPutAlpha = alphaPutMax;
fptrPixelPut4core fnPutBase = stdPaint::putAlphaRGB;

namespace putProcs {

void chPlain(uint8_t* p, int32_t, int32_t, uint32_t v, uint32_t w) { fnPutAlpha(p, v, w); }

void chMask(uint8_t* p, int32_t x, int32_t y, uint32_t v, uint32_t w)
{
    w = maskWeight(x, y, w);
    // A zero weight skips the put, leaving pixels the mask excludes untouched.
    if (w != 0) fnPutAlpha(p, v, w);
}

void chTone(uint8_t* p, int32_t x, int32_t y, uint32_t v, uint32_t w)
{
    w = toneWeight(x, y, w);
    if (w != 0) fnPutAlpha(p, v, w);
}

void chMaskTone(uint8_t* p, int32_t x, int32_t y, uint32_t v, uint32_t w)
{
    w = maskWeight(x, y, w);
    // The tone is not asked once the mask has zeroed the weight.
    if (w == 0) return;
    w = toneWeight(x, y, w);
    if (w != 0) fnPutAlpha(p, v, w);
}

void tcPlain(psBGRA p, int32_t, int32_t, uint32_t c, uint32_t w) { fnPutBase(p, c, w); }

void tcMask(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w)
{
    w = maskWeight(x, y, w);
    if (w != 0) fnPutBase(p, c, w);
}

void tcTone(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w)
{
    w = toneWeight(x, y, w);
    if (w != 0) fnPutBase(p, c, w);
}

void tcMaskTone(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w)
{
    w = maskWeight(x, y, w);
    if (w == 0) return;
    w = toneWeight(x, y, w);
    if (w != 0) fnPutBase(p, c, w);
}

void tcGrad(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w)
{
    c = gradColour(x, y, c, w);
    fnPutBase(p, c, w);
}

void tcGradMask(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w)
{
    // Gradient colour and alpha come first, so the mask filter sees the already reduced weight.
    c = gradColour(x, y, c, w);
    tcMask(p, x, y, c, w);
}

void tcGradTone(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w)
{
    c = gradColour(x, y, c, w);
    tcTone(p, x, y, c, w);
}

void tcGradMaskTone(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w)
{
    c = gradColour(x, y, c, w);
    tcMaskTone(p, x, y, c, w);
}

bool chBounded(TChannel* ch, int32_t x, int32_t y, uint32_t col, uint32_t a)
{
    // Bounds are checked before the pixel is sought, so no address outside the image is formed.
    if (!ch || x < 0 || y < 0 || x >= ch->m_dwWidth || y >= ch->m_dwHeight) return false;
    fnPutCh(channel::seekPixel8(*ch, x, y), x, y, col, a);
    return true;
}

bool tcBounded(TMTC* tc, int32_t x, int32_t y, uint32_t col, uint32_t a)
{
    if (!tc || x < 0 || y < 0 || x >= tc->m_dwWidth || y >= tc->m_dwHeight) return false;
    fnPutTC(tc->seekBGRA(x, y), x, y, col, a);
    return true;
}

}  // namespace putProcs

void makeAirMap(eAirMap kind)
{
    // The kind may come from a settings file: only the five builders exist.
    const uint32_t k = static_cast<uint32_t>(kind) & 127;
    // Any value that is not a builder index falls back to the linear falloff.
    kAirMapBuilders[k < ABMAP_MAX_NUM ? k : uint32_t(ABMAP_LINEAR)](tblAirMap);
}

void selectAirMap(TStroke* stroke, eAirMap kind, bool force)
{
    if (kind >= ABMAP_MAX_NUM) kind = ABMAP_LINEAR;
    if (stroke) stroke->m_abMap = kind;
    if (force || kind != curAirMap) makeAirMap(kind);
    // Recorded even when nothing was rebuilt, so a later call with the same kind keeps the table.
    curAirMap = kind;
}

void makeGammaTable(std::array<int32_t, 2048>& table, double gamma)
{
    if (!std::isfinite(gamma) || gamma <= 0) gamma = 1.0;  // the stroke limits it; a stream may not
    for (int32_t i = 0; i < 2048; ++i) {
        const long double v = std::pow(static_cast<long double>(i) / 2047.0L, static_cast<long double>(gamma));
        // With gamma 2 and i = 1023 the ratio squared is about 0.24976, which rounds to 16368; i =
        // 2047 always gives 65536.
        table[i] = static_cast<int32_t>(std::nearbyint(v * 65536.0L));
    }
}

void setActiveDrawWindow(const IPaintWindow* dw)
{
    s_window = dw;
    refreshWindowState();
}

const IPaintWindow* activeDrawWindow() { return s_window; }

namespace {
// Puts chosen together; 8-bit puts carry no colour, so the gradient axis of kPutTable repeats the
// same ch variant.
struct SPutChoice {
    fptrPutCh ch;
    fptrPutTC tc;
};
// [tone][gradient][mask]
constexpr SPutChoice kPutTable[2][2][2] = {
    {{{putProcs::chPlain, putProcs::tcPlain}, {putProcs::chMask, putProcs::tcMask}},
     {{putProcs::chPlain, putProcs::tcGrad}, {putProcs::chMask, putProcs::tcGradMask}}},
    {{{putProcs::chTone, putProcs::tcTone}, {putProcs::chMaskTone, putProcs::tcMaskTone}},
     {{putProcs::chTone, putProcs::tcGradTone}, {putProcs::chMaskTone, putProcs::tcGradMaskTone}}},
};

// Plain functions stored in the stroke's slots by initPixelProcs.
void strokeSetupSlot(TStroke& stroke) { setupPixelProcs(stroke); }
void strokeAirMapSlot(TStroke* stroke, eAirMap kind, bool force) { selectAirMap(stroke, kind, force); }
void curveSlot(double gamma) { makeGammaTable(tblCurve, gamma); }
}  // namespace

void setupPixelProcs(TStroke& stroke)
{
    // The window's selection or tone may have changed since setActiveDrawWindow, so the cache is
    // read again.
    refreshWindowState();
    selectAirMap(&stroke, stroke.m_abMap, false);
    // A mask with no pixels counts as none, so the puts without mask filtering run.
    const bool mask = s_mask && s_mask->hasMask();
    const SPutChoice& pc = kPutTable[stroke.m_bUseTone ? 1 : 0][stroke.m_bUseGradation ? 1 : 0][mask ? 1 : 0];
    fnPutCh = pc.ch;
    fnPutTC = pc.tc;
    // Routes circle and line drawing through the same fnPutCh and fnPutTC chain.
    setExPutProcs(putProcs::chBounded, putProcs::tcBounded);
    fnPutBase = stroke.m_bProtectMask ? stdPaint::putAlphaRGB : pixelPutOver;
}

void setupStrokeProcs(TStroke& stroke, const IStrokeSetupPaper* paper)
{
    setupPixelProcs(stroke);
    if (!paper) return;
    // The puts are chosen again only when switchMaskProtection answers true.
    if (paper->hasLayers() && stroke.switchMaskProtection(paper->activeLayerProtected(), false))
        setupPixelProcs(stroke);  // the final put follows the protection
    // Set after all other choices, so level-1 playback always ends in putAlphaRGB.
    if (paper->playsBackLevel1()) fnPutBase = stdPaint::putAlphaRGB;
}

void resetStrokeProcs(TStroke& stroke)
{
    // Rebuilds the table even when curAirMap already names this kind; no paper is passed, so layer
    // protection is not consulted.
    selectAirMap(&stroke, stroke.m_abMap, true);
    setupStrokeProcs(stroke, nullptr);
}

void setExPutProcs(fptrChannelPut chProc, fptrImagePut tcProc)
{
    channel::setExPutProc(chProc);
    TrueCnvs::setExPutProc(tcProc);
}

void initPixelProcs()
{
    // Defaults are installed once; a second call would otherwise reset slots a stroke had chosen.
    if (s_initDone) return;
    s_initDone = true;
    fnPutCh = putProcs::chPlain;
    fnPutTC = putProcs::tcPlain;
    fnPutAlpha = alphaPutMax;
    fnPutBase = stdPaint::putAlphaRGB;
    // Forced so the table is rebuilt whatever curAirMap holds.
    selectAirMap(nullptr, ABMAP_LINEAR, true);
    SStrokeProcs& sp = strokeProcs();
    sp.setupPixelProcs = strokeSetupSlot;
    sp.selectAirMap = strokeAirMapSlot;
    sp.makeCurveTable = curveSlot;
}

}  // namespace Paper
