/*
 * Decides which main-window commands are enabled and ticked, declares every command with its rule,
 * lays out the menus, and builds the Qt actions and menus from them. factsOf samples a document
 * window into an SGateFacts record. commandEnabled and commandChecked turn those facts and a
 * command's requirement bits or check kind into enabled and ticked states. TCommandSet::add makes
 * one disabled QAction per definition, and TCommandSet::update re-evaluates every added action
 * from one fresh sample, so update must run whenever the window state may have changed. buildMenus
 * places only actions already added to the set, so the set must be filled before the menus are
 * built.
 */
#include "shell/main_commands.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <new>

#include "docwindow/draw_window.h"
#include "docwindow/draw_window_replay.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "platform/zb_config.h"
#include "raster/block_image.h"
#include "raster/ex_utils.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/event_commands.h"

namespace mainCmd {

// Every edit gate goes through here. No document, a batch run, level1 (a paper without the new
// draw procedure, or no paper at all), a stroke in progress, key-only mode or a modal loop always
// refuse. During a replay, playOK must allow editing, and needPause also demands that the replay
// be paused. Network mode refuses unless netOK. For example, playing and paused with playOK false
// gives false, and idle in network mode with netOK false gives false.
bool canAcceptEdit(const SGateFacts& f, bool netOK, bool playOK, bool needPause)
{
    if (!f.doc || f.batch || f.level1 || f.stroking || f.keyOnly || f.modalLoop) return false;
    if (f.playing) {
        if (!playOK) return false;
        if (needPause && !f.paused) return false;
    }
    return netOK || !f.network;
}

// The edit-like gates differ only in the three flags they pass. EditNet also admits network mode.
// CopyImage admits network mode and a running, unpaused replay. CopyLayer admits a replay only
// while it is paused. The Select gates add that the active mask has pixels and that key-only mode
// is off.
bool gateOpen(EGate g, const SGateFacts& f)
{
    switch (g) {
    case EGate::Doc: return f.doc;
    case EGate::View: return f.doc && !f.keyOnly;
    // File is open with no document, or with a document that is not in key-only mode.
    case EGate::File: return !f.doc || !f.keyOnly;
    case EGate::Edit: return canAcceptEdit(f, false, false, true);
    case EGate::EditNet: return canAcceptEdit(f, true, false, true);
    case EGate::Select: return canAcceptEdit(f, false, false, true) && f.maskHasPixels && !f.keyOnly;
    case EGate::SelectNet: return canAcceptEdit(f, true, false, true) && f.maskHasPixels && !f.keyOnly;
    case EGate::CopyImage: return canAcceptEdit(f, true, true, false);
    case EGate::CopyLayer: return canAcceptEdit(f, false, true, true);
    // NoFT closes only while the open document has a free transform in progress.
    case EGate::NoFT: return !(f.doc && f.freeTransform);
    }
    // Reached only for a value outside the enumeration.
    return false;
}

// A requirement is a bit mask, and the command is enabled only when the condition of every set bit
// holds. Zero therefore always enables, and rqMissing always disables. For example, rq = rqEdit |
// rqNoFT while a free transform is active fails on the rqNoFT row and gives false, even if the
// edit gate is open.
bool commandEnabled(TRequire rq, const SGateFacts& f)
{
    if (rq & rqMissing) return false;
    // Both gates are computed once because several rows below combine them with further facts.
    const bool edit = gateOpen(EGate::Edit, f), editNet = gateOpen(EGate::EditNet, f);
    // Undo and redo are asked like the window does: its edit gate with network mode allowed.
    const bool undoGate = editNet;
    // Each row pairs a requirement bit with whether its condition holds now. Every row is
    // evaluated even when rq names few bits, so a condition must stay cheap and free of side
    // effects.
    const struct {
        TRequire bit;
        bool open;
    } checks[] = {
        {rqFile, gateOpen(EGate::File, f)},
        {rqView, gateOpen(EGate::View, f)},
        {rqEdit, edit},
        {rqEditNet, editNet},
        {rqNoFT, gateOpen(EGate::NoFT, f)},
        // Saving needs a document that no replay, lock or network mode holds.
        {rqCanSave, edit && !f.locked},
        {rqFileName, f.doc && f.hasFileName},
        {rqModified, f.doc && f.modified},
        {rqClipImage, f.clipboardImage},
        {rqPrinter, f.hasPrinter},
        {rqDoc, f.doc},
        {rqSelect, gateOpen(EGate::Select, f)},
        {rqSelectNet, gateOpen(EGate::SelectNet, f)},
        {rqCopyImage, gateOpen(EGate::CopyImage, f)},
        {rqCopyLayer, gateOpen(EGate::CopyLayer, f)},
        {rqCanUndo, undoGate && f.layerUndo},
        {rqCanRedo, undoGate && f.layerRedo},
        {rqUndoOrRedo, undoGate && (f.layerUndo || f.layerRedo)},
        {rqMaskEnable, f.doc && f.maskEnabled && f.maskHasPixels},
        {rqNotProtected, f.doc && !f.eventProtected},
        {rqDeleteRule, (f.doc && !f.keyOnly && f.maskEnabled && f.maskHasPixels) || editNet},
        {rqLayerUnprotected, f.doc && !f.layerProtected},
        {rqVisCanvasCol, f.doc && f.visCanvasCol},
        {rqNewLayer, f.doc && !f.playing && !f.network && f.canLayerAdd},
        {rqLayerDelete, f.layerCount > 1},
        {rqSplitLayer, edit && !f.playing && f.maskEnabled && f.layerVisible && f.maskHasPixels},
        {rqClipGroup, f.doc && f.clippingGroup},
        {rqCombLower, f.doc && f.combLower},
        {rqBindVisible, f.doc && f.bindVisible},
        {rqFlatten, f.doc && f.flatten},
        {rqLayerVisible, f.doc && f.layerVisible},
        // Hide others has work to do unless the active layer is the only visible one.
        {rqVisOnly, f.doc && (f.visibleCount >= 2 || !f.layerVisible)},
        {rqSomeHidden, f.doc && f.visibleCount < f.layerCount},
        {rqSomeVisible, f.doc && f.visibleCount > 0},
        {rqLayerExtended, f.doc && f.layerExtended},
        {rqMaskSlots, f.maskCount > 1},
        {rqMaskExtended, f.doc && f.maskExtended},
        {rqActiveMask, f.doc && f.activeMask},
        {rqNotUnitZoom, f.doc && !f.unitZoom},
        {rqCanZoomAuto, f.doc && f.canZoomAuto},
        {rqNotMaximised, f.doc && !f.maximised},
        {rqCanvasWhite, f.doc && f.canvasWhite},
        {rqCanvasHidden, f.doc && !f.visCanvasCol},
        {rqCanSaveEvent, f.doc && f.recording && !f.eventProtected},
        {rqRecording, f.doc && f.recording && !f.playing},
        {rqPausable, f.doc && f.playing && !f.legacyReplay},
        {rqPlaying, f.doc && f.playing},
        {rqRepeatFilter, f.repeatFilter},
        {rqSeveralDocs, f.docCount > 1},
        {rqHomePage, f.homePage},
        {rqUploadPage, f.uploadPage},
        {rqHelp, f.help},
        {rqNotLocked, f.doc && !f.locked},
    };
    // A row whose bit is not requested is ignored, and the first requested row that fails decides
    // the result.
    for (const auto& c : checks)
        if ((rq & c.bit) && !c.open) return false;
    return true;
}

// Gives the tick shown on a checkable command. Apart from the tool box and ProtectA, each
// document-related tick is off when no document is open.
bool commandChecked(ECheck c, const SGateFacts& f)
{
    switch (c) {
    case ECheck::None: return false;
    case ECheck::ProtectA: return f.strokeProtects;
    case ECheck::SelEnable: return f.doc && f.maskEnabled;
    case ECheck::FlipHor: return f.doc && f.reverse;
    case ECheck::CanvasCol: return f.doc && f.visCanvasCol;
    case ECheck::BGPat: return f.doc && f.visBGPat;
    case ECheck::ViewSel: return f.doc && f.visMask;
    case ECheck::Grid: return f.doc && f.visGrid;
    case ECheck::AA: return f.doc && f.smoothZoom;
    case ECheck::Snap: return f.doc && f.snap;
    case ECheck::SnapGrid: return f.doc && f.snapGrid;
    case ECheck::EventPause: return f.doc && f.playing && f.paused;
    case ECheck::ToolBox: return f.toolVisible;
    case ECheck::PanelOption:
    case ECheck::PanelNavigator:
    case ECheck::PanelInformation:
    case ECheck::PanelColor:
    case ECheck::PanelSwatch:
    case ECheck::PanelPenMtd:
    case ECheck::PanelLayer:
    case ECheck::PanelMask:
    case ECheck::PanelEvent:
    case ECheck::PanelLoupe:
    // Each panel reads the bit of panelsShown at its distance from PanelOption in the enumeration,
    // so PanelOption reads bit 0. This relies on the panel enumerators staying consecutive and in
    // the same order as the bits.
    case ECheck::PanelZB5Option: return (f.panelsShown >> (int(c) - int(ECheck::PanelOption))) & 1u;
    case ECheck::Wait0:
    case ECheck::Wait1:
    case ECheck::Wait2:
    case ECheck::Wait3:
    case ECheck::Wait4:
    case ECheck::Wait5: {
        // Every value ticks exactly one entry.
        return eventCmd::waitEntryOf(f.eventWait) == int(c) - int(ECheck::Wait0);
    }
    }
    // Reached only for a value outside the enumeration.
    return false;
}

namespace {

using namespace zbStr;

// kEditLock combines the edit gate, which refuses network mode, with the no-free-transform rule.
constexpr TRequire kEditLock = rqEdit | rqNoFT;
// kEditNetLock is the same, except that it also admits network mode.
constexpr TRequire kEditNetLock = rqEditNet | rqNoFT;
// kFilter has exactly the bits of kEditNetLock and is named separately for the filter rows.
constexpr TRequire kFilter = rqEditNet | rqNoFT;

}  // namespace

// The rules as the commands define them; a command the main window has no
// routine for is disabled where it is bound (rqMissing).
const std::vector<SCommandDef>& allCommands()
{
    // Built once, on the first call. Each row holds the name, the caption string id, the shortcut
    // text, the requirement bits and an optional check kind. A caption id of 0 leaves the action
    // without text, and an empty shortcut gives it no keys. The name becomes the action's object
    // name, which menus and find match exactly and case-sensitively. findCommand hands out
    // pointers into this vector, and they stay valid because the vector is static and never
    // changed.
    static const std::vector<SCommandDef> kCommands = {
        // ---- File
        {"ActFileNew", S_MAIN_ACT_FILE_NEW, "Ctrl+N", rqFile | rqNoFT},
        {"ActFileNewFromCB", S_CMD_FILE_NEW_FROM_CB, "Ctrl+Shift+V", rqClipImage | rqNoFT},
        {"ActFileOpen", S_CMD_FILE_OPEN, "Ctrl+O", rqFile | rqNoFT},
        {"ActEventOpen", S_EVCMD_OPEN, "Ctrl+Alt+O", rqFile | rqNoFT},
        {"ActFileClose", S_MAIN_ACT_FILE_CLOSE, "Ctrl+W; Ctrl+F4", rqView},
        {"ActFileSave", S_CMD_FILE_SAVE, "Ctrl+S", rqCanSave | rqFileName},
        {"ActFileSaveAs", S_CMD_FILE_SAVE_AS, "Ctrl+Shift+S", rqCanSave},
        {"ActEventSaveAs", S_EVCMD_SAVEAS, "Ctrl+Alt+S", rqCanSaveEvent | rqView},
        {"ActFileRevert", S_CMD_FILE_REVERT, "", rqCanSave | rqFileName | rqModified | rqNoFT},
        {"ActFileNewFromTwain32", S_CMD_FILE_TWAIN, "", rqNoFT},
        // A layer leaves the document as a picture does: never from a guarded replay.
        {"ActLyrSaveAs", S_CMD_LYR_SAVE_AS, "", kEditNetLock | rqNotLocked},
        {"ActFileSaveAuto", S_CMD_FILE_SAVE_AUTO, "", rqCanSave | rqNoFT},
        {"ActFilePrinterSetup", S_CMD_FILE_PRINTER_SETUP, "Ctrl+Shift+P", rqPrinter | kEditLock},
        {"ActFilePrintPreview", S_CMD_FILE_PRINT_PREVIEW, "Ctrl+P", rqPrinter | kEditLock},
        {"ActFilePrint", S_CMD_FILE_PRINT, "Ctrl+Alt+P", rqPrinter | kEditLock},
        {"ActEventUpload", S_CMD_EVENT_UPLOAD, "", rqFile | rqNoFT | rqUploadPage},
        {"ActFileExit", S_MAIN_ACT_FILE_EXIT, "Ctrl+Q", 0},
        // ---- Edit
        {"ActEditUndo", S_MAIN_ACT_EDIT_UNDO, "Ctrl+Z", rqCanUndo | rqNoFT},
        {"ActEditRedo", S_MAIN_ACT_EDIT_REDO, "Ctrl+Y", rqCanRedo | rqNoFT},
        {"ActEditCut", S_ACT_EDIT_CUT, "Ctrl+X", rqEdit | rqMaskEnable | rqNotProtected | rqNoFT},
        {"ActEditCopyLayer", S_ACT_EDIT_COPY_LAYER, "Ctrl+C", rqCopyLayer | rqNotProtected | rqNoFT},
        {"ActEditCopyImage", S_ACT_EDIT_COPY_IMAGE, "Ctrl+Shift+C", rqCopyImage | rqNoFT},
        {"ActEditPasteNew", S_ACT_EDIT_PASTE_NEW, "Ctrl+V", rqDoc | rqEdit | rqClipImage | rqNoFT},
        {"ActEditFill", S_ACT_EDIT_FILL, "", rqDoc | kEditNetLock},
        {"ActEditDelete", S_ACT_EDIT_DELETE, "", rqDoc | rqDeleteRule | rqNoFT},
        {"ActEditDens2A", S_ACT_EDIT_DENS2A, "", kEditNetLock | rqLayerUnprotected},
        {"ActEditUndoClear", S_ACT_EDIT_UNDO_CLEAR, "", rqUndoOrRedo | rqNoFT},
        {"ActEventRecStop", S_EVCMD_RECSTOP, "", rqDoc | rqRecording | rqView | rqNoFT},
        {"ActEditPresetFile", S_CMD_EDIT_PRESET_FILE, "", rqNoFT},
        {"ActEditOpt", S_CMD_EDIT_OPT, "Ctrl+K", rqNoFT},
        // ---- Image
        {"ActImgSize", S_ACT_IMG_SIZE, "Ctrl+Alt+C", kEditLock},
        {"ActImgTrim", S_ACT_IMG_TRIM, "", rqSelect | rqNoFT},
        {"ActImgReso", S_ACT_IMG_RESO, "Ctrl+Alt+I", kEditLock},
        {"ActImgCanvasCol", S_ACT_IMG_CANVAS_COL_DLG, "", kEditLock | rqVisCanvasCol},
        {"ActImgFlipH", S_ACT_FLIP_H, "Ctrl+R", kEditLock},
        {"ActImgFlipV", S_ACT_FLIP_V, "", kEditLock},
        {"ActImgRot90", S_ACT_ROT90, "", kEditLock},
        {"ActImgRot270", S_ACT_ROT270, "", kEditLock},
        {"ActImgRot180", S_ACT_ROT180, "", kEditLock},
        {"ActImgInvert", S_ACT_IMG_INVERT, "", kEditLock},
        // ---- Layer
        {"ActLyrNew", S_ACT_LYR_NEW, "Ctrl+Shift+N", rqNewLayer | rqNoFT},
        {"ActLyrDup", S_ACT_LYR_DUP, "", kEditNetLock},
        {"ActLyrDel", S_ACT_LYR_DEL, "", rqDoc | kEditLock | rqLayerDelete},
        {"ActLyrSelDup", S_ACT_LYR_SEL_DUP, "Ctrl+J", rqDoc | rqSplitLayer | rqNoFT},
        {"ActLyrSelNew", S_ACT_LYR_SEL_NEW, "Ctrl+Shift+J", rqDoc | rqSplitLayer | rqNoFT},
        {"ActLyrClipUnder", S_ACT_LYR_CLIP_UNDER, "Ctrl+Shift+G", rqEdit},
        {"ActLyrReleaseClipGroup", S_ACT_LYR_RELEASE_CLIP_GROUP, "", rqEdit | rqClipGroup},
        {"ActLyrMergeClipGroup", S_ACT_LYR_MERGE_CLIP_GROUP, "", rqEdit | rqClipGroup},
        {"ActLyrClearA", S_ACT_LYR_CLEAR_A, "", kEditNetLock},
        {"ActLyrFillA", S_ACT_LYR_FILL_A, "", kEditNetLock},
        {"ActLyrInvertA", S_ACT_LYR_INVERT_A, "", kEditNetLock},
        {"ActLyrSel2A", S_ACT_LYR_SEL2A, "", kEditLock},
        {"ActLyrProtectA", S_ACT_LYR_PROTECT_A, "", kEditNetLock, ECheck::ProtectA},
        {"ActLyrMergeD", S_ACT_LYR_MERGE_D, "Ctrl+E", rqDoc | rqEdit | rqCombLower},
        {"ActLyrMergeV2", S_ACT_LYR_MERGE_V2, "Ctrl+Shift+E", rqDoc | rqEdit | rqBindVisible},
        {"ActLyrMergeV", S_ACT_LYR_MERGE_V, "", rqDoc | kEditLock | rqFlatten},
        {"actLyrFlipLR", S_ACT_FLIP_H, "", kEditNetLock},
        {"actLyrFlipTB", S_ACT_FLIP_V, "", kEditNetLock},
        {"ActLyrRot90", S_ACT_ROT90, "", kEditNetLock},
        {"ActLyrRot270", S_ACT_ROT270, "", kEditNetLock},
        {"actLyrRot180", S_ACT_ROT180, "", kEditNetLock},
        {"ActLyrRot", S_ACT_LYR_ROT, "", kEditNetLock},
        {"ActLyrScale", S_ACT_LYR_SCALE, "", kEditNetLock},
        {"ActLyrTrans", S_ACT_LYR_TRANS, "Ctrl+T", kEditNetLock | rqLayerVisible},
        {"ActViewCurLyr", S_ACT_VIEW_CUR_LYR, "", kEditLock | rqVisOnly},
        {"ActViewAllLyr", S_ACT_VIEW_ALL_LYR, "", kEditLock | rqSomeHidden},
        {"ActViewNoLyr", S_ACT_VIEW_NO_LYR, "", kEditLock | rqSomeVisible},
        {"ActViewFlipLyr", S_ACT_VIEW_FLIP_LYR, "", kEditLock},
        {"ActLyrTrimOut", S_ACT_LYR_TRIM_OUT, "", kEditNetLock | rqLayerExtended},
        {"ActLyrOpt", S_ACT_LYR_OPT, "", rqDoc | kEditLock},
        // ---- Selection
        {"ActSelAll", S_ACT_SEL_ALL, "Ctrl+A", kEditLock},
        {"ActSelCancel", S_ACT_SEL_CANCEL, "Ctrl+D", rqSelect | rqNoFT},
        {"ActSelInvert", S_ACT_SEL_INVERT, "Ctrl+Shift+I", rqSelect | rqNoFT},
        {"ActSelColorRange", S_ACT_SEL_COLOR_RANGE, "", kEditNetLock},
        {"ActSelExp1", S_ACT_SEL_EXP1, "", rqSelectNet | rqNoFT},
        {"ActSelCol1", S_ACT_SEL_COL1, "", rqSelectNet | rqNoFT},
        {"ActSelExp", S_ACT_SEL_EXP, "", rqSelectNet | rqNoFT},
        {"ActSelCol2", S_ACT_SEL_COL2, "", rqSelectNet | rqNoFT},
        {"ActSelTrans", S_ACT_SEL_TRANS, "", rqSelectNet | rqNoFT},
        {"ActMaskNew", S_ACT_MASK_NEW, "", rqDoc | kEditLock},
        {"ActMaskNewFromLyrD", S_ACT_MASK_FROM_LYR_D, "", kEditLock},
        {"ActMaskNewFromLyrA", S_ACT_MASK_FROM_LYR_A, "", kEditLock},
        {"ActMaskDup", S_ACT_MASK_DUP, "", rqDoc | rqSelect | rqNoFT},
        {"ActMaskDel", S_ACT_MASK_DEL, "", rqDoc | kEditLock | rqMaskSlots},
        {"ActSelEnable", S_ACT_SEL_ENABLE, "", rqSelect | rqNoFT, ECheck::SelEnable},
        {"ActMaskTrimOut", S_ACT_MASK_TRIM_OUT, "", rqSelectNet | rqMaskExtended | rqNoFT},
        {"ActMaskOption", S_ACT_MASK_OPTION, "", rqDoc | kEditLock | rqActiveMask},
        // ---- View
        {"ActViewZoomI", S_ACT_VIEW_ZOOM_IN, "Ctrl++", rqView},
        {"ActViewZoomO", S_ACT_VIEW_ZOOM_OUT, "Ctrl+-", rqView},
        {"ActViewZoomCancel", S_ACT_VIEW_ZOOM_CANCEL, "F7", rqView | rqNotUnitZoom},
        {"ActViewAtcualPixel", S_ACT_VIEW_FIT, "F8", rqView | rqCanZoomAuto},
        {"ActViewSizeFit", S_ACT_VIEW_SIZE_FIT, "", rqDoc | rqNotMaximised | rqView},
        {"ActViewRot0", S_ACT_VIEW_ROT0, "", rqDoc},
        {"ActViewRot90", S_ACT_VIEW_ROT90, "", rqDoc},
        {"ActViewRot270", S_ACT_VIEW_ROT270, "", rqDoc},
        {"ActViewRot180", S_ACT_VIEW_ROT180, "", rqDoc},
        {"ActViewFlipHor", S_ACT_VIEW_FLIP_HOR, "F10", rqDoc, ECheck::FlipHor},
        {"ActViewCanvasCol", S_ACT_IMG_CANVAS_COL, "", rqDoc | rqCanvasWhite, ECheck::CanvasCol},
        {"ActViewBGPat", S_ACT_VIEW_BG_PAT, "", rqDoc | rqCanvasHidden, ECheck::BGPat},
        {"ActViewSel", S_ACT_VIEW_SEL, "", rqSelect, ECheck::ViewSel},
        {"ActViewGrid", S_ACT_VIEW_GRID, "Ctrl+H", rqView, ECheck::Grid},
        {"ActViewAA", S_ACT_VIEW_AA, "F9", rqView, ECheck::AA},
        {"ActViewSnap", S_ACT_VIEW_SNAP, "Ctrl+:", rqView, ECheck::Snap},
        {"ActViewSnapGrid", S_ACT_VIEW_SNAP_GRID, "", rqView, ECheck::SnapGrid},
        // ---- Replay (View menu) and recording
        {"ActEventPause", S_EVCMD_PAUSE, "", rqPausable | rqNoFT, ECheck::EventPause},
        {"ActEventStep", S_EVCMD_STEP, "Ctrl+Return", rqPausable | rqNoFT},
        {"ActEventWait0", S_EVCMD_WAIT0, "", rqNoFT, ECheck::Wait0},
        {"ActEventWait1", S_EVCMD_WAIT1, "", rqNoFT, ECheck::Wait1},
        {"ActEventWait2", S_EVCMD_WAIT2, "", rqNoFT, ECheck::Wait2},
        {"ActEventWait3", S_EVCMD_WAIT3, "", rqNoFT, ECheck::Wait3},
        {"ActEventWait4", S_EVCMD_WAIT4, "", rqNoFT, ECheck::Wait4},
        {"ActEventWait5", S_EVCMD_WAIT5, "", rqNoFT, ECheck::Wait5},
        {"ActEventStop", S_EVCMD_STOP, "Ctrl+Shift+Return", rqDoc | rqPlaying | rqNoFT},
        // ---- Filter
        {"ActFilterRepeat", S_ACT_FLT_REPEAT, "Ctrl+F", rqDoc | rqEditNet | rqRepeatFilter},
        {"actFilterLevels4", S_ACT_FLT_LEVELS, "Ctrl+L", kFilter},
        {"actFilterGamma4", S_ACT_FLT_GAMMA, "Ctrl+B", kFilter},
        {"actFilterContrast4", S_ACT_FLT_CONTRAST, "", kFilter},
        {"actFilterHLS4", S_ACT_FLT_HLS, "Ctrl+U", kFilter},
        {"actFilterMono", S_ACT_FLT_MONO, "Ctrl+Shift+U", kFilter},
        {"actFilterNega", S_ACT_FLT_NEGA, "Ctrl+I", kFilter},
        {"actFilterSolarization", S_ACT_FLT_SOLARIZATION, "", kFilter},
        {"actFilterMonotone", S_ACT_FLT_MONOTONE, "", kFilter},
        {"actFilterPoster4", S_ACT_FLT_POSTER, "", kFilter},
        {"actFilterGradateMap", S_ACT_FLT_GRADMAP, "", kFilter},
        {"actFilterBlur", S_ACT_FLT_BLUR, "", kFilter},
        {"actFilterBlurStrong", S_ACT_FLT_BLUR_STRONG, "", kFilter},
        {"actFilterBlurMove4", S_ACT_FLT_BLUR_MOVE, "", kFilter},
        {"actFilterBlurZoom", S_ACT_FLT_BLUR_ZOOM, "", kFilter},
        {"actFilterGauss", S_ACT_FLT_GAUSS, "", kFilter},
        {"actFilterSharp4", S_ACT_FLT_SHARP, "", kFilter},
        {"actFilterSharpStrong4", S_ACT_FLT_SHARP_STRONG, "", kFilter},
        {"actFilterSharpCustom4", S_ACT_FLT_SHARP_CUSTOM, "", kFilter},
        {"actFilterCloud", S_ACT_FLT_CLOUD, "", kFilter},
        {"actFilterCloud2", S_ACT_FLT_CLOUD2, "", kFilter},
        {"actFilterRock", S_ACT_FLT_ROCK, "", kFilter},
        {"actFilterPlasma", S_ACT_FLT_PLASMA, "", kFilter},
        {"actFilterTile", S_ACT_FLT_TILE, "", kFilter},
        {"actFilterFloor", S_ACT_FLT_FLOOR, "", kFilter},
        {"actFilterLighting", S_ACT_FLT_LIGHTING, "", kFilter},
        {"actFilterTwist", S_ACT_FLT_TWIST, "", kFilter},
        {"actFilterWave", S_ACT_FLT_WAVE, "", kFilter},
        {"actFilterPolar", S_ACT_FLT_POLAR, "", kFilter},
        {"actFilterFlipLR", S_ACT_FLIP_H, "", kFilter},
        {"actFilterFlipTB", S_ACT_FLIP_V, "", kFilter},
        {"actFilterRot180", S_ACT_FLT_ROT180, "", kFilter},
        {"actFilterRotate4", S_ACT_FLT_ROTATE, "", kFilter},
        {"actFilterZoom4", S_ACT_FLT_ZOOM, "", kFilter},
        {"actFilterNoise4", S_ACT_FLT_NOISE, "", kFilter},
        {"actFilterDifuse", S_ACT_FLT_DIFUSE, "", kFilter},
        {"actFilterMosaic4", S_ACT_FLT_MOSAIC, "", kFilter},
        {"actFilterMedian4", S_ACT_FLT_MEDIAN, "", kFilter},
        {"actFilterEmboss4", S_ACT_FLT_EMBOSS, "", kFilter},
        {"actFilterFindEdge", S_ACT_FLT_FIND_EDGE, "", kFilter},
        {"actFilterHalftone", S_ACT_FLT_HALFTONE, "", kFilter},
        {"actFilterCustom55", S_ACT_FLT_CUSTOM, "", kFilter},
        // ---- Window
        {"actWindowCascade", S_MAIN_ACT_CASCADE, "", rqSeveralDocs | rqView},
        {"actWindowTileVertical", S_MAIN_ACT_TILE_V, "", rqSeveralDocs | rqView},
        {"actWindowTileHorizontal", S_MAIN_ACT_TILE_H, "", rqSeveralDocs | rqView},
        {"actWindowArrange", S_ACT_WIN_ARRANGE, "", rqSeveralDocs | rqView},
        {"actWindowMinimizeAll", S_ACT_WIN_MINIMIZE_ALL, "", rqView},
        {"actShowToolBox", S_MAIN_ACT_SHOW_TOOLBOX, "Ctrl+0", 0, ECheck::ToolBox},
        {"actShowCtrlWindow", S_ACT_SHOW_CTRL, "Ctrl+1", 0, ECheck::PanelOption},
        {"actShowPreviewWindow", S_ACT_SHOW_PREVIEW, "Ctrl+2", 0, ECheck::PanelNavigator},
        {"ActShowInfomationView", S_ACT_SHOW_INFO, "Ctrl+3", 0, ECheck::PanelInformation},
        {"ActShowEventView", S_ACT_SHOW_EVENT, "Ctrl+4", 0, ECheck::PanelEvent},
        {"actShowColorWindow", S_ACT_SHOW_COLOR, "Ctrl+5", 0, ECheck::PanelColor},
        {"actShowPalWindow", S_ACT_SHOW_SWATCH, "Ctrl+6", 0, ECheck::PanelSwatch},
        {"actShowPenMtdList", S_ACT_SHOW_PEN_MTD, "Ctrl+7", 0, ECheck::PanelPenMtd},
        {"actShowLayerWindow", S_MENU_LAYER, "Ctrl+8", 0, ECheck::PanelLayer},
        {"actShowSelectWindow", S_ACT_SHOW_MASK, "Ctrl+9", 0, ECheck::PanelMask},
        {"ActShowLoupeWindow", S_ACT_SHOW_LOUPE, "", 0, ECheck::PanelLoupe},
        {"actShowZB5CtrlWindow", S_ACT_SHOW_ZB5_CTRL, "", 0, ECheck::PanelZB5Option},
        {"actWindowInitAllPos", S_ACT_WIN_INIT_ALL_POS, "", 0},
        // ---- Help
        {"actOpenHtmlHelp", S_MAIN_ACT_HTML_HELP, "", 0},
        {"actWebHelp", 0, "F1", rqHelp},
        {"actWebHomePage", 0, "", rqFile | rqHomePage},
        {"actAboutBox", 0, "", 0},
    };
    return kCommands;
}

// Returns copies of the named definitions, in kNames order, built anew on each call. A name that
// allCommands lacks is silently skipped, so the result can be shorter than kNames.
std::vector<SCommandDef> fileCommands()
{
    static const char* const kNames[] = {
        "ActFileNew", "ActFileNewFromCB", "ActFileOpen", "ActFileClose", "ActFileSave", "ActFileSaveAs",
        "ActFileRevert", "ActFileNewFromTwain32", "ActLyrSaveAs", "ActFileSaveAuto", "ActFilePrinterSetup",
        "ActFilePrintPreview", "ActFilePrint", "ActEventUpload", "ActFileExit", "ActEditPresetFile", "ActEditOpt",
        "actOpenHtmlHelp", "actWebHelp", "actWebHomePage", "actAboutBox",
    };
    std::vector<SCommandDef> out;
    for (const char* n : kNames)
        if (const SCommandDef* d = findCommand(n)) out.push_back(*d);
    return out;
}

// Linear search with an exact, case-sensitive match, so "actLyrFlipLR" and "ActLyrFlipLR" would
// differ. Answers null when the name is absent.
const SCommandDef* findCommand(const std::string& name)
{
    for (const SCommandDef& d : allCommands())
        if (name == d.name) return &d;
    return nullptr;
}

// Each entry string is a small instruction for buildMenus. "-" is a separator, ">id" opens a
// submenu captioned by that string id, and "<" closes the innermost submenu. "@mru" marks the
// recent-files submenu, any other "@name" marks a hidden place, "name:id" gives an action its own
// caption, and any other entry names a command.
const std::vector<SMenuDef>& menuLayout()
{
    // For example, sub(S_MENU_VIEW) gives ">" followed by that id in decimal, and buildMenus
    // parses it back with std::stoi.
    auto sub = [](int id) { return ">" + std::to_string(id); };
    // An entry that shows its own caption instead of its action's.
    auto own = [](const char* name, int id) { return std::string(name) + ":" + std::to_string(id); };
    // Static, so the lambdas above are applied only on the first call. Every ">" entry is meant to
    // be closed by a "<" within the same top menu, because buildMenus keeps one stack per top
    // menu.
    static const std::vector<SMenuDef> kMenus = {
        {S_MAIN_MENU_FILE,
         {"ActFileNew", "ActFileNewFromCB", "ActFileOpen", "ActEventOpen", "@mru", "-", "ActFileClose", "ActFileSave",
          "ActFileSaveAs", "ActEventSaveAs", "ActFileRevert", "-", "ActFileNewFromTwain32", "-", "ActLyrSaveAs",
          "ActFileSaveAuto", "-", "ActFilePrinterSetup", "ActFilePrintPreview", "ActFilePrint", "-",
          "ActEventUpload", "-", "ActFileExit"}},
        {S_MAIN_MENU_EDIT,
         {"ActEditUndo", "ActEditRedo", "-", "ActEditCut", "ActEditCopyLayer", "ActEditCopyImage",
          "ActEditPasteNew", "-", "ActEditFill", "ActEditDelete", "ActEditDens2A", "-", "ActEditUndoClear",
          "ActEventRecStop", "-", "ActEditPresetFile", "ActEditOpt"}},
        {S_MENU_IMAGE,
         {"ActImgSize", "ActImgTrim", "-", "ActImgReso", own("ActImgCanvasCol", S_ACT_IMG_CANVAS_COL), "-", "ActImgFlipH", "ActImgFlipV", "-",
          "ActImgRot90", "ActImgRot270", "ActImgRot180", "-", "ActImgInvert"}},
        {S_MENU_LAYER,
         {"ActLyrNew", "ActLyrDup", "ActLyrDel", "-", "ActLyrSelDup", "ActLyrSelNew", "-", "ActLyrClipUnder",
          "ActLyrReleaseClipGroup", "ActLyrMergeClipGroup", "-", sub(S_MENU_LYR_ALPHA), "ActLyrClearA",
          "ActLyrFillA", "ActLyrInvertA", "ActLyrSel2A", "-", "ActLyrProtectA", "<", "-", "ActLyrMergeD",
          "ActLyrMergeV2", "ActLyrMergeV", "-", sub(S_MENU_TRANSFORM), "actLyrFlipLR", "actLyrFlipTB", "-",
          "ActLyrRot90", "ActLyrRot270", "actLyrRot180", "ActLyrRot", "-", "ActLyrScale", "-", "ActLyrTrans", "<",
          sub(S_MENU_VIEW), "ActViewCurLyr", "ActViewAllLyr", "ActViewNoLyr", "ActViewFlipLyr", "<",
          "ActLyrTrimOut", "ActLyrOpt"}},
        {S_MENU_SELECT,
         {"ActSelAll", "ActSelCancel", "ActSelInvert", "-", "ActSelColorRange", "-", "ActSelExp1", "ActSelCol1",
          "-", "ActSelExp", "ActSelCol2", "ActSelTrans", "-", "ActMaskNew", "ActMaskNewFromLyrD",
          "ActMaskNewFromLyrA", "ActMaskDup", "ActMaskDel", "-", "ActSelEnable", "ActMaskTrimOut",
          "ActMaskOption"}},
        {S_MENU_FILTER,
         {"ActFilterRepeat", "-", sub(S_MENU_FLT_COLOR), "actFilterLevels4", "actFilterGamma4",
          "actFilterContrast4", "actFilterHLS4", "actFilterMono", "-", "actFilterNega", "actFilterSolarization",
          "-", "actFilterMonotone", "actFilterPoster4", "-", "actFilterGradateMap", "<", sub(S_MENU_FLT_BLUR),
          "actFilterBlur", "actFilterBlurStrong", "actFilterBlurMove4", "actFilterBlurZoom", "actFilterGauss",
          "-", "actFilterSharp4", "actFilterSharpStrong4", "actFilterSharpCustom4", "<", sub(S_MENU_FLT_RENDER),
          "actFilterCloud", "actFilterCloud2", "actFilterRock", "actFilterPlasma", "-", "actFilterTile", "-",
          "actFilterFloor", "actFilterLighting", "<", sub(S_MENU_TRANSFORM), "actFilterTwist", "actFilterWave",
          "actFilterPolar", "-", "actFilterFlipLR", "actFilterFlipTB", "-", "actFilterRot180",
          "actFilterRotate4", "-", "actFilterZoom4", "<", "-", "actFilterNoise4", "actFilterDifuse",
          "actFilterMosaic4", "actFilterMedian4", "actFilterEmboss4", "actFilterFindEdge", "actFilterHalftone",
          "-", "actFilterCustom55"}},
        {S_MENU_VIEW,
         {"ActViewZoomI", "ActViewZoomO", "ActViewZoomCancel", "ActViewAtcualPixel", "ActViewSizeFit", "-",
          "ActViewRot0", "ActViewRot90", "ActViewRot270", "ActViewRot180", "-", "ActViewFlipHor", "-",
          "ActViewCanvasCol", "ActViewBGPat", "ActViewSel", "ActViewGrid", "ActViewAA", "-", "ActViewSnap",
          sub(S_MENU_SNAP_TO), "ActViewSnapGrid", "<", "-", "ActEventPause", "ActEventStep", sub(S_EVCMD_SPEED),
          "ActEventWait0", "ActEventWait1", "ActEventWait2", "ActEventWait3", "ActEventWait4", "ActEventWait5",
          "<", "ActEventStop"}},
        {S_MAIN_MENU_WINDOW,
         {sub(S_MAIN_MENU_DOCUMENT), "actWindowCascade", "actWindowTileVertical", "actWindowTileHorizontal",
          "actWindowArrange", "actWindowMinimizeAll", "-", "@windows", "<", "-", "actShowToolBox",
          "actShowCtrlWindow", "-", "actShowPreviewWindow", "ActShowInfomationView", "ActShowEventView", "-",
          "actShowColorWindow", "actShowPalWindow", "actShowPenMtdList", "-", "actShowLayerWindow",
          "actShowSelectWindow", "-", "ActShowLoupeWindow", "actShowZB5CtrlWindow", "-", "actWindowInitAllPos"}},
        {S_MAIN_MENU_HELP, {"actOpenHtmlHelp", "actWebHelp", "actWebHomePage", "-", "actAboutBox"}},
    };
    return kMenus;
}

// Fills the record in stages. modalLoop and batch are set first, so they hold even without a
// window. With no window, every other fact keeps its SGateFacts default. Window facts come next,
// then paper facts, then the active layer's facts and finally the mask manager's.
SGateFacts factsOf(const TDrawWindow* w, bool modalLoop, bool batch)
{
    SGateFacts f;
    f.modalLoop = modalLoop;
    f.batch = batch;
    if (!w) return f;
    f.doc = true;
    f.stroking = w->isStrokingNow();
    f.keyOnly = w->isInKeyOnly();
    f.playing = w->m_eventPlaying;
    f.paused = w->m_eventPaused;
    if (const TEventReplay* r = eventCmd::replayOf(w)) f.legacyReplay = r->legacy();
    f.hasFileName = !w->filePath.empty();
    f.modified = w->m_bModified;
    f.smoothZoom = w->m_bSmoothZoom;
    f.snap = w->bSnap;
    f.snapGrid = w->bSnapGrid;
    f.maximised = w->isMaximized();
    // Auto zoom is offered only outside key-only mode, which is why keyOnly is read before this
    // line.
    f.canZoomAuto = !f.keyOnly && w->CanZoomAuto();
    const TPaper* p = w->paper();
    if (!p) {
        f.level1 = true;  // no paper: nothing can edit it
        return f;
    }
    // level1 is the fact that makes canAcceptEdit refuse every edit gate.
    f.level1 = !p->isDrawProcNew();
    // Any paper mode other than PM_NORMAL counts as network mode.
    f.network = p->m_paperMode != PM_NORMAL;
    f.locked = p->m_lockedMode;
    f.freeTransform = p->FFreeTransformer != nullptr;
    f.maskHasPixels = p->hasActiveMaskImage();
    f.maskEnabled = p->bEnbMask;
    f.visCanvasCol = p->bVisCanvasCol;
    // Only the low 24 bits are compared, so any value in the top byte is ignored.
    f.canvasWhite = (p->m_canvascolor & 0x00FFFFFFu) == 0x00FFFFFFu;
    f.visBGPat = p->bVisBGPat;
    f.visMask = p->bVisMask;
    f.visGrid = p->m_visGrid;
    f.reverse = p->bVisReverse;
    f.unitZoom = exUtils::isUnitFraction(p->FDisplayFraction);
    // Without an event manager, recording and eventProtected keep their defaults, which leaves
    // rqCanSaveEvent and rqRecording decided by those defaults.
    if (p->eventMngr) {
        f.recording = p->eventMngr->isRecording();
        f.eventProtected = p->eventMngr->fileProtected;
    }
    // Every per-layer fact below is asked for this one active index.
    const int32_t idx = p->ActiveLayer();
    f.layerCount = p->getLayerCount();
    f.visibleCount = p->getVisibleLayerCount();
    f.layerUndo = p->CanLayerUndo(idx);
    f.layerRedo = p->canLayerRedo(idx);
    f.canLayerAdd = p->CanLayerAdd(-1);
    f.clippingLayer = p->isClippingLayer(idx);
    f.clippingGroup = p->isClippingGroup(idx);
    // CanLayerCombLower is reached through a const_cast, because p points to a const paper.
    f.combLower = const_cast<TPaper*>(p)->CanLayerCombLower(idx);
    // top is only an out-parameter that both canBindLayerAll calls write. Its value is not read
    // afterwards.
    int32_t top = 0;
    f.bindVisible = p->canBindLayerAll(top, true, 0x30003);
    f.flatten = p->canBindLayerAll(top, false, 1);
    // When the active index has no layer data, layerVisible, layerExtended and layerProtected keep
    // their defaults.
    if (const CLayerData* ld = p->getLayerData(idx)) {
        f.layerVisible = ld->visible;
        f.layerExtended = ld->hasExtendSize();
        f.layerProtected = p->isLayerMaskProtected(idx);
    }
    if (p->maskMngr) {
        f.maskCount = p->maskMngr->getMaskCount();
        f.activeMask = p->maskMngr->hasActiveMask();
        // The extended-size question is asked only when a mask is active, and it uses the
        // manager's current index.
        f.maskExtended = f.activeMask && p->maskMngr->hasExtendSize(p->maskMngr->curIndex);
    }
    return f;
}

// Only std::bad_alloc is caught, so any other exception leaves this function and reaches the
// caller. After an allocation failure, any pending commit warning is dropped, text is shown as a
// warning, and the result is false.
bool runCommand(const std::function<void()>& fn, const std::string& text)
{
    try {
        fn();
        return true;
    } catch (const std::bad_alloc&) {
    }
    blockImage::dropPendingCommitWarning();
    zbConfig::showWarning(text);
    return false;
}

// The string is loaded anew on every call. add passes its result at each trigger.
std::string outOfMemoryText() { return zbRes::loadString(zbStr::S_DW_OUT_OF_MEMORY); }

// The QAction is owned by parent, and its object name is the command name, so find and buildMenus
// can match it. The requirement bits and check kind are copied, and run is moved into the handler,
// so def need not outlive this call.
QAction* TCommandSet::add(QObject* parent, const SCommandDef& def, std::function<void()> run)
{
    auto* a = new QAction(parent);
    a->setObjectName(QString::fromLatin1(def.name));
    // A caption id of 0 leaves the action without text.
    if (def.captionId) a->setText(QString::fromUtf8(zbRes::loadStr(def.captionId)));
    // Several keys stand separated by "; "; the menu shows the first.
    if (def.shortcut[0]) a->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(def.shortcut)));
    if (def.check != ECheck::None) a->setCheckable(true);
    const TRequire rq = def.requirements;
    const ECheck check = def.check;
    // The action stays disabled until the first update() evaluates its rule.
    a->setEnabled(false);
    // The handler captures this, so the TCommandSet must stay alive for as long as its actions can
    // be triggered. Each trigger samples fresh facts through FFacts and runs the routine through
    // runCommand, so an allocation failure is shown as a warning.
    QObject::connect(a, &QAction::triggered, a, [this, a, rq, check, run = std::move(run)] {
        const SGateFacts f = FFacts();
        // A tick shows state: the click must not flip it by itself.
        if (check != ECheck::None) a->setChecked(commandChecked(check, f));
        // The rule may have changed since the last update: check it again.
        if (commandEnabled(rq, f) && run) runCommand(run, outOfMemoryText());
    });
    // Keeping the action with its rule is what lets update() and find() reach it later.
    FActions.push_back({a, rq, check});
    return a;
}

