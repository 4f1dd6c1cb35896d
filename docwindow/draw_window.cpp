// The document window: creation, activation, caption, closing, the brush
// outline, and the edit gate with the window's undo.
#include "docwindow/draw_window.h"

#include <cmath>
#include <cstdio>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTimer>

#include "brush/stroke.h"
#include "brush/tablet.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/cursors.h"
#include "docwindow/draw_window_keys.h"
#include "docwindow/figure_tools.h"
#include "docwindow/pointer_tools.h"
#include "docwindow/transform_window.h"
#include "document/flow_image.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "document/untitled_name.h"
#include "platform/message_box.h"
#include "raster/mtc_transform.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// Loads a format string by resource id and fills its one string slot; the buffer is sized to the
// format plus the argument plus 32 spare bytes, and a result of zero or less from snprintf gives
// an empty string.
std::string formatted(int id, const std::string& a)
{
    const std::string f = zbRes::loadString(id);
    std::string out(f.size() + a.size() + 32, '\0');
    const int n = std::snprintf(out.data(), out.size(), f.c_str(), a.c_str());
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

// Same as the one-argument form, with an integer filled in after the string, as in the
// duplicate-caption numbering.
std::string formatted(int id, const std::string& a, int32_t v)
{
    const std::string f = zbRes::loadString(id);
    std::string out(f.size() + a.size() + 32, '\0');
    const int n = std::snprintf(out.data(), out.size(), f.c_str(), a.c_str(), v);
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

}  // namespace

// A function-local static made on first use and shared by every window created without a host of
// its own.
IDrawWindowHost& defaultDrawWindowHost()
{
    static IDrawWindowHost host;
    return host;
}

TDrawWindow::TDrawWindow(IDrawWindowHost* host, QWidget* parent)
    : QMdiSubWindow(parent), m_host(host ? host : &defaultDrawWindowHost())
{
    // Closing deletes the window, so a close that FormCloseQuery allows ends in the destructor
    // below.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(zbRes::loadStr(zbStr::S_DW_DESIGN_CAPTION)));
    m_canvas = new TDrawCanvas(this);
    setWidget(m_canvas);
    // The bars are children of the canvas and stay hidden here; NoFocus keeps keyboard focus on
    // the canvas while the bars are used.
    m_hBar = new QScrollBar(Qt::Horizontal, m_canvas);
    m_vBar = new QScrollBar(Qt::Vertical, m_canvas);
    m_hBar->hide();
    m_vBar->hide();
    m_hBar->setFocusPolicy(Qt::NoFocus);
    m_vBar->setFocusPolicy(Qt::NoFocus);
    m_grip = new QSizeGrip(m_canvas);
    m_grip->hide();
    buildSystemMenu();
    // A drag reports scTrack on each move and scPosition on release; steps and pages come through
    // actionTriggered, where sliderPosition already holds the new position.
    connect(m_hBar, &QScrollBar::sliderMoved, this, [this](int v) { ScrollBar1Scroll(scTrack, v); });
    connect(m_vBar, &QScrollBar::sliderMoved, this, [this](int v) { ScrollBar2Scroll(scTrack, v); });
    connect(m_hBar, &QScrollBar::actionTriggered, this, [this](int a) {
        // SliderMove is skipped because sliderMoved has already reported the drag; m_syncingBars
        // keeps the window's own bar updates from being taken as user scrolls.
        if (!m_syncingBars && a != QAbstractSlider::SliderMove) ScrollBar1Scroll(scOther, m_hBar->sliderPosition());
    });
    connect(m_vBar, &QScrollBar::actionTriggered, this, [this](int a) {
        if (!m_syncingBars && a != QAbstractSlider::SliderMove) ScrollBar2Scroll(scOther, m_vBar->sliderPosition());
    });
    connect(m_hBar, &QScrollBar::sliderReleased, this, [this] { ScrollBar1Scroll(scPosition, m_hBar->value()); });
    connect(m_vBar, &QScrollBar::sliderReleased, this, [this] { ScrollBar2Scroll(scPosition, m_vBar->value()); });

    // While running, each 100 ms tick maps the global cursor position into canvas view pixels and
    // scrolls by it, so scrolling goes on while the pointer rests outside the client.
    m_autoScroll = new QTimer(this);
    m_autoScroll->setInterval(100);
    connect(m_autoScroll, &QTimer::timeout, this,
            [this] {
                doAutoScroll(m_canvas->toView(m_canvas->mapFromGlobal(QCursor::pos())));
            });

    // Only changes of the active flag count: FormActivate on becoming active, FormDeactivate on
    // losing it, nothing on other state changes.
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates o, Qt::WindowStates n) {
        if (!(o & Qt::WindowActive) && (n & Qt::WindowActive)) FormActivate();
        if ((o & Qt::WindowActive) && !(n & Qt::WindowActive)) FormDeactivate();
    });

    m_bMasterSmoothZoom = m_host->profile().useZoomAntialias;
    restoreSmoothZoom();
    // The margin is half the primary screen's available width, used for both axes: a
    // 1920-pixel-wide screen gives 960 by 960; with no screen it is 400 by 400.
    const QScreen* scr = QGuiApplication::primaryScreen();
    const int32_t half = scr ? scr->availableGeometry().width() / 2 : 400;
    marginSize = sSize{half, half};
    initViewCache();
    stopAutoScroll();
    updateEventProcs(true);
    // Turned and mirrored views fill outside the canvas with the workspace grey.
    TrueCnvs::outsideColor = TDrawCanvas::kBackground;
}

