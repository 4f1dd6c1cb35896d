/*
 * Builds a selection from colour ranges. Each SPicCol entry has a colour, range and sign, and adds
 * or subtracts a distance-based weight per pixel in an 8-bit channel. computeColorRange reads a
 * layer or the composed picture, limited by the mask when it has one, and counts the pixels left
 * above 1. runColorRange clears the flow image's alpha, computes into it and passes it to
 * replaceMaskByColorRange to replace the mask. It then clears the alpha again. renderColorRange
 * applies the same rule to a TMTC with no mask.
 */
#include "document/color_mask.h"

#include <algorithm>

#include "document/flow_image.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "raster/block_vmtc.h"
#include "raster/channel.h"
#include "raster/ttc.h"
#include "recording/event_mngr.h"

namespace ColorMask {

// Full weight up to threshold, then a linear fall to 0 at 1.5 times it. With threshold 200, d2 =
// 250 gives w = 0.25, so 128, and d2 = 300 gives 0. A threshold below 1 is a hard cut.
int32_t colorRangeWeight(int32_t dist2, int32_t threshold)
{
    if (threshold < 1) return dist2 <= threshold ? 255 : 0;
    const float w = 1.5f - float(dist2) / float(threshold);
    if (w <= 0.0f) return 0;
    if (w >= 0.5f) return 255;
    return int32_t(w * 512.0f);
}

namespace {

// One pixel against every entry, from the accumulator acc.
uint8_t accumulate(uint32_t px, uint32_t acc, const SPicCol* col, uint32_t cnt)
{
    const int32_t b = int32_t(px & 0xFF), g = int32_t(px >> 8 & 0xFF), r = int32_t(px >> 16 & 0xFF);
    const uint32_t a = px >> 24;
    int32_t v = int32_t(acc);
    // Each entry is clamped in turn, so order matters: from 0, subtracting 100 and then adding 100
    // gives 100, while adding and then subtracting gives 0.
    for (uint32_t i = 0; i < cnt; ++i) {
        const sBGRA& c = col[i].col;
        const int32_t db = b - c.B, dg = g - c.G, dr = r - c.R;
        const int32_t range = col[i].range;
        int32_t w = colorRangeWeight(db * db + dg * dg + dr * dr, 2 * range * range);
        // Half-transparent pixels are taken more strongly.
        if (w > 0 && w < 255 && a < 255) w = std::min(255, w + int32_t(uint32_t(w) * (255 - a) / 255));
        // Example for the raise above: w = 128 at alpha 0 becomes 256, clamped to 255.
        v = col[i].sign ? std::min(255, v + w) : std::max(0, v - w);
    }
    return uint8_t(v);
}

}  // namespace

void renderColorRange(const TMTC& src, TChannel& dest, const SPicCol* col, uint32_t cnt)
{
    if (!col || cnt == 0) return;
    const int32_t w = std::min(src.m_dwWidth, dest.m_dwWidth), h = std::min(src.m_dwHeight, dest.m_dwHeight);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = dest.seek(0, y);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t px = src.getColor(x, y);
            // Pixels with alpha 0 or 1 keep their value in dest.
            if ((px >> 24) > 1) out[x] = accumulate(px, out[x], col, cnt);
        }
    }
}

int64_t computeColorRange(TPaper& paper, int32_t idx, int32_t m, TChannel& dest, const SColorMask& param,
                          const SPicCol* col)
{
    const CLayerData* ld = paper.getLayerData(idx);
    // -1 means nothing was computed: no layer, image or mask manager, or entries without a list.
    if (!ld || !ld->imageTC || !paper.maskMngr || (param.cnt > 0 && !col)) return -1;
    const CMaskData* md = paper.maskMngr->getMask(m < 0 ? paper.maskMngr->curIndex : m);
    const bool limit = md && md->hasMask();
    const bool vram = param.isVRAM != 0;
    const TTC* composed = nullptr;
    if (vram) {
        const bool grid = paper.isVramDirty();
        paper.UpdateVRAM(false, true);
        composed = paper.m_vram.get();
        if (grid) paper.UpdateVRAM(true, true);
        if (!composed || !composed->isEnable()) return -1;
    }
    const sSize size = vram ? sSize{composed->m_dwWidth, composed->m_dwHeight} : ld->imageTC->imageSize;
    if (dest.m_dwWidth < size.x || dest.m_dwHeight < size.y) return -1;
    // Source pixel + mofs = mask pixel.
    TPoint mofs{0, 0};
    // Mask at (10, 5) and layer at (4, 2): layer pixel (0, 0) reads mask pixel (6, 3).
    if (limit) mofs = vram ? md->viewPos : TPoint{md->viewPos.x - ld->viewPos.x, md->viewPos.y - ld->viewPos.y};
    int64_t selected = 0;
    for (int32_t y = 0; y < size.y; ++y) {
        uint8_t* out = dest.seek(0, y);
        for (int32_t x = 0; x < size.x; ++x) {
            // Pixels outside the mask keep their value in dest and are not counted.
            if (limit && md->effectMask(x + mofs.x, y + mofs.y, 255) == 0) continue;
            // The composed picture counts as opaque.
            const uint32_t px = vram ? composed->seekBGRA(x, y)->all | 0xFF000000u : ld->imageTC->getColor(x, y);
            if ((px >> 24) <= 1) continue;
            out[x] = accumulate(px, out[x], col, param.cnt);
            if (out[x] > 1) ++selected;
        }
    }
    return selected;
}

bool replaceMaskByColorRange(TPaper& paper, const TChannel& ch, int32_t idx, int32_t m, const SColorMask& param,
                             const SPicCol* col, bool record)
{
    const CLayerData* ld = paper.getLayerData(idx);
    if (!ld || !ld->imageTC || !paper.maskMngr) return false;
    const int32_t mi = m < 0 ? paper.maskMngr->curIndex : m;
    const bool vram = param.isVRAM != 0;
    // Composed input covers the paper at its origin; layer input covers the layer at its view
    // position.
    const sSize sz = vram ? paper.m_paperSize : ld->imageTC->imageSize;
    const TPoint ofs = vram ? TPoint{0, 0} : ld->viewPos;
    if (ch.m_dwWidth < sz.x || ch.m_dwHeight < sz.y) return false;
    return paper.replaceSelectMask(
        idx, mi, &ch, sz, ofs,
        [&] { return paper.eventMngr->pushEventAlphaColorRange(idx, mi, &param, col, &ch, uint8_t(matNew)); }, record);
}

bool runColorRange(TPaper& paper, TFlowImage* flow, int32_t idx, int32_t m, const SColorMask& param,
                   const SPicCol* col, bool record)
{
    if (!flow || !paper.maskMngr) return false;
    const int32_t mi = m < 0 ? paper.maskMngr->curIndex : m;
    // Cleared first because accumulate builds on the values already in the channel.
    flow->clearAlpha();
    const int64_t n = computeColorRange(paper, idx, mi, flow->alpha(), param, col);
    // Nothing selected: nothing changes, nothing is recorded.
    const bool ok = n == 0 || (n > 0 && replaceMaskByColorRange(paper, flow->alpha(), idx, mi, param, col, record));
    // Cleared again so the flow image does not keep the result; a count of -1 gives false.
    flow->clearAlpha();
    return ok;
}

}  // namespace ColorMask
