/*
 * Defines per-pixel paint operations that each take a target pixel, a colour carrying its own
 * alpha in the top byte, and a weight of which only the low byte counts. Most scale the weight by
 * the colour's alpha and pass it to a stdPaint blend. pixelPutOver and pixelPutBlend also compute
 * the destination alpha. paperForms turns seven of them, in this order, into row forms through
 * formsT, and paperFormsCount gives their number.
 */
#include "raster/paper_pixel.h"

#include <iterator>

#include "raster/row_put.h"

#include "raster/color_h.h"

namespace Paper {

using stdPaint::mul255;
using stdPaint::mulDiv255;

void pixelPutColor(psBGRA p, uint32_t c, uint32_t w) { stdPaint::putAlphaRGB(p, c, mulDiv255(w & 255, c >> 24)); }

void pixelPutMultiply(psBGRA p, uint32_t c, uint32_t w) { stdPaint::putMultiply(p, c, mulDiv255(w & 255, c >> 24)); }

void pixelPutAdd(psBGRA p, uint32_t c, uint32_t w) { stdPaint::putAdd(p, c, mulDiv255(w & 255, c >> 24)); }

void pixelPutSubtract(psBGRA p, uint32_t c, uint32_t w) { stdPaint::putSubtract(p, c, mulDiv255(w & 255, c >> 24)); }

// The colour's own alpha is not used here, and a full weight writes the colour fully opaque.
// Otherwise na = a + (255 - a)·w/255, and w·255/na rescales the colour weight: for a 0 and w 128,
// na is 128 and the weight is 255.
void pixelPutOver(psBGRA p, uint32_t c, uint32_t w)
{
    w &= 255;
    if (w == 0) return;
    if (w == 255) {
        p->all = c | 0xFF000000u;
        return;
    }
    const uint32_t a = p->A;
    if (a == 255) {
        stdPaint::putAlphaRGB(p, c, w);
        return;
    }
    // na >= w whenever w < 255, so the colour weight stays within 0..255.
    const uint32_t na = a + mul255(255 - a, w);
    p->A = static_cast<uint8_t>(na);
    stdPaint::putAlphaRGB(p, c, (w * 255) / na);
}

// Alpha moves towards the colour's alpha by w. RGB is blended only while the resulting alpha is
// not zero.
void pixelPutBlend(psBGRA p, uint32_t c, uint32_t w)
{
    w &= 255;
    if (w == 0) return;
    const uint32_t na = stdPaint::lerpByte(c >> 24, p->A, w);
    p->A = static_cast<uint8_t>(na);
    if (na != 0) stdPaint::putAlphaRGB(p, c, w);
}

void alphaErase(psBGRA p, uint32_t, uint32_t w)
{
    w &= 255;
    if (w == 0) return;
    p->A = static_cast<uint8_t>(p->A - mul255(p->A, w));
}

// Keeps the larger of the current value and v scaled by w, so repeated calls never lower it.
void alphaPutMax(uint8_t* p, uint32_t v, uint32_t w)
{
    const uint8_t x = mul255(v, w);
    if (x > *p) *p = x;
}

namespace {
constexpr std::array<int32_t, 2048> linearCurve()
{
    std::array<int32_t, 2048> t{};
    for (int32_t i = 0; i < 2048; ++i) t[i] = (i * 65536 + 1023) / 2047;  // never a tie: 2047 is odd
    return t;
}
}  // namespace

constinit std::array<int32_t, 2048> tblCurve = linearCurve();

void pixelPutCurve(psBGRA p, uint32_t, uint32_t w)
{
    if ((w & 255) == 0) return;
    int32_t hls[3];
    colorH::bgraToHls(*p, hls);
    // The lightness, shifted down 13 bits and scaled by 2047/2040, indexes tblCurve after clamping
    // to 0..2047. The table value times 255 replaces it, and the recoloured pixel is blended in by
    // w.
    int32_t idx = ((hls[1] >> 13) * 2047) / 2040;
    idx = idx < 0 ? 0 : (idx > 2047 ? 2047 : idx);
    hls[1] = tblCurve[idx] * 255;
    sBGRA t = *p;
    colorH::hlsToBgra(hls, t);
    stdPaint::putAlphaRGB(p, t.all, w);
}

}  // namespace Paper

namespace rowPut::detail {
extern const SRowPutForms paperForms[] = {
    formsT<Paper::pixelPutColor>(),    formsT<Paper::pixelPutMultiply>(), formsT<Paper::pixelPutAdd>(),
    formsT<Paper::pixelPutSubtract>(), formsT<Paper::pixelPutOver>(),     formsT<Paper::pixelPutBlend>(),
    formsT<Paper::alphaErase>(),
};
extern const int paperFormsCount = int(std::size(paperForms));
}  // namespace rowPut::detail
