// The navigator's value row under the preview: the zoom in per cent, the
// zoom buttons and the view angle in degrees. The view state lives in the
// bound window, the preview, the hand control and the two value models at
// once; the setters pass a value from the party it came from (Sender) on to
// all the others, guarded against coming back, converting the units on the
// way (the window turns the other way round than the palette shows it).
#pragma once

#include <cstdint>

#include <QWidget>

#include "controls/num_mngr.h"

class IPaletteProfile;
class QLabel;
class TLoupeControl;
class TNumLabelEditPopup;
class TToolForm;
class TzBGlyphButton;
class TzBGlyphLabel;

namespace navigatorPanel {
// The zoom as the window's fraction: its thirds, sixths and twelfths where
// the zoom is one of them, else thousandths.
void zoomFraction(float zoom, int32_t& num, int32_t& den);
// The zoom clamped to 1/16 .. 16.
float clampZoom(float zoom);
// The loupe's enlargement and centre cross from the profile and back (the
// profile keeps n for an enlargement of n: the loupe shows 1/n source pixels
// a pixel; a stored n below 1 reads as an enlargement of 2).
void loadLoupe(TLoupeControl& l, IPaletteProfile& p);
void saveLoupe(const TLoupeControl& l, IPaletteProfile& p);
}  // namespace navigatorPanel

class TNavigatorBar : public QWidget {
    Q_OBJECT
public:
    TNavigatorBar(TToolForm& form, QWidget* parent = nullptr);
    ~TNavigatorBar() override;

    // Sender: the bound window, the hand control, one of the two models, the
    // palette (&form) or a button.
    void SetDisplayScale(const void* Sender, float AValue);
    // AValue in radians, in the window's sense when the window sends it.
    void SetDisplayRotation(const void* Sender, float AValue);
    void FBtnZoomClick(QObject* Sender);
    // The window's smoothed display is off while a value is dragged or typed.
    void DisplayAntiOff();
    void DisplayAntiRestore();
    // The controls are usable while a window that allows view changes is bound.
    void UpdateControls();
    // The window's zoom and angle come in (nothing goes back).
    void FollowWindow();

    TNumMngr NumDispScale, NumDispRot;
    TzBGlyphLabel* FLblDispScale = nullptr;
    TzBGlyphLabel* FLblDispRot = nullptr;
    TNumLabelEditPopup* EdtDispScale = nullptr;
    TNumLabelEditPopup* EdtDispRot = nullptr;
    QLabel* StaticDispScale = nullptr;
    QLabel* StaticDispRot = nullptr;
    TzBGlyphButton* FBtnZoomOut = nullptr;
    TzBGlyphButton* FBtnZoomIn = nullptr;

private:
    void bindLabel(TzBGlyphLabel* l, TNumMngr* m);

    TToolForm& FForm;
};
