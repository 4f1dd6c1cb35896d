// The settings a main window under test starts from: the current settings
// version, a plain 800 x 600 window at the origin, no tablet.
#pragma once

#include "shell/app_profile.h"

inline void useMainFormTestProfile()
{
    CAppProfile& p = appProfile();
    p.appVerID = 20;
    p.mainWinMax = false;
    p.childWinMax = false;
    p.mainWinPos = {0, 0};
    p.mainWinSize = {800, 600};
    p.ignoreTablet = true;
}
