// TMainForm: the program's main window, one frame holding the document
// windows in a QMdiArea, the menus, the seven-panel status bar, the tool
// palette, the tablet and the two pen renderers of the newer engines, the
// 250 ms timer that paces replays and refreshes, and the bookkeeping of the
// modal dialogs (doShowModal, the hooked modal loop).
//
// One exists between its creation by the start-up code and the end of the
// message loop; mainForm() reaches it meanwhile (nullptr otherwise). The
// application's message hook (keys, then tablet packets) and the handlers of
// activation and hints are installed by the constructor and removed by the
// destructor, which also frees the palette after the renderers that use its
// stroke.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "brush/engine_interfaces.h"
#include "brush/tablet_device.h"
#include "controls/application_hooks.h"
#include "shell/main_form_iface.h"
#include "shell/main_status.h"

class QEvent;
class QEventLoop;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QAction;
class QTimer;
class CToneMngr;
class TToolForm;
class TWinTab32;
class IMainWindow;
class TStroke;
class CPenRender;
class CPenRender5;
class TDrawWindow;
class TMRUFileList;
namespace platform {
class QtTablet;
}
namespace imageSave {
struct TJpegSaveOption;
}
namespace mainCmd {
class TCommandSet;
struct SGateFacts;
}

using evBrush::ePaintLevel;

class TMainForm : public QMainWindow, public IMainForm {
    Q_OBJECT
public:
    // A hooked modal loop's handler: (receiver, event) -> consumed.
    using fptrHookProc = std::function<bool(QObject*, QEvent*)>;

    // FormCreate.
    TMainForm();
    // FormDestroy.
    ~TMainForm() override;

    // ---- IMainForm ----
    QWidget* widget() override { return this; }
    bool openFile(const std::string& path) override;
    void bringToFront() override;

    // ---- accessors ----
    TStroke* GetStroke() const;
    TToolForm* tool() const { return FTool.get(); }
    QMdiArea* mdiArea() const { return FMdi; }
    // The active document window's subwindow; nullptr when none.
    QMdiSubWindow* activeSubWindow() const;
    bool isPaintLevelZB4() const { return paintLevel >= evBrush::PAINT_LEVEL_zB4; }
    void switchPaintLevel(ePaintLevel level);
    bool openTablet();
    void closeTablet();
    void savePosition();
    // The document area (the MDI client) in screen coordinates: below the
    // menu bar and the tool bars, where the palettes start.
    QRect documentArea() const;
    static std::string makeVersionCaption();
    static std::string getVersionString();
    void setAppCaption(const std::string& text);

    // The way every program dialog is shown: 2 (cancel) without showing it
    // while another dialog shown this way or a hooked modal loop is open.
    int doShowModal(QDialog* form);
    // Runs form in a local loop whose events all pass through proc first;
    // answers the form's modal result (2 when the application quits).
    int showModalWithHook(QWidget* dlg, fptrHookProc proc);
    // Ends the innermost hooked loop with a result.
    void endModal(int result);
    // The text window's hook: every input outside the window is taken, but
    // for a press on its document, which textPos turns into the text's new
    // place, and Tab, which goes to the key route. Answers "consumed".
    bool dlgProcessFont(QObject* receiver, QEvent* event, const fptrHookProc& textPos);
    // The part common to hooked windows: false when receiver is not the
    // modal window or inside it.
    bool modalFilter(QObject* receiver, QEvent* event, bool& Handled);
    static bool isWindowOrChild(const QObject* parent, const QObject* o);

