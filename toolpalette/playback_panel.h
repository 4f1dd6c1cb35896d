// The palette during a replay: the playback strip in the option view (the
// replayed colours and brush, the lock mark, play / step / stop and the
// progress bar), the event log in the event view, and the event and log
// menus. It follows the bound window's replay step by step; the tool
// buttons other than hand and zoom rest while a replay runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "docwindow/draw_window_replay.h"

class QAction;
class QMenu;
class TDrawWindow;
class TEventListView;
class TGraphicProgressBar;
class TToolForm;
class TTwinColorCell;
class TzBGlyphButton;
class TzBGlyphLabel;

class TPlaybackPanel : public QWidget, public IReplayWatch {
    Q_OBJECT
public:
    // The panel sits in the option view, the log fills the event view.
    TPlaybackPanel(TToolForm& form, QWidget* optionView, QWidget* eventView);
    ~TPlaybackPanel() override;

    // The palette's window changed (nullptr: none).
    void SetWindow(TDrawWindow* w);
    TDrawWindow* Window() const;
    // Enters or leaves the playback layout (the palette's SetPlayMode).
    void SetPlayMode(bool IsPlay);
    bool IsPlay() const { return FIsPlay; }
    // Whether the bound window replays.
    bool GetPlayMode() const;
    void SetPlayColor(uint32_t AForeground, uint32_t ABackground);
    void SetPlayProgress(int32_t APosition, int32_t AMax, uint64_t ATime);

    void FBtnEventClick(QObject* Sender);
    void PopEventPopup();
    void MenuEventClick(QAction* Sender);
    void FPlayProgressMouseDown();

    // IReplayWatch: the bound window's replay only.
    void replayEvent(TEventReplay& r, TEventCode ec) override;
    void replayStepped(TEventReplay& r) override;
    void replayPaused(TEventReplay& r, bool paused) override;
    void replayFinishing(TEventReplay& r) override;
    void replayEnded(TEventReplay& r) override;

    // The main window's step command (MenuStep); the panel's own step when empty.
    std::function<void()> StepAction;
    // The capacity the user chose, for the profile.
    std::function<void(int32_t count)> StoreLogCapacity;
    // True while the progress waits (a menu of the main window is open).
    std::function<bool()> HoldProgress;
    // Milliseconds between progress redraws (the bar shows the time).
    int32_t ProgressInterval = 1000;

    TTwinColorCell* FPlayCell = nullptr;
    TzBGlyphButton* FBtnPlayBrush = nullptr;
    TzBGlyphLabel* FLblLock = nullptr;
    TzBGlyphButton* FBtnPlay = nullptr;
    TzBGlyphButton* FBtnStep = nullptr;
    TzBGlyphButton* FBtnStop = nullptr;
    TGraphicProgressBar* FPlayProgress = nullptr;
    TzBGlyphButton* FBtnUseGrad = nullptr;
    TzBGlyphButton* FBtnUseTone = nullptr;
    TEventListView* FLstEvent = nullptr;

    QMenu* PopEvent = nullptr;
    QAction* MenuPause = nullptr;
    QAction* MenuStep = nullptr;
    QAction* MenuStop = nullptr;
    std::array<QAction*, 6> MenuWait{};

private:
    TEventReplay* replay() const;
    void updateButtons();
    // The option view's caption and the play button's glyph by the pause state.
    void showPlayState();
    void showProgress(TEventReplay& r, bool force);
    // The option panel shows the brush the bound replay paints with now.
    void showReplayedBrush();

    TToolForm& FForm;
    QPointer<TDrawWindow> FWindow;
    QWidget* FOptionView;
    bool FIsPlay = false;
    uint64_t FProgressShown = 0;
};

namespace playbackPanel {

// The palette's playback panel and log (made once with its views).
TPlaybackPanel* create(TToolForm& form);
// The palette took a window: both panels follow it, and the palette enters
// or leaves playback by the window's replay state.
void attach(TToolForm& form, TDrawWindow* w);
// A palette without the panel (a render's) enters and leaves playback with
// the replays of its window as the panel would have it.
std::unique_ptr<IReplayWatch> watchWithoutPanel(TToolForm& form);

}  // namespace playbackPanel
