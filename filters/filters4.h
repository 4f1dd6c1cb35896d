// The current filter kernels. Each is an fptrFilter4 under the core's
// contract (filters/filter_core.h): it checks the kernel record and its own
// record length, writes only dstRect, skips pixels of weight 0, and answers
// false having changed nothing when it refuses.
//
// Values reach these kernels from event files; the replay entries (flt4.h)
// validate every cell before a kernel runs, so the arithmetic here is the
// recorded arithmetic, rounding steps included.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "filters/filter_core.h"

namespace FilterUtil4 {

// A 256-entry table: per channel (entry i holds the new B, G, R, A for an old
// value i) or by luminance (entry i is the new colour of luminance i).
using TLut = std::array<sBGRA, 256>;

bool applyChannelLUT(const sFlt4Params& p, const TLut& table, bool keepAlpha);
bool applyLumaTable(const sFlt4Params& p, const TLut& table, bool keepAlpha);
bool applyLumaTableAlpha(const sFlt4Params& p, const TLut& table, bool keepAlpha);

// Noise and diffuse draws: s = s * 134775813 + 1, answer (s * n) >> 32.
uint32_t randomBelow(uint32_t& s, uint32_t n);
void randomColor(uint32_t& s, int32_t* v, uint32_t bound);
void randomGray(uint32_t& s, int32_t* v, uint32_t bound);

// The convolution framework: weights row by row, the descriptor's origin the
// offset of the top-left weight from the pixel computed.
void trimKernel(const int32_t* weights, const sBox& kernel, sBox& trimmed, std::vector<int32_t>& out);
bool convolvePixel(sBGRA& result, const TMTC& src, const sSize& bounds, int32_t x, int32_t y, const sBox& kernel,
                   const int32_t* weights, int32_t offset);
bool applyConvolution(const sFlt4Params* p, const int32_t* weights, const sBox& kernel, int32_t offset);
bool applyCustom55(const sFlt4Params* p, const int32_t* weights, const sBox& kernel, int32_t offset, int32_t scale);

}  // namespace FilterUtil4

namespace Filters2 {
// Gaussian weights of the distances i - n div 2 in 16.16 (tabA: nA entries,
// tabB: nB); the radii are 1 + the farthest distance whose weight is at least
// 0.01. sigma must be positive and finite.
void makeGaussWeights(int32_t* tabA, int32_t* tabB, int32_t nA, double sigma, int32_t nB, int32_t& radiusA,
                      int32_t& radiusB);
void makeGaussWeightsOld(float* tabA, float* tabB, int32_t nA, double sigma, int32_t nB, int32_t& radiusA,
                         int32_t& radiusB);
}  // namespace Filters2

namespace Filters {
// Power(x, g) / Power(1, g) in single precision.
float gammaCurve(float x, float g);
}  // namespace Filters