TDrawWindow::~TDrawWindow()
{
    // The base class still deactivates the window after this body: nothing
    // of this class may be called then.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
    // The auto-scroll tick reads the canvas, so it stops before the canvas and paper go.
    m_autoScroll->stop();
    // A press still held by the timer is dropped rather than completed.
    if (m_timerHeld) pressAbandoned();
    if (m_canvas->paper) {
        // A free transform still under way goes without a trace.
        m_canvas->paper->doTransformEnd(false);
        // The global active-paper pointer is cleared only when it points at this paper, leaving
        // another window's setting alone.
        if (Paper::activeDrawWindow() == m_canvas->paper.get()) Paper::setActiveDrawWindow(nullptr);
        // Told here, while the window is whole: the paper's own word at its end would come too late.
        m_canvas->paper->FOnChangeReadyState = nullptr;
        m_host->paperReadyChanged(this, false);
        m_host->clearStatus();
        // Qt makes the next document active before this one goes: the
        // panels show that one again.
        if (const QMdiArea* area = mdiArea())
            if (auto* next = qobject_cast<TDrawWindow*>(area->activeSubWindow()); next && next != this)
                next->outputViewStatus();
    }
    // The view cache is freed while the paper still exists, before the teardown below.
    freeViewCache();
    // The paper goes before the work image, the canvas after both.
    if (m_canvas->flow) m_canvas->flow->dropPending();
    m_canvas->paper.reset();
    m_canvas->flow.reset();
    delete m_canvas;
    m_canvas = nullptr;
}

// The window joins the area before its document is made, so mdiArea() is set when the caption is
// built; any failure deletes the window and returns null.
TDrawWindow* TDrawWindow::createNew(QMdiArea* area, int32_t w, int32_t h, int32_t dpi, IDrawWindowHost* host)
{
    auto* win = new TDrawWindow(host);
    if (area) area->addSubWindow(win);
    if (!win->newDocument(w, h, dpi)) {
        delete win;
        return nullptr;
    }
    win->formSizeCorrect(true);
    win->showNew();
    return win;
}

TDrawWindow* TDrawWindow::createLoaded(QMdiArea* area, IDrawWindowHost* host,
                                       const std::function<bool(TPaper&, TFlowImage*)>& load)
{
    // Same flow as createNew, except the caller's load fills the paper, and a throw deletes the
    // window before passing on.
    auto* win = new TDrawWindow(host);
    if (area) area->addSubWindow(win);
    // Memory that runs out while the document is made takes the window with
    // it; the caller's command tells it.
    try {
        Paper::initPixelProcs();
        TDrawCanvas* c = win->m_canvas;
        auto p = win->createPaper();
        if (!p) {
            delete win;
            return nullptr;
        }
        // The work image is built from the paper while the pointer is still local; moving the
        // unique_ptr into the canvas keeps the same object, so that pointer stays valid.
        c->flow = std::make_unique<TFlowImage>(p.get());
        c->paper = std::move(p);
        // A load that reports success but leaves no layer is still a failure.
        if (!load(*c->paper, c->flow.get()) || c->paper->getLayerCount() < 1) {
            delete win;
            return nullptr;
        }
        c->paper->makeUndoMngrEx();
        c->paper->startPaintModeZB5();
        win->m_bEnabled = true;
        win->setModified(false);
        // The stored client size is in device pixels, taken from the canvas.
        win->clnSize = c->viewSize();
        win->initScrollPos();
        win->updateCaption(false);
        win->formSizeCorrect(true);
        win->showNew();
    } catch (...) {
        delete win;
        throw;
    }
    return win;
}

