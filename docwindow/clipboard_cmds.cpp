/*
 * Clipboard commands of the document window: copying the composed picture, copying a layer whole
 * or through a selection, and pasting a clipboard image into the paper. Each copy empties the
 * clipboard unless this program already owns it; in that case it clears the clip box or layer
 * attributes it will not rewrite, so entries from an earlier copy do not linger. Selections come
 * through selectionOf, which yields a mask only when masks are enabled and the mask holds pixels.
 */
#include "docwindow/clipboard_cmds.h"

#include <QApplication>
#include <QCursor>

#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "document/layer_data.h"
#include "document/layer_transform.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "platform/clipboard.h"
#include "platform/zb_config.h"
#include "raster/ex_utils.h"
#include "raster/mtc.h"
#include "recording/clipboard_exchange.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "platform/qt/qt_cursor.h"

namespace drawClip {

namespace {

platform::TWindowHandle ownerOf(TDrawWindow& w) { return platform::TWindowHandle(w.window()); }

// A negative midx stands for the current mask; nullptr without a paper, with masks disabled,
// without a mask list, or when the mask holds no pixels.
const CMaskData* selectionOf(const TDrawWindow& w, int32_t midx)
{
    const TPaper* p = w.paper();
    if (!p || !p->bEnbMask || !p->maskMngr) return nullptr;
    const CMaskData* md = p->maskMngr->getMask(midx < 0 ? p->maskMngr->curIndex : midx);
    return md && md->hasMask() ? md : nullptr;
}

// Empties the clipboard unless this program owns it already (then the copy
// replaces only what it writes); answers whether it was emptied.
bool emptyClipboard(platform::TWindowHandle owner)
{
    platform::IClipboard& cb = platform::clipboard();
    // An owned clipboard skips the clear and answers false, which tells callers to clear stale
    // entries themselves.
    if (cb.owner() != nullptr) return false;
    return cb.clear(owner);
}

// A hidden canvas colour is copied as white, as for saving; the view is
// composed without the grid meanwhile and put back afterwards.
class TCopyLook {
public:
    explicit TCopyLook(TPaper& p) : FPaper(p), FVis(p.bVisCanvasCol), FPattern(p.bVisBGPat), FColor(p.m_canvascolor)
    {
        if (!FVis) {
            FPaper.m_canvascolor = 0xFFFFFFu;
            FPaper.bVisCanvasCol = true;
            FPaper.bVisBGPat = false;
        }
        // Recomposed at once, so that m_vram shows the copy's look while this object lives.
        FPaper.UpdateVRAM(false, true);
    }
    ~TCopyLook()
    {
        FPaper.m_canvascolor = FColor;
        FPaper.bVisCanvasCol = FVis;
        FPaper.bVisBGPat = FPattern;
        // The three fields are restored before recomposing, so the view returns to its look on
        // every return path of the copy.
        FPaper.UpdateVRAM(true, true);
    }

private:
    TPaper& FPaper;
    bool FVis, FPattern;
    uint32_t FColor;
};

}  // namespace

bool isMaskEnable(const TDrawWindow& w, int32_t midx) { return selectionOf(w, midx) != nullptr; }

bool copyVramToClipboard(TDrawWindow& w)
{
    TPaper* p = w.paper();
    if (!p || !p->m_vram) return false;
    platform::TWaitCursor wait;
    const platform::TWindowHandle owner = ownerOf(w);
    const bool emptied = emptyClipboard(owner);
    // A composed picture carries no layer attributes.
    if (!emptied) zbClip::clearLayerAttr(owner);
    // Lives to the end of the function, so every return below reads the copy's look and then
    // restores the view.
    TCopyLook look(*p);
    TMTC& img = *p->m_vram;
    const sBox canvas{.x = 0, .y = 0, .w = p->m_paperSize.x, .h = p->m_paperSize.y};
    if (const CMaskData* md = selectionOf(w, -1)) {
        sRect sel{};
        // The selection's enabled rectangle, cut to the paper size, becomes the clip box and only
        // that part is made opaque; without such a rectangle the whole image is made opaque and a
        // stale clip box is cleared.
        if (md->getMaskEnbRect(sel) && exUtils::clipRectBySize(sel, p->m_paperSize)) {
            sBox b = exUtils::rectToBox(sel);
            zbClip::copyClipBox(owner, b);
            img.setAlphaPart(b, 255);
        } else {
            if (!emptied) zbClip::clearClipBox(owner);
            img.setAlphaAll(255);
        }
        // The mask is applied to the image before it is copied with alpha as 32 bits; without a
        // selection the picture goes as 24 bits.
        md->effectTo(&img);
        return zbClip::copyImage32(owner, img, canvas);
    }
    if (!emptied) zbClip::clearClipBox(owner);
    return zbClip::copyImage24(owner, img, canvas);
}

bool copyLayerToClipboard(TDrawWindow& w, int32_t idx)
{
    TPaper* p = w.paper();
    if (!p) return false;
    // With an active selection the copy takes the masked path with the current mask.
    if (isMaskEnable(w, -1)) return copyLayerToClipboardWithMask(w, idx, -1);
    const int32_t i = idx < 0 ? p->ActiveLayer() : idx;
    CLayerData* ld = p->getLayerData(i);
    if (!ld || !ld->imageTC) return false;
    platform::TWaitCursor wait;
    // The layer's pixels as they stand (the work image may hold only part
    // of them while no stroke runs).
    TMTC img;
    // A layer-sized image cleared to 0 receives the layer's pixels; an allocation or copy failure
    // answers false before the clipboard is touched.
    if (!img.Resize(ld->imageTC->imageSize.x, ld->imageTC->imageSize.y)) return false;
    img.fillAll(0);
    if (!ld->copyTo(&img)) return false;
    const platform::TWindowHandle owner = ownerOf(w);
    // A whole layer carries no clip box, so one left by an earlier copy is cleared.
    if (!emptyClipboard(owner)) zbClip::clearClipBox(owner);
    zbClip::copyLayerAttr(owner, *ld);
    const sBox b{.x = 0, .y = 0, .w = img.m_dwWidth, .h = img.m_dwHeight};
    return zbClip::copyImage32(owner, img, b);
}

bool copyLayerToClipboardWithMask(TDrawWindow& w, int32_t idx, int32_t midx, std::unique_ptr<CLayerData>* newld)
{
    TPaper* p = w.paper();
    const CMaskData* md = selectionOf(w, midx);
    if (!p || !md) return false;
    CLayerData* ld = p->getLayerData(idx < 0 ? p->ActiveLayer() : idx);
    if (!ld || !ld->imageTC) return false;
    platform::TWaitCursor wait;
    // The selected part of the layer as a layer of its own; its pixels are copied, while the
    // attributes come from the source layer.
    std::unique_ptr<CLayerData> cut = layer2::makeSplitLayer(*ld, *md);
    if (!cut) return false;
    TMTC img;
    if (!cut->imageTC || !img.Resize(cut->imageTC->imageSize.x, cut->imageTC->imageSize.y)) return false;
    img.fillAll(0);
    if (!cut->copyTo(&img)) return false;
    const platform::TWindowHandle owner = ownerOf(w);
    const bool emptied = emptyClipboard(owner);
    zbClip::copyLayerAttr(owner, *ld);
    sRect sel{};
    // The clip box is the selection's rectangle cut to the layer's rectangle; when nothing
    // remains, a stale clip box is cleared.
    if (md->getMaskEnbRect(sel) && exUtils::clipRect(sel, ld->getLayerRect()))
        zbClip::copyClipBox(owner, exUtils::rectToBox(sel));
    else if (!emptied)
        zbClip::clearClipBox(owner);
    const sBox b{.x = 0, .y = 0, .w = img.m_dwWidth, .h = img.m_dwHeight};
    const bool ok = zbClip::copyImage32(owner, img, b);
    // newld receives the cut layer only after a successful copy; otherwise it is left as it was
    // and the cut layer is freed here.
    if (ok && newld) *newld = std::move(cut);
    return ok;
}

bool pasteStd(TDrawWindow& w)
{
    TPaper* p = w.paper();
    if (!p) return false;
    std::unique_ptr<TMTC> tc = zbClip::pasteImage(ownerOf(w));
    // No image on the clipboard: a warning, false, and nothing changed.
    if (!tc) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_DW_CLIP_NO_BITMAP));
        return false;
    }
    // The window's objects are synchronised before the paste event, which is given the flow image
    // and the active layer's index; caption and view are refreshed whatever the result.
    w.syncObjects();
    const bool ok = p->eventLayerPaste(w.flowImage(), p->ActiveLayer(), tc.get(), nullptr, nullptr, true);
    w.updateCaption(false);
    w.UpdateAll();
    return ok;
}

}  // namespace drawClip
