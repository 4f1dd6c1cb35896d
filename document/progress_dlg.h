// The modeless progress window long document operations show. The window
// belongs to the shell; the core reaches it through this interface, and until
// the shell installs its own, opening gives a window that shows nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace progDlg {

class TProgressDlg {
public:
    virtual ~TProgressDlg() = default;
    // Advances the progress by n steps.
    virtual void incStep(int32_t n) = 0;
    // Sets the second message line and repaints at once.
    virtual void setMsg2(const std::string& msg) = 0;
    // Starts the bar over: steps (at least 1) and the value reached.
    virtual void reset(int32_t /*steps*/, int32_t /*value*/) {}
};

class IProgressDlgOpener {
public:
    virtual ~IProgressDlgOpener() = default;
    // A window over the main window showing title and msg with steps steps;
    // nullptr when it cannot be made. Destroying it closes it.
    virtual std::unique_ptr<TProgressDlg> open(int32_t steps, const std::string& title, const std::string& msg) = 0;
};

// Never nullptr: without an installed opener, or when the installed one
// fails, a window that does nothing.
std::unique_ptr<TProgressDlg> openProgressDlg(int32_t steps, const std::string& title, const std::string& msg);
// Answers the previous opener; nullptr restores the silent default.
std::shared_ptr<IProgressDlgOpener> install(std::shared_ptr<IProgressDlgOpener> opener);

}  // namespace progDlg
