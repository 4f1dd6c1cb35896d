// The shell's warning and confirmation service.
// In a batch render or viewer mode no box is shown: a warning ends the running
// render with status 10 (the first status set stays; the shell reads it and
// may install a quit procedure), and a confirmation answers No (else Cancel,
// else OK) without asking, so that a headless run never waits for a click.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace zbConfig {

// "警告 (Lorvane)": the word for warning and the product name.
std::string warningCaption();

void showWarning(const std::string& text);
// An empty caption means the default one.
void showWarningBox(const std::string& text, platform::TWindowHandle parent = nullptr,
                    const std::string& caption = {});
void showInformation(const std::string& text);
int confirmDlg(const std::string& msg, platform::TMsgDlgButtons buttons);
// Yes, No and Cancel: answers 6, 7 or 2.
int confirmYesNoCancel(const std::string& text);

// While one lives, warnings are kept instead of shown, each text once, and
// take() hands them over: start-up holds them until its window is up, so
// that no box runs an event loop inside a half-built window and a set read
// twice is reported once. Scopes nest; the inner one takes what comes while
// it lives.
class THeldWarnings {
public:
    THeldWarnings();
    ~THeldWarnings();
    THeldWarnings(const THeldWarnings&) = delete;
    THeldWarnings& operator=(const THeldWarnings&) = delete;
    std::vector<std::string> take();

private:
    friend void showWarningBox(const std::string&, platform::TWindowHandle, const std::string&);
    THeldWarnings* m_outer;
    std::vector<std::string> m_texts;
};

// The status a render ends with when a warning stops it.
constexpr int kRenderStatusWarning = 10;

void setBatchMode(bool on);
bool isBatchMode();
// 0 while no render has been stopped.
int renderStatus();
void setRenderStatus(int status);
// Called once with the status when a warning stops a batch render.
using TRenderQuitProc = std::function<void(int status)>;
void setRenderQuitProc(TRenderQuitProc proc);

}  // namespace zbConfig
