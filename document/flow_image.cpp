#include "document/flow_image.h"

#include <algorithm>

#include "document/paper.h"

namespace {

// What the work image holds outside every layer, as an emptied one does.
constexpr uint32_t kEmptyWork = 0x00FFFFFFu;

// The work image keeps the largest size met, so a smaller layer covers only
// part of it. The rest gets a fixed value: dabs near the layer's edge read
// it, and a replay must read what the live stroke read, not what the
// allocator or an earlier layer left there.
void clearBeyond(TMTC& image, const sSize& layer)
{
    const int32_t w = image.m_dwWidth, h = image.m_dwHeight;
    const int32_t lw = std::clamp(layer.x, 0, w), lh = std::clamp(layer.y, 0, h);
    if (lw < w && lh > 0) image.fillBoxC(sBox{.x = lw, .y = 0, .w = w - lw, .h = lh}, kEmptyWork);
    if (lh < h) image.fillBoxC(sBox{.x = 0, .y = lh, .w = w, .h = h - lh}, kEmptyWork);
}

}  // namespace

TFlowImage::TFlowImage(TPaper* paper) : m_paper(paper) {}

void TFlowImage::clearAlpha()
{
    if (m_alpha.isEnable()) m_alpha.PixelFill(0);
}

bool TFlowImage::SetFlow(int32_t idx, CBlockVMTC* blk, bool force)
{
    if (!blk || !blk->isEnable()) return false;
    const int32_t nw = std::max(m_image.isEnable() ? m_image.m_dwWidth : 0, blk->imageSize.x);
    const int32_t nh = std::max(m_image.isEnable() ? m_image.m_dwHeight : 0, blk->imageSize.y);
    const bool grew = !m_image.isEnable() || m_image.m_dwWidth < nw || m_image.m_dwHeight < nh;
    const bool loaded = m_layerIdx == idx && m_imageType == fitActiveLayer;
    bool result = false;
    if (grew) {
        if (!m_image.Resize(nw, nh)) {
            m_imageType = fitEmpty;
            m_layerIdx = -1;
            return false;
        }
        if (!m_alpha.Resize(nw, nh)) {
            m_image.freeMembers();
            m_imageType = fitEmpty;
            m_layerIdx = -1;
            return false;
        }
        blk->bltTo(&m_image, 0, 0, 255, false);
        clearBeyond(m_image, blk->imageSize);
    } else if (force || !loaded) {
        blk->shrinkMemory();
        blk->bltTo(&m_image, 0, 0, 255, false);
        clearBeyond(m_image, blk->imageSize);
    }
    if (grew || force || !loaded) {
        clearAlpha();
        m_layerIdx = idx;
        result = true;
        m_imageType = fitActiveLayer;
    }
    if (m_paper) {
        if (CLayerData* ld = m_paper->getLayerData(idx)) viewPos = ld->viewPos;
        viewSize = m_paper->m_paperSize;
        if (TStroke* st = m_paper->getActiveStroke()) st->SetDrawLayer(idx);
    }
    return result;
}

bool TFlowImage::changeSize(bool shrink)
{
    if (!m_paper) return false;
    sSize sz{0, 0};
    if (!m_paper->getMaxSize(&sz)) return false;
    if (!shrink && m_image.isEnable()) {
        sz.x = std::max(sz.x, m_image.m_dwWidth);
        sz.y = std::max(sz.y, m_image.m_dwHeight);
    }
    if (m_image.isEnable() && sz.x == m_image.m_dwWidth && sz.y == m_image.m_dwHeight) return false;
    m_imageType = fitEmpty;
    m_layerIdx = -1;
    if (!m_image.Resize(sz.x, sz.y) || !m_alpha.Resize(sz.x, sz.y)) return false;
    m_image.fillAll(kEmptyWork);
    m_alpha.PixelFill(0);
    viewPos = TPoint{0, 0};
    viewSize = m_paper->m_paperSize;
    return true;
}
