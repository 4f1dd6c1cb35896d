// Helpers the preset editors share: a value model set up in one call, the
// linear mapping between a model and a slider (position = (value - minimum)
// / (maximum - minimum)), and each editor's list display type, remembered
// in the profile from one run to the next.
#pragma once

#include "controls/list_view.h"
#include "controls/num_mngr.h"
#include "toolpalette/palette_profile.h"

namespace editorValues {

inline void setValueModel(TNumMngr& n, float value, float lo, float hi, float def, float centre)
{
    n.SetValues(nullptr, value, lo, hi);
    n.SetValueDefault(def);
    n.SetValueCenter(centre);
    n.SetWraps(nullptr, false, lo, hi);
}

inline float linearPos(const TNumMngr& n)
{
    const float span = n.ValueMax() - n.ValueMin();
    return span > 0 ? (n.Value() - n.ValueMin()) / span : 0.0f;
}

inline void fromLinearPos(TNumMngr& n, float p) { n.SetValue(p * (n.ValueMax() - n.ValueMin()) + n.ValueMin()); }

// The remembered display type of an editor's list (editor: 0 brushes,
// 1 nibs, 2 tones, 3 gradients) onto the list, when the list shows it; only
// the low byte counts, and -1 (nothing remembered) keeps the list's own.
inline void restoreListType(TzBListView& L, int editor)
{
    const int32_t t = paletteProfile::get().presetEditorListType(editor) & 0xFF;
    if (t < 16 && L.isSupported(TListViewType(t))) L.SetViewType(TListViewType(t));
}

inline void storeListType(const TzBListView& L, int editor) { paletteProfile::get().presetEditorListType(editor) = L.FType; }

}  // namespace editorValues
