// Replaying an event file in a document window: the window gets a paper that
// the file's stream builds, one event unit per step, with the played kinds
// counted for the statistics, ten snapshots at tenths of the stream, the
// replay wait, pause and stop, and at the end the playback report's values
// and recording going on from the replayed state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "recording/event_code.h"
#include "recording/event_mngr.h"
#include "recording/event_packet11.h"
#include "recording/play_report.h"

class TDrawWindow;
class TMTC;
class TPaper;
class TStroke;

namespace drawReplay {

// The snapshot slot a step fills: ((played + 1) * 100) div (units * 10) - 1,
// at most 9; -1 for none (also for a stream without units).
int snapshotSlot(uint32_t played, uint32_t units);
// The composed picture fitted into 96 x 96 with the document's aspect,
// flattened onto the canvas colour when the canvas is hidden.
std::unique_ptr<TMTC> makeSnapshot(TPaper& paper);

}  // namespace drawReplay

class TEventReplay;

// What follows replays from outside the window (the palette's playback
// panel): each event kind a step starts, each step that played, a pause or
// resume, the end.
class IReplayWatch {
public:
    virtual ~IReplayWatch() = default;
    virtual void replayEvent(TEventReplay& r, TEventCode ec) = 0;
    virtual void replayStepped(TEventReplay& r) = 0;
    virtual void replayPaused(TEventReplay& r, bool paused) { (void)r, (void)paused; }
    // The end, before its report: the last progress.
    virtual void replayFinishing(TEventReplay& r) { (void)r; }
    virtual void replayEnded(TEventReplay& r) = 0;
};

namespace drawReplay {

// The replay speed entries of the menus (every wait ticks exactly one): 0
// for 0 or less, 1 for 1, 2 for 2..4, 3 for 5..8, 4 for 9..16, 5 for more;
// and the wait an entry sets: 0, 1, 4, 8, 16, 32.
constexpr int kWaitEntries = 6;
int waitEntryOf(int32_t eventWait);
int32_t waitValueOf(int entry);

void addWatch(IReplayWatch* w);
void removeWatch(IReplayWatch* w);
// The replay running in (or made for) a window; nullptr for none.
TEventReplay* replayOf(const TDrawWindow* w);

}  // namespace drawReplay

class TEventReplay {
public:
    explicit TEventReplay(TDrawWindow& w);
    ~TEventReplay();
    TEventReplay(const TEventReplay&) = delete;
    TEventReplay& operator=(const TEventReplay&) = delete;
    TDrawWindow& window() const { return m_win; }
    // Played units and all units of the stream (legacy: commands).
    void playProgress(int32_t& position, int32_t& max) const;
    // When the replay was opened, on the 64-bit monotonic millisecond clock.
    uint64_t startClock = 0;

    // Gives the window (which must have no paper yet) a paper replaying the
    // event file at path; renderMode refuses a guarded stream.
    eEvStartStat openLES(const std::string& path, bool renderMode);
    // The same for a version-1.1 stream (.qze), decoded command by command
    // on a paper of the oldest drawing procedure; its first command is
    // applied here. ersErrFile for a file that is refused or cannot start.
    eEvStartStat openQZE(const std::string& path, bool renderMode);
    bool legacy() const { return m_legacy; }
    // One event unit (one legacy command or stroke point), nothing else:
    // what it played is counted in m_info. A legacy stream that ends leaves
    // replay at once (see endLegacy).
    eEvPlayStat step();
    // Changes whenever a step played something: a step loop that sees it
    // stand still is stuck.
    uint64_t playMark() const;
    // The window's step for a legacy stream: its fixed wait, the count, and
    // a stop request honoured between strokes (the stream is cut there).
    eEvPlayStat playEventQZE(uint32_t now, int32_t eventWait);
    // The window's step: wait, re-entry guard, count, snapshot, stop request,
    // and the end of the replay (report values, recording goes on). eventWait
    // in milliseconds; confirmStop answers the stop question.
    eEvPlayStat playEventLES(uint32_t now, int32_t eventWait, const std::function<bool()>& confirmStop);
    // One step the user asked for (the step button, Ctrl+Return): played
    // whatever the wait since the last tick.
    eEvPlayStat playStepLES(uint32_t now, int32_t eventWait);
    // True while the replay must still wait (eventWait below 1: never).
    bool checkEventPlayWait(uint32_t time, int32_t eventWait);
    void pauseEventPlay(bool sw);
    bool isEventPlayPaused() const;
    float getEventPlayProgress() const;
    // The replay ends where it is: the window leaves its replay state.
    void stop();
    bool active() const;
    TPaper* paper() const;

    // Recording goes on from the replayed state; false for a guarded stream
    // (recording then stays off) or when the manager could not switch.
    bool continueEventRecording(bool fromFile);
    // The recorded events as an event file; with lock the guard is set in a
    // copy of the stream, the recording stream itself is never changed.
    // False with the warning's text in err when refused or not written.
    bool exportEvent(const std::string& path, bool lock, std::string* err = nullptr);

    std::string eventPath;
    TEventPacket eventPacket;
    bool eventProtected = false;
    int32_t FQzeCount = 0;
    TEventCodeCount m_info{};
    bool m_eventStop = false;
    uint32_t m_eventThen = 0;
    uint32_t eventPlayStartTime = 0;
    std::array<std::unique_ptr<TMTC>, 10> FIndexImages;
    TEventReportParam report;
    bool ended = false;
    // Called once when the replay ended (after the report values are set).
    std::function<void(TEventReplay&)> onEnd;

    // What the last played step asked to be redrawn (the player's playUpdt
    // bits; a legacy step's refresh flag gives updtRefresh): the window
    // repaints for updtRefresh only, a stroke having repainted its own parts.
    void refreshAfterStep(uint8_t updt);
    uint8_t lastStepUpdt = 0;
    // The foreground the palette was last shown (none before the first stroke).
    std::optional<uint32_t> m_thenColor;

private:
    void endReplay(uint32_t now, uint32_t played, bool stopped);
    // A legacy stream ended (or was cut): new events append to it, the paper
    // leaves the oldest procedure.
    void endLegacy(bool stopped);
    eEvPlayStat stepQZE();
    // The palette shows the replayed stroke when it changed (brush: from
    // the stroke itself), and the colours fg, bg when fg changed.
    void showPlayStroke(TStroke& s, bool brush, uint32_t fg, uint32_t bg);
    bool m_legacy = false;
    uint16_t m_lastInst = 0;  // the legacy command the last step played (0 within a stroke)

    TDrawWindow& m_win;
    bool _insideEventPlay = false;
};
