// The working copies of a free transform (the selection's bytes, the layer's
// pixels cut out of it), their rendering through the frame, and apply,
// cancel and replay.
#include <algorithm>

#include "docwindow/select_transform.h"
#include "docwindow/transform_resample.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_paper.h"
#include "raster/ex_utils.h"

using namespace transformGeo;

namespace {

constexpr uint32_t kClearWhite = 0x00FFFFFFu;

sBox unite(const sBox& a, const sBox& b)
{
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    // By value: the box records are packed.
    const int32_t ax = a.x, ay = a.y, bx = b.x, by = b.y;
    const int32_t x0 = std::min(ax, bx), y0 = std::min(ay, by);
    const int32_t x1 = std::max(ax + a.w, bx + b.w), y1 = std::max(ay + a.h, by + b.h);
    return sBox{.x = x0, .y = y0, .w = x1 - x0, .h = y1 - y0};
}

std::unique_ptr<CLayerData> copyOfLayer(const CLayerData& ld, int32_t index)
{
    auto c = std::make_unique<CLayerData>(index, false);
    if (!c->createLayer(ld)) return nullptr;
    return c;
}

}  // namespace

sBox TFreeTransform::frameBoxOnLayer() const
{
    sBox b = rectToBox(calcPointsRect(FViewPoints));
    // Shifts the frame's bounds by the layer offset saved in setTransImage; for example, a frame
    // whose bounds start at x 100 on a layer offset by 20 gives x 120.
    b.x += FTrnsImageViewPos.x;
    b.y += FTrnsImageViewPos.y;
    return b;
}

// ---- the selection ----

bool TFreeTransform::setTransMask()
{
    // Builds the frame from the selection only on first use; a frame already built, or points
    // given by a replay, are kept.
    if (!FIsFreeTransform && !m_pointsGiven && !createFreeTransform()) return false;
    FModify = false;
    CMaskData* md = m_paper.maskMngr ? m_paper.maskMngr->getActiveMask() : nullptr;
    if (!md) return false;
    FTrnsMaskViewPos = md->viewPos;
    FBaseMask = std::make_unique<CMaskData>(md);
    // The offset is saved and FBaseMask taken before it is zeroed. An empty selection returns
    // false below with the offset already zeroed, and apply and cancel put it back from FBaseMask
    // or FTrnsMaskViewPos.
    md->viewPos = TPoint{0, 0};
    sRect r{};
    if (!md->hasMask() || !md->getMaskEnbRect(r) || r.x1 <= r.x0 || r.y1 <= r.y0) return false;
    const sSize image = md->maskTC->imageSize;
    // The cut holds only the enabled rectangle, while the result covers the whole mask image. For
    // example, r = (10,20)-(50,60) gives a 40×40 cut.
    auto cut = std::make_unique<TChannel>(r.x1 - r.x0, r.y1 - r.y0);
    auto result = std::make_unique<TChannel>(image.x, image.y);
    if (!cut->isEnable() || !result->isEnable()) return false;
    cut->PixelFill(0);
    result->PixelFill(0);
    md->maskTC->copyTo(cut.get(), TPoint{0, 0}, sBox{.x = r.x0, .y = r.y0, .w = r.x1 - r.x0, .h = r.y1 - r.y0}, false);
    FBeforeMaskRect = r;
    // FTrnsMaskRect is the cut in its own coordinates; FTrnsMaskPos is where it came from on the
    // mask.
    FTrnsMaskRect = sRect{0, 0, r.x1 - r.x0, r.y1 - r.y0};
    FTrnsMaskPos = TPoint{r.x0, r.y0};
    FTrnsChannel = std::move(cut);
    FTrnsResultChannel = std::move(result);
    FIsTransformSelect = true;
    return true;
}

void TFreeTransform::transformMask()
{
    CMaskData* md = m_paper.maskMngr ? m_paper.maskMngr->getActiveMask() : nullptr;
    // Skipped while the anchor is dragged, since the frame is not being changed then.
    if (FMarkerTypeNow == mkAnchor || !FIsTransformSelect || !md || !md->maskTC || !FTrnsResultChannel) return;
    FModify = true;
    // The result is cleared, then the cut is drawn into the frame's bounds, either moved as it is
    // or mapped through the four frame points. It then replaces the whole mask image, and the
    // marching ants are rebuilt.
    FTrnsResultChannel->PixelFill(0);
    const sRect b = calcPointsRect(FViewPoints);
    if (FIsSimpleMove)
        transformPix::moveMaskSimple(*FTrnsResultChannel, *FTrnsChannel, b);
    else
        transformPix::mapMask(*FTrnsResultChannel, *FTrnsChannel, FViewPoints.data(), b);
    md->viewPos = TPoint{0, 0};
    md->maskTC->copy(FTrnsResultChannel.get(), 0, 0);
    if (IUndoPaper* u = m_paper.undoView()) u->remakeAnts();
    m_paper.invalidateView(false);
}

