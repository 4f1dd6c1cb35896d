#include "document/flow_image.h"

#include <algorithm>

#include "document/paper.h"
#include "raster/page_fill.h"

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

// Whole fills of a large work image keep their pages shared until written
// (see fillWords), so a stroke costs the memory of the rows it touches, not
// of the whole image.
void emptyWork(TMTC& image) { dibCore::fillWords(image.m_pBuffer, image.getImageDataBytes(), kEmptyWork); }

void clearWorkAlpha(TChannel& alpha)
{
    dibCore::fillWords(alpha.m_pBuffer, int64_t(alpha.m_dwWidth) * alpha.m_dwHeight, 0);
}

// Layer blk loaded: the image first filled with what most of it holds (the
// value of the layer's blocks that hold no pixels of their own, and what
// lies beyond the layer), then only the blocks that hold more, in runs
// along each block row.
void loadLayer(CBlockVMTC& blk, TMTC& image)
{
    const uint32_t fill = blk.blankPack.bgCol.all;
    dibCore::fillWords(image.m_pBuffer, image.getImageDataBytes(), fill);
    if (fill != kEmptyWork) clearBeyond(image, blk.imageSize);
    const int32_t unit = blk.BLOCK_UNIT;
    for (int32_t row = 0; row < blk.repSize.y; ++row) {
        auto differs = [&](int32_t c) {
            const SBlockPack* s = blk.peekBlockBP(c, row);
            return s && (s->commit || s->bgCol.all != fill);
        };
        int32_t col = 0;
        while (col < blk.repSize.x) {
            if (!differs(col)) {
                ++col;
                continue;
            }
            const int32_t from = col;
            while (col < blk.repSize.x && differs(col)) ++col;
            const int32_t x = from * unit, y = row * unit;
            const sBox box{.x = x,
                           .y = y,
                           .w = std::min(col * unit, blk.imageSize.x) - x,
                           .h = std::min(y + unit, blk.imageSize.y) - y};
            blk.bltTo(&image, TPoint{x, y}, box, 255, false);
        }
    }
}

}  // namespace

TFlowImage::TFlowImage(TPaper* paper) : m_paper(paper) {}

TFlowImage::~TFlowImage()
{
    if (m_pendingBlk && m_pendingBlk != m_kept.get()) m_pendingBlk->releaseWatch = nullptr;
}

// Every load writes the whole image and alpha, so only the last one asked
// for matters: it replaces whatever was pending.
void TFlowImage::defer(ePending what, CBlockVMTC* blk)
{
    if (m_pendingBlk && m_pendingBlk != m_kept.get()) m_pendingBlk->releaseWatch = nullptr;
    m_pendingBlk = nullptr;
    m_kept.reset();
    m_pending = what;
    if (what != pendLayer) return;
    // One watch per block image: a second work image on the same layer loads now.
    if (blk->releaseWatch) {
        m_pending = pendNone;
        loadLayer(*blk, m_image);
        clearWorkAlpha(m_alpha);
        return;
    }
    m_pendingBlk = blk;
    blk->releaseWatch = this;
}

void TFlowImage::load()
{
    const ePending what = m_pending;
    CBlockVMTC* blk = m_pendingBlk;
    if (blk) blk->releaseWatch = nullptr;
    m_pending = pendNone;
    m_pendingBlk = nullptr;
    if (what == pendEmpty) emptyWork(m_image);
    if (what == pendLayer) loadLayer(*blk, m_image);
    if (what != pendNone && m_alpha.isEnable()) clearWorkAlpha(m_alpha);
    m_kept.reset();
}

void TFlowImage::dropPending()
{
    if (m_pending == pendNone) return;
    defer(pendNone, nullptr);
    m_imageType = fitEmpty;
    m_layerIdx = -1;
}

