/*
 * Routes user messages to the innermost THeldWarnings, to debug output in batch mode, or to the
 * installed IMessageBoxes. One static BatchState holds the batch flag, the render status, the quit
 * callback and the top of the held-warnings stack. In batch mode the first warning sets
 * kRenderStatusWarning and calls the quit callback, while confirmations get the most cautious
 * button offered. The default boxes only print and answer mrNone, which confirmDlg treats as
 * unanswered.
 */
#include "platform/zb_config.h"

#include <algorithm>
#include <utility>

#include "platform/debug_out.h"
#include "platform/fakes.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "platform/scoped_install.h"

namespace platform {

namespace {
// Answers without showing anything: for runs without a user.
class SilentMessageBoxes : public IMessageBoxes {
public:
    void warning(const std::string& text, TWindowHandle, const std::string&) override
    {
        exUtils::debugOut((text + "\n").c_str());
    }
    void information(const std::string& text, const std::string&) override
    {
        exUtils::debugOut((text + "\n").c_str());
    }
    int confirm(const std::string& text, const std::string&, TMsgDlgButtons) override
    {
        exUtils::debugOut((text + "\n").c_str());
        // mrNone tells confirmDlg that nobody answered, so it falls back to unattendedAnswer.
        return mrNone;
    }
};
}  // namespace

IMessageBoxes& messageBoxes() { return ServiceSlot<IMessageBoxes, SilentMessageBoxes>::get(); }

std::shared_ptr<IMessageBoxes> install(std::shared_ptr<IMessageBoxes> impl)
{
    return ServiceSlot<IMessageBoxes, SilentMessageBoxes>::exchange(std::move(impl));
}

}  // namespace platform

namespace zbConfig {

namespace {
struct BatchState {
    bool batch = false;
    int status = 0;
    TRenderQuitProc quit;
    // Top of the held-warnings stack; each THeldWarnings keeps the one it replaced.
    THeldWarnings* held = nullptr;
};
BatchState& state()
{
    static BatchState s;
    return s;
}

// The answer of a box nobody can click.
int unattendedAnswer(platform::TMsgDlgButtons buttons)
{
    using namespace platform;
    // No wins over Cancel, and Cancel over OK: a set holding No answers mrNo even when Cancel is
    // also present.
    if (buttons & msgButton(mbNo)) return mrNo;
    if (buttons & msgButton(mbCancel)) return mrCancel;
    if (buttons & msgButton(mbOK)) return mrOk;
    return mrCancel;
}

void stopRender()
{
    auto& s = state();
    // Only the first warning while the status is 0 sets it and calls quit; a status already set,
    // including one from setRenderStatus, is kept.
    if (s.status != 0) return;
    s.status = kRenderStatusWarning;
    if (s.quit) s.quit(s.status);
}
}  // namespace

std::string warningCaption()
{
    return zbRes::loadString(zbStr::S_WARNING) + " (" + zbRes::loadString(zbStr::S_PRODUCT_NAME) + ")";
}

void showWarning(const std::string& text) { showWarningBox(text); }

// Construction makes this the innermost collector and destruction restores the outer one, so
// collectors must end in reverse order of creation.
THeldWarnings::THeldWarnings() : m_outer(std::exchange(state().held, this)) {}

THeldWarnings::~THeldWarnings() { state().held = m_outer; }

// Hands over the collected texts and leaves the list empty.
std::vector<std::string> THeldWarnings::take() { return std::exchange(m_texts, {}); }

void showWarningBox(const std::string& text, platform::TWindowHandle parent, const std::string& caption)
{
    if (THeldWarnings* held = state().held) {
        // Repeated texts are dropped and first-seen order is kept; held warnings neither reach
        // debug output nor stop the render.
        if (std::find(held->m_texts.begin(), held->m_texts.end(), text) == held->m_texts.end())
            held->m_texts.push_back(text);
        return;
    }
    if (state().batch) {
        exUtils::debugOut((text + "\n").c_str());
        stopRender();
        return;
    }
    platform::messageBoxes().warning(text, parent, caption.empty() ? warningCaption() : caption);
}

void showInformation(const std::string& text)
{
    if (state().batch) {
        exUtils::debugOut((text + "\n").c_str());
        return;
    }
    platform::messageBoxes().information(text, zbRes::loadString(zbStr::S_PRODUCT_NAME));
}

int confirmDlg(const std::string& msg, platform::TMsgDlgButtons buttons)
{
    if (state().batch) return unattendedAnswer(buttons);
    int r = platform::messageBoxes().confirm(msg, zbRes::loadString(zbStr::S_CONFIRM), buttons);
    // A box that answers mrNone gets the same answer as an unattended run.
    return r == platform::mrNone ? unattendedAnswer(buttons) : r;
}

int confirmYesNoCancel(const std::string& text) { return confirmDlg(text, platform::mbYesNoCancel); }

void setBatchMode(bool on) { state().batch = on; }
bool isBatchMode() { return state().batch; }
int renderStatus() { return state().status; }
void setRenderStatus(int status) { state().status = status; }
// stopRender calls the procedure only when it is set.
void setRenderQuitProc(TRenderQuitProc proc) { state().quit = std::move(proc); }

}  // namespace zbConfig
