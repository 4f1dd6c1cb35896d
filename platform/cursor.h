// The mouse cursor as the core sets it: one of the platform's standard
// cursors, by the ids the program uses.
#pragma once

#include <memory>

namespace platform {

enum : int {
    IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
    IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645,
    IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649, IDC_APPSTARTING = 32650, IDC_HELP = 32651,
};

class ICursor {
public:
    using Interface = ICursor;
    virtual ~ICursor() = default;
    // Shows the standard cursor at once. It lasts until the program goes back
    // to handling input, as the original platform's cursor did.
    virtual void setCursorById(int id) = 0;
};

// The installed implementation (by default nothing happens).
ICursor& cursor();
std::shared_ptr<ICursor> install(std::shared_ptr<ICursor> impl);

}  // namespace platform

namespace exUtils {
void setCursorById(int id);
// The hourglass (IDC_WAIT).
void setWaitCursor();
}  // namespace exUtils
