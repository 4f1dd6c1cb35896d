/*
 * Holds one SLastParams for the whole run, built on first use by last(), and turns each filter's
 * kept values into the parameter record its kernel reads. Every loader first clears the record
 * through the fltObj init helpers and then writes the kept values into fixed cells, so any cell it
 * does not name stays 0. Values that depend on the moment or the layer are added here: a
 * millisecond seed for the noise and diffuse records, and the layer's mask protection read from
 * the core. loadRadialBlur also writes back into the store, so one call changes what the next call
 * produces.
 */
#include "filters/flt_last_params.h"

#include <chrono>

#include "document/layer_data.h"
#include "filters/filter_core.h"

namespace fltLast {

// Returns a pointer to a function-local static that lives for the whole run; callers read its 25
// cells row by row.
const int32_t* defaultCustomMatrix()
{
    static const AMatrix kCustom = {0, 0, 0, 0, 0, 0, -2, -3, 0, 0, 0, -3, 4, 3, 0, 0, 0, 3, 2, 0, 0, 0, 0, 0, 0};
    return kCustom;
}

// Starts the custom block from initFltCustom's zeros, then overwrites all 25 weights and sets the
// divisor to 4 and the offset to 0. The other members take their in-class defaults.
SLastParams::SLastParams()
{
    fltObj::initFltCustom(custom.custom);
    for (int k = 0; k < 25; ++k) custom.custom.matrix[k] = defaultCustomMatrix()[k];
    custom.custom.scale = 4;
    custom.custom.offset = 0;
}

// A function-local static, built on the first call and shared by every loader here.
SLastParams& last()
{
    static SLastParams p;
    return p;
}

// Assigns a freshly constructed set, so the constructor also restores the custom matrix.
void resetLast() { last() = SLastParams(); }

uint32_t clockSeed()
{
    using namespace std::chrono;
    // The steady clock's count since its epoch, in milliseconds, cut to its low 32 bits. That
    // epoch has no calendar meaning, so the value serves only as a varying number.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {
// 1 when the core has layer data whose mask is protected; a core without layer data counts as
// unprotected.
uint8_t protectOf(const CFlt4Core& core) { return core.FLayerData && core.FLayerData->maskProtected ? 1 : 0; }
}  // namespace

void loadBrightnessContrast(sFltObj4& rec)
{
    fltObj::initFltObj4(rec);
    rec.data0.all = last().brightnessContrast.brightness;
    rec.data1.all = last().brightnessContrast.contrast;
    // The flag goes into the low byte of the third cell; the cell's other bytes stay 0 from the
    // init.
    rec.data2.b0 = last().brightnessContrast.linear ? 1 : 0;
}

void loadGamma(sFltObj4& rec)
{
    fltObj::initFltObj4(rec);
    rec.data0._float = last().gamma.red;
    rec.data1._float = last().gamma.green;
    rec.data2._float = last().gamma.blue;
}

void loadHueSaturation(sFltObj4& rec)
{
    const SHueSaturation4& h = last().hueSaturation;
    fltObj::initFltObj4(rec);
    rec.data0.all = h.hue;
    rec.data1.all = h.saturation;
    rec.data2.all = h.lightness;
    rec.data3.b0 = h.monotone ? 1 : 0;
    rec.data3.b1 = h.linear ? 1 : 0;
}

void loadLevels(sFltObj6& rec)
{
    const SLevels4& l = last().levels;
    fltObj::initFltObj6(rec);
    // The record is filled as a flat run of packed bytes: five four-channel arrays at offsets 0,
    // 4, 8, 12 and 16, then the linear flag at byte 20. Bytes 21 to 23 stay 0.
    uint8_t* b = reinterpret_cast<uint8_t*>(&rec);
    for (int k = 0; k < 4; ++k) {
        b[k] = l.inMin[k];
        b[4 + k] = l.middle[k];
        b[8 + k] = l.inMax[k];
        b[12 + k] = l.outMin[k];
        b[16 + k] = l.outMax[k];
    }
    b[20] = l.linear ? 1 : 0;
}

void loadPosterize(sFltObj2& rec)
{
    fltObj::initFltObj2(rec);
    rec.data0.all = last().posterize.levels;
}

void loadThreshold(sFltObj2& rec)
{
    fltObj::initFltObj2(rec);
    // The threshold is cut to its low byte: 128 stays 128, while 300 would become 44.
    rec.data0.b0 = uint8_t(last().threshold.threshold);
}

void loadMedian(sFltObj2& rec, const CFlt4Core& core)
{
    fltObj::initFltObj2(rec);
    // The radius is cut to a byte, and protection shares the first cell as its second byte.
    rec.data0.b0 = uint8_t(last().median.radius);
    rec.data0.b1 = protectOf(core);
}

void loadMotionBlur(sFltObj2& rec)
{
    fltObj::initFltObj2(rec);
    rec.data0.b0 = uint8_t(last().motionBlur.distance);
    rec.data0.b1 = 2;
    rec.data0.s1 = last().motionBlur.angle;
}

void loadNoise(sFltObj4& rec)
{
    fltObj::initFltObj4(rec);
    rec.data0.all = last().noise.amount;
    rec.data1.all = last().noise.gray ? 1 : 0;
    // Each call reads a new seed, so runs started in different milliseconds get different records.
    rec.data2.all = int32_t(clockSeed());
}

void loadSharpenCustom(sFltObj2& rec)
{
    fltObj::initFltObj2(rec);
    rec.data0._float = last().sharpenCustom.amount;
}

void loadDifuse(sFltObj4& rec, const CFlt4Core& core)
{
    const SDifuse4& d = last().difuse;
    fltObj::initFltObj4(rec);
    rec.data0.all = d.range;
    rec.data1.all = d.mode;
    rec.data2.all = int32_t(clockSeed());
    rec.data3.b0 = d.radial ? 1 : 0;
    // Protection sits in the third byte of the fourth cell; the second byte stays 0.
    rec.data3.b2 = protectOf(core);
}

void loadEmboss(sFltObj4& rec)
{
    fltObj::initFltObj4(rec);
    // The angle is kept as the dialog shows it; the record holds it reversed.
    rec.data0.all = -last().emboss.angle;
    rec.data1._float = last().emboss.height;
    rec.data2.all = last().emboss.amount;
}

void loadCustom(sFltObjComplex& head, SFltCustom& block)
{
    // One block of sizeof(SFltCustom), which is 108 bytes. The reserved words are zeroed here
    // because the init helper leaves them as they are.
    fltObj::initFltObjComplex(head, 1, sizeof(SFltCustom));
    head.resv0 = head.resv1 = 0;
    // The kept block is copied into the caller's storage and the head points at that copy, so
    // block must outlive every use of head.
    block = last().custom.custom;
    head.data = reinterpret_cast<const uint8_t*>(&block);
}

void loadGaussianBlur(sFltObj2& rec)
{
    fltObj::initFltObj2(rec);
    rec.data0._float = last().gaussianBlur.sigma;
}

bool loadRadialBlur(sFltObj2& rec, const CFlt4Core& core)
{
    SRadialBlur4& r = last().radialBlur;
    // While the kept rectangle has no area, rec is left untouched and the call returns false,
    // which also keeps the divisions below from dividing by zero.
    if (r.rectW <= 0 || r.rectH <= 0) return false;
    fltObj::initFltObj2(rec);
    // The centre was chosen on a rectangle of rectW x rectH: keep its place
    // relative to this filter rectangle.
    const int32_t w = core.FMaskRect.x1 - core.FMaskRect.x0, h = core.FMaskRect.y1 - core.FMaskRect.y0;
    // Example: a centre of 64 kept on a 256-wide rectangle, with a filter rectangle 512 wide,
    // gives 64 * 512 / 256 = 128, rounded half away from zero and then cut to 16 bits.
    rec.data0.s0 = int16_t(r.rectW > 0 ? FilterUtil4::roundHalfAway((long double)r.cx * w / r.rectW) : 0);
    rec.data0.s1 = int16_t(r.rectH > 0 ? FilterUtil4::roundHalfAway((long double)r.cy * h / r.rectH) : 0);
    rec.data1.b0 = uint8_t(r.amount);
    rec.data1.b1 = protectOf(core);
    rec.data1.b2 = 1;
    // From here on the kept rectangle is this core's width and height; cx and cy are not
    // rewritten.
    r.rectW = w;
    r.rectH = h;
    return true;
}

void loadLighting(sFltObjComplex& rec, SFltLight& light)
{
    const SLighting4& l = last().lighting;
    fltObj::initFltObjComplex(rec, 1, sizeof(SFltLight));
    rec.resv0 = rec.resv1 = 0;
    fltObj::initFltLight(light);
    rec.data = reinterpret_cast<const uint8_t*>(&light);
    // ORing in 0xFF000000 forces the alpha byte to 255 whatever the kept bits hold.
    rec.data0.all = int32_t(l.ambient | 0xFF000000u);
    rec.data1.all = l.lightness;
    light.kind = l.kind;
    light.power = l.power;
    light.color.all = l.color | 0xFF000000u;
    light.range = l.range;
    light.posx = l.posx;
    light.posy = l.posy;
    light.posz = l.posz;
    // For a point light the direction fields stay 0 from initFltLight. For the other kinds, tilt
    // and heading in whole degrees become radians, so 90 gives about 1.5708.
    if (l.kind != flkPoint) {
        const double rad = 3.14159265358979323846 / 180.0;
        light.phi = float(l.tilt * rad);
        light.theta = float(l.heading * rad);
        light.wide = l.spread;
    }
}

}  // namespace fltLast