// ---- the layer ----

void TFreeTransform::cutLayerImage(const CLayerData& ld, const sRect& used, const sBox& box)
{
    // The box is one pixel larger on each side than the source rectangle, so box pixel (i,j)
    // matches cut-channel pixel (i-1,j-1). Its outer ring, and anything outside the layer image or
    // its used rectangle, is filled clear.
    CBlockVMTC& src = *ld.imageTC;
    CBlockVMTC& del = *FDelLayer->imageTC;
    const sSize size = src.imageSize;
    for (int32_t j = 0; j < box.h; ++j) {
        const int32_t y = box.y + j;
        for (int32_t i = 0; i < box.w; ++i) {
            const int32_t x = box.x + i;
            psBGRA t = FTrnsImage->seekBGRA(i, j);
            const bool border = i == 0 || j == 0 || i == box.w - 1 || j == box.h - 1;
            const bool inImage = x >= 0 && y >= 0 && x < size.x && y < size.y;
            if (border || !inImage || x < used.x0 || y < used.y0 || x >= used.x1 || y >= used.y1) {
                t->all = kClearWhite;
                continue;
            }
            // A selected pixel is carried in the cut image and erased from the FDelLayer copy. An
            // unselected pixel stays in that copy and gets zero alpha in the cut.
            t->all = src.getColor(x, y);
            const int32_t cx = i - 1, cy = j - 1;
            const bool selected = cx < FTrnsChannel->m_dwWidth && cy < FTrnsChannel->m_dwHeight &&
                                  FTrnsChannel->getColor(cx, cy) != 0;
            // Any selected pixel moves whole, whatever its coverage.
            if (selected)
                del.seekPixel(x, y)->A = 0;
            else
                t->A = 0;
        }
    }
}

bool TFreeTransform::setTransImage()
{
    if (!FIsFreeTransform && !m_pointsGiven && !createFreeTransform()) return false;
    FModify = false;
    CLayerData* ld = m_paper.getActiveLayerData();
    sRect used{};
    if (!ld || !ld->imageTC || !ld->imageTC->findRect(used)) return false;
    sRect r = used;
    // With a selection, the mask offset set aside by setTransMask is restored first. The mask
    // rectangle is then shifted into layer coordinates: mask (10,10)-(30,30) on a layer offset
    // (5,-2) gives (15,8)-(35,28).
    if (FIsTransformSelect) {
        CMaskData* md = m_paper.maskMngr->getActiveMask();
        md->viewPos = FTrnsMaskViewPos;
        sRect m{};
        if (!md->getMaskEnbRect(m) || m.x1 <= m.x0 || m.y1 <= m.y0) return false;
        r = sRect{m.x0 + ld->viewPos.x, m.y0 + ld->viewPos.y, m.x1 + ld->viewPos.x, m.y1 + ld->viewPos.y};
    }
    // FDelLayer becomes the layer with the moved pixels removed; each rendering restores its area
    // from this copy before drawing the cut image.
    FDelLayer = copyOfLayer(*ld, -1);
    if (!FDelLayer) return false;
    // For r = (15,8)-(35,28), the box is x 14, y 7, w 22, h 22.
    const sBox box{.x = r.x0 - 1, .y = r.y0 - 1, .w = r.x1 - r.x0 + 2, .h = r.y1 - r.y0 + 2};
    FTrnsImage = std::make_unique<TTC>(box.w, box.h, false);
    if (!FTrnsImage->isEnable()) return false;
    FTrnsImage->fillAll(kClearWhite);
    if (FIsTransformSelect) {
        cutLayerImage(*ld, used, box);
    } else {
        // Without a selection, the whole used rectangle is copied inside the one-pixel border, and
        // FDelLayer is emptied entirely, so the whole layer moves.
        ld->imageTC->bltTo(FTrnsImage.get(), TPoint{1, 1}, sBox{.x = r.x0, .y = r.y0, .w = r.x1 - r.x0, .h = r.y1 - r.y0},
                           255, false);
        FDelLayer->clearImage();
        FDelLayer->imageTC->setAlphaAll(0);
    }
    // FBaseLayer keeps the layer as it was, for cancel, for a failed apply and for the state apply
    // puts back before recording undo.
    FBaseLayer = copyOfLayer(*ld, ld->index);
    if (!FBaseLayer) return false;
    FTrnsImageViewPos = ld->viewPos;
    // Starting FLastUdtBox at the frame box makes the first rendering restore the area the pixels
    // came from.
    FLastUdtBox = frameBoxOnLayer();
    FTrnsImagePos = TPoint{FLastUdtBox.x, FLastUdtBox.y};
    FLyrTrans = ld->trans;
    FIsTransformImage = true;
    return true;
}