namespace Filters4 {

float amountFactor(float a);

// ---- per-pixel colour
bool brightnessContrast(const sFlt4Params* p, const void* obj, int32_t len);
bool brightnessContrastLinear(const sFlt4Params* p, const void* obj, int32_t len);
bool brightnessContrastCurve(const sFlt4Params* p, const void* obj, int32_t len);
// The curve variant's difference from the identity, per level (b brightness,
// c contrast, each -100 .. 100).
void brightnessContrastDiff(float b, float c, float* d);
bool colorBalance(const sFlt4Params* p, const void* obj, int32_t len);
bool posterize(const sFlt4Params* p, const void* obj, int32_t len);
bool threshold(const sFlt4Params* p, const void* obj, int32_t len);
bool negative(const sFlt4Params* p, const void* obj, int32_t len);
bool grayscale(const sFlt4Params* p, const void* obj, int32_t len);
bool solarization(const sFlt4Params* p, const void* obj, int32_t len);
bool gradientMap(const sFlt4Params* p, const void* obj, int32_t len);
bool lumaToAlpha(const sFlt4Params* p, const void* obj, int32_t len);

// ---- levels and hue/saturation
int32_t byteToFix(int32_t v);
int32_t gammaToFix(int32_t v);
int32_t fixToByte(int32_t v);
int32_t levelsInput(int32_t x, int32_t inMin, int32_t gamma, int32_t inMax, bool linear);
int32_t levelsOutput(int32_t y, int32_t outMin, int32_t outMax);
bool levels(const sFlt4Params* p, const void* obj, int32_t len);
void makeHueTable(int32_t* t, int32_t hue, bool monotone);
void makeSatTable(int32_t* t, int32_t sat, bool monotone);
void makeLightTableLinear(int32_t* t, int32_t light);
void makeLightTableCurve(int32_t* t, int32_t light);
bool hueSaturation(const sFlt4Params* p, const void* obj, int32_t len);
bool hueSaturationLinear(const sFlt4Params* p, const void* obj, int32_t len);
bool hueSaturationCurve(const sFlt4Params* p, const void* obj, int32_t len);

// ---- convolution
bool blurOld(const sFlt4Params* p, const void* obj, int32_t len);
bool blur(const sFlt4Params* p, const void* obj, int32_t len);
bool blurStrongOld(const sFlt4Params* p, const void* obj, int32_t len);
bool blurStrong(const sFlt4Params* p, const void* obj, int32_t len);
bool sharpen(const sFlt4Params* p, const void* obj, int32_t len);
bool sharpenStrong(const sFlt4Params* p, const void* obj, int32_t len);
int32_t sharpenAmountWeight(float a);
bool sharpenCustom(const sFlt4Params* p, const void* obj, int32_t len);
bool custom55(const sFlt4Params* p, const void* obj, int32_t len);
bool findEdges(const sFlt4Params* p, const void* obj, int32_t len);
bool emboss(const sFlt4Params* p, const void* obj, int32_t len);
// One sampling offset of the emboss from the pixel's centre (16.16) for an
// angle in whole degrees.
TPoint embossOffset(int32_t angle, float height);

// ---- blurs
bool gaussianBlur(const sFlt4Params* p, const void* obj, int32_t len);
// cos and sin of a Single angle, taken at full width and stored as Singles.
std::pair<float, float> singleCosSin(float th);
bool motionBlur(const sFlt4Params* p, const void* obj, int32_t len);
bool motionBlurOld(const sFlt4Params* p, const void* obj, int32_t len);
bool motionBlurNew(const sFlt4Params* p, const void* obj, int32_t len);
bool radialBlur(const sFlt4Params* p, const void* obj, int32_t len);

// ---- median, noise, diffuse
// The median of a 256-count histogram for target t, searched from both ends
// at once; the fast form takes the counts of each 16-value run as well and
// gives the same answer.
uint8_t medianOfHistogram(const uint32_t* h, uint32_t t);
uint8_t medianOfHistogramFast(const uint32_t* h, const uint32_t* coarse, uint32_t t);
bool median(const sFlt4Params* p, const void* obj, int32_t len);
bool noise(const sFlt4Params* p, const void* obj, int32_t len);
bool diffuse(const sFlt4Params* p, const void* obj, int32_t len);
bool diffuseRadial(const sFlt4Params* p, const void* obj, int32_t len);
// The radial diffuse's 16.16 shift for a drawn distance and angle (degrees).
TPoint radialDiffuseShift(uint32_t rho, uint32_t alpha);

// ---- lighting (obj: an sFltObjComplex whose block is one SFltLight)
bool lighting(const sFlt4Params* p, const void* obj, int32_t len);

}  // namespace Filters4

namespace FilterUtil4 {
// The identity and erase kernels (record length 0).
bool clearDstRect(const sFlt4Params* p, const void* obj, int32_t len);
bool putFlowToLayer(const sFlt4Params* p, const void* obj, int32_t len);
}  // namespace FilterUtil4
