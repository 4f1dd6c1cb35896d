// The document window's command routines for the whole document and the
// active layer: the menus call these, never the paper's events directly.
// Each asks the edit gate where it needs to, takes its values from a dialog
// where it has one (passed in, so that a command without its dialog yet
// cannot run it by accident), records one paper event and refreshes the
// window and the palette in one fixed way (refreshAfterEvent).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TDrawWindow;

enum ePaperCmd : uint8_t {
    cmdFlipTB = 0, cmdFlipLR = 1, cmdRot90 = 2, cmdRot180 = 3, cmdRot270 = 4, cmdNeg = 5,
    cmdFlipTBEx = 6, cmdFlipLREx = 7, cmdRot180Ex = 8,
};

// The canvas-size dialog's values: anchor 0..8 in rows of the 3 x 3 grid.
struct SImageSizeValue {
    int32_t width = 0, height = 0;
    int32_t anchor = 4;
    int32_t dpi = 0;
};
// quality picks the resampler of a size change: 0 the fast reduction, 1 the
// area average, 2 the area average weighted by alpha.
struct SResolutionValue {
    int32_t width = 0, height = 0;
    int32_t dpi = 0;
    int32_t quality = 2;
};
struct TNewLayerValue {
    std::string Name;
    int LayerMode = 0;
    int32_t Opaque = 255;
    uint32_t Color = 0xFFFFFFu;
};

// The layer properties dialog's values: X, Y the layer's offset, Crop cuts
// it to the canvas.
struct TLayerOptionValue {
    int32_t X = 0, Y = 0;
    bool Crop = false;
    std::string Name;
    int LayerMode = 0;
    int32_t Opaque = 255;
    bool Dither = false;
    int32_t DitherDensity = 255;
};
struct TMaskOptionValue {
    int32_t X = 0, Y = 0;
    bool Crop = false;
    std::string Name;
};
// The layer size dialog's values (the resolution dialog in layer mode).
struct SLayerZoomValue {
    int32_t width = 0, height = 0;
    int32_t dpi = 0;
};

namespace drawCmds {

template <class T>
using TDialog = std::function<bool(T&)>;

// The common refresh: formsize when the canvas size changed, prev when the
// palette's preview must be rebuilt, mk when the view image is remade.
void refreshAfterEvent(TDrawWindow& w, bool formsize, bool prev, bool mk);
// After the canvas size changed (a command, an undo or redo): refit or
// re-centre, recompose, and tell the palette.
void afterCanvasSize(TDrawWindow& w);
// The paper colour, recorded (the caller asks the gate).
bool changePaperColor(TDrawWindow& w, uint32_t cc);
// The dialog's anchor index as the paper's placement (rows and columns
// exchanged).
int32_t anchorToPlacement(int32_t anchor);
bool resizePaper(TDrawWindow& w, const TDialog<SImageSizeValue>& dlg);
// A changed size is resampled and recorded; a changed resolution alone is
// only stored in the paper.
bool changeReso(TDrawWindow& w, const TDialog<SResolutionValue>& dlg);
// A new layer above the active one; a name left at the default lets the
// paper name it.
bool createLayerDlg(TDrawWindow& w, const TDialog<TNewLayerValue>& dlg);
bool deleteCurLayer(TDrawWindow& w);
bool duplicateLayer(TDrawWindow& w);
bool bindLayerLower(TDrawWindow& w, int32_t ver);
bool doLayerVisAll(TDrawWindow& w, bool vis);
bool notLayerMask(TDrawWindow& w);
bool fillLayerMask(TDrawWindow& w, uint32_t cc);
bool doLayerClipping(TDrawWindow& w);
bool doReleaseClippingGroup(TDrawWindow& w);
bool doBindClippingGroup(TDrawWindow& w);
// The active layer turned by the dialog's angle in degrees, or scaled to
// its width and height.
bool doLayerRotate(TDrawWindow& w, const TDialog<float>& dlg);
bool doLayerZoom(TDrawWindow& w, const TDialog<SLayerZoomValue>& dlg);
// The properties dialogs: each changed attribute is recorded as its own
// event, in the order name, opacity, dither, mode, crop, position.
bool doLayerInfoWin(TDrawWindow& w, const TDialog<TLayerOptionValue>& dlg);
bool DoMaskInfoWin(TDrawWindow& w, const TDialog<TMaskOptionValue>& dlg);
// Whole-document flips, quarter turns and negative (refresh: refit the
// window, for the quarter turns).
bool doPaperCmd(TDrawWindow& w, ePaperCmd cmd, bool refresh);
// The same on the active layer; quarter turns are refused.
bool doLayerCmd(TDrawWindow& w, ePaperCmd cmd);

}  // namespace drawCmds
