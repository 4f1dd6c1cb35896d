#include "document/seed_fill.h"

#include <algorithm>
#include <typeinfo>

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

// Pixel judges of the row loops. The virtual one goes through the slots;
// the static one binds a kind's own slots, so the loops inline them.
struct VirtualJudge {
    CSeedFillCore& f;
    bool fillable(int32_t x, int32_t y) const { return !f.isDone(x, y) && f.test(x, y); }
    int32_t dist(int32_t x, int32_t y) const { return f.distance(x, y); }
};

template <class T>
struct StaticJudge {
    T& f;
    bool fillable(int32_t x, int32_t y) const { return !f.T::isDone(x, y) && f.T::distance(x, y) <= f.limitVal; }
    int32_t dist(int32_t x, int32_t y) const { return f.T::distance(x, y); }
};

inline bool inRect(const sRect& r, int32_t x, int32_t y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; }

template <class J>
void scanRow(CSeedFillCore& f, const J& j, int32_t y, const sRange& span)
{
    if (!inRect(f.clipRect, span.min, y)) return;
    const int32_t last = std::min(span.max, f.clipRect.x1 - 1);
    bool inRun = false;
    TPoint first{};
    for (int32_t x = span.min; x <= last; ++x) {
        if (j.fillable(x, y)) {
            if (!inRun) first = TPoint{x, y};
            inRun = true;
        } else if (inRun) {
            f.push(&first);  // a full queue sets the overflow flag and drops the seed
            inRun = false;
        }
    }
    if (inRun) f.push(&first);
}

template <class J>
int32_t expandRow(const CSeedFillCore& f, const J& j, TPoint& seed, sRange& span)
{
    const int32_t y = seed.y;
    if (!j.fillable(seed.x, y)) return 0;
    span.min = span.max = seed.x;
    while (span.max < f.clipRect.x1 - 1 && j.fillable(span.max + 1, y)) ++span.max;
    while (span.min > f.clipRect.x0 && j.fillable(span.min - 1, y)) --span.min;
    seed.x = span.min;
    return span.max - span.min + 1;
}

// max(1, (limit - d) * 255 / limit) for n pixels: 255 at the key, 1 at the
// tolerance. 64-bit so that a large tolerance cannot overflow the product; a
// tolerance below 1 is never set by start, but the field is public.
template <class J>
void coverRow(TChannel* ch, int32_t limit, const J& j, int32_t x, int32_t y, int32_t n)
{
    const int64_t lim = std::max<int64_t>(limit, 1);
    const bool narrow = lim <= int64_t(UINT32_MAX / 255);  // the same quotient in 32 bits, much faster
    uint8_t* p = ch->seek(x, y);
    for (int32_t i = 0; i < n; ++i) {
        const int64_t rest = std::max<int64_t>(lim - j.dist(x + i, y), 0);
        const int64_t v = rest == lim ? 255
                          : narrow    ? int64_t(uint32_t(rest) * 255u / uint32_t(lim))
                                      : rest * 255 / lim;
        p[i] = uint8_t(std::max<int64_t>(1, v));
    }
}

}  // namespace

// ---- CSeedFillCore ----

CSeedFillCore::CSeedFillCore(int32_t max) : CDynStack(int32_t(sizeof(TPoint)), max) {}

bool CSeedFillCore::test(int32_t x, int32_t y) { return distance(x, y) <= limitVal; }

bool CSeedFillCore::prepare(const TPoint&) { return true; }

void CSeedFillCore::scanLine(int32_t y, const sRange& span) { scanRow(*this, VirtualJudge{*this}, y, span); }

int32_t CSeedFillCore::expandSpan(TPoint& seed, sRange& span)
{
    return expandRow(*this, VirtualJudge{*this}, seed, span);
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
    const std::type_info& t = typeid(*this);
    kind = t == typeid(CSeedFillTC)             ? Kind::Plain
           : t == typeid(CSeedFillTCWithAlpha) ? Kind::Alpha
           : t == typeid(CSeedFillTCWithMask)  ? Kind::Mask
                                                : Kind::Derived;
    keyColor.all = imageTC->getColor(seed.x, seed.y);
    return true;
}

int32_t CSeedFillTC::distance(int32_t x, int32_t y)
{
    return sqrDistRGB(*imageTC->seekBGRA(x, y), keyColor);
}

template <class Op>
auto CSeedFillTC::withJudge(Op op)
{
    switch (kind) {
    case Kind::Plain: return op(StaticJudge<CSeedFillTC>{*this});
    case Kind::Alpha: return op(StaticJudge<CSeedFillTCWithAlpha>{static_cast<CSeedFillTCWithAlpha&>(*this)});
    case Kind::Mask: return op(StaticJudge<CSeedFillTCWithMask>{static_cast<CSeedFillTCWithMask&>(*this)});
    case Kind::Derived: break;
    }
    return op(VirtualJudge{*this});
}

void CSeedFillTC::fillLine(int32_t x, int32_t y, int32_t n)
{
    withJudge([&](const auto& j) { coverRow(maskTC, limitVal, j, x, y, n); });
}

void CSeedFillTC::scanLine(int32_t y, const sRange& span)
{
    withJudge([&](const auto& j) { scanRow(*this, j, y, span); });
}

int32_t CSeedFillTC::expandSpan(TPoint& seed, sRange& span)
{
    return withJudge([&](const auto& j) { return expandRow(*this, j, seed, span); });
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
