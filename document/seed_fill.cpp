#include "document/seed_fill.h"

#include <algorithm>

#include "raster/std_paint.h"

namespace {

inline int32_t sqrDistRGB(sBGRA a, sBGRA b)
{
    const int32_t dr = int32_t(a.R) - b.R, dg = int32_t(a.G) - b.G, db = int32_t(a.B) - b.B;
    return dr * dr + dg * dg + db * db;
}

// Returns the colour c as it looks over bg at alpha a (bg's alpha kept).
inline sBGRA over(sBGRA bg, uint32_t c, uint32_t a)
{
    stdPaint::putAlphaRGB(&bg, c, a);
    return bg;
}

}  // namespace

// ---- CSeedFillCore ----

CSeedFillCore::CSeedFillCore(int32_t max) : CDynStack(int32_t(sizeof(TPoint)), max) {}

bool CSeedFillCore::test(int32_t x, int32_t y) { return distance(x, y) <= limitVal; }

bool CSeedFillCore::prepare(const TPoint&) { return true; }

void CSeedFillCore::scanLine(int32_t y, const sRange& span)
{
    if (!inClip(span.min, y)) return;
    const int32_t last = std::min(span.max, clipRect.x1 - 1);
    bool inRun = false;
    TPoint first{};
    for (int32_t x = span.min; x <= last; ++x) {
        if (!isDone(x, y) && test(x, y)) {
            if (!inRun) first = TPoint{x, y};
            inRun = true;
        } else if (inRun) {
            push(&first);  // a full queue sets the overflow flag and drops the seed
            inRun = false;
        }
    }
    if (inRun) push(&first);
}

int32_t CSeedFillCore::expandSpan(TPoint& seed, sRange& span)
{
    const int32_t y = seed.y;
    if (isDone(seed.x, y) || !test(seed.x, y)) return 0;
    span.min = span.max = seed.x;
    while (span.max < clipRect.x1 - 1 && !isDone(span.max + 1, y) && test(span.max + 1, y)) ++span.max;
    while (span.min > clipRect.x0 && !isDone(span.min - 1, y) && test(span.min - 1, y)) --span.min;
    seed.x = span.min;
    return span.max - span.min + 1;
}

bool CSeedFillCore::start(TPoint pos, int32_t val)
{
    if (val > 0) limitVal = val;
    if (!resetStack()) return false;
    if (!inClip(pos.x, pos.y) || !prepare(pos)) return false;
    push(&pos);
    TPoint seed{};
    sRange span{};
    // Every non-empty span marks at least one new pixel non-zero, and marked
    // pixels are done, so the loop ends after at most one span per pixel.
    while (!overflow && unshift(&seed)) {
        const int32_t n = expandSpan(seed, span);
        if (n > 0) {
            fillLine(span.min, seed.y, n);
            scanLine(seed.y - 1, span);
            scanLine(seed.y + 1, span);
        }
    }
    if (overflow) return true;  // incomplete: the caller warns and applies nothing
    return finish();
}

// ---- CSeedFillTC ----

CSeedFillTC::CSeedFillTC(int32_t max, TMTC* tc, TChannel* ch, const sRect& rect)
    : CSeedFillCore(max), imageTC(tc), maskTC(ch)
{
    clipRect = rect;
}

bool CSeedFillTC::clipToBuffers(const TPoint& seed)
{
    if (!channel::isImageReady(imageTC) || !channel::isImageReady(maskTC)) return false;
    // A clip wider than the buffers would let the unchecked pixel slots run off them.
    clipRect.x0 = std::max(clipRect.x0, 0);
    clipRect.y0 = std::max(clipRect.y0, 0);
    clipRect.x1 = std::min({clipRect.x1, imageTC->m_dwWidth, maskTC->m_dwWidth});
    clipRect.y1 = std::min({clipRect.y1, imageTC->m_dwHeight, maskTC->m_dwHeight});
    return inClip(seed.x, seed.y);
}

bool CSeedFillTC::prepare(const TPoint& seed)
{
    if (!clipToBuffers(seed)) return false;
    keyColor.all = imageTC->getColor(seed.x, seed.y);
    return true;
}

int32_t CSeedFillTC::distance(int32_t x, int32_t y)
{
    return sqrDistRGB(*imageTC->seekBGRA(x, y), keyColor);
}

void CSeedFillTC::fillLine(int32_t x, int32_t y, int32_t n)
{
    // 64-bit so that a large tolerance cannot overflow the product; a
    // tolerance below 1 is never set by start, but the field is public.
    const int64_t lim = std::max<int64_t>(limitVal, 1);
    uint8_t* p = maskTC->seek(x, y);
    for (int32_t i = 0; i < n; ++i) {
        const int64_t rest = std::max<int64_t>(lim - distance(x + i, y), 0);
        p[i] = uint8_t(std::max<int64_t>(1, rest * 255 / lim));
    }
}

bool CSeedFillTC::finish()
{
    if (useAntiAlias)
        maskTC->makeInflateAA(255);
    else
        maskTC->makeInflateNA(255);
    sRect r{};
    return maskTC->findRect(r);
}

// ---- CSeedFillTCWithAlpha ----

CSeedFillTCWithAlpha::CSeedFillTCWithAlpha(int32_t max, TMTC* tc, TChannel* ch, const sRect& rect)
    : CSeedFillTC(max, tc, ch, rect)
{
    bgColor.all = 0x00FFFFFFu;
}

bool CSeedFillTCWithAlpha::prepare(const TPoint& seed)
{
    if (!CSeedFillTC::prepare(seed)) return false;
    bAlpha = keyColor.A == 0;
    if (!bAlpha) {
        const uint32_t luma = (keyColor.R * 19595u + keyColor.G * 38469u + keyColor.B * 7472u) >> 16;
        if (luma > 128) bgColor.all = 0;
        keyColor = over(bgColor, keyColor.all, keyColor.A);
    }
    return true;
}

int32_t CSeedFillTCWithAlpha::distance(int32_t x, int32_t y)
{
    const sBGRA p = *imageTC->seekBGRA(x, y);
    const int32_t a = p.A;
    if (bAlpha) return 2 * a * a;  // transparency against transparency
    if (a == 0) return 0x30000;    // beyond any colour distance (at most 3 * 255 * 255)
    if (a < 255) return sqrDistRGB(over(bgColor, p.all, uint32_t(a)), keyColor);
    return sqrDistRGB(p, keyColor);
}

// ---- CSeedFillTCWithMask ----

CSeedFillTCWithMask::CSeedFillTCWithMask(int32_t max, TMTC* tc, TChannel* ch, const sRect& rect, TPoint ofs,
                                         CBlockVCH* sel)
    : CSeedFillTCWithAlpha(max, tc, ch, rect), selectOfs(ofs), selectTC(sel)
{
}

bool CSeedFillTCWithMask::isDone(int32_t x, int32_t y)
{
    if (CSeedFillTC::isDone(x, y)) return true;
    if (!selectTC) return true;  // no selection pixels: nothing is selected
    const int64_t sx = int64_t(x) + selectOfs.x, sy = int64_t(y) + selectOfs.y;
    if (sx < INT32_MIN || sx > INT32_MAX || sy < INT32_MIN || sy > INT32_MAX) return true;
    return selectTC->pixelGet2(int32_t(sx), int32_t(sy)) == 0;
}