void TDrawWindow::showNew()
{
    const QMdiArea* area = mdiArea();
    // Opens maximised only when the profile asks for it and this is the area's only sub-window;
    // with a second window open it opens normal.
    if (m_host->profile().childWinMax && area && area->subWindowList().size() == 1) showMaximized();
    else show();
}

bool TDrawWindow::newDocument(int32_t w, int32_t h, int32_t dpi)
{
    // A window holds at most one document: it refuses when a paper already exists or the size
    // fails the paper's check.
    if (m_canvas->paper || !TPaper::isPaperSizeValid(w, h)) return false;
    Paper::initPixelProcs();
    auto p = createPaper();
    if (!p) return false;
    auto flow = std::make_unique<TFlowImage>(p.get());
    m_canvas->flow = std::move(flow);
    m_canvas->paper = std::move(p);
    if (!m_canvas->paper->eventEditCreate(newUntitledName(), m_canvas->flow.get(), w, h, w, h, dpi, false, false)) {
        // On failure both are dropped, paper first, leaving the window without a document.
        m_canvas->paper.reset();
        m_canvas->flow.reset();
        return false;
    }
    m_canvas->paper->makeUndoMngrEx();
    m_canvas->paper->startPaintModeZB5();
    m_bEnabled = true;
    setModified(false);
    initView();
    updateCaption(false);
    return true;
}

// Wires the paper's ready-state callback to this window, with the window as the callback's data
// pointer.
std::unique_ptr<TPaper> TDrawWindow::createPaper()
{
    auto p = TPaper::Create(m_canvas);
    if (p) {
        p->FOnChangeReadyState = &TDrawWindow::PaperChangeReadyState;
        p->FOnChangeReadyStateData = this;
    }
    return p;
}

// Static trampoline: the data pointer set in createPaper gives back the window, whose host is told
// the new state.
void TDrawWindow::PaperChangeReadyState(TPaper*, bool AValue, void* window)
{
    auto* w = static_cast<TDrawWindow*>(window);
    w->m_host->paperReadyChanged(w, AValue);
}

TPaper* TDrawWindow::paper() const { return m_canvas->paper.get(); }
TFlowImage* TDrawWindow::flowImage() const { return m_canvas->flow.get(); }

// The main window's stroke comes first; without one the window makes its own on first call and
// keeps it for later calls.
TStroke* TDrawWindow::currentStroke()
{
    if (IMainWindow* mw = paperServices::paperEnv().main)
        if (TStroke* s = mw->GetStroke()) return s;
    if (!m_ownStroke) m_ownStroke = std::make_unique<TStroke>();
    return m_ownStroke.get();
}

// Returns the previous flag so a caller can restore it.
bool TDrawWindow::setModified(bool sw)
{
    const bool old = m_bModified;
    m_bModified = sw;
    return old;
}

// Takes the visible bars' thickness off the stored client size, converting their logical size hint
// to device pixels and rounding up: a 17-pixel bar at ratio 1.5 takes 26; the result has bit 1 for
// the vertical bar and bit 2 for the horizontal one, 3 for both.
int32_t TDrawWindow::getTrueClientSize(int32_t& w, int32_t& h) const
{
    w = clnSize.x;
    h = clnSize.y;
    int32_t r = 0;
    // The bars are logical widgets over a client of device pixels.
    const qreal k = m_canvas->viewRatio();
    if (ScrollBar2.visible) {
        w -= int32_t(std::ceil(m_vBar->sizeHint().width() * k));
        r |= 1;
    }
    if (ScrollBar1.visible) {
        h -= int32_t(std::ceil(m_hBar->sizeHint().height() * k));
        r |= 2;
    }
    return r;
}

std::string TDrawWindow::newUntitledName() { return untitledName::next(); }

