// The values each filter's dialog last accepted, kept for the run only (never
// saved): the repeat command applies them, and so does a command run while
// no dialog is installed (the core without the Qt layer). loadLastParams fills a record from them; values that are
// completed at run time (seeds, the layer's protection) are filled there.
#pragma once

#include <cstdint>

#include "filters/flt_obj.h"

class CFlt4Core;

namespace fltLast {

struct SBrightnessContrast4 {
    int32_t brightness = 0, contrast = 0;
    bool linear = false;
    bool preview = true;
};
struct SGamma4 { float red = 1.0f, green = 1.0f, blue = 1.0f; bool sync = false; bool preview = true; };
struct SHueSaturation4 {
    int32_t hue = 0, saturation = 0, lightness = 0;
    bool monotone = false, linear = false;
    bool preview = true;
};
struct SLevels4 {
    uint8_t inMin[4] = {0, 0, 0, 0}, middle[4] = {100, 100, 100, 100}, inMax[4] = {255, 255, 255, 255};
    uint8_t outMin[4] = {0, 0, 0, 0}, outMax[4] = {255, 255, 255, 255};
    bool linear = true;
    bool preview = true;
};
struct SPosterize4 { int32_t levels = 4; bool preview = true; };
struct SThreshold4 { int32_t threshold = 128; bool preview = true; };
struct SMedian4 { int32_t radius = 8; bool preview = true; };
struct SMotionBlur4 { int16_t angle = 0; int32_t distance = 1; bool preview = false; };
struct SNoise4 { int32_t amount = 1; bool gray = false; bool preview = true; };
struct SSharpenCustom4 { float amount = 0.3f; bool preview = true; };
struct SDifuse4 { int32_t range = 1, mode = 0; bool radial = false; bool preview = true; };
struct SEmboss4 {
    int32_t angle = 120;  // as the dialog shows it; the record holds it reversed
    float height = 3.0f;
    int32_t amount = 100;
    bool preview = true;
};
struct SCustom4 { SFltCustom custom{}; bool preview = true; };
struct SGaussianBlur4 { float sigma = 1.0f; bool preview = true; };
struct SRadialBlur4 {
    int16_t cx = 0, cy = 0;           // centre offset on a rectW x rectH filter rectangle
    int32_t rectW = 256, rectH = 256;
    int32_t amount = 1;
    bool preview = false;
};
struct SGradientMap4 { bool reverse = false; bool preview = true; };
struct SLighting4 {
    uint32_t ambient = 0xFFFFFEC7u;  // B 199, G 254, R 255 as an sBGRA's bits
    int32_t lightness = 0;
    int32_t kind = 0, power = 300;
    uint32_t color = 0xFFFCF9E9u;  // B 233, G 249, R 252
    int32_t range = 100;
    float posx = 0.5f, posy = 0.5f;
    int32_t posz = 50;
    int32_t heading = 0, tilt = 0, spread = 0;  // whole degrees; heading stored negated
    bool preview = true;
};

// One set for the whole run.
struct SLastParams {
    SBrightnessContrast4 brightnessContrast;
    SGamma4 gamma;
    SHueSaturation4 hueSaturation;
    SLevels4 levels;
    SPosterize4 posterize;
    SThreshold4 threshold;
    SMedian4 median;
    SMotionBlur4 motionBlur;
    SNoise4 noise;
    SSharpenCustom4 sharpenCustom;
    SDifuse4 difuse;
    SEmboss4 emboss;
    SCustom4 custom;
    SGaussianBlur4 gaussianBlur;
    SRadialBlur4 radialBlur;
    SGradientMap4 gradientMap;
    SLighting4 lighting;
    SLastParams();
};
SLastParams& last();
// The custom 5x5 filter's start matrix: each cell's default in its dialog.
const int32_t* defaultCustomMatrix();
// Back to the start values (tests).
void resetLast();

// The seed of the random filters: the millisecond clock, cut to 32 bits.
uint32_t clockSeed();

// Records from the last-used values; core gives the layer (protection).
void loadBrightnessContrast(sFltObj4& rec);
void loadGamma(sFltObj4& rec);
void loadHueSaturation(sFltObj4& rec);
void loadLevels(sFltObj6& rec);
void loadPosterize(sFltObj2& rec);
void loadThreshold(sFltObj2& rec);
void loadMedian(sFltObj2& rec, const CFlt4Core& core);
void loadMotionBlur(sFltObj2& rec);
void loadNoise(sFltObj4& rec);
void loadSharpenCustom(sFltObj2& rec);
void loadDifuse(sFltObj4& rec, const CFlt4Core& core);
void loadEmboss(sFltObj4& rec);
void loadCustom(sFltObjComplex& head, SFltCustom& block);
void loadGaussianBlur(sFltObj2& rec);
// False, the record untouched, while the kept rectangle is empty; the kept
// rectangle becomes this core's.
bool loadRadialBlur(sFltObj2& rec, const CFlt4Core& core);
// rec's block points at light.
void loadLighting(sFltObjComplex& rec, SFltLight& light);

}  // namespace fltLast
