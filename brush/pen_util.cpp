#include "brush/pen_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/ex_utils.h"

namespace {

// Positions and radii reach here from replayed strokes: keep the integer
// parts far from overflow (NaN counts as 0).
constexpr long double kLimit = 1 << 30;

int32_t guard(long double v)
{
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -kLimit, kLimit));
}

// Differences of Singles are taken in extended precision, as the renderers
// that share these numbers do.
int32_t truncF(long double v) { return guard(std::trunc(v)); }
int32_t ceilF(long double v) { return guard(std::ceil(v)); }

float fracF(float v) { return v - static_cast<float>(std::floor(static_cast<double>(v))); }

}  // namespace

void CPenTC::clear()
{
    center = sFPos{};
    iszR = sSize{};
    fszR = sFSize{};
    fracOfs = sFPos{};
}

bool CPenTC::init(const TMTC* tc, float x, float y, float r)
{
    const int32_t R = ceilF(r) + 3;
    center = sFPos{x, y};
    fszR = sFSize{r, r};
    iszR = sSize{R, R};
    fracOfs = sFPos{fracF(x), fracF(y)};
    const int64_t side = 2 * int64_t(R) + 1;
    imgBox.x = truncF(x) - R;
    imgBox.y = truncF(y) - R;
    imgBox.w = static_cast<int32_t>(std::clamp<int64_t>(side, INT32_MIN, INT32_MAX));
    imgBox.h = imgBox.w;
    if (!tc || !tc->isEnable() || side < 1 || side >= kMaxSide) return false;
    if (!Resize(imgBox.w, imgBox.h)) return false;

    // Every patch pixel takes the canvas pixel nearest to it: the left and
    // right bands repeat the edge columns, the top and bottom bands the edge
    // rows, the corners the corner pixels.
    const int32_t n = imgBox.w;
    const int64_t cw = tc->m_dwWidth, ch = tc->m_dwHeight;
    const int64_t x0 = imgBox.x;
    const int32_t left = static_cast<int32_t>(std::clamp<int64_t>(-x0, 0, n));
    const int32_t right = static_cast<int32_t>(std::clamp<int64_t>(x0 + n - cw, 0, n - left));
    const int32_t mid = n - left - right;
    const int32_t srcX = static_cast<int32_t>(std::clamp<int64_t>(x0, 0, cw - 1));
    for (int32_t j = 0; j < n; ++j) {
        const int32_t cy = static_cast<int32_t>(std::clamp<int64_t>(int64_t(imgBox.y) + j, 0, ch - 1));
        const sBGRA* src = tc->seekBGRA(0, cy);
        psBGRA dst = seekBGRA(0, j);
        std::fill(dst, dst + left, src[0]);
        if (mid > 0) std::memcpy(dst + left, src + srcX, static_cast<size_t>(mid) * 4);
        std::fill(dst + left + mid, dst + n, src[cw - 1]);
    }
    return true;
}

bool CPenTC::getOffset(TPoint& ofs, float r) const
{
    const int32_t R = iszR.x;
    if (ceilF(r) > R) return false;
    const int32_t o = std::max(0, R - ceilF(static_cast<long double>(r) - fracOfs.x));
    ofs.x = o;
    ofs.y = o;
    return true;
}

bool CPenTC::getOffset(TPoint& ofs, const sFXSize* fsz) const
{
    if (!fsz) return false;
    if (exUtils::fixCeil(fsz->x) > iszR.x || exUtils::fixCeil(fsz->y) > iszR.y) return false;
    auto axis = [](int32_t R, fixp half, float frac) {
        const int64_t v = int64_t(half) - exUtils::floatToFix(frac);
        const int32_t c = static_cast<int32_t>((v + 0xFFFF) >> 16);
        return std::max(0, R - c);
    };
    ofs.x = axis(iszR.x, fsz->x, fracOfs.x);
    ofs.y = axis(iszR.y, fsz->y, fracOfs.y);
    return true;
}
