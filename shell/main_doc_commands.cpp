// The main window's document commands: open, save, save as, revert, the
// recent-file list, and the event recording and replay commands.
#include <QDateTime>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstdio>

#include "docwindow/draw_window.h"
#include "docwindow/draw_window_replay.h"
#include "docwindow/draw_window_save.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "platform/message_box.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/zb_config.h"
#include "platform/zb_config_tables.h"
#include "recording/event_mngr.h"
#include "recording/zbi_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/app_profile.h"
#include "shell/event_commands.h"
#include "shell/main_commands.h"
#include "shell/main_form.h"
#include "shell/jpeg_options.h"
#include "shell/main_form_docs.h"
#include "shell/mru_list.h"
#include "shell/new_doc_dialog.h"
#include "shell/print_cmds.h"
#include "shell/scan_import.h"

namespace {

// Fills the string resource id with arg as its only argument, so the resource may take at most one
// string conversion; a result longer than 4095 bytes is cut off by snprintf.
std::string fmt(int id, const std::string& arg)
{
    char buf[4096];
    std::snprintf(buf, sizeof buf, zbRes::loadStr(id), arg.c_str());
    return buf;
}

// The native file keeps the recorded events when they may be saved.
class TDocExport : public docSave::TPaperExport {
public:
    // The PSD save version comes from the settings at construction; events is decided by the
    // caller, from canSaveEvent in saveDocumentTo.
    TDocExport(TPaper& p, bool events) : TPaperExport(p, appProfile().psdSaveVer), FPaper(p), FEvents(events) {}
    bool saveNative(const std::string& path) override
    {
        // Layers and thumbnail always go in; masks only when an active mask exists (index -1 means
        // none), events only when the constructor allowed them.
        std::uint32_t sections = zbiFile::kSecLayers | zbiFile::kSecThumbnail;
        if (FPaper.getActiveMaskIndex() >= 0) sections |= zbiFile::kSecMasks;
        if (FEvents) sections |= zbiFile::kSecEvents;
        return zbiFile::saveZBI(path, FPaper, sections);
    }

private:
    TPaper& FPaper;
    bool FEvents;
};

// The JPEG options of the settings, for a save nobody is asked about.
bool jpegFromSettings(imageSave::TJpegSaveOption& o)
{
    const CAppProfile& p = appProfile();
    // A quality outside 1..100, such as 0 or 150, falls back to 90; smoothing is clamped to 0..100
    // and is 0 whenever the setting is off. The function always answers true, so the options are
    // always accepted.
    o.Quality = p.jpegQuality >= 1 && p.jpegQuality <= 100 ? p.jpegQuality : 90;
    o.Progressive = p.jpegUseProgressive;
    o.Smooth = p.jpegUseSmooth ? std::clamp(p.jpegValSmooth, 0, 100) : 0;
    return true;
}

// Events may be saved: recording, unguarded, and the view accepts commands.
bool canSaveEvent(const TDrawWindow& w)
{
    const TPaper* p = w.paper();
    // Each link may be missing: a paper without an event manager, or one that does not record,
    // gives false before the view is asked.
    return p && p->eventMngr && p->eventMngr->isRecording() && !p->eventMngr->fileProtected && w.canChangeView();
}

std::string folderOf(const std::string& path)
{
    // The absolute parent folder with a trailing slash: "/home/a/pic.zbi" gives "/home/a/". A name
    // without a folder resolves against the current directory.
    return QFile::encodeName(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath())
               .toStdString() +
           "/";
}

// A BMP named after today's date beside the document (or in the save
// folder); the document keeps its name and modified state.
bool saveAutoBmp(TMainForm& m)
{
    TDrawWindow* dw = m.AC();
    // Refused silently under the same rqCanSave rule that enables the command.
    if (!dw || !dw->paper() || !mainCmd::commandEnabled(mainCmd::rqCanSave, m.commandFacts())) return false;
    CAppProfile& prf = appProfile();
    // Bit value 2 of FileIODir selects the separate save folder; without it, saves share the load
    // folder.
    const bool separate = prf.FileIODir & 2;
    const std::string& name = dw->paper()->m_filename;
    // A name without '/' has no folder of its own, so it takes the remembered-folder fallback
    // below.
    std::string folder = name.find('/') != std::string::npos ? folderOf(name) : std::string();
    if (folder.empty() || !QFileInfo(QString::fromStdString(folder)).isDir()) {
        // The remembered folder, else where a file dialog would open.
        const std::string& last = separate ? prf.savePath : prf.loadPath;
        folder = platform::startFolder(&last).toStdString();
    }
    // The start folder may come without a trailing slash; the file name is appended directly.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // Today's date, then "(2)", "(3)", ... until the name is free.
    const QDate d = QDate::currentDate();
    char base[64];
    // Year, then month and day with two digits each, so names sort by date.
    std::snprintf(base, sizeof base, "%d-%.2d-%.2d", d.year(), d.month(), d.day());
    std::string path = folder + base + ".bmp";
    // The plain name first; if it is taken, "(2)", then "(3)", and so on, so the first free number
    // wins and no file is overwritten.
    for (int n = 2; QFileInfo::exists(QString::fromStdString(path)); ++n)
        path = folder + base + "(" + std::to_string(n) + ").bmp";
    // The path is never written to filePath or m_filename, so the window keeps its name and
    // caption.
    if (!m.saveDocumentTo(*dw, path, true)) return false;
    (separate ? prf.savePath : prf.loadPath) = folder;
    return true;
}

}  // namespace

