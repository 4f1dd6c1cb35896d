// The gradient headers name a member "slots": they come before Qt's.
#include "brush/color_slot_group.h"

#include "shell/main_form.h"

#include "toolpalette/value_dialogs.h"
#include "platform/registry_store.h"
#include "filters/dialogs/flt_win.h"
#include "filters/dialogs/render_dialogs.h"
#include "shell/batch_render.h"
#include "shell/new_doc_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QEventLoop>
#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cmath>

#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "brush/tablet.h"
#include "brush/grad_mngr.h"
#include "brush/grad_profile.h"
#include "brush/mode_tables.h"
#include "brush/tool_vocab.h"
#include "brush/tone_mngr.h"
#include "brush/tone_profile.h"
#include "controls/float_window.h"
#include "document/paint_procs.h"
#include "document/paper_services.h"
#include "platform/debug_out.h"
#include "platform/key_state.h"
#include "platform/qt/qt_tablet.h"
#include "platform/qt/qt_virtual_keys.h"
#include "platform/virtual_keys.h"
#include "platform/zb_config.h"
#include "raster/block_image.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/app_profile.h"
#include "shell/command_line.h"
#include "shell/main_commands.h"
#include "shell/main_form_docs.h"
#include "shell/mru_list.h"
#include "shell/preset_editor_hooks.h"
#include "platform/registry.h"
#include "shell/web_pages.h"
#include "shell/zb_start.h"
#include "controls/event_list_view.h"
#include "toolpalette/playback_panel.h"
#include "toolpalette/tool_form.h"
#include "platform/qt/qt_cursor.h"

