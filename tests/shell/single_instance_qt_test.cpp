// Two (and more) processes of the built program: a second start hands its
// file names to the running instance and ends; malformed messages are
// refused; a crashed instance does not block the next start; a batch start
// ignores the running instance.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <filesystem>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/instance_message.h"
#include "shell/main_form_iface.h"
#include "shell/single_instance.h"
#include "tests/support/test_support.h"

namespace {

QString program() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../lorvane"); }

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = QString::fromStdString(testsupport::makeTempDir("single_instance"));
        for (const char* d : {"run", "config", "data", "a", "b/sub"}) QDir().mkpath(root + "/" + d);
        QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", (root + "/run").toLocal8Bit());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", root + "/run");
        env.insert("XDG_CONFIG_HOME", root + "/config");
        env.insert("XDG_DATA_HOME", root + "/data");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The instances' debug lines tell which names were opened.
        env.insert("QT_LOGGING_RULES", "lorvane.debug=true");
        env.insert("QT_MESSAGE_PATTERN", "%{message}");
        // Real pictures: a file that cannot be opened says so in a box.
        QImage picture(2, 2, QImage::Format_ARGB32);
        picture.fill(0xFF336699u);
        for (const char* f : {"b/one.png", "b/sub/two.png"}) ASSERT_TRUE(picture.save(root + "/" + f, "PNG"));
        ASSERT_TRUE(QFile::exists(program())) << program().toStdString();
    }
    void TearDown() override
    {
        for (auto& p : running) {
            p->kill();
            p->waitForFinished(5000);
        }
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        std::filesystem::remove_all(root.toStdString());
    }

    // Starts the program; the first one becomes the running instance.
    QProcess* start(const QStringList& args, const QString& cwd)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(cwd);
        p->start(program(), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        running.push_back(std::move(p));
        return running.back().get();
    }

    // Waits until the running instance answers on its socket.
    bool waitListening()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            QLocalSocket s;
            s.connectToServer(zbConfig::instanceServerPath());
            if (s.waitForConnected(200)) return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Collects the debug output of p until it holds `count` lines equal to `line`.
    bool waitFor(QProcess* p, QString& log, const QString& line, int count)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            log += QString::fromLocal8Bit(p->readAllStandardError());
            if (log.split('\n').count(line) >= count) return true;
            p->waitForReadyRead(100);
        }
        return false;
    }

    // Runs a second start to its end and answers its exit code.
    int runToEnd(const QStringList& args, const QString& cwd, QString* err = nullptr)
    {
        QProcess* p = start(args, cwd);
        EXPECT_TRUE(p->waitForFinished(30000));
        if (err) *err = QString::fromLocal8Bit(p->readAllStandardError());
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }

    QStringList opened(const QString& log)
    {
        QStringList out;
        for (const QString& l : log.split('\n'))
            if (l.startsWith("openFile: ") || l == "bringToFront") out << l;
        return out;
    }

    QString root;
    QByteArray oldRuntime;
    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> running;
};

