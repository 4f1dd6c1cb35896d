// The version-0 floor of old event files: an infinite plane seen from a
// camera, one ray per layer pixel (the node at the pixel's top-left corner),
// in doubles as that renderer computed them. Texture slot 0 lies at height
// 0 and shows in the upper part of the picture, slot 1 at the sky height,
// mirrored along v, in the lower part. The node values are worked out per
// pixel instead of kept in tables of 28 bytes a node: the same numbers
// without memory that grows with the layer.
#include <algorithm>
#include <cmath>
#include <vector>

#include "filters/filter_loops.h"
#include "filters/floor.h"
#include "filters/wave_old.h"
#include "raster/block_vmtc.h"
#include "raster/mtc.h"
#include "raster/paper_pixel.h"

namespace {

constexpr uint32_t kTransparentWhite = 0x00FFFFFFu;

// What Initialize, SetCamera and SetHeadingPitch leave in the plane.
struct SPlane {
    int32_t bx = 0, by = 0;
    double maxnear = 0, maxfar = 0;
    double mx = 0, my = 0, mz = 0;
    double sH = 0, cH = 1, sP = 0, cP = 1;
    double eye2scr = 0, skyheight = 0;
};

struct SNode {
    int index = 0;  // the texture slot
    double u = 0, v = 0, distance = 0;
};

SNode nodeAt(const SPlane& s, int32_t i, int32_t j)
{
    const double X = i - s.bx / 2.0, Y = j - s.by / 2.0;
    const double ry = Y * s.cP - s.eye2scr * s.sP;
    const double r = Y * s.sP + s.eye2scr * s.cP;
    const double rx = X * s.cH - r * s.sH;
    const double rz = X * s.sH + r * s.cH;
    const double plane = ry > 0 ? s.skyheight : 0.0;
    SNode n;
    if (ry != 0) {
        n.u = (plane - s.my) / ry * rx + s.mx;
        n.v = (plane - s.my) / ry * rz + s.mz;
    } else {
        n.u = 0;
        n.v = 1073741824.0;
    }
    double d = std::sqrt((n.u - s.mx) * (n.u - s.mx) + (n.v - s.mz) * (n.v - s.mz));
    // A ray grazing the plane can overflow; it then lies at the fog distance.
    if (!std::isfinite(d) || d > s.maxfar) d = s.maxfar;
    if (d < s.maxnear) d = s.maxnear;
    n.distance = d;
    if (ry >= 0) {
        n.index = 1;
        n.v = -n.v;
    }
    return n;
}

// Trunc(65536 t), folded by whole turns of the texture (span 65536 * side):
// the sampler wraps the same way, and the fold keeps the sign, the texel and
// the fraction bits while keeping any double within 64 bits.
int64_t fixedWrapped(double t, int32_t side)
{
    if (!std::isfinite(t)) return 0;
    const double f = std::trunc(65536.0 * t);
    return int64_t(std::fmod(f, 65536.0 * side));
}

uint32_t fogged(uint32_t colour, uint32_t fogColour, uint32_t fog)
{
    sBGRA c;
    c.all = colour;
    Paper::pixelPutOver(&c, fogColour, fog);
    return c.all;
}

void putLegacy(psBGRA px, uint32_t colour, uint32_t w, bool clear, bool prt, bool keep)
{
    if (!clear) {
        if (prt) {
            Paper::pixelPutColor(px, colour, w);
        } else {
            if (!keep) px->all = kTransparentWhite;
            Paper::pixelPutOver(px, colour, w);
        }
        return;
    }
    sBGRA t;
    t.all = kTransparentWhite;
    if (keep && !prt) {
        Paper::pixelPutBlend(&t, colour, w);
        Paper::pixelPutOver(px, t.all, t.A);
        return;
    }
    Paper::pixelPutOver(&t, colour, colour >> 24);
    if (prt) {
        Paper::pixelPutColor(px, t.all, w);
    } else {
        px->all = kTransparentWhite;
        Paper::pixelPutBlend(px, t.all, w);
    }
}

}  // namespace

