#include "raster/scale_image.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "raster/ex_utils.h"

namespace {

constexpr int64_t kFixOne = 65536;
constexpr int64_t kFixFrac = 0xFFFF;

// trunc(v) limited to lo..hi; NaN gives lo (a zero-area average).
inline int32_t truncClamp(float v, int32_t hi)
{
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int32_t>(v);
}

inline float fixToSingle(int64_t v) { return static_cast<float>(v) / 65536.0f; }

// Accumulate policies of the kernel: straight 32-bit, alpha-weighted 32-bit,
// and 8-bit. Chosen once per rectangle, so the source loops have no calls.
struct Acc32 {
    static void add(float* a, const uint8_t* p) { CScaleImage::addPixel(a, p); }
    static void addW(float* a, const uint8_t* p, float w) { CScaleImage::addPixelW(a, p, w); }
    static void put(CScaleImage* s, void* d, const float* a, float t) { s->putPixel(d, a, t); }
};
struct AccPremul32 {
    static void add(float* a, const uint8_t* p) { CScaleImage::addPixelPremul(a, p); }
    static void addW(float* a, const uint8_t* p, float w) { CScaleImage::addPixelPremulW(a, p, w); }
    static void put(CScaleImage* s, void* d, const float* a, float t) { s->putPixelPremul(d, a, t); }
};
struct Acc8 {
    static void add(float* a, const uint8_t* p) { CScaleImage8::addPixel(a, p); }
    static void addW(float* a, const uint8_t* p, float w) { CScaleImage8::addPixelW(a, p, w); }
    static void put(CScaleImage* s, void* d, const float* a, float t) { s->putPixel(d, a, t); }
};

// One row of the area: the head pixel weighted, nX whole pixels, the tail
// pixel weighted.
template <class Acc>
inline void addSrcRow(float* acc, const uint8_t* p, int32_t step, float headX, int64_t nX, float tailX)
{
    if (headX > 0.0f) {
        Acc::addW(acc, p, headX);
        p += step;
    }
    for (int64_t i = 0; i < nX; ++i, p += step) Acc::add(acc, p);
    if (tailX > 0.0f) Acc::addW(acc, p, tailX);
}

}  // namespace

CScaleImage::CScaleImage() : srcSize{0, 0}, dstSize{0, 0}, srcBox{}, dstBox{}, rate{65536, 65536} {}

bool CScaleImage::setupRate()
{
    const bool okS = exUtils::clipBoxBySize(srcBox, srcSize);
    const bool okD = exUtils::clipBoxBySize(dstBox, dstSize);
    if (!okS || !okD || srcBox.w <= 0 || srcBox.h <= 0 || dstBox.w <= 0 || dstBox.h <= 0) return false;
    auto rateOf = [](int32_t s, int32_t d) {
        const long double r = std::nearbyint(static_cast<long double>(s) / d * 65536.0L);
        return static_cast<fixp>(r > 2147483647.0L ? 2147483647.0L : r);
    };
    rate.x = rateOf(srcBox.w, dstBox.w);
    rate.y = rateOf(srcBox.h, dstBox.h);
    return true;
}