bool TMainForm::createNewDocument(int width, int height, const std::string& name, bool transparent, int dpi)
{
    // Creation failures are reported here once, with one generic warning.
    if (mainDocs::createNewDocument(*this, width, height, name, transparent, dpi)) return true;
    zbConfig::showWarning(zbRes::loadString(zbStr::S_NEWDOC_CREATE_FAILED));
    return false;
}

bool TMainForm::newDocument()
{
    TNewDocumentValue v;
    // The generated untitled name is kept, so a name cleared in the dialog falls back to it.
    v.Name = TDrawWindow::newUntitledName();
    const std::string untitled = v.Name;
    // The dialog runs in this window's modal loop; false means it was cancelled or could not be
    // shown.
    if (!execNewDocument(this, v, [this](QDialog* d) { return doShowModal(d); })) return false;
    if (v.Name.empty()) v.Name = untitled;
    return createNewDocument(v.Width, v.Height, v.Name, v.Transparent, v.DPI);
}

bool TMainForm::canAcceptOpenFile() const
{
    // A batch run opens its one document and nothing after it.
    if (zbConfig::isBatchMode() && FMdi && !FMdi->subWindowList().isEmpty()) return false;
    // The File gate is read from a fresh snapshot, so this answers without changing the window.
    return mainCmd::gateOpen(mainCmd::EGate::File, commandFacts());
}

bool TMainForm::saveDocumentTo(TDrawWindow& dw, const std::string& path, bool report)
{
    TPaper* p = dw.paper();
    // A stroke under way refuses the save; syncObjects then brings the paper up to date before it
    // is exported.
    if (!p || dw.isStrokingNow()) return false;
    dw.syncObjects();
    // Recorded events are written into the native file only while canSaveEvent holds.
    TDocExport target(*p, canSaveEvent(dw));
    // JPEG asks its options first; a batch run takes those of the settings.
    const std::function<bool(imageSave::TJpegSaveOption&)> ask =
        askJpegOptions            ? askJpegOptions
        : zbConfig::isBatchMode() ? std::function<bool(imageSave::TJpegSaveOption&)>(jpegFromSettings)
                                  : [this](imageSave::TJpegSaveOption& o) {
                                        return execJpegOption(this, o, [this](QDialog* d) { return doShowModal(d); });
                                    };
    const docSave::SSaveOutcome r = docSave::savePaper(target, path, ask);
    // A cancelled save says nothing, whatever report is.
    if (r.result == docSave::ESaveResult::Cancelled) return false;
    if (r.result != docSave::ESaveResult::Saved) {
        // A failure message is shown when the caller asked for reports or the outcome insists on
        // it (always), and only when there is text.
        if ((report || r.always) && !r.message.empty()) zbConfig::showWarning(r.message);
        return false;
    }
    // Only a save in the native format clears the modified state; an export to another format
    // leaves it.
    if (r.native) dw.setModified(false);
    if (report && !r.message.empty()) zbConfig::showInformation(r.message);
    // Every successful save puts its path at the top of the recent-file list.
    fileMRUList->InsertItem(0, path);
    return true;
}