namespace Filters2 {

bool floor(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltFloorLen || !FilterUtil4::checkFlt4Params(*p) || !p->bkupTC) return false;
    const SFltFloor& rec = *static_cast<const SFltFloor*>(obj);
    const SFltFloorParam& f = rec.sfloor;
    if (f.version != 0 || !Floor4::validParam(f)) return false;
    const sRect& d = p->dstRect;
    if (d.x1 <= d.x0 || d.y1 <= d.y0) return false;
    const TMTC* tex[2] = {rec.stex[0].tc, rec.stex[1].tc};
    for (const TMTC* t : tex)
        if (!t || !t->isEnable() || t->m_dwWidth <= 0 || t->m_dwHeight <= 0) {
            // A plane without its texture leaves the layer as it was.
            const sBox box{.x = d.x0, .y = d.y0, .w = d.x1 - d.x0, .h = d.y1 - d.y0};
            return p->layerTC->copyArea(p->bkupTC, TPoint{d.x0, d.y0}, box);
        }

    const int32_t width = p->layerTC->imageSize.x, height = p->layerTC->imageSize.y;
    SPlane s;
    s.bx = width + 1;
    s.by = height + 1;
    const int64_t nearest = (int64_t(width) + height) / 4;
    s.maxnear = double(nearest);
    s.maxfar = double(int64_t(std::pow(std::max<int32_t>(f.maxfar, 1) / 100.0, 1.5) *
                                  double(200 * nearest - nearest) +
                              double(nearest)));
    const double m = std::max(width, height);
    s.mx = double(f.x) * m / 100;
    s.my = double(f.y) * m / 100;
    s.mz = double(f.z) * m / 100;
    s.sH = std::sin(double(f.head));
    s.cH = std::cos(double(f.head));
    s.sP = std::sin(double(f.pitch));
    s.cP = std::cos(double(f.pitch));
    s.eye2scr = double(f.eye2scr) * m / 100;
    s.skyheight = double(f.skyheight) * m / 100;

    const int32_t alpha = int32_t(int64_t(f.alpha) * 255 / 100);
    const bool clear = f.clear != 0, keep = f.useOrgPic != 0, prt = p->layerPrt;
    const uint32_t farColour = f.farcol.all;
    const int64_t far = int64_t(s.maxfar);
    std::vector<uint8_t> wrow(size_t(d.x1 - d.x0));
    for (int32_t j = d.y0; j < d.y1; ++j) {
        const bool beyond = !f.drawfar && nodeAt(s, 0, j).distance >= s.maxfar;
        FilterUtil4::maskRowWeights(*p, j, d.x0, d.x1, wrow.data());
        for (int32_t i = d.x0; i < d.x1; ++i) {
            const uint32_t w = wrow[size_t(i - d.x0)];
            if (w == 0) continue;
            uint32_t colour = kTransparentWhite;
            int64_t weight = 0, fog = 0;
            if (!beyond) {
                const SNode n = nodeAt(s, i, j);
                const TMTC& t = *tex[n.index];
                const int64_t dist = int64_t(n.distance);
                fog = dist < far ? dist * 255 / far : 255;
                weight = 255 - fog + alpha;
                colour = FilterUtil::sampleBilinearTC(t, fixedWrapped(n.u, t.m_dwWidth),
                                                      fixedWrapped(n.v, t.m_dwHeight), true);
            }
            if (!clear && !beyond) colour = fogged(colour, farColour, uint32_t(fog));
            // Recorded percentages past 100 or below 0 put nothing or everything.
            const uint32_t put = uint32_t(std::clamp<int64_t>(std::min<int64_t>(w, weight), 0, 255));
            putLegacy(p->layerTC->seekPixelNC(i, j), colour, put, clear, prt, keep);
        }
    }
    return true;
}

}  // namespace Filters2