namespace {

TMainForm* g_mainForm = nullptr;
blockImage::TCommitNotifyProc g_oldCommitNotify = nullptr;

// A failed block commit is told from the event loop, once the work that met
// it has unwound. Called wherever the failure ended (any thread): it only
// posts, and a post that finds no memory leaves the warning pending.
bool queueCommitWarning()
{
    try {
        return qApp && QMetaObject::invokeMethod(
                           qApp, [] { blockImage::showPendingCommitWarning(); }, Qt::QueuedConnection);
    } catch (...) {
        return false;
    }
}

QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }
QString qstr(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TMainForm* mainForm() { return g_mainForm; }

// What the papers reach of the main window through the shared services.
class TMainForm::TPaperMain : public IMainWindow {
public:
    explicit TPaperMain(TMainForm& m) : m_main(m) {}
    TStroke* GetStroke() override { return m_main.GetStroke(); }
    IPenRender* FpenRender() override { return m_main.FpenRender.get(); }
    IPenRender5* FPenRender5() override { return m_main.FPenRender5.get(); }
    uint8_t paintLevel() const override { return m_main.paintLevel; }
    IToneMngr* getToneMngr() override { return m_main.FToneMngr; }
    IGradMngr* getGradMngr() override { return m_main.FGradMngr; }

private:
    TMainForm& m_main;
};

std::uint32_t TMainForm::timeGetTime()
{
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ---------------------------------------------------------------- creation

TMainForm::TMainForm()
{
    CAppProfile& p = appProfile();
    // Warnings of the build (a preset set that cannot be read) wait until
    // the window is up; each is said once.
    zbConfig::THeldWarnings held;
    // A settings file that could not be read (a folder or a pipe in its place).
    if (const std::string problem = platform::registryStore().takeProblem(); !problem.empty())
        zbConfig::showWarning(problem);
    g_mainForm = this;
    g_oldCommitNotify = blockImage::setCommitNotifyProc(queueCommitWarning);
    // Every pointer move of a stroke is a point of it: the window system may
    // not merge the moves that queue while the program is busy (the first
    // stroke on a large paper makes its work image meanwhile).
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    setObjectName(QStringLiteral("MainForm"));
    FMdi = new QMdiArea(this);
    FMdi->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(FMdi);
    // A double click on the empty frame opens a file (FormDblClick).
    FMdi->viewport()->installEventFilter(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    FIdle = new QTimer(this);
    FIdle->setInterval(0);
    connect(FIdle, &QTimer::timeout, this, [this] {
        if (fastUpdt) timerTick();
        else FIdle->stop();
    });

    setAppCaption(makeVersionCaption());

    // The modal bookkeeping starts clear.
    bModalLoop = bModalShow = false;
    modalDepth = 0;
    formModal = nullptr;
    hookHandler = nullptr;

    // The application's handlers; the previous ones come back at destruction.
    FOldMessage = Appearance::applicationOnMessage();
    Appearance::applicationOnMessage() = [this](QObject* r, QEvent* e, bool& h) { appMessage(r, e, h); };
    FOldDeactivate = Appearance::applicationOnDeactivate();
    Appearance::applicationOnDeactivate() = [this](QObject*) { appDeactivate(); };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) appActivate();
    });
    // The loop's end comes before the start-up code frees what the previous
    // handlers belong to: they go back then.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TMainForm::releaseHooks);

    // The tablet: the device is loaded only when the settings allow it; the
    // context opens on activation.
    FQtTablet = std::make_unique<platform::QtTablet>();
    if (!p.ignoreTablet) {
        FOldTabletDevice = wintab::install(FQtTablet->device());
        FInstalledDevice = true;
    }
    Ftablet = std::make_unique<TWinTab32>(!p.ignoreTablet, p.tabletType);
    FQtTablet->setHook([this](const wintab::TTabletMsg& m) { tabletMessage(m); });
    FQtTablet->watchApplication();

    // Older settings are brought up to date before anything reads them: the
    // gradient file they name must not reach the palette.
    migrateSettings(p);
    // Where the palette looks for its default tone and gradient sets: the
    // remembered set file, else the default one, else the built-in set.
    SToneProfile& tones = toneProfile::profile();
    tones.toneFile = p.toneFile;
    tones.tonePath = p.tonePath;
    tones.presetPath = p.presetPath;
    tones.appPath = p.appPath;
    SGradProfile& grads = gradProfile::profile();
    grads.gradFile = p.gradFile;
    grads.gradPath = p.gradPath;
    grads.presetPath = p.presetPath;
    grads.appPath = p.appPath;
    // The palette, then the renderers on its stroke.
    FTool = std::make_unique<TToolForm>(this, zbConfig::startVars().headlessRender());
    FTool->Host.switchPaintLevel = [this](ePaintLevel l) { switchPaintLevel(l); };
    FTool->Host.documentArea = [this] { return documentArea(); };
    FTool->Host.focusMain = [this] { activateWindow(); };
    mainDocs::bindPalette(*this);
    FpenRender = std::make_unique<CPenRender>(GetStroke());
    FPenRender5 = std::make_unique<CPenRender5>(GetStroke());
    // The tool's render attributes reach the renderers: a pencil paints its
    // dabs into the work alpha, and the colour goes on at the stroke's
    // opacity; an airbrush lays its dabs straight into the image.
    FTool->Host.applyPaintParam = [this](const TPaintPush& b) {
        if (b.level == pl4) {
            FpenRender->changePenAttr(&b.attr);
            FpenRender->changePenParam(&b.pen);
            FpenRender->changeRenderAttr(&b.render, 7);
            FpenRender->changeGradeParam(&b.grade);
            FpenRender->setPenShapeObj(b.nib, false, false, false);
        } else if (b.level == pl5) {
            FPenRender5->changePenAttr(&b.attr);
            FPenRender5->changePenParam(&b.pen);
            FPenRender5->changeRenderAttr(&b.render, 7);
            FPenRender5->changeGradeParam(&b.grade);
            FPenRender5->setPenShapeObj(b.nib, false, false, false);
        }
    };
    FTool->DispatchPaintParam();
    Paper::resetStrokeProcs(*GetStroke());
    // The palette's tone and gradient sets are the ones strokes use and
    // the recorder stores.
    FToneMngr = FTool->FToneMngr.get();
    FGradMngr = FTool->FGradMngr.get();
    presetEditorHooks::install(*this);
    FPaperMain = std::make_unique<TPaperMain>(*this);
    FOldPaperMain = std::exchange(paperServices::paperEnv().main, FPaperMain.get());

    paintLevel = evBrush::PAINT_LEVEL_zB5;
    // A render runs no command: no menus, shortcuts or captions.
    if (!zbConfig::startVars().headlessRender()) {
        createMenus();
        setupActionCaptions();
    }
    // The palette's layer and mask panels run the same commands as the menus.
    FTool->Host.findAction = [this](const char* name) { return FCommands ? FCommands->find(name) : nullptr; };
    // Their pop-ups show those commands' states as of their opening.
    for (QMenu* pop : {FTool->PopLayer, FTool->PopMask})
        if (pop) connect(pop, &QMenu::aboutToShow, this, [this] { updateCommands(); });
    FTool->Host.runAction = [this](const char* name) {
        QAction* a = FCommands ? FCommands->find(name) : nullptr;
        if (!a) return false;
        FCommands->update();
        if (!a->isEnabled()) return false;
        a->trigger();
        return true;
    };
    // The playback panel steps through the main window's command; its log
    // keeps its size in the settings (read with the palette's settings).
    if (TPlaybackPanel* pb = FTool->FPlayback) {
        pb->StepAction = [this] { FTool->Host.runAction("ActEventStep"); };
        pb->StoreLogCapacity = [](int32_t n) { appProfile().EventCapacity = n; };
        pb->HoldProgress = [this] { return bMenuLoop; };
    }
    // The recent files: newest first, nine at most, kept in the settings.
    fileMRUList = std::make_unique<TMRUFileList>();
    fileMRUList->Maximum = 9;
    fileMRUList->RemoveOnClick = false;
    fileMRUList->InsertSeparator = false;  // the entries have a submenu of their own
    fileMRUList->AutoSaveName = platform::kProgramRegistryKey;
    fileMRUList->AutoSaveKey = "fileMRU";
    fileMRUList->OnMRUItemClick = [this](const std::string& name) { fileMRUListMRUItemClick(name); };
    fileMRUList->setMenu(MenuMRU);
    fileMRUList->Load();
    // A render's status is its exit code: the bar's Japanese captions would
    // load the fonts when it is laid out.
    if (!zbConfig::startVars().headlessRender()) createStatusBar();
    eventCapTime = 0;
    bMenuLoop = false;
    bDisableTablet = false;
    m_autoerased = m_stopEraser = false;
    firstActivate = true;
    m_thenPreview = 0;
    setAcceptDrops(true);

    // Placement: maximised, or the stored size where one is stored; kept on screen.
    resize(1000, 700);
    if (!p.mainWinMax) {
        QSize s = size();
        if (p.mainWinSize.x >= 0) s.setWidth(p.mainWinSize.x);
        if (p.mainWinSize.y >= 0) s.setHeight(p.mainWinSize.y);
        resize(s);
    }
    if (p.mainWinPos.x != -1 || p.mainWinPos.y != -1) {
        QRect r(QPoint(p.mainWinPos.x, p.mainWinPos.y), size());
        if (const QScreen* sc = QGuiApplication::primaryScreen()) {
            const QRect v = sc->virtualGeometry();
            if (!v.contains(r)) {
                r.moveRight(std::min(r.right(), v.right()));
                r.moveBottom(std::min(r.bottom(), v.bottom()));
                r.moveLeft(std::max(r.left(), v.left()));
                r.moveTop(std::max(r.top(), v.top()));
            }
        }
        move(r.topLeft());
    }
    if (p.mainWinMax) setWindowState(windowState() | Qt::WindowMaximized);
    p.savePosition = [this](CAppProfile&) { savePosition(); };
    // The palette's layout is stored only once it was laid out at the first activation.
    p.saveToolSettings = [this](CAppProfile&) {
        if (FTool && !firstActivate && !bDestroying) FTool->SaveSettings();
    };
    // Filter commands ask for their values through the dialogs, shown in
    // this window's modal loop.
    fltWin::installFilterDialogs();
    fltWin::showModal() = [this](QDialog* d) { return doShowModal(d); };
    fltWin::dialogOwner() = this;
    fltWin::loadFolder() = &p.loadPath;
    // The palette's value dialogs too.
    DlgForce::runModal = [this](TFormForce& f) { return doShowModal(&f); };
    DlgLogCount::runModal = [this](TFormLogCount& f) { return doShowModal(&f); };

    FStatusType = stSize;
    outputStatusTabletType(std::uint32_t(p.tabletType));
    outputStatusTabletMode(p.DrawToolMode);
    Timer1->start();
    FCreated = true;

    // Batch render and viewer: the run replays its file and ends with its status.
    if (zbConfig::startVars().renderMode) {
        showStartWarnings(held.take());
        QTimer::singleShot(0, this, [this] { batchRender::start(FMdi); });
        if (zbConfig::startVars().viewerMode) show();
        return;
    }
    show();
    showStartWarnings(held.take());
}

