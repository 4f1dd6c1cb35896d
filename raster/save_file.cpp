#include "raster/save_file.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace saveFile {

namespace {

constexpr char kTempMark[] = ".tmp-";
constexpr size_t kTempTail = 6;  // mkostemp's XXXXXX

bool isTempTail(const std::string& t)
{
    if (t.size() != kTempTail) return false;
    for (char c : t)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// True when name is the temporary name of a save of the file targetName.
bool isTempNameOf(const std::string& name, const std::string& targetName)
{
    const std::string prefix = targetName + kTempMark;
    return !targetName.empty() && name.size() == prefix.size() + kTempTail &&
           name.compare(0, prefix.size(), prefix) == 0 && isTempTail(name.substr(prefix.size()));
}

enum class TempState { Gone, Held, Removed, Kept };

// Opens the folder dir (absolute, plain) one name at a time from the root,
// following no link: a record naming a path through a linked folder reaches
// nothing. -1 when it cannot be reached so.
int openRealFolder(const std::filesystem::path& dir)
{
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const std::filesystem::path& name : dir.relative_path()) {
        if (fd < 0) break;
        if (name.empty()) continue;
        const int next = ::openat(fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        struct stat st;
        fd = next >= 0 && ::fstat(next, &st) == 0 && S_ISDIR(st.st_mode) ? next : -1;
        if (fd < 0 && next >= 0) ::close(next);
    }
    return fd;
}

// Removes a temporary file whose writer is gone (killed, crashed): a save in
// progress holds a lock on its file until its name is gone. Only a regular
// file (no link followed) of this user is taken, in its real folder.
TempState removeIfAbandoned(const std::string& path)
{
    const std::filesystem::path p(path);
    const int dir = openRealFolder(p.parent_path());
    if (dir < 0) return TempState::Kept;
    const std::string name = p.filename().string();
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    TempState r = fd < 0 && errno == ENOENT ? TempState::Gone : TempState::Kept;
    struct stat st, now;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) r = TempState::Held;
        // Still the file just checked under that name.
        else if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
                 now.st_ino == st.st_ino && ::unlinkat(dir, name.c_str(), 0) == 0)
            r = TempState::Removed;
    }
    if (fd >= 0) ::close(fd);
    ::close(dir);
    return r;
}

// ---- the record of saves in progress ----
// One line per save: the target and its temporary file, absolute, with
// backslash, tab and line end escaped, separated by a tab.

constexpr off_t kRecordLimit = 1 << 20;  // a record larger than this is not read further

std::string escaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

bool unescaped(const std::string& s, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) return false;
        if (s[i] == '\\') out += '\\';
        else if (s[i] == 't') out += '\t';
        else if (s[i] == 'n') out += '\n';
        else return false;
    }
    return true;
}

struct SRecordEntry {
    std::string target, temp;
};

// The record, opened and locked against the other instances; closed (and
// the lock given up) with the object.
class TRecordFile {
public:
    explicit TRecordFile(bool create)
    {
        const std::string path = recordPath();
        if (path.empty()) return;
        if (create) {
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        }
        m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) close();
    }
    ~TRecordFile() { close(); }
    TRecordFile(const TRecordFile&) = delete;
    TRecordFile& operator=(const TRecordFile&) = delete;
    bool isOpen() const { return m_fd >= 0; }

    // The lines as written (at most the limit's worth).
    std::vector<std::string> lines() const
    {
        std::string all;
        char buf[4096];
        for (off_t at = 0; at < kRecordLimit;) {
            const ssize_t n = ::pread(m_fd, buf, sizeof buf, at);
            if (n <= 0) break;
            all.append(buf, size_t(n));
            at += n;
        }
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1)
            out.push_back(all.substr(start, nl - start));
        return out;
    }
    void append(const std::string& line)
    {
        const off_t end = ::lseek(m_fd, 0, SEEK_END);
        if (end >= 0) writeAll(line, end);
    }
    void rewrite(const std::vector<std::string>& keep)
    {
        std::string all;
        for (const std::string& l : keep) all += l + '\n';
        if (::ftruncate(m_fd, 0) == 0) writeAll(all, 0);
    }

private:
    void writeAll(const std::string& s, off_t at)
    {
        for (size_t done = 0; done < s.size();) {
            const ssize_t n = ::pwrite(m_fd, s.data() + done, s.size() - done, at + off_t(done));
            if (n <= 0) return;
            done += size_t(n);
        }
    }
    void close()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
};

std::string recordLine(const std::string& target, const std::string& temp)
{
    return escaped(target) + '\t' + escaped(temp);
}

bool parseLine(const std::string& line, SRecordEntry& e)
{
    const size_t tab = line.find('\t');
    return tab != std::string::npos && unescaped(line.substr(0, tab), e.target) &&
           unescaped(line.substr(tab + 1), e.temp);
}

