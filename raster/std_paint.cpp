/*
 * The byte tables, the colour and byte puts that are not inline, the shared dithering context, and
 * the list of colour puts handed to the row writer. Both tables are filled by constexpr builders,
 * so the multiply, add and subtract puts always read finished tables. putDither draws from the
 * context that setDitherPut fills, so setDitherPut is called before it.
 */
#include "raster/std_paint.h"

#include <iterator>

#include "raster/row_put.h"

#include "raster/ex_utils.h"

namespace stdPaint {

namespace {

// Row i is the weight and column j the byte; the division truncates: i = 128, j = 255 gives 128.
constexpr std::array<uint8_t, 65536> buildMul255()
{
    std::array<uint8_t, 65536> t{};
    for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t j = 0; j < 256; ++j) t[i * 256 + j] = static_cast<uint8_t>((j * i) / 255);
    return t;
}

// ~ on the 8-bit result is 255 minus it: i = 255, j = 0 gives 0, and i = 0 gives 255 for every j.
constexpr std::array<uint8_t, 65536> buildInvMul255()
{
    std::array<uint8_t, 65536> t{};
    for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t j = 0; j < 256; ++j) t[i * 256 + j] = static_cast<uint8_t>(~(((255 - j) * i) / 255));
    return t;
}

struct DitherContext {
    fptrPixelPut4core put = putAlphaRGB;
    SRand rand{0, {0, 255}, 0, 0};
    uint32_t strength = 255;
};

DitherContext g_dither;


}  // namespace

// Built at compile time, so they are ready before any static initialiser runs.
constexpr std::array<uint8_t, 65536> tblMul255 = buildMul255();
constexpr std::array<uint8_t, 65536> tblInvMul255 = buildInvMul255();

void putCopy(psBGRA p, uint32_t c, uint32_t) { p->all = c; }

// The source byte is first faded towards white by the weight, then multiplied into the
// destination; w = 0 makes the factor 255, which leaves each byte as it was. Alpha is not touched.
void putMultiply(psBGRA p, uint32_t c, uint32_t w)
{
    const uint32_t row = (w & 255) << 8;
    p->B = tblMul255[(p->B << 8) | tblInvMul255[row | (c & 255)]];
    p->G = tblMul255[(p->G << 8) | tblInvMul255[row | ((c >> 8) & 255)]];
    p->R = tblMul255[(p->R << 8) | tblInvMul255[row | ((c >> 16) & 255)]];
}

namespace {
inline uint8_t addSat(uint32_t d, uint32_t v)
{
    const uint32_t s = d + v;
    return static_cast<uint8_t>(s > 255 ? 255 : s);
}
inline uint8_t subSat(uint32_t d, uint32_t v) { return static_cast<uint8_t>(d > v ? d - v : 0); }
}  // namespace

void putAdd(psBGRA p, uint32_t c, uint32_t w)
{
    const uint32_t row = (w & 255) << 8;
    p->B = addSat(p->B, tblMul255[row | (c & 255)]);
    p->G = addSat(p->G, tblMul255[row | ((c >> 8) & 255)]);
    p->R = addSat(p->R, tblMul255[row | ((c >> 16) & 255)]);
}

void putSubtract(psBGRA p, uint32_t c, uint32_t w)
{
    const uint32_t row = (w & 255) << 8;
    p->B = subSat(p->B, tblMul255[row | (c & 255)]);
    p->G = subSat(p->G, tblMul255[row | ((c >> 8) & 255)]);
    p->R = subSat(p->R, tblMul255[row | ((c >> 16) & 255)]);
}

void putByteCopy(uint8_t* p, uint32_t v, uint32_t) { *p = static_cast<uint8_t>(v); }

void putByteMax(uint8_t* p, uint32_t v, uint32_t)
{
    if ((v & 255) > *p) *p = static_cast<uint8_t>(v);
}

void putByteMul(uint8_t* p, uint32_t v, uint32_t)
{
    v &= 255;
    *p = (v == 0 || *p == 0) ? 0 : static_cast<uint8_t>(mulDiv255(v, *p));
}

// The generator is copied in, so later draws advance the context's copy, not the caller's.
void setDitherPut(fptrPixelPut4core put, const SRand& rand, uint8_t strength)
{
    g_dither.put = put;
    g_dither.rand = rand;
    g_dither.strength = strength;
}

void putDither(psBGRA p, uint32_t c, uint32_t w)
{
    const int32_t r = exUtils::nextRand(g_dither.rand);
    if (static_cast<int32_t>(mulDiv255(g_dither.strength, c >> 24)) > r) g_dither.put(p, c, w);
}

}  // namespace stdPaint

namespace rowPut::detail {
// Listed in this order: alpha, copy, multiply, add, subtract; the count below is taken from the
// array itself.
extern const SRowPutForms stdPaintForms[] = {
    formsT<stdPaint::putAlphaRGB>(), formsT<stdPaint::putCopy>(),     formsT<stdPaint::putMultiply>(),
    formsT<stdPaint::putAdd>(),      formsT<stdPaint::putSubtract>(),
};
extern const int stdPaintFormsCount = int(std::size(stdPaintForms));
}  // namespace rowPut::detail