void TMainForm::showStartWarnings(std::vector<std::string> texts)
{
    if (texts.empty()) return;
    // A batch run notes them: a set it could not read is no failure of the
    // render, which has not begun.
    if (zbConfig::isBatchMode()) {
        for (const std::string& t : texts) exUtils::debugOut((t + "\n").c_str());
        return;
    }
    // After the first activation, which the window's showing queued first.
    QTimer::singleShot(0, this, [texts = std::move(texts)] {
        for (const std::string& t : texts) zbConfig::showWarning(t);
    });
}

TMainForm::~TMainForm()
{
    bDestroying = true;
    blockImage::setCommitNotifyProc(g_oldCommitNotify);
    Timer1->stop();
    FIdle->stop();
    appProfile().savePosition = nullptr;
    appProfile().saveToolSettings = nullptr;
    fltWin::showModal() = [](QDialog* d) { return d->exec(); };
    fltWin::dialogOwner() = nullptr;
    fltWin::loadFolder() = nullptr;
    DlgForce::runModal = [](TFormForce& f) { return f.exec(); };
    DlgLogCount::runModal = [](TFormLogCount& f) { return f.exec(); };
    // Handlers first, so nothing reaches a half-freed window.
    releaseHooks();
    // Deactivated and hidden first, so that no activation or focus change
    // reaches a window half torn down.
    FMdi->setActiveSubWindow(nullptr);
    // Closed windows waiting for their deferred delete go too, while the host they use still exists.
    const auto docs = FMdi->findChildren<QMdiSubWindow*>();
    for (QMdiSubWindow* w : docs) {
        if (QWidget* c = w->widget()) c->clearFocus();
        w->hide();
    }
    FMdi->setActiveSubWindow(nullptr);
    for (QMdiSubWindow* w : docs) delete w;
    batchRender::releaseWindow();
    mainDocs::unbind(*this);
    // Batch runs leave the settings alone.
    if (fileMRUList && !zbConfig::isBatchMode()) fileMRUList->Save();
    closeTablet();
    FQtTablet->setHook(nullptr);
    Ftablet.reset();
    if (FInstalledDevice) wintab::install(FOldTabletDevice);
    FQtTablet.reset();
    if (paperServices::paperEnv().main == FPaperMain.get()) paperServices::paperEnv().main = FOldPaperMain;
    // The renderers paint with the palette's stroke: they go first.
    FPenRender5.reset();
    FpenRender.reset();
    presetEditorHooks::remove();
    FToneMngr = nullptr;
    FGradMngr = nullptr;
    FTool.reset();
    if (g_mainForm == this) g_mainForm = nullptr;
}

