// The paper's side of the free transform: whether the active layer can be
// transformed, starting a transform on the owning window, passing drags and
// key moves to it, ending it (apply or cancel), replaying a recorded one, and
// the undo data its apply pushes.
#include <algorithm>
#include <cmath>
#include <memory>

#include "document/flow_image.h"
#include "document/paper.h"
#include "document/select_transform.h"
#include "platform/zb_config.h"
#include "raster/ex_utils.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

bool meets(const sRect& a, const sRect& b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }

struct SWait {
    IDrawWindow* w;
    explicit SWait(IDrawWindow* dw) : w(dw)
    {
        if (w) w->beginWait();
    }
    ~SWait()
    {
        if (w) w->endWait();
    }
    SWait(const SWait&) = delete;
    SWait& operator=(const SWait&) = delete;
};

}  // namespace

bool TPaper::canLayerTransform() const
{
    const CLayerData* ld = getActiveLayerData();
    sRect vis{};
    if (!ld || !ld->imageTC || !ld->imageTC->findVisibleRect(vis)) return false;
    const CMaskData* md = maskMngr ? maskMngr->getActiveMask() : nullptr;
    sRect enb{};
    if (!md || !md->hasMask() || !md->getMaskEnbRect(enb) || enb.x0 >= enb.x1 || enb.y0 >= enb.y1) return true;
    // The enabled rectangle is in paper coordinates; the layer's in its own.
    const sRect onPaper{.x0 = vis.x0 - ld->viewPos.x, .y0 = vis.y0 - ld->viewPos.y, .x1 = vis.x1 - ld->viewPos.x,
                        .y1 = vis.y1 - ld->viewPos.y};
    return meets(onPaper, enb);
}

bool TPaper::startTransform(bool withImage)
{
    if (FFreeTransformer || !m_ownerDW) return false;
    std::unique_ptr<TSelectTransform> t(m_ownerDW->createSelectTransform());
    if (!t) return false;
    const bool mask = t->setTransMask();
    const bool ok = withImage ? t->setTransImage() : mask;
    if (!ok) {
        t->transformCancel();
        cannotTransformDialog();
        return false;
    }
    t->initOptionFormValue();
    t->initParam();
    FFreeTransformer = t.release();
    return true;
}

bool TPaper::doSelectTransform() { return startTransform(false); }

bool TPaper::doLayerTransform() { return canLayerTransform() ? startTransform(true) : doSelectTransform(); }

void TPaper::cannotTransformDialog() { zbConfig::showWarning(zbRes::loadString(zbStr::S_GROUP_CANNOT_TRANSFORM)); }

void TPaper::doTransformEnd(bool apply)
{
    if (!FFreeTransformer) return;
    SWait wait(m_ownerDW);
    std::unique_ptr<TSelectTransform> t(FFreeTransformer);
    FFreeTransformer = nullptr;
    if (apply && t->FModify) {
        t->transformApply(true);
        reloadFlowAfterTransform();
    } else {
        t->transformCancel();
        // The previews drew into the layer in place and the cancel put a
        // copy back: a work image whose load was still pending on the layer
        // took the drawn-over pixels with it. A replay never saw them.
        if (const TFlowImage* f = getActiveFlow();
            f && f->m_imageType == fitActiveLayer && f->m_layerIdx == ActiveLayer())
            reloadFlowAfterTransform();
    }
}

// The apply rewrote the layer behind the work image: later strokes and
// undo steps read it, so it must not keep the pixels from before. Live
// and replay reload alike, or they part at the next stroke over the area.
void TPaper::reloadFlowAfterTransform()
{
    if (TFlowImage* f = getActiveFlow(); f && isIndexValid(ActiveLayer())) setFlow(f, ActiveLayer(), true);
}

void TPaper::doTransformDragStart(const sFPos& pos)
{
    TSelectTransform* t = FFreeTransformer;
    if (!t) return;
    t->setMarkerTypeInPos(pos);
    const int32_t marker = t->FMarkerTypeNow;
    if (marker == 8)
        t->FTransformType = 16;
    else if (marker >= 0 && marker <= 7)
        t->FTransformType = 13;
    else if (marker == 10)
        t->FTransformType = 12;
    else if (marker != 99)
        t->FTransformType = 14;
    if (marker != 99) t->FLastPressMarker = marker;
    t->dragStart(pos);
}

