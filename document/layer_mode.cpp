/*
 * Fills the table of the 22 layer blend modes and answers lookups into it. Each row holds a
 * display name, a neutral colour, two pixel puts, the general mixer's start colour and mix flags,
 * and a parallel table gives each mode's merge routine. Every lookup by mode number goes through
 * getLayerModeInfo, which masks with 127 and refuses values past the table. Names are filled from
 * the string table at static start-up, and filled again on a name lookup that finds them still
 * null. chooseLayerMix turns a destination and a source mode into a shortcut merge routine or the
 * general mixer's parameters, which mixLayerTC hands to the image's mix methods.
 */
#include "document/layer_mode.h"

#include "document/layer_attr.h"
#include "raster/blend_ops.h"
#include "raster/ex_utils.h"
#include "raster/paper_pixel.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace blendOps;

namespace {

// Builds a colour from a packed 32-bit value through the all member, so it can be used in constant
// initialisers; the top byte is 0 for the six-digit values used below, which gives the alpha-0
// neutral colours.
constexpr sBGRA bgra(uint32_t v)
{
    sBGRA c{};
    c.all = v;
    return c;
}

// Flag sets shared by rows below: kGray adds mtfInitGray for the rows whose neutral colour is
// 0x7F7F7F, and kHLS adds mtfInitSrc and mtfHLS for the hue, saturation, colour and luminosity
// rows.
constexpr bsMixTypeFlag kCpx = mtfComplex | mtfNeutral;
constexpr bsMixTypeFlag kGray = mtfComplex | mtfInitGray | mtfNeutral;
constexpr bsMixTypeFlag kHLS = mtfComplex | mtfInitSrc | mtfHLS;

// Indexed by mode number, so the order must match TLayerMode: loadLayerModeNames pairs kNameIds[i]
// with tblLayerParam[i].
constexpr int kNameIds[LM_MAX_NUM] = {
    zbStr::S_LM_MUL,        zbStr::S_LM_ADD,         zbStr::S_LM_SUB,        zbStr::S_LM_STD,
    zbStr::S_LM_SCR,        zbStr::S_LM_OVLY,        zbStr::S_LM_HARDLIGHT,  zbStr::S_LM_SOFTLIGHT,
    zbStr::S_LM_DIF,        zbStr::S_LM_EXCLUSION,   zbStr::S_LM_DARK,       zbStr::S_LM_LIGHT,
    zbStr::S_LM_BURN,       zbStr::S_LM_DODGE,       zbStr::S_LM_HUE,        zbStr::S_LM_SATURATION,
    zbStr::S_LM_COLOR,      zbStr::S_LM_LUMINOSITY,  zbStr::S_LM_SUBNEG,     zbStr::S_LM_LINEARLIGHT,
    zbStr::S_LM_VIVIDLIGHT, zbStr::S_LM_PINLIGHT,
};

// Returns true only so that it can initialise g_namesLoaded; getLayerModeName calls it again when
// a row's name is still null.
bool loadLayerModeNames()
{
    for (int i = 0; i < LM_MAX_NUM; ++i) tblLayerParam[i].name = zbRes::loadStr(kNameIds[i]);
    return true;
}

// The names are loaded when the module starts; a lookup made by another
// module's start-up before that loads them itself.
const bool g_namesLoaded = loadLayerModeNames();

// One row of an older blit: the put at the opacity on every pixel.
template <fptrPixelPut4core Put>
void putRow(psBGRA d, const sBGRA* s, int32_t w, uint32_t a)
{
    for (int32_t i = 0; i < w; ++i) Put(d + i, s[i].all, a);
}

}  // namespace

