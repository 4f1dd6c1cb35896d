// Layer blend modes and their per-mode table: display name, neutral colour,
// pixel operators and mix flags of each of the 22 modes, the merge routine of
// each mode and the shortcuts the merge takes for common mode pairs.
//
// Mode numbers come from files, events and the clipboard: look them up through
// getLayerModeInfo (which masks with 127 and answers nullptr outside 0..21),
// never by indexing the tables with an unchecked value.
#pragma once

#include <cstdint>
#include <string>

#include "raster/colour.h"
#include "raster/geometry.h"
#include "raster/mix_pixel.h"
#include "raster/mtc.h"
#include "raster/std_paint.h"

struct SLayerAttr;

// Stored order: the numbers are those of files and events.
enum TLayerMode : uint8_t {
    LM_MUL,
    LM_ADD,
    LM_SUB,
    LM_STD,
    LM_SCR,
    LM_OVLY,
    LM_HARDLIGHT,
    LM_SOFTLIGHT,
    LM_DIF,
    LM_EXCLUSION,
    LM_DARK,
    LM_LIGHT,
    LM_BURN,
    LM_DODGE,
    LM_HUE,
    LM_SATURATION,
    LM_COLOR,
    LM_LUMINOSITY,
    LM_SUBNEG,
    LM_LINEARLIGHT,
    LM_VIVIDLIGHT,
    LM_PINLIGHT,
    LM_MAX_NUM
};

// One row of the mode table. In memory only (it holds routine pointers).
struct SLayerParam {
    TLayerMode mode;
    const char* name;          // display name from the string table; loaded at start-up
    sBGRA bg;                  // neutral colour of a new layer, alpha 0
    fptrPixelPut4core fnPutA;  // weight = opacity * source pixel alpha
    fptrPixelPut4core fnPut;   // weight = opacity
    sBGRA c0;                  // start colour of the general mixer
    bsMixTypeFlag flags;
};

// A merge routine chosen for a (destination mode, source mode) pair.
struct SMixShortcut {
    uint8_t dstMode;
    uint8_t srcMode;
    fptrPixelPut4core fnMix;
};

// The older blit of a mode: a row routine (committed blocks, flat rows) and
// the pixel routine of the same arithmetic (uniform blocks; a flat part blit
// is TMTC::bltPartEx2 with it, as the old paint level's part blits are).
struct SOldBltProcs {
    fptrBltLine fnLine;
    fptrPixelPut4core fnPixel;
};

extern SLayerParam tblLayerParam[LM_MAX_NUM];
// The merge routine of each mode, indexed by the mode of the layer merged in.
extern const fptrPixelPut4core tblLayerMix[LM_MAX_NUM];
extern const SMixShortcut tblMixShortcut[6];
// LM_MUL, LM_ADD, LM_SUB; every other mode takes oldBltNormal.
extern const SOldBltProcs tblOldBlt[3];
extern const SOldBltProcs oldBltNormal;

// True for 0..21 exactly (no masking): the check of a mode read from a file,
// an event packet or another process before it is stored in a layer.
inline bool isLayerModeValid(int mode) { return mode >= 0 && mode < LM_MAX_NUM; }
// The mode limited into 0..21, for the readers that clamp instead of refusing.
inline TLayerMode clampLayerMode(int mode)
{
    return TLayerMode(mode < 0 ? 0 : (mode >= LM_MAX_NUM ? LM_MAX_NUM - 1 : mode));
}

// The row of mode & 127, or nullptr outside 0..21.
const SLayerParam* getLayerModeInfo(int mode);
// The display name; false (and an empty name) for a mode outside 0..21.
bool getLayerModeName(int mode, std::string& name);
// The neutral colour; transparent white for a mode outside 0..21.
uint32_t getLayerModeBgColor(int mode);
// The first shortcut in force for the mix version (0 and 1: two records,
// 2: four, 3 and later: six) whose modes match by their low bytes; nullptr when none.
const SMixShortcut* findMixShortcut(int dstMode, int srcMode, int ver);

// The pair of mode & 127 for modes 0..2, else the normal pair.
const SOldBltProcs& getOldBltProcs(int mode);

// The choice of a merge: the shortcut in force for the two modes and the mix
// version (the low word of ver), else the general mixer's parameters: c0 the
// larger of the two modes' c0, the source mode's flags (plus mtfNopSrcTP when
// bit 0 of ver's high word is set) and both modes' fnPut. False for a mode
// outside the table.
bool chooseLayerMix(int dstMode, int srcMode, int ver, const SMixShortcut*& shortcut, sTCMixParam& mix);

// Colour bytes of every pixel set to the mode's neutral colour, alpha kept.
// False for a mode outside the table or a disabled image.
bool maskImageToBg(TMTC* img, int mode);
// A box of src onto dst at pos through layer's mode put (fnPutA) at its
// opacity; a dithering layer goes through the dithering put with a copy of its
// generator (never one seeded from the clock: a replay must draw the picture
// again, bit for bit).
bool bltLayerPart(TMTC* dst, const TMTC* src, const sBox& box, const SLayerAttr& layer, TPoint pos);
// A box of src (a layer's pixels) mixed into dst keeping alpha, as if dst were
// a normal-mode layer at full opacity: the shortcut or the general mixer of
// chooseLayerMix at layer's opacity.
bool mixLayerTC(TMTC* dst, const TMTC* src, const SLayerAttr& layer, int ver, TPoint pos, const sBox& box);