std::string absolutePath(const std::string& p)
{
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::absolute(p, ec);
    return ec ? std::string() : a.lexically_normal().string();
}

void noteSave(const std::string& target, const std::string& temp)
{
    const std::string t = absolutePath(target), tmp = absolutePath(temp);
    if (t.empty() || tmp.empty()) return;
    TRecordFile rec(true);
    if (rec.isOpen()) rec.append(recordLine(t, tmp) + '\n');
}

void forgetSave(const std::string& temp)
{
    const std::string tmp = absolutePath(temp);
    TRecordFile rec(false);
    if (!rec.isOpen() || tmp.empty()) return;
    std::vector<std::string> keep;
    bool found = false;
    for (const std::string& l : rec.lines()) {
        SRecordEntry e;
        if (!found && parseLine(l, e) && e.temp == tmp) found = true;
        else keep.push_back(l);
    }
    if (found) rec.rewrite(keep);
}

// True when the entry names a save's temporary file beside its target, as
// the writer notes it: absolute, plain paths, the target's own temporary name.
bool isSoundEntry(const SRecordEntry& e)
{
    const std::filesystem::path t(e.target), tmp(e.temp);
    if (!t.is_absolute() || !tmp.is_absolute() || t.lexically_normal() != t || tmp.lexically_normal() != tmp)
        return false;
    if (t.parent_path() != tmp.parent_path()) return false;
    return isTempNameOf(tmp.filename().string(), t.filename().string());
}

// The file a save of target writes: a target that is a symbolic link is
// saved into the file it points at; its folder as the system resolves it, so
// that the record names no linked folder.
std::string realTarget(const std::string& target)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path t = fs::absolute(target, ec);
    if (ec) return target;
    if (fs::is_symlink(t, ec)) {
        const fs::path linked = fs::weakly_canonical(t, ec);
        if (ec) return target;
        t = linked;
    }
    const fs::path folder = fs::canonical(t.parent_path(), ec);
    return ec ? t.lexically_normal().string() : (folder / t.filename()).string();
}

// Removes the recorded leftovers whose save is gone (of one target only when
// it is given) and forgets them; saves still running stay noted.
int sweepRecord(TRecordFile& rec, const std::string* target)
{
    int removed = 0;
    std::vector<std::string> keep;
    const std::vector<std::string> lines = rec.lines();
    for (const std::string& l : lines) {
        SRecordEntry e;
        if (!parseLine(l, e) || !isSoundEntry(e)) continue;
        if (target && e.target != *target) {
            keep.push_back(l);
            continue;
        }
        switch (removeIfAbandoned(e.temp)) {
        case TempState::Removed: ++removed; break;
        case TempState::Held: keep.push_back(l); break;  // a save running now
        default: break;
        }
    }
    if (keep.size() != lines.size()) rec.rewrite(keep);
    return removed;
}

}  // namespace

std::string recordPath()
{
    // $XDG_STATE_HOME, or ~/.local/state when it is unset or not absolute.
    std::string base;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || *home != '/') return {};
        base = std::string(home) + "/.local/state";
    }
    return base + "/Tamblewick/Lorvane5-saves";
}

int removeRecordedLeftovers()
{
    TRecordFile rec(false);
    return rec.isOpen() ? sweepRecord(rec, nullptr) : 0;
}

int createTemp(const std::string& target, std::string& tempName)
{
    // A write past the file size limit fails like a full disk instead of
    // killing the program.
    ::signal(SIGXFSZ, SIG_IGN);
    const std::string real = realTarget(target);
    // Only what the record names as this program's own goes: a file of the
    // user's that merely looks like a temporary name stays.
    if (TRecordFile rec(false); rec.isOpen()) sweepRecord(rec, &real);
    std::vector<char> tmpl(real.begin(), real.end());
    const char suffix[] = ".tmp-XXXXXX";
    tmpl.insert(tmpl.end(), suffix, suffix + sizeof suffix);  // with the NUL
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Held until the file is closed: marks the save as in progress.
    ::flock(fd, LOCK_EX);
    struct stat st;
    mode_t mode;
    if (::stat(real.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    tempName.assign(tmpl.data());
    noteSave(real, tempName);
    return fd;
}

bool commit(int fd, const std::string& temp, const std::string& target)
{
    // Renamed while still locked: no sweep of leftovers sees the file free
    // under its temporary name.
    // Once flushed, the file is whole: closing it adds nothing to report.
    bool ok = ::fsync(fd) == 0;
    if (ok) ok = ::rename(temp.c_str(), realTarget(target).c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);
    forgetSave(temp);
    return ok;
}

void discard(int fd, const std::string& temp)
{
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    forgetSave(temp);
}

}  // namespace saveFile
