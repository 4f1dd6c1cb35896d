/*
 * Opens progress windows through one process-wide opener slot, falling back to a do-nothing window
 * when no opener is installed or it returns nullptr.
 */
#include "document/progress_dlg.h"

#include <utility>

namespace progDlg {

namespace {

class SilentDlg : public TProgressDlg {
public:
    void incStep(int32_t) override {}
    void setMsg2(const std::string&) override {}
};

std::shared_ptr<IProgressDlgOpener>& installed()
{
    // Function-local static, so it is created on first use.
    static std::shared_ptr<IProgressDlgOpener> s;
    return s;
}

}  // namespace

std::unique_ptr<TProgressDlg> openProgressDlg(int32_t steps, const std::string& title, const std::string& msg)
{
    if (auto opener = installed())
        if (auto dlg = opener->open(steps, title, msg)) return dlg;
    return std::make_unique<SilentDlg>();
}

std::shared_ptr<IProgressDlgOpener> install(std::shared_ptr<IProgressDlgOpener> opener)
{
    // Hands back the previous opener so the caller can reinstall it.
    return std::exchange(installed(), std::move(opener));
}

}  // namespace progDlg
