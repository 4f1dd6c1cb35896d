/*
 * Fills filter records for the clouds, plasma, tiles, mosaic and colour halftone filters from each
 * one's remembered last settings, held in a per-type store from fltRender::lastStore. Each
 * loadLastParams clears its record with the matching init call, then copies fields over; clouds
 * and plasma also take a fresh clock seed. makeCloudsRecord builds a clouds record from given
 * values, and resetLast returns all five stores to their defaults.
 */
#include "filters/render_last.h"

#include <algorithm>

#include "document/layer_data.h"
#include "filters/filter_core.h"
#include "filters/flt_last_params.h"
#include "raster/block_vmtc.h"

namespace Clouds4 {
SLast& last() { return fltRender::lastStore<SLast>(); }

bool loadLastParams(sFltObj6& rec, CFlt4Core& core)
{
    fltObj::initFltObj6(rec);
    const SLast& l = last();
    // The dialog stores its colours opaque; the start values carry no alpha.
    rec.data0.all = int32_t(l.colour2 | 0xFF000000u);
    rec.data1.all = int32_t(l.colour1 | 0xFF000000u);
    rec.data2.all = int32_t(fltLast::clockSeed());
    int32_t w = l.width, h = l.height;
    // Without wrap, and with a layer image present, the record takes that image's size in place of
    // the remembered one.
    if (!l.wrap && core.FLayerData && core.FLayerData->imageTC) {
        w = core.FLayerData->imageTC->imageSize.x;
        h = core.FLayerData->imageTC->imageSize.y;
    }
    // Each side must fit a 16-bit word; a negative size becomes 0 and anything past 65535 becomes
    // 65535.
    rec.data3.w0 = uint16_t(std::clamp(w, 0, 0xFFFF));
    rec.data3.w1 = uint16_t(std::clamp(h, 0, 0xFFFF));
    // Any kind but 1 counts as 0; contrast is remembered per kind, and softness is written only
    // for kind 1.
    const int32_t kind = l.kind == 1 ? 1 : 0;
    rec.data4.w0 = uint16_t(std::clamp(l.contrast[kind], 0, 0xFFFF));
    rec.data4.w1 = uint16_t(kind == 1 ? std::clamp(l.softness, 0, 0xFFFF) : 0);
    return true;
}
}  // namespace Clouds4

namespace DlgPlasma {
SLast& last() { return fltRender::lastStore<SLast>(); }

bool loadLastParams(sFltObj4& rec, CFlt4Core&)
{
    fltObj::initFltObj4(rec);
    const SLast& l = last();
    rec.data0.all = int32_t(fltLast::clockSeed());
    rec.data1.b0 = l.mono ? 1 : 0;
    // Contrast per cent becomes 256ths: 100 gives 256, and 33 gives 84.48, rounded to 84.
    rec.data1.w1 = uint16_t(std::clamp<int64_t>(FilterUtil4::roundHalfAway(l.contrast * 256.0L / 100), 0, 0xFFFF));
    rec.data2.b0 = l.mode;
    // Opacity per cent becomes 0 .. 255: 50 gives 127.5, rounded away from zero to 128.
    rec.data2.b1 = uint8_t(std::clamp<int64_t>(FilterUtil4::roundHalfAway(l.opacity * 255.0L / 100), 0, 255));
    return true;
}
}  // namespace DlgPlasma

namespace Tiles4 {
SLast& last() { return fltRender::lastStore<SLast>(); }

bool loadLastParams(sFltObj4& rec, CFlt4Core&)
{
    fltObj::initFltObj4(rec);
    const SLast& l = last();
    rec.data0.b0 = l.shape;
    rec.data0.b1 = l.three ? 1 : 0;
    rec.data0.w1 = uint16_t(std::clamp(l.width, 0, 0xFFFF));
    LDATA* cells[3] = {&rec.data1, &rec.data2, &rec.data3};
    // Colour in the low 24 bits, opacity in the top byte: colour 0x123456 at opacity 255 gives
    // 0xFF123456.
    for (int k = 0; k < 3; ++k) cells[k]->all = int32_t((l.colour[k] & 0x00FFFFFFu) | uint32_t(l.opacity[k]) << 24);
    return true;
}
}  // namespace Tiles4

namespace Mosaic4 {
SLast& last() { return fltRender::lastStore<SLast>(); }

bool loadLastParams(sFltObj2& rec, CFlt4Core& core)
{
    fltObj::initFltObj2(rec);
    rec.data0.all = last().size;
    // Keep-alpha follows the layer's mask protection; with no layer data it is 0.
    rec.data1.all = core.FLayerData && core.FLayerData->maskProtected ? 1 : 0;
    return true;
}
}  // namespace Mosaic4

namespace ColorHalftone4 {
SLast& last() { return fltRender::lastStore<SLast>(); }

bool loadLastParams(sFltObj4& rec, CFlt4Core&)
{
    fltObj::initFltObj4(rec);
    const SLast& l = last();
    rec.data0.all = l.size;
    rec.data1.all = l.red;
    rec.data2.all = l.green;
    rec.data3.all = l.blue;
    return true;
}
}  // namespace ColorHalftone4

namespace fltRender {
void makeCloudsRecord(sFltObj4& rec, uint32_t fg, uint32_t bg, uint32_t seed, uint8_t mode)
{
    fltObj::initFltObj4(rec);
    rec.data0.all = int32_t(fg | 0xFF000000u);
    rec.data1.all = int32_t(bg | 0xFF000000u);
    rec.data2.all = int32_t(seed);
    rec.data3.w0 = 256;
    rec.data3.b2 = mode;
    rec.data3.b3 = 255;
}

void resetLast()
{
    Clouds4::last() = {};
    DlgPlasma::last() = {};
    Tiles4::last() = {};
    Mosaic4::last() = {};
    ColorHalftone4::last() = {};
}
}  // namespace fltRender
