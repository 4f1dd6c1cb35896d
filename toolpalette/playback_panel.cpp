/*
 * Builds the palette's replay strip over the option view and ties it to the drawing window's
 * replay through the IReplayWatch callbacks. The constructor lays out the colour cell, the brush,
 * gradation and tone marks, the lock label, the play, step and stop buttons and the progress bar.
 * It also builds the event menu with its speed submenu, points the form's EventLog hooks at the
 * log view and registers the panel as a watch. SetWindow binds a window, and every replay callback
 * acts only when the replay belongs to that window. replayStepped and replayEnded switch the
 * form's play mode, while updateButtons and showPlayState keep the buttons, caption and play glyph
 * in step with the pause and legacy state. The playbackPanel functions create the panel, pass a
 * new window to it and to the transform panel, and offer a watch with no widgets for forms that
 * have no panel.
 */
#include "toolpalette/playback_panel.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>

#include "controls/color_cell.h"
#include "controls/color_model.h"
#include "controls/dock_view.h"
#include "controls/event_list_view.h"
#include "controls/glyph_manager.h"
#include "controls/graphic_progress_bar.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "brush/paint_param.h"
#include "brush/stroke.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/palette_views.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"
#include "toolpalette/transform_panel.h"

namespace {

// Loads a resource string by id and converts it from UTF-8 for Qt labels and hints.
QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// The replay's own clock for its wait (milliseconds, as the main window's step uses).
uint32_t replayNow() { return uint32_t(QDateTime::currentMSecsSinceEpoch()); }

// The fourteen tools from pencil to colour pick rest during a replay.
constexpr int kEditingGroups = 14;
// The option view's size for its controls, and its bottom row.
constexpr int kPanelWidth = 210, kPanelHeight = 144, kBottomRow = 127;

}  // namespace