// Indexed by TLayerMode, and each row's mode field equals its index. Names start null and are
// filled at start-up. fnPutA is the paper put for the first four modes and a putWithSrcAlpha
// wrapper for the rest. constinit makes the table constant-initialised, so it is complete before
// any dynamic initialiser runs, the name loader included.
constinit SLayerParam tblLayerParam[LM_MAX_NUM] = {
    {LM_MUL, nullptr, bgra(0xFFFFFF), Paper::pixelPutMultiply, stdPaint::putMultiply, bgra(0xFFFFFF), mtfNeutral},
    {LM_ADD, nullptr, bgra(0x000000), Paper::pixelPutAdd, stdPaint::putAdd, bgra(0x000000), mtfNeutral},
    {LM_SUB, nullptr, bgra(0x000000), Paper::pixelPutSubtract, stdPaint::putSubtract, bgra(0xFFFFFF),
     mtfNega | mtfNeutral},
    {LM_STD, nullptr, bgra(0xFFFFFF), Paper::pixelPutColor, stdPaint::putAlphaRGB, bgra(0x000000), 0},
    {LM_SCR, nullptr, bgra(0x000000), putWithSrcAlpha<putScreen>, putScreen, bgra(0x000000), kCpx},
    {LM_OVLY, nullptr, bgra(0x7F7F7F), putWithSrcAlpha<putOverlay>, putOverlay, bgra(0x7F7F7F), kGray},
    {LM_HARDLIGHT, nullptr, bgra(0x7F7F7F), putWithSrcAlpha<putHardLight>, putHardLight, bgra(0x7F7F7F), kGray},
    {LM_SOFTLIGHT, nullptr, bgra(0x7F7F7F), putWithSrcAlpha<putSoftLight>, putSoftLight, bgra(0x7F7F7F), kGray},
    {LM_DIF, nullptr, bgra(0x000000), putWithSrcAlpha<putDifference>, putDifference, bgra(0x000000), kCpx},
    {LM_EXCLUSION, nullptr, bgra(0x000000), putWithSrcAlpha<putExclusion>, putExclusion, bgra(0x000000), kCpx},
    {LM_DARK, nullptr, bgra(0xFFFFFF), putWithSrcAlpha<putDarken>, putDarken, bgra(0xFFFFFF), kCpx},
    {LM_LIGHT, nullptr, bgra(0x000000), putWithSrcAlpha<putLighten>, putLighten, bgra(0x000000), kCpx},
    {LM_BURN, nullptr, bgra(0xFFFFFF), putWithSrcAlpha<putBurn>, putBurn, bgra(0xFFFFFF), kCpx},
    {LM_DODGE, nullptr, bgra(0x000000), putWithSrcAlpha<putDodge>, putDodge, bgra(0x000000), kCpx},
    {LM_HUE, nullptr, bgra(0x000000), putWithSrcAlpha<putHue>, putHue, bgra(0xFFFFFF), kHLS},
    {LM_SATURATION, nullptr, bgra(0x000000), putWithSrcAlpha<putSaturation>, putSaturation, bgra(0xFFFFFF), kHLS},
    {LM_COLOR, nullptr, bgra(0x000000), putWithSrcAlpha<putColor>, putColor, bgra(0xFFFFFF), kHLS},
    {LM_LUMINOSITY, nullptr, bgra(0x000000), putWithSrcAlpha<putLuminosity>, putLuminosity, bgra(0xFFFFFF), kHLS},
    {LM_SUBNEG, nullptr, bgra(0xFFFFFF), putWithSrcAlpha<putSubNeg>, putSubNeg, bgra(0xFFFFFF), mtfNeutral},
    {LM_LINEARLIGHT, nullptr, bgra(0x7F7F7F), putWithSrcAlpha<putLinearLight>, putLinearLight, bgra(0x7F7F7F),
     kGray},
    {LM_VIVIDLIGHT, nullptr, bgra(0xFFFFFF), putWithSrcAlpha<putVividLight>, putVividLight, bgra(0xFFFFFF),
     mtfComplex},
    {LM_PINLIGHT, nullptr, bgra(0x7F7F7F), putWithSrcAlpha<putPinLight>, putPinLight, bgra(0x7F7F7F), kGray},
};