bool TMainForm::saveActiveAs(const std::string& path)
{
    TDrawWindow* dw = AC();
    // Gated by rqCanSave, the same rule that enables the command.
    if (!dw || !mainCmd::commandEnabled(mainCmd::rqCanSave, commandFacts())) return false;
    const bool ok = saveDocumentTo(*dw, path, true);
    if (ok) {
        // The new path becomes the window's and the paper's name only on success; caption and
        // commands are refreshed either way.
        dw->filePath = path;
        if (TPaper* p = dw->paper()) p->m_filename = path;
    }
    dw->updateCaption(false);
    updateCommands();
    return ok;
}

bool TMainForm::saveActiveDocument()
{
    TDrawWindow* dw = AC();
    if (!dw || dw->isStrokingNow()) return false;
    // A document that was never saved takes the Save As path instead.
    if (dw->filePath.empty()) return doSaveAs();
    CAppProfile& prf = appProfile();
    // Unless file I/O is silent, the user confirms overwriting the current file; any answer but
    // Yes stops here.
    if (!prf.silentFileIO &&
        zbConfig::confirmDlg(fmt(zbStr::S_CMD_SAVE_ASK, dw->filePath), platform::mbYesNo) != platform::mrYes)
        return false;
    // report is false, so this function gives its own success or failure message; saveDocumentTo
    // still shows a message that insists on being shown.
    const bool ok = saveDocumentTo(*dw, dw->filePath, false);
    if (!ok) zbConfig::showWarning(zbRes::loadString(zbStr::S_CMD_SAVE_FAILED));
    else if (prf.silentFileIO) outputStatusText(fmt(zbStr::S_CMD_SAVED, dw->filePath), stiHint);
    else zbConfig::showInformation(fmt(zbStr::S_CMD_SAVED, dw->filePath));
    updateCommands();
    return ok;
}

bool TMainForm::doSaveAs()
{
    TDrawWindow* dw = AC();
    if (!dw || dw->isStrokingNow() || !dw->paper()) return false;
    CAppProfile& prf = appProfile();
    // The proposed name is only the file-name part of the paper's name, without its folder.
    const std::string proposed =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(dw->paper()->m_filename))).fileName().toStdString();
    const bool separate = prf.FileIODir & 2;
    std::string folder = separate ? prf.savePath : prf.loadPath;
    // Bit value 1 of FileIODir prefers the document's own folder when it still exists.
    if ((prf.FileIODir & 1) && !dw->filePath.empty() && QFileInfo::exists(QString::fromStdString(folderOf(dw->filePath))))
        folder = folderOf(dw->filePath);
    std::string path;
    // The dialog may change folder through its pointer; it is stored in the settings only after
    // the save succeeds.
    if (!platform::execFileDialog(path, ofAllImagesW, proposed, nullptr, &folder, this)) return false;
    const bool ok = saveActiveAs(path);
    if (ok) (separate ? prf.savePath : prf.loadPath) = folder;
    return ok;
}

bool TMainForm::saveLayer(int32_t idx)
{
    TDrawWindow* dw = AC();
    TPaper* p = dw ? dw->paper() : nullptr;
    // Saving a layer needs the Edit/net rule, no guarded replay, and an index the paper accepts.
    if (!p || !mainCmd::commandEnabled(mainCmd::rqEditNet | mainCmd::rqNotLocked, commandFacts()) ||
        !p->isIndexValid(idx))
        return false;
    // "picture[2](shadow)": the document's name, the layer's index and title.
    const std::string& title = p->getLayerData(idx)->title;
    char proposed[1024];
    if (dw->filePath.empty()) {
        // The untitled resource takes the index and title; the titled one also takes the
        // document's base name. The proposal is cut off at 1023 bytes.
        std::snprintf(proposed, sizeof proposed, zbRes::loadStr(zbStr::S_SAVE_LAYER_UNTITLED), int(idx), title.c_str());
    } else {
        // completeBaseName drops only the last suffix: "pic.v2.zbi" gives "pic.v2".
        const QString base = QFileInfo(QFile::decodeName(QByteArray::fromStdString(p->m_filename))).completeBaseName();
        std::snprintf(proposed, sizeof proposed, zbRes::loadStr(zbStr::S_SAVE_LAYER_NAME), QFile::encodeName(base).constData(),
                      int(idx), title.c_str());
    }
    CAppProfile& prf = appProfile();
    const bool separate = prf.FileIODir & 2;
    std::string folder = separate ? prf.savePath : prf.loadPath;
    // Unlike Save As, the document's own folder is used whenever it is a directory, whatever
    // FileIODir says.
    if (!dw->filePath.empty() && QFileInfo(QString::fromStdString(folderOf(dw->filePath))).isDir())
        folder = folderOf(dw->filePath);
    std::string path;
    if (!platform::execFileDialog(path, ofLayerImagesW, proposed, nullptr, &folder, this)) return false;
    const bool ok = saveLayerTo(*dw, path, idx);
    if (ok) (separate ? prf.savePath : prf.loadPath) = folder;
    return ok;
}

