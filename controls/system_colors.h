// The system colours as TColor32 globals (alpha 255), filled once at start-up
// by the appearance manager from the widget palette, and the translucent
// colours derived from them. Every control reads them when it paints.
#pragma once

#include "raster/appearance_math.h"

namespace Appearance {

extern TColor32 cl3DDkShadow32, clBtnFace32, clBtnHighlight32, cl3DLight32, clBtnShadow32, clActiveBorder32,
    clActiveCaption32, clAppWorkSpace32, clBackground32, clBtnText32, clCaptionText32, clGradientActiveCaption32,
    clGradientInactiveCaption32, clGrayText32, clHighlight32, clHighlightText32, clHotLight32, clInactiveBorder32,
    clInactiveCaption32, clInactiveCaptionText32, clInfoBk32, clInfoText32, clMenu32, clMenuText32, clScrollBar32,
    clWindow32, clWindowFrame32, clWindowText32;

extern TColor32 clHighlightHalf32, clGrayTextHalf32, clBtnFaceClear32, clBtnFaceHalf32, clBtnFaceThird32,
    clBtnFaceTwoThirds32;

// The platform's system colour numbers.
enum TSysColorIndex : int {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
    COLOR_HOTLIGHT = 26,
    COLOR_GRADIENTACTIVECAPTION = 27,
    COLOR_GRADIENTINACTIVECAPTION = 28,
};

}  // namespace Appearance