    // ---- message hook (keys, tablet) ----
    void appMessage(QObject* receiver, QEvent* event, bool& Handled);
    bool keyDownRoute(QObject* target, int key, bool isRepeat, std::uint32_t modifiers);
    bool sysKeyDownRoute(QObject* target, int key, bool isRepeat, std::uint32_t modifiers);
    bool keyUpRoute();
    void afterKeyRoute(bool inDocument, bool repeat);
    bool isDocumentTarget(const QObject* target) const;
    // One tablet message from the Qt tablet layer (GetPacket and the rest of the hook).
    void tabletMessage(const wintab::TTabletMsg& msg);
    bool canPaintTablet(float x, float y);
    bool switchStylusTail();
    bool restoreStylusNib(bool stroking);
    void appActivate();
    void appDeactivate();
    void appHint(const QString& text);
    // Shows the warnings held back while the window was built, once it is up.
    void showStartWarnings(std::vector<std::string> texts);

    // ---- timer, idle, status ----
    void Timer1Timer();
    void timerTick();
    void UpdateEnable(bool = true);
    void refreshPalette();
    void outputStatusText(const std::string& str, eStatusItem sti);
    void outputStatusZoom(float percent);
    void outputStatusRot(float deg);
    void outputStatusReso(int w, int h);
    void outputStatusMemory(TStatusType t, std::uint64_t bytes);
    void outputStatusTabletType(std::uint32_t d);
    void outputStatusTabletMode(bool b);
    void outputStatus();
    QString statusText(eStatusItem sti) const;
    QLabel* statusPanel(eStatusItem sti) const;
    void StatusBarResize();
    // A left press at x on the status bar; answers the pop-up it opened (nullptr: none).
    QMenu* StatusBarMouseDown(int x);
    QMenu* PopZoom = nullptr;
    QMenu* PopRotate = nullptr;
    QMenu* PopReso = nullptr;
    QMenu* PopTabletType = nullptr;
    QMenu* PopTabletMode = nullptr;

    // Opens dropped files in order; a missing one and one that does not open are each reported.
    void WMDropFiles(const QStringList& names);
    // Whether the file exists; warns with the path when it does not and warn is set.
    static bool fileExistsWarn(const std::string& path, bool warn);
    // Creates a new document window of w x h pixels; nullptr on failure.
    QMdiSubWindow* newDocument(int w, int h);
    // A new document as recorded events; a warning and false when it fails.
    bool createNewDocument(int width, int height, const std::string& name, bool transparent, int dpi);
    // File → New: the new-document dialog, then createNewDocument.
    bool newDocument();

    // ---- fields ----
    std::unique_ptr<TWinTab32> Ftablet;
    std::unique_ptr<platform::QtTablet> FQtTablet;
    std::shared_ptr<wintab::ITabletDevice> FOldTabletDevice;
    bool FInstalledDevice = false;
    std::unique_ptr<CPenRender> FpenRender;
    std::unique_ptr<CPenRender5> FPenRender5;
    // The tone set strokes are screened through, which the recorder stores
    // and the papers reach through the shared services (the palette's).
    CToneMngr* FToneMngr = nullptr;
    // The gradient set whose current gradient the gradient fill lays and
    // the recorder stores.
    IGradMngr* FGradMngr = nullptr;
    bool m_autoerased = false;
    bool m_stopEraser = false;
    std::uint32_t m_thenColor = 0;
    std::uint32_t m_thenPreview = 0;
    bool firstActivate = true;
    ePaintLevel paintLevel = evBrush::PAINT_LEVEL_zB5;
    bool bMenuLoop = false;
    bool fastUpdt = false;
    bool bDestroying = false;
    bool bDisableTablet = false;
    std::uint32_t eventCapTime = 0;
    bool bModalShow = false;
    bool bModalLoop = false;
    int modalDepth = 0;  // hooked loops running, nested ones included
    QPointer<QWidget> formModal;
    fptrHookProc hookHandler;
    TStatusType FStatusType = stSize;
    std::unique_ptr<TToolForm> FTool;
    QTimer* Timer1 = nullptr;
    QTimer* FIdle = nullptr;  // runs the tick on idle passes while fastUpdt