TPlaybackPanel::TPlaybackPanel(TToolForm& form, QWidget* optionView, QWidget* eventView)
    : QWidget(optionView), FForm(form), FOptionView(optionView)
{
    setObjectName(QStringLiteral("PlaybackPanel"));
    // Over the option view during a replay, in the places the tool's brush
    // picker, drawing shape and name row leave free; the replayed options
    // show through between them.
    auto button = [this](TzBGlyphType g, int hint, QRect r) {
        auto* b = new TzBGlyphButton(this);
        b->SetGlyphType(g);
        b->setToolTip(qstr(hint));
        b->setGeometry(r);
        return b;
    };
    FPlayCell = new TTwinColorCell(this);
    FPlayCell->setGeometry(2, 2, 32, 32);
    // The colour cell only shows the replayed colours, so mouse events pass through to the option
    // view beneath.
    FPlayCell->setAttribute(Qt::WA_TransparentForMouseEvents);
    FBtnPlayBrush = button(zgPencil5, zbStr::S_TPB_BRUSH_HINT, QRect(88, 36, 32, 26));
    FBtnPlayBrush->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The gradation and tone marks only show state, as the brush button does, so they also let the
    // mouse through.
    FBtnUseGrad = button(zgGradNone, zbStr::S_TPB_BRUSH_HINT, QRect(184, 91, 26, 16));
    FBtnUseTone = button(zgToneNone, zbStr::S_TPB_BRUSH_HINT, QRect(184, 109, 26, 16));
    FBtnUseGrad->setAttribute(Qt::WA_TransparentForMouseEvents);
    FBtnUseTone->setAttribute(Qt::WA_TransparentForMouseEvents);
    FLblLock = new TzBGlyphLabel(this);
    FLblLock->SetGlyphType(zgEventLock);
    FLblLock->SetReadOnly(true);
    FLblLock->setToolTip(qstr(zbStr::S_TPB_LOCK_HINT));
    FLblLock->setGeometry(0, kBottomRow, 18, 17);
    FBtnPlay = button(zgPause, zbStr::S_TPB_PLAY_HINT, QRect(152, kBottomRow, 18, 17));
    FBtnStep = button(zgStep, zbStr::S_TPB_STEP_HINT, QRect(172, kBottomRow, 18, 17));
    FBtnStop = button(zgStop, zbStr::S_TPB_STOP_HINT, QRect(192, kBottomRow, 18, 17));
    // Each of the three buttons calls FBtnEventClick with itself as sender, and that method picks
    // the action by comparing pointers.
    for (TzBGlyphButton* b : {FBtnPlay, FBtnStep, FBtnStop})
        connect(b, &QToolButton::clicked, this, [this, b] { FBtnEventClick(b); });
    FPlayProgress = new TGraphicProgressBar(this);
    FPlayProgress->setGeometry(20, kBottomRow, 130, 17);
    FPlayProgress->setToolTip(qstr(zbStr::S_TPB_PROGRESS_HINT));
    // A click on the bar steps its text type through FPlayProgressMouseDown.
    FPlayProgress->OnMouseDown = [this](TGraphicProgressBar*, QMouseEvent*) { FPlayProgressMouseDown(); };
    resize(kPanelWidth, kPanelHeight);
    // Hidden until SetPlayMode(true) shows it.
    hide();

    PopEvent = new QMenu(this);
    MenuPause = PopEvent->addAction(qstr(zbStr::S_EVCMD_PAUSE));
    MenuPause->setCheckable(true);
    MenuStep = PopEvent->addAction(qstr(zbStr::S_EVCMD_STEP));
    MenuStop = PopEvent->addAction(qstr(zbStr::S_EVCMD_STOP));
    QMenu* speed = PopEvent->addMenu(qstr(zbStr::S_EVCMD_SPEED));
    // MenuWait holds six actions, so this loop relies on kWaitEntries being at most six and on the
    // wait string ids following S_EVCMD_WAIT0 in order.
    for (int i = 0; i < drawReplay::kWaitEntries; ++i) {
        MenuWait[size_t(i)] = speed->addAction(qstr(zbStr::S_EVCMD_WAIT0 + i));
        MenuWait[size_t(i)]->setCheckable(true);
    }
    // Both menus refresh their enabled and checked states just before they open, so the items
    // reflect the replay at that moment.
    connect(PopEvent, &QMenu::aboutToShow, this, [this] { PopEventPopup(); });
    connect(speed, &QMenu::aboutToShow, this, [this] { PopEventPopup(); });
    for (QAction* a : PopEvent->actions())
        if (!a->menu()) connect(a, &QAction::triggered, this, [this, a] { MenuEventClick(a); });
    for (QAction* a : MenuWait) connect(a, &QAction::triggered, this, [this, a] { MenuEventClick(a); });

    // The log view has no parent here. It goes to the form only when an event view exists, while
    // the EventLog hooks below use it either way.
    FLstEvent = new TEventListView;
    // The log fills the palette's event view; the view's log menu works
    // through these hooks.
    if (eventView) form.SetEventListView(FLstEvent);
    form.EventLog.count = [this] { return int(FLstEvent->GetItemCount()); };
    form.EventLog.clear = [this] { FLstEvent->Clear(); };
    form.EventLog.start = [this] { FLstEvent->FCanAppend = true; };
    form.EventLog.capacity = [this] { return int(FLstEvent->GetDisplayCount()); };
    // The view may adjust the requested count, so the value stored and returned is read back from
    // the view rather than taken from n.
    form.EventLog.setCapacity = [this](int n) {
        FLstEvent->SetDisplayCount(n);
        if (StoreLogCapacity) StoreLogCapacity(FLstEvent->GetDisplayCount());
        return int(FLstEvent->GetDisplayCount());
    };

    // The panel hears the replays of every window; the destructor removes the watch so no callback
    // reaches a destroyed panel.
    drawReplay::addWatch(this);
}

TPlaybackPanel::~TPlaybackPanel() { drawReplay::removeWatch(this); }

// Null when no window is bound or the bound window was destroyed, because the QPointer clears
// itself.
TEventReplay* TPlaybackPanel::replay() const { return FWindow ? drawReplay::replayOf(FWindow.data()) : nullptr; }

TDrawWindow* TPlaybackPanel::Window() const { return FWindow.data(); }

bool TPlaybackPanel::GetPlayMode() const { return FWindow && FWindow->m_eventPlaying; }

