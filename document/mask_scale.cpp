/*
 * Binds the 8-bit area-averaging scaler to two tiled masks: seekSrc reads source pixels without
 * committing blocks, seekDst commits destination blocks, and scaleAll runs the kernel from the
 * whole source box to the whole destination box. mask2::scaleMaskImage runs this for two distinct
 * masks, then shrinks the destination's memory.
 */
#include "document/mask_scale.h"

#include <array>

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
    m_dstRowsContiguous = false;
    // A missing or disabled image counts as 0 by 0, so its box in scaleAll is empty.
    srcSize = src && src->isEnable() ? src->imageSize : sSize{0, 0};
    dstSize = dst && dst->isEnable() ? dst->imageSize : sSize{0, 0};
}

const uint8_t* CScaleMaskImage::seekSrc(int32_t x, int32_t y) const
{
    // Blocks are 64 by 64: x >> 6 picks the block and x & 63 the column inside it, so x = 130 is
    // block 2, column 2.
    const SBlockPack* p = m_src->peekBlockBP(x >> 6, y >> 6);
    if (p->commit) return p->vAddr + (y & 63) * 64 + (x & 63);
    // An uncommitted block has no pixel memory, so the low byte of its background value indexes
    // kValueBytes, whose entry v holds v, giving a readable address that is never written.
    return &kValueBytes[p->bgCol.all & 255];
}

uint8_t* CScaleMaskImage::seekDst(int32_t x, int32_t y) const { return m_dst->seekPixel(x, y); }

bool CScaleMaskImage::scaleAll()
{
    // One commit warning for the whole scale, not one per destination pixel.
    blockImage::CommitWarningScope scope;
    return scale(sBox{{{0, 0, srcSize.x, srcSize.y}}}, sBox{{{0, 0, dstSize.x, dstSize.y}}});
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