void TMainForm::setupActionCaptions()
{
    // Ctrl+0 shows the palette; Ctrl+1..9 belong to its panels.
    actShowToolBox->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    actWebHelp->setText(qstr(zbStr::S_MAIN_ACT_WEB_HELP));
    actWebHelp->setShortcut(QKeySequence(Qt::Key_F1));
    actWebHomePage->setText(QString::asprintf(zbRes::loadStr(zbStr::S_MAIN_ACT_HOME_PAGE),
                                              zbConfig::siteCaptionName().c_str()));
    actAboutBox->setText(
        QString::asprintf(zbRes::loadStr(zbStr::S_MAIN_ACT_ABOUT), zbRes::loadStr(zbStr::S_PRODUCT_NAME)));
}

void TMainForm::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < zbStatusItemCount; ++i) {
        auto* l = new QLabel(bar);
        l->setAlignment(i == stiHint ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        l->setFrameShape(i == stiHint ? QFrame::NoFrame : QFrame::Panel);
        l->setFrameShadow(i < stiReso ? QFrame::Raised : QFrame::Sunken);
        bar->addPermanentWidget(l, i == stiHint ? 1 : 0);
        l->installEventFilter(this);
        FPanels[i] = l;
    }
    FPanels[stiTabletEnabled]->setText(qstr(mainStatus::tabletEnabledText(false)));
    StatusBarResize();
    createStatusMenus();
}