// The area average of the 16.16 rectangle (x0, y0, x1, y1) into dst. The near
// edges are trusted; the far ones are limited to the source. A rectangle that
// is left with no width or height (a far edge at or before its near edge,
// which rounding of rate can give at the end of a row) is narrowed to the
// last 1/65536 before its far edge, so it never reads past the source.
template <class Acc>
bool CScaleImage::areaAverage(void* dst, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    if (srcSize.x <= 0 || srcSize.y <= 0) return false;
    x1 = std::min<int64_t>(x1, int64_t(srcSize.x) << 16);
    y1 = std::min<int64_t>(y1, int64_t(srcSize.y) << 16);
    if (x0 >= x1) x0 = x1 - 1;
    if (y0 >= y1) y0 = y1 - 1;
    const int64_t cx0 = (x0 + kFixFrac) & ~kFixFrac;
    const int64_t cy0 = (y0 + kFixFrac) & ~kFixFrac;
    const int64_t fx1 = x1 & ~kFixFrac;
    const int64_t fy1 = y1 & ~kFixFrac;
    const float headX = fixToSingle(cx0 - x0);
    const float headY = fixToSingle(cy0 - y0);
    const float tailX = fixToSingle(x1 - fx1);
    const float tailY = fixToSingle(y1 - fy1);
    const int64_t nX = (fx1 - cx0) >> 16;
    const int64_t nY = (fy1 - cy0) >> 16;
    const int32_t c = static_cast<int32_t>(x0 >> 16);
    int32_t r = static_cast<int32_t>(y0 >> 16);
    const int32_t step = m_srcBytes;

    float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (nX < 0 && nY < 0) {
        Acc::add(acc, seekSrc(c, r));
        Acc::put(this, dst, acc, 1.0f);
    } else if (nX < 0) {
        if (headY > 0.0f) Acc::addW(acc, seekSrc(c, r++), headY);
        for (int64_t i = 0; i < nY; ++i) Acc::add(acc, seekSrc(c, r++));
        if (tailY > 0.0f) Acc::addW(acc, seekSrc(c, r), tailY);
        Acc::put(this, dst, acc, fixToSingle(y1 - y0));
    } else if (nY < 0) {
        addSrcRow<Acc>(acc, seekSrc(c, r), step, headX, nX, tailX);
        Acc::put(this, dst, acc, fixToSingle(x1 - x0));
    } else {
        if (headY > 0.0f) {
            float row[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            addSrcRow<Acc>(row, seekSrc(c, r++), step, headX, nX, tailX);
            for (int i = 0; i < 4; ++i) acc[i] += row[i] * headY;
        }
        for (int64_t i = 0; i < nY; ++i) addSrcRow<Acc>(acc, seekSrc(c, r++), step, headX, nX, tailX);
        if (tailY > 0.0f) {
            float row[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            addSrcRow<Acc>(row, seekSrc(c, r), step, headX, nX, tailX);
            for (int i = 0; i < 4; ++i) acc[i] += row[i] * tailY;
        }
        Acc::put(this, dst, acc, fixToSingle(x1 - x0) * fixToSingle(y1 - y0));
    }
    return true;
}

template <class Acc>
bool CScaleImage::runScale(const sBox& src, const sBox& dst)
{
    srcBox = src;
    dstBox = dst;
    if (!setupRate()) return false;
    int64_t y0 = int64_t(srcBox.y) << 16;
    for (int32_t y = dstBox.y; y < dstBox.y + dstBox.h; ++y, y0 += rate.y) {
        uint8_t* d = seekDst(dstBox.x, y);
        int64_t x0 = int64_t(srcBox.x) << 16;
        for (int32_t x = 0; x < dstBox.w; ++x, x0 += rate.x, d += m_dstBytes)
            areaAverage<Acc>(d, x0, y0, x0 + rate.x, y0 + rate.y);
    }
    return true;
}

bool CScaleImage::scale(const sBox& src, const sBox& dst)
{
    return m_srcBytes == 1 ? runScale<Acc8>(src, dst) : runScale<Acc32>(src, dst);
}

bool CScaleImage::scale2(const sBox& src, const sBox& dst)
{
    if (m_srcBytes != 4) return false;
    return runScale<AccPremul32>(src, dst);
}

bool CScaleImage::averageRect(void* dst, const sRect& r, bool clip, bool premul)
{
    if (premul && m_srcBytes != 4) return false;
    int64_t x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
    if (clip) {
        x0 = std::max<int64_t>(x0, 0);
        y0 = std::max<int64_t>(y0, 0);
        x1 = std::min<int64_t>(x1, int64_t(srcSize.x) << 16);
        y1 = std::min<int64_t>(y1, int64_t(srcSize.y) << 16);
        if (x0 >= x1 || y0 >= y1) return false;
    }
    if (premul) return areaAverage<AccPremul32>(dst, x0, y0, x1, y1);
    return m_srcBytes == 1 ? areaAverage<Acc8>(dst, x0, y0, x1, y1) : areaAverage<Acc32>(dst, x0, y0, x1, y1);
}

bool CScaleImage::calcSrcRect(void* dst, const sRect& r) { return averageRect(dst, r, true, false); }
bool CScaleImage::calcSrcRectNC(void* dst, const sRect& r) { return averageRect(dst, r, false, false); }
bool CScaleImage::calcSrcRect2(void* dst, const sRect& r) { return averageRect(dst, r, true, true); }
bool CScaleImage::calcSrcRectNC2(void* dst, const sRect& r) { return averageRect(dst, r, false, true); }

// The 0.01 absorbs float error in the sums. It is added after the division:
// added before it, a small covered area (strong enlargement) multiplied it
// into a visible brightening, 10 scaled up 1500 times coming out as 24.
void CScaleImage::putPixel(void* dst, const float* acc, float total)
{
    sBGRA* d = static_cast<sBGRA*>(dst);
    d->B = static_cast<uint8_t>(truncClamp(acc[2] / total + 0.01f, 255));
    d->G = static_cast<uint8_t>(truncClamp(acc[1] / total + 0.01f, 255));
    d->R = static_cast<uint8_t>(truncClamp(acc[0] / total + 0.01f, 255));
    d->A = static_cast<uint8_t>(truncClamp(acc[3] / total + 0.01f, 255));
}

void CScaleImage::putPixelPremul(void* dst, const float* acc, float total)
{
    sBGRA* d = static_cast<sBGRA*>(dst);
    const float sa = acc[3];
    if (sa == 0.0f) {
        d->all = 0x00FFFFFF;
        return;
    }
    d->B = static_cast<uint8_t>(truncClamp(acc[2] / sa + 0.01f, 255));
    d->G = static_cast<uint8_t>(truncClamp(acc[1] / sa + 0.01f, 255));
    d->R = static_cast<uint8_t>(truncClamp(acc[0] / sa + 0.01f, 255));
    d->A = static_cast<uint8_t>(truncClamp(sa / total + 0.01f, 255));
}

// ---- subclasses ----

void CScaleImageTMTC::reset(const TMTC* src, TMTC* dst)
{
    m_src = src;
    m_dst = dst;
    m_srcBytes = 4;
    m_dstBytes = 4;
    srcSize = src ? src->m_size : sSize{0, 0};
    dstSize = dst ? dst->m_size : sSize{0, 0};
}

void CScaleImageCH2TMTC::reset(const TChannel* src, TMTC* dst)
{
    m_src = src;
    m_dst = dst;
    m_srcBytes = 1;
    m_dstBytes = 4;
    srcSize = src ? src->m_size : sSize{0, 0};
    dstSize = dst ? dst->m_size : sSize{0, 0};
}

void CScaleImageCH2TMTC::putPixel(void* dst, const float* acc, float total)
{
    const uint32_t v = static_cast<uint32_t>(truncClamp(acc[0] / total, 255));
    static_cast<sBGRA*>(dst)->all = 0xFF000000u | (v << 16) | (v << 8) | v;
}

CScaleImage8::CScaleImage8()
{
    m_srcBytes = 1;
    m_dstBytes = 1;
}

void CScaleImage8::putPixel(void* dst, const float* acc, float total)
{
    *static_cast<uint8_t*>(dst) = static_cast<uint8_t>(truncClamp(acc[0] / total, 255));
}

void CScaleImageCH::reset(const TChannel* src, TChannel* dst)
{
    m_src = src;
    m_dst = dst;
    srcSize = src ? src->m_size : sSize{0, 0};
    dstSize = dst ? dst->m_size : sSize{0, 0};
}

void CScaleImageCH_fixp::putPixel(void* dst, const float* acc, float total)
{
    const float v = std::nearbyint(acc[0] / (total * 255.0f) * 65536.0f);
    int32_t out = 0;
    if (v > 0.0f) out = v >= 65536.0f ? 65536 : static_cast<int32_t>(v);
    *static_cast<int32_t*>(dst) = out;
}

CScaleImageBYTE::CScaleImageBYTE(const uint8_t* src, uint8_t* dst, const sSize& sSz, const sSize& dSz)
    : m_src(src), m_dst(dst)
{
    srcSize = src ? sSz : sSize{0, 0};
    dstSize = dst ? dSz : sSize{0, 0};
}

// ---- fit and scale, and the float-rectangle average ----

namespace gutil {

void getAreaAverage(psBGRA dst, const TMTC* src, const sFRect& r)
{
    if (!dst || !channel::isImageReady(src)) return;
    const float w = static_cast<float>(src->m_dwWidth);
    const float h = static_cast<float>(src->m_dwHeight);
    // The near edges are limited too: a rectangle reaching left of or above
    // the image would otherwise read before its first row.
    const float x0 = std::max(r.x0, 0.0f);
    const float y0 = std::max(r.y0, 0.0f);
    const float x1 = std::min(r.x1, w);
    const float y1 = std::min(r.y1, h);
    if (!(x0 < w && y0 < h && x0 <= x1 && y0 <= y1)) return;

    const float cx0 = std::ceil(x0), cy0 = std::ceil(y0);
    const float fx1 = std::floor(x1), fy1 = std::floor(y1);
    const float headX = cx0 - x0, headY = cy0 - y0;
    const float tailX = x1 - fx1, tailY = y1 - fy1;
    const int32_t nX = static_cast<int32_t>(fx1 - cx0);
    const int32_t nY = static_cast<int32_t>(fy1 - cy0);
    const int32_t c = static_cast<int32_t>(x0);
    int32_t row = static_cast<int32_t>(y0);

    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // R, G, B premultiplied, then A
    float s = 0.0f;
    auto addW = [&](float* a, const sBGRA* p, float wt) {
        a[0] += static_cast<float>(p->R * p->A) * wt;
        a[1] += static_cast<float>(p->G * p->A) * wt;
        a[2] += static_cast<float>(p->B * p->A) * wt;
        a[3] += static_cast<float>(p->A) * wt;
    };
    // One row from column c; answers the row's weight.
    auto addRow = [&](float* a, int32_t y) {
        const sBGRA* p = src->seekBGRA(c, y);
        float ws = 0.0f;
        if (headX > 0.0f) {
            addW(a, p++, headX);
            ws += headX;
        }
        for (int32_t i = 0; i < nX; ++i) {
            addW(a, p++, 1.0f);
            ws += 1.0f;
        }
        if (tailX > 0.0f) {
            addW(a, p, tailX);
            ws += tailX;
        }
        return ws;
    };
    auto addRowWeighted = [&](int32_t y, float wy) {
        float a[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const float ws = addRow(a, y);
        for (int i = 0; i < 4; ++i) sum[i] += a[i] * wy;
        s += ws * wy;
    };

    if (nX < 0 && nY < 0) {
        addW(sum, src->seekBGRA(c, row), 1.0f);
    } else if (nX < 0) {
        if (headY > 0.0f) {
            addW(sum, src->seekBGRA(c, row++), headY);
            s += headY;
        }
        for (int32_t i = 0; i < nY; ++i, ++row) {
            addW(sum, src->seekBGRA(c, row), 1.0f);
            s += 1.0f;
        }
        if (tailY > 0.0f) {
            addW(sum, src->seekBGRA(c, row), tailY);
            s += tailY;
        }
    } else if (nY < 0) {
        s = addRow(sum, row);
    } else {
        if (headY > 0.0f) addRowWeighted(row++, headY);
        for (int32_t i = 0; i < nY; ++i) s += addRow(sum, row++);
        if (tailY > 0.0f) addRowWeighted(row, tailY);
    }

    if (!(sum[3] > 0.0f)) return;
    const float inv = s > 0.0f ? 1.0f / s : 1.0f;
    const float a = sum[3] * inv;
    if (dst->A != 0) {
        auto over = [&](uint8_t d, float cs) {
            return static_cast<uint8_t>(
                truncClamp((255.0f - a) * static_cast<float>(d) / 255.0f + cs * inv / 255.0f + 0.001f, 255));
        };
        dst->R = over(dst->R, sum[0]);
        dst->G = over(dst->G, sum[1]);
        dst->B = over(dst->B, sum[2]);
        dst->A = static_cast<uint8_t>(truncClamp((255.0f - a) * static_cast<float>(dst->A) / 255.0f + a + 0.001f, 255));
    } else {
        dst->R = static_cast<uint8_t>(truncClamp(sum[0] / sum[3] + 0.001f, 255));
        dst->G = static_cast<uint8_t>(truncClamp(sum[1] / sum[3] + 0.001f, 255));
        dst->B = static_cast<uint8_t>(truncClamp(sum[2] / sum[3] + 0.001f, 255));
        dst->A = static_cast<uint8_t>(truncClamp(a + 0.001f, 255));
    }
}

namespace {

bool fitBox(sBox& box, const sSize& dstSize, const sSize& srcSize, bool fit)
{
    if (!fit) {
        box = exUtils::sizeToBox(dstSize);
        return true;
    }
    return exUtils::fitSizeCentred(box, dstSize, srcSize);
}

}  // namespace

bool scaleImageToFit(TMTC* dst, const TMTC* src, bool fit, TColor32 bg)
{
    if (!channel::isImageReady(dst) || !channel::isImageReady(src)) return false;
    sBox box;
    if (!fitBox(box, dst->m_size, src->m_size, fit)) return false;
    dst->fillAll(bg);
    CScaleImageTMTC scaler(src, dst);
    return scaler.scale(exUtils::sizeToBox(src->m_size), box);
}

bool scaleChannelToFit(TMTC* dst, const TChannel* src, bool fit, TColor32 bg)
{
    if (!channel::isImageReady(dst) || !channel::isImageReady(src)) return false;
    sBox box;
    if (!fitBox(box, dst->m_size, src->m_size, fit)) return false;
    dst->fillAll(bg);
    CScaleImageCH2TMTC scaler(src, dst);
    return scaler.scale(exUtils::sizeToBox(src->m_size), box);
}

std::unique_ptr<TMTC> makeScaledImage(const sSize& size, const TMTC* src, bool crop, TColor32 bg, bool stretch)
{
    if (!channel::isImageReady(src) || size.x <= 0 || size.y <= 0) return nullptr;
    sBox box;
    const bool ok = stretch ? exUtils::fitSizeKeepAspect(box, size, src->m_size)
                            : exUtils::fitSizeCentred(box, size, src->m_size);
    if (!ok) return nullptr;
    sSize imgSize = size;
    if (crop) {
        imgSize = box._size;
        box.x = 0;
        box.y = 0;
    }
    std::unique_ptr<TMTC> img(new (std::nothrow) TMTC());
    if (!img || !img->Resize(imgSize.x, imgSize.y)) return nullptr;
    img->fillAll(bg);
    CScaleImageTMTC scaler(src, img.get());
    if (!scaler.scale(exUtils::sizeToBox(src->m_size), box)) return nullptr;
    return img;
}

}  // namespace gutil
