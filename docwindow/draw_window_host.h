// What a document window needs of the main window and the tool palette: the
// current tool, the main timer, the status bar, the modal state and the
// profile values the window reads. The main window implements it; the
// default host does nothing and answers the defaults, so that a window works
// (and is tested) without a main window.
#pragma once

#include <cstdint>
#include <string>

#include "brush/tool_vocab.h"
#include "raster/geometry.h"

class QPainter;
class TDrawWindow;
class TWinTab32;

// What the palette's information panel is told with a position: the
// pointer, a selection's start or its size, an offset.
enum TInfomationUpdateOption { iuoNone, iuoStandard, iuoSelectStart, iuoSelectEnd, iuoOffsetUV, iuoOffsetAD };

// The profile values the document window reads.
struct SDrawWindowProfile {
    bool useZoomAntialias = true;
    bool PlayAntiOff = false;  // replays show the view unsmoothed
    bool showScrollBar = true;
    bool useAutoScroll = true;
    bool useRBtnPicker = false;
    bool BrushGhost = false;
    bool ShowGhostCenter = false;
    bool UseGrabCtrl = false;
    bool titleFullpath = false;
    int32_t mouseMBtnFunc = 0;  // index into the middle-button table, 0..10
    int32_t EnbAutoSize = 0;    // bit 0: fit new documents, bit 1: only during replays
    uint32_t GridColor = 0x80000000u;  // the grid's colour; its top byte is the opacity
    bool UseOldShortCut = false;       // the older table of temporary-tool keys
    bool childWinMax = false;          // the user last left a document maximised
};

// The palette's grabber control (the hand control drawn over a document
// window) as a document window uses it.
class IGrabberControl {
public:
    virtual ~IGrabberControl() = default;
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool on) = 0;
    // Its rectangle in the view coordinates (device pixels) of the window it lies over.
    virtual sRect bounds() const = 0;
    virtual void moveTo(int32_t left, int32_t top) = 0;
    virtual void setScale(float scale) = 0;
    // It is a child of window w (so w centres it on a resize).
    virtual bool isChildOf(const TDrawWindow* w) const = 0;
    // Paints itself with its left and top at (x, y).
    virtual void PaintTo(QPainter& dc, int32_t x, int32_t y) = 0;
};

class IDrawWindowHost {
public:
    virtual ~IDrawWindowHost() = default;

    // The palette's current sub-kind (TToolForm.FToolSubMode).
    virtual TToolSubKind toolSubMode() const { return tskDrawLocus; }
    // Makes the palette switch to a sub-kind (ChangeToolSubMode); the window
    // rebuilds its input record afterwards.
    virtual void changeToolSubMode(TToolSubKind tsk) { (void)tsk; }
    // The main window's 250 ms timer (Timer1.Enabled).
    virtual void setMainTimerEnabled(bool on) { (void)on; }
    // The main window runs a modal dialog or a hooked modal loop (bModalLoop).
    virtual bool modalLoop() const { return false; }
    // A batch render or viewer run.
    virtual bool batchMode() const { return false; }
    // The tablet is enabled and recognises the pen (m_enabled and m_recognition).
    virtual bool tabletRecognised() const { return false; }
    // The status bar: zoom in per cent, view angle in degrees, or all cleared.
    virtual void outputStatusZoom(float percent) { (void)percent; }
    virtual void outputStatusRot(float degree) { (void)degree; }
    // The size panel, from the active document (outputStatus).
    virtual void outputStatus() {}
    virtual void clearStatus() {}
    // The hint field of the status bar.
    virtual void outputStatusHint(const std::string& text) { (void)text; }
    // The palette's pen radius (GetPenRadius, SetPenRadius) and its range.
    virtual float penRadius() const { return 1.0f; }
    virtual void setPenRadius(float r) { (void)r; }
    virtual float penRadiusRange() const { return 1.0f; }
    // The palette learns the window's view (SetDisplayCenter, SetDisplayScale,
    // SetDisplayRotation).
    virtual void displayChanged(TDrawWindow* w) { (void)w; }
    // The paper of a window became ready or not (PaperChangeReadyState).
    virtual void paperReadyChanged(TDrawWindow* w, bool ready) { (void)w, (void)ready; }
    // The palette is bound to window w (its FWindow).
    virtual bool isPaletteWindow(const TDrawWindow* w) const
    {
        (void)w;
        return false;
    }
    // The half size of the brush outline (the palette's FGhostSize).
    virtual sSize ghostSize() const { return sSize{8, 8}; }
    // Saves the document of a window under a chosen name (doSaveAs); false
    // when it failed or was cancelled.
    virtual bool saveDocumentAs(TDrawWindow* w) { (void)w; return false; }
    // The refused-input beep.
    virtual void beep() {}
    // The profile values.
    virtual const SDrawWindowProfile& profile() const { return m_profile; }
    // The tool palette's width: new windows cascade to the right of it.
    virtual int32_t paletteWidth() const { return 0; }
    // The profile's childWinMax (documents open maximised), set when the user
    // maximises or restores a document window.
    virtual void setChildWinMax(bool on) { (void)on; }
    // The palette's grabber control (FGrbCtrl), none by default.
    virtual IGrabberControl* grabberControl() const { return nullptr; }
    // The main window's tablet (Ftablet), none by default.
    virtual TWinTab32* tablet() const { return nullptr; }
    // The palette's foreground and background colours (SetForegroundColor,
    // SetBackgroundColor), as sBGRA with alpha 255.
    virtual void setForegroundColor(uint32_t color) { (void)color; }
    virtual void setBackgroundColor(uint32_t color) { (void)color; }
    // The palette's information panel, while it follows window w: a start
    // point, an extent or an offset in canvas pixels, as option says.
    virtual void updateInformation(TDrawWindow* w, float x, float y, TInfomationUpdateOption option)
    {
        (void)w, (void)x, (void)y, (void)option;
    }
    // The palette's move confirmation button (BtnMoveOK).
    virtual void setMoveOkEnabled(bool on) { (void)on; }
    // The palette's views after a document or layer command: with formsize
    // the new canvas size, else (unless prev) the navigator; with formsize or
    // prev the preview image; always the layer and mask lists.
    virtual void refreshPalette(TDrawWindow* w, bool formsize, bool prev) { (void)w, (void)formsize, (void)prev; }

    // The main window's record of the last sample (csrPos) and the time of
    // the last stroke begin or end (m_lastStroke, milliseconds).
    alignas(4) TPoint csrPos{0, 0};
    uint32_t m_lastStroke = 0;

protected:
    SDrawWindowProfile m_profile;
};

// A host that does nothing: used when a window is given none.
IDrawWindowHost& defaultDrawWindowHost();