void TMainForm::StatusBarResize()
{
    if (!FPanels[0]) return;
    const int w = statusBar()->width();
    for (int i = 0; i < zbStatusItemCount; ++i) {
        if (i == stiHint) FPanels[i]->setMinimumWidth(0);
        else FPanels[i]->setFixedWidth(mainStatus::panelWidth(eStatusItem(i), w));
    }
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    StatusBarResize();
}

void TMainForm::releaseHooks()
{
    if (FHooksReleased) return;
    FHooksReleased = true;
    Appearance::applicationOnMessage() = FOldMessage;
    Appearance::applicationOnDeactivate() = FOldDeactivate;
    disconnect(qApp, nullptr, this, nullptr);
}

// ---------------------------------------------------------------- accessors

TStroke* TMainForm::GetStroke() const { return FTool ? FTool->stroke() : nullptr; }

QMdiSubWindow* TMainForm::activeSubWindow() const
{
    return FMdi ? FMdi->activeSubWindow() : nullptr;
}

void TMainForm::switchPaintLevel(ePaintLevel level)
{
    if (level == paintLevel) return;
    paintLevel = level;
    mainDocs::switchPaintLevel(*this, level);
}

bool TMainForm::openTablet()
{
    if (bDisableTablet || !Ftablet || !Ftablet->isEnable()) return false;
    if (Ftablet->isOpened()) Ftablet->Close();
    return Ftablet->Open(platform::TWindowHandle(this));
}

void TMainForm::closeTablet()
{
    if (Ftablet && Ftablet->isEnable()) Ftablet->Close();
}

QRect TMainForm::documentArea() const
{
    const QWidget* area = FMdi ? static_cast<const QWidget*>(FMdi) : static_cast<const QWidget*>(this);
    return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
}

void TMainForm::savePosition()
{
    CAppProfile& p = appProfile();
    p.mainWinMax = isMaximized();
    p.mainWinPos = {x(), y()};
    p.mainWinSize = {width(), height()};
}

std::string TMainForm::makeVersionCaption() { return mainStatus::makeVersionCaption(); }
std::string TMainForm::getVersionString() { return mainStatus::getVersionString(); }

void TMainForm::setAppCaption(const std::string& text)
{
    setWindowTitle(qstr(text));
    QGuiApplication::setApplicationDisplayName(QString());
    QCoreApplication::setApplicationName(qstr(text));
}

