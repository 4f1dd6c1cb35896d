// The main window's menus: every action of the command table bound to what it
// runs. Each command takes its document window at the moment it runs and
// records its edit through the paper's own event; a command whose window or
// dialog is not built yet is never enabled (its rule carries rqMissing).
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "brush/stroke.h"
#include "controls/dock_view.h"
#include "docwindow/clipboard_cmds.h"
#include "docwindow/color_mask_dialog.h"
#include "docwindow/select_width.h"
#include "docwindow/text_tool.h"
#include "docwindow/doc_commands.h"
#include "shell/layer_dialogs.h"
#include "shell/size_dialogs.h"
#include "docwindow/draw_window.h"
#include "docwindow/draw_window_keys.h"
#include "docwindow/grid_snap.h"
#include "docwindow/print_commands.h"
#include "docwindow/transform_window.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "filters/flt4.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "platform/zb_config.h"
#include "recording/clipboard_exchange.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/about_box.h"
#include "shell/app_profile.h"
#include "shell/command_line.h"
#include "shell/main_commands.h"
#include "shell/main_form.h"
#include "shell/main_form_docs.h"
#include "shell/preferences_dialog.h"
#include "shell/preset_file_manager.h"
#include "shell/web_pages.h"
#include "shell/zb_start.h"
#include "controls/loupe.h"
#include "toolpalette/tool_form.h"

namespace {

// Loads the resource string with this id and converts it from UTF-8. It serves the caption
// suffixes, the clipping caption and the title match that finds the document-window menu.
QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// Runs a paper event on the active window's active layer and shows its result.
using TPaperEvent = std::function<bool(TPaper&, TFlowImage*, int32_t)>;

}  // namespace

// The active MDI subwindow as a draw window. qobject_cast gives nullptr when no subwindow is
// active or the active one is not a TDrawWindow, so every command below checks the result before
// use.
TDrawWindow* TMainForm::AC() const { return qobject_cast<TDrawWindow*>(activeSubWindow()); }

// False whenever no draw window is active; otherwise drawTransform decides from that window's
// state.
bool TMainForm::canFreeTransform() const
{
    const TDrawWindow* dw = AC();
    return dw && drawTransform::isFreeTransform(*dw);
}

// One snapshot of everything the command rules test. mainCmd::factsOf derives the window facts
// from the active window, the modal-loop flag and batch mode. The lines below then add the facts
// that belong to the application rather than to a document.
mainCmd::SGateFacts TMainForm::commandFacts() const
{
    mainCmd::SGateFacts f = mainCmd::factsOf(AC(), bModalLoop, zbConfig::isBatchMode());
    // commandFacts is const but the handle is built from a non-const TMainForm pointer, hence the
    // cast.
    f.clipboardImage = zbClip::canPasteImage(platform::TWindowHandle(const_cast<TMainForm*>(this)));
    // A batch render shows no menu: the print system (a plug-in to load and
    // a query of its own) is not asked.
    const zbConfig::TStartVars& sv = zbConfig::startVars();
    // The && short-circuits: with renderMode set and viewerMode clear, hasPrinter is false and
    // printCmds::hasPrinter is never called.
    f.hasPrinter = !(sv.renderMode && !sv.viewerMode) && printCmds::hasPrinter();
    f.repeatFilter = flt4::canRepeatFilter();
    f.homePage = !zbConfig::webPages().homePage.empty();
    f.uploadPage = !zbConfig::webPages().uploadPage.empty();
    f.help = zbConfig::hasWebHelp(appProfile().appPath);
    f.eventWait = appProfile().eventWait;
    // Zero before the MDI area exists, so the rules can still be evaluated that early.
    f.docCount = FMdi ? int(FMdi->subWindowList().size()) : 0;
    if (const TStroke* s = GetStroke()) f.strokeProtects = s->m_bProtectMask;
    f.toolVisible = FTool && FTool->isVisible();
    // Bit k of panelsShown is set when palette view k is displayed. For example, views 0 and 2
    // shown and the rest hidden give 0b101, which is 5. Without a tool palette the loop body never
    // runs and the mask stays 0.
    for (int k = 0; FTool && k < pvCount; ++k)
        if (const TCustomDockView* v = FTool->view(TPaletteView(k)); v && v->GetDisplayState() == ddsDisplay)
            f.panelsShown |= std::uint16_t(1u << k);
    return f;
}

