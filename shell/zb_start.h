// The program's start and end (the main block): display test, command line,
// single instance, profile start-up, the main window and its message loop,
// profile exit, and the lock given up last.
#pragma once

#include <string>
#include <vector>

#include "shell/main_form_iface.h"

class QWidget;

namespace zbConfig {

class TInstanceServer;

// The whole run; answers the process exit code (in a batch mode, the
// status the batch run ended with).
int runProgram(int argc, char** argv, const TMainFormFactory& createMainForm);

// Picks the window-system plugin before the application object exists: a
// batch mode without a display runs offscreen; with an X display the xcb
// plugin is preferred (absolute window positions). QT_QPA_PLATFORM set by the
// user wins.
void prepareQpaPlatform(int argc, char** argv);

// Display test, switches and the single-instance rule (needs the application
// object). 1: end at once; kStartError: end at once, the command line being
// in error (a value that is no number); 0: start as the running instance;
// -1: start without the rule; -2: start as a further instance. displayDepth:
// bits per pixel of the display, 0 for the primary screen's.
inline constexpr int kStartError = 2;
int parseCommandLine(const std::vector<std::string>& args, int displayDepth = 0);
// The exit code of a run that ends with a start-up error.
inline constexpr int kStartErrorExitCode = 2;

// The arguments of this run (program name not included) and its file names
// in command-line order.
const std::vector<std::string>& commandLineArgs();
std::vector<std::string> commandLineFiles();

// The single-instance listener of this run; nullptr when it holds no lock.
TInstanceServer* instanceServer();

bool appInitialize();
// The core's progress windows open over mainWindow with the version caption
// and the file dialogs' preview switch is the profile's; nullptr undoes both.
void installDocumentDialogs(QWidget* mainWindow);
void appFinalize();
void releaseInstanceMutex();

// The desktop opens a local file or a web address; true when it took it.
bool shellOpen(const std::string& path);
bool openURL(const std::string& url);

}  // namespace zbConfig