void TDrawWindow::updateCaption(bool clr)
{
    // With clr only the status bar is cleared; the title is left.
    if (clr) {
        m_host->clearStatus();
        return;
    }
    TPaper* p = paper();
    if (!p) return;
    const std::string cap = p->GetCaption();
    std::string mine = cap;
    if (QMdiArea* area = mdiArea()) {
        int32_t n = 1;
        // Other open windows with the same caption are numbered in creation order from 2: with
        // three windows captioned "a", the other two become 2 and 3 and this one gets the
        // first-copy suffix; closed ones are skipped while still listed.
        for (QMdiSubWindow* sw : area->subWindowList(QMdiArea::CreationOrder)) {
            auto* other = qobject_cast<TDrawWindow*>(sw);
            if (!other || other == this || other->m_closed || !other->paper() || other->paper()->GetCaption() != cap)
                continue;
            ++n;
            other->setWindowTitle(QString::fromStdString(formatted(zbStr::S_DW_CAPTION_DUP, cap, n)));
        }
        if (n > 1) mine += zbRes::loadString(zbStr::S_DW_CAPTION_FIRST);
    }
    setWindowTitle(QString::fromStdString(mine));
    outputViewStatus();
    m_host->outputStatus();
}

void TDrawWindow::outputViewStatus()
{
    if (const TPaper* p = paper()) {
        // Zoom goes out as a percentage: 0.5 shows as 50.
        m_host->outputStatusZoom(zoom() * 100);
        m_host->outputStatusRot(p->m_degree);
    }
}

TToolSubKind TDrawWindow::currentSubKind() const
{
    return m_host->toolSubMode();
}

bool TDrawWindow::FormCloseQuery()
{
    // A hooked modal loop (the text window) runs inside a document's press
    // handler: no document goes away under it.
    if (!canChangeView() || hasState(stHookSysMode) || m_host->modalLoop()) return false;
    TPaper* p = paper();
    if (!m_bModified || !p) {
        // An unmodified document closes at once, discarding any free transform still open.
        if (drawTransform::isFreeTransform(*this)) drawTransform::transformEnd(*this, false);
        return true;
    }
    // Locked papers and batch mode close a modified document without asking.
    if (p->m_lockedMode || (m_host->batchMode() || zbConfig::isBatchMode())) return true;
    if (!drawTransform::askTransformEnd(*this)) return false;
    // Yes closes only if the save-as succeeds; No closes without saving; Cancel keeps the window.
    const int r = zbConfig::confirmYesNoCancel(formatted(zbStr::S_DW_CLOSE_QUERY, p->m_filename));
    if (r == platform::mrCancel) return false;
    if (r == platform::mrYes) return m_host->saveDocumentAs(this);
    return true;
}

void TDrawWindow::closeEvent(QCloseEvent* e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    // Marked closed before the base closes it, so caption numbering run while it goes skips this
    // window.
    m_closed = true;
    QMdiSubWindow::closeEvent(e);
}

void TDrawWindow::buildSystemMenu()
{
    // The frame's own menu offers a size command and texts of its own; this
    // one has the window's commands without the size command. The frame's
    // move action is kept: it starts the keyboard move.
    if (QMenu* old = systemMenu()) {
        // The frame's move action is found by its translated text and reparented to the window,
        // keeping it when the menu is replaced.
        for (QAction* a : old->actions())
            if (a->text() == QMdiSubWindow::tr("&Move")) m_sysMove = a;
        if (m_sysMove) m_sysMove->setParent(this);
    }
    auto* menu = new QMenu(this);
    const auto add = [&](int id, TSysCommand cmd) {
        return menu->addAction(QString::fromUtf8(zbRes::loadStr(id)), this, [this, cmd] { WMSysCommand(cmd); });
    };
    QAction* restore = add(zbStr::S_DW_SYS_RESTORE, scRestore);
    QAction* moveIt = add(zbStr::S_DW_SYS_MOVE, scMove);
    QAction* minimise = add(zbStr::S_DW_SYS_MINIMIZE, scMinimize);
    QAction* maximise = add(zbStr::S_DW_SYS_MAXIMIZE, scMaximize);
    menu->addSeparator();
    add(zbStr::S_DW_SYS_CLOSE, scClose);
    connect(menu, &QMenu::aboutToShow, this, [=, this] {
        // Restore is offered only from maximised or minimised; move needs the frame's action and a
        // window that is not maximised.
        restore->setEnabled(isMaximized() || isMinimized());
        moveIt->setEnabled(m_sysMove && !isMaximized());
        minimise->setEnabled(!isMinimized());
        maximise->setEnabled(!isMaximized());
    });
    setSystemMenu(menu);
}

