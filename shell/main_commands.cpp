#include "shell/main_commands.h"

#include <QAction>
#include <QKeySequence>

#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace mainCmd {

bool canAcceptEdit(const SGateFacts& f, bool netOK, bool playOK, bool needPause)
{
    if (!f.doc || f.batch || f.level1 || f.stroking || f.keyOnly || f.modalLoop) return false;
    if (f.playing) {
        if (!playOK) return false;
        if (needPause && !f.paused) return false;
    }
    return netOK || !f.network;
}

bool gateOpen(EGate g, const SGateFacts& f)
{
    switch (g) {
    case EGate::Doc: return f.doc;
    case EGate::View: return f.doc && !f.keyOnly;
    case EGate::File: return !f.doc || !f.keyOnly;
    case EGate::Edit: return canAcceptEdit(f, false, false, true);
    case EGate::EditNet: return canAcceptEdit(f, true, false, true);
    case EGate::Select: return canAcceptEdit(f, false, false, true) && f.maskHasPixels && !f.keyOnly;
    case EGate::SelectNet: return canAcceptEdit(f, true, false, true) && f.maskHasPixels && !f.keyOnly;
    case EGate::CopyImage: return canAcceptEdit(f, true, true, false);
    case EGate::CopyLayer: return canAcceptEdit(f, false, true, true);
    case EGate::NoFT: return !(f.doc && f.freeTransform);
    }
    return false;
}

bool commandEnabled(std::uint32_t rq, const SGateFacts& f)
{
    if (rq & rqMissing) return false;
    // Saving needs a document that no replay, lock or network mode holds.
    const bool canSave = gateOpen(EGate::Edit, f);
    const struct {
        std::uint32_t bit;
        bool open;
    } checks[] = {
        {rqFile, gateOpen(EGate::File, f)},     {rqView, gateOpen(EGate::View, f)},
        {rqEdit, gateOpen(EGate::Edit, f)},     {rqEditNet, gateOpen(EGate::EditNet, f)},
        {rqNoFT, gateOpen(EGate::NoFT, f)},     {rqCanSave, canSave},
        {rqFileName, f.doc && f.hasFileName},   {rqModified, f.doc && f.modified},
        {rqClipImage, f.clipboardImage},        {rqPrinter, f.hasPrinter},
    };
    for (const auto& c : checks)
        if ((rq & c.bit) && !c.open) return false;
    return true;
}

const std::vector<SCommandDef>& fileCommands()
{
    static const std::vector<SCommandDef> kCommands = {
        {"ActFileNew", zbStr::S_MAIN_ACT_FILE_NEW, "Ctrl+N", rqFile | rqNoFT},
        {"ActFileNewFromCB", zbStr::S_CMD_FILE_NEW_FROM_CB, "Ctrl+Shift+V", rqClipImage | rqNoFT},
        {"ActFileOpen", zbStr::S_CMD_FILE_OPEN, "Ctrl+O", rqFile | rqNoFT},
        {"ActFileClose", zbStr::S_MAIN_ACT_FILE_CLOSE, "Ctrl+W", rqView},
        {"ActFileSave", zbStr::S_CMD_FILE_SAVE, "Ctrl+S", rqCanSave | rqFileName},
        {"ActFileSaveAs", zbStr::S_CMD_FILE_SAVE_AS, "Ctrl+Shift+S", rqCanSave},
        {"ActFileRevert", zbStr::S_CMD_FILE_REVERT, "", rqCanSave | rqFileName | rqModified | rqNoFT},
        // The scanner's device dialog is not built yet.
        {"ActFileNewFromTwain32", zbStr::S_CMD_FILE_TWAIN, "", rqNoFT | rqMissing},
        {"ActLyrSaveAs", zbStr::S_CMD_LYR_SAVE_AS, "", rqEditNet | rqNoFT},
        {"ActFileSaveAuto", zbStr::S_CMD_FILE_SAVE_AUTO, "", rqCanSave | rqNoFT},
        {"ActFilePrinterSetup", zbStr::S_CMD_FILE_PRINTER_SETUP, "Ctrl+Shift+P", rqPrinter | rqEdit | rqNoFT},
        {"ActFilePrintPreview", zbStr::S_CMD_FILE_PRINT_PREVIEW, "Ctrl+P", rqPrinter | rqEdit | rqNoFT},
        {"ActFilePrint", zbStr::S_CMD_FILE_PRINT, "Ctrl+Alt+P", rqPrinter | rqEdit | rqNoFT},
        {"ActEventUpload", zbStr::S_CMD_EVENT_UPLOAD, "", rqFile | rqNoFT},
        {"ActFileExit", zbStr::S_MAIN_ACT_FILE_EXIT, "Ctrl+Q", 0},
        // The preset-file and preferences dialogs are not built yet.
        {"ActEditPresetFile", zbStr::S_CMD_EDIT_PRESET_FILE, "", rqNoFT | rqMissing},
        {"ActEditOpt", zbStr::S_CMD_EDIT_OPT, "Ctrl+K", rqNoFT | rqMissing},
        {"actWebHelp", 0, "F1", 0},
        {"actWebHomePage", 0, "", rqFile},
        {"actAboutBox", 0, "", 0},
    };
    return kCommands;
}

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
    f.hasFileName = !w->filePath.empty();
    f.modified = w->m_bModified;
    if (const TPaper* p = w->paper()) {
        f.level1 = !p->isDrawProcNew();
        f.network = p->m_paperMode != PM_NORMAL;
        f.freeTransform = p->FFreeTransformer != nullptr;
        f.maskHasPixels = p->hasActiveMaskImage();
    } else {
        f.level1 = true;  // no paper: nothing can edit it
    }
    return f;
}

QAction* TCommandSet::add(QObject* parent, const SCommandDef& def, std::function<void()> run)
{
    auto* a = new QAction(parent);
    a->setObjectName(QString::fromLatin1(def.name));
    if (def.captionId) a->setText(QString::fromUtf8(zbRes::loadStr(def.captionId)));
    if (def.shortcut[0]) a->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
    const std::uint32_t rq = def.requirements;
    a->setEnabled(false);
    QObject::connect(a, &QAction::triggered, a, [this, rq, run = std::move(run)] {
        // The gate may have changed since the last update: check it again.
        if (commandEnabled(rq, FFacts()) && run) run();
    });
    FActions.push_back({a, rq});
    return a;
}

void TCommandSet::update() const
{
    const SGateFacts f = FFacts();
    for (const SGatedAction& g : FActions) g.action->setEnabled(commandEnabled(g.requirements, f));
}

QAction* TCommandSet::find(const char* name) const
{
    for (const SGatedAction& g : FActions)
        if (g.action->objectName() == QLatin1String(name)) return g.action;
    return nullptr;
}

}  // namespace mainCmd
