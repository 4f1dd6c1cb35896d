// The gates of the main window's commands. A gate is answered from a
// snapshot of the active window's state (SGateFacts), so asking it changes
// nothing: the stroke sync that the window's own edit gate performs happens
// where a command runs (runGated), not while menus are refreshed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QObject;
class TDrawWindow;

namespace mainCmd {

// What the gates read of the active window, its paper and the application.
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
    bool freeTransform = false;  // a free transform is active
    bool maskHasPixels = false;  // the active mask holds pixels
    // Command-specific facts.
    bool hasFileName = false;
    bool modified = false;
    bool clipboardImage = false;
    bool hasPrinter = false;
};

enum class EGate : std::uint8_t { Doc, View, File, Edit, EditNet, Select, SelectNet, CopyImage, CopyLayer, NoFT };

// The window's edit gate without its side effect.
bool canAcceptEdit(const SGateFacts& f, bool netOK, bool playOK, bool needPause);
bool gateOpen(EGate g, const SGateFacts& f);

// Requirements of one command, all of which must hold.
enum : std::uint32_t {
    rqFile = 1u << 0, rqView = 1u << 1, rqEdit = 1u << 2, rqEditNet = 1u << 3, rqNoFT = 1u << 4,
    rqCanSave = 1u << 5, rqFileName = 1u << 6, rqModified = 1u << 7, rqClipImage = 1u << 8,
    rqPrinter = 1u << 9,
    // The window or dialog the command runs does not exist yet: never enabled.
    rqMissing = 1u << 31,
};
bool commandEnabled(std::uint32_t requirements, const SGateFacts& f);

// One action of the main window: its name, caption, shortcut and gate.
struct SCommandDef {
    const char* name;
    int captionId;      // 0: the caption is set at start-up
    const char* shortcut;
    std::uint32_t requirements;
};
const std::vector<SCommandDef>& fileCommands();

// The state of the active window, read without changing it.
SGateFacts factsOf(const TDrawWindow* w, bool modalLoop, bool batch);

// An action bound to its gate: the update pass enables it from the facts;
// triggered, it runs only when the gate still holds (refused silently).
struct SGatedAction {
    QAction* action = nullptr;
    std::uint32_t requirements = 0;
};
class TCommandSet {
public:
    using FactsFn = std::function<SGateFacts()>;
    explicit TCommandSet(FactsFn facts) : FFacts(std::move(facts)) {}
    // Creates the action of def under parent and binds run to it.
    QAction* add(QObject* parent, const SCommandDef& def, std::function<void()> run);
    // Enables every action from one snapshot.
    void update() const;
    QAction* find(const char* name) const;
    const std::vector<SGatedAction>& actions() const { return FActions; }

private:
    FactsFn FFacts;
    std::vector<SGatedAction> FActions;
};

}  // namespace mainCmd
