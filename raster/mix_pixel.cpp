/*
 * Merges one source pixel into a destination pixel. It combines the two opacities, builds a work
 * colour through the mode's two puts, then divides the colour by the combined opacity, capping at
 * 255.
 */
#include "raster/mix_pixel.h"

namespace TrueCnvs {

void mixPixelEx(psBGRA dst, uint32_t src, uint32_t sA, const sTCMixParam& mix)
{
    const uint32_t a = ((src >> 24) * (sA & 255) * 32897u) >> 23;
    if ((mix.flags & mtfNopSrcTP) && a == 0) return;
    const uint32_t d = dst->all;
    const uint32_t da = d >> 24;
    // The over rule: a = da = 128 gives 128 + 128 - 64 = 192.
    const uint32_t outA = a + da - ((da * a * 32897u) >> 23);
    dst->A = static_cast<uint8_t>(outA);
    if (outA == 0) return;

    sBGRA w;
    w.all = (mix.flags & mtfInitSrc) ? src : mix.c0.all;
    mix.fnPut1(&w, d, da);
    mix.fnPut2(&w, src, a);

    auto unmul = [outA](uint32_t v) -> uint8_t {
        const uint32_t r = v * 255 / outA;
        return static_cast<uint8_t>(r > 255 ? 255 : r);
    };
    dst->B = unmul(w.B);
    dst->G = unmul(w.G);
    dst->R = unmul(w.R);
}

}  // namespace TrueCnvs
