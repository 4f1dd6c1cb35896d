#include "document/mask_scale.h"

#include <array>
#include <vector>

namespace {

// Byte v holds v: the address of a uniform block's value.
constexpr std::array<uint8_t, 256> makeValueBytes()
{
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i);
    return t;
}
constexpr std::array<uint8_t, 256> kValueBytes = makeValueBytes();

}  // namespace

CScaleMaskImage::CScaleMaskImage(CBlockVCH* src, CBlockVCH* dst) : m_src(src), m_dst(dst)
{
    m_srcRowsContiguous = false;
    srcSize = src && src->isEnable() ? src->imageSize : sSize{0, 0};
    dstSize = dst && dst->isEnable() ? dst->imageSize : sSize{0, 0};
}

const uint8_t* CScaleMaskImage::seekSrc(int32_t x, int32_t y) const
{
    const SBlockPack* p = m_src->getBlock((x >> 6) + (y >> 6) * m_src->repSize.x);
    if (p->commit) return p->vAddr + (y & 63) * 64 + (x & 63);
    return &kValueBytes[p->bgCol.all & 255];
}

uint8_t* CScaleMaskImage::seekDst(int32_t x, int32_t y) const { return m_dst->seekPixel(x, y); }

bool CScaleMaskImage::scaleAll()
{
    srcBox = sBox{{{0, 0, srcSize.x, srcSize.y}}};
    dstBox = sBox{{{0, 0, dstSize.x, dstSize.y}}};
    if (!setupRate()) return false;
    // The base kernel's positions, one destination row at a time.
    std::vector<uint8_t> row(size_t(dstBox.w));
    blockImage::CommitWarningScope scope;
    int64_t y0 = 0;
    for (int32_t y = 0; y < dstBox.h; ++y, y0 += rate.y) {
        int64_t x0 = 0;
        for (int32_t x = 0; x < dstBox.w; ++x, x0 += rate.x) {
            sRect r{};
            r.x0 = int32_t(x0);
            r.y0 = int32_t(y0);
            r.x1 = int32_t(x0 + rate.x);
            r.y1 = int32_t(y0 + rate.y);
            calcSrcRectNC(&row[size_t(x)], r);
        }
        m_dst->copyLine(0, y, row.data(), dstBox.w);
    }
    return true;
}

namespace mask2 {

bool scaleMaskImage(CBlockVCH* src, CBlockVCH* dst)
{
    if (!src || !dst || src == dst) return false;
    CScaleMaskImage scaler(src, dst);
    if (!scaler.scaleAll()) return false;
    dst->shrinkMemory();
    return true;
}

}  // namespace mask2