// Does nothing until createMenus has built FCommands. After that it runs after each command, when
// any menu opens and on every Timer1 tick.
void TMainForm::updateCommands()
{
    if (FCommands) FCommands->update();
}

void TMainForm::createMenus()
{
    using namespace mainCmd;
    // The set reads its facts through this lambda, so each update works on a fresh snapshot
    // instead of one taken when the menus were built.
    FCommands = std::make_unique<TCommandSet>([this] { return commandFacts(); });

    // A paper event on the active layer of the active window, then its view.
    auto paperCmd = [this](TPaperEvent ev) {
        return [this, ev] {
            TDrawWindow* dw = AC();
            TPaper* p = dw ? dw->paper() : nullptr;
            if (!p) return;
            // The window's own gate syncs the stroke before an edit.
            dw->syncObjects();
            // The third argument is the paper's active layer index, read at the moment the command
            // runs.
            if (ev(*p, dw->flowImage(), p->ActiveLayer())) {
                dw->UpdateAll();
                // masks is true because these events can change the layer list, the selection or
                // both.
                mainDocs::refreshPaletteViews(*this, true);
            }
            updateCommands();
        };
    };
    // Every dialog of a command goes through the main window's modal runner,
    // which refuses a second one while a dialog or the text window is open.
    const auto modal = [this](QDialog* d) { return doShowModal(d); };
    // Runs fn on the active window when there is one. updateCommands runs in either case.
    auto viewCmd = [this](std::function<void(TDrawWindow&)> fn) {
        return [this, fn] {
            if (TDrawWindow* dw = AC()) fn(*dw);
            updateCommands();
        };
    };
    // A window routine that leaves the edit gate to its caller.
    auto editCmd = [viewCmd](bool (*fn)(TDrawWindow&)) {
        return viewCmd([fn](TDrawWindow& w) {
            if (w.canAcceptEditCmd(false, false, true)) fn(w);
        });
    };
    // The text window runs in the hooked modal loop: clicks on its document
    // move the text, and nothing else outside it takes input.
    textTool::runModal() = [this](TFontWindow& d, const textTool::THook& textPos) {
        return showModalWithHook(&d, [this, textPos](QObject* o, QEvent* e) { return dlgProcessFont(o, e, textPos); });
    };
    // The selection dialogs run through the main window's modal runner.
    using TModal = std::function<int(QDialog*)>;
    // Like paperCmd, except that fn receives a modal runner for its dialog. The window is synced
    // first, and the view and palettes refresh only when fn returns true.
    auto selectDialog = [this](std::function<bool(TDrawWindow&, const TModal&)> fn) {
        return [this, fn] {
            if (TDrawWindow* dw = AC()) {
                dw->syncObjects();
                if (fn(*dw, [this](QDialog* d) { return doShowModal(d); })) {
                    dw->UpdateAll();
                    mainDocs::refreshPaletteViews(*this, true);
                }
            }
            updateCommands();
        };
    };
    // Evaluated each time a command runs, not when the map is built, so it takes the current
    // stroke colour. Without a stroke it gives 0.
    auto drawColor = [this] { return GetStroke() ? GetStroke()->m_drawColor : 0u; };

    // Maps each action name of the command table to its routine. Names that find no entry here are
    // given rqMissing below.
    std::map<std::string, std::function<void()>> run = {
        // ---- File
        {"ActFileNew", [this] { newDocument(); }},
        {"ActFileNewFromCB", [this] { mainDocs::newFromClipboard(*this); }},
        {"ActFileClose", [this] {
             if (QMdiSubWindow* w = activeSubWindow()) w->close();
         }},
        {"ActEventUpload", [] { zbConfig::openUploadPage(); }},
        {"ActFileExit", [this] { close(); }},
        // ---- Edit
        {"ActEditUndo", [this] { mainDocs::undo(*this, false); }},
        {"ActEditRedo", [this] { mainDocs::undo(*this, true); }},
        {"ActEditCut", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventEditCutLayer(f, i, -1, true); })},
        {"ActEditCopyLayer", viewCmd([](TDrawWindow& w) { drawClip::copyLayerToClipboard(w, -1); })},
        {"ActEditCopyImage", viewCmd([](TDrawWindow& w) { drawClip::copyVramToClipboard(w); })},
        {"ActEditPasteNew", paperCmd([](TPaper& p, TFlowImage* f, int32_t) { return p.eventPasteNewLayer(f, true); })},
        {"ActEditFill", viewCmd([drawColor](TDrawWindow& w) {
             // The fill uses the current stroke's colour; without a paper nothing happens.
             if (TPaper* p = w.paper()) drawKeys::doSelectFill(w, p->ActiveLayer(), drawColor(), true, true);
         })},
        {"ActEditDelete", viewCmd([](TDrawWindow& w) {
             // The selected part is deleted (recorded as a fill); without a selection the whole layer.
             TPaper* p = w.paper();
             if (!p) return;
             if (drawKeys::canDeleteWithSelect(w)) {
                 drawKeys::doSelectDelete(w);
             } else if (w.canAcceptEditCmd(true, false, true) &&
                        p->EventLayerClear(w.flowImage(), p->ActiveLayer(), true)) {
                 drawCmds::refreshAfterEvent(w, false, true, true);
             }
         })},
        {"ActEditDens2A", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return flt4::execEditDens2A(p, f, i); })},
        {"ActEditUndoClear", viewCmd([](TDrawWindow& w) { w.disposeUndoAll(); })},
        {"ActEditPresetFile", [this] { DlgPrsFile::editPresetFile(this); }},
        {"ActEditOpt", [this] {
             // Whichever button closed it: the palette's cursors and the
             // active window's grid, undo count and scroll bars follow.
             execPreferences(this, [this](QDialog* d) { return doShowModal(d); }, [this] {
                 if (FTool) {
                     FTool->SetCursorTable();
                     FTool->UpdateSettings();
                 }
                 // The grid, undo count and scroll bars are only re-applied when an active window
                 // with a paper exists.
                 if (TDrawWindow* dw = AC(); dw && dw->paper()) {
                     dw->dispatchProfile(dw->paper()->m_visGrid);
                     dw->UpdateAll();
                 }
             });
             updateCommands();
         }},
        // ---- Image
        {"ActImgSize", viewCmd([this, modal](TDrawWindow& w) {
             // The gate is checked before the dialog, so a refused edit shows no dialog. The
             // routine fills SImageSizeValue through execImageSize.
             if (!w.canAcceptEditCmd(false, false, true)) return;
             drawCmds::resizePaper(w, [this, modal](SImageSizeValue& v) { return execImageSize(this, v, modal); });
         })},
        {"ActImgReso", viewCmd([this, modal](TDrawWindow& w) {
             if (!w.canAcceptEditCmd(false, false, true)) return;
             // Mode 0 of execResolution here; the layer scale below calls the same dialog with
             // mode 1.
             drawCmds::changeReso(w, [this, modal](SResolutionValue& v) { return execResolution(this, v, 0, modal); });
         })},
        {"ActImgTrim", [this] { cropToSelection(); }},
        {"ActImgCanvasCol", paperCmd([drawColor](TPaper& p, TFlowImage*, int32_t) {
             return p.bVisCanvasCol && p.EventEditPC(drawColor(), true);
         })},
        // The whole-document commands go through the window's routine; the
        // quarter turns refit the window.
        {"ActImgFlipH", viewCmd([](TDrawWindow& w) { drawCmds::doPaperCmd(w, cmdFlipLR, false); })},
        {"ActImgFlipV", viewCmd([](TDrawWindow& w) { drawCmds::doPaperCmd(w, cmdFlipTB, false); })},
        {"ActImgRot90", viewCmd([](TDrawWindow& w) { drawCmds::doPaperCmd(w, cmdRot90, true); })},
        {"ActImgRot270", viewCmd([](TDrawWindow& w) { drawCmds::doPaperCmd(w, cmdRot270, true); })},
        {"ActImgRot180", viewCmd([](TDrawWindow& w) { drawCmds::doPaperCmd(w, cmdRot180, false); })},
        {"ActImgInvert", viewCmd([](TDrawWindow& w) { drawCmds::doPaperCmd(w, cmdNeg, false); })},
        // The layer dialogs: the window's routine asks, records and refreshes.
        {"ActLyrNew", viewCmd([this, modal](TDrawWindow& w) {
             drawCmds::createLayerDlg(w, [this, modal](TNewLayerValue& v) { return execNewLayer(this, v, modal); });
         })},
        {"ActLyrRot", viewCmd([this, modal](TDrawWindow& w) {
             drawCmds::doLayerRotate(w, [this, modal](float& a) { return execRotation(this, a, modal); });
         })},
        {"ActLyrScale", viewCmd([this, modal](TDrawWindow& w) {
             drawCmds::doLayerZoom(w, [this, modal](SLayerZoomValue& z) {
                 // The layer scale reuses the resolution dialog. The zoom values are copied in,
                 // and only width and height are copied back; dpi goes in but does not come back.
                 // On cancel the function returns false and z is left untouched.
                 SResolutionValue v{z.width, z.height, z.dpi};
                 if (!execResolution(this, v, 1, modal)) return false;
                 z.width = v.width;
                 z.height = v.height;
                 return true;
             });
         })},
        {"ActLyrOpt", viewCmd([this, modal](TDrawWindow& w) {
             // Without active layer data nothing opens. The layer image and the paper size are
             // captured by value for the dialog.
             const TPaper* p = w.paper();
             const CLayerData* ld = p ? p->getActiveLayerData() : nullptr;
             if (!ld) return;
             const CBlockVMTC* img = ld->imageTC;
             const sSize paper = p->m_paperSize;
             drawCmds::doLayerInfoWin(w, [this, modal, img, paper](TLayerOptionValue& v) {
                 return execLayerOption(this, v, img, paper, modal);
             });
         })},
        {"ActMaskOption", viewCmd([this, modal](TDrawWindow& w) {
             const TPaper* p = w.paper();
             const CMaskData* md = p && p->maskMngr ? p->maskMngr->getActiveMask() : nullptr;
             if (!md || !w.canAcceptEditCmd(false, false, true)) return;
             // The mask image is passed only when the mask has one; otherwise the dialog gets
             // nullptr.
             const CBlockVCH* img = md->hasMask() ? md->maskTC.get() : nullptr;
             const sSize paper = p->m_paperSize;
             drawCmds::DoMaskInfoWin(w, [this, modal, img, paper](TMaskOptionValue& v) {
                 return execMaskOption(this, v, img, paper, modal);
             });
         })},
        {"ActLyrDup", viewCmd([](TDrawWindow& w) { drawCmds::duplicateLayer(w); })},
        // A group head's members step out of the group with it.
        {"ActLyrDel", viewCmd([](TDrawWindow& w) { drawCmds::deleteCurLayer(w); })},
        {"ActLyrSelDup", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) {
             // The && stops the event when the layer cannot be split. ActLyrSelDup and
             // ActLyrSelNew differ only in the fifth argument, true versus false.
             return p.canSplitLayerWithMask() && p.eventSelectSplitLayer(f, i, -1, 1, true, true);
         })},
        {"ActLyrSelNew", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) {
             return p.canSplitLayerWithMask() && p.eventSelectSplitLayer(f, i, -1, 1, false, true);
         })},
        // The clipping routines ask no gate themselves: their menu entries do.
        {"ActLyrClipUnder", editCmd(drawCmds::doLayerClipping)},
        {"ActLyrReleaseClipGroup", editCmd(drawCmds::doReleaseClippingGroup)},
        {"ActLyrMergeClipGroup", editCmd(drawCmds::doBindClippingGroup)},
        {"ActLyrClearA", viewCmd([](TDrawWindow& w) { drawCmds::fillLayerMask(w, 0); })},
        {"ActLyrFillA", viewCmd([](TDrawWindow& w) { drawCmds::fillLayerMask(w, 255); })},
        {"ActLyrInvertA", viewCmd([](TDrawWindow& w) { drawCmds::notLayerMask(w); })},
        {"ActLyrSel2A",
         paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventSelectCopyLayerMask(f, i, -1, true); })},
        {"ActLyrProtectA", paperCmd([this](TPaper& p, TFlowImage*, int32_t i) {
             // The protection is read back after the event, so the stroke is switched to the new
             // state, not the old one.
             if (!p.eventLayerMaskProtected(-1, -1, true)) return false;
             // The stroke paints with the layer's new protection.
             if (TStroke* s = GetStroke()) s->switchMaskProtection(p.isLayerMaskProtected(i), true);
             return true;
         })},
        {"ActLyrMergeD", viewCmd([](TDrawWindow& w) { drawCmds::bindLayerLower(w, 0x30003); })},
        {"ActLyrMergeV2",
         paperCmd([](TPaper& p, TFlowImage* f, int32_t) { return p.eventBindLayerAll(f, true, 0x30003, true); })},
        {"ActLyrMergeV", paperCmd([](TPaper& p, TFlowImage* f, int32_t) { return p.eventBindLayerAll(f, false, 1, true); })},
        {"actLyrFlipLR", viewCmd([](TDrawWindow& w) { drawCmds::doLayerCmd(w, cmdFlipLR); })},
        {"actLyrFlipTB", viewCmd([](TDrawWindow& w) { drawCmds::doLayerCmd(w, cmdFlipTB); })},
        {"ActLyrRot90", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventLayerRotate90(f, i, true, true); })},
        {"ActLyrRot270",
         paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventLayerRotate90(f, i, false, true); })},
        {"actLyrRot180", viewCmd([](TDrawWindow& w) { drawCmds::doLayerCmd(w, cmdRot180); })},
        {"ActViewCurLyr", paperCmd([](TPaper& p, TFlowImage*, int32_t i) { return p.eventLayerVisOnly(i, true); })},
        {"ActViewAllLyr", paperCmd([](TPaper& p, TFlowImage*, int32_t i) { return p.eventLayerVisAll(i, true, true); })},
        {"ActViewNoLyr", paperCmd([](TPaper& p, TFlowImage*, int32_t i) { return p.eventLayerVisAll(i, false, true); })},
        {"ActViewFlipLyr", paperCmd([](TPaper& p, TFlowImage*, int32_t i) { return p.eventLayerVisFlip(i, true); })},
        // The free transform: the window switches to the transform tool.
        {"ActLyrTrans", viewCmd([this](TDrawWindow& w) {
             if (!w.canAcceptEditCmd(true, false, true) || !drawTransform::transformLayer(w)) return;
             mainDocs::refreshPaletteViews(*this, false);
             // The options follow: the brush's give way to the transform's.
             FTool->UpdateOptionView(true);
         })},
        {"ActLyrTrimOut", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventLayerCutOutside(f, i, true); })},
        // ---- Selection
        {"ActSelAll", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventSelectAll(f, i, true); })},
        {"ActSelCancel", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventSelectDelete(f, i, true); })},
        {"ActSelInvert", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventSelectInvert(f, i, true); })},
        {"ActSelExp1",
         paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventSelectInflate2(f, i, -1, true, true); })},
        {"ActSelCol1",
         paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventSelectInflate2(f, i, -1, false, true); })},
        {"ActSelColorRange", selectDialog([](TDrawWindow& w, const TModal& m) { return ColorMask::doSelectColorRange(w, m); })},
        {"ActSelExp", selectDialog([](TDrawWindow& w, const TModal& m) { return DlgSelExt::doSelectExpand(w, m); })},
        {"ActSelCol2", selectDialog([](TDrawWindow& w, const TModal& m) { return DlgSelExt::doSelectContract(w, m); })},
        {"ActSelTrans", viewCmd([this](TDrawWindow& w) {
             if (!w.canAcceptEditCmd(true, false, true) || !drawTransform::transformSelect(w)) return;
             mainDocs::refreshPaletteViews(*this, false);
             // The options follow: the brush's give way to the transform's.
             FTool->UpdateOptionView(true);
         })},
        {"ActMaskNew", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventSelectInsert(f, i, -1, true); })},
        {"ActMaskNewFromLyrD", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) {
             return p.eventSelectFromLayer(f, i, -1, mlcValue, matNew, true);
         })},
        {"ActMaskNewFromLyrA", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) {
             return p.eventSelectFromLayer(f, i, -1, mlcMask, matNew, true);
         })},
        {"ActMaskDup", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventSelectDuplicate(f, i, -1, true); })},
        {"ActMaskDel", paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventSelectRemove(f, i, -1, true); })},
        {"ActSelEnable", paperCmd([](TPaper& p, TFlowImage*, int32_t) { return p.eventMaskEnable(!p.bEnbMask, true); })},
        {"ActMaskTrimOut",
         paperCmd([](TPaper& p, TFlowImage* f, int32_t i) { return p.eventSelectCutOutside(f, i, -1, true); })},
        // ---- View
        {"ActViewZoomI", viewCmd([](TDrawWindow& w) { w.doZoom(true); })},
        {"ActViewZoomO", viewCmd([](TDrawWindow& w) { w.doZoom(false); })},
        {"ActViewZoomCancel", viewCmd([](TDrawWindow& w) { w.ZoomReset(true); })},
        {"ActViewAtcualPixel", viewCmd([](TDrawWindow& w) { w.ZoomAuto(false, true); })},
        {"ActViewSizeFit", viewCmd([](TDrawWindow& w) {
             // A minimised window is restored first. A maximised window keeps its size; only a
             // normal one is refitted.
             if (w.isMinimized()) w.showNormal();
             if (!w.isMaximized()) w.formSizeCorrect(false);
         })},
        {"ActViewRot0", viewCmd([](TDrawWindow& w) { w.dispatchRotate(0.0f, true); })},
        {"ActViewRot90", viewCmd([](TDrawWindow& w) { w.dispatchRotate(-90.0f, true); })},
        {"ActViewRot270", viewCmd([](TDrawWindow& w) { w.dispatchRotate(-270.0f, true); })},
        {"ActViewRot180", viewCmd([](TDrawWindow& w) { w.dispatchRotate(-180.0f, true); })},
        {"ActViewFlipHor", viewCmd([](TDrawWindow& w) { w.dispatchReverse(true); })},
        {"ActViewCanvasCol", viewCmd([this](TDrawWindow& w) {
             TPaper* p = w.paper();
             // Without a paper only the view refresh runs. The loupe's background is set from the
             // state after the toggle, and becomes lbNone when the option is off.
             if (p) p->switchVisCanvasColor(!p->bVisCanvasCol);
             w.UpdateAll();
             // The loupe shows it at its next drawing.
             if (p && FTool && FTool->FLoupe) FTool->FLoupe->FBackground = p->bVisCanvasCol ? lbCanvas : lbNone;
         })},
        {"ActViewBGPat", viewCmd([this](TDrawWindow& w) {
             TPaper* p = w.paper();
             // Same pattern as the canvas colour: toggle, refresh, then the loupe takes
             // lbTransparent or lbNone from the new state.
             if (p) p->switchVisBGPattern(!p->bVisBGPat);
             w.UpdateAll();
             if (p && FTool && FTool->FLoupe) FTool->FLoupe->FBackground = p->bVisBGPat ? lbTransparent : lbNone;
         })},
        {"ActViewSel", paperCmd([](TPaper& p, TFlowImage*, int32_t) { return p.eventMaskVisible(!p.bVisMask, true); })},
        {"ActViewGrid", viewCmd([](TDrawWindow& w) {
             if (TPaper* p = w.paper()) {
                 // The grid size comes from the profile each time, so turning the grid on takes
                 // the size currently set in the preferences.
                 const sSize g = appProfile().gridSize;
                 p->SetGrid(!p->m_visGrid, g.x, g.y, true);
             }
             w.UpdateAll();
         })},
        {"ActViewAA", viewCmd([](TDrawWindow& w) {
             // The new state is also written to the profile, so the setting outlives this window.
             w.switchSmoothZoom(!w.m_bSmoothZoom);
             appProfile().useZoomAntialias = w.m_bSmoothZoom;
         })},
        {"ActViewSnap", viewCmd([](TDrawWindow& w) { gridSnap::changeSnap(w); })},
        {"ActViewSnapGrid", viewCmd([](TDrawWindow& w) { w.bSnapGrid = !w.bSnapGrid; })},
        // ---- Window
        {"actWindowCascade", [this] { FMdi->cascadeSubWindows(); }},
        {"actWindowTileVertical", [this] { tileDocuments(true); }},
        {"actWindowTileHorizontal", [this] { tileDocuments(false); }},
        {"actWindowArrange", [this] {
             // Minimised windows line up again along the bottom.
             for (QMdiSubWindow* w : FMdi->subWindowList())
                 if (w->isMinimized()) w->showMinimized();
         }},
        {"actWindowMinimizeAll", [this] {
             for (QMdiSubWindow* w : FMdi->subWindowList()) w->showMinimized();
         }},
        {"actShowToolBox", [this] { FTool->setVisible(!FTool->isVisible()); }},
        {"actWindowInitAllPos", [this] { FTool->ResetPosition(); }},
        // The panels: a shown one collapses to its tab, any other comes to the front.
        {"actShowCtrlWindow", [this] { FTool->TogglePanel(pvOption); }},
        {"actShowPreviewWindow", [this] { FTool->TogglePanel(pvNavigator); }},
        {"ActShowInfomationView", [this] { FTool->TogglePanel(pvInformation); }},
        {"ActShowEventView", [this] { FTool->TogglePanel(pvEvent); }},
        {"actShowColorWindow", [this] { FTool->TogglePanel(pvColor); }},
        {"actShowPalWindow", [this] { FTool->TogglePanel(pvSwatch); }},
        {"actShowPenMtdList", [this] { FTool->TogglePanel(pvPenMtd); }},
        {"actShowLayerWindow", [this] { FTool->TogglePanel(pvLayer); }},
        {"actShowSelectWindow", [this] { FTool->TogglePanel(pvMask); }},
        {"ActShowLoupeWindow", [this] { FTool->TogglePanel(pvLoupe); }},
        {"actShowZB5CtrlWindow", [this] { FTool->TogglePanel(pvZB5Option); }},
        // ---- Help: the page beside the program.
        {"actOpenHtmlHelp", [] { zbConfig::openHelpFile(appProfile().appPath); }},
        {"actWebHelp", [] { zbConfig::openWebHelp(appProfile().appPath); }},
        {"actWebHomePage", [] { zbConfig::openHomePage(); }},
        {"actAboutBox", [this] { DlgAbout::execAbout(this, [this](QDialog* d) { return doShowModal(d); }); }},
    };
    // The filters run their command entries on the active layer.
    for (size_t i = 0; i < flt4::kFilterTableCount; ++i) {
        const flt4::SFilterRow& row = flt4::kFilterTable[i];
        if (!row.exec) continue;
        const flt4::fptrFilterCommand exec = row.exec;
        run[row.action] = paperCmd([exec](TPaper& p, TFlowImage* f, int32_t idx) { return exec(p, f, idx, false); });
    }
    run["ActFilterRepeat"] = paperCmd([](TPaper& p, TFlowImage* f, int32_t idx) {
        // Alt held now (not when the menu or key event began): the last
        // filter runs as from its menu entry.
        const bool alt = exUtils::isKeyDown(VK_MENU);
        // canRepeatFilter is asked first, so the repeat never runs without a filter to repeat.
        return flt4::canRepeatFilter() && flt4::repeatFilter(p, f, idx, !alt);
    });
    // The map is handed over before the table is matched against it, so any entries present at
    // that point count.
    bindDocumentCommands(run);

    for (const SCommandDef& d : allCommands()) {
        // Each definition is copied, so rqMissing can be added without touching the shared table.
        // A missing command is added with an empty function.
        SCommandDef def = d;
        const auto it = run.find(d.name);
        // Without a routine the command stays disabled.
        if (it == run.end()) def.requirements |= rqMissing;
        FCommands->add(this, def, it == run.end() ? std::function<void()>() : it->second);
    }

    // Captions finished at start-up.
    auto append = [this](const char* name, int keyId) {
        // The key name is appended once. An action that is not found is left alone.
        if (QAction* a = FCommands->find(name)) a->setText(a->text() + qstr(keyId));
    };
    append("ActEditFill", zbStr::S_ACT_KEY_INSERT);
    append("ActEditDelete", zbStr::S_ACT_KEY_DELETE);
    append("ActEventPause", zbStr::S_ACT_KEY_ENTER);
    // Captions that follow the document.
    FCommands->afterUpdate = [this](const SGateFacts& f) {
        if (QAction* a = FCommands->find("ActLyrClipUnder"); a && a->isEnabled())
            a->setText(qstr(f.clippingLayer ? zbStr::S_ACT_LYR_CLIP_OFF : zbStr::S_ACT_LYR_CLIP_ON));
        if (QAction* a = FCommands->find("ActFilterRepeat")) {
            const std::string c = flt4::repeatActionCaption();
            if (!c.empty()) a->setText(QString::fromStdString(c));
        }
    };

    QMenu* mru = nullptr;
    // buildMenus reports the recent-files submenu through the pointer; it stays nullptr if none is
    // built.
    buildMenus(menuBar(), *FCommands, &mru, zbStr::S_MENU_MRU);
    MenuMRU = mru;
    ActFileNew = FCommands->find("ActFileNew");
    ActFileClose = FCommands->find("ActFileClose");
    ActFileExit = FCommands->find("ActFileExit");
    ActEditUndo = FCommands->find("ActEditUndo");
    ActEditRedo = FCommands->find("ActEditRedo");
    actShowToolBox = FCommands->find("actShowToolBox");
    actWebHelp = FCommands->find("actWebHelp");
    actWebHomePage = FCommands->find("actWebHomePage");
    actAboutBox = FCommands->find("actAboutBox");

    // Every menu and submenu refreshes the states from one snapshot as it
    // opens; an open menu holds back the replay progress.
    const auto menus = menuBar()->findChildren<QMenu*>();
    for (QMenu* m : menus) {
        connect(m, &QMenu::aboutToShow, this, [this] { updateCommands(); });
        // Only top-level menus, the direct children of the menu bar, set bMenuLoop, so opening a
        // submenu does not change it.
        if (m->parent() == menuBar()) {
            connect(m, &QMenu::aboutToShow, this, [this] { bMenuLoop = true; });
            connect(m, &QMenu::aboutToHide, this, [this] { bMenuLoop = false; });
        }
        // The document-window menu is found by comparing titles with the resource string. When
        // none matches, MenuWindowDocument stays unset and no recent-window update is connected.
        if (m->title() == qstr(zbStr::S_MAIN_MENU_DOCUMENT)) MenuWindowDocument = m;
    }
    if (MenuWindowDocument) connect(MenuWindowDocument, &QMenu::aboutToShow, this, &TMainForm::updateWindowMRU);
    // And so does the timer, for the shortcuts of closed menus.
    connect(Timer1, &QTimer::timeout, this, [this] { updateCommands(); });
    // Sets the states once before any menu opens or the timer fires.
    updateCommands();
}