bool TMainForm::saveLayerTo(TDrawWindow& dw, const std::string& path, int32_t idx)
{
    TPaper* p = dw.paper();
    if (!p || dw.isStrokingNow()) return false;
    dw.syncObjects();
    const docSave::SSaveOutcome r = docSave::saveLayer(*p, idx, path);
    // The outcome's message is shown either way: as information on success, as a warning
    // otherwise.
    const bool ok = r.result == docSave::ESaveResult::Saved;
    if (ok)
        zbConfig::showInformation(r.message);
    else
        zbConfig::showWarning(r.message);
    return ok;
}

bool TMainForm::revertActiveDocument()
{
    // Reopening a modified document asks, then opens the file before the old
    // window goes (see mainDocs::openFile).
    TDrawWindow* dw = AC();
    // Only a document with a file path can be reverted; it is reopened through openFile.
    if (!dw || dw->filePath.empty()) return false;
    return openFile(dw->filePath);
}

bool TMainForm::openEventFile(const std::string& path, bool paused)
{
    if (!canAcceptOpenFile()) return false;
    if (!fileExistsWarn(path, true)) return false;
    const int type = zbConfig::getFileTypeByExt(path);
    // Only type codes 2 and 4 through 7 open an event window; the paused request is dropped for
    // type 2.
    const bool events = type == 2 || (type >= 4 && type <= 7);
    TDrawWindow* dw = events ? mainDocs::openEventWindow(*this, path, paused && type != 2) : nullptr;
    if (!dw) {
        // The event opener has said why itself.
        if (!events) zbConfig::showWarning(zbRes::loadString(zbStr::S_CMD_EVENT_OPEN_FAILED));
        return false;
    }
    updateCommands();
    return true;
}

bool TMainForm::exportEventDlg(bool lock)
{
    TDrawWindow* dw = AC();
    if (!dw || !canSaveEvent(*dw) || dw->isStrokingNow()) return false;
    CAppProfile& prf = appProfile();
    std::string name = dw->paper()->m_filename;
    const QFileInfo fi(QFile::decodeName(QByteArray::fromStdString(name)));
    // The proposal swaps the extension for ".le5"; with no base name the paper's whole name is
    // proposed as it stands.
    if (!fi.completeBaseName().isEmpty()) name = QFile::encodeName(fi.completeBaseName() + ".le5").toStdString();
    const bool separate = prf.FileIODir & 2;
    std::string folder = separate ? prf.eventPath : prf.loadPath;
    if ((prf.FileIODir & 1) && !dw->filePath.empty() && QFileInfo::exists(QString::fromStdString(folderOf(dw->filePath))))
        folder = folderOf(dw->filePath);
    std::string path;
    // The dialog starts from lock and may change it; its answer decides whether the exported copy
    // is guarded.
    bool guarded = lock;
    if (!platform::execSaveEventDialog(path, guarded, name, nullptr, &folder, this)) return false;
    const bool ok = exportEvents(*dw, path, guarded);
    if (ok) (separate ? prf.eventPath : prf.loadPath) = folder;
    return ok;
}

bool TMainForm::exportEvents(TDrawWindow& dw, const std::string& path, bool guarded)
{
    // The guard goes into a copy of the stream; the live recording stays unguarded.
    TEventReplay exporter(dw);
    std::string err;
    const bool ok = exporter.exportEvent(path, guarded, &err);
    // An export error is shown only when the replay wrote its text.
    if (!ok && !err.empty()) zbConfig::showWarning(err);
    return ok;
}

void TMainForm::fileMRUListMRUItemClick(const std::string& name)
{
    // An entry that no longer opens leaves the list.
    if (!openFile(name)) fileMRUList->RemoveItem(name);
}

