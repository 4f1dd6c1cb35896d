// What a paper uses of the windows around it: the document window that owns
// it, the tool palette, the main window and the settings profile. The Qt
// windows implement these later; the core and its tests see only these
// interfaces (tests give headless ones).
//
// The palette, the main window and the profile are shared by every paper and
// reached through paperEnv(), which the shell fills at start-up. Any of them
// may be nullptr: the paper then takes the defaults noted below.
#pragma once

#include <cstdint>
#include <string>

#include "brush/grad_attr.h"
#include "raster/geometry.h"
#include "raster/mtc.h"

class TFlowImage;
class TStroke;
class CColorSlotGroup;
class IPenRender;
class IPenRender5;
class IToneMngr;
class IGradMngr;
class IPenShapeObj;
class TSelectTransform;
class CGradeMapObj;
struct SPenRenderAttr;
struct SStrokeParam;

// The document window (TDrawWindow) as its paper sees it.
class IDrawWindow {
public:
    virtual ~IDrawWindow() = default;

    // The window's work image (flowImage); nullptr when it has none yet.
    virtual TFlowImage* flowImage() = 0;
    // m_eventPlaying: the window plays recorded events back.
    virtual bool eventPlaying() const = 0;
    // m_bSmoothZoom: the smoothed-view setting.
    virtual bool smoothZoom() const = 0;
    // ClientWidth, ClientHeight.
    virtual sSize clientSize() const = 0;
    // m_bModified.
    virtual bool isModified() const = 0;
    // Stores the modified flag; answers the previous value.
    virtual bool setModified(bool sw) = 0;

    // Invalidates the whole window (erasing when erase) / pushes pending
    // paints out at once (UpdateWindow).
    virtual void invalidate(bool erase) = 0;
    virtual void updateWindow() = 0;
    // The box of src (window-sized or not) copied to the window at dst: the
    // BitBlt of the window drawing.
    virtual void blitToWindow(const TMTC& src, const sBox& box, TPoint dst) = 0;
    // The box of src drawn k times larger at dst (StretchBlt by a whole zoom).
    virtual void stretchToWindow(const TMTC& src, const sBox& box, TPoint dst, int32_t k) = 0;
    // The window's margin colour (fillBG), 0x00RRGGBB.
    virtual uint32_t marginColor() const = 0;

    virtual void resetScrollBars() = 0;
    virtual void updateCaption(bool clr) = 0;
    // An undo or redo step changed the paper: with repos the window fits its
    // view to the paper's new size, else it only repaints.
    virtual void canvasSizeChanged(bool repos) { (void)repos; }
    virtual void EraseBrushGhost() = 0;
    // The grid over a view rectangle / over the whole view.
    virtual void showGrid(const sBox& box) = 0;
    virtual void showGrid() = 0;
    // The stroke of the window's own playback, or nullptr (getActiveStroke).
    virtual TStroke* playStroke() = 0;
    // The playback kind of the window (1: the event player's stroke is used).
    virtual int32_t playKind() const = 0;
    // Wait cursor around long work.
    virtual void beginWait() {}
    virtual void endWait() {}
    // A new free transform on this window (the caller owns it); nullptr
    // when the window has none.
    virtual TSelectTransform* createSelectTransform() { return nullptr; }
    // The part of the canvas the window shows (canvas coordinates, clipped
    // to the paper); false when the window has no view.
    virtual bool visibleCanvasRect(sRect& r) const
    {
        (void)r;
        return false;
    }
};

// The tool palette (TToolForm).
class IToolPalette {
public:
    virtual ~IToolPalette() = default;
    // The whole layer panel, or only layer AIndex's row of its list (that
    // layer's thumbnail or opacity changed, nothing else of the panel).
    virtual void UpdateLayerView() = 0;
    virtual void UpdateLayerView(int32_t AIndex) = 0;
    virtual void UpdateMaskView() = 0;
    virtual void UpdateMaskView(int32_t midx) = 0;
    // GetPenNibObj: the current nib shape object, or nullptr.
    virtual IPenShapeObj* GetPenNibObj() = 0;
    // GetGradientSlots: the colour group of the current gradient, or nullptr.
    virtual CColorSlotGroup* GetGradientSlots() = 0;
    // Kind, mapping, repeat mode and count of the current gradient.
    virtual void getGradAttr(SGradAttr& attr) const = 0;
    // SetPlayPenMtd: the brush a replayed stroke of the newer engines paints
    // with (density map, nib, render attributes, stroke parameters, the
    // gradation and tone switches), for the palette to show during a replay.
    // The pointers live until the next step. A palette that shows nothing
    // keeps this default.
    virtual void SetPlayPenMtd(const CGradeMapObj* AGradeMap, const IPenShapeObj* AShape, const SPenRenderAttr& AAttr,
                               const SStrokeParam& AParam, bool AUseGrad, bool AUseTone)
    {
        (void)AGradeMap, (void)AShape, (void)AAttr, (void)AParam, (void)AUseGrad, (void)AUseTone;
    }
    // SetPlayStroke: the stroke a replay of the older engines paints with;
    // SetPlayColor: the replayed foreground and background (0x00RRGGBB).
    virtual void SetPlayStroke(const TStroke* AStroke) { (void)AStroke; }
    virtual void SetPlayColor(uint32_t AForeground, uint32_t ABackground) { (void)AForeground, (void)ABackground; }
};

// The main window (TMainForm) and the unit-level services beside it.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    // GetStroke: the current stroke every document paints with.
    virtual TStroke* GetStroke() = 0;
    virtual IPenRender* FpenRender() = 0;
    virtual IPenRender5* FPenRender5() = 0;
    // paintLevel (an ePaintLevel value).
    virtual uint8_t paintLevel() const = 0;
    // Main.getToneMngr, Main.getGradMngr; nullptr when none.
    virtual IToneMngr* getToneMngr() = 0;
    virtual IGradMngr* getGradMngr() = 0;
};

// The settings profile (CAppProfile) values a paper reads.
class IAppProfile {
public:
    virtual ~IAppProfile() = default;
    virtual int32_t undoMax() const = 0;
    virtual sSize gridSize() const = 0;
    virtual bool titleFullpath() const = 0;
    // The bucket fill's and the magic wand's colour limit and sampling
    // target (0 the layer alone, 1 the composed picture).
    virtual int32_t fillLimit() const { return kDefaultFillLimit; }
    virtual int32_t fillTarget() const { return 0; }
    virtual int32_t wandLimit() const { return kDefaultFillLimit; }
    virtual int32_t wandTarget() const { return 0; }
    static constexpr int32_t kDefaultFillLimit = 20;
};

struct SPaperEnv {
    IMainWindow* main = nullptr;
    IToolPalette* tool = nullptr;
    IAppProfile* profile = nullptr;
};

namespace paperServices {

// The profile's defaults when no profile is installed.
constexpr int32_t kDefaultUndoMax = 32;
constexpr int32_t kDefaultGridSize = 25;

// The shared services; the shell fills them, tests swap them.
SPaperEnv& paperEnv();

}  // namespace paperServices