// The template colour of each mixGeneral row equals that mode's c0 in tblLayerParam; change them
// together.
const fptrPixelPut4core tblLayerMix[LM_MAX_NUM] = {
    mixMultiply,                              // LM_MUL
    mixAddSub,                                // LM_ADD
    mixAddSub,                                // LM_SUB
    mixNormal,                                // LM_STD
    mixScreen,                                // LM_SCR
    mixGeneral<putOverlay, 0x7F7F7F>,         // LM_OVLY
    mixGeneral<putHardLight, 0x7F7F7F>,       // LM_HARDLIGHT
    mixGeneral<putSoftLight, 0x7F7F7F>,       // LM_SOFTLIGHT
    mixDifference,                            // LM_DIF
    mixGeneral<putExclusion, 0x000000>,       // LM_EXCLUSION
    mixDarken,                                // LM_DARK
    mixLighten,                               // LM_LIGHT
    mixGeneral<putBurn, 0xFFFFFF>,            // LM_BURN
    mixGeneral<putDodge, 0x000000>,           // LM_DODGE
    mixGeneral<putHue, 0xFFFFFF>,             // LM_HUE
    mixGeneral<putSaturation, 0xFFFFFF>,      // LM_SATURATION
    mixGeneral<putColor, 0xFFFFFF>,           // LM_COLOR
    mixGeneral<putLuminosity, 0xFFFFFF>,      // LM_LUMINOSITY
    mixGeneral<putSubNeg, 0xFFFFFF>,          // LM_SUBNEG
    mixGeneral<putLinearLight, 0x7F7F7F>,     // LM_LINEARLIGHT
    mixGeneral<putVividLight, 0xFFFFFF>,      // LM_VIVIDLIGHT
    mixGeneral<putPinLight, 0x7F7F7F>,        // LM_PINLIGHT
};

// Ordered so that a mix version uses a prefix: findMixShortcut searches two records for versions 0
// and 1, four for version 2 and all six from version 3. Moving a record changes which versions see
// it.
const SMixShortcut tblMixShortcut[6] = {
    {LM_MUL, LM_MUL, mixMultiply}, {LM_SUB, LM_SUB, mixAddSub}, {LM_STD, LM_MUL, mixMultiply},
    {LM_MUL, LM_STD, mixNormal},   {LM_STD, LM_STD, mixNormal}, {LM_ADD, LM_ADD, mixAddSub},
};

const SLayerParam* getLayerModeInfo(int mode)
{
    // Bit 7 and all higher bits are dropped: mode 131 looks up row 3 (LM_STD), and masked values
    // 22..127 answer nullptr. A negative mode masks into 0..127 as well; -1 gives 127 and so
    // nullptr.
    const int m = mode & 127;
    return m < LM_MAX_NUM ? &tblLayerParam[m] : nullptr;
}

bool getLayerModeName(int mode, std::string& name)
{
    const SLayerParam* row = getLayerModeInfo(mode);
    if (!row) {
        name.clear();
        return false;
    }
    // Covers a call made before this module's static initialiser ran; a name already loaded is not
    // loaded again.
    if (!row->name) loadLayerModeNames();
    name = row->name;
    return true;
}

uint32_t getLayerModeBgColor(int mode)
{
    const SLayerParam* row = getLayerModeInfo(mode);
    // White colour bytes with alpha 0, the fallback for a mode outside the table.
    return row ? row->bg.all : 0x00FFFFFFu;
}

const SMixShortcut* findMixShortcut(int dstMode, int srcMode, int ver)
{
    // Any ver of 1 or below, negatives included, gives 2; ver 2 gives 4; anything above gives 6.
    const int count = ver <= 1 ? 2 : (ver == 2 ? 4 : 6);
    for (int i = 0; i < count; ++i) {
        const SMixShortcut& r = tblMixShortcut[i];
        // Both modes compare by their low byte only, so 256 + LM_MUL matches LM_MUL; the first
        // match in table order wins.
        if (r.dstMode == (dstMode & 255) && r.srcMode == (srcMode & 255)) return &r;
    }
    return nullptr;
}