void TMainForm::bindDocumentCommands(std::map<std::string, std::function<void()>>& run)
{
    // The open dialog writes its extension index and load folder straight into the settings
    // through pointers.
    run["ActFileOpen"] = [this] {
        CAppProfile& prf = appProfile();
        std::string path;
        if (platform::execFileDialog(path, ofAllImagesR, {}, &prf.pictLoadExtIdx, &prf.loadPath, this)) openFile(path);
    };
    run["ActFileSave"] = [this] { saveActiveDocument(); };
    run["ActFileSaveAs"] = [this] { doSaveAs(); };
    run["ActFileRevert"] = [this] { revertActiveDocument(); };
    run["ActFileSaveAuto"] = [this] { saveAutoBmp(*this); };
    run["ActLyrSaveAs"] = [this] {
        // Saves the paper's active layer through the same dialog and rules as saveLayer.
        if (TDrawWindow* dw = AC(); dw && dw->paper()) saveLayer(dw->paper()->ActiveLayer());
    };
    run["ActFileNewFromTwain32"] = [this] { scanImport::newFromScanner(*this); };
    run["ActFilePrinterSetup"] = [this] { mainPrint::printerSetup(*this); };
    run["ActFilePrintPreview"] = [this] { mainPrint::printPreviewActive(*this); };
    run["ActFilePrint"] = [this] { mainPrint::printActive(*this); };

    // ---- events
    run["ActEventOpen"] = [this] {
        // The File gate is checked before the dialog, so a busy window never shows it.
        if (!canAcceptOpenFile()) return;
        CAppProfile& prf = appProfile();
        std::string folder = (prf.FileIODir & 2) ? prf.eventPath : prf.loadPath;
        std::string path;
        bool paused = false;
        if (platform::execOpenEventDialog(path, paused, {}, &prf.eventLoadExtIdx, &folder, this)) {
            ((prf.FileIODir & 2) ? prf.eventPath : prf.loadPath) = folder;
            openEventFile(path, paused);
        }
    };
    run["ActEventSaveAs"] = [this] { exportEventDlg(false); };
    run["ActEventRecStop"] = [this] {
        TDrawWindow* dw = AC();
        if (!dw || !dw->paper()) return;
        // The three callbacks confirm stopping, ask whether to save the events, and run the export
        // dialog, in that role order.
        eventCmd::eventStopRecording(
            *dw->paper(), true,
            [] { return zbConfig::confirmDlg(zbRes::loadString(zbStr::S_RECSTOP_ASK), platform::mbOKCancel) == platform::mrOk; },
            [] {
                return zbConfig::confirmDlg(zbRes::loadString(zbStr::S_RECSTOP_SAVE_ASK), platform::mbYesNo) ==
                       platform::mrYes;
            },
            [this] { return exportEventDlg(false); });
        updateCommands();
    };
    run["ActEventPause"] = [this] {
        // togglePause returns the status text for the new state; the commands are refreshed even
        // when no replay exists.
        if (TEventReplay* r = eventCmd::replayOf(AC())) outputStatusText(eventCmd::togglePause(*r), stiHint);
        updateCommands();
    };
    run["ActEventStep"] = [this] {
        TDrawWindow* dw = AC();
        TEventReplay* r = eventCmd::replayOf(dw);
        if (!r) return;
        // The replay's clock: wall milliseconds, as its wait compares them.
        eventCmd::eventStep(*r, uint32_t(QDateTime::currentMSecsSinceEpoch()), appProfile().eventWait);
        // A step may change the image, so the whole window is repainted before the commands are
        // refreshed.
        dw->UpdateAll();
        updateCommands();
    };
    // One action per wait entry, named ActEventWait0 onward; each stores its entry's value in the
    // settings.
    for (int i = 0; i < eventCmd::kWaitEntries; ++i)
        run["ActEventWait" + std::to_string(i)] = [this, i] {
            appProfile().eventWait = eventCmd::waitValueOf(i);
            updateCommands();
        };
    run["ActEventStop"] = [this] {
        TDrawWindow* dw = AC();
        // The stop flag is raised only while the replay is playing; the replay reads m_eventStop
        // itself.
        if (TEventReplay* r = eventCmd::replayOf(dw); r && dw->m_eventPlaying) r->m_eventStop = true;
    };
}
