#include "shell/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

#include <cerrno>

#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/debug_out.h"
#include "platform/instance_message.h"
#include "shell/command_line.h"
#include "shell/main_form_iface.h"

namespace zbConfig {

namespace {

// How long a starting instance waits for the running one to begin listening
// (it may be starting itself). Its answers are waited for as long as it
// lives: one busy opening a large file answers late, and giving up would
// start a second instance.
constexpr int kConnectMs = 3000;
constexpr int kAnswerSliceMs = 500;
// What the running instance buffers of one connection.
constexpr qint64 kSocketBuffer = 64 * 1024;

QString userName()
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(geteuid());
}

// Whether the process holding the instance lock still runs.
bool lockHolderLives()
{
    QLockFile lock(instanceServerPath() + QStringLiteral(".lock"));
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Waits a slice at a time while the peer stays connected and the running
// instance lives; false once either is gone.
template <class Wait> bool waitWhileRunningLives(QLocalSocket& s, Wait wait)
{
    while (!wait(kAnswerSliceMs)) {
        if (s.state() != QLocalSocket::ConnectedState || !lockHolderLives()) return false;
    }
    return true;
}

bool writeAll(QLocalSocket& s, const std::vector<uint8_t>& bytes)
{
    if (bytes.empty()) return false;
    if (s.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        return false;
    while (s.bytesToWrite() > 0)
        if (!waitWhileRunningLives(s, [&s](int ms) { return s.waitForBytesWritten(ms); })) return false;
    return true;
}

// Sends one message and waits for its answer; false when none came.
bool ask(QLocalSocket& s, instanceMsg::TInstanceMessageReader& reader, const std::vector<uint8_t>& msg,
         uint32_t& answer)
{
    if (!writeAll(s, msg)) return false;
    for (;;) {
        instanceMsg::TInstanceMessage m;
        switch (reader.next(m)) {
        case instanceMsg::TReadResult::Message: answer = m.answer; return true;
        case instanceMsg::TReadResult::Bad: return false;
        case instanceMsg::TReadResult::Incomplete: break;
        }
        if (s.bytesAvailable() == 0 && !waitWhileRunningLives(s, [&s](int ms) { return s.waitForReadyRead(ms); }))
            return false;
        QByteArray b = s.read(qint64(reader.room()));
        if (!reader.feed(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()))) return false;
    }
}

// What lies at path itself: a link is looked at, not followed.
bool statAt(const QString& path, struct stat& st) { return ::lstat(QFile::encodeName(path).constData(), &st) == 0; }

bool ownedByUser(const QString& path, mode_t type)
{
    struct stat st {};
    return statAt(path, st) && (st.st_mode & S_IFMT) == type && st.st_uid == ::geteuid();
}

// A folder only this user can enter: a real folder of the user's, closed
// to everyone else.
bool isPrivateFolder(const QString& dir)
{
    struct stat st {};
    return statAt(dir, st) && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Without a runtime folder the shared temporary folder is used, which every
// account can write: the names go into a folder of the user's own there.
// One that another account made first, or a link, is not used.
QString privateTempFolder()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/lorvane-") + QString::number(::geteuid());
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return {};
    // The user's own folder left open by hand is closed again.
    if (ownedByUser(dir, S_IFDIR) && !isPrivateFolder(dir)) ::chmod(native.constData(), 0700);
    return isPrivateFolder(dir) ? dir : QString();
}

// The peer at the other end of s runs as this user.
bool peerIsUser(const QLocalSocket& s)
{
    ucred cred {};
    socklen_t len = sizeof cred;
    return ::getsockopt(int(s.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
           cred.uid == ::geteuid();
}

}  // namespace

QString instanceServerPath()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir) || !isPrivateFolder(dir)) dir = privateTempFolder();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/zB5 Application-") + userName();
}

TInstanceServer::TInstanceServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &TInstanceServer::onNewConnection);
}

TInstanceServer::~TInstanceServer() { release(); }

TInstanceServer::TLockResult TInstanceServer::start()
{
    const QString path = instanceServerPath();
    if (path.isEmpty()) return lrFailed;
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    // Held for the whole run; only a lock whose process is gone counts as stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return lock->error() == QLockFile::LockFailedError ? lrHeld : lrFailed;
    // A socket left behind by a crashed instance would block listening.
    QLocalServer::removeServer(path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path)) {
        exUtils::debugOut(("instance socket: " + m_server.errorString().toStdString() + "\n").c_str());
        return lrFailed;
    }
    m_lock = std::move(lock);
    return lrTaken;
}

void TInstanceServer::release()
{
    if (m_server.isListening()) m_server.close();
    if (m_lock) m_lock->unlock();
    m_lock.reset();
}