bool TDrawWindow::WMSysCommand(TSysCommand cmd)
{
    if (!canChangeView()) return false;
    // The flag brackets the call so changeEvent treats the resulting state change as the user's.
    m_sysCommand = true;
    switch (cmd) {
    case scRestore: showNormal(); break;
    case scMove:
        if (m_sysMove) m_sysMove->trigger();
        break;
    case scMinimize: showMinimized(); break;
    case scMaximize: showMaximized(); break;
    case scClose: close(); break;
    }
    m_sysCommand = false;
    return true;
}

void TDrawWindow::changeEvent(QEvent* e)
{
    QMdiSubWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || !m_sysCommand) return;
    // The user's maximise is remembered for new windows; a restore from
    // the minimised state leaves it.
    const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
    // Maximising records the preference; leaving maximised for the normal state clears it; going
    // from maximised to minimised leaves it as it was.
    if (isMaximized() && !(old & Qt::WindowMaximized))
        m_host->setChildWinMax(true);
    else if ((old & Qt::WindowMaximized) && !isMaximized() && !isMinimized())
        m_host->setChildWinMax(false);
}

// The caption's buttons, drags and double clicks are system commands too:
// swallowed while the view may not change.
void TDrawWindow::mousePressEvent(QMouseEvent* e)
{
    // Left presses on the frame start a size or move, ended by the matching release.
    if (!canChangeView()) return e->accept();
    if (e->button() == Qt::LeftButton) enterSizeMove();
    QMdiSubWindow::mousePressEvent(e);
}

void TDrawWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (!canChangeView()) return e->accept();
    // Caption buttons act on release, so their state changes are flagged as user commands like the
    // menu's.
    m_sysCommand = true;
    QMdiSubWindow::mouseReleaseEvent(e);
    m_sysCommand = false;
    if (e->button() == Qt::LeftButton) exitSizeMove();
}

void TDrawWindow::enterSizeMove() { m_bSizeMove = true; }

void TDrawWindow::exitSizeMove()
{
    // Only a release that follows a left press does the work: pen packets queued during the move
    // are flushed and the cursor is chosen again.
    if (!m_bSizeMove) return;
    // What the pen sent while the frame moved is not for the picture.
    if (TWinTab32* t = m_host->tablet()) t->flushPackets();
    m_bSizeMove = false;
    UpdateControls();
}

void TDrawWindow::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!canChangeView()) return e->accept();
    m_sysCommand = true;
    QMdiSubWindow::mouseDoubleClickEvent(e);
    m_sysCommand = false;
}

void TDrawWindow::mouseMoveEvent(QMouseEvent* e)
{
    // The pointer is over the frame, not the canvas, so the brush outline is taken away.
    EraseBrushGhost();
    QMdiSubWindow::mouseMoveEvent(e);
}

void TDrawWindow::FormActivate()
{
    // Event handlers and profile settings come first; the paper steps, paint level and ready state
    // follow only when a document exists.
    updateEventProcs(true);
    dispatchProfile(false);
    TPaper* p = paper();
    if (!p) return;
    Paper::setActiveDrawWindow(p);
    const IMainWindow* mw = paperServices::paperEnv().main;
    // The main window's paint level wins; without a main window the paper's own level is used.
    switchPaintLevel(mw ? mw->paintLevel() : uint8_t(p->actPaintLevel));
    p->dispatchStrokeMngr(true);
    // Palette windows leave the host's ready state alone.
    if (!m_host->isPaletteWindow(this)) PaperChangeReadyState(p, p->m_ready, this);
    updateCaption(false);
    UpdateControls();
}

void TDrawWindow::FormDeactivate()
{
    if (TPaper* p = paper()) {
        // The stroke ends at the last sample the road kept, in canvas pixels.
        if (isStrokingNow() && p->nowStroking()) {
            TStroke* st = currentStroke();
            const float x = float(m_host->csrPos.x), y = float(m_host->csrPos.y);
            p->strokeAdd(flowImage(), st, x, y, 0.0f, m_canvas, true);
            endStroke(st);
        }
        p->dispatchStrokeMngr(false);
    }
    EraseBrushGhost();
    // A curve waiting for its bend is not bent by a press after coming back.
    if (figureInput) figureTools::state(this).bIsCurveMode = false;
}

