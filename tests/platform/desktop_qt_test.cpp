// What the program takes from the desktop: Qt's texts in Japanese, its own
// icon, the start folder of file dialogs and the silent debug channel.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "platform/debug_out.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_file_dialog.h"
#include "tests/support/test_support.h"

namespace {

// Function-local static list shared by capture and the debug-output test; it outlives each test,
// so that test clears it before checking.
QStringList& captured()
{
    static QStringList lines;
    return lines;
}

// Message handler that records each message as "category|text", with an empty category when the
// context has none, and ignores the message type: a "lorvane" message "openFile: a.png" is kept as
// "lorvane|openFile: a.png".
void capture(QtMsgType, const QMessageLogContext& ctx, const QString& msg)
{
    captured() << QString::fromUtf8(ctx.category ? ctx.category : "") + "|" + msg;
}

TEST(DesktopQt, QtStandardTextsSpeakJapanese)
{
    // The translations must install before the button box is built; the Yes and No texts keep
    // their (&Y) and (&N) mnemonics.
    ASSERT_TRUE(platform::installQtTranslations());
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("キャンセル"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), QString::fromUtf8("はい(&Y)"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), QString::fromUtf8("いいえ(&N)"));

    // The close question and a file dialog as a user meets them.
    QDir().mkpath("screenshots");
    QMessageBox ask(QMessageBox::Question, QString::fromUtf8("確認"), QString::fromUtf8("変更を保存しますか?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    ask.show();
    ask.grab().save("screenshots/desktop_close_question.png");
    QFileDialog files(nullptr, QString(), platform::startFolder(nullptr));
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.resize(720, 420);
    files.show();
    // Pending events are processed so the non-native dialog is shown before it is grabbed.
    QApplication::processEvents();
    files.grab().save("screenshots/desktop_file_dialog.png");
}

TEST(DesktopQt, EveryWindowCarriesTheProgramIcon)
{
    platform::installDesktopIntegration();
    const QIcon icon = QApplication::windowIcon();
    // The window icon must offer each of the 16, 32, 48 and 256 pixel sizes; both images are
    // converted to premultiplied ARGB so only their pixels are compared.
    for (int size : {16, 32, 48, 256}) EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    QWidget w;
    const auto premul = QImage::Format_ARGB32_Premultiplied;
    const QImage shown = w.windowIcon().pixmap(48, 48).toImage().convertToFormat(premul);
    const QImage file = QImage(":/icons/lorvane-48.png").convertToFormat(premul);
    ASSERT_FALSE(file.isNull());
    EXPECT_EQ(shown, file);
    EXPECT_EQ(QGuiApplication::desktopFileName(), QString("lorvane"));
}

TEST(DesktopQt, FileDialogsStartInTheLastFolderElsePicturesElseHome)
{
    const std::string last = testsupport::makeTempDir("last_folder");
    EXPECT_EQ(platform::startFolder(&last), QString::fromStdString(last));

    const std::string gone = last + "/gone";
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Pictures is removed first so the fallback reaches home: a vanished last folder and no last
    // folder both give home, and once Pictures exists again the vanished folder gives Pictures;
    // the start is never the current directory.
    QDir(pictures).removeRecursively();
    EXPECT_EQ(platform::startFolder(&gone), QDir::homePath());
    EXPECT_EQ(platform::startFolder(nullptr), QDir::homePath());
    ASSERT_TRUE(QDir().mkpath(pictures));
    EXPECT_EQ(platform::startFolder(&gone), pictures);
    EXPECT_NE(platform::startFolder(nullptr), QDir::currentPath());
}

TEST(DesktopQt, DebugLinesGoToTheirCategoryAndAreSilentByDefault)
{
    platform::routeDebugOutToLog();
    const QtMessageHandler old = qInstallMessageHandler(capture);
    captured().clear();
    exUtils::debugOut("openFile: a.png\n");
    EXPECT_TRUE(captured().isEmpty()) << captured().join('\n').toStdString();

    // Debug lines stay silent until this filter rule enables the category; the trailing newline
    // passed in is absent from the recorded line.
    QLoggingCategory::setFilterRules("lorvane.debug=true");
    exUtils::debugOut("openFile: a.png\n");
    EXPECT_EQ(captured(), QStringList{"lorvane|openFile: a.png"});

    // The filter rules, the previous handler and the debug sink are restored so later tests start
    // unaffected.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(old);
    exUtils::setDebugSink(nullptr);
}

}  // namespace
