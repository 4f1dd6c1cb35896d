/*
 * A minimal top-level window that shows the files it is asked to open in a list and keeps its
 * placement in the profile. The constructor restores size and position, hooks savePosition into
 * the profile, then either queues the exit of a render run or shows the window and queues
 * doFirstActivate, which passes each command-line file to openFile. The destructor unhooks the
 * profile callback so it never calls into a destroyed window.
 */
#include "shell/stand_in_main_form.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/debug_out.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/app_profile.h"
#include "shell/command_line.h"
#include "shell/zb_start.h"

TStandInMainForm::TStandInMainForm() : m_list(new QListWidget(this))
{
    setWindowTitle(QString::fromUtf8(zbRes::loadStr(zbStr::S_PRODUCT_NAME)));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    CAppProfile& p = appProfile();
    migrateSettings(p);
    p.savePosition = [this](CAppProfile&) { savePosition(); };
    // A zero or negative stored size keeps the default size.
    if (p.mainWinSize.x > 0 && p.mainWinSize.y > 0) resize(p.mainWinSize.x, p.mainWinSize.y);
    // Only both coordinates at -1 leave the placement to the window system.
    if (p.mainWinPos.x != -1 || p.mainWinPos.y != -1) move(p.mainWinPos.x, p.mainWinPos.y);

    if (zbConfig::startVars().renderMode) {
        // Queued so the exit code is set once the event loop runs, since exit has no effect before
        // exec starts.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(zbConfig::kRenderStatusWarning); });
        return;
    }
    if (p.mainWinMax) showMaximized();
    else show();
    // Deferred so the files are listed after the window is shown and the loop is running.
    QTimer::singleShot(0, this, &TStandInMainForm::doFirstActivate);
}

TStandInMainForm::~TStandInMainForm()
{
    appProfile().savePosition = nullptr;
}

void TStandInMainForm::doFirstActivate()
{
    for (const auto& f : zbConfig::commandLineFiles()) openFile(f);
    activateWindow();
}

bool TStandInMainForm::openFile(const std::string& path)
{
    exUtils::debugOut(("openFile: " + path + "\n").c_str());
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    // Directories and missing paths answer false and add nothing to the list.
    if (!QFileInfo(name).isFile()) return false;
    m_list->addItem(name);
    return true;
}

void TStandInMainForm::bringToFront()
{
    exUtils::debugOut("bringToFront\n");
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void TStandInMainForm::savePosition()
{
    CAppProfile& p = appProfile();
    p.mainWinMax = isMaximized();
    // normalGeometry keeps the unmaximized rectangle, so a maximized window stores its normal
    // placement.
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    p.mainWinPos = {g.x(), g.y()};
    p.mainWinSize = {g.width(), g.height()};
}