void TPaper::doTransformDrag(const sFPos& pos, float dx, float dy)
{
    if (FFreeTransformer) FFreeTransformer->transform(pos, dx, dy);
}

void TPaper::doTransformDragEnd()
{
    TSelectTransform* t = FFreeTransformer;
    if (!t) return;
    SWait wait(m_ownerDW);
    if (t->FIsTransformSelect) t->transformMask();
    if (t->FIsTransformImage) t->transformImage(false);
    if (t->FTransformType != 16) {
        sBox b = t->getUpdateBox();
        if (exUtils::clipBoxByBox(b, sBox{.x = 0, .y = 0, .w = m_paperSize.x, .h = m_paperSize.y}))
            UpdateVRAMPart(b, true, true);
    }
    t->dragEnd();
    t->saveTransStartPoints();
}

void TPaper::doTransformKeyMove(const TPoint& ofs)
{
    TSelectTransform* t = FFreeTransformer;
    if (!t) return;
    t->setTransformOfs(ofs);
    doTransformDragEnd();
    t->FTransformType = 16;
    t->setOptionFormValue(ofs.x, ofs.y);
    t->FTransformType = 99;
}

bool TPaper::eventFreeTransform(const sFPos& topleft, const sFPos& topright, const sFPos& bottomright,
                                const sFPos& bottomleft, bool simple, uint8_t code)
{
    if ((code != 32 && code != 56 && code != 57) || !m_ownerDW) return false;
    for (const sFPos& p : {topleft, topright, bottomright, bottomleft})
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    std::unique_ptr<TSelectTransform> t(m_ownerDW->createSelectTransform());
    if (!t) return false;
    t->setTransformPoints(topleft, topright, bottomright, bottomleft);
    t->FIsSimpleMove = simple;
    if (code != 56) t->setTransMask();
    if (code != 32) {
        t->setTransImage();
        t->setLastUdtBox();
    }
    t->initOptionFormValue();
    t->transformApply(false);
    reloadFlowAfterTransform();
    return true;
}

// ---- undo data of an apply ----

bool TPaper::pushUndoFreeLyrAndMaskTrans(int32_t lyrIdx, int32_t maskIdx)
{
    CMaskData* md = maskMngr ? maskMngr->getMask(maskIdx) : nullptr;
    return md && isIndexValid(lyrIdx) && pushStackUndo(md, udcnComplexLayerAndMaskFreeTransform, lyrIdx, maskIdx, 0, 0);
}

bool TPaper::pushUndoFreeLyrTrans(int32_t index, const sBox& box) { return undoStockPart(index, box, udcnImageBox); }

bool TPaper::pushUndoFreeMaskTrans(CMaskData* bkupMask, int32_t lyrIdx, int32_t maskIdx, int32_t maskUniqueID)
{
    return bkupMask && pushStackUndo(bkupMask, udcnMaskReplace, lyrIdx, maskIdx, maskUniqueID, 0);
}

void TPaper::calcViewBox(sBox& dbox, const sBox& sbox) const
{
    const double cx = sbox.x + sbox.w / 2.0, cy = sbox.y + sbox.h / 2.0;
    const double r = std::max(sbox.w, sbox.h);
    const double z = GetZoomScale();
    const double v = z >= 1 ? std::sqrt(2.0) * r * z / 2 : std::sqrt(2.0) * r / z;
    // Saturated: the frame of a huge box at a small zoom stays representable.
    const int64_t n = std::min<int64_t>(int64_t(std::min(v, 1e9)) + 1, INT32_MAX / 4);
    const auto sat = [](double d) { return int64_t(std::clamp(d, double(INT32_MIN / 4), double(INT32_MAX / 4))); };
    dbox = sBox{.x = int32_t(sat(std::trunc(cx)) - n), .y = int32_t(sat(std::trunc(cy)) - n), .w = int32_t(2 * n),
                .h = int32_t(2 * n)};
}