// One sample of the facts drives every action, in the order they were added. afterUpdate then
// receives that same sample, so the hook sees exactly the values that decided the actions.
void TCommandSet::update() const
{
    const SGateFacts f = FFacts();
    for (const SGatedAction& g : FActions) {
        g.action->setEnabled(commandEnabled(g.requirements, f));
        if (g.check != ECheck::None) g.action->setChecked(commandChecked(g.check, f));
    }
    if (afterUpdate) afterUpdate(f);
}

QAction* TCommandSet::find(const char* name) const
{
    for (const SGatedAction& g : FActions)
        if (g.action->objectName() == QLatin1String(name)) return g.action;
    return nullptr;
}

// For each top menu, a stack holds the chain of open submenus, and each entry goes into the
// innermost one. Names that are not in set are skipped, so a command that was never added simply
// does not appear. mru, when non-null, receives the recent-files submenu captioned by
// mruCaptionId.
void buildMenus(QMenuBar* bar, const TCommandSet& set, QMenu** mru, int mruCaptionId)
{
    auto text = [](int id) { return QString::fromUtf8(zbRes::loadStr(id)); };
    for (const SMenuDef& m : menuLayout()) {
        QMenu* top = bar->addMenu(text(m.captionId));
        std::vector<QMenu*> stack{top};
        for (const std::string& e : m.entries) {
            // "-" and "<" are tested before the first-character checks, and "@" entries are tested
            // before the colon check. An "@" name containing ':' is therefore still treated as a
            // place.
            QMenu* cur = stack.back();
            if (e == "-") cur->addSeparator();
            else if (e == "<") stack.pop_back();
            else if (e[0] == '>') stack.push_back(cur->addMenu(text(std::stoi(e.substr(1)))));
            else if (e == "@mru") {
                // When mru is null, the "@mru" entry adds nothing.
                if (mru) *mru = cur->addMenu(text(mruCaptionId));
            } else if (e[0] == '@') {
                // A place the main window fills itself.
                QAction* place = cur->addAction(QString());
                // The place keeps its "@..." text as its object name, which lets the main window
                // find it, and it stays hidden until filled.
                place->setObjectName(QString::fromStdString(e));
                place->setVisible(false);
            } else if (const size_t colon = e.find(':'); colon != std::string::npos) {
                // The text before the colon names the action, and the number after it is the
                // caption's string id. For example, "ActImgCanvasCol:" plus an id finds
                // ActImgCanvasCol but shows that other caption.
                QAction* a = set.find(e.substr(0, colon).c_str());
                // An own-caption entry whose action is not in the set is left out entirely.
                if (!a) continue;
                // A stand-in with the entry's caption that follows the action
                // and runs it.
                QAction* entry = cur->addAction(text(std::stoi(e.substr(colon + 1))));
                entry->setObjectName(a->objectName());
                const auto follow = [a, entry] {
                    entry->setEnabled(a->isEnabled());
                    entry->setCheckable(a->isCheckable());
                    entry->setChecked(a->isChecked());
                };
                // The state is copied now and again on every changed signal, because update()
                // touches only the real action.
                follow();
                QObject::connect(a, &QAction::changed, entry, follow);
                QObject::connect(entry, &QAction::triggered, a, &QAction::trigger);
            } else if (QAction* a = set.find(e.c_str())) {
                // A plain entry inserts the shared action itself, so its state needs no copying.
                cur->addAction(a);
            }
        }
    }
}

}  // namespace mainCmd
