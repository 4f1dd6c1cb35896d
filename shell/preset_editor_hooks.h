// Binds the gradient and tone editors to the main window: the preset lists
// open them, the gradient editor starts with the palette's drawing colours,
// and the tone editor takes a bitmap pattern from the active document.
#pragma once

class TMainForm;

namespace presetEditorHooks {
void install(TMainForm& main);
// Drops every hook that reaches the main window.
void remove();
}  // namespace presetEditorHooks
