// The main window's commands: every action with its caption, shortcut and
// enable rule, the menus they sit in, and the gates the rules are built from.
//
// A gate is answered from a snapshot of the active window's state
// (SGateFacts), so asking it changes nothing: the stroke sync that the
// window's own edit gate performs happens where a command runs, not while
// menus are refreshed. Every action is enabled (and ticked) from one snapshot
// per update; a triggered action checks its rule again and does nothing when
// the rule no longer holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class TDrawWindow;

namespace mainCmd {

// What the rules read of the active window, its paper and the application.
struct SGateFacts {
    bool doc = false;            // a document window is active
    bool stroking = false;       // a stroke is under way in it or its player
    bool keyOnly = false;        // a keyboard-only operation holds it
    bool modalLoop = false;      // the main window's hooked modal loop runs
    bool batch = false;          // a batch render or viewer mode runs
    bool level1 = false;         // the paper draws with the paint-level-1 procedure
    bool playing = false;        // a replay runs (running or paused)
    bool paused = false;         // the replay waits
    bool network = false;        // the paper is not in normal mode
    bool locked = false;         // the paper holds a guarded replay and may not be saved
    bool freeTransform = false;  // a free transform is active
    bool maskHasPixels = false;  // the active mask holds pixels
    // Command-specific facts.
    bool hasFileName = false;
    bool modified = false;
    bool clipboardImage = false;
    bool hasPrinter = false;
    bool homePage = false, uploadPage = false;  // the build gave the page's address
    bool help = false;                          // a help page or its address exists
    bool layerUndo = false, layerRedo = false;  // the active layer's history (gate aside)
    bool maskEnabled = false;                   // the selection is in use (bEnbMask)
    bool eventProtected = false;                // the document's event stream is guarded
    bool recording = false;                     // the document records events
    bool legacyReplay = false;                  // the replay is a version-1.1 stream
    bool layerProtected = false;                // the active layer's transparency is protected
    bool layerVisible = false;
    bool layerExtended = false;  // the active layer's image is larger than the paper
    bool canLayerAdd = false;
    int layerCount = 0, visibleCount = 0;
    bool clippingLayer = false, clippingGroup = false;
    bool combLower = false, bindVisible = false, flatten = false;
    int maskCount = 0;
    bool activeMask = false, maskExtended = false;
    bool visCanvasCol = false, canvasWhite = false, visBGPat = false, visMask = false, visGrid = false;
    bool reverse = false, smoothZoom = false, snap = false, snapGrid = false;
    bool unitZoom = true, canZoomAuto = false, maximised = false;
    int docCount = 0;
    bool repeatFilter = false;  // a filter was applied in this run
    int eventWait = 0;
    bool strokeProtects = false;  // the palette's stroke protects transparency
    bool toolVisible = false;     // the tool palette window is shown
    std::uint16_t panelsShown = 0;  // bit k: panel k is the shown tab of an open pane in a shown window
};

enum class EGate : std::uint8_t { Doc, View, File, Edit, EditNet, Select, SelectNet, CopyImage, CopyLayer, NoFT };

// The window's edit gate without its side effect.
bool canAcceptEdit(const SGateFacts& f, bool netOK, bool playOK, bool needPause);
bool gateOpen(EGate g, const SGateFacts& f);

// Requirements of one command, all of which must hold.
using TRequire = std::uint64_t;
enum : TRequire {
    rqFile = 1ull << 0, rqView = 1ull << 1, rqEdit = 1ull << 2, rqEditNet = 1ull << 3, rqNoFT = 1ull << 4,
    rqCanSave = 1ull << 5, rqFileName = 1ull << 6, rqModified = 1ull << 7, rqClipImage = 1ull << 8,
    rqPrinter = 1ull << 9, rqDoc = 1ull << 10, rqSelect = 1ull << 11, rqSelectNet = 1ull << 12,
    rqCopyImage = 1ull << 13, rqCopyLayer = 1ull << 14,
    rqCanUndo = 1ull << 15, rqCanRedo = 1ull << 16, rqUndoOrRedo = 1ull << 17,
    rqMaskEnable = 1ull << 18,     // the selection is in use and holds pixels
    rqNotProtected = 1ull << 19,   // the event stream is not guarded
    rqDeleteRule = 1ull << 20,     // clear: a selection to clear, or Edit/net
    rqLayerUnprotected = 1ull << 21,
    rqVisCanvasCol = 1ull << 22,
    rqNewLayer = 1ull << 23,       // no replay, normal mode, one more layer fits
    rqLayerDelete = 1ull << 24, rqSplitLayer = 1ull << 25, rqClipGroup = 1ull << 26,
    rqCombLower = 1ull << 27, rqBindVisible = 1ull << 28, rqFlatten = 1ull << 29,
    rqLayerVisible = 1ull << 30,
    rqVisOnly = 1ull << 31,        // the active layer is not the only visible one
    rqSomeHidden = 1ull << 32, rqSomeVisible = 1ull << 33, rqLayerExtended = 1ull << 34,
    rqMaskSlots = 1ull << 35, rqMaskExtended = 1ull << 36, rqActiveMask = 1ull << 37,
    rqNotUnitZoom = 1ull << 38, rqCanZoomAuto = 1ull << 39, rqNotMaximised = 1ull << 40,
    rqCanvasWhite = 1ull << 41, rqCanvasHidden = 1ull << 42,
    rqCanSaveEvent = 1ull << 43,   // recording, not guarded
    rqRecording = 1ull << 44,      // recording and no replay
    rqPausable = 1ull << 45,       // a current-format replay runs
    rqPlaying = 1ull << 46,
    rqRepeatFilter = 1ull << 47, rqSeveralDocs = 1ull << 48,
    rqHomePage = 1ull << 49, rqUploadPage = 1ull << 50, rqHelp = 1ull << 51,
    rqNotLocked = 1ull << 52,      // no guarded replay holds the paper
    // The window or dialog the command runs does not exist yet: never enabled.
    rqMissing = 1ull << 63,
};
bool commandEnabled(TRequire requirements, const SGateFacts& f);

// What a ticked entry shows.
enum class ECheck : std::uint8_t {
    None, ProtectA, SelEnable, FlipHor, CanvasCol, BGPat, ViewSel, Grid, AA, Snap, SnapGrid, EventPause,
    Wait0, Wait1, Wait2, Wait3, Wait4, Wait5, ToolBox,
    // The palette's panels, in the palette's own order (TPaletteView).
    PanelOption, PanelNavigator, PanelInformation, PanelColor, PanelSwatch, PanelPenMtd, PanelLayer, PanelMask,
    PanelEvent, PanelLoupe, PanelZB5Option,
};
bool commandChecked(ECheck c, const SGateFacts& f);

// One action of the main window: its name, caption, shortcut and rule.
struct SCommandDef {
    const char* name;
    int captionId;  // 0: the caption is set at start-up
    const char* shortcut;  // keys separated by "; ", the one the menu shows first
    TRequire requirements;
    ECheck check = ECheck::None;
};
// Every action, menu by menu.
const std::vector<SCommandDef>& allCommands();
// The File and Help menus' actions and the application entries of the Edit menu.
std::vector<SCommandDef> fileCommands();
const SCommandDef* findCommand(const std::string& name);

// The menu bar: each menu's caption and entries in order. An entry is an
// action's name, "-" for a separator, ">" + a caption id for the start of a
// submenu, "<" for its end, and "@mru" where the recent-file list goes.
struct SMenuDef {
    int captionId;
    std::vector<std::string> entries;
};
const std::vector<SMenuDef>& menuLayout();

// The state of the active window, read without changing it.
SGateFacts factsOf(const TDrawWindow* w, bool modalLoop, bool batch);

// An action bound to its rule: the update pass enables it from the facts;
// triggered, it runs only when the rule still holds (refused silently).
struct SGatedAction {
    QAction* action = nullptr;
    TRequire requirements = 0;
    ECheck check = ECheck::None;
};
class TCommandSet {
public:
    using FactsFn = std::function<SGateFacts()>;
    explicit TCommandSet(FactsFn facts) : FFacts(std::move(facts)) {}
    // Creates the action of def under parent and binds run to it.
    QAction* add(QObject* parent, const SCommandDef& def, std::function<void()> run);
    // Enables and ticks every action from one snapshot; then afterUpdate.
    void update() const;
    QAction* find(const char* name) const;
    const std::vector<SGatedAction>& actions() const { return FActions; }
    std::function<void(const SGateFacts&)> afterUpdate;

private:
    FactsFn FFacts;
    std::vector<SGatedAction> FActions;
};

// Runs fn as a command: memory that runs out inside it (std::bad_alloc) ends
// it there. Once the work has unwound, one warning says so (text; a block
// warning still pending from the command gives way to it) and the program
// goes on. False when memory ran out.
bool runCommand(const std::function<void()>& fn, const std::string& text);
// The warning of a command that ran out of memory.
std::string outOfMemoryText();

// Builds the menus of menuLayout on bar from the set's actions (names the set
// does not know are skipped); the recent-file submenu, when asked for, is
// created at "@mru" and returned in mru.
void buildMenus(QMenuBar* bar, const TCommandSet& set, QMenu** mru, int mruCaptionId);

}  // namespace mainCmd