void TInstanceServer::setMainForm(IMainForm* main)
{
    m_main = main;
    if (m_main && !m_pending.empty()) QTimer::singleShot(0, this, &TInstanceServer::deliver);
}

void TInstanceServer::onNewConnection()
{
    while (QLocalSocket* s = m_server.nextPendingConnection()) {
        s->setReadBufferSize(kSocketBuffer);
        auto reader = std::make_shared<instanceMsg::TInstanceMessageReader>(
            instanceMsg::TInstanceMessageReader::ReadsRequests);
        connect(s, &QLocalSocket::readyRead, this, [this, s, reader] { readFrom(s, *reader); });
        // A peer gone before its request to come to the front still has its names opened.
        connect(s, &QLocalSocket::disconnected, this, [this] {
            if (m_main && !m_pending.empty()) QTimer::singleShot(0, this, &TInstanceServer::deliver);
        });
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        readFrom(s, *reader);
    }
}

void TInstanceServer::readFrom(QLocalSocket* s, instanceMsg::TInstanceMessageReader& reader)
{
    if (reader.bad()) return;
    // Every message is answered as it is read; the names are opened once the
    // peer asks this instance to come to the front (its last message), so
    // that a long open never holds an answer back.
    bool last = false;
    while (!reader.bad()) {
        instanceMsg::TInstanceMessage m;
        instanceMsg::TReadResult r = reader.next(m);
        if (r == instanceMsg::TReadResult::Message) {
            uint32_t answer = instanceMsg::kAnswerTaken;
            if (m.kind == instanceMsg::imQuery) {
                const auto& v = startVars();
                answer = instanceMsg::answerInstanceQuery(m.wParam, v.renderMode, v.viewerMode);
            } else if (m.kind == instanceMsg::imCopyData) {
                const QString name = QString::fromStdU16String(m.name);
                m_pending.push_back({false, QFile::encodeName(name).toStdString()});
            } else {
                m_pending.push_back({true, {}});
                last = true;
            }
            auto bytes = instanceMsg::encodeAnswer(answer);
            s->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
            // Out now: an open that follows may hold the event loop for long.
            s->flush();
            continue;
        }
        if (r == instanceMsg::TReadResult::Bad) break;
        if (s->bytesAvailable() == 0) break;
        QByteArray b = s->read(qint64(reader.room()));
        reader.feed(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
    }
    if (reader.bad()) {
        // Nothing more is read from this peer; the names taken before stay.
        exUtils::debugOut("instance socket: malformed message refused\n");
        s->abort();
    }
    if (last && m_main) QTimer::singleShot(0, this, &TInstanceServer::deliver);
}

void TInstanceServer::deliver()
{
    // Opening may run a modal loop, in which more names can arrive: they
    // join the queue and keep their order.
    if (m_delivering) return;
    m_delivering = true;
    while (m_main && !m_pending.empty()) {
        Pending p = std::move(m_pending.front());
        m_pending.pop_front();
        if (p.activate) m_main->bringToFront();
        else if (m_main->openFile(p.path)) m_main->bringToFront();
    }
    m_delivering = false;
}

int handOverToRunningInstance(const std::vector<std::string>& files)
{
    const QString path = instanceServerPath();
    if (path.isEmpty()) return -2;
    QLocalSocket s;
    QDeadlineTimer connectBy(kConnectMs);
    for (;;) {
        // The names go only to a socket of this user's, served by this user;
        // anything else there is not waited for.
        if (struct stat st {}; statAt(path, st)) {
            if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return -2;
            s.connectToServer(path);
            if (s.waitForConnected(int(std::min<qint64>(500, connectBy.remainingTime())))) {
                if (peerIsUser(s)) break;
                s.abort();
                return -2;
            }
            s.abort();
        }
        if (connectBy.hasExpired()) return -2;
        QThread::msleep(50);
    }
    instanceMsg::TInstanceMessageReader reader(instanceMsg::TInstanceMessageReader::ReadsAnswers);
    uint32_t answer = 0;
    if (!ask(s, reader, instanceMsg::encodeQuery(), answer) || answer != instanceMsg::kAnswerNormal) return -2;
    for (const auto& f : files) {
        // The running instance works in another folder: send the name absolute.
        const QString abs = QFileInfo(QFile::decodeName(QByteArray::fromStdString(f))).absoluteFilePath();
        auto msg = instanceMsg::encodeCopyData(abs.toStdU16String());
        if (msg.empty()) {
            exUtils::debugOut(("instance socket: name cannot be handed over: " + f + "\n").c_str());
            continue;
        }
        if (!ask(s, reader, msg, answer)) return -2;
    }
    if (!ask(s, reader, instanceMsg::encodeActivate(), answer)) return -2;
    s.disconnectFromServer();
    return 1;
}

}  // namespace zbConfig