void TPlaybackPanel::SetWindow(TDrawWindow* w)
{
    FWindow = w;
    // If the newly bound window is already replaying, the bar is redrawn at once, regardless of
    // the interval.
    if (TEventReplay* r = replay(); r && GetPlayMode()) showProgress(*r, true);
    updateButtons();
}

void TPlaybackPanel::SetPlayMode(bool IsPlay)
{
    // A repeated call with the same state returns at once, so the tool buttons and views are not
    // toggled again.
    if (IsPlay == FIsPlay) return;
    FIsPlay = IsPlay;
    // Groups 0 to 13 are disabled while playing; groups 14 and 15 stay usable.
    for (int g = 0; g < kEditingGroups; ++g)
        if (TzBGlyphButton* b = FForm.toolGroupButton(uint8_t(g))) b->setEnabled(!IsPlay);
    auto* view = qobject_cast<TCustomDockView*>(FOptionView);
    TToolOptionPanel* options = FForm.FOptions;
    setVisible(IsPlay);
    if (options) options->SetPlayReadOnly(IsPlay);
    if (!IsPlay) {
        // The selected tool's options take the view back.
        if (view) view->SetPopupMenu(nullptr);
        FForm.UpdateOptionView(true);
        return;
    }
    raise();
    // The strip is at least kPanelWidth wide and follows a wider view: with a 260-pixel view it
    // becomes 260 by 144, with a 180-pixel view 210 by 144.
    setGeometry(0, 0, std::max(kPanelWidth, FOptionView ? FOptionView->width() : 0), kPanelHeight);
    // The replayed brush's options show read-only around the playback controls.
    if (options) {
        options->move(0, 0);
        options->show();
    }
    // During a replay the hand or the zoom is the tool.
    const uint8_t g = FForm.FLastPlayTool[1];
    // A remembered group of 14 or 15 is kept; any other is replaced by 14, which is then selected.
    if (g != 14 && g != 15) {
        FForm.FLastPlayTool[1] = 14;
        FForm.selectToolGroup(14, false);
    }
    if (view) view->SetPopupMenu(PopEvent);
    if (TEventReplay* r = replay()) showProgress(*r, true);
    updateButtons();
    showReplayedBrush();
}

void TPlaybackPanel::showPlayState()
{
    TEventReplay* r = replay();
    auto* view = qobject_cast<TCustomDockView*>(FOptionView);
    if (view && FIsPlay) {
        // "イベント - 再生", or "- 一時停止" while paused (also a replay opened paused).
        const bool paused = r && r->isEventPlayPaused();
        // The caption is built into a 128-byte buffer; snprintf cuts a longer result short.
        char caption[128];
        std::snprintf(caption, sizeof caption, zbRes::loadString(zbStr::S_EVCMD_STATE_FMT).c_str(),
                      zbRes::loadString(zbStr::S_EVCMD_EVENT).c_str(),
                      zbRes::loadString(paused ? zbStr::S_EVCMD_PAUSED : zbStr::S_EVCMD_PLAYING).c_str());
        view->SetCaption(QString::fromUtf8(caption));
    }
    // While paused the button shows the play glyph and otherwise the pause glyph, also when there
    // is no replay.
    FBtnPlay->SetGlyphType(r && r->isEventPlayPaused() ? zgPlay : zgPause);
}

// The paused flag is not used: showPlayState reads the state from the replay again.
void TPlaybackPanel::replayPaused(TEventReplay& r, bool)
{
    if (&r.window() == FWindow.data()) showPlayState();
}

void TPlaybackPanel::showReplayedBrush()
{
    // Nothing of an earlier replay: the brush of the stroke this one is at,
    // or the default brush before its first stroke.
    FBtnUseGrad->SetGlyphType(zgGradNone);
    FBtnUseTone->SetGlyphType(zgToneNone);
    FForm.FPlayParam = std::make_unique<TPaintParam>(pmPencil5);
    TEventReplay* r = replay();
    // A legacy replay's paper is not consulted, so it keeps the default brush.
    TPaper* p = r && !r->legacy() ? r->paper() : nullptr;
    if (p && p->eventMngr && p->eventMngr->getPlayStroke()) {
        SPenRenderAttr attr{};
        SStrokeParam param{};
        // A true result returns early and skips UpdateEventView. With no paper, no stroke or a
        // false result, the event view is refreshed with the default brush.
        if (p->eventMngr->GetPaintParam(attr, param)) return;
    }
    FForm.UpdateEventView();
}

