// TDrawWindow: the document window, an MDI child showing one paper. Its
// canvas widget (TDrawCanvas) owns the paper, the work image and the back
// buffer; the window keeps the view state (zoom, scroll, rotation, margins),
// the pointer state and turns mouse and tablet samples into the paper's
// strokes through the input record of the current tool.
//
// What it needs of the main window and the palette it reaches through an
// IDrawWindowHost (docwindow/draw_window_host.h); without one a host that
// does nothing stands in.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMdiSubWindow>
#include <QPolygon>

#include "docwindow/draw_window_host.h"
#include "docwindow/event_procs.h"
#include "docwindow/grid_snap.h"
#include "docwindow/pointer_tools.h"
#include "docwindow/print_layout.h"
#include "raster/geometry.h"

class QAction;
class QMdiArea;
class QPainter;
class QScrollBar;
class QSizeGrip;
class QTimer;
class TDrawCanvas;
class TFlowImage;
class TMTC;
class TPaper;
class TStroke;
struct SFigureInput;
struct SLyrGrpAttr;

// The window's state flags (a 16-bit set).
enum BDrawStateFlag : uint16_t {
    stLBtn = 1 << 0,
    stRBtn = 1 << 1,
    stMBtn = 1 << 2,
    stFirst = 1 << 3,
    stDirty = 1 << 4,
    stIgnore = 1 << 5,
    stMultiSelect = 1 << 6,
    stKeyOnly = 1 << 7,
    stForceEnd = 1 << 8,
    stHookSysMode = 1 << 9,
    stShowGlyph = 1 << 10,
    stSnap = 1 << 11,
};
using BDrawState = uint16_t;

// Mouse buttons as the handlers take them.
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// A free transform whose frame the window shows: the paint event asks it to
// draw the frame and its markers over the view (in exclusive-or, so the
// painter comes set up for that).
class ITransformFrame {
public:
    virtual ~ITransformFrame() = default;
    virtual void drawDc(QPainter& dc) const = 0;
};

// The composed layers below a dragged layer, so that a drag recomposes only
// the layers from idx up. ltbl keeps the layer-group table as it stood at idx.
struct SViewCache {
    int32_t idx = -1;
    alignas(4) sBox box{};
    std::unique_ptr<TMTC> tc;
    bool started = false;
    bool cached = false;
    std::vector<SLyrGrpAttr> ltbl;
};

// A scroll bar as the view computes it: Windows semantics (the position runs
// 0..max - page + 1); the Qt bar on the canvas mirrors it.
struct SScrollState {
    int32_t pos = 0;
    int32_t max = 0;
    int32_t page = 0;
    int32_t largeChange = 1;
    int32_t smallChange = 1;
    bool visible = false;
};

class TDrawWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    // A window without a document; newDocument or a loader gives it one.
    explicit TDrawWindow(IDrawWindowHost* host = nullptr, QWidget* parent = nullptr);
    ~TDrawWindow() override;

    // A new window in area holding a new untitled paper of w x h at dpi,
    // shown; nullptr when the paper cannot be made.
    static TDrawWindow* createNew(QMdiArea* area, int32_t w, int32_t h, int32_t dpi,
                                  IDrawWindowHost* host = nullptr);
    // A new window in area whose new paper load fills from a file (load gets
    // the paper and the window's flow image), shown; nullptr, the window
    // gone, when load answers false.
    static TDrawWindow* createLoaded(QMdiArea* area, IDrawWindowHost* host,
                                     const std::function<bool(TPaper&, TFlowImage*)>& load);
    // Gives the window a new untitled paper of w x h pixels at dpi (one
    // opaque white layer), with document undo and the newer engines.
    bool newDocument(int32_t w, int32_t h, int32_t dpi);

    // ---- what it owns ----
    TPaper* paper() const;
    TFlowImage* flowImage() const;
    TDrawCanvas* canvas() const { return m_canvas; }
    IDrawWindowHost& host() const { return *m_host; }
    // The stroke every document paints with (the main window's GetStroke).
    TStroke* currentStroke();

    // ---- state (Part fields) ----
    std::string filePath;
    bool m_bEnabled = false;
    bool m_bModified = false;
    bool m_bSizeMove = false;
    bool m_bAutoScrolled = false;
    bool m_bMasterSmoothZoom = true;
    bool m_bSmoothZoom = true;
    bool m_eventPlaying = false;
    bool m_eventPaused = false;  // the replay waits (isEventPlayPaused)
    alignas(4) sSize clnSize{0, 0};
    alignas(4) sSize marginSize{0, 0};
    BDrawState drawState = 0;
    alignas(4) TPoint clientPos{0, 0};
    alignas(4) sFPos vramPos{0, 0};
    alignas(4) TPoint firstPos{0, 0};
    alignas(4) TPoint lastPos{0, 0};
    float tmpSingle = 0;
    TToolSubKind FOldToolSubKind = tskDrawLocus;
    alignas(4) sRect viewRect{0, 0, 0, 0};
    QPolygon viewRgn;
    int32_t FCroppingXCnt = 0, FCroppingYCnt = 0;  // grid cells per drawn line when thinned
    alignas(4) std::array<sRect, 4> bgRects{};  // left, right, top, bottom
    PSEventProcs eventProcs = nullptr;
    std::shared_ptr<SFigureInput> figureInput;  // the figure tools' points
    SViewCache vramCache;
    bool bUnUpdateFlg = false;
    bool bSnap = false;
    bool nowTabletPaint = false;
    bool FGhostVis = false;
    alignas(4) sRect FGhostRect{0, 0, 0, 0};
    alignas(4) sSize FGhostSize{0, 0};  // the palette's outline half size
    SScrollState ScrollBar1;  // horizontal
    SScrollState ScrollBar2;  // vertical
    // Grid snapping (docwindow/grid_snap.cpp): the target is the grid, the
    // lines caught by a press, the highlighted line indices and whether they
    // show highlighted.
    bool bSnapGrid = true;
    SGridCatch FSnap;
    int32_t FOldGridX = -1, FOldGridY = -1;
    bool FGridHiX = false, FGridHiY = false;
    // The drag of a pointer tool (docwindow/pointer_tools.cpp).
    SPointerDrag ptrDrag;

    bool hasState(BDrawStateFlag f) const { return (drawState & f) != 0; }
    void setState(BDrawStateFlag f, bool on) { drawState = on ? (drawState | f) : (drawState & ~f); }

    // ---- document window (creation, caption, closing) ----
    bool setModified(bool sw);
    // The client size less the visible scroll bars; bit 0 of the answer: the
    // vertical bar is visible, bit 1 the horizontal one.
    int32_t getTrueClientSize(int32_t& w, int32_t& h) const;
    void updateCaption(bool clr);
    // "名称未設定 %d" with the next untitled number.
    static std::string newUntitledName();
    // A paper owned by the window's canvas whose ready state the window
    // follows (it tells the palette); nullptr when none can be made.
    std::unique_ptr<TPaper> createPaper();
    // The paper's FOnChangeReadyState: the palette takes the window when its
    // paper gets ready, and lets it go when it stops being ready.
    static void PaperChangeReadyState(TPaper* sender, bool AValue, void* window);
    // The palette's sub-kind, temporary tools included.
    TToolSubKind currentSubKind() const;
    // Whether the window may close now; asks about saving a modified document.
    bool FormCloseQuery();
    void DrawBrushGhost(int32_t X, int32_t Y, bool Erase);
    void EraseBrushGhost();
    // The outline after the left button went down or up at (X, Y): drawn
    // for the brush when the preference shows it, else erased at the release.
    void ghostAfterLeftButton(int32_t X, int32_t Y, bool up);
    // The user moves or sizes the window by its frame: tablet packets wait.
    void enterSizeMove();
    void exitSizeMove();

    // ---- input dispatch ----
    void updateEventProcs(bool forceEnd);
    void callEventProc(uint32_t shift, const TPoint* pos, TMouseProc proc);
    void callForceEnd(TForceEndProc proc, bool withPos);
    bool callExeProc(const TPoint* first, const TPoint* second, TExeProc proc);
    void FormMouseDown(TMouseButton Button, uint32_t Shift, int32_t X, int32_t Y);
    void FormMouseMove(uint32_t Shift, int32_t X, int32_t Y);
    void FormMouseUp(TMouseButton Button, uint32_t Shift, int32_t X, int32_t Y);
    void buttonUpDispatch(TMouseButton Button, uint32_t Shift, const TPoint* pos);
    void releaseButton(TMouseButton Button, uint32_t Shift, const TPoint* pos);
    void releaseLeftOrRight(bool left, const TPoint* pos);
    void stopCurrentEvent();
    bool canStartInput() const;
    // The middle button's tool through the palette, as a temporary tool;
    // false when none is in force (a replay refuses an editing one).
    bool enterMButtonTool(int32_t func);
    void leaveTempTool(bool withPos);
    bool isMultiSelect() const { return hasState(stMultiSelect); }
    bool isHookSysMode() const { return hasState(stHookSysMode); }
    bool canRefreshView() const;
    bool showGlyph(QPainter* dc);
    void WMKeyDown(int vkey, uint32_t data);
    // The square between two visible scroll bars in the button-face colour.
    void paintScrollCorner(QPainter& dc);
    // The corner between two visible scroll bars sizes the window.
    enum THitTest : uint8_t { htClient, htBottomRight };
    THitTest WMNCHitTest(int32_t x, int32_t y) const;
    // The caption's system menu commands; swallowed (false) while the view
    // may not change.
    enum TSysCommand : uint8_t { scRestore, scMove, scMinimize, scMaximize, scClose };
    bool WMSysCommand(TSysCommand cmd);
    void beepRefused();
    // A press disabled the main timer; whatever ends the press enables it again.
    bool mainTimerHeld() const { return m_timerHeld; }
    void pressAbandoned();

    // ---- freehand stroke road ----
    int32_t doPaint(float x, float y, float prs, TStroke* strk, bool tb);
    void chkStrokeEnd(float x, float y, TStroke* strk, bool tb, bool add);
    void correctPosition(float& x, float& y, bool tablet);
    bool isStrokingNow() const;
    uint32_t getStrokingCount() const;
    bool switchPaintLevel(uint8_t level);
    void updateMousePos(const TPoint& pos);
    // The loupe's centre, the canvas pixel under the pointer (vramPos to the
    // nearest); it holds still (fix) while a stroke runs or Caps Lock is on.
    TPoint loupeCenter() const;
    bool loupeFix() const;
    // The palette's information panel: a drag's start point, its extent or
    // the offset of what it moves, in canvas pixels.
    void showInformation(float x, float y, TInfomationUpdateOption option) { m_host->updateInformation(this, x, y, option); }
    // The tablet entry: one packet at a screen position with its pressure
    // (0 ends the stroke).
    void tabletPacket(float sx, float sy, float pressure);

    // ---- view painting and sizing ----
    void paintView(QPainter& dc, const QRect& exposed);
    void FormResize();
    void UpdateView(bool mk);
    void updateViewNow(bool mk, const TPoint* barpos = nullptr);
    void invalidateView(bool bg, bool clr);
    void UpdateAll();
    void UpdateAllPart(const sBox& box);
    // Through the view cache while it is complete, else UpdateAllPart.
    void UpdateAllPartWithVramCache(const sBox& box);
    void initViewCache();
    void freeViewCache();
    bool beginViewCache(int32_t idx, const sBox& box);
    bool beginViewCacheRect(int32_t idx, const sRect& r);
    // Caches the layers below the active layer's clipping parent over the
    // visible part (whole: the whole canvas); false, the cache freed, when
    // there is nothing below it or a clipping group reaches across it.
    bool beginLayerCache(bool whole);
    // The box recomposed from the cache and the layers from its index up;
    // false when the cache is not complete.
    bool redrawThroughCache(const sBox& box, bool withOverlay);
    void resetScrollBars(const TPoint* barpos = nullptr);
    void initScrollPos();
    // The view of a document that has just got its paper (a new one, or a
    // replay's first event): the client size taken, the paper in view.
    void initView();
    void scrollToPos(int32_t hx, int32_t vy);
    void scrollToCurrent();
    void setupScrollBars();
    void formSizeCorrect(bool mv);
    // Shows a window just made: maximised when it is the only document and
    // the user last left a document maximised.
    void showNew();
    // The zoom and angle panels of the status bar show this window's view.
    void outputViewStatus();
    void calcViewRect();
    // The document's outline in client coordinates (follows turning and
    // mirroring); empty when not built.
    void makeViewRgn();
    void deleteViewRgn() { viewRgn.clear(); }
    void updateViewRgn();
    // The overlays the paint event draws over the copied buffer.
    bool showAnts(QPainter& dc);
    // The palette's grabber control, while it shows over the active window.
    void paintGrabber(QPainter& dc);
    void showGrid(QPainter& dc);
    void showTransformFrame(QPainter& dc);
    // The main window's 250 ms tick: the marching ants advance and are drawn again.
    void Timer1Timer();
    // The canvas point (floating) under a client point.
    sFPos convToCanvasPos(const TPoint& pos) const;

    // ---- zoom, scroll, rotation ----
    float zoom() const;
    void ZoomIn(bool alt, int32_t cx, int32_t cy);
    void ZoomOut(bool alt, int32_t cx, int32_t cy);
    void ZoomReset(bool alt, int32_t cx, int32_t cy);
    void ZoomReset(bool alt);
    float changeZoom(int32_t Numerator, int32_t Denominator, bool alt, const TPoint& pos);
    float changeZoom(int32_t Numerator, int32_t Denominator, bool alt);
    bool ZoomAuto(bool alt, int32_t cx, int32_t cy, bool zin);
    bool ZoomAuto(bool alt, bool zin);
    float GetZoomAutoSingle() const;
    bool CheckZoomAuto() const;
    bool CanZoomAuto() const;
    void applyZoomCentre(bool alt, int32_t x, int32_t y);
    void doZoom(const TPoint& pos, bool zin);
    void doZoom(bool zin);
    // The wheel: true when it was taken.
    bool CMMouseWheel(int32_t delta, uint32_t shift);
    bool switchSmoothZoom(bool sw);
    bool restoreSmoothZoom();
    void disableSmoothZoom() { m_bSmoothZoom = false; }
    // A scroll bar event: the thumb tracked, released (scPosition), or any other move.
    enum TScrollCode : uint8_t { scTrack, scPosition, scOther };
    void ScrollBar1Scroll(TScrollCode code, int32_t pos);
    void ScrollBar2Scroll(TScrollCode code, int32_t pos);
    void SetDisplayCenter(int32_t dx, int32_t dy);
    void scrollViewBy(int32_t dx, int32_t dy);
    void dispatchRotate(float deg, bool first);
    void dispatchReverse(bool first);
    void RotToNormal();
    void RevToNomal();
    bool isNeedToUpdateRotVram() const;
    bool calcAutoScroll(const TPoint& pos, TPoint& delta) const;
    bool doAutoScroll(const TPoint& pos);
    void stopAutoScroll();
    QTimer* TimerAutoScroll() const { return m_autoScroll; }
    // View drags (set 3).
    void viewDragDown(uint32_t shift, const TPoint& pos);
    void viewDragHold(uint32_t shift, const TPoint& pos);
    void viewDragUp(uint32_t shift, const TPoint& pos);
    void viewDragKeyDown(int vkey);
    void dragScroll(const TPoint& pos);
    void rotateDrag(const TPoint& pos);
    void penSizeDrag(const TPoint& pos);

    // ---- edit gate and undo ----
    bool isInKeyOnly() const { return hasState(stKeyOnly); }
    bool canChangeView() const { return !isInKeyOnly(); }
    bool canAcceptEditCmd(bool netOK, bool playOK, bool needPause);
    bool syncObjects();
    bool canUndo();
    bool canRedo();
    bool Undo();
    bool Redo();
    bool disposeUndoAll();
    void UpdateControls(int32_t X, int32_t Y);
    void UpdateControls();
    void dispatchProfile(bool mk);
    // This document's print layout, as the print dialog last left it: one
    // copy at the document's resolution, centred, until then.
    TPrintValue FPrintValue{.Auto = false};

    // The client rectangle repainted since the last call (for tests and the
    // benchmark), empty when none.
    QRect takeRepaintedRect();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Presses on the frame and caption (the canvas takes its own).
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // The pointer over the frame has left the canvas: no brush outline there.
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    friend class TDrawCanvas;
    void FormActivate();
    void FormDeactivate();
    void syncScrollBarWidgets();
    void zoomStep(bool in, bool alt, int32_t cx, int32_t cy);
    // Ends the paper's stroke, refreshes its previews and stamps the time.
    void endStroke(TStroke* strk);
    void doubleClick(TMouseProc proc, uint32_t Shift, const TPoint& pos);
    void beginPress(TMouseButton b, uint32_t ss, uint32_t Shift, const TPoint& pos);
    // Grid snapping of a pointer position: a tool that snaps to lines gets
    // pos moved onto them (true); a press catches the lines the brush follows.
    bool snapPointer(TPoint& pos, bool press);
    void scrollBarScroll(bool horizontal, TScrollCode code, int32_t pos);
    // Both bars positioned so that canvas point (cx, cy) is at the client centre.
    void centreBarsOn(float cx, float cy);
    void buildSystemMenu();

    IDrawWindowHost* m_host;
    TDrawCanvas* m_canvas;
    QTimer* m_autoScroll;
    QScrollBar* m_hBar;
    QScrollBar* m_vBar;
    std::unique_ptr<TStroke> m_ownStroke;
    bool m_timerHeld = false;
    // Closed and waiting for deletion: no longer a namesake in the captions.
    bool m_closed = false;
    bool m_dragRight = false;  // the view drag began with the right button
    bool m_syncingBars = false;
    QSizeGrip* m_grip = nullptr;
    QAction* m_sysMove = nullptr;  // the frame's own keyboard move
    bool m_sysCommand = false;     // a state change the user asked for is under way
};