void TMainForm::bringToFront()
{
    exUtils::debugOut("bringToFront\n");
    // Back to the state it had before it was minimised: a maximised window
    // stays maximised (showNormal would drop that, and the profile with it).
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- modal dialogs

int TMainForm::doShowModal(QDialog* form)
{
    if (!form || bModalLoop || bModalShow) return 2;
    bModalShow = true;
    formModal = form;
    const int r = form->exec();
    bModalShow = false;
    formModal = nullptr;
    // QDialog answers 0 for a rejected dialog: that is cancel here.
    return r == QDialog::Rejected ? 2 : r;
}

int TMainForm::showModalWithHook(QWidget* dlg, fptrHookProc proc)
{
    if (!dlg) return 2;
    QPointer<QWidget> before = QApplication::activeWindow();
    fptrHookProc outerHook = std::exchange(hookHandler, std::move(proc));
    // Nested loops keep the outer loop's form and guard: only the outermost
    // end restores the plain hook.
    if (modalDepth++ == 0) {
        formModal = dlg;
        bModalLoop = true;
    }
    dlg->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dlg->show();
    dlg->activateWindow();

    int result = 0;
    int* outer = std::exchange(FModalResultPtr, &result);
    QEventLoop loop;
    QPointer<QWidget> guard = dlg;
    // Wakes the loop now and then, so that a window closed without an event to us still ends it.
    QTimer wake;
    wake.start(50);
    const auto quitConn = connect(qApp, &QCoreApplication::aboutToQuit, &loop, [&] {
        result = 2;
        loop.quit();
    });
    while (result == 0 && guard && !QCoreApplication::closingDown()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
        if (guard && !guard->isVisible() && result == 0) result = 2;
    }
    disconnect(quitConn);
    FModalResultPtr = outer;
    if (guard) guard->hide();
    if (--modalDepth == 0) {
        formModal = nullptr;
        hookHandler = nullptr;
        bModalLoop = false;
    } else {
        hookHandler = std::move(outerHook);
    }
    if (before && before == dlg) before->activateWindow();
    return result ? result : 2;
}

void TMainForm::endModal(int result)
{
    if (FModalResultPtr) *FModalResultPtr = result;
}

// ---------------------------------------------------------------- first activation, close

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Without a window manager no activation may come: the first one runs anyway.
    if (firstActivate) QTimer::singleShot(0, this, [this] {
            if (firstActivate) appActivate();
        });
}

void TMainForm::doFirstActivate()
{
    firstActivate = false;
    FTool->SetPlayMode(false);
    FTool->InitFirstTime();
    setAppCaption(makeVersionCaption());
    for (const std::string& f : zbConfig::commandLineFiles()) openFile(f);
    activateWindow();
}

bool TMainForm::FormCloseQuery()
{
    if (zbConfig::isBatchMode()) return true;
    return FTool->CanClose();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The documents are asked first, in order; the first one that stays
    // (Cancel, or a save that did not happen) keeps the program open and
    // the rest are not asked.
    const auto docs = FMdi->subWindowList();
    for (const QPointer<QMdiSubWindow> w : docs) {
        if (!w || w->close()) continue;
        event->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    bDestroying = true;
    // The palettes go with this window: their layout is stored as the user
    // saw it, before they hide, for the next start to show.
    if (!firstActivate) FTool->SaveSettings();
    FTool->hide();
    event->accept();
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && FTool && !firstActivate) {
        // The palettes follow the main window into and out of the minimised state.
        if (isMinimized() != FTool->PalMngr()->Minimized()) FTool->PalMngr()->SetMinimized(isMinimized());
    }
}