// The image still holds its pixels here. A copy of it (its blocks only: an
// empty layer costs next to nothing) stands in for it; loading at once is
// the way out when even that cannot be had.
void TFlowImage::released(CBlockVMTC* img)
{
    if (img != m_pendingBlk) return;
    img->releaseWatch = nullptr;
    std::unique_ptr<CBlockVMTC> copy;
    try {
        copy = std::make_unique<CBlockVMTC>(img);
    } catch (const std::bad_alloc&) {
    }
    if (!copy || !copy->isEnable() || copy->getImageDataBytes() != img->getImageDataBytes()) {
        load();
        return;
    }
    m_kept = std::move(copy);
    m_pendingBlk = m_kept.get();
}

bool TFlowImage::deferCopyOver(CBlockVMTC* blk)
{
    if (!blk || !blk->isEnable() || !m_image.isEnable() || blk->imageSize.x < m_image.m_dwWidth ||
        blk->imageSize.y < m_image.m_dwHeight)
        return false;
    defer(pendLayer, blk);
    return true;
}

void TFlowImage::resetBeyond(const sSize& layer, const sBox& box)
{
    if (!m_image.isEnable()) return;
    load();
    const int64_t w = m_image.m_dwWidth, h = m_image.m_dwHeight;
    const int64_t lw = std::clamp<int64_t>(layer.x, 0, w), lh = std::clamp<int64_t>(layer.y, 0, h);
    const int64_t x0 = std::clamp<int64_t>(box.x, 0, w), x1 = std::clamp<int64_t>(int64_t(box.x) + box.w, 0, w);
    const int64_t y0 = std::clamp<int64_t>(box.y, 0, h), y1 = std::clamp<int64_t>(int64_t(box.y) + box.h, 0, h);
    auto reset = [&](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
        if (ax >= bx || ay >= by) return;
        sBox b{.x = int32_t(ax), .y = int32_t(ay), .w = int32_t(bx - ax), .h = int32_t(by - ay)};
        m_image.fillBoxC(b, kEmptyWork);
        if (m_alpha.isEnable() && m_alpha.m_dwWidth >= bx && m_alpha.m_dwHeight >= by) m_alpha.fillBox(b, 0);
    };
    reset(std::max(x0, lw), y0, x1, std::min(y1, lh));  // right of the layer
    reset(x0, std::max(y0, lh), x1, y1);                // below it
}

void TFlowImage::clearAlpha()
{
    // A pending load clears the alpha anyway.
    if (m_pending == pendNone && m_alpha.isEnable()) clearWorkAlpha(m_alpha);
}

bool TFlowImage::SetFlow(int32_t idx, CBlockVMTC* blk, bool force)
{
    if (!blk || !blk->isEnable()) return false;
    // The size is that of the largest layer the paper has now, not the
    // largest it ever had: dabs near a layer's edge read the work image, and
    // after an undone rotation or zoom a replay (which never had the larger
    // layer) must find the same size as the live paper.
    int32_t nw = blk->imageSize.x, nh = blk->imageSize.y;
    sSize all{0, 0};
    if (m_paper && m_paper->getMaxSize(&all)) {
        nw = std::max(nw, all.x);
        nh = std::max(nh, all.y);
    } else if (m_image.isEnable()) {
        nw = std::max(nw, m_image.m_dwWidth);
        nh = std::max(nh, m_image.m_dwHeight);
    }
    const bool resized = !m_image.isEnable() || m_image.m_dwWidth != nw || m_image.m_dwHeight != nh;
    const bool loaded = m_layerIdx == idx && m_imageType == fitActiveLayer;
    bool result = false;
    if (resized) {
        // A pending load has nothing left to write into.
        defer(pendNone, nullptr);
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
        defer(pendLayer, blk);
    } else if (force || !loaded) {
        blk->shrinkMemory();
        defer(pendLayer, blk);
    }
    if (resized || force || !loaded) {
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
    defer(pendNone, nullptr);
    if (!m_image.Resize(sz.x, sz.y) || !m_alpha.Resize(sz.x, sz.y)) return false;
    defer(pendEmpty, nullptr);
    viewPos = TPoint{0, 0};
    viewSize = m_paper->m_paperSize;
    return true;
}