// Crops the paper to the active selection's box. The Select gate must be open and the mask must
// report an enabled rectangle. For example, r = (-10, 5)-(50, 120) on a 100×100 paper clamps to
// (0, 5)-(50, 100), which gives a 50×95 box at (0, 5).
void TMainForm::cropToSelection()
{
    TDrawWindow* dw = AC();
    TPaper* p = dw ? dw->paper() : nullptr;
    if (!p || !mainCmd::gateOpen(mainCmd::EGate::Select, commandFacts())) return;
    const CMaskData* md = p->maskMngr ? p->maskMngr->getActiveMask() : nullptr;
    sRect r{};
    if (!md || !md->getMaskEnbRect(r)) return;
    // The selection's box cut to the paper; nothing left, nothing changes.
    const sSize ps = p->getPaperSize();
    const int32_t x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0);
    const int32_t x1 = std::min(r.x1, ps.x), y1 = std::min(r.y1, ps.y);
    if (x1 <= x0 || y1 <= y0) return;
    sBox box{};
    box.x = x0, box.y = y0, box.w = x1 - x0, box.h = y1 - y0;
    dw->syncObjects();
    p->eventEditCrop(dw->flowImage(), p->ActiveLayer(), box, true, 1);
    // With auto zoom the second argument is true when bit value 4 of EnbAutoSize is clear;
    // otherwise the view is simply updated.
    if (dw->CheckZoomAuto()) dw->ZoomAuto(false, (appProfile().EnbAutoSize & 4) == 0);
    else dw->UpdateView(true);
    // Marked modified whatever eventEditCrop returns; its result is not checked.
    dw->setModified(true);
    dw->invalidateView(false, false);
    mainDocs::refreshPaletteViews(*this, true);
}
