// The program's message boxes as the core shows them: the warning box and the
// confirmation box. zbConfig (platform/zb_config.h) adds the default caption
// and the batch-mode rule on top.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/window_handle.h"

namespace platform {

// Buttons of a confirmation box (bits of TMsgDlgButtons).
enum TMsgDlgBtn : int { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };
using TMsgDlgButtons = uint32_t;
constexpr TMsgDlgButtons msgButton(TMsgDlgBtn b) { return TMsgDlgButtons(1) << b; }
constexpr TMsgDlgButtons mbYesNo = msgButton(mbYes) | msgButton(mbNo);
constexpr TMsgDlgButtons mbYesNoCancel = mbYesNo | msgButton(mbCancel);
constexpr TMsgDlgButtons mbOKCancel = msgButton(mbOK) | msgButton(mbCancel);

// Modal results.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

class IMessageBoxes {
public:
    using Interface = IMessageBoxes;
    virtual ~IMessageBoxes() = default;
    // A modal box with the exclamation icon and OK. parent nullptr: the active
    // window, else the main window, else none.
    virtual void warning(const std::string& text, TWindowHandle parent, const std::string& caption) = 0;
    virtual void information(const std::string& text, const std::string& caption) = 0;
    // A modal confirmation box with the given buttons; answers the mr... value.
    virtual int confirm(const std::string& text, const std::string& caption, TMsgDlgButtons buttons) = 0;
};

// The installed implementation (by default: the text goes to the debugger
// output and confirmations answer as in batch mode).
IMessageBoxes& messageBoxes();
std::shared_ptr<IMessageBoxes> install(std::shared_ptr<IMessageBoxes> impl);

}  // namespace platform