TEST_F(SingleInstance, SecondStartHandsOverItsNamesAbsoluteAndInOrder)
{
    QProcess* first = start({}, root + "/a");
    ASSERT_TRUE(waitListening());
    QString log;

    // Relative names, resolved in the second start's own folder.
    QString err;
    EXPECT_EQ(runToEnd({"sub/two.png", "-bmp", "one.png"}, root + "/b", &err), 0) << err.toStdString();
    // Each opened picture raises the window, and the hand-over ends with a raise.
    ASSERT_TRUE(waitFor(first, log, "bringToFront", 3)) << log.toStdString();
    EXPECT_EQ(opened(log), (QStringList{"openFile: " + root + "/b/sub/two.png", "bringToFront",
                                        "openFile: " + root + "/b/one.png", "bringToFront", "bringToFront"}));
    EXPECT_FALSE(err.contains("openFile")) << "the second start opened nothing itself";

    // A second start without names only raises the running instance.
    log.clear();
    EXPECT_EQ(runToEnd({}, root + "/b"), 0);
    ASSERT_TRUE(waitFor(first, log, "bringToFront", 1));
    EXPECT_EQ(opened(log), QStringList{"bringToFront"});
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SingleInstance, OversizedAndMalformedMessagesAreRefused)
{
    QProcess* first = start({}, root + "/a");
    ASSERT_TRUE(waitListening());
    QString log;
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    auto head = [](uint32_t kind, uint32_t size) {
        QByteArray b(8, 0);
        for (int i = 0; i < 4; ++i) b[i] = char(kind >> (8 * i)), b[4 + i] = char(size >> (8 * i));
        return b;
    };
    const Case cases[] = {
        {"a 1 GB name", head(instanceMsg::imCopyData, 1u << 30) + QByteArray(64, 'x')},
        {"an unknown kind", head(77, 0)},
        {"a relative name", head(instanceMsg::imCopyData, 8) + QByteArray("a\0b\0c\0\0\0", 8)},
    };
    int refused = 0;
    for (const auto& c : cases) {
        QLocalSocket s;
        s.connectToServer(zbConfig::instanceServerPath());
        ASSERT_TRUE(s.waitForConnected(5000)) << c.what;
        s.write(c.bytes);
        s.waitForBytesWritten(5000);
        // The running instance drops the connection without an answer.
        if (s.state() != QLocalSocket::UnconnectedState) {
            EXPECT_TRUE(s.waitForDisconnected(10000)) << c.what;
        }
        EXPECT_EQ(s.bytesAvailable(), 0) << c.what;
        ASSERT_TRUE(waitFor(first, log, "instance socket: malformed message refused", ++refused)) << c.what;
    }
    EXPECT_TRUE(opened(log).isEmpty()) << log.toStdString();

    // It still takes well-formed names.
    EXPECT_EQ(runToEnd({"one.png"}, root + "/b"), 0);
    ASSERT_TRUE(waitFor(first, log, "openFile: " + root + "/b/one.png", 1)) << log.toStdString();
}

TEST_F(SingleInstance, CrashedInstanceDoesNotBlockTheNextStart)
{
    QProcess* crashed = start({}, root + "/a");
    ASSERT_TRUE(waitListening());
    crashed->kill();
    ASSERT_TRUE(crashed->waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(zbConfig::instanceServerPath() + ".lock"));

    // The next start takes the stale lock and socket over and keeps running.
    QProcess* next = start({}, root + "/a");
    ASSERT_TRUE(waitListening());
    QString log;
    EXPECT_EQ(runToEnd({"one.png"}, root + "/b"), 0);
    ASSERT_TRUE(waitFor(next, log, "openFile: " + root + "/b/one.png", 1)) << log.toStdString();
    EXPECT_EQ(next->state(), QProcess::Running);

    // A batch start ignores the running instance: it runs by itself (and, as
    // nothing can replay yet, ends with the status of a failed open).
    QString err;
    EXPECT_EQ(runToEnd({"-render", "-png", "one.png"}, root + "/b", &err), 10) << err.toStdString();
    log += QString::fromLocal8Bit(next->readAllStandardError());
    EXPECT_EQ(log.split('\n').count("openFile: " + root + "/b/one.png"), 1);
}

