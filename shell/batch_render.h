// Batch render and viewer: one event file named on the command line is
// replayed without a user, the requested pictures and the statistics are
// written next to each other in the output folder, and the run ends with a
// status (the process exit code, also written to the controlling program's
// local socket when switch w names one).
//
// Status 8: done, every requested output written; 9: the guarded copy of the
// stream could not be saved; 10: the file could not be opened or played, or a
// warning came up, also for an output that could not be written (marker
// ".bad"); 11: a render was asked of a guarded stream (marker ".prt").
#pragma once

#include <string>

#include "recording/event_code.h"

class QMdiArea;
class TPaper;
class TEventReplay;
class TEventPacket;

namespace batchRender {

enum : int { rsDone = 8, rsResaveFailed = 9, rsBad = 10, rsProtected = 11 };

// The output folder (with a "/" added when missing) and the event file's
// name without folder and extension; without an output folder, the event
// file's own folder.
std::string outputBase(const std::string& outDir, const std::string& evpath);

// One "key\tcount\r\n" line per counted kind, in code order.
std::string statisticsText(const TEventCodeCount& info);

// The picture and statistics files the switches ask for (bmp, jpg, png, txt).
// Each one that cannot be written is warned of by name (ending a batch run
// with 10); false when one was not written.
bool writeOutputs(TPaper& paper, const TEventCodeCount& info, const std::string& base);

// Writes the guarded copy of the replayed stream as base + its extension;
// the event file itself is never written over. False when it failed.
bool saveGuardedCopy(TPaper& paper, const std::string& base, const std::string& evpath);
// The same for a version-1.1 stream: its end command appended, saved guarded
// as base + ".qze" (fails below the guard's minimum of events).
bool saveGuardedCopy(TEventPacket& legacy, const std::string& base, const std::string& evpath);

// Ends the run with code: the marker file (at most one per run), the viewer
// wait, the status to the controlling socket, then the event loop exits with
// code. Answers code.
int renderQuit(const std::string& evpath, int code);

// Starts the batch run of the first file named on the command line in a
// replay window of area (a render's window is in no area: none is shown, and
// an area's window lays out its title); the event loop ends with the status.
void start(QMdiArea* area);
// The replay and a window in no area go, while the main window's services
// they use still exist.
void releaseWindow();

}  // namespace batchRender
