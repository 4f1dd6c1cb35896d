// The document window's accelerators: the keys it takes before the palette's
// shortcuts see them (zoom, window switching, fill and clear, pause of a
// replay, the end of a free transform, a new layer, filter repeat, arrows and
// Enter/Esc for the current tool). The keys are a table; what lies outside
// the window (the main window's commands, the replay, the free transform)
// comes in through SDrawKeyOps, whose empty slots do nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "brush/tool_vocab.h"

class TDrawWindow;

namespace drawKeys {

// What a key asks for.
enum class EKeyAction : std::uint8_t {
    deleteOrClear,  // the selection deleted, or the active layer cleared
    togglePause,    // the replay paused or resumed
    transformEnd,   // Esc discards, Enter applies the free transform
    toolKey,        // the current tool's key-down
    selectFill,     // the selection filled (Shift: background colour)
    filterRepeat,
    newLayer,
    zoomIn,
    zoomOut,
    switchWindow,  // the next document window (Shift: the previous one)
};

// When a row applies, besides its modifiers.
enum class EKeyCond : std::uint8_t {
    always,
    noTransform,   // no free transform runs
    replayNoCtrl,  // a replay runs and Ctrl is up
    transform,     // a free transform runs
    toolKeyMove,   // no force-end, the window unfocused, a key-move tool current
    unfocused,     // no force-end and the window unfocused
    notMinimised,
};

// Modifier bits of a row.
enum : std::uint8_t { kmShift = 1, kmAlt = 2, kmCtrl = 4 };

struct SAccelRow {
    int vkey;
    std::uint8_t mods;    // these must be held...
    std::uint8_t modsUp;  // ...and these up
    EKeyCond cond;
    EKeyAction action;
    bool taken;  // the answer when the row acts (delete and fill answer their own result)
};

// In the order the rows are tried: for one key the first row whose
// modifiers and condition hold decides.
extern const std::array<SAccelRow, 23> accelTable;

struct SDrawKeyOps {
    std::function<bool(TDrawWindow&)> isFreeTransform;
    std::function<void(TDrawWindow&, bool apply)> transformEnd;
    // Deletes the selected area of the active layer; answers the paper's result.
    std::function<bool(TDrawWindow&)> selectDelete;
    std::function<void(TDrawWindow&)> togglePause;
    std::function<void()> filterRepeat;
    std::function<void(bool previous)> switchWindow;
    // Asks the main window to close (posted: the key handler returns first).
    std::function<void()> closeMain;
    // The shift state (platform::ss... bits) of the key message being
    // handled; empty: the keys held now are read.
    std::optional<std::uint32_t> shift;
};

// Bit 30 of the key data: the key was already down (an auto-repeat).
inline constexpr std::uint32_t kKeyRepeatBit = 1u << 30;

// True when the window took the key (the key route then stops).
bool checkKeyboardAccelarator(TDrawWindow& w, int vkey, std::uint32_t data, const SDrawKeyOps& ops);
// Alt+F4 on a document window closes the application; other keys: false.
bool checkSysKeyAccelarator(TDrawWindow& w, int vkey, std::uint32_t data, const SDrawKeyOps& ops);

// The selection of the active layer can be deleted: the active mask holds an
// image, masks are enabled and no keyboard-only operation runs.
bool canDeleteWithSelect(const TDrawWindow& w);
// The active layer's selection filled with color (recorded when rec; the
// edit gate asked first then); answers the paper's result.
bool doSelectFill(TDrawWindow& w, std::int32_t idx, std::uint32_t color, bool undo, bool rec);
// The selected part of the active layer deleted (its opacity taken by the
// selection's weight; the canvas colour on a protected layer), recorded.
bool doSelectDelete(TDrawWindow& w);
// A new layer of mode lm above the active one, recorded; false when the
// paper may not add one.
bool createLayer(TDrawWindow& w, int lm);

// ---- temporary tools: modifier keys held at a press lend another tool ----

// Whether the window's paper is in a free transform.
bool isFreeTransform(const TDrawWindow& w);
// Which temporary tool the held keys (Space, Alt, Ctrl, Shift, by the
// shortcut preference) ask for, as an input set and variant; false when none.
// noSelMove leaves out the move of the selection under the pointer.
bool chooseModifierTool(const TDrawWindow& w, std::uint8_t& set, std::int32_t& variant, bool noSelMove);
// The sub-kind the window shows now: its temporary one while it lasts, else
// the one the held keys ask for (not the selection's move, which the
// selection tools' own cursor shows), else the palette's.
TToolSubKind modifierSubKind(const TDrawWindow& w);
// The palette switches to the temporary tool (refused while one is in force,
// and during a replay for a tool that edits); the window takes its input.
bool enterTempTool(TDrawWindow& w, std::uint8_t set, std::int32_t variant);
// A press: the left button enters the chosen tool, the right one only a
// zoom, colour-pick or view-drag tool.
bool enterTempToolOnPress(TDrawWindow& w, bool right);

}  // namespace drawKeys
