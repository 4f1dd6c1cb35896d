// Where the preset pop-ups keep their display type, client size and
// preview height from one opening, and one run, to the next: the settings
// profile's fields, which the profile installs (without it the pop-ups keep
// them for the run only). No Qt here, so that the profile can include it.
#pragma once

#include <cstdint>

#include "raster/geometry.h"

// The swatch pop-up keeps nothing; the gradient and tone kinds keep their
// preview height as well.
enum TPresetPopupKind : uint8_t { ppkSwatch, ppkBrush, ppkNib, ppkGradient, ppkTone };

// A kind's fields: a TListViewType, the client size, a TPopupPreviewHeight
// (nullptr for a kind without it). Values out of range are ignored when read.
struct SPresetPopupSettings {
    int32_t* listType = nullptr;
    sSize* size = nullptr;
    int32_t* previewHeight = nullptr;
};

namespace presetPopup {

using TSettingsSource = SPresetPopupSettings (*)(TPresetPopupKind);
void installSettings(TSettingsSource source);
SPresetPopupSettings settingsOf(TPresetPopupKind kind);

}  // namespace presetPopup
