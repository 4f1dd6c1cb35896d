// The replay and recording commands of the main window: the replay wait
// entries, single step, pause and stop of the active window's replay, and
// stopping a document's recording.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "recording/event_mngr.h"

class IDrawWindowHost;
class QMdiArea;
class TDrawWindow;
class TEventReplay;
class TPaper;

namespace eventCmd {

constexpr int kWaitEntries = 6;
// The entry ticked for a wait (every value ticks exactly one): 0 for 0 or
// less, 1 for 1, 2 for 2..4, 3 for 5..8, 4 for 9..16, 5 for 17 or more.
int waitEntryOf(int32_t eventWait);
// The wait an entry sets: 0, 1, 4, 8, 16, 32.
int32_t waitValueOf(int entry);
// "ウェイトなし(&N)", "&1" .. "&5".
std::string waitCaption(int entry);

// One step from any state: resume, one replay step, pause again.
eEvPlayStat eventStep(TEventReplay& r, uint32_t now, int32_t eventWait);
// The pause command: pauses a running replay, resumes a paused one; answers
// the caption "イベント - 一時停止" or "イベント - 再生".
std::string togglePause(TEventReplay& r);

// Ends the recording of the paper's events for good. With msg the user
// confirms first (ok answers the OK/Cancel question, save the Yes/No one,
// exportEvents saves); false when refused.
bool eventStopRecording(TPaper& paper, bool msg, const std::function<bool()>& ok,
                        const std::function<bool()>& save, const std::function<bool()>& exportEvents);

// True for the extensions of the event files (.le5/.kne, .le4/.kr4, .le3/.kr3,
// .les, .qze).
bool isEventFileName(const std::string& path);
// A version-1.1 stream (.qze): decoded command by command.
bool isLegacyEventFileName(const std::string& path);
// A new window in area replaying the event file at path (paused when asked);
// nullptr, with the start's warning shown, when the replay cannot start.
TDrawWindow* openEventWindow(QMdiArea* area, IDrawWindowHost* host, const std::string& path, bool paused);
// The replay of a window that openEventWindow made; nullptr for any other.
TEventReplay* replayOf(const TDrawWindow* w);
// One timer or idle step of the window's replay; at the end the playback
// report is shown.
void replayTick(TDrawWindow& w);

}  // namespace eventCmd
