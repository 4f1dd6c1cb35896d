// The screen from Qt: the virtual desktop of the primary screen and the frame
// rectangle of top-level widgets (window handles are QWidget pointers).
#pragma once

#include "platform/screen.h"

class QWidget;

namespace platform {

inline TWindowHandle windowHandleOf(QWidget* w) { return static_cast<TWindowHandle>(w); }
inline QWidget* widgetOf(TWindowHandle h) { return static_cast<QWidget*>(h); }

class QtScreen : public IScreen {
public:
    sBox virtualScreen() override;
    sSize primaryScreenSize() override;
    bool windowRect(TWindowHandle window, sBox& box) override;
    bool moveWindow(TWindowHandle window, TPoint pos) override;
};

}  // namespace platform