void TPlaybackPanel::updateButtons()
{
    TEventReplay* r = replay();
    const bool legacy = r && r->legacy();
    // A version-1.1 stream plays on its own: no pause, no single steps.
    FBtnPlay->setEnabled(r && !legacy);
    FBtnStep->setEnabled(r && !legacy);
    // Stop only needs a replay, so it stays enabled for legacy streams too.
    FBtnStop->setEnabled(r != nullptr);
    // The lock mark is lit for a legacy stream or a protected replay.
    FLblLock->setEnabled(r && (legacy || r->eventProtected));
    showPlayState();
}

void TPlaybackPanel::SetPlayColor(uint32_t AForeground, uint32_t ABackground)
{
    // Each 32-bit colour is converted into the same picker value, which is then handed to its side
    // of the cell.
    TColorPickerValue v{};
    ColPicks::color32ToPickerColor(AForeground, v);
    FPlayCell->SetForegroundColor(v);
    ColPicks::color32ToPickerColor(ABackground, v);
    FPlayCell->SetBackgroundColor(v);
}

void TPlaybackPanel::SetPlayProgress(int32_t APosition, int32_t AMax, uint64_t ATime)
{
    FPlayProgress->SetPositions(APosition, AMax, ATime);
}

void TPlaybackPanel::showProgress(TEventReplay& r, bool force)
{
    // The bar's Clock hook is used when it is set, otherwise graphicProgress::nowMs. With
    // ProgressInterval at 1000 and the last draw at 5000, an unforced call at 5600 returns and one
    // at 6000 redraws.
    const uint64_t now = FPlayProgress->Clock ? FPlayProgress->Clock() : graphicProgress::nowMs();
    if (!force && now < FProgressShown + uint64_t(ProgressInterval)) return;
    FProgressShown = now;
    int32_t pos = 0, max = 0;
    r.playProgress(pos, max);
    // The replay's startClock goes to the bar as its time.
    SetPlayProgress(pos, max, r.startClock);
}

void TPlaybackPanel::FBtnEventClick(QObject* Sender)
{
    TEventReplay* r = replay();
    // Buttons do nothing unless a replay exists and the bound window is playing.
    if (!r || !GetPlayMode()) return;
    if (Sender == FBtnPlay) {
        r->pauseEventPlay(!r->isEventPlayPaused());
    } else if (Sender == FBtnStop) {
        // Only the stop flag is set here; ending the replay happens elsewhere.
        r->m_eventStop = true;
    } else if (Sender == FBtnStep) {
        // The replay is unpaused so playStepLES can advance one step, then paused again below so
        // it waits after that step.
        r->pauseEventPlay(false);
        r->playStepLES(replayNow(), paletteProfile::get().eventWait());
        // The step may have ended the replay (and with it the window's replay state).
        if ((r = replay())) r->pauseEventPlay(true);
    }
    // Every button action refreshes the buttons and caption, since the pause or replay state may
    // have changed.
    updateButtons();
}

void TPlaybackPanel::PopEventPopup()
{
    TEventReplay* r = replay();
    const bool playing = r && GetPlayMode();
    // Pause is disabled for legacy streams; step and stop only need a playing window.
    MenuPause->setEnabled(playing && !r->legacy());
    MenuPause->setChecked(playing && r->isEventPlayPaused());
    MenuStep->setEnabled(playing);
    MenuStop->setEnabled(playing);
    // The checked speed entry is the one waitEntryOf maps the profile's current wait to.
    const int w = drawReplay::waitEntryOf(paletteProfile::get().eventWait());
    for (int i = 0; i < drawReplay::kWaitEntries; ++i) MenuWait[size_t(i)]->setChecked(i == w);
}

