// What the program takes from the Linux desktop at start: Qt's own texts in
// Japanese (file dialogs, message box buttons, context menus), the program's
// icon on every top-level window, the desktop entry's name, and the debug
// channel that developers' lines go to.
#pragma once

#include <QIcon>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLorvaneDebug)

namespace platform {

// The program's icon in the sizes it ships.
QIcon programIcon();

// Loads Qt's Japanese translation; false where the translation is missing
// (Qt then speaks English, nothing else changes).
bool installQtTranslations();

// Translations, window icon and desktop file name; call once after the
// QApplication exists.
void installDesktopIntegration();

// Sends the developers' debug lines to the "lorvane" logging category at debug level,
// silent unless QT_LOGGING_RULES holds "lorvane.debug=true".
void routeDebugOutToLog();

}  // namespace platform