void TMainForm::updateWindowMRU()
{
    // The arrangement entries stay; the list of documents after them is rebuilt.
    const QList<QAction*> items = MenuWindowDocument->actions();
    bool listed = false;
    for (QAction* a : items) {
        if (listed) {
            MenuWindowDocument->removeAction(a);
            a->deleteLater();
        } else if (a->objectName() == QLatin1String("@windows")) {
            a->setVisible(false);
            listed = true;
        }
    }
    const auto list = FMdi->subWindowList();
    QMdiSubWindow* active = FMdi->activeSubWindow();
    for (QMdiSubWindow* w : list) {
        QAction* a = MenuWindowDocument->addAction(w->windowTitle());
        a->setCheckable(true);
        a->setChecked(w == active);
        QPointer<QMdiSubWindow> pw = w;
        connect(a, &QAction::triggered, this, [this, pw] {
            if (!pw) return;
            if (pw->isMinimized()) pw->showNormal();
            FMdi->setActiveSubWindow(pw);
        });
    }
}

void TMainForm::tileDocuments(bool sideBySide)
{
    QList<QMdiSubWindow*> list;
    for (QMdiSubWindow* w : FMdi->subWindowList())
        if (!w->isMinimized()) list << w;
    if (list.isEmpty()) return;
    const QRect area = FMdi->viewport()->rect();
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = list[i];
        if (w->isMaximized()) w->showNormal();
        if (sideBySide) {
            const int x0 = area.width() * i / n, x1 = area.width() * (i + 1) / n;
            w->setGeometry(x0, 0, x1 - x0, area.height());
        } else {
            const int y0 = area.height() * i / n, y1 = area.height() * (i + 1) / n;
            w->setGeometry(0, y0, area.width(), y1 - y0);
        }
    }
}

// ---------------------------------------------------------------- documents

bool TMainForm::fileExistsWarn(const std::string& path, bool warn)
{
    const bool there = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).isFile();
    if (!there && warn) {
        char buf[4096];
        std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_MAIN_PATH_FMT), zbRes::loadStr(zbStr::S_MAIN_FILE_NOT_FOUND),
                      path.c_str());
        zbConfig::showWarning(buf);
    }
    return there;
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    QStringList names;
    for (const QUrl& u : event->mimeData()->urls())
        if (u.isLocalFile()) names << u.toLocalFile();
    event->acceptProposedAction();
    WMDropFiles(names);
}

void TMainForm::WMDropFiles(const QStringList& names)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString& n : names) {
        // Names are taken whole: no length cap cuts a long path.
        const std::string path = QFile::encodeName(n).toStdString();
        if (!fileExistsWarn(path, true)) continue;
        // One warning per file: the drop's own only when the opener said nothing.
        bool opened = false;
        std::vector<std::string> said;
        {
            zbConfig::THeldWarnings held;
            opened = openFile(path);
            said = held.take();
        }
        for (const std::string& text : said) zbConfig::showWarning(text);
        if (!opened && said.empty()) {
            char buf[4096];
            std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_MAIN_OPEN_FAILED), path.c_str());
            zbConfig::showWarning(buf);
        }
    }
    QApplication::restoreOverrideCursor();
    bringToFront();
}

bool TMainForm::openFile(const std::string& path)
{
    exUtils::debugOut(("openFile: " + path + "\n").c_str());
    if (!fileExistsWarn(path, true) || !canAcceptOpenFile()) return false;
    // Every way of opening passes here: memory that runs out leaves no
    // window behind and is told once, with the readers' code for it.
    const platform::TWaitCursor wait;
    bool opened = false;
    char text[4096];
    std::snprintf(text, sizeof text, zbRes::loadStr(zbStr::S_OPEN_READ_FAILED), path.c_str(), 1);
    if (!mainCmd::runCommand([&] { opened = mainDocs::openFile(*this, path); }, text) || !opened) return false;
    fileMRUList->InsertItem(0, path);
    return true;
}

QMdiSubWindow* TMainForm::newDocument(int w, int h) { return mainDocs::newDocument(*this, w, h); }

