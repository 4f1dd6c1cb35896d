#include "shell/zb_start.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProxyStyle>
#include <QScreen>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "controls/appearance_manager.h"
#include "controls/appearance_ui.h"
#include "controls/glyph_manager.h"
#include "controls/num_controls.h"
#include "document/paper_services.h"
#include "document/progress_dlg.h"
#include "platform/debug_out.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_message_boxes.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_progress_dlg.h"
#include "platform/zb_config.h"
#include "raster/save_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/app_profile.h"
#include "shell/command_line.h"
#include "shell/main_status.h"
#include "shell/single_instance.h"

namespace zbConfig {

namespace {

std::vector<std::string>& argsStore()
{
    static std::vector<std::string> a;
    return a;
}

std::unique_ptr<TInstanceServer>& serverStore()
{
    static std::unique_ptr<TInstanceServer> s;
    return s;
}

std::vector<std::string> argsOf(int argc, char** argv)
{
    std::vector<std::string> a;
    for (int i = 1; i < argc; ++i) a.emplace_back(argv[i] ? argv[i] : "");
    return a;
}

// The switches alone, read before the application object (no warnings).
TStartVars switchesOf(int argc, char** argv)
{
    TStartVars v;
    parseSwitches(argsOf(argc, argv), v, nullptr);
    return v;
}

// A render's windows are never shown: its style hands out no standard icons
// (the document window's system menu would read them from image files,
// loading the image plugins to do so).
class TIconlessStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap, const QStyleOption*, const QWidget*) const override { return {}; }
};

// The values a paper reads from the profile.
class TPaperProfile : public IAppProfile {
public:
    int32_t undoMax() const override { return appProfile().undoMax; }
    sSize gridSize() const override { return appProfile().gridSize; }
    bool titleFullpath() const override { return appProfile().titleFullpath; }
    int32_t fillLimit() const override { return appProfile().fillLimit; }
    int32_t fillTarget() const override { return appProfile().fillTarget; }
    int32_t wandLimit() const override { return appProfile().wandLimit; }
    int32_t wandTarget() const override { return appProfile().wandTarget; }
};

// Fewer than 15 bits per pixel: ask whether to start anyway.
bool displayTestPassed(int depth)
{
    if (depth <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        depth = screen ? screen->depth() : 32;
    }
    if (depth >= 15) return true;
    const std::string q = formatText(zbStr::S_START_PALETTE_MODE, zbRes::loadString(zbStr::S_PRODUCT_NAME));
    return confirmDlg(q, platform::mbYesNo) == platform::mrYes;
}

}  // namespace

const std::vector<std::string>& commandLineArgs() { return argsStore(); }

std::vector<std::string> commandLineFiles() { return fileArgs(argsStore()); }

TInstanceServer* instanceServer() { return serverStore().get(); }

void prepareQpaPlatform(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    const TStartVars v = switchesOf(argc, argv);
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (v.renderMode && !x11 && !wayland) qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (x11) qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

int parseCommandLine(const std::vector<std::string>& args, int displayDepth)
{
    argsStore() = args;
    if (!displayTestPassed(displayDepth)) return 1;

    TStartVars& v = startVars();
    // Once a batch switch has been read, warnings go to standard error: no
    // box may wait for a click in a batch run.
    const TWarnProc say = [&v](const std::string& text) {
        if (v.renderMode) std::fprintf(stderr, "%s\n", text.c_str());
        else showWarning(text);
    };
    std::string error;
    if (!parseSwitches(args, v, say, &error)) {
        // A start-up error: the program ends before any window and takes no lock.
        say(error);
        return kStartError;
    }
    setBatchMode(v.renderMode);
    // Batch instances take no part in the single-instance rule.
    if (v.renderMode) return 0;

    auto server = std::make_unique<TInstanceServer>();
    switch (server->start()) {
    case TInstanceServer::lrTaken: serverStore() = std::move(server); return 0;
    case TInstanceServer::lrFailed: return -1;
    case TInstanceServer::lrHeld: break;
    }
    return handOverToRunningInstance(fileArgs(args));
}

bool appInitialize()
{
    // What saves killed in an earlier run left beside their files goes.
    saveFile::removeRecordedLeftovers();
    appProfile().profileStartup();
    Appearance::initAppearance();
    Appearance::setUIFontChoice(!startVars().headlessRender());
    // The glyphs are the buttons' and the lists' pictures; a render shows
    // none, and its buttons take none while there is no manager.
    if (!startVars().headlessRender()) initGlyphManager();
    static TPaperProfile paperProfile;
    paperServices::paperEnv().profile = &paperProfile;
    return true;
}

void installDocumentDialogs(QWidget* mainWindow)
{
    progDlg::install(mainWindow ? std::make_shared<platform::QtProgressDlgOpener>(mainWindow,
                                                                                  mainStatus::makeVersionCaption())
                                : nullptr);
    platform::bindPreviewSetting(mainWindow ? &appProfile().useFilePreview : nullptr);
}

void appFinalize()
{
    // Batch runs leave the settings alone: many may run at once.
    if (!isBatchMode()) appProfile().profileExit();
    freeCaptureEdits();
    finalGlyphManager();
    Appearance::setUIFontChoice(true);
    Appearance::finalAppearance();
}

void releaseInstanceMutex()
{
    if (auto& s = serverStore()) s->release();
    serverStore().reset();
}

bool shellOpen(const std::string& path)
{
    // The desktop's opener starts detached and reports success for a
    // missing file too: the shell's own refusal of one is made here.
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    if (path.empty() || !QFileInfo::exists(name)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(name));
}

bool openURL(const std::string& url)
{
    QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    return u.isValid() && !u.isRelative() && QDesktopServices::openUrl(u);
}

int runProgram(int argc, char** argv, const TMainFormFactory& createMainForm)
{
    prepareQpaPlatform(argc, argv);
    QApplication app(argc, argv);
    // Qt's translations and the program's icon are for windows and boxes.
    if (!switchesOf(argc, argv).headlessRender()) platform::installDesktopIntegration();
    else QApplication::setStyle(new TIconlessStyle);
    platform::routeDebugOutToLog();
    platform::QtMessageBoxes& boxes = platform::installQtPlatform();
    if (const int r = parseCommandLine(argsOf(argc, argv)); r > 0) return r == kStartError ? kStartErrorExitCode : 0;

    int code = 0;
    {
        appInitialize();
        std::unique_ptr<IMainForm> main = createMainForm();
        boxes.setMainWindow(main->widget());
        // A render shows no progress.
        if (!startVars().headlessRender()) installDocumentDialogs(main->widget());
        if (TInstanceServer* s = instanceServer()) s->setMainForm(main.get());
        code = app.exec();
        if (TInstanceServer* s = instanceServer()) s->setMainForm(nullptr);
        // The window still exists: the profile collects its placement.
        appFinalize();
        boxes.setMainWindow(nullptr);
        installDocumentDialogs(nullptr);
        paperServices::paperEnv().profile = nullptr;
    }
    releaseInstanceMutex();
    // A render's files are written and closed and its status sent: the
    // application object's teardown, which reads the whole font
    // configuration only to free it, is left to the process's end. The test
    // build ends the same way, so that its renders take this path too, and
    // makes the leak check the process's end would have made here.
    if (startVars().headlessRender()) {
        std::fflush(nullptr);
#ifdef __SANITIZE_ADDRESS__
        __lsan_do_leak_check();
#endif
        std::_Exit(code);
    }
    return code;
}

}  // namespace zbConfig
