// The single normal instance. The running instance holds a lock file and
// listens on a local socket, both named after "zB5 Application" and the user
// in $XDG_RUNTIME_DIR, or, when that is unset or open to others, in the
// folder "lorvane-<uid>" of the temporary folder, made closed to everyone
// but the user (one that another account made first is not used: the
// program then starts without the rule). A starting instance that finds the
// lock held asks the socket whether a normal instance answers, hands it its
// file names (made absolute, in order) and ends; it talks only to a socket
// of its own user's. A lock left by a crashed instance is taken over, and
// its socket replaced.
// Messages: platform/instance_message.h.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class IMainForm;
class QLocalSocket;
class QLockFile;

namespace instanceMsg {
class TInstanceMessageReader;
}

namespace zbConfig {

// "<folder>/zB5 Application-<user>"; the lock file adds ".lock". Empty when
// no folder only the user can enter is to be had.
QString instanceServerPath();

class TInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit TInstanceServer(QObject* parent = nullptr);
    ~TInstanceServer() override;

    enum TLockResult { lrTaken, lrHeld, lrFailed };
    // Takes the lock (a stale one included) and listens: lrTaken. lrHeld when
    // another process holds it; lrFailed when neither works.
    TLockResult start();
    // Names that arrive before the main window exists wait for it.
    void setMainForm(IMainForm* main);
    // Stops listening and gives the lock up.
    void release();
    bool isListening() const { return m_server.isListening(); }

private:
    struct Pending {
        bool activate = false;
        std::string path;
    };
    void onNewConnection();
    void readFrom(QLocalSocket* socket, instanceMsg::TInstanceMessageReader& reader);
    void deliver();

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    std::deque<Pending> m_pending;
    IMainForm* m_main = nullptr;
    bool m_delivering = false;
};

// The starting side: hands the names to the running instance and asks it to
// come to the front, waiting for each answer as long as that instance lives
// (it answers every message at once and opens the names after the last).
// 1 when a normal instance took them; -2 when none answered as one or it
// ended first (this process then starts as a further instance).
int handOverToRunningInstance(const std::vector<std::string>& files);

}  // namespace zbConfig