const SOldBltProcs tblOldBlt[3] = {
    {putRow<stdPaint::putMultiply>, stdPaint::putMultiply},
    {putRow<stdPaint::putAdd>, stdPaint::putAdd},
    {putRow<stdPaint::putSubtract>, stdPaint::putSubtract},
};

const SOldBltProcs oldBltNormal = {putRow<Paper::pixelPutColor>, Paper::pixelPutColor};

const SOldBltProcs& getOldBltProcs(int mode)
{
    const int m = mode & 127;
    // Masked values 0..2 (LM_MUL, LM_ADD, LM_SUB) index tblOldBlt; every other masked value takes
    // the normal pair, including values past the mode table.
    return m <= LM_SUB ? tblOldBlt[m] : oldBltNormal;
}

bool chooseLayerMix(int dstMode, int srcMode, int ver, const SMixShortcut*& shortcut, sTCMixParam& mix)
{
    const SLayerParam* d = getLayerModeInfo(dstMode);
    const SLayerParam* s = getLayerModeInfo(srcMode);
    // Cleared before the checks, so a failed call never leaves an earlier shortcut in place.
    shortcut = nullptr;
    if (!d || !s) return false;
    // Only the low 16 bits of ver are the mix version; bit 16 is tested separately below.
    shortcut = findMixShortcut(d->mode, s->mode, ver & 0xFFFF);
    // The larger value wins, compared as whole 32-bit numbers: LM_STD (c0 0) with LM_OVLY
    // (0x7F7F7F) gives 0x7F7F7F, and LM_DARK (0xFFFFFF) with LM_OVLY gives 0xFFFFFF.
    mix.c0.all = d->c0.all > s->c0.all ? d->c0.all : s->c0.all;
    // Flags come from the source mode only; the destination mode's flags never reach the mixer.
    mix.flags = s->flags;
    if ((ver >> 16) & 1) mix.flags |= mtfNopSrcTP;
    mix.fnPut1 = d->fnPut;
    mix.fnPut2 = s->fnPut;
    return true;
}

bool maskImageToBg(TMTC* img, int mode)
{
    const SLayerParam* row = getLayerModeInfo(mode);
    if (!img || !img->isEnable() || !row) return false;
    sBox b = exUtils::sizeToBox(img->m_size);
    return img->maskImage(b, 0x00FFFFFFu, row->bg.all);
}

bool bltLayerPart(TMTC* dst, const TMTC* src, const sBox& box, const SLayerAttr& layer, TPoint pos)
{
    if (!dst || !src) return false;
    SLayerParam row;
    // The row is built from the layer's attributes rather than taken from the table; if it cannot
    // be built, the blit fails.
    if (!layerAttr::makeLayerParam(layer, row)) return false;
    return src->bltPartEx2(dst, pos, box, layer.trans, row.fnPutA);
}

bool mixLayerTC(TMTC* dst, const TMTC* src, const SLayerAttr& layer, int ver, TPoint pos, const sBox& box)
{
    if (!dst || !src) return false;
    const SMixShortcut* sc = nullptr;
    sTCMixParam mix{};
    // The destination acts as an LM_STD layer. A multiply layer takes the mixMultiply shortcut
    // from mix version 2, and a normal layer takes mixNormal from version 3; every other case goes
    // through the general mixer.
    if (!chooseLayerMix(LM_STD, layer.mode, ver, sc, mix)) return false;
    if (sc) return dst->mixWith(src, pos, box, 255, layer.trans, sc->fnMix);
    return dst->mixWithEx(src, pos, box, 255, layer.trans, mix);
}