void TPlaybackPanel::MenuEventClick(QAction* Sender)
{
    TEventReplay* r = replay();
    if (Sender == MenuPause) {
        // Unlike the button, the pause item does not check GetPlayMode; it only needs a replay.
        if (r) r->pauseEventPlay(!r->isEventPlayPaused());
    } else if (Sender == MenuStep) {
        // The main window's step command is preferred; without it, the step takes the same path as
        // the step button.
        if (StepAction) StepAction();
        else FBtnEventClick(FBtnStep);
    } else if (Sender == MenuStop) {
        if (r) r->m_eventStop = true;
    } else {
        for (int i = 0; i < drawReplay::kWaitEntries; ++i)
            if (Sender == MenuWait[size_t(i)]) paletteProfile::get().eventWait() = drawReplay::waitValueOf(i);
    }
    updateButtons();
}

void TPlaybackPanel::FPlayProgressMouseDown()
{
    // Each click moves the bar on to the next text type.
    FPlayProgress->SetTextType(graphicProgress::nextTextType(FPlayProgress->TextType()));
}

void TPlaybackPanel::replayEvent(TEventReplay& r, TEventCode ec)
{
    // Only events of the bound window's replay reach the log.
    if (&r.window() == FWindow.data()) FLstEvent->AppendItem(ec);
}

void TPlaybackPanel::replayStepped(TEventReplay& r)
{
    if (&r.window() != FWindow.data()) return;
    // The first step of a replay on the bound window switches the form into play mode if the panel
    // is not in it yet.
    if (!FIsPlay && GetPlayMode()) FForm.SetPlayMode(true);
    // While HoldProgress reports true the bar is not redrawn; a later step draws it once the
    // interval has passed.
    if (HoldProgress && HoldProgress()) return;
    showProgress(r, false);
}

void TPlaybackPanel::replayFinishing(TEventReplay& r)
{
    // A forced draw, so the bar ends at the final position whatever the interval.
    if (&r.window() == FWindow.data()) showProgress(r, true);
}

void TPlaybackPanel::replayEnded(TEventReplay& r)
{
    if (&r.window() != FWindow.data()) return;
    FForm.SetPlayMode(false);
}

namespace playbackPanel {

// The panel sits in the form's option view and its log in the form's event view.
TPlaybackPanel* create(TToolForm& form) { return new TPlaybackPanel(form, form.FOptionView, form.FEventView); }

void attach(TToolForm& form, TDrawWindow* w)
{
    // The transform panel follows the window whether or not a playback panel exists.
    if (form.FTransformPanel) form.FTransformPanel->SetWindow(w);
    if (form.FPlayback) {
        form.FPlayback->SetWindow(w);
        // Play mode follows the window's replay state; with no window GetPlayMode is false, so the
        // palette leaves playback.
        form.SetPlayMode(form.FPlayback->GetPlayMode());
    } else if (form.FPlayWatch) {
        // A form without a panel but with a watch takes the play mode straight from the window's
        // flag.
        form.SetPlayMode(w && w->m_eventPlaying);
    }
}

namespace {

// Enters and leaves play mode as the panel does, but without widgets; it registers itself on
// construction and ignores single events.
class TPlayWatch : public IReplayWatch {
public:
    explicit TPlayWatch(TToolForm& form) : FForm(form) { drawReplay::addWatch(this); }
    ~TPlayWatch() override { drawReplay::removeWatch(this); }
    void replayEvent(TEventReplay&, TEventCode) override {}
    void replayStepped(TEventReplay& r) override
    {
        if (ours(r) && !FForm.FIsPlay && r.window().m_eventPlaying) FForm.SetPlayMode(true);
    }
    void replayEnded(TEventReplay& r) override
    {
        if (ours(r)) FForm.SetPlayMode(false);
    }

private:
    // A replay counts only when its window is the form's current window.
    bool ours(TEventReplay& r) const { return &r.window() == FForm.FWindow; }
    TToolForm& FForm;
};

}  // namespace

std::unique_ptr<IReplayWatch> watchWithoutPanel(TToolForm& form) { return std::make_unique<TPlayWatch>(form); }

}  // namespace playbackPanel
