/*
 * Runs the document window's whole-document and active-layer commands. Each one looks up the
 * window's paper and returns false when there is none, asks the window's edit gate where it needs
 * to, fills its values through the dialog callback it was given, and records paper events through
 * the window's flow image. Most then redraw through refreshAfterEvent, which recomposes the
 * paper's view image, updates the view, syncs the stroke and refreshes the host's palette. Canvas
 * size changes go through afterCanvasSize instead, and a few refresh only the palette and the
 * view.
 */
#include "docwindow/doc_commands.h"

#include <QApplication>
#include <QCursor>

#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/layer_mode.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "recording/chunk_file.h"
#include "platform/qt/qt_cursor.h"

namespace drawCmds {

namespace {

// True while the value-4 bit of the profile's EnbAutoSize is clear; both refit paths pass it as
// ZoomAuto's second argument.
bool zoomInToFit(const TDrawWindow& w) { return (w.host().profile().EnbAutoSize & 4) == 0; }

}  // namespace

// With auto zoom on, the zoom is refitted; otherwise the window's size is corrected to the new
// canvas. The palette is refreshed with its second flag set in both cases.
void afterCanvasSize(TDrawWindow& w)
{
    w.updateCaption(false);
    if (w.CheckZoomAuto())
        w.ZoomAuto(false, zoomInToFit(w));
    else
        w.formSizeCorrect(false);
    w.UpdateAll();
    w.host().refreshPalette(&w, true, false);
}

// Does nothing without a paper. The view is updated only after the paper has recomposed its view
// image, so that it draws the new one.
void refreshAfterEvent(TDrawWindow& w, bool formsize, bool prev, bool mk)
{
    TPaper* p = w.paper();
    if (!p) return;
    if (formsize) {
        if (w.CheckZoomAuto()) {
            w.ZoomAuto(false, zoomInToFit(w));
        } else if (!w.isMaximized() && !w.isMinimized()) {
            w.formSizeCorrect(false);
            w.initScrollPos();
        }
    }
    p->UpdateVRAM(true, true);
    w.UpdateView(mk);
    p->syncStroke();
    w.host().refreshPalette(&w, formsize, prev);
}

// Returns false when the paper refuses the event; the refresh skips the size step because the
// canvas size is unchanged.
bool changePaperColor(TDrawWindow& w, uint32_t cc)
{
    TPaper* p = w.paper();
    if (!p || !p->EventEditPC(cc, true)) return false;
    refreshAfterEvent(w, false, true, true);
    return true;
}

int32_t anchorToPlacement(int32_t anchor)
{
    // Transposes row-major grid indices (row r, column c goes to c*3+r). Anchor 1 (top middle)
    // becomes 3, anchor 5 (middle right) becomes 7, and the centre 4 stays 4; anything outside
    // 0..8, such as -1 or 9, falls back to the centre.
    static constexpr int32_t kPlace[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
    return anchor >= 0 && anchor < 9 ? kPlace[anchor] : 4;
}

bool resizePaper(TDrawWindow& w, const TDialog<SImageSizeValue>& dlg)
{
    TPaper* p = w.paper();
    if (!p || !dlg) return false;
    // The dialog edits v in place, starting from the current size, the centre anchor and the
    // paper's dpi; it returns false on cancel.
    SImageSizeValue v{p->m_paperSize.x, p->m_paperSize.y, 4, p->m_paperDPI};
    if (!dlg(v)) return false;
    // repaint() draws the canvas at once, before the wait cursor appears and the long resize
    // begins.
    w.canvas()->repaint();
    platform::TWaitCursor wait;
    const bool ok = p->eventEditResize(w.flowImage(), v.width, v.height, anchorToPlacement(v.anchor), 1, true);
    // Runs whether or not the resize succeeded, so the window always follows the paper's actual
    // size.
    afterCanvasSize(w);
    return ok;
}

bool changeReso(TDrawWindow& w, const TDialog<SResolutionValue>& dlg)
{
    TPaper* p = w.paper();
    if (!p || !dlg) return false;
    SResolutionValue v{p->m_paperSize.x, p->m_paperSize.y, p->m_paperDPI};
    if (!dlg(v)) return false;
    bool ok = true;
    // When the size is unchanged, no event is recorded and ok stays true.
    if (v.width != p->m_paperSize.x || v.height != p->m_paperSize.y) {
        w.canvas()->repaint();
        platform::TWaitCursor wait;
        TFlowImage* f = w.flowImage();
        // Quality 0 uses eventEditResolutionOld, 1 uses eventEditResolutionHQ, and any other value
        // uses eventEditResolutionHQ2.
        ok = v.quality == 0   ? p->eventEditResolutionOld(f, v.width, v.height, 1, true)
             : v.quality == 1 ? p->eventEditResolutionHQ(f, v.width, v.height, 1, true)
                              : p->eventEditResolutionHQ2(f, v.width, v.height, 1, true);
        afterCanvasSize(w);
    }
    // The resolution is a property of the document, not an edit.
    if (v.dpi != p->m_paperDPI) p->m_paperDPI = v.dpi;
    return ok;
}

bool createLayerDlg(TDrawWindow& w, const TDialog<TNewLayerValue>& dlg)
{
    TPaper* p = w.paper();
    // Checked before the dialog, so the dialog is never shown when no layer can be added.
    if (!p || !dlg || !p->CanLayerAdd(-1)) return false;
    TNewLayerValue v;
    v.Name = p->layerMngr->getNextCaption();
    v.LayerMode = LM_STD;
    // The suggested caption is kept so that an unchanged name can be detected after the dialog.
    const std::string def = v.Name;
    if (!dlg(v)) return false;
    w.updateEventProcs(true);
    const std::u16string name = zbFile::utf8ToUtf16(v.Name);
    // The new layer is inserted just above the active one and sized to the whole paper; a null
    // name lets the paper choose it.
    const bool ok = p->eventLayerAddEx(w.flowImage(), p->ActiveLayer() + 1, p->m_paperSize.x, p->m_paperSize.y,
                                       v.LayerMode, uint32_t(v.Opaque), v.Color, v.Name == def ? nullptr : &name,
                                       true, true);
    if (ok) {
        p->UpdateVRAM(true, true);
        refreshAfterEvent(w, false, true, true);
    }
    return ok;
}

// Returns true once the checks pass, even if the paper refuses the deletion; the refresh runs only
// when it succeeds.
bool deleteCurLayer(TDrawWindow& w)
{
    TPaper* p = w.paper();
    if (!p || !w.canAcceptEditCmd(false, false, true) || !p->CanLayerDelete()) return false;
    if (p->doLayerDelete(w.flowImage(), p->ActiveLayer(), true)) refreshAfterEvent(w, false, true, true);
    return true;
}

// Same pattern as deleteCurLayer: true once the gate passes, with the refresh only when the copy
// succeeds.
bool duplicateLayer(TDrawWindow& w)
{
    TPaper* p = w.paper();
    if (!p || !w.canAcceptEditCmd(false, false, true)) return false;
    if (p->eventLayerCopy(w.flowImage(), p->ActiveLayer(), true)) refreshAfterEvent(w, false, true, true);
    return true;
}

bool bindLayerLower(TDrawWindow& w, int32_t ver)
{
    TPaper* p = w.paper();
    if (!p || !w.canAcceptEditCmd(false, false, true) || !p->CanLayerCombLower(p->ActiveLayer())) return false;
    const int32_t a = p->ActiveLayer();
    // A nonzero ver goes to eventLayerBindBelow; zero uses EventLayerCombLower. The refresh runs
    // either way.
    const bool ok = ver != 0 ? p->eventLayerBindBelow(w.flowImage(), a, ver, true)
                             : p->EventLayerCombLower(w.flowImage(), a, true);
    refreshAfterEvent(w, false, true, true);
    return ok;
}

bool doLayerVisAll(TDrawWindow& w, bool vis)
{
    TPaper* p = w.paper();
    if (!p || !w.canAcceptEditCmd(false, false, true) || !p->eventLayerVisAll(p->ActiveLayer(), vis, true)) return false;
    refreshAfterEvent(w, false, true, true);
    return true;
}

bool notLayerMask(TDrawWindow& w)
{
    TPaper* p = w.paper();
    if (!p || !w.canAcceptEditCmd(true, false, true)) return false;
    const bool ok = p->eventLayerMaskNega(w.flowImage(), p->ActiveLayer(), true);
    if (ok) refreshAfterEvent(w, false, true, true);
    return ok;
}

bool fillLayerMask(TDrawWindow& w, uint32_t cc)
{
    TPaper* p = w.paper();
    if (!p || !w.canAcceptEditCmd(true, false, true)) return false;
    const bool ok = p->eventLayerMaskFill(w.flowImage(), p->ActiveLayer(), cc, true);
    if (ok) refreshAfterEvent(w, false, true, true);
    return ok;
}

// No edit gate is asked here or by the two clipping-group commands; only the paper's event
// decides.
bool doLayerClipping(TDrawWindow& w)
{
    TPaper* p = w.paper();
    if (!p || !p->eventLayerClipping(p->ActiveLayer(), true)) return false;
    refreshAfterEvent(w, false, true, true);
    return true;
}

bool doReleaseClippingGroup(TDrawWindow& w)
{
    TPaper* p = w.paper();
    if (!p || !p->eventReleaseClippingGroup(p->ActiveLayer(), true)) return false;
    refreshAfterEvent(w, false, true, true);
    return true;
}

bool doBindClippingGroup(TDrawWindow& w)
{
    TPaper* p = w.paper();
    if (!p || !p->eventBindClippingGroup(p->ActiveLayer(), true)) return false;
    refreshAfterEvent(w, false, true, true);
    return true;
}

bool doLayerRotate(TDrawWindow& w, const TDialog<float>& dlg)
{
    TPaper* p = w.paper();
    if (!p || !dlg || !w.canAcceptEditCmd(true, false, true)) return false;
    float deg = 0;
    // deg starts at 0 and is set by the dialog; after a confirmed dialog the refresh runs even if
    // the rotation fails.
    if (!dlg(deg)) return false;
    platform::TWaitCursor wait;
    const bool ok = p->eventLayerRotate2(w.flowImage(), p->ActiveLayer(), deg, true);
    refreshAfterEvent(w, false, true, true);
    return ok;
}

bool doLayerZoom(TDrawWindow& w, const TDialog<SLayerZoomValue>& dlg)
{
    TPaper* p = w.paper();
    const CLayerData* ld = p ? p->getActiveLayerData() : nullptr;
    // Needs an active layer that has an imageTC image, whose size seeds the dialog.
    if (!ld || !ld->imageTC || !dlg || !w.canAcceptEditCmd(true, false, true)) return false;
    SLayerZoomValue v{ld->imageTC->imageSize.x, ld->imageTC->imageSize.y, p->m_paperDPI};
    if (!dlg(v)) return false;
    platform::TWaitCursor wait;
    const bool ok = p->eventLayerZoom2(w.flowImage(), p->ActiveLayer(), v.width, v.height, true);
    refreshAfterEvent(w, false, true, true);
    return ok;
}

bool doLayerInfoWin(TDrawWindow& w, const TDialog<TLayerOptionValue>& dlg)
{
    TPaper* p = w.paper();
    if (!p || !dlg || !w.canAcceptEditCmd(false, false, true)) return false;
    const int32_t a = p->ActiveLayer();
    const CLayerData* ld = p->getLayerData(a);
    if (!ld) return false;
    TLayerOptionValue v{ld->viewPos.x, ld->viewPos.y, false, ld->title, int(ld->mode), ld->trans, ld->ditherEnable,
                        ld->dither};
    // This snapshot is compared field by field, so only the attributes the user changed are
    // recorded.
    const TLayerOptionValue was = v;
    if (!dlg(v)) return false;
    TFlowImage* f = w.flowImage();
    if (v.Name != was.Name) {
        std::u16string n = zbFile::utf8ToUtf16(v.Name);
        // The name is clipped to 32766 UTF-16 units.
        if (n.size() > 32766) n.resize(32766);
        p->eventLayerName(f, a, n, true);
    }
    // Only the low 8 bits are used: an Opaque of 300 is recorded as 44.
    if (v.Opaque != was.Opaque) p->EventLayerTrans(a, v.Opaque & 0xFF, true);
    if (v.Dither != was.Dither || v.DitherDensity != was.DitherDensity)
        p->eventLayerDither(a, v.Dither, uint8_t(v.DitherDensity), true);
    if (v.LayerMode != was.LayerMode) p->EventLayerMode(a, v.LayerMode, true);
    if (v.Crop) p->eventLayerCutOutside(f, a, true);
    const TPoint ofs = p->getLayerOfs(a);
    // The paper gets the negated change: offset (10,20) with dialog values (15,20) gives a move of
    // (-5,0).
    if (v.X != ofs.x || v.Y != ofs.y) p->eventLayerMove(f, a, -(v.X - ofs.x), -(v.Y - ofs.y), true);
    // Runs even when nothing changed, and the function still returns true.
    refreshAfterEvent(w, false, true, true);
    return true;
}

bool DoMaskInfoWin(TDrawWindow& w, const TDialog<TMaskOptionValue>& dlg)
{
    TPaper* p = w.paper();
    CMaskMngr* mm = p ? p->maskMngr.get() : nullptr;
    const CMaskData* md = mm ? mm->getActiveMask() : nullptr;
    // No edit gate is asked; an active mask is required.
    if (!md || !dlg) return false;
    TMaskOptionValue v{md->viewPos.x, md->viewPos.y, false, md->title};
    const std::string name = v.Name;
    if (!dlg(v)) return false;
    TFlowImage* f = w.flowImage();
    if (v.Name != name) p->eventSelectName(f, p->ActiveLayer(), mm->curIndex, zbFile::utf8ToUtf16(v.Name), true);
    // The active mask is fetched again after each event instead of reusing the earlier pointer.
    md = mm->getActiveMask();
    // Crop and move apply only to a mask that has content.
    if (md && md->hasMask()) {
        if (v.Crop) p->eventSelectCutOutside(f, p->ActiveLayer(), -1, true);
        md = mm->getActiveMask();
        // The offset is old minus new: viewPos (10,10) with dialog values (4,10) gives (6,0). The
        // view is invalidated only when the move is recorded.
        if (md && (v.X != md->viewPos.x || v.Y != md->viewPos.y) &&
            p->eventMoveActiveMask(TPoint{md->viewPos.x - v.X, md->viewPos.y - v.Y}, true))
            w.invalidateView(false, false);
    }
    w.host().refreshPalette(&w, false, true);
    return true;
}

bool doPaperCmd(TDrawWindow& w, ePaperCmd cmd, bool refresh)
{
    TPaper* p = w.paper();
    if (!p || !w.canAcceptEditCmd(false, false, true)) return false;
    platform::TWaitCursor wait;
    TFlowImage* f = w.flowImage();
    bool ok = false;
    switch (cmd) {
    case cmdFlipTB: ok = p->EventEditUpsideDown(f, true); break;
    case cmdFlipLR: ok = p->EventEditMirror(f, true); break;
    // Both quarter turns share EventEditRotate; true selects the 90 case. Only quarter turns
    // update the caption.
    case cmdRot90:
    case cmdRot270:
        ok = p->EventEditRotate(f, cmd == cmdRot90, true);
        w.updateCaption(false);
        break;
    case cmdRot180: ok = p->EventEdit180(f, true); break;
    case cmdNeg: ok = p->EventEditNegaPosi(f, true); break;
    // An unlisted command, such as any of the Ex variants, returns before anything is refreshed.
    default: return false;
    }
    // Without the new undo system, the undo record just made is disposed of.
    if (!p->isUsingNewUndo()) p->EventEditUndoDispose();
    if (ok) w.setModified(true);
    // Runs after a failed command too, with refresh as the size flag; only success marks the
    // document modified.
    refreshAfterEvent(w, refresh, true, true);
    return ok;
}

bool doLayerCmd(TDrawWindow& w, ePaperCmd cmd)
{
    TPaper* p = w.paper();
    if (!p || !w.canAcceptEditCmd(true, false, true)) return false;
    platform::TWaitCursor wait;
    TFlowImage* f = w.flowImage();
    const int32_t a = p->ActiveLayer();
    bool ok = false;
    switch (cmd) {
    case cmdFlipTB: ok = p->orgEventLayerUpsideDown(f, a, true); break;
    case cmdFlipLR: ok = p->orgEventLayerMirror(f, a, true); break;
    case cmdRot180: ok = p->orgEventLayer180(f, a, true); break;
    case cmdNeg: ok = p->eventLayerNega(f, a, true); break;
    case cmdFlipTBEx: ok = p->eventLayerFlipTB(f, a, true); break;
    case cmdFlipLREx: ok = p->eventLayerFlipLR(f, a, true); break;
    case cmdRot180Ex: ok = p->eventLayerRot180(f, a, true); break;
    // Quarter turns end here and return false.
    default: return false;
    }
    // Unlike the paper commands, this refreshes only the palette and the whole window, without
    // going through refreshAfterEvent.
    w.host().refreshPalette(&w, false, true);
    w.UpdateAll();
    return ok;
}

}  // namespace drawCmds