    QAction* ActFileNew = nullptr;
    QAction* ActFileClose = nullptr;
    QAction* ActFileExit = nullptr;
    QAction* ActEditUndo = nullptr;
    QAction* ActEditRedo = nullptr;
    QAction* actShowToolBox = nullptr;
    QAction* actWebHelp = nullptr;
    QAction* actWebHomePage = nullptr;
    QAction* actAboutBox = nullptr;
    QMenu* MenuWindowDocument = nullptr;
    QMenu* MenuMRU = nullptr;  // the recent-file submenu of the File menu

    // ---- commands ----
    // The active document window (nullptr when none).
    TDrawWindow* AC() const;
    // Every action of the menus, enabled from one snapshot.
    mainCmd::TCommandSet& commands() const { return *FCommands; }
    mainCmd::SGateFacts commandFacts() const;
    void updateCommands();
    // The recent-file list of the File menu.
    TMRUFileList& recentFiles() const { return *fileMRUList; }
    // Saves the active document under its name (asks for one when it has none).
    bool saveActiveDocument();
    // Reopens the active document from its file; the old window closes only
    // when the file opened again.
    bool revertActiveDocument();
    // Whether a file may be opened now.
    bool canAcceptOpenFile() const;
    // The active document window is in a free transform.
    bool canFreeTransform() const;
    // Saves the active document to path in the format of its extension and
    // makes it the document's name; false when not saved.
    bool saveActiveAs(const std::string& path);
    // The save-as dialog, then saveActiveAs.
    bool doSaveAs();
    // Saves a document to path (the message boxes when report); the recent
    // files take the path on success.
    bool saveDocumentTo(TDrawWindow& dw, const std::string& path, bool report);
    // Layer idx of the active document saved alone under a name the file
    // dialog asks; then saveLayerTo.
    bool saveLayer(int32_t idx);
    // Layer idx of dw as a BMP or PNG picture at path; the outcome is shown.
    bool saveLayerTo(TDrawWindow& dw, const std::string& path, int32_t idx);
    // What the JPEG export asks (nullptr: the options of the settings).
    std::function<bool(imageSave::TJpegSaveOption&)> askJpegOptions;
    // Opens an event file for replay in a new window (paused when asked).
    bool openEventFile(const std::string& path, bool paused);
    // The event save dialog with its guard box preset to lock, then exportEvents.
    bool exportEventDlg(bool lock);
    // The recorded events of dw as an event file; with guarded only the written copy carries the guard.
    bool exportEvents(TDrawWindow& dw, const std::string& path, bool guarded);

    // The millisecond clock the timer and the stroke road share.
    static std::uint32_t timeGetTime();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TPaperMain;
    std::unique_ptr<TPaperMain> FPaperMain;
    IMainWindow* FOldPaperMain = nullptr;
    void releaseHooks();
    void createMenus();
    void setupActionCaptions();
    void createStatusBar();
    void createStatusMenus();
    void doFirstActivate();
    bool FormCloseQuery();
    void updateWindowMRU();
    void tileDocuments(bool sideBySide);
    void cropToSelection();
    void fileMRUListMRUItemClick(const std::string& name);
    void bindDocumentCommands(std::map<std::string, std::function<void()>>& run);
    std::unique_ptr<mainCmd::TCommandSet> FCommands;
    std::unique_ptr<TMRUFileList> fileMRUList;

    QMdiArea* FMdi = nullptr;
    QLabel* FPanels[zbStatusItemCount]{};
    Appearance::TMessageEvent FOldMessage;
    Appearance::TNotifyEvent FOldDeactivate;
    bool FHooksReleased = false;
    // Set when the constructor is through: the application's handlers run
    // only then (a box shown while the palette is built runs an event loop
    // that may activate the application or deliver keys).
    bool FCreated = false;
    int* FModalResultPtr = nullptr;
    // The key press whose route already ran for its short-cut override.
    int FRoutedKey = 0;
    bool FRoutedHandled = false;
    // The commands' states were asked for the short-cut override of this key
    // (the override climbs the focus widget's parents).
    bool FShortcutAsked = false;
    std::uint64_t FShortcutStamp = 0;
};

// The one main window, or nullptr.
TMainForm* mainForm();