// ---- the brush outline: state drawn by the paint event ----

void TDrawWindow::DrawBrushGhost(int32_t X, int32_t Y, bool Erase)
{
    // The grabber control stands where the outline would.
    if (const IGrabberControl* g = m_host->grabberControl(); g && g->isVisible()) return;
    // The old rectangle is read before FGhostRect is overwritten, so the outline's last place is
    // repainted when Erase asks for it.
    const QRect old(FGhostRect.x0, FGhostRect.y0, FGhostRect.x1 - FGhostRect.x0, FGhostRect.y1 - FGhostRect.y0);
    if (FGhostVis && Erase) m_canvas->updateView(old.adjusted(-1, -1, 1, 1));
    FGhostSize = m_host->ghostSize();
    FGhostVis = true;
    // Centred on the point with an exclusive far edge: X 100 and half-size 5 give 95 to 106, 11
    // pixels wide.
    FGhostRect = sRect{X - FGhostSize.x, Y - FGhostSize.y, X + FGhostSize.x + 1, Y + FGhostSize.y + 1};
    // The outline is drawn by the paint event; the extra pixel on each side covers its edge.
    m_canvas->updateView(QRect(FGhostRect.x0, FGhostRect.y0, FGhostRect.x1 - FGhostRect.x0, FGhostRect.y1 - FGhostRect.y0)
                             .adjusted(-1, -1, 1, 1));
}

void TDrawWindow::ghostAfterLeftButton(int32_t X, int32_t Y, bool up)
{
    // The outline follows the pointer only for the locus sub-kind with the profile's outline on;
    // otherwise it is removed only on button up.
    if (currentSubKind() == tskDrawLocus && m_host->profile().BrushGhost)
        DrawBrushGhost(X, Y, true);
    else if (up)
        EraseBrushGhost();
}

void TDrawWindow::EraseBrushGhost()
{
    if (!FGhostVis) return;
    FGhostVis = false;
    m_canvas->updateView(QRect(FGhostRect.x0, FGhostRect.y0, FGhostRect.x1 - FGhostRect.x0, FGhostRect.y1 - FGhostRect.y0)
                             .adjusted(-1, -1, 1, 1));
}

// ---- the edit gate ----

bool TDrawWindow::canAcceptEditCmd(bool netOK, bool playOK, bool needPause)
{
    // Any one of these refuses: no paper, batch mode, a paper not ready for new drawing, a stroke
    // or key-only state under way, or a modal loop.
    TPaper* p = paper();
    if (!p || (m_host->batchMode() || zbConfig::isBatchMode()) || !p->isDrawProcNew() || isStrokingNow() || isInKeyOnly() || m_host->modalLoop())
        return false;
    // With playOK false any replay refuses; with it true, needPause refuses only a replay that is
    // running and not paused.
    if (!playOK) {
        if (m_eventPlaying) return false;
    } else if (needPause && m_eventPlaying && !m_eventPaused) {
        return false;
    }
    // Without netOK the paper must be in normal mode; the stroke is synced only once every check
    // has passed.
    if (!netOK && p->m_paperMode != PM_NORMAL) return false;
    syncObjects();
    return true;
}

bool TDrawWindow::syncObjects()
{
    if (TPaper* p = paper()) p->syncStroke();
    return true;
}

bool TDrawWindow::canUndo()
{
    // Passes playOK false, so any replay blocks undo and needPause has no effect.
    return canAcceptEditCmd(true, false, true) && paper()->CanLayerUndo(paper()->ActiveLayer());
}

bool TDrawWindow::canRedo()
{
    return canAcceptEditCmd(true, false, true) && paper()->canLayerRedo(paper()->ActiveLayer());
}

bool TDrawWindow::Undo()
{
    if (!canUndo() || isStrokingNow()) return false;
    // The rectangle receives the changed area and is not used further.
    sRect r{};
    return paper()->eventLayerUndo(flowImage(), paper()->ActiveLayer(), r);
}

bool TDrawWindow::Redo()
{
    if (!canRedo() || isStrokingNow()) return false;
    sRect r{};
    return paper()->eventLayerRedo(flowImage(), paper()->ActiveLayer(), r);
}

