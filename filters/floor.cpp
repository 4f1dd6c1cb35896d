// The floor filter: per row one ray hit (one division, one square root),
// per pixel 16.16 steps through the texture, one sampler and one put, both
// chosen once per call.
#include "filters/floor.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "document/layer_data.h"
#include "document/paper.h"
#include "filters/filter_loops.h"
#include "filters/render_last.h"
#include "filters/samplers.h"
#include "raster/draw_trunc.h"
#include "raster/mtc.h"
#include "raster/paper_pixel.h"
#include "raster/scale_image.h"

namespace {

// White with zero alpha: the colour of nothing drawn, and the base the clearing puts compose on.
constexpr uint32_t kTransparentWhite = 0x00FFFFFFu;

int64_t round64(long double v) { return drawTrunc::trunc64(std::nearbyintl(v)); }
// round(65536 * Single(v)).
int64_t fix16(long double v) { return round64(65536.0L * float(v)); }

// 32000 * 65536 stays below 2^31, so the 16.16 form fits an int32.
bool fitsFix16(long double v) { return std::isfinite(v) && std::fabs(v) < 32000.0L; }

// ---- samplers: (texture, u, v, fog colour, fog amount) -> colour

uint32_t fogOver(uint32_t c, uint32_t fog, uint32_t amount)
{
    sBGRA s;
    s.all = c;
    // Lays the fog colour over c with weight amount; amount 0 leaves c as it is.
    Paper::pixelPutOver(&s, fog, amount);
    return s.all;
}

// Near samplers read the texture and add fog; far samplers serve rows beyond the far distance,
// where SFar* ignore the texture.
struct SNearFloat {
    static uint32_t sample(const TMTC& t, uint32_t u, uint32_t v, uint32_t fog, uint32_t f)
    {
        return fogOver(Filters4::bilinearWrapPow2Float(t, u, v), fog, f);
    }
};
struct SNearSat {
    static uint32_t sample(const TMTC& t, uint32_t u, uint32_t v, uint32_t fog, uint32_t f)
    {
        return fogOver(Filters4::bilinearWrapPow2Sat(t, u, v), fog, f);
    }
};
struct SClear {
    static uint32_t sample(const TMTC& t, uint32_t u, uint32_t v, uint32_t, uint32_t)
    {
        return Filters4::bilinearWrapPow2Sat(t, u, v);
    }
};
struct SFarFogged {
    static uint32_t sample(const TMTC&, uint32_t, uint32_t, uint32_t fog, uint32_t f)
    {
        return fogOver(kTransparentWhite, fog, f);
    }
};
struct SFarClear {
    static uint32_t sample(const TMTC&, uint32_t, uint32_t, uint32_t, uint32_t) { return kTransparentWhite; }
};

// ---- puts: (pixel, colour, weight)

enum ePutKind { pkProtected, pkKeep, pkClearFirst };

// Clear first composes c onto transparent white, so the fog fades towards transparency.
// pkProtected writes through pixelPutColor, pkKeep composes over the layer, pkClearFirst resets
// the pixel to transparent white before composing.
template <bool Clear, ePutKind K> void floorPut(psBGRA px, uint32_t c, uint32_t w)
{
    if constexpr (!Clear) {
        if constexpr (K == pkProtected) {
            Paper::pixelPutColor(px, c, w);
        } else {
            if constexpr (K == pkClearFirst) px->all = kTransparentWhite;
            Paper::pixelPutOver(px, c, w);
        }
    } else {
        sBGRA t;
        t.all = kTransparentWhite;
        if constexpr (K == pkKeep) {
            // Keeping the layer, c is blended into the temporary with weight w, and that is laid
            // over the pixel with the temporary's own alpha.
            Paper::pixelPutBlend(&t, c, w);
            Paper::pixelPutOver(px, t.all, t.A);
        } else {
            // c goes onto the temporary with its own alpha, c >> 24, before the weighted put.
            Paper::pixelPutOver(&t, c, c >> 24);
            if constexpr (K == pkProtected) {
                Paper::pixelPutColor(px, t.all, w);
            } else {
                px->all = kTransparentWhite;
                Paper::pixelPutBlend(px, t.all, w);
            }
        }
    }
}

// What the set-up works out once per call.
struct SFloorSetup {
    const sFlt4Params* p = nullptr;
    const SFltFloorParam* f = nullptr;
    // tex holds null for a plane not drawn. su and sv are texels per source pixel, sv negated for
    // the floor. camU, camV, dCeil and dFloor are in 16.16. farDist is in pixels. The sines and
    // cosines are of the negated heading and pitch. E is the eye-to-screen distance in pixels and
    // cx, cy the mask centre.
    const TMTC* tex[2] = {nullptr, nullptr};
    long double su[2] = {0, 0}, sv[2] = {0, 0};
    int64_t camU = 0, camV = 0, dCeil = 0, dFloor = 0;
    long double farDist = 1, fogRate = 0;
    uint32_t fogCol = 0;
    int32_t fogMax = 255;
    long double sH = 0, cH = 1, sP = 0, cP = 1, E = 0, cx = 0, cy = 0;
};

// Rows are walked from the bottom up, each stepping the ray by constant 16.16 amounts; the ray's
// height ry chooses the ceiling (positive) or the floor (negative).
template <class Near, class Far, bool Clear, ePutKind K> void floorRows(const SFloorSetup& s)
{
    const sFlt4Params& p = *s.p;
    const SFltFloorParam& f = *s.f;
    const sRect& d = p.dstRect;
    constexpr fptrPixelPut4core put = floorPut<Clear, K>;
    const uint32_t fogCol = s.fogCol;
    const int32_t fogMax = s.fogMax;
    const bool drawfar = f.drawfar != 0;

    // The ray of the bottom row's first pixel, then its change per row up.
    const long double X = d.x0 - s.cx + 0.5L, Y = s.cy - (d.y1 - 1) - 0.5L;
    // (Y, E) is turned by the pitch, then (X, z1) by the heading; the 16.16 ray follows.
    const long double y1 = s.cP * Y - s.sP * s.E, z1 = s.sP * Y + s.cP * s.E;
    int64_t rx = round64(65536.0L * (s.cH * X - s.sH * z1));
    int64_t rz = round64(65536.0L * (s.sH * X + s.cH * z1));
    int64_t ry = round64(65536.0L * y1);
    // One row up adds 1 to Y, so y1 grows by cP and z1 by sP; turned by the heading, that gives
    // these steps.
    const int64_t stepX = -round64(65536.0L * s.sH * s.sP), stepZ = round64(65536.0L * s.cH * s.sP),
                  stepY = round64(65536.0L * s.cP);

    // Per-pixel mask weights of the row; 0 leaves a pixel untouched.
    std::vector<uint8_t> wrow(size_t(d.x1 - d.x0));
    for (int32_t y = d.y1 - 1; y >= d.y0; --y, rx += stepX, rz += stepZ, ry += stepY) {
        FilterUtil4::maskRowWeights(p, y, d.x0, d.x1, wrow.data());
        auto each = [&](auto&& fn) {
            for (int32_t x = d.x0; x < d.x1; ++x)
                if (const uint32_t w = wrow[size_t(x - d.x0)]) fn(p.layerTC->seekPixelNC(x, y), w);
        };
        // A level ray meets neither plane, so the far colours are used.
        if (ry == 0) {
            // The horizon: the far colour of each drawn plane, averaged.
            each([&](psBGRA px, uint32_t w) {
                sBGRA c[2];
                for (int k = 0; k < 2; ++k)
                    c[k].all = s.tex[k] ? Far::sample(*s.tex[k], 256u * uint32_t(s.tex[k]->m_dwWidth),
                                                      256u * uint32_t(s.tex[k]->m_dwHeight), fogCol, w)
                                        : 0u;
                sBGRA a;
                a.B = uint8_t((c[0].B + c[1].B) >> 1);
                a.G = uint8_t((c[0].G + c[1].G) >> 1);
                a.R = uint8_t((c[0].R + c[1].R) >> 1);
                a.A = uint8_t((c[0].A + c[1].A) >> 1);
                // Without drawfar the put has weight 0.
                put(px, a.all, drawfar ? uint32_t(std::clamp<int32_t>(fogMax - int32_t(w), 0, 255)) : 0u);
            });
            continue;
        }
        const int k = ry > 0 ? 0 : 1;
        // Plane distance over ray height, both 16.16, gives the ray's plain scale to its hit.
        const long double t = (long double)(k == 0 ? s.dCeil : s.dFloor) / (long double)ry;
        // With no hit or no texture, clearing kernels put the fog colour with weight 0 and the
        // others leave the row.
        if (t == 0 || !s.tex[k]) {
            if constexpr (Clear) each([&](psBGRA px, uint32_t) { put(px, fogCol, 0); });
            continue;
        }
        const TMTC& tex = *s.tex[k];
        const int32_t Wt = tex.m_dwWidth, Ht = tex.m_dwHeight;
        // Hit point on the plane in pixels; rx and rz are 16.16.
        const long double hx = rx * t / 65536, hz = rz * t / 65536;
        const long double dist = std::sqrt(hx * hx + hz * hz);
        // fogDist reaches 65536 at farDist: at half that, 32768, and weight 255 gives fa = 32768 *
        // 255 >> 16 = 127.
        const int64_t fogDist = drawTrunc::trunc64(dist * s.fogRate);
        const bool near = dist < s.farDist;
        // floorKernel accepts only 256 x 256 textures, so the masks are 0xFFFFFF and wrap u and v
        // within one texture.
        const uint32_t maskU = uint32_t(Wt) * 65536u - 1, maskV = uint32_t(Ht) * 65536u - 1;
        // Moving one pixel right adds t * cH to hx and t * sH to hz; fmodPositive folds each step
        // into the texture before the 16.16 conversion, keeping it in range.
        const uint32_t du = uint32_t(fix16(Filters4::fmodPositive(double(t * s.cH * s.su[k]), Wt)));
        const uint32_t dv = uint32_t(fix16(Filters4::fmodPositive(double(t * s.sH * s.sv[k]), Ht)));
        uint32_t u = (uint32_t(fix16(Filters4::fmodPositive(double(hx * s.su[k]), Wt))) + uint32_t(s.camU)) & maskU;
        uint32_t v = (uint32_t(fix16(Filters4::fmodPositive(double(hz * s.sv[k]), Ht))) + uint32_t(s.camV)) & maskV;
        // u and v advance for masked-out pixels too, staying in step with x.
        for (int32_t x = d.x0; x < d.x1; ++x, u = (u + du) & maskU, v = (v + dv) & maskV) {
            const uint32_t w = wrow[size_t(x - d.x0)];
            if (w == 0) continue;
            uint32_t colour, weight;
            // Near pixels take fog in proportion to distance and mask weight, and their put weight
            // falls as fa rises.
            if (near) {
                const uint32_t fa = uint32_t(std::min<int64_t>((fogDist * w) >> 16, 255));
                weight = uint32_t(std::clamp<int32_t>(fogMax - int32_t(fa), 0, 255));
                colour = Near::sample(tex, u, v, fogCol, fa);
            } else {
                // Beyond farDist the mask weight itself is the fog amount.
                weight = drawfar ? uint32_t(std::clamp<int32_t>(fogMax - int32_t(w), 0, 255)) : 0u;
                colour = Far::sample(tex, u, v, fogCol, w);
            }
            put(p.layerTC->seekPixelNC(x, y), colour, weight);
        }
    }
}

// A protected layer takes precedence over keeping the original picture.
template <class Near, class Far, bool Clear> void pickPut(const SFloorSetup& s)
{
    if (s.p->layerPrt)
        floorRows<Near, Far, Clear, pkProtected>(s);
    else if (s.f->useOrgPic)
        floorRows<Near, Far, Clear, pkKeep>(s);
    else
        floorRows<Near, Far, Clear, pkClearFirst>(s);
}

// Checks the record, collects the drawn planes' textures and scales, derives the camera and fog
// values from the mask rectangle, and runs one instantiation of floorRows.
bool floorKernel(const sFlt4Params* p, const void* obj, int32_t len, bool old)
{
    if (!p || !obj || len != kFltFloorLen || !FilterUtil4::checkFlt4Params(*p)) return false;
    const SFltFloor& rec = *static_cast<const SFltFloor*>(obj);
    const SFltFloorParam& f = rec.sfloor;
    if (f.version == 0 || !Floor4::validParam(f)) return false;
    SFloorSetup s;
    s.p = p;
    s.f = &f;
    bool any = false;
    for (int k = 0; k < 2; ++k) {
        const TMTC* t = rec.stex[k].tc;
        const bool drawn = (f.texEnbFlag >> k) & 1;
        const bool usable = t && t->isEnable() && t->m_dwWidth > 0 && t->m_dwHeight > 0;
        // any counts usable textures whether drawn or not; a drawn plane that is not usable has
        // already been refused.
        any |= usable;
        if (!drawn) continue;
        // The readers wrap with masks: a drawn plane needs its 256 x 256 texture.
        if (!usable || t->m_dwWidth != Filters4::kFloorTexSize || t->m_dwHeight != Filters4::kFloorTexSize)
            return false;
        s.tex[k] = t;
        const long double srcW = k == 0 ? f.tex0w : f.tex1w, srcH = k == 0 ? f.tex0h : f.tex1h;
        s.su[k] = t->m_dwWidth / srcW;
        // The floor's v axis is reversed against the ceiling's.
        s.sv[k] = (k == 0 ? 1 : -1) * (t->m_dwHeight / srcH);
    }
    if (!any) return false;

    const sRect& m = p->maskRect;
    const int32_t Wr = m.x1 - m.x0, Hr = m.y1 - m.y0;
    if (Wr <= 0 || Hr <= 0) return false;
    s.cx = (m.x0 + m.x1) / 2.0L;
    s.cy = (m.y0 + m.y1) / 2.0L;
    // sc is pixels per per cent of the longer side; q a quarter of width plus height. For 400 x
    // 300, sc = 4 and q = 175.
    const long double M = std::max(Wr, Hr), sc = M / 100;
    const int32_t q = (Wr + Hr) / 4;
    // Per cent to texels of a 256-wide texture, less half a texel.
    s.camU = fix16(f.x * 2.56L - 0.5L);
    s.camV = fix16(f.z * 2.56L - 0.5L);
    s.dCeil = fix16(f.y * sc);
    s.dFloor = fix16((f.y - f.skyheight) * sc);
    // A rectangle under 4 pixels of width plus height has no fog distance;
    // one pixel keeps the fog rate finite.
    s.farDist = std::max<int64_t>(
        drawTrunc::trunc64(std::pow(f.maxfar / 100.0L, 1.5L) * 199 * q + q), 1);
    // Fog grows by 65536 over farDist pixels.
    s.fogRate = 65536 / s.farDist;
    s.fogCol = f.farcol.all & 0x00FFFFFFu;
    // Opacity 0 gives 255; each per cent moves it by 2.55.
    s.fogMax = drawTrunc::trunc32(f.alpha * 2.55L) + 255;
    s.sH = std::sin(-(long double)f.head);
    s.cH = std::cos(-(long double)f.head);
    s.sP = std::sin(-(long double)f.pitch);
    s.cP = std::cos(-(long double)f.pitch);
    s.E = f.eye2scr * sc;

    // Clearing kernels read without fog colour; old records use the saturating bilinear reader,
    // newer ones the float reader. drawfar lets the texture continue past farDist instead of flat
    // fog.
    if (f.clear) {
        if (f.drawfar)
            pickPut<SClear, SClear, true>(s);
        else
            pickPut<SClear, SFarClear, true>(s);
    } else if (old) {
        if (f.drawfar)
            pickPut<SNearSat, SNearSat, false>(s);
        else
            pickPut<SNearSat, SFarFogged, false>(s);
    } else {
        if (f.drawfar)
            pickPut<SNearFloat, SNearFloat, false>(s);
        else
            pickPut<SNearFloat, SFarFogged, false>(s);
    }
    return true;
}

}  // namespace

