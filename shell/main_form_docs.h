// What the main window asks of its document windows, in one place: the
// facts the hook and the timer read of the active window, and the commands
// they pass on (painting a tablet sample, ending a stroke, keys, undo,
// replay steps). Everything answers harmlessly when no window is active.
#pragma once

#include <cstdint>
#include <string>

#include "brush/engine_interfaces.h"

class QMdiSubWindow;
class TDrawWindow;
class TMTC;
class QWidget;
class TMainForm;

namespace mainDocs {

struct SDocFacts {
    bool exists = false;
    bool stroking = false;    // a stroke is under way (isStrokingNow)
    bool replaying = false;   // m_eventPlaying
    bool sizeMove = false;    // moved or sized by the user (m_bSizeMove)
    bool paperReady = false;  // the paper has a layer and a mask
    bool networkMode = false;
    bool normalMode = false;   // the paper is in PM_NORMAL
    bool canRefresh = false;   // the window's view may be refreshed now (canRefreshView)
    int width = 0, height = 0;
    std::uint64_t memAll = 0, memLayer = 0, memUndo = 0;  // only withMemory
    std::uint32_t lastStroke = 0;  // time of the last stroke begin or end (ms)
};

// withMemory: also the memory figures, which walk every layer's blocks (the
// status bar asks for them only while it shows them).
SDocFacts activeFacts(const TMainForm& m, bool withMemory = false);
// The widget whose rectangle is the active window's client area; nullptr without one.
QWidget* activeClient(const TMainForm& m);

void bindPalette(TMainForm& m);
// Forgets the host the document windows were given (they are gone).
void unbind(TMainForm& m);
bool openFile(TMainForm& m, const std::string& path);
// A new document window: one layer (transparent or white), the name as its
// caption; nullptr when it cannot be made.
QMdiSubWindow* createNewDocument(TMainForm& m, int w, int h, const std::string& name, bool transparent, int dpi);
// The same, untitled, white, 72 pixels per inch.
QMdiSubWindow* newDocument(TMainForm& m, int w, int h);
// A picture (a scan) as a new untitled one-layer document; dpi 0 is 72. From
// the clipboard it takes the copied layer's attributes and selection box.
QMdiSubWindow* newImageDocument(TMainForm& m, const TMTC& img, int dpi, bool fromClipboard = false);
// A new window replaying the event file at path; nullptr when it cannot start.
TDrawWindow* openEventWindow(TMainForm& m, const std::string& path, bool paused);
// A new window holding the clipboard's image; false without one.
bool newFromClipboard(TMainForm& m);
bool canUndo(TMainForm& m, bool redo);
void undo(TMainForm& m, bool redo);
void switchPaintLevel(TMainForm& m, evBrush::ePaintLevel level);

void updateControls(TMainForm& m);

// The stroke road with a tablet sample in screen coordinates.
void tabletPaint(TMainForm& m, float x, float y, float pressure);
void tabletStrokeEnd(TMainForm& m, float x, float y);
void setAutoScroll(TMainForm& m, bool on);

// One replay step of the active window; the palette's views after a change.
void replayStep(TMainForm& m);
void refreshPaletteViews(TMainForm& m, bool masks);
// Every window's own timer (the marching ants).
void animateAllWindows(TMainForm& m);
// The active window learns activation and focus changes.
void activateWindow(TMainForm& m, bool on);

}  // namespace mainDocs
