#include "platform/qt/qt_desktop.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/debug_out.h"

// Debug lines are for developers: off unless QT_LOGGING_RULES asks for them
// ("lorvane.debug=true").
Q_LOGGING_CATEGORY(lcLorvaneDebug, "lorvane", QtInfoMsg)

namespace platform {

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/lorvane-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool installQtTranslations()
{
    // The program's own texts are Japanese whatever the locale, so Qt's are too.
    static QTranslator* qtBase = nullptr;
    if (qtBase) return true;
    auto* t = new QTranslator(qApp);
    if (!t->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    qtBase = t;
    return true;
}

void installDesktopIntegration()
{
    installQtTranslations();
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("lorvane"));
}

void routeDebugOutToLog()
{
    exUtils::setDebugSink([](const std::string& text) {
        QString line = QString::fromUtf8(text.data(), qsizetype(text.size()));
        while (line.endsWith('\n')) line.chop(1);
        qCDebug(lcLorvaneDebug).noquote() << line;
    });
}

}  // namespace platform