// Without a runtime folder (or with one open to others) the lock and the
// socket lie in a folder of the user's own inside the shared temporary
// folder, closed to everyone else. A link or another account's folder at
// that name is not used (the program starts without the rule), and a socket
// of another account's there never receives a name.
TEST(SingleInstanceFolder, TheFallbackIsAFolderOnlyTheUserCanEnter)
{
    const QString tmp = QString::fromStdString(testsupport::makeTempDir("instance_tmp"));
    const QByteArray keepRuntime = qgetenv("XDG_RUNTIME_DIR"), keepTmp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const QString own = tmp + "/lorvane-" + QString::number(::geteuid());
    const QByteArray ownNative = QFile::encodeName(own);
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const auto folderOf = [] { return QFileInfo(zbConfig::instanceServerPath()).absolutePath(); };

    EXPECT_EQ(folderOf(), own);
    EXPECT_EQ(modeOf(own), 0700);
    {
        zbConfig::TInstanceServer server;
        ASSERT_EQ(server.start(), zbConfig::TInstanceServer::lrTaken);
        EXPECT_TRUE(QFileInfo::exists(zbConfig::instanceServerPath()));
    }
    // The user's own folder opened by hand is closed again.
    ASSERT_EQ(::chmod(ownNative.constData(), 0777), 0);
    EXPECT_EQ(folderOf(), own);
    EXPECT_EQ(modeOf(own), 0700);
    // A runtime folder others may enter is passed over.
    QDir().mkpath(tmp + "/run");
    ::chmod(QFile::encodeName(tmp + "/run").constData(), 0755);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(tmp + "/run"));
    EXPECT_EQ(folderOf(), own);
    ::chmod(QFile::encodeName(tmp + "/run").constData(), 0700);
    EXPECT_EQ(folderOf(), tmp + "/run");
    qunsetenv("XDG_RUNTIME_DIR");

    // A link planted at the name, first by another account: not used.
    QDir(own).removeRecursively();
    QDir().mkpath(tmp + "/elsewhere");
    ::chmod(QFile::encodeName(tmp + "/elsewhere").constData(), 0700);
    ASSERT_EQ(::symlink(QFile::encodeName(tmp + "/elsewhere").constData(), ownNative.constData()), 0);
    EXPECT_TRUE(zbConfig::instanceServerPath().isEmpty());
    zbConfig::TInstanceServer refused;
    EXPECT_EQ(refused.start(), zbConfig::TInstanceServer::lrFailed);
    EXPECT_TRUE(QDir(tmp + "/elsewhere").isEmpty());
    ASSERT_EQ(::unlink(ownNative.constData()), 0);

    // Another account's folder, and another account's socket in the user's
    // folder (only root can make them here).
    if (::geteuid() == 0) {
        ASSERT_EQ(::mkdir(ownNative.constData(), 0700), 0);
        ASSERT_EQ(::chown(ownNative.constData(), 65534, 65534), 0);
        EXPECT_TRUE(zbConfig::instanceServerPath().isEmpty());
        ASSERT_EQ(::chown(ownNative.constData(), 0, 0), 0);

        QLocalServer foreign;
        ASSERT_TRUE(foreign.listen(zbConfig::instanceServerPath()));
        ASSERT_EQ(::chown(QFile::encodeName(zbConfig::instanceServerPath()).constData(), 65534, 65534), 0);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(zbConfig::handOverToRunningInstance({"/x/secret.png"}), -2);
        EXPECT_LT(t.elapsed(), 1000) << "nothing to wait for";
        QCoreApplication::processEvents();
        EXPECT_FALSE(foreign.hasPendingConnections());
    }
    qputenv("XDG_RUNTIME_DIR", keepRuntime);
    if (keepTmp.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", keepTmp);
    QDir(tmp).removeRecursively();
}

// The running instance in this process, with a main window whose first open
// takes longer than a starting instance used to wait for an answer.
class SlowMain : public IMainForm {
public:
    QWidget* widget() override { return nullptr; }
    bool openFile(const std::string& path) override
    {
        log.push_back("open " + path);
        if (path.ends_with("big.png")) {
            if (whileBusy) whileBusy();
            QThread::msleep(5500);
        }
        return true;
    }
    void bringToFront() override { log.push_back("front"); }
    std::vector<std::string> log;
    std::function<void()> whileBusy;
};

// Each name is answered at once and opened after the starting instance has
// said all, and a start that comes while the running instance is busy
// opening waits for it: neither becomes a further instance.
TEST_F(SingleInstance, ALongOpenDoesNotMakeASecondInstance)
{
    zbConfig::TInstanceServer server;
    ASSERT_EQ(server.start(), zbConfig::TInstanceServer::lrTaken);
    SlowMain main;
    server.setMainForm(&main);
    std::atomic<int> first{0}, second{0};
    std::atomic<qint64> firstMs{-1};
    std::atomic<bool> secondDone{false};
    QElapsedTimer t;
    t.start();
    std::thread b;
    main.whileBusy = [&] {
        b = std::thread([&] {
            second = zbConfig::handOverToRunningInstance({"/x/small.png"});
            secondDone = true;
        });
    };
    std::thread a([&] {
        first = zbConfig::handOverToRunningInstance({"/x/big.png"});
        firstMs = t.elapsed();
    });
    while (!secondDone && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    a.join();
    if (b.joinable()) b.join();
    EXPECT_EQ(first, 1);
    EXPECT_LT(firstMs, 3000) << "answered before the open";
    EXPECT_EQ(second, 1) << "waited for the busy instance";
    for (int i = 0; i < 50 && main.log.size() < 6; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(main.log, (std::vector<std::string>{"open /x/big.png", "front", "front", "open /x/small.png", "front",
                                                  "front"}));
    server.setMainForm(nullptr);
    server.release();
}

}  // namespace