namespace Filters4 {
bool floor(const sFlt4Params* p, const void* obj, int32_t len) { return floorKernel(p, obj, len, false); }
bool floorOld(const sFlt4Params* p, const void* obj, int32_t len) { return floorKernel(p, obj, len, true); }
}  // namespace Filters4

namespace Floor4 {

bool validParam(const SFltFloorParam& f)
{
    // These checks come first, so validParam refuses a non-finite value even in a version 0
    // record.
    if (!std::isfinite(f.y) || !std::isfinite(f.head) || !std::isfinite(f.pitch) || !std::isfinite(f.bank))
        return false;
    // Per cent values stay where their 16.16 forms and the products with the
    // rectangle's size (up to 32767 pixels) keep their range.
    if (!fitsFix16(f.x * 2.56L) || !fitsFix16(f.z * 2.56L) || std::fabs(f.y) > 100000 ||
        std::abs(int64_t(f.skyheight)) > 100000 || std::abs(int64_t(f.eye2scr)) > 100000 ||
        std::abs(int64_t(f.alpha)) > 100000)
        return false;
    // Version 0 records carry no source sizes to check.
    if (f.version == 0) return true;
    if ((f.texEnbFlag & 1) && (f.tex0w == 0 || f.tex0h == 0)) return false;
    if ((f.texEnbFlag & 2) && (f.tex1w == 0 || f.tex1h == 0)) return false;
    return true;
}

fptrFilter4 kernelFor(uint8_t version)
{
    if (version == 0) return Filters2::floor;
    // Versions 1 and 2 use floorOld, 3 and above floor.
    return version >= 3 ? Filters4::floor : Filters4::floorOld;
}

bool makeTexture(TMTC& tex, const TMTC& src, const sRect& r)
{
    // An empty rectangle is refused before tex is resized.
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return false;
    if (!tex.Resize(Filters4::kFloorTexSize, Filters4::kFloorTexSize)) return false;
    CScaleImageTMTC scaler(&src, &tex);
    return scaler.scale(sBox{.x = r.x0, .y = r.y0, .w = r.x1 - r.x0, .h = r.y1 - r.y0},
                        sBox{.x = 0, .y = 0, .w = Filters4::kFloorTexSize, .h = Filters4::kFloorTexSize});
}

// The pointer returned is either tex or out's image, so it lives only as long as whichever owns
// it; an allocation failure gives nullptr.
const TMTC* fitTexture(const TMTC* tex, std::unique_ptr<TMTC>& out)
{
    if (!tex || !tex->isEnable() || tex->m_dwWidth <= 0 || tex->m_dwHeight <= 0) return nullptr;
    if (tex->m_dwWidth == Filters4::kFloorTexSize && tex->m_dwHeight == Filters4::kFloorTexSize) return tex;
    try {
        out = std::make_unique<TMTC>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return makeTexture(*out, *tex, sRect{0, 0, tex->m_dwWidth, tex->m_dwHeight}) ? out.get() : nullptr;
}

SLast& last() { return fltRender::lastStore<SLast>(); }

// Returns every last-used value to SLast's defaults.
void resetLast() { last() = {}; }

// Converts the dialog's last values into record units: x and z around 50, y scaled by the ceiling
// over 200, degrees to radians. y 0 with ceiling 100 gives f.y = 50; heading 90 gives pi / 2.
bool loadLastParams(SFltFloor& rec, CFlt4Core& core, TMTC& tex0, TMTC& tex1)
{
    const SLast& l = last();
    fltObj::initFltFloor(rec);
    SFltFloorParam& f = rec.sfloor;
    const long double pi = 3.14159265358979323846264338327950288L;
    const long double k = l.ceiling / 200.0L;
    f.x = l.x + 50;
    f.y = float((l.y + 100) * k);
    f.z = l.z + 50;
    f.head = float(l.heading * pi / 180);
    f.pitch = float(l.tilt * pi / 180);
    f.bank = 0;
    f.eye2scr = l.eye2scr;
    f.skyheight = l.ceiling;
    f.alpha = l.opacity;
    // The record's fog colour is made opaque; the kernel drops that alpha again.
    f.farcol.all = l.fogColour | 0xFF000000u;
    f.useOrgPic = l.keepLayer ? 1 : 0;
    f.clear = l.clearFog ? 1 : 0;
    f.texEnbFlag = uint8_t((l.ceilingDrawn ? 1 : 0) | (l.floorDrawn ? 2 : 0));
    f.texTypeFlag = 0;
    f.drawfar = l.infinite ? 1 : 0;
    f.version = 3;
    // Clamped before narrowing so values outside 0 .. 100 do not wrap.
    f.maxfar = uint8_t(std::clamp(l.distance, 0, 100));
    sFlt4Params p;
    // The flow image supplies textures for planes without a kept image.
    if (!FilterUtil4::makeFlt4Params(p, core, nullptr) || !p.flowTC) return false;
    const sRect& m = p.maskRect;
    // 0 when the core has no paper.
    const int32_t dpi = core.FPaper ? core.FPaper->m_paperDPI : 0;
    TMTC* tex[2] = {&tex0, &tex1};
    const bool drawn[2] = {l.ceilingDrawn, l.floorDrawn};
    const bool image[2] = {l.ceilingImage, l.floorImage};
    // The record is packed: its fields are set, never pointed at.
    auto setSource = [&f](int k, int32_t w, int32_t h) {
        // Source sizes are capped at 65535 to fit the 16-bit fields.
        const uint16_t sw = uint16_t(std::min(w, 0xFFFF)), sh = uint16_t(std::min(h, 0xFFFF));
        if (k == 0) {
            f.tex0w = sw;
            f.tex0h = sh;
        } else {
            f.tex1w = sw;
            f.tex1h = sh;
        }
    };
    for (int k = 0; k < 2; ++k) {
        // Each slot points at the caller's image, which the loop then fills.
        rec.stex[k] = SFltTexture{dpi, tex[k], {}};
        if (drawn[k] && image[k]) {
            // The kept image as the kernels read it; none kept is refused.
            std::unique_ptr<TMTC> fitted;
            const TMTC* t = fitTexture(l.image[k].get(), fitted);
            if (!t || !tex[k]->Resize(t->m_dwWidth, t->m_dwHeight) || !tex[k]->copyImage(t)) return false;
            // The texTypeFlag bit marks a plane whose texture comes from a kept image.
            f.texTypeFlag |= uint8_t(1 << k);
            setSource(k, l.srcW[k], l.srcH[k]);
        } else {
            // Otherwise the plane takes the filter rectangle of the flow image, scaled to 256 x
            // 256.
            if (!makeTexture(*tex[k], *p.flowTC, m)) return false;
            setSource(k, m.x1 - m.x0, m.y1 - m.y0);
        }
    }
    return true;
}

}  // namespace Floor4
