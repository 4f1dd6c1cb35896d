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

// Removes the temporary files that interrupted saves of target left beside
// it. A save in progress holds a lock on its file, so only files whose
// writer is gone (killed, crashed) are taken.
void removeLeftovers(const std::string& real)
{
    const std::filesystem::path target(real);
    const std::string prefix = target.filename().string() + kTempMark;
    std::error_code ec;
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + kTempTail || name.compare(0, prefix.size(), prefix) != 0 ||
            !isTempTail(name.substr(prefix.size())))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

// A target that is a symbolic link is saved into the file it points at.
std::string resolveTarget(const std::string& target)
{
    std::error_code ec;
    if (std::filesystem::is_symlink(target, ec)) {
        auto real = std::filesystem::weakly_canonical(target, ec);
        if (!ec) return real.string();
    }
    return target;
}
}  // namespace

int createTemp(const std::string& target, std::string& tempName)
{
    // A write past the file size limit fails like a full disk instead of
    // killing the program.
    ::signal(SIGXFSZ, SIG_IGN);
    std::string real = resolveTarget(target);
    removeLeftovers(real);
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
    return fd;
}

bool commit(int fd, const std::string& temp, const std::string& target)
{
    bool ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), resolveTarget(target).c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

void discard(int fd, const std::string& temp)
{
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
}

}  // namespace saveFile