bool TDrawWindow::disposeUndoAll()
{
    // Returns false only when the question cannot be asked; declining the dialog still returns
    // true.
    if (!paper() || isStrokingNow() || m_eventPlaying) return false;
    if (zbConfig::confirmDlg(zbRes::loadString(zbStr::S_DW_DISPOSE_UNDO), platform::mbYesNo) == platform::mrYes)
        paper()->disposeUndoAll();
    return true;
}

void TDrawWindow::UpdateControls(int32_t X, int32_t Y)
{
    // The sub-kind includes held modifier keys, so cursor and outline follow key presses as well
    // as the tool.
    const TToolSubKind tsk = drawKeys::modifierSubKind(*this);
    const SDrawWindowProfile& pr = m_host->profile();
    if (tsk != tskDrawLocus) {
        if (tsk != tskChangePenSize) EraseBrushGhost();
        m_canvas->setCursor(zBCursor::toolCursor(tsk));
    } else if (pr.BrushGhost && !pr.ShowGhostCenter) {
        // With the outline shown and no centre mark, the cursor is hidden and the outline alone
        // marks the pointer.
        m_canvas->setCursor(Qt::BlankCursor);
    } else {
        m_canvas->setCursor(zBCursor::toolCursor(tsk));
    }
    // The selection tools, the transforms and the wand choose among their
    // own cursors by the keys held and what lies under the pointer.
    int c = -1;
    // c stays -1 when no tool picks its own cursor; a chosen index replaces the one set above only
    // if a screen cursor exists for it.
    const TPoint at{X, Y};
    if (tsk >= tskSelectRectangle && tsk <= tskSelectLasso)
        c = figureTools::selectCursorIndex(this, at);
    else if (tsk == tskTransformSelection || tsk == tskTransformLayer || tsk == tskTransformSelectionWithLayer)
        c = drawTransform::hoverCursor(*this, at);
    else if (tsk == tskMagicWand)
        c = drawProcs::wandCursorIndex(*this);
    if (c >= 0 && zBCursor::hasScreenCursor(c)) m_canvas->setCursor(zBCursor::screenCursor(c));
    // The palette's grabber control stands over the window for the hand tool
    // (not for the middle button's, nor during a replay).
    IGrabberControl* g = m_host->grabberControl();
    // The grabber is shown only for the hand sub-kind with the profile option, not with the middle
    // button held and not during a replay; nothing changes if it is already as wanted.
    const bool want = tsk == tskGrabberPosition && pr.UseGrabCtrl && !hasState(stMBtn) && !m_eventPlaying;
    if (!g || g->isVisible() == want) return;
    if (want) {
        const sRect r = g->bounds();
        const int32_t gw = r.x1 - r.x0, gh = r.y1 - r.y0;
        // With the hand tool chosen outright it sits in the client's centre; when keys bring it up
        // it is placed around the pointer.
        if (m_host->toolSubMode() == tskGrabberPosition)
            g->moveTo((clnSize.x - gw) / 2, (clnSize.y - gh) / 2);
        else
            g->moveTo(X - gw / 2, Y - gw / 2);
        g->setVisible(true);
    } else {
        g->setVisible(false);
        // Hiding the grabber clears the outline flag, since the outline was not drawn while the
        // grabber stood there.
        FGhostVis = false;
    }
    // The whole canvas is repainted because the grabber's area changed.
    m_canvas->update();
}

void TDrawWindow::UpdateControls()
{
    // Uses the pointer's current place, mapped into view pixels, for callers without a position.
    const TPoint p = m_canvas->toView(m_canvas->mapFromGlobal(QCursor::pos()));
    UpdateControls(p.x, p.y);
}

void TDrawWindow::dispatchProfile(bool mk)
{
    TPaper* p = paper();
    if (!p) return;
    p->dispatchGridSize(mk);
    p->dispatchUndoCount();
    // Grid size and undo count go to the paper before the bars are set up.
    setupScrollBars();
}

QRect TDrawWindow::takeRepaintedRect()
{
    // Returns the accumulated area and empties it, so each repaint is reported once; an empty
    // rectangle means nothing since the last call.
    const QRect r = m_canvas->repainted;
    m_canvas->repainted = QRect();
    return r;
}