void TFreeTransform::transformImage(bool aa)
{
    CLayerData* ld = m_paper.getActiveLayerData();
    // Skipped while the anchor is dragged; returns without rendering until setTransImage has
    // succeeded.
    if (FMarkerTypeNow == mkAnchor || !FIsTransformImage || !ld || !ld->imageTC || !FDelLayer || !FTrnsImage) return;
    FModify = true;
    const sBox n = frameBoxOnLayer();
    // U joins the new frame box with every box restored before. Moving a frame from {0,0,10,10} to
    // {5,0,10,10} restores {0,0,15,10}, which clears the old position. Storing U in FLastUdtBox
    // keeps that area growing.
    const sBox U = unite(n, FLastUdtBox);
    const sSize size = ld->imageTC->imageSize;
    // A preview renders its frame's last column and row too, which the
    // boxes later renderings restore can leave out: the apply starts from
    // the working copy over the whole layer, live as in a replay (which
    // never previewed).
    sBox restore = aa ? sBox{.x = 0, .y = 0, .w = size.x, .h = size.y} : U;
    if (exUtils::clipBoxByBox(restore, sBox{.x = 0, .y = 0, .w = size.x, .h = size.y}))
        ld->imageTC->simpleCopy(FDelLayer->imageTC, TPoint{restore.x, restore.y}, restore);
    // The layer's opacity saved in setTransImage is set again on each rendering.
    ld->trans = uint8_t(FLyrTrans);
    sFPos corners[4];
    for (size_t i = 0; i < 4; ++i)
        corners[i] = sFPos{FViewPoints[i].x + float(FTrnsImageViewPos.x), FViewPoints[i].y + float(FTrnsImageViewPos.y)};
    // Only the final rendering of a plain move takes the simple-move path; every other rendering
    // goes through transformImage with the aa flag.
    if (aa && FIsSimpleMove)
        transformPix::simpleMoveImage(*ld->imageTC, *FTrnsImage, corners);
    else
        transformPix::transformImage(*ld->imageTC, *FTrnsImage, corners, aa);
    FLastUdtBox = U;
}

// ---- apply, cancel, replay ----

void TFreeTransform::setTransformPoints(const sFPos& topLeft, const sFPos& topRight, const sFPos& bottomRight,
                                        const sFPos& bottomLeft)
{
    // Positions stay within the range the fixed-point geometry holds.
    const auto held = [](sFPos p) {
        const float x = p.x, y = p.y;
        // For example, x = 40000 becomes 32767.
        return sFPos{std::clamp(x, -32767.0f, 32767.0f), std::clamp(y, -32767.0f, 32767.0f)};
    };
    FViewPoints[0] = held(topLeft), FViewPoints[1] = held(topRight);
    FViewPoints[2] = held(bottomRight), FViewPoints[3] = held(bottomLeft);
    // Mid-points and centre are derived from the four corners, and point 8 is then set equal to
    // point 9.
    calcMidPoints(FViewPoints);
    calcCenter(FViewPoints);
    FViewPoints[8] = FViewPoints[9];
    // All frame copies start equal. m_pointsGiven keeps setTransMask and setTransImage from
    // rebuilding the frame from the selection.
    FTransPoints = FFirstPoints = FViewPoints;
    FDatumPos = FLastDatumPos = FViewPoints[9];
    FIsFreeTransform = true;
    m_pointsGiven = true;
}

bool TFreeTransform::setLastUdtBox()
{
    const CLayerData* ld = m_paper.getActiveLayerData();
    sRect r{};
    // Returns false for an empty layer; otherwise FLastUdtBox becomes the layer's used rectangle.
    if (!ld || !ld->imageTC || !ld->imageTC->findRect(r)) return false;
    FLastUdtBox = rectToBox(r);
    return true;
}

void TFreeTransform::restoreMask()
{
    CMaskData* md = m_paper.maskMngr ? m_paper.maskMngr->getActiveMask() : nullptr;
    if (!md || !FBaseMask) return;
    // The mask bytes become a fresh copy of the saved ones, or none if the saved mask had none.
    md->maskTC = FBaseMask->maskTC ? std::make_unique<CBlockVCH>(FBaseMask->maskTC.get()) : nullptr;
    md->viewPos = FBaseMask->viewPos;
}

