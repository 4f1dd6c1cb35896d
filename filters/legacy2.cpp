// The older gaussian blur and emboss. The blur runs a column pass into a
// temporary image addressed by layer coordinates, then a row pass from it;
// the temporary's unwritten pixels are transparent white and take part in the
// row pass, as they always did. The emboss differences two wrapped bilinear
// samples on either side of each pixel.
#include "filters/legacy2.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "filters/filter_loops.h"
#include "filters/filters4.h"
#include "filters/wave_old.h"
#include "raster/mtc.h"

namespace Filters2 {

namespace {

// Colour weighted by weight times alpha, alpha the plain mean of the taps.
struct SGaussSum {
    double s = 0, sb = 0, sg = 0, sr = 0, sw = 0, sa = 0;
    uint32_t n = 0;
    void add(uint32_t px, float w)
    {
        sBGRA c;
        c.all = px;
        s += double(c.A) * w;
        sb += double(c.B) * w * c.A;
        sg += double(c.G) * w * c.A;
        sr += double(c.R) * w * c.A;
        sw += w;
        sa += c.A;
        ++n;
    }
    // A tap set whose weighted alpha is 0 has no colour to give.
    bool result(uint32_t& out) const
    {
        if (sw == 0 || sa == 0 || n == 0 || s == 0) return false;
        auto ch = [](double v) { return uint32_t(std::clamp(std::trunc(v), 0.0, 255.0)); };
        out = ch(sa / n) << 24 | ch(sr / s) << 16 | ch(sg / s) << 8 | ch(sb / s);
        return true;
    }
};

const sFltObj2* record(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj2Len || !FilterUtil4::checkFlt4Params(*p) || !p->bkupTC) return nullptr;
    return static_cast<const sFltObj2*>(obj);
}

}  // namespace

bool oldGaussValid(const sFltObj2& r) { return std::isfinite(r.data0._float); }

bool oldEmbossValid(const sFltObj2& r)
{
    return std::isfinite(r.data0._float) && std::isfinite(r.data1._float) && std::fabs(r.data1._float) <= 100000;
}

bool gaussianBlur(const sFlt4Params* p, const void* obj, int32_t len)
{
    const sFltObj2* r = record(p, obj, len);
    if (!r || !oldGaussValid(*r)) return false;
    const float sigma = r->data0._float;
    if (sigma <= 0) return true;
    const CBlockVMTC& src = *p->bkupTC;
    const int32_t W = src.imageSize.x, H = src.imageSize.y;
    const sRect& R = p->dstRect;
    if (R.x1 <= R.x0 || R.y1 <= R.y0) return false;
    std::vector<float> tabW, tabH;
    try {
        tabW.resize(size_t(W)), tabH.resize(size_t(H));
    } catch (const std::bad_alloc&) {
        return false;
    }
    int32_t rW = 0, rH = 0;
    makeGaussWeightsOld(tabW.data(), tabH.data(), W, std::fabs(sigma), H, rW, rH);
    TMTC temp(R.x1, R.y1);
    if (!temp.isEnable()) return false;
    for (int32_t y = 0; y < R.y1; ++y)
        for (int32_t x = 0; x < R.x1; ++x) temp.seekBGRA(x, y)->all = 0x00FFFFFFu;
    for (int32_t x = R.x0; x < R.x1; ++x)
        for (int32_t y = R.y0; y < R.y1; ++y) {
            SGaussSum s;
            for (int32_t k = -rH; k <= rH; ++k) {
                const int32_t i = H / 2 + k, yy = y + k;
                if (i < 0 || i >= H || yy < 0 || yy >= H || x >= W) continue;
                s.add(src.PixelGet(x, yy), tabH[size_t(i)]);
            }
            uint32_t c;
            if (s.result(c)) temp.seekBGRA(x, y)->all = c;
        }
    const int32_t TW = R.x1;
    return FilterUtil4::withLayerPut(p->layerPrt, [&]<fptrPixelPut4core Put>() {
        FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t w, int32_t x, int32_t y) {
            SGaussSum s;
            for (int32_t k = -rW; k <= rW; ++k) {
                const int32_t i = W / 2 + k, xx = x + k;
                if (i < 0 || i >= W || xx < 0 || xx >= TW) continue;
                s.add(temp.seekBGRA(xx, y)->all, tabW[size_t(i)]);
            }
            uint32_t c;
            if (s.result(c)) Put(px, c, w);
        });
        return true;
    });
}

bool emboss(const sFlt4Params* p, const void* obj, int32_t len)
{
    const sFltObj2* r = record(p, obj, len);
    if (!r || !oldEmbossValid(*r)) return false;
    const float angle = r->data0._float, height = r->data1._float;
    if (height <= 0) return true;
    const CBlockVMTC& bk = *p->bkupTC;
    TMTC src(bk.imageSize.x, bk.imageSize.y);
    if (!src.isEnable() || !p->bkupTC->bltTo(&src, 0, 0, 255, false)) return false;
    // (0, 1) turned by the angle and scaled by the height, each step a Single.
    const float ux = float(-std::sin((long double)angle)), uy = float(std::cos((long double)angle));
    const float dx = ux * height, dy = uy * height;
    FilterUtil4::forEachDstPixel(*p, [&](psBGRA px, uint32_t w, int32_t x, int32_t y) {
        sBGRA a, b;
        a.all = FilterUtil::sampleBilinearTC(src, int64_t(std::trunc((x - (long double)dx) * 65536)),
                                             int64_t(std::trunc((y - (long double)dy) * 65536)), true);
        b.all = FilterUtil::sampleBilinearTC(src, int64_t(std::trunc((x + (long double)dx) * 65536)),
                                             int64_t(std::trunc((y + (long double)dy) * 65536)), true);
        auto ch = [](int32_t u, int32_t v) { return uint32_t((u - v) / 2 + 128); };
        const uint32_t c = ((uint32_t(a.A) + b.A) >> 1) << 24 | ch(a.R, b.R) << 16 | ch(a.G, b.G) << 8 | ch(a.B, b.B);
        stdPaint::putAlphaRGB(px, c, w);
    });
    return true;
}

}  // namespace Filters2