void TFreeTransform::restoreLayer()
{
    CLayerData* ld = m_paper.getActiveLayerData();
    if (ld && FBaseLayer) ld->copy(*FBaseLayer);
}

void TFreeTransform::endWork()
{
    // Clears the three flags and frees every working copy, then redraws so the frame overlay goes
    // away.
    FIsFreeTransform = FIsTransformSelect = FIsTransformImage = false;
    FTrnsChannel.reset();
    FTrnsResultChannel.reset();
    FBaseMask.reset();
    FTrnsImage.reset();
    FBaseLayer.reset();
    FDelLayer.reset();
    redraw();
}

void TFreeTransform::transformApply(bool undo)
{
    TPaper& p = m_paper;
    CMaskMngr* mm = p.maskMngr.get();
    CLayerData* ld = p.getActiveLayerData();
    // Layer and mask indexes are read before the mask is replaced; -1 is used when there is no
    // mask manager.
    const int32_t L = p.ActiveLayer(), M = mm ? mm->curIndex : -1;
    const bool sel = FIsTransformSelect && mm && mm->getActiveMask();
    const bool img = FIsTransformImage && ld && ld->imageTC;
    const sFPos* c = FViewPoints.data();
    // The last renderings are the frame's, wherever the pointer was.
    FMarkerTypeNow = mkNone;
    std::unique_ptr<CMaskData> N;
    // N takes the rendered selection, and the active mask goes back to its old bytes. The undo
    // push therefore sees the selection as it was, and N replaces it only once the push is
    // recorded.
    if (sel) {
        // Rendered again here live as in a replay: whatever ended the last
        // drag, the applied selection is the frame's.
        transformMask();
        N = std::make_unique<CMaskData>(mm->getActiveMask());
        restoreMask();
        mm->updatePreview(N.get());
    }
    std::unique_ptr<CBlockVMTC> T;
    // In the same way, T holds the final pixels and the layer is reset from FBaseLayer before the
    // undo push; T is copied back at the end.
    if (img) {
        ld->viewPos = FTrnsImageViewPos;
        transformImage(true);
        ld->imageTC->shrinkMemory();
        T = std::make_unique<CBlockVMTC>(ld->imageTC);
        ld->imageTC->copyArea(FBaseLayer->imageTC);
    }
    const sSize size = img ? ld->imageTC->imageSize : sSize{0, 0};
    const sBox whole{.x = 0, .y = 0, .w = size.x, .h = size.y};
    bool kept = false, ok = true;
    // Code 32 is used for the selection alone, 56 for the layer alone and 57 for both. With undo
    // false nothing is pushed, ok stays true and the result is applied with kept false.
    if (undo && (sel || img)) {
        const uint8_t code = !img ? 32 : sel ? 57 : 56;
        const bool pushed = code == 32 ? p.eventMngr->pushEventSelectFreeTransform(c[0], c[1], c[2], c[3], FIsSimpleMove, 32)
                                       : p.eventMngr->pushEventLayerFreeTransform(c[0], c[1], c[2], c[3], FIsSimpleMove, code);
        ok = p.recorded(pushed);
        if (ok) {
            bool pu = false;
            if (code == 32)
                kept = pu = p.pushUndoFreeMaskTrans(mm->getActiveMask(), L, M, N->uniqueID);
            else if (code == 56)
                pu = p.pushUndoFreeLyrTrans(L, whole);
            else
                kept = pu = p.pushUndoFreeLyrAndMaskTrans(L, M);
            p.alignAfterPush(pu);
        }
    }
    if (ok) {
        if (img) {
            ld->imageTC->copyArea(T.get());
            ld->updatePreview();
        }
        if (sel && N) {
            CMaskData* nm = N.release();
            mm->replaceMask(M, nm);  // nm now holds the earlier mask
            if (!kept) delete nm;
        }
    } else if (img) {
        restoreLayer();
    }
    // Taking the selection set the offset of an empty mask aside.
    if (!sel && FBaseMask && mm && mm->getActiveMask()) mm->getActiveMask()->viewPos = FTrnsMaskViewPos;
    if (IUndoPaper* u = p.undoView()) u->remakeAnts();
    if (img) p.PreviewRefresh(false, L);
    endWork();
}

void TFreeTransform::transformCancel()
{
    if (FIsTransformSelect) {
        restoreMask();
        if (IUndoPaper* u = m_paper.undoView()) u->remakeAnts();
    } else if (FBaseMask) {
        // Taking the selection set its offset aside; it comes back.
        restoreMask();
    }
    if (FIsTransformImage) {
        restoreLayer();
        m_paper.PreviewRefresh(false, m_paper.ActiveLayer());
    }
    m_paper.invalidateView(false);
    endWork();
}
